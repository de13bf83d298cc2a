// The grading sizes, grading table and local grading dialogs.
#include "grading_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds three modal dialogs for grading: the size settings, the resulting size table and the
// local grading tables. Each create function passes one window_builder through the same path:
// dialog_window() makes the window, spin(), caption(), option_menu() and size_list() make the
// named widgets, and these are attached to GTK tables cell by cell. The action area and its
// buttons come last, and b.finish() gives the result. Input fields are created before the captions
// that point to them, because a mnemonic needs an existing target. No grading is calculated here:
// buttons, lists and the table name entry call handlers, while Cancel and Close hide the window.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
// F lets a widget fill its cell without asking for more room, so captions and units keep their
// natural width. Spare width goes to the columns holding EF widgets, which are mainly the input
// fields.
const GtkAttachOptions F = GTK_FILL;
// With neither option the widget keeps its requested size on that axis. As the vertical option it
// stops input rows from growing taller with the window.
const GtkAttachOptions NONE = GtkAttachOptions(0);

// Settings of one spin button, written as a brace list in exactly this order. {35, 1, 10000, 0.1,
// 1, 0, 1, 4} starts at 35, allows 1 to 10000, moves 0.1 per arrow click and 1 per page step, has
// page size 0 and climb rate 1, and shows four decimals. A swapped pair still compiles, so check
// the order when editing.
struct spin_values {
    double value, lower, upper, step, page, page_size, climb;
    guint digits;
};

// The first six values go to the adjustment, which holds the number and its limits; climb and
// digits go to the button itself. The returned widget is not yet in a container, so the caller has
// to attach it.
GtkWidget *spin(window_builder &b, const char *name, const spin_values &v, const char *tip)
{
    GtkObject *adjustment = gtk_adjustment_new(v.value, v.lower, v.upper, v.step, v.page, v.page_size);
    GtkWidget *w = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), v.climb, v.digits), name);
    // Numeric mode makes the entry ignore typed characters that cannot belong to a number.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), TRUE);
    b.tooltip(w, tip);
    return w;
}

// With mnemonic true, an underscore in the text marks the Alt key letter; with false it would be
// shown as a plain character. The key moves the focus only after the caller names a target with
// gtk_label_set_mnemonic_widget(). xalign runs from 0, left, to 1, right against the field that
// follows.
GtkWidget *caption(window_builder &b, const char *name, const char *text, bool mnemonic, float xalign)
{
    GtkWidget *label = b.add(mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text), name);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label), xalign, 0.5);
    return label;
}

// Must be called before the content and action areas are asked for, as all three create functions
// do. A width or height of -1 leaves that side to the natural size of the content; the grading
// sizes dialog uses this for its height.
GtkWidget *dialog_window(window_builder &b, const char *name, const char *title, int width, int height)
{
    GtkWidget *window = b.dialog(name);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // While a modal dialog is open, the other windows of the application get no input, so the data
    // shown in it cannot be changed from there meanwhile.
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    return window;
}

// An option menu holding an empty menu that the opener replaces.
GtkWidget *option_menu(window_builder &b, const char *name, const char *menu_name, const char *tip)
{
    GtkWidget *menu = b.add(gtk_option_menu_new(), name);
    GtkWidget *empty = b.add(gtk_menu_new(), menu_name);
    gtk_option_menu_set_menu(GTK_OPTION_MENU(menu), empty);
    // The tip is optional: the grading system menu passes null here, the two group menus pass a
    // text.
    if (tip)
        b.tooltip(menu, tip);
    return menu;
}

