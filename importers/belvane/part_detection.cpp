// Turning the loose entities of a drawing into parts (see belvane.h).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "belvane.h"
#include "dialect_names.h"
#include "importer_framework.h"
#include "layer_desc.h"
#include "part.h"
#include "shell.h"

namespace {

const double EQUAL = 1e-6;          // equal and repeated points
const double TOUCH = 0.1;           // touching ends; points dropped after a join
const double CLOSE_JOINED = 0.2;    // a joined contour closes
const double SAME_AREA = 1.0;       // a contour equal to its only member
const double SIDE_OFFSET = 0.1;     // the sides of a line along the outline
const double SAME_DIRECTION = 0.9;  // cosine of the direction test
const double MAX_NAME_HEIGHT = 80;

// A contour line made of drawing lines.  Without members the line stands
// for them itself.
struct contour_group {
    VPolyline *line = nullptr;
    std::vector<VPolyline *> members;
    point3d lo, hi;  // the line's bounding box
    void bound()
    {
        line->boundingBox(lo, hi);
    }
};

double plane_distance(const point3d &a, const point3d &b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool equal_points(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < EQUAL;
}

VPolyline *copy_line(const VPolyline *source)
{
    VPolyline *line = new VPolyline(0, 0, nullptr);
    *line = *source;
    return line;
}

void refresh(VPolyline *line)
{
    line->area(true);
    line->cached_centre = point3d();
    point3d c;
    line->center(c);
}

bool box_inside(const point3d &lo, const point3d &hi, const point3d &plo, const point3d &phi)
{
    return lo.x >= plo.x && lo.y >= plo.y && hi.x <= phi.x && hi.y <= phi.y;
}

bool point_in_box(const point3d &p, const point3d &lo, const point3d &hi)
{
    return p.x >= lo.x && p.y >= lo.y && p.x <= hi.x && p.y <= hi.y;
}

// ---------------------------------------------------------------- 1. lines per layer

struct layer_lines {
    std::vector<VPolyline *> open, closed;
    std::vector<dxf_text_record *> texts;
    col_list text_list{0};
};

// The entities served by each entry, in document order: every entity goes
// to the one entry that serves its layer, so no entity is read twice.
void read_lines(dxf_document *document, layer_lines &out)
{
    std::map<VLayerDesc *, std::vector<xmlNodePtr>> served;
    std::unordered_map<std::string, VLayerDesc *> by_name;
    for (xmlNodePtr e : document->index->entities()) {
        std::optional<std::string> layer = dxf_attribute(e, "layer");
        if (!layer)
            continue;
        auto it = by_name.find(*layer);
        if (it == by_name.end())
            it = by_name.emplace(*layer, find_layer_desc(layer->c_str())).first;
        if (it->second)
            served[it->second].push_back(e);
    }
    for (unsigned int i = 0; i < layer_descs.count; ++i) {
        VLayerDesc *d = static_cast<VLayerDesc *>(layer_descs.data[i]);
        auto it = served.find(d);
        if (it == served.end())
            continue;
        col_list *chains = dxf_read_elements(document->context, it->second, false, &out.text_list);
        if (chains->count > 0)
            log_printf("Got %d lines on layer '%s'\n", chains->count, d->name.c_str());
        col_node *node = chains->first;
        for (int k = 0; k < chains->count; ++k, node = node->next) {
            point3d_array *chain = static_cast<point3d_array *>(node->data);
            if (chain->count == 3 && equal_points(chain->points[0], chain->points[2]))
                chain->count = 2;
            VPolyline *line = new VPolyline(0, *chain);
            d->applyTo(line);
            remove_close_points(line->npts, line->points, line->isClosed(), EQUAL);
            refresh(line);
            if (line->npts == 0) {
                delete line;
                continue;
            }
            (line->isClosed() ? out.closed : out.open).push_back(line);
        }
        dxf_free_chains(chains);
    }
    col_node *node = out.text_list.first;
    for (int k = 0; k < out.text_list.count; ++k, node = node->next)
        out.texts.push_back(static_cast<dxf_text_record *>(node->data));
}

// ---------------------------------------------------------------- 2. joining

// The open lines' ends in cells of the touch distance, so that a contour
// of many segments joins without comparing every pair.  The (cell, line)
// pairs are sorted by cell; an open-addressed table finds a cell's run.
class end_grid {
public:
    explicit end_grid(const std::vector<VPolyline *> &lines)
    {
        ends_.reserve(2 * lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i]->npts < 1)
                continue;
            add(lines[i]->points[0], i);
            add(lines[i]->points[lines[i]->npts - 1], i);
        }
        std::sort(ends_.begin(), ends_.end());
        ends_.erase(std::unique(ends_.begin(), ends_.end()), ends_.end());
        size_t size = 16;
        while (size < 2 * ends_.size())
            size *= 2;
        mask_ = size - 1;
        slots_.assign(size, slot{});
        for (size_t at = 0; at < ends_.size();) {
            size_t run = at;
            while (run < ends_.size() && ends_[run].first == ends_[at].first)
                ++run;
            size_t h = hash(ends_[at].first);
            while (slots_[h].count)
                h = (h + 1) & mask_;
            slots_[h] = slot{ends_[at].first, at, run - at};
            at = run;
        }
    }
    // The lines (by index) with an end within the touch distance of p: the
    // cells (two at most each way) that the square of that distance around
    // p overlaps.
    void near(const point3d &p, std::vector<size_t> &out) const
    {
        long x0 = cell(p.x - TOUCH), x1 = cell(p.x + TOUCH), y0 = cell(p.y - TOUCH), y1 = cell(p.y + TOUCH);
        if (!(x1 - x0 <= 2 && y1 - y0 <= 2)) {
            // Not finite, or out where cells no longer part: all around.
            x0 = cell(p.x) - 1;
            x1 = cell(p.x) + 1;
            y0 = cell(p.y) - 1;
            y1 = cell(p.y) + 1;
        }
        for (long cx = x0; cx <= x1; ++cx)
            for (long cy = y0; cy <= y1; ++cy) {
                unsigned long long k = key(cx, cy);
                for (size_t h = hash(k); slots_[h].count; h = (h + 1) & mask_)
                    if (slots_[h].key == k) {
                        for (size_t e = slots_[h].first; e < slots_[h].first + slots_[h].count; ++e)
                            out.push_back(ends_[e].second);
                        break;
                    }
            }
    }

private:
    struct slot {
        unsigned long long key = 0;
        size_t first = 0;
        size_t count = 0;  // 0: empty
    };
    static long cell(double v)
    {
        double c = std::floor(v / (2 * TOUCH));
        return c > 1e15 ? static_cast<long>(1e15) : c < -1e15 ? static_cast<long>(-1e15) : static_cast<long>(c);
    }
    static unsigned long long key(long x, long y)
    {
        return (static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned long long>(y);
    }
    size_t hash(unsigned long long k) const { return static_cast<size_t>((k * 0xD6E8FEB86659FD93ull) >> 32) & mask_; }
    void add(const point3d &p, size_t i)
    {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return;
        ends_.emplace_back(key(cell(p.x), cell(p.y)), i);
    }
    std::vector<std::pair<unsigned long long, size_t>> ends_;
    std::vector<slot> slots_;
    size_t mask_ = 0;
};

// The points of a contour being joined: room kept at both ends, so that
// adding a line at either end copies only that line.
class point_run {
public:
    void assign(const point3d *p, int n)
    {
        store_.assign(static_cast<size_t>(2 * n + 32), point3d());
        head_ = tail_ = static_cast<size_t>(n / 2 + 16);
        append(p, n);
    }
    int size() const { return static_cast<int>(tail_ - head_); }
    point3d *data() { return store_.data() + head_; }
    const point3d &front() const { return store_[head_]; }
    const point3d &back() const { return store_[tail_ - 1]; }
    void resize(int n) { tail_ = head_ + static_cast<size_t>(n); }
    void append(const point3d *p, int n)
    {
        if (n <= 0)
            return;
        if (tail_ + static_cast<size_t>(n) > store_.size())
            grow(static_cast<size_t>(n));
        std::copy(p, p + n, store_.begin() + static_cast<long>(tail_));
        tail_ += static_cast<size_t>(n);
    }
    void prepend(const point3d *p, int n)
    {
        if (n <= 0)
            return;
        if (head_ < static_cast<size_t>(n))
            grow(static_cast<size_t>(n));
        head_ -= static_cast<size_t>(n);
        std::copy(p, p + n, store_.begin() + static_cast<long>(head_));
    }
    // The points as a new array (new[]), as a polyline holds them.
    point3d *copy() const
    {
        point3d *points = new point3d[tail_ - head_ > 0 ? tail_ - head_ : 1];
        std::copy(store_.begin() + static_cast<long>(head_), store_.begin() + static_cast<long>(tail_), points);
        return points;
    }

private:
    // Room for n more points at either end.
    void grow(size_t n)
    {
        size_t count = tail_ - head_, room = 2 * (count + n) + 32;
        std::vector<point3d> bigger(count + 2 * room);
        std::copy(store_.begin() + static_cast<long>(head_), store_.begin() + static_cast<long>(tail_),
                  bigger.begin() + static_cast<long>(room));
        store_.swap(bigger);
        head_ = room;
        tail_ = room + count;
    }
    std::vector<point3d> store_;
    size_t head_ = 0, tail_ = 0;
};

void join_open_lines(const std::vector<VPolyline *> &open, std::vector<contour_group> &groups,
                     std::vector<contour_group> &strange)
{
    end_grid grid(open);
    std::vector<bool> taken(open.size(), false);
    std::vector<size_t> candidates;
    for (size_t first = 0; first < open.size(); ++first) {
        if (taken[first])
            continue;
        taken[first] = true;
        contour_group g;
        g.line = copy_line(open[first]);
        g.members.push_back(open[first]);
        g.line->flags &= ~LINE_TOOL_MASK;
        bool cleaned = false;  // a close-point pass has been over the whole line
        point_run run;
        run.assign(g.line->points, g.line->points ? g.line->npts : 0);
        // An end that found no line to join finds none until it moves: the
        // lines taken meanwhile only grow.
        bool front_open = true, back_open = true;
        for (;;) {
            if (run.size() < 1)
                break;
            // The first line in list order that touches an end joins.
            size_t best = open.size();
            auto search = [&](const point3d &end, bool &still_open) {
                candidates.clear();
                grid.near(end, candidates);
                still_open = false;
                for (size_t c : candidates)
                    if (!taken[c] && open[c]->npts > 0) {
                        const VPolyline *q = open[c];
                        if (plane_distance(q->points[0], end) < TOUCH ||
                            plane_distance(q->points[q->npts - 1], end) < TOUCH) {
                            still_open = true;
                            best = std::min(best, c);
                        }
                    }
            };
            if (front_open)
                search(run.front(), front_open);
            if (back_open)
                search(run.back(), back_open);
            if (best == open.size())
                break;
            VPolyline *q = open[best];
            taken[best] = true;
            const point3d gf = run.front(), gl = run.back();
            const int old_count = run.size();
            bool appended = false;
            if (plane_distance(q->points[0], gf) < TOUCH) {
                q->reverse();
                run.prepend(q->points, q->npts);
            } else if (plane_distance(q->points[q->npts - 1], gf) < TOUCH) {
                run.prepend(q->points, q->npts);
            } else if (plane_distance(q->points[q->npts - 1], gl) < TOUCH) {
                q->reverse();
                run.append(q->points, q->npts);
                appended = true;
            } else {
                run.append(q->points, q->npts);
                appended = true;
            }
            g.members.push_back(q);
            // Close points dropped from the start.  Once a pass has been
            // over the line, a pass after an append changes nothing before
            // the old last point, so it starts there.
            int from = appended && cleaned ? old_count - 1 : 0;
            int rest = run.size() - from;
            remove_close_points(rest, run.data() + from, false, TOUCH);
            run.resize(from + rest);
            cleaned = true;
            // The end that grew moved; a pass from the start may move both.
            if (from == 0)
                front_open = true;
            back_open = true;
        }
        if (g.members.size() > 1) {
            delete[] g.line->points;
            g.line->points = run.copy();
            g.line->npts = run.size();
        }
        if (!g.line->isClosed() && g.line->npts > 2 &&
            plane_distance(g.line->points[0], g.line->points[g.line->npts - 1]) < CLOSE_JOINED) {
            g.line->flags |= LINE_CLOSED_BITS;
            // The end that came back to the start is the start.
            remove_close_points(g.line->npts, g.line->points, true, TOUCH);
        }
        g.line->flags = (g.line->flags & ~LINE_TOOL_MASK) | LINE_OUTLINE;
        refresh(g.line);
        g.bound();
        if (g.line->isClosed() || g.members.size() > 1)
            groups.push_back(g);
        else
            strange.push_back(g);
    }
}

// ---------------------------------------------------------------- 7.3 names

struct part_name {
    std::string name;
    double mult = 1;
    dxf_text_record *text = nullptr;
};

part_name name_of(const contour_group &p, const std::vector<dxf_text_record *> &texts, size_t &text_start)
{
    part_name result;
    size_t n = texts.size();
    for (size_t k = 0; k < n; ++k) {
        size_t i = (text_start + k) % n;
        point3d at(texts[i]->x, texts[i]->y, texts[i]->z);
        if (point_in_box(at, p.lo, p.hi) && p.line->containsPoint(at)) {
            text_start = i;
            result.text = texts[i];
            break;
        }
    }
    if (result.text) {
        result.name = result.text->string ? result.text->string : "";
        size_t hash = result.name.rfind('#');
        if (hash != std::string::npos) {
            result.mult = atoi(result.name.c_str() + hash + 1);
            result.name.erase(hash);
        }
    } else {
        char buf[128];
        snprintf(buf, sizeof buf, "X%08.1lfY%08.1lf", (p.lo.x + p.hi.x) / 2, (p.lo.y + p.hi.y) / 2);
        result.name = buf;
    }
    return result;
}

// ---------------------------------------------------------------- 7.4 members along the outline

// An outline's vertices on a grid and its edges in horizontal bands, so
// that what is asked of it for every line of a part (the edge a line lies
// on, the vertex nearest to a point, the side a point is on) looks at the
// vertices and edges near the point instead of all of them.  Each answer is
// the one a walk over the whole outline gives: the first edge or vertex on
// ties, the same even-odd count.  An outline with a point out of reach
// (not finite, or too far for the grid) is walked as it is.
class outline_index {
public:
    explicit outline_index(const VPolyline *outline) : n_(outline->npts), p_(outline->points)
    {
        if (n_ < 2 || !p_)
            return;
        double length = 0, ylo = 0, yhi = 0;
        for (int i = 0; i < n_; ++i) {
            const point3d &q = p_[i];
            if (!(std::fabs(q.x) < 1e12 && std::fabs(q.y) < 1e12))
                return;
            length += plane_distance(q, p_[(i + 1) % n_]);
            ylo = i == 0 ? q.y : std::min(ylo, q.y);
            yhi = i == 0 ? q.y : std::max(yhi, q.y);
        }
        // Cells about as wide as an edge, so that a point on the outline
        // finds its nearest vertex in the first ring; never so small that a
        // cell number leaves the exact range of a double.
        cell_ = std::max(length / n_, 1e-3);
        cells_.reserve(static_cast<size_t>(n_));
        for (int i = 0; i < n_; ++i)
            cells_[key(cell(p_[i].x), cell(p_[i].y))].push_back(i);
        // The edge from vertex j = i - 1 (n - 1 for i = 0) to vertex i goes
        // in every band its height range meets; an outline that would fill
        // the bands many times over is walked instead.
        ylo_ = ylo;
        yhi_ = yhi;
        bands_.assign(static_cast<size_t>(n_), {});
        band_height_ = (yhi - ylo) / n_;
        size_t entries = 0, limit = 32 * static_cast<size_t>(n_) + 1024;
        for (int i = 0; i < n_ && band_height_ > 0; ++i) {
            const point3d &a = p_[i > 0 ? i - 1 : n_ - 1], &b = p_[i];
            int from = band(std::min(a.y, b.y)), to = band(std::max(a.y, b.y));
            entries += static_cast<size_t>(to - from + 1);
            if (entries > limit) {
                bands_.clear();
                break;
            }
            for (int k = from; k <= to; ++k)
                bands_[static_cast<size_t>(k)].push_back(i);
        }
        if (!(band_height_ > 0))
            bands_.clear();
        gridded_ = true;
    }

