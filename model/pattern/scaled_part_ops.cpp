// The operations of a graded size: bounding box, transform, outline, piece
// area, text reference point, drilled circles, the offset outline, tool
// switching, drill points by tool radius and the automatic cutting order.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "part.h"
#include "shell.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "cutting_moves.h"
#include "prefs.h"
#include "scaled_part_ops.h"
#endif

namespace {

// The list stores untyped pointers, so the cast holds only for lists that contain nothing but
// lines.
inline VPolyline *line_at(col_node *node)
{
    return static_cast<VPolyline *>(node->data);
}

#ifndef QUENDAL_IMPORTER_BUILD

// Makes a contour opened by a cut lead a closed line of the same points (a
// last point repeating the first dropped).
void close_opened_contour(VPolyline *line)
{
    line->flags = (line->flags & ~LINE_FORCED_CLOSED) | LINE_CLOSED_BITS;
    // At least four points are needed, so that three remain after the drop: A B C A becomes A B C.
    if (line->npts > 3 && points_equal(line->points[line->npts - 1], line->points[0]))
        line->resize(line->npts - 1);
}

// Whether every point of the line lies inside the closed line around.
bool holds_points(const VPolyline *around, const VPolyline *line)
{
    // An open line or one with fewer than three points encloses nothing, so nothing counts as held
    // by it.
    if (!around->isClosed() || around->npts < 3)
        return false;
    // Only the vertices are tested. An edge between two inside points can still leave a concave
    // contour unnoticed.
    for (int i = 0; i < line->npts; ++i)
        if (!point_in_polygon(line->points[i], around->npts, around->points))
            return false;
    return true;
}

// Makes out the closed, counter-clockwise convex hull of the line's points
// (in the plane, z 0).
void convex_hull_of(VPolyline *out, const VPolyline *line)
{
    std::vector<point3d> p;
    for (int i = 0; i < line->npts; ++i)
        p.emplace_back(line->points[i].x, line->points[i].y, 0);
    // With fewer than three points there is no hull, and out keeps the contents it came with.
    if (p.size() < 3)
        return;
    // The chains below are built from left to right, so the points must be ordered by x and, for
    // equal x, by y.
    std::sort(p.begin(), p.end(), [](const point3d &a, const point3d &b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Positive when o, a, b turn left, zero when they lie on one straight line. For (0,0), (1,0),
    // (1,1) it gives 1 * 1 - 0 * 1 = 1.
    auto turn = [](const point3d &o, const point3d &a, const point3d &b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    // Both chains share this buffer. Together they never need more than two entries per point.
    std::vector<point3d> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Lower chain. The last point is dropped as long as it makes no left turn, which also
        // removes repeated points and points in the middle of a straight edge.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // Upper chain, from right to left. It starts at the last point but one because the last
    // already ends the lower chain, and the limit lower keeps the lower chain from being taken
    // apart.
    for (size_t i = p.size() - 1, lower = k + 1; i-- > 0;) {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // The upper chain ends on the point the lower one started from, so that repeat is cut off. A
    // unit square gives k = 5 and four hull points.
    hull.resize(k > 1 ? k - 1 : k);
    // The resize must come before the copy, which writes straight into the points of out.
    out->resize(static_cast<int>(hull.size()));
    std::copy(hull.begin(), hull.end(), out->points);
    out->flags |= LINE_CLOSED_BITS;
}

#endif

}  // namespace

void VScaledPart::bounds(point3d &lo, point3d &hi)
{
    // A size without lines reports a 100 by 100 box, so callers get finite corners with some
    // extent instead of the inverted start values below.
    if (lines.count == 0) {
        lo = point3d(0, 0, 0);
        hi = point3d(100, 100, 0);
        return;
    }
    // The corners start inverted so that the first box replaces them. Only x and y are widened; z
    // stays 0 in both.
    lo = point3d(DBL_MAX, DBL_MAX, 0);
    hi = point3d(-DBL_MAX, -DBL_MAX, 0);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        point3d a, b;
        if (line->npts > 0 && line->points)
            bounding_box(line->npts, line->points, a, b);
        lo.x = std::min(lo.x, a.x);
        lo.y = std::min(lo.y, a.y);
        hi.x = std::max(hi.x, b.x);
        hi.y = std::max(hi.y, b.y);
    }
}

// Clears the outline flag on each line and sets it on the one of largest area, so exactly one line
// carries it afterwards. Returns null only for an empty list.
VPolyline *VScaledPart::markLargestOutline()
{
    if (lines.count == 0)
        return nullptr;
    VPolyline *best = nullptr;
    double best_area = -1;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        line->flags &= ~LINE_OUTLINE;
        double a = line_area(line);
        // The strict comparison lets the earlier line win a tie, and the start value of -1 lets a
        // line of area 0 be chosen.
        if (a > best_area) {
            best_area = a;
            best = line;
        }
    }
    best->flags |= LINE_OUTLINE;
    return best;
}

#ifndef QUENDAL_IMPORTER_BUILD

// ---------------------------------------------------------------- consumption

double material_consumption(double piece_area, double envelope_area, const char *type_name)
{
    // The envelope holds two pieces, hence the half. A piece of 100 in an envelope of 240 counts
    // as 120, and a cons_corr of 0.05 makes that 126.
    double m = std::max(piece_area, envelope_area / 2);
    const col_list *types = prefs ? &prefs->material_type_list : nullptr;
    const MaterialType *match = nullptr, *fallback = nullptr;
    if (types) {
        col_node *node = types->first;
        // One pass looks for both the named type and the default, so it does not stop at the first
        // hit. For repeated names the first entry in the list counts.
        for (int i = 0; i < types->count; ++i, node = node->next) {
            const MaterialType *t = static_cast<const MaterialType *>(node->data);
            const char *n = t->name ? t->name : "";
            if (!match && !strcmp(n, type_name))
                match = t;
            if (!fallback && !strcmp(n, "*"))
                fallback = t;
        }
    }
    if (match)
        return m * (1 + match->cons_corr);
    if (fallback)
        return m * (1 + fallback->cons_corr);
    log_printf("Internal error: Material '*' not found\n");
    return m;
}

// ---------------------------------------------------------------- operations

bool VScaledPart::textPointSet() const
{
    // A stored point at the origin means that none was set, so a text point cannot be placed
    // deliberately at (0, 0, 0).
    return std::fabs(ref_text_point.x) + std::fabs(ref_text_point.y) + std::fabs(ref_text_point.z) >= 1e-6;
}

void VScaledPart::transform(const matrix4 &m)
{
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next)
        line_at(node)->transform(m);
    // An unset point must stay at the origin. Moving it along with a shift would make it non-zero,
    // and textPointSet would then take it for a chosen point.
    if (textPointSet())
        ref_text_point = matrix4_transform(m, ref_text_point);
}

// Adds to the outline's area the closed lines that lie outside it, such as a separate second
// contour. Lines inside are not subtracted. When no line is flagged as outline, the call flags the
// largest one as a side effect.
double VScaledPart::area()
{
    VPolyline *outline = lastOutline();
    if (!outline)
        outline = markLargestOutline();
    if (!outline)
        return 0;
    double total = line_area(outline);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        // The outline is already in the total, and lines that do not count as closed or have tool
        // 0 add no material.
        if (line == outline || !line->countsAsClosed() || line->tool() < 1)
            continue;
        if (line->isOutside(outline))
            total += line_area(line);
    }
    return total;
}

