// Times VPolyline::offset (tool compensation, out and in) and
// VPolyline::crossings on outlines of 1,000, 10,000 and 100,000 points, and
// prints the times and their growth from one size to the next.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_support.h"
#include "line_ops.h"
#include "polyline.h"

namespace {

// A shoe-like outline of about 700 mm around: counter-clockwise, with
// concave bays, a waist and a narrow slot at the heel that the outward
// offset closes over (a loop to remove).
std::vector<point3d> outline(int n)
{
    std::vector<point3d> p;
    p.reserve(n + 3);
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = 100 * (1 + 0.25 * std::sin(5 * t) + 0.08 * std::sin(17 * t));
        double y = 0.6 * r * std::sin(t);
        if (y > 0)
            y *= 1 - 0.3 * std::exp(-std::pow(r * std::cos(t), 2) / 900);
        p.emplace_back(r * std::cos(t), y, 0);
        if (i == n / 2) {
            p.back() = point3d(p.back().x, 0.75, 0);
            p.emplace_back(p.back().x + 25, 0.75, 0);
            p.emplace_back(p.back().x, -0.75, 0);
            p.emplace_back(p.back().x - 25, -0.75, 0);
        }
    }
    return p;
}

// A closed wavy ring of n points along the outline, 8 mm to either side of
// it in 100 waves: about 200 crossings at every size.
std::vector<point3d> wavy(int n)
{
    std::vector<point3d> p;
    p.reserve(n);
    const int waves = 100;
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = 100 * (1 + 0.25 * std::sin(5 * t) + 0.08 * std::sin(17 * t)) + 8 * std::sin(waves * t);
        p.emplace_back(r * std::cos(t), 0.6 * r * std::sin(t), 0);
    }
    return p;
}

VPolyline *closed_line(const std::vector<point3d> &p)
{
    std::vector<point3d> q = p;
    q.push_back(p.front());
    return new VPolyline(0, static_cast<int>(q.size()), q.data());
}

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
    const char *names[] = {"offset +2 (out)", "offset -2 (in)", "crossings, shifted copy", "crossings, wavy ring"};
    double times[4][3];
    size_t counts[4][3];
    for (int s = 0; s < 3; ++s) {
        const int n = sizes[s];
        const std::vector<point3d> p = outline(n);
        VPolyline *shape = closed_line(p);
        for (int k = 0; k < 2; ++k) {
            double d = k == 0 ? 2 : -2;
            int result = 0;
            times[k][s] = time_ms([&] {
                VPolyline copy(0, 0, nullptr);
                copy = *shape;
                copy.offset(d);
                result = copy.npts;
            });
            counts[k][s] = static_cast<size_t>(result);
        }
        // A copy moved by 3 mm: a few crossings.
        std::vector<point3d> moved = p;
        for (point3d &q : moved)
            q.x += 3;
        VPolyline *shifted = closed_line(moved);
        VPolyline *ring = closed_line(wavy(n));
        VPolyline *others[2] = {shifted, ring};
        for (int k = 0; k < 2; ++k) {
            col_list lines;
            lines.append(others[k]);
            size_t found = 0;
            times[2 + k][s] = time_ms([&] {
                col_list result;
                shape->crossings(result, lines);
                found = static_cast<size_t>(result.count);
                delete_crossings(result);
            });
            counts[2 + k][s] = found;
        }
        delete shape;
        delete shifted;
        delete ring;
    }
    printf("%-26s %14s %14s %14s   growth 1k->10k  10k->100k\n", "operation", "1,000 pts", "10,000 pts",
           "100,000 pts");
    for (int k = 0; k < 4; ++k) {
        printf("%-26s", names[k]);
        for (int s = 0; s < 3; ++s)
            printf(" %11.3f ms", times[k][s]);
        printf("   %8.1fx %9.1fx\n", times[k][1] / times[k][0], times[k][2] / times[k][1]);
        printf("%-26s", "  (result points/crossings)");
        for (int s = 0; s < 3; ++s)
            printf(" %14zu", counts[k][s]);
        printf("\n");
    }
    benchsupport::report_aim("a 10,000-point outline offset in under 100 ms",
                             benchsupport::format("%.3f ms out, %.3f ms in", times[0][1], times[1][1]),
                             times[0][1] < 100 && times[1][1] < 100);
    return benchsupport::aims_exit_code();
}
