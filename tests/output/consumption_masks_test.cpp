// Consumption Mask, All Consumption Masks and Nesting Pattern: copies
// counted and tested pairwise for overlap, the mask as outline, the undo
// and modified state, the refusals, and a failing pair step that must
// change nothing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "callbacks.h"
#include "consumption_masks.h"
#include "exchange_test_support.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// An L-shaped piece, 20 x 12 mm, closed.
VPolyline *l_shape(int layer = 0, int tool = 1)
{
    // The last point repeats the first, which closes the line. Its area is 20 * 5 + 8 * 7 = 156
    // square mm, the figure the tests below compare with.
    return line({{0, 0}, {20, 0}, {20, 5}, {8, 5}, {8, 12}, {0, 12}, {0, 0}}, layer, tool);
}

// Walks by list.count, not up to a null next: the list is a ring, as the use of first->prev for
// its last node below shows.
std::vector<VPolyline *> lines_of(const col_list &list)
{
    std::vector<VPolyline *> out;
    col_node *n = list.first;
    for (int i = 0; i < list.count; ++i, n = n->next)
        out.push_back(static_cast<VPolyline *>(n->data));
    return out;
}

// Returns a copy, so points taken before a handler runs can still be compared with the line
// afterwards.
std::vector<point3d> points_of(const VPolyline *l)
{
    return std::vector<point3d>(l->points, l->points + l->npts);
}

// The coordinates of points as plain numbers, to compare exactly.
std::vector<double> coords(const std::vector<point3d> &p)
{
    std::vector<double> out;
    for (const point3d &q : p) {
        out.push_back(q.x);
        out.push_back(q.y);
        out.push_back(q.z);
    }
    return out;
}

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the direction
// from o to a. For (0,0), (1,0), (0,1) it is 1.
double cross(const point3d &o, const point3d &a, const point3d &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// True only for a real crossing, where each segment has its ends strictly on both sides of the
// other. Segments that touch, share an end or lie on one line give a product near 0 and do not
// count, so nested pieces may share an edge. The 1e-9 limits an area, not a distance.
bool segments_cross(const point3d &a, const point3d &b, const point3d &c, const point3d &d)
{
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 1e-9 && d2 < -1e-9) || (d1 < -1e-9 && d2 > 1e-9)) &&
           ((d3 > 1e-9 && d4 < -1e-9) || (d3 < -1e-9 && d4 > 1e-9));
}

// Even-odd rule: each edge that a ray from p towards larger x meets flips the answer. The
// comparison of the two y values is false for level edges, so the division never meets a zero
// height, and a corner at the height of p is not counted twice. An empty polygon gives false.
bool inside(const point3d &p, const std::vector<point3d> &poly)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            in = !in;
    return in;
}

// Whether two closed polygons share any area (edges crossing, or one
// holding a vertex or the centre of the other).
bool overlap(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    // The modulo joins the last point to the first. Where the closing point is already repeated,
    // that extra edge has no length, its products are 0 and it never counts as crossing.
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (segments_cross(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]))
                return true;
    // The mean of the listed points, not the centre of area. It finds two polygons lying exactly
    // on each other, where no edges cross and the corners sit on the border. For the seven points
    // of l_shape it is (8, 34/7), about (8, 4.86), just inside the 5 mm high bar.
    auto centre = [](const std::vector<point3d> &p) {
        point3d c(0, 0, 0);
        for (const point3d &q : p)
            c = point3d(c.x + q.x / p.size(), c.y + q.y / p.size(), 0);
        return c;
    };
    // Once no edges cross, a polygon lies wholly inside or wholly outside the other, so one corner
    // of each is enough to find containment. The centres settle the cases where that corner is on
    // the border.
    return inside(a[0], b) || inside(b[0], a) || inside(centre(a), b) || inside(centre(b), a);
}

struct box {
    double x0, y0, x1, y1;
};

// Needs at least one point, since the box starts from p[0].
box box_of(const std::vector<point3d> &p)
{
    box b{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const point3d &q : p) {
        b.x0 = std::min(b.x0, q.x);
        b.y0 = std::min(b.y0, q.y);
        b.x1 = std::max(b.x1, q.x);
        b.y1 = std::max(b.y1, q.y);
    }
    return b;
}

