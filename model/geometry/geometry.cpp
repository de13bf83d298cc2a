#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cfloat>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "segment_tree.h"

// ---------------------------------------------------------------- segment tree

void segment_tree::build(const point3d *points, int nseg)
{
    nodes_.clear();
    points_ = points;
    if (!points || nseg <= 0)
        return;
    nodes_.reserve(static_cast<size_t>(nseg / 4 + 8));
    buildRange(0, nseg - 1);
}

int segment_tree::buildRange(int lo, int hi)
{
    int k = static_cast<int>(nodes_.size());
    nodes_.push_back(node{0, 0, 0, 0, lo, hi, -1, -1});
    if (hi - lo < 4) {
        double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
        for (int s = lo; s <= hi + 1; ++s) {
            const point3d &p = points_[s];
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        node &n = nodes_[k];
        n.x0 = x0;
        n.y0 = y0;
        n.x1 = x1;
        n.y1 = y1;
        return k;
    }
    int mid = lo + (hi - lo) / 2;
    int left = buildRange(lo, mid);
    int right = buildRange(mid + 1, hi);
    node &n = nodes_[k];
    const node &a = nodes_[left];
    const node &b = nodes_[right];
    n.left = left;
    n.right = right;
    n.x0 = std::min(a.x0, b.x0);
    n.y0 = std::min(a.y0, b.y0);
    n.x1 = std::max(a.x1, b.x1);
    n.y1 = std::max(a.y1, b.y1);
    return k;
}

// ---------------------------------------------------------------- point lists

point3d_array::point3d_array(int n, int kind_tag) : count(n > 0 ? n : 0), points(nullptr), kind(kind_tag)
{
    if (count > 0)
        points = new point3d[count];
}

point3d_array::point3d_array(int n, const point3d *source, int kind_tag) : count(0), points(nullptr), kind(kind_tag)
{
    assign(n, source);
}

point3d_array::point3d_array(const point3d_array &other) : count(0), points(nullptr), kind(other.kind)
{
    assign(other.count, other.points);
}

point3d_array &point3d_array::operator=(const point3d_array &other)
{
    if (this != &other) {
        assign(other.count, other.points);
        kind = other.kind;
    }
    return *this;
}

point3d_array::~point3d_array()
{
    delete[] points;
}

void point3d_array::assign(int n, const point3d *source)
{
    point3d *copy = nullptr;
    if (n > 0 && source) {
        copy = new point3d[n];
        std::copy(source, source + n, copy);
    } else {
        n = 0;
    }
    delete[] points;
    points = copy;
    count = n;
}

int nearest_ends_pairing(const point3d &s1, const point3d &e1, const point3d &s2, const point3d &e2, double tolerance,
                         bool *skip)
{
    double d[4] = {distance3(s1, s2), distance3(e1, s2), distance3(s1, e2), distance3(e1, e2)};
    int best = 0;
    for (int k = 1; k < 4; ++k)
        if (d[k] < d[best])
            best = k;
    if (d[best] > tolerance + 1e-6)
        return -1;
    *skip = d[best] <= 1e-6;
    return best;
}

bool point3d_array::joinNearestEnds(const point3d_array &other, double tolerance)
{
    if (count < 2 || other.count < 2 || !points || !other.points)
        return false;
    bool skip = false;
    int best = nearest_ends_pairing(points[0], points[count - 1], other.points[0], other.points[other.count - 1],
                                    tolerance, &skip);
    if (best < 0)
        return false;

    // Written straight into the new array: the chains joined are held once
    // more, never twice.
    point3d *joined = new point3d[static_cast<size_t>(count) + static_cast<size_t>(other.count) - (skip ? 1 : 0)];
    int n = 0;
    auto add_this = [&](bool reversed, bool drop_first) {
        for (int i = drop_first ? 1 : 0; i < count; ++i)
            joined[n++] = reversed ? points[count - 1 - i] : points[i];
    };
    auto add_other = [&](bool drop_first) {
        for (int i = drop_first ? 1 : 0; i < other.count; ++i)
            joined[n++] = other.points[i];
    };
    switch (best) {
    case 0:  // this reversed, then other
        add_this(true, false);
        add_other(skip);
        break;
    case 1:  // this, then other
        add_this(false, false);
        add_other(skip);
        break;
    case 2:  // other, then this
        add_other(false);
        add_this(false, skip);
        break;
    default:  // other, then this reversed
        add_other(false);
        add_this(true, skip);
        break;
    }
    delete[] points;
    points = joined;
    count = n;
    return true;
}

point3d *point_buffer::release()
{
    point3d *p = points;
    points = nullptr;
    count = capacity = 0;
    return p;
}

point3d *point_buffer::releaseFitted()
{
    if (points && count > 0 && count < capacity) {
        point3d *fitted = new point3d[static_cast<size_t>(count)];
        std::copy(points, points + count, fitted);
        delete[] points;
        points = fitted;
    }
    return release();
}

void point_buffer_append(point_buffer &buffer, const point3d &p)
{
    if (buffer.count >= buffer.capacity || !buffer.points) {
        // Grows geometrically, in whole steps of 32 points, so that a long
        // run of appends stays linear.
        long wanted = std::max<long>(32, 2L * buffer.capacity);
        wanted = (wanted + 31) / 32 * 32;
        if (wanted > INT_MAX - 32)
            wanted = INT_MAX - 32;
        point3d *grown = new point3d[static_cast<size_t>(wanted)];
        if (buffer.points && buffer.count > 0)
            std::copy(buffer.points, buffer.points + buffer.count, grown);
        delete[] buffer.points;
        buffer.points = grown;
        buffer.capacity = static_cast<int>(wanted);
    }
    buffer.points[buffer.count++] = p;
}

// ---------------------------------------------------------------- matrices

matrix4 matrix4::identity()
{
    matrix4 r;
    for (int i = 0; i < 16; ++i)
        r.m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    return r;
}

matrix4 matrix4::translation(double x, double y, double z)
{
    matrix4 r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

matrix4 matrix4::rotation_z(double radians)
{
    matrix4 r = identity();
    double c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

matrix4 matrix4::mirror(const point3d &a, const point3d &b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
    // Onto the x axis, flipped there, and back.
    matrix4 flip = identity();
    flip[5] = -1;
    matrix4 m;
    matrix4_multiply(translation(-a.x, -a.y, -a.z), m, rotation_z(-t));
    matrix4_multiply(m, m, flip);
    matrix4_multiply(m, m, rotation_z(t));
    matrix4_multiply(m, m, translation(a.x, a.y, a.z));
    return m;
}

matrix4 &matrix4_multiply(const matrix4 &a, matrix4 &out, const matrix4 &b)
{
    matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * i + k] * b.m[4 * k + j];
            r.m[4 * i + j] = s;
        }
    out = r;
    return out;
}

namespace {

// Inverts the n x n matrix a (n <= 4, row-major) into inv by Gauss-Jordan
// elimination with partial (row) pivoting, so that matrices with zeros on
// the diagonal (quarter turns, mirrors) are inverted exactly.  A column
// without a usable pivot is treated as if its diagonal entry were 1, which
// keeps the result finite for a singular matrix.
void gauss_jordan_invert(int n, const double *a_in, double *inv)
{
    double a[4][8];
    double scale = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            a[i][j] = a_in[n * i + j];
            a[i][j + n] = (i == j) ? 1.0 : 0.0;
            scale = std::max(scale, std::fabs(a[i][j]));
        }
    const double tiny = scale > 0 ? scale * 1e-15 : 1e-300;
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c]))
                p = r;
        if (!(std::fabs(a[p][c]) > tiny)) {
            for (int r = c; r < n; ++r)
                a[r][c] = 0;
            a[c][c] = 1;
            p = c;
        }
        if (p != c)
            for (int j = 0; j < 2 * n; ++j)
                std::swap(a[p][j], a[c][j]);
        double scale_row = 1.0 / a[c][c];
        for (int j = 0; j < 2 * n; ++j)
            a[c][j] *= scale_row;
        a[c][c] = 1.0;
        for (int r = 0; r < n; ++r) {
            double f = a[r][c];
            if (r == c || f == 0)
                continue;
            for (int j = 0; j < 2 * n; ++j)
                a[r][j] -= f * a[c][j];
            a[r][c] = 0;
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            inv[n * i + j] = a[i][j + n];
}

}  // namespace

