// istrel end to end: Shoemaster drawings (a block per part size, numbered
// layers, Quantity and Category texts) through the real plexon and istrel.
#include <gtest/gtest.h>

#include <set>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

// Runs the importer over a drawing built from block text and keeps the parsed result in doc. Part
// and Size carry XmlObject pointers, so doc is a member that outlives run(), and parts from an
// earlier run() must not be used after the next one replaces it.
class Istrel : public ::testing::Test {
protected:
    Sandbox box;
    // The true flag makes the first argument document text instead of a path, so doc starts out
    // empty.
    VmdXml doc{std::string(), true};
    std::vector<Part> run(const std::string &blocks)
    {
        // EXPECT, since ASSERT needs a void function; after a failed run the caller's own check on
        // the part count ends the test.
        EXPECT_EQ(run_on(box, "istrel", drawing(blocks, "")), 0) << box.log();
        doc = VmdXml(box.file("out.vmd"));
        return parts_of(doc);
    }
    bool logged(const std::string &text) const { return box.log().find(text) != std::string::npos; }
};

// 100 x 50 gives the area 5000 by which the tests recognise the outline.
const std::string outline_1 = rectangle("1", 7, 0, 0, 100, 50);

// Whether the size has a 4 x 4 square (the layer-6 probe).
bool has_layer6_square(const Size &s)
{
    // The probe is told by its area alone, so no other shape in these blocks may have area 16.
    for (const XmlObject *l : s.lines)
        if (std::fabs(area_of(l) - 16) < 1e-6)
            return true;
    return false;
}

TEST_F(Istrel, BlockNamesTextsAndLayers)
{
    // Each rectangle has an area of its own (9, 100, 25, 36, 49), so a line in the output can be
    // traced back to its source layer and colour.
    std::string sola = outline_1 + rectangle("3", 2, 5, 5, 3, 3) + rectangle("10", 2, 20, 5, 10, 10) +
                       rectangle("7", 1, 40, 5, 5, 5) + rectangle("14", 5, 60, 5, 6, 6) +
                       rectangle("14", 2, 70, 5, 7, 7) + text("0", 7, "Quantity: 2,2", 10, 30);
    // The text after the semicolon is the size, and 38L still reads as 38. Without a semicolon the
    // last three digits are the size in tenths: 123456 is part 123, size 45.6.
    std::vector<Part> parts =
        run(block("SOLA;38", sola) +
            block("TOMAIA;38L", outline_1 + text("0", 7, "Quantity: 3", 5, 30) + text("0", 7, "Category:   LEATHER", 5, 40)) +
            block("123456", outline_1) + block("*Model_Space", outline_1) + block("BAD;X", outline_1));
    ASSERT_EQ(parts.size(), 3u);
    // mult and parity are compared as text. "2,2" gives mult 2 with parity 1, a plain 3 gives
    // parity 0, and without a Quantity text the pair is 1 and 1.
    struct Expect {
        const char *name;
        double size;
        const char *type;
        const char *mult;
        const char *parity;
    } expected[] = {
        {"SOLA", 38, "*", "2.000000", "1"},
        {"TOMAIA", 38, "LEATHER", "3.000000", "0"},
        {"123", 45.6, "*", "1.000000", "1"},
    };
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.name);
        const Part *p = find_part(parts, e.name);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->sizes.size(), 1u);
        EXPECT_NEAR(p->sizes[0].size, e.size, 1e-9);
        EXPECT_EQ(p->object->get("type"), e.type);
        EXPECT_EQ(p->object->get("mult"), e.mult);
        EXPECT_EQ(p->object->get("parity"), e.parity);
        ASSERT_NE(p->sizes[0].outline, nullptr);
        EXPECT_NEAR(area_of(p->sizes[0].outline), 5000, 1e-6);
        EXPECT_EQ(layer_of(p->sizes[0].outline), 2) << "layer 1 gives line layer 2";
    }
    // SOLA's lines: (area, layer, tool, closed).
    std::set<std::tuple<int, int, int, bool>> lines;
    // find_part needs no null check here, because the loop above has already asserted that SOLA
    // exists. Areas are rounded to whole numbers so the tuples compare exactly; bit 0x100 marks a
    // closed line.
    for (const XmlObject *l : find_part(parts, "SOLA")->sizes[0].lines)
        lines.insert({static_cast<int>(std::lround(area_of(l))), layer_of(l), tool_of(l), (flags_of(l) & 0x100) != 0});
    // Layer 3 becomes layer 6 with tool 2, layer 10 becomes layer 1 with tool 0, and layer 14 in
    // colour 5 becomes layer 6 with tool 1.
    EXPECT_EQ(lines, (std::set<std::tuple<int, int, int, bool>>{
                         {5000, 2, 1, true}, {9, 6, 2, true}, {100, 1, 0, true}, {36, 6, 1, true}}))
        << "layer 7 and layer 14 colour 2 are not read";
    EXPECT_TRUE(logged("Error: wrong part/layer name 'BAD;X' !\n"));
    // A name starting with an asterisk is skipped silently, while a malformed one such as BAD;X is
    // reported.
    EXPECT_FALSE(logged("*Model_Space"));
    EXPECT_TRUE(logged("Reading part '123' size 45.6\n"));
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.istrel");
}

