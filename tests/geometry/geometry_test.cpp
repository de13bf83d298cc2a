// Points, point lists, matrices and the free geometry functions.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <vector>

#include "geometry.h"
#include "test_support.h"

namespace {

// ---------------------------------------------------------------- crossings

struct CrossCase {
    const char *name;
    point3d a0, a1, b0, b1;
    bool crosses;
    // Compared only when the case crosses and the call reports a crossing, so the cases with no
    // crossing leave it at the default point.
    point3d at;
};

// Pins the edge rules of segment_intersection. Touching counts as crossing, and near ends are
// matched within 1e-6: in that case the expected point is a's end (10, 0), because b's end (10,
// 5e-7) would miss the 1e-9 check. On collinear overlap the expected point is the end of b that
// lies inside a, or a0 when b covers a. A zero-length segment in the middle of the other one is no
// crossing, while one sitting on its end is.
TEST(SegmentIntersection, Cases)
{
    const CrossCase cases[] = {
        {"plain X", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true, {5, 5}},
        {"T touching inside", {0, 0}, {10, 0}, {5, 0}, {5, 5}, true, {5, 0}},
        {"apart", {0, 0}, {10, 0}, {0, 1}, {10, 2}, false, {}},
        {"shared start", {0, 0}, {10, 0}, {0, 0}, {0, 10}, true, {0, 0}},
        {"shared end within 1e-6", {0, 0}, {10, 0}, {10, 5e-7}, {10, 10}, true, {10, 0}},
        {"collinear end to end", {0, 0}, {10, 0}, {10, 0}, {20, 0}, true, {10, 0}},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false, {}},
        {"collinear apart", {0, 0}, {10, 0}, {11, 0}, {20, 0}, false, {}},
        {"overlap, b0 inside a", {0, 0}, {10, 0}, {4, 0}, {20, 0}, true, {4, 0}},
        {"overlap, b1 inside a", {0, 0}, {10, 0}, {-5, 0}, {6, 0}, true, {6, 0}},
        {"b covers a", {0, 0}, {10, 0}, {-5, 0}, {15, 0}, true, {0, 0}},
        {"zero-length a", {5, -1}, {5, -1}, {0, -1}, {10, -1}, false, {}},
        {"zero-length b sharing an end", {0, 0}, {10, 0}, {10, 0}, {10, 0}, true, {10, 0}},
        {"beyond the end", {0, 0}, {10, 0}, {12, -1}, {12, 1}, false, {}},
    };
    for (const CrossCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts far from the expected points, so a call that returns true without writing the
        // result fails the comparison below.
        point3d out(-99, -99, -99);
        bool r = segment_intersection(c.a0, c.a1, c.b0, c.b1, out);
        EXPECT_EQ(r, c.crosses);
        if (c.crosses && r)
            EXPECT_POINT_NEAR(out, c.at, 1e-9);
    }
}

TEST(ChainIntersection, FirstCrossingAndNoClosingSegment)
{
    // These chains cross twice, at (5, 0) and at (10, 5), so the expected point also fixes which
    // crossing is reported.
    std::vector<point3d> a = pts({{0, 0}, {10, 0}, {10, 10}});
    std::vector<point3d> b = pts({{5, -5}, {5, 5}, {15, 5}});
    point3d out;
    ASSERT_TRUE(chain_intersection(3, a.data(), 3, b.data(), out));
    EXPECT_POINT_NEAR(out, point3d(5, 0), 1e-9);  // a's first segment comes first

    // The closing segment (10,10)-(0,0) of a would cross c; it is not tested.
    std::vector<point3d> c = pts({{2, 8}, {8, 2}});
    EXPECT_FALSE(chain_intersection(3, a.data(), 2, c.data(), out));
    // One vertex makes no segment, so there is nothing to cross.
    EXPECT_FALSE(chain_intersection(1, a.data(), 2, c.data(), out));
}

// ---------------------------------------------------------------- offset

