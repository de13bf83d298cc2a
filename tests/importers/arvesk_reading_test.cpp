// arvesk on designs whose reading must stay near-linear in what they hold
// (reading_designs.h, at small counts here): the sizes, lines and markers
// they give and what is said about them; and a named design that gives no
// pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "design_test_support.h"
#include "importer_run_support.h"
#include "reading_designs.h"

namespace {

using namespace importer_test;
using namespace designtest;
namespace rd = reading_designs;

bool near(double a, double b) { return std::fabs(a - b) < 1e-6; }

class ArveskReading : public ::testing::Test {
protected:
    Sandbox box;

    // arvesk on the design text; the model read back.
    Model run(const std::string &text, Result *result = nullptr)
    {
        std::string in = box.write("design.svg", text), out = box.file("design.vmd");
        unlink(out.c_str());
        Result r = box.run("arvesk", {in, "-o", out});
        EXPECT_EQ(r.status, 0) << box.log();
        if (result)
            *result = r;
        return read_model(VmdXml(out));
    }
    // The lines of the only size of the only part, but its outline.
    static std::vector<Line> inner_lines(const Model &m)
    {
        std::vector<Line> out;
        if (m.parts.size() != 1 || m.parts[0].sizes.size() != 1)
            return out;
        for (const Line &l : m.parts[0].sizes[0].lines)
            if (!l.outline())
                out.push_back(l);
        return out;
    }
};

// Patterns of one name and size: each new size is raised by 0.001 past all
// the others, and then every raised one goes as a duplicate of the one
// before it.
TEST_F(ArveskReading, SizesOfOneNameAndSizeAreRaisedThenRemoved)
{
    const int n = 40;
    Model m = run(rd::same_name_and_size(n));
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].name, "Vamp");
    ASSERT_EQ(m.parts[0].sizes.size(), 1u);
    EXPECT_EQ(m.parts[0].sizes[0].size, 40);
    std::string log = box.log();
    EXPECT_EQ(count_of(log, "Removing part Vamp size "), static_cast<size_t>(n - 1));
    EXPECT_NE(log.find("Removing part Vamp size 40.001 duplicated from 40\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Removing part Vamp size 40.039 duplicated from 40.038\n"), std::string::npos) << log;
}

// The search for a size's duplicate starts where the previous one was found
// and goes round the end: 39.95 finds 40.05 there, not 40 before it.
TEST_F(ArveskReading, DuplicateSizesAreFoundFromWhereTheLastWas)
{
    Design d;
    d.version = 5;
    for (const char *size : {"40", "40.1", "39.95", "40.05", "41"})
        d.patterns.push_back(pattern(std::string("P") + size, std::string("<Name>Vamp#") + size + "</Name>",
                                     boundary(rect(0, 0, 50, 50))));
    Model m = run(d.text());
    ASSERT_EQ(m.parts.size(), 1u);
    std::vector<double> sizes;
    for (const Size &s : m.parts[0].sizes)
        sizes.push_back(s.size);
    EXPECT_EQ(sizes, (std::vector<double>{40, 39.95, 41}));
    std::string log = box.log();
    EXPECT_NE(log.find("Removing part Vamp size 40.1 duplicated from 40\n"
                       "Removing part Vamp size 40.05 duplicated from 39.95\n"),
              std::string::npos)
        << log;
}

// Open two-point lines apart from one another stay as they are; so do drill
// marks, one point each.
TEST_F(ArveskReading, OpenLinesAndDrillMarksStayApart)
{
    const int n = 50;
    std::vector<Line> lines = inner_lines(run(rd::open_lines(n)));
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    std::vector<bool> seen(n, false);
    for (const Line &l : lines) {
        ASSERT_EQ(l.points.size(), 2u);
        EXPECT_EQ(l.tool(), 1);
        for (int k = 0; k < n; ++k)
            if (near(l.points[0].x, rd::grid_x(n, k)) && near(l.points[0].y, rd::grid_y(n, k)) &&
                near(l.points[1].x, rd::grid_x(n, k) + 1) && near(l.points[1].y, rd::grid_y(n, k)))
                seen[k] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);

    lines = inner_lines(run(rd::drill_marks(n)));
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    seen.assign(n, false);
    for (const Line &l : lines) {
        ASSERT_EQ(l.points.size(), 1u);
        for (int k = 0; k < n; ++k)
            if (near(l.points[0].x, rd::grid_x(n, k)) && near(l.points[0].y, rd::grid_y(n, k)))
                seen[k] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);
}

// Lines with their ends in one small cell are joined there; nothing of them
// leaves the cell.
TEST_F(ArveskReading, LinesWithTheirEndsInOneCell)
{
    const int n = 30;
    std::vector<Line> lines = inner_lines(run(rd::ends_in_one_cell(n)));
    ASSERT_FALSE(lines.empty());
    size_t points = 0;
    for (const Line &l : lines)
        for (const point3d &p : l.points) {
            ++points;
            EXPECT_TRUE(p.x >= 100 && p.x <= 101 && p.y >= 100 && p.y <= 101) << p.x << " " << p.y;
        }
    EXPECT_GE(points, 2u);
}

