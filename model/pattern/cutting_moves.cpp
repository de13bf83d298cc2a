// The uncrossing step of the automatic cutting order.  A pass asks, for each
// move, for the first later move of the same tool run that crosses it; the
// moves are kept in a grid of their plane boxes, so that a question looks
// only at the moves near it instead of at all of them.  A move is known by
// the two lines it joins: reversing a run of lines keeps every move inside
// the run and replaces only the two at its ends.
#include "cutting_moves.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "geometry.h"
#include "polyline.h"

namespace {

// Moves closer than this (L1) share an end for `segment_intersection`, even
// where their boxes are apart: the boxes are widened by it.
const double shared_end = 1e-6;

class move_order {
public:
    explicit move_order(std::vector<VPolyline *> &order);

    // Reverses the lines of positions i + 1 .. j - 1 at each crossing, as
    // one pass does; true when any were reversed.
    bool pass();

    // The lines' order as indexes into the order given, and a hash of it.
    const std::vector<int> &positions() const { return at_; }
    unsigned long long hash() const;
    // Gives the caller's order the lines in an order kept from before (the
    // last thing done: the moves are not brought up to date).
    void finishWith(const std::vector<int> &at);

private:
    struct move {
        int from, to;   // the lines it joins (indexes into lines_)
        int seen = 0;   // the question that last looked at it
    };
    struct cell_range {
        int x0, y0, x1, y1;
    };

    std::vector<VPolyline *> &order_;
    std::vector<VPolyline *> lines_;  // the lines as they came
    std::vector<point3d> start_;      // their first points
    std::vector<char> has_points_;
    std::vector<int> tool_;
    std::vector<int> at_;    // at_[k]: the line at position k
    std::vector<int> pos_;   // pos_[line]: its position
    std::vector<int> move_at_;  // move_at_[k]: the move from position k to k + 1, -1 for none
    std::vector<move> moves_;
    std::set<int> tool_changes_;  // positions k whose tool differs from position k - 1's
    int question_ = 0;

    // The grid over the first points' plane box; moves with an end that is
    // not finite are tried by every question.
    point3d lo_;
    double cell_w_ = 1, cell_h_ = 1;
    int cols_ = 1, rows_ = 1;
    std::vector<std::vector<int>> cells_;
    std::vector<int> everywhere_;

    static bool finite(const point3d &p) { return std::isfinite(p.x) && std::isfinite(p.y); }
    int column(double x) const;
    int row(double y) const;
    cell_range cells_of(const point3d &a, const point3d &b) const;

    bool crosses(const point3d &a0, const point3d &a1, int k) const;
    int firstCrossing(int i, int k_lo, int k_hi);
    void addMove(int k);
    void dropMove(int k);
    void reverse(int first, int last);
    bool toolChangeAt(int k) const
    {
        return k > 0 && k < static_cast<int>(at_.size()) && tool_[at_[k]] != tool_[at_[k - 1]];
    }
};

move_order::move_order(std::vector<VPolyline *> &order) : order_(order), lines_(order)
{
    const int n = static_cast<int>(order.size());
    start_.resize(n);
    has_points_.resize(n);
    tool_.resize(n);
    at_.resize(n);
    pos_.resize(n);
    bool any = false;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int e = 0; e < n; ++e) {
        const VPolyline *line = order[e];
        has_points_[e] = line->npts > 0 && line->points;
        tool_[e] = line->tool();
        at_[e] = pos_[e] = e;
        if (!has_points_[e])
            continue;
        start_[e] = line->points[0];
        if (!finite(start_[e]))
            continue;
        if (!any) {
            x0 = x1 = start_[e].x;
            y0 = y1 = start_[e].y;
            any = true;
        }
        x0 = std::min(x0, start_[e].x);
        x1 = std::max(x1, start_[e].x);
        y0 = std::min(y0, start_[e].y);
        y1 = std::max(y1, start_[e].y);
    }
    for (int k = 1; k < n; ++k)
        if (toolChangeAt(k))
            tool_changes_.insert(k);

