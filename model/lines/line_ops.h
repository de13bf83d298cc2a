// Records and helpers of the line operations that are not members of
// VPolyline: the crossing of one line with another, its comparator, and the
// release of a list of crossings.
#ifndef QUENDAL_MODEL_LINE_OPS_H
#define QUENDAL_MODEL_LINE_OPS_H

#include "containers.h"
#include "geometry.h"

// One crossing of a line with another line.  The crossing lies on the
// segment from vertex segment - 1 to vertex segment of the line; 0 means the
// closing segment of a closed line.  distance is VPolyline::lengthTo of the
// point: the length along the line from its start (for a closed line, from
// its last vertex over the closing segment).
struct line_crossing {
    int segment;
    point3d point;
    double distance;
};

// The list comparator of two line_crossing records: 1, -1 or 0 as the first
// distance is greater, smaller or equal.
int compare_crossings_by_distance(const void *a, const void *b);

// Deletes the line_crossing records of a list (allocated with new, as
// VPolyline::crossings makes them) and empties it.
void delete_crossings(col_list &list);

#endif
