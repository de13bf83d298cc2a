// The tool makers of the editing commands; see command_tools.h.
#include "command_tools.h"

#include "shell.h"
#include "tools_edit.h"
#include "tools_measure.h"
#include "tools_transform.h"

// Creates the canvas tools behind the base type VEventHandler, so commands can arm them without
// including the concrete tool headers. Each maker returns a new object that the caller owns.
VEventHandler *make_edit_point_tool()
{
    return new VEditPointEventHandler;
}

VEventHandler *make_move_point_tool()
{
    return new VMovePointEventHandler;
}

// Does nothing for null or for another kind of tool, because the cast then yields null.
void set_move_point_influence(VEventHandler *tool, double length)
{
    if (auto *move = dynamic_cast<VMovePointEventHandler *>(tool))
        move->influence = length;
}

// The pointer leads into the tool itself, so writing through it changes the picked vertex, and it
// is valid only while the tool exists.
int *move_point_picked_vertex(VEventHandler *tool)
{
    auto *edit = dynamic_cast<VEditPointEventHandler *>(tool);
    return edit ? &edit->vertex_index : nullptr;
}

VEventHandler *make_edit_line_tool()
{
    return new VEditLineEventHandler;
}

VEventHandler *make_ruler_tool()
{
    return new VRulerEventHandler;
}

VEventHandler *make_move_line_tool()
{
    return new VMoveLineEventHandler;
}

VEventHandler *make_rotate_line_tool()
{
    return new VRotateLineEventHandler;
}

VEventHandler *make_scale_line_tool()
{
    return new VScaleLineEventHandler;
}

VEventHandler *make_mirror_tool()
{
    return new VMirrorEventHandler;
}
