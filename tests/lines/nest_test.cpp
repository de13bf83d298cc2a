// Pair self-nesting and concavity bridging.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polyline.h"
#include "lines_support.h"

namespace {

std::vector<point3d> transformed(const VPolyline *l, const matrix4 &m)
{
    std::vector<point3d> out;
    for (int i = 0; i < l->npts; ++i)
        out.push_back(matrix4_transform(m, l->points[i]));
    return out;
}

void box(const std::vector<point3d> &p, point3d &lo, point3d &hi)
{
    bounding_box(static_cast<int>(p.size()), p.data(), lo, hi);
}

// The smallest plane distance between the vertices of one closed list and
// the other list.
double clearance(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    VPolyline la(0, static_cast<int>(a.size()), a.data()), lb(0, static_cast<int>(b.size()), b.data());
    la.flags |= LINE_CLOSED_BITS;
    lb.flags |= LINE_CLOSED_BITS;
    double best = 1e300;
    point3d q;
    for (const point3d &p : a)
        best = std::min(best, lb.nearestPoint(p, q));
    for (const point3d &p : b)
        best = std::min(best, la.nearestPoint(p, q));
    return best;
}

bool any_inside(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    for (const point3d &p : a)
        if (point_in_polygon(p, static_cast<int>(b.size()), b.data()))
            return true;
    return false;
}

// ---------------------------------------------------------------- pair nesting

TEST(PairNesting, RectangleSideBySide)
{
    VPolyline *l = make_closed({{0, 0}, {40, 0}, {40, 20}, {0, 20}});
    matrix4 m1, m2;
    VPolyline *pair = l->nestPair(m1, m2);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->layer, LINE_NOT_CUTTABLE);
    EXPECT_TRUE(pair->isClosed());
    EXPECT_TRUE(pair->flags & LINE_CLOSED_COPY);
    EXPECT_EQ(pair->npts, 2 * 4 + 2);
    // The two copies do not overlap, stand 2 mm apart and together with the
    // zero-width slit between them make up twice the area.
    std::vector<point3d> c1 = transformed(l, m1), c2 = transformed(l, m2);
    EXPECT_NEAR(std::fabs(signed_area(4, c1.data())), 800, 1e-6);
    EXPECT_NEAR(std::fabs(signed_area(4, c2.data())), 800, 1e-6);
    EXPECT_FALSE(any_inside(c1, c2));
    EXPECT_FALSE(any_inside(c2, c1));
    // The copies stand L + 2 apart at their tightest raster row, L being
    // measured on extents truncated to whole millimetres: the clearance
    // lies between 0 and 2 mm.
    double gap = clearance(c1, c2);
    EXPECT_GT(gap, 0.01);
    EXPECT_LT(gap, 2.01);
    EXPECT_NEAR(std::fabs(signed_area(pair->npts, pair->points)), 1600, 1e-6);
    delete pair;
    delete l;
}

TEST(PairNesting, TriangleCopiesDoNotOverlap)
{
    VPolyline *l = make_closed({{0, 0}, {60, 0}, {0, 30}});
    matrix4 m1, m2;
    VPolyline *pair = l->nestPair(m1, m2);
    ASSERT_NE(pair, nullptr);
    std::vector<point3d> c1 = transformed(l, m1), c2 = transformed(l, m2);
    EXPECT_FALSE(any_inside(c1, c2));
    EXPECT_FALSE(any_inside(c2, c1));
    double gap = clearance(c1, c2);
    EXPECT_GT(gap, 0.01);
    EXPECT_LT(gap, 2.01);
    EXPECT_EQ(pair->npts, 2 * 3 + 2);
    EXPECT_NEAR(std::fabs(signed_area(pair->npts, pair->points)), 1800, 1e-6);
    delete pair;
    delete l;
}

TEST(PairNesting, ClockwiseOutlineIsReversedInPlace)
{
    VPolyline *l = make_open({{0, 0}, {0, 20}, {40, 20}, {40, 0}});
    l->flags |= LINE_CLOSED_BITS;
    matrix4 m1, m2;
    VPolyline *pair = l->nestPair(m1, m2);
    ASSERT_NE(pair, nullptr);
    EXPECT_GT(signed_area(l->npts, l->points), 0);
    delete pair;
    delete l;
}

