// The dialogs of exact drawing.  They share their pieces: frames titled by a
// label widget, each holding a table of rows (caption, spin button, unit
// label), and stock buttons in the action area.
#include "drawing_dialogs.h"

#include <gdk/gdkkeysyms.h>

#include "intl.h"
#include "support.h"

namespace {

// Builds the modal and non-modal windows in which shapes, text and transformations are entered as
// exact numbers. Each constructor keeps one order: open the dialog, fill its content box, name the
// action area, add the buttons, then finish. A row of fields comes from spin_row, and its table
// from framed_table, which hands back a frame that the caller has to place. The rectangle and
// polygon windows share a second layer, shape_dialog and ok_cancel, and add their own rows to it.
// Change handlers are connected once the controls hold their starting values, so building a window
// does not run them.
const GtkAttachOptions EF = GtkAttachOptions(GTK_EXPAND | GTK_FILL);
const GtkAttachOptions F = GTK_FILL;
// E without fill centres a child in a cell that takes spare width, and leaves the child at its own
// size; the flip checks use it.
const GtkAttachOptions E = GTK_EXPAND;
const GtkAttachOptions NONE = GtkAttachOptions(0);

// A frame with its title label and, inside, a table (border, spacing).
GtkWidget *framed_table(window_builder &b, GtkWidget *&frame, const char *frame_name, const char *label_name,
                        const char *title, const char *table_name, guint rows, guint cols, guint table_border,
                        guint spacing)
{
    // The frame goes back through the reference and has no parent yet, while the returned table is
    // already inside it.
    frame = b.add(gtk_frame_new(nullptr), frame_name);
    // A null label name gives a frame without a title, and the title argument is then not read.
    if (label_name) {
        GtkWidget *label = b.add(gtk_label_new(title), label_name);
        gtk_frame_set_label_widget(GTK_FRAME(frame), label);
    }
    GtkWidget *table = b.add(gtk_table_new(rows, cols, FALSE), table_name);
    gtk_container_add(GTK_CONTAINER(frame), table);
    gtk_container_set_border_width(GTK_CONTAINER(table), table_border);
    // Spacing counts between the cells; the rim around them is the table_border set above.
    gtk_table_set_row_spacings(GTK_TABLE(table), spacing);
    gtk_table_set_col_spacings(GTK_TABLE(table), spacing);
    return table;
}

// Makes a number field in one row of the table. By default it goes in column 1, between caption
// and unit. The wrap argument stands before the columns, so a call that sets the columns has to
// state wrap too. The starting value must lie between lower and upper.
GtkWidget *spin(window_builder &b, GtkWidget *table, const char *name, guint row, const char *tip, double value,
                double lower, double upper, double step, double page, guint digits, bool wrap = false,
                guint left = 1, guint right = 2)
{
    // The final 0 is the page size. It has to be 0 for a spin button, which has no visible page to
    // keep inside the range.
    GtkObject *adjustment = gtk_adjustment_new(value, lower, upper, step, page, 0);
    // The 1 is the climb rate, the speed-up while an arrow is held down. The digits are the
    // decimals shown, so 10 with 4 digits appears as 10.0000.
    GtkWidget *w = b.add(gtk_spin_button_new(GTK_ADJUSTMENT(adjustment), 1, digits), name);
    table_attach(table, w, left, right, row, row + 1, EF, NONE);
    b.tooltip(w, tip);
    // Letters are refused while typing. A number out of range moves to the nearest limit when the
    // entry is updated: 20000 in a field that ends at 10000 becomes 10000.
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(w), TRUE);
    // Wrapping concerns the arrows, not typed text. In a field from -360 to 360 with step 0.5,
    // going up from 359.8 stops at 360 and the next step gives -360, while a typed 400 becomes 360
    // and not 40.
    gtk_spin_button_set_wrap(GTK_SPIN_BUTTON(w), wrap);
    return w;
}

// The target has to exist before its caption, so the field is made first although the caption
// stands to its left. With a null target the access key is tied to no widget.
GtkWidget *caption(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                   GtkWidget *target, guint left = 0, guint right = 1, guint xpadding = 0)
{
    GtkWidget *label = b.add(gtk_label_new_with_mnemonic(text), name);
    table_attach(table, label, left, right, row, row + 1, F, NONE, xpadding);
    // Justification only arranges the lines of a longer text among themselves; it is the alignment
    // of 1 below that moves the text against its field.
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
    gtk_misc_set_alignment(GTK_MISC(label), 1, 0.5);
    if (target)
        gtk_label_set_mnemonic_widget(GTK_LABEL(label), target);
    return label;
}

// Plain text without an access key, left-aligned so that it stands close to the number before it.
// Passing EF for x lets the unit column share the spare width with the column of the field.
GtkWidget *unit_label(window_builder &b, GtkWidget *table, const char *name, guint row, const char *text,
                      GtkAttachOptions x = F, guint left = 2, guint right = 3)
{
    GtkWidget *label = b.add(gtk_label_new(text), name);
    table_attach(table, label, left, right, row, row + 1, x, NONE);
    gtk_misc_set_alignment(GTK_MISC(label), 0, 0.5);
    return label;
}

