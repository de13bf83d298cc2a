// How a line draws itself: the plain view with its optional fill, the
// editing view, the CAM decorations (immediate-mode OpenGL on the current
// context), and the pixel preview of the parts toolbar through GDK.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gdk/gdk.h>

#include <climits>
#include <cmath>
#include <deque>
#include <vector>

#include "geometry.h"
#include "polyline.h"

namespace {

// The vertices the tessellator makes where edges cross; they live until the
// polygon is drawn.
std::deque<point3d> *combined_vertices = nullptr;

// Runs once per output vertex with the pointer that was given to gluTessVertex or set by
// tess_combine. Both point at the x of a point3d, so glVertex2dv reads x and the y that follows
// it, and z is dropped.
void GLAPIENTRY tess_vertex(void *data)
{
    glVertex2dv(static_cast<const GLdouble *>(data));
}

// GLU keeps the address written to out and passes it to tess_vertex later, so earlier vertices
// must not move while new ones are added. A deque's emplace_back leaves existing elements in
// place; a vector could reallocate and leave those addresses dangling.
void GLAPIENTRY tess_combine(GLdouble coords[3], void *[4], GLfloat[4], void **out)
{
    combined_vertices->emplace_back(coords[0], coords[1], coords[2]);
    *out = &combined_vertices->back().x;
}

void GLAPIENTRY tess_begin(GLenum type)
{
    glBegin(type);
}

void GLAPIENTRY tess_end()
{
    glEnd();
}

// The closing edge comes from repeating the first vertex, so the points array need not hold it
// twice. An empty line draws nothing.
void strip(const VPolyline &line, bool closed)
{
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < line.npts; ++i)
        glVertex2d(line.points[i].x, line.points[i].y);
    if (closed && line.npts > 0)
        glVertex2d(line.points[0].x, line.points[0].y);
    glEnd();
}

}  // namespace

void VPolyline::draw(bool fill) const
{
    if (!visible)
        return;
    const double *colour = layer_colour(layer);
    bool has_tool = tool() != 0;

    // The translucent fill goes down first so that the outline is blended on top of it.
    if (fill && isClosed() && npts > 0) {
        glColor4d(colour[0], colour[1], colour[2], has_tool ? 0.3 : 0.15);
        GLUtesselator *tess = gluNewTess();
        if (tess) {
            std::deque<point3d> combined;
            // The callbacks take no user data here, so they reach this local deque through the
            // file-level pointer. It has to stay alive until gluTessEndPolygon returns, because
            // GLU may combine and emit vertices as late as that call.
            combined_vertices = &combined;
            gluTessCallback(tess, GLU_TESS_BEGIN, reinterpret_cast<_GLUfuncptr>(tess_begin));
            gluTessCallback(tess, GLU_TESS_VERTEX, reinterpret_cast<_GLUfuncptr>(tess_vertex));
            gluTessCallback(tess, GLU_TESS_END, reinterpret_cast<_GLUfuncptr>(tess_end));
            gluTessCallback(tess, GLU_TESS_COMBINE, reinterpret_cast<_GLUfuncptr>(tess_combine));
            gluTessBeginPolygon(tess, nullptr);
            gluTessBeginContour(tess);
            for (int i = 0; i < npts; ++i) {
                // A vertex equal to its predecessor adds only a zero-length edge, so it is left
                // out of the contour.
                if (i > 0 && points_equal(points[i], points[i - 1]))
                    continue;
                // The same address serves as the coordinates GLU reads and as the data handed back
                // to tess_vertex. This relies on x, y and z lying next to each other as doubles.
                // The cast only satisfies GLU's signature; the callbacks do not write to the
                // points.
                GLdouble *xyz = const_cast<GLdouble *>(&points[i].x);
                gluTessVertex(tess, xyz, xyz);
            }
            gluTessEndContour(tess);
            gluTessEndPolygon(tess);
            gluDeleteTess(tess);
            combined_vertices = nullptr;
        }
    }

    glLineWidth(1);
    glColor4d(colour[0], colour[1], colour[2], has_tool ? 0.8 : 0.8 / 3);
    // A single point has no segment to show, so it is drawn as a cross one world unit wide and
    // high.
    if (npts == 1) {
        double x = points[0].x, y = points[0].y;
        glBegin(GL_LINES);
        glVertex2d(x - 0.5, y);
        glVertex2d(x + 0.5, y);
        glVertex2d(x, y - 0.5);
        glVertex2d(x, y + 0.5);
        glEnd();
    } else {
        strip(*this, isClosed());
    }

    // An alignment mark also gets a circle of radius 1, made of 24 vertices 15 degrees apart. The
    // last one computed is at 345 degrees, and the extra vertex at (x + 1, y) closes the ring.
    if (npts == 1 && (flags & LINE_ALIGN_MARK)) {
        double x = points[0].x, y = points[0].y;
        const double step = M_PI / 12;  // 15 degrees
        glColor4d(colour[0], colour[1], colour[2], 0.3);
        glBegin(GL_LINE_STRIP);
        for (int k = 0; k < 24; ++k)
            glVertex2d(x + std::cos(k * step), y + std::sin(k * step));
        glVertex2d(x + 1, y);
        glEnd();
    }
}

