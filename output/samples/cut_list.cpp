// The cut list: its entries, their text for the samples dialog and the
// scaled parts they select for the DXF export.
#include "cut_list.h"

#include <libintl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "part.h"
#include "samples_support.h"
#include "size_table.h"

// The lookup names its own text domain, so it does not depend on which domain the program has set
// as its default.
#define _(text) dgettext("korvel", text)

VCutList *cut_list = nullptr;
col_list dxf_export_selection(0);

namespace {

// The fraction of a step within which two sizes are the same size.
const double size_tolerance_fraction = 1e-6;

using samples::each;

const char *part_name(const VCAMPart *part)
{
    // A missing part, pattern or name becomes an empty string, so the strcmp calls here never
    // receive null.
    return part && part->part && part->part->name ? part->part->name : "";
}

VCAMGrading *global_table(const VCAMModel *model)
{
    return model ? model->grading_table : nullptr;
}

cut_entry *find_entry(const col_list &entries, const VCAMPart *part, double size, double tolerance)
{
    cut_entry *found = nullptr;
    each<cut_entry>(entries, [&](cut_entry *e) {
        // The walk cannot stop early, so the test on found is what makes the first match in list
        // order win.
        if (!found && e->part == part && std::fabs(e->size - size) <= tolerance)
            found = e;
    });
    return found;
}

// The size an add or remove of (part, size) means: the part's own size
// value when it has that size, else its base size.  False when the part
// has neither.
bool resolve_size(const VCAMModel *model, const VCAMPart *part, double &size)
{
    // Writes the stored value back into size, so an entry carries exactly the scaled part's
    // number, however roughly the caller computed it.
    if (VScaledPart *sp = cut_scaled_part(model, part, size)) {
        size = sp->size;
        return true;
    }
    if (part->base_spart) {
        size = part->base_spart->size;
        return true;
    }
    return false;
}

bool part_in_model(const VCAMModel *model, const VCAMPart *part)
{
    // Compares addresses only and does not read the part, so it can be asked about a pointer whose
    // part is already gone.
    return model && part && model->cam_parts.indexOf(const_cast<VCAMPart *>(part)) >= 0;
}

}  // namespace

double cut_size_tolerance(const VCAMModel *model, const VCAMPart *part)
{
    // A step of 0.5 gives a tolerance of 5e-7. The local table wins even when its step is
    // unusable; the result is then the bare 1e-6, not a value from the global table.
    const VCAMGrading *table = part && part->local_grading ? part->local_grading : global_table(model);
    if (table && table->step > 0 && std::isfinite(table->step))
        return size_tolerance_fraction * table->step;
    return size_tolerance_fraction;
}

VScaledPart *cut_scaled_part(const VCAMModel *model, const VCAMPart *part, double size)
{
    if (!part || !part->part)
        return nullptr;
    double tolerance = cut_size_tolerance(model, part);
    VScaledPart *found = nullptr;
    each<VScaledPart>(part->part->scaled, [&](VScaledPart *sp) {
        // A NaN size fails this comparison for every scaled part, so the result is null.
        if (!found && std::fabs(sp->size - size) <= tolerance)
            found = sp;
    });
    return found;
}

// ---------------------------------------------------------------- VCutList

VCutList::VCutList(VCAMModel *m) : model(m), page(0), efficiency(0), copies_made(0) {}

VCutList::~VCutList()
{
    clear();
}

VCAMPart *VCutList::findPart(const char *name) const
{
    if (!model || !name)
        return nullptr;
    VCAMPart *found = nullptr;
    each<VCAMPart>(model->cam_parts, [&](VCAMPart *p) {
        if (!found && strcmp(part_name(p), name) == 0)
            found = p;
    });
    return found;
}

void VCutList::clear()
{
    // The lists hold plain pointers, so the objects are deleted while the lists can still name
    // them. The facts must go as well: they are keyed by address, and a later copy could be given
    // the same one. The model, page and copies_made stay as they were.
    each<cut_entry>(entries, [](cut_entry *e) { delete e; });
    each<VScaledPart>(to_place, [](VScaledPart *c) { delete c; });
    each<VScaledPart>(placed, [](VScaledPart *c) { delete c; });
    entries.clear();
    to_place.clear();
    placed.clear();
    facts.clear();
    efficiency = 0;
}

void VCutList::add(VCAMPart *part, double size)
{
    if (!part || !resolve_size(model, part, size))
        return;
    // Adding the same size twice gives one entry with count 2, not two entries.
    if (cut_entry *e = find_entry(entries, part, size, cut_size_tolerance(model, part))) {
        ++e->count;
        return;
    }
    entries.append(new cut_entry{part, size, 1});
}

