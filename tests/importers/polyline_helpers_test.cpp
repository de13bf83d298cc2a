// The importers' line and point helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "importer_framework.h"
#include "log_capture.h"

namespace {

// Checks geometry helpers on small hand-made shapes whose results can be worked out on paper, and
// checks duplicate removal against a slow reference as well. Lines are built on the heap by
// line_of, which sets or clears the closed bits explicitly, so a test doesn't depend on the flags
// a new line starts with. The caller then holds the line in a unique_ptr or appends it to a part's
// list. Many checks reuse a line that an earlier call has changed, so the order of statements
// inside a test matters.
VPolyline *line_of(std::initializer_list<point3d> points, bool closed)
{
    std::vector<point3d> p(points);
    VPolyline *l = new VPolyline(6, static_cast<int>(p.size()), p.data());
    if (closed)
        l->flags |= LINE_CLOSED_BITS;
    else
        l->flags &= ~LINE_CLOSED_BITS;
    return l;
}

TEST(PolylineHelpers, RightmostStartAndPointOrder)
{
    std::unique_ptr<VPolyline> l(line_of({point3d(0, 0, 0), point3d(1, 0, 0), point3d(5, 1, 0), point3d(4, 4, 0),
                                          point3d(0, 3, 0)},
                                         true));
    l->startAtRightmost();
    // The points ahead of the new start come last and in reverse, B before A; a plain rotation
    // would end A B.
    std::vector<point3d> expected = {point3d(5, 1, 0), point3d(4, 4, 0), point3d(0, 3, 0), point3d(1, 0, 0),
                                     point3d(0, 0, 0)};  // C D E B A
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(points_equal(l->points[i], expected[i])) << i;
    std::unique_ptr<VPolyline> open(line_of({point3d(0, 0, 0), point3d(9, 0, 0), point3d(1, 1, 0)}, false));
    open->startAtRightmost();
    EXPECT_EQ(open->points[0].x, 0) << "open lines stay";

    l->rotateStart(3);
    EXPECT_EQ(l->points[0].x, 1);
    // Index 7 is past the five points and leaves the start where rotateStart(3) put it, on B with
    // x 1. Wrapping round to index 2 would show a different x.
    l->rotateStart(7);
    EXPECT_EQ(l->points[0].x, 1);
    std::unique_ptr<VPolyline> tail(line_of({point3d(9, 9, 0)}, false));
    l->appendPoints(tail.get());
    EXPECT_EQ(l->npts, 6);
    EXPECT_EQ(l->points[5].x, 9);
    l->prependPoints(tail.get());
    EXPECT_EQ(l->points[0].x, 9);
}

TEST(PolylineHelpers, RemoveDuplicateLinesKeepsTheLaterCopy)
{
    VScaledPart size;
    VPolyline *first = line_of({point3d(0, 0, 0), point3d(1, 0, 0)}, false);
    VPolyline *other = line_of({point3d(0, 0, 0), point3d(2, 0, 0)}, false);
    // Apart from z this equals first, so first is the one to go. The final check compares
    // pointers, because the coordinates alone could hardly tell which of the two stayed.
    VPolyline *copy = line_of({point3d(0, 0, 0), point3d(1, 0, 5)}, false);  // z not compared
    VPolyline *other_layer = line_of({point3d(0, 0, 0), point3d(1, 0, 0)}, false);
    other_layer->layer = 2;
    for (VPolyline *l : {first, other, copy, other_layer})
        size.lines.append(l);
    remove_duplicate_lines(&size);
    std::vector<VPolyline *> left;
    col_node *n = size.lines.first;
    for (int i = 0; i < size.lines.count; ++i, n = n->next)
        left.push_back(static_cast<VPolyline *>(n->data));
    EXPECT_EQ(left, (std::vector<VPolyline *>{other, copy, other_layer}));
}

TEST(PolylineHelpers, EndsAndCaches)
{
    std::unique_ptr<VPolyline> l(line_of({point3d(0, 0, 1), point3d(10, 0, 2), point3d(10, 10, 3)}, false));
    // Each end moves 2 along its own segment: the start goes from x 0 to -2, the last point from y
    // 10 to 12. The z values stay as they were.
    l->extendEnds(2);
    EXPECT_TRUE(points_equal(l->points[0], point3d(-2, 0, 1)));
    EXPECT_TRUE(points_equal(l->points[2], point3d(10, 12, 3)));
    // A zero-length end segment leaves that end alone.
    std::unique_ptr<VPolyline> flat(line_of({point3d(0, 0, 0), point3d(0, 0, 4), point3d(10, 0, 0)}, false));
    // The first two points differ in z alone, so the segment's length in x and y is zero and gives
    // no direction to move in. The other end still moves, from x 10 to 11.
    flat->extendEnds(1);
    EXPECT_TRUE(points_equal(flat->points[0], point3d(0, 0, 0)));
    EXPECT_TRUE(points_equal(flat->points[2], point3d(11, 0, 0)));

    point3d two[] = {point3d(0, 0, 0), point3d(3, 4, 0)};
    // The segment is 5 long with direction (0.6, 0.8), so moving its start back by 5 takes off (3,
    // 4).
    extend_point_ends(5, 2, two);
    EXPECT_TRUE(points_equal(two[0], point3d(-3, -4, 0)));
    EXPECT_TRUE(points_equal(two[1], point3d(3, 4, 0))) << "a 2-point chain moves only its first point";

    std::unique_ptr<VPolyline> cw(line_of({point3d(0, 0, 0), point3d(0, 10, 0), point3d(10, 10, 0),
                                           point3d(10, 0, 0)},
                                          true));
    // With true, area also turns the line round: these points run clockwise, and the signed area
    // checked next is positive only because this call came first.
    EXPECT_DOUBLE_EQ(cw->area(true), 100);
    EXPECT_GT(signed_area(cw->npts, cw->points), 0) << "now counter-clockwise";
    point3d lo, hi;
    cw->boundingBox(lo, hi);
    EXPECT_TRUE(points_equal(hi, point3d(10, 10, 0)));
}

TEST(PolylineHelpers, InsideOutsideAndOn)
{
    std::unique_ptr<VPolyline> box(line_of({point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0),
                                            point3d(0, 10, 0)},
                                           true));
    std::unique_ptr<VPolyline> small(line_of({point3d(2, 2, 0), point3d(3, 2, 0), point3d(3, 3, 0)}, true));
    std::unique_ptr<VPolyline> across(line_of({point3d(5, 5, 0), point3d(15, 5, 0)}, false));
    std::unique_ptr<VPolyline> empty(line_of({}, false));
    EXPECT_TRUE(box->containsLine(small.get()));
    EXPECT_FALSE(box->containsLine(across.get()));
    EXPECT_FALSE(small->isOutsideOf(box.get()));
    // A line without points doesn't count as outside.
    EXPECT_FALSE(empty->isOutsideOf(box.get()));
    point3d at;
    EXPECT_TRUE(box->crossesSegment(point3d(5, 5, 0), point3d(15, 5, 0), at));
    EXPECT_TRUE(points_equal(at, point3d(10, 5, 0)));

