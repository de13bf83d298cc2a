// Point editing: dragging, inserting, adding and removing vertices, the
// middle point of a range, smoothing a range and blending whole lines.
#include <cmath>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "edit_commands.h"
#include "geometry.h"
#include "intl.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// The press of a vertex tool: left button, first event of the press, a
// picked vertex of a line.
VPolyline *vertex_press(int button, void *line, int vertex, int previous)
{
    if (button != 1 || previous != 0 || !pick_context_ok(line, vertex, 0, true))
        return nullptr;
    VPolyline *l = static_cast<VPolyline *>(line);
    // An empty line is accepted whatever the vertex, so the inserting callbacks can give it a
    // first point.
    return vertex < l->npts || l->npts == 0 ? l : nullptr;
}

// The arming of the vertex and smoothing tools: a selected line, else the
// tool is cancelled and "No lines selected !" shown.
bool lines_to_edit()
{
    if (current_part && current_part->selection.count > 0)
        return true;
    set_current_handler(nullptr, nullptr, false);
    command_error("No lines selected !");
    return false;
}

}  // namespace

void insert_point_pick_cb(int button, int, point3d *point, void *line, int vertex, int previous, void *)
{
    VPolyline *l = vertex_press(button, line, vertex, previous);
    if (l && point) {
        // With fewer than two points there is no segment to insert into, so the clicked point
        // itself is appended.
        if (l->npts < 2) {
            l->insertPoint(l->npts, *point);
            commit_undo_step(N_("Insert"));
        } else {
            point3d nearest;
            int segment = -1;
            l->nearestPoint(*point, nearest, &segment);
            if (segment >= 0 && segment <= l->npts) {
                // The snapshot must precede the insertion and the reanchoring must follow it, so
                // that attachments are matched from the old points to the new ones. The inserted
                // point is the nearest one on the line, not the click.
                l->snapshotPoints();
                l->insertPoint(segment, nearest);
                l->reanchorAttachments();
                commit_undo_step(N_("Insert"));
            }
        }
    }
    // Redraws even when the press was refused or changed nothing.
    queue_canvas_redraw();
}

// Adds the clicked point next to the picked vertex, on the side the click is nearer to. user_data,
// when given, is the tool's picked vertex index, updated so that it names the new point.
void add_point_pick_cb(int button, int, point3d *point, void *line, int vertex, int previous, void *user_data)
{
    VPolyline *l = vertex_press(button, line, vertex, previous);
    if (!l || !point)
        return;
    int *picked = static_cast<int *>(user_data);
    int n = l->npts;
    // At the last vertex the line grows from its end: with 5 points and vertex 4 picked, the new
    // point gets index 5 and so does picked.
    if (n <= 1 || vertex >= n - 1) {
        l->insertPoint(n, *point);
        if (picked)
            *picked = n;
    } else {
        point3d nearest;
        int segment = -1;
        l->nearestPoint(*point, nearest, &segment);
        // Segment i ends at vertex i, so a segment above the vertex means the click is on the far
        // side. With vertex 2 and segment 3 the point goes in at 3; with segment 2 it goes in at
        // 2. Vertex 0 always takes the other branch, which extends the line at its start.
        if (vertex > 0 && segment > vertex) {
            l->insertPoint(vertex + 1, *point);
            if (picked)
                *picked = vertex + 1;
        } else {
            // The new point takes over the index of the picked vertex, so picked is already right
            // and is not written.
            l->insertPoint(vertex, *point);
        }
    }
    commit_undo_step(N_("Add Points"));
    queue_canvas_redraw();
}

void remove_point_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *)
{
    VPolyline *l = vertex_press(button, line, vertex, previous);
    // A refused removal leaves no undo step.
    if (l && l->removePoint(vertex))
        commit_undo_step(N_("Remove Point"));
    queue_canvas_redraw();
}

void insert_middle_point_pick_cb(int button, int, point3d *, void *line, int first, int second, void *)
{
    if (button != 1 || !pick_context_ok(line, first, second, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    // The same vertex twice is no range: a copy of the vertex would only
    // double it.
    if (first == second || first >= l->npts || second >= l->npts)
        return;
    // The count is compared afterwards to learn whether a point was really added; without one no
    // undo step is made.
    int before = l->npts;
    l->snapshotPoints();
    l->insertMiddlePoint(first, second);
    l->reanchorAttachments();
    if (l->npts != before)
        commit_undo_step(N_("Insert middle"));
    queue_canvas_redraw();
}

void smooth_line_pick_cb(int button, int modifiers, point3d *, void *line, int first, int second, void *)
{
    // Any mouse button; a wheel step never changes a line.
    if (button < 1 || button > 3 || !pick_context_ok(line, first, second, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    if (first == second || first >= l->npts || second >= l->npts)
        return;
    // The two low modifier bits give a strength from 1 to 4: none set gives 1, both set give 3 + 1
    // = 4.
    int strength = (modifiers & 3) + 1;
    // Smoothing runs first because first and second index the points as picked, and the thinning
    // below shifts those indices. The snapshot is taken between the two, so reanchoring starts
    // from the smoothed points.
    l->smoothRange(first, second, strength);
    l->snapshotPoints();
    int n = l->npts;
    // Both thinning calls work in place and lower n, so npts must be set from it before the line
    // is used again.
    remove_close_points(n, l->points, l->isClosed(), 0.002);
    // The tolerance is a tenth of the filter distance, so 0.5 gives 0.05; without preferences it
    // is 0.
    simplify_points(n, l->points, (prefs ? prefs->filter_dist : 0) / 10, 0.8830222216, 1e12);
    l->npts = n;
    l->reanchorAttachments();
    commit_undo_step(N_("Smooth"));
    queue_canvas_redraw();
}

void on_edit_point_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_move_point_tool();
    if (!lines_to_edit())
        return;
    // Set at each arming: 30 for dragging points here, 0 for the tool that adds points.
    set_move_point_influence(tool, 30);
    arm_tool(tool, nullptr, nullptr, "edit_points_button");
}

void on_insert_points_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_point_tool();
    if (lines_to_edit())
        arm_tool(tool, insert_point_pick_cb, nullptr, "insert_point_button");
}

void on_add_points_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_move_point_tool();
    if (!lines_to_edit())
        return;
    set_move_point_influence(tool, 0);
    // The callback gets a pointer into the tool itself, so the point it has just added becomes the
    // one the tool holds.
    arm_tool(tool, add_point_pick_cb, move_point_picked_vertex(tool), "add_point_button");
}

void on_remove_points_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_point_tool();
    if (lines_to_edit())
        arm_tool(tool, remove_point_pick_cb, nullptr, "remove_point_button");
}

void on_mi_ddle_point_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_line_tool();
    // Needs check_single_line to pass, where the other vertex tools accept any number of selected
    // lines.
    if (check_single_line())
        arm_tool(tool, insert_middle_point_pick_cb, nullptr, nullptr);
}

void on_smooth_line_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_line_tool();
    if (lines_to_edit())
        arm_tool(tool, smooth_line_pick_cb, nullptr, "smooth_line_button");
}

void on_blend_line_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    // Works through a copy of the selection, so the walk does not depend on the part's own list.
    col_list selection(current_part->selection);
    col_node *node = selection.first;
    for (int i = 0; i < selection.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->smooth();
    selection.clear();
    // Marked as modified before the single undo step that covers all the blended lines.
    if (current_model)
        current_model->modified = true;
    commit_undo_step(N_("Blend Lines"));
}
