// Times offset_points, remove_loops and resampleSpline on outlines of 1,000,
// 10,000 and 100,000 points and prints the times and their growth.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "geometry.h"
#include "spline.h"

namespace {

// A counter-clockwise outline with concave bays, like a shoe part, of
// about 700 mm around.
std::vector<point3d> outline(int n)
{
    std::vector<point3d> p;
    p.reserve(n);
    // The start point isn't repeated at the end, so the closing segment is implied and the calls
    // below are told of it by their closed flag.
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        // The radius stays between 67 and 133: five broad lobes of 25 with 17 ripples of 8 on top,
        // which make the bays.
        double r = 100 * (1 + 0.25 * std::sin(5 * t) + 0.08 * std::sin(17 * t));
        p.emplace_back(r * std::cos(t), 0.6 * r * std::sin(t), 0);
    }
    return p;
}

// The same outline with ten small self-crossing loops along it.
std::vector<point3d> outline_with_loops(int n)
{
    std::vector<point3d> p = outline(n);
    for (int k = 0; k < 10; ++k) {
        // Odd twentieths of the way round: 50, 150 up to 950 for n = 1,000. They keep clear of
        // both ends, so i - 1 and i + 1 are valid indexes without wrapping.
        int i = (k * 2 + 1) * n / 20;
        point3d d = p[i + 1] - p[i - 1];
        // d turned a quarter left, which points into a counter-clockwise outline.
        point3d normal(-d.y, d.x, 0);
        // Three vertices moved to make the line run back over itself.
        p[i] = p[i] + d * 3 + normal * 2;
        // d spans two steps, so p[i] goes six steps forward and p[i + 1] six back, both four steps
        // inward. Counted in steps from i, the line runs -1, +6, -5, +2, and its first and last
        // legs cross near +0.5. d was taken before either point moved, so both shifts use the same
        // direction.
        p[i + 1] = p[i + 1] - d * 3 + normal * 2;
    }
    return p;
}

// Mean time of one call. The run is repeated until 300 ms have passed or 1,000 calls are made: a
// 0.1 ms call runs 1,000 times, a 40 ms call 8 times, a 500 ms call once.
double time_ms(const std::function<void()> &run)
{
    using clock = std::chrono::steady_clock;
    int reps = 0;
    auto start = clock::now();
    double elapsed = 0;
    do {
        run();
        ++reps;
        elapsed = std::chrono::duration<double, std::milli>(clock::now() - start).count();
    } while (elapsed < 300 && reps < 1000);
    return elapsed / reps;
}

}  // namespace

int main()
{
    const int sizes[] = {1000, 10000, 100000};
    struct Row {
        const char *name;
        // Works in two stages: make(n) prepares the input and returns the closure to be timed, so
        // the preparation is over before time_ms starts its clock.
        std::function<std::function<void()>(int)> make;
        double ms[3];
    };
    std::vector<Row> rows = {
        {"offset_points +2 mm",
         [](int n) {
             // Shared, because the points must outlive this call and std::function needs a closure
             // it can copy.
             auto p = std::make_shared<std::vector<point3d>>(outline(n));
             return [p]() {
                 int m = static_cast<int>(p->size());
                 delete[] offset_points(2, m, p->data(), true);
             };
         },
         {}},
        {"offset_points -8 mm",
         [](int n) {
             auto p = std::make_shared<std::vector<point3d>>(outline(n));
             return [p]() {
                 int m = static_cast<int>(p->size());
                 delete[] offset_points(-8, m, p->data(), true);
             };
         },
         {}},
        {"remove_loops (offset -8 mm)",
         [](int n) {
             std::vector<point3d> p = outline(n);
             int m = n;
             point3d *off = offset_points(-8, m, p.data(), true);
             // m is read here as the length of the returned array. The offset is made once,
             // outside the timing, so this row measures remove_loops alone.
             auto src = std::make_shared<std::vector<point3d>>(off, off + m);
             delete[] off;
             auto work = std::make_shared<std::vector<point3d>>();
             // remove_loops gets work's own storage, so each repetition starts by restoring it
             // from src; otherwise later runs could see loops already removed. The copy is part of
             // the time, but work keeps its capacity between runs.
             return [src, work]() {
                 *work = *src;
                 int k = static_cast<int>(work->size());
                 remove_loops(k, work->data(), true);
             };
         },
         {}},
        {"remove_loops (10 loops)",
         [](int n) {
             // Ten loops at every size, so only the number of points grows from column to column.
             auto src = std::make_shared<std::vector<point3d>>(outline_with_loops(n));
             auto work = std::make_shared<std::vector<point3d>>();
             return [src, work]() {
                 *work = *src;
                 int k = static_cast<int>(work->size());
                 remove_loops(k, work->data(), true);
             };
         },
         {}},
        {"resampleSpline closed, n out",
         [](int n) {
             std::vector<point3d> p = outline(n);
             auto src = std::make_shared<point3d_array>(n, p.data());
             auto out = std::make_shared<point3d_array>(n);
             return [src, out]() { src->resampleSpline(*out, true); };
         },
         {}},
        {"resampleSpline open, n out",
         [](int n) {
             std::vector<point3d> p = outline(n);
             auto src = std::make_shared<point3d_array>(n, p.data());
             auto out = std::make_shared<point3d_array>(n);
             return [src, out]() { src->resampleSpline(*out, false); };
         },
         {}},
    };
    double slowest = 0;
    printf("%-30s %12s %12s %12s %10s %10s\n", "operation (ms per call)", "1,000", "10,000", "100,000", "x10", "x100");
    for (Row &row : rows) {
        for (int s = 0; s < 3; ++s)
            row.ms[s] = time_ms(row.make(sizes[s]));
        // Both ratios are for one tenfold step: the last column divides the 100,000 time by the
        // 10,000 time.
        printf("%-30s %12.3f %12.3f %12.3f %10.1f %10.1f\n", row.name, row.ms[0], row.ms[1], row.ms[2],
               row.ms[1] / row.ms[0], row.ms[2] / row.ms[1]);
        // Only the 10,000-point column counts towards the aim.
        slowest = std::max(slowest, row.ms[1]);
    }
    // For n log n the factor is 10 x 4/3 = 13.3 for the first step and 10 x 5/4 = 12.5 for the
    // second.
    printf("growth per tenfold size: linear 10, n log n about 13 (1,000 to 10,000) and 12.5 (10,000 to 100,000)\n");
    benchsupport::report_aim("every call on 10,000 points under 50 ms",
                             benchsupport::format("slowest %.3f ms", slowest), slowest < 50);
    return benchsupport::aims_exit_code();
}
