// esquor end to end: AAMA / Adisa drawings written here from the dialect's
// description go through the real plexon and esquor; the model files are
// read back by libxml2 alone and by the main program's reader.
#include <gtest/gtest.h>

#include <set>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

// Every test gets its own sandbox and goes the same way: DXF text written by the test passes
// through run(), which gives back the parts of the resulting model file, and logged() then looks
// for messages. Both the parts and the log belong to the fixture, so checks on one run come before
// the next run is started.
class Esquor : public ::testing::Test {
protected:
    Sandbox box;
    VmdXml doc{std::string(), true};  // the parts point into it
    // The returned parts stay usable only until the next call, since that call replaces the
    // document they point into.
    std::vector<Part> run(const std::string &blocks, int expected_status = 0)
    {
        // EXPECT is used because an ASSERT macro returns without a value and so can't stand in a
        // function that returns a vector. After a wrong status the function still goes on to read
        // the model.
        EXPECT_EQ(run_on(box, "esquor", drawing(blocks, "")), expected_status) << box.log();
        doc = VmdXml(box.file("out.vmd"));
        return parts_of(doc);
    }
    bool logged(const std::string &text) const { return box.log().find(text) != std::string::npos; }
};

// The corner lies at 10,10 and not at 0,0, so a test can see the shift to the origin; 40 x 20
// gives the area of 800 checked below.
const std::string outline_1 = rectangle("1", 1, 10, 10, 40, 20);

TEST_F(Esquor, BlockNamesGiveParts)
{
    // The names cover both separators. "TACCO_38" is split at the underscore, while "A_B;40" is
    // split at the semicolon and keeps its underscore. "*Model_Space" has an underscore too, but
    // no number after it. "SOLA;38" comes twice, to show what happens to a repeated size.
    std::vector<Part> parts = run(block("SOLA;38.5", outline_1) + block("TACCO_38", outline_1) +
                                  block("A_B;40", outline_1) + block("*Model_Space", line("1", 1, 0, 0, 5, 5)) +
                                  block("SOLA;38", outline_1) + block("SOLA;38", outline_1));
    ASSERT_EQ(parts.size(), 3u);
    // Sizes are expected in block order, not sorted: 38.5 comes before 38. The second "SOLA;38" is
    // neither dropped nor merged but moved on by 0.001, giving 38.001.
    struct Expect {
        const char *name;
        std::vector<double> sizes;
    } expected[] = {{"SOLA", {38.5, 38, 38.001}}, {"TACCO", {38}}, {"A_B", {40}}};
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.name);
        const Part *p = find_part(parts, e.name);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->object->get("parity"), "1");
        ASSERT_EQ(p->sizes.size(), e.sizes.size());
        for (size_t i = 0; i < e.sizes.size(); ++i) {
            EXPECT_NEAR(p->sizes[i].size, e.sizes[i], 1e-9);
            SCOPED_TRACE(i);
            const XmlObject *o = p->sizes[i].outline;
            ASSERT_NE(o, nullptr);
            EXPECT_NEAR(area_of(o), 800, 1e-6);
            EXPECT_EQ(tool_of(o), 1);
            EXPECT_EQ(layer_of(o), 3) << "a cut-line outline gets the default outline quality";
            // The smallest coordinates are taken over all points, so the check doesn't depend on
            // which corner the outline starts from.
            points pts = points_of(o);
            double minx = 1e9, miny = 1e9;
            for (auto &q : pts)
                minx = std::min(minx, q.first), miny = std::min(miny, q.second);
            EXPECT_NEAR(minx, 0, 1e-9) << "moved to the origin";
            EXPECT_NEAR(miny, 0, 1e-9);
        }
    }
    EXPECT_TRUE(logged("Error: wrong part/layer name '*Model_Space' !\n"));
    EXPECT_TRUE(logged("Reading part 'SOLA' size 38.5\n"));
    EXPECT_TRUE(logged("Reading part 'A_B' size 40\n"));

    // The project's reader takes the file too.
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.esquor");
    EXPECT_EQ(m.reference, "base");
    EXPECT_EQ(m.parts.size(), 3u);
}

