/*
 * Measures and edits the part that current_part points to, and builds new lines, holes and pattern
 * copies along one of its lines. The free functions start from current_part, directly or through
 * part_of, which also turns away a line the part does not hold. Lines are raw pointers owned by
 * aux_lines or by the lines of base_spart, while the selection refers to the same objects, so a
 * line must leave these lists before it is deleted. Constructions turn a vertex range of a guide
 * into an offset point chain, make lines from it and usually attach them to the guide. Direct
 * appends to and removals from the base lines are followed by markLargestOutline, which keeps the
 * outline choice in step with the list.
 */
#include "current_part_ops.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <libintl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "attachment.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

// dgettext returns the text itself when the "korvel" domain has no translation, so the result can
// be used as a format string either way. A translation has to keep the same % fields.
#define KORVEL_TEXT(text) dgettext("korvel", text)

namespace {

// The square of cos 20 degrees: 0.93969 * 0.93969 = 0.88302. simplify_points gets it in this
// squared form.
const double cos2_limit_20deg = 0.8830222216;

VPolyline *line_at(col_node *node)
{
    return static_cast<VPolyline *>(node->data);
}

// Takes a snapshot of the pointers, so that a loop over the result can remove lines from the list
// it came from. The lines themselves are not copied, and an entry dangles once its line is
// deleted.
std::vector<VPolyline *> to_vector(const col_list &list)
{
    std::vector<VPolyline *> v;
    v.reserve(list.count);
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        v.push_back(line_at(node));
    return v;
}

// Falls back to 0.1 while no preferences are loaded.
double filter_dist()
{
    return prefs ? prefs->filter_dist : 0.1;
}

// Replaces the tool bits and leaves the other flags alone; bits of tool outside LINE_TOOL_MASK are
// dropped.
void set_tool(VPolyline *line, int tool)
{
    line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
}

// The CAM values a new line takes from the line it is made from.
void copy_cam_values(VPolyline *to, const VPolyline *from)
{
    set_tool(to, from->tool());
    to->elev = from->elev;
    to->end_elev = from->end_elev;
    to->thickness = from->thickness;
    to->vert_angle = from->vert_angle;
    to->end_vert_angle = from->end_vert_angle;
    to->tool_comp = from->tool_comp;
}

// The current part when the line is one of its base or aux lines.
VCAMPart *part_of(const VPolyline *line)
{
    VCAMPart *p = current_part;
    if (!p || !line || !(p->isAuxLine(line) || p->isBaseLine(line)))
        return nullptr;
    return p;
}

// Offsets, unloops and simplifies a point chain: the parallel used by the
// constructions.
std::vector<point3d> parallel_points(int n, const point3d *points, double distance, bool closed)
{
    std::vector<point3d> out;
    // A working count that is handed to each step in turn. What it holds at the end is the length
    // of the result, and a negative value gives an empty chain.
    int count = n;
    point3d *offset = offset_points(distance, count, points, closed);
    // An empty vector is how callers learn that no parallel could be made. A non-null array
    // belongs to this function and is freed below, once its points are copied out.
    if (!offset)
        return out;
    remove_loops(count, offset, closed);
    simplify_points(count, offset, filter_dist(), cos2_limit_20deg, 1e12);
    out.assign(offset, offset + std::max(count, 0));
    delete[] offset;
    return out;
}

std::vector<point3d> simplified(int n, const point3d *points, double tolerance)
{
    // Works on a copy because simplify_points writes into the array it is given, and the caller
    // passes the guide's own vertices.
    std::vector<point3d> v(points, points + n);
    int count = n;
    simplify_points(count, v.data(), tolerance, cos2_limit_20deg, 1e12);
    v.resize(std::max(count, 0));
    return v;
}

// The guide path of holes, patterns and marker strips: the parallel of the
// picked range at the distance, closed when a whole closed line (whole
// lines only where allowed).  False when the range has fewer than two
// vertices or lies outside the line.
bool guide_path(const VPolyline *line, int first, int last, double distance, bool whole_allowed,
                std::vector<point3d> &path, bool &closed)
{
    path.clear();
    closed = false;
    if (!line->points || line->npts < 2)
        return false;
    // The two picks may come in either order.
    int lo = std::min(first, last), hi = std::max(first, last);
    int m = hi - lo + 1;
    if (m < 2 || lo < 0)
        return false;
    const point3d *start;
    int n;
    // A range longer than the line stands for the whole line. With 5 vertices, picks 0..5 give m =
    // 6 and take the whole line, closed if the line is; picks 0..4 give m = 5 and take an open
    // range over the same vertices.
    if (whole_allowed && m > line->npts) {
        start = line->points;
        n = line->npts;
        closed = line->isClosed();
    } else {
        // This bound is tested only here because the branch above ignores lo and hi once it has
        // chosen the whole line.
        if (hi >= line->npts)
            return false;
        start = line->points + lo;
        n = m;
    }
    path = parallel_points(n, start, distance, closed);
    if (path.empty())
        return false;
    // Repeats the first point at the end, so that the closing edge counts in path_length and
    // walk_places can put places on it.
    if (closed && !points_equal(path.front(), path.back()))
        path.push_back(path.front());
    return true;
}

double path_length(const std::vector<point3d> &path)
{
    return chain_length(static_cast<int>(path.size()), path.data(), 0, -1);
}

// A position on a path together with its segment, from which displace_pattern takes the direction
// for a turned copy.
struct place {
    point3d point;
    int segment;  // index of the segment's start point
};

// The places every spacing along the path (see the constructions): the
// start of an open path, then every spacing, then the last point when
// length was left over since the last place.
std::vector<place> walk_places(const std::vector<point3d> &path, bool closed, double spacing)
{
    std::vector<place> places;
    if (path.empty())
        return places;
    // A closed path gets no place at its start, since the walk ends on the same point and would
    // put two places there.
    if (!closed)
        places.push_back({path.front(), 0});
    int last_segment = 0;
    // Length walked since the last place. With spacing 4 and an open path of segments 10 and 5,
    // the first segment gives places at 4 and 8 and carries 2. The second starts at pos = 4 - 2 =
    // 2, which is 12 along the path, and carries 3. With the start and the end point the places
    // are 0, 4, 8, 12 and 15.
    double carried = 0;
    for (size_t j = 0; j + 1 < path.size(); ++j) {
        const point3d &a = path[j];
        const point3d &b = path[j + 1];
        double len = distance2(a, b);
        // A segment without length has no direction and would divide by almost zero below.
        // Skipping it also keeps last_segment on one with a usable direction.
        if (len < 1e-6)
            continue;
        last_segment = static_cast<int>(j);
        double pos = spacing - carried;
        // Needs a spacing above zero, or pos would not advance and the loop would not end. Callers
        // pass DBL_MAX when the spacing they worked out is close to zero.
        while (pos <= len) {
            places.push_back({a + (b - a) * (pos / len), static_cast<int>(j)});
            pos += spacing;
        }
        // pos has already gone one spacing past the last place, hence the subtraction. When no
        // place fitted on this segment, this comes to the old carried plus len.
        carried = len - (pos - spacing);
    }
    // Also covers rounding: if the last regular place falls just beyond the end, carried is close
    // to a full spacing and the end point takes its place.
    if (carried > 1e-6)
        places.push_back({path.back(), last_segment});
    return places;
}

// The tangent of the line at vertex i (see the perpendicular and tangent
// lines); false where it is not defined.
bool tangent_at(const VPolyline *line, int i, point3d &tangent)
{
    // Adds the unit directions of the edges into and out of the vertex, so the tangent halves the
    // turn whatever the edge lengths. Edges (2,0) and (0,5) give (1,1). The result is not
    // normalised; callers divide by its length, which is at least 1e-6 when this returns true.
    int n = line->npts;
    const point3d *p = line->points;
    if (!p || n < 2 || i < 0 || i >= n)
        return false;
    bool closed = line->isClosed() && n > 2;
    point3d in_from, in_to;
    if (i > 0) {
        in_from = p[i - 1];
        in_to = p[i];
    } else if (closed) {
        // A closed line may or may not repeat its first point at the end. When it does, the last
        // vertex is the same corner as vertex 0, so the real neighbour is one further back.
        in_from = points_equal(p[n - 1], p[0]) ? p[n - 2] : p[n - 1];
        in_to = p[0];
    } else {
        // The start of an open line has no edge coming in, so its first edge serves for both
        // directions.
        in_from = p[0];
        in_to = p[1];
    }
    point3d in = in_to - in_from;
    double li = length2(in);
    if (li < 1e-6)
        return false;
    bool has_out = true;
    point3d out;
    if (i < n - 1)
        out = p[i + 1] - p[i];
    else if (closed)
        out = (points_equal(p[n - 1], p[0]) ? p[1] : p[0]) - p[i];
    else
        has_out = false;
    // The last vertex of an open line has no edge going out, and the incoming edge alone then
    // gives the tangent.
    double lo = has_out ? length2(out) : 0;
    if (has_out && lo > 1e-6) {
        tangent = point3d(in.x / li + out.x / lo, in.y / li + out.y / lo, in.z / li + out.z / lo);
        // Two edges that double back on each other cancel out and leave no direction.
        if (length2(tangent) < 1e-6)
            return false;
    } else {
        tangent = in;
    }
    return true;
}

// Puts a new line where guide lives and attaches it to guide over all its
// vertices; the line is deleted when it has nowhere to go.
bool place_attached(VCAMPart *part, VPolyline *guide, VPolyline *line, bool attach)
{
    // Takes over line in both outcomes: the part holds it on success and it is deleted on failure,
    // so a caller must not use the pointer after false.
    if (!part->addLineLike(guide, line)) {
        delete line;
        return false;
    }
    // The first argument is the line that follows, the second its master, and the range counts
    // vertices of the following line.
    if (attach && line->npts > 0)
        create_attachment(line, guide, 0, line->npts - 1);
    return true;
}

// The list that holds the line in the part: the base's lines or the aux
// lines; null when neither.
col_list *home_list(VCAMPart *part, const VPolyline *line, bool &is_base)
{
    is_base = false;
    if (part->isAuxLine(line))
        return &part->aux_lines;
    if (part->isBaseLine(line)) {
        is_base = true;
        return &part->base_spart->lines;
    }
    return nullptr;
}

// Re-creates an attachment on another line over a..b, with the master and
// options of the original, and deletes the original.
void move_attachment(VCAMAttachment *a, VPolyline *to, int lo, int hi)
{
    // The new attachment is made first because it reads the master and options of the old one. The
    // old one is deleted even when none could be made, so callers must not touch it afterwards.
    VCAMAttachment *made = create_attachment(to, a->master, lo, hi);
    if (made)
        made->copyOptions(*a);
    delete a;
}

}  // namespace

