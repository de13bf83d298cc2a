// The menu handler of the five-axis profile: checks, the "5 Axis 3D
// Profile" dialog, the scanlines or the failed check, the preview lines and
// the profile moved to the auxiliary lines.
#include <cstdio>

#include "callbacks.h"
#include "cam_part.h"
#include "command_frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "profile_dialogs.h"
#include "profiles.h"
#include "shell.h"

// Lets the user turn one selected open line into five-axis scanlines. The menu handler checks the
// line, runs the dialog, which is kept between uses, and fills the parameters;
// apply_five_axis_profile then computes the result, hands its lines to the current part and
// reports problems. The lines belong to the result until the part's lists take them, so the
// result's vectors are cleared right after each transfer.
GtkWidget *_5d_profile_dialog = nullptr;

namespace {

const char dialog_missing[] = "Cannot find _5d_profile_dialog widgets !";

double spin_value(const char *name)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog_widget(_5d_profile_dialog, name, dialog_missing)));
}

}  // namespace

// Does nothing without a current part with a base size and a profile of at least two points.
// Scanlines go to the base size, helper lines and the profile to the auxiliary lines, all within
// one undo step.
void apply_five_axis_profile(VPolyline *profile, const five_axis_params &p)
{
    if (!current_part || !current_part->base_spart || !profile || !profile->points || profile->npts < 2)
        return;
    // A profile drawn from right to left is turned round (only after OK, so
    // that a cancelled dialog leaves it as it was).
    if (profile->points[0].x > profile->points[profile->npts - 1].x)
        profile->reverse();
    five_axis_result result;
    five_axis_profile(profile, p, result);
    VScaledPart *base = current_part->base_spart;
    for (VPolyline *l : result.scanlines)
        base->lines.append(l);
    // Noted before the vector is cleared, since the outline marking and the warnings below still
    // depend on it.
    const bool made = !result.scanlines.empty();
    if (made)
        base->markLargestOutline();
    // The base size holds these lines now; left in the vector, they would be deleted when result
    // goes out of scope.
    result.scanlines.clear();
    for (VPolyline *l : result.aux)
        current_part->aux_lines.append(l);
    result.aux.clear();

    // The profile becomes an auxiliary line.
    if (current_part->aux_lines.indexOf(profile) < 0) {
        // A profile that is already auxiliary is left where it is. Otherwise it is added there
        // before it leaves the base lines, and the largest outline is marked again because it may
        // have been this one.
        current_part->aux_lines.append(profile);
        if (base->lines.indexOf(profile) >= 0) {
            base->lines.remove(profile);
            base->markLargestOutline();
        }
    }
    commit_undo_step(N_("Norm 5Ax hProfile"));
    queue_canvas_redraw();

    // Reported last, so even after a failed check the profile has moved and the outlines are there
    // to look at. The error text is a format whose %d receives the scanline number.
    if (result.error) {
        char text[160];
        snprintf(text, sizeof text, _(result.error), result.failed_scanline);
        show_message(text, 0);
    } else if (made && result.lowest < 0) {
        // Only one warning is shown, and the lower limit comes first: a lowest height of -1 hides
        // a highest one above the material.
        command_error("Warning: Profile below material bottom Z=0");
    } else if (made && result.highest > p.material_height) {
        command_error("Warning: Profile above Material Thickness Z=Top");
    }
}

void on_normal_5d_profile_activate(GtkMenuItem *, gpointer)
{
    if (!check_one_line() || !current_part->base_spart)
        return;
    VPolyline *profile = first_selected_line();
    if (!profile->points || profile->npts < 2) {
        command_error("Insuficient number of points !");
        return;
    }
    // Closed lines are refused because the profile is read from a left end to a right end.
    if (profile->isClosed()) {
        command_error("Invalid closed profile !");
        return;
    }
    kept_dialog(&_5d_profile_dialog, create__5d_profile_dialog);
    const char *names[] = {"thickness_spinbutton", "tool_length_spinbutton", "tolerance_spinbutton",
                           "mat_height_spinbutton", "min_a_spinbutton", "max_a_spinbutton", "start_z_spinbutton",
                           "profile_length_spinbutton", "preview_checkbutton"};
    // Every widget is looked up once before the dialog runs, so a missing one is reported before
    // the user has typed anything.
    for (const char *name : names)
        dialog_widget(_5d_profile_dialog, name, dialog_missing);
    int response = run_kept_dialog(_5d_profile_dialog);
    // Hidden for any response. The widgets keep their values, which are read below only after OK.
    gtk_widget_hide(_5d_profile_dialog);
    if (response != GTK_RESPONSE_OK)
        return;
    five_axis_params p;
    p.thickness = spin_value("thickness_spinbutton");
    p.tool_length = spin_value("tool_length_spinbutton");
    p.tolerance = spin_value("tolerance_spinbutton");
    p.material_height = spin_value("mat_height_spinbutton");
    p.min_a = spin_value("min_a_spinbutton");
    p.max_a = spin_value("max_a_spinbutton");
    p.start_z = spin_value("start_z_spinbutton");
    p.profile_length = spin_value("profile_length_spinbutton");
    p.preview = gtk_toggle_button_get_active(
                    GTK_TOGGLE_BUTTON(dialog_widget(_5d_profile_dialog, "preview_checkbutton", dialog_missing))) != 0;
    apply_five_axis_profile(profile, p);
    // Runs after a failed check too, bringing the new lines into view.
    on_zoom_extents_activate(nullptr, nullptr);
}
