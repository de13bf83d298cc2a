// Lines derived from a line: straight, zig-zag and curved hatching, fill
// patterns and the dashes of a cutting line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "path_ops.h"
#include "polyline.h"
#include "prefs.h"
#include "test_support.h"

namespace {

VPolyline *line_of(const std::vector<point3d> &p, int layer = 0, int tool = 0)
{
    VPolyline *l = new VPolyline(layer, static_cast<int>(p.size()), p.data());
    l->flags |= tool;
    return l;
}

void delete_lines(col_list &list)
{
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        delete static_cast<VPolyline *>(node->data);
    list.clear();
}

const VPolyline *at(const col_list &list, int i)
{
    return static_cast<const VPolyline *>(list.nodeAt(i)->data);
}

// Every line of the list as its points, for comparing with a table.
std::vector<std::vector<point3d>> points_of(const col_list &list)
{
    std::vector<std::vector<point3d>> out;
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next) {
        const VPolyline *l = static_cast<const VPolyline *>(node->data);
        out.emplace_back(l->points, l->points + l->npts);
    }
    return out;
}

void expect_lines(const col_list &list, const std::vector<std::vector<point3d>> &expected, double tol = 1e-9)
{
    std::vector<std::vector<point3d>> got = points_of(list);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].size(), expected[i].size());
        for (size_t j = 0; j < got[i].size(); ++j)
            EXPECT_POINT_NEAR(got[i][j], expected[i][j], tol);
    }
}

// ---------------------------------------------------------------- straight hatch

TEST(Hatch, RectangleRows)
{
    // 0..10 by 0..4 at distance 1: rows at y = 0, 1, 2, 3.  The row along
    // the bottom edge has no inside stretch; the others give one stroke
    // each, odd rows from right to left.
    VPolyline *rect = line_of(pts({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}}), 2, 3);
    col_list strokes(0);
    rect->hatch(strokes, 1);
    expect_lines(strokes, {{{10, 1}, {0, 1}}, {{0, 2}, {10, 2}}, {{10, 3}, {0, 3}}});
    for (int i = 0; i < strokes.count; ++i) {
        EXPECT_EQ(at(strokes, i)->layer, 2);
        EXPECT_EQ(at(strokes, i)->tool(), 3);
        EXPECT_FALSE(at(strokes, i)->isClosed());
    }
    // The list is emptied first, without deleting what it held.
    VPolyline *held = line_of(pts({{0, 0}, {1, 1}}));
    col_list again(0);
    again.append(held);
    rect->hatch(again, 1);
    EXPECT_EQ(again.count, 3);
    EXPECT_EQ(held->npts, 2);
    delete_lines(again);
    delete held;
    delete_lines(strokes);
    delete rect;
}

