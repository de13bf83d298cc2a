// Align: the selected lines lined up on their common bounding box.
#include <cstring>

#include "callbacks.h"
#include "cam_part.h"
#include "edit_commands.h"
#include "geometry.h"
#include "intl.h"
#include "polyline.h"
#include "shell.h"

// Moves each selected line so that one edge or the centre of its bounding box meets that of the
// box around the whole selection. The menu handler takes the mode from the widget's name,
// align_selected_lines applies it, and the handler then commits one undo step for the whole move.
// The name is searched for a word such as "left", so a prefix or suffix does no harm; a null or
// unmatched name gives ALIGN_NONE.
align_mode align_mode_from_name(const char *name)
{
    if (!name)
        return ALIGN_NONE;
    static const struct {
        const char *word;
        align_mode mode;
    } words[] = {{"left", ALIGN_LEFT},     {"right", ALIGN_RIGHT},   {"center", ALIGN_CENTER},
                 {"top", ALIGN_TOP},       {"bottom", ALIGN_BOTTOM}, {"middle", ALIGN_MIDDLE}};
    for (const auto &w : words)
        if (strstr(name, w.word))
            return w.mode;
    return ALIGN_NONE;
}

void align_selected_lines(align_mode mode)
{
    point3d lo, hi;
    if (!current_part || !selection_box(lo, hi))
        return;
    col_list selection(current_part->selection);
    col_node *node = selection.first;
    // Lines without points are skipped, as they have no box to measure.
    for (int i = 0; i < selection.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        if (!line->points || line->npts <= 0)
            continue;
        point3d l0, l1;
        bounding_box(line->npts, line->points, l0, l1);
        double dx = 0, dy = 0;
        // With a selection box from x 10 to 50 and a line from 20 to 30, left gives dx -10, right
        // 20 and center 30 - 25 = 5. Top uses the larger y, so y grows upwards here.
        switch (mode) {
        case ALIGN_LEFT: dx = lo.x - l0.x; break;
        case ALIGN_RIGHT: dx = hi.x - l1.x; break;
        case ALIGN_CENTER: dx = (lo.x + hi.x) / 2 - (l0.x + l1.x) / 2; break;
        case ALIGN_TOP: dy = hi.y - l1.y; break;
        case ALIGN_BOTTOM: dy = lo.y - l0.y; break;
        case ALIGN_MIDDLE: dy = (lo.y + hi.y) / 2 - (l0.y + l1.y) / 2; break;
        case ALIGN_NONE: break;
        }
        line->transform(matrix4::translation(dx, dy));
    }
    selection.clear();
}

void on_align_left_activate(GtkMenuItem *menuitem, gpointer)
{
    if (!check_lines_selected())
        return;
    align_selected_lines(align_mode_from_name(menuitem ? gtk_widget_get_name(GTK_WIDGET(menuitem)) : nullptr));
    commit_undo_step(N_("Align"));
    queue_canvas_redraw();
}
