/*
 * Nests copies of a part's base size pair by pair: as a mask beside one part, as a nested pair in
 * the parts of a model, or as a new part of 2^n placed copies. A pair step gives two transforms
 * and a merged outline; the merged outline feeds the next step, while the transforms are kept and
 * multiplied later to place copies of the lines. The menu handlers first check that there is
 * something to work on, and bring the undo state and the buttons up to date after a change.
 */
#include "consumption_masks.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_frame.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prompts.h"
#include "shell.h"
#include "undo.h"
#include "undo_clipboard.h"

namespace {

VPolyline *copy_of(const VPolyline *line)
{
    VPolyline *copy = new VPolyline(0, 0, nullptr);
    *copy = *line;
    return copy;
}

void info(const char *text)
{
    show_message(text, 1);
}

// The checks Consumption Mask and Nesting Pattern share; the base size
// when they pass.
VScaledPart *checked_base()
{
    if (!current_model || !current_part) {
        info(_("No part selected !"));
        return nullptr;
    }
    VScaledPart *base = current_part->base_spart;
    if (!base || base->area() == 0) {
        info(_("This part is empty or is malformed !"));
        return nullptr;
    }
    return base;
}

}  // namespace

VPolyline *nest_pair_step(VPolyline *outline, matrix4 &first, matrix4 &second)
{
    return outline ? outline->nestPair(first, second) : nullptr;
}

// All Consumption Masks and Nesting Pattern call through this pointer; the single mask calls
// pairNestedOutline directly.
pair_step_function menu_pair_step = nest_pair_step;

bool pair_nest_size(VScaledPart *size, pair_step_function step)
{
    if (!size)
        return false;
    // The mask is calculated from the lines as they stand, before they are doubled and moved. It
    // joins them only after the loop, so neither transform is applied to it.
    VPolyline *mask = size->pairNestedOutline();
    VPolyline *outline = size->markLargestOutline();
    matrix4 first, second;
    VPolyline *merged = outline ? step(outline, first, second) : nullptr;
    if (!merged) {
        delete mask;
        return false;
    }
    // Only the two matrices are needed from here on.
    delete merged;
    // The loop walks this list of the old lines because size->lines grows with each copy. A size
    // of 3 lines ends with 6, or 7 with the mask.
    col_list before(size->lines);
    col_node *node = before.first;
    for (int i = 0; i < before.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // The copy is taken before the line itself moves; otherwise first would be applied on top
        // of second.
        VPolyline *copy = copy_of(line);
        copy->transform(first);
        size->lines.append(copy);
        size->markLargestOutline();
        line->transform(second);
    }
    before.clear();
    // Without a mask the pair still stands and the answer is true.
    if (mask) {
        size->lines.append(mask);
        size->markLargestOutline();
    }
    return true;
}

bool nesting_pair_steps(VPolyline *outline, int n, std::vector<pair_placement> &steps, pair_step_function step)
{
    steps.clear();
    VPolyline *previous = nullptr;  // the last merged outline, owned here
    VPolyline *nest = outline;
    for (int k = 1; k <= n && nest; ++k) {
        pair_placement placement;
        VPolyline *merged = step(nest, placement.first, placement.second);
        // The step has just read this outline, so it can go only now. In the first round previous
        // is null, which keeps the caller's outline from being deleted.
        delete previous;
        previous = merged;
        nest = merged;
        if (merged)
            steps.push_back(placement);
    }
    delete previous;
    // A failed step ends the loop early and leaves fewer than n placements.
    if (static_cast<int>(steps.size()) != n) {
        steps.clear();
        return false;
    }
    return true;
}

matrix4 nesting_copy_transform(const std::vector<pair_placement> &steps, unsigned long i)
{
    matrix4 t = matrix4::identity();
    for (size_t k = 0; k < steps.size(); ++k) {
        // Bit k of i chooses the placement: with three steps, i = 5 (binary 101) takes second,
        // first, second.
        const matrix4 &m = (i >> k) & 1 ? steps[k].second : steps[k].first;
        // The middle argument receives the product, so t is extended in place. Later steps
        // multiply on the right, as they place outlines already merged by the earlier ones.
        matrix4_multiply(t, t, m);
    }
    return t;
}

