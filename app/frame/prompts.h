// The shell's modal prompts: the message box, the number prompt, the
// yes / no (/ cancel) question, the save-changes check, the file chooser,
// and the display of a PostScript file as PDF.  Each returns only when the
// user has answered; the GTK main loop keeps running meanwhile.
#ifndef QUENDAL_APP_PROMPTS_H
#define QUENDAL_APP_PROMPTS_H

#include <gtk/gtk.h>

#include <string>

// The kept message and value windows; null until first used.
extern GtkWidget *message_dialog;
extern GtkWidget *value_dialog;

// The folder the file chooser showed when the user last confirmed; empty at
// start.
extern std::string last_folder;

// Responses of ask_question.
enum {
    QUESTION_YES = GTK_RESPONSE_YES,        // -8
    QUESTION_NO = GTK_RESPONSE_NO,          // -9
    QUESTION_CANCEL = GTK_RESPONSE_CANCEL,  // -6
    QUESTION_CLOSED = GTK_RESPONSE_DELETE_EVENT  // -4
};

// (show_message, declared in shell.h, is defined here.)

// Scripted answers for tests that run commands without a display: while one
// is set, show_message, ask_value or ask_question calls it instead of
// opening its window.  Null in the program.
extern void (*scripted_show_message)(const char *text, int info);
extern const char *(*scripted_ask_value)(const char *prompt, const char *initial);
extern int (*scripted_ask_question)(const char *text, bool with_cancel);

// Asks for one number, showing `initial` (0 when null).  The typed number as
// text (owned by the prompt, valid until it next changes), or null when the
// prompt was cancelled or closed, or when another number prompt is still
// waiting.
const char *ask_value(const char *prompt, const char *initial);
// Whether a number prompt is waiting for its answer.
bool value_dialog_open();

// A yes / no question (with Cancel when with_cancel), the text shown as it
// is.  The response id.
int ask_question(const char *text, bool with_cancel);

// Whether the caller may replace or leave the current model: true without
// changes, on "No", or when "Yes" saved the model; false on Cancel, on a
// closed question, or when the save was refused or failed.
bool ask_save_changes();

// A file chooser (open or save) with one pattern and an initial name.  The
// chosen name in the file-system encoding (valid until the next call), or
// null when cancelled.
const char *choose_file(const char *title, const char *pattern, bool open, const char *initial_name);

// The folder a chooser starts in: last_folder, or the user's home folder
// when that holds fewer than two characters.
std::string chooser_start_folder();

// Converts the PostScript file to "PATH.pdf" with ps2pdf, deletes the
// PostScript file and shows the PDF in the viewer without waiting for it.
// False (with "Error generating PDF file !", the PostScript file kept) when
// the conversion failed; true otherwise, also when the viewer could not be
// started or ends with a failure: the user is then told so and where a
// copy of the PDF is kept (the user's cache folder), or, when none can be
// kept, which command saves it (save_command, as the menu names it); the
// reason goes to the log (the viewer's end is seen by the main loop).
bool show_postscript_as_pdf(const char *path, const char *save_command);

// Converts the PostScript file to the PDF file PDF with ps2pdf (each name
// its own argument, no command interpreter).  False, with "Error
// generating PDF file !" and no PDF left behind, when the conversion
// failed; the PostScript file is kept either way.
bool convert_postscript_to_pdf(const char *ps, const char *pdf);

#endif
