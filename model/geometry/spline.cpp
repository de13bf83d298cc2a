/*
 * Resamples a point list along a cubic spline, generates elliptic arcs, and spreads the drag of
 * one vertex over its neighbours. Resampling depends on a fixed order: the shared work area is
 * made large enough, the chord lengths are written into it, one of the two solvers turns them into
 * a coefficient row per segment, and the sampler walks those rows. The solvers treat x, y and z as
 * separate systems whose unknowns are one sixth of the second derivative at each vertex. The arc
 * generator uses none of this state, and the drag fall-off depends on the saved drag origin
 * instead.
 */
#include "spline.h"

#include <algorithm>
#include <vector>

double *spline_work = nullptr;
int spline_work_capacity = 0;
point3d_array drag_origin_points;

namespace {

// Scratch rows of the linear systems; like the work area they only grow.
std::vector<double> scratch_diag, scratch_rhs, scratch_border, scratch_sigma;

void reserve_scratch(int n)
{
    // The four vectors are resized together, so the size of the first stands for all. Growth may
    // move their storage, so the solvers take their data pointers after this call.
    size_t want = static_cast<size_t>(n) + 1;
    if (scratch_diag.size() < want) {
        scratch_diag.resize(want);
        scratch_rhs.resize(want);
        scratch_border.resize(want);
        scratch_sigma.resize(want);
    }
}

double coordinate(const point3d &p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

// Row i from sigma_i and sigma_i+1 (one sixth of the second derivatives),
// the slope of segment i and its chord.
void write_row(int axis, int i, double slope, double h, double s0, double s1)
{
    double *row = spline_row(axis, i);
    // With s measured from the start of the segment, the coordinate is p + b s + c s^2 + d s^3. At
    // s = h the sigma terms cancel and leave p + slope * h, so the curve meets the next vertex
    // whatever the sigmas are.
    row[0] = slope - h * (2 * s0 + s1);
    row[1] = 3 * s0;
    row[2] = (s1 - s0) / h;
}

}  // namespace

void spline_reserve(int n)
{
    if (n <= spline_work_capacity)
        return;
    // Pointers taken from spline_chords or spline_row before a growth are invalid afterwards: the
    // array is replaced, and the table offsets follow the capacity.
    delete[] spline_work;
    spline_work = new double[10 * static_cast<size_t>(n) + 10]();
    spline_work_capacity = n;
}

double spline_chord_lengths(int n, const point3d *p, bool closed)
{
    double *h = spline_chords();
    double total = 0;
    int chords = closed ? n : n - 1;
    for (int i = 0; i < chords; ++i) {
        const point3d &a = p[i];
        const point3d &b = p[i + 1 < n ? i + 1 : 0];
        double l = distance3(a, b);
        // The slopes divide by the chord, so it must not be zero. The substitute also enters the
        // total, which keeps the sampler's step consistent with the stored chords.
        if (l == 0)
            l = 0.001;
        h[i] = l;
        total += l;
    }
    return total;
}

void spline_open_coefficients(int n, const point3d *p)
{
    if (n < 2)
        return;
    const double *h = spline_chords();
    reserve_scratch(n);
    double *diag = scratch_diag.data();
    double *rhs = scratch_rhs.data();
    double *sigma = scratch_sigma.data();
    for (int axis = 0; axis < 3; ++axis) {
        auto slope = [&](int i) { return (coordinate(p[i + 1], axis) - coordinate(p[i], axis)) / h[i]; };
        // Forward elimination of rows 1 .. n-2; sigma_0 = sigma_n-1 = 0.
        for (int i = 1; i <= n - 2; ++i) {
            // Row 1 has no predecessor to eliminate because sigma_0 is 0. For (0,0), (3,4), (6,0)
            // both chords are 5 and the y slopes 0.8 and -0.8, so diag is 20, rhs -1.6 and sigma_1
            // -0.08; the first y row becomes 1.2, 0, -0.016, which gives 4 at s = 5.
            double q = i == 1 ? 0 : h[i - 1] / diag[i - 1];
            diag[i] = 2 * (h[i - 1] + h[i]) - h[i - 1] * q;
            rhs[i] = (slope(i) - slope(i - 1)) - q * (i == 1 ? 0 : rhs[i - 1]);
        }
        sigma[0] = 0;
        sigma[n - 1] = 0;
        for (int i = n - 2; i >= 1; --i)
            sigma[i] = (rhs[i] - h[i] * sigma[i + 1]) / diag[i];
        for (int i = 0; i <= n - 2; ++i)
            write_row(axis, i, slope(i), h[i], sigma[i], sigma[i + 1]);
    }
}

void spline_closed_coefficients(int n, const point3d *p)
{
    if (n < 3)
        return;
    const double *h = spline_chords();
    reserve_scratch(n);
    double *diag = scratch_diag.data();
    double *rhs = scratch_rhs.data();
    double *border = scratch_border.data();
    double *sigma = scratch_sigma.data();
    auto hm = [&](int i) { return h[(i + n - 1) % n]; };  // h[i-1], cyclic
    for (int axis = 0; axis < 3; ++axis) {
        auto slope = [&](int i) {
            int k = (i + n) % n;
            return (coordinate(p[(k + 1) % n], axis) - coordinate(p[k], axis)) / h[k];
        };
        // Row i: h[i-1] s_i-1 + 2 (h[i-1] + h[i]) s_i + h[i] s_i+1 = slope_i - slope_i-1,
        // indexes modulo n.  s_n-1 is the border unknown: rows 0 .. n-2 are
        // eliminated as a tridiagonal system with a border column, then the
        // last row.
        double super_prev = 0;
        for (int i = 0; i <= n - 2; ++i) {
            double b = 2 * (hm(i) + h[i]);
            double r = slope(i) - slope(i - 1);
            // Row 0 reaches s_n-1 through the closing chord and row n-2 as its ordinary right
            // neighbour, so both coefficients belong in the border column; super is 0 in row n-2
            // to avoid counting it twice.
            double e = (i == 0 ? hm(0) : 0) + (i == n - 2 ? h[i] : 0);
            double super = i == n - 2 ? 0 : h[i];
            if (i > 0) {
                double f = hm(i) / diag[i - 1];
                b -= f * super_prev;
                e -= f * border[i - 1];
                r -= f * rhs[i - 1];
            }
            diag[i] = b;
            border[i] = e;
            rhs[i] = r;
            super_prev = super;
        }
        // The last row: h[n-2] s_n-2 + 2 (h[n-2] + h[n-1]) s_n-1 + h[n-1] s_0.
        double last_diag = 2 * (hm(n - 1) + h[n - 1]);
        double last_rhs = slope(n - 1) - slope(n - 2);
        double lead = h[n - 1];  // coefficient of s_k while k runs from 0
        for (int k = 0; k <= n - 2; ++k) {
            if (k == n - 2)
                lead += hm(n - 1);
            double f = lead / diag[k];
            last_diag -= f * border[k];
            last_rhs -= f * rhs[k];
            double super_k = k == n - 2 ? 0 : h[k];
            // Removing s_k from the last row leaves a new term in s_k+1, which the next pass
            // removes. The row's own coefficient of s_n-2 is added when k gets there.
            lead = -f * super_k;
        }
        sigma[n - 1] = last_rhs / last_diag;
        for (int k = n - 2; k >= 0; --k) {
            double super_k = k == n - 2 ? 0 : h[k];
            double next = k == n - 2 ? 0 : sigma[k + 1];
            sigma[k] = (rhs[k] - super_k * next - border[k] * sigma[n - 1]) / diag[k];
        }
        for (int i = 0; i <= n - 1; ++i)
            write_row(axis, i, slope(i), h[i], sigma[i], sigma[(i + 1) % n]);
    }
}

bool point3d_array::resampleSpline(point3d_array &out, bool closed) const
{
    int n = count;
    if (!points || n < 1)
        return false;
    // A repeated first point at the end means a closed line, whatever the caller passed. The
    // repeat is dropped because the closing chord already leads back: a square given as five
    // points is solved with n = 4.
    if (n > 1 && points_equal(points[0], points[n - 1])) {
        closed = true;
        --n;
    }
    if (n < 3)
        return false;
    int m = out.count;
    if (m < 1 || !out.points)
        return false;

    spline_reserve(n);
    double total = spline_chord_lengths(n, points, closed);
    if (closed)
        spline_closed_coefficients(n, points);
    else
        spline_open_coefficients(n, points);

    out.points[0] = points[0];
    // Both ends are copied, not evaluated, so they are exact. With a single sample this second
    // write wins, and the return below avoids dividing by m - 1 = 0.
    out.points[m - 1] = closed ? points[0] : points[n - 1];
    if (m <= 2)
        return true;

    const double *h = spline_chords();
    const int last_row = closed ? n - 1 : n - 2;
    const double *X = spline_row(0, 0);
    const double *Y = spline_row(1, 0);
    const double *Z = spline_row(2, 0);
    // Samples are spaced evenly by chord length, not by length along the curve. A closed square of
    // side 10 with m = 9 gives a step of 5. From here s is the distance within chord i.
    double step = total / (m - 1);
    double s = 0;
    int i = 0;
    for (int k = 1; k <= m - 2; ++k) {
        s += step;
        // Rounding may carry s past the last chord; the walk stays on the
        // last row and evaluates there.
        while (i < last_row && h[i] < s) {
            s -= h[i];
            ++i;
        }
        const point3d &p = points[i];
        const double *x = X + 3 * i, *y = Y + 3 * i, *z = Z + 3 * i;
        out.points[k] = point3d(p.x + (x[0] + (x[1] + x[2] * s) * s) * s, p.y + (y[0] + (y[1] + y[2] * s) * s) * s,
                                p.z + (z[0] + (z[1] + z[2] * s) * s) * s);
    }
    return true;
}

point3d_array *ellipse_arc_points(const point3d &centre, const point3d &axis, double ratio, double start,
                                  double end, int faces)
{
    if (axis.x == 0 && axis.y == 0 && axis.z == 0)
        return new point3d_array(1, &centre);
    const double turn = 2 * M_PI;
    double a0 = start, a1 = end;
    if (std::isfinite(a0) && std::isfinite(a1)) {
        // Whole turns are added one at a time; a gap of many turns is first
        // closed in one jump so that the loops stay short.
        if (a0 - a1 > 64 * turn)
            a1 += std::floor((a0 - a1) / turn - 1) * turn;
        for (int guard = 0; a1 < a0 && guard < 256; ++guard)
            a1 += turn;
        if (a1 - a0 > 64 * turn)
            a0 += std::floor((a1 - a0) / turn - 2) * turn;
        for (int guard = 0; a0 + turn < a1 && guard < 256; ++guard)
            a0 += turn;
    }
    // The main axis turned a quarter counter-clockwise in the plane and scaled by ratio.
    point3d secondary = point3d(-axis.y, axis.x, 0) * ratio;
    double step = faces >= 3 ? turn / faces : M_PI / 360;
    auto at = [&](double angle) { return centre + axis * std::cos(angle) + secondary * std::sin(angle); };
    std::vector<point3d> pts;
    // Room for int((a1 - a0) / step) + 2 points; the walk never goes beyond
    // it, whatever the rounding of the running angle.
    double span = a1 - a0;
    size_t room = 2;
    // Non-finite angles fail this test and keep room for two points, which bounds the walk below.
    if (std::isfinite(span) && span > 0 && span <= turn + step)
        room = static_cast<size_t>(span / step) + 2;
    pts.reserve(room);
    // The quarter step drops a point that would fall just before the end. With 4 faces from 0 to
    // 100 degrees, 90 is not below 77.5, so only 0 and 100 remain. A full turn gives five points,
    // the last meeting the first again.
    for (double angle = a0; angle < a1 - step / 4 && pts.size() + 1 < room; angle += step)
        pts.push_back(at(angle));
    pts.push_back(at(a1));
    return new point3d_array(static_cast<int>(pts.size()), pts.data());
}

void move_point_with_falloff(int first, int moved, int end, const point3d &position, point3d *points)
{
    if (!points)
        return;
    const point3d_array &origin = drag_origin_points;
    // The drag origin must cover every index read below; otherwise only the moved vertex changes.
    if (first >= 0 && end >= first + 2 && end <= origin.count && origin.points && moved >= 0 && moved < origin.count) {
        point3d delta = position - origin.points[moved];
        double h = chain_length(end, points, first, moved);
        // Passing end as the point count makes this length stop at vertex end - 1.
        double l = chain_length(end, points, moved, end);
        double L = std::max(h, l);
        if (L > 0) {
            // The weight is a quartic with zeros at 0, L/5, 9L/5 and 2L, scaled by this value to 1
            // at t = L, the place of the moved vertex. With 10 on either side, a vertex halfway (t
            // = 5) gets about 0.457 * 0.9375 = 0.43; below L/5 the weight turns negative and
            // vertices move slightly against the drag.
            const double denom = L * (L - L / 5) * (L - 9 * L / 5) * (L - 2 * L);
            double t = (L - h) + distance2(points[first], points[first + 1]);
            for (int k = first + 1; k <= end - 1; ++k) {
                // Measured before points[k] is overwritten, so the spacing comes from the line as
                // it was on entry.
                double step = k + 1 < end ? distance2(points[k], points[k + 1]) : 0;
                double lagrange = t * (t - L / 5) * (t - 9 * L / 5) * (t - 2 * L) / denom;
                double u = (t - L) / (2 * L);
                double weight = (1 - u * u) * lagrange;
                // Starting from the origin, not from the current point, keeps repeated moves of
                // one drag from adding up.
                points[k] = origin.points[k] + delta * weight;
                t += step;
            }
        }
    }
    // Placed exactly, overriding the weighted result, and also reached when the checks above fail,
    // so moved must be a valid index of points.
    points[moved] = position;
}
