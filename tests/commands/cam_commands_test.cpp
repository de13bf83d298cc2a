// The cutting commands run without a display: cut leads, entry points, tool
// assignment, the cutting sequence, hatching, line geometry and bridges, on
// parts built by hand.
#include <cmath>
#include <string>
#include <vector>

#include "attachment.h"
#include "callbacks.h"
#include "cam_commands.h"
#include "command_test_support.h"
#include "geometry.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// Calls menu handlers and geometry functions directly on small hand-made lines, then compares
// points, flags, messages, selection and undo labels with values worked out by hand. Prompts are
// answered in advance: user holds the queued answers and records what was asked. Interactive
// commands arm current_handler, and click passes a point to its pick callback, which acts and may
// leave the tool armed or end it by clearing the handler. Undo steps are counted from the end of
// set-up, so new_steps() shows what the tested command alone committed.
class Cam : public command_fixture {
protected:
    int steps0 = 0;
    void SetUp() override
    {
        command_fixture::SetUp();
        steps0 = undo_list.count;
    }
    int new_steps() const { return undo_list.count - steps0; }
    // Reads the entry at the undo cursor, which is the step committed last.
    const char *last_label() const { return static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label; }
    int base_count() const { return part->base_spart->lines.count; }
    // i must be below base_count(), as the node is used without a check. The index is also the
    // line's place in the cutting sequence.
    VPolyline *base_line(int i) const { return static_cast<VPolyline *>(part->base_spart->lines.nodeAt(i)->data); }
    // Runs the armed tool's pick at p.
    void click(int button, const point3d &p)
    {
        // A failure here leaves only click; the test that called it runs on.
        ASSERT_NE(current_handler, nullptr);
        // The callback takes a pointer it may write through, so it gets a copy.
        point3d q = p;
        current_handler->pick_callback(button, 0, &q, nullptr, -1, -1, current_handler->user_data);
    }
};

// Distance in the xy plane. z is left out because lead points differ from contour points in
// height.
double plane(const point3d &a, const point3d &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Looks for the point anywhere in the line, so a test need not know where a joined line starts or
// which way it runs.
bool has_point(const VPolyline *l, const point3d &p)
{
    for (int i = 0; i < l->npts; ++i)
        if (plane(l->points[i], p) < 1e-6)
            return true;
    return false;
}

// ---- cut leads -------------------------------------------------------------------

TEST_F(Cam, ArcLeadsOnAClosedSquareSweepAsAsked)
{
    // The chord of an arc with radius 7 and angle t is 2 x 7 x sin(t/2). A half circle gives 14,
    // 144 degrees give 14 x sin(72) = 13.31, and a quarter circle gives 7 x sqrt(2) = 9.90.
    struct row {
        bool sweep_180;
        double entry_chord, exit_chord;  // from the contour's end to the lead's far end
    } rows[] = {{true, 14, 14 * std::sin(0.4 * M_PI)}, {false, 7 * std::sqrt(2.0), 7 * std::sqrt(2.0)}};
    for (const row &r : rows) {
        VPolyline *sq = square(0, 0, 100);
        ASSERT_TRUE(sq->isClosed());
        cut_lead_settings s;
        s.sweep_180 = r.sweep_180;
        ASSERT_EQ(add_cut_leads(sq, s, 0.1), LEADS_DONE);
        // The leads pull the line's ends apart, so it is no longer closed by its points; the
        // forced flag records that the contour still is.
        EXPECT_FALSE(sq->flags & LINE_CLOSED_BITS);
        EXPECT_TRUE(sq->flags & LINE_FORCED_CLOSED);
        // The closed square stores its first corner twice, hence 5 points, and the two leads add
        // 16 each.
        ASSERT_EQ(sq->npts, 5 + 32);
        for (int i = 0; i < 16; ++i) {
            EXPECT_DOUBLE_EQ(sq->points[i].z, LEAD_POINT_Z);
            EXPECT_DOUBLE_EQ(sq->points[sq->npts - 1 - i].z, LEAD_POINT_Z);
        }
        // With 37 points the contour occupies 16 to 20. Both ends are the same corner, which is
        // why their distance must vanish.
        const point3d &start = sq->points[16], &end = sq->points[sq->npts - 17];
        EXPECT_LT(plane(start, end), 1e-9);
        EXPECT_NEAR(plane(sq->points[0], start), r.entry_chord, 1e-6);
        EXPECT_NEAR(plane(sq->points[sq->npts - 1], end), r.exit_chord, 1e-6);
        // Outside: the leads lie outside the square.
        EXPECT_TRUE(sq->points[0].x < 0 || sq->points[0].y < 0);

        // Removing the leads takes away the 32 points and turns the forced flag back into the real
        // closed bits.
        sq->removeLeads();
        EXPECT_EQ(sq->npts, 5);
        EXPECT_EQ(sq->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
        delete sq;
    }
}

// A closed line through the points (the constructor turns it
// counter-clockwise), reversed afterwards for a clockwise one.
VPolyline *contour(std::vector<point3d> p, bool clockwise)
{
    // p is a copy, so the closing point does not reach the caller's list, which later serves as
    // the polygon for inside().
    p.push_back(p.front());
    auto *l = new VPolyline(0, static_cast<int>(p.size()), p.data());
    if (clockwise)
        l->reverse();
    return l;
}

// n points counter-clockwise from (cx + r, cy), without repeating the first; contour() adds the
// closing one.
std::vector<point3d> ring(double cx, double cy, double r, int n)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n), 0);
    return p;
}

bool inside(const point3d &p, const std::vector<point3d> &polygon)
{
    return point_in_polygon(p, static_cast<int>(polygon.size()), polygon.data());
}

// Takes a copy, so the list keeps the old state when a command changes the line afterwards.
std::vector<point3d> points_of(const VPolyline *l)
{
    return std::vector<point3d>(l->points, l->points + l->npts);
}

