/*
 * Keeps the sizes from min to max in equal steps, each with a last length, a toe-line length and
 * the index of the size whose measures it uses. generateSizes computes the lengths from the base
 * measures, and editSize, setBaseSize and groupSize then change the table. Lookups go through
 * sizeIndex, which gives -1 for a table without sizes. load checks a stored table before accepting
 * it; a refused one keeps only its raw size keys, which save writes back until a rebuild or
 * another load drops them.
 */
#include "size_table.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libintl.h>

#include "prefs.h"
#include "shell.h"

#define KORVEL_TEXT(text) dgettext("korvel", text)

storableClass VCAMGrading::record("cam.grading", VCAMGrading::create);

namespace {

// The fraction of a step by which a size number may fall short of a table
// size and still take its row.
const double index_tolerance = 1e-6;

// trunc(q) toward zero as an int, q clamped into a range an int holds.
int truncated(double q)
{
    // Converting a double outside the int range is undefined, hence the clamping. A value that is
    // not a number passes both tests, so callers must rule it out first, as rangeCount does.
    if (q <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (q >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(q);
}

}  // namespace

storable *VCAMGrading::create()
{
    return new VCAMGrading;
}

VCAMGrading::VCAMGrading()
    : name(nullptr), gradingsystem(0), n_sizes(0), base_index(0), min(28), base(37), max(46), step(1),
      base_last_length(360), base_toe_line_length(120), last_length_incr(6.66), toe_line_incr(2.5),
      last_lengths(nullptr), toe_line_lengths(nullptr), groups(nullptr), refused_sizes(nullptr)
{
    // The built-in range of 28 to 46 stands only when there are no preferences. base_index stays 0
    // until generateSizes or load derives it.
    if (prefs) {
        min = prefs->grading_min;
        base = prefs->grading_base;
        max = prefs->grading_max;
        step = prefs->grading_step;
        base_last_length = prefs->grading_last_len;
        base_toe_line_length = prefs->grading_toe_len;
        last_length_incr = prefs->grading_last_len_incr;
        toe_line_incr = prefs->grading_toe_len_incr;
        gradingsystem = prefs->grading_system;
    }
}

VCAMGrading::~VCAMGrading()
{
    // The name is allocated by strdup and needs free, unlike the arrays, which need delete[].
    free(name);
    name = nullptr;
    freeSizes();
    dropRefusedSizes();
}

void VCAMGrading::dropRefusedSizes()
{
    delete refused_sizes;
    refused_sizes = nullptr;
}

void VCAMGrading::freeSizes()
{
    delete[] last_lengths;
    delete[] toe_line_lengths;
    delete[] groups;
    last_lengths = toe_line_lengths = nullptr;
    groups = nullptr;
    // The zero count makes sizeIndex answer -1, so no lookup reaches the freed arrays.
    n_sizes = 0;
}

bool VCAMGrading::rangeCount(int &n) const
{
    n = 0;
    // Written as a negation so that a step that is not a number is refused too.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max))
        return false;
    double q = (max - min) / step + index_tolerance;
    // The limit is checked on the double, before the conversion, so a huge range cannot overflow
    // the count. For 28 to 46 in steps of 1, q is just above 18 and n becomes 19.
    if (!std::isfinite(q) || q + 1 > max_sizes)
        return false;
    n = truncated(q) + 1;
    return true;
}

// Rounds down instead of toward zero: with min 28 and step 1, size 28.5 gives 0 but 27.5 gives -1,
// where truncation would give 0. There is no upper limit, so callers compare the result with their
// own count.
int size_index_in_range(double x, double min, double step)
{
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(x))
        return 0;
    // A size within the tolerance of a table size takes that size's index;
    // any other size the one of the table size below it, so that a size
    // below the smallest one gives a negative index.
    return truncated(std::floor((x - min) / step + index_tolerance));
}

int VCAMGrading::computeBaseIndex() const
{
    return size_index_in_range(base, min, step);
}

int VCAMGrading::sizeIndex(double x) const
{
    if (n_sizes <= 0 || !(step > 0) || !std::isfinite(step) || !std::isfinite(x))
        return -1;
    // The ends are widened by the same tolerance, so that a rounding error does not push the
    // smallest or largest size out of the table.
    double slack = index_tolerance * step;
    if (x < min - slack || x > max + slack)
        return -1;
    // A size between two rows takes the lower one: with min 28 and step 0.5, size 29.6 gives 3.2
    // and so row 3, which is 29.5.
    int k = truncated((x - min) / step + index_tolerance);
    // The stored count need not match the range, since load takes it from its own key, so the
    // index is checked against it too.
    if (k < 0 || k >= n_sizes)
        return -1;
    return k;
}

double VCAMGrading::lastLength(double x) const
{
    int k = sizeIndex(x);
    // The value -1 cannot be mistaken for a measure, because lengths must be above 0 to be
    // accepted. The row is the size's own; its group is not followed here.
    return k >= 0 ? last_lengths[k] : -1;
}

double VCAMGrading::toeLineLength(double x) const
{
    int k = sizeIndex(x);
    return k >= 0 ? toe_line_lengths[k] : -1;
}

bool VCAMGrading::generateSizes()
{
    int n = 0;
    if (!rangeCount(n)) {
        log_printf("Warning: size table '%s': step %g from %g to %g gives no usable sizes !\n", name ? name : "",
                   step, min, max);
        return false;
    }
    if (!std::isfinite(base))
        return false;
    // The index must be known before the lengths are, because each is counted in steps from the
    // base.
    base_index = computeBaseIndex();
    if (base_index < 0)
        return false;
    if (base_index >= n || !(base_last_length > 0) || !(base_toe_line_length > 0))
        return false;
    // The base must be one of the table's sizes: between two of them it
    // would take the lower one's row while the parts keep its own number.
    if (std::fabs((base - min) / step - base_index) > index_tolerance)
        return false;
    // From here on the table gets sizes of its own, so the set-aside keys of a refused table are
    // no longer needed.
    dropRefusedSizes();
    // With an unchanged count the arrays stay and the grouping survives the rebuild. A new count
    // makes the old indices meaningless, so each size starts in its own group.
    if (n != n_sizes) {
        freeSizes();
        n_sizes = n;
        last_lengths = new double[n]();
        toe_line_lengths = new double[n]();
        groups = new int[n];
        for (int i = 0; i < n; ++i)
            groups[i] = i;
    }
    for (int i = 0; i < n; ++i) {
        // With base 37 at index 9, length 360 and 6.66 per size, size 38 gets 366.66 and size 28
        // gets 360 - 9 * 6.66 = 300.06.
        double last = (i - base_index) * step * last_length_incr + base_last_length;
        double toe = (i - base_index) * step * toe_line_incr + base_toe_line_length;
        if (!(last > 0) || !(toe > 0))
            return false;
        last_lengths[i] = last;
        toe_line_lengths[i] = toe;
    }
    return true;
}

bool VCAMGrading::setBaseSize(double x)
{
    int k = sizeIndex(x);
    if (k < 0)
        return false;
    base_index = k;
    // Recomputing the base from its index puts it exactly on a table size. Its measures come from
    // the same row, so a later generateSizes starts from a matching set.
    base = k * step + min;
    base_last_length = last_lengths[k];
    base_toe_line_length = toe_line_lengths[k];
    return true;
}

void VCAMGrading::groupSize(double a, double b)
{
    int ia = sizeIndex(a), ib = sizeIndex(b);
    if (ia < 0 || ib < 0)
        return;
    // Taking the group of b instead of b itself keeps the links one step deep, so a reader never
    // has to follow a chain.
    int g = groups[ib];
    if (g < 0 || g >= n_sizes)
        g = ib;
    groups[ia] = g;
    // Sizes that used a must move with it. From groups 0 1 3 3, joining size 1 to size 2 takes
    // group 3 and gives 0 3 3 3.
    for (int i = 0; i < n_sizes; ++i)
        if (groups[i] == ia)
            groups[i] = g;
}

bool VCAMGrading::editSize(double size, double last, double toe, int join)
{
    // The tests run in order, and the first that fails supplies the message. Apart from the base,
    // a size is compared with its neighbour on the base's side, and equal lengths pass. With 360
    // at base 37, a last length of 358 for size 38 is refused.
    const char *refusal = nullptr;
    double slack = step > 0 ? index_tolerance * step : 0;
    int size_k = sizeIndex(size);
    // Compared by index where there is one, so that a number falling on the base's row counts as
    // the base. Without an index only the number itself can be compared.
    if (size_k >= 0 ? size_k == base_index : size == base)
        refusal = KORVEL_TEXT("Cannot change base size measures !");
    else if (!(size >= min - slack && size <= max + slack))
        refusal = KORVEL_TEXT("Size out of grading range !");
    else if (!(last > 0) || !(toe > 0))
        refusal = KORVEL_TEXT("Cannot use negative values !");
    else if (size < base && (last > lastLength(size + step) || toe > toeLineLength(size + step)))
        refusal = KORVEL_TEXT("Size is bigger than the next number !");
    else if (size > base && (lastLength(size - step) > last || toeLineLength(size - step) > toe))
        refusal = KORVEL_TEXT("Size is smaller than the previous number !");
    if (refusal) {
        show_message(refusal, 0);
        return false;
    }

    int k = sizeIndex(size);
    if (k >= 0) {
        last_lengths[k] = last;
        toe_line_lengths[k] = toe;
    }
    // Freeing a size also splits a group that reaches across it: smaller sizes that used a row
    // above k, and larger ones that used a row below it, now use k. Freeing index 2 in 0 4 4 4 4
    // gives 0 2 2 4 4.
    if (join == 0) {
        if (k >= 0) {
            groups[k] = k;
            for (int i = 0; i < k; ++i)
                if (groups[i] > k)
                    groups[i] = k;
            for (int j = k + 1; j < n_sizes; ++j)
                if (groups[j] < k)
                    groups[j] = k;
        }
        return true;
    }
    double target = size + join * step;
    int t = sizeIndex(target);
    // The target already uses this size's measures: joining would make a
    // cycle.  Compared by index, so that fractional steps compare right.
    if (t >= 0 && k >= 0 && groups[t] == k) {
        show_message(KORVEL_TEXT("Invalid Ciclic grouping dectected !"), 0);
        return false;
    }
    // A target beyond the ends of the table has no index. groupSize then changes nothing, and the
    // edit still counts as done.
    groupSize(size, target);
    return true;
}

void VCAMGrading::synchornize(VCAMGrading *main_table)
{
    if (!main_table || main_table == this)
        return;
    // Exact comparison is enough here, because the values are copied from the main table and not
    // calculated.
    if (base == main_table->base && min == main_table->min && max == main_table->max && step == main_table->step)
        return;
    // Only the range is taken over. The base lengths and increments remain this table's own, and
    // generateSizes works from them.
    base = main_table->base;
    min = main_table->min;
    max = main_table->max;
    step = main_table->step;
    base_index = computeBaseIndex();
    log_printf("VCAMGrading::synchornize Not yet WELL implemented.\n");
    generateSizes();
}

storable_attr_list *VCAMGrading::save()
{
    storable_attr_list *list = new storable_attr_list;
    if (name)
        list->addString("name", name);
    list->addDouble("min", min);
    list->addDouble("base", base);
    list->addDouble("max", max);
    list->addDouble("step", step);
    list->addDouble("base_last_length", base_last_length);
    list->addDouble("base_toe_line_length", base_toe_line_length);
    list->addDouble("last_length_incr", last_length_incr);
    list->addDouble("toe_line_incr", toe_line_incr);
    list->addInt("gradingsystem", gradingsystem);
    // If one of the arrays is missing the count is written as 0, so the file never announces
    // entries that do not follow.
    int n = last_lengths && toe_line_lengths && groups ? n_sizes : 0;
    if (n == 0 && refused_sizes) {
        // A refused table: its sizes go back to the file as they came.
        col_node *node = refused_sizes->first;
        for (int i = 0; i < refused_sizes->count; ++i, node = node->next) {
            const storable_attr *a = static_cast<const storable_attr *>(node->data);
            list->add(a->name, a->value, a->type, a->index, a->subindex);
        }
        // The kept attributes bring their own n_sizes, so returning here avoids writing that key a
        // second time.
        return list;
    }
    list->addInt("n_sizes", n);
    for (int i = 0; i < n; ++i)
        list->addDouble("last_lengths", last_lengths[i], i);
    for (int i = 0; i < n; ++i)
        list->addDouble("toe_line_lengths", toe_line_lengths[i], i);
    for (int i = 0; i < n; ++i)
        list->addInt("groups", groups[i], i);
    return list;
}

void VCAMGrading::load(storable_attr_list *list)
{
    const char *text = nullptr;
    if (list->getString("name", text)) {
        // The table needs its own copy, because the destructor and a later load free the name.
        char *copy = strdup(text);
        free(name);
        name = copy;
    }
    list->getDouble("min", min);
    list->getDouble("base", base);
    list->getDouble("max", max);
    list->getDouble("step", step);
    list->getDouble("base_last_length", base_last_length);
    list->getDouble("base_toe_line_length", base_toe_line_length);
    list->getDouble("last_length_incr", last_length_incr);
    list->getDouble("toe_line_incr", toe_line_incr);
    list->getInt("gradingsystem", gradingsystem);

    int n = 0;
    list->getInt("n_sizes", n);
    const char *fault = nullptr;
    // These tests come before the allocation, so a count from a damaged file never sets the size
    // of the arrays.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(base))
        fault = "bad size step or range";
    else if (n < 0 || n > max_sizes)
        fault = "bad size count";

    // The old sizes go in either case, so a refused load does not leave the previous table behind.
    freeSizes();
    dropRefusedSizes();
    if (!fault && n > 0) {
        n_sizes = n;
        // The entries start at 0, and a length still at 0 after the reading gets the table refused
        // below.
        last_lengths = new double[n]();
        toe_line_lengths = new double[n]();
        groups = new int[n]();
        for (int i = 0; i < n; ++i) {
            list->getDouble("last_lengths", last_lengths[i], i);
            list->getDouble("toe_line_lengths", toe_line_lengths[i], i);
            list->getInt("groups", groups[i], i);
        }
    }
    base_index = computeBaseIndex();

    if (!fault && n_sizes > 0) {
        if (base_index < 0 || base_index >= n_sizes)
            fault = "base size outside the table";
        // Groups are used as indices into the table, so a single one outside it refuses the whole
        // table. The loop stops at the first fault, which is the one logged.
        for (int i = 0; i < n_sizes && !fault; ++i) {
            if (groups[i] < 0 || groups[i] >= n_sizes)
                fault = "group outside the table";
            else if (!(last_lengths[i] > 0) || !(toe_line_lengths[i] > 0))
                fault = "length not above 0";
        }
    }
    if (fault) {
        log_printf("Warning: size table '%s' n. %ld refused (%s), its sizes are not used !\n", name ? name : "",
                   static_cast<long>(documentId()), fault);
        // Must follow the log line and the checks, which still work on the arrays. Without sizes
        // the table answers -1 to lookups, while its range and name stay usable.
        freeSizes();
        refused_sizes = new storable_attr_list;
        col_node *node = list->first;
        for (int i = 0; i < list->count; ++i, node = node->next) {
            const storable_attr *a = static_cast<const storable_attr *>(node->data);
            // Only the four size keys are set aside. save writes the other keys from the fields,
            // so keeping them here would store them twice.
            if (a->name && (!strcmp(a->name, "n_sizes") || !strcmp(a->name, "last_lengths") ||
                            !strcmp(a->name, "toe_line_lengths") || !strcmp(a->name, "groups")))
                refused_sizes->add(a->name, a->value, a->type, a->index, a->subindex);
        }
    }
}

#endif
