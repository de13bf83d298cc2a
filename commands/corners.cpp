// Corners: the chamfer and the arc corner at a clicked vertex.
#include <cmath>
#include <vector>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "edit_commands.h"
#include "intl.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// The sizes the armed tools use (mm), from the last accepted prompt.
double chamfer_distance = 0;
// Both sizes are handed to arm_tool by address, so a pick reads the value current at the click,
// and they must outlive the armed tools.
double arc_radius = 0;

// The line's points, to put back when a corner cannot be made.
class saved_points {
public:
    // Copies the points but only refers to the line, which must be non-null and outlive this
    // object.
    explicit saved_points(VPolyline *line) : line_(line), points_(line->points, line->points + line->npts) {}
    bool changed() const
    {
        // The count is compared first, which keeps the indexes below within both arrays.
        if (line_->npts != static_cast<int>(points_.size()))
            return true;
        for (int i = 0; i < line_->npts; ++i)
            if (line_->points[i].x != points_[i].x || line_->points[i].y != points_[i].y ||
                line_->points[i].z != points_[i].z)
                return true;
        return false;
    }
    void restore()
    {
        if (!changed())
            return;
        // The snapshot is taken while the old array still exists, and the attachments are
        // re-anchored once the new one is complete.
        line_->snapshotPoints();
        delete[] line_->points;
        line_->npts = static_cast<int>(points_.size());
        // Allocates at least one element, even when no points were saved.
        line_->points = new point3d[points_.size() > 0 ? points_.size() : 1];
        for (size_t i = 0; i < points_.size(); ++i)
            line_->points[i] = points_[i];
        line_->reanchorAttachments();
    }

private:
    VPolyline *line_;
    std::vector<point3d> points_;
};

bool distinct(const point3d &a, const point3d &b)
{
    return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) >= 1e-6;
}

// The two cut points d before and after vertex v.
bool chamfer_walks(const VPolyline *line, int v, double d, int &i1, point3d &p1, int &i2, point3d &p2)
{
    // The negative distance walks backwards. Cut points that coincide are refused, as they would
    // give a chamfer without length.
    return line->walk(v, -d, i1, p1) && line->walk(v, d, i2, p2) && distinct(p1, p2);
}

// The press of a corner tool on a line of more than two points.
VPolyline *corner_press(int button, void *line, int vertex, int previous)
{
    // Only the initial press counts: a non-zero previous button means the button was already held,
    // so dragging cannot cut again.
    if (button != 1 || previous != 0 || !pick_context_ok(line, vertex, 0, true))
        return nullptr;
    VPolyline *l = static_cast<VPolyline *>(line);
    return l->npts > 2 && vertex < l->npts ? l : nullptr;
}

// A corner next to the start of a closed line whose entry point is frozen
// cannot be reached by turning the start: said, not passed over in silence.
void say_if_frozen_start(const VPolyline *line, int v, double d)
{
    int i1 = 0, i2 = 0;
    point3d p1, p2;
    // Walks once more because the failed attempt gives no reason. The message appears only if the
    // line is closed, frozen and still too short on one side of the vertex.
    if (line->isClosed() && (line->flags & LINE_FROZEN_ENTRY) && !chamfer_walks(line, v, d, i1, p1, i2, p2))
        command_error("Cannot change the start of a line with a frozen entry point !");
}

bool ask_corner_size(const char *prompt, double &preference, double &armed, const char *invalid)
{
    // Ends the current tool before asking, so a cancelled or refused size leaves no corner tool
    // armed with the old one.
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected())
        return false;
    double size = 0;
    if (!ask_length(prompt, preference, &size))
        return false;
    if (!(size > 1e-6)) {
        command_error(invalid);
        return false;
    }
    // The preference fills the next prompt, while the armed value is what the picks read.
    preference = size;
    armed = size;
    return true;
}

}  // namespace

// Replaces vertex v with two points at distance d along the line on either side. For the points
// (0,0), (10,0), (10,10) with v = 1 and d = 2, the cuts fall at (8,0) and (10,2).
bool chamfer_corner(VPolyline *line, int v, double d)
{
    if (!line || !line->points || line->npts <= 2 || v < 0 || v >= line->npts || !(d > 1e-6))
        return false;
    int i1 = 0, i2 = 0;
    point3d p1, p2;
    bool ok = chamfer_walks(line, v, d, i1, p1, i2, p2);
    // Saved before recirculate can move the points, so that a failure can put them back.
    saved_points before(line);
    // On a closed line the walk may fail only because the vertex lies near the start, so the start
    // is turned and the walk tried again.
    if (!ok && line->isClosed()) {
        int shift = line->recirculate(-1);
        int n = line->npts;
        if (n > 0) {
            // The remainder can be negative in C++, hence the second step: v = 1, shift = -3 and n
            // = 8 give -2, then 6.
            v = ((v + shift) % n + n) % n;
            ok = chamfer_walks(line, v, d, i1, p1, i2, p2);
        }
    }
    if (!ok) {
        before.restore();
        return false;
    }
    point3d cut[2] = {p1, p2};
    line->snapshotPoints();
    line->splice(i1, i2, 2, cut);
    line->reanchorAttachments();
    // The new points sit just after i1, at i1 + 1 and i1 + 2.
    line->freezeRange(i1 + 1, i1 + 2);
    return true;
}

void chamfer_corner_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *user_data)
{
    VPolyline *l = corner_press(button, line, vertex, previous);
    if (l && user_data) {
        double d = *static_cast<double *>(user_data);
        // On failure the points have been restored, so the vertex index still fits the line for
        // the message.
        if (chamfer_corner(l, vertex, d))
            commit_undo_step(N_("Chanfer"));
        else
            say_if_frozen_start(l, vertex, d);
    }
    queue_canvas_redraw();
}

void arc_corner_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *user_data)
{
    VPolyline *l = corner_press(button, line, vertex, previous);
    if (l && user_data) {
        double r = *static_cast<double *>(user_data);
        saved_points before(l);
        l->roundCorner(vertex, r);
        // Comparing with the saved points tells whether a corner was made, so a click without
        // effect adds no undo step.
        if (before.changed())
            commit_undo_step(N_("Arc corner"));
        else
            say_if_frozen_start(l, vertex, r);
    }
    queue_canvas_redraw();
}

void on_chamfer_activate(GtkMenuItem *, gpointer)
{
    // Created on first use and reused for later activations.
    static VEventHandler *tool = make_edit_point_tool();
    // prefs is tested first because the call binds a reference to one of its fields.
    if (prefs && ask_corner_size(_("Chanfer Distance (%s) ?"), prefs->def_chanfer_dist, chamfer_distance,
                                 "Invalid chanfer distance !"))
        arm_tool(tool, chamfer_corner_pick_cb, &chamfer_distance, "chanfer_button");
}

void on_arc_activate(GtkMenuItem *, gpointer)
{
    static VEventHandler *tool = make_edit_point_tool();
    if (prefs && ask_corner_size(_("Arc radius (%s) ?"), prefs->def_arc_radius, arc_radius, "Invalid arc radius !"))
        arm_tool(tool, arc_corner_pick_cb, &arc_radius, "arc_button");
}
