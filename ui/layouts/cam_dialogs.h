// The dialogs of the cutting (CAM) commands: the cut entry and exit shapes,
// the tool switching of the whole model, the conversion of a part into a
// graded size, and the 3D properties of lines.  Each constructor returns
// its dialog, not shown; the commands keep it for the run.
#ifndef QUENDAL_UI_CAM_DIALOGS_H
#define QUENDAL_UI_CAM_DIALOGS_H

#include <gtk/gtk.h>

// "Circular Cut Entry/Exit", run with gtk_dialog_run (Cancel -6, OK -5):
// arc_radiobutton, oblique_radiobutton, corner_radiobutton,
// entry_checkbutton, exit_checkbutton, inside_radiobutton,
// outside_radiobutton, radius_spinbutton, overcut_spinbutton (lengths in
// the user's unit; unit1_label, unit2_label), ang_90_deg_radiobutton,
// ang_180_deg_radiobutton, oblique_angle_spinbutton; button44, button45.
GtkWidget *create_cut_entry_dialog();

// "Convert to Graded Size": dest_part_combo(_entry), dest_size_combo(_entry)
// (read-only, values from the lists); OK runs
// on_part_to_graded_size_ok_button_clicked.
GtkWidget *create_part_to_graded_size_dialog();

// "Switch Tools": holes_spinbutton, open_lines_spinbutton,
// closed_lines_spinbutton, outborder_spinbutton (0 to 5, wrapping),
// t0_checkbutton to t5_checkbutton (tools to leave alone); OK (button39)
// runs on_button39_clicked.
GtkWidget *create_switch_tools_dialog();

// "3D Line Properties:", run with gtk_dialog_run (cancelbutton2 -6,
// okbutton2 -5): start_elev_spinbutton, interp_z_checkbutton,
// end_elev_spinbutton, thickness_spinbutton (lengths in the user's unit;
// units1_label to units3_label), vert_angle_spinbutton,
// interp_va_checkbutton, end_vert_angle_spinbutton,
// tangent_yaw_radiobutton, fixed_yaw_radiobutton, yaw_spinbutton,
// back_side_checkbutton, max_speed_spinbutton.
GtkWidget *create_line_3d_props_dialog();

// The OK handlers these dialogs connect.
void on_button39_clicked(GtkButton *button, gpointer user_data);
void on_part_to_graded_size_ok_button_clicked(GtkButton *button, gpointer user_data);

#endif
