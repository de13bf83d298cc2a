// The OpenGL view of a drawing area: window arithmetic, the grid and the
// frame.
#include "canvas.h"

#include <GL/gl.h>
#include <gtk/gtkgl.h>

#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "intl.h"
#include "shell.h"

// Maps the pixels of a GTK drawing area to a rectangle of the model and prepares the GL frame that
// other code draws into. A resize or a change of window goes through reshape, which orders and
// widens the world rectangle with fitWindow and then loads it into GL. A frame runs from
// beginFrame, which makes the context current and clears, to endFrame, which swaps the buffers.
// toWorld goes the other way from the same world and viewport fields, so it matches the picture
// once reshape has run on them.
const char *gl_context_error_text()
{
    return _("Cannot create GL context. Exiting immediately (1)\n");
}

namespace {

// GtkGLExt is set up once per process, whichever view comes first.
bool gl_library_ready()
{
    // The static keeps the first answer, so a failed setup is not tried again by a later view.
    static bool ready = [] {
        int argc = 0;
        char *no_args[] = {nullptr};
        char **argv = no_args;
        return gdk_gl_init_check(&argc, &argv) != FALSE;
    }();
    return ready;
}

void order(double &a, double &b)
{
    if (a > b) {
        double t = a;
        a = b;
        b = t;
    }
}

// x and y are swapped independently and z is left alone: (5, 0) and (1, 9) become (1, 0) and (5,
// 9).
void order_corners(point3d corners[2])
{
    order(corners[0].x, corners[1].x);
    order(corners[0].y, corners[1].y);
}

// First and last grid index of a range: the first multiple of s at or after
// lo and the last at or before hi.
void grid_indices(double lo, double hi, double s, long long &first, long long &last)
{
    // trunc rounds towards zero, so the index can miss the range on one side of zero and is then
    // moved by one. With s = 10, lo = 12 gives 1 and is raised to 2, while lo = -12 gives -1 and
    // stays; hi = -12 gives -1 and is lowered to -2.
    first = static_cast<long long>(std::trunc(lo / s));
    if (lo > static_cast<double>(first) * s)
        ++first;
    last = static_cast<long long>(std::trunc(hi / s));
    if (static_cast<double>(last) * s > hi)
        --last;
}

}  // namespace

canvas_grid compute_canvas_grid(double x0, double x1, double y0, double y1, double spacing)
{
    canvas_grid grid;
    // Indices must fit a 64-bit integer with room for the doubling.
    const double limit = 1e15;
    // Written as a negated test so that NaN is refused too. The grid returned here keeps its
    // defaults, spacing 0 and last below first, which drawGrid takes as nothing to draw.
    if (!(spacing > 0) || !std::isfinite(spacing))
        return grid;
    for (double v : {x0, x1, y0, y1})
        if (!std::isfinite(v) || std::fabs(v / spacing) > limit)
            return grid;
    double s = spacing;
    long long fv, lv, fh, lh;
    grid_indices(x0, x1, s, fv, lv);
    grid_indices(y0, y1, s, fh, lh);
    // Both directions double together, so the cells stay square. A window of 0..400 at spacing 10
    // has last index 40; one pass gives spacing 20 and index 20, which is 21 lines.
    while (lv - fv > 25 || lh - fh > 25) {
        s *= 2;
        fv /= 2;
        lv /= 2;
        fh /= 2;
        lh /= 2;
    }
    grid.spacing = s;
    grid.first_vertical = fv;
    grid.last_vertical = lv;
    grid.first_horizontal = fh;
    grid.last_horizontal = lh;
    return grid;
}

VGLCanvas::VGLCanvas()
    : clear_colour{0, 0, 0, 0}, drawing_area(nullptr), gl_state_set(false), draw_grid(false), image_mode(false),
      snap_step(0), grid_spacing(10)
{
}

VGLCanvas::VGLCanvas(const char *widget_name) : VGLCanvas()
{
    GtkWidget *area = gtk_drawing_area_new();
    if (!area)
        return;
    // The view takes a reference of its own, so the pointer stays valid even if the area is
    // removed from its container.
    drawing_area = area;
    gtk_widget_ref(area);
    gtk_widget_set_name(area, widget_name);

    GdkGLConfig *config = nullptr;
    if (gl_library_ready())
        config = gdk_gl_config_new_by_mode(GdkGLConfigMode(GDK_GL_MODE_RGB | GDK_GL_MODE_DOUBLE));
    if (!config) {
        log_printf("%s", gl_context_error_text());
        exit(1);
    }
    // The GL capability and the event mask have to be set before the widget is realised, which is
    // why both are done here at construction.
    gtk_widget_set_gl_capability(area, config, nullptr, TRUE, GDK_GL_RGBA_TYPE);
    gtk_widget_set_events(area, GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                    GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK);
}

bool VGLCanvas::makeCurrent()
{
    // An unrealised widget has no window yet, hence no GL drawable to bind.
    if (!drawing_area || !gtk_widget_get_realized(drawing_area))
        return false;
    GdkGLContext *context = gtk_widget_get_gl_context(drawing_area);
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(drawing_area);
    if (!context || !drawable)
        return false;
    return gdk_gl_drawable_make_current(drawable, context) != FALSE;
}

