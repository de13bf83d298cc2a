// harvune end to end: Elitron / Sipeco drawings (one layer per part size)
// through the real plexon and harvune, read back by libxml2 alone and by
// the main program's reader.
#include <gtest/gtest.h>

#include <set>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

class Harvune : public ::testing::Test {
protected:
    Sandbox box;
    VmdXml doc{std::string(), true};
    std::vector<Part> run(const std::vector<std::string> &layers, const std::string &entities)
    {
        EXPECT_EQ(run_on(box, "harvune", drawing("", entities, layer_table(layers))), 0) << box.log();
        doc = VmdXml(box.file("out.vmd"));
        return parts_of(doc);
    }
    bool logged(const std::string &text) const { return box.log().find(text) != std::string::npos; }
    void set_tarnel()
    {
        std::string config = read_text(stage() + "/etc/trovex/harvune.xml");
        const std::string off = "<bool name=\"tarnel_quendal_elitron\">False</bool>";
        ASSERT_NE(config.find(off), std::string::npos);
        box.install_configuration(
            "harvune", config.replace(config.find(off), off.size(), "<bool name=\"tarnel_quendal_elitron\">True</bool>"));
    }
};

// A 40 x 20 outline (colour 5), a drill hole (colour 1) and an unread
// colour-2 square on a layer.
std::string sized_layer(const std::string &layer)
{
    return rectangle(layer, 5, 10, 10, 40, 20) + rectangle(layer, 1, 15, 15, 3, 3) + rectangle(layer, 2, 25, 15, 3, 3);
}

TEST_F(Harvune, LayersGivePartsAndSizes)
{
    std::vector<std::string> layers = {"0", "SOLA_385", "SOLA_38", "SOLA_3810", "TOMAIA_38.5", "TACCO"};
    std::string entities;
    for (const std::string &l : layers)
        entities += sized_layer(l);
    std::vector<Part> parts = run(layers, entities);
    ASSERT_EQ(parts.size(), 2u);
    const Part *sola = find_part(parts, "SOLA");
    const Part *tomaia = find_part(parts, "TOMAIA");
    ASSERT_TRUE(sola && tomaia);
    ASSERT_EQ(sola->sizes.size(), 3u);
    EXPECT_NEAR(sola->sizes[0].size, 38.5, 1e-9);
    EXPECT_NEAR(sola->sizes[1].size, 38, 1e-9) << "nothing carried over from the layer before";
    EXPECT_NEAR(sola->sizes[2].size, 38.1, 1e-9) << "a second number of 10 or more is hundredths";
    ASSERT_EQ(tomaia->sizes.size(), 1u);
    EXPECT_NEAR(tomaia->sizes[0].size, 38.5, 1e-9) << "a code with a decimal point is that number";
    EXPECT_EQ(sola->object->get("parity"), "1");
    for (const Size &s : sola->sizes) {
        ASSERT_EQ(s.lines.size(), 2u) << "colour 2 is not read";
        ASSERT_NE(s.outline, nullptr);
        EXPECT_EQ(tool_of(s.outline), 5);
        EXPECT_EQ(layer_of(s.outline), 0);
        EXPECT_NEAR(area_of(s.outline), 800, 1e-6);
        for (const XmlObject *l : s.lines)
            if (l != s.outline) {
                EXPECT_EQ(tool_of(l), 2);
                EXPECT_NEAR(area_of(l), 9, 1e-6);
            }
    }
    EXPECT_TRUE(logged("Error: wrong part/layer name 'TACCO' !\n"));
    EXPECT_FALSE(logged("wrong part/layer name '0'"));
    EXPECT_TRUE(logged("Reading part 'SOLA' size 38.5\n"));
    EXPECT_TRUE(logged("Found 1 lines.\nFound 1 drill holes.\nFound 0 markers.\nFound 0 markers.\n"
                       "Found 0 corners.\nFound 0 aux lines.\nFound 0 axis lines.\n"))
        << box.log();
    EXPECT_FALSE(logged("Tarnel"));
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.harvune");
}

// A layer and colour whose entities stand in several runs, between those of
// other layers and colours, gathers all of them.
TEST_F(Harvune, EntitiesOfALayerApartAreGathered)
{
    std::string entities = rectangle("SOLA_385", 5, 10, 10, 40, 20) + rectangle("TOMAIA_385", 5, 10, 10, 40, 20) +
                           rectangle("SOLA_385", 1, 15, 15, 3, 3) + rectangle("TOMAIA_385", 1, 15, 15, 3, 3) +
                           rectangle("SOLA_385", 2, 25, 15, 3, 3) + rectangle("SOLA_385", 1, 30, 15, 4, 4);
    std::vector<Part> parts = run({"SOLA_385", "TOMAIA_385"}, entities);
    const Part *sola = find_part(parts, "SOLA");
    const Part *tomaia = find_part(parts, "TOMAIA");
    ASSERT_TRUE(sola && tomaia);
    ASSERT_EQ(sola->sizes.size(), 1u);
    ASSERT_EQ(tomaia->sizes.size(), 1u);
    EXPECT_EQ(sola->sizes[0].lines.size(), 3u) << "the outline and both holes";
    EXPECT_EQ(tomaia->sizes[0].lines.size(), 2u);
    EXPECT_TRUE(logged("Found 2 drill holes.")) << box.log();
}

TEST_F(Harvune, TarnelJoinsCloseSegments)
{
    std::string entities = rectangle("P_40", 1, 0, 0, 200, 100) + line("P_40", 1, 10, 50, 50, 50) +
                           line("P_40", 1, 50.8, 50, 90, 50) + text("P_40", 5, "A", 120, 40);
    // The normal convention: colour 1 is a drill, the two segments stay apart.
    std::vector<Part> parts = run({"P_40"}, entities);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0].sizes[0].lines.size(), 3u);
    EXPECT_EQ(tool_of(parts[0].sizes[0].outline), 5);

    set_tarnel();
    parts = run({"P_40"}, entities);
    ASSERT_EQ(parts.size(), 1u);
    const Size &s = parts[0].sizes[0];
    ASSERT_NE(s.outline, nullptr);
    EXPECT_EQ(tool_of(s.outline), 1);
    int knife = 0, pen = 0;
    for (const XmlObject *l : s.lines) {
        if (l == s.outline)
            continue;
        if (tool_of(l) == 1) {
            ++knife;
            points p = points_of(l);
            EXPECT_NEAR(std::fabs(p.front().first - p.back().first), 80, 1e-6) << "one chain from 10 to 90";
        }
        if (tool_of(l) == 5)
            ++pen;
    }
    EXPECT_EQ(knife, 1) << "the 0.8 gap is joined";
    EXPECT_GE(pen, 1) << "texts become pen strokes";
    EXPECT_TRUE(logged("Tarnel Importer selected\n"));
    EXPECT_TRUE(logged("Found 3 knife lines.\n"));
    EXPECT_TRUE(logged("Found 0 drill 1 holes.\n"));
}

TEST_F(Harvune, BadDocuments)
{
    expect_bad_documents(box, "harvune", "Cannot find layer table in document '%s'\n");
}

}  // namespace
