// The 3D profile generators: normal, revolution, tangential, curved (with
// its finish path) and convolution profiles.
#include "profiles.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "geometry.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

profile_result::~profile_result()
{
    for (VPolyline *l : lines)
        delete l;
}

std::vector<VPolyline *> profile_result::release()
{
    std::vector<VPolyline *> out;
    out.swap(lines);
    return out;
}

namespace {

const char too_short[] = "Line too short";
const char invalid_step[] = "Invalid step !";

void refuse(profile_result &out, const char *text)
{
    for (VPolyline *l : out.lines)
        delete l;
    out.lines.clear();
    out.error = text;
}

void set_tool(VPolyline *l, int tool)
{
    l->flags = (l->flags & ~LINE_TOOL_MASK) | tool;
}

// A height built on a base value that has the opposite sign.
bool opposite(double height, double base)
{
    return height * base < 0;
}

// The sub-steps of an optimised position: more scanlines where the height
// changes steeply, at most 5.
int sub_steps(double height, double previous, double step)
{
    int k = static_cast<int>(std::fabs(height - previous) / std::fabs(step) * 2 + 1.1);
    return std::min(5, std::max(1, k));
}

// A 3D line from the points, with the values of the copies of the
// revolution, tangential and convolution profiles.
VPolyline *copy_line(const std::vector<point3d> &pts, int profile_id, int side)
{
    auto *l = new VPolyline(0, static_cast<int>(pts.size()), pts.data());
    set_tool(l, PROFILE_TOOL);
    l->tool_comp = side;
    l->thickness = -1;
    l->profile_id = profile_id;
    return l;
}

double plan_length(const VPolyline *l)
{
    double s = 0;
    for (int i = 1; i < l->npts; ++i)
        s += distance2(l->points[i - 1], l->points[i]);
    if (l->isClosed() && l->npts > 1)
        s += distance2(l->points[l->npts - 1], l->points[0]);
    return s;
}

}  // namespace

profile_probe::profile_probe(const VPolyline *profile, double reach) : profile_(profile), last_(profile->points[0])
{
    bounding_box(profile->npts, profile->points, lo_, hi_);
    lo_ = lo_ - point3d(1, 1, 0);
    hi_ = hi_ + point3d(1, 1, 0);
    const point3d &f = profile->points[0];
    lo_.x = std::min(lo_.x, f.x - reach);
    lo_.y = std::min(lo_.y, f.y - reach);
    hi_.x = std::max(hi_.x, f.x + reach);
    hi_.y = std::max(hi_.y, f.y + reach);
}

const point3d &profile_probe::at(double position, bool vertical)
{
    point3d ends[2];
    if (vertical) {
        ends[0] = point3d(position, lo_.y, 0);
        ends[1] = point3d(position, hi_.y, 0);
    } else {
        ends[0] = point3d(lo_.x, position, 0);
        ends[1] = point3d(hi_.x, position, 0);
    }
    VPolyline probe(0, 2, ends);
    point3d found;
    if (profile_->nearestCrossing(profile_->points[0], &probe, found) != DBL_MAX)
        last_ = found;
    return last_;
}

// ---- normal profile -----------------------------------------------------------

