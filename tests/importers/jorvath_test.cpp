// jorvath end to end: Comelz drawings (part and size in the entities' layer
// names, tools by configured colour lists) through the real plexon and
// jorvath.
#include <gtest/gtest.h>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

// Feeds loose entities, without blocks, to the importer and keeps the parsed result in doc, which
// the returned parts point into. A test that needs other settings calls configure() before run().
class Jorvath : public ::testing::Test {
protected:
    Sandbox box;
    VmdXml doc{std::string(), true};
    // Each test gets a fresh fixture, so edits start again from the staged configuration and do
    // not leak into other tests.
    std::string config = read_text(stage() + "/etc/trovex/jorvath.xml");
    std::vector<Part> run(const std::string &entities)
    {
        EXPECT_EQ(run_on(box, "jorvath", drawing("", entities)), 0) << box.log();
        doc = VmdXml(box.file("out.vmd"));
        return parts_of(doc);
    }
    void configure(const std::string &from, const std::string &to)
    {
        // The text must match exactly, blanks and line ends included, and the first occurrence is
        // replaced. Without this check a changed staged file would make replace() throw.
        size_t at = config.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        config.replace(at, from.size(), to);
        // Installs the whole edited text, so several calls in a row add up.
        box.install_configuration("jorvath", config);
    }
    size_t count(const std::string &text) const
    {
        std::string log = box.log();
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }
};

TEST_F(Jorvath, LayersColoursAndTools)
{
    // The digits after the underscore are two for the whole size and the rest for decimals: 385 is
    // 38.5 and 3810 is 38.10. Layer 0 is ignored silently, TACCO lacks a size and is reported, and
    // the ampersand becomes an underscore.
    std::vector<Part> parts =
        run(rectangle("TOMAIA_385", 1, 10, 10, 40, 20) + rectangle("TOMAIA_385", 7, 20, 15, 3, 3) +
            rectangle("0", 1, 0, 0, 5, 5) + line("TACCO", 1, 0, 0, 5, 5) + line("TACCO", 1, 0, 0, 5, 6) +
            rectangle("A&B_38", 1, 0, 0, 30, 30) + rectangle("A&B_38", 7, 5, 5, 4, 4) +
            rectangle("TOMAIA_3810", 1, 0, 0, 40, 20));
    ASSERT_EQ(parts.size(), 2u);
    const Part *tomaia = find_part(parts, "TOMAIA");
    ASSERT_NE(tomaia, nullptr);
    ASSERT_EQ(tomaia->sizes.size(), 2u);
    // Sizes stand in the order they are first met in the drawing, so 38.5 precedes 38.1.
    EXPECT_NEAR(tomaia->sizes[0].size, 38.5, 1e-9);
    EXPECT_NEAR(tomaia->sizes[1].size, 38.1, 1e-9);
    const Size &s = tomaia->sizes[0];
    ASSERT_EQ(s.lines.size(), 2u);
    ASSERT_NE(s.outline, nullptr);
    // The outline is found as a colour 1 line on tool 1, but is written with the separate outline
    // tool.
    EXPECT_EQ(tool_of(s.outline), 5) << "comelz_outborder_tool";
    EXPECT_EQ(layer_of(s.outline), 0);
    EXPECT_NEAR(area_of(s.outline), 800, 1e-6);
    for (const XmlObject *l : s.lines)
        if (l != s.outline)
            EXPECT_EQ(tool_of(l), 0) << "colour 7 is in tool list 0";
    const Part *ab = find_part(parts, "A_B");
    ASSERT_NE(ab, nullptr) << "a layer name with & is read once";
    ASSERT_EQ(ab->sizes.size(), 1u);
    EXPECT_EQ(ab->sizes[0].lines.size(), 2u);
    EXPECT_EQ(count("Reading part 'A_B' size 38\n"), 1u);
    // Two matches come from TOMAIA 38.5 and A_B 38, which each have one line in colour 7 and one
    // in colour 1. TOMAIA 38.1 has no colour 7 line, so its log text differs.
    EXPECT_EQ(count("Color=7 Found 1 lines on tool 0.\nColor=2 Found 0 lines on tool 0.\n"
                    "Color=1 Found 1 lines on tool 1.\n"),
              2u)
        << box.log();
    EXPECT_EQ(count("Error: wrong part/layer name 'TACCO' !\n"), 2u) << "once per entity";
    EXPECT_EQ(count("wrong part/layer name '0'"), 0u);
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.jorvath");
}

TEST_F(Jorvath, EmptyToolListsReadColourZero)
{
    // Removes colours 7 and 2 from tool 0 and colour 1 from tool 1, which leaves both lists empty.
    // The indent and line end are part of each entry so that the whole line goes.
    for (const char *entry : {"  <int name=\"tool\" index=\"0\" subindex=\"0\">7</int>\n",
                              "  <int name=\"tool\" index=\"0\" subindex=\"1\">2</int>\n",
                              "  <int name=\"tool\" index=\"1\" subindex=\"0\">1</int>\n"})
        configure(entry, "");
    std::vector<Part> parts = run(rectangle("P_40", 0, 0, 0, 40, 20) + rectangle("P_40", 0, 5, 5, 3, 3) +
                                  rectangle("P_40", 1, 20, 5, 3, 3));
    ASSERT_EQ(parts.size(), 1u);
    const Size &s = parts[0].sizes.at(0);
    // The two colour 0 rectangles remain: the 40 x 20 outline and the 3 x 3 hole, which gets tool
    // 3.
    ASSERT_EQ(s.lines.size(), 2u) << "colour 1 is not read";
    for (const XmlObject *l : s.lines)
        if (l != s.outline)
            EXPECT_EQ(tool_of(l), 3);
    // Without lists a single total is logged instead of a count for each colour.
    EXPECT_EQ(count("Found 2 lines.\n"), 1u) << box.log();
    EXPECT_EQ(count("Color="), 0u);
}

TEST_F(Jorvath, NestingDirection)
{
    // The configured number is matched against the entity's colour: the direction line below lies
    // on layer P_40 and has colour 3.
    configure("<int name=\"nest_dir_layer\">-1</int>", "<int name=\"nest_dir_layer\">3</int>");
    std::vector<Part> parts =
        run(rectangle("P_40", 1, 0, 0, 100, 100) + line("P_40", 3, 10, 10, 10, 60, "999|ROT: 180|"));
    ASSERT_EQ(parts.size(), 1u);
    // The rotation is end minus start of the line: (10,60) - (10,10) = (0,50).
    EXPECT_EQ(point_text(parts[0].object->all("rotation").at(0)), "0,50,0");
    // The tolerance comes from the ROT text, which travels in a DXF comment (group 999). It is
    // compared as a number, so its formatting does not matter.
    EXPECT_DOUBLE_EQ(std::stod(parts[0].object->get("rot_tolerance")), 180);
}

TEST_F(Jorvath, BadDocuments)
{
    // This importer works from layer names, so the message speaks of the layer table.
    expect_bad_documents(box, "jorvath", "Cannot find layer table in document '%s'\n");
}

}  // namespace
