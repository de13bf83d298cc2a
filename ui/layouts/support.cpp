// Widget lookup by name, icon loading and the window builder.
#include "support.h"

#include <cstring>

#include "intl.h"
#include "platform.h"

// Gives windows a name table and the tools to fill and read it. window_builder creates a
// top-level, stores widgets under their names in that top-level's object data, and finish()
// settles the default button and hands tooltips and accelerators over to the window.
// lookup_widget() goes the other way: from a widget it climbs to the top-level and reads the name
// there. Icons are searched in the directories listed here, which must be added before the first
// create_pixmap() call that needs them.
GList *pixmap_directories = nullptr;
// Read when an image is created, so it must be set before the windows are built; existing images
// are not rescaled.
gboolean high_dpi_screen = FALSE;

// Climbs until no parent is left and returns the last widget reached, which is the widget itself
// if it has not been packed yet. A menu sits in a popup window of its own, so its attach widget is
// followed instead of its parent. Where the chain still ends, "GladeParentKey" can continue it, as
// layout_combo_new() arranges for a combo's list.
GtkWidget *layout_toplevel(GtkWidget *widget)
{
    g_return_val_if_fail(widget != nullptr, nullptr);
    for (;;) {
        GtkWidget *parent;
        if (GTK_IS_MENU(widget))
            parent = gtk_menu_get_attach_widget(GTK_MENU(widget));
        else
            parent = gtk_widget_get_parent(widget);
        if (!parent)
            parent = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(widget), "GladeParentKey"));
        if (!parent)
            return widget;
        widget = parent;
    }
}

// Finds a name only if the widget is already connected to the window that holds the table. An
// unknown name gives a warning and null, so the caller has to check.
GtkWidget *lookup_widget(GtkWidget *widget, const gchar *widget_name)
{
    g_return_val_if_fail(widget != nullptr, nullptr);
    g_return_val_if_fail(widget_name != nullptr, nullptr);
    GtkWidget *top = layout_toplevel(widget);
    auto *found = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(top), widget_name));
    if (!found)
        g_warning("Widget not found: %s", widget_name);
    return found;
}

// Prepending makes the directory added last the first to be searched. The path is copied, so the
// caller keeps its own string.
void add_pixmap_directory(const gchar *directory)
{
    if (directory)
        pixmap_directories = g_list_prepend(pixmap_directories, g_strdup(directory));
}

std::string pixmap_folder()
{
    return quendal::root_path("pixmaps");
}

// Returns the first existing match as a new string that the caller must g_free, or null. For
// example, directory "pixmaps" and "question.xpm" give "pixmaps/question.xpm" where the separator
// is a slash.
gchar *find_pixmap_file(const gchar *filename)
{
    for (GList *l = pixmap_directories; l; l = l->next) {
        gchar *path = g_strdup_printf("%s%s%s", static_cast<const gchar *>(l->data),
                                      G_DIR_SEPARATOR_S, filename);
        if (g_file_test(path, G_FILE_TEST_EXISTS))
            return path;
        g_free(path);
    }
    return nullptr;
}

// A missing name or file yields an empty image and not null, so callers can pack the result
// unchecked.
GtkWidget *create_pixmap(GtkWidget *widget, const gchar *filename)
{
    (void)widget;
    if (!filename || !filename[0])
        return gtk_image_new();

    gchar *path = find_pixmap_file(filename);
    if (!path) {
        g_warning(_("Couldn't find pixmap file: %s"), filename);
        return gtk_image_new();
    }
    GtkWidget *image = gtk_image_new_from_file(path);
    g_free(path);

    // Only a plain pixbuf can be scaled this way; an animation or the icon GTK shows for an
    // unreadable file keeps its size.
    if (high_dpi_screen && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_PIXBUF) {
        GdkPixbuf *pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
        // Multiplying first keeps the half: 16 becomes 24 and 25 becomes 37, whereas 3 / 2 on its
        // own would be 1 in integers.
        int width = gdk_pixbuf_get_width(pixbuf) * 3 / 2;
        int height = gdk_pixbuf_get_height(pixbuf) * 3 / 2;
        if (width > 0 && height > 0) {
            GdkPixbuf *scaled = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
            if (scaled) {
                // The image takes its own reference, so ours is dropped next. If scaling failed,
                // the unscaled picture stays.
                gtk_image_set_from_pixbuf(GTK_IMAGE(image), scaled);
                g_object_unref(scaled);
            }
        }
    }
    return image;
}

gboolean on_about_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    (void)event;
    (void)user_data;
    gtk_widget_hide(widget);
    // TRUE stops GTK's default reaction, which would destroy the window and leave pointers to it
    // dangling.
    return TRUE;
}

