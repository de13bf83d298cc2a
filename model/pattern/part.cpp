/*
 * Saves, loads, copies and orders parts, their graded sizes and the lines of those sizes. On
 * reading, load leaves ids in the lists, restorePointers swaps them for objects and drops unknown
 * or repeated ones, and afterRestore, which follows those pointers, settles parents and removes
 * lines without points. Saving works on the live objects: it can turn clockwise closed lines round
 * and reorder lists before writing them. Parts delete their sizes and sizes their lines, so
 * nothing may be listed by two owners or twice by one.
 */
#include "part.h"

#include <vector>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "shell.h"
#include "stored_counts.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "prefs.h"
#endif

storableClass VPart::record("part", VPart::create);
storableClass VScaledPart::record("scaledpart", VScaledPart::create);

// ---------------------------------------------------------------- helpers

namespace {

char *copy_text(const char *text)
{
    return text ? strdup(text) : nullptr;
}

// The copy is made before the old text is freed, so a field may be given its own text. A null text
// clears the field.
void replace_text(char *&field, const char *text)
{
    char *copy = copy_text(text);
    free(field);
    field = copy;
}

// Reads a string key into an owned text when present.
void load_text(storable_attr_list *list, const char *key, char *&field)
{
    const char *text = nullptr;
    // Without the key the field keeps the text it had.
    if (list->getString(key, text))
        replace_text(field, text);
}

// The sign of (difference * scale) truncated toward zero: 0 when the
// scaled difference is below 1 in size.  Compared as doubles, so that no
// difference overflows an integer.
int truncated_sign(double difference, double scale)
{
    // With scale 100, sizes 38 and 38.5 give -50 and so -1, while 38 and 38.005 give -0.5 and
    // count as equal. Such equality does not carry over: 38 equals 38.006 and that equals 38.012,
    // yet 38 and 38.012 differ. The result of a sort therefore depends on its exact steps.
    double d = difference * scale;
    if (d >= 1)
        return 1;
    if (d <= -1)
        return -1;
    return 0;
}

// Resolves the ids that load left in a list of pointers: an entry that names
// no object of class T, or an object already listed, is removed after the
// message (with the owner's document id).
template <class T> void resolve_list(col_list &list, const char *message, long id)
{
    // The lists resolved here own their objects, and an object listed twice would be deleted
    // twice.
    std::unordered_set<void *> seen;
    col_node *node = list.first;
    // Count and next node are read before any removal, since removeNode alters both the count and
    // the links.
    int n = list.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        T *target = static_cast<T *>(node->data);
        // The order matters: only an entry that resolved to an object is entered in the set.
        if (storable::resolvePointer(&target) && seen.insert(target).second) {
            node->data = target;
        } else {
            // The message is itself the printf format, so it must contain exactly one %ld for the
            // id.
            log_printf(message, id);
            list.removeNode(node);
        }
        node = next;
    }
    list.cursor = list.first;
}

}  // namespace

double line_area(VPolyline *line)
{
    if (!line || !line->countsAsClosed())
        return 0;
    double a = signed_area(line->npts, line->points);
    // A clockwise 10 by 20 rectangle measures -200, is reversed and returns 200. Later calls find
    // it positive and leave it alone, but a caller holding point indexes must expect the first
    // call to change their order.
    if (a < 0) {
        line->reverse();
        a = -a;
    }
    return a;
}

int compare_scaled_parts_by_size(const void *a, const void *b)
{
    const VScaledPart *sa = static_cast<const VScaledPart *>(a);
    const VScaledPart *sb = static_cast<const VScaledPart *>(b);
    // Sizes are compared in hundredths, by their difference and not by rounding each one.
    return truncated_sign(sa->size - sb->size, 100);
}

int compare_lines_by_area(const void *a, const void *b)
{
    // The const is cast away because measuring may reverse the line.
    VPolyline *la = static_cast<VPolyline *>(const_cast<void *>(a));
    VPolyline *lb = static_cast<VPolyline *>(const_cast<void *>(b));
    double area_a = line_area(la);
    double area_b = line_area(lb);
    // The second area minus the first gives descending order: 500 against 200 yields a negative
    // result, so 500 comes first.
    return truncated_sign(area_b - area_a, 1024);
}

