// Edit > Undo, Redo, Cancel, Delete, Cut, Copy, Paste and Paste as New Part.
#include "undo_clipboard.h"

#include <cstdlib>
#include <cstring>

#include "attachment.h"
#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "current_part_ops.h"
#include "frame.h"
#include "frame_window.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "statusbar.h"
#include "undo.h"

namespace {


// The save flag of a line, its attachment group and the attachments the
// group owns.
void set_line_save_flag(VPolyline *line, int flag)
{
    // Objects are written to a model file by their save flag alone, so the line and its
    // attachments must change together or a file would hold one without the other.
    line->save_flag = flag;
    if (!line->atts)
        return;
    line->atts->save_flag = flag;
    col_node *node = line->atts->sl_atts.first;
    for (int i = 0; i < line->atts->sl_atts.count; ++i, node = node->next)
        static_cast<storable *>(node->data)->save_flag = flag;
}

// Moves along the undo list (back for undo) and restores the state found.
void step_undo_list(bool back)
{
    if (!current_model || !current_part) {
        show_message(_("No part selected !"), 0);
        return;
    }
    current_part->selection.clear();
    set_current_handler(nullptr, nullptr, false);
    // The list holds snapshots of one part only, so those of another part must not be restored
    // into this one.
    if (current_part != undo_part)
        push_undo_snapshot(current_part, "");  // a new history for this part

    // Stays null at either end of the list. With snapshots A, B, C and the cursor on B, undo picks
    // A and redo picks C; a further undo from A changes nothing.
    col_node *target = nullptr;
    if (undo_list.count > 0 && undo_list.cursor) {
        if (back && undo_list.cursor != undo_list.first)
            target = undo_list.cursor->prev;
        else if (!back && undo_list.cursor != undo_list.last())
            target = undo_list.cursor->next;
    }
    if (target) {
        undo_list.cursor = target;
        // Remembered before the assignment, which gives current_part the snapshot's pattern. The
        // old one is needed to take its entry out of the model's list.
        VPart *old_pattern = current_part->part;
        *current_part = *static_cast<VCAMPart *>(target->data);
        // The copy of a snapshot is part of the document again.
        set_part_save_flags(current_part, 1);
        VModel *model = current_model->model;
        if (model) {
            model->parts.remove(old_pattern);
            // The search keeps the pattern from being listed twice.
            if (current_part->part && !model->parts.findNode(current_part->part))
                model->parts.append(current_part->part);
        }
    }
    update_undo_redo_widgets();
    queue_canvas_redraw();
}

}  // namespace

// Call it after the change, as the snapshot records the state reached. A label marks the model as
// modified; an empty or null one only records a state.
void record_undo_step(const char *label)
{
    if (!current_model || !current_part)
        return;
    push_undo_snapshot(current_part, label);
    if (label && *label)
        current_model->modified = true;
    update_undo_redo_widgets();
}

// The unlabelled snapshot gives the next edit a state to go back to, without marking the model as
// modified.
void restart_undo_history()
{
    clear_undo_list();
    if (current_model && current_part)
        push_undo_snapshot(current_part, "");
    update_undo_redo_widgets();
}

// The clipboard owns its lines, so they are deleted here and not just unlinked.
void clear_clipboard()
{
    while (clipboard.count > 0)
        delete static_cast<VPolyline *>(clipboard.removeNode(clipboard.first));
    clipboard.clear();
}

void on_undo_menuitem_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    step_undo_list(true);
}

void on_redo_menuitem_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    step_undo_list(false);
}

void on_cancel_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_current_handler(nullptr, nullptr, false);
    queue_canvas_redraw();
}

void on_delete_sel_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // Without a selection no undo step is recorded, but the tool is still dropped.
    if (current_part && current_part->selection.count > 0) {
        current_part->deleteSelectedLines();
        record_undo_step(_("Delete"));
    }
    queue_canvas_redraw();
    set_current_handler(nullptr, nullptr, false);
}

void on_cut_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // The copy comes first, as the deletion removes the selected lines it reads.
    on_copy_activate(nullptr, nullptr);
    on_delete_sel_activate(nullptr, nullptr);
}

void on_copy_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_part || !current_model)
        return;
    // Tested before the clipboard is cleared, so that copying nothing keeps the former content.
    if (current_part->selection.count == 0) {
        show_message(_("No lines selected !"), 0);
        return;
    }
    clear_clipboard();
    col_list none(0), copies(0), unused(0);
    copy_lines_with_attachments(current_part->selection, none, copies, unused);
    clipboard.appendList(&copies);
    col_node *node = clipboard.first;
    // Copies in the clipboard are live objects outside the document; flag 0 keeps them out of
    // saved files.
    for (int i = 0; i < clipboard.count; ++i, node = node->next)
        set_line_save_flag(static_cast<VPolyline *>(node->data), 0);
}

// Pastes fresh copies, so the clipboard stays intact and can be pasted again. They join the part's
// auxiliary lines and become its selection, replacing the previous one.
void on_paste_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_part || !current_model || clipboard.count == 0)
        return;
    col_list none(0), copies(0), unused(0);
    copy_lines_with_attachments(clipboard, none, copies, unused);
    current_part->selection.clear();
    col_node *node = copies.first;
    for (int i = 0; i < copies.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // The clipboard's lines carry flag 0; without this the pasted lines would be missing from
        // the saved file.
        set_line_save_flag(line, 1);
        current_part->aux_lines.append(line);
        current_part->selection.append(line);
    }
    sync_line_buttons();
    record_undo_step(_("Paste"));
    queue_canvas_redraw();
    // The view is refitted because pasted lines may lie outside the former bounds.
    if (canvas_view) {
        current_part->viewBounds(canvas_view->part_bounds[0], canvas_view->part_bounds[1], true);
        canvas_view->reshape();
    }
}

void on_paste_as_new_part_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_model || clipboard.count == 0) {
        show_message(_("Clipboard is Empty."), 0);
        return;
    }
    // Kept for the name of the new part and for the change of part simulated at the end.
    VCAMPart *previous = current_part;
    const char *source =
        previous ? (previous->part && previous->part->name ? previous->part->name : "") : "part";
    gchar *name = g_strdup_printf(_("Paste from %s"), source);

    VCAMPart *part = VCAMPart::newPart();
    if (part->part) {
        free(part->part->name);
        // Allocated with strdup because the part's name is released with free, unlike the
        // g_strdup_printf text.
        part->part->name = strdup(name);
    }
    g_free(name);
    current_model->addPart(part);

    clear_undo_list();
    // on_paste_activate works on current_part, so the new part has to be current before the call.
    current_part = part;
    on_paste_activate(nullptr, nullptr);
    // The pasted lines become the new part's own lines.  They are attached
    // only among themselves, so none has an attachment outside the
    // selection.
    current_part->selectedLinesToPart();
    // Also marks the model as modified, which outlasts the history restarted below.
    record_undo_step(_("Aux <---> Part"));
    sync_line_buttons();

    add_part_button(part);
    // Selected as a change of part: the buttons follow, the view is fitted,
    // the tool dropped and the history restarted without an Undo.
    current_part = previous;
    select_part(part);
    // Makes sure the new part ends up with a history of its own, whatever select_part left behind.
    if (undo_part != current_part || undo_list.count == 0)
        restart_undo_history();
    queue_canvas_redraw();
}
