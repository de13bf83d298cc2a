// Attaching, detaching, managing and changing attachments.
#include "attachments.h"

#include "attachment.h"
#include "attachment_dialogs.h"
#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prompts.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "support.h"
#include "tools_attach.h"

namespace {

// Creates, removes and edits attachments between the selected lines of the current part. The two
// attach commands check the selection and arm a tool; its pick callback then decides which line is
// the slave and which the master. After attaching or changing options, control passes to
// on_manage_attachments_activate, which clears the selection and arms the tool that opens the
// attachment dialog. Whatever needs the selection must therefore be done before that call.
const int cursor_arrow = 2;  // GDK_ARROW

GtkWidget *change_attachment_dialog = nullptr;

// Walks the list from its start on each call and gives null if it runs out of nodes. current_part
// must be set, which the callers check first.
VPolyline *selected_line(int i)
{
    col_node *node = current_part->selection.first;
    for (int k = 0; k < i && node; ++k)
        node = node->next;
    return node ? static_cast<VPolyline *>(node->data) : nullptr;
}

bool has_slave_attachments(const VPolyline *line)
{
    return line && line->atts && line->atts->sl_atts.count > 0;
}

}  // namespace

// Tells whether the vertices first to last overlap a range in which this line is already a slave.
// Both ends count: against an existing 6 to 9, the range 3 to 6 is taken and 3 to 5 is free. The
// caller must pass first no greater than last.
bool attachment_range_taken(const VPolyline *slave, int first, int last)
{
    if (!slave || !slave->atts)
        return false;
    const col_list &list = slave->atts->sl_atts;
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next) {
        auto *a = static_cast<VCAMAttachment *>(node->data);
        if (a && first <= a->last && a->first <= last)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- attach two lines

void on_attach_lines_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || current_part->selection.count != 2) {
        command_error("Must selected two lines.");
        return;
    }
    // Both lines must be of the same kind, either both auxiliary or both not.
    if (current_part->isAuxLine(selected_line(0)) != current_part->isAuxLine(selected_line(1))) {
        command_error("Cannot attach aux lines to part lines.");
        return;
    }
    // The tool is made on the first use and kept, so later activations arm the same object.
    static VEventHandler *tool = make_edit_line_tool();
    if (tool)
        tool->cursor = cursor_arrow;
    arm_tool(tool, attach_two_lines_pick_cb, nullptr, nullptr);
}

void attach_two_lines_pick_cb(int button, int, point3d *, void *picked, int first, int last, void *)
{
    auto *line = static_cast<VPolyline *>(picked);
    // The picked line must be one of the two still selected, and both vertex numbers must lie
    // below its point count. The selection is counted again because it may have changed since the
    // tool was armed.
    bool ok = button == 1 && line && pick_context_ok(line, first, last, true) &&
              current_part->selection.count == 2 && line->npts > 0 && line->points &&
              current_part->selection.findNode(line) && first < line->npts && last < line->npts;
    if (!ok) {
        command_error("Unable to create attachment !");
        disarm_tool();
        return;
    }
    // A pick of a single vertex stands for the whole line. Otherwise the range is put in rising
    // order, so a pick from 7 to 2 becomes 2 to 7, as the overlap test needs.
    if (first == last) {
        first = 0;
        last = line->npts - 1;
    } else if (last < first) {
        int t = first;
        first = last;
        last = t;
    }
    VPolyline *slave = line;
    // The picked line becomes the slave and the other selected line the master.
    VPolyline *master = selected_line(0) == slave ? selected_line(1) : selected_line(0);
    // Here the tool stays armed, so another region can be picked at once; the other failures
    // disarm it.
    if (attachment_range_taken(slave, first, last)) {
        command_error("Selected line/region already has attachments !");
        return;
    }
    if (!attachment_allowed(slave, master)) {
        command_error("Cannot create circular attachments !");
        disarm_tool();
        return;
    }
    if (!create_attachment(slave, master, first, last)) {
        command_error("Unable to create attachment !");
        disarm_tool();
        return;
    }
    on_manage_attachments_activate(nullptr, nullptr);
    commit_undo_step(N_("Attach"));
}

// ---------------------------------------------------------------- attach many lines

void on_attach_multiple_lines_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || current_part->selection.count < 2) {
        command_error("Must selected multiple lines and a master line.");
        return;
    }
    // The first line's kind is the reference that the rest must match.
    bool aux = current_part->isAuxLine(selected_line(0));
    for (int i = 1; i < current_part->selection.count; ++i) {
        if (current_part->isAuxLine(selected_line(i)) != aux) {
            command_error("Cannot attach aux lines to part lines.");
            return;
        }
    }
    static VEventHandler *tool = make_edit_point_tool();
    if (tool)
        tool->cursor = cursor_arrow;
    arm_tool(tool, attach_to_master_pick_cb, nullptr, nullptr);
}