TEST(PairNesting, Refused)
{
    struct Case {
        const char *name;
        VPolyline *line;
    } cases[] = {
        {"open", make_open({{0, 0}, {40, 0}, {40, 20}, {0, 20}})},
        {"two points", make_closed({{0, 0}, {40, 0}})},
        {"no area", make_closed({{0, 0}, {10, 0}, {20, 0}, {30, 0}})},
        {"far too large", make_closed(square(1e6))},
        {"not a number", make_closed({{0, 0}, {NAN, 0}, {10, 10}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.line->flags |= c.line->npts >= 3 && std::string(c.name) != "open" ? LINE_CLOSED_BITS : 0;
        matrix4 m1 = matrix4::identity(), m2 = matrix4::identity();
        m1[12] = 77;
        EXPECT_EQ(c.line->nestPair(m1, m2), nullptr);
        EXPECT_EQ(m1[12], 77);  // the transforms are not written
        EXPECT_EQ(m2[12], 0);
        delete c.line;
    }
}

TEST(PairNesting, NestedAgainForFourCopies)
{
    // The nesting-pattern command nests the result of a nesting again.
    VPolyline *l = make_closed(regular_polygon(7, 30));
    matrix4 a1, a2, b1, b2;
    VPolyline *two = l->nestPair(a1, a2);
    ASSERT_NE(two, nullptr);
    VPolyline *four = two->nestPair(b1, b2);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->npts, 2 * two->npts + 2);
    EXPECT_NEAR(std::fabs(signed_area(four->npts, four->points)), 4 * signed_area(l->npts, l->points), 1e-6);
    delete four;
    delete two;
    delete l;
}

// ---------------------------------------------------------------- bridging

// A 100 x 60 block with an inlet from its top edge: mouth wide, 40 deep.
std::vector<point3d> block_with_inlet(double mouth)
{
    double x0 = 50 - mouth / 2, x1 = 50 + mouth / 2;
    return {{0, 0}, {100, 0}, {100, 60}, {x1, 60}, {x1, 20}, {x0, 20}, {x0, 60}, {0, 60}};
}

TEST(Bridging, NarrowInletIsClosedByAChord)
{
    VPolyline *l = make_closed(block_with_inlet(5));
    l->bridgeConcavities(20);
    EXPECT_TRUE(l->isClosed());
    EXPECT_NEAR(std::fabs(signed_area(l->npts, l->points)), 6000, 1e-6);
    point3d lo, hi;
    bounding_box(l->npts, l->points, lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(0, 0), 0);
    EXPECT_POINT_NEAR(hi, point3d(100, 60), 0);
    // No point of the inlet is left.
    for (int i = 0; i < l->npts; ++i)
        EXPECT_FALSE(l->points[i].y > 10 && l->points[i].y < 59 && l->points[i].x > 40 && l->points[i].x < 60) << i;
    delete l;
}

TEST(Bridging, WideInletStays)
{
    // 40 wide: wider than 20 and than an eighth of the box diagonal (14.6).
    // (Its inner corners, concave corners of the outline, are cut by short
    // chords.)
    VPolyline *l = make_closed(block_with_inlet(40));
    l->bridgeConcavities(20);
    EXPECT_FALSE(point_in_polygon(point3d(50, 40), l->npts, l->points));
    EXPECT_FALSE(point_in_polygon(point3d(50, 59), l->npts, l->points));
    EXPECT_LT(std::fabs(signed_area(l->npts, l->points)), 6000 - 40 * 40 + 100);
    delete l;
    // A larger given width bridges it.
    VPolyline *wide = make_closed(block_with_inlet(40));
    wide->bridgeConcavities(45);
    EXPECT_NEAR(std::fabs(signed_area(wide->npts, wide->points)), 6000, 1e-6);
    delete wide;
}

TEST(Bridging, ExtremePointsAreNeverCutOff)
{
    // A spike-like tip beyond the chord: cutting it would change the box.
    VPolyline *l = make_closed({{0, 0}, {100, 0}, {100, 60}, {52, 60}, {50, 75}, {48, 60}, {0, 60}});
    l->bridgeConcavities(20);
    point3d lo, hi;
    bounding_box(l->npts, l->points, lo, hi);
    EXPECT_EQ(hi.y, 75);
    delete l;
}

TEST(Bridging, NothingForSmallOrOpenLines)
{
    std::vector<point3d> sq = square(10);
    VPolyline *four = make_closed(sq);
    four->bridgeConcavities(20);
    EXPECT_EQ(four->npts, 4);
    delete four;
    std::vector<point3d> u = block_with_inlet(5);
    VPolyline *open = make_open(u);
    open->bridgeConcavities(20);
    ASSERT_EQ(open->npts, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_POINT_NEAR(open->points[i], u[i], 0);
    open->flags |= LINE_CLOSED_BITS;
    open->bridgeConcavities(NAN);
    EXPECT_EQ(open->npts, 8);
    delete open;
}

}  // namespace