    // About one cell per line over the box of the first points.
    lo_ = point3d(x0, y0, 0);
    double w = x1 - x0, h = y1 - y0;
    if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
        double side = std::sqrt(w * h / std::max(1, n));
        cols_ = static_cast<int>(std::min(1024.0, std::max(1.0, std::ceil(w / side))));
        rows_ = static_cast<int>(std::min(1024.0, std::max(1.0, std::ceil(h / side))));
    } else if (std::isfinite(w) && w > 0) {
        cols_ = std::min(1024, std::max(1, n));
    } else if (std::isfinite(h) && h > 0) {
        rows_ = std::min(1024, std::max(1, n));
    }
    cell_w_ = cols_ > 1 ? w / cols_ : 1;
    cell_h_ = rows_ > 1 ? h / rows_ : 1;
    cells_.resize(static_cast<size_t>(cols_) * rows_);

    move_at_.assign(std::max(0, n - 1), -1);
    for (int k = 0; k + 1 < n; ++k)
        addMove(k);
}

int move_order::column(double x) const
{
    double c = (x - lo_.x) / cell_w_;
    if (!(c >= 0))
        return 0;
    return c >= cols_ - 1 ? cols_ - 1 : static_cast<int>(c);
}

int move_order::row(double y) const
{
    double r = (y - lo_.y) / cell_h_;
    if (!(r >= 0))
        return 0;
    return r >= rows_ - 1 ? rows_ - 1 : static_cast<int>(r);
}

move_order::cell_range move_order::cells_of(const point3d &a, const point3d &b) const
{
    return {column(std::min(a.x, b.x) - shared_end), row(std::min(a.y, b.y) - shared_end),
            column(std::max(a.x, b.x) + shared_end), row(std::max(a.y, b.y) + shared_end)};
}

void move_order::addMove(int k)
{
    int from = at_[k], to = at_[k + 1];
    if (!has_points_[from] || !has_points_[to]) {
        move_at_[k] = -1;
        return;
    }
    int id = static_cast<int>(moves_.size());
    moves_.push_back({from, to});
    move_at_[k] = id;
    if (!finite(start_[from]) || !finite(start_[to])) {
        everywhere_.push_back(id);
        return;
    }
    cell_range c = cells_of(start_[from], start_[to]);
    for (int y = c.y0; y <= c.y1; ++y)
        for (int x = c.x0; x <= c.x1; ++x)
            cells_[static_cast<size_t>(y) * cols_ + x].push_back(id);
}

void move_order::dropMove(int k)
{
    int id = move_at_[k];
    if (id < 0)
        return;
    move_at_[k] = -1;
    const move &m = moves_[id];
    auto drop = [id](std::vector<int> &ids) {
        auto it = std::find(ids.begin(), ids.end(), id);
        if (it != ids.end()) {
            *it = ids.back();
            ids.pop_back();
        }
    };
    if (!finite(start_[m.from]) || !finite(start_[m.to])) {
        drop(everywhere_);
        return;
    }
    cell_range c = cells_of(start_[m.from], start_[m.to]);
    for (int y = c.y0; y <= c.y1; ++y)
        for (int x = c.x0; x <= c.x1; ++x)
            drop(cells_[static_cast<size_t>(y) * cols_ + x]);
}

bool move_order::crosses(const point3d &a0, const point3d &a1, int k) const
{
    point3d x;
    return move_at_[k] >= 0 && segment_intersection(a0, a1, start_[at_[k]], start_[at_[k + 1]], x);
}

// The first position k in k_lo .. k_hi whose move crosses the move from
// position i, or -1.
int move_order::firstCrossing(int i, int k_lo, int k_hi)
{
    if (move_at_[i] < 0)
        return -1;
    const point3d &a0 = start_[at_[i]];
    const point3d &a1 = start_[at_[i + 1]];
    if (!finite(a0) || !finite(a1)) {
        for (int k = k_lo; k <= k_hi; ++k)
            if (crosses(a0, a1, k))
                return k;
        return -1;
    }
    ++question_;
    int best = INT_MAX;
    auto consider = [&](int id) {
        move &m = moves_[id];
        if (m.seen == question_)
            return;
        m.seen = question_;
        int k = std::min(pos_[m.from], pos_[m.to]);
        if (k >= k_lo && k <= k_hi && k < best && crosses(a0, a1, k))
            best = k;
    };
    cell_range c = cells_of(a0, a1);
    for (int y = c.y0; y <= c.y1; ++y)
        for (int x = c.x0; x <= c.x1; ++x)
            for (int id : cells_[static_cast<size_t>(y) * cols_ + x])
                consider(id);
    for (int id : everywhere_)
        consider(id);
    return best == INT_MAX ? -1 : best;
}

