// Line constructions: construction marks, one-shot attraction, extending,
// trimming, cutting and extending ends, closing with a border or a mirror,
// and margins.
#include <cmath>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "current_part_ops.h"
#include "draw_part.h"
#include "edit_commands.h"
#include "geometry.h"
#include "intl.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "statusbar.h"

namespace {

// The lengths of the cut and extend-by-distance commands for the run (mm).
double cut_length = 1.0;
// Lives at file scope because arm_tool is handed its address: the pick callback reads the length
// at each click, long after the menu handler has returned. The same holds for cut_length and
// margin_distance.
double extension_length = 1.0;
// The margin the armed range tool uses (mm).
double margin_distance = 0;

// The tools' mouse buttons: left and right.  A wheel step never changes a
// line, and the middle button cancels the tool before any callback.
bool mouse_click(int button)
{
    return button == 1 || button == 2;
}

// The new mark belongs to the caller, who has to put it in a list of the part, as nothing here
// keeps or frees it. points must hold at least n entries.
VPolyline *new_mark(int n, const point3d *points)
{
    auto *mark = new VPolyline(6, n, points);
    mark->flags = 0;
    return mark;
}

// Needs a current_part, which the callers have checked. It commits no undo step, so each caller
// does that after it.
void append_mark(const point3d &p)
{
    point3d at(p.x, p.y, p.z);
    current_part->aux_lines.append(new_mark(1, &at));
}

// The line under the click (any visible line of the part), or null.
VPolyline *picked_line(const point3d &p, double factor)
{
    if (!current_model || !current_part)
        return nullptr;
    // factor widens the pick distance for commands that need it: with pick_dist 3,
    // close_with_border_pick_cb passes 2 and reaches 6. Without preferences the distance is 1
    // times factor.
    return current_part->pickLine(p, (prefs ? prefs->pick_dist : 1) * factor);
}

bool model_part_lines()
{
    // A missing model or part is reported with the same message as an empty selection, so callers
    // just return on false. After true, current_part may be used without another test.
    if (current_model && current_part && current_part->selection.count > 0)
        return true;
    command_error("No lines selected !");
    return false;
}

// The cut and extend-by-distance prompts: the value is remembered before
// it is tested.
bool ask_end_length(const char *prompt, double &remembered)
{
    if (!model_part_lines())
        return false;
    // The remembered length is in mm, the prompt in the user's unit. With a factor of 25.4, a
    // remembered 50.8 is offered as 2, and an answer of 3 is stored as 76.2.
    double units = length_unit_factor();
    double value = 0;
    if (!ask_number(prompt, remembered / units, &value))
        return false;
    remembered = value * units;
    // Written as a negated test so that a NaN is refused too, which "remembered <= 0" would let
    // through. A refused value stays remembered and is offered at the next prompt.
    if (!(remembered > 0)) {
        command_error("Invalid distance !");
        return false;
    }
    return true;
}

// Cuts or extends the nearer end of the open line under the click.
void change_end(int button, const point3d *point, double length, void (VPolyline::*change)(int, double),
                const char *label, const char *refusal)
{
    if (!mouse_click(button) || !point)
        return;
    // A click that hits no line is ignored and leaves the tool armed, so the user can simply try
    // again.
    VPolyline *line = picked_line(*point, 1);
    if (!line)
        return;
    // A closed line has no end to move and a single point has no direction. This is the one
    // outcome that disarms the tool; after a successful change it is left armed for further ends.
    if (line->isClosed() || line->npts <= 1) {
        command_error(refusal);
        disarm_tool();
        return;
    }
    (line->*change)(nearer_end(line, *point), length);
    // Reached only after the line was changed, so the refusals above leave no empty step in the
    // undo history.
    commit_undo_step(label);
    show_selection_info();
    queue_canvas_redraw();
}

}  // namespace

