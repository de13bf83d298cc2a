// The three attachment windows.  The attachment and change attachment
// dialogs share their option rows (mode, smoothing, grading table); each
// window keeps its own widgets.
#include "attachment_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds the three attachment windows and returns each one through window_builder's finish. A
// constructor creates each widget, registers it under a name, places it in a table or box, and
// connects the handlers last, so that setting the starting states cannot fire them. Two of the
// windows call option_rows for the same three rows, so names such as "froze_cb" are unique only
// within one window. Most handlers are connected with null user data and get no pointer to the
// other widgets from here.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// A caption of column 0: centre-justified text aligned right.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text)
{
    // An underscore in text marks the mnemonic letter, but a label cannot take focus itself. The
    // caller has to tie the returned label to its input widget with gtk_label_set_mnemonic_widget.
    GtkWidget *label = b.add(gtk_label_new_with_mnemonic(text), name);
    table_attach(table, label, 0, 1, row, row + 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    // The 1 pushes the text to the right edge of the label. It shows only because the label was
    // attached with F and so fills the whole column width.
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    return label;
}

GtkWidget *title(window_builder &b, GtkWidget *table, const char *name, const char *text)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    // Spans columns 0 to 4 of row 0, so the table needs four columns and must leave that row free.
    table_attach(table, label, 0, 4, 0, 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    // 0.05 puts a twentieth of the spare width on the left: with 100 spare pixels the text starts
    // 5 pixels in.
    gtk_misc_set_alignment(GTK_MISC(label), 0.05, 0.5);
    gtk_misc_set_padding(GTK_MISC(label), 0, 5);
    return label;
}

// Rows 1 to 3: the mode check buttons, smoothing and the tables combo.
struct option_widgets {
    GtkWidget *local_grading;
    GtkWidget *froze;
    GtkWidget *smooth;
    GtkWidget *combo;
    // The text field inside combo, not a separate widget. Its "changed" signal is what reports a
    // newly picked table.
    GtkWidget *entry;
};

// Fills rows 1 to 3 of a four-column table and returns the input widgets. The caption names are
// parameters because they differ between the two windows, while the input names are fixed here. No
// signal is connected, so a caller that wants to react to changes uses the returned pointers.
option_widgets option_rows(window_builder &b, GtkWidget *table, const char *mode_label, const char *smooth_label,
                           const char *table_label, bool froze_active)
{
    option_widgets w{};
    GtkWidget *mode = caption(b, table, mode_label, 1, _("_Mode:"));
    w.local_grading = b.add(gtk_check_button_new_with_mnemonic(_("_Local Grading")), "local_grading_cb");
    table_attach(table, w.local_grading, 1, 2, 1, 2, F, NONE);
    b.tooltip(w.local_grading, _("Apply a local grading table."));
    gtk_label_set_mnemonic_widget(GTK_LABEL(mode), w.local_grading);

    w.froze = b.add(gtk_check_button_new_with_mnemonic(_("_Froze Distances")), "froze_cb");
    table_attach(table, w.froze, 2, 4, 1, 2, F, NONE);
    b.tooltip(w.froze, _("Freeze attachment distances."));
    // In GTK 2 a change made by gtk_toggle_button_set_active also emits "clicked". The state is
    // therefore set here, before the caller connects its handler.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w.froze), froze_active);

    GtkWidget *smoothing = caption(b, table, smooth_label, 2, _("_Smoothing:"));
    w.smooth = b.add(gtk_check_button_new_with_mnemonic(_("Smooth transitions at endpoints.")), "smooth_cb");
    table_attach(table, w.smooth, 1, 4, 2, 3, F, NONE);
    b.tooltip(w.smooth, _("Smotth grading transitions at attachment endpoints."));
    gtk_label_set_mnemonic_widget(GTK_LABEL(smoothing), w.smooth);

    GtkWidget *tables = caption(b, table, table_label, 3, _("Grading _table:"));
    w.combo = b.add(layout_combo_new(), "tables_combo");
    table_attach(table, w.combo, 1, 4, 3, 4, EF, NONE);
    const char *const one_empty[] = {""};
    layout_combo_set_items(w.combo, one_empty, 1);
    // The first TRUE accepts only values from the list, the second also accepts an empty entry.
    // The grading table may thus be left unset.
    gtk_combo_set_value_in_list(GTK_COMBO(w.combo), TRUE, TRUE);
    // The combo has already created and packed this entry. It is only registered under its own
    // name and must not be packed again.
    w.entry = b.add(GTK_COMBO(w.combo)->entry, "tables_combo_entry");
    // With typing disabled, the text changes only by a pick from the list or by code.
    gtk_editable_set_editable(GTK_EDITABLE(w.entry), FALSE);
    b.tooltip(w.entry, _("Local grading table name, only used when local grading is enabled."));
    gtk_label_set_mnemonic_widget(GTK_LABEL(tables), w.entry);
    return w;
}

}  // namespace

