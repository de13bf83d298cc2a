// Undo, redo and the clipboard of the shell.  The undo list holds whole
// copies of one part (undo_part), its cursor on the present state; the
// clipboard holds copies of lines that never go into a file.
#ifndef QUENDAL_APP_UNDO_CLIPBOARD_H
#define QUENDAL_APP_UNDO_CLIPBOARD_H

// Records an undo step of current_part under the (translated) action name:
// the snapshot is pushed, the model marked changed when the name is not
// empty, and the Undo and Redo widgets refreshed.  Nothing without a
// current model and part.
void record_undo_step(const char *label);

// Empties the history and pushes one unnamed snapshot of current_part, so
// that Undo is not offered; then refreshes the widgets.
void restart_undo_history();

// Deletes every clipboard line and empties the clipboard.
void clear_clipboard();

#endif