// The offset exactly as the steps describe it, measuring every point
// against every segment: the reference for the fast version.
std::vector<point3d> reference_offset(double d, std::vector<point3d> p, bool closed)
{
    int n = static_cast<int>(p.size());
    // A repeated end is stripped, however often it occurs, and makes the line closed whatever the
    // caller passed. Leaving it in would create a zero-length segment with no usable direction at
    // the joint.
    while (n > 1 && points_equal(p[n - 1], p[0])) {
        --n;
        closed = true;
    }
    std::vector<point3d> out;
    if (n < 2)
        return out;
    auto dir = [](point3d v) { return plane_normalized(v); };
    // Offsets vertex pi between the incoming unit direction vp and the outgoing one v. Their
    // difference dv lies on the bisector and points to the inside of the turn, so for positive d a
    // left turn moves against it and a right turn along it, both to the right of travel. For the
    // square corner (0, 0) with vp (0, -1), v (1, 0) and d 1, dv is (1, 1), l and m are both
    // 1.414, the turn is left, and the result is (-1, -1).
    auto miter = [&](const point3d &pi, const point3d &vp, const point3d &v, bool &turned) {
        point3d dv = v - vp;
        double l = length2(dv);
        // The directions agree, so dv has no usable direction and dividing by l would blow up. The
        // point moves straight along the right-hand normal, and turned stays false so that the
        // caller skips the pull-back.
        if (l < 1e-6) {
            turned = false;
            return pi + point3d(vp.y, -vp.x, 0) * d;
        }
        turned = true;
        double m = d;
        double lv = length2(v), lp = length2(vp), dot = dot2(v, vp);
        if (lv > 0 && lp > 0) {
            double k = dot / (lv * lp);
            // The miter length is d / cos(half the turn), which grows without bound as the line
            // folds back on itself. Past this limit the plain distance d is kept. Just inside it
            // the length is about 4.1 d; at a right angle it is 1.41 d.
            if (k > -0.8830222216 && k <= 1)
                m = d / std::sqrt((1 + dot) / 2);
        }
        // This is the cross product of vp and v, since the vp part cancels out; it is non-negative
        // for a left turn.
        bool left = vp.x * (v.y - vp.y) - vp.y * (v.x - vp.x) >= 0;
        point3d step = dv * (m / l);
        return left ? pi - step : pi + step;
    };
    // Distance from q to the nearest of the n - 1 listed segments. The segment from the last
    // vertex back to the first is not among them, even for a closed line, so a fast version has to
    // leave it out too in order to match.
    auto K = [&](const point3d &q) {
        double best = distance2(q, p[0]);
        for (int k = 0; k <= n - 2; ++k) {
            point3d c;
            nearest_point_on_segment(c, q, p[k], p[k + 1]);
            best = std::min(best, distance2(q, c));
        }
        return best;
    };
    // A closed line enters its first vertex along the closing segment. An open one has nothing
    // before it, so the first segment stands in for both directions, dv is zero and the first
    // vertex gets a plain perpendicular offset.
    point3d vp = dir(closed ? p[0] - p[n - 1] : p[1] - p[0]);
    for (int i = 0; i <= n - 2; ++i) {
        point3d v = dir(p[i + 1] - p[i]);
        bool turned;
        point3d q = miter(p[i], vp, v, turned);
        out.push_back(q);
        if (turned) {
            // A point of a turn that came too near the line is drawn towards the point before it,
            // an eighth of the gap at a time: a gap of 8 becomes 7, then 6.125. The loop ends once
            // the point is far enough away or the gap falls below 1e-6, so it always finishes; a
            // gap of 10 needs about 121 passes.
            while (K(out.back()) < 0.995 * std::fabs(d)) {
                // The first point has no predecessor to move towards, so it is dropped. The result
                // can therefore be shorter than the input, and indexes of input and output need
                // not correspond.
                if (out.size() == 1) {
                    out.clear();
                    break;
                }
                point3d &cur = out[out.size() - 1];
                const point3d &prev = out[out.size() - 2];
                cur = (cur * 7 + prev) / 8;
                if (distance2(cur, prev) < 1e-6)
                    break;
            }
        }
        vp = v;
    }
    // The last vertex is handled outside the loop because it has no following listed segment. An
    // open line ends with a perpendicular offset, a closed one with a miter onto the closing
    // segment. Neither goes through the pull-back.
    if (!closed) {
        out.push_back(p[n - 1] + point3d(vp.y, -vp.x, 0) * d);
    } else {
        bool turned;
        out.push_back(miter(p[n - 1], vp, dir(p[0] - p[n - 1]), turned));
    }
    return out;
}

std::vector<point3d> run_offset(double d, const std::vector<point3d> &p, bool closed)
{
    int n = static_cast<int>(p.size());
    // n goes in as the input count and comes back as the output count, so the copy below must use
    // the updated value. The returned array belongs to the caller and is released here with
    // delete[]. A null result with n 0 gives an empty list.
    point3d *r = offset_points(d, n, p.data(), closed);
    std::vector<point3d> out(r, r + n);
    delete[] r;
    return out;
}

// A counter-clockwise outline with deep concave bays, like a shoe part.
std::vector<point3d> wavy_outline(int n, double radius = 100)
{
    std::vector<point3d> p;
    // The angle stops one step short of a full turn, so the first point is not repeated and
    // callers choose through the closed flag whether the outline is closed.
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = radius * (1 + 0.25 * std::sin(5 * t) + 0.08 * std::sin(17 * t));
        p.emplace_back(r * std::cos(t), 0.6 * r * std::sin(t), 0);
    }
    return p;
}

// Five points go in and four come out, because the repeated end is dropped. The corners move
// diagonally by (1, 1), which puts each side exactly 1 away from the original.
TEST(OffsetPoints, SquareGrowsWithMitredCorners)
{
    std::vector<point3d> square = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});  // repeated end
    std::vector<point3d> r = run_offset(1, square, false);                           // closed by the repeat
    ASSERT_EQ(r.size(), 4u);
    EXPECT_POINT_NEAR(r[0], point3d(-1, -1), 1e-9);
    EXPECT_POINT_NEAR(r[1], point3d(11, -1), 1e-9);
    EXPECT_POINT_NEAR(r[2], point3d(11, 11), 1e-9);
    EXPECT_POINT_NEAR(r[3], point3d(-1, 11), 1e-9);

    // Inward by 1: the square shrinks.
    r = run_offset(-1, square, true);
    ASSERT_EQ(r.size(), 4u);
    EXPECT_POINT_NEAR(r[0], point3d(1, 1), 1e-9);
    EXPECT_POINT_NEAR(r[2], point3d(9, 9), 1e-9);
}

TEST(OffsetPoints, OpenLineEndsAndShortInput)
{
    std::vector<point3d> line = pts({{0, 0}, {10, 0}, {20, 0}});
    std::vector<point3d> r = run_offset(2, line, false);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_POINT_NEAR(r[0], point3d(0, -2), 1e-12);  // right of the direction of travel
    EXPECT_POINT_NEAR(r[2], point3d(20, -2), 1e-12);

    // Too few distinct points must give null and set the count to 0, both for a single point and
    // for two equal points, which collapse into one.
    int n = 1;
    point3d one(1, 1);
    EXPECT_EQ(offset_points(1, n, &one, false), nullptr);
    EXPECT_EQ(n, 0);
    std::vector<point3d> same = pts({{1, 1}, {1, 1}});
    n = 2;
    EXPECT_EQ(offset_points(1, n, same.data(), false), nullptr);
    EXPECT_EQ(n, 0);
}

