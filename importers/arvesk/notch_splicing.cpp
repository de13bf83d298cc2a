#include "notch_splicing.h"

#include <algorithm>
#include <climits>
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

// Narrows [lo, hi] to the h where min <= start + speed * h <= max; false
// when nothing is left.
bool clip_slab(double start, double speed, double min, double max, double &lo, double &hi)
{
    if (speed == 0)
        return start >= min && start <= max && lo <= hi;
    double t0 = (min - start) / speed, t1 = (max - start) / speed;
    if (t0 > t1)
        std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
    return lo <= hi;
}

// Narrows [lo, hi] to the h where a + u * h lies in the box.
bool clip_to_box(const point3d &a, const point3d &u, const region_box &box, double &lo, double &hi)
{
    return clip_slab(a.x, u.x, box.x0, box.x1, lo, hi) && clip_slab(a.y, u.y, box.y0, box.y1, lo, hi);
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
    if (!clip_to_box(a, d / e, box, lo, hi))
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

namespace {

// Coordinates past this size are not walked: the products the walk takes
// would lose all precision or overflow.
const double max_walked_coordinate = 1e150;

// The size of the largest coordinate of the points, infinite when one is
// not a number.
double magnitude_of(int n, const point3d *points)
{
    double m = 0;
    for (int i = 0; i < n; ++i) {
        const point3d &p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return HUGE_VAL;
        m = std::max({m, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    return m;
}

// A stretch [lo, hi] of a segment's length.
struct stretch {
    double lo, hi;
};

// The edges of a region in a tree of boxes, so that the tests of
// point_on_outline and the stretches of a segment near the outline look at
// the edges near the point or the segment only.  on() answers exactly what
// point_on_outline answers: the same test on the same edges, in the same
// direction; only edges that cannot change the answer are left out.
class outline_index {
public:
    outline_index(int n, const point3d *points) : n_(n), pts_(points)
    {
        std::vector<int> order(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k)
            order[static_cast<size_t>(k)] = k;
        build(order, 0, n);
    }

    // point_on_outline(p, n, points); grow: a bound past the rounding of
    // the distances near p.
    bool on(const point3d &p, double grow) const { return inside(p) || near(p, OUTLINE_TOLERANCE + grow); }

    // The nodes and edges looked at so far; spent once they pass the limit.
    long work() const { return work_; }
    void charge(long work) const { work_ += work; }
    void limit(long most) { limit_ = most; }
    bool spent() const { return work_ > limit_; }

    // The stretches of h in [0, e] where a + u * h (u of plane length 1)
    // comes within r of an edge, sorted and merged.  crossings, when given,
    // gets the start of the stretch of each edge whose ends lie on either
    // side of the segment's line (a point on the line counts as right of
    // it), sorted: the edge crosses the line within its stretch.
    std::vector<stretch> near_stretches(const point3d &a, const point3d &u, double e, double r,
                                        std::vector<double> *crossings = nullptr) const
    {
        std::vector<stretch> found;
        walk(
            [&](const node &nd) {
                double grow = r + 1e-9 * (1 + std::fabs(nd.x0) + std::fabs(nd.x1) + std::fabs(nd.y0) + std::fabs(nd.y1));
                return segment_meets_box(a, u, e, nd.x0 - grow, nd.y0 - grow, nd.x1 + grow, nd.y1 + grow);
            },
            [&](int k) {
                stretch s;
                if (capsule_stretch(a, u, e, r, edge_a(k), edge_b(k), s)) {
                    found.push_back(s);
                    if (crossings && left_of(a, u, edge_a(k)) != left_of(a, u, edge_b(k)))
                        crossings->push_back(s.lo);
                }
                return false;
            });
        if (crossings) {
            std::sort(crossings->begin(), crossings->end());
            work_ += sorting_work(crossings->size());
        }
        std::sort(found.begin(), found.end(), [](const stretch &x, const stretch &y) { return x.lo < y.lo; });
        work_ += sorting_work(found.size());
        std::vector<stretch> merged;
        for (const stretch &s : found) {
            if (!merged.empty() && s.lo <= merged.back().hi)
                merged.back().hi = std::max(merged.back().hi, s.hi);
            else
                merged.push_back(s);
        }
        return merged;
    }

    // point_in_polygon: the edges that can cross the ray to the left of p
    // are those whose y range holds p.y and that reach left to p.x.
    bool inside(const point3d &p) const
    {
        if (n_ < 3)
            return false;
        bool in = false;
        walk(
            [&](const node &nd) {
                double slack = 1e-9 * (std::fabs(nd.x0) + std::fabs(nd.x1)) + 1e-300;
                return nd.y0 < p.y && p.y <= nd.y1 && nd.x0 <= p.x + slack;
            },
            [&](int k) {
                if (edge_crosses_left_ray(p, ray_a(k), ray_b(k)))
                    in = !in;
                return false;
            });
        return in;
    }

    // Within the outline tolerance of an edge, as point_on_outline tests
    // it, among the edges whose box grown by r holds p.
    bool near(const point3d &p, double r) const
    {
        point3d nearest;
        return walk(
            [&](const node &nd) {
                return !(p.x < nd.x0 - r || p.x > nd.x1 + r || p.y < nd.y0 - r || p.y > nd.y1 + r);
            },
            [&](int k) {
                nearest_point_on_segment(nearest, p, edge_a(k), edge_b(k));
                return distance2(nearest, p) < OUTLINE_TOLERANCE;
            });
    }

    // What carrying the inside answer from p to q needs, from the edges
    // whose box grown by r meets the segment between them: whether q is
    // within the outline tolerance of an edge (near, as point_on_outline
    // tests it), and whether the segment crosses an odd number of edges
    // (odd).  decided is false when an edge touches the segment where the
    // rounding cannot tell whether it crosses (the segment through a vertex
    // or along an edge, an end on an edge).
    struct step_answer {
        bool near = false, decided = true, odd = false;
    };
    step_answer step(const point3d &p, const point3d &q, double r) const
    {
        step_answer answer;
        const point3d d = q - p;
        const double x0 = std::min(p.x, q.x), x1 = std::max(p.x, q.x), y0 = std::min(p.y, q.y),
                     y1 = std::max(p.y, q.y);
        point3d nearest;
        walk(
            [&](const node &nd) {
                double grow = r + 1e-9 * (1 + std::fabs(nd.x0) + std::fabs(nd.x1) + std::fabs(nd.y0) + std::fabs(nd.y1));
                return segment_meets_box(p, d, 1, nd.x0 - grow, nd.y0 - grow, nd.x1 + grow, nd.y1 + grow);
            },
            [&](int k) {
                const point3d &a = edge_a(k), &b = edge_b(k);
                const double ex0 = std::min(a.x, b.x), ex1 = std::max(a.x, b.x), ey0 = std::min(a.y, b.y),
                             ey1 = std::max(a.y, b.y);
                if (!answer.near && !(q.x < ex0 - r || q.x > ex1 + r || q.y < ey0 - r || q.y > ey1 + r)) {
                    nearest_point_on_segment(nearest, q, a, b);
                    answer.near = distance2(nearest, q) < OUTLINE_TOLERANCE;
                }
                if (answer.decided && !(x1 < ex0 || x0 > ex1 || y1 < ey0 || y0 > ey1)) {
                    switch (segments_cross(p, q, a, b)) {
                    case crossing::crosses:
                        answer.odd = !answer.odd;
                        break;
                    case crossing::unsure:
                        answer.decided = false;
                        break;
                    case crossing::none:
                        break;
                    }
                }
                // Nothing more to learn.
                return answer.near && !answer.decided;
            });
        return answer;
    }

private:
    // Sorting n things: a unit for every four of the comparisons (n times
    // the halvings of n).
    static long sorting_work(size_t n)
    {
        long work = 0;
        for (size_t m = n; m > 1; m /= 2)
            work += static_cast<long>(n);
        return work / 4;
    }

    // The sense of the turn from p over q to t: 1 left, -1 right, 0 when
    // the three are in line or the rounding could hide the sense (the
    // bound is far above the error of the products and their difference).
    static int turn_sense(const point3d &p, const point3d &q, const point3d &t)
    {
        const double left = (q.x - p.x) * (t.y - p.y), right = (q.y - p.y) * (t.x - p.x);
        const double det = left - right, bound = 1e-14 * (std::fabs(left) + std::fabs(right)) + 1e-280;
        return det > bound ? 1 : det < -bound ? -1 : 0;
    }

    enum class crossing { none, crosses, unsure };

    // Whether the segments p-q and a-b cross at a point inside both.
    static crossing segments_cross(const point3d &p, const point3d &q, const point3d &a, const point3d &b)
    {
        const int sa = turn_sense(p, q, a), sb = turn_sense(p, q, b);
        if (sa * sb == 1)
            return crossing::none;
        const int sp = turn_sense(a, b, p), sq = turn_sense(a, b, q);
        if (sp * sq == 1)
            return crossing::none;
        if (sa * sb == -1 && sp * sq == -1)
            return crossing::crosses;
        return crossing::unsure;
    }

    // Whether p lies left of the line from a along u.
    static bool left_of(const point3d &a, const point3d &u, const point3d &p)
    {
        return u.x * (p.y - a.y) - u.y * (p.x - a.x) > 0;
    }

    // Edge k: points k - 1 and k for k >= 1; edge 0 is the closing one,
    // tested from point 0 to point n - 1 for the distance and from n - 1 to
    // 0 for the ray, as point_on_outline and point_in_polygon take them.
    const point3d &edge_a(int k) const { return k > 0 ? pts_[k - 1] : pts_[0]; }
    const point3d &edge_b(int k) const { return k > 0 ? pts_[k] : pts_[n_ - 1]; }
    const point3d &ray_a(int k) const { return k > 0 ? pts_[k - 1] : pts_[n_ - 1]; }
    const point3d &ray_b(int k) const { return k > 0 ? pts_[k] : pts_[0]; }

    struct node {
        double x0, y0, x1, y1;
        int left = -1, right = -1, first = 0, count = 0;
    };

    // Building looks at the edges of every node made: they count as work.
    int build(std::vector<int> &order, int from, int to)
    {
        work_ += 1 + (to - from);
        node nd;
        nd.x0 = nd.y0 = HUGE_VAL;
        nd.x1 = nd.y1 = -HUGE_VAL;
        for (int i = from; i < to; ++i) {
            const point3d &a = edge_a(order[static_cast<size_t>(i)]), &b = edge_b(order[static_cast<size_t>(i)]);
            nd.x0 = std::min({nd.x0, a.x, b.x});
            nd.y0 = std::min({nd.y0, a.y, b.y});
            nd.x1 = std::max({nd.x1, a.x, b.x});
            nd.y1 = std::max({nd.y1, a.y, b.y});
        }
        int at = static_cast<int>(nodes_.size());
        nodes_.push_back(nd);
        if (to - from <= 4) {
            nodes_[static_cast<size_t>(at)].first = static_cast<int>(edges_.size());
            nodes_[static_cast<size_t>(at)].count = to - from;
            for (int i = from; i < to; ++i)
                edges_.push_back(order[static_cast<size_t>(i)]);
            return at;
        }
        bool by_x = nd.x1 - nd.x0 >= nd.y1 - nd.y0;
        auto centre = [&](int k) {
            return by_x ? edge_a(k).x + edge_b(k).x : edge_a(k).y + edge_b(k).y;
        };
        int mid = from + (to - from) / 2;
        std::nth_element(order.begin() + from, order.begin() + mid, order.begin() + to,
                         [&](int p, int q) { return centre(p) < centre(q); });
        int left = build(order, from, mid);
        int right = build(order, mid, to);
        nodes_[static_cast<size_t>(at)].left = left;
        nodes_[static_cast<size_t>(at)].right = right;
        return at;
    }

    // Calls edge(k) for the edges in the leaves under the nodes that enters
    // lets in, until it returns true; whether it did.
    template <class Enters, class Edge>
    bool walk(Enters enters, Edge edge) const
    {
        // Depth first: the nodes waiting are at most one a level (the tree
        // halves its edges a level, to 4 a leaf: some 30 levels for the
        // most edges a chain holds).
        int todo[72];
        int waiting = 0;
        if (!nodes_.empty())
            todo[waiting++] = 0;
        while (waiting > 0) {
            const node &nd = nodes_[static_cast<size_t>(todo[--waiting])];
            work_ += 1 + nd.count;
            if (!enters(nd))
                continue;
            if (nd.left >= 0) {
                todo[waiting++] = nd.left;
                todo[waiting++] = nd.right;
                continue;
            }
            for (int i = nd.first; i < nd.first + nd.count; ++i)
                if (edge(edges_[static_cast<size_t>(i)]))
                    return true;
        }
        return false;
    }

    // Whether a + u * h, h in [0, e], meets the box (slabs).
    static bool segment_meets_box(const point3d &a, const point3d &u, double e, double x0, double y0, double x1,
                                  double y1)
    {
        double lo = 0, hi = e;
        return clip_to_box(a, u, {x0, y0, x1, y1}, lo, hi);
    }

    // The h in [0, e] where a + u * h lies within r of the segment from p
    // to q (a capsule: two discs and a band), as one stretch.
    static bool capsule_stretch(const point3d &a, const point3d &u, double e, double r, const point3d &p,
                                const point3d &q, stretch &out)
    {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        double uu = u.x * u.x + u.y * u.y;
        if (!(uu > 0))
            return false;
        double ul = std::sqrt(uu);
        for (const point3d *c : {&p, &q}) {
            double wx = c->x - a.x, wy = c->y - a.y;
            double foot = (wx * u.x + wy * u.y) / uu;
            double side = (u.x * wy - u.y * wx) / ul;
            if (std::fabs(side) <= r) {
                double half = std::sqrt(r * r - side * side) / ul;
                lo = std::min(lo, foot - half);
                hi = std::max(hi, foot + half);
            }
        }
        double vx = q.x - p.x, vy = q.y - p.y, length = std::sqrt(vx * vx + vy * vy);
        if (length > 0) {
            vx /= length;
            vy /= length;
            double band_lo = -HUGE_VAL, band_hi = HUGE_VAL;
            double ax = a.x - p.x, ay = a.y - p.y;
            if (clip_slab(ax * vx + ay * vy, u.x * vx + u.y * vy, 0, length, band_lo, band_hi) &&
                clip_slab(ay * vx - ax * vy, u.y * vx - u.x * vy, -r, r, band_lo, band_hi)) {
                lo = std::min(lo, band_lo);
                hi = std::max(hi, band_hi);
            }
        }
        lo = std::max(lo, 0.0);
        hi = std::min(hi, e);
        if (!(lo <= hi))
            return false;
        out = {lo, hi};
        return true;
    }

    int n_;
    const point3d *pts_;
    std::vector<node> nodes_;
    std::vector<int> edges_;
    mutable long work_ = 0;
    long limit_ = LONG_MAX;
};

// A stretch of steps over the outline's edge that is walked step by step
// looks at no more than this many steps; a longer one (a segment that runs
// along an edge at just the tolerance, or coordinates so large that the
// rounding covers many steps) is looked at in as many equal steps.
const double max_edge_steps = 4096;

// The work of setting up the walk of one segment (its stretches near the
// edges gathered, sorted and merged), besides the edges looked at.
const long walk_setup_work = 16;

// The walk of one carrier segment a + u * h, h = 1, 2, ... below e, over a
// region.  Steps that lie within the tolerance less the rounding of some
// edge are on the region; steps farther than the tolerance plus the rounding
// from every edge keep the same answer from one edge to the next (no edge is
// crossed between them), so one of them is tested for all; only the steps
// in between, near where the segment enters or leaves the region, are
// tested one by one.
class segment_walk {
public:
    segment_walk(const outline_index &outline, double region_size, const region_box &box, const point3d &a,
                 const point3d &u, double e)
        : outline_(outline), a_(a), u_(u)
    {
        outline.charge(walk_setup_work);
        if (!clip_to_box(a, u, box, box_lo_, box_hi_))
            box_lo_ = HUGE_VAL;
        double size = std::max({region_size, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), e});
        grow_ = 1e-5 + 1e-12 * size;
        last_ = std::ceil(e) - 1;
        near_ = outline.near_stretches(a, u, e, OUTLINE_TOLERANCE + grow_);
        // With the rounding far below the tolerance, a step at least the
        // tolerance from every edge is inside the region as the crossings
        // of the segment's line with the edges say (each crossing lies
        // within the stretch of its edge's tolerance, well away from the
        // step), so that only the first such step needs a ray test.
        carry_ = 4 * grow_ < OUTLINE_TOLERANCE;
        if (OUTLINE_TOLERANCE - grow_ > 0)
            within_ = outline.near_stretches(a, u, e, OUTLINE_TOLERANCE - grow_, carry_ ? &crossings_ : nullptr);
    }

    point3d at(double h) const { return a_ + u_ * h; }

    // The first step from h on whose answer differs from was; false when
    // there is none.
    bool next_change(double &h, bool was)
    {
        h = std::max(h, 1.0);
        while (h <= last_ && !outline_.spent()) {
            while (next_near_ < near_.size() && near_[next_near_].hi < h)
                ++next_near_;
            while (next_within_ < within_.size() && within_[next_within_].hi <= h)
                ++next_within_;
            double after;
            if (next_within_ < within_.size() && within_[next_within_].lo < h) {
                // Well inside the tolerance: on the region.
                if (!was)
                    return true;
                after = std::ceil(within_[next_within_].hi);
            } else if (next_near_ >= near_.size() || h < near_[next_near_].lo) {
                // Clear of every edge up to the next stretch near one.
                if (on_at(h, true) != was)
                    return true;
                after = next_near_ < near_.size() ? std::ceil(near_[next_near_].lo) : HUGE_VAL;
            } else {
                // Near an edge: step by step up to the end of the stretch or
                // the next stretch well inside.
                after = std::floor(near_[next_near_].hi) + 1;
                if (next_within_ < within_.size())
                    after = std::min(after, std::floor(within_[next_within_].lo) + 1);
                after = std::min(after, std::floor(last_) + 1);
                after = std::max(after, std::nextafter(h, HUGE_VAL));
                // Only the steps over the region's box can be on it (with
                // very large coordinates the rounding makes this stretch
                // long).
                double from = std::max(h, std::ceil(box_lo_));
                double past_box = std::floor(box_hi_);
                past_box = std::max(past_box + 1, std::nextafter(past_box, HUGE_VAL));
                double to = std::min(after, past_box);
                if (was && !(from < to && h >= from))
                    return true;
                if (from < to) {
                    double steps = std::ceil(to - from);
                    double step = CARRIER_STEP;
                    if (steps > max_edge_steps) {
                        step = (to - 1 - from) / (max_edge_steps - 1);
                        steps = max_edge_steps;
                    }
                    for (double k = 0; k < steps; ++k) {
                        double w = from + step * k;
                        if (outline_.spent())
                            return false;
                        if (w > last_)
                            break;
                        if (on_at(w, false) != was) {
                            h = w;
                            return true;
                        }
                    }
                    if (was && to < after && to <= last_) {
                        h = to;
                        return true;
                    }
                }
            }
            h = std::max(after, std::nextafter(h, HUGE_VAL));
        }
        return false;
    }

private:
    // Whether the step at h is on the region; clear: the step is farther
    // than the tolerance from every edge.  The steps asked for come in
    // order along the segment.
    bool on_at(double h, bool clear)
    {
        if (!carry_)
            return outline_.on(at(h), grow_);
        if (!clear && outline_.near(at(h), OUTLINE_TOLERANCE + grow_))
            return true;
        // Inside as the ray test says at the first step asked for, then
        // once more in or out at each crossing passed since.
        if (!anchored_) {
            anchored_ = true;
            inside_ = outline_.inside(at(h));
            while (next_crossing_ < crossings_.size() && crossings_[next_crossing_] < h)
                ++next_crossing_;
        }
        for (; next_crossing_ < crossings_.size() && crossings_[next_crossing_] < h; ++next_crossing_)
            inside_ = !inside_;
        return inside_;
    }

    const outline_index &outline_;
    point3d a_, u_;
    double grow_ = 0, last_ = 0;
    // The stretch of the segment over the region's box: no step outside it
    // is on the region.
    double box_lo_ = 0, box_hi_ = HUGE_VAL;
    std::vector<stretch> near_, within_;
    size_t next_near_ = 0, next_within_ = 0;
    // The starts of the stretches within the tolerance of the edges that
    // cross the segment's line, and the inside answer carried along them.
    bool carry_ = false, anchored_ = false, inside_ = false;
    std::vector<double> crossings_;
    size_t next_crossing_ = 0;
};

}  // namespace

point3d_array *trim_carrier(const point3d_array *region, col_list *lines, long *work_left)
{
    if (work_left && *work_left <= 0)
        return nullptr;
    if (!region || region->count <= 2 || !lines)
        return nullptr;
    const point3d_array *carrier = clean_carriers(lines, work_left);
    return carrier ? trim_cleaned_carrier(region, carrier, work_left) : nullptr;
}

const point3d_array *clean_carriers(col_list *lines, long *work_left)
{
    if (!lines || (work_left && *work_left <= 0))
        return nullptr;
    clean_quality_lines(lines, false, true, false, work_left);
    if (lines->count == 0 || (work_left && *work_left <= 0))
        return nullptr;
    const point3d_array *carrier = static_cast<const point3d_array *>(lines->first->data);
    return carrier && carrier->count > 0 ? carrier : nullptr;
}

point3d_array *trim_cleaned_carrier(const point3d_array *region, const point3d_array *carrier, long *work_left)
{
    if (work_left && *work_left <= 0)
        return nullptr;
    if (!region || region->count <= 2 || !carrier || carrier->count <= 0)
        return nullptr;
    carrier_index index(carrier);
    if (work_left) {
        *work_left = std::max(0L, *work_left - index.work());
        if (*work_left <= 0)
            return nullptr;
    }
    return trim_indexed_carrier(region, index, work_left);
}

// ---------------------------------------------------------------- the carrier's index

namespace {

// Segments in a leaf of the carrier's tree.
const int segments_per_leaf = 8;

bool boxes_meet(const carrier_index::box &a, const carrier_index::box &b)
{
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

}  // namespace

carrier_index::carrier_index(const point3d_array *carrier) : carrier_(carrier)
{
    segments_ = carrier && carrier->points && carrier->count > 1 ? carrier->count - 1 : 0;
    const int used = (segments_ + segments_per_leaf - 1) / segments_per_leaf;
    leaves_ = 1;
    while (leaves_ < used)
        leaves_ *= 2;
    const box empty = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    nodes_.assign(static_cast<size_t>(2 * leaves_), empty);
    for (int k = 1; k <= segments_; ++k) {
        box &leaf = nodes_[static_cast<size_t>(leaves_ + (k - 1) / segments_per_leaf)];
        box s = segment_box(k);
        leaf = {std::fmin(leaf.x0, s.x0), std::fmin(leaf.y0, s.y0), std::fmax(leaf.x1, s.x1), std::fmax(leaf.y1, s.y1)};
    }
    for (int i = leaves_ - 1; i >= 1; --i) {
        const box &l = nodes_[static_cast<size_t>(2 * i)], &r = nodes_[static_cast<size_t>(2 * i + 1)];
        nodes_[static_cast<size_t>(i)] = {std::fmin(l.x0, r.x0), std::fmin(l.y0, r.y0), std::fmax(l.x1, r.x1),
                                          std::fmax(l.y1, r.y1)};
    }
    build_work_ = segments_ + 2L * leaves_;
}

// The box of the segment's two ends; an end with a coordinate that is not a
// number is left out (fmin and fmax pass over it).
carrier_index::box carrier_index::segment_box(int k) const
{
    const point3d &a = carrier_->points[k - 1], &b = carrier_->points[k];
    box s = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const point3d *p : {&a, &b})
        if (!std::isnan(p->x) && !std::isnan(p->y))
            s = {std::fmin(s.x0, p->x), std::fmin(s.y0, p->y), std::fmax(s.x1, p->x), std::fmax(s.y1, p->y)};
    return s;
}

int carrier_index::next_meeting(int from, const box &b, long &work) const
{
    from = std::max(from, 1);
    if (from > segments_)
        return 0;
    // The next segment is looked at by itself first: a carrier that stays
    // over a region goes on from one segment to the next.
    ++work;
    if (boxes_meet(segment_box(from), b))
        return from;
    if (from + 1 > segments_)
        return 0;
    return search(1, 0, leaves_, from + 1, b, work);
}

// The first segment from `from` on meeting b under the node, which holds
// the leaves lo to hi - 1.
int carrier_index::search(int node, int lo, int hi, int from, const box &b, long &work) const
{
    const int first_leaf = (from - 1) / segments_per_leaf;
    if (hi <= first_leaf)
        return 0;
    ++work;
    if (!boxes_meet(nodes_[static_cast<size_t>(node)], b))
        return 0;
    if (hi - lo == 1) {
        const int last = std::min(segments_, (lo + 1) * segments_per_leaf);
        for (int k = std::max(from, lo * segments_per_leaf + 1); k <= last; ++k) {
            ++work;
            if (boxes_meet(segment_box(k), b))
                return k;
        }
        return 0;
    }
    const int mid = lo + (hi - lo) / 2;
    if (int k = search(2 * node, lo, mid, from, b, work))
        return k;
    return search(2 * node + 1, mid, hi, from, b, work);
}

std::unique_ptr<carrier_index> index_carriers(col_list *lines, long *work_left)
{
    const point3d_array *carrier = clean_carriers(lines, work_left);
    if (!carrier)
        return nullptr;
    std::unique_ptr<carrier_index> index(new carrier_index(carrier));
    if (work_left) {
        *work_left = std::max(0L, *work_left - index->work());
        if (*work_left <= 0)
            return nullptr;
    }
    return index;
}

// ---------------------------------------------------------------- trimming

namespace {

// The work of one carrier point a region's walk comes to, besides the edges
// and nodes looked at: finding its segment, setting up its tests, keeping
// it.
const long point_work = 4;

}  // namespace

point3d_array *trim_indexed_carrier(const point3d_array *region, const carrier_index &index, long *work_left)
{
    if (work_left && *work_left <= 0)
        return nullptr;
    const point3d_array *carrier = index.carrier();
    if (!region || region->count <= 2 || !carrier || carrier->count <= 0 || !carrier->points)
        return nullptr;
    const point3d *c = carrier->points;
    const int n = region->count;
    const point3d *s = region->points;
    // A region with a point that is not a number, or past any drawing's
    // size, bounds nothing: the stencil line stays whole.
    const double region_size = magnitude_of(n, s);
    if (!(region_size <= max_walked_coordinate))
        return nullptr;
    // The walk below measures distances in the plane; a region whose points
    // are not all at one height (only made in code) is walked step by step.
    bool flat = std::all_of(s, s + n, [&](const point3d &p) { return p.z == s[0].z; });
    outline_index outline(n, s);
    // The work done here is taken from what is left; past it the stencil
    // line stays whole.
    struct spending {
        const outline_index &outline;
        long *left;
        ~spending()
        {
            if (left)
                *left = std::max(0L, *left - outline.work());
        }
    } spend{outline, work_left};
    if (work_left)
        outline.limit(*work_left);
    region_box box = box_of(n, s);
    // No carrier point outside the region's box grown by the outline
    // tolerance and the rounding of the region's coordinates is on the
    // region, and no step outside box is walked: a segment whose box does
    // not meet this one adds nothing to the answer.
    const double rounding = 1e-5 + 1e-12 * region_size;
    const carrier_index::box reach = {box.x0 - rounding, box.y0 - rounding, box.x1 + rounding, box.y1 + rounding};
    auto in_reach = [&](const point3d &p) {
        return p.x >= reach.x0 && p.x <= reach.x1 && p.y >= reach.y0 && p.y <= reach.y1;
    };

    // Whether the point last asked for lies inside the region's polygon, as
    // far as it is known: carried from point to point along the carrier by
    // the edges each segment crosses, and asked of the polygon (the ray
    // test) only where no carried answer is known.  Only a point farther
    // than the tolerance from every edge takes this answer, and there the
    // ray test gives the very same one: the rounding of the test is far
    // below the tolerance.
    bool known = false, inside = false;
    // Point k on the region, as point_on_outline says; along: point k - 1
    // was the point asked for before.
    auto on_region = [&](int k, bool along) {
        const point3d &p = c[k];
        if (!in_reach(p)) {
            known = std::isfinite(p.x) && std::isfinite(p.y);
            inside = false;
            return false;
        }
        double size = magnitude_of(1, &p);
        if (!flat || !(size <= max_walked_coordinate)) {
            known = false;
            outline.charge(n);
            return point_on_outline(p, n, s);
        }
        double grow = 1e-5 + 1e-12 * std::max(size, region_size);
        if (!(4 * grow < OUTLINE_TOLERANCE)) {
            known = false;
            return outline.on(p, grow);
        }
        const point3d &from = c[k > 0 ? k - 1 : 0];
        if (along && k > 0 && magnitude_of(1, &from) <= max_walked_coordinate) {
            outline_index::step_answer step = outline.step(from, p, OUTLINE_TOLERANCE + grow);
            if (known && step.decided)
                inside = inside != step.odd;
            else
                known = false;
            if (step.near)
                return true;
        } else {
            known = false;
            if (outline.near(p, OUTLINE_TOLERANCE + grow))
                return true;
        }
        if (!known) {
            inside = outline.inside(p);
            known = true;
        }
        return inside;
    };

    std::vector<point3d> kept;
    long looked = 0;
    int k = carrier->count > 1 ? index.next_meeting(1, reach, looked) : 0;
    bool prev = false;
    if (k == 1 || carrier->count == 1) {
        prev = on_region(0, false);
        if (prev)
            append_point(kept, c[0]);
    } else if (k > 1) {
        // Point k - 1 lies outside the box: neither on the region nor
        // inside it.
        on_region(k - 1, false);
    }
    while (k > 0) {
        outline.charge(looked + point_work);
        looked = 0;
        if (outline.spent())
            return nullptr;
        const int i = k;
        bool cur = on_region(i, true);
        if (!prev || !cur) {
            point3d d = c[i] - c[i - 1];
            double e = length2(d);
            bool walked = e > 0 && std::isfinite(e) && magnitude_of(1, &c[i - 1]) <= max_walked_coordinate &&
                          magnitude_of(1, &c[i]) <= max_walked_coordinate;
            // A segment no longer than a step has no step to walk; no step
            // off the region's box is on the region, so that a segment
            // passing the box by enters nothing (one that starts on the
            // region starts in the box).
            double lo = 0, hi = e;
            if (walked && (!(e > CARRIER_STEP) || (!prev && !clip_to_box(c[i - 1], d / e, box, lo, hi))))
                walked = false;
            if (walked && flat) {
                point3d u = d / e;
                segment_walk walk(outline, region_size, box, c[i - 1], u, e);
                double h = 1;
                bool entered = !prev && walk.next_change(h, false);
                if (outline.spent())
                    return nullptr;
                if (entered) {
                    append_point(kept, walk.at(h));
                    prev = true;
                    h += CARRIER_STEP;
                }
                bool left = prev && walk.next_change(h, true);
                if (outline.spent())
                    return nullptr;
                if (left) {
                    append_point(kept, walk.at(h));
                    return chain_of(kept);
                }
            } else if (walked) {
                carrier_walk walk = walk_near_region(c[i - 1], d, e, box);
                point3d u = d / e;
                for (long step = 0; step < walk.steps; ++step) {
                    point3d w = c[i - 1] + u * (walk.first + walk.step * static_cast<double>(step));
                    outline.charge(n);
                    if (outline.spent())
                        return nullptr;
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
        // On to the next segment that can reach the region; past a stretch
        // away from it, the point before that segment lies outside the box.
        k = index.next_meeting(i + 1, reach, looked);
        if (k > i + 1) {
            prev = false;
            on_region(k - 1, false);
        }
    }
    outline.charge(looked);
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
