/*
 * Ties vertex ranges of slave lines to master lines, keeps these links valid through editing,
 * storing and copying, and uses them to place the vertices of graded sizes. The slave's group owns
 * an attachment, the master's group only refers to it, so restoring and copying go by the slave
 * side. Reading takes three stages: load takes the raw values, restorePointers resolves them, and
 * afterRestore compares both sides and repairs the lists. A new link to a master needs
 * attachment_allowed first, since create_attachment itself checks only for overlapping ranges.
 */
#include "attachment.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <vector>

#include "cam_part.h"
#include "grading.h"
#include "polyline.h"
#include "size_table.h"
#include "shell.h"

// May stand before the include of libintl.h, because dgettext is looked up only where the macro is
// used.
#define KORVEL_TEXT(text) dgettext("korvel", text)
#include <libintl.h>

storableClass VCAMAttachment::record("cam.attachment", VCAMAttachment::create);
storableClass VCAMAttachmentGroup::record("cam.attachment-group", VCAMAttachmentGroup::create);

namespace {

// Removes the attachment from one list of a line's group; when it was there
// and the group is left empty, the group is deleted and the line's pointer
// cleared.
void leave_group(VPolyline *line, VCAMAttachment *attachment, bool as_master)
{
    if (!line || !line->atts)
        return;
    VCAMAttachmentGroup *group = line->atts;
    col_list &list = as_master ? group->ms_atts : group->sl_atts;
    if (!list.remove(attachment))
        return;
    if (group->empty()) {
        // The pointer goes first, so the line never refers to a group under destruction.
        line->atts = nullptr;
        delete group;
    }
}

}  // namespace

// ---------------------------------------------------------------- attachment

storable *VCAMAttachment::create()
{
    return new VCAMAttachment;
}

VCAMAttachment::VCAMAttachment()
    : freeze(true), smooth(false), master(nullptr), slave(nullptr), first(0), last(-1), base_idx(0), n_sizes(0),
      increment(nullptr), local_table(nullptr)
{
}

VCAMAttachment::VCAMAttachment(VPolyline *master_line, VPolyline *slave_line, int first_vertex, int last_vertex)
    : freeze(true), smooth(false), master(master_line), slave(slave_line), first(first_vertex), last(last_vertex),
      base_idx(0), n_sizes(1), increment(new double[1]()), local_table(nullptr)
{
}

VCAMAttachment::~VCAMAttachment()
{
    // Each call looks the group up again through its line, so a group deleted by the first call is
    // not touched by the second.
    leave_group(master, this, true);
    leave_group(slave, this, false);
    delete[] increment;
}

void VCAMAttachment::reanchor(int n, const point3d *old_points)
{
    if (n <= 0 || !old_points || !slave)
        return;
    // Limits an index to the old points, so the reading form's last of -1 counts as vertex 0.
    auto clamp = [n](int i) { return i < 0 ? 0 : (i >= n ? n - 1 : i); };
    point3d old_first = old_points[clamp(first)];
    point3d old_last = old_points[clamp(last)];
    // A slave left without points keeps the range 0..0, not indices into points that are gone.
    first = last = 0;
    if (slave->npts <= 0 || !slave->points)
        return;
    auto nearest = [this](const point3d &p) {
        int best = 0;
        double best_d = DBL_MAX;
        for (int i = 0; i < slave->npts; ++i) {
            double d = distance2(slave->points[i], p);
            if (d < best_d) {
                best_d = d;
                best = i;
            }
        }
        return best;
    };
    first = nearest(old_first);
    last = nearest(old_last);
    // Reversing the line turns the range round: of 6 points, 1..3 maps to 4 and 2 and is stored as
    // 2..4.
    if (last < first) {
        int t = first;
        first = last;
        last = t;
    }
}

// ---------------------------------------------------------------- group

storable *VCAMAttachmentGroup::create()
{
    return new VCAMAttachmentGroup;
}

VCAMAttachmentGroup::VCAMAttachmentGroup() : in_use(0), sl_atts(0), ms_atts(0) {}

