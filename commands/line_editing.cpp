// Line editing: break, join, connect, close and open lines; quality, tool
// and the aux / part toggle; select all and invert; the move, rotate, scale,
// mirror and ruler tools.
#include <cstdlib>
#include <cstring>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "attachment.h"
#include "current_part_ops.h"
#include "edit_commands.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "statusbar.h"

// Handlers either change the selected lines of current_part at once or arm a canvas tool that acts
// on later picks. A change to the lines comes first, then one undo step, then a redraw; commands
// that alter only the selection record no step. Select all, invert and the two aux and part menu
// items also call sync_line_buttons. The quality, tool and aux controls leave the lines alone
// while syncing_line_buttons is set, so setting a control from code does not edit the drawing.
int current_qual = 0;
int current_cam_tool = 1;  // T1 at start

namespace {

// Taken before and after a join to tell whether anything was merged: two lines made into one bring
// a total of 5 down to 4. A part without a base_spart counts its aux lines alone.
int part_line_count(const VCAMPart *part)
{
    return part->aux_lines.count + (part->base_spart ? part->base_spart->lines.count : 0);
}

// Join and connect: a full success records the step; a partial one keeps
// its joins, records the step all the same and then says that not every
// line could be joined; no join at all only says so.
void join_or_connect(bool (*operation)(), const char *label, const char *failure)
{
    // The active tool is dropped before the checks, so it is gone even when the command is
    // refused.
    set_current_handler(nullptr, nullptr, false);
    if (!current_model || !current_part || current_part->selection.count < 2) {
        command_error("Must select at least two lines !");
        return;
    }
    // The operation reports only complete or not complete, so this count is what separates a
    // partial join from none at all.
    int before = part_line_count(current_part);
    bool complete = operation();
    if (complete || part_line_count(current_part) != before)
        commit_undo_step(label);
    if (!complete)
        command_info(failure);
    queue_canvas_redraw();
}

// Null means there is no model or the selection is not one single line; the callers then return
// without touching anything.
VPolyline *the_single_line()
{
    if (!current_model || !check_single_line())
        return nullptr;
    return first_selected_line();
}

// The aux / part moves share their refusal.
bool attachments_allow_move()
{
    if (!selection_has_external_attachments())
        return true;
    command_error("Error: Selection has external attachments.");
    return false;
}

}  // namespace

void break_line_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *)
{
    // The tool serves one pick, whatever the event.
    disarm_tool();
    if (button != 1 || previous != 0 || !pick_context_ok(line, vertex, 0, true))
        return;
    VPolyline *l = static_cast<VPolyline *>(line);
    // Only inner vertices qualify, as a break needs a point on each side. With 5 points, vertices
    // 1 to 3 pass; a line of 2 points has none.
    if (vertex <= 0 || vertex >= l->npts - 1)
        return;
    break_line_at(l, vertex);
    sync_line_buttons();
    commit_undo_step(N_("Break line"));
    queue_canvas_redraw();
}

void on_break_line_activate(GtkMenuItem *, gpointer)
{
    // Built on the first call and reused by later ones.
    static VEventHandler *tool = make_edit_point_tool();
    set_current_handler(nullptr, nullptr, false);
    if (check_lines_selected())
        arm_tool(tool, break_line_pick_cb, nullptr, nullptr);
}

void on_join_lines_activate(GtkMenuItem *, gpointer)
{
    join_or_connect(join_selected_lines, N_("Join Lines"), "It wasn't possible to join all lines !");
}

void on_connect_lines_activate(GtkMenuItem *, gpointer)
{
    join_or_connect(connect_selected_lines, N_("Connect"), "Error connecting lines !");
}

void on_close_line_activate(GtkMenuItem *, gpointer)
{
    VPolyline *line = the_single_line();
    if (!line)
        return;
    if (line->npts <= 2) {
        command_error("Cannot close a line with less than 3 points !");
        return;
    }
    // Closing only sets flag bits; no point is added to the line.
    line->flags |= LINE_CLOSED_BITS;
    commit_undo_step(N_("Close Line"));
    queue_canvas_redraw();
}

void on_open_line_activate(GtkMenuItem *, gpointer)
{
    VPolyline *line = the_single_line();
    if (!line)
        return;
    if (!line->isClosed()) {
        command_error("Line was already open !");
        return;
    }
    // The other bits of flags stay as they are, among them the tool number under LINE_TOOL_MASK.
    line->flags &= ~LINE_CLOSED_BITS;
    commit_undo_step(N_("Open Line"));
    queue_canvas_redraw();
}

int quality_from_button_name(const char *name)
{
    // The number starts after five characters, so "qual_3" gives 3. A null or shorter name gives
    // -1, which the caller ignores.
    if (!name || strlen(name) < 6)
        return -1;
    return atoi(name + 5);
}

bool set_selected_quality(int layer)
{
    if (!current_part)
        return false;
    // Stays false when every selected line already has this layer, and the caller then records no
    // undo step.
    bool changed = false;
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (line->layer != layer) {
            line->layer = layer;
            changed = true;
        }
    }
    return changed;
}

