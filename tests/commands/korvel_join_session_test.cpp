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

    std::string w;
    ASSERT_TRUE(run.ready(w));

    int width = 0, height = 0;
    run.size(w, width, height);
    ASSERT_GT(width, 300);
    ASSERT_GT(height, 300);

    // A rectangle across the middle of the canvas meets both lines (and the
    // outline, which a join leaves alone).  The program takes the pointer
    // and the keys that follow in order.
    auto select_across = [&] {
        int y = height / 2;
        run.xdotool({"mousemove", "--window", w, "40", std::to_string(y)});
        run.xdotool({"mousedown", "1"});
        run.xdotool({"mousemove", "--window", w, std::to_string(width / 2), std::to_string(y + 20)});
        run.xdotool({"mousemove", "--window", w, std::to_string(width - 120), std::to_string(y + 40)});
        run.xdotool({"mouseup", "1"});
    };
    // Ctrl and the key pressed as a user does (XTEST), so that the menu's
    // accelerator runs and the release carries Ctrl.
    auto ctrl_keys = [&](std::initializer_list<const char *> list) {
        for (const char *key : list)
            run.chord(w, "ctrl", key);
    };

    // Saving ends the undo history, so each check saves once at its end and
    // waits for the file to change.
    select_across();
    ctrl_keys({"j", "z", "s"});  // Join Lines, Undo, Save
    file_contents first = saved_anew(model_path, original);
    ASSERT_TRUE(first.read_ok) << "the model was not saved";
    EXPECT_EQ(first.base_lines, 3) << "the undo did not bring both lines back";
    std::string first_text = read_text(model_path);
    select_across();
    ctrl_keys({"j", "z", "y", "s"});  // Join Lines, Undo, Redo, Save
    EXPECT_EQ(saved_anew(model_path, first_text).base_lines, 2) << "the redo did not join the lines again";

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));

    file_contents saved = read_back(model_path);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["cam.part"], 1);
    EXPECT_EQ(saved.base_lines, 2) << "the redo was not saved";
    EXPECT_EQ(saved.classes["polyline"], 2);
}
