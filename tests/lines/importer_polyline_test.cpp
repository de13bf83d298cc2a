// The importer build of the model: its lines, their stored form and the
// geometry functions whose argument lists differ there.
#include <gtest/gtest.h>

#include <vector>

#include "geometry.h"
#include "polyline.h"
#include "storable_io.h"
#include "test_support.h"

#ifndef QUENDAL_IMPORTER_BUILD
#error "this test belongs to the importer build"
#endif

namespace {

// Returns a line made with new from the count and address of p. The caller has to delete it; the
// default layer is 0.
VPolyline *line_of(const std::vector<point3d> &p, int layer = 0)
{
    return new VPolyline(layer, static_cast<int>(p.size()), p.data());
}

// The constructor alone must turn a closed line counter-clockwise and fill its area cache. Ends
// 0.4 apart close the line, a gap of 0.5 leaves it open with area 0. With (0, 0.4) as last point
// the cross products sum to 100 + 4, and half of that is 52.
TEST(ImporterPolyline, ConstructionCachesAreaAndCentre)
{
    struct Case {
        const char *name;
        std::vector<point3d> p;
        int npts;
        bool closed;
        double area;
        point3d centre;
    };
    const Case cases[] = {
        {"clockwise square, repeated end kept", pts({{0, 0, 2}, {0, 10}, {10, 10}, {10, 0}, {0, 0, 2}}), 5, true, 100,
         {5, 5, 2}},
        {"ends 0.4 apart", pts({{0, 0}, {10, 0}, {10, 10}, {0, 0.4}}), 4, true, 52, {5, 5, 0}},
        {"ends 0.5 apart: open", pts({{0, 0}, {10, 0}, {10, 10}, {0, 0.5}}), 4, false, 0, {5, 5, 0}},
        {"no points", {}, 0, false, 0, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = line_of(c.p, 7);
        EXPECT_EQ(l->npts, c.npts);
        EXPECT_EQ(l->isClosed(), c.closed);
        EXPECT_EQ((l->flags & LINE_CLOSED_COPY) != 0, c.closed);
        EXPECT_NEAR(l->cached_area, c.area, 1e-9);
        EXPECT_NEAR(l->area(false), c.area, 1e-9);
        if (c.closed) {
            EXPECT_GT(signed_area(l->npts, l->points), 0);
        }
        // x and y are the middle of the extents, not the centre of gravity: the near-triangle
        // still gives (5, 5). z is not a middle: the first case has heights 0 and 2 and expects 2,
        // not 1.
        point3d centre;
        EXPECT_POINT_NEAR(l->center(centre), c.centre, 1e-12);
        delete l;
    }
}

// reverse() changes the point order but leaves the cached area, so area(false) can answer 100 for
// a line that now runs clockwise. Only the forced call looks at the points again.
TEST(ImporterPolyline, AreaReversesAClockwiseLine)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    l->reverse();
    // A non-zero value, so that the change of sign shows when area(true) turns the line: the
    // compensation side must swap with the direction.
    l->tool_comp = 1;
    ASSERT_LT(signed_area(l->npts, l->points), 0);
    EXPECT_NEAR(l->area(false), 100, 1e-9);  // the cache is still good
    EXPECT_LT(signed_area(l->npts, l->points), 0);
    EXPECT_NEAR(l->area(true), 100, 1e-9);  // recomputed: the line turns
    EXPECT_GT(signed_area(l->npts, l->points), 0);
    EXPECT_EQ(l->tool_comp, -1);
    // The cache still holds 100 here, so the 0 below shows that an open line does not get the
    // cached value and that the call resets it.
    l->flags &= ~LINE_CLOSED_BITS;
    EXPECT_EQ(l->area(false), 0);
    EXPECT_EQ(l->cached_area, 0);
    delete l;
}

TEST(ImporterPolyline, DocumentRoundTrip)
{
    TempFolder dir;
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), -1);
    l->flags |= 4;
    l->nprops = 2;
    l->props = new int[2]{3, 8};
    l->elev = 2.5;
    l->thickness = 1;
    l->vert_angle = 15;
    l->tool_comp = -1;
    l->max_speed = 300;
    VPolyline *open = line_of(pts({{0, 0}, {5, 5}}), 2);

    std::string file = dir.file("import.xml");
    col_list list(0);
    list.append(l);
    list.append(open);
    {
        // The inner block destroys the writer before the reader opens the same file.
        storable_libxml_file out(file.c_str());
        out.compression = 0;
        ASSERT_TRUE(out.write(&list));
    }
    storable_libxml_file in(file.c_str());
    ASSERT_TRUE(in.read(1));
    ASSERT_EQ(in.objects_read.count, 2);
    // The list node holds an untyped pointer, so it goes back to storable first; dynamic_cast then
    // gives null if another class was read.
    VPolyline *r = dynamic_cast<VPolyline *>(static_cast<storable *>(in.objects_read.first->data));
    VPolyline *ro = dynamic_cast<VPolyline *>(static_cast<storable *>(in.objects_read.first->next->data));
    ASSERT_NE(r, nullptr);
    ASSERT_NE(ro, nullptr);
    EXPECT_EQ(r->layer, -1);  // the whole int
    EXPECT_EQ(r->flags, l->flags);
    ASSERT_EQ(r->npts, 5);    // the repeated end point stays
    EXPECT_POINT_NEAR(r->points[4], point3d(0, 0), 0);
    ASSERT_EQ(r->nprops, 2);
    EXPECT_EQ(r->props[1], 8);
    EXPECT_NEAR(r->cached_area, 100, 1e-6);
    // The CAM values are written but not read back.
    EXPECT_EQ(r->elev, 0);
    EXPECT_EQ(r->tool_comp, 0);
    EXPECT_EQ(r->max_speed, 0);
    EXPECT_EQ(ro->npts, 2);
    EXPECT_EQ(ro->cached_area, 0);

    // The written form: tool_comp always, the others when set.
    storable_attr_list *saved = open->save();
    EXPECT_NE(saved->find("tool_comp"), nullptr);
    EXPECT_EQ(saved->find("elev"), nullptr);
    EXPECT_EQ(saved->find("end_elev"), nullptr);
    delete saved;
    // The objects read are separate from the two written, and the test deletes all four.
    delete r;
    delete ro;
    delete l;
    delete open;
}