TEST(OffsetPoints, SharpTurnBackUsesPlainDistance)
{
    // The line turns back by about 170 degrees at (10, 0).
    std::vector<point3d> line = pts({{0, 0}, {10, 0}, {0, 1.7}});
    // The cosine between the two directions is about -0.986, below the miter limit. A full miter
    // would put the point about 11.9 away from the vertex instead of 1.
    std::vector<point3d> r = run_offset(1, line, false);
    ASSERT_EQ(r.size(), 3u);
    // Not a long miter: the point lies at distance 1 from the vertex.
    EXPECT_NEAR(distance2(r[1], point3d(10, 0)), 1.0, 1e-9);
}

TEST(OffsetPoints, ConcaveOutlineMatchesTheStepByStepResult)
{
    // Concave outlines make the pull-back work: the fast search for nearby
    // segments must give exactly what measuring every segment gives.
    struct Case {
        int n;
        double d;
        bool closed;
    };
    // Signs of d cover both sides of the outline, and large distances against many points make the
    // pull-back run often. The counts are compared before the points because either version may
    // drop leading points.
    const Case cases[] = {{60, 3, true}, {60, -3, true}, {400, 12, true}, {400, -12, true},
                          {400, -30, false}, {250, 7, false}, {500, -20, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " d " << c.d << " closed " << c.closed);
        std::vector<point3d> p = wavy_outline(c.n);
        std::vector<point3d> want = reference_offset(c.d, p, c.closed);
        std::vector<point3d> got = run_offset(c.d, p, c.closed);
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_POINT_NEAR(got[i], want[i], 1e-12);
    }
}

TEST(OffsetPoints, PullBackKeepsPointsAwayFromTheLine)
{
    // An L-shaped outline offset inward: no new point of a turn lies nearer
    // to the line than 0.995 |d| unless it was pulled back to its neighbour.
    std::vector<point3d> L = pts({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 40}, {0, 40}});
    std::vector<point3d> r = run_offset(-4, L, true);
    ASSERT_GE(r.size(), 4u);
    for (const point3d &q : r) {
        double best = DBL_MAX;
        // The modulo adds the closing segment, which the reference's own distance measure leaves
        // out. The limit 3.9 sits a little below 0.995 * 4 = 3.98.
        for (size_t k = 0; k < L.size(); ++k) {
            point3d c;
            nearest_point_on_segment(c, q, L[k], L[(k + 1) % L.size()]);
            best = std::min(best, distance2(q, c));
        }
        EXPECT_GT(best, 3.9);
    }
}

// ---------------------------------------------------------------- loops

std::vector<point3d> reference_remove_loops(std::vector<point3d> p, bool closed)
{
    // Repeats one rule until it no longer applies: find the first crossing, cut the line there and
    // start again. Each cut leaves at least one point fewer, so the repetition ends.
    int n = static_cast<int>(p.size());
    bool again = true;
    while (again) {
        again = false;
        // The search order decides the result. The earliest segment i is paired with the latest
        // segment j that crosses it, so the widest loop starting there is cut first. j starts at i
        // + 2 because neighbouring segments share a vertex and would always count as crossing.
        for (int i = 1; i < n - 2 && !again; ++i) {
            for (int j = n - 1; j >= i + 2; --j) {
                point3d X;
                if (!segment_intersection(p[i - 1], p[i], p[j - 1], p[j], X))
                    continue;
                // L is the length from p[i] to p[j] and R that of the remaining listed segments.
                // Both sum whole segments rather than splitting the crossing ones at X, and the
                // closing segment is in neither. A faster version must use the same sums, or it
                // may keep the other part when the two are close.
                double L = 0, R = 0;
                for (int k = i + 1; k <= j; ++k)
                    L += distance2(p[k - 1], p[k]);
                for (int k = 1; k <= i; ++k)
                    R += distance2(p[k - 1], p[k]);
                for (int k = j + 1; k <= n - 1; ++k)
                    R += distance2(p[k - 1], p[k]);
                std::vector<point3d> q;
                // Cutting the loop replaces p[i] to p[j - 1] by X. For an open line this happens
                // whatever the lengths, since its ends must survive. A closed line whose loop is
                // at least as long as the rest keeps X and the loop instead; a tie keeps the loop.
                if (!closed || L < R) {
                    q.assign(p.begin(), p.begin() + i);
                    q.push_back(X);
                    q.insert(q.end(), p.begin() + j, p.begin() + n);
                } else {
                    q.push_back(X);
                    q.insert(q.end(), p.begin() + i, p.begin() + j);
                }
                p = q;
                n = static_cast<int>(p.size());
                // The indexes have shifted and X has created new segments, so the search starts
                // over at the first segment.
                again = true;
                break;
            }
        }
    }
    p.resize(n);
    return p;
}

// The function under test shortens the array in place and reports the new count through n. Taking
// p by value keeps the caller's list intact for the reference run.
std::vector<point3d> run_remove_loops(std::vector<point3d> p, bool closed)
{
    int n = static_cast<int>(p.size());
    remove_loops(n, p.data(), closed);
    p.resize(n);
    return p;
}

TEST(RemoveLoops, OpenLineLosesItsLoopWhateverItsLength)
{
    // A long loop between two crossing segments.
    std::vector<point3d> p = pts({{0, 0}, {10, 0}, {10, 50}, {5, 50}, {5, -5}, {20, -5}});
    // Segment 1 meets segment 4 at (5, 0). The three points (10, 0), (10, 50) and (5, 50) go,
    // although they form the longer part.
    std::vector<point3d> r = run_remove_loops(p, false);
    std::vector<point3d> want = pts({{0, 0}, {5, 0}, {5, -5}, {20, -5}});
    ASSERT_EQ(r.size(), want.size());
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_POINT_NEAR(r[i], want[i], 1e-9);
}

