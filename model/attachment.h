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

    // Moves first and last onto the slave's new points, given the n points
    // it had before the edit: each to the new vertex nearest (plane) to its
    // old point, the lower index on ties.
    void reanchor(int n, const point3d *old_points);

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

    bool empty() const { return sl_atts.count == 0 && ms_atts.count == 0; }
};

#endif
