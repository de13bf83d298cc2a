// The Grading menu commands: grade one or all parts, clear, adaptive aux
// grading, the graded-size viewer, the grading-code and reference-text
// points, the base size, size copy and paste, conversion to a graded size
// and the forced grading code.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_frame.h"
#include "current_part_ops.h"
#include "frame.h"
#include "frame_window.h"
#include "graded_size_dialog.h"
#include "grading_logic.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prompts.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "tools.h"
#include "tools_measure.h"
#include "undo_clipboard.h"

// Carries out menu commands on the grading table of current_model and on its parts. Where sizes
// are needed, the handlers check that the table holds at least one, leave the computation to
// VCAMGrading and helper functions, and report a refusal as a message. Commands that need a point
// on the canvas only arm a tool, and the matching pick callback makes the change later. Changing
// the base size, grading all parts and clearing all grading restart the undo history instead of
// adding a step. Conversion to a graded size takes two handlers: one fills the dialog, the other
// reads it and converts.
GtkWidget *part_to_graded_size_dialog = nullptr;

namespace {

// Null both without a model and for a model that has no table, so callers need a single test.
VCAMGrading *global_table()
{
    return current_model ? current_model->grading_table : nullptr;
}

// A table object may exist with no sizes in it; such a table counts as undefined.
bool defined(const VCAMGrading *t)
{
    return t && t->n_sizes > 0;
}

const char *const undefined_base = "Grading table wasn't defined yet: Please use the grading sizes dialog !";

// Passes an empty name for a nameless part and -1 as the size when the part has no base size.
void show_status_again()
{
    if (!current_part || !current_model)
        return;
    show_model_status(current_model->model ? current_model->model->reference : nullptr,
                      current_model->cam_parts.count,
                      current_part->part && current_part->part->name ? current_part->part->name : "",
                      current_part->base_spart ? current_part->base_spart->size : -1);
}

// Returns false on cancel and leaves *out unset, so callers must return before using it. The
// initial value is shown in short form, 42.5 as "42.5" and 38 as "38". The answer goes through
// atof, so text that does not start with a number gives 0, and it is up to the callee to judge the
// size.
bool ask_size(const char *prompt, double initial, double *out)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%lg", initial);
    const char *answer = ask_value(_(prompt), buf);
    if (!answer)
        return false;
    *out = atof(answer);
    return true;
}

// Shared end of the two base size commands. An empty string from set_model_base_size means
// success; a refusal is shown and skips the undo restart and the refresh.
void finish_base_change(double x)
{
    std::string refusal = set_model_base_size(x);
    if (!refusal.empty()) {
        show_message(_(refusal.c_str()), 0);
        return;
    }
    restart_undo_history();
    // Selecting the same part again lets the shell take up its state under the new base size.
    if (current_part)
        select_part(current_part);
    show_status_again();
    queue_canvas_redraw();
}

void grading_code_pick_cb(int, int, point3d *point, void *, int, int, void *)
{
    disarm_tool();
    if (!current_model || !current_part || !point)
        return;
    current_part->grading_code_loc = *point;
    // A reference, so the snapping below rewrites the stored location itself.
    point3d &p = current_part->grading_code_loc;
    // A location at the origin is kept as it is. Any other is moved to the nearest point of the
    // grading code line, or back to the origin when there is no such line: a click at (3, 4, 0)
    // then ends as (0, 0, 0).
    if (current_part->base_spart && std::abs(p.x) + std::abs(p.y) + std::abs(p.z) >= 1e-6) {
        VPolyline *line = current_part->gradingCodeLine();
        if (line) {
            point3d nearest;
            line->nearestPoint(p, nearest);
            p = nearest;
        } else {
            p = point3d(0, 0, 0);
        }
    }
    commit_undo_step(N_("Grading code"));
    queue_canvas_redraw();
}

