// Model building and clean-up of the importers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "importer_framework.h"
#include "log_capture.h"

namespace {

point3d_array *chain(std::initializer_list<point3d> points)
{
    point3d_array *c = new point3d_array(static_cast<int>(points.size()));
    int i = 0;
    for (const point3d &p : points)
        c->points[i++] = p;
    return c;
}

point3d_array *square(double x, double y, double side, bool clockwise = false, int start = 0)
{
    std::vector<point3d> p = {point3d(x, y, 0), point3d(x + side, y, 0), point3d(x + side, y + side, 0),
                              point3d(x, y + side, 0)};
    if (clockwise)
        std::reverse(p.begin(), p.end());
    std::rotate(p.begin(), p.begin() + start, p.end());
    p.push_back(p.front());
    return new point3d_array(static_cast<int>(p.size()), p.data());
}

struct Chains {
    col_list list{0};
    ~Chains()
    {
        while (list.count)
            delete static_cast<point3d_array *>(list.removeNode(list.first));
    }
    point3d_array *at(int i)
    {
        col_node *n = list.first;
        while (i-- > 0)
            n = n->next;
        return static_cast<point3d_array *>(n->data);
    }
};

struct Model {
    VModel *model = new_model("REF");
    ~Model()
    {
        while (model->parts.count)
            delete static_cast<VPart *>(model->parts.removeNode(model->parts.first));
        delete model;
    }
};

std::vector<double> sizes_of(VPart *part)
{
    std::vector<double> out;
    col_node *n = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, n = n->next)
        out.push_back(static_cast<VScaledPart *>(n->data)->size);
    return out;
}

TEST(ModelBuilding, NewModelAndSizes)
{
    Model m;
    EXPECT_STREQ(m.model->reference, "REF");
    EXPECT_EQ(m.model->base_size, -1.0);
    ASSERT_TRUE(m.model->props);
    m.model->setReference(nullptr);
    EXPECT_EQ(m.model->reference, nullptr);

    for (int i = 0; i < 3; ++i)
        add_scaled_part(m.model, "P", 40, 2);
    ASSERT_EQ(m.model->parts.count, 1);
    VPart *part = static_cast<VPart *>(m.model->parts.first->data);
    std::vector<double> sizes = sizes_of(part);
    ASSERT_EQ(sizes.size(), 3u);
    EXPECT_DOUBLE_EQ(sizes[1], 40.001);
    EXPECT_DOUBLE_EQ(sizes[2], 40.002);
    EXPECT_STREQ(part->type, "*");
    EXPECT_EQ(part->mult, 2);
    EXPECT_EQ(part->scaledPartOfSize(40), part->scaled.first->data);
    EXPECT_EQ(part->scaledPartOfSize(41), nullptr);

    struct Case {
        std::vector<double> sizes;
        double base;
    } cases[] = {{{-1, 38, 36}, 36}, {{38, -1}, 38}, {{0, 5}, 0}};
    for (const Case &c : cases) {
        Model n;
        for (double s : c.sizes)
            add_scaled_part(n.model, "X", s, 1);
        EXPECT_EQ(n.model->base_size, c.base);
    }

    Model names;
    add_scaled_part(names.model, "A|B", 38, 1);
    add_scaled_part(names.model, "A|B", 39, 1);
    add_scaled_part(names.model, "A|B<C", 39, 1);
    ASSERT_EQ(names.model->parts.count, 2) << "\"A|B\" is one part stored as A_B";
    VPart *ab = static_cast<VPart *>(names.model->parts.first->data);
    EXPECT_STREQ(ab->name, "A_B");
    EXPECT_EQ(sizes_of(ab), (std::vector<double>{38, 39}));
    EXPECT_STREQ(static_cast<VPart *>(names.model->parts.first->next->data)->name, "A_B_C");
}

TEST(ModelBuilding, UnscaledPlaceholders)
{
    Model m;
    LogCapture log;
    VPart *a = add_unscaled_part(m.model, "U", 1);
    VPart *b = add_unscaled_part(m.model, "U", 1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(m.model->parts.count, 1);
    EXPECT_EQ(sizes_of(a), (std::vector<double>{-1, -2}));
    EXPECT_EQ(log.count("Warning: Duplicated unscaled-part names !\n"), 1u);
}

TEST(ModelBuilding, ClosingAndJoining)
{
    // Four segments of a square with gaps of 0.3 at the corners: one
    // closed chain.
    {
        Chains c;
        c.list.append(chain({point3d(0.3, 0, 0), point3d(10, 0, 0)}));
        c.list.append(chain({point3d(10, 10, 0), point3d(0.3, 10, 0)}));
        c.list.append(chain({point3d(10, 0.3, 0), point3d(10, 9.7, 0)}));
        c.list.append(chain({point3d(0, 9.7, 0), point3d(0, 0.3, 0)}));
        clean_quality_lines(&c.list, false, false, false);
        ASSERT_EQ(c.list.count, 1);
        point3d_array *closed = c.at(0);
        EXPECT_LT(distance2(closed->points[0], closed->points[closed->count - 1]), 0.5);
    }
    // Quality chains whose ends are 0.6 apart stay apart; dropped unless
    // keep-open.
    for (bool keep_open : {false, true}) {
        Chains c;
        c.list.append(chain({point3d(0, 0, 0), point3d(10, 0, 0)}));
        c.list.append(chain({point3d(10.6, 0, 0), point3d(20, 0, 0)}));
        LogCapture log;
        clean_quality_lines(&c.list, true, false, keep_open);
        EXPECT_EQ(c.list.count, keep_open ? 2 : 0);
        EXPECT_EQ(log.count("Warning: Removing an open quality line with 2 points.\n"), keep_open ? 0u : 2u);
    }
}

// Contours cut into many segments, shuffled and some reversed, join back
// into one closed chain each, whatever the order the ends are met in.
TEST(ModelBuilding, ShuffledSegmentsJoinIntoTheirContours)
{
    const int segments = 300;
    const double radii[] = {100, 102, 104};
    Chains c;
    std::vector<point3d_array *> pieces;
    for (double r : radii)
        for (int i = 0; i < segments; ++i) {
            double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
            point3d p0(r * std::cos(a0), r * std::sin(a0), 0), p1(r * std::cos(a1), r * std::sin(a1), 0);
            pieces.push_back(i % 3 == 0 ? chain({p1, p0}) : chain({p0, p1}));
        }
    unsigned seed = 12345;
    for (size_t i = pieces.size(); i > 1; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(pieces[i - 1], pieces[(seed >> 8) % i]);
    }
    for (point3d_array *piece : pieces)
        c.list.append(piece);
    clean_quality_lines(&c.list, false, false, false);
    ASSERT_EQ(c.list.count, 3);
    std::vector<double> found;
    for (int k = 0; k < 3; ++k) {
        point3d_array *contour = c.at(k);
        EXPECT_EQ(contour->count, segments + 1);
        EXPECT_LT(distance2(contour->points[0], contour->points[contour->count - 1]), 1e-9);
        for (int i = 0; i < contour->count; ++i)
            EXPECT_NEAR(length2(contour->points[i]), length2(contour->points[0]), 1e-9);
        found.push_back(std::round(length2(contour->points[0])));
    }
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<double>{100, 102, 104}));
}

