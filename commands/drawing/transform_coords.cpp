// Exact transformations of the selection, the base point and the
// coordinates dialog (lines drawn point by point from typed values).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "drawing.h"
#include "drawing_dialogs.h"
#include "drawing_lines.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "statusbar.h"
#include "support.h"
#include "tools_draw.h"

// Runs two dialogs that work on the selected lines of current_part. The transformation dialog is
// filled when it opens, and its apply handler turns the entries into one matrix that each selected
// line goes through. The coordinates dialog builds a line vertex by vertex: read_exact_point turns
// the entries into a point, and adding or removing a vertex moves anchor_point to the line's last
// vertex. The selection decides where a point goes: a single selected line is extended, an empty
// selection starts a new line. anchor_visible links the two dialogs, since a visible base point
// becomes the default transformation centre.
GtkWidget *transformation_dialog = nullptr;
GtkWidget *coordinates_dialog = nullptr;

namespace {

const char transformation_missing[] = "Cannot find transformation-dialog widgets !";
const char coordinates_missing[] = "Cannot find coordinates spinbuttons !";

GtkWidget *tw(const char *name)
{
    return dialog_widget(transformation_dialog, name, transformation_missing);
}

// Gives the plain number, as used for percentages and angles; lengths are read with spin_length
// instead.
double spin_value(GtkWidget *w)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w));
}

void set_spin(GtkWidget *w, double value)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), value);
}

// The type check is false for null too, so a missing widget reads as switched off.
bool toggle_on(GtkWidget *w)
{
    return GTK_IS_TOGGLE_BUTTON(w) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}

// Whether an entry has been typed into since the entries were last read.
bool entries_typed = false;

}  // namespace

// ---- exact transformations ---------------------------------------------------

void on_exact_transformations_activate(GtkMenuItem *, gpointer)
{
    if (!check_model_open() || !check_lines_selected())
        return;
    kept_dialog(&transformation_dialog, create_transformation_dialog);
    const char *names[] = {"center_x_spinbutton", "center_y_spinbutton", "scale_x_spinbutton",
                           "scale_y_spinbutton",  "flip_x_checkbutton",  "flip_y_checkbutton",
                           "rotation_spinbutton", "move_x_spinbutton",   "move_y_spinbutton"};
    for (const char *name : names)
        tw(name);
    set_unit_labels(transformation_dialog, transformation_missing, "units1", "units2", "units3", "units4", nullptr);
    // A base point on display wins as the centre; otherwise the middle of the box around all
    // selected lines is used.
    point3d centre = anchor_point;
    if (!anchor_visible) {
        point3d lo, hi;
        bool any = false;
        col_node *node = current_part->selection.first;
        for (int i = 0; i < current_part->selection.count; ++i, node = node->next) {
            auto *l = static_cast<VPolyline *>(node->data);
            // A line without points has no box and must not pull the centre towards it.
            if (!l->points || l->npts < 1)
                continue;
            point3d a, b;
            bounding_box(l->npts, l->points, a, b);
            // The first box is taken whole, because lo and hi hold no meaningful corner before it.
            // Boxes spanning x 0 to 10 and 20 to 40 then join to 0 to 40, which puts the centre at
            // x = 20.
            if (!any) {
                lo = a;
                hi = b;
                any = true;
            } else {
                lo = point3d(std::min(lo.x, a.x), std::min(lo.y, a.y), 0);
                hi = point3d(std::max(hi.x, b.x), std::max(hi.y, b.y), 0);
            }
        }
        centre = any ? point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0) : point3d(0, 0, 0);
    }
    set_spin_length(tw("center_x_spinbutton"), centre.x);
    set_spin_length(tw("center_y_spinbutton"), centre.y);
    set_spin(tw("scale_x_spinbutton"), 100);
    set_spin(tw("scale_y_spinbutton"), 100);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(tw("flip_x_checkbutton")), FALSE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(tw("flip_y_checkbutton")), FALSE);
    set_spin(tw("rotation_spinbutton"), 0);
    // The waiting move is offered once: it is zeroed after being shown, so the next opening starts
    // from no move unless something sets it again.
    set_spin_length(tw("move_x_spinbutton"), pending_transform_move.x);
    set_spin_length(tw("move_y_spinbutton"), pending_transform_move.y);
    pending_transform_move = point3d(0, 0, 0);
    show_kept_dialog(transformation_dialog);
}