TEST_F(Esquor, LayerAndColourTable)
{
    // Outline only on layer 8; holes of each tool row inside it.
    std::string entities = rectangle("8", 3, 0, 0, 100, 100) + rectangle("8", 1, 5, 5, 4, 4) +
                           rectangle("11", 2, 15, 5, 4, 4) + rectangle("13", 0, 25, 5, 4, 4) +
                           rectangle("145", 9, 35, 5, 4, 4) + rectangle("14", 4, 45, 5, 4, 4) +
                           rectangle("11", 3, 5, 20, 30, 30) + rectangle("12", 1, 60, 60, 4, 4) +
                           rectangle("11", 14, 40, 40, 10, 10);
    // Nine rectangles go in and seven lines are expected: the outline, five small squares and the
    // 30 x 30 one. The layer 12 square and the 10 x 10 one of colour 14 are left out.
    std::vector<Part> parts = run(block("P;40", entities));
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0].sizes.size(), 1u);
    const Size &s = parts[0].sizes[0];
    ASSERT_NE(s.outline, nullptr);
    EXPECT_NEAR(area_of(s.outline), 10000, 1e-6);
    EXPECT_EQ(layer_of(s.outline), 3) << "no layer-1 outline: the largest line, default quality";
    // A multiset is needed because the squares of 13/0 and 14/4 both give layer 6 with tool 0, and
    // a set would hide the loss of one.
    std::multiset<std::pair<int, int>> holes;  // (layer, tool) of the 4 x 4 squares
    int quality = 0;
    for (const XmlObject *l : s.lines) {
        if (std::fabs(area_of(l) - 16) < 1e-6)
            holes.insert({layer_of(l), tool_of(l)});
        if (std::fabs(area_of(l) - 900) < 1e-6) {
            ++quality;
            EXPECT_EQ(layer_of(l), 0) << "layer 11 colour 3: quality 0";
            EXPECT_EQ(tool_of(l), 0);
            EXPECT_TRUE(flags_of(l) & 0x100);
        }
    }
    // Without this count the checks inside the loop would pass unnoticed if no line of area 900
    // had been written.
    EXPECT_EQ(quality, 1);
    EXPECT_EQ(holes, (std::multiset<std::pair<int, int>>{{6, 1}, {6, 2}, {6, 0}, {6, 8}, {6, 0}}))
        << "layer 12 is not read; 145/9 gives tool 8; layer 14 colour 4 tool 0";
    EXPECT_EQ(s.lines.size(), 7u) << "strip reference lines only with vospel-cad";
    EXPECT_TRUE(logged("Found 1 quality lines with quality 0\n"));
}

TEST_F(Esquor, GrainLineAndTolerance)
{
    // The rotation is a difference of points. One chain gives its end minus its start, 0,50. Two
    // chains give the start of the second minus the start of the first: 11,21 less 1,1 is 10,20.
    // The last two cases differ only in the layer-14 line, without which the text has no effect.
    struct Case {
        const char *what;
        std::string extra;
        std::string rotation;
        double tolerance;
        int outline_layer;
    } cases[] = {
        {"grain line with its comment", line("14", 6, 0, 0, 0, 50, "999|Tolerance: 5|"), "0,50,0", 5, 3},
        {"two grain chains", line("14", 6, 1, 1, 3, 3) + line("14", 6, 11, 21, 20, 20), "10,20,0", 0, 0},
        {"layer-14 text", line("14", 1, 60, 0, 70, 0) + text("14", 2, "ROT: 2.5", 60, 10), "0,0,0", 2.5, 0},
        {"text alone sets nothing", text("14", 2, "ROT: 2.5", 60, 10), "0,0,0", 0, 3},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<Part> parts = run(block("G;40", outline_1 + k.extra));
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(point_text(parts[0].object->all("rotation").at(0)), k.rotation);
        EXPECT_DOUBLE_EQ(std::stod(parts[0].object->get("rot_tolerance")), k.tolerance);
        ASSERT_NE(parts[0].sizes[0].outline, nullptr);
        EXPECT_EQ(layer_of(parts[0].sizes[0].outline), k.outline_layer);
    }
}

TEST_F(Esquor, VospelCadQualityAndStripLines)
{
    std::string config = read_text(stage() + "/etc/trovex/esquor.xml");
    const std::string off = "<bool name=\"vospel-cad\">False</bool>";
    // The replacement below needs this exact text; if it were not found, replace() would throw for
    // a position past the end.
    ASSERT_NE(config.find(off), std::string::npos);
    std::string entities = outline_1 + lwpolyline("11", 5, {{12, 12}, {20, 12}, {20, 20}, {12, 22}}, false) +
                           line("11", 5, 30, 12, 30, 25) + line("11", 14, 40, 12, 45, 25);
    // Without vospel-cad: open quality lines go, no strip lines.
    std::vector<Part> parts = run(block("V;40", entities));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].sizes[0].lines.size(), 1u);

    box.install_configuration("esquor", config.replace(config.find(off), off.size(),
                                                       "<bool name=\"vospel-cad\">True</bool>"));
    parts = run(block("V;40", entities));
    ASSERT_EQ(parts.size(), 1u);
    const Size &s = parts[0].sizes[0];
    ASSERT_EQ(s.lines.size(), 4u);
    // The open chain of four points is expected on layer 2; the two-point line of colour 5 and the
    // one of colour 14 both end on layer 4, hence the repeated pair.
    std::multiset<std::pair<int, size_t>> seen;  // (layer, points) of the non-outline lines
    for (const XmlObject *l : s.lines) {
        // The outline is itself one of the lines, so it is told apart by its address and kept out
        // of the multiset.
        if (l == s.outline) {
            EXPECT_EQ(layer_of(l), 0) << "vospel-cad: the default outline quality is 0";
            continue;
        }
        EXPECT_EQ(tool_of(l), 0);
        seen.insert({layer_of(l), points_of(l).size()});
        if (points_of(l).size() == 4)
            EXPECT_TRUE(flags_of(l) & 0x100) << "the open 4-point quality line is marked closed";
    }
    EXPECT_EQ(seen, (std::multiset<std::pair<int, size_t>>{{2, 4}, {4, 2}, {4, 2}}));
    EXPECT_TRUE(logged("Found 1 strip reference lines\n"));
}

TEST_F(Esquor, FrameAndBadDocuments)
{
    // A call without arguments must fail with status 1 and still log the version line.
    Result r = box.run("esquor", {});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(box.log().find("version 1.2.4 (ANSI/AAMA292 compatible)\n"), std::string::npos) << box.log();
    expect_bad_documents(box, "esquor", "Cannot find blocks list in document '%s'\n");
}

}  // namespace
