// The "3D Profile" and "5 Axis 3D Profile" dialogs: a table of caption,
// input and unit label under a heading, Cancel and OK below.  Neither has a
// default or focus widget; their buttons only answer a response id.
#include "profile_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds two GTK 2 dialogs and returns each as a widget for the caller to use; nothing here reads
// an input back. Both functions lay out a three-column table through the same helpers: captions go
// in column 0, inputs in column 1 and units in column 2, and the row argument ties a line
// together. Each function passes its own window_builder through every step: dialog and content box
// first, then the table, then the action area with its buttons, and finish() last. The helpers
// return the new widget, so a caller can still add a tooltip or grey it out. A widget's place
// comes from its attach coordinates, so the calls need not follow row order.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
// No cast is needed for a single enumerator. Combining two with | gives an integer, and so does a
// plain 0, which C++ won't turn back into the enum by itself.
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    table_attach(table, label, 0, 1, row, row + 1, F, NONE);
    // Alignment 1 pushes the text to the right edge of its cell, next to the input. It shows
    // because the cell fills the column, whose width is set by the longest caption.
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    return label;
}

GtkWidget *unit_label(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                      guint xpad = 0)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    table_attach(table, label, 2, 3, row, row + 1, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    // Padding is added on both sides of the text, so an xpad of 4 makes the label request 8 pixels
    // more and starts its text 4 pixels further in.
    if (xpad)
        gtk_misc_set_padding(GTK_MISC(label), xpad, 0);
    return label;
}

GtkWidget *spin(window_builder &b, GtkWidget *table, const char *name, guint row, double value, double lower,
                double upper, double step, guint digits, const char *tip = nullptr)
{
    // The last two zeros are the page increment and page size. The page size must stay 0 in a spin
    // button, since a larger one would be taken off the highest value that can be reached.
    GtkObject *adjustment = gtk_adjustment_new(value, lower, upper, step, 0, 0);
    GtkWidget *w = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, digits), name);
    // Inputs expand as well as fill, so column 1 takes the spare width when the dialog is widened,
    // while captions and units keep their natural size.
    table_attach(table, w, 1, 2, row, row + 1, EF, NONE);
    if (tip)
        b.tooltip(w, tip);
    return w;
}

// A 5-axis input: numeric only and snapping to its steps.
GtkWidget *snapping_spin(window_builder &b, GtkWidget *table, const char *name, guint row, double value,
                         double lower, double upper, double step, guint digits)
{
    GtkWidget *w = spin(b, table, name, row, value, lower, upper, step, digits);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), TRUE);
    // Ticks are counted from the lower bound, not from zero, and an entry moves to the nearest
    // one. With lower 0.5 and a step of about 0.1, typing 3.04 is 25.4 steps up, so it becomes 25
    // steps, or 3.0. A new lower bound or step therefore shifts every value that can be entered.
    gtk_spin_button_set_snap_to_ticks(GTK_SPIN_BUTTON(w), TRUE);
    return w;
}

}  // namespace

