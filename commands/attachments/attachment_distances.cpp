// Editing attachment distances vertex by vertex: the distance tool and the
// attach distance dialog, which works on the tool's picked line,
// attachment, current and previous vertex.
#include <algorithm>
#include <cstdlib>

#include "attachment.h"
#include "attachment_dialogs.h"
#include "attachments.h"
#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_frame.h"
#include "intl.h"
#include "polyline.h"
#include "shell.h"
#include "support.h"
#include "tools_attach.h"

namespace {

GtkWidget *attach_distance_dialog = nullptr;

}  // namespace

VEditAttachmentDistanceEventHandler *attachment_distance_tool()
{
    static VEditAttachmentDistanceEventHandler tool;
    return &tool;
}

GtkWidget *attach_distance_dialog_widget()
{
    return attach_distance_dialog;
}

void apply_attachment_distance(VCAMAttachment *a, int &previous, int current, double d)
{
    if (!a || !a->slave || current < 0)
        return;
    a->setPointDistance(current, d);
    int top = std::min(a->last, a->slave->npts - 1);
    if (previous >= 0 && a->first <= top) {
        // A previous vertex outside this attachment's range (picked in
        // another attachment of the line) gives no distance: the spread
        // starts at the range vertex nearest to it.
        int p = std::max(a->first, std::min(previous, top));
        double d0 = attachment_vertex_distance(a, p);
        int n = std::abs(current - p);
        int step = current > p ? 1 : -1;
        if (d0 >= 0) {
            for (int k = 1; k < n; ++k)
                a->setPointDistance(p + k * step, d0 + k * (d - d0) / n);
        }
    }
    previous = current;
}

void on_edit_attachment_distances_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        queue_canvas_redraw();
        return;
    }
    current_part->selection.clear();
    attachment_distance_show = show_attach_distance_dialog;
    arm_tool(attachment_distance_tool(), nullptr, nullptr, nullptr);
    queue_canvas_redraw();
}

void show_attach_distance_dialog(double distance)
{
    GtkWidget *dialog = kept_dialog(&attach_distance_dialog, create_attach_distance_dialog);
    if (!current_part || !current_handler || distance < 0) {
        gtk_widget_hide(dialog);
        return;
    }
    tool_dialog = dialog;
    GtkWidget *spin = lookup_widget(dialog, "dist_spinbutton");
    if (spin)
        set_spin_length(spin, distance);
    show_kept_dialog(dialog);
}

// Applies distance d (millimetres) at the distance tool's current vertex;
// false when nothing could be done (no part, the tool not current, a
// negative distance).
bool change_attachment_distance(double d)
{
    VEditAttachmentDistanceEventHandler *tool = attachment_distance_tool();
    if (!current_part || current_handler != tool || d < 0)
        return false;
    VCAMAttachment *a = tool->attachment;
    if (tool->picked_line && a && attachment_in_current_part(a) && a->slave == tool->picked_line &&
        tool->current_vertex >= 0 && tool->state > 1)
        apply_attachment_distance(a, tool->previous_vertex, tool->current_vertex, d);
    commit_undo_step(N_("Change Distance"));
    queue_canvas_redraw();
    return true;
}

void on_change_button_clicked(GtkButton *, gpointer)
{
    if (!current_part || !current_handler || !attach_distance_dialog)
        return;
    GtkWidget *spin = lookup_widget(attach_distance_dialog, "dist_spinbutton");
    if (!spin)
        return;
    change_attachment_distance(spin_length(spin));
}

void on_hide_button_clicked(GtkButton *, gpointer)
{
    disarm_tool();
    if (attach_distance_dialog)
        gtk_widget_hide(attach_distance_dialog);
}