// A caption, its spin button and its unit label in one row.
GtkWidget *spin_row(window_builder &b, GtkWidget *table, guint row, const char *caption_name,
                    const char *caption_text, const char *name, const char *tip, double value, double lower,
                    double upper, double step, double page, guint digits, bool wrap, const char *unit_name,
                    const char *unit_text, GtkAttachOptions unit_x = F)
{
    // The field comes first because the caption needs it as its access key target. Rows count from
    // 0, so row 2 is the third one.
    GtkWidget *w = spin(b, table, name, row, tip, value, lower, upper, step, page, digits, wrap);
    caption(b, table, caption_name, row, caption_text, w);
    // A null unit name leaves column 2 of the row empty, for a row without a unit or for a caller
    // that adds the label itself.
    if (unit_name)
        unit_label(b, table, unit_name, row, unit_text, unit_x);
    return w;
}

// Makes an action button with a stock text and icon, so its wording is translated by GTK and does
// not pass through _(). The tooltip is set separately because action_button has no argument for
// it.
GtkWidget *stock_button(window_builder &b, const char *stock, const char *name, gint response, const char *tip)
{
    GtkWidget *button = b.action_button(gtk_button_new_from_stock(stock), name, response);
    b.tooltip(button, tip);
    return button;
}

// Cancel (Escape, hides the window) in the action area.
GtkWidget *cancel_button(window_builder &b, GtkWidget *window, const char *name, const char *tip)
{
    // The click hides the window and does not destroy it, so hiding alone leaves the typed values
    // in the fields.
    GtkWidget *cancel = stock_button(b, "gtk-cancel", name, GTK_RESPONSE_CANCEL, tip);
    b.accelerator(cancel, "clicked", GDK_Escape, GdkModifierType(0));
    // Swapped, so that gtk_widget_hide gets the window as its first argument. Connected the plain
    // way it would get the button and hide that instead.
    g_signal_connect_swapped(cancel, "clicked", G_CALLBACK(gtk_widget_hide), window);
    return cancel;
}

// The first step of each constructor: it opens the dialog that the later builder calls fill. The
// title has to arrive translated, as it is set unchanged.
GtkWidget *new_dialog(window_builder &b, const char *name, const char *title, bool modal)
{
    GtkWidget *window = b.dialog(name);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    // A modal window blocks the program's other windows while it is open. Of the dialogs built
    // here only the coordinates one passes false, so the drawing can still be used beside it.
    gtk_window_set_modal(GTK_WINDOW(window), modal);
    g_signal_connect(window, "delete_event", G_CALLBACK(on_about_dialog_delete_event), nullptr);
    return window;
}

// Makes the canvas inside a preview frame. The picture comes from the expose handler, which runs
// when the area has to be painted, so nothing is drawn here.
GtkWidget *preview_area(window_builder &b, GtkWidget *frame, const char *name, const char *tip, bool sensitive,
                        GCallback expose)
{
    GtkWidget *area = b.add(gtk_drawing_area_new(), name);
    gtk_container_add(GTK_CONTAINER(frame), area);
    // A drawing area asks for almost no room by itself, so without this request the preview could
    // shrink to nothing. The 120 by 120 pixels are a minimum; the area grows with its frame.
    gtk_widget_set_size_request(area, 120, 120);
    if (tip)
        b.tooltip(area, tip);
    // An insensitive area is still exposed and painted but gets no mouse or key input, which makes
    // it a mere picture. The text preview is the one that passes true.
    gtk_widget_set_sensitive(area, sensitive);
    GTK_WIDGET_SET_FLAGS(area, GTK_CAN_FOCUS);
    g_signal_connect(area, "expose_event", expose, nullptr);
    return area;
}

}  // namespace

