// The canvas dispatcher fed with plain event structures: the default tool,
// button and modifier numbering, the wheel, the motion filter, snapping on
// the way and the temporary tools.
#include <gtest/gtest.h>

#include "app_test_support.h"
#include "draw_part.h"

using namespace apptest;

namespace {

// Drives the canvas dispatcher with synthetic press, release, motion and wheel events, then checks
// the calls that the recording tool logged and the shared globals such as current_handler and
// suspended_handler. A typical test arms the tool, sends an event and reads tool.calls; the log
// grows until it is cleared, so tests clear it before a step whose calls they count. Event
// positions are in window pixels with y downwards, while tools receive model points with y
// upwards: here model y is 100 minus the event's y, so an event at (50, 40) arrives as (50, 60).
class Dispatch : public ShellTest {
protected:
    recording_tool tool;

    // Arming resets the tool and switches tool_snap_enabled back on, so a test that needs other
    // values must set them after this call.
    void arm() { set_current_handler(&tool, nullptr, false); }
};

TEST_F(Dispatch, TheFirstEventInstallsTheDefaultSelectToolWhichHandlesIt)
{
    test_part tp;
    current_part = tp.part;
    VPolyline *l = tp.add(line({{40, 60}, {60, 60}}));
    tp.part->selection.append(l);
    ASSERT_EQ(current_handler, nullptr);

    press(50, 40, 1);  // model (50, 60): on the line
    VEventHandler *installed = current_handler;
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed, canvas_default_tool());
    EXPECT_NE(dynamic_cast<VSelectEventHandler *>(installed), nullptr);
    EXPECT_EQ(installed->cursor, GDK_TOP_LEFT_ARROW);
    EXPECT_EQ(installed->pick_callback, nullptr);
    EXPECT_FALSE(tool_snap_enabled);
    // The press reached it: the anchor is the press point.
    EXPECT_TRUE(near_point(anchor_point, {50, 60, 0}));

    release(50, 40, 1);
    EXPECT_EQ(tp.selected_count(), 1);  // the plain click replaced the selection by the line
    EXPECT_TRUE(tp.selected(l));

    // Disarmed again: the next event installs the same object.
    set_current_handler(nullptr, nullptr, false);
    // The default tool is installed by an arriving event, not by disarming, so some event has to
    // be sent before current_handler can be compared.
    motion(10, 10);
    EXPECT_EQ(current_handler, installed);
}

TEST_F(Dispatch, ButtonsAndModifiersAreRenumbered)
{
    arm();
    struct {
        guint gdk_button;
        guint state;
        // Buttons 2 and 3 trade places and other numbers pass through. Shift adds 1 and Control
        // adds 2, so both together give 3, while Mod1 adds nothing.
        int button, modifiers;
    } const cases[] = {
        {1, 0, 1, 0},
        {2, 0, 3, 0},  // middle
        {3, 0, 2, 0},  // right
        {1, GDK_SHIFT_MASK, 1, 1},
        {1, GDK_CONTROL_MASK, 1, 2},
        {1, GDK_SHIFT_MASK | GDK_CONTROL_MASK, 1, 3},
        {1, GDK_MOD1_MASK, 1, 0},
        {8, 0, 8, 0},
    };
    for (const auto &c : cases) {
        tool.calls.clear();
        press(10, 10, c.gdk_button, c.state);
        ASSERT_EQ(tool.calls.size(), 1u);
        EXPECT_EQ(tool.calls[0].op, 'p');
        EXPECT_EQ(tool.calls[0].button, c.button) << c.gdk_button;
        EXPECT_EQ(tool.calls[0].modifiers, c.modifiers) << c.state;
        release(10, 10, c.gdk_button, c.state);
        EXPECT_EQ(tool.calls.back().op, 'r');
        // The log still holds the press at index 0, so the release is read from the back.
        EXPECT_EQ(tool.calls.back().button, c.button) << c.gdk_button;
        if (!current_handler)
            arm();  // the middle button cancelled it
    }
}

