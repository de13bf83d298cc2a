#include "model_building.h"

#include "dxf_selection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <mutex>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "polyline_helpers.h"
#include "shell.h"
#include "storable_io.h"

namespace {

point3d_array *chain_at(col_node *node)
{
    return static_cast<point3d_array *>(node->data);
}

bool ends_close(const point3d_array *chain)
{
    return chain->count > 0 && distance2(chain->points[chain->count - 1], chain->points[0]) < IMPORT_CLOSE_GAP;
}

// The direction measure of joining one chain end to another: |u.v| /
// (|u| |v|), u the first chain's end segment pointing out of it, v the other
// chain's end segment pointing into it, the dot product in 3D and the
// lengths in the plane; 2 (no preference) when a segment has no plane
// length.  Negated for cut lines, so that the straightest continuation is
// the smallest.
double direction_measure(const point3d &u, const point3d &v, bool quality)
{
    double lu = length2(u), lv = length2(v);
    if (!(lu > 0) || !(lv > 0))
        return 2;
    double measure = std::fabs(dot3(u, v)) / (lu * lv);
    if (!std::isfinite(measure))
        return 2;
    return quality ? measure : -measure;
}

// How much nearer than the best so far an end must be to win whatever its
// direction: the join margin, or half the end segment v that it brings
// when that is shorter (an end segment without plane length brings no
// direction, and the margin holds).  A line drawn as segments shorter than
// the margin has, beside the segment whose end meets this one, others whose
// ends lie within the margin (the next segment's far end lies one segment
// away): the segment that meets the end wins over those in whatever order
// they are listed, as it does when the segments come in order.
double join_margin(const point3d &v)
{
    const double length = length2(v);
    return length > 0 ? std::min(IMPORT_JOIN_MARGIN, 0.5 * length) : IMPORT_JOIN_MARGIN;
}

// The chain being joined: its points kept as two runs, the points put
// before its start (nearest first) and the rest from the start on, with a
// direction flag, so that reversing, appending and prepending cost nothing
// per point already there.  join() pairs the ends as
// point3d_array::joinNearestEnds does.
class growing_chain {
public:
    // Room from the start for a few joins: chains mostly grow from short
    // segments.
    explicit growing_chain(const point3d_array &c)
    {
        back_.reserve(static_cast<size_t>(c.count) + 8);
        back_.assign(c.points, c.points + c.count);
    }
    int size() const { return static_cast<int>(front_.size() + back_.size() - back_start_); }
    const point3d &at(int i) const { return stored(reversed_ ? size() - 1 - i : i); }
    const point3d &first() const { return at(0); }
    const point3d &last() const { return at(size() - 1); }

    bool join(const point3d_array &other, double tolerance)
    {
        if (size() < 2 || other.count < 2 || !other.points)
            return false;
        bool skip = false;
        int best = nearest_ends_pairing(first(), last(), other.points[0], other.points[other.count - 1], tolerance,
                                        &skip);
        if (best < 0)
            return false;
        switch (best) {
        case 0:  // this reversed, then other
            reversed_ = !reversed_;
            append(other, skip);
            break;
        case 1:  // this, then other
            append(other, skip);
            break;
        case 2:  // other, then this
            if (skip)
                pop_front();
            prepend(other);
            break;
        default:  // other, then this reversed
            reversed_ = !reversed_;
            if (skip)
                pop_front();
            prepend(other);
            break;
        }
        return true;
    }

    void store(point3d_array &chain) const
    {
        const int n = size();
        point3d *points = n == 0 ? nullptr : new point3d[n];
        for (int i = 0; i < n; ++i)
            points[i] = at(i);
        delete[] chain.points;
        chain.points = points;
        chain.count = n;
    }

private:
    // The i-th point in stored order.
    const point3d &stored(int i) const
    {
        const int in_front = static_cast<int>(front_.size());
        return i < in_front ? front_[in_front - 1 - i] : back_[back_start_ + (i - in_front)];
    }
    void store_back(const point3d &p) { back_.push_back(p); }
    void store_front(const point3d &p)
    {
        if (front_.empty() && back_start_ > 0) {
            back_[--back_start_] = p;
            return;
        }
        if (front_.capacity() == 0)
            front_.reserve(8);
        front_.push_back(p);
    }
    void drop_stored_front()
    {
        if (!front_.empty())
            front_.pop_back();
        else
            ++back_start_;
    }
    void drop_stored_back()
    {
        if (back_.size() > back_start_)
            back_.pop_back();
        else
            front_.erase(front_.begin());
    }
    void push_back(const point3d &p) { reversed_ ? store_front(p) : store_back(p); }
    void push_front(const point3d &p) { reversed_ ? store_back(p) : store_front(p); }
    void pop_front() { reversed_ ? drop_stored_back() : drop_stored_front(); }
    void append(const point3d_array &other, bool skip_first)
    {
        for (int i = skip_first ? 1 : 0; i < other.count; ++i)
            push_back(other.points[i]);
    }
    void prepend(const point3d_array &other)
    {
        for (int i = other.count - 1; i >= 0; --i)
            push_front(other.points[i]);
    }

    std::vector<point3d> front_;  // stored order reversed: the first point last
    std::vector<point3d> back_;   // from back_start_ on
    size_t back_start_ = 0;
    bool reversed_ = false;
};

// The ends of the open chains in a tree of boxes, for joins among
// thousands of ends within the close gap of each other (lines whose ends
// crowd one spot).  A join then looks only at the chains with an end within
// the best distance found so far, in the order of the chains: the chains
// the scan of every end near it would not pass over, in the same order.
// Every end a chain gets is an end that some chain had when the tree was
// made (a join keeps two of the four ends it meets), so the tree's points
// are made once; a point passes from chain to chain, or to none, as the
// grid's entries do.
class end_tree {
public:
    // (position, owner) of every end; owner -1: none.
    end_tree(const std::vector<std::pair<point3d, int>> &points, size_t chains) : owned_(chains)
    {
        for (const auto &e : points) {
            const point3d &p = e.first;
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            int k = static_cast<int>(pts_.size());
            pts_.push_back(point{p, e.second, false});
            if (e.second >= 0)
                owned_[static_cast<size_t>(e.second)].push_back(k);
            else
                free_[position_key(p)].push_back(k);
        }
        order_.resize(pts_.size());
        for (size_t k = 0; k < pts_.size(); ++k)
            order_[k] = static_cast<int>(k);
        leaf_of_.assign(pts_.size(), -1);
        if (!pts_.empty())
            make(0, static_cast<int>(pts_.size()), 0, -1);
    }

    // The grid's changes, made here too.
    void add(int id, const point3d &p)
    {
        auto at = free_.find(position_key(p));
        if (at == free_.end() || at->second.empty())
            return;
        int k = at->second.back();
        at->second.pop_back();
        pts_[static_cast<size_t>(k)].owner = id;
        owned_[static_cast<size_t>(id)].push_back(k);
        update(k);
    }
    void remove(int id, const point3d &p)
    {
        int k = take(id, p);
        if (k < 0)
            return;
        pts_[static_cast<size_t>(k)].owner = -1;
        free_[position_key(p)].push_back(k);
        update(k);
    }
    void rename(int id, int other, const point3d &p)
    {
        int k = take(id, p);
        if (k < 0)
            return;
        pts_[static_cast<size_t>(k)].owner = other;
        owned_[static_cast<size_t>(other)].push_back(k);
        update(k);
    }

    // The smallest owner not passed over with a point whose squared plane
    // distance to a or b is r2 or less; -1 for none.
    int first_within(const point3d &a, const point3d &b, double r2, long &work) const
    {
        int best = INT_MAX;
        if (!nodes_.empty())
            first_within(0, a, b, r2, best, work);
        return best == INT_MAX ? -1 : best;
    }
    // The owners not passed over with a point whose squared plane distance
    // to a or b is r2 or less, into out (unordered, an owner perhaps
    // twice), and for each the least such distance into reach (indexed by
    // owner; each entry written must be HUGE_VAL before).
    void all_within(const point3d &a, const point3d &b, double r2, std::vector<int> &out, std::vector<double> &reach,
                    long &work) const
    {
        out.clear();
        if (!nodes_.empty())
            all_within(0, a, b, r2, out, reach, work);
    }
    // The points of id are passed over until forget_passed.
    void pass_over(int id)
    {
        for (int k : owned_[static_cast<size_t>(id)]) {
            pts_[static_cast<size_t>(k)].passed = true;
            passed_.push_back(k);
            update(k);
        }
    }
    void forget_passed()
    {
        for (int k : passed_) {
            pts_[static_cast<size_t>(k)].passed = false;
            update(k);
        }
        passed_.clear();
    }
    // The least squared plane distance from a or b to a point of an owner
    // other than self; HUGE_VAL for none.
    double nearest(const point3d &a, const point3d &b, int self, long &work) const
    {
        double best = HUGE_VAL;
        if (!nodes_.empty())
            nearest(0, a, b, self, best, work);
        return best;
    }

private:
    struct point {
        point3d p;
        int owner;
        bool passed;
    };
    struct node {
        double x0, y0, x1, y1;
        int lo, hi;           // the points order_[lo .. hi - 1]
        int left, right, up;  // -1: none
        int first;            // the smallest owner of a point not passed over
        int any;              // the smallest owner of a point
    };
    static const int leaf_size = 16;

