// Joining lines end to end, the crossing of two lines nearest to a point,
// extending an open end up to other lines, trimming a line between its
// crossings, and closing an open line against a border or with its own
// mirror image.
#include <cfloat>
#include <cmath>
#include <vector>

#include "attachment.h"
#include "line_ops.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// Whether every point of the line is the same one (a line without length):
// edits that reshape a line leave such a line as it is.
bool all_points_equal(int n, const point3d *p)
{
    // Compares with the first point exactly, without a tolerance, so points a hair apart still
    // count as a line with length. With n of 0 or 1 the loop does not run and the answer is true.
    for (int i = 1; i < n; ++i)
        if (!(p[i].x == p[0].x && p[i].y == p[0].y && p[i].z == p[0].z))
            return false;
    return true;
}

const double kCos2Limit = 0.8830222216;  // cos² 20°
const double kMaxSegment = 1e12;

// Falls back to 2.0 while no preferences are loaded. join uses the value twice: doubled as the
// limit for joining two ends, and as it is for deciding whether the result is closed.
double close_distance() { return prefs ? prefs->close_dist : 2.0; }

// A line given as its points and whether its closing segment counts.
struct chain {
    // The points are borrowed, not copied, so a chain must be dropped once its line gets a new
    // point array.
    int n;
    const point3d *p;
    bool closed;  // closed with more than 2 points
};

// The crossing of two chains nearest (plane) to ref, in the order of the
// nearest-crossing search: segments against segments, this chain's closing
// segment against the other's segments, this chain's segments against the
// other's closing segment, and the two closing segments; the first of equal
// distances stays.  DBL_MAX when they do not cross, out untouched.
double nearest_crossing(const point3d &ref, const chain &a, const chain &b, point3d &out)
{
    double best = DBL_MAX;
    // DBL_MAX doubles as the "no crossing" answer, so callers can compare distances without a
    // separate flag.
    if (!a.p || !b.p || a.n < 2 || b.n < 2)
        return best;
    point3d x;
    auto keep = [&](const point3d &a0, const point3d &a1, const point3d &b0, const point3d &b1) {
        // x is scratch space shared by the tests below; out is written just when a crossing is
        // strictly nearer, which keeps the first of equal distances.
        if (!segment_intersection(a0, a1, b0, b1, x))
            return;
        double d = distance2(ref, x);
        if (d < best) {
            best = d;
            out = x;
        }
    };
    for (int i = 1; i < a.n; ++i)
        for (int j = 1; j < b.n; ++j)
            keep(a.p[i - 1], a.p[i], b.p[j - 1], b.p[j]);
    // The closing segment from the last point back to the first is not stored as a pair of
    // neighbouring points, so the loops above miss it and it needs passes of its own.
    if (a.closed)
        for (int j = 1; j < b.n; ++j)
            keep(a.p[a.n - 1], a.p[0], b.p[j - 1], b.p[j]);
    if (b.closed)
        for (int i = 1; i < a.n; ++i)
            keep(a.p[i - 1], a.p[i], b.p[b.n - 1], b.p[0]);
    if (a.closed && b.closed)
        keep(a.p[a.n - 1], a.p[0], b.p[b.n - 1], b.p[0]);
    return best;
}

// With two points the closing segment would run back over the one real segment and report its
// crossings again, hence the test for more than 2.
chain chain_of(const VPolyline *l) { return chain{l->npts, l->points, l->isClosed() && l->npts > 2}; }

// A copy of a line for working on: its points and values, no attachments,
// never saved.
VPolyline *working_copy(const VPolyline *source)
{
    // The caller owns the copy and has to delete it, on its failure paths too.
    VPolyline *copy = static_cast<VPolyline *>(VPolyline::create());
    *copy = *source;
    copy->save_flag = 0;
    return copy;
}

const line_crossing &crossing_at(const col_list &list, int i)
{
    // The reference points into the record held by the list, so it dangles once delete_crossings
    // has run.
    return *static_cast<const line_crossing *>(list.nodeAt(i)->data);
}

// Appends p unless it repeats the last point of the list.
void append_point(std::vector<point3d> &list, const point3d &p)
{
    // Looks at the last point alone; an equal point further back in the list is kept, as a line
    // may pass the same place twice.
    if (list.empty() || !points_equal(list.back(), p))
        list.push_back(p);
}

}  // namespace

// ---------------------------------------------------------------- join

