// The View menu, the view settings of the Settings menu, the Help menu and
// the commands that arm the zoom, drawing and orientation tools.  Each tool
// object is made once, on the command's first use, and kept (never freed)
// for the whole run.
#ifndef QUENDAL_APP_VIEW_COMMANDS_H
#define QUENDAL_APP_VIEW_COMMANDS_H

#include <string>

#include "point3d.h"

class VZoomEventHandler;
class VDrawEventHandler;
class VDrawCurveEventHandler;
class VOrientationEventHandler;

// The diagonal of the world window at or below which Zoom In is refused.
const double zoom_in_limit = 15;

// The window of one Zoom Out step: world doubled about its centre, never
// more than 100 beyond the part bounds on any side (z not limited).
void zoom_out_window(const point3d world[2], const point3d bounds[2], point3d out[2]);

// The toolbar display mode of the activated item's widget name: 1 "text",
// 0 "icons", 2 anything else (both).
int toolbar_mode_of(const char *widget_name);

// The about box's version text for a GTK version.
std::string about_version_text(unsigned major, unsigned minor, unsigned micro);

// The shell's tool objects of these commands.
VZoomEventHandler &zoom_in_tool();
VZoomEventHandler &zoom_window_tool();
VDrawEventHandler &polyline_tool();
VDrawCurveEventHandler &curve_tool();
VOrientationEventHandler &stretch_direction_tool();
VOrientationEventHandler &grading_direction_tool();

#endif
