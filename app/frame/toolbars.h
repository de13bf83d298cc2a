// The main window's file and draw toolbars, its single-key shortcuts and
// arrow-key panning, the view settings taken from the preferences, and two
// small widget helpers of the dialogs.
#ifndef QUENDAL_APP_TOOLBARS_H
#define QUENDAL_APP_TOOLBARS_H

#include <gtk/gtk.h>

// Fills file_toolbar and draw_toolbar of the main window.
void create_toolbars(GtkWidget *window);
// Gives every label inside the container, at any depth, the toolbar font
// (ultralight, 8 points, no mnemonic and no markup).
void set_toolbar_label_font(GtkWidget *container);
// Applies the interface preferences to the main window and the canvas view.
void apply_view_prefs();

// Moves the view by tenths of the world window (up: towards larger y).
void pan_view(int dx, int dy);

// One single-key shortcut: the key value and what it runs, the menu
// command's handler or, for a key that does more or other than one menu
// command, its own routine.
struct key_shortcut {
    guint keyval;
    const char *command;  // the handler's name, for the log
    void (*handler)(GtkMenuItem *, gpointer);
    void (*run)();
};
// Whether a key release with this modifier state may run a shortcut:
// neither Ctrl nor Alt held (Shift is how the upper-case keys are typed).
// The release of a key that was pressed with Ctrl or Alt held runs nothing
// either, whatever is held when it comes up (on_Korvel_key_press_event
// notes those presses).
bool shortcut_state_allowed(guint state);
// The shortcut of a key value, or null.
const key_shortcut *find_key_shortcut(guint keyval);

// Gives the option menu a new menu of the texts (translated, up to the null
// entry) and selects the first.
void fill_option_menu(GtkWidget *option_menu, const char *const *texts);
// A new list of the label texts of the list's items, in order; the texts
// belong to the labels, the caller frees only the list.
GList *list_item_texts(GtkWidget *list);

#endif