GtkWidget *create__3d_profile_dialog()
{
    window_builder b(true, false);
    GtkWidget *window = b.dialog("_3d_profile_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("3D Profile"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_icon_name(GTK_WINDOW(window), "stock_draw-torus");
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox23");
    GtkWidget *table = b.add(gtk_table_new(12, 3, FALSE), "table61");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 4);
    gtk_table_set_row_spacings(GTK_TABLE(table), 1);
    gtk_table_set_col_spacings(GTK_TABLE(table), 1);

    GtkWidget *heading = b.add(gtk_label_new(_("3D Profile:")), "label489");
    // The heading is the one child that expands vertically, so extra dialog height collects around
    // it and the input rows stay close together.
    table_attach(table, heading, 0, 3, 0, 1, EF, EF);

    // A null group starts a new radio group. Vertical joins it through this button, which makes
    // the two exclusive.
    GtkWidget *horizontal = b.add(gtk_radio_button_new_with_label(nullptr, _("Horizontal")), "horizonal_radiobutton");
    table_attach(table, horizontal, 1, 2, 1, 2, F, NONE);
    caption(b, table, "label490", 1, _("Direction:"));
    GtkWidget *vertical = b.add(
        gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(horizontal), _("Vertical")), "vertical_radiobutton");
    table_attach(table, vertical, 2, 3, 1, 2, F, NONE);
    // The first button of a group starts out active, so the other default has to be set
    // explicitly; doing so clears Horizontal.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(vertical), TRUE);

    unit_label(b, table, "units1", 2, _("mm"));
    unit_label(b, table, "units2", 3, _("mm"));
    unit_label(b, table, "units3", 4, _("mm"));
    unit_label(b, table, "units4", 7, _("mm"));

    // These inputs do not snap, so a step of 1 only governs the arrows, and a typed 12.34567 is
    // kept to its five decimals.
    spin(b, table, "length_spinbutton", 2, 100, 0, 100000, 1, 5, _("Scan Line Lenght"));
    caption(b, table, "label491", 2, _("Profile Lenght:"));
    spin(b, table, "step_spinbutton", 3, 1, 0, 100, 0.5, 5, _("Distance between scanlines."));
    caption(b, table, "label492", 3, _("Line Step:"));
    spin(b, table, "start_z_spinbutton", 4, 0, -100000, 100000, 1, 5,
         _("Z coordinate referring to the first point - on the master line on one side of the scanline."));
    caption(b, table, "label493", 4, _("Start Z Offset:"));
    spin(b, table, "end_z_spinbutton", 7, 0, -100000, 100000, 1, 5,
         _("Z coordinate referring to the first point on the master line - on the other side of the scanline."));
    caption(b, table, "label494", 7, _("End Z Offset:"));

    // Three buttons share one row here, so they sit in a box spanning columns 1 and 2 instead of
    // taking a cell each as the direction pair does.
    GtkWidget *sides = b.add(gtk_hbox_new(FALSE, 0), "hbox49");
    table_attach(table, sides, 1, 3, 8, 9, F, F);
    GtkWidget *left = b.add(gtk_radio_button_new_with_label(nullptr, _("Left")), "left_radiobutton");
    pack_start(sides, left, false, false, 0);
    b.tooltip(left, _("Left Side"));
    caption(b, table, "label495", 8, _("Tool Compensation:"));
    GtkWidget *center = b.add(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(left), _("Center")),
                              "center_radiobutton");
    pack_start(sides, center, false, false, 0);
    b.tooltip(center, _("Center (none)"));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(center), TRUE);
    GtkWidget *right = b.add(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(left), _("Right")),
                             "right_radiobutton");
    pack_start(sides, right, false, false, 0);
    b.tooltip(right, _("Right Side"));

    GtkWidget *tool_pos = b.add(gtk_label_new(_("Tool Position (A Angle):")), "tool_pos_label", false);
    table_attach(table, tool_pos, 0, 1, 9, 10, F, NONE);
    gtk_misc_set_alignment(GTK_MISC(tool_pos), 1, 0.5);

    GtkWidget *optimize = b.add(gtk_check_button_new_with_label(_("Optimize Step")), "optimize_checkbutton");
    table_attach(table, optimize, 1, 3, 5, 6, F, NONE);
    b.tooltip(optimize, _("Optimize step increments according to Z inclination."));
    GtkWidget *oblique = b.add(gtk_check_button_new_with_label(_("Oblique Profile")), "oblique_checkbutton");
    table_attach(table, oblique, 1, 3, 6, 7, F, NONE);
    b.tooltip(oblique, _("Use the same Z on both endings of each scanline or generate oblique scanlines."));

    GtkWidget *positions = b.add(gtk_hbox_new(FALSE, 0), "hbox52");
    table_attach(table, positions, 1, 3, 9, 10, F, F);
    // This group is separate from the direction and compensation groups. No default is set for it,
    // so its first button, 0 Deg, stays active.
    GtkWidget *pos_v = b.add(gtk_radio_button_new_with_label(nullptr, _("0 Deg (V)")), "tool_pos_v_radiobutton", false);
    pack_start(positions, pos_v, false, false, 0);
    GtkWidget *pos_h = b.add(gtk_radio_button_new_with_label_from_widget(GTK_RADIO_BUTTON(pos_v), _("90 Deg (H)")),
                             "tool_pos_h_radiobutton", false);
    pack_start(positions, pos_h, false, false, 0);

    GtkWidget *finish =
        b.add(gtk_check_button_new_with_label(_("Generate Perpendicular Finish Path")), "finish_checkbutton");
    table_attach(table, finish, 1, 3, 10, 11, F, NONE);
    // The finish check box and its step both start greyed out, so the user cannot change the step
    // of 5 until other code makes the field sensitive.
    gtk_widget_set_sensitive(finish, FALSE);
    caption(b, table, "label497", 10, _("Profile Finish:"));
    unit_label(b, table, "units5", 11, _("mm"));
    GtkWidget *finish_step = spin(b, table, "finish_step_spinbutton", 11, 5, 0.10000000149, 1000, 1, 5);
    gtk_widget_set_sensitive(finish_step, FALSE);
    caption(b, table, "label499", 11, _("Finish Step:"));

    b.dialog_action_area("dialog_action_area23");
    b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancelbutton3", GTK_RESPONSE_CANCEL);
    b.action_button(gtk_button_new_from_stock("gtk-ok"), "okbutton4", GTK_RESPONSE_OK);
    return b.finish();
}

