// The attachment commands: attach two lines, attach many lines to one
// master, detach, manage (the attachment tool and its dialog), change the
// options of many attachments, and edit distances vertex by vertex (the
// distance tool and its dialog).
//
// The computations the dialogs show and apply are plain functions, tested
// without a display; the handlers only read the widgets into them.
#ifndef QUENDAL_COMMANDS_ATTACHMENTS_H
#define QUENDAL_COMMANDS_ATTACHMENTS_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "point3d.h"

class VCAMAttachment;
class VCAMGrading;
class VPolyline;
class VEditAttachmentDistanceEventHandler;

// ---- attaching -----------------------------------------------------------------

// Whether a vertex of first..last lies in the range of an attachment in
// which slave already is the slave.
bool attachment_range_taken(const VPolyline *slave, int first, int last);

// The range-pick callback of "Attach Two Lines" and the vertex-pick
// callback of "Attach Multiple Lines" (tool_pick_callback form).
void attach_two_lines_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int last,
                              void *user_data);
void attach_to_master_pick_cb(int button, int modifiers, point3d *point, void *line, int index1, int index2,
                              void *user_data);

// ---- the attachment dialog -----------------------------------------------------

// Row colours of the attachment list.
enum attachment_row_colour { ROW_BELOW_BASE, ROW_BASE, ROW_ABOVE_BASE };

struct attachment_row {
    std::string size;      // "%3.1lf", or the translated "All Sizes"
    std::string distance;  // "%10.4lf" in the user's length unit
    attachment_row_colour colour;
};

// What the dialog shows for an attachment: its rows, the row to select,
// whether the Grade button shows, and the size label's text ("" hidden).
struct attachment_view {
    double base_distance = 0;  // millimetres
    std::vector<attachment_row> rows;
    int selected_row = 0;
    bool grade_visible = false;
    std::string size_text;
};

// The table whose sizes the attachment's rows follow: its local table, else
// the global one (null without a model).
VCAMGrading *attachment_rows_table(const VCAMAttachment *attachment);
// The view of the attachment (length unit from the preferences).
attachment_view attachment_dialog_view(VCAMAttachment *attachment);

// The increments after the row's distance is set to distance_mm: the
// row's increment becomes distance_mm - base_distance, and increments never
// decrease from smaller to larger sizes (at or above the global base
// index the larger sizes are raised, below it the smaller ones lowered).
// False, nothing changed, for a row outside the increments.
bool set_attachment_row_distance(VCAMAttachment *attachment, int row, double distance_mm, double base_distance,
                                 int global_base_index);
// One zero increment per size of the table (at least one), base index the
// table's.
void grade_attachment_to_table(VCAMAttachment *attachment, const VCAMGrading *table);

// The attachment the dialog shows, when it still belongs to the current
// part; otherwise the dialog's attachment is forgotten and null answered.
VCAMAttachment *shown_attachment();
// Fills and shows the attachment dialog for the attachment, or hides it
// (null).  Without a model or part: "No part selected !".
void fill_attachment_dialog(VCAMAttachment *attachment);
// The kept dialog (null before its first use).
GtkWidget *attachment_dialog_widget();

// The local table of the options: the named one when use_local, none
// otherwise; a named table without sizes is refused (false).
bool attachment_options_table(bool use_local, const char *name, VCAMGrading **out);

// ---- changing many attachments -------------------------------------------------

// Gives every attachment in which a selected line of the current part is
// the slave the options; answers how many were changed.
int change_selected_attachments(bool freeze, bool smooth, VCAMGrading *table);
// The kept change dialog (null before its first use).
GtkWidget *change_attachment_dialog_widget();

// ---- distances -----------------------------------------------------------------

// The distance tool (made on first use).
VEditAttachmentDistanceEventHandler *attachment_distance_tool();
// Sets vertex current of the attachment's slave to distance d from the
// master and spreads distances linearly over the vertices between previous
// (when 0 or more) and current.  When previous lies outside the
// attachment's range, the spread starts from the range vertex nearest to
// it, at that vertex's real distance.  previous becomes current.
void apply_attachment_distance(VCAMAttachment *attachment, int &previous, int current, double d);
// Shows the attach distance dialog with the distance (millimetres), or
// hides it (negative, no part or no tool).
void show_attach_distance_dialog(double distance);
GtkWidget *attach_distance_dialog_widget();
// Applies the distance (millimetres) at the distance tool's current vertex
// (with the spread from its previous vertex) and records "Change
// Distance"; false, nothing done, without part, with another tool current
// or a negative distance.
bool change_attachment_distance(double d);

#endif
