// Grading a part into the sizes of a table along its grading axis, with its
// attachments applied masters first; clearing, refusals, the scaling
// measured between drawn sizes and adaptive grading of the aux lines.
#include <gtest/gtest.h>

#include "cam_support.h"
#include "grading.h"
#include "prefs.h"
#include "size_table.h"

using namespace cam;

namespace {

// Sizes 36 to 38 based on 37: last lengths 353.34, 360, 366.66 and toe-line
// lengths 117.5, 120, 122.5.
VCAMGrading *small_table()
{
    // The caller owns the table. The fields have to be set before generateSizes, which derives the
    // rows from them: (38 - 36) / 1 + 1 gives three, with the base in row 1.
    VCAMGrading *t = new VCAMGrading;
    t->min = 36;
    t->max = 38;
    t->base = 37;
    t->step = 1;
    t->base_last_length = 360;
    t->base_toe_line_length = 120;
    t->last_length_incr = 6.66;
    t->toe_line_incr = 2.5;
    EXPECT_TRUE(t->generateSizes());
    return t;
}

// The axis scaling computed the plain way: along the unit direction u and
// across it about o.
point3d axis_scale(const point3d &p, const point3d &o, const point3d &dir, double sx, double sy)
{
    // The across axis is u turned a quarter to the left, (-u.y, u.x). With o at the origin, dir
    // (0, 20), sx 2 and sy 1, point (3, 4) has along 4 and across -3 and lands on (3, 8). dir must
    // not have length 0.
    point3d u = dir / length2(dir);
    point3d d = p - o;
    double along = d.x * u.x + d.y * u.y;
    double across = -u.y * d.x + u.x * d.y;
    return point3d(o.x + u.x * along * sx - u.y * across * sy, o.y + u.y * along * sx + u.x * across * sy, p.z);
}

// Extent of a line's points along a unit direction.
double extent_along(const VPolyline *l, const point3d &u)
{
    // The bounds start beyond any real coordinate, so the first point sets both. The line needs at
    // least one point for the result to mean anything.
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < l->npts; ++i) {
        double t = l->points[i].x * u.x + l->points[i].y * u.y;
        lo = std::min(lo, t);
        hi = std::max(hi, t);
    }
    return hi - lo;
}

// A shoe-like outline: a long rounded sole shape of 40 points.
VPolyline *shoe_outline()
{
    std::vector<point3d> p;
    for (int i = 0; i < 40; ++i) {
        double t = 2 * M_PI * i / 40;
        // The half width runs from 60 at x 255 down to 30 at x 5, so the two ends differ and a
        // swapped or mirrored axis cannot pass unnoticed.
        double width = 45 + 15 * std::cos(t);  // wider at the toe
        p.push_back({130 + 125 * std::cos(t), 60 + width * std::sin(t)});
    }
    // Repeating the first point closes the outline, which makes 41 vertices out of 40 distinct
    // points.
    p.push_back(p.front());
    return make_line(p, 1);
}

// Owns the table for the length of a test. A failed ASSERT returns from the test body, and the
// destructor still runs then; parts are deleted by the tests themselves.
struct Graded {
    VCAMGrading *table = small_table();
    ~Graded() { delete table; }
};

}  // namespace

TEST(Grading, AxisMatrixScalesAlongAndAcross)
{
    // The direction has length 5, so the matrix must normalise it to (0.6, 0.8). Point (0, 0, 2)
    // then has along -10 and across 5 and goes to (-1, -5.5, 2).
    point3d o(10, 5), dir(3, 4);
    matrix4 m = grading_axis_matrix(o, dir, 1.5, 0.5);
    for (point3d p : {point3d(0, 0, 2), point3d(100, 50), point3d(-7, 33)}) {
        point3d want = axis_scale(p, o, dir, 1.5, 0.5);
        point3d got = matrix4_transform(m, p);
        EXPECT_NEAR(got.x, want.x, 1e-9);
        EXPECT_NEAR(got.y, want.y, 1e-9);
        EXPECT_NEAR(got.z, p.z, 1e-12);
    }
    matrix4 out;
    // x 11 lies 1 from the centre at 10, so the factor 2 puts it at 12.
    grading_axis_matrix(out, o, point3d(0, 0), 2, 1);
    EXPECT_NEAR(matrix4_transform(out, point3d(11, 5)).x, 12, 1e-12) << "no direction: along x";
}

