// Handlers of the shell that only act on their own window: closing the about
// box, the value prompt's OK, the login window's Cancel and the Enter key in
// its user name field, and the hidden debug menu item.
#include "callbacks.h"
#include "modal_windows.h"
#include "support.h"

void on_test_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // For internal use only: does nothing.
}

void on_close_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *about = lookup_widget(GTK_WIDGET(button), "about_dialog");
    if (about)
        gtk_widget_hide(about);
}

void on_value_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    answer_value_window(GTK_WIDGET(button));
}

void on_login_cancel_button_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *login = lookup_widget(GTK_WIDGET(button), "login_dialog");
    if (login)
        gtk_widget_hide(login);
}

void on_username_entry_activate(GtkEntry *entry, gpointer user_data)
{
    GtkWidget *password = lookup_widget(GTK_WIDGET(entry), "password_entry");
    if (password)
        gtk_widget_grab_focus(password);
}