bool VPolyline::join(VPolyline *other)
{
    if (!other || other == this || !points || !other->points)
        return false;
    // The ends are matched on separate arrays, so a refused join leaves both lines as they were.
    // mine has to hold its own points, as it is read after the member array is deleted.
    point3d_array mine(npts, points);
    point3d_array theirs(other->npts, other->points);
    const double cd = close_distance();
    if (!mine.joinNearestEnds(theirs, 2 * cd))
        return false;
    // Taken while the old points still exist; reanchorAttachments follows once the new array and
    // flag are in place. Keep this order in each edit that replaces points.
    snapshotPoints();
    delete[] points;
    npts = mine.count;
    points = new point3d[static_cast<size_t>(npts)];
    std::copy(mine.points, mine.points + npts, points);
    // Closedness is worked out afresh from the gap left between the ends, whatever the flag said
    // before. With the fallback distance of 2.0, a gap of 1.5 closes the line and a gap of 3
    // leaves it open.
    if (npts >= 2 && distance2(points[npts - 1], points[0]) <= cd)
        flags |= LINE_CLOSED_BITS;
    else
        flags &= ~LINE_CLOSED_BITS;
    // Has to follow the flag update, because isClosed() is passed on.
    remove_close_points(npts, points, isClosed(), 0.002);
    reanchorAttachments();
    // other is not deleted here; closeWithMirror, for one, deletes its copy itself after the call.
    takeAttachments(other);
    return true;
}

// ---------------------------------------------------------------- nearest crossing

double VPolyline::nearestCrossing(const point3d &ref, const VPolyline *other, point3d &out) const
{
    if (!other)
        return DBL_MAX;
    return nearest_crossing(ref, chain_of(this), chain_of(other), out);
}

// ---------------------------------------------------------------- extending

bool VPolyline::extendToLines(int end, const col_list &lines)
{
    // end is a point index and must name one of the two ends: 0 or npts - 1.
    if (!points || npts < 2 || isClosed() || lines.count == 0 || (end != 0 && end != npts - 1))
        return false;
    const point3d P = points[end];
    // Points outwards at either end, away from the neighbouring vertex, so the ray prolongs the
    // last segment.
    const point3d d = end == 0 ? points[0] - points[1] : points[npts - 1] - points[npts - 2];
    double e = length2(d);
    // Written as a negation so that a NaN length is refused as well; a shorter segment gives no
    // usable direction to divide by.
    if (!(e >= 1e-6))
        return false;
    // The ray begins 2e-6 beyond the end and reaches 1000 beyond it.
    const point3d ray[2] = {P + d * (2e-6 / e), P + d * (1000 / e)};
    const chain ray_chain{2, ray, false};
    double best = DBL_MAX;
    point3d found;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        const VPolyline *l = static_cast<const VPolyline *>(node->data);
        if (!l)
            continue;
        point3d x;
        // Measured from the end itself, so the smallest distance over the lines is the first one
        // the ray meets. A line that is not met answers DBL_MAX and fails the test below.
        double dist = nearest_crossing(P, ray_chain, chain_of(l), x);
        if (dist > 1e-6 && dist < best) {
            best = dist;
            found = x;
        }
    }
    if (best == DBL_MAX)
        return false;
    // The old end stays as a vertex and the found point becomes the new end. The indices move,
    // which is why closeWithBorder reads copy->npts again before extending the second end.
    insertPoint(end == 0 ? 0 : npts, found);
    return true;
}

// ---------------------------------------------------------------- trimming