bool VGLCanvas::fitWindow()
{
    order_corners(part_bounds);
    order_corners(world);
    double vw = viewport[1].x - viewport[0].x;
    double vh = viewport[1].y - viewport[0].y;
    double w = world[1].x - world[0].x;
    double h = world[1].y - world[0].y;
    if (!(vw > 0) || !(vh > 0) || !(w > 0) || !(h > 0))
        return false;
    // The window grows in one direction and does not shrink in the other, so what was visible
    // stays visible. With a 200 x 100 viewport and a world of 0..100 by 0..100, a is 0.5 and h / w
    // is 1, so x grows by 50 on each side to -50..150.
    double a = vh / vw;
    if (a > h / w) {
        double grow = (w * a - h) / 2;
        world[0].y -= grow;
        world[1].y += grow;
    } else {
        double grow = (h / a - w) / 2;
        world[0].x -= grow;
        world[1].x += grow;
    }
    return true;
}

void VGLCanvas::reshape()
{
    bool realized = drawing_area && gtk_widget_get_realized(drawing_area);
    if (realized) {
        if (GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(drawing_area))
            gdk_gl_drawable_wait_gl(drawable);
    }
    order_corners(part_bounds);
    order_corners(world);
    bool current = false;
    if (realized) {
        if (GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(drawing_area))
            gdk_gl_drawable_wait_gdk(drawable);
        current = makeCurrent();
    }
    // fitWindow stands first in the test so that the mapping is updated even when no context is
    // current; toWorld then works before the area is realised.
    if (!fitWindow() || !current)
        return;

    glViewport(static_cast<GLint>(viewport[0].x), static_cast<GLint>(viewport[0].y),
               static_cast<GLsizei>(viewport[1].x), static_cast<GLsizei>(viewport[1].y));
    // The model-view stack holds the projection with one copy pushed above
    // it, so that drawing code can push and pop freely; drop the old one.
    glMatrixMode(GL_MODELVIEW);
    GLint depth = 1;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // On the first call the stack has just its base entry, and popping that would raise a GL stack
    // underflow error.
    if (depth > 1)
        glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Swapping bottom and top puts world[0].y at the upper edge, which makes y grow downwards;
    // toWorld makes the matching choice.
    if (image_mode)
        glOrtho(world[0].x, world[1].x, world[1].y, world[0].y, -1, 1);
    else
        glOrtho(world[0].x, world[1].x, world[0].y, world[1].y, -1, 1);
    glPushMatrix();
}

void VGLCanvas::drawGrid()
{
    double x0 = world[0].x, x1 = world[1].x, y0 = world[0].y, y1 = world[1].y;
    canvas_grid grid = compute_canvas_grid(x0, x1, y0, y1, grid_spacing);
    if (grid.spacing <= 0)
        return;
    double s = grid.spacing;
    glColor4d(0.9, 0.9, 0.9, 0.2);
    glLineWidth(1);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(1, 0x3333);
    glBegin(GL_LINES);
    for (long long j = grid.first_vertical; j <= grid.last_vertical; ++j) {
        // Each position is computed as index times spacing rather than by repeated addition, so
        // rounding errors do not build up across the window.
        glVertex2d(j * s, y0);
        glVertex2d(j * s, y1);
    }
    for (long long i = grid.first_horizontal; i <= grid.last_horizontal; ++i) {
        glVertex2d(x0, i * s);
        glVertex2d(x1, i * s);
    }
    glEnd();
    // Stippling is switched off again so that lines drawn later in the frame come out solid.
    glDisable(GL_LINE_STIPPLE);
}

void VGLCanvas::beginFrame()
{
    if (drawing_area) {
        if (!makeCurrent())
            return;
        if (GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(drawing_area))
            gdk_gl_drawable_wait_gdk(drawable);
    } else {
        return;
    }
    // These settings live in the GL context and are made once per view. A change of clear_colour
    // after the first frame therefore has no effect unless gl_state_set is reset. With the depth
    // test off, later drawing covers earlier drawing.
    if (!gl_state_set) {
        glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
        glShadeModel(GL_FLAT);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDisable(GL_LINE_SMOOTH);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glHint(GL_FOG_HINT, GL_FASTEST);
        glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_FASTEST);
        glHint(GL_LINE_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_POINT_SMOOTH_HINT, GL_FASTEST);
        glHint(GL_POLYGON_SMOOTH_HINT, GL_FASTEST);
        gl_state_set = true;
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (draw_grid)
        drawGrid();
}

void VGLCanvas::endFrame()
{
    if (!drawing_area || !gtk_widget_get_realized(drawing_area))
        return;
    GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(drawing_area);
    if (!drawable)
        return;
    // Pending GL commands are completed before the swap, so the finished picture is what gets
    // shown.
    gdk_gl_drawable_wait_gl(drawable);
    gdk_gl_drawable_swap_buffers(drawable);
}

point3d VGLCanvas::toWorld(double px, double py) const
{
    double vw = viewport[1].x - viewport[0].x;
    double vh = viewport[1].y - viewport[0].y;
    point3d p;
    p.x = vw > 0 ? (world[1].x - world[0].x) * px / vw + world[0].x : world[0].x;
    if (vh > 0) {
        // Pixel rows count from the top while model y grows upwards, so the row is flipped unless
        // image_mode is set. With height 200 and world y 0..100, row 50 becomes 150 and gives y =
        // 75.
        double pyw = image_mode ? py : vh - py;
        p.y = (world[1].y - world[0].y) * pyw / vh + world[0].y;
    } else {
        p.y = world[0].y;
    }
    p.z = 0;
    // Rounds to the nearest multiple, with halves going up: at step 5, 12.6 becomes 15, 12.5
    // becomes 15 and -12.5 becomes -10.
    if (snap_step > 1e-6) {
        p.x = snap_step * std::floor(p.x / snap_step + 0.5);
        p.y = snap_step * std::floor(p.y / snap_step + 0.5);
    }
    return p;
}
