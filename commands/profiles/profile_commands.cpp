// The menu handlers of the 3D profiles and the helical path: the checks,
// the "3D Profile" dialog (shared by the normal, tangential and curved
// profiles, each showing its own form of it) and the prompts; the lines
// come from the generators of profiles.cpp.
#include <cmath>

#include "callbacks.h"
#include "cam_part.h"
#include "command_frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "profile_dialogs.h"
#include "profiles.h"
#include "prompts.h"
#include "shell.h"

// Null until prepare_dialog() first runs, then kept for the whole session, so the fields hold
// their last values from one command to the next. A handler that changes the form must put it back
// before returning.
GtkWidget *_3d_profile_dialog = nullptr;

namespace {

const char dialog_missing[] = "Cannot find _3d_profile_dialog widgets !";

// Looks the widget up by name in the shared dialog, so prepare_dialog() must have run first.
GtkWidget *widget(const char *name)
{
    return dialog_widget(_3d_profile_dialog, name, dialog_missing);
}

bool active(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget(name))) != 0;
}

// Creates the dialog on first use and sets its unit labels.
void prepare_dialog()
{
    // The pointer goes in by address so that the created dialog is stored in it; the closing
    // nullptr below ends the list of label names.
    kept_dialog(&_3d_profile_dialog, create__3d_profile_dialog);
    set_unit_labels(_3d_profile_dialog, dialog_missing, "units1", "units2", "units3", "units4", "units5", nullptr);
}

// Runs the dialog; true on OK.  The dialog is hidden afterwards.
bool run_dialog()
{
    // Hiding leaves the widgets alive, which is why read_dialog() can still collect the values
    // once this has returned.
    int response = run_kept_dialog(_3d_profile_dialog);
    gtk_widget_hide(_3d_profile_dialog);
    return response == GTK_RESPONSE_OK;
}

// The tool compensation side as the generators store it in tool_comp: -1 right, 1 left, 0 when
// neither button is active.
int dialog_side()
{
    if (active("right_radiobutton"))
        return -1;
    return active("left_radiobutton") ? 1 : 0;
}

profile_params read_dialog()
{
    profile_params p;
    p.horizontal = !active("vertical_radiobutton");
    p.length = spin_length(widget("length_spinbutton"));
    p.step = spin_length(widget("step_spinbutton"));
    p.start_z = spin_length(widget("start_z_spinbutton"));
    p.end_z = spin_length(widget("end_z_spinbutton"));
    // With this off the generators use start_z at both ends of a line, and end_z has no effect.
    p.oblique = active("oblique_checkbutton");
    p.optimize = active("optimize_checkbutton");
    p.side = dialog_side();
    return p;
}

// Appends the lines to the current part's base size (with select, the
// selection is emptied first and takes the new lines), marks its outline
// again and records the undo step; then the Z=0 warning when a height
// crossed the plane.  No lines change nothing.
void add_lines(profile_result &result, bool select, const char *label)
{
    // Ownership leaves the result here; lines still in it would be deleted by its destructor.
    // release() empties only the list, so crosses_zero can still be read at the end.
    std::vector<VPolyline *> lines = result.release();
    if (lines.empty())
        return;
    // The selection is emptied only once there are lines to add, so an empty result also keeps the
    // user's selection.
    if (select)
        current_part->selection.clear();
    VScaledPart *base = current_part->base_spart;
    for (VPolyline *l : lines) {
        base->lines.append(l);
        if (select)
            current_part->selection.append(l);
    }
    // The outline is marked and the undo step recorded after the loop, so one undo step covers the
    // whole batch.
    base->markLargestOutline();
    commit_undo_step(label);
    queue_canvas_redraw();
    if (result.crosses_zero)
        command_error("Warning: Profile crosses the Z=0 Plan !");
}

bool usable_part()
{
    // add_lines() uses current_part and its base_spart without testing them, so handlers check
    // this before any dialog or prompt.
    return current_model && current_part && current_part->base_spart;
}

// The clipboard's single line, with the command's messages.
const VPolyline *clipboard_line(const char *empty, const char *several)
{
    if (clipboard.count == 0) {
        command_error(empty);
        return nullptr;
    }
    if (clipboard.count > 1) {
        command_error(several);
        return nullptr;
    }
    // This is the clipboard's own line, not a copy: callers only read it and must not delete it.
    return static_cast<const VPolyline *>(clipboard.first->data);
}

}  // namespace

