// Smoothing a range or a whole line, V notches, rounded corners and the
// size-code marks written into the grading-code line of a size.
//
// Size-code mark points carry z == SIZE_MARK_Z exactly, so that they can be
// taken out again without touching the points that lie on the line.
#include <algorithm>
#include <cmath>
#include <vector>

#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// Whether every point of the line is the same one (a line without length):
// edits that reshape a line leave such a line as it is.
bool all_points_equal(int n, const point3d *p)
{
    for (int i = 1; i < n; ++i)
        if (!(p[i].x == p[0].x && p[i].y == p[0].y && p[i].z == p[0].z))
            return false;
    return true;
}

const double kCos2Limit = 0.8830222216;  // cos² 20°
const double kMaxSegment = 1e12;
// Above this many points a smoothing spline is not attempted (a range of
// absurd length); the line stays as it is.
const double kMaxSmoothPoints = 1e5;

double filter_distance() { return prefs ? prefs->filter_dist : 0.1; }

// The points of a line as they were before an operation that may have to
// give up after it moved the start of a closed line: restore() puts them
// back (attachments follow).
class point_backup {
public:
    explicit point_backup(VPolyline *line) : line_(line), saved_(line->points, line->points + line->npts) {}
    void restore()
    {
        line_->snapshotPoints();
        delete[] line_->points;
        line_->npts = static_cast<int>(saved_.size());
        line_->points = line_->npts > 0 ? new point3d[saved_.size()] : nullptr;
        std::copy(saved_.begin(), saved_.end(), line_->points);
        line_->reanchorAttachments();
    }
    bool changed() const
    {
        if (line_->npts != static_cast<int>(saved_.size()))
            return true;
        for (int i = 0; i < line_->npts; ++i)
            if (line_->points[i].x != saved_[i].x || line_->points[i].y != saved_[i].y ||
                line_->points[i].z != saved_[i].z)
                return true;
        return false;
    }

private:
    VPolyline *line_;
    std::vector<point3d> saved_;
};

// Moves the start of a closed line to its middle vertex; v follows its
// vertex.  Answers whether the start moved.
bool recirculate_middle(VPolyline *line, int &v)
{
    int shift = line->recirculate(-1);
    if (line->npts > 0)
        v = ((v + shift) % line->npts + line->npts) % line->npts;
    return shift != 0;
}

// The index of the vertex equal to p (L1) nearest to the expected index.
int find_vertex(const VPolyline *line, int expected, const point3d &p)
{
    if (expected >= 0 && expected < line->npts && points_equal(line->points[expected], p))
        return expected;
    int best = -1;
    for (int i = 0; i < line->npts; ++i)
        if (points_equal(line->points[i], p) && (best < 0 || std::abs(i - expected) < std::abs(best - expected)))
            best = i;
    return best;
}