void reference_text_pick_cb(int, int, point3d *point, void *, int, int, void *)
{
    disarm_tool();
    if (!current_model || !current_part || !point)
        return;
    if (current_part->base_spart)
        current_part->base_spart->ref_text_point = *point;
    commit_undo_step(N_("Ref. Text"));
    queue_canvas_redraw();
}

void force_grading_code_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    // Another button returns before disarm_tool, so the tool stays armed and the user can still
    // click with button 1.
    if (button != 1 || !current_model || !current_part || !point)
        return;
    place_grading_code(*point);
    disarm_tool();
    current_model->modified = true;
    // Switches to the graded view at once, so the effect of the placed code can be seen.
    on_view_grading_activate(nullptr, nullptr);
}

}  // namespace

// Also called by the grading commands above and below to show their result. The current handler is
// dropped first, so a running tool ends even when the command then refuses for lack of a part or a
// table.
void on_view_grading_activate(GtkMenuItem *, gpointer)
{
    set_current_handler(nullptr, nullptr, false);
    if (!current_part)
        return;
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error("Grading table not defined yet !");
        return;
    }
    current_part->selection.clear();
    // Created on first use and kept for later calls. Only its table is set each time, because the
    // current model, and with it the table, may have changed since.
    static VGradingEventHandler *viewer = nullptr;
    if (!viewer) {
        viewer = new VGradingEventHandler;
        viewer->cursor = GDK_CENTER_PTR;
    }
    viewer->table = table;
    set_current_handler(viewer, nullptr, false);
    show_grading_range(table->min, table->max);
    queue_canvas_redraw();
}

void on_part_grading_activate(GtkMenuItem *, gpointer)
{
    if (!check_selected_part() || !current_model)
        return;
    // A part's own table takes precedence over the model's.
    VCAMGrading *table = current_part->local_grading ? current_part->local_grading : global_table();
    if (!defined(table)) {
        command_error("Grading table wasn't defined yet !");
        return;
    }
    if (table->gradePart(current_part))
        on_view_grading_activate(nullptr, nullptr);
    else
        command_error("Error grading part: Please check grading direction !");
    commit_undo_step(N_("Grade part"));
    queue_canvas_redraw();
}

void on_all_parts_grading_activate(GtkMenuItem *, gpointer)
{
    if (!check_model_open())
        return;
    std::string message;
    // The message is shown for success and failure alike; the flag only selects how show_message
    // presents it.
    bool ok = grade_all_parts(&message);
    show_message(message.c_str(), ok ? 1 : 0);
    show_status_again();
    current_model->modified = true;
    // Earlier steps are given up here, as the grading of the whole model has been redone.
    restart_undo_history();
    queue_canvas_redraw();
}

void on_clear_grading_activate(GtkMenuItem *, gpointer)
{
    if (!check_model_open())
        return;
    // Only the existence of a table is required; one without sizes passes, so leftover grading can
    // still be cleared.
    if (!global_table()) {
        command_error("Model wasn't graded !");
        return;
    }
    col_node *n = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next)
        VCAMGrading::clearGrading(static_cast<VCAMPart *>(n->data));
    current_model->modified = true;
    restart_undo_history();
    command_info("Grading cleared in all parts.");
    show_status_again();
    queue_canvas_redraw();
}

void on_adaptive_grade_aux_lines_activate(GtkMenuItem *, gpointer)
{
    if (!check_selected_part())
        return;
    // Tested before the table, so a part without auxiliary lines gets the more specific message.
    if (current_part->aux_lines.count == 0) {
        command_error("There aren't any auxiliary lines !");
        return;
    }
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error("Grading table wasn't defined yet !");
        return;
    }
    if (!table->adaptiveGradeAux()) {
        command_error(
            "Error grading lines: plese check if the part was already graded or the grading direction is defined !");
        return;
    }
    on_view_grading_activate(nullptr, nullptr);
    commit_undo_step(N_("Adaptative grade Aux"));
    queue_canvas_redraw();
}

