// The polyline and curve drawing tools.  VDrawEventHandler adds a vertex at
// each left click (freehand points with a right drag) and ends the line
// with a right click; VDrawCurveEventHandler draws a smooth curve, open or
// closed, through the left clicks, its last control point following the
// pointer, and ends it with a right click.  Both clean the points with the
// preference filter_dist, make the line with the current quality and tool,
// add it to the current part's base size and record "Draw line" or "Draw
// curve".  No GL or GDK types here; the overlays are in tools_overlays.cpp.
#ifndef QUENDAL_APP_TOOLS_DRAW_H
#define QUENDAL_APP_TOOLS_DRAW_H

#include "geometry.h"
#include "tools.h"

// The quality (0 to 4, 6 for holes) and the cutting tool (0 none) that the
// drawing tools give to new lines; kept by the quality buttons and the tool
// selector of the main window.
extern int current_qual;
extern int current_cam_tool;

// Makes a line of the points with current_qual and current_cam_tool, adds it
// to the current part's base size (none without a base) and records the
// undo step (label untranslated).  extra_flags are or-ed into the line's
// flags.  The new line, or null when none was added.
class VPolyline;
VPolyline *add_drawn_line(int n, const point3d *points, int extra_flags, const char *label);

class VDrawEventHandler : public VEventHandler {
public:
    static const int max_points = 1024;
    point3d_array points;  // room for max_points; count = points entered

    VDrawEventHandler();

    void reset(int new_state) override;
    void eraseLastPoint() override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;
};

class VDrawCurveEventHandler : public VEventHandler {
public:
    static const int max_controls = 256;
    static const int max_samples = 1024;
    bool closed;
    point3d_array controls;  // room for max_controls
    point3d_array samples;   // room for max_samples

    VDrawCurveEventHandler();

    void reset(int new_state) override;
    void eraseLastPoint() override;
    bool motion(int button, int modifiers, const point3d &p) override;
    bool release(int button, int modifiers, const point3d &p) override;
    void drawOverlay() override;

    // The samples from the control points.
    void updateCurve();
};

#endif
