/*
 * Turns the layers of a DXF layer table into part sizes. The model import opens the document,
 * splits each layer name into part name and size, adds that size to the model and fills it with
 * the lines found under the full layer name. The document is closed only after the loop, since
 * each size selects its lines from it.
 */
#include "lorvane.h"

#include <strings.h>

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
    // Used as a log format with the line count as its one argument, so a row's text must hold
    // exactly one %d.
    const char *text;
};

const colour_row rows[] = {
    {0, 1, "Found %d lines for tool 1\n"},
    {1, 1, "Found %d cuts\n"},
    {5, 2, "Found %d for tool 2\n"},
};

}  // namespace

void lorvane_import_part(VScaledPart *size, const std::string &name, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    for (const colour_row &row : rows) {
        dxf_entity_filter filter;
        filter.block = name;
        filter.layer = name;
        filter.line_type = "CONTINUOUS";
        filter.colour(row.colour);
        dialect_selection sel(document, filter);
        log_printf(row.text, sel.count());
        add_lines(size, sel.take(), false, row.tool, IMPORT_FILTER, true, false);
    }
    // Runs after all rows have been added; without an outline the size keeps its lines where they
    // were drawn.
    VPolyline *outline = select_outline(size, false);
    if (!outline)
        return;
    outline->layer = 0;
    scaled_part_to_origin(size, outline);
}

bool lorvane_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> layers;
    dxf_document *document = dxf_open_layer_table(file_name, &layers);
    if (!document)
        return false;
    for (xmlNodePtr layer : layers) {
        std::optional<std::string> name = dxf_attribute(layer, "name");
        if (!name)
            continue;
        log_printf("Parsing Part '%s'\n", name->c_str());
        // The part name up to the first "_", then the size code.
        size_t cut = name->find('_');
        std::string part_name;
        double size = 0;
        int fields = 0;
        if (cut != std::string::npos && cut > 0)
            fields = 1 + dialect_size_code(name->c_str() + cut + 1, &size);
        // "FRONT_38" gives the part FRONT and the size read from "38". With no "_", a leading "_"
        // or a code that yields no size, fields stays below 2 and the whole name becomes the part,
        // with size 0.
        if (fields < 2) {
            if (strcasecmp(name->c_str(), "0") == 0)
                continue;
            part_name = *name;
            size = 0;
        } else {
            part_name = name->substr(0, cut);
        }
        VScaledPart *scaled = add_scaled_part(model, part_name.c_str(), size, 1);
        scaled->parent->parity = true;
        lorvane_import_part(scaled, *name, document);
    }
    dxf_close_document(document);
    return true;
}
