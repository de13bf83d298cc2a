// Benchmark of the importer framework's clean-up operations.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "importer_framework.h"

namespace {

const double kPi = 3.14159265358979323846;

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Point i of n evenly spaced ones, counter-clockwise from the rightmost point of the circle.
point3d on_circle(double r, int i, int n, double cx = 0, double cy = 0)
{
    double a = 2 * kPi * i / n;
    return point3d(cx + r * std::cos(a), cy + r * std::sin(a), 0);
}

// Cuts a ring into 10,000 two-point segments, about 1.26 long, then flips and shuffles them, so
// that neither list order nor direction helps clean_quality_lines to find a neighbour.
bool join_bench()
{
    const int n = 10000;
    // A fixed seed, so repeated runs of one build get the same input.
    std::mt19937 random(42);
    std::vector<point3d_array *> segments;
    for (int i = 0; i < n; ++i) {
        // The modulo brings the last segment back to point 0 itself. Neighbours compute their
        // shared end from the same index, so the coordinates are identical; an angle of 2 pi would
        // miss by a rounding error.
        point3d p[2] = {on_circle(2000, i, n), on_circle(2000, (i + 1) % n, n)};
        if (random() & 1)
            std::swap(p[0], p[1]);
        segments.push_back(new point3d_array(2, p));
    }
    std::shuffle(segments.begin(), segments.end(), random);
    col_list chains(0);
    for (point3d_array *s : segments)
        chains.append(s);
    auto start = std::chrono::steady_clock::now();
    clean_quality_lines(&chains, false, false, false);
    double t = seconds_since(start);
    // The point count is given only for a single chain; -1 stands for any other result.
    int points = chains.count == 1 ? static_cast<point3d_array *>(chains.first->data)->count : -1;
    printf("clean_quality_lines: %d shuffled segments -> %d chain(s) of %d points in %.3f s\n", n, chains.count,
           points, t);
    // Kept for the aim below, since the loop empties the list first.
    int chains_made = chains.count;
    while (chains.count)
        delete static_cast<point3d_array *>(chains.removeNode(chains.first));
    return benchsupport::report_aim("10,000 shuffled segments joined into one chain in under 1 s",
                                    benchsupport::format("%d chain(s) in %.3f s", chains_made, t),
                                    chains_made == 1 && t < 1.0);
}

// A closed cut line through the points (their segments are longer than the
// close gap, so the constructor leaves them open).
VPolyline *closed_line(const std::vector<point3d> &points)
{
    VPolyline *line = new VPolyline(6, static_cast<int>(points.size()), points.data());
    // The points don't repeat the first one at the end, so this flag alone marks the line as
    // closed.
    line->flags |= LINE_CLOSED_BITS;
    line->area(true);
    return line;
}

// Puts 2,000 small twelve-sided lines inside one big ring and times the choice of the outline
// among them.
bool outline_bench()
{
    const int outline_points = 10000, lines = 2000;
    std::mt19937 random(7);
    // Centres lie at most 900 out and the small circles have radius 2, so they reach 902 at most
    // and never touch the ring at 1,000. They may overlap each other.
    std::uniform_real_distribution<double> radius(0, 900), angle(0, 2 * kPi);
    VScaledPart size;
    std::vector<point3d> outline;
    for (int i = 0; i < outline_points; ++i)
        outline.push_back(on_circle(1000, i, outline_points));
    size.lines.append(closed_line(outline));
    for (int k = 0; k < lines; ++k) {
        double r = radius(random), a = angle(random);
        double cx = r * std::cos(a), cy = r * std::sin(a);
        std::vector<point3d> hole;
        for (int i = 0; i < 12; ++i)
            hole.push_back(on_circle(2, i, 12, cx, cy));
        size.lines.append(closed_line(hole));
    }
    auto start = std::chrono::steady_clock::now();
    VPolyline *chosen = select_outline(&size, false);
    double t = seconds_since(start);
    // The number of points tells which line was chosen: the ring was made with 10,000, the small
    // ones with 12. The line count is read after the call, so it shows what the call left in the
    // list.
    printf("select_outline: %d lines inside a %d-point outline -> %d lines kept, outline %s, in %.3f s\n", lines,
           chosen ? chosen->npts : 0, size.lines.count, chosen ? "found" : "missing", t);
    return benchsupport::report_aim("the outline chosen among 2,000 lines in under 1 s",
                                    benchsupport::format("outline %s in %.3f s", chosen ? "found" : "missing", t),
                                    chosen && t < 1.0);
}

}  // namespace

int main()
{
    // Both results are ignored here, so the second benchmark runs even if the first misses its
    // aim.
    join_bench();
    outline_bench();
    return benchsupport::aims_exit_code();
}