    // A point's place to the bit (minus zero as zero): the ends a join
    // keeps are the very points it met, whatever their values.
    struct place {
        unsigned long long bits[3];
        bool operator==(const place &o) const
        {
            return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
        }
    };
    struct place_hash {
        size_t operator()(const place &k) const
        {
            return static_cast<size_t>((k.bits[0] * 0x9E3779B97F4A7C15ULL) ^ (k.bits[1] * 0xC2B2AE3D27D4EB4FULL) ^
                                       (k.bits[2] * 0x165667B19E3779F9ULL));
        }
    };
    static place position_key(const point3d &p)
    {
        place k;
        const double v[3] = {p.x == 0 ? 0.0 : p.x, p.y == 0 ? 0.0 : p.y, p.z == 0 ? 0.0 : p.z};
        std::memcpy(k.bits, v, sizeof k.bits);
        return k;
    }
    // id's point at p (exactly), taken out of id's points; -1 for none.
    int take(int id, const point3d &p)
    {
        std::vector<int> &mine = owned_[static_cast<size_t>(id)];
        const place at = position_key(p);
        for (size_t j = 0; j < mine.size(); ++j) {
            if (position_key(pts_[static_cast<size_t>(mine[j])].p) == at) {
                int k = mine[j];
                mine.erase(mine.begin() + static_cast<long>(j));
                return k;
            }
        }
        return -1;
    }
    int make(int lo, int hi, int depth, int up)
    {
        int at = static_cast<int>(nodes_.size());
        nodes_.push_back(node{0, 0, 0, 0, lo, hi, -1, -1, up, INT_MAX, INT_MAX});
        if (hi - lo > leaf_size) {
            int mid = lo + (hi - lo) / 2;
            bool by_x = depth % 2 == 0;
            std::nth_element(order_.begin() + lo, order_.begin() + mid, order_.begin() + hi, [&](int a, int b) {
                const point3d &p = pts_[static_cast<size_t>(a)].p, &q = pts_[static_cast<size_t>(b)].p;
                return by_x ? p.x < q.x : p.y < q.y;
            });
            int left = make(lo, mid, depth + 1, at);
            int right = make(mid, hi, depth + 1, at);
            nodes_[static_cast<size_t>(at)].left = left;
            nodes_[static_cast<size_t>(at)].right = right;
        } else {
            for (int j = lo; j < hi; ++j)
                leaf_of_[static_cast<size_t>(order_[static_cast<size_t>(j)])] = at;
        }
        refresh(at, true);
        return at;
    }
    // The node's box (when whole) and smallest owners from its points or
    // children.
    void refresh(int at, bool whole)
    {
        node &nd = nodes_[static_cast<size_t>(at)];
        nd.first = nd.any = INT_MAX;
        if (nd.left < 0) {
            if (whole) {
                nd.x0 = nd.y0 = HUGE_VAL;
                nd.x1 = nd.y1 = -HUGE_VAL;
            }
            for (int j = nd.lo; j < nd.hi; ++j) {
                const point &q = pts_[static_cast<size_t>(order_[static_cast<size_t>(j)])];
                if (whole) {
                    nd.x0 = std::min(nd.x0, q.p.x);
                    nd.y0 = std::min(nd.y0, q.p.y);
                    nd.x1 = std::max(nd.x1, q.p.x);
                    nd.y1 = std::max(nd.y1, q.p.y);
                }
                if (q.owner >= 0) {
                    nd.any = std::min(nd.any, q.owner);
                    if (!q.passed)
                        nd.first = std::min(nd.first, q.owner);
                }
            }
            return;
        }
        const node &l = nodes_[static_cast<size_t>(nd.left)], &r = nodes_[static_cast<size_t>(nd.right)];
        if (whole) {
            nd.x0 = std::min(l.x0, r.x0);
            nd.y0 = std::min(l.y0, r.y0);
            nd.x1 = std::max(l.x1, r.x1);
            nd.y1 = std::max(l.y1, r.y1);
        }
        nd.first = std::min(l.first, r.first);
        nd.any = std::min(l.any, r.any);
    }
    // The smallest owners of the nodes above point k, as far up as they
    // change.
    void update(int k)
    {
        for (int at = leaf_of_[static_cast<size_t>(k)]; at >= 0; at = nodes_[static_cast<size_t>(at)].up) {
            const node &nd = nodes_[static_cast<size_t>(at)];
            const int first = nd.first, any = nd.any;
            refresh(at, false);
            if (nd.first == first && nd.any == any)
                break;
        }
    }
    static double box_distance2(const node &nd, const point3d &p)
    {
        double dx = std::max({nd.x0 - p.x, 0.0, p.x - nd.x1});
        double dy = std::max({nd.y0 - p.y, 0.0, p.y - nd.y1});
        return dx * dx + dy * dy;
    }
    static double distance_squared(const point3d &p, const point3d &q)
    {
        const double dx = p.x - q.x, dy = p.y - q.y;
        return dx * dx + dy * dy;
    }
    void first_within(int at, const point3d &a, const point3d &b, double r2, int &best, long &work) const
    {
        const node &nd = nodes_[static_cast<size_t>(at)];
        ++work;
        if (nd.first >= best || (box_distance2(nd, a) > r2 && box_distance2(nd, b) > r2))
            return;
        if (nd.left < 0) {
            for (int j = nd.lo; j < nd.hi; ++j) {
                const point &q = pts_[static_cast<size_t>(order_[static_cast<size_t>(j)])];
                ++work;
                if (q.owner >= 0 && !q.passed && q.owner < best &&
                    (distance_squared(q.p, a) <= r2 || distance_squared(q.p, b) <= r2))
                    best = q.owner;
            }
            return;
        }
        int first = nd.left, second = nd.right;
        if (nodes_[static_cast<size_t>(second)].first < nodes_[static_cast<size_t>(first)].first)
            std::swap(first, second);
        first_within(first, a, b, r2, best, work);
        first_within(second, a, b, r2, best, work);
    }
    void all_within(int at, const point3d &a, const point3d &b, double r2, std::vector<int> &out,
                    std::vector<double> &reach, long &work) const
    {
        const node &nd = nodes_[static_cast<size_t>(at)];
        ++work;
        if (nd.first == INT_MAX || (box_distance2(nd, a) > r2 && box_distance2(nd, b) > r2))
            return;
        if (nd.left < 0) {
            for (int j = nd.lo; j < nd.hi; ++j) {
                const point &q = pts_[static_cast<size_t>(order_[static_cast<size_t>(j)])];
                ++work;
                if (q.owner < 0 || q.passed)
                    continue;
                const double ds = std::min(distance_squared(q.p, a), distance_squared(q.p, b));
                if (ds <= r2) {
                    double &least = reach[static_cast<size_t>(q.owner)];
                    if (least == HUGE_VAL)
                        out.push_back(q.owner);
                    least = std::min(least, ds);
                }
            }
            return;
        }
        all_within(nd.left, a, b, r2, out, reach, work);
        all_within(nd.right, a, b, r2, out, reach, work);
    }
    void nearest(int at, const point3d &a, const point3d &b, int self, double &best, long &work) const
    {
        const node &nd = nodes_[static_cast<size_t>(at)];
        ++work;
        if (nd.any == INT_MAX || std::min(box_distance2(nd, a), box_distance2(nd, b)) >= best)
            return;
        if (nd.left < 0) {
            for (int j = nd.lo; j < nd.hi; ++j) {
                const point &q = pts_[static_cast<size_t>(order_[static_cast<size_t>(j)])];
                ++work;
                if (q.owner >= 0 && q.owner != self)
                    best = std::min({best, distance_squared(q.p, a), distance_squared(q.p, b)});
            }
            return;
        }
        const node &l = nodes_[static_cast<size_t>(nd.left)], &r = nodes_[static_cast<size_t>(nd.right)];
        bool left_first = std::min(box_distance2(l, a), box_distance2(l, b)) <=
                          std::min(box_distance2(r, a), box_distance2(r, b));
        nearest(left_first ? nd.left : nd.right, a, b, self, best, work);
        nearest(left_first ? nd.right : nd.left, a, b, self, best, work);
    }

