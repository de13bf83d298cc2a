// The select, pointer and zoom tools, and the 15-degree direction snap.
#include <gtest/gtest.h>

#include <cmath>

#include "app_test_support.h"

using namespace apptest;

namespace {

// Drives the select, pointer and zoom tools by calling their press, motion and release directly,
// then checks what they leave in the selection, anchor_point, the view window and the handler
// globals. The fixture supplies a current part with two horizontal lines and makes the select tool
// current, so a test sees a cancel as current_handler turning null. Most state is global:
// current_part, current_handler, anchor_point, prefs and view. A test that loops over cases
// therefore puts back what the previous case may have changed. The direction snap is tested
// without the fixture, since its input besides the point is anchor_point.
class Tools : public ShellTest {
protected:
    test_part tp;
    VPolyline *a = nullptr;  // y = 10
    VPolyline *b = nullptr;  // y = 20
    VSelectEventHandler select;

    void SetUp() override
    {
        // The base set-up runs first, so whatever it leaves in these globals, the assignments
        // below win.
        ShellTest::SetUp();
        current_part = tp.part;
        a = tp.add(line({{0, 10}, {100, 10}}));
        b = tp.add(line({{0, 20}, {100, 20}}));
        set_current_handler(&select, nullptr, false);
    }

    // A press and a release of the tool itself (points already in model
    // coordinates).
    void click(VEventHandler &tool, int button, int modifiers, const point3d &from, const point3d &to)
    {
        tool.press(button, modifiers, from);
        tool.release(button, modifiers, to);
    }
};

TEST_F(Tools, SelectClickOrDragIsDecidedByAMoveOfMoreThanOne)
{
    // A short upright line that a click 0.4 away does not reach with a pick
    // distance of 0.1, but that a flat rectangle crosses.
    prefs->pick_dist = 0.1;
    VPolyline *c = tp.add(line({{50.5, 0}, {50.5, 5}}));
    click(select, 1, 0, point3d(50, 2.5, 0), point3d(50.9, 2.5, 0));  // 0.9: a click
    EXPECT_EQ(tp.selected_count(), 0);
    // With both ends at y = 2.5 the rectangle has no height, yet its span from x = 50 to 51.1
    // still crosses the line at x = 50.5.
    click(select, 1, 0, point3d(50, 2.5, 0), point3d(51.1, 2.5, 0));  // 1.1: a rectangle
    EXPECT_TRUE(tp.selected(c));
    EXPECT_EQ(tp.selected_count(), 1);
    // The anchor ends at the release point, not at the press.
    EXPECT_TRUE(near_point(anchor_point, {51.1, 2.5, 0}));
}

// Ctrl is the least obvious modifier. When one line is hit it can only take that line out of the
// selection, and an unselected line stays unselected. When a drag meets two lines it adds them
// instead.
TEST_F(Tools, SelectionRules)
{
    const point3d on_a(50, 10, 0), on_b(50, 20, 0), nowhere(50, 50, 0);
    const point3d drag_from(40, 5, 0), drag_to(60, 25, 0);  // meets both lines
    const point3d drag_a_from(40, 5, 0), drag_a_to(60, 15, 0);  // meets a only

    // As the rows show, modifier 1 is shift, 2 is ctrl and 3 is both together. The after list is
    // compared in order, so {b, a} also states that an added line goes behind those already
    // selected.
    struct rule {
        const char *what;
        std::vector<VPolyline *> before;
        int button, modifiers;
        point3d from, to;
        std::vector<VPolyline *> after;
    } const rules[] = {
        {"plain click replaces", {b}, 1, 0, on_a, on_a, {a}},
        {"plain click on nothing empties", {a, b}, 1, 0, nowhere, nowhere, {}},
        {"plain drag replaces", {}, 1, 0, drag_from, drag_to, {a, b}},
        {"shift adds", {b}, 1, 1, on_a, on_a, {b, a}},
        {"shift and ctrl add", {b}, 1, 3, on_a, on_a, {b, a}},
        {"ctrl click removes a selected line", {a, b}, 1, 2, on_a, on_a, {b}},
        {"ctrl click on an unselected line changes nothing", {b}, 1, 2, on_a, on_a, {b}},
        {"ctrl drag over one line removes it", {a, b}, 1, 2, drag_a_from, drag_a_to, {b}},
        {"ctrl drag over two lines adds both", {}, 1, 2, drag_from, drag_to, {a, b}},
        {"right click adds", {b}, 2, 0, on_a, on_a, {b, a}},
        {"wheel step adds", {b}, 4, 0, on_a, on_a, {b, a}},
        {"middle click picks nothing", {b}, 3, 0, on_a, on_a, {b}},
    };
    for (const rule &r : rules) {
        tp.part->selection.clear();
        // The starting selection is put in directly, so a row tests one click or drag and not the
        // tool's earlier work.
        for (VPolyline *l : r.before)
            tp.part->selection.append(l);
        // A middle button release leaves current_handler null, so the tool is made current again
        // for each row and the rows can stand in any order.
        current_handler = &select;
        click(select, r.button, r.modifiers, r.from, r.to);
        std::vector<VPolyline *> now;
        // The walk is bounded by count, not by a null node, and it relies on the selection holding
        // nothing but lines here.
        col_node *node = tp.part->selection.first;
        for (int i = 0; i < tp.part->selection.count; ++i, node = node->next)
            now.push_back(static_cast<VPolyline *>(node->data));
        EXPECT_EQ(now, r.after) << r.what;
    }
}

TEST_F(Tools, SelectCallsBackWithThePickedLineAndCancelsOnTheMiddleButton)
{
    struct record {
        int calls = 0, button = -1;
        void *object = nullptr;
    } seen;
    // The callback captures nothing and reaches the counters through the data argument, which
    // carries user_data.
    select.pick_callback = [](int button, int, point3d *, void *object, int i1, int i2, void *data) {
        auto *s = static_cast<record *>(data);
        ++s->calls;
        s->button = button;
        s->object = object;
        EXPECT_EQ(i1, -1);
        EXPECT_EQ(i2, -1);
    };
    select.user_data = &seen;
    click(select, 1, 0, point3d(50, 20, 0), point3d(50, 20, 0));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.object, b);
    click(select, 1, 0, point3d(50, 50, 0), point3d(50, 50, 0));  // nothing picked: no call
    EXPECT_EQ(seen.calls, 1);
    // The point lies exactly on b, so the unchanged count is due to the button and not to a miss.
    click(select, 3, 0, point3d(50, 20, 0), point3d(50, 20, 0));
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(current_handler, nullptr);
    // The select tool belongs to the fixture and outlives this test's local record, so the
    // callback is taken off before that record goes away.
    select.pick_callback = nullptr;
}

