/*
 * Builds, stores and edits the document that holds the CAM parts, the plain model and the size
 * tables. Reading happens in steps: create gives a bare object, load fills it with unresolved
 * references, restorePointers turns these into objects, and afterRestore sorts the lists, which
 * works only on resolved entries. The free functions act on current_model and return without
 * touching anything of the document when there is none. Edits that succeed set modified. Lists are
 * walked by count, and loops that remove entries take the next node and the count beforehand.
 */
#include "cam_model.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>

#include "cam_part.h"
#include "model_io.h"
#include "geometry.h"
#include "model.h"
#include "part.h"
#include "shell.h"
#include "size_table.h"
#include "stored_counts.h"

// dgettext returns its argument when it finds no translation, so the English literal is also the
// fallback text.
#define KORVEL_TEXT(text) dgettext("korvel", text)

storableClass VCAMModel::record("cam.model", VCAMModel::create);

namespace {

void replace_text(char *&field, const char *text)
{
    // The copy is made before the old text is freed, so text may point into the field itself. A
    // null text leaves the field null.
    char *copy = text ? strdup(text) : nullptr;
    free(field);
    field = copy;
}

// Resolves every id of a list of references in place; an entry that names
// no object of the class is dropped with the message.
template <class T> void resolve_entries(col_list &list, const char *message)
{
    col_node *node = list.first;
    int n = list.count;
    for (int i = 0; i < n; ++i) {
        // The successor is read before the entry can be removed, since removeNode takes the node
        // out of the list.
        col_node *next = node->next;
        T *target = static_cast<T *>(node->data);
        if (storable::resolvePointer(&target)) {
            node->data = target;
        } else {
            log_printf("%s", message);
            list.removeNode(node);
        }
        node = next;
    }
    list.cursor = list.first;
}

// Looks for a size by exact comparison of doubles: a stored 38.5 is found by 38.5, but a value
// reached by rounding arithmetic, such as 0.1 + 0.2 against a stored 0.3, is not. A null part has
// no sizes.
bool has_size(VPart *part, double x)
{
    if (!part)
        return false;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next)
        if (static_cast<VScaledPart *>(node->data)->size == x)
            return true;
    return false;
}

// The table takes x as its base, its range widened to hold it.
void move_table_base(VCAMGrading *table, double x)
{
    if (!table)
        return;
    // The minimum is lowered before the index is computed, because the index is taken relative to
    // it. With a range of 36 to 42, x = 34 gives min 34 and base 34 and leaves max at 42; x = 44
    // leaves min at 36 and raises max to 44.
    if (x < table->min)
        table->min = x;
    table->base = x;
    table->base_index = size_index_in_range(x, table->min, table->step);
    if (x > table->max)
        table->max = x;
}

}  // namespace

// ---------------------------------------------------------------- VCAMModel

storable *VCAMModel::create()
{
    // The bare form matters here: load writes over the model and table pointers without deleting
    // what they held, so a model or table made beforehand would leak.
    return new VCAMModel(bare());
}

// Every pointer starts null, so a document that is only partly loaded can still be destroyed.
VCAMModel::VCAMModel(bare)
    : server_id(-1), model(nullptr), cam_parts(0), grading_table(nullptr), local_tables(0), notes(nullptr),
      client(nullptr), order(nullptr), modified(false), lost(0)
{
}

VCAMModel::VCAMModel() : VCAMModel(bare())
{
    model = new VModel;
    model->reference = strdup("*");
    model->props = new VPropertyTable;
    grading_table = new VCAMGrading;
    grading_table->name = strdup("(global)");
    grading_table->base_index = size_index_in_range(grading_table->base, grading_table->min, grading_table->step);
}

VCAMModel::~VCAMModel()
{
    // What it did not hold goes first, letting go of anything of ours.
    delete_objects(&lost);
    // Each part leaves the list before it is deleted, so the list never holds a dead pointer.
    // Parts go before the local tables because a part can refer to one of them.
    while (cam_parts.count > 0)
        delete static_cast<VCAMPart *>(cam_parts.removeNode(cam_parts.first));
    while (local_tables.count > 0)
        delete static_cast<VCAMGrading *>(local_tables.removeNode(local_tables.first));
    delete model;
    model = nullptr;
    delete grading_table;
    grading_table = nullptr;
    free(notes);
    free(client);
    free(order);
    notes = client = order = nullptr;
}

// Adding the same part twice leaves one entry in each list. The two lists are checked separately,
// so a part already in cam_parts still gets its VPart into the model's list if it was absent
// there. The modified mark is set in any case, even for a null part.
void VCAMModel::addPart(VCAMPart *part)
{
    if (part) {
        if (!cam_parts.findNode(part))
            cam_parts.append(part);
        if (model && part->part && !model->parts.findNode(part->part))
            model->parts.append(part->part);
    }
    modified = true;
}

VCAMGrading *VCAMModel::findLocalGrading(const char *name)
{
    if (!name)
        return nullptr;
    col_node *node = local_tables.first;
    for (int i = 0; i < local_tables.count; ++i, node = node->next) {
        VCAMGrading *table = static_cast<VCAMGrading *>(node->data);
        if (table->name && !strcmp(table->name, name))
            return table;
    }
    return nullptr;
}

