/*
 * Saves, loads and relinks a shoe model and keeps its sorted table of property names. After load,
 * the model's table pointer and part list hold stored ids, and restorePointers must turn these
 * into objects before anything follows them; ids that name no object are dropped there. Lines hold
 * positions in the name table as their property indexes, so inserting a name also renumbers the
 * lines. In the importer build, saving first renames parts whose names clash.
 */
#include "model.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "stored_counts.h"

storableClass VModel::record("model", VModel::create);
storableClass VPropertyTable::record("property-table", VPropertyTable::create);

namespace {

// Gets the stored strings themselves, not pointers to array slots as qsort would pass, so it
// cannot be handed to qsort unchanged.
int compare_names(const void *a, const void *b)
{
    return strcmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

}  // namespace

// ---------------------------------------------------------------- VPropertyTable

storable *VPropertyTable::create()
{
    return new VPropertyTable;
}

VPropertyTable::VPropertyTable() : names(0) {}

VPropertyTable::~VPropertyTable()
{
    for (unsigned int i = 0; i < names.count; ++i)
        free(names.data[i]);
    names.clear();
}

storable_attr_list *VPropertyTable::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addInt("nprops", static_cast<int>(names.count));
    // The position is written with the name because lines refer to names by position.
    for (unsigned int i = 0; i < names.count; ++i)
        list->addString("prop-name", static_cast<const char *>(names.data[i]), static_cast<int>(i));
    return list;
}

void VPropertyTable::load(storable_attr_list *list)
{
    int n = 0;
    list->getInt("nprops", n);
    // Passed by reference: a missing name is logged only if this is still true after the call,
    // otherwise it is skipped silently.
    bool checked = true;
    for (int i : stored_entry_indexes(list, "nprops", "prop-name", n, "property-table", documentId(), checked)) {
        const char *text = nullptr;
        if (!list->getString("prop-name", text, i)) {
            if (checked)
                log_printf("Error: property not found %d\n", i);
            continue;
        }
        names.insertSorted(strdup(text), compare_names);
    }
    // The guard keeps an empty table from getting a cursor before its first slot.
    if (names.count > 0)
        names.cursor = names.data + names.count - 1;
}