matrix4 &matrix4_invert(matrix4 &out, const matrix4 &m)
{
    matrix4 r;
    if (m.m[3] == 0 && m.m[7] == 0 && m.m[11] == 0) {
        // The form every transform of the suite has: a 3 x 3 part A, the
        // translation t in row 3 and nothing else in the fourth column.  Its
        // inverse is A^-1 with the translation -t A^-1 (divided by m15; a
        // fourth column left all zero counts as the usual 0, 0, 0, 1), so
        // that it undoes the point transform exactly.
        double A[9], Ainv[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                A[3 * i + j] = m.m[4 * i + j];
        gauss_jordan_invert(3, A, Ainv);
        double w = std::fabs(m.m[15]) > 1e-300 ? m.m[15] : 1.0;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m[4 * i + j] = Ainv[3 * i + j];
            r.m[4 * i + 3] = 0;
        }
        for (int j = 0; j < 3; ++j)
            r.m[12 + j] = -(m.m[12] * Ainv[j] + m.m[13] * Ainv[3 + j] + m.m[14] * Ainv[6 + j]) / w;
        r.m[15] = 1.0 / w;
    } else {
        gauss_jordan_invert(4, m.m, r.m);
    }
    out = r;
    return out;
}

point3d matrix4_transform(const matrix4 &m, const point3d &p)
{
    return point3d(p.x * m.m[0] + p.y * m.m[4] + p.z * m.m[8] + m.m[12],
                   p.x * m.m[1] + p.y * m.m[5] + p.z * m.m[9] + m.m[13],
                   p.x * m.m[2] + p.y * m.m[6] + p.z * m.m[10] + m.m[14]);
}

