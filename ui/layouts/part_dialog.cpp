// The part properties dialog `part_dialog`: a notebook with the part's
// form, its notes and its property list, and the buttons that apply, step
// to the previous or next part, cancel and confirm.
#include <gdk/gdkkeysyms.h>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// Cell options of this dialog: EF claims spare room and fills it, F fills without claiming, NONE
// does neither. The unnamed namespace keeps these constants and the helpers below private to the
// file, so another dialog can define its own caption() with other parameters.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// A right-hand caption of the form: a (mnemonic) label in column 0.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, const char *text, bool mnemonic,
                   guint top, GtkJustification justify, GtkAttachOptions yoptions = NONE)
{
    // With mnemonic false an underscore in the text would be shown as it stands; with true it
    // marks the Alt letter. Pass true for captions that are later tied to a field with
    // gtk_label_set_mnemonic_widget.
    GtkWidget *label = b.add(mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text), name);
    table_attach(table, label, 0, 1, top, top + 1, F, yoptions);
    gtk_label_set_justify(GTK_LABEL(label), justify);
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    return label;
}

// Creates a spin button in column 1. The numbers come in the order value, lower, upper, step,
// page, climb, digits. The nesting margin passes 0, 0, 100, 0.1, 1, 0.1, 1: it starts at 0, runs
// from 0 to 100, moves by 0.1 per arrow click and by 1 per page step, speeds up by 0.1 while an
// arrow is held, and shows one decimal.
GtkWidget *spin(window_builder &b, GtkWidget *table, const char *name, guint top, double value, double lower,
                double upper, double step, double page, double climb, guint digits, const char *tip)
{
    // The last argument, the page size, stays 0 because a spin button has no visible page as a
    // scroll bar has. The adjustment needs no variable beyond this function, since the spin button
    // takes it over.
    GtkObject *adjustment = gtk_adjustment_new(value, lower, upper, step, page, 0);
    GtkWidget *button = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), climb, digits), name);
    table_attach(table, button, 1, 2, top, top + 1, EF, NONE);
    b.tooltip(button, tip);
    // Keeps characters that cannot belong to a number from being typed.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(button), TRUE);
    return button;
}

// A read-only entry: neither focusable nor editable.
GtkWidget *shown_entry(window_builder &b, GtkWidget *table, const char *name, guint top, const char *tip)
{
    GtkWidget *entry = b.add(gtk_entry_new(), name);
    table_attach(table, entry, 1, 2, top, top + 1, EF, NONE);
    b.tooltip(entry, tip);
    gtk_widget_set_can_focus(entry, FALSE);
    gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
    return entry;
}

// The editable counterpart of shown_entry(): same cell and same stretching, but it keeps the focus
// and accepts typing.
GtkWidget *text_entry(window_builder &b, GtkWidget *table, const char *name, guint top, const char *tip)
{
    GtkWidget *entry = b.add(gtk_entry_new(), name);
    table_attach(table, entry, 1, 2, top, top + 1, EF, NONE);
    b.tooltip(entry, tip);
    return entry;
}

}  // namespace

