// Members of VPolyline, included inside its class body: text along a curve, helical paths, hatching, fill
// patterns, cutting dashes and the five-axis tool path.
// No include guard: this file is part of one class definition.
//
// These are operations of the main program.  They report nothing: a value
// they cannot use (a spacing, step, dash length or tool thickness of 0 or so
// small that more than PATH_MAX_COUNT rows, points, copies, dashes or
// positions would be made) gives their empty result and the calling command
// shows the message.  Lengths are millimetres, plane lengths unless marked
// 3D; angles are radians.  New lines belong to the caller.

#ifndef QUENDAL_IMPORTER_BUILD

// ---- text along a curve and helical paths (polyline_text_path.cpp)

// Bends the text lines (VPolyline, laid out along x from x = 0) onto this
// curve: stretched in x so that the text is as wide as the curve is long,
// each line placed at its stretched centre and turned to the curve's
// direction there.  The text lines change; this line does not.  Nothing
// happens on a curve of fewer than 2 points.
void fitTextAlong(col_list &text) const;
// A new line circling around this one at the radius, one turn of 60 points
// for every step of length; null for fewer than 2 points, and for a step of 0
// or below or one that would make more than PATH_MAX_COUNT points.
VPolyline *helicalPath(double radius, double step) const;

// ---- hatching, fill patterns and dashes (polyline_hatch.cpp)

// Fills result (emptied first) with the straight hatch strokes of this
// closed line, rows parallel to x the distance apart, every other row from
// right to left.  Empty for an open line or a distance of 1e-6 or below.
col_list &hatch(col_list &result, double distance) const;
// One zig-zag line through the first and last crossing of every hatch row;
// null for an open line or a distance of 1e-6 or below.
VPolyline *hatchSingleLine(double distance) const;
// Fills result (emptied first) with the pieces, inside this closed line, of
// copies of the open curve repeated the distance apart across its chord.
col_list &hatchCurved(col_list &result, double distance, const VPolyline *curve) const;
// Fills result (emptied first) with copies of the pattern lines (VPolyline)
// at every point of a grid of the given spacings that lies inside this
// closed line.  The copies keep the pattern lines' own layer, flags and CAM
// values.
col_list &fillPattern(col_list &result, double horizontal, double vertical, const col_list &pattern) const;
// This line cut into dashes of the given length with uncut gaps between
// them.  The answer is one list shared by all calls: the next call empties
// it (without deleting its lines), so the caller takes the lines out first.
// Empty for a dash length of 0 or below, a negative gap, or more than
// PATH_MAX_COUNT dashes.
col_list &splitDashes(double length, double gap) const;

// ---- the five-axis tool path (polyline_five_axis.cpp)

// Places a flat tool of the thickness and length against this profile (y is
// the height; the profile runs from left to right), position after position,
// with its tilt kept within [min_a, max_a] where it can avoid the profile.
// Fills five_axis_table (path_ops.h) and answers its first entry, count its
// size, and preview (emptied first, not deleting what it held) with one new
// tool outline per position in the same order.  No positions for a profile
// of fewer than 2 points after simplification, a thickness of 0 or below, or
// one so small that more than PATH_MAX_COUNT positions could be made.
struct five_axis_entry *normal5AxisPath(double tolerance, double thickness, double min_a, double max_a,
                                        double length, int &count, col_list &preview) const;
// A parallel copy at the distance (positive on the right of the line's
// direction): simplified with the preference filter_dist, its self-crossing
// loops removed.  It keeps this line's layer, tool, elevations, thickness,
// vertical angle and tool compensation, and is closed when this line is.
// A new line owned by the caller; without points for a line of fewer than
// 2 points.
VPolyline *offsetCopy(double distance) const;

#endif