// The six-column size list in its scrolled window.
GtkWidget *size_list(window_builder &b, const char *scroll_name, const char *const titles[6],
                     const char *const title_names[6], bool centred_titles)
{
    // Null adjustments make the scrolled window create its own. The list is added to it directly,
    // without a viewport, because GtkCList scrolls by itself; its title row therefore stays in
    // place while the rows move.
    GtkWidget *scroll = b.add(gtk_scrolled_window_new(nullptr, nullptr), scroll_name);
    GTK_WIDGET_UNSET_FLAGS(scroll, GTK_CAN_FOCUS);
    // With no horizontal scrolling, the window must be wide enough for all the columns: six of 80
    // pixels take 480 before spacing and the scrollbar. The vertical bar is permanent, so the
    // layout does not shift when the number of sizes changes.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_ALWAYS);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    // The list has this same name in both dialogs that use it, so the name alone does not tell
    // which dialog a list belongs to.
    GtkWidget *list = b.add(gtk_clist_new(6), "grading_table_clist");
    gtk_container_add(GTK_CONTAINER(scroll), list);
    // Both arrays must hold six entries, as the loop reads that many whatever the caller passes.
    for (int c = 0; c < 6; ++c) {
        gtk_clist_set_column_width(GTK_CLIST(list), c, 80);
        GtkWidget *title = b.add(gtk_label_new(titles[c]), title_names[c]);
        if (centred_titles)
            gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
        // A label widget replaces the plain column title, which is what allows headings of two
        // lines and their centring.
        gtk_clist_set_column_widget(GTK_CLIST(list), c, title);
    }
    // A GtkCList created without title strings starts with its title row hidden, so the labels set
    // above would not appear without this call.
    gtk_clist_column_titles_show(GTK_CLIST(list));
    // Returns the list, not the scrolled window, because callers connect "select_row" to it. To
    // place it in a table they must attach its parent; attaching the list itself would fail, as it
    // already has one.
    return list;
}

GtkWidget *close_button(window_builder &b, GtkWidget *window, GtkWidget *area)
{
    GtkWidget *close = b.action_button(gtk_button_new_from_stock("gtk-close"), "close_button", GTK_RESPONSE_CLOSE);
    (void)area;
    gtk_container_set_border_width(GTK_CONTAINER(close), 1);
    b.tooltip(close, _("Close this window."));
    // Escape emits "clicked" on the button, so the key and the mouse take the same path to the
    // hide call below.
    b.accelerator(close, "clicked", GDK_Escape, GdkModifierType(0));
    // The swapped connection passes the window as first argument, so gtk_widget_hide() acts on the
    // dialog and not on the button. The window is hidden, not destroyed, and its widgets keep
    // their contents.
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_hide), window);
    // Enter then activates Close. GTK accepts only a widget that can be a default and sits in a
    // window, so this has to come after action_button().
    gtk_widget_grab_default(close);
    return close;
}

}  // namespace

