// Tool assignment: holes by diameter, drill radius, tools by radius and by
// line class over the whole model, no tool, the compensation side and the
// pattern alignment point.
#include <cmath>
#include <cstring>
#include <vector>

#include "attachment.h"
#include "callbacks.h"
#include "cam_commands.h"
#include "cam_dialogs.h"
#include "cam_model.h"
#include "cam_part.h"
#include "current_part_ops.h"
#include "frame.h"
#include "geometry.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "undo_clipboard.h"

namespace {

// Assigns cutting tools and compensation sides, either to the selected lines of current_part or to
// every scaled part of the model. Menu handlers check their context, read a prompt or dialog, and
// hand plain values to helpers such as hole_lines, switch_model_tools and force_comp_side. Edits
// to one part end in commit_undo_step, while edits across the model end in
// commit_model_wide_change, which restarts the undo history. The switch-tools dialog is shared by
// the handler that opens it and the button handler that reads it, so it has to be opened first.
GtkWidget *switch_tools_dialog = nullptr;

// Copies the pointers out, so a caller may remove lines from the list while looping over the
// result, as the drill radius command does. The lines themselves stay owned elsewhere.
std::vector<VPolyline *> list_lines(const col_list &list)
{
    std::vector<VPolyline *> out;
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

// Walks the lists live, unlike list_lines, so f may change a scaled part but must not add or
// remove parts or scaled parts. A null model is a no-op.
template <typename F> void for_each_scaled_part(VCAMModel *model, F f)
{
    if (!model || !model->model)
        return;
    col_node *pn = model->model->parts.first;
    for (int k = 0; k < model->model->parts.count; ++k, pn = pn->next) {
        VPart *part = static_cast<VPart *>(pn->data);
        col_node *node = part->scaled.first;
        for (int i = 0; i < part->scaled.count; ++i, node = node->next)
            f(static_cast<VScaledPart *>(node->data));
    }
}

}  // namespace

// Collects candidates from the part's auxiliary lines first, then from its base scaled part if
// there is one. A null part gives an empty result.
std::vector<VPolyline *> hole_lines(VCAMPart *part, double diameter, double tolerance)
{
    std::vector<VPolyline *> out;
    if (!part)
        return out;
    std::vector<VPolyline *> lines = list_lines(part->aux_lines);
    if (part->base_spart)
        for (VPolyline *l : list_lines(part->base_spart->lines))
            lines.push_back(l);
    for (VPolyline *l : lines) {
        double r = 0;
        point3d c;
        // The tolerance goes only to the circle test and does not widen the size limit: for a
        // diameter of 5, a circle of radius 2.5 is taken and one of 2.6 is not.
        if (l->visible && l->isCircle(tolerance, r, c) && r <= diameter / 2)
            out.push_back(l);
    }
    return out;
}

// Ticks the box of the current drawing tool alone. Only entries 0 to 4 are written, so a caller
// must not read boxes[5] afterwards.
void initial_ignore_boxes(int drawing_tool, bool boxes[6])
{
    for (int i = 0; i < 5; ++i)
        boxes[i] = i == drawing_tool;
}

void switch_model_tools(VCAMModel *model, int holes, int open, int closed, int outline, const bool ignore[6])
{
    unsigned char keep[6];
    for (int i = 0; i < 6; ++i)
        keep[i] = ignore[i] ? 1 : 0;
    // A tool number outside 0 to LINE_MAX_TOOL becomes 0 instead of being clamped to the nearest
    // end, so -1 and LINE_MAX_TOOL + 1 both give 0.
    auto tool = [](int t) { return t < 0 || t > LINE_MAX_TOOL ? 0 : t; };
    for_each_scaled_part(model, [&](VScaledPart *s) {
        s->switchTools(tool(holes), tool(open), tool(closed), tool(outline), keep);
    });
}

// An undo snapshot covers current_part only and could not take back a change spread over other
// parts, so the history starts afresh here.
void commit_model_wide_change()
{
    if (!current_model)
        return;
    current_model->modified = true;
    restart_undo_history();
}

// Gives 1 for left, -1 for right and 0 for a null name or one with neither word. The opposite
// signs let the switch-side command swap sides by negation.
int comp_side_from_name(const char *name)
{
    if (name && strstr(name, "left"))
        return 1;
    if (name && strstr(name, "right"))
        return -1;
    return 0;
}

// Returns null on success or an untranslated message for command_error. All lines are checked
// before the first is changed, so a refusal leaves every line as it was.
const char *force_comp_side(const std::vector<VPolyline *> &lines, int side)
{
    if (lines.empty())
        return "No lines selected !";
    double reference = signed_area(lines[0]->npts, lines[0]->points);
    for (VPolyline *l : lines) {
        if (l->isClosed())
            return "Cannot force tool compensation on closed lines !";
        // A negative product means the line runs opposite to the first one: areas 12 and -3 give
        // -36 and are refused. A product of zero passes.
        if (signed_area(l->npts, l->points) * reference < 0)
            return "Cannot operate on lines defined with different orientations !";
    }
    for (VPolyline *l : lines)
        l->tool_comp = side;
    return nullptr;
}

void on_select_holes_activate(GtkMenuItem *, gpointer)
{
    if (!check_part())
        return;
    double diameter = 0;
    // Passing the unit factor as the stored length makes the prompt open at 1 in the user's unit,
    // since ask_length divides by the same factor.
    if (!ask_length(_("Hole Diameter ?"), length_unit_factor(), &diameter))
        return;
    // Cleared only after the prompt is accepted, so cancelling keeps the old selection.
    current_part->selection.clear();
    for (VPolyline *l : hole_lines(current_part, diameter, prefs ? prefs->filter_dist : 0))
        current_part->selection.append(l);
    show_selection_info();
    queue_canvas_redraw();
}

void on_change_drill_radius_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !check_part())
        return;
    double diameter = 0;
    if (!ask_length(_("New Diameter ?"), length_unit_factor(), &diameter))
        return;
    double r = diameter / 2;
    // Twice the filter distance, so this command accepts rougher circles than the hole selection
    // does.
    double tolerance = 2 * (prefs ? prefs->filter_dist : 0);
    std::vector<VPolyline *> made;
    for (VPolyline *l : list_lines(current_part->selection)) {
        double old_r = 0;
        point3d c;
        if (!current_part->base_spart || !l->isCircle(tolerance, old_r, c)) {
            // Lines that cannot be replaced leave the selection here, which keeps
            // deleteSelectedLines below from deleting them.
            current_part->selection.remove(l);
            continue;
        }
        VPolyline *circle = current_part->base_spart->addCircle(c, r);
        // A line that carried attachments gets a new one spanning the whole circle, from point 0
        // to the last. A radius of zero or less gets none.
        if (r > 0 && l->atts && l->atts->sl_atts.count > 0)
            create_attachment(circle, nullptr, 0, circle->npts - 1);
        // Tool and layer are carried over while the old line still exists. The tool number is ORed
        // in unshifted, so it must fit inside LINE_TOOL_MASK.
        circle->flags = (circle->flags & ~LINE_TOOL_MASK) | l->tool();
        circle->layer = l->layer;
        made.push_back(circle);
    }
    // Nothing was replaced, so no undo step is made, but the selection has been emptied and its
    // display needs refreshing.
    if (made.empty()) {
        show_selection_info();
        return;
    }
    current_part->deleteSelectedLines();
    for (VPolyline *l : made)
        current_part->selection.append(l);
    commit_undo_step(N_("Change Radius"));
    show_selection_info();
    queue_canvas_redraw();
}

