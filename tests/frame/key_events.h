// A key typed in the main window as the user types it: pressed, then
// released, both delivered to the window's key handlers.  Answers what the
// release handler answered (TRUE: a single-key command ran).
#ifndef QUENDAL_TEST_KEY_EVENTS_H
#define QUENDAL_TEST_KEY_EVENTS_H

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "callbacks.h"

namespace frametest {

inline gboolean type_key(guint keyval, guint state = 0, guint16 hardware_code = 200)
{
    GdkEventKey key{};
    key.type = GDK_KEY_PRESS;
    key.keyval = keyval;
    key.state = state;
    key.hardware_keycode = hardware_code;
    on_Korvel_key_press_event(nullptr, &key, nullptr);
    key.type = GDK_KEY_RELEASE;
    return on_Korvel_key_release_event(nullptr, &key, nullptr);
}

}  // namespace frametest

#endif
