// Arcs, circles and ellipses, rectangles (also as a new part) and regular
// polygons, each from its kept dialog with a live preview.
#include <cmath>
#include <memory>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "drawing.h"
#include "drawing_dialogs.h"
#include "drawing_lines.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "statusbar.h"
#include "support.h"
#include "tools.h"
#include "tools_draw.h"

// Runs the ellipse, rectangle and polygon dialogs from menu entry to finished line. A menu handler
// creates or reuses its dialog and fills in the anchor; changed inputs only queue a redraw, and
// the expose handler reads the widgets afresh. The OK handlers read them again, have the values
// checked, build a polyline and pass it to add_drawing_line() before the undo step is committed.
// The dialog pointers stay null until first use, so handlers test them. The base-size helpers here
// also serve the text command.
GtkWidget *ellipse_dialog = nullptr;
GtkWidget *rectangle_dialog = nullptr;
GtkWidget *polygon_dialog = nullptr;

namespace {

const char ellipse_missing[] = "Cannot find ellipse dialog widgets !";
const char rectangle_missing[] = "Cannot find rectangle-dialog widgets !";
const char polygon_missing[] = "Cannot find polygon-dialog widgets !";

double spin_value(GtkWidget *w)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w));
}

// The anchor point into the two position inputs while its cross shows.
void anchor_into(GtkWidget *dialog, const char *x_name, const char *y_name, const char *missing)
{
    GtkWidget *x = dialog_widget(dialog, x_name, missing);
    GtkWidget *y = dialog_widget(dialog, y_name, missing);
    // Without a visible anchor the inputs are left as they are.
    if (anchor_visible) {
        set_spin_length(x, anchor_point.x);
        set_spin_length(y, anchor_point.y);
    }
}

void queue_area_redraw(GtkWidget *dialog, const char *name, const char *missing)
{
    if (dialog)
        gtk_widget_queue_draw(dialog_widget(dialog, name, missing));
}

// Clears the area's window and draws the pixels as one polyline in the
// widget style's foreground.
void draw_preview(GtkWidget *area, const std::vector<GdkPoint> &pixels)
{
    // A widget has no window until it is realized, and there is nothing to draw on before that.
    if (!area->window)
        return;
    gdk_window_clear(area->window);
    // The area has been cleared by now, so an empty list wipes the previous preview.
    if (pixels.size() >= 2)
        gdk_draw_lines(area->window, area->style->fg_gc[GTK_STATE_NORMAL], const_cast<GdkPoint *>(pixels.data()),
                       static_cast<gint>(pixels.size()));
}

}  // namespace

bool drawing_base_ok()
{
    // The part has to be tested first, because the base size is read through it.
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return false;
    }
    if (!current_part->base_spart) {
        command_error("The selected part has no base size !");
        return false;
    }
    return true;
}

void add_drawing_line(VPolyline *line)
{
    // Only the tool bits are replaced; the other flags, such as the closed bits of a rectangle,
    // survive.
    line->flags = (line->flags & ~LINE_TOOL_MASK) | (current_cam_tool & LINE_TOOL_MASK);
    current_part->base_spart->lines.append(line);
    // Has to follow the append, so that the new line takes part in the choice of the outline.
    current_part->base_spart->markLargestOutline();
    // The selection holds the same pointer as the base size; the test keeps a line from being
    // listed twice.
    if (current_part->selection.indexOf(line) < 0)
        current_part->selection.append(line);
}

// ---- arcs, circles and ellipses ------------------------------------------------

namespace {

// Needs an existing ellipse_dialog. Lengths are read through spin_length(), angles as plain
// degrees.
ellipse_values read_ellipse_dialog()
{
    auto w = [](const char *name) { return dialog_widget(ellipse_dialog, name, ellipse_missing); };
    ellipse_values v;
    v.centre_x = spin_length(w("center_x_spinbutton"));
    v.centre_y = spin_length(w("center_y_spinbutton"));
    v.main_axis = spin_length(w("main_axis_spinbutton"));
    v.sec_axis = spin_length(w("sec_axis_spinbutton"));
    v.rotation = spin_value(w("rotation_spinbutton"));
    v.start = spin_value(w("start_angle_spinbutton"));
    v.end = spin_value(w("end_angle_spinbutton"));
    v.faces = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w("n_faces_spinbutton")));
    // Anything but the curve button being active counts as polygon, and only then does the face
    // count matter.
    v.polygon = !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w("curve_radiobutton")));
    return v;
}

}  // namespace

// Asks for a part only; whether it has a base size is checked on OK.
void on_arcs_circles_ellipses_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("There is no selected part !");
        return;
    }
    kept_dialog(&ellipse_dialog, create_ellipse_dialog);
    anchor_into(ellipse_dialog, "center_x_spinbutton", "center_y_spinbutton", ellipse_missing);
    set_unit_labels(ellipse_dialog, ellipse_missing, "units_1", "units_2", "units_3", "units_4", nullptr);
    show_kept_dialog(ellipse_dialog);
}

