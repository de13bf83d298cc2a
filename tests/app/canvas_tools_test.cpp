// The editing, transformation, drawing and measuring tools and the view
// commands, driven headless with plain events on a hand-made part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app_test_support.h"
#include "callbacks.h"
#include "cam_model.h"
#include "size_table.h"
#include "tools_draw.h"
#include "tools_edit.h"
#include "tools_measure.h"
#include "tools_transform.h"
#include "undo.h"
#include "view_commands.h"

using namespace apptest;

namespace {

// Fixture for the tests below: it makes the hand-built part and a new model current, so that tools
// and commands, which reach both through globals, act on them. The undo list is global too and is
// emptied before and after each test, so the labels a test reads are its own.
class CanvasTools : public ShellTest {
protected:
    test_part tp;
    VCAMModel *model = nullptr;

    void SetUp() override
    {
        // The base class has to go first: it sets current_part to null, which would undo the
        // assignment below.
        ShellTest::SetUp();
        model = new VCAMModel;
        current_model = model;
        current_part = tp.part;
        clear_undo_list();
        undo_part = nullptr;
    }
    void TearDown() override
    {
        // Snapshots go first, then the global pointer to the model is cleared before the model is
        // deleted, so no global is left pointing at freed memory. The part itself is freed later,
        // with tp.
        clear_undo_list();
        undo_part = nullptr;
        current_model = nullptr;
        delete model;
        ShellTest::TearDown();
    }

    // Labels from the oldest step to the newest, so back() is the latest one. The walk is bounded
    // by the count because the list is circular: first->prev is its last node, and no null ends
    // it.
    std::vector<std::string> undo_labels() const
    {
        std::vector<std::string> labels;
        col_node *node = undo_list.first;
        for (int k = 0; k < undo_list.count; ++k, node = node->next)
            labels.push_back(static_cast<VUndoSnapshot *>(node->data)->label);
        return labels;
    }
    // The points of the first base line of the newest snapshot.
    std::vector<point3d> snapshot_points() const
    {
        std::vector<point3d> out;
        if (undo_list.count == 0)
            return out;
        // The last node, reached backwards from the first, is the newest snapshot.
        auto *snap = static_cast<VUndoSnapshot *>(undo_list.first->prev->data);
        auto *l = static_cast<VPolyline *>(snap->base_spart->lines.first->data);
        // The points are copied out, so the result stays usable after the undo list is cleared.
        // The snapshot must hold at least one base line.
        out.assign(l->points, l->points + l->npts);
        return out;
    }
    void select(VPolyline *l) { tp.part->selection.append(l); }
    // A fresh start for one case: no undo steps, the model unmodified, and
    // line added to the part as the only selected line.
    VPolyline *add_selected_afresh(VPolyline *line)
    {
        // Lines of earlier cases stay in the part; they are merely deselected. The new line is
        // therefore the last base line, which the wheel test relies on to find its copy in a
        // snapshot.
        clear_undo_list();
        model->modified = false;
        tp.part->selection.clear();
        VPolyline *l = tp.add(line);
        select(l);
        return l;
    }
    // Press, motions in n steps along a straight line, release.
    static void drag(VEventHandler &tool, int button, int modifiers, const point3d &from, const point3d &to,
                     int steps)
    {
        // The hover motion with button 0 comes first, as a real pointer arrives before it presses,
        // and lets the tool pick what lies under it. The last of the steps lands exactly on the
        // end point, where the release follows. In modifiers 1 is Shift, 2 is Ctrl and 3 is both.
        tool.motion(0, modifiers, from);
        tool.press(button, modifiers, from);
        for (int i = 1; i <= steps; ++i)
            tool.motion(button, modifiers, from + (to - from) * (double(i) / steps));
        tool.release(button, modifiers, to);
    }
    // A drag of no length: hover, press and release at one point.
    static void click(VEventHandler &tool, int button, int modifiers, const point3d &p)
    {
        tool.motion(0, modifiers, p);
        tool.press(button, modifiers, p);
        tool.release(button, modifiers, p);
    }
};

// An open line with a vertex every 10 mm along x.
VPolyline *comb(int n)
{
    // Vertex i lies at x = 10 i, so comb(11) runs from 0 to 100 and a tool's vertex index can be
    // read off the x coordinate.
    std::vector<point3d> v;
    for (int i = 0; i < n; ++i)
        v.emplace_back(10.0 * i, 0, 0);
    return new VPolyline(0, n, v.data());
}

// A closed regular polygon of n vertexes, radius 100, counter-clockwise.
VPolyline *ring(int n)
{
    // The vertexes of ring(40) are 9 degrees apart, and vertex 20 lies opposite vertex 0. The
    // repeated first point is what makes the line closed, so n + 1 points go in and n vertexes
    // remain.
    std::vector<point3d> v;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        v.emplace_back(100 * std::cos(a), 100 * std::sin(a), 0);
    }
    v.push_back(v[0]);  // closed: the constructor drops the repeated point
    return new VPolyline(0, n + 1, v.data());
}

// ---------------------------------------------------------------- zoom

TEST_F(CanvasTools, ZoomInIsRefusedAtTheLimitAndArmsTheToolAbove)
{
    struct { double side; bool armed; } const cases[] = {{10, false}, {12, true}};
    for (auto c : cases) {
        // Disarms the tool first, so that a handler found afterwards was set by this command and
        // not by the case before.
        set_current_handler(nullptr, nullptr, false);
        view.world[0] = point3d(0, 0, 0);
        view.world[1] = point3d(c.side, c.side, 0);
        on_zoom_in_activate(nullptr, nullptr);
        EXPECT_EQ(current_handler == &zoom_in_tool(), c.armed) << c.side;
        if (c.armed)
            EXPECT_DOUBLE_EQ(zoom_in_tool().zoom_factor, 2.0);
        else
            EXPECT_EQ(current_handler, nullptr);
    }
}

