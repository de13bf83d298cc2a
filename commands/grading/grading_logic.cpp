// The computations of the grading commands and dialogs.
#include "grading_logic.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attachment.h"
#include "cam_model.h"
#include "cam_part.h"
#include "current_part_ops.h"
#include "edit_commands.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "size_table.h"
#include "storable_io.h"
#include "undo.h"

namespace {

// The size tables' tolerance: a millionth of a step.
const double index_tolerance = 1e-6;

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf and
// does not run past the buffer.
std::string format(const char *fmt, double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// *out becomes the text, which is freed.
void take_text(std::string *out, gchar *text)
{
    *out = text ? text : "";
    // g_free accepts null, so a null text just leaves *out empty.
    g_free(text);
}

// Callers use this before indexing the three arrays, since a table object can exist before its
// sizes do.
bool table_defined(const VCAMGrading *t)
{
    return t && t->n_sizes > 0 && t->last_lengths && t->toe_line_lengths && t->groups;
}

// Each line of the list and of its attachment groups: whether an
// attachment of it refers to the table.
bool lines_use_table(const col_list &lines, const VCAMGrading *table)
{
    // Lists are walked by count throughout, not up to a null link. The step to node->next is
    // therefore taken only as often as the list says it has nodes.
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        auto *line = static_cast<VPolyline *>(node->data);
        if (!line || !line->atts)
            continue;
        // Both attachment lists of a line can refer to a table. Pointers are compared, not names,
        // because the question is whether freeing this very object would leave a reference behind.
        for (const col_list *list : {&line->atts->sl_atts, &line->atts->ms_atts}) {
            col_node *a = list->first;
            for (int j = 0; j < list->count; ++j, a = a->next)
                if (static_cast<VCAMAttachment *>(a->data)->local_table == table)
                    return true;
        }
    }
    return false;
}

// own_field says whether the part's own local_grading counts as a use. It is true for the model's
// parts and false for undo snapshots, whose field delete_local_table clears itself. References
// from attachments count in both cases.
bool part_uses_table(const VCAMPart *part, const VCAMGrading *table, bool own_field)
{
    if (!part)
        return false;
    if (own_field && part->local_grading == table)
        return true;
    if (lines_use_table(part->aux_lines, table))
        return true;
    if (part->part) {
        // The lines of every size are searched, not just those of the base.
        col_node *node = part->part->scaled.first;
        for (int i = 0; i < part->part->scaled.count; ++i, node = node->next)
            if (lines_use_table(static_cast<VScaledPart *>(node->data)->lines, table))
                return true;
    }
    return false;
}

}  // namespace

int grading_size_count(double min, double max, double step)
{
    // Written as !(step > 0) so that NaN is refused along with zero and negative steps. The result
    // 0 means an unusable range.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max) || max < min)
        return 0;
    // The tolerance saves the last size when the division falls just short of a whole number: 0.3
    // / 0.1 gives 2.9999999999999996, which would be cut to 2 and lose a size. From 35 to 46 in
    // steps of 0.5, q is just over 22 and the result is 23 sizes.
    double q = (max - min) / step + index_tolerance;
    // Compared as a double before the cast, because converting a value too large for int is
    // undefined. A tiny step can also make the quotient infinite.
    if (!std::isfinite(q) || q + 1 > VCAMGrading::max_sizes)
        return 0;
    return static_cast<int>(q) + 1;
}

// Worked out from the index and not by adding the step again and again, so rounding errors do not
// build up along the table. The index is not checked.
double grading_size_at(const VCAMGrading *table, int i)
{
    return table->min + i * table->step;
}

