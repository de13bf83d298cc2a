// kelmish end to end: MicroDynamics drawings (a block per part size named
// by its attribute definitions, drill squares among the border lines)
// through the real plexon and kelmish; its standard-input rule and the
// upload to the model-server stand-in.
#include <gtest/gtest.h>

#include "dialect_test_support.h"
#include "model_server_process.h"

namespace {

using namespace dialect_test;

// The VAMP block's border lines on a layer: outline 200 x 100, a closed
// square of side 3, one of side 3 from four LINEs, a square of side 4, a
// small open 4-point line (box 2 x 2) and a long one (box 90 x 30).
std::string vamp_lines(const std::string &layer)
{
    // The importer counts these as nine border lines, since the four LINEs are separate entities
    // at first. Six lines are left in the result: the outline, three drill points, the square of
    // side 4 and the long open line. Changing a shape here means changing those counts and the
    // drill centres in the tests.
    return rectangle(layer, 7, 0, 0, 200, 100) + rectangle(layer, 7, 10, 10, 3, 3) +
           line(layer, 7, 30, 10, 33, 10) + line(layer, 7, 33, 10, 33, 13) + line(layer, 7, 33, 13, 30, 13) +
           line(layer, 7, 30, 13, 30, 10) + rectangle(layer, 7, 50, 10, 4, 4) +
           lwpolyline(layer, 7, {{150, 20}, {152, 20}, {152, 22}, {150, 22}}, false) +
           lwpolyline(layer, 7, {{10, 40}, {40, 70}, {70, 40}, {100, 70}}, false);
}

std::string vamp_block(const std::string &name, const std::string &layer)
{
    // The part name and size come from the attribute definitions, so the block name can be
    // anything.
    return block(name, attdef("PIECE-NAME", "VAMP") + attdef("SIZE/WIDTH", "7.5") + vamp_lines(layer));
}

// Blocks with neither attributes nor lines, which must yield no part; on their own they make a
// valid document without parts.
const std::string empty_blocks = block("*Model_Space", "") + block("*Paper_Space", "");

// Holds just the sandbox, because the tests start the importer in different ways and parse the
// results themselves.
class Kelmish : public ::testing::Test {
protected:
    Sandbox box;
};

TEST_F(Kelmish, PiecesSizesAndDrillPoints)
{
    // Border lines are accepted on layer PIECE and on layer 0 alike, with the same result.
    for (const char *layer : {"PIECE", "0"}) {
        SCOPED_TRACE(layer);
        // The quotes and the apostrophe check that an awkward block name does no harm. OTHER
        // claims the same part and size, but its lines lie on a layer that is not read.
        ASSERT_EQ(run_on(box, "kelmish",
                         drawing(empty_blocks + vamp_block("B'LOCK \"1\"", layer) + vamp_block("OTHER", "WRONG"), "")),
                  0)
            << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u) << "blocks without lines leave nothing";
        EXPECT_EQ(parts[0].name, "VAMP");
        ASSERT_EQ(parts[0].sizes.size(), 1u);
        EXPECT_NEAR(parts[0].sizes[0].size, 7.5, 1e-9);
        // Two blocks claim VAMP 7.5, so a second entry here would mean that the one without lines
        // had left an empty size behind.
        EXPECT_EQ(doc.of_class("scaledpart").size(), 1u);
        EXPECT_NEAR(std::stod(doc.of_class("model")[0]->get("base_size")), 7.5, 1e-9)
            << "the base size is one a part has";
        const Size &s = parts[0].sizes[0];
        ASSERT_EQ(s.lines.size(), 6u);
        std::set<std::pair<double, double>> drills;
        int squares4 = 0, long_open = 0;
        // Sorts the lines by kind: a single point is a drill, area 16 is the square of side 4, and
        // a line without the closed bit is the long open one. The outline falls through all three
        // branches and is checked after the loop.
        for (const XmlObject *l : s.lines) {
            EXPECT_EQ(tool_of(l), 1);
            points p = points_of(l);
            if (p.size() == 1) {
                EXPECT_EQ(flags_of(l), 1) << "a drill point has its tool and no other flag";
                EXPECT_EQ(layer_of(l), 6);
                // Rounded to tenths so that the pairs in the set compare exactly.
                drills.insert({std::round(p[0].first * 10) / 10, std::round(p[0].second * 10) / 10});
            } else if (std::fabs(area_of(l) - 16) < 1e-6) {
                ++squares4;
            } else if (!(flags_of(l) & 0x100)) {
                ++long_open;
            }
        }
        // Each point is the centre of its small shape: 10 to 13 gives 11.5, the four joined LINEs
        // from 30 to 33 give 31.5, and the open box from (150,20) to (152,22) gives (151,21).
        EXPECT_EQ(drills, (std::set<std::pair<double, double>>{{11.5, 11.5}, {31.5, 11.5}, {151, 21}}));
        // Side 4 is too large for a drill point, while side 3 is not.
        EXPECT_EQ(squares4, 1);
        EXPECT_EQ(long_open, 1) << "a long open 4-point line stays";
        ASSERT_NE(s.outline, nullptr);
        EXPECT_EQ(layer_of(s.outline), 0);
        EXPECT_NEAR(area_of(s.outline), 20000, 1e-6);
        EXPECT_NE(box.log().find("Reading part 'VAMP' size 7.5\nFound 9 border lines\n"), std::string::npos)
            << box.log();
    }
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.kelmish");
}

