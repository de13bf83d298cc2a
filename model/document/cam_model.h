// VCAMModel (persistent class "cam.model"): the main program's document.
// It holds the plain model (VModel: reference, base size, size system,
// server key, property table and the list of the parts' VPart), one CAM
// part per pattern part, the main size table "(global)", the named local
// size tables, the client, order and notes, and while the program runs the
// model's id on the model server and whether it has unsaved changes.
//
// Ownership: the document deletes its CAM parts (and through them every
// VPart, size and line), its local tables, its VModel (with its property
// table) and its main table.  The VModel's part list owns nothing.  It also
// owns the objects of its file that it does not hold (lost).
//
// The functions in lower case work on the shell's document, current_model.
// Reading, merging, checking and repairing documents are in model_io.h.
// Main program only.
#ifndef QUENDAL_MODEL_CAM_MODEL_H
#define QUENDAL_MODEL_CAM_MODEL_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "containers.h"
#include "storable.h"

class VModel;
class VCAMPart;
class VCAMGrading;

class VCAMModel : public storable {
public:
    int server_id;               // the model server's id; -1 none; not stored
    VModel *model;               // owned; "model"
    col_list cam_parts;          // VCAMPart, owned; "cam-part"; by part name after reading
    VCAMGrading *grading_table;  // owned; the main table; "grading_table"
    col_list local_tables;       // VCAMGrading, owned; "local-grading-table"; by name after reading
    char *notes;                 // owned (malloc) texts; null when unset
    char *client;
    char *order;
    bool modified;               // changes not yet saved; not stored
    // Objects read with the document that it does not hold (CAM parts,
    // pattern parts and lines of no part), owned until the repair before a
    // save takes them back (model_io.h); not stored.
    col_list lost;

    static storableClass record;
    // The storable factory of "cam.model": a bare document, to be filled by
    // loading (no model, no tables, empty lists, no texts).
    static storable *create();

    // A new empty document: a VModel with reference "*" and an empty
    // property table, a main table named "(global)" made from the grading
    // preferences, no parts, no local tables, not modified.
    VCAMModel();
    ~VCAMModel() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    // Resolves the references; a missing main table is replaced by a new
    // one, parts and local tables that cannot be found are left out (each
    // with its line in the log).
    void restorePointers() override;
    // Sorts the parts by name and the local tables by name.
    void afterRestore() override;

    // Appends the part to cam_parts and its VPart to the model's part list,
    // each only when not there yet; marks the document modified.
    void addPart(VCAMPart *part);
    // The local table whose name equals name byte for byte; null when none
    // (and for a null name).
    VCAMGrading *findLocalGrading(const char *name);

private:
    struct bare {};
    explicit VCAMModel(bare);
};

// Adds to current_model a local table of that name, with the range and the
// base measures of the main table (no sizes yet).  False, nothing changed,
// for a null name or a name already used.
bool create_local_grading(const char *name);

// Splits contours (a list of point3d_array) into new CAM parts of
// current_model: repeatedly the contour of largest area (at least 10 mm²)
// with every contour that has a point inside it becomes one part (holes
// detected when asked, of the fixed radius when that is >= 0), moved to the
// origin when asked.  Empty contours and the contours used by the new parts
// are taken out of the list and freed; the contours left (too small, or
// outside every part) stay in the list for the caller.  The result, a list
// kept by the function and refilled at every call, holds the new parts.
col_list *create_parts_from_lines(col_list *contours, bool detect_holes, double fixed_hole_radius,
                                  bool move_to_origin);

// Makes x the base size of every part of current_model and of every size
// table.  Null on success; otherwise, with nothing changed, the message
// naming the first part that has no size x (a text valid until the next
// call).
const char *change_base_size(double x);

// List comparators.  Parts by the names of their VPart in byte order (no
// name counts as empty, a part without VPart comes first); tables by name
// (a table without name first).
int compare_parts_by_name(const void *a, const void *b);
int compare_gradings_by_name(const void *a, const void *b);
// -1, 0 or 1 as a is smaller than, equal to or larger than b.
int compare_sizes(double a, double b);

#endif

#endif
