/*
 * Reads a DXF drawing in which each usable block is one size of one part. esquor_import_model
 * splits the block name into part and size, and esquor_import_part then queries the block once per
 * combination of layer and colour and adds what it finds with the matching tool or quality. The
 * outline is looked for first and settled last, because the steps between may change its layer or
 * supply the lines to choose it from. The import settings are taken from the configuration anew
 * for each block.
 */
#include "esquor.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

// The values given here apply when there is no configuration.
struct esquor_settings {
    int filter = IMPORT_FILTER;
    // Passed to add_lines for the outline and most cut lines; quality lines, strip reference lines
    // and the layer 14 cut lines are added with true whatever this says.
    bool reorient = true;
    // Turns on the strip reference lines and the separate treatment of quality lines with fewer
    // than three points.
    bool vospel = false;
    // The layer an outline gets at the end when it still has no cuttable one.
    int default_quality = 3;
};

esquor_settings settings()
{
    esquor_settings s;
    if (importer_config) {
        s.filter = importer_config->filter_lines ? IMPORT_FILTER : IMPORT_FILTER_NONE;
        s.reorient = importer_config->reorient_lines;
        s.vospel = importer_config->vospel_cad;
        s.default_quality = importer_config->out_border_default_qual;
    }
    return s;
}

// A negative colour leaves the colour out of the filter, so entities of any colour match.
dxf_entity_filter block_filter(const std::string &block, int layer, int colour)
{
    dxf_entity_filter f;
    f.block = block;
    f.layer = std::to_string(layer);
    if (colour >= 0)
        f.colour(colour);
    f.skip_attdef = true;
    return f;
}

// Cut lines of one layer and colour.
void cut_lines(VScaledPart *size, dxf_document *document, const std::string &block, int layer, int colour, int tool,
               int filter, bool normalise)
{
    dialect_selection sel(document, block_filter(block, layer, colour));
    if (sel.count() > 0)
        add_lines(size, sel.take(), false, tool, filter, normalise, false);
}

// The rotation tolerance of the first element with a "comment"; false
// when none has one.
bool comment_tolerance(const std::vector<xmlNodePtr> &elements, double *tolerance)
{
    // The first comment decides, even if it holds no number: "ROT: 2.5" gives 2.5, while "ROT"
    // gives 0 and still returns true, which keeps the caller from looking at the layer 14 texts.
    for (xmlNodePtr e : elements) {
        std::optional<std::string> comment = dxf_attribute(e, "comment");
        if (!comment)
            continue;
        double v = 0;
        *tolerance = dialect_number_after_colon(comment->c_str(), &v) ? v : 0;
        return true;
    }
    return false;
}

}  // namespace

