// The 3D profile generators and the five-axis profile, run without a
// display: the scanline counts and heights of each generator, the step
// bounds, the probes of sections that the probes miss or that are wide, the
// finish path's heights, and the five-axis checks, preview and profile move
// on parts built by hand.
#include <cmath>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_test_support.h"
#include "path_ops.h"
#include "profiles.h"

using namespace cmdtest;
using frametest::line;

namespace {

bool near(double a, double b, double tol = 1e-6)
{
    return std::fabs(a - b) < tol;
}

// ---- the generators ---------------------------------------------------------------

struct owned_line {
    // The wrapper is the sole owner of this line and deletes it at scope end, so l must not also
    // be handed to a list or part that deletes its lines. A null pointer is fine, because deleting
    // null does nothing.
    VPolyline *l;
    explicit owned_line(VPolyline *line) : l(line) {}
    ~owned_line() { delete l; }
    // Copying is disabled because two wrappers around the same pointer would delete it twice.
    owned_line(const owned_line &) = delete;
    owned_line &operator=(const owned_line &) = delete;
};

// Without optimisation the count is the profile's width divided by the step, plus one for the
// closing scanline: 10 / 1 + 1 = 11. A step of 0.05 is raised to 0.1, giving 101 rather than 201.
// The direction in which the profile was drawn must not change the count.
TEST(NormalProfile, ScanlineCountsByStepDirectionAndOptimisation)
{
    struct row {
        const char *what;
        std::vector<point3d> profile;
        double step;
        bool optimize;
        size_t lines;
    } rows[] = {
        {"step 1", {{0, 0}, {10, 5}}, 1, false, 11},
        {"step 0.05 becomes 0.1", {{0, 0}, {10, 5}}, 0.05, false, 101},
        {"step 0.2 with optimisation: no sub-steps", {{0, 0}, {10, 5}}, 0.2, true, 51},
        {"right to left", {{10, 5}, {0, 0}}, 1, false, 11},
        {"right to left, step 0.05", {{10, 5}, {0, 0}}, 0.05, false, 101},
        // Height 0 -> 2 between x = 1 and 2 (2 steps): 5 scanlines there.
        {"optimised climb", {{0, 0}, {1, 0}, {2, 2}, {4, 2}}, 1, true, 9},
        {"optimised flat", {{0, 0}, {4, 0}}, 1, true, 5},
    };
    for (const row &r : rows) {
        // The points are passed straight from the row's vector, keeping their drawn order, so the
        // right-to-left rows reach the generator unreversed.
        owned_line profile(new VPolyline(0, static_cast<int>(r.profile.size()), r.profile.data()));
        profile_params p;
        p.step = r.step;
        p.optimize = r.optimize;
        p.length = 20;
        profile_result out;
        normal_profile(profile.l, p, out);
        EXPECT_EQ(out.error, nullptr) << r.what;
        EXPECT_EQ(out.lines.size(), r.lines) << r.what;
    }
}

// Uses the optimised climb to check where the extra scanlines go. The rise of 2 between x = 1 and
// 2 splits that one step into five parts of 0.2, while the flat stretches keep the full step of 1.
TEST(NormalProfile, HeightsSidesAndSubStepPositions)
{
    owned_line profile(line({{0, 0}, {1, 0}, {2, 2}, {4, 2}}));
    // A distinctive non-zero id, since a new line's profile_id is 0 and an id that was not copied
    // would otherwise go unnoticed.
    profile.l->id = 77;
    profile_params p;
    p.step = 1;
    p.optimize = true;
    p.length = 20;
    p.start_z = 3;
    p.end_z = 5;
    // With oblique set, each scanline starts at start_z and ends at end_z above the profile
    // height, so elev and end_elev differ by 2 here.
    p.oblique = true;
    p.side = -1;
    profile_result out;
    normal_profile(profile.l, p, out);
    // This has to be a fatal check: the loop below indexes xs, which has exactly nine entries, by
    // the number of lines produced.
    ASSERT_EQ(out.lines.size(), 9u);
    const double xs[] = {0, 1, 1.2, 1.4, 1.6, 1.8, 2, 3, 4};
    for (size_t i = 0; i < out.lines.size(); ++i) {
        const VPolyline *l = out.lines[i];
        ASSERT_EQ(l->npts, 2);
        EXPECT_NEAR(l->points[0].x, xs[i], 1e-5) << i;
        EXPECT_NEAR(l->points[0].y, 0, 1e-9);
        EXPECT_NEAR(l->points[1].y, 20, 1e-9);
        // The profile's own height at this x: 0 up to x = 1, then a slope of 2, then 2. At x = 1.4
        // it is 0.8, so the scanline runs from 3.8 to 5.8.
        double u = xs[i] <= 1 ? 0 : xs[i] >= 2 ? 2 : 2 * (xs[i] - 1);
        EXPECT_NEAR(l->elev, u + 3, 1e-5) << i;
        EXPECT_NEAR(l->end_elev, u + 5, 1e-5) << i;
        EXPECT_EQ(l->tool(), PROFILE_TOOL);
        EXPECT_EQ(l->tool_comp, -1);
        EXPECT_EQ(l->profile_id, 77);
    }
    // The offsets of 3 and 5 keep every height between 3 and 7, so the zero plane is never
    // reached.
    EXPECT_FALSE(out.crosses_zero);
}

// With a horizontal scan the step is taken along y and the scanlines run along x. The section is 8
// high, so a step of 2 gives y = 0, 2, 4, 6 and 8, which is five lines. The height then comes from
// the section's x.
TEST(NormalProfile, HorizontalScanAndZeroPlaneWarning)
{
    owned_line profile(line({{0, 0}, {4, 8}}));
    profile_params p;
    p.horizontal = true;
    p.step = 2;
    p.length = 10;
    p.start_z = -1;  // heights 0, 1, 2, ... turn positive
    profile_result out;
    normal_profile(profile.l, p, out);
    ASSERT_EQ(out.lines.size(), 5u);
    EXPECT_NEAR(out.lines[2]->points[0].y, 4, 1e-5);
    EXPECT_NEAR(out.lines[2]->points[1].x, 10, 1e-9);
    // At y = 4 the section's x is 2, and start_z lowers it by 1, giving 1. Over the whole scan the
    // heights run from -1 to 3, and that change of sign is what sets crosses_zero.
    EXPECT_NEAR(out.lines[2]->elev, 2 - 1, 1e-5);
    EXPECT_TRUE(out.crosses_zero);
}

// Covers both ends of the size check: a profile only one step wide, and one 20000 wide at step
// 0.1, which would need about 200000 scanlines. Both must report an error and leave the result
// without lines.
TEST(NormalProfile, RefusesShortLinesAndRunawaySteps)
{
    owned_line shortline(line({{0, 0}, {1, 1}}));
    owned_line longline(line({{0, 0}, {20000, 1}}));
    profile_params p;
    p.step = 1;
    profile_result a;
    normal_profile(shortline.l, p, a);
    EXPECT_STREQ(a.error, "Line too short");
    EXPECT_TRUE(a.lines.empty());
    p.step = 0.1;
    // A fresh result for the second call, so that neither the error nor the lines of the first can
    // influence these checks.
    profile_result b;
    normal_profile(longline.l, p, b);
    EXPECT_STREQ(b.error, "Invalid step !");
    EXPECT_TRUE(b.lines.empty());
}

// A section far wider than the scanline length is probed across its whole
// height, never filled with stale crossings.
TEST(NormalProfile, WideSectionIsProbedAcrossItsBounds)
{
    owned_line profile(line({{0, 0}, {5, 2000}, {10, 2000}}));
    profile_params p;
    p.step = 1;
    // The length is far below the section's height of 2000, so a probe sized by the length alone
    // would miss the upper part of the section.
    p.length = 100;
    profile_result out;
    normal_profile(profile.l, p, out);
    ASSERT_EQ(out.lines.size(), 11u);
    // The section climbs 400 per unit of x up to x = 5 and then stays at 2000. Scanline 3 is
    // therefore expected at 1200 and scanline 8 at 2000.
    for (size_t i = 0; i < out.lines.size(); ++i)
        EXPECT_NEAR(out.lines[i]->elev, std::min(double(i), 5.0) * 400, 1e-3) << i;
}

// The probe keeps state between calls, so the order of these checks matters: the misses at -50
// must come before the first hit, and the miss at 50 must come after it.
TEST(ProfileProbe, FirstMissGivesTheStartHeightThenTheLastCrossing)
{
    owned_line profile(line({{0, 3}, {10, 8}}));
    profile_probe probe(profile.l, 5);
    // Outside the profile before any crossing: the first point.
    EXPECT_NEAR(probe.at(-50, true).y, 3, 1e-12);
    EXPECT_NEAR(probe.at(-50, true).x, 0, 1e-12);
    // The section is y = 3 + x / 2, so x = 4 crosses it at 5. That point becomes the remembered
    // crossing that the miss at 50 returns.
    EXPECT_NEAR(probe.at(4, true).y, 5, 1e-9);
    // A later miss repeats the last crossing.
    EXPECT_NEAR(probe.at(50, true).y, 5, 1e-9);
    // With false the probe runs horizontally: the argument is a y, and the crossing at y = 6 lies
    // at x = 6.
    EXPECT_NEAR(probe.at(6, false).x, 6, 1e-9);
}

// Each line passes through the centre and covers two opposite sides, so steps of 45 degrees need
// only 180 / 45 = 4 lines. Reversing every second one alternates the direction of travel.
TEST(RevolutionProfile, StepFortyFiveMakesFourLinesEverySecondReversed)
{
    owned_line profile(line({{0, 0}, {10, 5}}));
    profile.l->id = 12;
    profile_result out;
    revolution_profile(profile.l, 45, 1, out);
    ASSERT_EQ(out.lines.size(), 4u);
    // Coordinate of a rim point on a diagonal: the radius 10 gives about 7.07 in both x and y.
    const double r = 10 / std::sqrt(2.0);
    // First points: line 1 starts on the 180 degree side, line 2 (reversed)
    // on the 45 degree side, line 3 on the 270 degree side, line 4
    // (reversed) on the 135 degree side.
    const point3d firsts[] = {{-10, 0, 6}, {r, -r, 6}, {0, 10, 6}, {-r, -r, 6}};
    for (int i = 0; i < 4; ++i) {
        const VPolyline *l = out.lines[i];
        ASSERT_EQ(l->npts, 3) << i;
        EXPECT_NEAR(l->points[0].x, firsts[i].x, 1e-9) << i;
        EXPECT_NEAR(l->points[0].y, firsts[i].y, 1e-9) << i;
        EXPECT_NEAR(l->points[0].z, 6, 1e-9) << i;
        EXPECT_NEAR(l->points[1].z, 1, 1e-9) << i;   // the centre at the offset
        // The last point is the mirror image of the first through the centre, which shows that the
        // line spans the full diameter and not just a radius.
        EXPECT_NEAR(l->points[2].x, -firsts[i].x, 1e-9) << i;
        EXPECT_EQ(l->thickness, -1);
        EXPECT_EQ(l->profile_id, 12);
        EXPECT_EQ(l->tool(), PROFILE_TOOL);
    }
}

// Copies of the section are placed every 3 along a length of 10, at 0, 3, 6 and 9; a fifth at 12
// would lie beyond the length. The z offset climbs in equal parts, so the fourth copy reaches
// end_z exactly.
TEST(TangentialProfile, ShiftsAndObliqueZSteps)
{
    owned_line profile(line({{0, 0}, {2, 1}}));
    profile_params p;
    p.length = 10;
    p.step = 3;
    p.start_z = 1;
    p.end_z = 5;
    p.oblique = true;
    profile_result out;
    tangential_profile(profile.l, p, out);
    ASSERT_EQ(out.lines.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const VPolyline *l = out.lines[i];
        // The copy of the first profile point: y 0, z the running offset.
        const point3d &start = i % 2 == 0 ? l->points[0] : l->points[l->npts - 1];
        EXPECT_NEAR(start.x, 3.0 * i, 1e-9) << i;
        EXPECT_NEAR(start.y, 0, 1e-9) << i;
        // Three gaps share the climb from 1 to 5, so each adds 4 / 3: the offsets are 1, 2.33,
        // 3.67 and 5.
        EXPECT_NEAR(start.z, 1 + i * 4.0 / 3, 1e-9) << i;
        EXPECT_EQ(l->thickness, -1);
        EXPECT_EQ(l->tool_comp, 0);
    }
    // Every second line runs the other way.
    EXPECT_NEAR(out.lines[1]->points[0].y, 1, 1e-9);

    // A length of 100000 at step 0.1 would make about a million copies, which has to be refused
    // before any are built.
    p.length = 100000;
    p.step = 0.1;
    profile_result refused;
    tangential_profile(profile.l, p, refused);
    EXPECT_STREQ(refused.error, "Invalid step !");
}

// ---- curved profile and its finish path --------------------------------------------

class CurvedProfile : public command_fixture {};

// With finish on, the passes are generated at a quarter of the step, which gives the finish path
// closely spaced lines to follow. Only the passes at multiples of the requested step stay in the
// result, with the finish path added last.
TEST_F(CurvedProfile, FinishQuartersTheStepAndKeepsEveryFourthPass)
{
    VPolyline *plan = add(line({{0, 0}, {100, 0}}));
    owned_line section(line({{0, 0}, {5, 1}}));
    section.l->id = 31;
    curved_params p;
    p.step = 1;
    p.finish = true;
    p.finish_step = 5;
    profile_result out;
    curved_profile(plan, section.l, p, out);
    ASSERT_EQ(out.error, nullptr);
    // n = 5 / 0.25 = 20: passes 4, 8, 12, 16 and 20, then the finish path.
    ASSERT_EQ(out.lines.size(), 6u);
    const int kept[] = {4, 8, 12, 16, 20};
    for (int k = 0; k < 5; ++k) {
        const VPolyline *pass = out.lines[k];
        // Pass 8 lies 8 x 0.25 = 2 from the plan curve, and the section's slope of 1 in 5 puts it
        // at height 0.4. The absolute value below leaves the side of the offset open.
        double distance = kept[k] * 0.25;
        EXPECT_NEAR(std::fabs(pass->points[0].y), distance, 1e-6) << kept[k];
        EXPECT_NEAR(pass->elev, distance / 5, 1e-6) << kept[k];
        EXPECT_EQ(pass->profile_id, 31);
        EXPECT_FALSE(pass->flags & LINE_PROFILE_3D);
    }
    const VPolyline *finish = out.lines.back();
    EXPECT_TRUE(finish->flags & LINE_PROFILE_3D);
    EXPECT_EQ(finish->tool(), PROFILE_TOOL);
    // The generator also marks the plan curve itself with the tool and the section's id, although
    // the plan is not part of out.lines.
    EXPECT_EQ(plan->tool(), PROFILE_TOOL);
    EXPECT_EQ(plan->profile_id, 31);

    // Without finish every pass stays: n = 5.
    curved_params plain;
    plain.step = 1;
    profile_result all;
    curved_profile(plan, section.l, plain, all);
    EXPECT_EQ(all.lines.size(), 5u);
}

// Passes deeper than the plan curve's inradius would be inside out: the
// generation ends at the first pass whose offset has collapsed.
TEST_F(CurvedProfile, PassesEndWhereTheOffsetCollapses)
{
    // Both directions are run because the side of the offset depends on the plan's direction: one
    // run shrinks the rectangle and the other enlarges it.
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise plan" : "counter-clockwise plan");
        VPolyline *plan = add(line({{0, 0}, {200, 0}, {200, 120}, {0, 120}, {0, 0}}));
        ASSERT_TRUE(plan->isClosed());
        if (clockwise)
            plan->reverse();
        // The section is 100 wide, so a step of 5 allows up to 20 passes. The rectangle's inradius
        // is 120 / 2 = 60, so inward passes run out well before that.
        owned_line section(line({{0, 0}, {100, -20}}));
        curved_params p;
        p.step = 5;
        profile_result out;
        curved_profile(plan, section.l, p, out);
        ASSERT_EQ(out.error, nullptr);
        // Offsets of 5, 10, ... 55 inwards; 60 leaves no area (the sign of
        // the offset follows the plan's direction: outwards nothing collapses).
        const bool inwards = out.lines.size() < 20;
        ASSERT_EQ(out.lines.size(), inwards ? 11u : 20u);
        double previous_area = std::fabs(signed_area(plan->npts, plan->points));
        for (size_t k = 0; k < out.lines.size(); ++k) {
            const VPolyline *pass = out.lines[k];
            const double d = 5.0 * static_cast<double>(k + 1);
            ASSERT_GE(pass->npts, 3) << k;
            double area = std::fabs(signed_area(pass->npts, pass->points));
            EXPECT_NEAR(pass->elev, -d / 5, 1e-6) << k;
            // This branch leaves previous_area at the plan's own area, so each outward pass is
            // compared with the plan and not with the pass before it.
            if (!inwards) {
                EXPECT_GT(area, previous_area) << k;
                continue;
            }
            // Each inward pass loses d on all four sides. At d = 5 the area is 190 x 110 = 20900,
            // and at d = 55 it is 90 x 10 = 900.
            EXPECT_NEAR(area, (200 - 2 * d) * (120 - 2 * d), 1) << k;
            EXPECT_LT(area, previous_area) << k;
            for (int i = 0; i < pass->npts; ++i) {
                const point3d &q = pass->points[i];
                // The area check takes absolute values and so cannot show an inverted offset. The
                // position can: beyond d = 60 no point is able to satisfy both y bounds, even with
                // the 0.2 tolerance.
                EXPECT_TRUE(q.x > d - 0.2 && q.x < 200 - d + 0.2 && q.y > d - 0.2 && q.y < 120 - d + 0.2)
                    << "pass " << k + 1 << " point " << q.x << ", " << q.y;
            }
            previous_area = area;
        }
    }

