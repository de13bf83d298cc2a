#include "corlith.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace {

const int LAST_COLOUR = 254;
const double Z_TOLERANCE = 1e-6;
// Filtering of marking lines (colour 5) and of text outlines.
const double MARK_FILTER = 0.025;
const double TEXT_FILTER = 0.01;

bool template_name(const std::string &name)
{
    if (name.empty())
        return false;
    unsigned char c = static_cast<unsigned char>(name[0]);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A chain as a layer-6 line of the tool, filtered like add_lines does but
// never joined with others.
void add_marking_line(VScaledPart *size, point3d_array *chain, double distance)
{
    VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, *chain);
    bool closed = line->isClosed();
    filter_spikes(line->npts, line->points, distance, closed);
    remove_close_points(line->npts, line->points, closed, IMPORT_CLOSE_POINT_DISTANCE);
    simplify_points(line->npts, line->points, distance, IMPORT_TURN_LIMIT);
    line->flags = (line->flags & ~LINE_TOOL_MASK) | 5;
    line->area(true);
    line->cached_centre = point3d();
    point3d centre;
    line->center(centre);
    size->lines.append(line);
}

double first_z(const point3d_array *chain) { return chain->count > 0 ? chain->points[0].z : 0; }
double last_z(const point3d_array *chain) { return chain->count > 0 ? chain->points[chain->count - 1].z : 0; }

bool touches_height(const point3d_array *chain, double v)
{
    return std::fabs(first_z(chain) - v) < Z_TOLERANCE || std::fabs(last_z(chain) - v) < Z_TOLERANCE;
}

// The part placed by one INSERT: the template's fields, one size of the
// template's size whose lines are copies of the template's (layer 0)
// transformed by the placement.
VPart *place_template(VModel *model, VPart *tmpl, VScaledPart *tmpl_size, xmlNodePtr insert)
{
    double x = getNumberAttr(insert, "x", 0);
    double y = getNumberAttr(insert, "y", 0);
    double z = getNumberAttr(insert, "z", 0);
    double angle = getNumberAttr(insert, "rotation", 0) * M_PI / 180.0;
    // Row vectors: the turn about z (counter-clockwise for a positive
    // angle), then the move.
    matrix4 m = matrix4::rotation_z(angle);
    m[12] = x;
    m[13] = y;
    m[14] = z;

    VPart *part = new VPart;
    replace_member_string(&part->name, tmpl->name);
    replace_member_string(&part->type, tmpl->type);
    part->mult = tmpl->mult;
    part->parity = tmpl->parity;
    part->sp_layer = tmpl->sp_layer;
    part->rot_tolerance = tmpl->rot_tolerance;
    part->rotation[0] = tmpl->rotation[0];
    part->rotation[1] = tmpl->rotation[1];
    VScaledPart *size = new VScaledPart;
    size->size = tmpl_size->size;
    size->gradingsystem = tmpl_size->gradingsystem;
    size->parent = part;
    col_node *node = tmpl_size->lines.first;
    for (int i = 0; i < tmpl_size->lines.count; ++i, node = node->next) {
        VPolyline *copy = static_cast<VPolyline *>(VPolyline::create());
        *copy = *static_cast<VPolyline *>(node->data);
        copy->layer = 0;
        size->lines.append(copy);
    }
    node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->transform(m);
    part->scaled.append(size);
    model->parts.append(part);
    log_printf("Inserted part %s\n", part->name ? part->name : "");
    return part;
}

}  // namespace

namespace {

std::vector<xmlNodePtr> block_entities(dxf_document *document, const std::string &name)
{
    dxf_entity_filter filter;
    filter.block = name;
    filter.skip_attdef = true;
    return document->index->select(filter);
}

}  // namespace

corlith_block::corlith_block(dxf_document *document, const std::string &name)
    : corlith_block(document->context, block_entities(document, name))
{
}

corlith_block::corlith_block(xmlXPathContextPtr document_context, const std::vector<xmlNodePtr> &entities)
    : context(document_context)
{
    // Entities come in runs of one layer and colour: the lists of the last
    // one are kept at hand.
    static const char *const names[2] = {"color", "layer"};
    std::string scratch[2];
    const char *texts[2];
    std::string last_colour, last_layer;
    std::vector<xmlNodePtr> *colour_list = nullptr, *layer_colour_list = nullptr;
    for (xmlNodePtr element : entities) {
        dxf_attribute_texts(element, names, 2, texts, scratch);
        const char *colour = texts[0], *layer = texts[1];
        if (!colour)
            continue;
        if (!colour_list || last_colour != colour) {
            last_colour = colour;
            colour_list = &by_colour[last_colour];
            layer_colour_list = nullptr;
        }
        colour_list->push_back(element);
        if (!layer)
            continue;
        if (!layer_colour_list || last_layer != layer) {
            last_layer = layer;
            layer_colour_list = &by_layer_colour[std::make_pair(last_layer, last_colour)];
        }
        layer_colour_list->push_back(element);
    }
}

