// arvesk end to end: design files written here (old and new layout, plain
// and namespaced, with and without graded-size groups) go through the real
// program; the model file is read back by the main program's reader and by
// libxml2 alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "design_test_support.h"
#include "importer_run_support.h"
#include "model_server_process.h"
#include "model_text.h"
#include "stencil_designs.h"

namespace {

using namespace importer_test;
using namespace designtest;

// Coordinates and areas that follow by plain arithmetic from the drawn numbers are held to EPS; it
// leaves room for rounding alone. Searches for a point or a box use the wider default of near(),
// and circles, which are read as many short steps, get tolerances of their own.
const double EPS = 1e-6;

// The comparison is strict, so a difference equal to the tolerance does not count as near, and
// neither does a NaN on either side.
bool near(double a, double b, double tolerance = 1e-3) { return std::fabs(a - b) < tolerance; }

// The same points, exactly, in the same order.
bool same_points(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    // The sizes are compared first, so the loop can index b by a's range. Two empty lists count as
    // the same points.
    if (a.size() != b.size())
        return false;
    // The coordinates are compared with no tolerance, z included. Both lists come from model files
    // written by arvesk, so the tests using this ask for the same numbers from two runs, not
    // merely close ones.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z)
            return false;
    return true;
}

// Looks at the vertices alone, in x and y; z is ignored. A place in the middle of a straight edge
// is not found: on the rectangle 0,0 to 100,50 the point 40,0 is missing until something adds a
// vertex there, which is what the notch test relies on.
bool has_point(const designtest::Line &l, double x, double y)
{
    for (const point3d &p : l.points)
        if (near(p.x, x) && near(p.y, y))
            return true;
    return false;
}

// GoogleTest builds a new fixture for every test, so no configuration, file or log passes from one
// test to the next. Within a test the runs share the box, which is why a test that looks for the
// absence of a message, or counts messages, calls clear_log() before the run it judges.
class Arvesk : public ::testing::Test {
protected:
    // Holds the design files, the outputs, the configuration and the log of the test's runs. A
    // test that wants standard output, standard error or a chosen standard input calls box.run()
    // itself; the others go through run() below.
    Sandbox box;

    // The installed configuration with some keys changed.
    void configure(bool symmetric, double min_radius, double simplify = 0.025)
    {
        // The text is taken from the stage on every call and not from what an earlier call
        // installed, so a test can call this in a loop. DrillMarksByRadiusAndPaperMode goes from
        // min_radius 0 to 2 and back to 0, and each call looks for the default value again.
        std::string text = read_text(stage() + "/etc/trovex/arvesk.xml");
        // A failed ASSERT in a lambda leaves the lambda alone: the test is marked as failed, but
        // configure() carries on and installs the text with that key unchanged. The lambda must go
        // on returning void for ASSERT_NE to compile in it.
        auto replace = [&](const std::string &from, const std::string &to) {
            size_t at = text.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            text.replace(at, from.size(), to);
        };
        // The searched text includes the default value. If the installed file came to have another
        // default, the search would fail the test here, and the test would not go on with a
        // setting it did not choose.
        replace("<bool name=\"symmetric\">False</bool>",
                std::string("<bool name=\"symmetric\">") + (symmetric ? "True" : "False") + "</bool>");
        // This key is searched for with its default of 0, so a call that passes 0 replaces the
        // value by itself and still proves that the key is there.
        replace("<double name=\"min_radius\">0</double>", "<double name=\"min_radius\">" + num(min_radius) + "</double>");
        replace("<double name=\"high_pass_filter_precision\">0.025</double>",
                "<double name=\"high_pass_filter_precision\">" + num(simplify) + "</double>");
        box.install_configuration("arvesk", text);
    }