std::vector<grading_row> grading_table_rows(const VCAMGrading *t, double unit)
{
    std::vector<grading_row> rows;
    // An undefined table gives no rows, which fill_grading_table_clist shows as an empty list.
    if (!table_defined(t))
        return rows;
    // Guards the divisions below against a zero, negative or NaN unit by using the stored lengths
    // as they are.
    if (!(unit > 0))
        unit = 1;
    const double *last = t->last_lengths, *toe = t->toe_line_lengths;
    for (int i = 0; i < t->n_sizes; ++i) {
        grading_row row;
        double last_incr = 0, toe_incr = 0;
        // Increments are measured towards the base: a size below it against the next larger one, a
        // size above it against the next smaller one. With lengths 250, 255, 260, 266 and base
        // index 2, row 1 shows 5, row 2 shows 0 and row 3 shows 6.
        if (i < t->base_index && i + 1 < t->n_sizes) {
            last_incr = last[i + 1] - last[i];
            toe_incr = toe[i + 1] - toe[i];
            row.position = -1;
        } else if (i > t->base_index && i > 0) {
            last_incr = last[i] - last[i - 1];
            toe_incr = toe[i] - toe[i - 1];
            row.position = 1;
        } else {
            // Reached by the base row, and by a row with no neighbour on the base's side when the
            // base index lies outside the table. The increments then stay 0.
            row.position = i < t->base_index ? -1 : (i > t->base_index ? 1 : 0);
        }
        // select_row reads this column back with atof, so it must begin with the number, apart
        // from blanks.
        row.columns[0] = format("  %5.2lf", grading_size_at(t, i));
        row.columns[1] = format("%8.4lf", last[i] / unit);
        row.columns[2] = format("%8.4lf", last_incr / unit);
        row.columns[3] = format("%8.4lf", toe[i] / unit);
        row.columns[4] = format("%8.4lf", toe_incr / unit);
        // A size whose group index is its own is free; otherwise the size it is joined to is
        // shown. With min 36, step 1 and groups[4] = 3, row 4 shows 39.00.
        row.columns[5] = t->groups[i] == i ? std::string(_(" Free "))
                                           : format("  %5.2lf", grading_size_at(t, t->groups[i]));
        rows.push_back(row);
    }
    return rows;
}

bool rebuild_grading_table(VCAMGrading *table, const grading_sizes_values &v)
{
    if (!table)
        return false;
    // Tried on a scratch table first, so that a refusal leaves the table
    // with its own range, measures and sizes.
    VCAMGrading scratch;
    scratch.min = v.min;
    scratch.base = v.base;
    scratch.max = v.max;
    scratch.step = v.step;
    scratch.base_last_length = v.last_length;
    scratch.base_toe_line_length = v.toe_line_length;
    scratch.last_length_incr = v.last_length_incr;
    scratch.toe_line_incr = v.toe_line_incr;
    // The count is checked first, so generateSizes is not called at all with a range that
    // grading_size_count refuses.
    if (grading_size_count(v.min, v.max, v.step) == 0 || !scratch.generateSizes())
        return false;
    // From here on the table changes. The same numbers have already worked on the scratch table,
    // which is discarded on return.
    table->min = v.min;
    table->base = v.base;
    table->max = v.max;
    table->step = v.step;
    table->base_last_length = v.last_length;
    table->base_toe_line_length = v.toe_line_length;
    table->last_length_incr = v.last_length_incr;
    table->toe_line_incr = v.toe_line_incr;
    table->gradingsystem = v.system;
    // The table builds its own arrays from the copied fields; nothing is taken from the scratch
    // table.
    return table->generateSizes();
}

