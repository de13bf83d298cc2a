// Nested main loops of the message and value windows.
#include "modal_windows.h"

#include <cstdlib>

#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// Object data on the value window: set while a prompt waits, cleared by OK.
const char *const pending_key = "quendal-value-pending";

// Shows the window for both run functions, which must call this before waiting because the wait
// ends at once on a hidden window. The parent is set before showing so that the window manager can
// place the window relative to it; a window cannot be its own parent, hence the comparison.
void present(GtkWidget *window, GtkWidget *parent)
{
    if (parent && parent != window && GTK_IS_WINDOW(parent))
        gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(parent));
    gtk_widget_show(window);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
}

// Iterates the main loop while the window is visible.  The extra reference
// keeps the widget valid should someone destroy it meanwhile (a destroyed
// window is no longer visible, so the loop ends).
void wait_until_hidden(GtkWidget *window)
{
    g_object_ref(window);
    // Each iteration blocks until there is something to handle, so waiting does not spin the
    // processor. Handlers run inside it and may open further windows with loops of their own.
    while (gtk_widget_get_visible(window))
        gtk_main_iteration();
    g_object_unref(window);
}

}  // namespace

// Visibility is tested on message_window itself, so it has to be the top-level that gets hidden,
// not a widget inside it.
void run_message_window(GtkWidget *message_window, const gchar *text, gboolean info,
                        GtkWidget *parent)
{
    g_return_if_fail(message_window != nullptr);
    GtkWidget *label = lookup_widget(message_window, "info_label");
    if (label)
        gtk_label_set_text(GTK_LABEL(label), text ? text : "");
    GtkWidget *info_pixmap = lookup_widget(message_window, "info_pixmap");
    GtkWidget *stop_pixmap = lookup_widget(message_window, "stop_pixmap");
    if (info_pixmap)
        gtk_widget_set_visible(info_pixmap, info);
    if (stop_pixmap)
        gtk_widget_set_visible(stop_pixmap, !info);
    present(message_window, parent);
    wait_until_hidden(message_window);
}

// Looks the flag up on the top-level, so a widget inside the window may be passed as well.
gboolean value_window_pending(GtkWidget *value_window)
{
    return g_object_get_data(G_OBJECT(layout_toplevel(value_window)), pending_key) != nullptr;
}

const gchar *run_value_window(GtkWidget *value_window, const gchar *prompt,
                              const gchar *initial, GtkWidget *parent)
{
    g_return_val_if_fail(value_window != nullptr, nullptr);
    // Handlers keep running during the wait, so one may ask again on the same window; going on
    // would replace the prompt the first caller is waiting for.
    if (value_window_pending(value_window))
        return nullptr;

    GtkWidget *label = lookup_widget(value_window, "value_label");
    GtkWidget *spin = lookup_widget(value_window, "value_spinbutton");
    GtkWidget *entry = lookup_widget(value_window, "value_entry");
    if (!label || !spin || !entry)
        return nullptr;

    // Set only after the widget checks, as an early return past this point would leave the window
    // pending and block later prompts. It is stored on value_window but read from the top-level,
    // so callers must pass the top-level.
    g_object_set_data(G_OBJECT(value_window), pending_key, GINT_TO_POINTER(1));
    gtk_widget_show(spin);
    gtk_widget_hide(entry);
    // The initial text is parsed with a decimal point in every locale. Setting the value rewrites
    // the field, so the selection follows it, and typing then replaces the number.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), initial ? g_ascii_strtod(initial, nullptr) : 0.0);
    gtk_label_set_text(GTK_LABEL(label), prompt ? prompt : "");
    gtk_editable_select_region(GTK_EDITABLE(spin), 0, -1);
    gtk_widget_grab_focus(spin);
    present(value_window, parent);
    wait_until_hidden(value_window);

    // Both endings hide the window, and the flag tells them apart: OK has cleared it, while after
    // Cancel it is still 1 and must be reset for the next prompt.
    if (value_window_pending(value_window)) {
        // Closed by Cancel, Escape or the close box.
        g_object_set_data(G_OBJECT(value_window), pending_key, nullptr);
        return nullptr;
    }
    // A spin button is also an entry, so this is the text as displayed, in the format of the
    // user's locale.
    return gtk_entry_get_text(GTK_ENTRY(spin));
}

void answer_value_window(GtkWidget *widget)
{
    g_return_if_fail(widget != nullptr);
    GtkWidget *window = layout_toplevel(widget);
    g_object_set_data(G_OBJECT(window), pending_key, nullptr);
    // Hiding is what lets the loop in run_value_window end; the cleared flag then makes it return
    // the text.
    gtk_widget_hide(window);
}

GtkWidget *notice_window()
{
    static GtkWidget *window = nullptr;
    // Built on first call because GTK+ must be initialised before widgets are created. The pointer
    // is kept for later calls, so the window may be hidden but not destroyed.
    if (!window)
        window = create_message_dialog();
    return window;
}

void show_not_available(GtkWidget *from)
{
    GtkWidget *window = notice_window();
    GtkWidget *parent = from ? layout_toplevel(from) : nullptr;
    run_message_window(window, _("Not available yet !"), TRUE, parent);
}
