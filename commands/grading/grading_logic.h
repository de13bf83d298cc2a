// The computations behind the grading commands and dialogs, as plain
// functions on the shell's current model and part, so that they test
// without a display.  None shows a message unless it says so; refusals are
// answered as an untranslated message text (null: done).
#ifndef QUENDAL_COMMANDS_GRADING_LOGIC_H
#define QUENDAL_COMMANDS_GRADING_LOGIC_H

#include <string>
#include <vector>

class VCAMGrading;
class VCAMPart;
class VScaledPart;

// ---- size table rows -------------------------------------------------------

// One row of a size list: the six column texts and where the size lies
// against the base (-1 below, 0 the base, 1 above).
struct grading_row {
    std::string columns[6];
    int position;
};
// The rows of the table, lengths divided by unit (the length-unit factor).
std::vector<grading_row> grading_table_rows(const VCAMGrading *table, double unit);
// The number of sizes from min to max by step (with the size tables'
// tolerance), or 0 when the range makes no usable table.
int grading_size_count(double min, double max, double step);
// Size i of the table: min + i * step.
double grading_size_at(const VCAMGrading *table, int i);

// ---- the grading sizes dialog -----------------------------------------------

struct grading_sizes_values {
    double base, min, max, step;
    double last_length, toe_line_length, last_length_incr, toe_line_incr;  // mm
    int system;
};
// Rebuilds the table with the range and base measures; on failure the
// table is left exactly as it was (range, measures and sizes).
bool rebuild_grading_table(VCAMGrading *table, const grading_sizes_values &values);
// The Apply of the grading sizes dialog on current_model: the main table
// rebuilt (false, nothing changed, when it cannot be), the model's base size
// and size system, the local tables brought onto the new range (the names of
// those that could not be rebuilt, left as they were, in failed_locals) and
// the grading preferences.  Marks the model modified on success.
bool apply_grading_sizes(const grading_sizes_values &values, std::vector<std::string> *failed_locals);

// ---- local tables and ".gtbl" files -------------------------------------------

// Whether a part of the model, an undo snapshot or a clipboard line's
// attachment uses the table.
bool local_table_in_use(const VCAMGrading *table);
// Deletes the local table of that name; the refusal text otherwise.
const char *delete_local_table(const char *name);
// The file name for a chosen name: ".gtbl" appended unless it holds
// ".gtbl" already; never cut.
std::string gtbl_file_name(const char *chosen);
// Writes the table to the file; false when writing failed.
bool write_grading_table_file(VCAMGrading *table, const std::string &path);
// Reads a ".gtbl" file: the one "cam.grading" object, checked (a range
// and step that give exactly its n_sizes, sizes present); null, with the
// refusal text in error, otherwise.  The caller owns the table.
VCAMGrading *read_grading_table_file(const std::string &path, const char **error);
// Takes into dest (already generated over the main range) the measures and
// groups of loaded for every size of dest that loaded has.
void resample_grading_table(VCAMGrading *dest, const VCAMGrading *loaded);
// Loads the file as a new local table of current_model, resampled onto the
// main range; marks the model modified.  Null, or the refusal text.
const char *load_local_table(const std::string &path, std::string *loaded_name);

// ---- parts and sizes ------------------------------------------------------------

// The first part of the model with that name (no name counts as "").
VCAMPart *find_part_by_name(const char *name);
// The part's size whose number is x (compared with compare_sizes), or null.
VScaledPart *part_size(VCAMPart *part, double x);
// Inserts the size into the part's sizes in ascending order.
void insert_size_in_order(VCAMPart *part, VScaledPart *size);
// Moves current_part into the part named dest as its size `size`; the
// refusal text otherwise (nothing changed).  The part is deleted.
const char *convert_part_to_graded_size(const char *dest, double size);
// Only the checks of the conversion: the refusal text, or null.
const char *convert_part_to_graded_size_checked(const char *dest, double size);
// The size proposed after size: the next one of the main table, or its min.
double next_conversion_size(double size);
// Grades every part with its own table.  The message shown (untranslated
// format already filled in) and whether it is a success.
bool grade_all_parts(std::string *message);
// The base the rotation moves to, or false when the part has no sizes.
bool rotated_base_size(VCAMPart *part, double *out);
// Makes x (snapped to the main table's grid) the base of every part and
// table: every part is checked first; on refusal nothing changed and the
// message is answered.
std::string set_model_base_size(double x);
// Copies the lines of the part's size x (exactly) into the clipboard; the
// refusal text otherwise.
const char *copy_size_to_clipboard(VCAMPart *part, double x);
// Adds the clipboard lines to the part's size x (created in order when
// missing); the refusal text otherwise.
const char *paste_clipboard_into_size(VCAMPart *part, double x);

#endif
