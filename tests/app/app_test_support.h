// Shared helpers of the shell tests: a part built by hand, lines from point
// lists, a canvas view without a window, plain GDK event structures fed to
// the canvas dispatcher, and a tool that records what it is handed.
#ifndef QUENDAL_TESTS_APP_SUPPORT_H
#define QUENDAL_TESTS_APP_SUPPORT_H

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cam_part.h"
#include "canvas_events.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "tools.h"

namespace apptest {

// A closed or open line of layer `layer` through the points (the
// constructor closes it when its ends meet).
inline VPolyline *line(std::initializer_list<point3d> points, int tool = 0, int layer = 0)
{
    std::vector<point3d> v(points);
    auto *l = new VPolyline(layer, static_cast<int>(v.size()), v.data());
    l->flags = (l->flags & ~LINE_TOOL_MASK) | tool;
    return l;
}

// An axis-parallel square with its lower-left corner at (x, y).
inline VPolyline *square(double x, double y, double side, int tool = 0)
{
    return line({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, tool);
}

// The same square running clockwise (as a file may hold it).
inline VPolyline *clockwise_square(double x, double y, double side)
{
    VPolyline *l = square(x, y, side);
    l->reverse();
    return l;
}

// A CAM part with a pattern part and one base size, made without the
// part's own constructors.
struct test_part {
    VCAMPart *part;
    VScaledPart *base;

    test_part() : part(new VCAMPart), base(new VScaledPart)
    {
        part->part = new VPart;
        base->parent = part->part;
        part->part->scaled.append(base);
        part->base_spart = base;
    }
    ~test_part() { delete part; }
    test_part(const test_part &) = delete;
    test_part &operator=(const test_part &) = delete;

    VPolyline *add(VPolyline *l)
    {
        base->lines.append(l);
        return l;
    }
    VPolyline *add_aux(VPolyline *l)
    {
        part->aux_lines.append(l);
        return l;
    }
    bool selected(VPolyline *l) const { return part->selection.findNode(l) != nullptr; }
    int selected_count() const { return part->selection.count; }
};

// Everything the dispatcher and the tools read, at known values: default
// preferences, a window-less canvas view showing 0..200 x 0..100 in a
// 200 x 100 pixel viewport (pixel (x, y) is the model point (x, 100 - y)),
// no tool, no part.
class ShellTest : public ::testing::Test {
protected:
    VGLCanvas view;

    void SetUp() override
    {
        if (!prefs)
            prefs = new VPrefs;
        if (!log_file)
            log_file = stderr;
        prefs->snap_to_lines = false;
        prefs->snap_to_grid = false;
        prefs->pick_dist = 1;
        prefs->line_snap = 2;
        view.world[0] = point3d(0, 0, 0);
        view.world[1] = point3d(200, 100, 0);
        view.viewport[0] = point3d(0, 0, 0);
        view.viewport[1] = point3d(200, 100, 0);
        canvas_view = &view;
        canvas_widget = nullptr;
        current_handler = nullptr;
        suspended_handler = nullptr;
        tool_snap_enabled = true;
        attract_center_pending = false;
        attract_intersection_pending = false;
        anchor_visible = false;
        anchor_point = point3d();
        last_tool_point = point3d();
        last_tool_button = 0;
        digitizer_point = point3d(-DBL_MAX, -DBL_MAX, 0);
        current_part = nullptr;
    }
    void TearDown() override
    {
        current_part = nullptr;
        current_handler = nullptr;
        suspended_handler = nullptr;
        canvas_view = nullptr;
    }
};

// ---- plain events for the dispatcher (no widget: the window-less view's
// area is null too)

inline gboolean dispatch(GdkEvent &event)
{
    return on_main_dwarea_button_press_event(nullptr, &event, canvas_view);
}

inline gboolean button_event(GdkEventType type, double x, double y, guint button, guint state = 0)
{
    GdkEvent event{};
    event.button.type = type;
    event.button.x = x;
    event.button.y = y;
    event.button.button = button;
    event.button.state = state;
    return dispatch(event);
}

inline gboolean press(double x, double y, guint button, guint state = 0)
{
    return button_event(GDK_BUTTON_PRESS, x, y, button, state);
}

inline gboolean release(double x, double y, guint button, guint state = 0)
{
    return button_event(GDK_BUTTON_RELEASE, x, y, button, state);
}

inline gboolean motion(double x, double y, guint state = 0)
{
    GdkEvent event{};
    event.motion.type = GDK_MOTION_NOTIFY;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = state;
    return dispatch(event);
}

inline gboolean scroll(GdkScrollDirection direction, guint state = 0)
{
    GdkEvent event{};
    event.scroll.type = GDK_SCROLL;
    event.scroll.direction = direction;
    event.scroll.state = state;
    return dispatch(event);
}

// A tool that records every call it gets.
struct recording_tool : VEventHandler {
    struct call {
        char op;  // 'p'ress, 'm'otion, 'r'elease
        int button, modifiers;
        point3d p;
    };
    std::vector<call> calls;
    int resets = 0;
    bool snap_selected = true;

    recording_tool() : VEventHandler(GDK_ARROW) {}
    void reset(int s) override
    {
        ++resets;
        VEventHandler::reset(s);
    }
    bool press(int b, int m, const point3d &p) override
    {
        calls.push_back({'p', b, m, p});
        return false;
    }
    bool motion(int b, int m, const point3d &p) override
    {
        calls.push_back({'m', b, m, p});
        return false;
    }
    bool release(int b, int m, const point3d &p) override
    {
        calls.push_back({'r', b, m, p});
        if (b == 3)
            current_handler = nullptr;
        return false;
    }
    bool snapToSelectedLines() override { return snap_selected; }
};

inline ::testing::AssertionResult near_point(const point3d &a, const point3d &b, double tol = 1e-6)
{
    if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

}  // namespace apptest

#endif
