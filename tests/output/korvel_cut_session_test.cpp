// Sessions with the real `korvel` program under Xvfb.  One opens a model
// of two parts, opens Cut/Print Samples (Ctrl+P), adds every part (Add
// All), nests them on a sheet and prints every page into a stand-in `lp`
// that comes first on PATH; the pages the stand-in received must be
// PostScript sheets that Ghostscript renders, holding both parts.  The
// other gives an outline with two holes cut leads (Ctrl+A, Ctrl+Home), lays
// out four copies on an A4 sheet and sends it to a stand-in cutting driver:
// every copy of the cut file must lie on the page, apart from the others.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "frame_support.h"
#include "session_support.h"
#include "sheet_test_support.h"
#include "platform.h"

using namespace frametest;
using namespace sessiontest;

namespace {

// Opens Cut / Print Samples through its accelerator (Ctrl+P), presses the
// dialog's buttons through their mnemonics (Alt and each key; the dialog
// takes them in order), then closes it with Escape and waits for it to go:
// by then every button has done its work (the dialog runs the print tool or
// the cutting driver and waits for it).
::testing::AssertionResult run_cut_dialog(const korvel_run &run, const std::string &main,
                                          std::initializer_list<const char *> mnemonics)
{
    run.chord(main, "ctrl", "p");
    unsigned long dialog = run.window("^Cut / Print$");
    if (dialog == 0)
        return ::testing::AssertionFailure() << "the Cut / Print dialog did not appear";
    std::string d = std::to_string(dialog);
    for (const char *key : mnemonics)
        run.chord(d, "alt", key);
    run.focus(d);
    run.xdotool({"key", "Escape"});
    if (!run.window_gone("^Cut / Print$"))
        return ::testing::AssertionFailure() << "Escape did not close the Cut / Print dialog";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(KorvelCutSession, AddAllNestAndPrintUpToTheLastPage)
{
    korvel_run run;
    std::string why =
        run.unavailable(true, "command -v xdotool && command -v gs", "xdotool or Ghostscript is not installed");
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-cut-session");
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    sheettest::write_recorder(bin + "/lp", dir + "/lp.log", dir + "/page", dir + "/lp.status");
    std::string model_path = dir + "/two parts.vmd";

    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        for (const char *name : {"Vamp", "Heel"}) {
            VCAMPart *part = VCAMPart::newPart();
            free(part->part->name);
            part->part->name = strdup(name);
            model->addPart(part);
        }
        VCAMPart *vamp = static_cast<VCAMPart *>(model->cam_parts.first->data);
        VCAMPart *heel = static_cast<VCAMPart *>(model->cam_parts.first->next->data);
        vamp->base_spart->lines.append(square(0, 0, 80, 0, 1));
        heel->base_spart->lines.append(square(0, 0, 50, 3, 1));
        heel->base_spart->lines.append(square(20, 20, 10, 6, 2));
        ASSERT_TRUE(write_model(model, model_path));
    }

    ASSERT_TRUE(run.start(model_path, {{"PATH", bin + ":" + getenv("PATH")}}));

    std::string w;
    ASSERT_TRUE(run.ready(w));

    // Cut/Print Samples: the buttons through their mnemonics, _Add All,
    // _Nest, Print/Cu_t up to last Page; Escape closes the dialog.
    ASSERT_TRUE(run_cut_dialog(run, w, {"a", "n", "t"}));

    std::vector<std::string> pages = sheettest::log_lines(dir + "/lp.log");
    ASSERT_FALSE(pages.empty()) << "no page reached the print tool";
    EXPECT_EQ(pages[0].rfind("[" + bin + "/lp][", 0), 0u) << pages[0];
    EXPECT_NE(pages[0].find("/korvel_pg-1]"), std::string::npos) << pages[0];
    // Every closed line of both parts went out (the 80 and 50 mm squares
    // and the hole, twins for parts with parity), and the sheets together
    // are at least as wide as the two squares side by side.
    int closed = 0;
    double width = 0, height = 0;
    for (size_t i = 1; i <= pages.size(); ++i) {
        std::string page = dir + "/page-" + std::to_string(i);
        double box[4] = {0, 0, 0, 0};
        std::string why;
        EXPECT_TRUE(sheettest::gs_bbox(page, dir, box, &why)) << page << ": " << why;
        std::string text = sheettest::read_file(page);
        EXPECT_EQ(text.rfind("%!PS-Adobe\n", 0), 0u) << page;
        for (size_t at = 0; (at = text.find("closepath", at)) != std::string::npos; ++at)
            ++closed;
        width = std::max(width, box[2] - box[0]);
        height = std::max(height, box[3] - box[1]);
    }
    EXPECT_GE(closed, 3);
    EXPECT_EQ(closed % 3, 0);
    const double k = 72 / 25.4;
    EXPECT_GE(width, 130 * k - 1);
    EXPECT_GE(height, 80 * k - 1);

    // The program ends normally.
    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));
}

