// Picking lines of the current part by area and by group order, selecting
// by rectangle, and snapping to lines, vertices and crossings.
#include <gtest/gtest.h>

#include <cfloat>

#include "app_test_support.h"
#include "draw_part.h"
#include "geometry.h"

using namespace apptest;

namespace {

class Pick : public ShellTest {
protected:
    test_part tp;
    void SetUp() override
    {
        ShellTest::SetUp();
        current_part = tp.part;
    }
};

TEST_F(Pick, ALineNearTheClickInsideALargerOutlineWinsOverTheOutline)
{
    VPolyline *outline = tp.add(square(0, 0, 100, 1));
    VPolyline *inner = tp.add(line({{20, 50}, {80, 50}}));
    EXPECT_EQ(tp.part->pickLine(point3d(50, 50.5, 0), 1), inner);
    EXPECT_TRUE(tp.selected(inner));
    EXPECT_FALSE(tp.selected(outline));
}

TEST_F(Pick, AClickInsideNestedClosedLinesPicksTheInnermost)
{
    tp.add(square(0, 0, 100, 1));
    VPolyline *hole = tp.add(square(40, 40, 10, 1));
    // 5 from every line: inside both closed lines, near none.
    EXPECT_EQ(tp.part->pickLine(point3d(45, 45, 0), 1), hole);
    EXPECT_EQ(tp.selected_count(), 1);
}

TEST_F(Pick, TheNearestCandidateWinsOnlyWithinThePickDistance)
{
    // p lies inside a small square whose sides are 5 away; the corner of a
    // large square pokes into the pick square 2.47 from p.
    const point3d p(50, 50, 0);
    VPolyline *small = tp.add(square(45, 45, 10));
    VPolyline *large = tp.add(square(51.75, 51.75, 100));
    EXPECT_EQ(tp.part->pickLine(p, 2), small);  // nearest out of reach: the smaller area
    tp.part->selection.clear();
    EXPECT_EQ(tp.part->pickLine(p, 3), large);  // nearest within reach
    EXPECT_EQ(tp.selected_count(), 1);
}

TEST_F(Pick, ClockwiseClosedCandidatesAreTurnedCounterClockwise)
{
    VPolyline *outline = tp.add(clockwise_square(0, 0, 100));
    VPolyline *hole = tp.add_aux(clockwise_square(40, 40, 10));
    ASSERT_LT(signed_area(outline->npts, outline->points), 0);
    EXPECT_EQ(tp.part->pickLine(point3d(45, 45, 0), 1), hole);
    EXPECT_GT(signed_area(outline->npts, outline->points), 0);
    EXPECT_GT(signed_area(hole->npts, hole->points), 0);
}

TEST_F(Pick, SeveralOpenCandidatesOutOfReachTakeTheFirstInGroupOrder)
{
    const point3d p(50, 50, 0);
    // Each line meets the square of half-side 2 (its ends reach into it)
    // but its nearest point is farther than 2 from p, so no candidate is in
    // reach and, all areas being 0, the first candidate wins.
    auto diagonal_corner = [&](double sx, double sy) {
        // A short segment across one corner of the square, 2.47 from p.
        return line({{50 + sx * 1.0, 50 + sy * 2.5}, {50 + sx * 2.5, 50 + sy * 1.0}});
    };
    VPolyline *aux = tp.add_aux(diagonal_corner(1, 1));
    VPolyline *plain = tp.add(diagonal_corner(-1, 1));
    VPolyline *tooled = tp.add(diagonal_corner(1, -1));
    tooled->flags |= 3;
    for (VPolyline *l : {aux, plain, tooled}) {
        point3d q;
        ASSERT_GT(l->nearestPoint(p, q), 2);
        point3d rect[5] = {{48, 48}, {52, 48}, {52, 52}, {48, 52}, {48, 48}};
        ASSERT_TRUE(l->touchesRect(rect));
    }
    EXPECT_EQ(tp.part->pickLine(p, 2), tooled);
    tp.part->selection.clear();
    tooled->flags &= ~LINE_TOOL_MASK;
    EXPECT_EQ(tp.part->pickLine(p, 2), plain);  // base lines before aux lines
    tp.part->selection.clear();
    tp.base->lines.clear();
    EXPECT_EQ(tp.part->pickLine(p, 2), aux);
    delete plain;
    delete tooled;
}

TEST_F(Pick, NothingHitLeavesTheSelectionAndAHitIsAddedOnce)
{
    VPolyline *a = tp.add(line({{0, 0}, {10, 0}}));
    VPolyline *b = tp.add(line({{0, 20}, {10, 20}}));
    tp.part->selection.append(b);
    EXPECT_EQ(tp.part->pickLine(point3d(50, 50, 0), 1), nullptr);
    EXPECT_EQ(tp.selected_count(), 1);
    EXPECT_EQ(tp.part->pickLine(point3d(5, 0.5, 0), 1), a);
    EXPECT_EQ(tp.part->pickLine(point3d(5, 0.5, 0), 1), a);
    EXPECT_EQ(tp.part->pickLine(point3d(5, 20, 0), 1), b);
    EXPECT_EQ(tp.selected_count(), 2);
    EXPECT_EQ(tp.part->selection.first->data, b);  // selection order kept
}

TEST_F(Pick, EmptyAndHiddenLinesAreNeverPickedSelectedOrSnappedTo)
{
    VPolyline *hidden = tp.add(line({{0, 50}, {100, 50}}));
    hidden->visible = 0;
    VPolyline *empty = tp.add_aux(new VPolyline(0, 0, nullptr));
    EXPECT_EQ(tp.part->pickLine(point3d(50, 50, 0), 1), nullptr);
    col_list found;
    select_lines_in_rect(found, point3d(0, 0, 0), point3d(100, 100, 0));
    EXPECT_EQ(found.count, 0);
    EXPECT_EQ(tp.selected_count(), 0);
    EXPECT_TRUE(near_point(snap_to_lines(point3d(50, 50.5, 0), 6, true), {50, 50.5, 0}));
    EXPECT_EQ(tp.part->snap_line, nullptr);
    (void)empty;
}

TEST_F(Pick, RectangleSelectionListsAuxLinesFirstAndSelectsThem)
{
    VPolyline *base1 = tp.add(line({{10, 10}, {20, 10}}));
    VPolyline *outside = tp.add(line({{150, 10}, {160, 10}}));
    VPolyline *aux = tp.add_aux(line({{30, 30}, {300, 30}}));  // crosses the rectangle
    tp.part->selection.append(base1);
    col_list found;
    found.append(outside);  // emptied first
    select_lines_in_rect(found, point3d(0, 0, 0), point3d(100, 100, 0));
    ASSERT_EQ(found.count, 2);
    EXPECT_EQ(found.first->data, aux);
    EXPECT_EQ(found.first->next->data, base1);
    EXPECT_EQ(tp.selected_count(), 2);
    EXPECT_FALSE(tp.selected(outside));
    found.clear();
}

TEST_F(Pick, SnapToLinesTakesTheVertexWithinAThirdOfTheDistance)
{
    VPolyline *l = tp.add(line({{0, 0}, {50, 0}, {50, 50}}));
    struct {
        point3d p, expect;
        bool remembered;
    } const cases[] = {
        {{48.5, 1}, {50, 0}, true},    // nearest point 1.5 from the vertex (< 2): the vertex
        {{47.5, 1}, {47.5, 0}, true},  // 2.5 from it: stays on the segment
        {{20, 7}, {20, 7}, false},     // farther than 6 from every line
        {{20, -5.9}, {20, 0}, true},
    };
    for (const auto &c : cases) {
        tp.part->snap_line = tp.add_aux(line({{500, 500}, {501, 500}}));  // cleared by every call
        EXPECT_TRUE(near_point(snap_to_lines(c.p, 6, true), c.expect)) << c.p.x << "," << c.p.y;
        EXPECT_EQ(tp.part->snap_line, c.remembered ? l : nullptr);
    }
}

TEST_F(Pick, SnapToLinesSkipsSelectedLinesWhenTheyDoNotCount)
{
    VPolyline *near_line = tp.add(line({{0, 10}, {100, 10}}));
    VPolyline *far_line = tp.add_aux(line({{0, 14}, {100, 14}}));
    tp.part->selection.append(near_line);
    EXPECT_TRUE(near_point(snap_to_lines(point3d(50, 11, 0), 6, true), {50, 10, 0}));
    EXPECT_EQ(tp.part->snap_line, near_line);
    EXPECT_TRUE(near_point(snap_to_lines(point3d(50, 11, 0), 6, false), {50, 14, 0}));
    EXPECT_EQ(tp.part->snap_line, far_line);
}

TEST_F(Pick, SnapToIntersectionFindsTheNearestCrossing)
{
    point3d result(7, 7, 7);
    tp.add(line({{0, 0}, {100, 0}}));
    EXPECT_EQ(snap_to_intersection(point3d(1, 1, 0), result), DBL_MAX);
    EXPECT_TRUE(near_point(result, {7, 7, 7}));

    tp.add(line({{10, -10}, {10, 10}}));
    tp.add_aux(line({{60, -10}, {60, 10}}));
    EXPECT_NEAR(snap_to_intersection(point3d(55, 3, 0), result), 5.830951894845301, 1e-9);
    EXPECT_TRUE(near_point(result, {60, 0, 0}));
    EXPECT_NEAR(snap_to_intersection(point3d(12, 0, 0), result), 2, 1e-9);
    EXPECT_TRUE(near_point(result, {10, 0, 0}));
}

}  // namespace
