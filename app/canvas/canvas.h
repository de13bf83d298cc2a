// VGLCanvas: an OpenGL view on one named GTK drawing area (GtkGLExt,
// immediate mode).  It owns the mapping between the area's pixels and model
// coordinates in millimetres: the visible model rectangle (world window),
// the window before the last zoom, the pixel viewport and the extent of the
// content (part bounds).  It draws the background grid and turns pointer
// positions into model points, with optional grid snapping.
//
// The fields are public: the view commands and the other canvases read and
// write them, then call reshape().  A view is made with new by its owner and
// lives as long as the program.
#ifndef QUENDAL_APP_CANVAS_H
#define QUENDAL_APP_CANVAS_H

#include <gtk/gtk.h>

#include "point3d.h"

// "Cannot create GL context. Exiting immediately (1)\n", translated.
const char *gl_context_error_text();

// The grid lines of a window: vertical lines at j * spacing for j from
// first_vertical to last_vertical, horizontal lines at i * spacing for i
// from first_horizontal to last_horizontal (inclusive; none when first >
// last).  The spacing doubles until neither direction has more than 26
// lines.
struct canvas_grid {
    double spacing = 0;
    long long first_vertical = 0, last_vertical = -1;
    long long first_horizontal = 0, last_horizontal = -1;
    bool empty() const { return first_vertical > last_vertical && first_horizontal > last_horizontal; }
};

// The grid of the window x0..x1 by y0..y1 for a spacing before doubling.
// Nothing for a spacing that is not above 0 or a window too far out to be
// counted in lines.
canvas_grid compute_canvas_grid(double x0, double x1, double y0, double y1, double spacing);

class VGLCanvas {
public:
    double clear_colour[4];     // background, given to GL on the first frame
    GtkWidget *drawing_area;    // the named area (one reference held); null when none
    bool gl_state_set;          // the fixed GL state has been set
    bool draw_grid;             // draw the grid at each frame
    point3d world[2];           // model rectangle shown; ordered by reshape()
    point3d previous[2];        // the window before the last zoom command
    point3d viewport[2];        // pixels: (0, 0, 0) and (width, height, 0)
    point3d part_bounds[2];     // extent of the content
    bool image_mode;            // y grows downwards (raster images)
    double snap_step;           // grid snap step; 1e-6 or less: no snapping
    double grid_spacing;        // grid line spacing before doubling

    // Builds the view and its drawing area named widget_name, able to draw
    // with GL (RGB, double buffered).  Without a GL configuration the
    // program cannot draw: the error text goes to the log and it ends with
    // status 1.
    explicit VGLCanvas(const char *widget_name);
    // A view without a drawing area: only the mapping and the window
    // arithmetic, no GL.
    VGLCanvas();
    VGLCanvas(const VGLCanvas &) = delete;
    VGLCanvas &operator=(const VGLCanvas &) = delete;

    // Orders the corners, fits the world window to the viewport's aspect
    // ratio and loads viewport and projection into GL.  Called after every
    // change of the world window, the part bounds or the viewport.
    void reshape();
    // The part of reshape that does not touch GL: the corners of the part
    // bounds and the world window ordered in x and y, and the window widened
    // (about its centre) to the viewport's aspect ratio.  False, the window
    // only ordered, when the viewport or the window has no width or height.
    bool fitWindow();

    // Draws the grid (called by beginFrame when draw_grid is set).
    void drawGrid();
    // Makes the view's context current, sets the fixed GL state once,
    // clears, and draws the grid when enabled.
    void beginFrame();
    // Waits for GL and swaps the buffers.
    void endFrame();

    // The model point under a pixel position of the drawing area, z = 0,
    // with grid snapping.  A viewport without width (height) maps every x
    // (y) to the window's first edge.
    point3d toWorld(double px, double py) const;

    // Makes the view's GL context current; false when there is no realised
    // drawing area to draw on.
    bool makeCurrent();
};

#endif