// The rounded corner at vertex v.  Answers the index of the first arc point
// and the arc's point count through first and count; false when the corner
// was left as it was.
bool round_corner(VPolyline *line, int v, double r, int &first, int &count)
{
    if (!line->points || line->npts < 3 || v < 0 || v >= line->npts || !(r > 0) || !std::isfinite(r))
        return false;
    const int N = r < 10 ? 8 : (r < 20 ? 12 : 16);
    point_backup backup(line);
    int a = 0, b = 0;
    point3d T0, T1;
    bool ok0 = line->walk(v, -r, a, T0);
    bool ok1 = line->walk(v, r, b, T1);
    if ((!ok0 || !ok1 || points_equal(T0, T1)) && line->isClosed())
        recirculate_middle(line, v);
    auto give_up = [&]() {
        if (backup.changed())
            backup.restore();
        return false;
    };
    const point3d P = line->points[v];
    double d = r;
    for (int round = 0; round < 5; ++round) {
        if (!line->walk(v, -d, a, T0) || !line->walk(v, d, b, T1) || points_equal(T0, T1))
            return give_up();
        point3d u0 = T0 - P, u1 = T1 - P;
        double l0 = length2(u0), l1 = length2(u1);
        if (l0 < 1e-6 || l1 < 1e-6)
            return give_up();
        double k = dot3(u0, u1) / (l0 * l1);
        if (!(std::fabs(k) <= 0.9))
            return give_up();
        d = r * std::sqrt((1 + k) / (1 - k));
    }
    point3d bis = (T0 - P) + (T1 - P);
    bis.z = 0;
    double lb = length2(bis);
    if (lb < 1e-6)
        return give_up();
    double reach = std::sqrt(d * d + r * r) / lb;
    point3d C(P.x + bis.x * reach, P.y + bis.y * reach, P.z + ((T0.z + T1.z) - 2 * P.z) * reach);
    point3d g = T0 - C;
    point3d h = T1 - C;
    double lg = length3(g), lh = length3(h);
    double c = lg > 0 && lh > 0 ? dot3(g, h) / (lg * lh) : 1;
    c = std::max(-1.0, std::min(1.0, c));
    double gamma = std::acos(c);
    double sigma = cross2(g, h) > 0 ? 1 : -1;
    std::vector<point3d> arc;
    arc.reserve(static_cast<size_t>(N));
    arc.push_back(T0);
    for (int i = 1; i <= N - 2; ++i) {
        double th = i * gamma / (N - 1);
        double cs = std::cos(th), sn = std::sin(th);
        arc.emplace_back(C.x + cs * g.x + sn * sigma * -g.y, C.y + cs * g.y + sn * sigma * g.x, C.z + cs * g.z);
    }
    arc.push_back(T1);
    // T0 equal to vertex a is left out by the splice, and the arc then
    // starts on vertex a itself.
    first = points_equal(T0, line->points[a]) ? a : a + 1;
    line->splice(a, b, N, arc.data());
    count = N;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- smoothing

void VPolyline::smoothRange(int s, int e, int k)
{
    if (!points || all_points_equal(npts, points))
        return;
    if (e == npts)
        e = npts - 1;
    if (e < s)
        std::swap(s, e);
    // Either end given as npts counts as the last vertex.
    if (e == npts)
        e = npts - 1;
    if (!(k > 0) || npts <= 3 || s < 0 || e > npts - 1 || e - s <= 2)
        return;
    double C = chain_length(npts, points, s, e);
    if (!std::isfinite(C))
        return;
    double d = C / 5;
    int c = 6;
    if (C / 5 > 8) {
        double q = std::trunc(C / 8);
        if (q + 1 > kMaxSmoothPoints)
            return;
        c = 1 + static_cast<int>(q);
        d = C / q;
        if (c < 3)
            return;
    }
    if (k > 1)
        d = std::min(C / 4, k * d);

    // Resampling every d along the range (its last segment not walked).
    std::vector<point3d> R;
    R.push_back(points[s]);
    double walked = 0, next = d;
    for (int i = s + 1; i <= e - 1; ++i) {
        const point3d &p0 = points[i - 1];
        const point3d &p1 = points[i];
        double f = distance2(p0, p1);
        if (f <= 1e-6)
            continue;
        while (walked + f >= next && static_cast<int>(R.size()) <= c) {
            R.push_back(p0 + (p1 - p0) * ((next - walked) / f));
            next += d;
        }
        walked += f;
    }
    if (static_cast<int>(R.size()) < c)
        R.push_back(points[e]);

    point3d_array control(static_cast<int>(R.size()), R.data());
    point3d_array curve(8 * control.count);
    std::vector<point3d> result;
    if (control.resampleSpline(curve, false))
        result.assign(curve.points, curve.points + curve.count);
    else
        result = R;
    int n = static_cast<int>(result.size());
    const double fd = filter_distance();
    filter_spikes(n, result.data(), fd, false);
    simplify_points(n, result.data(), fd, kCos2Limit, kMaxSegment);
    splice(s, e, n, result.data());
}

void VPolyline::smooth()
{
    if (!points || npts <= 2 || all_points_equal(npts, points))
        return;
    point3d_array control(npts, points);
    point3d_array curve(8 * npts);
    if (!control.resampleSpline(curve, isClosed()))
        return;
    snapshotPoints();
    int n = curve.count;
    remove_close_points(n, curve.points, isClosed(), 0.002);
    simplify_points(n, curve.points, filter_distance() / 2, kCos2Limit, kMaxSegment);
    delete[] points;
    points = new point3d[static_cast<size_t>(n)];
    std::copy(curve.points, curve.points + n, points);
    npts = n;
    reanchorAttachments();
}

// ---------------------------------------------------------------- notches and corners

void VPolyline::addNotch(int v, double w, double h, double r)
{
    if (!points || npts < 2 || v < 0 || v >= npts || !std::isfinite(h))
        return;
    point_backup backup(this);
    int a = 0, b = 0;
    point3d A, B;
    // A negative width would put A after B (a > b): no notch.
    bool ok = walk(v, -w / 2, a, A) && walk(v, w / 2, b, B) && !points_equal(A, B) && a < b;
    if (!ok) {
        if (!isClosed())
            return;
        recirculate_middle(this, v);
        ok = walk(v, -w / 2, a, A) && walk(v, w / 2, b, B) && !points_equal(A, B) && a < b;
        if (!ok) {
            if (backup.changed())
                backup.restore();
            return;
        }
    }
    const point3d &P = points[v];
    double chord = length2(B - A);
    if (chord < 1e-12) {
        if (backup.changed())
            backup.restore();
        return;
    }
    point3d apex(P.x + h * (B.y - A.y) / chord, P.y + h * -(B.x - A.x) / chord, P.z);
    const point3d notch[3] = {A, apex, B};
    // When A equals vertex a the splice leaves it out and vertex a is the
    // notch's first point; the three notch points are then a .. a + 2
    // instead of a + 1 .. a + 3.  (B equal to vertex b keeps its place
    // right after the apex either way.)
    int first = points_equal(A, points[a]) ? a : a + 1;
    splice(a, b, 3, notch);
    if (r > 0.1) {
        // From the last corner to the first, so that each arc leaves the
        // earlier corners where they are; a corner is found again by its
        // point should rounding have moved the start of a closed line.
        for (int i = 2; i >= 0; --i) {
            int at = find_vertex(this, first + i, notch[i]);
            if (at >= 0)
                roundCorner(at, r);
        }
    } else {
        freezeRange(first, first + 2);
    }
}

void VPolyline::roundCorner(int v, double r)
{
    int first = 0, count = 0;
    if (round_corner(this, v, r, first, count))
        freezeRange(first, first + count - 1);
}

// ---------------------------------------------------------------- size-code marks

namespace {

// The symbol row of a size's last digit and the number of its codes before
// the end code 4; false for a size without a digit (negative, not a number,
// too large to truncate).
bool size_code_row(double x, const int *&row, int &k)
{
    if (!prefs || !(x >= 0) || x > 1e9)
        return false;
    int q = static_cast<int>(std::trunc(x - 10 * std::trunc(x / 10)));
    if (q < 0 || q > 9)
        return false;
    row = prefs->grading_code_symbols[q];
    k = 0;
    while (k < 12 && row[k] != 4)
        ++k;
    return true;
}

double size_code_extent(double x, int k, int extra)
{
    double s = prefs->grading_code_scale, sp = prefs->grading_code_spacing, hs = prefs->grading_code_half_spacing;
    double extent = (s + sp) * (k + extra);
    if (x != std::trunc(x))
        extent += s / 2 + hs;
    return extent;
}

// Walks from one vertex exactly as VPolyline::walk does, with the lengths
// summed once in walk's order, so that each walk is a binary search: the
// window below may walk many times.
class vertex_walker {
public:
    vertex_walker(const VPolyline *line, int v) : line_(line), v_(v)
    {
        const point3d *p = line->points;
        double S = 0;
        for (int k = v + 1; k < line->npts; ++k)
            ahead_.push_back(S += distance2(p[k - 1], p[k]));
        S = 0;
        for (int k = v - 1; k >= 0; --k)
            behind_.push_back(S += distance2(p[k], p[k + 1]));
    }

    bool walk(double x, int &index, point3d &point) const
    {
        const point3d *p = line_->points;
        const int n = line_->npts;
        if (!p || v_ < 0 || v_ >= n || !std::isfinite(x))
            return false;
        index = v_;
        point = p[v_];
        if (x >= 0) {
            if (v_ >= n - 1)
                return false;
            if (!(x > 0))
                return true;
            // The first vertex whose accumulated length is no longer below x.
            auto it = std::partition_point(ahead_.begin(), ahead_.end(), [x](double S) { return S < x; });
            if (it == ahead_.end())
                return false;
            int k = v_ + 1 + static_cast<int>(it - ahead_.begin());
            double f = distance2(p[k - 1], p[k]);
            index = k;
            point = f < 1e-6 ? p[k] : p[k] + (p[k - 1] - p[k]) * ((*it - x) / f);
            return true;
        }
        if (v_ < 1)
            return false;
        double ax = -x;
        auto it = std::partition_point(behind_.begin(), behind_.end(), [ax](double S) { return S < ax; });
        if (it == behind_.end())
            return false;
        int k = v_ - 1 - static_cast<int>(it - behind_.begin());
        double f = distance2(p[k], p[k + 1]);
        index = k;
        point = f < 1e-6 ? p[k] : p[k] + (p[k + 1] - p[k]) * ((*it - ax) / f);
        return true;
    }

private:
    const VPolyline *line_;
    int v_;
    std::vector<double> ahead_, behind_;
};

// The window grows by 1 mm per step; a line along which it never opens
// wide enough (one that runs back and forth over itself) ends the search
// after this many steps.
const int kMaxWindowSteps = 1000000;

// The window around vertex v at least extent wide (plane distance of its
// ends): W0 at vertex index a (at or before it), W1 at b (at or after it).
bool size_code_window(const VPolyline *line, int v, double extent, point3d &W0, int &a, point3d &W1, int &b)
{
    if (!std::isfinite(extent))
        return false;
    vertex_walker walker(line, v);
    double X = extent;
    for (int step = 0; step < kMaxWindowSteps; ++step) {
        if (!walker.walk(-X / 2, a, W0) || !walker.walk(X / 2, b, W1) || points_equal(W0, W1))
            return false;
        double dist = distance2(W0, W1);
        if (dist < 1e-6)
            return false;
        if (!(dist < extent))
            return true;
        X += 1;
    }
    return false;
}

}  // namespace

void VPolyline::removeSizeCode(int v, double x)
{
    const int *row = nullptr;
    int k = 0;
    if (!points || npts < 2 || v < 0 || v >= npts || !size_code_row(x, row, k))
        return;
    point3d W0, W1;
    int a = 0, b = 0;
    if (!size_code_window(this, v, size_code_extent(x, k, 2), W0, a, W1, b))
        return;
    int hi = b == npts - 1 ? b : b + 1;
    int lo = a == 0 ? a : a - 1;
    snapshotPoints();
    int w = 0;
    for (int i = 0; i < npts; ++i)
        if (!(i >= lo && i <= hi && points[i].z == SIZE_MARK_Z))
            points[w++] = points[i];
    npts = w;
    reanchorAttachments();
}

void VPolyline::addSizeCode(int v, double x, VScaledPart *part)
{
    const int *row = nullptr;
    int k = 0;
    if (!points || npts < 2 || v < 0 || v > npts || !size_code_row(x, row, k))
        return;
    const double s = prefs->grading_code_scale, sp = prefs->grading_code_spacing;
    const double hs = prefs->grading_code_half_spacing;
    const double m = s / 2;
    const double side = prefs->grading_code_side ? 1 : -1;
    const double extent = size_code_extent(x, k, 1);
    point_backup backup(this);
    if (isClosed()) {
        if (v == 0 || v == npts || extent / 2 >= chain_length(npts, points, 0, v) ||
            extent / 2 >= chain_length(npts, points, v, npts - 1))
            recirculate_middle(this, v);
    }
    if (v >= npts) {
        if (backup.changed())
            backup.restore();
        return;
    }
    point3d W0, W1;
    int a = 0, b = 0;
    if (!size_code_window(this, v, extent, W0, a, W1, b)) {
        if (backup.changed())
            backup.restore();
        return;
    }

    std::vector<point3d> Q;
    Q.push_back(W0);
    point3d t;
    // The point ahead of P by length along t, projected back on the line;
    // t becomes the direction of the line there.
    auto ahead = [&](const point3d &P, double length) {
        point3d out;
        int segment = 0;
        nearestPoint(P + t * length, out, &segment);
        direction(t, segment < 0 ? 0 : segment);
        return out;
    };
    auto normal = [&]() { return point3d(-t.y * side, t.x * side, 0); };
    auto shape_point = [&](const point3d &P, double alpha, double beta) {
        point3d n = normal();
        return point3d(P.x + alpha * m * t.x + beta * m * n.x, P.y + alpha * m * t.y + beta * m * n.y, SIZE_MARK_Z);
    };
    auto add_circle = [&](const point3d &centre, double radius) {
        if (!part)
            return;
        point3d c(centre.x, centre.y, SIZE_MARK_Z);
        VPolyline *circle = part->addCircle(c, radius);
        if (circle) {
            circle->flags = (circle->flags & ~LINE_TOOL_MASK) | tool();
            circle->layer = layer;
        }
    };
    static const double triangle[][2] = {{0.1, 0.05}, {0.9, 0.96}, {1.0, 1.0}, {1.1, 0.96}, {1.9, 0.05}};
    static const double rectangle[][2] = {{0.05, 0.05}, {0.1, 0.9},  {0.15, 0.97}, {0.22, 1.0},
                                          {1.78, 1.0},  {1.85, 0.97}, {1.9, 0.9},  {1.95, 0.05}};
    static const double arc[][2] = {{0.2, 0.5}, {0.5, 0.8}, {0.8, 1.0}, {1.2, 1.0}, {1.5, 0.8}, {1.8, 0.5}};

    direction(t, a);
    point3d current = ahead(W0, s / 2);
    Q.push_back(current);
    bool shapes = false;
    for (int i = 0; i < k; ++i) {
        point3d P = ahead(current, sp);
        Q.push_back(P);
        switch (row[i]) {
        case 1:
            for (const auto &ab : triangle)
                Q.push_back(shape_point(P, ab[0], ab[1]));
            shapes = true;
            break;
        case 2:
            for (const auto &ab : rectangle)
                Q.push_back(shape_point(P, ab[0], ab[1]));
            shapes = true;
            break;
        case 3:
            for (const auto &ab : arc)
                Q.push_back(shape_point(P, ab[0], ab[1]));
            shapes = true;
            break;
        case 5:
            add_circle(shape_point(P, 2.0, 3.0), 0);
            break;
        case 6:
            add_circle(shape_point(P, 2.0, 3.0), s / 2);
            break;
        default:
            break;
        }
        point3d E = ahead(P, s);
        Q.push_back(E);
        current = E;
    }
    if (x != std::trunc(x)) {
        point3d P = ahead(current, hs);
        if (!shapes) {
            // No symbol in the line: the half mark is a dot beside it.
            point3d n = normal();
            add_circle(point3d(P.x + s * t.x + 3 * m * n.x, P.y + s * t.y + 3 * m * n.y, SIZE_MARK_Z), 0);
        } else {
            Q.push_back(P);
            Q.push_back(shape_point(P, 1.0, 1.0));
        }
        point3d E = ahead(P, m);
        Q.push_back(E);
        current = E;
    }
    Q.push_back(ahead(current, sp));
    if (shapes)
        splice(a, b, static_cast<int>(Q.size()), Q.data());
    else if (backup.changed())
        backup.restore();
}
