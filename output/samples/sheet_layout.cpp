// The sheet layout: copies of the listed sizes placed in strips from the
// bottom of the usable area, each slid against its left neighbour by row
// extents, the room the strips leave filled in two further passes.
//
// Every transform of a copy goes through transform_copy, which moves its
// cached grown outline along: the grown outline always stands where the
// copy stands, so a collision test made on it holds for the copy.
//
// What keeps the work from growing with the square of the copies: the
// copies of one entry in one turn have one shape (the same grown outline
// but for where it stands), so in a fill pass what failed for one of them
// at a place fails for all; a copy's box is measured again only after it
// moved; placed copies are found by their boxes in a grid.
//
// What a layout run learns of lines on the way (the segment grids and runs
// of lines, the index of placed copies) belongs to that run and goes with
// it: no line it describes is deleted while it runs, and what it knows of a
// copy's lines is dropped whenever the copy moves.  What is known of the
// copies still to be placed (their shapes and measured boxes) is kept by
// their list, from one page to the next, and goes with the copy.
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>
#include <algorithm>

#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "samples_support.h"
#include "shell.h"

using samples::each;
using samples::items;

namespace {

// ---------------------------------------------------------------- matrices

// A clockwise turn about the origin by degrees.
matrix4 clockwise(double degrees)
{
    double a = degrees * M_PI / 180.0;
    matrix4 m = matrix4::identity();
    m[0] = std::cos(a);
    m[4] = std::sin(a);
    m[1] = -std::sin(a);
    m[5] = std::cos(a);
    return m;
}

// (x, y, z) -> (x, -y, 0).
matrix4 paper_mirror()
{
    matrix4 m = matrix4::identity();
    m[5] = -1;
    m[10] = 0;
    return m;
}

matrix4 scaling(double sx, double sy)
{
    matrix4 m = matrix4::identity();
    m[0] = sx;
    m[5] = sy;
    return m;
}

// A half turn about c.
matrix4 half_turn_about(const point3d &c)
{
    matrix4 m = matrix4::identity();
    m[0] = -1;
    m[5] = -1;
    m[12] = 2 * c.x;
    m[13] = 2 * c.y;
    return m;
}

// ---------------------------------------------------------------- page

struct page_geometry {
    double W = 0, H = 0, L = 0, R = 0, T = 0, B = 0;
    double gap = 0.5;
    double strip_limit = 0;
};

page_geometry page_of_prefs()
{
    page_geometry p;
    if (!prefs)
        return p;
    p.W = prefs->page_width;
    p.H = prefs->page_height;
    p.L = prefs->left_margin;
    p.R = prefs->right_margin;
    p.T = prefs->top_margin;
    p.B = prefs->bottom_margin;
    p.gap = 2 * prefs->cut_tool_compensation[1] + prefs->cut_separation_gap + 0.5;
    p.strip_limit = prefs->max_nesting_strip;
    return p;
}

// ---------------------------------------------------------------- copies

VScaledPart *copy_of(const VScaledPart *source)
{
    VScaledPart *copy = static_cast<VScaledPart *>(VScaledPart::create());
    *copy = *source;
    return copy;
}

// The copy's outline (0x400), marked when it has none.
VPolyline *outline_of(VScaledPart *copy)
{
    if (!copy)
        return nullptr;
    VPolyline *outline = copy->firstOutline();
    return outline ? outline : copy->markLargestOutline();
}

void line_box(const VPolyline *line, point3d &min, point3d &max)
{
    bounding_box(line->npts, line->points, min, max);
}

bool boxes_overlap(const point3d &amin, const point3d &amax, const point3d &bmin, const point3d &bmax)
{
    return amin.x < bmax.x && bmin.x < amax.x && amin.y < bmax.y && bmin.y < amax.y;
}

// Whether the box of the segment a..b meets the box lo..hi (edges included).
bool segment_meets_box(const point3d &a, const point3d &b, const point3d &lo, const point3d &hi)
{
    return !((a.x < lo.x && b.x < lo.x) || (a.x > hi.x && b.x > hi.x) || (a.y < lo.y && b.y < lo.y) ||
             (a.y > hi.y && b.y > hi.y));
}

// The segments of a line moved by d (the closing one of a closed line
// included) whose boxes meet the box lo..hi.
struct segment {
    point3d a, b;
};

void segments_in(std::vector<segment> &out, const VPolyline &line, const point3d &d, const point3d &lo,
                 const point3d &hi)
{
    out.clear();
    int n = line.npts;
    bool closed = line.countsAsClosed() && n > 2;
    int count = closed ? n : n - 1;
    for (int i = 0; i < count; ++i) {
        point3d a = line.points[i] + d;
        point3d b = line.points[(i + 1) % n] + d;
        if (segment_meets_box(a, b, lo, hi))
            out.push_back({a, b});
    }
}

// The segments of a placed copy's outline sorted into a grid over the
// outline's box: placed copies stand still, so it is made once per outline
// in a run.
struct outline_grid {
    point3d lo, hi;
    int cells = 1;
    double cw = 1, ch = 1;
    std::vector<segment> segments;
    std::vector<std::vector<int>> grid;

