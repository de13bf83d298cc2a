/*
 * Finds part sizes by walking the drawing's entities and looking at their layer names. The first
 * entity of a layer makes jorvath_import_model add the size and jorvath_import_part read the whole
 * layer; later entities of that layer find the size present and are skipped. A layer is read in
 * three steps: cut lines by colour, then the nesting direction for the part, then the outline, by
 * which the size is moved to the origin.
 */
#include "jorvath.h"

#include <strings.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

dxf_entity_filter layer_colour(const std::string &layer, int colour)
{
    dxf_entity_filter f;
    f.layer = layer;
    f.colour(colour);
    return f;
}

}  // namespace

void jorvath_import_part(VScaledPart *size, const std::string &layer, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    bool any_list = false;
    if (importer_config)
        for (int t = 0; t < IMPORTER_TOOL_LISTS; ++t)
            if (importer_config->ntool[t] > 0)
                any_list = true;
    // When no tool has a colour listed, only colour 0 is read, and its lines get tool 3.
    if (any_list) {
        for (int t = 0; t < IMPORTER_TOOL_LISTS; ++t) {
            for (int i = 0; i < importer_config->ntool[t]; ++i) {
                int colour = importer_config->tool[t][i];
                log_printf("Color=%d ", colour);
                dialect_selection sel(document, layer_colour(layer, colour));
                log_printf("Found %d lines on tool %d.", sel.count(), t);
                // The list's index is passed on as the tool number without an offset.
                add_lines(size, sel.take(), false, t, IMPORT_FILTER, true, false);
                log_printf("\n");
            }
        }
    } else {
        dialect_selection sel(document, layer_colour(layer, 0));
        log_printf("Found %d lines.\n", sel.count());
        add_lines(size, sel.take(), false, 3, IMPORT_FILTER, true, false);
    }

    int nest_colour = importer_config ? importer_config->nest_dir_layer : -1;
    if (nest_colour >= 0 && part) {
        dialect_selection sel(document, layer_colour(layer, nest_colour));
        if (sel.count() > 0) {
            // The chains are only looked at here: without take() and add_lines the direction line
            // does not become a line of the size.
            point3d_array *chain = static_cast<point3d_array *>(sel.chains->first->data);
            // Goes back from the last point until one lies off the start, as a closed chain ends
            // where it begins: for (0,0), (10,0), (0,0) the point at index 1 gives the direction
            // (10,0).
            for (int i = chain->count - 1; i >= 1; --i) {
                const point3d &a = chain->points[0], &b = chain->points[i];
                if (std::hypot(b.x - a.x, b.y - a.y) > 1e-6) {
                    part->rotation[0] = b - a;
                    break;
                }
            }
            double tolerance = 0;
            for (xmlNodePtr e : sel.elements) {
                std::optional<std::string> comment = dxf_attribute(e, "comment");
                if (!comment)
                    continue;
                double v = 0;
                if (dialect_number_after_colon(comment->c_str(), &v))
                    tolerance = v;
                // The first comment found decides, even if it holds no number; the tolerance is
                // then 0.
                break;
            }
            part->rot_tolerance = tolerance;
        }
    }

    VPolyline *outline = select_outline(size, false);
    if (!outline)
        return;
    outline->layer = 0;
    int tool = importer_config ? importer_config->comelz_outborder_tool : 5;
    // The mask keeps a configured tool number from reaching the other flag bits.
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
    scaled_part_to_origin(size, outline);
}

bool jorvath_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> entities;
    dxf_document *document = dxf_open_entities(file_name, &entities);
    if (!document)
        return false;
    for (xmlNodePtr entity : entities) {
        std::optional<std::string> layer = dxf_attribute(entity, "layer");
        if (!layer)
            continue;
        size_t cut = layer->rfind('_');
        double size = 0;
        if (cut == std::string::npos || dialect_size_code(layer->c_str() + cut + 1, &size) < 1) {
            if (strcasecmp(layer->c_str(), "0") != 0)
                log_printf("Error: wrong part/layer name '%s' !\n", layer->c_str());
            continue;
        }
        std::string name = layer->substr(0, cut);
        // A layer read already (names the model stores alike find one part).
        if (dialect_size_of(dialect_part_named(model, name.c_str()), size))
            continue;
        VScaledPart *scaled = add_scaled_part(model, name.c_str(), size, 1);
        scaled->parent->parity = true;
        // The uncut layer name is passed, because the entities are selected by it.
        jorvath_import_part(scaled, *layer, document);
    }
    dxf_close_document(document);
    return true;
}
