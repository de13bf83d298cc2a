// Text outlines: the "Text / Fonts" dialog with its preview, placed text,
// and text laid along a picked stretch of a line.
#include <cstring>
#include <memory>

#include "callbacks.h"
#include "cam_part.h"
#include "command_tools.h"
#include "drawing.h"
#include "drawing_dialogs.h"
#include "drawing_lines.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "statusbar.h"
#include "support.h"
#include "text_font.h"
#include "tools.h"
#include "tools_draw.h"

// Turns typed text into outline lines of the current part, either at a position or along a picked
// stretch of a line. Both commands open one shared dialog through open_text_dialog(), which
// attaches the curve or null to it. The preview and OK read the same widgets and open the same
// font, but only OK uses the position and the curve. For text over a curve, the pick callback
// copies the stretch first and then opens the dialog.
GtkWidget *text_dialog = nullptr;
// Owned here: the pick callback frees the old copy when it stores a new one. The dialog merely
// borrows the pointer.
point3d_array *text_base_curve = nullptr;

namespace {

const char text_missing[] = "Error: Cannot find text dialog widgets !";

GtkWidget *xw(const char *name)
{
    return dialog_widget(text_dialog, name, text_missing);
}

double spin_value(GtkWidget *w)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w));
}

// Leaves out the position, which the preview does not need; OK adds it.
text_values read_text_values()
{
    text_values v;
    v.height = spin_length(xw("height_spinbutton"));
    v.factor = spin_value(xw("factor_spinbutton"));
    v.inclination = spin_value(xw("inclination_spinbutton"));
    return v;
}

}  // namespace

void open_text_dialog(const point3d_array *curve)
{
    if (!current_model || !current_part) {
        command_error("There is no part selected !");
        return;
    }
    // The font list is filled once, when the dialog is created, with the internal font on top.
    if (!text_dialog) {
        kept_dialog(&text_dialog, create_text_dialog);
        GtkWidget *combo = lookup_widget(text_dialog, "font_combo");
        if (combo && GTK_IS_COMBO(combo)) {
            GList *items = g_list_append(nullptr, const_cast<char *>(internal_font_name()));
            for (GList *n = get_text_font_names(); n; n = n->next)
                items = g_list_append(items, n->data);
            gtk_combo_set_popdown_strings(GTK_COMBO(combo), items);
            // Frees only the list nodes; the names belong to the font functions.
            g_list_free(items);
        }
    }
    // Set on every opening, so null from the plain text command removes the curve of an earlier
    // one.
    g_object_set_data(G_OBJECT(text_dialog), "curve", const_cast<point3d_array *>(curve));
    GtkWidget *entry = xw("text_entry");
    GtkWidget *x = xw("pos_x_spinbutton");
    GtkWidget *y = xw("pos_y_spinbutton");
    set_unit_labels(text_dialog, text_missing, "units_1", "units_2", nullptr);
    if (anchor_visible) {
        set_spin_length(x, anchor_point.x);
        set_spin_length(y, anchor_point.y);
    }
    show_kept_dialog(text_dialog);
    gtk_widget_grab_focus(entry);
}

void on_text_outlines_activate(GtkMenuItem *, gpointer)
{
    open_text_dialog(nullptr);
}

void on_text_entry_changed(GtkWidget *, gpointer)
{
    if (text_dialog)
        gtk_widget_queue_draw(xw("preview_drawingarea"));
}

// The text and the chosen font are kept.
void on_reset_button_clicked(GtkButton *, gpointer)
{
    if (!text_dialog)
        return;
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(xw("height_spinbutton")), 10);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(xw("factor_spinbutton")), 1);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(xw("inclination_spinbutton")), 0);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(xw("pos_x_spinbutton")), 0);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(xw("pos_y_spinbutton")), 0);
}