VCAMAttachmentGroup::~VCAMAttachmentGroup()
{
    // The attachments in which this group's line is the master leave their
    // slaves' groups and go; a slave group left empty goes too.
    while (ms_atts.count > 0) {
        VCAMAttachment *a = static_cast<VCAMAttachment *>(ms_atts.removeNode(ms_atts.first));
        VPolyline *slave_line = a->slave;
        VCAMAttachmentGroup *g = slave_line ? slave_line->atts : nullptr;
        // With g == this the line is its own master; the attachment stays in sl_atts for the
        // second loop to delete.
        if (!g || g == this)
            continue;
        // Removing it by hand keeps g alive until the empty test below; the attachment's
        // destructor could otherwise delete g first.
        bool listed = g->sl_atts.remove(a) != nullptr;
        g->ms_atts.remove(a);
        if (listed) {
            a->master = nullptr;  // out of both groups already
            a->slave = nullptr;
            delete a;
        }
        if (g->empty()) {
            slave_line->atts = nullptr;
            delete g;
        }
    }
    // The attachments in which this group's line is the slave; each leaves
    // its master's group.
    while (sl_atts.count > 0) {
        VCAMAttachment *a = static_cast<VCAMAttachment *>(sl_atts.removeNode(sl_atts.first));
        // With the slave cleared, the destructor called next updates only the master's group and
        // leaves this one alone.
        a->slave = nullptr;
        delete a;
    }
}

// ---------------------------------------------------------------- helpers

namespace {

// The plane bounding box of vertices first..last of a line (clamped to its
// vertices); false when the range holds no vertex.
bool range_box(const VPolyline *line, int first, int last, point3d &min, point3d &max)
{
    if (!line || !line->points || line->npts <= 0)
        return false;
    first = std::max(first, 0);
    last = std::min(last, line->npts - 1);
    // Covers the reading form's range 0..-1 and a range that starts past the end: with 5 vertices,
    // 7..9 becomes 7..4.
    if (last < first)
        return false;
    bounding_box(last - first + 1, line->points + first, min, max);
    return true;
}

// The centre of the plane bounding box of vertices first..last; fallback
// when the range holds no vertex.
point3d range_centre(const VPolyline *line, int first, int last, const point3d &fallback)
{
    point3d min, max;
    if (!range_box(line, first, last, min, max))
        return fallback;
    return (min + max) * 0.5;
}

// An arrow head: a triangle with its tip on the end point, one unit long
// along the line and one unit wide, pointing away from the other end.
void draw_arrow_head(const point3d &tip, const point3d &from)
{
    point3d d = tip - from;
    double l = length2(d);
    // Ends that coincide give no direction, and dividing by their distance would fail.
    if (l <= 1e-6)
        return;
    point3d u(d.x / l, d.y / l, 0);
    point3d back = tip - u;
    // Half a unit across the line. For a tip at (4,0) seen from (0,0), back is (3,0) and the other
    // corners are (3,0.5) and (3,-0.5).
    point3d side(-u.y * 0.5, u.x * 0.5, 0);
    canvas_draw_triangle(tip, back + side, back - side);
}

// The measured line of an attachment: from a to b, with an arrow head at
// each end when it is at least 2 long.
void draw_distance_arrow(const point3d &a, const point3d &b)
{
    point3d ends[2] = {a, b};
    canvas_draw_line_strip(2, ends, false);
    // Each head is one unit long, so at a length of 2 they just meet; on a shorter line they would
    // overlap.
    if (distance2(a, b) >= 2) {
        draw_arrow_head(a, b);
        draw_arrow_head(b, a);
    }
}

}  // namespace

// ---------------------------------------------------------------- stored form

storable_attr_list *VCAMAttachment::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addBool("freeze", freeze);
    list->addBool("smooth", smooth);
    list->addPointer("slave", slave);
    list->addPointer("master", master);
    list->addInt("first-point", first);
    list->addInt("last-point", last);
    list->addInt("base_idx", base_idx);
    // Without an array the count is written as 0, so it matches the increments that follow and
    // load does not look for others.
    int n = increment ? n_sizes : 0;
    list->addInt("n_sizes", n);
    for (int i = 0; i < n; ++i)
        list->addDouble("increment", increment[i], i);
    if (local_table)
        list->addPointer("local-grading-table", local_table);
    return list;
}

