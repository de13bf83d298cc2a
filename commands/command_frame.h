// The frame every drawing, editing and grading command is built on: the
// standard checks and their messages, lengths shown and read in the user's
// unit, value prompts, kept dialogs, arming a canvas tool, and the end of a
// change (one undo step).
//
// A command reaches the shell only through the shell's own functions
// (show_message, ask_value, set_current_handler, record_undo_step ...), so
// that a test can run it without a display: with main_window null the
// shell's widget updates do nothing, and the prompts take scripted answers
// (prompts.h: scripted_ask_value, scripted_show_message).
//
// How a command is written:
//   - a direct command: `if (!check_lines_selected()) return;` change
//     current_part, `commit_undo_step(N_("Label"))`, `queue_canvas_redraw()`;
//   - a value prompt: `double mm; if (!ask_length(_("Distance (%s) ?"),
//     remembered, &mm)) return;` (false: cancelled, nothing to say);
//   - a kept dialog: `kept_dialog(&my_dialog, create_my_dialog)`, then
//     `dialog_widget(my_dialog, "name", "Cannot find ...")` for each widget,
//     `set_unit_labels(...)`, `show_kept_dialog(my_dialog)` (non-modal) or
//     `run_kept_dialog(my_dialog) == GTK_RESPONSE_OK` (modal);
//   - a pick: a function-local static tool instance, then
//     `arm_tool(&tool, my_callback, &my_values, "button_name")`; the
//     callback starts with `if (button != 1 || !pick_context_ok(line, i1, i2, true)) return;`.
#ifndef QUENDAL_COMMANDS_COMMAND_FRAME_H
#define QUENDAL_COMMANDS_COMMAND_FRAME_H

#include <gtk/gtk.h>

#include "frame.h"
#include "point3d.h"
#include "statusbar.h"
#include "tools.h"

class VPolyline;

// The pick callback a command gives the tool it arms: (button, modifiers,
// point, line or null, first index, second index, user data).  Buttons: 1
// left, 2 right, 3 middle, 4 wheel up, 5 wheel down; modifiers: 1 Shift, 2
// Ctrl, 3 both.  The line arrives as the tool's object (a VPolyline for the
// vertex and line-range tools, null for the pointer tool).
typedef tool_pick_callback pick_callback;

// Modifier bits of a pick.
enum { PICK_SHIFT = 1, PICK_CTRL = 2 };

// ---- Ending a change --------------------------------------------------------

// The end of every change to current_part: translates the action label
// (gettext, domain "korvel"), pushes an undo snapshot of current_part under
// it, marks the model modified unless the translated label is empty, and
// refreshes the Undo / Redo widgets.  Nothing without a current model and
// part.  The label must live for the run (a literal marked with N_()).
void commit_undo_step(const char *label);

// queue_canvas_redraw() (the shell's, frame.h) asks the main canvas for a redraw.

// ---- Lengths ------------------------------------------------------------------

// length_unit_label() (the shell's, statusbar.h): "mm" when the preference
// length_units is exactly 1, "cm" when exactly 10, "in" for any other value
// (translated).
// The factor from the user's unit to millimetres (length_units; 1 without
// preferences).
double length_unit_factor();

// Asks for a length: the prompt format gets length_unit_label() in its
// "%s", the initial text is the stored millimetres divided by length_units
// ("%lg").  False when the prompt was cancelled (or another prompt is
// open): the command ends silently.  Otherwise *out_mm is the typed text
// read with atof, multiplied by length_units; a value that is not finite
// ("inf", "nan", or too large) is refused with "Invalid number !" and
// answers false.
bool ask_length(const char *prompt_format, double stored_mm, double *out_mm);
// Asks for a plain number shown and read as it is (initial "%lg").  False
// when cancelled, or, with "Invalid number !", when it is not finite.
bool ask_number(const char *prompt, double initial, double *out);

// ---- Standard checks ---------------------------------------------------------
// Each shows its fixed message with the stop icon and returns false when the
// test fails; the command then ends with nothing changed.

// "No lines selected !": no current part, or no line selected.
bool check_lines_selected();
// "No part selected !": no current part.
bool check_part();
// "Must select a single line !": not exactly one selected line (also
// without a part).
bool check_single_line();
// "Must select at least two lines !": fewer than two selected lines.
bool check_two_lines();
// "There is no selected part !": no current part (grading and some drawing
// commands).
bool check_selected_part();
// "No model !": no current model.
bool check_model_open();
// "Model is empty !": no model or a model without parts.
bool check_model_not_empty();
// "Must select one line !": not exactly one selected line (3D profiles).
bool check_one_line();
// "Clipboard is empty: there is no pattern defined.": the clipboard holds
// no line.
bool check_clipboard_pattern();

// Shows the (untranslated) text translated, with the stop icon.
void command_error(const char *text);
// Shows the (untranslated) text translated, with the info icon.
void command_info(const char *text);

// The first selected line of current_part (null without part or selection).
VPolyline *first_selected_line();

// ---- Kept dialogs ------------------------------------------------------------

// The kept dialog: *keep, created with create() on first use and kept for
// the run (never destroyed; its Cancel and close box only hide it).
GtkWidget *kept_dialog(GtkWidget **keep, GtkWidget *(*create)());
// The named widget of the dialog.  A missing widget is a programming error:
// the text (it begins "Cannot find") goes to the log and the program ends
// with exit status 1.
GtkWidget *dialog_widget(GtkWidget *dialog, const char *name, const char *missing_text);
// Sets each named label of the dialog (null-terminated list) to
// length_unit_label(); a missing one ends the program as dialog_widget.
void set_unit_labels(GtkWidget *dialog, const char *missing_text, const char *first_name, ...)
    __attribute__((sentinel));
// Shows a non-modal kept dialog, transient for main_window and kept above.
void show_kept_dialog(GtkWidget *dialog);
// Shows a modal kept dialog above the main window and runs it; the response
// (GTK_RESPONSE_OK, -5, is OK).  The caller hides the dialog.
int run_kept_dialog(GtkWidget *dialog);
// A spin button's value as millimetres (its value times length_units), and
// the reverse.
double spin_length(GtkWidget *spin);
void set_spin_length(GtkWidget *spin, double mm);

// ---- Picks -------------------------------------------------------------------

// Arms the tool: sets its pick callback and user data, then makes it the
// current tool through set_current_handler (which resets it to state 0,
// presses the named draw-toolbar button, or releases them all when null).
void arm_tool(VEventHandler *tool, pick_callback callback, void *user_data, const char *button_name);
// Ends the current tool (a one-shot callback ends itself this way).
void disarm_tool();

// Whether a pick callback may act: a current model and part, and when
// need_line a line with non-negative indexes.  Buttons are the callback's
// own test.
bool pick_context_ok(void *line, int first_index, int second_index, bool need_line);

#endif