bool set_selected_tool(int tool)
{
    if (!current_part)
        return false;
    bool changed = false;
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // The tool number is masked both here and when stored, so a value too large for the field
        // cannot spill into the other flags.
        if (line->tool() != (tool & LINE_TOOL_MASK)) {
            line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
            changed = true;
        }
    }
    return changed;
}

void on_qual_0_clicked(GtkButton *button, gpointer)
{
    // A radio group sends "clicked" to the button that went active and to
    // the one that went inactive: only the active one counts.
    if (button && GTK_IS_TOGGLE_BUTTON(button) && !gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)))
        return;
    int quality = quality_from_button_name(button ? gtk_widget_get_name(GTK_WIDGET(button)) : nullptr);
    if (quality < 0)
        return;
    // Remembered before the tests below, so the choice is kept even with no part open or during a
    // sync.
    current_qual = quality;
    if (syncing_line_buttons || !current_model || !current_part)
        return;
    if (set_selected_quality(quality))
        commit_undo_step(N_("Change Qual"));
    queue_canvas_redraw();
}

void on_tool_combo_changed(GtkComboBox *combobox, gpointer)
{
    if (!combobox)
        return;
    int tool = gtk_combo_box_get_active(combobox);
    // GTK returns -1 when no entry is active.
    if (tool < 0)
        return;
    current_cam_tool = tool;
    if (syncing_line_buttons || !current_model || !current_part)
        return;
    if (set_selected_tool(tool))
        commit_undo_step(N_("Change Tool"));
    queue_canvas_redraw();
}

void on_aux_line_togglebutton_toggled(GtkToggleButton *togglebutton, gpointer)
{
    if (syncing_line_buttons || !current_model || !current_part || current_part->selection.count == 0 ||
        !togglebutton)
        return;
    if (!attachments_allow_move()) {
        // The button has already flipped when "toggled" arrives, while the refused lines stayed
        // where they were; syncing brings the two back into agreement.
        sync_line_buttons();
        return;
    }
    // Pressed in means to aux, released means back to the part.
    bool moved = gtk_toggle_button_get_active(togglebutton) ? selected_lines_to_aux()
                                                             : current_part->selectedLinesToPart();
    if (moved)
        commit_undo_step(N_("Aux <---> Part"));
    queue_canvas_redraw();
}

void on_aux_to_part_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || !attachments_allow_move())
        return;
    // A selection without aux lines changes nothing and records nothing.
    if (current_part->selectedLinesToPart())
        commit_undo_step(N_("Aux <---> Part"));
    sync_line_buttons();
    queue_canvas_redraw();
}

void on_part_to_aux_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || !attachments_allow_move())
        return;
    if (selected_lines_to_aux())
        commit_undo_step(N_("Aux <---> Part"));
    sync_line_buttons();
    queue_canvas_redraw();
}

void on_select_all_activate(GtkMenuItem *, gpointer)
{
    if (!current_part)
        return;
    col_list &selection = current_part->selection;
    selection.clear();
    selection.appendList(&current_part->aux_lines);
    if (current_part->base_spart)
        selection.appendList(&current_part->base_spart->lines);
    col_node *node = selection.first;
    // The count is fixed before the loop because removals shrink the list. With 5 lines and 2
    // hidden, a live count would end the walk before the last line.
    int count = selection.count;
    for (int i = 0; i < count; ++i) {
        // Read before removeNode, after which the node can no longer be relied on.
        col_node *next = node->next;
        if (static_cast<VPolyline *>(node->data)->visible == 0)
            selection.removeNode(node);
        node = next;
    }
    sync_line_buttons();
    queue_canvas_redraw();
}

void on_invert_selection_activate(GtkMenuItem *, gpointer)
{
    if (!current_part)
        return;
    invert_selection();
    sync_line_buttons();
    queue_canvas_redraw();
}

namespace {

void arm_line_tool(VEventHandler *tool, const char *button_name)
{
    // Move, rotate and scale need selected lines; without them any active tool is dropped as well.
    if (!current_part || current_part->selection.count == 0) {
        set_current_handler(nullptr, nullptr, false);
        command_error("No lines selected !");
        return;
    }
    arm_tool(tool, nullptr, nullptr, button_name);
}

bool part_for_tool()
{
    // Mirror and ruler need only a part, so an empty selection is accepted here.
    if (current_part)
        return true;
    set_current_handler(nullptr, nullptr, false);
    command_error("No part selected !");
    return false;
}

}  // namespace

void on_move_line_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_move_line_tool();
    arm_line_tool(tool, "move_line_button");
}

void on_rotate_line_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_rotate_line_tool();
    arm_line_tool(tool, "rotate_line_button");
}

void on_scale_line_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_scale_line_tool();
    arm_line_tool(tool, "scale_line_button");
}

void on_mirror_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_mirror_tool();
    if (part_for_tool())
        arm_tool(tool, nullptr, nullptr, "mirror_button");
}

void on_measures_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_ruler_tool();
    if (!part_for_tool())
        return;
    // Measuring starts with nothing selected, and the redraw below shows the lines unselected.
    current_part->selection.clear();
    arm_tool(tool, nullptr, nullptr, "ruler_button");
    queue_canvas_redraw();
}
