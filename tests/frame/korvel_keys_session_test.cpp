// A keyboard session with the real `korvel` program under Xvfb, driven by
// xdotool: the user imports a DXF file pressing Return in the import dialog,
// draws a line in the Coordinates dialog pressing Return (X 25, a stray
// Return with nothing typed, then the origin typed), shows the line
// sequence with Alt+L and hides it again (the canvas shows each at once),
// picks another tool in the status bar's tool selector and undoes that pick
// with Ctrl+Z on the canvas, then saves.  The saved model has the imported
// part and the typed line, whose tool is the one it had before the pick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "platform.h"
#include "prefs.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

namespace {

// The lines of a saved model that begin at (25, 0): the typed one.
struct typed_lines {
    std::vector<std::vector<point3d>> points;
    std::vector<int> tools;
};

typed_lines lines_from_25(const std::string &path)
{
    typed_lines out;
    for_each_saved_line(path, [&](VPolyline *l) {
        if (l->npts >= 1 && std::fabs(l->points[0].x - 25) < 1e-6 && std::fabs(l->points[0].y) < 1e-6) {
            out.points.emplace_back(l->points, l->points + l->npts);
            out.tools.push_back(l->tool());
        }
    });
    return out;
}

}  // namespace

TEST(KorvelKeysSession, ReturnPressesOkAndCtrlZReachesTheCanvasAfterAToolPick)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-keys-session");
    std::string model_path = dir + "/keys.vmd";
    std::string dxf_path = dir + "/square.dxf";
    std::string dxf = read_text(QUENDAL_SOURCE_DIR "/tests/fixtures/dxf/square.dxf");
    ASSERT_FALSE(dxf.empty());
    write_text(dxf_path, dxf);
    // Saving checks nothing, so that no question stops the save.
    prefs = new VPrefs;
    prefs->check_consistency = false;
    ASSERT_TRUE(write_prefs_file(prefs, run.profile() + "/korvel.rc"));
    ASSERT_TRUE(write_square_part_model(model_path));

    ASSERT_TRUE(run.start(model_path, {{"HOME", dir}}));
    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    ASSERT_TRUE(run.focus(w)) << "the main window did not take the focus";
    ASSERT_TRUE(run.canvas_settled()) << "the canvas was never drawn";
    int width = 0, height = 0;
    run.size(w, width, height);
    ASSERT_GT(width, 400);
    ASSERT_GT(height, 300);

    // A click; `opens` tells whether it should open a popup (its grab is
    // then waited for), else a short look for one.
    auto click = [&](int x, int y, bool opens) {
        run.xdotool({"mousemove", "--sync", "--window", w, std::to_string(x), std::to_string(y)});
        run.xdotool({"click", "1"});
        return wait_until(pointer_grabbed_elsewhere, opens ? 60000 : 300);
    };

    // The tool selector sits at the right end of the bottom row, left of the
    // Aux toggle: found by the list it pops up (with nothing selected, the
    // clicks on the way change nothing).
    const int row_y = height - 12;
    int selector_x = -1;
    for (int x = width - 6; x > width - 400 && selector_x < 0; x -= 8) {
        if (click(x, row_y, false)) {
            selector_x = x;
            run.xdotool({"key", "Escape"});
            ASSERT_TRUE(wait_until([] { return !pointer_grabbed_elsewhere(); })) << "the list stayed open";
        }
    }
    ASSERT_GT(selector_x, 0) << "no tool selector found on the bottom row";

    // Import: key v, the file's name in the chooser, Return in the import
    // dialog (its OK).
    run.focus(w);
    run.xdotool({"key", "v"});
    ASSERT_TRUE(run.choose_file(dxf_path)) << "no file chooser";
    unsigned long import = run.window("^Import DXF File$");
    ASSERT_NE(import, 0u) << "no import dialog";
    ASSERT_TRUE(run.focus(std::to_string(import)));
    run.xdotool({"key", "Return"});
    EXPECT_TRUE(run.window_gone("^Import DXF File$")) << "Return did not press OK in the import dialog";

    // Coordinates (F2): X 25 typed into the first input and Return adds the
    // point; a second Return with nothing typed adds nothing; X typed to 0
    // (it shows 0 already) and Return close the line back to the origin.
    run.focus(w);
    run.xdotool({"key", "F2"});
    unsigned long coordinates = run.window("^Coordinates$");
    ASSERT_NE(coordinates, 0u) << "no Coordinates dialog";
    ASSERT_TRUE(run.focus(std::to_string(coordinates)));
    auto type_x = [&](const char *text) {
        for (const char *k : {"Home", "shift+End"})
            run.xdotool({"key", k});
        run.xdotool({"type", "--delay", "20", text});
    };
    type_x("25");
    run.xdotool({"key", "Return"});
    run.xdotool({"key", "Return"});
    type_x("0");
    run.xdotool({"key", "Return"});

    // Alt+L on the canvas shows the line sequence at once, with no pointer
    // move; a second Alt+L hides it at once.  The dialog is moved off the
    // screen so that only the canvas is compared.
    run.xdotool({"windowmove", std::to_string(coordinates), "0", "3000"});
    ASSERT_TRUE(run.focus(w));
    ASSERT_TRUE(run.canvas_settled());
    unsigned long long without_sequence = canvas_image_hash(window);
    run.chord(w, "alt", "l");
    EXPECT_TRUE(run.canvas_changed(without_sequence)) << "Alt+L did not show the line sequence at once";
    ASSERT_TRUE(run.canvas_settled());
    unsigned long long with_sequence = canvas_image_hash(window);
    run.chord(w, "alt", "l");
    EXPECT_TRUE(run.canvas_changed(with_sequence)) << "Alt+L did not hide the line sequence at once";

    // The new line is selected: the next tool in the selector gives it that
    // tool; Ctrl+Z on the canvas undoes the pick.
    run.focus(w);
    ASSERT_TRUE(click(selector_x, row_y, true)) << "the tool selector did not open";
    run.xdotool({"key", "Down"});
    run.xdotool({"key", "Return"});
    EXPECT_TRUE(wait_until([] { return !pointer_grabbed_elsewhere(); })) << "the tool selector stayed open";
    run.chord(w, "ctrl", "z");
    run.chord(w, "ctrl", "s");

    file_contents saved;
    wait_until([&] {
        saved = read_back(model_path);
        return saved.read_ok && saved.part_names.size() == 2;
    });
    EXPECT_EQ(saved.part_names.size(), 2u) << "the import did not add its part";
    typed_lines typed = lines_from_25(model_path);
    ASSERT_EQ(typed.points.size(), 1u) << "Return did not add the point";
    ASSERT_EQ(typed.points[0].size(), 2u) << "the stray Return added a point, or the typed origin was not added";
    EXPECT_NEAR(typed.points[0][1].x, 0, 1e-6);
    EXPECT_NEAR(typed.points[0][1].y, 0, 1e-6);
    EXPECT_EQ(typed.tools[0], 1) << "Ctrl+Z did not undo the tool picked in the selector";

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited());
    quendal::remove_tree(dir);
}
