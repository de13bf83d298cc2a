// The computations of the exact-drawing dialogs, free of widgets: the
// transformation matrix, the typed point, the ellipse, text, rectangle and
// polygon points and the preview scales.
#include <cmath>
#include <cstring>
#include <memory>

#include "drawing.h"
#include "intl.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "spline.h"
#include "text_font.h"

namespace {

// Turns the entries of the exact-drawing dialogs into matrices, points and pixel lists, reading no
// widgets itself. The check functions return null for usable values or the message to show, and
// the ellipse and polygon builders run them again, giving null or an empty list when refused.
// Angles arrive in degrees and are converted through this factor. The preview variants repeat the
// real geometry in pixels with y turned downwards, so a change to one side usually needs the same
// change on the other.
const double deg = M_PI / 180;

matrix4 scaling(double sx, double sy)
{
    matrix4 m = matrix4::identity();
    m[0] = sx;
    m[5] = sy;
    return m;
}

// The offset sits in element 4, so x grows with y while the baseline y = 0 stays put.
matrix4 shear_x(double k)
{
    matrix4 m = matrix4::identity();
    m[4] = k;  // x' = x + k y
    return m;
}

// Gives the matrix that applies first and then second. The result is the middle argument of
// matrix4_multiply(), which is easy to misread.
matrix4 then(const matrix4 &first, const matrix4 &second)
{
    matrix4 out;
    return matrix4_multiply(first, out, second);
}

}  // namespace

point3d pending_transform_move(0, 0, 0);

// Scales are percentages and rotation is in degrees. On refusal the message is returned and out is
// left untouched; null means that out was filled.
const char *transformation_matrix(const transform_values &v, bool inverse, matrix4 &out)
{
    double sx = v.scale_x / 100, sy = v.scale_y / 100;
    // A scale of 0 on one axis means "same as the other": 50 and 0 give 0.5 on both. Only 0 on
    // both is refused, so neither factor is 0 further down.
    if (sx == 0) {
        sx = sy;
        if (sy == 0)
            return "Cannot rescale to 0% !";
    }
    if (sy == 0)
        sy = sx;
    // Flips come after the zero axis was filled in. Earlier, a flipped sx would be copied into sy
    // and mirror both axes.
    if (v.flip_x)
        sx = -sx;
    if (v.flip_y)
        sy = -sy;
    // The centre goes to the origin first, so that scaling and turning leave it fixed, and the
    // last step puts it back plus the move. With centre (10, 0), scale 200 %, no rotation and move
    // (5, 0), the point (12, 0) goes to 2, then 4, then 19.
    matrix4 m = then(then(then(matrix4::translation(-v.centre_x, -v.centre_y), scaling(sx, sy)),
                          matrix4::rotation_z(v.rotation * deg)),
                     matrix4::translation(v.centre_x + v.move_x, v.centre_y + v.move_y));
    if (inverse)
        matrix4_invert(out, m);
    else
        out = m;
    return nullptr;
}

// p comes in as the reference point and is changed only when EXACT_POINT is returned. Relative and
// length/angle entries are added to it; absolute ones replace it.
exact_point_result exact_point(const exact_entries &e, bool typed, point3d &p)
{
    double a = std::hypot(e.absolute_x, e.absolute_y);
    double r = std::hypot(e.relative_x, e.relative_y);
    // Absolute coordinates exclude every other kind of entry, since the two would name different
    // points.
    if (a > 0 && (e.length > 0 || r > 0 || e.angle != 0))
        return EXACT_REFUSED;
    if (e.length > 0 && r > 0)
        return EXACT_REFUSED;
    if (r > 0) {
        p.x += e.relative_x;
        p.y += e.relative_y;
        return EXACT_POINT;
    }
    // From (5, 5), length 10 at angle 90 gives (5, 15). An angle without a length also counts as
    // an entry and leaves p where it was.
    if (e.length > 0 || e.angle != 0) {
        p.x += e.length * std::cos(e.angle * deg);
        p.y += e.length * std::sin(e.angle * deg);
        return EXACT_POINT;
    }
    // An absolute (0, 0) looks the same as untouched inputs, so typed has to tell the origin from
    // no entry at all.
    if (a == 0 && !typed)
        return EXACT_NOTHING;
    p = point3d(e.absolute_x, e.absolute_y, 0);
    return EXACT_POINT;
}

const char *check_ellipse_values(const ellipse_values &v)
{
    // Written as a negated comparison so that NaN is refused as well; ellipse_points() divides by
    // this radius.
    if (!(v.main_axis > 1e-6))
        return "Invalid main axis radius !";
    if (v.polygon && (v.faces < 3 || v.faces > 30))
        return "Invalid side width !";
    return nullptr;
}

