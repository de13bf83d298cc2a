// Marks and constructions along a selected line: marker strips, single
// holes, rows of holes, copies of the clipboard lines (a pattern), V
// notches, and parallel, perpendicular and tangent lines.  The handlers
// (callbacks.h, mark_dialogs.h) open the dialogs and prompts and arm the
// canvas tools; the pick callbacks below do the work and end with one undo
// step; the plain checks and counts are here for the tests.
//
// Tools: the single hole arms a VPointerEventHandler.  The other commands
// arm the line-range tool (make_edit_line_tool: markers, hole rows,
// pattern, both parallels) or the vertex tool (make_edit_point_tool:
// notch, perpendicular, tangent) through arm_tool.  The callbacks expect (line, first,
// second) from the line-range tool and (line, vertex, previous button) from
// the vertex tool, acting on the press (previous button 0).
#ifndef QUENDAL_COMMANDS_MARKS_H
#define QUENDAL_COMMANDS_MARKS_H

#include "command_frame.h"

class VPolyline;

// The values handed to the armed tools (mm); they live for the run.
struct marker_values {
    double distance, width;
};
struct hole_values {
    double diameter;
};
struct holes_row_values {
    double distance, spacing, diameter;
};
struct pattern_values {
    double quantity;  // whole number; below 1: the spacing decides the count
    double spacing, distance;
    double rotate;    // 0 or 1
};
struct notch_values {
    double width, depth;  // depth negative for an inside notch
    double radius;        // round-corner distance; 0 keeps the corners sharp
};

// The most copies (or holes) one pick may place: a spacing that would give
// more is refused with "Invalid spacing !".
const int max_copies_per_pick = 10000;
// The largest single-hole diameter (mm).
const double max_hole_diameter = 500;

// The kept dialogs (null until first opened).
extern GtkWidget *marker_dialog;
extern GtkWidget *holes_dialog;
extern GtkWidget *pattern_dialog;
extern GtkWidget *notch_dialog;
extern GtkWidget *parallel_dialog;

// The values the armed tools use, from the last accepted dialog or prompt.
extern marker_values marker_tool_values;
extern hole_values hole_tool_values;
extern holes_row_values holes_tool_values;
extern pattern_values pattern_tool_values;
extern notch_values notch_tool_values;
extern double parallel_signed_distance;
extern double perpendicular_length;  // initially 1 mm
extern double tangent_length;        // initially 1 mm

// ---- checks of the dialog and prompt values (mm): null when accepted,
// else the (untranslated) message.
const char *check_marker_values(double distance, double width);
const char *check_holes_values(double distance, double spacing, double diameter);
const char *check_pattern_values(double quantity, double spacing, double distance);
const char *check_notch_values(double width, double depth, double radius);
const char *check_hole_diameter(double diameter);
const char *check_parallel_distance(double distance);

// ---- ranges of a pick

// The chain length of vertices first..last of the line; last == npts (or
// anything beyond the last vertex) means the whole line, with its closing
// segment when the line is closed.  No vertex past the last point is read.
double pick_range_length(const VPolyline *line, int first, int last);
// Whether first..last is the whole line as the hole and pattern picks pass
// it (0..npts).
bool is_whole_line_range(const VPolyline *line, int first, int last);
// The number of copies a pattern pick places along first..last (see
// displace_pattern_pick_cb), or 0 when the spacing is refused ("Invalid
// spacing !": below 1e-6, or more than max_copies_per_pick copies).
int pattern_copy_count(const VPolyline *line, int first, int last, double quantity, double spacing);
// Whether a row of holes every spacing along first..last at distance stays
// within max_copies_per_pick holes.
bool hole_row_bounded(const VPolyline *line, int first, int last, double distance, double spacing);

// The side of the click from the line for a parallel through a point: -1
// left of the nearest segment's direction, +1 right, 0 on the line (within
// 1e-6) or for a line without points.  *plane_distance (when given) gets
// the click's plane distance to the line.
int click_side(const VPolyline *line, const point3d &click, double *plane_distance);

// ---- pick callbacks (pick_callback signature, command_frame.h)

// Pointer tool: one hole of user_data's hole_values at the click ("Hole").
void add_hole_pick_cb(int button, int modifiers, point3d *point, void *object, int index1, int index2,
                      void *user_data);
// Line-range tools: (line, first, second); user data as named.
void insert_markers_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                            void *user_data);  // marker_values, "Marker"
void displace_holes_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                            void *user_data);  // holes_row_values, "Displace Holes"
void displace_pattern_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                              void *user_data);  // pattern_values, "Displace pattern"
// The signed distance (double, mm), or null for a parallel through the
// clicked point ("Parallel").
void parallel_line_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                           void *user_data);
// Vertex tools: (line, vertex, previous button).
void insert_notch_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                          void *user_data);  // notch_values, "Notch"
// The length (double, mm): the perpendicular's ("Perpendicular"), the
// whole tangent's ("Tangent").
void perpendicular_line_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                                void *user_data);
void tangent_line_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                          void *user_data);

// ---- a dialog's length field

// A length the opening command put into a spin button: the stored
// millimetres, and the value shown.  The spin button's bounds are widened
// to show a stored value that lies outside them, and reading the field
// back gives the stored value itself unless the user changed the field, so
// that the bounds never change a stored preference by themselves.
struct shown_length {
    double mm = 0;
    double shown = 0;
};
void show_length(GtkWidget *spin, double mm, shown_length &kept);
double read_length(GtkWidget *spin, const shown_length &kept);

#endif
