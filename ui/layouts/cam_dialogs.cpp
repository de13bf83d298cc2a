// The dialogs of the cutting commands.  The cut entry and 3D properties
// dialogs are run modally and answer by response id; the tool switching and
// graded size dialogs are shown and answer through their OK handler.
#include "cam_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds the four dialogs from small helpers that each create a widget, register it under a name
// and, for most of them, place it in a table row or box. Positions come from explicit row numbers,
// so the order of creation often differs from what the user sees, and a new row needs a free
// number and a larger table. Starting values are set during construction. No value is read back
// here; the code that handles the answer has to fetch it from the named widgets.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// Creates the button with its own adjustment, which the button then owns. The caller still has to
// attach the result to a table. The last arguments are step, page, page size and digits, and the
// calls here pass 0 as page size.
GtkWidget *spin_button(window_builder &b, const char *name, double value, double lower, double upper, double step,
                       double page, double page_size, guint digits)
{
    GtkObject *adjustment = gtk_adjustment_new(value, lower, upper, step, page, page_size);
    GtkWidget *w = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, digits), name);
    // Typed characters that cannot belong to a number are ignored.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), TRUE);
    return w;
}

// Without mnemonic an underscore in the text is shown as it is; with it, the underscore marks the
// shortcut letter.
GtkWidget *label(window_builder &b, const char *name, const char *text, bool mnemonic = false)
{
    return b.add(mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text), name);
}

// A caption in column 0: filled, right-aligned (or left with left set).
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                   GtkJustification justify = GTK_JUSTIFY_RIGHT, bool mnemonic = false, float xalign = 1)
{
    GtkWidget *l = label(b, name, text, mnemonic);
    table_attach(table, l, 0, 1, row, row + 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(l), justify);
    // Justification only arranges the lines of a text among themselves; xalign moves the text
    // within the cell. A left-aligned caption therefore has to pass both GTK_JUSTIFY_LEFT and 0.
    gtk_misc_set_alignment(GTK_MISC(l), xalign, 0.5);
    return l;
}

// Puts the unit in column 2 and aligns it left, so it stands right beside the input in column 1.
GtkWidget *unit_label(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text)
{
    GtkWidget *l = label(b, name, text);
    table_attach(table, l, 2, 3, row, row + 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(l), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(l), 0, 0.5);
    return l;
}

// Spans columns 1 and 2, which suits a three-column table and a row without a unit label.
GtkWidget *row_box(window_builder &b, GtkWidget *table, const char *name, guint row)
{
    GtkWidget *box = b.add(gtk_hbox_new(FALSE, 0), name);
    table_attach(table, box, 1, 3, row, row + 1, F, F);
    return box;
}

// A null group starts a new group; otherwise the button joins the group of the given button, and
// any member will do. A null tip leaves the button without a tooltip.
GtkWidget *radio(window_builder &b, GtkWidget *box, GtkWidget *group, const char *name, const char *text,
                 const char *tip, bool active)
{
    GtkWidget *w = group ? gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(group), text)
                         : gtk_radio_button_new_with_mnemonic(nullptr, text);
    b.add(w, name);
    pack_start(box, w, false, false, 0);
    if (tip)
        b.tooltip(w, tip);
    // GTK keeps one button of a group active, so passing false cannot switch off a button that is
    // alone in its group. It goes off when another member is activated.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), active);
    return w;
}

// The check buttons do not exclude each other. Unlike in radio, the tip is passed on without a
// null test, and the callers here always give one.
GtkWidget *check(window_builder &b, GtkWidget *box, const char *name, const char *text, const char *tip, bool active)
{
    GtkWidget *w = b.add(gtk_check_button_new_with_mnemonic(text), name);
    pack_start(box, w, false, false, 0);
    b.tooltip(w, tip);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), active);
    return w;
}

// The Cancel / OK pair of the shown dialogs: a button box (spacing 30) in
// the action area, no response ids, neither button the default; Escape
// clicks Cancel, which hides the dialog.
GtkWidget *shown_dialog_buttons(window_builder &b, GtkWidget *window, const char *area_name, const char *box_name,
                                const char *cancel_name, const char *ok_name, GCallback ok_handler)
{
    GtkWidget *area = b.dialog_action_area(area_name);
    GtkWidget *box = b.add(gtk_hbutton_box_new(), box_name);
    pack_start(area, box, true, true, 0);
    gtk_box_set_spacing(GTK_BOX(box), 30);
    GtkWidget *cancel = b.add(gtk_button_new_from_stock("gtk-cancel"), cancel_name);
    gtk_container_add(GTK_CONTAINER(box), cancel);
    GTK_WIDGET_SET_FLAGS(cancel, GTK_CAN_DEFAULT);
    // The key emits "clicked", so the hide handler connected below runs for Escape as well as for
    // the mouse.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *ok = b.add(gtk_button_new_from_stock("gtk-ok"), ok_name);
    gtk_container_add(GTK_CONTAINER(box), ok);
    GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Swapped, so gtk_widget_hide receives the window and not the button.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    // Nothing here hides the dialog on OK, so closing it after a successful answer is up to
    // ok_handler, which gets null as user data.
    g_signal_connect(ok, "clicked", ok_handler, nullptr);
    return box;
}

}  // namespace