// Collects the values for scaling, rotating and moving about a centre, framed in the order of the
// heading. The starting values describe no change at all: 100 % for both scales and 0 for the
// angle and the move.
GtkWidget *create_transformation_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = new_dialog(b, "transformation_dialog", _("Exact Transformations"), true);
    GtkWidget *vbox26 = b.dialog_vbox("vbox26");
    GtkWidget *vbox27 = b.add(gtk_vbox_new(FALSE, 0), "vbox27");
    pack_start(vbox26, vbox27, true, true, 0);
    GtkWidget *heading = b.add(gtk_label_new(_("Exact Transformations ( Rescale -> Rotate -> Translate ) :")),
                               "label273");
    pack_start(vbox27, heading, false, false, 0);
    gtk_misc_set_padding(GTK_MISC(heading), 6, 6);

    // One variable serves all the titled frames. Each framed_table call overwrites it, so a frame
    // has to be packed before the next call is made.
    GtkWidget *frame = nullptr;
    GtkWidget *centre = framed_table(b, frame, "frame26", "label408", _("1 - Center: "), "table42", 2, 3, 5, 2);
    pack_start(vbox27, frame, false, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    const char *centre_tip = _("Rotation center absolute X (default value is the selection's bounding-box center "
                               "or the active base draw position).");
    GtkWidget *cx = spin_row(b, centre, 0, "label258", _("_Center X:"), "center_x_spinbutton", centre_tip, 0, -10000,
                             10000, 0.1, 10, 4, false, "units1", _("units"));
    spin_row(b, centre, 1, "label259", _("C_enter Y:"), "center_y_spinbutton",
             _("Rotation center absolute Y (default value is the selection's bounding-box center or the active "
               "base draw position)."),
             0, -10000, 10000, 0.1, 10, 4, false, "units2", _("units"));

    GtkWidget *rescale = framed_table(b, frame, "frame27", "label409", _("2 - Rescale: "), "table43", 2, 4, 5, 2);
    pack_start(vbox27, frame, false, true, 0);
    // Factors are percentages: 100 keeps the size and 250 gives two and a half times. The range
    // starts at 0, so a mirror image cannot be entered as a negative factor and is asked for with
    // the flip checks instead.
    spin_row(b, rescale, 0, "label262", _("_X Scale Factor: "), "scale_x_spinbutton",
             _("Growth scale X factor (more than 100% grows, less than 100% shrinks)."), 100, 0, 1000, 0.1, 1, 2,
             false, "new_height", "%");
    spin_row(b, rescale, 1, "label263", _("_Y Scale Factor: "), "scale_y_spinbutton",
             _("Growth scale Y factor (more than 100% grows, less than 100% shrinks)."), 100, 0, 1000, 0.1, 10, 2,
             false, "new_width", "%");
    GtkWidget *flip_y = b.add(gtk_check_button_new_with_mnemonic(_("Flip Y")), "flip_y_checkbutton");
    // Column 3 lies to the right of the % sign, and the row matches the axis: 1 for Y here, 0 for
    // X below.
    table_attach(rescale, flip_y, 3, 4, 1, 2, E, NONE);
    gtk_container_set_border_width(GTK_CONTAINER(flip_y), 1);
    b.tooltip(flip_y, _("Vertical flip."));
    GtkWidget *flip_x = b.add(gtk_check_button_new_with_mnemonic(_("Flip X")), "flip_x_checkbutton");
    table_attach(rescale, flip_x, 3, 4, 0, 1, E, NONE);
    gtk_container_set_border_width(GTK_CONTAINER(flip_x), 1);
    b.tooltip(flip_x, _("Horizontal Flip."));

    GtkWidget *rotate = framed_table(b, frame, "frame30", "label410", _("3 - Rotate: "), "table44", 1, 3, 5, 2);
    pack_start(vbox27, frame, false, true, 0);
    // This angle does not wrap: the arrows stop at -360 and 360, one full turn either way.
    spin_row(b, rotate, 0, "label266", _("_Rotation Angle: "), "rotation_spinbutton",
             _("Rotation angle (positive values to rotate counter clockwise, negative values to rotate clockwise)."),
             0, -360, 360, 0.1, 1, 2, false, "label268", _("Deg"), EF);

    // An untitled outer frame. The translation frame goes inside it and not straight into the box,
    // and it is the outer one that takes the spare height.
    GtkWidget *frame29 = b.add(gtk_frame_new(nullptr), "frame29");
    pack_start(vbox27, frame29, true, true, 0);
    GtkWidget *translate = framed_table(b, frame, "frame31", "label411", _("4 - Translate: "), "table45", 2, 3, 5, 2);
    gtk_container_add(GTK_CONTAINER(frame29), frame);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    spin_row(b, translate, 0, "label269", _("_Move X:"), "move_x_spinbutton", _("Translation vector X."), 0, -10000,
             10000, 0.1, 10, 4, false, "units3", _("units"));
    spin_row(b, translate, 1, "label270", _("M_ove Y:"), "move_y_spinbutton", _("Translation vector Y."), 0, -10000,
             10000, 0.1, 10, 4, false, "units4", _("units"));

    b.dialog_action_area("hbox20");
    // Apply and Apply Inverse are given the same response, 0, and share one handler with null user
    // data, so only the button passed to the handler tells them apart.
    GtkWidget *apply = b.action_button(gtk_button_new_with_mnemonic(_("_Apply")), "apply_button", 0);
    gtk_container_set_border_width(GTK_CONTAINER(apply), 2);
    b.tooltip(apply, _("Execute transformation."));
    GtkWidget *invert = b.action_button(gtk_button_new_with_mnemonic(_("Apply _Inverse")), "invert_button", 0);
    gtk_container_set_border_width(GTK_CONTAINER(invert), 2);
    b.tooltip(invert, _("Apply Inverse transformation."));
    GtkWidget *close = stock_button(b, "gtk-close", "cancel_button", GTK_RESPONSE_CLOSE, _("Close this window."));
    b.accelerator(close, "clicked", GDK_Escape, GdkModifierType(0));
    g_signal_connect(apply, "clicked", G_CALLBACK(on_transformation_dialog_apply_button_clicked), nullptr);
    g_signal_connect(invert, "clicked", G_CALLBACK(on_transformation_dialog_apply_button_clicked), nullptr);
    g_signal_connect_swapped(close, "clicked", G_CALLBACK(gtk_widget_hide), window);
    // The field has to be inside the window before it can take the focus, so this waits until the
    // content is complete.
    gtk_widget_grab_focus(cx);
    return b.finish();
}