void on_optimize_tools_by_radius_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !prefs)
        return;
    double radii[5];
    // Shifts by one, so radii[0] holds the compensation of tool 1 and radii[4] that of tool 5.
    // Entry 0 is passed over because tool 0 means no tool.
    for (int i = 0; i < 5; ++i)
        radii[i] = prefs->cut_tool_compensation[i + 1];
    for_each_scaled_part(current_model, [&](VScaledPart *s) { s->optimizeToolsByRadius(radii); });
    commit_model_wide_change();
    queue_canvas_redraw();
}

void on_switch_tools_activate(GtkMenuItem *, gpointer)
{
    if (!current_model)
        return;
    // Has to be read before kept_dialog fills the pointer. Only a newly created dialog gets
    // default ticks, so later openings keep the user's choices.
    bool fresh = switch_tools_dialog == nullptr;
    GtkWidget *dialog = kept_dialog(&switch_tools_dialog, create_switch_tools_dialog);
    if (fresh) {
        bool boxes[6];
        initial_ignore_boxes(prefs ? prefs->drawing_tool : 2, boxes);
        for (int i = 0; i < 5; ++i) {
            char name[32];
            snprintf(name, sizeof name, "t%d_checkbutton", i);
            gtk_toggle_button_set_active(
                GTK_TOGGLE_BUTTON(dialog_widget(dialog, name, "Cannot find switch tools dialog widgets !\n")), boxes[i]);
        }
    }
    show_kept_dialog(dialog);
}