void normal_profile(const VPolyline *profile, const profile_params &p, profile_result &out)
{
    if (!profile || !profile->points || profile->npts < 2)
        return;
    const bool along_x = !p.horizontal;  // vertical scanlines laid along X
    const point3d f = profile->points[0];
    const point3d l = profile->points[profile->npts - 1];
    const double c0 = along_x ? f.x : f.y;   // scan coordinate of the first point
    const double cl = along_x ? l.x : l.y;
    const double h0 = along_x ? f.y : f.x;   // height coordinate of the first point
    const double extent = cl - c0;
    double s = std::max(0.1, p.step);
    if (extent < 0)
        s = -s;
    bool optimize = p.optimize && std::fabs(s) >= 0.25;
    double n_real = std::floor(extent / s + 0.5);
    if (n_real <= 1) {
        refuse(out, too_short);
        return;
    }
    if ((n_real + 1) * (optimize ? 5 : 1) > PROFILE_MAX_LINES) {
        refuse(out, invalid_step);
        return;
    }
    const int n = static_cast<int>(n_real);
    const double end_z = p.oblique ? p.end_z : p.start_z;
    const double sign = s > 0 ? 1 : -1;
    profile_probe probe(profile, p.length);
    auto height_at = [&](double position) {
        const point3d &c = probe.at(position, along_x);
        return along_x ? c.y : c.x;
    };

    double previous = h0;
    for (int i = 0; i <= n; ++i) {
        double r = c0 + i * s;
        bool clamped = false;
        if (i == 0) {
            r = c0 + s * 1e-6;
        } else if ((s > 0 && r >= cl) || (s < 0 && r <= cl)) {
            // The last position (or one past the end) probes just inside the
            // profile's end, on its own side.
            r = cl - sign * 1e-6;
            clamped = true;
        }
        const double at_r = height_at(r);
        int k = optimize && i > 0 ? sub_steps(at_r, previous, s) : 1;
        if (clamped)
            optimize = false;
        double u = at_r;
        for (int j = 1; j <= k; ++j) {
            // The last sub-step is the position itself (the first scanline
            // lies on the first point, probed just inside the profile).
            double v = j == k ? (i == 0 ? c0 : r) : c0 + (i - 1 + double(j) / k) * s;
            u = j == k ? at_r : height_at(v);
            point3d ends[2];
            if (along_x) {
                ends[0] = point3d(v, h0, 0);
                ends[1] = point3d(v, h0 + p.length, 0);
            } else {
                ends[0] = point3d(h0, v, 0);
                ends[1] = point3d(h0 + p.length, v, 0);
            }
            auto *line = new VPolyline(0, 2, ends);
            set_tool(line, PROFILE_TOOL);
            line->elev = u - h0 + p.start_z;
            line->end_elev = u - h0 + end_z;
            line->tool_comp = p.side;
            line->profile_id = profile->id;
            out.crosses_zero = out.crosses_zero || opposite(line->elev, p.start_z) || opposite(line->end_elev, end_z);
            out.lines.push_back(line);
        }
        previous = u;
    }
}

// ---- revolution profile -----------------------------------------------------------

void revolution_profile(const VPolyline *profile, double angle_step, double z_offset, profile_result &out)
{
    if (!profile || !profile->points || profile->npts < 2 || !(angle_step > 0.01) || !(angle_step <= 45))
        return;
    const point3d f = profile->points[0];
    std::vector<point3d> half;
    for (int i = 0; i < profile->npts; ++i) {
        const point3d &q = profile->points[i];
        half.push_back(point3d(q.x, f.y, z_offset + q.y - f.y));
    }
    // Turned clockwise about the vertical axis through the first point.
    auto turned = [&](double degrees) {
        double a = degrees * M_PI / 180, c = std::cos(a), sn = std::sin(a);
        std::vector<point3d> t;
        for (const point3d &q : half) {
            double dx = q.x - f.x, dy = q.y - f.y;
            t.push_back(point3d(f.x + dx * c + dy * sn, f.y - dx * sn + dy * c, q.z));
        }
        return t;
    };
    for (int i = 0;; ++i) {
        double a = i * angle_step;
        if (a >= 180 - 1e-9)
            break;
        // The copy at a + 180 runs into the centre, the copy at a out of it.
        std::vector<point3d> back = turned(a + 180);
        std::vector<point3d> ahead = turned(a);
        std::vector<point3d> across(back.rbegin(), back.rend());
        across.insert(across.end(), ahead.begin() + 1, ahead.end());
        VPolyline *line = copy_line(across, profile->id, 0);
        if (i % 2 == 1)
            line->reverse();
        for (const point3d &q : across)
            out.crosses_zero = out.crosses_zero || opposite(q.z, z_offset);
        out.lines.push_back(line);
    }
}

// ---- tangential profile -----------------------------------------------------------

void tangential_profile(const VPolyline *profile, const profile_params &p, profile_result &out)
{
    if (!profile || !profile->points || profile->npts < 2)
        return;
    const double s = std::max(0.1, p.step);
    const double length = std::max(0.0, p.length);
    if (length / s + 1 > PROFILE_MAX_LINES) {
        refuse(out, invalid_step);
        return;
    }
    const int q = std::max(1, static_cast<int>(length / s + 0.5));
    const double last_z = p.oblique ? p.end_z : p.start_z;
    const double dz = (last_z - p.start_z) / q;
    const point3d f = profile->points[0];
    double offset = p.start_z;
    for (int i = 0;; ++i) {
        double t = i * s;
        if (t > length + 1e-9)
            break;
        std::vector<point3d> pts;
        for (int k = 0; k < profile->npts; ++k) {
            const point3d &a = profile->points[k];
            if (p.horizontal)
                pts.push_back(point3d(a.x, f.y + t, offset + a.y - f.y));
            else
                pts.push_back(point3d(f.x + t, a.y, offset + a.x - f.x));
        }
        for (const point3d &a : pts)
            out.crosses_zero = out.crosses_zero || opposite(a.z, offset);
        VPolyline *line = copy_line(pts, profile->id, 0);
        if (i % 2 == 1)
            line->reverse();
        out.lines.push_back(line);
        offset += dz;
    }
}