TEST_F(Dispatch, MotionReportsTheHeldButton)
{
    arm();
    const struct {
        guint state;
        // With two buttons down only one is reported: left wins over right (1), and middle wins
        // over right (3).
        int button;
    } cases[] = {
        {0, 0},
        {GDK_BUTTON1_MASK, 1},
        {GDK_BUTTON3_MASK, 2},  // right drag
        {GDK_BUTTON2_MASK, 3},  // middle drag
        {GDK_BUTTON4_MASK, 4},
        {GDK_BUTTON5_MASK, 5},
        {GDK_BUTTON1_MASK | GDK_BUTTON3_MASK, 1},
        {GDK_BUTTON2_MASK | GDK_BUTTON3_MASK, 3},
    };
    double x = 0;
    for (const auto &c : cases) {
        tool.calls.clear();
        // Moving 5 pixels for each case keeps the motion filter from swallowing an event. At y =
        // 50 the flip changes nothing, since 100 - 50 = 50.
        motion(x += 5, 50, c.state);
        ASSERT_EQ(tool.calls.size(), 1u);
        EXPECT_EQ(tool.calls[0].op, 'm');
        EXPECT_EQ(tool.calls[0].button, c.button) << c.state;
        EXPECT_TRUE(near_point(tool.calls[0].p, {x, 50, 0}));
    }
}

TEST_F(Dispatch, MotionThatChangesNothingDoesNotReachTheTool)
{
    arm();
    motion(30, 30);
    tool.calls.clear();
    motion(30, 30);  // same place, buttons and modifiers
    EXPECT_TRUE(tool.calls.empty());
    motion(30, 30, GDK_SHIFT_MASK);  // Shift pressed between two motions
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_EQ(tool.calls[0].modifiers, 1);
    motion(30, 30, GDK_SHIFT_MASK);
    EXPECT_EQ(tool.calls.size(), 1u);

    // With grid snapping a small move inside one snap cell changes nothing.
    view.snap_step = 10;
    // Model (31, 69) snaps to (30, 70). The next motion, model (33, 68), snaps to the same point
    // and is dropped, but model (36, 68) rounds to (40, 70) and is delivered. The filter therefore
    // compares snapped points, not raw ones.
    motion(31, 31);
    tool.calls.clear();
    motion(33, 32);
    EXPECT_TRUE(tool.calls.empty());
    motion(36, 32);
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_TRUE(near_point(tool.calls[0].p, {40, 70, 0}));
}

TEST_F(Dispatch, WheelStepsArePressAndReleaseAtTheLastPointerPosition)
{
    arm();
    motion(120, 30);  // model (120, 70)
    struct {
        GdkScrollDirection direction;
        guint state;
        // Unlike for buttons, Shift and Control do not add up on the wheel: Shift wins and gives
        // 1, and Control alone gives 2.
        int button, modifiers;
    } const cases[] = {
        {GDK_SCROLL_UP, GDK_CONTROL_MASK, 4, 2},
        {GDK_SCROLL_DOWN, GDK_SHIFT_MASK | GDK_CONTROL_MASK, 5, 1},
        {GDK_SCROLL_DOWN, 0, 5, 0},
        {GDK_SCROLL_UP, GDK_SHIFT_MASK, 4, 1},
    };
    for (const auto &c : cases) {
        tool.calls.clear();
        EXPECT_TRUE(scroll(c.direction, c.state));
        ASSERT_EQ(tool.calls.size(), 2u);
        EXPECT_EQ(tool.calls[0].op, 'p');
        EXPECT_EQ(tool.calls[1].op, 'r');
        for (const auto &call : tool.calls) {
            EXPECT_EQ(call.button, c.button);
            EXPECT_EQ(call.modifiers, c.modifiers);
            EXPECT_TRUE(near_point(call.p, {120, 70, 0}));
        }
    }
    // A wheel step is not remembered as the last event.
    tool.calls.clear();
    // The last wheel case carried Shift and button 4. Had it been stored as the last event, this
    // plain motion would count as a change and reach the tool.
    motion(120, 30);
    EXPECT_TRUE(tool.calls.empty());
}

