// The point and line editing tools: their event logic (the overlays are in
// tools_overlays.cpp).
#include "tools_edit.h"

#include "intl.h"

#include <cmath>

#include "cam_model.h"
#include "cam_part.h"
#include "polyline.h"
#include "shell.h"
#include "spline.h"
#include "undo_clipboard.h"


double VEditLineEventHandler::shown_selected_perimeter = 0;

// Compares the distance from p to each selected line and keeps the smallest; on a tie the line met
// first stays. Lines without points are skipped, and null comes back when nothing usable is
// selected.
VPolyline *nearest_selected_line(const point3d &p)
{
    if (!current_part || current_part->selection.count == 0)
        return nullptr;
    col_list &sel = current_part->selection;
    col_node *node = sel.cursor ? sel.cursor : sel.first;
    VPolyline *best = nullptr;
    double best_d = 0;
    for (int k = 0; k < sel.count; ++k, node = node->next) {
        VPolyline *l = static_cast<VPolyline *>(node->data);
        if (!l || l->npts < 1)
            continue;
        point3d q;
        double d = l->nearestPoint(p, q);
        if (!best || d < best_d) {
            best = l;
            best_d = d;
        }
    }
    return best;
}

void record_tool_undo_step(const char *label)
{
    // Labels are translated here, so callers pass them untranslated. An empty label must not go
    // through gettext, which answers an empty string with the catalogue header.
    record_undo_step(label && *label ? _(label) : "");
}

namespace {

double plane_distance(const point3d &a, const point3d &b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// A copy of the line that never goes into a file.
VPolyline *preview_copy(const VPolyline *line)
{
    VPolyline *copy = new VPolyline(line->layer, 0, nullptr);
    *copy = *line;
    // Set after the assignment, so that the source line's own value does not replace it.
    copy->save_flag = 0;
    return copy;
}

}  // namespace

// ---------------------------------------------------------------- edit point

VEditPointEventHandler::VEditPointEventHandler(int cursor_type)
    : VEventHandler(cursor_type), vertex_index(-1), picked_line(nullptr), preview(nullptr)
{
}

VEditPointEventHandler::~VEditPointEventHandler()
{
    // The preview is the tool's own copy; picked_line belongs to the part and is left alone.
    delete preview;
}

void VEditPointEventHandler::dropPick()
{
    picked_line = nullptr;
    delete preview;
    // Cleared after the delete, since the destructor and the next dropPick delete this pointer
    // again.
    preview = nullptr;
}

// Looks the pointer up in the selection without following it. The result is also true when no line
// was picked, so callers still have to test picked_line.
bool VEditPointEventHandler::pickStillValid()
{
    // Undo, a part change or a command may have replaced or deleted the
    // line since the last event: only a line still selected is used.
    if (picked_line && (!current_part || !current_part->selection.findNode(picked_line))) {
        dropPick();
        return false;
    }
    return true;
}

void VEditPointEventHandler::reset(int new_state)
{
    dropPick();
    state = new_state;
}

bool VEditPointEventHandler::press(int button, int modifiers, const point3d &p)
{
    anchor_point = p;
    return motion(button, modifiers, p);
}

// Puts a vertex on the picked line at the point nearest to p and returns its index. If a vertex is
// already there, within 1e-6, the line is unchanged and the given index comes back. The result is
// -1 without a line of at least two points or without a segment found.
int VEditPointEventHandler::autoInsertPoint(const point3d &p, int index)
{
    VPolyline *l = picked_line;
    if (!l || l->npts <= 1)
        return -1;
    point3d q;
    int s = -1;
    l->nearestPoint(p, q, &s);
    if (s < 0)
        return -1;
    int v = l->nearestVertex(q);
    if (v >= 0 && plane_distance(q, l->points[v]) < 1e-6)
        return index;
    // The snapshot has to precede the insertion and the re-anchoring has to follow it, so that the
    // attachments are matched against the points before and after. The undo step comes last to
    // include both.
    l->snapshotPoints();
    if (s <= l->npts)
        l->insertPoint(s, q);
    l->reanchorAttachments();
    record_tool_undo_step("Autoinsert point");
    return s;
}

bool VEditPointEventHandler::motion(int button, int modifiers, const point3d &p)
{
    // The result is not needed: a lost pick leaves picked_line null, which the next test handles.
    pickStillValid();
    if (button == 0 || !picked_line) {
        VPolyline *found = nearest_selected_line(p);
        dropPick();
        picked_line = found;
        if (found)
            preview = preview_copy(found);
        // A line picked while a button is down has no vertex yet, so the callback stays silent
        // until the pointer hovers again with no button.
        vertex_index = -1;
    }
    if (picked_line) {
        int previous_button = last_tool_button;
        bool report = true;
        if (button == 1 && modifiers == 2) {
            // Only the first event after hovering may insert. Later ones in the same drag find
            // last_tool_button at 1, so one drag adds at most one point.
            if (last_tool_button == 0)
                vertex_index = autoInsertPoint(p, vertex_index);
        } else if (button == 0) {
            vertex_index = picked_line->nearestVertex(p);
            report = false;
        }
        if (report && pick_callback && picked_line && vertex_index >= 0) {
            point3d point = p;
            // The callback gets a copy of the point and the button of the event before, from which
            // it can tell the start of a drag from its continuation.
            pick_callback(button, modifiers, &point, picked_line, vertex_index, previous_button, user_data);
        }
    }
    last_tool_button = button;
    last_tool_point = p;
    return true;
}

bool VEditPointEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3)
        current_handler = nullptr;
    motion(button, modifiers, p);
    return motion(button, modifiers, p);
}

