#include "dxf_readers.h"

#include <glib.h>
#include <libxml/xpathInternals.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "dxf_selection.h"
#include "dxf_tree.h"
#include "dxfxml_names.h"
#include "shell.h"
#include "text_font.h"
#include "platform.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "prefs.h"
#endif

namespace {

const double kPi = 3.14159265358979323846;
// How far a sweep may miss a whole number of turns and still be one: the
// rounding of angles written with six significant digits or more.
const double kWholeTurnRounding = 1e-5;

const xmlChar *X(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// The lower-cased DXF type of an element ("_3dface" is "3dface").
std::string type_name(xmlNodePtr element)
{
    std::string name = dxfxml::dxfxml_type_name(element && element->name ? reinterpret_cast<const char *>(element->name) : "");
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return name;
}

double number_text(const char *text, double default_value);
bool read_number(const char *text, double *value);

// An integer group (flags, counts: a 16-bit integer in DXF): the attribute's
// number with its fraction cut off; default_value when the attribute is
// missing, is not a number or lies outside the group's range.  A number
// outside the range (an infinite one too) is also put in *refused when the
// caller asks, so that it can say what it did not use.
long integer_attr(xmlNodePtr e, const char *name, long default_value, std::optional<double> *refused = nullptr)
{
    if (!e)
        return static_cast<long>(getNumberAttr(e, name, static_cast<double>(default_value)));
    std::string scratch;
    double value = 0;
    if (!read_number(dxf_attribute_text(e, name, scratch), &value) || std::isnan(value))
        return default_value;
    if (!(value > -32769.0 && value < 32768.0)) {
        if (refused)
            *refused = value;
        return default_value;
    }
    return static_cast<long>(value);
}

// The counts of one entity read as integer groups; those outside the
// group's range are read as their default and noted, and the entity says so
// in one line (report): "Warning: SPLINE handle 2F: control point count
// 40000 out of range !", to the log and on standard error, since what it
// draws is not what the file asks for.
class entity_counts {
public:
    // The count `name` (default_value when absent or refused); `what` names
    // it in the line.
    long read(xmlNodePtr e, const char *name, const char *what, long default_value)
    {
        std::optional<double> value;
        long count = integer_attr(e, name, default_value, &value);
        if (value) {
            char text[64];
            snprintf(text, sizeof text, "%.15g", *value);
            refused_ += (refused_.empty() ? "" : ", ") + std::string(what) + " " + text;
        }
        return count;
    }
    // The line, when any count was refused; kind names the entity ("SPLINE").
    // Said the first time the entity is read in a document only.
    void report(xmlNodePtr e, const char *kind) const
    {
        if (refused_.empty() || !dxf_tree_first_notice(e))
            return;
        std::optional<std::string> handle = dxf_attribute(e, "entity-handle");
        std::string line = "Warning: " + std::string(kind) + (handle ? " handle " + *handle : " without a handle") +
                           ": " + refused_ + " out of range !\n";
        log_printf("%s", line.c_str());
        if (log_file != stderr)
            fputs(line.c_str(), stderr);
    }

private:
    std::string refused_;  // "columns 40000, rows 40000"
};

point3d attr_point(xmlNodePtr e, const char *x, const char *y, const char *z, const point3d &def = point3d(0, 0, 0))
{
    // The three texts in one walk of a compact tree's attributes.
    const char *names[3] = {x, y, z}, *texts[3];
    if (dxf_tree_attributes(e, names, 3, texts))
        return point3d(number_text(texts[0], def.x), number_text(texts[1], def.y), number_text(texts[2], def.z));
    return point3d(getNumberAttr(e, x, def.x), getNumberAttr(e, y, def.y), getNumberAttr(e, z, def.z));
}

point3d_array *chain_of(std::initializer_list<point3d> points, int kind)
{
    point3d_array *chain = new point3d_array(static_cast<int>(points.size()), kind);
    int i = 0;
    for (const point3d &p : points)
        chain->points[i++] = p;
    return chain;
}

// The element's attribute text, empty when absent.
std::string text_attr(xmlNodePtr e, const char *name)
{
    std::optional<std::string> value = dxf_attribute(e, name);
    return value ? *value : std::string();
}

col_list *wrap(point3d_array *chain)
{
    if (!chain)
        return nullptr;
    if (chain->count < 1) {
        delete chain;
        return nullptr;
    }
    col_list *list = new col_list(0);
    list->append(chain);
    return list;
}

// Rotates (x, y) counter-clockwise by the angle in degrees.
point3d rotated(const point3d &p, double degrees)
{
    double a = degrees * kPi / 180.0;
    double c = std::cos(a), s = std::sin(a);
    return point3d(p.x * c - p.y * s, p.x * s + p.y * c, p.z);
}

// The blocks being expanded, innermost last: the guard against a block
// that references itself.
std::vector<xmlNodePtr> &open_blocks()
{
    static std::vector<xmlNodePtr> blocks;
    return blocks;
}

// The blocks named name, looked up in the document's index when the
// context has one, else through XPath with the name passed as a variable.
std::vector<xmlNodePtr> find_blocks(xmlXPathContextPtr context, const std::string &name)
{
    if (const dxf_entity_index *index = dxf_index_of(context))
        return index->blocksNamed(name);
    std::vector<xmlNodePtr> found;
    if (!context)
        return found;
    const xmlChar *variable = X("quendal_dxf_block_name");
    xmlXPathRegisterVariable(context, variable, xmlXPathNewString(X(name.c_str())));
    xmlXPathObjectPtr result =
        dxf_xpath(context, "/dxf:file/dxf:section[@name=\"blocks\"]/dxf:block[@block-name=$quendal_dxf_block_name]");
    xmlXPathRegisterVariable(context, variable, nullptr);
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            found.push_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return found;
}

// Entities drawn in their object coordinate system, whose x flips with an
// extrusion direction of -z (the main program also flips the texts and
// what a block reference places).
bool uses_object_coordinates(std::string_view type, xmlNodePtr element)
{
    if (type == "arc" || type == "circle" || type == "solid" || type == "lwpolyline")
        return true;
#ifndef QUENDAL_IMPORTER_BUILD
    if (type == "text" || type == "mtext" || type == "insert")
        return true;
#endif
    if (type == "polyline") {
        // 3D polylines (8) and meshes (16, 64) are drawn in world coordinates.
        long flags = integer_attr(element, "flags", 0);
        return (flags & (8 | 16 | 64)) == 0;
    }
    return false;
}

void apply_extrusion(const std::string &type, xmlNodePtr element, point3d_array *chain)
{
    if (!chain || !uses_object_coordinates(type, element))
        return;
    double nz = getNumberAttr(element, "normal-z", 1) + 0 * getNumberAttr(element, "normal-x", 0) +
                0 * getNumberAttr(element, "normal-y", 0);
    if (nz <= -0.999999)
        for (int i = 0; i < chain->count; ++i)
            chain->points[i].x = -chain->points[i].x;
}

#ifndef QUENDAL_IMPORTER_BUILD
col_list *apply_extrusion(const std::string &type, xmlNodePtr element, col_list *chains)
{
    if (!chains)
        return chains;
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next)
        apply_extrusion(type, element, static_cast<point3d_array *>(node->data));
    return chains;
}
#endif

// Nested block references deeper than this are refused.
const size_t kMaxInsertDepth = 64;
// A block reference placing more points than this is refused.
const long long kMaxInsertPoints = 10000000;

// ---------------------------------------------------------------- text font

#ifndef QUENDAL_IMPORTER_BUILD
VTextFont *dxf_text_font = nullptr;
bool dxf_text_font_made = false;

VTextFont *text_font()
{
    if (!dxf_text_font_made) {
        dxf_text_font_made = true;
        const std::string wanted = prefs ? prefs->default_font : std::string();
        if (wanted.size() > 1) {
            GList *names = get_text_font_names();
            const char *chosen = names ? static_cast<const char *>(names->data) : nullptr;
            for (GList *n = names; n; n = n->next) {
                const char *name = static_cast<const char *>(n->data);
                if (name && strncmp(name, wanted.c_str(), wanted.size()) == 0) {
                    chosen = name;
                    break;
                }
            }
            dxf_text_font = new VTextFont(chosen);
        } else {
            dxf_text_font = new VGraphTextFont();
        }
    }
    if (!dxf_text_font || dxf_text_font->invalid) {
        log_printf("Error using DXF font.\n");
        return nullptr;
    }
    return dxf_text_font;
}
#else
VGraphTextFont *dxf_text_font = nullptr;

VTextFont *text_font()
{
    if (!dxf_text_font) {
        dxf_text_font = new VGraphTextFont(dxf_stroke_font_path());
        if (dxf_text_font->invalid)
            log_printf("Error using DXF font.\n");
    }
    return dxf_text_font->invalid ? nullptr : dxf_text_font;
}
#endif

}  // namespace

