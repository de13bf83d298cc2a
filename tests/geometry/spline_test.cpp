// Spline resampling, elliptic arcs and the move-point fall-off.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "spline.h"
#include "test_support.h"

namespace {

point3d_array list_of(const std::vector<point3d> &p)
{
    return point3d_array(static_cast<int>(p.size()), p.data());
}

// ---------------------------------------------------------------- splines

TEST(SplineChords, ZeroChordCountsAsOneThousandth)
{
    std::vector<point3d> p = pts({{0, 0}, {3, 4}, {3, 4}, {3, 4, 2}});
    spline_reserve(4);
    double total = spline_chord_lengths(4, p.data(), false);
    EXPECT_DOUBLE_EQ(spline_chords()[0], 5);
    EXPECT_DOUBLE_EQ(spline_chords()[1], 0.001);
    EXPECT_DOUBLE_EQ(spline_chords()[2], 2);
    EXPECT_DOUBLE_EQ(total, 7.001);
    total = spline_chord_lengths(4, p.data(), true);
    EXPECT_DOUBLE_EQ(spline_chords()[3], std::sqrt(9 + 16 + 4.0));
    EXPECT_DOUBLE_EQ(total, 7.001 + std::sqrt(29.0));
}

TEST(SplineReserve, GrowsOnly)
{
    spline_reserve(50);
    int cap = spline_work_capacity;
    EXPECT_GE(cap, 50);
    spline_reserve(10);
    EXPECT_EQ(spline_work_capacity, cap);
}

TEST(ResampleSpline, TooFewDistinctPoints)
{
    point3d_array out(5);
    for (int i = 0; i < 5; ++i)
        out.points[i] = point3d(-7, -7, -7);
    // Three points, the last equal to the first: two distinct points.
    point3d_array three = list_of(pts({{0, 0}, {5, 5}, {5e-7, 0}}));
    EXPECT_FALSE(three.resampleSpline(out, false));
    point3d_array two = list_of(pts({{0, 0}, {5, 5}}));
    EXPECT_FALSE(two.resampleSpline(out, true));
    for (int i = 0; i < 5; ++i)
        EXPECT_POINT_NEAR(out.points[i], point3d(-7, -7, -7), 0);  // untouched
}

TEST(ResampleSpline, SmallOutputCountsWriteOnlyTheEnds)
{
    point3d_array src = list_of(pts({{0, 0}, {10, 5}, {20, 0}}));
    for (int m : {1, 2}) {
        point3d_array out(m);
        ASSERT_TRUE(src.resampleSpline(out, false));
        EXPECT_POINT_NEAR(out.points[m - 1], point3d(20, 0), 0);
        if (m == 2)
            EXPECT_POINT_NEAR(out.points[0], point3d(0, 0), 0);
    }
    point3d_array none(0);
    EXPECT_FALSE(src.resampleSpline(none, false));
}

TEST(ResampleSpline, PassesThroughItsControlPoints)
{
    // Control points one chord apart (equal chords), sampled four times per
    // chord: every fourth sample is a control point.  Open and closed.
    struct Case {
        bool closed;
        std::vector<point3d> p;
    };
    const Case cases[] = {
        {false, pts({{0, 0}, {10, 0}, {20, 0}, {30, 0}})},                  // straight: stays straight
        {false, pts({{0, 0}, {6, 8}, {12, 0}, {18, 8}, {24, 0}})},          // zigzag, chords of 10
        {true, pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}})},                  // square
        {true, pts({{0, 0, 1}, {10, 0, 1}, {10, 10, 1}, {0, 10, 1}, {0, 0, 1}})},  // repeated end closes it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "closed " << c.closed << " n " << c.p.size());
        point3d_array src = list_of(c.p);
        int n = static_cast<int>(c.p.size());
        bool closed = c.closed || points_equal(c.p.front(), c.p.back());
        int distinct = points_equal(c.p.front(), c.p.back()) ? n - 1 : n;
        int segments = closed ? distinct : distinct - 1;
        int m = 4 * segments + 1;
        point3d_array out(m);
        ASSERT_TRUE(src.resampleSpline(out, c.closed));
        for (int k = 0; k < segments; ++k)
            EXPECT_POINT_NEAR(out.points[4 * k], c.p[k], 1e-9);
        if (closed)
            EXPECT_POINT_NEAR(out.points[m - 1], out.points[0], 0);
        else
            EXPECT_POINT_NEAR(out.points[m - 1], c.p.back(), 0);
    }
    // The straight line stays on its line.
    point3d_array line = list_of(pts({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    point3d_array out(31);
    ASSERT_TRUE(line.resampleSpline(out, false));
    for (int k = 0; k < 31; ++k)
        EXPECT_POINT_NEAR(out.points[k], point3d(k, 0), 1e-9);
}

TEST(ResampleSpline, ClosedCurveIsSmoothAcrossItsStart)
{
    // A periodic spline through a regular polygon is symmetric: the
    // sample just before the start mirrors the one just after it.
    std::vector<point3d> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(std::cos(i * M_PI / 4), std::sin(i * M_PI / 4), 0);
    point3d_array src = list_of(p);
    point3d_array out(81);
    ASSERT_TRUE(src.resampleSpline(out, true));
    EXPECT_NEAR(out.points[1].x, out.points[79].x, 1e-9);
    EXPECT_NEAR(out.points[1].y, -out.points[79].y, 1e-9);
    for (int k = 0; k < 81; ++k)
        EXPECT_NEAR(length2(out.points[k]), 1.0, 0.02);
}

TEST(ResampleSpline, DenseSamplingStaysOnTheLastRow)
{
    // Many samples over uneven chords: the walk along the chord table must
    // not run past its last row when the running parameter rounds up.
    std::vector<point3d> p;
    for (int i = 0; i < 50; ++i)
        p.emplace_back(i * 0.1 + (i % 3) * 1e-3, std::sin(i * 0.37) * 0.3, 0);
    point3d_array src = list_of(p);
    for (int m : {3, 97, 1000, 100003}) {
        point3d_array out(m);
        ASSERT_TRUE(src.resampleSpline(out, false));
        EXPECT_POINT_NEAR(out.points[m - 1], p.back(), 0);
        if (m >= 1000) {
            EXPECT_LT(distance2(out.points[m - 2], p.back()), 0.1);
        }
        ASSERT_TRUE(src.resampleSpline(out, true));
        EXPECT_POINT_NEAR(out.points[m - 1], p.front(), 0);
    }
}

// ---------------------------------------------------------------- arcs

TEST(EllipseArc, PolygonsCurvesAndAngles)
{
    const point3d c(5, 5);
    const point3d axis(10, 0);
    struct Case {
        const char *name;
        double start, end;
        int faces;
        int count;
    };
    const Case cases[] = {
        {"hexagon", 0, 2 * M_PI, 6, 7},
        {"full curve", 0, 2 * M_PI, 0, 721},
        {"equal angles", 1, 1, 0, 1},
        {"shorter than a quarter step", 0, 0.001, 0, 1},
        {"a quarter turn of a square", 0, M_PI / 2, 4, 2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        point3d_array *a = ellipse_arc_points(c, axis, 0.5, k.start, k.end, k.faces);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->count, k.count);
        EXPECT_EQ(a->kind, 0);
        double end = k.end;
        EXPECT_POINT_NEAR(a->points[a->count - 1],
                          c + axis * std::cos(end) + point3d(0, 10, 0) * 0.5 * std::sin(end), 1e-9);
        delete a;
    }
    point3d_array *hex = ellipse_arc_points(c, axis, 1, 0, 2 * M_PI, 6);
    EXPECT_POINT_NEAR(hex->points[6], hex->points[0], 1e-9);
    delete hex;

    // 350 to 10 degrees: a 20 degree arc through 0 degrees.
    point3d_array *arc = ellipse_arc_points(c, axis, 1, 350 * M_PI / 180, 10 * M_PI / 180, 0);
    EXPECT_EQ(arc->count, 41);
    EXPECT_POINT_NEAR(arc->points[20], point3d(15, 5), 1e-9);
    delete arc;

    // Consecutive points are always more than a quarter step apart.
    point3d_array *odd = ellipse_arc_points(c, axis, 1, 0, 0.0262, 0);
    ASSERT_GE(odd->count, 2);
    double step = M_PI / 360;
    EXPECT_GT(distance2(odd->points[odd->count - 1], odd->points[odd->count - 2]), 10 * step / 4);
    delete odd;

    point3d_array *dot = ellipse_arc_points(c, point3d(), 1, 0, 1, 0);
    ASSERT_EQ(dot->count, 1);
    EXPECT_POINT_NEAR(dot->points[0], c, 0);
    delete dot;
}

// ---------------------------------------------------------------- fall-off

TEST(MovePointWithFalloff, DraggedVertexFollowsEndsStay)
{
    std::vector<point3d> line;
    for (int i = 0; i <= 10; ++i)
        line.emplace_back(i, 0, 0);
    drag_origin_points.assign(static_cast<int>(line.size()), line.data());

    std::vector<point3d> p = line;
    move_point_with_falloff(1, 5, 9, point3d(5, 4), p.data());
    EXPECT_POINT_NEAR(p[5], point3d(5, 4), 0);
    EXPECT_POINT_NEAR(p[1], line[1], 0);
    EXPECT_POINT_NEAR(p[9], line[9], 0);
    EXPECT_POINT_NEAR(p[0], line[0], 0);
    EXPECT_POINT_NEAR(p[10], line[10], 0);
    // Symmetric range: the neighbours move alike, less than the vertex.
    EXPECT_NEAR(p[4].y, p[6].y, 1e-12);
    EXPECT_GT(p[4].y, 0);
    EXPECT_LT(p[4].y, 4);
    EXPECT_LT(p[3].y, p[4].y);

    // Each call rebuilds the range from the drag origin: dragging back to
    // the start puts every vertex back exactly.
    move_point_with_falloff(1, 5, 9, line[5], p.data());
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_POINT_NEAR(p[i], line[i], 0);

    // A range too short, or longer than the drag origin, only places the
    // dragged vertex; null points do nothing.
    std::vector<point3d> q = line;
    move_point_with_falloff(4, 5, 5, point3d(5, 2), q.data());
    EXPECT_POINT_NEAR(q[5], point3d(5, 2), 0);
    EXPECT_POINT_NEAR(q[4], line[4], 0);
    q = line;
    move_point_with_falloff(0, 5, 12, point3d(5, 2), q.data());
    EXPECT_POINT_NEAR(q[6], line[6], 0);
    EXPECT_POINT_NEAR(q[5], point3d(5, 2), 0);
    move_point_with_falloff(0, 5, 10, point3d(5, 2), nullptr);

    // The range may reach the end of the line.
    q = line;
    move_point_with_falloff(0, 10, 11, point3d(10, 3), q.data());
    EXPECT_POINT_NEAR(q[10], point3d(10, 3), 0);
    EXPECT_POINT_NEAR(q[0], line[0], 0);
}

}  // namespace
