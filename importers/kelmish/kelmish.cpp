/*
 * Reads blocks whose part name and size stand in attribute definitions rather than in the block
 * name. kelmish_import_model passes read_block_attdef and kelmish_import_part as callbacks to
 * dialect_import_attdef_blocks. The import takes lines from one layer, sets the outline and only
 * then turns small four-point lines into drill points, because that step frees lines and the
 * outline may be one of them.
 */
#include "kelmish.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

// The largest drill hole: a closed line of area 10 at most; an open one
// whose box fits the square of that area.
const double DRILL_AREA = 10;
// About 3.162; the added 1e-9 lets a box of exactly that side pass despite rounding.
const double DRILL_SIDE = std::sqrt(DRILL_AREA) + 1e-9;
const size_t PIECE_NAME_MAX = 2047;

bool drill_hole(VPolyline *line)
{
    if (line->tool() == 0 || line->npts != 4)
        return false;
    if (line->isClosed())
        return line->area(false) <= DRILL_AREA;
    point3d lo, hi;
    line->boundingBox(lo, hi);
    return hi.x - lo.x <= DRILL_SIDE && hi.y - lo.y <= DRILL_SIDE;
}

void replace_drill_holes(VScaledPart *size)
{
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (!drill_hole(line))
            continue;
        point3d lo, hi;
        line->boundingBox(lo, hi);
        // The middle of the box, not of the points: a box from (0,0) to (2,3) gives (1,1.5).
        point3d centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, line->points[0].z);
        VPolyline *point = new VPolyline(line->layer, 1, &centre);
        point->flags = line->tool();
        // Swapped inside its node, so the list keeps its order and count while it is being walked.
        node->data = point;
        delete line;
    }
}

}  // namespace

// An empty piece or a size of -1 tells the caller that the text was not found; when a name occurs
// twice, the later text wins.
void read_block_attdef(const std::string &block, dxf_document *document, std::string *piece, double *size)
{
    piece->clear();
    *size = -1;
    dxf_entity_filter f;
    f.block = block;
    f.element = "attdef";
    for (xmlNodePtr e : document->index->select(f)) {
        std::optional<std::string> name = dxf_attribute(e, "name");
        std::optional<std::string> text = dxf_attribute(e, "string");
        if (!name || !text)
            continue;
        if (*name == "PIECE-NAME")
            *piece = text->substr(0, PIECE_NAME_MAX);
        else if (*name == "SIZE/WIDTH")
            *size = atof(text->c_str());
    }
}

void kelmish_import_part(VScaledPart *size, const std::string &block, dxf_document *document)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    // Layer "0" is tried only when "PIECE" gives no lines; the two are not mixed.
    for (const char *layer : {"PIECE", "0"}) {
        dxf_entity_filter f;
        f.block = block;
        f.layer = layer;
        f.skip_attdef = true;
        dialect_selection sel(document, f);
        if (sel.count() == 0)
            continue;
        log_printf("Found %d border lines\n", sel.count());
        add_lines(size, sel.take(), false, 1, IMPORT_FILTER, true, false);
        break;
    }
    VPolyline *outline = select_outline(size, false);
    if (outline) {
        outline->layer = 0;
        scaled_part_to_origin(size, outline);
    }
    replace_drill_holes(size);
}

bool kelmish_import_model(VModel *model, const char *file_name)
{
    return dialect_import_attdef_blocks(model, file_name, read_block_attdef, kelmish_import_part);
}

importer_hooks kelmish_hooks()
{
    importer_hooks hooks;
    hooks.standard_input = [](const importer_run &run) { return run.args.size() <= 4; };
    return hooks;
}
