// Pair self-nesting of a closed outline (how two copies of a part fit
// together best) and the bridging of narrow inlets of an outline by
// straight chords.
#include <algorithm>
#include <cmath>
#include <vector>

#include "polyline.h"

namespace {

// Outlines whose bounding-box diagonal exceeds this many millimetres (or is
// not a number) are not nested: the raster search over 1 mm rows would run
// away.  Pattern parts are far smaller.
const double kMaxNestingDiagonal = 5000;

// The rotation of a trial angle K (degrees): (x, y) goes to
// (x cos K + y sin K, -x sin K + y cos K), a clockwise turn by K.
matrix4 trial_rotation(double degrees)
{
    double k = degrees * M_PI / 180;
    matrix4 m = matrix4::identity();
    m[0] = std::cos(k);
    m[1] = -std::sin(k);
    m[4] = std::sin(k);
    m[5] = std::cos(k);
    return m;
}

matrix4 product(const matrix4 &a, const matrix4 &b)
{
    matrix4 out;
    matrix4_multiply(a, out, b);
    return out;
}

struct placement {
    double cost = 0;
    double L = 0;
    point3d ref;
    double angle = 0;
    int shift = 0;
    bool turned = false;
    double y_mid = 0;
    bool found = false;
};

// The largest needed separation e (the first row J reaching it) and the
// mean m over the rows j = from .. to of g(j); false when no row counts.
template <class G> bool separation(int from, int to, G g, double &e, int &J, double &m)
{
    bool any = false;
    double sum = 0;
    int rows = 0;
    for (int j = from; j <= to; ++j) {
        double gj = 0;
        if (!g(j, gj))
            continue;
        if (!any || gj > e) {
            e = gj;
            J = j;
        }
        any = true;
        sum += gj;
        ++rows;
    }
    if (any)
        m = sum / rows;
    return any;
}

}  // namespace

