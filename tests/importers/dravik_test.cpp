// dravik end to end: plain design files of the standard variant written
// here go through the real program; the model file is read back by libxml2
// alone and by the main program's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design_test_support.h"
#include "importer_run_support.h"

namespace {

using namespace importer_test;
using namespace designtest;

// Meant for coordinates that are only moved on their way through the program; values taken from a
// circle drawn as chords get a wider tolerance of their own, such as 0.01 below.
const double EPS = 1e-6;

// Picks one line out of several by its measures, where an EXPECT_NEAR would fail on the lines that
// are passed over.
bool near(double a, double b, double tolerance = 1e-3) { return std::fabs(a - b) < tolerance; }

// The standard variant separates every number by blanks.
std::string blank_rect(double x0, double y0, double x1, double y1)
{
    // The commas of the points list are turned into blanks. A test that wants an outline the
    // standard variant does not read passes the plain rect() text instead.
    std::string points = rect(x0, y0, x1, y1);
    for (char &c : points)
        if (c == ',')
            c = ' ';
    return points;
}

// The points go in as they are given, so the caller decides whether the outline can be read:
// blanks for a good one, commas for the NoOutline case.
std::string standard_boundary(const std::string &points)
{
    return "<g class=\"boundary-complet\">" + polyline(points) + "</g>";
}

class Dravik : public ::testing::Test {
protected:
    Sandbox box;

    // Runs the program with "-o" behind the caller's arguments and reads the result back. A failed
    // run gives an empty Model, so callers must check the number of parts before they index into
    // them.
    Model run(const std::vector<std::string> &args)
    {
        std::vector<std::string> all = args;
        std::string out = box.file("out.vmd");
        // A test may call run() more than once in one sandbox; without this a run that wrote
        // nothing could pass on the file of the run before.
        unlink(out.c_str());
        all.push_back("-o");
        all.push_back(out);
        Result r = box.run("dravik", all);
        EXPECT_EQ(r.status, 0) << box.log();
        if (r.status != 0)
            return Model();
        Model m = read_model(VmdXml(out));
        EXPECT_TRUE(m.ok);
        EXPECT_EQ(m.polylines, m.referenced);
        return m;
    }
};

TEST_F(Dravik, PatternsClassGroupsAndTools)
{
    Design d;
    d.model_name = "AB12 DES3";
    // The rectangle is 200 by 100, hence the area of 20000 expected below. Its corner lies at 10,
    // 10 and the part is moved to put that corner at 0, 0, so written coordinates come back less
    // 10.
    const std::string outline = standard_boundary(blank_rect(10, 10, 210, 110));
    // The ids end in "#40" but the parts are looked up without it. Vamp also carries a SizeName of
    // 41.5, and that is the size it must get, not the 40 of its id.
    d.patterns = {
        pattern("Vamp#40",
                "<GradingInfo SizeName=\"41.5\"/><DirectionVector>1, 0</DirectionVector><Leather>Calf</Leather>"
                "<LeftRight LeftPiecesPerShoe=\"1\" RightPiecesPerShoe=\"1\"/>",
                outline + class_group("hole-gen", polyline("20 30 40 50")) +
                    class_group("hole-drill", polyline("20,30 40,50")) +
                    class_group("hole-stencil", polyline(blank_rect(60, 20, 70, 30))) +
                    class_group("mark-notch", polyline("80 10 80 14")) +
                    class_group("mark-drill", circle(110, 60, 5))),
        pattern("Quarter#40", "<LeftRight LeftPiecesPerShoe=\"2\" RightPiecesPerShoe=\"1\"/>", outline),
        pattern("It's \"Toe\"#40", "", outline),
        pattern("NoOutline#40", "", standard_boundary(rect(10, 10, 210, 110)) +
                                        class_group("hole-gen", polyline("20 30 40 50"))),
        pattern("Bare#40", "", ""),
    };
    // The messages searched for at the end must come from this run.
    box.clear_log();
    Model m = run({box.write("d.svg", d.text())});
    EXPECT_EQ(m.reference, "AB12 DES3") << "the model name as it stands";
    // A pattern whose boundary is unreadable or missing still gives a part, so NoOutline and Bare
    // count here.
    ASSERT_EQ(m.parts.size(), 5u);

    const designtest::Part *vamp = m.part("Vamp");
    ASSERT_TRUE(vamp);
    EXPECT_EQ(vamp->type, "Calf");
    EXPECT_EQ(vamp->parity, 1);
    EXPECT_DOUBLE_EQ(vamp->mult, 1);
    EXPECT_DOUBLE_EQ(vamp->rotation.x, 1);
    ASSERT_EQ(vamp->sizes.size(), 1u);
    EXPECT_DOUBLE_EQ(vamp->sizes[0].size, 41.5);
    const designtest::Size &s = vamp->sizes[0];
    const designtest::Line *out = s.outline();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->layer, 0);
    EXPECT_NEAR(out->area(), 20000, EPS);
    EXPECT_NEAR(out->min().x, 0, EPS);
    // hole-gen "20 30 40 50": two points, tool 1; hole-drill with commas:
    // nothing.
    std::vector<const designtest::Line *> tool1 = s.with_tool(1);
    ASSERT_EQ(tool1.size(), 1u);
    ASSERT_EQ(tool1[0]->points.size(), 2u);
    // Written as 20 30, less the outline's corner at 10 10.
    EXPECT_NEAR(tool1[0]->points[0].x, 10, EPS);
    EXPECT_NEAR(tool1[0]->points[0].y, 20, EPS);
    // hole-stencil, mark-notch and mark-drill: tool 2.
    std::vector<const designtest::Line *> tool2 = s.with_tool(2);
    ASSERT_EQ(tool2.size(), 3u);
    const designtest::Line *circle_line = nullptr;
    // The stencil rectangle is 10 wide as well, but after the move it runs from 50 to 60 in x and
    // its centre is at 55. Only the test for a centre at 100 (110 less 10) tells the circle from
    // it.
    for (const designtest::Line *l : tool2)
        if (l->closed() && near(l->max().x - l->min().x, 10, 0.01) && near((l->max().x + l->min().x) / 2, 100, 0.01))
            circle_line = l;
    ASSERT_TRUE(circle_line) << "the circle of radius 5 at (100, 50) after the move";
    EXPECT_NEAR((circle_line->max().y + circle_line->min().y) / 2, 50, 0.01);

