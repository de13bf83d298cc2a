// The window constructors.  Each builds its whole window with every widget
// named and stored in the window's lookup table (see lookup_widget), binds
// the signals to their handlers and returns the top-level, not shown.  Every
// call builds a new, independent window; the caller keeps it and hides it
// instead of destroying it.
#ifndef QUENDAL_UI_INTERFACE_H
#define QUENDAL_UI_INTERFACE_H

#include <gtk/gtk.h>

// The main window `Korvel` with its menu bar, toolbars, work area and status
// row.
GtkWidget *create_Korvel();

// The scanner preview window `scanner_dialog`.
GtkWidget *create_scanner_dialog();

// The about box `about_dialog`.
GtkWidget *create_about_dialog();

// The message box `message_dialog`.
GtkWidget *create_message_dialog();

// The number prompt `value_dialog`.
GtkWidget *create_value_dialog();

// The model-server login window `login_dialog`.
GtkWidget *create_login_dialog();

// The Preferences dialog `prefs_dialog`: a notebook of eight pages above
// Cancel, Apply and OK.
GtkWidget *create_prefs_dialog();
// The part properties dialog `part_dialog`.
GtkWidget *create_part_dialog();

// The model properties dialog `model_dialog`.
GtkWidget *create_model_dialog();

// The line visibility dialog `vis_dialog` (not modal).
GtkWidget *create_vis_dialog();
// The list of models stored on the model server `server_models_dialog`.
GtkWidget *create_server_models_dialog();

// The scanner selection `scanner_selection_dialog`: a device or an image
// file, and the vectorizer's options.
GtkWidget *create_scanner_selection_dialog();

#endif