TEST_F(Istrel, FallbackFlagKeptForTheRun)
{
    const std::string probe = rectangle("6", 3, 10, 10, 4, 4);
    // The order of the blocks is the point: P comes before the name without a semicolon, Q after
    // it. TACCO385 switches on the reading of layer 6, and that carries over to Q although its own
    // name is regular.
    std::vector<Part> parts =
        run(block("P;38", outline_1 + probe) + block("TACCO385", outline_1 + probe) + block("Q;40", outline_1 + probe));
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_FALSE(has_layer6_square(find_part(parts, "P")->sizes.at(0))) << "no fallback yet";
    const Part *tacco = find_part(parts, "TACCO");
    ASSERT_NE(tacco, nullptr);
    EXPECT_NEAR(tacco->sizes.at(0).size, 38.5, 1e-9);
    EXPECT_TRUE(has_layer6_square(tacco->sizes.at(0)));
    EXPECT_TRUE(has_layer6_square(find_part(parts, "Q")->sizes.at(0))) << "the flag stays set";

    // Anonymous and paper-space blocks are no parts and set no flag.
    parts = run(block("*Paper_Space0", outline_1 + probe) + block("*U12", outline_1) + block("SOLA;38", outline_1 + probe));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].name, "SOLA");
    EXPECT_FALSE(has_layer6_square(parts[0].sizes.at(0)));
    EXPECT_FALSE(logged("wrong part/layer name"));
}

TEST_F(Istrel, Layer99IsTheLastResort)
{
    // There is no layer 1 here, so both lines come from layer 99, and the larger one, 80 x 40 =
    // 3200, becomes the outline.
    std::vector<Part> parts = run(block("L;40", rectangle("99", 7, 0, 0, 80, 40) + rectangle("99", 7, 10, 10, 5, 5)));
    ASSERT_EQ(parts.size(), 1u);
    const Size &s = parts[0].sizes.at(0);
    ASSERT_EQ(s.lines.size(), 2u) << box.log();
    ASSERT_NE(s.outline, nullptr);
    EXPECT_NEAR(area_of(s.outline), 3200, 1e-6);
    EXPECT_EQ(layer_of(s.outline), 0);
    EXPECT_EQ(tool_of(s.outline), 1);
    for (const XmlObject *l : s.lines)
        if (l != s.outline) {
            // The low digit holds the tool and 0x100 the closed bit.
            EXPECT_EQ(flags_of(l), 0x301) << "tool 1, still closed";
            EXPECT_EQ(layer_of(l), 6);
        }
}

TEST_F(Istrel, BadDocuments)
{
    // The message names the blocks list, the table this importer reads its parts from.
    expect_bad_documents(box, "istrel", "Cannot find blocks list in document '%s'\n");
}

}  // namespace
