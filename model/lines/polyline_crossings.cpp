// The crossings of a line with other lines, the transform of a line by a
// matrix, the circle test and the test that a line lies outside another.
#include <algorithm>
#include <cmath>
#include <vector>

#include "line_ops.h"
#include "polyline.h"
#include "segment_tree.h"

int compare_crossings_by_distance(const void *a, const void *b)
{
    double da = static_cast<const line_crossing *>(a)->distance;
    double db = static_cast<const line_crossing *>(b)->distance;
    if (da > db)
        return 1;
    if (da < db)
        return -1;
    return 0;
}

void delete_crossings(col_list &list)
{
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        delete static_cast<line_crossing *>(node->data);
    list.clear();
}

// ---------------------------------------------------------------- crossings

namespace {

// The segments of one other line that may cross a segment of this line:
// every segment of that line is tested in index order, through a box tree so
// that long lines are not compared segment by segment.
class segment_finder {
public:
    segment_finder(const point3d *points, int n) : points_(points), n_(n)
    {
        if (n_ >= 2)
            tree_.build(points_, n_ - 1);
    }

    // The indexes s (segment points[s] -> points[s + 1]) whose box meets
    // the box of a0-a1 widened by the 1e-6 within which shared ends count,
    // in increasing order.
    const std::vector<int> &near(const point3d &a0, const point3d &a1)
    {
        found_.clear();
        if (n_ < 2)
            return found_;
        const double e = 1e-6;
        tree_.highestMeeting(0, n_ - 2, std::min(a0.x, a1.x) - e, std::min(a0.y, a1.y) - e,
                             std::max(a0.x, a1.x) + e, std::max(a0.y, a1.y) + e, [&](int s) {
                                 found_.push_back(s);
                                 return false;
                             });
        std::sort(found_.begin(), found_.end());
        return found_;
    }

private:
    const point3d *points_;
    int n_;
    segment_tree tree_;
    std::vector<int> found_;
};

}  // namespace

col_list &VPolyline::crossings(col_list &result, const col_list &lines) const
{
    result.clear();
    if (!points || npts < 2)
        return result;
    const bool closed = isClosed();
    const double closing = distance2(points[npts - 1], points[0]);
    // chain[k]: the 3D chain length from vertex 0 to vertex k, summed in the
    // order chain_length sums it, so that each crossing's distance is
    // lengthTo's value without measuring the chain again.
    std::vector<double> chain(static_cast<size_t>(npts), 0.0);
    for (int k = 1; k < npts; ++k)
        chain[k] = chain[k - 1] + distance3(points[k - 1], points[k]);

    std::vector<line_crossing> found;
    auto record = [&](int segment, const point3d &x) {
        line_crossing c;
        c.segment = segment;
        c.point = x;
        if (segment >= 1) {
            double length = chain[segment - 1];
            if (closed)
                length += closing;
            c.distance = length + distance2(points[segment - 1], x);
        } else {
            c.distance = distance2(points[npts - 1], x);
        }
        found.push_back(c);
    };

    col_node *node = lines.cursor ? lines.cursor : lines.first;
    for (int li = 0; li < lines.count && node; ++li, node = node->next) {
        const VPolyline *L = static_cast<const VPolyline *>(node->data);
        if (!L || L == this || !L->points || L->npts < 2)
            continue;
        const point3d *q = L->points;
        const int m = L->npts;
        const bool other_closed = L->isClosed();
        segment_finder finder(q, m);
        // Segment a0 -> a1 of this line (index j, a1 its end vertex) against
        // every segment of L, then L's closing segment.
        auto test = [&](int j, const point3d &a0, const point3d &a1) {
            point3d x;
            for (int s : finder.near(a0, a1)) {
                if (segment_intersection(a0, a1, q[s], q[s + 1], x) && !points_equal(x, a1) &&
                    !points_equal(x, q[s + 1]))
                    record(j, x);
            }
            if (other_closed && segment_intersection(a0, a1, q[m - 1], q[0], x) && !points_equal(x, a1) &&
                !points_equal(x, q[0]))
                record(j, x);
        };
        for (int j = 1; j < npts; ++j)
            test(j, points[j - 1], points[j]);
        if (closed)
            test(0, points[npts - 1], points[0]);
    }

    std::stable_sort(found.begin(), found.end(), [](const line_crossing &a, const line_crossing &b) {
        return compare_crossings_by_distance(&a, &b) < 0;
    });
    for (const line_crossing &c : found)
        result.append(new line_crossing(c));
    result.cursor = result.first;
    return result;
}

