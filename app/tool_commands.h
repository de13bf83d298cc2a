// The shell's tool objects of the point-moving, move, rotate, scale, mirror
// and ruler commands: each made on first use and kept for the whole run.
#ifndef QUENDAL_APP_TOOL_COMMANDS_H
#define QUENDAL_APP_TOOL_COMMANDS_H

class VMovePointEventHandler;
class VMoveLineEventHandler;
class VRotateLineEventHandler;
class VScaleLineEventHandler;
class VMirrorEventHandler;
class VRulerEventHandler;

VMovePointEventHandler &edit_point_tool();
VMoveLineEventHandler &move_line_tool();
VRotateLineEventHandler &rotate_line_tool();
VScaleLineEventHandler &scale_line_tool();
VMirrorEventHandler &mirror_tool();
VRulerEventHandler &ruler_tool();

#endif