    // The first i (outline order) whose edge from vertex i to vertex i + 1
    // (the last to the first) has ends equal to a and b, either way; -1
    // when none has.
    int edgeAlong(const point3d &a, const point3d &b) const
    {
        if (!gridded_ || !finite(a) || !finite(b)) {
            for (int i = 0; i < n_; ++i)
                if (edge_is(i, a, b))
                    return i;
            return -1;
        }
        // Such an edge starts at a vertex equal to a or to b: within a
        // millionth of it, in the cells around it.
        int first = -1;
        for (const point3d *end : {&a, &b}) {
            long cx = cell(end->x), cy = cell(end->y);
            for (long x = cx - 1; x <= cx + 1; ++x)
                for (long y = cy - 1; y <= cy + 1; ++y) {
                    auto it = cells_.find(key(x, y));
                    if (it == cells_.end())
                        continue;
                    for (int i : it->second)
                        if ((first < 0 || i < first) && edge_is(i, a, b))
                            first = i;
                }
        }
        return first;
    }

    // The first vertex nearest to q in the plane.
    int nearest(const point3d &q) const
    {
        if (gridded_ && finite(q)) {
            int found = nearest_on_grid(q);
            if (found >= 0)
                return found;
        }
        int nearest = 0;
        double best = -1;
        for (int k = 0; k < n_; ++k) {
            double d = plane_distance(p_[k], q);
            if (best < 0 || d < best) {
                best = d;
                nearest = k;
            }
        }
        return nearest;
    }