    int cell(double v, double origin, double size) const
    {
        double q = (v - origin) / size;
        if (!(q > 0))
            return 0;
        return q >= cells - 1 ? cells - 1 : static_cast<int>(q);
    }
    void range(const segment &s, int &x0, int &x1, int &y0, int &y1) const
    {
        const double e = 1e-6;
        x0 = cell(std::min(s.a.x, s.b.x) - e, lo.x, cw);
        x1 = cell(std::max(s.a.x, s.b.x) + e, lo.x, cw);
        y0 = cell(std::min(s.a.y, s.b.y) - e, lo.y, ch);
        y1 = cell(std::max(s.a.y, s.b.y) + e, lo.y, ch);
    }
    void build(const VPolyline &o)
    {
        bounding_box(o.npts, o.points, lo, hi);
        segments_in(segments, o, point3d(0, 0, 0), lo, hi);
        cells = std::max(1, std::min(64, static_cast<int>(std::sqrt(static_cast<double>(segments.size())))));
        cw = (hi.x - lo.x) / cells + 1e-9;
        ch = (hi.y - lo.y) / cells + 1e-9;
        grid.assign(static_cast<size_t>(cells * cells), std::vector<int>());
        for (size_t i = 0; i < segments.size(); ++i) {
            int x0, x1, y0, y1;
            range(segments[i], x0, x1, y0, y1);
            for (int y = y0; y <= y1; ++y)
                for (int x = x0; x <= x1; ++x)
                    grid[static_cast<size_t>(y * cells + x)].push_back(static_cast<int>(i));
        }
    }
};

// The boxes of runs of chunk_size segments of a line, kept while the line
// stands still, so that a search for the segments in a box passes over
// whole runs outside it.
const int chunk_size = 16;
struct segment_chunks {
    std::vector<point3d> lo, hi;
};

// The placed copies of a list filed by their cached boxes in square cells:
// copies are only ever appended to the list while a page is laid out, so
// the index takes in the new ones on each use and starts again when the
// list is another or shrank.
struct placed_index {
    static constexpr double cell = 50;
    const col_list *list = nullptr;
    int count = 0;
    std::vector<VScaledPart *> copies;                       // in list order
    std::unordered_map<long long, std::vector<int>> cells;  // indexes into copies
    std::vector<int> seen;                                   // by index: the query that found it
    int query = 0;
    std::vector<VScaledPart *> found;

    static long long key(long long x, long long y) { return x * 2000003LL + y; }
    static long long at(double v)
    {
        double q = std::floor(v / cell);
        return static_cast<long long>(std::fmax(-1e6, std::fmin(1e6, q)));
    }
    void clear()
    {
        list = nullptr;
        count = 0;
        copies.clear();
        cells.clear();
        seen.clear();
    }
    void add(VScaledPart *p)
    {
        int i = static_cast<int>(copies.size());
        copies.push_back(p);
        seen.push_back(-1);
        for (long long y = at(p->bbox_min.y); y <= at(p->bbox_max.y); ++y)
            for (long long x = at(p->bbox_min.x); x <= at(p->bbox_max.x); ++x)
                cells[key(x, y)].push_back(i);
    }
    void sync(const col_list &placed)
    {
        if (list != &placed || count > placed.count) {
            clear();
            list = &placed;
        }
        if (count == placed.count)
            return;
        col_node *node = placed.first;
        for (int i = 0; i < placed.count; ++i, node = node->next)
            if (i >= count)
                add(static_cast<VScaledPart *>(node->data));
        count = placed.count;
    }
    // The placed copies whose cells the box touches, each once.
    const std::vector<VScaledPart *> &near(const point3d &min, const point3d &max)
    {
        found.clear();
        ++query;
        for (long long y = at(min.y); y <= at(max.y); ++y)
            for (long long x = at(min.x); x <= at(max.x); ++x) {
                auto it = cells.find(key(x, y));
                if (it == cells.end())
                    continue;
                for (int i : it->second)
                    if (seen[static_cast<size_t>(i)] != query) {
                        seen[static_cast<size_t>(i)] = query;
                        found.push_back(copies[static_cast<size_t>(i)]);
                    }
            }
        return found;
    }
};

// What one layout run knows: the grids of placed outlines, the segment
// runs of lines and the placed copies by their boxes; and the list whose
// copies it lays out (VCutList::facts; none for copies of no list).  Made
// when a run starts, dropped when it ends.
struct layout_run {
    explicit layout_run(VCutList *list) : list(list) {}
    layout_run(const layout_run &) = delete;
    layout_run &operator=(const layout_run &) = delete;

    VCutList *list;
    std::unordered_map<const VPolyline *, outline_grid> grids;
    std::unordered_map<const VPolyline *, segment_chunks> chunks;
    placed_index placed;
    std::vector<segment> segments;  // lines_meet's, kept for their room