// The line still has these points and flags.
void expect_unchanged(const VPolyline *l, const std::vector<point3d> &p, int flags)
{
    EXPECT_EQ(l->flags, flags);
    // Stops on a different count, which would let the loop read past the end of p.
    ASSERT_EQ(l->npts, static_cast<int>(p.size()));
    // Compared with exactly 0: a refused command must not even recompute the points.
    for (int i = 0; i < l->npts; ++i)
        EXPECT_EQ(plane(l->points[i], p[i]), 0) << i;
}

// Every lead point lies on the waste side: outside an outline, inside a hole,
// whichever way the contour runs and whatever the shape.
TEST_F(Cam, EveryLeadPointLiesOnTheWasteSide)
{
    const std::vector<point3d> outline = {{0, 0, 0}, {200, 0, 0}, {200, 120, 0}, {0, 120, 0}};
    const std::vector<point3d> hole = ring(60, 50, 10, 32);
    struct shape {
        const char *name;
        lead_shape kind;
        bool sweep_180;
    } shapes[] = {{"arc 90", LEAD_ARC, false}, {"arc 180", LEAD_ARC, true}, {"oblique", LEAD_OBLIQUE, false}};
    for (bool is_hole : {false, true})
        for (bool clockwise : {false, true})
            for (const shape &sh : shapes) {
                SCOPED_TRACE(std::string(is_hole ? "hole" : "outline") + (clockwise ? " clockwise " : " ") + sh.name);
                const std::vector<point3d> &points = is_hole ? hole : outline;
                VPolyline *l = contour(points, clockwise);
                cut_lead_settings s;
                // Small enough for a lead to fit in the hole of radius 10.
                s.radius = 3;
                s.inside = is_hole;
                s.shape = sh.kind;
                s.sweep_180 = sh.sweep_180;
                ASSERT_EQ(add_cut_leads(l, s, 0.1), LEADS_DONE);
                int leads = 0;
                for (int i = 0; i < l->npts; ++i) {
                    const point3d &q = l->points[i];
                    // Contour points lie at z = 0 and lead points at LEAD_POINT_Z, so height tells
                    // them apart.
                    if (q.z < 0.05)
                        continue;
                    ++leads;
                    // The hole is a circle (its polygon a little inside it):
                    // waste is inside the circle.
                    bool waste = is_hole ? plane(q, point3d(60, 50, 0)) < 10 : !inside(q, points);
                    EXPECT_TRUE(waste) << "point " << i << " at " << q.x << ", " << q.y;
                }
                // Without this count the test would pass on a line that got no leads at all.
                EXPECT_GT(leads, 1);
                delete l;
            }
}

// A lead that does not fit in its hole, or that crosses the outline, is
// refused and the line keeps its points and flags.
TEST_F(Cam, LeadsThatLeaveTheirHoleOrCrossTheOutlineAreRefused)
{
    for (lead_shape kind : {LEAD_ARC, LEAD_OBLIQUE}) {
        SCOPED_TRACE(kind == LEAD_ARC ? "arc" : "oblique");
        // A 1 mm hole with the dialog's 7 mm inside lead.
        VPolyline *small = part->base_spart->addCircle(point3d(50, 50, 0), 0.5);
        const std::vector<point3d> before = points_of(small);
        const int flags = small->flags;
        cut_lead_settings s;
        s.inside = true;
        s.shape = kind;
        // The default radius of 7 cannot fit in a hole of radius 0.5, while the 0.2 tried next
        // can.
        EXPECT_EQ(add_cut_leads(small, s, 0.1), LEADS_TOO_LARGE);
        expect_unchanged(small, before, flags);
        s.radius = 0.2;
        EXPECT_EQ(add_cut_leads(small, s, 0.1), LEADS_DONE) << "a lead that fits";

        // Outside leads of a slot 3 mm from the outline's edges reach past it.
        VPolyline *outline = contour({{0, 0, 0}, {100, 0, 0}, {100, 12, 0}, {0, 12, 0}}, false);
        VPolyline *slot = contour({{3, 3, 0}, {30, 3, 0}, {30, 9, 0}, {3, 9, 0}}, true);
        // A copy of the slot that gets its leads without an outline argument. It proves that these
        // settings really cross the outline, so the refusal below has a cause.
        VPolyline unchecked(0, 0, nullptr);
        unchecked = *slot;
        // Back to the defaults, because the small hole left a radius of 0.2 and inside leads
        // behind.
        s = cut_lead_settings();
        s.shape = kind;
        ASSERT_EQ(add_cut_leads(&unchecked, s, 0.1), LEADS_DONE);
        bool crosses = false;
        for (int i = 0; i < unchecked.npts; ++i)
            crosses = crosses || !inside(unchecked.points[i], points_of(outline));
        EXPECT_TRUE(crosses) << "the case needs a lead past the outline";
        const std::vector<point3d> slot_before = points_of(slot);
        // Same line and settings as the copy, but now with the outline to compare against.
        EXPECT_EQ(add_cut_leads(slot, s, 0.1, outline), LEADS_CROSS_OUTLINE);
        expect_unchanged(slot, slot_before, slot->flags);
        // The outline's own outside leads go out of it: accepted.
        EXPECT_EQ(add_cut_leads(outline, s, 0.1, outline), LEADS_DONE);
        s.inside = true;
        s.radius = 2;
        // The line is passed as its own outline here, which exempts it from the crossing check.
        VPolyline *again = contour(ring(50, 50, 40, 64), true);
        EXPECT_EQ(add_cut_leads(again, s, 0.1, again), LEADS_DONE) << "inside an outline is the user's choice";
        delete outline;
        delete slot;
        delete again;
    }
}

