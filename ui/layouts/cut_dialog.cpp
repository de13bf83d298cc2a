// The Cut / Print samples dialog: a table of six rows and four columns.
// Columns 0 to 2 hold the part and size choice, the add and remove buttons
// and the list text; column 3 the preview frame above the output buttons
// and the efficiency.
#include "cut_dialog.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds the Cut / Print window: the builder opens the dialog, a table of 6 rows by 4 columns goes
// into its content box, and the controls are attached by cell, in an order that follows what they
// need from each other and not their place on screen. Handlers are connected with null user data,
// so the names given to b.add are what the handlers have to go by, and a renamed control must be
// renamed there too. Only column 3 takes spare width and only row 4 takes spare height, so a
// larger window enlarges the preview and the list.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// A right-aligned caption with centred justification.
GtkWidget *caption(window_builder &b, const char *name, const char *text, bool mnemonic)
{
    // With mnemonic false an underscore in the text would be shown as it is; with true it marks
    // the access key, which works once the caller has set a mnemonic widget.
    GtkWidget *label = b.add(mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text), name);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    return label;
}

// Adds one button to a button box. The order of the calls is the order on screen. The handler gets
// null user data, so buttons that share one can be told apart only by the widget passed in.
GtkWidget *button(window_builder &b, GtkWidget *box, const char *name, const char *text, const char *tip,
                  GCallback handler)
{
    GtkWidget *w = b.add(gtk_button_new_with_mnemonic(text), name);
    gtk_container_add(GTK_CONTAINER(box), w);
    GTK_WIDGET_SET_FLAGS(w, GTK_CAN_DEFAULT);
    b.tooltip(w, tip);
    g_signal_connect(w, "clicked", handler, nullptr);
    return w;
}

}  // namespace