// Two segments whose facing ends are just within the close gap join
// wherever the ends lie: on either side of a whole or half unit, at
// negative coordinates, far from the origin, the gap along x, along y or
// on the diagonal.  The ends are looked up in a grid: none may be missed.
TEST(ModelBuilding, EndsWithinTheGapJoinWhereverTheyLie)
{
    const double places[] = {0, 0.001, 0.249, 0.25, 0.499, 0.5, 0.501, 0.75, 0.999, 1, -0.001, -0.5, -0.999,
                             -1, 12345.999, -98765.501, 1e9 + 0.5};
    const point3d gaps[] = {point3d(0.49, 0, 0), point3d(-0.49, 0, 0), point3d(0, 0.49, 0), point3d(0, -0.49, 0),
                            point3d(0.34, 0.34, 0), point3d(-0.34, 0.34, 0), point3d(0.34, -0.34, 0),
                            point3d(-0.34, -0.34, 0)};
    for (double x : places)
        for (double y : {places[1], places[6], places[8], places[11]})
            for (const point3d &gap : gaps) {
                SCOPED_TRACE(testing::Message() << "end at (" << x << ", " << y << "), gap (" << gap.x << ", "
                                                << gap.y << ")");
                point3d end(x, y, 0), other = end + gap;
                Chains c;
                c.list.append(chain({end - gap * 20, end}));
                c.list.append(chain({other, other + gap * 20}));
                clean_quality_lines(&c.list, false, false, false);
                ASSERT_EQ(c.list.count, 1);
                EXPECT_EQ(c.at(0)->count, 4);
            }
}