void on__3d_profile_activate(GtkMenuItem *, gpointer)
{
    if (!check_one_line() || !usable_part())
        return;
    prepare_dialog();
    if (!run_dialog())
        return;
    profile_params p = read_dialog();
    profile_result result;
    normal_profile(first_selected_line(), p, result);
    // A refused profile has had its lines deleted by the generator and carries only the message.
    // The source line stays selected after success, as add_lines() is told not to select.
    if (result.error) {
        command_error(result.error);
        return;
    }
    add_lines(result, false, N_("Norm Profile"));
}

void on_revolution_3d_profile_activate(GtkMenuItem *, gpointer)
{
    VPolyline *profile = first_selected_line();
    // The count is tested before profile is dereferenced, because the line is fetched ahead of
    // check_one_line(). Other counts fall through to that check.
    if (current_part && current_part->selection.count == 1 && (!profile->points || profile->npts < 2)) {
        command_error("Must select one line !");
        return;
    }
    if (!check_one_line() || !usable_part())
        return;
    double step, offset;
    // The same limits as in revolution_profile(), which would return without a message outside
    // them. Each line spans an angle and its opposite, so a step of 45 gives four lines, at 0, 45,
    // 90 and 135 degrees. Writing the test as !(step > 0.01) also rejects a NaN.
    if (!ask_number(_("Angle Step (deg) ?"), 1, &step) || !(step > 0.01) || step > 45)
        return;
    if (!ask_number(_("First Point Z offset ?"), 0, &offset))
        return;
    // Only the offset is a length; the angle step stays in degrees.
    offset *= length_unit_factor();
    profile_result result;
    revolution_profile(profile, step, offset, result);
    add_lines(result, true, N_("Rev Profile"));
}

void on_Tangential_3d_profile_activate(GtkMenuItem *, gpointer)
{
    if (!check_one_line() || !usable_part())
        return;
    VPolyline *profile = first_selected_line();
    if (profile->isClosed()) {
        command_error("Profile cannot be a closed line !");
        return;
    }
    prepare_dialog();
    GtkWidget *optimize = widget("optimize_checkbutton");
    // tangential_profile() does not read the optimize flag, so its box is hidden for this run and
    // shown again on OK and Cancel alike, before the early return.
    gtk_widget_hide(optimize);
    bool ok = run_dialog();
    gtk_widget_show(optimize);
    if (!ok)
        return;
    profile_params p = read_dialog();
    profile_result result;
    tangential_profile(profile, p, result);
    if (result.error) {
        command_error(result.error);
        return;
    }
    add_lines(result, true, N_("Tang Profile"));
}

void on_curved_3d_profile_activate(GtkMenuItem *, gpointer)
{
    if (!check_one_line() || !usable_part())
        return;
    const VPolyline *section = clipboard_line("Clipboard is empty: there is no profile line saved.",
                                              "Clipboard has more than one line: Please copy just one profile line.");
    if (!section)
        return;
    if (section->isClosed()) {
        command_error("Clipboard has a closed profile line.");
        return;
    }
    VPolyline *plan = first_selected_line();

    prepare_dialog();
    // The curved form shows the tool position choice, locks the length and direction, and unlocks
    // the finish fields.
    const char *shown[] = {"tool_pos_label", "tool_pos_v_radiobutton", "tool_pos_h_radiobutton"};
    const char *fixed[] = {"length_spinbutton", "vertical_radiobutton", "horizonal_radiobutton"};
    const char *finish_widgets[] = {"finish_checkbutton", "finish_step_spinbutton"};
    for (const char *name : shown)
        gtk_widget_show(widget(name));
    for (const char *name : fixed)
        gtk_widget_set_sensitive(widget(name), FALSE);
    for (const char *name : finish_widgets)
        gtk_widget_set_sensitive(widget(name), TRUE);
    // The length of the plan curve. The loop covers the segments between stored points, and a
    // closed curve adds the one back to its start: a 10 mm square stored as four points gives 30 +
    // 10 = 40.
    double plan_mm = 0;
    for (int i = 1; i < plan->npts; ++i)
        plan_mm += distance2(plan->points[i - 1], plan->points[i]);
    if (plan->isClosed() && plan->npts > 1)
        plan_mm += distance2(plan->points[plan->npts - 1], plan->points[0]);
    // For display only: curved_params takes no length, and the passes follow the plan curve
    // itself.
    set_spin_length(widget("length_spinbutton"), plan_mm);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget("vertical_radiobutton")), TRUE);
    gtk_widget_hide(widget("optimize_checkbutton"));

    bool ok = run_dialog();
    curved_params p;
    if (ok) {
        p.oblique = active("oblique_checkbutton");
        p.step = spin_length(widget("step_spinbutton"));
        p.start_z = spin_length(widget("start_z_spinbutton"));
        p.end_z = spin_length(widget("end_z_spinbutton"));
        p.horizontal_tool = active("tool_pos_h_radiobutton");
        // With finish on, curved_profile() divides the step by four to shape the finish path, then
        // keeps about every fourth pass and the last one.
        p.finish = active("finish_checkbutton");
        p.finish_step = spin_length(widget("finish_step_spinbutton"));
        p.side = dialog_side();
    }
    // The window goes back to the form the other two commands expect.
    for (const char *name : shown)
        gtk_widget_hide(widget(name));
    for (const char *name : fixed)
        gtk_widget_set_sensitive(widget(name), TRUE);
    for (const char *name : finish_widgets)
        gtk_widget_set_sensitive(widget(name), FALSE);
    gtk_widget_show(widget("optimize_checkbutton"));
    // Cancel leaves only here, after the form has been restored.
    if (!ok)
        return;

    profile_result result;
    // On success this also writes heights, tool and side into the plan curve itself, so that line
    // changes along with the added passes; a refusal leaves it untouched.
    curved_profile(plan, section, p, result);
    if (result.error) {
        command_error(result.error);
        return;
    }
    add_lines(result, false, N_("Curve Profile"));
}