// Lays out a table of six rows and five columns: the title in row 0, four rows of paired fields in
// rows 1 to 4 and the grading system in row 5. Sizes use columns 0 and 1, lengths columns 2 and 3,
// units column 4. Apply and OK both leave the calculation to their handlers.
GtkWidget *create_grading_sizes_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = dialog_window(b, "grading_sizes_dialog", _("Grading Sizes"), 400, -1);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox9");
    GtkWidget *table = b.add(gtk_table_new(6, 5, FALSE), "table24");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);

    GtkWidget *last = spin(b, "last_length_spinbutton", {35, 1, 10000, 0.1, 1, 0, 1, 4}, _("Base size Last Lenght."));
    GtkWidget *toe = spin(b, "toe_line_length_spinbutton", {1, 1, 10000, 0.1, 1, 0, 1, 4},
                          _("Base size toe line length."));
    GtkWidget *lincr = spin(b, "length_incr_spinbutton", {0.666, 0, 1000, 1, 10, 10, 1, 4},
                            _("Length Increment from one size to the next size."));
    GtkWidget *tincr = spin(b, "toe_line_incr_spinbutton", {0.25, 0, 1000, 0.1, 1, 0, 1, 4},
                            _("Toe line Increment from one size to the next size."));
    // Size numbers move by 0.5 and show one decimal, so half sizes such as 36.5 can be entered
    // with the arrows.
    GtkWidget *base = spin(b, "base_size_spinbutton", {37, 0, 100, 0.5, 1, 0, 1, 1},
                           _("Base size number (the size you have drawn)."));
    GtkWidget *min = spin(b, "min_size_spinbutton", {28, 0, 100, 0.5, 1, 0, 1, 1}, _("Minimum grading size."));
    GtkWidget *max = spin(b, "max_size_spinbutton", {45, 0, 100, 0.5, 1, 0, 1, 1}, _("Maximum grading size."));
    // The lower limit of 0.25 keeps the step from reaching zero, and two decimals are needed to
    // show it. From 1, the down arrow gives 0.5 and then stops at 0.25 instead of 0.
    GtkWidget *step = spin(b, "size_step_spinbutton", {1, 0.25, 5, 0.5, 1, 0, 0.5, 2},
                           _("Grading step ( [1 == 36, 37, 38, 39] or [0.5 == 36, 36.5, 37, 37.5] or [2 == 36, 38, "
                             "40, 42] )."));
    GtkWidget *title = b.add(gtk_label_new(_("Grading Sizes:")), "label139");
    gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(title), 4, 4);
    table_attach(table, title, 0, 5, 0, 1, F, NONE);

    // Each entry describes one table row: a size field on the left and a length field on the
    // right, with the name and text of each caption. The spin buttons must exist already, since
    // their pointers are stored here.
    struct row {
        const char *size_caption_name, *size_caption;
        GtkWidget *size_spin;
        const char *length_caption_name, *length_caption;
        GtkWidget *length_spin;
    } rows[4] = {{"label144", _("_Base Size:"), base, "label140", _("Last _Length:"), last},
                 {"label148", _("M_in Size:"), min, "label141", _("_Toe line length:"), toe},
                 {"label149", _("M_ax Size:"), max, "label142", _("Length _Increment:"), lincr},
                 {"label150", _("Size _Step:"), step, "label143", _("Toe line I_ncrement:"), tincr}};
    // Entry r goes to table row r + 1, because row 0 holds the title. For r = 3, Size Step fills
    // columns 0 and 1 of row 4, and Toe line Increment columns 2 and 3.
    for (guint r = 0; r < 4; ++r) {
        GtkWidget *c0 = caption(b, rows[r].size_caption_name, rows[r].size_caption, true, 1);
        gtk_label_set_mnemonic_widget(GTK_LABEL(c0), rows[r].size_spin);
        table_attach(table, c0, 0, 1, r + 1, r + 2, F, NONE);
        table_attach(table, rows[r].size_spin, 1, 2, r + 1, r + 2, EF, NONE);
        GtkWidget *c2 = caption(b, rows[r].length_caption_name, rows[r].length_caption, true, 1);
        gtk_label_set_mnemonic_widget(GTK_LABEL(c2), rows[r].length_spin);
        table_attach(table, c2, 2, 3, r + 1, r + 2, F, NONE);
        table_attach(table, rows[r].length_spin, 3, 4, r + 1, r + 2, EF, NONE);
    }
    // Only the first two rows get a units label, beside the last length and the toe line length.
    for (guint r = 0; r < 2; ++r) {
        GtkWidget *units = b.add(gtk_label_new(_("units")), r == 0 ? "units_1" : "units_2");
        gtk_misc_set_alignment(GTK_MISC(units), 0, 0.5);
        table_attach(table, units, 4, 5, r + 1, r + 2, F, NONE);
    }
    GtkWidget *system_caption = caption(b, "label176", _("Grading System:"), false, 1);
    table_attach(table, system_caption, 0, 3, 5, 6, F, NONE);
    GtkWidget *system = option_menu(b, "gs_optionmenu", "convertwidget71", nullptr);
    table_attach(table, system, 3, 4, 5, 6, F, NONE);

    b.dialog_action_area("dialog_action_area9");
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancel_button", GTK_RESPONSE_CANCEL);
    b.tooltip(cancel, _("Close without saving changes."));
    // Escape is bound to Cancel, so it hides the dialog without running the Apply or OK handler.
    // The edited values stay in the fields until something sets them again.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    GtkWidget *apply = b.action_button(gtk_button_new_from_stock("gtk-apply"), "apply_button", GTK_RESPONSE_APPLY);
    b.tooltip(apply, _("Recalculate grading table."));
    g_signal_connect(apply, "clicked", G_CALLBACK(on_grading_sizes_dialog_apply_button_clicked), nullptr);
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "ok_button", GTK_RESPONSE_OK);
    b.tooltip(ok, _("Calculate grading table and close this window."));
    // Unlike Cancel, OK has no hide call connected here, and the handler gets null as user data.
    // Closing the window after the calculation is therefore up to the handler.
    g_signal_connect(ok, "clicked", G_CALLBACK(on_grading_sizes_dialog_ok_button_clicked), nullptr);
    return b.finish();
}

