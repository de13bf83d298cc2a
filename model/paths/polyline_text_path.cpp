// A line as a guide path: text bent along a curve, and the helical path
// that circles around a line while following it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "path_ops.h"
#include "polyline.h"

void VPolyline::fitTextAlong(col_list &text) const
{
    // The width of the text: its largest x.
    double width = 1e-6;
    col_node *node = text.first;
    for (int k = 0; k < text.count; ++k, node = node->next) {
        const VPolyline *glyph = static_cast<const VPolyline *>(node->data);
        if (!glyph || !glyph->points)
            continue;
        for (int j = 0; j < glyph->npts; ++j)
            width = std::max(width, glyph->points[j].x);
    }
    if (text.count == 0 || !points || npts < 2)
        return;

    const double stretch = chain_length(npts, points, 0, npts - 1) / width;
    node = text.first;
    for (int k = 0; k < text.count; ++k, node = node->next) {
        VPolyline *glyph = static_cast<VPolyline *>(node->data);
        if (!glyph)
            continue;
        point3d lo, hi;
        bounding_box(glyph->npts, glyph->points, lo, hi);
        const double at = stretch * (lo.x + hi.x) / 2;

        // Where the glyph's centre lands, and the segment it lands on.
        int index = 0;
        point3d place;
        if (!walk(0, at, index, place)) {
            index = npts - 1;
            place = points[index];
        }
        const point3d &from = points[index > 0 ? index - 1 : 0];
        const point3d &to = points[index > 0 ? index : 1];
        double dx = to.x - from.x, dy = to.y - from.y;
        const double angle = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);

        // Stretch in x, move the centre to the origin, turn, move onto the
        // curve.
        matrix4 m = matrix4::identity();
        m[0] = stretch;
        matrix4_multiply(m, m, matrix4::translation(-at, 0));
        matrix4_multiply(m, m, matrix4::rotation_z(angle));
        matrix4_multiply(m, m, matrix4::translation(place.x, place.y, place.z));
        glyph->transform(m);
    }
}

VPolyline *VPolyline::helicalPath(double radius, double step) const
{
    if (!points || npts < 2)
        return nullptr;
    double total = chain_length(npts, points, 0, npts - 1);
    if (isClosed())
        total += distance2(points[npts - 1], points[0]);
    // 60 points a turn, a turn every step: refused when that would run away.
    const double room = total / step * 60 + 4;
    if (!(step > 0) || !(room <= PATH_MAX_COUNT))
        return nullptr;

    std::vector<point3d> path;
    path.reserve(static_cast<size_t>(room));
    double angle = std::atan2(points[0].y - points[1].y, points[0].x - points[1].x);
    const double advance = step / 60;
    double d = 0;
    for (int k = 0; k + 1 < npts; ++k) {
        const point3d &a = points[k];
        const point3d &b = points[k + 1];
        const double l = distance2(a, b);
        while (d < l) {
            point3d p = a + (b - a) * (d / l);
            p.x += radius * std::cos(angle);
            p.y += radius * std::sin(angle);
            path.push_back(p);
            d += advance;
            angle += M_PI / 30;
        }
        d -= l;
    }
    VPolyline *line = new VPolyline(layer, static_cast<int>(path.size()), path.data());
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool();
    return line;
}