// False means that nothing was changed. Once the main table is rebuilt the result is true, even if
// some local tables could not follow; their names go to failed_locals, which may be null.
bool apply_grading_sizes(const grading_sizes_values &v, std::vector<std::string> *failed_locals)
{
    if (!current_model || !current_model->grading_table)
        return false;
    VCAMGrading *global = current_model->grading_table;
    // The main table goes first, because the local tables below take their range and step from it.
    if (!rebuild_grading_table(global, v))
        return false;
    current_model->modified = true;
    if (current_model->model) {
        current_model->model->base_gradingsystem = v.system;
        current_model->model->base_size = global->base;
    }
    col_node *node = current_model->local_tables.first;
    for (int i = 0; i < current_model->local_tables.count; ++i, node = node->next) {
        auto *local = static_cast<VCAMGrading *>(node->data);
        // Exact comparison is enough, as a local table brought to the main range received copies
        // of these very numbers. Such a table is skipped, so lengths and groups edited by hand
        // survive when only the main table's measures change.
        if (local->base == global->base && local->min == global->min && local->max == global->max &&
            local->step == global->step)
            continue;
        log_printf("VCAMGrading::synchornize Not yet WELL implemented.\n");
        // Range and step come from the main table, while the measures, increments and system stay
        // the local table's own.
        grading_sizes_values lv = {global->base,           global->min,
                                   global->max,            global->step,
                                   local->base_last_length, local->base_toe_line_length,
                                   local->last_length_incr, local->toe_line_incr,
                                   local->gradingsystem};
        // rebuild_grading_table leaves a refused table as it was, so this one keeps its old range.
        // grade_all_parts later names the parts that use such a table.
        if (!rebuild_grading_table(local, lv) && failed_locals)
            failed_locals->push_back(local->name ? local->name : "");
    }
    // The preferences take the values from the rebuilt table, and only after it was accepted, so a
    // refused entry does not reach them.
    if (prefs) {
        prefs->grading_min = global->min;
        prefs->grading_base = global->base;
        prefs->grading_max = global->max;
        prefs->grading_step = global->step;
        prefs->grading_last_len = global->base_last_length;
        prefs->grading_toe_len = global->base_toe_line_length;
        prefs->grading_last_len_incr = global->last_length_incr;
        prefs->grading_toe_len_incr = global->toe_line_incr;
        prefs->grading_system = global->gradingsystem;
    }
    return true;
}

// ---- local tables -------------------------------------------------------------

bool local_table_in_use(const VCAMGrading *table)
{
    // A null table counts as not in use. This also keeps null from matching the empty
    // local_grading field of a part.
    if (!table)
        return false;
    if (current_model) {
        col_node *node = current_model->cam_parts.first;
        for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next)
            if (part_uses_table(static_cast<VCAMPart *>(node->data), table, true))
                return true;
    }
    // Undo snapshots are searched for attachments only; hence the false. Their own local_grading
    // field would otherwise block a deletion that can simply clear it.
    col_node *node = undo_list.first;
    for (int i = 0; i < undo_list.count; ++i, node = node->next)
        if (part_uses_table(static_cast<VCAMPart *>(node->data), table, false))
            return true;
    // Lines on the clipboard carry attachments too, and pasting them after a deletion would bring
    // back a pointer to a freed table.
    return lines_use_table(clipboard, table);
}

// Null means success; otherwise the result is an untranslated message marked with N_. A refusal
// comes before any change.
const char *delete_local_table(const char *name)
{
    if (!current_model)
        return N_("No model !");
    if (!name || !*name)
        return N_("Invalid local grading table name !");
    VCAMGrading *table = current_model->findLocalGrading(name);
    if (!table || local_table_in_use(table))
        return N_("Invalid table name or table currently in use !");
    // An undo snapshot of a part that used the table once must not bring
    // the pointer back: the snapshots let go of it.
    col_node *node = undo_list.first;
    // local_table_in_use has already ruled out attachments in the snapshots, so this field is the
    // one reference left to clear.
    for (int i = 0; i < undo_list.count; ++i, node = node->next) {
        auto *snapshot = static_cast<VCAMPart *>(node->data);
        if (snapshot->local_grading == table)
            snapshot->local_grading = nullptr;
    }
    // Taken out of the list before it is freed, so the list does not hold a dangling pointer.
    current_model->local_tables.remove(table);
    delete table;
    current_model->modified = true;
    return nullptr;
}

// "heel" becomes "heel.gtbl", while a name that has the extension is returned unchanged. A null
// choice is treated as an empty name.
std::string gtbl_file_name(const char *chosen)
{
    std::string name = chosen ? chosen : "";
    if (name.find(".gtbl") == std::string::npos)
        name += ".gtbl";
    return name;
}

bool write_grading_table_file(VCAMGrading *table, const std::string &path)
{
    if (!table)
        return false;
    storable_libxml_file file(path.c_str());
    int ok = file.writeOne(table);
    // Both the result of the write and the state of the file object must be good for the save to
    // count.
    return ok && !file.failed();
}