    std::unique_ptr<VPolyline> open(line_of({point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0)}, false));
    EXPECT_TRUE(open->passesThrough(point3d(10, 4, 0)));
    // (5, 5) lies on the diagonal from the last point back to the first, which would be a segment
    // if the line were closed.
    EXPECT_FALSE(open->passesThrough(point3d(5, 5, 0))) << "no closing segment on an open line";
    std::unique_ptr<VPolyline> piece(line_of({point3d(2, 0, 0), point3d(10, 3, 0)}, false));
    // Both points of piece are on the open line, one on each of its sides, but the straight way
    // between them cuts the corner: its middle (6, 1.5) is off the line. The points decide, not
    // the segment.
    EXPECT_TRUE(piece->liesOn(open.get()));

    // This changes across, so it has to follow the containsLine check above. The inner part from
    // (5, 5) goes, and the line now starts where it crosses the box's right side.
    across->cutAwayInside(box.get());
    ASSERT_EQ(across->npts, 2);
    EXPECT_TRUE(points_equal(across->points[0], point3d(10, 5, 0)));
    EXPECT_TRUE(points_equal(across->points[1], point3d(15, 5, 0)));
}

TEST(PolylineHelpers, ChainHelpers)
{
    point3d square[] = {point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0), point3d(0, 10, 0)};
    int lo, hi;
    row_extent(5, 4, square, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 10);
    point3d flat[] = {point3d(0, 0, 0), point3d(4, 5, 0), point3d(8, 5, 0), point3d(12, 0, 0)};
    // Just below the top, the left edge is at x 3.99999992 and the right one at 8.00000008; as
    // whole numbers without their fractions these are 3 and 8.
    row_extent(4.9999999, 4, flat, lo, hi);
    EXPECT_EQ(lo, 3);
    EXPECT_EQ(hi, 8);
    // A row that misses the shape gives 0 and 0, which the numbers alone don't distinguish from a
    // real extent at x 0.
    row_extent(50, 4, square, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);

    // 30 is the three sides other than the one joining points 1 and 2, whose own length is 10.
    EXPECT_DOUBLE_EQ(chain_length_around(4, square, 1, 2), 30);
    EXPECT_DOUBLE_EQ(chain_length_around(4, square, 0, -1), 10);
    EXPECT_EQ(chain_length_around(1, square, 0, 0), 0);

    point3d loop[] = {point3d(0, 0, 0), point3d(10, 0, 0), point3d(10, 10, 0), point3d(5, -5, 0), point3d(0, -5, 0),
                      point3d(0, 0, 0)};
    int n = 5;
    // The segment from (10, 10) to (5, -5) meets the first one at y 0, two thirds of the way down,
    // so x is 10 - 5 * 2/3 = 20/3. Point 0 lies before the crossing and points 3 and 4 after it,
    // so they drop out, and n is rewritten from 5 to 3.
    EXPECT_TRUE(close_at_self_crossing(n, loop, 0.1));
    ASSERT_EQ(n, 3) << "points 1 and 2, then the crossing";
    EXPECT_TRUE(points_equal(loop[0], point3d(10, 0, 0)));
    EXPECT_NEAR(loop[2].x, 20.0 / 3, 1e-9);
    EXPECT_NEAR(loop[2].y, 0, 1e-9);

    matrix4 m = matrix4::identity();
    m[12] = 1;
    m[0] = 2;
    // Scaling comes before the shift: 1 * 2 + 1 = 3, where the other order would give 4.
    EXPECT_TRUE(points_equal(matrix4_apply(m, point3d(1, 1, 1)), point3d(3, 1, 1)));
    EXPECT_TRUE(points_collinear(point3d(0, 0, 0), point3d(1, 1, 0), point3d(2, 2, 7)));

    std::unique_ptr<VPolyline> l(line_of({point3d(0, 0, 0)}, false));
    l->addProperty(4);
    // Adding 4 again stores nothing new, hence two properties after three calls.
    l->addProperty(4);
    l->addProperty(7);
    EXPECT_EQ(l->nprops, 2);
    EXPECT_TRUE(l->hasProperty(7));
    LogCapture log;
    l->dump();
    EXPECT_EQ(log.text(), "Line: 1 pts F:0\npts[0]=(0.000,0.000,0.000)\nEnd of line\n\n");
}

