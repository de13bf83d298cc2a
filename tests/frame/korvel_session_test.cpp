// A short working session with the real `korvel` program under Xvfb: it
// opens a model file given on the command line, the user selects the
// outline with a rectangle on the canvas and types single-key shortcuts
// (copy, paste, paste, undo, pan, save) through xdotool, and closes the
// window as a window manager's close box does.  The saved file must read
// back with what was done, no undo snapshot and no preferences object, and
// the file as it was before must be kept as the "~" backup.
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

TEST(KorvelSession, OpenSelectCopyPasteUndoSaveAndClose)
{
    if (!quendal::run_program({"sh", "-c", "command -v xdotool"}).ok())
        GTEST_SKIP() << "xdotool is not installed";

    private_display display;
    if (!display.start())
        GTEST_SKIP() << "no private X server (Xvfb) could be started";
    setenv("DISPLAY", display.name().c_str(), 1);

    std::string dir = fresh_folder("korvel-session");
    std::string profile = dir + "/profile";
    quendal::make_folders(profile);
    std::string model_path = dir + "/boot model.vmd";

    // The model file: one part whose outline is a 100 mm square.
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        model->addPart(part);
        part->base_spart->lines.append(square(0, 0, 100));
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
    pause_ms(1500);  // the window settles: canvas realised, view fitted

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

    // A rectangle across the middle of the canvas meets the outline's sides.
    int y = height / 2;
    xdotool({"mousemove", "--window", w, "40", std::to_string(y)}, dir);
    xdotool({"mousedown", "1"}, dir);
    xdotool({"mousemove", "--window", w, std::to_string(width / 2), std::to_string(y + 20)}, dir);
    xdotool({"mousemove", "--window", w, std::to_string(width - 120), std::to_string(y + 40)}, dir);
    xdotool({"mouseup", "1"}, dir);
    pause_ms(300);

    // Copy, paste twice, undo once, pan, save.
    for (const char *key : {"g", "j", "j", "d", "Left", "s"}) {
        xdotool({"key", "--window", w, key}, dir);
        pause_ms(300);
    }

    // Closed as by a window manager; the model was saved, so no question.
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
    EXPECT_EQ(saved.classes["cam.model"], 1);
    EXPECT_EQ(saved.classes["cam.part"], 1) << "an undo snapshot reached the file";
    EXPECT_EQ(saved.classes["korvel_prefs"], 0);
    EXPECT_EQ(saved.base_lines, 1);
    EXPECT_EQ(saved.aux_lines, 1) << "one pasted copy is left after the undo";
    EXPECT_EQ(saved.classes["polyline"], 2);
    EXPECT_TRUE(read_text(model_path + "~") == original) << "the file before the save is its backup";
    EXPECT_TRUE(file_exists(profile + "/korvel.rc"));
}
