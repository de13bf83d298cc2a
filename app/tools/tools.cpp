// The canvas tool interface and the three simplest tools: the pointer tool
// (report a point), the select tool (the default tool: pick and rectangle
// selection) and the zoom tool.
#include "tools.h"

#include <GL/gl.h>
#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

#include "cam_part.h"
#include "canvas_events.h"
#include "draw_part.h"
#include "frame.h"
#include "geometry.h"
#include "prefs.h"
#include "shell.h"

// Feeds canvas events to the base tool and the pointer, select and zoom tools. Each press and
// release here passes through the virtual motion, whose base form records the point and button in
// the globals below; drawOverlay later reads those globals to place its feedback. The anchor is
// global too, so a value left by one tool is seen by the next until something sets it again.
// Clearing current_handler only ends a tool's turn: the object lives on, which is why methods go
// on using their members afterwards.
VEventHandler *current_handler = nullptr;
point3d anchor_point;
bool anchor_visible = false;
point3d last_tool_point;
int last_tool_button = 0;

namespace {

const double overlay_green[4] = {0, 1, 0, 0.8};

// Emits two vertices and nothing else, so it must be called between glBegin(GL_LINES) and glEnd.
void segment(double x0, double y0, double x1, double y1)
{
    glVertex2d(x0, y0);
    glVertex2d(x1, y1);
}

}  // namespace

// ---------------------------------------------------------------- VEventHandler

VEventHandler::VEventHandler(int cursor_type)
    : state(0), pick_callback(nullptr), user_data(nullptr), cursor(cursor_type)
{
}

VEventHandler::~VEventHandler() = default;

void VEventHandler::reset(int new_state)
{
    state = new_state;
}

void VEventHandler::eraseLastPoint() {}

bool VEventHandler::press(int button, int modifiers, const point3d &p)
{
    // The call is virtual: a derived tool that overrides motion but not press gets its own motion
    // run here.
    return motion(button, modifiers, p);
}

// An override has to call this form as well, or last_tool_point and last_tool_button go stale and
// overlays that read them draw in the wrong place.
bool VEventHandler::motion(int button, int modifiers, const point3d &p)
{
    last_tool_button = button;
    last_tool_point = p;
    return false;
}

bool VEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3)
        current_handler = nullptr;
    return motion(button, modifiers, p);
}

void VEventHandler::drawOverlay()
{
    if (!anchor_visible)
        return;
    double x = anchor_point.x, y = anchor_point.y;
    glColor4dv(overlay_green);
    glLineWidth(1);
    glBegin(GL_LINES);
    segment(x - 2.5, y, x + 2.5, y);
    segment(x, y - 2.5, x, y + 2.5);
    glEnd();
    // OpenGL does not accept a width change between glBegin and glEnd, so the thicker end caps of
    // the cross need a batch of their own.
    glLineWidth(2);
    glBegin(GL_LINES);
    segment(x - 0.5, y - 2.5, x + 0.5, y - 2.5);
    segment(x - 0.5, y + 2.5, x + 0.5, y + 2.5);
    segment(x - 2.5, y - 0.5, x - 2.5, y + 0.5);
    segment(x + 2.5, y - 0.5, x + 2.5, y + 0.5);
    glEnd();
}

bool VEventHandler::snapToSelectedLines()
{
    return true;
}

// ---------------------------------------------------------------- shared functions

point3d snap_direction_15deg(const point3d &p)
{
    const double step = 0.2617993877991494;  // 15 degrees
    double dx = p.x - anchor_point.x;
    double dy = p.y - anchor_point.y;
    double r = std::hypot(dx, dy);
    // This close to the anchor the direction means nothing, so the point goes back as it came,
    // with its z kept; a snapped point gets z 0.
    if (r < 1e-6)
        return p;
    double a = std::atan2(dy, dx) / step;
    // Rounds to the nearest step, halves away from zero, so both turning directions behave alike.
    // With the anchor at (0, 0), the point (10, 3) lies at 16.7 degrees, or 1.11 steps; that
    // becomes 1 step, and the result is about (10.08, 2.70).
    a = a >= 0 ? std::floor(a + 0.5) : std::ceil(a - 0.5);
    a *= step;
    return point3d(anchor_point.x + r * std::cos(a), anchor_point.y + r * std::sin(a), 0);
}

void draw_vertex_mark(const point3d &p)
{
    glLineWidth(2);
    glBegin(GL_LINES);
    segment(p.x - 2, p.y - 2, p.x + 2, p.y + 2);
    segment(p.x - 2, p.y + 2, p.x + 2, p.y - 2);
    glEnd();
}