void sort_lines_by_area(col_list &lines)
{
    // A single line is not measured here, so it also keeps its direction.
    if (lines.count < 2) {
        lines.cursor = lines.first;
        return;
    }
    struct measured {
        double area;
        void *line;
    };
    // Areas are kept beside the lines so that the comparisons below need no further measuring.
    std::vector<measured> order;
    order.reserve(static_cast<size_t>(lines.count));
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next)
        order.push_back({line_area(static_cast<VPolyline *>(node->data)), node->data});
    // col_list::sort's insertion, step for step, on the measured areas.
    auto after = [](const measured &a, const measured &b) { return truncated_sign(b.area - a.area, 1024) > 0; };
    for (size_t round = 0; round + 1 < order.size(); ++round) {
        if (!after(order[round], order[round + 1]))
            continue;
        measured moving = order[round + 1];
        order[round + 1] = order[round];
        size_t q = round;
        while (q > 0 && after(order[q - 1], moving)) {
            order[q] = order[q - 1];
            --q;
        }
        order[q] = moving;
    }
    node = lines.first;
    // The nodes stay where they are and only their contents change, so a node kept from before the
    // sort may now hold another line.
    for (const measured &m : order) {
        node->data = m.line;
        node = node->next;
    }
    lines.cursor = lines.first;
}

// ---------------------------------------------------------------- VScaledPart

storable *VScaledPart::create()
{
    return new VScaledPart;
}

VScaledPart::VScaledPart()
    : size(0), gradingsystem(0), parent(nullptr), lines(0), offset_outline(nullptr), offset_outline_distance(0)
{
}

VScaledPart::~VScaledPart()
{
    while (lines.count > 0)
        delete static_cast<VPolyline *>(lines.removeNode(lines.first));
    delete offset_outline;
    offset_outline = nullptr;
}

VScaledPart &VScaledPart::operator=(const VScaledPart &source)
{
    // Without this test, assigning a size to itself would delete its lines before copying them.
    if (this == &source)
        return *this;
    size = source.size;
    gradingsystem = source.gradingsystem;
    // The copy still points to the source's part; VPart's assignment sets the new parent
    // afterwards.
    parent = source.parent;
#ifndef QUENDAL_IMPORTER_BUILD
    ref_text_point = source.ref_text_point;
#endif
    while (lines.count > 0)
        delete static_cast<VPolyline *>(lines.removeNode(lines.first));
    col_node *node = source.lines.first;
    for (int i = 0; i < source.lines.count; ++i, node = node->next) {
        VPolyline *copy = static_cast<VPolyline *>(VPolyline::create());
        *copy = *static_cast<VPolyline *>(node->data);
        lines.append(copy);
    }
    lines.cursor = lines.first;
    // The cached outline was made from the lines just deleted, so it goes with them.
    delete offset_outline;
    offset_outline = nullptr;
    offset_outline_distance = 0;
    return *this;
}

// Differs from lastOutline only when more than one line carries the outline flag.
VPolyline *VScaledPart::firstOutline() const
{
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->flags & LINE_OUTLINE)
            return line;
    }
    return nullptr;
}

VPolyline *VScaledPart::lastOutline() const
{
    VPolyline *found = nullptr;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->flags & LINE_OUTLINE)
            found = line;
    }
    return found;
}

namespace {

// The summed areas of the lines of qualities 0 to 6, and the cut length of
// the lines with a tool (with the closing segment when asked).
void size_measures(col_list &lines, double area_q[7], double &perimeter, bool closing_segment)
{
    // Callers pass uninitialised storage, so the sums are cleared here.
    for (int q = 0; q < 7; ++q)
        area_q[q] = 0;
    perimeter = 0;
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // The range test protects the array index; lines of other qualities add no area but can
        // still add cut length. Measuring may reverse the line.
        if (line->layer >= 0 && line->layer <= 6)
            area_q[line->layer] += line_area(line);
        // Tested after the area is added, so an area without a tool counts in its quality but not
        // in the length.
        if (line->tool() == 0 || line->npts < 2 || !line->points)
            continue;
        perimeter += chain_length(line->npts, line->points, 0, -1);
        // The segment from the last point back to the first is not part of the chain, so it is
        // added for closed lines. The importers leave it out.
        if (closing_segment && line->isClosed())
            perimeter += distance2(line->points[line->npts - 1], line->points[0]);
    }
}

}  // namespace