// Doubling 0..100 about its centre 50 gives -50..150. Doubling once more would give -150..250, but
// the result is held to -100..200, the bounds widened by their own size of 100 on either side.
TEST_F(CanvasTools, ZoomOutDoublesAboutTheCentreWithinTheMarginAndPreviousSwaps)
{
    const point3d bounds[2] = {{0, 0, 0}, {100, 100, 0}};
    point3d w1[2], w2[2];
    const point3d w0[2] = {{0, 0, 0}, {100, 100, 0}};
    zoom_out_window(w0, bounds, w1);
    EXPECT_TRUE(near_point(w1[0], {-50, -50, 0}));
    EXPECT_TRUE(near_point(w1[1], {150, 150, 0}));
    zoom_out_window(w1, bounds, w2);
    EXPECT_TRUE(near_point(w2[0], {-100, -100, 0}));
    EXPECT_TRUE(near_point(w2[1], {200, 200, 0}));

    // Through the command, with a square viewport: out, previous, previous.
    view.viewport[1] = point3d(100, 100, 0);
    view.part_bounds[0] = bounds[0];
    view.part_bounds[1] = bounds[1];
    view.world[0] = w0[0];
    view.world[1] = w0[1];
    on_zoom_out_activate(nullptr, nullptr);
    EXPECT_TRUE(near_point(view.world[0], {-50, -50, 0}));
    // Previous exchanges the current and the remembered window: the first call goes back to
    // 0..100, and the second returns to the zoomed-out window instead of going further back.
    on_zoom_previous_activate(nullptr, nullptr);
    EXPECT_TRUE(near_point(view.world[0], {0, 0, 0}));
    EXPECT_TRUE(near_point(view.world[1], {100, 100, 0}));
    on_zoom_previous_activate(nullptr, nullptr);
    EXPECT_TRUE(near_point(view.world[0], {-50, -50, 0}));
}

TEST_F(CanvasTools, ZoomExtentsWithoutAPartShowsThePartBounds)
{
    // With no current part the extents have to come from the view's own bounds. The part is still
    // owned by tp, so dropping the pointer leaks nothing. The bounds are square like the viewport,
    // so the window can match them exactly.
    current_part = nullptr;
    view.viewport[1] = point3d(100, 100, 0);
    view.part_bounds[0] = point3d(10, 10, 0);
    view.part_bounds[1] = point3d(60, 60, 0);
    on_zoom_extents_activate(nullptr, nullptr);
    EXPECT_TRUE(near_point(view.world[0], {10, 10, 0}));
    EXPECT_TRUE(near_point(view.world[1], {60, 60, 0}));
}

TEST_F(CanvasTools, ViewCommandHelpers)
{
    EXPECT_EQ(toolbar_mode_of("text"), 1);
    EXPECT_EQ(toolbar_mode_of("icons"), 0);
    EXPECT_EQ(toolbar_mode_of("text_and_icons"), 2);
    // A missing setting counts as text with icons.
    EXPECT_EQ(toolbar_mode_of(nullptr), 2);
    std::string about = about_version_text(2, 24, 33);
    EXPECT_NE(about.find("GTK+-2.24.33"), std::string::npos) << about;
    EXPECT_NE(about.find("Linux"), std::string::npos);
    EXPECT_EQ(about.find("WIN32"), std::string::npos);
    // Erasing the last point with no tool armed does nothing.
    current_handler = nullptr;
    on_delete_last_point_activate(nullptr, nullptr);
    EXPECT_EQ(current_handler, nullptr);
}

TEST_F(CanvasTools, DrawingCommandsArmTheirToolsOrRefuse)
{
    // A selected line is there so that the command has something to deselect. It also sets the
    // base box used further down: x from 0 to 20 and y at 0.
    select(tp.add(comb(3)));
    on_draw_polyline_activate(nullptr, nullptr);
    EXPECT_EQ(current_handler, &polyline_tool());
    EXPECT_EQ(tp.selected_count(), 0);
    on_draw_curve_activate(nullptr, nullptr);
    EXPECT_EQ(current_handler, &curve_tool());
    EXPECT_FALSE(curve_tool().closed);
    // The orientation commands clamp the handles into the base box, as an
    // undo step of their own.
    tp.part->stretch_dir[1] = point3d(50, -30, 0);
    on_stretch_directions_activate(nullptr, nullptr);
    EXPECT_EQ(current_handler, &stretch_direction_tool());
    // The handle at (50, -30) is outside the box on both axes: x is cut to 20 and y raised to 0.
    EXPECT_TRUE(near_point(tp.part->stretch_dir[1], {20, 0, 0}));
    EXPECT_TRUE(model->modified);
    EXPECT_EQ(undo_labels().back(), "Nesting directions");
}

// ---------------------------------------------------------------- point tools

TEST_F(CanvasTools, MovePointInfluenceRangesAndWheel)
{
    VPolyline *l = tp.add(comb(11));
    select(l);
    VMovePointEventHandler tool;
    // An influence of 30 covers three vertexes on either side with both ends included: at x = 50
    // those are 20..80, vertexes 2 to 8. Near an end the range is cut at the line's end, hence 0
    // to 4 around vertex 1 and 7 to 10 around vertex 10.
    tool.influence = 30;
    struct { point3d at; int first, last; } const ranges[] = {
        {{50, 1, 0}, 2, 8}, {{10, 1, 0}, 0, 4}, {{100, 1, 0}, 7, 10}};
    for (auto r : ranges) {
        tool.motion(0, 0, r.at);
        EXPECT_EQ(tool.range_first, r.first) << r.at.x;
        EXPECT_EQ(tool.range_last, r.last) << r.at.x;
    }
    // With no influence the range still takes in the neighbours of the picked vertex 5, that is 4
    // to 6.
    tool.influence = 0;
    tool.motion(0, 0, {50, 1, 0});
    EXPECT_EQ(tool.range_first, 4);
    EXPECT_EQ(tool.range_last, 6);

    // Button 4 multiplies the influence by 1.2 and button 5 divides by it. The repeated last value
    // is a refused step: 62.208 does not go on to 74.65, nor 14.4676 to 12.06. An influence of 0
    // stays 0.
    struct { double start; int button; std::vector<double> expected; } const wheels[] = {
        {30, 4, {36, 43.2, 51.84, 62.208, 62.208}},
        {30, 5, {25, 20.8333333, 17.3611111, 14.4675926, 14.4675926}},
        {0, 5, {0, 0}},
    };
    for (const auto &w : wheels) {
        tool.influence = w.start;
        for (double e : w.expected) {
            // One wheel notch is a press and a release, and the pair has to change the influence
            // once, not twice.
            tool.press(w.button, 0, {50, 1, 0});
            tool.release(w.button, 0, {50, 1, 0});
            EXPECT_NEAR(tool.influence, e, 1e-6);
        }
    }
    EXPECT_TRUE(undo_labels().empty()) << "wheel steps change nothing";
    EXPECT_TRUE(near_point(l->points[5], {50, 0, 0}));
}