void on_main_axis_spinbutton_changed(GtkWidget *, gpointer)
{
    queue_area_redraw(ellipse_dialog, "drawingarea", ellipse_missing);
}

gboolean on_drawingarea_expose_event(GtkWidget *area, GdkEventExpose *event, gpointer)
{
    // A count above zero announces further expose events, so drawing waits for the last one.
    if (event && event->count > 0)
        return TRUE;
    if (!ellipse_dialog)
        return FALSE;
    // Clears before the values are checked, so refused entries leave an empty area instead of the
    // old shape.
    if (area->window)
        gdk_window_clear(area->window);
    int height = area->allocation.height;
    // Half the height as s fits the shape into a square as high as the area, starting at its left
    // edge. The width is not taken into account.
    std::unique_ptr<point3d_array> points(ellipse_points(read_ellipse_dialog(), height / 2.0));
    if (!points || points->count < 1)
        return FALSE;
    std::vector<GdkPoint> pixels;
    for (int i = 0; i < points->count; ++i) {
        const point3d &p = points->points[i];
        // Turns y downwards for the screen: in an area 200 high, y = 190 becomes row 10.
        pixels.push_back(GdkPoint{static_cast<gint>(p.x + 0.5), static_cast<gint>(height - static_cast<int>(p.y + 0.5))});
    }
    draw_preview(area, pixels);
    return TRUE;
}

// The dialog is hidden first, and its widgets are still readable afterwards. A refused value
// therefore shows its message with the dialog already closed.
void on_ellipse_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (ellipse_dialog)
        gtk_widget_hide(ellipse_dialog);
    if (!current_model || !current_part || !ellipse_dialog)
        return;
    ellipse_values v = read_ellipse_dialog();
    if (const char *refused = check_ellipse_values(v)) {
        command_error(refused);
        return;
    }
    // Comes before any change, so a part without a base size keeps its selection and gets no undo
    // step.
    if (!drawing_base_ok())
        return;
    std::unique_ptr<point3d_array> points(ellipse_points(v));
    if (!points || points->count < 1)
        return;
    // Leaves the new line as the only selected one once add_drawing_line() has run.
    current_part->selection.clear();
    auto *line = new VPolyline(current_qual, points->count, points->points);
    // Close points go first, then the simplification with half the filter distance, or 0 without
    // preferences. Both shorten n, which must reach npts before the attachments are anchored anew
    // and the line joins the part.
    line->snapshotPoints();
    int n = line->npts;
    remove_close_points(n, line->points, line->isClosed(), 0.002);
    simplify_points(n, line->points, (prefs ? prefs->filter_dist : 0) / 2, 0.8830222216, 1e12);
    line->npts = n;
    line->reanchorAttachments();
    add_drawing_line(line);
    // Committed once the line is in the part, so that the step covers it. N_ only marks the text
    // for translation and passes it on unchanged.
    commit_undo_step(N_("Ellipse/Arc"));
    queue_canvas_redraw();
    sync_line_buttons();
}

// ---- rectangles -----------------------------------------------------------------

namespace {

GtkWidget *rw(const char *name)
{
    return dialog_widget(rectangle_dialog, name, rectangle_missing);
}

GtkWidget *pw(const char *name)
{
    return dialog_widget(polygon_dialog, name, polygon_missing);
}

}  // namespace

// Opens without a current part too, because OK then creates one.
void on_rectangles_activate(GtkMenuItem *, gpointer)
{
    kept_dialog(&rectangle_dialog, create_rectangle_dialog);
    anchor_into(rectangle_dialog, "pos_x_spinbutton", "pos_y_spinbutton", rectangle_missing);
    set_unit_labels(rectangle_dialog, rectangle_missing, "units1", "units2", "units3", "units4", nullptr);
    show_kept_dialog(rectangle_dialog);
    // The dialog object is reused, so a mark left by the new-part command has to be removed here.
    g_object_set_data(G_OBJECT(rectangle_dialog), "create_part", nullptr);
}

// Shares the dialog with the plain command. The mark must be set after that call, which clears it.
void on_new_rectangle_part_activate(GtkMenuItem *item, gpointer data)
{
    on_rectangles_activate(item, data);
    g_object_set_data(G_OBJECT(rectangle_dialog), "create_part", GINT_TO_POINTER(1));
}

void on_rectangle_dialog_rotation_spinbutton_changed(GtkWidget *, gpointer)
{
    queue_area_redraw(rectangle_dialog, "preview_drawingarea", rectangle_missing);
}

