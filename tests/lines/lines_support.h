// Helpers shared by the line geometry tests.
#ifndef QUENDAL_TEST_LINES_SUPPORT_H
#define QUENDAL_TEST_LINES_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry.h"
#include "polyline.h"

inline VPolyline *make_line(const std::vector<point3d> &p, int layer = 0)
{
    return new VPolyline(layer, static_cast<int>(p.size()), p.data());
}

// An open line that the constructor cannot close: the closed bits cleared
// whatever its ends.
inline VPolyline *make_open(const std::vector<point3d> &p, int layer = 0)
{
    VPolyline *l = make_line(p, layer);
    if (l->npts != static_cast<int>(p.size()))
        l->resize(static_cast<int>(p.size()));
    for (size_t i = 0; i < p.size(); ++i)
        l->points[i] = p[i];
    l->flags &= ~LINE_CLOSED_BITS;
    return l;
}

// A closed line through the points (the constructor closes it and turns it
// counter-clockwise).
inline VPolyline *make_closed(std::vector<point3d> p, int layer = 0)
{
    if (!p.empty())
        p.push_back(p.front());
    return make_line(p, layer);
}

// A counter-clockwise closed square with its corner at (x, y).
inline std::vector<point3d> square(double side, double x = 0, double y = 0)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

inline std::vector<point3d> line_points(const VPolyline *l)
{
    return std::vector<point3d>(l->points, l->points + l->npts);
}

// A regular polygon of n vertices, counter-clockwise.
inline std::vector<point3d> regular_polygon(int n, double r, double cx = 0, double cy = 0)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n), 0);
    return p;
}

#define EXPECT_POINT_NEAR(a, b, tol)                                                                             \
    do {                                                                                                         \
        point3d pa_ = (a), pb_ = (b);                                                                            \
        EXPECT_NEAR(pa_.x, pb_.x, tol);                                                                          \
        EXPECT_NEAR(pa_.y, pb_.y, tol);                                                                          \
        EXPECT_NEAR(pa_.z, pb_.z, tol);                                                                          \
    } while (0)

#endif