TEST(Hatch, ConcaveOutline)
{
    // A U 30 wide and 20 high, its notch 10 wide and 10 deep: rows 4 apart
    // at y = 2, 6, 10, 14, 18.  Below the notch one stroke; across the arms
    // two strokes on each row.
    VPolyline *u = line_of(pts({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}));
    ASSERT_TRUE(u->isClosed());
    col_list strokes(0);
    u->hatch(strokes, 4);
    std::vector<std::vector<point3d>> rows = points_of(strokes);
    std::vector<std::vector<point3d>> expected = {
        {{0, 2}, {30, 2}},
        {{30, 6}, {0, 6}},
        {{10, 14}, {0, 14}}, {{30, 14}, {20, 14}},
        {{0, 18}, {10, 18}}, {{20, 18}, {30, 18}},
    };
    // The row at y = 10 runs along the notch's floor; what it gives lies on
    // that row and inside the outline.
    std::vector<std::vector<point3d>> others;
    for (const auto &r : rows)
        if (r[0].y == 10) {
            EXPECT_EQ(r[1].y, 10);
            EXPECT_TRUE(point_in_polygon((r[0] + r[1]) / 2, u->npts, u->points));
        } else {
            others.push_back(r);
        }
    ASSERT_EQ(others.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        for (int j = 0; j < 2; ++j)
            EXPECT_POINT_NEAR(others[i][j], expected[i][j], 1e-9);
    delete_lines(strokes);
    delete u;
}

TEST(Hatch, TurnedRectangle)
{
    // A rectangle 20 by 10 turned by 30 degrees, hatched at 1.5: every
    // stroke is horizontal, its ends on the outline, its middle inside, and
    // the strokes cover the rows from bottom to top.
    const double a = 30 * M_PI / 180, c = std::cos(a), s = std::sin(a);
    auto turn = [&](double x, double y) { return point3d(x * c - y * s + 5, x * s + y * c - 3, 0); };
    VPolyline *rect = line_of({turn(0, 0), turn(20, 0), turn(20, 10), turn(0, 10), turn(0, 0)});
    col_list strokes(0);
    rect->hatch(strokes, 1.5);
    point3d lo, hi;
    bounding_box(rect->npts, rect->points, lo, hi);
    const int rows = static_cast<int>((hi.y - lo.y) / 1.5 + 0.5);
    ASSERT_GE(strokes.count, rows - 1);
    ASSERT_LE(strokes.count, rows);
    double last_y = -1e9;
    for (int i = 0; i < strokes.count; ++i) {
        SCOPED_TRACE(i);
        const VPolyline *l = at(strokes, i);
        ASSERT_EQ(l->npts, 2);
        EXPECT_EQ(l->points[0].y, l->points[1].y);
        EXPECT_GT(l->points[0].y, last_y);
        last_y = l->points[0].y;
        point3d on;
        EXPECT_LT(rect->nearestPoint(l->points[0], on), 1e-9);
        EXPECT_LT(rect->nearestPoint(l->points[1], on), 1e-9);
        EXPECT_TRUE(point_in_polygon((l->points[0] + l->points[1]) / 2, rect->npts, rect->points));
        // Rows are 1.5 apart about the centre of the bounding box.
        double k = (l->points[0].y - (lo.y + hi.y) / 2) / 1.5;
        EXPECT_NEAR(k, std::round(k), 1e-9);
    }
    delete_lines(strokes);
    delete rect;
}

TEST(Hatch, RowTouchingAVertex)
{
    // A V-bottomed outline whose lowest vertex lies on the first row
    // (y = 0): that row meets the outline only at the vertex and gives no
    // stroke.
    VPolyline *v = line_of(pts({{15, 0}, {30, 6}, {30, 10}, {0, 10}, {0, 6}, {15, 0}}));
    ASSERT_TRUE(v->isClosed());
    col_list strokes(0);
    v->hatch(strokes, 2.5);
    ASSERT_EQ(strokes.count, 3);
    for (int i = 0; i < strokes.count; ++i)
        EXPECT_GT(at(strokes, i)->points[0].y, 1) << i;
    delete_lines(strokes);
    delete v;
}

TEST(Hatch, RefusedDistancesAndOpenLines)
{
    VPolyline *rect = line_of(pts({{0, 0}, {10, 0}, {10, 4}, {0, 4}, {0, 0}}));
    VPolyline *open = line_of(pts({{0, 0}, {10, 0}, {10, 4}, {0, 14}}));
    ASSERT_FALSE(open->isClosed());
    struct Case {
        const char *name;
        const VPolyline *line;
        double distance;
    };
    const Case cases[] = {
        {"distance 0", rect, 0},       {"negative distance", rect, -1},
        {"distance 1e-6", rect, 1e-6}, {"distance 2e-6: two million rows", rect, 2e-6},
        {"not a number", rect, NAN},   {"open line", open, 1},
    };
    VPolyline *curve = line_of(pts({{0, 0}, {1, 5}, {0, 10}}));
    col_list pattern(0);
    pattern.append(curve);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        col_list result(0);
        EXPECT_EQ(c.line->hatch(result, c.distance).count, 0);
        EXPECT_EQ(c.line->hatchSingleLine(c.distance), nullptr);
        EXPECT_EQ(c.line->hatchCurved(result, c.distance, curve).count, 0);
        EXPECT_EQ(c.line->fillPattern(result, c.distance, 1, pattern).count, 0);
        EXPECT_EQ(c.line->fillPattern(result, 1, c.distance, pattern).count, 0);
    }
    // Within the limit: 400000 rows, two points on each.
    VPolyline *many = rect->hatchSingleLine(1e-5);
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->npts, 800000);
    delete many;
    delete curve;
    delete rect;
    delete open;
}