TEST(RemoveLoops, ClosedLineKeepsTheLongerPart)
{
    // A big square whose outline makes a small loop near one corner.
    std::vector<point3d> p = pts({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}, {3, 10}, {3, 13}, {-3, 7}});
    // The crossing is at (0, 10), where the loop measures about 14.5 against 390 for the rest.
    // Four corners, the crossing and (-3, 7) remain.
    std::vector<point3d> r = run_remove_loops(p, true);
    ASSERT_EQ(r.size(), 6u);  // the small loop went
    EXPECT_GT(std::fabs(signed_area(static_cast<int>(r.size()), r.data())), 9000);

    // Here the first crossing found encloses the big square: the loop is
    // the longer part, so the loop stays and the rest goes.
    std::vector<point3d> big = pts({{3, 13}, {-3, 7}, {0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 10}, {3, 10}});
    // This takes two cuts. The first keeps the crossing (0, 10) and the six points from (-3, 7) to
    // (0, 10). The now repeated (0, 10) touches the first segment again, and the second cut
    // removes the duplicate.
    r = run_remove_loops(big, true);
    std::vector<point3d> want = pts({{0, 10}, {-3, 7}, {0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ASSERT_EQ(r.size(), want.size());
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_POINT_NEAR(r[i], want[i], 1e-9);
}

TEST(RemoveLoops, ZigzagLinesMatchTheStepByStepResult)
{
    // A fixed seed with wrapping unsigned arithmetic gives the same coordinates on each run, from
    // 0 to 99.99 in steps of 0.01, so a failing trial can be repeated.
    unsigned seed = 12345;
    auto rnd = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 100.0;
    };
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        int n = 6 + trial * 3;
        std::vector<point3d> p;
        for (int i = 0; i < n; ++i)
            p.emplace_back(rnd(), rnd(), 0);
        bool closed = trial % 2 == 1;
        std::vector<point3d> want = reference_remove_loops(p, closed);
        std::vector<point3d> got = run_remove_loops(p, closed);
        ASSERT_EQ(got.size(), want.size());
        // The tolerance is 0 because both versions should make the same cuts with the same
        // arithmetic, not merely end up close.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_POINT_NEAR(got[i], want[i], 0);
    }
}

TEST(RemoveLoops, InwardOffsetOfAConcaveOutline)
{
    std::vector<point3d> p = wavy_outline(500);
    std::vector<point3d> off = run_offset(-25, p, true);
    std::vector<point3d> want = reference_remove_loops(off, true);
    std::vector<point3d> got = run_remove_loops(off, true);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_POINT_NEAR(got[i], want[i], 0);
}

// ---------------------------------------------------------------- filters

TEST(FilterSpikes, DropsSpikesAndKeepsTheRest)
{
    // A spike: from (10,0) out to (10,20) and straight back to (10.05,0).
    std::vector<point3d> p = pts({{0, 0}, {10, 0}, {10, 20}, {10.05, 0}, {20, 0}});
    // The count is passed by reference and updated, while the array keeps its size; entries beyond
    // the new count have no meaning.
    int n = 5;
    filter_spikes(n, p.data(), 0.1, false);
    ASSERT_EQ(n, 4);
    EXPECT_POINT_NEAR(p[2], point3d(10.05, 0), 0);

    // Nothing but a repeated end goes from a closed line without spikes.
    std::vector<point3d> sq = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    n = 5;
    filter_spikes(n, sq.data(), 0.1, true);
    EXPECT_EQ(n, 4);

    // An open list of three points with equal ends counts as closed.
    std::vector<point3d> back = pts({{0, 0}, {5, 0}, {0, 0}});
    n = 3;
    filter_spikes(n, back.data(), 0.1, false);
    EXPECT_EQ(n, 2);
}

