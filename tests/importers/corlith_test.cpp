// corlith end to end: a DXF drawing written here goes through the real
// plexon, then `corlith "name" in.xml -o out.vmd`; the model file is read
// back by the main program's reader and by libxml2 alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "importer_run_support.h"

namespace {

using namespace importer_test;

// A closed LWPOLYLINE on a layer and colour.
std::string lwpolyline(const std::string &layer, int colour, const std::vector<std::pair<double, double>> &points)
{
    // Group 90 carries the vertex count and group 70 value 1 closes the polyline, so the last
    // point needs no repeat of the first. The text starts with an entity type and ends with a
    // separator, as do the other entity helpers, so entities can be joined with plain +.
    std::string s = "0|LWPOLYLINE|8|" + layer + "|62|" + std::to_string(colour) + "|90|" +
                    std::to_string(points.size()) + "|70|1|";
    for (auto &p : points)
        s += "10|" + std::to_string(p.first) + "|20|" + std::to_string(p.second) + "|";
    return s;
}

// Groups 10/20/30 are the start and 11/21/31 the end. Unlike the outlines, these lines carry z
// values, and the direction matters: swapping the two ends of a line with unequal z changes the
// angle the first test expects.
std::string line(const std::string &layer, int colour, double x1, double y1, double z1, double x2, double y2,
                 double z2)
{
    return "0|LINE|8|" + layer + "|62|" + std::to_string(colour) + "|10|" + std::to_string(x1) + "|20|" +
           std::to_string(y1) + "|30|" + std::to_string(z1) + "|11|" + std::to_string(x2) + "|21|" +
           std::to_string(y2) + "|31|" + std::to_string(z2) + "|";
}

// Group 2 names the block, 10/20 give the place and 50 the rotation in degrees. The INSERT itself
// lies on layer 0, whatever layers the block's own entities use.
std::string insert(const std::string &block, double x, double y, double rotation)
{
    return "0|INSERT|8|0|2|" + block + "|10|" + std::to_string(x) + "|20|" + std::to_string(y) + "|30|0|50|" +
           std::to_string(rotation) + "|";
}

// The block 7A: outline 40 x 20 on Q0 in colour 3 (with a vertex at
// (10, 0)); a hole of tool 1 on Q2; chains at z 0, 45, -30 .. 10 and
// 10 .. -30 on Q1; two touching colour-5 lines on Q3; a colour-2 TEXT on Q4.
std::string block_7a()
{
    // The outline's area is 40 * 20 = 800, and the vertex at (10, 0) lies on its lower edge, so it
    // leaves the area alone while giving the placement checks an off-centre point to follow.
    // Changing any entity here shifts the line counts, angles and segments expected by the first
    // test and the 800 used in the second.
    return "0|BLOCK|8|0|2|7A|70|0|10|0|20|0|30|0|" +
           lwpolyline("Q0", 3, {{0, 0}, {10, 0}, {40, 0}, {40, 20}, {0, 20}}) +
           line("Q1", 2, 5, 15, 0, 15, 15, 0) + line("Q1", 2, 5, 5, 45, 15, 5, 45) +
           line("Q1", 3, 20, 4, -30, 20, 16, 10) + line("Q1", 4, 25, 4, 10, 25, 16, -30) +
           "0|CIRCLE|8|Q2|62|1|10|33|20|10|30|0|40|3|" + line("Q3", 5, 2, 2, 0, 8, 2, 0) +
           line("Q3", 5, 8, 2, 0, 8, 8, 0) + "0|TEXT|8|Q4|62|2|10|12|20|12|30|0|40|4|1|AH|" + "0|ENDBLK|8|0|";
}

std::string drawing(const std::string &blocks, const std::string &entities)
{
    // The BLOCKS section comes before ENTITIES, so a block is defined before an INSERT there names
    // it.
    return dxf("0|SECTION|2|HEADER|0|ENDSEC|0|SECTION|2|BLOCKS|" + blocks + "0|ENDSEC|0|SECTION|2|ENTITIES|" +
               entities + "0|ENDSEC|0|EOF");
}

std::string main_drawing()
{
    // Both *Model_Space and _X hold geometry on Q0, and _X is even inserted, so only their names
    // set them apart from 7A. The turned INSERT of 7A comes first, which is why the part that
    // keeps the plain name is the one expected at (100, 0).
    return drawing("0|BLOCK|8|0|2|*Model_Space|70|0|10|0|20|0|30|0|" + line("Q0", 3, 0, 0, 0, 5, 5, 0) +
                       "0|ENDBLK|8|0|" + "0|BLOCK|8|0|2|_X|70|0|10|0|20|0|30|0|" +
                       lwpolyline("Q0", 1, {{0, 0}, {9, 0}, {9, 9}}) + "0|ENDBLK|8|0|" + block_7a(),
                   insert("7A", 100, 0, 90) + insert("_X", 0, 0, 0) + insert("7A", 0, 0, 0));
}

// Compares x and y within 1e-6 and ignores z, since rotated coordinates come back from text and
// need not match exactly.
bool has_point(const VmdLine &l, double x, double y)
{
    for (const point3d &p : l.points)
        if (std::fabs(p.x - x) < 1e-6 && std::fabs(p.y - y) < 1e-6)
            return true;
    return false;
}

// googletest builds a new fixture object for each TEST_F, so every test gets a Sandbox of its own;
// runs inside one test share that box and its log.
class Corlith : public ::testing::Test {
protected:
    Sandbox box;
};

TEST_F(Corlith, BlocksPlacedByInsertsEndToEnd)
{
    std::string xml = box.convert(main_drawing());
    ASSERT_FALSE(xml.empty()) << "plexon converts the drawing";
    std::string out = box.file("out.vmd");
    Result r = box.run("corlith", {"base", xml, "-o", out});
    ASSERT_EQ(r.status, 0) << box.log();
    // With -o given, standard output must stay empty; BlockWithoutQualityLayers covers the run
    // without -o.
    EXPECT_TRUE(r.out.empty()) << "the document goes to the file only";
    EXPECT_TRUE(is_gzip(read_text(out))) << "-o writes gzip";

    // The project's reader.
    VmdModel m = read_vmd(out);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.application, "trovex.corlith");
    EXPECT_EQ(m.version, "1.2.4");
    EXPECT_EQ(m.reference, "base");
    // This has to be an ASSERT: the code below indexes m.parts[0] and m.parts[1] directly.
    ASSERT_EQ(m.parts.size(), 2u) << "two INSERTs of 7A; _X and *Model_Space are no templates";
    // A set leaves the order of the parts open here; the placement checks further down find each
    // part by its name.
    std::set<std::string> names;
    for (const VmdPart &p : m.parts)
        names.insert(p.name);
    EXPECT_EQ(names, (std::set<std::string>{"7A", "7AX"})) << "the model writer renames the repeated name";
    for (size_t k = 0; k < m.parts.size(); ++k) {
        const VmdPart &p = m.parts[k];
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.size, 0);
        // Outline, 4 chains on Q1, hole, 2 colour-5 lines, at least one text stroke.
        ASSERT_GE(p.lines.size(), 9u);
        const VmdLine *outline = p.outline();
        ASSERT_NE(outline, nullptr);
        EXPECT_NEAR(outline->area, 800, 1e-6);
        EXPECT_EQ(outline->tool, 3) << "the outline keeps the tool of its colour";
        // A multiset keeps repeats, so two chains ending with the same angle would show up as an
        // extra entry instead of merging. The chains with z constantly 0 and 45 give those angles,
        // z -30 to 10 gives -30, and z 10 to -30 gives 30.
        std::multiset<double> angles;
        int tool5 = 0, holes = 0;
        for (const VmdLine &l : p.lines) {
            EXPECT_EQ(l.layer, 0) << "lines of placed parts get layer 0";
            if (l.tool == 5)
                ++tool5;
            if (l.tool == 1 && l.closed)
                ++holes;
            // The outline also has tool 3, so it is left out by address; counted in, its angle
            // would be a fifth entry. The TEXT, though drawn in colour 2, is expected among the
            // tool 5 lines and so does not get in here either.
            if (l.tool == 2 || l.tool == 3 || l.tool == 4)
                if (&l != outline)
                    angles.insert(l.vert_angle);
        }
        EXPECT_EQ(angles, (std::multiset<double>{-30, 0, 30, 45}));
        EXPECT_GE(tool5, 3) << "two colour-5 lines and the strokes of the colour-2 TEXT";
        EXPECT_EQ(holes, 1);
        // The fixed six are the outline, the four chains on Q1 and the hole. All other lines must
        // be tool 5, whose number depends on how many strokes the text "AH" takes.
        EXPECT_EQ(p.lines.size(), 6u + tool5);
    }
    // The first INSERT (100, 0) turned 90 degrees: template (10, 0) at (100, 10).
    const VmdPart &first = m.parts[0].name == "7A" ? m.parts[0] : m.parts[1];
    // Picks whichever part first does not refer to, by comparing addresses.
    const VmdPart &second = &first == &m.parts[0] ? m.parts[1] : m.parts[0];
    EXPECT_TRUE(has_point(*first.outline(), 100, 10));
    // Corner (40, 20) turned 90 degrees is (-20, 40), and moving it by (100, 0) gives (80, 40).
    EXPECT_TRUE(has_point(*first.outline(), 80, 40));
    EXPECT_TRUE(has_point(*second.outline(), 10, 0));
    // The two touching colour-5 lines stay two lines, as drawn.
    auto place_first = [](double x, double y) { return std::make_pair(100 - y, x); };
    // The second INSERT sits at the origin without rotation, so its points equal the template's.
    auto place_second = [](double x, double y) { return std::make_pair(x, y); };
    // Accepts the two ends in either order but insists on an open line of exactly two points. Had
    // the touching lines been joined into one chain of three points, no segment would be found.
    auto has_segment = [](const VmdPart &p, std::pair<double, double> a, std::pair<double, double> b) {
        for (const VmdLine &l : p.lines)
            if (l.tool == 5 && l.points.size() == 2 && !l.closed &&
                ((has_point(l, a.first, a.second) && has_point(l, b.first, b.second))))
                return true;
        return false;
    };
    // Through place_first the shared point (8, 2) becomes (98, 8), so the first part must have one
    // segment from (98, 2) to (98, 8) and another from (98, 8) to (92, 8).
    EXPECT_TRUE(has_segment(first, place_first(2, 2), place_first(8, 2)));
    EXPECT_TRUE(has_segment(first, place_first(8, 2), place_first(8, 8)));
    EXPECT_TRUE(has_segment(second, place_second(2, 2), place_second(8, 2)));
    EXPECT_TRUE(has_segment(second, place_second(8, 2), place_second(8, 8)));
    EXPECT_EQ(m.classes.count("trovex-config"), 0u);

    // An independent read of the gunzipped text.
    VmdXml doc(out);
    ASSERT_TRUE(doc.ok());
    ASSERT_NE(doc.header(), nullptr);
    EXPECT_EQ(doc.header()->get("application"), "trovex.corlith");
    EXPECT_EQ(doc.header()->get("version"), "1.2.4");
    // The header's count must match the objects really present in the document, so it is compared
    // with a fresh count rather than a fixed number.
    EXPECT_EQ(doc.header()->get("num-objects"), std::to_string(doc.objects().size()));
    EXPECT_TRUE(doc.of_class("trovex-config").empty());
    ASSERT_EQ(doc.of_class("model").size(), 1u);
    EXPECT_EQ(doc.of_class("model")[0]->get("reference"), "base");
    EXPECT_EQ(doc.of_class("model")[0]->get("nparts"), "2");
    EXPECT_EQ(doc.of_class("part").size(), 2u) << "no template is written";
    EXPECT_EQ(doc.of_class("scaledpart").size(), 2u);
    for (const XmlObject *line : doc.of_class("polyline"))
        EXPECT_EQ(line->get("layer"), "0");

    std::string log = box.log();
    EXPECT_NE(log.find("Starting trovex version 1.2.4...\n"), std::string::npos);
    // The three arguments are searched as one string, so they must be logged on consecutive lines
    // and in command line order.
    EXPECT_NE(log.find("Arg[1]='base'\nArg[2]='" + xml + "'\nArg[3]='-o'\n"), std::string::npos);
    EXPECT_NE(log.find("Reading part '7A'\n"), std::string::npos);
    EXPECT_EQ(log.find("Reading part '_X'"), std::string::npos);
    EXPECT_NE(log.find("process 1 lines v=0.0\n"), std::string::npos);
    EXPECT_NE(log.find("process 1 lines v=45.0\n"), std::string::npos);
    EXPECT_NE(log.find("process 1 lines v=-30.0\n"), std::string::npos);
    EXPECT_NE(log.find("process 1 lines v=30.0\n"), std::string::npos) << "z 10 to -30: a group of its own";
    // Counts the matches by searching again from one past the last hit. The expected two are one
    // for each INSERT of 7A, both logged under the block's name even though one part is written as
    // 7AX.
    size_t inserted = 0;
    for (size_t at = log.find("Inserted part 7A\n"); at != std::string::npos; at = log.find("Inserted part 7A\n", at + 1))
        ++inserted;
    EXPECT_EQ(inserted, 2u);
}