// Offers three ways to state a point: a position, an offset, and a length with an angle. The line
// buttons sit in the content and not in the action area, so pressing one is no answer to the
// dialog and the window can stay open for the next point.
GtkWidget *create_coordinates_dialog()
{
    window_builder b(true, false);
    GtkWidget *window = new_dialog(b, "coordinates_dialog", _("Coordinates"), false);
    GtkWidget *vbox12 = b.dialog_vbox("dialog_vbox12");
    GtkWidget *vbox21 = b.add(gtk_vbox_new(FALSE, 0), "vbox21");
    pack_start(vbox12, vbox21, true, true, 0);

    GtkWidget *frame = nullptr;
    GtkWidget *absolute = framed_table(b, frame, "frame4", "label393", _("Absolute Cartesian coordinates:"),
                                       "table28", 2, 3, 5, 2);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    pack_start(vbox21, frame, true, true, 0);
    GtkWidget *ay = spin_row(b, absolute, 1, "label193", _("Y Po_sition: "), "absolute_y_spinbutton",
                             _("Absolute Y Coordinate."), 1, -10000, 10000, 0.1, 10, 4, false, "units_2", _("units"),
                             EF);
    GtkWidget *ax = spin_row(b, absolute, 0, "label192", _("X P_osition: "), "absolute_x_spinbutton",
                             _("Absolute X Coordinate."), 1, -10000, 10000, 0.1, 10, 4, false, "units_1", _("units"),
                             EF);

    GtkWidget *relative = framed_table(b, frame, "frame5", "label394", _("Relative Cartesian coordinates:"),
                                       "relative_table", 2, 3, 5, 2);
    pack_start(vbox21, frame, true, true, 0);
    GtkWidget *rx = spin_row(b, relative, 0, "label196", _("+/- _X: "), "relative_x_spinbutton",
                             _("Relative X Coordinate."), 1, -10000, 10000, 0.1, 10, 4, false, "units_3", _("units"),
                             EF);
    GtkWidget *ry = spin_row(b, relative, 1, "label197", _("+/- _Y: "), "relative_y_spinbutton",
                             _("Relative Y Coordinate."), 1, -10000, 10000, 0.1, 10, 4, false, "units_4", _("units"),
                             EF);

    GtkWidget *polar = framed_table(b, frame, "frame7", "label395", _("Relative polar coordinates:"), "polar_table",
                                    2, 3, 5, 2);
    pack_start(vbox21, frame, true, true, 0);
    // The lower limit is 0, so a length has no sign and the direction comes from the angle alone.
    GtkWidget *length = spin_row(b, polar, 0, "label198", _("_Length: "), "length_spinbutton", _("Line length."), 1,
                                 0, 10000, 0.1, 10, 4, false, "units_5", _("units"), EF);
    GtkWidget *angle = spin_row(b, polar, 1, "label199", _("_Angle: "), "angle_spinbutton", _("Angle."), 1, -360,
                                360, 0.5, 10, 1, true, "label201", _("Degrees."), EF);

    // Connected once all six fields exist, so their starting value of 1 does not call the handler.
    // The signal follows edits of the text, so it can come while a number is half typed: entering
    // 25 in an empty field reports 2 first.
    for (GtkWidget *entry : {ax, ay, rx, ry, length, angle})
        g_signal_connect(entry, "changed", G_CALLBACK(on_coordinates_entry_changed), nullptr);

    GtkWidget *frame8 = b.add(gtk_frame_new(nullptr), "frame8");
    pack_start(vbox21, frame8, true, true, 0);
    GtkWidget *box = b.add(gtk_hbutton_box_new(), "hbuttonbox15");
    gtk_container_add(GTK_CONTAINER(frame8), box);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(box), GTK_BUTTONBOX_SPREAD);
    gtk_box_set_spacing(GTK_BOX(box), 15);
    // A local table filled on each call, so the texts are translated with the language in force
    // when the window is built. The order of the rows is the order on screen.
    struct {
        const char *name, *text, *tip;
        GCallback handler;
    } buttons[] = {
        {"new_line_button", _("_New Line"), _("Start a new line."), G_CALLBACK(on_new_line_button_clicked)},
        {"close_line_button", _("_Close Line"), _("Close selected line."), G_CALLBACK(on_close_line_button_clicked)},
        {"add_point_button", _("Add _Point"), _("Append a new point to selected line."),
         G_CALLBACK(on_add_point_button_clicked)},
        {"remove_button", _("_Remove P."), _("Remove last point from the selected line."),
         G_CALLBACK(on_coordinates_dialog_remove_button_clicked)},
    };
    GtkWidget *add_point = nullptr;
    for (const auto &spec : buttons) {
        GtkWidget *button = b.add(gtk_button_new_with_mnemonic(spec.text), spec.name);
        gtk_container_add(GTK_CONTAINER(box), button);
        // The grab_default at the end depends on this flag: GTK refuses a default widget without
        // it.
        GTK_WIDGET_SET_FLAGS(button, GTK_CAN_DEFAULT);
        b.tooltip(button, spec.tip);
        g_signal_connect(button, "clicked", spec.handler, nullptr);
        // The row is found by its handler and not by its position, so rows can be moved freely. If
        // no row had this handler, add_point would stay null and no default button would be set.
        if (spec.handler == G_CALLBACK(on_add_point_button_clicked))
            add_point = button;
    }

    b.dialog_action_area("dialog_action_area12");
    GtkWidget *close = stock_button(b, "gtk-close", "close_button", GTK_RESPONSE_CLOSE, _("Close this window."));
    gtk_container_set_border_width(GTK_CONTAINER(close), 2);
    g_signal_connect(close, "clicked", G_CALLBACK(on_coordinates_dialog_close_button_clicked), nullptr);
    gtk_widget_grab_focus(ax);
    gtk_widget_grab_default(add_point);
    (void)window;
    return b.finish();
}

