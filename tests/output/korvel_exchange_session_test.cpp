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

    std::string original = read_text(model_path);

    ASSERT_TRUE(run.start(model_path, {{"HOME", dir}}));
    std::string w;
    ASSERT_TRUE(run.ready(w));

    // Opens File > submenu > item by their keys (mnemonics; "_Reports"
    // and "Impo_rt" share theirs) and answers the file chooser with the
    // name.
    auto menu = [&](std::initializer_list<const char *> keys, const std::string &name) {
        return run.file_menu(keys) && run.choose_file(name);
    };

    ASSERT_TRUE(menu({"x", "d"}, dir + "/session.dxf")) << "no file chooser for the DXF export";
    std::string dxf = written_file(dir + "/session.dxf", "EOF\r\n");
    EXPECT_NE(dxf.find("AC1006"), std::string::npos) << "no DXF written";
    EXPECT_NE(dxf.find("\r\nINSERT\r\n"), std::string::npos);

    ASSERT_TRUE(menu({"x", "h"}, dir + "/session")) << "no file chooser for the PLT export";
    std::string plt = written_file(dir + "/session.plt", "SP;\r\n");
    EXPECT_EQ(plt.rfind("IN;\r\nSP1;\r\nPU-1968,-1968;\r\n", 0), 0u) << plt;

    ASSERT_TRUE(menu({"r", "r", "Right", "h"}, dir + "/session.plt")) << "no file chooser for the PLT import";
    run.chord(w, "ctrl", "s");
    file_contents saved = saved_anew(model_path, original);
    ASSERT_EQ(saved.part_names.size(), 2u) << "the imported part was not added";
    EXPECT_TRUE(saved.part_names[0] == "session.plt" || saved.part_names[1] == "session.plt");

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited());
    quendal::remove_tree(dir);
}
