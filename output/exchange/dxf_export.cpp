/*
 * Writes a model as ASCII DXF, streaming each group to the output while walking its parts, sizes
 * and lines. One call to write opens the stream and produces the header, tables, blocks and
 * entities in that order. The base class handles geometry and layout and calls the derived classes
 * for layer tables, entity headers, texts and raw block names. Each block leaves a placement
 * behind, and the entities section turns these into INSERTs, so blocks must be written first. The
 * group helpers print to the stream without testing it, so they may run only while write has it
 * open.
 */
#include "dxf_export.h"

#include <glib.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "model.h"
#include "output_files.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

const char kNotice[] = "Pattern drawing exported by korvel";

// The comparison key for block and layer names, so that names differing only in letter case count
// as the same. The cast to unsigned char matters because toupper is undefined for negative values,
// which bytes above 0x7F can be.
std::string upper(const std::string &text)
{
    std::string out = text;
    for (char &c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A size as "%lg" would print it, with a decimal point in every locale.
std::string size_text(double size)
{
    // Six significant digits survive: 12.5 stays "12.5", 0.1234567 becomes "0.123457" and 1234567
    // becomes "1.23457e+06".
    char buffer[G_ASCII_DTOSTR_BUF_SIZE];
    g_ascii_formatd(buffer, sizeof buffer, "%g", size);
    return buffer;
}

// The result points into the part itself or at an empty literal, so it must not be freed or kept
// beyond the part.
const char *part_name(VScaledPart *spart)
{
    return spart && spart->parent && spart->parent->name ? spart->parent->name : "";
}

// The largest object id the file will carry as a handle.
int largest_id(VModel *model)
{
    // The model's own id counts because its reference text carries it as a handle. Part ids are
    // left out, since no handle is written from one.
    int largest = model->id;
    col_node *p = model->parts.first;
    for (int i = 0; i < model->parts.count && p; ++i, p = p->next) {
        auto *part = static_cast<VPart *>(p->data);
        if (!part)
            continue;
        col_node *s = part->scaled.first;
        for (int j = 0; j < part->scaled.count && s; ++j, s = s->next) {
            auto *spart = static_cast<VScaledPart *>(s->data);
            if (!spart)
                continue;
            largest = std::max(largest, spart->id);
            col_node *l = spart->lines.first;
            for (int k = 0; k < spart->lines.count && l; ++k, l = l->next)
                if (l->data)
                    largest = std::max(largest, static_cast<VPolyline *>(l->data)->id);
        }
    }
    return largest;
}

// Null entries are kept, so callers test each pointer. The cast is unchecked: the list must really
// hold objects of type T.
template <typename T>
std::vector<T *> items_of(const col_list &list)
{
    std::vector<T *> out;
    col_node *node = list.first;
    for (int i = 0; i < list.count && node; ++i, node = node->next)
        out.push_back(static_cast<T *>(node->data));
    return out;
}

}  // namespace

// Decodes one character at a time and writes one byte for it. For example C3 A9 gives 0x03, then
// (0x03 << 6) | 0x29 = 0xE9, a single Latin-1 byte, while E2 82 AC gives 0x20AC, which is above
// 0xFF and becomes '?'.
std::string dxf_latin1_text(const char *utf8)
{
    std::string out;
    if (!utf8)
        return out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(utf8);
    while (*p) {
        unsigned cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            out += '?';
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= extra; ++i) {
            // The terminating zero is no continuation byte either, so a sequence cut off at the
            // end of the text stops here and nothing behind the terminator is read.
            if ((p[i] & 0xC0) != 0x80)
                break;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        if (i <= extra) {  // a broken sequence: one '?' for its first byte
            out += '?';
            // Only the first byte is consumed and the next one is examined afresh, so C3 41 gives
            // "?A" and the letter is not lost.
            ++p;
            continue;
        }
        p += 1 + extra;
        // Tested on the decoded value. A line break let through would end the group's value early
        // and make the reader take the rest as a new group code.
        bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        if (control || cp > 0xFF)
            out += '?';
        else
            out += static_cast<char>(cp);
    }
    return out;
}

std::string dxf_layer_name(const char *utf8)
{
    // Conversion comes first so that the '?' it puts in for unsuitable characters is replaced
    // below as well.
    std::string out = dxf_latin1_text(utf8);
    for (char &c : out)
        if (std::strchr("<>/\\\":;?*|=`", c))
            c = '_';
    return out;
}

// Model lengths count as millimetres: 50.8 is written as 2 in inches and as 5.08 in centimetres.
double dxf_export_unit_factor(int units)
{
    if (units == 3)
        return 1 / 25.4;
    if (units == 2)
        return 0.1;
    return 1.0;
}

// ---------------------------------------------------------------- VDXFExporter

VDXFExporter::VDXFExporter() : output(nullptr), unit_factor(1.0), selection(nullptr) {}

// The stream needs no closing here, because write closes it and clears the pointer before it
// returns.
VDXFExporter::~VDXFExporter()
{
    delete selection;
}

void VDXFExporter::setSelection(const col_list *sizes)
{
    // The old copy is deleted before the new one is made, so the argument must not be the
    // exporter's own selection.
    delete selection;
    selection = nullptr;
    if (sizes && sizes->count > 0) {
        selection = new col_list(0);
        selection->appendList(sizes);
    }
}

// Code 8 with the text "14" comes out as "   8", CR LF, "14", CR LF. The text must not contain
// line breaks, as the format has no way to quote them.
void VDXFExporter::group(int code, const char *text)
{
    fprintf(output, "%4d\r\n%s\r\n", code, text ? text : "");
}

// Whole values print without a decimal point, so integer groups such as 62 and 70 can go through
// here too.
void VDXFExporter::number(int code, double value)
{
    fprintf(output, "%4d\r\n%s\r\n", code, size_text(value).c_str());
}

void VDXFExporter::handle(int code, int id)
{
    fprintf(output, "%4d\r\n%X\r\n", code, static_cast<unsigned>(id));
}

// Scaling happens here, so callers pass model coordinates and must not multiply them beforehand.
void VDXFExporter::writePoint(const point3d &p)
{
    number(10, p.x * unit_factor);
    number(20, p.y * unit_factor);
    if (p.z * unit_factor != 0)
        number(30, p.z * unit_factor);
}

void VDXFExporter::writeLinePoints(const point3d &p, const point3d &q)
{
    writePoint(p);
    number(11, q.x * unit_factor);
    number(21, q.y * unit_factor);
    // Each end's z is tested on its own, so a line may carry group 31 without group 30.
    if (q.z * unit_factor != 0)
        number(31, q.z * unit_factor);
}

// A zero vector stands for "no direction"; callers check for a tiny length before they divide by
// it or take its angle.
point3d VDXFExporter::direction(VScaledPart *spart)
{
    if (!spart || !spart->parent)
        return point3d(0, 0, 0);
    return spart->parent->rotation[0];
}

double VDXFExporter::textAngle(VScaledPart *spart)
{
    point3d d = direction(spart);
    if (std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < 1e-6)
        return 0;
    // The result lies between -180 and 180: a direction of (0, 1) gives 90. A vector along z alone
    // passes the test above and still gives 0.
    return std::atan2(d.y, d.x) * 180 / M_PI;
}

// Tries suffixes until the upper-cased name is new. If "Front_38" exists, "FRONT_38" becomes
// "FRONT_38_2"; if that is taken too, "FRONT_38_3". The set lasts for one file, as write empties
// it at the start.
std::string VDXFExporter::uniqueBlockName(const std::string &cleaned)
{
    std::string name = cleaned;
    for (int n = 2; used_block_names.count(upper(name)); ++n)
        name = cleaned + "_" + std::to_string(n);
    used_block_names.insert(upper(name));
    return name;
}

void VDXFExporter::writePolyline(VScaledPart *spart, VPolyline *line)
{
    double radius = 0;
    point3d centre;
    double tolerance = prefs ? prefs->filter_dist : 0;
    // Outlines skip the circle test and so keep their points even when they are round. Other lines
    // become a CIRCLE when they fit within the tolerance, which is 0 without preferences.
    if (!(line->flags & LINE_OUTLINE) && line->fitCircle(tolerance, radius, centre)) {
        group(0, "CIRCLE");
        writeEntityHeader(spart, line);
        writePoint(centre);
        number(40, radius * unit_factor);
        return;
    }
    int n = line->points ? line->npts : 0;
    if (n <= 0)
        return;
    if (n == 1) {
        group(0, "POINT");
        writeEntityHeader(spart, line);
        writePoint(line->points[0]);
        return;
    }
    if (n == 2) {
        group(0, "LINE");
        writeEntityHeader(spart, line);
        writeLinePoints(line->points[0], line->points[1]);
        return;
    }
    group(0, "POLYLINE");
    // The layer is kept because each VERTEX repeats it, which leaves the vertices on the same
    // layer as their polyline.
    std::string layer = writeEntityHeader(spart, line);
    number(70, line->isClosed() ? 1 : 0);
    number(66, n);
    for (int i = 0; i < n; ++i) {
        group(0, "VERTEX");
        group(8, layer);
        writePoint(line->points[i]);
    }
    group(0, "SEQEND");
}

void VDXFExporter::writeBlock(VScaledPart *spart, double x, double y)
{
    if (!spart || !spart->parent)
        return;
    // Each character (of the UTF-8 text) that is not an ASCII letter or
    // digit and not ';' becomes '_'.
    std::string name;
    // Works on UTF-8 bytes: the first byte of a longer character becomes '_' and its continuation
    // bytes are dropped. "Ärmel 2_38.5" thus becomes "_rmel_2_38_5".
    for (char c : blockName(spart)) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u & 0xC0) == 0x80)
            continue;  // the rest of a character already replaced
        name += (u < 0x80 && std::isalnum(u)) || c == ';' ? c : '_';
    }
    // Must follow the cleaning, which can make different names equal: "A B" and "A-B" both turn
    // into "A_B".
    name = uniqueBlockName(name);

    point3d lo, hi;
    spart->bounds(lo, hi);
    point3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);

    group(0, "BLOCK");
    group(2, name);
    group(3, name);
    handle(5, spart->id);
    // The base point is the lower left corner of the size's bounds. The lines keep their model
    // coordinates, and the INSERT moves this corner to its place in the layout.
    number(10, lo.x * unit_factor);
    number(20, lo.y * unit_factor);
    number(70, 0);

    point3d d = direction(spart);
    double length = std::hypot(d.x, d.y);
    // Draws the part's direction as a line of one model unit from the centre of the bounds. With d
    // = (3, 4, 0) the length is 5 and the end lies at c + (0.6, 0.8). The test keeps the division
    // away from zero.
    if (length > 1e-6) {
        group(0, "LINE");
        group(8, "14");
        number(62, 6);
        writePoint(c);
        number(11, (c.x + d.x / length) * unit_factor);
        number(21, (c.y + d.y / length) * unit_factor);
        double z = (c.z + d.z / length) * unit_factor;
        if (z != 0)
            number(31, z);
    }
    writeTexts(spart);
    bool all = prefs && prefs->export_notool;
    // Lines without a tool are left out unless the preference export_notool asks for them.
    for (VPolyline *line : items_of<VPolyline>(spart->lines))
        if (line && (all || line->tool() != 0))
            writePolyline(spart, line);
    group(0, "ENDBLK");
    // Position is stored unscaled; write applies the unit factor when it emits the INSERT.
    placements.push_back({x, y, name});
}

