// The colours by which sheets, part prints and reports draw a line: the
// canvas's quality colours, indexed by the line's layer.
#pragma once

// Seven RGB rows (0..1), layer 0 to 6.
extern const double layer_print_colors[7][3];

// The print colour of a layer; a layer outside 0 to 6 prints black.
const double *print_color_of_layer(int layer);