// One set of fields describes arcs, circles, ellipses and the polygons inside them. The starting
// values give a full circle of radius 1: main axis 1, secondary axis 0, which stands for a circle,
// and arc angles from 0 to 360. Centre, axes and angles go in the left column, the preview and the
// shape choice in the right one.
GtkWidget *create_ellipse_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = new_dialog(b, "ellipse_dialog", _("Arcs / Circles / Ellipses"), true);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox13");
    GtkWidget *table = b.add(gtk_table_new(4, 2, FALSE), "table29");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    GtkWidget *heading = b.add(gtk_label_new(_("Arcs / Circles / Ellipses:")), "label203");
    table_attach(table, heading, 0, 2, 0, 1, F, NONE);
    GCallback changed = G_CALLBACK(on_main_axis_spinbutton_changed);

    GtkWidget *frame = nullptr;
    GtkWidget *centre = framed_table(b, frame, "frame9", "label396", _("Center:"), "table30", 2, 3, 2, 0);
    table_attach(table, frame, 0, 1, 1, 2, EF, F);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    spin_row(b, centre, 0, "label204", _("_X Position:"), "center_x_spinbutton", _("Center X Coordinate."), 0,
             -10000, 10000, 0.1, 1, 4, false, "units_1", _("units"));
    spin_row(b, centre, 1, "label205", _("_Y Position:"), "center_y_spinbutton", _("Center Y Coordinate."), 0,
             -10000, 10000, 0.1, 1, 4, false, "units_2", _("units"));

    GtkWidget *axis = framed_table(b, frame, "frame10", "label397", _("Axis / Radius:"), "table31", 3, 3, 2, 0);
    table_attach(table, frame, 0, 1, 2, 3, EF, F);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    GtkWidget *main_axis = spin_row(b, axis, 0, "label206", _("_Main Axis:"), "main_axis_spinbutton",
                                    _("Main axis length (Circle Radius)."), 1, 0, 10000, 0.1, 1, 4, false, "units_3",
                                    _("units"));
    // Row 2, although it is made before the secondary axis of row 1: the row argument decides the
    // place, not the order of the calls.
    GtkWidget *rotation = spin_row(b, axis, 2, "label208", _("_Rotation:"), "rotation_spinbutton",
                                   _("Main axis rotation angle (for ellipses)."), 0, -360, 360, 0.5, 1, 2, true,
                                   "label215", _("Deg."));
    GtkWidget *sec_axis = spin_row(b, axis, 1, "label207", _("_Sec. Axis:"), "sec_axis_spinbutton",
                                   _("Secondary axis length (0 for circles)."), 0, 0, 10000, 0.1, 1, 4, false,
                                   "units_4", _("units"));

    GtkWidget *angles = framed_table(b, frame, "frame11", "label398", _("Arc Angles:"), "table32", 2, 3, 2, 0);
    table_attach(table, frame, 0, 1, 3, 4, EF, F);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    GtkWidget *start = spin_row(b, angles, 0, "label209", _("Start _Angle:"), "start_angle_spinbutton",
                                _("Arc start angle."), 0, -360, 360, 0.5, 1, 2, true, "label216", _("Deg."));
    // Starting at 360 makes the first arc a full turn. The field then stands on its upper limit,
    // so one step up with the arrow gives -360.
    GtkWidget *end = spin_row(b, angles, 1, "label210", _("_End Angle:"), "end_angle_spinbutton",
                              _("Arc end angle."), 360, -360, 360, 0.5, 1, 2, true, "label217", _("Deg."));

    GtkWidget *shape = framed_table(b, frame, "frame13", "label399", _("Ins. Polygon:"), "table33", 2, 3, 2, 0);
    table_attach(table, frame, 1, 2, 3, 4, F, F);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 2);
    // The null group starts a new radio group. The polygon button joins it through from_widget, so
    // turning one on turns the other off.
    GtkWidget *curve = b.add(gtk_radio_button_new_with_mnemonic(nullptr, _("_Curve")), "curve_radiobutton");
    table_attach(shape, curve, 1, 2, 0, 1, F, NONE);
    b.tooltip(curve, _("Draw a curve (arc, circle or ellipse)"));
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(curve), TRUE);
    GtkWidget *polygon = b.add(
        gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(curve), _("_Polygon")), "polygon_radiobutton");
    table_attach(shape, polygon, 2, 3, 0, 1, F, NONE);
    b.tooltip(polygon, _("Draw a polygon inside the curve."));
    caption(b, shape, "label218", 0, _("Shape _Type:"), curve);
    // Columns 1 and 2, below both radio buttons. A polygon needs at least three sides, so 3 is
    // both the start and the lower limit.
    GtkWidget *faces =
        spin(b, shape, "n_faces_spinbutton", 1, _("Number of polygon faces."), 3, 3, 30, 1, 1, 0, false, 1, 3);
    caption(b, shape, "label219", 1, _("_N. Faces:"), faces);

    GtkWidget *frame12 = b.add(gtk_frame_new(nullptr), "frame12");
    gtk_frame_set_label_widget(GTK_FRAME(frame12), b.add(gtk_label_new(_("Preview:")), "label400"));
    // Rows 1 and 2 of the right column, as tall as the centre and axis frames together.
    table_attach(table, frame12, 1, 2, 1, 3, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(frame12), 4);
    preview_area(b, frame12, "drawingarea", _("Ellipse Preview"), false, G_CALLBACK(on_drawingarea_expose_event));

    // The two centre fields are left out, so moving the centre does not call the handler.
    for (GtkWidget *w : {main_axis, rotation, sec_axis, start, end, faces})
        g_signal_connect(w, "changed", changed, nullptr);
    // One connection covers both choices: curve is toggled when it is picked and again when
    // polygon takes over from it.
    g_signal_connect(curve, "toggled", changed, nullptr);

    b.dialog_action_area("dialog_action_area13");
    cancel_button(b, window, "cancel_button", _("Close this window."));
    GtkWidget *ok = stock_button(b, "gtk-ok", "ok_button", GTK_RESPONSE_OK, _("Proceed creating shape."));
    g_signal_connect(ok, "clicked", G_CALLBACK(on_ellipse_dialog_ok_button_clicked), nullptr);
    gtk_widget_grab_default(ok);
    return b.finish();
}

