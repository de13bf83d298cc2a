// The main window's frame around the canvas: the rulers and scrollbars that
// follow the view, the parts toolbar with one button (and a small drawing)
// per part, select_part, the Undo and Redo labels, and closing the program.
#ifndef QUENDAL_APP_FRAME_WINDOW_H
#define QUENDAL_APP_FRAME_WINDOW_H

#include <gtk/gtk.h>

#include <string>

#include "containers.h"
#include "geometry.h"
#include "point3d.h"

class VCAMPart;

// The parts-toolbar button shown pressed (null when none).
extern GtkWidget *pressed_part_button;
// Values of one scrollbar adjustment.
struct scrollbar_setting {
    double lower, upper, value, page_size;
};
// The horizontal adjustment for a world window and part bounds (corners
// 0 = low, 1 = high).
scrollbar_setting horizontal_scrollbar_setting(const point3d world[2], const point3d bounds[2]);
// The vertical adjustment, in negated y (its value is minus the top edge).
scrollbar_setting vertical_scrollbar_setting(const point3d world[2], const point3d bounds[2]);

// The Undo and Redo labels of an undo list (cursor on the current state).
void undo_redo_labels(const col_list &list, std::string &undo_label, std::string &redo_label);

// The transform of a part preview: the box (grown by 20 mm, an empty extent
// made 100 mm) squared about its narrower direction and mapped onto
// size x size pixels, y downwards.
matrix4 part_preview_transform(point3d min, point3d max, double size);

// The rulers' ranges from the world window, their marks from the point.
void update_rulers(const point3d &p);
// The scrollbars from the world window and part bounds, then the rulers and
// a redraw.
void update_scrollbars();
// Pans the view to the adjustment's value (direction 0 horizontal, 1
// vertical, as the data pointer).
void on_bottom_scrollbar_value_changed(GtkAdjustment *adjustment, gpointer direction);

// Makes the part (may be null) current_part: every line visible, the
// selection empty, the view fitted to it; on a change of part the pressed
// button follows and the undo history restarts; the tool is dropped and the
// model text shown.
void select_part(VCAMPart *part);

void add_part_button(VCAMPart *part);
// Removes the button of current_part.
void remove_part_button();
// Removes the button of the part, when it has one.
void remove_button_of_part(VCAMPart *part);
void clear_part_buttons();
GtkWidget *find_part_button(VCAMPart *part);
void draw_part_button_preview(GtkWidget *button, VCAMPart *part);
void on_part_button_pressed(GtkButton *button, gpointer part);
gboolean on_part_button_button_release_event(GtkWidget *button, GdkEventButton *event, gpointer part);

void update_undo_redo_widgets();

#endif
