// Parallel lines (at a distance from a dialog, or through a clicked point),
// perpendicular lines and tangent lines at a vertex.
#include <gdk/gdk.h>

#include <cmath>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "current_part_ops.h"
#include "geometry.h"
#include "intl.h"
#include "mark_dialogs.h"
#include "marks.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

// Menu handlers check the selection, get a length from a dialog, a prompt or the click itself, and
// arm a pick tool with a callback and a pointer to that length. Each later pick runs the callback,
// which checks the pick, has geometry added to the picked line and commits an undo step only if
// that worked. Because the callback reads the length through the pointer, the distance and armed
// lengths live at file scope and must outlast the arming.
GtkWidget *parallel_dialog = nullptr;

double parallel_signed_distance = 0;
double perpendicular_length = 1.0;
double tangent_length = 1.0;

namespace {

const char parallel_open_missing[] = "Cannot find parallel_dialog widgets !";
const char parallel_ok_missing[] = "Cannot find parallel_dialog spinbuttons !";

// Passed to show_length when the dialog opens and to read_length on OK, so both calls must use
// this same object.
shown_length parallel_shown;

// The lengths the armed perpendicular and tangent tools use: the last
// accepted ones (a refused length is remembered for the next prompt but
// never reaches a tool that is still armed).
double perpendicular_armed = 1.0;
double tangent_armed = 1.0;

void arm_pick_tool(VEventHandler *tool, pick_callback callback, void *values, const char *button_name)
{
    // The cursor is set before arming, and a null tool skips only this step.
    if (tool)
        tool->cursor = GDK_ARROW;
    arm_tool(tool, callback, values, button_name);
}

// The line of a vertex pick that may act: the left press at a vertex of a
// line of more than one point.
VPolyline *vertex_pick(int button, void *line, int vertex, int previous)
{
    if (button != 1 || previous != 0 || !pick_context_ok(line, vertex, 0, true))
        return nullptr;
    VPolyline *l = static_cast<VPolyline *>(line);
    return l->points && l->npts > 1 && vertex < l->npts ? l : nullptr;
}

// Asks for the perpendicular or tangent length; true when the tool may be
// armed.
bool ask_construction_length(const char *prompt, double &remembered, double &armed)
{
    // An empty selection also cancels the running tool, so no earlier tool stays active behind the
    // error message.
    if (!current_part || current_part->selection.count == 0) {
        set_current_handler(nullptr, nullptr, false);
        command_error("No lines selected !");
        return false;
    }
    double length = 0;
    if (!ask_length(prompt, remembered, &length))
        return false;
    remembered = length;
    // The negated test also refuses NaN, for which every comparison is false. Entering 0 with 1.0
    // armed leaves remembered at 0 and armed at 1.0.
    if (!(length >= 1e-6)) {
        command_error("Invalid line length !");
        return false;
    }
    armed = length;
    return true;
}

}  // namespace

// Returns the message to show, or null when the distance is accepted. Zero passes and NaN does
// not; the side is chosen apart from this value, so a negative number is refused.
const char *check_parallel_distance(double distance)
{
    return distance >= 0 ? nullptr : "Invalid distance !";
}

// Gives -1 or 1 for the side of the line the click lies on, and 0 when no side can be told: no
// points, a single point, or a click closer than 1e-6. The distance is stored through
// plane_distance even when the side is 0, and is 0 for a line without points.
int click_side(const VPolyline *line, const point3d &click, double *plane_distance)
{
    if (plane_distance)
        *plane_distance = 0;
    if (!line || !line->points || line->npts < 1)
        return 0;
    point3d on;
    int i = -1;
    double d = line->nearestPoint(click, on, &i);
    if (plane_distance)
        *plane_distance = d;
    int n = line->npts;
    if (!(d >= 1e-6) || i < 0 || n < 2)
        return 0;
    const point3d *p = line->points;
    point3d a, b;
    // Index i names the segment from point i-1 to point i, so index 0 has no segment of its own.
    // On a closed line of 4 points with distinct ends it means p[3] to p[0]; otherwise it is
    // raised to 1, giving p[0] to p[1].
    if (i == 0 && line->isClosed() && !points_equal(p[0], p[n - 1])) {
        // Nearest to the closing segment (or to the start it ends at).
        a = p[n - 1];
        b = p[0];
    } else {
        if (i == 0)
            i = 1;
        if (i >= n)
            i = n - 1;
        a = p[i - 1];
        b = p[i];
    }
    // A positive cross product of the segment direction and the click offset gives -1. A click on
    // the extension of the segment has a cross product of 0 and falls to 1.
    return cross2(b - a, click - a) > 0 ? -1 : 1;
}