bool VEditPointEventHandler::snapToSelectedLines()
{
    return false;
}

// ---------------------------------------------------------------- move point

VMovePointEventHandler::VMovePointEventHandler()
    : VEditPointEventHandler(2), influence(0), range_first(-1), range_last(-1), changed(false)
{
}

// Walks outwards from the vertex on both sides, adding segment lengths until the sum reaches
// influence; the vertex that reaches it is included. With influence 25, segments of 10 and vertex
// 5, the sums 10, 20, 30 give the range 2 to 8. The walk stops at the ends of the points, also on
// a closed line.
void VMovePointEventHandler::computeRange()
{
    int i = vertex_index;
    range_first = range_last = i;
    VPolyline *l = picked_line;
    if (!l || i < 0 || i >= l->npts)
        return;
    double sum = 0;
    while (range_first > 0) {
        --range_first;
        sum += plane_distance(l->points[range_first + 1], l->points[range_first]);
        if (sum >= influence)
            break;
    }
    sum = 0;
    while (range_last < l->npts - 1) {
        ++range_last;
        sum += plane_distance(l->points[range_last - 1], l->points[range_last]);
        if (sum >= influence)
            break;
    }
}

bool VMovePointEventHandler::press(int button, int modifiers, const point3d &p)
{
    pickStillValid();
    bool have_vertex = picked_line && vertex_index >= 0 && vertex_index < picked_line->npts;
    // Read before the motion call below, which can already move the vertex. It becomes the anchor
    // afterwards, so the drag is measured from where the vertex stood.
    point3d v = have_vertex ? picked_line->points[vertex_index] : point3d();
    // The press may already move the vertex: that move belongs to this
    // drag's undo step, so the flag is cleared before it, not after.
    changed = false;
    anchor_point = p;
    motion(button, modifiers, p);
    if (picked_line && vertex_index >= 0 && have_vertex)
        anchor_point = v;
    return true;
}

bool VMovePointEventHandler::motion(int button, int modifiers, const point3d &p)
{
    point3d q = modifiers == 1 ? snap_direction_15deg(p) : p;
    if (button == 1 && last_tool_button != 1 && picked_line) {
        // Taken once for each drag, before the base motion, which can insert a point and sets
        // last_tool_button to 1.
        drag_origin_points.assign(picked_line->npts > 0 ? picked_line->npts : 0, picked_line->points);
        VEditPointEventHandler::motion(button, modifiers, q);
    } else {
        VEditPointEventHandler::motion(button, modifiers, q);
        // The range follows the vertex just picked (hover) or the new
        // influence length (wheel).
        if (button == 0 || button > 2)
            computeRange();
        // Hovering and the wheel end here; only buttons 1 and 2 move points.
        if (button != 1 && button != 2)
            return true;
    }
    if (button == 1) {
        if (picked_line && vertex_index >= 0 && influence > 0 && range_last >= 0) {
            // The range was computed while hovering, so it is checked against the line again. If
            // the number of points has changed since the drag began, nothing is moved.
            if (vertex_index < picked_line->npts && range_last < picked_line->npts && range_first >= 0 &&
                drag_origin_points.count == picked_line->npts) {
                move_point_with_falloff(range_first, vertex_index, range_last, q, picked_line->points);
                if (current_model) {
                    changed = true;
                    current_model->modified = true;
                }
            }
        }
        // With an influence length, a left drag is finished here. The single vertex below moves
        // for influence 0, or for button 2 whatever the influence.
        if (influence != 0)
            return true;
    }
    if (picked_line && vertex_index >= 0 && vertex_index < picked_line->npts) {
        picked_line->points[vertex_index] = q;
        if (current_model) {
            changed = true;
            current_model->modified = true;
        }
    }
    return true;
}