// Reverses the lines of positions first .. last.
void move_order::reverse(int first, int last)
{
    // The tool changes at the run's ends and inside it (few: a run lies
    // within one tool's lines but for its first two) are found again after.
    std::vector<int> inside;
    for (auto it = tool_changes_.lower_bound(first); it != tool_changes_.end() && *it <= last + 1;) {
        if (*it > first && *it <= last)
            inside.push_back(first + last + 1 - *it);
        it = tool_changes_.erase(it);
    }
    dropMove(first - 1);
    if (last + 1 < static_cast<int>(at_.size()))
        dropMove(last);
    std::reverse(at_.begin() + first, at_.begin() + last + 1);
    std::reverse(move_at_.begin() + first, move_at_.begin() + last);
    for (int k = first; k <= last; ++k)
        pos_[at_[k]] = k;
    addMove(first - 1);
    if (last + 1 < static_cast<int>(at_.size()))
        addMove(last);
    inside.push_back(first);
    inside.push_back(last + 1);
    for (int k : inside)
        if (toolChangeAt(k))
            tool_changes_.insert(k);
}

unsigned long long move_order::hash() const
{
    unsigned long long h = 14695981039346656037ull;
    for (int e : at_)
        h = (h ^ static_cast<unsigned>(e)) * 1099511628211ull;
    return h;
}

void move_order::finishWith(const std::vector<int> &at)
{
    for (int k = 0; k < static_cast<int>(at.size()); ++k)
        order_[k] = lines_[at[k]];
}

bool move_order::pass()
{
    const int n = static_cast<int>(at_.size());
    bool changed = false;
    for (int i = 0; i < n - 2; ++i) {
        // j runs from i + 3 up to the first line of another tool: the moves
        // k = j - 1 from i + 2 to k_hi.
        const int tool = tool_[at_[i]];
        int j_end = i + 3;
        if (j_end < n && tool_[at_[j_end]] == tool) {
            auto next = tool_changes_.upper_bound(j_end);
            j_end = next == tool_changes_.end() ? n : *next;
        }
        const int k_hi = j_end - 2;
        for (int k = i + 2; k <= k_hi;) {
            int hit = firstCrossing(i, k, k_hi);
            if (hit < 0)
                break;
            reverse(i + 1, hit);
            changed = true;
            k = hit + 1;
        }
    }
    if (changed)
        for (int k = 0; k < n; ++k)
            order_[k] = lines_[at_[k]];
    return changed;
}

}  // namespace

void uncross_cutting_moves(std::vector<VPolyline *> &order)
{
    const int n = static_cast<int>(order.size());
    if (n < 4)
        return;
    // Three rounds of up to n passes, a round ending at a pass that changes
    // nothing: the order after 3n passes, an order that a pass leaves as it
    // is staying so.  Lines with the same first point (or moves along one
    // row) can make the passes go round in a short cycle; once an order
    // comes back, the one after the last pass is known without running them.
    const int passes = 3 * n;
    const int kept = 16;
    std::vector<std::vector<int>> recent(kept);
    std::vector<unsigned long long> recent_hash(kept);
    move_order moves(order);
    for (int done = 0; done < passes;) {
        recent[done % kept] = moves.positions();
        recent_hash[done % kept] = moves.hash();
        if (!moves.pass())
            return;
        ++done;
        const unsigned long long h = moves.hash();
        for (int cycle = 1; cycle <= kept && cycle <= done; ++cycle) {
            int then = done - cycle;
            if (recent_hash[then % kept] != h || recent[then % kept] != moves.positions())
                continue;
            // The order after pass done + t is the one after pass
            // then + t mod cycle.
            moves.finishWith(recent[(then + (passes - done) % cycle) % kept]);
            return;
        }
    }
}
