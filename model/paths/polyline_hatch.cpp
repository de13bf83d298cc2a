// Lines derived from a closed line for decoration and engraving (straight,
// zig-zag and curved hatching, fill patterns), and the dashes into which a
// cutting line is split so that the part stays held in its sheet.
#include <algorithm>
#include <cmath>
#include <vector>

#include "line_ops.h"
#include "path_ops.h"
#include "polyline.h"

namespace {

// A new line of the points with the layer and tool of its source.
VPolyline *derived_line(const VPolyline *source, int n, const point3d *p)
{
    // The caller or the list it is appended to takes over the new line. n may be 0, as
    // hatchSingleLine passes an empty zigzag when no row crosses twice.
    VPolyline *line = new VPolyline(source->layer, n, p);
    line->flags = (line->flags & ~LINE_TOOL_MASK) | source->tool();
    return line;
}

// The crossings of a list as a vector, in list order; the records are freed
// and the list emptied.
std::vector<line_crossing> take_crossings(col_list &list)
{
    // The records are copied by value before delete_crossings frees them, so callers can keep the
    // result without cleaning up.
    std::vector<line_crossing> out;
    out.reserve(list.count);
    col_node *node = list.first;
    for (int k = 0; k < list.count; ++k, node = node->next)
        out.push_back(*static_cast<line_crossing *>(node->data));
    delete_crossings(list);
    return out;
}

// The hatch rows of a closed line: count and position.
struct hatch_rows {
    int count = 0;
    double centre = 0;
    double distance = 0;
    double xmin = 0, xmax = 0;

    // count / 2 is an integer division. With centre 10 and distance 2, 5 rows lie at 6, 8, 10, 12,
    // 14, while 4 rows lie at 6, 8, 10, 12, half a distance below the middle.
    double y(int i) const { return centre + (i - count / 2) * distance; }
};

// False when the line cannot be hatched at that distance: open, a distance
// of 1e-6 or below, or more rows than a path may have.
bool plan_rows(const VPolyline *line, double distance, hatch_rows &rows)
{
    if (!line->isClosed() || !line->points || line->npts < 2 || !(distance > 1e-6))
        return false;
    point3d lo, hi;
    bounding_box(line->npts, line->points, lo, hi);
    // Rounds to the nearest whole number of rows: a height of 10 at distance 3 gives 3 rows, and a
    // height below half the distance gives none.
    double count = std::floor((hi.y - lo.y) / distance + 0.5);
    // Tested while still a double, because converting a value beyond the range of int is
    // undefined; the negated form turns NaN away too.
    if (!(count <= PATH_MAX_COUNT))
        return false;
    rows.count = static_cast<int>(count);
    rows.centre = (lo.y + hi.y) / 2;
    rows.distance = distance;
    rows.xmin = lo.x;
    rows.xmax = hi.x;
    return true;
}

// The crossings of row i with the line, from left to right.  row is the
// temporary two-point line reused for every row.
std::vector<line_crossing> row_crossings(const hatch_rows &rows, int i, VPolyline &row, const col_list &target)
{
    double y = rows.y(i);
    // The row reaches 1 beyond the outline on both sides, so that a crossing at its extreme left
    // or right does not fall on an end of the row.
    row.points[0] = point3d(rows.xmin - 1, y, 0);
    row.points[1] = point3d(rows.xmax + 1, y, 0);
    col_list found(0);
    row.crossings(found, target);
    return take_crossings(found);
}

// The temporary row line: an open two-point line on layer 6.
VPolyline *new_row_line()
{
    // Placeholder ends; row_crossings sets both points before each use. The caller deletes the
    // line.
    const point3d ends[2] = {point3d(0, 0, 0), point3d(1e6, 0, 0)};
    VPolyline *row = new VPolyline(LINE_NOT_CUTTABLE, 2, ends);
    row->flags &= ~LINE_CLOSED_BITS;
    row->save_flag = 0;
    return row;
}

}  // namespace

// ---------------------------------------------------------------- hatching

