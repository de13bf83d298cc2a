// Print Selected Part and PDF export: the one-page job (placement at the
// margins measured by Ghostscript's bbox device, fill, empty lines, the
// calibration scale and its invalid values), the PDF made from it
// (pdfinfo), and both menu commands with stand-in ps2pdf and xdg-open.
#include <dirent.h>
#include <glib.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "callbacks.h"
#include "exchange_test_support.h"
#include "log_capture.h"
#include "part_print.h"
#include "printer.h"
#include "test_support.h"

using namespace cmdtest;
using namespace exchangetest;
using frametest::line;
using frametest::square;

namespace {

const double kPt = 72 / 25.4;

class PartPrint : public command_fixture {
protected:
    std::string folder;

    void SetUp() override
    {
        command_fixture::SetUp();
        folder = frametest::fresh_folder("part_print");
        prefs->left_margin = 15;
        prefs->bottom_margin = 10;
        prefs->printer_fill = false;
        prefs->printer_calibration_mode = false;
        prefs->printer_real_length = prefs->printer_measured_length = 100;
        prefs->printer_real_width = prefs->printer_measured_width = 100;
    }

    // The job of the current part written to a file of the folder.
    std::string job(const std::string &name = "job.ps")
    {
        std::string path = folder + "/" + name;
        VPSPrinter printer(path.c_str());
        write_part_print_page(part, *prefs, printer);
        printer.close();
        return read_text(path);
    }

    // The base size without lines.
    void drop_lines()
    {
        col_list &lines = part->base_spart->lines;
        col_node *n = lines.first;
        for (int i = 0; i < lines.count; ++i, n = n->next)
            delete static_cast<VPolyline *>(n->data);
        lines.clear();
    }

    // The page size of a PDF in points, as pdfinfo tells it.
    static ::testing::AssertionResult pdf_page_size(const std::string &pdf, double &width, double &height)
    {
        std::string info = command_output("pdfinfo '" + pdf + "'");
        size_t at = info.find("Page size:");
        if (at == std::string::npos || sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height) != 2)
            return ::testing::AssertionFailure() << info;
        return ::testing::AssertionSuccess();
    }

    // The x and y of every moveto / lineto of the job, in order.
    static std::vector<point3d> points_of(const std::string &ps)
    {
        std::vector<point3d> out;
        std::istringstream in(ps);
        std::string l;
        while (std::getline(in, l)) {
            double x, y;
            char word[16];
            if (sscanf(l.c_str(), "%lf %lf %15s", &x, &y, word) == 3 &&
                (std::string(word) == "moveto" || std::string(word) == "lineto"))
                out.emplace_back(x, y, 0);
        }
        return out;
    }

    // The drawing part of the job: from the first setrgbcolor to grestore.
    static std::string body_of(const std::string &ps)
    {
        size_t from = ps.find("setrgbcolor");
        from = ps.rfind('\n', from) + 1;
        return ps.substr(from, ps.find("grestore") - from);
    }
};

