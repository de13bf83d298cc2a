// Times the sheet layout of 200 and of 2000 copies (20 parts of about 2,000
// points, 5 or 50 copies each, mirrored parity twins) on 1,500 x 1,000 mm
// sheets, page after page until every copy is placed, against the work
// every layout needs at least: making the copies and one grown outline per
// copy.  Each job is the best of five runs.
//
// With a folder as argument each job runs once and its layout is written
// there, page by page: "JOB-placements.txt" (every placed copy's part, size and
// bounding box) and "JOB-page-N.ps" (the PostScript sheet), so that two
// builds can be compared copy for copy.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "sheet_output.h"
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

struct timing {
    int copies = 0, placed = 0, pages = 0;
    double floor = 0, layout = 0, slowest_page = 0;
};

// The model and cut list of a job: 20 parts, copies_per_part of each.
VCAMModel *make_job(int copies_per_part)
{
    VCAMModel *model = new VCAMModel;
    delete cut_list;
    cut_list = new VCutList(model);
    for (int k = 0; k < 20; ++k) {
        VCAMPart *part = VCAMPart::newPart();
        char name[16];
        snprintf(name, sizeof name, "P%d", k);
        free(part->part->name);
        part->part->name = strdup(name);
        part->part->parity = true;
        part->part->nest_aux = k % 3;
        part->part->rotation[0] = point3d(std::cos(k), std::sin(k), 0);
        std::vector<point3d> p = outline(2000, k);
        VPolyline *line = new VPolyline(0, static_cast<int>(p.size()), p.data());
        line->flags |= LINE_CLOSED;
        part->base_spart->lines.append(line);
        part->base_spart->markLargestOutline();
        model->addPart(part);
        for (int c = 0; c < copies_per_part; ++c)
            cut_list->add(part, part->base_spart->size);
    }
    return model;
}

// One run of a job; with a folder, the placements and sheets go there.
timing run_job(int copies_per_part, const std::string &job, const std::string &folder)
{
    const double gap = 2 * prefs->cut_tool_compensation[1] + prefs->cut_separation_gap + 0.5;
    VCAMModel *model = make_job(copies_per_part);
    timing t;

    // The floor: the copies and one grown outline each.
    auto start = std::chrono::steady_clock::now();
    t.copies = cut_list->makeCopies(true);
    for (col_node *n = cut_list->to_place.first; n; n = n->next == cut_list->to_place.first ? nullptr : n->next)
        static_cast<VScaledPart *>(n->data)->offsetOutline(gap);
    t.floor = seconds_since(start);

    FILE *placements = nullptr;
    if (!folder.empty())
        placements = fopen((folder + "/" + job + "-placements.txt").c_str(), "w");
    // The layout, page after page; the writing is not timed.
    double timed = 0;
    bool done = false;
    bool first = true;
    while (!done) {
        auto page_start = std::chrono::steady_clock::now();
        done = layout_cut_page(first, true);
        first = false;
        double s = seconds_since(page_start);
        timed += s;
        t.slowest_page = std::max(t.slowest_page, s);
        ++t.pages;
        t.placed += cut_list->placed.count;
        if (placements) {
            fprintf(placements, "page %d: %d copies, efficiency %.9f\n", t.pages, cut_list->placed.count,
                    cut_list->efficiency);
            col_node *n = cut_list->placed.first;
            for (int i = 0; i < cut_list->placed.count; ++i, n = n->next) {
                VScaledPart *c = static_cast<VScaledPart *>(n->data);
                VPolyline *o = c->firstOutline();
                fprintf(placements, "  %s %g box %.6f %.6f %.6f %.6f first %.6f %.6f\n", c->parent->name, c->size,
                        c->bbox_min.x, c->bbox_min.y, c->bbox_max.x, c->bbox_max.y, o ? o->points[0].x : 0,
                        o ? o->points[0].y : 0);
            }
            std::string ps = folder + "/" + job + "-page-" + std::to_string(t.pages) + ".ps";
            if (FILE *f = fopen(ps.c_str(), "w")) {
                write_sheet_postscript(cut_list, f);
                fclose(f);
            }
        }
        if (cut_list->placed.count == 0)
            break;
    }
    t.layout = timed;
    if (placements)
        fclose(placements);
    delete cut_list;
    cut_list = nullptr;
    delete model;
    return t;
}

// The best of five runs of a job: the shortest floor, layout and page.
timing best_run(int copies_per_part, const std::string &job, const std::string &folder)
{
    timing best;
    const int runs = folder.empty() ? benchsupport::best_of_runs : 1;
    for (int run = 0; run < runs; ++run) {
        timing t = run_job(copies_per_part, job, run == 0 ? folder : std::string());
        if (run == 0) {
            best = t;
            continue;
        }
        best.floor = std::min(best.floor, t.floor);
        best.layout = std::min(best.layout, t.layout);
        best.slowest_page = std::min(best.slowest_page, t.slowest_page);
    }
    printf("%d copies: made %d, placed %d on %d pages\n", best.copies, best.copies, best.placed, best.pages);
    printf("  floor (makeCopies + offsetOutline per copy): %.3f s\n", best.floor);
    printf("  whole layout: %.3f s (%.1fx the floor), slowest page %.3f s\n", best.layout,
           best.floor > 0 ? best.layout / best.floor : 0.0, best.slowest_page);
    return best;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string folder = argc > 1 ? argv[1] : "";
    prefs = new VPrefs;
    prefs->page_width = 1500;
    prefs->page_height = 1000;
    prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 10;
    prefs->draw_part_names = prefs->draw_grading_sizes = false;
    prefs->printer_paper_side = true;
    prefs->max_nesting_strip = 1000;

    timing small = best_run(5, "200", folder);
    timing large = best_run(50, "2000", folder);
    using benchsupport::format;
    using benchsupport::report_aim;
    report_aim("every copy placed", format("%d of %d, %d of %d", small.placed, small.copies, large.placed, large.copies),
               small.placed == small.copies && large.placed == large.copies);
    report_aim("200 copies within 10 x the floor", format("%.1f x", small.floor > 0 ? small.layout / small.floor : 0.0),
               small.layout <= 10 * small.floor);
    report_aim("2000 copies within 15 x the 200-copy time",
               format("%.1f x", small.layout > 0 ? large.layout / small.layout : 0.0),
               large.layout <= 15 * small.layout);
    double slowest = std::max(small.slowest_page, large.slowest_page);
    report_aim("no page over 1 s", format("slowest page %.3f s", slowest), slowest < 1);
    return benchsupport::aims_exit_code();
}