VCAMPart *make_nesting_part(VCAMPart *source, const std::vector<pair_placement> &steps)
{
    // The shift below is defined only for fewer steps than unsigned long has bits.
    if (!source || !source->base_spart || steps.size() >= 8 * sizeof(unsigned long))
        return nullptr;
    VCAMPart *part = VCAMPart::newPart();
    VScaledPart *target = part->base_spart;
    const col_list &lines = source->base_spart->lines;
    unsigned long copies = 1ul << steps.size();
    for (unsigned long i = 0; i < copies; ++i) {
        matrix4 t = nesting_copy_transform(steps, i);
        col_node *node = lines.first;
        for (int j = 0; j < lines.count; ++j, node = node->next) {
            VPolyline *copy = copy_of(static_cast<VPolyline *>(node->data));
            copy->transform(t);
            target->lines.append(copy);
            target->markLargestOutline();
        }
    }
    const char *name = source->part && source->part->name ? source->part->name : "";
    std::string full = std::string("nesting of ") + name;
    // The name is released with free, so its replacement comes from strdup and not from new.
    free(part->part->name);
    part->part->name = strdup(full.c_str());
    part->moveToOrigin();
    return part;
}

void on_consumption_mask_activate(GtkMenuItem *, gpointer)
{
    VScaledPart *base = checked_base();
    if (!base)
        return;
    VPolyline *mask = base->pairNestedOutline();
    if (!mask) {
        info(_("Error calculating consumption mask !"));
        return;
    }
    current_part->selection.clear();
    // The mask joins the aux lines and leaves the base size as it was; the selection holds the
    // same object, not a copy.
    current_part->aux_lines.append(mask);
    current_part->selection.append(mask);
    commit_undo_step(N_("Consumption mask"));
    queue_canvas_redraw();
    sync_line_buttons();
    show_selection_info();
}

void on_all_consumption_masks_activate(GtkMenuItem *, gpointer)
{
    if (!current_model || current_model->cam_parts.count == 0) {
        info(_("Model is empty !"));
        return;
    }
    if (current_part)
        current_part->selection.clear();
    bool changed = false;
    col_node *node = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next) {
        VCAMPart *part = static_cast<VCAMPart *>(node->data);
        if (part->base_spart && pair_nest_size(part->base_spart, menu_pair_step))
            changed = true;
    }
    if (changed) {
        // Every part changed: an undo of the current part alone would
        // give back a mixed model.
        current_model->modified = true;
        restart_undo_history();
    }
    queue_canvas_redraw();
    sync_line_buttons();
    show_selection_info();
}

void on_nesting_pattern_activate(GtkMenuItem *, gpointer)
{
    VScaledPart *base = checked_base();
    if (!base)
        return;
    const char *answer = ask_value(_("Number of nesting steps (copies = 2^n) ?"), "5");
    if (!answer)
        return;
    double value = atof(answer);
    // Text without a number reads as 0 and is refused here; the negated test also refuses NaN.
    if (!(value >= 1))
        return;
    // The limit is compared as a double before the cast, so a huge answer cannot overflow the int:
    // 3.7 gives 3 and 50 gives 10.
    int n = value >= max_nesting_steps ? max_nesting_steps : static_cast<int>(value);
    VPolyline *outline = base->markLargestOutline();
    if (!outline)
        return;
    std::vector<pair_placement> steps;
    if (!nesting_pair_steps(outline, n, steps, menu_pair_step)) {
        info(_("Error calculating nesting pattern !"));
        return;
    }
    VCAMPart *pattern = make_nesting_part(current_part, steps);
    if (!pattern)
        return;
    current_model->addPart(pattern);
    clear_undo_list();
    add_part_button(pattern);
    // Selecting the new part restarts the undo history on it (one unnamed
    // snapshot): a second one would only offer an Undo that does nothing.
    select_part(pattern);
    update_undo_redo_widgets();
}