void on_transformation_dialog_apply_button_clicked(GtkButton *button, gpointer)
{
    // Checked again here because the selection can change between opening the dialog and pressing
    // a button.
    if (!check_lines_selected())
        return;
    // One handler serves both buttons and tells them apart by widget name; a null button means the
    // forward transformation.
    bool inverse = button && strcmp(gtk_widget_get_name(GTK_WIDGET(button)), "invert_button") == 0;
    transform_values v;
    v.centre_x = spin_length(tw("center_x_spinbutton"));
    v.centre_y = spin_length(tw("center_y_spinbutton"));
    v.scale_x = spin_value(tw("scale_x_spinbutton"));
    v.scale_y = spin_value(tw("scale_y_spinbutton"));
    v.flip_x = toggle_on(tw("flip_x_checkbutton"));
    v.flip_y = toggle_on(tw("flip_y_checkbutton"));
    v.rotation = spin_value(tw("rotation_spinbutton"));
    v.move_x = spin_length(tw("move_x_spinbutton"));
    v.move_y = spin_length(tw("move_y_spinbutton"));
    matrix4 m;
    // A refusal comes before the loop below, so no line is left transformed while others are not.
    if (const char *refused = transformation_matrix(v, inverse, m)) {
        command_error(refused);
        return;
    }
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->transform(m);
    commit_undo_step(N_("Transformation"));
    queue_canvas_redraw();
}

// ---- base point and coordinates ------------------------------------------------

void base_point_pick_cb(int, int, point3d *, void *, int, int, void *)
{
    // The press has moved anchor_point already.
    anchor_visible = true;
    show_base_point(anchor_point);
    queue_canvas_redraw();
}

namespace {

void arm_base_point_tool()
{
    // Static because the armed tool is used by canvas events long after this function has
    // returned.
    static VPointerEventHandler tool;
    tool.cursor = GDK_PLUS;
    arm_tool(&tool, base_point_pick_cb, nullptr, nullptr);
    anchor_visible = true;
    show_base_point(anchor_point);
}

}  // namespace

void on_coordinates_base_point_activate(GtkMenuItem *, gpointer)
{
    if (!check_model_open() || !check_part())
        return;
    arm_base_point_tool();
    queue_canvas_redraw();
}

// Reads and zeroes the six entries, then lets exact_point work out the result. Callers put the
// base point into p beforehand. The entries are cleared even when the result is a refusal, so the
// user types afresh each time.
exact_point_result read_exact_point(point3d &p)
{
    const char *names[] = {"absolute_x_spinbutton", "absolute_y_spinbutton", "relative_x_spinbutton",
                           "relative_y_spinbutton", "length_spinbutton",     "angle_spinbutton"};
    GtkWidget *w[6];
    for (int i = 0; i < 6; ++i)
        w[i] = dialog_widget(coordinates_dialog, names[i], coordinates_missing);
    exact_entries e;
    e.absolute_x = spin_length(w[0]);
    e.absolute_y = spin_length(w[1]);
    e.relative_x = spin_length(w[2]);
    e.relative_y = spin_length(w[3]);
    e.length = spin_length(w[4]);
    // The angle is the one entry read without length handling.
    e.angle = spin_value(w[5]);
    // Taken before the entries are zeroed, since setting a spin button can itself emit the change
    // signal that raises the flag. For the same reason the flag is lowered only after the loop.
    bool typed = entries_typed;
    for (GtkWidget *spin : w)
        set_spin(spin, 0);
    entries_typed = false;
    return exact_point(e, typed, p);
}