// Lays out seven rows: title in 0, options in 1 to 3, a heading in 4, the list in 5 and the edit
// fields for the selected size in 6. The window is not made modal, so the rest of the program
// stays usable while it is shown.
GtkWidget *create_attachment_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("attachment_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Attachment"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // -1 keeps the natural width; only the height is given, which leaves room for the list.
    gtk_window_set_default_size(GTK_WINDOW(window), -1, 320);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox15");

    GtkWidget *table = b.add(gtk_table_new(7, 4, FALSE), "table47");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);

    // In creation order: the distance row first, then the list, the
    // options and the buttons.
    GtkObject *adjustment = gtk_adjustment_new(0, 0, 10000, 1, 1, 0);
    // The arrows step by 1, but four decimals are allowed, so 12.3456 can be typed.
    GtkWidget *distance = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, 4), "distance_spinbutton");
    table_attach(table, distance, 2, 3, 6, 7, EF, NONE);
    b.tooltip(distance, _("Selected size's distance."));
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(distance), TRUE);

    GtkWidget *hbox21 = b.add(gtk_hbox_new(FALSE, 0), "hbox21");
    table_attach(table, hbox21, 0, 1, 6, 7, F, F);
    GtkWidget *grade = b.add(gtk_button_new_with_mnemonic(_("_Grade")), "grade_button");
    // Packed from the end, the button keeps the right edge of the cell although it is added first.
    // size_label then takes the remaining width on its left.
    gtk_box_pack_end(GTK_BOX(hbox21), grade, FALSE, TRUE, 0);
    // This flag only makes the button eligible as the default; it does not make it the default.
    GTK_WIDGET_SET_FLAGS(grade, GTK_CAN_DEFAULT);
    b.tooltip(grade, _("Grade values (use differente distances for each grading size)."));
    GtkWidget *size_label = b.add(gtk_label_new(_("size")), "size_label");
    pack_start(hbox21, size_label, true, true, 0);
    gtk_label_set_justify(GTK_LABEL(size_label), GTK_JUSTIFY_CENTER);

    GtkWidget *label285 = b.add(gtk_label_new_with_mnemonic(_("_Attachment distances: ")), "label285");
    table_attach(table, label285, 0, 4, 4, 5, F, NONE, 2, 4);
    gtk_label_set_justify(GTK_LABEL(label285), GTK_JUSTIFY_CENTER);

    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow15");
    // Row 5 is the only row that expands vertically, so extra window height goes to the list.
    table_attach(table, scrolled, 0, 4, 5, 6, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(scrolled), 1);
    GTK_WIDGET_UNSET_FLAGS(scrolled, GTK_CAN_FOCUS);
    // There is no horizontal scroll bar, so the columns have to fit the window width. A vertical
    // one appears when the rows need it.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);

    // Column 0 holds the size and column 1 its distance. The list starts without rows.
    GtkWidget *clist = b.add(gtk_clist_new(2), "attachment_clist");
    gtk_container_add(GTK_CONTAINER(scrolled), clist);
    gtk_clist_set_column_width(GTK_CLIST(clist), 0, 123);
    gtk_clist_set_column_width(GTK_CLIST(clist), 1, 80);
    gtk_clist_column_titles_show(GTK_CLIST(clist));
    GtkWidget *label423 = b.add(gtk_label_new(_("Size")), "label423");
    gtk_clist_set_column_widget(GTK_CLIST(clist), 0, label423);
    gtk_label_set_justify(GTK_LABEL(label423), GTK_JUSTIFY_CENTER);
    GtkWidget *label424 = b.add(gtk_label_new(_("Distance")), "label424");
    gtk_clist_set_column_widget(GTK_CLIST(clist), 1, label424);
    gtk_label_set_justify(GTK_LABEL(label424), GTK_JUSTIFY_CENTER);

    GtkWidget *update = b.add(gtk_button_new_with_mnemonic(_("_Update")), "update_button");
    table_attach(table, update, 3, 4, 6, 7, F, NONE);

    GtkWidget *label286 = b.add(gtk_label_new_with_mnemonic(_("_Distance:")), "label286");
    table_attach(table, label286, 1, 2, 6, 7, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label286), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label286), 1, 0.5);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label286), distance);

    // Froze starts switched on here, unlike in the change attachment dialog.
    option_widgets w = option_rows(b, table, "label353", "label359", "label354", true);
    title(b, table, "label355", _("Attachment:"));

    GtkWidget *area = b.dialog_action_area("dialog_action_area15");
    GtkWidget *hbuttonbox17 = b.add(gtk_hbutton_box_new(), "hbuttonbox17");
    pack_start(area, hbuttonbox17, true, true, 0);
    gtk_box_set_spacing(GTK_BOX(hbuttonbox17), 30);
    GtkWidget *del = b.box_button(hbuttonbox17, "gtk-delete", "delete_button", _("Delete selected attachment."));
    GtkWidget *hide = b.box_button(hbuttonbox17, "gtk-close", "hide_button", _("Hide this window."));
    // Escape emits "clicked" on the Close button, so the key and the button take the same path.
    b.accelerator(hide, "clicked", GDK_Escape, GdkModifierType(0));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    g_signal_connect(grade, "clicked", G_CALLBACK(on_grade_button_clicked), nullptr);
    g_signal_connect(clist, "select_row", G_CALLBACK(on_attachment_clist_select_row), nullptr);
    g_signal_connect(update, "clicked", G_CALLBACK(on_attachment_dialog_update_button_clicked), nullptr);
    // The three check buttons share one handler, which can tell them apart only by its button
    // argument.
    g_signal_connect(w.local_grading, "clicked", G_CALLBACK(on_local_grading_cb_clicked), nullptr);
    // "changed" also fires when code sets the entry text, so filling in the options of another
    // attachment reaches this handler too.
    g_signal_connect(w.entry, "changed", G_CALLBACK(on_attachment_dialog_tables_combo_entry_changed), nullptr);
    g_signal_connect(w.froze, "clicked", G_CALLBACK(on_local_grading_cb_clicked), nullptr);
    g_signal_connect(w.smooth, "clicked", G_CALLBACK(on_local_grading_cb_clicked), nullptr);
    g_signal_connect(del, "clicked", G_CALLBACK(on_attachment_dialog_delete_button_clicked), nullptr);
    // The swapped connection passes window as the first argument, so the window is hidden and not
    // the button. It is not destroyed and can be shown again.
    g_signal_connect_swapped(hide, "clicked", G_CALLBACK(gtk_widget_hide), window);
    return b.finish();
}