// With s > 0 the shape is fitted into a square of side 2s for the preview, and the entered centre
// and size are ignored apart from the axis ratio. The caller owns the returned array.
point3d_array *ellipse_points(const ellipse_values &v, double s)
{
    if (check_ellipse_values(v))
        return nullptr;
    double main = v.main_axis;
    double ratio = v.sec_axis / main;
    // A missing or negative second axis makes a circle.
    if (!(ratio > 0))
        ratio = 1;
    point3d centre(v.centre_x, v.centre_y, 0);
    if (s > 0) {
        centre = point3d(s, s, 0);
        main = 0.9 * s;
        // Keeps the longer axis at 0.9 s: for s = 100 and ratio 2, main becomes 45 and the second
        // axis 90.
        if (ratio > 1)
            main /= ratio;
    }
    point3d axis(main * std::cos(v.rotation * deg), main * std::sin(v.rotation * deg), 0);
    // A polygon takes the full turn, whatever start and end angles were entered.
    if (v.polygon)
        return ellipse_arc_points(centre, axis, ratio, 0, 2 * M_PI, v.faces);
    return ellipse_arc_points(centre, axis, ratio, v.start * deg, v.end * deg, 0);
}

// The slant is applied before the scaling, so factor widens it together with the letters. With
// height 10, font height 20 and factor 2 the scales are 1 in x and 0.5 in y.
matrix4 text_matrix(const text_values &v, double font_height, bool translate)
{
    double h = font_height > 0 ? font_height : 1;
    matrix4 m = then(shear_x(std::sin(v.inclination * deg)), scaling(v.height / h * v.factor, v.height / h));
    if (translate)
        m = then(m, matrix4::translation(v.pos_x, v.pos_y));
    return m;
}

// Same shape as text_matrix(), but y is negated for the screen and the baseline lies 15 pixels
// above the bottom edge, starting 5 pixels from the left. The entered position plays no part.
matrix4 text_preview_matrix(const text_values &v, double font_height, int area_height)
{
    double h = font_height > 0 ? font_height : 1;
    return then(then(shear_x(std::sin(v.inclination * deg)), scaling(v.height / h * v.factor, -v.height / h)),
                matrix4::translation(5, area_height - 15));
}

const char *internal_font_name()
{
    return _("[Internal Graph Font]");
}

// The caller owns the font. The name is compared in its translated form, so the font list must
// offer exactly what internal_font_name() returns.
VTextFont *open_text_font(const char *name)
{
    if (name && strcmp(name, internal_font_name()) == 0)
        return new VGraphTextFont();
    return new VTextFont(name);
}

// Each stroke has at least two points, already rounded to whole pixels. Empty text, a font that
// fails to load or one without outlines gives an empty result and no message.
std::vector<std::vector<point3d>> text_preview_strokes(const char *font_name, const char *text,
                                                       const text_values &v, int area_height)
{
    std::vector<std::vector<point3d>> out;
    if (!text || !*text || !font_name)
        return out;
    std::unique_ptr<VTextFont> font(open_text_font(font_name));
    if (font->invalid)
        return out;
    std::unique_ptr<col_list> contours(font->textOutlines(text));
    if (!contours)
        return out;
    matrix4 m = text_preview_matrix(v, font->height(), area_height);
    while (contours->count > 0) {
        std::unique_ptr<point3d_array> c(static_cast<point3d_array *>(contours->removeNode(contours->first)));
        std::vector<point3d> pixels;
        for (int i = 0; i < c->count; ++i) {
            point3d p = matrix4_transform(m, c->points[i]);
            pixels.emplace_back(std::floor(p.x + 0.5), std::floor(p.y + 0.5), 0);
        }
        if (pixels.size() >= 2)
            out.push_back(std::move(pixels));
    }
    return out;
}