// Circles cut into short segments, shuffled and some reversed: a chain of
// them comes near its own start long before it has come round, and closes
// only when nothing continues it.  Fine outlines (0.21 mm and 0.04 mm
// segments) and a 1 mm drill hole each close whole.
TEST(ModelBuilding, ShortSegmentsCloseOnlyWhenTheyComeRound)
{
    struct Case {
        const char *what;
        double radius;
        int segments;
        bool quality;
    } cases[] = {
        {"radius 1000, 0.21 mm segments", 1000, 30000, false},
        {"radius 1000, 0.21 mm quality segments", 1000, 30000, true},
        {"radius 10, 0.04 mm segments", 10, 1500, false},
        {"1 mm drill hole", 0.5, 24, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<point3d_array *> pieces;
        for (int i = 0; i < k.segments; ++i) {
            double a0 = 2 * M_PI * i / k.segments, a1 = 2 * M_PI * (i + 1) / k.segments;
            point3d p0(k.radius * std::cos(a0), k.radius * std::sin(a0), 0);
            point3d p1(k.radius * std::cos(a1), k.radius * std::sin(a1), 0);
            pieces.push_back(i % 5 == 0 ? chain({p1, p0}) : chain({p0, p1}));
        }
        unsigned seed = 4242;
        for (size_t i = pieces.size(); i > 1; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(pieces[i - 1], pieces[(seed >> 8) % i]);
        }
        Chains c;
        for (point3d_array *piece : pieces)
            c.list.append(piece);
        clean_quality_lines(&c.list, k.quality, false, false);
        ASSERT_EQ(c.list.count, 1);
        point3d_array *contour = c.at(0);
        EXPECT_EQ(contour->count, k.segments + 1);
        EXPECT_LT(distance2(contour->points[0], contour->points[contour->count - 1]), 1e-9);
        double polygon = k.segments / 2.0 * k.radius * k.radius * std::sin(2 * M_PI / k.segments);
        EXPECT_NEAR(std::fabs(signed_area(contour->count, contour->points)), polygon, 1e-6 * polygon);
    }
}

// A chain whose ends have met closes although a line leaves from where
// they met; a chain near its start with a continuation nearer than its
// start goes on.
TEST(ModelBuilding, AClosedChainLeavesALineAtItsStart)
{
    Chains c;
    c.list.append(chain({point3d(0, 0, 0), point3d(10, 0, 0)}));
    c.list.append(chain({point3d(10, 0, 0), point3d(10, 10, 0)}));
    c.list.append(chain({point3d(10, 10, 0), point3d(0, 10, 0)}));
    c.list.append(chain({point3d(0, 10, 0), point3d(0, 0, 0)}));
    c.list.append(chain({point3d(0, 0, 0), point3d(-5, -5, 0)}));  // out of the corner at 45 degrees
    clean_quality_lines(&c.list, true, false, true);
    ASSERT_EQ(c.list.count, 2);
    EXPECT_EQ(c.at(0)->count, 5);
    EXPECT_NEAR(std::fabs(signed_area(c.at(0)->count, c.at(0)->points)), 100, 1e-9);
    EXPECT_EQ(c.at(1)->count, 2);

    // Three segments of 0.2 bent back on themselves: the first two end
    // 0.3 from their start, the third continues them.
    Chains d;
    d.list.append(chain({point3d(0, 0, 0), point3d(0.2, 0, 0)}));
    d.list.append(chain({point3d(0.2, 0, 0), point3d(0.3, 0.17, 0)}));
    d.list.append(chain({point3d(0.3, 0.17, 0), point3d(2, 2, 0)}));
    clean_quality_lines(&d.list, false, false, false);
    ASSERT_EQ(d.list.count, 1);
    EXPECT_EQ(d.at(0)->count, 4) << "one open chain of the three";
}

TEST(ModelBuilding, JoinPrefersStraightCutsAndSquareQualities)
{
    for (bool quality : {false, true}) {
        Chains c;
        c.list.append(chain({point3d(-10, 0, 0), point3d(0, 0, 0)}));
        c.list.append(chain({point3d(0, 0.05, 0), point3d(0, 10, 0)}));  // a right angle
        c.list.append(chain({point3d(0.05, 0, 0), point3d(10, 0, 0)}));  // straight on
        clean_quality_lines(&c.list, quality, false, true);
        ASSERT_EQ(c.list.count, 2);
        point3d_array *joined = c.at(0)->count == 4 ? c.at(0) : c.at(1);
        ASSERT_EQ(joined->count, 4);
        point3d far = quality ? point3d(0, 10, 0) : point3d(10, 0, 0);
        EXPECT_TRUE(points_equal(joined->points[0], far) || points_equal(joined->points[3], far)) << quality;
    }
    // An end segment without plane length has no preference: the nearer
    // candidate wins, nothing is NaN.
    Chains c;
    c.list.append(chain({point3d(-10, 0, 0), point3d(0, 0, 0), point3d(0, 0, 5)}));
    c.list.append(chain({point3d(0, 0.3, 5), point3d(0, 10, 5)}));
    c.list.append(chain({point3d(0.05, 0, 5), point3d(10, 0, 5)}));
    clean_quality_lines(&c.list, false, false, false);
    ASSERT_EQ(c.list.count, 2);
    point3d_array *joined = c.at(0)->count > 2 ? c.at(0) : c.at(1);
    EXPECT_TRUE(points_equal(joined->points[joined->count - 1], point3d(10, 0, 5)) ||
                points_equal(joined->points[0], point3d(10, 0, 5)));
}

TEST(ModelBuilding, AreasAndRepeatedContours)
{
    {
        Chains c;
        c.list.append(chain({point3d(0, 0, 0), point3d(1.5, 0, 0), point3d(1.5, 1, 0), point3d(0, 1, 0),
                             point3d(0, 0, 0)}));
        c.list.append(chain({point3d(5, 0, 0), point3d(7, 0, 0), point3d(7, 1, 0), point3d(5, 1, 0),
                             point3d(5, 0, 0)}));
        LogCapture log;
        clean_quality_lines(&c.list, true, false, false);
        ASSERT_EQ(c.list.count, 1) << "area 1.5 goes, 2.0 stays";
        EXPECT_EQ(c.at(0)->points[0].x, 5);
        EXPECT_EQ(log.count("Warning: Removing quality area = 1.5\n"), 1u);
    }
    {
        Chains c;
        c.list.append(square(0, 0, 10));
        c.list.append(square(0, 0, 10, true, 2));
        LogCapture log;
        clean_quality_lines(&c.list, false, true, false);
        ASSERT_EQ(c.list.count, 1);
        EXPECT_EQ(log.count("Warning: Removing a repeated line !\n"), 1u);
        point3d_array *kept = c.at(0);
        EXPECT_TRUE(points_equal(kept->points[0], point3d(0, 0, 0)));
        EXPECT_GT(signed_area(kept->count, kept->points), 0);
    }
}

// Repeated closed chains among others of the same and of other point
// counts: each repeat goes, whatever way round and from wherever it was
// drawn; the rest keep their order and the list has only them.
TEST(ModelBuilding, RepeatedChainsGoAndTheRestKeepTheirOrder)
{
    Chains c;
    c.list.append(square(0, 0, 10));                    // kept
    c.list.append(square(20, 0, 10));                   // kept: same count, elsewhere
    c.list.append(square(0, 0, 10, true, 2));           // a repeat of the first
    c.list.append(chain({point3d(50, 0, 0), point3d(60, 0, 0), point3d(55, 8, 0), point3d(50, 0, 0)}));  // kept
    c.list.append(square(20, 0, 10, false, 3));         // a repeat of the second
    c.list.append(square(0, 0, 10, false, 1));          // the first again
    c.list.append(square(40, 40, 5));                   // kept
    LogCapture log;
    clean_quality_lines(&c.list, false, true, false);
    ASSERT_EQ(c.list.count, 4);
    EXPECT_EQ(log.count("Warning: Removing a repeated line !\n"), 3u);
    const double first_x[] = {0, 20, 50, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(c.at(i)->points[0].x, first_x[i]) << i;
    EXPECT_EQ(c.at(2)->count, 4);
    EXPECT_EQ(c.list.cursor, c.list.first);
    EXPECT_EQ(c.list.first->prev->next, c.list.first) << "the ring is whole";
}

// The joining of open chains as written out: each chain in turn takes the
// best end of every other chain left, scanned in order, until nothing
// continues it or it closes; a nearer end wins whatever its direction when
// it is nearer by more than the join margin.  Only for small lists.
// With short_margin, the margin is at most half the end segment the other
// chain brings (so that a line of steps shorter than the margin joins step
// to step); without it, the margin as it was.
std::vector<std::vector<point3d>> joined_as_written(const std::vector<std::vector<point3d>> &input,
                                                    bool quality = false, bool short_margin = false)
{
    std::vector<std::unique_ptr<point3d_array>> open;
    std::vector<std::vector<point3d>> closed;
    // Chains closed as they come (more than two points, the ends within the
    // gap; a single point of a cut line) go first, in order.
    for (const auto &c : input) {
        if ((!quality && c.size() == 1) || (c.size() > 2 && distance2(c.back(), c.front()) < IMPORT_CLOSE_GAP))
            closed.push_back(c);
        else
            open.emplace_back(new point3d_array(static_cast<int>(c.size()), c.data()));
    }
    for (size_t i = 0; i < open.size(); ++i) {
        if (!open[i])
            continue;
        for (;;) {
            point3d_array &self = *open[i];
            const int n = self.count;
            double best_d = IMPORT_CLOSE_GAP, best_m = 2, nearest = HUGE_VAL;
            int best = -1;
            for (size_t c = 0; c < open.size(); ++c) {
                if (c == i || !open[c])
                    continue;
                const point3d_array &o = *open[c];
                const int m = o.count;
                for (int k = 0; k < 4; ++k) {
                    bool self_end = k >= 2, other_end = (k & 1) != 0;
                    point3d a = self_end ? self.points[n - 1] : self.points[0];
                    point3d b = other_end ? o.points[m - 1] : o.points[0];
                    point3d u = self_end ? self.points[n - 1] - self.points[n - 2] : self.points[0] - self.points[1];
                    point3d v = other_end ? o.points[m - 2] - o.points[m - 1] : o.points[1] - o.points[0];
                    double d = distance2(a, b);
                    nearest = std::min(nearest, d);
                    double lu = length2(u), lv = length2(v);
                    double measure = lu > 0 && lv > 0 ? std::fabs(dot3(u, v)) / (lu * lv) : 2;
                    if (!quality && measure != 2)
                        measure = -measure;
                    double margin = short_margin && lv > 0 ? std::min(IMPORT_JOIN_MARGIN, 0.5 * lv) : IMPORT_JOIN_MARGIN;
                    if (d < best_d - margin || (d <= best_d && measure < best_m)) {
                        best_d = d;
                        best_m = measure;
                        best = static_cast<int>(c);
                    }
                }
            }
            if (n > 2) {
                double own = distance2(self.points[n - 1], self.points[0]);
                if (own < IMPORT_CLOSE_GAP && (best < 0 || !(nearest < own - IMPORT_EQUAL_TOLERANCE))) {
                    closed.emplace_back(self.points, self.points + n);
                    open[i].reset();
                    break;
                }
            }
            if (best < 0 || !self.joinNearestEnds(*open[static_cast<size_t>(best)], IMPORT_CLOSE_GAP))
                break;
            open[static_cast<size_t>(best)].reset();
        }
    }
    for (auto &c : open)
        if (c)
            closed.emplace_back(c->points, c->points + c->count);
    return closed;
}

// The chains cleaned (not normalised; quality lines kept open) against the
// chain-by-chain scan: the same chains, point for point, in the same order
// (the closed ones first, in the order they closed).  The chains left go to
// *left.
::testing::AssertionResult cleaned_as_written(const std::vector<std::vector<point3d>> &chains, bool quality,
                                              bool short_margin, int *left = nullptr)
{
    std::vector<std::vector<point3d>> want = joined_as_written(chains, quality, short_margin);
    if (quality)
        want.erase(std::remove_if(want.begin(), want.end(),
                                  [](const std::vector<point3d> &c) {
                                      return c.size() > 2 && distance2(c.back(), c.front()) < IMPORT_CLOSE_GAP &&
                                             std::fabs(signed_area(static_cast<int>(c.size()), c.data())) <
                                                 IMPORT_SMALLEST_AREA;
                                  }),
                   want.end());
    Chains got;
    for (const auto &chain_points : chains)
        got.list.append(new point3d_array(static_cast<int>(chain_points.size()), chain_points.data()));
    LogCapture log;
    clean_quality_lines(&got.list, quality, false, true);
    if (left)
        *left = got.list.count;
    if (got.list.count != static_cast<int>(want.size()))
        return ::testing::AssertionFailure() << got.list.count << " chains, not " << want.size();
    for (int k = 0; k < got.list.count; ++k) {
        const point3d_array *g = got.at(k);
        const std::vector<point3d> &w = want[static_cast<size_t>(k)];
        if (g->count != static_cast<int>(w.size()))
            return ::testing::AssertionFailure() << "chain " << k << ": " << g->count << " points, not " << w.size();
        for (int i = 0; i < g->count; ++i)
            if (!(g->points[i].x == w[static_cast<size_t>(i)].x && g->points[i].y == w[static_cast<size_t>(i)].y &&
                  g->points[i].z == w[static_cast<size_t>(i)].z))
                return ::testing::AssertionFailure() << "chain " << k << " point " << i;
    }
    return ::testing::AssertionSuccess();
}

// Many chains alike at their ends (copies of one line, copies drawn the
// other way, copies that differ only inside) among others: the cleaning
// joins them as the chain-by-chain scan does, and the work it counts grows
// with the number of chains, not with its square.
TEST(ModelBuilding, ManyChainsWithTheSameEndsJoinAsOneByOne)
{
    auto copies = [](std::vector<point3d> line, int n, bool alternate) {
        std::vector<std::vector<point3d>> out;
        for (int k = 0; k < n; ++k) {
            out.push_back(line);
            if (alternate && k % 2)
                std::reverse(out.back().begin(), out.back().end());
        }
        return out;
    };
    const std::vector<point3d> straight = {point3d(0, 0, 0), point3d(10, 0, 0)};
    const std::vector<point3d> bent = {point3d(0, 0, 0), point3d(5, 3, 0), point3d(10, 0, 0)};
    const std::vector<point3d> dented = {point3d(0, 0, 0), point3d(5, -2, 0), point3d(10, 0, 0)};
    struct Case {
        const char *what;
        std::vector<std::vector<point3d>> chains;
    } cases[] = {
        {"copies of one segment", copies(straight, 41, false)},
        {"copies drawn both ways", copies(straight, 40, true)},
        {"copies of two lines between the same ends", [&] {
             auto a = copies(bent, 7, false), b = copies(dented, 6, true);
             a.insert(a.begin() + 3, b.begin(), b.end());
             return a;
         }()},
        {"copies among a path of segments and a spur", [&] {
             auto a = copies(straight, 9, true);
             a.push_back({point3d(10, 0, 0), point3d(20, 0.2, 0)});
             a.push_back({point3d(20, 0.2, 0), point3d(30, 0, 0)});
             a.insert(a.begin() + 2, {point3d(-10, 1, 0), point3d(0.1, 0.1, 0)});
             a.push_back({point3d(10.2, 0, 0), point3d(15, 5, 0)});
             return a;
         }()},
        // A path comes to the copies' last ends first: each copy that takes
        // the place of one joined away is found there as well as at its
        // first end.
        // (The copies differ inside, so that the order they are joined in
        // shows, and a worse continuation waits at their ends.)
        {"copies reached from their last ends", [&] {
             std::vector<std::vector<point3d>> a = {{point3d(-5, 8, 0), point3d(10, 0, 0)}};
             for (int k = 0; k < 6; ++k)
                 a.push_back({point3d(0, 0, 0), point3d(2, 1, 0), point3d(5, 3 + 0.2 * k, 0), point3d(8, 1, 0),
                              point3d(10, 0, 0)});
             a.push_back({point3d(10, 0, 0), point3d(15, -9, 0)});
             return a;
         }()},
        {"copies drawn backwards reached from their last ends", [&] {
             std::vector<std::vector<point3d>> a = {{point3d(-5, 8, 0), point3d(0, 0, 0)}};
             for (int k = 0; k < 5; ++k)
                 a.push_back({point3d(10, 0, 0), point3d(8, 1, 0), point3d(5, 3 + 0.2 * k, 0), point3d(2, 1, 0),
                              point3d(0, 0, 0)});
             a.push_back({point3d(0, 0, 0), point3d(-3, -9, 0)});
             return a;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(cleaned_as_written(c.chains, false, false));
    }
    // 4,000 copies of one segment: the work counted stays within a few
    // units a chain (all of them looked at by each would be millions).
    for (bool normalise : {false, true}) {
        Chains many;
        for (int k = 0; k < 4000; ++k)
            many.list.append(new point3d_array(2, straight.data()));
        const long plenty = 1L << 40;
        long left = plenty;
        LogCapture log;
        clean_quality_lines(&many.list, false, normalise, false, &left);
        EXPECT_LT(plenty - left, 100L * 4000) << normalise;
        EXPECT_EQ(many.list.count, normalise ? 1 : 2000);
        log_repeated_counts();
        if (normalise) {
            EXPECT_EQ(log.count("Warning: Removing a repeated line !\n"), static_cast<size_t>(LOG_REPEATED_MOST));
            EXPECT_EQ(log.count("Warning: 1969 more warnings like \"Warning: Removing a repeated line !\" not written\n"),
                      1u);
        }
    }
}

// Many distinct closed chains of one point count: each is compared only
// with those that start where it starts, and the repeats among them still
// go.
TEST(ModelBuilding, RepeatedChainsAmongManyOfOneCount)
{
    Chains c;
    const int n = 3000;
    for (int k = 0; k < n; ++k)
        c.list.append(square(20.0 * (k % 60), 20.0 * (k / 60), 10));
    for (int k = 0; k < n; k += 7)
        c.list.append(square(20.0 * (k % 60), 20.0 * (k / 60), 10, true, k % 4));
    const long plenty = 1L << 40;
    long left = plenty;
    LogCapture log;
    clean_quality_lines(&c.list, false, true, false, &left);
    log_repeated_counts();
    ASSERT_EQ(c.list.count, n);
    for (int k = 0; k < n; k += 499) {
        EXPECT_EQ(c.at(k)->points[0].x, 20.0 * (k % 60)) << k;
        EXPECT_EQ(c.at(k)->points[0].y, 20.0 * (k / 60)) << k;
    }
    EXPECT_LT(plenty - left, 100L * n) << "not every pair of chains compared";
}

// Once the work given is spent the cleaning stops where it is: every chain
// is still in the list, none lost or freed twice.
TEST(ModelBuilding, CleaningStopsWhenItsWorkIsSpent)
{
    Chains c;
    for (int k = 0; k < 200; ++k)
        c.list.append(chain({point3d(k, 0, 0), point3d(k + 1, 0, 0)}));
    long left = 400;
    clean_quality_lines(&c.list, false, true, false, &left);
    EXPECT_EQ(left, 0);
    int points = 0;
    for (int k = 0; k < c.list.count; ++k)
        points += c.at(k)->count;
    EXPECT_GT(c.list.count, 1) << "joining stopped";
    EXPECT_LT(c.list.count, 200) << "joining began";
    EXPECT_EQ(points, 200 + c.list.count) << "every segment is still there, once";
}

TEST(ModelBuilding, AddLinesKindsAndFilters)
{
    Model m;
    VScaledPart *size = add_scaled_part(m.model, "P", 40, 1);
    // A closed chain of 9 points drawn out and back along a zig-zag.
    Chains c;
    c.list.append(chain({point3d(0, 0, 0), point3d(10, 5, 0), point3d(20, 0, 0), point3d(30, 5, 0),
                         point3d(40, 0, 0), point3d(30, 5.01, 0), point3d(20, 0.01, 0), point3d(10, 5.01, 0),
                         point3d(0, 0, 0)}));
    c.list.append(chain({point3d(0, 100, 0), point3d(5, 100, 0)}));
    col_list *added = add_lines(size, &c.list, false, 3, IMPORT_FILTER_HALVE, false, false);
    EXPECT_EQ(c.list.count, 0) << "the chains are consumed";
    ASSERT_EQ(added->count, 2);
    VPolyline *half = static_cast<VPolyline *>(added->first->data);
    EXPECT_EQ(half->npts, 5);
    EXPECT_FALSE(half->isClosed());
    EXPECT_EQ(half->points[0].x, 40) << "starts at the rightmost vertex";
    EXPECT_EQ(half->layer, 6);
    EXPECT_EQ(half->tool(), 3);
    EXPECT_EQ(size->lines.count, 2);

    // Quality lines: closed ones of area 2 or more stay; open ones only
    // with keep-open.
    c.list.append(square(0, 0, 10));
    c.list.append(chain({point3d(0, 50, 0), point3d(5, 50, 0)}));
    LogCapture log;
    added = add_lines(size, &c.list, true, 3, IMPORT_FILTER_NONE, false, true);
    ASSERT_EQ(added->count, 2);
    EXPECT_EQ(static_cast<VPolyline *>(added->first->data)->layer, -1);
    EXPECT_EQ(static_cast<VPolyline *>(added->first->data)->tool(), 0);
    EXPECT_EQ(size->lines.count, 4);
}

VPolyline *closed_line(int layer, double x, double y, double w, double h)
{
    point3d p[] = {point3d(x, y, 0), point3d(x + w, y, 0), point3d(x + w, y + h, 0), point3d(x, y + h, 0)};
    VPolyline *l = new VPolyline(layer, 4, p);
    l->flags |= LINE_CLOSED_BITS;
    l->area(true);
    return l;
}

TEST(ModelBuilding, SelectOutline)
{
    Model m;
    VScaledPart *size = add_scaled_part(m.model, "P", 40, 1);
    EXPECT_EQ(select_outline(size, false), nullptr);
    VPolyline *outline = closed_line(3, 0, 0, 100, 100);
    VPolyline *inside = closed_line(6, 10, 10, 5, 5);
    VPolyline *crossing = closed_line(6, 95, 50, 10, 1);  // area 10, crosses
    VPolyline *outside = closed_line(6, 200, 0, 5, 5);
    point3d open_pts[] = {point3d(50, 50, 0), point3d(150, 50, 0)};
    VPolyline *open_cut = new VPolyline(6, 2, open_pts);
    for (VPolyline *l : {inside, outline, crossing, outside, open_cut})
        size->lines.append(l);
    LogCapture log;
    EXPECT_EQ(select_outline(size, false), outline);
    EXPECT_EQ(log.text(), "Error: Outside area wasn't in holes layer (3)!\n");
    EXPECT_EQ(outline->layer, -1);
    EXPECT_EQ(outline->flags & 0x7FF, 0x701);
    std::vector<VPolyline *> left;
    col_node *n = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, n = n->next)
        left.push_back(static_cast<VPolyline *>(n->data));
    EXPECT_EQ(left, (std::vector<VPolyline *>{open_cut, inside, outline}));

    scaled_part_to_origin(size, inside);
    EXPECT_EQ(inside->points[0].x, 0);
    EXPECT_EQ(outline->points[0].x, -10);
}

TEST(ModelBuilding, CompareLineAreaNeverOverflows)
{
    VPolyline *small = closed_line(6, 0, 0, 1, 1.5);
    VPolyline *big = closed_line(6, 0, 0, 1e5, 1e4);  // 1e9 mm2
    EXPECT_LT(compare_line_area(small, big), 0);
    EXPECT_GT(compare_line_area(big, small), 0);
    col_list lines(0);
    lines.append(big);
    lines.append(small);
    lines.sort(compare_line_area);
    EXPECT_EQ(lines.first->prev->data, big);
    delete small;
    delete big;
}

TEST(ModelBuilding, TouchingLinesAndMissingSizes)
{
    Model m;
    VScaledPart *size = add_scaled_part(m.model, "P", 38, 1);
    point3d a[] = {point3d(0, 0, 0), point3d(10, 0, 0)};
    point3d b[] = {point3d(10, 10, 0), point3d(10, 0, 0)};
    point3d c[] = {point3d(0, 0, 0), point3d(10, 10, 0)};
    size->lines.append(new VPolyline(6, 2, a));
    size->lines.append(new VPolyline(6, 2, b));
    size->lines.append(new VPolyline(6, 2, c));
    join_touching_lines(size);
    ASSERT_EQ(size->lines.count, 1);
    VPolyline *joined = static_cast<VPolyline *>(size->lines.first->data);
    EXPECT_TRUE(joined->isClosed());

    add_scaled_part(m.model, "Q", 36, 1);
    add_scaled_part(m.model, "Q", 40, 1);
    complete_missing_sizes(m.model);
    VPart *p = static_cast<VPart *>(m.model->parts.first->data);
    VPart *q = static_cast<VPart *>(m.model->parts.first->next->data);
    EXPECT_EQ(sizes_of(p), (std::vector<double>{38, 36, 40}));
    EXPECT_EQ(sizes_of(q), (std::vector<double>{36, 40, 38}));
    EXPECT_EQ(p->scaledPartOfSize(40)->lines.count, 1) << "copies of the nearest size's lines";
}

TEST(ModelBuilding, TextAfterLabel)
{
    const std::string xml = "<r><t string=\"SIZE:\" x=\"10\" y=\"0\"/><t string=\"SIZE:\" x=\"50\" y=\"0\"/>"
                            "<t string=\"38\" x=\"12\" y=\"0\"/><t string=\"far\" x=\"30\" y=\"0\"/>"
                            "<t string=\"left\" x=\"5\" y=\"0\"/></r>";
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
    std::vector<xmlNodePtr> texts;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next)
        texts.push_back(n);
    EXPECT_STREQ(text_after_label(texts, "SIZE:"), "38");
    EXPECT_EQ(text_after_label(texts, "NONE"), nullptr);
    xmlFreeDoc(doc);
}

// ------------------------------------------------------------ one by one
//
// The sizes, joins and kept lines of the indexed operations are those of
// the plain one-by-one forms below, on inputs made to hit their edges.

// A size raised by 0.001 while the part has it, at most a million times.
double raised_one_by_one(const std::vector<double> &taken, double size)
{
    for (int guard = 0; std::find(taken.begin(), taken.end(), size) != taken.end() && guard < 1000000; ++guard)
        size += 0.001;
    return size;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ModelBuilding, RaisedSizesAsOneRaiseAtATime)
{
    // Asks from a few sizes, some of them on the raise chains of others
    // (40 + 0.001 is not 40.001), with sizes taken out between them.
    const double asked[] = {40, 40.001, 40 + 0.001, 40 + 0.001 + 0.001, 39.999, 0, -0.0, 41};
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Model m;
        std::vector<double> want;
        for (int k = 0; k < 150; ++k) {
            VPart *part = m.model->parts.count ? static_cast<VPart *>(m.model->parts.first->data) : nullptr;
            if (part && part->scaled.count > 1 && next(9) == 0) {
                // A size taken out (as duplicates are) and deleted.
                int at = static_cast<int>(next(static_cast<unsigned>(part->scaled.count)));
                col_node *node = part->scaled.first;
                for (int i = 0; i < at; ++i)
                    node = node->next;
                delete static_cast<VScaledPart *>(part->scaled.removeNode(node));
                want.erase(want.begin() + at);
                continue;
            }
            double size = asked[next(sizeof asked / sizeof asked[0])];
            want.push_back(raised_one_by_one(want, size));
            VScaledPart *made = add_scaled_part(m.model, "P", size, 1);
            ASSERT_TRUE(same_bits(made->size, want.back())) << k << ": " << made->size << " " << want.back();
        }
        std::vector<double> got = sizes_of(static_cast<VPart *>(m.model->parts.first->data));
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same_bits(got[i], want[i])) << i;
    }
    // A size that 0.001 no longer moves stays as it is; NaN is never taken.
    Model big;
    EXPECT_EQ(add_scaled_part(big.model, "B", 1e20, 1)->size, 1e20);
    EXPECT_EQ(add_scaled_part(big.model, "B", 1e20, 1)->size, 1e20);
    EXPECT_TRUE(std::isnan(add_scaled_part(big.model, "B", NAN, 1)->size));
    EXPECT_TRUE(std::isnan(add_scaled_part(big.model, "B", NAN, 1)->size));
    // Sizes added to the part elsewhere (a reader's own) count as taken.
    VPart *b = static_cast<VPart *>(big.model->parts.first->data);
    VScaledPart *own = new VScaledPart;
    own->size = 7;
    own->parent = b;
    b->scaled.append(own);
    EXPECT_EQ(add_scaled_part(big.model, "B", 7, 1)->size, 7 + 0.001);
}