// ---------------------------------------------------------------- single-line hatch

TEST(Hatch, SingleLineZigZag)
{
    VPolyline *u = line_of(pts({{0, 0}, {30, 0}, {30, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}}), 1, 2);
    VPolyline *zig = u->hatchSingleLine(4);
    ASSERT_NE(zig, nullptr);
    EXPECT_EQ(zig->layer, 1);
    EXPECT_EQ(zig->tool(), 2);
    // Two points per row, the first and last crossing, alternately from
    // left and from right.
    ASSERT_EQ(zig->npts % 2, 0);
    ASSERT_EQ(zig->npts, 10);
    const double ys[] = {2, 6, 10, 14, 18};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const point3d &a = zig->points[2 * i], &b = zig->points[2 * i + 1];
        EXPECT_EQ(a.y, ys[i]);
        EXPECT_EQ(b.y, ys[i]);
        EXPECT_NEAR(i % 2 ? a.x : b.x, 30, 1e-9);
        EXPECT_NEAR(i % 2 ? b.x : a.x, 0, 1e-9);
    }
    delete zig;

    // A distance larger than the height gives no rows: a line without
    // points.
    VPolyline *flat = line_of(pts({{0, 0}, {10, 0}, {10, 1}, {0, 1}, {0, 0}}));
    zig = flat->hatchSingleLine(5);
    ASSERT_NE(zig, nullptr);
    EXPECT_EQ(zig->npts, 0);
    delete zig;
    delete flat;
    delete u;
}

// ---------------------------------------------------------------- curved hatch

TEST(Hatch, CurvedStrokes)
{
    // A bent curve 30 high (chord straight up), copies 2 apart across it
    // over the rectangle 0..20 by 0..10: the ten copies that cross the
    // rectangle give a piece each: the bottom crossing, the bend, the top
    // crossing.
    VPolyline *rect = line_of(pts({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}), 4, 5);
    VPolyline *curve = line_of(pts({{0, 0}, {3, 15}, {0, 30}}));
    ASSERT_FALSE(curve->isClosed());
    col_list pieces(0);
    rect->hatchCurved(pieces, 2, curve);
    ASSERT_EQ(pieces.count, 10);
    for (int i = 0; i < pieces.count; ++i) {
        SCOPED_TRACE(i);
        const VPolyline *p = at(pieces, i);
        EXPECT_EQ(p->layer, 4);
        EXPECT_EQ(p->tool(), 5);
        ASSERT_EQ(p->npts, 3);
        // Copies step to the left (the chord's left side), from the right.
        EXPECT_POINT_NEAR(p->points[0], point3d(18.5 - 2 * i, 0, 0), 1e-9);
        EXPECT_POINT_NEAR(p->points[1], point3d(19.5 - 2 * i, 5, 0), 1e-9);
        EXPECT_POINT_NEAR(p->points[2], point3d(18.5 - 2 * i, 10, 0), 1e-9);
    }
    delete_lines(pieces);

    // No usable curve: missing, closed, one point, ends that coincide.
    VPolyline *closed = line_of(pts({{0, 0}, {5, 0}, {5, 5}, {0, 0}}));
    ASSERT_TRUE(closed->isClosed());
    VPolyline *dot = line_of(pts({{0, 0}}));
    VPolyline *loop = line_of(pts({{0, 0}, {5, 0}, {5, 5}, {0, 0}}));
    loop->flags &= ~LINE_CLOSED_BITS;
    loop->resize(4);
    loop->points[3] = point3d(0, 0, 0);
    const VPolyline *unusable[] = {nullptr, closed, dot, loop};
    for (const VPolyline *c : unusable) {
        rect->hatchCurved(pieces, 2, c);
        EXPECT_EQ(pieces.count, 0);
    }
    delete closed;
    delete dot;
    delete loop;
    delete curve;
    delete rect;
}

