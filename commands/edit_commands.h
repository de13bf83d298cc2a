// The editing commands' pick callbacks and the plain computations behind
// them, for the handlers (callbacks.h) and for the tests.  Every callback
// has the pick_callback signature (command_frame.h) and changes nothing
// unless its conditions hold; every change ends with one undo step.
#ifndef QUENDAL_COMMANDS_EDIT_COMMANDS_H
#define QUENDAL_COMMANDS_EDIT_COMMANDS_H

#include "command_frame.h"

class VPolyline;
class VCAMPart;

// ---- point editing (vertex tools: index1 the vertex, index2 the previous
// button; line-range tools: the two vertices)

// Inserts the point of the line nearest to the click before the end vertex
// of the nearest segment, so that the shape stays ("Insert").
void insert_point_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                          void *user_data);
// Inserts the clicked point next to the picked vertex, or appends it on the
// last vertex ("Add Points"); user_data: the move tool's picked vertex
// (int), moved onto the new point; may be null.
void add_point_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                       void *user_data);
// Removes the picked vertex of a line of two points or more ("Remove Point").
void remove_point_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                          void *user_data);
// Inserts the point halfway along the range ("Insert middle").
void insert_middle_point_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                                 void *user_data);
// Smooths the range with strength modifiers + 1, then filters and
// simplifies the line ("Smooth").
void smooth_line_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                         void *user_data);

// ---- line editing

// Splits the line at an inner vertex ("Break line"); ends the tool.
void break_line_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                        void *user_data);
// The quality and the tool that new lines get (the status row's buttons).
extern int current_qual;
extern int current_cam_tool;
// The quality named by a quality button: the number after its first five
// characters ("qual_6" gives 6); -1 for a shorter name.
int quality_from_button_name(const char *name);
// Gives the selected lines the layer / tool; true when any line changed.
bool set_selected_quality(int layer);
bool set_selected_tool(int tool);
// "Copy of %s" (translated) of a part's name; an empty name for none.
char *duplicate_part_name(const VCAMPart *part);
// Called with a part about to be deleted, so that no list that outlives it
// keeps a pointer to it or its sizes (an output selection, a cut list).
typedef void (*part_forget_hook)(VCAMPart *part);
void add_part_forget_hook(part_forget_hook hook);
// Takes the part out of current_model, every list the shell and the hooks
// keep, and deletes it.  current_part becomes null when it was the part.
void delete_part_from_model(VCAMPart *part);
// Whether a part holds no line at all: no aux line and no line in any of
// its sizes (the empty part a new document starts with).  A null part
// counts as empty.
bool part_has_no_lines(const VCAMPart *part);
// Whether the part is the placeholder the program started with (marked by
// add_start_part, model_files.h) and still untouched: no line, and the
// model not changed since it was made or last saved, so that any edit of
// it (a line, an aux line, a rename, a property, a size) ends its being a
// placeholder for good.
bool is_placeholder_part(const VCAMPart *part);
// Whether current_model holds nothing the user made: no part, or only the
// untouched placeholder.  The generic DXF import puts its parts in the
// place of that part, and a foreign DXF import opens its model in place of
// such a model; every other command adds its parts beside it.
bool model_holds_only_placeholder();
// That one untouched placeholder, or null.
VCAMPart *placeholder_part();
// Takes a part that has no lines out of the model with its parts-toolbar
// button (delete_part_from_model); the model is marked modified.  A part
// with lines is left alone.
void drop_empty_part(VCAMPart *part);
// drop_empty_part for a part found by placeholder_part; any other part is
// left alone.
void drop_placeholder_part(VCAMPart *part);

// ---- corners

// Cuts the corner at vertex v by a segment whose ends lie at distance d
// along the line on both sides; a closed line turns its start when the
// corner is too near it.  False, the line as it was, when the chamfer
// cannot be made.
bool chamfer_corner(VPolyline *line, int v, double d);
// The two corner callbacks; user_data: the distance or radius (double, mm).
void chamfer_corner_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                            void *user_data);
void arc_corner_pick_cb(int button, int modifiers, point3d *point, void *line, int vertex, int previous,
                        void *user_data);

// ---- line constructions

// The plane bounding box of the selected lines; false without any point.
bool selection_box(point3d &min, point3d &max);
// The end vertex of an open line nearer to p: its last vertex when p is
// farther from the first point than from the last, else 0.
int nearer_end(const VPolyline *line, const point3d &p);
void mark_intersection_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                               void *user_data);
void mark_middle_point_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                               void *user_data);
void extend_to_line_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                            void *user_data);
void trim_line_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                       void *user_data);
// user_data: the length (double, mm).
void cut_line_at_distance_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                                  void *user_data);
void extend_line_by_distance_pick_cb(int button, int modifiers, point3d *point, void *line, int first,
                                     int second, void *user_data);
void close_with_border_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                               void *user_data);
// user_data: the margin distance (double, mm).
void add_margin_pick_cb(int button, int modifiers, point3d *point, void *line, int first, int second,
                        void *user_data);

// ---- align

enum align_mode { ALIGN_NONE, ALIGN_LEFT, ALIGN_RIGHT, ALIGN_CENTER, ALIGN_TOP, ALIGN_BOTTOM, ALIGN_MIDDLE };
// The first of "left", "right", "center", "top", "bottom", "middle" found in
// the menu item's name; ALIGN_NONE for none.
align_mode align_mode_from_name(const char *name);
// Moves every selected line of current_part to the selection's common box.
void align_selected_lines(align_mode mode);

#endif