// The caller owns the returned table and must delete it. error must not be null: it is set to a
// message on failure and to null on success.
VCAMGrading *read_grading_table_file(const std::string &path, const char **error)
{
    static const char *const unreadable = N_("Error reading grading table file !");
    *error = unreadable;
    storable_libxml_file file(path.c_str());
    storable *object = file.readSingle();
    // The class name is checked before the cast below, as a file can hold some other storable. On
    // this path the objects read are freed through the file object.
    if (!object || file.failed() || std::strcmp(object->classId(), "cam.grading") != 0) {
        file.deleteReadObjects();
        return nullptr;
    }
    // Empties the file object's list of read objects, since the table now goes to the caller. From
    // here on a refusal has to delete the table itself.
    file.objects_read.clear();
    auto *table = static_cast<VCAMGrading *>(object);
    // The range must give exactly the sizes stored, every one present and
    // usable (the reader drops a table whose entries are broken or missing).
    int n = grading_size_count(table->min, table->max, table->step);
    // A file that gives 35 to 46 in steps of 0.5 must hold 23 sizes. With any other count, an
    // index worked out from the range would not fit the arrays.
    if (n == 0 || !table_defined(table) || table->n_sizes != n) {
        *error = N_("Error reading grading table file: its sizes do not match its range and step !");
        delete table;
        return nullptr;
    }
    *error = nullptr;
    return table;
}

// Carries the loaded values over by size number, not by index, because the two tables may differ
// in range and step. Sizes that the loaded table lacks keep what dest already has.
void resample_grading_table(VCAMGrading *dest, const VCAMGrading *loaded)
{
    if (!table_defined(dest) || !table_defined(loaded))
        return;
    for (int i = 0; i < dest->n_sizes; ++i) {
        double s = grading_size_at(dest, i);
        int k = loaded->sizeIndex(s);
        if (k < 0)
            continue;
        // Lengths of zero or less are not taken over; dest keeps its generated value.
        if (loaded->last_lengths[k] > 0)
            dest->last_lengths[i] = loaded->last_lengths[k];
        if (loaded->toe_line_lengths[k] > 0)
            dest->toe_line_lengths[i] = loaded->toe_line_lengths[k];
        // A group index counts in the loaded table, so it is turned into a size before use. With
        // step 1 and a loaded table from 36, groups[2] = 1 joins 38 to 37; in a dest from 34 those
        // are indexes 4 and 3.
        int g = loaded->groups[k];
        if (g != k && g >= 0 && g < loaded->n_sizes) {
            double gs = grading_size_at(loaded, g);
            if (gs > 0)
                dest->groupSize(s, gs);
        }
    }
}

// Returns null on success, otherwise the reason. Every exit after a successful read deletes the
// loaded table, which serves only as a source of values.
const char *load_local_table(const std::string &path, std::string *loaded_name)
{
    if (!current_model || !table_defined(current_model->grading_table))
        return N_("The main grading table was not defined yet !");
    const char *error = nullptr;
    VCAMGrading *loaded = read_grading_table_file(path, &error);
    if (!loaded)
        return error;
    if (!loaded->name || !*loaded->name) {
        delete loaded;
        return N_("Invalid local grading table name !");
    }
    if (current_model->findLocalGrading(loaded->name)) {
        delete loaded;
        return N_("Duplicate local grading table names.");
    }
    if (!create_local_grading(loaded->name)) {
        delete loaded;
        return N_("Invalid local grading table name !");
    }
    // create_local_grading only reports success, so the new table is fetched by name.
    VCAMGrading *table = current_model->findLocalGrading(loaded->name);
    VCAMGrading *global = current_model->grading_table;
    // The new table starts with the main table's range and measures, whatever range the file had,
    // so it covers the same sizes as the main table.
    table->min = global->min;
    table->base = global->base;
    table->max = global->max;
    table->step = global->step;
    table->base_last_length = global->base_last_length;
    table->base_toe_line_length = global->base_toe_line_length;
    table->last_length_incr = global->last_length_incr;
    table->toe_line_incr = global->toe_line_incr;
    // Must come before the resampling, which writes into the arrays made here and does nothing for
    // a table without them.
    table->generateSizes();
    resample_grading_table(table, loaded);
    // The name is copied before loaded is deleted, since the string goes with it.
    if (loaded_name)
        *loaded_name = loaded->name;
    delete loaded;
    current_model->modified = true;
    return nullptr;
}