// Files are read in the order given; a block read before keeps its parts
// when a later file has a block of the same name.
TEST_F(Corlith, InputFilesInOrder)
{
    // The second argument names the converted file, so a and b can exist side by side for the
    // single run below. Each drawing has its own block 7A: 40 x 20 here, and a 5 x 5 square in b.
    std::string a = box.convert(drawing(block_7a(), insert("7A", 0, 0, 0)), "a");
    std::string b = box.convert(
        drawing("0|BLOCK|8|0|2|7A|70|0|10|0|20|0|30|0|" + lwpolyline("Q2", 1, {{0, 0}, {5, 0}, {5, 5}, {0, 5}}) +
                    "0|ENDBLK|8|0|0|BLOCK|8|0|2|B9|70|0|10|0|20|0|30|0|" +
                    lwpolyline("Q0", 4, {{0, 0}, {30, 0}, {30, 30}, {0, 30}}) + "0|ENDBLK|8|0|",
                insert("B9", 0, 0, 0) + insert("7A", 0, 0, 0)),
        "b");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    std::string out = box.file("ab.vmd");
    ASSERT_EQ(box.run("corlith", {"m", a, b, "-o", out}).status, 0) << box.log();
    VmdXml doc(out);
    // A vector keeps the document order, unlike the set in the first test. b.xml defines 7A before
    // B9 but inserts them the other way round; the expected list follows the blocks.
    std::vector<std::string> names;
    for (const XmlObject *p : doc.of_class("part"))
        names.push_back(p->get("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"7A", "7AX", "B9"})) << "parts of a.xml, then of b.xml";
    VmdModel m = read_vmd(out);
    ASSERT_EQ(m.parts.size(), 3u);
    // The area tells which file a part came from: 800 for 7A of a.xml, 5 * 5 = 25 for that of
    // b.xml, 30 * 30 = 900 for B9. The small square is on Q2 with colour 1, like the hole in
    // block_7a, yet alone in its block it must become the outline.
    for (const VmdPart &p : m.parts) {
        ASSERT_NE(p.outline(), nullptr) << p.name;
        double area = p.outline()->area;
        if (p.name == "7A")
            EXPECT_NEAR(area, 800, 1e-6) << "the part of a.xml is kept whole";
        else if (p.name == "7AX")
            EXPECT_NEAR(area, 25, 1e-6) << "b.xml's own 7A";
        else
            EXPECT_NEAR(area, 900, 1e-6);
    }
}

// A block whose lines lie on no Q layer is read through the any-layer pass;
// its outline on layer 6 ends on layer 0 with its tool.
TEST_F(Corlith, BlockWithoutQualityLayers)
{
    std::string xml = box.convert(drawing("0|BLOCK|8|0|2|P1|70|0|10|0|20|0|30|0|" +
                                              lwpolyline("CUT", 2, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}) +
                                              "0|ENDBLK|8|0|",
                                          insert("P1", 5, 5, 0)));
    ASSERT_FALSE(xml.empty());
    Result r = box.run("corlith", {"m", xml});
    ASSERT_EQ(r.status, 0) << box.log();
    // Without -o the model arrives on standard output, so the true here hands over the text itself
    // instead of a file path.
    VmdXml doc(r.out, true);
    ASSERT_TRUE(doc.ok()) << "plain XML on standard output";
    ASSERT_EQ(doc.of_class("polyline").size(), 1u);
    const XmlObject *l = doc.of_class("polyline")[0];
    EXPECT_EQ(l->get("layer"), "0");
    // The low byte of flags is the tool, here 2 from the polyline's colour; the next check tests
    // bit 0x400, which marks the outline.
    EXPECT_EQ(std::stoi(l->get("flags")) & 0xFF, 2);
    EXPECT_EQ(std::stoi(l->get("flags")) & 0x400, 0x400);
}

// A template block whose SPLINE and INSERT have counts past their 16-bit
// groups: each says so once in trovex.log, with its handle and the value,
// and on standard error; the part is still made.
TEST_F(Corlith, CountsOutOfRangeAreSaidOncePerEntity)
{
    // The count 40000 is above 32767, the largest signed 16-bit value. The SPLINE really lists
    // just two control points, and the INSERT is nested inside P1, so both are met while the
    // template is read. The closed polyline on Q0 gives P1 a valid outline.
    std::string xml = box.convert(drawing(
        "0|BLOCK|8|0|2|_X|70|0|10|0|20|0|30|0|" + line("Q1", 2, 0, 0, 0, 1, 0, 0) + "0|ENDBLK|8|0|" +
            "0|BLOCK|8|0|2|P1|70|0|10|0|20|0|30|0|" + lwpolyline("Q0", 3, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}) +
            "0|SPLINE|5|2F|8|Q1|62|2|73|40000|10|1|20|1|30|0|10|5|20|5|30|0|"
            "0|INSERT|5|3A|8|Q1|62|2|2|_X|10|2|20|2|30|0|70|40000|44|5|0|ENDBLK|8|0|",
        insert("P1", 0, 0, 0)));
    ASSERT_FALSE(xml.empty());
    Result r = box.run("corlith", {"m", xml, "-o", box.file("out.vmd")});
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_EQ(read_vmd(box.file("out.vmd")).parts.size(), 1u);
    // One string for both warnings fixes their order, that of the entities in the block, and
    // leaves no room for another log line between them.
    const std::string lines = "Warning: SPLINE handle 2F: control point count 40000 out of range !\n"
                              "Warning: INSERT handle 3A: columns 40000 out of range !\n";
    std::string log = box.log();
    EXPECT_NE(log.find(lines), std::string::npos) << log;
    size_t said = 0;
    for (size_t at = log.find("out of range"); at != std::string::npos; at = log.find("out of range", at + 1))
        ++said;
    EXPECT_EQ(said, 2u) << "each said once: " << log;
    // An exact comparison: any further text on standard error fails the test.
    EXPECT_EQ(r.err, lines);
}

