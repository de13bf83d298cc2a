// The stand-in for the application shell that lets the model run without a
// display (tests, benchmarks).  It records what the model asked of the
// shell so that tests can look at it.
#ifndef QUENDAL_MODEL_SHELL_STUB_H
#define QUENDAL_MODEL_SHELL_STUB_H

#include <string>
#include <vector>

#include "shell.h"

#ifndef QUENDAL_IMPORTER_BUILD
// The texts passed to show_message and show_measure, and how often.
extern int shell_stub_message_count;
extern std::string shell_stub_last_message;
extern int shell_stub_last_message_info;
extern int shell_stub_measure_count;
extern std::string shell_stub_last_measure_label;
extern double shell_stub_last_measure;
// The texts passed to show_info, and how often.
extern int shell_stub_info_count;
extern std::string shell_stub_last_info;
// One text per canvas call, in order: "colour R G B A", "line W F P",
// "points N S", "strip N open|closed", "triangle".  Tests clear it.
extern std::vector<std::string> shell_stub_canvas_calls;
#endif

#endif