void VCAMAttachment::load(storable_attr_list *list)
{
    list->getBool("freeze", freeze);
    list->getBool("smooth", smooth);
    // Starting from null means that an absent attribute, such as a local table that was not set,
    // leaves no earlier pointer behind. The values read here must not be followed until
    // restorePointers has resolved them.
    slave = nullptr;
    master = nullptr;
    local_table = nullptr;
    list->getPointer("slave", &slave);
    list->getPointer("master", &master);
    list->getInt("first-point", first);
    list->getInt("last-point", last);
    list->getInt("base_idx", base_idx);
    int n = 0;
    list->getInt("n_sizes", n);
    // Each increment is one attribute: a count beyond the attributes read is
    // a broken file, not a reason to allocate.
    if (n < 0 || n > list->count) {
        log_printf("Error: bad number of sizes %d in attachment %ld !\n", n, static_cast<long>(documentId()));
        n = 0;
    }
    delete[] increment;
    increment = nullptr;
    // n_sizes and increment change together: a count above 0 goes with an array of that length, a
    // count of 0 with null.
    n_sizes = n;
    if (n > 0) {
        increment = new double[n]();
        for (int i = 0; i < n; ++i)
            list->getDouble("increment", increment[i], i);
    }
    list->getPointer("local-grading-table", &local_table);
}

void VCAMAttachment::restorePointers()
{
    // A null pointer is a valid state for an attachment without a master or a local table, so only
    // a set pointer that cannot be resolved is reported.
    if (slave && !storable::resolvePointer(&slave))
        log_printf("Error: cannot restore slave in attachment %ld !\n", static_cast<long>(documentId()));
    if (master && !storable::resolvePointer(&master))
        log_printf("Error: cannot restore master in attachment %ld !\n", static_cast<long>(documentId()));
    if (local_table && !storable::resolvePointer(&local_table))
        log_printf("Error: cannot restore localgradingtable in attachment %ld !\n",
                   static_cast<long>(documentId()));
}

void VCAMAttachment::afterRestore()
{
    // Compares resolved addresses, so it needs restorePointers to have run on this attachment, on
    // its slave line and on that line's group.
    bool owned = slave && slave->atts && slave->atts->sl_atts.findNode(this);
    if (!owned) {
        // No group owns it: it would outlive its lines.  It keeps no line
        // and is no longer written.
        log_printf("Error: attachment %ld is not listed by its slave line, dropped !\n",
                   static_cast<long>(documentId()));
        if (master && master->atts)
            master->atts->ms_atts.remove(this);
        master = nullptr;
        slave = nullptr;
        save_flag = 0;
        return;
    }
    // The slave is known to be set here, so equality means that the master is set too and can be
    // followed without a test.
    if (master == slave) {
        log_printf("Error: attachment %ld has its slave as master, made master-less !\n",
                   static_cast<long>(documentId()));
        if (master->atts)
            master->atts->ms_atts.remove(this);
        master = nullptr;
    }
    // A master that does not list the attachment is repaired, not rejected, because ownership
    // rests with the slave. The search before the append keeps the attachment from being listed
    // twice.
    if (master) {
        if (!master->atts)
            master->atts = new VCAMAttachmentGroup;
        if (!master->atts->ms_atts.findNode(this))
            master->atts->ms_atts.append(this);
    }
}

void VCAMAttachment::copyOptions(const VCAMAttachment &source)
{
    // Takes over the settings but not the lines, the range or any group membership. The source
    // must be another attachment: copying from itself would lose the increments, which are freed
    // before the source's are read.
    freeze = source.freeze;
    smooth = source.smooth;
    base_idx = source.base_idx;
    // The table is shared, not duplicated; the attachment's destructor does not delete it.
    local_table = source.local_table;
    delete[] increment;
    increment = nullptr;
    n_sizes = source.increment && source.n_sizes > 0 ? source.n_sizes : 0;
    if (n_sizes > 0) {
        increment = new double[n_sizes];
        std::copy(source.increment, source.increment + n_sizes, increment);
    }
}