// The flag tells a typed 0 from an untouched 0, which the values alone cannot show.
void on_coordinates_entry_changed(GtkEditable *, gpointer)
{
    entries_typed = true;
}

void on_coordinates_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("There is no selected part !");
        return;
    }
    // With exactly one line selected, drawing continues from its last vertex. In any other case
    // the selection is emptied, so the first added point starts a new line, and anchor_point stays
    // where it was.
    VPolyline *line = current_part->selection.count == 1 ? first_selected_line() : nullptr;
    if (line && line->points && line->npts >= 1)
        anchor_point = line->points[line->npts - 1];
    else
        current_part->selection.clear();
    arm_base_point_tool();
    kept_dialog(&coordinates_dialog, create_coordinates_dialog);
    set_unit_labels(coordinates_dialog, coordinates_missing, "units_1", "units_2", "units_3", "units_4", "units_5",
                    nullptr);
    // Called only to clear old entries and the typed flag; the scratch copy keeps anchor_point out
    // of it.
    point3d scratch = anchor_point;
    read_exact_point(scratch);
    show_kept_dialog(coordinates_dialog);
    queue_canvas_redraw();
}

// Emptying the selection is enough: the next added point finds no line to extend and creates one.
void on_new_line_button_clicked(GtkButton *, gpointer)
{
    if (current_part)
        current_part->selection.clear();
    queue_canvas_redraw();
}

void on_close_line_button_clicked(GtkButton *, gpointer)
{
    // Closing comes first because clearing the selection would take away the line to close.
    on_close_line_activate(nullptr, nullptr);
    if (current_part)
        current_part->selection.clear();
    queue_canvas_redraw();
}

void on_add_point_button_clicked(GtkButton *, gpointer)
{
    // With several lines selected it would be unclear which one to extend.
    if (!current_model || !current_part || current_part->selection.count > 1)
        return;
    point3d p = anchor_point;
    exact_point_result r = read_exact_point(p);
    if (r == EXACT_REFUSED) {
        command_error("Cannot use more than one type of coordinates !");
        return;
    }
    if (r == EXACT_NOTHING)
        return;
    VPolyline *line = first_selected_line();
    if (line) {
        if (line->npts > 0 && line->points) {
            const point3d &last = line->points[line->npts - 1];
            // A point equal to the last vertex is dropped without an undo step: (10, 20, 0) after
            // (10, 20, 0) gives a sum of 0, below the limit.
            if (std::fabs(p.x - last.x) + std::fabs(p.y - last.y) + std::fabs(p.z - last.z) < 1e-6) {
                queue_canvas_redraw();
                return;
            }
        }
        line->insertPoint(line->npts, p);
    } else {
        if (!drawing_base_ok())
            return;
        add_drawing_line(new VPolyline(current_qual, 1, &p));
        sync_line_buttons();
    }
    // The new vertex becomes the base for the next entry.
    anchor_point = p;
    show_base_point(anchor_point);
    commit_undo_step(N_("Add exact point"));
    queue_canvas_redraw();
}

void on_coordinates_dialog_remove_button_clicked(GtkButton *, gpointer)
{
    if (!current_model || !current_part || current_part->selection.count != 1)
        return;
    VPolyline *line = first_selected_line();
    // At least one vertex must remain, as the base point is read from the line after the removal.
    // With three points, index 2 goes and index 1 becomes the base.
    if (!line || !line->points || line->npts <= 1) {
        command_error("Line has less than two points: cannot remove !");
        return;
    }
    line->removePoint(line->npts - 1);
    anchor_point = line->points[line->npts - 1];
    show_base_point(anchor_point);
    commit_undo_step(N_("Remove exact point"));
    queue_canvas_redraw();
}

void on_coordinates_dialog_close_button_clicked(GtkButton *, gpointer)
{
    // Hiding the base point also makes the transformation dialog fall back to the centre of the
    // selection.
    anchor_visible = false;
    if (coordinates_dialog)
        gtk_widget_hide(coordinates_dialog);
    queue_canvas_redraw();
}