void VPolyline::drawEdit(bool selected) const
{
    if (!visible)
        return;
    double vr = selected ? 0.5 : 1, vg = 1, vb = selected ? 1 : 0.5;
    // The start point is larger and has its own colour, which shows where the line begins. A
    // frozen entry takes precedence over the selection colour.
    if (npts > 0) {
        if (flags & LINE_FROZEN_ENTRY)
            glColor4d(1, 0.25, 1, 0.8);
        else if (selected)
            glColor4d(0.85, 1, 1, 0.8);
        else
            glColor4d(1, 1, 0.85, 0.8);
        glPointSize(5);
        glBegin(GL_POINTS);
        glVertex2d(points[0].x, points[0].y);
        glEnd();
        glColor4d(vr, vg, vb, 0.8);
        glPointSize(3);
        glBegin(GL_POINTS);
        for (int i = 1; i < npts; ++i)
            glVertex2d(points[i].x, points[i].y);
        glEnd();
    }
    glLineWidth(2);
    glColor4d(vr, vg, vb, 0.3);
    strip(*this, isClosed());
}

void VPolyline::drawCAM() const
{
    if (!visible || npts < 2)
        return;
    if (tool_comp != 0) {
        int n = npts;
        // The array returned is released here with delete[], also when n is not positive. Its
        // entries are counted by n, while npts still counts the line's own points.
        point3d *offset = offset_points(-3.0 * tool_comp, n, points, isClosed());
        if (offset && n > 0) {
            glColor4d(1, 1, 1, 0.3);
            glLineWidth(1);
            glBegin(GL_LINE_STRIP);
            glVertex2d(points[0].x, points[0].y);
            for (int i = 0; i < n; ++i)
                glVertex2d(offset[i].x, offset[i].y);
            // An open line's offset path leaves from the first vertex and returns to the last one;
            // a closed line's path ends by closing on its own first offset point.
            if (isClosed())
                glVertex2d(offset[0].x, offset[0].y);
            else
                glVertex2d(points[npts - 1].x, points[npts - 1].y);
            glEnd();
        }
        delete[] offset;
    }
    // The angle is measured from the +y axis towards +x, hence sine for x and cosine for y: 0
    // degrees ends at (x, y + 5), 90 degrees at (x + 5, y).
    auto tick = [](const point3d &p, double degrees) {
        double a = degrees * M_PI / 180;
        glColor4d(0, 1, 0, 0.8);
        glLineWidth(2);
        glBegin(GL_LINES);
        glVertex2d(p.x, p.y);
        glVertex2d(p.x + 5 * std::sin(a), p.y + 5 * std::cos(a));
        glEnd();
    };
    if (vert_angle != 0)
        tick(points[0], vert_angle);
    if (end_vert_angle != 0)
        tick(points[npts - 1], end_vert_angle);

    // An arrowhead at the middle of the first segment shows the direction of the line. With ux = 1
    // and uy = 0 its arms run from (mx - 10, my + 2.5) and (mx - 10, my - 2.5) to the tip at (mx,
    // my). The test on l skips short segments and also keeps the divisions away from zero.
    point3d d = points[1] - points[0];
    double l = length2(d);
    if (l > 5) {
        double ux = d.x / l, uy = d.y / l;
        double nx = -uy, ny = ux;
        double mx = (points[0].x + points[1].x) / 2, my = (points[0].y + points[1].y) / 2;
        const double *colour = tool_colour(tool());
        glColor4d(colour[0], colour[1], colour[2], 0.8);
        glLineWidth(1);
        glBegin(GL_LINE_STRIP);
        glVertex2d(mx - 10 * ux + 2.5 * nx, my - 10 * uy + 2.5 * ny);
        glVertex2d(mx, my);
        glVertex2d(mx - 10 * ux - 2.5 * nx, my - 10 * uy - 2.5 * ny);
        glEnd();
    }
}

