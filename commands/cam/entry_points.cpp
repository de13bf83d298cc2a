// Entry points and cut leads: where the cut of a line starts, freezing that
// choice, and the lead-in / lead-out shapes with their overcut.
#include <algorithm>
#include <cmath>
#include <vector>

#include "callbacks.h"
#include "cam_commands.h"
#include "cam_dialogs.h"
#include "cam_part.h"
#include "command_tools.h"
#include "frame.h"
#include "geometry.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

double plane_length(const point3d &d)
{
    return std::hypot(d.x, d.y);
}

// Unlike plane_length this counts z, so two points above one another are different.
bool differs(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) >= 1e-6;
}

// A closed square of 4 points becomes 5, the last equal to the first; a line already ending on its
// start is left alone. The start is copied so that the argument does not refer into the array
// being changed.
void append_start_point(VPolyline *line)
{
    if (differs(line->points[line->npts - 1], line->points[0])) {
        const point3d start = line->points[0];
        line->insertPoint(line->npts, start);
    }
}

// The corner extension of both ends; false (nothing done) when an end to
// extend has no plane length.
bool add_corner_extension(VPolyline *line, const cut_lead_settings &s)
{
    bool was_closed = (line->flags & (LINE_CLOSED | LINE_FORCED_CLOSED)) != 0;
    if (was_closed && line->isClosed())
        append_start_point(line);
    int n = line->npts;
    // Both end lengths are taken before any insertion, because a new entry point would shift the
    // indexes. They also divide below, hence the check for ends without plane length.
    double h0 = plane_length(line->points[1] - line->points[0]);
    double h1 = plane_length(line->points[n - 1] - line->points[n - 2]);
    if ((s.entry && h0 < 1e-6) || (s.exit && h1 < 1e-6))
        return false;
    // The extended ends stick out past the contour, so the line can no longer be a plainly closed
    // one.
    line->flags &= ~LINE_CLOSED_BITS;
    if (s.entry) {
        // Extends the first segment backwards by the radius: from (0,0) towards (10,0) with radius
        // 5 the new start is (-5,0). Its z becomes LEAD_POINT_Z instead of the contour's height.
        point3d p = line->points[0] - (line->points[1] - line->points[0]) * (s.radius / h0);
        p.z = LEAD_POINT_Z;
        line->insertPoint(0, p);
    }
    if (s.exit) {
        // Read again, since the entry may have added a point in front.
        n = line->npts;
        point3d p = line->points[n - 1] + (line->points[n - 1] - line->points[n - 2]) * (s.radius / h1);
        p.z = LEAD_POINT_Z;
        line->insertPoint(n, p);
    }
    // Keeps the fact that the line was closed, now as the forced flag, since its ends no longer
    // meet.
    if (was_closed)
        line->flags |= LINE_FORCED_CLOSED;
    return true;
}

}  // namespace

