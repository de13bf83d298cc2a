// The cutting sequence of a part: a tool that walks through the base lines
// and moves a right-clicked line right after the current one, and the
// automatic order.
#include "callbacks.h"
#include "cam_commands.h"
#include "cam_part.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

// Lets the user put the base lines in cutting order by hand or has them sorted automatically. The
// order is simply that of the base line list, and the selected line marks the current position.
// Pointer buttons step through the list or move a picked line behind the current one, which then
// becomes current itself. Both ways of ordering clear the part's sort_lines setting and commit an
// undo step.
bool sequence_move_after(col_list &lines, VPolyline *current, VPolyline *hit)
{
    if (!current || !hit || current == hit)
        return false;
    col_node *hit_node = lines.findNode(hit);
    // Both lines are looked up before anything is removed, so a failed call leaves the list as it
    // was.
    if (!hit_node || !lines.findNode(current))
        return false;
    lines.removeNode(hit_node);
    // With lines A B C D, current A and hit D, the result is A D B C.
    lines.insertAfter(hit, lines.findNode(current));
    return true;
}

namespace {

// Callers read the first base line straight after this, so an empty list must fail here.
bool part_has_lines()
{
    if (!current_model || !current_part)
        return false;
    if (!current_part->base_spart || current_part->base_spart->lines.count == 0) {
        command_error("Selected part hasn't any real lines.");
        return false;
    }
    return true;
}

void select_only(VPolyline *line)
{
    current_part->selection.clear();
    if (line)
        current_part->selection.append(line);
}

void sort_lines_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    if (!current_model || !current_part || !current_part->base_spart || current_part->base_spart->lines.count == 0)
        return;
    col_list &lines = current_part->base_spart->lines;
    // A selection that is empty or not a base line falls back to the first line.
    col_node *current = nullptr;
    if (current_part->selection.count > 0)
        current = lines.findNode(current_part->selection.first->data);
    if (!current)
        current = lines.first;
    VPolyline *current_line = static_cast<VPolyline *>(current->data);
    if (button == 1 || button == 4) {
        // Stepping wraps round: after the last line comes the first, and button 5 does the same
        // backwards.
        col_node *next = current == lines.last() ? lines.first : current->next;
        select_only(static_cast<VPolyline *>(next->data));
    } else if (button == 5) {
        col_node *prev = current == lines.first ? lines.last() : current->prev;
        select_only(static_cast<VPolyline *>(prev->data));
    } else if (button == 2 && point) {
        VPolyline *hit = current_part->pickLine(*point, 2 * (prefs ? prefs->pick_dist : 1));
        current_part->selection.clear();
        if (!hit)
            return;
        if (current_part->isAuxLine(hit)) {
            command_error("Cannot sort Aux Lines");
            disarm_tool();
            return;
        }
        if (hit == current_line) {
            // The current line stays where it is and stays current.
            select_only(current_line);
            return;
        }
        sequence_move_after(lines, current_line, hit);
        // The moved line becomes current, so picks chain: from A B C D with A current, picking C
        // and then D gives A C D B.
        select_only(hit);
        if (current_part->part)
            current_part->part->sort_lines = false;
        commit_undo_step(N_("Sort Lines"));
    }
    show_selection_info();
    queue_canvas_redraw();
}

}  // namespace

void on_sort_lines_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!part_has_lines())
        return;
    // Starts the walk at the first line, whatever was selected before.
    select_only(static_cast<VPolyline *>(current_part->base_spart->lines.first->data));
    arm_tool(&tool, sort_lines_pick_cb, nullptr, nullptr);
    show_selection_info();
    queue_canvas_redraw();
}

void on_auto_sort_lines_activate(GtkMenuItem *, gpointer)
{
    if (!part_has_lines())
        return;
    current_part->base_spart->sortLinesForCutting();
    if (current_part->part)
        current_part->part->sort_lines = false;
    commit_undo_step(N_("Auto Sort"));
    queue_canvas_redraw();
}
