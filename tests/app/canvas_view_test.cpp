// The canvas view's arithmetic without a window: fitting the world window
// to the viewport, the grid, and pixels to model points with snapping.
#include <gtest/gtest.h>

#include <cmath>

#include "app_test_support.h"
#include "canvas.h"

using apptest::near_point;

namespace {

// One row per fit: w0 and w1 may come in either order, while e0 is the low corner and e1 the high
// one. The braces fill x and y only, leaving z at its default.
struct fit_case {
    double vw, vh;                      // viewport
    point3d w0, w1;                     // world window before
    point3d e0, e1;                     // after
};

// The window only grows, about its centre and along one axis. In the first row a 100x100 window in
// a 200x100 viewport needs a width of 200, so x gains 50 on both sides. The last row is first
// ordered to 10..30 by 10..50, then its width of 20 grows to 40, giving 0..40.
TEST(CanvasFit, WindowWidensToTheViewportAspect)
{
    const fit_case cases[] = {
        {200, 100, {0, 0}, {100, 100}, {-50, 0}, {150, 100}},
        {100, 200, {0, 0}, {100, 100}, {0, -50}, {100, 150}},
        {200, 100, {0, 0}, {200, 100}, {0, 0}, {200, 100}},
        // Corners given the wrong way round are ordered first.
        {200, 100, {100, 100}, {0, 0}, {-50, 0}, {150, 100}},
        {100, 100, {10, 50}, {30, 10}, {0, 10}, {40, 50}},
    };
    for (const fit_case &c : cases) {
        VGLCanvas view;
        view.viewport[1] = point3d(c.vw, c.vh, 0);
        view.world[0] = c.w0;
        view.world[1] = c.w1;
        EXPECT_TRUE(view.fitWindow());
        view.reshape();  // no area: only the same arithmetic again, which changes nothing
        EXPECT_TRUE(near_point(view.world[0], c.e0)) << c.vw << "x" << c.vh;
        EXPECT_TRUE(near_point(view.world[1], c.e1)) << c.vw << "x" << c.vh;
    }
}

TEST(CanvasFit, EmptyViewportOrWindowOnlyOrdersTheCorners)
{
    VGLCanvas view;
    view.world[0] = point3d(100, 50, 0);
    view.world[1] = point3d(0, 0, 0);
    // part_bounds is swapped as well, so its corners must come out ordered even when fitWindow
    // returns false.
    view.part_bounds[0] = point3d(5, 9, 0);
    view.part_bounds[1] = point3d(1, 3, 0);
    EXPECT_FALSE(view.fitWindow());  // no viewport yet
    EXPECT_TRUE(near_point(view.world[0], {0, 0, 0}));
    EXPECT_TRUE(near_point(view.world[1], {100, 50, 0}));
    EXPECT_TRUE(near_point(view.part_bounds[0], {1, 3, 0}));
    EXPECT_TRUE(near_point(view.part_bounds[1], {5, 9, 0}));

    view.viewport[1] = point3d(200, 100, 0);
    // With world[0].x at 0 the window has zero width, so no aspect ratio exists to fit; the height
    // of 50 must stay as it was.
    view.world[1].x = 0;  // no width
    EXPECT_FALSE(view.fitWindow());
    EXPECT_TRUE(near_point(view.world[1], {0, 50, 0}));
}

// The last four fields are inclusive line indices: a line lies at index times spacing, and a last
// index below the first means no line in that direction.
struct grid_case {
    double x0, x1, y0, y1, spacing;
    double expect_spacing;
    long long fv, lv, fh, lh;
};

// Both directions share one spacing, which doubles until neither has more than 26 lines. For
// 0..1000 at 10 that is 101 lines, then 51 at 20, then 26 at 40. In the last row 12.7 doubles
// three times to 101.6, and 1000 / 101.6 is about 9.8, hence -9..9.
TEST(CanvasGrid, LinesAtMultiplesOfTheSpacingAtMost26EachWay)
{
    const grid_case cases[] = {
        {0, 100, 0, 50, 10, 10, 0, 10, 0, 5},       // 11 vertical, 6 horizontal
        {0, 1000, 0, 50, 10, 40, 0, 25, 0, 1},      // doubles twice: 0, 40 ... 1000
        {-25, 25, -25, 25, 10, 10, -2, 2, -2, 2},   // -20 ... 20
        {0.5, 9.5, 0, 10, 10, 10, 1, 0, 0, 1},      // no vertical line inside
        {-1000, 1000, -1000, 1000, 12.7, 101.6, -9, 9, -9, 9},
    };
    for (const grid_case &c : cases) {
        canvas_grid g = compute_canvas_grid(c.x0, c.x1, c.y0, c.y1, c.spacing);
        EXPECT_DOUBLE_EQ(g.spacing, c.expect_spacing) << c.x0 << ".." << c.x1;
        EXPECT_EQ(g.first_vertical, c.fv) << c.x0 << ".." << c.x1;
        EXPECT_EQ(g.last_vertical, c.lv) << c.x0 << ".." << c.x1;
        EXPECT_EQ(g.first_horizontal, c.fh) << c.y0 << ".." << c.y1;
        EXPECT_EQ(g.last_horizontal, c.lh) << c.y0 << ".." << c.y1;
        // Indices are inclusive, so a difference of 25 means 26 lines.
        EXPECT_LE(g.last_vertical - g.first_vertical, 25);
        EXPECT_LE(g.last_horizontal - g.first_horizontal, 25);
    }
}

TEST(CanvasGrid, NoGridForAZeroSpacingOrAWindowBeyondCounting)
{
    EXPECT_TRUE(compute_canvas_grid(0, 100, 0, 100, 0).empty());
    EXPECT_TRUE(compute_canvas_grid(0, 100, 0, 100, -5).empty());
    // A line index near 1e299 does not fit in a long long, so the grid must be given up before any
    // conversion to an integer.
    EXPECT_TRUE(compute_canvas_grid(0, 1e300, 0, 100, 10).empty());
    EXPECT_TRUE(compute_canvas_grid(0, NAN, 0, 100, 10).empty());
}

TEST(CanvasToWorld, PixelsMapToTheWindowYUpOrDownInImageMode)
{
    // world[0] and viewport[0] keep their defaults, and the expected values need both at the
    // origin. The scale is then one unit per pixel, and pixel y 25 becomes 100 - 25 = 75 unless
    // image mode drops the flip.
    VGLCanvas view;
    view.world[1] = point3d(200, 100, 0);
    view.viewport[1] = point3d(200, 100, 0);
    EXPECT_TRUE(near_point(view.toWorld(50, 25), {50, 75, 0}));
    EXPECT_TRUE(near_point(view.toWorld(0, 100), {0, 0, 0}));
    view.image_mode = true;
    EXPECT_TRUE(near_point(view.toWorld(50, 25), {50, 25, 0}));
}

TEST(CanvasToWorld, SnapsToTheNearestMultipleWithHalvesUpward)
{
    VGLCanvas view;
    view.world[0] = point3d(-100, -100, 0);
    view.world[1] = point3d(100, 100, 0);
    view.viewport[1] = point3d(200, 200, 0);
    view.image_mode = true;  // pixel = model + 100 in both directions
    view.snap_step = 10;
    // Halves go toward positive infinity, not away from zero: 15 gives 20 but -15 gives -10, where
    // std::round on the quotient would lead to -20.
    const double xs[][2] = {{14, 10}, {15, 20}, {-14, -10}, {-15, -10}, {-16, -20}};
    for (const auto &x : xs) {
        point3d p = view.toWorld(x[0] + 100, x[0] + 100);
        EXPECT_DOUBLE_EQ(p.x, x[1]) << x[0];
        EXPECT_DOUBLE_EQ(p.y, x[1]) << x[0];
    }
    // A step of zero cannot be divided by, so the fractional position has to come through as it
    // is.
    for (double step : {0.0, 1e-6}) {
        view.snap_step = step;
        EXPECT_DOUBLE_EQ(view.toWorld(114.25, 100).x, 14.25) << step;
    }
}

TEST(CanvasToWorld, AViewportWithoutPixelsNeverDividesByZero)
{
    VGLCanvas view;
    view.world[0] = point3d(10, 20, 0);
    view.world[1] = point3d(200, 100, 0);
    for (point3d size : {point3d(0, 0, 0), point3d(200, 0, 0), point3d(0, 100, 0)}) {
        view.viewport[1] = size;
        point3d p = view.toWorld(50, 25);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << size.x << "x" << size.y;
        // An axis without pixels falls back to the world[0] coordinate, whatever pixel was passed;
        // the other axis still has to give a finite value.
        if (size.x == 0) {
            EXPECT_DOUBLE_EQ(p.x, 10);
        }
        if (size.y == 0) {
            EXPECT_DOUBLE_EQ(p.y, 20);
        }
    }
}

}  // namespace