window_builder::window_builder(bool with_tooltips, bool with_accels)
{
    if (with_tooltips) {
        tips_ = gtk_tooltips_new();
        // The window owns its tooltips object: the reference is handed to
        // the top-level's data table in finish().
        g_object_ref_sink(tips_);
    }
    if (with_accels)
        accel_ = gtk_accel_group_new();
}

window_builder::~window_builder()
{
    // Only when finish() was not reached.
    if (tips_)
        g_object_unref(tips_);
    if (accel_)
        g_object_unref(accel_);
}

// Has to run before add(), which stores into top_. The window is entered in its own table without
// a reference, since one held on itself would keep its count from ever reaching zero.
GtkWidget *window_builder::toplevel(GtkWidget *window, const char *name)
{
    top_ = window;
    gtk_widget_set_name(window, name);
    g_object_set_data(G_OBJECT(window), name, window);
    return window;
}

GtkWidget *window_builder::modal_window(const char *name, const char *title, int width, int height)
{
    GtkWidget *window = toplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL), name);
    gtk_window_set_title(GTK_WINDOW(window), title);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_modal(GTK_WINDOW(window), TRUE);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    return window;
}

GtkWidget *window_builder::box_button(GtkWidget *box, const char *stock, const char *name, const char *tip,
                                      bool can_default)
{
    GtkWidget *button = add(gtk_button_new_from_stock(stock), name);
    gtk_container_add(GTK_CONTAINER(box), button);
    if (can_default)
        gtk_widget_set_can_default(button, TRUE);
    tooltip(button, tip);
    return button;
}

// The table holds a reference, so a looked-up pointer stays valid even if the widget leaves its
// container, until the window's data is released. Using a name twice in one window replaces the
// first entry and drops its reference.
GtkWidget *window_builder::add(GtkWidget *widget, const char *name, bool show)
{
    gtk_widget_set_name(widget, name);
    if (show)
        gtk_widget_show(widget);
    g_object_set_data_full(G_OBJECT(top_), name, gtk_widget_ref(widget),
                           reinterpret_cast<GDestroyNotify>(gtk_widget_unref));
    return widget;
}

// For parts that the dialog creates and owns itself. No reference is taken, so the entry is valid
// only while the dialog keeps the part.
GtkWidget *window_builder::add_unreferenced(GtkWidget *widget, const char *name)
{
    gtk_widget_set_name(widget, name);
    g_object_set_data(G_OBJECT(top_), name, widget);
    return widget;
}

GtkWidget *window_builder::dialog(const char *name)
{
    GtkWidget *window = toplevel(gtk_dialog_new(), name);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    return window;
}

// Needs a window made by dialog(); one from modal_window() is a plain GtkWindow and has no such
// box.
GtkWidget *window_builder::dialog_vbox(const char *name)
{
    GtkWidget *vbox = GTK_DIALOG(top_)->vbox;
    add_unreferenced(vbox, name);
    gtk_widget_show(vbox);
    return vbox;
}

GtkWidget *window_builder::dialog_action_area(const char *name)
{
    GtkWidget *area = GTK_DIALOG(top_)->action_area;
    add_unreferenced(area, name);
    gtk_widget_show(area);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(area), GTK_BUTTONBOX_END);
    return area;
}

GtkWidget *window_builder::action_button(GtkWidget *button, const char *name, gint response)
{
    add(button, name);
    gtk_dialog_add_action_widget(GTK_DIALOG(top_), button, response);
    gtk_widget_set_can_default(button, TRUE);
    return button;
}

void window_builder::tooltip(GtkWidget *widget, const char *text)
{
    if (tips_ && text && text[0])
        gtk_tooltips_set_tip(tips_, widget, text, nullptr);
}

// Does nothing if the builder was created without accelerators or the key is 0, so callers need
// not test.
void window_builder::accelerator(GtkWidget *widget, const char *signal, guint key, GdkModifierType mods)
{
    if (accel_ && key)
        gtk_widget_add_accelerator(widget, signal, accel_, key, mods, GTK_ACCEL_VISIBLE);
}

namespace {

// A stock button's label property holds the stock id, such as "gtk-ok", and not the displayed
// text, so the comparison works in any language.
bool stock_button(GtkWidget *widget, const char *stock)
{
    if (!GTK_IS_BUTTON(widget) || !gtk_button_get_use_stock(GTK_BUTTON(widget)))
        return false;
    const char *label = gtk_button_get_label(GTK_BUTTON(widget));
    return label && strcmp(label, stock) == 0;
}

// Depth-first search that keeps the first match. gtk_container_forall cannot be stopped early, so
// the remaining calls return at once when *found is set.
void find_ok_button(GtkWidget *widget, gpointer data)
{
    auto *found = static_cast<GtkWidget **>(data);
    if (*found)
        return;
    if (stock_button(widget, GTK_STOCK_OK))
        *found = widget;
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), find_ok_button, data);
}