// With stored_only the stored point comes back even when it is unset. Otherwise an unset point is
// replaced by a computed one, which is returned but not stored. The returned reference is out
// itself.
point3d &VScaledPart::refTextPoint(point3d &out, bool stored_only)
{
    if (stored_only || textPointSet()) {
        out = ref_text_point;
        return out;
    }
    VPolyline *outline = firstOutline();
    if (!outline)
        outline = markLargestOutline();
    if (!outline) {
        out = point3d(0, 0, 0);
        return out;
    }
    point3d lo, hi;
    bounds(lo, hi);
    point3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
    // The centre of the box is the answer for an open outline, and also when none of the
    // candidates lies inside.
    out = c;
    if (!outline->countsAsClosed())
        return out;
    double quarter_x = (3 * lo.x + hi.x) / 4, three_x = (lo.x + 3 * hi.x) / 4;
    double quarter_y = (3 * lo.y + hi.y) / 4, three_y = (lo.y + 3 * hi.y) / 4;
    // The centre is tried first, then the points halfway from it to the right, left, upper and
    // lower sides. For a box from (0, 0) to (100, 40) these are (50, 20), (75, 20), (25, 20), (50,
    // 30) and (50, 10).
    const point3d candidates[5] = {c, point3d(three_x, c.y, c.z), point3d(quarter_x, c.y, c.z),
                                   point3d(c.x, three_y, c.z), point3d(c.x, quarter_y, c.z)};
    for (const point3d &p : candidates) {
        if (point_in_polygon(p, outline->npts, outline->points)) {
            out = p;
            return out;
        }
    }
    return out;
}