bool VDXFExporter::write(const char *file_name, VModel *model)
{
    if (!file_name || !model)
        return false;
    bool to_stdout = std::strcmp(file_name, "-") == 0;
    output = to_stdout ? standard_output_stream() : open_output_stream(file_name);
    if (!output)
        return false;
    // Clears what an earlier run left, so that one exporter can write several files without stale
    // INSERTs or needless name suffixes.
    placements.clear();
    used_block_names.clear();
    const double u = unit_factor;

    // HEADER
    group(0, "SECTION");
    group(2, "HEADER");
    group(9, "$ACADVER");
    group(1, "AC1006");
    group(9, "$INSBASE");
    number(10, 0);
    number(20, 0);
    number(30, 0);
    // Handles a reader gives the entities written without one start above
    // every handle written, so that none is taken twice.
    group(9, "$HANDSEED");
    handle(5, largest_id(model) + 1);
    // These limits are fixed and not measured from the model: -10 to 10000 millimetres, which in
    // inches is about -0.3937 to 393.701.
    for (const char *name : {"$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX"}) {
        bool min = std::strstr(name, "MIN") != nullptr;
        group(9, name);
        number(10, (min ? -10 : 10000) * u);
        number(20, (min ? -10 : 10000) * u);
    }
    group(0, "ENDSEC");

    // TABLES
    group(0, "SECTION");
    group(2, "TABLES");
    group(0, "TABLE");
    group(2, "LTYPE");
    number(70, 1);
    group(0, "LTYPE");
    group(2, "CONTINUOUS");
    number(70, 0);
    group(3, "Solid line");
    number(72, 65);
    number(73, 0);
    number(40, 0);
    group(0, "ENDTAB");
    writeLayerTable(&model->parts);
    group(0, "ENDSEC");

    // BLOCKS, laid out part by part in rows.
    group(0, "SECTION");
    group(2, "BLOCKS");
    double y = 0;
    for (VPart *part : items_of<VPart>(model->parts)) {
        if (!part)
            continue;
        double x = 0, row = 0;
        bool wrote = false;
        for (VScaledPart *spart : items_of<VScaledPart>(part->scaled)) {
            if (!spart || (selection && selection->indexOf(spart) < 0))
                continue;
            // writeBlock would write nothing for such a size, so skipping it here keeps an empty
            // gap out of the row.
            if (!spart->parent)
                continue;
            writeBlock(spart, x, y);
            point3d lo, hi;
            spart->bounds(lo, hi);
            // Sizes stand side by side with a gap of 1: widths 200 and 150 put the blocks at x 0
            // and 201. If the tallest is 300 high, the next part's row starts 301 further up. A
            // part with nothing written takes no row.
            x += hi.x - lo.x + 1;
            row = std::max(row, hi.y - lo.y);
            wrote = true;
        }
        if (wrote)
            y += row + 1;
    }
    group(0, "ENDSEC");

    // ENTITIES
    group(0, "SECTION");
    group(2, "ENTITIES");
    group(0, "TEXT");
    group(1, kNotice);
    group(8, "0");
    number(40, 10 * u);
    number(10, 0);
    number(20, -10 * u);
    group(0, "TEXT");
    group(1, dxf_latin1_text(model->reference));
    handle(5, model->id);
    group(8, "0");
    number(40, 10 * u);
    number(10, 0);
    // After the loop y lies just above the last row, so the reference stands over the drawing
    // while the notice stands below it.
    number(20, y * u);
    for (const dxf_block_placement &p : placements) {
        group(0, "INSERT");
        group(2, p.name);
        group(8, "0");
        number(10, p.x * u);
        number(20, p.y * u);
    }
    group(0, "ENDSEC");
    group(0, "EOF");

    // Buffered data may fail only when flushed, so the result of closing counts too. The call
    // stands before && so that it runs even after an earlier error. Standard output is flushed but
    // left open.
    bool ok = !ferror(output);
    if (to_stdout)
        ok = fflush(output) == 0 && ok;
    else
        ok = fclose(output) == 0 && ok;
    output = nullptr;
    return ok;
}