TEST_F(Cam, CornerExtensionAndItsRefusal)
{
    cut_lead_settings s;
    s.shape = LEAD_CORNER;
    s.radius = 2;
    VPolyline *open = line({{0, 0}, {10, 0}, {10, 10}});
    ASSERT_EQ(add_cut_leads(open, s, 0.1), LEADS_DONE);
    // One point is added at either end: 3 + 2 = 5.
    ASSERT_EQ(open->npts, 5);
    // The first segment runs along +x, so it is lengthened backwards by 2 to (-2, 0). The last
    // runs along +y and goes on to (10, 12).
    EXPECT_NEAR(open->points[0].x, -2, 1e-9);
    EXPECT_NEAR(open->points[0].y, 0, 1e-9);
    EXPECT_DOUBLE_EQ(open->points[0].z, LEAD_POINT_Z);
    EXPECT_NEAR(open->points[4].x, 10, 1e-9);
    EXPECT_NEAR(open->points[4].y, 12, 1e-9);
    EXPECT_DOUBLE_EQ(open->points[4].z, LEAD_POINT_Z);
    // An open line stays open; the forced flag is for contours that were closed before.
    EXPECT_FALSE(open->flags & LINE_FORCED_CLOSED);
    delete open;

    // An end segment that only rises has no direction in the plane.
    VPolyline *lifted = line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 5}});
    // The line must still hold its rising end segment, or the refusal would not be tested.
    ASSERT_EQ(lifted->npts, 4);
    EXPECT_EQ(add_cut_leads(lifted, s, 0.1), LEADS_REFUSED);
    // The start does have a direction, yet nothing was added there either: both ends are settled
    // before the line changes.
    ASSERT_EQ(lifted->npts, 4);
    // Dividing by the zero length of the last segment in the plane would leave NaN here.
    for (int i = 0; i < lifted->npts; ++i)
        EXPECT_TRUE(std::isfinite(lifted->points[i].x) && std::isfinite(lifted->points[i].y));
    EXPECT_DOUBLE_EQ(lifted->points[3].z, 5);
    delete lifted;
}

TEST_F(Cam, ClosedLineGetsNoClosingPointWithoutALead)
{
    cut_lead_settings none;
    // Entry and exit both off, so there is nothing to add.
    none.entry = none.exit = false;
    VPolyline *sq = square(0, 0, 10);
    int n = sq->npts;
    add_cut_leads(sq, none, 0.1);
    EXPECT_EQ(sq->npts, n);
    EXPECT_TRUE(sq->isClosed());
    // Only an overcut: the closing point comes, then the overcut.
    none.overcut = 3;
    add_cut_leads(sq, none, 0.1);
    // n + 1 would be the closing point alone; more than that shows the overcut was added as well.
    EXPECT_GT(sq->npts, n + 1);
    delete sq;
}

TEST_F(Cam, CutEntryCommandNeedsLinesAndRemoveRestoresTheClosedFlag)
{
    on_add_cut_entry_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "No lines selected !");
    VPolyline *sq = add(square(0, 0, 50));
    select(sq);
    // Added by the function and not by the command, so no undo step is made and the one counted
    // below is the removal.
    add_cut_leads(sq, cut_lead_settings(), 0.1);
    on_remove_cut_entry_activate(nullptr, nullptr);
    EXPECT_TRUE(sq->isClosed());
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Remove Cut Exit/Entry");
}

TEST_F(Cam, EntryPointMovesOnAFrozenLineAndFreezeMarksLines)
{
    VPolyline *sq = add(square(0, 0, 10));
    VPolyline *dot = add(line({{50, 50}}));
    select(sq);
    select(dot);
    on_freeze_entry_point_activate(nullptr, nullptr);
    EXPECT_TRUE(sq->flags & LINE_FROZEN_ENTRY);
    // A single point has no other vertex to start from, so freezing passes it by.
    EXPECT_FALSE(dot->flags & LINE_FROZEN_ENTRY);
    EXPECT_STREQ(last_label(), "Freeze");
    // Copied by value, because moving the entry point renumbers the vertices.
    point3d third = sq->points[2];
    set_entry_point(sq, 2);
    EXPECT_LT(plane(sq->points[0], third), 1e-9);
    // Frozen does not stop an explicit move, and the move does not unfreeze the line.
    EXPECT_TRUE(sq->flags & LINE_FROZEN_ENTRY);
    // An open line picked at its end is reversed.
    VPolyline *open = line({{0, 0}, {5, 0}, {5, 5}});
    set_entry_point(open, 2);
    EXPECT_LT(plane(open->points[0], point3d(5, 5, 0)), 1e-9);
    delete open;
    on_release_entry_point_activate(nullptr, nullptr);
    EXPECT_FALSE(sq->flags & LINE_FROZEN_ENTRY);
    EXPECT_STREQ(last_label(), "Unfreeze");
}

// ---- tools -----------------------------------------------------------------------

TEST_F(Cam, SelectHolesByDiameter)
{
    // addCircle takes a radius, while the prompt below asks for a diameter.
    VPolyline *r4 = part->base_spart->addCircle(point3d(0, 0, 0), 4);
    VPolyline *r5 = part->base_spart->addCircle(point3d(20, 0, 0), 5);
    part->base_spart->addCircle(point3d(40, 0, 0), 6);
    // A clockwise hole is selected as it is: selecting changes no line.
    r5->reverse();
    const std::vector<point3d> clockwise(r5->points, r5->points + r5->npts);
    user.answer("10");
    on_select_holes_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Hole Diameter ?");
    EXPECT_EQ(user.initials.back(), "1");
    // The answer is an upper limit: diameters 8 and 10 are taken, 12 is not.
    ASSERT_EQ(part->selection.count, 2);
    EXPECT_TRUE(part->selection.findNode(r4) && part->selection.findNode(r5));
    // Selecting is not an edit, so there is neither an undo step nor a modified mark.
    EXPECT_EQ(new_steps(), 0);
    EXPECT_FALSE(current_model->modified);
    ASSERT_EQ(r5->npts, static_cast<int>(clockwise.size()));
    for (int i = 0; i < r5->npts; ++i)
        EXPECT_EQ(plane(r5->points[i], clockwise[i]), 0) << "point " << i;
}