// The arguments after the points are the distance tolerance, the limit for the squared cosine of a
// turn, and the length above which a segment protects its end vertex.
TEST(SimplifyPoints, Rules)
{
    // Collinear points go, the ends stay.
    std::vector<point3d> line = pts({{0, 0}, {1, 0}, {2, 0.001}, {3, 0}, {4, 0}});
    int n = 5;
    simplify_points(n, line.data(), 0.1, 0.8830222216, 1e12);
    ASSERT_EQ(n, 2);
    EXPECT_POINT_NEAR(line[1], point3d(4, 0), 0);

    // Segments longer than the maximum keep every vertex.
    line = pts({{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    n = 4;
    simplify_points(n, line.data(), 0.1, 0.8830222216, 5);
    EXPECT_EQ(n, 4);

    // A backward turn stays, unless the segment after it is at most 0.001.
    line = pts({{0, 0}, {10, 0}, {5, 1}, {5, 5}});
    n = 4;
    simplify_points(n, line.data(), 0.1, 0.8830222216, 1e12);
    EXPECT_EQ(n, 4);
    // The step back is 0.0005 long, so its squared length 2.5e-7 is under 1e-6 and (10, 0) goes.
    // The next step reverses again but is long, so (9.9995, 0) stays.
    line = pts({{0, 0}, {10, 0}, {9.9995, 0}, {20, 0}});
    n = 4;
    simplify_points(n, line.data(), 0.1, 0.8830222216, 1e12);
    ASSERT_EQ(n, 3);
    EXPECT_POINT_NEAR(line[1], point3d(9.9995, 0), 0);  // (10, 0) went
}

namespace {

// The chord test point by point, as the rule reads: the reference the
// faster search of simplify_points must agree with.
void plain_simplify(int &n, point3d *p, double t, double c, double M)
{
    if (!p || n < 3)
        return;
    // The output overwrites p from the front, while the tests below need the original neighbours,
    // so they read from this copy.
    std::vector<point3d> in(p, p + n);
    const double t2 = t * t;
    // The first point always stays, so one point is already written. w counts points written to p,
    // while kept is the index in the original list of the last point that stayed; the two drift
    // apart as points are dropped.
    int w = 1, kept = 0;
    // i runs one ahead of the point being judged: the question is whether in[i - 1] stays, given
    // the segments before and after it.
    for (int i = 2; i <= n - 1; ++i) {
        point3d a = in[i - 1] - in[i - 2];
        point3d b = in[i] - in[i - 1];
        double aa = dot3(a, a), bb = dot3(b, b), ab = dot3(a, b);
        bool stay;
        // The order of the branches matters. A tiny next segment drops the point even at a
        // reversal, and only then do a long previous segment, a backward turn or a sharp turn keep
        // it. The sharp-turn test compares squared cosines: with c 0.8830222216 it keeps turns of
        // more than about 20 degrees when both segments are at least t long.
        if (bb <= 1e-6) {
            stay = false;
        } else if (aa > M * M || ab < 0 || (aa >= t2 && bb >= t2 && (ab * ab) / (aa * bb) < c)) {
            stay = true;
        } else {
            stay = false;
            // The chord runs from the last kept point to in[i]. If any original point between them
            // lies farther than t from its line, in[i - 1] must stay. All of them are tested, not
            // just the candidate, so that small deviations cannot add up over a long run of
            // dropped points.
            point3d h = in[i] - in[kept];
            double hh = dot3(h, h);
            // A chord shorter than the tolerance drops the point without further tests. The check
            // for hh > 0 protects the division below when t is 0.
            if (hh >= t2 && hh > 0) {
                for (int k = kept + 1; k <= i - 1 && !stay; ++k) {
                    point3d e = in[i] - in[k];
                    double ee = dot3(e, e);
                    if (ee < t2)
                        continue;
                    double eh = dot3(e, h);
                    // By Pythagoras this is the squared distance from the chord's line. With the
                    // chord from (0, 0) to (4, 0), the point (2, 0.5) and t 0.1, it is 4.25 - 64 /
                    // 16 = 0.25, more than 0.01, so the candidate stays.
                    stay = ee - eh * eh / hh > t2;
                }
            }
        }
        if (stay) {
            p[w++] = in[i - 1];
            kept = i - 1;
        }
    }
    // The loop never judges the last point, so it is added here unless it coincides with the last
    // one written.
    if (!points_equal(in[n - 1], p[w - 1]))
        p[w++] = in[n - 1];
    n = w;
}

}  // namespace

// Long runs on smooth, noisy, flat and spatial lines, at several
// tolerances: the same points as the point-by-point rule.
TEST(SimplifyPoints, SameResultAsThePlainRule)
{
    std::vector<std::pair<const char *, std::vector<point3d>>> lines;
    std::vector<point3d> circle, noisy, zigzag, helix, straight;
    unsigned seed = 12345;
    auto noise = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) % 10000) / 10000.0 - 0.5;
    };
    for (int i = 0; i < 20000; ++i) {
        double a = 2 * M_PI * i / 20000;
        circle.emplace_back(100 * std::cos(a), 60 * std::sin(a), 0);
        noisy.emplace_back(100 * std::cos(a) + 0.05 * noise(), 60 * std::sin(a) + 0.05 * noise(), 0);
        // The zigzag is 0.06 high, just above the tolerance 0.05, while the noise of the straight
        // line stays below each non-zero tolerance. Together the shapes exercise both long dropped
        // runs and frequent stops.
        zigzag.emplace_back(i * 0.01, (i % 40 < 20 ? i % 20 : 20 - i % 20) * 0.003, 0);
        helix.emplace_back(30 * std::cos(8 * a), 30 * std::sin(8 * a), i * 0.002);
        straight.emplace_back(i * 0.005, 1e-4 * noise(), 0);
    }
    lines = {{"circle", circle}, {"noisy circle", noisy}, {"zigzag", zigzag}, {"helix", helix},
             {"straight", straight}};
    for (const auto &line : lines) {
        for (double t : {0.0, 0.001, 0.05, 0.25, 2.0}) {
            SCOPED_TRACE(testing::Message() << line.first << ", t " << t);
            std::vector<point3d> fast = line.second, plain = line.second;
            int nf = static_cast<int>(fast.size()), np = nf;
            simplify_points(nf, fast.data(), t, 0.8830222216, 1e12);
            plain_simplify(np, plain.data(), t, 0.8830222216, 1e12);
            ASSERT_EQ(nf, np);
            // Exact comparison is meant: surviving points are copied, not computed, so any
            // difference means that another point was chosen.
            for (int i = 0; i < nf; ++i)
                ASSERT_TRUE(fast[i].x == plain[i].x && fast[i].y == plain[i].y && fast[i].z == plain[i].z) << i;
        }
    }
}

TEST(RemoveClosePoints, ClosedAndOpen)
{
    std::vector<point3d> p = pts({{0, 0}, {0.001, 0}, {1, 0}, {1, 1}, {0.0005, 0.0005}});
    int n = 5;
    // (0.001, 0) is too near the first point, and so is the last point across the closing gap. The
    // open list below has no such gap to check.
    remove_close_points(n, p.data(), true, 0.002);
    EXPECT_EQ(n, 3);
    p = pts({{0, 0}, {0.001, 0}, {1, 0}});
    n = 3;
    remove_close_points(n, p.data(), false, 0.002);
    EXPECT_EQ(n, 2);
}

// ---------------------------------------------------------------- measures