// Appends a circle with tool 1, or a single point for a radius near 0. The list keeps the line and
// the caller gets a pointer to it.
VPolyline *VScaledPart::addCircle(const point3d &centre, double radius)
{
    std::vector<point3d> points;
    // The negated test also sends a radius that is not a number to the single point.
    if (!(radius >= 1e-6)) {
        points.push_back(centre);
    } else {
        // Larger circles get more points before thinning: a radius of 9 starts with 25, one of 10
        // with 50 and one of 50 with 100.
        int n = radius < 10 ? 25 : radius < 50 ? 50 : radius < 500 ? 100 : 200;
        points.resize(n);
        for (int i = 0; i < n; ++i) {
            double t = 2 * M_PI * i / n;
            points[i] = point3d(centre.x + radius * std::cos(t), centre.y + radius * std::sin(t), centre.z);
        }
        int count = n;
        simplify_points(count, points.data(), 0.0333, 0.75, 1e12);
        points.resize(count);
    }
    VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, static_cast<int>(points.size()), points.data());
    line->flags = (line->flags & ~LINE_TOOL_MASK) | 1;
    // A single point has no contour to close, so the closed bits are taken away.
    if (line->npts >= 2)
        line->flags |= LINE_CLOSED_BITS;
    else
        line->flags &= ~LINE_CLOSED_BITS;
    lines.append(line);
    // The new circle can be the largest line, so the outline has to be chosen again.
    markLargestOutline();
    return line;
}

// The size owns the returned line, and a later call with another distance deletes it, so callers
// must not free or keep it.
VPolyline *VScaledPart::offsetOutline(double distance)
{
    // The cache holds for the distance it was made with only.
    if (offset_outline && offset_outline_distance == distance)
        return offset_outline;
    delete offset_outline;
    offset_outline = nullptr;
    VPolyline *outline = firstOutline();
    if (!outline)
        outline = markLargestOutline();
    if (!outline)
        return nullptr;
    // Growing works on a copy, because the outline itself must stay as it is for cutting.
    VPolyline *copy = static_cast<VPolyline *>(VPolyline::create());
    *copy = *outline;
    copy->save_flag = 0;
    const bool opened = copy->countsAsClosed() && !copy->isClosed();
    if (opened)
        close_opened_contour(copy);
    // The outline is brought to counter-clockwise first, so that the sign of the distance means
    // the same side however the line was drawn.
    if (signed_area(copy->npts, copy->points) < 0)
        copy->reverse();
    copy->offset(distance);
    // The leads of an opened outline are cut with it, so the grown outline
    // holds them too; where growing the line through its leads leaves a
    // lead point outside, the outline's convex hull is grown instead.
    if (opened && !holds_points(copy, outline)) {
        // The hull replaces the points that were already grown, so the distance is not applied
        // twice. It is counter-clockwise already and needs no turning.
        convex_hull_of(copy, outline);
        copy->offset(distance);
    }
    offset_outline = copy;
    offset_outline_distance = distance;
    return offset_outline;
}

// Gives each line the tool for its kind: outline, small hole, other closed line or open line. keep
// is indexed by the present tool, and a non-zero entry leaves such lines alone; a null keep
// switches them all.
void VScaledPart::switchTools(int hole_tool, int open_tool, int closed_tool, int outline_tool,
                              const unsigned char keep[6])
{
    double tolerance = prefs ? prefs->filter_dist : 0.1;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        int tool = line->tool();
        // The range test comes first, so that a tool number above the limit never indexes keep.
        if (tool <= LINE_MAX_TOOL && keep && keep[tool])
            continue;
        int new_tool;
        double r = 0;
        point3d c;
        // The outline flag decides before the shape does, so a small round outline still gets the
        // outline tool. Of the other closed lines, a circle of radius 4 gets the hole tool and one
        // of radius 8 the closed tool.
        if (line->flags & LINE_OUTLINE)
            new_tool = outline_tool;
        else if (line->isClosed())
            new_tool = line->fitCircle(tolerance, r, c) && r <= 5 ? hole_tool : closed_tool;
        else
            new_tool = open_tool;
        // Masking the new number keeps it from spilling into the other flag bits.
        line->flags = (line->flags & ~LINE_TOOL_MASK) | (new_tool & LINE_TOOL_MASK);
    }
}

