// The main canvas and its events: the expose handler draws the current
// part, the snapping aids, the current tool's overlay and the digitizer
// cursor; the configure handler follows resizes; one dispatcher turns
// pointer and wheel events into calls on the current tool, converting window
// pixels to model coordinates with grid, line and one-shot attraction
// snapping on the way.  Commands arm tools through set_current_handler.
#ifndef QUENDAL_APP_CANVAS_EVENTS_H
#define QUENDAL_APP_CANVAS_EVENTS_H

#include <gtk/gtk.h>

#include "canvas.h"

// A tool that the canvas dispatches to (tools.h).
class VEventHandler;

// The main canvas view and its drawing area "main_dwarea".
extern VGLCanvas *canvas_view;
extern GtkWidget *canvas_widget;
// The tool to resume after a temporary tool has cancelled itself.
extern VEventHandler *suspended_handler;
// Widget name of the toolbar toggle of the last non-temporary tool (owned
// copy), or null.
extern char *tool_button_name;
// The cursor set on the canvas window, or null.
extern GdkCursor *tool_cursor;
// The floating dialog of the armed tool, hidden when the tool changes.
extern GtkWidget *tool_dialog;
// Line snapping and the snapped-line dots are active for the current tool.
extern bool tool_snap_enabled;
// One-shot attraction modes, ended by the next button release.
extern bool attract_center_pending;
extern bool attract_intersection_pending;
// Digitizer cursor position; absent while its x is -DBL_MAX.
extern point3d digitizer_point;
// The next expose fits the view to the part bounds.
extern bool fit_view_pending;

// Builds the main canvas in the centre cell of main_window's `main_table`
// and sets canvas_view.  Null when no drawing area could be made.  A main
// window without `main_table` ends the program (status 1).
GtkWidget *create_main_canvas();
// Gives the keyboard focus to the canvas (single-key commands, Return and
// the menu keys then reach the main window from it).  A press on the canvas
// does this, and the status bar's tool selector after a pick.
void give_canvas_the_keyboard();

gboolean on_main_dwarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data);
// Null event: the delayed second call after a resize.  Always FALSE.
gboolean on_main_dwarea_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer user_data);
// Runs the configure handler given as data once more for the main canvas.
gboolean canvas_settle_timeout(gpointer data);
// The dispatcher of "button_press_event", "button_release_event",
// "motion_notify_event" and "scroll_event".
gboolean on_main_dwarea_button_press_event(GtkWidget *widget, GdkEvent *event, gpointer user_data);

// Arms a tool (null disarms: the next canvas event installs the default
// select tool).  A temporary tool keeps the current one to resume after it.
void set_current_handler(VEventHandler *tool, const char *button_name, bool temporary);
// Presses the toolbar toggle button of that widget name and releases every
// other toggle of the file and draw toolbars; null releases all of them.
void press_tool_button(const char *name);

// The tool buttons and modifiers numbering of the dispatcher, from GDK.
int canvas_modifiers(guint state);
int canvas_button(guint gdk_button);
int canvas_motion_button(guint state);

// The dispatcher's memory of the last press, motion or release event.
struct canvas_last_event {
    point3d point;
    int button = 0;
    int modifiers = 0;
};
const canvas_last_event &canvas_last_event_seen();
// The default select tool, made by the first event that finds no tool.
VEventHandler *canvas_default_tool();

#endif