TEST(SignedArea, OrientationRules)
{
    // Counter-clockwise is positive. Fewer than three points enclose nothing and give 0, and a
    // null list is allowed with count 0.
    std::vector<point3d> ccw = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    std::vector<point3d> cw(ccw.rbegin(), ccw.rend());
    EXPECT_DOUBLE_EQ(signed_area(4, ccw.data()), 100);
    EXPECT_DOUBLE_EQ(signed_area(4, cw.data()), -100);
    EXPECT_DOUBLE_EQ(signed_area(2, ccw.data()), 0);
    EXPECT_DOUBLE_EQ(signed_area(0, nullptr), 0);
}

TEST(PointInPolygon, EvenOdd)
{
    // (5, 8) lies within the bounding box but inside the notch, so a mere box test would fail.
    std::vector<point3d> c = pts({{0, 0}, {10, 0}, {10, 10}, {5, 2}, {0, 10}});  // a notch from the top
    EXPECT_TRUE(point_in_polygon(point3d(2, 2), 5, c.data()));
    EXPECT_FALSE(point_in_polygon(point3d(5, 8), 5, c.data()));
    EXPECT_FALSE(point_in_polygon(point3d(-1, 5), 5, c.data()));
    EXPECT_FALSE(point_in_polygon(point3d(1, 1), 2, c.data()));
}

TEST(ChainLength, IndexRules)
{
    // The three segments measure 5, 12 and 6, with z included. An end index outside the list,
    // below or above, means the last vertex.
    std::vector<point3d> p = pts({{0, 0}, {3, 4, 0}, {3, 4, 12}, {3, 10, 12}});
    EXPECT_DOUBLE_EQ(chain_length(4, p.data(), 0, 3), 5 + 12 + 6);
    EXPECT_DOUBLE_EQ(chain_length(4, p.data(), 3, 1), 12 + 6);  // swapped
    EXPECT_DOUBLE_EQ(chain_length(4, p.data(), 1, -1), 12 + 6);
    EXPECT_DOUBLE_EQ(chain_length(4, p.data(), 1, 99), 12 + 6);
    EXPECT_DOUBLE_EQ(chain_length(1, p.data(), 0, 0), 0);
    EXPECT_DOUBLE_EQ(chain_length(4, p.data(), -3, 1), 5);  // a bad start reads from vertex 0
}

TEST(RowExtents, Triangle)
{
    // At y = 4 the sides are at x 3.5 and 4.5, which truncate to 3 and 4. The arrays are indexed
    // by row from 0 up to last, and the caller frees both with delete[].
    std::vector<point3d> t = pts({{0, 0.5}, {8, 0.5}, {4, 4.5}});
    int first = -1, last = -1;
    int *lo = nullptr, *hi = nullptr;
    row_extents(3, t.data(), first, last, lo, hi);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 4);
    ASSERT_NE(lo, nullptr);
    EXPECT_EQ(lo[0], 0);  // nothing crosses row 0
    EXPECT_EQ(hi[0], 0);
    EXPECT_EQ(lo[1], 0);  // y = 1: x from 0.5 to 7.5
    EXPECT_EQ(hi[1], 7);
    EXPECT_EQ(lo[4], 3);
    EXPECT_EQ(hi[4], 4);
    delete[] lo;
    delete[] hi;

    // Everything below row 0: no arrays, the outputs left alone.
    std::vector<point3d> below = pts({{0, -5}, {4, -3}, {2, -1}});
    int sentinel = 0;
    int *keep = &sentinel;
    lo = hi = keep;
    row_extents(3, below.data(), first, last, lo, hi);
    EXPECT_LT(last, 0);
    EXPECT_EQ(lo, keep);
    EXPECT_EQ(hi, keep);
}

// Every row looked at against every edge, the plain way: the extents of
// random polygons (rows below 0, horizontal edges, corners on whole rows)
// must be exactly these.
TEST(RowExtents, EveryRowAgainstEveryEdge)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int round = 0; round < 300; ++round) {
        int n = 3 + static_cast<int>(u(rng) * 40);
        std::vector<point3d> p;
        for (int i = 0; i < n; ++i) {
            double x = 200 * u(rng) - 50, y = 120 * u(rng) - 20;
            if (u(rng) < 0.2)
                y = std::floor(y);  // on a row
            if (i > 0 && u(rng) < 0.15)
                y = p.back().y;  // a horizontal edge
            p.push_back(point3d(x, y, 0));
        }
        int first = 0, last = 0;
        int *lo = nullptr, *hi = nullptr;
        row_extents(n, p.data(), first, last, lo, hi);
        // No arrays are handed out when the polygon lies entirely below row 0, so there is nothing
        // to compare or free.
        if (last < 0)
            continue;
        ASSERT_NE(lo, nullptr);
        for (int r = 0; r <= last; ++r) {
            int want_lo = 0, want_hi = 0;
            if (r >= first) {
                // The starting values are the wrong way round, so h >= l holds only after an edge
                // has crossed the row. Otherwise both extents stay 0.
                int l = INT_MAX, h = INT_MIN + 1;
                for (int i = 0; i < n; ++i) {
                    const point3d &a = p[i == 0 ? n - 1 : i - 1], &b = p[i];
                    // An edge counts when exactly one end is strictly below the row; an end lying
                    // on the row counts as not below. This skips horizontal edges and keeps a
                    // corner on the row where the outline passes through from being counted for
                    // both edges.
                    if ((a.y < r) == (b.y < r))
                        continue;
                    int x0 = static_cast<int>(a.x), x1 = x0;
                    // A crossing edge this flat would divide by almost nothing, so both of its
                    // ends are taken instead. The casts truncate towards zero, which matters
                    // because x can be negative here.
                    if (std::fabs(a.y - b.y) < 1e-6)
                        x1 = static_cast<int>(b.x);
                    else
                        x0 = x1 = static_cast<int>(a.x + (r - a.y) * (b.x - a.x) / (b.y - a.y));
                    l = std::min(l, std::min(x0, x1));
                    h = std::max(h, std::max(x0, x1));
                }
                if (h >= l) {
                    want_lo = l;
                    want_hi = h;
                }
            }
            ASSERT_EQ(lo[r], want_lo) << "round " << round << " row " << r;
            ASSERT_EQ(hi[r], want_hi) << "round " << round << " row " << r;
        }
        delete[] lo;
        delete[] hi;
    }
}

