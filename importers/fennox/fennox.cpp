/*
 * Reads DXF drawings whose blocks name their part and size in attribute definitions, and supplies
 * the hooks for this program's command line. The shared block import calls read_block_attdef to
 * name a block and import_part to fill the size, which sorts the entities by layer, or partly by
 * colour, through add_selection. The switches are stored in the global configuration, where
 * import_part looks them up as it runs, so a switch has to be handled before the file it is meant
 * for.
 */
#include "fennox.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

const size_t PART_NAME_MAX = 2047;
const char *const NO_DOUBLE_MARKING = "-nodoublemarking";
const char *const DEFINED_COLOUR_QUALS = "-defined_color_quals";

// Colours of the qualities 0 to 4, and the colours read as segments.
const char *const QUALITY_COLOURS[5] = {"2", "181", "220", "134", "92"};
const char *const SEGMENT_COLOURS[3] = {"7", "4", "250"};

// Set when a model word without a file after it made the program read standard input; the
// standard_input hook then answers false, so that the input is not read a second time.
bool standard_input_read = false;

bool is_switch(const std::string &word) { return word == NO_DOUBLE_MARKING || word == DEFINED_COLOUR_QUALS; }

// Without a configuration this and the two settings below are false, and the switches on the
// command line have nowhere to be stored.
bool defined_colour_quals() { return importer_config && importer_config->lectra_win_defined_color_quals; }
bool ignore_layer() { return importer_config && importer_config->lectra_win_ignore_layer; }
bool no_double_marking() { return importer_config && importer_config->lectra_win_nodoublemarking; }

dxf_entity_filter block_filter(const std::string &block)
{
    dxf_entity_filter f;
    f.block = block;
    f.skip_attdef = true;
    return f;
}

// Adds the chains of the selection as cut lines; logs the count with the
// text when there are any.  The lines added (empty when none).
std::vector<VPolyline *> add_selection(VScaledPart *size, dxf_document *document, const dxf_entity_filter &f,
                                       const char *message, const char *layer, int tool, int filter_mode,
                                       bool close_chains = false, int quality = -1)
{
    // message is a printf format that takes the count and then the layer. It may be null when
    // quality is 0 or more, since a fixed text is logged then. quality affects nothing but that
    // text; the caller sets it on the returned lines.
    dialect_selection sel(document, f);
    if (sel.count() == 0)
        return {};
    if (quality >= 0)
        log_printf("Found %d quality lines with quality %d\n", sel.count(), quality);
    else
        log_printf(message, sel.count(), layer);
    if (close_chains) {
        col_node *node = sel.chains->first;
        for (int i = 0; i < sel.chains->count; ++i, node = node->next) {
            point3d_array *chain = static_cast<point3d_array *>(node->data);
            if (chain->count < 1)
                continue;
            // The gap is the sum of the coordinate differences. A chain (0,0), (10,0), (10,5) has
            // a gap of 10 + 5 = 15 and gets (0,0) as a fourth point. A gap below 1e-6 counts as
            // closed, which also covers a chain of one point.
            const point3d &a = chain->points[0], &b = chain->points[chain->count - 1];
            if (std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6)
                continue;
            // The points are copied first, so that assign is not handed the array it is about to
            // replace.
            std::vector<point3d> pts(chain->points, chain->points + chain->count);
            pts.push_back(pts.front());
            chain->assign(static_cast<int>(pts.size()), pts.data());
        }
    }
    // The lines are returned as a vector because the list from add_lines is emptied by the next
    // call.
    return dialect_lines(add_lines(size, sel.take(), false, tool, filter_mode, true, false));
}

}  // namespace

void read_block_attdef(const std::string &block, dxf_document *document, std::string *name, double *size)
{
    // Both results are reset first, so a block without these definitions does not keep the values
    // of an earlier one.
    name->clear();
    *size = -1.0;
    dxf_entity_filter f;
    f.block = block;
    f.element = "attdef";
    for (xmlNodePtr e : document->index->select(f)) {
        std::optional<std::string> tag = dxf_attribute(e, "name");
        std::optional<std::string> text = dxf_attribute(e, "string");
        if (!tag || !text)
            continue;
        if (*tag == "PNAME")
            *name = text->substr(0, PART_NAME_MAX);
        else if (*tag == "PSIZE")
            *size = atof(text->c_str());
    }
}