void draw_arrow_head(const point3d &from, const point3d &to)
{
    double l = std::hypot(to.x - from.x, to.y - from.y);
    // Coinciding points give no direction, and the divisions below would be by zero.
    if (l == 0)
        return;
    double ux = (to.x - from.x) / l, uy = (to.y - from.y) / l;
    // The side vector (u.y, -u.x).
    double sx = uy, sy = -ux;
    // From (0, 0) to (10, 0) the unit vector is (1, 0) and the side vector (0, -1), so the tip is
    // at (10, 0) and the back corners are at (8, -1) and (8, 1).
    glBegin(GL_POLYGON);
    glVertex2d(to.x, to.y);
    glVertex2d(to.x - 2 * ux + sx, to.y - 2 * uy + sy);
    glVertex2d(to.x - 2 * ux - sx, to.y - 2 * uy - sy);
    glVertex2d(to.x, to.y);
    glEnd();
}

// ---------------------------------------------------------------- pointer tool

VPointerEventHandler::VPointerEventHandler() : VEventHandler(GDK_PLUS) {}

bool VPointerEventHandler::press(int button, int modifiers, const point3d &p)
{
    anchor_point = p;
    return motion(button, modifiers, p);
}

bool VPointerEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3)
        current_handler = nullptr;
    motion(button, modifiers, p);
    if (pick_callback && current_part && button != 3) {
        // The callback takes a non-const pointer, so it gets a copy and cannot alter the caller's
        // point.
        point3d point = p;
        pick_callback(button, modifiers, &point, nullptr, -1, -1, user_data);
    }
    return true;
}

// ---------------------------------------------------------------- select tool

VSelectEventHandler::VSelectEventHandler() : VEventHandler(GDK_TOP_LEFT_ARROW) {}

bool VSelectEventHandler::press(int button, int modifiers, const point3d &p)
{
    // As the pointer tool: the press point becomes the anchor.
    anchor_point = p;
    return motion(button, modifiers, p);
}

// Asks for a redraw on every move so that the dragged rectangle follows the pointer.
bool VSelectEventHandler::motion(int button, int modifiers, const point3d &p)
{
    VEventHandler::motion(button, modifiers, p);
    return true;
}

bool VSelectEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3)
        current_handler = nullptr;
    motion(button, modifiers, p);
    if (current_part) {
        if (button == 1 && modifiers == 0)
            current_part->selection.clear();
        if (button != 3) {
            VPolyline *picked = nullptr;
            // Press and release more than 1 apart count as a drag, anything less as a click: from
            // (0, 0) to (0.6, 0.6) is 0.85, still a click.
            if (std::hypot(p.x - anchor_point.x, p.y - anchor_point.y) > 1) {
                point3d lo(std::min(anchor_point.x, p.x), std::min(anchor_point.y, p.y), 0);
                point3d hi(std::max(anchor_point.x, p.x), std::max(anchor_point.y, p.y), 0);
                col_list lines;
                select_lines_in_rect(lines, lo, hi);
                // Only a rectangle holding exactly one line yields a picked line. With none or
                // several, picked stays null, and neither the Ctrl removal nor the callback below
                // happens.
                if (lines.count == 1)
                    picked = static_cast<VPolyline *>(lines.first->data);
                lines.clear();
            } else {
                picked = current_part->pickLine(p, prefs->pick_dist);
            }
            // Matches Ctrl alone, not Shift with Ctrl. Nulling picked afterwards keeps the removed
            // line from being reported to the callback.
            if (picked && modifiers == 2) {
                current_part->selection.remove(picked);
                picked = nullptr;
            }
            // Runs even when nothing was picked, because a plain left click may just have emptied
            // the selection.
            sync_line_buttons();
            show_selection_info();
            if (pick_callback && picked) {
                point3d point = p;
                pick_callback(button, modifiers, &point, picked, -1, -1, user_data);
            }
        }
    }
    // The overlay spans anchor to last point, so moving the anchor to the release point collapses
    // the rectangle. Without this it would stay on screen, since last_tool_button is still 1.
    anchor_point = p;
    return true;
}

void VSelectEventHandler::drawOverlay()
{
    VEventHandler::drawOverlay();
    if (last_tool_button != 1)
        return;
    const point3d &a = anchor_point, &l = last_tool_point;
    if (std::fabs(l.x - a.x) + std::fabs(l.y - a.y) + std::fabs(l.z - a.z) < 1e-6)
        return;
    glColor4dv(overlay_green);
    glLineWidth(2);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(4, 0x3333);
    glBegin(GL_LINE_STRIP);
    glVertex2d(a.x, a.y);
    glVertex2d(a.x, l.y);
    glVertex2d(l.x, l.y);
    glVertex2d(l.x, a.y);
    glVertex2d(a.x, a.y);
    glEnd();
    // Stippling is lasting OpenGL state; left on, it would dash lines drawn later.
    glDisable(GL_LINE_STIPPLE);
}

// ---------------------------------------------------------------- zoom tool

VZoomEventHandler::VZoomEventHandler(double factor) : VEventHandler(GDK_CROSSHAIR), zoom_factor(factor) {}