TEST_F(CanvasTools, MovePointClickAndDragEachRecordOneStep)
{
    VPolyline *l = tp.add(comb(5));
    select(l);
    VMovePointEventHandler tool;
    // Without influence the click moves the picked vertex alone, from (20, 0) to the very point of
    // the click.
    tool.influence = 0;
    // A click that moves the vertex is an undo step of its own.
    click(tool, 1, 0, {21, 3, 0});
    EXPECT_TRUE(near_point(l->points[2], {21, 3, 0}));
    EXPECT_TRUE(model->modified);
    ASSERT_EQ(undo_labels(), std::vector<std::string>{"Move point"});
    // A Shift drag snaps around the vertex's old place; the release's own
    // point is in the step.
    VPolyline *m = tp.add(line({{0, 0}, {0, 50}}));
    tp.part->selection.clear();
    select(m);
    tool.motion(0, 0, {0, 1, 0});
    tool.press(1, 1, {0, 1, 0});
    tool.motion(1, 1, {5, 2, 0});
    tool.release(1, 1, {10, 4, 0});
    // The release at (10, 4) is sqrt(116) = 10.77033 from the vertex's old place (0, 0), at 21.8
    // degrees. The angle snaps to 15 and the length is kept: 10.77033 x cos 15 = 10.40334 and x
    // sin 15 = 2.78757. Measured from the press point (0, 1) the result would differ.
    EXPECT_NEAR(m->points[0].x, 10.40334, 1e-5);
    EXPECT_NEAR(m->points[0].y, 2.78757, 1e-5);
    EXPECT_EQ(undo_labels().size(), 2u);
    std::vector<point3d> snap = snapshot_points();
    // Five points identify the comb; the dragged line has two.
    ASSERT_EQ(snap.size(), 5u) << "the newest snapshot holds the first line";
}

TEST_F(CanvasTools, AKeptLineThatIsGoneIsNotUsed)
{
    // The tools keep the picked line from one event to the next; after an
    // undo (or any command) took it away they let it go.
    VPolyline *l = tp.add(comb(5));
    select(l);
    VMovePointEventHandler point_tool;
    VRotateLineEventHandler rotate;
    point_tool.motion(0, 0, {20, 1, 0});
    rotate.motion(0, 0, {20, 1, 0});
    // This release ends the first click, so the rotate tool now holds the start of a range on the
    // line.
    rotate.release(1, 0, {20, 1, 0});
    ASSERT_EQ(point_tool.picked_line, l);
    ASSERT_EQ(rotate.picked_line, l);
    tp.part->selection.clear();
    tp.base->lines.remove(l);
    // From here on the pointers kept by the tools dangle, so each tool has to let go of the line
    // without reading through it. The point tool is tested through a redraw, the rotate tool
    // through a release with no redraw in between.
    delete l;
    point_tool.drawOverlay();
    EXPECT_EQ(point_tool.picked_line, nullptr);
    point_tool.press(1, 0, {20, 1, 0});
    point_tool.release(1, 0, {20, 1, 0});
    rotate.release(1, 0, {30, 1, 0});
    EXPECT_EQ(rotate.picked_line, nullptr);
    EXPECT_EQ(rotate.state, 1) << "the range starts again";
    EXPECT_TRUE(undo_labels().empty());
}

// A range is wanted from vertex 35 over the line's start to vertex 2, seven steps on. The tool
// describes it as if the start had moved by 20: 35 + 20 wraps around 40 to 15, and 2 + 20 is 22,
// so the indexes rise without a break. While hovering, this numbering exists in the tool alone.
TEST_F(CanvasTools, EditLineRenumbersAcrossTheStartWithoutTouchingTheLine)
{
    VPolyline *l = tp.add(ring(40));
    select(l);
    std::vector<point3d> before(l->points, l->points + l->npts);
    // The callback is a lambda without captures, so it hands its results back through the pointer
    // given as user_data.
    struct pick { VPolyline *line; int first, end; int calls = 0; } got{};
    VEditLineEventHandler tool;
    tool.pick_callback = [](int button, int, point3d *, void *object, int i1, int i2, void *data) {
        auto *g = static_cast<pick *>(data);
        g->line = static_cast<VPolyline *>(object);
        g->first = i1;
        g->end = i2;
        ++g->calls;
    };
    tool.user_data = &got;
    click(tool, 1, 0, before[35]);
    tool.motion(0, 0, before[38]);
    tool.motion(0, 0, before[2]);
    EXPECT_EQ(tool.vertex_index, 15);
    EXPECT_EQ(tool.end_index, 22);
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(near_point(l->points[i], before[i])) << "hovering changed vertex " << i;
    EXPECT_FALSE(model->modified);
    // The second click commits: the line's start moves (one undo step) and
    // the command gets the range in the line's own order.
    tool.press(1, 0, before[2]);
    tool.release(1, 0, before[2]);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.first, 15);
    EXPECT_EQ(got.end, 22);
    // The line itself now begins at the old vertex 20, which puts old vertex 35 at 15 and old
    // vertex 2 at 22, matching the indexes the command received.
    EXPECT_TRUE(near_point(l->points[15], before[35]));
    EXPECT_TRUE(near_point(l->points[22], before[2]));
    EXPECT_EQ(undo_labels(), std::vector<std::string>{"Move start point"});

    // Crossing at once: the first motion after the first click lands on 36
    // with the start at 3.
    VEditLineEventHandler second;
    tp.part->selection.clear();
    VPolyline *r = tp.add(ring(40));
    select(r);
    std::vector<point3d> rp(r->points, r->points + r->npts);
    click(second, 1, 0, rp[3]);
    second.motion(0, 0, rp[36]);
    // The same shift of 20 the other way round: 3 becomes 23 and 36 becomes 16. The range runs
    // backwards over the start in 7 steps instead of 33 through the middle, so the first index is
    // the larger one.
    EXPECT_EQ(second.vertex_index, 23);
    EXPECT_EQ(second.end_index, 16);
    // Both clicks on one vertex: a range of one vertex, nothing renumbered.
    VEditLineEventHandler third;
    third.pick_callback = tool.pick_callback;
    // Clears the indexes left by the first tool, so the values read below come from this one.
    got = {};
    third.user_data = &got;
    click(third, 1, 0, rp[7]);
    click(third, 1, 0, rp[7]);
    EXPECT_EQ(got.first, 7);
    EXPECT_EQ(got.end, 7);
}

