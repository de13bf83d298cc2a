// The computations of the exact-drawing commands, without a display: the
// transformation matrix, typed points, ellipse points, the text transform
// with DejaVu Sans and the stroke font, rectangles and polygons.
#include <cmath>
#include <memory>
#include <string>

#include "command_test_support.h"
#include "drawing.h"
#include "polyline.h"
#include "text_font.h"

namespace {

// Compares axis by axis, each difference strictly below tol, so points exactly tol apart fail. A
// NaN coordinate makes its comparison false and also fails, which keeps a broken computation from
// passing as equal.
bool near(const point3d &a, const point3d &b, double tol = 1e-9)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

// Text for failure messages. std::to_string prints six decimals, so a point that misses by less
// than that can print just like the expected one although near refused it.
std::string str(const point3d &p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// ---- transformation matrix ---------------------------------------------------

struct transform_case {
    const char *what;
    transform_values v;
    point3d in, out;
};

// Each row isolates one rule and gives the image worked out by hand. In the first, (20,0) lies
// (10,0) from the centre; turned by 90 degrees that is (0,10), back on the centre (10,10), and the
// move (1,2) gives (11,12).
TEST(TransformationMatrix, MapsPointsAsRescaleRotateTranslate)
{
    // Takes the values by position so that a row fits on a line. Scales are percentages, so a row
    // that does not rescale must pass 100, not 0: a single 0 takes over the other axis's scale.
    auto tv = [](double cx, double cy, double sx, double sy, bool fx, bool fy, double r, double mx, double my) {
        transform_values v;
        v.centre_x = cx, v.centre_y = cy, v.scale_x = sx, v.scale_y = sy, v.flip_x = fx, v.flip_y = fy;
        v.rotation = r, v.move_x = mx, v.move_y = my;
        return v;
    };
    const transform_case cases[] = {
        {"centre (10,0), 90 degrees, move (1,2)", tv(10, 0, 100, 100, false, false, 90, 1, 2), {20, 0, 0}, {11, 12, 0}},
        {"x scale 0 takes y's 50 %", tv(0, 0, 0, 50, false, false, 0, 0, 0), {10, 8, 0}, {5, 4, 0}},
        {"y scale 0 takes x's 200 %", tv(0, 0, 200, 0, false, false, 0, 0, 0), {1, 3, 0}, {2, 6, 0}},
        {"flip x mirrors about the centre's vertical", tv(5, 5, 100, 100, true, false, 0, 0, 0), {7, 9, 0}, {3, 9, 0}},
        {"flip y mirrors about the centre's horizontal", tv(5, 5, 100, 100, false, true, 0, 0, 0), {7, 9, 0}, {7, 1, 0}},
        {"rotation 90: centre + (1,0) goes to centre + (0,1)", tv(3, 4, 100, 100, false, false, 90, 0, 0), {4, 4, 0},
         {3, 5, 0}},
        {"z is carried", tv(0, 0, 100, 100, false, false, 0, 1, 1), {0, 0, 7}, {1, 1, 7}},
    };
    for (const auto &c : cases) {
        matrix4 m;
        // A null return means success and anything else is the refusal text. The test stops on a
        // refusal, because m would then hold no matrix worth applying.
        ASSERT_EQ(transformation_matrix(c.v, false, m), nullptr) << c.what;
        point3d got = matrix4_transform(m, c.in);
        EXPECT_TRUE(near(got, c.out)) << c.what << ": " << str(got);
    }
}

// One zero scale borrows the other axis's value; with both at zero there is nothing to borrow, so
// a message comes back in place of a matrix.
TEST(TransformationMatrix, BothScalesZeroAreRefused)
{
    transform_values v;
    v.scale_x = v.scale_y = 0;
    matrix4 m;
    const char *refused = transformation_matrix(v, false, m);
    ASSERT_NE(refused, nullptr);
    EXPECT_STREQ(refused, "Cannot rescale to 0% !");
}

TEST(TransformationMatrix, InverseRestoresThePoints)
{
    transform_values v;
    // Unequal scales, a single flip, a turn and a centre off the origin do not commute, so the
    // round trip succeeds only if the inverse undoes the steps in reverse order.
    v.centre_x = 12.5, v.centre_y = -3, v.scale_x = 37, v.scale_y = 250, v.flip_x = true, v.rotation = 33.3;
    v.move_x = 7, v.move_y = -11;
    matrix4 forward, back;
    ASSERT_EQ(transformation_matrix(v, false, forward), nullptr);
    ASSERT_EQ(transformation_matrix(v, true, back), nullptr);
    const point3d pts[] = {{0, 0, 0}, {100, -40, 2}, {-3.25, 17, 0}};
    for (const point3d &p : pts)
        EXPECT_TRUE(near(matrix4_transform(back, matrix4_transform(forward, p)), p)) << str(p);
}

// ---- typed points ----------------------------------------------------------------

struct exact_case {
    const char *what;
    exact_entries e;
    bool typed;  // an entry typed into since the last reading
    exact_point_result result;
    point3d out;  // from the base point (10, 20, 3)
};

// The three kinds of entry, absolute, relative and polar, exclude one another. An absolute point
// gets z 0, while relative and polar points keep the base's z of 3: length 2 at 90 degrees from
// (10,20,3) gives (10,22,3).
TEST(ExactPoint, ReadsOneKindOfCoordinates)
{
    auto ee = [](double ax, double ay, double rx, double ry, double len, double ang) {
        exact_entries e;
        e.absolute_x = ax, e.absolute_y = ay, e.relative_x = rx, e.relative_y = ry, e.length = len, e.angle = ang;
        return e;
    };
    const point3d base(10, 20, 3);
    const exact_case cases[] = {
        {"absolute pair", ee(4, 5, 0, 0, 0, 0), true, EXACT_POINT, {4, 5, 0}},
        {"relative pair keeps z", ee(0, 0, 1, -2, 0, 0), true, EXACT_POINT, {11, 18, 3}},
        {"polar", ee(0, 0, 0, 0, 2, 90), true, EXACT_POINT, {10, 22, 3}},
        {"angle alone: the base point itself", ee(0, 0, 0, 0, 0, 45), true, EXACT_POINT, base},
        {"zeros typed: the origin", ee(0, 0, 0, 0, 0, 0), true, EXACT_POINT, {0, 0, 0}},
        {"nothing typed: nothing", ee(0, 0, 0, 0, 0, 0), false, EXACT_NOTHING, base},
        {"absolute and relative", ee(1, 1, 1, 0, 0, 0), true, EXACT_REFUSED, base},
        {"absolute and length", ee(1, 0, 0, 0, 5, 0), true, EXACT_REFUSED, base},
        {"relative and length", ee(0, 0, 0, 1, 5, 0), true, EXACT_REFUSED, base},
        {"absolute with an angle and no length", ee(3, 4, 0, 0, 0, 30), true, EXACT_REFUSED, base},
    };
    for (const auto &c : cases) {
        // p goes in as the base point and comes out as the result, so for refused or empty entries
        // the comparison with base also proves that it was left untouched.
        point3d p = base;
        EXPECT_EQ(exact_point(c.e, c.typed, p), c.result) << c.what;
        EXPECT_TRUE(near(p, c.out, 1e-12)) << c.what << ": " << str(p);
    }
}

// ---- ellipses ---------------------------------------------------------------------

TEST(EllipsePoints, CurvesArcsAndPolygons)
{
    ellipse_values defaults;
    std::unique_ptr<point3d_array> circle(ellipse_points(defaults));
    ASSERT_TRUE(circle);
    // 360 degrees in half-degree steps make 720 intervals, and the start is repeated at the end,
    // hence 721 points.
    EXPECT_EQ(circle->count, 721);
    EXPECT_TRUE(near(circle->points[0], {1, 0, 0}));
    EXPECT_TRUE(near(circle->points[720], circle->points[0], 1e-9));
    // Every 60th point is 30 degrees further on. The default main axis is 1, so each must lie at
    // distance 1 from the origin.
    for (int i = 0; i < circle->count; i += 60)
        EXPECT_NEAR(std::hypot(circle->points[i].x, circle->points[i].y), 1, 1e-12);
    // No closing flag is set by hand: a line built from points whose last one matches the first
    // has to count as closed by itself.
    VPolyline closed(0, circle->count, circle->points);
    EXPECT_TRUE(closed.isClosed());

    ellipse_values arc;
    // An end angle below the start wraps through 360, so 90 to 0 sweeps 270 degrees: 540
    // half-degree steps and 541 points. Index 180 is 90 degrees past the start, at 180 degrees,
    // which is (-10,0).
    arc.main_axis = 10, arc.start = 90, arc.end = 0;
    std::unique_ptr<point3d_array> a(ellipse_points(arc));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->count, 541);  // 270 degrees in half-degree steps
    EXPECT_TRUE(near(a->points[0], {0, 10, 0}, 1e-9));
    EXPECT_TRUE(near(a->points[a->count - 1], {10, 0, 0}, 1e-9));
    EXPECT_TRUE(near(a->points[180], {-10, 0, 0}, 1e-9)) << "runs counter-clockwise";
    VPolyline open(0, a->count, a->points);
    EXPECT_FALSE(open.isClosed());

    ellipse_values dot;
    // Equal start and end angles give a single point at that angle, not a full turn.
    dot.main_axis = 5, dot.start = dot.end = 30;
    std::unique_ptr<point3d_array> d(ellipse_points(dot));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->count, 1);
    EXPECT_TRUE(near(d->points[0], {5 * std::cos(M_PI / 6), 5 * std::sin(M_PI / 6), 0}, 1e-9));