// The joining of touching lines as it was written first: each open line in
// turn looks through all the others, first to last, after every join.
void join_touching_one_by_one(VScaledPart *size)
{
    std::vector<VPolyline *> closed, open;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->npts < 3)
            line->flags &= ~LINE_CLOSED_BITS;
        if (line->isClosed())
            closed.push_back(line);
        else
            open.push_back(line);
    }
    std::vector<VPolyline *> joined;
    while (!open.empty()) {
        VPolyline *line = open.front();
        open.erase(open.begin());
        bool again = true;
        while (again && line->npts > 0) {
            again = false;
            for (size_t k = 0; k < open.size(); ++k) {
                VPolyline *other = open[k];
                if (other->npts <= 0)
                    continue;
                const point3d &start = line->points[0], &end = line->points[line->npts - 1];
                const point3d &o_start = other->points[0], &o_end = other->points[other->npts - 1];
                if (points_equal(end, o_start)) {
                    line->appendPoints(other);
                } else if (points_equal(end, o_end)) {
                    other->reverse();
                    line->appendPoints(other);
                } else if (points_equal(start, o_start)) {
                    other->reverse();
                    line->prependPoints(other);
                } else if (points_equal(start, o_end)) {
                    line->prependPoints(other);
                } else {
                    continue;
                }
                open.erase(open.begin() + static_cast<long>(k));
                delete other;
                again = true;
                break;
            }
        }
        remove_close_points(line->npts, line->points, false, IMPORT_CLOSE_POINT_DISTANCE);
        simplify_points(line->npts, line->points, 1e-6, IMPORT_TURN_LIMIT);
        if (line->npts > 1 && points_equal(line->points[line->npts - 1], line->points[0]))
            line->flags |= LINE_CLOSED_BITS;
        line->area(true);
        joined.push_back(line);
    }
    size->lines.clear();
    for (VPolyline *line : closed)
        size->lines.append(line);
    for (VPolyline *line : joined)
        size->lines.append(line);
}

