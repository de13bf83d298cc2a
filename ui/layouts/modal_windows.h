// The nested main loops of the message window and the value window: the
// caller waits until the user has closed the window, while the GTK main loop
// keeps running (redraws, timers and other handlers go on).
#ifndef QUENDAL_UI_MODAL_WINDOWS_H
#define QUENDAL_UI_MODAL_WINDOWS_H

#include <gtk/gtk.h>

// Shows `text` (unchanged) in `message_window` (made by
// create_message_dialog) with the information icon when `info` is set and
// the stop icon otherwise, transient for `parent` when given and kept above
// it, and iterates the main loop until the window is hidden (its Close
// button, Escape or the close box).  A missing label only leaves the text
// unset.
void run_message_window(GtkWidget *message_window, const gchar *text, gboolean info,
                        GtkWidget *parent);

// Asks for one number in `value_window` (made by create_value_dialog): shows
// the spin button and hides the text entry, sets the prompt and the initial
// value (0 when `initial` is null), selects the value and gives it the focus,
// shows the window transient for `parent` and iterates the main loop until it
// is hidden.  Returns the spin button's text when OK answered the prompt
// (owned by the widget, valid until it next changes), null when the window
// was closed otherwise.  Returns null at once while a prompt of that window
// is still waiting, or when the window lacks one of its widgets.
const gchar *run_value_window(GtkWidget *value_window, const gchar *prompt,
                              const gchar *initial, GtkWidget *parent);

// Marks the waiting prompt of the value window that `widget` belongs to as
// answered and hides the window (what the OK button does).
void answer_value_window(GtkWidget *widget);

// True while a prompt of `value_window` is waiting for its answer.
gboolean value_window_pending(GtkWidget *value_window);

// The message window of the layouts' own notices, built on first use.
GtkWidget *notice_window();

// Shows "Not available yet !" in the notice window, transient for the window
// that `from` belongs to, and waits until the user closes it.  Used by the
// handlers of commands that are not built yet.
void show_not_available(GtkWidget *from);

#endif