TEST(Grading, PartsScaleBySizeAlongASlantedAxis)
{
    Graded g;
    const point3d origin(10, 5);
    const point3d dir = point3d(std::cos(M_PI / 6), std::sin(M_PI / 6)) * 50;
    for (int shape = 0; shape < 2; ++shape) {
        SCOPED_TRACE(shape == 0 ? "rectangle" : "shoe");
        VPolyline *outline = shape == 0 ? rectangle(0, 0, 250, 100) : shoe_outline();
        VCAMPart *p = part_with({outline, make_line({{40, 40}, {200, 60}}, 3)});
        // The axis is stored as two points and not as a point and a vector, so the end point has
        // the origin added to it.
        p->grading_dir[0] = origin;
        p->grading_dir[1] = origin + dir;
        p->base_spart->ref_text_point = point3d(100, 50);
        ASSERT_TRUE(g.table->gradePart(p));
        ASSERT_EQ(p->part->scaled.count, 3);
        // The drawn size stays first in the list and is stamped with the table's base size. The
        // graded ones follow it in rising order, which is why the sizes below read 37, 36, 38.
        EXPECT_EQ(size_at(p, 0), p->base_spart);
        EXPECT_EQ(p->base_spart->size, 37);
        const double sizes[3] = {37, 36, 38};
        point3d u = dir / length2(dir), across(-u.y, u.x);
        for (int k = 1; k < 3; ++k) {
            VScaledPart *s = size_at(p, k);
            ASSERT_EQ(s->size, sizes[k]);
            EXPECT_EQ(s->parent, p->part);
            int j = g.table->sizeIndex(sizes[k]);
            // For size 36 the factors are 0.9815 along and about 0.9792 across. They are close,
            // but far enough apart for the 1e-9 tolerance to catch the two being exchanged.
            double sx = g.table->last_lengths[j] / 360, sy = g.table->toe_line_lengths[j] / 120;
            VPolyline *o = nth(s->lines, 0);
            EXPECT_NEAR(extent_along(o, u) / extent_along(outline, u), sx, 1e-9);
            EXPECT_NEAR(extent_along(o, across) / extent_along(outline, across), sy, 1e-9);
            for (int i = 0; i < o->npts; ++i) {
                // The base outline is the source of the graded sizes and is not moved by grading,
                // so it can serve as the reference here.
                point3d want = axis_scale(outline->points[i], origin, dir, sx, sy);
                EXPECT_NEAR(o->points[i].x, want.x, 1e-9);
                EXPECT_NEAR(o->points[i].y, want.y, 1e-9);
            }
            point3d tp = axis_scale(point3d(100, 50), origin, dir, sx, sy);
            EXPECT_NEAR(s->ref_text_point.x, tp.x, 1e-9);
            EXPECT_TRUE(nth(s->lines, 1)->visible);
        }
        // Grading twice gives the same sizes.
        ASSERT_TRUE(g.table->gradePart(p));
        // The earlier graded sizes are replaced; appending to them would give five.
        EXPECT_EQ(p->part->scaled.count, 3);
        delete p;
    }
}

TEST(Grading, AxisAlongXAndAlongY)
{
    Graded g;
    for (bool along_y : {false, true}) {
        VCAMPart *p = part_with({rectangle(0, 0, 100, 50)});
        // The start of the axis keeps its initial value, and the expected corners below hold for
        // an axis through the origin.
        p->grading_dir[1] = along_y ? point3d(0, 20) : point3d(20, 0);
        ASSERT_TRUE(g.table->gradePart(p));
        VPolyline *o38 = nth(size_at(p, 2)->lines, 0);
        // Last lengths go with the axis and toe-line lengths across it. For size 38 the corner
        // (100, 50) goes to (101.85, 51.04) with the axis along x, and to (102.08, 50.925) with it
        // along y.
        double fl = 366.66 / 360, ft = 122.5 / 120;
        EXPECT_NEAR(o38->points[2].x, 100 * (along_y ? ft : fl), 1e-9);
        EXPECT_NEAR(o38->points[2].y, 50 * (along_y ? fl : ft), 1e-9);
        delete p;
    }
}

