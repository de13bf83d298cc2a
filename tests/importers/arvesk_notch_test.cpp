// Notch splicing and stencil trimming of the design importer, on chains and
// lines made in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "importer_framework.h"
#include "notch_splicing.h"
#include "stencil_designs.h"

namespace {

using stencil_designs::brute_force_trim;

const int N = 100;
const double R = 100;

// Vertex k of the 100-point contour: a counter-clockwise circle.
point3d contour_point(int k)
{
    double a = 2 * M_PI * ((k % N + N) % N) / N;
    return point3d(R * std::cos(a), R * std::sin(a), 0);
}

point3d mid_of_segment(int k) { return (contour_point(k) + contour_point(k + 1)) * 0.5; }

VPolyline *contour(int tool = 3)
{
    std::vector<point3d> p;
    for (int k = 0; k < N; ++k)
        p.push_back(contour_point(k));
    VPolyline *line = new VPolyline(2, N, p.data());
    line->flags |= LINE_CLOSED_BITS | tool;
    return line;
}

VPolyline *open_line(std::vector<point3d> p)
{
    VPolyline *line = new VPolyline(6, static_cast<int>(p.size()), p.data());
    line->flags &= ~LINE_CLOSED_BITS;
    return line;
}

// A 3-point notch from the middle of segment a to the middle of segment b,
// its middle point 5 inside.
point3d_array *notch_between(int a, int b)
{
    point3d p0 = mid_of_segment(a), p2 = mid_of_segment(b);
    point3d mid = (p0 + p2) * 0.5;
    mid = mid * ((length2(mid) - 5) / length2(mid));
    point3d pts[3] = {p0, mid, p2};
    return new point3d_array(3, pts);
}

struct Size {
    VScaledPart size;
    col_list notches{0};
    ~Size()
    {
        while (notches.count > 0)
            delete static_cast<point3d_array *>(notches.removeNode(notches.first));
        while (size.lines.count > 0)
            delete static_cast<VPolyline *>(size.lines.removeNode(size.lines.first));
    }
    std::vector<VPolyline *> lines() const
    {
        std::vector<VPolyline *> out;
        col_node *node = size.lines.first;
        for (int i = 0; i < size.lines.count; ++i, node = node->next)
            out.push_back(static_cast<VPolyline *>(node->data));
        return out;
    }
};

bool same(const point3d &a, const point3d &b) { return distance2(a, b) < 1e-9; }

// The contour's points in the order the spliced line must have them: the
// contour from `start` on, the notch's points inserted after contour point
// `after`, contour points up to and including `resume - 1` left out.
std::vector<point3d> expected_splice(int start, int after, const point3d_array *notch, bool reversed, int resume)
{
    std::vector<point3d> out;
    for (int k = start; k <= after; ++k)
        out.push_back(contour_point(k));
    for (int i = 0; i < notch->count; ++i)
        out.push_back(notch->points[reversed ? notch->count - 1 - i : i]);
    for (int k = resume; k < start + N; ++k)
        out.push_back(contour_point(k));
    return out;
}

TEST(ArveskNotches, SplicedIntoTheContourTheyCross)
{
    struct Case {
        const char *what;
        int from_segment, to_segment;
        // The expected line: from contour point start, the notch after
        // point `after` (reversed or not), then from point resume on.
        int start, after, resume;
        bool reversed;
    };
    const Case cases[] = {
        {"segments 40 and 41", 40, 41, 0, 40, 42, false},
        {"against the direction: 41 then 40", 41, 40, 0, 40, 42, true},
        {"across the start: 98 then 1", 98, 1, 98, 98, 102, false},
        {"across the start: 1 then 98", 1, 98, 98, 98, 102, true},
        {"both ends on segment 10", 10, 10, 0, 10, 11, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Size s;
        VPolyline *line = contour(3);
        s.size.lines.append(line);
        point3d_array *notch;
        if (c.from_segment == c.to_segment) {
            point3d a = contour_point(10) * 0.75 + contour_point(11) * 0.25;
            point3d b = contour_point(10) * 0.25 + contour_point(11) * 0.75;
            point3d pts[3] = {a, (a + b) * 0.5 * 0.95, b};
            notch = new point3d_array(3, pts);
        } else {
            notch = notch_between(c.from_segment, c.to_segment);
        }
        point3d_array original(*notch);
        s.notches.append(notch);
        splice_notches(&s.notches, &s.size);
        ASSERT_EQ(s.size.lines.count, 1);
        VPolyline *spliced = s.lines()[0];
        EXPECT_NE(spliced, line) << "the carrier is replaced";
        std::vector<point3d> want = expected_splice(c.start, c.after, &original, c.reversed, c.resume);
        ASSERT_EQ(spliced->npts, static_cast<int>(want.size()));
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_TRUE(same(spliced->points[i], want[i])) << "point " << i;
        EXPECT_TRUE(spliced->isClosed());
        EXPECT_EQ(spliced->tool(), 3);
        EXPECT_EQ(spliced->layer, 2);
    }
}

TEST(ArveskNotches, ContainedUnplacedAndDuplicatedNotches)
{
    {
        SCOPED_TRACE("a notch already along the contour is emptied");
        Size s;
        s.size.lines.append(contour());
        point3d pts[3] = {contour_point(10), contour_point(11), contour_point(12)};
        s.notches.append(new point3d_array(3, pts));
        splice_notches(&s.notches, &s.size);
        ASSERT_EQ(s.size.lines.count, 1);
        EXPECT_EQ(s.lines()[0]->npts, N);
        EXPECT_EQ(static_cast<point3d_array *>(s.notches.first->data)->count, 0);
    }
    {
        SCOPED_TRACE("a notch on no line stays out");
        Size s;
        VPolyline *line = contour();
        s.size.lines.append(line);
        point3d pts[2] = {point3d(500, 500, 0), point3d(510, 500, 0)};
        s.notches.append(new point3d_array(2, pts));
        splice_notches(&s.notches, &s.size);
        ASSERT_EQ(s.size.lines.count, 1);
        EXPECT_EQ(s.lines()[0], line);
        EXPECT_EQ(line->npts, N);
    }
    {
        SCOPED_TRACE("an open line with the notch's ends goes, the notch is spliced");
        Size s;
        s.size.lines.append(contour());
        point3d_array *notch = notch_between(40, 41);
        VPolyline *copy = open_line({notch->points[2] + point3d(0.05, 0, 0), notch->points[0]});
        s.size.lines.append(copy);
        int live = storable_objects->count;
        s.notches.append(notch);
        splice_notches(&s.notches, &s.size);
        ASSERT_EQ(s.size.lines.count, 1);
        EXPECT_EQ(s.lines()[0]->npts, N + 2);
        // The duplicate and the old contour were deleted, one line made.
        EXPECT_EQ(storable_objects->count, live - 1);
    }
}

TEST(ArveskNotches, LocatingAndEndTests)
{
    std::unique_ptr<VPolyline> line(contour());
    EXPECT_EQ(locate_on_polyline(line.get(), mid_of_segment(40)), 40);
    EXPECT_EQ(locate_on_polyline(line.get(), mid_of_segment(99)), 99) << "the closing segment comes last";
    EXPECT_EQ(locate_on_polyline(line.get(), mid_of_segment(40) * 1.002), -1) << "0.2 off the line";
    std::unique_ptr<VPolyline> open(open_line({point3d(0, 0, 0), point3d(10, 0, 0)}));
    EXPECT_EQ(locate_on_polyline(open.get(), point3d(5, 0.05, 0)), 0);
    EXPECT_EQ(locate_on_polyline(open.get(), point3d(10.5, 0, 0)), -1) << "beyond the end";

    point3d ends[2] = {point3d(10, 0.05, 0), point3d(0, 0, 0)};
    point3d_array reversed(2, ends);
    EXPECT_TRUE(same_end_points(&reversed, open.get()));
    point3d far[2] = {point3d(10, 0.5, 0), point3d(0, 0, 0)};
    point3d_array apart(2, far);
    EXPECT_FALSE(same_end_points(&apart, open.get()));
    point3d_array empty;
    EXPECT_FALSE(same_end_points(&empty, open.get()));

    point3d pts[5] = {point3d(1, 0, 0), point3d(2, 0, 0), point3d(3, 0, 0), point3d(4, 0, 0), point3d(5, 0, 0)};
    reverse_point_array(5, pts);
    EXPECT_EQ(pts[0].x, 5);
    EXPECT_EQ(pts[2].x, 3);
    EXPECT_EQ(pts[4].x, 1);

    // Across the contour's end: points 98, 99, 0 of the contour.
    point3d wrap[3] = {contour_point(0), contour_point(99), contour_point(98)};
    point3d_array wrapped(3, wrap);
    EXPECT_TRUE(notch_already_contained(&wrapped, line.get()));
}

TEST(ArveskStencils, OutlineTestAndCarrierTrim)
{
    point3d square[5] = {point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0), point3d(0, 10, 0),
                         point3d(0, 0, 0)};
    struct Case {
        point3d p;
        bool on;
    };
    const Case cases[] = {{point3d(5, 5, 0), true},     {point3d(10.15, 5, 0), true}, {point3d(10.25, 5, 0), false},
                          {point3d(-0.1, -0.1, 0), true}, {point3d(20, 5, 0), false}};
    for (const Case &c : cases)
        EXPECT_EQ(point_on_outline(c.p, 4, square), c.on) << c.p.x << "," << c.p.y;

    // The carrier enters on its segment 3 and leaves on its segment 5.
    point3d_array region(5, square);
    point3d carrier_points[8] = {point3d(-30, 5, 0), point3d(-20, 5, 0), point3d(-10, 5, 0), point3d(-5.5, 5, 0),
                                 point3d(2, 5, 0),   point3d(8, 5, 0),   point3d(15.5, 5, 0), point3d(25, 5, 0)};
    col_list carriers(0);
    carriers.append(new point3d_array(8, carrier_points));
    std::unique_ptr<point3d_array> trimmed(trim_carrier(&region, &carriers));
    ASSERT_TRUE(trimmed);
    std::vector<point3d> want = {point3d(0.5, 5, 0), point3d(2, 5, 0), point3d(8, 5, 0), point3d(11, 5, 0)};
    ASSERT_EQ(trimmed->count, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(same(trimmed->points[i], want[i])) << i << ": " << trimmed->points[i].x;
    while (carriers.count > 0)
        delete static_cast<point3d_array *>(carriers.removeNode(carriers.first));

    // A region of two points trims nothing.
    point3d_array two(2, square);
    carriers.append(new point3d_array(8, carrier_points));
    EXPECT_EQ(trim_carrier(&two, &carriers), nullptr);
    while (carriers.count > 0)
        delete static_cast<point3d_array *>(carriers.removeNode(carriers.first));
    // No carrier: nothing.
    EXPECT_EQ(trim_carrier(&region, &carriers), nullptr);
}

// A hostile carrier: segments a million kilometres long, and longer than
// steps of 1 can count (past 2^53), over a 10 mm region; and a region
// itself a thousand kilometres wide.  Only the stretch near the region is
// walked, in a bounded number of steps: each trim ends at once.
// Work enough for anything a test trims.
const long plenty_of_work = 1L << 40;

TEST(ArveskStencils, HugeCarrierSegmentsEndAtOnce)
{
    point3d square[5] = {point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0), point3d(0, 10, 0),
                         point3d(0, 0, 0)};
    point3d wide[5] = {point3d(0, 0, 0), point3d(1e9, 0, 0), point3d(1e9, 10, 0), point3d(0, 10, 0),
                       point3d(0, 0, 0)};
    struct Case {
        const point3d *region;
        double from, to;
        std::vector<double> want_x;  // the trimmed stretch's x (y is 5); empty: not checked
    } cases[] = {
        {square, -1e12, 1e12, {0, 11}},
        {square, 1e12, -1e12, {10, -1}},
        {square, -1e20, 1e20, {}},
        {wide, -5, 2e9, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        point3d_array region(5, c.region);
        point3d ends[2] = {point3d(c.from, 5, 0), point3d(c.to, 5, 0)};
        col_list carriers(0);
        carriers.append(new point3d_array(2, ends));
        long left = plenty_of_work;
        std::unique_ptr<point3d_array> trimmed(trim_carrier(&region, &carriers, &left));
        // Steps are looked at only near the region's edges: some thousands
        // at most, not one for each unit of the carrier's length.
        EXPECT_LT(plenty_of_work - left, 100000);
        while (carriers.count > 0)
            delete static_cast<point3d_array *>(carriers.removeNode(carriers.first));
        ASSERT_TRUE(trimmed);
        EXPECT_GE(trimmed->count, 1);
        if (!c.want_x.empty()) {
            ASSERT_EQ(trimmed->count, static_cast<int>(c.want_x.size()));
            for (size_t i = 0; i < c.want_x.size(); ++i)
                EXPECT_TRUE(same(trimmed->points[i], point3d(c.want_x[i], 5, 0))) << i << ": " << trimmed->points[i].x;
        }
    }
}


// A C open to the right, `width` wide and half as high, drawn as a thin band
// (`band` thick) along its top, left and bottom sides with a point every
// twentieth of the width, so that the region has some 130 points.
std::vector<point3d> c_region(double width, double band)
{
    const double h = width / 2;
    std::vector<point3d> p;
    auto run = [&](point3d from, point3d to) {
        for (int k = 0; k < 20; ++k)
            p.push_back(from + (to - from) * (k / 20.0));
    };
    run(point3d(width, 0, 0), point3d(0, 0, 0));
    run(point3d(0, 0, 0), point3d(0, h, 0));
    run(point3d(0, h, 0), point3d(width, h, 0));
    p.push_back(point3d(width, h, 0));
    p.push_back(point3d(width, h - band, 0));
    run(point3d(width, h - band, 0), point3d(band, h - band, 0));
    run(point3d(band, h - band, 0), point3d(band, band, 0));
    run(point3d(band, band, 0), point3d(width, band, 0));
    p.push_back(point3d(width, band, 0));
    p.push_back(p[0]);
    return p;
}

// A carrier of 40 segments zigzagging between y = low and y = high from x =
// 2 * step to the right; `last` ends it.
std::vector<point3d> zigzag(double step, double low, double high, point3d last)
{
    std::vector<point3d> c;
    for (int k = 0; k < 40; ++k)
        c.push_back(point3d(step * (2 + k), k % 2 ? high : low, 0));
    c.push_back(last);
    return c;
}

// A comb: a bar 10 high along y = 0 from x = 0 to 2 * teeth + 2, with a
// tooth 0.3 wide up to y = height at every odd x (1.35 to 1.65, 3.35 to
// 3.65, ...).  A line along x in whole steps from a whole x crosses every
// tooth between two steps, each step 0.35 clear of the teeth.
std::vector<point3d> comb_region(int teeth, double height)
{
    const double w = 2 * teeth + 2;
    std::vector<point3d> p = {point3d(0, 0, 0), point3d(w, 0, 0), point3d(w, 10, 0)};
    for (int k = teeth - 1; k >= 0; --k) {
        double left = 2 * k + 1.35, right = 2 * k + 1.65;
        for (point3d q : {point3d(right, 10, 0), point3d(right, height, 0), point3d(left, height, 0),
                          point3d(left, 10, 0)})
            p.push_back(q);
    }
    p.push_back(point3d(0, 10, 0));
    p.push_back(point3d(0, 0, 0));
    return p;
}

// A carrier running to and fro across a comb of the teeth (from x = -10 to
// 10 past its right end) `passes` times, evenly between y = low and y = high.
std::vector<point3d> across_comb(int teeth, int passes, double low, double high)
{
    const double right = 2 * teeth + 12;
    std::vector<point3d> c;
    for (int k = 0; k < passes; ++k) {
        double y = low + (high - low) * k / passes;
        c.push_back(point3d(k % 2 ? right : -10, y, 0));
        c.push_back(point3d(k % 2 ? -10 : right, y, 0));
    }
    return c;
}

std::unique_ptr<point3d_array> trim(const std::vector<point3d> &region, const std::vector<point3d> &carrier,
                                    long *work_left = nullptr)
{
    point3d_array r(static_cast<int>(region.size()), region.data());
    col_list carriers(0);
    carriers.append(new point3d_array(static_cast<int>(carrier.size()), carrier.data()));
    std::unique_ptr<point3d_array> trimmed(trim_carrier(&r, &carriers, work_left));
    while (carriers.count > 0)
        delete static_cast<point3d_array *>(carriers.removeNode(carriers.first));
    return trimmed;
}

void expect_same_points(const point3d_array *got, const std::vector<point3d> &want)
{
    ASSERT_TRUE(got);
    ASSERT_EQ(got->count, static_cast<int>(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got->points[i].x, want[i].x) << i;
        EXPECT_EQ(got->points[i].y, want[i].y) << i;
        EXPECT_EQ(got->points[i].z, want[i].z) << i;
    }
}

// Carriers in and around a C-shaped region 1,000 wide: each trim gives the
// very points the step-by-step walk gives, wherever the carrier enters and
// leaves (through the band, along it at the tolerance, at its corners).
TEST(ArveskStencils, TrimIsTheStepByStepWalk)
{
    const double w = 1000, band = 10;
    std::vector<point3d> region = c_region(w, band);
    struct Case {
        const char *what;
        std::vector<point3d> carrier;
    } cases[] = {
        {"zigzag in the empty middle", zigzag(20, 100, 400, point3d(2000, 250, 0))},
        {"zigzag whose last segment crosses the bottom band", zigzag(20, 100, 400, point3d(900, -50, 0))},
        {"zigzag touching the band at the tolerance", zigzag(20, band + 0.2, w / 2 - band - 0.2, point3d(990, 250, 0))},
        {"from outside through the left side", {point3d(-50, 130.5, 0), point3d(500, 131.25, 0), point3d(500, -30, 0)}},
        {"along the band's inner edge at the tolerance",
         {point3d(-30, band + 0.2, 0), point3d(1200, band + 0.2, 0), point3d(1200, 300, 0)}},
        {"just past the tolerance", {point3d(300, band + 0.2000001, 0), point3d(700, band + 0.2000001, 0)}},
        {"diagonal over every side", {point3d(-100, -100, 0), point3d(1100, 600, 0), point3d(-100, 600, 0)}},
        {"starting on the region", {point3d(500, 5, 0), point3d(500, 300, 0), point3d(-20, 300, 0)}},
        {"through a corner", {point3d(-20, -20, 0), point3d(40, 40, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_points(trim(region, c.carrier).get(), brute_force_trim(region, c.carrier));
    }
}

// Carriers across a comb of 20 teeth 100 high: passing teeth between steps,
// on them, at the tolerance from their tips, the trim still gives the
// points of the step-by-step walk.
TEST(ArveskStencils, TrimAcrossACombIsTheStepByStepWalk)
{
    std::vector<point3d> comb = comb_region(20, 100);
    std::vector<point3d> down_into_the_bar = across_comb(20, 3, 30, 90);
    down_into_the_bar.push_back(point3d(20.5, 5, 0));
    std::vector<point3d> into_a_gap = across_comb(20, 2, 100.2, 110);
    into_a_gap.push_back(point3d(30, 50, 0));
    struct Case {
        const char *what;
        std::vector<point3d> carrier;
    } cases[] = {
        {"between the teeth's steps", across_comb(20, 6, 20, 90)},
        {"between the teeth, then down into the bar", down_into_the_bar},
        {"steps on the teeth", {point3d(-10.5, 50, 0), point3d(60.5, 50, 0)}},
        {"back from the right, steps on the teeth", {point3d(52.5, 50.25, 0), point3d(-10.5, 50.25, 0)}},
        {"over the tips at the tolerance, then into a gap", into_a_gap},
        {"slanting across teeth and bar", {point3d(-10, -5, 0), point3d(52, 120, 0), point3d(-10, 60, 0)}},
        {"from inside the bar out past the teeth", {point3d(20, 5, 0), point3d(21, 200, 0)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_points(trim(comb, c.carrier).get(), brute_force_trim(comb, c.carrier));
    }
}

// The same C a million units wide, with a zigzag of 40 segments through its
// empty middle that never meets it: the walk looks only near the band, and
// gives what the step-by-step walk gives on the small copy (nothing).
TEST(ArveskStencils, HugeRegionsWithZigzagCarriersEndAtOnce)
{
    std::vector<point3d> small = c_region(1000, 10), huge = c_region(1e6, 10);
    std::vector<point3d> small_carrier = zigzag(20, 100, 400, point3d(2000, 250, 0));
    std::vector<point3d> huge_carrier = zigzag(20000, 100000, 400000, point3d(2e6, 250000, 0));
    long left = plenty_of_work;
    std::unique_ptr<point3d_array> trimmed = trim(huge, huge_carrier, &left);
    // The carrier is 40 segments of some 300,000 units each: the walk looks
    // near the band only.
    EXPECT_LT(plenty_of_work - left, 50000);
    std::vector<point3d> want = brute_force_trim(small, small_carrier);
    EXPECT_TRUE(want.empty());
    expect_same_points(trimmed.get(), want);
}

// A comb of 600 teeth crossed 100 times between the steps: every gap
// between two teeth is a stretch clear of the region, and the walk looks at
// each crossing of a tooth a few times (not at every edge of the comb for
// each), with what the step-by-step walk gives on a small copy.
TEST(ArveskStencils, CombsCrossedManyTimesEndAtOnce)
{
    std::vector<point3d> small = comb_region(20, 100), huge = comb_region(600, 1000);
    long left = plenty_of_work;
    std::unique_ptr<point3d_array> trimmed = trim(huge, across_comb(600, 100, 20, 980), &left);
    const long crossings = 600L * 100;
    EXPECT_LT(plenty_of_work - left, 200 * crossings);
    std::vector<point3d> want = brute_force_trim(small, across_comb(20, 4, 20, 98));
    EXPECT_TRUE(want.empty());
    expect_same_points(trimmed.get(), want);
}

// The work a trim may take: with enough left the answer is the same and the
// work done is taken off; once it runs out the answer is null (the stencil
// line stays whole) and nothing is left, so that the next trim does nothing.
TEST(ArveskStencils, TrimWorkIsBounded)
{
    std::vector<point3d> comb = comb_region(20, 100), carrier = across_comb(20, 6, 20, 90);
    carrier.push_back(point3d(20.5, 5, 0));
    std::vector<point3d> want = brute_force_trim(comb, carrier);
    ASSERT_FALSE(want.empty());
    long plenty = 1L << 30;
    expect_same_points(trim(comb, carrier, &plenty).get(), want);
    EXPECT_LT(plenty, 1L << 30);
    EXPECT_GT(plenty, 0);
    long little = 500;
    EXPECT_FALSE(trim(comb, carrier, &little));
    EXPECT_EQ(little, 0);
    EXPECT_FALSE(trim(comb, carrier, &little));
    EXPECT_EQ(little, 0);
}

// ------------------------------------------------------------ indexed carriers

// Every region trimmed over one carrier, indexed once as a stencil group's
// carriers are; the work all of it took.
struct group_trims {
    std::vector<std::unique_ptr<point3d_array>> trims;
    long work = 0;
};

group_trims trim_group(const std::vector<std::vector<point3d>> &regions, const std::vector<point3d> &carrier)
{
    group_trims out;
    col_list lines(0);
    lines.append(new point3d_array(static_cast<int>(carrier.size()), carrier.data()));
    long left = plenty_of_work;
    std::unique_ptr<carrier_index> index = index_carriers(&lines, &left);
    for (const std::vector<point3d> &region : regions) {
        point3d_array r(static_cast<int>(region.size()), region.data());
        out.trims.emplace_back(index ? trim_indexed_carrier(&r, *index, &left) : nullptr);
    }
    out.work = plenty_of_work - left;
    index.reset();
    while (lines.count > 0)
        delete static_cast<point3d_array *>(lines.removeNode(lines.first));
    return out;
}

// Points every `spacing` from a to b (both ends included).
std::vector<point3d> straight(point3d a, point3d b, double spacing)
{
    std::vector<point3d> c;
    const int steps = static_cast<int>(std::ceil(distance2(a, b) / spacing));
    for (int k = 0; k <= steps; ++k)
        c.push_back(a + (b - a) * (static_cast<double>(k) / steps));
    return c;
}

// A zig-zag band 30 long (pitch 3, amplitude 5) and carriers every 0.05
// along it, across it, through its corners and along its sides, as it runs
// and turned a quarter round: the trim through the carrier's index gives
// the points of the step-by-step walk.
TEST(ArveskStencils, DecorativeBandsAreTheStepByStepWalk)
{
    using namespace stencil_designs;
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "as it runs");
        std::vector<point3d> band = zigzag_band(30, 3, 5, 1, turned), thin = zigzag_band(30, 3, 5, 0.3, turned);
        auto turn = [&](std::vector<point3d> c) {
            for (point3d &p : c)
                p = turned_quarter(p, turned);
            return c;
        };
        const point3d corner = band[3];
        const point3d unturned_corner = turned ? point3d(corner.y, -corner.x, 0) : corner;
        struct Case {
            const char *what;
            const std::vector<point3d> &region;
            std::vector<point3d> carrier;
        } cases[] = {
            {"its middle line", band, zigzag_carrier(30, 3, 5, 0.05, turned)},
            {"its middle line from its end", band, zigzag_carrier(30, 3, 5, 0.05, turned, 0)},
            {"a band within the tolerance of its middle line", thin, zigzag_carrier(30, 3, 5, 0.05, turned)},
            {"across every tooth", band, turn(straight(point3d(-5, 1.3, 0), point3d(35, 1.3, 0), 0.05))},
            {"across every tooth, in long segments", band, turn(straight(point3d(-5, -2.1, 0), point3d(35, -2.1, 0), 2.5))},
            {"through the corners", band,
             turn(straight(point3d(-5, unturned_corner.y, 0), point3d(35, unturned_corner.y, 0), 0.05))},
            {"along a side, then away", band, [&] {
                 std::vector<point3d> c = straight(band[2] + (band[2] - band[3]), band[3] + (band[3] - band[2]), 0.05);
                 c.push_back(turned_quarter(point3d(15, 30, 0), turned));
                 return c;
             }()},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            group_trims got = trim_group({c.region}, c.carrier);
            std::vector<point3d> want = brute_force_trim(c.region, c.carrier);
            EXPECT_FALSE(want.empty());
            expect_same_points(got.trims[0].get(), want);
        }
    }
}

// Thirty windows along one stitch line, all trimmed over its one index:
// the line drawn finely or coarsely, there and back again, leaving and
// coming back, with a point that is not a number; each window's trim is the
// step-by-step walk's.
TEST(ArveskStencils, WindowsAlongOneStitchLineAreTheStepByStepWalk)
{
    using namespace stencil_designs;
    const int windows = 30;
    const double length = 100;
    std::vector<std::vector<point3d>> regions;
    for (int k = 0; k < windows; ++k)
        regions.push_back(window_along(length, k, windows));
    std::vector<point3d> there_and_back = stitch_line(length, 2000);
    for (int i = 1999; i >= 0; --i)
        there_and_back.push_back(there_and_back[static_cast<size_t>(i)] + point3d(0, 0.5, 0));
    std::vector<point3d> leaving = stitch_line(length, 400);
    leaving.insert(leaving.begin() + 200, {point3d(50, 80, 0), point3d(-30, 80, 0), point3d(20, 10, 0)});
    std::vector<point3d> not_a_number = stitch_line(length, 400);
    not_a_number[150].x = NAN;
    struct Case {
        const char *what;
        std::vector<point3d> carrier;
    } cases[] = {
        {"2,000 points", stitch_line(length, 2000)},
        {"points 2.5 apart", stitch_line(length, 41)},
        {"there and back", there_and_back},
        {"away and back between two windows", leaving},
        {"a point that is not a number", not_a_number},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        group_trims got = trim_group(regions, c.carrier);
        ASSERT_EQ(got.trims.size(), regions.size());
        for (size_t k = 0; k < regions.size(); ++k) {
            SCOPED_TRACE(k);
            std::vector<point3d> want = brute_force_trim(regions[k], c.carrier);
            expect_same_points(got.trims[k].get(), want);
        }
    }
}

// The decorative stencils at full size, as their files give them: a
// 300 mm band with its carrier every 0.05 mm (as it runs, where a ray from
// each carrier point crosses the teeth to its left, and turned), 300
// windows along a 1 m stitch line of 20,000 points and 2,000 along a 2 m
// one of 40,000.  Every region is trimmed, for a few units of work a byte
// of the file.
TEST(ArveskStencils, DecorativeStencilsTakeFewUnitsOfWorkAByte)
{
    using namespace stencil_designs;
    const double units_a_byte = 3;
    for (bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "band turned" : "band");
        const double bytes = static_cast<double>(zigzag_band_design(turned).size());
        std::vector<point3d> carrier = as_written(zigzag_carrier(300, 3, 5, 0.05, turned));
        group_trims got = trim_group({as_written(zigzag_band(300, 3, 5, 1, turned))}, carrier);
        ASSERT_TRUE(got.trims[0]);
        EXPECT_EQ(got.trims[0]->count, static_cast<int>(carrier.size()) - 1) << "all but the lead-in";
        EXPECT_LT(got.work, units_a_byte * bytes);
    }
    struct Case {
        int windows, points;
        double length;
    } cases[] = {{300, 20000, 1000}, {2000, 40000, 2000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.windows);
        const double bytes = static_cast<double>(windows_design(c.windows, c.points, c.length).size());
        std::vector<std::vector<point3d>> regions;
        for (int k = 0; k < c.windows; ++k)
            regions.push_back(as_written(window_along(c.length, k, c.windows)));
        group_trims got = trim_group(regions, as_written(stitch_line(c.length, c.points)));
        int trimmed = 0;
        for (const std::unique_ptr<point3d_array> &t : got.trims)
            trimmed += t && t->count > 2;
        EXPECT_EQ(trimmed, c.windows);
        EXPECT_LT(got.work, units_a_byte * bytes);
    }
}

}  // namespace