// ---------------------------------------------------------------- members: measures and base size

void VCAMPart::moveToOrigin()
{
    if (!base_spart)
        return;
    point3d min, max;
    base_spart->bounds(min, max);
    // Bounds that start at (5, -3) give a shift of (-5, 3), which puts the lowest corner at zero.
    base_spart->transform(matrix4::translation(-min.x, -min.y, -min.z));
}

void VCAMPart::viewBounds(point3d &min, point3d &max, bool with_aux)
{
    // Without a base there is nothing to measure, and a fixed 100 by 100 view is returned without
    // the margin added below.
    if (!base_spart) {
        min = point3d(0, 0, 0);
        max = point3d(100, 100, 0);
        return;
    }
    base_spart->bounds(min, max);
    if (with_aux) {
        col_node *node = aux_lines.first;
        for (int i = 0; i < aux_lines.count; ++i, node = node->next) {
            VPolyline *line = line_at(node);
            // A line without points has no box and must not widen the view.
            if (!line->points || line->npts <= 0)
                continue;
            point3d a, b;
            bounding_box(line->npts, line->points, a, b);
            min.x = std::min(min.x, a.x);
            min.y = std::min(min.y, a.y);
            max.x = std::max(max.x, b.x);
            max.y = std::max(max.y, b.y);
        }
    }
    min.x -= 20;
    min.y -= 20;
    max.x += 20;
    max.y += 20;
    // The margin alone makes a single point 40 wide, so these tests catch bounds that came back
    // inverted by 40 or more and give them a width or height of 100.
    if (max.x <= min.x)
        max.x = min.x + 100;
    if (max.y <= min.y)
        max.y = min.y + 100;
}

