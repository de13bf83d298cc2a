// The DXF import dialog: a mode frame above a table whose left column holds
// the captions and filter checks and whose right column the block combo,
// the part-mode radios, the three lists and the text and 3D options.
#include "import_dialog.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Joining two of GTK's option enums with | gives an int in C++, so the result is cast back. Expand
// lets the child's column or row take a share of spare space; fill stretches the child over the
// cell it gets.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
// Neither expand nor fill: the child keeps the size it requests and sits centred in its cell.
const GtkAttachOptions NONE = GtkAttachOptions(0);

// Puts a filter's check in column 0 at the row of the list it belongs to: layer_check and
// import_layer_list are both given row 2. The row number passed in the separate calls is the one
// thing that pairs them, so moving one means moving the other. The check starts off, as nothing
// here activates it.
GtkWidget *filter_check(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                        const char *tip)
{
    GtkWidget *check = b.add(gtk_check_button_new_with_mnemonic(text), name);
    table_attach(table, check, 0, 1, row, row + 1, F, NONE);
    gtk_container_set_border_width(GTK_CONTAINER(check), 1);
    b.tooltip(check, tip);
    return check;
}

// Nests the list in a viewport inside a scrolled window, because a GtkList cannot scroll by
// itself. The vertical option expands, so rows 2, 3 and 4 divide the spare height of the dialog
// between them. The calls below ignore the returned list; it stays reachable by list_name.
GtkWidget *filter_list(window_builder &b, GtkWidget *table, const char *scrolled_name, const char *viewport_name,
                       const char *list_name, guint row, const char *tip)
{
    GtkWidget *scrolled = b.add(gtk_scrolled_window_new(nullptr, nullptr), scrolled_name);
    table_attach(table, scrolled, 1, 2, row, row + 1, F, EF);
    // Keeps Tab from stopping on the scrolled window on its way to the list.
    GTK_WIDGET_UNSET_FLAGS(scrolled, GTK_CAN_FOCUS);
    // The vertical bar stays even when the entries fit, so the width left for them does not jump
    // as the list fills.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
    GtkWidget *viewport = b.add(gtk_viewport_new(nullptr, nullptr), viewport_name);
    gtk_container_add(GTK_CONTAINER(scrolled), viewport);
    GtkWidget *list = b.add(gtk_list_new(), list_name);
    gtk_container_add(GTK_CONTAINER(viewport), list);
    gtk_container_set_border_width(GTK_CONTAINER(list), 1);
    b.tooltip(list, tip);
    return list;
}

// The label covers the rows from top up to but not including bottom: 0, 2 stands beside both the
// block combo and the part modes, 5, 6 beside the text row alone. The label is returned so that a
// caller can tie its underlined key to a widget.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint top, guint bottom, const char *text)
{
    GtkWidget *label = b.add(gtk_label_new_with_mnemonic(text), name);
    table_attach(table, label, 0, 1, top, bottom, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    return label;
}

}  // namespace