TEST(JoinNearestEnds, PairingsAndTolerance)
{
    // Start points coincide: this reversed, then other without its first.
    point3d_array a(3), b(3);
    a.points[0] = {0, 0};
    a.points[1] = {-1, 0};
    a.points[2] = {-2, 0};
    b.points[0] = {0, 0};
    b.points[1] = {1, 0};
    b.points[2] = {2, 0};
    // The limit is inclusive: tolerance 0 accepts coinciding ends, as 0.5 accepts a gap of exactly
    // 0.5 further down. The shared point is stored once, giving 3 + 3 - 1 = 5 points, and the
    // other list is left unchanged.
    ASSERT_TRUE(a.joinNearestEnds(b, 0));
    ASSERT_EQ(a.count, 5);
    EXPECT_POINT_NEAR(a.points[0], point3d(-2, 0), 0);
    EXPECT_POINT_NEAR(a.points[2], point3d(0, 0), 0);
    EXPECT_POINT_NEAR(a.points[4], point3d(2, 0), 0);
    EXPECT_EQ(b.count, 3);

    // End of this to end of other, 0.5 apart: other, then this reversed,
    // the joint kept.
    point3d_array c(2), d(2);
    c.points[0] = {0, 0};
    c.points[1] = {10, 0};
    d.points[0] = {20, 0};
    d.points[1] = {10.5, 0};
    // A refused join must leave the list as it was. After the accepted one both ends of the gap
    // remain, so the count is 2 + 2.
    EXPECT_FALSE(c.joinNearestEnds(d, 0.4));
    EXPECT_EQ(c.count, 2);
    ASSERT_TRUE(c.joinNearestEnds(d, 0.5));
    ASSERT_EQ(c.count, 4);
    EXPECT_POINT_NEAR(c.points[0], point3d(20, 0), 0);
    EXPECT_POINT_NEAR(c.points[1], point3d(10.5, 0), 0);
    EXPECT_POINT_NEAR(c.points[2], point3d(10, 0), 0);
    EXPECT_POINT_NEAR(c.points[3], point3d(0, 0), 0);
}

TEST(NearestPointOnSegment, ClampsAndDegenerates)
{
    point3d out;
    EXPECT_POINT_NEAR(nearest_point_on_segment(out, {5, 3}, {0, 0}, {10, 0}), point3d(5, 0), 1e-12);
    EXPECT_POINT_NEAR(nearest_point_on_segment(out, {-5, 3}, {0, 0}, {10, 0}), point3d(0, 0), 0);
    EXPECT_POINT_NEAR(nearest_point_on_segment(out, {15, 3}, {0, 0}, {10, 0}), point3d(10, 0), 0);
    // This segment runs straight up in z and has no length in the plane, so its start is expected.
    EXPECT_POINT_NEAR(nearest_point_on_segment(out, {15, 3}, {2, 2}, {2, 2, 5}), point3d(2, 2), 0);
}

TEST(BoundingBox, EmptyAndZ)
{
    point3d lo(1, 1, 1), hi(1, 1, 1);
    bounding_box(0, nullptr, lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(), 0);
    EXPECT_POINT_NEAR(hi, point3d(), 0);
    std::vector<point3d> p = pts({{1, 5, 3}, {-2, 7, 9}, {4, -1, -6}});
    // The box covers x and y; both corners are expected to carry z 3, that of the first point, not
    // the range from -6 to 9.
    bounding_box(3, p.data(), lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(-2, -1, 3), 0);
    EXPECT_POINT_NEAR(hi, point3d(4, 7, 3), 0);
}

TEST(PointBuffer, GrowsByItselfAndOwnsItsCapacity)
{
    point_buffer b;
    for (int i = 0; i < 1000; ++i)
        point_buffer_append(b, point3d(i, -i));
    ASSERT_EQ(b.count, 1000);
    EXPECT_GE(b.capacity, 1000);
    EXPECT_EQ(b.capacity % 32, 0);
    EXPECT_POINT_NEAR(b.points[999], point3d(999, -999), 0);
    // Release hands the array to the caller, who must delete[] it, and leaves the buffer empty but
    // usable.
    point3d *taken = b.release();
    EXPECT_EQ(b.points, nullptr);
    EXPECT_EQ(b.count, 0);
    point_buffer_append(b, point3d(1, 2));  // a fresh array after a release
    EXPECT_EQ(b.count, 1);
    delete[] taken;
}

TEST(PointBuffer, FittedReleaseKeepsEveryPoint)
{
    // The sizes lie on and around the growth step of 32: nothing stored, a partly filled block, an
    // exactly full one, and one point into the next.
    for (int n : {0, 1, 32, 33}) {
        SCOPED_TRACE(n);
        point_buffer b;
        for (int i = 0; i < n; ++i)
            point_buffer_append(b, point3d(i, 2 * i, -i));
        point3d *taken = b.releaseFitted();
        EXPECT_EQ(b.points, nullptr);
        EXPECT_EQ(b.count, 0);
        EXPECT_EQ(b.capacity, 0);
        for (int i = 0; i < n; ++i)
            EXPECT_POINT_NEAR(taken[i], point3d(i, 2 * i, -i), 0);
        delete[] taken;
    }
}

// ---------------------------------------------------------------- matrices

