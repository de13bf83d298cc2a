/*
 * Turns each DXF block with a readable name into one size of one part. galdric_import_model takes
 * the name apart with parse_block_name, adds the size to the model and hands it to import_part,
 * which collects lines colour by colour from the shared importer_config. The order inside
 * import_part matters: small closed lines are replaced, and the old ones freed, before the outline
 * is chosen, and the outline must be known before the part is moved to the origin.
 */
#include "galdric.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialect_names.h"
#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

// Reads an integer at the start of text as "%d" does; the characters used
// (0: none).
size_t read_int(const std::string &text, int *value)
{
    int n = 0;
    if (sscanf(text.c_str(), "%d%n", value, &n) != 1 || n <= 0)
        return 0;
    return static_cast<size_t>(n);
}

// Replaces every small closed line of the size by one to four points.
void reduce_small_lines(VScaledPart *size, double d, int k)
{
    double area_limit = M_PI * d * d / 4;
    // The lines are gathered first because the second loop removes and appends list nodes, which
    // would upset a walk over the same list.
    std::vector<VPolyline *> small;
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // A line with no more points than its replacement would have is left as it is.
        if (!line->isClosed() || line->npts <= k)
            continue;
        point3d lo, hi;
        line->boundingBox(lo, hi);
        // The area alone would also let through a long thin line, so both sides of the box are
        // limited too: for d = 4 the area may reach about 12.57 and each side 6.
        if (line->area(false) <= area_limit && hi.x - lo.x <= 1.5 * d && hi.y - lo.y <= 1.5 * d)
            small.push_back(line);
    }
    for (VPolyline *line : small) {
        point3d lo, hi;
        line->boundingBox(lo, hi);
        line->cached_centre = point3d();
        point3d c;
        line->center(c);
        // Half the mean of the box's width and height: a box of 4 by 6 gives (4 + 6) / 2 / 2 =
        // 2.5.
        double r = ((hi.x - lo.x) + (hi.y - lo.y)) / 2 / 2;
        std::vector<point3d> pts;
        switch (k) {
        case 1:
            pts = {point3d(c.x, c.y, c.z)};
            break;
        case 2:
            pts = {point3d(c.x - r, c.y, c.z), point3d(c.x + r, c.y, c.z)};
            break;
        case 3:
            pts = {point3d(c.x - r, c.y, c.z), point3d(c.x + r, c.y, c.z), point3d(c.x, c.y + r, c.z)};
            break;
        default:
            pts = {point3d(c.x - r, c.y, c.z), point3d(c.x, c.y - r, c.z), point3d(c.x + r, c.y, c.z),
                   point3d(c.x, c.y + r, c.z)};
            break;
        }
        bool closed = k >= 3;
        VPolyline *reduced = new VPolyline(line->layer, static_cast<int>(pts.size()), pts.data());
        reduced->flags = line->tool() | (line->flags & LINE_OUTLINE) | (closed ? LINE_CLOSED_BITS : 0);
        reduced->area(true);
        reduced->cached_centre = point3d();
        reduced->center(c);
        // Layer and flags have been copied by now. The line leaves the list before it is freed, so
        // the list holds no dangling pointer.
        size->lines.remove(line);
        delete line;
        size->lines.append(reduced);
    }
}

}  // namespace

// Splits at the last dash, so the part name may contain dashes itself. "PART-SIZE_38_5CALF" leaves
// "38_5CALF" once the prefix is cut: n = 38, m = 5, size 38.5, material "CALF". ok stays false
// when there is no dash or no number right behind it.
galdric_block_name parse_block_name(const std::string &block)
{
    galdric_block_name result;
    size_t dash = block.rfind('-');
    if (dash == std::string::npos)
        return result;
    std::string t = block.substr(dash + 1);
    if (t.compare(0, 5, "SIZE_") == 0)
        t.erase(0, 5);
    int n = 0;
    size_t used = read_int(t, &n);
    if (used == 0)
        return result;
    std::string rest = t.substr(used);
    result.part = block.substr(0, dash);
    // Handles the spelling "PART-SIZE-40", where splitting at the last dash leaves "PART-SIZE" in
    // front.
    if (result.part.size() > 5 && result.part.compare(result.part.size() - 5, 5, "-SIZE") == 0)
        result.part.erase(result.part.size() - 5);
    int m = 0;
    std::string material = rest;
    // An underscore without a number behind it belongs to the material: "40_X" gives size 40 and
    // material "_X".
    if (!rest.empty() && rest[0] == '_') {
        size_t tenths = read_int(rest.substr(1), &m);
        if (tenths > 0)
            // "_5": the half size, whether or not a material type follows.
            material = rest.substr(1 + tenths);
        else
            m = 0;
    }
    result.size = n + m / 10.0;
    result.material = material.empty() ? "*" : material;
    result.ok = true;
    return result;
}