// Lays the form out in 6 rows and 6 columns. Rows 2 to 4 hold two fields each, one starting in
// column 1 and one in column 4, with captions and units in the columns around them; the text above
// and the preview below use the full width.
GtkWidget *create_text_dialog()
{
    window_builder b(true, true);
    GtkWidget *window = new_dialog(b, "text_dialog", _("Text / Fonts"), true);
    gtk_container_set_border_width(GTK_CONTAINER(window), 1);
    gtk_window_set_default_size(GTK_WINDOW(window), 480, 240);
    GtkWidget *vbox = b.dialog_vbox("dialog_vbox14");
    GtkWidget *table = b.add(gtk_table_new(6, 6, FALSE), "table34");
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    gtk_table_set_row_spacings(GTK_TABLE(table), 2);
    gtk_table_set_col_spacings(GTK_TABLE(table), 2);
    GCallback changed = G_CALLBACK(on_text_entry_changed);

    GtkWidget *entry = b.add(gtk_entry_new(), "text_entry");
    table_attach(table, entry, 1, 6, 1, 2, EF, NONE);
    b.tooltip(entry, _("Text do be drawn."));
    g_signal_connect(entry, "changed", changed, nullptr);
    caption(b, table, "label222", 1, _("_Text:"), entry);
    GtkWidget *heading = b.add(gtk_label_new(_("Draw Text/Fonts Outline:")), "label220");
    table_attach(table, heading, 0, 6, 0, 1, F, NONE, 0, 6);

    // The default columns and no wrapping apply, so the slant stops at 90 degrees on either side.
    GtkWidget *inclination = spin(b, table, "inclination_spinbutton", 3, _("Font Inclination (Italic)"), 0, -90, 90, 1,
                                  10, 1);
    caption(b, table, "label225", 3, _("_Inclination:"), inclination);
    unit_label(b, table, "label232", 3, _("Deg."));
    unit_label(b, table, "label231", 3, _("X/Y"), F, 5, 6);
    // The false for wrap is there to reach the column arguments: the field goes in column 4, its
    // caption in 3 and the X/Y label in 5.
    GtkWidget *factor = spin(b, table, "factor_spinbutton", 3, _("X/Y Factor (1.0 == default font factor)."), 1, 0.1,
                             5, 0.01, 1, 2, false, 4, 5);
    caption(b, table, "label224", 3, _("_Factor:"), factor, 3, 4);
    GtkWidget *pos_x = spin(b, table, "pos_x_spinbutton", 4, _("Text X Position"), 0, -10000, 10000, 0.1, 1, 4);
    caption(b, table, "label227", 4, _("Position _X:"), pos_x);

    GtkWidget *frame14 = b.add(gtk_frame_new(nullptr), "frame14");
    gtk_frame_set_label_widget(GTK_FRAME(frame14), b.add(gtk_label_new(_("Preview:")), "label401"));
    table_attach(table, frame14, 0, 6, 5, 6, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(frame14), 2);
    preview_area(b, frame14, "preview_drawingarea", _("Text preview."), true,
                 G_CALLBACK(on_text_dialog_preview_drawingarea_expose_event));
    // This unit belongs to the height field of row 2, which is made further down.
    unit_label(b, table, "units_1", 2, _("unit"));

    GtkWidget *combo = b.add(layout_combo_new(), "font_combo");
    table_attach(table, combo, 4, 6, 2, 3, EF, NONE);
    const char *items[] = {"AUTO", ""};
    // The count has to match the array, since the pointer carries no length.
    layout_combo_set_items(combo, items, 2);
    // With the entry made read-only below, this limits the font to a choice from the list.
    gtk_combo_set_value_in_list(GTK_COMBO(combo), TRUE, FALSE);
    gtk_combo_set_use_arrows_always(GTK_COMBO(combo), TRUE);
    GtkWidget *font_entry = b.add(GTK_COMBO(combo)->entry, "font_combo_entry");
    b.tooltip(font_entry, _("Text font."));
    gtk_editable_set_editable(GTK_EDITABLE(font_entry), FALSE);
    // A choice in the list arrives as a change of the entry's text, so the entry is watched and
    // not the combo. The connection comes after the list is set, so filling the list does not call
    // the handler.
    g_signal_connect(font_entry, "changed", changed, nullptr);
    caption(b, table, "label221", 2, _("_Font:"), font_entry, 3, 4);

    // The lower limit is 0.01 and not 0, so a text without height cannot be entered.
    GtkWidget *height = spin(b, table, "height_spinbutton", 2, _("Text height."), 10, 0.01, 5000, 0.1, 1, 4);
    caption(b, table, "label223", 2, _("_Height:"), height);
    unit_label(b, table, "units_2", 4, _("unit"), F, 5, 6);
    GtkWidget *pos_y = spin(b, table, "pos_y_spinbutton", 4, _("Text Y Position."), 0, -10000, 10000, 0.1, 1, 4, false,
                            4, 5);
    // The caption spans columns 2 and 3, as the X position has no unit label in column 2. The 10
    // is padding at its sides, which sets it apart from the X field.
    caption(b, table, "label229", 4, _("Position _Y:"), pos_y, 2, 4, 10);
    // The text and the font were connected where they were made. The two position fields are
    // connected nowhere, so a new position does not call the handler.
    for (GtkWidget *w : {inclination, factor, height})
        g_signal_connect(w, "changed", changed, nullptr);

    b.dialog_action_area("dialog_action_area14");
    // GTK's predefined responses are negative numbers, so 0 cannot be taken for OK or Cancel.
    GtkWidget *reset = stock_button(b, "gtk-clear", "reset_button", 0, _("Reset Form Values."));
    g_signal_connect(reset, "clicked", G_CALLBACK(on_reset_button_clicked), nullptr);
    cancel_button(b, window, "cancel_button", _("Cancel Text."));
    GtkWidget *ok = stock_button(b, "gtk-ok", "ok_button", GTK_RESPONSE_OK, _("Draw Text."));
    g_signal_connect(ok, "clicked", G_CALLBACK(on_text_dialog_ok_button_clicked), nullptr);
    gtk_widget_grab_focus(entry);
    gtk_widget_grab_default(ok);
    return b.finish();
}

