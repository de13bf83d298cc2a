// Cut leads, the tool-compensation offset, splicing a run of vertices and
// walking along a line.
//
// Lead points are marked by z == LEAD_POINT_Z exactly.  A closed contour
// that gets a lead is opened: it loses LINE_CLOSED_BITS, its first point is
// repeated at its end so that the whole contour is cut before the lead-out,
// and it is flagged LINE_FORCED_CLOSED (it still counts as closed).
#include <cmath>
#include <vector>

#include "polyline.h"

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
const int kArcLeadSteps = 16;
const double kMaxOvercutPoints = 1e6;

}  // namespace

// ---------------------------------------------------------------- tool offset

void VPolyline::offset(double d)
{
    if (!points || npts < 2 || !std::isfinite(d))
        return;
    bool closed = isClosed();
    // The steps work on a copy, so that a line the offset cannot make (too
    // few points left) stays as it was.
    std::vector<point3d> work(points, points + npts);
    int n = npts;
    filter_spikes(n, work.data(), d / 2, closed);
#ifndef QUENDAL_IMPORTER_BUILD
    simplify_points(n, work.data(), d / 8, kCos2Limit, kMaxSegment);
    point3d *result = offset_points(d, n, work.data(), closed);
#else
    simplify_points(n, work.data(), d / 8, kCos2Limit);
    point3d *result = offset_points(d, n, work.data(), closed, false);
#endif
    if (!result || n < 1) {
        delete[] result;
        return;
    }
    remove_loops(n, result, closed);
    filter_spikes(n, result, d / 2, closed);
    if (n < 1) {
        delete[] result;
        return;
    }
    snapshotPoints();
    delete[] points;
    points = result;
    npts = n;
    reanchorAttachments();
#ifdef QUENDAL_IMPORTER_BUILD
    // The cached area is stale: the next use of area() computes it again.
    cached_area = 0;
#endif
}

// ---------------------------------------------------------------- splice

void VPolyline::splice(int first, int last, int n, const point3d *replacement)
{
    if (n <= 0 || !replacement || !points || first < 0 || first >= last || last >= npts)
        return;
    point3d *grown = new point3d[static_cast<size_t>(first + 1) + static_cast<size_t>(n) +
                                 static_cast<size_t>(npts - last)];
    int w = 0;
    for (int i = 0; i <= first; ++i)
        grown[w++] = points[i];
    if (n == 1) {
        // One point is both ends of the replacement: it goes in once, unless
        // it repeats either vertex it is put between.
        if (!points_equal(replacement[0], points[first]) && !points_equal(replacement[0], points[last]))
            grown[w++] = replacement[0];
    } else {
        if (!points_equal(replacement[0], points[first]))
            grown[w++] = replacement[0];
        for (int i = 1; i <= n - 2; ++i)
            grown[w++] = replacement[i];
        if (!points_equal(replacement[n - 1], points[last]))
            grown[w++] = replacement[n - 1];
    }
    for (int i = last; i < npts; ++i)
        grown[w++] = points[i];
    snapshotPoints();
    delete[] points;
    points = grown;
    npts = w;
    reanchorAttachments();
}

// ---------------------------------------------------------------- walking

bool VPolyline::walk(int i, double x, int &index, point3d &point) const
{
    if (!points || npts < 1 || i < 0 || i >= npts || !std::isfinite(x))
        return false;
    index = i;
    point = points[i];
    if (x >= 0) {
        if (i >= npts - 1)
            return false;
        int k = i;
        double S = 0;
        while (S < x) {
            ++k;
            if (k > npts - 1)
                return false;
            S += distance2(points[k - 1], points[k]);
        }
        if (k == i)
            return true;
        double f = distance2(points[k - 1], points[k]);
        index = k;
        if (f < 1e-6)
            point = points[k];
        else
            point = points[k] + (points[k - 1] - points[k]) * ((S - x) / f);
        return true;
    }
    if (i < 1)
        return false;
    double ax = -x;
    int k = i;
    double S = 0;
    while (S < ax) {
        --k;
        if (k < 0)
            return false;
        S += distance2(points[k], points[k + 1]);
    }
    double f = distance2(points[k], points[k + 1]);
    index = k;
    if (f < 1e-6)
        point = points[k];
    else
        point = points[k] + (points[k + 1] - points[k]) * ((S - ax) / f);
    return true;
}

