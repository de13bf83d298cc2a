/*
 * Holds a material's texts, areas and list of lines, and moves them to and from a stored attribute
 * list. Loading takes two steps: load reads the texts and numbers and appends line references,
 * then restorePointers turns those into real lines, so the lines must not be used in between.
 * computeAreas derives the sums per quality and the total from the lines, a line's layer serving
 * as its quality. The object owns its lines and texts and releases both when destroyed.
 */
#include "hide.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "stored_counts.h"

storableClass VMaterial::record("hide", VMaterial::create);

namespace {

// A key that is not stored leaves the field as it was. The copy is made with strdup because the
// destructor releases these fields with free.
void load_text(storable_attr_list *list, const char *key, char *&field)
{
    const char *text = nullptr;
    if (list->getString(key, text)) {
        char *copy = strdup(text);
        free(field);
        field = copy;
    }
}

}  // namespace

storable *VMaterial::create()
{
    return new VMaterial;
}

VMaterial::VMaterial()
    : supplier_reference(nullptr), order_reference(nullptr), batch_reference(nullptr), quality(nullptr),
      type(nullptr), type_id(1), totalarea(0), supplierarea(0), hidearea(0)
{
    for (int q = 0; q < 7; ++q) {
        num_qarea[q] = 0;
        qarea[q] = 0;
    }
}

VMaterial::~VMaterial()
{
    free(supplier_reference);
    free(order_reference);
    free(batch_reference);
    free(quality);
    free(type);
    while (hidearea.count > 0)
        delete static_cast<VPolyline *>(hidearea.removeNode(hidearea.first));
}

// Two passes, since the largest area is known only after every line is measured. With a boundary
// of 100 on layer 0 and a zone of 10 on layer 6, totalarea is 100 - 10 = 90.
void VMaterial::computeAreas()
{
    for (int q = 0; q < 7; ++q) {
        num_qarea[q] = 0;
        qarea[q] = 0;
    }
    double largest = 0;
    col_node *node = hidearea.first;
    for (int i = 0; i < hidearea.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // Only lines of qualities 0 to 6 can be the boundary: an old mark
        // goes from every line.
        line->flags &= ~LINE_OUTLINE;
        // The layer indexes arrays of 7 entries, so this test also keeps the writes below in
        // bounds.
        if (line->layer < 0 || line->layer > 6)
            continue;
        double a = line_area(line);
        ++num_qarea[line->layer];
        qarea[line->layer] += a;
        if (a > largest)
            largest = a;
    }
    node = hidearea.first;
    for (int i = 0; i < hidearea.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->layer < 0 || line->layer > 6)
            continue;
        double a = line_area(line);
        if (a != largest)
            continue;
        line->flags |= LINE_OUTLINE;
        // A boundary drawn on quality 6 is not an unusable zone.
        if (line->layer == 6) {
            // A boundary of 100 and a zone of 10, both on layer 6, first sum to 110; taking the
            // boundary out leaves 10 to subtract from the total.
            --num_qarea[6];
            qarea[6] -= a;
        }
    }
    totalarea = largest - qarea[6];
    if (totalarea < 0)
        totalarea = 0;
}

storable_attr_list *VMaterial::save()
{
    computeAreas();
    storable_attr_list *list = new storable_attr_list;
    if (supplier_reference)
        list->addString("supplier_reference", supplier_reference);
    if (order_reference)
        list->addString("order_reference", order_reference);
    if (batch_reference)
        list->addString("batch_reference", batch_reference);
    if (quality)
        list->addString("quality", quality);
    list->addDouble("supplierarea", supplierarea);
    if (type)
        list->addString("type", type);
    // A negative type_id is left out, and load reads its absence as -1.
    if (type_id >= 0)
        list->addInt("type_id", type_id);
    list->addDouble("totalarea", totalarea);
    for (int q = 0; q < 7; ++q)
        list->addInt("num_qarea", num_qarea[q], q);
    for (int q = 0; q < 7; ++q)
        list->addDouble("qarea", qarea[q], q);
    list->addInt("nareas", hidearea.count);
    col_node *node = hidearea.first;
    for (int i = 0; i < hidearea.count; ++i, node = node->next)
        list->addPointer("hidearea", static_cast<VPolyline *>(node->data), i);
    return list;
}

// The stored area sums are not read back; computeAreas makes them again from the lines.
void VMaterial::load(storable_attr_list *list)
{
    load_text(list, "supplier_reference", supplier_reference);
    load_text(list, "order_reference", order_reference);
    load_text(list, "batch_reference", batch_reference);
    load_text(list, "quality", quality);
    load_text(list, "type", type);
    list->getDouble("supplierarea", supplierarea);
    type_id = -1;
    list->getInt("type_id", type_id);
    int n = 0;
    list->getInt("nareas", n);
    bool checked = true;
    for (int i : stored_entry_indexes(list, "nareas", "hidearea", n, "hide", documentId(), checked)) {
        VPolyline *line = nullptr;
        if (list->getPointer("hidearea", &line, i))
            hidearea.append(line);
    }
}

void VMaterial::restorePointers()
{
    // A line listed twice would be deleted twice by the destructor, so only its first entry stays.
    std::unordered_set<void *> seen;
    col_node *node = hidearea.first;
    // The count is taken beforehand because removing nodes lowers hidearea.count, which would end
    // the loop early.
    int n = hidearea.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // An id naming no line, or a line already listed, is dropped.
        if (storable::resolvePointer(&line) && seen.insert(line).second)
            node->data = line;
        else
            hidearea.removeNode(node);
        node = next;
    }
    hidearea.cursor = hidearea.first;
}

#endif