namespace {

// The outlines (polylines marked out="true") of the parts of a cut file,
// one list of points per part that has one (a part comes once per tool).
std::vector<std::vector<point3d>> cut_file_outlines(const std::string &text)
{
    std::vector<std::vector<point3d>> out;
    for (size_t part = text.find("<part "); part != std::string::npos; part = text.find("<part ", part + 1)) {
        size_t end = text.find("</part>", part);
        std::vector<point3d> points;
        for (size_t line = text.find("<polyline ", part); line < end; line = text.find("<polyline ", line + 1)) {
            size_t line_end = text.find("</polyline>", line);
            if (text.substr(line, text.find('>', line) - line).find("out=\"true\"") == std::string::npos)
                continue;
            for (size_t at = text.find("<point ", line); at < line_end; at = text.find("<point ", at + 1)) {
                double x = 0, y = 0;
                if (sscanf(text.c_str() + at, "<point x=\"%lf\" y=\"%lf\"", &x, &y) == 2)
                    points.push_back(point3d(x, y, 0));
            }
        }
        if (!points.empty())
            out.push_back(points);
    }
    return out;
}

double cross(const point3d &o, const point3d &a, const point3d &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether two closed polygons share a point: crossing edges, or one inside
// the other (even-odd rule).
bool polygons_meet(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) {
            const point3d &p = a[i], &q = a[(i + 1) % a.size()], &r = b[j], &s = b[(j + 1) % b.size()];
            double d1 = cross(r, s, p), d2 = cross(r, s, q), d3 = cross(p, q, r), d4 = cross(p, q, s);
            if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
                return true;
        }
    auto inside = [](const point3d &p, const std::vector<point3d> &poly) {
        bool in = false;
        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
            if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
                p.x < poly[i].x + (p.y - poly[i].y) * (poly[j].x - poly[i].x) / (poly[j].y - poly[i].y))
                in = !in;
        return in;
    };
    return inside(a[0], b) || inside(b[0], a);
}

}  // namespace

TEST(KorvelCutSession, CutLeadsKeepFourCopiesOnTheA4SheetAndApart)
{
    korvel_run run;
    std::string why = run.unavailable(true, "command -v xdotool", "xdotool is not installed");
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-cut-lead-session");
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    sheettest::write_recorder(bin + "/cutter", dir + "/cutter.log", dir + "/cutfile", dir + "/cutter.status");
    std::string model_path = dir + "/vamp.vmd";

    // An A4 sheet with 10 mm margins, pages sent to the cutting driver.
    prefs = new VPrefs;
    prefs->page_width = 210;
    prefs->page_height = 297;
    prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 10;
    prefs->printer_mode_ps = false;
    prefs->cut_cmd = bin + "/cutter";
    prefs->cut_symmetrics = false;
    ASSERT_TRUE(write_prefs_file(prefs, run.profile() + "/korvel.rc"));
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        free(part->part->name);
        part->part->name = strdup("Vamp");
        part->part->parity = false;
        model->addPart(part);
        part->base_spart->lines.append(line({{0, 0}, {70, 0}, {70, 45}, {0, 45}, {0, 0}}, 0, 1));
        part->base_spart->lines.append(square(12, 15, 8, 6, 2));
        part->base_spart->lines.append(square(50, 15, 8, 6, 2));
        ASSERT_TRUE(write_model(model, model_path));
    }

    ASSERT_TRUE(run.start(model_path));
    std::string w;
    ASSERT_TRUE(run.ready(w));

    // Select All, then Add Cut Entry with the dialog's defaults (arc entry
    // and exit outside, radius 7): the outline is opened by its leads.
    run.chord(w, "ctrl", "a");
    run.chord(w, "ctrl", "Home");
    unsigned long leads = run.window("^Circular Cut Entry/Exit$");
    ASSERT_NE(leads, 0u) << "the cut entry dialog did not appear";
    ASSERT_TRUE(run.focus(std::to_string(leads)));
    run.xdotool({"key", "Return"});
    ASSERT_TRUE(run.window_gone("^Circular Cut Entry/Exit$")) << "Return did not press OK in the cut entry dialog";

    // Cut/Print Samples: Add All (one copy), Add Part three times, Nest,
    // Print/Cut Single Page.
    ASSERT_TRUE(run_cut_dialog(run, w, {"a", "d", "d", "d", "n", "u"}));

    std::vector<std::string> runs = sheettest::log_lines(dir + "/cutter.log");
    ASSERT_EQ(runs.size(), 1u) << "the cutting driver was not run once";
    std::string text = sheettest::read_file(dir + "/cutfile-1");
    std::vector<std::vector<point3d>> outlines = cut_file_outlines(text);
    ASSERT_EQ(outlines.size(), 4u) << text;
    for (size_t a = 0; a < outlines.size(); ++a) {
        // The outline went out opened by its leads: not closed, its 4
        // corners, the repeated start and two 16-point arcs.
        EXPECT_GE(outlines[a].size(), 30u) << "copy " << a;
        for (const point3d &p : outlines[a])
            EXPECT_TRUE(p.x >= 0 && p.x <= 210 && p.y >= 0 && p.y <= 297)
                << "copy " << a << " has (" << p.x << ", " << p.y << ") off the page";
        for (size_t b = a + 1; b < outlines.size(); ++b)
            EXPECT_FALSE(polygons_meet(outlines[a], outlines[b])) << "copies " << a << " and " << b << " meet";
    }

    // The model changed (the leads): the program would ask before closing,
    // so the session ends it.
}
