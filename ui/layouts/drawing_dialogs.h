// The dialogs of exact drawing: exact transformations, coordinates (the
// base point and typed points), arcs / circles / ellipses, text outlines,
// rectangles and polygons.  Each constructor returns its dialog, not shown;
// the commands keep it for the run (commands/drawing/).  Spin buttons hold
// lengths in the user's unit.
#ifndef QUENDAL_UI_DRAWING_DIALOGS_H
#define QUENDAL_UI_DRAWING_DIALOGS_H

#include <gtk/gtk.h>

// "Exact Transformations": center_x/y_spinbutton, scale_x/y_spinbutton,
// flip_x/y_checkbutton, rotation_spinbutton, move_x/y_spinbutton, units1
// to units4; apply_button and invert_button apply, cancel_button hides.
GtkWidget *create_transformation_dialog();
// "Coordinates": absolute_x/y_spinbutton, relative_x/y_spinbutton,
// length_spinbutton, angle_spinbutton, units_1 to units_5; new_line_button,
// close_line_button, add_point_button, remove_button, close_button.  The
// text of each of the six entries reports its edits ("changed").
GtkWidget *create_coordinates_dialog();
// "Arcs / Circles / Ellipses": center_x/y_spinbutton, main_axis_spinbutton,
// sec_axis_spinbutton, rotation_spinbutton, start/end_angle_spinbutton,
// curve_radiobutton, polygon_radiobutton, n_faces_spinbutton, drawingarea,
// units_1 to units_4, ok_button, cancel_button.
GtkWidget *create_ellipse_dialog();
// "Text / Fonts": text_entry, font_combo (entry font_combo_entry),
// height_spinbutton, factor_spinbutton, inclination_spinbutton,
// pos_x/y_spinbutton, units_1, units_2, preview_drawingarea, reset_button,
// cancel_button, ok_button.
GtkWidget *create_text_dialog();
// "Rectangles": length_spinbutton, width_spinbutton, rotation_spinbutton,
// pos_x/y_spinbutton, units1 to units4, preview_drawingarea; OK is
// button34, Cancel button8.
GtkWidget *create_rectangle_dialog();
// "Polygons": n_faces_spinbutton, face_width_spinbutton,
// rotation_spinbutton, center_x/y_spinbutton, units1 to units3,
// preview_drawingarea; OK is button35, Cancel button10.
GtkWidget *create_polygon_dialog();

// The handlers these dialogs connect (commands/drawing/).
void on_transformation_dialog_apply_button_clicked(GtkButton *button, gpointer user_data);
void on_new_line_button_clicked(GtkButton *button, gpointer user_data);
void on_close_line_button_clicked(GtkButton *button, gpointer user_data);
void on_add_point_button_clicked(GtkButton *button, gpointer user_data);
void on_coordinates_entry_changed(GtkEditable *editable, gpointer user_data);
void on_coordinates_dialog_remove_button_clicked(GtkButton *button, gpointer user_data);
void on_coordinates_dialog_close_button_clicked(GtkButton *button, gpointer user_data);
void on_main_axis_spinbutton_changed(GtkWidget *widget, gpointer user_data);
gboolean on_drawingarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data);
void on_ellipse_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_text_entry_changed(GtkWidget *widget, gpointer user_data);
gboolean on_text_dialog_preview_drawingarea_expose_event(GtkWidget *widget, GdkEventExpose *event,
                                                         gpointer user_data);
void on_reset_button_clicked(GtkButton *button, gpointer user_data);
void on_text_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_rectangle_dialog_rotation_spinbutton_changed(GtkWidget *widget, gpointer user_data);
gboolean on_rectangle_dialog_preview_drawingarea_expose_event(GtkWidget *widget, GdkEventExpose *event,
                                                              gpointer user_data);
void on_button34_clicked(GtkButton *button, gpointer user_data);
void on_polygon_dialog_rotation_spinbutton_changed(GtkWidget *widget, gpointer user_data);
gboolean on_polygon_dialog_preview_drawingarea_expose_event(GtkWidget *widget, GdkEventExpose *event,
                                                            gpointer user_data);
void on_button35_clicked(GtkButton *button, gpointer user_data);

#endif
