// The move, rotate and scale tools: their event logic and step matrices
// (the overlays are in tools_overlays.cpp).
#include "tools_transform.h"

#include <gdk/gdkcursor.h>
#include "intl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cam_model.h"
#include "cam_part.h"
#include "polyline.h"
#include "shell.h"


// Event logic that moves, rotates or scales polyline points in place while the pointer is dragged.
// A press goes through pressAt into motion, and in state 3 transfMotion asks the subclass's
// transformMatrix for the step from last_tool_point to the new point, applies it, then stores the
// new point. Steps therefore build on one another, and last_tool_point must not change before the
// matrix is made. Release applies one last step, records the undo step if moved is set, and picks
// the next state.
int selected_line_count()
{
    return current_part ? current_part->selection.count : 0;
}

namespace {

// T(-c) x m x T(c): m about the point c.
matrix4 about_point(const point3d &c, const matrix4 &m)
{
    // Points meet the left factor first: c goes to the origin, m acts there, and c is put back.
    // Swapping the two translations would turn or scale about the wrong point.
    matrix4 out;
    matrix4_multiply(matrix4::translation(-c.x, -c.y, -c.z), out, m);
    matrix4_multiply(out, out, matrix4::translation(c.x, c.y, c.z));
    return out;
}

double l1_distance(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

void transform_point(point3d &p, const matrix4 &m)
{
    p = matrix4_transform(m, p);
}

}  // namespace

// ---------------------------------------------------------------- shared

VTransfLineEventHandler::VTransfLineEventHandler(int cursor_type)
    : VEditLineEventHandler(cursor_type), moved(false)
{
}

bool VTransfLineEventHandler::wheelStep(int button)
{
    // The wheel has no part in these tools: a wheel step in the middle of a
    // drag leaves the drag, its moved flag and its one undo step alone.
    return button > 3;
}

bool VTransfLineEventHandler::pressAt(int button, int modifiers, const point3d &p, int several_lines_state)
{
    // The state is only raised here. With several lines selected, a rotate or scale already in
    // state 3 keeps its reference point and starts the drag.
    if (state < several_lines_state && selected_line_count() > 1)
        state = several_lines_state;
    if (button == 1) {
        if (state == 2)
            reference_point = p;
        else if (state == 3)
            drag_start = p;
    }
    // Cleared before the motion below, because that motion can already apply a step and set the
    // flag again.
    moved = false;
    anchor_point = p;
    return motion(button, modifiers, p);
}

bool VTransfLineEventHandler::snapToSelectedLines()
{
    // Holds until the first step of a drag is applied; from then on the selected lines' own points
    // travel with the pointer.
    return !moved;
}

bool VTransfLineEventHandler::motion(int button, int modifiers, const point3d &p)
{
    return transfMotion(button, modifiers, p);
}

bool VTransfLineEventHandler::transfMotion(int button, int modifiers, const point3d &q)
{
    if (state != 3)
        return VEditLineEventHandler::motion(button, modifiers, q);
    pickStillValid();
    // Tiny steps are skipped, but the new point is still stored below, as it is for motion without
    // button 1, so a drag starts from the latest pointer position.
    if (button == 1 && picked_line && l1_distance(q, last_tool_point) >= 1e-6) {
        matrix4 m = transformMatrix(q);
        bool changed_points = false;
        if (selected_line_count() > 1) {
            col_node *node = current_part->selection.first;
            for (int k = 0; k < current_part->selection.count; ++k, node = node->next) {
                VPolyline *l = static_cast<VPolyline *>(node->data);
                for (int i = 0; l && i < l->npts; ++i)
                    transform_point(l->points[i], m);
                changed_points = true;
            }
        } else if (vertex_index >= 0 && end_index >= 0) {
            VPolyline *l = picked_line;
            int ring = ringSize();
            // The two clicks may come in either order; both ends of the range are included.
            int lo = std::min(vertex_index, end_index), hi = std::max(vertex_index, end_index);
            for (int v = lo; v <= hi; ++v) {
                int i = lineIndex(v);
                if (i < 0 || i >= l->npts)
                    continue;
                transform_point(l->points[i], m);
                // A repeated closing point goes with the start.
                if (i == 0 && ring < l->npts)
                    transform_point(l->points[l->npts - 1], m);
                changed_points = true;
            }
        }
        // Without this flag, release records no undo step, so a click that moves nothing leaves
        // none.
        if (changed_points && current_model) {
            moved = true;
            current_model->modified = true;
        }
    }
    last_tool_button = button;
    last_tool_point = q;
    return true;
}

bool VTransfLineEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (wheelStep(button))
        return false;
    if (!pickStillValid() && state == 1)
        state = 0;  // the line of the range went: start again
    if (state == 1 && button == 1 && modifiers == 2 && picked_line) {
        // An inserted vertex renumbers the line: work in its own numbering.
        if (index_shift != 0)
            commitRenumbering();
        int n = picked_line->npts;
        end_index = autoInsertPoint(p, end_index);
        // The insertion pushes later vertexes up by one: with vertex_index 5 and a new vertex at
        // 3, the first end becomes 6. If npts did not grow, nothing is renumbered.
        if (picked_line->npts > n && vertex_index >= end_index)
            ++vertex_index;
    }
    if (state == 2 || state == 3 || (state == 1 && button == 1)) {
        // The release's own step is applied before the undo step is taken,
        // so that Undo and Redo come back to what the user saw.
        int was = state;
        // Button 3 ends the tool. The motion below then transforms nothing, since steps need
        // button 1, but a drag that already changed points still gets its undo step.
        if (button == 3)
            current_handler = nullptr;
        motion(button, modifiers, p);
        if (was == 3 && moved)
            record_tool_undo_step("Move/Rotate/Scale");
        moved = false;
        if (button == 3)
            return true;
        if (button == 1) {
            // Equal ends mean the whole line, so the range is widened to every vertex of the ring.
            if (picked_line && vertex_index == end_index) {
                index_shift = 0;
                vertex_index = 0;
                end_index = ringSize() - 1;
            }
            // Goes 1 to 2, 2 to 3, and from 3 back to 2, so rotate and scale ask for a new
            // reference point after each drag.
            state = state < 3 ? state + 1 : 2;
            last_tool_button = 0;
        } else if (button == 2) {
            state = 0;
        }
        return true;
    }
    moved = false;
    return VEditLineEventHandler::release(button, modifiers, p);
}

