// The shell's globals and functions for programs without the GUI: the log
// goes to standard error, the preferences are a default object made at
// start, messages are recorded instead of shown.
#include "shell_stub.h"

FILE *log_file = stderr;

#ifndef QUENDAL_IMPORTER_BUILD

#include "prefs.h"

VPrefs *prefs = nullptr;
VCAMPart *current_part = nullptr;
VCAMModel *current_model = nullptr;
col_list clipboard(0);
col_list undo_list(0);
VCAMPart *undo_part = nullptr;
col_list material_types(0);
int visibility_mask = 0x3FFF;

int shell_stub_message_count = 0;
std::string shell_stub_last_message;
int shell_stub_last_message_info = 0;
int shell_stub_measure_count = 0;
std::string shell_stub_last_measure_label;
double shell_stub_last_measure = 0;

namespace {

// The preferences exist before any test or line: made during start-up,
// after the persistence library's own static objects.
struct default_prefs {
    default_prefs()
    {
        if (!prefs)
            prefs = new VPrefs;
    }
};
__attribute__((init_priority(200))) default_prefs make_default_prefs;

}  // namespace

void show_message(const char *text, int info)
{
    ++shell_stub_message_count;
    shell_stub_last_message = text ? text : "";
    shell_stub_last_message_info = info;
    log_printf("%s\n", shell_stub_last_message.c_str());
}

void show_measure(const char *label, double length)
{
    ++shell_stub_measure_count;
    shell_stub_last_measure_label = label ? label : "";
    shell_stub_last_measure = length;
}

#endif
