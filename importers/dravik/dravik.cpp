/*
 * Reads a plain SVG design document into a model, adding one size of a part for each pattern group
 * that has an id. read_design_file opens the document and gathers a pattern's name, size and part
 * data, then read_pattern adds its lines: first the boundary, from which the outline is picked,
 * then the class groups. read_element turns the SVG elements into point chains for both. They
 * share one XPath context, where $pid must hold the current pattern's id before a query that uses
 * it runs. The element names in the queries have no prefix, so they match only elements outside
 * any namespace.
 */
#include "dravik.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "importer_framework.h"
#include "part.h"
#include "shell.h"

namespace dravik {

namespace {

const int CIRCLE_POINTS = 60;

// Ties a class of line group to the tool its lines are added with. read_pattern works through the
// rows in table order, so that is also the order in which the lines reach the size.
struct class_tool {
    const char *cls;
    int tool;
};
const class_tool class_tools[] = {
    {"hole-gen", 1}, {"hole-drill", 1}, {"hole-stencil", 2}, {"mark-notch", 2}, {"mark-drill", 2},
};

bool named(xmlNodePtr node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name && !strcmp(reinterpret_cast<const char *>(node->name), name);
}

// The text of the node and all its descendants. libxml2 returns an allocated copy, which has to be
// released with xmlFree once it is in the string.
std::string node_text(xmlNodePtr node)
{
    xmlChar *text = xmlNodeGetContent(node);
    std::string s = text ? reinterpret_cast<const char *>(text) : "";
    xmlFree(text);
    return s;
}

// Tells a missing attribute from an empty one, which attribute() cannot do since it gives "" for
// both.
bool has_attribute(xmlNodePtr node, const char *name) { return xmlHasProp(node, BAD_CAST name) != nullptr; }

std::string attribute(xmlNodePtr node, const char *name)
{
    xmlChar *value = xmlGetProp(node, BAD_CAST name);
    std::string s = value ? reinterpret_cast<const char *>(value) : "";
    xmlFree(value);
    return s;
}

// The nodes belong to the document, so they outlive the result object freed here but not the
// document. nodeset tells a query that worked and found nothing (true, empty vector) from one that
// could not be evaluated (false).
std::vector<xmlNodePtr> select_nodes(xmlXPathContextPtr context, const char *query, bool *nodeset = nullptr)
{
    std::vector<xmlNodePtr> nodes;
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST query, context);
    if (nodeset)
        *nodeset = result && result->type == XPATH_NODESET;
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            nodes.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return nodes;
}

// The id as the query variable $pid: no character of it can change a query.
void set_pattern_id(xmlXPathContextPtr context, const char *id)
{
    xmlXPathRegisterVariable(context, BAD_CAST "pid", xmlXPathNewCString(id ? id : ""));
}

// add_lines uses up the chains but not the list that held them, so the list is deleted here and
// the caller must not touch it afterwards.
void add_tool_lines(VScaledPart *size, col_list *chains, int tool)
{
    add_lines(size, chains, false, tool, IMPORT_FILTER, true, false);
    delete chains;
}

}  // namespace

point3d_array *read_element(xmlNodePtr node)
{
    if (named(node, "polyline")) {
        xmlChar *text = xmlGetProp(node, BAD_CAST "points");
        if (!text)
            return nullptr;
        // Pairs of numbers between blanks; the first pair that does not
        // give two numbers ends the list (a comma does).
        std::vector<point3d> points;
        // "10 20 30 40" gives (10,20) and (30,40). "10 20 30" gives just (10,20), as the 30 has no
        // partner, and "10,20" gives no point at all and so a null result.
        const char *p = reinterpret_cast<const char *>(text);
        for (;;) {
            char *end = nullptr;
            double x = strtod(p, &end);
            if (end == p)
                break;
            const char *q = end;
            double y = strtod(q, &end);
            if (end == q)
                break;
            points.push_back(point3d(x, y, 0));
            p = end;
        }
        xmlFree(text);
        if (points.empty())
            return nullptr;
        return new point3d_array(static_cast<int>(points.size()), points.data());
    }
    if (named(node, "circle")) {
        double cx = atof(attribute(node, "cx").c_str());
        double cy = atof(attribute(node, "cy").c_str());
        double r = atof(attribute(node, "r").c_str());
        // The points lie 6 degrees apart, starting on the positive x side: j = 15 gives 90
        // degrees, the point (cx, cy + r). The last slot is kept for a copy of the first point,
        // which closes the chain exactly, without rounding.
        point3d_array *chain = new point3d_array(CIRCLE_POINTS);
        for (int j = 0; j < CIRCLE_POINTS - 1; ++j) {
            double a = j * 2 * M_PI / CIRCLE_POINTS;
            chain->points[j] = point3d(cx + r * std::cos(a), cy + r * std::sin(a), 0);
        }
        chain->points[CIRCLE_POINTS - 1] = chain->points[0];
        return chain;
    }
    return nullptr;
}