    std::vector<point> pts_;
    std::vector<int> order_, leaf_of_, passed_;
    std::vector<node> nodes_;
    std::vector<std::vector<int>> owned_;
    std::unordered_map<place, std::vector<int>, place_hash> free_;
};

// A grid of chain ends, so that a join looks only at the ends within the
// close gap: one open-addressed table of (cell, chain) entries, a cell's
// entries found by probing from its hash; a removed entry's slot is filled
// again from the entries after it.  Sized for the ends the chains start
// with: a join adds two ends and takes four away, so no more than that many
// are ever there, and at least three quarters of the table stay empty for
// the probes to stop at.  The table is kept
// from one grid to the next (a part is joined colour by colour, height by
// height): each grid stamps its entries with its own number, so that the
// others' read as empty and nothing needs clearing.  One grid at a time in
// a thread.
class end_grid {
public:
    explicit end_grid(size_t ends)
    {
        size_t size = 16;
        while (size < 4 * ends)
            size *= 2;
        table &t = shared();
        if (++t.grid > max_grid || t.slots.size() < size) {
            t.slots.assign(std::max(size, t.slots.size()), slot{});
            t.grid = 1;
        }
        slots_ = t.slots.data();
        live_ = 2 * t.grid;
        mask_ = size - 1;
    }
    // Once there is a tree, the changes are made there instead.
    void follow(end_tree *tree) { tree_ = tree; }
    void add(int id, const point3d &p)
    {
        if (tree_) {
            tree_->add(id, p);
            return;
        }
        unsigned long long k = key(p);
        size_t h = hash(k);
        while (slots_[h].stamp == live_)
            h = (h + 1) & mask_;
        slots_[h] = slot{k, id, live_};
    }
    void remove(int id, const point3d &p)
    {
        if (tree_) {
            tree_->remove(id, p);
            return;
        }
        unsigned long long k = key(p);
        for (size_t h = hash(k); isUsed(slots_[h]); h = (h + 1) & mask_)
            if (slots_[h].stamp == live_ && slots_[h].key == k && slots_[h].id == id) {
                empty(h);
                return;
            }
    }
    // The entry of id at p (when there is one) passes to other.
    void rename(int id, int other, const point3d &p)
    {
        if (tree_) {
            tree_->rename(id, other, p);
            return;
        }
        unsigned long long k = key(p);
        for (size_t h = hash(k); isUsed(slots_[h]); h = (h + 1) & mask_)
            if (slots_[h].stamp == live_ && slots_[h].key == k && slots_[h].id == id) {
                slots_[h].id = other;
                return;
            }
    }
    // The cell of p.
    static unsigned long long key(const point3d &p) { return combine(cell(p.x), cell(p.y)); }
    // Whether the cells around p are those around q.
    static bool same_cells(const point3d &p, const point3d &q)
    {
        long long px0, px1, py0, py1, qx0, qx1, qy0, qy1;
        cells_near(p.x, &px0, &px1);
        cells_near(p.y, &py0, &py1);
        cells_near(q.x, &qx0, &qx1);
        cells_near(q.y, &qy0, &qy1);
        return px0 == qx0 && py0 == qy0;
    }
    // The ids with an end in the cells around p; the slots looked at.
    long near(const point3d &p, std::vector<int> &out) const
    {
        long long x0, x1, y0, y1;
        cells_near(p.x, &x0, &x1);
        cells_near(p.y, &y0, &y1);
        long looked = 0;
        for (long long cx = x0; cx <= x1; ++cx)
            for (long long cy = y0; cy <= y1; ++cy) {
                unsigned long long k = combine(cx, cy);
                for (size_t h = hash(k); isUsed(slots_[h]); h = (h + 1) & mask_) {
                    ++looked;
                    if (slots_[h].stamp == live_ && slots_[h].key == k)
                        out.push_back(slots_[h].id);
                }
            }
        return looked;
    }

private:
    // stamp: twice the grid's number when live; anything else is empty for
    // this grid.
    struct slot {
        unsigned long long key = 0;
        int id = 0;
        unsigned stamp = 0;
    };
    struct table {
        std::vector<slot> slots;
        unsigned grid = 0;
    };
    static constexpr unsigned max_grid = 0x7ffffff0u;
    static table &shared()
    {
        thread_local table t;
        return t;
    }
    bool isUsed(const slot &s) const { return s.stamp == live_; }
    // Empties slot h and moves back into it the entries after it that their
    // probe passed it to reach, so that no probe walks over removed
    // entries: thousands of ends come and go around one point.
    void empty(size_t h)
    {
        for (size_t j = (h + 1) & mask_; slots_[j].stamp == live_; j = (j + 1) & mask_) {
            const size_t home = hash(slots_[j].key);
            const bool stays = h <= j ? (h < home && home <= j) : (h < home || home <= j);
            if (!stays) {
                slots_[h] = slots_[j];
                h = j;
            }
        }
        slots_[h].stamp = 0;
    }
    // Cells twice the close gap wide: an end within the gap of a point lies
    // in the point's cell or in the neighbour on the side of the half the
    // point is in, so that four cells hold every end near it.
    static double cell_size() { return 2 * IMPORT_CLOSE_GAP; }
    static long long cell(double v)
    {
        double c = std::floor(v / cell_size());
        if (!(c > -1e15 && c < 1e15))
            return 0;
        return static_cast<long long>(c);
    }
    // The two cells along one axis that ends within the gap of v lie in.
    static void cells_near(double v, long long *low, long long *high)
    {
        double t = v / cell_size(), c = std::floor(t);
        if (!(c > -1e15 && c < 1e15)) {
            *low = -1;
            *high = 1;
            return;
        }
        long long own = static_cast<long long>(c);
        *low = t - c < 0.5 ? own - 1 : own;
        *high = *low + 1;
    }
    static unsigned long long combine(long long x, long long y)
    {
        return static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<unsigned long long>(y);
    }

    size_t hash(unsigned long long k) const { return static_cast<size_t>((k * 0xD6E8FEB86659FD93ULL) >> 32) & mask_; }
    slot *slots_ = nullptr;
    unsigned live_ = 0;
    size_t mask_ = 0;
    end_tree *tree_ = nullptr;
};

// An open chain's two ends and the end segments pointing into it from them
// (none for a chain of fewer than two points).
struct chain_ends {
    point3d end[2], inward[2];
    void set(const point3d_array &c)
    {
        if (c.count < 2)
            return;
        const int m = c.count;
        end[0] = c.points[0];
        end[1] = c.points[m - 1];
        inward[0] = c.points[1] - c.points[0];
        inward[1] = c.points[m - 2] - c.points[m - 1];
    }
};

// Puts ids (each below n) in increasing order, each once, and answers the
// work that took: a sort for a few, a pass over a set of bits for many (the
// ends of thousands of chains around one point), whichever costs less.
class id_order {
public:
    explicit id_order(size_t n) : bits_((n + 63) / 64, 0) {}
    long arrange(std::vector<int> &ids)
    {
        const size_t c = ids.size();
        if (c < 2)
            return 1;
        int lo = ids[0], hi = ids[0];
        for (int id : ids) {
            lo = std::min(lo, id);
            hi = std::max(hi, id);
        }
        const size_t words = static_cast<size_t>(hi / 64 - lo / 64) + 1;
        size_t log_c = 1;
        while ((size_t(1) << log_c) < c)
            ++log_c;
        if (c * log_c <= words + c) {
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            return static_cast<long>(c * log_c);
        }
        for (int id : ids)
            bits_[static_cast<size_t>(id) / 64] |= 1ULL << (id % 64);
        ids.clear();
        for (size_t w = static_cast<size_t>(lo) / 64; w <= static_cast<size_t>(hi) / 64; ++w)
            for (unsigned long long b = bits_[w]; b; b &= b - 1)
                ids.push_back(static_cast<int>(w * 64 + static_cast<size_t>(__builtin_ctzll(b))));
        for (size_t w = static_cast<size_t>(lo) / 64; w <= static_cast<size_t>(hi) / 64; ++w)
            bits_[w] = 0;
        return static_cast<long>(words + c);
    }

private:
    std::vector<unsigned long long> bits_;
};

// The list add_lines returns.
col_list added_lines(0);

}  // namespace

// ---------------------------------------------------------------- model, parts, sizes

VModel *new_model(const char *reference)
{
    VModel *model = new VModel;
    model->setReference(reference);
    model->base_size = -1.0;
    model->base_gradingsystem = 0;
    model->props = new VPropertyTable;
    return model;
}

void VModel::setReference(const char *text)
{
    replace_string(&reference, text);
}

void replace_string(char **field, const char *text)
{
    if (!field)
        return;
    char *copy = text ? strdup(text) : nullptr;
    free(*field);
    *field = copy;
}

void replace_member_string(char **field, const char *text)
{
    replace_string(field, text);
}

VScaledPart *VPart::scaledPartOfSize(double wanted) const
{
    col_node *node = scaled.first;
    for (int i = 0; i < scaled.count; ++i, node = node->next) {
        VScaledPart *size = static_cast<VScaledPart *>(node->data);
        if (size && size->size == wanted)
            return size;
    }
    return nullptr;
}