// ---------------------------------------------------------------- crossings

bool segment_intersection(const point3d &a0, const point3d &a1, const point3d &b0, const point3d &b1,
                          point3d &out)
{
    // Shared ends first: ends equal within 1e-6 (L1) are the crossing even
    // where the two boxes are apart by less than that.
    if (points_equal(a0, b0) || points_equal(a0, b1)) {
        out = a0;
        return true;
    }
    if (points_equal(a1, b0) || points_equal(a1, b1)) {
        out = a1;
        return true;
    }
    // Box rejection, strict.
    if ((a0.x < b0.x && a0.x < b1.x && a1.x < b0.x && a1.x < b1.x) ||
        (a0.x > b0.x && a0.x > b1.x && a1.x > b0.x && a1.x > b1.x) ||
        (a0.y < b0.y && a0.y < b1.y && a1.y < b0.y && a1.y < b1.y) ||
        (a0.y > b0.y && a0.y > b1.y && a1.y > b0.y && a1.y > b1.y))
        return false;
    // 3. Zero-length segments cross nothing.
    if (points_equal(a0, a1) || points_equal(b0, b1))
        return false;
    // 4. Side test in the plane.
    point3d u = a1 - a0;
    double c0 = u.x * (b0.y - a0.y) - u.y * (b0.x - a0.x);
    double c1 = u.x * (b1.y - a0.y) - u.y * (b1.x - a0.x);
    if ((c0 > 1e-6 && c1 > 1e-6) || (c0 < -1e-6 && c1 < -1e-6))
        return false;
    // 5. Projections of b0 and b1 on a (3D).
    double w = length3(u);
    point3d e0 = b0 - a0;
    point3d e1 = b1 - a0;
    double A = dot3(e0, u) / w;
    double B = dot3(e1, u) / w;
    if ((A < 0 && B < 0) || (A > w && B > w))
        return false;
    // 6. Distances of b0 and b1 from the line of a.
    double rc = dot3(e0, e0) - A * A;
    double rd = dot3(e1, e1) - B * B;
    double C = rc > 0 ? std::sqrt(rc) : 0;
    double D = rd > 0 ? std::sqrt(rd) : 0;
    // 7. The crossing by interpolation of the distances.
    if (C + D != 0) {
        double t = (D * A + C * B) / ((C + D) * w);
        if (t < 0 || t > 1)
            return false;
        out = a0 + u * t;
        return true;
    }
    // 8. b lies on the line of a.
    if (A >= 0 && A <= w)
        out = b0;
    else if (B >= 0 && B <= w)
        out = b1;
    else
        out = a0;
    return true;
}

bool chain_intersection(int n1, const point3d *p1, int n2, const point3d *p2, point3d &out)
{
    if (n1 < 2 || n2 < 2 || !p1 || !p2)
        return false;
    point3d lo, hi;
    bounding_box(n2, p2, lo, hi);
    for (int i = 1; i < n1; ++i) {
        const point3d &a0 = p1[i - 1];
        const point3d &a1 = p1[i];
        if ((a0.x < lo.x && a1.x < lo.x) || (a0.x > hi.x && a1.x > hi.x) || (a0.y < lo.y && a1.y < lo.y) ||
            (a0.y > hi.y && a1.y > hi.y))
            continue;
        for (int j = 1; j < n2; ++j)
            if (segment_intersection(a0, a1, p2[j - 1], p2[j], out))
                return true;
    }
    return false;
}

// ---------------------------------------------------------------- offset

namespace {

// The offset point of vertex p between the incoming direction v_prev and
// the outgoing direction v (both already normalised); false when the line
// does not turn there (then the plain normal offset is used).
bool miter_point(double d, const point3d &p, const point3d &v_prev, const point3d &v, point3d &q)
{
    point3d dv = v - v_prev;
    double ldv = length2(dv);
    if (ldv < 1e-6) {
        q = p + point3d(v_prev.y, -v_prev.x, 0) * d;
        return false;
    }
    double lv = length2(v), lp = length2(v_prev);
    double dot = dot2(v, v_prev);
    double m = d;
    if (lv > 0 && lp > 0) {
        double k = dot / (lv * lp);
        if (k > -0.8830222216 && k <= 1)
            m = d / std::sqrt((1 + dot) / 2);
    }
    bool left = v_prev.x * (v.y - v_prev.y) - v_prev.y * (v.x - v_prev.x) >= 0;
    point3d step = dv * (m / ldv);
    q = left ? p - step : p + step;
    return true;
}

}  // namespace