// ---------------------------------------------------------------- helpers

void dxf_free_text_records(col_list *records)
{
    if (!records)
        return;
    while (records->count > 0) {
        dxf_text_record *r = static_cast<dxf_text_record *>(records->removeNode(records->first));
        free(r->string);
        delete r;
    }
}

void dxf_free_chains(col_list *chains)
{
    if (!chains)
        return;
    while (chains->count > 0)
        delete static_cast<point3d_array *>(chains->removeNode(chains->first));
    delete chains;
}

double getNumberAttr(xmlNodePtr node, const char *name, double default_value)
{
    if (!node) {
        log_printf("Asserion node!=0 failed on getNumberAttr(0,%s) !\n", name ? name : "");
        return 0;
    }
    std::string scratch;
    return number_text(dxf_attribute_text(node, name, scratch), default_value);
}

namespace {

// Whether an attribute's text reads as a number (infinities and NaN
// included), and that number.
bool read_number(const char *text, double *value)
{
    if (!text)
        return false;
    // A plain decimal ("-12.5") the quick way, anything else as scanf reads it.
    const char *quick_end = nullptr;
    if (quendal::read_short_decimal(text, value, &quick_end) && *quick_end == '\0')
        return true;
    return sscanf(text, "%lf", value) == 1;
}

// The number an attribute's text gives (default_value for none, or for one
// that is not a finite number).
double number_text(const char *text, double default_value)
{
    double value = 0;
    if (!read_number(text, &value) || !std::isfinite(value))
        return default_value;
    return value;
}

}  // namespace