// The number of pairs of polygons that overlap.
int overlapping_pairs(const std::vector<std::vector<point3d>> &polys)
{
    std::vector<box> boxes;
    for (const auto &p : polys)
        boxes.push_back(box_of(p));
    int count = 0;
    for (size_t i = 0; i < polys.size(); ++i)
        for (size_t j = i + 1; j < polys.size(); ++j) {
            const box &a = boxes[i], &b = boxes[j];
            // The largest nesting below has 1024 copies, that is 1024 * 1023 / 2 = 523776 pairs,
            // so the cheap box test comes before the edge by edge one. Boxes that only touch still
            // go on to the full test.
            if (a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0)
                continue;
            if (overlap(polys[i], polys[j]))
                ++count;
        }
    return count;
}

// A pair step that works on its first `good` calls and fails afterwards.
int step_calls = 0;
// Both counters keep their values from test to test, so each use of failing_step sets step_calls
// back to 0 first.
int good_steps = 0;
VPolyline *failing_step(VPolyline *outline, matrix4 &first, matrix4 &second)
{
    // The failing call is counted too: with good_steps = 1 the first call works, the second
    // returns null and step_calls ends at 2.
    if (step_calls++ >= good_steps)
        return nullptr;
    return nest_pair_step(outline, first, second);
}

class Masks : public command_fixture {
protected:
    void TearDown() override
    {
        // The menu handlers take their pair step from this global. Without the reset, a test that
        // put failing_step there would make the handlers fail in the tests after it.
        menu_pair_step = nest_pair_step;
        command_fixture::TearDown();
    }
    VCAMPart *new_part()
    {
        VCAMPart *p = VCAMPart::newPart();
        current_model->addPart(p);
        // Cleared after the part is added, so that a set flag later on comes from the code under
        // test and not from this setup.
        current_model->modified = false;
        return p;
    }
    const char *undo_label() const
    {
        // Null means there is no current entry. EXPECT_STREQ tells null from "", so a missing
        // history does not pass for an entry with an empty label.
        return undo_list.cursor ? static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label : nullptr;
    }
};

TEST_F(Masks, NestingPatternMakesTwoToTheNCopiesThatNeverOverlap)
{
    add(l_shape());
    std::string source_name = part->part->name;
    // The number of copies is 2^n with the fraction of the answer cut off and n held to 10: "2.9"
    // counts as 2 and gives 4, while "20" gives 2^10 = 1024.
    struct nesting_case {
        const char *answer;
        size_t copies;
    } cases[] = {{"1", 2}, {"20", 1024}, {"2.9", 4}};
    for (const nesting_case &c : cases) {
        SCOPED_TRACE(c.answer);
        // Each run makes its result the current part. Without this the second case would nest the
        // nesting of the first one.
        current_part = part;
        int parts_before = current_model->cam_parts.count;
        user.answer(c.answer);
        on_nesting_pattern_activate(nullptr, nullptr);
        EXPECT_TRUE(user.messages.empty()) << user.last_message();
        EXPECT_EQ(user.prompts.back(), "Number of nesting steps (copies = 2^n) ?");
        EXPECT_EQ(user.initials.back(), "5");
        ASSERT_EQ(current_model->cam_parts.count, parts_before + 1);
        VCAMPart *made = current_part;
        ASSERT_NE(made, part);
        EXPECT_EQ(std::string(made->part->name), "nesting of " + source_name);
        EXPECT_TRUE(current_model->cam_parts.findNode(made));
        std::vector<VPolyline *> copies = lines_of(made->base_spart->lines);
        ASSERT_EQ(copies.size(), c.copies);
        std::vector<std::vector<point3d>> polys;
        for (VPolyline *l : copies) {
            // The absolute value is taken because the sign of the area depends on the direction of
            // the points. An unchanged area of 156 shows that a copy was only moved or turned, not
            // scaled.
            EXPECT_NEAR(std::fabs(signed_area(l->npts, l->points)), 20 * 5 + 8 * 7, 1e-6);
            EXPECT_EQ(l->tool(), 1);
            polys.push_back(points_of(l));
        }
        EXPECT_EQ(overlapping_pairs(polys), 0);
        point3d min, max;
        made->base_spart->bounds(min, max);
        EXPECT_NEAR(min.x, 0, 1e-6);
        EXPECT_NEAR(min.y, 0, 1e-6);
        ASSERT_EQ(undo_list.count, 1) << "the history restarts on the new part";
        EXPECT_STREQ(undo_label(), "");
        EXPECT_EQ(undo_part, made);
        EXPECT_TRUE(current_model->modified);
    }
    EXPECT_EQ(part->base_spart->lines.count, 1) << "the source part keeps its lines";
}