    // Runs arvesk on the designs (and options) into out.vmd; the model as
    // libxml2 reads it.
    Model run(const std::vector<std::string> &args, int expected_status = 0)
    {
        // The arguments are copied so that the output option can go after them. The order of the
        // caller's arguments is kept, which matters because "-paper" acts on the files named after
        // it.
        std::vector<std::string> all = args;
        std::string out = box.file("out.vmd");
        // A model left by an earlier run in the same test must not be read as the result of this
        // one. The first call finds no such file, and the failure of unlink() is then ignored on
        // purpose.
        unlink(out.c_str());
        all.push_back("-o");
        all.push_back(out);
        Result r = box.run("arvesk", all);
        // This is an EXPECT because the method returns a Model, and the ASSERT macros compile only
        // in functions returning void. The test therefore goes on after a wrong status.
        EXPECT_EQ(r.status, expected_status) << box.log();
        // Any status but 0 gives an empty Model, even when the caller expected that status.
        // Callers have to assert the number of parts before they index parts[0].
        if (r.status != 0)
            return Model();
        Model m = read_model(VmdXml(out));
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(m.polylines, m.referenced) << "every line written belongs to a size";
        return m;
    }
};

// The quality-2 outline 100 x 50 at (10, 10) and what each layout calls a
// tool-2 hole, 10 x 10 at (30, 30).
std::string vamp_pattern(int version, const std::string &id = "Vamp#40")
{
    // The BOUND element holds a QualityNumber and no line of its own. The quality has to reach the
    // outline drawn by boundary(), which LayoutsNamespacesAndGradedSizes checks as layer 2.
    std::string body = boundary(rect(10, 10, 110, 60)) +
                       typed("ElementType", "BOUND", "<QualityNumber>2</QualityNumber>");
    // Versions -1 and 4 take the old layout, 5 and 6 the new one. The new layout tells the hole by
    // its ElementType; the old one has the classes element-vis and segment-vis instead. The tool
    // number and the square are the same in both, so one set of expectations serves for both.
    if (version >= 5)
        body += typed("ElementType", "HOLE", "<ToolNumber>2</ToolNumber>" + group("", polyline(rect(30, 30, 40, 40))));
    else
        body += "<g class=\"element-vis\"><ToolNumber>2</ToolNumber><g class=\"segment-vis\">" +
                polyline(rect(30, 30, 40, 40)) + "</g></g>";
    return pattern(id, "", body);
}

// The same pattern goes through six combinations of layout, namespace and grading, and the results
// must not differ. The outline starts at 10,10 and is moved to 0,0, so the hole drawn at x 30 is
// expected at 20. The areas, 100 x 50 = 5000 and 10 x 10 = 100, are not changed by the move.
TEST_F(Arvesk, LayoutsNamespacesAndGradedSizes)
{
    struct Case {
        const char *what;
        bool namespaced;
        int version;
        bool graded;
    };
    // Version -1 stands for a design without a version. It is the one case in which the log must
    // say that the file version cannot be found.
    const Case cases[] = {
        {"old layout, plain, no version", false, -1, false},
        {"old layout, plain, graded", false, 4, true},
        {"new layout, plain", false, 5, false},
        {"new layout, plain, graded", false, 5, true},
        {"new layout, namespaced", true, 6, false},
        {"new layout, namespaced, graded", true, 6, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Design d;
        d.namespaced = c.namespaced;
        d.version = c.version;
        d.graded = c.graded;
        d.patterns = {vamp_pattern(c.version)};
        std::string file = box.write("d.svg", d.text());
        // Without this the missing-version message of the first case could still be in the log
        // when the later cases check that it is absent.
        box.clear_log();
        Model m = run({file});
        ASSERT_EQ(m.parts.size(), 1u);
        EXPECT_EQ(m.reference, "AB12_3");
        const designtest::Part &vamp = m.parts[0];
        EXPECT_EQ(vamp.name, "Vamp");
        ASSERT_EQ(vamp.sizes.size(), 1u);
        EXPECT_DOUBLE_EQ(vamp.sizes[0].size, 40);
        const designtest::Size &s = vamp.sizes[0];
        // One outline and one hole. A hole picked up by two of the reader's searches would make
        // this three.
        ASSERT_EQ(s.lines.size(), 2u);
        const designtest::Line *outline = s.outline();
        ASSERT_TRUE(outline);
        EXPECT_EQ(outline->layer, 2);
        EXPECT_EQ(outline->tool(), 1);
        EXPECT_NEAR(outline->area(), 5000, EPS);
        EXPECT_NEAR(outline->min().x, 0, EPS) << "moved to the origin";
        EXPECT_NEAR(outline->min().y, 0, EPS);
        std::vector<const designtest::Line *> holes = s.with_tool(2);
        ASSERT_EQ(holes.size(), 1u) << "one tool-2 hole, read once";
        EXPECT_NEAR(holes[0]->area(), 100, EPS);
        EXPECT_NEAR(holes[0]->min().x, 20, EPS);
        // Two truth values are compared, so the message is required when the version is negative
        // and forbidden otherwise: case one needs it, and the other five must be without it.
        EXPECT_EQ(box.log().find("Cannot find file version") != std::string::npos, c.version < 0);
        // The main program reads the file too.
        VmdModel read = read_vmd(box.file("out.vmd"));
        // run() has already read this file with libxml2 alone. Reading it again through read_vmd()
        // shows that the main program accepts it too and computes the same outline area.
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.application, "trovex.arvesk");
        EXPECT_EQ(read.version, "1.2.4");
        ASSERT_EQ(read.parts.size(), 1u);
        ASSERT_TRUE(read.parts[0].outline());
        EXPECT_NEAR(read.parts[0].outline()->area, 5000, EPS);
    }
}

// The first half reads nine patterns in one file, each with another way of giving its name and
// size. The second half checks how the model's reference is built from its name in the design,
// with and without paper mode, and what stands in for an empty name.
TEST_F(Arvesk, NamesSizesAndModelNames)
{
    Design d;
    d.version = 5;
    const std::string b = boundary(rect(0, 0, 50, 50));
    // Name and size come from the id, split at the '#'. A Name element takes the place of the id,
    // so X1 becomes Heel 41, and a GradingInfo size is read with a decimal comma, 37,5 giving
    // 37.5. With no size anywhere the size is -1. Trailing spaces are dropped, and '|' becomes
    // '_'.
    d.patterns = {
        pattern("Vamp#40", "", b),
        pattern("Quarter", "", b),
        pattern("Tongue", "<GradingInfo SizeName=\"37,5\"/>", b),
        pattern("X1", "<Name>Heel#41</Name>", b),
        pattern("Lining  ", "", b),
        pattern("A|B#38", "", b),
        pattern("It's \"Toe\"#39", "", b),
        pattern("Bare", "", ""),
        pattern("Graded#42", "", typed("GroupType", "BoundaryGraded", polyline(rect(0, 0, 50, 50)))),
    };
    std::string file = box.write("names.svg", d.text());
    Model m = run({file});
    struct Expect {
        const char *name;
        double size;
        size_t lines;
    };
    // Bare has no boundary and still gives a part with one size, but with no lines in it. Graded
    // shows that an outline is also taken from a BoundaryGraded group.
    const Expect expected[] = {{"Vamp", 40, 1},   {"Quarter", -1, 1}, {"Tongue", 37.5, 1},     {"Heel", 41, 1},
                               {"Lining", -1, 1}, {"A_B", 38, 1},     {"It's \"Toe\"", 39, 1}, {"Bare", -1, 0},
                               {"Graded", 42, 1}};
    // The loop below looks the parts up by name, so it would not notice an extra one. The count,
    // taken from the table itself, rules that out.
    ASSERT_EQ(m.parts.size(), sizeof expected / sizeof expected[0]);
    for (const Expect &e : expected) {
        SCOPED_TRACE(e.name);
        const designtest::Part *p = m.part(e.name);
        ASSERT_TRUE(p);
        ASSERT_EQ(p->sizes.size(), 1u);
        EXPECT_DOUBLE_EQ(p->sizes[0].size, e.size);
        EXPECT_EQ(p->sizes[0].lines.size(), e.lines) << "the id reaches the queries whole";
    }
    // This message gives the id as written in the file, while the next one gives the name and size
    // after the Name element has replaced the id X1.
    EXPECT_NE(box.log().find("Cannot read part id='Bare' boundary\n"), std::string::npos);
    EXPECT_NE(box.log().find("Reading part 'Heel' size 41\n"), std::string::npos);

    struct Reference {
        const char *model_name;
        bool paper;
        const char *reference;
    };
    // The number after DES is joined to the first word with an underscore, so "AB12 DES3" gives
    // AB12_3. A second word that is not of that form is dropped, and so is a DES number of 0.
    // Paper mode adds its suffix after all this.
    const Reference references[] = {
        {"AB12 DES3", false, "AB12_3"}, {"AB12 X", false, "AB12"}, {"AB12 DES3", true, "AB12_3-paper"},
        {"AB12 DES0", false, "AB12"},
    };
    for (const Reference &r : references) {
        SCOPED_TRACE(r.model_name);
        Design one;
        one.version = 5;
        one.model_name = r.model_name;
        one.patterns = {pattern("Vamp#40", "", b)};
        std::string f = box.write("ref.svg", one.text());
        // The option has to come before the file, since it does not act on files already named.
        Model read = r.paper ? run({"-paper", f}) : run({f});
        EXPECT_EQ(read.reference, r.reference);
    }
    Design nameless;
    nameless.model_name = "";
    nameless.patterns = {pattern("Vamp#40", "", b)};
    // The log already holds the runs of the loops above. Clearing it ties the message about the
    // missing model name to the nameless design.
    box.clear_log();
    Model read = run({box.write("nameless.svg", nameless.text())});
    EXPECT_EQ(read.reference, "arvesk-model");
    EXPECT_NE(box.log().find("Cannot find model name in file '"), std::string::npos);
}

// Five patterns differ in their LeftRight element alone, and the same file is read under both
// values of the symmetric setting. The setting may change the parity and nothing else, so the
// other fields are checked with the same expected values on both passes.
TEST_F(Arvesk, PartDataAndTheSymmetricSetting)
{
    struct Row {
        const char *name;
        const char *left_right;  // the LeftRight element, or empty
        int parity, symmetric_parity;
        double mult;
    };
    // The parity is 1 when both sides have pieces and 0 when the right side has none; mult is the
    // larger of the two counts. So 1 and 2 give parity 1 and mult 2, while 2 and 0 give parity 0
    // and mult 2. Without the element both are 1. The symmetric setting turns every parity into 1.
    // A count can have a decimal comma: 1,5 is 1.5.
    const Row rows[] = {
        {"P11", "<LeftRight LeftPiecesPerShoe=\"1\" RightPiecesPerShoe=\"1\"/>", 1, 1, 1},
        {"P20", "<LeftRight LeftPiecesPerShoe=\"2\" RightPiecesPerShoe=\"0\"/>", 0, 1, 2},
        {"P12", "<LeftRight LeftPiecesPerShoe=\"1\" RightPiecesPerShoe=\"2\"/>", 1, 1, 2},
        {"P0", "<LeftRight LeftPiecesPerShoe=\"1,5\"/>", 0, 1, 1.5},
        {"None", "", 1, 1, 1},
    };
    Design d;
    d.version = 5;
    for (const Row &r : rows)
        d.patterns.push_back(pattern(std::string(r.name) + "#40",
                                     "<DirectionVector>0.6, 0.8</DirectionVector><Leather>Calf</Leather>" +
                                         std::string(r.left_right),
                                     boundary(rect(0, 0, 50, 50))));
    std::string file = box.write("data.svg", d.text());
    for (bool symmetric : {false, true}) {
        SCOPED_TRACE(symmetric ? "symmetric" : "as read");
        configure(symmetric, 0);
        Model m = run({file});
        for (const Row &r : rows) {
            SCOPED_TRACE(r.name);
            const designtest::Part *p = m.part(r.name);
            ASSERT_TRUE(p);
            EXPECT_EQ(p->parity, symmetric ? r.symmetric_parity : r.parity);
            EXPECT_DOUBLE_EQ(p->mult, r.mult);
            EXPECT_EQ(p->type, "Calf");
            // The comma in the direction vector separates two numbers, unlike the decimal comma in
            // the piece counts. The vector has length 1, as 0.36 + 0.64 = 1, so scaling it to unit
            // length would leave the expected values as they are.
            EXPECT_DOUBLE_EQ(p->rotation.x, 0.6);
            EXPECT_DOUBLE_EQ(p->rotation.y, 0.8);
        }
    }
}

TEST_F(Arvesk, FilterPrecisionFromTheConfiguration)
{
    // A vertex 0.5 off the straight top edge: kept with the default
    // simplification tolerance, gone with a tolerance of 2.
    Design d;
    d.version = 5;
    // The outline already has its lowest corner at 0,0, so the move to the origin changes nothing
    // and the vertex can be looked for at the coordinates it was drawn with.
    d.patterns = {pattern("Vamp#40", "", boundary("0,0 100,0 100,50 50,50.5 0,50 0,0"))};
    std::string file = box.write("filter.svg", d.text());
    for (double tolerance : {0.025, 2.0}) {
        SCOPED_TRACE(tolerance);
        configure(false, 0, tolerance);
        Model m = run({file});
        ASSERT_EQ(m.parts.size(), 1u);
        const designtest::Line *outline = m.parts[0].sizes[0].outline();
        ASSERT_TRUE(outline);
        // With 0.025 the vertex must be there and with 2 it must be gone. The offset of 0.5 lies
        // well between the two tolerances, so the result does not hang on rounding.
        EXPECT_EQ(has_point(*outline, 50, 50.5), tolerance < 1);
    }
}

// The second size 40 is raised to 40.001 and then removed as a duplicate of 40, whereas 40.5 is
// far enough away to stay. The three squares have different areas (2500, 3600 and 4900), so the
// area tells which pattern was kept for size 40.
TEST_F(Arvesk, DuplicatedSizesAreRemoved)
{
    Design d;
    d.version = 5;
    d.patterns = {pattern("Vamp#40", "", boundary(rect(0, 0, 50, 50))),
                  pattern("Vamp#40", "", boundary(rect(0, 0, 60, 60))),
                  pattern("Vamp#40.5", "", boundary(rect(0, 0, 70, 70)))};
    Model m = run({box.write("dup.svg", d.text())});
    ASSERT_EQ(m.parts.size(), 1u);
    ASSERT_EQ(m.parts[0].sizes.size(), 2u);
    EXPECT_DOUBLE_EQ(m.parts[0].sizes[0].size, 40);
    EXPECT_NEAR(m.parts[0].sizes[0].outline()->area(), 2500, EPS) << "the first pattern of size 40 stays";
    EXPECT_DOUBLE_EQ(m.parts[0].sizes[1].size, 40.5);
    EXPECT_NE(box.log().find("Removing part Vamp size 40.001 duplicated from 40\n"), std::string::npos);
}

// One drill mark and one decoration are drawn as equal circles of radius 1. How the drill mark
// comes out depends on min_radius and on paper mode; the decoration must keep its width of 2 in
// every case.
TEST_F(Arvesk, DrillMarksByRadiusAndPaperMode)
{
    Design d;
    d.version = 5;
    d.patterns = {pattern("Vamp#40", "",
                          boundary(rect(10, 10, 110, 60)) + class_group("mark-drill", circle(50, 30, 1)) +
                              class_group("mark-decoration", circle(80, 30, 1)))};
    std::string file = box.write("drill.svg", d.text());
    struct Case {
        const char *what;
        double min_radius;
        bool paper;
        double drill_width;  // 0: a single point
    };
    // With min_radius 0 the drill mark shrinks to a point. With 2 it becomes a circle of that
    // radius, so it is 4 wide although it was drawn 2 wide. Paper mode keeps it as drawn, 2 wide,
    // even with min_radius 0.
    const Case cases[] = {{"min_radius 0", 0, false, 0}, {"min_radius 2", 2, false, 4}, {"paper mode", 0, true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        configure(false, c.min_radius);
        Model m = c.paper ? run({"-paper", file}) : run({file});
        ASSERT_EQ(m.parts.size(), 1u);
        std::vector<const designtest::Line *> marks = m.parts[0].sizes[0].with_tool(1);
        ASSERT_EQ(marks.size(), 2u);
        const designtest::Line *drill = nullptr, *decoration = nullptr;
        // The conditional picks which of the two pointers is assigned. The part is moved by -10 in
        // x and y, so the drill mark is centred on x 40 and the decoration on x 70, and 60 lies
        // between them.
        for (const designtest::Line *l : marks)
            (l->min().x < 60 ? drill : decoration) = l;
        // If both marks fell on the same side of 60, one pointer would be overwritten and the
        // other would stay null. This stops the test before such a pointer is used.
        ASSERT_TRUE(drill && decoration);
        if (c.drill_width == 0) {
            ASSERT_EQ(drill->points.size(), 1u);
            EXPECT_NEAR(drill->points[0].x, 40, EPS);
            EXPECT_NEAR(drill->points[0].y, 20, EPS);
        } else {
            // The circle is read as a chain of points, whose width can fall a little short of the
            // true diameter, hence 0.03 here and not EPS.
            EXPECT_NEAR(drill->max().x - drill->min().x, c.drill_width, 0.03);
            EXPECT_NEAR((drill->max().x + drill->min().x) / 2, 40, 0.01);
        }
        EXPECT_NEAR(decoration->max().x - decoration->min().x, 2, 0.03) << "other groups keep their circles";
    }
}

// Each hole and stitch line has a place of its own on the part, x 10, 30 and 50 for the holes and
// y 50, 60 and 70 for the stitching. The checks tell them apart by that place, so anything added
// to this pattern must keep clear of those coordinates.
TEST_F(Arvesk, HolesAndStitching)
{
    // The data elements belong to the hole itself, while the optional Visible element goes inside
    // the inner group, beside the line. Invisibility is thus tested on the subgroup and not on the
    // whole element.
    auto hole = [](const std::string &data, const std::string &points, const std::string &visible = "") {
        return typed("ElementType", "HOLE", data + group("", visible + polyline(points)));
    };
    auto string_group = [](const std::string &type, int tool, const std::string &points) {
        return typed("ElementType", type, "<ToolNumber>" + std::to_string(tool) + "</ToolNumber>" + group("", polyline(points)));
    };
    Design d;
    d.version = 5;
    // Tool number 104 gives tool 2 when cutting and tool 1 in paper mode. The quality number 7
    // takes the second hole out of that tool and puts it under tool 0 with quality 4. Of the
    // stitching, tool 10 becomes 1, tool 3 stays 3 and tool 7 gives no line.
    d.patterns = {pattern("Vamp#40", "",
                          boundary(rect(0, 0, 200, 100)) + hole("<ToolNumber>104</ToolNumber>", rect(10, 10, 20, 20)) +
                              hole("<ToolNumber>104</ToolNumber><QualityNumber>7</QualityNumber>", rect(30, 10, 40, 20)) +
                              hole("<ToolNumber>2</ToolNumber>", rect(50, 10, 60, 20), "<Visible>0</Visible>") +
                              string_group("STRING", 10, "10,50 90,50") + string_group("STRING(Line)", 7, "10,60 90,60") +
                              string_group("STRING(Circle)", 3, "10,70 90,70"))};
    std::string file = box.write("holes.svg", d.text());
    for (bool paper : {false, true}) {
        SCOPED_TRACE(paper ? "paper mode" : "cutting");
        Model m = paper ? run({"-paper", file}) : run({file});
        ASSERT_EQ(m.parts.size(), 1u);
        const designtest::Size &s = m.parts[0].sizes[0];
        std::vector<const designtest::Line *> drilled = s.with_tool(paper ? 1 : 2);
        size_t closed = 0;
        // In paper mode the stitch line at y 50 has tool 1 as well and also starts at x 10. The
        // test for a closed line keeps it out of the count of holes.
        for (const designtest::Line *l : drilled)
            closed += l->closed() && near(l->min().x, 10) ? 1 : 0;
        EXPECT_EQ(closed, 1u) << "ToolNumber 104";
        std::vector<const designtest::Line *> quality = s.with_tool(0, 4);
        ASSERT_EQ(quality.size(), 1u) << "QualityNumber 7 gives quality 4";
        EXPECT_NEAR(quality[0]->min().x, 30, EPS);
        for (const designtest::Line &l : s.lines)
            EXPECT_FALSE(near(l.min().x, 50) && near(l.min().y, 10)) << "an invisible subgroup is skipped";
        int stitch1 = 0, stitch3 = 0, stitch60 = 0;
        for (const designtest::Line &l : s.lines) {
            if (!l.closed() && near(l.min().y, 50) && l.tool() == 1)
                ++stitch1;
            if (!l.closed() && near(l.min().y, 70) && l.tool() == 3)
                ++stitch3;
            // Neither the tool nor whether the line is open is asked here, unlike in the two
            // checks above: whatever lies flat at y 60 counts, so the stitch line cannot slip
            // through under another tool.
            if (near(l.min().y, 60) && l.max().y < 61)
                ++stitch60;
        }
        EXPECT_EQ(stitch1, 1) << "ToolNumber 10 gives tool 1";
        EXPECT_EQ(stitch3, 1);
        EXPECT_EQ(stitch60, 0) << "ToolNumber 7 gives nothing";
    }
}

// Seven uses of markers stand in one group, and five of them must give a square. The boundary
// starts at 0,0, so the part is not shifted and the expected boxes are in the coordinates of the
// design.
TEST_F(Arvesk, MarkerTransforms)
{
    Design d;
    d.version = 5;
    // M1 is a unit square, which makes the scale and offset readable from the resulting box. The
    // third id holds both an apostrophe and a double quote, so neither kind of quote can simply be
    // put round it when it is looked up.
    d.markers = "<g id=\"M1\">" + polyline("0,0 1,0 1,1 0,1 0,0") + "</g><g id=\"Empty\"></g>" + "<g id=\"" +
                escape("M'2\"") + "\">" + polyline("0,0 1,0 1,1 0,1 0,0") + "</g>";
    // An empty transform leaves the attribute out altogether, which is the case that must give no
    // line.
    auto use = [](const std::string &href, const std::string &transform) {
        return "<use href=\"" + href + "\"" + (transform.empty() ? "" : " transform=\"" + transform + "\"") + "/>";
    };
    // One use names the marker without the leading '#' and must still find it. Another separates
    // the two numbers of its translate by a space and not a comma.
    d.patterns = {pattern("Vamp#40", "",
                          boundary(rect(0, 0, 200, 200)) +
                              group(" class=\"hole-gen\"", use("#M1", "translate(10,20) scale(2)") +
                                                               use("#M1", "scale(2,3) translate(5,5)") +
                                                               use("M1", "translate(30 40)") +
                                                               use("#M1", "translate(50,50) rotate(90)") +
                                                               use("#" + escape("M'2\""), "translate(70,70)") +
                                                               use("#M1", "") + use("#Empty", "translate(1,1)")))};
    box.clear_log();
    Model m = run({box.write("markers.svg", d.text())});
    ASSERT_EQ(m.parts.size(), 1u);
    std::vector<const designtest::Line *> squares = m.parts[0].sizes[0].with_tool(1);
    struct Box {
        const char *transform;
        double x0, y0, x1, y1;
    };
    // The marker is scaled or turned first and then moved, however the attribute orders them:
    // scale(2,3) translate(5,5) gives 5 to 7 by 5 to 8, the offset itself not scaled. Under
    // rotate(90) the corner 1,1 goes to -1,1, so the square covers x -1 to 0 and y 0 to 1, and the
    // move by 50,50 puts it at 49 to 50 by 50 to 51.
    const Box boxes[] = {{"translate(10,20) scale(2)", 10, 20, 12, 22},
                         {"scale(2,3) translate(5,5)", 5, 5, 7, 8},
                         {"translate(30 40)", 30, 40, 31, 41},
                         {"translate(50,50) rotate(90)", 49, 50, 50, 51},
                         {"a marker id with quotes", 70, 70, 71, 71}};
    // The use without a transform and the use of the empty marker account for the two that are
    // missing. As the five boxes all differ, this count together with the search below pairs every
    // square with one box.
    ASSERT_EQ(squares.size(), sizeof boxes / sizeof boxes[0]) << "a use without transform gives nothing";
    for (const Box &b : boxes) {
        SCOPED_TRACE(b.transform);
        bool found = false;
        for (const designtest::Line *l : squares)
            found = found || (near(l->min().x, b.x0) && near(l->min().y, b.y0) && near(l->max().x, b.x1) &&
                              near(l->max().y, b.y1));
        EXPECT_TRUE(found);
    }
    EXPECT_NE(box.log().find("Empty marker: Empty\n"), std::string::npos);
}

// Three designs cover the ways a stencil can be given: a region with its carrier in the new
// layout, the same pair in the old layout, and a midline in the namespaced layout. The first also
// holds the notch and is read both for cutting and in paper mode.
TEST_F(Arvesk, NotchesAndStencils)
{
    // Plain new layout: a notch across the bottom edge with a decoration
    // line over its two ends, and a stencil line on a carrier region.
    // Paper mode takes the region drawn directly in the stencil group.
    std::string stencil = "<g class=\"mark-stencil\">" + polyline(rect(20, 20, 40, 40)) + "<Carrier>" +
                          polyline(rect(20, 20, 40, 40)) + "</Carrier>" +
                          "<g class=\"segment-vis\">" + polyline("10,30 50,30") + "</g></g>";
    Design d;
    d.version = 5;
    // The decoration runs from 44,0 to 40,0, against the direction of the notch. It has to be
    // recognised as lying over the notch's ends all the same.
    d.patterns = {pattern("Vamp#40", "",
                          boundary(rect(0, 0, 100, 50)) + class_group("mark-notch", polyline("40,0 42,3 44,0")) +
                              class_group("mark-decoration", polyline("44,0 40,0")) + stencil)};
    std::string plain = box.write("notch.svg", d.text());
    for (bool paper : {false, true}) {
        SCOPED_TRACE(paper ? "paper mode" : "cutting");
        Model m = paper ? run({"-paper", plain}) : run({plain});
        ASSERT_EQ(m.parts.size(), 1u);
        const designtest::Size &s = m.parts[0].sizes[0];
        const designtest::Line *outline = s.outline();
        ASSERT_TRUE(outline);
        EXPECT_TRUE(has_point(*outline, 42, 3)) << "the notch is spliced into the outline";
        EXPECT_TRUE(has_point(*outline, 40, 0));
        // The two lines left are the outline and the stencil. The notch is no line of its own any
        // more, since its points are now part of the outline.
        EXPECT_EQ(s.lines.size(), 2u) << "the decoration over the notch's ends is gone";
        // The stencil comes out under tool 2 when cutting and under tool 1 in paper mode. The two
        // also differ in shape: the carrier cut to the region in one, the 20 x 20 region itself,
        // with area 400, in the other.
        std::vector<const designtest::Line *> stencils = s.with_tool(paper ? 1 : 2);
        ASSERT_EQ(stencils.size(), 1u);
        if (paper) {
            EXPECT_NEAR(stencils[0]->area(), 400, EPS) << "the region stays whole";
        } else {
            EXPECT_NEAR(stencils[0]->min().x, 20, EPS) << "trimmed to the region";
            // The carrier runs from x 10 to 50 and the region from 20 to 40. The trimmed line is
            // expected to start on the region's edge and to end at 41, one unit past the far edge.
            EXPECT_NEAR(stencils[0]->max().x, 41, EPS);
        }
    }

    // Old layout: the stencil region in an element-vis group, its carrier
    // a "segment-vis" sibling.
    Design old;
    // No version is set on this design. The ToolNumber 1 belongs to the element group; the stencil
    // must still come out under tool 2, with the same ends, 20 and 41, as in the new layout.
    old.patterns = {pattern("Vamp#40", "",
                            boundary(rect(0, 0, 100, 50)) + "<g class=\"element-vis\"><ToolNumber>1</ToolNumber>" +
                                "<g class=\"mark-stencil\">" + polyline(rect(20, 20, 40, 40)) + "</g>" +
                                "<g class=\"segment-vis\">" + polyline("10,30 50,30") + "</g></g>")};
    Model old_model = run({box.write("old.svg", old.text())});
    ASSERT_EQ(old_model.parts.size(), 1u);
    std::vector<const designtest::Line *> old_stencils = old_model.parts[0].sizes[0].with_tool(2);
    ASSERT_EQ(old_stencils.size(), 1u);
    EXPECT_NEAR(old_stencils[0]->min().x, 20, EPS);
    EXPECT_NEAR(old_stencils[0]->max().x, 41, EPS);

    // Namespaced new layout: the stencil midline is read as it is.
    Design ns = d;
    ns.namespaced = true;
    ns.patterns = {pattern("Vamp#40", "",
                           boundary(rect(0, 0, 100, 50)) + "<g class=\"mark-stencil\"><Midline>" +
                               polyline("10,30 50,30") + "</Midline></g>")};
    Model m = run({box.write("midline.svg", ns.text())});
    ASSERT_EQ(m.parts.size(), 1u);
    std::vector<const designtest::Line *> midlines = m.parts[0].sizes[0].with_tool(2);
    ASSERT_EQ(midlines.size(), 1u);
    // The midline keeps its full length from 10 to 50. There is no region and no carrier in this
    // design, so nothing is trimmed from it.
    EXPECT_NEAR(midlines[0]->min().x, 10, EPS);
    EXPECT_NEAR(midlines[0]->max().x, 50, EPS);
}

// Layout, namespace, grading and paper mode must be settled anew for every file on the command
// line. The two designs differ in all of these, so a setting carried over from the first would
// lose the part of the second or change its drill mark.
TEST_F(Arvesk, EachFileIsReadWithItsOwnLayout)
{
    // A namespaced file with graded sizes, then a plain one without: both
    // keep their parts.  "-paper" acts on the files after it.
    Design first;
    first.namespaced = true;
    first.version = 5;
    first.graded = true;
    first.patterns = {pattern("Vamp#40", "", boundary(rect(0, 0, 50, 50)) + class_group("mark-drill", circle(10, 10, 1)))};
    Design second;
    second.version = 5;
    second.model_name = "CD34 DES7";
    second.patterns = {pattern("Quarter#40", "", boundary(rect(0, 0, 60, 60)) + class_group("mark-drill", circle(10, 10, 1)))};
    std::string a = box.write("a.svg", first.text()), b = box.write("b.svg", second.text());
    // The option stands between the files, so the first drill mark becomes a point and the second
    // stays a circle. This test does not call configure(), so the installed min_radius of 0 holds
    // for both.
    Model m = run({a, "-paper", b});
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "Vamp");
    EXPECT_EQ(m.parts[1].name, "Quarter");
    EXPECT_EQ(m.reference, "CD34_7-paper") << "the last file names the model";
    ASSERT_EQ(m.parts[0].sizes[0].with_tool(1).size(), 1u);
    EXPECT_EQ(m.parts[0].sizes[0].with_tool(1)[0]->points.size(), 1u) << "a drill point before -paper";
    ASSERT_EQ(m.parts[1].sizes[0].with_tool(1).size(), 1u);
    EXPECT_GT(m.parts[1].sizes[0].with_tool(1)[0]->points.size(), 1u) << "a circle after -paper";
}

TEST_F(Arvesk, LongPolylinesKeepEveryPoint)
{
    // 20,000 points on a zigzag outline, none of them removable.
    std::string points;
    // The x step is 0.05 and y alternates between 0 and 1, so every point stands far further off
    // its neighbours' line than the simplification tolerance of 0.025. The last zigzag point is at
    // x 19999 * 0.05 = 999.95.
    const int n = 20000;
    for (int i = 0; i < n; ++i)
        points += num(i * 0.05) + "," + num(i % 2 ? 1 : 0) + " ";
    // Closes the outline over the top: up to y 50, back to x 0 and down to the first point.
    points += num((n - 1) * 0.05) + ",50 0,50 0,0";
    Design d;
    d.version = 5;
    d.patterns = {pattern("Long#40", "", boundary(points))};
    Model m = run({box.write("long.svg", d.text())});
    ASSERT_EQ(m.parts.size(), 1u);
    const designtest::Line *outline = m.parts[0].sizes[0].outline();
    ASSERT_TRUE(outline);
    // The first 16384 points end at x 16383 * 0.05 = 819.15. An extent of 999.95 therefore needs
    // the points that come after them.
    EXPECT_NEAR(outline->max().x, (n - 1) * 0.05, EPS) << "the points after 16384 are kept";
}

// A hostile stencil: a C-shaped region a million units wide (a thin band
// along three sides) and a carrier zigzagging 40 times through its empty
// middle.  The file is read at once, and the stencil comes out as it does
// from a copy a thousand times smaller.
TEST_F(Arvesk, HugeStencilRegionsAreReadAtOnce)
{
    // Builds the design for any width w. The band stays 10 wide and the height is w / 2, so the
    // two widths used below differ in the empty space inside the C and not in the number of
    // points.
    auto stencil_design = [&](double w) {
        const double band = 10, h = w / 2;
        std::string region = num(w) + ",0 0,0 0," + num(h) + " " + num(w) + "," + num(h) + " " + num(w) + "," +
                             num(h - band) + " ";
        // The inner edge runs back from the open side to x 10 in 40 equal stretches. At k = 0 the
        // point is w, h - 10, which repeats the one just written, and at k = 40 it is the inner
        // corner above 10,10.
        for (int k = 0; k <= 40; ++k)
            region += num(band + (w - band) * (40 - k) / 40) + "," + num(h - band) + " ";
        region += num(band) + "," + num(band) + " " + num(w) + "," + num(band) + " " + num(w) + ",0";
        std::string carrier;
        // For w = 1000 the points run from x 40 to x 820 with y alternating between 100 and 400.
        // The empty middle spans y 10 to 490 from x 10 on, so the zigzag stays clear of the band.
        // The last point, at twice the width, leaves through the open side.
        for (int k = 0; k < 40; ++k)
            carrier += num(w * (2 + k) / 50) + "," + num(k % 2 ? 0.4 * w : 0.1 * w) + " ";
        carrier += num(2 * w) + "," + num(h / 2);
        Design d;
        d.version = 5;
        // The boundary stands 10 outside the C on every side. Once moved to the origin it measures
        // w + 20 by w / 2 + 20, which are the corner coordinates the check below asks for.
        d.patterns = {pattern("Vamp#40", "",
                              boundary(rect(-10, -10, w + 10, h + 10)) + "<g class=\"mark-stencil\">" +
                                  polyline(region) + "<Carrier>" + polyline(region) + "</Carrier>" +
                                  "<g class=\"segment-vis\">" + polyline(carrier) + "</g></g>")};
        return d.text();
    };
    // The zigzag never meets the band (a small copy's step-by-step walk
    // keeps nothing): each model holds its outline alone, whole.
    for (double w : {1000.0, 1e6}) {
        SCOPED_TRACE(w);
        box.clear_log();
        Model m = run({box.write("c.svg", stencil_design(w))});
        ASSERT_EQ(m.parts.size(), 1u);
        const designtest::Size &s = m.parts[0].sizes[0];
        ASSERT_EQ(s.lines.size(), 1u);
        ASSERT_TRUE(s.outline());
        // Exact comparison works here because the corners are whole numbers, which a double holds
        // exactly even at a million units.
        for (const point3d &p : s.outline()->points)
            EXPECT_TRUE((p.x == 0 || p.x == w + 20) && (p.y == 0 || p.y == w / 2 + 20)) << p.x << "," << p.y;
        EXPECT_EQ(box.log().find("too complex"), std::string::npos);
    }
}

// A hostile stencil of another shape: a comb of thin teeth (0.3 wide, 2
// apart) crossed to and fro by a carrier whose whole steps pass between the
// teeth.  A comb of 200 teeth comes out as a small copy does; in a file of
// two combs of 2,500 teeth crossed 4,000 times (some 700 KB) trimming each
// takes more than its group's work, and the stencil lines stay whole.
TEST_F(Arvesk, CombStencilRegionsAreReadAtOnce)
{
    // Builds as many parts as asked for, all with the same comb and carrier. The teeth set the
    // size of the region, the passes that of the carrier, and the work of trimming grows with
    // both.
    auto comb_design = [&](int teeth, int passes, int parts) {
        const double w = 2 * teeth + 2;
        std::string region = "0,0 " + num(w) + ",0 " + num(w) + ",10 ";
        // The comb is written from its right end to its left, four points for each tooth. Tooth k
        // fills x 2k + 1.35 to 2k + 1.65, so no whole number lies inside a tooth: the first spans
        // 1.35 to 1.65, the next 3.35 to 3.65.
        for (int k = teeth - 1; k >= 0; --k) {
            std::string left = num(2 * k + 1.35), right = num(2 * k + 1.65);
            region += right + ",10 " + right + ",1000 " + left + ",1000 " + left + ",10 ";
        }
        region += "0,10 0,0";
        std::string carrier;
        // Even passes run from -10 to w + 10 and odd ones back, so the carrier is one line that
        // turns outside the comb. Both ends are whole numbers, so steps of one unit land on whole
        // x values, between the teeth. The heights stay from 20 to below 980, above the bar of the
        // comb and below the tips of the teeth.
        for (int k = 0; k < passes; ++k) {
            std::string y = num(20 + 960.0 * k / passes);
            std::string from = k % 2 ? num(w + 10) : "-10", to = k % 2 ? "-10" : num(w + 10);
            carrier += from + "," + y + " " + to + "," + y + " ";
        }
        Design d;
        d.version = 5;
        for (int p = 0; p < parts; ++p)
            d.patterns.push_back(pattern("Comb" + std::to_string(p) + "#40", "",
                                         boundary(rect(-20, -20, w + 20, 1020)) + "<g class=\"mark-stencil\">" +
                                             polyline(region) + "<Carrier>" + polyline(region) + "</Carrier>" +
                                             "<g class=\"segment-vis\">" + polyline(carrier) + "</g></g>"));
        return d.text();
    };
    // The exact log line expected when a stencil is not trimmed. It names the part by its full id,
    // with the size.
    auto spent = [](const std::string &id) { return "Stencil marks of part id='" + id + "' too complex to trim: left whole\n"; };
    box.clear_log();
    Model small = run({box.write("small.svg", comb_design(20, 4, 1))});
    Model middle = run({box.write("middle.svg", comb_design(200, 50, 1))});
    EXPECT_EQ(box.log().find("too complex"), std::string::npos);
    ASSERT_EQ(small.parts.size(), 1u);
    ASSERT_EQ(middle.parts.size(), 1u);
    // The carrier passes between the teeth: nothing of it is kept.
    EXPECT_TRUE(small.parts[0].sizes[0].with_tool(2).empty());
    EXPECT_TRUE(middle.parts[0].sizes[0].with_tool(2).empty());

    // Two parts of 2,500 teeth crossed 4,000 times: each takes more than
    // its own group's work.  Both keep their stencil lines whole, as paper
    // mode reads them; the log names both, and standard error says so once.
    std::string huge_text = comb_design(2500, 4000, 2);
    // Guards the point of the test: if the generator came to write a much smaller file, the limit
    // on the work might not be reached.
    EXPECT_GT(huge_text.size(), 200000u);
    std::string huge_file = box.write("huge.svg", huge_text);
    box.clear_log();
    // This goes through box.run() because the test needs the standard error of the run, which
    // run() does not hand back. The output has its own name, so the paper run below does not
    // replace it.
    Result r = box.run("arvesk", {huge_file, "-o", box.file("huge.vmd")});
    ASSERT_EQ(r.status, 0) << box.log();
    Model huge = read_model(VmdXml(box.file("huge.vmd")));
    Model paper = run({"-paper", huge_file});
    ASSERT_EQ(huge.parts.size(), 2u);
    ASSERT_EQ(paper.parts.size(), 2u);
    for (size_t p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        std::vector<const designtest::Line *> whole = huge.parts[p].sizes[0].with_tool(2);
        std::vector<const designtest::Line *> paper_lines = paper.parts[p].sizes[0].with_tool(1);
        ASSERT_EQ(whole.size(), 1u);
        ASSERT_EQ(paper_lines.size(), 1u);
        // A stencil left whole must equal, number for number, what paper mode reads from the same
        // file. Only the tool differs, 2 against 1.
        EXPECT_TRUE(same_points(whole[0]->points, paper_lines[0]->points));
    }
    const std::string log = box.log();
    EXPECT_NE(log.find(spent("Comb0#40")), std::string::npos);
    EXPECT_NE(log.find(spent("Comb1#40")), std::string::npos);
    size_t first = r.err.find("warning");
    ASSERT_NE(first, std::string::npos) << r.err;
    // The two parts are gathered into a single warning with a count, so a file with many such
    // parts would not flood standard error. The log is where each one is named.
    EXPECT_EQ(r.err.find("warning", first + 1), std::string::npos) << "one warning line: " << r.err;
    EXPECT_NE(r.err.find("2 part(s)"), std::string::npos) << r.err;
}

// The whole content of path, gzip-compressed into gz_path.
void gzip_file(const std::string &path, const std::string &gz_path)
{
    // The ASSERTs below end this function and not the test that called it. The test would go on
    // with a missing or incomplete gz file and report the failure of the run as well.
    std::string text = importer_test::read_text(path);
    gzFile out = gzopen(gz_path.c_str(), "wb6");
    ASSERT_TRUE(out);
    ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    // gzclose() writes out what zlib still holds, so an error in the last part of the file shows
    // up here and not in gzwrite().
    ASSERT_EQ(gzclose(out), Z_OK);
}

// A design of ordinary stencils (wavy rings, U-shaped regions with a
// carrier that wanders in the U's notch) gives one model whether it is
// read from its file, from standard input or gzipped: every stencil is
// trimmed, as the step-by-step walk trims it.
TEST_F(Arvesk, OrdinaryStencilsAreTrimmedAlikeHoweverTheFileComesIn)
{
    using namespace stencil_designs;
    const std::vector<point3d> u = u_region();
    std::string patterns;
    for (int p = 0; p < 30; ++p)
        patterns += wavy_pattern(p);
    for (int p = 0; p < 12; ++p)
        patterns += u_pattern(p, u);
    std::string path = box.write("design.svg", design(patterns));
    gzip_file(path, box.file("design.svg.gz"));
    // The output file has to be the last argument of every way, because the loop finds the model
    // through args.back(). Ways that name an input file get an empty standard input, so the design
    // cannot reach them by that road.
    struct Way {
        const char *what;
        std::vector<std::string> args;
        std::string input;
    } ways[] = {
        {"by path", {path, "-o", box.file("path.vmd")}, "/dev/null"},
        {"from standard input", {"-o", box.file("stdin.vmd")}, path},
        {"gzipped", {box.file("design.svg.gz"), "-o", box.file("gz.vmd")}, "/dev/null"},
        {"gzipped, from standard input", {"-o", box.file("gz-stdin.vmd")}, box.file("design.svg.gz")},
    };
    std::string first;
    for (const Way &way : ways) {
        SCOPED_TRACE(way.what);
        box.clear_log();
        Result r = box.run("arvesk", way.args, way.input);
        ASSERT_EQ(r.status, 0) << box.log();
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_EQ(box.log().find("too complex"), std::string::npos);
        std::string text = comparable_model_text(way.args.back());
        // The first way sets the text that the others are held against, so its own comparison
        // below is trivially true.
        if (first.empty())
            first = text;
        // The comparison is made inside EXPECT_TRUE so that a difference does not print two whole
        // models.
        EXPECT_TRUE(text == first) << "the same model text";
    }

    // Point for point: a wavy pattern and a U pattern against their twins,
    // whose stencils are the step-by-step walk's lines read in paper mode.
    Model cut = read_model(VmdXml(box.file("path.vmd")));
    // The twins hold the expected lines as their stencils, and paper mode reads stencils without
    // trimming them. This makes the expected result pass through the same reading and writing as
    // the trimmed one, so the points can be compared exactly.
    Model twins = run({"-paper", box.write("twins.svg", design(wavy_pattern(7, true) + u_pattern(5, u, true)))});
    for (const char *name : {"W7", "U5"}) {
        SCOPED_TRACE(name);
        const designtest::Part *trimmed = cut.part(name), *twin = twins.part(name);
        ASSERT_TRUE(trimmed && twin);
        std::vector<const designtest::Line *> got = trimmed->sizes[0].with_tool(2);
        std::vector<const designtest::Line *> want = twin->sizes[0].with_tool(1);
        ASSERT_EQ(got.size(), std::string(name) == "W7" ? 2u : 1u);
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            // A result of two points would be a plain straight segment. More than two shows that
            // the comparison is made on lines that follow the carrier's bends.
            EXPECT_GT(got[k]->points.size(), 2u);
            EXPECT_TRUE(same_points(got[k]->points, want[k]->points)) << k;
        }
    }
}

