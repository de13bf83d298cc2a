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
int shell_stub_info_count = 0;
std::string shell_stub_last_info;
std::vector<std::string> shell_stub_canvas_calls;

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

void show_info(const char *text)
{
    ++shell_stub_info_count;
    shell_stub_last_info = text ? text : "";
}

namespace {

void record_canvas_call(const char *format, ...) __attribute__((format(printf, 1, 2)));
void record_canvas_call(const char *format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    shell_stub_canvas_calls.push_back(text);
}

}  // namespace

void canvas_set_colour(double r, double g, double b, double a)
{
    record_canvas_call("colour %g %g %g %g", r, g, b, a);
}

void canvas_set_line(double width, int stipple_factor, unsigned short stipple_pattern)
{
    record_canvas_call("line %g %d 0x%04x", width, stipple_factor, stipple_pattern);
}

void canvas_draw_points(int n, const point3d *, double size)
{
    record_canvas_call("points %d %g", n, size);
}

void canvas_draw_line_strip(int n, const point3d *, bool closed)
{
    record_canvas_call("strip %d %s", n, closed ? "closed" : "open");
}

void canvas_draw_triangle(const point3d &, const point3d &, const point3d &)
{
    record_canvas_call("triangle");
}

#endif