TEST_F(Masks, NestingPatternRefusals)
{
    // Answers that stop silently.
    add(l_shape());
    // "0.99" is refused because no whole step is left once the fraction is cut off. "nan" compares
    // false with every number, so a plain check for less than 1 would let it through.
    for (const char *answer : {"0", "0.99", "-3", "abc", "nan"}) {
        SCOPED_TRACE(answer);
        user.answer(answer);
        on_nesting_pattern_activate(nullptr, nullptr);
    }
    user.cancel();
    on_nesting_pattern_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(current_model->cam_parts.count, 1);
    EXPECT_EQ(current_part, part);

    // Parts that cannot be nested, and no part.
    struct refusal {
        const char *what;
        std::vector<VPolyline *> lines;
        bool no_part;
        const char *message;
    } cases[] = {
        {"open lines", {line({{0, 0}, {10, 0}, {10, 10}}), line({{20, 0}, {30, 5}})}, false,
         "This part is empty or is malformed !"},
        {"no lines", {}, false, "This part is empty or is malformed !"},
        {"no part", {}, true, "No part selected !"},
    };
    for (refusal &c : cases) {
        SCOPED_TRACE(c.what);
        VCAMPart *p = new_part();
        for (VPolyline *l : c.lines)
            add(l, p);
        current_part = c.no_part ? nullptr : p;
        int undo_before = undo_list.count;
        // Both commands must refuse the same parts with the same words. The messages are cleared
        // for each, so the second cannot pass on the message of the first.
        for (auto handler : {on_nesting_pattern_activate, on_consumption_mask_activate}) {
            user.messages.clear();
            user.message_infos.clear();
            user.answer("2");
            handler(nullptr, nullptr);
            EXPECT_EQ(user.messages, std::vector<std::string>{c.message});
            EXPECT_EQ(user.message_infos, std::vector<int>{1});
        }
        // An answer that no prompt has used up must not reach the next case.
        user.answers.clear();
        // The part of the fixture, the parts made by the earlier cases and the one of this case:
        // for the second case, at index 1, that is 3. A refusal adds none.
        EXPECT_EQ(current_model->cam_parts.count, 1 + static_cast<int>(&c - cases) + 1);
        EXPECT_EQ(p->aux_lines.count, 0);
        EXPECT_EQ(undo_list.count, undo_before);
        EXPECT_FALSE(current_model->modified);
    }
}

