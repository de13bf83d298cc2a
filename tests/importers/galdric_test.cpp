// galdric end to end: Crispin drawings (a block per part size named
// PART-SIZE[MATERIAL], lines chosen by colour through the configuration's
// lists) through the real plexon and galdric.
#include <gtest/gtest.h>

#include <cmath>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

std::string circle(int colour, double x, double y, double r)
{
    return "0|CIRCLE|8|0|62|" + std::to_string(colour) + "|10|" + num(x) + "|20|" + num(y) + "|30|0|40|" + num(r) +
           "|";
}

class Galdric : public ::testing::Test {
protected:
    Sandbox box;
    std::string installed = read_text(stage() + "/etc/trovex/galdric.xml");

    // The installed configuration with some values replaced: each pair is
    // an element's opening text and its new value ("<int
    // name=\"size_system\">", "2").
    std::string config_with(const std::vector<std::pair<std::string, std::string>> &values, bool tools = true,
                            const std::string &extra = "")
    {
        std::string text = installed;
        for (auto &v : values) {
            size_t at = text.find(v.first);
            EXPECT_NE(at, std::string::npos) << v.first;
            if (at == std::string::npos)
                continue;
            size_t from = at + v.first.size(), to = text.find('<', from);
            text.replace(from, to - from, v.second);
        }
        if (!tools) {
            size_t at;
            while ((at = text.find("<int name=\"tool\"")) != std::string::npos)
                text.erase(at, text.find('\n', at) + 1 - at);
        }
        if (!extra.empty())
            text.insert(text.find("</object>\n</storable-file>"), extra);
        return text;
    }
};

TEST_F(Galdric, BlockNames)
{
    std::string r = rectangle("0", 7, 0, 0, 100, 50);
    std::string blocks = block("*Model_Space", "") + block("VAMP-40", r) + block("VAMP-SIZE_41", r) +
                         block("HEEL-38_5CALF", r) + block("QUARTER2-38_5", r) + block("LEFT_QUARTER-40LINING", r) +
                         block("QUARTER1-SIZE-39", r) + block("VAMP", r) + block("VAMP-X", r);
    ASSERT_EQ(run_on(box, "galdric", drawing(blocks, "")), 0) << box.log();
    std::string log = box.log();
    EXPECT_NE(log.find("Error: wrong part/layer name 'VAMP' !\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Error: wrong part/layer name 'VAMP-X' !\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Model_Space"), std::string::npos) << log;
    VmdXml doc(box.file("out.vmd"));
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.header()->get("application"), "trovex.galdrim");
    std::vector<Part> parts = parts_of(doc);
    struct Expect {
        const char *name;
        std::vector<double> sizes;
        const char *type;
        double mult;
        const char *parity;
    } expected[] = {
        {"VAMP", {40, 41}, "*", 1, "1"},
        {"HEEL", {38.5}, "CALF", 1, "1"},
        {"QUARTER2", {38.5}, "*", 2, "1"},
        {"LEFT_QUARTER", {40}, "LINING", 1, "0"},
        {"QUARTER1", {39}, "*", 1, "1"},
    };
    ASSERT_EQ(parts.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < parts.size(); ++i) {
        const Expect &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(parts[i].name, e.name);
        EXPECT_EQ(parts[i].object->get("type"), e.type);
        EXPECT_EQ(std::stod(parts[i].object->get("mult")), e.mult);
        EXPECT_EQ(parts[i].object->get("parity"), e.parity);
        ASSERT_EQ(parts[i].sizes.size(), e.sizes.size());
        for (size_t j = 0; j < e.sizes.size(); ++j) {
            EXPECT_NEAR(parts[i].sizes[j].size, e.sizes[j], 1e-9);
            ASSERT_EQ(parts[i].sizes[j].lines.size(), 1u);
            EXPECT_EQ(tool_of(parts[i].sizes[j].lines[0]), 1);
            EXPECT_EQ(layer_of(parts[i].sizes[j].lines[0]), 0) << "the outline's quality";
        }
    }
    VmdModel m = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.parts.size(), parts.size());
}