void import_part(VScaledPart *size, const std::string &block, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    auto on_layer = [&](const char *layer) {
        dxf_entity_filter f = block_filter(block);
        f.layer = layer;
        return f;
    };
    // The colour rule: on layer "3", or on any layer when the layer is
    // ignored.
    auto of_colour = [&](const char *colour) {
        dxf_entity_filter f = block_filter(block);
        if (!ignore_layer())
            f.layer = "3";
        f.color = colour;
        return f;
    };
    // Borders, holes and segments are added with tool 1, marking lines with tool 2 and quality
    // lines with tool 0.
    add_selection(size, document, on_layer("2"), "Found %d border lines prop %s\n", "2", 1, IMPORT_FILTER);
    add_selection(size, document, on_layer("5"), "Found %d holes prop %s\n", "5", 1, IMPORT_FILTER);
    add_selection(size, document, on_layer("7"), "Found %d holes prop %s\n", "7", 1, IMPORT_FILTER);
    if (!defined_colour_quals()) {
        add_selection(size, document, on_layer("3"), "Found %d segment lines prop %s\n", "3", 1, IMPORT_FILTER);
    } else {
        // With colour qualities, layer 3 is read by eight colours; its entities in other colours
        // are not added from that layer. The position in QUALITY_COLOURS is the quality and
        // becomes the line's layer, so the order of that table matters. Quality chains are closed
        // on the way in, segments are not.
        for (int q = 0; q < 5; ++q)
            for (VPolyline *line :
                 add_selection(size, document, of_colour(QUALITY_COLOURS[q]), nullptr, "3", 0, IMPORT_FILTER, true, q))
                line->layer = q;
        for (const char *colour : SEGMENT_COLOURS)
            add_selection(size, document, of_colour(colour), "Found %d segment lines prop %s\n", "3", 1,
                          IMPORT_FILTER);
    }
    add_selection(size, document, on_layer("4"), "Found more %d segment lines prop %s\n", "4", 1, IMPORT_FILTER);
    add_selection(size, document, on_layer("6"), "Found more %d marking lines prop %s\n", "6", 2,
                  no_double_marking() ? IMPORT_FILTER_HALVE : IMPORT_FILTER);
    // The outline is chosen from all the lines of the block, so this has to follow the last
    // add_selection. Without an outline the size stays where it was drawn.
    VPolyline *outline = select_outline(size, false);
    if (outline) {
        outline->layer = defined_colour_quals() ? 4 : 0;
        scaled_part_to_origin(size, outline);
    }
}

bool fennox_import_model(VModel *model, const char *file_name)
{
    return dialect_import_attdef_blocks(model, file_name, read_block_attdef, import_part);
}

importer_hooks fennox_hooks()
{
    importer_hooks hooks;
    hooks.configured = [](importer_run &run) {
        // The walk starts at the first argument: the switches, then pairs
        // of a model word and an input file.
        run.first_walked = 1;
        // For "-nodoublemarking base in.xml" the reference is "base". When there are nothing but
        // switches the first of them is used, so at least one argument must be present.
        for (size_t i = 1; i < run.args.size(); ++i)
            if (!is_switch(run.args[i])) {
                run.reference = run.args[i];
                return;
            }
        run.reference = run.args[1];
    };
    // Returns how many arguments were used up: 1 for a switch, 2 for a model word with its file, 1
    // for a model word at the end.
    hooks.argument = [](importer_run &run, size_t i) -> size_t {
        const std::string &word = run.args[i];
        if (word == NO_DOUBLE_MARKING) {
            if (importer_config)
                importer_config->lectra_win_nodoublemarking = true;
            return 1;
        }
        if (word == DEFINED_COLOUR_QUALS) {
            if (importer_config)
                importer_config->lectra_win_defined_color_quals = true;
            return 1;
        }
        // A model word: passed over; the argument after it is an input file
        // (standard input when there is none).
        if (i + 1 < run.args.size()) {
            run.readInput(run.args[i + 1].c_str());
            return 2;
        }
        standard_input_read = true;
        run.readInput("-");
        return 1;
    };
    hooks.standard_input = [](const importer_run &) { return !standard_input_read; };
    return hooks;
}
