// fennox end to end: Lectra drawings (a block per part size named by its
// PNAME and PSIZE attribute definitions, entities sorted by layer or by
// colour) through the real plexon and fennox; its command line of switches
// and pairs.
#include <gtest/gtest.h>

#include <set>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

// The part name and size come from the attribute definitions, so the block name can be any text;
// the tests use this to give blocks names that have nothing to do with their part.
std::string piece(const std::string &block_name, const std::string &name, const std::string &size,
                  const std::string &entities)
{
    return block(block_name, attdef("PNAME", name) + attdef("PSIZE", size) + entities);
}

// The VAMP block: border 200 x 100 on layer 2, a hole on layer 5, one on
// layer 7, a segment on layer 3, one on layer 4 and a marking line on layer
// 6 drawn there and back.
std::string vamp_entities()
{
    // All entities share colour 7, so only the layer can tell them apart. The marking line turns
    // at 160,60 and comes back through 130,70.0001 instead of 130,70, so the way back matches the
    // way there only within a small tolerance. One pass has three points, the whole chain five.
    return rectangle("2", 7, 10, 20, 200, 100) + rectangle("5", 7, 30, 40, 10, 10) +
           rectangle("7", 7, 60, 40, 10, 10) + lwpolyline("3", 7, {{30, 80}, {90, 80}}, false) +
           lwpolyline("4", 7, {{30, 90}, {90, 90}}, false) +
           lwpolyline("6", 7, {{100, 60}, {130, 70}, {160, 60}, {130, 70.0001}, {100, 60}}, false);
}

// These blocks have neither attribute definitions nor entities and must add no part to the model.
const std::string empty_blocks = block("*Model_Space", "") + block("*Paper_Space", "");

class Fennox : public ::testing::Test {
protected:
    Sandbox box;

    // The words in "before" come ahead of the model word and its input file, which is where
    // switches belong. The result carries the exit status; the model is left in out.vmd for the
    // caller to open.
    Result run(const std::vector<std::string> &before, const std::string &dxf_text)
    {
        std::string xml = box.convert(dxf_text);
        std::vector<std::string> args = before;
        args.insert(args.end(), {"base", xml, "-o", box.file("out.vmd")});
        // The log is emptied after the conversion, so that what a test finds in it comes from
        // fennox alone.
        box.clear_log();
        // A model left by an earlier run in the same test would otherwise be read as the result of
        // a run that wrote nothing. On the first run there is no file to remove, so the return
        // value is ignored.
        unlink(box.file("out.vmd").c_str());
        return box.run("fennox", args);
    }
};

// Tool 2 marks the line, as the other lines of the VAMP block get tool 1. The result is null when
// no line has that tool, so callers that read its points check it first.
const XmlObject *marking_line(const Size &s)
{
    for (const XmlObject *l : s.lines)
        if (tool_of(l) == 2)
            return l;
    return nullptr;
}

TEST_F(Fennox, MainProgramCall)
{
    // The first block name holds both kinds of quotes, to show that they do no harm. The second
    // block repeats the name and size of the first and so becomes size 38.501. The third has a
    // name and a size but nothing drawn.
    std::string blocks = empty_blocks + piece("B'LOCK \"1\"", "VAMP", "38.5", vamp_entities()) +
                         piece("B2", "VAMP", "38.5", rectangle("2", 7, 0, 0, 50, 50)) +
                         block("ONLY-ATTDEFS", attdef("PNAME", "EMPTY") + attdef("PSIZE", "30"));
    Result r = run({}, drawing(blocks, ""));
    ASSERT_EQ(r.status, 0) << box.log();
    std::string log = box.log();
    // The lines are searched as one string, so their order counts and no other message may come
    // between them.
    EXPECT_NE(log.find("Reading part 'VAMP' size 38.5\nFound 1 border lines prop 2\nFound 1 holes prop 5\n"
                       "Found 1 holes prop 7\nFound 1 segment lines prop 3\nFound more 1 segment lines prop 4\n"
                       "Found more 1 marking lines prop 6\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Reading part 'VAMP' size 38.501\n"), std::string::npos) << log;
    VmdXml doc(box.file("out.vmd"));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.header()->get("application"), "trovex.fennox");
    std::vector<Part> parts = parts_of(doc);
    ASSERT_EQ(parts.size(), 1u) << "a block of attribute definitions only gives no part";
    EXPECT_EQ(parts[0].name, "VAMP");
    EXPECT_EQ(parts[0].object->get("parity"), "1");
    ASSERT_EQ(parts[0].sizes.size(), 2u);
    EXPECT_NEAR(parts[0].sizes[0].size, 38.5, 1e-9);
    EXPECT_NEAR(parts[0].sizes[1].size, 38.501, 1e-9);
    EXPECT_NEAR(std::stod(doc.of_class("model")[0]->get("base_size")), 38.5, 1e-9)
        << "the base size is one a part has (not the removed 30)";
    EXPECT_EQ(doc.of_class("model")[0]->get("reference"), "base");
    const Size &s = parts[0].sizes[0];
    // The six are the border, two holes, two segments and the marking line.
    ASSERT_EQ(s.lines.size(), 6u);
    ASSERT_NE(s.outline, nullptr);
    EXPECT_EQ(layer_of(s.outline), 0);
    EXPECT_NEAR(area_of(s.outline), 20000, 1e-6);
    double min_x = 1e9, min_y = 1e9;
    for (auto &p : points_of(s.outline)) {
        min_x = std::min(min_x, p.first);
        min_y = std::min(min_y, p.second);
    }
    EXPECT_NEAR(min_x, 0, 1e-9);
    EXPECT_NEAR(min_y, 0, 1e-9);
    for (const XmlObject *l : s.lines)
        EXPECT_EQ(tool_of(l), l == marking_line(s) ? 2 : 1);

    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.parts.size(), 1u);
}