TEST(PolylineHelpers, SpliceNearPlacesADetour)
{
    std::unique_ptr<VPolyline> l(line_of({point3d(0, 0, 0), point3d(20, 0, 0), point3d(20, 20, 0)}, false));
    std::unique_ptr<VPolyline> pointer(line_of({point3d(10, 0, 0), point3d(10, -5, 0)}, false));
    // The pointer starts on the middle of the first segment, so there is a place for the detour;
    // its far end (10, -5) must be among the points afterwards.
    l->spliceNear(pointer.get());
    ASSERT_EQ(l->npts, 3 + 9);
    bool reaches = false;
    for (int i = 0; i < l->npts; ++i)
        reaches = reaches || points_equal(l->points[i], point3d(10, -5, 0));
    EXPECT_TRUE(reaches);
    std::unique_ptr<VPolyline> far(line_of({point3d(100, 100, 0), point3d(100, 90, 0)}, false));
    l->spliceNear(far.get());
    EXPECT_EQ(l->npts, 12) << "no place: unchanged";
}

// The size's lines, in order.
std::vector<VPolyline *> lines_left(const VScaledPart &size)
{
    std::vector<VPolyline *> out;
    col_node *node = size.lines.first;
    for (int i = 0; i < size.lines.count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

// The removal of repeated lines as it was written first: each line is
// compared with every later one.
std::vector<VPolyline *> kept_one_by_one(const std::vector<VPolyline *> &remaining)
{
    // Two points match when their x and y differences add up to less than 1e-6: moves of 4e-7 in
    // both pass at 8e-7, 6e-7 in both fail at 1.2e-6. A NaN coordinate makes the >= test false, so
    // that pair matches whatever the other coordinate is. Lines without points match on layer and
    // flags alone.
    auto same = [](const VPolyline *a, const VPolyline *b) {
        if (a->layer != b->layer || a->flags != b->flags || a->npts != b->npts)
            return false;
        for (int k = 0; k < a->npts && a->points && b->points; ++k)
            if (std::fabs(a->points[k].x - b->points[k].x) + std::fabs(a->points[k].y - b->points[k].y) >= 1e-6)
                return false;
        return true;
    };
    std::vector<VPolyline *> kept;
    for (size_t i = 0; i < remaining.size(); ++i) {
        bool repeated = false;
        // The later line counts even if it is itself dropped. With starts at 0, 0.9e-6 and 1.8e-6
        // in that order, the first goes because of the second and the second because of the third,
        // although the first and third don't match.
        for (size_t j = i + 1; j < remaining.size() && !repeated; ++j)
            repeated = same(remaining[i], remaining[j]);
        if (!repeated)
            kept.push_back(remaining[i]);
    }
    return kept;
}

// Lines that are copies of a few shapes moved by less than the tolerance or
// just more (in x, y or both; z never counts), some on another layer, with
// other flags or one point fewer, some with a coordinate that is not a
// number, some empty, and runs of coordinates 0.9e-6 apart.
TEST(PolylineHelpers, RepeatedLinesGoAsOneByOne)
{
    const double moves[][2] = {{0, 0}, {4e-7, 0}, {0, -4e-7}, {4e-7, 4e-7}, {6e-7, 6e-7}, {1.1e-6, 0}, {0, 0.9e-6},
                               {-0.9e-6, 0}, {2 * 0.9e-6, 0}};
    for (unsigned round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Seeding from the round makes a failure repeatable from the round number in the trace.
        // Adding or reordering calls to next changes all the data drawn after them.
        unsigned seed = round + 11;
        auto next = [&seed](unsigned n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        VScaledPart size;
        std::vector<VPolyline *> lines;
        const int n = 5 + static_cast<int>(round % 80);
        for (int k = 0; k < n; ++k) {
            // With 2 to 6 shapes for 5 to 84 lines, repeats are common. Shapes start 10 apart in
            // x, far beyond the tolerance, so the small moves can't make one shape look like
            // another.
            unsigned shape = next(2 + round % 5);
            int count = 1 + static_cast<int>(shape % 3) + (next(10) == 0 ? 1 : 0);
            std::vector<point3d> p;
            for (int i = 0; i < count; ++i) {
                const double *m = moves[next(sizeof moves / sizeof moves[0])];
                p.push_back(point3d(shape * 10.0 + i + m[0], shape * 3.0 + i * i + m[1], next(3) == 0 ? 5 : 0));
            }
            if (next(25) == 0)
                p[next(static_cast<unsigned>(count))].y = NAN;
            VPolyline *l = next(30) == 0 ? new VPolyline(6, 0, nullptr) : new VPolyline(6, count, p.data());
            l->layer = next(8) == 0 ? 2 : 6;
            l->flags = next(8) == 0 ? 0x301 : 1;
            lines.push_back(l);
            size.lines.append(l);
        }
        // The expected result is worked out before the removal, while the list and its lines are
        // still as built.
        std::vector<VPolyline *> want = kept_one_by_one(lines);
        remove_duplicate_lines(&size);
        ASSERT_EQ(lines_left(size), want);
    }
}

// Many copies, many lines from one point, many lines along one run of
// close coordinates: the kept lines are the one-by-one ones.
TEST(PolylineHelpers, RepeatedLinesAmongManyAsOneByOne)
{
    struct Case {
        const char *what;
        std::function<std::vector<point3d>(int)> line;
    } cases[] = {
        {"copies of one segment", [](int) { return std::vector<point3d>{point3d(0, 0, 0), point3d(1, 1, 0)}; }},
        {"segments from one point", [](int k) { return std::vector<point3d>{point3d(0, 0, 0), point3d(k, 1, 0)}; }},
        {"one run of close starts",
         [](int k) { return std::vector<point3d>{point3d(((k * 7) % 500) * 0.9e-6, 0, 0), point3d(5, 5, 0)}; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VScaledPart size;
        std::vector<VPolyline *> lines;
        for (int k = 0; k < 500; ++k) {
            std::vector<point3d> p = c.line(k);
            lines.push_back(new VPolyline(6, static_cast<int>(p.size()), p.data()));
            size.lines.append(lines.back());
        }
        std::vector<VPolyline *> want = kept_one_by_one(lines);
        remove_duplicate_lines(&size);
        EXPECT_EQ(lines_left(size), want);
    }
}

}  // namespace
