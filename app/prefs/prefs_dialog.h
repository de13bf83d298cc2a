// The Preferences dialog's handlers: opening it filled from the
// preferences, Apply and OK, the grading-code symbol editor and the
// material-type list.  What they compute is in prefs_dialog_logic.h.
#ifndef QUENDAL_APP_PREFS_DIALOG_H
#define QUENDAL_APP_PREFS_DIALOG_H

// The symbols being edited: copied from the preferences each time the
// dialog is filled, copied back by Apply.
extern int edited_grading_code_symbols[10][12];

// Sets every input of the Preferences window (preferences_dialog) from the
// preferences, in the current units, and reloads both working copies.
void fill_prefs_dialog();

// What Apply does: stores the inputs and both working copies into the
// preferences, rebuilds the model-server client when its URL changed,
// applies the view settings and fills the dialog again (so that its
// numbers are those of the units now in force).
void apply_prefs_dialog();

#endif
