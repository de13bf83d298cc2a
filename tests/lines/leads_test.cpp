// Cut leads, the tool offset, splicing, walking and lengths along a line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attachment.h"
#include "polyline.h"
#include "lines_support.h"

namespace {

// ---------------------------------------------------------------- walking

TEST(LineWalk, TableOfWalks)
{
    // An open line of three sides of a square of 10, the last with z rising.
    VPolyline *l = make_open({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 4}});
    struct Case {
        int from;
        double distance;
        bool ok;
        int index;
        point3d point;
    } cases[] = {
        {0, 0, true, 0, {0, 0, 0}},       // no distance: the vertex itself
        {0, 5, true, 1, {5, 0, 0}},
        {0, 10, true, 1, {10, 0, 0}},     // exactly on a vertex: the segment that ends there
        {0, 15, true, 2, {10, 5, 0}},
        {0, 25, true, 3, {5, 10, 2}},     // z interpolated with x and y
        {0, 30, true, 3, {0, 10, 4}},     // the whole line
        {0, 30.001, false, 0, {}},        // longer than the line
        {3, 1, false, 0, {}},             // forwards from the last vertex
        {3, -5, true, 2, {5, 10, 2}},
        {2, -20, true, 0, {0, 0, 0}},
        {2, -20.5, false, 0, {}},
        {0, -1, false, 0, {}},            // backwards from vertex 0
        {-1, 1, false, 0, {}},
        {4, -1, false, 0, {}},
        {0, NAN, false, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " by " << c.distance);
        int index = -7;
        point3d p(-1, -1, -1);
        ASSERT_EQ(l->walk(c.from, c.distance, index, p), c.ok);
        if (c.ok) {
            EXPECT_EQ(index, c.index);
            EXPECT_POINT_NEAR(p, c.point, 1e-9);
        }
    }
    delete l;
}

TEST(LineWalk, ZeroLengthSegmentsAndClosedLines)
{
    VPolyline *l = make_open({{0, 0}, {5, 0}, {5, 0}, {5, 0}, {10, 0}});
    int index = 0;
    point3d p;
    ASSERT_TRUE(l->walk(0, 7, index, p));
    EXPECT_EQ(index, 4);
    EXPECT_POINT_NEAR(p, point3d(7, 0, 0), 1e-12);
    ASSERT_TRUE(l->walk(4, -7, index, p));
    EXPECT_EQ(index, 0);
    EXPECT_POINT_NEAR(p, point3d(3, 0, 0), 1e-12);
    // Ending on the repeated vertex.
    ASSERT_TRUE(l->walk(0, 5, index, p));
    EXPECT_POINT_NEAR(p, point3d(5, 0, 0), 1e-12);
    delete l;

    // A closed line is never walked across its closing segment.
    VPolyline *sq = make_closed(square(10));
    ASSERT_TRUE(sq->isClosed());
    EXPECT_FALSE(sq->walk(3, 5, index, p));
    EXPECT_FALSE(sq->walk(0, -5, index, p));
    EXPECT_FALSE(sq->walk(1, 25, index, p));
    EXPECT_TRUE(sq->walk(1, 20, index, p));
    delete sq;

    // Lines of one point and of none.
    VPolyline *one = make_open({{1, 1}});
    EXPECT_FALSE(one->walk(0, 0, index, p));
    EXPECT_FALSE(one->walk(0, 1, index, p));
    delete one;
    VPolyline *none = make_open({});
    EXPECT_FALSE(none->walk(0, 0, index, p));
    delete none;
}

