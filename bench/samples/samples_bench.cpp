// Times the sheet layout of 200 copies (20 parts of about 2,000 points, 5
// copies each, mirrored parity twins) on 1,500 x 1,000 mm sheets, page
// after page until every copy is placed, against the work every layout
// needs at least: making the copies and one grown outline per copy.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "bench_support.h"
#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// A shoe-like outline of n points: counter-clockwise, concave bays, a
// waist; its size varies with k.
std::vector<point3d> outline(int n, int k)
{
    double length = 90 + 9 * (k % 10), width = 0.45 + 0.03 * (k % 7);
    std::vector<point3d> p;
    p.reserve(n);
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        double r = length * (1 + 0.2 * std::sin(5 * t + k) + 0.06 * std::sin(17 * t));
        double y = width * r * std::sin(t);
        if (y > 0)
            y *= 1 - 0.3 * std::exp(-std::pow(r * std::cos(t), 2) / 900);
        p.emplace_back(r * std::cos(t), y, 0);
    }
    return p;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main()
{
    prefs = new VPrefs;
    prefs->page_width = 1500;
    prefs->page_height = 1000;
    prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 10;
    prefs->draw_part_names = prefs->draw_grading_sizes = false;
    prefs->printer_paper_side = true;
    prefs->max_nesting_strip = 1000;
    const double gap = 2 * prefs->cut_tool_compensation[1] + prefs->cut_separation_gap + 0.5;

    VCAMModel *model = new VCAMModel;
    cut_list = new VCutList(model);
    for (int k = 0; k < 20; ++k) {
        VCAMPart *part = VCAMPart::newPart();
        part->part->parity = true;
        part->part->nest_aux = k % 3;
        part->part->rotation[0] = point3d(std::cos(k), std::sin(k), 0);
        std::vector<point3d> p = outline(2000, k);
        VPolyline *line = new VPolyline(0, static_cast<int>(p.size()), p.data());
        line->flags |= LINE_CLOSED;
        part->base_spart->lines.append(line);
        part->base_spart->markLargestOutline();
        model->addPart(part);
        for (int c = 0; c < 5; ++c)
            cut_list->add(part, part->base_spart->size);
    }

    // The floor: the copies and one grown outline each.
    auto start = std::chrono::steady_clock::now();
    int copies = cut_list->makeCopies(true);
    for (col_node *n = cut_list->to_place.first; n; n = n->next == cut_list->to_place.first ? nullptr : n->next)
        static_cast<VScaledPart *>(n->data)->offsetOutline(gap);
    double floor_time = seconds_since(start);

    // The layout, page after page.
    start = std::chrono::steady_clock::now();
    int pages = 0, placed = 0;
    double slowest = 0;
    bool done = false;
    bool first = true;
    while (!done) {
        auto page_start = std::chrono::steady_clock::now();
        done = layout_cut_page(first, true);
        first = false;
        double t = seconds_since(page_start);
        slowest = std::max(slowest, t);
        ++pages;
        placed += cut_list->placed.count;
        printf("page %d: %d copies, efficiency %.1f%%, %.3f s\n", pages, cut_list->placed.count,
               100 * cut_list->efficiency, t);
        if (cut_list->placed.count == 0)
            break;
    }
    double layout_time = seconds_since(start);

    printf("copies made %d, placed %d on %d pages\n", copies, placed, pages);
    printf("floor (makeCopies + offsetOutline per copy): %.3f s\n", floor_time);
    printf("whole layout: %.3f s (%.1fx the floor), slowest page %.3f s\n", layout_time,
           floor_time > 0 ? layout_time / floor_time : 0.0, slowest);
    benchsupport::report_aim("every copy placed, the layout within 10 x the floor, under 1 s per page",
                             benchsupport::format("%d of %d placed, %.1f x, slowest page %.3f s", placed, copies,
                                                  floor_time > 0 ? layout_time / floor_time : 0.0, slowest),
                             placed == copies && layout_time <= 10 * floor_time && slowest < 1);
    delete cut_list;
    cut_list = nullptr;
    delete model;
    return benchsupport::aims_exit_code();
}
