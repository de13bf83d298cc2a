// The overlays of the attachment tools.
#include <algorithm>

#include "attachment.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "tools_attach.h"

namespace {

void draw_slave_attachments(const col_list &lines)
{
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        auto *line = static_cast<VPolyline *>(node->data);
        if (!line || !line->atts)
            continue;
        col_node *a = line->atts->sl_atts.first;
        for (int j = 0; j < line->atts->sl_atts.count; ++j, a = a->next)
            static_cast<VCAMAttachment *>(a->data)->draw(false, false);
    }
}

}  // namespace

void VAttachmentEventHandler::drawOverlay()
{
    // Without a base size nothing is drawn, not even the attachments of the aux lines.
    if (!current_part || !current_part->base_spart)
        return;
    draw_slave_attachments(current_part->base_spart->lines);
    draw_slave_attachments(current_part->aux_lines);
    // Drawn last, so that the highlighted form lies over the plain one. The membership test comes
    // before the pointer is followed, as the attachment may have left the part since the click.
    if (highlight && attachment && attachment_in_current_part(attachment))
        attachment->draw(true, true);
}

void VEditAttachmentDistanceEventHandler::drawOverlay()
{
    if (!current_part)
        return;
    VAttachmentEventHandler::drawOverlay();
    if (!attachment || !picked_line || !attachment_in_current_part(attachment))
        return;
    int n = picked_line->npts;
    // Rejects -1, which means no vertex, and any index past the line's present end.
    auto valid = [n](int v) { return v >= 0 && v < n; };
    canvas_set_colour(0, 1, 0, 1);
    if (valid(previous_vertex))
        draw_vertex_mark(picked_line->points[previous_vertex]);
    if (valid(current_vertex)) {
        draw_vertex_mark(picked_line->points[current_vertex]);
        if (valid(previous_vertex)) {
            // The two vertices may be clicked in either order, but the strip needs an ascending
            // run: previous 18 and current 12 give a = 12, b = 18 and 7 points starting at points
            // + 12.
            int a = std::min(previous_vertex, current_vertex);
            int b = std::max(previous_vertex, current_vertex);
            canvas_set_line(2, 0, 0xFFFF);
            canvas_draw_line_strip(b - a + 1, picked_line->points + a, false);
        }
    }
    if (valid(hovered_vertex))
        attachment->drawPointDistance(hovered_vertex);
}
