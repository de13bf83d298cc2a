// Picking lines and editing their points.
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "attachment.h"
#include "polyline.h"
#include "test_support.h"

namespace {

// Exercises a line as an editor would: hit-testing it, finding its nearest point or vertex,
// inserting points, trimming or extending its ends and moving its start vertex. Point lists go
// through the constructor, which merges a repeated end and may mark the line closed; open_line
// then clears that mark. Most calls edit the line in place, so steps within one test build on each
// other and the expected indexes refer to the line as the previous step left it.
VPolyline *line_of(const std::vector<point3d> &p)
{
    return new VPolyline(0, static_cast<int>(p.size()), p.data());
}

VPolyline *square()
{
    // The fifth point repeats the first, so the constructor merges it: four vertices remain and
    // the closing side runs from vertex 3 at (0, 10) back to vertex 0.
    return line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
}

// An open line, built without the constructor's closing.
VPolyline *open_line(const std::vector<point3d> &p)
{
    VPolyline *l = line_of(p);
    // Changes the flags alone; the points stay as the constructor left them.
    l->flags &= ~LINE_CLOSED_BITS;
    return l;
}

// touchesRect gets a bare pointer without a count, so each rectangle is passed in the same form:
// five points, the first corner repeated at the end.
std::vector<point3d> rect(double x0, double y0, double x1, double y1)
{
    return pts({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

// ---------------------------------------------------------------- picking

TEST(TouchesRect, Cases)
{
    VPolyline *sq = square();
    struct Case {
        const char *name;
        std::vector<point3d> r;
        bool touches;
    };
    // A hit needs the outline itself: the rectangle from 4 to 6 lies within the square's area but
    // meets no side, so it misses. Sharing just the corner (10, 10) is enough for a hit.
    const Case cases[] = {
        {"a vertex inside", rect(-1, -1, 1, 1), true},
        {"a side crosses", rect(4, -1, 6, 1), true},
        {"the closing side crosses", rect(-1, 4, 1, 6), true},
        {"wholly inside the line", rect(4, 4, 6, 6), false},
        {"outside", rect(20, 20, 30, 30), false},
        {"a vertex on the border", rect(10, 10, 12, 12), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sq->touchesRect(c.r.data()), c.touches);
    }
    // The closing side of an open line does not count.
    VPolyline *open = open_line(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    EXPECT_FALSE(open->touchesRect(rect(-1, 4, 1, 6).data()));
    // A hidden line cannot be picked, even by the rectangle that hit its vertex (0, 0) in the
    // first case.
    sq->visible = 0;
    EXPECT_FALSE(sq->touchesRect(rect(-1, -1, 1, 1).data()));
    delete sq;
    delete open;
}

TEST(NearestPoint, SegmentsAndClosingSegment)
{
    VPolyline *sq = square();
    struct Case {
        const char *name;
        point3d p;
        double distance;
        int segment;
        point3d at;
    };
    // A segment is numbered by the vertex it ends at, so (10, 5), between vertices 1 and 2, gives
    // 2 and the closing side gives 0. From (-1, -1) segments 0 and 1 are equally near, both at the
    // corner, and the lower number wins.
    const Case cases[] = {
        {"on the closing segment", {0, 5}, 0, 0, {0, 5}},
        {"beside the closing segment", {-3, 5}, 3, 0, {0, 5}},
        {"on segment 1 to 2", {10, 5}, 0, 2, {10, 5}},
        {"beside segment 0 to 1", {5, -2}, 2, 1, {5, 0}},
        {"at the first point", {-1, -1}, std::sqrt(2.0), 0, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Start values that no case expects, so an output left unwritten is noticed.
        point3d out(-9, -9);
        int seg = -5;
        EXPECT_NEAR(sq->nearestPoint(c.p, out, &seg), c.distance, 1e-12);
        EXPECT_EQ(seg, c.segment);
        EXPECT_POINT_NEAR(out, c.at, 1e-12);
    }
    VPolyline *empty = static_cast<VPolyline *>(VPolyline::create());
    point3d out(7, 7);
    int seg = 3;
    // Without points the distance is DBL_MAX and the segment -1, while the output point keeps its
    // old value. A caller must check one of the first two before using the point.
    EXPECT_EQ(empty->nearestPoint(point3d(), out, &seg), DBL_MAX);
    EXPECT_EQ(seg, -1);
    EXPECT_POINT_NEAR(out, point3d(7, 7), 0);
    EXPECT_EQ(empty->nearestVertex(point3d()), -1);
    delete empty;
    delete sq;
}

TEST(NearestVertex, TiesGoToTheLowerIndex)
{
    VPolyline *l = open_line(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // (5, 0) is 5 away from both vertex 0 and vertex 1; a later vertex has to be strictly nearer
    // to win.
    EXPECT_EQ(l->nearestVertex(point3d(5, 0)), 0);
    EXPECT_EQ(l->nearestVertex(point3d(10, 5)), 1);
    EXPECT_EQ(l->nearestVertex(point3d(9, 9)), 2);
    delete l;
}

// ---------------------------------------------------------------- inserting

TEST(InsertPoint, Bounds)
{
    VPolyline *l = open_line(pts({{0, 0}, {10, 0}}));
    // An index equal to npts appends; with three points, 4 and -1 are then out of range and
    // ignored.
    l->insertPoint(2, point3d(20, 0));
    ASSERT_EQ(l->npts, 3);
    EXPECT_POINT_NEAR(l->points[2], point3d(20, 0), 0);
    l->insertPoint(4, point3d(30, 0));
    l->insertPoint(-1, point3d(30, 0));
    EXPECT_EQ(l->npts, 3);
    l->insertPoint(0, point3d(-10, 0));
    ASSERT_EQ(l->npts, 4);
    EXPECT_POINT_NEAR(l->points[0], point3d(-10, 0), 0);
    EXPECT_POINT_NEAR(l->points[1], point3d(0, 0), 0);
    delete l;
}

TEST(InsertMiddlePoint, HalfwayByLength)
{
    VPolyline *l = open_line(pts({{0, 0}, {10, 0}}));
    l->insertMiddlePoint(0, 1);
    ASSERT_EQ(l->npts, 3);
    EXPECT_POINT_NEAR(l->points[1], point3d(5, 0), 1e-12);

    VPolyline *m = open_line(pts({{0, 0}, {2, 0}, {10, 0}}));
    // The range may be given backwards. Its length is 2 + 8 = 10; half is 5, of which the first
    // segment uses 2, so the new vertex lies 3 into the second, at (5, 0).
    m->insertMiddlePoint(2, 0);  // half of 10 lies on the second segment
    ASSERT_EQ(m->npts, 4);
    EXPECT_POINT_NEAR(m->points[2], point3d(5, 0), 1e-12);
    m->insertMiddlePoint(1, 1);  // a copy of vertex 1
    ASSERT_EQ(m->npts, 5);
    EXPECT_POINT_NEAR(m->points[1], m->points[2], 0);
    // Insertion rejects a range outside the line, whereas middlePoint below clamps it.
    int n = m->npts;
    m->insertMiddlePoint(-1, 2);
    m->insertMiddlePoint(0, n + 1);
    m->insertMiddlePoint(n, n);  // past the last vertex: nothing
    EXPECT_EQ(m->npts, n);

    point3d out;
    VPolyline *p = open_line(pts({{0, 0}, {4, 0}, {4, 6}}));
    // Half of 4 + 6 is 5: 4 along the first segment and 1 up the second. middlePoint just
    // computes, so the line keeps its three points.
    EXPECT_POINT_NEAR(p->middlePoint(out, 0, 2), point3d(4, 1), 1e-12);
    EXPECT_POINT_NEAR(p->middlePoint(out, 2, 2), point3d(4, 6), 0);
    EXPECT_POINT_NEAR(p->middlePoint(out, -5, 99), point3d(4, 1), 1e-12);  // clamped to the line
    EXPECT_EQ(p->npts, 3);
    delete l;
    delete m;
    delete p;
}

// ---------------------------------------------------------------- ends

TEST(CutLength, Cases)
{
    struct Case {
        const char *name;
        std::vector<point3d> p;
        int end;  // 0 start, -1 the last vertex
        double length;
        std::vector<point3d> want;
    };
    // Whole segments are used up first and their vertices dropped. Cutting 3 from the start takes
    // the first 2 and then 1 more, giving (3, 0); cutting 9 from the end takes 8 and then 1,
    // giving (11, 0). An exact fit ends on the existing vertex without doubling it, and a length
    // beyond the whole line cuts nothing.
    const Case cases[] = {
        {"start, into the second segment", pts({{0, 0}, {2, 0}, {12, 0}, {20, 0}}), 0, 3,
         pts({{3, 0}, {12, 0}, {20, 0}})},
        {"start, inside the first segment", pts({{0, 0}, {2, 0}, {12, 0}}), 0, 1, pts({{1, 0}, {2, 0}, {12, 0}})},
        {"start, exactly the first segment", pts({{0, 0}, {2, 0}, {12, 0}}), 0, 2, pts({{2, 0}, {12, 0}})},
        {"end, between the last two segments", pts({{0, 0}, {10, 0}, {12, 0}, {20, 0}}), -1, 9,
         pts({{0, 0}, {10, 0}, {11, 0}})},
        {"end, inside the last segment", pts({{0, 0}, {10, 0}, {12, 0}, {20, 0}}), -1, 3,
         pts({{0, 0}, {10, 0}, {12, 0}, {17, 0}})},
        {"end, exactly the last segment", pts({{0, 0}, {10, 0}, {12, 0}, {20, 0}}), -1, 8,
         pts({{0, 0}, {10, 0}, {12, 0}})},
        {"longer than the line", pts({{0, 0}, {10, 0}}), -1, 10.5, pts({{0, 0}, {10, 0}})},
        {"nothing to cut", pts({{0, 0}, {10, 0}}), -1, 0, pts({{0, 0}, {10, 0}})},
        {"a negative length", pts({{0, 0}, {10, 0}}), -1, -4, pts({{0, 0}, {10, 0}})},
        {"neither end", pts({{0, 0}, {10, 0}, {20, 0}}), 1, 4, pts({{0, 0}, {10, 0}, {20, 0}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = open_line(c.p);
        // The last index depends on the line, so the table's -1 is replaced here and does not
        // reach cutLength.
        l->cutLength(c.end < 0 ? l->npts - 1 : c.end, c.length);
        // Must stop the test on a mismatch, since the loop indexes the expected list by the line's
        // count.
        ASSERT_EQ(l->npts, static_cast<int>(c.want.size()));
        for (int i = 0; i < l->npts; ++i)
            EXPECT_POINT_NEAR(l->points[i], c.want[i], 1e-12);
        delete l;
    }
    VPolyline *closed = square();
    // Vertex 3 is the last one, but a closed line has no end to cut.
    closed->cutLength(3, 2);
    EXPECT_EQ(closed->npts, 4);
    EXPECT_POINT_NEAR(closed->points[3], point3d(0, 10), 0);
    delete closed;
}

TEST(ExtendEnd, OutwardAndInward)
{
    VPolyline *l = open_line(pts({{0, 0}, {10, 0}, {10, 10}}));
    // The end moves along its own segment, here straight up from 10 to 15. At the start a positive
    // length moves away from vertex 1, a negative one towards it, and an inner vertex such as 1
    // stays put.
    l->extendEnd(2, 5);
    EXPECT_POINT_NEAR(l->points[2], point3d(10, 15), 1e-12);
    l->extendEnd(0, 2);
    EXPECT_POINT_NEAR(l->points[0], point3d(-2, 0), 1e-12);
    l->extendEnd(0, -1);
    EXPECT_POINT_NEAR(l->points[0], point3d(-1, 0), 1e-12);
    l->extendEnd(1, 5);
    EXPECT_POINT_NEAR(l->points[1], point3d(10, 0), 0);
    delete l;
}

// ---------------------------------------------------------------- start point

VPolyline *decagon()
{
    // Ten points 36 degrees apart, without a repeated end. The ends are about 0.618 apart, and the
    // recirculate tests need that gap to count as closed.
    std::vector<point3d> p;
    for (int i = 0; i < 10; ++i)
        p.emplace_back(std::cos(i * M_PI / 5), std::sin(i * M_PI / 5), 0);
    return line_of(p);
}

TEST(Recirculate, Cases)
{
    VPolyline *l = decagon();
    point3d old5 = l->points[5];
    // The result is the new index of the old first vertex: starting at old vertex 5 of 10 puts old
    // vertex 0 at 5. Zero means nothing moved.
    EXPECT_EQ(l->recirculate(-1), 5);
    EXPECT_POINT_NEAR(l->points[0], old5, 0);
    EXPECT_EQ(l->npts, 10);

    VPolyline *frozen = decagon();
    frozen->flags |= LINE_FROZEN_ENTRY;
    point3d first = frozen->points[0];
    EXPECT_EQ(frozen->recirculate(3), 0);
    EXPECT_POINT_NEAR(frozen->points[0], first, 0);

    LogCapture log;
    VPolyline *open = open_line(pts({{0, 0}, {10, 0}, {10, 10}}));
    EXPECT_EQ(open->recirculate(1), 0);
    EXPECT_NE(log.text().find("Error: Trying to recirculate an open line !"), std::string::npos);

    // An attached range keeps the start out of it.
    VPolyline *att = decagon();
    // Vertex 5 lies inside the frozen range 3 to 6, so the start goes to vertex 2, just before it.
    // Old vertex 0 lands at 8, and the range shifts down by 2 to 1 to 4.
    att->freezeRange(3, 6);
    point3d old2 = att->points[2];
    EXPECT_EQ(att->recirculate(5), 8);
    EXPECT_POINT_NEAR(att->points[0], old2, 0);
    VCAMAttachment *a = static_cast<VCAMAttachment *>(att->atts->sl_atts.first->data);
    EXPECT_EQ(a->first, 1);  // the range moved with its points
    EXPECT_EQ(a->last, 4);
    VPolyline *stuck = decagon();
    // The vertex before this range is 0, already the start, so there is nothing to move.
    stuck->freezeRange(1, 4);
    first = stuck->points[0];
    EXPECT_EQ(stuck->recirculate(3), 0);
    EXPECT_POINT_NEAR(stuck->points[0], first, 0);

    // An index past the last vertex changes nothing.
    VPolyline *rep = decagon();
    EXPECT_EQ(rep->recirculate(10), 0);
    EXPECT_EQ(rep->npts, 10);
    for (VPolyline *x : {l, frozen, open, att, stuck, rep})
        delete x;
}

TEST(StartAtExtreme, FirstExtremeWins)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {5, 12}, {0, 12}, {0, 0}}));
    ASSERT_TRUE(l->isClosed());
    // Codes 1 to 4 select lowest y, highest y, lowest x and highest x. Ties go to the first vertex
    // in the current order, which each call rotates: (5, 12) precedes (0, 12) here, and (10, 0)
    // later wins lowest y because it has already become the start.
    l->startAtExtreme(2);
    EXPECT_POINT_NEAR(l->points[0], point3d(5, 12), 0);
    l->startAtExtreme(3);
    EXPECT_POINT_NEAR(l->points[0], point3d(0, 12), 0);
    l->startAtExtreme(4);
    EXPECT_POINT_NEAR(l->points[0], point3d(10, 0), 0);
    l->startAtExtreme(1);
    EXPECT_POINT_NEAR(l->points[0], point3d(10, 0), 0);  // lowest y: the first of two
    // 0 and 5 lie outside the codes and leave the start alone.
    l->startAtExtreme(0);
    l->startAtExtreme(5);
    EXPECT_POINT_NEAR(l->points[0], point3d(10, 0), 0);
    delete l;
}

}  // namespace
