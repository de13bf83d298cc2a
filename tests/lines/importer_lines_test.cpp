// The line operations of the importer build: the tool offset with the
// importer point functions and the area cache, the circle test on the
// caches, the transform and the outside test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "polyline.h"
#include "lines_support.h"

namespace {

TEST(ImporterLines, OffsetMarksTheAreaStale)
{
    VPolyline *l = make_closed(square(10));
    ASSERT_TRUE(l->isClosed());
    EXPECT_DOUBLE_EQ(l->area(false), 100);
    l->offset(1);
    EXPECT_EQ(l->cached_area, 0);
    EXPECT_NEAR(l->area(false), 144, 1e-9);
    delete l;

    // A repeated end point stays in the importer build; the offset drops it.
    std::vector<point3d> p = square(10);
    p.push_back(p.front());
    VPolyline *rep = make_line(p);
    EXPECT_EQ(rep->npts, 5);
    rep->offset(-1);
    EXPECT_NEAR(rep->area(true), 64, 1e-9);
    delete rep;

    VPolyline *one = make_line({{1, 1}});
    one->offset(1);
    EXPECT_EQ(one->npts, 1);
    delete one;
}

TEST(ImporterLines, CircleTestOnTheCaches)
{
    VPolyline *c = make_closed(regular_polygon(100, 10, 3, 4));
    double r = 0;
    point3d centre;
    ASSERT_TRUE(c->fitCircle(0.1, r, centre));
    EXPECT_NEAR(r, std::sqrt(c->area(false) / M_PI), 1e-12);
    EXPECT_POINT_NEAR(centre, point3d(3, 4, 0), 1e-9);
    delete c;
    VPolyline *sq = make_closed(square(10));
    EXPECT_FALSE(sq->fitCircle(0.1, r, centre));
    delete sq;
}

TEST(ImporterLines, TransformKeepsTheCaches)
{
    VPolyline *l = make_closed(square(10));
    double a = l->area(false);
    matrix4 m = matrix4::identity();
    m[0] = 2;
    m[5] = 2;
    l->transform(m);
    EXPECT_POINT_NEAR(l->points[2], point3d(20, 20, 0), 0);
    EXPECT_EQ(l->cached_area, a);
    delete l;
}

TEST(ImporterLines, OutsideTest)
{
    VPolyline *big = make_closed(square(100));
    VPolyline *small = make_closed(square(10, 40, 40));
    VPolyline *empty = make_line({});
    EXPECT_FALSE(small->isOutside(big));
    EXPECT_TRUE(big->isOutside(small));
    EXPECT_TRUE(empty->isOutside(big));
    delete big;
    delete small;
    delete empty;
}

}  // namespace
