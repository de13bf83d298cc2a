// Grading attachments: a VCAMAttachment ties the vertex range first..last
// of one line (the slave) to another line (the master) or to nothing, and
// each line that takes part in attachments owns one VCAMAttachmentGroup
// listing the attachments in which it is slave (owned) and master.
//
// This file holds the data, the ownership rules and re-anchoring, which the
// line editing relies on; grading, drawing and the stored form of the
// attachments build on it.
#ifndef QUENDAL_MODEL_ATTACHMENT_H
#define QUENDAL_MODEL_ATTACHMENT_H

#include "containers.h"
#include "geometry.h"
#include "storable.h"

class VPolyline;
class VCAMGrading;

class VCAMAttachment : public storable {
public:
    bool freeze;
    bool smooth;
    VPolyline *master;
    VPolyline *slave;
    int first;
    int last;
    int base_idx;
    int n_sizes;
    double *increment;
    VCAMGrading *local_table;

    static storableClass record;
    static storable *create();

    // Freeze on, smooth off, base_idx 0, one increment of 0, no local
    // table; not yet listed in any group.
    VCAMAttachment(VPolyline *master, VPolyline *slave, int first, int last);
    // Leaves the master's and the slave's groups, deleting a group that is
    // left empty, and frees the increments.
    ~VCAMAttachment() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
    // After a document is read: an attachment that its slave's group does
    // not list is cut loose (no lines, not saved) with a log line; one that
    // its master's group does not list is listed there.
    void afterRestore() override;

    // Takes freeze, smoothing, base index, increments and local table of
    // another attachment.
    void copyOptions(const VCAMAttachment &source);

    // Moves first and last onto the slave's new points, given the n points
    // it had before the edit: each to the new vertex nearest (plane) to its
    // old point, the lower index on ties.
    void reanchor(int n, const point3d *old_points);

    // Applies the rule to one graded size: size_index into the increments
    // and the local table, master_copy and slave_copy the copies in that
    // size of the master (null for a master-less attachment) and the slave.
    void gradeSize(int size_index, VPolyline *master_copy, VPolyline *slave_copy);
    // The anchor of the range as it lies on line (the slave or a copy of
    // it) and the point it is measured from: the nearest point of master,
    // or without master the centre of the range's box.  Answers their
    // plane distance.
    double anchorPoints(VPolyline *master_line, VPolyline *line, point3d &anchor, point3d &reference);
    // Moves slave vertex i along the line from its nearest master point to
    // the given distance from the master.
    void setPointDistance(int i, double distance);
    // Draws the range (and, highlighted, the distance arrow; with
    // show_distance the distance goes to the status bar).
    void draw(bool highlighted, bool show_distance);
    // Draws the distance of one slave vertex to the master.
    void drawPointDistance(int i);

private:
    VCAMAttachment();  // the reading form: no lines, first 0, last -1, no increments
};

class VCAMAttachmentGroup : public storable {
public:
    int in_use;
    col_list sl_atts;  // attachments whose slave is this group's line (owned)
    col_list ms_atts;  // attachments whose master is this group's line

    static storableClass record;
    static storable *create();

    VCAMAttachmentGroup();
    // Deletes every attachment of both lists (the owning line has cleared
    // its pointer to the group before).
    ~VCAMAttachmentGroup() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
    // After a document is read: drops repeated entries, and entries whose
    // slave (sl_atts) or master (ms_atts) does not hold this group.
    void afterRestore() override;

    bool empty() const { return sl_atts.count == 0 && ms_atts.count == 0; }
};

// A new attachment of slave over min(a, b)..max(a, b) to master (null: the
// range keeps its own shape), listed in both lines' groups; dropped when
// the range overlaps a slave range the line already has.  Answers the new
// attachment or null.
VCAMAttachment *create_attachment(VPolyline *slave, VPolyline *master, int a, int b);
// Whether slave may be attached to master: two different lines, and no
// chain of masters leads from master back to slave.  A cycle already in
// the data is logged and answers false.
bool attachment_allowed(VPolyline *slave, VPolyline *master);
// Re-creates the attachments of the source lines between their copies
// (lists matched by position), keeping every attachment's options
// (freeze, smoothing, increments, local table).  An attachment whose
// master is not among the sources is not copied.
void copy_attachments(const col_list &sources, const col_list &copies);
// Whether a selected line of the current part is attached to, or is the
// master of, a line outside the selection.
bool selection_has_external_attachments();

#endif
