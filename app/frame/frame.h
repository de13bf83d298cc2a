// The main window's frame as start-up, the canvas and the tools use it:
// toolbars and view settings, the status-bar texts, rulers and scrollbars,
// the parts toolbar, the undo labels and the model files.
#ifndef QUENDAL_APP_FRAME_H
#define QUENDAL_APP_FRAME_H

#include <gtk/gtk.h>

#include "point3d.h"

class VCAMPart;

// Fills the file and draw toolbars of the main window.
void create_toolbars(GtkWidget *window);
// Gives every label inside the container, at any depth, the toolbar font.
void set_toolbar_label_font(GtkWidget *container);
// Applies the interface preferences to the main window and the canvas view
// (grid, grid spacing and snapping, rulers, toolbars).
void apply_view_prefs();

// Opens a model file (from_server false) or a model of the server by name,
// replacing the current model; a model that cannot be opened is reported
// and leaves a new empty document.
void open_model(bool from_server, const char *name);

// Appends the part's button to the parts toolbar.
void add_part_button(VCAMPart *part);
// Makes the part (may be null) current_part: the view fitted to it, the
// selection emptied, the tool dropped, the undo history restarted.
void select_part(VCAMPart *part);
// Queues a redraw of the main canvas (nothing before it exists).
void queue_canvas_redraw();
// Labels and sensitivity of the undo and redo widgets from the undo list.
void update_undo_redo_widgets();

// The rulers' ranges from the world window and their marks from the point.
void update_rulers(const point3d &p);
// The scrollbars from the world window and the part bounds; then the
// rulers, and a redraw of the canvas.
void update_scrollbars();

// The status bar's model text: model reference, part count, part name,
// base size (-1 without one).
void show_model_status(const char *reference, int part_count, const char *part_name, double size);
// The status bar's description of the current selection.
void show_selection_info();
// Moves the quality buttons, the tool combo and the aux toggle to what the
// selected lines share.
void sync_line_buttons();

#endif
