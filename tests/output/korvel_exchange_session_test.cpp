// A session with the real `korvel` program under Xvfb: the user exports the
// opened model through File > Export > Export AAMA DXF File, exports the
// part through File > Export > Export HPGL PLT File, imports that PLT file
// through File > Import > Import HPGL PLT File (each time typing the name
// into the file chooser), and saves: the files and the new part are there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelExchangeSession, ExportDxfAndHpglThenImportThePlt)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-exchange-session");
    std::string model_path = dir + "/shoe.vmd";
    prefs = new VPrefs;
    ASSERT_TRUE(write_square_part_model(model_path));

    ASSERT_TRUE(run.start(model_path, {{"HOME", dir}}));

    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    pause_ms(1000);

    // Opens File > submenu > item by their keys (mnemonics; "_Reports"
    // and "Impo_rt" share theirs) and answers the file chooser with the
    // name.
    auto menu = [&](std::initializer_list<const char *> keys, const std::string &name) {
        run.xdotool({"windowfocus", "--sync", w});
        run.xdotool({"key", "alt+f"});
        for (const char *key : keys) {
            pause_ms(300);
            run.xdotool({"key", key});
        }
        run.choose_file(name);
        pause_ms(800);
    };
    // The sanitized build on a busy machine takes its time over a step:
    // up to a minute for a file.
    auto wait_for = [&](const std::string &path) {
        for (int i = 0; i < 600 && read_text(path).empty(); ++i)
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
    run.chord(w, "ctrl", "s", 0);
    file_contents saved;
    for (int i = 0; i < 600; ++i) {
        saved = read_back(model_path);
        if (saved.read_ok && saved.part_names.size() == 2)
            break;
        pause_ms(100);
    }
    ASSERT_EQ(saved.part_names.size(), 2u) << "the imported part was not added";
    EXPECT_TRUE(saved.part_names[0] == "session.plt" || saved.part_names[1] == "session.plt");

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited());
    quendal::remove_tree(dir);
}