    // point_in_polygon(q, n, points) of the outline.
    bool inside(const point3d &q) const
    {
        if (bands_.empty() || !finite(q))
            return point_in_polygon(q, n_, p_);
        if (n_ < 3)
            return false;
        // Only an edge with one end below q and the other not can count,
        // and that edge is in q's band.
        if (!(q.y > ylo_ && q.y <= yhi_))
            return false;
        bool inside = false;
        for (int i : bands_[static_cast<size_t>(band(q.y))]) {
            // The edge runs from the point before i to point i.
            if (edge_crosses_left_ray(q, p_[i > 0 ? i - 1 : n_ - 1], p_[i]))
                inside = !inside;
        }
        return inside;
    }

private:
    static bool finite(const point3d &q) { return std::fabs(q.x) < 1e12 && std::fabs(q.y) < 1e12; }
    long cell(double v) const { return static_cast<long>(std::floor(v / cell_)); }
    static unsigned long long key(long x, long y)
    {
        return (static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<unsigned long long>(y);
    }
    int band(double y) const
    {
        double k = std::floor((y - ylo_) / band_height_);
        return k < 0 ? 0 : k >= n_ - 1 ? n_ - 1 : static_cast<int>(k);
    }
    bool edge_is(int i, const point3d &a, const point3d &b) const
    {
        const point3d &p = p_[i], &q = p_[(i + 1) % n_];
        return (equal_points(p, a) && equal_points(q, b)) || (equal_points(p, b) && equal_points(q, a));
    }
    // The nearest vertex by rings of cells around q's, ties to the first;
    // -1 when it lies farther than the rings looked at.
    int nearest_on_grid(const point3d &q) const
    {
        const long rings = 64;
        long cx = cell(q.x), cy = cell(q.y);
        int nearest = -1;
        double best = 0;
        for (long r = 0; r <= rings; ++r) {
            for (long x = cx - r; x <= cx + r; ++x)
                for (long y = cy - r; y <= cy + r; ++y) {
                    if (std::labs(x - cx) != r && std::labs(y - cy) != r)
                        continue;
                    auto it = cells_.find(key(x, y));
                    if (it == cells_.end())
                        continue;
                    for (int k : it->second) {
                        double d = plane_distance(p_[k], q);
                        if (nearest < 0 || d < best || (d == best && k < nearest)) {
                            best = d;
                            nearest = k;
                        }
                    }
                }
            // A vertex in a farther ring lies at least r cells away, less
            // what rounding may have moved a point over a cell's edge (far
            // below a millionth of the coordinates).  Such a vertex cannot
            // be nearer, nor as near.
            double slack = 1e-9 * (1 + std::fabs(q.x) + std::fabs(q.y) + (r + 1) * cell_);
            if (nearest >= 0 && r * cell_ - slack > best)
                return nearest;
        }
        return -1;
    }

    int n_;
    const point3d *p_;
    bool gridded_ = false;
    double cell_ = 1;
    std::unordered_map<unsigned long long, std::vector<int>> cells_;
    double ylo_ = 0, yhi_ = 0, band_height_ = 0;
    std::vector<std::vector<int>> bands_;
};

void orient_members(const VPolyline *outline, const std::vector<VPolyline *> &members)
{
    int n = outline->npts;
    if (n < 2 || members.empty())
        return;
    outline_index index(outline);
    for (VPolyline *m : members) {
        if (m->npts < 2)
            continue;
        const point3d &a = m->points[0], &b = m->points[1];
        int i = index.edgeAlong(a, b);
        if (i < 0)
            continue;
        const point3d &p = outline->points[i], &q = outline->points[(i + 1) % n];
        double dot = (q.x - p.x) * (b.x - a.x) + (q.y - p.y) * (b.y - a.y) + (q.z - p.z) * (b.z - a.z);
        if (dot < 0) {
            m->reverse();
            log_printf("%p reversed\n", static_cast<void *>(m));
        }
    }
}

// ---------------------------------------------------------------- 8. the drawn name

void filter_text_line(VPolyline *line)
{
    bool closed = line->isClosed();
    remove_close_points(line->npts, line->points, closed, 0.002);
    simplify_points(line->npts, line->points, 0.1, 0.8830222216);
    filter_spikes(line->npts, line->points, 0.1, closed);
    remove_close_points(line->npts, line->points, closed, 0.1);
}

matrix4 name_transform(double o, double t, double scale, double degrees, const point3d &at)
{
    matrix4 size = matrix4::identity(), m;
    size[0] = size[5] = scale;
    matrix4_multiply(matrix4::translation(-o, -t), m, size);
    matrix4_multiply(m, m, matrix4::rotation_z(degrees * M_PI / 180.0));
    matrix4_multiply(m, m, matrix4::translation(at.x, at.y));
    return m;
}

void draw_name(VScaledPart *size, const part_name &name)
{
    point3d lo, hi;
    size->bounds(lo, hi);
    VPolyline *largest = nullptr;
    double largest_area = -1;
    col_node *ln = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, ln = ln->next) {
        VPolyline *line = static_cast<VPolyline *>(ln->data);
        double a = line->area(false);
        if (a > largest_area) {
            largest_area = a;
            largest = line;
        }
    }
    VTextFont *font = part_name_font();
    if (!font) {
        log_printf("Cannot load font\n");
        return;
    }
    col_list *outlines = font->textOutlines(name.name.c_str());
    std::vector<VPolyline *> text_lines;
    double o = 0, t = 0;
    bool first = true;
    col_node *node = outlines->first;
    for (int i = 0; i < outlines->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        if (chain->count < 1)
            continue;
        VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, *chain);
        line->flags &= ~LINE_TOOL_MASK;
        line->vert_angle = 0;
        point3d a, b;
        line->boundingBox(a, b);
        if (first || a.x < o)
            o = a.x;
        if (first || a.y < t)
            t = a.y;
        first = false;
        filter_text_line(line);
        text_lines.push_back(line);
    }
    dxf_free_chains(outlines);
    if (text_lines.empty())
        return;
    // A height the text gave that cannot be drawn (0, negative) is replaced
    // by the part's own height.
    double h = name.text ? name.text->height : 0;
    if (!(h > 0) || !std::isfinite(h))
        h = std::min(hi.y - lo.y, MAX_NAME_HEIGHT);
    point3d at;
    if (name.text) {
        at = point3d(name.text->x, name.text->y, 0);
    } else if (largest && largest->npts > 0) {
        at = largest->points[0];
        for (int i = 1; i < largest->npts; ++i) {
            const point3d &p = largest->points[i];
            if (p.x < at.x || (p.x == at.x && p.y < at.y))
                at = p;
        }
        at = point3d(at.x + 2, at.y + 2, 0);
    } else {
        at = point3d(lo.x + 2, lo.y + 2, 0);
    }
    double angle = name.text && std::isfinite(name.text->rotation) ? name.text->rotation : 0;
    double font_height = font->height();
    if (!(font_height > 0))
        font_height = 1;
    matrix4 m;
    for (;;) {
        m = name_transform(o, t, h / font_height, angle, at);
        bool inside = largest != nullptr;
        for (size_t i = 0; i < text_lines.size() && inside; ++i) {
            VPolyline *copy = copy_line(text_lines[i]);
            copy->transform(m);
            inside = largest->containsLine(copy);
            delete copy;
        }
        if (inside || h < 1 || !std::isfinite(h))
            break;
        h *= 0.95;
    }
    for (VPolyline *line : text_lines) {
        line->transform(m);
        filter_text_line(line);
        line->flags &= ~LINE_OUTLINE;
        refresh(line);
        size->lines.append(line);
    }
}

