// A line as a guide path: text bent along a curve and the helical path
// around a line.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polyline.h"
#include "test_support.h"

namespace {

VPolyline *line_of(const std::vector<point3d> &p, int layer = 0)
{
    return new VPolyline(layer, static_cast<int>(p.size()), p.data());
}

void delete_lines(col_list &list)
{
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        delete static_cast<VPolyline *>(node->data);
    list.clear();
}

// A glyph standing on the baseline: its baseline from x0 to x1 with a
// middle point, and a stem of height h up from the middle.  Points 0 to 2
// are the baseline (1 its centre), point 3 the top.
VPolyline *glyph(double x0, double x1, double h)
{
    double c = (x0 + x1) / 2;
    return line_of(pts({{x0, 0}, {c, 0}, {x1, 0}, {c, h}}), 2);
}

// ---------------------------------------------------------------- text along a curve

TEST(TextAlongCurve, GlyphsFollowAnArc)
{
    // A half circle of radius 50 from (50, 0) counter-clockwise to (-50, 0),
    // 180 segments; the text 0 .. 60 wide is stretched onto its length.
    const double r = 50;
    std::vector<point3d> arc;
    for (int i = 0; i <= 180; ++i)
        arc.push_back(point3d(r * std::cos(i * M_PI / 180), r * std::sin(i * M_PI / 180), 0));
    VPolyline *curve = line_of(arc);
    ASSERT_FALSE(curve->isClosed());
    const double length = chain_length(curve->npts, curve->points, 0, -1);

    col_list text(0);
    const double centres[] = {5, 20, 35, 55};
    for (double c : centres)
        text.append(glyph(c - 5, c + 5, 8));
    curve->fitTextAlong(text);
    const double stretch = length / 60;

    col_node *node = text.first;
    for (double c : centres) {
        SCOPED_TRACE(c);
        const VPolyline *g = static_cast<const VPolyline *>(node->data);
        node = node->next;
        // The baseline centre lands on the curve at the stretched distance.
        const point3d &base = g->points[1];
        const double angle = c * 3 * M_PI / 180;  // one segment (a degree) per 1/3 of text
        EXPECT_NEAR(length2(base), r, 0.01);
        EXPECT_NEAR(std::atan2(base.y, base.x), angle, 0.002);
        // The baseline is the curve's tangent there, stretched.
        point3d along = g->points[2] - g->points[0];
        EXPECT_NEAR(length2(along), 10 * stretch, 1e-9);
        EXPECT_NEAR(std::fabs(cross2(along, base)) / (length2(along) * length2(base)), 1, 1e-3);
        // The glyph stands on the left of the direction of travel: inside
        // the counter-clockwise arc, its stem pointing to the centre.
        point3d stem = g->points[3] - base;
        EXPECT_NEAR(length2(stem), 8, 1e-9);
        EXPECT_NEAR(dot2(stem, base) / (8 * r), -1, 1e-3);
        EXPECT_GT(cross2(along, stem), 0);
    }
    delete_lines(text);
    delete curve;
}

TEST(TextAlongCurve, PlacementOnACorneredCurve)
{
    // A curve 200 long: 100 along x, then 100 up.  The text is 100 wide
    // (stretch 2).
    VPolyline *curve = line_of(pts({{0, 0, 5}, {100, 0, 5}, {100, 100, 5}}));
    struct Case {
        const char *name;
        double x0, x1;
        point3d at;        // where the glyph's centre lands
        double direction;  // of its baseline, radians
    };
    const Case cases[] = {
        {"centred at 25: arc distance 50", 20, 30, {50, 0, 5}, 0},
        {"centred at 75: on the second segment", 70, 80, {100, 50, 5}, M_PI / 2},
        {"centred at 0: the first point, first segment", -4, 4, {0, 0, 5}, 0},
        {"widest glyph ending the text", 90, 100, {100, 90, 5}, M_PI / 2},
    };
    col_list text(0);
    for (const Case &c : cases)
        text.append(glyph(c.x0, c.x1, 3));
    curve->fitTextAlong(text);
    col_node *node = text.first;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const VPolyline *g = static_cast<const VPolyline *>(node->data);
        node = node->next;
        EXPECT_POINT_NEAR(g->points[1], c.at, 1e-9);
        point3d along = g->points[2] - g->points[0];
        EXPECT_NEAR(length2(along), 2 * (c.x1 - c.x0), 1e-9);
        EXPECT_NEAR(std::atan2(along.y, along.x), c.direction, 1e-9);
        EXPECT_EQ(g->npts, 4);
        EXPECT_EQ(g->layer, 2);
    }
    delete_lines(text);
    delete curve;
}