TEST_F(Cam, DrillRadiusZeroMakesDrillPointsAndDropsNonCircles)
{
    VPolyline *c = part->base_spart->addCircle(point3d(10, 10, 0), 4);
    // The tool number sits in the masked bits of flags; clearing those first keeps the other
    // flags.
    c->flags = (c->flags & ~LINE_TOOL_MASK) | 3;
    c->layer = 2;
    // Four points and not closed, so it cannot be taken for a circle.
    VPolyline *rect = add(line({{50, 0}, {90, 0}, {90, 10}, {50, 10}}));
    select(c);
    select(rect);
    user.answer("0");
    on_change_drill_radius_activate(nullptr, nullptr);
    // The circle is replaced by a new line at the end of the list, which moves rect to index 0. c
    // must not be used any more.
    ASSERT_EQ(base_count(), 2);
    EXPECT_EQ(base_line(0), rect);
    VPolyline *dot = base_line(1);
    ASSERT_EQ(dot->npts, 1);
    // The centre is worked out from the circle's vertices, hence the loose tolerance.
    EXPECT_NEAR(dot->points[0].x, 10, 0.05);
    EXPECT_NEAR(dot->points[0].y, 10, 0.05);
    EXPECT_EQ(dot->tool(), 3);
    EXPECT_EQ(dot->layer, 2);
    // The selection now holds the new point alone; the rectangle stays in the part but is
    // deselected.
    ASSERT_EQ(part->selection.count, 1);
    EXPECT_EQ(part->selection.first->data, dot);
    EXPECT_STREQ(last_label(), "Change Radius");
}

TEST_F(Cam, IgnoreBoxesFollowTheDrawingTool)
{
    for (int tool = 0; tool <= 5; ++tool) {
        // All start as true, so a false box was written by the function. For tool 5 the first five
        // are all cleared, and the sixth keeps the value passed in.
        bool boxes[6] = {true, true, true, true, true, true};
        initial_ignore_boxes(tool, boxes);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(boxes[i], i == tool) << tool << " " << i;
        EXPECT_TRUE(boxes[5]);
    }
}

TEST_F(Cam, SwitchToolsByClassAndIgnoreBoxes)
{
    VPolyline *outline = add(square(0, 0, 200, 0, 1));
    VPolyline *closed = add(square(10, 10, 30, 0, 3));
    VPolyline *open = add(line({{100, 100}, {120, 100}}, 0, 4));
    VPolyline *extended = add(square(60, 60, 30, 0, 6));
    VPolyline *hole = part->base_spart->addCircle(point3d(150, 150, 0), 3);
    // Has to come before switching, which gives the outline a tool of its own.
    part->base_spart->markLargestOutline();
    // A ticked box i protects lines now on tool i. In the second row boxes 3 and 4 keep closed on
    // 3 and open on 4. In the third, extended still goes from 6 to 2, because the six boxes end at
    // tool 5.
    struct row {
        bool ignore[6];
        int outline, closed, open, extended, hole;
    } rows[] = {
        {{false, false, false, false, false, false}, 4, 2, 5, 2, 1},
        {{false, false, false, true, true, false}, 4, 3, 4, 2, 1},
        {{true, true, true, true, true, true}, 1, 3, 4, 2, 0},
    };
    for (const row &r : rows) {
        // The lines keep the tools of the previous row, so all five are set back first.
        outline->flags = (outline->flags & ~LINE_TOOL_MASK) | 1;
        closed->flags = (closed->flags & ~LINE_TOOL_MASK) | 3;
        open->flags = (open->flags & ~LINE_TOOL_MASK) | 4;
        extended->flags = (extended->flags & ~LINE_TOOL_MASK) | 6;
        hole->flags = hole->flags & ~LINE_TOOL_MASK;
        // The four numbers are the new tools for holes, open lines, closed lines and the outline,
        // as the first row shows.
        switch_model_tools(current_model, 1, 5, 2, 4, r.ignore);
        EXPECT_EQ(outline->tool(), r.outline);
        EXPECT_EQ(closed->tool(), r.closed);
        EXPECT_EQ(open->tool(), r.open);
        EXPECT_EQ(extended->tool(), r.extended);
        EXPECT_EQ(hole->tool(), r.hole);
    }
}

TEST_F(Cam, ModelWideToolChangesMarkModifiedAndClearUndo)
{
    // Equal to the radius of the circle added below, which is therefore turned into a single drill
    // point.
    prefs->cut_tool_compensation[1] = 4;
    VPolyline *sq = add(square(0, 0, 10));
    select(sq);
    // Only makes an undo step, so that there is something for the model-wide change to clear.
    on_revert_line_activate(nullptr, nullptr);
    ASSERT_GT(undo_list.count, 1);
    current_model->modified = false;
    part->base_spart->addCircle(point3d(50, 50, 0), 4);
    on_optimize_tools_by_radius_activate(nullptr, nullptr);
    EXPECT_TRUE(current_model->modified);
    // One entry is left: the undo list starts again from the changed model.
    EXPECT_EQ(undo_list.count, 1);
    EXPECT_EQ(base_line(1)->npts, 1);
}

TEST_F(Cam, ForcingTheCompensationSide)
{
    EXPECT_EQ(comp_side_from_name("force_comp_left"), 1);
    EXPECT_EQ(comp_side_from_name("force_comp_right"), -1);
    EXPECT_EQ(comp_side_from_name("force_comp_center"), 0);
    VPolyline *a = line({{0, 0}, {10, 0}, {10, 10}});
    // The same path as a, run backwards: a turns left and b turns right, so one side cannot be
    // forced on both.
    VPolyline *b = line({{10, 10}, {10, 0}, {0, 0}});
    VPolyline *straight = line({{0, 0}, {5, 5}});
    VPolyline *closed = square(0, 0, 10);
    EXPECT_STREQ(force_comp_side({a, b}, 1), "Cannot operate on lines defined with different orientations !");
    // The refusal comes before any line is written, so a is untouched.
    EXPECT_EQ(a->tool_comp, 0);
    EXPECT_STREQ(force_comp_side({a, closed}, 1), "Cannot force tool compensation on closed lines !");
    // Null means success. A straight line does not turn, so it goes with either direction.
    EXPECT_EQ(force_comp_side({straight, a}, -1), nullptr);
    EXPECT_EQ(force_comp_side({b, straight}, 1), nullptr);
    EXPECT_EQ(a->tool_comp, -1);
    EXPECT_EQ(b->tool_comp, 1);
    for (VPolyline *l : {a, b, straight, closed})
        delete l;
}

// ---- sequence --------------------------------------------------------------------

