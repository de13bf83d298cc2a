// The cutting (CAM) commands: entry points and cut leads, tool assignment,
// the cutting sequence, hatching and fills, line geometry and 3D
// properties, and bridges between closed lines.  The computations are plain
// functions so that they run without a display; the menu handlers read the
// dialogs and prompts into them.
#ifndef QUENDAL_COMMANDS_CAM_COMMANDS_H
#define QUENDAL_COMMANDS_CAM_COMMANDS_H

#include <string>
#include <vector>

#include "command_frame.h"
#include "containers.h"
#include "point3d.h"

class VPolyline;
class VCAMPart;
class VScaledPart;
class VCAMModel;

// ---- cut entry and exit ------------------------------------------------------

enum lead_shape { LEAD_ARC, LEAD_OBLIQUE, LEAD_CORNER };

// What the cut entry dialog asks; lengths in millimetres, the oblique angle
// in radians.
struct cut_lead_settings {
    double radius = 7;
    double overcut = 0;
    double oblique_angle = 0.7853981633974483;
    bool sweep_180 = false;
    bool inside = false;
    bool entry = true;
    bool exit = true;
    lead_shape shape = LEAD_ARC;
};

enum lead_result {
    LEADS_DONE,          // the line was prepared (and got what the settings ask)
    LEADS_REFUSED,       // a corner extension on an end segment without plane length: unchanged
    LEADS_TOO_LARGE,     // an inside arc or oblique lead leaves its closed line: unchanged
    LEADS_CROSS_OUTLINE  // a lead crosses the outline (or enters it from outside): unchanged
};

// The per-line lead routine: thins the line (filter_dist: the preference),
// closes the contour of a closed line that gets a lead or an overcut, adds
// the overcut, then the entry and exit shapes.  An arc or oblique lead on
// the inside of a closed line (or forced closed) must lie inside it; no
// lead may cross the outline (when given: the part's line flagged as
// outline), and the outline's own leads on the outside must stay outside.
lead_result add_cut_leads(VPolyline *line, const cut_lead_settings &settings, double filter_dist,
                          const VPolyline *outline = nullptr);

// Makes the vertex the start of the line (the entry-point tool's pick): a
// closed line is recirculated, an open line picked at its last point is
// reversed; the frozen flag is kept.
void set_entry_point(VPolyline *line, int vertex);

// ---- tools -------------------------------------------------------------------

// The visible aux and base lines of the part that are circles (within
// tolerance) of radius at most diameter / 2.
std::vector<VPolyline *> hole_lines(VCAMPart *part, double diameter, double tolerance);

// The ignore boxes of the switch tools dialog, from the drawing tool
// (only tool drawing_tool of 0..4 stays checked; box 5 stays as it is).
void initial_ignore_boxes(int drawing_tool, bool boxes[6]);

// Switches the tools of every size of every part of the model.
void switch_model_tools(VCAMModel *model, int holes, int open, int closed, int outline, const bool ignore[6]);

// Marks a model-wide change: the model is modified and the undo list
// cleared (an undo would restore one part of a changed model).
void commit_model_wide_change();

// The compensation side a menu item's name asks: +1 "left", -1 "right", 0.
int comp_side_from_name(const char *name);
// Forces the side on the lines; null on success, else the message (nothing
// changed).
const char *force_comp_side(const std::vector<VPolyline *> &lines, int side);

// ---- sequence ----------------------------------------------------------------

// Moves hit right after current in the list; nothing when hit is current,
// or either is not in the list.  True when moved.
bool sequence_move_after(col_list &lines, VPolyline *current, VPolyline *hit);

// ---- hatch and fill ----------------------------------------------------------

// The most rows or copies one hatch or fill may make.
const double MAX_HATCH_ROWS = 100000;
enum hatch_kind { HATCH_ROWS, HATCH_CURVED, HATCH_GRID };
// Whether filling each closed line at the distance (both spacings for a
// grid) stays within MAX_HATCH_ROWS rows or copies.
bool hatch_size_ok(const std::vector<VPolyline *> &lines, double horizontal, double vertical, hatch_kind kind);

// ---- line geometry -----------------------------------------------------------

// The values of the 3D properties dialog; lengths in the user's unit.
struct line_3d_form {
    double start_elev = 0, end_elev = 0, thickness = 0;
    bool interp_z = false;
    double pitch = 0, end_pitch = 0;
    bool interp_va = false;
    bool tangent_yaw = true;
    double yaw = 0;
    double max_speed = 0;
    bool back_side = false;
};
// The form from a line (units: millimetres per user unit).
line_3d_form line_to_3d_form(const VPolyline *line, double units);
// Writes the form into the line.
void line_from_3d_form(const line_3d_form &form, VPolyline *line, double units);

// The angle in degrees between the segments of the two lines nearest to
// the two points; false when either has no segment of plane length.
bool segment_angle(const VPolyline *first, const point3d &p1, const VPolyline *second, const point3d &p2,
                   double *degrees);
// The text the vertex inspection shows for vertex k.
std::string inspect_vertex_text(const VPolyline *line, int k);

// Turns the part upside down; thickness: the material thickness (mm) for
// bevel-cut lines (ignored when there are none).
void turn_part_upside_down(VCAMPart *part, double thickness);
// The base lines of the part cut at a bevel (tool, pitch not 0 and within
// 85 degrees).
std::vector<VPolyline *> bevel_lines(VCAMPart *part);
// Toggles the forced-close flag of the open lines from the first line's
// state.
void toggle_forced_close(const std::vector<VPolyline *> &lines);

// ---- bridges -----------------------------------------------------------------

// The joined contour of a bridge: A left at a (segment end iA), B entered
// at b (B already started at its nearest segment's end), B moved by m, the
// two passes the thickness h * 2 apart.
// passes, when given, gets the two connecting passes: the list's indexes
// of the points where the contour leaves A and enters B, and where it
// leaves B and comes back to A (-1 for a pass that is missing).
struct bridge_passes {
    int leave_a = -1, enter_b = -1, leave_b = -1, enter_a = -1;
};
std::vector<point3d> bridge_point_list(const VPolyline *A, const point3d &a, int iA, const VPolyline *B,
                                       const point3d &b, const point3d &m, double half_thickness,
                                       bridge_passes *passes = nullptr);
// Whether the bridge's passes stay out of A and of B moved by m, start and
// end on them, and keep the thickness between them (each within a tenth of
// the thickness, for curved and slanted contours).
bool bridge_fits(const VPolyline *A, const VPolyline *B, const point3d &m, const std::vector<point3d> &joined,
                 const bridge_passes &passes, double thickness);
// The move that brings b to the separation from a (zero for a negative
// separation or coincident points).
point3d bridge_move(const point3d &a, const point3d &b, double separation);

// The displacement of the last bridge, for the next transformations dialog.
extern point3d pending_transform_move;

#endif