TEST(TextAlongCurve, BeyondThePlaneEndOfARisingCurve)
{
    // The stretch uses the 3D length (10 + 50) but the placement walks the
    // plane length (10 + 30): the far end of the text falls beyond the end
    // and is put on the last point, turned to the last segment.
    VPolyline *curve = line_of(pts({{0, 0, 0}, {10, 0, 0}, {10, 30, 40}}));
    col_list text(0);
    text.append(glyph(0, 10, 2));    // centre 5: distance 5
    text.append(glyph(50, 60, 2));   // centre 55: distance 55, beyond 40
    curve->fitTextAlong(text);
    const VPolyline *first = static_cast<const VPolyline *>(text.first->data);
    const VPolyline *last = static_cast<const VPolyline *>(text.first->next->data);
    EXPECT_POINT_NEAR(first->points[1], point3d(5, 0, 0), 1e-9);
    EXPECT_POINT_NEAR(last->points[1], point3d(10, 30, 40), 1e-9);
    point3d along = last->points[2] - last->points[0];
    EXPECT_NEAR(std::atan2(along.y, along.x), M_PI / 2, 1e-9);
    delete_lines(text);
    delete curve;
}

TEST(TextAlongCurve, NothingToPlace)
{
    // An empty text, or a curve without a segment, changes nothing.
    VPolyline *curve = line_of(pts({{0, 0}, {50, 0}}));
    col_list empty(0);
    curve->fitTextAlong(empty);
    EXPECT_EQ(empty.count, 0);

    VPolyline *dot = line_of(pts({{7, 7}}));
    VPolyline *none = line_of({});
    col_list text(0);
    text.append(glyph(0, 10, 2));
    for (VPolyline *c : {dot, none}) {
        c->fitTextAlong(text);
        const VPolyline *g = static_cast<const VPolyline *>(text.first->data);
        EXPECT_POINT_NEAR(g->points[0], point3d(0, 0, 0), 0);
        EXPECT_POINT_NEAR(g->points[3], point3d(5, 2, 0), 0);
    }
    delete_lines(text);
    delete curve;
    delete dot;
    delete none;
}

// ---------------------------------------------------------------- helical path

TEST(HelicalPath, OneTurnAlongAShortLine)
{
    // A line 9.95 long, step 10: one turn of 60 points, starting 2 behind
    // the start on the extension of the first segment; the last point is
    // turned 354 degrees from the first.
    VPolyline *line = line_of(pts({{0, 0}, {9.95, 0}}), 3);
    line->flags |= 4;
    VPolyline *helix = line->helicalPath(2, 10);
    ASSERT_NE(helix, nullptr);
    EXPECT_EQ(helix->npts, 60);
    EXPECT_EQ(helix->layer, 3);
    EXPECT_EQ(helix->tool(), 4);
    EXPECT_FALSE(helix->isClosed());
    EXPECT_POINT_NEAR(helix->points[0], point3d(-2, 0, 0), 1e-12);
    const double last_angle = M_PI + 354 * M_PI / 180;
    EXPECT_POINT_NEAR(helix->points[59], point3d(59 * 10.0 / 60 + 2 * std::cos(last_angle), 2 * std::sin(last_angle), 0),
                      1e-9);
    delete helix;
    delete line;
}