col_list &VPolyline::trim(col_list &result, const point3d &pick, const col_list &lines) const
{
    result.clear();
    if (!points || npts < 2 || lines.count == 0 || !std::isfinite(pick.x) || !std::isfinite(pick.y))
        return result;
    col_list list;
    crossings(list, lines);
    const bool closed = isClosed();
    const int count = list.count;
    // An open line can be cut at a single crossing. A closed one needs two, as with one crossing
    // the cut before and the cut after the pick would be the same point.
    if (count == 0 || (closed && count < 2)) {
        delete_crossings(list);
        return result;
    }
    point3d Q;
    int a = 0;
    nearestPoint(pick, Q, &a);
    // The position of the pick as a length along the line, comparable with the distance of the
    // crossings. The search below relies on the list being in rising order of distance.
    const double b = lengthTo(a, Q);
    int after = 0;
    while (after < count && crossing_at(list, after).distance < b)
        ++after;
    // Past the last crossing the search wraps to the first. With crossings at 10, 30 and 50, a
    // pick at 35 gives 50 as after and 30 as before; a pick at 60 gives 10 as after and 50 as
    // before.
    if (after == count)
        after = 0;
    const int before = (after + count - 1) % count;
    const line_crossing &X_after = crossing_at(list, after);
    const line_crossing &X_before = crossing_at(list, before);

    // Each piece with the ends that were cut (0 or npts - 1 of the piece).
    struct piece {
        std::vector<point3d> p;
        bool cut_start, cut_end;
    };
    std::vector<piece> pieces;
    if (!closed) {
        // On an open line the wrapped neighbour is no real one, so this piece is made just when a
        // crossing lies at or beyond the pick. With crossings at 10, 30 and 50, a pick at 60 skips
        // it and keeps 0 to 50 alone.
        if (b <= crossing_at(list, count - 1).distance) {
            piece after_piece{{}, true, false};
            append_point(after_piece.p, X_after.point);
            // segment is the index of the vertex that follows the crossing, so the part beyond the
            // cut starts there and the part before the cut stops one vertex earlier.
            for (int i = X_after.segment; i < npts; ++i)
                append_point(after_piece.p, points[i]);
            pieces.push_back(after_piece);
        }
        if (b >= crossing_at(list, 0).distance) {
            piece before_piece{{}, false, true};
            for (int i = 0; i < X_before.segment; ++i)
                append_point(before_piece.p, points[i]);
            append_point(before_piece.p, X_before.point);
            pieces.push_back(before_piece);
        }
    } else {
        // A closed line leaves one piece, which runs from the crossing after the pick round the
        // line to the crossing before it.
        piece rest{{}, true, true};
        append_point(rest.p, X_after.point);
        int i = X_after.segment;
        const int stop = X_before.segment;
        // If i already equals stop, the loop below would end at once. Taking one vertex first
        // sends the walk round the whole line: with 4 points and i = stop = 2 it collects 2, 3, 0,
        // 1.
        if (stop == a) {
            append_point(rest.p, points[i]);
            i = (i + 1) % npts;
        }
        while (i != stop) {
            append_point(rest.p, points[i]);
            i = (i + 1) % npts;
        }
        append_point(rest.p, X_before.point);
        pieces.push_back(rest);
    }
    // X_after and X_before are dead from here on; the pieces hold copies of their points.
    delete_crossings(list);

    for (const piece &pc : pieces) {
        // A crossing on the first or last vertex leaves no line on that side.
        if (pc.p.size() < 2)
            continue;
        VPolyline *l = new VPolyline(layer, static_cast<int>(pc.p.size()), pc.p.data());
        // Just the ends made by a cut are moved; an end that was already an end of the open line
        // keeps its place.
        if (pc.cut_start)
            l->extendEnd(0, 1e-6);
        if (pc.cut_end)
            l->extendEnd(l->npts - 1, 1e-6);
        l->flags = (l->flags & ~LINE_TOOL_MASK) | tool();
        result.append(l);
    }
    // The pieces are new lines built from points alone, so the heights, angles and machining
    // values are carried over by hand. A new member of that kind has to be added here too.
    col_node *node = result.first;
    for (int i = 0; i < result.count; ++i, node = node->next) {
        VPolyline *l = static_cast<VPolyline *>(node->data);
        l->elev = elev;
        l->end_elev = end_elev;
        l->thickness = thickness;
        l->vert_angle = vert_angle;
        l->end_vert_angle = end_vert_angle;
        l->vert_angle_yaw = vert_angle_yaw;
        l->tool_comp = tool_comp;
        l->max_speed = max_speed;
        l->profile_id = profile_id;
    }
    result.cursor = result.first;
    return result;
}

// ---------------------------------------------------------------- closing

