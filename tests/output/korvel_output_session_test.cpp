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

    std::string original = read_text(model_path);

    ASSERT_TRUE(run.start(model_path, {{"PATH", bin + ":" + getenv("PATH")}}));
    std::string w;
    ASSERT_TRUE(run.ready(w));

    // Part > Consumption Mask, then Save: the File menu opened, the Part
    // menu five to its right, Consumption Mask the third item from its
    // end.  Arrows and Return, not the item's letter: the window's
    // single-key shortcuts also act on the release of a letter.
    ASSERT_TRUE(run.file_menu({"Right", "Right", "Right", "Right", "Right", "Up", "Up", "Up", "Return"}))
        << "the menu did not open, or stayed open";
    run.chord(w, "ctrl", "s");
    file_contents saved = saved_anew(model_path, original);
    EXPECT_TRUE(saved.read_ok) << "the model was not saved";
    EXPECT_EQ(saved.aux_lines, 1) << "the consumption mask was not saved";

    // File menu; "i" is the mnemonic of Scan Image and of Print Selected
    // Part, so the second press selects the print, Return runs it.
    ASSERT_TRUE(run.file_menu({"i", "i", "Return"})) << "the menu did not open, or stayed open";
    std::string pdf = viewed_file(record);
    ASSERT_FALSE(pdf.empty()) << "no PDF reached the viewer";
    EXPECT_EQ(pdf.substr(pdf.rfind('/') + 1), "korvel_printjob.pdf");
    EXPECT_EQ(read_text(pdf).rfind("%PDF", 0), 0u);

    ASSERT_TRUE(run.close_and_wait());
    EXPECT_TRUE(run.exited(0));
}