TEST_F(PartPrint, BaseBoxCornerLandsOnTheMarginsAsGhostscriptMeasuresIt)
{
    add(square(-50, 20, 40));
    add(line({{-40, 30}, {-20, 50}}, 2));
    std::string ps = job();
    std::string path = folder + "/job.ps";
    // One page, its header as the PostScript printer writes it.
    EXPECT_EQ(ps.rfind("%!PS-Adobe\n", 0), 0u);
    EXPECT_NE(ps.find("%%Page: 1\ngsave\n72 25.4 div dup scale\n0.2 setlinewidth\n"), std::string::npos);
    EXPECT_EQ(ps.find("%%Page: 2"), std::string::npos);
    EXPECT_NE(ps.find("grestore\nshowpage\n\n%%Trailer\n%%Pages: 1\n"), std::string::npos);

    std::string bbox = command_output("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox '" + path + "'");
    double x0, y0, x1, y1;
    size_t at = bbox.find("%%HiResBoundingBox:");
    ASSERT_NE(at, std::string::npos) << bbox;
    ASSERT_EQ(sscanf(bbox.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
    // The square's corner at the margins, less half the 0.2 mm line.
    EXPECT_NEAR(x0, (15 - 0.1) * kPt, 0.1);
    EXPECT_NEAR(y0, (10 - 0.1) * kPt, 0.1);
    EXPECT_NEAR(x1, (15 + 40 + 0.1) * kPt, 0.1);
    EXPECT_NEAR(y1, (10 + 40 + 0.1) * kPt, 0.1);
}

// The part on the page the job declares, as ps2pdf makes the PDF of it:
// the page size (pdfinfo) and where the drawing lies on it (Ghostscript's
// bbox device, which sees only what is on the page).
TEST_F(PartPrint, ThePartIsPrintedWholeOnThePageTurnedWhenThatMakesItFit)
{
    struct page_case {
        const char *what;
        double page_width, page_height, part_width, part_height;
        bool turned, fits;
        double job_width, job_height;  // the page the job declares
    } cases[] = {
        {"fits as it stands", 297, 422, 200, 120, false, true, 297, 422},
        {"A4 portrait: the vamp fits turned", 210, 297, 200, 120, true, true, 210, 297},
        {"exactly to the margins", 250, 170, 200, 120, false, true, 250, 170},
        {"too large either way", 210, 297, 300, 250, false, false, 350, 300},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.what);
        drop_lines();
        add(line({{0, 0}, {c.part_width, 0}, {c.part_width, c.part_height}, {0, c.part_height}, {0, 0}}));
        prefs->page_width = c.page_width;
        prefs->page_height = c.page_height;
        prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 25;

        part_print_placement place = place_part_print(part, *prefs);
        EXPECT_EQ(place.turned, c.turned);
        EXPECT_EQ(place.fits, c.fits);
        EXPECT_NEAR(place.page_width, c.job_width, 1e-9);
        EXPECT_NEAR(place.page_height, c.job_height, 1e-9);

        std::string ps = job();
        char media[96];
        snprintf(media, sizeof media, "%%%%DocumentMedia: Custom %g %g 0 () ()\n", c.job_width * kPt,
                 c.job_height * kPt);
        EXPECT_NE(ps.find(media), std::string::npos) << ps.substr(0, 200);
        EXPECT_NE(ps.find("setpagedevice\n"), std::string::npos);

        std::string pdf = folder + "/job.pdf";
        unlink(pdf.c_str());
        command_output("ps2pdf '" + folder + "/job.ps' '" + pdf + "'");
        double w = 0, h = 0;
        ASSERT_TRUE(pdf_page_size(pdf, w, h));
        EXPECT_NEAR(w, c.job_width * kPt, 1);
        EXPECT_NEAR(h, c.job_height * kPt, 1);

        std::string bbox = command_output("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=bbox '" + pdf + "'");
        double x0, y0, x1, y1;
        size_t at = bbox.find("%%HiResBoundingBox:");
        ASSERT_NE(at, std::string::npos) << bbox;
        ASSERT_EQ(sscanf(bbox.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &x0, &y0, &x1, &y1), 4);
        double across = c.turned ? c.part_height : c.part_width, up = c.turned ? c.part_width : c.part_height;
        // Whole: the box is the part's (turned when turned) and its 0.2 mm pen.
        EXPECT_NEAR(x0, (25 - 0.1) * kPt, 0.5);
        EXPECT_NEAR(y0, (25 - 0.1) * kPt, 0.5);
        EXPECT_NEAR(x1 - x0, (across + 0.2) * kPt, 0.8);
        EXPECT_NEAR(y1 - y0, (up + 0.2) * kPt, 0.8);
    }
}

TEST_F(PartPrint, APartLargerThanThePageIsReportedAndStillExportedWhole)
{
    prefs->page_width = 210;
    prefs->page_height = 297;
    prefs->right_margin = prefs->top_margin = 25;
    scripted_chooser chooser;
    std::string pdf = folder + "/large.pdf";
    for (double width : {150.0, 400.0}) {
        SCOPED_TRACE(width);
        drop_lines();
        add(square(0, 0, width));
        user.messages.clear();
        user.message_infos.clear();
        chooser.answers.push_back(pdf);
        unlink(pdf.c_str());
        on_export_pdf_file_activate(nullptr, nullptr);
        if (width > 200) {
            EXPECT_EQ(user.messages, std::vector<std::string>{"Part is larger than the page !"});
            EXPECT_EQ(user.message_infos, std::vector<int>{1});
        } else {
            EXPECT_TRUE(user.messages.empty()) << user.last_message();
        }
        double w = 0, h = 0;
        ASSERT_TRUE(pdf_page_size(pdf, w, h));
        EXPECT_NEAR(w, std::fmax(210, 15 + width + 25) * kPt, 1);
        EXPECT_NEAR(h, std::fmax(297, 10 + width + 25) * kPt, 1);
    }
}

TEST_F(PartPrint, LinesLeftOfTheBaseSizeBringTheDrawingsEdgeToTheMargin)
{
    // An aux line 40 mm left of the base size: the drawing starts at the
    // left margin (15) instead of off the page, on the page of the
    // preferences or on a grown one.
    prefs->page_width = 210;
    prefs->page_height = 297;
    add_aux(line({{-40, 10}, {-30, 20}}, 4));
    for (double side : {100.0, 300.0}) {
        SCOPED_TRACE(side);
        drop_lines();
        add(square(0, 0, side));
        part_print_placement place = place_part_print(part, *prefs);
        EXPECT_EQ(place.fits, side < 200);
        EXPECT_FALSE(place.turned);
        EXPECT_NEAR(matrix4_transform(place.transform, point3d(-40, 10, 0)).x, 15, 1e-9);
        EXPECT_NEAR(matrix4_transform(place.transform, point3d(0, 0, 0)).y, 10, 1e-9);
        EXPECT_NEAR(place.page_width, side < 200 ? 210 : 15 + 40 + side + 25, 1e-9);
    }
}

TEST_F(PartPrint, FillModeFillsClosedLinesOnlyAndLinesAreDrawnLargestFirst)
{
    add_aux(line({{0, 0}, {5, 5}}, 4));          // open: drawn last
    add(square(0, 0, 10, 3));                     // small closed
    add(square(-20, -20, 60, 0));                 // the largest: first
    for (bool fill : {false, true}) {
        SCOPED_TRACE(fill);
        prefs->printer_fill = fill;
        std::string body = body_of(job());
        std::string expected_big = "1 0 0 setrgbcolor\n";  // layer 0, red
        EXPECT_EQ(body.rfind(expected_big, 0), 0u) << body;
        size_t green = body.find("0 1 0 setrgbcolor\n");    // layer 3
        size_t cyan = body.find("0 1 1 setrgbcolor\n");     // layer 4, the open line
        ASSERT_NE(green, std::string::npos);
        ASSERT_NE(cyan, std::string::npos);
        EXPECT_LT(green, cyan);
        std::string open_part = body.substr(cyan);
        EXPECT_EQ(open_part.find("closepath"), std::string::npos);
        EXPECT_EQ(open_part.find("fill"), std::string::npos);
        size_t closed_fills = 0;
        for (size_t p = body.find("closepath\nfill\nstroke\n"); p != std::string::npos;
             p = body.find("closepath\nfill\nstroke\n", p + 1))
            ++closed_fills;
        EXPECT_EQ(closed_fills, fill ? 2u : 0u);
        EXPECT_EQ(body.find("closepath\nstroke\n") != std::string::npos, !fill);
    }
}

TEST_F(PartPrint, LineWithoutPointsWritesOnlyItsColour)
{
    add(square(0, 0, 10));
    VPolyline *empty = line({}, 6);
    add_aux(empty);
    std::string body = body_of(job());
    // It has no area, so it comes last: its colour and nothing after it.
    const std::string tail = "stroke\n\n0 0 1 setrgbcolor\n";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail) << body;
}

