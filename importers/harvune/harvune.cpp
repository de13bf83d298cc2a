/*
 * Builds part sizes from the layers of the layer table. harvune_import_model first sorts the
 * drawing's entities into a table by layer and colour, shares it through sorted_entities, and then
 * calls harvune_import_part for each layer whose name ends in a size code. That function goes
 * through a list of colours, adds the lines found with the tool of the row, and then marks the
 * outline. In tarnel mode the chains pass through join_close_segments before they are added.
 */
#include "harvune.h"

#include <strings.h>

#include <cmath>
#include <map>
#include <utility>
#include <cstdio>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

struct colour_row {
    int colour;
    int tool;
    // In normal_rows a whole printf format with one "%d"; in tarnel_rows just the noun that
    // harvune_import_part puts into its own format.
    const char *text;
};

const colour_row normal_rows[] = {
    {5, 3, "Found %d lines.\n"},   {1, 2, "Found %d drill holes.\n"}, {6, 4, "Found %d markers.\n"},
    {7, 3, "Found %d markers.\n"}, {4, 3, "Found %d corners.\n"},     {8, 0, "Found %d aux lines.\n"},
    {3, 0, "Found %d axis lines.\n"},
};

const colour_row tarnel_rows[] = {
    {1, 1, "knife lines"}, {2, 2, "drill 1 holes"}, {3, 3, "drill 2 holes"},
    {4, 4, "drill 3 holes"}, {5, 5, "pen lines"},
};

// The ENTITIES section's elements sorted once by their layer and colour
// texts (compared as text, like @layer="..." and @color="..."), each list
// in document order: one pass instead of one per layer and colour.
typedef std::map<std::pair<std::string, std::string>, std::vector<xmlNodePtr>> entity_table;

entity_table sort_entities(dxf_document *document)
{
    entity_table table;
    // Entities come in runs of one layer and colour: the list of the last
    // pair is kept at hand, and the texts are compared where they stand.
    static const char *const names[2] = {"layer", "color"};
    std::string scratch[2], last_layer, last_colour;
    const char *texts[2];
    // Stays valid while the table grows, since inserting into a std::map does not move its other
    // elements.
    std::vector<xmlNodePtr> *list = nullptr;
    for (xmlNodePtr e : document->index->entities()) {
        dxf_attribute_texts(e, names, 2, texts, scratch);
        const char *layer = texts[0], *colour = texts[1];
        if (!layer || !colour)
            continue;
        if (!list || last_layer != layer || last_colour != colour) {
            last_layer = layer;
            last_colour = colour;
            list = &table[std::make_pair(last_layer, last_colour)];
        }
        list->push_back(e);
    }
    return table;
}

// Points to the table local to harvune_import_model while its loop runs and is null otherwise;
// harvune_import_part then selects through the document's index instead.
const entity_table *sorted_entities = nullptr;

bool tarnel() { return importer_config && importer_config->tarnel_quendal_elitron; }

bool same_point(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < IMPORT_EQUAL_TOLERANCE;
}

// Null chains and single points count as not open, so a chain that passes this test has the two
// ends that ends_near reads.
bool open_chain(const point3d_array *c)
{
    return c && c->count > 1 && !same_point(c->points[0], c->points[c->count - 1]);
}

double plane_distance(const point3d &a, const point3d &b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Tries all four pairings of ends, since either segment may have been drawn in either direction.
bool ends_near(const point3d_array *a, const point3d_array *b)
{
    const point3d *ea[2] = {&a->points[0], &a->points[a->count - 1]};
    const point3d *eb[2] = {&b->points[0], &b->points[b->count - 1]};
    for (const point3d *p : ea)
        for (const point3d *q : eb)
            if (plane_distance(*p, *q) < 1)
                return true;
    return false;
}

}  // namespace