// Shows size and rotation only; the rectangle stays centred whatever position is entered.
gboolean on_rectangle_dialog_preview_drawingarea_expose_event(GtkWidget *area, GdkEventExpose *event, gpointer)
{
    if (event && event->count > 0)
        return TRUE;
    if (!rectangle_dialog)
        return FALSE;
    double length = spin_length(rw("length_spinbutton"));
    double width = spin_length(rw("width_spinbutton"));
    double rotation = spin_value(rw("rotation_spinbutton"));
    draw_preview(area, rectangle_preview_pixels(area->allocation.width, area->allocation.height, length, width,
                                                rotation));
    return TRUE;
}

// Hides the dialog only at the end, unlike the ellipse and polygon handlers, so refused values can
// be corrected while it is still open.
void on_button34_clicked(GtkButton *, gpointer)
{
    if (!rectangle_dialog || !current_model)
        return;
    double length = spin_length(rw("length_spinbutton"));
    double width = spin_length(rw("width_spinbutton"));
    double rotation = spin_value(rw("rotation_spinbutton"));
    double x = spin_length(rw("pos_x_spinbutton"));
    double y = spin_length(rw("pos_y_spinbutton"));
    if (const char *refused = check_rectangle(length, width)) {
        command_error(refused);
        return;
    }
    // Without a current part a new one is made even if the plain command opened the dialog.
    bool new_part = !current_part || g_object_get_data(G_OBJECT(rectangle_dialog), "create_part") != nullptr;
    // Checked only for an existing part. A new part goes to add_drawing_line() unchecked, so that
    // path relies on newPart() supplying a base size.
    if (!new_part && !drawing_base_ok())
        return;
    std::vector<point3d> pts = rectangle_points(length, width, rotation, x, y);
    auto *line = new VPolyline(current_qual, static_cast<int>(pts.size()), pts.data());
    // The eight points do not return to the first one, so the closing is carried by the flags.
    line->flags |= LINE_CLOSED_BITS;
    if (new_part) {
        VCAMPart *part = VCAMPart::newPart();
        current_model->addPart(part);
        add_part_button(part);
        select_part(part);
        // add_drawing_line() works on current_part, so the new part must be in place before the
        // line is added.
        current_part = part;
    } else {
        current_part->selection.clear();
    }
    add_drawing_line(line);
    commit_undo_step(N_("Rectangle"));
    sync_line_buttons();
    gtk_widget_hide(rectangle_dialog);
    queue_canvas_redraw();
}

// ---- polygons -------------------------------------------------------------------

void on_polygons_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    kept_dialog(&polygon_dialog, create_polygon_dialog);
    anchor_into(polygon_dialog, "center_x_spinbutton", "center_y_spinbutton", polygon_missing);
    set_unit_labels(polygon_dialog, polygon_missing, "units1", "units2", "units3", nullptr);
    show_kept_dialog(polygon_dialog);
}

void on_polygon_dialog_rotation_spinbutton_changed(GtkWidget *, gpointer)
{
    queue_area_redraw(polygon_dialog, "preview_drawingarea", polygon_missing);
}

// Only faces and rotation shape the preview; the face width has no effect on it. A face count
// outside 3 to 30 yields no pixels and the area is just cleared.
gboolean on_polygon_dialog_preview_drawingarea_expose_event(GtkWidget *area, GdkEventExpose *event, gpointer)
{
    if (event && event->count > 0)
        return TRUE;
    if (!polygon_dialog)
        return FALSE;
    int faces = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(pw("n_faces_spinbutton")));
    double rotation = spin_value(pw("rotation_spinbutton"));
    draw_preview(area, polygon_preview_pixels(area->allocation.width, area->allocation.height, faces, rotation));
    return TRUE;
}

// Works like the ellipse handler: hide, read, check the values, check the base size, and only then
// change the part.
void on_button35_clicked(GtkButton *, gpointer)
{
    if (polygon_dialog)
        gtk_widget_hide(polygon_dialog);
    if (!current_part || !polygon_dialog)
        return;
    int faces = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(pw("n_faces_spinbutton")));
    double side = spin_length(pw("face_width_spinbutton"));
    double x = spin_length(pw("center_x_spinbutton"));
    double y = spin_length(pw("center_y_spinbutton"));
    double rotation = spin_value(pw("rotation_spinbutton"));
    if (const char *refused = check_polygon(faces, side)) {
        command_error(refused);
        return;
    }
    if (!drawing_base_ok())
        return;
    // Cannot come back empty, as the same check has just passed. The first point is repeated at
    // the end, so no closed flag is set here.
    std::vector<point3d> pts = polygon_points(faces, side, rotation, x, y);
    current_part->selection.clear();
    add_drawing_line(new VPolyline(current_qual, static_cast<int>(pts.size()), pts.data()));
    commit_undo_step(N_("Polygon"));
    sync_line_buttons();
    queue_canvas_redraw();
}
