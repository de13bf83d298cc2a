// The uncrossing step of the automatic cutting order: the moves between the
// first points of consecutive lines that cross are undone by reversing the
// run of lines between them.
#ifndef QUENDAL_MODEL_PATTERN_CUTTING_MOVES_H
#define QUENDAL_MODEL_PATTERN_CUTTING_MOVES_H

#include <vector>

class VPolyline;

// Repeated three times: passes until a pass changes nothing or n passes have
// run.  A pass visits i from 0 while i < n - 2 and, for j from i + 3 up to
// the first line whose tool differs from line i's, reverses lines
// i + 1 .. j - 1 when the move from line i to line i + 1 crosses the move
// from line j - 1 to line j (`segment_intersection` of their first points).
// Lines keep their own direction; lines without points make no moves.
void uncross_cutting_moves(std::vector<VPolyline *> &order);

#endif
