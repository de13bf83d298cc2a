/*
 * Runs the scanner selection dialog, which is built on first use and then kept. Its Scan button
 * goes to the file side or the device side according to scanner_file_mode. Its Close button hides
 * the dialog, stores the options in the preferences and then lets the device side shut down.
 */
#include "scanner_selection.h"

#include "callbacks.h"
#include "command_frame.h"
#include "interface.h"
#include "prefs.h"
#include "shell.h"
#include "support.h"

GtkWidget *scanner_selection_dialog = nullptr;
bool scanner_file_mode = false;

GtkWidget *scanner_selection(void)
{
    return kept_dialog(&scanner_selection_dialog, create_scanner_selection_dialog);
}

void store_scanner_selection_options(GtkWidget *dialog)
{
    if (!prefs)
        return;
    const char *missing = "Cannot find scanner dialog widgets !\n";
    prefs->scanner_filter = gtk_range_get_value(GTK_RANGE(dialog_widget(dialog, "scanner_filter_scale", missing)));
    // Stored as shown, in the user's length unit and not in millimetres.
    prefs->scanner_fixed_radius =
        gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog_widget(dialog, "fixed_radius_spinbutton", missing)));
    prefs->scanner_detect_holes =
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog_widget(dialog, "detect_holes_checkbutton", missing)));
    prefs->scanner_fixed_holes =
        gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog_widget(dialog, "fixed_hole_checkbutton", missing)));
}

void on_scanner_selection_dialog_apply_button_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *dialog = lookup_widget(GTK_WIDGET(button), "scanner_selection_dialog");
    if (!dialog)
        return;
    // The mode is read at each click, since the same dialog serves both.
    if (scanner_file_mode)
        scanner_file_mode_scan(dialog);
    else
        scanner_device_mode_scan(dialog);
}

void on_okbutton3_clicked(GtkButton *button, gpointer user_data)
{
    GtkWidget *dialog = lookup_widget(GTK_WIDGET(button), "scanner_selection_dialog");
    if (!dialog)
        return;
    gtk_widget_hide(dialog);
    // The widgets can still be read because the dialog is hidden, not destroyed.
    store_scanner_selection_options(dialog);
    scanner_device_mode_close(dialog);
}
