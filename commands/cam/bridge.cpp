// Bridges between closed lines: two closed lines joined into one cutting
// contour at a clicked place, the two connecting passes one bridge
// thickness apart, the second line optionally moved to a separation first.
#include <cmath>
#include <vector>

#include "callbacks.h"
#include "cam_commands.h"
#include "cam_part.h"
#include "frame.h"
#include "geometry.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"

namespace {

// Only x and y count: a height difference between the two contours neither widens nor narrows the
// bridge.
double plane_distance2d(const point3d &p, const point3d &q)
{
    return std::hypot(p.x - q.x, p.y - q.y);
}

// from + (to - from) * t, every coordinate.
point3d towards(const point3d &from, const point3d &to, double t)
{
    return from + (to - from) * t;
}

}  // namespace

// Scales the whole vector from a to b, z included, by (separation - d) / d. With a at (0,0), b at
// (10,0) and separation 4 the factor is -0.6, so the move is (-6,0) and b lands at (4,0).
point3d bridge_move(const point3d &a, const point3d &b, double separation)
{
    point3d D = b - a;
    double d = std::hypot(D.x, D.y);
    // Coincident points give no direction to move in, and dividing by d would blow up.
    if (d > 1e-6 && separation >= 0)
        return D * ((separation - d) / d);
    return point3d(0, 0, 0);
}

std::vector<point3d> bridge_point_list(const VPolyline *A, const point3d &a, int iA, const VPolyline *B,
                                       const point3d &b, const point3d &m, double h, bridge_passes *passes)
{
    bridge_passes found;
    std::vector<point3d> out;
    const int nA = A->npts, nB = B->npts;
    out.reserve(static_cast<size_t>(nA + nB + 4));
    // A up to the bridge, stopping h before a.
    for (int i = 0; i < iA && i < nA; ++i)
        out.push_back(A->points[i]);
    // Vertices closer than h to a would lie inside the bridge's mouth, so they go before the exact
    // end point is placed.
    while (!out.empty() && plane_distance2d(out.back(), a) < h)
        out.pop_back();
    if (!out.empty()) {
        // The contour has to stop exactly h before a. With h = 2 and the last kept vertex 10 away,
        // t is 0.2 and the new point lies 2 from a; a vertex already at h serves as it is.
        double F = plane_distance2d(out.back(), a);
        if (F > h)
            out.push_back(towards(a, out.back(), h / F));
    }
    // Across to B, h past b, and round B.
    const size_t b_start = out.size();
    // The last point of A written so far. When nothing of A remains before a this is -1, which
    // bridge_fits refuses.
    found.leave_a = static_cast<int>(b_start) - 1;
    int G = nB - 1;
    if (nB < 2) {
        G = 0;
    } else {
        // Finds the first vertex of B at least h from b; B starts at the end of the segment
        // holding b, so its points run away from b. If none qualifies, G stays at the last vertex.
        for (int k = 0; k <= nB - 2; ++k)
            if (plane_distance2d(B->points[k], b) >= h) {
                G = k;
                break;
            }
    }
    if (G < nB && nB > 0) {
        // Distances on B are measured where B lies now, and m is added only as a point is written.
        // Testing moved points against the unmoved b would give wrong lengths.
        double J = plane_distance2d(b, B->points[G]);
        if (J > h)
            out.push_back(towards(b, B->points[G], h / J) + m);
    }
    for (int k = G; k < nB; ++k)
        out.push_back(B->points[k] + m);
    // Back to b, stopping h before it.
    while (out.size() > b_start && plane_distance2d(out.back() - m, b) < h)
        out.pop_back();
    if (out.size() > b_start) {
        point3d last = out.back() - m;
        double P = plane_distance2d(last, b);
        if (P > h)
            out.push_back(towards(b, last, h / P) + m);
        // Set only when some point of B survived the trimming; otherwise both indexes stay -1 and
        // the bridge counts as incomplete.
        found.enter_b = static_cast<int>(b_start);
        found.leave_b = static_cast<int>(out.size()) - 1;
    }
    const size_t a_again = out.size();
    // Across to A, h past a, and the rest of A.
    int i = iA;
    // Mirrors the trimming before a: vertices after a that lie within h are skipped, but the last
    // vertex of A is kept in any case.
    while (i < nA - 1 && plane_distance2d(A->points[i], a) < h)
        ++i;
    if (i >= 0 && i < nA) {
        double U = plane_distance2d(a, A->points[i]);
        if (U > h)
            out.push_back(towards(a, A->points[i], h / U));
        for (int k = i; k < nA; ++k)
            out.push_back(A->points[k]);
    }
    if (out.size() > a_again)
        found.enter_a = static_cast<int>(a_again);
    if (passes)
        *passes = found;
    return out;
}