storable_attr_list *VCAMAttachmentGroup::save()
{
    // The position in the list becomes the attribute index, and load asks for the same indices, so
    // the order of the attachments is kept.
    storable_attr_list *list = new storable_attr_list;
    list->addInt("n_slave_attachments", sl_atts.count);
    col_node *node = sl_atts.first;
    for (int i = 0; i < sl_atts.count; ++i, node = node->next)
        list->addPointer("sl_atts", static_cast<storable *>(node->data), i);
    list->addInt("n_master_attachments", ms_atts.count);
    node = ms_atts.first;
    for (int i = 0; i < ms_atts.count; ++i, node = node->next)
        list->addPointer("ms_atts", static_cast<storable *>(node->data), i);
    return list;
}

void VCAMAttachmentGroup::load(storable_attr_list *list)
{
    sl_atts.clear();
    ms_atts.clear();
    // Entries are attributes: a count beyond the attributes read cannot be
    // met and is cut to them.
    int n = 0;
    // Without this count the master list is not read either, and both lists stay empty.
    if (!list->getInt("n_slave_attachments", n))
        return;
    if (n < 0 || n > list->count) {
        log_printf("Error: bad number of slave attachments %d in group %ld !\n", n, static_cast<long>(documentId()));
        n = n < 0 ? 0 : list->count;
    }
    for (int i = 0; i < n; ++i) {
        // Holds an unresolved value at this stage; restorePointers later replaces it in the list
        // node.
        VCAMAttachment *a = nullptr;
        if (list->getPointer("sl_atts", &a, i) && a)
            sl_atts.append(a);
        else
            log_printf("Missing slave attachment in group %ld !\n", static_cast<long>(documentId()));
    }
    if (!list->getInt("n_master_attachments", n))
        return;
    if (n < 0 || n > list->count) {
        log_printf("Error: bad number of master attachments %d in group %ld !\n", n,
                   static_cast<long>(documentId()));
        n = n < 0 ? 0 : list->count;
    }
    for (int i = 0; i < n; ++i) {
        VCAMAttachment *a = nullptr;
        if (list->getPointer("ms_atts", &a, i) && a)
            ms_atts.append(a);
        else
            log_printf("Missing master attachment in group %ld !\n", static_cast<long>(documentId()));
    }
}

void VCAMAttachmentGroup::restorePointers()
{
    for (int pass = 0; pass < 2; ++pass) {
        col_list &list = pass == 0 ? sl_atts : ms_atts;
        col_node *node = list.first;
        // The count is taken before the loop because removals lower list.count: with 5 entries and
        // 2 removed, a live count would end the walk early.
        int n = list.count;
        for (int i = 0; i < n; ++i) {
            // Read before the node can be removed, as its link must not be used afterwards.
            col_node *next = node->next;
            VCAMAttachment *a = static_cast<VCAMAttachment *>(node->data);
            if (!storable::resolvePointer(&a)) {
                log_printf(pass == 0 ? "Cannot restore slave pointer in group %ld!\n"
                                     : "Cannot restore master pointer in group %ld!\n",
                           static_cast<long>(documentId()));
                list.removeNode(node);
            } else {
                node->data = a;
            }
            node = next;
        }
    }
}

void VCAMAttachmentGroup::afterRestore()
{
    for (int pass = 0; pass < 2; ++pass) {
        col_list &list = pass == 0 ? sl_atts : ms_atts;
        // Entries that pass are gathered in a second list which then replaces the first, so
        // nothing is removed from the list being walked.
        col_list kept(0);
        col_node *node = list.first;
        for (int i = 0; i < list.count; ++i, node = node->next) {
            VCAMAttachment *a = static_cast<VCAMAttachment *>(node->data);
            VPolyline *line = pass == 0 ? a->slave : a->master;
            // A repeated entry is dropped without a message; were it kept, the group would count
            // one attachment twice.
            if (kept.findNode(a))
                continue;
            // The line must point back to this very group. An attachment that its own afterRestore
            // has dropped has null lines and is left out here as well.
            if (!line || line->atts != this) {
                log_printf("Error: attachment %ld does not belong in group %ld, left out !\n",
                           static_cast<long>(a->documentId()), static_cast<long>(documentId()));
                continue;
            }
            kept.append(a);
        }
        list.assign(&kept);
    }
}