// ---------------------------------------------------------------- move

VMoveLineEventHandler::VMoveLineEventHandler() : VTransfLineEventHandler(GDK_HAND1) {}

bool VMoveLineEventHandler::press(int button, int modifiers, const point3d &p)
{
    if (wheelStep(button))
        return false;
    return pressAt(button, modifiers, p, 3);
}

bool VMoveLineEventHandler::motion(int button, int modifiers, const point3d &p)
{
    point3d q = state == 3 && modifiers == 1 ? snap_direction_15deg(p) : p;
    return transfMotion(button, modifiers, q);
}

bool VMoveLineEventHandler::release(int button, int modifiers, const point3d &p)
{
    // Moving needs no reference point, so state 2, reached after the range or after a drag, is
    // turned straight into 3.
    bool result = VTransfLineEventHandler::release(button, modifiers, p);
    if (state == 2 && button == 1) {
        state = 3;
        last_tool_button = 0;
    }
    return result;
}

matrix4 VMoveLineEventHandler::transformMatrix(const point3d &q)
{
    // Only the difference from the last point: pointer x going 10, 14, 11 gives steps of +4 and
    // -3, +1 in total.
    return matrix4::translation(q.x - last_tool_point.x, q.y - last_tool_point.y, q.z - last_tool_point.z);
}