// ---- parts and sizes ---------------------------------------------------------------

VCAMPart *find_part_by_name(const char *name)
{
    if (!current_model || !name)
        return nullptr;
    col_node *node = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next) {
        auto *p = static_cast<VCAMPart *>(node->data);
        // A part without a name is compared as "", so an empty name finds the first nameless part.
        // Of several parts with the same name, the first in the list is returned.
        const char *n = p->part && p->part->name ? p->part->name : "";
        if (p->part && std::strcmp(n, name) == 0)
            return p;
    }
    return nullptr;
}

VScaledPart *part_size(VCAMPart *part, double x)
{
    // Null stands both for a missing part and for a size the part does not have. The result still
    // belongs to the part's list.
    if (!part || !part->part)
        return nullptr;
    col_node *node = part->part->scaled.first;
    for (int i = 0; i < part->part->scaled.count; ++i, node = node->next) {
        auto *s = static_cast<VScaledPart *>(node->data);
        if (compare_sizes(s->size, x) == 0)
            return s;
    }
    return nullptr;
}

// part->part must not be null. The size number must be set before the call, because the sort goes
// by it. The parent is set here as well, since the size may come from another part.
void insert_size_in_order(VCAMPart *part, VScaledPart *size)
{
    col_list &list = part->part->scaled;
    list.append(size);
    list.sort(compare_scaled_parts_by_size);
    size->parent = part->part;
}

// Only checks and changes nothing, so it can be asked beforehand. Its success also guarantees the
// pointers that convert_part_to_graded_size uses without testing them again.
const char *convert_part_to_graded_size_checked(const char *dest_name, double size)
{
    if (!current_model || !current_part || !current_part->part || !current_part->base_spart)
        return N_("No part selected !");
    VCAMGrading *global = current_model->grading_table;
    if (!table_defined(global))
        return N_("Grading table wasn't defined yet !");
    const char *own = current_part->part->name ? current_part->part->name : "";
    // The parts are told apart by name, so a destination with the same name as the current part is
    // refused too.
    if (!dest_name || std::strcmp(own, dest_name) == 0)
        return N_("Cannot convert a part into itself !");
    VCAMPart *dest = find_part_by_name(dest_name);
    if (!dest)
        return N_("Internal error: Destination part not found !");
    if (global->sizeIndex(size) < 0)
        return N_("Size out of grading range !");
    // The destination's base counts as the main base size; checked before
    // anything is changed.
    col_node *node = dest->part->scaled.first;
    for (int i = 0; i < dest->part->scaled.count; ++i, node = node->next) {
        auto *s = static_cast<VScaledPart *>(node->data);
        // The conversion renumbers the destination's base to the main base, so that number is
        // compared and not the stored one. With a stored base of 37 and a main base of 38, the new
        // size 38 is refused, while 37 is not refused on account of the base.
        double number = s == dest->base_spart ? global->base : s->size;
        if (compare_sizes(number, size) == 0)
            return N_("Error: Destination part already has this size !");
    }
    return nullptr;
}

const char *convert_part_to_graded_size(const char *dest_name, double size)
{
    if (const char *refusal = convert_part_to_graded_size_checked(dest_name, size))
        return refusal;
    VCAMGrading *global = current_model->grading_table;
    VCAMPart *dest = find_part_by_name(dest_name);
    // Brings the destination's base to the main base size, the number that the check above assumed
    // for it.
    if (dest->base_spart)
        dest->base_spart->size = global->base;
    VScaledPart *moved = current_part->base_spart;
    // The size is taken out of its old part, and the base pointer cleared, before that part is
    // deleted; otherwise the deletion could still reach the size that has moved.
    current_part->part->scaled.remove(moved);
    current_part->base_spart = nullptr;
    // Set before the insertion, which sorts by this number.
    moved->size = size;
    insert_size_in_order(dest, moved);
    // Only the base size moves over. The part's remaining sizes go with the part.
    delete_part_from_model(current_part);
    current_model->modified = true;
    return nullptr;
}