#ifndef QUENDAL_IMPORTER_BUILD

point3d *offset_points(double d, int &n_io, const point3d *pts, bool closed)
{
    int n = n_io;
    if (!pts || n < 2) {
        n_io = 0;
        return nullptr;
    }
    while (n > 1 && points_equal(pts[n - 1], pts[0])) {
        --n;
        closed = true;
    }
    if (n < 2) {
        n_io = 0;
        return nullptr;
    }

    // The pull-back measures every new point against p0 and the segments
    // p_k -> p_k+1 (k = 0 .. n-2); the tree limits that to the segments
    // whose box comes near the point.
    const double limit = 0.995 * std::fabs(d);
    segment_tree tree;
    if (limit > 0)
        tree.build(pts, n - 1);
    // A point pulled back is usually still too near the same segment: that
    // one is tried first.
    int last_hit = -1;
    auto segment_near = [&](const point3d &q, int s) {
        point3d c;
        nearest_point_on_segment(c, q, pts[s], pts[s + 1]);
        return distance2(q, c) < limit;
    };
    auto too_near = [&](const point3d &q) {
        if (!(limit > 0))
            return false;
        if (distance2(q, pts[0]) < limit)
            return true;
        if (last_hit >= 0 && segment_near(q, last_hit))
            return true;
        double reach = limit * (1 + 1e-9) + 1e-12;
        return tree.anyNear(q, reach, [&](int s) {
            if (!segment_near(q, s))
                return false;
            last_hit = s;
            return true;
        });
    };

    point_buffer out;
    point3d v_prev = plane_normalized(closed ? pts[0] - pts[n - 1] : pts[1] - pts[0]);
    for (int i = 0; i <= n - 2; ++i) {
        point3d v = plane_normalized(pts[i + 1] - pts[i]);
        point3d q;
        if (!miter_point(d, pts[i], v_prev, v, q)) {
            point_buffer_append(out, q);
        } else {
            point_buffer_append(out, q);
            while (too_near(out.points[out.count - 1])) {
                if (out.count == 1) {
                    out.count = 0;
                    break;
                }
                point3d &cur = out.points[out.count - 1];
                const point3d &before = out.points[out.count - 2];
                cur = (cur * 7 + before) / 8;
                if (distance2(cur, before) < 1e-6)
                    break;
            }
        }
        v_prev = v;
    }
    const point3d &last = pts[n - 1];
    if (!closed) {
        point_buffer_append(out, last + point3d(v_prev.y, -v_prev.x, 0) * d);
    } else {
        point3d q;
        miter_point(d, last, v_prev, plane_normalized(pts[0] - last), q);
        point_buffer_append(out, q);
    }
    n_io = out.count;
    return out.release();
}

#else

namespace {

// The arc join of the importer offset: normals from v_prev's right normal
// turned toward v's in steps of 0.1 radian, then v's own.
void append_arc_join(point_buffer &out, double d, const point3d &p, const point3d &v_prev, const point3d &v)
{
    double a = std::atan2(-v_prev.x, v_prev.y);
    double target = std::atan2(-v.x, v.y);
    // Counter-clockwise for d > 0, clockwise otherwise.
    double sweep = target - a;
    if (d > 0) {
        while (sweep < 0)
            sweep += 2 * M_PI;
    } else {
        while (sweep > 0)
            sweep -= 2 * M_PI;
    }
    double step = d > 0 ? 0.1 : -0.1;
    double remaining = std::fabs(sweep);
    while (remaining > 0.1) {
        point_buffer_append(out, p + point3d(std::cos(a), std::sin(a), 0) * d);
        a += step;
        remaining -= 0.1;
    }
    point_buffer_append(out, p + point3d(v.y, -v.x, 0) * d);
}

}  // namespace

point3d *offset_points(double d, int &n_io, const point3d *pts, bool closed, bool arc_joins)
{
    int n = n_io;
    if (!pts || n < 2) {
        n_io = 0;
        return nullptr;
    }
    while (n > 1 && points_equal(pts[n - 1], pts[0])) {
        --n;
        closed = true;
    }
    if (n < 2) {
        n_io = 0;
        return nullptr;
    }
    point_buffer out;
    auto vertex = [&](const point3d &p, const point3d &v_prev, const point3d &v) {
        // A turn toward the offset side: the plane cross product of v_prev
        // and v has the sign of d.
        double turn = cross2(v_prev, v);
        if (arc_joins && length2(v - v_prev) >= 1e-6 && ((d > 0 && turn > 0) || (d < 0 && turn < 0))) {
            append_arc_join(out, d, p, v_prev, v);
            return;
        }
        point3d q;
        miter_point(d, p, v_prev, v, q);
        point_buffer_append(out, q);
    };
    point3d v_prev = plane_normalized(closed ? pts[0] - pts[n - 1] : pts[1] - pts[0]);
    for (int i = 0; i <= n - 2; ++i) {
        point3d v = plane_normalized(pts[i + 1] - pts[i]);
        vertex(pts[i], v_prev, v);
        v_prev = v;
    }
    const point3d &last = pts[n - 1];
    if (!closed)
        point_buffer_append(out, last + point3d(v_prev.y, -v_prev.x, 0) * d);
    else
        vertex(last, v_prev, plane_normalized(pts[0] - last));
    n_io = out.count;
    return out.release();
}

