/*
 * Builds, copies, edits, stores and restores the editable form of one pattern part. Pointers come
 * in two kinds: the VPart, the aux lines and the two texts are owned and freed here, while the
 * base size, the selection and the snap line merely point into that data and have to be dropped
 * before it is deleted. A document is read in three steps, load, restorePointers and afterRestore,
 * and the list checks of the last step need the resolved pointers of the second. Copying an object
 * rebuilds the owned data first and the attachments last, pairing old and new lines by their
 * position in allLines.
 */
#include "cam_part.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "attachment.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "size_table.h"

storableClass VCAMPart::record("cam.part", VCAMPart::create);

namespace {

// Null stays null, and the copy comes from malloc, which is why notes and properties are released
// with free and not with delete.
char *dup_text(const char *text)
{
    return text ? strdup(text) : nullptr;
}

VPolyline *line_at(col_node *node)
{
    return static_cast<VPolyline *>(node->data);
}

// Whether a live VPart other than except is named name.
bool part_name_used(const char *name, const VPart *except)
{
    col_list *parts = storable::objectsOfClass(&VPart::record);
    col_node *node = parts->first;
    for (int i = 0; i < parts->count; ++i, node = node->next) {
        const VPart *p = static_cast<const VPart *>(node->data);
        if (p != except && p->name && strcmp(p->name, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- life

storable *VCAMPart::create()
{
    return new VCAMPart;
}

VCAMPart::VCAMPart()
    : part(nullptr), base_spart(nullptr), aux_lines(0), local_grading(nullptr), notes(nullptr),
      properties(nullptr), selection(0), grading_code_loc(0, 0, 0), consumption(0), snap_line(nullptr),
      placeholder(false)
{
}

// Delegating to the default constructor first gives null pointers and empty lists, which operator=
// relies on when it frees the old contents before copying.
VCAMPart::VCAMPart(const VCAMPart &source) : VCAMPart()
{
    *this = source;
}

VCAMPart::~VCAMPart()
{
    // The selection holds lines that are deleted below, so it is emptied while they still exist.
    // The base goes with its VPart, hence its pointer is only cleared.
    selection.clear();
    snap_line = nullptr;
    base_spart = nullptr;
    delete part;
    part = nullptr;
    free(notes);
    free(properties);
    notes = properties = nullptr;
    while (aux_lines.count > 0)
        delete static_cast<VPolyline *>(aux_lines.removeNode(aux_lines.first));
}

VCAMPart *VCAMPart::newPart()
{
    VCAMPart *p = new VCAMPart;
    p->initNewPart();
    return p;
}

// Replaces the VPart and all that points into it, but leaves the aux lines, the texts, the local
// table and the grading code location as they were.
void VCAMPart::initNewPart()
{
    // The number of live parts, counted before the old one goes; a number
    // whose name a live part already carries is passed over.
    int n = storable::objectsOfClass(&VPart::record)->count;
    char name[32];
    for (;;) {
        // With two other live parts named P0 and P2, n starts at 2, "P2" is taken and the result
        // is "P3". The part being replaced is excluded from the test, so its own name may be used
        // again.
        snprintf(name, sizeof name, "P%d", n);
        if (!part_name_used(name, part))
            break;
        ++n;
    }
    selection.clear();
    snap_line = nullptr;
    base_spart = nullptr;
    delete part;
    part = new VPart;
    // The size is owned through the scaled list; base_spart is a second pointer to it, and
    // afterRestore insists on the same relation.
    VScaledPart *size = new VScaledPart;
    size->size = 0;
    size->parent = part;
    part->scaled.append(size);
    base_spart = size;
    free(part->name);
    part->name = strdup(name);
    stretch_dir[0] = point3d(0, 0, 0);
    stretch_dir[1] = point3d(20, 0, 0);
    stretch_dir[2] = point3d(0, 20, 0);
    grading_dir[0] = point3d(0, 0, 0);
    grading_dir[1] = point3d(20, 0, 0);
}

// Works in two passes: the first turns each usable contour into a line and finds the largest, the
// second sorts the lines into the base. The second pass cannot start earlier because the outside
// test needs the final outline.
VCAMPart *VCAMPart::fromLines(const col_list &contours, bool detect_holes, bool drop_outside,
                              double fixed_hole_radius)
{
    VCAMPart *result = newPart();
    VScaledPart *base = result->base_spart;

    col_list work(0);
    VPolyline *outline = nullptr;
    double largest = 0;
    col_node *node = contours.first;
    for (int i = 0; i < contours.count; ++i, node = node->next) {
        const point3d_array *contour = static_cast<const point3d_array *>(node->data);
        if (!contour || contour->count <= 0 || !contour->points)
            continue;  // an empty contour holds nothing to keep
        VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, *contour);
        // The tool number shares the flags word with other bits, so it is masked before being
        // merged; a preference beyond the mask would otherwise change unrelated flags.
        int tool = contour->kind == 10 && prefs ? prefs->drawing_tool : 1;
        line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
        // Every contour, open or closed, is made to run counter-clockwise.
        int closure = line->flags & LINE_CLOSED_BITS;
        // The closed bit is set only while the line is measured and turned. The saved bits are put
        // back afterwards, so an open contour ends up open again.
        line->flags |= LINE_CLOSED;
        double area = line->points ? signed_area(line->npts, line->points) : 0;
        if (area < 0) {
            line->reverse();
            area = -area;
        }
        line->flags = (line->flags & ~LINE_CLOSED_BITS) | closure;
        // The comparison is strict: of two equally large contours the earlier one becomes the
        // outline, and a contour of zero area cannot become it.
        if (area > largest) {
            largest = area;
            outline = line;
        }
        work.append(line);
    }

    if (!outline) {
        // Nothing encloses an area: the lines are kept as aux lines rather
        // than lost.
        result->aux_lines.appendList(&work);
        return result;
    }

    // The outline is closed here even if its contour was open, since it was chosen by area alone.
    outline->flags |= LINE_CLOSED_BITS | LINE_OUTLINE;
    outline->layer = 0;

    node = work.first;
    for (int i = 0; i < work.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (line == outline) {
            base->lines.append(line);
        } else if (drop_outside && line->isOutside(outline)) {
            delete line;
            continue;
        } else if (line->isClosed()) {
            // s is the side of a square with the same area as the line. A hole needs s below 7.5,
            // an area under 56.25, and a box narrower than 2 * s both ways, which rules out
            // slivers: 10 by 5 gives s = 7.07 and passes, while 20 by 2 gives s = 6.32 and fails
            // because 12.6 is less than 20.
            double s = std::sqrt(std::fabs(line->points ? signed_area(line->npts, line->points) : 0));
            point3d min, max;
            bounding_box(line->npts, line->points, min, max);
            bool hole = detect_holes && line->npts >= 2 && s < 7.5 && 2 * s > max.x - min.x &&
                        2 * s > max.y - min.y;
            if (hole) {
                // The radius of the circle of equal area, rounded to quarters: an area of 28.27
                // gives s = 5.317 and r = 3.
                double r = std::round(4 * s / std::sqrt(M_PI)) / 4;
                double c = fixed_hole_radius;
                // A negative fixed radius turns the replacement off. With c = 2.5 the limit is
                // 4.25, so r = 3 becomes 2.5 while r = 4.5 stays. For c below 0.5 the limit is
                // raised to 1.5, so c = 0 also takes in r = 1.25, giving radius 0.
                if (c >= 0 && (r < 1.5 * c + 0.5 || (c < 0.5 && r < 1.5)))
                    r = c;
                // The centre is that of the box, taken before the line is deleted. The whole
                // circle then gets an attachment without master, so that it keeps its own shape; a
                // circle of radius 0 gets none.
                point3d centre = (min + max) * 0.5;
                delete line;
                VPolyline *circle = base->addCircle(centre, r);
                if (r > 0 && circle)
                    create_attachment(circle, nullptr, 0, circle->npts - 1);
            } else {
                base->lines.append(line);
            }
        } else {
            // Open lines of two or more points are switched to tool 2; a single point keeps the
            // tool it was given in the first pass.
            if (line->npts > 1)
                line->flags = (line->flags & ~LINE_TOOL_MASK) | 2;
            base->lines.append(line);
        }
        base->markLargestOutline();
    }
    return result;
}

// The old contents go first, so assigning an object to itself would destroy the source; the test
// at the top prevents that. The placeholder mark is deliberately left out of the copy.
VCAMPart &VCAMPart::operator=(const VCAMPart &source)
{
    if (this == &source)
        return *this;
    grading_code_loc = source.grading_code_loc;
    for (int i = 0; i < 3; ++i)
        stretch_dir[i] = source.stretch_dir[i];
    for (int i = 0; i < 2; ++i)
        grading_dir[i] = source.grading_dir[i];

    selection.clear();
    snap_line = nullptr;
    base_spart = nullptr;
    delete part;
    part = nullptr;
    free(notes);
    free(properties);
    notes = properties = nullptr;
    consumption = 0;

    if (source.part) {
        part = new VPart;
        *part = *source.part;
        // The source's base pointer belongs to the source's own VPart and cannot be taken over.
        // The first copied size with an equal size value becomes the base; without a match the
        // base stays null.
        if (source.base_spart) {
            col_node *node = part->scaled.first;
            for (int i = 0; i < part->scaled.count; ++i, node = node->next) {
                VScaledPart *s = static_cast<VScaledPart *>(node->data);
                if (s->size == source.base_spart->size) {
                    base_spart = s;
                    break;
                }
            }
        }
    }
    notes = dup_text(source.notes);
    properties = dup_text(source.properties);
    local_grading = source.local_grading;

    while (aux_lines.count > 0)
        delete static_cast<VPolyline *>(aux_lines.removeNode(aux_lines.first));
    col_node *node = source.aux_lines.first;
    for (int i = 0; i < source.aux_lines.count; ++i, node = node->next) {
        VPolyline *copy = new VPolyline(0, 0, nullptr);
        *copy = *line_at(node);
        aux_lines.append(copy);
    }

    // This has to come last, when both the aux lines and the base are in place. The two lists pair
    // up by position because allLines puts aux lines first and then base lines on both sides. Only
    // these lines take part here, not those of the other sizes.
    col_list from(0), to(0);
    source.allLines(from);
    allLines(to);
    copy_attachments(from, to);
    return *this;
}

// ---------------------------------------------------------------- lines

col_list &VCAMPart::allLines(col_list &out) const
{
    out.clear();
    out.appendList(&aux_lines);
    if (base_spart)
        out.appendList(&base_spart->lines);
    return out;
}

// Covers all sizes, the base among them, and works without a VPart too. It only sets the mark and
// does not clear it on any other line.
void VCAMPart::markLinesInUse()
{
    col_node *node = aux_lines.first;
    for (int i = 0; i < aux_lines.count; ++i, node = node->next)
        line_at(node)->flags |= LINE_REPAIR_MARK;
    if (!part)
        return;
    col_node *s_node = part->scaled.first;
    for (int k = 0; k < part->scaled.count; ++k, s_node = s_node->next) {
        VScaledPart *s = static_cast<VScaledPart *>(s_node->data);
        node = s->lines.first;
        for (int i = 0; i < s->lines.count; ++i, node = node->next)
            line_at(node)->flags |= LINE_REPAIR_MARK;
    }
}

bool VCAMPart::isAuxLine(const VPolyline *line) const
{
    return line && aux_lines.findNode(const_cast<VPolyline *>(line)) != nullptr;
}

bool VCAMPart::isBaseLine(const VPolyline *line) const
{
    return line && base_spart && base_spart->lines.findNode(const_cast<VPolyline *>(line)) != nullptr;
}

// A null guide, or one that is not an aux line, sends the line to the base. On success the part
// owns the line; on false it still belongs to the caller.
bool VCAMPart::addLineLike(const VPolyline *guide, VPolyline *line)
{
    if (!line)
        return false;
    if (guide && isAuxLine(guide)) {
        aux_lines.append(line);
        return true;
    }
    if (!base_spart)
        return false;
    base_spart->lines.append(line);
    base_spart->markLargestOutline();
    return true;
}

// After the call the caller is responsible for the line. Only the base size is searched, so a line
// of another size stays in its list. The outline is marked anew only if the base really held the
// line, as that line may have been the outline.
void VCAMPart::removeLine(VPolyline *line)
{
    if (!line)
        return;
    selection.remove(line);
    aux_lines.remove(line);
    if (base_spart && base_spart->lines.remove(line))
        base_spart->markLargestOutline();
    if (snap_line == line)
        snap_line = nullptr;
}

// ---------------------------------------------------------------- stored form

void put_text_lines(storable_attr_list *list, const char *name, const char *text)
{
    if (!list || !text)
        return;
    // Splits at line feeds: "a \nb" is stored as "a" at index 0 and "b" at index 1. An empty text
    // still writes one empty string at index 0, which lets get_text_lines tell it from null. A
    // text ending in a line feed gets a final empty piece, so the feed returns on reading.
    int index = 0;
    const char *start = text;
    for (;;) {
        const char *feed = strchr(start, '\n');
        if (!feed) {
            list->addString(name, start, index);
            break;
        }
        const char *end = feed;
        while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r' || end[-1] == '\v' ||
                               end[-1] == '\f'))
            --end;
        list->addString(name, std::string(start, end - start).c_str(), index++);
        start = feed + 1;
    }
}

char *get_text_lines(storable_attr_list *list, const char *name)
{
    if (!list)
        return nullptr;
    std::string joined, piece;
    int index = 0;
    // Reading stops at the first index that is missing, so the indexes have to run without gaps
    // from 0.
    while (list->getString(name, piece, index)) {
        if (index > 0)
            joined += '\n';
        joined += piece;
        ++index;
    }
    if (index == 0)
        return nullptr;
    return strdup(joined.c_str());
}

// The selection, consumption, snap line and placeholder mark are runtime state and are not
// written. The local table is written only when there is one; load sets it to null beforehand, so
// its absence reads as the main table.
storable_attr_list *VCAMPart::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addPointer("part", part);
    list->addPointer("base-spart", base_spart);
    if (local_grading)
        list->addPointer("local-grading", local_grading);
    list->addPoint3d("grading_code_loc", grading_code_loc);
    list->addInt("n-aux-lines", aux_lines.count);
    col_node *node = aux_lines.first;
    for (int i = 0; i < aux_lines.count; ++i, node = node->next)
        list->addPointer("aux-line", line_at(node), i);
    for (int i = 0; i < 3; ++i)
        list->addPoint3d("stretch_dir", stretch_dir[i], i);
    for (int i = 0; i < 2; ++i)
        list->addPoint3d("grading_dir", grading_dir[i], i);
    put_text_lines(list, "notes", notes);
    put_text_lines(list, "properties", properties);
    return list;
}

// Meant for an object fresh from create(): the old VPart pointer is overwritten without a delete.
// The pointers read here must not be followed until restorePointers has resolved them.
void VCAMPart::load(storable_attr_list *list)
{
    part = nullptr;
    base_spart = nullptr;
    local_grading = nullptr;
    list->getPointer("part", &part);
    list->getPointer("base-spart", &base_spart);
    list->getPointer("local-grading", &local_grading);
    list->getPoint3d("grading_code_loc", grading_code_loc);
    int n = 0;
    list->getInt("n-aux-lines", n);
    // One attribute per aux line: a larger count is a broken file.
    if (n < 0 || n > list->count) {
        log_printf("Error: bad number of aux lines %d in part %ld\n", n, static_cast<long>(documentId()));
        // The list cannot hold more aux lines than it has attributes, so a stored count of 1000000
        // in a list of 12 attributes is cut to 12. Indexes that then fail to read are logged one
        // by one and skipped.
        n = n < 0 ? 0 : list->count;
    }
    aux_lines.clear();
    for (int i = 0; i < n; ++i) {
        VPolyline *line = nullptr;
        if (list->getPointer("aux-line", &line, i) && line)
            aux_lines.append(line);
        else
            log_printf("Error: cannot read aux_line_ptr %d in part %ld\n", i, static_cast<long>(documentId()));
    }
    for (int i = 0; i < 3; ++i)
        list->getPoint3d("stretch_dir", stretch_dir[i], i);
    for (int i = 0; i < 2; ++i)
        list->getPoint3d("grading_dir", grading_dir[i], i);
    free(notes);
    free(properties);
    notes = get_text_lines(list, "notes");
    properties = get_text_lines(list, "properties");
}

void VCAMPart::restorePointers()
{
    if (part)
        storable::resolvePointer(&part);
    if (base_spart)
        storable::resolvePointer(&base_spart);
    if (local_grading)
        storable::resolvePointer(&local_grading);
    col_node *node = aux_lines.first;
    // The count and the next node are taken in advance because removeNode changes both when a line
    // cannot be resolved.
    int n = aux_lines.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        VPolyline *line = line_at(node);
        if (storable::resolvePointer(&line)) {
            node->data = line;
        } else {
            log_printf("Error: cannot restore a auxline_ptr in part %ld\n", static_cast<long>(documentId()));
            aux_lines.removeNode(node);
        }
        node = next;
    }
}

