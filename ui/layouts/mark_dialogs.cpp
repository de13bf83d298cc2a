// The parameter dialogs of markers, hole rows, notches, parallel lines and
// pattern copies.  They share one layout: a table under a heading, one row
// per value (caption, spin button, unit label), an optional side row of two
// radio buttons, and Cancel (Escape, hides) and OK (the default) below.
#include "mark_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds five modal parameter windows from a few shared helpers and returns each top-level without
// showing it. A constructor creates a window_builder, gets the window and its table from
// dialog_frame, fills the rows by explicit index, adds the button area and calls finish(). The
// builder is the state the helpers share: widgets are registered with it under a name, and
// mark_dialogs.h lists the names of the input widgets, so a rename has to be made there too. No
// value is read here; that is left to the OK handler passed to buttons().
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
// Labels fill their column but do not expand, so spare width goes to column 1, where the spin
// buttons expand.
const GtkAttachOptions F = GTK_FILL;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// The top-level, its vertical box and the table of the shared layout.
GtkWidget *dialog_frame(window_builder &b, const char *name, const char *title, const char *vbox_name,
                        const char *table_name, guint rows, GtkWidget *&window)
{
    // Hands back two widgets: the table as the result and the window through the reference,
    // because buttons() later needs the window for its signal connections.
    window = b.dialog(name);
    gtk_container_set_border_width(GTK_CONTAINER(window), 1);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    GtkWidget *vbox = b.dialog_vbox(vbox_name);
    // The row count includes the heading in row 0, so two value rows need 3. The three columns
    // hold caption, input and unit, and FALSE lets each column take its own width.
    GtkWidget *table = b.add(gtk_table_new(rows, 3, FALSE), table_name);
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);
    return table;
}

// Puts a spin button in column 1 of the given row. The result serves as the mnemonic target of the
// row's caption, either passed to caption() directly or set afterwards.
GtkWidget *spin(window_builder &b, GtkWidget *table, const char *name, guint row, const char *tip, double value,
                double lower, double upper, double step, double page, guint digits = 4)
{
    // The last argument, the page size, stays 0 because GTK+ stops at upper minus page size; with
    // 10 here, a range up to 500 would end at 490. With value 7, step 0.5 and page 1, an arrow
    // click gives 7.5 and a page step gives 8.
    GtkObject *adjustment = gtk_adjustment_new(value, lower, upper, step, page, 0);
    // The spin button takes over the adjustment, so nothing here has to release it. With the
    // default of 4 digits, 7 is displayed as 7.0000 and the lower limit 0.001 of the spacing
    // fields stays visible.
    GtkWidget *w = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, digits), name);
    table_attach(table, w, 1, 2, row, row + 1, EF, NONE);
    b.tooltip(w, tip);
    // Ignores typed characters that cannot be part of a number.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), TRUE);
    return w;
}

// A caption with mnemonic (its target may be set later), or a plain one.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                   GtkWidget *target, bool mnemonic = true)
{
    // Only the mnemonic form treats an underscore as the marker of the Alt key letter; the plain
    // form would display it. The letters should differ within one window, as H, S and D do in the
    // holes dialog.
    GtkWidget *label = mnemonic ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text);
    b.add(label, name);
    table_attach(table, label, 0, 1, row, row + 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
    // Right alignment sets the caption against its spin button, while unit_label aligns left so
    // that the unit follows the number closely.
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    // A null target leaves the key without a widget to act on. Callers that create the caption
    // before its spin button must set the target themselves later.
    if (target)
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
    return label;
}

GtkWidget *heading(window_builder &b, GtkWidget *table, const char *name, const char *text)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    // Spans all three columns of row 0, which is why the value rows of every dialog start at 1.
    table_attach(table, label, 0, 3, 0, 1, EF, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_padding(GTK_MISC(label), 3, 3);
    return label;
}