// A hostile stencil group: 750 regions and 1,500 copies of one carrier.
// The carriers are read and cleaned once for all the regions, well within
// the group's work, and each region is trimmed as it is when the
// group holds it alone; the repeated copies fill the log only a few dozen
// times.
TEST_F(Arvesk, RegionsSharingManyCarriersAreTrimmedAsAlone)
{
    using namespace stencil_designs;
    const int regions = 750, copies = 1500;
    std::string text = shared_carriers_design(regions, copies);
    EXPECT_GT(text.size(), 100000u);
    box.clear_log();
    Result r = box.run("arvesk", {box.write("shared.svg", text), "-o", box.file("shared.vmd")});
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
    const std::string log = box.log();
    EXPECT_EQ(log.find("too complex"), std::string::npos);
    size_t repeats = 0;
    // The searched text ends in a newline. The summary line checked below quotes the same warning,
    // but there a quotation mark follows it, so the summary is not counted as one more repeat.
    for (size_t at = log.find("Warning: Removing a repeated line !\n"); at != std::string::npos;
         at = log.find("Warning: Removing a repeated line !\n", at + 1))
        ++repeats;
    EXPECT_EQ(repeats, 30u);
    // The log holds 30 of the warnings and one line for the remaining 719, which makes 749 in all.
    EXPECT_NE(log.find("Warning: 719 more warnings like \"Warning: Removing a repeated line !\" not written\n"),
              std::string::npos);

    Model all = read_model(VmdXml(box.file("shared.vmd")));
    ASSERT_EQ(all.parts.size(), 1u);
    std::vector<const designtest::Line *> stencils = all.parts[0].sizes[0].with_tool(2);
    ASSERT_EQ(stencils.size(), static_cast<size_t>(regions));
    // Both ends of the range, their neighbours and one from the middle stand for all 750 regions,
    // as each of them costs a whole run of the program.
    for (int k : {0, 1, 374, 748, 749}) {
        SCOPED_TRACE(k);
        Model one = run({box.write("one.svg", shared_carriers_design(regions, copies, k))});
        ASSERT_EQ(one.parts.size(), 1u);
        std::vector<const designtest::Line *> alone = one.parts[0].sizes[0].with_tool(2);
        ASSERT_EQ(alone.size(), 1u);
        ASSERT_EQ(alone[0]->points.size(), 2u) << "trimmed to the square";
        // The line is searched for among all the stencils, so the test does not depend on the
        // order in which the regions are written to the model.
        bool found = false;
        for (const designtest::Line *l : stencils)
            found = found || same_points(l->points, alone[0]->points);
        EXPECT_TRUE(found);
    }
}