TEST_F(Galdric, SmallClosedLinesReduced)
{
    std::string entities = rectangle("0", 7, 0, 0, 200, 100) + circle(7, 50, 30, 2) + circle(7, 100, 30, 3);
    struct Case {
        int k;
        size_t points;
        bool closed;
    } cases[] = {{1, 1, false}, {2, 2, false}, {3, 3, true}, {4, 4, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.k);
        box.install_configuration("galdric", config_with({{"<double name=\"stab_input_diameter\">", "5"},
                                                          {"<int name=\"stab_output_points\">", std::to_string(c.k)}}));
        ASSERT_EQ(run_on(box, "galdric", drawing(block("VAMP-40", entities), "")), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u) << box.log();
        ASSERT_EQ(parts[0].sizes.size(), 1u);
        const Size &s = parts[0].sizes[0];
        ASSERT_EQ(s.lines.size(), 3u);
        const XmlObject *reduced = s.lines.back();
        points p = points_of(reduced);
        ASSERT_EQ(p.size(), c.points);
        EXPECT_EQ((flags_of(reduced) & 0x100) != 0, c.closed);
        EXPECT_EQ(tool_of(reduced), 1);
        double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
        for (auto &q : p) {
            min_x = std::min(min_x, q.first);
            max_x = std::max(max_x, q.first);
            min_y = std::min(min_y, q.second);
            max_y = std::max(max_y, q.second);
        }
        EXPECT_NEAR((min_x + max_x) / 2, 50, 0.05);
        if (c.k == 1) {
            EXPECT_NEAR(p[0].second, 30, 0.05);
        }
        if (c.k == 4) {
            EXPECT_NEAR(max_x - min_x, 4, 0.05) << "the diamond is as wide as the hole";
            EXPECT_NEAR(max_y - min_y, 4, 0.05);
            EXPECT_NEAR((min_y + max_y) / 2, 30, 0.05);
        }
        // The circle of diameter 6 stays.
        int circles = 0;
        for (const XmlObject *l : s.lines)
            if (std::fabs(area_of(l) - M_PI * 9) < 0.5)
                ++circles;
        EXPECT_EQ(circles, 1);
    }
}

TEST_F(Galdric, Configurations)
{
    std::string entities = rectangle("0", 7, 0, 0, 200, 100) + rectangle("0", 1, 20, 20, 10, 10) +
                           rectangle("0", 3, 50, 20, 30, 30);
    std::string text = drawing(block("VAMP-40", entities), "");
    struct Case {
        const char *what;
        std::string config;  // empty: no file
        size_t lines;
        int outline_layer;   // -100: no outline
        int grading;
    } cases[] = {
        {"no file: the default lists", "", 2, 0, 1},
        {"the installed file", installed, 2, 0, 1},
        {"no tool entries: no cut lines", config_with({}, false), 0, -100, 1},
        {"negative outside_border_qual", config_with({{"<int name=\"outside_border_qual\">", "-1"}}), 2, 3, 1},
        {"outside_border_qual 2", config_with({{"<int name=\"outside_border_qual\">", "2"}}), 2, 2, 1},
        {"quality list and size system",
         config_with({{"<int name=\"size_system\">", "2"}}, true, "  <int name=\"qual\" index=\"1\" subindex=\"0\">3</int>\n"),
         3, 0, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        box.install_configuration("galdric", k.config);
        ASSERT_EQ(run_on(box, "galdric", text), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u);
        const Size &s = parts[0].sizes[0];
        ASSERT_EQ(s.lines.size(), k.lines);
        EXPECT_EQ(std::stoi(doc.of_class("model")[0]->get("base_gradingsystem")), k.grading);
        EXPECT_EQ(std::stoi(doc.of_class("scaledpart")[0]->get("gradingsystem")), k.grading);
        if (k.outline_layer == -100) {
            EXPECT_EQ(s.outline, nullptr);
            continue;
        }
        ASSERT_NE(s.outline, nullptr);
        EXPECT_EQ(layer_of(s.outline), k.outline_layer);
        for (const XmlObject *l : s.lines) {
            if (l == s.outline)
                continue;
            if (std::fabs(area_of(l) - 100) < 1e-6) {
                EXPECT_EQ(tool_of(l), 2) << "colour 1: tool 2";
                EXPECT_EQ(layer_of(l), 6);
            } else {
                EXPECT_NEAR(area_of(l), 900, 1e-6);
                EXPECT_EQ(layer_of(l), 1) << "colour 3 in quality list 1";
                EXPECT_EQ(tool_of(l), 0);
            }
        }
    }
}

TEST_F(Galdric, BadDocuments)
{
    expect_bad_documents(box, "galdric", "Cannot find blocks list in document '%s'\n");
}

}  // namespace
