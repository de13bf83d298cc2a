// Shared helpers of the frame tests: the shell state set up and torn down
// around each test, parts and lines made by hand, temporary folders and
// reading a saved model file back.
#ifndef QUENDAL_TESTS_FRAME_SUPPORT_H
#define QUENDAL_TESTS_FRAME_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "model.h"
#include "model_files.h"
#include "model_io.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "storable_io.h"
#include "tools.h"
#include "undo.h"
#include "undo_clipboard.h"

namespace frametest {

inline VPolyline *line(std::initializer_list<point3d> points, int layer = 0, int tool = 0)
{
    std::vector<point3d> v(points);
    auto *l = new VPolyline(layer, static_cast<int>(v.size()), v.data());
    l->flags = (l->flags & ~LINE_TOOL_MASK) | tool;
    return l;
}

inline VPolyline *square(double x, double y, double side, int layer = 0, int tool = 0)
{
    return line({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, layer, tool);
}

inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool file_exists(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "r");
    if (f)
        fclose(f);
    return f != nullptr;
}

// A fresh folder below the private temporary folder.
inline std::string fresh_folder(const std::string &name)
{
    std::string dir = quendal::temp_path(name);
    quendal::remove_tree(dir);
    quendal::make_folders(dir);
    return dir;
}

// The classes of a model file as read back: class id -> count; the objects
// read are deleted again.
struct file_contents {
    bool read_ok = false;
    std::map<std::string, int> classes;
    int aux_lines = 0;     // aux lines of every cam.part read
    int base_lines = 0;    // lines of every part's base size
    std::vector<std::string> part_names;
};

inline file_contents read_back(const std::string &path)
{
    file_contents out;
    storable_libxml_file file(path.c_str());
    out.read_ok = file.read() != 0 && !file.failed();
    col_node *node = file.objects_read.first;
    for (int i = 0; i < file.objects_read.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        out.classes[object->classId()]++;
        if (auto *part = dynamic_cast<VCAMPart *>(object)) {
            out.aux_lines += part->aux_lines.count;
            if (part->base_spart)
                out.base_lines += part->base_spart->lines.count;
            if (part->part && part->part->name)
                out.part_names.push_back(part->part->name);
        }
    }
    delete_objects(&file.objects_read);
    return out;
}

// The shell state every frame test starts from: preferences at their
// defaults (no consistency question), a new model with one part, no file
// name, empty undo list and clipboard; all of it deleted afterwards.
class shell_fixture : public ::testing::Test {
protected:
    VCAMPart *part = nullptr;

    void SetUp() override
    {
        // As korvel sets it at start.
        storable_read_objects_deleter = delete_objects;
        if (!prefs)
            prefs = new VPrefs;
        prefs->check_consistency = false;
        prefs->length_units = 1;
        prefs->area_units = 10000;
        current_model = new VCAMModel;
        part = VCAMPart::newPart();
        current_model->addPart(part);
        current_model->modified = false;
        current_part = part;
        current_file_name.clear();
        restart_undo_history();
    }

    void TearDown() override
    {
        current_handler = nullptr;
        clear_undo_list();
        undo_part = nullptr;
        clear_clipboard();
        current_part = nullptr;
        delete current_model;
        current_model = nullptr;
        current_file_name.clear();
    }

    VPolyline *add(VPolyline *l, VCAMPart *to = nullptr)
    {
        (to ? to : part)->base_spart->lines.append(l);
        return l;
    }
    VPolyline *add_aux(VPolyline *l)
    {
        part->aux_lines.append(l);
        return l;
    }
    void select(VPolyline *l) { current_part->selection.append(l); }
};

}  // namespace frametest

#endif
