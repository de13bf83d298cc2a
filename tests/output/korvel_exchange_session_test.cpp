// A session with the real `korvel` program under Xvfb: the user exports the
// opened model through File > Export > Export AAMA DXF File, exports the
// part through File > Export > Export HPGL PLT File, imports that PLT file
// through File > Import > Import HPGL PLT File (each time typing the name
// into the file chooser), and saves: the files and the new part are there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

bool send_close_request(unsigned long window);

TEST(KorvelExchangeSession, ExportDxfAndHpglThenImportThePlt)
{
    if (!getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    if (!quendal::run_program({"sh", "-c", "command -v xdotool"}).ok())
        GTEST_SKIP() << "xdotool is not installed";
    private_display display;
    if (!display.start())
        GTEST_SKIP() << "no private X server (Xvfb) could be started";
    setenv("DISPLAY", display.name().c_str(), 1);

    std::string dir = fresh_folder("korvel-exchange-session");
    std::string profile = dir + "/profile";
    quendal::make_folders(profile);
    std::string model_path = dir + "/shoe.vmd";
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        model->addPart(part);
        part->base_spart->lines.append(square(0, 0, 100, 0, 1));
        part->base_spart->markLargestOutline();
        storable_libxml_file file(model_path.c_str());
        ASSERT_TRUE(file.write(storable_objects));
        delete model;
    }

    pid_t pid = fork();
    if (pid == 0) {
        setenv("USERPROFILE", profile.c_str(), 1);
        setenv("HOME", dir.c_str(), 1);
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
    pause_ms(1000);

    // Opens File > submenu > item by their keys (mnemonics; "_Reports"
    // and "Impo_rt" share theirs) and answers the file chooser with the
    // name.
    auto menu = [&](std::initializer_list<const char *> keys, const std::string &name) {
        xdotool({"windowfocus", "--sync", w}, dir);
        xdotool({"key", "alt+f"}, dir);
        for (const char *key : keys) {
            pause_ms(300);
            xdotool({"key", key}, dir);
        }
        std::string chooser = xdotool({"search", "--sync", "--onlyvisible", "--pid", std::to_string(pid),
                                       "--name", ":$"},
                                      dir);
        pause_ms(800);
        xdotool({"type", "--delay", "20", name}, dir);
        pause_ms(500);
        xdotool({"key", "Return"}, dir);
        pause_ms(800);
    };
    auto wait_for = [&](const std::string &path) {
        for (int i = 0; i < 100 && read_text(path).empty(); ++i)
            pause_ms(100);
        return read_text(path);
    };

    menu({"x", "d"}, dir + "/session.dxf");
    std::string dxf = wait_for(dir + "/session.dxf");
    EXPECT_NE(dxf.find("AC1006"), std::string::npos) << "no DXF written";
    EXPECT_NE(dxf.find("\r\nINSERT\r\n"), std::string::npos);

    menu({"x", "h"}, dir + "/session");
    std::string plt = wait_for(dir + "/session.plt");
    EXPECT_EQ(plt.rfind("IN;\r\nSP1;\r\nPU-1968,-1968;\r\n", 0), 0u) << plt;

    menu({"r", "r", "Right", "h"}, dir + "/session.plt");
    pause_ms(500);
    xdotool({"windowfocus", "--sync", w}, dir);
    xdotool({"keydown", "ctrl"}, dir);
    xdotool({"key", "s"}, dir);
    xdotool({"keyup", "ctrl"}, dir);
    file_contents saved;
    for (int i = 0; i < 50; ++i) {
        saved = read_back(model_path);
        if (saved.read_ok && saved.part_names.size() == 2)
            break;
        pause_ms(100);
    }
    ASSERT_EQ(saved.part_names.size(), 2u) << "the imported part was not added";
    EXPECT_TRUE(saved.part_names[0] == "session.plt" || saved.part_names[1] == "session.plt");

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
    quendal::remove_tree(dir);
}