// The same points, or the same points the other way round.
bool same_line_either_way(const std::vector<point3d> &a, std::vector<point3d> b)
{
    // b is taken by value, so it can be turned round here without touching the caller's points.
    // The comparison is exact in both directions.
    if (same_points(a, b))
        return true;
    std::reverse(b.begin(), b.end());
    return same_points(a, b);
}

double length_of(const std::vector<point3d> &points)
{
    // An empty list or a single point gives 0. Starting at 1 keeps i - 1 in range without
    // subtracting from an unsigned size.
    double total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += distance2(points[i - 1], points[i]);
    return total;
}

// A line drawn as steps shorter than the join margin, one two-point
// polyline each, listed in order, last first or shuffled: as a stencil's
// carrier it is trimmed across the region, as a decoration it is one line,
// and both are the same whatever the order.
TEST_F(Arvesk, FineStepsJoinIntoTheirLineInAnyOrder)
{
    using namespace stencil_designs;
    // The points of the line before it is cut into steps. Its length is the measure for both uses
    // of it below.
    const std::vector<point3d> line = fine_wavy_points();
    const double drawn = length_of(line);
    for (bool stencil : {true, false}) {
        SCOPED_TRACE(stencil ? "stencil carrier" : "decoration");
        // Declared inside the outer loop, so the carrier and the decoration each have their own
        // reference. Order 0 must stay the first in the list below, because the other two are
        // compared with what it leaves here.
        std::vector<point3d> first;
        for (int order : {0, 1, 2}) {
            SCOPED_TRACE(order == 0 ? "in order" : order == 1 ? "last first" : "shuffled");
            box.clear_log();
            Model m = run({box.write("fine.svg", stencil ? fine_carrier_design(order) : fine_decoration_design(order))});
            ASSERT_EQ(m.parts.size(), 1u);
            EXPECT_EQ(box.log().find("too complex"), std::string::npos);
            std::vector<const designtest::Line *> lines = m.parts[0].sizes[0].with_tool(stencil ? 2 : 1);
            ASSERT_EQ(lines.size(), 1u);
            const std::vector<point3d> &got = lines[0]->points;
            if (stencil) {
                // The region runs from x 10 to 110 (30 to 130 once the part
                // is moved to the origin); the carrier crosses it whole.
                EXPECT_LT(lines[0]->min().x, 30.01);
                EXPECT_GT(lines[0]->max().x, 129.99);
                // The region covers 100 of the 120 units the line runs in x, so that share of the
                // drawn length is expected. It is an estimate, since the waves at the two cut ends
                // need not share out evenly, hence a tolerance of 3 against 0.2 for the uncut
                // decoration.
                EXPECT_NEAR(length_of(got), drawn * 100 / 120, 3);
            } else {
                // A join that went back over steps already taken would add their length, so the
                // upper side of this tolerance matters as much as the lower.
                EXPECT_NEAR(length_of(got), drawn, 0.2) << "simplified a little, never doubled back";
            }
            if (order == 0)
                first = got;
            else
                EXPECT_TRUE(same_line_either_way(got, first));
        }
    }
}

