/*
 * Keeps grading attachments and the lines they join consistent when either side goes away or the
 * slave is edited. An attachment stands in the group of its slave, which owns it, and in the group
 * of its master, so the destructors of both classes work on each other's lists. A group emptied by
 * such a removal is deleted and its line's pointer cleared. After an edit, reanchor finds the
 * vertex range again from the old points, which the caller must have kept.
 */
#include "attachment.h"

#include <cfloat>

#include "polyline.h"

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
        // Cleared before the delete, so the line never points to a group that is being destroyed.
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
    // A line that is null, or has no group, is skipped. The group's destructor relies on this: it
    // clears the pointers whose lists it has already dealt with.
    leave_group(master, this, true);
    leave_group(slave, this, false);
    delete[] increment;
}

storable_attr_list *VCAMAttachment::save()
{
    return new storable_attr_list;
}

void VCAMAttachment::load(storable_attr_list *)
{
}

void VCAMAttachment::reanchor(int n, const point3d *old_points)
{
    if (n <= 0 || !old_points || !slave)
        return;
    // An index outside the old points takes the nearer end: with 4 points, -1 becomes 0 and 9
    // becomes 3.
    auto clamp = [n](int i) { return i < 0 ? 0 : (i >= n ? n - 1 : i); };
    point3d old_first = old_points[clamp(first)];
    point3d old_last = old_points[clamp(last)];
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
    // An edit that reverses the line swaps the ends: in a line of 5 points, range 1..2 maps to 3
    // and 2 and is stored as 2..3.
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
        // When master and slave share this group, the attachment still stands in sl_atts and the
        // second loop deletes it.
        if (!g || g == this)
            continue;
        // Taken off here and not by the attachment's destructor, which could delete g while the
        // test for an empty group below still needs it.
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
        // The attachment is already off this list, so its destructor has only the master's group
        // left to update.
        a->slave = nullptr;
        delete a;
    }
}

storable_attr_list *VCAMAttachmentGroup::save()
{
    return new storable_attr_list;
}

void VCAMAttachmentGroup::load(storable_attr_list *)
{
}

// ---------------------------------------------------------------- provisional

void VCAMAttachment::restorePointers() {}
void VCAMAttachmentGroup::restorePointers() {}
void VCAMAttachment::gradeSize(int, VPolyline *, VPolyline *) {}
double VCAMAttachment::anchorPoints(VPolyline *, VPolyline *, point3d &, point3d &) { return 0; }
void VCAMAttachment::setPointDistance(int, double) {}
void VCAMAttachment::draw(bool, bool) {}
void VCAMAttachment::drawPointDistance(int) {}
VCAMAttachment *create_attachment(VPolyline *, VPolyline *, int, int) { return nullptr; }
bool attachment_allowed(VPolyline *, VPolyline *) { return false; }
void copy_attachments(const col_list &, const col_list &) {}
bool selection_has_external_attachments() { return false; }
