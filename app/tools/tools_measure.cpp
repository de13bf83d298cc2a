// The orientation, mirror, ruler and grading-preview tools: their event
// logic (the overlays are in tools_overlays.cpp).
#include "tools_measure.h"

#include <gdk/gdkcursor.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "cam_model.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "tools_edit.h"

namespace {

// Ignores z, so every tolerance tested with it is a distance in the drawing plane.
double plane_distance(const point3d &a, const point3d &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// ---------------------------------------------------------------- orientation

VOrientationEventHandler::VOrientationEventHandler(bool nesting_mode)
    : VEventHandler(GDK_DRAFT_SMALL), handle(-1), nesting(nesting_mode), moved(false)
{
}

// The pointer leads straight into the part's own array, so a write through it moves the part's
// handles. It is null only for a null part.
point3d *VOrientationEventHandler::handles(VCAMPart *part) const
{
    if (!part)
        return nullptr;
    return nesting ? part->stretch_dir : part->grading_dir;
}

// The strings match those in clamp_direction_handles(), so a drag and a clamp appear under the
// same undo label.
const char *VOrientationEventHandler::undoLabel() const
{
    return nesting ? "Nesting directions" : "Grading direction";
}

// Picks the nearest handle within 5 units and then lets motion() put it under the pointer at once.
// A press farther away still returns true, but it grabs nothing.
bool VOrientationEventHandler::press(int button, int modifiers, const point3d &p)
{
    if (button != 1 || !current_part)
        return false;
    point3d *P = handles(current_part);
    anchor_point = P[0];
    // The search starts from handle 1 and replaces it only with a strictly nearer one. When all
    // handles lie on one point, an end is therefore pulled out and the origin stays where it is.
    handle = 1;
    double d = plane_distance(p, P[1]);
    for (int j = handleCount() - 1; j >= 0; --j) {
        double dj = plane_distance(p, P[j]);
        if (dj < d) {
            handle = j;
            d = dj;
        }
    }
    if (d > 5)
        handle = -1;
    // Must come before the motion() call, which sets the flag again if the press itself shifts the
    // handle.
    moved = false;
    return motion(1, modifiers, p);
}

bool VOrientationEventHandler::motion(int button, int modifiers, const point3d &p)
{
    last_tool_button = button;
    last_tool_point = p;
    if (button != 1)
        return button != 0;
    if (!current_part || !current_model)
        return true;
    point3d *P = handles(current_part);
    point3d q = modifiers == 1 ? snap_direction_15deg(p) : p;
    if (handle == 0)
        anchor_point = P[0];
    if (handle < 0 || handle >= handleCount())
        return true;
    // Only a real change of position marks the drag and the model, so pressing exactly on a handle
    // and releasing records no undo step.
    if (std::fabs(P[handle].x - q.x) + std::fabs(P[handle].y - q.y) + std::fabs(P[handle].z - q.z) > 0) {
        P[handle] = q;
        moved = true;
        current_model->modified = true;
    }
    // Keeps the part's two unit vectors in step with the handles. Both are recomputed each time
    // because moving the origin turns both. An origin (0, 0) with an end (30, 40) has length 50
    // and gives (0.6, 0.8); an end closer than 1 gives a zero vector, which avoids dividing by
    // almost nothing.
    if (nesting && current_part->part) {
        point3d *vectors = current_part->part->rotation;
        for (int k = 0; k < 2; ++k) {
            point3d v = P[k + 1] - P[0];
            double l = std::hypot(v.x, v.y);
            vectors[k] = l < 1 ? point3d(0, 0, 0) : v / l;
        }
    }
    return true;
}

bool VOrientationEventHandler::release(int button, int modifiers, const point3d &p)
{
    bool result = VEventHandler::release(button, modifiers, p);
    // One step covers the whole drag however many motions it had. Clearing the flag afterwards
    // keeps a further release from recording it again.
    if (moved)
        record_tool_undo_step(undoLabel());
    moved = false;
    return result;
}

bool clamp_direction_handles(VCAMPart *part, bool nesting)
{
    if (!part)
        return false;
    point3d lo(0, 0, 0), hi(0, 0, 0);
    if (part->base_spart)
        part->base_spart->bounds(lo, hi);
    point3d *P = nesting ? part->stretch_dir : part->grading_dir;
    int k = nesting ? 3 : 2;
    bool any = false;
    for (int i = 0; i < k; ++i) {
        // In a box (0, 0)..(100, 50) a handle at (120, -5) goes to (100, 0). Its z is left alone.
        double x = std::min(std::max(P[i].x, lo.x), hi.x);
        double y = std::min(std::max(P[i].y, lo.y), hi.y);
        if (x != P[i].x || y != P[i].y) {
            P[i].x = x;
            P[i].y = y;
            any = true;
        }
    }
    // The unit vectors follow from the handles, by the same rule as in
    // VOrientationEventHandler::motion(), so they would be out of date if only the handles were
    // clamped.
    if (any && nesting && part->part) {
        for (int j = 0; j < 2; ++j) {
            point3d v = P[j + 1] - P[0];
            double l = std::hypot(v.x, v.y);
            part->part->rotation[j] = l < 1 ? point3d(0, 0, 0) : v / l;
        }
    }
    // An undo step belongs to current_part, so for another part the handles change but the caller
    // learns of it only from the result.
    if (any && part == current_part && current_model) {
        current_model->modified = true;
        record_tool_undo_step(nesting ? "Nesting directions" : "Grading direction");
    }
    return any;
}

// ---------------------------------------------------------------- mirror

VMirrorEventHandler::VMirrorEventHandler() : VEventHandler(GDK_DOUBLE_ARROW) {}

// The second axis point follows the pointer only in state 1. From state 2 on the axis is fixed
// while lines are being picked.
bool VMirrorEventHandler::motion(int button, int modifiers, const point3d &p)
{
    last_tool_button = button;
    last_tool_point = p;
    if (state != 1)
        return false;
    axis_second = modifiers == 1 ? snap_direction_15deg(p) : p;
    return true;
}

// Left clicks lead from state 0 (first axis point) through 1 (second point) to 2 (picking lines).
// State 2 lasts over any number of picks with the same axis, and the right button drops the tool.
bool VMirrorEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3) {
        current_handler = nullptr;
        motion(button, modifiers, p);
        return true;
    }
    motion(button, modifiers, p);
    if (button != 1 || !current_part || !current_model)
        return true;
    if (state == 0) {
        axis_first = p;
        anchor_point = p;
        state = 1;
    } else if (state == 1) {
        axis_second = modifiers == 1 ? snap_direction_15deg(p) : p;
        state = 2;
    } else if (state == 2) {
        // An axis shorter than 5 is given up at the next click, which only returns to state 0 and
        // places no point.
        if (plane_distance(axis_first, axis_second) < 5) {
            state = 0;
            return false;
        }
        // The selection is remembered before the pick. A pick on one of its lines mirrors them
        // all; a pick on another line mirrors that line alone.
        col_list lines(current_part->selection);
        VPolyline *picked = current_part->pickLine(p, prefs->pick_dist);
        if (!picked) {
            // The pick may not have added anything; the selection stays.
            return true;
        }
        // Emptied so that the copies made below become the new selection.
        current_part->selection.clear();
        if (!lines.findNode(picked)) {
            lines.clear();
            lines.append(picked);
        }
        matrix4 m = matrix4::mirror(axis_first, axis_second);
        VScaledPart *base = current_part->base_spart;
        bool added = false;
        col_node *node = lines.first;
        for (int k = 0; k < lines.count; ++k, node = node->next) {
            VPolyline *source = static_cast<VPolyline *>(node->data);
            // A part without a base size has nowhere to put a copy.
            if (!base)
                break;
            VPolyline *copy = new VPolyline(source->layer, 0, nullptr);
            *copy = *source;
            for (int i = 0; i < copy->npts; ++i)
                copy->points[i] = matrix4_transform(m, copy->points[i]);
            base->lines.append(copy);
            base->markLargestOutline();
            if (!current_part->selection.findNode(copy))
                current_part->selection.append(copy);
            added = true;
        }
        lines.clear();
        if (added)
            record_tool_undo_step("Mirror");
    } else {
        state = 0;
    }
    return true;
}