// A hostile stencil group (a fan of 2,000 carriers between the same two
// ends) in three sizes of one part, before or after ordinary ones: it is
// left whole within its own work, every ordinary stencil is trimmed alike
// in both orders, and standard error counts one part.
TEST_F(Arvesk, EachStencilGroupIsJudgedOnItsOwn)
{
    using namespace stencil_designs;
    // The three fans are sizes 38, 39 and 40 of one part. The log must name three ids, while
    // standard error counts parts and must say 1.
    std::string fans, ordinary;
    for (double size : {38.0, 39.0, 40.0})
        fans += fan_pattern(10, 2000, "Fan", size);
    for (int p = 0; p < 8; ++p)
        ordinary += wavy_pattern(p);
    std::string texts[2];
    // The loop value is also the index into texts, so slot 1 holds the run with the fans first and
    // slot 0 the run with them last. They are compared after the loop.
    for (int heavy_first : {1, 0}) {
        SCOPED_TRACE(heavy_first ? "heavy group first" : "heavy group last");
        std::string path = box.write("mixed.svg", design(heavy_first ? fans + ordinary : ordinary + fans));
        std::string out = box.file(heavy_first ? "first.vmd" : "last.vmd");
        box.clear_log();
        Result r = box.run("arvesk", {path, "-o", out});
        ASSERT_EQ(r.status, 0) << box.log();
        EXPECT_NE(r.err.find("the stencil marks of 1 part(s)"), std::string::npos) << r.err;
        const std::string log = box.log();
        for (const char *id : {"Fan#38", "Fan#39", "Fan#40"})
            EXPECT_NE(log.find(std::string("Stencil marks of part id='") + id + "' too complex to trim: left whole"),
                      std::string::npos)
                << id;
        // The ordinary patterns are named W0 to W7, so the start of such an id anywhere in the log
        // would mean a message about one of them.
        EXPECT_EQ(log.find("id='W"), std::string::npos) << "no ordinary stencil is left whole";
        Model m = read_model(VmdXml(out));
        for (int p = 0; p < 8; ++p) {
            const designtest::Part *part = m.part("W" + std::to_string(p));
            ASSERT_TRUE(part);
            std::vector<const designtest::Line *> stencils = part->sizes[0].with_tool(2);
            ASSERT_EQ(stencils.size(), 2u);
            for (const designtest::Line *l : stencils)
                EXPECT_LT(l->points.size(), 400u) << "trimmed";
        }
        const designtest::Part *fan = m.part("Fan");
        ASSERT_TRUE(fan);
        ASSERT_EQ(fan->sizes.size(), 3u);
        EXPECT_EQ(fan->sizes[0].with_tool(2).size(), 10u) << "the regions whole";
        // The coordinates are turned into text with the six decimals of std::to_string, so the two
        // orders are compared to that precision. The fans are left out: this is about what they do
        // to the others. The parts used here were checked for null in the loop above.
        std::string text;
        for (int p = 0; p < 8; ++p)
            for (const designtest::Line &l : m.part("W" + std::to_string(p))->sizes[0].lines)
                for (const point3d &q : l.points)
                    text += std::to_string(q.x) + "," + std::to_string(q.y) + " ";
        texts[heavy_first] = text;
    }
    EXPECT_TRUE(texts[0] == texts[1]) << "the ordinary parts are read alike in both orders";
}