// Joins the x/y boxes of the selected lines. min and max are written only when the result is true;
// with no part, no selection or only lines without points they keep what the caller had in them.
bool selection_box(point3d &min, point3d &max)
{
    bool any = false;
    if (!current_part)
        return false;
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next) {
        const VPolyline *line = static_cast<const VPolyline *>(node->data);
        if (!line->points || line->npts <= 0)
            continue;
        point3d lo, hi;
        bounding_box(line->npts, line->points, lo, hi);
        if (!any) {
            // The first usable line sets the whole corner points, z included; later lines widen x
            // and y only. The z of the result is therefore that of the first line and not a range
            // over the selection.
            min = lo;
            max = hi;
            any = true;
        } else {
            min.x = std::min(min.x, lo.x);
            min.y = std::min(min.y, lo.y);
            max.x = std::max(max.x, hi.x);
            max.y = std::max(max.y, hi.y);
        }
    }
    return any;
}

// Answers a point index, 0 or npts - 1, by distance in x and y. For 5 points running from (0,0) to
// (10,0), a click at (7,0) is 7 from the first and 3 from the last and gives 4; a tie at (5,0)
// gives 0, as does a line with fewer than two points.
int nearer_end(const VPolyline *line, const point3d &p)
{
    if (!line || !line->points || line->npts <= 1)
        return 0;
    const point3d &a = line->points[0];
    const point3d &b = line->points[line->npts - 1];
    double to_first = std::hypot(p.x - a.x, p.y - a.y);
    double to_last = std::hypot(p.x - b.x, p.y - b.y);
    return to_first > to_last ? line->npts - 1 : 0;
}

void on_mark_center_activate(GtkMenuItem *, gpointer)
{
    if (!model_part_lines())
        return;
    point3d lo, hi;
    if (!selection_box(lo, hi))
        return;
    // This is the middle of the joint box, not the mean of the lines' own centers: boxes spanning
    // 0 to 10 and 20 to 40 in x give 20, where the mean of the centers would be 17.5.
    append_mark(point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0));
    commit_undo_step(N_("Mark center"));
}

void on_mark_quadrants_activate(GtkMenuItem *, gpointer)
{
    if (!model_part_lines())
        return;
    point3d lo, hi;
    if (!selection_box(lo, hi))
        return;
    double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    // The box has to be measured before this, since selection_box reads the selection. Clearing it
    // leaves just the two new marks selected at the end.
    current_part->selection.clear();
    // Each axis reaches 1e-6 beyond the box on both sides, so a box without width or height still
    // gives marks with two distinct points. For (0,0) to (10,4) the horizontal mark runs at y = 2
    // from just below 0 to just above 10.
    point3d horizontal[2] = {point3d(lo.x - 1e-6, cy, 0), point3d(hi.x + 1e-6, cy, 0)};
    point3d vertical[2] = {point3d(cx, lo.y - 1e-6, 0), point3d(cx, hi.y + 1e-6, 0)};
    for (const point3d *axis : {horizontal, vertical}) {
        VPolyline *mark = new_mark(2, axis);
        current_part->aux_lines.append(mark);
        // The same mark is in aux_lines and in the selection, so a change made through the one is
        // seen through the other.
        current_part->selection.append(mark);
    }
    commit_undo_step(N_("Mark quadrants"));
}

void mark_intersection_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (!mouse_click(button) || !point || !pick_context_ok(nullptr, -1, -1, false))
        return;
    point3d at;
    // The value returned decides whether an intersection counts as found: from 10 upwards it is
    // refused and the point in at is not used.
    if (snap_to_intersection(*point, at) < 10) {
        append_mark(at);
        commit_undo_step(N_("Mark interseption"));
    } else {
        command_error("Interseption not found !");
    }
    // Hit or miss, the tool ends after one accepted click; only clicks turned away by the first
    // test leave it armed.
    disarm_tool();
    queue_canvas_redraw();
}