// Lines between a few places, with ends on them exactly, within the
// tolerance but not the same bits (in x, y or z), or just beyond it; some
// drawn backwards, some closed, a few single points and empty lines.
struct LinesOfAFewPlaces {
    unsigned seed;
    explicit LinesOfAFewPlaces(unsigned s) : seed(s) {}
    unsigned next(unsigned n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
    point3d place(int places)
    {
        int k = static_cast<int>(next(static_cast<unsigned>(places)));
        // Some places on halves and quarters of small powers of two, where a
        // grid of such cells would part points that are equal.
        const double edges[] = {0, 0x1p-15, 0x1p-20, 3 * 0x1p-15, -0x1p-15};
        const double edge = edges[k % 5];
        point3d p(k % 3 * 7.0 + edge, k / 3 * 5.0 - (k % 2 ? edge : 0), k % 2 ? 1.0 + edge : 0.0);
        switch (next(8)) {
        case 0: p.x += 3e-7; break;
        case 1: p.y -= 4e-7; break;
        case 2: p.z += 2e-7; p.x -= 2e-7; break;
        case 3: p.x += 1.2e-6; break;
        default: break;
        }
        return p;
    }
    std::vector<std::vector<point3d>> lines(int n, int places)
    {
        std::vector<std::vector<point3d>> out;
        for (int k = 0; k < n; ++k) {
            std::vector<point3d> l;
            unsigned kind = next(20);
            if (kind == 0)
                out.push_back(l);  // empty
            if (kind == 0)
                continue;
            l.push_back(place(places));
            if (kind > 1) {
                int middle = static_cast<int>(next(3));
                for (int i = 0; i < middle; ++i)
                    l.push_back(point3d(100 + next(50), 100 + next(50), 0));
                l.push_back(place(places));
            }
            if (next(2))
                std::reverse(l.begin(), l.end());
            out.push_back(l);
        }
        return out;
    }
};

void fill(VScaledPart *size, const std::vector<std::vector<point3d>> &lines, unsigned closed_seed)
{
    for (const std::vector<point3d> &l : lines) {
        VPolyline *line = new VPolyline(6, static_cast<int>(l.size()), l.empty() ? nullptr : l.data());
        closed_seed = closed_seed * 1103515245u + 12345u;
        if ((closed_seed >> 16) % 6 == 0)
            line->flags |= LINE_CLOSED_BITS;
        else
            line->flags &= ~LINE_CLOSED_BITS;
        size->lines.append(line);
    }
}

void expect_same_lines(VScaledPart *got, VScaledPart *want)
{
    ASSERT_EQ(got->lines.count, want->lines.count);
    col_node *g = got->lines.first, *w = want->lines.first;
    for (int i = 0; i < got->lines.count; ++i, g = g->next, w = w->next) {
        const VPolyline *a = static_cast<VPolyline *>(g->data), *b = static_cast<VPolyline *>(w->data);
        ASSERT_EQ(a->npts, b->npts) << i;
        EXPECT_EQ(a->flags, b->flags) << i;
        for (int k = 0; k < a->npts; ++k)
            ASSERT_TRUE(same_bits(a->points[k].x, b->points[k].x) && same_bits(a->points[k].y, b->points[k].y) &&
                        same_bits(a->points[k].z, b->points[k].z))
                << i << " " << k;
    }
}

TEST(ModelBuilding, TouchingLinesJoinAsOneByOne)
{
    for (unsigned round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        LinesOfAFewPlaces make(round + 1);
        // Few places: many lines meet at each; more places: fewer joins.
        std::vector<std::vector<point3d>> lines = make.lines(5 + static_cast<int>(round % 60), 2 + round % 12);
        Model m;
        VScaledPart *got = add_scaled_part(m.model, "G", 1, 1), *want = add_scaled_part(m.model, "W", 1, 1);
        fill(got, lines, round);
        fill(want, lines, round);
        join_touching_lines(got);
        join_touching_one_by_one(want);
        expect_same_lines(got, want);
        if (HasFatalFailure())
            return;
    }
}

// Many lines meeting at one point, and a long path of segments given in
// any order: joined as one by one joins them.
TEST(ModelBuilding, StarsAndLongPathsJoinAsOneByOne)
{
    std::vector<std::vector<point3d>> star;
    for (int k = 0; k < 200; ++k) {
        double a = k * 0.031;
        std::vector<point3d> l = {point3d(0, 0, 0), point3d(10 * std::cos(a), 10 * std::sin(a), 0)};
        if (k % 3 == 1)
            std::reverse(l.begin(), l.end());
        star.push_back(l);
    }
    std::vector<std::vector<point3d>> path;
    for (int k = 0; k < 300; ++k) {
        int i = (k * 37) % 300;  // every segment once, out of order
        std::vector<point3d> l = {point3d(i, (i % 2) * 3.0, 0), point3d(i + 1, ((i + 1) % 2) * 3.0, 0)};
        if (k % 2)
            std::reverse(l.begin(), l.end());
        path.push_back(l);
    }
    for (const auto *lines : {&star, &path}) {
        Model m;
        VScaledPart *got = add_scaled_part(m.model, "G", 1, 1), *want = add_scaled_part(m.model, "W", 1, 1);
        fill(got, *lines, 7);
        fill(want, *lines, 7);
        join_touching_lines(got);
        join_touching_one_by_one(want);
        expect_same_lines(got, want);
    }
    Model m;
    VScaledPart *one = add_scaled_part(m.model, "P", 1, 1);
    fill(one, path, 1);
    join_touching_lines(one);
    ASSERT_EQ(one->lines.count, 1) << "the path is one line";
    EXPECT_EQ(static_cast<VPolyline *>(one->lines.first->data)->npts, 301);
}

}  // namespace