TEST(Grading, RefusalsChangeNothing)
{
    Graded g;
    VCAMPart *p = part_with({rectangle(0, 0, 100, 50)});
    // The two axis lengths bracket the limit: 0.9 is refused as too short to give a direction, 1
    // is accepted.
    p->grading_dir[1] = point3d(0.9, 0);
    EXPECT_FALSE(g.table->gradePart(p));
    EXPECT_EQ(p->part->scaled.count, 1);
    p->grading_dir[1] = point3d(1, 0);
    EXPECT_TRUE(g.table->gradePart(p));
    // Clearing brings the part back to its one drawn size, which the counts after the refusals
    // below rely on.
    EXPECT_TRUE(VCAMGrading::clearGrading(p));

    // generateSizes was never run on this table, so it has no sizes. The part still has a usable
    // axis, which leaves the table as the reason for the refusal.
    VCAMGrading empty;
    EXPECT_FALSE((&empty)->gradePart(p));
    // A table broken after it was generated: a group outside the table, a
    // base index past the sizes, a length of 0.
    for (int fault = 0; fault < 3; ++fault) {
        SCOPED_TRACE(fault);
        VCAMGrading *t = small_table();
        if (fault == 0)
            t->groups[1] = 99;
        else if (fault == 1)
            t->base_index = 7;
        else
            t->last_lengths[1] = 0;
        LogCapture log;
        // 5 is no size of the table. A grading that stamped the base size before checking the
        // table would leave 37 here.
        p->base_spart->size = 5;
        EXPECT_FALSE(t->gradePart(p));
        EXPECT_NE(log.text().find("cannot be used"), std::string::npos) << log.text();
        EXPECT_EQ(p->part->scaled.count, 1);
        EXPECT_EQ(p->base_spart->size, 5);
        delete t;
    }
    // A part without a base size has nothing to scale from and nothing to clear back to.
    VCAMPart baseless;
    EXPECT_FALSE(g.table->gradePart(&baseless));
    EXPECT_FALSE(VCAMGrading::clearGrading(&baseless));
    delete p;
}

TEST(Grading, GroupedSizeCopiesTheBaseAndClearingLeavesTheBase)
{
    Graded g;
    // Size 36 takes over the measures of 37, so both of its factors are 1. It still gets a scaled
    // part of its own, at index 1.
    g.table->groupSize(36, 37);
    VCAMPart *p = part_with({rectangle(0, 0, 100, 50)});
    ASSERT_TRUE(g.table->gradePart(p));
    VPolyline *o36 = nth(size_at(p, 1)->lines, 0), *base = nth(p->base_spart->lines, 0);
    for (int i = 0; i < base->npts; ++i)
        EXPECT_TRUE(points_equal(o36->points[i], base->points[i]));
    EXPECT_TRUE(VCAMGrading::clearGrading(p));
    EXPECT_EQ(p->part->scaled.count, 1);
    // Grading had set this to 37; clearing also takes the size number away again.
    EXPECT_EQ(p->base_spart->size, 0);
    delete p;
}

