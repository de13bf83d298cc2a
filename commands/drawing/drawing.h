// Exact drawing: the exact transformations of the selection, the base point
// and typed coordinates, arcs / circles / ellipses, text outlines (placed or
// along a curve), rectangles and polygons.  The handlers (callbacks.h,
// drawing_dialogs.h) read their dialogs into the plain functions below and
// write the result into the current part; the plain functions test
// headless.  Lengths are millimetres, angles degrees unless marked.
#ifndef QUENDAL_COMMANDS_DRAWING_H
#define QUENDAL_COMMANDS_DRAWING_H

#include <gtk/gtk.h>

#include <vector>

#include "command_frame.h"
#include "geometry.h"

class VPolyline;
class VTextFont;
class col_list;

// ---- exact transformations ------------------------------------------------

struct transform_values {
    double centre_x = 0, centre_y = 0;
    double scale_x = 100, scale_y = 100;  // percent; 0 takes the other axis
    bool flip_x = false, flip_y = false;
    double rotation = 0;                   // degrees, counter-clockwise
    double move_x = 0, move_y = 0;
};

// The matrix T(-c) S R T(c + m) (its inverse when inverse is set) into out.
// Null, or the message "Cannot rescale to 0% !" when both scales are 0.
const char *transformation_matrix(const transform_values &v, bool inverse, matrix4 &out);

// The move the join-with-bridge command leaves for the next opening of the
// transformation dialog (shown once, then cleared).
extern point3d pending_transform_move;

// ---- typed coordinates ----------------------------------------------------

struct exact_entries {
    double absolute_x = 0, absolute_y = 0;
    double relative_x = 0, relative_y = 0;
    double length = 0;
    double angle = 0;  // degrees
};

enum exact_point_result {
    EXACT_POINT,     // p holds the new point
    EXACT_REFUSED,   // more than one kind of coordinates
    EXACT_NOTHING    // nothing typed since the last reading: a stray Return
};

// The point the entries give from the base point p (changed in place).
// typed: an entry has been typed into since the entries were last read (its
// text edited, even to 0), so that all-zero entries are the absolute origin;
// untouched entries (every reading sets them to 0) give nothing.  An
// absolute pair with an angle but no length is refused, as are mixed kinds.
exact_point_result exact_point(const exact_entries &e, bool typed, point3d &p);

// ---- ellipses --------------------------------------------------------------

struct ellipse_values {
    double centre_x = 0, centre_y = 0;
    double main_axis = 1, sec_axis = 0;  // semi-axes; secondary 0: a circle
    double rotation = 0, start = 0, end = 360;
    bool polygon = false;
    int faces = 3;
};

// The refusal text of the values, or null: "Invalid main axis radius !"
// for a main axis of 1e-6 or less, "Invalid side width !" for an inscribed
// polygon outside 3 to 30 faces.
const char *check_ellipse_values(const ellipse_values &v);
// The shape's points (a new list, the caller frees it), or null when the
// values are refused.  preview_size s > 0: the preview's points, centred on
// (s, s) with the main axis 0.9 s (divided by the ratio above 1).
point3d_array *ellipse_points(const ellipse_values &v, double preview_size = 0);

// ---- text ------------------------------------------------------------------

struct text_values {
    double height = 10;       // mm
    double factor = 1;        // width factor
    double inclination = 0;   // degrees
    double pos_x = 0, pos_y = 0;
};

// Shear (x += y sin(inclination)), then scale (height / font_height times
// factor across, height / font_height up), then, when translate, the move
// to the position.
matrix4 text_matrix(const text_values &v, double font_height, bool translate);
// The preview's matrix: as text_matrix with y pointing down, the baseline
// 15 pixels above the bottom of an area of that height, 5 from the left.
matrix4 text_preview_matrix(const text_values &v, double font_height, int area_height);
// Fills out (new VPolyline lines of the layer and tool, cleaned as drawn
// lines are) with the outlines of the text in the font; along the curve
// when curve has two points or more, else at the position.  The number of
// lines made; 0 for a blank text or an invalid font.
int text_lines(VTextFont &font, const char *text, const text_values &v, const point3d_array *curve, int layer,
               int tool, col_list &out);
// The name the font list shows for the built-in stroke font (translated).
const char *internal_font_name();
// A new font of the list's name: the stroke font for the internal entry, an
// installed font otherwise (invalid when none has that name).
VTextFont *open_text_font(const char *name);
// What the preview draws: the outlines of the text in the named font (the
// internal stroke font, which the dialog starts with, or an installed one),
// each a polyline in pixels of an area of that height (text_preview_matrix,
// rounded).  Empty for a blank text or a font that cannot be opened.
std::vector<std::vector<point3d>> text_preview_strokes(const char *font_name, const char *text,
                                                       const text_values &v, int area_height);

// ---- rectangles and polygons ------------------------------------------------

// "Invalid rectangle measure !" for a length or width of 0 or below, else null.
const char *check_rectangle(double length, double width);
// The 8 points of the rectangle: corners and side midpoints counter-
// clockwise from the origin corner, turned by the rotation about it and
// moved to the position.
std::vector<point3d> rectangle_points(double length, double width, double rotation, double pos_x, double pos_y);
// "Invalid side width !" for a side of 1e-6 or less or a face count outside
// 3 to 30, else null.
const char *check_polygon(int faces, double side);
// The circumradius of the regular polygon.
double polygon_radius(int faces, double side);
// The n + 1 points (the first again at the end) of the regular polygon.
std::vector<point3d> polygon_points(int faces, double side, double rotation, double centre_x, double centre_y);

// The rectangle preview's scale: min(width, height) / (max(hl, hw) + 1) /
// 2.5 for the half sides in mm.
double rectangle_preview_scale(int area_width, int area_height, double half_length, double half_width);
// The preview pixels: the rectangle centred and turned (5 pixels, closed),
// the polygon on its circle (n + 1 pixels).
std::vector<GdkPoint> rectangle_preview_pixels(int area_width, int area_height, double length, double width,
                                               double rotation);
std::vector<GdkPoint> polygon_preview_pixels(int area_width, int area_height, int faces, double rotation);

// ---- the dialogs and tools (null until first used) --------------------------

extern GtkWidget *transformation_dialog;
extern GtkWidget *coordinates_dialog;
extern GtkWidget *ellipse_dialog;
extern GtkWidget *text_dialog;
extern GtkWidget *rectangle_dialog;
extern GtkWidget *polygon_dialog;

// The base curve of the last text-over-curve pick (owned by the text
// command; null before).
extern point3d_array *text_base_curve;
// The pick callback of the text-over-curve tool: (line, first, last).
void text_over_curve_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int last,
                             void *user_data);
// The callback of the base-point tool (the press already moved the base
// point).
void base_point_pick_cb(int button, int modifiers, point3d *point, void *object, int index1, int index2,
                        void *user_data);
// Reads the coordinates dialog's entries from the base point p: refused
// mixed kinds give EXACT_REFUSED; every reading sets all six entries to 0.
exact_point_result read_exact_point(point3d &p);

// Opens the text dialog for a placed text (curve null) or one along the
// curve (kept by the caller while the dialog may use it).
void open_text_dialog(const point3d_array *curve);

#endif
