// Helpers of the start-up tests: a private root and profile folder, a small
// model file written with the program's own classes, and reading back the
// preferences file and the log.
#ifndef QUENDAL_TESTS_APP_STARTUP_SUPPORT_H
#define QUENDAL_TESTS_APP_STARTUP_SUPPORT_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cam_model.h"
#include "cam_part.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"

namespace starttest {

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

// A root folder (with the stage's icons) and a profile folder of our own,
// removed at the end.
class test_folders {
public:
    std::string base, root, profile;

    test_folders()
    {
        char templ[] = "/tmp/korvel-test-XXXXXX";
        if (mkdtemp(templ))
            base = templ;
        root = base + "/root";
        profile = base + "/profile with blank";
        quendal::make_folders(root);
        quendal::make_folders(profile);
        if (symlink(QUENDAL_STAGE_DIR "/pixmaps", (root + "/pixmaps").c_str()) != 0)
            ADD_FAILURE() << "cannot link the icons";
    }
    ~test_folders()
    {
        if (!base.empty())
            quendal::remove_tree(base);
    }
    test_folders(const test_folders &) = delete;
    test_folders &operator=(const test_folders &) = delete;

    std::string log() const { return read_text(root + "/logs/korvel.log"); }
    std::string prefs_path() const { return profile + "/korvel.rc"; }
};

// Writes a model file of one part named `part_name` holding a 40 mm square,
// as the program saves one, and leaves no object of it alive.  The
// preferences object must exist (new documents take their size table from
// it).
inline bool write_model_file(const std::string &path, const char *part_name)
{
    VCAMModel *model = new VCAMModel;
    VCAMPart *part = VCAMPart::newPart();
    free(part->part->name);
    part->part->name = strdup(part_name);
    point3d square[] = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {0, 0, 0}};
    auto *outline = new VPolyline(0, 5, square);
    outline->flags |= LINE_OUTLINE | 1;
    part->base_spart->lines.append(outline);
    model->addPart(part);
    storable::renumberAll();
    storable_libxml_file out(path.c_str());
    bool ok = out.write(storable_objects) == 1;
    delete model;
    return ok;
}

// The object of a preferences file, when it holds one "korvel_prefs".
inline VPrefs *read_prefs_object(const std::string &path)
{
    storable_libxml_file in(path.c_str());
    storable *object = in.readSingle();
    if (!object)
        return nullptr;
    if (strcmp(object->classId(), "korvel_prefs") != 0) {
        in.deleteReadObjects();
        return nullptr;
    }
    return dynamic_cast<VPrefs *>(object);
}

}  // namespace starttest

#endif