// ---------------------------------------------------------------- grading one size

double VCAMAttachment::anchorPoints(VPolyline *master_line, VPolyline *line, point3d &anchor, point3d &reference)
{
    anchor = reference = point3d(0, 0, 0);
    if (!line || !line->points || line->npts <= 0)
        return 0;
    point3d box_min, box_max;
    bounding_box(line->npts, line->points, box_min, box_max);
    // Round means closed, attached over all its vertices, and with a box whose sides differ by
    // less than 1: 20 by 20.4 passes, 20 by 21 does not.
    bool round = line->isClosed() && first == 0 && last == line->npts - 1 &&
                 std::fabs((box_max.x - box_min.x) - (box_max.y - box_min.y)) < 1;
    if (round && slave && slave->countsAsClosed() && slave->points && slave->npts > 0) {
        // A negative area would pass the size limit below however large the line is, so the slave
        // is turned first. This changes the slave itself, even when the caller only wants to
        // measure.
        if (signed_area(slave->npts, slave->points) < 0)
            slave->reverse();
        // The limit is the area of a circle of radius 5, about 78.5: radius 4 has about 50.3 and
        // stays round, radius 6 has about 113.1 and does not.
        round = signed_area(slave->npts, slave->points) < 25 * M_PI;
    }
    int a = std::max(0, std::min(first, line->npts - 1));
    int b = std::max(0, std::min(last, line->npts - 1));
    // A small round line is measured from its centre, any other from the middle of its attached
    // range.
    if (round) {
        anchor = (box_min + box_max) * 0.5;
        anchor.z = (box_min.z + box_max.z) * 0.5;
    } else {
        line->middlePoint(anchor, std::min(a, b), std::max(a, b));
    }
    // With no master to measure to, the distance runs to the centre of the box round the attached
    // range.
    if (master_line && master_line->points && master_line->npts > 0)
        master_line->nearestPoint(anchor, reference);
    else
        reference = range_centre(line, first, last, reference);
    return distance2(anchor, reference);
}

