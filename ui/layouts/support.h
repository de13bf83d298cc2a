// Support routines of the window layouts: finding a window's widgets by
// name, loading icons from the pixmap folders, the shared close-box handler,
// and the small builder every window constructor uses so that each window is
// put together the same way.
#ifndef QUENDAL_UI_SUPPORT_H
#define QUENDAL_UI_SUPPORT_H

#include <gtk/gtk.h>

#include <string>

// The widget stored under `widget_name` on the top-level of the window that
// `widget` belongs to, or null (with the warning "Widget not found: %s").
// The climb goes from a menu to the widget it is attached to, from any other
// widget to its parent, and, where neither exists, to the widget held in the
// object data "GladeParentKey" (the combo of a combo's popup window).
GtkWidget *lookup_widget(GtkWidget *widget, const gchar *widget_name);

// The top-most widget reached by the climb of lookup_widget: the window that
// holds the lookup table of `widget`'s window.
GtkWidget *layout_toplevel(GtkWidget *widget);

// The folders searched for icon files, in order; each entry is a string owned
// by the list.  add_pixmap_directory puts a folder at the front.
extern GList *pixmap_directories;
void add_pixmap_directory(const gchar *directory);

// The program's own pixmap folder below the root folder ("<root>/pixmaps").
std::string pixmap_folder();

// Set by the program on a high-resolution screen: icons are then enlarged by
// one half.
extern gboolean high_dpi_screen;

// A newly allocated path "<folder>/<filename>" for the first folder of
// pixmap_directories that holds the file, or null.  Free it with g_free.
gchar *find_pixmap_file(const gchar *filename);

// A new GtkImage of the named icon file; an empty image when the name is
// empty, or, with the warning "Couldn't find pixmap file: %s", when no folder
// holds the file.  `widget` is not used.
GtkWidget *create_pixmap(GtkWidget *widget, const gchar *filename);

// The close-box handler shared by most windows: hides the window and returns
// TRUE so that GTK does not destroy it.
gboolean on_about_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data);

// Builds one window the same way every time: every widget is named, shown
// unless asked otherwise and stored in the window's lookup table; tooltips
// and accelerators go to the window's own objects.
class window_builder {
public:
    // `with_tooltips` / `with_accels`: whether the window gets its own
    // tooltips object and accelerator group.
    window_builder(bool with_tooltips, bool with_accels);
    ~window_builder();
    window_builder(const window_builder &) = delete;
    window_builder &operator=(const window_builder &) = delete;

    // Creates nothing: takes the new top-level, names it and registers it
    // under its own name without an extra reference.
    GtkWidget *toplevel(GtkWidget *window, const char *name);

    // Names the widget, shows it unless `show` is false, and stores it in the
    // lookup table with a reference that the table drops when the top-level
    // goes away.
    GtkWidget *add(GtkWidget *widget, const char *name, bool show = true);

    // Stores a widget without a reference (a dialog's own vbox and action
    // area).
    GtkWidget *add_unreferenced(GtkWidget *widget, const char *name);

    // For a GtkDialog top-level: creates it, names it, gives it the dialog
    // type hint and registers it (as toplevel() does).
    GtkWidget *dialog(const char *name);

    // A modal GtkWindow top-level, centred, with its title and default size,
    // named and registered as toplevel() does.
    GtkWidget *modal_window(const char *name, const char *title, int width, int height);

    // A stock button named `name` added to `box` with its tooltip; it may
    // become the default widget when can_default is set.
    GtkWidget *box_button(GtkWidget *box, const char *stock, const char *name, const char *tip,
                          bool can_default = true);

    // Names, shows and registers (without a reference) the dialog's own
    // vertical box.
    GtkWidget *dialog_vbox(const char *name);

    // Names, shows and registers (without a reference) the dialog's action
    // area and gives it the layout GTK_BUTTONBOX_END.
    GtkWidget *dialog_action_area(const char *name);

    // Registers `button` under `name`, adds it to the dialog's action area
    // with the response id and makes it able to be the default widget.
    GtkWidget *action_button(GtkWidget *button, const char *name, gint response);

    // Sets a tooltip (already translated) through the window's tooltips
    // object.
    void tooltip(GtkWidget *widget, const char *text);

    // Adds a visible accelerator on the widget's signal.
    void accelerator(GtkWidget *widget, const char *signal, guint key, GdkModifierType mods);

    GtkAccelGroup *accel_group() const { return accel_; }
    GtkTooltips *tooltips() const { return tips_; }

    // Stores the tooltips object under "tooltips", adds the accelerator group
    // to the top-level and returns the top-level, not shown.
    GtkWidget *finish();

private:
    GtkWidget *top_ = nullptr;
    GtkTooltips *tips_ = nullptr;
    GtkAccelGroup *accel_ = nullptr;
};

// The window's OK button (stock "gtk-ok"), when it has one, becomes its
// default widget; then, unless the default only closes the window (Close,
// Cancel), Return in any of its entries activates the default, and a combo's
// entry no longer pops up its list on Return.  Every window the builder
// finishes gets this.
void make_ok_the_default(GtkWidget *window);

// A new GtkCombo whose popup window carries "GladeParentKey" (the combo), so
// that a lookup started inside the popup list finds the combo's window.
GtkWidget *layout_combo_new();

// Sets the popdown items of a GtkCombo, each non-empty item translated; no
// items give one empty item.
void layout_combo_set_items(GtkWidget *combo, const char *const *items, int count);

// Small packing helpers that follow the layout notation.
void pack_start(GtkWidget *box, GtkWidget *child, bool expand, bool fill, guint padding);
void table_attach(GtkWidget *table, GtkWidget *child, guint left, guint right, guint top,
                  guint bottom, GtkAttachOptions xoptions, GtkAttachOptions yoptions,
                  guint xpadding = 0, guint ypadding = 0);

// Shows the hidden Edit menu item `test` of the main window when the
// environment variable DEBUG_KORVEL is set.  True when it was shown.
bool show_debug_menu_items(GtkWidget *main_window);

#endif
