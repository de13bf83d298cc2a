// Helpers shared by the shell's property dialogs.
#include "dialog_support.h"

#include <cstdlib>
#include <cstring>

#include "canvas_events.h"
#include "shell_globals.h"

// Ties dialogs to the main window and moves text between text views and malloc'd fields. Null text
// is treated as empty throughout, and whoever receives a copy must free() it.
void present_dialog(GtkWidget *window)
{
    if (main_window && main_window != window)
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(main_window));
    gtk_widget_show(window);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
}

char *text_view_copy(GtkWidget *view)
{
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar *text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    // GTK's string belongs to g_free, so callers get a strdup copy that they can release with
    // free().
    char *copy = strdup(text ? text : "");
    g_free(text);
    return copy;
}

void text_view_set(GtkWidget *view, const char *text)
{
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text ? text : "", -1);
}

void replace_text(char *&field, const char *text)
{
    // The copy is made before the old text is freed, so text may point into field itself.
    char *copy = strdup(text ? text : "");
    free(field);
    field = copy;
}