// Looks for a scaled part whose size equals x exactly and makes it the base. If there is none, the
// present base takes x as its size with its geometry unchanged, and without a base the first
// scaled part is used with the size it has.
void VCAMPart::setBaseSize(double x)
{
    if (!part)
        return;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next) {
        VScaledPart *s = static_cast<VScaledPart *>(node->data);
        if (s->size != x)
            continue;
        VScaledPart *old = base_spart;
        base_spart = s;
        if (old && old != s) {
            // The selection and snap_line may point at lines of the size that is being left.
            selection.clear();
            snap_line = nullptr;
            col_node *l = s->lines.first;
            for (int k = 0; k < s->lines.count; ++k, l = l->next) {
                VPolyline *line = line_at(l);
                VCAMAttachmentGroup *group = line->atts;
                // Unhooks the group before deleting it, so the line does not point at a group that
                // is being destroyed. The old groups have to go before copy_attachments puts in
                // those of the previous base.
                line->atts = nullptr;
                delete group;
            }
            copy_attachments(old->lines, s->lines);
        }
        return;
    }
    if (base_spart)
        base_spart->size = x;
    else if (part->scaled.count > 0)
        base_spart = static_cast<VScaledPart *>(part->scaled.first->data);
}

// Adds up the lengths of the base lines that use the tool, closing edges included.
double VCAMPart::toolPerimeter(int tool)
{
    if (!base_spart)
        return 0;
    double total = 0;
    col_node *node = base_spart->lines.first;
    for (int i = 0; i < base_spart->lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (line->tool() != tool || line->npts <= 1 || !line->points)
            continue;
        total += chain_length(line->npts, line->points, 0, -1);
        // Right for both ways of storing a closed line: a 10 by 10 square with 4 points gives 30 +
        // 10, and with the first point repeated 40 + 0.
        if (line->isClosed())
            total += distance2(line->points[line->npts - 1], line->points[0]);
    }
    return total;
}