namespace {

// A wavy line 120 long drawn as two-point segments of 0.05 to 0.099, each
// shorter than the join margin: its points in order.
std::vector<point3d> fine_wavy_line(unsigned seed)
{
    std::vector<point3d> points;
    double x = 0;
    unsigned r = seed;
    while (x < 120) {
        points.push_back(point3d(x, 10 + 3 * std::sin(x / 4), 0));
        r = r * 1103515245u + 12345u;
        x += 0.05 + 0.049 * ((r >> 16) % 1000) / 1000.0;
    }
    return points;
}

}  // namespace

// The segments of a line listed in order, last first, or shuffled (some
// drawn the other way): the cleaning joins them into the line as drawn,
// whichever way round, with every point once.
TEST(ModelBuilding, SegmentsShorterThanTheMarginJoinInAnyOrder)
{
    const std::vector<point3d> line = fine_wavy_line(7);
    const size_t n = line.size() - 1;
    std::vector<size_t> in_order(n), last_first(n), shuffled(n);
    for (size_t k = 0; k < n; ++k)
        in_order[k] = k, last_first[k] = n - 1 - k, shuffled[k] = k;
    unsigned r = 99;
    for (size_t k = n - 1; k > 0; --k) {
        r = r * 1103515245u + 12345u;
        std::swap(shuffled[k], shuffled[(r >> 8) % (k + 1)]);
    }
    struct Case {
        const char *what;
        const std::vector<size_t> &order;
        bool flip_some;
    } cases[] = {{"in order", in_order, false},
                 {"last first", last_first, false},
                 {"shuffled", shuffled, false},
                 {"shuffled, some drawn the other way", shuffled, true}};
    for (const Case &c : cases)
        for (int kind = 0; kind < 3; ++kind) {
            // Cut lines, cut lines normalised, quality lines kept open.
            const bool quality = kind == 2, normalise = kind == 1;
            SCOPED_TRACE(std::string(c.what) + (normalise ? ", normalised" : quality ? ", quality" : ""));
            Chains chains;
            for (size_t k : c.order) {
                point3d seg[2] = {line[k], line[k + 1]};
                if (c.flip_some && k % 3 == 1)
                    std::swap(seg[0], seg[1]);
                chains.list.append(new point3d_array(2, seg));
            }
            clean_quality_lines(&chains.list, quality, normalise, quality);
            ASSERT_EQ(chains.list.count, 1);
            const point3d_array *got = chains.at(0);
            ASSERT_EQ(got->count, static_cast<int>(line.size()));
            bool forward = got->points[0].x == line.front().x;
            for (int i = 0; i < got->count; ++i) {
                const point3d &w = line[forward ? static_cast<size_t>(i) : line.size() - 1 - static_cast<size_t>(i)];
                ASSERT_TRUE(got->points[i].x == w.x && got->points[i].y == w.y) << i;
            }
        }
}