TEST_F(Masks, NestingPatternStopsWhenALaterPairStepFails)
{
    add(l_shape());
    menu_pair_step = failing_step;
    step_calls = 0;
    // Three steps are asked for and the second fails, so the call count of 2 below also shows that
    // the third is not tried.
    good_steps = 1;
    user.answer("3");
    int undo_before = undo_list.count;
    on_nesting_pattern_activate(nullptr, nullptr);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Error calculating nesting pattern !"});
    EXPECT_EQ(step_calls, 2);
    EXPECT_EQ(current_model->cam_parts.count, 1);
    EXPECT_EQ(current_part, part);
    EXPECT_EQ(undo_list.count, undo_before);
    EXPECT_FALSE(current_model->modified);

    // The plain steps say the same, and keep nothing.
    std::vector<pair_placement> steps(5);
    step_calls = 0;
    good_steps = 2;
    EXPECT_FALSE(nesting_pair_steps(part->base_spart->markLargestOutline(), 4, steps, failing_step));
    // The vector started with five entries and two steps had worked before the third failed, so
    // being empty means that both the old content and the partial result are gone.
    EXPECT_TRUE(steps.empty());
    step_calls = 0;
    // good_steps is still 2, just enough for the two steps asked for here.
    EXPECT_TRUE(nesting_pair_steps(part->base_spart->markLargestOutline(), 2, steps, failing_step));
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(Masks, CopyTransformsTakeStepKFromBitKMinusOneInStepOrder)
{
    // Elements 12 and 13 hold the shift, and elements 0, 1 and 4, 5 are the images of the x and y
    // directions, as the turn further down uses them.
    auto move = [](double x, double y) {
        matrix4 m = matrix4::identity();
        m[12] = x;
        m[13] = y;
        return m;
    };
    // Step k puts copy "1" 2^(k-1) mm to the right: copy i lands at i.
    std::vector<pair_placement> steps;
    for (int k = 0; k < 4; ++k)
        steps.push_back({matrix4::identity(), move(1 << k, 0)});
    // The steps shift by 1, 2, 4 and 8 mm. Copy 5 is binary 101, so it takes steps 1 and 3 and
    // lands at 1 + 4 = 5.
    for (unsigned long i = 0; i < 16; ++i)
        EXPECT_NEAR(matrix4_transform(nesting_copy_transform(steps, i), point3d(0, 0, 0)).x, i, 1e-12);

    // Step 1 turns by 90 degrees, step 2 moves: a turn first, then the move.
    matrix4 turn = matrix4::identity();
    turn[0] = 0;
    turn[1] = 1;
    turn[4] = -1;
    turn[5] = 0;
    std::vector<pair_placement> two = {{matrix4::identity(), turn}, {matrix4::identity(), move(10, 0)}};
    // Copy 3 has both bits set. The turn takes (1, 0) to (0, 1) and the move then gives (10, 1);
    // in the other order the result would be (0, 11).
    point3d p = matrix4_transform(nesting_copy_transform(two, 3), point3d(1, 0, 0));
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST_F(Masks, ConsumptionMaskAddsTheSelectedEnvelopeWithOneUndoStep)
{
    add(l_shape());
    add(square(2, 2, 2, 6, 2));
    VPolyline *other = add_aux(line({{50, 50}, {60, 60}}));
    // Something else is selected beforehand, so the checks below show that the mask replaces the
    // selection and does not join it.
    select(other);
    int undo_before = undo_list.count;
    on_consumption_mask_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_EQ(part->aux_lines.count, 2);
    // The node before the first is the last one of the ring, where the new mask was appended.
    VPolyline *mask = static_cast<VPolyline *>(part->aux_lines.first->prev->data);
    ASSERT_EQ(part->selection.count, 1);
    EXPECT_EQ(part->selection.first->data, mask);
    EXPECT_TRUE(mask->isClosed());
    EXPECT_EQ(mask->layer, LINE_NOT_CUTTABLE);
    EXPECT_EQ(mask->tool(), 0);
    // The mask has to cover two copies that do not overlap, so at least 2 * 156 = 312 square mm.
    // It may be larger, as the gaps between them can belong to it.
    EXPECT_GE(std::fabs(signed_area(mask->npts, mask->points)), 2 * (20 * 5 + 8 * 7) - 1e-6);
    EXPECT_EQ(part->base_spart->lines.count, 2) << "the piece itself is not changed";
    EXPECT_EQ(undo_list.count, undo_before + 1);
    EXPECT_STREQ(undo_label(), "Consumption mask");
    EXPECT_TRUE(current_model->modified);
}

TEST_F(Masks, AllConsumptionMasksMakesEveryPartAPairWithItsMaskAsOutline)
{
    add(l_shape());
    add(square(2, 2, 2, 6, 2));
    VCAMPart *triangle = new_part();
    add(line({{0, 0}, {30, 0}, {0, 20}, {0, 0}}, 0, 1), triangle);
    VCAMPart *open = new_part();
    add(line({{0, 0}, {10, 0}, {10, 10}}), open);
    std::vector<point3d> open_before = points_of(static_cast<VPolyline *>(open->base_spart->lines.first->data));
    VCAMPart *empty = new_part();
    empty->base_spart = nullptr;  // a part without a base size is passed by
    current_model->modified = false;
    // A selection and a second undo entry are set up here, so that the empty selection and the
    // single entry at the end are the work of the command.
    select(static_cast<VPolyline *>(part->base_spart->lines.first->data));
    record_undo_step("Something");
    ASSERT_EQ(undo_list.count, 2);

    on_all_consumption_masks_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    struct expectation {
        VCAMPart *p;
        int lines_before;
        int pieces;  // closed lines of the piece before
    } cases[] = {{part, 2, 2}, {triangle, 1, 1}};
    for (const expectation &c : cases) {
        std::vector<VPolyline *> lines = lines_of(c.p->base_spart->lines);
        // The order is the old lines, their copies in the same order, then the mask. The first
        // part goes from 2 lines to 5 with its copy starting at index 2, the triangle from 1 to 3.
        ASSERT_EQ(static_cast<int>(lines.size()), 2 * c.lines_before + 1);
        VPolyline *mask = lines.back();
        EXPECT_EQ(c.p->base_spart->firstOutline(), mask);
        EXPECT_EQ(c.p->base_spart->lastOutline(), mask) << "one outline only";
        EXPECT_EQ(mask->layer, LINE_NOT_CUTTABLE);
        // The piece and its copy do not overlap, and the mask holds both.
        std::vector<point3d> first = points_of(lines[0]), copy = points_of(lines[c.lines_before]);
        EXPECT_EQ(overlapping_pairs({first, copy}), 0);
        // The pair test looks at one corner of each shape only, so here every corner of the piece
        // is checked against the copy.
        for (const point3d &q : first)
            EXPECT_FALSE(inside(q, copy));
        double mask_area = std::fabs(signed_area(mask->npts, mask->points));
        for (VPolyline *l : lines) {
            if (l != mask) {
                EXPECT_LT(std::fabs(signed_area(l->npts, l->points)), mask_area);
            }
        }
    }
    EXPECT_EQ(coords(points_of(static_cast<VPolyline *>(open->base_spart->lines.first->data))), coords(open_before))
        << "a part whose pair step gives nothing is left as it was";
    EXPECT_EQ(open->base_spart->lines.count, 1);
    EXPECT_EQ(part->selection.count, 0);
    EXPECT_TRUE(current_model->modified);
    ASSERT_EQ(undo_list.count, 1) << "nothing left to undo";
    EXPECT_STREQ(undo_label(), "");
}

TEST_F(Masks, FailingPairStepChangesNothing)
{
    add(l_shape());
    add(square(2, 2, 2, 6, 2));
    std::vector<std::vector<double>> before;
    for (VPolyline *l : lines_of(part->base_spart->lines))
        before.push_back(coords(points_of(l)));
    step_calls = 0;
    good_steps = 0;
    EXPECT_FALSE(pair_nest_size(part->base_spart, failing_step));
    // One call only: a failed step is not tried again.
    EXPECT_EQ(step_calls, 1);
    std::vector<std::vector<double>> after;
    for (VPolyline *l : lines_of(part->base_spart->lines))
        after.push_back(coords(points_of(l)));
    // Compared without tolerance, so even a piece that was moved and moved back with rounding
    // errors would show.
    EXPECT_EQ(after, before);

    // Through the menu: no part changes, nothing is marked.
    menu_pair_step = failing_step;
    step_calls = 0;
    int undo_before = undo_list.count;
    on_all_consumption_masks_activate(nullptr, nullptr);
    EXPECT_EQ(part->base_spart->lines.count, 2);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(undo_list.count, undo_before);

    // A model without parts.
    delete current_model;
    current_model = new VCAMModel;
    // Both pointers referred to a part of the deleted model and must not outlive it.
    current_part = nullptr;
    undo_part = nullptr;
    on_all_consumption_masks_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Model is empty !");
}

}  // namespace