VPolyline *VPolyline::nestPair(matrix4 &first, matrix4 &second)
{
    if (!countsAsClosed() || !points || npts < 3)
        return nullptr;
    if (signed_area(npts, points) < 0)
        reverse();
    if (!(std::fabs(signed_area(npts, points)) >= 1e-6))
        return nullptr;
    const int n = npts;
    point3d lo, hi;
    bounding_box(n, points, lo, hi);
    double diagonal = distance2(lo, hi);
    if (!(diagonal <= kMaxNestingDiagonal))
        return nullptr;
    const point3d C((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
    const matrix4 T0 = matrix4::translation(-C.x, -C.y, -C.z);

    placement best;
    std::vector<point3d> work(static_cast<size_t>(n));
    for (int K = 0; K < 360; K += 3) {
        const matrix4 frame = product(T0, trial_rotation(K));
        double v = 0;
        for (int i = 0; i < n; ++i) {
            work[i] = matrix4_transform(frame, points[i]);
            if (i == 0 || work[i].y < v)
                v = work[i].y;
        }
        for (point3d &p : work)
            p.y -= v;
        int r0 = 0, r1 = 0;
        int *minx = nullptr, *maxx = nullptr;
        row_extents(n, work.data(), r0, r1, minx, maxx);
        if (!minx || !maxx || r1 < r0 || r0 < 0) {
            delete[] minx;
            delete[] maxx;
            continue;
        }
        const int H = r1 - r0;

        // The waist: both outer thirds reach much further right, measured
        // from the leftmost extent of the band, than the middle third.
        bool waisted = false;
        if (H >= 26) {
            int b0 = r0 + H / 10, b1 = r1 - H / 10;
            int u = minx[b0];
            for (int r = b0; r <= b1; ++r)
                u = std::min(u, minx[r]);
            double sum[3] = {0, 0, 0};
            int rows[3] = {0, 0, 0};
            for (int r = b0; r <= b1; ++r) {
                int third = r < r0 + H / 3 ? 0 : (r < r0 + 2 * H / 3 ? 1 : 2);
                sum[third] += maxx[r];
                ++rows[third];
            }
            double mean[3];
            for (int t = 0; t < 3; ++t)
                mean[t] = sum[t] / (rows[t] + 0.1);
            double middle = 1.33 * (mean[1] - u);
            waisted = mean[0] - u > middle && mean[2] - u > middle;
        }

        const int k = H / 3;
        for (int s = -k; s <= k; ++s) {
            for (int turned = 0; turned < 2; ++turned) {
                double e = 0, m = 0;
                int J = r0;
                bool any;
                if (!turned)
                    any = separation(r0, r1,
                                     [&](int j, double &g) {
                                         if (j + s < r0 || j + s > r1)
                                             return false;
                                         g = static_cast<double>(maxx[j + s]) - minx[j];
                                         return true;
                                     },
                                     e, J, m);
                else
                    any = separation(r0, r1 - 1,
                                     [&](int j, double &g) {
                                         if (j + s < r0 || j + s > r1)
                                             return false;
                                         g = static_cast<double>(maxx[j + s]) + maxx[r1 - (j - r0)];
                                         return true;
                                     },
                                     e, J, m);
                if (!any)
                    continue;
                double cost = (4 * e - 3 * m) / 4;
                if (waisted)
                    cost /= 2;
                if (!best.found || cost < best.cost) {
                    best.found = true;
                    best.cost = cost;
                    best.L = e;
                    best.ref = point3d(maxx[J] - e / 2 + 1, J + v, 0);
                    best.angle = K;
                    best.shift = s;
                    best.turned = turned != 0;
                    best.y_mid = (r0 + r1) / 2.0 + v;
                }
            }
        }
        delete[] minx;
        delete[] maxx;
    }
    if (!best.found)
        return nullptr;

    const double half = (best.L + 2) / 2;
    const matrix4 m1 = product(product(T0, trial_rotation(best.angle)), matrix4::translation(-half, -best.shift, 0));
    const matrix4 m2 = best.turned
                           ? product(product(T0, trial_rotation(best.angle + 180)), matrix4::translation(half, 2 * best.y_mid, 0))
                           : product(product(T0, trial_rotation(best.angle)), matrix4::translation(half, 0, 0));
    std::vector<point3d> copy1(static_cast<size_t>(n)), copy2(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        copy1[i] = matrix4_transform(m1, points[i]);
        copy2[i] = matrix4_transform(m2, points[i]);
    }
    auto nearest = [&](const std::vector<point3d> &copy) {
        int at = 0;
        double d = distance2(copy[0], best.ref);
        for (int i = 1; i < n; ++i) {
            double di = distance2(copy[i], best.ref);
            if (di < d) {
                d = di;
                at = i;
            }
        }
        return at;
    };
    const int b = nearest(copy1);
    const int a = nearest(copy2);
    point3d x;
    int d = b;
    for (int i = 1; i <= n - 1; ++i)
        if (i != b && i != b + 1 && segment_intersection(copy1[i - 1], copy1[i], copy1[b], copy2[a], x)) {
            d = i;
            break;
        }
    int c = a;
    for (int j = 1; j <= n - 1; ++j)
        if (j != a && j != a + 1 && segment_intersection(copy2[j - 1], copy2[j], copy1[d], copy2[a], x)) {
            c = j;
            break;
        }

    std::vector<point3d> outline;
    outline.reserve(static_cast<size_t>(2 * n + 2));
    for (int i = 0; i <= n; ++i)
        outline.push_back(copy1[(d + i) % n]);
    for (int i = 0; i <= n; ++i)
        outline.push_back(copy2[(c + i) % n]);
    VPolyline *pair = new VPolyline(LINE_NOT_CUTTABLE, static_cast<int>(outline.size()), outline.data());
    pair->flags |= LINE_CLOSED_BITS;
    first = m1;
    second = m2;
    return pair;
}

// ---------------------------------------------------------------- bridging

namespace {

bool same_box(const std::vector<point3d> &p, int from, int to, const point3d &lo, const point3d &hi)
{
    double x0 = p[from].x, x1 = x0, y0 = p[from].y, y1 = y0;
    for (int i = from + 1; i <= to; ++i) {
        x0 = std::min(x0, p[i].x);
        x1 = std::max(x1, p[i].x);
        y0 = std::min(y0, p[i].y);
        y1 = std::max(y1, p[i].y);
    }
    return x0 == lo.x && y0 == lo.y && x1 == hi.x && y1 == hi.y;
}

// One scan for a chord to take; answers whether it took one (and changed
// p).  The chord from vertex j to vertex k must be short, lie outside the
// line, cross none of its segments but those at its ends, and cut off a
// loop whose vertices alone keep the reference box.
bool take_one_chord(std::vector<point3d> &p, double w, const point3d &lo, const point3d &hi)
{
    const int n = static_cast<int>(p.size());
    point3d x;
    for (int j = 0; j < n - 2; ++j) {
        for (int k = n - 2; k >= j + 2; --k) {
            const point3d &A = p[j];
            const point3d &B = p[k];
            if (!(distance2(A, B) <= w))
                continue;
            bool inside = false;
            for (double f : {1.0 / 20, 0.5, 19.0 / 20}) {
                if (point_in_polygon(A + (B - A) * f, n, p.data())) {
                    inside = true;
                    break;
                }
            }
            if (inside)
                continue;
            bool crosses = false;
            for (int i = 1; i < n && !crosses; ++i) {
                if (i == j || i == j + 1 || i == k || i == k + 1)
                    continue;
                crosses = segment_intersection(A, B, p[i - 1], p[i], x);
            }
            if (!crosses && j >= 1)
                crosses = segment_intersection(A, B, p[n - 1], p[0], x);
            if (crosses)
                continue;
            if (same_box(p, j, k, lo, hi)) {
                p = std::vector<point3d>(p.begin() + j, p.begin() + k + 1);
                return true;
            }
            // The loop 0 .. j followed by k .. n - 1.
            std::vector<point3d> other(p.begin(), p.begin() + j + 1);
            other.insert(other.end(), p.begin() + k, p.end());
            if (same_box(other, 0, static_cast<int>(other.size()) - 1, lo, hi)) {
                p.swap(other);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

void VPolyline::bridgeConcavities(double width)
{
    if (!isClosed() || !points || npts <= 4 || std::isnan(width))
        return;
    point3d lo, hi;
    bounding_box(npts, points, lo, hi);
    const double w = std::max(width, distance2(lo, hi) / 8);
    if (!std::isfinite(w) || distance2(lo, hi) == 0)  // a line without length has no concavities
        return;

    // The whole operation works on a copy of the points, which replaces the
    // line's points at the end in one edit; its two reversals cancel out,
    // so the values that follow the direction of the line stay as they are.
    std::vector<point3d> p(points, points + npts);
    int n = npts;
    remove_close_points(n, p.data(), true, 0.002);
    p.resize(static_cast<size_t>(n));
    std::reverse(p.begin(), p.end());
    filter_spikes(n, p.data(), w / 10, true);
    p.resize(static_cast<size_t>(n));

    for (int pass = 0; pass < 4; ++pass) {
        std::vector<point3d> dense;
        dense.reserve(p.size() * 2);
        dense.push_back(p[0]);
        for (size_t i = 1; i < p.size(); ++i) {
            if (distance2(p[i - 1], p[i]) > w / 8)
                dense.push_back((p[i - 1] + p[i]) / 2);
            dense.push_back(p[i]);
        }
        p.swap(dense);
    }

    for (int round = 0; round < 2; ++round) {
        while (take_one_chord(p, w, lo, hi)) {
        }
        if (round == 0) {
            // The start moves to the middle vertex (unless the entry point
            // is frozen) and the line is turned round.
            if (!(flags & LINE_FROZEN_ENTRY)) {
                if (p.size() > 1 && points_equal(p.back(), p.front()))
                    p.pop_back();
                std::rotate(p.begin(), p.begin() + static_cast<long>(p.size() / 2), p.end());
            }
            std::reverse(p.begin(), p.end());
        }
    }

    snapshotPoints();
    delete[] points;
    npts = static_cast<int>(p.size());
    points = new point3d[p.size()];
    std::copy(p.begin(), p.end(), points);
    reanchorAttachments();
}