// ---------------------------------------------------------------- AAMA

void VDXF_AAMA_Exporter::writeTexts(VScaledPart *spart)
{
    // Both texts depend on preferences and share one reference point. The name is placed 5 units
    // above the size along y, whatever the text angle is.
    point3d p;
    spart->refTextPoint(p, false);
    double angle = textAngle(spart);
    if (prefs && prefs->draw_grading_sizes) {
        group(0, "TEXT");
        group(1, size_text(spart->size));
        group(8, "14");
        number(62, 5);
        writePoint(p);
        number(40, 3 * unit_factor);
        number(50, angle);
    }
    if (prefs && prefs->draw_part_names) {
        group(0, "TEXT");
        group(1, dxf_latin1_text(part_name(spart)));
        group(8, "14");
        number(62, 5);
        writePoint(point3d(p.x, p.y + 5, p.z));
        number(40, 3 * unit_factor);
        number(50, angle);
    }
}

std::string VDXF_AAMA_Exporter::writeEntityHeader(VScaledPart *spart, VPolyline *line)
{
    int tool = line->tool();
    // Layer and colour are chosen separately: a tool 5 line that is not cuttable goes to layer 11
    // but gets colour 5, because the tool is tested before the layer. Any layer name returned here
    // must also appear in writeLayerTable.
    const char *layer = tool == 1 && line->layer == LINE_NOT_CUTTABLE ? "1" : tool == 2 ? "8" : "11";
    int colour = tool == 2 ? 2 : tool == 5 ? 5 : line->layer == LINE_NOT_CUTTABLE ? 1 : line->layer + 3;
    handle(5, line->id);
    group(8, layer);
    number(62, colour);
    return layer;
}