#ifdef QUENDAL_IMPORTER_BUILD
const char *dxf_stroke_font_path()
{
    static std::string path;
    path = quendal::root_path("data/ssfont.vmd");
    return path.c_str();
}

void dxf_add_text_record(xmlNodePtr element, col_list *records)
{
    if (!records || !element)
        return;
    std::optional<std::string> text = dxf_attribute(element, "string");
    if (!text || text->empty())
        return;
    dxf_text_record *r = new dxf_text_record;
    r->string = strdup(text->c_str());
    r->x = getNumberAttr(element, "x", 0);
    r->y = getNumberAttr(element, "y", 0);
    r->z = getNumberAttr(element, "z", 0);
    r->rotation = getNumberAttr(element, "rotation", 0);
    r->height = getNumberAttr(element, "height", 0);
    records->append(r);
}

double lines_height(col_list *chains)
{
    if (!chains || chains->count == 0)
        return 0;
    double top = -3.4028234663852886e38, bottom = 3.4028234663852886e38;
    col_node *node = chains->first;
    for (int i = 0; i < chains->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        point3d min(0, 0, 0), max(0, 0, 0);
        if (chain)
            bounding_box(chain->count, chain->points, min, max);
        if (max.y > top)
            top = max.y;
        if (min.y < bottom)
            bottom = min.y;
    }
    return top - bottom;
}
#endif

// ---------------------------------------------------------------- arcs