// ---------------------------------------------------------------- fill pattern

TEST(FillPattern, CopiesOnTheInsideGridPoints)
{
    // A strip 0..20 by 0..2, spacings 4 and 4: one row at y = 1 of five
    // columns at x = 2, 6, 10, 14, 18, all inside; a pattern of three lines
    // gives fifteen copies.
    VPolyline *strip = line_of(pts({{0, 0}, {20, 0}, {20, 2}, {0, 2}, {0, 0}}), 0, 1);
    col_list pattern(0);
    VPolyline *a = line_of(pts({{100, 100, 7}, {101, 100, 7}}), 3, 2);
    VPolyline *b = line_of(pts({{100, 101, 7}, {102, 101, 7}}), 5, 4);
    VPolyline *c = line_of(pts({{99, 102, 7}, {100, 102, 7}}), 6, 0);
    a->thickness = 1.5;
    b->flags |= LINE_BACK_SIDE;
    pattern.append(a);
    pattern.append(b);
    pattern.append(c);
    col_list copies(0);
    strip->fillPattern(copies, 4, 4, pattern);
    ASSERT_EQ(copies.count, 15);
    // The pattern's reference point (100.5, 101, 7) goes to each grid
    // point, z to 0; every copy keeps its pattern line's own values.
    const VPolyline *source[] = {a, b, c};
    for (int g = 0; g < 5; ++g)
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(3 * g + k);
            const VPolyline *copy = at(copies, 3 * g + k);
            const VPolyline *from = source[k];
            point3d shift = point3d(2 + 4.0 * g, 1, 0) - point3d(100.5, 101, 7);
            ASSERT_EQ(copy->npts, from->npts);
            for (int j = 0; j < copy->npts; ++j)
                EXPECT_POINT_NEAR(copy->points[j], from->points[j] + shift, 1e-9);
            EXPECT_EQ(copy->layer, from->layer);
            EXPECT_EQ(copy->flags, from->flags);
            EXPECT_EQ(copy->thickness, from->thickness);
            EXPECT_NE(copy, from);
        }
    delete_lines(copies);
    delete a;
    delete b;
    delete c;
    delete strip;
}

TEST(FillPattern, GridRowsAndColumns)
{
    // A rectangle 0..20 by 0..10 at 4 by 4: columns x = 2, 6, 10, 14, 18 and
    // rows y = 1, 5, 9, row after row.
    VPolyline *rect = line_of(pts({{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}}));
    VPolyline *mark = line_of(pts({{-1, 0}, {1, 0}}));
    col_list pattern(0);
    pattern.append(mark);
    col_list copies(0);
    rect->fillPattern(copies, 4, 4, pattern);
    ASSERT_EQ(copies.count, 15);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) {
            const VPolyline *copy = at(copies, 5 * i + j);
            EXPECT_POINT_NEAR((copy->points[0] + copy->points[1]) / 2, point3d(2 + 4.0 * j, 1 + 4.0 * i, 0), 1e-9);
        }
    delete_lines(copies);

    // A U whose only grid point falls in its notch: nothing.
    VPolyline *u = line_of(pts({{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}, {0, 0}}));
    u->fillPattern(copies, 30, 30, pattern);
    EXPECT_EQ(copies.count, 0);
    // An empty pattern: nothing.
    col_list none(0);
    rect->fillPattern(copies, 4, 4, none);
    EXPECT_EQ(copies.count, 0);
    delete u;
    delete mark;
    delete rect;
}