// Turns each circle close to a tool's radius into a single drill point at its centre. radii[t - 1]
// belongs to tool t, and an entry of 0 means that the tool is not offered.
void VScaledPart::optimizeToolsByRadius(const double radii[5])
{
    double tolerance = prefs ? prefs->filter_dist : 0.1;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        double r = 0;
        point3d c;
        if (line->tool() == 0 || !line->fitCircle(tolerance, r, c) || r < 1e-6)
            continue;
        int best_tool = 0;
        double best_difference = DBL_MAX;
        for (int t = 1; t <= 5; ++t) {
            if (!(radii[t - 1] > 1e-6))
                continue;
            double d = std::fabs(r - radii[t - 1]);
            if (d < best_difference) {
                best_difference = d;
                best_tool = t;
            }
        }
        // With radii 1, 2.5, 0, 4, 0 a circle of 2.7 differs by 1.7, 0.2 and 1.3 and becomes a
        // point of tool 2. A difference of 0.5 or more leaves the circle as it is, and on a tie
        // the lower tool number wins.
        if (best_tool && best_difference < 0.5) {
            // The snapshot must be taken while the circle still has its points, and the
            // attachments can be anchored anew only after the line has shrunk to one.
            line->snapshotPoints();
            line->points[0] = c;
            line->resize(1);
            line->reanchorAttachments();
            line->flags = (line->flags & ~LINE_TOOL_MASK) | best_tool;
        }
    }
}

void VScaledPart::sortLinesForCutting()
{
    if (lines.count < 3)
        return;
    point3d lo, hi;
    bounds(lo, hi);
    // Both the chaining and the final pass measure from the lower left corner of the bounding box.
    const point3d start(lo.x, lo.y, 0);

    // 1. Chaining, tool by tool, nearest first point (or last point of an
    // open line that may turn) next.  A contour opened by a cut lead is
    // closed here: it is cut from its lead-in, and turning it would swap its
    // leads and its compensation side.
    std::vector<VPolyline *> order;
    order.reserve(lines.count);
    point3d p = start;
    while (lines.count > 0) {
        // The first line still in the list sets the tool, and only lines of that tool compete.
        // Tools therefore stay together, in the order in which they first appear.
        int tool = line_at(lines.first)->tool();
        col_node *best = nullptr;
        bool best_reversed = false;
        double best_distance = DBL_MAX;
        col_node *node = lines.first;
        for (int i = 0; i < lines.count; ++i, node = node->next) {
            VPolyline *line = line_at(node);
            if (line->tool() != tool || line->npts <= 0 || !line->points)
                continue;
            double d = distance3(p, line->points[0]);
            if (d < best_distance) {
                best_distance = d;
                best = node;
                best_reversed = false;
            }
            // Only an open line without a frozen entry may be entered from its far end.
            if (!line->countsAsClosed() && !(line->flags & LINE_FROZEN_ENTRY)) {
                d = distance3(p, line->points[line->npts - 1]);
                if (d < best_distance) {
                    best_distance = d;
                    best = node;
                    best_reversed = true;
                }
            }
        }
        // Taking any line here still shortens the list, which is what lets the loop end.
        if (!best)  // only lines without points left for this tool
            best = lines.first;
        VPolyline *line = static_cast<VPolyline *>(lines.removeNode(best));
        if (best_reversed)
            line->reverse();
        // A closed line ends where it began, an open one at its last point. This is read after the
        // turn above, so the next search starts from the real end of the cut.
        if (line->npts > 0 && line->points)
            p = line->countsAsClosed() ? line->points[0] : line->points[line->npts - 1];
        order.push_back(line);
    }

    // 2. Uncrossing: a move from line i to i + 1 that crosses the move from
    // j - 1 to j (same tool throughout) is undone by reversing i + 1 .. j - 1.
    uncross_cutting_moves(order);
    int n = static_cast<int>(order.size());
    auto has_points = [](const VPolyline *l) { return l->npts > 0 && l->points; };

    // 3. The new order.
    for (VPolyline *line : order)
        lines.append(line);
    lines.cursor = lines.first;

    // 4. Open lines run the way that shortens the moves around them.
    p = start;
    for (int i = 0; i < n; ++i) {
        VPolyline *line = order[i];
        // The last line is paired with the first, as if the cutter returned to begin again.
        VPolyline *next = order[(i + 1) % n];
        if (!has_points(line))
            continue;
        if (!line->countsAsClosed() && !(line->flags & LINE_FROZEN_ENTRY) && has_points(next)) {
            const point3d &s = line->points[0];
            const point3d &e = line->points[line->npts - 1];
            const point3d &f = next->points[0];
            // With p at 0, s at 10, e at 2 and f at 12 on one axis, the moves are 10 + 10 as drawn
            // and 2 + 2 when turned, so the line is reversed.
            if (distance3(p, s) + distance3(e, f) > distance3(p, e) + distance3(s, f))
                line->reverse();
        }
        p = line->countsAsClosed() ? line->points[0] : line->points[line->npts - 1];
    }
}

#endif
