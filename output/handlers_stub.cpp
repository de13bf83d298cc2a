// Production output, exchange format and device handlers that are not built yet.  Each one only tells the user
// "Not available yet !"; replace a handler here by its real one, one at a
// time, and delete it from this file when it is built.
#include "callbacks.h"
#include "modal_windows.h"
#include "support.h"

void on_scan_image_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_vectorize_image_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_digitizer_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

gboolean on_scanner_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    show_not_available(widget);
    return TRUE;
}

void on_scanner_preview_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}

void on_scanner_scan_image_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}

void on_scanner_stop_scan_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}
