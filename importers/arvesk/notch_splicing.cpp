#include "notch_splicing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "model_building.h"

namespace {

bool near(const point3d &a, const point3d &b, double tolerance) { return distance2(a, b) <= tolerance; }

void append_point(std::vector<point3d> &out, const point3d &p) { out.push_back(p); }

point3d_array *chain_of(const std::vector<point3d> &points)
{
    return new point3d_array(static_cast<int>(points.size()), points.empty() ? nullptr : points.data());
}

// The bounding boxes of the lines of a size, grown by the notch end
// tolerance: a point outside a line's box is near none of its points or
// segments, so the line need not be searched for it.
class line_boxes {
public:
    bool mayBeNear(const VPolyline *line, const point3d &p)
    {
        auto found = boxes_.find(line);
        if (found == boxes_.end()) {
            box b;
            if (line->npts > 0 && line->points) {
                bounding_box(line->npts, line->points, b.min, b.max);
                double grow = std::sqrt(NOTCH_END_TOLERANCE) * 1.01 + 1e-9;
                b.min = b.min - point3d(grow, grow, grow);
                b.max = b.max + point3d(grow, grow, grow);
            }
            found = boxes_.emplace(line, b).first;
        }
        const box &b = found->second;
        return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
               p.z <= b.max.z;
    }
    void forget(const VPolyline *line) { boxes_.erase(line); }

private:
    struct box {
        point3d min{1, 1, 1}, max{-1, -1, -1};  // empty until computed
    };
    std::unordered_map<const VPolyline *, box> boxes_;
};

// Takes the line out of the size's lines and deletes it.
void drop_line(VScaledPart *size, VPolyline *line, line_boxes *boxes = nullptr)
{
    if (boxes)
        boxes->forget(line);
    size->lines.remove(line);
    delete line;
}

std::vector<VPolyline *> lines_of(VScaledPart *size)
{
    std::vector<VPolyline *> lines;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        lines.push_back(static_cast<VPolyline *>(node->data));
    return lines;
}

}  // namespace

void reverse_point_array(int n, point3d *points)
{
    if (n > 1 && points)
        std::reverse(points, points + n);
}

bool point_on_outline(const point3d &p, int n, const point3d *points)
{
    if (n <= 0 || !points)
        return false;
    if (point_in_polygon(p, n, points))
        return true;
    point3d nearest;
    for (int i = 1; i < n; ++i) {
        nearest_point_on_segment(nearest, p, points[i - 1], points[i]);
        if (distance2(nearest, p) < OUTLINE_TOLERANCE)
            return true;
    }
    nearest_point_on_segment(nearest, p, points[0], points[n - 1]);
    return distance2(nearest, p) < OUTLINE_TOLERANCE;
}

namespace {

// The box of a region, grown by the outline tolerance: no point outside it
// lies on the region's outline.
struct region_box {
    double x0, y0, x1, y1;
};

region_box box_of(int n, const point3d *points)
{
    region_box box = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < n; ++i) {
        box.x0 = std::min(box.x0, points[i].x);
        box.y0 = std::min(box.y0, points[i].y);
        box.x1 = std::max(box.x1, points[i].x);
        box.y1 = std::max(box.y1, points[i].y);
    }
    const double grow = 2 * OUTLINE_TOLERANCE;
    return {box.x0 - grow, box.y0 - grow, box.x1 + grow, box.y1 + grow};
}

// The steps h = first + k * step (k = 0 .. steps - 1) of a segment's walk.
struct carrier_walk {
    double first = 0, step = CARRIER_STEP;
    long steps = 0;
};

// At most this many points of one segment are looked at (a kilometre in
// millimetre steps); a longer stretch over the region is walked in as many
// equal steps.
const long max_carrier_steps = 1L << 20;