#endif

// ---------------------------------------------------------------- loops

void remove_loops(int &n, point3d *p, bool closed)
{
    if (!p)
        return;
    segment_tree tree;
    bool restart = true;
    while (restart) {
        restart = false;
        if (n < 4)
            return;
        // Tree segment s is the line's segment p_s -> p_s+1, that is the
        // segment "j" = s + 1 of the scan below.
        tree.build(p, n - 1);
        for (int i = 1; i < n - 2; ++i) {
            const point3d &a0 = p[i - 1];
            const point3d &a1 = p[i];
            point3d cross;
            // Segment i against segments j = n-1 down to i+2: the farthest
            // crossing segment wins.
            // The box of segment i, widened by the 1e-6 of shared ends.
            const double e = 1e-6;
            int s = tree.highestMeeting(i + 1, n - 2, std::min(a0.x, a1.x) - e, std::min(a0.y, a1.y) - e,
                                        std::max(a0.x, a1.x) + e, std::max(a0.y, a1.y) + e,
                                        [&](int k) { return segment_intersection(a0, a1, p[k], p[k + 1], cross); });
            if (s < 0)
                continue;
            int j = s + 1;
            // The crossing with the winning segment (the test above may have
            // overwritten it while it searched).
            segment_intersection(a0, a1, p[j - 1], p[j], cross);
            double loop = 0;
            for (int k = i + 1; k <= j; ++k)
                loop += distance2(p[k - 1], p[k]);
            double rest = 0;
            for (int k = 1; k <= i; ++k)
                rest += distance2(p[k - 1], p[k]);
            for (int k = j + 1; k <= n - 1; ++k)
                rest += distance2(p[k - 1], p[k]);
            if (!closed || loop < rest) {
                // p_0 .. p_i-1, X, p_j .. p_n-1
                p[i] = cross;
                int w = i + 1;
                for (int k = j; k < n; ++k)
                    p[w++] = p[k];
                n = w;
            } else {
                // X, p_i .. p_j-1
                int len = j - i;
                std::memmove(static_cast<void *>(p + 1), p + i, sizeof(point3d) * static_cast<size_t>(len));
                p[0] = cross;
                n = len + 1;
            }
            restart = true;
            break;
        }
    }
}

// ---------------------------------------------------------------- filters

void filter_spikes(int &n, point3d *p, double s, bool closed)
{
    if (!p || n <= 0)
        return;
#ifdef QUENDAL_IMPORTER_BUILD
    if (std::fabs(s) < 1e-6)
        return;
#else
    if (!closed && n == 3 && points_equal(p[0], p[2]))
        closed = true;
#endif
    if (closed && n >= 3)
        while (n > 2 && points_equal(p[n - 1], p[0]))
            --n;
    if (n <= 2)
        return;
    if (closed) {
        double c = distance2(p[0], p[n - 2]);
        if (c < s && distance2(p[n - 1], p[n - 2]) > 3 * c)
            n -= 2;
        if (n > 2) {
            double e = distance2(p[1], p[n - 1]);
            if (e < s && distance2(p[0], p[n - 1]) > 3 * e) {
                std::memmove(static_cast<void *>(p), p + 1, sizeof(point3d) * static_cast<size_t>(n - 1));
                --n;
            }
        }
        if (n <= 2)
            return;
    }
    int w = 1;
    point3d prev = p[0];  // the input neighbour before vertex k
    for (int k = 1; k <= n - 2; ++k) {
        point3d cur = p[k];
        double b = distance2(prev, p[k + 1]);
        bool drop = b <= s && distance2(cur, p[k + 1]) >= 3 * b;
        if (!drop)
            p[w++] = cur;
        prev = cur;
    }
    point3d last = p[n - 1];
    if (!points_equal(last, p[w - 1]))
        p[w++] = last;
    n = w;
}

namespace {

// Blocks of the points of a line, for the chord test of simplify_points:
// whether any point of a run lies farther than t from the chord's line.
// The points are cut into runs of block_points, and these grouped two by
// two, four by four and so on; each group keeps the segment from its first
// point to its last and how far its points lie from that segment.  The test
// answers as the plain scan of the run would, passing over whole groups
// that lie well within the distance, so that a long run on a smooth curve
// costs about the logarithm of its length.
class chord_blocks {
public:
    static const int block_points = 16;