point3d_array *dxf_arc_points(const point3d &centre, const point3d &start, double ratio, double a0, double a1)
{
    double r = length3(start);
    if (r == 0 || !std::isfinite(r) || !std::isfinite(a0) || !std::isfinite(a1))
        return chain_of({centre}, 0);
    // A sweep that is a whole number of turns but for the rounding of the
    // written angles (an ellipse ending at 6.28318530718, 4e-13 past 2 pi)
    // is one full turn: bringing the end within a turn of the start would
    // leave only the rounding.  Angles written alike keep their zero sweep.
    const double raw_sweep = a1 - a0;
    if (raw_sweep != 0) {
        double turns = std::round(raw_sweep / (2 * kPi));
        if (turns != 0 && std::fabs(raw_sweep - turns * 2 * kPi) <= kWholeTurnRounding)
            a1 = a0 + 2 * kPi;
    }
    // Bring the angles within one turn of each other (whole turns at once,
    // so that a huge angle cannot make the loop run away).
    if (a1 < a0)
        a1 += std::ceil((a0 - a1) / (2 * kPi)) * 2 * kPi;
    while (a1 < a0)
        a1 += 2 * kPi;
    if (a1 > a0 + 2 * kPi)
        a0 += std::floor((a1 - a0) / (2 * kPi)) * 2 * kPi;
    while (a1 > a0 + 2 * kPi)
        a0 += 2 * kPi;
    double step = r < 20 ? 6.0 : r < 200 ? 3.0 : r < 2000 ? 0.5 : 0.1;
    step *= kPi / 180.0;
    double sweep = a1 - a0;
#ifndef QUENDAL_IMPORTER_BUILD
    if (4 * step > sweep)
        step = sweep / 4;
#endif
    point3d w(-start.y * ratio, start.x * ratio, 0);
    auto at = [&](double t) { return centre + std::cos(t) * start + std::sin(t) * w; };
    if (sweep <= 0 || step <= 0)
        return chain_of({at(a1)}, 0);
    point_buffer buffer;
    int i = 0;
    for (double t = a0; t < a1 - step / 4; t = a0 + (++i) * step)
        point_buffer_append(buffer, at(t));
    point_buffer_append(buffer, at(a1));
    point3d_array *chain = new point3d_array(0, 0);
    chain->count = buffer.count;
    chain->points = buffer.releaseFitted();
    return chain;
}

// ---------------------------------------------------------------- simple entities

point3d_array *dxf_read_point(xmlNodePtr e)
{
    return chain_of({attr_point(e, "x", "y", "z")}, DXF_KIND_POINT);
}

point3d_array *dxf_read_line(xmlNodePtr e)
{
    // Both ends in one walk of a compact tree's attributes: a drawing is
    // mostly lines.
    static const char *const names[6] = {"x", "y", "z", "x1", "y1", "z1"};
    const char *texts[6];
    if (dxf_tree_attributes(e, names, 6, texts))
        return chain_of({point3d(number_text(texts[0], 0), number_text(texts[1], 0), number_text(texts[2], 0)),
                         point3d(number_text(texts[3], 0), number_text(texts[4], 0), number_text(texts[5], 0))},
                        DXF_KIND_LINE);
    return chain_of({attr_point(e, "x", "y", "z"), attr_point(e, "x1", "y1", "z1")}, DXF_KIND_LINE);
}

point3d_array *dxf_read_xline(xmlNodePtr e)
{
    // The base point and the base point plus the direction.
    point3d base = attr_point(e, "x", "y", "z");
    return chain_of({base, base + attr_point(e, "direction-x", "direction-y", "direction-z")}, DXF_KIND_XLINE);
}

point3d_array *dxf_read_face(xmlNodePtr e)
{
    point3d p0 = attr_point(e, "x", "y", "z");
    point3d p1 = attr_point(e, "x1", "y1", "z1");
    point3d p2 = attr_point(e, "x2", "y2", "z2");
    point3d p3 = attr_point(e, "x3", "y3", "z3", p2);
    // A SOLID's corners go round in the order 1, 2, 4, 3.
    if (type_name(e) == "solid")
        return chain_of({p0, p1, p3, p2, p0}, DXF_KIND_FACE);
    return chain_of({p0, p1, p2, p3, p0}, DXF_KIND_FACE);
}

point3d_array *dxf_read_arc(xmlNodePtr e)
{
    point3d_array *chain = dxf_arc_points(attr_point(e, "center-x", "center-y", "center-z"),
                                          point3d(getNumberAttr(e, "radius", 0), 0, 0), 1,
                                          getNumberAttr(e, "start-angle", 0) * kPi / 180.0,
                                          getNumberAttr(e, "end-angle", 0) * kPi / 180.0);
    chain->kind = DXF_KIND_ARC;
    return chain;
}

point3d_array *dxf_read_circle(xmlNodePtr e)
{
    point3d_array *chain = dxf_arc_points(attr_point(e, "center-x", "center-y", "center-z"),
                                          point3d(getNumberAttr(e, "radius", 0), 0, 0), 1, 0, 2 * kPi);
    chain->kind = DXF_KIND_CIRCLE;
    return chain;
}

