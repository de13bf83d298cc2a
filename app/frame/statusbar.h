// The main window's status bar and the line buttons beside it: the model
// text, the selected line's description, measured lengths, the range of
// graded sizes shown and the coordinate base point, each in its own status
// context; the quality buttons, tool selector and Aux toggle kept in step
// with the line selection; and two small list fillers (the material types
// of the preferences dialog, the local size tables of a combo).
#ifndef QUENDAL_APP_STATUSBAR_H
#define QUENDAL_APP_STATUSBAR_H

#include <gtk/gtk.h>

#include <string>

#include "point3d.h"

class VCAMPart;
class VPolyline;

// The status contexts "model", "measures" and "grading" (the "info" one is
// info_context_id of shell_globals.h); -1 until first used.
extern int model_context_id;
extern int measures_context_id;
extern int grading_context_id;

// True only while sync_line_buttons moves the quality, tool and Aux widgets,
// so that their own handlers do not write the change back into the lines.
extern bool syncing_line_buttons;

// The Preferences window, built by its command on first use and kept; null
// until then.
extern GtkWidget *preferences_dialog;

// "Model '%s' (%dparts)     Part '%s' / %5.2lf" in the "model" context; a
// null reference or part name prints as empty.
void show_model_status(const char *reference, int part_count, const char *part_name, double size);
// "%s = %08.4f %s": label, the length in display units and the unit name,
// in the "measures" context.
void show_measure(const char *label, double length);
// "Viewing sizes %5.2lf to %5.2lf" in the "grading" context.
void show_grading_range(double first, double last);
// "Base point X=%8.4lf Y=%8.4lf" in display units, in the "info" context.
void show_base_point(const point3d &p);
// The description of current_part's selection in the "info" context, or,
// without a selected line, the model text.
void show_selection_info();
// Replaces the message of the "info" context.
void show_info(const char *text);
// Brings the status bar in step with the selection and the model: the
// selection's description, or with nothing selected the model text (its
// reference, part count, current part and size as they stand now).
void refresh_status();
// Makes the status bar follow every command: after any menu item, button
// or single-key shortcut has run, refresh_status runs once (when the main
// loop is next idle).  Installed once by the program's start.
void follow_commands_in_status();

// Moves the quality buttons, the tool selector and the Aux toggle to what
// the selected lines share.
void sync_line_buttons();

// With reload, rebuilds material_types from the preferences; then refills
// the Preferences window's material list (when that window exists).
void refresh_material_types(bool reload);

// The names of current_model's local size tables as the combo's items, or
// the one item "(none)".
void fill_grading_tables_combo(GtkWidget *combo);

// The unit names beside lengths ("mm", "cm", "in") and areas ("m2", "ft2",
// "dm2") for the preference units, translated.
const char *length_unit_label();
const char *area_unit_label();

// The status text of one selected line (see show_selection_info).  A closed
// or force-closed line running clockwise is reversed on the way.
std::string line_info_text(VPolyline *line);
// The status text of a part's selection: "%d Selected lines" for two or
// more, line_info_text for one, empty for none.
std::string selection_info_text(VCAMPart *part);

#endif
