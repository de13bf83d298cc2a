// Fixtures shared by the CAM tests: small parts built line by line, the
// log captured, and a part made the shell's current part for one test.
#ifndef QUENDAL_TEST_CAM_SUPPORT_H
#define QUENDAL_TEST_CAM_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "attachment.h"
#include "log_capture.h"
#include "cam_part.h"
#include "geometry.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "shell_stub.h"

namespace cam {

using ::LogCapture;


inline VPolyline *make_line(std::vector<point3d> pts, int tool = 1, int layer = 0)
{
    VPolyline *l = new VPolyline(layer, static_cast<int>(pts.size()), pts.data());
    l->flags = (l->flags & ~LINE_TOOL_MASK) | tool;
    return l;
}

// A closed axis-aligned rectangle, counter-clockwise from (x0, y0) (the
// repeated start point closes it and goes).
inline VPolyline *rectangle(double x0, double y0, double x1, double y1, int tool = 1)
{
    return make_line({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, tool);
}

// A closed circle of n points.
inline VPolyline *circle(point3d c, double r, int n = 32, int tool = 1)
{
    std::vector<point3d> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)});
    pts.push_back(pts.front());
    return make_line(pts, tool, LINE_NOT_CUTTABLE);
}

inline VPolyline *nth(const col_list &list, int i)
{
    col_node *node = list.nodeAt(i);
    return node ? static_cast<VPolyline *>(node->data) : nullptr;
}

inline VScaledPart *size_at(VCAMPart *p, int i)
{
    col_node *node = p->part->scaled.nodeAt(i);
    return node ? static_cast<VScaledPart *>(node->data) : nullptr;
}

inline VCAMAttachment *slave_att(const VPolyline *line, int i = 0)
{
    if (!line->atts)
        return nullptr;
    col_node *node = line->atts->sl_atts.nodeAt(i);
    return node ? static_cast<VCAMAttachment *>(node->data) : nullptr;
}

// A new part whose base holds the given lines (appended in order).
inline VCAMPart *part_with(std::vector<VPolyline *> base_lines, std::vector<VPolyline *> aux = {})
{
    VCAMPart *p = VCAMPart::newPart();
    for (VPolyline *l : base_lines)
        p->base_spart->lines.append(l);
    if (!base_lines.empty())
        p->base_spart->markLargestOutline();
    for (VPolyline *l : aux)
        p->aux_lines.append(l);
    return p;
}

// Makes the part current for the life of the object, and deletes it.
class CurrentPart {
public:
    explicit CurrentPart(VCAMPart *part) : part_(part), saved_(current_part) { current_part = part; }
    ~CurrentPart()
    {
        current_part = saved_;
        delete part_;
    }
    VCAMPart *operator->() const { return part_; }
    VCAMPart *get() const { return part_; }

private:
    VCAMPart *part_;
    VCAMPart *saved_;
};

inline void select(VCAMPart *p, std::vector<VPolyline *> lines)
{
    p->selection.clear();
    for (VPolyline *l : lines)
        p->selection.append(l);
}

inline double plane_distance_to(const VPolyline *line, const point3d &p)
{
    point3d on;
    return line->nearestPoint(p, on);
}

}  // namespace cam

#endif