// Asks for a single distance next to a picture. Both buttons have a response id and a "clicked"
// handler as well, so a click is reported in two ways.
GtkWidget *create_attach_distance_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("attach_distance_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Attach Distance"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox16");

    GtkWidget *hbox24 = b.add(gtk_hbox_new(FALSE, 0), "hbox24");
    pack_start(vbox, hbox24, true, true, 0);
    GtkWidget *pixmap = b.add(create_pixmap(window, "parallel.xpm"), "pixmap5");
    pack_start(hbox24, pixmap, false, false, 0);
    gtk_misc_set_alignment(GTK_MISC(pixmap), 0.2, 0.2);
    gtk_misc_set_padding(GTK_MISC(pixmap), 2, 2);

    GtkWidget *vbox30 = b.add(gtk_vbox_new(FALSE, 0), "vbox30");
    pack_start(hbox24, vbox30, true, true, 4);
    gtk_container_set_border_width(GTK_CONTAINER(vbox30), 2);
    GtkWidget *label302 = b.add(gtk_label_new_with_mnemonic(_("_Attach distance ?")), "label302");
    pack_start(vbox30, label302, false, false, 0);
    gtk_misc_set_padding(GTK_MISC(label302), 0, 4);

    // Starts at 1 within 0 to 10000 and steps by 0.1, so one click up gives 1.1.
    GtkObject *adjustment = gtk_adjustment_new(1, 0, 10000, 0.1, 1, 0);
    GtkWidget *spin = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, 4), "dist_spinbutton");
    pack_start(vbox30, spin, false, false, 0);
    b.tooltip(spin, _("Attach distance."));
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(spin), TRUE);

    b.dialog_action_area("dialog_action_area16");
    GtkWidget *hide = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "hide_button", GTK_RESPONSE_CANCEL);
    b.tooltip(hide, _("Hide this window without changing distances."));
    b.accelerator(hide, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *change = b.action_button(gtk_button_new_from_stock("gtk-ok"), "change_button", GTK_RESPONSE_OK);
    b.tooltip(change, _("Change attachment distance."));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Because the connection is swapped, the handler's first parameter holds the window, although
    // it is declared as a GtkButton, and user_data holds the button.
    g_signal_connect_swapped(hide, "clicked", G_CALLBACK(on_hide_button_clicked), window);
    g_signal_connect(change, "clicked", G_CALLBACK(on_change_button_clicked), nullptr);
    gtk_widget_grab_focus(spin);
    // A widget can become the default only once it is inside a window, so this comes after the
    // buttons are added.
    gtk_widget_grab_default(change);
    return b.finish();
}

// Uses only the title and the shared option rows, hence a table of four rows. The modal window
// blocks input to the program's other windows while it is open.
GtkWidget *create_change_attachment_dialog()
{
    window_builder b(true, false);
    GtkWidget *window = b.dialog("change_attachment_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Change Attachment"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox19");

    GtkWidget *table = b.add(gtk_table_new(4, 4, FALSE), "table59");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 4);
    title(b, table, "label449", _("Change Attachments:"));
    // The returned pointers are dropped: no handler follows the options while the dialog is open,
    // and the answer is the response id of the button.
    option_rows(b, table, "label446", "label450", "label447", false);

    b.dialog_action_area("dialog_action_area19");
    b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancelbutton1", GTK_RESPONSE_CANCEL);
    b.action_button(gtk_button_new_from_stock("gtk-ok"), "okbutton1", GTK_RESPONSE_OK);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    return b.finish();
}
