// The digitizer tablet: a tablet on a serial line (a tty such as
// /dev/ttyS0 or /dev/ttyUSB0) replaces the mouse for the canvas tools.
// Every record the tablet sends becomes a press, motion or release of the
// current tool, in millimetres.  The Settings check item "_Digitizer"
// switches it on and off; the device, the record format and the tablet
// resolution come from the preferences.  Records arrive through a GLib
// input watch on the device, served by the main loop like any event.
#ifndef QUENDAL_OUTPUT_DIGITIZER_H
#define QUENDAL_OUTPUT_DIGITIZER_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "point3d.h"

// ---- Record format ------------------------------------------------------

// A record format in the notation of scanf, read by our own parser:
// literals, blanks (any run of white space, also none), skipped conversions
// ("%*c", "%*d", "%*s" ...), "%%" (a literal '%'), two float conversions
// ("%f", "%lf", "%e", "%g" ...: x, then y) and one integer conversion ("%x",
// "%d", "%u", "%i": the button), in any order; widths are allowed.
struct digitizer_format {
    enum kind { LITERAL, BLANK, SKIP, FLOAT, INTEGER };
    struct item {
        kind what;
        char letter;  // LITERAL: the character; SKIP, FLOAT, INTEGER: the conversion letter
        int width;    // 0: none
    };
    std::vector<item> items;
};

// Parses the format.  False for an empty format, another conversion ("%s",
// "%n", "%c" without '*', "%p", a scanset ...), or not exactly two float
// and one integer conversions.
bool parse_digitizer_format(const char *text, digitizer_format &out);

// Reads one record with the format as scanf would (stopping at the first
// mismatch).  True when both x and y were read (as finite numbers); the
// button is 0 when it was not read.
bool read_digitizer_record(const digitizer_format &format, const char *record, double &x, double &y,
                           unsigned &button);

// ---- Device and state ---------------------------------------------------

// The open device (-1 when closed) and the tag of its input watch (-1 when
// none).
extern int digitizer_fd;
extern int digitizer_watch;
// Button of the previous record (0 at start).
extern int digitizer_last_button;
// The tablet has sent a record with button 0 at least once.
extern bool digitizer_reports_release;

// Results of digitizer_switch_on.
enum { DIGITIZER_ON = 0, DIGITIZER_BAD_FORMAT = 1, DIGITIZER_NO_DEVICE = 2 };

// Opens the device read-only, not as the controlling terminal and
// exclusively, sets a tty to raw input (non-canonical, no echo, no CR / LF
// translation; speed and parity as they are configured) and watches it with
// digitizer_input.  A device already open is closed first.
int digitizer_switch_on(const char *device, const char *format);
// Removes the watch, restores and closes the device, cancels the current
// tool.
void digitizer_switch_off();

// The input-watch callback: reads what the device has, without blocking,
// and dispatches every whole record; a partial record waits for its end.
// A read failure or the end of input uses the partial record, closes the
// device, removes the watch (returns FALSE) and unchecks the menu item.
gboolean digitizer_input(GIOChannel *source, GIOCondition condition, gpointer data);

// Parses one record (without its end) and hands it to the current tool:
// digitizer_point in mm, then press / motion / release as the tablet
// reports buttons.  A record without x and y is dropped.
void digitizer_record(const char *record);

// The "activate" handler of the Settings check item "_Digitizer".
void on_digitizer_activate(GtkMenuItem *menuitem, gpointer user_data);

#endif
