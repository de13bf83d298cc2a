// The five-axis profile tool path: tool angles, the collision test, turning
// the tool away from the profile, flank and normal positions, the position
// table and the refusal of tool thicknesses that would run away.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "path_ops.h"
#include "polyline.h"
#include "test_support.h"

namespace {

const double DEG = M_PI / 180;

// A profile line; open unless its ends meet.
VPolyline *profile_of(const std::vector<point3d> &p)
{
    return new VPolyline(0, static_cast<int>(p.size()), p.data());
}

void delete_lines(col_list &list)
{
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        delete static_cast<VPolyline *>(node->data);
    list.clear();
}

// One run of the tool path with its preview lines, freed at the end.
struct PathRun {
    col_list preview{0};
    int count = -1;
    five_axis_entry *table = nullptr;
    std::string errors;

    PathRun(const VPolyline &profile, double thickness, double min_a, double max_a, double length)
    {
        testing::internal::CaptureStderr();
        table = profile.normal5AxisPath(thickness / 10, thickness, min_a, max_a, length, count, preview);
        errors = testing::internal::GetCapturedStderr();
    }
    ~PathRun() { delete_lines(preview); }
    PathRun(const PathRun &) = delete;
    PathRun &operator=(const PathRun &) = delete;

    int messages() const
    {
        int n = 0;
        for (size_t at = errors.find("ProfileMach: Cannot avoid collision\n"); at != std::string::npos;
             at = errors.find("ProfileMach: Cannot avoid collision\n", at + 1))
            ++n;
        return n;
    }
    const VPolyline *outline(int i) const { return static_cast<const VPolyline *>(preview.nodeAt(i)->data); }
};

// ---------------------------------------------------------------- angles and collisions

TEST(FiveAxisAngles, SegmentAngle)
{
    struct Case {
        const char *name;
        point3d p, q;
        double a;
    };
    const double s20 = std::sin(20 * DEG), c20 = std::cos(20 * DEG);
    const Case cases[] = {
        {"vertical, either order", {0, 0}, {0, 10}, 0},
        {"vertical, upper end first", {0, 10, 3}, {0, 0, -7}, 0},
        {"upper end left of the lower", {0, 0}, {-10 * s20, 10 * c20}, 20 * DEG},
        {"upper end right of the lower", {0, 0}, {10 * s20, 10 * c20}, -20 * DEG},
        {"upper end right, given first", {10 * s20, 10 * c20}, {0, 0}, -20 * DEG},
        {"horizontal: p counts as the upper end", {0, 0}, {10, 0}, M_PI / 2},
        {"horizontal, right end first", {10, 0}, {0, 0}, -M_PI / 2},
        {"points closer than 1e-6", {1, 1}, {1 + 4e-7, 1 + 4e-7, 5}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double a = tool_segment_angle(c.p, c.q);
        EXPECT_NEAR(a, c.a, 1e-12);
        EXPECT_GE(a, -M_PI / 2);
        EXPECT_LE(a, M_PI / 2);
    }
}

// The tool outline standing upright on the floor of a profile, the
// contact point at x.
std::vector<point3d> upright_tool(double x, double b, double length)
{
    return pts({{x, length}, {x, 0}, {x + b, 0}, {x + b, length}, {x, length}});
}

TEST(FiveAxisAngles, CollisionTest)
{
    // A floor from 0 to 20 with a wall going up at x = 20, ends lowered.
    const std::vector<point3d> profile = pts({{0, -60}, {0, 0}, {20, 0}, {20, 30}, {40, 30}, {40, -60}});
    const int n = static_cast<int>(profile.size());
    struct Case {
        const char *name;
        double x;
        bool collides;
    };
    const Case cases[] = {
        {"in the middle of the floor", 8, false},
        {"next to the wall", 15, false},
        {"against the wall: along it and past its top", 16, true},
        {"across the wall", 18, true},
        {"touching the lowered start at the segment start", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<point3d> tool = upright_tool(c.x, 4, 35);
        EXPECT_EQ(tool_collides(1, n, profile.data(), tool.data()), c.collides);
    }
    // The neighbour tolerance is 1.5 tool widths from the segment ends: a
    // tool 2 wide crossing the wall 12 above the floor collides.
    std::vector<point3d> leaning = pts({{26, 30}, {16, 0}, {18, 0}, {28, 30}, {26, 30}});
    EXPECT_TRUE(tool_collides(1, n, profile.data(), leaning.data()));
    // A bad segment index answers no collision rather than reading outside.
    std::vector<point3d> tool = upright_tool(18, 4, 35);
    EXPECT_FALSE(tool_collides(n - 1, n, profile.data(), tool.data()));
    EXPECT_FALSE(tool_collides(-1, n, profile.data(), tool.data()));
}

TEST(FiveAxisAngles, TurningAwayFromTheProfile)
{
    const std::vector<point3d> profile = pts({{0, -60}, {0, 0}, {20, 0}, {20, 30}, {40, 30}, {40, -60}});
    const int n = static_cast<int>(profile.size());

    // Standing in the wall: the first turn that clears it within the limits
    // leans the tool away from the wall (counter-clockwise: positive A).
    std::vector<point3d> tool = upright_tool(18, 4, 35);
    testing::internal::CaptureStderr();
    double a = ProfileMach(1, -60 * DEG, 60 * DEG, n, profile.data(), tool.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(a, 0);
    EXPECT_LT(a, 60 * DEG);
    EXPECT_NEAR(a, tool_segment_angle(tool[1], tool[0]), 1e-12);
    EXPECT_NEAR(std::fmod(a / DEG + 1e-9, 1.0), 0, 1e-6) << "whole degrees";
    EXPECT_POINT_NEAR(tool[1], point3d(18, 0, 0), 1e-12);  // turned about the contact point
    EXPECT_NEAR(distance2(tool[0], tool[1]), 35, 1e-9);
    EXPECT_FALSE(tool_collides(1, n, profile.data(), tool.data()));
    // The smaller turn does collide (it is the first accepted one).
    std::vector<point3d> before = upright_tool(18, 4, 35);
    for (point3d &p : before) {
        double x = p.x - 18, y = p.y;
        double k = -(a - DEG);
        p = point3d(18 + x * std::cos(k) + y * std::sin(k), -x * std::sin(k) + y * std::cos(k), 0);
    }
    EXPECT_TRUE(tool_collides(1, n, profile.data(), before.data()));

    // Limits that allow no turn: pi, the outline unchanged, one message.
    std::vector<point3d> stuck = upright_tool(18, 4, 35);
    testing::internal::CaptureStderr();
    a = ProfileMach(1, -0.5 * DEG, 0.5 * DEG, n, profile.data(), stuck.data());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ProfileMach: Cannot avoid collision\n");
    EXPECT_EQ(a, M_PI);
    const std::vector<point3d> upright = upright_tool(18, 4, 35);
    for (size_t i = 0; i < stuck.size(); ++i)
        EXPECT_POINT_NEAR(stuck[i], upright[i], 0);
}

// ---------------------------------------------------------------- tool path

TEST(FiveAxisPath, NormalPositionsAlongAFloor)
{
    // A nearly horizontal floor: the tool stands across it every thickness;
    // on the last segment up to its very end.
    VPolyline *floor = profile_of(pts({{5, 2}, {25, 2}}));
    PathRun run(*floor, 4, -30 * DEG, 30 * DEG, 30);
    ASSERT_EQ(run.count, 5);
    ASSERT_EQ(run.preview.count, 5);
    EXPECT_EQ(run.table, five_axis_table.data());
    for (int i = 0; i < run.count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(run.table[i].x, 4.0 * i, 1e-9);
        EXPECT_NEAR(run.table[i].y, 0, 1e-9);
        EXPECT_NEAR(run.table[i].a, 0, 1e-12);
        EXPECT_EQ(run.table[i].direction, -1);
        const VPolyline *o = run.outline(i);
        EXPECT_EQ(o->layer, 4);
        EXPECT_EQ(o->tool(), 1);
        EXPECT_TRUE(o->isClosed());
        EXPECT_EQ(o->npts, 4);
        // The outline is the tool standing on the floor at the contact point.
        point3d lo, hi;
        bounding_box(o->npts, o->points, lo, hi);
        EXPECT_POINT_NEAR(lo, point3d(5 + 4.0 * i, 2, 0), 1e-9);
        EXPECT_POINT_NEAR(hi, point3d(9 + 4.0 * i, 32, 0), 1e-9);
    }
    EXPECT_EQ(run.messages(), 0);
    delete floor;
}

TEST(FiveAxisPath, EndMarginOfNormalPositions)
{
    // Segments 10 long, thickness 4: positions at 0 and 4 stop half a
    // thickness before the end (8 > 10 - 2); at a right turn of more than 30
    // degrees, or on the last segment, the position at 8 is made too.
    struct Case {
        const char *name;
        std::vector<point3d> profile;
        int on_first;
    };
    const Case cases[] = {
        {"gentle left turn", pts({{0, 0}, {10, 0}, {20, 1}}), 2},
        {"gentle right turn", pts({{0, 0}, {10, 0}, {20, -1}}), 2},
        {"right turn of 45 degrees", pts({{0, 0}, {10, 0}, {20, -10}}), 3},
        {"last segment", pts({{0, 0}, {10, 0}}), 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *profile = profile_of(c.profile);
        PathRun run(*profile, 4, -30 * DEG, 30 * DEG, 30);
        int on_first = 0;
        for (int i = 0; i < run.count; ++i)
            if (run.table[i].y == 0 && run.table[i].x < 9.5)
                ++on_first;
        EXPECT_EQ(on_first, c.on_first);
        delete profile;
    }
}

TEST(FiveAxisPath, StepCarriedIntoTheNextSegment)
{
    // Thickness 4 on segments 11 and 12 long (a left turn): 0, 4, 8 on the
    // first, then the step carries 1 into the second: 1, 5, 9.
    VPolyline *profile = profile_of(pts({{0, 0}, {11, 0}, {11 + 12 * std::cos(0.2), 12 * std::sin(0.2)}}));
    PathRun run(*profile, 4, -30 * DEG, 30 * DEG, 30);
    ASSERT_EQ(run.count, 6);
    EXPECT_NEAR(run.table[2].x, 8, 1e-9);
    for (int i = 3; i < 6; ++i) {
        double along = 1 + 4 * (i - 3);
        EXPECT_NEAR(run.table[i].x, 11 + along * std::cos(0.2), 1e-9) << i;
        EXPECT_NEAR(run.table[i].y, along * std::sin(0.2), 1e-9) << i;
    }
    // Standing across a rising segment tilts the tool back by its slope.
    EXPECT_NEAR(run.table[3].a, 0.2, 1e-9);
    delete profile;
}

TEST(FiveAxisPath, FlankPositionOnASteepSegment)
{
    // A rising segment 20 degrees from the vertical, its upper end on the
    // right: one flank position at its lower end, A = -20 degrees.
    const double s = std::sin(20 * DEG), c = std::cos(20 * DEG);
    VPolyline *profile = profile_of(pts({{3, 1}, {3 + 10 * s, 1 + 10 * c}}));
    PathRun run(*profile, 2, -30 * DEG, 30 * DEG, 30);
    ASSERT_EQ(run.count, 1);
    EXPECT_NEAR(run.table[0].x, 0, 1e-12);
    EXPECT_NEAR(run.table[0].y, 0, 1e-12);
    EXPECT_NEAR(run.table[0].a, -20 * DEG, 1e-9);
    EXPECT_EQ(run.table[0].direction, 1);
    const VPolyline *o = run.outline(0);
    EXPECT_EQ(o->layer, 3);
    EXPECT_EQ(o->tool(), 1);
    EXPECT_EQ(run.messages(), 0);

    // The same segment falling (its lower end last): direction -1, the
    // contact point still at the lower end.
    VPolyline *falling = profile_of(pts({{-10 * s, 10 * c}, {0, 0}}));
    PathRun down(*falling, 2, -30 * DEG, 30 * DEG, 30);
    ASSERT_EQ(down.count, 1);
    EXPECT_NEAR(down.table[0].x, 10 * s, 1e-9);
    EXPECT_NEAR(down.table[0].y, -10 * c, 1e-9);
    EXPECT_NEAR(down.table[0].a, 20 * DEG, 1e-9);
    EXPECT_EQ(down.table[0].direction, -1);
    delete profile;
    delete falling;
}

// A steep rising flank 10 degrees from the vertical with an overhang above
// it that the tool, laid along the flank, would run into.
std::vector<point3d> overhang_profile()
{
    const double t = std::tan(10 * DEG);
    return pts({{0, 0}, {10 * t, 10}, {12, 10}, {2, 26}, {30, 26}});
}

TEST(FiveAxisPath, FlankCollisionAddsTurnedPositions)
{
    VPolyline *profile = profile_of(overhang_profile());
    const double thickness = 3;
    PathRun run(*profile, thickness, -40 * DEG, 40 * DEG, 30);
    // The flank segment is about 10.15 long: c = int(10.15 / 3 + 1) = 4,
    // so three extra positions come before the flank's own.
    ASSERT_GE(run.count, 4);
    EXPECT_EQ(run.count, run.preview.count);
    const double e = 10 / std::cos(10 * DEG);
    const int c = static_cast<int>(e / thickness + 1);
    ASSERT_EQ(c, 4);
    const point3d p0(0, 0, 0), p1(10 * std::tan(10 * DEG), 10, 0);
    for (int j = 1; j < c; ++j) {
        SCOPED_TRACE(j);
        const five_axis_entry &extra = run.table[j - 1];
        point3d contact = (p0 * j + p1 * (c - j)) / c;
        EXPECT_NEAR(extra.x, contact.x, 1e-9);
        EXPECT_NEAR(extra.y, contact.y, 1e-9);
        EXPECT_EQ(extra.direction, 1);
        EXPECT_EQ(run.outline(j - 1)->layer, 0);
    }
    const five_axis_entry &own = run.table[c - 1];
    EXPECT_NEAR(own.x, 0, 1e-12);
    EXPECT_NEAR(own.y, 0, 1e-12);
    EXPECT_EQ(own.direction, 1);
    EXPECT_EQ(run.outline(c - 1)->layer, 0);
    // The tool was turned off the flank's own angle, within the limits.
    EXPECT_GT(std::fabs(own.a - (-10 * DEG)), 0.5 * DEG);
    EXPECT_GE(own.a, -40 * DEG);
    EXPECT_LE(own.a, 40 * DEG);
    for (int i = 0; i < c; ++i) {
        EXPECT_GE(run.table[i].a, -40 * DEG) << i;
        EXPECT_LE(run.table[i].a, 40 * DEG) << i;
    }
    // Further on, the tool standing on the ledge right under the overhang
    // cannot be turned clear: pi and a message for that one position.
    int unavoidable = 0;
    for (int i = 0; i < run.count; ++i)
        if (run.table[i].a == M_PI)
            ++unavoidable;
    EXPECT_EQ(unavoidable, 1);
    EXPECT_EQ(run.messages(), 1);
    delete profile;
}

TEST(FiveAxisPath, UnavoidableCollisionIsReportedPerPosition)
{
    // Limits that admit the flank but no turn of it: every position of the
    // flank (three extra and its own) gets pi and one message.
    VPolyline *profile = profile_of(overhang_profile());
    PathRun run(*profile, 3, -10.5 * DEG, -9.5 * DEG, 30);
    ASSERT_GE(run.count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(run.table[i].a, M_PI) << i;
    int unavoidable = 0;
    for (int i = 0; i < run.count; ++i)
        if (run.table[i].a == M_PI)
            ++unavoidable;
    EXPECT_EQ(run.messages(), unavoidable);
    delete profile;
}

TEST(FiveAxisPath, LongPathKeptWhole)
{
    // 10000 positions: far beyond the 4096 of a fixed table; every one is
    // recorded, in order, with its preview outline.
    VPolyline *floor = profile_of(pts({{0, 0}, {10000, 0}}));
    PathRun run(*floor, 1, -30 * DEG, 30 * DEG, 20);
    ASSERT_EQ(run.count, 10000);
    ASSERT_EQ(run.preview.count, 10000);
    ASSERT_EQ(five_axis_table.size(), 10000u);
    for (int i = 0; i < run.count; i += 997)
        EXPECT_NEAR(run.table[i].x, i, 1e-6) << i;
    EXPECT_NEAR(run.table[run.count - 1].x, 9999, 1e-6);
    point3d lo, hi;
    const VPolyline *last = run.outline(9999);
    bounding_box(last->npts, last->points, lo, hi);
    EXPECT_NEAR(lo.x, 9999, 1e-6);

    // The next run starts the table afresh.
    VPolyline *small = profile_of(pts({{0, 0}, {3, 0}}));
    PathRun again(*small, 1, -30 * DEG, 30 * DEG, 20);
    EXPECT_EQ(again.count, 3);
    EXPECT_EQ(five_axis_table.size(), 3u);
    delete floor;
    delete small;
}

TEST(FiveAxisPath, RunawayAndEmptyInputsGiveNoPositions)
{
    VPolyline *floor = profile_of(pts({{0, 0}, {100, 0}}));
    VPolyline *point = profile_of(pts({{0, 0}}));
    VPolyline *close = profile_of(pts({{0, 0}, {0.001, 0}}));
    struct Case {
        const char *name;
        const VPolyline *profile;
        double thickness;
    };
    const Case cases[] = {
        {"thickness 0", floor, 0},
        {"negative thickness", floor, -4},
        {"thickness 1e-9", floor, 1e-9},
        {"thickness 1e-4: 1.5 million positions", floor, 1e-4},
        {"not a number", floor, NAN},
        {"one point", point, 4},
        {"points closer than 0.002", close, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A line the caller already holds stays alive: the list is only
        // emptied.
        VPolyline *held = profile_of(pts({{0, 0}, {1, 1}}));
        col_list preview(0);
        preview.append(held);
        int count = -1;
        c.profile->normal5AxisPath(c.thickness / 10, c.thickness, -30 * DEG, 30 * DEG, 20, count, preview);
        EXPECT_EQ(count, 0);
        EXPECT_EQ(preview.count, 0);
        EXPECT_TRUE(five_axis_table.empty());
        EXPECT_EQ(held->npts, 2);
        delete held;
    }
    // Just within the limit: thickness 1e-3 gives 100000 positions.
    {
        col_list preview(0);
        int count = 0;
        floor->normal5AxisPath(1e-4, 1e-3, -30 * DEG, 30 * DEG, 20, count, preview);
        EXPECT_EQ(count, 100000);
        delete_lines(preview);
    }
    delete floor;
    delete point;
    delete close;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- parallel copy

TEST(OffsetCopy, ClosedAndOpenLines)
{
    VPolyline *square = profile_of(pts({{0, 0, 3}, {10, 0, 3}, {10, 10, 3}, {0, 10, 3}, {0, 0, 3}}));
    ASSERT_TRUE(square->isClosed());
    square->layer = 2;
    square->flags |= 4 | LINE_OUTLINE;
    square->elev = 1;
    square->end_elev = 2;
    square->thickness = 3;
    square->vert_angle = 0.25;
    square->end_vert_angle = 0.5;
    square->vert_angle_yaw = 0.75;
    square->tool_comp = -1;
    square->max_speed = 50;
    square->profile_id = 9;

    // Outside the counter-clockwise square.
    VPolyline *outside = square->offsetCopy(2);
    ASSERT_NE(outside, nullptr);
    EXPECT_TRUE(outside->isClosed());
    EXPECT_EQ(outside->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
    point3d lo, hi;
    bounding_box(outside->npts, outside->points, lo, hi);
    EXPECT_POINT_NEAR(lo, point3d(-2, -2, lo.z), 1e-9);
    EXPECT_POINT_NEAR(hi, point3d(12, 12, hi.z), 1e-9);
    EXPECT_EQ(outside->npts, 4);
    EXPECT_GT(signed_area(outside->npts, outside->points), 0);
    EXPECT_EQ(outside->layer, 2);
    EXPECT_EQ(outside->tool(), 4);
    EXPECT_EQ(outside->flags & LINE_OUTLINE, 0);
    EXPECT_EQ(outside->elev, 1);
    EXPECT_EQ(outside->end_elev, 2);
    EXPECT_EQ(outside->thickness, 3);
    EXPECT_EQ(outside->vert_angle, 0.25);
    EXPECT_EQ(outside->tool_comp, -1);
    // Not copied: those of a new line.
    EXPECT_EQ(outside->end_vert_angle, 0);
    EXPECT_EQ(outside->vert_angle_yaw, -1000);
    EXPECT_EQ(outside->max_speed, 0);
    EXPECT_EQ(outside->profile_id, 0);
    delete outside;

    // Inside with a negative distance.
    VPolyline *inside = square->offsetCopy(-2);
    bounding_box(inside->npts, inside->points, lo, hi);
    EXPECT_NEAR(lo.x, 2, 1e-9);
    EXPECT_NEAR(hi.y, 8, 1e-9);
    delete inside;

    // An open line: on the right of its direction.
    VPolyline *open = profile_of(pts({{0, 0}, {5, 0}, {10, 0}, {20, 10}}));
    VPolyline *right = open->offsetCopy(1);
    EXPECT_FALSE(right->isClosed());
    ASSERT_GE(right->npts, 3);
    EXPECT_POINT_NEAR(right->points[0], point3d(0, -1, 0), 1e-9);
    EXPECT_POINT_NEAR(right->points[right->npts - 1], point3d(20 + std::sqrt(0.5), 10 - std::sqrt(0.5), 0), 1e-9);
    delete right;

    // A line without a segment gives a line without points.
    VPolyline *dot = profile_of(pts({{4, 4}}));
    VPolyline *nothing = dot->offsetCopy(1);
    ASSERT_NE(nothing, nullptr);
    EXPECT_EQ(nothing->npts, 0);
    delete nothing;
    delete dot;
    delete open;
    delete square;
}

}  // namespace