void VCAMAttachment::gradeSize(int size_index, VPolyline *master_copy, VPolyline *slave_copy)
{
    VPolyline *sb = slave;
    VPolyline *mb = master;
    if (!sb || !sb->points || sb->npts <= 0 || !slave_copy || !slave_copy->points)
        return;
    // The corrected range is written to the attachment itself, so it also holds for later calls.
    // Swapping comes first, so that each limit below is applied to the right end.
    if (last < first)
        std::swap(first, last);
    if (first < 0)
        first = 0;
    if (last >= sb->npts)
        last = sb->npts - 1;
    if (mb && (!mb->points || mb->npts <= 0 || !master_copy || !master_copy->points || master_copy->npts <= 0))
        return;  // nothing to follow in this size

    point3d origin, direction(1, 0, 0), displacement(0, 0, 0);
    point3d base_centre, copy_centre;
    if (mb) {
        // The table is given the master's first vertex, the direction to its last one, and how far
        // the first vertex moves from the base to this size. Without a master these are the centre
        // of the range, the x axis and no movement.
        origin = mb->points[0];
        direction = mb->points[mb->npts - 1] - mb->points[0];
        displacement = master_copy->points[0] - mb->points[0];
    } else {
        base_centre = range_centre(sb, first, last, point3d());
        origin = base_centre;
    }
    // Smoothing is passed on only when freeze is off; with freeze on, the code below does it after
    // the distances have been set.
    if (local_table)
        local_table->localGradeRange(size_index, origin, direction, displacement, sb, slave_copy, first, last,
                          smooth && !freeze);
    if (!freeze)
        return;
    // Taken after the local table may have moved the vertices and before the loop moves them
    // again, so all of them are scaled about one fixed centre.
    if (!mb)
        copy_centre = range_centre(slave_copy, first, last, point3d());

    double inc = 0;
    // A size beyond the array uses the last increment: with 3 sizes, index 5 reads increment[2]. A
    // single increment therefore serves all sizes.
    if (increment && n_sizes > 0)
        inc = increment[std::max(0, std::min(size_index, n_sizes - 1))];

    int n = slave_copy->npts;
    bool open = !slave_copy->isClosed();
    bool whole_closed = sb->isClosed() && first == 0 && last == sb->npts - 1;
    // Vertices of base and copy are paired by index, so the loop stops at the end of the shorter
    // line.
    for (int i = first; i <= last && i < n && i < sb->npts; ++i) {
        const point3d &vb = sb->points[i];
        point3d vc = slave_copy->points[i];
        double l, m;
        point3d c;
        if (mb) {
            point3d unused;
            // l is the distance in the base, which is to be kept, and m the distance the copy has
            // now.
            l = mb->nearestPoint(vb, unused);
            m = master_copy->nearestPoint(vc, c);
        } else {
            l = distance2(vb, base_centre);
            m = distance2(vc, copy_centre);
            c = copy_centre;
        }
        // A vertex on its reference point has no direction to move in and would divide by zero, so
        // it stays.
        if (m <= 1e-6)
            continue;
        // Moves the vertex along the ray from c. With l 10, inc 2, c (0,0) and vc (0,8), m is 8
        // and the factor 12/8, which gives (0,12).
        point3d moved = c + (vc - c) * ((l + inc) / m);
        // The ends of the range go only half way, to soften the step to the vertices outside it:
        // (0,8) and (0,12) give (0,10). This needs three vertices or more, and is not done where
        // no vertex lies beyond, as on a whole closed line or at the end of an open one.
        if (smooth && (i == first || i == last) && last > first + 1 && !whole_closed &&
            !(open && (i == 0 || i == n - 1)))
            moved = (moved + vc) * 0.5;
        slave_copy->points[i] = moved;
    }
    // Evens out two vertices on either side of each end. For range 5..12 of 20 vertices this
    // covers 10..14, then 3..7; with last at 18 it stops at 19. The tests on last and first keep
    // the lower bound from going negative.
    if (smooth && last > first + 2) {
        if (1 < last && last < n - 1)
            slave_copy->smoothRange(last - 2, std::min(last + 2, n - 1), 1);
        if (1 < first && first < n - 1)
            slave_copy->smoothRange(first - 2, std::min(first + 2, n - 1), 1);
    }
}

void VCAMAttachment::setPointDistance(int i, double distance)
{
    // Only a vertex inside the attached range, on a slave that has a master, can be set this way.
    if (!slave || !master || i < first || i > last || i < 0 || i >= slave->npts || !slave->points ||
        !master->points || master->npts <= 0)
        return;
    point3d c;
    double a = master->nearestPoint(slave->points[i], c);
    if (a <= 1e-6)
        return;
    // Slides the base vertex along the ray from the nearest master point: at distance 4 with 6
    // wanted, the offset grows by 1.5. A vertex on the master has no such ray and was left alone
    // above.
    slave->points[i] = c + (slave->points[i] - c) * (distance / a);
}

// ---------------------------------------------------------------- drawing

