// The two windows that choose where input comes from: the list of models
// stored on the model server, and the scanner selection (a scanning device
// or a grey image file, with the vectorizer's options).
#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// For cells that take the spare space of the model table and whose widget grows with them.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);

// Creates a label and registers it in one step, so b.dialog() must have run before. With mnemonic
// set, an underscore marks the shortcut letter; without it, an underscore would be displayed as it
// is. The text is used unchanged, so the caller translates it.
GtkWidget *labelled(window_builder &b, const char *text, const char *name, bool mnemonic)
{
    GtkWidget *label = mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text);
    return b.add(label, name);
}

}  // namespace

// Builds a modal dialog with a server line above a scrolling list. GtkDialog itself turns Escape
// into a delete_event, which the handler connected below answers by hiding the window, so Escape
// closes it without running Cancel's handler.
GtkWidget *create_server_models_dialog()
{
    // Neither tooltips nor accelerators: Escape does not click Cancel.
    window_builder b(false, false);
    GtkWidget *window = b.dialog("server_models_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Models Stored on Server"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);

    GtkWidget *vbox = b.dialog_vbox("dialog_vbox18");

    GtkWidget *table = b.add(gtk_table_new(2, 2, FALSE), "table_server_models");
    pack_start(vbox, table, true, true, 0);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);

    GtkWidget *caption = b.add(gtk_label_new(_("Server:")), "label_server_caption");
    table_attach(table, caption, 0, 1, 0, 1, GTK_FILL, GtkAttachOptions(0));
    gtk_misc_set_alignment(GTK_MISC(caption), 1, 0.5);
    gtk_misc_set_padding(GTK_MISC(caption), 10, 5);

    GtkWidget *server = b.add(gtk_label_new(_("http://server/")), "server_name_label");
    table_attach(table, server, 1, 2, 0, 1, EF, GTK_FILL);
    gtk_label_set_justify(GTK_LABEL(server), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(server), 0, 0.5);
    gtk_misc_set_padding(GTK_MISC(server), 2, 2);

    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow_server_models");
    // The list asks for spare height only. It still widens with the window, because it spans
    // column 1, which expands through the server label above it.
    table_attach(table, scrolled, 0, 2, 1, 2, GTK_FILL, EF);
    gtk_widget_set_size_request(scrolled, 300, 400);
    // With no horizontal bar, a row wider than the view can only be read by widening the window.
    // The vertical bar stays visible even for a short list, so the usable width does not change
    // with the number of rows.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);

    // The view gets neither a model nor a column here and shows no rows until both have been set
    // on it.
    GtkWidget *list = b.add(gtk_tree_view_new(), "server_models_list");
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
    gtk_tree_view_set_rules_hint(GTK_TREE_VIEW(list), TRUE);

    b.dialog_action_area("dialog_action_area18");
    // action_button() connects the dialog's "response" to the click before the handlers below are
    // connected, so a click emits the response first and runs the button's own handler second.
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "button42", GTK_RESPONSE_CANCEL);
    GtkWidget *open = b.action_button(gtk_button_new_from_stock("gtk-ok"), "server_models_open", GTK_RESPONSE_OK);

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    g_signal_connect(cancel, "clicked", G_CALLBACK(on_button42_clicked), nullptr);
    g_signal_connect(open, "clicked", G_CALLBACK(on_server_models_open_clicked), nullptr);
    return b.finish();
}

