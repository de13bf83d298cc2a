// Application shell handlers that are not built yet.  Each one only tells the user
// "Not available yet !"; replace a handler here by its real one, one at a
// time, and delete it from this file when it is built.
#include "callbacks.h"
#include "modal_windows.h"

// GTK signal handlers for a set of menu items, one text entry and one button, all with the same
// body: the widget that sent the signal is cast to GtkWidget and handed to show_not_available.
// None of them reads user_data, keeps state or calls another handler, so each can be taken out
// without touching the rest.
void on_model_properties_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // GTK_WIDGET is GTK's checked cast; a menu item is a GtkWidget by inheritance, so the pointer
    // passed on still names the item the user chose.
    show_not_available(GTK_WIDGET(menuitem));
}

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

// No point list is reached from here, so choosing the item changes nothing in a drawing.
void on_delete_last_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_draw_polyline_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_draw_curve_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// The name has to stay spelled exactly like this for as long as a declaration or a signal
// connection uses it.
void on_part_properites_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_stretch_directions_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_grading_direction_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_zoom_in_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_zoom_out_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_zoom_window_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_zoom_extents_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_zoom_previous_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_hide_selection_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_show_all_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// No shown or hidden state is kept, so a second choice does the same as the first.
void on_show_hide_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_show_line_sequence_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_show_cam_properties_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_show_ruler_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_show_grid_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_snap_to_grid_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_snap_to_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_enable_file_toolbar_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_enable_draw_toolbar_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_preferences_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_icons_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_about_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_howto_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// An entry sends its activate signal when Enter is pressed in it, so the sender is a GtkEntry
// here. GTK calls handlers through an untyped callback pointer, so the parameter type has to match
// the widget that is connected.
void on_password_entry_activate(GtkEntry *entry, gpointer user_data)
{
    // Only the widget is passed on; the typed text is not read.
    show_not_available(GTK_WIDGET(entry));
}

// The clicked signal passes the button as its first argument. Enter in the password entry and this
// button are two separate ways in, so a real login has to be put behind both handlers.
void on_login_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}