// A size that is no finite number is not a size: its block is passed over
// with its log line.
TEST_F(Kelmish, SizesThatAreNoNumberArePassedOver)
{
    // One text reads as not-a-number, the other is beyond the range of a double; both pass a plain
    // text-to-number conversion without giving a finite size.
    for (const char *bad : {"nan", "1e400"}) {
        SCOPED_TRACE(bad);
        // The block has the usual border lines, so its size is the sole reason to drop it.
        std::string odd = block("ODD", attdef("PIECE-NAME", "ODD") + attdef("SIZE/WIDTH", bad) + vamp_lines("PIECE"));
        // The bad block comes first, which shows that the import goes on to the next one and still
        // ends with status 0.
        ASSERT_EQ(run_on(box, "kelmish", drawing(empty_blocks + odd + vamp_block("GOOD", "PIECE"), "")), 0)
            << box.log();
        EXPECT_NE(box.log().find("Error: wrong size of part 'ODD' !\n"), std::string::npos) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].name, "VAMP");
        // The rejected size must not reach the base size either.
        EXPECT_NEAR(std::stod(doc.of_class("model")[0]->get("base_size")), 7.5, 1e-9);
    }
}

TEST_F(Kelmish, StandardInputRule)
{
    // Both documents are converted up front under names of their own, as every case below needs
    // one of them, or both.
    std::string good = box.convert(drawing(vamp_block("V", "PIECE"), ""), "good");
    std::string empty = box.convert(drawing(empty_blocks, ""), "empty");
    ASSERT_FALSE(good.empty() || empty.empty());
    std::string out = box.file("std.vmd");
    struct Case {
        const char *what;
        std::vector<std::string> args;
        bool file_output;
        size_t parts;  // 0: no part, status 1 and nothing written
    } cases[] = {
        {"kelmish m", {"m"}, false, 1},
        {"kelmish m in: a named file without parts, never standard input", {"m", empty}, false, 0},
        {"kelmish m -o out", {"m", "-o", out}, true, 1},
        {"kelmish m in -o out: never standard input", {"m", empty, "-o", out}, true, 0},
    };
    // The good document is on standard input in each case. If the importer fell back to it when
    // the named file has no parts, a part would appear and the case would fail.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Removes the output and the log of the case before, so that the checks below see this
        // case alone.
        unlink(out.c_str());
        box.clear_log();
        Result r = box.run("kelmish", k.args, good);
        if (k.parts == 0) {
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty());
            EXPECT_FALSE(exists(out));
            // The message quotes the named file, which proves that it was the one read.
            EXPECT_NE(box.log().find("No part found in document '" + empty + "'\n"), std::string::npos) << box.log();
            continue;
        }
        ASSERT_EQ(r.status, 0) << box.log();
        // Without -o the model arrives on standard output and is parsed as text instead of from a
        // path.
        VmdXml doc = k.file_output ? VmdXml(out) : VmdXml(r.out, true);
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(doc.of_class("part").size(), k.parts);
    }
}

TEST_F(Kelmish, UploadToTheModelServer)
{
    std::string xml = box.convert(drawing(vamp_block("V", "PIECE"), ""));
    model_server_process server("maker", "s3cret!");
    ASSERT_TRUE(server.running());
    std::string url = server.url() + "/model/putRaw?workplace=w1";
    // After -s come the user, the password and the address, in that order; the first two must
    // match what the server was started with.
    Result r = box.run("kelmish", {"m", xml, "-s", "maker", "s3cret!", url});
    ASSERT_EQ(r.status, 0) << box.log();
    // An upload takes the place of the output on standard output.
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(read_text(server.folder() + "/user-agents.log"), "trovex.kelmish\n");
    // The workplace in the query becomes the folder, and the first model stored there is number 1.
    VmdXml doc(server.folder() + "/models/w1/1.vmd");
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.of_class("part").size(), 1u);
}

TEST_F(Kelmish, BadDocuments)
{
    // Like istrel, this importer finds its parts in the blocks list.
    expect_bad_documents(box, "kelmish", "Cannot find blocks list in document '%s'\n");
}

}  // namespace