    ellipse_values poly;
    // Six vertices plus the first one repeated make 7 points. Vertex 0 lies at the centre's x of 1
    // plus the radius 4, which is 5.
    poly.main_axis = 4, poly.polygon = true, poly.faces = 6, poly.centre_x = 1;
    std::unique_ptr<point3d_array> p(ellipse_points(poly));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->count, 7);
    EXPECT_TRUE(near(p->points[0], {5, 0, 0}, 1e-9)) << "first vertex on the main axis";
    EXPECT_TRUE(near(p->points[6], p->points[0], 1e-9));

    ellipse_values ell;
    // Index 180 is a quarter of the way round, where the unrotated ellipse is at (0,5); the
    // rotation by 90 degrees carries that to (-5,0).
    ell.main_axis = 10, ell.sec_axis = 5, ell.rotation = 90;
    std::unique_ptr<point3d_array> e(ellipse_points(ell));
    ASSERT_TRUE(e);
    EXPECT_TRUE(near(e->points[0], {0, 10, 0}, 1e-9));
    EXPECT_TRUE(near(e->points[180], {-5, 0, 0}, 1e-9)) << "secondary axis across the rotation";
}

TEST(EllipsePoints, RefusedValues)
{
    struct {
        // The polygon rows step just outside the accepted 3 to 30 faces. The main axis rows leave
        // polygon off, so that only the radius can be the reason for the refusal.
        const char *what;
        double main;
        bool polygon;
        int faces;
        const char *message;
    } cases[] = {
        {"main axis 0", 0, false, 3, "Invalid main axis radius !"},
        {"main axis below 1e-6", 1e-7, false, 3, "Invalid main axis radius !"},
        {"2 faces", 5, true, 2, "Invalid side width !"},
        {"31 faces", 5, true, 31, "Invalid side width !"},
    };
    for (const auto &c : cases) {
        ellipse_values v;
        v.main_axis = c.main, v.polygon = c.polygon, v.faces = c.faces;
        ASSERT_NE(check_ellipse_values(v), nullptr) << c.what;
        EXPECT_STREQ(check_ellipse_values(v), c.message) << c.what;
        // The builder applies the same limits as the check and returns null, so a caller that
        // skips the check still has to test the pointer.
        EXPECT_EQ(ellipse_points(v), nullptr) << c.what;
    }
    ellipse_values preview;
    // With 50 passed, the drawing is centred on (50,50) and its longer axis gets radius 45. Here
    // the secondary axis is the longer, so the main one shrinks to 45 * 10 / 20 = 22.5 and the
    // first point lies at x 72.5.
    preview.main_axis = 10, preview.sec_axis = 20;
    std::unique_ptr<point3d_array> p(ellipse_points(preview, 50));
    ASSERT_TRUE(p);
    EXPECT_TRUE(near(p->points[0], {50 + 45.0 / 2, 50, 0}, 1e-9)) << "main axis shrunk by the ratio";
}

