// Free functions and records of the path operations of VPolyline: the
// five-axis tool positions with their collision test and tool turning, and
// the limit on the size of a derived path.
#ifndef QUENDAL_MODEL_PATH_OPS_H
#define QUENDAL_MODEL_PATH_OPS_H

#include <vector>

#include "geometry.h"

// The most points, rows, copies, dashes or tool positions one path
// operation makes.  A step, spacing, dash length or tool thickness that would
// need more is refused: the operation answers its empty result, so that the
// command can show its message.
const double PATH_MAX_COUNT = 1e6;

// One position of the five-axis tool: the offset of the contact point from
// the profile's first point, the tilt angle A (radians; pi where no tilt
// within the limits avoids the profile) and the direction (+1 or -1).
struct five_axis_entry {
    double x;
    double y;
    double a;
    int direction;
};

// The positions of the last VPolyline::normal5AxisPath run, in order.  Every
// run starts it afresh; it grows with the path, so no position is ever lost.
extern std::vector<five_axis_entry> five_axis_table;

// The tilt A of the tool axis from p to q: 0 when they are less than 1e-6
// apart in the plane; otherwise the angle of the axis from the vertical,
// negative when its upper end lies right of its lower end.  In [-pi/2, pi/2].
double tool_segment_angle(const point3d &p, const point3d &q);

// Whether the tool outline (five points: top, contact point, contact point
// across the thickness, top across the thickness, top again) collides with
// the extended profile (n points) other than along its segment k (from
// vertex k to vertex k + 1).  Crossings with the two neighbouring segments
// within 1.5 tool widths of the segment's ends are tolerated.
bool tool_collides(int k, int n, const point3d *profile, const point3d *outline);

// Turns the tool outline about its contact point by 1, 2, ... 89 degrees,
// clockwise before counter-clockwise, until its tilt lies within
// [min_a, max_a] and it no longer collides with the profile; the outline
// becomes the first such turn and its tilt is answered.  When none is found,
// "ProfileMach: Cannot avoid collision" goes to standard error, the outline
// stays and pi is answered.
double ProfileMach(int k, double min_a, double max_a, int n, const point3d *profile, point3d *outline);

#endif
