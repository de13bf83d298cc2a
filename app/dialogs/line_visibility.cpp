// View > Show / Hide Lines, Show All and Hide Selection.
#include "line_visibility.h"

#include <cstdlib>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "current_part_ops.h"
#include "dialog_support.h"
#include "frame.h"
#include "interface.h"
#include "polyline.h"
#include "shell.h"
#include "support.h"

// Lets the user choose by fourteen check buttons which kinds of lines are visible, and hides or
// shows lines directly. The choice lives in visibility_mask, one bit per button: opening the
// dialog loads the buttons from it, and Apply writes it back and applies it to the current part.
// The dialog is created on first use and then only hidden, so its pointer stays valid for later
// calls.
GtkWidget *vis_dialog = nullptr;

// The position in this table is the bit number in the mask, so the order matters. It differs from
// the digits in the names: qual_6 is bit 5 and tool_0 is bit 6.
const char *const visibility_toggle_names[14] = {"qual_0", "qual_1", "qual_2", "qual_3", "qual_4",
                                                 "qual_6", "tool_0", "tool_1", "tool_2", "tool_3",
                                                 "tool_4", "tool_5", "aux_lines", "part_lines"};

namespace {

// The fourteen check buttons, bit order, or the end of the program.
void find_toggles(GtkWidget *toggles[14])
{
    bool missing = false;
    for (int bit = 0; bit < 14; ++bit) {
        toggles[bit] = lookup_widget(vis_dialog, visibility_toggle_names[bit]);
        missing = missing || !toggles[bit];
    }
    if (missing) {
        log_printf("Cannot find vis dialog widgets !\n");
        exit(1);
    }
}

}  // namespace

void on_show_hide_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!vis_dialog)
        vis_dialog = create_vis_dialog();
    GtkWidget *toggles[14];
    find_toggles(toggles);
    // Loading from the mask each time discards ticks that were changed but never applied.
    for (int bit = 0; bit < 14; ++bit)
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggles[bit]), (visibility_mask >> bit) & 1);
    present_dialog(vis_dialog);
}

void on_vis_dialog_apply_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!vis_dialog)
        return;
    GtkWidget *toggles[14];
    find_toggles(toggles);
    // With only qual_0 and part_lines ticked, bits 0 and 13 give 1 + 8192 = 8193.
    int mask = 0;
    for (int bit = 0; bit < 14; ++bit)
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[bit])))
            mask |= 1 << bit;
    visibility_mask = mask;
    if (current_part) {
        // The selection and the current tool are dropped first, so neither keeps hold of lines the
        // new mask may hide.
        current_part->selection.clear();
        set_current_handler(nullptr, nullptr, false);
        apply_visibility_mask(visibility_mask);
    }
    queue_canvas_redraw();
}

void on_vis_dialog_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    on_vis_dialog_apply_button_clicked(button, user_data);
    if (vis_dialog)
        gtk_widget_hide(vis_dialog);
}

void on_show_all_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // All fourteen bits set. The mask is stored even without a part, so the dialog will show every
    // button ticked.
    visibility_mask = 0x3FFF;
    if (current_part)
        apply_visibility_mask(visibility_mask);
    queue_canvas_redraw();
}

void on_hide_selection_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_part)
        return;
    // Hides the lines themselves and leaves visibility_mask alone. The list is cleared only after
    // the walk, which still needs its nodes.
    col_node *node = current_part->selection.first;
    for (int i = 0; i < current_part->selection.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->visible = 0;
    current_part->selection.clear();
    queue_canvas_redraw();
}
