// Geometry helpers of the importer programs: tests between lines and
// points, end extensions, point-order changes and the affine point
// transform.  Lengths are millimetres; two points are equal when the sum of
// the absolute differences of x, y and z is below 1e-6 unless a function
// says otherwise.
//
// The VPolyline members of this set are declared in polyline.h (importer
// build) and defined in polyline_helpers.cpp:
//   extendEnds(d)          with at least 2 points, the first and the last
//                          point moved outwards along their end segments by
//                          d, measured in the plane, z unchanged; an end
//                          whose segment has no plane length stays
//   boundingBox(min, max)  both corners start at the first point (z too); x
//                          and y widen over all points; zeros when empty
//   containsPoint(p)       closed line of more than 2 points: even-odd test
//                          in the plane; false otherwise
//   containsLine(other)    more than 2 points, every point of other inside
//                          and the two lines do not cross
//   isOutsideOf(other)     has points, its first point is not inside other
//                          (point_in_polygon) and the lines do not cross
//   crossesSegment(a,b,o)  some segment (the closing one too when closed)
//                          crosses a-b; o gets the crossing
//   passesThrough(p)       p lies on a segment (closing one when closed):
//                          within its x and y ranges and collinear
//   liesOn(other)          every point passes through other
//   hasProperty(id), addProperty(id)  the property list (no repeats)
//   appendPoints(other)    this line's points, then other's
//   prependPoints(other)   other's points, then this line's
//   rotateStart(i)         points from i to the end, then those before i
//   startAtRightmost()     a closed line of more than 2 points reordered
//                          from its rightmost vertex (ties: larger y), the
//                          rest reversed: for a contour drawn out and back
//                          the first half is the way back
//   cutAwayInside(closed)  drops the stretches inside the closed line
//   spliceNear(other)      a detour of radius 1 out to other's second point
//                          at other's first point
//   dump()                 the points to the log
// Two lines cross when a segment of one crosses a segment of the other; the
// closing segment of a closed line of more than 2 points counts.
#ifndef QUENDAL_IMPORTER_POLYLINE_HELPERS_H
#define QUENDAL_IMPORTER_POLYLINE_HELPERS_H

#include "geometry.h"
#include "polyline.h"

class VScaledPart;

// p transformed by M as a row vector (the fourth column unused).
point3d matrix4_apply(const matrix4 &m, const point3d &p);
// Every point of the chains transformed by M (chains: col_list of
// point3d_array).
void transform_chains(const matrix4 &m, col_list *chains);

// The plane cross product of p - a and q - a is below 1e-6 in absolute value.
bool points_collinear(const point3d &a, const point3d &p, const point3d &q);

// Where the polygon (closing edge included) crosses the horizontal line y:
// the smallest and largest crossing x truncated toward zero; an edge whose
// ends differ by less than 1e-6 in y adds both ends; both 0 when nothing
// crosses.
void row_extent(double y, int n, const point3d *points, int &min_x, int &max_x);

// The 3D length of a closed chain the other way round between two indexes
// (to < 0: the last point): from the larger index to the last point, the
// closing segment and from the first point to the smaller index.  0 for
// fewer than 2 points.
double chain_length_around(int n, const point3d *points, int from, int to);

// Cuts the chain to the loop at its first self-crossing (the crossing
// appended when it is neither new end).  True when a crossing was found, or
// without one when the ends lie nearer than tolerance in the plane; false
// and nothing changed for fewer than 4 points.
bool close_at_self_crossing(int &n, point3d *points, double tolerance);

// Moves the first point away from the second by distance (3D direction,
// nothing when they coincide); with at least 3 points the last point
// likewise away from the one before it.
void extend_point_ends(double distance, int n, point3d *points);

// Whether two lines cross (see above); out gets a crossing.
bool lines_cross(const VPolyline *a, const VPolyline *b, point3d *out = nullptr);

// Removes every line of the size that repeats a later line (same layer,
// flags and point count, every point within 1e-6 in the plane, same
// order): the later copy stays.
void remove_duplicate_lines(VScaledPart *size);

// A hash of values taken in turn (splitmix64's finish over each): the keys
// of the importers' tables of places and lines.
unsigned long long hash_combine(unsigned long long h, unsigned long long v);

#endif
