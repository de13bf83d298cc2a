// The geometric vocabulary of the model: operators on point3d, the owned
// point list point3d_array, the growable point buffer, the 4x4 transform
// matrix4 and the free functions that work on plain point lists given as a
// count and a point3d array.
//
// Coordinates are millimetres.  Unless a function says 3D, distances and
// lengths are measured in the plane (x and y); z is carried along.  Two
// points are equal when |dx| + |dy| + |dz| < 1e-6.
//
// The importer programs compile this file with QUENDAL_IMPORTER_BUILD, which
// changes the argument lists of offset_points, simplify_points and
// nearest_point_on_segment.
#ifndef QUENDAL_MODEL_GEOMETRY_H
#define QUENDAL_MODEL_GEOMETRY_H

#include <cmath>

#include "point3d.h"

// ---------------------------------------------------------------- point3d

inline point3d operator+(const point3d &a, const point3d &b) { return point3d(a.x + b.x, a.y + b.y, a.z + b.z); }
inline point3d operator-(const point3d &a, const point3d &b) { return point3d(a.x - b.x, a.y - b.y, a.z - b.z); }
inline point3d operator-(const point3d &a) { return point3d(-a.x, -a.y, -a.z); }
inline point3d operator*(const point3d &a, double k) { return point3d(a.x * k, a.y * k, a.z * k); }
inline point3d operator*(double k, const point3d &a) { return point3d(a.x * k, a.y * k, a.z * k); }
inline point3d operator/(const point3d &a, double k) { return point3d(a.x / k, a.y / k, a.z / k); }
inline point3d &operator+=(point3d &a, const point3d &b)
{
    a.x += b.x;
    a.y += b.y;
    a.z += b.z;
    return a;
}
inline point3d &operator-=(point3d &a, const point3d &b)
{
    a.x -= b.x;
    a.y -= b.y;
    a.z -= b.z;
    return a;
}

