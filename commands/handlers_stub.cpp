// Drawing, editing and grading command handlers that are not built yet.  Each one only tells the user
// "Not available yet !"; replace a handler here by its real one, one at a
// time, and delete it from this file when it is built.
#include "callbacks.h"
#include "modal_windows.h"

void on_rectangles_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_polygons_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_arcs_circles_ellipses_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_text_outlines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_text_over_curve_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_coordinates_base_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_coordinates_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_exact_transformations_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_new_rectangle_part_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

