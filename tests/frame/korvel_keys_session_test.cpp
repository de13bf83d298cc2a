// A keyboard session with the real `korvel` program under Xvfb, driven by
// xdotool: the user imports a DXF file pressing Return in the import dialog,
// adds a point pressing Return in the Coordinates dialog, picks another tool
// in the status bar's tool selector and undoes that pick with Ctrl+Z on the
// canvas, then saves.  The saved model has the imported part and the point,
// whose tool is the one it had before the pick.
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

// The one-point lines of a saved model, with their tools.
struct saved_points {
    std::vector<point3d> points;
    std::vector<int> tools;
};

saved_points one_point_lines(const std::string &path)
{
    saved_points out;
    for_each_saved_line(path, [&](VPolyline *l) {
        if (l->npts == 1) {
            out.points.push_back(l->points[0]);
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
    run.xdotool({"windowfocus", "--sync", w});
    pause_ms(1500);
    int width = 0, height = 0;
    run.size(w, width, height);
    ASSERT_GT(width, 400);
    ASSERT_GT(height, 300);

    auto click = [&](int x, int y) {
        run.xdotool({"mousemove", "--window", w, std::to_string(x), std::to_string(y)});
        pause_ms(80);
        run.xdotool({"click", "1"});
        pause_ms(300);
    };

    // The tool selector sits at the right end of the bottom row, left of the
    // Aux toggle: found by the list it pops up (with nothing selected, the
    // clicks on the way change nothing).
    const int row_y = height - 12;
    int selector_x = -1;
    for (int x = width - 6; x > width - 400 && selector_x < 0; x -= 8) {
        click(x, row_y);
        if (pointer_grabbed_elsewhere()) {
            selector_x = x;
            run.xdotool({"key", "Escape"});
            pause_ms(300);
        }
    }
    ASSERT_GT(selector_x, 0) << "no tool selector found on the bottom row";

    // Import: key v, the file's name in the chooser, Return in the import
    // dialog (its OK).
    run.xdotool({"windowfocus", "--sync", w});
    run.xdotool({"key", "v"});
    ASSERT_TRUE(run.choose_file(dxf_path)) << "no file chooser";
    unsigned long import = run.window("^Import DXF File$");
    ASSERT_NE(import, 0u) << "no import dialog";
    pause_ms(500);
    run.xdotool({"windowfocus", "--sync", std::to_string(import)});
    run.xdotool({"key", "Return"});
    for (int i = 0; i < 50 && !run.xdotool({"search", "--onlyvisible", "--name", "^Import DXF File$"}).empty(); ++i)
        pause_ms(100);
    EXPECT_TRUE(run.xdotool({"search", "--onlyvisible", "--name", "^Import DXF File$"}).empty())
        << "Return did not press OK in the import dialog";
    pause_ms(1000);

    // Coordinates (F2): X 25 typed into the first input, Return adds the point.
    run.xdotool({"windowfocus", "--sync", w});
    run.xdotool({"key", "F2"});
    unsigned long coordinates = run.window("^Coordinates$");
    ASSERT_NE(coordinates, 0u) << "no Coordinates dialog";
    pause_ms(500);
    run.xdotool({"windowfocus", "--sync", std::to_string(coordinates)});
    for (const char *k : {"Home", "shift+End"})
        run.xdotool({"key", k});
    run.xdotool({"type", "--delay", "20", "25"});
    run.xdotool({"key", "Return"});
    pause_ms(500);

    // The new point is selected: the next tool in the selector gives it that
    // tool; Ctrl+Z on the canvas undoes the pick.
    run.xdotool({"windowfocus", "--sync", w});
    click(selector_x, row_y);
    ASSERT_TRUE(pointer_grabbed_elsewhere()) << "the tool selector did not open";
    run.xdotool({"key", "Down"});
    pause_ms(200);
    run.xdotool({"key", "Return"});
    pause_ms(500);
    EXPECT_FALSE(pointer_grabbed_elsewhere()) << "the tool selector stayed open";
    run.chord(w, "ctrl", "z", 500);
    run.chord(w, "ctrl", "s", 0);

    file_contents saved;
    for (int i = 0; i < 50; ++i) {
        saved = read_back(model_path);
        if (saved.read_ok && saved.part_names.size() == 2)
            break;
        pause_ms(100);
    }
    EXPECT_EQ(saved.part_names.size(), 2u) << "the import did not add its part";
    saved_points points = one_point_lines(model_path);
    ASSERT_EQ(points.points.size(), 1u) << "Return did not add the point";
    EXPECT_NEAR(points.points[0].x, 25, 1e-6);
    EXPECT_NEAR(points.points[0].y, 0, 1e-6);
    EXPECT_EQ(points.tools[0], 1) << "Ctrl+Z did not undo the tool picked in the selector";

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited());
    quendal::remove_tree(dir);
}