// ---------------------------------------------------------------- transform

void VPolyline::transform(const matrix4 &m)
{
    if (!points)
        return;
    for (int i = 0; i < npts; ++i)
        points[i] = matrix4_transform(m, points[i]);
}

// ---------------------------------------------------------------- circles

namespace {

// Whether every point lies within tolerance of the circle.
bool points_within(int npts, const point3d *points, const point3d &centre, double radius, double tolerance)
{
    for (int i = 0; i < npts; ++i)
        if (!(std::fabs(distance2(points[i], centre) - radius) <= tolerance))
            return false;
    return true;
}

#ifndef QUENDAL_IMPORTER_BUILD
// Whether the closed points of area A lie within tolerance of the circle of
// that area around their bounding-box centre.
bool points_on_circle(int npts, const point3d *points, double A, double tolerance, double &radius, point3d &centre)
{
    if (A < 1e-6)
        return false;
    point3d lo, hi;
    bounding_box(npts, points, lo, hi);
    centre = point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, lo.z);
    radius = std::sqrt(A / M_PI + 1e-6);
    return points_within(npts, points, centre, radius, tolerance);
}
#endif

}  // namespace

#ifndef QUENDAL_IMPORTER_BUILD

bool VPolyline::fitCircle(double tolerance, double &radius, point3d &centre)
{
    if (!isClosed() || !points || npts <= 3)
        return false;
    double A = signed_area(npts, points);
    if (A < 0) {
        reverse();
        A = -A;
    }
    return points_on_circle(npts, points, A, tolerance, radius, centre);
}

bool VPolyline::isCircle(double tolerance, double &radius, point3d &centre) const
{
    if (!isClosed() || !points || npts <= 3)
        return false;
    return points_on_circle(npts, points, std::fabs(signed_area(npts, points)), tolerance, radius, centre);
}

#else

bool VPolyline::fitCircle(double tolerance, double &radius, point3d &centre)
{
    if (!isClosed() || !points || npts <= 3)
        return false;
    radius = std::sqrt(area(false) / M_PI);
    center(centre);
    return points_within(npts, points, centre, radius, tolerance);
}

#endif

// ---------------------------------------------------------------- outside

bool VPolyline::isOutside(const VPolyline *other) const
{
    // A line without points lies outside anything; its first point is
    // looked at only when there is one.
    if (!points || npts <= 0)
        return true;
    if (other && point_in_polygon(points[0], other->npts, other->points))
        return false;
    if (!other || !other->points || other->npts <= 0)
        return true;
    point3d x;
    if (chain_intersection(npts, points, other->npts, other->points, x))
        return false;
    const bool this_closed = isClosed() && npts > 2;
    const bool other_closed = other->isClosed() && other->npts > 2;
    const point3d mine[2] = {points[npts - 1], points[0]};
    const point3d theirs[2] = {other->points[other->npts - 1], other->points[0]};
    if (this_closed && chain_intersection(2, mine, other->npts, other->points, x))
        return false;
    if (other_closed && chain_intersection(2, theirs, npts, points, x))
        return false;
    if (this_closed && other_closed && segment_intersection(mine[0], mine[1], theirs[0], theirs[1], x))
        return false;
    return true;
}