namespace {

// The part whose stored name is the one VPart::setName makes of name.
VPart *part_named(VModel *model, const char *name)
{
    VPart probe;
    probe.setName(name);
    col_node *node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next) {
        VPart *part = static_cast<VPart *>(node->data);
        if (!part)
            continue;
        if ((!part->name && !probe.name) || (part->name && probe.name && strcmp(part->name, probe.name) == 0))
            return part;
    }
    return nullptr;
}

VPart *make_part(VModel *model, const char *name, double multiplicity)
{
    VPart *part = new VPart;
    part->setName(name);
    replace_member_string(&part->type, "*");
    part->mult = multiplicity;
    part->parity = false;
    model->parts.append(part);
    return part;
}

// A taken size is raised by 0.001 at most this many times: a size cannot
// run away.
const long SIZE_RAISE_LIMIT = 1000000;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The sizes a part has, for add_scaled_part, so that a raise looks up a set
// instead of every size of the part.  Sizes compare as doubles do (0 and -0
// alike, NaN never taken).  Beside the set, the raise chains walked before:
// a taken size leads to a later size of its chain (size + 0.001 + 0.001
// ...), every size between them taken, and the number of raises between.
// The chains hold while sizes are only added; the index is made again from
// the part's list whenever that list is not as the index left it (a size
// taken out, one added elsewhere, the part another one).
struct part_sizes {
    int part_id = 0;
    int count = -1;
    const VScaledPart *last = nullptr;
    int last_id = 0;
    double last_size = 0;
    std::unordered_set<double> taken;
    std::unordered_map<double, std::pair<double, long>> ahead;

    void note_last(const VPart *part)
    {
        col_node *node = part->scaled.last();
        last = node ? static_cast<const VScaledPart *>(node->data) : nullptr;
        last_id = last ? last->id : 0;
        last_size = last ? last->size : 0;
        count = part->scaled.count;
    }
    bool holds(const VPart *part) const
    {
        col_node *node = part->scaled.last();
        const VScaledPart *now = node ? static_cast<const VScaledPart *>(node->data) : nullptr;
        return part_id == part->id && count == part->scaled.count && last == now &&
               (!now || (last_id == now->id && same_bits(last_size, now->size)));
    }
    void index(const VPart *part)
    {
        taken.clear();
        ahead.clear();
        col_node *node = part->scaled.first;
        for (int i = 0; i < part->scaled.count; ++i, node = node->next)
            if (const VScaledPart *size = static_cast<const VScaledPart *>(node->data))
                taken.insert(size->size);
        part_id = part->id;
        note_last(part);
    }

    // The size raised by 0.001 until the part does not have it (at most
    // SIZE_RAISE_LIMIT times): what the raise one step at a time gives.
    double free_size(double size)
    {
        std::vector<std::pair<double, long>> walked;  // taken sizes met, raises to each
        double at = size;
        long raises = 0;
        while (raises < SIZE_RAISE_LIMIT && taken.count(at)) {
            walked.emplace_back(at, raises);
            auto known = ahead.find(at);
            if (known != ahead.end() && raises + known->second.second <= SIZE_RAISE_LIMIT) {
                at = known->second.first;
                raises += known->second.second;
                continue;
            }
            double next = at + 0.001;
            if (same_bits(next, at))  // no longer moves: it stays taken
                break;
            at = next;
            ++raises;
        }
        for (const std::pair<double, long> &w : walked)
            if (raises - w.second > 1)
                ahead[w.first] = std::make_pair(at, raises - w.second);
        return at;
    }
};

// Only the parts of the run's models are indexed; an entry whose part was
// deleted is made again when a part at its address is asked for.
std::unordered_map<const VPart *, part_sizes> &size_indexes()
{
    static std::unordered_map<const VPart *, part_sizes> indexes;
    return indexes;
}

}  // namespace

VScaledPart *add_scaled_part(VModel *model, const char *name, double size, double multiplicity)
{
    if (!model)
        return nullptr;
    VPart *part = part_named(model, name);
    if (!part)
        part = make_part(model, name, multiplicity);
    part_sizes &sizes = size_indexes()[part];
    if (!sizes.holds(part))
        sizes.index(part);
    size = sizes.free_size(size);
    if (model->base_size < 0 || (size >= 0 && size < model->base_size))
        model->base_size = size;
    VScaledPart *scaled = new VScaledPart;
    scaled->size = size;
    scaled->gradingsystem = 0;
    scaled->parent = part;
    part->scaled.append(scaled);
    sizes.taken.insert(size);
    sizes.note_last(part);
    return scaled;
}

bool drop_size_without_lines(VModel *model, VScaledPart *size)
{
    if (size->lines.count > 0)
        return false;
    VPart *part = size->parent;
    part->scaled.remove(size);
    delete size;
    if (part->scaled.count == 0) {
        model->parts.remove(part);
        delete part;
    }
    return true;
}

void scan_name_and_size(const std::string &text, std::string &name, double &size)
{
    size_t hash = text.find('#');
    if (hash != std::string::npos && hash > 0) {
        const char *rest = text.c_str() + hash + 1;
        char *end = nullptr;
        double value = strtod(rest, &end);
        if (end != rest && std::isfinite(value)) {
            name = text.substr(0, hash);
            size = value;
            return;
        }
    }
    name = text;
}

VPart *add_unscaled_part(VModel *model, const char *name, double multiplicity)
{
    if (!model)
        return nullptr;
    VPart *part = part_named(model, name);
    double size = -1;
    if (part) {
        log_printf("Warning: Duplicated unscaled-part names !\n");
        while (part->scaledPartOfSize(size))
            size -= 1;
    } else {
        part = make_part(model, name, multiplicity);
    }
    part->setName(name);
    replace_member_string(&part->type, "*");
    part->mult = multiplicity;
    part->parity = false;
    VScaledPart *scaled = new VScaledPart;
    scaled->size = size;
    scaled->gradingsystem = 0;
    scaled->parent = part;
    part->scaled.append(scaled);
    return part;
}

// ---------------------------------------------------------------- repeated warnings

namespace {

struct repeated_kind {
    const char *format;
    long written = 0, more = 0;
    std::string first;  // the first line written, for the count
};

std::mutex repeated_lock;
std::vector<repeated_kind> repeated_kinds;

}  // namespace

void log_repeated(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    {
        std::lock_guard<std::mutex> hold(repeated_lock);
        auto kind = std::find_if(repeated_kinds.begin(), repeated_kinds.end(),
                                 [&](const repeated_kind &k) { return std::strcmp(k.format, format) == 0; });
        if (kind == repeated_kinds.end()) {
            repeated_kinds.push_back(repeated_kind{format, 0, 0, std::string()});
            kind = repeated_kinds.end() - 1;
        }
        if (kind->written >= LOG_REPEATED_MOST) {
            ++kind->more;
            return;
        }
        if (kind->written++ == 0) {
            kind->first = text;
            while (!kind->first.empty() && kind->first.back() == '\n')
                kind->first.pop_back();
        }
    }
    log_printf("%s", text);
}

void log_repeated_counts()
{
    std::vector<repeated_kind> kinds;
    {
        std::lock_guard<std::mutex> hold(repeated_lock);
        kinds.swap(repeated_kinds);
    }
    for (const repeated_kind &kind : kinds)
        if (kind.more > 0)
            log_printf("Warning: %ld more warnings like \"%s\" not written\n", kind.more, kind.first.c_str());
}

// ---------------------------------------------------------------- cleaning chains

void normalize_closed_points(point3d_array *chain)
{
    if (!chain || chain->count < 2 || !points_equal(chain->points[chain->count - 1], chain->points[0]))
        return;
    int n = chain->count;
    if (signed_area(n, chain->points) < 0)
        std::reverse(chain->points, chain->points + n);
    int start = 0;
    for (int i = 1; i < n; ++i) {
        const point3d &p = chain->points[i];
        const point3d &q = chain->points[start];
        if (p.y < q.y || (p.y == q.y && p.x < q.x))
            start = i;
    }
    // The distinct points are 0 .. n - 2; the last repeats the first.
    if (start == n - 1)
        start = 0;
    std::rotate(chain->points, chain->points + start, chain->points + n - 1);
    chain->points[n - 1] = chain->points[0];
}

