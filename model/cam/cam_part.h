// VCAMPart (persistent class "cam.part"): the editable form of one pattern
// part in the main program.  It owns the size-independent VPart with its
// graded sizes and adds what editing and production need: the size being
// edited (the base), auxiliary lines that belong to no size, the nesting
// directions and the grading axis as points on the drawing, where the size
// code is marked, an optional local size table, free notes and property
// names, and the runtime line selection.
//
// Ownership: the part deletes its VPart (and through it every size and
// line) and its aux lines; never base_spart directly, the local table, the
// selected lines or snap_line.
//
// The editing members (selection, line operations, constructions,
// visibility, grading-code line, check) live in current_part_ops.cpp;
// grading is in grading.cpp.  Main program only.
#ifndef QUENDAL_MODEL_CAM_PART_H
#define QUENDAL_MODEL_CAM_PART_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "containers.h"
#include "geometry.h"
#include "storable.h"

class VPart;
class VScaledPart;
class VPolyline;
class VCAMGrading;

class VCAMPart : public storable {
public:
    VPart *part;                 // owned; "part"
    VScaledPart *base_spart;     // one of part's sizes, not owned; "base-spart"
    col_list aux_lines;          // VPolyline, owned; "aux-line"
    VCAMGrading *local_grading;  // not owned; null: the main table; "local-grading"
    char *notes;                 // owned (malloc) multi-line text; "notes"
    char *properties;            // owned (malloc), property names one per line; "properties"
    col_list selection;          // VPolyline, not owned; runtime only
    point3d stretch_dir[3];      // nesting directions: origin, main end, secondary end
    point3d grading_dir[2];      // grading axis: start, end
    point3d grading_code_loc;    // where the size code goes; (0, 0, 0): unset
    double consumption;          // material of the base size, as last computed; not stored
    double &cached_consumption = consumption;  // the same field, by the name the dialogs use
    VPolyline *snap_line;        // the line of the last line snap; not owned, not stored
    // The part the program starts with, which stands for nothing the user
    // made: set when the shell makes it, never stored, never copied.  The
    // shell drops such a part only while it is untouched (edit_commands.h).
    bool placeholder;

    static storableClass record;
    // The storable factory of "cam.part": an empty part.
    static storable *create();

    // An empty part: no VPart, no base, empty lists, no texts, every point
    // (0, 0, 0), no consumption, no snap line.
    VCAMPart();
    // A deep copy (operator=).
    VCAMPart(const VCAMPart &source);
    // Deletes the VPart, both texts and every aux line; empties the lists.
    ~VCAMPart() override;

    // A new pattern part: an empty part given a new named VPart with one
    // size as its base (initNewPart).
    static VCAMPart *newPart();
    // A new part made from contours (point3d_array records, not consumed):
    // the largest contour of area becomes the outline; with detect_holes
    // small compact closed contours become circles (of radius
    // fixed_hole_radius when that is >= 0 and near enough); with
    // drop_outside, lines outside the outline are dropped.  When no contour
    // has an area, the lines are kept as aux lines.
    static VCAMPart *fromLines(const col_list &contours, bool detect_holes, bool drop_outside,
                               double fixed_hole_radius);

    // Deep copy: the VPart with every size and line, the base chosen by its
    // size, the aux lines, the texts, the points, the shared local table,
    // and the attachments among the copied lines with their options.  The
    // selection, consumption and snap line are emptied.
    VCAMPart &operator=(const VCAMPart &source);

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
    void afterRestore() override;

    // Gives the part a new VPart named "P%d" (a name no live part has yet)
    // with one size of size 0 as its base, and default nesting directions
    // and grading axis.
    void initNewPart();
    // Fills out with the aux lines followed by the base size's lines;
    // returns out.
    col_list &allLines(col_list &out) const;
    // Sets LINE_REPAIR_MARK on every aux line and every line of every size.
    void markLinesInUse();

    // Whether the line is one of the aux lines.
    bool isAuxLine(const VPolyline *line) const;
    // Whether the line is one of the base size's lines.
    bool isBaseLine(const VPolyline *line) const;
    // Puts a new line where guide lives: the aux lines when guide is an aux
    // line, else the base size's lines (outline marked again).  False, the
    // line not placed, when it would go to the base and there is none.
    bool addLineLike(const VPolyline *guide, VPolyline *line);
    // Takes the line out of the base (outline marked again), the aux lines
    // and the selection without deleting it; forgets it as snap line.
    void removeLine(VPolyline *line);

    // ---- measures and base size (current_part_ops.cpp)

    // Moves the base so that its bounding-box minimum lies at the origin.
    void moveToOrigin();
    // The region to show for the part: the base's box (widened by the aux
    // lines when with_aux), 20 mm more on each side.
    void viewBounds(point3d &min, point3d &max, bool with_aux);
    // Makes the size x the base; the attachments move from the old base's
    // lines onto the new base's lines.
    void setBaseSize(double x);
    // Length of the base lines of the tool (closing segments included).
    double toolPerimeter(int tool);
    // Corners sharper than the preference cut_corner_angle on the base
    // lines of the tool.
    int toolCornerCount(int tool);

    // ---- picking on the canvas (defined with the shell's part drawing)

    // The visible line at p: a line meeting the square of half-side d
    // around p, or a closed line holding p; base lines with a tool first,
    // then the other base lines, then the aux lines.  Of several, the
    // nearest when it lies within d, else the one of smallest area (closed
    // candidates are turned counter-clockwise on the way).  The line found
    // is appended to the selection when not there yet; null when none.
    VPolyline *pickLine(const point3d &p, double d);

    // ---- selection (current_part_ops.cpp)

    // Deletes every selected line (with its attachments) from the base and
    // the aux lines; empties the selection and forgets the snap line.
    void deleteSelectedLines();
    // Moves the selected aux lines to the base's lines; false when no line
    // moved.
    bool selectedLinesToPart();

    // ---- constructions (current_part_ops.cpp)

    // One copy of the clipboard lines, centred on place, turned to
    // direction when turn is set, put where guide lives and attached to it.
    void placePatternCopy(VPolyline *guide, const point3d &place, const point3d &direction, bool turn);

    // ---- grading code and check (current_part_ops.cpp)

    // The base or aux line nearest to grading_code_loc, which alone gets
    // LINE_GRADING_CODE; null without base, without location or lines.
    VPolyline *gradingCodeLine();
    // The first problem of the part as a text (valid until the next call),
    // or null.
    const char *check();
};

// Writes a multi-line text as string attributes name, index 0, 1, 2 ...,
// one per line, the white space ending each line cut.  Nothing for null.
void put_text_lines(storable_attr_list *list, const char *name, const char *text);
// The text joined back from those attributes (a malloc'd string owned by
// the caller), or null when index 0 is missing.
char *get_text_lines(storable_attr_list *list, const char *name);

#endif

#endif