TEST_F(PartPrint, CalibrationScaleAndItsInvalidValues)
{
    add(square(0, 0, 10));
    struct calibration_case {
        const char *what;
        double real_length, measured_length, real_width, measured_width;
        bool mode;
        double sx, sy;
        bool logged;
    } cases[] = {
        {"valid", 100, 50, 100, 200, false, 2, 0.5, false},
        {"calibrating", 100, 50, 100, 200, true, 1, 1, false},
        {"measured length 0", 100, 0, 100, 100, false, 1, 1, true},
        {"real width negative", 100, 100, -5, 100, false, 1, 1, true},
        {"measured width 0", 100, 100, 100, 0, false, 1, 1, true},
        {"not a number", NAN, 100, 100, 100, false, 1, 1, true},
        {"infinite ratio", 1e308, 1e-308, 100, 100, false, 1, 1, true},
    };
    for (const calibration_case &c : cases) {
        SCOPED_TRACE(c.what);
        prefs->printer_real_length = c.real_length;
        prefs->printer_measured_length = c.measured_length;
        prefs->printer_real_width = c.real_width;
        prefs->printer_measured_width = c.measured_width;
        prefs->printer_calibration_mode = c.mode;
        std::string log_text;
        std::string ps;
        {
            captured_log log(folder + "/log.txt");
            ps = job();
            log_text = log.text();
        }
        EXPECT_EQ(log_text, c.logged ? "Error: Invalid printer measured dimensions !\n" : "");
        std::vector<point3d> p = points_of(ps);
        ASSERT_EQ(p.size(), 4u);
        for (const point3d &q : p) {
            EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        }
        // The corner (0, 0) scales about the origin, then moves to the margins.
        EXPECT_NEAR(p[0].x, 15, 1e-9);
        EXPECT_NEAR(p[0].y, 10, 1e-9);
        EXPECT_NEAR(p[2].x, 15 + 10 * c.sx, 1e-9);
        EXPECT_NEAR(p[2].y, 10 + 10 * c.sy, 1e-9);
    }
}

