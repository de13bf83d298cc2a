// Smoothing, V notches, rounded corners and size-code marks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "attachment.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "lines_support.h"

namespace {

// A straight open line along x with a vertex every step.
std::vector<point3d> straight(int n, double step)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(i * step, 0, 0);
    return p;
}

// The frozen ranges of a line, in the order they were added.
std::vector<std::pair<int, int>> frozen_ranges(const VPolyline *l)
{
    std::vector<std::pair<int, int>> out;
    if (!l->atts)
        return out;
    col_node *node = l->atts->sl_atts.first;
    for (int i = 0; i < l->atts->sl_atts.count; ++i, node = node->next) {
        const VCAMAttachment *a = static_cast<const VCAMAttachment *>(node->data);
        if (!a->master && a->freeze)
            out.emplace_back(a->first, a->last);
    }
    return out;
}

bool same_points(const VPolyline *l, const std::vector<point3d> &p)
{
    if (l->npts != static_cast<int>(p.size()))
        return false;
    for (size_t i = 0; i < p.size(); ++i)
        if (!points_equal(l->points[i], p[i]))
            return false;
    return true;
}

// ---------------------------------------------------------------- smoothing

TEST(Smoothing, RangeRefusals)
{
    std::vector<point3d> zig;
    for (int i = 0; i < 12; ++i)
        zig.emplace_back(i * 5, i % 2 ? 3 : 0, 0);
    struct Case {
        const char *name;
        int s, e, k;
    } cases[] = {
        {"three vertices", 2, 4, 1},
        {"strength 0", 1, 9, 0},
        {"start below 0", -1, 9, 1},
        {"end past the line", 2, 13, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_open(zig);
        l->smoothRange(c.s, c.e, c.k);
        EXPECT_TRUE(same_points(l, zig));
        delete l;
    }
    VPolyline *tiny = make_open({{0, 0}, {1, 1}, {2, 0}});
    tiny->smoothRange(0, 3, 1);
    EXPECT_EQ(tiny->npts, 3);
    delete tiny;
}

TEST(Smoothing, RangeSmoothsOnlyBetweenItsEnds)
{
    std::vector<point3d> zig;
    for (int i = 0; i < 12; ++i)
        zig.emplace_back(i * 5, i % 2 ? 3 : 0, 0);
    for (int strength : {1, 3}) {
        SCOPED_TRACE(strength);
        VPolyline *l = make_open(zig);
        l->smoothRange(8, 2, strength);  // the ends in either order
        // Vertices 0..2 and 8..11 are kept as they were.
        for (int i = 0; i <= 2; ++i)
            EXPECT_POINT_NEAR(l->points[i], zig[i], 0);
        for (int i = 0; i < 4; ++i)
            EXPECT_POINT_NEAR(l->points[l->npts - 4 + i], zig[8 + i], 0);
        // In between the zig-zag is flattened: no point reaches its peaks
        // (a stronger smoothing spaces its control points wider).
        bool changed = l->npts != static_cast<int>(zig.size());
        for (int i = 3; i < l->npts - 4; ++i) {
            changed = changed || !points_equal(l->points[i], zig[i]);
            if (strength == 1) {
                EXPECT_GT(l->points[i].y, 0.2) << i;
                EXPECT_LT(l->points[i].y, 2.8) << i;
            }
        }
        EXPECT_TRUE(changed);
        delete l;
    }
    // A range given up to npts counts up to the last vertex.
    VPolyline *l = make_open(zig);
    l->smoothRange(5, 12, 1);
    EXPECT_POINT_NEAR(l->points[l->npts - 1], zig[11], 0);
    EXPECT_POINT_NEAR(l->points[5], zig[5], 0);
    delete l;
}

TEST(Smoothing, WholeLine)
{
    VPolyline *sq = make_closed(square(10));
    sq->smooth();
    EXPECT_TRUE(sq->isClosed());
    EXPECT_GT(sq->npts, 8);
    EXPECT_POINT_NEAR(sq->points[0], point3d(0, 0, 0), 1e-9);  // the curve runs through the old points
    for (int i = 0; i < sq->npts; ++i) {
        EXPECT_GT(sq->points[i].x, -3);
        EXPECT_LT(sq->points[i].x, 13);
    }
    EXPECT_FALSE(points_equal(sq->points[0], sq->points[sq->npts - 1]));
    delete sq;
    // Two points, or three on one spot: unchanged.
    for (const std::vector<point3d> &p : {std::vector<point3d>{{0, 0}, {5, 5}},
                                          std::vector<point3d>{{1, 1}, {1, 1}, {1, 1}}}) {
        VPolyline *l = make_open(p);
        l->smooth();
        EXPECT_TRUE(same_points(l, p));
        delete l;
    }
}

// ---------------------------------------------------------------- corners

TEST(Corners, RoundedCornerOnARectangle)
{
    for (double r : {2.0, 12.0, 25.0}) {
        SCOPED_TRACE(r);
        // An open L-shaped line with the corner at vertex 1.
        VPolyline *l = make_open({{-40, 0}, {40, 0}, {40, 80}});
        l->roundCorner(1, r);
        const int N = r < 10 ? 8 : (r < 20 ? 12 : 16);
        ASSERT_EQ(l->npts, 2 + N);
        point3d centre(40 - r, r, 0);
        for (int i = 1; i <= N; ++i)
            EXPECT_NEAR(distance2(l->points[i], centre), r, 1e-9) << i;
        EXPECT_POINT_NEAR(l->points[1], point3d(40 - r, 0, 0), 1e-9);
        EXPECT_POINT_NEAR(l->points[N], point3d(40, r, 0), 1e-9);
        auto frozen = frozen_ranges(l);
        ASSERT_EQ(frozen.size(), 1u);
        EXPECT_EQ(frozen[0], std::make_pair(1, N));
        delete l;
    }
}

TEST(Corners, NothingToRound)
{
    struct Case {
        const char *name;
        std::vector<point3d> p;
        int v;
        double r;
    } cases[] = {
        {"nearly straight", {{0, 0}, {10, 0}, {20, 1}}, 1, 2},
        {"folded back", {{0, 0}, {10, 0}, {0, 0.5}}, 1, 2},
        {"radius past the ends", {{0, 0}, {3, 0}, {3, 3}}, 1, 5},
        {"radius 0", {{0, 0}, {10, 0}, {10, 10}}, 1, 0},
        {"radius not a number", {{0, 0}, {10, 0}, {10, 10}}, 1, NAN},
        {"end vertex", {{0, 0}, {10, 0}, {10, 10}}, 0, 2},
        {"bad vertex", {{0, 0}, {10, 0}, {10, 10}}, 7, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = make_open(c.p);
        l->roundCorner(c.v, c.r);
        EXPECT_TRUE(same_points(l, c.p));
        EXPECT_TRUE(frozen_ranges(l).empty());
        delete l;
    }
}

TEST(Corners, ClosedLineCornerAtItsStart)
{
    // Vertex 0 of a closed line cannot be walked backwards: the line starts
    // at its middle vertex first and the corner is rounded all the same.
    VPolyline *l = make_closed(square(20));
    l->roundCorner(0, 3);
    EXPECT_EQ(l->npts, 3 + 8);
    EXPECT_TRUE(l->isClosed());
    int on_arc = 0;
    for (int i = 0; i < l->npts; ++i)
        on_arc += std::fabs(distance2(l->points[i], point3d(3, 3)) - 3) < 1e-9;
    EXPECT_EQ(on_arc, 8);
    delete l;
}

// ---------------------------------------------------------------- notches

TEST(Notches, VNotchOnARectangleSide)
{
    // The bottom side of a counter-clockwise rectangle: the notch goes to
    // the right of the line, that is out of the rectangle (y < 0).
    VPolyline *l = make_closed({{0, 0}, {20, 0}, {40, 0}, {40, 30}, {0, 30}});
    l->addNotch(1, 6, 4, 0);
    ASSERT_EQ(l->npts, 7);
    EXPECT_POINT_NEAR(l->points[1], point3d(17, 0, 0), 1e-12);
    EXPECT_POINT_NEAR(l->points[2], point3d(20, -4, 0), 1e-12);
    EXPECT_POINT_NEAR(l->points[3], point3d(23, 0, 0), 1e-12);
    auto frozen = frozen_ranges(l);
    ASSERT_EQ(frozen.size(), 1u);
    EXPECT_EQ(frozen[0], std::make_pair(1, 3));
    delete l;

    // A negative depth cuts into the rectangle.
    VPolyline *in = make_closed({{0, 0}, {20, 0}, {40, 0}, {40, 30}, {0, 30}});
    in->addNotch(1, 6, -4, 0);
    EXPECT_POINT_NEAR(in->points[2], point3d(20, 4, 0), 1e-12);
    delete in;
}

TEST(Notches, RoundedNotchRoundsAllThreeCorners)
{
    VPolyline *l = make_closed({{0, 0}, {20, 0}, {40, 0}, {40, 30}, {0, 30}});
    l->addNotch(1, 10, 6, 1);
    EXPECT_EQ(l->npts, 5 + 2 + 3 * 7);
    EXPECT_EQ(frozen_ranges(l).size(), 3u);
    // The apex is cut off: no point at (20, -6), but points below -5.
    double lowest = 0;
    for (int i = 0; i < l->npts; ++i) {
        EXPECT_FALSE(points_equal(l->points[i], point3d(20, -6, 0)));
        lowest = std::min(lowest, l->points[i].y);
    }
    EXPECT_LT(lowest, -4.5);
    delete l;
}

TEST(Notches, FirstVertexOfOpenAndClosedLines)
{
    std::vector<point3d> p = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
    VPolyline *open = make_open(p);
    open->addNotch(0, 6, 3, 0);
    EXPECT_TRUE(same_points(open, p));
    delete open;

    VPolyline *closed = make_closed(p);
    closed->addNotch(0, 6, 3, 0);
    EXPECT_EQ(closed->npts, 4 + 2);
    bool apex = false;
    for (int i = 0; i < closed->npts; ++i)
        apex = apex || points_equal(closed->points[i], point3d(-2.1213203435596424, -2.1213203435596424, 0));
    EXPECT_TRUE(apex);
    delete closed;
}

TEST(Notches, WalkedPointOnAVertexStillFreezesTheNotch)
{
    // A = vertex 1 exactly: the splice keeps vertex 1 as the notch's first
    // point, and the frozen range follows the notch, not the indexes.
    VPolyline *l = make_open({{0, 0}, {10, 0}, {13, 0}, {16, 0}, {30, 0}});
    l->addNotch(2, 6, 2, 0);
    ASSERT_EQ(l->npts, 5);
    EXPECT_POINT_NEAR(l->points[1], point3d(10, 0, 0), 0);
    EXPECT_POINT_NEAR(l->points[2], point3d(13, -2, 0), 1e-12);
    EXPECT_POINT_NEAR(l->points[3], point3d(16, 0, 0), 0);
    auto frozen = frozen_ranges(l);
    ASSERT_EQ(frozen.size(), 1u);
    EXPECT_EQ(frozen[0], std::make_pair(1, 3));
    delete l;
}

TEST(Notches, Refused)
{
    std::vector<point3d> p = straight(5, 10);
    for (double w : {0.0, -4.0, std::nan(""), 1e9}) {
        SCOPED_TRACE(w);
        VPolyline *l = make_open(p);
        l->addNotch(2, w, 3, 0);
        EXPECT_TRUE(same_points(l, p));
        EXPECT_TRUE(frozen_ranges(l).empty());
        delete l;
    }
    // A closed line too short for the notch even from its middle: left as
    // it was, start included.
    std::vector<point3d> small = square(1);
    VPolyline *c = make_closed(small);
    c->addNotch(0, 50, 1, 0);
    EXPECT_TRUE(same_points(c, small));
    delete c;
}

// ---------------------------------------------------------------- size-code marks

class SizeCodes : public testing::Test {
protected:
    void SetUp() override
    {
        saved_scale = prefs->grading_code_scale;
        saved_spacing = prefs->grading_code_spacing;
        saved_half = prefs->grading_code_half_spacing;
        saved_side = prefs->grading_code_side;
        std::copy(&prefs->grading_code_symbols[0][0], &prefs->grading_code_symbols[0][0] + 120, &saved_rows[0][0]);
        prefs->grading_code_scale = 2;
        prefs->grading_code_spacing = 1;
        prefs->grading_code_half_spacing = 3;
        prefs->grading_code_side = true;
        set_row(8, {1, 3});
        set_row(7, {5, 6});
        set_row(3, {0, 0});
    }
    void TearDown() override
    {
        prefs->grading_code_scale = saved_scale;
        prefs->grading_code_spacing = saved_spacing;
        prefs->grading_code_half_spacing = saved_half;
        prefs->grading_code_side = saved_side;
        std::copy(&saved_rows[0][0], &saved_rows[0][0] + 120, &prefs->grading_code_symbols[0][0]);
    }
    static void set_row(int digit, std::vector<int> codes)
    {
        for (int i = 0; i < 12; ++i)
            prefs->grading_code_symbols[digit][i] = i < static_cast<int>(codes.size()) ? codes[i] : 4;
    }
    static int marks(const VPolyline *l)
    {
        int n = 0;
        for (int i = 0; i < l->npts; ++i)
            n += l->points[i].z == SIZE_MARK_Z;
        return n;
    }
    double saved_scale = 0, saved_spacing = 0, saved_half = 0;
    bool saved_side = true;
    int saved_rows[10][12] = {};
};

TEST_F(SizeCodes, WriteAndRemoveTheMarkOfASize)
{
    const std::vector<point3d> p = straight(9, 10);  // 0 .. 80 along x
    VScaledPart part;
    VPolyline *l = make_open(p);
    l->addSizeCode(4, 38, &part);
    // A triangle (5 points) and an arc notch (6 points).
    EXPECT_EQ(marks(l), 11);
    EXPECT_EQ(part.lines.count, 0);
    double top = 0;
    for (int i = 0; i < l->npts; ++i) {
        if (l->points[i].z == SIZE_MARK_Z)
            top = std::max(top, l->points[i].y);
        else
            EXPECT_NEAR(l->points[i].y, 0, 1e-12) << i;  // the rest lies on the line
        if (i > 0)
            EXPECT_GT(l->points[i].x, l->points[i - 1].x - 1e-9) << i;  // in order along the line
    }
    EXPECT_NEAR(top, 1, 1e-12);  // peaks at m = scale / 2 on the left (grading_code_side)
    delete l;

    VPolyline *half = make_open(p);
    half->addSizeCode(4, 38.5, &part);
    EXPECT_EQ(marks(half), 12);  // and the half mark
    half->removeSizeCode(4, 38.5);
    EXPECT_EQ(marks(half), 0);
    for (int i = 0; i < half->npts; ++i)
        EXPECT_NEAR(half->points[i].y, 0, 1e-12);
    EXPECT_GT(half->npts, 9);  // the points on the line stay
    delete half;

    // The other side.
    prefs->grading_code_side = false;
    VPolyline *right = make_open(p);
    right->addSizeCode(4, 38, &part);
    for (int i = 0; i < right->npts; ++i)
        EXPECT_LE(right->points[i].y, 1e-12);
    delete right;
}

TEST_F(SizeCodes, HolesAndDotsGoToTheScaledPart)
{
    const std::vector<point3d> p = straight(9, 10);
    VScaledPart part;
    VPolyline *l = make_open(p);
    l->flags |= 3;
    l->layer = 2;
    l->addSizeCode(4, 37, &part);
    EXPECT_TRUE(same_points(l, p));
    ASSERT_EQ(part.lines.count, 2);
    VPolyline *dot = static_cast<VPolyline *>(part.lines.nodeAt(0)->data);
    VPolyline *hole = static_cast<VPolyline *>(part.lines.nodeAt(1)->data);
    EXPECT_EQ(dot->npts, 1);
    EXPECT_EQ(dot->points[0].z, SIZE_MARK_Z);
    EXPECT_NEAR(dot->points[0].y, 3, 1e-12);  // 3 m beside the line
    EXPECT_GT(hole->npts, 3);
    for (VPolyline *c : {dot, hole}) {
        EXPECT_EQ(c->tool(), 3);
        EXPECT_EQ(c->layer, 2);
    }
    // Spaces only: nothing written but, for a half size, a dot.
    VPolyline *spaces = make_open(p);
    spaces->addSizeCode(4, 33.5, &part);
    EXPECT_TRUE(same_points(spaces, p));
    EXPECT_EQ(part.lines.count, 3);
    delete l;
    delete spaces;
}

TEST_F(SizeCodes, Refusals)
{
    VScaledPart part;
    const std::vector<point3d> p = straight(9, 10);
    for (double size : {-38.0, std::nan(""), 1e300}) {
        SCOPED_TRACE(size);
        VPolyline *l = make_open(p);
        l->addSizeCode(4, size, &part);
        l->removeSizeCode(4, size);
        EXPECT_TRUE(same_points(l, p));
        delete l;
    }
    // Too close to the end of an open line; a line of one point.
    VPolyline *l = make_open(p);
    l->addSizeCode(0, 38, &part);
    EXPECT_TRUE(same_points(l, p));
    delete l;
    VPolyline *one = make_open({{1, 1}});
    one->addSizeCode(0, 38, &part);
    EXPECT_EQ(one->npts, 1);
    delete one;
    EXPECT_EQ(part.lines.count, 0);
}

TEST_F(SizeCodes, ClosedLineAtItsStart)
{
    VScaledPart part;
    VPolyline *l = make_closed(square(60));
    l->addSizeCode(0, 38, &part);
    EXPECT_EQ(marks(l), 11);
    EXPECT_TRUE(l->isClosed());
    l->removeSizeCode(l->nearestVertex(point3d(0, 0)), 38);
    EXPECT_EQ(marks(l), 0);
    delete l;
}

}  // namespace