// ---- curved profile -----------------------------------------------------------

namespace {

// Whether the offset copy of a closed plan curve at the distance has
// collapsed: no area left, or, shrunk, turned inside out.  A true inward
// offset keeps |distance| from the curve, so it stays inside the curve's box
// narrowed by that much on every side (less the thinning of the points).
bool offset_collapsed(const VPolyline *plan, const VPolyline *pass, double distance)
{
    if (!plan->isClosed())
        return false;
    if (!pass->points || pass->npts < 3)
        return true;
    const double plan_area = std::fabs(signed_area(plan->npts, plan->points));
    const double area = std::fabs(signed_area(pass->npts, pass->points));
    if (area <= 1e-6)
        return true;
    if (area >= plan_area)
        return false;  // a growing offset never collapses
    point3d lo, hi;
    bounding_box(plan->npts, plan->points, lo, hi);
    const double inset = std::fabs(distance) - (prefs ? prefs->filter_dist : 0.1) - 1e-6;
    for (int k = 0; k < pass->npts; ++k) {
        const point3d &q = pass->points[k];
        if (q.x < lo.x + inset || q.x > hi.x - inset || q.y < lo.y + inset || q.y > hi.y - inset)
            return true;
    }
    return false;
}

}  // namespace

void curved_profile(VPolyline *plan, const VPolyline *section, const curved_params &p, profile_result &out)
{
    if (!plan || !section || !plan->points || plan->npts < 2 || !section->points || section->npts < 2)
        return;
    const bool h = p.horizontal_tool;
    const point3d f = section->points[0];
    const point3d l = section->points[section->npts - 1];
    const double extent = h ? l.y - f.y : l.x - f.x;
    double s = std::max(0.1, p.step);
    if (extent < 0)
        s = -s;
    if (p.finish)
        s /= 4;
    double n_real = std::floor(extent / s + 0.5);
    if (n_real <= 1) {
        refuse(out, too_short);
        return;
    }
    if (n_real > PROFILE_MAX_LINES) {
        refuse(out, invalid_step);
        return;
    }
    const int n = static_cast<int>(n_real);
    const double end_z = p.oblique && !plan->isClosed() ? p.end_z : p.start_z;
    const double last = h ? l.y : l.x;
    const double first = h ? f.y : f.x;

    profile_probe probe(section, 0);
    std::vector<VPolyline *> passes;
    for (int i = 1; i <= n; ++i) {
        double m = first + i * s;
        if (i == n && ((s > 0 && m >= last) || (s < 0 && m <= last)))
            m = last - (s > 0 ? 1e-6 : -1e-6);
        const point3d c = probe.at(m, !h);
        const double distance = h ? c.x - f.x : i * s;
        VPolyline *pass = plan->offsetCopy(distance);
        if (offset_collapsed(plan, pass, distance)) {
            // Deeper passes would only turn further inside out.
            delete pass;
            break;
        }
        set_tool(pass, PROFILE_TOOL);
        pass->elev = c.y - f.y + p.start_z;
        pass->end_elev = c.y - f.y + end_z;
        pass->tool_comp = p.side;
        pass->profile_id = section->id;
        pass->vert_angle = h ? 90 : 0;
        out.crosses_zero = out.crosses_zero || opposite(pass->elev, p.start_z) || opposite(pass->end_elev, end_z);
        if (i % 2 == 1)
            pass->reverse();
        passes.push_back(pass);
    }

    if (passes.empty()) {
        refuse(out, invalid_step);
        return;
    }
    // The plan curve takes the passes' values (none of them depends on it).
    plan->elev = p.start_z;
    plan->end_elev = end_z;
    set_tool(plan, PROFILE_TOOL);
    plan->tool_comp = p.side;
    plan->profile_id = section->id;
    if (h)
        plan->vert_angle = 90;
    const int made = static_cast<int>(passes.size());
    VPolyline *finish = p.finish ? curved_profile_finish_path(std::max(0.0, p.finish_step), plan, passes) : nullptr;
    for (int i = 1; i <= made; ++i) {
        VPolyline *pass = passes[i - 1];
        if (!p.finish || i == made || (i < made - 1 && i % 4 == 0))
            out.lines.push_back(pass);
        else
            delete pass;
    }
    if (finish) {
        finish->layer = plan->layer;
        set_tool(finish, PROFILE_TOOL);
        finish->vert_angle = h ? 90 : 0;
        finish->profile_id = section->id;
        finish->tool_comp = 0;
        finish->flags |= LINE_PROFILE_3D;
        out.lines.push_back(finish);
    }
}

