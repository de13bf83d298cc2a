// How lines draw themselves, read back from a real GL canvas (under Xvfb,
// Mesa's software GL): colours and alphas of the plain view, the fill, the
// editing view and the CAM decorations, and the pixel preview through GDK.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtk/gtkgl.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

#include "app_test_support.h"
#include "canvas.h"
#include "tools_draw.h"
#include "tools_measure.h"
#include "tools_transform.h"
#include "gtk_display.h"

using namespace apptest;

namespace {

typedef std::array<int, 3> rgb;

// One window with a canvas for the whole program; 1 model unit is 1 pixel
// and pixel (x, y) covers the model square x..x+1, y..y+1 (y up).
class GLDraw : public ShellTest {
protected:
    static GtkWidget *window;
    static VGLCanvas *gl_view;
    int width = 0, height = 0;

    void SetUp() override
    {
        ShellTest::SetUp();
        if (!window) {
            REQUIRE_GTK_DISPLAY();
            int argc = 0;
            char **argv = nullptr;
            ASSERT_TRUE(gtk_gl_init_check(&argc, &argv));
            window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gl_view = new VGLCanvas("test_area");
            ASSERT_NE(gl_view->drawing_area, nullptr);
            gtk_widget_set_size_request(gl_view->drawing_area, 120, 100);
            gtk_container_add(GTK_CONTAINER(window), gl_view->drawing_area);
            gtk_widget_show_all(window);
        }
        for (int i = 0; i < 2000 && !(gtk_widget_get_realized(gl_view->drawing_area) &&
                                      gl_view->drawing_area->allocation.width > 1);
             ++i)
            gtk_main_iteration_do(FALSE), g_usleep(1000);
        ASSERT_TRUE(gtk_widget_get_realized(gl_view->drawing_area));
        width = gl_view->drawing_area->allocation.width;
        height = gl_view->drawing_area->allocation.height;
        gl_view->viewport[1] = point3d(width, height, 0);
        gl_view->world[0] = point3d(0, 0, 0);
        gl_view->world[1] = point3d(width, height, 0);
        gl_view->draw_grid = false;
        gl_view->reshape();
    }

    // Clears, draws, and reads the frame back before it is shown.
    std::vector<unsigned char> frame(const std::function<void()> &draw)
    {
        gl_view->beginFrame();
        draw();
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        gl_view->endFrame();
        return pixels;
    }

    rgb at(const std::vector<unsigned char> &pixels, int x, int y) const
    {
        const unsigned char *p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }

    // The brightest pixel (by the sum of its channels) of a small square.
    rgb around(const std::vector<unsigned char> &pixels, int x, int y, int r = 1) const
    {
        rgb best{0, 0, 0};
        for (int j = y - r; j <= y + r; ++j)
            for (int i = x - r; i <= x + r; ++i) {
                rgb c = at(pixels, i, j);
                if (c[0] + c[1] + c[2] > best[0] + best[1] + best[2])
                    best = c;
            }
        return best;
    }
};

GtkWidget *GLDraw::window = nullptr;
VGLCanvas *GLDraw::gl_view = nullptr;

::testing::AssertionResult colour_near(const rgb &c, const rgb &expect, int tol = 3)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(c[i] - expect[i]) > tol)
            return ::testing::AssertionFailure()
                   << "(" << c[0] << ", " << c[1] << ", " << c[2] << ") is not (" << expect[0] << ", " << expect[1]
                   << ", " << expect[2] << ")";
    return ::testing::AssertionSuccess();
}

TEST_F(GLDraw, AnOpenLineIsBrightWithAToolAndDimWithout)
{
    std::unique_ptr<VPolyline> l(line({{10.5, 50.5}, {90.5, 50.5}}, 1, 0));
    auto pixels = frame([&] { l->draw(true); });
    EXPECT_TRUE(colour_near(at(pixels, 50, 50), {204, 0, 0}));  // alpha 0.8 on black
    EXPECT_TRUE(colour_near(at(pixels, 50, 55), {0, 0, 0}));

    l->flags &= ~LINE_TOOL_MASK;
    l->layer = 3;  // green
    pixels = frame([&] { l->draw(false); });
    EXPECT_TRUE(colour_near(at(pixels, 50, 50), {0, 68, 0}));  // alpha 0.8 / 3

    l->visible = 0;
    pixels = frame([&] { l->draw(true); });
    EXPECT_TRUE(colour_near(at(pixels, 50, 50), {0, 0, 0}));
}

