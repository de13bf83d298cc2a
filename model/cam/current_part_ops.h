// The operations of the editing commands and canvas tools on the shell's
// current part (current_part) and its selection: moving lines between the
// part and the aux lines, joining, connecting, breaking and trimming;
// constructions along a picked stretch of a line (holes, pattern copies,
// marker strips, parallels, margins, perpendiculars, tangents, the
// pattern-alignment point); the line-visibility mask; and writing the
// grading code on every size's outline.  The members of VCAMPart that do
// the same on a given part are declared in cam_part.h.
//
// Every operation keeps the part's line lists, its outline mark and the
// attachments consistent; none pushes an undo snapshot or redraws (the
// calling command does both) and none shows a message: failure is the
// result, and the command says why.  Main program only.
#ifndef QUENDAL_MODEL_CURRENT_PART_OPS_H
#define QUENDAL_MODEL_CURRENT_PART_OPS_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "containers.h"
#include "geometry.h"

class VPolyline;

// ---- selection and line operations

// The selection becomes the visible aux lines, then the visible base lines,
// that were not selected.
void invert_selection();
// The selected base lines move to the aux lines (the selection is kept).
// False when no line moved.
bool selected_lines_to_aux();
// Fills a_copies and b_copies (emptied first; the caller owns the new
// lines) with copies of the lines of a and of b, and re-creates between the
// copies the attachments among the source lines, with their options.
void copy_lines_with_attachments(const col_list &a, const col_list &b, col_list &a_copies, col_list &b_copies);
// Joins the selected open lines end to end; true when one line is left
// selected.
bool join_selected_lines();
// One new base line through the points of the selected base lines, in the
// base's order; the selected lines go.  True when it got a point.
bool connect_selected_lines();
// Splits the line at vertex k into two lines that take its place and its
// attachments that lie wholly on one of them; the pieces become the
// selection.
void break_line_at(VPolyline *line, int k);
// Splits the selected lines at their corners (turns beyond 25 degrees);
// the pieces go to the base and become the selection.  The number made.
int break_selected_at_corners();
// Cuts the piece around pick out of the line between its crossings with the
// cutting lines; the remaining pieces take its place.  True when cut.
bool trim_line(VPolyline *line, const point3d &pick, const col_list &cutting_lines);

// ---- constructions along vertices first..last of a guide line

// Holes of the radius every spacing along the parallel at distance (to the
// left, inside a counter-clockwise line).  False for a spacing below 0.5 or
// a range of fewer than 2 vertices.
bool displace_holes(VPolyline *guide, int first, int last, double distance, double spacing, double radius);
// count copies of the clipboard lines along the parallel at distance, each
// turned to the line's direction when turn is set.
bool displace_pattern(VPolyline *guide, int first, int last, double distance, int count, bool turn);
// A marker strip of the width centred at distance inside the range (an open
// line on the parallel for width 0).
bool insert_markers(VPolyline *guide, int first, int last, double distance, double width);
// A parallel of the range at the signed distance (right of the direction).
bool add_parallel_line(VPolyline *guide, int first, int last, double distance);
// Moves the range by the distance and leaves a copy of it in place, to
// which the moved line is attached.
bool add_margin(VPolyline *guide, int first, int last, double distance);
// A line of the length perpendicular to the guide at vertex, on the side of
// side_point.
bool add_perpendicular_line(VPolyline *guide, int vertex, const point3d &side_point, double length);
// A line along the guide's direction at vertex, half_length each way.
bool add_tangent_line(VPolyline *guide, int vertex, double half_length);
// Replaces the pattern-alignment mark of the base by one at p.
void set_pattern_align_point(const point3d &p);

// ---- visibility and grading code

// Sets the visible flag of every aux and base line from the 14-bit mask.
void apply_visibility_mask(int mask);
// Writes the size code on the outline of every size, at the point of each
// outline nearest to p moved by the size's offset from the base.
void place_grading_code(const point3d &p);

#endif

#endif