// ---- text -----------------------------------------------------------------------------

TEST(TextMatrix, SlantThenScaleThenMove)
{
    text_values v;
    // Height 10 with 10 as the second argument leaves the size alone, so only the slant shows. The
    // shear is the sine of the inclination: sin 30 = 0.5 moves a point at y 4 by 2. A sine also
    // stays finite at 90 degrees, which the -90 case further down needs.
    v.height = 10, v.inclination = 30;
    matrix4 m = text_matrix(v, 10, false);
    EXPECT_TRUE(near(matrix4_transform(m, {0, 4, 0}), {2, 4, 0})) << "x sheared by 0.5 y";
    // Height 10 against a second argument of 5 scales by 2, and factor 2 doubles x once more. So
    // (1,1) becomes (4,2), and the position (3,1), added only when the last argument is true,
    // makes it (7,3).
    v.inclination = 0, v.factor = 2, v.pos_x = 3, v.pos_y = 1;
    m = text_matrix(v, 5, true);
    EXPECT_TRUE(near(matrix4_transform(m, {1, 1, 0}), {3 + 4, 1 + 2, 0})) << "width doubled, height kept";
    m = text_matrix(v, 5, false);
    EXPECT_TRUE(near(matrix4_transform(m, {1, 1, 0}), {4, 2, 0})) << "no move along a curve";
    v.inclination = -90, v.factor = 1;
    m = text_matrix(v, 10, false);
    EXPECT_TRUE(near(matrix4_transform(m, {0, 10, 0}), {-10, 10, 0}));
    // The position (3,1) is still set in v but does not enter the preview: the origin lands at the
    // left margin of 5 and at 100 - 15 = 85, counted downwards.
    matrix4 preview = text_preview_matrix(v, 10, 100);
    EXPECT_TRUE(near(matrix4_transform(preview, {0, 0, 0}), {5, 85, 0})) << "baseline 15 above the bottom";
}