bool bridge_fits(const VPolyline *A, const VPolyline *B, const point3d &m, const std::vector<point3d> &joined,
                 const bridge_passes &passes, double thickness)
{
    // Must come first, since the four indexes are used on joined below and -1 marks a missing
    // pass.
    if (passes.leave_a < 0 || passes.enter_b < 0 || passes.leave_b < 0 || passes.enter_a < 0 || !A->points ||
        !B->points)
        return false;
    // A thickness of 5 gives a tolerance of 0.5, so passes 4.5 apart are still accepted.
    const double tolerance = thickness / 10;
    std::vector<point3d> moved_b(B->points, B->points + B->npts);
    for (point3d &p : moved_b)
        p += m;
    const point3d pass1[2] = {joined[passes.leave_a], joined[passes.enter_b]};
    const point3d pass2[2] = {joined[passes.leave_b], joined[passes.enter_a]};
    // The passes start and end on the contours ...
    if (distance_to_polygon_edges(pass1[0], A->npts, A->points) > tolerance ||
        distance_to_polygon_edges(pass2[1], A->npts, A->points) > tolerance ||
        distance_to_polygon_edges(pass1[1], B->npts, moved_b.data()) > tolerance ||
        distance_to_polygon_edges(pass2[0], B->npts, moved_b.data()) > tolerance)
        return false;
    // ... run outside both ...
    for (const point3d *pass : {pass1, pass2})
        if (!chain_on_side(2, pass, A->npts, A->points, false, tolerance) ||
            !chain_on_side(2, pass, B->npts, moved_b.data(), false, tolerance))
            return false;
    // ... and keep the bridge's width between them.
    point3d x;
    // Crossing passes need their own test: their end points can be far apart while the passes
    // themselves meet.
    if (segment_intersection(pass1[0], pass1[1], pass2[0], pass2[1], x))
        return false;
    // Two segments that do not cross are closest at an end point of one of them, so the four
    // end-to-segment distances give the true gap.
    double apart = HUGE_VAL;
    for (int k = 0; k < 2; ++k) {
        apart = std::min(apart, distance_to_polygon_edges(pass1[k], 2, pass2));
        apart = std::min(apart, distance_to_polygon_edges(pass2[k], 2, pass1));
    }
    return apart >= thickness - tolerance;
}

