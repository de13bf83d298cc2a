// Model building and clean-up shared by the importer programs: the model,
// its parts and sizes, cleaning point chains (closing, joining, dropping
// small or repeated ones), turning chains into cut lines or quality lines,
// choosing a part's outline and moving a size to the origin.
//
// Line kinds the importers make:
//   cut line      layer 6 (LINE_NOT_CUTTABLE), tool number in the flags'
//                 low byte                 (add_lines, quality off)
//   quality line  layer -1 until the reader sets the quality, tool 0
//                                          (add_lines, quality on)
//   outline       flags 0x400 | 0x300, tool 1; layer set by the reader
//                                          (select_outline)
//
// Chains are point3d_array in a col_list that does not own them; the
// operations below that consume chains free them.  Warnings go to the log.
#ifndef QUENDAL_IMPORTER_MODEL_BUILDING_H
#define QUENDAL_IMPORTER_MODEL_BUILDING_H

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "containers.h"
#include "geometry.h"
#include "model.h"
#include "part.h"
#include "polyline.h"

class storable_io;

// Constants, millimetres and square millimetres.
const double IMPORT_CLOSE_GAP = 0.5;               // ends nearer than this close or join
const double IMPORT_JOIN_MARGIN = 0.1;             // a nearer join must win by more than this
const double IMPORT_SMALLEST_AREA = 2.0;           // smaller closed quality chains and lines go
const double IMPORT_SPIKE_DISTANCE = 0.025;        // spike filter of add_lines
const double IMPORT_SIMPLIFY_TOLERANCE = 0.025;    // simplification of add_lines
const double IMPORT_CLOSE_POINT_DISTANCE = 0.002;  // nearer consecutive points merge
const double IMPORT_TURN_LIMIT = 0.8830222216;     // squared-cosine limit of the simplification
const double IMPORT_EQUAL_TOLERANCE = 1e-6;        // |dx| + |dy| + |dz| below this: equal points

// Filter modes of add_lines.
enum { IMPORT_FILTER_NONE = 0, IMPORT_FILTER = 1, IMPORT_FILTER_HALVE = 2 };

// A new model: the reference copied, base size -1, base grading system 0,
// an empty property table, no parts.
VModel *new_model(const char *reference);

// A new size of the part of that name (made with VPart::setName, type "*",
// the multiplicity, parity 0 and appended to the model when the model has
// no part of that stored name).  A size the part already has is raised by
// 0.001 until it is new.  The model's base size becomes the size when it is
// negative, or when the size is 0 or more and below it.  Returns the size
// (grading system 0, no lines), appended to the part.
VScaledPart *add_scaled_part(VModel *model, const char *name, double size, double multiplicity);
// The part of that name with a new size of placeholder size -1 (or -2, -3
// ... when the part has those already, with "Warning: Duplicated
// unscaled-part names !\n").  Returns the part.
VPart *add_unscaled_part(VModel *model, const char *name, double multiplicity);
// A size the reader gave no lines is taken out of its part and deleted, and
// the part too when no size is left.  True when the size was dropped.
bool drop_size_without_lines(VModel *model, VScaledPart *size);
// Name and size from "NAME#SIZE" (a name before the "#", a number after
// it); the whole text is the name, size untouched, when it does not have
// that form (a size that is not a finite number included).
void scan_name_and_size(const std::string &text, std::string &name, double &size);

// Cleans the chains in place: closes chains whose ends lie nearer than the
// close gap, joins open chains end to end (the straightest continuation for
// cut lines, the one nearest to a right angle for quality lines), drops
// quality chains of area below 2 and, unless keep_open, open quality
// chains; with normalise every closed chain is made counter-clockwise from
// its lowest point and repeated chains are dropped.  The list ends with the
// closed chains (in the order found or closed), then the kept open ones.
// work_left, when given, bounds the work (ends looked at, points compared):
// the work done is taken from it, and once it is spent joining and the
// search for repeated chains stop, the chains left as they are then.
void clean_quality_lines(col_list *chains, bool quality, bool normalise, bool keep_open,
                         long *work_left = nullptr);

// A warning that one file may give thousands of times (a repeated line, a
// small area): the first few dozen of each kind (its format) go to the log,
// the rest are counted; log_repeated_counts writes the counts ("... more
// like ...") and starts again, once a file has been read.
void log_repeated(const char *format, ...) __attribute__((format(printf, 1, 2)));
void log_repeated_counts();
const int LOG_REPEATED_MOST = 30;

// Cleans the chains (as above) and turns each into a line of the size: a
// cut line (layer 6, the tool in the low byte) or a quality line (layer
// -1).  Filter mode 2 keeps the half of each line from its rightmost vertex
// (a contour drawn out and back), modes 1 and 2 remove spikes
// (spike_distance), close points and simplify (simplify_tolerance).
// Quality lines that are neither closed with area 2 or more nor (with
// keep_open) open are deleted with a warning.  The chains are freed.
// Returns the list of lines added (owned by this operation, emptied at the
// next call).
col_list *add_lines(VScaledPart *size, col_list *chains, bool quality, int tool, int filter_mode, bool normalise,
                    bool keep_open, double spike_distance = IMPORT_SPIKE_DISTANCE,
                    double simplify_tolerance = IMPORT_SIMPLIFY_TOLERANCE);

// The outline of the size: the line of largest area (sort by
// compare_line_area, stable).  Without keep_layer its layer becomes -1 (and
// a layer other than 6 is logged as "Error: Outside area wasn't in holes
// layer (%d)!\n").  It gets 0x400, 0x300 and tool 1.  Lines of at least
// its area, lines outside it and closed layer-6 lines of area above 2 that
// cross it are deleted.  Null without lines.
VPolyline *select_outline(VScaledPart *size, bool keep_layer);

// Every line of the size moved by minus the line's bounding-box minimum.
void scaled_part_to_origin(VScaledPart *size, VPolyline *line);

// (area of a - area of b) * 100 truncated, clamped to the int range:
// smaller areas first.  a and b are VPolyline pointers.
int compare_line_area(const void *a, const void *b);

// A chain whose last point equals its first: made counter-clockwise and
// started at its lowest point (ties: smaller x), the last point repeating
// the new first.
void normalize_closed_points(point3d_array *chain);

// Joins the open lines of the size that touch end to end (used for SVG
// designs); closed lines first, then the joined ones.
void join_touching_lines(VScaledPart *size);

// Gives every part every size any part has, copying the lines of the
// part's nearest size (the nearest at or above first).
void complete_missing_sizes(VModel *model);

// The text right of a label: among the elements whose "string" starts with
// prefix the one of smallest "x" is the label; among the others with a
// larger "x" the one nearest to it gives the result.  Null without a label
// or without such a text.  The text stays valid until the next call.
const char *text_after_label(const std::vector<xmlNodePtr> &texts, const char *prefix);

// Reads the document (ids rebased); every object read is kept out of later
// saves.  The last model read that is not of an undefined class, or null
// (also when reading fails).
VModel *read_model_object(storable_io &reader);

// *field := a copy of text (null allowed), the old text freed.
void replace_string(char **field, const char *text);
// The same, for a member text such as a part's type.
void replace_member_string(char **field, const char *text);

#endif