// ---------------------------------------------------------------- rotate

VRotateLineEventHandler::VRotateLineEventHandler() : VTransfLineEventHandler(GDK_HAND1), angle(0) {}

bool VRotateLineEventHandler::press(int button, int modifiers, const point3d &p)
{
    if (wheelStep(button))
        return false;
    point3d q = state == 3 && modifiers == 1 ? snap_direction_15deg(p) : p;
    // Reset before pressAt, whose motion may already add a first step to the angle.
    angle = 0;
    return pressAt(button, modifiers, q, 2);
}

bool VRotateLineEventHandler::motion(int button, int modifiers, const point3d &p)
{
    point3d q = p;
    if (state == 3 && modifiers == 1) {
        // pressAt left the anchor at the press point; the snapped direction has to be taken from
        // the centre of rotation, so this comes before the snap.
        anchor_point = reference_point;
        q = snap_direction_15deg(p);
    }
    return transfMotion(button, modifiers, q);
}

matrix4 VRotateLineEventHandler::transformMatrix(const point3d &q)
{
    // The step is the signed angle between the last and new pointer directions from c. From (10,
    // 0) to (0, 10) about the origin the cross term is -100, so step is -90 degrees, r[1] is 1 and
    // r[4] is -1. Within 5 units of c on either side the direction is too unsteady, and the step
    // stays 0.
    const point3d &c = reference_point;
    point3d a = last_tool_point - c, b = q - c;
    double r0 = std::hypot(a.x, a.y), r1 = std::hypot(b.x, b.y);
    double step = 0;
    if (r1 > 5 && r0 > 5) {
        double k = (b.x * a.x + b.y * a.y + a.z * b.z) / (r0 * r1);
        // Rounding can carry the cosine just past 1, where acos gives NaN.
        k = std::max(-1.0, std::min(1.0, k));
        double s = b.x * a.y - b.y * a.x < 0 ? -1 : 1;
        step = s * std::acos(k);
    }
    // This makes the call more than a query: calling it without applying the matrix would put
    // angleText out of step with the lines.
    angle += step;
    matrix4 r = matrix4::identity();
    r[0] = std::cos(step);
    r[1] = -std::sin(step);
    r[4] = std::sin(step);
    r[5] = std::cos(step);
    return about_point(c, r);
}

std::string VRotateLineEventHandler::angleText() const
{
    char text[1024];
    snprintf(text, sizeof text, _("Angle = %6.2lf Deg"), angle * 180 / 3.141592653589793);
    return text;
}

// ---------------------------------------------------------------- scale

VScaleLineEventHandler::VScaleLineEventHandler() : VTransfLineEventHandler(GDK_SIZING) {}

bool VScaleLineEventHandler::press(int button, int modifiers, const point3d &p)
{
    if (wheelStep(button))
        return false;
    return pressAt(button, modifiers, p, 2);
}

matrix4 VScaleLineEventHandler::transformMatrix(const point3d &q)
{
    const point3d &c = reference_point, &l = last_tool_point;
    // Each axis scales by the ratio of distances from c: with c.x 100, a pointer going from 150 to
    // 175 gives 75 / 50 = 1.5. An axis whose last point lies within 5 of c keeps factor 1, which
    // avoids dividing by almost nothing. Crossing c gives a negative factor and mirrors the lines.
    double sx = std::fabs(l.x - c.x) > 5 ? (q.x - c.x) / (l.x - c.x) : 1;
    double sy = std::fabs(l.y - c.y) > 5 ? (q.y - c.y) / (l.y - c.y) : 1;
    // A zero factor would flatten the points onto c for good, as no later step could spread them
    // again.
    if (std::fabs(sx) < 1e-6)
        sx = 1e-6;
    if (std::fabs(sy) < 1e-6)
        sy = 1e-6;
    matrix4 s = matrix4::identity();
    s[0] = sx;
    s[5] = sy;
    return about_point(c, s);
}