// A block holding nothing but such a SPLINE is read twice (its quality
// layers give no line, so every layer is tried): the SPLINE still says so
// once, however often the block is placed.
TEST_F(Corlith, CountOutOfRangeInABlockReadTwiceIsSaidOnce)
{
    const std::string line = "Warning: SPLINE handle 2F: control point count 40000 out of range !\n";
    // One and 500 placements must give the same single warning, which shows that it belongs to
    // reading the block and not to placing it.
    for (int inserts : {1, 500}) {
        SCOPED_TRACE(testing::Message() << inserts << " inserts");
        std::string placed;
        for (int i = 0; i < inserts; ++i)
            placed += insert("P1", 100.0 * i, 0, 0);
        std::string xml = box.convert(drawing("0|BLOCK|8|0|2|P1|70|0|10|0|20|0|30|0|"
                                              "0|SPLINE|5|2F|8|Q1|62|2|73|40000|10|1|20|1|30|0|10|5|20|5|30|0|"
                                              "0|ENDBLK|8|0|",
                                              placed));
        ASSERT_FALSE(xml.empty());
        std::string out = box.file("out" + std::to_string(inserts) + ".vmd");
        // Both rounds write to the same log, so its length is noted after the conversion and just
        // before the run. Cutting off that many characters leaves only what this run of corlith
        // added.
        std::string before = box.log();
        Result r = box.run("corlith", {"m", xml, "-o", out});
        std::string log = box.log().substr(before.size());
        size_t said = 0;
        for (size_t at = log.find("out of range"); at != std::string::npos; at = log.find("out of range", at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << log;
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(r.err, line);
    }
}

}  // namespace