// Fills column 2 of a value row. The text passed is only the initial one; the label is returned
// and also registered under its name.
GtkWidget *unit_label(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    table_attach(table, label, 2, 3, row, row + 1, F, NONE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    return label;
}

// The side row: "Side:" and the "_Inside" / "_Outside" radio buttons.
void side_row(window_builder &b, GtkWidget *table, guint row, const char *label_name, const char *box_name,
              const char *inside_tip, const char *outside_tip)
{
    // Plain text without a target, since the two radio buttons carry their own mnemonics.
    caption(b, table, label_name, row, _("Side:"), nullptr, false);
    GtkWidget *box = b.add(gtk_hbox_new(FALSE, 0), box_name);
    // The box covers columns 1 and 2 because a side has no unit to show.
    table_attach(table, box, 1, 3, row, row + 1, F, F);
    // The null group starts a new radio group, which the outside button joins through this widget,
    // so this one has to exist first. The names of both buttons are fixed, so a second side row in
    // the same window would repeat them.
    GtkWidget *inside = b.add(gtk_radio_button_new_with_mnemonic(nullptr, _("_Inside")), "inside_checkbutton");
    pack_start(box, inside, false, false, 0);
    b.tooltip(inside, inside_tip);
    // Makes inside the initial choice. Since both buttons share a group, activating one releases
    // the other, and reading either of them is enough to know the side.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(inside), TRUE);
    GtkWidget *outside = b.add(
        gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(inside), _("_Outside")), "outside_checkbutton");
    pack_start(box, outside, false, false, 0);
    b.tooltip(outside, outside_tip);
}

// The action area with Cancel (Escape, hides the window) and OK (the
// default widget, runs the command's handler).
void buttons(window_builder &b, GtkWidget *window, const char *area, const char *cancel_name, const char *cancel_tip,
             const char *ok_name, const char *ok_tip, GCallback ok_handler)
{
    b.dialog_action_area(area);
    GtkWidget *cancel = b.action_button(gtk_button_new_from_stock("gtk-cancel"), cancel_name, GTK_RESPONSE_CANCEL);
    b.tooltip(cancel, cancel_tip);
    // Escape emits "clicked" on Cancel, so the key and the mouse take the same path through the
    // hide handler below.
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    GtkWidget *ok = b.action_button(gtk_button_new_from_stock("gtk-ok"), ok_name, GTK_RESPONSE_OK);
    b.tooltip(ok, ok_tip);
    // The close box needs a handler of its own, because GTK+ destroys a window whose delete_event
    // nobody handles.
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    // The swapped connection passes the window, not the button, as the first argument, so
    // gtk_widget_hide acts on the whole dialog. Hiding keeps the widgets and the values entered in
    // them.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    // The handler gets no user data, so it has to reach the dialog through the button it receives.
    // Nothing here hides the window on OK; that too is up to the handler.
    g_signal_connect(ok, "clicked", ok_handler, nullptr);
    // Must follow the packing of the button, because GTK+ looks up the top-level that contains it
    // in order to set the default.
    gtk_widget_grab_default(ok);
}

}  // namespace

GtkWidget *create_marker_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = nullptr;
    GtkWidget *table = dialog_frame(b, "marker_dialog", _("Marker"), "dialog_vbox4", "table11", 3, window);
    // Rows are placed by index, not by creation order: this spin button is made first but sits in
    // row 2, below the thickness in row 1. Making it early lets its caption take it as target
    // directly.
    GtkWidget *distance =
        spin(b, table, "distance_spinbutton", 2, _("Distance to border (selected line)."), 7, 0, 500, 0.5, 1);
    GtkWidget *label72 = caption(b, table, "label72", 1, _("_Thickness:"), nullptr);
    caption(b, table, "label71", 2, _("_Distance to border:"), distance);
    GtkWidget *width = spin(b, table, "width_spinbutton", 1, _("Marker thickness."), 2, 0, 100, 0.5, 1);
    // label72 was created before its spin button, so its target is set here; without this Alt+T
    // would have nothing to focus.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label72), width);
    heading(b, table, "label70", _("Marker distances:"));
    unit_label(b, table, "units1", 1, _("units"));
    unit_label(b, table, "units2", 2, _("units"));
    buttons(b, window, "dialog_action_area4", "cancel_button", _("Cancel operation."), "ok_button",
            _("Create markers"), G_CALLBACK(on_marker_dialog_ok_button_clicked));
    return b.finish();
}

