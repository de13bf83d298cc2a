// The model properties dialog `model_dialog`: the model's reference, client,
// order and notes, its grading system and the material area list.
#include <gdk/gdkkeysyms.h>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// Cell options for the tables below: EF lets a cell take a share of the spare room and stretches
// the widget over it, F stretches without claiming spare room, and NONE leaves the widget at the
// size it asks for. The casts are needed because combining or zeroing enum values in C++ gives an
// int.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// A caption of column 0.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, const char *text, guint row,
                   float xalign, float yalign, GtkAttachOptions yoptions)
{
    // The mnemonic constructor reads an underscore in the text as the marker of the Alt letter, so
    // a literal underscore would have to be doubled.
    GtkWidget *label = b.add(gtk_label_new_with_mnemonic(text), name);
    table_attach(table, label, 0, 1, row, row + 1, F, yoptions);
    gtk_misc_set_alignment(GTK_MISC(label), xalign, yalign);
    return label;
}

// Builds a one-line field for column 1 and stretches it sideways only. The caption goes into the
// same row number in a separate call to caption(), so the two calls must be kept on the same row
// by hand.
GtkWidget *entry(window_builder &b, GtkWidget *table, const char *name, guint row, const char *tip)
{
    GtkWidget *e = b.add(gtk_entry_new(), name);
    table_attach(table, e, 1, 2, row, row + 1, EF, NONE);
    b.tooltip(e, tip);
    return e;
}

// A scrolled window of column 1 that grows with the window: no horizontal
// bar, a vertical one always, an inward shadow, never focused.
GtkWidget *scroller(window_builder &b, GtkWidget *table, const char *name, guint row)
{
    GtkWidget *s = b.add(gtk_scrolled_window_new(nullptr, nullptr), name);
    table_attach(table, s, 1, 2, row, row + 1, EF, EF);
    gtk_widget_set_can_focus(s, FALSE);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(s), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(s), GTK_SHADOW_IN);
    return s;
}

}  // namespace

// Builds the dialog from the outside in: window, table, fields, buttons, then signals and
// mnemonics, which need the finished widgets. Fields are created out of visual order, and the row
// argument alone decides where they appear.
GtkWidget *create_model_dialog()
{
    window_builder b(true, true);

    GtkWidget *dialog = b.dialog("model_dialog");
    gtk_window_set_title(GTK_WINDOW(dialog), _("Model Properties"));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(dialog), 440, 400);

    GtkWidget *vbox = b.dialog_vbox("dialog_vbox8");

    // Seven rows: 0 heading, 1 reference, 2 client, 3 order, 4 notes, 5 grading system, 6 areas.
    // Rows 4 and 6 hold the scrollers, whose EF options make them share the extra height when the
    // window grows.
    GtkWidget *table = b.add(gtk_table_new(7, 2, FALSE), "table21");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);

    GtkWidget *reference = entry(b, table, "reference_entry", 1, _("Model name / reference."));
    GtkWidget *label137 = caption(b, table, "label137", _("_Reference:"), 1, 1, 0.5, NONE);

    GtkWidget *label136 = b.add(gtk_label_new(_("Model Properties: ")), "label136");
    table_attach(table, label136, 0, 2, 0, 1, F, NONE, 2, 4);
    gtk_label_set_justify(GTK_LABEL(label136), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(label136), 2, 4);

    GtkWidget *client = entry(b, table, "client_entry", 2, _("Client name / reference."));
    GtkWidget *label138 = caption(b, table, "label138", _("_Client Name:"), 2, 1, 0.5, NONE);

    GtkWidget *order = entry(b, table, "order_entry", 3, _("Order name / reference."));
    GtkWidget *label139 = caption(b, table, "label139", _("_Order:"), 3, 1, 0.5, NONE);

    GtkWidget *scrolledwindow12 = scroller(b, table, "scrolledwindow12", 6);
    GtkWidget *areas = b.add(gtk_clist_new(3), "areas_clist");
    gtk_container_add(GTK_CONTAINER(scrolledwindow12), areas);
    b.tooltip(areas, _("Total part areas x multiplicity x parity, listed by size."));
    gtk_container_set_border_width(GTK_CONTAINER(areas), 1);
    for (int column = 0; column < 3; ++column)
        gtk_clist_set_column_width(GTK_CLIST(areas), column, 80);
    gtk_clist_column_titles_show(GTK_CLIST(areas));
    // Pairs of widget name and title text, indexed by column. N_ marks the text for the
    // translators, and the lookup happens in the loop through _().
    const char *const titles[3][2] = {
        {"label142", N_("Material:")}, {"label143", N_("Area")}, {"label144", N_("Consumption Est.")}};
    for (int column = 0; column < 3; ++column) {
        GtkWidget *title = b.add(gtk_label_new(_(titles[column][1])), titles[column][0]);
        gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
        gtk_clist_set_column_widget(GTK_CLIST(areas), column, title);
    }
    // The caption stands beside a tall list, so it is aligned to the top with yalign 0 instead of
    // the middle.
    GtkWidget *label141 =
        caption(b, table, "label141", _("_Area and\nConsumption\nEstimates:\n[Base Size]"), 6, 1, 0, EF);
    gtk_label_set_justify(GTK_LABEL(label141), GTK_JUSTIFY_RIGHT);

    GtkWidget *grading_system = entry(b, table, "grading_system_entry", 5,
                                      _("Grading system: defined in grading sizes dialog."));
    // The entry refuses typing but can still take the focus, so its text can be selected and
    // copied.
    gtk_editable_set_editable(GTK_EDITABLE(grading_system), FALSE);
    // Made without caption() because it has no mnemonic letter, and aligned to the left edge, not
    // the right.
    GtkWidget *label140 = b.add(gtk_label_new(_("Grading System:")), "label140");
    table_attach(table, label140, 0, 1, 5, 6, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(label140), 0, 0.5);

    GtkWidget *scrolledwindow11 = scroller(b, table, "scrolledwindow11", 4);
    gtk_container_set_border_width(GTK_CONTAINER(scrolledwindow11), 1);
    GtkWidget *notes = b.add(gtk_text_view_new(), "notes_text");
    gtk_container_add(GTK_CONTAINER(scrolledwindow11), notes);
    b.tooltip(notes, _("Arbitrary notes."));
    // The scroller has no horizontal bar, so long lines must break at words to stay in view.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(notes), GTK_WRAP_WORD);
    GtkWidget *label145 = caption(b, table, "label145", _("_Notes:"), 4, 1, 0, F);

    b.dialog_action_area("dialog_action_area8");

    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    b.tooltip(cancel, _("Close this window."));
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));

    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);
    b.tooltip(ok, _("Apply changes and close."));

    g_signal_connect(dialog, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // The swapped form passes the dialog as first argument, so gtk_widget_hide acts on the dialog
    // and not on the button. Hiding keeps the widgets and whatever was typed in them.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_model_dialog_ok_button_clicked), nullptr);

    // Caption and field are separate table cells, so GTK cannot find the target of the Alt letter
    // without being told.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label137), reference);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label138), client);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label139), order);
    // The notes and the area list answer to their captions' letters too.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label145), notes);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label141), areas);

    // A widget can become the default only once it sits inside its window, so this has to follow
    // the creation of the button.
    gtk_widget_grab_default(ok);
    return b.finish();
}