TEST(Grading, AttachmentsAppliedMastersFirst)
{
    Graded g;
    // Listed slave first: a stitch follows a second stitch, which follows
    // the outline; a hole keeps its shape.
    VPolyline *outline = rectangle(0, 0, 200, 100);
    VPolyline *inner = make_line({{20, 10}, {100, 10}, {180, 10}}, 3);   // 3 mm from middle
    VPolyline *middle = make_line({{20, 7}, {100, 7}, {180, 7}}, 3);     // 7 mm from the edge
    VPolyline *hole = circle({100, 50}, 4, 32);
    VCAMPart *p = part_with({inner, middle, outline, hole});
    // The arguments are slave, master, and the first and last slave vertex, so 0 to 2 covers all
    // three vertices.
    create_attachment(inner, middle, 0, 2);
    create_attachment(middle, outline, 0, 2);
    // Without a master there is no distance to keep; the attachment holds the 32 points of the
    // hole to their shape.
    create_attachment(hole, nullptr, 0, 31);
    // With axis scaling alone, size 38 would have the distances 7 * 1.0185 = 7.1295 and 3 * 1.0185
    // = 3.0555, well outside the tolerance below.
    p->grading_dir[1] = point3d(0, 50);  // across the stitches: they would spread
    LogCapture log;
    ASSERT_TRUE(g.table->gradePart(p));
    // Listing a slave before its master is legal and must not be reported as a cycle.
    EXPECT_EQ(log.text(), "");
    for (int k = 1; k < 3; ++k) {
        SCOPED_TRACE(k);
        VScaledPart *s = size_at(p, k);
        VPolyline *si = nth(s->lines, 0), *sm = nth(s->lines, 1), *so = nth(s->lines, 2), *sh = nth(s->lines, 3);
        // The order matters. If inner were placed first in size 38, it would go 3 from the merely
        // scaled middle, to y 10.1295. Middle would then move to 7 and leave a gap of 3.1295.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(plane_distance_to(so, sm->points[i]), 7, 1e-9);
            EXPECT_NEAR(plane_distance_to(sm, si->points[i]), 3, 1e-9);
        }
        point3d min, max;
        // Just the extent is compared, as the hole may move with the part while its diameter stays
        // 8.
        bounding_box(sh->npts, sh->points, min, max);
        EXPECT_NEAR(max.x - min.x, 8, 1e-9);
        EXPECT_NEAR(max.y - min.y, 8, 1e-9);
        EXPECT_EQ(sh->atts, nullptr) << "copies carry no attachments";
    }
    delete p;
}

TEST(Grading, CircularAttachmentsAreLoggedAndLeftScaled)
{
    Graded g;
    VPolyline *outline = rectangle(0, 0, 200, 100);
    VPolyline *a = make_line({{20, 10}, {180, 10}}, 3), *b = make_line({{20, 20}, {180, 20}}, 3);
    VCAMPart *p = part_with({outline, a, b});
    // Each line is the master of the other, so no masters-first order exists. create_attachment
    // takes the pair without complaint; it is the attach command that refuses cycles.
    create_attachment(a, b, 0, 1);
    create_attachment(b, a, 0, 1);
    p->grading_dir[1] = point3d(0, 50);
    LogCapture log;
    // A cycle does not fail the grading: the sizes are still made, and the log names the line
    // concerned.
    ASSERT_TRUE(g.table->gradePart(p));
    EXPECT_NE(log.text().find("ERROR: Detected possible circular attachments while grading line " +
                              std::to_string(a->id) + " !\n"),
              std::string::npos)
        << log.text();
    VPolyline *a38 = nth(size_at(p, 2)->lines, 1);
    EXPECT_NEAR(a38->points[0].y, 10 * 366.66 / 360, 1e-9) << "left as the axis scaling made it";
    EXPECT_EQ(p->part->scaled.count, 3);
    delete p;
}

TEST(Grading, LocalTableScalesTheRange)
{
    Graded g;
    VCAMGrading *local = small_table();
    // Changed after generateSizes, so just this row differs. The toe-line lengths stay those of
    // the part's own table.
    local->last_lengths[2] = 400;  // size 38 of the local table: 400 / 360 along
    // The local axis runs along the master, from its first vertex to its
    // last: here along +x from the origin.
    VPolyline *outline = rectangle(0, 0, 200, 100);
    VPolyline *edge = make_line({{0, 0}, {200, 0}}, 2);
    VPolyline *zone = make_line({{50, 50}, {150, 50}}, 3);
    VCAMPart *p = part_with({outline, edge, zone});
    VCAMAttachment *a = create_attachment(zone, edge, 0, 1);
    // The attachment merely points at the table. The part goes first at the end of the test, and
    // the table is deleted separately after it.
    a->local_table = local;
    // create_attachment leaves freeze on, so it is switched off for the range to be scaled by the
    // local table.
    a->freeze = false;
    p->grading_dir[1] = point3d(20, 0);
    ASSERT_TRUE(g.table->gradePart(p));
    VPolyline *z38 = nth(size_at(p, 2)->lines, 2);
    // About the master's first vertex, moved with it (it stays at 0, 0).
    EXPECT_NEAR(z38->points[1].x, 150.0 * 400 / 360, 1e-9);
    EXPECT_NEAR(z38->points[1].y, 50 * 122.5 / 120, 1e-9);
    delete p;
    delete local;
}

