// Point generators of the geometry layer: cubic-spline resampling (the
// work area and the four functions behind point3d_array::resampleSpline),
// elliptic arcs and regular polygons, and the fall-off with which the
// neighbours of a dragged vertex follow it.
//
// The spline work area and the drag origin are module-wide and unguarded:
// they are used from the GUI thread only, one computation at a time.
#ifndef QUENDAL_MODEL_SPLINE_H
#define QUENDAL_MODEL_SPLINE_H

#include "geometry.h"

// The spline work area: for a capacity of n points, the chord lengths
// h[0..n] followed by the coefficient tables X, Y and Z, each of n + 1 rows
// of (b, c, d); 10n + 10 doubles.  Grown by spline_reserve, never shrunk.
extern double *spline_work;
extern int spline_work_capacity;

// The chord lengths h[0..capacity].
inline double *spline_chords() { return spline_work; }
// Row i of the coefficient table of coordinate axis (0 x, 1 y, 2 z): b, c, d.
inline double *spline_row(int axis, int i)
{
    return spline_work + (spline_work_capacity + 1) + 3 * (spline_work_capacity + 1) * axis + 3 * i;
}

// Makes the work area hold at least n points (the contents are not kept
// when it grows).
void spline_reserve(int n);
// Writes h[0..n-2] (and h[n-1], the closing chord, when closed) as 3D
// distances, a zero chord as 0.001; answers their sum.
double spline_chord_lengths(int n, const point3d *points, bool closed);
// The n - 1 rows of the natural (free-ended) spline.
void spline_open_coefficients(int n, const point3d *points);
// The n rows of the periodic spline, the last one closing the list.
void spline_closed_coefficients(int n, const point3d *points);

// The points of an elliptic arc or a regular polygon: centre, main axis
// vector (its length the main semi-axis), ratio of the secondary semi-axis,
// start and end angle (radians), faces (3 or more for a polygon, else a
// curve in half-degree steps).  A new list (kind 0), owned by the caller.
point3d_array *ellipse_arc_points(const point3d &centre, const point3d &axis, double ratio, double start,
                                  double end, int faces);

// The points of the dragged line as they were when the drag began; the
// move-point tool fills it on the button press, the fall-off reads it.
extern point3d_array drag_origin_points;

// Moves vertex `moved` of points to position and the vertices strictly
// between first and end along with it, weighted by their distance along
// the line; vertex first and the vertices from end on stay.  Nothing when
// points is null.
void move_point_with_falloff(int first, int moved, int end, const point3d &position, point3d *points);

#endif
