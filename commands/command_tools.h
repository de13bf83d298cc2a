// The canvas tools the editing commands arm: the vertex tools
// (VEditPointEventHandler, VMovePointEventHandler), the line-range tool
// (VEditLineEventHandler), the ruler and the move, rotate, scale and mirror
// tools.  Each maker answers a new tool with the cursor of its command; the
// commands keep the one they made for the whole run.
#ifndef QUENDAL_COMMANDS_COMMAND_TOOLS_H
#define QUENDAL_COMMANDS_COMMAND_TOOLS_H

#include "command_frame.h"

// Vertex tools: while a button is held they call back with (line, vertex,
// previous button).
VEventHandler *make_edit_point_tool();
// The vertex tool that drags the picked vertex; influence: the length of
// line on each side that moves with it.
VEventHandler *make_move_point_tool();
void set_move_point_influence(VEventHandler *tool, double length);
// The move-point tool's picked vertex (the one its drag moves), for the
// add-point callback that inserts a vertex and hands it on; null for
// another kind of tool.
int *move_point_picked_vertex(VEventHandler *tool);
// The line-range tool: two clicks on a selected line give (line, first,
// second).
VEventHandler *make_edit_line_tool();
VEventHandler *make_ruler_tool();
VEventHandler *make_move_line_tool();
VEventHandler *make_rotate_line_tool();
VEventHandler *make_scale_line_tool();
VEventHandler *make_mirror_tool();

#endif