void VCutList::remove(VCAMPart *part, double size)
{
    if (!part || !resolve_size(model, part, size))
        return;
    cut_entry *e = find_entry(entries, part, size, cut_size_tolerance(model, part));
    if (!e)
        return;
    // An entry leaves the list before it is deleted and never stays at count 0, which keeps the
    // rule that a listed count is at least 1.
    if (--e->count <= 0) {
        entries.remove(e);
        delete e;
    }
}

void VCutList::addAllSizes(const char *name)
{
    VCAMPart *part = findPart(name);
    VCAMGrading *table = global_table(model);
    if (!part || !table || !part->part)
        return;
    bool added = false;
    double step = table->step, min = table->min, max = table->max;
    if (step > 0 && std::isfinite(step) && std::isfinite(min) && std::isfinite(max) && max >= min) {
        // Sizes by index, never by repeated addition.
        double q = (max - min) / step + size_tolerance_fraction;
        // From 36 to 38 by 0.5, q is 4.000001 and n is 5, so 38 is included. The added fraction
        // saves the last size when the division lands just below a whole number. The cap is
        // compared as a double, before the cast, so a huge quotient cannot overflow the int.
        int n = q + 1 > VCAMGrading::max_sizes ? VCAMGrading::max_sizes : static_cast<int>(q) + 1;
        for (int i = 0; i < n; ++i) {
            VScaledPart *sp = cut_scaled_part(model, part, min + i * step);
            if (sp) {
                add(part, sp->size);
                added = true;
            }
        }
    }
    if (added)
        return;
    // The size is looked up before the call because add on its own would turn a missing size into
    // the base size.
    if (cut_scaled_part(model, part, 0))
        add(part, 0);
    else if (cut_scaled_part(model, part, -1))
        add(part, -1);
}

void VCutList::dropStaleEntries()
{
    // The stale parts are compared, never read.
    each<cut_entry>(entries, [&](cut_entry *e) {
        // Without a model every entry counts as stale. Deleting during the walk works because each
        // runs over a snapshot of the list.
        if (!part_in_model(model, e->part)) {
            entries.remove(e);
            delete e;
        }
    });
    std::vector<const VPart *> live;
    if (model)
        each<VCAMPart>(model->cam_parts, [&](VCAMPart *p) { live.push_back(p->part); });
    for (col_list *copies : {&to_place, &placed})
        each<VScaledPart>(*copies, [&](VScaledPart *c) {
            // The copy belongs to this list and may be read; its parent may be gone, so only that
            // address is looked up among the live pattern parts.
            if (std::find(live.begin(), live.end(), c->parent) == live.end()) {
                copies->remove(c);
                facts.erase(c);
                delete c;
            }
        });
}

void VCutList::forgetPart(const VCAMPart *part)
{
    if (!part)
        return;
    // Has to run while the part still exists, since its pattern pointer is read below to find the
    // copies.
    each<cut_entry>(entries, [&](cut_entry *e) {
        if (e->part == part) {
            entries.remove(e);
            delete e;
        }
    });
    // Copies keep their parent pattern part; the part's copies go with it.
    const VPart *pattern = part->part;
    for (col_list *copies : {&to_place, &placed})
        each<VScaledPart>(*copies, [&](VScaledPart *c) {
            if (pattern && c->parent == pattern) {
                copies->remove(c);
                facts.erase(c);
                delete c;
            }
        });
}

// ---------------------------------------------------------------- list operations

void rebuild_cut_list()
{
    if (!cut_list)
        return;
    cut_list->clear();
    VCAMModel *model = cut_list->model;
    if (!model)
        return;
    each<VCAMPart>(model->cam_parts, [&](VCAMPart *part) {
        if (!part->part)
            return;
        VCAMGrading *table = part->local_grading ? part->local_grading : model->grading_table;
        if (!table)
            return;
        double tolerance = cut_size_tolerance(model, part);
        each<VScaledPart>(part->part->scaled, [&](VScaledPart *sp) {
            double s = sp->size;
            // Stays -1 when no group applies, so a scaled part whose own size is -1 still matches
            // below and is listed.
            double representative = -1;
            // The index with the table's tolerance: 36.3 in a table from 36
            // by 0.1 is size 3.
            int i = table->sizeIndex(s);
            // With min 36, step 1 and groups[3] = 2, size 39 has the representative 38 and is left
            // out, while 38 is listed if groups[2] is 2. The range test keeps a bad group number
            // from producing a size outside the table.
            if (i >= 0 && table->groups && table->groups[i] >= 0 && table->groups[i] < table->n_sizes)
                representative = table->groups[i] * table->step + table->min;
            if (std::fabs(representative - s) <= tolerance)
                cut_list->add(part, s);
        });
    });
}

