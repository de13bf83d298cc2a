// Line geometry and 3D properties: centring lines on a curve, forced close,
// the 3D cutting properties, breaking at corners, measuring an angle,
// inspecting a vertex, turning the part upside down and reversing lines.
#include <cmath>
#include <string>
#include <vector>

#include "attachment.h"
#include "callbacks.h"
#include "cam_commands.h"
#include "cam_dialogs.h"
#include "cam_part.h"
#include "current_part_ops.h"
#include "frame.h"
#include "geometry.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// Edits the geometry and cutting properties of lines in the current part, by menu command or by a
// pointer tool that a menu command arms. The commands check the part or selection, call a helper
// that does the work, then commit an undo step and redraw; measuring and inspecting only report.
// Helpers walk a copied list of lines, so the part's own lists may change during the loop. Changes
// that reverse a line keep a fixed order: snapshot the points, change them, then re-anchor the
// attachments.
GtkWidget *line_3d_props_dialog = nullptr;

// Copies the line pointers, not the lines, so callers can add lines or alter the selection while
// they loop.
std::vector<VPolyline *> list_of(const col_list &list)
{
    std::vector<VPolyline *> out;
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

// The segment of the line nearest to p, as start minus end.
bool nearest_segment(const VPolyline *line, const point3d &p, point3d &v)
{
    if (!line || line->npts < 2 || !line->points)
        return false;
    point3d q;
    int k = -1;
    line->nearestPoint(p, q, &k);
    int a, b;
    // Index k names the end vertex of a segment, so k = 3 means points 2 to 3. Zero or less has no
    // vertex before it: a closed line then uses its closing segment, from the last point to point
    // 0, and an open one its first segment.
    if (k <= 0) {
        if (line->isClosed()) {
            a = line->npts - 1;
            b = 0;
        } else {
            a = 0;
            b = 1;
        }
    } else {
        a = k - 1;
        b = k < line->npts ? k : line->npts - 1;
    }
    v = line->points[a] - line->points[b];
    // A segment with no length in plan is refused, even if it rises in z. This also keeps
    // segment_angle from dividing by a zero length.
    return std::hypot(v.x, v.y) >= 1e-6;
}

}  // namespace

line_3d_form line_to_3d_form(const VPolyline *line, double units)
{
    line_3d_form f;
    if (!line)
        return f;
    if (!(units > 0))
        units = 1;
    f.start_elev = line->elev / units;
    f.end_elev = line->end_elev / units;
    // Interpolation has no flag of its own on the line: it is on exactly when the start and end
    // values differ. The pitch below follows the same rule.
    f.interp_z = line->end_elev != line->elev;
    f.thickness = line->thickness / units;
    f.pitch = line->vert_angle;
    f.end_pitch = line->end_vert_angle;
    f.interp_va = line->end_vert_angle != line->vert_angle;
    f.max_speed = line->max_speed;
    f.back_side = (line->flags & LINE_BACK_SIDE) != 0;
    // A yaw outside -360 to 360 is the mark for a yaw that follows the tangent; line_from_3d_form
    // writes -1000 for it.
    if (line->vert_angle_yaw >= -360 && line->vert_angle_yaw <= 360) {
        f.tangent_yaw = false;
        f.yaw = line->vert_angle_yaw;
    } else {
        f.tangent_yaw = true;
        f.yaw = 0;
    }
    return f;
}

void line_from_3d_form(const line_3d_form &f, VPolyline *line, double units)
{
    if (!line)
        return;
    if (!(units > 0))
        units = 1;
    line->elev = f.start_elev * units;
    // Without interpolation the end value in the form is ignored and the start value copied. The
    // two are then exactly equal, and the line reads back as not interpolated.
    line->end_elev = f.interp_z ? f.end_elev * units : line->elev;
    line->thickness = f.thickness * units;
    line->vert_angle = f.pitch;
    line->end_vert_angle = f.interp_va ? f.end_pitch : f.pitch;
    line->vert_angle_yaw = f.tangent_yaw ? -1000 : f.yaw;
    line->max_speed = f.max_speed;
    if (f.back_side)
        line->flags |= LINE_BACK_SIDE;
    else
        line->flags &= ~LINE_BACK_SIDE;
}