TEST_F(GLDraw, AClosedLineIsFilledOnlyWhenAsked)
{
    std::unique_ptr<VPolyline> l(square(20.5, 20.5, 60, 1));
    auto filled = frame([&] { l->draw(true); });
    EXPECT_TRUE(colour_near(at(filled, 50, 50), {77, 0, 0}));   // fill alpha 0.3
    EXPECT_GT(at(filled, 20, 50)[0], 200);                      // the outline over it
    auto outline = frame([&] { l->draw(false); });
    EXPECT_TRUE(colour_near(at(outline, 50, 50), {0, 0, 0}));
    EXPECT_TRUE(colour_near(at(outline, 20, 50), {204, 0, 0}));

    l->flags &= ~LINE_TOOL_MASK;  // no tool: fill alpha 0.15
    filled = frame([&] { l->draw(true); });
    EXPECT_TRUE(colour_near(at(filled, 50, 50), {38, 0, 0}));
}

TEST_F(GLDraw, RepeatedAndCrossingVerticesStillFill)
{
    // A closed line with a repeated vertex, and a self-crossing bow tie.
    std::unique_ptr<VPolyline> repeated(square(20.5, 20.5, 60, 1));
    repeated->resize(5);
    repeated->points[4] = repeated->points[3];
    repeated->flags |= LINE_CLOSED;
    auto pixels = frame([&] { repeated->draw(true); });
    EXPECT_TRUE(colour_near(at(pixels, 50, 50), {77, 0, 0}));

    std::unique_ptr<VPolyline> bow(line({{20, 20}, {80, 80}, {80, 20}, {20, 80}, {20, 20}}, 1));
    ASSERT_TRUE(bow->isClosed());
    pixels = frame([&] { bow->draw(true); });
    EXPECT_GT(at(pixels, 30, 50)[0], 60);  // both lobes of the bow tie
    EXPECT_GT(at(pixels, 70, 50)[0], 60);
}

TEST_F(GLDraw, ASinglePointIsACrossAndAnAlignmentMarkHasItsCircle)
{
    std::unique_ptr<VPolyline> mark(line({{50.5, 50.5}}, 1));
    auto pixels = frame([&] { mark->draw(true); });
    EXPECT_GT(around(pixels, 50, 50, 0)[0], 150);
    EXPECT_TRUE(colour_near(around(pixels, 50, 53, 0), {0, 0, 0}));
    mark->flags |= LINE_ALIGN_MARK;
    pixels = frame([&] { mark->draw(true); });
    EXPECT_GT(at(pixels, 51, 50)[0] + at(pixels, 49, 50)[0] + at(pixels, 50, 51)[0], 60);
}

TEST_F(GLDraw, TheEditingViewMarksTheVertices)
{
    std::unique_ptr<VPolyline> l(line({{20.5, 20.5}, {60.5, 20.5}, {60.5, 60.5}}));
    auto pixels = frame([&] { l->drawEdit(true); });
    // Other vertices: (0.5, 1, 1) at alpha 0.8 over the wide line.
    EXPECT_TRUE(colour_near(at(pixels, 60, 60), {102, 204, 204}, 25));
    // The start point: (0.85, 1, 1), larger.
    EXPECT_TRUE(colour_near(at(pixels, 22, 22), {173, 204, 204}, 25));
    // The wide line between vertices: alpha 0.3.
    EXPECT_TRUE(colour_near(at(pixels, 40, 20), {38, 77, 77}, 3));

    l->flags |= LINE_FROZEN_ENTRY;
    pixels = frame([&] { l->drawEdit(false); });
    EXPECT_TRUE(colour_near(at(pixels, 22, 22), {204, 51, 204}, 25));  // frozen start: magenta
    EXPECT_TRUE(colour_near(at(pixels, 60, 60), {204, 204, 102}, 25));
}

TEST_F(GLDraw, CamDecorations)
{
    std::unique_ptr<VPolyline> l(line({{10.5, 50.5}, {90.5, 50.5}}, 1));
    l->end_vert_angle = 30;
    auto pixels = frame([&] { l->drawCAM(); });
    // The end tick leans 30 degrees from the y axis towards x; no start tick.
    EXPECT_GT(around(pixels, 92, 53)[1], 150);
    EXPECT_TRUE(colour_near(around(pixels, 11, 53), {0, 0, 0}));
    // The arrow head on the first segment, in the tool's colour.
    EXPECT_GT(around(pixels, 45, 51)[0], 150);
    EXPECT_GT(around(pixels, 45, 49)[0], 150);

    // The compensation side: 3 to the left of the direction of travel.
    l->end_vert_angle = 0;
    l->tool_comp = 1;
    pixels = frame([&] { l->drawCAM(); });
    EXPECT_TRUE(colour_near(at(pixels, 70, 53), {77, 77, 77}));
    EXPECT_TRUE(colour_near(at(pixels, 70, 47), {0, 0, 0}));

    // A first segment exactly 5 long gets no arrow.
    std::unique_ptr<VPolyline> shorter(line({{40.5, 50.5}, {45.5, 50.5}, {45.5, 90.5}}, 1));
    pixels = frame([&] { shorter->drawCAM(); });
    for (int x = 30; x < 50; ++x)
        for (int y = 45; y < 56; ++y)
            ASSERT_TRUE(colour_near(at(pixels, x, y), {0, 0, 0})) << x << "," << y;
}