namespace {

// The colour number a colour text stands for when it is one of "0" to
// "254" as written (so "03" stands for none), else -1.
int colour_number(const std::string &text)
{
    if (text.empty() || text.size() > 3 || (text.size() > 1 && text[0] == '0'))
        return -1;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n <= LAST_COLOUR ? n : -1;
}

// The block's entity lists of the layer (any layer for a negative quality)
// by colour number, in the order of the numbers.
std::vector<std::pair<int, const std::vector<xmlNodePtr> *>> colour_lists(const corlith_block &block, int quality)
{
    std::vector<std::pair<int, const std::vector<xmlNodePtr> *>> lists;
    if (quality >= 0) {
        const std::string layer = "Q" + std::to_string(quality);
        for (auto at = block.by_layer_colour.lower_bound(std::make_pair(layer, std::string()));
             at != block.by_layer_colour.end() && at->first.first == layer; ++at) {
            int colour = colour_number(at->first.second);
            if (colour >= 0 && !at->second.empty())
                lists.emplace_back(colour, &at->second);
        }
    } else {
        for (const auto &entry : block.by_colour) {
            int colour = colour_number(entry.first);
            if (colour >= 0 && !entry.second.empty())
                lists.emplace_back(colour, &entry.second);
        }
    }
    std::sort(lists.begin(), lists.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    return lists;
}

}  // namespace

void corlith_import_block_lines(VScaledPart *size, const corlith_block &block, int quality)
{
    for (const auto &entry : colour_lists(block, quality)) {
        const int colour = entry.first;
        const std::vector<xmlNodePtr> *elements = entry.second;
        col_list *chains = dxf_read_elements(block.context, *elements, true, nullptr);
        if (!chains)
            continue;
        int tool = colour >= 1 && colour <= 5 ? colour : 0;
        while (chains->count > 0) {
            point3d_array *head = static_cast<point3d_array *>(chains->first->data);
            double v = first_z(head);
            double end = last_z(head);
            if (std::fabs(end - v) > Z_TOLERANCE && std::fabs(end) > std::fabs(v))
                v = std::fabs(end);
            col_list group(0);
            col_node *node = chains->first;
            int n = chains->count;
            for (int i = 0; i < n; ++i) {
                col_node *next = node->next;
                if (touches_height(static_cast<point3d_array *>(node->data), v))
                    group.append(chains->removeNode(node));
                node = next;
            }
            // A chain whose height v matches neither end (z 10 to z -30
            // gives 30) is a group of its own, so that grouping always ends.
            if (group.count == 0)
                group.append(chains->removeNode(chains->first));
            log_printf("process %d lines v=%.1lf\n", group.count, v);
            if (colour == 5) {
                while (group.count > 0) {
                    point3d_array *chain = static_cast<point3d_array *>(group.removeNode(group.first));
                    if (chain->count > 0)
                        add_marking_line(size, chain, MARK_FILTER);
                    delete chain;
                }
            } else {
                col_list *cut = new col_list(0);
                while (group.count > 0) {
                    point3d_array *chain = static_cast<point3d_array *>(group.removeNode(group.first));
                    if (chain->kind == DXF_KIND_TEXT) {
                        if (chain->count > 0)
                            add_marking_line(size, chain, TEXT_FILTER);
                        delete chain;
                    } else {
                        cut->append(chain);
                    }
                }
                add_lines(size, cut, false, tool, IMPORT_FILTER_NONE, true, false);
                delete cut;
            }
            col_node *line_node = size->lines.first;
            for (int i = 0; i < size->lines.count; ++i, line_node = line_node->next) {
                VPolyline *line = static_cast<VPolyline *>(line_node->data);
                if (line->layer == LINE_NOT_CUTTABLE) {
                    line->layer = quality;
                    line->vert_angle = v;
                }
            }
        }
        dxf_free_chains(chains);
    }
}

void corlith_import_part(VScaledPart *size, const corlith_block &block)
{
    log_printf("Reading part '%s'\n", size->parent && size->parent->name ? size->parent->name : "");
    for (int quality = 0; quality <= 6; ++quality)
        corlith_import_block_lines(size, block, quality);
    if (size->lines.count == 0)
        corlith_import_block_lines(size, block, -1);
    if (size->lines.count == 0)
        return;
    size->lines.sort(compare_line_area);
    int tool = static_cast<VPolyline *>(size->lines.last()->data)->tool();
    VPolyline *outline = select_outline(size, true);
    if (!outline)
        return;
    outline->flags = (outline->flags & ~LINE_TOOL_MASK) | tool;
    if (outline->layer == LINE_NOT_CUTTABLE || outline->layer == -1)
        outline->layer = 0;
}

namespace {

// A part template: the part, made apart from the parts placed so far so
// that a part of the same name read before is never taken for it, with one
// size holding the block's lines; never written.
VScaledPart *make_template(VModel *model, const std::string &name, const corlith_block &block)
{
    col_list placed(0);
    placed.swap(model->parts);
    VScaledPart *tmpl_size = add_scaled_part(model, name.c_str(), 0, 1);
    placed.swap(model->parts);
    VPart *tmpl = tmpl_size->parent;
    tmpl->parity = false;
    corlith_import_part(tmpl_size, block);
    tmpl->save_flag = 0;
    tmpl_size->save_flag = 0;
    col_node *node = tmpl_size->lines.first;
    for (int i = 0; i < tmpl_size->lines.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->save_flag = 0;
    return tmpl_size;
}

// A template made while the file was still being read: its objects go
// where they would have been made, and its log is written, in its turn.
struct template_ahead {
    xmlNodePtr block;
    VScaledPart *size;
    storable::run objects;
    std::string log;
};

// Makes the templates of the blocks as they are read.  A block is left to
// its turn when its entities hold an INSERT (read through the document);
// the name is checked when the document is whole.
std::vector<template_ahead> make_templates_ahead(VModel *model, dxf_document_reading &reading)
{
    std::vector<template_ahead> made;
    while (xmlNodePtr block = reading.nextBlock()) {
        std::optional<std::string> name = dxf_attribute(block, "block-name");
        if (!name || !template_name(*name))
            continue;
        std::vector<xmlNodePtr> entities = dxf_block_entities(block, true);
        if (std::any_of(entities.begin(), entities.end(), dxf_is_insert))
            continue;
        template_ahead ahead{block, nullptr, {}, {}};
        int mark = storable::runMark();
        ahead.log = importer_log_held([&] { ahead.size = make_template(model, *name, corlith_block(nullptr, entities)); });
        ahead.objects = storable::madeSince(mark);
        made.push_back(std::move(ahead));
    }
    return made;
}

bool import_model(VModel *model, const char *file_name, bool read_ahead)
{
    std::vector<template_ahead> made;
    dxf_document *document = nullptr;
    std::vector<xmlNodePtr> blocks;
    if (read_ahead) {
        const double base_size = model->base_size;
        auto discard = [&] {
            for (template_ahead &ahead : made)
                delete ahead.size->parent;
            model->base_size = base_size;
        };
        std::string error;
        {
            dxf_document_reading reading(file_name);
            made = make_templates_ahead(model, reading);
            document = reading.finish(&error);
        }
        document = dxf_blocks_of(document, error, file_name, &blocks);
        if (!document) {
            discard();
            return false;
        }
    } else {
        document = dxf_open_blocks(file_name, &blocks);
        if (!document)
            return false;
    }

    auto ahead = made.begin();
    for (xmlNodePtr block : blocks) {
        std::optional<std::string> name = dxf_attribute(block, "block-name");
        if (!name || !template_name(*name))
            continue;
        VScaledPart *tmpl_size = nullptr;
        if (ahead != made.end() && ahead->block == block) {
            // Made from this block alone: what the document's selection of
            // the name gives only when no other block has it.
            if (document->index->blocksNamed(*name).size() == 1) {
                storable::moveToEnd(ahead->objects);
                importer_log_write(ahead->log);
                tmpl_size = ahead->size;
            } else {
                delete ahead->size->parent;
            }
            ++ahead;
        }
        if (!tmpl_size)
            tmpl_size = make_template(model, *name, corlith_block(document, *name));

        dxf_entity_filter inserts;
        inserts.element = "insert";
        inserts.block_name = *name;
        for (xmlNodePtr insert : document->index->select(inserts))
            place_template(model, tmpl_size->parent, tmpl_size, insert);
    }
    for (; ahead != made.end(); ++ahead)
        delete ahead->size->parent;
    dxf_close_document(document);
    storable::renumberAll();

    return true;
}

}  // namespace

bool corlith_import_model(VModel *model, const char *file_name)
{
    return import_model(model, file_name, true);
}

bool corlith_import_model_in_turn(VModel *model, const char *file_name)
{
    return import_model(model, file_name, false);
}
