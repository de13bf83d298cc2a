// A size table, VCAMGrading (persistent class "cam.grading"): a range of
// shoe sizes and, for each size, the last length (which scales a part along
// its grading axis) and the toe-line length (which scales it across), and
// the size whose measures it uses (its group).  The model document owns one
// main table, "(global)", and any number of named local tables.  Only the
// main program has it.
//
// Size i of a table has the number min + i * step.  A size number is turned
// into its index by rounding (x - min) / step down after adding a
// millionth of a step, so that a size such as 36.3 in a table of step 0.3
// finds its own row despite rounding and a size below the smallest one
// gives a negative index; an index is never used outside the table.
#ifndef QUENDAL_MODEL_SIZE_TABLE_H
#define QUENDAL_MODEL_SIZE_TABLE_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "storable.h"
#include "point3d.h"

class VCAMPart;
class VScaledPart;
class VPolyline;

class VCAMGrading : public storable {
public:
    char *name;                // owned; "(global)" for the main table
    int gradingsystem;         // 0 Europe, 1 UK, 2 USA, 3 MX
    int n_sizes;               // 0: not generated
    int base_index;            // derived from base, min and step
    double min, base, max, step;
    double base_last_length, base_toe_line_length;
    double last_length_incr, toe_line_incr;  // mm per unit of size number
    double *last_lengths;      // n_sizes entries each, owned
    double *toe_line_lengths;
    int *groups;

    // The most sizes a table may have: more is refused as a broken range.
    static const int max_sizes = 1000;

    static storableClass record;
    static storable *create();

    // An empty table whose range and measures are the grading preferences.
    VCAMGrading();
    ~VCAMGrading() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    // Reads the keys; a broken table (step not above 0, too many sizes, the
    // base or a group outside the table, a length not above 0) is reported
    // in the log and left without sizes.  Its stored sizes are kept aside,
    // unused, and saved back as they were read until the table gets sizes
    // of its own again.
    void load(storable_attr_list *attributes) override;

    // Rebuilds the sizes from the range and the base measures; false (with
    // the range untouched) for a broken range or a length that comes out
    // <= 0.
    bool generateSizes();
    // Makes size x, snapped down onto a table size, the base size.
    bool setBaseSize(double x);
    // Size a, and every size grouped with a, use the measures of b's group.
    void groupSize(double a, double b);
    // Checks and stores one size's measures and grouping (join: -1 with the
    // previous size, 0 free, +1 with the next); a refusal shows its message.
    bool editSize(double size, double last, double toe, int join);
    // Brings a local table onto the main table's range.
    void synchornize(VCAMGrading *main_table);

    // The index of size x, or -1.
    int sizeIndex(double x) const;
    // The measures of size x, or -1 when it has no index.
    double lastLength(double x) const;
    double toeLineLength(double x) const;

    // Grading a part (defined with the grading of parts; main program only).
    // Deletes every size of the part but the base, takes the base size's
    // code marks off the grading-code line and sets the base size to 0.
    // False when the part has no VPart or no base.
    static bool clearGrading(VCAMPart *part);
    // Grades the part into every size of the table.  False, nothing
    // changed, when the part has no VPart or base, the table cannot grade
    // (the reason goes to the log) or the grading axis is shorter than 1.
    bool gradePart(VCAMPart *part);
    // Applies the attachments of the base lines to the new size (its lines
    // are copies of the base lines, by position), masters before slaves.  A
    // cycle of attachments is logged and its lines are left as scaled.
    void applyAttachments(VScaledPart *base, VScaledPart *size);
    // Moves the vertices first..last of slave_copy to the base slave line's
    // vertices scaled by this table's measures for the size index about
    // origin along direction, then moved by displacement; smooth_ends
    // softens the range ends.
    void localGradeRange(int size_index, const point3d &origin, const point3d &direction,
                         const point3d &displacement, VPolyline *base_slave, VPolyline *slave_copy, int first,
                         int last, bool smooth_ends);
    // Copies the aux lines of the current part into every graded size,
    // scaled by what the size's outline shows against the base outline, then
    // makes them part lines.  Every size is checked before any is changed;
    // false, nothing changed, when the part cannot be graded this way.
    bool adaptiveGradeAux();

private:
    // The size keys of a refused table as the file held them; owned.
    storable_attr_list *refused_sizes;

    void freeSizes();
    void dropRefusedSizes();
    // Whether min, max and step make a range of 1 to max_sizes sizes; the
    // count in n.
    bool rangeCount(int &n) const;
    // size_index_in_range of the base; 0 for a broken step.
    int computeBaseIndex() const;
};

// The index of size x in a table of that minimum and step: the nearest
// step within a millionth of a step, else the step below (negative below
// the minimum); 0 for a step that is not a positive number.
int size_index_in_range(double x, double min, double step);

#endif

#endif