// Shows the sizes in a list with one row of editing fields below it. Selecting a list row calls
// the select_row handler, and edits are taken over through the Update Table button; no handler is
// connected here to the spin buttons themselves. Table rows are title, list, captions, fields,
// then the button and units.
GtkWidget *create_grading_table_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = dialog_window(b, "grading_table_dialog", _("Grading Table"), 500, 400);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox10");
    GtkWidget *table = b.add(gtk_table_new(5, 4, FALSE), "table25");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 3);
    gtk_table_set_col_spacings(GTK_TABLE(table), 3);

    GtkWidget *size = b.add(gtk_entry_new(), "size_entry");
    // The size identifies the selected row, so it is shown but cannot be typed over; only its
    // lengths and group can be edited.
    gtk_editable_set_editable(GTK_EDITABLE(size), FALSE);
    b.tooltip(size, _("Selected size."));
    GtkWidget *length = spin(b, "length_spinbutton", {0, 0, 10000, 0.1, 1, 0, 1, 4}, _("Selected size last length."));
    GtkWidget *toe =
        spin(b, "toe_line_spinbutton", {0, 0, 10000, 0.1, 1, 0, 1, 4}, _("Selected size toe line length."));
    // N_() only marks the strings for the translation catalogue, because a static array cannot
    // hold translated text fixed in advance. The loop below looks up each title with _() when the
    // dialog is built, so the language in force then applies.
    static const char *const titles[6] = {N_("Size"), N_("Last\nLength"), N_("Length\nIncr"),
                                          N_("Toe Line\nLength"), N_("Toe Line\nIncr."), N_("Group\nwith Size:")};
    static const char *const title_names[6] = {"label417", "label418", "label419", "label420", "label421", "label422"};
    const char *translated[6];
    for (int i = 0; i < 6; ++i)
        translated[i] = _(titles[i]);
    // The array of translated pointers is local, which is enough because gtk_label_new() copies
    // its text before size_list() returns.
    GtkWidget *list = size_list(b, "scrolledwindow10", translated, title_names, false);
    g_signal_connect(list, "select_row", G_CALLBACK(on_grading_table_dialog_grading_table_clist_select_row), nullptr);
    // The list's parent is the scrolled window made in size_list(). This is the only row with a
    // vertical EF, so all extra window height goes to the list. Extra width comes from the EF
    // fields in row 3, which share the same columns.
    table_attach(table, gtk_widget_get_parent(list), 0, 4, 1, 2, F, EF);

    GtkWidget *title = b.add(gtk_label_new(_("Grading Table:")), "title");
    gtk_label_set_justify(GTK_LABEL(title), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(title), 5, 5);
    table_attach(table, title, 0, 4, 0, 1, F, NONE);
    const char *captions[4][2] = {{"label160", _("_Size:")},
                                  {"label161", _("Last _Length:")},
                                  {"label162", _("_Toe Line Length:")},
                                  {"label163", _("_Group with:")}};
    // Caption c stands in column c directly above its field, so the order here must match the
    // attachments in row 3: size, length, toe line, group.
    for (guint c = 0; c < 4; ++c)
        table_attach(table, caption(b, captions[c][0], captions[c][1], true, 0), c, c + 1, 2, 3, F, NONE);
    table_attach(table, size, 0, 1, 3, 4, EF, NONE);
    table_attach(table, length, 1, 2, 3, 4, EF, NONE);
    table_attach(table, toe, 2, 3, 3, 4, EF, NONE);
    GtkWidget *group = option_menu(b, "group_optionmenu", "convertwidget74", _("Group sizes."));
    gtk_container_set_border_width(GTK_CONTAINER(group), 1);
    table_attach(table, group, 3, 4, 3, 4, EF, NONE);
    GtkWidget *update = b.add(gtk_button_new_with_mnemonic(_("_Update Table")), "update_table_button");
    b.tooltip(update, _("Update table increments after changing any value."));
    g_signal_connect(update, "clicked", G_CALLBACK(on_update_table_button_clicked), nullptr);
    table_attach(table, update, 0, 1, 4, 5, NONE, NONE, 0, 2);
    GtkWidget *units_caption = b.add(gtk_label_new(_("Units:")), "label164");
    gtk_misc_set_alignment(GTK_MISC(units_caption), 1, 0.5);
    table_attach(table, units_caption, 1, 2, 4, 5, F, NONE);
    GtkWidget *units = b.add(gtk_label_new(_("units")), "units_label");
    gtk_misc_set_alignment(GTK_MISC(units), 0, 0.5);
    table_attach(table, units, 2, 3, 4, 5, F, NONE);

    GtkWidget *area = b.dialog_action_area("dialog_action_area10");
    close_button(b, window, area);
    return b.finish();
}