int VPropertyTable::findName(const char *name)
{
    if (!name)
        return -1;
    // The first of equal names.
    unsigned int lo = 0, hi = names.count;
    // Halves the range until lo is the first name not below the wanted one. For "b" in a, b, b, c:
    // mid 2 gives hi 2, mid 1 gives hi 1, mid 0 gives lo 1, so the result is 1.
    while (lo < hi) {
        unsigned int mid = lo + (hi - lo) / 2;
        if (strcmp(static_cast<const char *>(names.data[mid]), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    // When every name sorts before the wanted one, lo equals the count, so the range is tested
    // before the slot is read.
    if (lo < names.count && !strcmp(static_cast<const char *>(names.data[lo]), name))
        return static_cast<int>(lo);
    return -1;
}

int VPropertyTable::insertName(const char *name)
{
    if (!name)
        return -1;
    // A name already present is not inserted again and no line is renumbered.
    int found = findName(name);
    if (found >= 0)
        return found;
    unsigned int place = 0;
    while (place < names.count && strcmp(static_cast<const char *>(names.data[place]), name) < 0)
        ++place;
    names.insertAt(strdup(name), names.data + place);
    // Every line's indexes at or after the new place follow their names.
    int at = static_cast<int>(place);
    col_list *lines = storable::objectsOfClass(&VPolyline::record);
    col_node *node = lines->first;
    // With a name inserted at 2, a line's indexes 0, 2, 5 become 0, 3, 6. Lines without an index
    // array are passed over.
    for (int i = 0; i < lines->count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        for (int k = 0; k < line->nprops && line->props; ++k)
            if (line->props[k] >= at)
                ++line->props[k];
    }
    return at;
}

const char *VPropertyTable::nameAt(int index) const
{
#ifdef QUENDAL_IMPORTER_BUILD
    // Also guards the modulo below against division by zero.
    if (names.count == 0)
        return nullptr;
    // A signed count, since the remainder of a negative index is negative: with 5 names, -1 gives
    // -1, plus 5 is 4, and 7 gives 2.
    long n = static_cast<long>(names.count);
    index = static_cast<int>(((index % n) + n) % n);
#endif
    if (index < 0 || static_cast<unsigned int>(index) >= names.count)
        return nullptr;
    return static_cast<const char *>(names.data[index]);
}

// ---------------------------------------------------------------- VModel

storable *VModel::create()
{
    return new VModel;
}

// A new model has no name table; props stays null until load or a caller sets it.
VModel::VModel() : reference(nullptr), base_size(0), base_gradingsystem(0), key(0), props(nullptr), parts(0) {}

VModel::~VModel()
{
    free(reference);
    reference = nullptr;
    delete props;
    props = nullptr;
    // Empties the list without deleting the parts, which the model does not own.
    parts.clear();
}

#ifdef QUENDAL_IMPORTER_BUILD
namespace {

// The part being renamed is left out, so that its own old name does not count as a clash; parts
// without a name never clash.
bool name_taken(col_list &parts, VPart *self, const std::string &name)
{
    col_node *node = parts.first;
    for (int k = 0; k < parts.count; ++k, node = node->next) {
        VPart *other = static_cast<VPart *>(node->data);
        if (other != self && other->name && !strcasecmp(other->name, name.c_str()))
            return true;
    }
    return false;
}

// Part names equal ignoring case get "X" appended, as often as needed for
// the new name to differ from every other part's name.
void make_part_names_unique(col_list &parts)
{
    col_node *node_i = parts.first;
    for (int i = 0; i < parts.count; ++i, node_i = node_i->next) {
        VPart *part_i = static_cast<VPart *>(node_i->data);
        if (!part_i->name)
            continue;
        // The earlier part keeps its name and the later one changes. With "Sole", "sole" and
        // "SOLEX", the second tries "soleX", which is taken, and becomes "soleXX".
        col_node *node_j = node_i->next;
        for (int j = i + 1; j < parts.count; ++j, node_j = node_j->next) {
            VPart *part_j = static_cast<VPart *>(node_j->data);
            if (!part_j->name || strcasecmp(part_i->name, part_j->name))
                continue;
            // A copy, because setName frees the old text and the message below still needs it.
            std::string old_name = part_j->name;
            std::string candidate = old_name;
            // The test comes after the cleaning: "A|" gives "A_X", which has to be compared with a
            // part already named "A_X". The candidate grows each round, so it ends up longer than
            // any existing name.
            do {
                candidate += "X";
                // The name as the setter will store it.
                for (char &c : candidate)
                    if (strchr("|&<\\^>", c))
                        c = '_';
            } while (name_taken(parts, part_j, candidate));
            part_j->setName(candidate.c_str());
            log_printf("WARNING: renaming '%s' to '%s' (name conflict with '%s')\n", old_name.c_str(), part_j->name,
                       part_i->name);
        }
    }
}

}  // namespace
#endif

storable_attr_list *VModel::save()
{
    storable_attr_list *list = new storable_attr_list;
    if (reference)
        list->addString("reference", reference);
    list->addDouble("base_size", base_size);
    list->addInt("base_gradingsystem", base_gradingsystem);
    list->addInt("key", key);
    list->addPointer("props", props);
#ifdef QUENDAL_IMPORTER_BUILD
    // Changes the live parts, not just what is written.
    make_part_names_unique(parts);
#endif
    list->addInt("nparts", parts.count);
    col_node *node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next)
        list->addPointer("part", static_cast<VPart *>(node->data), i);
    return list;
}

void VModel::load(storable_attr_list *list)
{
    const char *text = nullptr;
    if (list->getString("reference", text)) {
        char *copy = strdup(text);
        free(reference);
        reference = copy;
    }
    list->getDouble("base_size", base_size);
    list->getInt("base_gradingsystem", base_gradingsystem);
    list->getInt("key", key);
    // Leaves an id in props, not yet a usable pointer.
    list->getPointer("props", &props);
    int n = 0;
    list->getInt("nparts", n);
    bool checked = true;
    for (int i : stored_entry_indexes(list, "nparts", "part", n, "model", documentId(), checked)) {
        VPart *part = nullptr;
        if (list->getPointer("part", &part, i))
            parts.append(part);
        else if (checked)
            log_printf("Error: Cannot find a part in model %ld !\n", static_cast<long>(documentId()));
    }
}

void VModel::restorePointers()
{
    // A table that cannot be found becomes null without a message, unlike a part.
    if (!storable::resolvePointer(&props))
        props = nullptr;
    col_node *node = parts.first;
    // The count and the next node are taken beforehand because removeNode changes the list during
    // the walk.
    int n = parts.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        VPart *part = static_cast<VPart *>(node->data);
        if (storable::resolvePointer(&part)) {
            node->data = part;
        } else {
            log_printf("Error: cannot restore a part in model %ld\n", static_cast<long>(documentId()));
            parts.removeNode(node);
        }
        node = next;
    }
    parts.cursor = parts.first;
}