// The preview draws the text in the font the dialog starts with (the
// internal stroke font) and in an installed font, within the area, growing
// as the text is typed; nothing for a blank text or an unknown font.
TEST(TextPreview, StrokesOfTheTypedText)
{
    std::vector<std::string> fonts = {internal_font_name()};
    // A null list is an empty one, and then only the internal font is tried. The names are
    // borrowed from a list the program keeps, so nothing is freed here.
    if (GList *names = get_text_font_names())
        fonts.push_back(static_cast<const char *>(names->data));
    text_values v;
    for (const std::string &font : fonts) {
        SCOPED_TRACE(font);
        // Starts at 0, so the first letter must give at least one stroke, and each further letter
        // must add to the count.
        size_t last = 0;
        for (const char *typed : {"H", "Hx", "Hx1"}) {
            auto strokes = text_preview_strokes(font.c_str(), typed, v, 120);
            EXPECT_GT(strokes.size(), last) << typed;
            last = strokes.size();
            for (const auto &stroke : strokes)
                for (const point3d &p : stroke) {
                    // With an area of 120 the baseline is at 120 - 15 = 105. Pixel y grows
                    // downwards, so the body of a letter has y below 105; the upper limit of 106
                    // leaves a pixel for rounding.
                    EXPECT_GE(p.x, 0);
                    EXPECT_LE(p.x, 200);
                    EXPECT_GT(p.y, 80) << "10 mm high on the baseline 105";
                    EXPECT_LE(p.y, 106);
                }
        }
        EXPECT_TRUE(text_preview_strokes(font.c_str(), "", v, 120).empty());
    }
    EXPECT_TRUE(text_preview_strokes("no such font", "Hx1", v, 120).empty());
}

// Bounding box of the lines of the list.
void box_of(const col_list &lines, point3d &lo, point3d &hi)
{
    col_node *n = lines.first;
    // The walk ends by the count and does not rely on a null link after the last node. For an
    // empty list lo and hi keep whatever the caller had in them.
    for (int i = 0; i < lines.count; ++i, n = n->next) {
        auto *l = static_cast<VPolyline *>(n->data);
        point3d a, b;
        bounding_box(l->npts, l->points, a, b);
        // The first line seeds the box. Without this the caller's initial values would take part
        // in the minimum and maximum, and a text away from the origin could get too large a box.
        if (i == 0)
            lo = a, hi = b;
        lo = point3d(std::min(lo.x, a.x), std::min(lo.y, a.y), 0);
        hi = point3d(std::max(hi.x, b.x), std::max(hi.y, b.y), 0);
    }
}

// removeNode unlinks a node and hands back its data, so each line is deleted once and the list
// ends up empty. Calling this on an empty list does nothing.
void delete_lines(col_list &lines)
{
    while (lines.count > 0)
        delete static_cast<VPolyline *>(lines.removeNode(lines.first));
}

