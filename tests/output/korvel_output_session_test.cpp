// A session with the real `korvel` program under Xvfb: File > Print
// Selected Part through the menu's mnemonics hands the part's PDF to the
// viewer (a stand-in xdg-open on PATH), and Part > Consumption Mask adds
// the mask, which Save writes as the part's aux line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "frame_support.h"
#include "platform.h"
#include "session_support.h"

using namespace frametest;
using namespace sessiontest;

TEST(KorvelOutputSession, PrintSelectedPartAndConsumptionMaskFromTheMenus)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-output-session");
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    std::string record = dir + "/viewer.txt";
    write_viewer_stand_in(bin, record);
    std::string model_path = dir + "/piece.vmd";

    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        VCAMPart *part = VCAMPart::newPart();
        model->addPart(part);
        part->base_spart->lines.append(line({{0, 0}, {60, 0}, {60, 20}, {25, 20}, {25, 50}, {0, 50}, {0, 0}}));
        ASSERT_TRUE(write_model(model, model_path));
    }

    ASSERT_TRUE(run.start(model_path, {{"PATH", bin + ":" + getenv("PATH")}}));

    unsigned long window = run.main_window();
    ASSERT_NE(window, 0u) << "the main window did not appear";
    std::string w = std::to_string(window);
    run.xdotool({"windowfocus", w});
    pause_ms(1500);

    auto with_modifier = [&](const char *modifier, const char *key) { run.chord(w, modifier, key, 400); };
    auto keys = [&](std::initializer_list<const char *> list) {
        for (const char *key : list) {
            run.xdotool({"key", key});
            pause_ms(300);
        }
    };

    // Part > Consumption Mask, then Save: the File menu opened, the Part
    // menu five to its right, Consumption Mask the third item from its
    // end.  Arrows and Return, not the item's letter: the window's
    // single-key shortcuts also act on the release of a letter.
    with_modifier("alt", "f");
    keys({"Right", "Right", "Right", "Right", "Right", "Up", "Up", "Up", "Return"});
    with_modifier("ctrl", "s");
    int aux = -1;
    for (int i = 0; i < 50 && aux != 1; ++i) {
        file_contents c = read_back(model_path);
        aux = c.read_ok ? c.aux_lines : -1;
        if (aux != 1)
            pause_ms(100);
    }
    EXPECT_EQ(aux, 1) << "the consumption mask was not saved";

    // File menu; "i" is the mnemonic of Scan Image and of Print Selected
    // Part, so the second press selects the print, Return runs it.
    with_modifier("alt", "f");
    keys({"i", "i", "Return"});
    std::string pdf = viewed_file(record);
    ASSERT_FALSE(pdf.empty()) << "no PDF reached the viewer";
    EXPECT_EQ(pdf.substr(pdf.rfind('/') + 1), "korvel_printjob.pdf");
    EXPECT_EQ(read_text(pdf).rfind("%PDF", 0), 0u);

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));
}