// Counts the inner vertices of the tool's base lines where the direction turns by more than
// cut_corner_angle, or 45 degrees without preferences. The first and last vertices are not tested.
int VCAMPart::toolCornerCount(int tool)
{
    if (!base_spart)
        return 0;
    double angle = prefs ? prefs->cut_corner_angle : 45;
    double c = std::cos(angle * M_PI / 180);
    int count = 0;
    col_node *node = base_spart->lines.first;
    for (int i = 0; i < base_spart->lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (line->tool() != tool || line->npts < 3 || !line->points)
            continue;
        const point3d *p = line->points;
        for (int v = 1; v < line->npts - 1; ++v) {
            point3d in = p[v] - p[v - 1], out = p[v + 1] - p[v];
            double g = length2(in), o = length2(out);
            // The dot product is g * o * cos(turn), so comparing it with g * o * c avoids a
            // division and an arc cosine. At 45 degrees c is 0.707: a right angle has dot product
            // 0 and counts, while a 30 degree bend with cosine 0.866 does not. Edges shorter than
            // 1e-6 have no usable direction.
            if (o > 1e-6 && g > 1e-6 && o * g * c > dot3(in, out))
                ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------- members: selection

void VCAMPart::deleteSelectedLines()
{
    // Copies the selection and empties it first, so it holds no pointer to a line that has been
    // freed.
    std::vector<VPolyline *> doomed = to_vector(selection);
    selection.clear();
    for (VPolyline *line : doomed) {
        bool listed = aux_lines.remove(line) != nullptr;
        if (base_spart && base_spart->lines.remove(line)) {
            listed = true;
            // Runs after the removal and before the delete, so the outline is chosen again while
            // the line still exists.
            base_spart->markLargestOutline();
        }
        // A line of neither list belongs to someone else.
        if (listed)
            delete line;
    }
    // snap_line may have pointed at one of the deleted lines.
    snap_line = nullptr;
}

bool VCAMPart::selectedLinesToPart()
{
    if (!base_spart)
        return false;
    bool moved = false;
    col_node *node = selection.first;
    for (int i = 0; i < selection.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        // The removal doubles as the test: a selected line that is not an aux line is passed over.
        // Ownership moves with the pointer, and the line stays selected.
        if (aux_lines.remove(line)) {
            base_spart->lines.append(line);
            base_spart->markLargestOutline();
            moved = true;
        }
    }
    return moved;
}

void invert_selection()
{
    VCAMPart *part = current_part;
    if (!part)
        return;
    // The new selection is gathered apart because findNode below still has to see the old one.
    // Hidden lines are not picked up, so a hidden line that was selected drops out as well.
    col_list chosen(0);
    col_list *lists[2] = {&part->aux_lines, part->base_spart ? &part->base_spart->lines : nullptr};
    for (col_list *list : lists) {
        if (!list)
            continue;
        col_node *node = list->first;
        for (int i = 0; i < list->count; ++i, node = node->next) {
            VPolyline *line = line_at(node);
            if (line->visible && !part->selection.findNode(line))
                chosen.append(line);
        }
    }
    part->selection.assign(&chosen);
}

bool selected_lines_to_aux()
{
    VCAMPart *part = current_part;
    if (!part || !part->base_spart)
        return false;
    bool moved = false;
    col_node *node = part->selection.first;
    for (int i = 0; i < part->selection.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (part->isAuxLine(line))
            continue;
        // The reverse of selectedLinesToPart. Walking the selection while lines change lists works
        // because the selection itself is not altered.
        if (part->base_spart->lines.remove(line)) {
            part->base_spart->markLargestOutline();
            part->aux_lines.append(line);
            moved = true;
        }
    }
    return moved;
}

void copy_lines_with_attachments(const col_list &a, const col_list &b, col_list &a_copies, col_list &b_copies)
{
    // The outputs are emptied without deleting lines they held, so the caller must have dealt with
    // those and must not pass an input list as an output. The new lines belong to the caller.
    a_copies.clear();
    b_copies.clear();
    // Filled in step, so that a source and its copy have the same position. One pair serves both
    // inputs, which lets copy_attachments see the lines of a and b together.
    col_list sources(0), copies(0);
    const col_list *from[2] = {&a, &b};
    col_list *to[2] = {&a_copies, &b_copies};
    for (int k = 0; k < 2; ++k) {
        col_node *node = from[k]->first;
        for (int i = 0; i < from[k]->count; ++i, node = node->next) {
            VPolyline *copy = new VPolyline(0, 0, nullptr);
            *copy = *line_at(node);
            to[k]->append(copy);
            sources.append(line_at(node));
            copies.append(copy);
        }
    }
    // Has to wait until the copies exist, since a line may be attached to one that comes later or
    // sits in the other list.
    copy_attachments(sources, copies);
}

bool join_selected_lines()
{
    VCAMPart *part = current_part;
    if (!part)
        return false;
    // Drops the lines that have no free ends from the selection: closed ones, those with fewer
    // than two points and those whose ends coincide.
    for (VPolyline *line : to_vector(part->selection)) {
        if (line->isClosed() || line->npts < 2 || !line->points ||
            points_equal(line->points[0], line->points[line->npts - 1]))
            part->selection.remove(line);
    }
    // The lines still open to joining. The snapshot walked below can hold pointers to lines
    // already deleted, so a line is looked up here, by pointer alone, before it is used.
    col_list work(part->selection);
    for (VPolyline *s : to_vector(part->selection)) {
        if (!work.findNode(s))
            continue;  // absorbed by an earlier line
        bool joined = true;
        // Starts again from the first line after each join, because s has a new end and a line
        // that failed before may fit now. With s from A to B, then C-D and B-C in the list, C-D
        // fails at first, B-C joins and C-D then fits. The restart is also needed because the join
        // changed work.
        while (joined) {
            joined = false;
            col_node *node = work.first;
            for (int i = 0; i < work.count; ++i, node = node->next) {
                VPolyline *t = line_at(node);
                if (t == s || !s->join(t))
                    continue;
                work.remove(t);
                part->removeLine(t);
                delete t;
                joined = true;
                break;
            }
        }
    }
    // True only when a single line remains selected. False can therefore also mean that some lines
    // were joined but more than one is left.
    return part->selection.count == 1;
}

bool connect_selected_lines()
{
    VCAMPart *part = current_part;
    if (!part || part->selection.count < 2 || !part->base_spart)
        return false;
    std::vector<point3d> points;
    col_list &lines = part->base_spart->lines;
    // The points follow the order of the base lines, not the order in which the lines were
    // selected.
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (!part->selection.findNode(line) || !line->points || line->npts <= 0)
            continue;
        points.insert(points.end(), line->points, line->points + line->npts);
        // Adds the closing edge of a line that does not repeat its first point, as it would
        // otherwise be lost in the chain.
        if (line->isClosed() && !points_equal(line->points[line->npts - 1], line->points[0]))
            points.push_back(line->points[0]);
    }
    // Nothing to connect: the selection stays as it is.
    if (points.empty())
        return false;
    // Supplies the layer and tool of the new line, and must be read before deleteSelectedLines
    // frees it.
    VPolyline *first = line_at(part->selection.first);
    VPolyline *made = new VPolyline(first->layer, static_cast<int>(points.size()), points.data());
    set_tool(made, first->tool());
    part->deleteSelectedLines();
    part->base_spart->lines.append(made);
    part->base_spart->markLargestOutline();
    return true;
}

void break_line_at(VPolyline *line, int k)
{
    VCAMPart *part = part_of(line);
    if (!part || !line->points || k < 0 || k >= line->npts)
        return;
    bool is_base;
    col_list *home = home_list(part, line, is_base);
    int n = line->npts;
    // Both pieces keep vertex k. Breaking 5 vertices at 2 gives 0..2 and 2..4, and for a closed
    // line without a repeated first point the second piece becomes 2, 3, 4, 0, so the closing edge
    // survives.
    VPolyline *a = new VPolyline(line->layer, k + 1, line->points);
    std::vector<point3d> b_points(line->points + k, line->points + n);
    if (n > 2 && line->isClosed() && !points_equal(line->points[0], line->points[n - 1]))
        b_points.push_back(line->points[0]);
    VPolyline *b = new VPolyline(line->layer, static_cast<int>(b_points.size()), b_points.data());
    for (VPolyline *piece : {a, b}) {
        set_tool(piece, line->tool());
        piece->tool_comp = line->tool_comp;
    }

    // Slave ranges that lie wholly on one side of k go with that piece.
    for (int i = 0; i <= k && line->atts; ++i) {
        // The list is walked afresh for each vertex, since move_attachment deletes the entry it
        // was given. That is also why the inner loop ends at the first match.
        col_node *node = line->atts->sl_atts.first;
        for (int j = 0; j < line->atts->sl_atts.count; ++j, node = node->next) {
            VCAMAttachment *x = static_cast<VCAMAttachment *>(node->data);
            if (x->first <= i && i <= x->last) {
                // A range that includes k would be split by the break, so it is not moved to
                // either piece.
                if (k < x->first || k > x->last)
                    move_attachment(x, a, x->first, x->last);
                break;
            }
        }
    }
    for (int i = k; i <= n && line->atts; ++i) {
        col_node *node = line->atts->sl_atts.first;
        for (int j = 0; j < line->atts->sl_atts.count; ++j, node = node->next) {
            VCAMAttachment *x = static_cast<VCAMAttachment *>(node->data);
            if (x->first <= i && i <= x->last) {
                // The second piece starts at old vertex k, so its indices shift down by k: with k
                // = 4, a range of 6..8 becomes 2..4.
                if (k < x->first || k > x->last)
                    move_attachment(x, b, x->first - k, x->last - k);
                break;
            }
        }
    }

    home->append(a);
    if (is_base)
        part->base_spart->markLargestOutline();
    home->append(b);
    if (is_base)
        part->base_spart->markLargestOutline();
    // Makes line the sole selection so that deleteSelectedLines takes it off its list and frees
    // it. The pieces are selected after that, or they would be deleted too. The caller's pointer
    // to line is dead from here on.
    part->selection.clear();
    part->selection.append(line);
    part->deleteSelectedLines();
    part->selection.append(a);
    part->selection.append(b);
}

int break_selected_at_corners()
{
    VCAMPart *part = current_part;
    if (!part || !part->base_spart)
        return 0;
    // A turn of 25 degrees or more counts as a corner.
    const double limit = std::cos(25 * M_PI / 180);
    std::vector<VPolyline *> made;
    for (VPolyline *s : to_vector(part->selection)) {
        if (s->npts <= 2 || !s->points)
            continue;
        std::vector<point3d> p(s->points, s->points + s->npts);
        // With the first point repeated, a closed square of 4 points becomes 5 points with m = 4.
        // Corners at 1, 2 and 3 give the pieces 0-1, 1-2, 2-3 and 3-4, so the start vertex needs
        // no test of its own.
        if (s->isClosed() && !points_equal(p.front(), p.back()))
            p.push_back(p.front());
        int m = static_cast<int>(p.size()) - 1;
        auto piece = [&](int from, int to) {
            VPolyline *line = new VPolyline(s->layer, to - from + 1, p.data() + from);
            copy_cam_values(line, s);
            line->flags = (line->flags & ~LINE_CLOSED_COPY) | (s->flags & LINE_CLOSED_COPY);
            made.push_back(line);
        };
        int cut = 0;
        for (int k = 1; k <= m - 1; ++k) {
            point3d in = p[k] - p[k - 1], out = p[k + 1] - p[k];
            double li = length2(in), lo = length2(out);
            // A vertex between two edges of length 1 or less is not a cut, so a small rounding
            // drawn with short edges stays in one piece.
            if (li < 1e-6 || lo < 1e-6 || (li <= 1 && lo <= 1))
                continue;
            // The quotient is the cosine of the turn, which falls as the turn grows, hence the <=.
            if (dot3(in, out) / (li * lo) <= limit) {
                piece(cut, k);
                cut = k;
            }
        }
        if (cut > 0) {
            if (cut < m)
                piece(cut, m);
            // A line that was cut is kept, but with tool 0; the pieces carry its former tool.
            set_tool(s, 0);
        }
    }
    // The selection becomes the new pieces, and is left empty when no corner was found. Pieces are
    // added to the base lines whichever list their source is in.
    part->selection.clear();
    for (VPolyline *line : made) {
        part->base_spart->lines.append(line);
        part->base_spart->markLargestOutline();
        part->selection.append(line);
    }
    return static_cast<int>(made.size());
}

bool trim_line(VPolyline *line, const point3d &pick, const col_list &cutting_lines)
{
    VCAMPart *part = part_of(line);
    if (!part || cutting_lines.count == 0)
        return false;
    col_list pieces(0);
    line->trim(pieces, pick, cutting_lines);
    // No pieces means there was nothing to trim, and line stays listed and selected.
    if (pieces.count == 0)
        return false;
    bool is_base;
    col_list *home = home_list(part, line, is_base);
    part->selection.remove(line);
    // Only taken off the list here: its points and attachments are still read for the pieces, so
    // the delete comes last.
    home->remove(line);
    if (is_base)
        part->base_spart->markLargestOutline();
    col_node *node = pieces.first;
    for (int i = 0; i < pieces.count; ++i, node = node->next) {
        VPolyline *piece = line_at(node);
        home->append(piece);
        if (is_base)
            part->base_spart->markLargestOutline();
        if (!line->atts || !line->points || line->npts <= 0)
            continue;
        // Collected first because move_attachment deletes entries while the loop runs.
        std::vector<VCAMAttachment *> slaves;
        col_node *a_node = line->atts->sl_atts.first;
        for (int j = 0; j < line->atts->sl_atts.count; ++j, a_node = a_node->next)
            slaves.push_back(static_cast<VCAMAttachment *>(a_node->data));
        for (VCAMAttachment *x : slaves) {
            int top = line->npts - 1;
            // Keeps the index inside the vertices in case a range runs past the end of the line.
            point3d p1 = line->points[std::max(0, std::min(x->first, top))];
            point3d p2 = line->points[std::max(0, std::min(x->last, top))];
            point3d on;
            int s1 = -1, s2 = -1;
            // An attachment moves to a piece only if both ends of its range lie on it to within
            // 1e-6. The indices that nearestPoint returns become the new range.
            if (piece->nearestPoint(p1, on, &s1) < 1e-6 && piece->nearestPoint(p2, on, &s2) < 1e-6)
                move_attachment(x, piece, s1, s2);
        }
    }
    delete line;
    return true;
}

// ---------------------------------------------------------------- constructions

bool displace_holes(VPolyline *guide, int first, int last, double distance, double spacing, double radius)
{
    VCAMPart *part = part_of(guide);
    // Written as a negated >= so that a NaN spacing is refused too.
    if (!part || !(spacing >= 0.5) || std::abs(first - last) + 1 < 2)
        return false;
    std::vector<point3d> path;
    bool closed;
    if (!guide_path(guide, first, last, -distance, true, path, closed))
        return false;
    double length = path_length(path);
    int count = static_cast<int>(length / spacing) + 1;
    // Stretches the spacing so the holes fit the path evenly. A length of 100 with spacing 30
    // gives count 4 and a real spacing of 33.3, so an open path has holes at 0, 33.3, 66.7 and
    // 100. A path shorter than the spacing gives count 1, raised to 2, which puts holes at both
    // ends.
    double real = length / (std::max(count, 2) - 1);
    if (!part->base_spart)
        return true;
    bool guide_is_aux = part->isAuxLine(guide);
    // DBL_MAX stands in on a path with almost no length, where walk_places could not advance.
    for (const place &at : walk_places(path, closed, real > 1e-6 ? real : DBL_MAX)) {
        VPolyline *hole = part->base_spart->addCircle(at.point, radius);
        if (!hole)
            continue;
        // A hole along a base line follows that line. Along an aux line it gets an attachment
        // without a master, and only when the radius is above zero.
        if (!guide_is_aux)
            create_attachment(hole, guide, 0, hole->npts - 1);
        else if (radius > 0)
            create_attachment(hole, nullptr, 0, hole->npts - 1);
    }
    return true;
}

bool displace_pattern(VPolyline *guide, int first, int last, double distance, int count, bool turn)
{
    VCAMPart *part = part_of(guide);
    if (!part || clipboard.count == 0 || count <= 0 || std::abs(first - last) + 1 < 2)
        return false;
    std::vector<point3d> path;
    bool closed;
    if (!guide_path(guide, first, last, -distance, true, path, closed))
        return false;
    double length = path_length(path);
    // Five copies on an open path of length 100 lie 25 apart, with one at each end.
    double spacing = count < 2 ? length : length / (count - 1);
    // Copies closer than a thousandth of a millimetre are a count run away.
    if (length > 1e-6 && spacing < 1e-3)
        return false;
    std::vector<place> places = walk_places(path, closed, spacing > 1e-6 ? spacing : DBL_MAX);
    for (const place &at : places) {
        // Keeps j on a segment that has an end point. A path of a single point gives -1, and the x
        // axis then serves as the direction.
        int j = std::min(at.segment, static_cast<int>(path.size()) - 2);
        point3d direction = j >= 0 ? path[j + 1] - path[j] : point3d(1, 0, 0);
        part->placePatternCopy(guide, at.point, direction, turn);
    }
    return true;
}

void VCAMPart::placePatternCopy(VPolyline *guide, const point3d &place_at, const point3d &direction, bool turn)
{
    if (clipboard.count == 0)
        return;
    // Starts inverted so that the first line with points sets the box. If no line has any, min
    // stays above max and the centre falls back to zero.
    point3d min(DBL_MAX, DBL_MAX, 0), max(-DBL_MAX, -DBL_MAX, 0);
    col_node *node = clipboard.first;
    for (int i = 0; i < clipboard.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (!line->points || line->npts <= 0)
            continue;
        point3d a, b;
        bounding_box(line->npts, line->points, a, b);
        min.x = std::min(min.x, a.x);
        min.y = std::min(min.y, a.y);
        max.x = std::max(max.x, b.x);
        max.y = std::max(max.y, b.y);
    }
    if (min.x > max.x)
        min = max = point3d(0, 0, 0);
    point3d centre((min.x + max.x) / 2, (min.y + max.y) / 2, 0);
    double angle = turn && (direction.x != 0 || direction.y != 0) ? std::atan2(direction.y, direction.x) : 0;
    // The order matters: centre to the origin, turn, then move to the place, so the copy turns
    // about its own centre. With centre (20, 5), direction (0, 1) and place (100, 50), the point
    // (30, 5) goes to (10, 0), then (0, 10), then (100, 60). One matrix for the whole clipboard
    // keeps its lines in position relative to each other.
    matrix4 m = matrix4::translation(-centre.x, -centre.y, -centre.z);
    matrix4_multiply(m, m, matrix4::rotation_z(angle));
    matrix4_multiply(m, m, matrix4::translation(place_at.x, place_at.y, place_at.z));
    node = clipboard.first;
    for (int i = 0; i < clipboard.count; ++i, node = node->next) {
        VPolyline *copy = new VPolyline(0, 0, nullptr);
        *copy = *line_at(node);
        copy->transform(m);
        place_attached(this, guide, copy, true);
    }
}

bool insert_markers(VPolyline *guide, int first, int last, double distance, double width)
{
    VCAMPart *part = part_of(guide);
    if (!part || std::abs(first - last) + 1 < 2)
        return false;
    std::vector<point3d> a, b;
    bool closed;
    // The strip lies between two parallels centred on -distance: distance 10 and width 4 give -8
    // and -12.
    if (!guide_path(guide, first, last, width / 2 - distance, false, a, closed))
        return false;
    std::vector<point3d> strip = a;
    if (width > 0) {
        if (!guide_path(guide, first, last, -distance - width / 2, false, b, closed))
            return false;
        // The second side is added backwards, so the outline runs up one side and back along the
        // other without crossing itself.
        strip.insert(strip.end(), b.rbegin(), b.rend());
    }
    VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, static_cast<int>(strip.size()), strip.data());
    if (width > 0) {
        line->flags |= LINE_CLOSED_BITS;
        set_tool(line, 1);
    } else {
        // With no width there is a single parallel, kept open and given tool 2 instead of 1.
        line->flags &= ~LINE_CLOSED_BITS;
        set_tool(line, 2);
    }
    place_attached(part, guide, line, true);
    return true;
}

namespace {

// The points of a parallel or margin: the picked range (the whole line for
// 0..n-1 of a closed line) simplified at half filter_dist, and its offset.
bool range_and_offset(const VPolyline *guide, int first, int last, double distance, bool &whole,
                      std::vector<point3d> &range, std::vector<point3d> &moved)
{
    int lo = std::min(first, last), hi = std::max(first, last);
    if (!guide->points || hi - lo + 1 < 2 || lo < 0 || hi >= guide->npts)
        return false;
    // Unlike in guide_path, picking the first and last vertex of a closed line is enough to mean
    // the whole line.
    whole = lo == 0 && hi == guide->npts - 1 && guide->isClosed();
    // Half the tolerance here leaves the range closer to the guide than the offset, which
    // parallel_points simplifies at the full filter_dist.
    range = simplified(hi - lo + 1, guide->points + lo, filter_dist() / 2);
    moved = parallel_points(static_cast<int>(range.size()), range.data(), distance, whole);
    return !range.empty() && !moved.empty();
}

}  // namespace

bool add_parallel_line(VPolyline *guide, int first, int last, double distance)
{
    VCAMPart *part = part_of(guide);
    if (!part)
        return false;
    bool whole;
    std::vector<point3d> range, moved;
    if (!range_and_offset(guide, first, last, distance, whole, range, moved))
        return false;
    VPolyline *line = new VPolyline(guide->layer, static_cast<int>(moved.size()), moved.data());
    copy_cam_values(line, guide);
    if (whole)
        line->flags |= LINE_CLOSED_BITS;
    // Only the parallel of a base line is attached to its guide; otherwise the new line becomes a
    // free aux line.
    if (part->isBaseLine(guide) && part->part) {
        part->base_spart->lines.append(line);
        part->base_spart->markLargestOutline();
        create_attachment(line, guide, 0, line->npts - 1);
    } else {
        part->aux_lines.append(line);
    }
    return true;
}

bool add_margin(VPolyline *guide, int first, int last, double distance)
{
    VCAMPart *part = part_of(guide);
    if (!part)
        return false;
    bool whole;
    std::vector<point3d> range, moved;
    if (!range_and_offset(guide, first, last, distance, whole, range, moved))
        return false;
    bool guide_is_base = part->isBaseLine(guide);
    // The copy stays where the guide was, with tool 0, while the guide itself takes the offset
    // shape. The attachment therefore runs the other way from the other constructions: the guide
    // follows the new line.
    VPolyline *copy = new VPolyline(guide->layer, static_cast<int>(range.size()), range.data());
    set_tool(copy, 0);
    if (!part->addLineLike(guide, copy)) {
        delete copy;
        return false;
    }
    if (whole) {
        copy->flags |= LINE_CLOSED_BITS;
        // Has to come before the old points are freed, and reanchorAttachments after the new ones
        // are in, so that the attachments can be matched from the old shape to the new.
        guide->snapshotPoints();
        delete[] guide->points;
        guide->npts = static_cast<int>(moved.size());
        guide->points = new point3d[guide->npts];
        std::copy(moved.begin(), moved.end(), guide->points);
        guide->reanchorAttachments();
        if (guide_is_base)
            create_attachment(guide, copy, 0, guide->npts - 1);
    } else {
        int lo = std::min(first, last), hi = std::max(first, last);
        // Made before the splice, while lo..hi still number the vertices that are about to be
        // replaced.
        if (guide_is_base)
            create_attachment(guide, copy, lo, hi);
        guide->splice(lo, hi, static_cast<int>(moved.size()), moved.data());
    }
    if (guide_is_base)
        part->base_spart->markLargestOutline();
    return true;
}

bool add_perpendicular_line(VPolyline *guide, int vertex, const point3d &side_point, double length)
{
    VCAMPart *part = part_of(guide);
    point3d t;
    if (!part || !tangent_at(guide, vertex, t))
        return false;
    double tl = length2(t);
    point3d v = guide->points[vertex];
    // The tangent turned 90 degrees to the left and scaled to length; tangent_at has made sure
    // that tl is not zero.
    point3d normal(-t.y * length / tl, t.x * length / tl, 0);
    // The sign of the cross product tells on which side of the tangent side_point lies. With
    // tangent (1, 0) at the origin, length 5 and side_point (3, -2) it is -2, so the end is (0,
    // -5). A point exactly on the tangent gives the left side.
    point3d end = t.x * (side_point.y - v.y) - t.y * (side_point.x - v.x) >= 0 ? v + normal : v - normal;
    end.z = v.z;
    point3d points[2] = {v, end};
    VPolyline *line = new VPolyline(guide->layer, 2, points);
    set_tool(line, guide->tool());
    return place_attached(part, guide, line, true);
}

bool add_tangent_line(VPolyline *guide, int vertex, double half_length)
{
    VCAMPart *part = part_of(guide);
    point3d t;
    if (!part || !tangent_at(guide, vertex, t))
        return false;
    // Reaches half_length to each side, so the whole line is twice that long with the vertex as
    // its middle point.
    point3d step = t * (half_length / length2(t));
    point3d v = guide->points[vertex];
    point3d points[3] = {v - step, v, v + step};
    VPolyline *line = new VPolyline(guide->layer, 3, points);
    set_tool(line, guide->tool());
    return place_attached(part, guide, line, true);
}

void set_pattern_align_point(const point3d &p)
{
    VCAMPart *part = current_part;
    if (!part || !part->base_spart)
        return;
    // Removes earlier marks so that just the new one remains. The snapshot is needed because
    // removeLine changes the list.
    for (VPolyline *line : to_vector(part->base_spart->lines)) {
        if (line->flags & LINE_ALIGN_MARK) {
            part->removeLine(line);
            delete line;
        }
    }
    VPolyline *mark = new VPolyline(0, 1, &p);
    // A single point on layer 0, open and with tool 0, told apart from other lines by
    // LINE_ALIGN_MARK.
    mark->flags = (mark->flags & ~(LINE_TOOL_MASK | LINE_CLOSED_BITS)) | LINE_ALIGN_MARK;
    part->base_spart->lines.append(mark);
    part->base_spart->markLargestOutline();
}

// ---------------------------------------------------------------- visibility, grading code, check

void apply_visibility_mask(int mask)
{
    VCAMPart *part = current_part;
    if (!part)
        return;
    // A line shows only if the bit of its list and those of its layer and tool are set: 0x1000 for
    // aux and 0x2000 for base lines, bits 0 to 4 for layers 0 to 4, and 0x20 for
    // LINE_NOT_CUTTABLE. Other layers have no bit and are not filtered by layer.
    auto shown = [mask](const VPolyline *line, int list_bit) {
        if (!(mask & list_bit))
            return false;
        int layer = line->layer;
        if (layer >= 0 && layer <= 4 && !(mask & (1 << layer)))
            return false;
        if (layer == LINE_NOT_CUTTABLE && !(mask & 0x20))
            return false;
        int tool = line->tool();
        // Tools 0 to 5 use 0x40 to 0x800, so tool 3 is tested with 0x200. Higher tools have no bit
        // of their own.
        if (tool <= 5 && !(mask & (0x40 << tool)))
            return false;
        return true;
    };
    col_node *node = part->aux_lines.first;
    for (int i = 0; i < part->aux_lines.count; ++i, node = node->next)
        line_at(node)->visible = shown(line_at(node), 0x1000) ? 1 : 0;
    if (!part->base_spart)
        return;
    node = part->base_spart->lines.first;
    for (int i = 0; i < part->base_spart->lines.count; ++i, node = node->next)
        line_at(node)->visible = shown(line_at(node), 0x2000) ? 1 : 0;
}

VPolyline *VCAMPart::gradingCodeLine()
{
    if (!base_spart)
        return nullptr;
    const point3d &loc = grading_code_loc;
    // A location of zero in all coordinates means that none has been set; the flags on the lines
    // are then left as they are.
    if (std::fabs(loc.x) + std::fabs(loc.y) + std::fabs(loc.z) < 1e-6)
        return nullptr;
    VPolyline *best = nullptr;
    double best_d = DBL_MAX;
    col_list *lists[2] = {&base_spart->lines, &aux_lines};
    for (col_list *list : lists) {
        col_node *node = list->first;
        for (int i = 0; i < list->count; ++i, node = node->next) {
            VPolyline *line = line_at(node);
            // Cleared on each line on the way, so that after the search only the nearest one
            // carries the flag.
            line->flags &= ~LINE_GRADING_CODE;
            point3d on;
            double d = line->nearestPoint(loc, on);
            // The strict comparison keeps the first of equally near lines, and as the base lines
            // come first they win over aux lines.
            if (!best || d < best_d) {
                best = line;
                best_d = d;
            }
        }
    }
    if (best)
        best->flags |= LINE_GRADING_CODE;
    return best;
}

void place_grading_code(const point3d &p)
{
    VCAMPart *part = current_part;
    if (!part || !part->part || !part->base_spart)
        return;
    point3d min, max;
    part->base_spart->bounds(min, max);
    // Worked out before the loop because min and max are reused there for the other sizes.
    point3d cb = (min + max) * 0.5;
    col_node *node = part->part->scaled.first;
    for (int i = 0; i < part->part->scaled.count; ++i, node = node->next) {
        VScaledPart *s = static_cast<VScaledPart *>(node->data);
        s->bounds(min, max);
        // Keeps the same offset from the centre in each size. With base centre (50, 50) and size
        // centre (60, 70), a pick at (40, 50) becomes (50, 70). The offset is shifted, not scaled.
        point3d q = p + ((min + max) * 0.5 - cb);
        VPolyline *outline = s->markLargestOutline();
        if (!outline || !outline->points || outline->npts <= 0)
            continue;
        col_node *l = s->lines.first;
        for (int k = 0; k < s->lines.count; ++k, l = l->next)
            line_at(l)->flags &= ~LINE_GRADING_CODE;
        point3d at;
        int k = -1;
        outline->nearestPoint(q, at, &k);
        if (k < 0)
            continue;
        // The point becomes a vertex first, since addSizeCode is then given the same index k.
        outline->insertPoint(k, at);
        outline->addSizeCode(k, s->size, s);
        outline->flags |= LINE_GRADING_CODE;
    }
}

// Returns null when the part passes, otherwise a message for the first problem found. The text
// sits in a static buffer, so the caller must not free it and has to copy it if it is needed after
// the next call.
const char *VCAMPart::check()
{
    static char message[1024];
    const char *name = part && part->name ? part->name : "";
    if (!base_spart) {
        snprintf(message, sizeof message, KORVEL_TEXT("Part %s doesn't have any scaled part !"), name);
        return message;
    }
    // Chosen afresh, as the loop below measures the other lines against it.
    VPolyline *outline = base_spart->markLargestOutline();
    if (!outline || !outline->countsAsClosed()) {
        snprintf(message, sizeof message, KORVEL_TEXT("Part %s doesn't have an outside border !"), name);
        return message;
    }
    col_node *node = base_spart->lines.first;
    for (int i = 0; i < base_spart->lines.count; ++i, node = node->next) {
        VPolyline *line = line_at(node);
        if (line != outline && line->isOutside(outline)) {
            snprintf(message, sizeof message, KORVEL_TEXT("Part %s has lines outside the main area !"), name);
            return message;
        }
    }
    return nullptr;
}

#endif