// A size that is no finite number ("nan", "1e400") is not a size: its block
// is passed over with its log line, the other blocks are read.
TEST_F(Fennox, SizesThatAreNoNumberArePassedOver)
{
    // C number parsing accepts "nan" and "-inf" as numbers, and "1e400" overflows a double to
    // infinity, so a check that the text parses would let all three through.
    for (const char *bad : {"nan", "1e400", "-inf"}) {
        SCOPED_TRACE(bad);
        std::string blocks = empty_blocks + piece("B1", "VAMP", bad, vamp_entities()) +
                             piece("B2", "QUARTER", "38", rectangle("2", 7, 0, 0, 50, 50));
        Result r = run({}, drawing(blocks, ""));
        ASSERT_EQ(r.status, 0) << box.log();
        EXPECT_NE(box.log().find("Error: wrong size of part 'VAMP' !\n"), std::string::npos) << box.log();
        std::string text = read_text(box.file("out.vmd"));
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(parts[0].name, "QUARTER");
        EXPECT_NEAR(std::stod(doc.of_class("model")[0]->get("base_size")), 38, 1e-9);
        // The raw text is searched as well, since a bad number could stand in a field that the
        // checks above don't read.
        EXPECT_EQ(text.find(">nan<"), std::string::npos);
        EXPECT_EQ(text.find(">inf<"), std::string::npos);
    }
}

