/*
 * Finds the attachment under a click on a slave line and reports it, or a vertex's distance to the
 * master, through two callbacks. Both tools pick a line of current_part, take its vertex nearest
 * to the click and look that vertex up in the ranges of the line's slave attachments. The distance
 * tool extends the first one with a state that carries the picked line and attachment from click
 * to click. The tools do not own these pointers, so attachment_in_current_part lets a caller test
 * an attachment before following it.
 */
#include "tools_attach.h"

#include <cstdlib>

#include "attachment.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

void (*attachment_tool_show)(VCAMAttachment *attachment) = nullptr;
void (*attachment_distance_show)(double distance) = nullptr;

namespace {

const int cursor_hand2 = 60;  // GDK_HAND2

double pick_distance()
{
    // Picking also works while prefs is null, with a reach of 2.0.
    return prefs ? prefs->pick_dist : 2.0;
}

bool has_slave_attachments(const VPolyline *line)
{
    return line && line->atts && line->atts->sl_atts.count > 0;
}

bool list_holds_slave_attachment(const col_list &lines, const VCAMAttachment *attachment)
{
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        auto *line = static_cast<VPolyline *>(node->data);
        if (!line || !line->atts)
            continue;
        if (line->atts->sl_atts.findNode(const_cast<VCAMAttachment *>(attachment)))
            return true;
    }
    return false;
}

}  // namespace

VCAMAttachment *attachment_at_vertex(VPolyline *line, int v)
{
    if (!line || !line->atts)
        return nullptr;
    col_list &list = line->atts->sl_atts;
    if (list.count == 0)
        return nullptr;
    // Starts at the cursor and wraps to first, so count steps visit each attachment once. Where
    // ranges overlap, the first match in this order wins: with ranges 0 to 10 and 8 to 20 and the
    // cursor on the second, vertex 9 gives the second.
    col_node *node = list.cursor ? list.cursor : list.first;
    for (int i = 0; i < list.count; ++i, node = node->next ? node->next : list.first) {
        auto *a = static_cast<VCAMAttachment *>(node->data);
        if (a && a->first <= v && v <= a->last)
            return a;
    }
    return nullptr;
}

bool attachment_in_current_part(const VCAMAttachment *attachment)
{
    if (!attachment || !current_part)
        return false;
    if (current_part->base_spart && list_holds_slave_attachment(current_part->base_spart->lines, attachment))
        return true;
    return list_holds_slave_attachment(current_part->aux_lines, attachment);
}

double attachment_vertex_distance(const VCAMAttachment *a, int v)
{
    if (!a || !a->master || !a->slave || !a->slave->points)
        return -1;
    // The range alone does not protect the index, since last may lie beyond the slave's points:
    // with a range of 5 to 12 and npts 10, vertex 11 gives -1.
    if (v < a->first || v > a->last || v < 0 || v >= a->slave->npts)
        return -1;
    point3d nearest;
    a->master->nearestPoint(a->slave->points[v], nearest);
    return distance2(a->slave->points[v], nearest);
}

// ---------------------------------------------------------------- attachment tool

VAttachmentEventHandler::VAttachmentEventHandler()
    : VEventHandler(cursor_hand2), highlight(true), picked_line(nullptr), attachment(nullptr)
{
}

void VAttachmentEventHandler::reset(int new_state)
{
    state = new_state;
    picked_line = nullptr;
    attachment = nullptr;
}

bool VAttachmentEventHandler::release(int button, int modifiers, const point3d &p)
{
    VCAMAttachment *found = nullptr;
    if (button == 3) {
        current_handler = nullptr;
        motion(button, modifiers, p);
    } else {
        motion(button, modifiers, p);
        if (button == 1 && current_part) {
            current_part->selection.clear();
            picked_line = current_part->pickLine(p, pick_distance());
            if (has_slave_attachments(picked_line))
                found = attachment_at_vertex(picked_line, picked_line->nearestVertex(p));
        } else {
            picked_line = nullptr;
        }
    }
    attachment = found;
    // Runs for every button, so a click that finds no attachment passes null and hides the dialog.
    if (attachment_tool_show)
        attachment_tool_show(found);
    return true;
}

// ---------------------------------------------------------------- distance tool

VEditAttachmentDistanceEventHandler::VEditAttachmentDistanceEventHandler()
    : previous_vertex(-1), current_vertex(-1), hovered_vertex(-1)
{
    highlight = false;
}

void VEditAttachmentDistanceEventHandler::reset(int new_state)
{
    previous_vertex = current_vertex = hovered_vertex = -1;
    picked_line = nullptr;
    attachment = nullptr;
    state = new_state;
}

bool VEditAttachmentDistanceEventHandler::motion(int button, int modifiers, const point3d &p)
{
    VEventHandler::motion(button, modifiers, p);
    if (!picked_line || !attachment)
        return false;
    hovered_vertex = picked_line->nearestVertex(p);
    // A vertex outside the attachment ranges is no target, so it is not marked as hovered.
    if (hovered_vertex >= 0 && !attachment_at_vertex(picked_line, hovered_vertex))
        hovered_vertex = -1;
    return true;
}

// State 0 waits for a line, 1 has an attachment and 2 also has a vertex. With an attachment over
// 10 to 20, a first click near 12 gives state 1 with no vertex kept; a second one there gives
// state 2 with previous and current both 12; a click near 18 then moves current to 18 and leaves
// previous at 12.
bool VEditAttachmentDistanceEventHandler::release(int button, int modifiers, const point3d &p)
{
    bool picked = false;
    if (button == 3) {
        current_handler = nullptr;
        motion(button, modifiers, p);
        picked_line = nullptr;
        attachment = nullptr;
    } else {
        motion(button, modifiers, p);
        if (button != 1 || !current_part) {
            picked_line = nullptr;
            attachment = nullptr;
        } else {
            picked = true;
        }
    }
    if (picked) {
        // Only state 0 picks a line, with twice the usual reach. Later clicks stay on that line
        // and take its nearest vertex, however far away the pointer is.
        if (state == 0) {
            current_part->selection.clear();
            picked_line = current_part->pickLine(p, 2 * pick_distance());
        }
        if (has_slave_attachments(picked_line)) {
            current_vertex = picked_line->nearestVertex(p);
            attachment = attachment_at_vertex(picked_line, current_vertex);
            if (attachment && state != 0) {
                state = 2;
                if (attachment_distance_show)
                    attachment_distance_show(attachment_vertex_distance(attachment, current_vertex));
                if (previous_vertex < 0)
                    previous_vertex = current_vertex;
                return true;
            }
        } else {
            attachment = nullptr;
        }
    }
    // Reached by the first pick, by a miss and by the other buttons: no vertex is chosen, and the
    // negative distance hides the dialog. An attachment still set here was found from state 0,
    // hence state 1.
    previous_vertex = current_vertex = -1;
    state = attachment ? 1 : 0;
    if (attachment_distance_show)
        attachment_distance_show(-1);
    return true;
}