void VCAMAttachment::draw(bool highlighted, bool show_distance)
{
    if (!slave || !slave->points || slave->npts <= 0)
        return;
    int top = slave->npts - 1;
    // The slave may have lost vertices since the range was set, so both ends are cut to its last
    // vertex and stored that way.
    first = std::min(first, top);
    last = std::min(last, top);
    int a = std::max(0, std::min(first, last));
    int b = std::max(0, std::max(first, last));
    if (highlighted) {
        canvas_set_colour(0, 1, 0, 0.8);
        canvas_set_line(3, 4, 0x3333);
    } else {
        canvas_set_colour(1, 1, 1, 0.8);
        canvas_set_line(2, 0, 0);
    }
    // A range of one vertex has no segment to draw and shows as a point. The strip is closed only
    // if the range covers a whole closed line.
    if (a == b)
        canvas_draw_points(1, slave->points + a, 2);
    else
        canvas_draw_line_strip(b - a + 1, slave->points + a, slave->isClosed() && a == 0 && b == top);
    if (!highlighted) {
        show_info("");
        return;
    }
    canvas_set_line(3, 0, 0);
    point3d anchor, reference;
    double d = anchorPoints(master, slave, anchor, reference);
    if (show_distance)
        show_measure(KORVEL_TEXT("Attach distance"), d);
    draw_distance_arrow(anchor, reference);
}

void VCAMAttachment::drawPointDistance(int i)
{
    // The same conditions as in setPointDistance, so a distance is shown only for a vertex that
    // could also be given one.
    if (!slave || !master || i < first || i > last || i < 0 || i >= slave->npts || !slave->points ||
        !master->points || master->npts <= 0)
        return;
    point3d c;
    double d = master->nearestPoint(slave->points[i], c);
    show_measure(KORVEL_TEXT("Attach distance"), d);
    canvas_set_colour(0, 1, 0, 0.8);
    canvas_set_line(2, 0, 0);
    draw_distance_arrow(slave->points[i], c);
}

// ---------------------------------------------------------------- operations

VCAMAttachment *create_attachment(VPolyline *slave, VPolyline *master, int a, int b)
{
    if (!slave)
        return nullptr;
    // The ends may come in either order and are stored ascending, which the range tests in
    // setPointDistance and drawPointDistance count on.
    int lo = std::min(a, b), hi = std::max(a, b);
    if (slave->atts) {
        col_node *node = slave->atts->sl_atts.first;
        for (int k = 0; k < slave->atts->sl_atts.count; ++k, node = node->next) {
            VCAMAttachment *x = static_cast<VCAMAttachment *>(node->data);
            int xlo = std::min(x->first, x->last), xhi = std::max(x->first, x->last);
            // Both ends belong to a range, so 4..8 is refused beside an existing 8..12 because
            // they share vertex 8, while 4..7 is accepted.
            if (xlo <= hi && lo <= xhi)
                return nullptr;
        }
    } else {
        // A slave without a group has no range to overlap. The group is made only here, where the
        // attachment is sure to follow, so a refusal leaves no empty group behind.
        slave->atts = new VCAMAttachmentGroup;
    }
    // The constructor takes the master first, the other way round from this function.
    VCAMAttachment *attachment = new VCAMAttachment(master, slave, lo, hi);
    slave->atts->sl_atts.append(attachment);
    if (master) {
        if (!master->atts)
            master->atts = new VCAMAttachmentGroup;
        if (!master->atts->ms_atts.findNode(attachment))
            master->atts->ms_atts.append(attachment);
    }
    // The slave's group owns the result. Deleting it is allowed, as its destructor leaves both
    // groups.
    return attachment;
}