// Serves both parallel commands. With user_data the signed distance is read from it; with null the
// click supplies distance and side, so 2.5 away on side -1 becomes -2.5.
void parallel_line_pick_cb(int button, int, point3d *point, void *line, int first, int second, void *user_data)
{
    if (button != 1 || !pick_context_ok(line, first, second, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    int n = l->npts;
    if (!l->points || n <= 1 || first >= n || second >= n)
        return;
    double distance;
    if (user_data) {
        distance = *static_cast<double *>(user_data);
    } else {
        double plane = 0;
        int side = point ? click_side(l, *point, &plane) : 0;
        distance = plane * side;
        // Only the click variant refuses 0, which here means a missing point or a click on the
        // line. The tool stays armed for another try.
        if (distance == 0) {
            command_error("Please select one side !");
            return;
        }
    }
    // Picking the same vertex twice stands for the whole line, so with 6 points the range becomes
    // 0 to 5.
    if (first == second) {
        first = 0;
        second = n - 1;
    }
    if (add_parallel_line(l, first, second, distance))
        commit_undo_step(N_("Parallel"));
    else
        command_error("Insuficient number of points !");
    queue_canvas_redraw();
}

void perpendicular_line_pick_cb(int button, int, point3d *point, void *line, int vertex, int previous,
                                void *user_data)
{
    VPolyline *l = vertex_pick(button, line, vertex, previous);
    if (!l || !user_data)
        return;
    // Without a click point the vertex itself is passed as the side point.
    point3d side = point ? *point : l->points[vertex];
    if (add_perpendicular_line(l, vertex, side, *static_cast<double *>(user_data))) {
        commit_undo_step(N_("Perpendicular"));
        queue_canvas_redraw();
    } else {
        // Unlike a failed parallel, a failure here also disarms the tool, so the next pick does
        // not repeat it.
        command_error("Cannot create perpendicular line !");
        disarm_tool();
    }
}

void tangent_line_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *user_data)
{
    VPolyline *l = vertex_pick(button, line, vertex, previous);
    if (!l || !user_data)
        return;
    // The armed value is the whole length and half of it is passed on: 30 becomes 15.
    if (add_tangent_line(l, vertex, *static_cast<double *>(user_data) / 2)) {
        commit_undo_step(N_("Tangent"));
        queue_canvas_redraw();
    } else {
        command_error("Cannot create tangent line !");
        disarm_tool();
    }
}

void on_parallel_line_activate(GtkMenuItem *, gpointer)
{
    // Cancelled before the checks, so the previous tool is off while the dialog is open and also
    // when the command is refused.
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected() || !prefs)
        return;
    GtkWidget *dialog = kept_dialog(&parallel_dialog, create_parallel_dialog);
    GtkWidget *distance = dialog_widget(dialog, "distance_spinbutton", parallel_open_missing);
    set_unit_labels(dialog, parallel_open_missing, "units", nullptr);
    show_length(distance, prefs->def_parallel_dist, parallel_shown);
    gtk_editable_select_region(GTK_EDITABLE(distance), 0, -1);
    show_kept_dialog(dialog);
}

void on_button24_clicked(GtkButton *, gpointer)
{
    if (!parallel_dialog)
        return;
    // Hiding keeps the dialog and its widgets alive, so the values can still be read below.
    gtk_widget_hide(parallel_dialog);
    double distance =
        read_length(dialog_widget(parallel_dialog, "distance_spinbutton", parallel_ok_missing), parallel_shown);
    GtkWidget *inside = dialog_widget(parallel_dialog, "inside_checkbutton", parallel_ok_missing);
    if (const char *refused = check_parallel_distance(distance)) {
        command_error(refused);
        return;
    }
    if (!prefs)
        return;
    // The default is stored without a sign; the inside choice affects only
    // parallel_signed_distance, where 5 becomes -5.
    prefs->def_parallel_dist = distance;
    bool in = GTK_IS_TOGGLE_BUTTON(inside) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inside));
    parallel_signed_distance = in ? -distance : distance;
    static VEventHandler *tool = make_edit_line_tool();
    arm_pick_tool(tool, parallel_line_pick_cb, &parallel_signed_distance, "parallel_button");
}

void on_parallel_over_point_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    static VEventHandler *tool = make_edit_line_tool();
    // The null values pointer is what makes parallel_line_pick_cb take the distance from the
    // click.
    arm_pick_tool(tool, parallel_line_pick_cb, nullptr, "parallel_button");
}

void on_perpendicular_line_activate(GtkMenuItem *, gpointer)
{
    if (!ask_construction_length(_("Perpendicular line length (%s) ?"), perpendicular_length, perpendicular_armed))
        return;
    static VEventHandler *tool = make_edit_point_tool();
    // The pointer goes to the armed length, not the remembered one, so a later refused entry
    // cannot change what this tool draws.
    arm_pick_tool(tool, perpendicular_line_pick_cb, &perpendicular_armed, nullptr);
}

void on_tangent_lines_activate(GtkMenuItem *, gpointer)
{
    if (!ask_construction_length(_("Tangent line length (%s) ?"), tangent_length, tangent_armed))
        return;
    static VEventHandler *tool = make_edit_point_tool();
    arm_pick_tool(tool, tangent_line_pick_cb, &tangent_armed, nullptr);
}