bool VPolyline::closeWithBorder(const point3d &pick, VPolyline *border)
{
    if (isClosed() || !points || npts < 2 || !border || border == this || !border->points || border->npts < 2 ||
        !std::isfinite(pick.x) || !std::isfinite(pick.y))
        return false;
    col_list borders;
    borders.append(border);
    col_list list;
    crossings(list, borders);
    // The extensions are tried on a copy, so this line stays untouched when an end does not reach
    // the border.
    VPolyline *copy = working_copy(this);

    std::vector<point3d> piece;
    bool ok = true;
    // Without a crossing both ends have to reach the border; if the first does not, the second is
    // not tried.
    if (list.count == 0) {
        ok = copy->extendToLines(0, borders) && copy->extendToLines(copy->npts - 1, borders);
        if (ok)
            piece.assign(copy->points, copy->points + copy->npts);
    } else if (list.count == 1) {
        const line_crossing &X = crossing_at(list, 0);
        const double length = chain_length(npts, points, 0, npts - 1);
        // One crossing splits the line in two, and the longer part is kept with its free end
        // extended. On a line of length 100, a crossing at 60 keeps the start part and one at 30
        // keeps the end part.
        if (X.distance >= length / 2) {
            ok = copy->extendToLines(0, borders);
            if (ok) {
                append_point(piece, copy->points[0]);
                for (int i = 0; i < X.segment; ++i)
                    append_point(piece, points[i]);
                append_point(piece, X.point);
            }
        } else {
            ok = copy->extendToLines(copy->npts - 1, borders);
            if (ok) {
                append_point(piece, X.point);
                for (int i = X.segment; i < npts; ++i)
                    append_point(piece, points[i]);
                append_point(piece, copy->points[copy->npts - 1]);
            }
        }
    } else {
        // The stretch between the first and the last crossing is used; crossings in between are
        // ignored and no end is extended.
        const line_crossing &X1 = crossing_at(list, 0);
        const line_crossing &X2 = crossing_at(list, list.count - 1);
        append_point(piece, X1.point);
        for (int i = X1.segment; i < X2.segment; ++i)
            append_point(piece, points[i]);
        append_point(piece, X2.point);
    }
    delete_crossings(list);
    delete copy;
    // The refusals, here and at the index check below, come before the line is changed.
    if (!ok || piece.size() < 2)
        return false;

    const point3d S_p = piece.front();
    const point3d E_p = piece.back();
    point3d on;
    int E = 0, S = 0;
    // The index is used as the vertex that ends the border segment holding the point, in the same
    // way as a crossing's segment.
    border->nearestPoint(E_p, on, &E);
    border->nearestPoint(S_p, on, &S);
    const int n = border->npts;
    const point3d *q = border->points;
    if (E < 0 || S < 0 || E >= n || S >= n)
        return false;
    std::vector<point3d> outline = piece;
    if (!border->isClosed()) {
        // An open border offers one way back from the end of the piece to its start. With S = 2
        // and E = 5 it adds vertices 4, 3, 2; with S equal to E both ends lie on one segment and
        // none is needed.
        if (S < E)
            for (int i = E - 1; i >= S; --i)
                outline.push_back(q[i]);
        else if (E < S)
            for (int i = E; i <= S - 1; ++i)
                outline.push_back(q[i]);
    } else {
        // A closed border can be followed two ways; forwards is tried first. With 6 vertices, E =
        // 4 and S = 1 it adds 4, 5, 0.
        for (int i = E; i != S; i = (i + 1) % n)
            outline.push_back(q[i]);
        if (!point_in_polygon(pick, static_cast<int>(outline.size()), outline.data())) {
            // The pick lies outside, so the border vertices are dropped and the other way is
            // taken: 3, 2, 1 in the same example. The stop test comes after the push so that E
            // equal to S goes round the whole border instead of adding nothing.
            outline.resize(piece.size());
            for (int i = (E + n - 1) % n;; i = (i + n - 1) % n) {
                outline.push_back(q[i]);
                if (i == S)
                    break;
            }
        }
    }

    snapshotPoints();
    delete[] points;
    npts = static_cast<int>(outline.size());
    points = new point3d[outline.size()];
    std::copy(outline.begin(), outline.end(), points);
    flags |= LINE_CLOSED_BITS;
    flags &= ~LINE_TOOL_MASK;
    reanchorAttachments();
    return true;
}

bool VPolyline::closeWithMirror()
{
    // Two points lie on the mirror axis themselves and would enclose nothing, and equal points
    // give no axis.
    if (isClosed() || !points || npts < 3 || all_points_equal(npts, points))
        return false;
    // Across the chord from the first point to the last.
    const matrix4 m = matrix4::mirror(points[0], points[npts - 1]);

    VPolyline *copy = working_copy(this);
    // The first and last point lie on the axis and keep their place, so the ends of the mirrored
    // copy meet the ends of this line in join.
    copy->transform(m);
    if (atts) {
        col_node *node = atts->sl_atts.first;
        for (int i = 0; i < atts->sl_atts.count; ++i, node = node->next) {
            const VCAMAttachment *att = static_cast<const VCAMAttachment *>(node->data);
            if (!att->master)
                copy->freezeRange(att->first, att->last);
        }
    }
    bool joined = join(copy);
    if (joined) {
        // join has already replaced the points and re-anchored once; the clean-up changes them
        // again and so needs a snapshot and re-anchoring of its own.
        snapshotPoints();
        remove_close_points(npts, points, isClosed(), 0.002);
        simplify_points(npts, points, 0, kCos2Limit, kMaxSegment);
        reanchorAttachments();
    }
    delete copy;
    return joined;
}