TEST_F(PartPrint, ExportPdfMakesOnePageAndFinishesTheJobAfterwards)
{
    add(square(-50, 20, 40));
    scripted_chooser chooser;
    std::string pdf = folder + "/my part $(x); 'q'.pdf";
    chooser.answers = {pdf};
    on_export_pdf_file_activate(nullptr, nullptr);
    ASSERT_EQ(chooser.calls.size(), 1u);
    EXPECT_EQ(chooser.calls[0].title, "Save part to PDF File:");
    EXPECT_EQ(chooser.calls[0].pattern, "*.pdf");
    EXPECT_FALSE(chooser.calls[0].open);
    EXPECT_EQ(chooser.calls[0].initial, "*");
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_TRUE(file_exists(pdf));
    std::string info = command_output("pdfinfo '" + folder + "/my part $(x); '\\''q'\\''.pdf'");
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    // The job stays, its trailer written after the conversion.
    std::string ps = read_text(part_print_job_path());
    EXPECT_NE(ps.find("showpage\n\n%%Trailer\n%%Pages: 1\n"), std::string::npos);

    // A cancelled choice converts nothing.
    chooser.answers = {std::nullopt};
    unlink(pdf.c_str());
    on_export_pdf_file_activate(nullptr, nullptr);
    EXPECT_FALSE(file_exists(pdf));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(PartPrint, FailingPs2pdfIsReported)
{
    add(square(0, 0, 10));
    std::string bin = frametest::fresh_folder("part_print_bin");
    write_script(bin, "ps2pdf", "echo broken >&2\nexit 1\n");
    path_first path(bin);
    scripted_chooser chooser;
    chooser.answers = {folder + "/out.pdf"};
    on_export_pdf_file_activate(nullptr, nullptr);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Error generating PDF file !"});
    EXPECT_FALSE(file_exists(folder + "/out.pdf"));
}

TEST_F(PartPrint, PrintSelectedPartShowsTheJobAsPdfInTheViewer)
{
    add(square(0, 0, 10));
    std::string bin = frametest::fresh_folder("part_print_viewer");
    std::string record = folder + "/viewer.txt";
    write_script(bin, "xdg-open", "printf '%s\\n' \"$#\" \"$1\" > '" + record + ".tmp'\nmv '" + record + ".tmp' '" +
                                      record + "'\n");
    path_first path(bin);
    on_cut_print_part_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_TRUE(wait_for_file(record));
    std::string pdf = part_print_job_path() + ".pdf";
    EXPECT_EQ(read_text(record), "1\n" + pdf + "\n");
    EXPECT_EQ(read_text(pdf).rfind("%PDF", 0), 0u);
    EXPECT_FALSE(file_exists(part_print_job_path())) << "the PostScript job is deleted once converted";
}

// Without a PDF viewer the user is told so and where the PDF is kept: a
// copy in the user's cache folder, which outlives the private temporary
// folder (the next run replaces it); the reason goes to the log.  A viewer
// that fails (as xdg-open does when no program can show a PDF) and one that
// is not there at all; a cache that cannot be made names the command that
// saves the PDF instead of a path.
TEST_F(PartPrint, PrintSelectedPartWithoutAViewerSaysWhereThePdfIsKept)
{
    add(square(0, 0, 10));
    std::string old_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    std::string failing = frametest::fresh_folder("part_print_failing_viewer");
    write_script(failing, "xdg-open", "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    // Every program of /usr/bin but the viewer.
    std::string without = frametest::fresh_folder("part_print_no_viewer");
    if (DIR *bin = opendir("/usr/bin")) {
        while (dirent *e = readdir(bin))
            if (e->d_name[0] != '.' && std::string(e->d_name) != "xdg-open")
                (void)!symlink((std::string("/usr/bin/") + e->d_name).c_str(), (without + "/" + e->d_name).c_str());
        closedir(bin);
    }
    // The user's cache, outside the private temporary folder; a cache
    // "folder" that is a plain file cannot be made, even by root.
    TempFolder home;
    ASSERT_FALSE(home.path().empty());
    std::string blocked = home.file("blocked-cache");
    write_text(blocked, "not a folder");
    std::string kept = home.file("cache/korvel/korvel_printjob.pdf");
    struct viewer_case {
        const char *what;
        std::string path;
        std::string cache;
        const char *reason;  // in the log
        std::string message;
    } cases[] = {
        {"no cache folder", failing + ":" + old_path, blocked, "no copy of",
         "Cannot start the PDF viewer !\nThe PDF file could not be kept; save it with:\n"
         "File > Export > Export PDF File..."},
        {"a viewer that fails", failing + ":" + old_path, home.file("cache"), "no method available for opening",
         "Cannot start the PDF viewer !\nThe PDF file was written to:\n" + kept},
        {"no viewer at all", without, home.file("cache"), "cannot start xdg-open",
         "Cannot start the PDF viewer !\nThe PDF file was written to:\n" + kept},
    };
    for (const viewer_case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        EnvOverride path("PATH", c.path.c_str());
        EnvOverride cache("XDG_CACHE_HOME", c.cache.c_str());
        user.messages.clear();
        // What an earlier run kept is replaced.
        if (file_exists(kept))
            write_text(kept, "an earlier job");
        on_cut_print_part_activate(nullptr, nullptr);
        // The viewer's end is seen by the main loop.
        ASSERT_TRUE(user.wait_for_message());
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], c.message);
        EXPECT_NE(log.text().find(c.reason), std::string::npos) << log.text();
    }
    // The kept PDF is the job's and stays when the private temporary
    // folder goes with the program; its folder is the user's own.
    quendal::remove_tree(part_print_job_path() + ".pdf");
    EXPECT_EQ(read_text(kept).rfind("%PDF", 0), 0u);
    struct stat st;
    ASSERT_EQ(stat(home.file("cache/korvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    quendal::remove_tree(without);
}

TEST_F(PartPrint, RefusalsWriteNothing)
{
    unlink(part_print_job_path().c_str());
    current_part = nullptr;
    on_cut_print_part_activate(nullptr, nullptr);
    on_export_pdf_file_activate(nullptr, nullptr);
    EXPECT_EQ(user.messages, (std::vector<std::string>{"No part selected !", "No part selected !"}));
    EXPECT_EQ(user.message_infos, (std::vector<int>{1, 1}));
    EXPECT_FALSE(file_exists(part_print_job_path()));

    // A job file that cannot be opened.
    current_part = part;
    add(square(0, 0, 10));
    quendal::make_folders(part_print_job_path());
    scripted_chooser chooser;
    chooser.answers = {folder + "/never.pdf"};
    on_export_pdf_file_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Error opening print-file/printer !");
    EXPECT_TRUE(chooser.calls.empty());
    quendal::remove_tree(part_print_job_path());
}

}  // namespace