// Eight rows: heading, type, ends, part side, radius, overcut, arc angle and oblique angle. The
// radius row serves both the arc and the oblique line, and the inputs of all types stay enabled
// whichever type is chosen.
GtkWidget *create_cut_entry_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("cut_entry_dialog");
    gtk_container_set_border_width(GTK_CONTAINER(window), 1);
    gtk_window_set_title(GTK_WINDOW(window), _("Circular Cut Entry/Exit"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    GtkWidget *vbox = b.dialog_vbox("vbox34");
    GtkWidget *table = b.add(gtk_table_new(8, 3, FALSE), "table56");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);

    GtkWidget *heading = label(b, "label419", _("Circular Cut Entry/Exit:"));
    table_attach(table, heading, 0, 3, 0, 1, EF, NONE);
    gtk_misc_set_padding(GTK_MISC(heading), 3, 3);

    // Rows 4, 5 and 7: the spin buttons and their units.
    GtkWidget *radius = spin_button(b, "radius_spinbutton", 7, 0, 1000, 0.5, 1, 0, 4);
    // Starts at 7 and steps by 0.5 within 0 to 1000, so a negative radius cannot be entered.
    table_attach(table, radius, 1, 2, 4, 5, EF, NONE);
    b.tooltip(radius, _("Arc radius or distance to main line (part border)."));
    unit_label(b, table, "unit1_label", 4, _("unit"));

    GtkWidget *angle_box = row_box(b, table, "hbox60", 6);
    // The first button opens the group and starts active; it is then passed on so that the second
    // one excludes it.
    GtkWidget *a90 = radio(b, angle_box, nullptr, "ang_90_deg_radiobutton", _("_90 Deg."), _("90 Degree Arc line."), true);
    radio(b, angle_box, a90, "ang_180_deg_radiobutton", _("_180 Deg"), _("180 Degree Arc line."), false);

    GtkWidget *oblique_angle = spin_button(b, "oblique_angle_spinbutton", 45, 0, 90, 0.5, 1, 0, 4);
    table_attach(table, oblique_angle, 1, 2, 7, 8, EF, NONE);
    b.tooltip(oblique_angle, _("Oblique line angle (just for oblique lines)."));

    // The range runs from -1000 to 1000, so unlike the radius this value may be negative.
    GtkWidget *overcut = spin_button(b, "overcut_spinbutton", 0, -1000, 1000, 0.1, 1, 0, 4);
    table_attach(table, overcut, 1, 2, 5, 6, EF, NONE);
    unit_label(b, table, "unit2_label", 5, _("unit"));

    GtkWidget *type_box = row_box(b, table, "hbox57", 1);
    GtkWidget *arc = radio(b, type_box, nullptr, "arc_radiobutton", _("_Arc"), _("Arc curve."), true);
    radio(b, type_box, arc, "oblique_radiobutton", _("_Oblique Line"), _("Straight line at specific angle"), false);
    // Joins through arc just like the button before it, so exactly one of the three types is
    // active.
    radio(b, type_box, arc, "corner_radiobutton", _("_Corner Extension"), _("Extend ending line segments."), false);

    GtkWidget *ends_box = row_box(b, table, "hbox58", 2);
    // Entry and exit are independent and both start on. The user can also clear both, so the
    // reader of the answer has to cope with neither being set.
    check(b, ends_box, "entry_checkbutton", _("Entry"), _("Add Cut Entry line."), true);
    check(b, ends_box, "exit_checkbutton", _("Exit"), _("Add Cut Exit line."), true);

    GtkWidget *side_box = row_box(b, table, "hbox59", 3);
    // False has no effect yet: the first button of a new group starts active and, being alone,
    // stays so.
    GtkWidget *inside = radio(b, side_box, nullptr, "inside_radiobutton", _("_Inside"), _("Draw lineinside part."), false);
    GtkWidget *outside =
        radio(b, side_box, inside, "outside_radiobutton", _("_Outside"), _("Draw line outside part."), false);
    // Activating outside is what switches inside off. Before this line inside is still the active
    // one; after it the group starts on outside.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(outside), TRUE);

    caption(b, table, "label420", 1, _("Cut Entry/Exit type:"));
    caption(b, table, "label421", 2, _("Apply to ending:"));
    caption(b, table, "label422", 3, _("Part Side:"));
    GtkWidget *radius_caption = caption(b, table, "label423", 4, _("_Arc Radius / Obl. Distance"), GTK_JUSTIFY_RIGHT, true);
    // The label and the spin button are separate table cells, so the shortcut reaches the input
    // only through this link.
    gtk_label_set_mnemonic_widget(GTK_LABEL(radius_caption), radius);
    GtkWidget *overcut_caption = caption(b, table, "label424", 5, _("_Overcut/Separation"), GTK_JUSTIFY_RIGHT, true);
    gtk_label_set_mnemonic_widget(GTK_LABEL(overcut_caption), overcut);
    caption(b, table, "label425", 6, _("Arc Angle:"));
    caption(b, table, "label426", 7, _("Oblique Line Angle:"));
    unit_label(b, table, "label427", 7, _("Deg"));

    b.dialog_action_area("hbuttonbox24");
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "button44", GTK_RESPONSE_CANCEL);
    b.tooltip(cancel, _("Cancel operation."));
    // Escape clicks Cancel, so it gives the same answer as the button.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), "button45", GTK_RESPONSE_OK);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // Has to follow the adding of the button, since a widget outside a window cannot become its
    // default.
    gtk_widget_grab_default(ok);
    return b.finish();
}

