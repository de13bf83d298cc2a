// A session with the real `korvel` program under Xvfb: it opens a model of
// two lines that meet inside an outline, the user selects both with a rectangle on the canvas,
// joins them through the Edit menu's Join Lines item (its accelerator),
// undoes, saves, redoes and saves again.  Each saved file must hold what the
// model was at that moment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "frame_support.h"
#include "session_support.h"
#include "platform.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelJoinSession, JoinUndoRedoAndSave)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-join-session");
    std::string model_path = dir + "/two lines.vmd";

    // A part with a closed outline and two open lines inside that meet at
    // (40, 100), each with a side across the middle of the view.
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        model->addPart(part);
        part->base_spart->lines.append(square(-10, -10, 120));
        part->base_spart->lines.append(line({{0, 0}, {40, 0}, {40, 100}}));
        part->base_spart->lines.append(line({{40, 100}, {60, 100}, {60, 0}}));
        ASSERT_TRUE(write_model(model, model_path));
    }
    std::string original = read_text(model_path);

    ASSERT_TRUE(run.start(model_path));

    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    run.xdotool({"windowfocus", w});
    pause_ms(1500);

    int width = 0, height = 0;
    run.size(w, width, height);
    ASSERT_GT(width, 300);
    ASSERT_GT(height, 300);

    // A rectangle across the middle of the canvas meets both lines (and the
    // outline, which a join leaves alone).
    auto select_across = [&] {
        int y = height / 2;
        run.xdotool({"mousemove", "--window", w, "40", std::to_string(y)});
        run.xdotool({"mousedown", "1"});
        run.xdotool({"mousemove", "--window", w, std::to_string(width / 2), std::to_string(y + 20)});
        run.xdotool({"mousemove", "--window", w, std::to_string(width - 120), std::to_string(y + 40)});
        run.xdotool({"mouseup", "1"});
        pause_ms(300);
    };
    // Ctrl and the key pressed as a user does (XTEST), so that the menu's
    // accelerator runs and the release carries Ctrl.
    auto ctrl_keys = [&](std::initializer_list<const char *> list) {
        for (const char *key : list)
            run.chord(w, "ctrl", key, 400);
    };
    auto saved_lines = [&] {
        for (int i = 0; i < 50; ++i) {
            file_contents c = read_back(model_path);
            if (c.read_ok)
                return c.base_lines;
            pause_ms(100);
        }
        return -1;
    };

    // Saving ends the undo history, so each check saves once at its end.
    select_across();
    ctrl_keys({"j", "z", "s"});  // Join Lines, Undo, Save
    EXPECT_EQ(saved_lines(), 3) << "the undo did not bring both lines back";
    EXPECT_NE(read_text(model_path), original) << "the model was not saved";
    select_across();
    ctrl_keys({"j", "z", "y", "s"});  // Join Lines, Undo, Redo, Save
    EXPECT_EQ(saved_lines(), 2) << "the redo did not join the lines again";

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));

    file_contents saved = read_back(model_path);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["cam.part"], 1);
    EXPECT_EQ(saved.base_lines, 2) << "the redo was not saved";
    EXPECT_EQ(saved.classes["polyline"], 2);
}