void VCAMPart::afterRestore()
{
    // The base must be one of the part's own sizes, and an aux line must be
    // listed once and belong to no size: either would otherwise be freed
    // twice.
    if (base_spart && (!part || !part->scaled.findNode(base_spart))) {
        log_printf("Error: base size of part %ld is not one of its sizes !\n", static_cast<long>(documentId()));
        base_spart = nullptr;
    }
    // The accepted lines are gathered in a list of their own and replace aux_lines at the end. A
    // refused line is left out but not deleted, because a size or the earlier entry still owns it.
    col_list kept(0);
    col_node *node = aux_lines.first;
    for (int i = 0; i < aux_lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        bool in_size = false;
        if (part) {
            col_node *s_node = part->scaled.first;
            for (int k = 0; k < part->scaled.count && !in_size; ++k, s_node = s_node->next)
                in_size = static_cast<VScaledPart *>(s_node->data)->lines.findNode(line) != nullptr;
        }
        if (in_size || kept.findNode(line)) {
            log_printf("Error: aux line %ld listed twice in part %ld, left out !\n", static_cast<long>(line->id),
                       static_cast<long>(documentId()));
            continue;
        }
        kept.append(line);
    }
    aux_lines.assign(&kept);

    if (!part)
        return;
    // Three coinciding points mean that no directions are set. They are moved to the centre of the
    // base's box, or to the origin without a base, and the loop below then spreads them out again.
    if (points_equal(stretch_dir[0], stretch_dir[1]) && points_equal(stretch_dir[0], stretch_dir[2])) {
        point3d min(0, 0, 0), max(0, 0, 0);
        if (base_spart)
            base_spart->bounds(min, max);
        point3d centre = (min + max) * 0.5;
        stretch_dir[0] = stretch_dir[1] = stretch_dir[2] = centre;
    }
    // Rebuilds a direction end that coincides with the origin point, 20 long in the plane, from
    // the VPart's rotation. With the origin at (50, 30, 0) and a rotation of (0, 2, 0), h is 2,
    // the factor 10 and the end (50, 50, 0). A rotation without length in the plane is skipped,
    // which also avoids a division by zero.
    for (int k = 0; k < 2; ++k) {
        const point3d &v = part->rotation[k];
        double h = std::hypot(v.x, v.y);
        if (points_equal(stretch_dir[k + 1], stretch_dir[0]) && h > 0)
            stretch_dir[k + 1] = stretch_dir[0] + v * (20 / h);
    }
}

#endif
