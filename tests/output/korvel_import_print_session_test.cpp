// A session with the real `korvel` program under Xvfb, started without a
// model: File > Import > Import DXF File brings a 200 x 120 mm vamp into the
// new program, Save writes it with no question asked (no empty part beside
// it), and File > Print Selected Part on an A4 portrait page gives a PDF of
// that page with the whole vamp on it, turned to fit (pdfinfo, Ghostscript's
// bbox device).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"
#include "sheet_test_support.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelImportPrintSession, ImportIntoANewProgramSavesCleanlyAndPrintsTheWholePart)
{
    korvel_run run;
    std::string why = run.unavailable(true, "command -v xdotool && command -v pdfinfo && command -v gs",
                                      "xdotool, pdfinfo or gs is not installed");
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-import-print-session");
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    std::string record = dir + "/viewer.txt";
    write_viewer_stand_in(bin, record);

    // The preferences of the session: an A4 portrait page with 25 mm
    // margins, the consistency check on (the question it asks would stop
    // the save), no calibration scale.
    prefs = new VPrefs;
    prefs->page_width = 210;
    prefs->page_height = 297;
    prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 25;
    prefs->check_consistency = true;
    prefs->printer_real_length = prefs->printer_measured_length = 200;
    prefs->printer_real_width = prefs->printer_measured_width = 200;
    prefs->dxf_import_units = 1;
    ASSERT_TRUE(write_prefs_file(prefs, run.profile() + "/korvel.rc"));

    std::string dxf = dir + "/vamp.dxf";
    write_text(dxf, "0\nSECTION\n2\nENTITIES\n"
                    "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n"
                    "10\n0\n20\n0\n10\n200\n20\n0\n10\n200\n20\n120\n10\n0\n20\n120\n"
                    "0\nENDSEC\n0\nEOF\n");
    std::string model_path = dir + "/vamp.vmd";

    ASSERT_TRUE(run.start("", {{"PATH", bin + ":" + getenv("PATH")}, {"HOME", dir}}));
    std::string w;
    ASSERT_TRUE(run.ready(w));

    // File > Import > Import DXF File ("_Reports" and "Impo_rt" share their
    // key), the file typed into the chooser.
    ASSERT_TRUE(run.file_menu({"r", "r", "Right", "d"})) << "the menu did not open, or stayed open";
    ASSERT_TRUE(run.choose_file(dxf)) << "no file chooser";

    // The import dialog: the generic import of a single part, OK.
    unsigned long dialog = run.window("^Import DXF File$");
    ASSERT_NE(dialog, 0u) << "the import dialog did not appear";
    // OK: the last button of the action row, at the dialog's lower right.
    int dw = 0, dh = 0;
    run.size(std::to_string(dialog), dw, dh);
    ASSERT_GT(dw, 60);
    run.xdotool({"mousemove", "--window", std::to_string(dialog), std::to_string(dw - 40), std::to_string(dh - 18)});
    run.xdotool({"click", "1"});
    ASSERT_TRUE(run.window_gone("^Import DXF File$")) << "the click did not press OK";

    // Save: no file yet, so Save As asks for the name; then nothing else
    // may be asked.
    run.chord(w, "ctrl", "s");
    ASSERT_TRUE(run.choose_file(model_path)) << "no file chooser for Save As";
    file_contents saved = saved_anew(model_path, "");
    ASSERT_TRUE(saved.read_ok) << "the model was not saved (a question in the way?)";
    EXPECT_EQ(saved.part_names.size(), 1u) << "only the imported part";
    EXPECT_EQ(saved.base_lines, 1);
    EXPECT_EQ(saved.aux_lines, 0);

    // File > Print Selected Part ("i" is also Scan Image's key).
    ASSERT_TRUE(run.file_menu({"i", "i", "Return"})) << "the menu did not open, or stayed open";
    std::string pdf = viewed_file(record);
    ASSERT_FALSE(pdf.empty()) << "no PDF reached the viewer";

    const double k = 72 / 25.4;
    sheettest::ran info = sheettest::run({"pdfinfo", pdf}, dir);
    double width = 0, height = 0;
    size_t at = info.out.find("Page size:");
    ASSERT_NE(at, std::string::npos) << info.out << info.err;
    ASSERT_EQ(sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &width, &height), 2);
    EXPECT_NEAR(width, 210 * k, 1) << info.out;
    EXPECT_NEAR(height, 297 * k, 1) << info.out;

    double box[4];
    std::string why_not;
    ASSERT_TRUE(sheettest::gs_bbox(pdf, dir, box, &why_not)) << why_not;
    double x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    // The vamp turned a quarter: 120 mm across, 200 mm up, at the margins,
    // with the 0.2 mm pen around it, all of it on the page.
    EXPECT_NEAR(x0, (25 - 0.1) * k, 0.5);
    EXPECT_NEAR(y0, (25 - 0.1) * k, 0.5);
    EXPECT_NEAR(x1 - x0, 120.2 * k, 0.8);
    EXPECT_NEAR(y1 - y0, 200.2 * k, 0.8);
    EXPECT_LE(x1, width);
    EXPECT_LE(y1, height);

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited());
    quendal::remove_tree(dir);
}
