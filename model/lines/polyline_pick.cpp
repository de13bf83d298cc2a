// Picking a line and editing its points.  Every change of points is wrapped
// in snapshotPoints and reanchorAttachments so that attachments follow.
#include <algorithm>
#include <cfloat>

#include "polyline.h"
#include "shell.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "attachment.h"
#endif

// ---------------------------------------------------------------- picking

bool VPolyline::touchesRect(const point3d *rect) const
{
#ifndef QUENDAL_IMPORTER_BUILD
    if (!visible)
        return false;
#endif
    if (!rect || !points || npts <= 0)
        return false;
    // rect is a closed chain of five corners. rect[0] must be the corner with the smallest x and y
    // and rect[2] the opposite one, or the vertex test below finds nothing.
    const point3d &lo = rect[0];
    const point3d &hi = rect[2];
    for (int i = 0; i < npts; ++i)
        if (points[i].x >= lo.x && points[i].x <= hi.x && points[i].y >= lo.y && points[i].y <= hi.y)
            return true;
    point3d cross;
    if (chain_intersection(npts, points, 5, rect, cross))
        return true;
    // The array holds no segment from the last vertex back to the first, so a closed line needs
    // this separate test.
    if (isClosed() && npts > 2) {
        const point3d &a = points[0];
        const point3d &b = points[npts - 1];
        point3d blo, bhi;
        bounding_box(5, rect, blo, bhi);
        // With both ends beyond the same side of the box the closing segment cannot reach it,
        // which spares the four intersection tests.
        if ((a.x < blo.x && b.x < blo.x) || (a.x > bhi.x && b.x > bhi.x) || (a.y < blo.y && b.y < blo.y) ||
            (a.y > bhi.y && b.y > bhi.y))
            return false;
        for (int k = 0; k < 4; ++k)
            if (segment_intersection(a, b, rect[k], rect[k + 1], cross))
                return true;
    }
    // A rectangle that lies inside the outline without meeting its segments ends up here: being
    // enclosed is not a hit.
    return false;
}

// The segment index k stands for the stretch from vertex k - 1 to vertex k; 0 stands for the
// closing segment, or for the first vertex when nothing lies nearer. Without points the result is
// DBL_MAX, the segment is -1 and out keeps its old value.
double VPolyline::nearestPoint(const point3d &p, point3d &out, int *segment) const
{
    if (!points || npts <= 0) {
        if (segment)
            *segment = -1;
        return DBL_MAX;
    }
    double best = distance2(p, points[0]);
    out = points[0];
    int index = 0;
    bool stopped = false;
    for (int k = 1; k < npts; ++k) {
        point3d q;
        nearest_point_on_segment(q, p, points[k], points[k - 1]);
        double d = distance2(p, q);
        if (d < best) {
            out = q;
            best = d;
            index = k;
            // A hit this close ends the search; stopped also skips the closing segment, so index
            // keeps the segment already found.
            if (d < 1e-6) {
                stopped = true;
                break;
            }
        }
    }
    if (!stopped && isClosed() && npts > 2) {
        point3d q;
        nearest_point_on_segment(q, p, points[0], points[npts - 1]);
        double d = distance2(p, q);
        if (d < best) {
            out = q;
            best = d;
            index = 0;
        }
    }
    if (segment)
        *segment = index;
    return best;
}