// Stacks two blocks. The upper one chooses, creates, deletes, fills, saves or loads a table and
// holds its base values; the lower one shows that table by size, with the same list and editing
// row as the grading table dialog. Handlers carry data between the two blocks, as nothing here
// links them directly.
GtkWidget *create_local_grading_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = dialog_window(b, "local_grading_dialog", _("Local Grading Tables"), 500, 540);
    GtkWidget *vbox31 = b.dialog_vbox("vbox31");
    GtkWidget *vbox32 = b.add(gtk_vbox_new(FALSE, 0), "vbox32");
    pack_start(vbox31, vbox32, true, true, 0);

    // Upper block: the tables and their base values.
    GtkWidget *upper = b.add(gtk_table_new(7, 4, FALSE), "table53");
    // The upper block does not expand, while the frame below is packed with expand and fill. Extra
    // height therefore reaches the lower block and, inside it, the list.
    pack_start(vbox32, upper, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(upper), 5);
    GtkWidget *length = spin(b, "base_length_spinbutton", {1, 0, 10000, 0.1, 1, 0, 1, 4},
                             _("Define the local grading zone's length (base size)."));
    const char *unit_names[4] = {"units1", "units2", "units3", "units4"};
    // Rows 0 to 2 hold the heading, the table chooser and the buttons, so the values start at row
    // 3. For r = 3 the label units4 lands in row 6, the last of the seven.
    for (guint r = 0; r < 4; ++r) {
        GtkWidget *units = b.add(gtk_label_new(_("units")), unit_names[r]);
        gtk_misc_set_alignment(GTK_MISC(units), 0.05, 0.5);
        table_attach(upper, units, 2, 3, r + 3, r + 4, F, NONE);
    }
    GtkWidget *heading = b.add(gtk_label_new(_("Local Grading:")), "label342");
    gtk_label_set_justify(GTK_LABEL(heading), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(heading), 0, 5);
    table_attach(upper, heading, 0, 4, 0, 1, EF, NONE);
    GtkWidget *combo = b.add(layout_combo_new(), "tables_combo");
    // The first FALSE lets the entry hold text that is not in the list, which is needed to type
    // the name of a new table. The second would matter only if list values were enforced.
    gtk_combo_set_value_in_list(GTK_COMBO(combo), FALSE, FALSE);
    table_attach(upper, combo, 1, 4, 1, 2, EF, NONE);
    // The entry is created and owned by the combo. It is passed to add() for its name and is not
    // attached to the table separately.
    GtkWidget *entry = b.add(GTK_COMBO(combo)->entry, "tables_combo_entry");
    b.tooltip(entry, _("List of available local grading table names."));
    // "changed" follows typing as well as a choice from the list, so the handler can be called
    // with a partly typed name that matches no table.
    g_signal_connect(entry, "changed", G_CALLBACK(on_local_grading_dialog_tables_combo_entry_changed), nullptr);
    GtkWidget *combo_caption = caption(b, "label343", _("_Available Tables:"), true, 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(combo_caption), entry);
    table_attach(upper, combo_caption, 0, 1, 1, 2, F, NONE);
    GtkWidget *buttons = b.add(gtk_hbutton_box_new(), "hbuttonbox21");
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(buttons), 30);
    table_attach(upper, buttons, 1, 4, 2, 3, F, F);
    GtkWidget *create = b.add(gtk_button_new_with_mnemonic(_("_Create New Table")), "create_table_button");
    gtk_container_add(GTK_CONTAINER(buttons), create);
    // This flag only allows the button to become the default; it does not make it so.
    // close_button() later gives the default to Close.
    GTK_WIDGET_SET_FLAGS(create, GTK_CAN_DEFAULT);
    b.tooltip(create, _("Create a new local grading table (you must type it's name above)."));
    g_signal_connect(create, "clicked", G_CALLBACK(on_create_table_button_clicked), nullptr);
    GtkWidget *remove = b.add(gtk_button_new_with_mnemonic(_("_Delete Selected Table")), "delete_table_button");
    gtk_container_add(GTK_CONTAINER(buttons), remove);
    GTK_WIDGET_SET_FLAGS(remove, GTK_CAN_DEFAULT);
    b.tooltip(remove, _("Delete the table selected above."));
    g_signal_connect(remove, "clicked", G_CALLBACK(on_delete_table_button_clicked), nullptr);
    GtkWidget *width = spin(b, "base_width_spinbutton", {1, 0, 10000, 0.1, 1, 0, 1, 4},
                            _("Define the local grading zone's width (base size)."));
    GtkWidget *lincr = spin(b, "length_incr_spinbutton", {1, 0, 10000, 0.1, 1, 0, 1, 4}, _("Lenght increment."));
    GtkWidget *wincr = spin(b, "width_incr_spinbutton", {1, 0, 10000, 0.1, 1, 0, 1, 4}, _("Width increment."));
    const char *captions[4][2] = {{"label344", _("Base _Length:")},
                                  {"label345", _("Base _Width:")},
                                  {"label348", _("Length _Increment:")},
                                  {"label352", _("Width I_ncrement:")}};
    // Must stay in the same order as the captions above, since index r pairs a caption, its
    // mnemonic target and the table row. Index 2, for example, puts Length Increment in row 5.
    GtkWidget *spins[4] = {length, width, lincr, wincr};
    for (guint r = 0; r < 4; ++r) {
        GtkWidget *c = caption(b, captions[r][0], captions[r][1], true, 1);
        gtk_label_set_mnemonic_widget(GTK_LABEL(c), spins[r]);
        table_attach(upper, c, 0, 1, r + 3, r + 4, F, NONE);
        table_attach(upper, spins[r], 1, 2, r + 3, r + 4, EF, NONE);
    }
    GtkWidget *fill = b.add(gtk_button_new_with_mnemonic(_("_Fill/Reset Table Data")), "fill_table_button");
    b.tooltip(fill, _("Fills/reset the selected local grading table with the values defined on the left."));
    g_signal_connect(fill, "clicked", G_CALLBACK(on_fill_table_button_clicked), nullptr);
    // Spans rows 3 and 4, next to the base length and width. Save and Load then take rows 5 and 6
    // of the same column.
    table_attach(upper, fill, 3, 4, 3, 5, NONE, NONE);
    GtkWidget *save = b.add(gtk_button_new_with_mnemonic(_("_Save to File...")), "button11");
    b.tooltip(save, _("Save selected local grading table to a file."));
    g_signal_connect(save, "clicked", G_CALLBACK(on_button11_clicked), nullptr);
    table_attach(upper, save, 3, 4, 5, 6, NONE, NONE);
    GtkWidget *load = b.add(gtk_button_new_with_mnemonic(_("_Load from File...")), "button12");
    b.tooltip(load, _("Load a new local grading table from a file."));
    g_signal_connect(load, "clicked", G_CALLBACK(on_button12_clicked), nullptr);
    table_attach(upper, load, 3, 4, 6, 7, NONE, NONE);

    // Lower block: the chosen table size by size.
    GtkWidget *frame = b.add(gtk_frame_new(nullptr), "frame33");
    pack_start(vbox32, frame, true, true, 0);
    GtkWidget *lower = b.add(gtk_table_new(5, 4, FALSE), "table");
    gtk_container_add(GTK_CONTAINER(frame), lower);
    gtk_container_set_border_width(GTK_CONTAINER(lower), 5);
    gtk_table_set_row_spacings(GTK_TABLE(lower), 3);
    gtk_table_set_col_spacings(GTK_TABLE(lower), 3);
    GtkWidget *size = b.add(gtk_entry_new(), "sel_size_entry");
    gtk_editable_set_editable(GTK_EDITABLE(size), FALSE);
    b.tooltip(size, _("Selected size."));
    table_attach(lower, size, 0, 1, 3, 4, EF, NONE);
    // The fields for the selected size start at 0, while the base values in the upper block start
    // at 1.
    GtkWidget *sel_length =
        spin(b, "sel_length_spinbutton", {0, 0, 10000, 0.1, 1, 0, 1, 4}, _("Selected size length."));
    table_attach(lower, sel_length, 1, 2, 3, 4, EF, NONE);
    GtkWidget *sel_width = spin(b, "sel_width_spinbutton", {0, 0, 10000, 0.1, 1, 0, 1, 4}, _("Selected size width."));
    table_attach(lower, sel_width, 2, 3, 3, 4, EF, NONE);
    static const char *const titles[6] = {N_("Size"),  N_("Length"),        N_("Length\nIncr."),
                                          N_("Width"), N_("Width\nIncr."), N_("Group\nwith Size:")};
    static const char *const title_names[6] = {"label425", "label426", "label427", "label428", "label429", "label430"};
    const char *translated[6];
    for (int i = 0; i < 6; ++i)
        translated[i] = _(titles[i]);
    GtkWidget *list = size_list(b, "scrolledwindow17", translated, title_names, true);
    b.tooltip(list, _("Selected local-grading table including all lengths and widths."));
    // The list has the same widget name as in the grading table dialog but its own handler, so a
    // selection here does not run the other dialog's code.
    g_signal_connect(list, "select_row", G_CALLBACK(on_local_grading_dialog_grading_table_clist_select_row), nullptr);
    table_attach(lower, gtk_widget_get_parent(list), 0, 4, 1, 2, F, EF);
    GtkWidget *sub = b.add(gtk_label_new(_("Selected Table Data:")), "label339");
    gtk_label_set_justify(GTK_LABEL(sub), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(sub), 5, 5);
    table_attach(lower, sub, 0, 4, 0, 1, F, NONE);
    const char *row_captions[4][2] = {
        {"label329", _("_Size:")}, {"label330", _("_Length:")}, {"label331", _("_Width:")}, {"label332", _("_Group with:")}};
    for (guint c = 0; c < 4; ++c)
        table_attach(lower, caption(b, row_captions[c][0], row_captions[c][1], true, 0), c, c + 1, 2, 3, F, NONE);
    // This menu also shares its name with the one in the grading table dialog, so a lookup by name
    // has to start from the right window.
    GtkWidget *group = option_menu(b, "group_optionmenu", "convertwidget98", _("Group sizes."));
    gtk_container_set_border_width(GTK_CONTAINER(group), 1);
    table_attach(lower, group, 3, 4, 3, 4, EF, NONE);
    GtkWidget *update = b.add(gtk_button_new_with_mnemonic(_("_Update Table")), "update_button");
    b.tooltip(update, _("Update table increments after changing any value."));
    g_signal_connect(update, "clicked", G_CALLBACK(on_local_grading_dialog_update_button_clicked), nullptr);
    table_attach(lower, update, 0, 1, 4, 5, NONE, NONE, 0, 2);
    GtkWidget *units_caption = b.add(gtk_label_new(_("Units:")), "label340");
    gtk_misc_set_alignment(GTK_MISC(units_caption), 1, 0.5);
    table_attach(lower, units_caption, 1, 2, 4, 5, F, NONE);
    GtkWidget *units5 = b.add(gtk_label_new(_("units")), "units5");
    gtk_misc_set_alignment(GTK_MISC(units5), 0.04, 0.5);
    table_attach(lower, units5, 2, 3, 4, 5, F, NONE);

    GtkWidget *area = b.dialog_action_area("hbox27");
    // Called once the action area exists, as the last step before finish(). It adds the only
    // action button of this dialog, which hides the window and takes no account of unsaved edits.
    close_button(b, window, area);
    return b.finish();
}