void import_part(VScaledPart *size, const std::string &block, dxf_document *document)
{
    const VImporterPrefs *config = importer_config;
    if (!config)
        return;
    // Lists count from 0 but tools from 1: a colour in tool[0] becomes tool 1.
    for (int t = 0; t < IMPORTER_TOOL_LISTS; ++t)
        for (int i = 0; i < config->ntool[t]; ++i) {
            dxf_entity_filter f;
            f.block = block;
            f.colour(config->tool[t][i]);
            dialect_selection sel(document, f);
            if (sel.count() > 0)
                add_lines(size, sel.take(), false, t + 1, IMPORT_FILTER, true, false);
        }
    for (int q = 0; q < IMPORTER_QUAL_LISTS; ++q)
        for (int i = 0; i < config->nqual[q]; ++i) {
            dxf_entity_filter f;
            f.block = block;
            f.colour(config->qual[q][i]);
            dialect_selection sel(document, f);
            if (sel.count() == 0)
                continue;
            for (VPolyline *line : dialect_lines(add_lines(size, sel.take(), true, 0, IMPORT_FILTER, true, false)))
                line->layer = q;
        }
    double d = config->stab_input_diameter;
    int k = config->stab_output_points;
    if (d >= 0 && k >= 1 && k <= 4)
        reduce_small_lines(size, d, k);
    int border = config->outside_border_qual;
    VPolyline *outline = select_outline(size, border >= 0);
    if (outline) {
        if (border >= 0)
            outline->layer = border;
        if (outline->layer < 0)
            outline->layer = 3;
        scaled_part_to_origin(size, outline);
    }
}

bool galdric_import_model(VModel *model, const char *file_name)
{
    std::vector<xmlNodePtr> blocks;
    dxf_document *document = dxf_open_blocks(file_name, &blocks);
    if (!document)
        return false;
    int size_system = importer_config ? importer_config->size_system : 1;
    for (xmlNodePtr block : blocks) {
        std::optional<std::string> name = dxf_attribute(block, "block-name");
        if (!name)
            continue;
        galdric_block_name parsed = parse_block_name(*name);
        if (!parsed.ok) {
            if (name->empty() || (*name)[0] != '*')
                log_printf("Error: wrong part/layer name '%s' !\n", name->c_str());
            continue;
        }
        VScaledPart *size = add_scaled_part(model, parsed.part.c_str(), parsed.size, 1.0);
        VPart *part = size->parent;
        part->parity = true;
        replace_member_string(&part->type, parsed.material.c_str());
        import_part(size, *name, document);
        const std::string &pname = parsed.part;
        // Only the last character counts: "SOLE2" sets 2, while "SOLE1" and "SOLE" leave mult
        // alone.
        if (!pname.empty() && pname.back() >= '2' && pname.back() <= '9')
            part->mult = pname.back() - '0';
        if (strncasecmp(pname.c_str(), "LEFT_", 5) == 0 || strncasecmp(pname.c_str(), "RIGHT_", 6) == 0)
            part->parity = false;
        size->gradingsystem = size_system;
    }
    dxf_close_document(document);
    return true;
}

importer_hooks galdric_hooks()
{
    importer_hooks hooks;
    // importer_config is looked up when the hook runs, not when the hooks are built, since main
    // calls galdric_hooks before importer_main starts.
    hooks.inputs_read = [](importer_run &run) {
        if (importer_config)
            run.model->base_gradingsystem = importer_config->size_system;
    };
    return hooks;
}