namespace {

// The four points that a join looks at in another chain: its ends and the
// points next to them.  Chains that have the same four are alike to a join:
// only the first of them that is left can be chosen.
struct join_key {
    double v[12];
    explicit join_key(const point3d_array &c)
    {
        const point3d *q[4] = {&c.points[0], &c.points[1], &c.points[c.count - 2], &c.points[c.count - 1]};
        for (int k = 0; k < 4; ++k) {
            v[3 * k] = q[k]->x;
            v[3 * k + 1] = q[k]->y;
            v[3 * k + 2] = q[k]->z;
        }
    }
    // A total order on the bits (minus zero as zero), so that no value,
    // not a number included, upsets the sort.
    static long long bits(double d)
    {
        if (d == 0)
            d = 0;
        long long b;
        std::memcpy(&b, &d, sizeof b);
        return b;
    }
    int compare(const join_key &o) const
    {
        for (int k = 0; k < 12; ++k) {
            long long a = bits(v[k]), b = bits(o.v[k]);
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
};

// Open chains that are alike to a join (join_key), in order: only the
// first of a group that is still there stands in the end grid for all of
// them, so that many chains with the same ends (a thousand copies of one
// line) cost a join no more than one.
struct alike_chains {
    std::vector<int> group_of;               // -1: alone
    std::vector<std::vector<int>> members;   // each group's chains in order
    std::vector<size_t> next;                // the first member not yet passed over

    alike_chains(const std::vector<point3d_array *> &open) : group_of(open.size(), -1)
    {
        std::vector<int> order;
        std::vector<join_key> keys;
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i]->count >= 2)
                order.push_back(static_cast<int>(i));
        keys.reserve(order.size());
        for (int i : order)
            keys.emplace_back(*open[static_cast<size_t>(i)]);
        std::vector<int> by_key(order.size());
        for (size_t k = 0; k < by_key.size(); ++k)
            by_key[k] = static_cast<int>(k);
        std::sort(by_key.begin(), by_key.end(), [&](int a, int b) {
            int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
            return c != 0 ? c < 0 : a < b;
        });
        for (size_t from = 0, to = 0; from < by_key.size(); from = to) {
            for (to = from + 1; to < by_key.size() &&
                                keys[static_cast<size_t>(by_key[from])].compare(keys[static_cast<size_t>(by_key[to])]) == 0;)
                ++to;
            if (to - from < 2)
                continue;
            int g = static_cast<int>(members.size());
            members.emplace_back();
            next.push_back(0);
            for (size_t k = from; k < to; ++k) {
                int id = order[static_cast<size_t>(by_key[k])];
                members.back().push_back(id);
                group_of[static_cast<size_t>(id)] = g;
            }
        }
    }
    size_t grouped() const
    {
        size_t n = 0;
        for (const auto &m : members)
            n += m.size();
        return n;
    }
    // Whether the chain stands in the grid (alone, or first of its group).
    bool stands(int id) const
    {
        int g = group_of[static_cast<size_t>(id)];
        return g < 0 || first(g) == id;
    }
    // The first member of the group still in it, or -1.
    int first(int g) const
    {
        const std::vector<int> &m = members[static_cast<size_t>(g)];
        size_t k = next[static_cast<size_t>(g)];
        return k < m.size() ? m[k] : -1;
    }
    // The chain leaves its group (joined away, closed or changed); the
    // first one left after it takes its place in the grid.
    template <class Alive>
    void leave(int id, Alive alive, end_grid &grid, const point3d &a, const point3d &b)
    {
        int g = group_of[static_cast<size_t>(id)];
        if (g < 0)
            return;
        group_of[static_cast<size_t>(id)] = -1;
        if (first(g) != id)
            return;
        const std::vector<int> &m = members[static_cast<size_t>(g)];
        size_t &k = next[static_cast<size_t>(g)];
        ++k;
        while (k < m.size() && (group_of[static_cast<size_t>(m[k])] != g || !alive(m[k])))
            ++k;
        int heir = k < m.size() ? m[k] : -1;
        if (heir >= 0) {
            grid.rename(id, heir, a);
            grid.rename(id, heir, b);
        } else {
            grid.remove(id, a);
            grid.remove(id, b);
        }
    }
};

// Points compared while looking for repeated chains; a pair of chains costs
// the points looked at before they differ.
bool same_chain_counted(const point3d_array *a, const point3d_array *b, long &work)
{
    if (a->count != b->count)
        return false;
    for (int i = 0; i < a->count; ++i) {
        ++work;
        if (!points_equal(a->points[i], b->points[i]))
            return false;
    }
    return true;
}

// Which chains repeat one kept before them: a chain is compared with the
// earlier chains of its point count that are not repeats themselves, in
// order.  Where many chains share a count, only those whose first point lies
// near its own are compared (equal points lie within 1e-6 on each axis: in
// the chain's cell of a grid twice as fine, or the neighbour on the side of
// the half it is in).  Stops comparing once work passes limit.
std::vector<char> repeated_chains(const std::vector<point3d_array *> &kept, long &work, long limit)
{
    std::vector<size_t> by_count(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        by_count[i] = i;
    std::stable_sort(by_count.begin(), by_count.end(),
                     [&](size_t a, size_t b) { return kept[a]->count < kept[b]->count; });
    std::vector<char> repeated(kept.size(), 0);
    // Cells past 1e15 either way are taken as the last one, so that points
    // far out still meet the equal points next to them.
    const double cell = 2 * IMPORT_EQUAL_TOLERANCE;
    auto own_cell = [&](double v) -> long long {
        double c = std::floor(v / cell);
        if (!(c == c))
            return 0;
        return static_cast<long long>(std::min(std::max(c, -1e15), 1e15));
    };
    auto cells_near = [&](double v, long long &low) {
        double t = v / cell, c = std::floor(t);
        low = own_cell(v);
        if (c > -1e15 && c < 1e15 && t - c < 0.5)
            --low;
        else if (c >= 1e15)
            --low;
    };
    auto cell_key = [](long long x, long long y) {
        return static_cast<unsigned long long>(x) * 0x9E3779B97F4A7C15ULL ^ static_cast<unsigned long long>(y);
    };
    for (size_t from = 0, to = 0; from < by_count.size() && work <= limit; from = to) {
        for (to = from + 1; to < by_count.size() && kept[by_count[to]]->count == kept[by_count[from]]->count;)
            ++to;
        if (to - from <= 32 || kept[by_count[from]]->count < 1) {
            for (size_t i = from + 1; i < to && work <= limit; ++i)
                for (size_t j = from; j < i; ++j)
                    if (!repeated[by_count[j]] && same_chain_counted(kept[by_count[j]], kept[by_count[i]], work)) {
                        repeated[by_count[i]] = 1;
                        break;
                    }
            continue;
        }
        std::unordered_map<unsigned long long, std::vector<size_t>> firsts;
        for (size_t i = from; i < to && work <= limit; ++i) {
            const point3d_array *chain = kept[by_count[i]];
            const point3d &p = chain->points[0];
            long long x0, y0;
            cells_near(p.x, x0);
            cells_near(p.y, y0);
            bool found = false;
            for (long long cx = x0; cx <= x0 + 1 && !found; ++cx)
                for (long long cy = y0; cy <= y0 + 1 && !found; ++cy) {
                    auto at = firsts.find(cell_key(cx, cy));
                    if (at == firsts.end())
                        continue;
                    for (size_t j : at->second) {
                        ++work;
                        if (same_chain_counted(kept[j], chain, work)) {
                            found = true;
                            break;
                        }
                    }
                }
            ++work;
            if (found)
                repeated[by_count[i]] = 1;
            else
                firsts[cell_key(own_cell(p.x), own_cell(p.y))].push_back(by_count[i]);
        }
    }
    return repeated;
}

}  // namespace

void clean_quality_lines(col_list *chains, bool quality, bool normalise, bool keep_open, long *work_left)
{
    if (!chains)
        return;
    // The work done (ends looked at, points compared), taken from what is
    // left; once that is spent, joining and looking for repeated chains
    // stop where they are and the chains stay as they are then.
    long work = 0;
    const long limit = work_left ? std::max(0L, *work_left) : LONG_MAX;
    auto spent = [&] { return work > limit; };

    std::vector<point3d_array *> closed;
    std::vector<point3d_array *> open;
    closed.reserve(static_cast<size_t>(chains->count));
    open.reserve(static_cast<size_t>(chains->count));
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        point3d_array *chain = chain_at(node);
        if (!chain)
            continue;
        if ((!quality && chain->count == 1) || (chain->count > 2 && ends_close(chain)))
            closed.push_back(chain);
        else
            open.push_back(chain);
    }
    // A unit a chain for the passes over all of them (sorting them out,
    // counting their ends by cell).
    work += static_cast<long>(chains->count);