// 3D and plane dot products.
inline double dot3(const point3d &a, const point3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double dot2(const point3d &a, const point3d &b) { return a.x * b.x + a.y * b.y; }
// Plane cross product (z of the 3D cross product).
inline double cross2(const point3d &a, const point3d &b) { return a.x * b.y - a.y * b.x; }

inline double length3(const point3d &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline double length2(const point3d &v) { return std::sqrt(v.x * v.x + v.y * v.y); }
inline double distance3(const point3d &a, const point3d &b) { return length3(a - b); }
inline double distance2(const point3d &a, const point3d &b) { return length2(a - b); }

// The equality of points used throughout the system (L1 test).
inline bool points_equal(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6;
}

// A direction divided (all three components) by its plane length when that
// length is above 1e-6, else returned unchanged.
inline point3d plane_normalized(const point3d &v)
{
    double l = length2(v);
    return l > 1e-6 ? v / l : v;
}

// ---------------------------------------------------------------- point lists

// How two point lists, the first from s1 to e1 and the second from s2 to e2,
// join at their nearest ends (3D distances): 0 start to start (the first
// list reversed, then the second), 1 end to start (the first, then the
// second), 2 start to end (the second, then the first), 3 end to end (the
// second, then the first reversed); ties keep the earlier pairing.  -1 when
// the nearest ends are more than tolerance + 1e-6 apart.  skip tells whether
// they are one point (at most 1e-6 apart), given once in the joined list:
// the second list placed then starts with its next point.
int nearest_ends_pairing(const point3d &s1, const point3d &e1, const point3d &s2, const point3d &e2, double tolerance,
                         bool *skip);

// An owned list of points.  kind is a tag the drawing readers set to the
// kind of the entity the points came from; 0 otherwise.
class point3d_array {
public:
    int count;
    point3d *points;
    int kind;

    // n points, all (0, 0, 0); no array for n <= 0.
    explicit point3d_array(int n = 0, int kind = 0);
    // A copy of n points.
    point3d_array(int n, const point3d *source, int kind = 0);
    point3d_array(const point3d_array &other);
    point3d_array &operator=(const point3d_array &other);
    ~point3d_array();

    // Replaces the points by a copy of n points.
    void assign(int n, const point3d *source);

    // Joins other to this list at their nearest ends when those are at most
    // tolerance + 1e-6 apart; this list is replaced by the joined one, other
    // stays as it is.  False, nothing changed, otherwise.
    bool joinNearestEnds(const point3d_array &other, double tolerance);

    // Resamples this list along a cubic spline through its points into out,
    // whose count (the number of samples) the caller sets and whose points
    // have room for that many.  False, out untouched, when the list has fewer
    // than three distinct points.  (spline.cpp)
    bool resampleSpline(point3d_array &out, bool closed) const;
};

// A point buffer that grows by appending and knows its own capacity.
struct point_buffer {
    point3d *points = nullptr;
    int count = 0;
    int capacity = 0;

    point_buffer() = default;
    point_buffer(const point_buffer &) = delete;
    point_buffer &operator=(const point_buffer &) = delete;
    ~point_buffer() { delete[] points; }

    // Hands the array (allocated with array new) to the caller and empties
    // the buffer.
    point3d *release();
    // The same with an array of exactly count points (when there are any):
    // for arrays kept by the hundred thousand, which would otherwise each
    // keep room for 32 points.
    point3d *releaseFitted();
    void clear() { count = 0; }
};

// Appends one point, growing the buffer (at least 32 points at a time).
void point_buffer_append(point_buffer &buffer, const point3d &p);

// ---------------------------------------------------------------- matrices

// 16 doubles, row-major (element 4 * row + column).  A point is a row
// vector: x' = x*m0 + y*m4 + z*m8 + m12 and so on; the fourth column takes
// no part in transforming points.
struct matrix4 {
    double m[16];

    double &operator[](int i) { return m[i]; }
    const double &operator[](int i) const { return m[i]; }
    static matrix4 identity();
    // The move by (x, y, z).
    static matrix4 translation(double x, double y, double z = 0);
    // The turn by radians about the z axis, counter-clockwise for row
    // vectors: x' = x cos - y sin, y' = x sin + y cos.
    static matrix4 rotation_z(double radians);
    // The mirror image across the line through a and b in the plane (the
    // line through a parallel to x when a and b lie on one vertical).
    static matrix4 mirror(const point3d &a, const point3d &b);
};

// out = a * b: a point transformed by out is transformed by a first and b
// second.  out may be a or b.  Returns out.
matrix4 &matrix4_multiply(const matrix4 &a, matrix4 &out, const matrix4 &b);
// out = the inverse of m (Gauss-Jordan with row pivoting).  A singular
// matrix gives a finite result.  out may be m.  Returns out.
matrix4 &matrix4_invert(matrix4 &out, const matrix4 &m);
// The point transformed by the matrix.
point3d matrix4_transform(const matrix4 &m, const point3d &p);

// ---------------------------------------------------------------- free functions

// The crossing of segments a0-a1 and b0-b1 into out.  Ends shared within
// 1e-6 (L1) count as the crossing.
bool segment_intersection(const point3d &a0, const point3d &a1, const point3d &b0, const point3d &b1,
                          point3d &out);

// The first crossing of two open chains (closing segments not tested).
bool chain_intersection(int n1, const point3d *points1, int n2, const point3d *points2, point3d &out);

#ifndef QUENDAL_IMPORTER_BUILD
// The parallel of a line at a signed distance, on the right of the direction
// of travel for d > 0.  A new array (array new, the caller frees it); n is
// set to its length.  A line of fewer than two points gives null and n = 0.
point3d *offset_points(double d, int &n, const point3d *points, bool closed);
#else
// The importer form: no pull-back; with arc_joins, convex corners get arcs.
point3d *offset_points(double d, int &n, const point3d *points, bool closed, bool arc_joins);
#endif

// Removes self-crossing loops in place.
void remove_loops(int &n, point3d *points, bool closed);

// Removes spike vertices in place.
void filter_spikes(int &n, point3d *points, double distance, bool closed);

#ifndef QUENDAL_IMPORTER_BUILD
// Removes vertices in place whose removal keeps the line within tolerance;
// cos2_limit is the squared cosine of the sharpest turn that may go
// (0.8830222216 for 20 degrees), max_segment the length after which a
// vertex always stays (usually 1e12).
void simplify_points(int &n, point3d *points, double tolerance, double cos2_limit, double max_segment);
#else
void simplify_points(int &n, point3d *points, double tolerance, double cos2_limit);
#endif

// Drops points nearer (3D) than distance to the previous kept point.
void remove_close_points(int &n, point3d *points, bool closed, double distance);

// Half the shoelace sum: positive for a counter-clockwise list; 0 for n < 3.
double signed_area(int n, const point3d *points);

// Even-odd test in the plane over all n edges; false for n < 3.
bool point_in_polygon(const point3d &p, int n, const point3d *points);
// Whether the edge from a to b crosses the ray from q to the left, the one
// test of point_in_polygon: an edge counts when one end is below q and the
// other not, at or left of q for edges running downwards, strictly left
// otherwise.
inline bool edge_crosses_left_ray(const point3d &q, const point3d &a, const point3d &b)
{
    if ((a.y < q.y) == (b.y < q.y))
        return false;
    double x = a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y);
    return b.y < a.y ? x <= q.x : x < q.x;
}

// The plane distance from p to the nearest edge of the closed polygon
// (HUGE_VAL without points).
double distance_to_polygon_edges(const point3d &p, int n, const point3d *points);

// Whether the chain stays inside (or, inside false, outside) the closed
// polygon, looked at in eighths of each of its segments; within tolerance
// of the polygon's edges counts as either side.
bool chain_on_side(int nchain, const point3d *chain, int n, const point3d *polygon, bool inside, double tolerance);

// 3D length of the chain from vertex from to vertex to (to < 0 or >= n:
// the last vertex; the two swap when to < from).  0 for n < 2.
double chain_length(int n, const point3d *points, int from, int to);

// Per raster row r (one unit of y per row) the truncated smallest and
// largest x where the polygon crosses the row.  The arrays (last_row + 1
// entries, array new) belong to the caller.
void row_extents(int n, const point3d *points, int &first_row, int &last_row, int *&min_x, int *&max_x);

#ifndef QUENDAL_IMPORTER_BUILD
// The point of segment a-b nearest to p.  Returns out.
point3d &nearest_point_on_segment(point3d &out, const point3d &p, const point3d &a, const point3d &b);
#else
// The importer form can also hand back the parameter t of the answer.
point3d &nearest_point_on_segment(point3d &out, const point3d &p, const point3d &a, const point3d &b,
                                  double *t = nullptr);
#endif

// Plane bounding box; both z values are the first point's z; all zeros for
// n <= 0.
void bounding_box(int n, const point3d *points, point3d &min, point3d &max);

#endif