namespace {

// The shared frame of the rectangle and polygon dialogs: the main table
// with its heading, the preview frame (made first), the position frame and
// the dimensions frame.
struct shape_frames {
    // What a caller still needs once shape_dialog has built the rest. The position table is ready
    // for rows 0 to 2; dimensions_frame is empty and can take one child. The pointers are
    // borrowed: the widgets belong to the window and must not be used after it is destroyed.
    GtkWidget *window, *position, *dimensions_frame, *preview;
};

// Builds what the two windows have in common and leaves the fields to the caller. The names and
// texts all have the same type, so the compiler accepts two of them in the wrong order; compare a
// new call with this list.
shape_frames shape_dialog(window_builder &b, const char *name, const char *title, const char *vbox_name,
                          const char *table_name, const char *heading_name, const char *heading_text,
                          const char *preview_frame, const char *preview_label, const char *preview_tip,
                          GCallback expose, const char *position_frame, const char *position_label,
                          const char *position_table, const char *dimensions_frame, const char *dimensions_label)
{
    shape_frames out{};
    out.window = new_dialog(b, name, title, true);
    GtkWidget *vbox = b.dialog_vbox(vbox_name);
    GtkWidget *table = b.add(gtk_table_new(3, 2, FALSE), table_name);
    pack_start(vbox, table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(table), 5);
    GtkWidget *heading = b.add(gtk_label_new(heading_text), heading_name);
    table_attach(table, heading, 0, 2, 0, 1, F, NONE);

    GtkWidget *frame = b.add(gtk_frame_new(nullptr), preview_frame);
    gtk_frame_set_label_widget(GTK_FRAME(frame), b.add(gtk_label_new(_("Preview:")), preview_label));
    // The right column over rows 1 and 2, beside the dimensions in row 1 and the position in row
    // 2.
    table_attach(table, frame, 1, 2, 1, 3, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 4);
    out.preview = preview_area(b, frame, "preview_drawingarea", preview_tip, false, expose);

    // From here frame is the position frame; the preview frame has been attached and is no longer
    // needed by name. The three rows are for X, Y and the rotation.
    out.position = framed_table(b, frame, position_frame, position_label, _("Position:"), position_table, 3, 3, 2, 0);
    table_attach(table, frame, 0, 1, 2, 3, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(frame), 4);

    // Made without framed_table because the content differs: the rectangle window puts a table
    // straight inside, the polygon window an alignment around one.
    out.dimensions_frame = b.add(gtk_frame_new(nullptr), dimensions_frame);
    gtk_frame_set_label_widget(GTK_FRAME(out.dimensions_frame),
                               b.add(gtk_label_new(_("Dimensions:")), dimensions_label));
    table_attach(table, out.dimensions_frame, 0, 1, 1, 2, EF, EF);
    gtk_container_set_border_width(GTK_CONTAINER(out.dimensions_frame), 4);
    return out;
}

// Makes the table for the dimensions, with columns for caption, number and unit. It comes back
// without a parent, so the caller has to add it to a container.
GtkWidget *inner_table(window_builder &b, const char *name, guint rows)
{
    GtkWidget *table = b.add(gtk_table_new(rows, 3, FALSE), name);
    gtk_container_set_border_width(GTK_CONTAINER(table), 2);
    return table;
}

// Closes the content and adds the two buttons, so it comes after the fields and before finish. OK
// becomes the default as the last step, because the default belongs to a window and the button has
// to be in one by then.
void ok_cancel(window_builder &b, GtkWidget *window, const char *area, const char *cancel_name, const char *ok_name,
               GCallback ok_handler)
{
    b.dialog_action_area(area);
    cancel_button(b, window, cancel_name, _("Close this window."));
    GtkWidget *ok = stock_button(b, "gtk-ok", ok_name, GTK_RESPONSE_OK, _("Proceed creating shape."));
    g_signal_connect(ok, "clicked", ok_handler, nullptr);
    gtk_widget_grab_default(ok);
}

}  // namespace