TEST_F(GLDraw, ThePreviewFillsClosedLinesInHalfIntensity)
{
    GdkPixmap *pixmap = gdk_pixmap_new(window->window, 40, 40, -1);
    GdkGC *gc = gdk_gc_new(pixmap);
    GdkColor black{0, 0, 0, 0};
    gdk_gc_set_rgb_fg_color(gc, &black);
    gdk_draw_rectangle(pixmap, gc, TRUE, 0, 0, 40, 40);

    std::unique_ptr<VPolyline> closed(square(0, 0, 10));
    std::unique_ptr<VPolyline> open(line({{0, 30}, {30, 30}}, 0, 3));
    matrix4 m = matrix4::identity();
    m[0] = 2;  // x doubled
    m[12] = 5;
    m[13] = 5.6;  // rounds to 6
    closed->drawGdk(pixmap, m);
    open->drawGdk(pixmap, matrix4::identity());

    GdkImage *image = gdk_drawable_get_image(pixmap, 0, 0, 40, 40);
    ASSERT_NE(image, nullptr);
    GdkColormap *colormap = gdk_drawable_get_colormap(pixmap);
    if (!colormap)
        colormap = gdk_colormap_get_system();
    auto pixel_colour = [&](int x, int y) {
        GdkColor c;
        gdk_colormap_query_color(colormap, gdk_image_get_pixel(image, x, y), &c);
        return rgb{c.red >> 8, c.green >> 8, c.blue >> 8};
    };
    EXPECT_TRUE(colour_near(pixel_colour(15, 10), {0x7F, 0, 0}));   // inside (5..25, 6..16)
    EXPECT_TRUE(colour_near(pixel_colour(27, 10), {0, 0, 0}));       // right of it
    EXPECT_TRUE(colour_near(pixel_colour(15, 18), {0, 0, 0}));       // below it
    EXPECT_TRUE(colour_near(pixel_colour(15, 30), {0, 0x7F, 0}));   // the open line, layer 3
    EXPECT_TRUE(colour_near(pixel_colour(15, 33), {0, 0, 0}));
    g_object_unref(image);
    g_object_unref(gc);
    g_object_unref(pixmap);
}

TEST_F(GLDraw, ToolOverlaysDrawTheirShapes)
{
    // A ruler over a very long measure draws a bounded number of ticks; its
    // band lies to the left of the direction of measure.
    VRulerEventHandler ruler;
    ruler.state = 1;
    ruler.first = point3d(10, 50, 0);
    ruler.second = point3d(10 + 1e9, 50, 0);
    std::vector<unsigned char> pixels = frame([&] { ruler.drawOverlay(); });
    rgb band = at(pixels, 60, 53);
    EXPECT_GT(band[0], 0);
    EXPECT_EQ(band[2], 0);
    EXPECT_TRUE(colour_near(at(pixels, 60, 45), {0, 0, 0}));

    // The polyline tool's rubber band and the orientation handles draw
    // without GL errors.
    VDrawEventHandler draw;
    draw.release(1, 0, {10, 10, 0});
    draw.release(1, 0, {60, 10, 0});
    test_part tp;
    current_part = tp.part;
    tp.part->stretch_dir[1] = point3d(50, 0, 0);
    tp.part->stretch_dir[2] = point3d(0, 30, 0);
    VOrientationEventHandler orientation(true);
    pixels = frame([&] {
        draw.drawOverlay();
        orientation.drawOverlay();
    });
    int lit = 0;
    for (int x = 12; x < 58; ++x)
        lit += at(pixels, x, 10)[1] > 0 || at(pixels, x, 9)[1] > 0;
    EXPECT_GT(lit, 10) << "the green dashed line between the entered points";
    EXPECT_LT(lit, 46) << "dashed, not solid";
    current_part = nullptr;
}

}  // namespace