// Builds the dialog as numbered rows packed from top to bottom. Unlike the model list, it is not
// made modal here. The check boxes, the spin buttons and the filter scale get no handlers here and
// simply hold their values, to be read through their registered names.
GtkWidget *create_scanner_selection_dialog()
{
    // Tooltips, but no accelerator group.
    window_builder b(true, false);
    GtkWidget *window = b.dialog("scanner_selection_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Scanner Selection"));
    gtk_container_set_border_width(GTK_CONTAINER(window), 6);

    GtkWidget *dialog_vbox = b.dialog_vbox("dialog_vbox22");
    GtkWidget *vbox = b.add(gtk_vbox_new(FALSE, 6), "vbox_scanner_selection");
    pack_start(dialog_vbox, vbox, true, true, 0);

    // 1: the device.
    GtkWidget *box1 = b.add(gtk_hbox_new(FALSE, 4), "hbox_scanner_input");
    pack_start(vbox, box1, true, true, 0);
    GtkWidget *input_label = labelled(b, _("_Input:"), "input_label", true);
    pack_start(box1, input_label, false, false, 0);
    GtkWidget *combo = b.add(gtk_combo_new(), "scanner_combo");
    pack_start(box1, combo, true, true, 0);
    // GtkCombo refuses a null list, so it is given one item. It builds its own list widgets from
    // the strings, which is why the list can be freed at once; g_list_free releases the nodes and
    // leaves the literal alone.
    GList *items = g_list_append(nullptr, const_cast<gchar *>(""));
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), items);
    g_list_free(items);
    // The entry is already a child of the combo, so it is only registered and not packed again.
    // That lets it be found by name and carry the tooltip, the mnemonic and the "changed" handler.
    GtkWidget *combo_entry = b.add(GTK_COMBO(combo)->entry, "scanner_combo_entry");
    b.tooltip(combo_entry, _("List of detected scanning devices."));
    // The text can then only come from the list or from code, not from typing.
    gtk_editable_set_editable(GTK_EDITABLE(combo_entry), FALSE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(input_label), combo_entry);

    // 2: the file.
    GtkWidget *box2 = b.add(gtk_hbox_new(FALSE, 4), "hbox_scanner_file");
    pack_start(vbox, box2, true, true, 0);
    pack_start(box2, labelled(b, _("File:"), "file_label", false), false, false, 0);
    GtkWidget *filename = b.add(gtk_entry_new(), "filename_entry");
    pack_start(box2, filename, true, true, 0);
    gtk_entry_set_invisible_char(GTK_ENTRY(filename), 0x2022);
    GtkWidget *browse = b.add(gtk_button_new_from_stock("gtk-find"), "file_browse");
    pack_start(box2, browse, false, false, 0);

    // 3: the file's resolution.
    GtkWidget *box3 = b.add(gtk_hbox_new(FALSE, 4), "hbox_scanner_dpi");
    pack_start(vbox, box3, true, true, 0);
    pack_start(box3, labelled(b, _("File Resolution:"), "file_dpi_label", false), false, false, 0);
    // Whole dpi values from 10 upwards, starting at 150; the arrows move by 1 and Page Up or Page
    // Down by 10.
    GtkObject *dpi_adj = gtk_adjustment_new(150, 10, 1000, 1, 10, 10);
    GtkWidget *dpi = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(dpi_adj), 1, 0), "file_dpi_spinbutton");
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(dpi), TRUE);
    pack_start(box3, dpi, true, true, 0);
    pack_start(box3, labelled(b, _("dpi"), "dpi_label", false), false, false, 0);

    // 4: the noise filter.
    GtkWidget *box4 = b.add(gtk_hbox_new(FALSE, 0), "hbox_scanner_filter");
    pack_start(vbox, box4, true, true, 0);
    GtkWidget *filter_caption = labelled(b, _("_Noise Filter:"), "label_scanner_filter", true);
    pack_start(box4, filter_caption, false, false, 0);
    gtk_label_set_justify(GTK_LABEL(filter_caption), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(filter_caption), 1, 0.5);
    // The page size of 0 matters: a range stops at upper minus page size, so the slider reaches
    // 10, while a page size of 1 would end it at 9.
    GtkObject *filter_adj = gtk_adjustment_new(0, 0, 10, 1, 1, 0);
    GtkWidget *filter = b.add(gtk_hscale_new(GTK_ADJUSTMENT(filter_adj)), "scanner_filter_scale");
    pack_start(box4, filter, true, true, 0);
    gtk_scale_set_digits(GTK_SCALE(filter), 0);
    gtk_scale_set_value_pos(GTK_SCALE(filter), GTK_POS_RIGHT);
    gtk_widget_set_size_request(filter, 100, -1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(filter_caption), filter);

    // 5: hole detection.
    GtkWidget *detect = b.add(gtk_check_button_new_with_mnemonic(_("_Detect Holes.")), "detect_holes_checkbutton");
    pack_start(vbox, detect, false, false, 0);
    b.tooltip(detect, _("Autodetect drill / small holes."));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(detect), TRUE);

    // 6: a fixed hole radius.
    GtkWidget *box6 = b.add(gtk_hbox_new(FALSE, 0), "hbox_scanner_radius");
    pack_start(vbox, box6, true, true, 0);
    GtkWidget *fixed = b.add(gtk_check_button_new_with_mnemonic(_("_Fixed Hole Radius:")), "fixed_hole_checkbutton");
    pack_start(box6, fixed, false, false, 0);
    b.tooltip(fixed, _("Allways use the same radius when vectorizing small holes."));
    // The check box and the radius are not linked here: the radius can be edited while the box is
    // off, so its value alone does not tell whether it applies.
    GtkObject *radius_adj = gtk_adjustment_new(1, 0, 100, 0.1, 1, 0);
    GtkWidget *radius = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(radius_adj), 1, 4), "fixed_radius_spinbutton");
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(radius), TRUE);
    pack_start(box6, radius, true, true, 0);
    b.tooltip(radius, _("Radius value, used to vectorize circles/holes."));
    // Names are kept per window, so this "units1" does not clash with one in another dialog.
    GtkWidget *units = labelled(b, _("unit"), "units1", false);
    pack_start(box6, units, false, false, 0);
    gtk_label_set_justify(GTK_LABEL(units), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(units), 0, 0.5);

    b.dialog_action_area("dialog_action_area22");
    // "Scan" is shown as it is.
    GtkWidget *scan = b.action_button(gtk_button_new_with_label("Scan"), "apply_button", GTK_RESPONSE_APPLY);
    // Despite its name this is a stock Close button. The search for a default goes by stock id, so
    // it is not taken for an OK button.
    GtkWidget *close = b.action_button(gtk_button_new_from_stock("gtk-close"), "okbutton3", GTK_RESPONSE_CLOSE);

    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Connected after the list was filled above, so that the filling cannot trigger the handler.
    g_signal_connect(combo_entry, "changed", G_CALLBACK(on_scanner_combo_entry_changed), nullptr);
    g_signal_connect(browse, "clicked", G_CALLBACK(on_file_browse_clicked), nullptr);
    g_signal_connect(scan, "clicked", G_CALLBACK(on_scanner_selection_dialog_apply_button_clicked), nullptr);
    g_signal_connect(close, "clicked", G_CALLBACK(on_okbutton3_clicked), nullptr);
    // There is no stock OK button and no default widget here, so finish() leaves the entries as
    // they are: Return in the file name presses nothing, and the combo keeps its own reaction to
    // Return.
    return b.finish();
}
