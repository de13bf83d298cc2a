// What the model code needs of the application shell.  The main program's
// shell defines these globals and functions; the tests link a stand-in
// (shell_stub.cpp) so that the model runs without a display.  The importer
// programs define only log_file.
#ifndef QUENDAL_MODEL_SHELL_H
#define QUENDAL_MODEL_SHELL_H

#include <cstdarg>
#include <cstdio>
#ifdef QUENDAL_IMPORTER_BUILD
#include <cstring>
#include <stdio_ext.h>
#endif

#include "containers.h"
#include "point3d.h"

// The program's log stream, open for appending for the whole run; may be
// null when no log could be opened.
extern FILE *log_file;

#ifdef QUENDAL_IMPORTER_BUILD
// An importer logs thousands of lines in a run: they reach the file in
// batches of whole lines, once this much is waiting; the frame writes the
// rest at the end and on a fatal signal.
const size_t log_batch_bytes = 16384;
#endif

// Writes one formatted message to log_file (when there is one) and flushes
// (an importer: see log_batch_bytes).
inline void log_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
inline void log_printf(const char *format, ...)
{
    if (!log_file)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(log_file, format, args);
    va_end(args);
#ifdef QUENDAL_IMPORTER_BUILD
    size_t length = std::strlen(format);
    if (length == 0 || format[length - 1] != '\n' || __fpending(log_file) < log_batch_bytes)
        return;
#endif
    fflush(log_file);
}

#ifndef QUENDAL_IMPORTER_BUILD

class VPrefs;
class VCAMPart;
class VCAMModel;

// The one preferences object; set before any line is built, never null
// afterwards and never replaced.
extern VPrefs *prefs;

// The part shown on the canvas (null when none); its selection is the one
// the line operations of the current part work on.
extern VCAMPart *current_part;

// The open document; never null once the program has started.
extern VCAMModel *current_model;

// The copy, cut and paste buffer: copies of lines (VPolyline), owned by the
// shell.
extern col_list clipboard;

// The undo snapshots of undo_part, oldest first, the cursor on the current
// state; and the part they belong to.
extern col_list undo_list;
extern VCAMPart *undo_part;

// The shell's working list of material types (MaterialType records) shown
// by the Preferences dialog; VPrefs::setMaterialTypes copies it.
extern col_list material_types;

// The 14-bit line-visibility mask (0x3FFF: every class visible).
extern int visibility_mask;

// Shows a message window and returns once the user has closed it; info
// selects the information icon, else the stop icon.
void show_message(const char *text, int info);

// Shows "label = length unit" in the status bar's measures field; the
// length is in millimetres.
void show_measure(const char *label, double length);

// Replaces the message of the status bar's "info" context; an empty text
// clears it.
void show_info(const char *text);

// Drawing on the canvas, in model coordinates (OpenGL in the main program;
// only valid while the canvas draws).
// The colour of what follows (red, green, blue, alpha in 0..1).
void canvas_set_colour(double r, double g, double b, double a);
// The width of lines and their stipple: a factor of 0 draws them solid.
void canvas_set_line(double width, int stipple_factor, unsigned short stipple_pattern);
// Points of the given size.
void canvas_draw_points(int n, const point3d *points, double size);
// A line strip through the points, back to the first when closed.
void canvas_draw_line_strip(int n, const point3d *points, bool closed);
// A filled triangle.
void canvas_draw_triangle(const point3d &a, const point3d &b, const point3d &c);

#endif

#endif