// Takes the segment nearest to each point and gets the angle from their dot product, from 0 to 180
// degrees. Direction counts: reversing one line turns 30 into 150. Returns false and leaves
// degrees untouched if either segment is unusable; degrees may be null.
bool segment_angle(const VPolyline *first, const point3d &p1, const VPolyline *second, const point3d &p2,
                   double *degrees)
{
    point3d u, v;
    if (!nearest_segment(first, p1, u) || !nearest_segment(second, p2, v))
        return false;
    double c = (u.x * v.x + u.y * v.y + u.z * v.z) / (length3(u) * length3(v));
    // Rounding can push the cosine of parallel segments just past 1 or -1, where acos gives no
    // number.
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    if (degrees)
        *degrees = std::acos(c) * 180 / M_PI;
    return true;
}

std::string inspect_vertex_text(const VPolyline *line, int k)
{
    if (!line || k < 0 || k >= line->npts)
        return std::string();
    const point3d &p = line->points[k];
    // The last point of a closed line is followed by point 0. On an open line it has no successor,
    // so length and angle stay 0.
    int next = k + 1 < line->npts ? k + 1 : (line->isClosed() ? 0 : -1);
    double len = 0, angle = 0;
    if (next >= 0 && next != k) {
        point3d d = line->points[next] - p;
        len = length3(d);
        // The length is measured in 3D but the angle in plan: from (0,0,0) to (3,4,0) gives 5 and
        // 53.13 degrees. A purely vertical step has no direction in plan and shows 0.
        angle = (d.x == 0 && d.y == 0) ? 0 : std::atan2(d.y, d.x) * 180 / M_PI;
    }
    gchar *text = g_strdup_printf(
        _("Point %d/%d = (%8.3lf,%8.3lf,%8.3lf) Next Point - Len=%8.3lfmm Ang=%6.2lfdeg  FPOffset=(%8.3lf,%8.3lf)"), k,
        line->npts, p.x, p.y, p.z, len, angle, p.x - line->points[0].x, p.y - line->points[0].y);
    std::string out = text;
    g_free(text);
    return out;
}

// Picks the base lines that have a tool and a pitch other than 0, up to 85 degrees either way. The
// limit keeps the tangent in turn_part_upside_down from growing without bound towards 90.
std::vector<VPolyline *> bevel_lines(VCAMPart *part)
{
    std::vector<VPolyline *> out;
    if (!part || !part->base_spart)
        return out;
    for (VPolyline *l : list_of(part->base_spart->lines))
        if (l->tool() && l->vert_angle != 0 && std::fabs(l->vert_angle) <= 85)
            out.push_back(l);
    return out;
}

// Replaces bevel cuts by parallel lines with the opposite pitch, then mirrors base and auxiliary
// lines left to right. The thickness, in millimetres, matters only if there are bevels.
void turn_part_upside_down(VCAMPart *part, double thickness)
{
    if (!part || !part->base_spart)
        return;
    VCAMPart *saved = current_part;
    // add_parallel_line is not told which part to use, so the given part is made current for this
    // loop and the old one put back afterwards.
    current_part = part;
    for (VPolyline *l : bevel_lines(part)) {
        // The pitch is the tilt from the vertical: through the thickness the
        // bevel runs thickness x tan(pitch) across.
        double pitch = l->vert_angle * M_PI / 180;
        // At a thickness of 10 and a pitch of 30 degrees the offset is 10 x 0.577 = 5.77 mm; a
        // negative pitch puts it on the other side.
        if (l->npts < 2 || !add_parallel_line(l, 0, l->npts - 1, thickness * std::tan(pitch)))
            continue;
        // Relies on the parallel line having been appended at the end of the base lines. It
        // carries the cut from here on, and the old line loses its tool.
        auto *made = static_cast<VPolyline *>(part->base_spart->lines.last()->data);
        made->vert_angle = -l->vert_angle;
        made->end_vert_angle = -l->end_vert_angle;
        l->flags &= ~LINE_TOOL_MASK;
    }
    current_part = saved;
    point3d lo, hi;
    part->base_spart->bounds(lo, hi);
    // The bounds are taken after the parallel lines were added, so these count towards the middle.
    // Auxiliary lines do not, but turn about the same axis and keep their place relative to the
    // base.
    double cx = (lo.x + hi.x) / 2;
    matrix4 mirror = matrix4::identity();
    // Maps x to 2 * cx - x. With bounds from 20 to 60, cx is 40 and x = 20 lands on 60, so the
    // part stays within the same bounds.
    mirror.m[0] = -1;
    mirror.m[12] = 2 * cx;
    std::vector<VPolyline *> lines = list_of(part->aux_lines);
    for (VPolyline *l : list_of(part->base_spart->lines))
        lines.push_back(l);
    for (VPolyline *l : lines) {
        l->snapshotPoints();
        l->transform(mirror);
        // Mirroring swaps clockwise and anticlockwise; reversing the points restores the original
        // sense.
        l->reverse();
        l->reanchorAttachments();
    }
}