TEST(FillPattern, RunawayCopiesRefused)
{
    VPolyline *rect = line_of(pts({{0, 0}, {99, 0}, {99, 99}, {0, 99}, {0, 0}}));
    VPolyline *mark = line_of(pts({{0, 0}, {0.01, 0}}));
    col_list pattern(0);
    pattern.append(mark);
    col_list copies(0);
    // 1980 by 990 grid points: refused before any is tested.
    EXPECT_EQ(rect->fillPattern(copies, 0.05, 0.1, pattern).count, 0);
    // 990 by 990 inside points of a pattern of two lines: nearly two
    // million copies, refused.
    pattern.append(mark);
    EXPECT_EQ(rect->fillPattern(copies, 0.1, 0.1, pattern).count, 0);
    // One line on a coarser grid: 99 by 99 copies.
    pattern.clear();
    pattern.append(mark);
    EXPECT_EQ(rect->fillPattern(copies, 1, 1, pattern).count, 9801);
    delete_lines(copies);
    delete mark;
    delete rect;
}

// ---------------------------------------------------------------- dashes

TEST(Dashes, StraightOpenLine)
{
    VPolyline *line = line_of(pts({{0, 0, 1}, {100, 0, 1}}), 2, 3);
    col_list &dashes = line->splitDashes(40, 0.5);
    expect_lines(dashes, {{{0, 0, 1}, {40, 0, 1}}, {{40.5, 0, 1}, {80.5, 0, 1}}, {{81, 0, 1}, {100, 0, 1}}});
    for (int i = 0; i < dashes.count; ++i) {
        EXPECT_EQ(at(dashes, i)->layer, 2);
        EXPECT_EQ(at(dashes, i)->tool(), 3);
    }
    delete_lines(dashes);
    delete line;
}

TEST(Dashes, ManyDashesInOneLongSegment)
{
    // Every dash but the last is exactly 40 long, however far along.
    VPolyline *line = line_of(pts({{0, 0}, {3000, 4000}}));
    col_list &dashes = line->splitDashes(40, 0.5);
    ASSERT_EQ(dashes.count, 124);  // 5000 / 40.5 = 123.4
    for (int i = 0; i < dashes.count; ++i) {
        SCOPED_TRACE(i);
        const VPolyline *d = at(dashes, i);
        ASSERT_EQ(d->npts, 2);
        double expected = i + 1 < dashes.count ? 40 : 5000 - 123 * 40.5;
        EXPECT_NEAR(distance2(d->points[0], d->points[1]), expected, 1e-9);
        EXPECT_NEAR(length2(d->points[0]), i * 40.5, 1e-9);
    }
    delete_lines(dashes);
    delete line;
}

TEST(Dashes, AcrossVerticesAndShortSegments)
{
    // Segments of 30 and 50 and a tiny one: a dash collects the vertices it
    // passes; a gap that would run past a vertex ends at the vertex.
    VPolyline *line = line_of(pts({{0, 0}, {30, 0}, {30, 50}, {30, 50.0000001}, {60, 50.0000001}}));
    col_list &dashes = line->splitDashes(40, 5);
    std::vector<std::vector<point3d>> got = points_of(dashes);
    ASSERT_EQ(got.size(), 3u);
    // 0..30 and 10 up the second side.
    ASSERT_EQ(got[0].size(), 3u);
    EXPECT_POINT_NEAR(got[0][1], point3d(30, 0), 0);
    EXPECT_POINT_NEAR(got[0][2], point3d(30, 10), 1e-9);
    // After a gap of 5: from 15 up to the top (35), the tiny segment's end,
    // and 5 along the last side.
    ASSERT_EQ(got[1].size(), 4u);
    EXPECT_POINT_NEAR(got[1][0], point3d(30, 15), 1e-9);
    EXPECT_POINT_NEAR(got[1][1], point3d(30, 50), 0);
    EXPECT_POINT_NEAR(got[1][2], point3d(30, 50.0000001), 0);
    EXPECT_POINT_NEAR(got[1][3], point3d(35, 50.0000001), 1e-9);
    // The gap after it lies within the last side: 40 .. 60.
    ASSERT_EQ(got[2].size(), 2u);
    EXPECT_POINT_NEAR(got[2][0], point3d(40, 50.0000001), 1e-6);
    EXPECT_POINT_NEAR(got[2][1], point3d(60, 50.0000001), 1e-9);
    delete_lines(dashes);

    // A dash ending 3 before a vertex with a gap of 5: the next dash starts
    // at the vertex.
    VPolyline *corner = line_of(pts({{0, 0}, {43, 0}, {43, 60}}));
    col_list &d2 = corner->splitDashes(40, 5);
    expect_lines(d2, {{{0, 0}, {40, 0}}, {{43, 0}, {43, 40}}, {{43, 45}, {43, 60}}});
    delete_lines(d2);
    delete corner;
    delete line;
}