bool attachment_allowed(VPolyline *slave, VPolyline *master)
{
    if (!slave || !master || slave == master)
        return false;
    // A line that is master of nothing cannot be met on the way up from any other line, so no
    // cycle can arise.
    if (!slave->atts || slave->atts->ms_atts.count == 0)
        return true;
    // A master that follows no line itself ends the walk at once.
    if (!master->atts || master->atts->sl_atts.count == 0)
        return true;
    // Depth-first walk up the masters of master.  A line met again while it
    // is still on the walk's path closes a cycle that is already in the
    // data: it is reported and the attachment refused.
    struct frame {
        // One line on the walk, with the next of its slave attachments to look at and how many are
        // left.
        VPolyline *line;
        col_node *next;
        int left;
    };
    std::vector<frame> path;
    std::vector<VPolyline *> on_path, done;
    auto contains = [](const std::vector<VPolyline *> &v, VPolyline *l) {
        return std::find(v.begin(), v.end(), l) != v.end();
    };
    auto enter = [&](VPolyline *line) {
        VCAMAttachmentGroup *g = line->atts;
        path.push_back({line, g ? g->sl_atts.first : nullptr, g ? g->sl_atts.count : 0});
        on_path.push_back(line);
    };
    enter(master);
    while (!path.empty()) {
        // A reference into path, which enter may reallocate. It must not be used after enter,
        // which is why next and left are advanced before that call.
        frame &top = path.back();
        if (top.left <= 0) {
            // All masters above this line have been followed without meeting slave, so it need not
            // be walked again.
            done.push_back(top.line);
            on_path.pop_back();
            path.pop_back();
            continue;
        }
        VCAMAttachment *a = static_cast<VCAMAttachment *>(top.next->data);
        top.next = top.next->next;
        --top.left;
        VPolyline *up = a->master;
        if (!up)
            continue;  // a master-less range adds no dependency
        // With B attached to A and C to B, asking to attach A to C walks from C to B, meets A
        // there and refuses.
        if (up == slave)
            return false;
        if (contains(on_path, up)) {
            log_printf("Error: circular attachments found at line %ld !\n", static_cast<long>(up->id));
            return false;
        }
        // Two lines may share a master without forming a cycle; the shared line is then walked
        // only once.
        if (!contains(done, up))
            enter(up);
    }
    return true;
}

void copy_attachments(const col_list &sources, const col_list &copies)
{
    col_node *node = sources.first;
    for (int p = 0; p < sources.count; ++p, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (!line || !line->atts || line->atts->sl_atts.count == 0)
            continue;
        // The lists run in parallel: the copy of the line at position p is expected at position p
        // of copies.
        col_node *copy_node = p < copies.count ? copies.nodeAt(p) : nullptr;
        VPolyline *copy = copy_node ? static_cast<VPolyline *>(copy_node->data) : nullptr;
        if (!copy) {
            log_printf("Internal error: new slave = 0 !\n");
            continue;
        }
        col_node *a_node = line->atts->sl_atts.first;
        for (int k = 0; k < line->atts->sl_atts.count; ++k, a_node = a_node->next) {
            VCAMAttachment *a = static_cast<VCAMAttachment *>(a_node->data);
            VPolyline *master_copy = nullptr;
            if (a->master) {
                // An attachment whose master is not among the sources is left out, so a copy is
                // never tied to an original line.
                int m = sources.indexOf(a->master);
                if (m < 0)
                    continue;
                col_node *m_node = m < copies.count ? copies.nodeAt(m) : nullptr;
                master_copy = m_node ? static_cast<VPolyline *>(m_node->data) : nullptr;
                if (!master_copy) {
                    log_printf("Internal error: new master = 0 !\n");
                    continue;
                }
            }
            // The range is carried over as vertex numbers, so the copy must be numbered like its
            // source. A range that overlaps one already on the copy is refused and gets no
            // options.
            VCAMAttachment *made = create_attachment(copy, master_copy, a->first, a->last);
            if (made)
                made->copyOptions(*a);
        }
    }
}

bool selection_has_external_attachments()
{
    // Without a current part there is no selection, and so nothing that could reach outside it.
    if (!current_part)
        return false;
    const col_list &selection = current_part->selection;
    col_node *node = selection.first;
    for (int i = 0; i < selection.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (!line || !line->atts)
            continue;
        col_node *a_node = line->atts->sl_atts.first;
        for (int k = 0; k < line->atts->sl_atts.count; ++k, a_node = a_node->next) {
            VCAMAttachment *a = static_cast<VCAMAttachment *>(a_node->data);
            // A selected slave follows a line outside the selection; an attachment without a
            // master reaches nowhere and does not count.
            if (a->master && !selection.findNode(a->master))
                return true;
        }
        a_node = line->atts->ms_atts.first;
        for (int k = 0; k < line->atts->ms_atts.count; ++k, a_node = a_node->next) {
            VCAMAttachment *a = static_cast<VCAMAttachment *>(a_node->data);
            // The opposite direction: a selected master has a slave outside the selection.
            if (a->slave && !selection.findNode(a->slave))
                return true;
        }
    }
    return false;
}
