// Grading a part: the base size of a CAM part is copied into every other
// size of a size table, scaled along the part's grading axis by the ratio
// of last lengths and across it by the ratio of toe-line lengths; the
// attachments of the base lines then correct the lines that must not simply
// stretch, masters before slaves, and every size gets its size code on the
// grading-code line.
//
// The operations that grade with a table take the table (the part's local
// table when it names one, else the document's main table) as their first
// argument.  Failures are reported by the result; data errors go to the
// log.  Main program only.
#ifndef QUENDAL_MODEL_GRADING_H
#define QUENDAL_MODEL_GRADING_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "geometry.h"

class VCAMGrading;
class VCAMPart;
class VPolyline;
class VScaledPart;

// The transform that scales by sx along the plane direction and by sy
// across it, about the origin (z unchanged).
matrix4 grading_axis_matrix(const point3d &origin, const point3d &direction, double sx, double sy);
matrix4 &grading_axis_matrix(matrix4 &out, const point3d &origin, const point3d &direction, double sx, double sy);

// Whether the table can grade: sizes generated, arrays present, step above
// 0, the base and every group inside the table and every length above 0.
// Otherwise the reason, in why when given.
bool grading_table_usable(const VCAMGrading *table, const char **why = nullptr);





// The scaling between two drawn sizes: outline b of size b against outline
// a of size a, along and across the plane direction, per unit of size
// number.  Answers the fixed centre; the factors are left as given when the
// sizes are equal.
point3d estimate_size_scale(double size_a, const VPolyline *outline_a, double size_b, const VPolyline *outline_b,
                            const point3d &direction, double &along, double &across);


#endif

#endif