void expect_identity(const matrix4 &m, double tol)
{
    // In the flat array of 16 the diagonal sits at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], i % 5 == 0 ? 1.0 : 0.0, tol) << "element " << i;
}

TEST(Matrix4, MultiplyAppliesTheLeftMatrixFirst)
{
    matrix4 t = matrix4::translation(10, 0, 0);
    matrix4 r = matrix4::rotation_z(M_PI / 2);
    matrix4 tr;
    // The output is the middle argument. The origin first moves to (10, 0) and then turns to (0,
    // 10); in the other order it would end at (10, 0).
    matrix4_multiply(t, tr, r);  // translate, then turn
    EXPECT_POINT_NEAR(matrix4_transform(tr, point3d(0, 0)), point3d(0, 10), 1e-12);
    matrix4_multiply(r, tr, t);  // turn, then translate
    EXPECT_POINT_NEAR(matrix4_transform(tr, point3d(1, 0)), point3d(10, 1), 1e-12);
    // out may be one of the factors
    matrix4 a = t;
    matrix4_multiply(a, a, r);
    EXPECT_POINT_NEAR(matrix4_transform(a, point3d(0, 0)), point3d(0, 10), 1e-12);
}

// The mirror image across the line through a and b, z kept; across the
// horizontal through a when a and b share x and y.
TEST(Matrix4, MirrorAcrossTheLineThroughTwoPoints)
{
    struct Case {
        point3d a, b, p, image;
    } cases[] = {
        {point3d(1, 1), point3d(3, 3), point3d(2, 0, 4), point3d(0, 2, 4)},
        {point3d(0, 2), point3d(5, 2), point3d(1, 5), point3d(1, -1)},
        {point3d(-1, 0), point3d(-1, 7), point3d(2, 3), point3d(-4, 3)},
        {point3d(1, 1, 2), point3d(1, 1, 9), point3d(5, 3), point3d(5, -1)},
    };
    for (const Case &c : cases) {
        matrix4 m = matrix4::mirror(c.a, c.b);
        EXPECT_POINT_NEAR(matrix4_transform(m, c.p), c.image, 1e-12);
        EXPECT_POINT_NEAR(matrix4_transform(m, c.a), c.a, 1e-12);  // a point of the line stays
        EXPECT_NEAR(matrix4_transform(m, c.p).z, c.p.z, 1e-12);
    }
}

TEST(Matrix4, InverseUndoesQuarterTurnsAndGeneralTransforms)
{
    struct Case {
        const char *name;
        matrix4 m;
    };
    matrix4 mirror = matrix4::identity();
    // The zero diagonal is the point of this case: an elimination that took its pivots from the
    // diagonal without exchanging rows would divide by zero.
    mirror[0] = 0;
    mirror[1] = 1;
    mirror[4] = 1;
    mirror[5] = 0;  // swaps x and y
    matrix4 general;
    const double g[16] = {2, 0.5, 0.3, 0, -1, 3, 0.2, 0, 0.7, -0.4, 1.5, 0, 12, -7, 3, 1};
    for (int i = 0; i < 16; ++i)
        general[i] = g[i];
    matrix4 scale = matrix4::identity();
    // Factors of very different size, one of them negative, check that small pivots are not
    // mistaken for zero.
    scale[0] = 1e-3;
    scale[5] = 250;
    scale[10] = -4;
    matrix4 turned;
    matrix4_multiply(matrix4::rotation_z(M_PI / 2), turned, matrix4::translation(5, -3, 2));
    const Case cases[] = {
        {"quarter turn", matrix4::rotation_z(M_PI / 2)},
        {"half turn", matrix4::rotation_z(M_PI)},
        {"three quarters", matrix4::rotation_z(3 * M_PI / 2)},
        {"quarter turn and translation", turned},
        {"mirror", mirror},
        {"translation", matrix4::translation(3, 4, 5)},
        {"scaling", scale},
        {"general", general},
    };
    const point3d probes[] = {{0, 0, 0}, {1, 2, 3}, {-40, 17.5, 0.25}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        matrix4 inv, product;
        matrix4_invert(inv, c.m);
        matrix4_multiply(c.m, product, inv);
        expect_identity(product, 1e-12);
        for (const point3d &p : probes)
            EXPECT_POINT_NEAR(matrix4_transform(inv, matrix4_transform(c.m, p)), p, 1e-9);
    }
    // The inverse of a quarter turn is the reverse turn.
    matrix4 inv;
    matrix4_invert(inv, matrix4::rotation_z(M_PI / 2));
    matrix4 back = matrix4::rotation_z(-M_PI / 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(inv[i], back[i], 1e-15);
}

TEST(Matrix4, SingularMatricesGiveFiniteResults)
{
    matrix4 affine = matrix4::translation(1, 2, 3);
    // As a full 4x4 matrix this is singular, yet the translation it holds must still be undone:
    // (1, 2, 3) comes back to the origin.
    affine[15] = 0;  // the unused fourth column all zero
    matrix4 inv;
    matrix4_invert(inv, affine);
    EXPECT_POINT_NEAR(matrix4_transform(inv, point3d(1, 2, 3)), point3d(0, 0, 0), 1e-12);

    matrix4 flat = matrix4::identity();
    // Flattening z loses information, so no true inverse exists and the test asks only for finite
    // elements.
    flat[10] = 0;  // projects onto the plane
    matrix4_invert(inv, flat);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(inv[i]));
    // and in place
    matrix4 m = matrix4::rotation_z(0.3);
    // The output is also the input here, so the inversion must not read elements it has already
    // overwritten.
    matrix4_invert(m, m);
    EXPECT_POINT_NEAR(matrix4_transform(m, matrix4_transform(matrix4::rotation_z(0.3), point3d(4, 5))), point3d(4, 5), 1e-12);
}

}  // namespace
