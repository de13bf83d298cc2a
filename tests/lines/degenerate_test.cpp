// Every line operation on degenerate lines and values: zero-length
// segments, repeated points, lines of one point or none, lines that run
// over themselves, distances of 0, 1e-12 and not-a-number.  Each call must
// come back (no endless loop, no runaway allocation, no bad read) and
// leave a line without points or with one point as it was.
#include <gtest/gtest.h>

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

TEST(DegenerateInput, EveryOperationComesBack)
{
    using op = std::function<void(VPolyline *, double)>;
    VScaledPart part;
    VPolyline *other = make_open({{5, -5}, {5, 15}});
    VPolyline *border = make_closed(square(10));
    col_list lines;
    lines.append(other);
    lines.append(border);
    const std::vector<std::pair<std::string, op>> ops = {
        {"offset", [](VPolyline *l, double v) { l->offset(v); }},
        {"splice", [](VPolyline *l, double v) {
             point3d q[2] = {{v, v}, {v, -v}};
             l->splice(0, l->npts - 1, 2, q);
         }},
        {"walk", [](VPolyline *l, double v) {
             int i;
             point3d p;
             l->walk(0, v, i, p);
             l->walk(l->npts - 1, -v, i, p);
         }},
        {"lengthTo", [](VPolyline *l, double v) { l->lengthTo(v > 0 && v < 1e6 ? static_cast<int>(v) : -1, point3d(v, v)); }},
        {"crossings", [&](VPolyline *l, double) {
             col_list r;
             l->crossings(r, lines);
             delete_crossings(r);
         }},
        {"fitCircle", [](VPolyline *l, double v) {
             double r;
             point3d c;
             l->fitCircle(v, r, c);
         }},
        {"isOutside", [&](VPolyline *l, double) {
             l->isOutside(border);
             border->isOutside(l);
         }},
        {"arc leads", [](VPolyline *l, double v) {
             point3d d(0, 0, 0);
             l->addArcEntry(v, v, d);
             point3d e(0, 0, 0);
             l->addArcExit(v, v, e);
         }},
        {"oblique leads", [](VPolyline *l, double v) {
             l->addObliqueEntry(v, v);
             l->addObliqueExit(v, v);
         }},
        {"overcut", [](VPolyline *l, double v) {
             l->addOvercut(v);
             l->addOvercut(-v);
         }},
        {"removeLeads", [](VPolyline *l, double) { l->removeLeads(); }},
        {"areaWithoutLeads", [](VPolyline *l, double) { l->areaWithoutLeads(); }},
        {"smoothRange", [](VPolyline *l, double v) { l->smoothRange(0, l->npts, static_cast<int>(std::fmin(v, 5))); }},
        {"smooth", [](VPolyline *l, double) { l->smooth(); }},
        {"addNotch", [](VPolyline *l, double v) { l->addNotch(l->npts / 2, v, v, v); }},
        {"roundCorner", [](VPolyline *l, double v) { l->roundCorner(l->npts / 2, v); }},
        {"size codes", [&](VPolyline *l, double v) {
             l->addSizeCode(l->npts / 2, 38.5 + v, &part);
             l->removeSizeCode(l->npts / 2, 38.5 + v);
         }},
        {"join", [&](VPolyline *l, double) {
             VPolyline *copy = make_open(std::vector<point3d>(l->points, l->points + l->npts));
             l->join(copy);
             delete copy;
         }},
        {"nearestCrossing", [&](VPolyline *l, double v) {
             point3d x;
             l->nearestCrossing(point3d(v, v), other, x);
         }},
        {"extendToLines", [&](VPolyline *l, double) {
             l->extendToLines(0, lines);
             l->extendToLines(l->npts - 1, lines);
         }},
        {"trim", [&](VPolyline *l, double v) {
             col_list r;
             l->trim(r, point3d(v, v), lines);
             col_node *node = r.first;
             for (int i = 0; i < r.count; ++i, node = node->next)
                 delete static_cast<VPolyline *>(node->data);
         }},
        {"closeWithBorder", [&](VPolyline *l, double v) { l->closeWithBorder(point3d(v, v), border); }},
        {"closeWithMirror", [](VPolyline *l, double) { l->closeWithMirror(); }},
        {"nestPair", [](VPolyline *l, double) {
             matrix4 a, b;
             delete l->nestPair(a, b);
         }},
        {"bridgeConcavities", [](VPolyline *l, double v) { l->bridgeConcavities(v); }},
    };
    for (const Shape &s : shapes()) {
        for (const auto &o : ops) {
            for (double v : kValues) {
                SCOPED_TRACE(testing::Message() << s.name << ", " << o.first << ", " << v);
                VPolyline *l = build(s);
                o.second(l, v);
                if (s.p.size() <= 1) {
                    ASSERT_EQ(l->npts, static_cast<int>(s.p.size()));
                    if (l->npts == 1)
                        EXPECT_POINT_NEAR(l->points[0], s.p[0], 0);
                }
                delete l;
            }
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