void toggle_forced_close(const std::vector<VPolyline *> &lines)
{
    if (lines.empty())
        return;
    // The first line decides for all, so a mixed selection ends up uniform: if the first is set
    // and the second is not, both end up cleared. Lines that are already closed are left alone.
    bool s = (lines[0]->flags & LINE_FORCED_CLOSED) != 0;
    for (VPolyline *l : lines)
        if (!l->isClosed()) {
            if (s)
                l->flags &= ~LINE_FORCED_CLOSED;
            else
                l->flags |= LINE_FORCED_CLOSED;
        }
}

// ---- centring on a curve -----------------------------------------------------

namespace {

void center_on_curve_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (button != 1 || !point || !pick_context_ok(nullptr, 0, 0, false))
        return;
    // A click that misses leaves the tool armed, so the user can try again.
    VPolyline *curve = current_part->pickLine(*point, 2 * (prefs ? prefs->pick_dist : 1));
    if (!curve)
        return;
    for (VPolyline *l : list_of(current_part->selection)) {
        if (l == curve || l->npts <= 0)
            continue;
        point3d lo, hi, q;
        bounding_box(l->npts, l->points, lo, hi);
        point3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        curve->nearestPoint(c, q);
        // Moves in x and y only. A box centre at (10, 20) with its nearest curve point at (12, 25)
        // shifts the line by (2, 5) and keeps its height.
        l->transform(matrix4::translation(q.x - c.x, q.y - c.y, 0));
        // Only the line's own attachments go: those of lines attached to
        // it stay.
        if (l->atts)
            while (l->atts && l->atts->sl_atts.count > 0)
                delete static_cast<VCAMAttachment *>(l->atts->sl_atts.first->data);
        create_attachment(l, curve, 0, l->npts - 1);
    }
    commit_undo_step(N_("Center on Line"));
    disarm_tool();
    queue_canvas_redraw();
}

// ---- angles and vertices -------------------------------------------------------

point3d angle_first_point;

// The selection holds the tool's state: exactly one selected line means the first segment is
// picked and the next click takes the second. Any button above 1 starts over.
void measure_angle_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (!current_part || !point)
        return;
    double pick = prefs ? prefs->pick_dist : 1;
    if (button > 1) {
        current_part->selection.clear();
    } else if (button == 1 && current_part->selection.count != 1) {
        current_part->selection.clear();
        // Relies on pickLine leaving the hit line selected, as that is what the next click tests.
        VPolyline *first = current_part->pickLine(*point, pick);
        if (first && first->npts > 1)
            angle_first_point = *point;
        else
            current_part->selection.clear();
    } else if (button == 1) {
        auto *first = static_cast<VPolyline *>(current_part->selection.first->data);
        VPolyline *second = current_part->pickLine(*point, pick);
        current_part->selection.clear();
        if (second && second->npts > 1) {
            double degrees = 0;
            if (segment_angle(first, angle_first_point, second, *point, &degrees)) {
                gchar *text = g_strdup_printf(_("Angle = %6.2f Deg."), degrees);
                show_message(text, 1);
                g_free(text);
            }
        } else {
            // A miss on the second pick selects the first line again, so only the second pick has
            // to be repeated.
            current_part->selection.append(first);
        }
    }
    queue_canvas_redraw();
}

void inspect_point_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (button == 3 || !current_part || !point)
        return;
    VPolyline *line = current_part->pickLine(*point, 10);
    if (!line)
        return;
    int k = line->nearestVertex(*point);
    if (k < 0)
        return;
    // Moves the visible anchor to the vertex being reported, not to the place clicked.
    anchor_point = line->points[k];
    show_info(inspect_vertex_text(line, k).c_str());
    queue_canvas_redraw();
}

}  // namespace

void on_center_on_curve_activate(GtkMenuItem *, gpointer)
{
    // Static because the armed tool is still used after this function returns.
    static VPointerEventHandler tool;
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    if (!check_lines_selected())
        return;
    arm_tool(&tool, center_on_curve_pick_cb, nullptr, nullptr);
}

void on_toggle_forced_close_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    if (!check_lines_selected())
        return;
    toggle_forced_close(list_of(current_part->selection));
    show_selection_info();
    commit_undo_step(N_("Toggle FClose"));
    queue_canvas_redraw();
}

// ---- 3D properties -------------------------------------------------------------