// Two combos, for the part and the size, are built by one loop under a heading. Both lists start
// empty, so they have to be filled before the user can choose anything.
GtkWidget *create_part_to_graded_size_dialog()
{
    window_builder b(false, true);
    GtkWidget *window = b.dialog("part_to_graded_size_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Convert to Graded Size"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 150);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox17");
    GtkWidget *table = b.add(gtk_table_new(3, 2, FALSE), "table57");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);

    GtkWidget *heading = label(b, "label428", _("Convert current part to graded size:"));
    table_attach(table, heading, 0, 2, 0, 1, F, NONE);
    gtk_misc_set_padding(GTK_MISC(heading), 0, 5);

    // Each row pairs the name of a combo with the name of its entry. The index also selects the
    // matching caption below, so both arrays must keep the same order.
    const char *names[2][2] = {{"dest_part_combo", "dest_part_combo_entry"},
                               {"dest_size_combo", "dest_size_combo_entry"}};
    const char *captions[2] = {_("Destination part:"), _("Destination Size:")};
    for (int i = 0; i < 2; ++i) {
        // Row 0 is the heading, so index 0 goes to row 1 and index 1 to row 2.
        guint row = static_cast<guint>(i + 1);
        GtkWidget *combo = b.add(layout_combo_new(), names[i][0]);
        table_attach(table, combo, 1, 2, row, row + 1, EF, NONE);
        // The FALSE means an empty entry does not count as a valid value, unlike for the grading
        // table combo of the attachment windows.
        gtk_combo_set_value_in_list(GTK_COMBO(combo), TRUE, FALSE);
        layout_combo_set_items(combo, nullptr, 0);
        GtkWidget *entry = b.add(GTK_COMBO(combo)->entry, names[i][1]);
        // Typing is disabled, so a part or size can only be picked from the list.
        gtk_editable_set_editable(GTK_EDITABLE(entry), FALSE);
        GtkWidget *l = label(b, i == 0 ? "label429" : "label430", captions[i]);
        table_attach(table, l, 0, 1, row, row + 1, F, NONE);
        gtk_misc_set_alignment(GTK_MISC(l), 1, 0.5);
    }
    shown_dialog_buttons(b, window, "dialog_action_area17", "hbuttonbox25", "part_to_graded_size_cancel_button",
                         "part_to_graded_size_ok_button", G_CALLBACK(on_part_to_graded_size_ok_button_clicked));
    return b.finish();
}

