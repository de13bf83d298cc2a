// A session with the real `korvel` program under Xvfb: it opens a model of
// two parts, opens Cut/Print Samples (Ctrl+P), adds every part (Add All),
// nests them on a sheet and prints every page into a stand-in `lp` that
// comes first on PATH; the pages the stand-in received must be PostScript
// sheets that Ghostscript renders, holding both parts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "session_support.h"
#include "sheet_test_support.h"
#include "platform.h"

using namespace frametest;
using namespace sessiontest;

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

    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    run.xdotool({"windowfocus", "--sync", w});
    pause_ms(1000);

    // Cut/Print Samples... through its accelerator.
    run.chord(w, "ctrl", "p", 0);
    unsigned long dialog = run.window("^Cut / Print$");
    ASSERT_NE(dialog, 0u) << "the Cut / Print dialog did not appear";
    std::string d = std::to_string(dialog);
    pause_ms(800);

    // The buttons through their mnemonics: _Add All, _Nest, Print/Cu_t up
    // to last Page.
    auto alt = [&](const char *key) { run.chord(d, "alt", key, 600); };
    alt("a");
    alt("n");
    alt("t");

    std::vector<std::string> pages;
    for (int i = 0; i < 100 && pages.empty(); ++i) {
        pages = sheettest::log_lines(dir + "/lp.log");
        if (pages.empty())
            pause_ms(100);
    }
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

    // Escape closes the dialog; the program ends normally.
    run.xdotool({"windowfocus", "--sync", d});
    run.xdotool({"key", "Escape"});
    pause_ms(500);
    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));
}