TEST_F(CanvasTools, CtrlInsertShiftsTheStartAndComesFirstInTheUndoList)
{
    VPolyline *l = tp.add(comb(10));
    select(l);
    VEditLineEventHandler tool;
    // The command records a step of its own, so the labels show that the insertion is in the undo
    // list before anything the command does.
    tool.pick_callback = [](int, int, point3d *, void *, int, int, void *) { record_tool_undo_step("Marker"); };
    click(tool, 1, 0, {60, 0, 0});
    EXPECT_EQ(tool.vertex_index, 6);
    tool.motion(0, 2, {35, 0.5, 0});
    tool.press(1, 2, {35, 0.5, 0});
    tool.release(1, 2, {35, 0.5, 0});
    EXPECT_EQ(l->npts, 11);
    // The foot of the pointer on the line, (35, 0), falls between vertexes 3 and 4 and becomes the
    // new vertex 4. Everything from 40 on moves up by one, which is why the range start picked as
    // 6 has to become 7.
    EXPECT_TRUE(near_point(l->points[4], {35, 0, 0}));
    EXPECT_EQ(undo_labels(), (std::vector<std::string>{"Autoinsert point", "Marker"}));
    EXPECT_EQ(tool.vertex_index, 7);
    EXPECT_EQ(tool.end_index, 4);
    // On an existing vertex nothing is inserted.
    VEditPointEventHandler point_tool;
    point_tool.motion(0, 0, {20, 0, 0});
    // The point coincides with vertex 2, so that index comes back and the line keeps its 11
    // points.
    EXPECT_EQ(point_tool.autoInsertPoint({20, 0, 0}, 2), 2);
    EXPECT_EQ(l->npts, 11);
}

// ---------------------------------------------------------------- move, rotate, scale