col_list &VPolyline::hatch(col_list &result, double distance) const
{
    result.clear();
    hatch_rows rows;
    if (!plan_rows(this, distance, rows))
        return result;
    // crossings takes a list of non-const lines, hence the cast; the outline itself is just read.
    col_list target(0);
    target.append(const_cast<VPolyline *>(this));
    VPolyline *row = new_row_line();
    for (int i = 0; i < rows.count; ++i) {
        std::vector<line_crossing> c = row_crossings(rows, i, *row, target);
        // k + 1 < size instead of k < size - 1, which would wrap round for an empty vector.
        for (size_t k = 0; k + 1 < c.size();) {
            const point3d &a = c[k].point;
            const point3d &b = c[k + 1].point;
            // Crossings are not simply paired off, since a row touching a corner can add an odd
            // one. The midpoint decides: with crossings at 0, 2 and 8 and the outline between 2
            // and 8, the stretch 0 to 2 fails, one crossing is skipped, and 2 to 8 becomes the
            // stroke.
            if (point_in_polygon((a + b) / 2, npts, points)) {
                point3d stroke[2] = {a, b};
                // Odd rows run from right to left, so the next stroke starts on the side where the
                // row before ended.
                if (i % 2)
                    std::swap(stroke[0], stroke[1]);
                result.append(derived_line(this, 2, stroke));
                k += 2;
            } else {
                k += 1;
            }
        }
    }
    delete row;
    return result;
}

// Takes the outermost two crossings of each row and links the rows at their ends, so on a concave
// outline the line also runs across the gaps. A refused hatching answers nullptr; rows without two
// crossings leave a line without points.
VPolyline *VPolyline::hatchSingleLine(double distance) const
{
    hatch_rows rows;
    if (!plan_rows(this, distance, rows))
        return nullptr;
    col_list target(0);
    target.append(const_cast<VPolyline *>(this));
    VPolyline *row = new_row_line();
    std::vector<point3d> zigzag;
    for (int i = 0; i < rows.count; ++i) {
        std::vector<line_crossing> c = row_crossings(rows, i, *row, target);
        if (c.size() < 2)
            continue;
        // The direction follows the row number, not the number of rows drawn, so a skipped row
        // does not change the direction of those after it.
        if (i % 2 == 0) {
            zigzag.push_back(c.front().point);
            zigzag.push_back(c.back().point);
        } else {
            zigzag.push_back(c.back().point);
            zigzag.push_back(c.front().point);
        }
    }
    delete row;
    return derived_line(this, static_cast<int>(zigzag.size()), zigzag.data());
}

col_list &VPolyline::hatchCurved(col_list &result, double distance, const VPolyline *curve) const
{
    result.clear();
    if (!isClosed() || !points || npts < 2 || !(distance > 1e-6))
        return result;
    if (!curve || curve->isClosed() || !curve->points || curve->npts < 2)
        return result;
    const point3d chord = curve->points[curve->npts - 1] - curve->points[0];
    const double chord_length = length3(chord);
    // A curve whose ends meet has no chord, and so no direction in which to space its copies.
    if (chord_length < 1e-6)
        return result;
    // The step between copies, at right angles to the chord: for a chord of (10, 0) and a distance
    // of 2 it is (0, 2).
    const point3d across = point3d(-chord.y, chord.x, 0) * (distance / chord_length);

    point3d lo, hi;
    bounding_box(npts, points, lo, hi);
    // Enough copies to reach a full diagonal to either side, whichever way the chord points. A
    // diagonal of 50 at distance 5 gives 20 copies, with offsets from -10 to 9 steps.
    const double copies = std::floor(2 * distance2(lo, hi) / distance);
    if (!(copies <= PATH_MAX_COUNT))
        return result;
    const int n = static_cast<int>(copies);
    point3d curve_lo, curve_hi;
    bounding_box(curve->npts, curve->points, curve_lo, curve_hi);
    // Brings the centre of the curve's box onto the centre of the outline's box; the copies are
    // then spread to both sides of it.
    const point3d centring = (lo + hi) / 2 - (curve_lo + curve_hi) / 2;

    col_list target(0);
    target.append(const_cast<VPolyline *>(this));
    // One working copy serves all positions. Its points are set from the original curve each time,
    // so rounding errors do not build up from copy to copy.
    VPolyline *copy = new VPolyline();
    *copy = *curve;
    copy->save_flag = 0;
    const int m = copy->npts;
    std::vector<point3d> piece;
    for (int i = 0; i < n; ++i) {
        const point3d shift = centring + across * (i - n / 2);
        for (int j = 0; j < m; ++j)
            copy->points[j] = curve->points[j] + shift;
        col_list found(0);
        copy->crossings(found, target);
        std::vector<line_crossing> c = take_crossings(found);
        for (size_t k = 0; k + 1 < c.size();) {
            const line_crossing &first = c[k];
            const line_crossing &second = c[k + 1];
            const int from = first.segment, to = second.segment;
            // Equal segments mean that no curve vertex lies between the two crossings. Otherwise
            // the first vertex after the first crossing is tested in place of the whole stretch.
            bool keep = from == to || (from >= 0 && from < m && point_in_polygon(copy->points[from], npts, points));
            if (!keep) {
                k += 1;
                continue;
            }
            piece.clear();
            piece.push_back(first.point);
            // Adds the curve's vertices between the crossings, so the piece keeps its bends: with
            // from = 2 and to = 5 these are 2, 3 and 4.
            for (int j = std::max(from, 0); j < to && j < m; ++j)
                piece.push_back(copy->points[j]);
            piece.push_back(second.point);
            result.append(derived_line(this, static_cast<int>(piece.size()), piece.data()));
            k += 2;
        }
    }
    delete copy;
    return result;
}

