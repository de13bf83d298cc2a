// The attachment dialog: one attachment's options and per-size distances.
// The dialog keeps the attachment it shows as its object data
// "attachment"; the data is cleared whenever the dialog hides (a tool
// change, an undo, a part change, Close), and every handler checks that the
// attachment still belongs to the current part before using it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "attachment.h"
#include "attachment_dialogs.h"
#include "attachments.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_frame.h"
#include "intl.h"
#include "polyline.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "support.h"
#include "tools_attach.h"

namespace {

// Turns an attachment into rows of sizes and distances and writes edits back to it.
// attachment_dialog_view computes the rows without touching a widget, and fill_attachment_dialog
// copies them into the dialog. The update, grade and delete handlers change the attachment, refill
// the dialog and then commit an undo step. A size's distance is not stored: it is the base
// distance between the anchor points plus that size's increment. Distances are millimetres in the
// attachment and the display unit in the list.
GtkWidget *attachment_dialog = nullptr;
const char *const missing_widgets = "Cannot find attachment dialog widgets !";

std::string format(const char *fmt, double value)
{
    char text[64];
    snprintf(text, sizeof text, fmt, value);
    return text;
}

void forget_shown_attachment(GtkWidget *dialog, gpointer)
{
    g_object_set_data(G_OBJECT(dialog), "attachment", nullptr);
}

// The hide handler is connected here, at creation, so it is attached once per dialog and not again
// at each showing.
GtkWidget *create_kept_attachment_dialog()
{
    GtkWidget *dialog = create_attachment_dialog();
    g_signal_connect(dialog, "hide", G_CALLBACK(forget_shown_attachment), nullptr);
    return dialog;
}

GtkWidget *widget(const char *name)
{
    return dialog_widget(attachment_dialog, name, missing_widgets);
}

// The two points are filled in by the call but dropped here; the returned distance is what the
// callers need.
double base_distance(VCAMAttachment *a)
{
    point3d anchor, reference;
    return a->anchorPoints(a->master, a->slave, anchor, reference);
}

VCAMGrading *global_table_with_sizes()
{
    VCAMGrading *table = current_model ? current_model->grading_table : nullptr;
    return table && table->n_sizes > 0 ? table : nullptr;
}

// GtkCList keeps the selected row numbers packed into the data pointers. Row 0 is therefore a null
// pointer, which is why the list itself is tested and not its data. Gives -1 when nothing is
// selected.
int selected_row(GtkWidget *clist)
{
    GList *selection = GTK_CLIST(clist)->selection;
    return selection ? GPOINTER_TO_INT(selection->data) : -1;
}

}  // namespace

// A local table takes precedence over the model's table. The result can be null, or a table
// without sizes, so callers test both.
VCAMGrading *attachment_rows_table(const VCAMAttachment *a)
{
    if (a && a->local_table)
        return a->local_table;
    return current_model ? current_model->grading_table : nullptr;
}

attachment_view attachment_dialog_view(VCAMAttachment *a)
{
    attachment_view view;
    if (!a)
        return view;
    view.base_distance = base_distance(a);
    double units = length_unit_factor();
    VCAMGrading *table = attachment_rows_table(a);
    if (table && table->n_sizes > 0) {
        // An attachment may hold fewer increments than the table has sizes, or none at all; the
        // smaller count keeps both the rows and the reads of increment in range.
        int n = std::min(table->n_sizes, a->increment ? a->n_sizes : 0);
        for (int i = 0; i < n; ++i) {
            attachment_row row;
            // Sizes are derived from the table's minimum and step: with min 36 and step 0.5, row 2
            // reads 37.0.
            row.size = format("%3.1lf", table->min + i * table->step);
            row.distance = format("%10.4lf", (view.base_distance + a->increment[i]) / units);
            row.colour = i < table->base_index ? ROW_BELOW_BASE : (i == table->base_index ? ROW_BASE : ROW_ABOVE_BASE);
            view.rows.push_back(row);
        }
        // The Grade button is offered while some sizes have no increment; the size text is set in
        // the opposite case.
        view.grade_visible = n < table->n_sizes;
        if (!view.grade_visible)
            view.size_text = format("%3.1lf", table->base);
        // Selects the base size, or the last row if the increments stop before it. With no rows it
        // is -1, which the dialog takes as no selection.
        view.selected_row = n > 0 ? std::min(table->base_index, n - 1) : -1;
    } else {
        view.rows.push_back({_("All Sizes"), format("%10.4lf", view.base_distance / units), ROW_BASE});
        view.selected_row = 0;
    }
    return view;
}

