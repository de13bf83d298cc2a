// Shared helpers of the window tests: GTK start-up, the pixmap folder of the
// stage, capture of GLib warnings, and running a window's nested loop with a
// scripted user.
#ifndef QUENDAL_TESTS_UI_SUPPORT_H
#define QUENDAL_TESTS_UI_SUPPORT_H

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "support.h"
#include "gtk_display.h"

namespace uitest {

// Starts GTK once per process on the tests' display and puts the stage's
// pixmap folder into the icon search list; whether GTK+ is ready.  For a
// suite's set-up, which must neither fail nor skip: its tests then use
// REQUIRE_GTK_DISPLAY().
inline bool prepare_gtk()
{
    // CTest points QUENDAL_ROOT at the stage; so does a run by hand.
    g_setenv("QUENDAL_ROOT", QUENDAL_STAGE_DIR, FALSE);
    if (testdisplay::open_gtk() != testdisplay::display_status::ready)
        return false;
    if (!pixmap_directories)
        add_pixmap_directory((std::string(QUENDAL_STAGE_DIR) + "/pixmaps").c_str());
    return true;
}

// prepare_gtk for a test or its SetUp: skipped without any display, failed
// when the display cannot be opened.
inline void start_gtk()
{
    prepare_gtk();
    REQUIRE_GTK_DISPLAY();
}

class gtk_test : public ::testing::Test {
protected:
    void SetUp() override { start_gtk(); }
};

// Collects the warnings logged without a log domain while it lives.
class warning_capture {
public:
    warning_capture()
    {
        id_ = g_log_set_handler(nullptr, GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
                                &warning_capture::handler, this);
    }
    ~warning_capture() { g_log_remove_handler(nullptr, id_); }
    const std::vector<std::string> &messages() const { return messages_; }
    int count(const std::string &text) const
    {
        int n = 0;
        for (const std::string &m : messages_)
            n += m == text;
        return n;
    }

private:
    static void handler(const gchar *, GLogLevelFlags, const gchar *message, gpointer self)
    {
        static_cast<warning_capture *>(self)->messages_.push_back(message);
    }
    guint id_;
    std::vector<std::string> messages_;
};

// Runs `step` from the main loop every few milliseconds until it returns
// true.  Used to play the user while a window's nested loop waits; a
// watchdog hides `window` should the script never finish, so that a broken
// window fails the test instead of hanging it.
class scripted_user {
public:
    scripted_user(GtkWidget *window, std::function<bool()> step)
        : window_(window), step_(std::move(step))
    {
        tick_ = g_timeout_add(10, &scripted_user::tick, this);
        watchdog_ = g_timeout_add_seconds(20, &scripted_user::bark, this);
    }
    ~scripted_user()
    {
        if (tick_)
            g_source_remove(tick_);
        if (watchdog_)
            g_source_remove(watchdog_);
    }
    bool finished() const { return finished_; }
    bool timed_out() const { return timed_out_; }

private:
    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<scripted_user *>(data);
        if (!self->step_())
            return TRUE;
        self->finished_ = true;
        self->tick_ = 0;
        return FALSE;
    }
    static gboolean bark(gpointer data)
    {
        auto *self = static_cast<scripted_user *>(data);
        self->timed_out_ = true;
        self->watchdog_ = 0;
        gtk_widget_hide(self->window_);
        return FALSE;
    }
    GtkWidget *window_;
    std::function<bool()> step_;
    guint tick_ = 0;
    guint watchdog_ = 0;
    bool finished_ = false;
    bool timed_out_ = false;
};

// True once the window is shown and mapped by the X server, so that its
// accelerators can fire.
inline bool viewable(GtkWidget *window)
{
    return gtk_widget_get_visible(window) && window->window && gdk_window_is_viewable(window->window);
}

// Sends the window the delete event a window manager's close box sends.
inline gboolean send_delete_event(GtkWidget *window)
{
    GdkEvent *event = gdk_event_new(GDK_DELETE);
    event->any.window = GDK_WINDOW(g_object_ref(window->window));
    event->any.send_event = TRUE;
    gtk_main_do_event(event);
    gdk_event_free(event);
    return TRUE;
}

// Lets GTK handle what is pending.
inline void drain_events()
{
    while (gtk_events_pending())
        gtk_main_iteration();
}

// True when `handler` is connected to `signal` of `widget`.
inline bool connected(GtkWidget *widget, const char *signal, gpointer handler)
{
    guint id = g_signal_lookup(signal, G_OBJECT_TYPE(widget));
    if (!id)
        return false;
    return g_signal_handler_find(widget, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_FUNC), id, 0,
                                 nullptr, handler, nullptr) != 0;
}

// The (key, modifiers) pairs of the visible accelerators on `widget`.
inline std::vector<std::pair<guint, guint>> accelerators_of(GtkWidget *widget)
{
    std::vector<std::pair<guint, guint>> keys;
    GList *closures = gtk_widget_list_accel_closures(widget);
    for (GList *l = closures; l; l = l->next) {
        auto *closure = static_cast<GClosure *>(l->data);
        GtkAccelGroup *group = gtk_accel_group_from_accel_closure(closure);
        if (!group)
            continue;
        GtkAccelKey *key = gtk_accel_group_find(
            group, [](GtkAccelKey *, GClosure *c, gpointer data) -> gboolean { return c == data; }, closure);
        if (key && (key->accel_flags & GTK_ACCEL_VISIBLE))
            keys.emplace_back(key->accel_key, key->accel_mods);
    }
    g_list_free(closures);
    return keys;
}

}  // namespace uitest

#endif