double VPolyline::lengthTo(int k, const point3d &p) const
{
    if (!points || npts <= 0)
        return 0;
    bool closed = isClosed();
    if (k < 1)
        return closed ? distance2(points[npts - 1], p) : 0;
    if (k > npts)
        k = npts;
    double length = chain_length(npts, points, 0, k - 1);
    if (closed)
        length += distance2(points[npts - 1], points[0]);
    return length + distance2(points[k - 1], p);
}

#ifndef QUENDAL_IMPORTER_BUILD

// ---------------------------------------------------------------- cut leads

namespace {

// Opens a closed line for a lead: the closed bits go, the first point is
// repeated at the end when the last one differs, and a line that was closed
// or already forced closed is flagged LINE_FORCED_CLOSED.
void open_for_lead(VPolyline *line)
{
    bool was_closed = (line->flags & (LINE_CLOSED | LINE_FORCED_CLOSED)) != 0;
    if (line->isClosed()) {
        line->flags &= ~LINE_CLOSED_BITS;
        if (!points_equal(line->points[line->npts - 1], line->points[0])) {
            const point3d start = line->points[0];
            line->insertPoint(line->npts, start);
        }
    }
    if (was_closed)
        line->flags |= LINE_FORCED_CLOSED;
}

// The direction of the last segment the line will have once opened for a
// lead, looked at before anything changes.
point3d opened_exit_direction(const VPolyline *line)
{
    const point3d *p = line->points;
    int n = line->npts;
    if (line->isClosed() && !points_equal(p[n - 1], p[0]))
        return p[0] - p[n - 1];
    return p[n - 1] - p[n - 2];
}

bool is_lead(const point3d &p) { return p.z == LEAD_POINT_Z; }

}  // namespace

double VPolyline::areaWithoutLeads() const
{
    if (!points || npts <= 0)
        return 0;
    int b = npts - 1;
    for (int i = 0; i <= npts - 2; ++i)
        if (!is_lead(points[i])) {
            b = i;
            break;
        }
    int e = 1;
    for (int i = npts - 1; i >= 2; --i)
        if (!is_lead(points[i])) {
            e = i;
            break;
        }
    int count = e - b + 1;
    if (count < 3)
        return 0;
    return signed_area(count, points + b);
}

void VPolyline::addArcEntry(double r, double sweep, point3d &direction)
{
    if (r == 0 || !(sweep > 0) || !points || npts < 2 || !std::isfinite(r) || !std::isfinite(sweep))
        return;
    double A = areaWithoutLeads();
    if (length2(direction) < 1e-6)
        direction = points[0] - points[1];
    double l = length2(direction);
    if (l == 0 || !std::isfinite(l))
        return;
    direction = direction / l;
    const point3d t = direction;
    open_for_lead(this);
    double s = r > 0 ? 1 : -1;
    if (A < 0)
        s = -s;
    point3d n(-t.y * s, t.x * s, 0);
    double ar = std::fabs(r);
    point3d C = points[0] - n * ar;
    for (int i = 1; i <= kArcLeadSteps; ++i) {
        double th = i * sweep / kArcLeadSteps;
        point3d q(C.x + ar * (std::sin(th) * t.x + std::cos(th) * n.x),
                  C.y + ar * (std::sin(th) * t.y + std::cos(th) * n.y), LEAD_POINT_Z + ar * std::sin(th) * t.z);
        insertPoint(0, q);
    }
}

void VPolyline::addArcExit(double r, double sweep, point3d &direction)
{
    if (r == 0 || !(sweep > 0) || !points || npts < 2 || !std::isfinite(r) || !std::isfinite(sweep))
        return;
    double A = areaWithoutLeads();
    if (length2(direction) < 1e-6)
        direction = opened_exit_direction(this);
    double l = length2(direction);
    // Without a direction the lead cannot be made: the line stays as it was
    // (it is not opened either).
    if (l == 0 || !std::isfinite(l))
        return;
    direction = direction / l;
    const point3d t = direction;
    open_for_lead(this);
    double s = r > 0 ? -1 : 1;
    if (A < 0)
        s = -s;
    point3d n(-t.y * s, t.x * s, 0);
    double ar = std::fabs(r);
    point3d C = points[npts - 1] - n * ar;
    for (int i = 1; i <= kArcLeadSteps; ++i) {
        double th = i * sweep / kArcLeadSteps;
        point3d q(C.x + ar * (std::sin(th) * t.x + std::cos(th) * n.x),
                  C.y + ar * (std::sin(th) * t.y + std::cos(th) * n.y), LEAD_POINT_Z + ar * std::sin(th) * t.z);
        insertPoint(npts, q);
    }
}

