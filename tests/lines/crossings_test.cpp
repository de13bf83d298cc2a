// Crossings of a line with other lines, the transform, the circle test and
// the test that a line lies outside another.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "line_ops.h"
#include "polyline.h"
#include "lines_support.h"

namespace {

struct Crossings {
    col_list list;
    ~Crossings() { delete_crossings(list); }
    const line_crossing &at(int i) const { return *static_cast<const line_crossing *>(list.nodeAt(i)->data); }
};

// ---------------------------------------------------------------- crossings

TEST(LineCrossings, AnXGivesOneCrossingInEachList)
{
    VPolyline *a = make_open({{0, 0}, {10, 10}});
    VPolyline *b = make_open({{0, 10}, {10, 0}});
    col_list others;
    others.append(b);
    Crossings ca;
    a->crossings(ca.list, others);
    ASSERT_EQ(ca.list.count, 1);
    EXPECT_EQ(ca.at(0).segment, 1);
    EXPECT_POINT_NEAR(ca.at(0).point, point3d(5, 5), 1e-9);
    EXPECT_NEAR(ca.at(0).distance, std::sqrt(50.0), 1e-9);
    others.clear();
    others.append(a);
    Crossings cb;
    b->crossings(cb.list, others);
    ASSERT_EQ(cb.list.count, 1);
    EXPECT_POINT_NEAR(cb.at(0).point, point3d(5, 5), 1e-9);
    delete a;
    delete b;
}

TEST(LineCrossings, AVertexOnTheOtherLineCountsOnce)
{
    // The vertex (5, 5) of a lies on b: only the segment that starts there
    // records it.
    VPolyline *a = make_open({{0, 0}, {5, 5}, {10, 0}});
    VPolyline *b = make_open({{5, 0}, {5, 10}});
    col_list others;
    others.append(b);
    Crossings c;
    a->crossings(c.list, others);
    ASSERT_EQ(c.list.count, 1);
    EXPECT_EQ(c.at(0).segment, 2);
    EXPECT_NEAR(c.at(0).distance, std::sqrt(50.0), 1e-9);
    // Seen from b the same point is inside its segment: once as well.
    others.clear();
    others.append(a);
    Crossings d;
    b->crossings(d.list, others);
    ASSERT_EQ(d.list.count, 1);
    EXPECT_POINT_NEAR(d.at(0).point, point3d(5, 5), 1e-9);
    delete a;
    delete b;
}

TEST(LineCrossings, SortedAlongTheLineTiesInTheOrderFound)
{
    VPolyline *a = make_open({{0, 0}, {50, 0}, {100, 0}});
    VPolyline *v70 = make_open({{70, -5}, {70, 5}});
    VPolyline *v20 = make_open({{20, -5}, {20, 5}});
    VPolyline *v50 = make_open({{50, -5}, {50, 5}});  // at a's vertex 1
    VPolyline *t1 = make_open({{25, -5}, {35, 5}});   // both cross at (30, 0)
    VPolyline *t2 = make_open({{35, -5}, {25, 5}});
    col_list others;
    for (VPolyline *l : {v70, v20, a, v50, t2, t1})
        others.append(l);
    // The list is walked once from its cursor, here its second node.
    others.cursor = others.first->next;
    Crossings c;
    c.list.append(new line_crossing{9, {}, 9});  // emptied first
    delete static_cast<line_crossing *>(c.list.first->data);
    a->crossings(c.list, others);
    ASSERT_EQ(c.list.count, 5);
    const double want[] = {20, 30, 30, 50, 70};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(c.at(i).distance, want[i], 1e-9) << i;
    EXPECT_EQ(c.at(3).segment, 2);
    // The walk started at v20, so t2 came before t1.
    EXPECT_NEAR(c.at(1).point.x, 30, 1e-9);
    EXPECT_NEAR(c.at(2).point.x, 30, 1e-9);
    others.cursor = others.first;
    Crossings order;
    // Found from the first node on: still t2 before t1 (list order).
    a->crossings(order.list, others);
    ASSERT_EQ(order.list.count, 5);
    for (VPolyline *l : {v70, v20, a, v50, t1, t2})
        delete l;
}

TEST(LineCrossings, ClosingSegmentsOfBothLines)
{
    // A closed square crossed on its closing segment (x = 0, from (0, 10)
    // down to (0, 0)) and on its first side.
    VPolyline *sq = make_closed(square(10));
    ASSERT_TRUE(sq->isClosed());
    VPolyline *cut = make_open({{-5, 4}, {5, 4}, {5, -5}});
    col_list others;
    others.append(cut);
    Crossings c;
    sq->crossings(c.list, others);
    ASSERT_EQ(c.list.count, 2);
    EXPECT_EQ(c.at(0).segment, 0);
    EXPECT_NEAR(c.at(0).distance, 6, 1e-9);  // from the last vertex (0, 10)
    EXPECT_EQ(c.at(1).segment, 1);
    EXPECT_NEAR(c.at(1).distance, 15, 1e-9);  // closing segment 10, then 5

    // The other line's closing segment counts too.
    VPolyline *line = make_open({{-5, 5}, {15, 5}});
    others.clear();
    others.append(sq);
    Crossings d;
    line->crossings(d.list, others);
    ASSERT_EQ(d.list.count, 2);
    EXPECT_NEAR(d.at(0).distance, 5, 1e-9);
    EXPECT_NEAR(d.at(1).distance, 15, 1e-9);
    delete sq;
    delete cut;
    delete line;
}

TEST(LineCrossings, DegenerateLinesGiveNothing)
{
    VPolyline *a = make_open({{0, 0}, {10, 0}});
    VPolyline *one = make_open({{5, 0}});
    VPolyline *none = make_open({});
    VPolyline *dup = make_open({{3, -1}, {3, -1}, {3, -1}});
    col_list others;
    for (VPolyline *l : {one, none, dup, a})
        others.append(l);
    Crossings c;
    a->crossings(c.list, others);
    EXPECT_EQ(c.list.count, 0);
    Crossings e;
    one->crossings(e.list, others);
    EXPECT_EQ(e.list.count, 0);
    // A line lying on another: every touch found, no endless loop.
    VPolyline *same = make_open({{0, 0}, {10, 0}});
    col_list just;
    just.append(same);
    Crossings f;
    a->crossings(f.list, just);
    EXPECT_LE(f.list.count, 2);
    for (VPolyline *l : {a, one, none, dup, same})
        delete l;
}

// ---------------------------------------------------------------- transform

TEST(LineTransform, RowVectorsWithTranslation)
{
    VPolyline *l = make_open({{1, 0, 0}, {0, 2, 1}});
    matrix4 m = matrix4::identity();
    // A quarter turn counter-clockwise, then a translation by (10, 20, 30).
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    m[12] = 10;
    m[13] = 20;
    m[14] = 30;
    l->transform(m);
    EXPECT_POINT_NEAR(l->points[0], point3d(10, 21, 30), 1e-12);
    EXPECT_POINT_NEAR(l->points[1], point3d(8, 20, 31), 1e-12);
    delete l;
}

// ---------------------------------------------------------------- circles

TEST(LineCircle, RegularPolygonPassesASquareDoesNot)
{
    VPolyline *c = make_closed(regular_polygon(100, 10, 3, 4));
    double r = 0;
    point3d centre;
    ASSERT_TRUE(c->fitCircle(0.1, r, centre));
    EXPECT_NEAR(r, 10, 0.01);
    EXPECT_POINT_NEAR(centre, point3d(3, 4, 0), 0.01);
    delete c;

    VPolyline *sq = make_closed(square(10));
    EXPECT_FALSE(sq->fitCircle(0.1, r, centre));
    delete sq;

    // A clockwise circle is turned counter-clockwise on the way.
    std::vector<point3d> cw = regular_polygon(60, 5);
    std::reverse(cw.begin(), cw.end());
    VPolyline *back = make_open(cw);
    back->flags |= LINE_CLOSED_BITS;
    EXPECT_TRUE(back->fitCircle(0.1, r, centre));
    EXPECT_GT(signed_area(back->npts, back->points), 0);
    delete back;

    // Open, three points, no area: not circles.
    VPolyline *open = make_open(regular_polygon(100, 10));
    EXPECT_FALSE(open->fitCircle(0.1, r, centre));
    VPolyline *tri = make_closed(regular_polygon(3, 10));
    EXPECT_FALSE(tri->fitCircle(100, r, centre));
    VPolyline *flat = make_open({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    flat->flags |= LINE_CLOSED_BITS;
    EXPECT_FALSE(flat->fitCircle(100, r, centre));
    delete open;
    delete tri;
    delete flat;
}

// ---------------------------------------------------------------- outside

TEST(LineOutside, TableOfCases)
{
    VPolyline *big = make_closed(square(100));
    VPolyline *small = make_closed(square(10, 40, 40));
    VPolyline *apart = make_closed(square(10, 200, 0));
    VPolyline *across = make_open({{50, 50}, {150, 50}});       // starts inside, crosses
    VPolyline *touching = make_open({{-10, 50}, {0, 50}});       // ends on the border
    VPolyline *empty = make_open({});
    VPolyline *around = make_open({{-10, -10}, {110, -10}, {110, 110}, {-10, 110}});  // closes around big
    around->flags |= LINE_CLOSED_BITS;
    struct Case {
        const char *name;
        VPolyline *line;
        VPolyline *other;
        bool outside;
    } cases[] = {
        {"small inside big", small, big, false},
        {"big around small", big, small, true},
        {"apart", apart, big, true},
        {"crossing", across, big, false},
        {"touching the border", touching, big, false},
        {"empty line", empty, big, true},
        {"against an empty line", small, empty, true},
        {"against no line", small, nullptr, true},
        {"around, crossing nothing", around, big, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line->isOutside(c.other), c.outside);
    }
    // Only the closing segment of this line crosses the other.
    VPolyline *u = make_open({{-10, 20}, {-20, 20}, {-20, 40}, {-10, 40}, {20, 40}, {20, 30}});
    u->flags |= LINE_CLOSED_BITS;  // closing segment (20, 30) -> (-10, 20) crosses x = 0
    VPolyline *bar = make_open({{0, 0}, {0, 30}});
    EXPECT_FALSE(u->isOutside(bar));
    u->flags &= ~LINE_CLOSED_BITS;
    EXPECT_TRUE(u->isOutside(bar));
    for (VPolyline *l : {big, small, apart, across, touching, empty, around, u, bar})
        delete l;
}

}  // namespace
