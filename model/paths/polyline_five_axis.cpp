// The five-axis profile tool path: a flat tool of some thickness and length
// placed against a profile drawn in the plane (y the height), position
// after position, tilted about the machine's A axis and turned away from the
// profile where it would collide with it; and the parallel copy of a profile
// line used by the curved 3D profile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "path_ops.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

std::vector<five_axis_entry> five_axis_table;

namespace {

// The corners of a tool outline.
enum { TOOL_TOP = 0, TOOL_CONTACT = 1, TOOL_CONTACT_ACROSS = 2, TOOL_TOP_ACROSS = 3, TOOL_CLOSE = 4, TOOL_CORNERS = 5 };

// The squared cosine of 20 degrees: the sharpest turn simplification removes.
const double SIMPLIFY_COS2 = 0.8830222216;
// A right turn sharper than this (30 degrees) ends the normal positions of a
// segment at its very end.
const double SHARP_RIGHT_TURN = 0.5235987755982988;

// Turns the outline about its contact point by angle: clockwise for a
// positive angle.
void turn_outline(const point3d *in, point3d *out, double angle)
{
    const point3d &c = in[TOOL_CONTACT];
    double co = std::cos(angle), si = std::sin(angle);
    for (int i = 0; i < TOOL_CORNERS; ++i) {
        double x = in[i].x - c.x, y = in[i].y - c.y;
        out[i] = point3d(c.x + x * co + y * si, c.y - x * si + y * co, in[i].z);
    }
}

// A preview line of the outline on the layer, with the tool byte.
VPolyline *outline_line(const point3d *outline, int layer, int tool)
{
    VPolyline *line = new VPolyline(layer, TOOL_CORNERS, outline);
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool;
    return line;
}

// The angle between two 3D directions, 0 when either has no length.
double angle_between(const point3d &a, const point3d &b)
{
    double la = length3(a), lb = length3(b);
    if (la <= 0 || lb <= 0)
        return 0;
    double c = dot3(a, b) / (la * lb);
    return std::acos(std::max(-1.0, std::min(1.0, c)));
}

}  // namespace

double tool_segment_angle(const point3d &p, const point3d &q)
{
    double d = distance2(p, q);
    if (d < 1e-6)
        return 0;
    const point3d &u = q.y > p.y ? q : p;  // the upper end, p on a tie
    const point3d &w = q.y > p.y ? p : q;
    // Rounding can put the quotient a hair above 1.
    double a = std::acos(std::min(1.0, (u.y - w.y) / d));
    return u.x > w.x ? -a : a;
}

bool tool_collides(int k, int n, const point3d *profile, const point3d *outline)
{
    if (!profile || !outline || k < 0 || k + 1 >= n)
        return false;
    const double w = distance2(outline[TOOL_CONTACT], outline[TOOL_CONTACT_ACROSS]);
    const point3d &p = profile[k];
    const point3d &q = profile[k + 1];
    const int sides[2][2] = {{TOOL_TOP, TOOL_CONTACT}, {TOOL_CONTACT_ACROSS, TOOL_TOP_ACROSS}};
    for (int i = 1; i < n; ++i) {
        if (i == k + 1)
            continue;
        bool neighbour = i == k || i == k + 2;
        for (const auto &side : sides) {
            point3d x;
            if (!segment_intersection(outline[side[0]], outline[side[1]], profile[i - 1], profile[i], x))
                continue;
            if (neighbour && (distance2(x, p) <= 1.5 * w || distance2(x, q) <= 1.5 * w))
                continue;
            return true;
        }
    }
    return false;
}