    // Joining, with the open chains' ends in a grid; of chains alike to a
    // join only the first left stands there.
    std::vector<bool> alive(open.size(), true);
    alike_chains alike(open);
    // A chain that leaves its group writes its ends once more.
    end_grid grid(2 * open.size() + 2 * alike.grouped());
    auto is_alive = [&](int id) { return static_cast<bool>(alive[static_cast<size_t>(id)]); };
    std::vector<int> candidates;
    id_order order(open.size());
    // The ends of the open chains (of two points or more) and their end
    // segments pointing into them, side by side, so that the ends of
    // thousands of chains around one point are read in one pass.
    std::vector<chain_ends> ends(open.size());
    for (size_t i = 0; i < open.size(); ++i)
        ends[i].set(*open[i]);
    // Once a join finds thousands of ends around it, the ends go into a tree
    // as the grid holds them then (the chain joined now at its grown ends,
    // the others that stand in the grid at theirs, the rest of their groups
    // at none), and joins look there.
    std::unique_ptr<end_tree> tree;
    std::vector<double> reach;  // for the tree's answers, by chain
    const size_t crowded_ends = 256;
    auto make_tree = [&](size_t self, const point3d &first, const point3d &last) {
        std::vector<std::pair<point3d, int>> points;
        for (size_t c = 0; c < open.size(); ++c) {
            if (!alive[c] || !open[c] || open[c]->count < 2)
                continue;
            const int owner = alike.stands(static_cast<int>(c)) ? static_cast<int>(c) : -1;
            points.emplace_back(c == self ? first : ends[c].end[0], owner);
            points.emplace_back(c == self ? last : ends[c].end[1], owner);
        }
        work += 4 * static_cast<long>(points.size());
        reach.assign(open.size(), HUGE_VAL);
        return std::unique_ptr<end_tree>(new end_tree(points, open.size()));
    };
    // Ends that crowd one cell from the start go into the tree at once: the
    // grid would probe past all of them for each end it takes in.
    size_t most_in_a_cell = 0;
    if (2 * open.size() > crowded_ends) {
        std::unordered_map<unsigned long long, size_t> in_cell;
        for (size_t i = 0; i < open.size(); ++i)
            if (open[i]->count >= 2 && alike.stands(static_cast<int>(i)))
                for (const point3d &p : {open[i]->points[0], open[i]->points[open[i]->count - 1]})
                    most_in_a_cell = std::max(most_in_a_cell, ++in_cell[end_grid::key(p)]);
    }
    if (most_in_a_cell > crowded_ends) {
        tree = make_tree(open.size(), point3d(), point3d());
        grid.follow(tree.get());
    } else {
        for (size_t i = 0; i < open.size(); ++i) {
            if (open[i]->count >= 2 && alike.stands(static_cast<int>(i))) {
                grid.add(static_cast<int>(i), open[i]->points[0]);
                grid.add(static_cast<int>(i), open[i]->points[open[i]->count - 1]);
            }
        }
    }
    for (size_t i = 0; i < open.size() && !spent(); ++i) {
        if (!alive[i] || open[i]->count < 2)
            continue;
        point3d_array *self = open[i];
        // The chain joined now stands for itself: its group's next takes
        // its place in the grid.
        if (alike.group_of[i] >= 0) {
            alike.leave(static_cast<int>(i), is_alive, grid, self->points[0], self->points[self->count - 1]);
            grid.add(static_cast<int>(i), self->points[0]);
            grid.add(static_cast<int>(i), self->points[self->count - 1]);
        }
        growing_chain grown(*self);
        bool changed = false;
        for (;;) {
            double best_d = IMPORT_CLOSE_GAP, best_m = 2;
            int best = -1;
            const int n = grown.size();
            const point3d self_ends[2] = {grown.first(), grown.last()};
            const point3d self_out[2] = {grown.at(0) - grown.at(1), grown.at(n - 1) - grown.at(n - 2)};
            double best_s = best_d * best_d, nearest_s = HUGE_VAL;
            // this start / that start, this start / that end, this end /
            // that start, this end / that end.  A pairing farther than the
            // best so far cannot win: its direction is not worked out.
            auto pair_with = [&](int c) {
                const chain_ends &e = ends[static_cast<size_t>(c)];
                for (int k = 0; k < 4; ++k) {
                    const int self_end = k >> 1, other_end = k & 1;
                    const point3d &a = self_ends[self_end];
                    const point3d &b = e.end[other_end];
                    const double dx = a.x - b.x, dy = a.y - b.y;
                    const double ds = dx * dx + dy * dy;
                    nearest_s = std::min(nearest_s, ds);
                    if (ds > best_s * (1 + 1e-9))
                        continue;
                    const double d = std::sqrt(ds);
                    const point3d &v = e.inward[other_end];
                    double measure = direction_measure(self_out[self_end], v, quality);
                    if (d < best_d - join_margin(v) || (d <= best_d && measure < best_m)) {
                        best_d = d;
                        best_s = ds;
                        best_m = measure;
                        best = c;
                    }
                }
            };
            if (tree) {
                // Only the chains with an end within the best distance so
                // far, in order, and the nearest end of any other.
                // The first few one by one, while the best distance falls
                // fast; then all those left within it at once, in order: the
                // best distance only falls, so they hold every chain still
                // to be looked at.
                tree->pass_over(static_cast<int>(i));
                for (int found = 0;; ++found) {
                    const double r2 = best_s * (1 + 1e-9);
                    if (found >= 8) {
                        // A chain whose ends are all farther than the best
                        // so far when its turn comes is passed over, as
                        // the pairings would pass it.
                        tree->all_within(self_ends[0], self_ends[1], r2, candidates, reach, work);
                        work += order.arrange(candidates) + static_cast<long>(candidates.size());
                        for (int c : candidates) {
                            double &least = reach[static_cast<size_t>(c)];
                            if (alive[static_cast<size_t>(c)] && !(least > best_s * (1 + 1e-9))) {
                                pair_with(c);
                                work += 4;
                            }
                            least = HUGE_VAL;
                        }
                        break;
                    }
                    int c = tree->first_within(self_ends[0], self_ends[1], r2, work);
                    if (c < 0)
                        break;
                    tree->pass_over(c);
                    if (alive[static_cast<size_t>(c)])
                        pair_with(c);
                    work += 4;
                }
                tree->forget_passed();
            } else {
                // The work: the grid's slots looked at, the ends found put in
                // order, and four pairings of each.
                candidates.clear();
                work += 1 + grid.near(grown.first(), candidates);
                if (!end_grid::same_cells(grown.first(), grown.last()))
                    work += grid.near(grown.last(), candidates);
                work += order.arrange(candidates) + 4 * static_cast<long>(candidates.size());
                if (candidates.size() > crowded_ends) {
                    tree = make_tree(i, grown.first(), grown.last());
                    grid.follow(tree.get());
                    continue;
                }
                for (int c : candidates)
                    if (c != static_cast<int>(i) && alive[static_cast<size_t>(c)])
                        pair_with(c);
            }
            if (spent())
                break;
            // Ends that have come within the close gap close the chain once
            // nothing continues it: a chain of short segments is near its
            // own start long before it comes round.  An end of another
            // chain no nearer than its own start does not hold it open.
            if (n > 2) {
                double own = distance2(grown.last(), grown.first());
                if (tree && own < IMPORT_CLOSE_GAP && best >= 0)
                    nearest_s = tree->nearest(self_ends[0], self_ends[1], static_cast<int>(i), work);
                const double nearest = std::sqrt(nearest_s);
                if (own < IMPORT_CLOSE_GAP && (best < 0 || !(nearest < own - IMPORT_EQUAL_TOLERANCE))) {
                    grid.remove(static_cast<int>(i), grown.first());
                    grid.remove(static_cast<int>(i), grown.last());
                    alive[i] = false;
                    closed.push_back(self);
                    break;
                }
            }
            if (best < 0)
                break;
            point3d_array *other = open[best];
            point3d old_first = grown.first(), old_last = grown.last();
            if (!grown.join(*other, IMPORT_CLOSE_GAP))
                break;
            changed = true;
            // The joined chain's ends go before the grown chain takes two of
            // the four ends it met.
            grid.remove(static_cast<int>(i), old_first);
            grid.remove(static_cast<int>(i), old_last);
            alive[best] = false;
            if (alike.group_of[static_cast<size_t>(best)] >= 0) {
                alike.leave(best, is_alive, grid, other->points[0], other->points[other->count - 1]);
            } else {
                grid.remove(best, other->points[0]);
                grid.remove(best, other->points[other->count - 1]);
            }
            grid.add(static_cast<int>(i), grown.first());
            grid.add(static_cast<int>(i), grown.last());
            delete other;
            open[best] = nullptr;
        }
        if (changed) {
            grown.store(*self);
            ends[i].set(*self);
        }
    }
    std::vector<point3d_array *> still_open;
    still_open.reserve(open.size());
    for (size_t i = 0; i < open.size(); ++i)
        if (alive[i] && open[i])
            still_open.push_back(open[i]);

    std::vector<point3d_array *> kept;
    kept.reserve(closed.size() + still_open.size());
    for (point3d_array *chain : closed) {
        if (quality) {
            double area = std::fabs(signed_area(chain->count, chain->points));
            if (area < IMPORT_SMALLEST_AREA) {
                log_repeated("Warning: Removing quality area = %lg\n", area);
                delete chain;
                continue;
            }
        }
        kept.push_back(chain);
    }
    if (quality && !keep_open) {
        for (point3d_array *chain : still_open) {
            log_repeated("Warning: Removing an open quality line with %d points.\n", chain->count);
            delete chain;
        }
    } else {
        kept.insert(kept.end(), still_open.begin(), still_open.end());
    }