    explicit chord_blocks(const std::vector<point3d> &p) : p_(p), n_(static_cast<int>(p.size()))
    {
        int blocks = (n_ + block_points - 1) / block_points;
        size_ = 1;
        while (size_ < blocks)
            size_ *= 2;
        width_.assign(2 * static_cast<size_t>(size_), 0.0);
        first_.assign(2 * static_cast<size_t>(size_), n_);
        last_.assign(2 * static_cast<size_t>(size_), n_ - 1);
        for (int node = 1; node < 2 * size_; ++node) {
            int a, b;
            span(node, a, b);
            first_[node] = a;
            last_[node] = b;
        }
        // A block's width point by point; a group's from its two halves:
        // their points lie within their widths of their segments, and these
        // within their ends' distances of the group's segment (a bound, never
        // less than the true width).
        for (int node = size_; node < 2 * size_; ++node) {
            int a = first_[node], b = last_[node];
            double w = 0;
            for (int k = a + 1; k < b; ++k)
                w = std::max(w, segment_distance(p[k], p[a], p[b]));
            width_[node] = w;
        }
        for (int node = size_ - 1; node >= 1; --node) {
            int a = first_[node], b = last_[node];
            if (a >= n_)
                continue;
            double w = 0;
            for (int child : {2 * node, 2 * node + 1}) {
                int ca = first_[child], cb = last_[child];
                if (ca >= n_)
                    continue;
                w = std::max(w, width_[child] + std::max(segment_distance(p[ca], p[a], p[b]),
                                                         segment_distance(p[cb], p[a], p[b])));
            }
            width_[node] = w;
        }
    }

    bool anyBeyond(int first, int last, const point3d &q, const point3d &h, double hh, double t2) const
    {
        // The partial blocks at either end point by point, the whole blocks
        // between by the groups that make them up exactly.
        int fb = (first + block_points - 1) / block_points, lb = (last + 1) / block_points - 1;
        if (fb > lb)
            return scan(first, last, q, h, hh, t2);
        if (scan(first, fb * block_points - 1, q, h, hh, t2) ||
            scan((lb + 1) * block_points, last, q, h, hh, t2))
            return true;
        // A group is passed over when both ends of its segment lie nearer
        // the line than reach less its width.
        const double reach = std::sqrt(0.98 * t2);
        int l = fb + size_, r = lb + size_ + 1;
        while (l < r) {
            if ((l & 1) && beyond(l++, q, h, hh, t2, reach))
                return true;
            if ((r & 1) && beyond(--r, q, h, hh, t2, reach))
                return true;
            l /= 2;
            r /= 2;
        }
        return false;
    }

private:
    const std::vector<point3d> &p_;
    int n_;
    int size_;  // blocks, rounded up to a power of 2
    std::vector<double> width_;
    std::vector<int> first_, last_;  // the points of each group

    // The points of group node: a..b.
    void span(int node, int &a, int &b) const
    {
        int blocks = 1;
        while (node * blocks < size_)
            blocks *= 2;
        a = (node * blocks - size_) * block_points;
        b = std::min(a + blocks * block_points - 1, n_ - 1);
    }

    static double segment_distance(const point3d &x, const point3d &a, const point3d &b)
    {
        point3d ab = b - a, ax = x - a;
        double len = dot3(ab, ab);
        double u = len > 0 ? std::max(0.0, std::min(1.0, dot3(ax, ab) / len)) : 0;
        point3d d = ax - ab * u;
        return std::sqrt(dot3(d, d));
    }

    static double line_distance2(const point3d &q, const point3d &h, double hh, const point3d &x)
    {
        point3d e = q - x;
        double ee = dot3(e, e), eh = dot3(e, h);
        return ee - eh * eh / hh;
    }

    // The plain test of points first..last.
    bool scan(int first, int last, const point3d &q, const point3d &h, double hh, double t2) const
    {
        for (int k = first; k <= last; ++k) {
            point3d e = q - p_[k];
            double ee = dot3(e, e);
            if (ee < t2)
                continue;
            double eh = dot3(e, h);
            if (ee - eh * eh / hh > t2)
                return true;
        }
        return false;
    }

    // Whether a point of group node (all of it inside the run) is beyond.
    bool beyond(int node, const point3d &q, const point3d &h, double hh, double t2, double reach) const
    {
        int a = first_[node], b = last_[node];
        // Every point of the group lies within its width of its segment,
        // whose distance to the line is largest at an end: a group clearly
        // within the distance is passed over (the margin of reach keeps
        // rounding from deciding).
        double room = reach - width_[node];
        if (room > 0) {
            double r2 = room * room;
            if (line_distance2(q, h, hh, p_[a]) < r2 && line_distance2(q, h, hh, p_[b]) < r2)
                return false;
        }
        if (node >= size_)
            return scan(a, b, q, h, hh, t2);
        return beyond(2 * node, q, h, hh, t2, reach) || beyond(2 * node + 1, q, h, hh, t2, reach);
    }
};

}  // namespace