// Equal distances keep the lower index and a vertex within 1e-6 wins at once, so when the last
// point repeats the first, the first is reported. An empty line gives -1.
int VPolyline::nearestVertex(const point3d &p) const
{
    if (!points || npts <= 0)
        return -1;
    int best = 0;
    double best_d = DBL_MAX;
    for (int i = 0; i < npts; ++i) {
        double d = distance2(p, points[i]);
        if (d < 1e-6)
            return i;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return best;
}

// ---------------------------------------------------------------- inserting

void VPolyline::insertPoint(int i, const point3d &p)
{
    // A line without an array counts as empty, so index 0 starts it; i equal to n appends.
    int n = points ? npts : 0;
    if (i < 0 || i > n)
        return;
    snapshotPoints();
    point3d *grown = new point3d[n + 1];
    if (i > 0)
        std::copy(points, points + i, grown);
    // This has to come before the old array is freed, because p may be a reference to one of its
    // points.
    grown[i] = p;
    if (n > i)
        std::copy(points + i, points + n, grown + i + 1);
    delete[] points;
    points = grown;
    npts = n + 1;
    reanchorAttachments();
}

bool VPolyline::removePoint(int i)
{
    if (!points || npts < 2 || i < 0 || i >= npts)
        return false;
    snapshotPoints();
    // The array is not reallocated: the points behind i close up and npts alone marks the new end.
    std::copy(points + i + 1, points + npts, points + i);
    --npts;
    // A last point repeating the first is not counted: A, B, C, A has three distinct points and
    // stays closed, while A, B, A has two and loses the closed flags.
    int distinct = npts > 1 && points_equal(points[npts - 1], points[0]) ? npts - 1 : npts;
    if (distinct < 3)
        flags &= ~LINE_CLOSED_BITS;
    reanchorAttachments();
    return true;
}

void VPolyline::insertMiddlePoint(int a, int b)
{
    if (!points || npts <= 0 || a < 0 || b < 0 || a > npts || b > npts)
        return;
    int s = std::min(a, b);
    double h = chain_length(npts, points, s, std::max(a, b)) / 2;
    int i = s;
    double sum = 0;
    while (sum < h) {
        ++i;
        if (i >= npts)
            return;
        sum += distance2(points[i - 1], points[i]);
    }
    if (i <= 0 || i >= npts)
        return;
    double L = distance2(points[i - 1], points[i]);
    if (L < 1e-6)
        return;
    // The walk overshot the middle by sum - h, so the point lies that far back from vertex i. With
    // segments of 4 and 6, h is 5, sum ends at 10, and the point sits 5 before the end of the
    // second segment, 1 past its start.
    point3d q = points[i] + (points[i - 1] - points[i]) * ((sum - h) / L);
    insertPoint(i, q);
}

point3d &VPolyline::middlePoint(point3d &out, int a, int b) const
{
    if (!points || npts <= 0)
        return out;
    int e = std::min(std::max(a, b), npts - 1);
    int s = std::max(0, std::min(a, b));
    // Both indices can lie past the end: with 5 points, 8 and 9 give e = 4 and s = 8, and s drops
    // to 4.
    if (s > e)
        s = e;
    if (e < 0)
        e = 0;
    double h = chain_length(npts, points, s, e) / 2;
    // After this return h is above zero, so the walk ends on a segment that raised sum and the
    // division by L below cannot be by zero.
    if (h == 0) {
        out = points[s];
        return out;
    }
    int i = s;
    double sum = 0;
    while (sum < h) {
        ++i;
        if (i >= npts) {
            out = points[e];
            return out;
        }
        sum += distance2(points[i - 1], points[i]);
    }
    double L = distance2(points[i - 1], points[i]);
    out = points[i] + (points[i - 1] - points[i]) * ((sum - h) / L);
    return out;
}

// ---------------------------------------------------------------- ends

void VPolyline::cutLength(int end, double length)
{
    if (isClosed() || !points || npts < 2)
        return;
    if (end != 0 && end != npts - 1)
        return;
    // The negated test refuses NaN as well as zero and negative lengths.
    if (!(length > 0) || length > chain_length(npts, points, 0, npts - 1))
        return;
    snapshotPoints();
    double r = length;
    if (end == npts - 1) {
        // From the end: every vertex passed over goes; the vertex where the
        // cut falls inside a segment moves; a cut that ends exactly on a
        // vertex makes that vertex the new end.
        int k = npts - 1;
        int new_count = 2;
        while (k > 0) {
            double f = distance2(points[k - 1], points[k]);
            // Three segments of 5 cut by 7: the last one is used up, r falls to 2, and vertex 2
            // moves back by 2, leaving three points and a length of 8.
            if (f > 1e-6 && r < f) {
                points[k] = points[k] - (points[k] - points[k - 1]) * (r / f);
                new_count = k + 1;
                break;
            }
            --k;
            r -= f;
            if (r <= 0) {
                new_count = r == 0 ? k + 1 : k + 2;
                break;
            }
            new_count = k + 2;
        }
        npts = new_count < 2 ? 2 : new_count;
    } else {
        // From the start, the same way round.
        int k = 0;
        while (k < npts - 1) {
            double g = distance2(points[k], points[k + 1]);
            if (g > 1e-6 && r < g) {
                // The same cut of 7 from the start stops at k = 1 with r = 2: the first point
                // moves to 2 past vertex 1, and the vertices from 2 onwards close up behind it.
                points[0] = points[k] + (points[k + 1] - points[k]) * (r / g);
                if (k > 0) {
                    std::copy(points + k + 1, points + npts, points + 1);
                    npts -= k;
                }
                break;
            }
            ++k;
            r -= g;
            if (r == 0 && k < npts - 1) {
                std::copy(points + k, points + npts, points);
                npts -= k;
                break;
            }
            if (r < 0)
                break;
        }
    }
    reanchorAttachments();
}

void VPolyline::extendEnd(int end, double length)
{
    if (isClosed() || !points || npts < 2)
        return;
    if (end != 0 && end != npts - 1)
        return;
    int n = npts;
    // The vector points outwards, from the neighbour to the end, so a positive length continues
    // the last segment straight on and a negative one pulls the end back.
    point3d v = end == 0 ? points[0] - points[1] : points[n - 1] - points[n - 2];
    double L = length2(v);
    if (L < 1e-6)
        return;
    snapshotPoints();
    points[end] += v * (length / L);
    reanchorAttachments();
}

// ---------------------------------------------------------------- start point

void VPolyline::rotateStart(int n)
{
    // Takes no snapshot itself; callers put it between snapshotPoints and reanchorAttachments.
    if (n > 0 && n < npts)
        std::rotate(points, points + n, points + npts);
}

int VPolyline::recirculate(int n)
{
    if (!isClosed() || !points || npts < 2) {
        log_printf("Error: Trying to recirculate an open line !\n");
        return 0;
    }
    if (flags & LINE_FROZEN_ENTRY)
        return 0;
    snapshotPoints();
    // A repeated closing point has to go first, or the rotation would leave two equal points in
    // the middle of the line.
    if (points_equal(points[npts - 1], points[0]))
        --npts;
    if (n < 0)
        n = npts / 2;
#ifndef QUENDAL_IMPORTER_BUILD
    if (atts && atts->sl_atts.count > 0) {
        bool moved = true;
        // The start must not fall within an attachment's range, ends included, so n steps down
        // until it is clear. Each step restarts the scan, since the lower n may hit a range
        // already passed: with ranges 4 to 6 and 2 to 3, n = 5 ends at 1.
        while (n >= 1 && moved) {
            moved = false;
            col_node *node = atts->sl_atts.first;
            for (int k = 0; k < atts->sl_atts.count; ++k, node = node->next) {
                const VCAMAttachment *a = static_cast<const VCAMAttachment *>(node->data);
                if (n >= a->first && n <= a->last) {
                    --n;
                    moved = true;
                    break;
                }
            }
        }
        if (n == 0) {
            // The snapshot is already taken and the repeated point may be gone, so the attachments
            // must be re-anchored even though the start stays.
            reanchorAttachments();
            return 0;
        }
    }
#endif
    // Only a vertex of the line can become its start.
    if (n >= npts) {
        reanchorAttachments();
        return 0;
    }
    rotateStart(n);
    reanchorAttachments();
    // This is where the old first point now sits: with 10 points and n = 3 it is index 7.
    return npts - n;
}

void VPolyline::startAtExtreme(int mode)
{
    if (mode < 1 || mode > 4 || !isClosed() || !points || npts <= 1)
        return;
    // Modes 1 and 2 look for the lowest and highest y, 3 and 4 for the lowest and highest x. The
    // strict comparisons keep the earliest vertex on a tie, so a start that is already extreme
    // leaves the line untouched.
    int c = 0;
    for (int i = 1; i < npts; ++i) {
        const point3d &p = points[i];
        const point3d &q = points[c];
        bool better = (mode == 1 && p.y < q.y) || (mode == 2 && p.y > q.y) || (mode == 3 && p.x < q.x) ||
                      (mode == 4 && p.x > q.x);
        if (better)
            c = i;
    }
    if (c > 0) {
        snapshotPoints();
        rotateStart(c);
        reanchorAttachments();
    }
}