point3d_array *dxf_read_ellipse(xmlNodePtr e)
{
    double ratio = getNumberAttr(e, "axis-ratio", 0);
#ifndef QUENDAL_IMPORTER_BUILD
    // Drawn in world coordinates, but its parameter runs counter-clockwise
    // about the extrusion direction: seen from +z a -z ellipse runs the
    // other way.
    if (getNumberAttr(e, "normal-z", 1) <= -0.999999)
        ratio = -ratio;
#endif
    point3d_array *chain = dxf_arc_points(attr_point(e, "center-x", "center-y", "center-z"),
                                          attr_point(e, "major-axis-dx", "major-axis-dy", "major-axis-dz"),
                                          ratio, getNumberAttr(e, "start-angle", 0),
                                          getNumberAttr(e, "end-angle", 0));
    chain->kind = DXF_KIND_CIRCLE;
    return chain;
}

point3d_array *dxf_read_spline(xmlNodePtr e)
{
    entity_counts counts;
    long n = counts.read(e, "control-count", "control point count", 0);
    counts.report(e, "SPLINE");
    if (n < 1)
        return nullptr;
    point_buffer buffer;
    for (xmlNodePtr c = e->children; c && buffer.count < n; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && c->name && strcmp(reinterpret_cast<const char *>(c->name), "control") == 0)
            point_buffer_append(buffer, attr_point(c, "x", "y", "z"));
    }
    point3d_array *chain = new point3d_array(0, DXF_KIND_OTHER);
    chain->count = buffer.count;
    chain->points = buffer.releaseFitted();
    return chain;
}

point3d_array *dxf_read_polyline(xmlNodePtr e)
{
    std::vector<xmlNodePtr> vertices;
    for (xmlNodePtr c = e->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->name && strcmp(reinterpret_cast<const char *>(c->name), "vertex") == 0)
            vertices.push_back(c);
    if (vertices.empty())
        return nullptr;
    bool closed = (integer_attr(e, "flags", 0) & 1) != 0;
    point3d p0(0, 0, 0);
    double bulge = 0;
    if (closed) {
        p0 = attr_point(vertices.back(), "x", "y", "z");
        bulge = getNumberAttr(vertices.back(), "bulge", 0);
        if (bulge == 0)
            bulge = getNumberAttr(e, "bulge", 0);
    }
    point_buffer buffer;
    for (xmlNodePtr v : vertices) {
        point3d p1 = attr_point(v, "x", "y", "z");
        bool same = std::fabs(p0.x - p1.x) + std::fabs(p0.y - p1.y) + std::fabs(p0.z - p1.z) < 1e-6;
        if (std::fabs(bulge) < 0.001 || same) {
            point_buffer_append(buffer, p1);
        } else {
            double q = (1 - bulge * bulge) / (2 * bulge);
            point3d h = (p0 - p1) / 2;
            point3d m((p0.x + p1.x) / 2 + q * h.y, (p0.y + p1.y) / 2 - q * h.x, (p0.z + p1.z) / 2);
            double sweep = 4 * std::atan(std::fabs(bulge));
            if (bulge > 0) {
                point3d_array *arc = dxf_arc_points(m, p0 - m, 1, 0, sweep);
                for (int i = 1; i < arc->count; ++i)
                    point_buffer_append(buffer, arc->points[i]);
                delete arc;
            } else {
                point3d_array *arc = dxf_arc_points(m, p1 - m, 1, 0, sweep);
                for (int i = arc->count - 2; i >= 0; --i)
                    point_buffer_append(buffer, arc->points[i]);
                delete arc;
            }
        }
        bulge = getNumberAttr(v, "bulge", 0);
        p0 = p1;
    }
    if (closed && buffer.count > 0) {
        point3d first = buffer.points[0];
        point_buffer_append(buffer, first);
    }
    point3d_array *chain = new point3d_array(0, DXF_KIND_POLYLINE);
    chain->count = buffer.count;
    chain->points = buffer.releaseFitted();
    return chain;
}

// ---------------------------------------------------------------- texts