#ifndef QUENDAL_IMPORTER_BUILD
void simplify_points(int &n, point3d *p, double t, double c, double M)
#else
void simplify_points(int &n, point3d *p, double t, double c)
#endif
{
    if (!p || n < 3)
        return;
#ifdef QUENDAL_IMPORTER_BUILD
    if (std::fabs(t) < 1e-6)
        return;
#endif
    std::vector<point3d> in(p, p + n);
    std::unique_ptr<chord_blocks> boxes;  // built on the first chord test
    const double t2 = t * t;
    int w = 1;        // p_0 always stays
    int kept = 0;     // index in the input of the last kept point
    for (int i = 2; i <= n - 1; ++i) {
        point3d a = in[i - 1] - in[i - 2];
        point3d b = in[i] - in[i - 1];
        double aa = dot3(a, a), bb = dot3(b, b), ab = dot3(a, b);
        bool stay;
        if (bb <= 1e-6) {
            stay = false;
        }
#ifndef QUENDAL_IMPORTER_BUILD
        else if (aa > M * M || ab < 0 || (aa >= t2 && bb >= t2 && (ab * ab) / (aa * bb) < c)) {
#else
        else if (ab < 0 || (aa >= t2 && bb >= t2 && (ab * ab) / (aa * bb) < c)) {
#endif
            stay = true;
        } else {
            stay = false;
            point3d h = in[i] - in[kept];
            double hh = dot3(h, h);
            if (hh >= t2 && hh > 0) {
                if (i - 1 - kept <= 96) {
                    // A short run: point by point.
                    for (int k = kept + 1; k <= i - 1 && !stay; ++k) {
                        point3d e = in[i] - in[k];
                        double ee = dot3(e, e);
                        if (ee < t2)
                            continue;
                        double eh = dot3(e, h);
                        stay = ee - eh * eh / hh > t2;
                    }
                } else {
                    if (!boxes)
                        boxes.reset(new chord_blocks(in));
                    stay = boxes->anyBeyond(kept + 1, i - 1, in[i], h, hh, t2);
                }
            }
        }
        if (stay) {
            p[w++] = in[i - 1];
            kept = i - 1;
        }
    }
    if (!points_equal(in[n - 1], p[w - 1]))
        p[w++] = in[n - 1];
    n = w;
}

void remove_close_points(int &n, point3d *p, bool closed, double s)
{
    if (!p || n < 2)
        return;
    if (closed && distance3(p[n - 1], p[0]) <= s)
        --n;
    int w = 1;
    for (int k = 1; k < n; ++k)
        if (distance3(p[k], p[w - 1]) >= s)
            p[w++] = p[k];
    n = w;
}

// ---------------------------------------------------------------- measures

double signed_area(int n, const point3d *p)
{
    if (!p || n < 3)
        return 0;
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        const point3d &next = p[i + 1 < n ? i + 1 : 0];
        const point3d &prev = p[i > 0 ? i - 1 : n - 1];
        sum += p[i].x * (next.y - prev.y);
    }
    return sum / 2;
}

bool point_in_polygon(const point3d &q, int n, const point3d *p)
{
    if (!p || n < 3)
        return false;
    bool inside = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        if (edge_crosses_left_ray(q, p[j], p[i]))
            inside = !inside;
    }
    return inside;
}