TEST_F(CanvasTools, MoveARangeByTenFiveWithOneUndoStep)
{
    VPolyline *l = tp.add(comb(10));
    select(l);
    std::vector<point3d> before(l->points, l->points + l->npts);
    VMoveLineEventHandler tool;
    // The two clicks choose vertexes 2 to 5. Moving needs no reference point, so the tool goes
    // straight to state 3, ready to drag.
    click(tool, 1, 0, before[2]);
    click(tool, 1, 0, before[5]);
    EXPECT_EQ(tool.state, 3);
    // The drag need not start on the line, since just the offset counts. Its seven uneven steps
    // must add up to exactly (10, 5), and must leave one undo step, not seven.
    drag(tool, 1, 0, {0, 0, 0}, {10, 5, 0}, 7);
    for (int i = 0; i < 10; ++i) {
        point3d expected = before[i] + (i >= 2 && i <= 5 ? point3d(10, 5, 0) : point3d(0, 0, 0));
        EXPECT_TRUE(near_point(l->points[i], expected)) << i;
    }
    EXPECT_EQ(undo_labels(), std::vector<std::string>{"Move/Rotate/Scale"});
    // The range stays chosen after a drag, which the Shift drag below uses without picking again.
    EXPECT_EQ(tool.state, 3);

    // Shift: 15-degree steps around the drag start; the release's own step
    // is in the undo snapshot.
    std::vector<point3d> mid(l->points, l->points + l->npts);
    tool.motion(0, 0, {0, 0, 0});
    tool.press(1, 1, {0, 0, 0});
    tool.motion(1, 1, {5, 2, 0});
    tool.release(1, 1, {10, 4, 0});
    // The same snap as in the vertex test: (10, 4) turns to 15 degrees with its length kept. The
    // distance is taken from mid because the range was already moved once.
    EXPECT_NEAR(l->points[3].x - mid[3].x, 10.40334, 1e-5);
    EXPECT_NEAR(l->points[3].y - mid[3].y, 2.78757, 1e-5);
    std::vector<point3d> snap = snapshot_points();
    ASSERT_EQ(snap.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(near_point(snap[i], l->points[i])) << "Undo then Redo would not come back at " << i;
}

// A quarter turn counter-clockwise about (0, 0) in steps of one degree takes (20, 0) to (0, 20),
// while the text shown counts that direction as negative. The many small steps also check that the
// turn does not drift.
TEST_F(CanvasTools, RotateAQuarterTurnShowsMinusNinety)
{
    VPolyline *l = tp.add(line({{20, 0}, {40, 0}}));
    select(l);
    VRotateLineEventHandler tool;
    click(tool, 1, 0, {20, 0, 0});
    click(tool, 1, 0, {20, 0, 0});  // one vertex twice: the whole line
    EXPECT_EQ(tool.state, 2);
    click(tool, 1, 0, {0, 0, 0});  // the reference point
    EXPECT_EQ(tool.state, 3);
    // The drag starts 10 from the reference, outside the radius of 5 in which steps are ignored.
    tool.motion(0, 0, {10, 0, 0});
    tool.press(1, 0, {10, 0, 0});
    for (int i = 1; i <= 90; ++i) {
        double a = i * M_PI / 180;
        tool.motion(1, 0, {10 * std::cos(a), 10 * std::sin(a), 0});
    }
    EXPECT_EQ(tool.angleText(), "Angle = -90.00 Deg");
    tool.release(1, 0, {0, 10, 0});
    EXPECT_TRUE(near_point(l->points[0], {0, 20, 0}));
    EXPECT_TRUE(near_point(l->points[1], {0, 40, 0}));
    EXPECT_EQ(undo_labels(), std::vector<std::string>{"Move/Rotate/Scale"});
    // Unlike the move tool, a finished turn goes back to state 2, so the next click sets a new
    // reference point.
    EXPECT_EQ(tool.state, 2);

    // Steps within 5 of the reference rotate nothing.
    tool.motion(0, 0, {0, 0, 0});
    tool.press(1, 0, {0, 0, 0});  // new reference
    tool.release(1, 0, {0, 0, 0});
    // The whole path stays within 3 of the reference, so the line keeps its place.
    drag(tool, 1, 0, {3, 0, 0}, {0, 3, 0}, 10);
    EXPECT_TRUE(near_point(l->points[1], {0, 40, 0}));
}

// Each step scales by the ratio of the new to the old pointer distance from the reference,
// separately in x and y. One jump from x = 10 to -10 gives the factor -1, so 30 becomes -30. In 40
// steps of 0.5 the pointer passes through the reference, and the line must stay on its own side.
TEST_F(CanvasTools, ScaleMirrorsInOneStepButNotInASlowDrag)
{
    // The factor 0.0 is no scale to be reached; it merely marks the case that must not mirror.
    struct { int steps; double factor; } const cases[] = {{1, -1}, {40, 0.0}};
    for (auto c : cases) {
        tp.part->selection.clear();
        VPolyline *a = tp.add(line({{10, 10}, {20, 20}}));
        VPolyline *b = tp.add(line({{30, 10}, {30, 20}}));
        select(a);
        select(b);
        VScaleLineEventHandler tool;
        click(tool, 1, 0, {0, 0, 0});  // several lines: the reference at once
        EXPECT_EQ(tool.state, 3);
        drag(tool, 1, 0, {10, 10, 0}, {-10, 10, 0}, c.steps);
        if (c.factor < 0)
            EXPECT_NEAR(b->points[0].x, -30, 1e-9) << "one step mirrors";
        else
            EXPECT_GT(b->points[0].x, 0) << "a slow drag does not mirror";
        // The pointer stays at y = 10, so the y factor is 1 and the heights do not change.
        EXPECT_NEAR(b->points[1].y, 20, 1e-9);
    }
    // About (0, 0), a drag from (10, 10) to (20, 5) scales about 2 by 0.5.
    tp.part->selection.clear();
    VPolyline *c = tp.add(line({{10, 10}, {12, 12}}));
    VPolyline *d = tp.add(line({{40, 40}, {42, 42}}));
    select(c);
    select(d);
    VScaleLineEventHandler tool;
    click(tool, 1, 0, {0, 0, 0});
    drag(tool, 1, 0, {10, 10, 0}, {20, 5, 0}, 10);
    // The factors of the ten steps multiply up to 20 / 10 = 2 in x and 5 / 10 = 0.5 in y, so (40,
    // 40) ends at (80, 20).
    EXPECT_NEAR(d->points[0].x, 80, 1e-6);
    EXPECT_NEAR(d->points[0].y, 20, 1e-6);
}

// A wheel step as the canvas sends it: a press and a release of button 4
// or 5 at the last pointer position.
void wheel(VEventHandler &tool, int button, const point3d &at)
{
    tool.press(button, 0, at);
    tool.release(button, 0, at);
}

// Runs one script through the move, rotate and scale tools: choose a range, start a drag, turn the
// wheel in the middle of it or just before the release, and finish. The wheel must neither end the
// drag nor split it, so one undo step is left and it holds the line's final place.
TEST_F(CanvasTools, WheelStepsInADragKeepItsOneUndoStep)
{
    struct Case {
        const char *tool;
        bool wheel_last;  // the wheel step between the last motion and the release
    };
    const Case cases[] = {{"move", false}, {"move", true},   {"rotate", false},
                          {"rotate", true}, {"scale", false}, {"scale", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.tool << (c.wheel_last ? ", wheel before the release" : ""));
        VPolyline *l = add_selected_afresh(comb(10));
        std::vector<point3d> before(l->points, l->points + l->npts);
        VMoveLineEventHandler move;
        VRotateLineEventHandler rotate;
        VScaleLineEventHandler scale;
        VTransfLineEventHandler &tool = std::string(c.tool) == "move"     ? static_cast<VTransfLineEventHandler &>(move)
                                        : std::string(c.tool) == "rotate" ? static_cast<VTransfLineEventHandler &>(rotate)
                                                                          : static_cast<VTransfLineEventHandler &>(scale);
        click(tool, 1, 0, before[2]);
        click(tool, 1, 0, before[9]);
        // Rotate and scale stop here for a reference point; move is already in state 3. The
        // reference at (-20, -30) is away from the drag start on both axes, by 70 and 40, so the
        // scale ratios have no zero divisor.
        if (tool.state == 2)
            click(tool, 1, 0, {-20, -30, 0});  // the reference point
        ASSERT_EQ(tool.state, 3);
        wheel(tool, 4, before[9]);  // between drags: nothing at all
        EXPECT_EQ(tool.state, 3);
        EXPECT_FALSE(model->modified);

        tool.motion(0, 0, {50, 10, 0});
        tool.press(1, 0, {50, 10, 0});
        for (int i = 1; i <= 5; ++i)
            tool.motion(1, 0, {50.0 + 4 * i, 10.0 + 3 * i, 0});
        // (70, 25) is where the fifth motion ended, so the wheel events add no movement of their
        // own.
        wheel(tool, 5, {70, 25, 0});
        wheel(tool, 4, {70, 25, 0});
        if (!c.wheel_last)
            for (int i = 6; i <= 10; ++i)
                tool.motion(1, 0, {50.0 + 4 * i, 10.0 + 3 * i, 0});
        // The release comes at the place of the last motion, so a change seen at the end cannot
        // stem from a jump at the release.
        point3d end = c.wheel_last ? point3d(70, 25, 0) : point3d(90, 40, 0);
        tool.release(1, 0, end);
        // Vertex 5 lies inside the chosen range 2 to 9 and has to move; vertex 0 lies outside it
        // and has to stay.
        EXPECT_FALSE(near_point(l->points[5], before[5])) << "the drag moved the range";
        EXPECT_TRUE(near_point(l->points[0], before[0]));
        EXPECT_TRUE(model->modified);
        EXPECT_EQ(undo_labels(), std::vector<std::string>{"Move/Rotate/Scale"});
        // The step holds the drag's end: the newest snapshot's copy of this
        // case's line (the last base line) is where the line is.
        auto *snapshot = static_cast<VUndoSnapshot *>(undo_list.first->prev->data);
        auto *copy = static_cast<VPolyline *>(snapshot->base_spart->lines.first->prev->data);
        // Stops here if the copy is of another length, since the loop below indexes both lines by
        // the same count.
        ASSERT_EQ(copy->npts, l->npts);
        for (int i = 0; i < l->npts; ++i)
            EXPECT_TRUE(near_point(copy->points[i], l->points[i])) << "the step holds the drag's end at " << i;
        tp.part->selection.clear();
    }
}

TEST_F(CanvasTools, RangeAcrossTheStartIsCommittedByTheLeftButtonOnly)
{
    // The range 35 .. 2 of a ring of 40 crosses the start: the tool
    // renumbers it, and only a left second click moves the line's start.
    struct Case {
        const char *what;
        bool with_command;
        int button;
        int state_after;
        bool committed;
    };
    // Button 1 is left, 2 right, 3 middle, 4 and 5 the wheel. The wheel leaves the tool in state 1
    // with its range, the right button drops the range and the middle one ends the tool. A left
    // click changes the line just when there is a command to receive the range.
    const Case cases[] = {
        {"wheel up", true, 4, 1, false},         {"wheel down", true, 5, 1, false},
        {"right click", true, 2, 0, false},      {"middle click cancels", true, 3, 0, false},
        {"right click, no command", false, 2, 0, false},
        {"left click", true, 1, 0, true},        {"left click, no command", false, 1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VPolyline *l = add_selected_afresh(ring(40));
        std::vector<point3d> before(l->points, l->points + l->npts);
        int calls = 0;
        VEditLineEventHandler tool;
        if (c.with_command)
            tool.pick_callback = [](int, int, point3d *, void *, int, int, void *data) { ++*static_cast<int *>(data); };
        tool.user_data = &calls;
        // Makes the tool current, so that its cancelling by the middle button can be seen in the
        // global.
        current_handler = &tool;
        click(tool, 1, 0, before[35]);
        tool.motion(0, 0, before[38]);
        tool.motion(0, 0, before[2]);
        // Makes sure the tool really has renumbered the range; without a shift the checks for an
        // untouched line would prove nothing.
        ASSERT_NE(tool.index_shift, 0);
        if (c.button > 3)
            wheel(tool, c.button, before[2]);
        else
            click(tool, c.button, 0, before[2]);
        EXPECT_EQ(tool.state, c.state_after);
        EXPECT_EQ(calls, c.committed ? 1 : 0);
        EXPECT_EQ(current_handler == &tool, c.button != 3);
        EXPECT_EQ(model->modified, c.committed);
        EXPECT_EQ(undo_labels(), c.committed ? std::vector<std::string>{"Move start point"} : std::vector<std::string>{});
        // Reads as: the start is where it was exactly when nothing was committed.
        EXPECT_EQ(near_point(l->points[0], before[0]), !c.committed) << "the line's start";
        if (c.button > 3) {
            // The range is still there: a left click hands it over.
            click(tool, 1, 0, before[2]);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(undo_labels(), std::vector<std::string>{"Move start point"});
        }
        // The tool is local to this pass of the loop, so the global must not keep its address.
        current_handler = nullptr;
    }
    // A right click in state 1 of the move tool discards its range.
    VPolyline *l = add_selected_afresh(ring(40));
    std::vector<point3d> before(l->points, l->points + l->npts);
    VMoveLineEventHandler move;
    click(move, 1, 0, before[35]);
    move.motion(0, 0, before[38]);
    move.motion(0, 0, before[2]);
    click(move, 2, 0, before[2]);
    EXPECT_EQ(move.state, 0);
    EXPECT_TRUE(near_point(l->points[0], before[0]));
    EXPECT_TRUE(undo_labels().empty());
    EXPECT_FALSE(model->modified);
}

// ---------------------------------------------------------------- drawing

TEST_F(CanvasTools, PolylinePointCounts)
{
    VDrawEventHandler tool;
    struct {
        const char *what;
        std::vector<point3d> clicks;
        int modifiers;
        int expected;
    } const cases[] = {
        {"three clicks", {{0, 0}, {10, 0}, {10, 10}}, 0, 3},
        {"two clicks at one place", {{0, 0}, {0, 0}}, 0, 1},
    };
    for (const auto &c : cases) {
        // The tool is shared by the cases, so the points of the previous one are dropped first.
        tool.reset(0);
        for (const point3d &p : c.clicks)
            click(tool, 1, c.modifiers, p);
        EXPECT_EQ(tool.points.count, c.expected) << c.what;
    }
    // The right click at the last point ends the line: three points.
    tool.reset(0);
    for (const point3d &p : cases[0].clicks)
        click(tool, 1, 0, p);
    // The right click repeats the place of the last left click, so it adds no fourth point.
    tool.press(2, 0, {10, 10, 0});
    tool.release(2, 0, {10, 10, 0});
    ASSERT_EQ(tp.base->lines.count, 1);
    auto *made = static_cast<VPolyline *>(tp.base->lines.first->data);
    EXPECT_EQ(made->npts, 3);
    EXPECT_EQ(made->tool(), current_cam_tool);
    EXPECT_EQ(undo_labels(), std::vector<std::string>{"Draw line"});
    EXPECT_EQ(tool.points.count, 0);

    // Clicking back at the first point closes the line.
    for (const point3d &p : {point3d(0, 0, 0), point3d(40, 0, 0), point3d(40, 40, 0), point3d(0, 40, 0),
                             point3d(0, 0, 0)})
        click(tool, 1, 0, p);
    tool.press(2, 0, {0, 0, 0});
    tool.release(2, 0, {0, 0, 0});
    ASSERT_EQ(tp.base->lines.count, 2);
    auto *closed = static_cast<VPolyline *>(tp.base->lines.first->prev->data);
    EXPECT_TRUE(closed->isClosed());
    // Five clicks went in, but the fifth closes the line on its first point and is not kept as a
    // vertex.
    EXPECT_EQ(closed->npts, 4);
    // The closed square of side 40 must be chosen, not the open line drawn before it.
    EXPECT_EQ(tp.base->markLargestOutline(), closed);

    // A wheel step discards what was entered; Shift snaps to 15 degrees.
    click(tool, 1, 0, {0, 0, 0});
    click(tool, 1, 0, {5, 5, 0});
    tool.press(4, 0, {5, 5, 0});
    tool.release(4, 0, {5, 5, 0});
    EXPECT_EQ(tool.points.count, 0);
    click(tool, 1, 0, {0, 0, 0});
    click(tool, 1, 1, {10, 4, 0});
    // The second click is snapped relative to the first one at (0, 0): the direction of (10, 4)
    // becomes 15 degrees and its length of 10.77033 is kept.
    EXPECT_NEAR(tool.points.points[1].x, 10.40334, 1e-5);
    // The 1025th point is ignored.
    tool.reset(0);
    for (int i = 0; i < 1030; ++i)
        click(tool, 1, 0, {double(i), 0, 0});
    // Of 1030 distinct clicks the last 6 are dropped; the points already entered stay.
    EXPECT_EQ(tool.points.count, 1024);
}

// After three clicks the curve has four controls, one more than was clicked. The right click ends
// the curve at the pointer, so the line made from it has to finish at (150, 30) although no left
// click was made there.
TEST_F(CanvasTools, CurveSamples)
{
    VDrawCurveEventHandler tool;
    click(tool, 1, 0, {0, 0, 0});
    click(tool, 1, 0, {50, 20, 0});
    click(tool, 1, 0, {100, 0, 0});
    EXPECT_EQ(tool.controls.count, 4);
    EXPECT_EQ(tool.samples.count, 31);
    tool.motion(0, 0, {150, 30, 0});
    tool.press(2, 0, {150, 30, 0});
    tool.release(2, 0, {150, 30, 0});
    ASSERT_EQ(tp.base->lines.count, 1);
    auto *made = static_cast<VPolyline *>(tp.base->lines.first->data);
    EXPECT_TRUE(near_point(made->points[made->npts - 1], {150, 30, 0}));
    EXPECT_EQ(undo_labels(), std::vector<std::string>{"Draw curve"});
    EXPECT_EQ(tool.controls.count, 0);

    // Closed, 256 control points: 1024 samples; further clicks ignored.
    tool.closed = true;
    // The 300 clicks exceed the limit, so the last 44 must leave both the controls and the samples
    // as they are.
    for (int i = 0; i < 300; ++i) {
        double a = 2 * M_PI * i / 300;
        click(tool, 1, 0, {100 * std::cos(a), 100 * std::sin(a), 0});
    }
    EXPECT_EQ(tool.controls.count, 256);
    EXPECT_EQ(tool.samples.count, 1024);

    // Shift and Ctrl double a point; Ctrl alone removes the following one.
    tool.reset(0);
    tool.closed = false;
    click(tool, 1, 0, {0, 0, 0});
    click(tool, 1, 3, {10, 0, 0});
    EXPECT_EQ(tool.controls.count, 4);
    // A click with Ctrl alone adds no control at (20, 0) but takes one away, from 4 to 3.
    click(tool, 1, 2, {20, 0, 0});
    EXPECT_EQ(tool.controls.count, 3);
}

// ---------------------------------------------------------------- orientation, mirror, ruler, grading

TEST_F(CanvasTools, OrientationHandles)
{
    // The square spans -100 to 200 on both axes, so the places used below are inside the part's
    // box and a clamp to that box would not alter them.
    tp.add(square(-100, -100, 300));
    struct {
        const char *what;
        bool nesting;
        point3d press, to;
        int handle;
    } const cases[] = {
        {"nesting handle 1", true, {48, 3, 0}, {30, 40, 0}, 1},
        {"grading axis end", false, {48, 3, 0}, {30, 40, 0}, 1},
        {"6 away grabs nothing", true, {56, 0, 0}, {30, 40, 0}, -1},
    };
    for (const auto &c : cases) {
        clear_undo_list();
        model->modified = false;
        tp.part->stretch_dir[0] = tp.part->grading_dir[0] = point3d(0, 0, 0);
        tp.part->stretch_dir[1] = tp.part->grading_dir[1] = point3d(50, 0, 0);
        tp.part->stretch_dir[2] = point3d(0, 30, 0);
        VOrientationEventHandler tool(c.nesting);
        // The press at (48, 3) is about 3.6 from the handle at (50, 0) and grabs it; the one at
        // (56, 0) is 6 away and leaves handle at -1.
        tool.press(1, 0, c.press);
        EXPECT_EQ(tool.handle, c.handle) << c.what;
        tool.motion(1, 0, c.to);
        tool.release(1, 0, c.to);
        point3d *P = tool.handles(tp.part);
        if (c.handle < 0) {
            EXPECT_TRUE(near_point(P[1], {50, 0, 0})) << c.what;
            EXPECT_FALSE(model->modified) << c.what;
            EXPECT_TRUE(undo_labels().empty()) << c.what;
            continue;
        }
        // The handle ends at the pointer itself; the offset between the press and the handle is
        // not carried along.
        EXPECT_TRUE(near_point(P[1], c.to)) << c.what;
        EXPECT_TRUE(model->modified) << c.what;
        EXPECT_EQ(undo_labels().size(), 1u) << c.what;
        if (c.nesting) {
            // The nesting direction is stored with length 1: (30, 40) has the length 50, which
            // gives (0.6, 0.8).
            EXPECT_TRUE(near_point(tp.part->part->rotation[0], {0.6, 0.8, 0}));
        }
    }
    // A direction end dragged within 1 of the origin gives no direction.
    VOrientationEventHandler tool(true);
    // This press relies on the last case of the loop, which grabbed nothing and so left handle 1
    // at (50, 0). The release at (0.5, 0.5) is about 0.71 from the origin, below the limit of 1.
    tool.press(1, 0, {50, 0, 0});
    tool.release(1, 0, {0.5, 0.5, 0});
    EXPECT_TRUE(near_point(tp.part->part->rotation[0], {0, 0, 0}));
}

// Two clicks set the axis, here the y axis, and a third picks a line. If that line is selected,
// the whole selection is copied, otherwise the picked line alone. An axis of length 4 is refused,
// so the pick copies nothing and records no undo step.
TEST_F(CanvasTools, MirrorCopiesAboutTheAxis)
{
    prefs->pick_dist = 1;
    VPolyline *a = tp.add(line({{5, 0}, {5, 10}}));
    VPolyline *b = tp.add(line({{20, 0}, {20, 10}}));
    VPolyline *c = tp.add(line({{40, 0}, {40, 10}}));
    struct {
        const char *what;
        std::vector<VPolyline *> selected;
        point3d axis_end;
        point3d pick;
        int added;
    } const cases[] = {
        {"the picked line alone", {}, {0, 10, 0}, {5, 5, 0}, 1},
        {"the selection when the pick is in it", {a, b}, {0, 10, 0}, {5, 5, 0}, 2},
        {"an unselected line alone", {a, b}, {0, 10, 0}, {40, 5, 0}, 1},
        {"an axis shorter than 5", {}, {0, 4, 0}, {5, 5, 0}, 0},
    };
    for (const auto &k : cases) {
        // Copies of earlier cases stay in the part, so the new lines are counted as a difference.
        int lines_before = tp.base->lines.count;
        clear_undo_list();
        tp.part->selection.clear();
        for (VPolyline *l : k.selected)
            select(l);
        VMirrorEventHandler tool;
        click(tool, 1, 0, {0, 0, 0});
        click(tool, 1, 0, k.axis_end);
        click(tool, 1, 0, k.pick);
        EXPECT_EQ(tp.base->lines.count - lines_before, k.added) << k.what;
        EXPECT_EQ(undo_labels().size(), k.added ? 1u : 0u) << k.what;
        if (k.added) {
            // The copies replace the previous selection: picking the unselected third line leaves
            // one line selected, not three.
            EXPECT_EQ(tp.selected_count(), k.added) << k.what;
            EXPECT_EQ(tool.state, 2);
        } else {
            EXPECT_EQ(tool.state, 0) << k.what;
        }
    }
    // Nodes 0 to 2 are the three original lines, so node 3 is the first copy made, that of the
    // line at x = 5.
    auto *copy = static_cast<VPolyline *>(tp.base->lines.nodeAt(3)->data);
    EXPECT_TRUE(near_point(copy->points[0], {-5, 0, 0}));
    EXPECT_TRUE(near_point(copy->points[1], {-5, 10, 0}));
    (void)c;
}

TEST_F(CanvasTools, RulerTicks)
{
    std::vector<ruler_tick> mm = ruler_ticks(12.3, 1);
    // A tick stands every 0.2 from 0, and the last one not beyond 12.3 is 61 x 0.2 = 12.2, which
    // makes 62. Tick 5 is at 1 and tick 50 at 10, hence their longer marks; the first tick alone
    // is checked to be red.
    ASSERT_EQ(mm.size(), 62u);
    EXPECT_NEAR(mm.back().at, 12.2, 1e-9);
    EXPECT_TRUE(mm[0].red);
    EXPECT_EQ(mm[0].factor, 1);
    EXPECT_EQ(mm[50].factor, 1);
    EXPECT_EQ(mm[5].factor, 0.4);
    EXPECT_EQ(mm[1].factor, 0.05);
    EXPECT_FALSE(mm[50].red);
    std::vector<ruler_tick> in = ruler_ticks(25.4, 25.4);
    // With a unit of 25.4 the spacing is a fiftieth of it, 0.508, so one unit has 50 gaps and 51
    // ticks, the last a full-length one.
    ASSERT_EQ(in.size(), 51u);
    EXPECT_NEAR(in[50].at, 25.4, 1e-9);
    EXPECT_EQ(in[50].factor, 1);
    // Long measures keep a bounded number of ticks.
    for (double g : {1e3, 1e6, 1e12}) {
        std::vector<ruler_tick> t = ruler_ticks(g, 1);
        EXPECT_LE(t.size(), 1001u) << g;
        EXPECT_GT(t.size(), 10u) << g;
    }
    // The product overflows to infinity, for which no ticks may be made; a loop up to that length
    // would not end.
    EXPECT_TRUE(ruler_ticks(1e308 * 10, 1).empty());
}

TEST_F(CanvasTools, GradingRange)
{
    VCAMGrading table;
    table.min = 36;
    table.base = 40;
    table.max = 46;
    VGradingEventHandler tool;
    tool.table = &table;
    tool.reset(0);
    tool.clampRange();  // as the first redraw does
    // After the reset the range opens to the whole table, from min 36 to max 46.
    EXPECT_EQ(tool.first_size, 36);
    EXPECT_EQ(tool.last_size, 46);
    // Without Shift the wheel acts on the first size, which is already at the table's minimum and
    // must not leave it.
    for (int i = 0; i < 2; ++i)
        tool.release(4, 0, {0, 0, 0});
    EXPECT_EQ(tool.first_size, 36);
    for (int i = 0; i < 2; ++i)
        tool.release(4, 1, {0, 0, 0});
    EXPECT_EQ(tool.first_size, 36);
    // With Shift the wheel acts on the last size, one size per notch: 46, 45, 44. The first size
    // is not affected.
    EXPECT_EQ(tool.last_size, 44);
    // Without a table the tool cancels itself.
    current_handler = &tool;
    tool.table = nullptr;
    tool.release(1, 0, {0, 0, 0});
    EXPECT_EQ(current_handler, nullptr);
}

}  // namespace
