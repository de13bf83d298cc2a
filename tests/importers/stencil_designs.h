// Design files with stencil marks as a pattern program draws them, and one
// as a hostile file would have it, for arvesk's tests and benchmark:
//   wavy_design   patterns with two stencils each: a wavy round region of
//                 400 points and a carrier of 400 points that starts outside
//                 and runs on inside;
//   u_design      patterns with one stencil: a U of 8,000 points and a
//                 carrier of 3,000 points that wanders in the U's notch
//                 before it runs down into the U's foot;
//   shared_carriers_design
//                 one stencil group of many small regions along a line and
//                 many copies of one carrier along it (a hostile file).
// Each returns the plain new-layout file (format version 5) text.
#ifndef QUENDAL_TEST_STENCIL_DESIGNS_H
#define QUENDAL_TEST_STENCIL_DESIGNS_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry.h"

namespace stencil_designs {

// Every digit a double has, so that a chain written and read back is the
// same.
inline std::string exact(double v)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

inline std::string short_num(double v)
{
    char buf[40];
    snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

inline std::string points_text(const std::vector<point3d> &points, bool all_digits = false)
{
    std::string s;
    for (const point3d &p : points) {
        if (!s.empty())
            s += ' ';
        s += all_digits ? exact(p.x) + "," + exact(p.y) : short_num(p.x) + "," + short_num(p.y);
    }
    return s;
}

inline std::string polyline(const std::vector<point3d> &points, bool all_digits = false)
{
    return "<polyline points=\"" + points_text(points, all_digits) + "\"/>";
}

// The points as the file will give them back (six digits).
inline std::vector<point3d> as_written(const std::vector<point3d> &points)
{
    std::vector<point3d> out;
    for (const point3d &p : points)
        out.push_back(point3d(std::stod(short_num(p.x)), std::stod(short_num(p.y)), 0));
    return out;
}

// A stencil group: the region, the region again as the carrier group's
// region, and the carrier lines.
inline std::string stencil(const std::vector<point3d> &region, const std::vector<std::vector<point3d>> &carriers)
{
    std::string s = "<g class=\"mark-stencil\">" + polyline(region) + "<Carrier>" + polyline(region) + "</Carrier>";
    for (const std::vector<point3d> &c : carriers)
        s += "<g class=\"segment-vis\">" + polyline(c) + "</g>";
    return s + "</g>";
}

inline std::string pattern(const std::string &id, double width, double height, const std::string &body)
{
    std::vector<point3d> outline = {point3d(-20, -20, 0), point3d(width + 20, -20, 0),
                                    point3d(width + 20, height + 20, 0), point3d(-20, height + 20, 0),
                                    point3d(-20, -20, 0)};
    return "<g id=\"" + id + "\"><GroupType>Pattern</GroupType><g><GroupType>BoundaryComplet</GroupType>" +
           polyline(outline) + "</g>" + body + "</g>";
}

inline std::string design(const std::string &patterns)
{
    return "<?xml version=\"1.0\"?>\n<svg><FileFormatVersion>5</FileFormatVersion><g id=\"Design\">"
           "<ModelName>STENCIL DES1</ModelName>" +
           patterns + "</g></svg>\n";
}

// A closed wavy ring about (cx, cy): radius r with 7 waves of 4.
inline std::vector<point3d> wavy_region(double cx, double cy, double r, int n = 400)
{
    std::vector<point3d> p;
    for (int i = 0; i <= n; ++i) {
        double a = 2 * M_PI * (i % n) / n;
        double rr = r + 4 * std::sin(7 * a);
        p.push_back(point3d(cx + rr * std::cos(a), cy + rr * std::sin(a), 0));
    }
    return p;
}

// From 40 left of the ring into it, then round and round inside it on a
// slowly shrinking curve: 400 points, some 2.5 apart.
inline std::vector<point3d> wavy_carrier(double cx, double cy, double r, int seed)
{
    std::vector<point3d> c;
    const double turn = 0.02 + 0.001 * (seed % 7);
    for (int i = 0; i < 400; ++i) {
        if (i < 20) {
            c.push_back(point3d(cx - r - 40 + i * 3.1, cy + 0.37 * (seed % 5), 0));
            continue;
        }
        double a = M_PI + (i - 20) * turn;
        double rr = r - 20 - 0.08 * (i - 20);
        c.push_back(point3d(cx + rr * std::cos(a), cy + rr * std::sin(a), 0));
    }
    return c;
}

// A stencil group as the walk of brute_force_trim leaves it, drawn as the
// region of a paper-mode file (every digit kept): a paper-mode read of it
// gives the line that trimming the stencil should give.
inline std::string trimmed_twin(const std::vector<point3d> &region, const std::vector<point3d> &carrier);

// Pattern p of the wavy design; twin: its stencils as trimmed_twin draws
// them.
inline std::string wavy_pattern(int p, bool twin = false)
{
    std::string body;
    for (int s = 0; s < 2; ++s) {
        double cx = 150 + 320 * s, cy = 150;
        std::vector<point3d> region = wavy_region(cx, cy, 120), carrier = wavy_carrier(cx, cy, 120, p + s);
        body += twin ? trimmed_twin(region, carrier) : stencil(region, {carrier});
    }
    return pattern("W" + std::to_string(p) + "#40", 640, 300, body);
}

inline std::string wavy_design(int patterns)
{
    std::string all;
    for (int p = 0; p < patterns; ++p)
        all += wavy_pattern(p);
    return design(all);
}

// A U 300 wide and 400 high, arms and foot 60 thick, its outline drawn with
// a point every so often for 8,000 points in all.
inline std::vector<point3d> u_region()
{
    const point3d corners[] = {point3d(0, 0, 0),     point3d(300, 0, 0),   point3d(300, 400, 0),
                               point3d(240, 400, 0), point3d(240, 60, 0),  point3d(60, 60, 0),
                               point3d(60, 400, 0),  point3d(0, 400, 0),   point3d(0, 0, 0)};
    double total = 0;
    for (int k = 1; k < 9; ++k) {
        point3d d = corners[k] - corners[k - 1];
        total += std::sqrt(d.x * d.x + d.y * d.y);
    }
    const double step = total / 7999;
    std::vector<point3d> p;
    for (int k = 1; k < 9; ++k) {
        point3d a = corners[k - 1], d = corners[k] - a;
        double length = std::sqrt(d.x * d.x + d.y * d.y);
        int n = static_cast<int>(std::ceil(length / step));
        for (int i = 0; i < n; ++i)
            p.push_back(a + d * (static_cast<double>(i) / n));
    }
    p.push_back(corners[0]);
    return p;
}

// 3,000 points wandering in the notch (x 75 to 225, y 80 to 390) on a
// pseudo-random walk of steps up to 6, then down into the foot.
inline std::vector<point3d> u_carrier(int seed)
{
    std::vector<point3d> c;
    unsigned state = 2463534242u + static_cast<unsigned>(seed) * 7919u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (state % 10000) / 10000.0;
    };
    point3d at(150, 380, 0);
    for (int i = 0; i < 2996; ++i) {
        c.push_back(at);
        at.x = std::min(225.0, std::max(75.0, at.x + (next() - 0.5) * 8));
        at.y = std::min(390.0, std::max(80.0, at.y + (next() - 0.5) * 8));
    }
    c.push_back(point3d(150, 80, 0));
    c.push_back(point3d(150, 30, 0));
    c.push_back(point3d(160, 20, 0));
    c.push_back(point3d(170, 30, 0));
    return c;
}

inline std::string u_pattern(int p, const std::vector<point3d> &region, bool twin = false)
{
    return pattern("U" + std::to_string(p) + "#40", 300, 400,
                   twin ? trimmed_twin(region, u_carrier(p)) : stencil(region, {u_carrier(p)}));
}

inline std::string u_design(int patterns)
{
    std::vector<point3d> region = u_region();
    std::string all;
    for (int p = 0; p < patterns; ++p)
        all += u_pattern(p, region);
    return design(all);
}

// One square region 1 wide on y = 0 at x = 10 + 3 k: the trims of the
// shared carrier over two neighbours lie well apart.
inline std::vector<point3d> square_at(int k)
{
    double x = 10 + 3.0 * k;
    return {point3d(x, -0.5, 0), point3d(x + 1, -0.5, 0), point3d(x + 1, 0.5, 0), point3d(x, 0.5, 0),
            point3d(x, -0.5, 0)};
}

// One stencil group of `regions` squares, each its own Carrier, and
// `copies` copies of one carrier along y = 0.25 past them all; with only
// at 0 or more, the group holds that one square alone (the same pattern
// otherwise).
inline std::string shared_carriers_design(int regions, int copies, int only = -1)
{
    const double length = 20 + 3.0 * regions;
    std::string body = "<g class=\"mark-stencil\">";
    for (int k = 0; k < regions; ++k)
        if (only < 0 || k == only)
            body += "<Carrier>" + polyline(square_at(k)) + "</Carrier>";
    const std::string carrier =
        "<g class=\"segment-vis\">" + polyline({point3d(0, 0.25, 0), point3d(length, 0.25, 0)}) + "</g>";
    for (int c = 0; c < copies; ++c)
        body += carrier;
    body += "</g>";
    return design(pattern("Shared#40", length, 4, body));
}

// ------------------------------------------------------------ lines of fine segments

// A wavy line from x = 0 to 120 about y = 10, as fine as a plotter writes
// it: points 0.05 to 0.099 apart, each step shorter than the join margin.
inline std::vector<point3d> fine_wavy_points(unsigned seed = 7)
{
    std::vector<point3d> points;
    unsigned r = seed;
    for (double x = 0; x < 120;) {
        points.push_back(point3d(x, 10 + 3 * std::sin(x / 4), 0));
        r = r * 1103515245u + 12345u;
        x += 0.05 + 0.049 * ((r >> 16) % 1000) / 1000.0;
    }
    return as_written(points);
}

// The steps of the line as two-point polylines, each in a group of the
// class: in order (0), last first (1) or shuffled (2).
inline std::string fine_segments(const std::vector<point3d> &points, int order, const std::string &cls)
{
    std::vector<size_t> steps(points.size() - 1);
    for (size_t k = 0; k < steps.size(); ++k)
        steps[k] = order == 1 ? steps.size() - 1 - k : k;
    unsigned r = 4242;
    for (size_t k = steps.size() - 1; order == 2 && k > 0; --k) {
        r = r * 1103515245u + 12345u;
        std::swap(steps[k], steps[(r >> 8) % (k + 1)]);
    }
    std::string s;
    for (size_t k : steps)
        s += "<g class=\"" + cls + "\">" + polyline({points[k], points[k + 1]}) + "</g>";
    return s;
}

// A stencil region 100 x 20 (x 10 to 110, y 0 to 20) whose carrier is the
// fine wavy line, one "segment-vis" group a step.
inline std::string fine_carrier_design(int order)
{
    std::vector<point3d> region = {point3d(10, 0, 0), point3d(110, 0, 0), point3d(110, 20, 0), point3d(10, 20, 0),
                                   point3d(10, 0, 0)};
    std::string body = "<g class=\"mark-stencil\">" + polyline(region) + "<Carrier>" + polyline(region) + "</Carrier>" +
                       fine_segments(fine_wavy_points(), order, "segment-vis") + "</g>";
    return design(pattern("Fine#40", 120, 20, body));
}

// The fine wavy line as a decoration drawn step by step.
inline std::string fine_decoration_design(int order)
{
    std::string body = "<g class=\"mark-decoration\">" + fine_segments(fine_wavy_points(), order, "segment-vis") + "</g>";
    return design(pattern("Fine#40", 120, 20, body));
}

// ------------------------------------------------------------ a fan of carriers

// One stencil group of `regions` squares 10 wide along y = 0 and
// `carriers` carriers between the same two ends, (0, 0) and (20 regions,
// 0), each through a middle point of its own: every carrier meets every
// other at both ends (a hostile file).  The pattern is named name#size.
inline std::string fan_pattern(int regions, int carriers, const std::string &name = "Fan", double size = 40)
{
    const double length = 20.0 * regions;
    std::string body = "<g class=\"mark-stencil\">";
    for (int k = 0; k < regions; ++k) {
        double x = 20.0 * k + 5;
        std::vector<point3d> square = {point3d(x, -5, 0), point3d(x + 10, -5, 0), point3d(x + 10, 5, 0),
                                       point3d(x, 5, 0), point3d(x, -5, 0)};
        body += "<Carrier>" + polyline(square) + "</Carrier>";
    }
    for (int c = 0; c < carriers; ++c)
        body += "<g class=\"segment-vis\">" +
                polyline({point3d(0, 0, 0), point3d(length / 2, 1 + 0.01 * c, 0), point3d(length, 0, 0)}) + "</g>";
    body += "</g>";
    return pattern(name + "#" + short_num(size), length, 10, body);
}

// ------------------------------------------------------------ the walk as written

// Inside the region's polygon or within 0.2 of one of its sides.
inline bool on_outline_as_written(const point3d &p, const std::vector<point3d> &region)
{
    const int n = static_cast<int>(region.size());
    if (n <= 0)
        return false;
    if (point_in_polygon(p, n, region.data()))
        return true;
    point3d nearest;
    for (int i = 1; i < n; ++i) {
        nearest_point_on_segment(nearest, p, region[static_cast<size_t>(i - 1)], region[static_cast<size_t>(i)]);
        if (distance2(nearest, p) < 0.2)
            return true;
    }
    nearest_point_on_segment(nearest, p, region[0], region[static_cast<size_t>(n - 1)]);
    return distance2(nearest, p) < 0.2;
}

// The stencil walk as written out: every 1-unit step of every segment of
// the carrier that is not on the region at both ends.  Only for small
// regions and carriers.
inline std::vector<point3d> brute_force_trim(const std::vector<point3d> &region, const std::vector<point3d> &c)
{
    std::vector<point3d> kept;
    bool prev = on_outline_as_written(c[0], region);
    if (prev)
        kept.push_back(c[0]);
    for (size_t i = 1; i < c.size(); ++i) {
        bool cur = on_outline_as_written(c[i], region);
        if (!prev || !cur) {
            point3d d = c[i] - c[i - 1];
            double e = length2(d);
            point3d u = d / e;
            for (double h = 1; h < e; ++h) {
                point3d w = c[i - 1] + u * h;
                bool on = on_outline_as_written(w, region);
                if (on && !prev) {
                    kept.push_back(w);
                    prev = true;
                } else if (!on && prev) {
                    kept.push_back(w);
                    return kept;
                }
            }
        }
        if (cur)
            kept.push_back(c[i]);
        prev = cur;
    }
    return kept;
}

inline std::string trimmed_twin(const std::vector<point3d> &region, const std::vector<point3d> &carrier)
{
    return "<g class=\"mark-stencil\">" + polyline(brute_force_trim(as_written(region), as_written(carrier)), true) +
           "</g>";
}

// ------------------------------------------------------------ decorative stencils

// A zig-zag band as a pattern maker draws a decorative stencil: its middle
// line runs from x = 0 to `length` in `length` / `pitch` teeth, each up to
// y = `amplitude` and down to -`amplitude`, and the band is `width` wide
// about it (mitred corners); turned: the same band turned a quarter round
// (x, y) -> (-y, x), so that it runs along y.
inline point3d turned_quarter(const point3d &p, bool turned) { return turned ? point3d(-p.y, p.x, 0) : p; }

inline std::vector<point3d> zigzag_middle(double length, double pitch, double amplitude)
{
    std::vector<point3d> m;
    const int corners = static_cast<int>(std::lround(2 * length / pitch));
    for (int k = 0; k <= corners; ++k)
        m.push_back(point3d(k * pitch / 2, k % 2 ? amplitude : -amplitude, 0));
    return m;
}

// The middle line's corners moved `offset` to its left (negative: to its
// right), mitred.
inline std::vector<point3d> offset_corners(const std::vector<point3d> &m, double offset)
{
    std::vector<point3d> out;
    const size_t n = m.size();
    auto normal = [&](size_t k) {  // left normal of segment k -> k + 1
        point3d d = m[k + 1] - m[k];
        double l = std::sqrt(d.x * d.x + d.y * d.y);
        return point3d(-d.y / l, d.x / l, 0);
    };
    for (size_t k = 0; k < n; ++k) {
        if (k == 0 || k + 1 == n) {
            out.push_back(m[k] + normal(k == 0 ? 0 : k - 1) * offset);
            continue;
        }
        point3d a = normal(k - 1), b = normal(k), bis = a + b;
        double cos_half = (bis.x * a.x + bis.y * a.y) / std::sqrt(bis.x * bis.x + bis.y * bis.y);
        double l = std::sqrt(bis.x * bis.x + bis.y * bis.y);
        out.push_back(m[k] + bis * (offset / (l * cos_half)));
    }
    return out;
}

// The band's outline, closed: along its left side, back along its right.
inline std::vector<point3d> zigzag_band(double length, double pitch, double amplitude, double width,
                                        bool turned = false)
{
    std::vector<point3d> m = zigzag_middle(length, pitch, amplitude);
    std::vector<point3d> left = offset_corners(m, width / 2), right = offset_corners(m, -width / 2);
    std::vector<point3d> p;
    for (const point3d &q : left)
        p.push_back(turned_quarter(q, turned));
    for (size_t k = right.size(); k-- > 0;)
        p.push_back(turned_quarter(right[k], turned));
    p.push_back(p[0]);
    return p;
}

// The band's middle line as its carrier, a point every `spacing` along it
// (and at every corner), starting `lead` before the band on its line.
inline std::vector<point3d> zigzag_carrier(double length, double pitch, double amplitude, double spacing,
                                           bool turned = false, double lead = 5)
{
    std::vector<point3d> m = zigzag_middle(length, pitch, amplitude);
    std::vector<point3d> c;
    point3d d0 = m[1] - m[0];
    double l0 = std::sqrt(d0.x * d0.x + d0.y * d0.y);
    c.push_back(turned_quarter(m[0] - d0 * (lead / l0), turned));
    for (size_t k = 0; k + 1 < m.size(); ++k) {
        point3d d = m[k + 1] - m[k];
        double l = std::sqrt(d.x * d.x + d.y * d.y);
        int steps = static_cast<int>(std::ceil(l / spacing));
        for (int s = 0; s < steps; ++s)
            c.push_back(turned_quarter(m[k] + d * (static_cast<double>(s) / steps), turned));
    }
    c.push_back(turned_quarter(m.back(), turned));
    return c;
}

// One pattern with the band as its one stencil; twin: the stencil as
// trimmed_twin draws it.
inline std::string zigzag_band_pattern(double length, double pitch, double amplitude, double width, double spacing,
                                       bool turned, bool twin = false)
{
    std::vector<point3d> region = zigzag_band(length, pitch, amplitude, width, turned);
    std::vector<point3d> carrier = zigzag_carrier(length, pitch, amplitude, spacing, turned);
    std::string body = twin ? trimmed_twin(region, carrier) : stencil(region, {carrier});
    std::string id = std::string(turned ? "ZigzagTurned" : "Zigzag") + "#40";
    return turned ? pattern(id, 0, length, body) : pattern(id, length, 0, body);
}

// The 300 mm band of pitch 3, amplitude 5 and width 1 with its carrier
// written every 0.05 mm, as it runs or turned.
inline std::string zigzag_band_design(bool turned, double length = 300, double spacing = 0.05)
{
    return design(zigzag_band_pattern(length, 3, 5, 1, spacing, turned));
}

// A stitch line of `points` points along `length` (x from 0), waving 3 up
// and down every 200 about y = 10.
inline std::vector<point3d> stitch_line(double length, int points)
{
    std::vector<point3d> c;
    for (int i = 0; i < points; ++i) {
        double x = length * i / (points - 1);
        c.push_back(point3d(x, 10 + 3 * std::sin(2 * M_PI * x / 200), 0));
    }
    return c;
}

// Window k of n along the stitch line: a rectangle 1.5 across the line and
// six tenths of the windows' spacing along it, about the line's point
// there.
inline std::vector<point3d> window_along(double length, int k, int n)
{
    const double spacing = length / n, x = spacing * (k + 0.5), half = 0.3 * spacing;
    const double y = 10 + 3 * std::sin(2 * M_PI * x / 200);
    return {point3d(x - half, y - 0.75, 0), point3d(x + half, y - 0.75, 0), point3d(x + half, y + 0.75, 0),
            point3d(x - half, y + 0.75, 0), point3d(x - half, y - 0.75, 0)};
}

// The old layout's stencils: `windows` windows along one stitch line of
// `points` points, all in one element-vis group whose "segment-vis" child
// is the stitch line, the carrier of every window.  twin: the windows as
// trimmed_twin draws them, in a file of format version 5.
inline std::string windows_pattern(int windows, int points, double length, bool twin = false)
{
    std::vector<point3d> line = stitch_line(length, points);
    std::string body;
    if (twin) {
        for (int k = 0; k < windows; ++k)
            body += trimmed_twin(window_along(length, k, windows), line);
        return pattern("Windows#40", length, 20, body);
    }
    body = "<g class=\"element-vis\"><ToolNumber>1</ToolNumber>";
    for (int k = 0; k < windows; ++k)
        body += "<g class=\"mark-stencil\">" + polyline(window_along(length, k, windows)) + "</g>";
    body += "<g class=\"segment-vis\">" + polyline(line) + "</g></g>";
    return pattern("Windows#40", length, 20, body);
}

// The old layout's design file (format version 4) of one such pattern.
inline std::string windows_design(int windows, int points, double length)
{
    std::string text = design(windows_pattern(windows, points, length));
    const std::string version = "<FileFormatVersion>5</FileFormatVersion>";
    return text.replace(text.find(version), version.size(), "<FileFormatVersion>4</FileFormatVersion>");
}

}  // namespace stencil_designs

#endif