namespace {

// The last answers, in millimetres, kept between uses of the command; join_at reads them at each
// click.
double bridge_separation = 0;
double bridge_thickness = 0;

// The tool's user data. It does not own the lines, and a and b are null while no bridge is armed.
struct armed_bridge {
    VPolyline *a = nullptr;
    VPolyline *b = nullptr;
    bool turn_ccw = false;  // both closed: each turned counter-clockwise at the click
} bridge_lines;

// The pick callback asks this before it reads either line, because the pointers were stored when
// the tool was armed and the part may have changed since.
bool part_line(VPolyline *l)
{
    return current_part && l && (current_part->isBaseLine(l) || current_part->isAuxLine(l));
}

bool frozen(const VPolyline *l)
{
    return (l->flags & LINE_FROZEN_ENTRY) != 0;
}

// Forgets the lines as well as the tool. The callback's armed pointer refers to this same struct,
// so its fields are null afterwards; the callback copies A and B out first.
void end_bridge()
{
    bridge_lines = armed_bridge();
    disarm_tool();
}

// Turns and starts A and B for the bridge at the click (as the joining
// does) and gives the joined contour's points, the move m of B and the
// passes.
std::vector<point3d> join_at(VPolyline *A, VPolyline *B, const point3d &click, bool turn_ccw, point3d &m,
                             bridge_passes *passes)
{
    point3d a, b;
    int iA = -1, iB = -1;
    A->nearestPoint(click, a, &iA);
    B->nearestPoint(click, b, &iB);
    // With both contours running the same way round, the two passes run in opposite directions.
    // Reversing renumbers the vertices, so the nearest points are looked up again.
    if (turn_ccw) {
        for (VPolyline *l : {A, B})
            if (signed_area(l->npts, l->points) < 0) {
                l->snapshotPoints();
                l->reverse();
                l->reanchorAttachments();
            }
        A->nearestPoint(click, a, &iA);
        B->nearestPoint(click, b, &iB);
    }
    if (!B->isClosed()) {
        B->removeLeads();
        B->flags |= LINE_CLOSED_BITS;
    }
    // Starts B at the end of the clicked segment, the order bridge_point_list expects; b and its
    // index are then stale and are found again.
    B->recirculate(iB);
    B->nearestPoint(click, b, &iB);
    // Index 0 would leave no points of A before a, so leave_a would be -1 and the bridge refused.
    // Restarting the closed line elsewhere puts part of it in front of a.
    if (iA == 0 && A->isClosed()) {
        A->recirculate(A->npts - 2);
        A->nearestPoint(click, a, &iA);
    }
    m = bridge_move(a, b, bridge_separation);
    // Half the thickness goes to each side of the click: a thickness of 6 trims 3 before and 3
    // after a and b.
    return bridge_point_list(A, a, iA, B, b, m, bridge_thickness / 2, passes);
}

void join_bridge_pick_cb(int button, int, point3d *point, void *, int, int, void *user_data)
{
    auto *armed = static_cast<armed_bridge *>(user_data);
    if (button > 1) {
        end_bridge();
        return;
    }
    if (button != 1 || !point || !armed || !current_model)
        return;
    VPolyline *A = armed->a, *B = armed->b;
    if (!part_line(A) || !part_line(B) || A == B || !A->countsAsClosed() || !B->countsAsClosed() || A->npts < 1 ||
        B->npts < 1) {
        end_bridge();
        return;
    }
    if (frozen(A) || frozen(B)) {
        command_error("Cannot join lines with a frozen entry point !");
        end_bridge();
        return;
    }
    point3d a, b;
    int iA = -1, iB = -1;
    // A click more than 50 from either line is ignored and the tool stays armed for another try.
    if (A->nearestPoint(*point, a, &iA) > 50 || B->nearestPoint(*point, b, &iB) > 50)
        return;
    // The bridge is made on copies first: one that would cut into a line or
    // narrow below its thickness is refused and nothing changes.
    {
        // join_at turns, restarts and may strip leads from the lines it gets, so the trial needs
        // copies. A refusal returns without ending the tool, and the user can click elsewhere.
        VPolyline a_copy(0, 0, nullptr), b_copy(0, 0, nullptr);
        a_copy = *A;
        b_copy = *B;
        point3d m;
        bridge_passes passes;
        std::vector<point3d> joined = join_at(&a_copy, &b_copy, *point, armed->turn_ccw, m, &passes);
        if (!bridge_fits(&a_copy, &b_copy, m, joined, passes, bridge_thickness)) {
            command_error("The bridge would cut into the lines here !");
            return;
        }
    }
    point3d m;
    std::vector<point3d> joined_points = join_at(A, B, *point, armed->turn_ccw, m, nullptr);
    auto *joined = new VPolyline(A->layer, static_cast<int>(joined_points.size()), joined_points.data());
    // The joined contour closes only if A is truly closed, and it is cut with A's tool; B's flags
    // and tool are not carried over.
    joined->flags &= ~(LINE_CLOSED_BITS | LINE_TOOL_MASK);
    if (A->isClosed())
        joined->flags |= LINE_CLOSED_BITS;
    joined->flags |= A->tool();

    col_list all;
    current_part->allLines(all);
    const matrix4 move = matrix4::translation(m.x, m.y, m.z);
    col_node *node = all.first;
    for (int i = 0; i < all.count; ++i, node = node->next) {
        auto *l = static_cast<VPolyline *>(node->data);
        // Lines not outside B, such as its holes, travel with it. B's own points were never moved,
        // so the test still uses its old place; it must run before B is deleted.
        if (l != A && l != B && l->npts > 0 && !l->isOutside(B))
            l->transform(move);
    }
    // Deletion works on the selection, so the selection is set to exactly A and B. Everything
    // needed from them has been copied into joined by now.
    current_part->selection.clear();
    current_part->selection.append(A);
    current_part->selection.append(B);
    current_part->deleteSelectedLines();
    current_part->base_spart->lines.append(joined);
    current_part->base_spart->markLargestOutline();
    pending_transform_move = m;
    end_bridge();
    commit_undo_step(N_("Join w/ Bridge"));
    queue_canvas_redraw();
}

}  // namespace