// Stores the distance as an increment on the base and keeps the sizes beyond it from falling
// behind. With increments -2, -1, 0, 1, 2, base index 2 and base 10, setting row 3 to 15 stores 5
// and lifts row 4 to 5. Below the base index, the smaller sizes are lowered to at most the new
// value instead. Returns false, with nothing changed, for a missing attachment, missing increments
// or a row out of range.
bool set_attachment_row_distance(VCAMAttachment *a, int row, double distance_mm, double base, int global_base_index)
{
    if (!a || !a->increment || row < 0 || row >= a->n_sizes)
        return false;
    double v = distance_mm - base;
    a->increment[row] = v;
    if (row >= global_base_index) {
        for (int j = row + 1; j < a->n_sizes; ++j)
            a->increment[j] = std::max(a->increment[j], v);
    } else {
        for (int j = 0; j < row; ++j)
            a->increment[j] = std::min(a->increment[j], v);
    }
    return true;
}

// Replaces the increments with zeros, one per size, so each size starts again at the base distance
// and earlier edits are lost. At least one entry is allocated, even without a table. The
// attachment must not be null.
void grade_attachment_to_table(VCAMAttachment *a, const VCAMGrading *table)
{
    int n = std::max(1, table ? table->n_sizes : 1);
    delete[] a->increment;
    a->increment = new double[n]();
    a->n_sizes = n;
    a->base_idx = table ? table->base_index : 0;
}

GtkWidget *attachment_dialog_widget()
{
    return attachment_dialog;
}

VCAMAttachment *shown_attachment()
{
    if (!attachment_dialog)
        return nullptr;
    auto *a = static_cast<VCAMAttachment *>(g_object_get_data(G_OBJECT(attachment_dialog), "attachment"));
    // An attachment that fails the check is also removed from the dialog, so later calls stop at
    // the null pointer.
    if (a && !attachment_in_current_part(a)) {
        g_object_set_data(G_OBJECT(attachment_dialog), "attachment", nullptr);
        return nullptr;
    }
    return a;
}

void fill_attachment_dialog(VCAMAttachment *a)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    GtkWidget *dialog = kept_dialog(&attachment_dialog, create_kept_attachment_dialog);
    // Setting the toggles and the entry below can emit the signals of the option handlers. With
    // the data cleared, shown_attachment gives them null and they return, so loading the dialog
    // can't write half-loaded options into the attachment. The data is set again as the last step.
    g_object_set_data(G_OBJECT(dialog), "attachment", nullptr);
    if (!a || !attachment_in_current_part(a)) {
        gtk_widget_hide(dialog);
        return;
    }
    tool_dialog = dialog;
    GtkWidget *local = widget("local_grading_cb");
    GtkWidget *froze = widget("froze_cb");
    GtkWidget *smooth = widget("smooth_cb");
    GtkWidget *combo = widget("tables_combo");
    GtkWidget *entry = widget("tables_combo_entry");
    GtkWidget *clist = widget("attachment_clist");
    GtkWidget *spin = widget("distance_spinbutton");
    GtkWidget *grade = widget("grade_button");
    GtkWidget *size_label = widget("size_label");

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(local), a->local_table != nullptr);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(froze), a->freeze);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(smooth), a->smooth);
    fill_grading_tables_combo(combo);
    if (a->local_table && a->local_table->name)
        gtk_entry_set_text(GTK_ENTRY(entry), a->local_table->name);
    // The option handler changes the local table only for an attachment with a master, so the
    // check box is greyed out without one.
    gtk_widget_set_sensitive(local, a->master != nullptr);

    attachment_view view = attachment_dialog_view(a);
    // Indexed by the row's colour value, so the order here must match the values of the ROW_
    // constants.
    static const GdkColor colours[] = {
        {0, 0xfff0, 0xfff0, 0xc350}, {0, 0xffdc, 0x8000, 0x8000}, {0, 0xc350, 0xfff0, 0xfff0}};
    // Freezing the list holds back redrawing until all rows are in.
    gtk_clist_freeze(GTK_CLIST(clist));
    gtk_clist_clear(GTK_CLIST(clist));
    for (const attachment_row &row : view.rows) {
        // GTK takes non-const strings but copies them, so the rows' own text can be passed and may
        // go away with the view.
        gchar *texts[2] = {const_cast<gchar *>(row.size.c_str()), const_cast<gchar *>(row.distance.c_str())};
        int r = gtk_clist_append(GTK_CLIST(clist), texts);
        GdkColor colour = colours[row.colour];
        gtk_clist_set_background(GTK_CLIST(clist), r, &colour);
    }
    gtk_clist_thaw(GTK_CLIST(clist));
    if (view.grade_visible)
        gtk_widget_show(grade);
    else
        gtk_widget_hide(grade);
    if (view.size_text.empty()) {
        gtk_widget_hide(size_label);
    } else {
        gtk_label_set_text(GTK_LABEL(size_label), view.size_text.c_str());
        gtk_widget_show(size_label);
    }
    if (view.selected_row >= 0)
        gtk_clist_select_row(GTK_CLIST(clist), view.selected_row, 0);
    // Comes after the row selection, whose handler may load the row's distance into the spin
    // button and unlock it. The dialog thus opens with the base distance, locked until a row is
    // selected.
    set_spin_length(spin, view.base_distance);
    gtk_widget_set_sensitive(spin, FALSE);
    show_kept_dialog(dialog);
    g_object_set_data(G_OBJECT(dialog), "attachment", a);
}