TEST(LineLength, LengthToAPoint)
{
    VPolyline *open = make_open({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_DOUBLE_EQ(open->lengthTo(0, point3d(0, 0)), 0);
    EXPECT_DOUBLE_EQ(open->lengthTo(1, point3d(4, 0)), 4);
    EXPECT_DOUBLE_EQ(open->lengthTo(2, point3d(10, 5)), 15);
    EXPECT_DOUBLE_EQ(open->lengthTo(3, point3d(0, 10)), 30);
    delete open;

    // A closed line is measured from its last vertex: the closing segment
    // first, then the line from vertex 0.
    VPolyline *sq = make_closed(square(10));
    EXPECT_DOUBLE_EQ(sq->lengthTo(0, point3d(0, 6)), 4);
    EXPECT_DOUBLE_EQ(sq->lengthTo(1, point3d(5, 0)), 15);
    EXPECT_DOUBLE_EQ(sq->lengthTo(3, point3d(4, 10)), 36);
    delete sq;

    // The chain before the point is 3D, the last piece plane.
    VPolyline *z = make_open({{0, 0, 0}, {3, 0, 4}, {6, 0, 4}});
    EXPECT_DOUBLE_EQ(z->lengthTo(2, point3d(4, 0, 100)), 5 + 1);
    delete z;
    VPolyline *none = make_open({});
    EXPECT_EQ(none->lengthTo(1, point3d(1, 1)), 0);
    delete none;
}

// ---------------------------------------------------------------- splice

TEST(LineSplice, EndsEqualToTheirVerticesAreLeftOut)
{
    std::vector<point3d> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i, i % 2, 0);
    VPolyline *l = make_open(p);
    const point3d q[3] = {p[2], point3d(3.5, 5, 0), p[5]};
    l->splice(2, 5, 3, q);
    std::vector<point3d> want = {p[0], p[1], p[2], q[1], p[5], p[6], p[7]};
    ASSERT_EQ(l->npts, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_POINT_NEAR(l->points[i], want[i], 0);
    delete l;
}

TEST(LineSplice, TableOfCases)
{
    const std::vector<point3d> p = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    const point3d far1(1, 9), far2(2, 9);
    struct Case {
        const char *name;
        int first, last;
        std::vector<point3d> q;
        std::vector<point3d> want;
    } cases[] = {
        {"two new points between 1 and 3", 1, 3, {far1, far2}, {p[0], p[1], far1, far2, p[3], p[4]}},
        {"between neighbours: an insertion", 0, 1, {far1, far2}, {p[0], far1, far2, p[1], p[2], p[3], p[4]}},
        {"one point goes in once", 1, 4, {far1}, {p[0], p[1], far1, p[4]}},
        {"one point equal to vertex first", 1, 4, {p[1]}, {p[0], p[1], p[4]}},
        {"no points", 1, 3, {}, p},
        {"first not below last", 3, 3, {far1}, p},
        {"last past the end", 1, 5, {far1}, p},
        {"first below 0", -1, 3, {far1}, p},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_open(p);
        l->splice(c.first, c.last, static_cast<int>(c.q.size()), c.q.empty() ? nullptr : c.q.data());
        ASSERT_EQ(l->npts, static_cast<int>(c.want.size()));
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_POINT_NEAR(l->points[i], c.want[i], 0);
        delete l;
    }
}

TEST(LineSplice, AttachmentsFollowTheirVertices)
{
    VPolyline *l = make_open({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}});
    l->freezeRange(4, 5);
    const point3d q[3] = {{1.2, 1}, {1.5, 2}, {1.8, 1}};
    l->splice(1, 2, 3, q);
    ASSERT_NE(l->atts, nullptr);
    VCAMAttachment *a = static_cast<VCAMAttachment *>(l->atts->sl_atts.first->data);
    EXPECT_EQ(a->first, 7);
    EXPECT_EQ(a->last, 8);
    delete l;
}

// ---------------------------------------------------------------- tool offset

// Whether two segments of a closed list that do not share a vertex cross.
bool self_crossing(const VPolyline *l)
{
    int n = l->npts;
    for (int i = 0; i < n; ++i)
        for (int j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1)
                continue;
            point3d x;
            if (segment_intersection(l->points[i], l->points[(i + 1) % n], l->points[j], l->points[(j + 1) % n], x))
                return true;
        }
    return false;
}