void on_convolution_3d_profile_activate(GtkMenuItem *, gpointer)
{
    if (!current_part || current_part->selection.count != 1) {
        command_error("Must select one Y profile line !");
        return;
    }
    if (!usable_part())
        return;
    const VPolyline *x_profile = clipboard_line("Clipboard is empty: there is no X profile saved.",
                                                "Clipboard has more than one line: Please copy just one X profile line.");
    if (!x_profile)
        return;
    VPolyline *y_profile = first_selected_line();
    if (x_profile == y_profile) {
        command_error("Both X and Y profile lines are the same line.");
        return;
    }
    if (x_profile->isClosed() || y_profile->isClosed()) {
        command_error("X and Y profile lines must not be closed lines.");
        return;
    }
    convolution_params p;
    // The upper limit of 100 applies to the number as typed, before the unit conversion below.
    if (!ask_number(_("Step ?"), 1, &p.step) || !(p.step > 0) || p.step > 100)
        return;
    if (!ask_number(_("First Point Z offset ?"), 0, &p.z_offset))
        return;
    // Typed in the length unit, as the dialogs' lengths.
    p.step *= length_unit_factor();
    p.z_offset *= length_unit_factor();
    // The generator raises smaller steps to 0.1 and splits a step into at most five, so from 0.5
    // up the sub-steps stay at 0.1 or more. Below that the question is skipped.
    if (std::max(0.1, p.step) >= 0.5)
        p.optimize = ask_question(_("Optimize Z Steps ?"), false) == QUESTION_YES;
    profile_result result;
    convolution_profile(x_profile, y_profile, p, result);
    if (result.error) {
        command_error(result.error);
        return;
    }
    add_lines(result, true, N_("Conv. Profile"));
}

void on_helical_path_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || !current_part || !current_part->base_spart) {
        command_error("No part selected !");
        return;
    }
    if (!check_single_line())
        return;
    double radius, step;
    if (!ask_number(_("Helical Radius ?"), 1, &radius) || !(radius > 0))
        return;
    // The radius just typed is offered as the default step, so both are converted only after the
    // second prompt.
    if (!ask_number(_("Helical Step ?"), radius, &step) || !(step > 0))
        return;
    radius *= length_unit_factor();
    step *= length_unit_factor();
    // The path is built while the source line is still selected. Clearing the selection first
    // would lose that line, and a failure here leaves part and selection as they were.
    VPolyline *path = first_selected_line()->helicalPath(radius, step);
    if (!path) {
        command_error("Error creating helical path");
        return;
    }
    current_part->selection.clear();
    current_part->base_spart->lines.append(path);
    current_part->selection.append(path);
    current_part->base_spart->markLargestOutline();
    commit_undo_step(N_("Helical"));
    queue_canvas_redraw();
}
