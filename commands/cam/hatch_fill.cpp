// Hatching and fills: straight rows, one zig-zag line, copies of a
// clipboard curve and a grid of a clipboard pattern inside the selected
// closed lines.  Distances are typed in the user's length unit.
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

// Fills the selected closed lines with straight rows, a zig-zag line, copies of a curve or a grid
// of a pattern. A command first checks the part and the selection, then asks for its distances,
// which arrive in millimetres. Next it collects the closed lines and lets the size check refuse a
// distance that would give too many rows or copies. The new lines of all outlines gather in one
// list, which add_results moves into the base as a single undo step.
bool hatch_size_ok(const std::vector<VPolyline *> &lines, double horizontal, double vertical, hatch_kind kind)
{
    for (VPolyline *l : lines) {
        if (!l->isClosed() || l->npts <= 0)
            continue;
        point3d lo, hi;
        bounding_box(l->npts, l->points, lo, hi);
        double w = hi.x - lo.x, h = hi.y - lo.y;
        double count = 0;
        // Spacings of 10 and 20 over a 100 x 40 box count as (100/10 + 1) * (40/20 + 1) = 33
        // copies, held against the same limit as rows.
        if (kind == HATCH_GRID) {
            if (!(horizontal > 1e-6) || !(vertical > 1e-6))
                continue;
            count = (w / horizontal + 1) * (h / vertical + 1);
        } else {
            if (!(horizontal > 1e-6))
                continue;
            // Rows stack over the height of the box, while curve copies are counted over its
            // diagonal, the longest extent it has. A box 30 wide and 40 high at distance 0.5
            // counts 81 rows or 101 curve copies.
            count = (kind == HATCH_ROWS ? h : std::hypot(w, h)) / horizontal + 1;
        }
        // Written as a negated comparison so that a count that is not a number is refused too. The
        // limit holds for each line by itself, not for their sum.
        if (!(count <= MAX_HATCH_ROWS))
            return false;
    }
    return true;
}

namespace {

std::vector<VPolyline *> selected_closed_lines()
{
    std::vector<VPolyline *> out;
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next) {
        auto *l = static_cast<VPolyline *>(node->data);
        if (l->isClosed())
            out.push_back(l);
    }
    return out;
}

// Must pass before the rest of a command runs: the helpers here use current_part and its
// base_spart without testing them again.
bool hatch_frame()
{
    if (!current_model || !current_part || !current_part->base_spart) {
        command_error("No part selected !");
        return false;
    }
    return check_lines_selected();
}

// The result lines join the base and become the selection.
void add_results(col_list &results, const char *label)
{
    current_part->selection.clear();
    col_node *node = results.first;
    for (int i = 0; i < results.count; ++i, node = node->next) {
        auto *l = static_cast<VPolyline *>(node->data);
        current_part->base_spart->lines.append(l);
        current_part->base_spart->markLargestOutline();
        current_part->selection.append(l);
    }
    // Empties only the temporary list; its lines now live in the base.
    results.clear();
    commit_undo_step(label);
    show_selection_info();
    queue_canvas_redraw();
}

// A distance in the user's unit (initial in the same unit), as millimetres.
bool ask_distance(const char *prompt, double initial, double *out_mm)
{
    // With a unit factor of 25.4, an initial value of 1 is handed on as 25.4 mm.
    return ask_length(prompt, initial * length_unit_factor(), out_mm);
}

}  // namespace

void on_hatch_activate(GtkMenuItem *, gpointer)
{
    if (!hatch_frame())
        return;
    double d = 0;
    if (!ask_distance(_("Hatch Distance ?"), 1, &d))
        return;
    std::vector<VPolyline *> lines = selected_closed_lines();
    if (!hatch_size_ok(lines, d, d, HATCH_ROWS)) {
        command_error("Hatch distance too small !");
        return;
    }
    col_list results, one;
    for (VPolyline *l : lines)
        results.appendList(&l->hatch(one, d));
    add_results(results, N_("Hatch"));
}

void on_single_line_hatch_activate(GtkMenuItem *, gpointer)
{
    if (!hatch_frame())
        return;
    double d = 0;
    if (!ask_distance(_("Hatch Distance ?"), 1, &d))
        return;
    std::vector<VPolyline *> lines = selected_closed_lines();
    if (!hatch_size_ok(lines, d, d, HATCH_ROWS)) {
        command_error("Hatch distance too small !");
        return;
    }
    col_list results;
    for (VPolyline *l : lines)
        if (VPolyline *zigzag = l->hatchSingleLine(d))
            results.append(zigzag);
    add_results(results, N_("SL Hatch"));
}

void on_curved_hatch_activate(GtkMenuItem *, gpointer)
{
    if (!hatch_frame())
        return;
    if (clipboard.count != 1) {
        command_error("Clipboard doesn't contain an valid hatch curve !");
        return;
    }
    double d = 0;
    if (!ask_distance(_("Hatch Distance ?"), 1, &d))
        return;
    // Tested again because the clipboard may have changed while the prompt was open, and its first
    // entry is read below.
    if (clipboard.count != 1)
        return;
    std::vector<VPolyline *> lines = selected_closed_lines();
    if (!hatch_size_ok(lines, d, d, HATCH_CURVED)) {
        command_error("Hatch distance too small !");
        return;
    }
    auto *curve = static_cast<VPolyline *>(clipboard.first->data);
    col_list results, one;
    for (VPolyline *l : lines)
        results.appendList(&l->hatchCurved(one, d, curve));
    add_results(results, N_("Curved Hatch"));
}

void on_fill_activate(GtkMenuItem *, gpointer)
{
    if (!hatch_frame())
        return;
    col_list pattern(clipboard);
    if (pattern.count == 0) {
        command_error("Clipboard is empty: Fill pattern not defined.");
        return;
    }
    double h = 0, v = 0;
    // The first answer is the default for the second. It is already in millimetres, so it is
    // divided by the unit factor that ask_distance multiplies in again.
    if (!ask_distance(_("Pattern horizontal spacing ?"), 1, &h) ||
        !ask_distance(_("Pattern vertical spacing ?"), h / length_unit_factor(), &v))
        return;
    std::vector<VPolyline *> lines = selected_closed_lines();
    if (!hatch_size_ok(lines, h, v, HATCH_GRID)) {
        command_error("Pattern spacing too small !");
        return;
    }
    col_list results, one;
    for (VPolyline *l : lines)
        results.appendList(&l->fillPattern(one, h, v, pattern));
    add_results(results, N_("Fill"));
}
