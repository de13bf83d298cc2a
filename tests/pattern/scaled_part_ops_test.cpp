// Operations of a graded size: bounding box, outline, piece area, material
// consumption, text point, circles, tool switching, drill points and the
// cutting order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cutting_moves.h"
#include "geometry.h"
#include "prefs.h"
#include "sample_model.h"
#include "scaled_part_ops.h"
#include "test_support.h"

namespace {

using sample::make_line;
using sample::rect;

// A regular polygon approximating a circle, counter-clockwise.
std::vector<point3d> circle(double cx, double cy, double r, int n = 64)
{
    // The first point is not repeated at the end. The closing edge comes from the flags given to
    // make_line, so a circle of n points has exactly n entries.
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.push_back(point3d(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n), 0));
    return p;
}

std::vector<VPolyline *> lines_of(const VScaledPart &s)
{
    // Copies the list's pointers in list order. The size keeps the lines, and the vector only lets
    // a test compare identity and order.
    std::vector<VPolyline *> out;
    col_node *node = s.lines.first;
    for (int i = 0; i < s.lines.count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

TEST(GradedSize, BoundsAndOutline)
{
    VScaledPart size;
    point3d lo, hi;
    // A size without lines still reports a usable box, from (0, 0) to (100, 100), instead of an
    // inverted or empty one.
    size.bounds(lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(0, 0, 0), 0);
    EXPECT_POINT_NEAR(hi, point3d(100, 100, 0), 0);
    EXPECT_EQ(size.markLargestOutline(), nullptr);

    VPolyline *a = make_line(1, 0, {{5, 7, 3}, {9, 12, 3}});
    VPolyline *b = make_line(2, 0, {{6, 8, 0}, {20, 9, 0}});
    size.lines.append(a);
    size.lines.append(b);
    size.bounds(lo, hi);
    // The corners come from different lines and points: x 5 and y 7 from a, x 20 from b, y 12 from
    // a. The z of 3 on line a does not reach the box.
    EXPECT_POINT_NEAR(lo, point3d(5, 7, 0), 0);
    EXPECT_POINT_NEAR(hi, point3d(20, 12, 0), 0);
    EXPECT_EQ(size.markLargestOutline(), a) << "no closed line: the first line";
    size.lines.append(make_line(0, 0, std::vector<point3d>{}));
    size.bounds(lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(0, 0, 0), 0);  // a line without points counts as (0, 0)

    VPolyline *c = make_line(0, LINE_CLOSED_BITS, rect(30, 30, 40, 40));
    VPolyline *d = make_line(0, LINE_FORCED_CLOSED, rect(50, 50, 60, 60));
    // Flags a line that is not the largest, so the count below also proves that marking a new
    // outline removes the old flag.
    b->flags |= LINE_OUTLINE;
    size.lines.append(c);
    size.lines.append(d);
    // Both squares measure 10 x 10 = 100. A line with LINE_FORCED_CLOSED competes like a closed
    // one, so only the list order decides here.
    EXPECT_EQ(size.markLargestOutline(), c) << "the first of equal areas";
    int flagged = 0;
    for (VPolyline *l : lines_of(size))
        flagged += (l->flags & LINE_OUTLINE) != 0;
    EXPECT_EQ(flagged, 1);
    EXPECT_EQ(size.firstOutline(), c);
}

TEST(GradedSize, PieceArea)
{
    // One line added next to the outline. The flags also carry the tool number in their low bits,
    // so LINE_CLOSED_BITS | 3 means closed and cut with tool 3.
    struct Extra {
        std::vector<point3d> points;
        int flags;
    };
    struct Case {
        const char *name;
        std::vector<Extra> extras;
        double area;
    };
    const auto outline = rect(0, 0, 40, 25);  // 1000
    // In the first case the 10 x 5 hole inside is not subtracted, while the 10 x 20 piece beside
    // adds 200 to the outline's 1000. An added piece has to be closed, carry a tool and lie wholly
    // outside the outline. Its direction must not matter, since a clockwise line has a negative
    // signed area.
    const Case cases[] = {
        {"outline, a hole inside and a piece beside",
         {{rect(5, 5, 15, 10), LINE_CLOSED_BITS | 1}, {rect(100, 0, 110, 20), LINE_CLOSED_BITS | 1}},
         1200},
        {"a closed line without tool beside adds nothing", {{rect(100, 0, 110, 20), LINE_CLOSED_BITS}}, 1000},
        {"an open line with a tool beside adds nothing", {{rect(100, 0, 110, 20), 1}}, 1000},
        {"a piece opened by cut leads counts", {{rect(100, 0, 110, 20), LINE_FORCED_CLOSED | 2}}, 1200},
        {"a piece crossing the outline does not count", {{rect(30, 10, 50, 20), LINE_CLOSED_BITS | 1}}, 1000},
        {"a clockwise piece beside counts positive",
         {{{{100, 0, 0}, {100, 20, 0}, {110, 20, 0}, {110, 0, 0}}, LINE_CLOSED_BITS | 3}},
         1200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VScaledPart size;
        size.lines.append(make_line(0, LINE_CLOSED_BITS | 1, outline));
        for (const Extra &e : c.extras)
            size.lines.append(make_line(6, e.flags, e.points));
        EXPECT_DOUBLE_EQ(size.area(), c.area);
        EXPECT_NE(size.firstOutline(), nullptr);
    }
    {
        SCOPED_TRACE("only open lines");
        VScaledPart size;
        VPolyline *first = make_line(0, 1, {{0, 0, 0}, {10, 0, 0}});
        size.lines.append(first);
        size.lines.append(make_line(0, 1, {{0, 5, 0}, {10, 9, 0}}));
        EXPECT_EQ(size.area(), 0);
        // The line was made without this flag, and area() is the only call on the size since then,
        // so the flag was set as a side effect of measuring.
        EXPECT_TRUE(first->flags & LINE_OUTLINE);
    }
    {
        SCOPED_TRACE("the last flagged line is the outline");
        VScaledPart size;
        size.lines.append(make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE, rect(0, 0, 10, 10)));
        size.lines.append(make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE, rect(20, 0, 25, 10)));
        // Only the second rectangle counts, 5 x 10 = 50. The first one measures 100 but is neither
        // the chosen outline nor a line with a tool.
        EXPECT_EQ(size.area(), 50);
    }
    VScaledPart empty;
    EXPECT_EQ(empty.area(), 0);
}

TEST(GradedSize, ConsumptionByMaterialType)
{
    // The preferences are shared by all tests of the program, so their types are copied here and
    // put back at the end of the test.
    col_list saved(0);
    col_node *node = prefs->material_type_list.first;
    for (int i = 0; i < prefs->material_type_list.count; ++i, node = node->next) {
        MaterialType *t = static_cast<MaterialType *>(node->data);
        saved.append(new_material_type(t->name, t->cons_corr));
    }
    // One call of material_consumption: the type table to install, the part's type, the two areas
    // and the result. logged tells whether the message about the missing "*" is expected.
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, double>> types;
        const char *type;
        double area, envelope;
        double expected;
        bool logged;
    };
    // The result is max(area, envelope / 2) * (1 + correction). In the second case half of 3000 is
    // 1500, more than 1000, and 1500 * 1.25 = 1875. In the last case no entry matches, so the
    // larger value, 1200, is returned without correction and the message is logged.
    const Case cases[] = {
        {"the part's own type", {{"*", 0.1}, {"Leather", 0.25}}, "Leather", 1000, 1800, 1250, false},
        {"half the envelope when larger", {{"*", 0.1}, {"Leather", 0.25}}, "Leather", 1000, 3000, 1875, false},
        {"an unknown type takes \"*\"", {{"Lining", 0.5}, {"*", 0.1}}, "Felt", 1000, 1800, 1100, false},
        {"an empty type name takes \"*\"", {{"*", 0.2}}, "", 1000, 0, 1200, false},
        {"names compare exactly", {{"leather", 0.5}, {"*", 0}}, "Leather", 1000, 0, 1000, false},
        {"the first of equal names", {{"A", 0.5}, {"A", 0.9}}, "A", 100, 0, 150, false},
        {"neither the type nor \"*\"", {{"Lining", 0.5}}, "Felt", 1000, 2400, 1200, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        col_list types(0);
        for (const auto &t : c.types)
            types.append(new_material_type(t.first, t.second));
        prefs->setMaterialTypes(&types);
        // The test's own entries are deleted before the calculation, so the result has to come
        // from what the preferences hold themselves.
        while (types.count > 0)
            delete_material_type(static_cast<MaterialType *>(types.removeNode(types.first)));
        LogCapture log;
        EXPECT_DOUBLE_EQ(material_consumption(c.area, c.envelope, c.type), c.expected);
        EXPECT_EQ(log.text() == "Internal error: Material '*' not found\n", c.logged) << log.text();
    }
    prefs->setMaterialTypes(&saved);
    while (saved.count > 0)
        delete_material_type(static_cast<MaterialType *>(saved.removeNode(saved.first)));
}

TEST(GradedSize, TextPoint)
{
    // An outline and the point where its text is expected while no text point is stored.
    struct Case {
        const char *name;
        std::vector<point3d> outline;
        int flags;
        point3d expected;
    };
    // The box centre is tried first. In the U it is (15, 15), inside the notch, and the point
    // halfway from there to the right side, (22.5, 15), is taken instead. When the tried points
    // all fall outside the outline, as in the L and the frame, the result goes back to the box
    // centre.
    const Case cases[] = {
        {"the centre of a rectangle", rect(0, 0, 40, 20), LINE_CLOSED_BITS, point3d(20, 10, 0)},
        {"a U whose centre falls in the notch",
         {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {20, 30, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}},
         LINE_CLOSED_BITS,
         point3d(22.5, 15, 0)},
        {"an L whose right and left are outside",
         {{0, 0, 0}, {40, 0, 0}, {40, 4, 0}, {4, 4, 0}, {4, 40, 0}, {0, 40, 0}},
         LINE_CLOSED_BITS,
         point3d(20, 20, 0)},
        {"a frame with no candidate inside",
         {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {0, 20.1, 0}, {5, 20.1, 0}, {5, 35, 0}, {35, 35, 0},
          {35, 5, 0}, {5, 5, 0}, {5, 19.9, 0}, {0, 19.9, 0}},
         LINE_CLOSED_BITS,
         point3d(20, 20, 0)},
        {"an open outline gives the box centre", {{0, 0, 0}, {30, 0, 0}, {30, 10, 0}}, 0, point3d(15, 5, 0)},
        {"a U opened by a cut lead is still closed",
         {{0, 0, 0}, {30, 0, 0}, {30, 30, 0}, {20, 30, 0}, {20, 10, 0}, {10, 10, 0}, {10, 30, 0}, {0, 30, 0}, {0, 0, 0}},
         LINE_FORCED_CLOSED,
         point3d(22.5, 15, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VScaledPart size;
        size.lines.append(make_line(0, c.flags, c.outline));
        // Starts from a value no case expects, so a call that leaves p untouched fails the check.
        point3d p(-1, -1, -1);
        size.refTextPoint(p, false);
        EXPECT_POINT_NEAR(p, c.expected, 1e-9);
        size.refTextPoint(p, true);
        EXPECT_POINT_NEAR(p, point3d(0, 0, 0), 0);  // only the stored point, which is not set
        size.ref_text_point = point3d(1, 2, 0);
        // A stored point wins over the calculated one, whatever the outline looks like.
        size.refTextPoint(p, false);
        EXPECT_POINT_NEAR(p, point3d(1, 2, 0), 0);
    }
    VScaledPart empty;
    point3d p(5, 5, 5);
    empty.refTextPoint(p, false);
    EXPECT_POINT_NEAR(p, point3d(0, 0, 0), 0);
}

TEST(GradedSize, Transform)
{
    VScaledPart size;
    size.lines.append(make_line(0, LINE_CLOSED_BITS, rect(0, 0, 10, 10)));
    matrix4 m = matrix4::identity();
    // Elements 12 and 13 hold the x and y translation, so the corner (10, 10) moves by (5, -2) to
    // (15, 8).
    m[12] = 5;
    m[13] = -2;
    size.transform(m);
    EXPECT_POINT_NEAR(static_cast<VPolyline *>(size.lines.first->data)->points[2], point3d(15, 8, 0), 1e-12);
    EXPECT_FALSE(size.textPointSet()) << "an unset text point stays unset";
    size.ref_text_point = point3d(1, 1, 0);
    // Now that the text point is set it has to move along with the lines: (1, 1) plus (5, -2)
    // gives (6, -1).
    size.transform(m);
    EXPECT_POINT_NEAR(size.ref_text_point, point3d(6, -1, 0), 1e-12);
}

TEST(GradedSize, AddCircle)
{
    struct Case {
        double radius;
        int max_points;
    };
    // The radii sit on both sides of the places where the point limit changes: 9.99 and 10 for the
    // step from 25 to 50, 49 and 50 for the step from 50 to 100. Radius 600 checks the limit of
    // 200.
    for (const Case &c : {Case{9.99, 25}, Case{10, 50}, Case{49, 50}, Case{50, 100}, Case{600, 200}}) {
        SCOPED_TRACE(c.radius);
        VScaledPart size;
        // This square covers 4,000,000, more than the largest circle of about 1,131,000, so it has
        // to remain the outline in each case.
        size.lines.append(make_line(0, LINE_CLOSED_BITS, rect(-1000, -1000, 1000, 1000)));
        VPolyline *l = size.addCircle(point3d(3, 4, 2), c.radius);
        ASSERT_EQ(size.lines.count, 2);
        EXPECT_EQ(l, size.lines.last()->data);
        EXPECT_LE(l->npts, c.max_points);
        // The lower bound keeps the circle from becoming too coarse. For radius 10 the limit is
        // 50, and 50 / 4 is 12 in integers, so at least 13 points are needed.
        EXPECT_GT(l->npts, c.max_points / 4);
        EXPECT_EQ(l->layer, 6);
        EXPECT_EQ(l->tool(), 1);
        EXPECT_EQ(l->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
        for (int i = 0; i < l->npts; ++i) {
            // The centre is given with z 0 although the points lie at z 2. The check can only hold
            // because distance2 measures in the xy plane.
            EXPECT_NEAR(distance2(l->points[i], point3d(3, 4, 0)), c.radius, 1e-9);
            EXPECT_EQ(l->points[i].z, 2);
        }
        EXPECT_FALSE(l->flags & LINE_OUTLINE) << "the outline is marked again";
    }
    VScaledPart size;
    VPolyline *dot = size.addCircle(point3d(3, 4, 0), 0);
    // Radius 0 gives a drill point: one point, not closed, with the same tool and layer as a real
    // circle.
    EXPECT_EQ(dot->npts, 1);
    EXPECT_FALSE(dot->isClosed());
    EXPECT_EQ(dot->tool(), 1);
    EXPECT_EQ(dot->layer, 6);
    EXPECT_TRUE(dot->flags & LINE_OUTLINE) << "the only line";
}

TEST(GradedSize, SwitchTools)
{
    VScaledPart size;
    // The lines cover the kinds that switchTools tells apart: the outline, a small round hole of
    // radius 2, a round hole of radius 8, a square, an open line and an open line with tool 9.
    VPolyline *outline = make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE | 3, rect(0, 0, 100, 100));
    VPolyline *hole = make_line(6, LINE_CLOSED_BITS | 1, circle(20, 20, 2));
    VPolyline *big_hole = make_line(6, LINE_CLOSED_BITS | 1, circle(50, 50, 8));
    VPolyline *square = make_line(6, LINE_CLOSED_BITS | 3, rect(60, 10, 70, 20));
    VPolyline *open = make_line(1, 2, {{5, 90, 0}, {40, 90, 0}});
    VPolyline *extended = make_line(1, 9, {{5, 80, 0}, {40, 80, 0}});
    for (VPolyline *l : {outline, hole, big_hole, square, open, extended})
        size.lines.append(l);
    // The table is indexed by tool number, so the 1 at index 3 keeps lines that already use tool
    // 3.
    const unsigned char keep_three[6] = {0, 0, 0, 1, 0, 0};
    // As the checks below show, the four numbers are the tools for small round holes, open lines,
    // other closed lines inside and the outline, in that order. The hole of radius 8 is too large
    // for the first group and gets tool 2.
    size.switchTools(4, 5, 2, 1, keep_three);
    EXPECT_EQ(outline->tool(), 3) << "tool 3 is kept, outline included";
    EXPECT_EQ(hole->tool(), 4);
    EXPECT_EQ(big_hole->tool(), 2);
    EXPECT_EQ(square->tool(), 3);
    EXPECT_EQ(open->tool(), 5);
    // Tool 9 lies past the six entries of the keep table, so it must not be looked up there.
    EXPECT_EQ(extended->tool(), 5) << "an extended tool is never kept";
    const unsigned char keep_none[6] = {0, 0, 0, 0, 0, 0};
    // With nothing kept, the outline and the square, which stayed on tool 3 before, now get the
    // tools of their kinds. The outline flag has to survive the change of the tool bits.
    size.switchTools(4, 5, 2, 1, keep_none);
    EXPECT_EQ(outline->tool(), 1);
    EXPECT_EQ(square->tool(), 2);
    EXPECT_TRUE(outline->flags & LINE_OUTLINE);
}

TEST(GradedSize, DrillPointsByToolRadius)
{
    // Entry i belongs to tool i + 1, so tools 1, 2 and 3 have the radii 1, 2 and 2.5. The last two
    // entries are 0 and match no circle here.
    const double radii[5] = {1, 2, 2.5, 0, 0};
    struct Case {
        double r;
        int tool_before;
        int tool_after;  // 0: unchanged
    };
    // Radius 2.4 is nearest to 2.5 and becomes a point of tool 3. Radius 3.1 is 0.6 away from the
    // nearest tool and stays a contour. Radius 2.25 lies midway between tools 2 and 3 and ends
    // with tool 2. The last case fits tool 3 as well but has no tool, so it is left alone.
    for (const Case &c : {Case{2.4, 1, 3}, Case{3.1, 1, 0}, Case{2.25, 2, 2}, Case{1.2, 5, 1}, Case{2.4, 0, 0}}) {
        SCOPED_TRACE(c.r);
        VScaledPart size;
        VPolyline *l = make_line(6, LINE_CLOSED_BITS | c.tool_before, circle(7, 8, c.r, 128));
        size.lines.append(l);
        size.optimizeToolsByRadius(radii);
        if (c.tool_after) {
            // A matching circle shrinks to its centre, which is the drill point. Its flags are not
            // rewritten, so it still reports closed with a single point.
            EXPECT_EQ(l->npts, 1);
            EXPECT_EQ(l->tool(), c.tool_after);
            EXPECT_NEAR(l->points[0].x, 7, 1e-9);
            EXPECT_NEAR(l->points[0].y, 8, 1e-9);
            EXPECT_TRUE(l->isClosed()) << "the flags stay";
        } else {
            EXPECT_EQ(l->npts, 128);
            EXPECT_EQ(l->tool(), c.tool_before);
        }
    }
}

TEST(GradedSize, OffsetOutlineIsCachedPerDistance)
{
    VScaledPart size;
    EXPECT_EQ(size.offsetOutline(2), nullptr) << "no lines, no outline";
    // A clockwise outline: the copy is turned before the offset.
    size.lines.append(make_line(0, LINE_CLOSED_BITS | 1, {{0, 0, 0}, {0, 50, 0}, {100, 50, 0}, {100, 0, 0}}));
    VPolyline *two = size.offsetOutline(2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->save_flag, 0) << "never written";
    // The area is compared with its sign: a positive value means the result runs counter-clockwise
    // although the outline was given clockwise. Growing 100 x 50 by 2 on each side gives 104 x 54.
    EXPECT_NEAR(signed_area(two->npts, two->points), 104.0 * 54.0, 5.0);
    // The comparison is between pointers, so an equal but newly built outline would fail. The
    // caller does not own the result and must not delete it.
    EXPECT_EQ(size.offsetOutline(2), two) << "the same distance answers from the cache";
    VPolyline *five = size.offsetOutline(5);
    ASSERT_NE(five, nullptr);
    // The tolerance also pins down the corners: at distance 5, round ones would lose about 21 of
    // the 6600, far more than the allowed 5.
    EXPECT_NEAR(signed_area(five->npts, five->points), 110.0 * 60.0, 5.0) << "another distance, another outline";
    VScaledPart copy;
    copy = size;
    // The cached outline belongs to one size. Sharing the pointer on assignment would leave two
    // sizes owning the same line.
    EXPECT_EQ(copy.offset_outline, nullptr);
    size = copy;
    EXPECT_EQ(size.offset_outline, nullptr) << "copying into a size drops its cache";
}

// An outline opened by a cut lead is grown, nested in pairs and measured
// as the closed line it stands for; its grown outline holds the leads.
TEST(GradedSize, OutlineOpenedByACutLead)
{
    // lead is a plain function pointer, which the lambdas below convert to because they capture
    // nothing.
    struct Case {
        const char *name;
        void (*lead)(VPolyline *);
    };
    const Case cases[] = {
        {"arc entry and exit outside",
         [](VPolyline *l) {
             point3d d(0, 0, 0);
             l->addArcEntry(-6, M_PI / 2, d);
             // d is set back to zero so that the exit starts from the same value as the entry,
             // whatever the first call leaves in it.
             d = point3d(0, 0, 0);
             l->addArcExit(-6, M_PI / 2, d);
         }},
        {"straight entry and exit", [](VPolyline *l) {
             l->addObliqueEntry(-8, M_PI / 4);
             l->addObliqueExit(-8, M_PI / 4);
         }},
        {"arc entry inside", [](VPolyline *l) {
             point3d d(0, 0, 0);
             l->addArcEntry(5, M_PI, d);
         }},
        {"overcut", [](VPolyline *l) { l->addOvercut(12); }},
    };
    VScaledPart closed;
    closed.lines.append(make_line(0, LINE_CLOSED_BITS | 1, rect(0, 0, 100, 50)));
    // The same rectangle without leads serves as the reference for the consumption of each opened
    // outline.
    const double closed_consumption = closed.consumption();
    ASSERT_GT(closed_consumption, 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VScaledPart size;
        VPolyline *outline = make_line(0, LINE_CLOSED_BITS | 1, rect(0, 0, 100, 50));
        size.lines.append(outline);
        size.lines.append(make_line(6, LINE_CLOSED_BITS | 2, rect(20, 20, 30, 30)));
        size.lines.append(make_line(6, LINE_CLOSED_BITS | 2, rect(70, 20, 80, 30)));
        c.lead(outline);
        // Adding a lead changes the state of the line: isClosed() turns false and
        // LINE_FORCED_CLOSED records that it still stands for a contour. Code that asks only
        // isClosed() would treat it as an open line.
        ASSERT_FALSE(outline->isClosed());
        ASSERT_TRUE(outline->flags & LINE_FORCED_CLOSED);
        EXPECT_EQ(size.markLargestOutline(), outline);

        VPolyline *grown = size.offsetOutline(2);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(grown->isClosed());
        // Only a lower bound is checked, because leads on the outside may make the grown outline
        // larger than 104 x 54.
        EXPECT_GE(std::fabs(signed_area(grown->npts, grown->points)), 104.0 * 54.0 - 5);
        for (int i = 0; i < outline->npts; ++i)
            EXPECT_TRUE(point_in_polygon(outline->points[i], grown->npts, grown->points))
                << "point " << i << " (" << outline->points[i].x << ", " << outline->points[i].y << ")";

        VPolyline *pair = size.pairNestedOutline();
        ASSERT_NE(pair, nullptr);
        EXPECT_TRUE(pair->isClosed());
        delete pair;
        // The leads may change the pair envelope a little, so the consumption has to agree only
        // within 10 percent.
        EXPECT_NEAR(size.consumption(), closed_consumption, 0.1 * closed_consumption);
    }
}

// Small closed squares (one tool) whose first points are the given points.
VPolyline *spot(double x, double y, int tool)
{
    return make_line(6, LINE_CLOSED_BITS | tool, rect(x, y, x + 0.5, y + 0.5));
}

std::vector<point3d> first_points(const VScaledPart &s)
{
    // Reads points[0] of each line, so it must not be used on a size that holds lines without
    // points.
    std::vector<point3d> out;
    for (VPolyline *l : lines_of(s))
        out.push_back(l->points[0]);
    return out;
}

void expect_points(const std::vector<point3d> &got, const std::vector<point3d> &want)
{
    // A failed ASSERT leaves only this helper, not the calling test, and stops the loop from
    // reading past the shorter vector.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_POINT_NEAR(got[i], want[i], 1e-12);
}

// The uncrossing as a plain scan over all pairs of moves: what the grid of
// moves must give on every job.
void uncross_by_plain_scan(std::vector<VPolyline *> &order)
{
    int n = static_cast<int>(order.size());
    auto has_points = [](const VPolyline *l) { return l->npts > 0 && l->points; };
    // A move runs from the first point of one line to the first point of the next. When the moves
    // i to i + 1 and j - 1 to j cross, the lines between them are reversed, which undoes the
    // crossing. A pass without a change ends its round, and n passes limit a round that keeps
    // changing.
    for (int round = 0; round < 3; ++round) {
        for (int pass = 0; pass < n; ++pass) {
            bool changed = false;
            for (int i = 0; i < n - 2; ++i) {
                int tool = order[i]->tool();
                // j starts at i + 3 because for i + 2 both moves would share a line and so always
                // touch. The loop stops at the first line with another tool, so lines are not
                // moved across a tool change.
                for (int j = i + 3; j < n && order[j]->tool() == tool; ++j) {
                    // The four lines are read again for each j, since a reversal replaces the line
                    // at i + 1.
                    VPolyline *a0 = order[i], *a1 = order[i + 1], *b0 = order[j - 1], *b1 = order[j];
                    if (!has_points(a0) || !has_points(a1) || !has_points(b0) || !has_points(b1))
                        continue;
                    point3d x;
                    if (segment_intersection(a0->points[0], a1->points[0], b0->points[0], b1->points[0], x)) {
                        // Reverses positions i + 1 to j - 1 and leaves both ends in place. With i
                        // = 1 and j = 4, the order A B C D E becomes A B D C E.
                        std::reverse(order.begin() + i + 1, order.begin() + j);
                        changed = true;
                    }
                }
            }
            if (!changed)
                break;
        }
    }
}

TEST(GradedSize, CuttingOrderUncrossingMatchesThePlainScan)
{
    // Seeded jobs: first points on a coarse lattice (shared points, touching
    // and collinear moves) or anywhere, runs of two tools, lines without
    // points, and now and then a point that is not finite.
    std::mt19937 gen(54);
    // Gives a number from 0 to m - 1, so m has to be positive. The fixed seed lets a failing job
    // be run again.
    auto below = [&](int m) { return static_cast<int>(gen() % static_cast<unsigned>(m)); };
    const double inf = std::numeric_limits<double>::infinity();
    for (int job = 0; job < 360; ++job) {
        SCOPED_TRACE("job " + std::to_string(job));
        // The first 300 jobs have 4 to 43 lines, the last 60 up to 153, so that longer runs are
        // covered without making the whole test slow.
        const int n = 4 + below(job < 300 ? 40 : 150);
        const bool lattice = job % 2 == 0;
        const int tools = 1 + job % 3;
        std::vector<std::unique_ptr<VPolyline>> lines;
        for (int k = 0; k < n; ++k) {
            // Most lines get tool 1. With more than one tool allowed, about one line in eight
            // draws a tool anew, which breaks the order into runs.
            int tool = 1 + (tools > 1 && below(8) == 0 ? below(tools) : 0);
            if (below(30) == 0) {
                lines.emplace_back(make_line(0, tool, std::vector<point3d>{}));
                continue;
            }
            point3d p = lattice ? point3d(below(8), below(8), below(5) == 0 ? 1 : 0)
                                : point3d(gen() / 4294967296.0 * 100, gen() / 4294967296.0 * 100, 0);
            if (job % 37 == 5 && below(20) == 0)
                p.x = below(2) ? inf : std::nan("");
            // The second point only makes the line a real one. The moves use first points alone,
            // so it has no influence on the uncrossing.
            lines.emplace_back(make_line(0, tool, {p, point3d(p.x + 1, p.y, p.z)}));
        }
        std::vector<VPolyline *> want, got;
        for (auto &l : lines)
            want.push_back(l.get());
        got = want;
        uncross_by_plain_scan(want);
        uncross_cutting_moves(got);
        // Compares pointers, so the faster version has to make the same reversals with the same
        // final order, not just reach an order without crossings.
        ASSERT_EQ(got, want);
    }
}

TEST(GradedSize, CuttingOrder)
{
    {
        SCOPED_TRACE("two lines stay as they are");
        VScaledPart size;
        VPolyline *a = make_line(0, 1, {{10, 0, 0}, {0, 0, 0}});
        VPolyline *b = spot(0, 0, 1);
        size.lines.append(a);
        size.lines.append(b);
        // The end of a is nearer to the start than its first point, yet with only two lines
        // neither the order nor the direction may change.
        size.sortLinesForCutting();
        EXPECT_EQ(lines_of(size), (std::vector<VPolyline *>{a, b}));
        EXPECT_EQ(a->points[0].x, 10);
    }
    {
        SCOPED_TRACE("nearest first point from the box minimum");
        VScaledPart size;
        for (auto p : {point3d(20, 0, 0), point3d(0, 0, 0), point3d(10, 1, 0)})
            size.lines.append(spot(p.x, p.y, 1));
        // The box minimum is (0, 0). From there the chain takes (0, 0), then (10, 1) and then (20,
        // 0), whatever the order in the list.
        size.sortLinesForCutting();
        expect_points(first_points(size), {{0, 0, 0}, {10, 1, 0}, {20, 0, 0}});
    }
    {
        SCOPED_TRACE("tools in the order they first appear");
        VScaledPart size;
        size.lines.append(spot(50, 0, 2));
        size.lines.append(spot(0, 0, 1));
        size.lines.append(spot(40, 0, 2));
        size.lines.append(spot(1, 0, 1));
        // Tool 2 comes first because the first line uses it, although (0, 0) is nearer. Its lines
        // run from 40 to 50. The position is carried over to tool 1, which is why (1, 0) comes
        // before (0, 0).
        size.sortLinesForCutting();
        expect_points(first_points(size), {{40, 0, 0}, {50, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    }
    {
        SCOPED_TRACE("a crossing move is undone");
        VScaledPart size;
        for (auto p : {point3d(4, 9, 0), point3d(4, 2, 0), point3d(0, 5, 0), point3d(5, 5, 0), point3d(2, 6, 0)})
            size.lines.append(spot(p.x, p.y, 1));
        // The start is the box minimum (0, 2), from which (0, 5) is 3 away and (4, 2) is 4 away,
        // so the chain begins with (0, 5).
        size.sortLinesForCutting();
        // Chaining gives (0,5) (2,6) (5,5) (4,2) (4,9), whose move (2,6)-(5,5)
        // crosses (4,2)-(4,9).
        expect_points(first_points(size), {{0, 5, 0}, {2, 6, 0}, {4, 2, 0}, {5, 5, 0}, {4, 9, 0}});
    }
    {
        SCOPED_TRACE("open lines turn towards the next, frozen ones never");
        VScaledPart size;
        VPolyline *near_end = make_line(0, 1, {{30, 0, 0}, {1, 0, 0}});
        VPolyline *frozen = make_line(0, 1 | LINE_FROZEN_ENTRY, {{60, 0, 0}, {31, 0, 0}});
        VPolyline *last = make_line(0, 1, {{61, 0, 0}, {90, 0, 0}});
        size.lines.append(frozen);
        size.lines.append(last);
        size.lines.append(near_end);
        // The start is (1, 0), the end of near_end, which is turned and then ends at 30. From
        // there the frozen line's first point at 60 is nearer than 61. The frozen line ends at 31,
        // and last follows.
        size.sortLinesForCutting();
        EXPECT_EQ(lines_of(size), (std::vector<VPolyline *>{near_end, frozen, last}));
        EXPECT_EQ(near_end->points[0].x, 1) << "reversed: its end was the nearer";
        EXPECT_EQ(frozen->points[0].x, 60) << "frozen: never reversed";
        EXPECT_EQ(last->points[0].x, 61);
    }
    {
        SCOPED_TRACE("a contour opened by a cut lead keeps its direction");
        VScaledPart size;
        // A hole with an inside lead-in from (15, 15) and lead-out to
        // (14, 15): its last point is the nearer to the start.
        VPolyline *led = make_line(6, LINE_FORCED_CLOSED | 1,
                                   {{15, 15, 0.1}, {20, 10, 0}, {20, 20, 0}, {10, 20, 0}, {10, 10, 0}, {20, 10, 0},
                                    {14, 15, 0.1}});
        size.lines.append(spot(0, 0, 1));
        size.lines.append(spot(30, 30, 1));
        size.lines.append(led);
        // The line has LINE_FORCED_CLOSED but not the closed bits, so the sorting must check that
        // flag before it may turn a line that seems open.
        size.sortLinesForCutting();
        EXPECT_EQ(led->points[0].x, 15) << "never turned: its lead-in stays first";
        EXPECT_EQ(led->points[led->npts - 1].x, 14);
        expect_points(first_points(size), {{0, 0, 0}, {15, 15, 0.1}, {30, 30, 0}});
    }
    {
        SCOPED_TRACE("lines without points do not stop the chaining");
        VScaledPart size;
        size.lines.append(make_line(0, 1, std::vector<point3d>{}));
        size.lines.append(spot(5, 5, 1));
        size.lines.append(make_line(0, 2, std::vector<point3d>{}));
        size.lines.append(spot(1, 1, 1));
        size.sortLinesForCutting();
        // Only the number of lines is checked: each one must still be in the list, but where the
        // lines without points end up is left open.
        EXPECT_EQ(size.lines.count, 4);
    }
}

}  // namespace