void VDXF_AAMA_Exporter::writeLayerTable(col_list *parts)
{
    group(0, "TABLE");
    group(2, "LAYER");
    number(70, 5);
    // The count in group 70 and the loop bound must both match this array.
    const char *names[] = {"0", "1", "8", "11", "14"};
    for (int i = 0; i < 5; ++i) {
        group(0, "LAYER");
        group(2, names[i]);
        number(70, 0);
        number(62, i + 1);
        group(6, "CONTINUOUS");
    }
    group(0, "ENDTAB");
}

std::string VDXF_AAMA_Exporter::blockName(VScaledPart *spart)
{
    // Semicolons in the part name give way so that a ';' in the result can only be the separator
    // before the size. With the environment variable set, even to nothing, "A;B" in size 38 gives
    // "A:B;38", which writeBlock cleans to "A_B;38".
    std::string name = part_name(spart);
    for (char &c : name)
        if (c == ';')
            c = ':';
    return name + (getenv("EXPORT_DXF_SEMICOLUMN") ? ";" : "_") + size_text(spart->size);
}

std::string VDXF_AAMA_Exporter::insertLayer(VScaledPart *)
{
    return "0";
}

// ---------------------------------------------------------------- CheapCAD

void VDXF_CheapCAD_Exporter::writeTexts(VScaledPart *spart)
{
    // Unlike the AAMA scheme, size and name are written whatever the preferences say, on the layer
    // of the part.
    point3d p;
    spart->refTextPoint(p, false);
    double angle = textAngle(spart);
    std::string layer = dxf_layer_name(part_name(spart));
    group(0, "TEXT");
    group(1, size_text(spart->size));
    group(8, layer);
    writePoint(p);
    number(40, 3 * unit_factor);
    number(50, angle);
    group(0, "TEXT");
    group(1, dxf_latin1_text(part_name(spart)));
    group(8, layer);
    writePoint(point3d(p.x, p.y + 5, p.z));
    number(40, 3 * unit_factor);
    number(50, angle);
}