// ---------------------------------------------------------------- ruler

std::vector<ruler_tick> ruler_ticks(double g, double length_units, int max_ticks)
{
    std::vector<ruler_tick> ticks;
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(g > 0) || !std::isfinite(g))
        return ticks;
    // Fifty ticks make 10 mm or, at 0.508, one inch; the red ticks thus stand 100 mm or 10 inches
    // apart.
    const double s = length_units == 25.4 ? 0.508 : 0.2;
    // Only every stride-th tick is drawn, the stride growing tenfold (after
    // the first five-fold step) until the ruler has at most max_ticks.
    double count = std::floor(g / s);
    // The strides run 1, 5, 50, 500 and so on, so the ticks that remain are the longer ones. For
    // 500 mm there are 2500 steps, stride 5 leaves 500 of them, and with the tick at zero 501 are
    // returned.
    double stride = 1;
    while (count / stride > max_ticks)
        stride *= stride == 1 ? 5 : 10;
    for (double i = 0; i <= count; i += stride) {
        long long k = static_cast<long long>(i);
        double f = k % 50 == 0 ? 1 : k % 5 == 0 ? 0.4 : 0.05;
        // The position is multiplied out from the index, not summed up, so rounding errors do not
        // grow along the ruler.
        ticks.push_back({i * s, f, k % 500 == 0});
    }
    return ticks;
}

