// The polyline and curve drawing tools: their event logic (the overlays are
// in tools_overlays.cpp).
#include "tools_draw.h"

#include <gdk/gdkcursor.h>

#include <algorithm>
#include <cmath>

#include "cam_model.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "tools_edit.h"


namespace {

// The sum of the axis differences is zero only for equal points and needs no square root, which is
// enough for the 1e-6 tests for repeated points.
double l1_distance(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

// cos² of 20 degrees: simplification keeps sharper turns.
const double keep_turn_cos2 = 0.8830222216;

}  // namespace

VPolyline *add_drawn_line(int n, const point3d *points, int extra_flags, const char *label)
{
    if (!current_part || !current_model || n < 2)
        return nullptr;
    VScaledPart *base = current_part->base_spart;
    if (!base)
        return nullptr;
    VPolyline *line = new VPolyline(current_qual, n, points);
    // The tool bits are cleared before current_cam_tool is or-ed in, so the line carries one tool
    // value and not a mix with what the constructor set.
    line->flags = (line->flags & ~LINE_TOOL_MASK) | (current_cam_tool & LINE_TOOL_MASK) | extra_flags;
    base->lines.append(line);
    // The outline is chosen again after the append, so that the new line takes part, and the undo
    // step comes last, so that it records both changes.
    base->markLargestOutline();
    record_tool_undo_step(label);
    return line;
}

// ---------------------------------------------------------------- polyline

VDrawEventHandler::VDrawEventHandler() : VEventHandler(GDK_PENCIL), points(max_points)
{
    points.count = 0;
}

void VDrawEventHandler::reset(int new_state)
{
    state = new_state;
    points.count = 0;
}

void VDrawEventHandler::eraseLastPoint()
{
    if (points.count > 0)
        --points.count;
}

bool VDrawEventHandler::motion(int button, int modifiers, const point3d &p)
{
    // Snapping needs an earlier point to take the direction from, so the first point is used as it
    // is.
    point3d q = modifiers == 1 && points.count > 0 ? snap_direction_15deg(p) : p;
    // Only button 2 adds points here. A full array or a point within 1e-6 of the last one adds
    // nothing, so holding the pointer still during a drag does not pile up copies.
    if (button == 2 && points.count < max_points &&
        (points.count == 0 || l1_distance(q, points.points[points.count - 1]) >= 1e-6)) {
        points.points[points.count++] = q;
        anchor_point = q;
    }
    last_tool_button = button;
    last_tool_point = q;
    return true;
}

bool VDrawEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 1) {
        if (modifiers == 2) {
            eraseLastPoint();
            return true;
        }
        // A left click enters its vertex as button 2, sharing the snapping, the limit and the test
        // for repeats.
        return motion(2, modifiers, p);
    }
    if (button == 2 && points.count > 1) {
        int n = points.count;
        double d = prefs ? prefs->filter_dist : 0.1;
        // A line whose last click came back to its first point is meant to
        // be closed; the cleaning drops that repeated point, so it is put
        // back for the line to close.
        point3d start = points.points[0];
        // Measured before the cleaning, while the last click is still there. With close_dist 1, a
        // last point 0.4 and 0.3 away from the first is 0.5 off and counts as closed.
        bool meant_closed = n > 2 && prefs &&
                            std::hypot(points.points[n - 1].x - start.x, points.points[n - 1].y - start.y) <=
                                prefs->close_dist;
        filter_spikes(n, points.points, d, true);
        simplify_points(n, points.points, d, keep_turn_cos2, 1e12);
        // The count is tested again because the cleaning may have shortened the line, and n must
        // stay below max_points for the extra point to fit.
        if (meant_closed && n > 2 && n < max_points && l1_distance(points.points[n - 1], points.points[0]) >= 1e-6)
            points.points[n++] = points.points[0];
        if (current_model && current_part && n > 1)
            add_drawn_line(n, points.points, 0, "Draw line");
        points.count = 0;
        return true;
    }
    // A lone point cannot make a line, so ending with one just discards it.
    points.count = 0;
    if (button == 2)
        return true;
    if (button == 3)
        current_handler = nullptr;
    return motion(button, modifiers, p);
}