// "segment-vis" groups are found at any depth below the class group, and the polylines and circles
// at any depth below those. Elements without a point are left out, and a class the pattern does
// not have gives an empty list, not null.
col_list *read_class_group(const char *id, const char *cls, xmlXPathContextPtr context)
{
    set_pattern_id(context, id);
    std::string query = std::string("/svg/g[@id=\"Design\"]/g[@id=$pid]/g[@class=\"") + cls +
                        "\"]//g[@class=\"segment-vis\"]//*[name()=\"polyline\" or name()=\"circle\"]";
    col_list *chains = new col_list(0);
    for (xmlNodePtr node : select_nodes(context, query.c_str()))
        if (point3d_array *chain = read_element(node))
            chains->append(chain);
    return chains;
}

void read_pattern(VScaledPart *size, const char *id, xmlXPathContextPtr context)
{
    VPart *part = size->parent;
    log_printf("Reading part '%s' size %lg\n", part && part->name ? part->name : "", size->size);
    set_pattern_id(context, id);
    std::vector<xmlNodePtr> boundary =
        select_nodes(context, "/svg/g[@id=\"Design\"]/g[@id=$pid]/g[@class=\"boundary-complet\"]/polyline");
    if (boundary.empty()) {
        log_printf("Cannot read part '%s' boundary\n", id);
        return;
    }
    // The first boundary polyline is the one used; further ones are ignored.
    col_list *chains = new col_list(0);
    if (point3d_array *chain = read_element(boundary[0]))
        chains->append(chain);
    add_tool_lines(size, chains, 1);
    // The outline is chosen before the holes and marks are added, so that none of them can be
    // taken for it. Without an outline the class groups are not read either.
    VPolyline *outline = select_outline(size, false);
    if (!outline)
        return;
    for (const class_tool &row : class_tools)
        add_tool_lines(size, read_class_group(id, row.cls, context), row.tool);
    // The move to the origin comes last, when the lines of all classes are in the size.
    outline->layer = 0;
    scaled_part_to_origin(size, outline);
}

bool read_design_file(VModel *model, const char *path)
{
    // NONET keeps the parser from fetching anything over the network, and HUGE lifts its built-in
    // size limits for large drawings.
    xmlDocPtr document = xmlReadFile(path, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    if (!document) {
        log_printf("Error parsing document '%s'\n", path);
        return false;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(document);
    if (!context) {
        log_printf("Cannot create xpath context for document '%s'\n", path);
        xmlFreeDoc(document);
        return false;
    }
    std::vector<xmlNodePtr> model_name = select_nodes(context, "/svg/g[@id=\"Design\"]/ModelName");
    if (!model_name.empty())
        model->setReference(node_text(model_name[0]).c_str());
    else
        log_printf("Cannot find model name in file '%s'\n", path);

    // A document without patterns still counts as read; the reading fails only when the query
    // itself gives no node set. GroupType in the query is a child element of the group, not an
    // attribute.
    bool nodeset = false;
    std::vector<xmlNodePtr> patterns = select_nodes(context, "/svg/g[@id=\"Design\"]/g[GroupType=\"Pattern\"]", &nodeset);
    if (!nodeset) {
        log_printf("Cannot read parts list from document '%s'\n", path);
        xmlXPathFreeContext(context);
        xmlFreeDoc(document);
        return false;
    }
    for (xmlNodePtr group : patterns) {
        if (!has_attribute(group, "id"))
            continue;
        std::string id = attribute(group, "id");
        std::string name, type = "*";
        double size = -1.0, dx = 0, dy = 0;
        bool parity = true;
        // The size found in the id is a first value: a SizeName attribute met in the loop below
        // replaces it.
        scan_name_and_size(id, name, size);
        for (xmlNodePtr c = group->children; c; c = c->next) {
            if (named(c, "GradingInfo")) {
                if (has_attribute(c, "SizeName"))
                    size = atof(attribute(c, "SizeName").c_str());
            } else if (named(c, "DirectionVector")) {
                // The comma is part of the format: "0, 1" gives dx 0 and dy 1, while "0 1" stops
                // after the first number and leaves dy at 0.
                sscanf(node_text(c).c_str(), "%lf, %lf", &dx, &dy);
            } else if (named(c, "Leather")) {
                type = node_text(c);
            } else if (named(c, "LeftRight")) {
                double left = has_attribute(c, "LeftPiecesPerShoe") ? atof(attribute(c, "LeftPiecesPerShoe").c_str()) : 0;
                double right =
                    has_attribute(c, "RightPiecesPerShoe") ? atof(attribute(c, "RightPiecesPerShoe").c_str()) : 0;
                // Equal counts for left and right set parity, also when both are absent and count
                // as 0. One left and one right piece give true, two left and no right give false.
                parity = left == right;
            }
        }
        VScaledPart *scaled = add_scaled_part(model, name.c_str(), size, 1.0);
        VPart *part = scaled->parent;
        replace_member_string(&part->type, type.c_str());
        part->parity = parity;
        part->rotation[0] = point3d(dx, dy, 0);
        read_pattern(scaled, id.c_str(), context);
    }
    xmlXPathFreeContext(context);
    xmlFreeDoc(document);
    return true;
}

}  // namespace dravik