void on_button39_clicked(GtkButton *, gpointer)
{
    if (!switch_tools_dialog)
        return;
    const char *missing = "Cannot find switch tools dialog widgets !\n";
    GtkWidget *d = switch_tools_dialog;
    int tools[4];
    const char *spins[4] = {"holes_spinbutton", "open_lines_spinbutton", "closed_lines_spinbutton",
                            "outborder_spinbutton"};
    // The order of the names must match the holes, open, closed and outline parameters of
    // switch_model_tools.
    for (int i = 0; i < 4; ++i)
        tools[i] = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(dialog_widget(d, spins[i], missing)));
    bool ignore[6];
    for (int i = 0; i < 6; ++i) {
        char name[32];
        snprintf(name, sizeof name, "t%d_checkbutton", i);
        ignore[i] = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(dialog_widget(d, name, missing)));
    }
    // The dialog closes before the model test, so it goes away even when there is nothing to
    // change.
    gtk_widget_hide(d);
    if (!current_model)
        return;
    switch_model_tools(current_model, tools[0], tools[1], tools[2], tools[3], ignore);
    commit_model_wide_change();
    show_selection_info();
    queue_canvas_redraw();
}

void on_no_tool1_activate(GtkMenuItem *, gpointer)
{
    if (!current_part || current_part->selection.count == 0)
        return;
    // Stays false when no selected line had a tool, which avoids recording an undo step that
    // changes nothing.
    bool changed = false;
    for (VPolyline *l : list_lines(current_part->selection))
        if (l->tool()) {
            l->flags &= ~LINE_TOOL_MASK;
            changed = true;
        }
    if (!changed)
        return;
    show_selection_info();
    sync_line_buttons();
    commit_undo_step(N_("Change Tool"));
    queue_canvas_redraw();
}

void on_force_comp_left_activate(GtkMenuItem *menuitem, gpointer)
{
    if (!check_lines_selected())
        return;
    // The side is taken from the menu item's widget name, so renaming the widget can change what
    // the command does. A null item gives side 0.
    int side = comp_side_from_name(menuitem ? gtk_widget_get_name(GTK_WIDGET(menuitem)) : nullptr);
    const char *refused = force_comp_side(list_lines(current_part->selection), side);
    if (refused) {
        command_error(refused);
        return;
    }
    commit_undo_step(N_("Force Tool Comp."));
    show_selection_info();
    queue_canvas_redraw();
}

void on_switch_side_activate(GtkMenuItem *, gpointer)
{
    if (!current_part || current_part->selection.count == 0)
        return;
    std::vector<VPolyline *> lines = list_lines(current_part->selection);
    // Checks the whole selection before negating anything, so one closed line leaves all sides
    // untouched. A side of 0 stays 0.
    for (VPolyline *l : lines)
        if (l->isClosed()) {
            command_error("Cannot force tool compensation on closed lines !");
            return;
        }
    for (VPolyline *l : lines)
        l->tool_comp = -l->tool_comp;
    commit_undo_step(N_("Switch Tool Comp."));
    show_selection_info();
    queue_canvas_redraw();
}

namespace {

void pattern_alignment_pick_cb(int button, int, point3d *point, void *, int, int, void *)
{
    // The pick needs a position but no line, hence the null line and the false last argument.
    if (button != 1 || !point || !pick_context_ok(nullptr, 0, 0, false))
        return;
    set_pattern_align_point(*point);
    // One pick is enough, so the tool ends itself after a valid click. A rejected click returns
    // earlier and leaves it armed.
    disarm_tool();
    commit_undo_step(N_("Pattern Align"));
    queue_canvas_redraw();
}

}  // namespace

void on_define_pattern_alignment_point_activate(GtkMenuItem *, gpointer)
{
    // Static because the shell keeps pointing at the tool after this handler returns.
    static VPointerEventHandler tool;
    if (!current_model) {
        command_error("No part selected !");
        return;
    }
    if (!check_part())
        return;
    arm_tool(&tool, pattern_alignment_pick_cb, nullptr, nullptr);
}