namespace {

// The nearest point of a line to p, with the end vertex of its segment and
// the arc length of the point from the line's start (closing segment last).
struct nearest_on_line {
    point3d point;
    int segment = 0;   // end vertex of the segment (npts: the closing segment)
    double arc = 0;
};

nearest_on_line nearest_on(const VPolyline *line, const point3d &p)
{
    nearest_on_line best;
    best.point = line->points[0];
    double best_d = distance2(p, best.point);
    double run = 0;
    int segments = line->npts - 1 + (line->isClosed() ? 1 : 0);
    for (int k = 1; k <= segments; ++k) {
        const point3d &a = line->points[k - 1];
        const point3d &b = line->points[k % line->npts];
        point3d q;
        nearest_point_on_segment(q, p, a, b);
        double d = distance2(p, q);
        if (d < best_d) {
            best_d = d;
            best.point = q;
            best.segment = k;
            best.arc = run + distance2(a, q);
        }
        run += distance2(a, b);
    }
    return best;
}

// The height of a line at an arc length: its own elevation ramp from elev
// at the start to end_elev at the end.
double ramp_height(const VPolyline *line, double arc)
{
    double total = plan_length(line);
    double t = total > 1e-9 ? std::min(1.0, std::max(0.0, arc / total)) : 0;
    return line->elev + t * (line->end_elev - line->elev);
}

}  // namespace

// The finish path zig-zags across the passes, station by station along the
// plan curve: outwards from the plan curve to the last pass, along the last
// pass, inwards back to the plan curve, along it, and so on.  Its points carry
// the height of the surface they touch: each point takes the elevation of
// the line it lies on (the plan curve or a pass) at that point, following
// that line's own ramp from its start elevation to its end elevation, so that
// the tool stays on the machined surface everywhere.
VPolyline *curved_profile_finish_path(double step, const VPolyline *plan, const std::vector<VPolyline *> &passes)
{
    if (!plan || !plan->points || plan->npts < 2 || passes.size() < 2 || !(step >= 0.1))
        return nullptr;
    for (const VPolyline *pass : passes)
        if (!pass || !pass->points || pass->npts < 1)
            return nullptr;
    const double a = plan_length(plan) + 1e-6;
    if (a < 2 * step)
        return nullptr;
    const double b = std::round(a / step);
    if (!(b >= 1) || b > PROFILE_MAX_LINES)
        return nullptr;
    const double d = a / b - 1e-6;

    // The plan curve as an open chain (a closed one repeats its first point).
    std::vector<point3d> chain(plan->points, plan->points + plan->npts);
    if (plan->isClosed())
        chain.push_back(plan->points[0]);
    VPolyline open(0, 0, nullptr);
    open.resize(static_cast<int>(chain.size()));
    std::copy(chain.begin(), chain.end(), open.points);
    open.elev = plan->elev;
    open.end_elev = plan->end_elev;

    const VPolyline *last_pass = passes.back();
    std::vector<point3d> path;
    int previous_vertex = 0;       // plan vertex reached at the previous station
    int previous_segment = -1;     // last pass segment reached at the previous station
    bool outward = true;
    for (int station = 0;; ++station) {
        double dist = station * d;
        if (dist >= a)
            break;
        int vertex = 0;
        point3d sp;
        if (dist <= 0) {
            sp = chain[0];
            vertex = 0;
        } else if (!open.walk(0, std::min(dist, a - 1e-6 - 1e-9), vertex, sp)) {
            sp = chain.back();
            vertex = static_cast<int>(chain.size()) - 1;
        }
        sp.z = ramp_height(&open, dist);
        std::vector<point3d> across{sp};
        point3d before = sp;
        nearest_on_line reached;
        for (const VPolyline *pass : passes) {
            reached = nearest_on(pass, before);
            reached.point.z = ramp_height(pass, reached.arc);
            across.push_back(reached.point);
            before = reached.point;
        }
        if (outward) {
            for (int k = previous_vertex; k < vertex && k < static_cast<int>(chain.size()); ++k) {
                point3d q = chain[k];
                q.z = ramp_height(&open, k == 0 ? 0 : chain_length(static_cast<int>(chain.size()), chain.data(), 0, k));
                path.push_back(q);
            }
            path.insert(path.end(), across.begin(), across.end());
        } else {
            // Along the last pass from the previous station's point to this
            // one, in whichever direction the pass runs.
            if (previous_segment >= 0) {
                int from = previous_segment, to = reached.segment;
                double run = 0;
                std::vector<double> arcs(last_pass->npts, 0);
                for (int k = 1; k < last_pass->npts; ++k)
                    arcs[k] = (run += distance2(last_pass->points[k - 1], last_pass->points[k]));
                auto add = [&](int k) {
                    point3d q = last_pass->points[k];
                    q.z = ramp_height(last_pass, arcs[k]);
                    path.push_back(q);
                };
                if (to > from)
                    for (int k = std::max(from, 1); k < to && k < last_pass->npts; ++k)
                        add(k);
                else if (to < from)
                    for (int k = std::min(from - 1, last_pass->npts - 1); k >= std::max(to, 1); --k)
                        add(k);
            }
            path.insert(path.end(), across.rbegin(), across.rend());
        }
        previous_vertex = vertex;
        previous_segment = reached.segment;
        outward = !outward;
    }

    int n = static_cast<int>(path.size());
    remove_close_points(n, path.data(), false, 0.002);
    simplify_points(n, path.data(), 0.01, 0.8830222216, 1e12);
    if (n < 2)
        return nullptr;
    auto *line = new VPolyline(0, n, path.data());
    set_tool(line, 0);
    line->vert_angle_yaw = -1000;
    return line;
}