// ---------------------------------------------------------------- curve

VDrawCurveEventHandler::VDrawCurveEventHandler()
    : VEventHandler(GDK_PENCIL), closed(false), controls(max_controls), samples(max_samples)
{
    controls.count = 0;
    samples.count = 0;
}

void VDrawCurveEventHandler::reset(int new_state)
{
    state = new_state;
    controls.count = 0;
    samples.count = 0;
}

void VDrawCurveEventHandler::eraseLastPoint()
{
    if (controls.count > 0) {
        --controls.count;
        updateCurve();
    }
}

// Rebuilds samples from controls. Whatever changes a control must call this, as the finished line
// is made from samples.
void VDrawCurveEventHandler::updateCurve()
{
    int n = controls.count;
    if (n >= 3) {
        int m = closed ? n : n - 1;
        // Ten samples for each span plus the end: 4 controls give 31 open or 41 closed. The cap
        // keeps the count within the array; an open curve reaches it at 104 controls, where 103
        // spans would ask for 1031.
        samples.count = std::min(10 * m + 1, static_cast<int>(max_samples));
        if (controls.resampleSpline(samples, closed))
            return;
    }
    // Too few (distinct) points for a spline: the control points themselves.
    samples.count = n;
    std::copy(controls.points, controls.points + n, samples.points);
}

bool VDrawCurveEventHandler::motion(int button, int modifiers, const point3d &p)
{
    point3d q = modifiers == 1 && controls.count > 0 ? snap_direction_15deg(p) : p;
    // The last control is the loose end that follows the pointer; the ones before it stay where
    // they were clicked.
    if (controls.count > 0 && l1_distance(q, controls.points[controls.count - 1]) >= 1e-6) {
        controls.points[controls.count - 1] = q;
        updateCurve();
    }
    last_tool_button = button;
    last_tool_point = q;
    return true;
}

bool VDrawCurveEventHandler::release(int button, int modifiers, const point3d &p)
{
    point3d q = modifiers == 1 && samples.count > 0 ? snap_direction_15deg(p) : p;
    if (button == 1) {
        if (modifiers == 2) {
            eraseLastPoint();
        } else if (controls.count < max_controls) {
            int n = controls.count;
            // The control at n - 2 is the last fixed one, because n - 1 floats. A second click on
            // the same spot therefore adds nothing.
            if (!(n >= 2 && l1_distance(q, controls.points[n - 2]) < 1e-6)) {
                controls.points[n++] = q;
                anchor_point = q;
                // Modifier 3 enters the point twice, if there is room, before the loose end takes
                // over the last copy.
                if (modifiers == 3 && n > 1 && n < max_controls)
                    controls.points[n++] = q;
                // The first click needs two controls, one that stays and one for the pointer to
                // move.
                if (n == 1)
                    controls.points[n++] = q;
                controls.count = n;
            }
            updateCurve();
        }
    } else if (button == 2) {
        if (controls.count > 1 && current_part && current_model) {
            updateCurve();
            int n = samples.count;
            // The curve is cleaned with half the distance used for polylines: 0.05 when there are
            // no preferences.
            double d = (prefs ? prefs->filter_dist : 0.1) * 0.5;
            filter_spikes(n, samples.points, d, true);
            simplify_points(n, samples.points, d, keep_turn_cos2, 1e12);
            if (n > 1)
                add_drawn_line(n, samples.points, closed ? LINE_CLOSED_BITS : 0, "Draw curve");
        }
        // Cleared before the motion call below, which then has no control to move and only records
        // the pointer.
        reset(0);
    } else if (button == 3) {
        current_handler = nullptr;
    }
    motion(button, modifiers, p);
    return true;
}