GtkWidget *create_cut_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("cut_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Cut / Print"));
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);

    GtkWidget *dialog_vbox = b.dialog_vbox("dialog_vbox11");
    GtkWidget *table = b.add(gtk_table_new(6, 4, FALSE), "table8");
    pack_start(dialog_vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);

    // The list text (row 4, columns 1 and 2) in its scrolled window.
    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow21");
    // The end column and end row are exclusive: 1, 3, 4, 5 covers columns 1 and 2 of row 4. EF for
    // the height lets this row grow, while F for the width leaves the spare width to the preview.
    table_attach(table, scrolled, 1, 3, 4, 5, F, EF);
    GTK_WIDGET_UNSET_FLAGS(scrolled, GTK_CAN_FOCUS);
    // The text wraps at words, so no horizontal bar is needed. The vertical bar is there even for
    // a short list, so the text width does not jump when the list grows.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget *list_text = b.add(gtk_text_view_new(), "list_text");
    gtk_container_add(GTK_CONTAINER(scrolled), list_text);
    b.tooltip(list_text, _("List of parts/quantities to cut/print."));
    gtk_text_view_set_editable(GTK_TEXT_VIEW(list_text), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(list_text), GTK_WRAP_WORD);

    // The part and size choice (rows 1 and 2, column 1).
    GtkWidget *parts_combo = b.add(layout_combo_new(), "parts_combo");
    table_attach(table, parts_combo, 1, 2, 1, 2, F, NONE);
    layout_combo_set_items(parts_combo, nullptr, 0);
    // Text from outside the list is accepted, so code that reads the entry has to cope with a name
    // that matches no part.
    gtk_combo_set_value_in_list(GTK_COMBO(parts_combo), FALSE, FALSE);
    // The entry is already a child of the combo, so it is given a name here but is not packed
    // anywhere.
    GtkWidget *parts_entry = b.add(GTK_COMBO(parts_combo)->entry, "parts_entry");
    b.tooltip(parts_entry, _("Part names list."));

    GtkWidget *sizes_combo = b.add(layout_combo_new(), "sizes_combo");
    table_attach(table, sizes_combo, 1, 2, 2, 3, F, NONE);
    layout_combo_set_items(sizes_combo, nullptr, 0);
    gtk_combo_set_value_in_list(GTK_COMBO(sizes_combo), FALSE, FALSE);
    GtkWidget *sizes_entry = b.add(GTK_COMBO(sizes_combo)->entry, "sizes_entry");
    b.tooltip(sizes_entry, _("Sizes list."));

    // The add-all buttons of column 2.
    GtkWidget *all_parts = b.add(gtk_button_new_with_mnemonic(_("A_ll Parts")), "all_parts_button");
    // Row 2, beside the size choice, because the button works on the selected size; All Sizes goes
    // in row 1, beside the part whose sizes it adds.
    table_attach(table, all_parts, 2, 3, 2, 3, F, NONE, 4, 0);
    b.tooltip(all_parts, _("Add all parts from the selected size to the cut list."));
    g_signal_connect(all_parts, "clicked", G_CALLBACK(on_all_parts_button_clicked), nullptr);
    GtkWidget *all_sizes = b.add(gtk_button_new_with_mnemonic(_("All Si_zes")), "all_sizes_button");
    table_attach(table, all_sizes, 2, 3, 1, 2, F, NONE, 4, 0);
    b.tooltip(all_sizes, _("Add all sizes of the selected part to the cut list."));
    g_signal_connect(all_sizes, "clicked", G_CALLBACK(on_all_sizes_button_clicked), nullptr);

    // The heading.
    GtkWidget *heading = b.add(gtk_label_new(_("Select parts to Cut / Print:")), "label166");
    table_attach(table, heading, 0, 4, 0, 1, NONE, NONE);
    gtk_label_set_justify(GTK_LABEL(heading), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(heading), 0, 8);

    // The preview column.
    GtkWidget *preview_box = b.add(gtk_vbox_new(FALSE, 0), "vbox36");
    // Rows 1 to 5 of column 3. EF for the width makes this the column that widens with the window.
    table_attach(table, preview_box, 3, 4, 1, 6, EF, EF);
    GtkWidget *frame = b.add(gtk_frame_new(nullptr), "cut_frame");
    // The frame expands and the output row below it does not, so spare height goes to the preview.
    // A frame holds one child, so nothing but the preview can go inside.
    pack_start(preview_box, frame, true, true, 0);
    gtk_frame_set_label_widget(GTK_FRAME(frame), b.add(gtk_label_new(_("Page:")), "label167"));

    GtkWidget *output_row = b.add(gtk_hbox_new(FALSE, 0), "hbox52");
    pack_start(preview_box, output_row, false, false, 0);
    GtkWidget *output_box = b.add(gtk_hbutton_box_new(), "hbuttonbox14");
    pack_start(output_row, output_box, true, true, 0);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(output_box), GTK_BUTTONBOX_START);
    gtk_box_set_spacing(GTK_BOX(output_box), 10);
    // The handler tells the two buttons apart by the name "print_button".
    button(b, output_box, "print_button", _("Print/C_ut Single Page"),
           _("Print / cut this page and move forward to the next page."), G_CALLBACK(on_print_button_clicked));
    button(b, output_box, "print_up_to_last_button", _("Print/Cu_t up to last Page"),
           _("Cut/Print all pages up to last one."), G_CALLBACK(on_print_button_clicked));
    GtkWidget *efficiency_label = caption(b, "label168", _("Efficiency:"), false);
    pack_start(output_row, efficiency_label, false, true, 0);
    GtkWidget *efficiency = b.add(gtk_entry_new(), "efficiency_entry");
    pack_start(output_row, efficiency, false, true, 0);
    b.tooltip(efficiency, _("Material Usage Efficiency."));
    // The figure is output only: it can be selected and copied but not typed over.
    gtk_editable_set_editable(GTK_EDITABLE(efficiency), FALSE);

    // Add and Remove (row 3) and the symmetric check.
    GtkWidget *add_box = b.add(gtk_hbutton_box_new(), "hbuttonbox12");
    table_attach(table, add_box, 0, 2, 3, 4, F, F);
    gtk_container_set_border_width(GTK_CONTAINER(add_box), 2);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(add_box), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(add_box), 10);
    button(b, add_box, "add_button", _("A_dd Part"), _("Add one instance of the selected part and size."),
           G_CALLBACK(on_add_button_clicked));
    button(b, add_box, "remove_button", _("_Remove"),
           _("Remove one instance of the selected part and size from the cut list."),
           G_CALLBACK(on_cut_dialog_remove_button_clicked));
    GtkWidget *symmetric = b.add(gtk_check_button_new_with_mnemonic(_("Add Symmetrics.")), "symmetric_checkbutton");
    table_attach(table, symmetric, 2, 3, 3, 4, F, NONE);
    b.tooltip(symmetric, _("Include also symmetric copies."));
    // On from the start, and no handler is connected: the check is a setting for other handlers to
    // read, not an action of its own.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(symmetric), TRUE);

    // The list buttons (row 5).
    GtkWidget *list_box = b.add(gtk_hbutton_box_new(), "hbuttonbox13");
    table_attach(table, list_box, 0, 3, 5, 6, F, F);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(list_box), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(list_box), 20);
    button(b, list_box, "add_all_button", _("_Add All"), _("Add one instance of every part/size to the cut list."),
           G_CALLBACK(on_add_all_button_clicked));
    button(b, list_box, "add_base_button", _("Add _Base\n   Sizes"), _("Add all grading groups base sizes."),
           G_CALLBACK(on_add_base_button_clicked));
    button(b, list_box, "clear_all_button", _("_Clear All"), _("Clear the cut list."),
           G_CALLBACK(on_clear_all_button_clicked));
    button(b, list_box, "cut_nest_button", _("_Nest"),
           _("Perform automatic nesting the selected parts in one or many rectangular sheets of paper / cutting "
             "material."),
           G_CALLBACK(on_cut_nest_button_clicked));

    // The captions of column 0, each the mnemonic target's label.
    GtkWidget *parts_label = caption(b, "label163", _("_Parts:"), true);
    table_attach(table, parts_label, 0, 1, 1, 2, F, NONE);
    // The target is the entry and not the combo, because the combo is a box that takes no focus
    // itself. The entry has to exist first, so the captions come after the combos.
    gtk_label_set_mnemonic_widget(GTK_LABEL(parts_label), parts_entry);
    GtkWidget *sizes_label = caption(b, "label164", _("_Sizes:"), true);
    table_attach(table, sizes_label, 0, 1, 2, 3, F, NONE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(sizes_label), sizes_entry);
    GtkWidget *list_label = caption(b, "label165", _("Parts\nto Cut:"), false);
    table_attach(table, list_label, 0, 1, 4, 5, F, NONE);

    b.dialog_action_area("dialog_action_area11");
    GtkWidget *close = b.action_button(gtk_button_new_from_stock("gtk-close"), "close_button", GTK_RESPONSE_CLOSE);
    b.tooltip(close, _("Close this dialog."));
    // Escape arrives as a click on the button, so both take the same path.
    b.accelerator(close, "clicked", GDK_Escape, GdkModifierType(0));

    g_signal_connect(window, "delete_event", G_CALLBACK(on_cut_dialog_delete_event), nullptr);
    g_signal_connect(close, "clicked", G_CALLBACK(on_cut_dialog_delete_event), nullptr);
    return b.finish();
}