int compare_cut_entries(const void *a, const void *b)
{
    const cut_entry *x = static_cast<const cut_entry *>(a);
    const cut_entry *y = static_cast<const cut_entry *>(b);
    int by_name = strcmp(part_name(x->part), part_name(y->part));
    if (by_name != 0)
        return by_name;
    // Sizes 36.5 and 36 give 50. A difference below 0.01 truncates to 0, so such sizes sort as
    // equal.
    double d = (x->size - y->size) * 100;
    if (!std::isfinite(d))
        return 0;
    // Converting a double beyond the int range is undefined, so the difference is limited first;
    // 1e9 fits a 32-bit int.
    if (d > 1e9)
        d = 1e9;
    if (d < -1e9)
        d = -1e9;
    return static_cast<int>(d);
}

const char *cut_list_text()
{
    static std::string text;
    text.clear();
    if (!cut_list)
        return text.c_str();
    // Must come before the sort, because both the comparison and the text read the names of the
    // entries' parts.
    cut_list->dropStaleEntries();
    cut_list->entries.sort(compare_cut_entries);
    cut_list->entries.cursor = cut_list->entries.first;
    long total = 0;
    char number[64];
    // Three copies of a part named Sleeve at 36.5 give the line "03 x [36.5 / Sleeve]".
    each<cut_entry>(cut_list->entries, [&](cut_entry *e) {
        // The name is appended as it is: a long name never overruns.
        snprintf(number, sizeof number, "%02d x [%4.1lf / ", e->count, e->size);
        text += number;
        text += part_name(e->part);
        text += "]\n";
        total += e->count;
    });
    std::string total_line = _("\nTotal: %d parts (+ mirrored copies)!");
    // The number is put in by hand, so a translated text is never used as a printf format. A
    // translation without the placeholder is shown as it is, without the total.
    size_t at = total_line.find("%d");
    if (at != std::string::npos)
        total_line.replace(at, 2, std::to_string(total));
    text += total_line;
    return text.c_str();
}

col_list *cut_list_scaled_parts()
{
    static col_list result(0);
    result.clear();
    if (!cut_list)
        return &result;
    cut_list->dropStaleEntries();
    each<cut_entry>(cut_list->entries, [&](cut_entry *e) {
        VScaledPart *sp = cut_scaled_part(cut_list->model, e->part, e->size);
        // An entry whose size has vanished from the part, or has no lines, is skipped, so the
        // result can be shorter than the list. Counts play no part here.
        if (sp && sp->lines.count > 0)
            result.append(sp);
    });
    return &result;
}

// ---------------------------------------------------------------- lifecycle

void close_cut_list()
{
    dxf_export_selection.clear();
    if (!cut_list)
        return;
    // Taken before the delete, because the call reads the entries through cut_list. The scaled
    // parts belong to the model's parts, not to the list, so the selection can outlive it.
    dxf_export_selection.assign(cut_list_scaled_parts());
    delete cut_list;
    cut_list = nullptr;
}

void make_base_size_cut_list(VCAMModel *model)
{
    if (cut_list) {
        // The model the list was made for may have been replaced since.
        cut_list->clear();
        // Set before rebuild_cut_list runs, which takes the model from the list itself.
        cut_list->model = model;
        cut_list->page = 0;
    } else {
        cut_list = new VCutList(model);
    }
    rebuild_cut_list();
    dxf_export_selection.clear();
    dxf_export_selection.assign(cut_list_scaled_parts());
}

col_list &checked_dxf_export_selection(const VCAMModel *model)
{
    each<VScaledPart>(dxf_export_selection, [&](VScaledPart *sp) {
        bool live = false;
        if (model)
            each<VCAMPart>(model->cam_parts, [&](VCAMPart *part) {
                // The selected pointer is only searched for by address in the sizes of the model's
                // parts, so one that has been deleted is never read. Without a model nothing is
                // live and the selection ends up empty.
                if (!live && part->part && part->part->scaled.indexOf(sp) >= 0)
                    live = true;
            });
        if (!live)
            dxf_export_selection.remove(sp);
    });
    return dxf_export_selection;
}

void cut_list_forget_part(const VCAMPart *part)
{
    if (!part)
        return;
    // The selection is handled below even without a list, since it remains after close_cut_list
    // has deleted the list.
    if (cut_list)
        cut_list->forgetPart(part);
    if (part->part)
        each<VScaledPart>(part->part->scaled, [](VScaledPart *sp) {
            // Repeats until remove finds no more, so a scaled part selected more than once leaves
            // no pointer behind.
            while (dxf_export_selection.remove(sp))
                ;
        });
}