namespace {

const char *const props_missing = "Cannot find line 3d props dialog widgets !\n";

GtkWidget *props_widget(const char *name)
{
    return dialog_widget(line_3d_props_dialog, name, props_missing);
}
void set_spin(const char *name, double v)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(props_widget(name)), v);
}
double get_spin(const char *name)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(props_widget(name)));
}
void set_toggle(const char *name, bool v)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(props_widget(name)), v);
}
bool get_toggle(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(props_widget(name)));
}

}  // namespace

// Fills the dialog from the first selected line, but OK writes every field to all selected lines,
// including those the user did not touch. One unit factor serves both directions, so untouched
// lengths keep their meaning.
void on_edit_3d_line_properties_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    kept_dialog(&line_3d_props_dialog, create_line_3d_props_dialog);
    set_unit_labels(line_3d_props_dialog, props_missing, "units1_label", "units2_label", "units3_label", nullptr);
    double units = length_unit_factor();
    line_3d_form f = line_to_3d_form(first_selected_line(), units);
    set_spin("start_elev_spinbutton", f.start_elev);
    set_spin("end_elev_spinbutton", f.end_elev);
    set_toggle("interp_z_checkbutton", f.interp_z);
    set_spin("thickness_spinbutton", f.thickness);
    set_spin("vert_angle_spinbutton", f.pitch);
    set_spin("end_vert_angle_spinbutton", f.end_pitch);
    set_toggle("interp_va_checkbutton", f.interp_va);
    set_spin("max_speed_spinbutton", f.max_speed);
    set_toggle("back_side_checkbutton", f.back_side);
    // The two yaw choices are radio buttons, so switching one on is enough to switch the other
    // off.
    set_toggle(f.tangent_yaw ? "tangent_yaw_radiobutton" : "fixed_yaw_radiobutton", true);
    set_spin("yaw_spinbutton", f.yaw);
    int response = run_kept_dialog(line_3d_props_dialog);
    if (response == GTK_RESPONSE_OK && current_part) {
        line_3d_form g;
        g.start_elev = get_spin("start_elev_spinbutton");
        g.end_elev = get_spin("end_elev_spinbutton");
        g.interp_z = get_toggle("interp_z_checkbutton");
        g.thickness = get_spin("thickness_spinbutton");
        g.pitch = get_spin("vert_angle_spinbutton");
        g.end_pitch = get_spin("end_vert_angle_spinbutton");
        g.interp_va = get_toggle("interp_va_checkbutton");
        g.max_speed = get_spin("max_speed_spinbutton");
        g.back_side = get_toggle("back_side_checkbutton");
        g.tangent_yaw = !get_toggle("fixed_yaw_radiobutton");
        g.yaw = get_spin("yaw_spinbutton");
        for (VPolyline *l : list_of(current_part->selection))
            line_from_3d_form(g, l, units);
        commit_undo_step(N_("Change 3d Props"));
    }
    // Hidden, not destroyed, because the same dialog is used again next time.
    gtk_widget_hide(line_3d_props_dialog);
    show_selection_info();
    queue_canvas_redraw();
}

void on_break_at_corners_activate(GtkMenuItem *, gpointer)
{
    if (!check_single_line())
        return;
    if (break_selected_at_corners() == 0) {
        command_error("No corners found !");
        return;
    }
    commit_undo_step(N_("Break At Corners"));
    show_selection_info();
    queue_canvas_redraw();
}

void on_measure_angles_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_part)
        return;
    // An empty selection makes the next click count as the first pick.
    current_part->selection.clear();
    arm_tool(&tool, measure_angle_pick_cb, nullptr, nullptr);
    queue_canvas_redraw();
}

void on_inspect_coordinates_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_part)
        return;
    current_part->selection.clear();
    arm_tool(&tool, inspect_point_pick_cb, nullptr, nullptr);
    anchor_visible = true;
    queue_canvas_redraw();
}

void on_turn_upside_down_activate(GtkMenuItem *, gpointer)
{
    if (!current_part)
        return;
    current_part->selection.clear();
    double thickness = 10;
    // The thickness is asked for only when there are bevels to shift. Cancelling leaves the lines
    // unchanged, but the selection is already cleared and needs the redraw.
    if (!bevel_lines(current_part).empty() && !ask_length(_("Material Thckness ?"), 10 * length_unit_factor(), &thickness)) {
        queue_canvas_redraw();
        return;
    }
    turn_part_upside_down(current_part, thickness);
    commit_undo_step(N_("Upside Down"));
    queue_canvas_redraw();
}

void on_revert_line_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    for (VPolyline *l : list_of(current_part->selection)) {
        l->snapshotPoints();
        l->reverse();
        l->reanchorAttachments();
    }
    commit_undo_step(N_("Revert Lines"));
    show_selection_info();
    queue_canvas_redraw();
}
