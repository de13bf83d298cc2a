// The tool makers of the editing commands; see command_tools.h.
#include "command_tools.h"

#include "canvas_events.h"
#include "intl.h"
#include "shell.h"

VEventHandler *make_edit_point_tool()
{
    return nullptr;
}

VEventHandler *make_move_point_tool()
{
    return nullptr;
}

void set_move_point_influence(VEventHandler *, double)
{
}

int *move_point_picked_vertex(VEventHandler *)
{
    return nullptr;
}

VEventHandler *make_edit_line_tool()
{
    return nullptr;
}

VEventHandler *make_ruler_tool()
{
    return nullptr;
}

VEventHandler *make_move_line_tool()
{
    return nullptr;
}

VEventHandler *make_rotate_line_tool()
{
    return nullptr;
}

VEventHandler *make_scale_line_tool()
{
    return nullptr;
}

VEventHandler *make_mirror_tool()
{
    return nullptr;
}

bool arm_command_tool(VEventHandler *tool, pick_callback callback, void *user_data, const char *button_name)
{
    if (!tool) {
        set_current_handler(nullptr, nullptr, false);
        show_message(_("Not available yet !"), 1);
        return false;
    }
    arm_tool(tool, callback, user_data, button_name);
    return true;
}
