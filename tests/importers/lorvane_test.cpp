// lorvane end to end: Teseo drawings (a layer and a block of the same name
// per part size) through the real plexon and lorvane.
#include <gtest/gtest.h>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

std::string square(const std::string &layer, int colour, double x, double y, double side, const char *type)
{
    // Group code 6 is the DXF line type name, which is passed along as an extra group of the
    // polyline.
    return lwpolyline(layer, colour, {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true,
                      std::string("6|") + type + "|");
}

// Outline (colour 0), a tool-2 hole (colour 5), a DASHED cut (unread) and
// a CONTINUOUS colour-1 cut on another layer (unread).
std::string part_block(const std::string &name)
{
    // The layer has to equal the block name for a square to be read. The last square differs from
    // a readable cut in its layer alone, the DASHED one in its line type.
    return block(name, square(name, 0, 10, 10, 30, "CONTINUOUS") + square(name, 5, 12, 12, 4, "CONTINUOUS") +
                           square(name, 1, 20, 20, 5, "DASHED") + square("OTHER", 1, 30, 12, 5, "CONTINUOUS"));
}

TEST(Lorvane, LayersBlocksAndColours)
{
    Sandbox box;
    // 385 reads as 38.5, 3810 as 38.10, and a size written with a point is taken as it is.
    std::vector<std::string> layers = {"0", "SOLA_385", "SOLA", "SOLA_3810", "TOMAIA_38.5"};
    std::string blocks;
    for (const std::string &l : layers)
        blocks += part_block(l);
    ASSERT_EQ(run_on(box, "lorvane", drawing(blocks, "", layer_table(layers))), 0) << box.log();
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> parts = parts_of(doc);
    // Five layers give two parts: 0 is skipped, three belong to SOLA and one to TOMAIA.
    ASSERT_EQ(parts.size(), 2u);
    const Part *sola = find_part(parts, "SOLA");
    ASSERT_NE(sola, nullptr);
    ASSERT_EQ(sola->sizes.size(), 3u);
    // The sizes follow the order of the layer table and are not sorted, hence 0 between 38.5 and
    // 38.1.
    EXPECT_NEAR(sola->sizes[0].size, 38.5, 1e-9);
    EXPECT_NEAR(sola->sizes[1].size, 0, 1e-9) << "a name without size code: the whole name, size 0";
    EXPECT_NEAR(sola->sizes[2].size, 38.1, 1e-9);
    const Part *tomaia = find_part(parts, "TOMAIA");
    ASSERT_NE(tomaia, nullptr);
    EXPECT_NEAR(tomaia->sizes.at(0).size, 38.5, 1e-9);
    for (const Size &s : sola->sizes) {
        // Of the four squares in a block the 30 x 30 outline and the tool-2 hole remain.
        ASSERT_EQ(s.lines.size(), 2u) << "DASHED and other layers are not read";
        ASSERT_NE(s.outline, nullptr);
        EXPECT_NEAR(area_of(s.outline), 900, 1e-6);
        EXPECT_EQ(layer_of(s.outline), 0);
        EXPECT_EQ(tool_of(s.outline), 1);
        for (const XmlObject *l : s.lines)
            if (l != s.outline)
                EXPECT_EQ(tool_of(l), 2);
    }
    std::string log = box.log();
    // Layer 0 does get its parsing line; it is dropped before the reading starts.
    EXPECT_NE(log.find("Parsing Part '0'\n"), std::string::npos);
    EXPECT_EQ(log.find("Reading part '0'"), std::string::npos) << "layer 0 is passed over";
    // Zero cuts confirms that neither colour 1 square was counted, even before the output is
    // written.
    EXPECT_NE(log.find("Reading part 'SOLA' size 38.5\nFound 1 lines for tool 1\nFound 0 cuts\nFound 1 for tool 2\n"),
              std::string::npos)
        << log;
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.lorvane");

    // Kept at the end because it uses the same sandbox again, after the output and log of the good
    // run have been checked.
    expect_bad_documents(box, "lorvane", "Cannot find layer table in document '%s'\n");
}

}  // namespace