TEST_F(Dispatch, SidewaysScrollingDoesNothing)
{
    arm();
    motion(20, 20);
    for (GdkScrollDirection direction : {GDK_SCROLL_LEFT, GDK_SCROLL_RIGHT}) {
        tool.calls.clear();
        // The event still counts as handled although the tool hears nothing.
        EXPECT_TRUE(scroll(direction));
        EXPECT_TRUE(tool.calls.empty());
    }
}

TEST_F(Dispatch, DoubleAndTriplePressesCallNothing)
{
    arm();
    for (GdkEventType type : {GDK_2BUTTON_PRESS, GDK_3BUTTON_PRESS}) {
        tool.calls.clear();
        // GDK sends these in addition to the ordinary presses of the same clicks, so passing them
        // on would give the tool an extra press.
        button_event(type, 10, 10, 1);
        EXPECT_TRUE(tool.calls.empty());
    }
}

TEST_F(Dispatch, AReleaseEndsTheOneShotAttractions)
{
    arm();
    attract_intersection_pending = true;
    press(10, 10, 1);
    EXPECT_TRUE(attract_intersection_pending);  // no part: nothing attracted, mode kept
    release(10, 10, 1);
    EXPECT_FALSE(attract_intersection_pending);
    attract_center_pending = true;
    // No press precedes this one: the release alone ends the mode.
    release(10, 10, 1);
    EXPECT_FALSE(attract_center_pending);
}

TEST_F(Dispatch, AttractToCentreWithoutALineSnapsNothingEvenWithLineSnapping)
{
    test_part tp;
    current_part = tp.part;
    tp.add(line({{0, 52}, {200, 52}}));
    prefs->snap_to_lines = true;
    prefs->line_snap = 5;
    arm();
    tool_snap_enabled = true;
    // The pending centre mode holds back line snapping: the line at y = 52 is within line_snap of
    // the press at y = 50, yet the point stays where it is.
    attract_center_pending = true;
    attract_intersection_pending = false;

    press(50, 50, 1);  // model (50, 50): 2 from the line, beyond the pick distance
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_TRUE(near_point(tool.calls[0].p, {50, 50, 0}));

    // Over the line, the centre of its box is taken, and picking selected it.
    tool.calls.clear();
    // Model (10, 52) lies on the line, whose box runs from x = 0 to 200, so the tool gets (100,
    // 52) and not the point under the pointer.
    motion(10, 48);
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_TRUE(near_point(tool.calls[0].p, {100, 52, 0}));
    EXPECT_EQ(tp.selected_count(), 1);

    release(10, 48, 1);
    EXPECT_FALSE(attract_center_pending);
    // Now line snapping applies.
    tool.calls.clear();
    motion(50, 50);
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_TRUE(near_point(tool.calls[0].p, {50, 52, 0}));
}

TEST_F(Dispatch, AttractToIntersectionOnlyWithinTen)
{
    test_part tp;
    current_part = tp.part;
    tp.add(line({{0, 50}, {200, 50}}));
    tp.add(line({{100, 0}, {100, 100}}));
    arm();
    attract_intersection_pending = true;
    motion(95, 45);  // model (95, 55): 7.07 from the crossing
    ASSERT_EQ(tool.calls.size(), 1u);
    EXPECT_TRUE(near_point(tool.calls[0].p, {100, 50, 0}));
    motion(88, 42);  // model (88, 58): 14.4 away
    ASSERT_EQ(tool.calls.size(), 2u);
    EXPECT_TRUE(near_point(tool.calls[1].p, {88, 58, 0}));
}