// Works on the line in place: thinning, closing, overcut, shapes, then the checks. A refusal at
// any stage goes through refuse, which puts back the points and flags saved at the top.
lead_result add_cut_leads(VPolyline *line, const cut_lead_settings &s, double filter_dist, const VPolyline *outline)
{
    if (!line || !line->points || line->npts <= 0)
        return LEADS_DONE;
    const std::vector<point3d> saved(line->points, line->points + line->npts);
    const int saved_flags = line->flags;
    // The points are restored before the attachments are anchored again, so that they are fitted
    // to the original shape.
    auto refuse = [&](lead_result why) {
        line->resize(static_cast<int>(saved.size()));
        for (size_t i = 0; i < saved.size(); ++i)
            line->points[i] = saved[i];
        line->flags = saved_flags;
        line->reanchorAttachments();
        return why;
    };
    // Read now because the later steps may change the closed flags.
    const bool contour = line->countsAsClosed();
    // A copy, because the outline may be the very line being changed. Fewer than 3 points enclose
    // nothing, so no outline check is made then.
    std::vector<point3d> outline_points;
    if (outline && outline->points && outline->npts >= 3 && outline->countsAsClosed())
        outline_points.assign(outline->points, outline->points + outline->npts);
    // Has to precede the thinning, which is the first step to change the points; each way out
    // below calls reanchorAttachments in turn.
    line->snapshotPoints();

    int n = line->npts;
    remove_close_points(n, line->points, line->isClosed(), 0.002);
    simplify_points(n, line->points, filter_dist / 10, 0.8830222216, 1e12);
    line->npts = n;
    // Nothing is left to attach a lead to, yet this counts as done: the thinned points stay and
    // the caller records an undo step.
    if (line->npts < 2) {
        line->reanchorAttachments();
        return LEADS_DONE;
    }

    // A radius under 1e-6 means no leads, and a corner extension also needs more than 2 points.
    bool leads = (s.entry || s.exit) && s.radius >= 1e-6 && (s.shape != LEAD_CORNER || line->npts > 2);
    // A closed contour returns to its start only when the cut gets a shape.
    if (line->isClosed() && (leads || s.overcut != 0))
        append_start_point(line);

    point3d D(0, 0, 0);
    // Sums the unit directions of the first and last segments, giving the mean running direction
    // through the start. A square leaving (0,0) along +x and returning along -y gives (1,-1). It
    // must be taken before the overcut changes the end; open lines and very short end segments
    // leave it zero.
    if (s.shape == LEAD_ARC && line->isClosed()) {
        const point3d *p = line->points;
        int m = line->npts;
        double a = plane_length(p[1] - p[0]);
        double b = plane_length(p[m - 1] - p[m - 2]);
        if (a > 1e-6 && b > 1e-6)
            D = (p[1] - p[0]) / a + (p[m - 1] - p[m - 2]) / b;
    }
    if (s.overcut != 0)
        line->addOvercut(s.overcut);

    // The side is carried by the sign: radius 7 is passed as 7 for inside and -7 for outside.
    double signed_r = s.inside ? s.radius : -s.radius;
    if (s.shape == LEAD_CORNER) {
        if (leads && !add_corner_extension(line, s))
            return refuse(LEADS_REFUSED);
        line->reanchorAttachments();
        return LEADS_DONE;
    }
    // The contour with its overcut but without leads, which is the shape the leads are tested
    // against.
    const std::vector<point3d> cut(line->points, line->points + line->npts);
    int before = line->npts;
    if (s.entry) {
        if (s.shape == LEAD_ARC) {
            // The entry is built looking back from the start, so it takes the opposite of the
            // direction the exit uses.
            point3d d = D * -1.0;
            line->addArcEntry(signed_r, s.sweep_180 ? M_PI : M_PI / 2, d);
        } else {
            line->addObliqueEntry(signed_r, s.oblique_angle);
        }
    }
    // The number of points added is found by difference, as it depends on the shape. The entry's
    // points stand at the front of the line and the exit's at the back.
    const int entry_points = line->npts - before;
    before = line->npts;
    if (s.exit) {
        if (s.shape == LEAD_ARC) {
            point3d d = D;
            line->addArcExit(signed_r, s.sweep_180 ? 0.8 * M_PI : M_PI / 2, d);
        } else {
            line->addObliqueExit(signed_r, s.oblique_angle);
        }
    }
    const int exit_points = line->npts - before;

    // Each lead from its end on the contour: it must lie on the side asked
    // (inside a hole it must fit in the hole), and not cross the outline.
    std::vector<point3d> entry(line->points, line->points + entry_points + 1);
    // The slice holds the entry points plus the contour point they lead to, so 8 added points give
    // 9. Reversed, it starts on the contour as the exit slice already does.
    std::reverse(entry.begin(), entry.end());
    std::vector<point3d> exit(line->points + line->npts - 1 - exit_points, line->points + line->npts);
    // Within this of the contour a lead is on it (an arc lead hugs the
    // contour where it leaves it).
    const double tolerance = std::max(filter_dist, 0.01);
    auto on_side = [tolerance](const std::vector<point3d> &lead, const std::vector<point3d> &polygon, bool inside) {
        return chain_on_side(static_cast<int>(lead.size()), lead.data(), static_cast<int>(polygon.size()),
                             polygon.data(), inside, tolerance);
    };
    for (const std::vector<point3d> *lead : {&entry, &exit}) {
        // A lone contour point means no lead was added at this end.
        if (lead->size() < 2)
            continue;
        // An open line has no inside for the lead to fit in, so this applies to contours only.
        if (contour && s.inside && !on_side(*lead, cut, true))
            return refuse(LEADS_TOO_LARGE);
        if (outline_points.empty())
            continue;
        // The side of the outline the lead starts on (on the outline itself:
        // the side asked).
        bool within = outline == line ? s.inside
                                       : point_in_polygon((*lead)[0], static_cast<int>(outline_points.size()),
                                                          outline_points.data());
        // The outline's own leads are tested against cut, because thinning and overcut have
        // changed it since outline_points was copied.
        if (!on_side(*lead, outline == line ? cut : outline_points, within))
            return refuse(LEADS_CROSS_OUTLINE);
    }
    line->reanchorAttachments();
    return LEADS_DONE;
}