bool VZoomEventHandler::press(int button, int modifiers, const point3d &p)
{
    motion(button, modifiers, p);
    if (zoom_factor != 0 && button > 3) {
        if (button == 4)
            zoom_factor *= 1.1;
        else if (button == 5)
            zoom_factor /= 1.1;
        // The limits keep the wheel from ever reaching 0, the value that selects window mode. From
        // 2.0 one notch up gives 2.2; at 10 a further notch up changes nothing. The factor is a
        // member and stays for the next use.
        zoom_factor = std::min(10.0, std::max(1.0, zoom_factor));
        return true;
    }
    if (button == 1) {
        start_point = p;
        state = 1;
    }
    return true;
}

bool VZoomEventHandler::motion(int button, int modifiers, const point3d &p)
{
    VEventHandler::motion(button, modifiers, p);
    // With a factor the frame appears as soon as the pointer moves; in window mode it waits for
    // the left press that sets start_point.
    if (zoom_factor != 0 && state == 0)
        state = 1;
    return true;
}

bool VZoomEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3) {
        current_handler = nullptr;
        motion(button, modifiers, p);
        return true;
    }
    motion(button, modifiers, p);
    if (button != 1)
        return true;
    if (canvas_view) {
        VGLCanvas &view = *canvas_view;
        if (zoom_factor == 0) {
            // A drag shorter than 15 is widened by 5 at both ends, so a plain click still gives a
            // window with some size: a click at (100, 100) yields (95, 95) to (105, 105). The
            // motion call above has already set last_tool_point to p.
            if (std::hypot(p.x - start_point.x, p.y - start_point.y) < 15) {
                start_point.x -= 5;
                start_point.y -= 5;
                last_tool_point.x += 5;
                last_tool_point.y += 5;
            }
            // The old view must be saved before world is overwritten below.
            view.previous[0] = view.world[0];
            view.previous[1] = view.world[1];
            view.world[0] = start_point;
            view.world[1] = last_tool_point;
        } else {
            point3d extent = view.world[1] - view.world[0];
            // Half of the new extent: a view 200 wide at factor 2 gives 50, so a click at x = 50
            // shows 0 to 100.
            point3d half = extent / (2 * zoom_factor);
            view.previous[0] = view.world[0];
            view.previous[1] = view.world[1];
            view.world[0] = p - half;
            view.world[1] = p + half;
        }
        view.reshape();
    }
    current_handler = nullptr;
    // Resting state hides the frame until the tool is used again.
    state = 0;
    update_scrollbars();
    return true;
}

// With a factor, uses the same half extents as release, so the frame previews the area a left
// click would show. Without a canvas view it falls back to 10 each way. In window mode the corners
// are sorted, so dragging in any direction works.
void VZoomEventHandler::frameRect(point3d &lo, point3d &hi) const
{
    if (zoom_factor != 0) {
        double hw = 10, hh = 10;
        if (canvas_view) {
            hw = (canvas_view->world[1].x - canvas_view->world[0].x) / (2 * zoom_factor);
            hh = (canvas_view->world[1].y - canvas_view->world[0].y) / (2 * zoom_factor);
        }
        lo = point3d(last_tool_point.x - hw, last_tool_point.y - hh, 0);
        hi = point3d(last_tool_point.x + hw, last_tool_point.y + hh, 0);
    } else {
        lo = point3d(std::min(start_point.x, last_tool_point.x), std::min(start_point.y, last_tool_point.y), 0);
        hi = point3d(std::max(start_point.x, last_tool_point.x), std::max(start_point.y, last_tool_point.y), 0);
    }
}

void VZoomEventHandler::drawOverlay()
{
    VEventHandler::drawOverlay();
    if (state == 0)
        return;
    point3d lo, hi;
    frameRect(lo, hi);
    double x0 = lo.x, y0 = lo.y, x1 = hi.x, y1 = hi.y;
    // Tick length is a fiftieth of the frame's diagonal, at most 2.5: a 30 by 40 frame has
    // diagonal 50 and gets 1, and the cap applies from diagonal 125 up.
    double m = std::min(2.5, std::hypot(x1 - x0, y1 - y0) / 50);
    double xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
    glLineWidth(1);
    glColor4d(1, 1, 0.5, 0.4);
    glBegin(GL_LINES);
    // Corners.
    segment(x0, y0, x0 + m, y0);
    segment(x0, y0, x0, y0 + m);
    segment(x1, y0, x1 - m, y0);
    segment(x1, y0, x1, y0 + m);
    segment(x1, y1, x1 - m, y1);
    segment(x1, y1, x1, y1 - m);
    segment(x0, y1, x0 + m, y1);
    segment(x0, y1, x0, y1 - m);
    // Middles of the sides, with their inward ticks.
    segment(xm - m / 2, y0, xm + m / 2, y0);
    segment(xm, y0, xm, y0 + m / 2);
    segment(xm - m / 2, y1, xm + m / 2, y1);
    segment(xm, y1, xm, y1 - m / 2);
    segment(x0, ym - m / 2, x0, ym + m / 2);
    segment(x0, ym, x0 + m / 2, ym);
    segment(x1, ym - m / 2, x1, ym + m / 2);
    segment(x1, ym, x1 - m / 2, ym);
    glEnd();
    glColor4d(1, 1, 0.5, 0.075);
    glBegin(GL_QUADS);
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
}
