/*
 * Holds the layer colour table and a lookup that keeps its index in range.
 */
#include "print_colors.h"

const double layer_print_colors[7][3] = {
    {1, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 1},
};

const double *print_color_of_layer(int layer)
{
    static const double black[3] = {0, 0, 0};
    if (layer < 0 || layer > 6)
        return black;
    return layer_print_colors[layer];
}
