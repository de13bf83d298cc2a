// Every line operation on degenerate lines and values: zero-length
// segments, repeated points, lines of one point or none, lines that run
// over themselves, distances of 0, 1e-12 and not-a-number.  Each call must
// come back (no endless loop, no runaway allocation, no bad read); on a
// line without length it answers false or nothing and leaves the line as it
// was, and so does a reshaping call given a value that is not a number.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "line_ops.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "lines_support.h"

namespace {

struct Shape {
    const char *name;
    std::vector<point3d> p;
    bool closed;
};

std::vector<Shape> shapes()
{
    std::vector<point3d> back_and_forth;
    for (int i = 0; i < 400; ++i)
        back_and_forth.emplace_back(i % 2 ? 10 : 0, 0, 0);
    return {
        {"no points", {}, false},
        {"one point", {{3, 4}}, false},
        {"one point, closed", {{3, 4}}, true},
        {"two equal points", {{3, 4}, {3, 4}}, false},
        {"repeated points", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, false},
        {"repeated points, closed", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, true},
        {"zero-length segments", {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}, true},
        {"back and forth over itself", back_and_forth, false},
        {"flat closed line", {{0, 0}, {10, 0}, {20, 0}, {10, 0}}, true},
    };
}

VPolyline *build(const Shape &s)
{
    VPolyline *l = make_open(s.p);
    if (s.closed)
        l->flags |= LINE_CLOSED_BITS;
    return l;
}

const double kValues[] = {0.0, 1e-12, -1e-12, 3.0, std::nan(""), 1e300};

// Whether a shape has no length: every point the same, or none.
bool without_length(const Shape &s)
{
    for (const point3d &q : s.p)
        if (q.x != s.p[0].x || q.y != s.p[0].y || q.z != s.p[0].z)
            return false;
    return true;
}

bool same_points(const VPolyline *l, const std::vector<point3d> &p)
{
    if (l->npts != static_cast<int>(p.size()))
        return false;
    for (int i = 0; i < l->npts; ++i)
        if (!(l->points[i].x == p[i].x && l->points[i].y == p[i].y && l->points[i].z == p[i].z))
            return false;
    return true;
}

// Each call comes back; on a line without length, or with a value that is
// not a number, it gives a false or empty result (0 here) and leaves the
// line as it was.
TEST(DegenerateInput, EveryOperationComesBack)
{
    // An operation answers its result as a count: 1 for true, the number of
    // pieces or crossings, 0 for false, nothing found or no answer.
    using op = std::function<int(VPolyline *, double)>;
    VScaledPart part;
    VPolyline *other = make_open({{5, -5}, {5, 15}});
    VPolyline *border = make_closed(square(10));
    col_list lines;
    lines.append(other);
    lines.append(border);
    struct Op {
        std::string name;
        op run;
        bool refuses_nan;  // a value that is not a number changes nothing
    };
    const std::vector<Op> ops = {
        {"offset", [](VPolyline *l, double v) { l->offset(v); return 0; }, true},
        {"walk", [](VPolyline *l, double v) {
             int i;
             point3d p;
             int found = int(l->walk(0, v, i, p)) + int(l->walk(l->npts - 1, -v, i, p));
             return v == 0 ? 0 : found;  // a walk of 0 always arrives
         }, true},
        {"lengthTo", [](VPolyline *l, double v) {
             l->lengthTo(v > 0 && v < 1e6 ? static_cast<int>(v) : -1, point3d(v, v));
             return 0;  // a measure, not a refusal
         }, false},
        {"crossings", [&](VPolyline *l, double) {
             col_list r;
             l->crossings(r, lines);
             int n = r.count;
             delete_crossings(r);
             return n;
         }, false},
        {"fitCircle", [](VPolyline *l, double v) {
             double r;
             point3d c;
             return int(l->fitCircle(v, r, c));
         }, false},
        {"isOutside", [&](VPolyline *l, double) {
             l->isOutside(border);
             border->isOutside(l);
             return 0;
         }, false},
        {"arc leads", [](VPolyline *l, double v) {
             point3d d(0, 0, 0);
             l->addArcEntry(v, v, d);
             point3d e(0, 0, 0);
             l->addArcExit(v, v, e);
             return 0;
         }, true},
        {"oblique leads", [](VPolyline *l, double v) {
             l->addObliqueEntry(v, v);
             l->addObliqueExit(v, v);
             return 0;
         }, true},
        {"overcut", [](VPolyline *l, double v) {
             l->addOvercut(v);
             l->addOvercut(-v);
             return 0;
         }, true},
        {"removeLeads", [](VPolyline *l, double) { l->removeLeads(); return 0; }, false},
        {"areaWithoutLeads", [](VPolyline *l, double) { return l->areaWithoutLeads() != 0 ? 1 : 0; }, false},
        {"smoothRange", [](VPolyline *l, double v) {
             l->smoothRange(0, l->npts, static_cast<int>(std::fmin(v, 5)));
             return 0;
         }, false},
        {"smooth", [](VPolyline *l, double) { l->smooth(); return 0; }, false},
        {"addNotch", [](VPolyline *l, double v) { l->addNotch(l->npts / 2, v, v, v); return 0; }, true},
        {"roundCorner", [](VPolyline *l, double v) { l->roundCorner(l->npts / 2, v); return 0; }, true},
        {"size codes", [&](VPolyline *l, double v) {
             l->addSizeCode(l->npts / 2, 38.5 + v, &part);
             l->removeSizeCode(l->npts / 2, 38.5 + v);
             return 0;
         }, true},
        {"nearestCrossing", [&](VPolyline *l, double v) {
             point3d x;
             return l->nearestCrossing(point3d(v, v), other, x) < DBL_MAX ? 1 : 0;
         }, false},
        {"extendToLines", [&](VPolyline *l, double) {
             return int(l->extendToLines(0, lines)) + int(l->extendToLines(l->npts - 1, lines));
         }, false},
        {"trim", [&](VPolyline *l, double v) {
             col_list r;
             l->trim(r, point3d(v, v), lines);
             int n = r.count;
             col_node *node = r.first;
             for (int i = 0; i < r.count; ++i, node = node->next)
                 delete static_cast<VPolyline *>(node->data);
             return n;
         }, true},
        {"closeWithBorder", [&](VPolyline *l, double v) { return int(l->closeWithBorder(point3d(v, v), border)); },
         true},
        {"closeWithMirror", [](VPolyline *l, double) { return int(l->closeWithMirror()); }, false},
        {"nestPair", [](VPolyline *l, double) {
             matrix4 a, b;
             VPolyline *pair = l->nestPair(a, b);
             delete pair;
             return pair ? 1 : 0;
         }, false},
        {"bridgeConcavities", [](VPolyline *l, double v) { l->bridgeConcavities(v); return 0; }, true},
    };
    for (const Shape &s : shapes()) {
        for (const Op &o : ops) {
            for (double v : kValues) {
                SCOPED_TRACE(testing::Message() << s.name << ", " << o.name << ", " << v);
                VPolyline *l = build(s);
                int result = o.run(l, v);
                if (without_length(s)) {
                    EXPECT_EQ(result, 0);
                    EXPECT_TRUE(same_points(l, s.p)) << l->npts;
                } else if (o.refuses_nan && std::isnan(v)) {
                    EXPECT_EQ(result, 0);
                    EXPECT_TRUE(same_points(l, s.p));
                }
                delete l;
            }
        }
    }
    // Splicing and joining are edits by definition: they come back, and a
    // line of no points or one point keeps what it had.
    for (const Shape &s : shapes()) {
        for (double v : kValues) {
            SCOPED_TRACE(testing::Message() << s.name << ", splice and join, " << v);
            VPolyline *l = build(s);
            point3d q[2] = {{v, v}, {v, -v}};
            l->splice(0, l->npts - 1, 2, q);
            if (s.p.size() <= 1)
                EXPECT_TRUE(same_points(l, s.p)) << l->npts;
            delete l;
            l = build(s);
            VPolyline *copy = make_open(s.p);
            l->join(copy);
            delete copy;
            if (s.p.size() <= 1)
                EXPECT_TRUE(same_points(l, s.p)) << l->npts;
            delete l;
        }
    }
    col_node *node = part.lines.first;
    for (int i = 0; i < part.lines.count; ++i, node = node->next)
        delete static_cast<VPolyline *>(node->data);
    part.lines.clear();
    delete other;
    delete border;
}

TEST(DegenerateInput, WindowOnALineThatRunsOverItself)
{
    // The size-code window never gets wide enough on a line that runs back
    // and forth over 10 mm (drifting a little each time): the window grows
    // until it runs off the line, then the mark is given up.
    const double saved = prefs->grading_code_scale;
    prefs->grading_code_scale = 20;
    std::vector<point3d> p;
    for (int i = 0; i < 4001; ++i)
        p.emplace_back((i % 2 ? 10 : 0) + i * 0.0005, 0, 0);
    VPolyline *l = make_open(p);
    VScaledPart part;
    l->addSizeCode(2000, 38, &part);
    EXPECT_EQ(l->npts, 4001);
    EXPECT_EQ(part.lines.count, 0);
    delete l;
    prefs->grading_code_scale = saved;
}

}  // namespace