    if (normalise && !spent()) {
        for (point3d_array *chain : kept)
            normalize_closed_points(chain);
        work += static_cast<long>(kept.size());
        std::vector<char> repeated = repeated_chains(kept, work, limit);
        std::vector<point3d_array *> unique;
        unique.reserve(kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            if (repeated[i]) {
                log_repeated("Warning: Removing a repeated line !\n");
                delete kept[i];
                continue;
            }
            unique.push_back(kept[i]);
        }
        kept.swap(unique);
    }
    if (work_left)
        *work_left = std::max(0L, *work_left - work);

    // The chains kept go back into the list's own nodes, in order; the nodes
    // left over go.
    col_node *slot = chains->first;
    for (point3d_array *chain : kept) {
        slot->data = chain;
        slot = slot->next;
    }
    while (chains->count > static_cast<int>(kept.size()))
        chains->removeNode(chains->last());
    chains->cursor = chains->first;
}

// ---------------------------------------------------------------- lines

col_list *add_lines(VScaledPart *size, col_list *chains, bool quality, int tool, int filter_mode, bool normalise,
                    bool keep_open, double spike_distance, double simplify_tolerance)
{
    added_lines.clear();
    if (!chains)
        return &added_lines;
    clean_quality_lines(chains, quality, normalise, keep_open);
    std::vector<VPolyline *> made;
    while (chains->count > 0) {
        point3d_array *chain = static_cast<point3d_array *>(chains->removeNode(chains->first));
        if (chain && chain->count >= 1) {
            VPolyline *line = new VPolyline(quality ? -1 : LINE_NOT_CUTTABLE, *chain);
            if (!quality)
                line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
            made.push_back(line);
        }
        delete chain;
    }
    for (VPolyline *line : made) {
        if (filter_mode == IMPORT_FILTER_HALVE) {
            line->startAtRightmost();
            line->resize(line->npts / 2 + 1 <= line->npts ? line->npts / 2 + 1 : line->npts);
            line->flags &= ~LINE_CLOSED_BITS;
        }
        if (filter_mode == IMPORT_FILTER || filter_mode == IMPORT_FILTER_HALVE) {
            bool closed = line->isClosed();
            filter_spikes(line->npts, line->points, spike_distance, closed);
            remove_close_points(line->npts, line->points, closed, IMPORT_CLOSE_POINT_DISTANCE);
            simplify_points(line->npts, line->points, simplify_tolerance, IMPORT_TURN_LIMIT);
        }
        line->area(true);
        line->cached_centre = point3d();
        point3d centre;
        line->center(centre);
        if (!quality) {
            if (size)
                size->lines.append(line);
            else {
                delete line;
                continue;
            }
            added_lines.append(line);
            continue;
        }
        double area = line->area(false);
        bool open = !line->isClosed();
        if (size && ((keep_open && open) || (!open && area >= IMPORT_SMALLEST_AREA))) {
            size->lines.append(line);
            added_lines.append(line);
        } else {
            log_repeated("Warning: Removing %s quality polyline area = %lg\n", open ? "open" : "closed", area);
            delete line;
        }
    }
    return &added_lines;
}

int compare_line_area(const void *a, const void *b)
{
    VPolyline *la = const_cast<VPolyline *>(static_cast<const VPolyline *>(a));
    VPolyline *lb = const_cast<VPolyline *>(static_cast<const VPolyline *>(b));
    double d = (la->area(false) - lb->area(false)) * 100;
    if (!(d == d))
        return 0;
    if (d >= 2147483647.0)
        return INT_MAX;
    if (d <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(d);
}

VPolyline *select_outline(VScaledPart *size, bool keep_layer)
{
    if (!size || size->lines.count == 0)
        return nullptr;
    size->lines.sort(compare_line_area);
    VPolyline *outline = static_cast<VPolyline *>(size->lines.first->prev->data);
    if (!keep_layer) {
        if (outline->layer != LINE_NOT_CUTTABLE)
            log_printf("Error: Outside area wasn't in holes layer (%d)!\n", outline->layer);
        outline->layer = -1;
    }
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | LINE_OUTLINE | LINE_CLOSED_BITS | 1;
    double outline_area = outline->area(false);
    std::vector<VPolyline *> kept;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line == outline) {
            kept.push_back(line);
            continue;
        }
        double area = line->area(false);
        bool drop = area >= outline_area || line->isOutsideOf(outline) ||
                    (line->isClosed() && line->layer == LINE_NOT_CUTTABLE && area > IMPORT_SMALLEST_AREA &&
                     lines_cross(line, outline));
        if (drop)
            delete line;
        else
            kept.push_back(line);
    }
    size->lines.clear();
    for (VPolyline *line : kept)
        size->lines.append(line);
    return outline;
}

void scaled_part_to_origin(VScaledPart *size, VPolyline *line)
{
    if (!size || !line)
        return;
    point3d min, max;
    line->boundingBox(min, max);
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *l = static_cast<VPolyline *>(node->data);
        for (int k = 0; l->points && k < l->npts; ++k)
            l->points[k] -= min;
        l->cached_centre = point3d();
        point3d centre;
        l->center(centre);
    }
}

// ---------------------------------------------------------------- touching lines

namespace {

// The ends of the open lines of a size by place, for join_touching_lines:
// which line, first in list order, has an end equal to a point (|dx| + |dy|
// + |dz| below 1e-6).  The ends are kept in the cells of a grid of side
// 2^-14 (about 6e-5) centred on its multiples (so that round numbers lie
// mid-cell); a point equal to another lies in its cell, or in the
// neighbouring one on an axis where the other lies within the tolerance of
// the cell's side.  Beyond 2^38 neighbouring doubles lie further apart than
// the tolerance, so such a coordinate is a cell of its own.  A point with a
// coordinate that is not a finite number equals no point.  Ends at one exact
// position share an entry with the lines there in list order, so that many
// lines meeting at one point cost one look.  Lines are added in list order
// and taken out for good (gone), never added again.
class touching_ends {
public:
    explicit touching_ends(const std::vector<char> &gone, size_t ends) : gone_(gone)
    {
        positions.reserve(ends);
        position_of.reserve(ends);
        cells.reserve(ends);
    }
    void add(int line, const point3d &p)
    {
        cell c;
        if (!cell_of(p, c))
            return;
        auto found = position_of.emplace(exact_key(p), static_cast<int>(positions.size()));
        if (found.second) {
            // A new position goes at the head of its cell's chain.
            auto head = cells.emplace(c, -1).first;
            positions.push_back(position{p, {}, head->second});
            head->second = found.first->second;
        }
        std::vector<int> &lines = positions[found.first->second].lines;
        if (lines.empty() || lines.back() != line)
            lines.push_back(line);
    }
    // The first line with an end equal to p; INT_MAX when none has.
    int first_touching(const point3d &p) const
    {
        int first = INT_MAX;
        cell c;
        if (!cell_of(p, c))
            return first;
        // The cells on each axis that may hold a point equal to p: its own,
        // and a neighbour whose side p lies near (twice the tolerance, for
        // the rounding of the test).
        const double v[3] = {p.x, p.y, p.z};
        int steps[3][3], counts[3];
        for (int k = 0; k < 3; ++k) {
            counts[k] = 0;
            steps[k][counts[k]++] = 0;
            if (c.own & (1u << k))
                continue;
            const double low = (static_cast<double>(c.c[k]) - 0.5) / CELLS_PER_UNIT;
            const double high = (static_cast<double>(c.c[k]) + 0.5) / CELLS_PER_UNIT;
            if (v[k] - low < 2 * IMPORT_EQUAL_TOLERANCE)
                steps[k][counts[k]++] = -1;
            if (high - v[k] < 2 * IMPORT_EQUAL_TOLERANCE)
                steps[k][counts[k]++] = 1;
        }
        for (int a = 0; a < counts[0]; ++a)
            for (int b = 0; b < counts[1]; ++b)
                for (int d = 0; d < counts[2]; ++d) {
                    cell n = c;
                    n.c[0] += steps[0][a];
                    n.c[1] += steps[1][b];
                    n.c[2] += steps[2][d];
                    auto found = cells.find(n);
                    if (found == cells.end())
                        continue;
                    for (int at = found->second; at >= 0; at = positions[static_cast<size_t>(at)].next_in_cell) {
                        const position &q = positions[static_cast<size_t>(at)];
                        int line = q.first_left(gone_);
                        if (line < first && points_equal(p, q.p))
                            first = line;
                    }
                }
        return first;
    }

private:
    static constexpr double CELLS_PER_UNIT = 0x1p14;
    struct cell {
        long long c[3];
        unsigned own = 0;  // bit k: axis k is a coordinate's own cell
        bool operator==(const cell &o) const
        {
            return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2] && own == o.own;
        }
    };
    struct cell_hash {
        size_t operator()(const cell &c) const
        {
            unsigned long long h = c.own;
            for (long long v : c.c)
                h = hash_combine(h, static_cast<unsigned long long>(v));
            return static_cast<size_t>(h);
        }
    };
    struct exact {
        unsigned long long bits[3];
        bool operator==(const exact &o) const
        {
            return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2];
        }
    };
    struct exact_hash {
        size_t operator()(const exact &e) const
        {
            unsigned long long h = 0;
            for (unsigned long long v : e.bits)
                h = hash_combine(h, v);
            return static_cast<size_t>(h);
        }
    };
    struct position {
        point3d p;
        std::vector<int> lines;  // in list order
        int next_in_cell;         // the next position of the cell, -1 after the last
        mutable size_t left = 0;  // the lines before it are gone
        int first_left(const std::vector<char> &gone) const
        {
            while (left < lines.size() && gone[static_cast<size_t>(lines[left])])
                ++left;
            return left < lines.size() ? lines[left] : INT_MAX;
        }
    };

    static exact exact_key(const point3d &p)
    {
        exact e;
        std::memcpy(&e.bits[0], &p.x, sizeof p.x);
        std::memcpy(&e.bits[1], &p.y, sizeof p.y);
        std::memcpy(&e.bits[2], &p.z, sizeof p.z);
        return e;
    }
    static bool cell_of(const point3d &p, cell &c)
    {
        const double v[3] = {p.x, p.y, p.z};
        c.own = 0;
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(v[k]))
                return false;
            if (std::fabs(v[k]) < 0x1p38) {
                // Exact: v * 2^14 below 2^52 takes the half without rounding.
                c.c[k] = static_cast<long long>(std::floor(v[k] * CELLS_PER_UNIT + 0.5));
            } else {
                std::memcpy(&c.c[k], &v[k], sizeof v[k]);
                c.own |= 1u << k;
            }
        }
        return true;
    }

    const std::vector<char> &gone_;
    std::vector<position> positions;
    std::unordered_map<exact, int, exact_hash> position_of;
    std::unordered_map<cell, int, cell_hash> cells;  // the first position of each
};