// Handlers are connected to the window and its two buttons alone, with null user data, so the
// names given here are how they reach the combos, checks and lists. Renaming a widget breaks that
// lookup without a compile error.
GtkWidget *create_import_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("import_dialog");
    gtk_container_set_border_width(GTK_CONTAINER(window), 2);
    gtk_window_set_title(GTK_WINDOW(window), _("Import DXF File"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    // A width of -1 leaves the width to the contents; the default applies to the height only.
    gtk_window_set_default_size(GTK_WINDOW(window), -1, 500);

    GtkWidget *dialog_vbox = b.dialog_vbox("dialog_vbox1");
    GtkWidget *vbox = b.add(gtk_vbox_new(FALSE, 0), "vbox23");
    pack_start(dialog_vbox, vbox, true, true, 1);

    // The import mode.
    GtkWidget *mode_frame = b.add(gtk_frame_new(nullptr), "frame16");
    pack_start(vbox, mode_frame, false, true, 2);
    gtk_container_set_border_width(GTK_CONTAINER(mode_frame), 2);
    GtkWidget *mode_box = b.add(gtk_hbox_new(FALSE, 0), "hbox17");
    gtk_container_add(GTK_CONTAINER(mode_frame), mode_box);
    gtk_container_set_border_width(GTK_CONTAINER(mode_box), 2);
    GtkWidget *mode_label = b.add(gtk_label_new_with_mnemonic(_("_DXF file format:")), "label234");
    pack_start(mode_box, mode_label, false, false, 0);
    gtk_label_set_justify(GTK_LABEL(mode_label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(mode_label), 1, 0.5);
    GtkWidget *mode_combo = b.add(layout_combo_new(), "dxf_mode_combo");
    pack_start(mode_box, mode_combo, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(mode_combo), 2);
    // Null and zero give the combo an empty list to start with.
    layout_combo_set_items(mode_combo, nullptr, 0);
    GtkWidget *mode_entry = b.add(GTK_COMBO(mode_combo)->entry, "dxf_mode_combo_entry");
    b.tooltip(mode_entry, _("Choose the DXF import mode. In generic mode you will be able to filter the imported "
                            "lines by layer, color, block and line-type."));
    // With typing disabled, the text can come only from the combo's list or from code, so a
    // handler need not expect free text.
    gtk_editable_set_editable(GTK_EDITABLE(mode_entry), FALSE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(mode_label), mode_entry);
    gtk_frame_set_label_widget(GTK_FRAME(mode_frame), b.add(gtk_label_new(_("Import mode:")), "label297"));

    // The generic import's filters.
    GtkWidget *filter_frame = b.add(gtk_frame_new(nullptr), "frame15");
    pack_start(vbox, filter_frame, true, true, 2);
    gtk_container_set_border_width(GTK_CONTAINER(filter_frame), 2);
    // Rows from the top: 0 block combo, 1 part modes, 2 to 4 filters with their lists, 5 text, 6
    // 3D. The numbers are written out in each call below, so a row put in the middle shifts those
    // after it.
    GtkWidget *table = b.add(gtk_table_new(7, 2, FALSE), "table1");
    gtk_container_add(GTK_CONTAINER(filter_frame), table);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);

    GtkWidget *block_combo = b.add(layout_combo_new(), "import_block_combo");
    // The only child of column 1 that expands sideways. It makes that column take the spare width;
    // the lists, radios and checks below merely fill what it gains.
    table_attach(table, block_combo, 1, 2, 0, 1, EF, NONE);
    gtk_container_set_border_width(GTK_CONTAINER(block_combo), 2);
    GTK_WIDGET_SET_FLAGS(block_combo, GTK_CAN_FOCUS);
    layout_combo_set_items(block_combo, nullptr, 0);
    GtkWidget *block_entry = b.add(GTK_COMBO(block_combo)->entry, "import_block_entry");
    b.tooltip(block_entry, _("Whole file (Entities Section) and a list of DXF blocks found in file."));
    caption(b, table, "label9", 0, 2, _("_Blocks:"));

    filter_check(b, table, "layer_check", 2, _("Filter by\n_Layer"), _("Enable filtering of lines by layer."));
    filter_check(b, table, "color_check", 3, _("Filter by\n_Color"), _("Enable filtering of lines by color."));
    filter_check(b, table, "ltype_check", 4, _("Filter by\nLine _Type"), _("Enable fintering of lines by line type."));

    GtkWidget *modes = b.add(gtk_hbox_new(FALSE, 0), "hbox14");
    table_attach(table, modes, 1, 2, 1, 2, F, F);
    // A null group starts a new one. The three radios below join it through this button, so one
    // choice excludes the other three.
    GtkWidget *single = b.add(gtk_radio_button_new_with_mnemonic(nullptr, _("_Single Part")), "single_part_radiobutton");
    pack_start(modes, single, false, false, 0);
    b.tooltip(single, _("Read just one part."));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(single), TRUE);
    // N_ only marks these texts for translation; the loop below translates them with _() when it
    // builds each radio.
    struct {
        const char *name, *text, *tip;
    } radios[] = {
        {"multiple_parts_radiobutton", N_("_Multiple Parts"),
         N_("Read every closed outline of the selection as a part of its own, named by a text label inside it.")},
        {"one_part_per_block_radiobutton", N_("_One Part per Block"),
         N_("Read all the blocks found in DXF file and treat each one as a different part.")},
        {"one_part_per_layer_radiobutton", N_("_One Part per Layer"),
         N_("Read every layer of the DXF file (but layer 0) as a part of its own, named after the layer.")},
    };
    for (const auto &r : radios) {
        GtkWidget *radio =
            b.add(gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(single), _(r.text)), r.name);
        pack_start(modes, radio, false, false, 0);
        b.tooltip(radio, _(r.tip));
    }

    filter_list(b, table, "scrolledwindow6", "viewport2", "import_layer_list", 2,
                _("List of all layers present in DXF file."));
    filter_list(b, table, "scrolledwindow7", "viewport3", "import_color_list", 3,
                _("List of all colors present in DXF file."));
    filter_list(b, table, "scrolledwindow8", "viewport4", "import_ltype_list", 4,
                _("List of all line types found in DXF file."));

    GtkWidget *text_label = caption(b, table, "label316", 5, 6, _("Te_xt:"));
    GtkWidget *text_box = b.add(gtk_hbox_new(FALSE, 0), "hbox51");
    table_attach(table, text_box, 1, 2, 5, 6, F, F);
    GtkWidget *text_check = b.add(gtk_check_button_new_with_mnemonic(_("_Vectorize Text Strings.")), "text_check");
    pack_start(text_box, text_check, false, false, 0);
    b.tooltip(text_check, _("Vectorize text (font defined in preferences dialog)."));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(text_check), TRUE);
    gtk_label_set_mnemonic_widget(GTK_LABEL(text_label), text_check);
    GtkWidget *label_check =
        b.add(gtk_check_button_new_with_mnemonic(_("_Text Labels define Part Names")), "use_label_check");
    pack_start(text_box, label_check, false, false, 0);
    b.tooltip(label_check, _("Find text labels inside parts to define part names (Multipl parts mode only)."));
    // Both text options start on. This one stays clickable in each part mode, although its tooltip
    // ties it to one of them.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(label_check), TRUE);

    caption(b, table, "label520", 6, 7, _("3D:"));
    GtkWidget *flat = b.add(gtk_check_button_new_with_mnemonic(_("Ignore 3D (Z coordinates)")), "import_2d_file");
    table_attach(table, flat, 1, 2, 6, 7, F, NONE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(flat), TRUE);

    gtk_frame_set_label_widget(GTK_FRAME(filter_frame),
                               b.add(gtk_label_new(_("Generic DXF files - Filter lines by:")), "label298"));

    b.dialog_action_area("dialog_action_area1");
    GtkWidget *cancel =
        b.action_button(gtk_button_new_from_stock("gtk-cancel"), "import_cancel_button", GTK_RESPONSE_CANCEL);
    gtk_container_set_border_width(GTK_CONTAINER(cancel), 1);
    b.tooltip(cancel, _("Cancel DXF import."));
    // Escape emits "clicked" on Cancel, so the key and the mouse run the same handler.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "import_ok_button", GTK_RESPONSE_OK);
    gtk_container_set_border_width(GTK_CONTAINER(ok), 1);
    b.tooltip(ok, _("Proceed DXF file import and execute the selected filters."));

    // If this handler returned FALSE, GTK would go on to destroy the window, and the dialog could
    // not be shown again.
    g_signal_connect(window, "delete_event", G_CALLBACK(on_import_dialog_delete_event), nullptr);
    g_signal_connect(cancel, "clicked", G_CALLBACK(on_import_cancel_button_clicked), nullptr);
    g_signal_connect(ok, "clicked", G_CALLBACK(on_import_ok_button_clicked), nullptr);
    // Enter now presses OK. GTK grants the default only to a button already placed in a window, so
    // this follows the packing.
    gtk_widget_grab_default(ok);
    return b.finish();
}
