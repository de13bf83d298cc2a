// Drawing the current part on the main canvas, and the geometric questions
// pointer interaction asks about it: which lines meet a rectangle, where the
// nearest line or vertex is (line snapping), where the nearest crossing of
// two lines is (intersection snapping).  Picking a line at a point is
// VCAMPart::pickLine, defined here too.
#ifndef QUENDAL_APP_DRAW_PART_H
#define QUENDAL_APP_DRAW_PART_H

#include "containers.h"
#include "point3d.h"

// View options of the View menu: the joins of the cutting sequence and the
// CAM decorations of the base size's lines.
extern bool show_line_sequence;
extern bool show_cam_properties;

// Draws current_part (which must exist) into the current GL frame: the base
// size's lines and the aux lines (filled), the selection in edit view, the
// grading-code mark, the text reference mark, and on request the sequence
// joins and the CAM decorations.
void draw_current_part();

// Empties `result` and fills it with the lines of current_part (aux lines,
// then base lines) that meet the rectangle of the two opposite corners; each
// is also appended to the part's selection when not selected yet.  Returns
// result.
col_list &select_lines_in_rect(col_list &result, const point3d &p0, const point3d &p1);

// The point snapped onto the nearest visible line of current_part within
// distance d (onto its nearest vertex when that lies within d / 3); p itself
// when none is near.  Selected lines count only when selected_count is set.
// The line snapped to is remembered in the part (snap_line).
point3d snap_to_lines(const point3d &p, double d, bool selected_count);

// The distance from p to the nearest crossing of two lines of current_part,
// written to out; DBL_MAX, out untouched, when no two lines cross.
double snap_to_intersection(const point3d &p, point3d &out);

#endif