storable_attr_list *VScaledPart::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addDouble("size", size);
    list->addInt("gradingsystem", gradingsystem);
    list->addPointer("parent", parent);
    double area_q[7], perimeter;
#ifndef QUENDAL_IMPORTER_BUILD
    double piece_area = area();
    size_measures(lines, area_q, perimeter, true);
#else
    // The importers sum all lines flagged as outline, and a total below zero is stored as 0.
    double piece_area = 0;
    {
        col_node *node = lines.first;
        for (int i = 0; i < lines.count; ++i, node = node->next) {
            VPolyline *line = static_cast<VPolyline *>(node->data);
            if (line->flags & LINE_OUTLINE)
                piece_area += line->area(false);
        }
        if (piece_area < 0)
            piece_area = 0;
    }
    size_measures(lines, area_q, perimeter, false);
#endif
    list->addDouble("area", piece_area);
#ifndef QUENDAL_IMPORTER_BUILD
    // The main program writes qualities 0 to 5, the importers 0 to 6, although both compute all
    // seven.
    const int qualities_written = 6;
#else
    const int qualities_written = 7;
#endif
    for (int q = 0; q < qualities_written; ++q)
        list->addDouble("area_q", area_q[q], q);
    list->addDouble("perim_t", perimeter, 1);
    // The 10 keeps the divisor above zero for a piece without area. With 4 lines and an area of
    // 390 this gives 4 / 400 + 0.11 = 0.12.
    list->addDouble("entropy_f", lines.count / (piece_area + 10) + 0.11);
#ifndef QUENDAL_IMPORTER_BUILD
    if (textPointSet())
        list->addPoint3d("ref_text_point", ref_text_point);
    // Sorting has to come before the loop that writes the lines, because the entry number records
    // their order. A size without a parent, or whose part has sorting turned off, keeps its
    // present order; the importers always sort.
    if (parent && parent->sort_lines)
        sort_lines_by_area(lines);
#else
    sort_lines_by_area(lines);
#endif
    list->addInt("nlines", lines.count);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next)
        list->addPointer("line", static_cast<VPolyline *>(node->data), i);
    return list;
}

// The areas, cut length and entropy_f that save writes are not read back; save derives them anew
// from the lines.
void VScaledPart::load(storable_attr_list *list)
{
    list->getDouble("size", size);
    list->getInt("gradingsystem", gradingsystem);
    list->getPointer("parent", &parent);
#ifndef QUENDAL_IMPORTER_BUILD
    point3d text_point;
    if (list->getPoint3d("ref_text_point", text_point))
        ref_text_point = text_point;
    else
        ref_text_point = point3d();
#endif
    int n = 0;
    list->getInt("nlines", n);
    bool checked = true;
    for (int i : stored_entry_indexes(list, "nlines", "line", n, "spart", documentId(), checked)) {
        VPolyline *line = nullptr;
        // The list holds ids until restorePointers has run.
        if (list->getPointer("line", &line, i))
            lines.append(line);
        else if (checked)
            log_printf("Error: cannot find a polyline in spart %ld !\n", static_cast<long>(documentId()));
    }
}

void VScaledPart::restorePointers()
{
    if (!storable::resolvePointer(&parent))
        parent = nullptr;
    resolve_list<VPolyline>(lines, "Error: cannot restore a polyline in spart %ld\n", documentId());
}

// Needs resolved pointers and loaded lines, since it reads the points of each line. The line is
// taken out of the list, not deleted.
void VScaledPart::afterRestore()
{
    col_node *node = lines.first;
    int n = lines.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->npts <= 0 || !line->points) {
            log_printf("Warning: Disconnecting a empty line from spart %ld !\n", static_cast<long>(documentId()));
            lines.removeNode(node);
        }
        node = next;
    }
    lines.cursor = lines.first;
}