void on_join_bridge_activate(GtkMenuItem *, gpointer)
{
    static VPointerEventHandler tool;
    if (!current_part || !current_part->base_spart || current_part->selection.count != 2) {
        command_error("Must selected two lines.");
        return;
    }
    auto *L0 = static_cast<VPolyline *>(current_part->selection.first->data);
    auto *L1 = static_cast<VPolyline *>(current_part->selection.first->next->data);
    // One of the two may have 2 points or fewer, but not both.
    if (!L0->countsAsClosed() || !L1->countsAsClosed() || (L0->npts <= 2 && L1->npts <= 2)) {
        command_error("Both lines must be [f]closed !");
        return;
    }
    if (frozen(L0) || frozen(L1)) {
        command_error("Cannot join lines with a frozen entry point !");
        return;
    }
    armed_bridge armed;
    // A decides whether the result is closed, so a line that is only forced closed becomes A and
    // the truly closed one is entered as B.
    if (L0->isClosed() != L1->isClosed()) {
        armed.a = L0->isClosed() ? L1 : L0;
        armed.b = L0->isClosed() ? L0 : L1;
    } else if (L0->isClosed()) {
        // Of two closed lines the larger becomes A and stays put while the smaller moves: areas
        // 400 and 900 make the second one A. Equal areas keep the selection order.
        double s0 = std::fabs(signed_area(L0->npts, L0->points));
        double s1 = std::fabs(signed_area(L1->npts, L1->points));
        armed.a = s1 > s0 ? L1 : L0;
        armed.b = s1 > s0 ? L0 : L1;
        armed.turn_ccw = true;
    } else {
        armed.a = L0;
        armed.b = L1;
    }
    double separation = 0, thickness = 0;
    if (!ask_length(_("Part Separation (Tool Radius / Negative = don't move) ?"), bridge_separation, &separation))
        return;
    bridge_separation = separation;
    if (!ask_length(_("Bridge Thickness ?"), bridge_thickness, &thickness))
        return;
    bridge_thickness = thickness;
    // Written as a negation so that a NaN is turned away too.
    if (!(thickness > 0))
        return;
    // Stored only after both prompts are answered. The tool keeps the address passed below, so it
    // must be the file-level struct and not the local one.
    bridge_lines = armed;
    arm_tool(&tool, join_bridge_pick_cb, &bridge_lines, nullptr);
}