// The 1-unit steps h (0 < h < e) of the segment from a along d (length e)
// that can meet the region: those inside its box, and the first one past
// the box, where a stretch that entered the region ends.  Steps outside the
// box are never on the region, so walking only these gives what walking
// them all gives.
carrier_walk walk_near_region(const point3d &a, const point3d &d, double e, const region_box &box)
{
    carrier_walk walk;
    if (!(e > 0) || !std::isfinite(e))
        return walk;
    // The part of the segment (parameter in length units) within the box.
    double lo = 0, hi = e;
    auto clip = [&](double start, double delta, double min, double max) {
        double speed = delta / e;
        if (speed == 0)
            return start >= min && start <= max;
        double t0 = (min - start) / speed, t1 = (max - start) / speed;
        if (t0 > t1)
            std::swap(t0, t1);
        lo = std::max(lo, t0);
        hi = std::min(hi, t1);
        return lo <= hi;
    };
    if (!clip(a.x, d.x, box.x0, box.x1) || !clip(a.y, d.y, box.y0, box.y1))
        return walk;
    double first = std::max(CARRIER_STEP, std::ceil(lo / CARRIER_STEP) * CARRIER_STEP);
    double last = (std::floor(hi / CARRIER_STEP) + 1) * CARRIER_STEP;
    // The last step lies before the segment's end.
    double before_end = (std::ceil(e / CARRIER_STEP) - 1) * CARRIER_STEP;
    last = std::min(last, before_end);
    if (!(last >= first))
        return walk;
    double count = std::floor((last - first) / CARRIER_STEP) + 1;
    walk.first = first;
    if (count > static_cast<double>(max_carrier_steps)) {
        walk.steps = max_carrier_steps;
        walk.step = (last - first) / static_cast<double>(max_carrier_steps - 1);
    } else {
        walk.steps = static_cast<long>(count);
    }
    return walk;
}

}  // namespace

point3d_array *trim_carrier(const point3d_array *region, col_list *lines)
{
    if (!region || region->count <= 2 || !lines)
        return nullptr;
    clean_quality_lines(lines, false, true, false);
    if (lines->count == 0)
        return nullptr;
    const point3d_array *carrier = static_cast<const point3d_array *>(lines->first->data);
    if (!carrier || carrier->count <= 0)
        return nullptr;
    const point3d *c = carrier->points;
    const int n = region->count;
    const point3d *s = region->points;
    region_box box = box_of(n, s);
    std::vector<point3d> kept;
    kept.reserve(static_cast<size_t>(carrier->count) + 2);
    bool prev = point_on_outline(c[0], n, s);
    if (prev)
        append_point(kept, c[0]);
    for (int i = 1; i < carrier->count; ++i) {
        bool cur = point_on_outline(c[i], n, s);
        if (!prev || !cur) {
            point3d d = c[i] - c[i - 1];
            double e = length2(d);
            carrier_walk walk = walk_near_region(c[i - 1], d, e, box);
            if (walk.steps > 0) {
                point3d u = d / e;
                for (long k = 0; k < walk.steps; ++k) {
                    point3d w = c[i - 1] + u * (walk.first + walk.step * static_cast<double>(k));
                    bool on = point_on_outline(w, n, s);
                    if (on && !prev) {
                        append_point(kept, w);
                        prev = true;
                    } else if (!on && prev) {
                        append_point(kept, w);
                        return chain_of(kept);
                    }
                }
            }
        }
        if (cur)
            append_point(kept, c[i]);
        prev = cur;
    }
    return chain_of(kept);
}

int locate_on_polyline(const VPolyline *line, const point3d &p)
{
    if (!line || !line->points)
        return -1;
    const int n = line->npts;
    point3d nearest;
    double t = 0;
    for (int i = 0; i + 1 < n; ++i) {
        nearest_point_on_segment(nearest, p, line->points[i], line->points[i + 1], &t);
        if (t >= 0 && t <= 1 && near(nearest, p, NOTCH_END_TOLERANCE))
            return i;
    }
    if (line->isClosed() && n > 1) {
        nearest_point_on_segment(nearest, p, line->points[n - 1], line->points[0], &t);
        if (t >= 0 && t <= 1 && near(nearest, p, NOTCH_END_TOLERANCE))
            return n - 1;
    }
    return -1;
}

bool notch_already_contained(const point3d_array *notch, const VPolyline *line)
{
    if (!notch || notch->count <= 0 || !line || line->npts <= 0 || !line->points)
        return false;
    const int m = notch->count, n = line->npts;
    const point3d &first = notch->points[0], &last = notch->points[m - 1];
    for (int k = 0; k < n; ++k) {
        const point3d &a = line->points[k];
        const point3d &b = line->points[(k + m - 1) % n];
        if ((near(a, first, NOTCH_END_TOLERANCE) && near(b, last, NOTCH_END_TOLERANCE)) ||
            (near(a, last, NOTCH_END_TOLERANCE) && near(b, first, NOTCH_END_TOLERANCE)))
            return true;
    }
    return false;
}

