// A bounding-box tree over the consecutive segments of a point list, for
// the geometry functions that must find the segments near a point or a
// segment without looking at every one.  Consecutive segments of a line lie
// close together, so ranges of segment indexes make compact boxes; the tree
// is built in linear time without sorting.  Internal to model/.
#ifndef QUENDAL_MODEL_SEGMENT_TREE_H
#define QUENDAL_MODEL_SEGMENT_TREE_H

#include <algorithm>
#include <vector>

#include "geometry.h"

class segment_tree {
public:
    // Segment s runs from points[s] to points[s + 1], s = 0 .. nseg - 1.
    void build(const point3d *points, int nseg);

    // Calls visit(s) for the segments whose plane box comes within reach
    // of p (box distance below reach), until visit answers true; answers
    // whether one did.
    template <class F> bool anyNear(const point3d &p, double reach, F visit) const
    {
        if (nodes_.empty())
            return false;
        return anyNear(0, p, reach, visit);
    }

    // Calls test(s) for the segments s in lo..hi whose plane box meets the
    // closed box [x0, x1] x [y0, y1], highest s first, until test answers
    // true; answers that s, or -1.
    template <class F> int highestMeeting(int lo, int hi, double x0, double y0, double x1, double y1, F test) const
    {
        if (nodes_.empty() || lo > hi)
            return -1;
        return highestMeeting(0, lo, hi, x0, y0, x1, y1, test);
    }

private:
    struct node {
        double x0, y0, x1, y1;
        int lo, hi;         // segment range, inclusive
        int left, right;    // children, -1 for a leaf
    };
    std::vector<node> nodes_;
    const point3d *points_ = nullptr;

    int buildRange(int lo, int hi);

    template <class F> bool anyNear(int k, const point3d &p, double reach, F &visit) const
    {
        const node &n = nodes_[k];
        double dx = p.x < n.x0 ? n.x0 - p.x : (p.x > n.x1 ? p.x - n.x1 : 0);
        double dy = p.y < n.y0 ? n.y0 - p.y : (p.y > n.y1 ? p.y - n.y1 : 0);
        if (dx * dx + dy * dy >= reach * reach)
            return false;
        if (n.left < 0) {
            for (int s = n.lo; s <= n.hi; ++s) {
                // The segment's own box first: most segments of a leaf near
                // the point are still out of reach.
                const point3d &a = points_[s];
                const point3d &b = points_[s + 1];
                double sx = p.x < std::min(a.x, b.x) ? std::min(a.x, b.x) - p.x
                                                     : (p.x > std::max(a.x, b.x) ? p.x - std::max(a.x, b.x) : 0);
                double sy = p.y < std::min(a.y, b.y) ? std::min(a.y, b.y) - p.y
                                                     : (p.y > std::max(a.y, b.y) ? p.y - std::max(a.y, b.y) : 0);
                if (sx * sx + sy * sy < reach * reach && visit(s))
                    return true;
            }
            return false;
        }
        // The nearer child first, so that a point that is too near is found
        // early.
        const node &l = nodes_[n.left];
        const node &r = nodes_[n.right];
        double lx = p.x < l.x0 ? l.x0 - p.x : (p.x > l.x1 ? p.x - l.x1 : 0);
        double ly = p.y < l.y0 ? l.y0 - p.y : (p.y > l.y1 ? p.y - l.y1 : 0);
        double rx = p.x < r.x0 ? r.x0 - p.x : (p.x > r.x1 ? p.x - r.x1 : 0);
        double ry = p.y < r.y0 ? r.y0 - p.y : (p.y > r.y1 ? p.y - r.y1 : 0);
        if (lx * lx + ly * ly <= rx * rx + ry * ry)
            return anyNear(n.left, p, reach, visit) || anyNear(n.right, p, reach, visit);
        return anyNear(n.right, p, reach, visit) || anyNear(n.left, p, reach, visit);
    }

    template <class F>
    int highestMeeting(int k, int lo, int hi, double x0, double y0, double x1, double y1, F &test) const
    {
        const node &n = nodes_[k];
        if (n.hi < lo || n.lo > hi)
            return -1;
        if (n.x1 < x0 || n.x0 > x1 || n.y1 < y0 || n.y0 > y1)
            return -1;
        if (n.left < 0) {
            int top = n.hi < hi ? n.hi : hi;
            int bottom = n.lo > lo ? n.lo : lo;
            for (int s = top; s >= bottom; --s)
                if (test(s))
                    return s;
            return -1;
        }
        int found = highestMeeting(n.right, lo, hi, x0, y0, x1, y1, test);
        if (found >= 0)
            return found;
        return highestMeeting(n.left, lo, hi, x0, y0, x1, y1, test);
    }
};

#endif
