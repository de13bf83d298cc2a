/*
 * Reads each DXF block as one part size. istrel_import_model gets the part name and size from the
 * block name by one of three rules, adds the size and lets istrel_import_part collect the lines
 * layer by layer. For names read by the first rule, the quantity and category texts are applied
 * last, so that they override the defaults. The two fallback rules set fallback_flag, which lasts
 * for the rest of the run and changes what istrel_import_part reads, so the order of the blocks
 * affects the result.
 */
#include "istrel.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

// Set when a block name was read by a fallback rule; never cleared.
bool fallback_flag = false;

struct layer_row {
    int dxf_layer;
    bool read;
    int layer;
    int tool;
    bool closed;
};

// The order matters: the outline is chosen when the row of layer 6 is reached, after layers 1 to 5
// and before layers 8 and up are added. That row must stay although its read is false.
const layer_row layer_rows[] = {
    {1, true, 2, 1, true},   {2, true, 6, 1, false},  {3, true, 6, 2, false},  {4, true, 6, 1, true},
    {5, true, 6, 1, false},  {6, false, 0, 0, false}, {7, false, 0, 0, false}, {8, true, 6, 1, false},
    {9, false, 0, 0, false}, {10, true, 1, 0, true},  {11, true, 2, 0, true},  {12, true, 3, 0, true},
    {13, true, 4, 0, true},
};

// A negative colour leaves the colour out of the filter, so entities of any colour match.
dxf_entity_filter block_filter(const std::string &block, int layer, int colour = -1)
{
    dxf_entity_filter f;
    f.block = block;
    f.layer = std::to_string(layer);
    if (colour >= 0)
        f.colour(colour);
    return f;
}

std::vector<VPolyline *> cut_lines(VScaledPart *size, dxf_document *document, const dxf_entity_filter &filter,
                                   int tool)
{
    dialect_selection sel(document, filter);
    if (sel.count() == 0)
        return {};
    return dialect_lines(add_lines(size, sel.take(), false, tool, IMPORT_FILTER, true, false));
}