void on_add_grading_code_activate(GtkMenuItem *, gpointer)
{
    if (!current_part) {
        // Ends whatever tool was active, so that clicks after the refusal do not go on feeding it.
        set_current_handler(nullptr, nullptr, false);
        command_error("No part selected !");
        return;
    }
    // Static so that the handler object outlives this call while the tool is armed.
    static VPointerEventHandler tool;
    tool.cursor = GDK_PLUS;
    arm_tool(&tool, grading_code_pick_cb, nullptr, nullptr);
}

void on_define_reference_text_point_activate(GtkMenuItem *, gpointer)
{
    if (!current_part) {
        set_current_handler(nullptr, nullptr, false);
        command_error("No part selected !");
        return;
    }
    static VPointerEventHandler tool;
    tool.cursor = GDK_PLUS;
    arm_tool(&tool, reference_text_pick_cb, nullptr, nullptr);
}

void on_force_grading_code_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part)
        return;
    static VPointerEventHandler tool;
    tool.cursor = GDK_PLUS;
    arm_tool(&tool, force_grading_code_pick_cb, nullptr, nullptr);
}

void on_change_base_size_activate(GtkMenuItem *, gpointer)
{
    if (!current_model)
        return;
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error(undefined_base);
        return;
    }
    double x;
    // The prompt starts from the present base size; cancelling leaves the model untouched.
    if (!ask_size("New Grading Base Size ?", table->base, &x))
        return;
    finish_base_change(x);
}

void on_rotate_base_size_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || !current_part->part) {
        command_error("No part selected !");
        return;
    }
    if (!defined(global_table())) {
        command_error(undefined_base);
        return;
    }
    double x;
    // The new base size is derived from the part rather than asked for; a false result ends the
    // command silently.
    if (!rotated_base_size(current_part, &x))
        return;
    finish_base_change(x);
}

void on_copy_size_to_clipboard_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error(undefined_base);
        return;
    }
    double x;
    if (!ask_size("Copy Size ?", table->base, &x))
        return;
    // A null return means the copy was made; otherwise it is the text to show.
    if (const char *refusal = copy_size_to_clipboard(current_part, x))
        command_error(refusal);
}

void on_paste_into_size_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part) {
        command_error("No part selected !");
        return;
    }
    // Checked before the prompt, so the user is not asked for a size when there is nothing to
    // paste.
    if (clipboard.count == 0) {
        command_error("Clipboard is empty: there are no lines to paste.");
        return;
    }
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error(undefined_base);
        return;
    }
    double x;
    if (!ask_size("Paste into Size ?", table->min, &x))
        return;
    // A refusal returns before the undo step, so a failed paste does not record one.
    if (const char *refusal = paste_clipboard_into_size(current_part, x)) {
        command_error(refusal);
        return;
    }
    commit_undo_step(N_("Paste into size"));
    queue_canvas_redraw();
}

// ---- conversion to a graded size ----------------------------------------------------

