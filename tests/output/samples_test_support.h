// A small model for the samples engine tests: parts made of closed
// outlines in chosen sizes, a global size table, the preferences of a
// sheet.
#ifndef QUENDAL_TESTS_SAMPLES_TEST_SUPPORT_H
#define QUENDAL_TESTS_SAMPLES_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "size_table.h"

namespace samplestest {

// The closing edge from the last point back to the first comes from LINE_CLOSED, so the points
// must not repeat the first one.
inline VPolyline *closed_line(const std::vector<point3d> &points, int layer = 0)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(points.size()), points.data());
    line->flags |= LINE_CLOSED;
    return line;
}

inline std::vector<point3d> rectangle(double x, double y, double w, double h)
{
    return {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
}

// Points at equal angles from (cx + r, cy), the last one step short of the start: with n = 48 they
// stand 7.5 degrees apart and end at 352.5. When n is a multiple of 4 the polygon reaches the full
// width and height of 2r.
inline std::vector<point3d> circle(double cx, double cy, double r, int n = 48)
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.push_back({cx + r * std::cos(2 * M_PI * i / n), cy + r * std::sin(2 * M_PI * i / n), 0});
    return p;
}

class SamplesFixture : public ::testing::Test {
protected:
    VCAMModel *model = nullptr;

    void SetUp() override
    {
        // The preferences are global, so a new object keeps settings of an earlier test out of
        // this one.
        delete prefs;
        prefs = new VPrefs;
        prefs->draw_part_names = false;
        prefs->draw_grading_sizes = false;
        prefs->printer_paper_side = true;
        model = new VCAMModel;
        table(36, 43, 1);
        cut_list = new VCutList(model);
    }
    void TearDown() override
    {
        // The cut list was built on the model, so it goes first.
        delete cut_list;
        cut_list = nullptr;
        dxf_export_selection.clear();
        delete model;
    }

    // Sets the global size table with its smallest size as the base; a test may call it again for
    // another range. A failed assertion leaves only this method, but when called from SetUp it
    // also keeps the test body from running.
    void table(double min, double max, double step)
    {
        VCAMGrading *t = model->grading_table;
        t->min = min;
        t->max = max;
        t->step = step;
        t->base = min;
        ASSERT_TRUE(t->generateSizes());
    }

    // A part named name, one size per value, each with the outline
    // (nothing for an empty outline); the first size is the base.
    VCAMPart *add_part(const char *name, const std::vector<double> &sizes,
                       const std::vector<point3d> &outline = rectangle(0, 0, 40, 20))
    {
        VCAMPart *part = VCAMPart::newPart();
        free(part->part->name);
        part->part->name = name ? strdup(name) : nullptr;
        part->part->nest_aux = 2;  // no turn unless a test asks
        part->part->parity = false;
        bool first = true;
        for (double s : sizes) {
            // The new part already has its base size, so the first value reuses it and the others
            // are created and appended: {36, 37, 38} gives base 36 and scaled 37 and 38.
            VScaledPart *sp = first ? part->base_spart : static_cast<VScaledPart *>(VScaledPart::create());
            sp->size = s;
            sp->parent = part->part;
            if (!outline.empty()) {
                // Each size gets its own polyline of the same outline, so sizes do not differ in
                // shape.
                sp->lines.append(closed_line(outline));
                sp->markLargestOutline();
            }
            if (!first)
                part->part->scaled.append(sp);
            first = false;
        }
        model->addPart(part);
        return part;
    }

    // Deletes every part of the model.
    void clear_parts()
    {
        // The part leaves both lists before it is deleted, so neither keeps a pointer to it. Each
        // round takes the first node again because the removal changes the list.
        while (model->cam_parts.count > 0) {
            VCAMPart *part = static_cast<VCAMPart *>(model->cam_parts.first->data);
            model->cam_parts.remove(part);
            model->model->parts.remove(part->part);
            delete part;
        }
    }

    // Copies the entries of the global cut list in list order; the count ends the walk, not a null
    // link.
    static std::vector<cut_entry> entries()
    {
        std::vector<cut_entry> out;
        col_node *n = cut_list->entries.first;
        for (int i = 0; i < cut_list->entries.count; ++i, n = n->next)
            out.push_back(*static_cast<cut_entry *>(n->data));
        return out;
    }
};

}  // namespace samplestest

#endif