// Row 0 is the heading, rows 1 to 4 take a tool number for each class of line, and row 5 holds the
// tools to ignore.
GtkWidget *create_switch_tools_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("switch_tools_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("Switch Tools"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 200);
    GtkWidget *vbox = b.dialog_vbox("vbox33");
    GtkWidget *table = b.add(gtk_table_new(6, 2, FALSE), "table58");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);

    GtkWidget *heading = label(b, "label431", _("Use the following tools on all lines:"));
    table_attach(table, heading, 0, 2, 0, 1, F, NONE);
    gtk_misc_set_padding(GTK_MISC(heading), 0, 5);

    // N_ only marks the texts for translation, because the table is static and filled once. The
    // loop translates each caption with _() when it is used.
    static const struct {
        const char *name, *caption_name, *caption;
        double value;
    } spins[] = {{"holes_spinbutton", "label432", N_("Holes:"), 1},
                 {"open_lines_spinbutton", "label433", N_("Open Lines:"), 1},
                 {"closed_lines_spinbutton", "label434", N_("Closed Lines:"), 2},
                 {"outborder_spinbutton", "label435", N_("Outside Border:"), 1}};
    // The bound has to match the number of entries in spins. Entry i goes to row i + 1, so the
    // last one, index 3, lands in row 4, just above the ignore row.
    for (guint i = 0; i < 4; ++i) {
        // Page size 0: GTK warns about a spin button whose adjustment has one.
        GtkWidget *s = spin_button(b, spins[i].name, spins[i].value, 0, 5, 1, 1, 0, 0);
        table_attach(table, s, 1, 2, i + 1, i + 2, EF, NONE);
        // The range is 0 to 5, so stepping up from 5 gives 0 and stepping down from 0 gives 5.
        gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(s), TRUE);
        // Only the holes row snaps to ticks: with a step of 1, an entered value is rounded to a
        // whole tool number.
        if (i == 0)
            gtk_spin_button_set_snap_to_ticks(GTK_SPIN_BUTTON(s), TRUE);
        b.tooltip(s, _("Tool number used for this class of lines."));
        caption(b, table, spins[i].caption_name, i + 1, _(spins[i].caption), GTK_JUSTIFY_CENTER);
    }
    caption(b, table, "label436", 5, _("Ignore tools:"), GTK_JUSTIFY_CENTER);
    // The box is made by hand because row_box would reach into a third column, which this table
    // does not have.
    GtkWidget *box = b.add(gtk_hbox_new(FALSE, 0), "hbox61");
    table_attach(table, box, 1, 2, 5, 6, F, F);
    // Six boxes for tools 0 to 5, the same range that the spin buttons accept. Names and texts are
    // static, so the texts are only marked here and translated in the loop.
    static const char *const checks[6][2] = {{"t0_checkbutton", N_("No(0)")}, {"t1_checkbutton", N_("T1")},
                                             {"t2_checkbutton", N_("T2")},    {"t3_checkbutton", N_("T3")},
                                             {"t4_checkbutton", N_("T4")},    {"t5_checkbutton", N_("T5")}};
    for (int i = 0; i < 6; ++i) {
        GtkWidget *c = check(b, box, checks[i][0], _(checks[i][1]), _("Ignore lines with this tool."), true);
        // T1 is greyed out after being checked, so the user cannot clear it and it stays checked.
        if (i == 1)
            gtk_widget_set_sensitive(c, FALSE);
    }
    shown_dialog_buttons(b, window, "hbox33", "hbuttonbox26", "button14", "button39", G_CALLBACK(on_button39_clicked));
    return b.finish();
}