TEST_F(Fennox, SwitchesAndPairs)
{
    std::string text = drawing(piece("B", "VAMP", "40", vamp_entities()), "");
    // Without the switch the marking line keeps both ways; with it one pass.
    ASSERT_EQ(run({}, text).status, 0) << box.log();
    // These two values outlive the block below because the next run removes and rewrites out.vmd,
    // and its document is gone by then.
    size_t both_ways = 0;
    bool both_ways_closed = false;
    {
        VmdXml doc(box.file("out.vmd"));
        ASSERT_EQ(parts_of(doc).size(), 1u);
        // The temporary vector of parts ends with this statement, but the line found belongs to
        // the document and stays valid as long as that does.
        const XmlObject *l = marking_line(parts_of(doc)[0].sizes[0]);
        ASSERT_NE(l, nullptr);
        both_ways = points_of(l).size();
        both_ways_closed = flags_of(l) & 0x100;
    }
    ASSERT_EQ(run({"-nodoublemarking"}, text).status, 0) << box.log();
    VmdXml doc(box.file("out.vmd"));
    EXPECT_EQ(doc.of_class("model")[0]->get("reference"), "base") << "the model is named by its word, not the switch";
    const XmlObject *l = marking_line(parts_of(doc)[0].sizes[0]);
    ASSERT_NE(l, nullptr);
    EXPECT_FALSE(flags_of(l) & 0x100);
    // One pass is 100,60 to 130,70 to 160,60: three points, and not closed.
    EXPECT_EQ(points_of(l).size(), 3u);
    // The check leaves the form open: either the chain has another number of points than a single
    // pass, or it has three and is closed.
    EXPECT_TRUE(both_ways != 3 || both_ways_closed) << "without the switch both ways stay";

    // A model word followed by "-o": "-o" is the input file.
    std::string xml = box.convert(text);
    box.clear_log();
    std::string out = box.file("model.vmd");
    // Words are taken in pairs, so "MODEL" uses up "-o" as its file and no output option remains.
    // The run must fail without creating the file named last.
    Result r = box.run("fennox", {"MODEL", "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(box.log().find("Error parsing document '-o'\n"), std::string::npos) << box.log();
    EXPECT_FALSE(exists(out));

    // A "-s" without its three words is a model word too: the word after it
    // is read as an input file.
    box.clear_log();
    r = box.run("fennox", {"m", xml, "-s", "not-a-file"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(box.log().find("Error parsing document 'not-a-file'\n"), std::string::npos) << box.log();

    // Two pairs: both files read, the model named by the first word.
    r = box.run("fennox", {"-defined_color_quals", "first", xml, "second", xml});
    ASSERT_EQ(r.status, 0) << box.log();
    VmdXml two(r.out, true);
    ASSERT_EQ(parts_of(two).size(), 1u);
    EXPECT_EQ(parts_of(two)[0].sizes.size(), 2u);
    EXPECT_EQ(two.of_class("model")[0]->get("reference"), "first");
}

TEST_F(Fennox, DefinedColourQualities)
{
    // The first line is the border; the three on layer 3 differ in colour, and the last lies on
    // layer 9. By layer rules the layer 9 line is dropped and the other three become layer 6. With
    // defined colour qualities one of the layer 3 lines goes as well, leaving three lines in all.
    std::string entities = rectangle("2", 7, 0, 0, 200, 100) +
                           lwpolyline("3", 220, {{20, 20}, {60, 20}, {60, 60}, {20, 60}}, false) +
                           lwpolyline("3", 4, {{100, 20}, {150, 20}}, false) +
                           lwpolyline("3", 99, {{100, 40}, {150, 40}}, false) +
                           lwpolyline("9", 181, {{100, 60}, {150, 60}, {150, 90}, {100, 90}}, true);
    std::string text = drawing(piece("B", "VAMP", "40", entities), "");
    struct Case {
        const char *what;
        std::vector<std::string> switches;
        bool ignore_layer;
        size_t lines;
        std::multiset<int> layers;
    } cases[] = {
        {"layer rules", {}, false, 4, {0, 6, 6, 6}},
        {"defined colour qualities", {"-defined_color_quals"}, false, 3, {2, 4, 6}},
        {"any layer", {"-defined_color_quals"}, true, 4, {1, 2, 4, 6}},
    };
    std::string installed = read_text(stage() + "/etc/trovex/fennox.xml");
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts from the installed text, so the option changed for one case can't carry
        // over to another.
        std::string config = installed;
        if (k.ignore_layer) {
            size_t at = config.find("<bool name=\"lectra_win_ignore_layer\">False");
            ASSERT_NE(at, std::string::npos);
            // The 42 is the length of the text searched for, up to and including "False"; the
            // closing tag after it stays in place. It must be changed together with that text.
            config.replace(at, 42, "<bool name=\"lectra_win_ignore_layer\">True");
        }
        box.install_configuration("fennox", config);
        ASSERT_EQ(run(k.switches, text).status, 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u);
        const Size &s = parts[0].sizes[0];
        std::multiset<int> layers;
        for (const XmlObject *l : s.lines)
            layers.insert(layer_of(l));
        EXPECT_EQ(layers, k.layers);
        EXPECT_EQ(s.lines.size(), k.lines);
        // The first case has no switches, and the checks below hold only for colour qualities.
        if (k.switches.empty())
            continue;
        EXPECT_NE(box.log().find("Found 1 quality lines with quality 2\n"), std::string::npos) << box.log();
        for (const XmlObject *l : s.lines)
            if (layer_of(l) == 2) {
                EXPECT_TRUE(flags_of(l) & 0x100) << "the open chain of colour 220 is closed";
                // The chain runs round a square of 40 x 40, so closing it gives 1600.
                EXPECT_NEAR(area_of(l), 1600, 1e-6);
            }
        EXPECT_EQ(layer_of(s.outline), 4);
    }
}

TEST_F(Fennox, BadDocuments)
{
    expect_bad_documents(box, "fennox", "Cannot find blocks list in document '%s'\n");
}

}  // namespace
