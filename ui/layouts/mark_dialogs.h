// The parameter dialogs of the marks and constructions along a line: marker
// strips, hole rows, notches, parallel lines and pattern copies.  Each
// constructor returns its dialog, not shown; the commands keep it for the
// run (commands/marks/).  Spin buttons hold lengths in the user's unit.
#ifndef QUENDAL_UI_MARK_DIALOGS_H
#define QUENDAL_UI_MARK_DIALOGS_H

#include <gtk/gtk.h>

// "Marker": width_spinbutton, distance_spinbutton, units1, units2.
GtkWidget *create_marker_dialog();
// "Displace Holes": diameter_spinbutton, spacing_spinbutton,
// distance_spinbutton, units1 to units3.
GtkWidget *create_holes_dialog();
// "Notch Parameters": width_spinbutton, deepness_spinbutton,
// round_spinbutton (round-corner distance), inside_checkbutton and
// outside_checkbutton (radio buttons), units1 to units3.
GtkWidget *create_notch_dialog();
// "Parallel Lines": distance_spinbutton, units, inside_checkbutton and
// outside_checkbutton (radio buttons); OK is button24.
GtkWidget *create_parallel_dialog();
// "Displace Pattern": quantity_spinbutton, spacing_spinbutton,
// distance_spinbutton, rotation_checkbutton, units1, units2.
GtkWidget *create_pattern_dialog();

// The OK handlers these dialogs connect (commands/marks/).
void on_marker_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_holes_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_notch_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_button24_clicked(GtkButton *button, gpointer user_data);
void on_pattern_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);

#endif