// The frozen flag is off while the start moves and is put back at the end, so picking on a frozen
// line keeps it frozen. An index outside the line changes nothing.
void set_entry_point(VPolyline *line, int vertex)
{
    if (!line || vertex < 0 || vertex >= line->npts)
        return;
    int frozen = line->flags & LINE_FROZEN_ENTRY;
    line->flags &= ~LINE_FROZEN_ENTRY;
    line->snapshotPoints();
    // Reversing makes the last point of an open line its first without breaking the path; other
    // picks restart the line at the vertex.
    if (line->isClosed() || vertex != line->npts - 1)
        line->recirculate(vertex);
    else
        line->reverse();
    line->reanchorAttachments();
    // Only the frozen bit is restored, so flag changes made by the calls above survive.
    line->flags = (line->flags & ~LINE_FROZEN_ENTRY) | frozen;
}

namespace {

GtkWidget *cut_entry_dialog = nullptr;

// The left button sets the start and stays armed for more picks, each its own undo step; a higher
// button ends the tool.
void entry_point_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *)
{
    if (button > 1) {
        disarm_tool();
        return;
    }
    if (button != 1 || previous != 0 || !pick_context_ok(line, vertex, 0, true))
        return;
    set_entry_point(static_cast<VPolyline *>(line), vertex);
    if (current_handler)
        current_handler->reset(0);
    commit_undo_step(N_("Entry Point"));
    queue_canvas_redraw();
}