// Chains whose segments are all longer than the close gap (or without
// length, a point written twice), their ends on a few meeting points
// (exactly, or up to 0.45 off), so that several ends lie
// within the gap of each other: the cleaning joins them as the chain-by-chain
// scan does, cut lines and quality lines alike.
TEST(ModelBuilding, ChainsOfLongSegmentsJoinAsOneByOne)
{
    unsigned r = 12345;
    auto random = [&r](double lo, double hi) {
        r = r * 1103515245u + 12345u;
        return lo + (hi - lo) * ((r >> 8) & 0xffff) / 65535.0;
    };
    int joined = 0;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<point3d> meeting;
        for (int k = 0; k < 8; ++k)
            meeting.push_back(point3d(std::floor(random(0, 4)) * 3, std::floor(random(0, 4)) * 3, 0));
        auto end_at = [&](const point3d &p) {
            if (random(0, 1) < 0.5)
                return p;
            return point3d(p.x + random(-0.3, 0.3), p.y + random(-0.3, 0.3), 0);
        };
        std::vector<std::vector<point3d>> chains;
        for (int c = 0; c < 40; ++c) {
            point3d a = end_at(meeting[static_cast<size_t>(random(0, 7.99))]);
            point3d b = end_at(meeting[static_cast<size_t>(random(0, 7.99))]);
            if (distance2(a, b) < 1.2)
                b = point3d(a.x + 2, a.y + random(-1, 1), 0);
            std::vector<point3d> chain_points = {a};
            if (random(0, 1) < 0.5) {
                point3d mid = (a + b) * 0.5;
                point3d across(-(b.y - a.y), b.x - a.x, 0);
                chain_points.push_back(mid + across * random(-0.4, 0.4));
            }
            chain_points.push_back(b);
            // Some end with a point written twice: an end segment without
            // length, which brings no direction.
            if (random(0, 1) < 0.15)
                chain_points.push_back(b);
            chains.push_back(chain_points);
        }
        for (bool quality : {false, true}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + (quality ? ", quality" : ", cut"));
            int left = 0;
            ASSERT_TRUE(cleaned_as_written(chains, quality, false, &left));
            joined += static_cast<int>(chains.size()) - left;
        }
    }
    EXPECT_GT(joined, 1000) << "the chains meet and join";
}