// Goes through the ways the command line can end: with the usage text, with a model on standard
// output, with an error for a file that cannot be parsed, and with the design taken from standard
// input.
TEST_F(Arvesk, CommandLineAndBadFiles)
{
    Design d;
    d.version = 5;
    d.patterns = {pattern("Vamp#40", "", boundary(rect(0, 0, 50, 50)))};
    std::string good = box.write("good.svg", d.text());

    // With no arguments at all the program prints its usage and fails, and it does not wait for
    // standard input. Further down, "-o" with a file name is enough to make it read standard
    // input.
    Result usage = box.run("arvesk", {});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(box.log().find("usage: "), std::string::npos);
    EXPECT_NE(box.log().find("[-paper] [infile ... ] [-o outfile]\n"), std::string::npos);

    Result plain = box.run("arvesk", {good});
    ASSERT_EQ(plain.status, 0);
    // With no "-o" the model goes to standard output. The text itself is parsed here, not a file,
    // so compressed output or a stray message mixed into it would fail the check.
    VmdXml doc(plain.out, true);
    ASSERT_TRUE(doc.ok()) << "plain XML on standard output";
    EXPECT_EQ(doc.of_class("part").size(), 1u);

    struct Bad {
        const char *what;
        std::string text;
        std::string message;
    };
    const Bad bads[] = {
        {"not XML", "this is not <svg", "Error parsing document '%s'\n"},
        {"empty", "", "Error parsing document '%s'\n"},
    };
    for (const Bad &bad : bads) {
        SCOPED_TRACE(bad.what);
        std::string file = box.write("bad.svg", bad.text);
        std::string out = box.file("bad.vmd");
        box.clear_log();
        // The good file comes first, so the run already has a part when it meets the bad one. It
        // must still end with status 1 and write no model, not even one holding the good part.
        Result r = box.run("arvesk", {good, file, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists(out));
        std::string message = bad.message;
        // The expected message holds the path, known only once the file is written. The
        // replacement relies on every message in the table containing the placeholder.
        message.replace(message.find("%s"), 2, file);
        EXPECT_NE(box.log().find(message), std::string::npos) << box.log();
    }
    // No file gave a part: standard input is read.
    std::string from_stdin = box.file("stdin.vmd");
    Result in = box.run("arvesk", {"-o", from_stdin}, good);
    ASSERT_EQ(in.status, 0) << box.log();
    EXPECT_EQ(read_model(VmdXml(from_stdin)).parts.size(), 1u);

    box.clear_log();
    // With nothing after it the option has no file name to take. The good design named before it
    // does not save the run, and nothing may appear on standard output either.
    Result last_o = box.run("arvesk", {good, "-o"});
    EXPECT_EQ(last_o.status, 1) << "a last -o is read as a file";
    EXPECT_NE(box.log().find("Error parsing document '-o'\n"), std::string::npos);
    EXPECT_TRUE(last_o.out.empty());
}

TEST_F(Arvesk, UploadToTheModelServer)
{
    Design d;
    d.version = 5;
    d.patterns = {pattern("Vamp#40", "", boundary(rect(0, 0, 50, 50)))};
    std::string good = box.write("good.svg", d.text());
    // The server is started with the same user name and password that are passed to "-s" below;
    // the two must be changed together.
    model_server_process server("maker", "s3cret!");
    ASSERT_TRUE(server.running());
    // The workplace in the query decides the folder in which the server stores the model, which is
    // where w1 in the path read back below comes from.
    std::string url = server.url() + "/model/putRaw?workplace=w1";
    Result r = box.run("arvesk", {good, "-s", "maker", "s3cret!", url});
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_TRUE(r.out.empty());
    ASSERT_EQ(server.requests().size(), 1u);
    // The whole file is compared, so this also says that exactly one line was logged.
    EXPECT_EQ(read_text(server.folder() + "/user-agents.log"), "trovex.arvesk\n");
    Model m = read_model(VmdXml(server.folder() + "/models/w1/1.vmd"));
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].name, "Vamp");
    EXPECT_EQ(box.log().find("s3cret!"), std::string::npos) << "no password in the log";
}

