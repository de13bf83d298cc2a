// Notch splicing and stencil trimming of the design importer: plain
// functions over point chains (point3d_array) and the lines of one size.
//
// Tolerances, millimetres, measured in the plane (z is carried along):
//   0.1  a notch end lying on a line, equal end points
//   0.2  a point lying on a region's outline
//   1.0  the walking step along a segment when a region's edge is looked for
// A notch whose ends lie more than seven eighths of the line's point count
// apart crosses the line's start.
#ifndef QUENDAL_ARVESK_NOTCH_SPLICING_H
#define QUENDAL_ARVESK_NOTCH_SPLICING_H

#include <memory>
#include <vector>

#include "containers.h"
#include "geometry.h"
#include "part.h"
#include "polyline.h"

const double NOTCH_END_TOLERANCE = 0.1;
const double OUTLINE_TOLERANCE = 0.2;
const double CARRIER_STEP = 1.0;

// p lies inside the polygon of n points or within 0.2 of one of its sides
// (the closing side included).
bool point_on_outline(const point3d &p, int n, const point3d *points);

// The stretch of the first of lines that lies on region: lines (a list of
// point3d_array, owned by the caller) is cleaned first (cut lines,
// normalised, open ones dropped unless they close); the first chain is
// walked from its start: the answer begins at its first point on the region
// (or the first 1-unit step that enters it) and ends at the first step that
// leaves it.  A new chain, or null when the region has at most 2 points or
// no chain is left.  work_left, when given, bounds the work (the region's
// edges and index nodes, the carrier's segments and points looked at, the
// work a stencil group may take); the work done is taken from it, and once
// it is spent the answer is null.
point3d_array *trim_carrier(const point3d_array *region, col_list *lines, long *work_left = nullptr);

// The two steps of trim_carrier, for carriers that serve many regions:
// clean_carriers cleans the lines as above (its work taken from work_left)
// and answers their first chain, or null when none is left or the work is
// spent; trim_cleaned_carrier walks that chain over one region (indexing
// it for that region alone: a carrier that serves many is indexed once, see
// index_carriers).
const point3d_array *clean_carriers(col_list *lines, long *work_left = nullptr);
point3d_array *trim_cleaned_carrier(const point3d_array *region, const point3d_array *carrier,
                                    long *work_left = nullptr);

// The segments of a cleaned carrier (segment k runs from point k - 1 to
// point k) in a tree of boxes over runs of consecutive segments, in the
// carrier's order, built once for all the regions the carrier serves: a
// region's walk looks only at the segments that can reach the region's
// box.  The carrier stays its owner's and must outlive the index.
class carrier_index {
public:
    explicit carrier_index(const point3d_array *carrier);

    const point3d_array *carrier() const { return carrier_; }
    // The segments and nodes looked at to build the index.
    long work() const { return build_work_; }

    // A box in the plane; a point with a coordinate that is not a number
    // lies in none.
    struct box {
        double x0, y0, x1, y1;
    };
    // The first segment from `from` on whose box (of its two ends, ends
    // that are not numbers left out) meets b; 0 when there is none.  The
    // segments and nodes looked at are added to work.
    int next_meeting(int from, const box &b, long &work) const;

private:
    box segment_box(int k) const;
    int search(int node, int lo, int hi, int from, const box &b, long &work) const;

    const point3d_array *carrier_;
    int segments_ = 0, leaves_ = 0;
    std::vector<box> nodes_;  // node 1 the root, node i's children 2i and 2i + 1
    long build_work_ = 0;
};

// clean_carriers, then the index of the first chain (its work taken from
// work_left too); null when no chain is left or the work is spent.
std::unique_ptr<carrier_index> index_carriers(col_list *lines, long *work_left = nullptr);

// trim_cleaned_carrier on an indexed carrier: the very same answer, but the
// walk starts at the first segment that can reach the region's box (grown
// by the outline tolerance) and jumps from where the carrier leaves the box
// to where it comes back, so that a region looks only at the carrier near
// it; the inside test of each carrier point is carried along from the
// previous point by the edges the segment between them crosses.
point3d_array *trim_indexed_carrier(const point3d_array *region, const carrier_index &carrier,
                                    long *work_left = nullptr);

// Removes (and deletes) every line of the size whose two ends are the ends
// of a notch, then splices each notch into the first line that carries both
// its ends, in place of the stretch between them; the spliced line replaces
// the old one at the end of the size's lines.  A notch whose points already
// run along a longer line is emptied.  notches: point3d_array, owned by the
// caller.
void splice_notches(col_list *notches, VScaledPart *size);

// The index of the first segment of the line that p lies on (within 0.1,
// inside the segment); for a closed line the closing segment is tested last
// and gives npts - 1.  -1 when p lies on no segment.
int locate_on_polyline(const VPolyline *line, const point3d &p);

// The notch's first and last points are within 0.1 of two points of the
// line that are m - 1 indexes apart (circularly), m the notch's count, in
// either order.
bool notch_already_contained(const point3d_array *notch, const VPolyline *line);

// A new line: the line's points 0..a (none for a < 0), all the notch's
// points, then the line's points b + 1 to the end; with the line's layer,
// closed bits and tool.
VPolyline *splice_points(const VPolyline *line, const point3d_array *notch, int a, int b);

// The chain's ends are the line's ends (within 0.1), in either order; false
// for a chain or a line without points.
bool same_end_points(const point3d_array *chain, const VPolyline *line);

// Reverses the order of the n points in place.
void reverse_point_array(int n, point3d *points);

#endif
