/*
 * Records the states of one part as deep copies on undo_list and keeps those copies out of saved
 * files. push_undo_snapshot first cuts the list back to the cursor and then appends a copy, so
 * after a push the cursor stands on the last entry. The save flags are walked down from part to
 * sizes, lines and attachment groups.
 */
#include "undo.h"

#include "attachment.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"

namespace {

void set_line_save_flags(VPolyline *line, int flag)
{
    if (!line)
        return;
    line->save_flag = flag;
    VCAMAttachmentGroup *group = line->atts;
    if (!group)
        return;
    group->save_flag = flag;
    // The group owns the attachments in which its line is the slave; those
    // in which it is the master belong to their slaves' groups.
    col_node *node = group->sl_atts.first;
    for (int i = 0; i < group->sl_atts.count; ++i, node = node->next)
        static_cast<VCAMAttachment *>(node->data)->save_flag = flag;
}

}  // namespace

void set_part_save_flags(VCAMPart *part, int flag)
{
    if (!part)
        return;
    part->save_flag = flag;
    col_node *node = part->aux_lines.first;
    for (int i = 0; i < part->aux_lines.count; ++i, node = node->next)
        set_line_save_flags(static_cast<VPolyline *>(node->data), flag);
    VPart *pattern = part->part;
    if (!pattern)
        return;
    pattern->save_flag = flag;
    node = pattern->scaled.first;
    for (int i = 0; i < pattern->scaled.count; ++i, node = node->next) {
        VScaledPart *size = static_cast<VScaledPart *>(node->data);
        size->save_flag = flag;
        col_node *line = size->lines.first;
        for (int k = 0; k < size->lines.count; ++k, line = line->next)
            set_line_save_flags(static_cast<VPolyline *>(line->data), flag);
    }
}

VUndoSnapshot::VUndoSnapshot(const VCAMPart &source, const char *text) : VCAMPart(source), label(text ? text : "")
{
    // The base copy is complete here, so the walk clears the flags of the copy's own sizes and
    // lines and leaves the source's alone.
    set_part_save_flags(this, 0);
}

VUndoSnapshot::~VUndoSnapshot() = default;

void clear_undo_list()
{
    while (undo_list.count > 0)
        delete static_cast<VCAMPart *>(undo_list.removeNode(undo_list.first));
    undo_list.clear();
}

void push_undo_snapshot(VCAMPart *part, const char *label)
{
    // A null part also lands here while another part is recorded, so it empties the list too.
    if (part != undo_part) {
        undo_part = part;
        clear_undo_list();
    }
    if (!part)
        return;
    // The redo states go; without a cursor there is no current state, so
    // every snapshot goes.
    if (!undo_list.cursor)
        clear_undo_list();
    // Dropped from the end: with states A, B, C, D and the cursor on B, D and C go, and the new
    // state E gives A, B, E.
    while (undo_list.count > 0 && undo_list.last() != undo_list.cursor)
        delete static_cast<VCAMPart *>(undo_list.removeNode(undo_list.last()));
    VUndoSnapshot *snapshot = new VUndoSnapshot(*part, label);
    undo_list.cursor = undo_list.append(snapshot);
}