// The counts and the indexed entry names must match those that load asks for. Client and order are
// written only when set, so an unset text stays null after reading.
storable_attr_list *VCAMModel::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addPointer("model", model);
    list->addPointer("grading_table", grading_table);
    list->addInt("n-cam-parts", cam_parts.count);
    col_node *node = cam_parts.first;
    for (int i = 0; i < cam_parts.count; ++i, node = node->next)
        list->addPointer("cam-part", static_cast<VCAMPart *>(node->data), i);
    if (client)
        list->addString("client", client);
    if (order)
        list->addString("order", order);
    put_text_lines(list, "notes", notes);
    list->addInt("n-local-grading-tables", local_tables.count);
    node = local_tables.first;
    for (int i = 0; i < local_tables.count; ++i, node = node->next)
        list->addPointer("local-grading-table", static_cast<VCAMGrading *>(node->data), i);
    return list;
}

void VCAMModel::load(storable_attr_list *list)
{
    // From here until restorePointers has run, the pointers and list entries are references as
    // read from the file and must not be dereferenced.
    list->getPointer("model", &model);
    list->getPointer("grading_table", &grading_table);

    int n = 0;
    list->getInt("n-cam-parts", n);
    bool checked = true;
    for (int i : stored_entry_indexes(list, "n-cam-parts", "cam-part", n, "cam-model", documentId(), checked)) {
        VCAMPart *part = nullptr;
        if (list->getPointer("cam-part", &part, i))
            cam_parts.append(part);
        else if (checked)
            log_printf("Error: cannot read cam-part-ptr %d\n", i);
    }

    const char *text = nullptr;
    // The text is copied because the document frees its own strings with free.
    if (list->getString("client", text))
        replace_text(client, text);
    if (list->getString("order", text))
        replace_text(order, text);
    // The joined text is kept without a copy: the document takes it over and the destructor frees
    // it.
    char *joined = get_text_lines(list, "notes");
    if (joined) {
        free(notes);
        notes = joined;
    }

    // Reset so that the number of parts cannot carry over as the number of tables.
    n = 0;
    list->getInt("n-local-grading-tables", n);
    for (int i : stored_entry_indexes(list, "n-local-grading-tables", "local-grading-table", n, "cam-model",
                                      documentId(), checked)) {
        VCAMGrading *table = nullptr;
        if (list->getPointer("local-grading-table", &table, i))
            local_tables.append(table);
        else if (checked)
            log_printf("Error: cannot read local-grading table %d\n", i);
    }
}

void VCAMModel::restorePointers()
{
    if (!storable::resolvePointer(&model))
        model = nullptr;
    if (!storable::resolvePointer(&grading_table))
        grading_table = nullptr;
    // Other code can thus count on a main table after reading, even when the file's reference
    // leads nowhere.
    if (!grading_table) {
        log_printf("Non-existing grading table: creating a new one !\n");
        grading_table = new VCAMGrading;
    }
    resolve_entries<VCAMPart>(cam_parts, "Error: cannot restore a cam-part\n");
    resolve_entries<VCAMGrading>(local_tables, "Error: cannot restore a local-grading-table\n");
}

void VCAMModel::afterRestore()
{
    // The comparison reads the name through each part's own VPart, so the parts must have resolved
    // their references too, not only this document.
    cam_parts.sort(compare_parts_by_name);
    local_tables.sort(compare_gradings_by_name);
}

// ---------------------------------------------------------------- comparators