col_list *dxf_read_text(xmlNodePtr e)
{
    std::string text = text_attr(e, "string");
    if (text.empty())
        return nullptr;
    VTextFont *font = text_font();
    if (!font)
        return nullptr;
    col_list *outline = font->textOutlines(text.c_str());
#ifndef QUENDAL_IMPORTER_BUILD
    double font_height = font->height();
#else
    double font_height = lines_height(outline);
#endif
    double height = getNumberAttr(e, "height", 0);
    double s = font_height > 1e-6 ? height / font_height : 1;
    double rotation = getNumberAttr(e, "rotation", 0);
    point3d origin = attr_point(e, "x", "y", "z");
    col_node *node = outline->first;
    for (int i = 0; i < outline->count; ++i, node = node->next) {
        point3d_array *chain = static_cast<point3d_array *>(node->data);
        for (int k = 0; k < chain->count; ++k) {
            point3d &p = chain->points[k];
            p = rotated(point3d(s * p.x, s * p.y, p.z), rotation) + origin;
        }
        chain->kind = DXF_KIND_TEXT;
    }
    return outline;
}

namespace {

void add_text_record(col_list *list, xmlNodePtr e)
{
    if (!e || e->type != XML_ELEMENT_NODE)
        return;
    std::string type = type_name(e);
    if (type != "text" && type != "mtext")
        return;
    std::string text = text_attr(e, "string");
    if (text.empty())
        return;
    dxf_text_record *r = new dxf_text_record;
    r->x = getNumberAttr(e, "x", 0);
    r->y = getNumberAttr(e, "y", 0);
    r->z = getNumberAttr(e, "z", 0);
    r->string = strdup(text.c_str());
#ifdef QUENDAL_IMPORTER_BUILD
    r->rotation = getNumberAttr(e, "rotation", 0);
    r->height = getNumberAttr(e, "height", 0);
#endif
    list->append(r);
}

}  // namespace