// Builds the whole dialog in one pass. The notebook gets its three pages in a fixed order, because
// the tab labels are attached by page number; the buttons follow, then the signals, and last the
// mnemonics, focus and default button, which refer to widgets made earlier. Many helper results
// are dropped, as those widgets are not needed again here; their registered names identify them.
GtkWidget *create_part_dialog()
{
    window_builder b(true, true);

    GtkWidget *dialog = b.dialog("part_dialog");
    gtk_window_set_title(GTK_WINDOW(dialog), _("Part Properties"));
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);

    GtkWidget *vbox = b.dialog_vbox("dialog_vbox3");

    GtkWidget *notebook = b.add(gtk_notebook_new(), "notebook");
    pack_start(vbox, notebook, true, true, 0);

    // Twenty rows, 0 to 19: name, material, multiplicity, parity, quality, hint, groups, margin,
    // grading, grading direction, two nesting directions, pattern, tolerance, cutting path, areas,
    // consumption, two custom fields and attributes. The calls below come in another order, so
    // check the row numbers before inserting a row: everything beneath it has to move, in captions
    // as well as fields.
    GtkWidget *table10 = b.add(gtk_table_new(20, 2, FALSE), "table10");
    gtk_container_add(GTK_CONTAINER(notebook), table10);
    gtk_container_set_border_width(GTK_CONTAINER(table10), 4);
    gtk_table_set_row_spacings(GTK_TABLE(table10), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table10), 2);

    GtkWidget *name_entry = text_entry(b, table10, "name_entry", 0, _("This part's name / reference."));
    GtkWidget *label62 = caption(b, table10, "label62", _("_Name:"), true, 0, GTK_JUSTIFY_RIGHT);

    GtkWidget *nesting_margin = spin(b, table10, "nesting_margin_spinbutton", 7, 0, 0, 100, 0.1, 1, 0.1, 1,
                                     _("When nesting, always keep this distance apart from other placed parts."));
    GtkWidget *nesting_aux = spin(b, table10, "nesting_aux_spinbutton", 5, 0, 0, 9999, 1, 1, 1, 0,
                                  _("Hint for automatic nesting."));
    // Whole numbers from 0 to 6: the step is 1 and no decimals are shown.
    GtkWidget *special_qual = spin(b, table10, "special_qual_spinbutton", 4, 0, 0, 6, 1, 1, 1, 0,
                                   _("Special quality grading used in automatic nesting."));

    GtkWidget *parity = b.add(gtk_check_button_new_with_mnemonic(_("Mirror.")), "parity_checkbutton");
    // F without EXPAND: the check box does not ask for extra width itself, and the entries in the
    // same column make the column grow.
    table_attach(table10, parity, 1, 2, 3, 4, F, NONE);
    b.tooltip(parity, _("Enable this check box if this part has mirrored copies (Please notice that this will "
                        "duplicate multiplicity)."));

    // Starts at 1 and may go down to 0. One decimal is shown although the arrows move by 1, so a
    // fraction such as 0.5 can be typed.
    GtkWidget *quantity = spin(b, table10, "quantity_spinbutton", 2, 1, 0, 10000, 1, 1, 1, 1,
                               _("Number of times this part enters in a shoe-pair, not including any mirrored "
                                 "copies."));

    GtkWidget *label65 = caption(b, table10, "label65", _("N_esting Margin:"), true, 7, GTK_JUSTIFY_RIGHT);
    GtkWidget *label64 = caption(b, table10, "label64", _("Nesting _Hint:"), true, 5, GTK_JUSTIFY_FILL);
    GtkWidget *label63 = caption(b, table10, "label63", _("Special _Qual:"), true, 4, GTK_JUSTIFY_RIGHT);
    GtkWidget *label61 = caption(b, table10, "label61", _("_Parity:"), true, 3, GTK_JUSTIFY_RIGHT);
    GtkWidget *label60 = caption(b, table10, "label60", _("_Multiplicity:"), true, 2, GTK_JUSTIFY_CENTER);
    GtkWidget *label69 = caption(b, table10, "label69", _("Material _Type:"), true, 1, GTK_JUSTIFY_RIGHT);

    // An angle from 0 to 180 in whole numbers; the page step of 15 makes larger turns quick to
    // reach.
    GtkWidget *tolerance = spin(b, table10, "tolerance_spinbutton", 13, 0, 0, 180, 1, 15, 1, 0,
                                _("Nesting rotation tolerance used in regard to nesting directions."));
    shown_entry(b, table10, "direction2_entry", 11,
                _("Secondary nesting direction (edit using Part->Nesting directions)."));
    shown_entry(b, table10, "direction1_entry", 10,
                _("Main nesting direction (edit using Part->Nesting directions)."));

    // One caption serves the two direction entries, so it spans rows 10 and 11 and is centred
    // vertically between them. caption() covers a single row, which is why this label is built by
    // hand.
    GtkWidget *label66 = b.add(gtk_label_new(_("Nesting\nDirections:")), "label66");
    table_attach(table10, label66, 0, 1, 10, 12, F, F);
    gtk_misc_set_alignment(GTK_MISC(label66), 1, 0.5);

    shown_entry(b, table10, "grading_dir_entry", 9,
                _("Grading direction vector (edit using Part->Grading Direction)."));
    caption(b, table10, "label81", _("Grading Dir:"), false, 9, GTK_JUSTIFY_RIGHT);
    GtkWidget *label68 = caption(b, table10, "label68", _("_Rot. Tolerance:"), true, 13, GTK_JUSTIFY_RIGHT);
    caption(b, table10, "label86", _("Areas:"), false, 15, GTK_JUSTIFY_RIGHT);
    shown_entry(b, table10, "area_entry", 15, _("Material area used by a single part and in a pair."));
    shown_entry(b, table10, "consumption_entry", 16,
                _("Material area used by a single part and in a pair (including waste estimate)."));
    caption(b, table10, "label279", _("Consumption:"), false, 16, GTK_JUSTIFY_RIGHT);

    // The combo takes the cell, but the text field inside it is a widget of its own, which
    // GtkCombo creates. It is registered below as material_entry so that it can carry the tooltip
    // and be the target of the mnemonic.
    GtkWidget *material_combo = b.add(layout_combo_new(), "material_combo");
    table_attach(table10, material_combo, 1, 2, 1, 2, EF, NONE);
    const char *const two_empty[] = {"", ""};
    // The list is passed as a bare pointer, so the count must match the length of the array.
    layout_combo_set_items(material_combo, two_empty, 2);
    GtkWidget *material_entry = b.add(GTK_COMBO(material_combo)->entry, "material_entry");
    b.tooltip(material_entry,
              _("Material name for this part: used to calculate total material consumptions in the reports."));

    caption(b, table10, "label356", _("_Grading:"), true, 8, GTK_JUSTIFY_CENTER);

    // A table cell holds one widget here, so the check box and the combo share the cell through a
    // box. The check box keeps its natural width and the combo takes the rest.
    GtkWidget *hbox28 = b.add(gtk_hbox_new(FALSE, 0), "hbox28");
    table_attach(table10, hbox28, 1, 2, 8, 9, F, F);

    GtkWidget *special_grading =
        b.add(gtk_check_button_new_with_mnemonic(_("Apply special grading table")), "special_grading_checkbutton");
    pack_start(hbox28, special_grading, false, false, 0);
    b.tooltip(special_grading,
              _("Enable this option if you want to use a different/local grading table in this part."));

    // Same arrangement as the material combo: the inner entry gets a name and the tooltip of its
    // own.
    GtkWidget *tables_combo = b.add(layout_combo_new(), "tables_combo");
    pack_start(hbox28, tables_combo, true, true, 0);
    const char *const one_empty[] = {""};
    layout_combo_set_items(tables_combo, one_empty, 1);
    GtkWidget *tables_entry = b.add(GTK_COMBO(tables_combo)->entry, "tables_entry");
    b.tooltip(tables_entry, _("List of available local grading table names (when enabled)."));

    GtkWidget *pattern_align = b.add(gtk_check_button_new_with_mnemonic(_("Force alignment to material pattern")),
                                     "pattern_align_checkbutton");
    table_attach(table10, pattern_align, 1, 2, 12, 13, F, NONE);

    caption(b, table10, "label387", _("Pattern:"), false, 12, GTK_JUSTIFY_CENTER);
    GtkWidget *label434 = caption(b, table10, "label434", _("_Cutting Path:"), true, 14, GTK_JUSTIFY_RIGHT);

    GtkWidget *sort_lines = b.add(gtk_check_button_new_with_mnemonic(_("Allow Cutting Sequence Optimization.")),
                                  "sort_lines_checkbutton");
    table_attach(table10, sort_lines, 1, 2, 14, 15, F, NONE);
    b.tooltip(sort_lines, _("Allow line sorting to optimize drawing/cutting path."));

    GtkWidget *label496 = caption(b, table10, "label496", _("Nesting _Groups:"), true, 6, GTK_JUSTIFY_FILL);

    GtkWidget *hbox50 = b.add(gtk_hbox_new(FALSE, 0), "hbox50");
    table_attach(table10, hbox50, 1, 2, 6, 7, F, F);

    // A null group starts a new one, and the first button of a group begins switched on, so No
    // Group is the initial choice.
    GtkWidget *no_group = b.add(gtk_radio_button_new_with_mnemonic(nullptr, _("No Group")), "no_group_radiobutton");
    pack_start(hbox50, no_group, false, false, 0);
    b.tooltip(no_group, _("Do not group with other parts."));

    // Joins the group by asking an existing member for its list at this moment. The head of that
    // list changes as buttons join, so a list saved earlier should not be reused.
    GtkWidget *group_self = b.add(
        gtk_radio_button_new_with_mnemonic(gtk_radio_button_get_group(GTK_RADIO_BUTTON(no_group)), _("Group w/ Self")),
        "group_self_radiobutton");
    pack_start(hbox50, group_self, false, false, 0);
    b.tooltip(group_self, _("Group two copies of this part."));

    // Asks the second button for the group instead of the first. Both belong to the same one, so
    // the three buttons exclude each other.
    GtkWidget *group_mirror = b.add(gtk_radio_button_new_with_mnemonic(
                                        gtk_radio_button_get_group(GTK_RADIO_BUTTON(group_self)), _("Group w/ Mirror")),
                                    "group_mirror_radiobutton");
    pack_start(hbox50, group_mirror, false, false, 0);
    b.tooltip(group_mirror, _("Group with mirror part."));

    // The last three captions are plain labels built by hand. They get the right alignment that
    // caption() gives, but keep the default justification, which matters only for text of several
    // lines.
    GtkWidget *label521 = b.add(gtk_label_new(_("Custom 1:")), "label521");
    table_attach(table10, label521, 0, 1, 17, 18, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(label521), 1, 0.5);
    GtkWidget *label522 = b.add(gtk_label_new(_("Custom 2:")), "label522");
    table_attach(table10, label522, 0, 1, 18, 19, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(label522), 1, 0.5);

    text_entry(b, table10, "custom1_entry", 17, _("Custom field 1"));
    text_entry(b, table10, "custom2_entry", 18, _("Custom field 2"));

    GtkWidget *label529 = b.add(gtk_label_new(_("Attrs:")), "label529");
    table_attach(table10, label529, 0, 1, 19, 20, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(label529), 1, 0.5);
    text_entry(b, table10, "attrs_entry", 19, nullptr);

    // Replaces the automatic page title. Adding a child to a notebook appends a page, so the form
    // added first is page 0. This call needs the page to be there already, and a page inserted
    // before it would shift the numbers used here and below.
    GtkWidget *label523 = b.add(gtk_label_new(_("Part Properties")), "label523");
    gtk_notebook_set_tab_label(GTK_NOTEBOOK(notebook), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0),
                               label523);

    // The second page, number 1. The scrolled window is the page itself and the text view lies
    // inside it; the window refuses the focus so that Tab goes on to the text.
    GtkWidget *scrolledwindow9 = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow9");
    gtk_container_add(GTK_CONTAINER(notebook), scrolledwindow9);
    gtk_widget_set_can_focus(scrolledwindow9, FALSE);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolledwindow9), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolledwindow9), GTK_SHADOW_IN);

    GtkWidget *notes_text = b.add(gtk_text_view_new(), "notes_text");
    gtk_container_add(GTK_CONTAINER(scrolledwindow9), notes_text);
    b.tooltip(notes_text, _("Notes: arbitrary text."));
    // Without a horizontal bar a long line could not be scrolled into view, so lines are broken at
    // words.
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(notes_text), GTK_WRAP_WORD);

    GtkWidget *label524 = b.add(gtk_label_new(_("Notes")), "label524");
    gtk_notebook_set_tab_label(GTK_NOTEBOOK(notebook), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 1),
                               label524);

    // The third page, number 2, built like the notes page with a text view inside a scrolled
    // window.
    GtkWidget *scrolledwindow21 = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow21");
    gtk_container_add(GTK_CONTAINER(notebook), scrolledwindow21);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolledwindow21), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolledwindow21), GTK_SHADOW_IN);

    GtkWidget *properties_text = b.add(gtk_text_view_new(), "properties_text");
    gtk_container_add(GTK_CONTAINER(scrolledwindow21), properties_text);

    GtkWidget *label526 = b.add(gtk_label_new(_("Properties")), "label526");
    gtk_notebook_set_tab_label(GTK_NOTEBOOK(notebook), gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 2),
                               label526);

    b.dialog_action_area("dialog_action_area3");

    // Apply, cancel and OK carry GTK's predefined response codes, which are negative. The two
    // stepping buttons below use 0, which is none of those codes.
    GtkWidget *apply = b.action_button(gtk_button_new_from_stock("gtk-save"), "apply_button", GTK_RESPONSE_APPLY);
    gtk_container_set_border_width(GTK_CONTAINER(apply), 3);
    b.tooltip(apply, _("Apply changes to current part."));

    // Page Up steps back and Page Down forward, as in a list; each tooltip
    // names the key its own button answers to.
    GtkWidget *prev = b.action_button(gtk_button_new_from_stock("gtk-go-back"), "prev_button", 0);
    gtk_container_set_border_width(GTK_CONTAINER(prev), 3);
    b.tooltip(prev, _("Page Up - Move to previous part (doesn't save changes)."));
    // The modifier value 0 means the bare key, without Shift, Control or Alt. The key triggers the
    // clicked signal, so it takes the same path as a mouse click and needs no handler of its own.
    b.accelerator(prev, "clicked", GDK_Page_Up, GdkModifierType(0));

    GtkWidget *next = b.action_button(gtk_button_new_from_stock("gtk-go-forward"), "next_button", 0);
    gtk_container_set_border_width(GTK_CONTAINER(next), 3);
    b.tooltip(next, _("Page Down - Move to next part (doesn't save changes)."));
    b.accelerator(next, "clicked", GDK_Page_Down, GdkModifierType(0));

    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    gtk_container_set_border_width(GTK_CONTAINER(cancel), 3);
    b.tooltip(cancel, _("Close this dialog withou saving changes."));
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));

    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);
    gtk_container_set_border_width(GTK_CONTAINER(ok), 3);
    b.tooltip(ok, _("Save changes to current part and close."));

    // For delete_event the return value of the handler decides what follows: TRUE stops GTK from
    // destroying the window, FALSE lets it go on.
    g_signal_connect(dialog, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    g_signal_connect(apply, "clicked", G_CALLBACK(on_part_dialog_apply_button_clicked), nullptr);
    // Previous and next share one handler and both pass null as user data, so the button that
    // arrives as first argument is what tells the two directions apart. Keep that in mind when
    // renaming or replacing either button.
    g_signal_connect(prev, "clicked", G_CALLBACK(on_prev_button_clicked), nullptr);
    g_signal_connect(next, "clicked", G_CALLBACK(on_prev_button_clicked), nullptr);
    // Swapped, so that the dialog and not the button is the widget that gets hidden. Nothing is
    // destroyed and no field is reset by this connection.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), dialog);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_part_dialog_ok_button_clicked), nullptr);

    // From here on Alt letters are tied to their fields. The captions live in other cells than the
    // fields, so GTK needs the link spelled out.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label62), name_entry);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label65), nesting_margin);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label64), nesting_aux);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label63), special_qual);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label61), parity);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label60), quantity);
    // The target is the text field inside the combo, since the combo around it is just a
    // container.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label69), material_entry);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label68), tolerance);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label434), sort_lines);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label496), nesting_aux);

    // The dialog starts with the cursor in the name field, which is the first row of the first
    // page.
    gtk_widget_grab_focus(name_entry);
    // OK becomes the default button. It must already be inside the window for this to work, so the
    // call stays after the buttons are made.
    gtk_widget_grab_default(ok);
    return b.finish();
}