int compare_parts_by_name(const void *a, const void *b)
{
    const VCAMPart *pa = static_cast<const VCAMPart *>(a);
    const VCAMPart *pb = static_cast<const VCAMPart *>(b);
    const VPart *va = pa ? pa->part : nullptr;
    const VPart *vb = pb ? pb->part : nullptr;
    // With one side missing the difference puts it first: a missing va against a present vb gives
    // 0 - 1 = -1. Two missing ones give 0 and count as equal.
    if (!va || !vb)
        return (va ? 1 : 0) - (vb ? 1 : 0);
    int c = strcmp(va->name ? va->name : "", vb->name ? vb->name : "");
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_gradings_by_name(const void *a, const void *b)
{
    const VCAMGrading *ta = static_cast<const VCAMGrading *>(a);
    const VCAMGrading *tb = static_cast<const VCAMGrading *>(b);
    const char *na = ta ? ta->name : nullptr;
    const char *nb = tb ? tb->name : nullptr;
    if (!na || !nb)
        return (na ? 1 : 0) - (nb ? 1 : 0);
    int c = strcmp(na, nb);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_sizes(double a, double b)
{
    // A NaN is neither smaller nor larger than anything, so it compares as equal to every size.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// ---------------------------------------------------------------- document operations

bool create_local_grading(const char *name)
{
    VCAMModel *doc = current_model;
    if (!doc || !name || doc->findLocalGrading(name))
        return false;
    VCAMGrading *table = new VCAMGrading;
    table->name = strdup(name);
    if (VCAMGrading *main_table = doc->grading_table) {
        table->min = main_table->min;
        table->base = main_table->base;
        table->max = main_table->max;
        table->step = main_table->step;
        table->base_last_length = main_table->base_last_length;
        table->base_toe_line_length = main_table->base_toe_line_length;
        table->last_length_incr = main_table->last_length_incr;
        table->toe_line_incr = main_table->toe_line_incr;
        // Derived again from the values just copied, so that the index agrees with this table's
        // own base, minimum and step. Without a main table the new one keeps the values it was
        // constructed with.
        table->base_index = size_index_in_range(table->base, table->min, table->step);
    }
    doc->local_tables.append(table);
    doc->modified = true;
    return true;
}

col_list *create_parts_from_lines(col_list *contours, bool detect_holes, double fixed_hole_radius,
                                  bool move_to_origin)
{
    // Clearing drops the entries, not the parts, which belong to the document. A caller that needs
    // the result after the next call must copy the list.
    static col_list made(0);
    made.clear();
    if (!contours)
        return &made;

    // Empty contours go first: they can never be part of anything.
    col_node *node = contours->first;
    int n = contours->count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        point3d_array *contour = static_cast<point3d_array *>(node->data);
        if (!contour || contour->count <= 0 || !contour->points) {
            log_printf("NULL LINE ADD CAM PARTS FROM LINES\n");
            contours->removeNode(node);
            delete contour;
        }
        node = next;
    }

    VCAMModel *doc = current_model;
    // Each round takes at least the largest contour out of the list, so the loop ends. With areas
    // 400, 30 and 8, where only the 30 lies inside the 400, the first round makes one part of 400
    // and 30; the second finds 8 as the largest, below 10, and stops with it still in the list.
    while (doc && contours->count > 0) {
        col_node *largest = nullptr;
        double largest_area = -1;
        node = contours->first;
        for (int i = 0; i < contours->count; ++i, node = node->next) {
            point3d_array *contour = static_cast<point3d_array *>(node->data);
            double a = std::fabs(signed_area(contour->count, contour->points));
            // Strictly larger, so of equal areas the first in the list wins. The start value of -1
            // lets even a contour of zero area be picked, and the limit below then ends the loop.
            if (a > largest_area) {
                largest_area = a;
                largest = node;
            }
        }
        if (!largest || !(largest_area >= 10))
            break;

        col_list group(0);
        point3d_array *outer = static_cast<point3d_array *>(contours->removeNode(largest));
        group.append(outer);
        node = contours->first;
        n = contours->count;
        for (int i = 0; i < n; ++i) {
            col_node *next = node->next;
            point3d_array *contour = static_cast<point3d_array *>(node->data);
            for (int k = 0; k < contour->count; ++k) {
                // One vertex inside the outer contour is enough, so a contour that merely overlaps
                // it can join the group. One that crosses it without having a vertex inside does
                // not.
                if (point_in_polygon(contour->points[k], outer->count, outer->points)) {
                    group.append(contours->removeNode(node));
                    break;
                }
            }
            node = next;
        }

        VCAMPart *part = VCAMPart::fromLines(group, detect_holes, true, fixed_hole_radius);
        // The part holds copies of the points; the contours of the group are
        // no longer in the caller's list, so they are freed here.
        while (group.count > 0)
            delete static_cast<point3d_array *>(group.removeNode(group.first));
        // The group's contours are already gone from the list and freed, so when no part results
        // they are lost to the caller and the next round goes on with the rest.
        if (!part)
            continue;
        if (move_to_origin)
            part->moveToOrigin();
        doc->addPart(part);
        made.append(part);
    }
    contours->cursor = contours->first;
    return &made;
}

const char *change_base_size(double x)
{
    static std::string message;
    VCAMModel *doc = current_model;
    if (!doc)
        return nullptr;
    // All parts are checked before any is changed, so a refusal leaves the document as it was. A
    // part without VPart also refuses, with an empty name in the message.
    col_node *node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        VCAMPart *part = static_cast<VCAMPart *>(node->data);
        if (has_size(part->part, x))
            continue;
        const char *name = part->part && part->part->name ? part->part->name : "";
        // A translation must keep %s before %lg, since the arguments are passed in that order.
        const char *format = KORVEL_TEXT("Part '%s' doen't have size %lg !");
        // The first call only measures; the second writes len characters plus the terminator,
        // which falls on the string's own closing null.
        int len = snprintf(nullptr, 0, format, name, x);
        message.assign(len > 0 ? static_cast<size_t>(len) : 0, '\0');
        if (len > 0)
            snprintf(&message[0], static_cast<size_t>(len) + 1, format, name, x);
        return message.c_str();
    }
    node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next)
        static_cast<VCAMPart *>(node->data)->setBaseSize(x);
    // Tables are not asked whether they contain x: each one widens its own range as far as needed.
    move_table_base(doc->grading_table, x);
    node = doc->local_tables.first;
    for (int i = 0; i < doc->local_tables.count; ++i, node = node->next)
        move_table_base(static_cast<VCAMGrading *>(node->data), x);
    doc->modified = true;
    return nullptr;
}