void on_mark_intersection_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_model || !current_part) {
        command_error("No lines selected !");
        return;
    }
    arm_tool(&tool, mark_intersection_pick_cb, nullptr, nullptr);
    // The callback searches for the intersection itself from the clicked point. The flag is set
    // after arm_tool, as in on_close_with_border_activate; keep that order.
    tool_snap_enabled = false;
}

void mark_middle_point_pick_cb(int button, int, point3d *, void *line, int first, int second, void *)
{
    if (!mouse_click(button) || !pick_context_ok(line, first, second, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    // Both indices are checked against the line's present point count before they are used. When
    // they do not fit, no mark is made, but the tool is still disarmed.
    if (l->npts > 1 && first < l->npts && second < l->npts) {
        // Equal indices name no stretch of the line, so the whole line is taken: with 5 points, 2
        // and 2 become 0 and 4.
        if (first == second) {
            first = 0;
            second = l->npts - 1;
        }
        point3d middle;
        l->middlePoint(middle, first, second);
        append_mark(middle);
        commit_undo_step(N_("Mark middle"));
    }
    disarm_tool();
    queue_canvas_redraw();
}

void on_mark_middle_point_activate(GtkMenuItem *, gpointer)
{
    // Made on the first activation and reused by later ones, so repeated use of the command does
    // not create more tools.
    static VEventHandler *tool = make_edit_line_tool();
    if (!current_model || !current_part) {
        command_error("No lines selected !");
        return;
    }
    arm_tool(tool, mark_middle_point_pick_cb, nullptr, nullptr);
}

void on_attract_to_center_activate(GtkMenuItem *, gpointer)
{
    // The two attraction flags exclude each other: choosing one always clears the other, so the
    // later choice wins. No line is changed and no undo step made here.
    attract_center_pending = true;
    attract_intersection_pending = false;
}

void on_attract_to_interseption_activate(GtkMenuItem *, gpointer)
{
    attract_intersection_pending = true;
    attract_center_pending = false;
}

void extend_to_line_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (!mouse_click(button) || !point)
        return;
    VPolyline *line = picked_line(*point, 1);
    if (!line || line->isClosed() || line->npts < 2)
        return;
    // The targets are the lines selected at the moment of the click, not those selected when the
    // tool was armed. The tool stays armed either way, so several ends can be extended in turn.
    if (line->extendToLines(nearer_end(line, *point), current_part->selection)) {
        commit_undo_step(N_("Extend"));
        queue_canvas_redraw();
    } else {
        command_error("Cannot extend line !");
    }
}

void on_extend_line_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_model || !current_part || current_part->selection.count == 0) {
        command_error("Must select target lines before pointing at the line edges you want to extend !");
        return;
    }
    arm_tool(&tool, extend_to_line_pick_cb, nullptr, nullptr);
}

void trim_line_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (!mouse_click(button) || !point)
        return;
    VPolyline *line = picked_line(*point, 1);
    if (!line || line->npts < 2)
        return;
    // The cutting edges are read from a copy: trimming a selected line
    // replaces it in the part.
    col_list cutting(current_part->selection);
    bool cut = trim_line(line, *point, cutting);
    // line may have been replaced in the part by now, so it must not be used from here on; only
    // the result in cut is.
    cutting.clear();
    if (cut) {
        commit_undo_step(N_("Trim"));
        queue_canvas_redraw();
    } else {
        command_error("Cannot trim line !");
    }
}

void on_trim_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_model || !current_part || current_part->selection.count == 0) {
        command_error("Must select the cutting edges before pointing at segments you want to cut !");
        return;
    }
    arm_tool(&tool, trim_line_pick_cb, nullptr, nullptr);
}

