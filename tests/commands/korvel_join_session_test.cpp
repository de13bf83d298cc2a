// A session with the real `korvel` program under Xvfb: it opens a model of
// two lines that meet inside an outline, the user selects both with a rectangle on the canvas,
// joins them through the Edit menu's Join Lines item (its accelerator),
// undoes, saves, redoes and saves again.  Each saved file must hold what the
// model was at that moment.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

bool send_close_request(unsigned long window);

TEST(KorvelJoinSession, JoinUndoRedoAndSave)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!quendal::run_program({"sh", "-c", "command -v xdotool"}).ok())
        GTEST_SKIP() << "xdotool is not installed";

    private_display display;
    if (!display.start())
        GTEST_SKIP() << "no private X server (Xvfb) could be started";
    setenv("DISPLAY", display.name().c_str(), 1);

    std::string dir = fresh_folder("korvel-join-session");
    std::string profile = dir + "/profile";
    quendal::make_folders(profile);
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
        storable_libxml_file file(model_path.c_str());
        ASSERT_TRUE(file.write(storable_objects));
        delete model;
    }
    std::string original = read_text(model_path);

    pid_t pid = fork();
    if (pid == 0) {
        setenv("USERPROFILE", profile.c_str(), 1);
        unsetenv("DEBUG_KORVEL");
        execl(KORVEL_PROGRAM, "korvel", model_path.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    struct reaper {
        pid_t pid;
        int status = -1;
        ~reaper()
        {
            if (status < 0) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    } child{pid};

    std::string found = xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                                 "^Korvel - "},
                                dir);
    unsigned long window = strtoul(found.c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    xdotool({"windowfocus", w}, dir);
    pause_ms(1500);

    std::string geometry = xdotool({"getwindowgeometry", "--shell", w}, dir);
    int width = 0, height = 0;
    std::istringstream lines(geometry);
    for (std::string l; std::getline(lines, l);) {
        if (l.rfind("WIDTH=", 0) == 0)
            width = atoi(l.c_str() + 6);
        if (l.rfind("HEIGHT=", 0) == 0)
            height = atoi(l.c_str() + 7);
    }
    ASSERT_GT(width, 300);
    ASSERT_GT(height, 300);

    // A rectangle across the middle of the canvas meets both lines (and the
    // outline, which a join leaves alone).
    auto select_across = [&] {
        int y = height / 2;
        xdotool({"mousemove", "--window", w, "40", std::to_string(y)}, dir);
        xdotool({"mousedown", "1"}, dir);
        xdotool({"mousemove", "--window", w, std::to_string(width / 2), std::to_string(y + 20)}, dir);
        xdotool({"mousemove", "--window", w, std::to_string(width - 120), std::to_string(y + 40)}, dir);
        xdotool({"mouseup", "1"}, dir);
        pause_ms(300);
    };
    // Ctrl and the key pressed as a user does (XTEST), so that the menu's
    // accelerator runs and the release carries Ctrl.
    auto ctrl_keys = [&](std::initializer_list<const char *> list) {
        for (const char *key : list) {
            xdotool({"windowfocus", "--sync", w}, dir);
            xdotool({"keydown", "ctrl"}, dir);
            xdotool({"key", key}, dir);
            xdotool({"keyup", "ctrl"}, dir);
            pause_ms(400);
        }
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

    ASSERT_TRUE(send_close_request(window));
    for (int i = 0; i < 600 && child.status < 0; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            child.status = status;
        else
            pause_ms(100);
    }
    ASSERT_GE(child.status, 0) << "korvel did not end";
    EXPECT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 0);

    file_contents saved = read_back(model_path);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["cam.part"], 1);
    EXPECT_EQ(saved.base_lines, 2) << "the redo was not saved";
    EXPECT_EQ(saved.classes["polyline"], 2);
}