// The stored counts are not believed: 1500000000 points are announced but one is present, so npts
// becomes 1, and a negative nprops gives 0 with no array.
TEST(ImporterPolyline, BadCountsAreRefused)
{
    LogCapture log;
    storable_attr_list list;
    list.addInt("npts", 1500000000);
    list.addPoint3d("ctl", point3d(1, 2, 3), 0);
    list.addInt("nprops", -3);
    VPolyline *l = static_cast<VPolyline *>(VPolyline::create());
    l->load(&list);
    EXPECT_EQ(l->npts, 1);
    EXPECT_EQ(l->nprops, 0);
    EXPECT_EQ(l->props, nullptr);
    EXPECT_NE(log.text().find("bad \"npts\""), std::string::npos);
    delete l;
}

TEST(ImporterGeometry, ArcJoinsAndParameters)
{
    // A square offset outward with arc joins: each corner gets an arc of
    // points at distance d from the corner.
    std::vector<point3d> sq = pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The count goes in as the number of input points and comes back as the number of result
    // points, so it is set again before each call.
    int n = 4;
    point3d *r = offset_points(1, n, sq.data(), true, true);
    ASSERT_GT(n, 8);
    for (int i = 0; i < n; ++i) {
        double best = 1e9;
        for (const point3d &c : sq)
            best = std::min(best, distance2(r[i], c));
        // A mitred corner would lie sqrt(2), about 1.41, from its vertex and fail this bound;
        // points on an arc of radius 1 pass.
        EXPECT_LE(best, 1 + 1e-9);
    }
    delete[] r;
    n = 4;
    // Without arc joins each corner stays one point, moved out by 1 in both x and y.
    r = offset_points(1, n, sq.data(), true, false);
    EXPECT_EQ(n, 4);
    EXPECT_POINT_NEAR(r[0], point3d(-1, -1), 1e-9);
    delete[] r;

    point3d out;
    double t = -1;
    nearest_point_on_segment(out, point3d(15, 3), point3d(0, 0), point3d(10, 0), &t);
    // t is the unlimited position along the segment, 15 / 10, although the point returned stops at
    // the end (10, 0).
    EXPECT_DOUBLE_EQ(t, 1.5);  // not clamped
    EXPECT_POINT_NEAR(out, point3d(10, 0), 0);
    nearest_point_on_segment(out, point3d(0, 5e-7), point3d(0, 0), point3d(10, 0), &t);
    EXPECT_EQ(t, 0);

    // No simplification below a tolerance of 1e-6.
    std::vector<point3d> line = pts({{0, 0}, {1, 0}, {2, 0}});
    n = 3;
    simplify_points(n, line.data(), 1e-7, 0.8830222216);
    EXPECT_EQ(n, 3);
    // The refused call left the array and n alone, so both serve again; now the middle point,
    // which lies on the straight line, goes.
    simplify_points(n, line.data(), 0.1, 0.8830222216);
    EXPECT_EQ(n, 2);
    // An open list of three points with equal ends is not closed here.
    std::vector<point3d> spike = pts({{0, 0}, {5, 0}, {0, 0}});
    n = 3;
    filter_spikes(n, spike.data(), 0.1, false);
    EXPECT_EQ(n, 1);  // the main build closes it and keeps two points
    n = 3;
    // The points are filled in again because the filter edits the array in place. With a tolerance
    // of 0 the spike stays.
    spike = pts({{0, 0}, {5, 0}, {0, 0}});
    filter_spikes(n, spike.data(), 0, false);
    EXPECT_EQ(n, 3);
}

}  // namespace