// Gives shape_dialog its names, then fills the two parts it gets back: the position table with
// three rows and the dimensions frame with two.
GtkWidget *create_rectangle_dialog()
{
    window_builder b(true, true);
    GCallback changed = G_CALLBACK(on_rectangle_dialog_rotation_spinbutton_changed);
    shape_frames f = shape_dialog(b, "rectangle_dialog", _("Rectangles"), "vbox24", "table35", "label236",
                                  _("Rectangles:"), "frame21", "label402", _("Rectangle Preview"),
                                  G_CALLBACK(on_rectangle_dialog_preview_drawingarea_expose_event), "frame18",
                                  "label403", "table37", "frame17", "label404");
    // No unit name is passed here. The units of these three rows are added below and are tied to
    // their fields by the row number alone, so the two have to be changed together.
    spin_row(b, f.position, 0, "label241", _("_X Origin:"), "pos_x_spinbutton", _("Position X Coordinate."), 0, -10000,
             10000, 0.1, 1, 4, false, nullptr, nullptr);
    GtkWidget *rotation = spin_row(b, f.position, 2, "label243", _("_Rotation:"), "rotation_spinbutton",
                                   _("Rotation angle."), 0, -360, 360, 0.5, 1, 2, true, nullptr, nullptr);
    spin_row(b, f.position, 1, "label242", _("_Y Origin:"), "pos_y_spinbutton", _("Position Y Coordinate."), 0, -10000,
             10000, 0.1, 1, 4, false, nullptr, nullptr);
    unit_label(b, f.position, "units3", 0, _("units"));
    unit_label(b, f.position, "units4", 1, _("units"));
    unit_label(b, f.position, "label246", 2, _("Deg."));

    GtkWidget *dims = inner_table(b, "table36", 2);
    // The frame takes a single child, so both dimension rows have to share one table.
    gtk_container_add(GTK_CONTAINER(f.dimensions_frame), dims);
    GtkWidget *length = spin_row(b, dims, 0, "label237", _("_Lenght:"), "length_spinbutton", _("Rectangle length."),
                                 10, 0, 10000, 0.1, 1, 4, false, nullptr, nullptr);
    GtkWidget *width = spin_row(b, dims, 1, "label238", _("_Width:"), "width_spinbutton", _("Rectangle width"), 10, 0,
                                10000, 0.1, 1, 4, false, nullptr, nullptr);
    unit_label(b, dims, "units1", 0, _("units"));
    unit_label(b, dims, "units2", 1, _("units"));
    // The two origin fields are not in the list, so they change without a call to the handler.
    for (GtkWidget *w : {rotation, length, width})
        g_signal_connect(w, "changed", changed, nullptr);
    ok_cancel(b, f.window, "hbox18", "button8", "button34", G_CALLBACK(on_button34_clicked));
    return b.finish();
}

// Takes the same course as the rectangle window, with a centre in place of the origin, and the
// number of faces and their width in place of length and width.
GtkWidget *create_polygon_dialog()
{
    window_builder b(true, true);
    GCallback changed = G_CALLBACK(on_polygon_dialog_rotation_spinbutton_changed);
    shape_frames f = shape_dialog(b, "polygon_dialog", _("Polygons"), "vbox25", "table38", "label247", _("Polygons:"),
                                  "frame22", "label405", nullptr,
                                  G_CALLBACK(on_polygon_dialog_preview_drawingarea_expose_event), "frame23",
                                  "label406", "table39", "frame24", "label407");
    spin_row(b, f.position, 0, "label248", _("_X Center:"), "center_x_spinbutton", _("Center X Coordinate."), 0,
             -10000, 10000, 0.1, 1, 4, false, nullptr, nullptr);
    GtkWidget *rotation = spin_row(b, f.position, 2, "label250", _("_Rotation:"), "rotation_spinbutton",
                                   _("Rotation angle."), 0, -360, 360, 0.5, 1, 2, true, nullptr, nullptr);
    spin_row(b, f.position, 1, "label249", _("_Y Center:"), "center_y_spinbutton", _("Center Y Coordinate."), 0,
             -10000, 10000, 0.1, 1, 4, false, nullptr, nullptr);
    unit_label(b, f.position, "units2", 0, _("units"));
    unit_label(b, f.position, "units3", 1, _("units"));
    unit_label(b, f.position, "label253", 2, _("Deg."));

    // Both scales are 1, so the table inside is stretched over the whole frame and the centring
    // values of 0.5 have no spare room to act on.
    GtkWidget *alignment = b.add(gtk_alignment_new(0.5, 0.5, 1, 1), "alignment1");
    gtk_container_add(GTK_CONTAINER(f.dimensions_frame), alignment);
    GtkWidget *dims = inner_table(b, "table40", 2);
    gtk_container_add(GTK_CONTAINER(alignment), dims);
    // With 0 digits and a step of 1 the field shows whole numbers, from 3 to 30. A count has no
    // unit, so column 2 of this row stays empty.
    GtkWidget *faces = spin_row(b, dims, 0, "label254", _("_N. Faces:"), "n_faces_spinbutton", _("Number of faces."),
                                3, 3, 30, 1, 1, 0, false, nullptr, nullptr);
    // The one row of this window whose unit label is made by spin_row itself.
    GtkWidget *side = spin_row(b, dims, 1, "label255", _("Face _Width:"), "face_width_spinbutton",
                               _("Each face's length."), 10, 0, 10000, 0.1, 1, 4, false, "units1", _("units"));
    for (GtkWidget *w : {rotation, faces, side})
        g_signal_connect(w, "changed", changed, nullptr);
    // Apart from the widget names, the OK handler is what differs from the rectangle window's
    // closing row.
    ok_cancel(b, f.window, "hbox19", "button10", "button35", G_CALLBACK(on_button35_clicked));
    return b.finish();
}