// Appends the finished lines to out, which then holds them, and returns their number; 0 means
// nothing was added.
int text_lines(VTextFont &font, const char *text, const text_values &v, const point3d_array *curve, int layer,
               int tool, col_list &out)
{
    if (!text || !*text || font.invalid)
        return 0;
    col_list *contours = font.textOutlines(text);
    if (!contours)
        return 0;
    // A curve with fewer than two points is ignored and the text goes to the entered position.
    // Along a curve the position is left out, as the curve decides the place.
    bool along = curve && curve->count >= 2 && curve->points;
    matrix4 m = text_matrix(v, font.height(), !along);
    col_list made;
    while (contours->count > 0) {
        auto *contour = static_cast<point3d_array *>(contours->removeNode(contours->first));
        if (contour->count > 0 && contour->points) {
            auto *l = new VPolyline(layer, contour->count, contour->points);
            l->transform(m);
            made.append(l);
        }
        delete contour;
    }
    delete contours;
    // All contours are fitted in one call while still in one list, before the clean-up below
    // removes points from them.
    if (along && made.count > 0) {
        VPolyline base(layer, curve->count, curve->points);
        base.fitTextAlong(made);
    }
    double filter = prefs ? prefs->filter_dist : 0;
    int count = 0;
    while (made.count > 0) {
        auto *l = static_cast<VPolyline *>(made.removeNode(made.first));
        int n = l->npts;
        // Each reduction works on n and the point array, so npts must be written back before the
        // line is used again. The snapshot goes before each round and the re-anchoring after it.
        l->snapshotPoints();
        filter_spikes(n, l->points, filter, l->isClosed());
        l->npts = n;
        l->reanchorAttachments();
        l->snapshotPoints();
        remove_close_points(n, l->points, l->isClosed(), 0.002);
        simplify_points(n, l->points, filter / 3, 0.8830222216, 1e12);
        l->npts = n;
        l->reanchorAttachments();
        l->flags = (l->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
        out.append(l);
        ++count;
    }
    return count;
}

const char *check_rectangle(double length, double width)
{
    if (!(length > 0) || !(width > 0))
        return "Invalid rectangle measure !";
    return nullptr;
}

// Returns the four corners and the side midpoints in order, without repeating the first; the
// caller has to close the line. The turn is about the first corner, which ends up at the position:
// for 40 x 20 at 90 degrees and (100, 50), the corner (40, 0) lands on (100, 90).
std::vector<point3d> rectangle_points(double L, double W, double rotation_deg, double pos_x, double pos_y)
{
    std::vector<point3d> pts = {{0, 0, 0},     {L / 2, 0, 0}, {L, 0, 0},     {L, W / 2, 0},
                                {L, W, 0},     {L / 2, W, 0}, {0, W, 0},     {0, W / 2, 0}};
    matrix4 m = then(matrix4::rotation_z(rotation_deg * deg), matrix4::translation(pos_x, pos_y));
    for (point3d &p : pts)
        p = matrix4_transform(m, p);
    return pts;
}

const char *check_polygon(int faces, double side)
{
    if (!(side > 1e-6) || faces < 3 || faces > 30)
        return "Invalid side width !";
    return nullptr;
}

// Solves side² = 2 r² (1 - cos(2 pi / faces)) for the circumscribed radius. Six faces give r =
// side; four faces of 10 give about 7.07.
double polygon_radius(int faces, double side)
{
    return side / std::sqrt(2 * (1 - std::cos(2 * M_PI / faces)));
}

std::vector<point3d> polygon_points(int faces, double side, double rotation_deg, double cx, double cy)
{
    std::vector<point3d> pts;
    if (check_polygon(faces, side))
        return pts;
    double r = polygon_radius(faces, side);
    for (int i = 0; i < faces; ++i) {
        double t = 2 * M_PI * i / faces + rotation_deg * deg;
        pts.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t), 0);
    }
    // Copies the first point rather than computing it at a full turn, so both ends are exactly
    // equal. The list has faces + 1 points.
    pts.push_back(pts.front());
    return pts;
}

// The added 1 keeps the divisor above zero for empty measures. A 200 pixel area with halves 49 and
// 20 gives 200 / 50 / 2.5 = 1.6.
double rectangle_preview_scale(int area_width, int area_height, double half_length, double half_width)
{
    return std::min(area_width, area_height) / (std::max(half_length, half_width) + 1) / 2.5;
}

// Turns about the centre of the area, not about a corner as rectangle_points() does, and repeats
// the first corner to close the outline.
std::vector<GdkPoint> rectangle_preview_pixels(int w, int h, double length, double width, double rotation_deg)
{
    double hl = length * 0.5, hw = width * 0.5;
    double s = rectangle_preview_scale(w, h, hl, hw);
    double c = std::cos(rotation_deg * deg), sn = std::sin(rotation_deg * deg);
    const double corners[5][2] = {{-hl, -hw}, {hl, -hw}, {hl, hw}, {-hl, hw}, {-hl, -hw}};
    std::vector<GdkPoint> out;
    for (const auto &k : corners) {
        // y runs downwards on screen: negate it so that the turn is
        // counter-clockwise as seen.
        double x = (k[0] * c - k[1] * sn) * s + w / 2.0;
        double y = -(k[0] * sn + k[1] * c) * s + h / 2.0;
        out.push_back(GdkPoint{static_cast<gint>(std::floor(x + 0.5)), static_cast<gint>(std::floor(y + 0.5))});
    }
    return out;
}

std::vector<GdkPoint> polygon_preview_pixels(int w, int h, int faces, double rotation_deg)
{
    std::vector<GdkPoint> out;
    if (faces < 3 || faces > 30)
        return out;
    double d = 0.9 * std::min(w, h);
    for (int i = 0; i <= faces; ++i) {
        double t = 2 * M_PI * (i % faces) / faces + rotation_deg * deg;
        // d is a diameter and the centre is added doubled, so halving the sum gives the pixel. In
        // a 100 x 100 area the vertex at angle 0 is (90 + 100) / 2 = 95 across and 50 down.
        out.push_back(GdkPoint{static_cast<gint>(d * std::cos(t) + w) / 2, static_cast<gint>(h - d * std::sin(t)) / 2});
    }
    return out;
}