void esquor_import_part(VScaledPart *size, const std::string &block, dxf_document *document)
{
    const esquor_settings s = settings();
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);

    // The outline: layer 1, colour 1.
    VPolyline *outline = nullptr;
    {
        dialect_selection sel(document, block_filter(block, 1, 1));
        if (sel.count() > 0) {
            add_lines(size, sel.take(), false, 1, s.filter, s.reorient, false);
            outline = select_outline(size, true);
        }
    }

    // Cut lines with their tools.
    for (int colour = 0; colour <= 7; ++colour)
        cut_lines(size, document, block, 8, colour, colour <= 2 ? colour : 2, s.filter, s.reorient);
    // Layer 11 is split by colour: 0 to 2 are cut lines with the colour as tool, 3 to 6 quality
    // lines and 14 strip reference lines, both read further down.
    for (int colour = 0; colour <= 2; ++colour)
        cut_lines(size, document, block, 11, colour, colour, s.filter, s.reorient);
    for (int colour = 0; colour <= 2; ++colour)
        cut_lines(size, document, block, 13, colour, colour, s.filter, s.reorient);
    // The tool follows from the layer: 140 gives tool 3 and 150 gives tool 13.
    for (int layer = 140; layer <= 150; ++layer)
        cut_lines(size, document, block, layer, 9, layer - 137, s.filter, s.reorient);
    // Colour 6 of this layer is the grain line and must not be cut, so it is left out here.
    // Colours 3, 4, 5 and 7 fall back to tool 0, not to tool 2 as on layer 8.
    for (int colour = 0; colour <= 7; ++colour)
        if (colour != 6)
            cut_lines(size, document, block, 14, colour, colour <= 2 ? colour : 0, s.filter, true);

    // Quality lines: layer 11, colours 3 to 6.
    for (int colour = 3; colour <= 6; ++colour) {
        // Colour 3 is quality 0 and colour 6 is quality 3.
        int quality = colour - 3;
        dialect_selection sel(document, block_filter(block, 11, colour));
        if (sel.count() == 0)
            continue;
        log_printf("Found %d quality lines with quality %d\n", sel.count(), quality);
        for (VPolyline *line : dialect_lines(add_lines(size, sel.take(), true, 0, s.filter, true, s.vospel))) {
            // Two points cannot enclose an area, so such a line goes to layer 4 like a strip
            // reference line instead of being marked closed.
            if (s.vospel && line->npts < 3) {
                line->layer = 4;
            } else {
                line->flags |= LINE_CLOSED_BITS;
                line->layer = quality;
            }
        }
    }

    // Strip reference lines.
    if (s.vospel) {
        dialect_selection sel(document, block_filter(block, 11, 14));
        if (sel.count() > 0) {
            log_printf("Found %d strip reference lines\n", sel.count());
            for (VPolyline *line : dialect_lines(add_lines(size, sel.take(), true, 0, s.filter, true, true))) {
                line->layer = 4;
                // Clears the tool bits and leaves the other flags as they are.
                line->flags &= ~LINE_TOOL_MASK;
            }
        }
    }

    // The grain line: layer 14, colour 6.
    bool have_comment = false;
    {
        dialect_selection sel(document, block_filter(block, 14, 6));
        if (sel.count() > 0 && part) {
            // One chain gives the vector from its first to its second point: (0,0) to (0,10) gives
            // (0,10). With several chains it runs between the starts of the first two: (5,5) and
            // (5,9) give (0,4). The chains are only measured, not taken, so the selection frees
            // them.
            point3d_array *first = static_cast<point3d_array *>(sel.chains->first->data);
            point3d v;
            if (sel.count() == 1) {
                if (first->count >= 2)
                    v = first->points[1] - first->points[0];
            } else {
                point3d_array *second = static_cast<point3d_array *>(sel.chains->first->next->data);
                if (first->count > 0 && second->count > 0)
                    v = second->points[0] - first->points[0];
            }
            part->rotation[0] = v;
            double tolerance = 0;
            have_comment = comment_tolerance(sel.elements, &tolerance);
            part->rot_tolerance = tolerance;
        }
    }
    if (!have_comment) {
        // A layer-14 text (any colour) may give the tolerance.
        dialect_selection sel(document, block_filter(block, 14, -1));
        if (sel.count() > 0) {
            double tolerance = 0;
            // Unlike with comments, a text without a number after a colon is passed over and the
            // search goes on. If no text has one, the tolerance becomes 0.
            for (xmlNodePtr e : sel.elements) {
                std::optional<std::string> text = dxf_attribute(e, "string");
                double v = 0;
                if (text && dialect_number_after_colon(text->c_str(), &v)) {
                    tolerance = v;
                    break;
                }
            }
            if (part)
                part->rot_tolerance = tolerance;
            // Giving the outline layer 0 here means that the default quality at the end no longer
            // applies to it.
            if (outline && (outline->layer == LINE_NOT_CUTTABLE || outline->layer == -1))
                outline->layer = 0;
        }
    }

    // Layer 1 gave no outline, so the choice is made again among all the lines added since.
    if (!outline)
        outline = select_outline(size, true);
    if (!outline)
        return;
    if (outline->layer == LINE_NOT_CUTTABLE || outline->layer == -1)
        outline->layer = s.default_quality;
    scaled_part_to_origin(size, outline);
}

bool esquor_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> blocks;
    dxf_document *document = dxf_open_blocks(file_name, &blocks);
    if (!document)
        return false;
    for (xmlNodePtr block : blocks) {
        std::optional<std::string> name = dxf_attribute(block, "block-name");
        if (!name)
            continue;
        size_t separator = dialect_separator(*name);
        double size = 0;
        // "A_1_38" is split at the last "_" into part "A_1" and size 38; %*c skips the separator
        // itself. The test for npos has to come first, as the pointer is computed from that
        // position. A name such as "A_L" has no number and its block is skipped.
        if (separator == std::string::npos || sscanf(name->c_str() + separator, "%*c%lg", &size) != 1) {
            log_printf("Error: wrong part/layer name '%s' !\n", name->c_str());
            continue;
        }
        VScaledPart *scaled = add_scaled_part(model, name->substr(0, separator).c_str(), size, 1);
        scaled->parent->parity = true;
        esquor_import_part(scaled, *name, document);
    }
    // The block nodes belong to the document, so it is closed after the last of them has been
    // read.
    dxf_close_document(document);
    return true;
}
