// A short working session with the real `korvel` program under Xvfb: it
// opens a model file given on the command line, the user selects the
// outline with a rectangle on the canvas and types single-key shortcuts
// (copy, paste, paste, undo, pan, save) through xdotool, and closes the
// window as a window manager's close box does.  The saved file must read
// back with what was done, no undo snapshot and no preferences object, and
// the file as it was before must be kept as the "~" backup.
#include <gtest/gtest.h>

#include "frame_support.h"
#include "session_support.h"
#include "platform.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelSession, OpenSelectCopyPasteUndoSaveAndClose)
{
    korvel_run run;
    std::string why = run.unavailable(false);
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-session");
    std::string model_path = dir + "/boot model.vmd";

    // The model file: one part whose outline is a 100 mm square.
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        model->addPart(part);
        part->base_spart->lines.append(square(0, 0, 100));
        ASSERT_TRUE(write_model(model, model_path));
    }
    std::string original = read_text(model_path);

    ASSERT_TRUE(run.start(model_path));
    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    ASSERT_TRUE(run.focus(w)) << "the main window did not take the focus";
    ASSERT_TRUE(run.canvas_settled()) << "the canvas was never drawn";

    int width = 0, height = 0;
    run.size(w, width, height);
    ASSERT_GT(width, 300);
    ASSERT_GT(height, 300);

    // A rectangle across the middle of the canvas meets the outline's sides.
    int y = height / 2;
    run.xdotool({"mousemove", "--window", w, "40", std::to_string(y)});
    run.xdotool({"mousedown", "1"});
    run.xdotool({"mousemove", "--window", w, std::to_string(width / 2), std::to_string(y + 20)});
    run.xdotool({"mousemove", "--window", w, std::to_string(width - 120), std::to_string(y + 40)});
    run.xdotool({"mouseup", "1"});

    // Copy, paste twice, undo once, pan, save: the program takes its events
    // in order; the save is waited for.
    for (const char *key : {"g", "j", "j", "d", "Left", "s"})
        run.xdotool({"key", "--window", w, key});
    EXPECT_TRUE(wait_until([&] { return read_text(model_path) != original; })) << "the model was not saved";

    // Closed as by a window manager; the model was saved, so no question.
    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));

    file_contents saved = read_back(model_path);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["cam.model"], 1);
    EXPECT_EQ(saved.classes["cam.part"], 1) << "an undo snapshot reached the file";
    EXPECT_EQ(saved.classes["korvel_prefs"], 0);
    EXPECT_EQ(saved.base_lines, 1);
    EXPECT_EQ(saved.aux_lines, 1) << "one pasted copy is left after the undo";
    EXPECT_EQ(saved.classes["polyline"], 2);
    EXPECT_TRUE(read_text(model_path + "~") == original) << "the file before the save is its backup";
    EXPECT_TRUE(file_exists(run.profile() + "/korvel.rc"));
}