// Decorative stencils: a 300 mm zig-zag band with its carrier written every
// 0.05 mm (as it runs and turned a quarter round), and windows along one
// stitch line of an element-vis group (300 on a 1 m line of 20,000 points,
// 2,000 on a 2 m line of 40,000).  Every stencil is trimmed, and small
// copies give point for point the lines of the step-by-step walk.
TEST_F(Arvesk, DecorativeStencilsAreTrimmedWhole)
{
    using namespace stencil_designs;
    // These designs are at full size, so they are checked for the number of stencils and the
    // absence of warnings. Their points are compared on the small copies further down.
    struct Full {
        const char *what;
        std::string text;
        size_t stencils;
    } full[] = {
        {"band", zigzag_band_design(false), 1},
        {"band turned", zigzag_band_design(true), 1},
        {"300 windows", windows_design(300, 20000, 1000), 300},
        // The stretches of neighbouring windows a millimetre apart touch:
        // the model joins them into one line.
        {"2,000 windows", windows_design(2000, 40000, 2000), 1},
    };
    for (const Full &f : full) {
        SCOPED_TRACE(f.what);
        box.clear_log();
        Result r = box.run("arvesk", {box.write("full.svg", f.text), "-o", box.file("full.vmd")});
        ASSERT_EQ(r.status, 0) << box.log();
        EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
        EXPECT_EQ(box.log().find("too complex"), std::string::npos);
        Model m = read_model(VmdXml(box.file("full.vmd")));
        ASSERT_EQ(m.parts.size(), 1u);
        EXPECT_EQ(m.parts[0].sizes[0].with_tool(2).size(), f.stencils);
    }

    // Small copies against their twins, whose stencils are the step-by-step
    // walk's lines read in paper mode.
    struct Small {
        const char *what;
        std::string design_text, twin_text;
        size_t stencils;
    } small[] = {
        {"bands 30 long", design(zigzag_band_pattern(30, 3, 5, 1, 0.05, false) + zigzag_band_pattern(30, 3, 5, 1, 0.05, true)),
         design(zigzag_band_pattern(30, 3, 5, 1, 0.05, false, true) + zigzag_band_pattern(30, 3, 5, 1, 0.05, true, true)),
         2},
        {"30 windows", windows_design(30, 2000, 100), design(windows_pattern(30, 2000, 100, true)), 30},
    };
    for (const Small &c : small) {
        SCOPED_TRACE(c.what);
        Model cut = run({box.write("small.svg", c.design_text)});
        Model twins = run({"-paper", box.write("twins.svg", c.twin_text)});
        ASSERT_EQ(cut.parts.size(), twins.parts.size());
        size_t compared = 0;
        for (const designtest::Part &part : cut.parts) {
            SCOPED_TRACE(part.name);
            const designtest::Part *twin = twins.part(part.name);
            ASSERT_TRUE(twin);
            std::vector<const designtest::Line *> got = part.sizes[0].with_tool(2);
            std::vector<const designtest::Line *> want = twin->sizes[0].with_tool(1);
            ASSERT_EQ(got.size(), want.size());
            // Each trimmed line is one of the walk's, each used once.
            std::vector<bool> used(want.size(), false);
            // The trimmed lines can come in another order than the walk's, so each takes the first
            // equal line that is still free. Without the marks in used, two equal trimmed lines
            // could both match one line of the walk and hide another that is missing.
            for (const designtest::Line *g : got) {
                EXPECT_GE(g->points.size(), 2u);
                size_t k = 0;
                while (k < want.size() && (used[k] || !same_points(g->points, want[k]->points)))
                    ++k;
                // Stops the test before used is indexed past its end when no free line matches.
                ASSERT_LT(k, want.size()) << "a trimmed line the walk does not give";
                used[k] = true;
            }
            compared += got.size();
        }
        // Both loops would pass without a single comparison if the two models held no stencils.
        // The total, 2 for the bands and 30 for the windows, makes sure that the lines were there.
        EXPECT_EQ(compared, c.stencils);
    }
}

}  // namespace