double next_conversion_size(double size)
{
    VCAMGrading *global = current_model ? current_model->grading_table : nullptr;
    if (!table_defined(global))
        return size;
    int k = global->sizeIndex(size);
    // The last size, or one that is not in the table, starts again at the smallest. From 35 to 46
    // in steps of 0.5, 38 leads to 38.5 and 46 leads to 35. Without a table the size is returned
    // unchanged.
    if (k < 0 || k + 1 >= global->n_sizes)
        return global->min;
    return grading_size_at(global, k + 1);
}

// A model must be open and message must not be null, as neither is tested. The message is filled
// in on success and on failure alike.
bool grade_all_parts(std::string *message)
{
    VCAMGrading *global = current_model->grading_table;
    if (!table_defined(global)) {
        *message = _("Global grading table not yet defined !");
        return false;
    }
    // A part whose local table kept another range (its rebuild for the
    // main range failed) is graded to that range only: it is named.
    std::string short_parts;
    col_node *node = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next) {
        auto *p = static_cast<VCAMPart *>(node->data);
        // A part's own local table takes precedence over the main one.
        VCAMGrading *table = p->local_grading ? p->local_grading : global;
        const char *name = p->part && p->part->name ? p->part->name : "";
        // The first failure ends the run. Parts before it stay graded, and those after it are not
        // touched.
        if (!table->gradePart(p)) {
            take_text(message, g_strdup_printf(_("Error grading part '%s': Please check grading axis / grading table !"),
                                               name));
            return false;
        }
        // Only the two ends of the range are compared. The part is graded by now, so it is noted
        // for the message and the loop goes on.
        if (table != global && (compare_sizes(table->min, global->min) != 0 ||
                                compare_sizes(table->max, global->max) != 0)) {
            std::string line;
            take_text(&line, g_strdup_printf(_("Part '%s' was graded from %lg to %lg only (local grading table '%s')."),
                                              name, table->min, table->max, table->name ? table->name : ""));
            short_parts += "\n" + line;
        }
    }
    if (current_model->model)
        current_model->model->base_size = global->base;
    // The result is false although each part was graded, because some cover less than the main
    // range. The message gives one line to each of them.
    if (!short_parts.empty()) {
        take_text(message, g_strdup_printf(_("Grading from %lg to %lg not complete !"), global->min, global->max));
        *message += short_parts;
        return false;
    }
    take_text(message, g_strdup_printf(_("Grading successful from %lg to %lg."), global->min, global->max));
    return true;
}

// Finds the size that follows the base, going back to the smallest after the largest. With sizes
// 36, 37 and 38, base 37 gives 38 and base 38 gives 36. *out is set only when the result is true.
bool rotated_base_size(VCAMPart *part, double *out)
{
    if (!part || !part->part || part->part->scaled.count == 0)
        return false;
    // Without a base, -1 lies below any ordinary size, so the smallest one is chosen.
    double base = part->base_spart ? part->base_spart->size : -1;
    bool above = false, any = false;
    double next = 0, smallest = 0;
    col_node *node = part->part->scaled.first;
    for (int i = 0; i < part->part->scaled.count; ++i, node = node->next) {
        double s = static_cast<VScaledPart *>(node->data)->size;
        // Both candidates are found in one pass that does not depend on the order of the list.
        if (!any || s < smallest)
            smallest = s;
        any = true;
        if (compare_sizes(s, base) > 0 && (!above || s < next)) {
            next = s;
            above = true;
        }
    }
    *out = above ? next : smallest;
    return true;
}