TEST_F(Tools, SelectWithoutAPartStillMovesTheAnchor)
{
    // Only the global pointer is cleared. The fixture still holds its part, which is why its
    // selection can be counted afterwards.
    current_part = nullptr;
    click(select, 1, 0, point3d(1, 2, 0), point3d(7, 8, 0));
    EXPECT_TRUE(near_point(anchor_point, {7, 8, 0}));
    EXPECT_EQ(tp.selected_count(), 0);
}

TEST_F(Tools, PointerToolReportsEveryButtonButTheMiddleOne)
{
    VPointerEventHandler pointer;
    std::vector<int> buttons;
    pointer.pick_callback = [](int button, int, point3d *p, void *object, int, int, void *data) {
        EXPECT_EQ(object, nullptr);
        EXPECT_TRUE(near_point(*p, {3, 4, 0}));
        static_cast<std::vector<int> *>(data)->push_back(button);
    };
    pointer.user_data = &buttons;
    set_current_handler(&pointer, nullptr, false);
    for (int button : {1, 2, 4, 5}) {
        // For this tool a press returns false and a release returns true. Each pair yields exactly
        // one report, as the collected list shows.
        EXPECT_FALSE(pointer.press(button, 0, point3d(3, 4, 0)));
        EXPECT_TRUE(near_point(anchor_point, {3, 4, 0}));
        EXPECT_TRUE(pointer.release(button, 0, point3d(3, 4, 0)));
    }
    EXPECT_EQ(buttons, (std::vector<int>{1, 2, 4, 5}));
    // Reporting does not end the tool, unlike a zoom, which cancels itself on release.
    EXPECT_EQ(current_handler, &pointer);
    pointer.release(3, 0, point3d(3, 4, 0));
    EXPECT_EQ(buttons.size(), 4u);
    EXPECT_EQ(current_handler, nullptr);

    current_part = nullptr;  // no part: no report
    // The tool is called directly, so it does not matter that it is no longer current. Button 1
    // did report earlier, so the missing part alone explains the silence.
    pointer.release(1, 0, point3d(3, 4, 0));
    EXPECT_EQ(buttons.size(), 4u);
}

TEST_F(Tools, ZoomFactorFollowsTheWheelBetweenOneAndTen)
{
    VZoomEventHandler zoom(2.0);
    for (int i = 0; i < 5; ++i)
        zoom.press(4, 0, point3d());
    // Each wheel step multiplies by 1.1: 2 * 1.1^5 = 3.22102.
    EXPECT_NEAR(zoom.zoom_factor, 3.22102, 1e-5);
    for (int i = 0; i < 40; ++i)
        zoom.press(4, 0, point3d());
    // Twelve more steps would already give about 10.1, so the remaining ones test that the factor
    // stays at the upper limit.
    EXPECT_DOUBLE_EQ(zoom.zoom_factor, 10);
    for (int i = 0; i < 40; ++i)
        zoom.press(5, 0, point3d());
    EXPECT_DOUBLE_EQ(zoom.zoom_factor, 1);

    // Factor 0 stands for zooming to a dragged window. The wheel must leave it at 0, because
    // raising it to the lower limit of 1 would turn the tool into a factor zoom.
    VZoomEventHandler window(0);
    window.press(4, 0, point3d());
    EXPECT_DOUBLE_EQ(window.zoom_factor, 0);
}

