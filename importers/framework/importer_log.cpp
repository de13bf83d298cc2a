// The log stream of an importer program (shell.h); the program frame opens
// it (importer_frame.h).
#include "shell.h"

FILE *log_file = nullptr;