// Every use takes the marker of its own id from the table, whatever
// characters the id holds; a use of an id the table lacks gives nothing.
TEST_F(ArveskReading, MarkerUsesTakeTheirOwnMarkers)
{
    const int n = 30;
    std::vector<Line> lines = inner_lines(run(rd::marker_uses(n)));
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    std::vector<bool> seen(n, false);
    for (const Line &l : lines) {
        ASSERT_EQ(l.points.size(), 3u);
        for (int k = 0; k < n; ++k) {
            double x = rd::grid_x(n, k), y = rd::grid_y(n, k) + (n - 1 - k) / 1000.0;
            if (near(l.points[0].x, x) && near(l.points[0].y, y) && near(l.points[1].x, x + 1) &&
                near(l.points[1].y, y) && near(l.points[2].x, x) && near(l.points[2].y, y + 1))
                seen[k] = true;
        }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), n);

    Design d;
    d.version = 5;
    d.markers = "<g id=\"a&quot;]|//*[@id=&apos;b\"><polyline points=\"0,0 4,0 0,4\"/></g>"
                "<g id=\"b\"><polyline points=\"0,0 9,0 0,9\"/></g>";
    d.patterns = {pattern("Vamp#40", "",
                          boundary(rect(0, 0, 50, 50)) +
                              class_group("mark-decoration",
                                          "<use href=\"#a&quot;]|//*[@id=&apos;b\" transform=\"translate(10,10)\"/>"
                                          "<use href=\"#none\" transform=\"translate(20,20)\"/>"))};
    lines = inner_lines(run(d.text()));
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].points.size(), 3u);
    EXPECT_TRUE(near(lines[0].points[1].x, 14) && near(lines[0].points[1].y, 10)) << "the marker of that id only";
    EXPECT_NE(box.log().find("Empty marker: none\n"), std::string::npos);
}

// Patterns sharing an id are each read from their own group, once (a group
// of the id that is no pattern goes with the first of them), and the id is
// named in the log and on standard error.
TEST_F(ArveskReading, PatternsSharingAnIdAreReadOnceEach)
{
    const int n = 5;
    std::string text = rd::shared_id(n);
    const std::string design = "<g id=\"Design\">";
    text.insert(text.find(design) + design.size(),
                "<g id=\"Vamp\"><g class=\"mark-decoration\"><polyline points=\"10,30 20,30\"/></g></g>");
    Result r;
    Model m = run(text, &r);
    ASSERT_EQ(m.parts.size(), 1u);
    ASSERT_EQ(m.parts[0].sizes.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const Size &s = m.parts[0].sizes[static_cast<size_t>(k)];
        EXPECT_EQ(s.size, 36 + k);
        ASSERT_NE(s.outline(), nullptr);
        EXPECT_TRUE(near(s.outline()->max().x, 50 + k)) << "its own boundary";
        std::vector<const Line *> decorations = s.with_tool(1);
        ASSERT_EQ(decorations.size(), k == 0 ? 2u : 1u);
        EXPECT_TRUE(near(decorations.back()->points[0].y, 10 + k / 100.0) ||
                    near(decorations.front()->points[0].y, 10 + k / 100.0));
    }
    EXPECT_NE(box.log().find("Warning: 5 patterns share the id 'Vamp': each is read from its own group\n"),
              std::string::npos)
        << box.log();
    EXPECT_NE(r.err.find("share the id 'Vamp'"), std::string::npos) << r.err;
}

// A named design that gives no pattern ends the run with status 1 and a
// message naming it; standard input is not read in its place, and nothing
// is written.  With no file named, standard input is read.
TEST_F(ArveskReading, ANamedDesignWithoutPatternsEndsTheRun)
{
    Design good;
    good.version = 5;
    good.patterns = {pattern("Vamp#40", "", boundary(rect(0, 0, 50, 50)))};
    std::string on_input = box.write("good.svg", good.text());
    Design none;
    none.version = 5;
    std::string empty = box.write("empty.svg", none.text());
    std::string out = box.file("out.vmd");
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe);
        box.clear_log();
        box.stdout_pipe = pipe;
        Result r = box.run("arvesk", {empty, "-o", out}, on_input);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists(out));
        EXPECT_NE(box.log().find("No part found in document '" + empty + "'\n"), std::string::npos) << box.log();
        EXPECT_NE(r.err.find("arvesk: no part found in '" + empty + "'"), std::string::npos) << r.err;
        EXPECT_EQ(box.log().find("Reading part"), std::string::npos) << "standard input is not read";
    }
    box.stdout_pipe = false;
    Result r = box.run("arvesk", {"-o", out}, on_input);
    ASSERT_EQ(r.status, 0) << box.log();
    EXPECT_EQ(read_model(VmdXml(out)).parts.size(), 1u);
}

}  // namespace
