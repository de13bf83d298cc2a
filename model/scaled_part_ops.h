// Line tests and measures shared by the operations of a graded size
// (scaled_part_ops.cpp, scaled_part_nesting.cpp).  Main program only.
#ifndef QUENDAL_MODEL_SCALED_PART_OPS_H
#define QUENDAL_MODEL_SCALED_PART_OPS_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "geometry.h"

class VPolyline;

// The line lies outside the other: its first point is not inside the other
// and the two do not cross, closing segments included; true when either
// has no points.
bool line_is_outside(const VPolyline *line, const VPolyline *other);
// Whether a closed line of more than three points is a circle within the
// tolerance; its radius and centre.  A clockwise line is turned.
bool line_fits_circle(VPolyline *line, double tolerance, double &radius, point3d &centre);
// Every point of the line transformed by the matrix.
void transform_line(VPolyline *line, const matrix4 &m);
// The material used by one piece: the larger of the piece area and half the
// pair envelope's area, corrected by the material type of that name (else by
// the default type "*"; without it, uncorrected after a log line).
double material_consumption(double piece_area, double envelope_area, const char *type_name);

#endif

#endif