double distance_to_polygon_edges(const point3d &q, int n, const point3d *p)
{
    double best = HUGE_VAL;
    if (!p)
        return best;
    for (int j = 0; j < n; ++j) {
        const point3d &a = p[j], &b = p[(j + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0;
        t = std::min(1.0, std::max(0.0, t));
        best = std::min(best, std::hypot(a.x + t * dx - q.x, a.y + t * dy - q.y));
    }
    return best;
}

bool chain_on_side(int nchain, const point3d *chain, int n, const point3d *polygon, bool inside, double tolerance)
{
    for (int k = 1; k < nchain; ++k)
        for (int e = 1; e <= 8; ++e) {
            const point3d q = chain[k - 1] + (chain[k] - chain[k - 1]) * (e / 8.0);
            if (point_in_polygon(q, n, polygon) != inside && distance_to_polygon_edges(q, n, polygon) > tolerance)
                return false;
        }
    return true;
}

double chain_length(int n, const point3d *p, int from, int to)
{
    if (!p || n < 2)
        return 0;
    if (to < 0 || to >= n)
        to = n - 1;
    if (from < 0)
        from = 0;
    if (from >= n)
        from = n - 1;
    if (to < from)
        std::swap(from, to);
    double sum = 0;
    for (int i = from + 1; i <= to; ++i)
        sum += distance3(p[i - 1], p[i]);
    return sum;
}

namespace {

// Truncation toward zero, saturated to the int range.
int trunc_int(double v)
{
    if (!(v > INT_MIN))
        return v != v ? 0 : INT_MIN;
    if (!(v < INT_MAX))
        return INT_MAX;
    return static_cast<int>(v);
}

// Where the edge from a to b crosses row r, widening lo..hi.
inline void widen_by_crossing(const point3d &a, const point3d &b, int r, int &lo, int &hi)
{
    if (std::fabs(a.y - b.y) < 1e-6) {
        int xa = trunc_int(a.x), xb = trunc_int(b.x);
        lo = std::min(lo, std::min(xa, xb));
        hi = std::max(hi, std::max(xa, xb));
    } else {
        int x = trunc_int(a.x + (r - a.y) * (b.x - a.x) / (b.y - a.y));
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
}

}  // namespace

void row_extents(int n, const point3d *p, int &first_row, int &last_row, int *&min_x, int *&max_x)
{
    if (!p || n <= 1) {
        first_row = last_row = 0;
        min_x = nullptr;
        return;
    }
    int first = trunc_int(p[0].y);
    int last = trunc_int(p[0].y);
    bool finite = true;
    for (int i = 1; i < n; ++i) {
        if (p[i].y < first)
            first = trunc_int(p[i].y + 1);
        last = std::max(last, trunc_int(p[i].y));
    }
    for (int i = 0; i < n && finite; ++i)
        finite = std::isfinite(p[i].x) && std::isfinite(p[i].y);
    first_row = first;
    last_row = last;
    if (last < 0)
        return;
    int rows = last + 1;
    min_x = new int[static_cast<size_t>(rows)];
    max_x = new int[static_cast<size_t>(rows)];
    const int from = std::max(first, 0);
    for (int r = 0; r < rows; ++r) {
        min_x[r] = r < from ? 0 : INT_MAX;
        max_x[r] = r < from ? 0 : INT_MIN + 1;
    }
    // Edge a -> b (the closing edge first) crosses the rows r with
    // min(a.y, b.y) < r <= max(a.y, b.y): each edge visits only those.
    // Smallest and largest do not depend on the order of the visits.
    for (int i = 0; i < n; ++i) {
        const point3d &a = p[i == 0 ? n - 1 : i - 1];
        const point3d &b = p[i];
        if (!finite) {
            // Not a number compares false: every row is looked at.
            for (int r = from; r < rows; ++r)
                if ((a.y < r) != (b.y < r))
                    widen_by_crossing(a, b, r, min_x[r], max_x[r]);
            continue;
        }
        double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
        double r0 = std::max(std::floor(y0) + 1, static_cast<double>(from));
        double r1 = std::min(std::floor(y1), static_cast<double>(last));
        for (int r = static_cast<int>(r0); r0 <= r1 && r <= static_cast<int>(r1); ++r)
            if ((a.y < r) != (b.y < r))
                widen_by_crossing(a, b, r, min_x[r], max_x[r]);
    }
    for (int r = from; r < rows; ++r)
        if (max_x[r] < min_x[r])
            min_x[r] = max_x[r] = 0;
}

#ifndef QUENDAL_IMPORTER_BUILD
point3d &nearest_point_on_segment(point3d &out, const point3d &p, const point3d &a, const point3d &b)
#else
point3d &nearest_point_on_segment(point3d &out, const point3d &p, const point3d &a, const point3d &b, double *t_out)
#endif
{
#ifdef QUENDAL_IMPORTER_BUILD
    if (t_out)
        *t_out = 0;
#endif
    point3d ab = b - a;
    double L2 = ab.x * ab.x + ab.y * ab.y;
    if (distance2(p, a) < 1e-6 || std::sqrt(L2) < 1e-6) {
        out = a;
        return out;
    }
    double t = dot3(p - a, ab) / L2;
#ifdef QUENDAL_IMPORTER_BUILD
    if (t_out)
        *t_out = t;
#endif
    if (t <= 0)
        out = a;
    else if (t >= 1)
        out = b;
    else
        out = a + ab * t;
    return out;
}

void bounding_box(int n, const point3d *p, point3d &lo, point3d &hi)
{
    if (!p || n <= 0) {
        lo = hi = point3d(0, 0, 0);
        return;
    }
    lo = hi = p[0];
    for (int i = 1; i < n; ++i) {
        lo.x = std::min(lo.x, p[i].x);
        lo.y = std::min(lo.y, p[i].y);
        hi.x = std::max(hi.x, p[i].x);
        hi.y = std::max(hi.y, p[i].y);
    }
}