bool starts_without_case(const std::string &text, const char *prefix)
{
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

// The block's "Quantity:" and "Category:" texts.
void read_block_texts(VPart *part, const std::string &block, dxf_document *document)
{
    dxf_entity_filter f;
    f.block = block;
    f.element = "text";
    for (xmlNodePtr e : document->index->select(f)) {
        std::optional<std::string> text = dxf_attribute(e, "string");
        if (!text)
            continue;
        if (starts_without_case(*text, "Quantity:")) {
            // With both numbers above 0 the larger one is the multiplicity and parity is on:
            // "Quantity:2,2" gives 2. Otherwise they are added: "Quantity:3" leaves b at 0 and
            // gives 3 with parity off.
            double a = 0, b = 0;
            sscanf(text->c_str() + strlen("Quantity:"), "%lf,%lf", &a, &b);
            if (a > 0 && b > 0) {
                part->parity = true;
                part->mult = std::max(a, b);
            } else {
                part->parity = false;
                part->mult = a + b;
            }
        } else if (starts_without_case(*text, "Category:")) {
            size_t at = strlen("Category:");
            while (at < text->size() && isspace(static_cast<unsigned char>((*text)[at])))
                ++at;
            // A category of nothing but spaces leaves the type from the block name in place.
            if (at < text->size())
                replace_member_string(&part->type, text->c_str() + at);
        }
    }
}

bool ends_in_three_digits(const std::string &name)
{
    // At least one character must remain for the part name, so "385" alone is refused.
    if (name.size() <= 3)
        return false;
    for (size_t i = name.size() - 3; i < name.size(); ++i)
        if (!isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

}  // namespace

bool istrel_fallback_read() { return fallback_flag; }

void istrel_import_part(VScaledPart *size, const std::string &block, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    VPolyline *outline = nullptr;
    for (const layer_row &row : layer_rows) {
        if (row.read) {
            for (VPolyline *line : cut_lines(size, document, block_filter(block, row.dxf_layer), row.tool)) {
                line->layer = row.layer;
                if (row.closed)
                    line->flags |= LINE_CLOSED_BITS;
            }
        }
        if (row.dxf_layer == 6)
            outline = select_outline(size, true);
    }
    // Layer 14 is read in these two colours only, after the rows have had their chance to give an
    // outline.
    cut_lines(size, document, block_filter(block, 14, 1), 1);
    cut_lines(size, document, block_filter(block, 14, 5), 1);
    if (fallback_flag)
        cut_lines(size, document, block_filter(block, 6), 1);
    if (!outline) {
        // A second selection over what has been added since is tried only if some closed line has
        // more than two points; otherwise the search goes straight on to layer 99.
        bool closed = false;
        col_node *node = size->lines.first;
        for (int i = 0; i < size->lines.count; ++i, node = node->next) {
            VPolyline *line = static_cast<VPolyline *>(node->data);
            if (line->isClosed() && line->npts > 2)
                closed = true;
        }
        if (closed)
            outline = select_outline(size, true);
        if (!outline) {
            // The last resort: layer 99.
            // Tool 1 and nothing else but the closed flag: an open line has
            // no area, and the largest line must stay the outline.
            for (VPolyline *line : cut_lines(size, document, block_filter(block, 99), 1)) {
                line->flags = (line->flags & LINE_CLOSED_BITS) | 1;
                // Holds for the whole layer at first; the line then chosen as the outline is put
                // back on layer 0 below.
                line->layer = LINE_NOT_CUTTABLE;
            }
            outline = select_outline(size, true);
            if (!outline)
                return;
            outline->layer = 0;
        }
    }
    if (outline->layer == -1 || outline->layer == LINE_NOT_CUTTABLE)
        outline->layer = 3;
    scaled_part_to_origin(size, outline);
}

bool istrel_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> blocks;
    dxf_document *document = dxf_open_blocks(file_name, &blocks);
    if (!document)
        return false;
    for (xmlNodePtr block : blocks) {
        std::optional<std::string> found = dxf_attribute(block, "block-name");
        if (!found)
            continue;
        const std::string &name = *found;
        const bool starred = !name.empty() && name[0] == '*';
        size_t separator = dialect_separator(name);
        double size = 0;
        char type[2] = "";
        // The separator is skipped without being counted, so a result of 1 means a size without a
        // type. "SOLE_38.5B" gives 38.5 and "B"; type has room for that one letter and the
        // terminator.
        if (separator != std::string::npos && sscanf(name.c_str() + separator, "%*c%lf%1s", &size, type) >= 1) {
            VScaledPart *scaled = add_scaled_part(model, name.substr(0, separator).c_str(), size, 1);
            VPart *part = scaled->parent;
            part->parity = true;
            replace_member_string(&part->type, type[0] ? type : "*");
            istrel_import_part(scaled, name, document);
            read_block_texts(part, name, document);
            continue;
        }
        // Anonymous and paper-space blocks (*U12, *D3, *Paper_Space0) are
        // never parts.
        if (starred)
            continue;
        // The prefix cannot be longer than the name, so this buffer holds it with its terminator.
        std::vector<char> prefix(name.size() + 1);
        double number = 0;
        // Needs at least one non-digit in front: "SOLE385" gives "SOLE" and 385, hence size 38.5.
        // "12A385" fails here and is left to the three-digit rule, which gives "12A" and 38.5.
        if (sscanf(name.c_str(), "%[^0-9]%lg", prefix.data(), &number) == 2) {
            VScaledPart *scaled = add_scaled_part(model, prefix.data(), number / 10, 1);
            scaled->parent->parity = true;
            // Set before the import, so that layer 6 is read for this very block too.
            fallback_flag = true;
            istrel_import_part(scaled, name, document);
        } else if (ends_in_three_digits(name)) {
            double digits = atof(name.c_str() + name.size() - 3);
            VScaledPart *scaled = add_scaled_part(model, name.substr(0, name.size() - 3).c_str(), digits / 10, 1);
            scaled->parent->parity = true;
            fallback_flag = true;
            istrel_import_part(scaled, name, document);
        } else {
            log_printf("Error: wrong part/layer name '%s' !\n", name.c_str());
        }
    }
    dxf_close_document(document);
    return true;
}