VRulerEventHandler::VRulerEventHandler() : VEventHandler(GDK_CENTER_PTR) {}

bool VRulerEventHandler::motion(int button, int modifiers, const point3d &p)
{
    last_tool_button = button;
    last_tool_point = p;
    if (state == 1)
        second = modifiers == 1 ? snap_direction_15deg(p) : p;
    return true;
}

// The first click sets the start and the second the end. The second also returns to state 0, in
// which the overlay draws no ruler. Callers must have checked current_part, because the first
// click clears its selection.
void VRulerEventHandler::rulerStep(int modifiers, const point3d &q)
{
    if (state == 0) {
        current_part->selection.clear();
        first = q;
        anchor_point = q;
        state = 1;
    } else {
        if (state == 1)
            second = modifiers == 1 ? snap_direction_15deg(q) : q;
        state = 0;
    }
}

bool VRulerEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3) {
        current_handler = nullptr;
        motion(button, modifiers, p);
        return true;
    }
    motion(button, modifiers, p);
    if (button != 1 || !current_part)
        return true;
    rulerStep(modifiers, p);
    return true;
}

// ---------------------------------------------------------------- grading preview

VGradingEventHandler::VGradingEventHandler()
    : first_size(0), last_size(100), table(nullptr), alignment(DBL_MAX, 0, 0)
{
}

void VGradingEventHandler::reset(int new_state)
{
    // A provisional range: clampRange() narrows it to the sizes of the table once there is one.
    first_size = -1;
    last_size = 100;
    alignment = point3d(DBL_MAX, 0, 0);
    state = new_state;
}

// Raises the lower limit and lowers the upper one, never the reverse. With a table of 34 to 46 the
// range -1..100 becomes 34..46.
void VGradingEventHandler::clampRange()
{
    if (!table)
        return;
    first_size = std::max(first_size, table->min);
    last_size = std::min(last_size, table->max);
}

// Buttons 4 and 5 step the size range, then the click goes on to the ruler logic. Without a part,
// base size or table, a release of any button ends the tool.
bool VGradingEventHandler::release(int button, int modifiers, const point3d &p)
{
    point3d q = p;
    bool aligned_click = false;
    if (current_part && current_part->base_spart && table) {
        // Button 4 lowers a limit and button 5 raises one: first_size without a modifier,
        // last_size with modifier 1. From 36..44, button 5 gives 37..44, or 36..45 with the
        // modifier. Steps that narrow the range are taken only while last_size is above
        // first_size.
        if (button == 4) {
            if (modifiers == 0)
                first_size -= 1;
            else if (modifiers == 1 && last_size > first_size)
                last_size -= 1;
        } else if (button == 5) {
            if (modifiers == 0) {
                if (last_size > first_size)
                    first_size += 1;
            } else if (modifiers == 1) {
                last_size += 1;
            }
        }
        // Takes back a step that went past the table, before the range is shown.
        clampRange();
        show_grading_range(first_size, last_size);
        if (state == 0 && button == 1) {
            aligned_click = true;
            // The click that starts the ruler is moved to the nearest point of the base outline.
            // That point serves both as the alignment and, through q, as the ruler's start.
            VPolyline *outline = current_part->base_spart->markLargestOutline();
            if (outline && outline->npts > 0) {
                outline->nearestPoint(p, q);
                alignment = q;
            } else {
                alignment = point3d(DBL_MAX, 0, 0);
            }
        }
    } else {
        current_handler = nullptr;
    }
    if (!aligned_click && button == 3)
        current_handler = nullptr;
    motion(button, modifiers, q);
    if (button == 1 && current_part)
        rulerStep(modifiers, q);
    return true;
}
