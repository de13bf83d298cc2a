// View > Show / Hide Lines, Show All and Hide Selection: the classes of
// lines shown on the canvas (visibility_mask, model/shell.h) and the lines
// hidden one by one.
#ifndef QUENDAL_APP_LINE_VISIBILITY_H
#define QUENDAL_APP_LINE_VISIBILITY_H

#include <gtk/gtk.h>

// The dialog, built on first use and kept; null until then.
extern GtkWidget *vis_dialog;

// The check button of each bit of the mask, bit 0 first.
extern const char *const visibility_toggle_names[14];

#endif