void on_convert_to_graded_size_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || !current_part->part) {
        command_error("No part selected !");
        return;
    }
    // Two or more sizes mean grading exists already; a part with one size or none can be
    // converted.
    if (current_part->part->scaled.count >= 2) {
        command_error("Error: This part is already graded.");
        return;
    }
    VCAMGrading *table = global_table();
    if (!defined(table)) {
        command_error("Grading table wasn't defined yet !");
        return;
    }
    const char *missing = "Cannot find part_to_graded_size dialog widgets !\n";
    GtkWidget *d = kept_dialog(&part_to_graded_size_dialog, create_part_to_graded_size_dialog);
    GtkWidget *part_combo = dialog_widget(d, "dest_part_combo", missing);
    GtkWidget *part_entry = dialog_widget(d, "dest_part_combo_entry", missing);
    GtkWidget *size_combo = dialog_widget(d, "dest_size_combo", missing);
    GtkWidget *size_entry = dialog_widget(d, "dest_size_combo_entry", missing);
    // Filling a GtkCombo list can overwrite its entry, so the text is copied now and put back
    // afterwards. A copy is needed because the entry owns the string it returns.
    std::string keep = gtk_entry_get_text(GTK_ENTRY(part_entry));
    GList *names = nullptr;
    col_node *n = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next) {
        auto *p = static_cast<VCAMPart *>(n->data);
        names = g_list_append(names, (gpointer)(p->part && p->part->name ? p->part->name : ""));
    }
    // GtkCombo does not accept an empty list.
    if (names)
        gtk_combo_set_popdown_strings(GTK_COMBO(part_combo), names);
    // Frees only the list nodes; the names still belong to the parts.
    g_list_free(names);
    gtk_entry_set_text(GTK_ENTRY(part_entry), keep.c_str());
    std::string size_text = gtk_entry_get_text(GTK_ENTRY(size_entry));
    std::vector<std::string> sizes;
    GList *items = nullptr;
    for (int i = 0; i < table->n_sizes; ++i) {
        char buf[32];
        snprintf(buf, sizeof buf, "%5.2lf", grading_size_at(table, i));
        sizes.push_back(buf);
    }
    // The pointers are taken in a second loop, once the vector is complete: a push_back that
    // reallocates would move the strings and leave earlier c_str pointers dangling.
    for (const std::string &s : sizes)
        items = g_list_append(items, (gpointer)s.c_str());
    gtk_combo_set_popdown_strings(GTK_COMBO(size_combo), items);
    g_list_free(items);
    // A remembered size that is in the table is rewritten in the list's format, so "38" becomes
    // "38.00" and "8" becomes " 8.00". Other text is put back unchanged.
    if (!size_text.empty() && table->sizeIndex(atof(size_text.c_str())) >= 0) {
        char buf[32];
        snprintf(buf, sizeof buf, "%5.2lf", atof(size_text.c_str()));
        size_text = buf;
    }
    gtk_entry_set_text(GTK_ENTRY(size_entry), size_text.c_str());
    show_kept_dialog(d);
}

// Repeats the checks made on opening, since the model or part may have changed while the dialog
// was up.
void on_part_to_graded_size_ok_button_clicked(GtkButton *, gpointer)
{
    if (!current_model || !current_part || !current_part->part || !defined(global_table()) ||
        !part_to_graded_size_dialog)
        return;
    const char *missing = "Cannot find part_to_graded_size dialog widgets !\n";
    GtkWidget *part_entry = dialog_widget(part_to_graded_size_dialog, "dest_part_combo_entry", missing);
    GtkWidget *size_entry = dialog_widget(part_to_graded_size_dialog, "dest_size_combo_entry", missing);
    std::string dest = gtk_entry_get_text(GTK_ENTRY(part_entry));
    double size = atof(gtk_entry_get_text(GTK_ENTRY(size_entry)));
    // All refusals are settled here, before anything is altered, and the dialog stays open so the
    // entries can be corrected.
    if (const char *refusal = convert_part_to_graded_size_checked(dest.c_str(), size)) {
        command_error(refusal);
        return;
    }
    gtk_widget_hide(part_to_graded_size_dialog);
    // Done before the conversion, while current_part is still the part being converted.
    remove_part_button();
    convert_part_to_graded_size(dest.c_str(), size);
    VCAMPart *first = current_model->cam_parts.count > 0 ? static_cast<VCAMPart *>(current_model->cam_parts.first->data)
                                                          : nullptr;
    // The first part of the list becomes current, or none when the list is empty.
    select_part(first);
    char buf[32];
    // Prepares the entry for the next conversion, so a series of parts can be converted without
    // typing each size.
    snprintf(buf, sizeof buf, "%5.2lf", next_conversion_size(size));
    gtk_entry_set_text(GTK_ENTRY(size_entry), buf);
    queue_canvas_redraw();
}