std::string VDXF_CheapCAD_Exporter::writeEntityHeader(VScaledPart *spart, VPolyline *line)
{
    int tool = line->tool();
    // The colour is the tool number itself. Lines with tool 0 arrive here only when export_notool
    // is on, and they share the layer AUX.
    std::string layer = tool != 0 ? dxf_layer_name(part_name(spart)) : std::string("AUX");
    handle(5, line->id);
    group(6, "CONTINUOUS");
    group(8, layer);
    number(62, tool);
    return layer;
}

void VDXF_CheapCAD_Exporter::writeLayerTable(col_list *parts)
{
    std::vector<VPart *> list = items_of<VPart>(*parts);
    group(0, "TABLE");
    group(2, "LAYER");
    // An upper limit: the parts plus "0" and "AUX". Three parts of which two share a name announce
    // 5 layers and list 4.
    number(70, static_cast<double>(list.size()) + 2);
    std::vector<std::string> names{"0"};
    for (VPart *part : list)
        names.push_back(dxf_layer_name(part && part->name ? part->name : ""));
    names.push_back("AUX");
    // A layer is listed once, however many parts share its name.
    std::set<std::string> listed;
    for (const std::string &name : names) {
        // Compared in upper case, so a part named "aux" shares the entry of AUX. The first
        // spelling is the one listed.
        if (!listed.insert(upper(name)).second)
            continue;
        group(0, "LAYER");
        group(2, name);
        number(70, 0);
        number(62, 1);
        group(6, "CONTINUOUS");
    }
    group(0, "ENDTAB");
}

std::string VDXF_CheapCAD_Exporter::blockName(VScaledPart *spart)
{
    std::string name = std::string(part_name(spart)) + (getenv("EXPORT_DXF_SEMICOLUMN") ? ";" : "_") +
                       size_text(spart->size);
    for (char &c : name)
        if (c == ';')
            c = ':';
    return name;
}

std::string VDXF_CheapCAD_Exporter::insertLayer(VScaledPart *spart)
{
    return dxf_layer_name(part_name(spart));
}