GtkWidget *create_holes_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = nullptr;
    // Four rows: the heading, then diameter, spacing and distance in rows 1 to 3, although
    // distance is created before spacing.
    GtkWidget *table = dialog_frame(b, "holes_dialog", _("Displace Holes"), "vbox14", "table12", 4, window);
    GtkWidget *label74 = caption(b, table, "label74", 1, _("_Hole Diameter:"), nullptr);
    GtkWidget *diameter = spin(b, table, "diameter_spinbutton", 1, _("Holes diameter."), 1, 0, 500, 0.5, 1);
    GtkWidget *label75 = caption(b, table, "label75", 3, _("_Distance to border:"), nullptr);
    GtkWidget *distance = spin(b, table, "distance_spinbutton", 3, _("Distance to selected line (part border)."), 7, 0,
                               500, 0.5, 1);
    GtkWidget *label76 = caption(b, table, "label76", 2, _("Average _Spacing:"), nullptr);
    // The lower limit is 0.001 rather than 0, so the field cannot yield a zero spacing, which
    // would be useless as a divisor or a step along a line.
    GtkWidget *spacing = spin(b, table, "spacing_spinbutton", 2, _("Average spacing."), 10, 0.001, 500, 0.5, 1);
    heading(b, table, "label73", _("Displace Holes / Reference points:"));
    unit_label(b, table, "units1", 1, _("units"));
    unit_label(b, table, "units2", 2, _("units"));
    unit_label(b, table, "units3", 3, _("units"));
    // The three captions were created without targets, so each is tied to its spin button here,
    // once all of them exist.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label74), diameter);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label75), distance);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label76), spacing);
    buttons(b, window, "hbox5", "cancel_button", _("Cancel operation."), "ok_button", _("Proceed displacing holes."),
            G_CALLBACK(on_holes_dialog_ok_button_clicked));
    return b.finish();
}

GtkWidget *create_notch_dialog()
{
    // One row more than the other dialogs: the round-corner distance that
    // the notch command reads, above the side row.
    window_builder b(true, true);
    GtkWidget *window = nullptr;
    // Five rows: the heading in 0, width, deepness and corner radius in 1 to 3, and the side
    // choice in 4. A further value row means raising this count and moving the side row down.
    GtkWidget *table = dialog_frame(b, "notch_dialog", _("Notch Parameters"), "vbox15", "table13", 5, window);
    GtkWidget *deepness = spin(b, table, "deepness_spinbutton", 2, _("Deepness perpendicular to main line."), 3, 0,
                               500, 0.5, 1);
    GtkWidget *label78 = caption(b, table, "label78", 1, _("Notch _Width:"), nullptr);
    caption(b, table, "label79", 2, _("_Deepness:"), deepness);
    GtkWidget *width = spin(b, table, "width_spinbutton", 1, _("Notch width over the main line."), 3, 0, 500, 0.5, 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label78), width);
    GtkWidget *label81 = caption(b, table, "label81", 3, _("_Round corners:"), nullptr);
    // Starts at 0, which by its tip means sharp corners, so rounding has to be chosen explicitly.
    GtkWidget *round = spin(b, table, "round_spinbutton", 3,
                            _("Radius of the notch's rounded corners; 0 keeps them sharp."), 0, 0, 500, 0.5, 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label81), round);
    side_row(b, table, 4, "label80", "hbox9", _("Inside notch."), _("Outside notch."));
    heading(b, table, "label77", _("Notch Parameters:"));
    unit_label(b, table, "units1", 1, _("unit"));
    unit_label(b, table, "units2", 2, _("unit"));
    unit_label(b, table, "units3", 3, _("unit"));
    buttons(b, window, "hbox6", "button4", nullptr, "ok_button", nullptr,
            G_CALLBACK(on_notch_dialog_ok_button_clicked));
    return b.finish();
}