    // A first pass already past the inradius (a clockwise plan: the offset
    // goes inwards): refused, the plan unchanged.
    VPolyline *small = add(line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    small->reverse();
    // Taken after the reversal, so that only changes made by the refused generation would show up
    // in the comparison.
    const int flags = small->flags;
    owned_line section(line({{0, 0}, {12, -2}}));
    curved_params p;
    // The square's inradius is 5, so the very first pass at 6 has already collapsed. The generator
    // must report an error and not an empty success, and it must not have marked the plan yet.
    p.step = 6;
    profile_result out;
    curved_profile(small, section.l, p, out);
    EXPECT_STREQ(out.error, "Invalid step !");
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(small->flags, flags);
    EXPECT_EQ(small->elev, 0);
    EXPECT_EQ(small->profile_id, 0);
}

// The finish path's points lie on the surface: each takes the height of
// the line it touches, following that line's own elevation ramp.
TEST_F(CurvedProfile, FinishPathFollowsTheSurface)
{
    for (bool oblique : {false, true}) {
        VPolyline *plan = add(line({{0, 0}, {100, 0}}));
        owned_line section(line({{0, 0}, {5, 1}}));
        curved_params p;
        p.step = 1;
        p.finish = true;
        p.finish_step = 5;
        p.oblique = oblique;
        p.start_z = 0;
        p.end_z = 10;
        profile_result out;
        curved_profile(plan, section.l, p, out);
        ASSERT_FALSE(out.lines.empty());
        const VPolyline *finish = out.lines.back();
        ASSERT_TRUE(finish->flags & LINE_PROFILE_3D);
        ASSERT_GT(finish->npts, 20);
        // When oblique is off, end_z must have no effect, so the expected ramp is zero even though
        // end_z is still 10.
        double ramp = oblique ? 10 : 0;
        for (int i = 0; i < finish->npts; ++i) {
            const point3d &q = finish->points[i];
            double distance = std::fabs(q.y);
            // At x = 50 and 2.5 away from the plan, the expected height is 0.5 without the ramp
            // and 0.5 + 5 = 5.5 with it.
            double expected = distance / 5 + ramp * q.x / 100;
            EXPECT_NEAR(q.z, expected, 0.02) << "oblique " << oblique << " point " << i << " at " << q.x << ", "
                                              << q.y;
        }
        // It reaches both the plan curve and the last pass.
        double lo = 0, hi = 0;
        for (int i = 0; i < finish->npts; ++i) {
            lo = std::min(lo, finish->points[i].y);
            hi = std::max(hi, finish->points[i].y);
        }
        // Both extremes start from 0, the y of the plan curve, so the difference equals the
        // section's width of 5 whichever side the passes lie on.
        EXPECT_NEAR(hi - lo, 5, 1e-3);
    }
}

TEST(FinishPath, NoneForTooFewPassesOrTooLargeOrSmallSteps)
{
    owned_line plan(line({{0, 0}, {10, 0}}));
    owned_line a(line({{0, -1}, {10, -1}}));
    owned_line b(line({{0, -2}, {10, -2}}));
    // The passes are only lent to the function: a and b remain their owners and are used again in
    // the calls below. A null return means that no path could be made.
    EXPECT_EQ(curved_profile_finish_path(1, plan.l, {a.l}), nullptr);
    EXPECT_EQ(curved_profile_finish_path(6, plan.l, {a.l, b.l}), nullptr);
    EXPECT_EQ(curved_profile_finish_path(0.05, plan.l, {a.l, b.l}), nullptr);
    // The returned path belongs to the caller, hence the wrapper. The fatal null check must come
    // before the path is read.
    owned_line path(curved_profile_finish_path(1, plan.l, {a.l, b.l}));
    ASSERT_NE(path.l, nullptr);
    EXPECT_EQ(path.l->vert_angle_yaw, -1000);
}

// ---- convolution --------------------------------------------------------------

TEST(ConvolutionProfile, CopiesOfTheYProfileAtTheXHeights)
{
    owned_line x_profile(line({{0, 0}, {4, 2}}));
    owned_line y_profile(line({{0, 0}, {0, 10}}));
    x_profile.l->id = 5;
    convolution_params p;
    p.step = 1;
    p.z_offset = 1;
    profile_result out;
    convolution_profile(x_profile.l, y_profile.l, p, out);
    ASSERT_EQ(out.lines.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const VPolyline *l = out.lines[i];
        EXPECT_NEAR(l->points[0].x, i, 1e-5);
        EXPECT_NEAR(l->points[0].z, 1 + i * 0.5, 1e-5);
        EXPECT_EQ(l->profile_id, 5);
        EXPECT_EQ(l->thickness, -1);
    }
    // An X profile only one step wide is refused, in the same way as a short line in the normal
    // profile.
    owned_line flat(line({{0, 0}, {1, 0}}));
    profile_result refused;
    convolution_profile(flat.l, y_profile.l, p, refused);
    EXPECT_STREQ(refused.error, "Line too short");
}

// ---- the handlers with prompts ------------------------------------------------------

class ProfileCommands : public command_fixture {
protected:
    // The undo count before the test body runs. Tests compare against it and so do not depend on
    // what the base fixture has already recorded.
    int steps0 = 0;
    void SetUp() override
    {
        // The base set-up has to run first, because the count read on the next line must include
        // whatever it does to the undo list.
        command_fixture::SetUp();
        steps0 = undo_list.count;
    }
    int new_steps() const { return undo_list.count - steps0; }
    // Reads the snapshot at the undo cursor without a null check, so call it only after a command
    // has recorded a step.
    const char *last_label() const { return static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label; }
    int base_count() const { return part->base_spart->lines.count; }
};

TEST_F(ProfileCommands, RevolutionPromptsAndSelection)
{
    VPolyline *profile = add(line({{0, 0}, {10, 5}}));
    select(profile);
    user.answer("45");
    user.answer("0");
    on_revolution_3d_profile_activate(nullptr, nullptr);
    // Four revolution lines plus the source profile, which stays in place. The selection moves to
    // the four new lines.
    EXPECT_EQ(base_count(), 5);
    EXPECT_EQ(part->selection.count, 4);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Rev Profile");
    // Out-of-range steps and a cancel end silently.
    for (const char *typed : {"0.01", "46"}) {
        // The successful run left its new lines selected, so the selection is reset to the profile
        // alone; otherwise the handler would stop at its selection check and never ask for the
        // step.
        part->selection.clear();
        select(profile);
        // One answer is enough, because an out-of-range step ends the command before the second
        // prompt. The value 45 was accepted above, so 46 lies just past the upper bound.
        user.answer(typed);
        on_revolution_3d_profile_activate(nullptr, nullptr);
    }
    EXPECT_EQ(new_steps(), 1);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // A selection of several lines is refused.
    on_revolution_3d_profile_activate(nullptr, nullptr);
    select(profile);
    on_revolution_3d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select one line !");
}

// The handler checks the selection first and the clipboard second. The Y profile comes from the
// selection and the X profile from the clipboard.
TEST_F(ProfileCommands, ConvolutionChecksAndOptimisationQuestion)
{
    VPolyline *y = add(line({{0, 0}, {0, 10}}));
    on_convolution_3d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select one Y profile line !");
    select(y);
    on_convolution_3d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Clipboard is empty: there is no X profile saved.");
    clipboard.append(line({{0, 0}, {4, 2}}));
    // At this small step the command must run without asking about optimisation. The later run
    // with a step of 1 must ask exactly once.
    user.answer("0.3");
    user.answer("0");
    on_convolution_3d_profile_activate(nullptr, nullptr);
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Conv. Profile");
    user.answer("1");
    user.answer("0");
    select(y);
    // Cleared and selected again so that y is the only selected line, whatever the previous
    // command left selected.
    part->selection.clear();
    select(y);
    on_convolution_3d_profile_activate(nullptr, nullptr);
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Optimize Z Steps ?");
    EXPECT_EQ(new_steps(), 2);
}

TEST_F(ProfileCommands, HelicalPathCancelAndSuccess)
{
    on_helical_path_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select a single line !");
    select(add(line({{0, 0}, {10, 0}})));
    // A cancelled prompt must leave no trace: no new line and no undo step. The same selection
    // then serves for the successful run.
    user.cancel();
    on_helical_path_activate(nullptr, nullptr);
    EXPECT_EQ(new_steps(), 0);
    EXPECT_EQ(base_count(), 1);
    user.answer("1");
    user.answer("2");
    on_helical_path_activate(nullptr, nullptr);
    EXPECT_EQ(base_count(), 2);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Helical");
    EXPECT_EQ(user.initials.back(), "1");
}

// Standard number parsing accepts "inf" and "nan", so a successful parse is not enough. The second
// row gives a valid first answer, which shows that the second prompt is checked as well.
TEST_F(ProfileCommands, HelicalPathRefusesNumbersThatAreNotFinite)
{
    select(add(line({{0, 0}, {10, 0}})));
    // Kept for comparison, since a refused command must leave the model's modified flag as it was.
    const bool modified = current_model->modified;
    for (auto answers : {std::vector<std::string>{"inf"}, std::vector<std::string>{"1", "inf"},
                         std::vector<std::string>{"nan"}}) {
        for (const std::string &a : answers)
            user.answer(a);
        on_helical_path_activate(nullptr, nullptr);
        EXPECT_EQ(user.last_message(), "Invalid number !");
        EXPECT_EQ(base_count(), 1);
        EXPECT_EQ(new_steps(), 0);
        EXPECT_EQ(current_model->modified, modified);
    }
}

TEST_F(ProfileCommands, LengthsFollowTheLengthUnit)
{
    // One length unit is now 10 mm, so typed lengths must be multiplied by 10 before use.
    prefs->length_units = 10;
    select(add(line({{0, 0}, {10, 0}})));
    user.answer("0.1");  // 1 mm
    user.answer("0.2");  // 2 mm
    on_helical_path_activate(nullptr, nullptr);
    ASSERT_EQ(base_count(), 2);
    // The new line is appended after the source line. The fatal count check above guarantees that
    // this second node exists.
    const VPolyline *helix = static_cast<VPolyline *>(part->base_spart->lines.first->next->data);
    double far = 0;
    for (int i = 0; i < helix->npts; ++i)
        far = std::max(far, std::hypot(helix->points[i].y, helix->points[i].z));
    // The source line lies on the x axis, so hypot(y, z) is the distance from the axis. If the
    // unit were ignored, the result would be 0.1 and not 1.
    EXPECT_NEAR(far, 1, 0.05);
}

// The refusals that come before a dialog opens.
TEST_F(ProfileCommands, RefusalsBeforeTheDialogs)
{
    on__3d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select one line !");
    // The closed square stays selected for two handlers, each of which refuses it with its own
    // message.
    VPolyline *closed = add(frametest::square(0, 0, 10));
    select(closed);
    on_Tangential_3d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Profile cannot be a closed line !");
    on_normal_5d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Invalid closed profile !");
    part->selection.clear();
    VPolyline *point = add(line({{1, 1}}));
    select(point);
    on_normal_5d_profile_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Insuficient number of points !");
    part->selection.clear();
    // A valid open plan curve stays selected for all the rows, so that only the clipboard's
    // content decides which message appears.
    select(add(line({{0, 0}, {100, 0}})));
    struct row {
        std::vector<VPolyline *> clip;
        const char *message;
    } rows[] = {
        {{}, "Clipboard is empty: there is no profile line saved."},
        {{line({{0, 0}, {5, 1}}), line({{0, 0}, {5, 2}})},
         "Clipboard has more than one line: Please copy just one profile line."},
        {{frametest::square(0, 0, 5)}, "Clipboard has a closed profile line."},
    };
    for (row &r : rows) {
        // Without this the lines would pile up: the closed square of the third row would meet the
        // two lines of the second and give the wrong message.
        clear_clipboard();
        for (VPolyline *l : r.clip)
            clipboard.append(l);
        on_curved_3d_profile_activate(nullptr, nullptr);
        EXPECT_EQ(user.last_message(), r.message);
    }
    // None of the refusals may record an undo step or put a line among the auxiliary lines.
    EXPECT_EQ(new_steps(), 0);
    EXPECT_EQ(part->aux_lines.count, 0);
}

// With a horizontal tool the step is measured along the section's height of 5, not its width of 1,
// so a step of 1 gives five passes.
TEST_F(CurvedProfile, HorizontalToolStepsAlongTheSectionHeight)
{
    VPolyline *plan = add(line({{0, 0}, {100, 0}}));
    owned_line section(line({{0, 0}, {1, 5}}));
    curved_params p;
    p.step = 1;
    p.horizontal_tool = true;
    p.start_z = 2;
    profile_result out;
    curved_profile(plan, section.l, p, out);
    ASSERT_EQ(out.lines.size(), 5u);
    EXPECT_EQ(plan->vert_angle, 90);
    for (int i = 1; i <= 5; ++i) {
        const VPolyline *pass = out.lines[i - 1];
        // The offset from the plan is the section's x at height i. Pass 3 lies 0.6 away at
        // elevation 2 + 3 = 5.
        double x = i == 5 ? 1 : i / 5.0;
        EXPECT_NEAR(std::fabs(pass->points[0].y), x, 1e-5) << i;
        EXPECT_NEAR(pass->elev, 2 + (i == 5 ? 5 : i), 1e-4) << i;
        // Odd passes run the other way; reversing turns the pitch too.
        EXPECT_EQ(std::fabs(pass->vert_angle), 90);
        // The plan runs from x = 0 to 100, so a first point beyond 50 means that the pass was
        // reversed.
        EXPECT_EQ(pass->points[0].x > 50, i % 2 == 1) << i;
    }
}

// ---- five-axis ----------------------------------------------------------------

class FiveAxis : public ProfileCommands {
protected:
    int aux_count() const { return part->aux_lines.count; }
    // A baseline that a flat profile at height 0 passes without messages. Each test changes only
    // the values that it is about.
    five_axis_params params() const
    {
        five_axis_params p;
        p.thickness = 3;
        p.tool_length = 250;
        p.tolerance = 50;
        p.material_height = 100;
        p.start_z = 100;
        p.min_a = -45;
        p.max_a = 45;
        p.preview = false;
        return p;
    }
    // Returns the x and elevation of the base lines from the given index on. It relies on the
    // five-axis command having moved the profile out of this list, so that only scanlines remain.
    std::vector<std::pair<double, double>> scanlines(int from) const
    {
        std::vector<std::pair<double, double>> out;
        col_node *node = part->base_spart->lines.first;
        for (int i = 0; i < part->base_spart->lines.count; ++i, node = node->next) {
            auto *l = static_cast<VPolyline *>(node->data);
            if (i >= from)
                out.push_back({l->points[0].x, l->elev});
        }
        return out;
    }
};

TEST_F(FiveAxis, PreviewOffAddsOnlyTheProfileAndASecondRunASecondSet)
{
    VPolyline *profile = add(line({{0, 0}, {30, 0}}));
    profile->id = 9;
    select(profile);
    apply_five_axis_profile(profile, params());
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // The profile has moved to the auxiliary lines, so the base count is now the number of
    // scanlines alone.
    int first = base_count();
    EXPECT_GT(first, 5);
    EXPECT_EQ(aux_count(), 1);
    EXPECT_EQ(part->aux_lines.first->data, profile);
    EXPECT_EQ(part->base_spart->lines.indexOf(profile), -1);
    const VPolyline *s = static_cast<VPolyline *>(part->base_spart->lines.first->data);
    EXPECT_EQ(s->tool(), PROFILE_TOOL);
    EXPECT_TRUE(s->flags & LINE_BACK_SIDE);
    EXPECT_EQ(s->profile_id, 9);
    EXPECT_NEAR(s->points[1].y, -100, 1e-9);
    EXPECT_NEAR(s->points[0].y, -600, 1e-9);
    EXPECT_NEAR(s->elev, 100, 1e-9);
    EXPECT_STREQ(last_label(), "Norm 5Ax hProfile");

    apply_five_axis_profile(profile, params());
    // The second run starts from a profile that is already auxiliary: the scanlines double, but
    // the profile must not be added again.
    EXPECT_EQ(base_count(), 2 * first);
    EXPECT_EQ(aux_count(), 1);
    EXPECT_EQ(new_steps(), 2);

    five_axis_params with_preview = params();
    with_preview.preview = true;
    apply_five_axis_profile(profile, with_preview);
    // One profile, one outline for each of the scanlines in a run, and two further preview lines.
    EXPECT_EQ(aux_count(), 1 + first + 2);
}

TEST_F(FiveAxis, LimitsAndMaterialChecksNumberScanlinesFromOne)
{
    struct row {
        const char *what;
        double min_a, max_a, start_z, tool_length;
        const char *message;
    } rows[] = {
        {"limits equal to A pass", 0, 0, 100, 250, nullptr},
        {"A below the limit", 1, 45, 100, 250, "Error: Cannot avoid collision on scanline 1"},
        {"tool base in the material", -45, 45, 0, 10, "Error: Possible collision with material on scanline 1"},
    };
    for (const row &r : rows) {
        VPolyline *profile = add(line({{0, 0}, {30, 0}}));
        part->selection.clear();
        select(profile);
        // One is subtracted because the profile just added leaves the base lines even when the
        // check fails, so a refused run returns to the earlier count.
        int before = base_count() - 1, aux_before = aux_count();
        user.messages.clear();
        five_axis_params p = params();
        p.min_a = r.min_a;
        p.max_a = r.max_a;
        p.start_z = r.start_z;
        p.tool_length = r.tool_length;
        apply_five_axis_profile(profile, p);
        if (r.message) {
            EXPECT_EQ(user.last_message(), r.message) << r.what;
            EXPECT_EQ(base_count(), before) << r.what;
            // The failed check draws the preview: outlines and the material.
            EXPECT_GT(aux_count(), aux_before + 3) << r.what;
        } else {
            EXPECT_TRUE(user.messages.empty()) << r.what << ": " << user.last_message();
            EXPECT_GT(base_count(), before) << r.what;
            EXPECT_EQ(aux_count(), aux_before + 1) << r.what;
        }
        EXPECT_EQ(part->aux_lines.last()->data, profile) << r.what;
    }
}

// Drawing direction must not affect the result: both profiles describe the same section and must
// give the same scanlines in the same order.
TEST_F(FiveAxis, RightToLeftProfileIsReversedFirst)
{
    VPolyline *forward = add(line({{0, 0}, {10, 0}, {20, 5}, {30, 5}}));
    apply_five_axis_profile(forward, params());
    std::vector<std::pair<double, double>> a = scanlines(0);
    // Taken before the second profile is added. Since that profile moves to the auxiliary lines,
    // the new scanlines begin at exactly this index.
    int from = base_count();
    VPolyline *backward = add(line({{30, 5}, {20, 5}, {10, 0}, {0, 0}}));
    apply_five_axis_profile(backward, params());
    std::vector<std::pair<double, double>> b = scanlines(from);
    // The reversal is applied to the caller's own line, so its first point is now the left end.
    EXPECT_NEAR(backward->points[0].x, 0, 1e-12);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].first, b[i].first, 1e-9) << i;
        EXPECT_NEAR(a[i].second, b[i].second, 1e-9) << i;
    }
}

