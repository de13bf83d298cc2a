// Part > Properties: the part properties dialog of the current part, with
// Apply (one "Part properties" undo step), OK and stepping to the previous
// or next part.
#ifndef QUENDAL_APP_PART_PROPERTIES_H
#define QUENDAL_APP_PART_PROPERTIES_H

#include <gtk/gtk.h>

// The dialog, built on first use and kept; null until then.
extern GtkWidget *part_dialog;

// Fills every widget of the dialog from current_part (nothing without a
// dialog or a current part).
void load_part_dialog();

#endif