TEST(LineOffset, SquareGrowsAndShrinks)
{
    struct Case {
        double d;
        double area;
        point3d lo, hi;
    } cases[] = {
        {1, 144, {-1, -1}, {11, 11}},
        {-1, 64, {1, 1}, {9, 9}},
        {2.5, 225, {-2.5, -2.5}, {12.5, 12.5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.d);
        VPolyline *l = make_closed(square(10));
        l->offset(c.d);
        EXPECT_EQ(l->npts, 4);
        EXPECT_NEAR(signed_area(l->npts, l->points), c.area, 1e-9);
        point3d lo, hi;
        bounding_box(l->npts, l->points, lo, hi);
        EXPECT_POINT_NEAR(lo, c.lo, 1e-9);
        EXPECT_POINT_NEAR(hi, c.hi, 1e-9);
        EXPECT_TRUE(l->isClosed());
        delete l;
    }
}

// A shoe-like sole: a rounded outline with a waist on one side and a
// narrow slot cut into the heel, which an outward offset closes.
std::vector<point3d> shoe_outline()
{
    std::vector<point3d> p;
    for (int i = 0; i < 72; ++i) {
        double t = 2 * M_PI * i / 72;
        double x = 120 * std::cos(t);
        double y = 45 * std::sin(t);
        if (y > 0)
            y *= 1 - 0.35 * std::exp(-x * x / 900);  // the waist
        p.emplace_back(x, y, 0);
        if (i == 36) {
            // The slot at the heel (x = -120): 1.5 wide, 30 deep.
            p.back() = point3d(-120, 0.75, 0);
            p.emplace_back(-90, 0.75, 0);
            p.emplace_back(-90, -0.75, 0);
            p.emplace_back(-120, -0.75, 0);
        }
    }
    return p;
}

TEST(LineOffset, ConcaveOutlineLosesItsLoop)
{
    VPolyline *l = make_closed(shoe_outline());
    ASSERT_TRUE(l->isClosed());
    const std::vector<point3d> before = line_points(l);
    const double d = 3;
    l->offset(d);
    ASSERT_GE(l->npts, 20);
    EXPECT_FALSE(self_crossing(l));
    EXPECT_GT(signed_area(l->npts, l->points), signed_area(static_cast<int>(before.size()), before.data()));
    // The slot is closed over: no offset point lies inside it, and every
    // point keeps (almost) the offset distance from the outline.
    VPolyline original(0, static_cast<int>(before.size()), before.data());
    for (int i = 0; i < l->npts; ++i) {
        const point3d &q = l->points[i];
        EXPECT_FALSE(q.x > -119 && q.x < -91 && std::fabs(q.y) < 0.75) << i;
        point3d near;
        EXPECT_GT(original.nearestPoint(q, near), d * 0.9) << i;
        EXPECT_LT(original.nearestPoint(q, near), d * 2.5) << i;
    }
    delete l;

    // Inwards the slot just gets wider and the outline stays simple.
    VPolyline *in = make_closed(shoe_outline());
    in->offset(-2);
    EXPECT_FALSE(self_crossing(in));
    EXPECT_LT(signed_area(in->npts, in->points), signed_area(static_cast<int>(before.size()), before.data()));
    delete in;
}

TEST(LineOffset, DegenerateInputLeavesTheLine)
{
    struct Case {
        const char *name;
        std::vector<point3d> p;
        double d;
    } cases[] = {
        {"one point", {{1, 1}}, 2},
        {"no points", {}, 2},
        {"not a number", square(10), NAN},
        {"infinite", square(10), INFINITY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_open(c.p);
        l->offset(c.d);
        ASSERT_EQ(l->npts, static_cast<int>(c.p.size()));
        for (size_t i = 0; i < c.p.size(); ++i)
            EXPECT_POINT_NEAR(l->points[i], c.p[i], 0);
        delete l;
    }
    // Tiny and zero distances, repeated points: an answer, no hang.
    for (double d : {0.0, 1e-12, -1e-12}) {
        VPolyline *l = make_line({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}});
        l->offset(d);
        EXPECT_NEAR(std::fabs(signed_area(l->npts, l->points)), 100, 1e-6);
        delete l;
    }
    VPolyline *same = make_open({{3, 3}, {3, 3}, {3, 3}});
    same->offset(1);
    EXPECT_GE(same->npts, 1);
    delete same;
}

// ---------------------------------------------------------------- cut leads

// A clockwise closed square: the closed bits set by hand.
VPolyline *clockwise_square(double side)
{
    VPolyline *l = make_open({{0, 0}, {0, side}, {side, side}, {side, 0}});
    l->flags |= LINE_CLOSED_BITS;
    return l;
}

int count_leads(const VPolyline *l)
{
    int n = 0;
    for (int i = 0; i < l->npts; ++i)
        n += l->points[i].z == LEAD_POINT_Z;
    return n;
}

TEST(CutLeads, ArcEntryOnAClosedSquare)
{
    struct Case {
        const char *name;
        bool clockwise;
        point3d centre;  // the arc's centre: on the inner side of the first side both times
    } cases[] = {
        {"counter-clockwise", false, {0, 5, 0}},
        {"clockwise", true, {5, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = c.clockwise ? clockwise_square(10) : make_closed(square(10));
        const point3d first = l->points[0];
        point3d dir(0, 0, 0);
        l->addArcEntry(5, M_PI / 2, dir);
        ASSERT_EQ(l->npts, 16 + 4 + 1);
        EXPECT_EQ(count_leads(l), 16);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(l->points[i].z, LEAD_POINT_Z) << i;
            EXPECT_NEAR(distance2(l->points[i], c.centre), 5, 1e-9) << i;
        }
        EXPECT_POINT_NEAR(l->points[16], first, 0);
        EXPECT_POINT_NEAR(l->points[20], first, 0);  // the contour walked completely
        EXPECT_FALSE(l->isClosed());
        EXPECT_FALSE(l->flags & LINE_CLOSED_COPY);
        EXPECT_TRUE(l->flags & LINE_FORCED_CLOSED);
        EXPECT_NEAR(length2(dir), 1, 1e-12);  // the direction comes back normalised
        // q1 lies next to the old first point, q16 a quarter turn away.
        EXPECT_NEAR(distance2(l->points[15], first), 2 * 5 * std::sin(M_PI / 64), 1e-9);
        EXPECT_NEAR(distance2(l->points[0], first), 5 * std::sqrt(2.0), 1e-9);
        delete l;
    }
}

TEST(CutLeads, ArcExitSidesAndRemoval)
{
    VPolyline *l = make_closed(square(10));
    const std::vector<point3d> contour = line_points(l);
    point3d in(0, 0, 0), out(0, 0, 0);
    l->addArcEntry(5, M_PI / 2, in);
    l->addArcExit(5, M_PI / 2, out);
    ASSERT_EQ(l->npts, 16 + 5 + 16);
    EXPECT_EQ(count_leads(l), 32);
    EXPECT_TRUE(l->flags & LINE_FORCED_CLOSED);
    // The exit leaves from the repeated first point (0, 0) along the last
    // side (0, 10) -> (0, 0); its centre is on the same (inner) side.
    point3d exit_centre(5, 0, 0);
    for (int i = 21; i < 37; ++i)
        EXPECT_NEAR(distance2(l->points[i], exit_centre), 5, 1e-9) << i;

    l->removeLeads();
    ASSERT_EQ(l->npts, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_POINT_NEAR(l->points[i], contour[i], 0);
    EXPECT_POINT_NEAR(l->points[4], contour[0], 0);
    EXPECT_TRUE(l->isClosed());
    EXPECT_TRUE(l->flags & LINE_CLOSED_COPY);
    EXPECT_TRUE(l->flags & LINE_FORCED_CLOSED);  // not cleared
    delete l;
}

TEST(CutLeads, Overcuts)
{
    struct Case {
        const char *name;
        double length;
        std::vector<point3d> tail;  // the points after the four corners
    } cases[] = {
        {"forward 3", 3, {{0, 0, 0}, {3, 0, LEAD_POINT_Z}}},
        {"back 3", -3, {{0, 3, 0}}},
        {"forward past a whole side", 13, {{0, 0, 0}, {10, 0, 0}, {10, 3, LEAD_POINT_Z}}},
        {"forward round the contour twice", 50,
         {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, LEAD_POINT_Z}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_closed(square(10));
        l->addOvercut(c.length);
        ASSERT_EQ(l->npts, 4 + static_cast<int>(c.tail.size()));
        for (size_t i = 0; i < c.tail.size(); ++i)
            EXPECT_POINT_NEAR(l->points[4 + i], c.tail[i], 1e-12);
        EXPECT_FALSE(l->isClosed());
        EXPECT_TRUE(l->flags & LINE_FORCED_CLOSED);
        delete l;
    }
    // Refused: too short a length, an open line with distinct ends, too few
    // points, and a contour so short that the overcut would run away.
    struct Refused {
        const char *name;
        VPolyline *line;
        double length;
    } refused[] = {
        {"tiny length", make_closed(square(10)), 1e-7},
        {"open line", make_open(square(10)), 3},
        {"two points", make_closed({{0, 0}, {10, 0}}), 3},
        {"not a number", make_closed(square(10)), NAN},
        {"contour of no length", make_open({{1, 1}, {1, 1}, {1, 1}, {1, 1}}), 3},
        {"runaway laps", make_closed({{0, 0}, {1e-9, 0}, {1e-9, 1e-9}}), 1000},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        const std::vector<point3d> before = line_points(r.line);
        r.line->addOvercut(r.length);
        EXPECT_LE(r.line->npts, static_cast<int>(before.size()) + 1);
        delete r.line;
    }
}

TEST(CutLeads, ObliqueLeads)
{
    // At angle 0 the entry extends the first side backwards.
    VPolyline *l = make_closed(square(10));
    l->addObliqueEntry(4, 0);
    ASSERT_EQ(l->npts, 6);
    EXPECT_POINT_NEAR(l->points[0], point3d(-4, 0, LEAD_POINT_Z), 1e-12);
    EXPECT_POINT_NEAR(l->points[5], point3d(0, 0, 0), 0);
    EXPECT_TRUE(l->flags & LINE_FORCED_CLOSED);
    // A right angle puts the exit 4 away on the left of the last side,
    // inside the counter-clockwise contour.
    l->addObliqueExit(4, M_PI / 2);
    ASSERT_EQ(l->npts, 7);
    EXPECT_POINT_NEAR(l->points[6], point3d(4, 0, LEAD_POINT_Z), 1e-12);
    // At 30 degrees the lead is 4 / sin 30 long and 4 from the side's line.
    VPolyline *m = make_open({{0, 0}, {10, 0}});
    m->addObliqueEntry(4, M_PI / 6);
    EXPECT_NEAR(distance2(m->points[0], point3d(0, 0)), 8, 1e-9);
    EXPECT_NEAR(std::fabs(m->points[0].y), 4, 1e-9);
    EXPECT_FALSE(m->flags & LINE_FORCED_CLOSED);  // an open line stays open
    l->removeLeads();
    EXPECT_EQ(l->npts, 5);
    EXPECT_TRUE(l->isClosed());
    delete l;
    delete m;
}

TEST(CutLeads, NothingToDo)
{
    struct Case {
        const char *name;
        std::vector<point3d> p;
        int op;
        double a, b;
    } cases[] = {
        {"arc entry radius 0", square(10), 0, 0, 1},
        {"arc entry sweep 0", square(10), 0, 5, 0},
        {"arc entry one point", {{1, 1}}, 0, 5, 1},
        {"arc entry first two points equal in the plane", {{0, 0, 0}, {0, 0, 5}, {10, 0, 0}}, 0, 5, 1},
        {"arc exit last two points equal", {{10, 0}, {0, 0}, {0, 0}}, 1, 5, 1},
        {"oblique entry length 0", square(10), 2, 0, 0.3},
        {"oblique entry negative angle", square(10), 2, 4, -0.1},
        {"oblique exit last two points equal", {{10, 0}, {0, 0}, {0, 0}}, 3, 4, 0.3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_open(c.p);
        int flags = l->flags;
        point3d dir(0, 0, 0);
        switch (c.op) {
        case 0: l->addArcEntry(c.a, c.b, dir); break;
        case 1: l->addArcExit(c.a, c.b, dir); break;
        case 2: l->addObliqueEntry(c.a, c.b); break;
        default: l->addObliqueExit(c.a, c.b); break;
        }
        EXPECT_EQ(l->flags, flags);
        ASSERT_EQ(l->npts, static_cast<int>(c.p.size()));
        for (size_t i = 0; i < c.p.size(); ++i)
            EXPECT_POINT_NEAR(l->points[i], c.p[i], 0);
        delete l;
    }
    // A closed line whose exit has no direction is not opened either.
    VPolyline *sq = make_open({{0, 0}, {10, 0}, {10, 10}, {0, 0, 1}});
    sq->flags |= LINE_CLOSED_BITS;
    point3d dir(0, 0, 0);
    sq->addArcExit(5, 1, dir);
    EXPECT_TRUE(sq->isClosed());
    EXPECT_EQ(sq->npts, 4);
    delete sq;
}

TEST(CutLeads, AreaWithoutLeads)
{
    VPolyline *l = make_closed(square(10));
    point3d dir(0, 0, 0);
    l->addArcEntry(5, M_PI, dir);
    l->addObliqueExit(3, 1);
    EXPECT_DOUBLE_EQ(l->areaWithoutLeads(), 100);
    // A clockwise contour keeps its sign, and the leads their side.
    VPolyline *cw = clockwise_square(10);
    cw->addObliqueEntry(4, M_PI / 2);
    EXPECT_DOUBLE_EQ(cw->areaWithoutLeads(), -100);
    EXPECT_POINT_NEAR(cw->points[0], point3d(4, 0, LEAD_POINT_Z), 1e-12);  // inside again
    delete l;
    delete cw;
}

}  // namespace