// ---- convolution profile -----------------------------------------------------------

void convolution_profile(const VPolyline *x_profile, const VPolyline *y_profile, const convolution_params &p,
                         profile_result &out)
{
    if (!x_profile || !y_profile || !x_profile->points || x_profile->npts < 1 || !y_profile->points)
        return;
    const point3d f = x_profile->points[0];
    const double xl = x_profile->points[x_profile->npts - 1].x;
    double s = std::max(0.1, p.step);
    if (xl - f.x < 0)
        s = -s;
    const bool optimize_asked = p.optimize;
    double n_real = std::floor((xl - f.x) / s + 0.5);
    if (n_real <= 1 || x_profile->npts < 2 || y_profile->npts < 2) {
        refuse(out, too_short);
        return;
    }
    if ((n_real + 1) * (optimize_asked ? 5 : 1) > PROFILE_MAX_LINES) {
        refuse(out, invalid_step);
        return;
    }
    const int n = static_cast<int>(n_real);
    const double yf = y_profile->points[0].y, yl = y_profile->points[y_profile->npts - 1].y;
    const double xf = y_profile->points[0].x;
    int g;
    if (yf > yl)
        g = s > 0 ? -1 : 1;
    else
        g = s > 0 ? 1 : -1;

    profile_probe probe(x_profile, 0);
    auto clamp = [&](double o, bool last_position) {
        if (last_position && ((s > 0 && o >= xl) || (s < 0 && o <= xl)))
            return xl - (s > 0 ? 1e-6 : -1e-6);
        return o;
    };
    auto height = [&](double o) { return probe.at(o, true).y - f.y + p.z_offset; };
    double previous = 0;
    int made = 0;
    for (int i = 0; i <= n; ++i) {
        double o = clamp(f.x + i * s, i == n);
        double v = height(o);
        int k = p.optimize && i > 0 ? sub_steps(v, previous, s) : 1;
        // Every line of a position compares its height with the previous
        // position's.
        const double line_previous = previous;
        for (int j = 1; j <= k; ++j) {
            double at = j == k ? o : f.x + (i - 1 + double(j) / k) * s;
            double h = j == k ? v : height(at);
            std::vector<point3d> pts;
            for (int m = 0; m < y_profile->npts; ++m) {
                const point3d &q = y_profile->points[m];
                pts.push_back(point3d(at, q.y, h + q.x - xf));
            }
            int side = -g;
            if (made > 0)
                side = line_previous > h ? g : line_previous < h ? -g : 0;
            for (const point3d &q : pts)
                out.crosses_zero = out.crosses_zero || opposite(q.z, p.z_offset);
            VPolyline *line = copy_line(pts, x_profile->id, side);
            if (made % 2 == 1)
                line->reverse();
            out.lines.push_back(line);
            ++made;
        }
        previous = v;
    }
}
