// Part > Consumption Mask, All Consumption Masks and Nesting Pattern: how
// much material a piece takes when its copies are nested pair by pair
// (VPolyline::nestPair).
#pragma once

#include <vector>

#include "geometry.h"

class VCAMPart;
class VPolyline;
class VScaledPart;

// One pair step: the placements of two copies of a closed outline and
// their merged outline (new, owned by the caller); null, the matrices
// untouched, when the outline cannot be nested.  The program's step is
// VPolyline::nestPair; tests give their own.
typedef VPolyline *(*pair_step_function)(VPolyline *outline, matrix4 &first, matrix4 &second);
VPolyline *nest_pair_step(VPolyline *outline, matrix4 &first, matrix4 &second);
// The pair step the menu commands use (nest_pair_step).
extern pair_step_function menu_pair_step;

// The two placements of one pair step.
struct pair_placement {
    matrix4 first;
    matrix4 second;
};

// Turns the size into a nested pair of itself with its consumption mask:
// every line it had gets a copy placed by the pair step's first transform
// and is itself moved by the second; then the mask (pairNestedOutline)
// joins the lines and becomes the outline.  False, the size unchanged,
// when the size has no outline or the pair step gives no result.
bool pair_nest_size(VScaledPart *size, pair_step_function step = nest_pair_step);

// The n pair steps of a nesting pattern: step 1 nests the outline, step k
// the merged outline of step k - 1.  False, steps emptied, when a step
// gives no result.  The outline itself is not kept or deleted.
bool nesting_pair_steps(VPolyline *outline, int n, std::vector<pair_placement> &steps,
                        pair_step_function step = nest_pair_step);

// The placement of copy i (0 <= i < 2^n) of a nesting pattern: for steps
// k = 1 ... n in that order, the step's first transform when bit k - 1 of
// i is 0, its second when it is 1.
matrix4 nesting_copy_transform(const std::vector<pair_placement> &steps, unsigned long i);

// A new part (not yet in a model) named "nesting of NAME" holding, for
// every copy of the steps, a copy of every line of the source's base size
// placed by that copy's transform, moved to the origin.  Null without a
// base size.
VCAMPart *make_nesting_part(VCAMPart *source, const std::vector<pair_placement> &steps);

// The largest number of nesting steps (1024 copies).
const int max_nesting_steps = 10;
