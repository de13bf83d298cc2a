// Members of VPolyline, included inside its class body: cut leads, tool offset, splicing, walking, crossings,
// smoothing, notches, corners, size-code marks, trimming, closing and pair
// nesting.
// No include guard: this file is part of one class definition.
//
// Every operation here reports nothing: on bad or degenerate input it
// answers false, null or an empty result and leaves the line as it was; the
// calling command shows the message.  Lengths are millimetres, measured in
// the plane unless marked 3D; angles are radians.

// ---- the operations of both builds

// Tool-compensation parallel in place at a signed distance: positive lies
// outside a counter-clockwise closed line (on the right of the direction of
// travel).  Spikes are filtered, the line simplified, offset, cleared of
// self-crossing loops and filtered again.  (polyline_leads.cpp)
void offset(double distance);
// Replaces the vertices strictly between first and last (0 <= first < last
// < npts) by the n points; a replacement end point equal to vertex first or
// vertex last is left out.  Nothing for n <= 0.  (polyline_leads.cpp)
void splice(int first, int last, int n, const point3d *replacement);
// The point at a signed plane arc distance from vertex i: forwards for a
// distance >= 0, backwards for a negative one, never across the closing
// segment.  index gets the vertex at or after the point (forwards) or at or
// before it (backwards).  False when the walk leaves the line.
// (polyline_leads.cpp)
bool walk(int i, double distance, int &index, point3d &point) const;
// The length along the line up to p lying on the segment that ends at
// vertex k (0: the closing segment).  A closed line is measured from its
// last vertex, over the closing segment first.  (polyline_leads.cpp)
double lengthTo(int k, const point3d &p) const;
// Fills result (emptied first; the caller owns and frees its line_crossing
// records, see delete_crossings) with the crossings of this line with every
// other line of lines (VPolyline), sorted by distance along this line, ties
// in the order found.  Answers result.  (polyline_crossings.cpp)
col_list &crossings(col_list &result, const col_list &lines) const;
// Every point transformed by the matrix (row vectors).
// (polyline_crossings.cpp)
void transform(const matrix4 &m);
// Whether the closed line is a circle within tolerance of the radius of its
// area, around its bounding-box centre; a clockwise line is turned
// counter-clockwise on the way.  radius and centre are written on success.
// (polyline_crossings.cpp)
bool fitCircle(double tolerance, double &radius, point3d &centre);
#ifndef QUENDAL_IMPORTER_BUILD
// The same test leaving the line as it is (for the commands that only look,
// such as selecting holes).  (polyline_crossings.cpp)
bool isCircle(double tolerance, double &radius, point3d &centre) const;
#endif
// Whether this line lies outside other: its first point is not inside other
// and the two lines (closing segments included) do not cross.
// (polyline_crossings.cpp)
bool isOutside(const VPolyline *other) const;

#ifndef QUENDAL_IMPORTER_BUILD

// ---- cut leads (polyline_leads.cpp); lead points carry z = LEAD_POINT_Z

// The signed area of the line without the lead points at its two ends.
double areaWithoutLeads() const;
// A 16-point arc before the first point (entry) or after the last (exit):
// signed radius (its sign picks the side), sweep (> 0), direction of the
// lead (zero: along the end segment), normalised in the caller's variable.
// A closed line is opened first (its first point repeated at the end) and
// flagged LINE_FORCED_CLOSED.
void addArcEntry(double radius, double sweep, point3d &direction);
void addArcExit(double radius, double sweep, point3d &direction);
// Continues the cut past the closing point along the contour (length > 0)
// or shortens its end (length < 0).
void addOvercut(double length);
// One straight lead point at a signed distance from the line of the end
// segment, at an angle to it (0: its straight extension).
void addObliqueEntry(double length, double angle);
void addObliqueExit(double length, double angle);
// Drops the lead points at both ends; a contour whose ends then meet is
// flagged closed again (its repeated end point stays).
void removeLeads();

// ---- smoothing, notches, corners, size-code marks (polyline_marks.cpp)

// Smooths the vertices start..end through a cubic spline (strength 1
// normal, larger smoother).
void smoothRange(int start, int end, int strength);
// Smooths the whole line (periodic for a closed line).
void smooth();
// A V notch of the given width and depth (to the right of the line) at a
// vertex; its three corners rounded with radius when radius > 0.1, else
// frozen for grading.
void addNotch(int vertex, double width, double depth, double radius);
// Replaces the corner at a vertex by a frozen arc of that radius tangent to
// both sides.
void roundCorner(int vertex, double radius);
// Takes the size-code mark points (z = SIZE_MARK_Z) around a vertex out.
void removeSizeCode(int vertex, double size);
// Writes the mark of a size's last digit around a vertex; its holes and
// dots become circle lines of part.
void addSizeCode(int vertex, double size, class VScaledPart *part);

// ---- trimming, extending and closing (polyline_trim.cpp)

// Joins other at the nearest ends when they are at most twice the
// preference close_dist apart; other is not changed but its attachments
// move here.
bool join(VPolyline *other);
// The plane distance from ref to the crossing of the two lines nearest to
// it, the crossing in out; DBL_MAX (out untouched) when they do not cross.
double nearestCrossing(const point3d &ref, const VPolyline *other, point3d &out) const;
// Extends the open end (0 or npts - 1) along its end segment up to the
// nearest of the lines (VPolyline), at most 1000 mm away.
bool extendToLines(int end, const col_list &lines);
// Fills result (emptied first) with 0, 1 or 2 new lines: this line without
// the piece around pick that lies between its crossings with the lines.
// The caller owns the new lines.  This line is not changed.
col_list &trim(col_list &result, const point3d &pick, const col_list &lines) const;
// Closes this open line with the part of border between their crossings,
// on the side that puts pick inside.
bool closeWithBorder(const point3d &pick, VPolyline *border);
// Closes this open line with its mirror image about the chord from its
// first to its last point.
bool closeWithMirror();

// ---- pair self-nesting (polyline_nest.cpp)

// Places two copies of this closed outline tightly together (side by side
// or one turned by 180 degrees); first and second get the placements of the
// copies and a new closed line (layer 6, owned by the caller) their joined
// outline.  A contour opened by a cut lead counts as closed.  Null, the
// matrices untouched, for an open line, fewer than 3 points or no area.  A clockwise line is reversed first.
VPolyline *nestPair(matrix4 &first, matrix4 &second);
// Replaces the narrow inlets of a closed line by straight chords at most
// width (or an eighth of the bounding-box diagonal) long, keeping the
// bounding box.
void bridgeConcavities(double width);

#endif