void cut_line_at_distance_pick_cb(int button, int, point3d *point, void *, int, int, void *user_data)
{
    // user_data is the address of cut_length, given when the tool was armed. change_end does the
    // rest, with VPolyline::cutLength as the operation; the extend callback below differs only in
    // operation and texts.
    if (user_data)
        change_end(button, point, *static_cast<double *>(user_data), &VPolyline::cutLength, N_("Cut line"),
                   "Unable to cut closed lines / single points.");
}

void extend_line_by_distance_pick_cb(int button, int, point3d *point, void *, int, int, void *user_data)
{
    if (user_data)
        change_end(button, point, *static_cast<double *>(user_data), &VPolyline::extendEnd, N_("Extend line"),
                   "Unable to extend closed lines / single points.");
}

void on_cut_line_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    // The tool is armed only with a length above zero; cancelling the prompt or entering an
    // invalid value arms nothing.
    if (ask_end_length(_("Cut lenght ?"), cut_length))
        arm_tool(&tool, cut_line_at_distance_pick_cb, &cut_length, nullptr);
}

void on_extend_distance_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (ask_end_length(_("Extension lenght ?"), extension_length))
        arm_tool(&tool, extend_line_by_distance_pick_cb, &extension_length, nullptr);
}

void close_with_border_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    // The count is tested again at the click because the selection can change after arming, and
    // first_selected_line is to give the one border.
    if (!mouse_click(button) || !point || !current_model || !current_part || current_part->selection.count != 1)
        return;
    VPolyline *border = first_selected_line();
    VPolyline *line = picked_line(*point, 2);
    // The border cannot close itself, and a closed line or single point has nothing to close. Such
    // clicks keep the tool armed, whereas a real attempt ends it even when it fails.
    if (!line || line == border || line->isClosed() || line->npts <= 1)
        return;
    if (line->closeWithBorder(*point, border)) {
        commit_undo_step(N_("Close w/ border"));
        queue_canvas_redraw();
    } else {
        command_error("Cannot close border !");
    }
    disarm_tool();
}

void on_close_with_border_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_model || !current_part || current_part->selection.count != 1) {
        command_error("You must select the target border before you select the other line !");
        return;
    }
    arm_tool(&tool, close_with_border_pick_cb, nullptr, nullptr);
    tool_snap_enabled = false;
}

void on_close_with_mirror_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !check_single_line())
        return;
    VPolyline *line = first_selected_line();
    // An open line with at least 3 points is required; the line is changed directly, without a
    // tool or a click.
    if (line->isClosed() || line->npts < 3) {
        command_error("Invalid line (closed on number of points < 3)");
        return;
    }
    if (line->closeWithMirror())
        commit_undo_step(N_("Close w/ Mirror"));
    else
        command_error("Error closing line with it's mirror !");
}

void add_margin_pick_cb(int button, int, point3d *, void *line, int first, int second, void *user_data)
{
    // Left button only, unlike the other picks here, which go through mouse_click and take the
    // right one too.
    if (button != 1 || !user_data || !pick_context_ok(line, first, second, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    if (l->npts <= 1 || first >= l->npts || second >= l->npts)
        return;
    // As for the middle mark, equal indices stand for the whole line, from 0 to npts - 1.
    if (first == second) {
        first = 0;
        second = l->npts - 1;
    }
    if (add_margin(l, first, second, *static_cast<double *>(user_data)))
        commit_undo_step(N_("Margin"));
    else
        command_error("Insuficient number of points !");
    queue_canvas_redraw();
}

void on_add_margin_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_line_tool();
    if (!prefs || !model_part_lines())
        return;
    double units = length_unit_factor();
    double value = 0;
    if (!ask_number(_("Margin distance ?"), prefs->def_margin_dist / units, &value))
        return;
    prefs->def_margin_dist = value * units;
    // The armed tool gets the address of this copy rather than of the preference, so a later
    // change to def_margin_dist does not alter the margin of a tool already in use.
    margin_distance = prefs->def_margin_dist;
    arm_tool(tool, add_margin_pick_cb, &margin_distance, nullptr);
}