// An empty string means success; otherwise the result is the message to show.
std::string set_model_base_size(double x)
{
    VCAMGrading *global = current_model ? current_model->grading_table : nullptr;
    int k = global ? global->sizeIndex(x) : -1;
    if (k < 0)
        return _("Invalid base size !");
    // The table's own number replaces the one typed, so a small deviation that sizeIndex tolerates
    // does not get into the parts.
    double snapped = grading_size_at(global, k);
    // change_base_size checks every part before it changes anything, and
    // moves the tables' base only when all parts have the size.
    const char *refusal = change_base_size(snapped);
    if (refusal)
        return refusal;
    // Done only after change_base_size has accepted, so a refusal does not move the base of the
    // main table.
    global->setBaseSize(snapped);
    current_model->modified = true;
    return std::string();
}

const char *copy_size_to_clipboard(VCAMPart *part, double x)
{
    if (!part || !part->part)
        return N_("No part selected !");
    VScaledPart *size = nullptr;
    col_node *node = part->part->scaled.first;
    for (int i = 0; i < part->part->scaled.count; ++i, node = node->next) {
        auto *s = static_cast<VScaledPart *>(node->data);
        if (s->size == x) {
            size = s;
            break;
        }
    }
    // Up to here the clipboard is untouched, so a wrong size number does not lose its contents.
    if (!size)
        return N_("Invalid size number !");
    // Only the lines to copy and their copies matter here; the two "none" lists fill the other
    // pair of arguments.
    col_list copies(0), none(0), none_copies(0);
    copy_lines_with_attachments(size->lines, none, copies, none_copies);
    // The clipboard owns its lines, so the old ones are deleted and not just unlinked.
    while (clipboard.count > 0)
        delete static_cast<VPolyline *>(clipboard.removeNode(clipboard.first));
    clipboard.clear();
    col_node *c = copies.first;
    for (int i = 0; i < copies.count; ++i, c = c->next) {
        auto *line = static_cast<VPolyline *>(c->data);
        // Lines on the clipboard carry 0; paste_clipboard_into_size sets its copies to 1.
        line->save_flag = 0;
        clipboard.append(line);
    }
    return nullptr;
}

const char *paste_clipboard_into_size(VCAMPart *part, double x)
{
    VCAMGrading *global = current_model ? current_model->grading_table : nullptr;
    if (!part || !part->part)
        return N_("No part selected !");
    if (clipboard.count == 0)
        return N_("Clipboard is empty: there are no lines to paste.");
    if (!table_defined(global))
        return N_("Grading table wasn't defined yet: Please use the grading sizes dialog !");
    int k = global->sizeIndex(x);
    // The ends of the range allow for a millionth of a step, so rounding does not shut out the
    // smallest or largest size. The negated form also refuses NaN.
    if (!(x >= global->min - index_tolerance * global->step && x <= global->max + index_tolerance * global->step) ||
        k < 0)
        return N_("Size out of grading range !");
    if (k == global->base_index)
        return N_("Cannot use this option to paste in the base size.");
    // The table's number is used from here on and not x, so a new size gets exactly the value that
    // later look-ups work out.
    double number = grading_size_at(global, k);
    VScaledPart *size = part_size(part, number);
    // The base can still carry an old number. If it is stored as 39 while the main base is 38,
    // pasting into 39 must not add lines to it, so a separate size is made.
    if (size == part->base_spart)
        size = nullptr;
    if (!size) {
        size = new VScaledPart;
        size->size = number;
        size->gradingsystem = 0;
        // Inserted at once, so the part's list holds the new size before its lines are added.
        insert_size_in_order(part, size);
    }
    col_list copies(0), none(0), none_copies(0);
    // Copies are pasted and the clipboard keeps its own lines, so the same contents can be pasted
    // into further sizes.
    copy_lines_with_attachments(clipboard, none, copies, none_copies);
    col_node *c = copies.first;
    for (int i = 0; i < copies.count; ++i, c = c->next) {
        auto *line = static_cast<VPolyline *>(c->data);
        line->save_flag = 1;
        size->lines.append(line);
        size->markLargestOutline();
    }
    // Renumbers the base to the main base size, as convert_part_to_graded_size does for its
    // destination.
    if (part->base_spart)
        part->base_spart->size = global->base;
    return nullptr;
}