// ---------------------------------------------------------------- VPart

storable *VPart::create()
{
    return new VPart;
}

#ifndef QUENDAL_IMPORTER_BUILD

VPart::VPart()
    : name(nullptr), type(nullptr), mult(1.0), parity(prefs ? prefs->default_parity : true), sp_layer(32),
      nest_aux(10), nest_group(0), rot_tolerance(0), scaled(0), nesting_margin(0), pattern_align(false),
      sort_lines(true), custom(nullptr), custom2(nullptr), attrs(nullptr)
{
}

#else

// The importers start from other defaults: parity false and sp_layer 0, against 32 in the main
// program.
VPart::VPart() : name(nullptr), type(nullptr), mult(1.0), parity(false), sp_layer(0), rot_tolerance(0), scaled(0)
{
}

#endif

VPart::~VPart()
{
    free(name);
    free(type);
#ifndef QUENDAL_IMPORTER_BUILD
    free(custom);
    free(custom2);
    free(attrs);
#endif
    name = type = nullptr;
    // Deleting a size takes its lines with it.
    while (scaled.count > 0)
        delete static_cast<VScaledPart *>(scaled.removeNode(scaled.first));
}

VPart &VPart::operator=(const VPart &source)
{
    // Assigning a part to itself would otherwise delete the sizes it is about to copy.
    if (this == &source)
        return *this;
    while (scaled.count > 0)
        delete static_cast<VScaledPart *>(scaled.removeNode(scaled.first));
    replace_text(name, source.name);
    replace_text(type, source.type);
    mult = source.mult;
    parity = source.parity;
    sp_layer = source.sp_layer;
    rotation[0] = source.rotation[0];
    rotation[1] = source.rotation[1];
    rot_tolerance = source.rot_tolerance;
#ifndef QUENDAL_IMPORTER_BUILD
    nest_aux = source.nest_aux;
    nest_group = source.nest_group;
    nesting_margin = source.nesting_margin;
    pattern_align = source.pattern_align;
    sort_lines = source.sort_lines;
    replace_text(custom, source.custom);
    replace_text(custom2, source.custom2);
    replace_text(attrs, source.attrs);
#endif
    col_node *node = source.scaled.first;
    for (int i = 0; i < source.scaled.count; ++i, node = node->next) {
        VScaledPart *copy = new VScaledPart;
        *copy = *static_cast<VScaledPart *>(node->data);
        // Must follow the assignment, which has just copied the source's parent.
        copy->parent = this;
        scaled.append(copy);
    }
    scaled.cursor = scaled.first;
    return *this;
}

storable_attr_list *VPart::save()
{
    storable_attr_list *list = new storable_attr_list;
    if (name)
        list->addString("name", name);
#ifndef QUENDAL_IMPORTER_BUILD
    // A null or empty type is written as "*", so the key is present in every part the main program
    // saves; the importers leave out a null type.
    list->addString("type", type && *type ? type : "*");
#else
    if (type)
        list->addString("type", type);
#endif
    list->addDouble("mult", mult);
    list->addInt("parity", parity ? 1 : 0);
    list->addInt("sp_layer", sp_layer);
#ifndef QUENDAL_IMPORTER_BUILD
    list->addInt("nest_aux", nest_aux);
    list->addInt("nest_group", nest_group);
    list->addDouble("nesting_margin", nesting_margin);
#endif
    list->addDouble("rot_tolerance", rot_tolerance);
    list->addPoint3d("rotation", rotation[0], 0);
    list->addPoint3d("rotation", rotation[1], 1);
#ifndef QUENDAL_IMPORTER_BUILD
    list->addBool("pattern_align", pattern_align);
    list->addBool("sort_lines", sort_lines);
    if (custom)
        list->addString("custom", custom);
    if (custom2)
        list->addString("custom2", custom2);
    if (attrs)
        list->addString("attrs", attrs);
#endif
    // Write-only values that no reader looks at.
    int freeze = 249 + rand() % 100;
    // Lies 10 to 209 above the first value. Both are random, so two saves of an unchanged part can
    // differ.
    int boil = freeze + 10 + rand() % 200;
    list->addInt("freeze_temp_K", freeze);
    list->addInt("boil_temp_K", boil);
#ifndef QUENDAL_IMPORTER_BUILD
    // Sorted before writing, so entry numbers follow ascending size. The live list is reordered
    // too.
    scaled.sort(compare_scaled_parts_by_size);
#endif
    list->addInt("nscaled", scaled.count);
    col_node *node = scaled.first;
    for (int i = 0; i < scaled.count; ++i, node = node->next)
        list->addPointer("scaled", static_cast<VScaledPart *>(node->data), i);
    return list;
}