    const designtest::Part *quarter = m.part("Quarter");
    ASSERT_TRUE(quarter);
    EXPECT_EQ(quarter->parity, 0) << "2 left, 1 right";
    EXPECT_EQ(quarter->type, "*");
    const designtest::Part *toe = m.part("It's \"Toe\"");
    ASSERT_TRUE(toe);
    EXPECT_EQ(toe->parity, 1) << "no LeftRight";
    // With both quote characters in the name, a query quoted with either one would be cut short.
    // The single line is the outline, so it was found under the full id.
    EXPECT_EQ(toe->sizes[0].lines.size(), 1u) << "the id reaches the queries whole";
    const designtest::Part *none = m.part("NoOutline");
    ASSERT_TRUE(none);
    // Its hole-gen line is written with blanks and could be read by itself; it is dropped because
    // the comma-separated outline gave nothing.
    EXPECT_TRUE(none->sizes[0].lines.empty()) << "no outline: no class-group lines";
    // The missing boundary is only reported: run() has already checked that the program ended with
    // status 0.
    EXPECT_NE(box.log().find("Cannot read part 'Bare#40' boundary\n"), std::string::npos);
    EXPECT_NE(box.log().find("Starting trovex...\n"), std::string::npos);

    VmdModel read = read_vmd(box.file("out.vmd"));
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.application, "trovex.arvesk");
    EXPECT_EQ(read.parts.size(), 5u);
}