// Lets each chain absorb its neighbours until it closes or no open chain within reach can be
// joined. work keeps the original positions while the list shrinks; an absorbed chain becomes null
// there. A chain from (0,0) to (10,0) and another from (10.5,0) to (10.5,10) are 0.5 apart, so the
// second qualifies, and once joined it is freed.
void join_close_segments(col_list *chains)
{
    if (!chains)
        return;
    std::vector<point3d_array *> work;
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next)
        work.push_back(static_cast<point3d_array *>(node->data));
    for (size_t i = 0; i < work.size(); ++i) {
        point3d_array *chain = work[i];
        if (!chain)
            continue;
        bool joined = true;
        while (joined && open_chain(chain)) {
            joined = false;
            for (size_t j = 0; j < work.size(); ++j) {
                point3d_array *other = work[j];
                if (j == i || !other || !open_chain(other) || !ends_near(chain, other))
                    continue;
                if (!chain->joinNearestEnds(*other, 1))
                    continue;
                work[j] = nullptr;
                col_node *n = chains->first;
                for (int k = 0; k < chains->count; ++k, n = n->next)
                    if (n->data == other) {
                        chains->removeNode(n);
                        // The loop must stop here: n has left the list and its next can no longer
                        // be followed.
                        break;
                    }
                delete other;
                joined = true;
                // After a join the search starts again from the first chain, because the new end
                // may lie near one that was passed over before.
                break;
            }
        }
    }
    node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        remove_close_points(chain->count, chain->points, false, IMPORT_CLOSE_POINT_DISTANCE);
    }
}

void harvune_import_part(VScaledPart *size, const std::string &layer, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    const bool tarnel_rules = tarnel();
    const colour_row *rows = tarnel_rules ? tarnel_rows : normal_rows;
    size_t nrows = tarnel_rules ? sizeof tarnel_rows / sizeof *tarnel_rows : sizeof normal_rows / sizeof *normal_rows;
    for (size_t r = 0; r < nrows; ++r) {
        std::vector<xmlNodePtr> elements;
        if (sorted_entities) {
            auto found = sorted_entities->find(std::make_pair(layer, std::to_string(rows[r].colour)));
            if (found != sorted_entities->end())
                elements = found->second;
        } else {
            dxf_entity_filter filter;
            filter.layer = layer;
            filter.colour(rows[r].colour);
            elements = document->index->select(filter);
        }
        dialect_selection sel(document, elements, tarnel_rules);
        if (tarnel_rules) {
            log_printf("Found %d %s.\n", sel.count(), rows[r].text);
            // Has to come before sel.take(), which hands the chains on to add_lines.
            join_close_segments(sel.chains);
        } else {
            log_printf(rows[r].text, sel.count());
        }
        add_lines(size, sel.take(), false, rows[r].tool, IMPORT_FILTER, true, false);
    }
    VPolyline *outline = select_outline(size, false);
    if (!outline)
        return;
    outline->layer = 0;
    // Only the tool bits are replaced, by 1 or 5; the outline's other flags stay.
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | (tarnel_rules ? 1 : 5);
    scaled_part_to_origin(size, outline);
}

bool harvune_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> layers;
    dxf_document *document = dxf_open_layer_table(file_name, &layers);
    if (!document)
        return false;
    if (tarnel())
        log_printf("Tarnel Importer selected\n");
    const entity_table entities = sort_entities(document);
    sorted_entities = &entities;
    for (xmlNodePtr layer : layers) {
        std::optional<std::string> name = dxf_attribute(layer, "name");
        if (!name)
            continue;
        size_t cut = name->rfind('_');
        double size = 0;
        // The last underscore separates: "SOLE_LEFT_385" gives the part "SOLE_LEFT" and the code
        // "385".
        if (cut == std::string::npos || dialect_size_code(name->c_str() + cut + 1, &size) < 1) {
            if (strcasecmp(name->c_str(), "0") != 0)
                log_printf("Error: wrong part/layer name '%s' !\n", name->c_str());
            continue;
        }
        VScaledPart *scaled = add_scaled_part(model, name->substr(0, cut).c_str(), size, 1);
        scaled->parent->parity = true;
        harvune_import_part(scaled, *name, document);
    }
    // Cleared before the local table goes out of scope and before the document, whose nodes it
    // lists, is closed.
    sorted_entities = nullptr;
    dxf_close_document(document);
    return true;
}