TEST(Dashes, ClosedLines)
{
    // A square of side 50 with a gap of 2: the first dash starts 2 along
    // the first side; the last dash runs over the closing side back to the
    // first point.
    VPolyline *square = line_of(pts({{0, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}));
    ASSERT_TRUE(square->isClosed());
    col_list &dashes = square->splitDashes(60, 2);
    expect_lines(dashes, {{{2, 0}, {50, 0}, {50, 12}}, {{50, 14}, {50, 50}, {26, 50}}, {{24, 50}, {0, 50}, {0, 0}}});
    delete_lines(dashes);

    // A first side shorter than the gap: the first dash starts at the first
    // point.
    VPolyline *notch = line_of(pts({{0, 0}, {1, 0}, {50, 0}, {50, 50}, {0, 50}, {0, 0}}));
    ASSERT_TRUE(notch->isClosed());
    col_list &d2 = notch->splitDashes(60, 2);
    ASSERT_GE(d2.count, 1);
    EXPECT_POINT_NEAR(at(d2, 0)->points[0], point3d(0, 0), 0);
    delete_lines(d2);
    delete notch;
    delete square;
}

TEST(Dashes, SharedListIsEmptiedNotFreed)
{
    VPolyline *line = line_of(pts({{0, 0}, {100, 0}}));
    col_list &first = line->splitDashes(40, 0.5);
    ASSERT_EQ(first.count, 3);
    std::vector<VPolyline *> kept;
    for (int i = 0; i < first.count; ++i)
        kept.push_back(static_cast<VPolyline *>(first.nodeAt(i)->data));
    col_list &second = line->splitDashes(60, 0.5);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.count, 2);
    // The lines of the first call are still the caller's.
    EXPECT_NEAR(kept[2]->points[1].x, 100, 1e-12);
    for (VPolyline *l : kept)
        delete l;
    delete_lines(second);
    delete line;
}

TEST(Dashes, RefusedValues)
{
    VPolyline *line = line_of(pts({{0, 0}, {100, 0}}));
    VPolyline *dot = line_of(pts({{0, 0}}));
    struct Case {
        const char *name;
        const VPolyline *line;
        double length, gap;
    };
    const Case cases[] = {
        {"dash 0", line, 0, 0.5},
        {"dash 0 and gap 0", line, 0, 0},
        {"negative dash", line, -40, 0.5},
        {"dash 1e-9", line, 1e-9, 0.5},
        {"dash 5e-5: two million dashes", line, 5e-5, 0},
        {"negative gap", line, 40, -50},
        {"not a number", line, NAN, 0.5},
        {"one point", dot, 40, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line->splitDashes(c.length, c.gap).count, 0);
    }
    // Gap 0 is allowed: dashes end to end.
    col_list &joined = line->splitDashes(25, 0);
    expect_lines(joined, {{{0, 0}, {25, 0}}, {{25, 0}, {50, 0}}, {{50, 0}, {75, 0}}, {{75, 0}, {100, 0}}});
    delete_lines(joined);
    delete line;
    delete dot;
}

}  // namespace