class TextLines : public cmdtest::command_fixture {
protected:
    void SetUp() override
    {
        command_fixture::SetUp();
        // A value already in the environment wins; otherwise the directory compiled into the test
        // is used. It must be set before a test body creates its fonts.
        if (!getenv("QUENDAL_ROOT"))
            setenv("QUENDAL_ROOT", QUENDAL_STAGE_DIR, 1);
    }
    std::unique_ptr<VTextFont> dejavu()
    {
        // The name given here matches no installed font on purpose. What counts is the file opened
        // by its path on the next line, so the glyphs do not depend on how font names are matched
        // on the machine.
        std::unique_ptr<VTextFont> f(new VTextFont("no such font / at all"));
        f->open("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0);
        return f;
    }
};

TEST_F(TextLines, FactorInclinationAndBlankTextInBothFonts)
{
    // The outline font and the stroke font go through the same checks, because factor, slant and
    // blank text must behave alike for both.
    std::unique_ptr<VTextFont> fonts[] = {dejavu(), std::unique_ptr<VTextFont>(new VGraphTextFont())};
    for (auto &font : fonts) {
        ASSERT_FALSE(font->invalid);
        text_values v;
        v.height = 10;
        col_list plain, wide, slanted, blank;
        ASSERT_GT(text_lines(*font, "H", v, nullptr, 2, 3, plain), 0);
        v.factor = 2;
        ASSERT_GT(text_lines(*font, "H", v, nullptr, 2, 3, wide), 0);
        // The factor goes back to 1, so that the slanted text differs from the plain one in its
        // inclination alone.
        v.factor = 1, v.inclination = 30;
        ASSERT_GT(text_lines(*font, "H", v, nullptr, 2, 3, slanted), 0);
        // Spaces have no strokes: the result is 0 and no empty line is added to the list.
        EXPECT_EQ(text_lines(*font, "   ", v, nullptr, 2, 3, blank), 0);
        EXPECT_EQ(blank.count, 0);
        point3d lo, hi, wlo, whi, slo, shi;
        box_of(plain, lo, hi);
        box_of(wide, wlo, whi);
        box_of(slanted, slo, shi);
        EXPECT_NEAR(whi.x - wlo.x, 2 * (hi.x - lo.x), 0.05) << "factor 2 doubles the width";
        EXPECT_NEAR(whi.y - wlo.y, hi.y - lo.y, 0.05) << "and keeps the height";
        // The top of the H moves right by half its height.
        EXPECT_NEAR(shi.x - hi.x, 0.5 * hi.y, 0.1);
        // The lower left corner moves by half its own height above the baseline, which is close to
        // nothing for a letter that stands on it. A slant about another height would show here.
        EXPECT_NEAR(slo.x - lo.x, 0.5 * lo.y, 0.1);
        auto *first = static_cast<VPolyline *>(plain.first->data);
        // The 2 and 3 passed to text_lines are the layer and the tool that the new lines must
        // carry.
        EXPECT_EQ(first->layer, 2);
        EXPECT_EQ(first->tool(), 3);
        delete_lines(plain), delete_lines(wide), delete_lines(slanted);
    }
}

TEST_F(TextLines, AlongACurveIgnoresThePosition)
{
    std::unique_ptr<VTextFont> font = dejavu();
    point3d pts[] = {{0, 0, 0}, {100, 0, 0}};
    // The curve is 100 long. Had the position (500,500) been added, the text would start far
    // beyond the limit of 110 tested below.
    point3d_array curve(2, pts);
    text_values v;
    v.pos_x = 500, v.pos_y = 500;
    col_list lines;
    ASSERT_GT(text_lines(*font, "AB", v, &curve, 0, 0, lines), 0);
    point3d lo, hi;
    box_of(lines, lo, hi);
    EXPECT_LT(hi.x, 110);
    EXPECT_GT(hi.x - lo.x, 50) << "stretched along the curve";
    delete_lines(lines);
}

// ---- rectangles and polygons ---------------------------------------------------------------

TEST(Rectangle, PointsTurnedAboutTheOrigin)
{
    // The eight points alternate corners, at even indices, with middles of sides, at odd ones.
    // Turned by 90 degrees, corner (10,0) goes to (0,10) and the middle (5,0) of the first side to
    // (0,5).
    std::vector<point3d> pts = rectangle_points(10, 5, 90, 0, 0);
    ASSERT_EQ(pts.size(), 8u);
    const point3d corners[] = {{0, 0, 0}, {0, 10, 0}, {-5, 10, 0}, {-5, 0, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(pts[2 * i], corners[i], 1e-9)) << i << ": " << str(pts[2 * i]);
    EXPECT_TRUE(near(pts[1], {0, 5, 0}, 1e-9));
    std::vector<point3d> moved = rectangle_points(4, 2, 0, 3, -1);
    // Index 4 is the corner opposite the start: (4,2) plus the origin (3,-1) is (7,1).
    EXPECT_TRUE(near(moved[4], {7, 1, 0}));
    VPolyline line(0, 8, pts.data());
    // The points do not repeat the first corner, so the line is closed by its flags and keeps 8
    // points.
    line.flags |= LINE_CLOSED_BITS;
    EXPECT_EQ(line.npts, 8);
    EXPECT_TRUE(line.isClosed());
    EXPECT_STREQ(check_rectangle(0, 5), "Invalid rectangle measure !");
    EXPECT_STREQ(check_rectangle(5, -1), "Invalid rectangle measure !");
    EXPECT_EQ(check_rectangle(5, 1), nullptr);
}

TEST(Polygon, CircumradiusAndVertices)
{
    // The radius follows from the side as side / (2 sin(180 / faces)). For 6 faces the sine is 0.5
    // and the radius equals the side of 10; for 4 it is 10 / 1.414, about 7.07.
    EXPECT_NEAR(polygon_radius(6, 10), 10, 1e-12);
    EXPECT_NEAR(polygon_radius(4, 10), 10 / std::sqrt(2), 1e-12);
    EXPECT_NEAR(polygon_radius(3, 10), 10 / std::sqrt(3), 1e-12);
    std::vector<point3d> square = polygon_points(4, 10, 0, 1, 2);
    ASSERT_EQ(square.size(), 5u);
    double r = 10 / std::sqrt(2);
    const point3d expect[] = {{1 + r, 2, 0}, {1, 2 + r, 0}, {1 - r, 2, 0}, {1, 2 - r, 0}, {1 + r, 2, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(near(square[i], expect[i], 1e-9)) << i;
    // Whatever the rotation, neighbouring vertices must lie one side length apart. This holds the
    // radius formula and the point generator together at both ends of the range, 3 and 30.
    for (int faces : {3, 7, 30}) {
        std::vector<point3d> p = polygon_points(faces, 2.5, 17, 0, 0);
        ASSERT_EQ(p.size(), static_cast<size_t>(faces + 1));
        EXPECT_NEAR(std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), 2.5, 1e-9) << faces;
    }
    // Just outside 3 to 30 faces, and sides of 0 and 1e-7. The check and the generator must refuse
    // the same values, the generator by an empty vector.
    for (auto bad : {std::pair<int, double>{2, 10}, {31, 10}, {5, 0}, {5, 1e-7}}) {
        EXPECT_STREQ(check_polygon(bad.first, bad.second), "Invalid side width !");
        EXPECT_TRUE(polygon_points(bad.first, bad.second, 0, 0, 0).empty());
    }
}

TEST(Previews, ScalesAndPixels)
{
    // The expected value works out to 100 / 10 / 2.5 = 4; the 200 does not enter into it.
    EXPECT_NEAR(rectangle_preview_scale(200, 100, 4, 9), 100 / 10.0 / 2.5, 1e-12);
    std::vector<GdkPoint> r = rectangle_preview_pixels(100, 100, 10, 10, 0);
    ASSERT_EQ(r.size(), 5u);
    // The last pixel repeats the first, so drawing the points one after another closes the
    // outline.
    EXPECT_EQ(r[0].x, r[4].x);
    EXPECT_EQ(r[0].y, r[4].y);
    std::vector<GdkPoint> p = polygon_preview_pixels(100, 100, 4, 0);
    ASSERT_EQ(p.size(), 5u);
    // The centre is (50,50) and the radius 45. The first vertex lies to the right at 50 + 45 = 95
    // and the second at 50 - 45 = 5, which is up on the screen, so the vertices still run
    // counter-clockwise to the eye.
    EXPECT_EQ(p[0].x, 95);
    EXPECT_EQ(p[0].y, 50);
    EXPECT_EQ(p[1].x, 50);
    EXPECT_EQ(p[1].y, 5);
}

}  // namespace