// ---------------------------------------------------------------- 9. along the outline

void mark_lines_along_outline(VScaledPart *size)
{
    VPolyline *outline = size->markLargestOutline();
    if (!outline)
        return;
    outline->area(false);
    int n = outline->npts;
    std::unique_ptr<outline_index> index;  // made for the first line that asks
    col_node *ln = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, ln = ln->next) {
        VPolyline *line = static_cast<VPolyline *>(ln->data);
        if (line == outline || line->isClosed() || line->npts < 2 || n < 2)
            continue;
        const point3d &a = line->points[0], &b = line->points[1];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (!(len > 0))
            continue;
        point3d mid((a.x + b.x) / 2, (a.y + b.y) / 2, a.z);
        point3d left(mid.x - dy / len * SIDE_OFFSET, mid.y + dx / len * SIDE_OFFSET, mid.z);
        point3d right(mid.x + dy / len * SIDE_OFFSET, mid.y - dx / len * SIDE_OFFSET, mid.z);
        if (!index)
            index.reset(new outline_index(outline));
        bool in_left = index->inside(left);
        bool in_right = index->inside(right);
        if (in_left == in_right)
            continue;
        line->flags |= LINE_OUTLINE;
        int nearest = index->nearest(a);
        const point3d &p = outline->points[nearest], &q = outline->points[(nearest + 1) % n];
        double ox = q.x - p.x, oy = q.y - p.y;
        double dot = ox * dx + oy * dy;
        if (dot < SAME_DIRECTION * std::hypot(ox, oy) * len)
            line->reverse();
    }
}

}  // namespace

