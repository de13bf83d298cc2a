// The plain pattern model of a part: VPart, the part independent of size,
// and VScaledPart, the part in one graded size, with the lines of that size.
// Both are persistent ("part", "scaledpart"); they are what the main program
// and the importer programs write into model files.
//
// Ownership: a VPart deletes its sizes, a VScaledPart its lines and its
// cached offset outline.  Lengths are millimetres, areas square millimetres.
//
// The importer programs compile the same source with QUENDAL_IMPORTER_BUILD:
// their parts carry only the name, material type, multiplicity, parity,
// special quality, nesting directions and sizes, and their sizes no text
// reference point.
#ifndef QUENDAL_MODEL_PART_H
#define QUENDAL_MODEL_PART_H

#include "geometry.h"
#include "polyline.h"
#include "storable.h"

class VPart;

// The area of a line as the model measures it: |signed_area| of a closed
// line (0x100, or 0x40000 opened by cut leads), 0 for any other line.
// Measuring turns a clockwise closed line counter-clockwise.
double line_area(VPolyline *line);

// List comparators (col_list::sort is stable).
// Sizes in ascending order; sizes closer than 0.01 compare equal.
int compare_scaled_parts_by_size(const void *a, const void *b);
// Lines by descending area (largest closed line first, open lines last);
// areas closer than 1/1024 compare equal.  Measuring may reverse a line.
int compare_lines_by_area(const void *a, const void *b);
// The list of lines in the order col_list::sort with compare_lines_by_area
// gives it, each line measured once.
void sort_lines_by_area(col_list &lines);

class VScaledPart : public storable {
public:
    double size;
    int gradingsystem;
    VPart *parent;     // not owned
    col_list lines;    // VPolyline, owned; drawing and cutting order
#ifndef QUENDAL_IMPORTER_BUILD
    // Where texts go on the piece; (0, 0, 0) (L1 within 1e-6) is "not set".
    point3d ref_text_point;
#endif
    // Cached by the cut-sheet layout; neither copied nor stored.
    point3d bbox_min, bbox_max;
    // The cached offset outline (owned, never stored) and the distance it
    // was made with.
    VPolyline *offset_outline;
    double offset_outline_distance;

    static storableClass record;
    // The storable factory: a size with the defaults.
    static storable *create();

    VScaledPart();
    ~VScaledPart() override;

    // Copies size, size system, parent and text point, and a copy of every
    // line (without attachments); the cached offset outline is dropped and
    // the cached bounding box kept.
    VScaledPart &operator=(const VScaledPart &source);

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
    void afterRestore() override;

    // ---- operations (scaled_part_ops.cpp)

    // Plane bounding box of every line (a line without points counts as
    // (0, 0)); (0, 0, 0) to (100, 100, 0) without lines.  z stays 0.
    void bounds(point3d &min, point3d &max);
    // Flags the line of largest area (the first on ties, the first line
    // when none is closed) as the only outline (0x400) and returns it; null
    // without lines.
    VPolyline *markLargestOutline();
#ifndef QUENDAL_IMPORTER_BUILD
    // Every line and the text reference point (when set) transformed.
    void transform(const matrix4 &m);
    // The piece area: the outline's area plus that of every closed line
    // with a tool lying outside the outline; 0 without lines.
    double area();
    // A new closed line (owned by the caller): the envelope of two copies of
    // the outline nested together; null without a closed outline of area.
    VPolyline *pairNestedOutline();
    // Material used by one piece, mm², with the consumption correction of
    // the part's material type.
    double consumption();
    // Where to write texts on the piece: the stored point when set (or when
    // stored_only), else a point inside the outline near its box centre.
    point3d &refTextPoint(point3d &out, bool stored_only);
    bool textPointSet() const;
    // Appends a drilled circle (layer 6, tool 1) and returns it.
    VPolyline *addCircle(const point3d &centre, double radius);
    // The outline offset outwards by distance, kept until the size is
    // copied into, deleted, or asked for another distance: a closed line,
    // also for an outline opened by a cut lead (its leads inside).  Null
    // without lines.
    VPolyline *offsetOutline(double distance);
    // Retools the lines by class (hole, open, closed, outline); a line whose
    // tool t <= 5 has keep[t] set is left alone.
    void switchTools(int hole_tool, int open_tool, int closed_tool, int outline_tool, const unsigned char keep[6]);
    // Turns circles cut with a tool into drill points of the tool whose
    // radius (radii[0] for tool 1 ... radii[4] for tool 5) is nearest.
    void optimizeToolsByRadius(const double radii[5]);
    // The automatic cutting order: lines chained tool by tool from the
    // bounding-box minimum, crossings between moves removed, open lines
    // turned to shorten the moves.
    void sortLinesForCutting();
#endif

    // The outline (0x400): the first flagged line, else the last flagged
    // one; null when no line is flagged.
    VPolyline *firstOutline() const;
    VPolyline *lastOutline() const;
};

class VPart : public storable {
public:
    char *name;           // owned texts; null when missing
    char *type;           // material type; "*" the default type
    double mult;
    bool parity;
    int sp_layer;
#ifndef QUENDAL_IMPORTER_BUILD
    int nest_aux;
    int nest_group;
#endif
    point3d rotation[2];
    double rot_tolerance;
    col_list scaled;      // VScaledPart, owned; sorted by size after loading
#ifndef QUENDAL_IMPORTER_BUILD
    double nesting_margin;
    bool pattern_align;
    bool sort_lines;
    char *custom;
    char *custom2;
    char *attrs;
#endif

    static storableClass record;
    static storable *create();

    VPart();
    ~VPart() override;

    // A deep copy: texts duplicated, every size copied and re-parented to
    // this part.  The object id stays.
    VPart &operator=(const VPart &source);

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
    void afterRestore() override;

#ifdef QUENDAL_IMPORTER_BUILD
    // The importer framework's name setter: a copy of the text with each of
    // | & < \ ^ > replaced by '_'.
    void setName(const char *text);
    // The first size of exactly that size; null when there is none
    // (importers/framework).
    VScaledPart *scaledPartOfSize(double size) const;
#endif
};

#endif