TEST_F(Dispatch, LineSnappingAsksTheToolWhetherSelectedLinesCount)
{
    test_part tp;
    current_part = tp.part;
    VPolyline *l = tp.add(line({{0, 51}, {200, 51}}));
    tp.part->selection.append(l);
    prefs->snap_to_lines = true;
    prefs->line_snap = 5;
    arm();
    for (bool count : {true, false}) {
        tool.snap_selected = count;
        tool.calls.clear();
        // The x differs between the two rounds so that the second motion cannot be dropped as
        // unchanged, whatever the snapping gives.
        motion(count ? 40 : 41, 50);
        ASSERT_EQ(tool.calls.size(), 1u);
        EXPECT_DOUBLE_EQ(tool.calls[0].p.y, count ? 51 : 50) << count;
    }
    // A tool that switched snapping off gets the plain point.
    tool.snap_selected = true;
    tool_snap_enabled = false;
    tool.calls.clear();
    motion(60, 50);
    // at() throws on an empty log, so a missing call fails the test without a separate size check.
    EXPECT_DOUBLE_EQ(tool.calls.at(0).p.y, 50);
}

TEST_F(Dispatch, AMouseEventHidesTheDigitizerCrossAWheelStepDoesNot)
{
    arm();
    digitizer_point = point3d(5, 5, 0);
    scroll(GDK_SCROLL_UP);
    EXPECT_DOUBLE_EQ(digitizer_point.x, 5);
    motion(1, 1);
    // An x of -DBL_MAX marks the cross as hidden.
    EXPECT_EQ(digitizer_point.x, -DBL_MAX);
}

TEST_F(Dispatch, ArmingResetsTheToolAndClearsTheAnchorUnlessTemporary)
{
    // Each value starts out different from what arming should leave, so the checks below prove a
    // change.
    tool.state = 3;
    anchor_visible = true;
    attract_center_pending = true;
    tool_snap_enabled = false;
    set_current_handler(&tool, "edit_button", false);
    EXPECT_EQ(tool.state, 0);
    EXPECT_EQ(tool.resets, 1);
    EXPECT_FALSE(anchor_visible);
    EXPECT_FALSE(attract_center_pending);
    EXPECT_TRUE(tool_snap_enabled);
    ASSERT_NE(tool_button_name, nullptr);
    EXPECT_STREQ(tool_button_name, "edit_button");

    VZoomEventHandler zoom(0);
    anchor_visible = true;
    set_current_handler(&zoom, nullptr, true);
    EXPECT_EQ(suspended_handler, &tool);
    EXPECT_TRUE(anchor_visible);
    EXPECT_STREQ(tool_button_name, "edit_button");
    // Plain disarming also drops the suspended tool instead of resuming it. It must happen before
    // zoom goes out of scope, or current_handler would be left pointing at a destroyed object.
    set_current_handler(nullptr, nullptr, false);
    EXPECT_EQ(suspended_handler, nullptr);
    EXPECT_EQ(tool_button_name, nullptr);
}

TEST_F(Dispatch, ATemporaryZoomGivesBackTheInterruptedToolWithoutResettingIt)
{
    arm();
    tool.state = 7;
    VZoomEventHandler zoom(0);
    set_current_handler(&zoom, nullptr, true);
    press(20, 80, 1);
    release(70, 50, 1);  // a drag: zooms and cancels itself
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_TRUE(near_point(view.previous[0], {0, 0, 0}));

    // Arming has already counted a reset, so the later check compares with this number and not
    // with zero.
    int resets = tool.resets;
    tool.calls.clear();
    // The interrupted tool comes back lazily: after the zoom cancels itself there is no current
    // handler, and the next event reinstalls the suspended tool, not the default one.
    motion(10, 10);
    EXPECT_EQ(current_handler, &tool);
    EXPECT_EQ(suspended_handler, nullptr);
    EXPECT_EQ(tool.resets, resets);
    EXPECT_EQ(tool.state, 7);
    ASSERT_EQ(tool.calls.size(), 1u);  // the resuming event reached it
}

}  // namespace