// Return in every entry (spin buttons and the entries of combos included)
// activates the window's default widget, unless the entry has a Return
// handler of its own; a combo's entry no longer pops its list up on Return.
void entries_activate_default(GtkWidget *widget, gpointer)
{
    if (GTK_IS_ENTRY(widget)) {
        GtkWidget *parent = gtk_widget_get_parent(widget);
        if (parent && GTK_IS_COMBO(parent) && GTK_COMBO(parent)->entry == widget)
            gtk_combo_disable_activate(GTK_COMBO(parent));
        // Must follow the combo step above: GtkCombo connects an "activate" handler of its own,
        // which this test would otherwise take for the window's, leaving the entry without the
        // default action.
        guint activate = g_signal_lookup("activate", GTK_TYPE_ENTRY);
        if (!g_signal_has_handler_pending(widget, activate, 0, FALSE))
            gtk_entry_set_activates_default(GTK_ENTRY(widget), TRUE);
    }
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), entries_activate_default, nullptr);
}

}  // namespace

// A stock OK button takes precedence over a default set earlier; without one, the existing default
// stays. In the login window OK becomes the default, but both entries keep their own handlers.
void make_ok_the_default(GtkWidget *window)
{
    if (!window || !GTK_IS_WINDOW(window))
        return;
    GtkWidget *ok = nullptr;
    find_ok_button(window, &ok);
    if (ok) {
        // gtk_widget_grab_default works only on a widget that carries this flag.
        GTK_WIDGET_SET_FLAGS(ok, GTK_CAN_DEFAULT);
        gtk_widget_grab_default(ok);
    }
    // A default that only closes the window (Close, Cancel) is left to its
    // button: Return in an entry does not throw the typing away.
    GtkWidget *target = GTK_WINDOW(window)->default_widget;
    if (!target || stock_button(target, GTK_STOCK_CLOSE) || stock_button(target, GTK_STOCK_CANCEL))
        return;
    entries_activate_default(window, nullptr);
}

// Call it once, after packing and connecting. It passes on what the builder holds and clears both
// pointers, so the destructor does not release them a second time. Tooltips live in the same table
// as the widgets, so no widget may be named "tooltips".
GtkWidget *window_builder::finish()
{
    make_ok_the_default(top_);
    if (tips_) {
        g_object_set_data_full(G_OBJECT(top_), "tooltips", tips_, g_object_unref);
        tips_ = nullptr;
    }
    if (accel_) {
        gtk_window_add_accel_group(GTK_WINDOW(top_), accel_);
        // The window has taken its own reference, so the builder's is no longer needed.
        g_object_unref(accel_);
        accel_ = nullptr;
    }
    return top_;
}

// The drop-down list lives in a separate popup window, where a climb from a list item would end.
// The key leads on to the combo and so to the real window.
GtkWidget *layout_combo_new()
{
    GtkWidget *combo = gtk_combo_new();
    g_object_set_data(G_OBJECT(GTK_COMBO(combo)->popwin), "GladeParentKey", combo);
    return combo;
}

void layout_combo_set_items(GtkWidget *combo, const char *const *items, int count)
{
    GList *list = nullptr;
    // Empty items skip the translation, because gettext answers an empty string with the
    // catalogue's header.
    for (int i = 0; i < count; ++i)
        list = g_list_append(list, const_cast<gchar *>(items[i][0] ? _(items[i]) : ""));
    if (!list)
        list = g_list_append(list, const_cast<gchar *>(""));
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), list);
    g_list_free(list);
}

void pack_start(GtkWidget *box, GtkWidget *child, bool expand, bool fill, guint padding)
{
    gtk_box_pack_start(GTK_BOX(box), child, expand, fill, padding);
}

void table_attach(GtkWidget *table, GtkWidget *child, guint left, guint right, guint top,
                  guint bottom, GtkAttachOptions xoptions, GtkAttachOptions yoptions,
                  guint xpadding, guint ypadding)
{
    gtk_table_attach(GTK_TABLE(table), child, left, right, top, bottom, xoptions, yoptions,
                     xpadding, ypadding);
}

// The variable only has to exist; even an empty value counts. True means that the item was found
// and shown.
bool show_debug_menu_items(GtkWidget *main_window)
{
    if (!g_getenv("DEBUG_KORVEL"))
        return false;
    GtkWidget *test = lookup_widget(main_window, "test");
    if (!test)
        return false;
    gtk_widget_show(test);
    return true;
}