void on_attachment_clist_select_row(GtkCList *clist, gint row, gint, GdkEvent *, gpointer)
{
    if (!attachment_dialog)
        return;
    GtkWidget *spin = widget("distance_spinbutton");
    GtkWidget *size_label = widget("size_label");
    gchar *text = nullptr;
    // The cell text is already in the display unit, so it goes into the spin button without
    // conversion. It carries four decimals, and atof skips the padding in front.
    if (gtk_clist_get_text(clist, row, 1, &text) && text)
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), atof(text));
    VCAMGrading *table = global_table_with_sizes();
    if (table) {
        // The base size's distance follows from the anchor points, so its row can't be edited.
        gtk_widget_set_sensitive(spin, row != table->base_index);
        gchar *size = nullptr;
        if (gtk_widget_get_visible(size_label) && gtk_clist_get_text(clist, row, 0, &size) && size)
            gtk_label_set_text(GTK_LABEL(size_label), size);
    }
}

void on_attachment_dialog_update_button_clicked(GtkButton *, gpointer)
{
    VCAMAttachment *a = shown_attachment();
    VCAMGrading *table = global_table_with_sizes();
    if (!a || !current_part || !table)
        return;
    GtkWidget *clist = widget("attachment_clist");
    GtkWidget *spin = widget("distance_spinbutton");
    // The row is read before the refill, which rebuilds the list and moves the selection.
    int row = selected_row(clist);
    if (row < 0 || row >= a->n_sizes)
        return;
    if (!set_attachment_row_distance(a, row, spin_length(spin), base_distance(a), table->base_index))
        return;
    fill_attachment_dialog(a);
    gtk_clist_moveto(GTK_CLIST(clist), row, 0, 0.5, 0);
    // Selecting the edited row again brings its distance back into the spin button, which the
    // refill left locked at the base distance.
    gtk_clist_select_row(GTK_CLIST(clist), row, 0);
    commit_undo_step(N_("Attach distance"));
    queue_canvas_redraw();
}

void on_grade_button_clicked(GtkButton *, gpointer)
{
    VCAMAttachment *a = shown_attachment();
    VCAMGrading *table = global_table_with_sizes();
    if (!a || !current_part || !table)
        return;
    grade_attachment_to_table(a, table);
    fill_attachment_dialog(a);
    commit_undo_step(N_("Grade Attachment"));
}

void on_attachment_dialog_delete_button_clicked(GtkButton *, gpointer)
{
    VCAMAttachment *a = shown_attachment();
    if (!a || !current_part || !current_model)
        return;
    // The tool is reset while the attachment still exists; after the delete, any pointer to it
    // would dangle.
    if (current_handler)
        current_handler->reset(0);
    delete a;
    // A null attachment clears the dialog's data and hides it.
    fill_attachment_dialog(nullptr);
    commit_undo_step(N_("Delete attachment"));
    queue_canvas_redraw();
}

// Reads all the options at once, whichever control changed, and compares them with the old values
// so that a signal without a real change adds no undo step.
void on_local_grading_cb_clicked(GtkButton *, gpointer)
{
    VCAMAttachment *a = shown_attachment();
    if (!a || !current_part || !current_model)
        return;
    GtkWidget *local = widget("local_grading_cb");
    GtkWidget *froze = widget("froze_cb");
    GtkWidget *smooth = widget("smooth_cb");
    GtkWidget *entry = widget("tables_combo_entry");
    bool was_freeze = a->freeze, was_smooth = a->smooth;
    VCAMGrading *was_table = a->local_table;
    a->freeze = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(froze));
    a->smooth = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(smooth));
    if (a->master) {
        VCAMGrading *table = nullptr;
        // A table without sizes is refused with a message and leaves table null, so the attachment
        // ends up with no local table.
        if (!attachment_options_table(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(local)),
                                      gtk_entry_get_text(GTK_ENTRY(entry)), &table))
            command_error("Cannot use a non-initialized grading table !");
        a->local_table = table;
    }
    // A change of the options is a change of the part: one undo step.
    if (a->freeze != was_freeze || a->smooth != was_smooth || a->local_table != was_table)
        commit_undo_step(N_("Attachment options"));
}

void on_attachment_dialog_tables_combo_entry_changed(GtkEditable *, gpointer)
{
    on_local_grading_cb_clicked(nullptr, nullptr);
}
