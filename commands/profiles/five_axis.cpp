// The five-axis profile: the positions and tilts of a flat tool along a side
// profile, checked against the A limits and the material block, turned into
// scanlines that carry their height and A angle.
#include <algorithm>
#include <cmath>

#include "containers.h"
#include "geometry.h"
#include "path_ops.h"
#include "polyline.h"
#include "profiles.h"

// Turns a side profile into one straight scanline per tool position, after checking every position
// for tilt and clearance. normal5AxisPath yields the positions and tool outlines; the first failed
// check stops the work and leaves no scanlines. The outlines and two material lines are kept as
// auxiliary lines for a preview or an error. The result owns its lines and deletes them here, so a
// caller that takes them over must clear the vectors first.
five_axis_result::~five_axis_result()
{
    for (VPolyline *l : scanlines)
        delete l;
    for (VPolyline *l : aux)
        delete l;
}

void five_axis_profile(const VPolyline *profile, const five_axis_params &p, five_axis_result &out)
{
    if (!profile || !profile->points || profile->npts < 2)
        return;
    // Limits come in degrees and the entries hold radians: 90 becomes about 1.5708. The angle is
    // turned back into degrees when stored on a scanline.
    const double min_a = p.min_a * 0.017453292519943295;
    const double max_a = p.max_a * 0.017453292519943295;
    point3d lo, hi;
    bounding_box(profile->npts, profile->points, lo, hi);
    // Entry positions are offsets from this first profile point.
    const point3d f = profile->points[0];

    int count = 0;
    col_list outlines;
    profile->normal5AxisPath(p.thickness / 10, p.thickness, min_a, max_a, p.tool_length, count, outlines);
    // Entry i pairs with outline i: the path lists one outline per position.
    std::vector<VPolyline *> tools;
    col_node *node = outlines.first;
    for (int i = 0; i < outlines.count; ++i, node = node->next)
        tools.push_back(static_cast<VPolyline *>(node->data));
    // The pointers now live in tools, which has to hand each one on or delete it at the end.
    outlines.clear();

    for (int i = 0; i < count && !out.error; ++i) {
        const five_axis_entry &e = five_axis_table[i];
        if (e.a < min_a || e.a > max_a) {
            out.error = "Error: Cannot avoid collision on scanline %d";
            out.failed_scanline = i + 1;
        } else if (i < static_cast<int>(tools.size()) && tools[i]->points && tools[i]->npts > 0 &&
                   p.material_height + p.tolerance > p.start_z - f.y + tools[i]->points[0].y) {
            // Drawing y becomes height by subtracting f.y and adding start_z. With start_z 10, f.y
            // 100 and an outline point at 110 the height is 20, so material 20 with tolerance 0.5
            // needs 20.5 and fails. Scanlines are numbered from 1.
            out.error = "Error: Possible collision with material on scanline %d";
            out.failed_scanline = i + 1;
        }
    }

    if (!out.error) {
        for (int i = 0; i < count; ++i) {
            const five_axis_entry &e = five_axis_table[i];
            double x = f.x + e.x;
            // With f.y 100, start_z 10 and length 50 the scanline runs from y 40 to y 90.
            point3d ends[2] = {point3d(x, f.y - p.start_z - p.profile_length, 0), point3d(x, f.y - p.start_z, 0)};
            auto *line = new VPolyline(0, 2, ends);
            line->flags = (line->flags & ~LINE_TOOL_MASK) | PROFILE_TOOL | LINE_BACK_SIDE;
            line->elev = line->end_elev = p.start_z + e.y;
            line->vert_angle = line->end_vert_angle = e.a * 180 / M_PI;
            line->tool_comp = e.direction;
            line->profile_id = profile->id;
            // The first scanline seeds both extremes, so they are meaningful only when scanlines
            // were made.
            if (i == 0 || line->elev < out.lowest)
                out.lowest = line->elev;
            if (i == 0 || line->elev > out.highest)
                out.highest = line->elev;
            out.scanlines.push_back(line);
        }
    }

    if (p.preview || out.error) {
        out.aux = tools;
        // The top and bottom of the material, at heights material_height and 0, drawn 100 past the
        // profile on either side.
        for (double y : {p.material_height - p.start_z + f.y, f.y - p.start_z}) {
            point3d ends[2] = {point3d(lo.x - 100, y, 0), point3d(hi.x + 100, y, 0)};
            auto *material = new VPolyline(6, 2, ends);
            material->flags = (material->flags & ~LINE_TOOL_MASK) | 5;
            out.aux.push_back(material);
        }
    } else {
        for (VPolyline *l : tools)
            delete l;
    }
}
