// Shared helpers of the attachment tests: lines with one vertex per
// millimetre, a size table of the main document, and the distance of a
// slave vertex to its master.
#ifndef QUENDAL_TESTS_ATTACHMENT_SUPPORT_H
#define QUENDAL_TESTS_ATTACHMENT_SUPPORT_H

#include <vector>

#include "attachment.h"
#include "cam_model.h"
#include "polyline.h"
#include "size_table.h"
#include "shell.h"

namespace attachtest {

// n vertices along y = height, x = 0 .. n - 1.
inline VPolyline *row(int n, double height)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.emplace_back(i, height, 0);
    return new VPolyline(0, n, p.data());
}

// Gives the main table `sizes` sizes from 30 with step 1 and the base at
// base_size.
inline void sized_table(int sizes, double base_size)
{
    VCAMGrading *t = current_model->grading_table;
    t->min = 30;
    t->max = 30 + sizes - 1;
    t->base = base_size;
    t->step = 1;
    t->base_last_length = 360;
    t->base_toe_line_length = 120;
    t->last_length_incr = 6.66;
    t->toe_line_incr = 2.5;
    t->generateSizes();
}

inline double vertex_distance(VPolyline *master, VPolyline *slave, int v)
{
    point3d nearest;
    return master->nearestPoint(slave->points[v], nearest);
}

}  // namespace attachtest

#endif
