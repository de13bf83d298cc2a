// Shared helpers of the exchange tests (DXF export, HPGL, ISO CNC): a
// model made by hand in the shell's globals, a private folder, reading
// files back and the ezdxf description of an exported drawing.
#ifndef QUENDAL_TESTS_EXPORT_TEST_SUPPORT_H
#define QUENDAL_TESTS_EXPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace exchangetest {

inline VPolyline *make_line(const std::vector<point3d> &points, int layer, int tool, bool closed = false)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(points.size()), points.data());
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool;
    if (closed)
        line->flags |= LINE_CLOSED;
    else
        line->flags &= ~LINE_CLOSED_BITS;
    return line;
}

inline std::vector<point3d> rectangle(double x, double y, double w, double h)
{
    return {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
}

inline std::vector<point3d> circle_points(double cx, double cy, double r, int n = 36)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n), 0});
    return p;
}

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

inline int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// What ezdxf reads of a DXF file after its audit (see ezdxf_describe.py);
// empty when python3-ezdxf is missing.
inline std::string ezdxf_description(const std::string &dxf, const std::string &out)
{
    std::remove(out.c_str());
    quendal::run_options options;
    options.stderr_file = out + ".err";
    quendal::run_result r = quendal::run_program(
        {"/usr/bin/python3", std::string(QUENDAL_SOURCE_DIR) + "/tests/output/ezdxf_describe.py", dxf, out}, options);
    if (!r.ok())
        return "ezdxf failed: " + read_file(out + ".err");
    return read_file(out);
}

inline bool have_ezdxf()
{
    return quendal::run_program({"/usr/bin/python3", "-c", "import ezdxf"}).ok();
}

// The shell state of an exchange test: default preferences, a new model
// without parts, no current part; a private folder.
class exchange_fixture : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        delete prefs;
        prefs = new VPrefs;
        prefs->draw_part_names = false;
        prefs->draw_grading_sizes = false;
        prefs->export_notool = false;
        prefs->dxf_import_units = 1;
        prefs->plt_file_resolution = 1016;
        current_model = new VCAMModel;
        current_part = nullptr;
        char templ[] = "/tmp/exchange-test-XXXXXX";
        ASSERT_TRUE(mkdtemp(templ));
        dir = templ;
        unsetenv("EXPORT_DXF_SEMICOLUMN");
    }
    void TearDown() override
    {
        current_part = nullptr;
        delete current_model;
        current_model = nullptr;
        quendal::remove_tree(dir);
        unsetenv("EXPORT_DXF_SEMICOLUMN");
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // A part named name with one size per value (the first the base), each
    // holding copies of the lines.
    VCAMPart *add_part(const char *name, const std::vector<double> &sizes, const std::vector<VPolyline *> &lines)
    {
        VCAMPart *part = VCAMPart::newPart();
        free(part->part->name);
        part->part->name = name ? strdup(name) : nullptr;
        bool first = true;
        for (double s : sizes) {
            VScaledPart *sp = first ? part->base_spart : static_cast<VScaledPart *>(VScaledPart::create());
            sp->size = s;
            sp->parent = part->part;
            for (VPolyline *l : lines) {
                VPolyline *copy = new VPolyline(0, 0, nullptr);
                *copy = *l;
                sp->lines.append(copy);
            }
            if (!first)
                part->part->scaled.append(sp);
            first = false;
        }
        for (VPolyline *l : lines)
            delete l;
        current_model->addPart(part);
        return part;
    }
};

}  // namespace exchangetest

#endif