VPolyline *splice_points(const VPolyline *line, const point3d_array *notch, int a, int b)
{
    std::vector<point3d> points;
    const int n = line->npts;
    for (int i = 0; i <= a && i < n; ++i)
        points.push_back(line->points[i]);
    for (int i = 0; notch && i < notch->count; ++i)
        points.push_back(notch->points[i]);
    for (int i = std::max(b + 1, 0); i < n; ++i)
        points.push_back(line->points[i]);
    VPolyline *spliced =
        new VPolyline(line->layer, static_cast<int>(points.size()), points.empty() ? nullptr : points.data());
    const int kept = LINE_CLOSED_BITS | LINE_TOOL_MASK;
    spliced->flags = (spliced->flags & ~kept) | (line->flags & kept);
    spliced->area(true);
    spliced->cached_centre = point3d();
    point3d centre;
    spliced->center(centre);
    return spliced;
}

bool same_end_points(const point3d_array *chain, const VPolyline *line)
{
    if (!chain || chain->count <= 0 || !line || line->npts <= 0 || !line->points)
        return false;
    const point3d &c_first = chain->points[0], &c_last = chain->points[chain->count - 1];
    const point3d &l_first = line->points[0], &l_last = line->points[line->npts - 1];
    return (near(l_last, c_last, NOTCH_END_TOLERANCE) && near(l_first, c_first, NOTCH_END_TOLERANCE)) ||
           (near(l_last, c_first, NOTCH_END_TOLERANCE) && near(l_first, c_last, NOTCH_END_TOLERANCE));
}

void splice_notches(col_list *notches, VScaledPart *size)
{
    if (!notches || !size)
        return;
    std::vector<point3d_array *> list;
    col_node *node = notches->first;
    for (int i = 0; i < notches->count; ++i, node = node->next)
        list.push_back(static_cast<point3d_array *>(node->data));

    // Lines drawn over a notch (the same two ends) go: the notch replaces
    // them.
    for (point3d_array *notch : list)
        for (VPolyline *line : lines_of(size))
            if (same_end_points(notch, line))
                drop_line(size, line);

    line_boxes boxes;
    for (point3d_array *notch : list) {
        if (!notch || notch->count <= 0)
            continue;
        const int m = notch->count;
        std::vector<VPolyline *> lines = lines_of(size);
        const point3d &first = notch->points[0], &last = notch->points[m - 1];
        bool contained = false;
        for (VPolyline *line : lines)
            if (line->npts > m && (boxes.mayBeNear(line, first) || boxes.mayBeNear(line, last)) &&
                notch_already_contained(notch, line)) {
                contained = true;
                break;
            }
        if (contained) {
            notch->assign(0, nullptr);
            continue;
        }
        VPolyline *carrier = nullptr;
        int i1 = -1, i2 = -1;
        for (VPolyline *line : lines) {
            if (!boxes.mayBeNear(line, notch->points[0]) || !boxes.mayBeNear(line, notch->points[m - 1])) {
                i1 = i2 = -1;
                continue;
            }
            i1 = locate_on_polyline(line, notch->points[0]);
            if (i1 < 0)
                continue;
            i2 = locate_on_polyline(line, notch->points[m - 1]);
            if (i2 < 0)
                continue;
            carrier = line;
            break;
        }
        if (!carrier)
            continue;
        const int n = carrier->npts;
        if (std::abs(i2 - i1) > (7 * n) / 8) {
            // Across the line's start: the line starts at the notch.
            if (i2 > i1) {
                carrier->rotateStart(i2);
                reverse_point_array(m, notch->points);
                int old_i1 = i1, old_i2 = i2;
                i1 = 0;
                i2 = old_i1 + n - old_i2;
            } else {
                carrier->rotateStart(i1);
                int old_i1 = i1, old_i2 = i2;
                i1 = 0;
                i2 = old_i2 + n - old_i1;
            }
        }
        if (i2 < i1) {
            reverse_point_array(m, notch->points);
            std::swap(i1, i2);
        } else if (i1 == i2 && distance2(carrier->points[i1], notch->points[0]) >
                                   distance2(carrier->points[i1], notch->points[m - 1])) {
            reverse_point_array(m, notch->points);
        }
        VPolyline *spliced = splice_points(carrier, notch, i1, i2);
        drop_line(size, carrier, &boxes);
        size->lines.append(spliced);
    }
}