// ---------------------------------------------------------------- fill pattern

col_list &VPolyline::fillPattern(col_list &result, double horizontal, double vertical, const col_list &pattern) const
{
    result.clear();
    if (!isClosed() || !points || npts < 2 || pattern.count == 0 || !(horizontal > 1e-6) || !(vertical > 1e-6))
        return result;

    // The pattern's reference point: the centre of the joint bounding box,
    // z of the first pattern line's first point.
    point3d ref;
    bool any = false;
    point3d joint_lo, joint_hi;
    col_node *node = pattern.first;
    for (int k = 0; k < pattern.count; ++k, node = node->next) {
        const VPolyline *l = static_cast<const VPolyline *>(node->data);
        if (!l || !l->points || l->npts <= 0)
            continue;
        point3d lo, hi;
        bounding_box(l->npts, l->points, lo, hi);
        // The first usable line starts the box; starting from default points instead would pull
        // the origin into it.
        if (!any) {
            joint_lo = lo;
            joint_hi = hi;
            any = true;
        } else {
            joint_lo.x = std::min(joint_lo.x, lo.x);
            joint_lo.y = std::min(joint_lo.y, lo.y);
            joint_hi.x = std::max(joint_hi.x, hi.x);
            joint_hi.y = std::max(joint_hi.y, hi.y);
        }
    }
    if (any)
        ref = point3d((joint_lo.x + joint_hi.x) / 2, (joint_lo.y + joint_hi.y) / 2, 0);
    const VPolyline *first_line = static_cast<const VPolyline *>(pattern.first->data);
    // As the grid points have z 0, subtracting this height puts the first point of the first
    // pattern line at z 0 and keeps the height differences between the lines.
    if (first_line && first_line->points && first_line->npts > 0)
        ref.z = first_line->points[0].z;

    point3d lo, hi;
    bounding_box(npts, points, lo, hi);
    // Rounded as the hatch rows are: a width of 25 with a spacing of 10 gives 3 columns, at cx -
    // 10, cx and cx + 10.
    const double columns = std::floor((hi.x - lo.x) / horizontal + 0.5);
    const double rows = std::floor((hi.y - lo.y) / vertical + 0.5);
    if (!(columns * rows <= PATH_MAX_COUNT))
        return result;
    const int nx = static_cast<int>(columns), ny = static_cast<int>(rows);
    const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;

    // The grid points inside, row by row; refused when the copies would run
    // away.
    std::vector<point3d> inside;
    for (int i = 0; i < ny; ++i)
        for (int j = 0; j < nx; ++j) {
            point3d g(cx + (j - nx / 2) * horizontal, cy + (i - ny / 2) * vertical, 0);
            // The grid point alone decides; the copy placed there is not clipped and may reach
            // beyond the outline.
            if (point_in_polygon(g, npts, points))
                inside.push_back(g);
        }
    // Counted before the first copy is made, so a refusal gives an empty result and not a partial
    // one: 300000 places with 4 pattern lines would make 1.2 million.
    if (!(static_cast<double>(inside.size()) * pattern.count <= PATH_MAX_COUNT))
        return result;

    for (const point3d &g : inside) {
        const point3d shift = g - ref;
        node = pattern.first;
        for (int k = 0; k < pattern.count; ++k, node = node->next) {
            const VPolyline *l = static_cast<const VPolyline *>(node->data);
            if (!l)
                continue;
            // Copied from the pattern line and not made by derived_line, so the layer and tool are
            // not taken from the outline.
            VPolyline *copy = new VPolyline();
            *copy = *l;
            for (int j = 0; j < copy->npts; ++j)
                copy->points[j] += shift;
            result.append(copy);
        }
    }
    return result;
}