bool VMovePointEventHandler::release(int button, int modifiers, const point3d &p)
{
    // The limit is tested before the step, so influence can pass it once: 59 grows to 70.8, and 16
    // shrinks to about 13.3. An influence of 0 stays 0.
    if (button == 4 && influence < 60) {
        influence *= 1.2;
        changed = false;
    } else if (button == 5 && influence > 15) {
        influence /= 1.2;
        changed = false;
    } else {
        // The release's own motion first, so that the undo step holds what
        // the user sees at the end of the drag.
        motion(button, modifiers, p);
        bool result = motion(button, modifiers, p);
        if (changed)
            record_tool_undo_step("Move point");
        changed = false;
        if (button == 3)
            current_handler = nullptr;
        return result;
    }
    // Passing the wheel button on makes motion compute the range again with the new influence.
    motion(button, modifiers, p);
    return motion(button, modifiers, p);
}

// ---------------------------------------------------------------- edit line

VEditLineEventHandler::VEditLineEventHandler(int cursor_type)
    : VEditPointEventHandler(cursor_type), end_index(-1), index_shift(0)
{
}

bool VEditLineEventHandler::press(int button, int modifiers, const point3d &p)
{
    anchor_point = p;
    return motion(button, modifiers, p);
}

// The number of distinct vertices. A closed line that repeats its first point at the end counts it
// once, so 9 stored points give 8; otherwise the index arithmetic would meet the same vertex
// twice.
int VEditLineEventHandler::ringSize() const
{
    const VPolyline *l = picked_line;
    if (!l || l->npts < 1)
        return 0;
    int n = l->npts;
    if (n > 1 && l->isClosed() && std::fabs(l->points[n - 1].x - l->points[0].x) < 1e-9 &&
        std::fabs(l->points[n - 1].y - l->points[0].y) < 1e-9 &&
        std::fabs(l->points[n - 1].z - l->points[0].z) < 1e-9)
        --n;
    return n;
}

// Turns an index in the tool's shifted numbering into one of the line's points. With a ring of 8
// and a shift of 4, tool index 2 is line index 6. The extra + n is needed because % keeps the sign
// of a negative number. Negative indices pass through unchanged.
int VEditLineEventHandler::lineIndex(int tool_index) const
{
    int n = ringSize();
    if (tool_index < 0 || n == 0 || index_shift == 0)
        return tool_index;
    return ((tool_index - index_shift) % n + n) % n;
}

// The inverse of lineIndex: with the same ring and shift, line index 6 becomes tool index 2.
int VEditLineEventHandler::toolIndex(int line_index) const
{
    int n = ringSize();
    if (line_index < 0 || n == 0 || index_shift == 0)
        return line_index;
    return ((line_index + index_shift) % n + n) % n;
}

