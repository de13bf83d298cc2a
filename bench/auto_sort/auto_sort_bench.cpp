// Times the automatic cutting order (VScaledPart::sortLinesForCutting) on a
// 2000 x 2000 mm outline with small holes (radius 2, 8 points, tool 1):
// 1,500 and 2,000 holes at pseudo-random places (whole millimetres), and
// 2,000 on a grid.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "bench_support.h"
#include "part.h"
#include "polyline.h"

namespace {

const double side = 2000;

VPolyline *closed_line(std::vector<point3d> p)
{
    p.push_back(p.front());
    auto *line = new VPolyline(0, static_cast<int>(p.size()), p.data());
    line->flags |= 1;
    return line;
}

VPolyline *hole(double cx, double cy)
{
    std::vector<point3d> p;
    for (int k = 0; k < 8; ++k)
        p.emplace_back(cx + 2 * std::cos(k * M_PI / 4), cy + 2 * std::sin(k * M_PI / 4), 0);
    return closed_line(p);
}

// The hole centres: pseudo-random (the same every run) or on a grid.
std::vector<point3d> centres(int count, bool random)
{
    std::vector<point3d> c;
    if (random) {
        std::mt19937 gen(20261217);
        // Whole millimetres, as from a scan: some places repeat, many lie in
        // a row, which is what keeps the uncrossing busy.
        auto coordinate = [&] { return 10.0 + gen() % static_cast<unsigned>(side - 20); };
        for (int i = 0; i < count; ++i) {
            double x = coordinate();
            c.emplace_back(x, coordinate(), 0);
        }
        return c;
    }
    int per_row = static_cast<int>(std::ceil(std::sqrt(count)));
    double step = (side - 20) / per_row;
    for (int i = 0; i < count; ++i)
        c.emplace_back(10 + step * (i % per_row + 0.5), 10 + step * (i / per_row + 0.5), 0);
    return c;
}

// The best of five sorts of fresh copies of the job, in seconds; order: a
// hash of the first points in the order found, to compare builds with.
double time_sort(const std::vector<point3d> &holes, unsigned long long &order)
{
    double best = 0;
    for (int run = 0; run < 5; ++run) {
        VScaledPart size;
        size.lines.append(closed_line({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}}));
        for (const point3d &c : holes)
            size.lines.append(hole(c.x, c.y));
        auto t0 = std::chrono::steady_clock::now();
        size.sortLinesForCutting();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        best = run == 0 ? s : std::min(best, s);
        order = 14695981039346656037ull;
        col_node *node = size.lines.first;
        for (int i = 0; i < size.lines.count; ++i, node = node->next) {
            const point3d &p = static_cast<VPolyline *>(node->data)->points[0];
            order = (order ^ static_cast<unsigned long long>(std::llround(p.x * 1000))) * 1099511628211ull;
            order = (order ^ static_cast<unsigned long long>(std::llround(p.y * 1000))) * 1099511628211ull;
        }
    }
    return best;
}

}  // namespace

int main()
{
    struct job {
        const char *name;
        int holes;
        bool random;
    } jobs[] = {{"1,500 random holes", 1500, true},
                {"2,000 random holes", 2000, true},
                {"2,000 holes on a grid", 2000, false}};
    double seconds[3];
    std::printf("Auto Sort (cutting order) of a 2000 x 2000 mm outline with holes, best of 5 runs\n");
    for (int k = 0; k < 3; ++k) {
        unsigned long long order = 0;
        seconds[k] = time_sort(centres(jobs[k].holes, jobs[k].random), order);
        std::printf("  %-24s %9.3f s   (order %016llx)\n", jobs[k].name, seconds[k], order);
    }
    benchsupport::report_aim("2,000 holes at random places sorted within 1 s",
                             benchsupport::format("%.3f s", seconds[1]), seconds[1] <= 1);
    return benchsupport::aims_exit_code();
}
