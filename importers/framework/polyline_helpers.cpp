/*
 * Plane geometry on polylines and raw point chains: extending ends, finding crossings, testing
 * what lies inside what, cutting, splicing and dropping repeated lines. The line tests share one
 * path: segment_count says how many segments to walk, an index taken modulo the point count
 * supplies the closing one, and segment_intersection decides each pair. Members that change the
 * number of points build a new array, free the old one with delete[] and then store the new
 * pointer and count, so pointers into points do not survive them. remove_duplicate_lines stands
 * apart and hashes lines into groups to avoid comparing each with every other.
 */
#include "polyline_helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "part.h"
#include "shell.h"

namespace {

struct box {
    // The lower corner comes first; overlaps relies on x0 <= x1 and y0 <= y1.
    double x0, y0, x1, y1;
};

box segment_box(const point3d &a, const point3d &b)
{
    return box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool overlaps(const box &a, const box &b)
{
    // The slack lets boxes that merely touch, or miss by rounding, through to the exact segment
    // test.
    const double e = 1e-6;
    return a.x0 <= b.x1 + e && b.x0 <= a.x1 + e && a.y0 <= b.y1 + e && b.y0 <= a.y1 + e;
}

// The segments of a line: n - 1, plus the closing one when asked.
int segment_count(const VPolyline *line, bool with_closing)
{
    // A count of 0 for a null or too short line also protects callers that index modulo npts,
    // since their loops then never run.
    if (!line || !line->points || line->npts < 2)
        return 0;
    // Four points give 3 segments, or 4 with the closing one, whose index 3 pairs points[3] with
    // points[0].
    return line->npts - 1 + (with_closing ? 1 : 0);
}

// The closing segment counts for a closed line of more than 2 points.
bool closing_counts(const VPolyline *line)
{
    return line && line->isClosed() && line->npts > 2;
}

// Moves from directly away from towards, so a positive distance lengthens the segment: from
// (10,0), towards (0,0) and distance 2 give (12,0). The height of from is kept.
point3d truncate_to_plane_step(const point3d &from, const point3d &towards, double distance)
{
    point3d d = from - towards;
    double l = length2(d);
    if (l <= 0 || !std::isfinite(l))
        return from;
    return point3d(from.x + d.x / l * distance, from.y + d.y / l * distance, from.z);
}

int truncated(double x)
{
    // Written as a negated range test so that NaN fails it too; casting NaN or a value outside the
    // int range would be undefined behaviour.
    if (!(x >= -2147483648.0 && x < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(x);
}

}  // namespace

point3d matrix4_apply(const matrix4 &m, const point3d &p)
{
    // Elements 12 to 14 are the translation, added after the 3x3 part; there is no division by a
    // fourth coordinate.
    return point3d(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                   p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

void transform_chains(const matrix4 &m, col_list *chains)
{
    if (!chains)
        return;
    col_node *node = chains->first;
    // The list is walked by count and not to a null node, so count must match the chain of nodes.
    // Points are overwritten in place, and a node without an array is skipped.
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        for (int k = 0; chain && k < chain->count; ++k)
            chain->points[k] = matrix4_apply(m, chain->points[k]);
    }
}

bool points_collinear(const point3d &a, const point3d &p, const point3d &q)
{
    // The cross product is twice the triangle's area, so the limit is not a distance: with a and q
    // 1000 apart, p may be only about 1e-9 off the line. A p equal to a or q passes.
    return std::fabs(cross2(p - a, q - a)) < 1e-6;
}

void row_extent(double y, int n, const point3d *points, int &min_x, int &max_x)
{
    // The range starts inside out, so the first crossing sets both limits and max_x < min_x
    // afterwards means that none was found.
    min_x = 2147483647;
    max_x = -2147483647;
    for (int i = 0; points && i < n; ++i) {
        // Index 0 pairs with the last point, which brings in the closing edge.
        const point3d &a = points[i == 0 ? n - 1 : i - 1];
        const point3d &b = points[i];
        // A point exactly on y counts as below it. A vertex on the row between a rising and a
        // falling edge is therefore not missed or doubled by accident: at y = 5 an edge from 5 to
        // 9 crosses and one from 5 to 2 does not.
        if ((y > a.y) == (y > b.y))
            continue;
        std::vector<double> xs;
        // An almost level edge that still straddles y would divide by nearly zero below, so both
        // its ends stand in for the crossing.
        if (std::fabs(a.y - b.y) < 1e-6) {
            xs = {a.x, b.x};
        } else {
            // Linear interpolation along the edge: from (0,0) to (10,4) at y = 1 gives x = 2.5,
            // stored as 2.
            xs = {a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)};
        }
        for (double x : xs) {
            int v = truncated(x);
            min_x = std::min(min_x, v);
            max_x = std::max(max_x, v);
        }
    }
    // A caller cannot tell this result from a real crossing at x = 0.
    if (max_x < min_x)
        min_x = max_x = 0;
}

double chain_length_around(int n, const point3d *points, int from, int to)
{
    if (n < 2 || !points)
        return 0;
    // Any index outside the chain means the last point, while from is clamped to the nearer end.
    if (to < 0 || to >= n)
        to = n - 1;
    from = std::max(0, std::min(from, n - 1));
    // Sorting the indexes makes the result independent of their order. In a square of side 10 with
    // indexes 1 and 2, the edges 2-3, 3-0 and 0-1 add up to 30; equal indexes give the whole
    // perimeter.
    int lo = std::min(from, to), hi = std::max(from, to);
    double length = 0;
    for (int i = hi; i < n - 1; ++i)
        length += distance3(points[i], points[i + 1]);
    length += distance3(points[n - 1], points[0]);
    for (int i = 0; i < lo; ++i)
        length += distance3(points[i], points[i + 1]);
    return length;
}

bool close_at_self_crossing(int &n, point3d *points, double tolerance)
{
    if (n < 4 || !points)
        return false;
    for (int j = 2; j <= n - 2; ++j) {
        // Segment j-2 to j-1 is tested against i-1 to i with i-1 >= j, so neighbours that share a
        // vertex are never paired. Starting from the far end finds the last segment that crosses
        // the earliest one, which keeps the longest loop for it.
        for (int i = n - 1; i >= j + 1; --i) {
            point3d at;
            if (!segment_intersection(points[j - 2], points[j - 1], points[i - 1], points[i], at))
                continue;
            // The loop keeps points j-1 to i-1. With n = 6, j = 2 and i = 5, points 1 to 4 move to
            // the front and count is 4.
            int count = i - j + 1;
            // Source and target overlap, hence memmove; it also requires point3d to be trivially
            // copyable.
            std::memmove(points, points + (j - 1), sizeof(point3d) * count);
            // There is room for the extra point: count is at most n - 2 here, so the array never
            // grows.
            if (!points_equal(at, points[0]) && !points_equal(at, points[count - 1]))
                points[count++] = at;
            n = count;
            return true;
        }
    }
    // Without a crossing the chain stays as it is, and only the gap between its ends decides.
    return distance2(points[n - 1], points[0]) < tolerance;
}

void extend_point_ends(double distance, int n, point3d *points)
{
    if (n < 2 || !points)
        return;
    // Unlike extendEnds this works along the 3D direction, so z moves as well; coinciding points
    // are left alone to avoid dividing by zero.
    auto away = [distance](point3d &p, const point3d &from) {
        point3d d = p - from;
        double l = length3(d);
        if (l > 0)
            p += d * (distance / l);
    };
    away(points[0], points[1]);
    // A chain of two points is extended at its first end only.
    if (n >= 3)
        away(points[n - 1], points[n - 2]);
}

bool lines_cross(const VPolyline *a, const VPolyline *b, point3d *out)
{
    int na = segment_count(a, closing_counts(a));
    int nb = segment_count(b, closing_counts(b));
    if (na == 0 || nb == 0)
        return false;
    // Test the shorter line's segments against those of the longer one
    // that meet its box.
    if (na > nb) {
        // After the swap a has the fewer segments, so its box, built once, can reject segments of
        // b before the inner loop. The swap may change which crossing is reported, not whether one
        // exists.
        std::swap(a, b);
        std::swap(na, nb);
    }
    // An inside-out box that the first point collapses onto itself.
    box whole{1e300, 1e300, -1e300, -1e300};
    for (int i = 0; i < a->npts; ++i) {
        whole.x0 = std::min(whole.x0, a->points[i].x);
        whole.y0 = std::min(whole.y0, a->points[i].y);
        whole.x1 = std::max(whole.x1, a->points[i].x);
        whole.y1 = std::max(whole.y1, a->points[i].y);
    }
    for (int k = 0; k < nb; ++k) {
        const point3d &b0 = b->points[k];
        const point3d &b1 = b->points[(k + 1) % b->npts];
        box bb = segment_box(b0, b1);
        // A segment of the longer line away from the whole of the shorter one is dismissed with a
        // single test.
        if (!overlaps(whole, bb))
            continue;
        for (int i = 0; i < na; ++i) {
            const point3d &a0 = a->points[i];
            const point3d &a1 = a->points[(i + 1) % a->npts];
            if (!overlaps(segment_box(a0, a1), bb))
                continue;
            point3d at;
            if (segment_intersection(a0, a1, b0, b1, at)) {
                // The first crossing in the order of b's segments is reported, not the nearest to
                // anything; on a false return out is untouched.
                if (out)
                    *out = at;
                return true;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- VPolyline members

void VPolyline::extendEnds(double distance)
{
    if (npts < 2 || !points)
        return;
    // Both ends are worked out from the old points before either is stored, because in a two-point
    // line each end is the other's neighbour.
    point3d first = truncate_to_plane_step(points[0], points[1], distance);
    point3d last = truncate_to_plane_step(points[npts - 1], points[npts - 2], distance);
    points[0] = first;
    points[npts - 1] = last;
}

void VPolyline::boundingBox(point3d &min, point3d &max) const
{
    bounding_box(points ? npts : 0, points, min, max);
}

bool VPolyline::containsPoint(const point3d &p) const
{
    return isClosed() && npts > 2 && points && point_in_polygon(p, npts, points);
}

bool VPolyline::containsLine(const VPolyline *other) const
{
    if (npts <= 2 || !other)
        return false;
    // Vertices alone do not settle it: in a concave outline a segment can leave and return between
    // two inside vertices, which the crossing test catches. An other without points passes.
    for (int i = 0; i < other->npts; ++i)
        if (!containsPoint(other->points[i]))
            return false;
    return !lines_cross(this, other);
}

bool VPolyline::isOutsideOf(const VPolyline *other) const
{
    if (npts < 1 || !points || !other)
        return false;
    // One point is enough, since a line that crosses nothing stays on one side of the outline.
    // Unlike containsPoint, this does not ask whether other is closed.
    if (other->points && point_in_polygon(points[0], other->npts, other->points))
        return false;
    return !lines_cross(this, other);
}

bool VPolyline::crossesSegment(const point3d &a, const point3d &b, point3d &out) const
{
    // The first hit in point order is returned, which need not be the one nearest to a.
    int n = segment_count(this, isClosed());
    for (int i = 0; i < n; ++i)
        if (segment_intersection(points[i], points[(i + 1) % npts], a, b, out))
            return true;
    return false;
}

bool VPolyline::passesThrough(const point3d &p) const
{
    int n = segment_count(this, isClosed());
    for (int i = 0; i < n; ++i) {
        const point3d &a = points[i];
        const point3d &b = points[(i + 1) % npts];
        // The range test has no tolerance: on a vertical segment at x = 5, p.x must be exactly 5.
        // It is needed because collinearity alone would accept points beyond the ends.
        if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) || p.y > std::max(a.y, b.y))
            continue;
        if (points_collinear(p, a, b))
            return true;
    }
    return false;
}

bool VPolyline::liesOn(const VPolyline *other) const
{
    if (!other)
        return false;
    // Only the vertices are tested, not the stretches between them; a line without points lies on
    // any other.
    for (int i = 0; i < npts; ++i)
        if (!other->passesThrough(points[i]))
            return false;
    return true;
}

bool VPolyline::hasProperty(int id) const
{
    for (int i = 0; props && i < nprops; ++i)
        if (props[i] == id)
            return true;
    return false;
}

void VPolyline::addProperty(int id)
{
    if (hasProperty(id))
        return;
    // A null list counts as empty whatever nprops holds. The array has no spare room, so each new
    // id reallocates it.
    int n = props ? nprops : 0;
    int *grown = new int[n + 1];
    if (n > 0)
        std::copy(props, props + n, grown);
    grown[n] = id;
    delete[] props;
    props = grown;
    nprops = n + 1;
}

void VPolyline::appendPoints(const VPolyline *other)
{
    if (!other || other->npts <= 0 || !other->points)
        return;
    int n = points ? npts : 0;
    point3d *joined = new point3d[n + other->npts];
    // Both copies are made before the old array is freed, so a line can be appended to itself.
    std::copy(points, points + n, joined);
    std::copy(other->points, other->points + other->npts, joined + n);
    delete[] points;
    points = joined;
    npts = n + other->npts;
}

void VPolyline::prependPoints(const VPolyline *other)
{
    if (!other || other->npts <= 0 || !other->points)
        return;
    int n = points ? npts : 0;
    point3d *joined = new point3d[n + other->npts];
    // The own points go in behind the others; as in appendPoints, nothing is freed until both are
    // copied.
    std::copy(other->points, other->points + other->npts, joined);
    std::copy(points, points + n, joined + other->npts);
    delete[] points;
    points = joined;
    npts = n + other->npts;
}

void VPolyline::startAtRightmost()
{
    if (!isClosed() || npts <= 2 || !points)
        return;
    int r = 0;
    for (int i = 1; i < npts; ++i) {
        // Coordinates are compared exactly, and of identical points the earliest index wins.
        if (points[i].x > points[r].x || (points[i].x == points[r].x && points[i].y > points[r].y))
            r = i;
    }
    // A line that already starts at its rightmost vertex is left untouched, including the order of
    // the rest.
    if (r == 0)
        return;
    for (int k = 0; k < r; ++k)
        std::swap(points[k], points[(r + k) % npts]);
    std::reverse(points + r, points + npts);
}

void VPolyline::cutAwayInside(const VPolyline *closed_line)
{
    if (!closed_line || npts < 1 || !points)
        return;
    std::vector<point3d> kept;
    // The first point is settled here; after that each segment adds only its end, so no vertex is
    // handled twice. If closed_line is open, containsPoint is false throughout and nothing is cut.
    if (!closed_line->containsPoint(points[0]))
        kept.push_back(points[0]);
    int n = segment_count(this, isClosed());
    for (int i = 0; i < n; ++i) {
        const point3d &a = points[i];
        const point3d &b = points[(i + 1) % npts];
        bool a_in = closed_line->containsPoint(a);
        bool b_in = closed_line->containsPoint(b);
        point3d at;
        // Leaving the closed line adds the crossing and then b, entering adds the crossing alone,
        // and a segment with both ends inside adds nothing. For (0,0), (5,0), (10,0) and a square
        // with x from 4 to 6 around the axis, the result is (0,0), (4,0), (6,0), (10,0), still one
        // line.
        if (a_in && !b_in) {
            if (closed_line->crossesSegment(a, b, at))
                kept.push_back(at);
            kept.push_back(b);
        } else if (!a_in && !b_in) {
            kept.push_back(b);
        } else if (!a_in && b_in) {
            if (closed_line->crossesSegment(a, b, at))
                kept.push_back(at);
        }
    }
    // The closing segment of a closed line ends at the first point, which was already stored at
    // the start.
    if (kept.size() > 1 && points_equal(kept.back(), kept.front()))
        kept.pop_back();
    // The old array can go only now, as the loop reads its points by reference. A line wholly
    // inside ends with a count of 0 and a null array.
    delete[] points;
    npts = static_cast<int>(kept.size());
    points = npts > 0 ? new point3d[npts] : nullptr;
    std::copy(kept.begin(), kept.end(), points);
}

void VPolyline::spliceNear(const VPolyline *other)
{
    if (!other || other->npts < 2 || !other->points || npts < 2 || !points)
        return;
    point3d p0 = other->points[0], p1 = other->points[1];
    point3d d = p1 - p0;
    double l = length2(d);
    if (l <= 0)
        return;
    // The direction from other's first point to its second, scaled to plane length 1.
    point3d u = d / l;
    // The place: a vertex within 1 of p0, or a segment with both ends
    // farther whose line carries p0 strictly between its ends.
    int place = -1;
    point3d at;
    bool on_segment = false;
    int n = segment_count(this, isClosed());
    for (int i = 0; i < npts && place < 0; ++i) {
        if (distance2(points[i], p0) <= 1) {
            place = i;
            at = points[i];
            break;
        }
        // The last vertex of an open line has been tested as a vertex but starts no segment.
        if (i >= n)
            break;
        const point3d &a = points[i];
        const point3d &b = points[(i + 1) % npts];
        // When b is within 1 of p0 the segment is passed over, so that the next turn takes b as
        // the vertex.
        if (distance2(b, p0) <= 1 || !points_collinear(p0, a, b))
            continue;
        double t = 0;
        point3d projected;
        nearest_point_on_segment(projected, p0, a, b, &t);
        if (t > 0 && t < 1) {
            place = i;
            at = projected;
            on_segment = true;
        }
    }
    if (place < 0)
        return;
    // On a segment the neighbours are its two ends. At an end of an open line the single neighbour
    // serves for both, so the detour leaves and rejoins along the same segment.
    point3d before = on_segment ? points[place] : points[place > 0 ? place - 1 : (isClosed() ? npts - 1 : 1)];
    point3d after = on_segment ? points[(place + 1) % npts]
                               : points[place + 1 < npts ? place + 1 : (isClosed() ? 0 : npts - 2)];
    point3d in = plane_normalized(at - before);
    point3d out = plane_normalized(after - at);
    // The detour leaves the line one unit before the place and rejoins it one unit after.
    point3d back = at - in;
    point3d ahead = at + out;
    point3d tip = p0 + u;
    std::vector<point3d> detour;
    // c1 completes the parallelogram of at, back and tip and serves as the arc's centre. The
    // factors are the cosine and sine of 30 degrees, giving two points between back and tip. With
    // at = p0 = (0,0), a line along x and other going up, back (-1,0) leads through (-0.5,0.134)
    // and (-0.134,0.5) to tip (0,1).
    point3d c1 = back + (tip - at);
    detour.push_back(back);
    detour.push_back(c1 + 0.866 * (back - c1) + 0.5 * (tip - c1));
    detour.push_back(c1 + 0.5 * (back - c1) + 0.866 * (tip - c1));
    detour.push_back(tip);
    // The path runs out to other's second point and returns to tip, where the mirrored arc begins.
    detour.push_back(p1);
    detour.push_back(tip);
    point3d c2 = ahead + (tip - at);
    detour.push_back(c2 + 0.866 * (tip - c2) + 0.5 * (ahead - c2));
    detour.push_back(c2 + 0.5 * (tip - c2) + 0.866 * (ahead - c2));
    detour.push_back(ahead);

    // A segment's start vertex stays, while a vertex used as the place is replaced by the nine
    // detour points. Splicing at index 1 of four points gives 13 points on a segment and 12 at a
    // vertex.
    std::vector<point3d> result(points, points + place + (on_segment ? 1 : 0));
    result.insert(result.end(), detour.begin(), detour.end());
    result.insert(result.end(), points + place + 1, points + npts);
    delete[] points;
    npts = static_cast<int>(result.size());
    points = new point3d[npts];
    std::copy(result.begin(), result.end(), points);
}

void VPolyline::dump() const
{
    log_printf("Line: %d pts F:%d\n", npts, flags);
    for (int i = 0; points && i < npts; ++i)
        log_printf("pts[%d]=(%.3lf,%.3lf,%.3lf)\n", i, points[i].x, points[i].y, points[i].z);
    log_printf("End of line\n\n");
}

// ---------------------------------------------------------------- duplicates

namespace {

// Two lines alike for remove_duplicate_lines: the same layer, flags and
// point count, and every point at the same place in the plane (|dx| + |dy|
// below 1e-6).
bool same_line(const VPolyline *a, const VPolyline *b)
{
    if (a->layer != b->layer || a->flags != b->flags || a->npts != b->npts)
        return false;
    for (int k = 0; k < a->npts && a->points && b->points; ++k)
        if (std::fabs(a->points[k].x - b->points[k].x) + std::fabs(a->points[k].y - b->points[k].y) >= 1e-6)
            return false;
    return true;
}

// A line that may be alike to lines anywhere: a coordinate that is not a
// finite number compares as alike to any, and a line without its points
// is alike to every line of its layer, flags and count.
bool wild_line(const VPolyline *line)
{
    if (line->npts > 0 && !line->points)
        return true;
    for (int k = 0; k < line->npts; ++k)
        if (!std::isfinite(line->points[k].x) || !std::isfinite(line->points[k].y))
            return true;
    return false;
}

// The values of one axis, sorted, and the run of values each belongs to:
// values nearer than 1e-6 to the next one are one run, so two coordinates
// that are alike always lie in one run.
struct coordinate_runs {
    std::vector<double> values;
    std::vector<int> run;
    // Must run after the last value is added and before of() is called.
    void make()
    {
        std::sort(values.begin(), values.end());
        values.erase(std::unique(values.begin(), values.end()), values.end());
        run.resize(values.size());
        // Runs chain: 0, 0.8e-6 and 1.6e-6 share one although the outer two are not alike. This
        // only makes groups larger, because same_line has the final word.
        for (size_t k = 0; k < values.size(); ++k)
            run[k] = k == 0 ? 0 : run[k - 1] + (values[k] - values[k - 1] < 1e-6 ? 0 : 1);
    }
    // v must be one of the values given to make(); a larger one would index past the end.
    int of(double v) const
    {
        return run[static_cast<size_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin())];
    }
};

}  // namespace

unsigned long long hash_combine(unsigned long long h, unsigned long long v)
{
    // Each result is passed in as the next h, so the order of the values matters. Unsigned
    // overflow wraps by definition. Different inputs can still share a key, so a match has to be
    // confirmed by comparing the lines.
    h += v + 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    return h ^ (h >> 31);
}

void remove_duplicate_lines(VScaledPart *size)
{
    if (!size)
        return;
    std::vector<VPolyline *> lines;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        lines.push_back(static_cast<VPolyline *>(node->data));
    const size_t n = lines.size();

    // A line goes when a later line is alike to it.  Lines alike have their
    // coordinates in the same runs: the lines are grouped by a key of layer,
    // flags, count and the runs of their points, and a line is compared
    // only with the later lines of its group, found through the coordinate
    // in which the group's lines differ most; wild lines are compared with
    // every later line of their layer, flags and count.
    std::vector<char> wild(n);
    coordinate_runs xs, ys;
    for (size_t i = 0; i < n; ++i) {
        wild[i] = wild_line(lines[i]);
        // NaN would break the ordering that the sort needs, and a wild line may have no points to
        // read, so wild lines stay out of the runs.
        if (!wild[i])
            for (int k = 0; k < lines[i]->npts; ++k) {
                xs.values.push_back(lines[i]->points[k].x);
                ys.values.push_back(lines[i]->points[k].y);
            }
    }
    xs.make();
    ys.make();
    auto kind_key = [](const VPolyline *line) {
        return hash_combine(hash_combine(hash_combine(0, static_cast<unsigned>(line->layer)), static_cast<unsigned>(line->flags)),
                   static_cast<unsigned>(line->npts));
    };
    std::unordered_map<unsigned long long, std::vector<int>> groups;  // by key, in list order
    std::vector<unsigned long long> key(n);
    for (size_t i = 0; i < n; ++i) {
        if (wild[i])
            continue;
        unsigned long long h = kind_key(lines[i]);
        for (int k = 0; k < lines[i]->npts; ++k)
            h = hash_combine(hash_combine(h, static_cast<unsigned>(xs.of(lines[i]->points[k].x))),
                    static_cast<unsigned>(ys.of(lines[i]->points[k].y)));
        key[i] = h;
        groups[h].push_back(static_cast<int>(i));
    }
    // The coordinate (point and axis) in which each group's lines differ most.
    std::unordered_map<unsigned long long, int> widest;
    // Coordinate c packs point and axis: c = 5 is the y of point 2.
    auto coordinate = [&](size_t i, int c) {
        const point3d &p = lines[i]->points[c / 2];
        return c % 2 ? p.y : p.x;
    };
    for (const auto &g : groups) {
        int best = 0;
        int count = INT_MAX;  // (a group holds one count but for a clash of keys)
        // The smallest count keeps coordinate() within the points of every line, even if a key
        // clash mixes lengths.
        for (int i : g.second)
            count = std::min(count, lines[static_cast<size_t>(i)]->npts);
        if (g.second.size() > 1 && count > 0) {
            // Starting below zero lets coordinate 0 win when the lines do not differ at all.
            double spread = -1;
            for (int c = 0; c < 2 * count; ++c) {
                double lo = coordinate(static_cast<size_t>(g.second[0]), c), hi = lo;
                for (int i : g.second) {
                    lo = std::min(lo, coordinate(static_cast<size_t>(i), c));
                    hi = std::max(hi, coordinate(static_cast<size_t>(i), c));
                }
                if (hi - lo > spread) {
                    spread = hi - lo;
                    best = c;
                }
            }
        }
        widest[g.first] = best;
    }
    auto value = [&](size_t i) {
        const int c = widest[key[i]];
        // A line without points has no coordinate to read and is filed under 0.0. Only lines that
        // are not wild may be passed in, since the others have no key.
        return c < 2 * lines[i]->npts ? coordinate(i, c) : 0.0;
    };

    // From the last line to the first: the later lines of a group wait in
    // the group's table by that coordinate.
    std::unordered_map<unsigned long long, std::multimap<double, int>> later;
    std::unordered_map<unsigned long long, std::vector<int>> later_wild;  // by layer, flags and count
    std::unordered_map<unsigned long long, std::vector<int>> later_all;   // the same, every line
    std::vector<char> repeated(n, 0);
    // The index is tested before it is decremented, so the body sees n - 1 down to 0 and the
    // unsigned counter stops correctly, also for n = 0.
    for (size_t i = n; i-- > 0;) {
        const VPolyline *line = lines[i];
        const unsigned long long kind = kind_key(line);
        bool found = false;
        if (wild[i]) {
            for (auto j = later_all[kind].rbegin(); !found && j != later_all[kind].rend(); ++j)
                found = same_line(line, lines[static_cast<size_t>(*j)]);
        } else {
            for (auto j = later_wild[kind].rbegin(); !found && j != later_wild[kind].rend(); ++j)
                found = same_line(line, lines[static_cast<size_t>(*j)]);
            const std::multimap<double, int> &table = later[key[i]];
            const double v = value(i);
            auto from = table.lower_bound(v);
            // Alike lines differ by less than 1e-6 in this coordinate too, so the sorted table
            // need be searched only that far up, and then down, from v. At v = 5 an entry at
            // 5.0000005 is compared, and one at 5.001 ends the search.
            for (auto j = from; !found && j != table.end() && j->first - v < 1e-6; ++j)
                found = same_line(line, lines[static_cast<size_t>(j->second)]);
            for (auto j = from; !found && j != table.begin();) {
                --j;
                if (!(v - j->first < 1e-6))
                    break;
                found = same_line(line, lines[static_cast<size_t>(j->second)]);
            }
            // The line is entered even when it was found repeated, so it can still remove earlier
            // ones: of three lines shifted by 0, 0.8e-6 and 1.6e-6 only the last stays.
            later[key[i]].emplace(v, static_cast<int>(i));
        }
        repeated[i] = found;
        if (wild[i])
            later_wild[kind].push_back(static_cast<int>(i));
        // Wild lines go into both tables: later ordinary lines of the walk look them up in
        // later_wild, wild ones look through later_all.
        later_all[kind].push_back(static_cast<int>(i));
    }

    std::vector<VPolyline *> kept;
    for (size_t i = 0; i < n; ++i) {
        // Deletion waits until every comparison is done, because repeated lines are still read as
        // partners above. The kept lines return to the list in their old order.
        if (repeated[i])
            delete lines[i];
        else
            kept.push_back(lines[i]);
    }
    size->lines.clear();
    for (VPolyline *line : kept)
        size->lines.append(line);
}