GtkWidget *create__5d_profile_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = b.dialog("_5d_profile_dialog");
    gtk_window_set_title(GTK_WINDOW(window), _("5 Axis 3D Profile"));
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    // This is only a starting size: the window still grows if its contents ask for more than 400
    // by 300.
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    gtk_window_set_icon_name(GTK_WINDOW(window), "gtk-execute");
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox24");
    GtkWidget *table = b.add(gtk_table_new(10, 3, FALSE), "table62");
    pack_start(vbox, table, true, true, 0);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 1);

    GtkWidget *heading = b.add(gtk_label_new(_("5 Axis 3D Profile:")), "label501");
    table_attach(table, heading, 0, 3, 0, 1, EF, EF, 2, 4);

    // The uneven digits place the default exactly on a tick: 0.5 + 25 * 0.10000000149 =
    // 3.00000003725. The tool length works the same way, 10 + 2400 * 0.10000000149 =
    // 250.000003576. Change the bound, step and default together, or snapping will move the
    // default.
    snapping_spin(b, table, "thickness_spinbutton", 1, 3.00000003725, 0.5, 100, 0.10000000149, 3);
    caption(b, table, "label502", 1, _("Tool Thickness:"));
    unit_label(b, table, "label509", 1, _("mm"), 4);
    snapping_spin(b, table, "tool_length_spinbutton", 2, 250.000003576, 10, 1000, 0.10000000149, 3);
    caption(b, table, "label503", 2, _("Tool Length:"));
    unit_label(b, table, "label510", 2, _("mm"));
    GtkWidget *tolerance = snapping_spin(b, table, "tolerance_spinbutton", 3, 50, 1, 1000, 1, 3);
    // The tip is attached afterwards because snapping_spin() takes no tooltip argument.
    b.tooltip(tolerance, _("Tool base must be above the material top by more than this distance to avoid "
                           "collisions with the material."));
    caption(b, table, "label504", 3, _("Safety Tolerace:"));
    unit_label(b, table, "label511", 3, _("mm"));
    snapping_spin(b, table, "mat_height_spinbutton", 4, 100, 1, 1000, 1, 3);
    caption(b, table, "label505", 4, _("Material Height:"));
    unit_label(b, table, "label512", 4, _("mm"));
    // Both angle limits span -90 to 90 in whole degrees, though one decimal is shown; a typed 45.6
    // snaps to 46.0.
    snapping_spin(b, table, "min_a_spinbutton", 5, -45, -90, 90, 1, 1);
    caption(b, table, "label506", 5, _("Min A Limit:"));
    unit_label(b, table, "label514", 5, _("Deg"));
    snapping_spin(b, table, "max_a_spinbutton", 6, 45, -90, 90, 1, 1);
    caption(b, table, "label507", 6, _("Max A Limit:"));
    unit_label(b, table, "label515", 6, _("Deg"));
    // The 3D Profile dialog uses this widget name too, but there the range is -100000 to 100000,
    // with no snapping and a default of 0.
    snapping_spin(b, table, "start_z_spinbutton", 7, 100, 0, 1000, 1, 3);
    caption(b, table, "label508", 7, _("Start Z:"));
    unit_label(b, table, "label513", 7, _("mm"));
    GtkWidget *preview = b.add(gtk_check_button_new_with_label(_("Draw Machining Detail")), "preview_checkbutton");
    table_attach(table, preview, 1, 3, 9, 10, F, NONE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(preview), TRUE);
    caption(b, table, "label516", 9, _("Preview:"));
    snapping_spin(b, table, "profile_length_spinbutton", 8, 500, 10, 3000, 1, 3);
    caption(b, table, "label517", 8, _("Profile Length:"));
    unit_label(b, table, "label518", 8, _("mm"));

    b.dialog_action_area("dialog_action_area24");
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), "cancelbutton4", GTK_RESPONSE_CANCEL);
    // Escape with no modifier activates Cancel, so the key gives the same GTK_RESPONSE_CANCEL as a
    // click.
    b.accelerator(cancel, "activate", GDK_Escape, GdkModifierType(0));
    b.action_button(gtk_button_new_from_stock("gtk-ok"), "okbutton5", GTK_RESPONSE_OK);
    return b.finish();
}
