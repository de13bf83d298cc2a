// The file chooser as the part print, the masks and the model exchange
// commands reach it: choose_file (prompts.h) in the program; a test puts
// its own function here to answer without a display.
#pragma once

extern const char *(*output_choose_file)(const char *title, const char *pattern, bool open,
                                         const char *initial_name);
