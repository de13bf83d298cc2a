// The commands that arm the point-moving, move, rotate, scale, mirror and
// ruler tools from the menus, the toolbars and the keys.  Each tool object
// is made once and kept (never freed) for the whole run.
//
// The handlers are weak definitions: the editing command module may bring
// its own form of a handler (with further checks), which then takes the
// place of the one here.
#include <gtk/gtk.h>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "intl.h"
#include "shell.h"
#include "tool_commands.h"
#include "tools_measure.h"
#include "tools_transform.h"

#define WEAK_HANDLER __attribute__((weak))

namespace {

void redraw_canvas()
{
    if (canvas_widget)
        gtk_widget_queue_draw(canvas_widget);
}

bool lines_selected()
{
    if (current_part && current_part->selection.count > 0)
        return true;
    set_current_handler(nullptr, nullptr, false);
    show_message(_("No lines selected !"), 0);
    return false;
}

bool part_selected()
{
    if (current_part)
        return true;
    set_current_handler(nullptr, nullptr, false);
    show_message(_("No part selected !"), 0);
    return false;
}

}  // namespace

VMovePointEventHandler &edit_point_tool()
{
    static VMovePointEventHandler *tool = new VMovePointEventHandler;
    return *tool;
}

VMoveLineEventHandler &move_line_tool()
{
    static VMoveLineEventHandler *tool = new VMoveLineEventHandler;
    return *tool;
}

VRotateLineEventHandler &rotate_line_tool()
{
    static VRotateLineEventHandler *tool = new VRotateLineEventHandler;
    return *tool;
}

VScaleLineEventHandler &scale_line_tool()
{
    static VScaleLineEventHandler *tool = new VScaleLineEventHandler;
    return *tool;
}

VMirrorEventHandler &mirror_tool()
{
    static VMirrorEventHandler *tool = new VMirrorEventHandler;
    return *tool;
}

VRulerEventHandler &ruler_tool()
{
    static VRulerEventHandler *tool = new VRulerEventHandler;
    return *tool;
}

WEAK_HANDLER void on_edit_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!lines_selected())
        return;
    VMovePointEventHandler &tool = edit_point_tool();
    tool.pick_callback = nullptr;
    tool.user_data = nullptr;
    tool.influence = 30;
    set_current_handler(&tool, "edit_points_button", false);
    redraw_canvas();
}

WEAK_HANDLER void on_move_line_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!lines_selected())
        return;
    set_current_handler(&move_line_tool(), "move_line_button", false);
    redraw_canvas();
}

WEAK_HANDLER void on_rotate_line_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!lines_selected())
        return;
    set_current_handler(&rotate_line_tool(), "rotate_line_button", false);
    redraw_canvas();
}

WEAK_HANDLER void on_scale_line_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!lines_selected())
        return;
    set_current_handler(&scale_line_tool(), "scale_line_button", false);
    redraw_canvas();
}

WEAK_HANDLER void on_mirror_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!part_selected())
        return;
    set_current_handler(&mirror_tool(), "mirror_button", false);
    redraw_canvas();
}

WEAK_HANDLER void on_measures_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!part_selected())
        return;
    current_part->selection.clear();
    set_current_handler(&ruler_tool(), "ruler_button", false);
    redraw_canvas();
}