    // What the list knows of a copy still to place; null for any other.
    VCutList::copy_facts *facts_of(const VScaledPart *copy) const
    {
        if (!list)
            return nullptr;
        auto it = list->facts.find(copy);
        return it == list->facts.end() ? nullptr : &it->second;
    }
    // The shape of a copy made by makeCopies; -1 shares its shape with no
    // other copy.
    int shape_of(const VScaledPart *copy) const
    {
        const VCutList::copy_facts *f = facts_of(copy);
        return f ? f->shape : -1;
    }
    // A half turn of the copy makes it the other shape of its pair.
    void turned_half(const VScaledPart *copy)
    {
        if (VCutList::copy_facts *f = facts_of(copy))
            f->shape ^= 1;
    }
    // Everything known of a line that moves or goes.
    void forget(const VPolyline *line)
    {
        grids.erase(line);
        chunks.erase(line);
    }
    // The grids and runs grow with every line tried: bounded, so that a
    // long run does not keep them all.
    void trim()
    {
        if (grids.size() > 4096)
            grids.clear();
        if (chunks.size() > 4096)
            chunks.clear();
    }
};

// VScaledPart::bounds, measured once until the copy moves for a copy still
// to place.
void copy_bounds(layout_run &run, VScaledPart *copy, point3d &min, point3d &max)
{
    VCutList::copy_facts *f = run.facts_of(copy);
    if (f && f->measured) {
        min = f->min;
        max = f->max;
        return;
    }
    copy->bounds(min, max);
    if (f) {
        f->measured = true;
        f->min = min;
        f->max = max;
    }
}

void transform_copy(layout_run &run, VScaledPart *copy, const matrix4 &m)
{
    if (VCutList::copy_facts *f = run.facts_of(copy))
        f->measured = false;
    each<VPolyline>(copy->lines, [&](VPolyline *line) { run.forget(line); });
    if (copy->offset_outline)
        run.forget(copy->offset_outline);
    copy->transform(m);
    if (copy->offset_outline)
        copy->offset_outline->transform(m);
}

void cache_box(layout_run &run, VScaledPart *copy)
{
    copy_bounds(run, copy, copy->bbox_min, copy->bbox_max);
}

const segment_chunks &chunks_of(layout_run &run, const VPolyline &line, int count)
{
    auto found = run.chunks.find(&line);
    if (found != run.chunks.end())
        return found->second;
    segment_chunks &c = run.chunks[&line];
    const int n = line.npts;
    for (int start = 0; start < count; start += chunk_size) {
        point3d lo = line.points[start], hi = lo;
        int end = std::min(start + chunk_size, count);
        for (int i = start + 1; i <= end; ++i) {
            const point3d &q = line.points[i % n];
            lo.x = std::min(lo.x, q.x);
            lo.y = std::min(lo.y, q.y);
            hi.x = std::max(hi.x, q.x);
            hi.y = std::max(hi.y, q.y);
        }
        c.lo.push_back(lo);
        c.hi.push_back(hi);
    }
    return c;
}

// segments_in, the same segments in the same order, passing over the runs
// whose moved box lies wholly outside lo..hi: a point of a run moved by d
// never lies beyond the run's box moved by d.
void moved_segments_in(layout_run &run, std::vector<segment> &out, const VPolyline &line, const point3d &d,
                       const point3d &lo, const point3d &hi)
{
    int n = line.npts;
    bool closed = line.countsAsClosed() && n > 2;
    int count = closed ? n : n - 1;
    if (count < 4 * chunk_size) {
        segments_in(out, line, d, lo, hi);
        return;
    }
    out.clear();
    const segment_chunks &c = chunks_of(run, line, count);
    for (size_t k = 0; k < c.lo.size(); ++k) {
        if (c.hi[k].x + d.x < lo.x || c.lo[k].x + d.x > hi.x || c.hi[k].y + d.y < lo.y || c.lo[k].y + d.y > hi.y)
            continue;
        int start = static_cast<int>(k) * chunk_size, end = std::min(start + chunk_size, count);
        for (int i = start; i < end; ++i) {
            point3d a = line.points[i] + d;
            point3d b = line.points[(i + 1) % n] + d;
            if (segment_meets_box(a, b, lo, hi))
                out.push_back({a, b});
        }
    }
}

const outline_grid &grid_of(layout_run &run, const VPolyline &o)
{
    auto found = run.grids.find(&o);
    if (found != run.grids.end())
        return found->second;
    outline_grid &g = run.grids[&o];
    g.build(o);
    return g;
}

// Whether either line is not outside the other (VPolyline::isOutside both
// ways): a first point inside the other line, or a crossing of the two
// chains.  Line a is taken moved by d, its box amin..amax; b is a placed
// outline.  Only a's segments inside the common box are tried, against
// b's grid.
bool lines_meet(layout_run &run, const VPolyline &a, const point3d &d, const point3d &amin, const point3d &amax,
                const VPolyline &b)
{
    if (!a.points || a.npts <= 0 || !b.points || b.npts <= 0)
        return false;
    const outline_grid &gb = grid_of(run, b);
    const double e = 1e-6;
    point3d lo(std::max(amin.x, gb.lo.x) - e, std::max(amin.y, gb.lo.y) - e, 0);
    point3d hi(std::min(amax.x, gb.hi.x) + e, std::min(amax.y, gb.hi.y) + e, 0);
    if (lo.x > hi.x || lo.y > hi.y)
        return false;
    std::vector<segment> &sa = run.segments;
    moved_segments_in(run, sa, a, d, lo, hi);
    point3d crossing;
    for (const segment &s : sa) {
        int x0, x1, y0, y1;
        gb.range(s, x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (int i : gb.grid[static_cast<size_t>(y * gb.cells + x)]) {
                    const segment &t = gb.segments[static_cast<size_t>(i)];
                    if (segment_intersection(s.a, s.b, t.a, t.b, crossing))
                        return true;
                }
    }
    // No crossing: one line lies inside the other or they are apart.
    point3d a0 = a.points[0] + d;
    if (a0.x >= gb.lo.x && a0.x <= gb.hi.x && a0.y >= gb.lo.y && a0.y <= gb.hi.y &&
        point_in_polygon(a0, b.npts, b.points))
        return true;
    point3d b0 = b.points[0];
    return b0.x >= amin.x && b0.x <= amax.x && b0.y >= amin.y && b0.y <= amax.y &&
           point_in_polygon(b0 - d, a.npts, a.points);
}

// Whether the line moved by (dx, dy) (its box min..max before the move)
// meets the outline of a placed copy: both boxes overlap and either is not
// outside the other.
bool moved_line_meets(layout_run &run, const col_list &placed, const VPolyline *line, const point3d &min,
                      const point3d &max, double dx, double dy)
{
    point3d d(dx, dy, 0);
    point3d mmin(min.x + dx, min.y + dy, 0), mmax(max.x + dx, max.y + dy, 0);
    run.trim();
    run.placed.sync(placed);
    for (VScaledPart *p : run.placed.near(mmin, mmax)) {
        if (!boxes_overlap(mmin, mmax, p->bbox_min, p->bbox_max))
            continue;
        VPolyline *o = outline_of(p);
        if (o && lines_meet(run, *line, d, mmin, mmax, *o))
            return true;
    }
    return false;
}

// Whether the copy's outline, where it stands, meets a placed copy.
bool meets_placed_outline(layout_run &run, const col_list &placed, VScaledPart *copy)
{
    VPolyline *o = outline_of(copy);
    if (!o || o->npts <= 0)
        return false;
    point3d min, max;
    line_box(o, min, max);
    return moved_line_meets(run, placed, o, min, max, 0, 0);
}

// A copy placed leaves to_place, and its facts with it.
void place(layout_run &run, VCutList *list, VScaledPart *copy)
{
    list->to_place.remove(copy);
    list->placed.append(copy);
    list->facts.erase(copy);
    cache_box(run, copy);
}

// The smallest non-negative row distance and the free area over the shared
// rows of two row-extent tables.
struct row_table {
    int first = 0, last = -1;
    std::unique_ptr<int[]> min_x, max_x;

    explicit row_table(const VPolyline *line)
    {
        int *lo = nullptr, *hi = nullptr;
        row_extents(line->npts, line->points, first, last, lo, hi);
        if (last < 0) {
            lo = hi = nullptr;
            first = 0;
        }
        min_x.reset(lo);
        max_x.reset(hi);
    }
    row_table(int n, const point3d *points)
    {
        int *lo = nullptr, *hi = nullptr;
        row_extents(n, points, first, last, lo, hi);
        if (last < 0) {
            lo = hi = nullptr;
            first = 0;
        }
        min_x.reset(lo);
        max_x.reset(hi);
    }
};

void gap_over_rows(const row_table &a, const row_table &b, int lo, int hi, double &gap, double &score)
{
    int n = hi - lo;
    double smallest = -1, sum = 0;
    for (int r = lo; r < hi; ++r) {
        double d = static_cast<double>(b.min_x[r]) - static_cast<double>(a.max_x[r]);
        sum += d;
        if (d >= 0 && (smallest < 0 || d < smallest))
            smallest = d;
    }
    gap = smallest < 0 ? 0 : smallest;
    score = sum - n * gap;
}

// Sort orders on the cached boxes (refreshed by the caller).
int compare_cached_height(const void *a, const void *b)
{
    const VScaledPart *x = static_cast<const VScaledPart *>(a);
    const VScaledPart *y = static_cast<const VScaledPart *>(b);
    double d = ((y->bbox_max.y - y->bbox_min.y) - (x->bbox_max.y - x->bbox_min.y)) * 100;
    return std::isfinite(d) ? static_cast<int>(std::fmax(-1e9, std::fmin(1e9, d))) : 0;
}

int compare_cached_width(const void *a, const void *b)
{
    const VScaledPart *x = static_cast<const VScaledPart *>(a);
    const VScaledPart *y = static_cast<const VScaledPart *>(b);
    double d = ((y->bbox_max.x - y->bbox_min.x) - (x->bbox_max.x - x->bbox_min.x)) * 100;
    return std::isfinite(d) ? static_cast<int>(std::fmax(-1e9, std::fmin(1e9, d))) : 0;
}

// Sorts the copies as col_list::sort does with cmp, one of the two
// comparisons above on the key (box height or width).  Those compare
// hundredths, truncated: when the keys fall into groups closer than that
// inside and farther apart between, the comparison is an order of the
// groups and a stable sort gives the list sort's result in n log n;
// otherwise the list sort runs.
void sort_by_cached(layout_run &run, col_list &copies, col_compare cmp)
{
    std::vector<VScaledPart *> order = items<VScaledPart>(copies);
    for (VScaledPart *c : order)
        cache_box(run, c);
    const bool by_height = cmp == compare_cached_height;
    auto key = [by_height](const VScaledPart *c) {
        return by_height ? c->bbox_max.y - c->bbox_min.y : c->bbox_max.x - c->bbox_min.x;
    };
    std::vector<double> keys;
    keys.reserve(order.size());
    for (VScaledPart *c : order) {
        keys.push_back(key(c));
        if (!std::isfinite(keys.back()) || std::fabs(keys.back()) > 1e6) {
            copies.sort(cmp);
            return;
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    auto same = [](double a, double b) { return static_cast<int>((b - a) * 100) == 0; };
    size_t group = 0;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (same(keys[i - 1], keys[i])) {
            if (!same(keys[group], keys[i])) {
                copies.sort(cmp);
                return;
            }
        } else {
            group = i;
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](const VScaledPart *a, const VScaledPart *b) { return cmp(a, b) < 0; });
    col_node *node = copies.first;
    for (VScaledPart *c : order) {
        node->data = c;
        node = node->next;
    }
    copies.cursor = copies.first;
}

// Moves the copy so that its bounding-box minimum is at (x, y), z kept.
void move_box_min_to(layout_run &run, VScaledPart *copy, double x, double y)
{
    point3d min, max;
    copy_bounds(run, copy, min, max);
    transform_copy(run, copy, matrix4::translation(x - min.x, y - min.y));
}

// The turn that makes copies of a part narrow for the strips: 2-degree
// steps s and the height m of the narrowest turn.
void nesting_turn(VPart *part, const VPolyline *outline, int &steps, double &height)
{
    steps = 0;
    height = 0;
    if (part->nest_aux == 0) {
        if (!outline || outline->npts <= 0)
            return;
        point3d min, max;
        line_box(outline, min, max);
        double best = max.x - min.x;
        for (int k = 1; k <= 89; ++k) {
            double a = 2.0 * k * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
            double x0 = DBL_MAX, x1 = -DBL_MAX, y0 = DBL_MAX, y1 = -DBL_MAX;
            for (int i = 0; i < outline->npts; ++i) {
                const point3d &p = outline->points[i];
                double x = p.x * c + p.y * s, y = -p.x * s + p.y * c;
                x0 = std::fmin(x0, x);
                x1 = std::fmax(x1, x);
                y0 = std::fmin(y0, y);
                y1 = std::fmax(y1, y);
            }
            if (x1 - x0 < best) {
                best = x1 - x0;
                steps = k;
                height = y1 - y0;
            }
        }
    } else if (part->nest_aux == 1) {
        const point3d &v = part->rotation[0];
        double angle = (v.x == 0 && v.y == 0) ? 0 : std::atan2(v.y, v.x) * 180.0 / M_PI;
        if (angle < 0)
            angle += 180;
        if (angle > 180)
            angle -= 180;
        steps = static_cast<int>(angle / 2);
    }
}

}  // namespace

// ---------------------------------------------------------------- comparisons

int compare_copy_height(const void *a, const void *b)
{
    VScaledPart *x = const_cast<VScaledPart *>(static_cast<const VScaledPart *>(a));
    VScaledPart *y = const_cast<VScaledPart *>(static_cast<const VScaledPart *>(b));
    point3d xmin, xmax, ymin, ymax;
    x->bounds(xmin, xmax);
    y->bounds(ymin, ymax);
    double d = ((ymax.y - ymin.y) - (xmax.y - xmin.y)) * 100;
    return std::isfinite(d) ? static_cast<int>(std::fmax(-1e9, std::fmin(1e9, d))) : 0;
}

int compare_copy_width(const void *a, const void *b)
{
    VScaledPart *x = const_cast<VScaledPart *>(static_cast<const VScaledPart *>(a));
    VScaledPart *y = const_cast<VScaledPart *>(static_cast<const VScaledPart *>(b));
    point3d xmin, xmax, ymin, ymax;
    x->bounds(xmin, xmax);
    y->bounds(ymin, ymax);
    double d = ((ymax.x - ymin.x) - (xmax.x - xmin.x)) * 100;
    return std::isfinite(d) ? static_cast<int>(std::fmax(-1e9, std::fmin(1e9, d))) : 0;
}

// ---------------------------------------------------------------- copies

int VCutList::makeCopies(bool mirrored)
{
    each<VScaledPart>(to_place, [](VScaledPart *c) { delete c; });
    to_place.clear();
    facts.clear();
    int next_shape = 0;
    dropStaleEntries();
    double strip_limit = prefs ? prefs->max_nesting_strip : 0;
    bool paper_side = prefs ? prefs->printer_paper_side : true;
    each<cut_entry>(entries, [&](cut_entry *e) {
        VScaledPart *sp = cut_scaled_part(model, e->part, e->size);
        if (!sp || sp->lines.count <= 0 || !e->part->part)
            return;
        VPolyline *outline = sp->markLargestOutline();
        int steps = 0;
        double height = 0;
        nesting_turn(e->part->part, outline, steps, height);

        VScaledPart *c = copy_of(sp);
        matrix4 m = clockwise(180.0 + 2.0 * steps);
        if (height > strip_limit)
            matrix4_multiply(m, m, clockwise(90));
        if (!paper_side)
            matrix4_multiply(m, m, paper_mirror());
        c->transform(m);
        c->markLargestOutline();
        to_place.append(c);
        const int shape = next_shape;
        next_shape += 4;
        facts[c] = {shape, false, point3d(), point3d()};

        VScaledPart *twin = nullptr;
        if (mirrored && e->part->part->parity) {
            twin = copy_of(c);
            twin->transform(paper_mirror());
            twin->markLargestOutline();
            to_place.append(twin);
            facts[twin] = {shape + 2, false, point3d(), point3d()};
        }
        for (int k = 1; k < e->count; ++k) {
            VScaledPart *more = copy_of(c);
            to_place.append(more);
            facts[more] = {shape, false, point3d(), point3d()};
            if (twin) {
                more = copy_of(twin);
                to_place.append(more);
                facts[more] = {shape + 2, false, point3d(), point3d()};
            }
        }
    });
    copies_made = to_place.count;
    page = 1;
    return copies_made;
}

// ---------------------------------------------------------------- a run's passes

namespace {

double copy_gap(layout_run &run, VScaledPart *left, VScaledPart *right, double &score)
{
    score = DBL_MAX;
    VPolyline *oa = outline_of(left);
    VPolyline *ob = outline_of(right);
    if (!oa || !ob)
        return 0;
    row_table a(oa), b(ob);
    if (!a.min_x || !b.min_x)
        return 0;
    // Rows below 0 have no extents.
    int lo = std::max(std::max(a.first, b.first), 0);
    int hi = std::min(a.last, b.last);
    if (hi - lo < 1)
        return 0;
    double gap0, score0;
    gap_over_rows(a, b, lo, hi, gap0, score0);

    // The turn is about the centre of the copy's whole box, so that the box
    // stays where the fit was tested even when a line (a cut lead) sticks
    // out of the outline; for a copy within its outline that is the
    // outline's box.
    point3d min, max;
    copy_bounds(run, right, min, max);
    point3d centre = (min + max) * 0.5;
    matrix4 turn = half_turn_about(centre);
    std::vector<point3d> turned(static_cast<size_t>(ob->npts));
    for (int i = 0; i < ob->npts; ++i)
        turned[static_cast<size_t>(i)] = matrix4_transform(turn, ob->points[i]);
    row_table b1(ob->npts, turned.data());
    double gap1 = 0, score1 = DBL_MAX;
    if (b1.min_x && b1.first <= lo && b1.last >= hi)
        gap_over_rows(a, b1, lo, hi, gap1, score1);
    if (score1 < score0) {
        transform_copy(run, right, turn);
        run.turned_half(right);
        score = score1;
        return gap1;
    }
    score = score0;
    return gap0;
}

// ---------------------------------------------------------------- fill passes

// The copies a fill pass tries, in the order of to_place, each with its
// grown outline and that outline's box (measured on first use: the grown
// outlines stand still until placed), and the shapes that failed at the
// place being tried.
struct fill_candidates {
    struct candidate {
        candidate(VScaledPart *c, int s) : copy(c), shape(s) {}
        VScaledPart *copy;
        int shape;
        bool measured = false, gone = false;
        VPolyline *grown = nullptr;
        point3d min, max;
        // The grown outline turned a quarter clockwise, with its box, made
        // on the first turned try.
        std::unique_ptr<VPolyline> turned;
        point3d turned_min, turned_max;
    };
    layout_run &run;
    std::vector<candidate> list;
    std::vector<int> failed_at;  // by shape: the try at which it failed
    int tried = 0;
    double gap;

    fill_candidates(layout_run &run, const col_list &to_place, double gap) : run(run), gap(gap)
    {
        int shapes_seen = 0;
        for (VScaledPart *c : items<VScaledPart>(to_place)) {
            list.emplace_back(c, run.shape_of(c));
            shapes_seen = std::max(shapes_seen, list.back().shape + 1);
        }
        failed_at.assign(static_cast<size_t>(shapes_seen), -1);
    }
    // The turned outlines go with the pass: the run forgets them.
    ~fill_candidates()
    {
        for (candidate &k : list)
            if (k.turned)
                run.forget(k.turned.get());
    }
    fill_candidates(const fill_candidates &) = delete;
    fill_candidates &operator=(const fill_candidates &) = delete;
    // A new place to try: no shape has failed there yet.
    void next_place() { ++tried; }
    // Whether the candidate is still to be tried at this place; its grown
    // outline (null when there is none) and box are ready when it is.
    bool open(candidate &k)
    {
        if (k.gone || (k.shape >= 0 && failed_at[static_cast<size_t>(k.shape)] == tried))
            return false;
        if (!k.measured) {
            k.measured = true;
            k.grown = k.copy->offsetOutline(gap);
            if (k.grown && k.grown->npts > 0)
                line_box(k.grown, k.min, k.max);
        }
        return k.grown && k.grown->npts > 0;
    }
    // What failed for one copy at this place fails for every copy of its
    // shape.
    void failed(const candidate &k)
    {
        if (k.shape >= 0)
            failed_at[static_cast<size_t>(k.shape)] = tried;
    }
};

void fill_strip(layout_run &run, double x0, double x1, double y0, double y1)
{
    VCutList *list = run.list;
    page_geometry p = page_of_prefs();
    fill_candidates tries(run, list->to_place, p.gap);
    for (double x = std::max(p.L, x0); x < x1; x += 25) {
        tries.next_place();
        for (fill_candidates::candidate &k : tries.list) {
            if (!tries.open(k))
                continue;
            const point3d &min = k.min, &max = k.max;
            double dx = x - min.x, dy = y0 - min.y;
            if (!(x + (max.x - min.x) <= x1 && (max.y - min.y) <= y1 - y0) ||
                moved_line_meets(run, list->placed, k.grown, min, max, dx, dy)) {
                tries.failed(k);
                continue;
            }
            transform_copy(run, k.copy, matrix4::translation(dx, dy));
            place(run, list, k.copy);
            k.gone = true;
            break;
        }
    }
}

void fill_gaps(layout_run &run, double y, bool turned)
{
    VCutList *list = run.list;
    if (list->placed.count == 0)
        return;
    page_geometry p = page_of_prefs();
    sort_by_cached(run, list->to_place, compare_cached_width);
    double x = p.W - p.R;
    const matrix4 quarter = clockwise(90);
    fill_candidates tries(run, list->to_place, p.gap);
    while (x > p.L) {
        bool placed_one = false;
        tries.next_place();
        for (fill_candidates::candidate &k : tries.list) {
            if (!tries.open(k))
                continue;
            point3d min = k.min, max = k.max;
            double w = max.x - min.x, h = max.y - min.y;
            if (turned)
                std::swap(w, h);
            if (!(x - w >= p.L && y - h >= p.B)) {
                tries.failed(k);
                continue;
            }
            // A turned try works on a turned copy of the grown outline.
            const VPolyline *tried = k.grown;
            if (turned) {
                if (!k.turned) {
                    k.turned.reset(static_cast<VPolyline *>(VPolyline::create()));
                    *k.turned = *k.grown;
                    k.turned->transform(quarter);
                    line_box(k.turned.get(), k.turned_min, k.turned_max);
                }
                min = k.turned_min;
                max = k.turned_max;
                tried = k.turned.get();
            }
            double dx = x - max.x, dy = y - max.y;
            if (moved_line_meets(run, list->placed, tried, min, max, dx, dy)) {
                tries.failed(k);
                continue;
            }
            // The copy takes the grown outline's place.
            VScaledPart *c = k.copy;
            if (turned)
                transform_copy(run, c, quarter);
            transform_copy(run, c, matrix4::translation(dx, dy));
            place(run, list, c);
            k.gone = true;
            x -= std::max(c->bbox_max.x - c->bbox_min.x + p.gap, 1.0);
            placed_one = true;
            break;
        }
        if (!placed_one)
            x -= 25;
    }
}

// The copies of a page, in a run of their own: strip after strip from the
// bottom, each filled at its bottom and below its top, then the room below
// the ceiling.
void lay_out_page(VCutList *list, const page_geometry &p)
{
    layout_run run(list);
    const double right = p.W - p.R, ceiling = p.H - p.T;
    double y = p.B;
    for (;;) {
        const double y0 = y;
        double top = y, x = p.L, strip_right = p.L;
        VScaledPart *previous = nullptr;
        int in_strip = 0;
        sort_by_cached(run, list->to_place, compare_cached_height);
        for (;;) {
            // The first copy that fits at (x, y0), the gap on its left
            // included, so that no copy ever sticks out on the right.
            VScaledPart *c1 = nullptr;
            col_node *node = list->to_place.first;
            int index = 0;
            for (; index < list->to_place.count; ++index, node = node->next) {
                VScaledPart *c = static_cast<VScaledPart *>(node->data);
                point3d min, max;
                copy_bounds(run, c, min, max);
                if (x + p.gap + (max.x - min.x) <= right && y0 + (max.y - min.y) <= ceiling) {
                    c1 = c;
                    break;
                }
            }
            if (!c1)
                break;
            point3d min1, max1;
            copy_bounds(run, c1, min1, max1);
            double h1 = max1.y - min1.y;
            move_box_min_to(run, c1, x, y0);
            double score1 = DBL_MAX;
            double gap1 = previous ? copy_gap(run, previous, c1, score1) : 0;

            VScaledPart *c2 = static_cast<VScaledPart *>(node->next->data);
            double score2 = DBL_MAX, gap2 = 0;
            if (c2 != c1) {
                point3d min2, max2;
                copy_bounds(run, c2, min2, max2);
                double w2 = max2.x - min2.x, h2 = max2.y - min2.y;
                if (!(y0 + h2 < y0 + h1 - 25 || x + p.gap + w2 > right || y0 + h2 > ceiling)) {
                    move_box_min_to(run, c2, x, y0);
                    if (previous)
                        gap2 = copy_gap(run, previous, c2, score2);
                }
            }
            VScaledPart *chosen = score2 < score1 ? c2 : c1;
            double gap = score2 < score1 ? gap2 : gap1;
            transform_copy(run, chosen, matrix4::translation(p.gap - gap, 0));
            // The slide is measured on whole rows against the left
            // neighbour only: a slide that would run into any placed copy
            // is taken back.
            if (gap > p.gap && previous && meets_placed_outline(run, list->placed, chosen))
                move_box_min_to(run, chosen, x + p.gap, y0);
            // A copy that slid deep into a concave neighbour leaves x behind
            // the strip's right edge, where an earlier copy of the strip may
            // still reach: a copy that meets one stands right of them all,
            // and the strip ends when it does not fit there.
            if (previous && meets_placed_outline(run, list->placed, chosen)) {
                move_box_min_to(run, chosen, strip_right + p.gap, y0);
                point3d cmin, cmax;
                copy_bounds(run, chosen, cmin, cmax);
                if (cmax.x > right)
                    break;
            }
            place(run, list, chosen);
            ++in_strip;
            x = chosen->bbox_max.x;
            strip_right = std::max(strip_right, x);
            top = std::max(top, y0 + (chosen->bbox_max.y - chosen->bbox_min.y));
            previous = chosen;
        }
        fill_strip(run, p.L, right, y0, top);
        fill_gaps(run, top, false);
        fill_gaps(run, top, true);
        y = top + p.gap;
        if (in_strip == 0)
            break;
    }
    if (y < ceiling) {
        fill_gaps(run, ceiling, false);
        fill_gaps(run, ceiling, true);
    }
}

}  // namespace

// ---------------------------------------------------------------- runs of their own

bool VCutList::fitsSheet(VScaledPart *copy) const
{
    page_geometry p = page_of_prefs();
    point3d min, max;
    copy->bounds(min, max);
    return p.L + p.gap + (max.x - min.x) <= p.W - p.R && p.B + (max.y - min.y) <= p.H - p.T;
}

double copy_gap(VScaledPart *left, VScaledPart *right, double &score)
{
    layout_run run(cut_list);
    return copy_gap(run, left, right, score);
}

void VCutList::fillStrip(double x0, double x1, double y0, double y1)
{
    layout_run run(this);
    fill_strip(run, x0, x1, y0, y1);
}

void VCutList::fillGaps(double y, bool turned)
{
    layout_run run(this);
    fill_gaps(run, y, turned);
}

void VCutList::applyCalibration()
{
    if (!prefs)
        return;
    double rl = prefs->printer_real_length, ml = prefs->printer_measured_length;
    double rw = prefs->printer_real_width, mw = prefs->printer_measured_width;
    if (!(rl > 0 && ml > 0 && rw > 0 && mw > 0) || !std::isfinite(rl / ml) || !std::isfinite(rw / mw)) {
        log_printf("Error: Invalid printer measured dimensions !\n");
        return;
    }
    matrix4 m = scaling(rl / ml, rw / mw);
    each<VScaledPart>(placed, [&](VScaledPart *c) { c->transform(m); });
}

// ---------------------------------------------------------------- a page

bool layout_cut_page(bool remake, bool mirrored)
{
    VCutList *list = cut_list;
    if (!list)
        return true;
    each<VScaledPart>(list->placed, [](VScaledPart *c) { delete c; });
    list->placed.clear();
    if (remake)
        list->makeCopies(mirrored);
    else
        list->dropStaleEntries();
    if (list->to_place.count == 0) {
        list->page = 0;
        list->efficiency = 0;
        return true;
    }
    page_geometry p = page_of_prefs();
    const double ceiling = p.H - p.T;
    lay_out_page(list, p);
    if (prefs && (prefs->draw_part_names || prefs->draw_grading_sizes))
        each<VScaledPart>(list->placed, [&](VScaledPart *c) {
            draw_copy_label(list, c, prefs->draw_part_names, prefs->draw_grading_sizes);
        });
    double usable = (ceiling - p.B) * (p.W - p.L - p.R);
    double covered = 0;
    each<VScaledPart>(list->placed, [&](VScaledPart *c) { covered += c->area(); });
    list->efficiency = usable > 0 ? covered / usable : 0;
    if (list->placed.count == 0)
        log_printf("Warning: %d parts do not fit on the sheet !\n", list->to_place.count);
    return list->to_place.count == 0;
}
