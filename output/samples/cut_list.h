// The samples engine: the cut list (which parts of the model to produce,
// in which sizes and how many of each) and the sheet layout that turns its
// entries into copies of the graded sizes and places them, page by page,
// on the usable area of a sheet.  Plain C++ over the model: the samples
// dialog, the sheet output and the DXF export drive it.
//
// Sizes are matched within the size table's tolerance (a millionth of its
// step), never by exact equality, so that a size computed as min + i * step
// and the same size typed as the dialog shows it find one another.
//
// Pointers into the model (the entries' parts, the DXF export selection)
// are checked against the current model on use: a part deleted or a model
// replaced since leaves no dangling pointer behind.
#ifndef QUENDAL_OUTPUT_CUT_LIST_H
#define QUENDAL_OUTPUT_CUT_LIST_H

#include <string>
#include <unordered_map>

#include "containers.h"
#include "geometry.h"

class VCAMModel;
class VCAMPart;
class VCAMGrading;
class VScaledPart;
class VTextFont;

// One line of the cut list: count copies of part at size.
struct cut_entry {
    VCAMPart *part;  // not owned
    double size;     // the size value of one of the part's scaled parts
    int count;       // at least 1
};

class VCutList {
public:
    VCAMModel *model;   // not owned
    int page;           // page being laid out and output; 0: nothing laid out
    double efficiency;  // covered fraction of the usable area of the last page
    int copies_made;    // copies made by the last makeCopies
    col_list entries;   // cut_entry, owned
    col_list to_place;  // VScaledPart copies not yet placed, owned
    col_list placed;    // VScaledPart copies on the current page, owned
    // What the sheet layout knows of each copy in to_place that makeCopies
    // made: its shape (the copies of one entry and its twins share a number,
    // even; a half turn flips the lowest bit) and, once measured since the
    // copy last moved, its bounding box.  The copies are the list's own and
    // move only in the layout; a copy's facts go when it is placed or
    // deleted.
    struct copy_facts {
        int shape;
        bool measured;
        point3d min, max;
    };
    std::unordered_map<const VScaledPart *, copy_facts> facts;

    explicit VCutList(VCAMModel *model);
    ~VCutList();
    VCutList(const VCutList &) = delete;
    VCutList &operator=(const VCutList &) = delete;

    // The first part of the model whose name is exactly name; null when
    // none or without model.
    VCAMPart *findPart(const char *name) const;
    // Deletes every entry and copy; efficiency 0.
    void clear();
    // One copy more (less) of the part at that size; a size the part does
    // not have means its base size.  A null part does nothing.
    void add(VCAMPart *part, double size);
    void remove(VCAMPart *part, double size);
    // One copy more of the named part in every size of the model's global
    // table that the part has; else at size 0, else at size -1.
    void addAllSizes(const char *name);
    // Drops the entries that no longer point to a part of the model (a part
    // deleted, the model replaced), and the copies made of them.
    void dropStaleEntries();
    // Forgets a part about to be deleted: its entries and its copies.
    void forgetPart(const VCAMPart *part);

    // ---- sheet layout (sheet_layout.cpp)

    // Rebuilds to_place from the entries, each copy turned and mirrored as
    // its part's nesting settings and the paper side ask; with mirrored,
    // parts with parity get a mirrored twin (order C, M, C, M ...).  Sets
    // page to 1 and copies_made; returns copies_made.
    int makeCopies(bool mirrored);
    // Places further copies at the bottom of the strip x0..x1, y0..y1.
    void fillStrip(double x0, double x1, double y0, double y1);
    // Places further copies hanging below height y, right to left; turned
    // tries them a quarter turn clockwise.
    void fillGaps(double y, bool turned);
    // Scales every placed copy about the origin by the printer calibration;
    // with any calibration value at or below 0 logs one line and scales
    // nothing.
    void applyCalibration();
    // Whether a copy can ever be placed: its bounding box fits inside the
    // usable area with the copy gap on its left.
    bool fitsSheet(VScaledPart *copy) const;
};

// The list of the open samples dialog (or of the last base-size export);
// null when there is none.
extern VCutList *cut_list;
// The scaled parts chosen when the samples dialog was last closed, for the
// DXF export (VScaledPart, not owned).  Use checked_dxf_export_selection.
extern col_list dxf_export_selection;

// The matching tolerance of sizes of the part (its local table, else the
// model's global table; a millionth of the step).
double cut_size_tolerance(const VCAMModel *model, const VCAMPart *part);
// The part's scaled part of that size (within the tolerance); null when
// none.
VScaledPart *cut_scaled_part(const VCAMModel *model, const VCAMPart *part, double size);

// Clears cut_list and lists every part of its model at each size that is
// its own group's base.
void rebuild_cut_list();
// Sort order of entries (cut_entry): part names, then sizes (difference
// times 100, truncated).
int compare_cut_entries(const void *a, const void *b);
// The list as text for the dialog (entries sorted on the way).  The text is
// owned by the function and valid until the next call.
const char *cut_list_text();
// One scaled part (with lines) per entry, in list order; the list is owned
// by the function and refilled on every call.
col_list *cut_list_scaled_parts();

// The samples dialog closed: dxf_export_selection takes the list's scaled
// parts, the list is deleted and cut_list set to null (without a list only
// the selection is emptied).
void close_cut_list();
// The base-size exports: cut_list (reused and cleared, or made) is set to
// the model, rebuilt, and dxf_export_selection made from it.
void make_base_size_cut_list(VCAMModel *model);
// Drops from dxf_export_selection every scaled part that is not a size of
// a part of the model; returns the selection.
col_list &checked_dxf_export_selection(const VCAMModel *model);
// Forgets a part about to be deleted in cut_list and the selection.
void cut_list_forget_part(const VCAMPart *part);

// Sort orders of copies: tallest first, widest first (ascending sort).
int compare_copy_height(const void *a, const void *b);
int compare_copy_width(const void *a, const void *b);
// The free horizontal distance between the outlines of left and right over
// their shared rows; right may be turned by 180 degrees about its box
// centre when that wastes less.  score gets the area left free.
double copy_gap(VScaledPart *left, VScaledPart *right, double &score);
// Lays out one page of cut_list (remake: from the entries again).  True
// when no copy remains to be placed.  A page that placed nothing while
// copies remain (placed empty, to_place not) means that those copies fit
// on no page.
bool layout_cut_page(bool remake, bool mirrored);

// The font of the copy labels (stroke font, else the installed font named
// by the preference default_font); made on the first label, null when no
// font can be found.
extern VTextFont *label_font;
// Deletes label_font so that the next label makes it again.
void reset_label_font();
// Adds the part name (cut to 20 characters) and/or the size as text lines
// 4 mm high inside the copy.
void draw_copy_label(VCutList *list, VScaledPart *copy, bool names, bool sizes);
// The first count characters of a UTF-8 text (never half a character).
std::string utf8_prefix(const char *text, int count);

#endif