// Fractional steps: every size takes its own row's increment and local
// measures, never the row below (36.3 / 0.1 truncates to 2 without the
// table's tolerance).
TEST(Grading, FractionalStepsTakeEachSizesOwnIncrementAndLocalMeasures)
{
    for (double step : {0.1, 0.2, 0.3}) {
        SCOPED_TRACE(step);
        const int n = 11;
        // n needs no capture, being a constant whose value alone is used. The caller owns the
        // table it gets.
        auto make_table = [step]() {
            VCAMGrading *t = new VCAMGrading;
            t->min = 36;
            t->max = 36 + (n - 1) * step;
            // The base sits in row 5 of rows 0 to 10, with graded sizes on both sides of it.
            t->base = 36 + 5 * step;
            t->step = step;
            t->base_last_length = 360;
            t->base_toe_line_length = 120;
            t->last_length_incr = 6.66;
            t->toe_line_incr = 2.5;
            EXPECT_TRUE(t->generateSizes());
            return t;
        };
        VCAMGrading *table = make_table();
        ASSERT_EQ(table->n_sizes, n);
        VCAMGrading *local = make_table();
        // Row 5 holds 150, so row i scales by (100 + 10 * i) / 150. Neighbouring rows put a height
        // of 50 more than 3 apart, which makes a row picked one too low plain to see.
        for (int i = 0; i < n; ++i)
            local->toe_line_lengths[i] = 100 + 10 * i;  // row i: its own across factor
        VPolyline *outline = rectangle(0, 0, 200, 100);
        VPolyline *edge = make_line({{0, 0}, {200, 0}}, 2);
        VPolyline *stitch = make_line({{20, 7}, {100, 7}, {180, 7}}, 3);
        VPolyline *zone = make_line({{50, 50}, {150, 50}}, 3);
        VCAMPart *p = part_with({outline, edge, stitch, zone});
        VCAMAttachment *a = create_attachment(stitch, edge, 0, 2);
        // The attachment holds its increments in an array from new[]. The replacement is allocated
        // the same way, and n_sizes has to match its length.
        delete[] a->increment;
        a->n_sizes = n;
        a->increment = new double[n];
        for (int i = 0; i < n; ++i)
            a->increment[i] = i;  // row i: i mm further out
        VCAMAttachment *z = create_attachment(zone, edge, 0, 1);
        z->local_table = local;
        z->freeze = false;
        p->grading_dir[1] = point3d(20, 0);  // along the edge: the stitch keeps its height
        ASSERT_TRUE(table->gradePart(p));
        ASSERT_EQ(p->part->scaled.count, n);
        // Index 0 is the drawn base size, so the graded sizes start at 1. From there k is not the
        // table row: k 1 is row 0, and row 5 is skipped.
        for (int k = 1; k < n; ++k) {
            VScaledPart *s = size_at(p, k);
            // Rounding to the nearest row absorbs the error of the fractional step and gives an
            // answer that does not depend on sizeIndex, which is checked against it.
            int row = static_cast<int>(std::lround((s->size - 36) / step));
            SCOPED_TRACE(s->size);
            EXPECT_EQ(table->sizeIndex(s->size), row);
            VPolyline *sst = nth(s->lines, 2), *sz = nth(s->lines, 3);
            // The increment is added to the drawn distance of 7, so row 3 lies at 10. The base
            // row's own increment of 5 is not taken off.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(sst->points[i].y, 7 + row, 1e-9) << "increment of row " << row;
            EXPECT_NEAR(sz->points[1].y, 50 * (100 + 10.0 * row) / (100 + 10.0 * 5), 1e-9)
                << "local measures of row " << row;
        }
        delete p;
        delete local;
        delete table;
    }
}