namespace {

// The preview palette (layer colours at half intensity) and the one
// graphics context of every preview, made on first use.
GdkColor preview_palette[7] = {
    {0, 0x7FFF, 0, 0},           {0, 0x7FFF, 0x3FFF, 0}, {0, 0x7FFF, 0x7FFF, 0},      {0, 0, 0x7FFF, 0},
    {0, 0, 0x7FFF, 0x7FFF}, {0, 0x7FFF, 0x7FFF, 0x7FFF}, {0, 0, 0, 0x7FFF},
};
GdkGC *preview_gc = nullptr;

// Rounds by adding a half and truncating: 2.4 gives 2 and 2.5 gives 3. The limits are applied
// before the cast because converting an out-of-range double to int is undefined. The negated
// comparisons also catch NaN, which ends up at the lower limit.
int to_pixel(double v)
{
    v += 0.5;
    if (!(v > INT_MIN / 2))
        return INT_MIN / 2;
    if (!(v < INT_MAX / 2))
        return INT_MAX / 2;
    return static_cast<int>(v);  // toward zero
}

}  // namespace

void VPolyline::drawGdk(GdkDrawable *drawable, const matrix4 &m) const
{
    if (!drawable)
        return;
    // The palette must be allocated before its first use, since gdk_gc_set_foreground takes the
    // pixel value that the allocation fills in.
    if (!preview_gc) {
        GdkColormap *colormap = gdk_colormap_get_system();
        for (GdkColor &colour : preview_palette)
            gdk_colormap_alloc_color(colormap, &colour, TRUE, TRUE);
        preview_gc = gdk_gc_new(drawable);
    }
    // A layer outside 0 to 6 is shown in the grey of entry 5.
    int index = layer >= 0 && layer < 7 ? layer : 5;
    gdk_gc_set_foreground(preview_gc, &preview_palette[index]);
    if (npts < 1)
        return;
    // The extra element leaves room for the closing point of a closed line. The matrix is read
    // column by column with the translation in m[12] and m[13], and no perspective division is
    // made.
    std::vector<GdkPoint> pixels(npts + 1);
    for (int i = 0; i < npts; ++i) {
        const point3d &p = points[i];
        pixels[i].x = to_pixel(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]);
        pixels[i].y = to_pixel(p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]);
    }
    if (isClosed()) {
        pixels[npts] = pixels[0];
        gdk_draw_polygon(drawable, preview_gc, TRUE, pixels.data(), npts + 1);
    } else {
        gdk_draw_lines(drawable, preview_gc, pixels.data(), npts);
    }
}