// ---------------------------------------------------------------- dashes

col_list &VPolyline::splitDashes(double length, double gap) const
{
    // One list is shared by all calls: the next call on any line empties it, so the caller has to
    // finish with the dashes first.
    static col_list dashes(0);
    dashes.clear();
    // A gap of 0 is allowed, but a length of 0 would keep the loop below from ever moving on.
    if (!points || npts < 2 || !(length > 0) || !(gap >= 0))
        return dashes;
    double total = 0;
    for (int k = 1; k < npts; ++k)
        total += distance2(points[k - 1], points[k]);
    const bool closed = isClosed();
    if (closed)
        total += distance2(points[npts - 1], points[0]);
    if (!(total / length <= PATH_MAX_COUNT))
        return dashes;

    std::vector<point3d> dash;
    double walked = 0;  // plane length of the current dash
    double at = 0;      // where the walk stands on the current segment
    dash.push_back(points[0]);
    // On a closed line the walk starts one gap along, which leaves a gap after the last dash, as
    // that one ends at the first point. When the first segment is not longer than the gap, it
    // starts at the first point itself.
    if (closed && distance2(points[0], points[1]) > gap) {
        at = gap;
        dash[0] = points[0] + (points[1] - points[0]) * (gap / distance2(points[0], points[1]));
    }
    for (int k = 1; k < npts; ++k) {
        const point3d &a = points[k - 1];
        const point3d &b = points[k];
        const double f = distance2(a, b);
        // Too short to divide by; its end is kept as a vertex but adds nothing to the walked
        // length.
        if (f < 1e-6) {
            dash.push_back(b);
            at = 0;
            continue;
        }
        bool starts_at_end = false;
        // Example with a segment of 10, dashes of 4 and a gap of 1: dashes 0 to 4 and 5 to 9 are
        // made, then the rest of 1 is not longer than the gap and the next dash starts at the
        // vertex.
        while (length - walked <= f - at) {
            // The dash ends within this segment.
            at += length - walked;
            dash.push_back(a + (b - a) * (at / f));
            dashes.append(derived_line(this, static_cast<int>(dash.size()), dash.data()));
            dash.clear();
            walked = 0;
            if (f - at > gap) {
                at += gap;
                dash.push_back(a + (b - a) * (at / f));
            } else {
                // A gap that does not fit is cut off at the vertex and not carried into the next
                // segment.
                dash.push_back(b);
                starts_at_end = true;
                break;
            }
        }
        // The unfinished dash goes round the corner. If 3 of 4 are walked here, it ends 1 into the
        // next segment. After a break b is already its first point and must not be added twice.
        if (!starts_at_end) {
            dash.push_back(b);
            walked += f - at;
        }
        at = 0;
    }
    // A last point equal to the first has already brought the walk back there; adding it again
    // would make a segment without length.
    if (closed && !points_equal(points[0], points[npts - 1]))
        dash.push_back(points[0]);
    // A single point is left over when a dash began right at the end of the line; it makes no
    // line.
    if (dash.size() >= 2)
        dashes.append(derived_line(this, static_cast<int>(dash.size()), dash.data()));
    return dashes;
}