TEST_F(Dravik, LongPolylinesKeepEveryPoint)
{
    Design d;
    d.model_name = "M";
    std::string points;
    const int n = 20000;
    // The points zigzag between y 0 and 1 while x grows by 0.05, up to 19999 * 0.05 = 999.95. The
    // blank after each pair keeps it apart from the next number.
    for (int i = 0; i < n; ++i)
        points += num(i * 0.05) + " " + num(i % 2 ? 1 : 0) + " ";
    // Three more corners, (999.95, 50), (0, 50) and (0, 0), bring the outline back to its start. A
    // reader that stopped early would miss the largest x, which is what the test looks at.
    points += num((n - 1) * 0.05) + " 50 0 50 0 0";
    d.patterns = {pattern("Long#40", "", standard_boundary(points))};
    Model m = run({box.write("long.svg", d.text())});
    ASSERT_EQ(m.parts.size(), 1u);
    const designtest::Line *outline = m.parts[0].sizes[0].outline();
    ASSERT_TRUE(outline);
    EXPECT_NEAR(outline->max().x, (n - 1) * 0.05, EPS) << "every point of a long polyline is read";
}

TEST_F(Dravik, CommandLineAndBadFiles)
{
    Design d;
    d.model_name = "M";
    d.patterns = {pattern("Vamp#40", "", standard_boundary(blank_rect(0, 0, 50, 50)))};
    std::string good = box.write("good.svg", d.text());
    Design d2;
    d2.model_name = "N";
    d2.patterns = {pattern("Quarter#40", "", standard_boundary(blank_rect(0, 0, 50, 50)))};
    std::string second = box.write("second.svg", d2.text());

    // Asking for help ends with status 1, so it goes through box.run(); the run() of the fixture
    // expects 0.
    Result usage = box.run("dravik", {"--help"});
    EXPECT_EQ(usage.status, 1);
    EXPECT_NE(box.log().find("usage: "), std::string::npos);
    EXPECT_NE(box.log().find(" [infile ... ] [-s user pass server-url]\n"), std::string::npos);

    // The first argument is an input file.
    Model m = run({good, second});
    ASSERT_EQ(m.parts.size(), 2u);
    EXPECT_EQ(m.parts[0].name, "Vamp");
    EXPECT_EQ(m.parts[1].name, "Quarter");
    // Parts follow the order of the files on the command line, while the reference is the model
    // name of the last file read.
    EXPECT_EQ(m.reference, "N");

    // Neither element is closed, so the XML parser refuses the text.
    std::string bad = box.write("bad.svg", "<svg><g id=\"Design\">");
    // A name of its own, since out.vmd already exists from the run above and would make the check
    // for a missing file fail.
    std::string out = box.file("bad.vmd");
    box.clear_log();
    // The good file comes first: even after it has been read, an error in a later file must leave
    // no output file behind.
    Result r = box.run("dravik", {good, bad, "-o", out});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(out));
    EXPECT_NE(box.log().find("Error parsing document '" + bad + "'\n"), std::string::npos);
}

}  // namespace

namespace {

using namespace importer_test;
using namespace designtest;

// The importers take every argument: 40 design files and "-o" after them
// give 40 parts in the output file and nothing on standard output.
TEST(DravikArguments, FortyInputFilesAndTheOutputAfterThem)
{
    Sandbox box;
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) {
        Design d;
        d.model_name = "M";
        // Each file gets a part name of its own, P0 to P39, so the 40 parts cannot be taken for
        // sizes of one part.
        d.patterns = {pattern("P" + std::to_string(i) + "#40", "",
                              "<g class=\"boundary-complet\"><polyline points=\"0 0 50 0 50 50 0 50\"/></g>")};
        args.push_back(box.write("d" + std::to_string(i) + ".svg", d.text()));
    }
    std::string out = box.file("many.vmd");
    args.push_back("-o");
    args.push_back(out);
    Result r = box.run("dravik", args);
    EXPECT_EQ(r.status, 0) << box.log();
    EXPECT_TRUE(r.out.empty());
    Model m = read_model(VmdXml(out));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.parts.size(), 40u);
    // 40 files, "-o" and the output name make 42 arguments, so the last is logged as number 42.
    EXPECT_NE(box.log().find("Arg[42]='" + out + "'\n"), std::string::npos) << box.log();
}

}  // namespace