// Returns a separate list of pointers, so callers do not walk the selection while they change
// lines. Without a part it is empty.
std::vector<VPolyline *> selected_lines()
{
    std::vector<VPolyline *> out;
    if (!current_part)
        return out;
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

bool toggle_active(GtkWidget *dialog, const char *name)
{
    return gtk_toggle_button_get_active(
        GTK_TOGGLE_BUTTON(dialog_widget(dialog, name, "Cannot find cut entry dialog widgets !\n")));
}

// The dialog's settings (lengths in millimetres).
cut_lead_settings read_cut_entry_dialog(GtkWidget *dialog)
{
    const char *missing = "Cannot find cut entry dialog widgets !\n";
    cut_lead_settings s;
    s.radius = spin_length(dialog_widget(dialog, "radius_spinbutton", missing));
    s.overcut = spin_length(dialog_widget(dialog, "overcut_spinbutton", missing));
    // The spin button holds degrees and the settings radians: 45 becomes about 0.785.
    s.oblique_angle =
        gtk_spin_button_get_value(GTK_SPIN_BUTTON(dialog_widget(dialog, "oblique_angle_spinbutton", missing))) * M_PI /
        180;
    s.sweep_180 = toggle_active(dialog, "ang_180_deg_radiobutton");
    s.inside = toggle_active(dialog, "inside_radiobutton");
    s.entry = toggle_active(dialog, "entry_checkbutton");
    s.exit = toggle_active(dialog, "exit_checkbutton");
    // Corner is asked first, then oblique; arc is what remains when neither is active.
    s.shape = toggle_active(dialog, "corner_radiobutton")    ? LEAD_CORNER
              : toggle_active(dialog, "oblique_radiobutton") ? LEAD_OBLIQUE
                                                             : LEAD_ARC;
    return s;
}

// Adds the leads to every selected line; each reason a line could not take
// them (the line then unchanged) is said once.
void apply_cut_leads(const cut_lead_settings &s)
{
    double filter = prefs ? prefs->filter_dist : 0;
    // The loop does not stop at the first match, so the last line flagged as outline is used. With
    // none flagged it stays null and the outline checks are skipped.
    const VPolyline *outline = nullptr;
    if (current_part->base_spart) {
        const col_list &lines = current_part->base_spart->lines;
        col_node *node = lines.first;
        for (int i = 0; i < lines.count; ++i, node = node->next)
            if (static_cast<VPolyline *>(node->data)->flags & LINE_OUTLINE)
                outline = static_cast<VPolyline *>(node->data);
    }
    // Indexed by lead_result and sized by its last enumerator, so a result added after
    // LEADS_CROSS_OUTLINE needs a larger array.
    bool done = false, said[LEADS_CROSS_OUTLINE + 1] = {};
    for (VPolyline *line : selected_lines()) {
        lead_result r = add_cut_leads(line, s, filter, outline);
        done = done || r == LEADS_DONE;
        said[r] = true;
    }
    // One undo step covers all selected lines, and none is recorded when every line was refused.
    if (done)
        commit_undo_step(N_("Add Cut Exit/Entry"));
    if (said[LEADS_REFUSED])
        command_error("Cannot extend a line end without length in the plane !");
    if (said[LEADS_TOO_LARGE])
        command_error("The cut entry/exit does not fit inside the line !");
    if (said[LEADS_CROSS_OUTLINE])
        command_error("The cut entry/exit crosses the part outline !");
}

}  // namespace

void on_define_entry_point_activate(GtkMenuItem *, gpointer)
{
    // Made on the first use and kept for later ones.
    static VEventHandler *tool = make_edit_point_tool();
    if (!check_part() || !check_lines_selected())
        return;
    arm_tool(tool, entry_point_pick_cb, nullptr, nullptr);
}

void on_freeze_entry_point_activate(GtkMenuItem *, gpointer)
{
    if (!check_part() || current_part->selection.count == 0)
        return;
    // Lines with a single point or none have no choice of start to freeze.
    for (VPolyline *line : selected_lines())
        if (line->npts > 1)
            line->flags |= LINE_FROZEN_ENTRY;
    commit_undo_step(N_("Freeze"));
    show_selection_info();
    queue_canvas_redraw();
}

void on_release_entry_point_activate(GtkMenuItem *, gpointer)
{
    if (!check_part() || current_part->selection.count == 0)
        return;
    for (VPolyline *line : selected_lines())
        line->flags &= ~LINE_FROZEN_ENTRY;
    commit_undo_step(N_("Unfreeze"));
    show_selection_info();
    queue_canvas_redraw();
}

void on_add_cut_entry_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    GtkWidget *dialog = kept_dialog(&cut_entry_dialog, create_cut_entry_dialog);
    set_unit_labels(dialog, "Cannot find cut entry dialog widgets !\n", "unit1_label", "unit2_label", nullptr);
    int response = run_kept_dialog(dialog);
    // The part is checked again because the dialog has run since the selection check, and
    // apply_cut_leads reads current_part without testing it.
    if (response == GTK_RESPONSE_OK && current_part)
        apply_cut_leads(read_cut_entry_dialog(dialog));
    gtk_widget_hide(dialog);
    show_selection_info();
    queue_canvas_redraw();
}

void on_remove_cut_entry_activate(GtkMenuItem *, gpointer)
{
    if (!check_lines_selected())
        return;
    for (VPolyline *line : selected_lines())
        line->removeLeads();
    commit_undo_step(N_("Remove Cut Exit/Entry"));
    show_selection_info();
    queue_canvas_redraw();
}
