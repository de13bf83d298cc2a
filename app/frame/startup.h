// Start and stop of the main program.  main() prepares the process (PATH,
// the root and log folders, the log and its start lines), then builds the
// whole application state in one fixed order, runs the GTK main loop, and
// writes the preferences back when the loop has ended.
#ifndef QUENDAL_APP_STARTUP_H
#define QUENDAL_APP_STARTUP_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

// The process preparation before anything else: "<root>/bin" appended to
// PATH, the root and log folders made, the log opened for appending as
// log_file, and the start line (with "Arg[1]='...'" when there is an
// argument) written.  args are the program's arguments as taken by
// quendal::program_arguments (args[0] the program).
void korvel_prepare_process(const std::vector<std::string> &args);

// Every start-up step up to the main loop, in order: translations, GTK and
// GtkGLExt, numbers with a decimal point, host name, icon folders, document
// header texts, preferences, model-server client, the empty document, the
// main window (high-dpi rulers), toolbars, random seed, canvas, view
// settings, status notice, debug menu, the start model (the single
// argument's file, else one new empty part), undo labels, toolbar fonts and
// the tool selector.  argc and argv may lose GTK's own options.
void korvel_start(int &argc, char **&argv);

// After the main loop: the scanner's source manager closed when it is
// open, the preferences written back to their file.  False when they could
// not be written.
bool korvel_stop();

// The whole program: korvel_prepare_process, korvel_start, gtk_main,
// korvel_stop.  Returns 0 once the main loop has ended.
int korvel_main(int argc, char **argv);

// The program's one-line notice of the status bar's "info" context.
const char *korvel_notice_text();
// Puts the notice into the status bar's "info" context (replacing what the
// context showed).  False when the main window has no status bar.
bool show_korvel_notice();

// current_qual becomes the quality of the pressed quality button of the
// window (Q1 as the main window is built), so that new lines get the
// quality the status bar shows.
void take_quality_from_buttons(GtkWidget *window);

// Fills the tool selector after its "No Tool" item: "T1" to "T5", and up to
// "T31" with extended tools; selects T1.
void fill_tool_combo(GtkWidget *combo, bool extended_tools);

// The screen's resolution over 96 dpi for the widget's screen; negative
// when the resolution is unknown.
double screen_dpi_ratio(GtkWidget *widget);
// Enlarges the rulers for a screen whose ratio is above 1.05 and sets
// high_dpi_screen; true when it did.
bool apply_high_dpi(GtkWidget *window, double ratio);

#endif
