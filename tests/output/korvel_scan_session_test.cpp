// A session with the real `korvel` program under Xvfb and SANE's test
// backend: the key of Scan Image opens the source manager and shows the
// scanner selection dialog, and the program still ends cleanly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

bool send_close_request(unsigned long window);

TEST(KorvelScanSession, ScanImageKeyShowsTheScannerSelection)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!quendal::run_program({"sh", "-c", "command -v xdotool"}).ok())
        GTEST_SKIP() << "xdotool is not installed";
    private_display display;
    if (!display.start())
        GTEST_SKIP() << "no private X server (Xvfb) could be started";
    setenv("DISPLAY", display.name().c_str(), 1);

    std::string dir = fresh_folder("korvel-scan-session");
    std::string profile = dir + "/profile";
    std::string sane = dir + "/sane";
    quendal::make_folders(profile);
    quendal::make_folders(sane);
    std::ofstream(sane + "/dll.conf") << "test\n";

    pid_t pid = fork();
    if (pid == 0) {
        setenv("USERPROFILE", profile.c_str(), 1);
        setenv("SANE_CONFIG_DIR", sane.c_str(), 1);
        execl(KORVEL_PROGRAM, "korvel", static_cast<char *>(nullptr));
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

    std::string found = xdotool(
        {"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Korvel - "}, dir);
    unsigned long window = strtoul(found.c_str(), nullptr, 10);
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    xdotool({"windowfocus", "--sync", w}, dir);
    pause_ms(1000);
    xdotool({"key", "c"}, dir);  // Scan Image
    std::string selection = xdotool(
        {"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid), "--name", "^Scanner Selection$"}, dir);
    EXPECT_NE(strtoul(selection.c_str(), nullptr, 10), 0u) << "the scanner selection dialog did not appear";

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
}