int compare_contour_area(const void *a, const void *b)
{
    double x = static_cast<const contour_group *>(a)->line->area(false);
    double y = static_cast<const contour_group *>(b)->line->area(false);
    return x < y ? 1 : x > y ? -1 : 0;
}

void complete_part_outline(VScaledPart *size)
{
    if (size->lines.count > 0) {
        size->markLargestOutline();
        return;
    }
    point3d lo, hi;
    size->bounds(lo, hi);
    point3d corners[5] = {point3d(lo.x, lo.y, 0), point3d(hi.x, lo.y, 0), point3d(hi.x, hi.y, 0),
                          point3d(lo.x, hi.y, 0), point3d(lo.x, lo.y, 0)};
    VPolyline *outline = new VPolyline(0, 5, corners);
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | LINE_CLOSED_BITS | LINE_OUTLINE;
    size->lines.append(outline);
}

void import_parts(VModel *model, dxf_document *document)
{
    load_layer_table();
    add_layer_names(document);

    layer_lines read;
    read_lines(document, read);

    std::vector<contour_group> groups, strange;
    join_open_lines(read.open, groups, strange);
    for (VPolyline *closed : read.closed) {
        contour_group g;
        g.line = copy_line(closed);
        g.members.push_back(closed);
        refresh(g.line);
        g.bound();
        groups.push_back(g);
    }

    // 4. A contour whose members share tool and angle stands for them.
    for (contour_group &g : groups) {
        if (g.members.empty())
            continue;
        const VPolyline *m0 = g.members[0];
        bool uniform = true;
        for (const VPolyline *m : g.members)
            if (m->tool() != m0->tool() || std::fabs(m->vert_angle - m0->vert_angle) > EQUAL)
                uniform = false;
        if (uniform) {
            g.line->flags = (g.line->flags & ~LINE_TOOL_MASK) | m0->tool();
            g.line->vert_angle = m0->vert_angle;
            g.members.clear();
        }
    }

    // 5. Parts, the largest first, with every contour inside them.
    std::vector<double> areas(groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        areas[i] = groups[i].line->area(false);
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return areas[a] > areas[b]; });
    std::vector<bool> used(groups.size(), false);
    std::vector<contour_group> parts;
    for (size_t oi = 0; oi < order.size(); ++oi) {
        size_t pi = order[oi];
        if (used[pi])
            continue;
        used[pi] = true;
        contour_group p = groups[pi];
        if (p.line->isClosed())
            for (size_t oj = oi + 1; oj < order.size(); ++oj) {
                size_t qi = order[oj];
                contour_group &q = groups[qi];
                if (used[qi] || !box_inside(q.lo, q.hi, p.lo, p.hi) || !p.line->containsLine(q.line))
                    continue;
                used[qi] = true;
                if (!q.members.empty()) {
                    for (VPolyline *m : q.members) {
                        if (m->isClosed())
                            m->layer = LINE_NOT_CUTTABLE;
                        p.members.push_back(m);
                    }
                } else {
                    if (q.line->isClosed())
                        q.line->layer = LINE_NOT_CUTTABLE;
                    p.members.push_back(q.line);
                }
            }
        parts.push_back(p);
    }

    // 6. Lines that joined nothing go to the part around them.
    size_t next_part = 0, left = 0;
    for (contour_group &s : strange) {
        point3d centre((s.lo.x + s.hi.x) / 2, (s.lo.y + s.hi.y) / 2, 0);
        bool given = false;
        for (size_t k = 0; k < parts.size() && !given; ++k) {
            size_t i = (next_part + k) % parts.size();
            contour_group &p = parts[i];
            bool inside = (box_inside(s.lo, s.hi, p.lo, p.hi) && p.line->containsLine(s.line)) ||
                          (point_in_box(centre, p.lo, p.hi) && p.line->containsPoint(centre));
            if (!inside)
                continue;
            s.line->layer = LINE_NOT_CUTTABLE;
            p.members.push_back(s.line);
            next_part = i;
            given = true;
        }
        if (!given)
            ++left;
    }
    if (left > 0)
        log_printf("At the end still got %d strange lines\n", static_cast<int>(left));

    // 7. Names, lines and sizes.
    bool draw_names = getenv("BELVANE_PARTNAME_ON_PART") != nullptr;
    size_t text_start = 0;
    std::vector<VScaledPart *> sizes;
    for (contour_group &p : parts) {
        if (p.members.size() == 1 && std::fabs(p.members[0]->area(false) - p.line->area(false)) < SAME_AREA) {
            delete p.line;
            p.line = p.members[0];
            p.members.clear();
            p.bound();
        }
        p.line->area(true);
        part_name name = name_of(p, read.texts, text_start);
        if (VPart *existing = dialect_part_named(model, name.name.c_str())) {
            existing->mult = static_cast<int>(existing->mult + name.mult);
            continue;
        }
        orient_members(p.line, p.members);
        VScaledPart *size = add_scaled_part(model, name.name.c_str(), 0.0, 1.0);
        for (VPolyline *m : p.members)
            size->lines.append(m);
        size->lines.append(p.line);
        size->parent->mult = name.mult;
        if (draw_names)
            draw_name(size, name);
        sizes.push_back(size);
    }

    // 9. Outlines and the lines along them.
    for (VScaledPart *size : sizes) {
        complete_part_outline(size);
        mark_lines_along_outline(size);
        col_node *ln = size->lines.first;
        for (int i = 0; i < size->lines.count; ++i, ln = ln->next) {
            VPolyline *line = static_cast<VPolyline *>(ln->data);
            if (line->tool() == 0)
                line->vert_angle = 0;
        }
    }
    dxf_free_text_records(&read.text_list);
}