struct zoom_case {
    double factor;
    point3d press, release;
    point3d world0, world1;  // the window before the reshape
};

TEST_F(Tools, ZoomSetsTheWindowAndCancelsItself)
{
    view.viewport[1] = point3d(0, 0, 0);  // no pixels: the reshape leaves the window as set
    // With factor 2 the 200 x 100 window shrinks to 100 x 50 about the pressed point (10, 20),
    // giving x from -40 to 60 and y from -5 to 45. With factor 0 a click without a drag gives 5
    // units to each side of the point.
    const zoom_case cases[] = {
        {0, {100, 100}, {100, 100}, {95, 95}, {105, 105}},  // a click still gives a window
        {0, {0, 0}, {50, 30}, {0, 0}, {50, 30}},
        {0, {50, 30}, {0, 0}, {0, 0}, {50, 30}},            // ordered by the reshape
        {2, {10, 20}, {10, 20}, {-40, -5}, {60, 45}},       // on a 200 x 100 window
    };
    for (const zoom_case &c : cases) {
        // Every case changes the window, and both the factor zoom and the check of view.previous
        // count on starting from 200 x 100.
        view.world[0] = point3d(0, 0, 0);
        view.world[1] = point3d(200, 100, 0);
        VZoomEventHandler zoom(c.factor);
        // Select is made current first so that the zoom has a tool to suspend. After the zoom
        // ends, select is still only suspended: the cancel itself does not bring it back.
        set_current_handler(&select, nullptr, false);
        set_current_handler(&zoom, nullptr, true);
        EXPECT_TRUE(zoom.press(1, 0, c.press));
        EXPECT_EQ(zoom.state, 1);
        EXPECT_TRUE(zoom.release(1, 0, c.release));
        EXPECT_TRUE(near_point(view.world[0], c.world0)) << c.factor;
        EXPECT_TRUE(near_point(view.world[1], c.world1)) << c.factor;
        EXPECT_TRUE(near_point(view.previous[0], {0, 0, 0}));
        EXPECT_TRUE(near_point(view.previous[1], {200, 100, 0}));
        EXPECT_EQ(current_handler, nullptr);
        EXPECT_EQ(suspended_handler, &select);
        EXPECT_EQ(zoom.state, 0);
    }
}

TEST_F(Tools, ZoomCancelledByTheMiddleButtonLeavesTheView)
{
    VZoomEventHandler zoom(0);
    set_current_handler(&zoom, nullptr, true);
    zoom.press(1, 0, point3d(10, 10, 0));
    // A release of button 1 here would have set the window 10..60. The middle button drops the
    // drag.
    zoom.release(3, 0, point3d(60, 60, 0));
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_TRUE(near_point(view.world[1], {200, 100, 0}));
    // A factor zoom shows its frame as soon as the pointer moves.
    VZoomEventHandler in(2);
    EXPECT_EQ(in.state, 0);
    in.motion(0, 0, point3d(5, 5, 0));
    EXPECT_EQ(in.state, 1);
    point3d lo, hi;
    in.frameRect(lo, hi);
    // The frame is the coming window: 100 x 50 about the pointer at (5, 5), so x runs from -45 to
    // 55 and y from -20 to 30.
    EXPECT_TRUE(near_point(lo, {-45, -20, 0}));
    EXPECT_TRUE(near_point(hi, {55, 30, 0}));
}

TEST(SnapDirection, SnapsToMultiplesOf15DegreesAtTheSameRadius)
{
    anchor_point = point3d(0, 0, 0);
    // (10, 4) lies at 21.8 degrees, nearer to 15 than to 30. Its radius 10.77033 is kept, giving
    // 10.77033 * cos 15 = 10.40334 and 10.77033 * sin 15 = 2.78757. (-10, -1.5) lies at 188.5
    // degrees and goes to 195.
    struct {
        point3d p, expect;
    } const cases[] = {
        {{10, 4, 3}, {10.40334, 2.78757, 0}},
        {{10, 1}, {10.04988, 0, 0}},
        {{-10, -1.5}, {-9.76732, -2.61715, 0}},
        {{0, -5}, {0, -5, 0}},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(near_point(snap_direction_15deg(c.p), c.expect, 1e-5)) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(std::hypot(snap_direction_15deg(point3d(10, 4, 0)).x, snap_direction_15deg(point3d(10, 4, 0)).y),
                10.77033, 1e-5);

    anchor_point = point3d(5, 5, 2);
    // A point only 1e-7 from the anchor has no usable direction, so it must come back as it is,
    // checked with a tolerance of 0.
    point3d close(5 + 1e-7, 5, 9);
    EXPECT_TRUE(near_point(snap_direction_15deg(close), close, 0));
    // The anchor is global, so it is put back for whatever test runs next.
    anchor_point = point3d();
}

}  // namespace