TEST(Grading, EstimateSizeScale)
{
    VPolyline *a = rectangle(0, 0, 100, 50), *b = rectangle(-2, 0, 102, 50);
    double along = 1, across = 1;
    // The width grows from 100 to 104 over one size, hence 1.04; the height is the same in both.
    point3d c = estimate_size_scale(37, a, 38, b, point3d(1, 0), along, across);
    EXPECT_NEAR(along, 1.04, 1e-12);
    EXPECT_NEAR(across, 1, 1e-12);
    EXPECT_NEAR(c.x, 0, 1e-12);
    // Over two sizes the growth is divided evenly, 0.04 / 2, which gives 1.02 and not the square
    // root of 1.04.
    estimate_size_scale(37, a, 39, b, point3d(1, 0), along, across);
    EXPECT_NEAR(along, 1.02, 1e-12);
    // With two equal sizes there is no step to divide by, so the factors are left as passed in.
    // The value 7 could not come from a measurement and shows that.
    along = across = 7;
    c = estimate_size_scale(37, a, 37, b, point3d(1, 0), along, across);
    EXPECT_EQ(along, 7);
    EXPECT_TRUE(points_equal(c, point3d(0, 0)));
    // Both factors: the centre is the point that stays.
    VPolyline *big = rectangle(-10, -5, 100, 50);  // a scaled by 1.1 about (100, 50)
    big->points[0] = point3d(-10, -5);
    big->points[1] = point3d(100, -5);
    big->points[3] = point3d(-10, 50);
    along = across = 1;
    // 100 by 50 becomes 110 by 55, and the corner (100, 50) is common to both outlines, so it is
    // the fixed point.
    c = estimate_size_scale(37, a, 38, big, point3d(1, 0), along, across);
    EXPECT_NEAR(along, 1.1, 1e-12);
    EXPECT_NEAR(across, 1.1, 1e-12);
    EXPECT_NEAR(c.x, 100, 1e-9);
    EXPECT_NEAR(c.y, 50, 1e-9);
    // Along +y: the heights are the along factor.
    along = across = 1;
    estimate_size_scale(37, a, 38, b, point3d(0, 3), along, across);
    EXPECT_NEAR(along, 1, 1e-12);
    EXPECT_NEAR(across, 1.04, 1e-12);
    for (VPolyline *l : {a, b, big})
        delete l;
}

TEST(Grading, AdaptiveGradingOfAuxLines)
{
    Graded g;
    // Builds sizes 36 and 38 by hand, 90 and 120 wide against a base of 100. With all_outlines
    // false, size 38 has no line at all to measure.
    auto build = [&](bool all_outlines) {
        VCAMPart *p = part_with({rectangle(0, 0, 100, 50)}, {make_line({{10, 10}, {90, 10}}, 3)});
        // gradePart, which would stamp the base size, is not run here, so the number is set by
        // hand.
        p->base_spart->size = 37;
        for (double size : {36.0, 38.0}) {
            VScaledPart *s = new VScaledPart;
            s->size = size;
            s->parent = p->part;
            if (all_outlines || size == 36)
                s->lines.append(rectangle(0, 0, 100 * (size == 36 ? 0.9 : 1.2), 50));
            p->part->scaled.append(s);
        }
        return p;
    };
    {
        // adaptiveGradeAux takes no part argument and works on the current one. The inner block
        // ends this part's turn before the second one is made current.
        CurrentPart p(build(false));
        // One size without an outline refuses the whole operation: size 36 could be measured, but
        // it gets no line either.
        EXPECT_FALSE(g.table->adaptiveGradeAux());
        EXPECT_EQ(p->aux_lines.count, 1) << "nothing changed";
        EXPECT_EQ(size_at(p.get(), 1)->lines.count, 1);
    }
    CurrentPart p(build(true));
    p->grading_dir[1] = point3d(20, 0);
    ASSERT_TRUE(g.table->adaptiveGradeAux());
    EXPECT_EQ(p->aux_lines.count, 0);
    EXPECT_EQ(p->selection.count, 0);
    // The aux line has become an ordinary line of the base size, after the outline, and each other
    // size has a scaled copy at the same index.
    ASSERT_EQ(p->base_spart->lines.count, 2);
    VPolyline *s38 = nth(size_at(p.get(), 2)->lines, 1);
    // The factor is measured from the drawn outlines, 120 / 100, so x 10 goes to 12 and 90 to 108.
    // The table's own 1.0185 plays no part.
    EXPECT_NEAR(s38->points[0].x, 12, 1e-9);
    EXPECT_NEAR(s38->points[1].x, 108, 1e-9);
    VPolyline *s36 = nth(size_at(p.get(), 1)->lines, 1);
    EXPECT_NEAR(s36->points[1].x, 81, 1e-9);
    EXPECT_EQ(s36->atts, nullptr);
}
