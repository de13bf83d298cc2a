// The application shell's own globals, filled at start-up and kept for the
// whole run.  What the model code needs of the shell (log_file, prefs,
// current_part, current_model, the undo list, the clipboard ...) is declared
// in model/shell/shell.h and defined with these in shell_globals.cpp.
#ifndef QUENDAL_APP_SHELL_GLOBALS_H
#define QUENDAL_APP_SHELL_GLOBALS_H

#include <gtk/gtk.h>

class VModelServerClient;

// The program's name and version, as the log and every document header
// written by the program carry them.
extern const char *const korvel_program_name;
extern const char *const korvel_version;

// The main window `Korvel` (create_Korvel).
extern GtkWidget *main_window;

// This machine's host name (the last byte always NUL).
extern char host_name[1024];

// The model-server list client, built from the preferences by
// create_model_server.
extern VModelServerClient *model_server;

// The status bar's "info" context id; -1 until first used.
extern int info_context_id;

#endif