double ProfileMach(int k, double min_a, double max_a, int n, const point3d *profile, point3d *outline)
{
    const double step = M_PI / 180;
    point3d turned[TOOL_CORNERS];
    // The angle is the running sum of one-degree steps, as long as it stays
    // at or below a right angle: 1 to 89 degrees.
    for (double angle = step; angle <= M_PI / 2; angle += step) {
        for (double signed_angle : {angle, -angle}) {
            turn_outline(outline, turned, signed_angle);
            double a = tool_segment_angle(turned[TOOL_CONTACT], turned[TOOL_TOP]);
            if (a >= min_a && a <= max_a && !tool_collides(k, n, profile, turned)) {
                std::copy(turned, turned + TOOL_CORNERS, outline);
                return a;
            }
        }
    }
    fprintf(stderr, "ProfileMach: Cannot avoid collision\n");
    return M_PI;
}

five_axis_entry *VPolyline::normal5AxisPath(double tolerance, double b, double min_a, double max_a, double length,
                                            int &count, col_list &preview) const
{
    count = 0;
    preview.clear();
    five_axis_table.clear();
    if (!points || npts < 2 || !(b > 0) || !std::isfinite(b))
        return five_axis_table.data();

    // The profile, simplified and without points closer than 0.002.
    std::vector<point3d> copy(points, points + npts);
    int n = npts;
    simplify_points(n, copy.data(), tolerance, SIMPLIFY_COS2, 1e12);
    remove_close_points(n, copy.data(), false, 0.002);
    if (n < 2)
        return five_axis_table.data();
    copy.resize(n);

    // A tool too thin for the length of the profile is refused before any
    // position is placed: at most 1.5 E / b + 2 normal positions and 8 flank
    // positions per segment.
    double bound = 0;
    for (int i = 1; i < n; ++i)
        bound += 1.5 * distance2(copy[i - 1], copy[i]) / b + 10;
    if (!(bound <= PATH_MAX_COUNT))
        return five_axis_table.data();

    // The extended profile: the ends continued straight down by twice the
    // tool length, so that the tool cannot pass below them.
    std::vector<point3d> ext(n + 2);
    ext[0] = copy[0];
    ext[0].y -= 2 * length;
    std::copy(copy.begin(), copy.end(), ext.begin() + 1);
    ext[n + 1] = copy[n - 1];
    ext[n + 1].y -= 2 * length;
    const int next = n + 2;
    const point3d origin = copy[0];

    auto record = [&](const point3d &contact, double a, int direction) {
        five_axis_table.push_back({contact.x - origin.x, contact.y - origin.y, a, direction});
    };

    double v = 0;  // the step carried from one segment to the next
    for (int i = 1; i < n; ++i) {
        const point3d p0 = copy[i - 1];
        const point3d p1 = copy[i];
        const point3d delta = p1 - p0;
        const double e = length2(delta);
        if (e < tolerance || e < b / 10)
            continue;
        const double segment_a = tool_segment_angle(p1, p0);
        const point3d normal = point3d(-delta.y, delta.x, 0) / e;  // left of the segment: upwards
        const int k = i;  // this segment in the extended profile: vertex k to vertex k + 1
        point3d outline[TOOL_CORNERS];

        if (segment_a >= min_a && segment_a <= max_a) {
            // Flank: the tool lies along the segment, its contact point at
            // the lower end.
            const int direction = delta.y > 0 ? 1 : -1;
            auto build = [&](const point3d &contact) {
                outline[TOOL_CONTACT] = contact;
                outline[TOOL_TOP] = delta.y > 0 ? contact + delta * (length / e) : contact - delta * (length / e);
                outline[TOOL_CONTACT_ACROSS] = contact + normal * b;
                outline[TOOL_TOP_ACROSS] = outline[TOOL_TOP] + normal * b;
                outline[TOOL_CLOSE] = outline[TOOL_TOP];
            };
            const point3d contact = p0.y > p1.y ? p1 : p0;
            build(contact);
            double a;
            if (!tool_collides(k, next, ext.data(), outline)) {
                a = tool_segment_angle(outline[TOOL_CONTACT], outline[TOOL_TOP]);
                preview.append(outline_line(outline, 3, 1));
            } else {
                a = ProfileMach(k, min_a, max_a, next, ext.data(), outline);
                point3d own[TOOL_CORNERS];
                std::copy(outline, outline + TOOL_CORNERS, own);
                // Extra positions along the segment, listed before it.
                int c = static_cast<int>(std::min(8.0, std::max(2.0, std::floor(e / b + 1))));
                for (int j = 1; j < c; ++j) {
                    build((p0 * j + p1 * (c - j)) / c);
                    double extra = ProfileMach(k, min_a, max_a, next, ext.data(), outline);
                    preview.append(outline_line(outline, 0, 0));
                    record(outline[TOOL_CONTACT], extra, direction);
                }
                std::copy(own, own + TOOL_CORNERS, outline);
                preview.append(outline_line(outline, 0, 0));
            }
            record(contact, a, direction);
            v = 0;
            continue;
        }

        // Normal: the tool stands across the segment, one thickness apart,
        // stopping half a thickness before the end unless this is the last
        // segment or the profile turns sharply right after it.
        double margin = b / 2;
        if (i == n - 1) {
            margin = 1e-6;
        } else {
            const point3d following = copy[i + 1] - p1;
            double cross = delta.x * following.y - delta.y * following.x;
            if (cross < 0 && angle_between(delta, following) > SHARP_RIGHT_TURN)
                margin = 1e-6;
        }
        while (v < e - margin) {
            outline[TOOL_CONTACT] = p0 + delta * (v / e);
            outline[TOOL_TOP] = outline[TOOL_CONTACT] + normal * length;
            outline[TOOL_CONTACT_ACROSS] = outline[TOOL_CONTACT] + delta * (b / e);
            outline[TOOL_TOP_ACROSS] = outline[TOOL_CONTACT_ACROSS] + normal * length;
            outline[TOOL_CLOSE] = outline[TOOL_TOP];
            bool collided = tool_collides(k, next, ext.data(), outline);
            double a;
            if (!collided) {
                a = tool_segment_angle(outline[TOOL_CONTACT], outline[TOOL_TOP]);
            } else {
                a = ProfileMach(k, min_a, max_a, next, ext.data(), outline);
                // A tool turned so that its bottom edge points right of the
                // segment is moved back until its far corner sits on it.
                if (cross2(outline[TOOL_CONTACT_ACROSS] - outline[TOOL_CONTACT], delta) > 0) {
                    point3d on;
                    nearest_point_on_segment(on, outline[TOOL_CONTACT_ACROSS], p0, p1);
                    point3d shift = on - outline[TOOL_CONTACT_ACROSS];
                    for (point3d &corner : outline)
                        corner += shift;
                }
            }
            preview.append(collided ? outline_line(outline, 1, 0) : outline_line(outline, 4, 1));
            record(outline[TOOL_CONTACT], a, -1);
            v += collided ? 2 * b / 3 : b;
        }
        v -= e;
    }
    count = static_cast<int>(five_axis_table.size());
    return five_axis_table.data();
}

// ---------------------------------------------------------------- parallel copy

VPolyline *VPolyline::offsetCopy(double distance) const
{
    const double filter = prefs ? prefs->filter_dist : 0.1;
    std::vector<point3d> copy;
    if (points && npts > 0)
        copy.assign(points, points + npts);
    int n = static_cast<int>(copy.size());
    simplify_points(n, copy.data(), filter / 2, SIMPLIFY_COS2, 1e12);
    point3d *parallel = offset_points(distance, n, copy.data(), isClosed());
    if (parallel) {
        remove_loops(n, parallel, isClosed());
        simplify_points(n, parallel, filter, SIMPLIFY_COS2, 1e12);
    } else {
        n = 0;
    }
    VPolyline *line = new VPolyline(layer, n, parallel);
    delete[] parallel;
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool();
    if (isClosed())
        line->flags |= LINE_CLOSED_BITS;
    line->elev = elev;
    line->end_elev = end_elev;
    line->thickness = thickness;
    line->vert_angle = vert_angle;
    line->tool_comp = tool_comp;
    return line;
}