// Thirteen rows, filled out of order: elevation in 1 to 3, thickness in 4, vertical angle in 5 to
// 8, yaw in 9 and 10, back side in 11 and speed in 12. Look at the row argument, not at the order
// of the calls, to find where something appears.
GtkWidget *create_line_3d_props_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("line_3d_props_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("3D Line Properties:"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox20");
    GtkWidget *table = b.add(gtk_table_new(13, 3, FALSE), "table60");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 1);

    GtkWidget *heading = label(b, "label465", _("3D Line Properties:"));
    // This row and the yaw row 9 expand vertically and share any extra height; the other rows keep
    // their natural height.
    table_attach(table, heading, 0, 3, 0, 1, EF, EF);
    gtk_label_set_justify(GTK_LABEL(heading), GTK_JUSTIFY_CENTER);

    unit_label(b, table, "units1_label", 1, _("mm"));
    unit_label(b, table, "units2_label", 4, _("mm"));

    // Adds a spin button in column 1 that starts at 0 with a page of 1, so each range passed in
    // has to include 0. A null tip means no tooltip. The lambda captures by reference and is used
    // only while this function runs.
    auto spin_row = [&](const char *name, guint row, double lower, double upper, double step, guint digits,
                        const char *tip) {
        GtkWidget *s = spin_button(b, name, 0, lower, upper, step, 1, 0, digits);
        table_attach(table, s, 1, 2, row, row + 1, EF, NONE);
        if (tip)
            b.tooltip(s, tip);
        return s;
    };
    // Five digits are shown, so one click up from 0 reads 0.10000.
    spin_row("start_elev_spinbutton", 1, -1000000, 1000000, 0.10000000149, 5,
             _("Line Z elevation at the start of the line"));
    caption(b, table, "label462", 1, _("Start Elevation (Z):"), GTK_JUSTIFY_LEFT, false, 0);
    // The lower bound is -1, so a negative thickness down to that value is accepted.
    spin_row("thickness_spinbutton", 4, -1, 1000000, 0.1, 5, _("Line Thickness."));
    caption(b, table, "label463", 4, _("Thickness:"));
    spin_row("vert_angle_spinbutton", 6, -180, 180, 1, 3, _("Angle with vertical on start of line."));
    caption(b, table, "label464", 6, _("Start Pitch:"));
    unit_label(b, table, "label468", 6, _("Deg"));
    spin_row("max_speed_spinbutton", 12, 0, 1000000, 1, 5, _("Max. execution speed."));
    caption(b, table, "label477", 12, _("Max Speed:"), GTK_JUSTIFY_LEFT, false, 0);
    unit_label(b, table, "label478", 12, _("mm/min"));
    spin_row("end_elev_spinbutton", 3, -1000000, 1000000, 0.10000000149, 5,
             _("Line elevation at the end of the line (used when Z interpolation is enabled)."));
    caption(b, table, "label486", 3, _("End Elevation (Z):"), GTK_JUSTIFY_LEFT, false, 0);
    unit_label(b, table, "units3_label", 3, _("mm"));

    // The check button covers columns 1 and 2, so a row made this way must not get a unit label
    // too. The box starts unchecked.
    auto check_row = [&](const char *name, guint row, const char *text, const char *tip) {
        GtkWidget *c = b.add(gtk_check_button_new_with_mnemonic(text), name);
        table_attach(table, c, 1, 3, row, row + 1, F, NONE);
        b.tooltip(c, tip);
        return c;
    };
    check_row("back_side_checkbutton", 11, _("Back Side"), _("Line on the back side of material."));
    caption(b, table, "label476", 11, _("Back Side:"), GTK_JUSTIFY_LEFT, false, 0);
    // No handler is connected to this box, so the end elevation in row 3 stays editable whether it
    // is checked or not. The same holds for the pitch box in row 7 and the end pitch in row 8.
    check_row("interp_z_checkbutton", 2, _("Interpolate Z Elevation"), _("Enable the use of different Z elevation values"));
    caption(b, table, "label488", 2, _("3D Profile:"));
    caption(b, table, "end_va_label", 8, _("End Pitch:"));
    spin_row("end_vert_angle_spinbutton", 8, -180, 180, 1, 3, _("Angle with vertical on end of line."));
    unit_label(b, table, "end_va_units_label", 8, _("Deg"));
    check_row("interp_va_checkbutton", 7, _("Interpolate Pitch"), _("Enable the use of different vertical angles"));
    caption(b, table, "label500", 7, "");
    // A full turn either way is allowed, and the null tip skips the tooltip.
    spin_row("yaw_spinbutton", 10, -360, 360, 1, 3, nullptr);
    caption(b, table, "label525", 10, _("Yaw fixed angle:"));
    unit_label(b, table, "label527", 10, _("Deg"));
    GtkWidget *yaw_box = b.add(gtk_hbox_new(FALSE, 0), "hbox53");
    table_attach(table, yaw_box, 1, 2, 9, 10, F, EF);
    // Tangent starts the group and is active at first. The angle in row 10 can still be edited
    // then, as nothing ties it to the choice.
    GtkWidget *tangent = radio(b, yaw_box, nullptr, "tangent_yaw_radiobutton", _("Tangent"), nullptr, true);
    radio(b, yaw_box, tangent, "fixed_yaw_radiobutton", _("Fixed angle"), nullptr, false);
    caption(b, table, "label528", 9, _("Yaw:"));
    // A heading across the three columns for the pitch rows 6 to 8 below it.
    GtkWidget *section = label(b, "label526", _("Vertical Angle:"));
    table_attach(table, section, 0, 3, 5, 6, F, NONE);

    GtkWidget *area = b.dialog_action_area("dialog_action_area20");
    (void)area;
    b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancelbutton2", GTK_RESPONSE_CANCEL);
    b.action_button(gtk_button_new_from_stock("gtk-ok"), "okbutton2", GTK_RESPONSE_OK);
    // Escape is bound to the window's "close" signal instead of to Cancel. GtkDialog answers that
    // signal with a delete event, so the key takes the same path as closing the window by its
    // frame, through the handler connected next.
    b.accelerator(window, "close", GDK_Escape, GdkModifierType(0));
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    return b.finish();
}