GtkWidget *create_parallel_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = nullptr;
    // Three rows are enough: heading, distance and side. The distance may reach 1000 here, twice
    // the limit of the other dialogs' distance fields.
    GtkWidget *table = dialog_frame(b, "parallel_dialog", _("Parallel Lines"), "vbox16", "table14", 3, window);
    GtkWidget *label83 = caption(b, table, "label83", 1, _("_Distance:"), nullptr);
    GtkWidget *distance = spin(b, table, "distance_spinbutton", 1, _("Distance to main line (part border)."), 7, 0,
                               1000, 0.5, 1);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label83), distance);
    side_row(b, table, 2, "label85", "hbox10", _("Draw parallel inside part."), _("Draw parallel outside part."));
    // side_row made "label85" before the heading, as the table lists them.
    heading(b, table, "label82", _("Parallel Lines:"));
    unit_label(b, table, "units", 1, _("unit"));
    // The OK button is registered as "button24" and its handler is named after it, so anything
    // looking for "ok_button" will not find it in this window.
    buttons(b, window, "hbox7", "button6", _("Cancel operation."), "button24", _("Proceed creating parallel lines."),
            G_CALLBACK(on_button24_clicked));
    return b.finish();
}

GtkWidget *create_pattern_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = nullptr;
    GtkWidget *table = dialog_frame(b, "pattern_dialog", _("Displace Pattern"), "vbox28", "table48", 5, window);
    // The final 0 asks for no decimals, since this is a count, and step and page are both 1. The
    // initial 0 is the value for which, by the tip of the spacing field, the average spacing is
    // used instead.
    GtkWidget *quantity = spin(b, table, "quantity_spinbutton", 1, _("Number of patterns displaced over a line."), 0,
                               0, 1000, 1, 1, 0);
    caption(b, table, "label287", 1, _("_Quantity of patterns:"), quantity);
    GtkWidget *distance = spin(b, table, "distance_spinbutton", 3, _("Distance to selected line (part border)."), 7, 0,
                               500, 0.5, 1);
    caption(b, table, "label288", 3, _("_Distance to border:"), distance);
    GtkWidget *spacing =
        spin(b, table, "spacing_spinbutton", 2, _("Average spacing (used only if quantity of patterns is null)."), 10,
             0.001, 500, 0.5, 1);
    caption(b, table, "label289", 2, _("Average _Spacing:"), spacing);
    heading(b, table, "label290", _("Displace clipboard Pattern:"));
    // The unit labels start at row 2 because the quantity in row 1 has no unit. Here units1
    // therefore belongs to the spacing and units2 to the distance.
    unit_label(b, table, "units1", 2, _("units"));
    unit_label(b, table, "units2", 3, _("units"));
    GtkWidget *rotation = b.add(gtk_check_button_new_with_mnemonic(_("Rotate")), "rotation_checkbutton");
    // The check button takes columns 1 and 2 of the last row, as no unit follows it.
    table_attach(table, rotation, 1, 3, 4, 5, F, NONE);
    b.tooltip(rotation, _("Rotate patterns according to main line tangent."));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(rotation), TRUE);
    // The check button's own text has no underscore, so this caption supplies its key: Alt+O
    // toggles the rotation, whereas the captions of spin buttons only move the focus.
    caption(b, table, "label294", 4, _("Patterm _Orientation:"), rotation);
    buttons(b, window, "hbox22", "cancel_button", _("Cancel operation."), "ok_button", _("Proceed displacing patterns."),
            G_CALLBACK(on_pattern_dialog_ok_button_clicked));
    return b.finish();
}