TEST_F(FiveAxis, MoreThan4096PositionsAreKeptWithTheirOwnOutlines)
{
    // A flat profile 2500 mm long, a tool 0.5 mm thick: one position per
    // thickness.
    VPolyline *profile = add(line({{0, 0}, {2500, 0}}));
    five_axis_params p = params();
    p.thickness = 0.5;
    p.preview = true;
    apply_five_axis_profile(profile, p);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    int made = base_count();
    // A length of 2500 at 0.5 per position gives about 5000 scanlines, and the bound leaves a
    // little slack at the ends. The table must hold exactly one entry for each scanline.
    EXPECT_GE(made, 4990);
    EXPECT_EQ(made, static_cast<int>(five_axis_table.size()));
    // Outline i belongs to scanline i: its contact corner lies at the
    // scanline's x.
    col_node *outline = part->aux_lines.first;
    col_node *scan = part->base_spart->lines.first;
    for (int i = 0; i < made; ++i, outline = outline->next, scan = scan->next) {
        const VPolyline *o = static_cast<VPolyline *>(outline->data);
        const VPolyline *s = static_cast<VPolyline *>(scan->data);
        double lo = o->points[0].x;
        for (int k = 0; k < o->npts; ++k)
            lo = std::min(lo, o->points[k].x);
        // Neighbouring positions are 0.5 apart, so even a shift by one outline fails the
        // tolerance. The fatal check stops at the first mismatch and avoids thousands of repeated
        // failures.
        ASSERT_NEAR(lo, s->points[0].x, 1e-6) << i;
    }
}

// With start_z at 0 the section's drop to -5 goes below Z = 0. That is only a warning, so the
// scanlines must still have been created.
TEST_F(FiveAxis, ProfileBelowTheMaterialBottomWarnsAfterTheScanlines)
{
    VPolyline *profile = add(line({{0, 0}, {10, 0}, {20, -5}, {30, -5}}));
    five_axis_params p = params();
    p.start_z = 0;
    p.tolerance = 1;
    p.material_height = 1;
    apply_five_axis_profile(profile, p);
    EXPECT_GT(base_count(), 0);
    EXPECT_EQ(user.last_message(), "Warning: Profile below material bottom Z=0");
}

}  // namespace