void VPart::load(storable_attr_list *list)
{
    load_text(list, "name", name);
    load_text(list, "type", type);
#ifndef QUENDAL_IMPORTER_BUILD
    load_text(list, "custom", custom);
    load_text(list, "custom2", custom2);
    load_text(list, "attrs", attrs);
#endif
    list->getDouble("mult", mult);
    // Read through an integer so that a missing key leaves the constructor's default.
    int flag = 0;
    if (list->getInt("parity", flag))
        parity = flag != 0;
    list->getInt("sp_layer", sp_layer);
#ifndef QUENDAL_IMPORTER_BUILD
    list->getInt("nest_aux", nest_aux);
    list->getInt("nest_group", nest_group);
    list->getDouble("nesting_margin", nesting_margin);
#endif
    list->getDouble("rot_tolerance", rot_tolerance);
    list->getPoint3d("rotation", rotation[0], 0);
    list->getPoint3d("rotation", rotation[1], 1);
    // Whatever the file holds, the two rotation points are kept in the plane.
    rotation[0].z = 0;
    rotation[1].z = 0;
#ifndef QUENDAL_IMPORTER_BUILD
    list->getBool("pattern_align", pattern_align);
    list->getBool("sort_lines", sort_lines);
#endif
    int n = 0;
    list->getInt("nscaled", n);
    bool checked = true;
    for (int i : stored_entry_indexes(list, "nscaled", "scaled", n, "part", documentId(), checked)) {
        VScaledPart *size_part = nullptr;
        if (list->getPointer("scaled", &size_part, i))
            scaled.append(size_part);
        else if (checked)
            log_printf("Error: cannot find a scaled-part in part %ld !\n", static_cast<long>(documentId()));
    }
}

void VPart::restorePointers()
{
    resolve_list<VScaledPart>(scaled, "Error: cannot restore a scaledpart in part %ld\n", documentId());
}

// Looks into the lists of other parts, so the pointers of those parts must be resolved as well.
void VPart::afterRestore()
{
    col_node *node = scaled.first;
    int n = scaled.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        VScaledPart *size_part = static_cast<VScaledPart *>(node->data);
        // A size that another part of the document lists as its own stays
        // with that part: a size has one owner.
        VPart *other = size_part->parent;
        // If parts A and B both list a size whose parent is A, B drops it. If its parent is null
        // or does not list it, the first part to get here takes it by setting the parent, and a
        // second one then finds it taken.
        if (other && other != this && other->scaled.findNode(size_part)) {
            log_printf("Error: cannot restore a scaledpart in part %ld\n", static_cast<long>(documentId()));
            scaled.removeNode(node);
        } else {
            size_part->parent = this;
        }
        node = next;
    }
#ifndef QUENDAL_IMPORTER_BUILD
    // The comparator reads the sizes, so this cannot be done before the ids are resolved. The
    // importers keep the stored order.
    scaled.sort(compare_scaled_parts_by_size);
#endif
    scaled.cursor = scaled.first;
}

#ifdef QUENDAL_IMPORTER_BUILD
void VPart::setName(const char *text)
{
    replace_text(name, text);
    if (!name)
        return;
    // "A&B<1>" becomes "A_B_1_". The loop stops before the ending NUL, which strchr would also
    // match. The character set must stay the same as in make_part_names_unique, which predicts the
    // stored name.
    for (char *p = name; *p; ++p)
        if (strchr("|&<\\^>", *p))
            *p = '_';
}
#endif