void attach_to_master_pick_cb(int button, int, point3d *, void *picked, int, int, void *)
{
    if (!current_model || !current_part || current_part->selection.count < 2) {
        disarm_tool();
        return;
    }
    // Without a button or a line under the pointer, the tool stays armed and waits for the next
    // pick.
    if (!button || !picked)
        return;
    disarm_tool();
    auto *master = static_cast<VPolyline *>(picked);
    std::vector<VPolyline *> slaves;
    // The master may itself be part of the selection; it is left out so that it isn't attached to
    // itself.
    for (int i = 0; i < current_part->selection.count; ++i)
        if (selected_line(i) != master)
            slaves.push_back(selected_line(i));
    // Both checks run over all the slaves before the first attachment is made, so a refused line
    // leaves the part unchanged instead of half attached.
    for (VPolyline *slave : slaves) {
        if (has_slave_attachments(slave)) {
            command_error("Selected lines cannot have previous attachments.");
            return;
        }
    }
    for (VPolyline *slave : slaves) {
        if (!attachment_allowed(slave, master)) {
            command_error("Cannot create circular attachments.");
            return;
        }
    }
    if (ask_question(_("Attach all selected lines to this line ?"), false) != QUESTION_YES)
        return;
    int made = 0;
    // Each slave is attached over its full length; a line without points is passed over and not
    // counted.
    for (VPolyline *slave : slaves)
        if (slave->npts > 0 && create_attachment(slave, master, 0, slave->npts - 1))
            ++made;
    on_manage_attachments_activate(nullptr, nullptr);
    // The new attachments are a change of the part like any other.
    if (made > 0)
        commit_undo_step(N_("Attach"));
}

// ---------------------------------------------------------------- detach

void on_detach_lines_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || current_part->selection.count == 0) {
        command_error("No lines selected !");
        return;
    }
    for (int i = 0; i < current_part->selection.count; ++i) {
        VPolyline *line = selected_line(i);
        if (!line || !line->atts)
            continue;
        VCAMAttachmentGroup *group = line->atts;
        // The line lets go of its group before the delete, so it holds no dangling pointer while
        // the group is destroyed.
        line->atts = nullptr;
        delete group;
    }
    commit_undo_step(N_("Release Attachments"));
    disarm_tool();
    queue_canvas_redraw();
}

// ---------------------------------------------------------------- manage

void on_manage_attachments_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        queue_canvas_redraw();
        return;
    }
    current_part->selection.clear();
    static VAttachmentEventHandler tool;
    // Connects the tool to the dialog: the attachment it reports is shown by
    // fill_attachment_dialog, and null hides the dialog. Set before the tool is armed, so the
    // connection is in place from the start.
    attachment_tool_show = fill_attachment_dialog;
    arm_tool(&tool, nullptr, nullptr, nullptr);
    queue_canvas_redraw();
}

// ---------------------------------------------------------------- change many

bool attachment_options_table(bool use_local, const char *name, VCAMGrading **out)
{
    *out = nullptr;
    // Success with a null table means that no local table is to be used.
    if (!use_local || !current_model)
        return true;
    // If the lookup gives null, the result is also success without a local table. Failure is kept
    // for a table that exists but has no sizes.
    VCAMGrading *table = current_model->findLocalGrading(name);
    if (table && table->n_sizes <= 0)
        return false;
    *out = table;
    return true;
}

// Gives the same options to each attachment in which a selected line is the slave; those in which
// it is the master are not reached through this list. A null table removes the local one. Returns
// the number changed and leaves the undo step to the caller.
int change_selected_attachments(bool freeze, bool smooth, VCAMGrading *table)
{
    if (!current_part)
        return 0;
    int changed = 0;
    for (int i = 0; i < current_part->selection.count; ++i) {
        VPolyline *line = selected_line(i);
        if (!has_slave_attachments(line))
            continue;
        col_node *node = line->atts->sl_atts.first;
        for (int j = 0; j < line->atts->sl_atts.count; ++j, node = node->next) {
            auto *a = static_cast<VCAMAttachment *>(node->data);
            a->freeze = freeze;
            a->smooth = smooth;
            a->local_table = table;
            ++changed;
        }
    }
    return changed;
}

GtkWidget *change_attachment_dialog_widget()
{
    return change_attachment_dialog;
}

void on_change_attachments_activate(GtkMenuItem *, gpointer)
{
    if (!current_part || current_part->selection.count == 0)
        return;
    GtkWidget *dialog = kept_dialog(&change_attachment_dialog, create_change_attachment_dialog);
    const char *missing = "Cannot find change attachment dialog widgets !";
    GtkWidget *local = dialog_widget(dialog, "local_grading_cb", missing);
    GtkWidget *froze = dialog_widget(dialog, "froze_cb", missing);
    GtkWidget *smooth = dialog_widget(dialog, "smooth_cb", missing);
    GtkWidget *combo = dialog_widget(dialog, "tables_combo", missing);
    GtkWidget *entry = dialog_widget(dialog, "tables_combo_entry", missing);
    fill_grading_tables_combo(combo);
    int response = run_kept_dialog(dialog);
    // Hidden before the response is looked at, so the dialog closes on Cancel as well as on OK.
    gtk_widget_hide(dialog);
    if (response != GTK_RESPONSE_OK)
        return;
    VCAMGrading *table = nullptr;
    if (!attachment_options_table(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(local)),
                                  gtk_entry_get_text(GTK_ENTRY(entry)), &table)) {
        // Returns before anything is changed, so a refused table leaves all the attachments as
        // they were.
        command_error("Non-initialized grading table !");
        return;
    }
    change_selected_attachments(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(froze)),
                                gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(smooth)), table);
    commit_undo_step(N_("Change Attachments"));
    // Comes last because it clears the selection that change_selected_attachments works on.
    on_manage_attachments_activate(nullptr, nullptr);
}