col_list *dxf_read_texts(col_list *list, xmlXPathContextPtr context, const char *expression)
{
    if (!list || !context || !expression)
        return list;
    xmlXPathObjectPtr result = dxf_xpath(context, expression);
    if (result && result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            add_text_record(list, result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    return list;
}

col_list *dxf_read_text_nodes(col_list *list, const std::vector<xmlNodePtr> &nodes)
{
    if (!list)
        return list;
    for (xmlNodePtr e : nodes)
        add_text_record(list, e);
    return list;
}

// ---------------------------------------------------------------- block references

#ifdef QUENDAL_IMPORTER_BUILD
col_list *dxf_read_insert(xmlXPathContextPtr context, xmlNodePtr e, bool texts, col_list *records)
#else
col_list *dxf_read_insert(xmlXPathContextPtr context, xmlNodePtr e, bool texts)
#endif
{
    std::optional<std::string> name = dxf_attribute(e, "block-name");
    if (!name) {
        log_printf("Error: Insert without a block name !\n");
        return nullptr;
    }
    std::vector<xmlNodePtr> blocks = find_blocks(context, *name);
    if (blocks.size() != 1) {
        log_printf("ERROR: Cannot find block definition '%s'\n", name->c_str());
        return nullptr;
    }
    xmlNodePtr block = blocks[0];
    std::vector<xmlNodePtr> &open = open_blocks();
    if (open.size() >= kMaxInsertDepth) {
        log_printf("Error: Recursive insert of block '%s' !\n", name->c_str());
        return nullptr;
    }
    for (xmlNodePtr b : open) {
        if (b == block) {
            log_printf("ERROR: Recursive block reference '%s'\n", name->c_str());
            return nullptr;
        }
    }
    // A count outside its range is read as none given: one copy.
    entity_counts counts;
    long columns = std::max(counts.read(e, "columns", "columns", 1), 0L);
    long rows = std::max(counts.read(e, "rows", "rows", 1), 0L);
    counts.report(e, "INSERT");
    if (columns * rows > 100000) {
        log_printf("Error: Insert of '%s' with %ld x %ld copies refused !\n", name->c_str(), columns, rows);
        return nullptr;
    }

    point3d base = attr_point(block, "base-x", "base-y", "base-z");
    col_list chains(0);
    open.push_back(block);
    for (xmlNodePtr child = block->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
#ifdef QUENDAL_IMPORTER_BUILD
        col_list *read = dxf_read_entity(context, child, texts, records);
#else
        col_list *read = dxf_read_entity(context, child, texts);
#endif
        if (read) {
            chains.takeAll(read);
            delete read;
        }
    }
    open.pop_back();

    long long block_points = 0;
    col_node *counted = chains.first;
    for (int k = 0; k < chains.count; ++k, counted = counted->next)
        block_points += static_cast<point3d_array *>(counted->data)->count;
    if (block_points * columns * rows > kMaxInsertPoints) {
        log_printf("Error: Insert of block '%s' places %lld points: skipped !\n", name->c_str(),
                   block_points * columns * rows);
        while (chains.count > 0)
            delete static_cast<point3d_array *>(chains.removeNode(chains.first));
        return nullptr;
    }

    point3d position = attr_point(e, "x", "y", "z");
    point3d scale = attr_point(e, "scale-x", "scale-y", "scale-z", point3d(1, 1, 1));
    double column_spacing = getNumberAttr(e, "column-spacing", 0);
    double row_spacing = getNumberAttr(e, "row-spacing", 0);
    double rotation = getNumberAttr(e, "rotation", 0);
    col_list *result = new col_list(0);
    for (long i = 0; i < rows; ++i) {
        for (long j = 0; j < columns; ++j) {
            // The grid turns with the insert.
            point3d offset = rotated(point3d(j * column_spacing, i * row_spacing, 0), rotation) + position;
            col_node *node = chains.first;
            for (int k = 0; k < chains.count; ++k, node = node->next) {
                point3d_array *source = static_cast<point3d_array *>(node->data);
                point3d_array *copy = new point3d_array(source->count, source->points, DXF_KIND_OTHER);
                for (int m = 0; m < copy->count; ++m) {
                    point3d d = copy->points[m] - base;
                    d = point3d(d.x * scale.x, d.y * scale.y, d.z * scale.z);
                    copy->points[m] = rotated(d, rotation) + offset;
                }
                result->append(copy);
            }
        }
    }
    while (chains.count > 0)
        delete static_cast<point3d_array *>(chains.removeNode(chains.first));
    if (result->count == 0) {
        delete result;
        return nullptr;
    }
    return result;
}

// ---------------------------------------------------------------- dispatcher

bool dxf_is_insert(xmlNodePtr element)
{
    return element && element->type == XML_ELEMENT_NODE && type_name(element) == "insert";
}

#ifdef QUENDAL_IMPORTER_BUILD
col_list *dxf_read_entity(xmlXPathContextPtr context, xmlNodePtr e, bool texts, col_list *records)
#else
col_list *dxf_read_entity(xmlXPathContextPtr context, xmlNodePtr e, bool texts)
#endif
{
    if (!e || e->type != XML_ELEMENT_NODE)
        return nullptr;
    std::string type = type_name(e);
    // Compared as views: the length first, then the characters, inline.
    const std::string_view t(type);
    if (t == "insert") {
#ifdef QUENDAL_IMPORTER_BUILD
        return dxf_read_insert(context, e, texts, records);
#else
        return apply_extrusion(type, e, dxf_read_insert(context, e, texts));
#endif
    }
    if (t == "text" || t == "mtext") {
#ifdef QUENDAL_IMPORTER_BUILD
        dxf_add_text_record(e, records);
        return texts ? dxf_read_text(e) : nullptr;
#else
        return texts ? apply_extrusion(type, e, dxf_read_text(e)) : nullptr;
#endif
    }
    point3d_array *chain = nullptr;
    if (t == "polyline" || t == "lwpolyline")
        chain = dxf_read_polyline(e);
    else if (t == "line")
        chain = dxf_read_line(e);
    else if (t == "spline")
        chain = dxf_read_spline(e);
    else if (t == "arc")
        chain = dxf_read_arc(e);
    else if (t == "circle")
        chain = dxf_read_circle(e);
    else if (t == "ellipse")
        chain = dxf_read_ellipse(e);
    else if (t == "point")
        chain = dxf_read_point(e);
    else if (t == "3dface" || t == "solid")
        chain = dxf_read_face(e);
    else if (t == "xline" || t == "ray")
        chain = dxf_read_xline(e);
    else {
        log_printf("Warning: DXF entity not supported: %s !\n", reinterpret_cast<const char *>(e->name));
        return nullptr;
    }
    apply_extrusion(type, e, chain);
    return wrap(chain);
}
