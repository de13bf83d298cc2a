// Helpers of the exact-drawing commands: putting a new line into the current
// part's base size.
#ifndef QUENDAL_COMMANDS_DRAWING_LINES_H
#define QUENDAL_COMMANDS_DRAWING_LINES_H

class VPolyline;

// Whether there is a current part with a base size; says which is missing
// ("No part selected !" / "The selected part has no base size !") when not.
bool drawing_base_ok();
// Gives the line current_cam_tool, appends it to the current part's base
// size (outline marked again) and adds it to the selection.  The caller
// has checked drawing_base_ok().
void add_drawing_line(VPolyline *line);

#endif