// The points of the line being joined as two runs: the points put before
// its start (the nearest first) and the rest from its start on, so that
// joins at either end cost the points joined.
struct joined_points {
    std::vector<point3d> before, from_start;
    const point3d &start() const { return before.empty() ? from_start.front() : before.back(); }
    const point3d &end() const { return from_start.back(); }
};

bool has_points(const VPolyline *line) { return line->npts > 0 && line->points; }

}  // namespace

void join_touching_lines(VScaledPart *size)
{
    if (!size)
        return;
    std::vector<VPolyline *> closed, open;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->npts < 3)
            line->flags &= ~LINE_CLOSED_BITS;
        if (line->isClosed())
            closed.push_back(line);
        else
            open.push_back(line);
    }
    // Each open line is taken in list order and joined, again and again, to
    // the first line in list order among the others that touches it.
    std::vector<char> gone(open.size(), 0);
    touching_ends ends(gone, 2 * open.size());
    for (size_t k = 0; k < open.size(); ++k)
        if (has_points(open[k])) {
            ends.add(static_cast<int>(k), open[k]->points[0]);
            ends.add(static_cast<int>(k), open[k]->points[open[k]->npts - 1]);
        }
    std::vector<VPolyline *> joined;
    for (size_t taken = 0; taken < open.size(); ++taken) {
        if (gone[taken])
            continue;
        VPolyline *line = open[taken];
        gone[taken] = 1;
        if (has_points(line)) {
            joined_points run;
            run.from_start.assign(line->points, line->points + line->npts);
            bool grown = false;
            for (;;) {
                int k = std::min(ends.first_touching(run.end()), ends.first_touching(run.start()));
                if (k == INT_MAX)
                    break;
                VPolyline *other = open[static_cast<size_t>(k)];
                const point3d *o = other->points;
                const int n = other->npts;
                const point3d o_start = o[0], o_end = o[n - 1];
                if (points_equal(run.end(), o_start)) {
                    run.from_start.insert(run.from_start.end(), o, o + n);
                } else if (points_equal(run.end(), o_end)) {
                    run.from_start.insert(run.from_start.end(), std::reverse_iterator<const point3d *>(o + n),
                                          std::reverse_iterator<const point3d *>(o));
                } else if (points_equal(run.start(), o_start)) {
                    // The other reversed, then this line.
                    run.before.insert(run.before.end(), o, o + n);
                } else {
                    // The other, then this line.
                    run.before.insert(run.before.end(), std::reverse_iterator<const point3d *>(o + n),
                                      std::reverse_iterator<const point3d *>(o));
                }
                gone[static_cast<size_t>(k)] = 1;
                delete other;
                grown = true;
            }
            if (grown) {
                std::vector<point3d> all(run.before.rbegin(), run.before.rend());
                all.insert(all.end(), run.from_start.begin(), run.from_start.end());
                point3d *points = new point3d[all.size()];
                std::copy(all.begin(), all.end(), points);
                delete[] line->points;
                line->points = points;
                line->npts = static_cast<int>(all.size());
            }
        }
        remove_close_points(line->npts, line->points, false, IMPORT_CLOSE_POINT_DISTANCE);
        simplify_points(line->npts, line->points, 1e-6, IMPORT_TURN_LIMIT);
        if (line->npts > 1 && points_equal(line->points[line->npts - 1], line->points[0]))
            line->flags |= LINE_CLOSED_BITS;
        line->area(true);
        line->cached_centre = point3d();
        point3d centre;
        line->center(centre);
        joined.push_back(line);
    }
    size->lines.clear();
    for (VPolyline *line : closed)
        size->lines.append(line);
    for (VPolyline *line : joined)
        size->lines.append(line);
}

// ---------------------------------------------------------------- sizes

void complete_missing_sizes(VModel *model)
{
    if (!model)
        return;
    auto thousandths = [](double size) { return std::llround(size * 1000); };
    std::vector<long long> sizes;
    col_node *node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next) {
        VPart *part = static_cast<VPart *>(node->data);
        col_node *s = part->scaled.first;
        for (int k = 0; k < part->scaled.count; ++k, s = s->next) {
            long long t = thousandths(static_cast<VScaledPart *>(s->data)->size);
            if (std::find(sizes.begin(), sizes.end(), t) == sizes.end())
                sizes.push_back(t);
        }
    }
    node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next) {
        VPart *part = static_cast<VPart *>(node->data);
        std::vector<VScaledPart *> own;
        col_node *s = part->scaled.first;
        for (int k = 0; k < part->scaled.count; ++k, s = s->next)
            own.push_back(static_cast<VScaledPart *>(s->data));
        if (own.empty())
            continue;
        for (long long b : sizes) {
            bool has = false;
            for (VScaledPart *sp : own)
                has = has || thousandths(sp->size) == b;
            if (has)
                continue;
            double wanted = b / 1000.0;
            VScaledPart *source = nullptr;
            for (int pass = 0; pass < 2 && !source; ++pass) {
                double best = 0;
                for (VScaledPart *sp : own) {
                    if (pass == 0 && sp->size < wanted)
                        continue;
                    double d = std::fabs(sp->size - wanted);
                    if (!source || d < best) {
                        source = sp;
                        best = d;
                    }
                }
            }
            VScaledPart *copy = new VScaledPart;
            *copy = *source;
            copy->size = wanted;
            copy->gradingsystem = source->gradingsystem;
            copy->parent = part;
            part->scaled.append(copy);
        }
    }
}

// ---------------------------------------------------------------- labels

const char *text_after_label(const std::vector<xmlNodePtr> &texts, const char *prefix)
{
    static std::string result;
    const std::string start = prefix ? prefix : "";
    auto attr = [](xmlNodePtr e, const char *name) { return dxf_attribute(e, name).value_or(std::string()); };
    auto number = [&](xmlNodePtr e, const char *name) { return atof(attr(e, name).c_str()); };
    xmlNodePtr label = nullptr;
    for (xmlNodePtr e : texts) {
        if (!e || attr(e, "string").compare(0, start.size(), start) != 0)
            continue;
        if (!label || number(e, "x") < number(label, "x"))
            label = e;
    }
    if (!label)
        return nullptr;
    point3d at(number(label, "x"), number(label, "y"), 0);
    xmlNodePtr best = nullptr;
    double best_d = 0;
    for (xmlNodePtr e : texts) {
        if (!e || attr(e, "string").compare(0, start.size(), start) == 0 || number(e, "x") <= at.x)
            continue;
        double d = distance2(point3d(number(e, "x"), number(e, "y"), 0), at);
        if (!best || d < best_d) {
            best = e;
            best_d = d;
        }
    }
    if (!best)
        return nullptr;
    result = attr(best, "string");
    return result.c_str();
}

// ---------------------------------------------------------------- model files

VModel *read_model_object(storable_io &reader)
{
    int ok = reader.read(1);
    VModel *found = nullptr;
    col_node *node = reader.objects_read.first;
    for (int i = 0; i < reader.objects_read.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (!object)
            continue;
        object->save_flag = 0;
        if (object->isUndefined())
            continue;
        if (VModel *model = dynamic_cast<VModel *>(object))
            found = model;
    }
    return ok ? found : nullptr;
}