TEST(HelicalPath, TurnsAndDepthFollowTheLine)
{
    // A descending line 100 long in the plane, 10 deep: a turn every step of
    // 15 (points 0.25 apart along the line), each point on a circle of
    // radius 3 about the guide point at its distance, z following the guide
    // line.
    VPolyline *line = line_of(pts({{0, 0, 0}, {60, 80, -10}}));
    VPolyline *helix = line->helicalPath(3, 15);
    ASSERT_NE(helix, nullptr);
    ASSERT_EQ(helix->npts, 400);
    const point3d dir(0.6, 0.8, -0.1);  // per unit of plane length
    for (int k = 0; k < helix->npts; ++k) {
        SCOPED_TRACE(k);
        point3d axis = dir * (k * 0.25);
        point3d off = helix->points[k] - axis;
        EXPECT_NEAR(off.z, 0, 1e-9);
        EXPECT_NEAR(length2(off), 3, 1e-9);
        // 6 degrees a point, starting behind the start.
        double expected = std::atan2(-0.8, -0.6) + k * M_PI / 30;
        EXPECT_NEAR(std::remainder(std::atan2(off.y, off.x) - expected, 2 * M_PI), 0, 1e-9);
    }
    // A turn later, the same angle, one step further and 1 deeper.
    point3d turn = helix->points[360] - helix->points[300];
    EXPECT_POINT_NEAR(turn, point3d(9, 12, -1.5), 1e-9);
    delete helix;
    delete line;
}

TEST(HelicalPath, SegmentsAndClosedLines)
{
    // A closed square 0..10: the path runs over three sides (30 long, 120
    // points at step 15) and stops at the last vertex.
    VPolyline *square = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    ASSERT_TRUE(square->isClosed());
    VPolyline *helix = square->helicalPath(1, 15);
    ASSERT_NE(helix, nullptr);
    EXPECT_EQ(helix->npts, 120);
    // The last point circles the guide point 9.75 along the side from
    // (10, 10) to (0, 10).
    const double last = M_PI + 119 * M_PI / 30;
    EXPECT_POINT_NEAR(helix->points[119], point3d(0.25 + std::cos(last), 10 + std::sin(last), 0), 1e-9);
    delete helix;

    // A repeated vertex adds no points.
    VPolyline *repeated = line_of(pts({{0, 0}, {5, 0}, {5, 0}, {9.95, 0}}));
    VPolyline *plain = line_of(pts({{0, 0}, {5, 0}, {9.95, 0}}));
    helix = repeated->helicalPath(2, 15);
    VPolyline *expected = plain->helicalPath(2, 15);
    ASSERT_NE(helix, nullptr);
    ASSERT_NE(expected, nullptr);
    ASSERT_EQ(helix->npts, 40);
    ASSERT_EQ(expected->npts, 40);
    for (int k = 0; k < 40; ++k) {
        SCOPED_TRACE(k);
        EXPECT_POINT_NEAR(helix->points[k], expected->points[k], 0);
    }
    delete helix;
    delete expected;
    delete repeated;
    delete plain;
    delete square;
}

TEST(HelicalPath, RefusedSteps)
{
    VPolyline *line = line_of(pts({{0, 0}, {100, 0}}));
    VPolyline *dot = line_of(pts({{1, 1}}));
    struct Case {
        const char *name;
        const VPolyline *line;
        double step;
    };
    const Case cases[] = {
        {"step 0", line, 0},
        {"negative step", line, -10},
        {"step 1e-9", line, 1e-9},
        {"step 0.005: 1.2 million points", line, 0.005},
        {"not a number", line, NAN},
        {"one point", dot, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line->helicalPath(2, c.step), nullptr);
    }
    // Within the limit: 4096 points per unit of length, 409600 in all.
    VPolyline *fine = line->helicalPath(2, 60.0 / 4096);
    ASSERT_NE(fine, nullptr);
    EXPECT_EQ(fine->npts, 409600);
    delete fine;
    delete line;
    delete dot;
}

}  // namespace