bool VEditLineEventHandler::motion(int button, int modifiers, const point3d &p)
{
    last_tool_button = button;
    last_tool_point = p;
    if (!pickStillValid() && state == 1) {
        // The line went while its range was being marked: start again.
        state = 0;
    }
    // Until the first click the tool follows the pointer from line to line, and any range or shift
    // left from before is dropped.
    if (state == 0) {
        VPolyline *found = nearest_selected_line(p);
        if (found != picked_line)
            dropPick();
        picked_line = found;
        vertex_index = -1;
        end_index = -1;
        index_shift = 0;
    }
    if (!picked_line)
        return true;
    if (state == 0) {
        vertex_index = picked_line->nearestVertex(p);
    } else if (state == 1) {
        // The previous end is kept to notice a jump across the line's start, which shows only as a
        // leap between low and high indices.
        int e0 = end_index;
        int n = ringSize();
        int v = picked_line->nearestVertex(p);
        if (v >= n)
            v = 0;  // the repeated closing point is the start
        end_index = toolIndex(v);
        if (end_index >= 0 && picked_line->isClosed() && !(picked_line->flags & LINE_FROZEN_ENTRY) && n >= 2) {
            // With 16 vertices, start 12 and the end moving from 15 to 1, the pointer crossed the
            // start forwards. The shift of 8 turns 12 into 4 and 1 into 9, so the range is the
            // ascending run 4 to 9 instead of nearly the whole line.
            bool forwards = end_index <= n / 8 && e0 >= 7 * n / 8 && vertex_index > n / 2;
            bool backwards = e0 <= n / 8 && end_index >= 7 * n / 8 && vertex_index < n / 2;
            if (forwards || backwards) {
                // Renumber as if the line's middle vertex were its start; the
                // line itself stays as it is until the range is committed.
                int shift = (n - n / 2) % n;
                index_shift = (index_shift + shift) % n;
                vertex_index = (vertex_index + shift) % n;
                end_index = (end_index + shift) % n;
            }
        }
    }
    return true;
}

void VEditLineEventHandler::commitRenumbering()
{
    if (!picked_line || index_shift == 0) {
        index_shift = 0;
        return;
    }
    // All three are converted before index_shift is cleared, because lineIndex depends on it.
    int first = lineIndex(vertex_index), end = lineIndex(end_index);
    int start = lineIndex(0);
    index_shift = 0;
    int shift = picked_line->recirculate(start);
    int n = picked_line->npts;
    if (n > 0) {
        vertex_index = first >= 0 ? ((first + shift) % n + n) % n : first;
        end_index = end >= 0 ? ((end + shift) % n + n) % n : end;
    }
    // The step is recorded only if recirculate really moved the points.
    if (shift != 0)
        record_tool_undo_step("Move start point");
}

bool VEditLineEventHandler::release(int button, int modifiers, const point3d &p)
{
    if (button == 3)
        current_handler = nullptr;
    motion(button, modifiers, p);
    motion(button, modifiers, p);
    if (state == 0) {
        // The first click fixes vertex_index as the range's start; with modifier 2 it puts a new
        // vertex there first.
        if (button == 1 && modifiers == 2)
            vertex_index = autoInsertPoint(p, vertex_index);
        state = 1;
        return true;
    }
    if (state == 1) {
        if (button > 3) {
            // A wheel step changes no line: the range stays as it is, its
            // renumbering still pending.
            return true;
        }
        if (button == 3 || (index_shift != 0 && (button != 1 || !pick_callback))) {
            // The middle button cancels: no command runs.  A range across
            // the start of a closed line goes to its command on a left
            // click only; a right click, or a tool without a command,
            // discards it and the line's start stays where it is.
            state = 0;
            dropPick();
            return true;
        }
        // Must come before the insertion and the callback, which both use the line's own indices.
        // Afterwards the tool's numbering and the line's are the same.
        commitRenumbering();
        if (picked_line && button == 1 && modifiers == 2) {
            int n = picked_line->npts;
            end_index = autoInsertPoint(p, end_index);
            // A point inserted at or before the range's start pushes that start up by one: with
            // the start at 7 and a new point at 4, the start becomes 8.
            if (picked_line->npts > n && vertex_index >= end_index)
                ++vertex_index;
        }
        if (pick_callback && picked_line) {
            point3d point = p;
            pick_callback(button, modifiers, &point, picked_line, vertex_index, end_index, user_data);
        }
        state = 0;
        dropPick();
        return true;
    }
    state = 0;
    dropPick();
    return true;
}

// Copies the marked range, both ends included, into a new array that the caller must release with
// delete[]. On false, n is 0 and points is null.
bool VEditLineEventHandler::rangePoints(int &n, point3d *&points) const
{
    n = 0;
    points = nullptr;
    int ring = ringSize();
    if (!picked_line || vertex_index < 0 || end_index < 0 || vertex_index >= ring || end_index >= ring)
        return false;
    int lo = std::min(vertex_index, end_index), hi = std::max(vertex_index, end_index);
    n = hi - lo + 1;
    points = new point3d[n];
    // Reading through lineIndex lets a range cross the line's start before it is committed. With
    // 16 vertices and a shift of 8, tool indices 4 to 9 read line points 12 to 15, then 0 and 1.
    for (int k = 0; k < n; ++k)
        points[k] = picked_line->points[lineIndex(lo + k)];
    return true;
}
