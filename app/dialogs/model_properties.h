// File > Model Properties: the model's reference, client, order and notes,
// its grading system and the material area list of its parts.
#ifndef QUENDAL_APP_MODEL_PROPERTIES_H
#define QUENDAL_APP_MODEL_PROPERTIES_H

#include <gtk/gtk.h>

// The dialog, built on first use and kept; null until then.
extern GtkWidget *model_dialog;

#endif