void VPolyline::addOvercut(double L)
{
    if (!points || npts < 3 || !(std::fabs(L) >= 1e-6) || !std::isfinite(L) || all_points_equal(npts, points))
        return;
    if (!isClosed() && !points_equal(points[npts - 1], points[0]))
        return;
    std::vector<point3d> work(points, points + npts);
    if (!points_equal(work.back(), work.front()))
        work.push_back(work.front());
    if (L > 0) {
        // The walk runs over the points appended so far, so a long overcut
        // goes round the contour more than once, adding the contour's points
        // on each lap; a contour of zero length adds nothing.
        double contour = 0;
        for (size_t i = 1; i < work.size(); ++i)
            contour += distance2(work[i - 1], work[i]);
        // An overcut that would add more than kMaxOvercutPoints points (a
        // contour of almost no length, a runaway length) is refused.
        if (contour > 0 && L / contour * static_cast<double>(work.size()) > kMaxOvercutPoints)
            return;
        if (contour > 0) {
            double rest = L;
            for (size_t i = 1;; ++i) {
                const point3d a = work[i - 1];
                const point3d b = work[i];
                double f = distance2(a, b);
                if (rest <= f) {
                    work.push_back(a + (b - a) * (rest / f));
                    break;
                }
                work.push_back(b);
                rest -= f;
            }
            work.back().z = LEAD_POINT_Z;
        }
    } else {
        double rest = -L;
        while (work.size() > 2) {
            point3d &last = work[work.size() - 1];
            const point3d before = work[work.size() - 2];
            double e = distance2(before, last);
            if (e > rest) {
                last = last + (before - last) * (rest / e);
                break;
            }
            work.pop_back();
            rest -= e;
        }
    }
    snapshotPoints();
    if (isClosed())
        flags |= LINE_FORCED_CLOSED;
    flags &= ~LINE_CLOSED_BITS;
    delete[] points;
    npts = static_cast<int>(work.size());
    points = new point3d[work.size()];
    std::copy(work.begin(), work.end(), points);
    reanchorAttachments();
}

void VPolyline::addObliqueEntry(double L, double phi)
{
    if (L == 0 || !(phi >= 0) || !points || npts < 2 || !std::isfinite(L) || !std::isfinite(phi))
        return;
    double c = std::fabs(L);
    if (phi > 1e-6)
        c /= std::sin(phi);
    double A = areaWithoutLeads();
    point3d w = points[0] - points[1];
    double l = length2(w);
    if (l == 0)
        return;
    w = w / l;
    open_for_lead(this);
    double s = L > 0 ? -1 : 1;
    if (A < 0)
        s = -s;
    const point3d &p0 = points[0];
    point3d q(p0.x + c * (std::cos(phi) * w.x + std::sin(phi) * s * -w.y),
              p0.y + c * (std::cos(phi) * w.y + std::sin(phi) * s * w.x), LEAD_POINT_Z);
    insertPoint(0, q);
}

void VPolyline::addObliqueExit(double L, double phi)
{
    if (L == 0 || !(phi >= 0) || !points || npts < 2 || !std::isfinite(L) || !std::isfinite(phi))
        return;
    double c = std::fabs(L);
    if (phi > 1e-6)
        c /= std::sin(phi);
    double A = areaWithoutLeads();
    point3d w = opened_exit_direction(this);
    double l = length2(w);
    // An end segment without length gives no direction: the line stays as
    // it was (it is not opened either).
    if (l == 0)
        return;
    w = w / l;
    open_for_lead(this);
    double s = L > 0 ? 1 : -1;
    if (A < 0)
        s = -s;
    const point3d &pn = points[npts - 1];
    point3d q(pn.x + c * (std::cos(phi) * w.x + std::sin(phi) * s * -w.y),
              pn.y + c * (std::cos(phi) * w.y + std::sin(phi) * s * w.x), LEAD_POINT_Z);
    insertPoint(npts, q);
}

void VPolyline::removeLeads()
{
    if (!points || npts <= 0)
        return;
    snapshotPoints();
    int b = 0;
    for (int i = npts - 1; i >= 1; --i)
        if (!is_lead(points[i])) {
            b = i;
            break;
        }
    if (b > 1)
        npts = b + 1;
    int i = 0;
    while (i < npts && is_lead(points[i]))
        ++i;
    if (i > 0 && i < npts - 1) {
        std::copy(points + i, points + npts, points);
        npts -= i;
    }
    if (npts >= 3 && points_equal(points[0], points[npts - 1]))
        flags |= LINE_CLOSED_BITS;
    reanchorAttachments();
}

#endif
