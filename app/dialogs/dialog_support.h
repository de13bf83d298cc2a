// Small helpers shared by the shell's property dialogs.
#ifndef QUENDAL_APP_DIALOG_SUPPORT_H
#define QUENDAL_APP_DIALOG_SUPPORT_H

#include <gtk/gtk.h>

// Shows the window transient for the main window and kept above it.
void present_dialog(GtkWidget *window);

// The whole text of a text view as a new malloc'd string (free()).
char *text_view_copy(GtkWidget *view);

// Replaces the whole text of a text view (null: empty).
void text_view_set(GtkWidget *view, const char *text);

// Replaces an owned malloc'd text by a copy of `text`.
void replace_text(char *&field, const char *text);


#endif
