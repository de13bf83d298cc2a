// Joining, nearest crossings, extending, trimming and closing lines.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "attachment.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "lines_support.h"

namespace {

struct Lines {
    col_list list;
    Lines(std::initializer_list<VPolyline *> lines)
    {
        for (VPolyline *l : lines)
            list.append(l);
    }
};

// Deletes the new lines of a result list.
struct Result {
    col_list list;
    ~Result()
    {
        col_node *node = list.first;
        for (int i = 0; i < list.count; ++i, node = node->next)
            delete static_cast<VPolyline *>(node->data);
    }
    VPolyline *at(int i) const { return static_cast<VPolyline *>(list.nodeAt(i)->data); }
};

// ---------------------------------------------------------------- join

TEST(Join, GapAgainstTwiceTheCloseDistance)
{
    const double cd = prefs->close_dist;
    struct Case {
        double gap;
        bool joined;
    } cases[] = {{1.9 * cd, true}, {2.1 * cd, false}, {0, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.gap);
        VPolyline *a = make_open({{0, 0}, {50, 0}});
        VPolyline *b = make_open({{50 + c.gap, 0}, {100, 0}});
        ASSERT_EQ(a->join(b), c.joined);
        EXPECT_EQ(b->npts, 2);  // the other line is not changed
        if (c.joined) {
            EXPECT_EQ(a->npts, c.gap == 0 ? 3 : 4);
            EXPECT_POINT_NEAR(a->points[a->npts - 1], point3d(100, 0), 0);
        } else {
            EXPECT_EQ(a->npts, 2);
        }
        delete a;
        delete b;
    }
}

TEST(Join, ClosingKeepsTheOtherFlagsAndTakesAttachments)
{
    const double cd = prefs->close_dist;
    VPolyline *a = make_open({{0, 0}, {50, 0}, {50, 50}});
    a->flags |= 3 | LINE_OUTLINE | LINE_FROZEN_ENTRY;
    VPolyline *b = make_open({{50, 50.5}, {0, 50}, {0, 0.5 * cd}});
    b->freezeRange(0, 1);
    ASSERT_TRUE(a->join(b));
    EXPECT_TRUE(a->isClosed());
    EXPECT_TRUE(a->flags & LINE_CLOSED_COPY);
    EXPECT_EQ(a->tool(), 3);
    EXPECT_TRUE(a->flags & LINE_OUTLINE);
    EXPECT_TRUE(a->flags & LINE_FROZEN_ENTRY);
    EXPECT_EQ(a->npts, 6);
    ASSERT_NE(a->atts, nullptr);
    EXPECT_EQ(a->atts->sl_atts.count, 1);
    VCAMAttachment *att = static_cast<VCAMAttachment *>(a->atts->sl_atts.first->data);
    EXPECT_EQ(att->slave, a);
    EXPECT_EQ(att->first, 3);
    EXPECT_EQ(att->last, 4);
    EXPECT_EQ(b->atts, nullptr);
    delete a;
    delete b;

    // Joined points closer than 0.002 go.
    VPolyline *c = make_open({{0, 0}, {10, 0}, {10.001, 0}});
    VPolyline *d = make_open({{10.001, 0}, {20, 0}});
    ASSERT_TRUE(c->join(d));
    EXPECT_EQ(c->npts, 3);
    delete c;
    delete d;

    VPolyline *e = make_open({{0, 0}, {10, 0}});
    EXPECT_FALSE(e->join(e));
    EXPECT_FALSE(e->join(nullptr));
    VPolyline *one = make_open({{10, 0}});
    EXPECT_FALSE(e->join(one));
    delete e;
    delete one;
}

// ---------------------------------------------------------------- nearest crossing

TEST(NearestCrossing, FirstOfEqualDistancesAndClosingSegments)
{
    // b crosses a twice, at (-5, 0) and (5, 0): equally far from (0, 3).
    VPolyline *a = make_open({{-10, 0}, {10, 0}});
    VPolyline *b = make_open({{-5, -5}, {-5, 5}, {5, 5}, {5, -5}});
    point3d out(7, 7, 7);
    EXPECT_DOUBLE_EQ(a->nearestCrossing(point3d(0, 3), b, out), std::sqrt(34.0));
    EXPECT_POINT_NEAR(out, point3d(-5, 0), 1e-12);
    EXPECT_DOUBLE_EQ(a->nearestCrossing(point3d(4, 0), b, out), 1);
    EXPECT_POINT_NEAR(out, point3d(5, 0), 1e-12);

    // Only the other line's closing segment is crossed.
    VPolyline *c = make_open({{20, 10}, {30, 10}, {30, 20}, {20, 20}});
    VPolyline *ray = make_open({{10, 15}, {25, 15}});
    EXPECT_EQ(ray->nearestCrossing(point3d(10, 15), c, out), DBL_MAX);
    c->flags |= LINE_CLOSED_BITS;
    EXPECT_DOUBLE_EQ(ray->nearestCrossing(point3d(10, 15), c, out), 10);
    // No crossing: the out point is left alone.
    out = point3d(7, 7, 7);
    VPolyline *far = make_open({{100, 100}, {101, 101}});
    EXPECT_EQ(a->nearestCrossing(point3d(0, 0), far, out), DBL_MAX);
    EXPECT_POINT_NEAR(out, point3d(7, 7, 7), 0);
    VPolyline *one = make_open({{0, 0}});
    EXPECT_EQ(a->nearestCrossing(point3d(0, 0), one, out), DBL_MAX);
    for (VPolyline *l : {a, b, c, ray, far, one})
        delete l;
}

// ---------------------------------------------------------------- extending

TEST(Extend, ToTheNearestLine)
{
    VPolyline *wall1 = make_open({{50, -10}, {50, 10}});
    VPolyline *wall2 = make_open({{30, -10}, {30, 10}});
    VPolyline *behind = make_open({{-30, -10}, {-30, 10}});
    Lines walls{wall1, wall2, behind};
    VPolyline *l = make_open({{0, 0}, {10, 0}});
    ASSERT_TRUE(l->extendToLines(1, walls.list));
    ASSERT_EQ(l->npts, 3);
    EXPECT_POINT_NEAR(l->points[2], point3d(30, 0), 1e-9);
    EXPECT_POINT_NEAR(l->points[1], point3d(10, 0), 0);  // the former end stays
    ASSERT_TRUE(l->extendToLines(0, walls.list));
    EXPECT_POINT_NEAR(l->points[0], point3d(-30, 0), 1e-9);
    delete l;
    for (VPolyline *w : {wall1, wall2, behind})
        delete w;
}

TEST(Extend, Refusals)
{
    VPolyline *wall = make_open({{50, -10}, {50, 10}});
    VPolyline *far = make_open({{1011, -10}, {1011, 10}});
    VPolyline *at_end = make_open({{10, -10}, {10, 10}});
    Lines walls{wall};
    Lines too_far{far};
    Lines touching{at_end};
    col_list none;
    struct Case {
        const char *name;
        std::vector<point3d> p;
        bool closed;
        int end;
        const col_list *lines;
    } cases[] = {
        {"not an end", {{0, 0}, {5, 0}, {10, 0}}, false, 1, &walls.list},
        {"closed line", square(10), true, 0, &walls.list},
        {"one point", {{0, 0}}, false, 0, &walls.list},
        {"no lines", {{0, 0}, {10, 0}}, false, 1, &none},
        {"end segment without length", {{0, 0}, {10, 0}, {10, 0, 3}}, false, 2, &walls.list},
        {"1000 mm or more away", {{0, 0}, {10, 0}}, false, 1, &too_far.list},
        {"crossing on the end point", {{0, 0}, {10, 0}}, false, 1, &touching.list},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = c.closed ? make_closed(c.p) : make_open(c.p);
        int n = l->npts;
        EXPECT_FALSE(l->extendToLines(c.end, *c.lines));
        EXPECT_EQ(l->npts, n);
        delete l;
    }
    delete wall;
    delete far;
    delete at_end;
}

// ---------------------------------------------------------------- trimming

TEST(Trim, OpenLineCrossedOnce)
{
    VPolyline *cutter = make_open({{50, -10}, {50, 10}});
    Lines cutters{cutter};
    VPolyline *l = make_open({{0, 0}, {40, 0}, {60, 0}, {100, 0}});
    l->flags |= 2;
    l->layer = 3;
    l->elev = 1.5;
    l->thickness = 2;
    l->profile_id = 9;
    struct Case {
        const char *name;
        point3d pick;
        point3d first, last;
    } cases[] = {
        {"picked before the crossing", {20, 1}, {50 - 1e-6, 0}, {100, 0}},
        {"picked after it", {80, 1}, {0, 0}, {50 + 1e-6, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Result r;
        l->trim(r.list, c.pick, cutters.list);
        ASSERT_EQ(r.list.count, 1);
        VPolyline *piece = r.at(0);
        EXPECT_POINT_NEAR(piece->points[0], c.first, 1e-12);
        EXPECT_POINT_NEAR(piece->points[piece->npts - 1], c.last, 1e-12);
        EXPECT_EQ(piece->tool(), 2);
        EXPECT_EQ(piece->layer, 3);
        EXPECT_EQ(piece->elev, 1.5);
        EXPECT_EQ(piece->thickness, 2);
        EXPECT_EQ(piece->profile_id, 9);
    }
    EXPECT_EQ(l->npts, 4);  // the trimmed line itself is not changed
    delete l;
    delete cutter;
}

TEST(Trim, OpenLineBetweenTwoCrossings)
{
    VPolyline *c1 = make_open({{30, -10}, {30, 10}});
    VPolyline *c2 = make_open({{70, -10}, {70, 10}});
    Lines cutters{c2, c1};
    VPolyline *l = make_open({{0, 0}, {50, 0}, {100, 0}});
    Result r;
    l->trim(r.list, point3d(50, 3), cutters.list);
    ASSERT_EQ(r.list.count, 2);
    EXPECT_POINT_NEAR(r.at(0)->points[0], point3d(70 - 1e-6, 0), 1e-12);
    EXPECT_POINT_NEAR(r.at(0)->points[1], point3d(100, 0), 0);
    EXPECT_POINT_NEAR(r.at(1)->points[0], point3d(0, 0), 0);
    EXPECT_POINT_NEAR(r.at(1)->points[1], point3d(30 + 1e-6, 0), 1e-12);
    delete l;
    delete c1;
    delete c2;
}

TEST(Trim, ClosedLines)
{
    // One crossing: nothing.
    VPolyline *sq = make_closed(square(100));
    VPolyline *one = make_open({{50, -10}, {50, 10}});
    Lines single{one};
    Result none;
    sq->trim(none.list, point3d(50, 0), single.list);
    EXPECT_EQ(none.list.count, 0);

    // Two crossings on the bottom side, the pick between them: one line
    // from one crossing round the whole rest of the outline to the other.
    VPolyline *two = make_open({{40, -10}, {40, 10}, {60, 10}, {60, -10}});
    Lines pair{two};
    Result r;
    sq->trim(r.list, point3d(50, 1), pair.list);
    ASSERT_EQ(r.list.count, 1);
    VPolyline *rest = r.at(0);
    EXPECT_FALSE(rest->isClosed());
    ASSERT_EQ(rest->npts, 6);
    EXPECT_POINT_NEAR(rest->points[0], point3d(60 - 1e-6, 0), 1e-12);
    EXPECT_POINT_NEAR(rest->points[1], point3d(100, 0), 0);
    EXPECT_POINT_NEAR(rest->points[4], point3d(0, 0), 0);
    EXPECT_POINT_NEAR(rest->points[5], point3d(40 + 1e-6, 0), 1e-12);

    // Picked elsewhere: the short piece between the crossings is kept.
    Result s;
    sq->trim(s.list, point3d(100, 50), pair.list);
    ASSERT_EQ(s.list.count, 1);
    EXPECT_EQ(s.at(0)->npts, 2);
    EXPECT_NEAR(s.at(0)->points[0].x, 40 - 1e-6, 1e-12);
    EXPECT_NEAR(s.at(0)->points[1].x, 60 + 1e-6, 1e-12);
    for (VPolyline *l : {sq, one, two})
        delete l;
}

TEST(Trim, NothingToTrim)
{
    VPolyline *l = make_open({{0, 0}, {100, 0}});
    VPolyline *apart = make_open({{0, 10}, {100, 10}});
    Lines lines{apart};
    col_list empty;
    Result r;
    r.list.append(nullptr);  // emptied first
    r.list.clear();
    l->trim(r.list, point3d(50, 0), lines.list);
    EXPECT_EQ(r.list.count, 0);
    l->trim(r.list, point3d(50, 0), empty);
    EXPECT_EQ(r.list.count, 0);
    VPolyline *one = make_open({{5, 5}});
    one->trim(r.list, point3d(50, 0), lines.list);
    EXPECT_EQ(r.list.count, 0);
    // A crossing on the first vertex leaves no piece before it.
    VPolyline *at_start = make_open({{0, -10}, {0, 10}});
    Lines start{at_start};
    l->trim(r.list, point3d(50, 0), start.list);
    EXPECT_EQ(r.list.count, 0);
    for (VPolyline *x : {l, apart, one, at_start})
        delete x;
}

// ---------------------------------------------------------------- closing with a border

TEST(CloseWithBorder, EitherSideOfAClosedBorder)
{
    VPolyline *border = make_closed(square(100));
    struct Case {
        const char *name;
        point3d pick;
        double area;
    } cases[] = {
        {"lower part", {50, 10}, 100 * 30 + 0.5 * 100 * 20},
        {"upper part", {50, 90}, 100 * 50 + 0.5 * 100 * 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A line across the square from (-10, 30) to (110, 50), tool 2.
        VPolyline *l = make_open({{-10, 30}, {50, 40}, {110, 50}});
        l->flags |= 2;
        ASSERT_TRUE(l->closeWithBorder(c.pick, border));
        EXPECT_TRUE(l->isClosed());
        EXPECT_EQ(l->tool(), 0);
        EXPECT_TRUE(point_in_polygon(c.pick, l->npts, l->points));
        EXPECT_NEAR(std::fabs(signed_area(l->npts, l->points)), c.area, 1e-6);
        delete l;
    }
    delete border;
}

TEST(CloseWithBorder, ExtendingToAnOpenBorder)
{
    // A U-shaped open border and a line inside it that ends short of it on
    // both sides.
    VPolyline *border = make_open({{0, 100}, {0, 0}, {100, 0}, {100, 100}});
    VPolyline *l = make_open({{20, 60}, {50, 70}, {80, 60}});
    ASSERT_TRUE(l->closeWithBorder(point3d(50, 10), border));
    EXPECT_TRUE(l->isClosed());
    EXPECT_TRUE(point_in_polygon(point3d(50, 10), l->npts, l->points));
    point3d lo, hi;
    bounding_box(l->npts, l->points, lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(0, 0), 1e-9);
    EXPECT_NEAR(hi.x, 100, 1e-9);
    delete l;
    delete border;
}

TEST(CloseWithBorder, Refusals)
{
    VPolyline *border = make_closed(square(100));
    // Never meets the border and one end's ray misses it.
    VPolyline *outside = make_open({{200, 0}, {300, 0}, {300, 50}});
    int n = outside->npts;
    EXPECT_FALSE(outside->closeWithBorder(point3d(50, 50), border));
    EXPECT_EQ(outside->npts, n);
    EXPECT_FALSE(outside->isClosed());
    VPolyline *closed = make_closed(square(10, 20, 20));
    EXPECT_FALSE(closed->closeWithBorder(point3d(50, 50), border));
    VPolyline *one = make_open({{5, 5}});
    EXPECT_FALSE(one->closeWithBorder(point3d(50, 50), border));
    EXPECT_FALSE(outside->closeWithBorder(point3d(50, 50), nullptr));
    for (VPolyline *l : {border, outside, closed, one})
        delete l;
}

// ---------------------------------------------------------------- closing with a mirror

TEST(CloseWithMirror, ReflectedInTheChord)
{
    VPolyline *l = make_open({{0, 0}, {5, 5}, {10, 0}});
    ASSERT_TRUE(l->closeWithMirror());
    EXPECT_TRUE(l->isClosed());
    std::vector<point3d> want = {{10, 0}, {5, 5}, {0, 0}, {5, -5}};
    ASSERT_EQ(l->npts, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_POINT_NEAR(l->points[i], want[i], 1e-9);
    delete l;

    // A slanted chord: the mirror half lies on the other side of it and
    // the outline is symmetric about it.
    VPolyline *s = make_open({{0, 0}, {0, 20}, {30, 30}});
    ASSERT_TRUE(s->closeWithMirror());
    EXPECT_TRUE(s->isClosed());
    EXPECT_EQ(s->npts, 4);
    EXPECT_NEAR(std::fabs(signed_area(s->npts, s->points)), 2 * 0.5 * std::fabs(0 * 20 - 20 * 30 + 0), 1e-6);

    VPolyline *two = make_open({{0, 0}, {10, 0}});
    EXPECT_FALSE(two->closeWithMirror());
    VPolyline *closed = make_closed(square(10));
    EXPECT_FALSE(closed->closeWithMirror());
    delete s;
    delete two;
    delete closed;
}

TEST(CloseWithMirror, FrozenRangesAreMirroredToo)
{
    VPolyline *l = make_open({{0, 0}, {2, 4}, {5, 5}, {8, 4}, {10, 0}});
    l->freezeRange(1, 2);
    ASSERT_TRUE(l->closeWithMirror());
    ASSERT_NE(l->atts, nullptr);
    EXPECT_EQ(l->atts->sl_atts.count, 2);
    delete l;
}

}  // namespace