// Closed copies of more than 32 chains of one point count, each moved by
// just under the equality tolerance from its original so that many of the
// pairs lie on either side of an edge of the grid the search uses: every
// copy goes, as when each chain is compared with all before it.
TEST(ModelBuilding, RepeatsJustWithinTheToleranceAcrossGridCells)
{
    const int n = 120;
    auto moved_square = [](int k, double dx, double dy) {
        point3d_array *c = square(5 + k * 0.37e-6, 20.0 * k, 10);
        for (int i = 0; i < c->count; ++i)
            c->points[i] = c->points[i] + point3d(dx, dy, 0);
        return c;
    };
    const double just_under = 0.95 * IMPORT_EQUAL_TOLERANCE;
    for (int axis = 0; axis < 2; ++axis)
        for (double sign : {1.0, -1.0}) {
            SCOPED_TRACE(std::string(axis ? "y" : "x") + (sign > 0 ? " up" : " down"));
            Chains c;
            for (int k = 0; k < n; ++k)
                c.list.append(moved_square(k, 0, 0));
            for (int k = 0; k < n; ++k)
                c.list.append(moved_square(k, axis ? 0 : sign * just_under, axis ? sign * just_under : 0));
            LogCapture log;
            clean_quality_lines(&c.list, false, true, false);
            log_repeated_counts();
            ASSERT_EQ(c.list.count, n);
            for (int k = 0; k < n; ++k)
                EXPECT_EQ(c.at(k)->points[0].y, 20.0 * k) << k;
        }
}

// Hundreds of two-point lines whose ends crowd one square millimetre, with
// copies among them (alike at their ends) and one line through the crowd
// in fine steps: the cleaning joins them as the chain-by-chain scan does,
// cut lines and quality lines alike, and its work stays far below that of
// looking at every end for every join.
TEST(ModelBuilding, CrowdedEndsJoinAsOneByOne)
{
    unsigned r = 777;
    auto random = [&r](double lo, double hi) {
        r = r * 1103515245u + 12345u;
        return lo + (hi - lo) * ((r >> 8) & 0xffff) / 65535.0;
    };
    std::vector<std::vector<point3d>> chains;
    for (int c = 0; c < 700; ++c) {
        std::vector<point3d> line = {point3d(random(50, 51), random(50, 51), 0), point3d(random(50, 51), random(50, 51), 0)};
        if (c % 41 == 7)
            line.push_back(line.back());  // an end segment without length
        chains.push_back(line);
        if (c % 50 == 0)
            for (int k = 0; k < 3; ++k)
                chains.push_back(k % 2 ? std::vector<point3d>(line.rbegin(), line.rend()) : line);
    }
    for (double x = 49.2; x < 51.8; x += 0.07)
        chains.push_back({point3d(x, 50.5, 0), point3d(x + 0.07, 50.5, 0)});
    for (bool quality : {false, true}) {
        SCOPED_TRACE(quality ? "quality" : "cut");
        EXPECT_TRUE(cleaned_as_written(chains, quality, true));
    }
    // Four times as many lines in the square: the work grows about four
    // times, not sixteen.
    auto work_of_crowd = [&](int lines) {
        Chains crowd;
        for (int c = 0; c < lines; ++c) {
            point3d line[2] = {point3d(random(50, 51), random(50, 51), 0), point3d(random(50, 51), random(50, 51), 0)};
            crowd.list.append(new point3d_array(2, line));
        }
        const long plenty = 1L << 40;
        long left = plenty;
        clean_quality_lines(&crowd.list, false, false, false, &left);
        return plenty - left;
    };
    const long small = work_of_crowd(1000), large = work_of_crowd(4000);
    EXPECT_LT(large, 8 * small) << small << " " << large;
}