TEST_F(Cam, RightClickMovesALineAfterTheCurrentOne)
{
    VPolyline *A = add(line({{0, 0}, {10, 0}}));
    VPolyline *B = add(line({{0, 20}, {10, 20}}));
    VPolyline *C = add(line({{0, 40}, {10, 40}}));
    VPolyline *D = add(line({{0, 60}, {10, 60}}));
    // Set so that the test can see the manual move clear it.
    part->part->sort_lines = true;
    on_sort_lines_activate(nullptr, nullptr);
    // The tool starts with the first line of the sequence as the current one.
    ASSERT_EQ(part->selection.count, 1);
    EXPECT_EQ(part->selection.first->data, A);
    // On the current line: nothing.
    click(2, point3d(5, 0, 0));
    EXPECT_EQ(base_line(0), A);
    EXPECT_EQ(base_line(1), B);
    EXPECT_EQ(part->selection.first->data, A);
    EXPECT_EQ(new_steps(), 0);
    click(2, point3d(5, 40, 0));
    // C is taken out of third place and put behind the current line A; B and D keep their order. C
    // is then the current line.
    std::vector<VPolyline *> want = {A, C, B, D};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(base_line(i), want[i]) << i;
    EXPECT_EQ(part->selection.first->data, C);
    EXPECT_FALSE(part->part->sort_lines);
    EXPECT_STREQ(last_label(), "Sort Lines");
    // Stepping wraps round.
    click(5, point3d(0, 0, 0));
    click(5, point3d(0, 0, 0));
    EXPECT_EQ(part->selection.first->data, D);
    // Button 1 steps on from D, the last line, to A, the first.
    click(1, point3d(0, 0, 0));
    EXPECT_EQ(part->selection.first->data, A);
    // Only the move was committed; stepping through the lines is not an edit.
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(Cam, SequenceOfAnEmptyPartAndAuxLines)
{
    on_auto_sort_lines_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Selected part hasn't any real lines.");
    add(line({{0, 0}, {10, 0}}));
    add_aux(line({{0, 30}, {10, 30}}));
    on_sort_lines_activate(nullptr, nullptr);
    click(2, point3d(5, 30, 0));
    EXPECT_EQ(user.last_message(), "Cannot sort Aux Lines");
    // Picking an aux line ends the tool as well as giving the message.
    EXPECT_EQ(current_handler, nullptr);
    // The part now holds one real line, which is enough for the command to run and commit.
    on_auto_sort_lines_activate(nullptr, nullptr);
    EXPECT_STREQ(last_label(), "Auto Sort");
    EXPECT_FALSE(part->part->sort_lines);
}

// ---- hatch and fill --------------------------------------------------------------

TEST_F(Cam, HatchRowsAndBounds)
{
    // Closed by repeating its first corner. The open line is selected too but gets no rows.
    VPolyline *rect = add(line({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
    VPolyline *open = add(line({{0, 100}, {100, 100}}));
    select(rect);
    select(open);
    user.answer("10");
    on_hatch_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Hatch Distance ?");
    ASSERT_EQ(part->selection.count, 5);
    std::vector<double> ys;
    // Ends after five rows by their number and does not rely on how the list ends.
    for (col_node *n = part->selection.first; ys.size() < 5; n = n->next) {
        auto *l = static_cast<VPolyline *>(n->data);
        EXPECT_EQ(l->npts, 2);
        ys.push_back(l->points[0].y);
    }
    // 5 / 2 is integer division and gives 2, so the rows lie at 5, 15, 25, 35 and 45: centred on
    // the middle height 25, half a step from both edges.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(ys[i], 25 + (i - 5 / 2) * 10, 1e-9);
    EXPECT_STREQ(last_label(), "Hatch");
    // The two original lines stay and five rows join them.
    EXPECT_EQ(base_count(), 7);

    // A distance that would make millions of rows is refused.
    select(rect);
    int steps = undo_list.count;
    // 50 / 0.00001 would be five million rows.
    user.answer("0.00001");
    on_hatch_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Hatch distance too small !");
    EXPECT_EQ(base_count(), 7);
    EXPECT_EQ(undo_list.count, steps);
}

TEST_F(Cam, CurvedHatchAndFillNeedTheClipboard)
{
    VPolyline *rect = add(line({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}));
    select(rect);
    // Two separate lines do not make one curve to follow, so the command stops before it prompts.
    clipboard.append(line({{0, 0}, {10, 0}}));
    clipboard.append(line({{0, 5}, {10, 5}}));
    on_curved_hatch_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Clipboard doesn't contain an valid hatch curve !");
    EXPECT_TRUE(user.prompts.empty());
    clear_clipboard();
    on_fill_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Clipboard is empty: Fill pattern not defined.");
    clipboard.append(line({{-1, 0}, {1, 0}}));
    user.answer("20");
    user.answer("25");
    on_fill_activate(nullptr, nullptr);
    ASSERT_EQ(user.initials.size(), 2u);
    // The first answer is offered as the start value of the second prompt.
    EXPECT_EQ(user.initials[1], "20");
    EXPECT_GT(part->selection.count, 0);
    EXPECT_STREQ(last_label(), "Fill");
}

// ---- line geometry ---------------------------------------------------------------

TEST_F(Cam, AnglesNeverShowNan)
{
    VPolyline *h = line({{0, 0}, {10, 0}});
    VPolyline *v = line({{20, 0}, {20, 10}});
    VPolyline *h2 = line({{20, 0}, {30, 0}});
    VPolyline *lifted = line({{0, 5, 0}, {10, 5, 10}});
    // The third row rises 10 over a run of 10, so 45 degrees is the angle in space. h and h2 are
    // parallel, the case where the acos of a rounded cosine can become NaN.
    struct row {
        VPolyline *a, *b;
        double degrees;
    } rows[] = {{h, v, 90}, {h, h2, 0}, {h, lifted, 45}};
    for (const row &r : rows) {
        // Starts at a value no angle can have, so a result that was never written would show.
        double d = -1;
        ASSERT_TRUE(segment_angle(r.a, r.a->points[0], r.b, r.b->points[0], &d));
        EXPECT_NEAR(d, r.degrees, 1e-9);
    }
    for (VPolyline *l : {h, v, h2, lifted})
        delete l;

    add(line({{0, 0}, {10, 0}}));
    add(line({{20, 0}, {20, 10}}));
    on_measure_angles_activate(nullptr, nullptr);
    click(1, point3d(5, 0, 0));
    // The first pick only marks its segment; the second gives the angle and clears the selection.
    ASSERT_EQ(part->selection.count, 1);
    click(1, point3d(20, 5, 0));
    EXPECT_EQ(user.last_message(), "Angle =  90.00 Deg.");
    EXPECT_EQ(part->selection.count, 0);
}

TEST_F(Cam, InspectText)
{
    VPolyline *l = line({{0, 0}, {3, 4}, {10, 4}});
    // From (0, 0) to (3, 4) the length is 5 and the angle atan(4 / 3) = 53.13 degrees.
    EXPECT_EQ(inspect_vertex_text(l, 0), "Point 0/3 = (   0.000,   0.000,   0.000) Next Point - Len=   5.000mm "
                                         "Ang= 53.13deg  FPOffset=(   0.000,   0.000)");
    // The last vertex has no next one, so length and angle are shown as 0.
    EXPECT_EQ(inspect_vertex_text(l, 2), "Point 2/3 = (  10.000,   4.000,   0.000) Next Point - Len=   0.000mm "
                                         "Ang=  0.00deg  FPOffset=(  10.000,   4.000)");
    delete l;
}

TEST_F(Cam, UpsideDownCompensatesBevelLines)
{
    // The pitch is the tilt from the vertical: the parallel lies
    // thickness x tan(pitch) away (at 45 degrees the thickness itself).
    for (double pitch : {10.0, 30.0, 45.0, 60.0, -30.0}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        // Lines of earlier rounds are still in the part. Their angle is cleared, or they would
        // count as bevel lines and get parallels of their own.
        for (int i = 0; i < base_count(); ++i)
            base_line(i)->vert_angle = 0;
        const int before = base_count();
        VPolyline *sq = add(square(0, 0, 100, 0, 1));
        sq->vert_angle = sq->end_vert_angle = pitch;
        user.answer("10");
        on_turn_upside_down_activate(nullptr, nullptr);
        EXPECT_EQ(user.prompts.back(), "Material Thckness ?");
        EXPECT_EQ(user.initials.back(), "10");
        // The new square and its one parallel.
        ASSERT_EQ(base_count(), before + 2);
        VPolyline *made = base_line(before + 1);
        // The parallel carries the pitch as it was, while the turned original gets the opposite
        // sign and tool 0.
        EXPECT_DOUBLE_EQ(made->vert_angle, pitch);
        EXPECT_DOUBLE_EQ(sq->vert_angle, -pitch);
        EXPECT_EQ(sq->tool(), 0);
        point3d lo, hi, mlo, mhi;
        bounding_box(sq->npts, sq->points, lo, hi);
        bounding_box(made->npts, made->points, mlo, mhi);
        // Thickness 10 gives 10 at 45 degrees and 5.77 at 30.
        const double run = 10 * std::tan(std::fabs(pitch) * M_PI / 180);
        // Two opposite sides both move by run, so the box changes by twice that. The sign is
        // dropped because the parallel may lie inside or outside.
        EXPECT_NEAR(std::fabs((mhi.x - mlo.x) - (hi.x - lo.x)), 2 * run, 1e-6);
        EXPECT_NEAR(std::fabs((mhi.y - mlo.y) - (hi.y - lo.y)), 2 * run, 1e-6);
        EXPECT_STREQ(last_label(), "Upside Down");
    }

    // Without bevel lines (pitch 0 is none): no prompt, no parallel, every
    // line mirrored left to right about the centre of the base and reversed.
    for (int i = 0; i < base_count(); ++i)
        base_line(i)->vert_angle = 0;
    VPolyline *open = add(line({{0, 0}, {40, 10}}));
    // Aux lines are outside base_count() but must be mirrored with the rest.
    VPolyline *aux = add_aux(line({{5, 5}, {7, 9}}));
    const int before = base_count();
    point3d lo, hi;
    // Taken before the command, since the mirror line comes from the old bounds.
    part->base_spart->bounds(lo, hi);
    // Mirroring about c takes x to 2c - x, and 2c is just lo.x + hi.x.
    const double twice_centre = lo.x + hi.x;
    size_t prompts = user.prompts.size();
    on_turn_upside_down_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.size(), prompts);
    EXPECT_EQ(base_count(), before);
    ASSERT_EQ(open->npts, 2);
    // The line is reversed as well, so its old end (40, 10) is now the first point.
    EXPECT_LT(plane(open->points[0], point3d(twice_centre - 40, 10, 0)), 1e-9);
    EXPECT_LT(plane(open->points[1], point3d(twice_centre, 0, 0)), 1e-9);
    EXPECT_LT(plane(aux->points[0], point3d(twice_centre - 7, 9, 0)), 1e-9);
    EXPECT_LT(plane(aux->points[1], point3d(twice_centre - 5, 5, 0)), 1e-9);
}

TEST_F(Cam, ForcedCloseToggleTable)
{
    // The first line decides for all: the new state is the opposite of its flag, whatever the
    // second one has.
    struct row {
        bool first, second, want;
    } rows[] = {{false, false, true}, {false, true, true}, {true, false, false}, {true, true, false}};
    for (const row &r : rows) {
        VPolyline *a = line({{0, 0}, {10, 0}});
        VPolyline *b = line({{0, 5}, {10, 5}});
        VPolyline *closed = square(0, 0, 10);
        if (r.first)
            a->flags |= LINE_FORCED_CLOSED;
        if (r.second)
            b->flags |= LINE_FORCED_CLOSED;
        toggle_forced_close({a, b, closed});
        EXPECT_EQ((a->flags & LINE_FORCED_CLOSED) != 0, r.want);
        EXPECT_EQ((b->flags & LINE_FORCED_CLOSED) != 0, r.want);
        // A line that is really closed is passed over and never gets the forced flag.
        EXPECT_FALSE(closed->flags & LINE_FORCED_CLOSED);
        for (VPolyline *l : {a, b, closed})
            delete l;
    }
}

TEST_F(Cam, ThreeDFormRoundTrip)
{
    VPolyline *l = line({{0, 0}, {10, 0}});
    // Equal elevations switch interpolation off in the form; the differing angles 10 and 20 switch
    // it on.
    l->elev = l->end_elev = 25;
    l->thickness = -1;
    l->vert_angle = 10;
    l->end_vert_angle = 20;
    l->vert_angle_yaw = -1000;
    l->max_speed = 300;
    line_3d_form f = line_to_3d_form(l, 10);
    // Lengths are divided by the second argument: 25 / 10 = 2.5.
    EXPECT_DOUBLE_EQ(f.start_elev, 2.5);
    EXPECT_FALSE(f.interp_z);
    EXPECT_TRUE(f.interp_va);
    // A yaw of -1000 on the line is a marker and not an angle: the form shows it as a ticked box
    // with the yaw at 0.
    EXPECT_TRUE(f.tangent_yaw);
    EXPECT_DOUBLE_EQ(f.yaw, 0);
    f.end_elev = 99;  // ignored: no interpolation
    f.back_side = true;
    VPolyline *m = line({{0, 0}, {10, 0}});
    line_from_3d_form(f, m, 10);
    EXPECT_DOUBLE_EQ(m->elev, 25);
    // The start value is used for both ends; 99 would have given 990.
    EXPECT_DOUBLE_EQ(m->end_elev, 25);
    // -1 comes back unscaled, so it is handled as a marker and not as a length.
    EXPECT_DOUBLE_EQ(m->thickness, -1);
    EXPECT_DOUBLE_EQ(m->end_vert_angle, 20);
    EXPECT_DOUBLE_EQ(m->vert_angle_yaw, -1000);
    EXPECT_DOUBLE_EQ(m->max_speed, 300);
    EXPECT_TRUE(m->flags & LINE_BACK_SIDE);
    f.tangent_yaw = false;
    f.yaw = 30;
    f.back_side = false;
    // Written onto the same line again, to show that the marker and the back side flag are also
    // taken away.
    line_from_3d_form(f, m, 10);
    EXPECT_DOUBLE_EQ(m->vert_angle_yaw, 30);
    EXPECT_FALSE(m->flags & LINE_BACK_SIDE);
    line_3d_form g = line_to_3d_form(m, 1);
    EXPECT_FALSE(g.tangent_yaw);
    EXPECT_DOUBLE_EQ(g.yaw, 30);
    delete l;
    delete m;
}

TEST_F(Cam, CentringKeepsOtherLinesAttachments)
{
    VPolyline *curve = add(line({{0, 0}, {100, 0}}));
    VPolyline *moved = add(square(40, 20, 10));
    VPolyline *follower = add(line({{40, 50}, {50, 50}}));
    // The line to be moved is here the master of another one. This attachment must survive the
    // move.
    ASSERT_NE(create_attachment(follower, moved, 0, 1), nullptr);
    // An attachment of the moved line itself, with no master, which centring is expected to
    // replace.
    ASSERT_NE(create_attachment(moved, nullptr, 0, 1), nullptr);
    select(moved);
    on_center_on_curve_activate(nullptr, nullptr);
    click(1, point3d(10, 0, 0));
    point3d lo, hi;
    bounding_box(moved->npts, moved->points, lo, hi);
    // The square's centre comes down from y = 25 onto the curve at y = 0.
    EXPECT_NEAR((lo.y + hi.y) / 2, 0, 1e-9);
    ASSERT_NE(follower->atts, nullptr);
    EXPECT_EQ(follower->atts->sl_atts.count, 1);
    // Still one: the old attachment was replaced by one to the curve, not added to.
    ASSERT_EQ(moved->atts->sl_atts.count, 1);
    EXPECT_EQ(static_cast<VCAMAttachment *>(moved->atts->sl_atts.first->data)->master, curve);
    EXPECT_STREQ(last_label(), "Center on Line");
    EXPECT_EQ(current_handler, nullptr);
}

// ---- bridges -----------------------------------------------------------------------

class Bridge : public Cam {
protected:
    // A covers x 0 to 50 and B 60 to 80, leaving a gap of 10. inner lies within B and should move
    // with it; far lies clear of both.
    VPolyline *A = nullptr, *B = nullptr, *inner = nullptr, *far = nullptr;
    void SetUp() override
    {
        Cam::SetUp();
        A = add(square(0, 0, 50, 0, 2));
        B = add(square(60, 0, 20));
        inner = add(square(65, 5, 5));
        far = add(square(200, 200, 5));
        select(B);  // smaller first: the larger becomes A
        select(A);
    }
};

TEST_F(Bridge, SeparationMovesBAndWhatLiesInIt)
{
    user.answer("3");
    user.answer("2");
    on_join_bridge_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts[0], "Part Separation (Tool Radius / Negative = don't move) ?");
    EXPECT_EQ(user.prompts[1], "Bridge Thickness ?");
    // Arming the tool and answering its prompts change nothing yet.
    EXPECT_EQ(new_steps(), 0);
    click(1, point3d(55, 10, 0));
    // A and B are taken out and the joined line is put at the end: 4 - 2 + 1 = 3.
    ASSERT_EQ(base_count(), 3);
    VPolyline *joined = base_line(2);
    EXPECT_TRUE(joined->isClosed());
    // The joined line inherits the tool of A.
    EXPECT_EQ(joined->tool(), 2);
    // Closing the gap from 10 to 3 moves B by -7, so its corner (60, 0) lands on (53, 0) and (80,
    // 20) on (73, 20).
    EXPECT_TRUE(has_point(joined, point3d(53, 0, 0)));
    EXPECT_TRUE(has_point(joined, point3d(73, 20, 0)));
    EXPECT_TRUE(has_point(joined, point3d(0, 0, 0)));
    // The bridge is 2 wide about the clicked y = 10, so it leaves A at 9 and 11.
    EXPECT_TRUE(has_point(joined, point3d(50, 11, 0)));
    EXPECT_TRUE(has_point(joined, point3d(50, 9, 0)));
    EXPECT_NEAR(inner->points[0].x, 58, 1e-9);
    EXPECT_NEAR(far->points[0].x, 200, 1e-9);
    // The move made to B is also left in this global.
    EXPECT_NEAR(pending_transform_move.x, -7, 1e-9);
    EXPECT_NEAR(pending_transform_move.y, 0, 1e-9);
    EXPECT_STREQ(last_label(), "Join w/ Bridge");
    EXPECT_EQ(current_handler, nullptr);
    // Next time the answers are offered again.
    user.cancel();
    select(joined);
    select(inner);
    on_join_bridge_activate(nullptr, nullptr);
    // The cancelled prompt was the first one, and it offers the separation given last time.
    EXPECT_EQ(user.initials.back(), "3");
}

// A bridge clicked near A's corner would leave A across the corner, its
// passes 6 apart at B but about 3 at A: refused, both lines unchanged and
// the tool still armed; a click along the facing edges joins them.
TEST_F(Cam, BridgeThatWouldCutIntoALineIsRefused)
{
    // The facing edges share only y 100 to 120: a ends at 120 and b begins at 100.
    VPolyline *a = add(contour({{0, 0, 0}, {200, 0, 0}, {200, 120, 0}, {0, 120, 0}}, false));
    VPolyline *b = add(contour({{210, 100, 0}, {260, 100, 0}, {260, 140, 0}, {210, 140, 0}}, false));
    select(a);
    select(b);
    const std::vector<point3d> a_points = points_of(a), b_points = points_of(b);
    const int a_flags = a->flags, b_flags = b->flags;
    user.answer("-1");
    user.answer("6");
    on_join_bridge_activate(nullptr, nullptr);
    // A bridge 6 wide about y = 119 needs 116 to 122, but the edge of a stops at 120.
    click(1, point3d(205, 119, 0));
    EXPECT_EQ(user.last_message(), "The bridge would cut into the lines here !");
    EXPECT_EQ(new_steps(), 0);
    ASSERT_EQ(base_count(), 2);
    EXPECT_EQ(base_line(0), a);
    EXPECT_EQ(base_line(1), b);
    expect_unchanged(a, a_points, a_flags);
    expect_unchanged(b, b_points, b_flags);

    click(1, point3d(205, 110, 0));
    ASSERT_EQ(base_count(), 1);
    VPolyline *joined = base_line(0);
    // About y = 110 the bridge spans 107 to 113, which lies on both facing edges.
    EXPECT_TRUE(has_point(joined, point3d(200, 107, 0)));
    EXPECT_TRUE(has_point(joined, point3d(200, 113, 0)));
    EXPECT_TRUE(has_point(joined, point3d(210, 107, 0)));
    EXPECT_TRUE(has_point(joined, point3d(210, 113, 0)));
    EXPECT_STREQ(last_label(), "Join w/ Bridge");
}

TEST_F(Bridge, NegativeSeparationLeavesBInPlaceAndTheListIsBounded)
{
    user.answer("-1");
    user.answer("2");
    // Kept now, because A and B are gone once the lines are joined.
    int nA = A->npts, nB = B->npts;
    on_join_bridge_activate(nullptr, nullptr);
    // Nothing is turned or moved before the click.
    EXPECT_EQ(A->npts, nA);
    click(1, point3d(55, 10, 0));
    ASSERT_EQ(base_count(), 3);
    VPolyline *joined = base_line(2);
    // B keeps its place, so the bridge runs over the whole gap to x = 60.
    EXPECT_TRUE(has_point(joined, point3d(60, 0, 0)));
    EXPECT_TRUE(has_point(joined, point3d(60, 11, 0)));
    EXPECT_TRUE(has_point(joined, point3d(60, 9, 0)));
    // The bridge adds at most four points, two where it meets either line.
    EXPECT_LE(joined->npts, nA + nB + 4);
    EXPECT_NEAR(inner->points[0].x, 65, 1e-9);
    EXPECT_NEAR(pending_transform_move.x, 0, 1e-12);

    // The builder alone, with a thickness wider than a whole line.
    VPolyline *a = square(0, 0, 4), *b = square(10, 0, 4);
    // The way round a square of side 4 is only 16, so a width of 50 would lead past its start
    // again; the list must still end.
    std::vector<point3d> pts = bridge_point_list(a, point3d(4, 2, 0), 2, b, point3d(10, 2, 0), point3d(0, 0, 0), 50);
    EXPECT_LE(static_cast<int>(pts.size()), a->npts + b->npts + 4);
    delete a;
    delete b;
}

TEST_F(Bridge, ArmedLinesGoneOrFrozenEndTheToolCleanly)
{
    user.answer("-1");
    user.answer("2");
    on_join_bridge_activate(nullptr, nullptr);
    ASSERT_NE(current_handler, nullptr);
    // Taken away while the tool is armed. The handler has to find this out from the part before it
    // uses its stored pointer.
    part->removeLine(B);
    delete B;
    B = nullptr;
    click(1, point3d(55, 10, 0));
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_EQ(base_count(), 3);
    EXPECT_EQ(new_steps(), 0);

    VPolyline *C = add(square(60, 0, 20));
    // The command wants exactly two lines, so leftovers of the first run are dropped.
    part->selection.clear();
    select(A);
    select(C);
    user.answer("-1");
    user.answer("2");
    on_join_bridge_activate(nullptr, nullptr);
    // Frozen only after arming, so the check has to be made again at the click.
    C->flags |= LINE_FROZEN_ENTRY;
    click(1, point3d(55, 10, 0));
    EXPECT_EQ(user.last_message(), "Cannot join lines with a frozen entry point !");
    EXPECT_EQ(current_handler, nullptr);
    // inner, far, A and C are all still there: nothing was joined.
    EXPECT_EQ(base_count(), 4);

    part->selection.clear();
    select(A);
    on_join_bridge_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must selected two lines.");
    // The number is right now, but a diagonal line is not closed, which leads to the other
    // refusal.
    select(add(line({{0, 0}, {100, 100}})));
    ASSERT_EQ(part->selection.count, 2);
    on_join_bridge_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Both lines must be [f]closed !");
}

}  // namespace
