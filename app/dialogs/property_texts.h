// The texts and choices of the part and model properties dialogs, as plain
// functions of their values: what the dialogs show is computed here and
// only written into the widgets by the handlers.
#ifndef QUENDAL_APP_PROPERTY_TEXTS_H
#define QUENDAL_APP_PROPERTY_TEXTS_H

#include <string>

#include "containers.h"
#include "point3d.h"
// part_pieces, area_unit_name and grading_system_name, shared with the
// model reports.
#include "report_figures.h"

class VPart;
class VCAMPart;

// "%5.1lf deg --> (%4.2lf,%4.2lf) ": the angle of (x, y) in degrees (0 when
// both are 0), then x and y.
std::string direction_text(double x, double y);

// The grading axis from start to end (plane only): "undefined" when it is
// shorter than 1, else the direction text of its unit vector.
std::string grading_direction_text(const point3d &start, const point3d &end);

// A nesting direction as stored (not normalised): "free" when its plane
// length is exactly 0, else its direction text.
std::string nesting_direction_text(const point3d &direction);

// "%8.4lf%s x %lg = %8.4lf%s": one piece's area (or consumption) and that of
// all pieces, in the unit factor given.
std::string part_area_text(double area, double units, double pieces);

// The area and consumption columns of a material row: "%12.4lf" and
// "%12.4lf %s" (with the unit name) in the unit factor given.
std::string material_area_text(double area, double units);
std::string material_consumption_text(double consumption, double units);

// The part next to `current` in the list (before it when back), wrapping
// around at both ends; the first part when `current` is not in the list;
// null for an empty list.
VCAMPart *neighbour_part(const col_list &parts, VCAMPart *current, bool back);

#endif
