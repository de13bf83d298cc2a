// Application shell handlers that are not built yet.  Each one only tells the user
// "Not available yet !"; replace a handler here by its real one, one at a
// time, and delete it from this file when it is built.
#include "callbacks.h"
#include "modal_windows.h"

void on_login_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_logout_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_download_from_server_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_upload_to_server_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_password_entry_activate(GtkEntry *entry, gpointer user_data)
{
    show_not_available(GTK_WIDGET(entry));
}

void on_login_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}