gboolean on_text_dialog_preview_drawingarea_expose_event(GtkWidget *area, GdkEventExpose *event, gpointer)
{
    if (event && event->count > 0)
        return TRUE;
    if (!text_dialog)
        return FALSE;
    if (area->window)
        gdk_window_clear(area->window);
    const char *text = gtk_entry_get_text(GTK_ENTRY(xw("text_entry")));
    const char *name = gtk_entry_get_text(GTK_ENTRY(xw("font_combo_entry")));
    text_values v = read_text_values();
    // Tested before drawing, as gdk_draw_lines() needs a window.
    if (!area->window)
        return TRUE;
    // Drawn with the font OK uses, the internal stroke font the dialog
    // starts with included.
    GdkGC *gc = area->style->fg_gc[GTK_STATE_NORMAL];
    for (const std::vector<point3d> &stroke : text_preview_strokes(name, text, v, area->allocation.height)) {
        std::vector<GdkPoint> pixels;
        // The coordinates are already whole pixels, so the casts lose nothing.
        for (const point3d &p : stroke)
            pixels.push_back(GdkPoint{static_cast<gint>(p.x), static_cast<gint>(p.y)});
        gdk_draw_lines(area->window, gc, pixels.data(), static_cast<gint>(pixels.size()));
    }
    return TRUE;
}

void on_text_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (!text_dialog)
        return;
    gtk_widget_hide(text_dialog);
    auto *curve = static_cast<const point3d_array *>(g_object_get_data(G_OBJECT(text_dialog), "curve"));
    // Only the command's own base curve is used; anything else is stale.
    if (curve && curve != text_base_curve)
        curve = nullptr;
    const char *name = gtk_entry_get_text(GTK_ENTRY(xw("font_combo_entry")));
    const char *text = gtk_entry_get_text(GTK_ENTRY(xw("text_entry")));
    text_values v = read_text_values();
    v.pos_x = spin_length(xw("pos_x_spinbutton"));
    v.pos_y = spin_length(xw("pos_y_spinbutton"));
    // Empty text or an empty font name ends the command without a message.
    if (!text || !*text || !name || !*name)
        return;
    if (!current_model || !current_part)
        return;
    std::unique_ptr<VTextFont> font(open_text_font(name));
    if (font->invalid) {
        command_error("Cannot load selected font !");
        return;
    }
    if (!drawing_base_ok())
        return;
    col_list lines;
    // The lines are made in a list of their own, so when there are none the part and its selection
    // stay as they were.
    if (text_lines(*font, text, v, curve, current_qual, current_cam_tool, lines) == 0)
        return;
    current_part->selection.clear();
    // Each line is taken out of the local list before the part receives it, so the two never hold
    // it together.
    while (lines.count > 0)
        add_drawing_line(static_cast<VPolyline *>(lines.removeNode(lines.first)));
    commit_undo_step(N_("Text"));
    sync_line_buttons();
    queue_canvas_redraw();
}

// ---- text over a curve ------------------------------------------------------------

void text_over_curve_pick_cb(int button, int, point3d *, void *line, int first, int last, void *)
{
    // Disarmed before any test, so a refused pick ends the tool as well.
    disarm_tool();
    if (button < 1 || button > 3 || !pick_context_ok(line, first, last, true))
        return;
    auto *l = static_cast<VPolyline *>(line);
    if (!l->points || l->npts < 2 || first >= l->npts || last >= l->npts)
        return;
    // Picking a single point stands for the whole line, from first to last point.
    if (first == last) {
        first = 0;
        last = l->npts - 1;
    }
    // Both ends are included and the order of the picks is kept, which sets the direction of the
    // text: first 7 and last 4 give n = 4 and the points 7, 6, 5, 4.
    int n = (first <= last ? last - first : first - last) + 1;
    auto *curve = new point3d_array(n);
    int step = first <= last ? 1 : -1;
    for (int i = 0; i < n; ++i)
        curve->points[i] = l->points[first + i * step];
    delete text_base_curve;
    text_base_curve = curve;
    // Follows the replacement directly, so that the dialog takes the new curve in place of the
    // freed one.
    open_text_dialog(text_base_curve);
}

void on_text_over_curve_activate(GtkMenuItem *, gpointer)
{
    // The tool is made at the first activation and reused from then on.
    static VEventHandler *tool = make_edit_line_tool();
    if (!check_model_open() || !check_single_line())
        return;
    arm_tool(tool, text_over_curve_pick_cb, nullptr, nullptr);
}
