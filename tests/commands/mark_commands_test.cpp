// Marks and constructions along a line, run without a display: the single
// hole prompt, the value checks of the dialogs, and the pick callbacks of
// markers, hole rows, pattern copies, notches, parallels, perpendiculars and
// tangents on parts built by hand.
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "attachment.h"
#include "callbacks.h"
#include "command_test_support.h"
#include "geometry.h"
#include "marks.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// Runs the mark and construction commands without a window: a test builds lines in the base size
// of a part, calls a pick callback with a button, a click, a line, two vertex indexes and a
// pointer to the values, and then looks at what came of it. Results show in three places: the
// part's list of base lines, the undo list, counted from a baseline taken in SetUp, and the
// messages collected by `user`. The dialog value checks return a message or null and need no
// fixture. A refused pick is expected to leave the lines and the undo list as they were.
class Marks : public command_fixture {
protected:
    int steps0 = 0;
    void SetUp() override
    {
        command_fixture::SetUp();
        // The baseline comes after the base fixture's SetUp, so whatever that leaves in the undo
        // list does not count as a new step.
        steps0 = undo_list.count;
    }
    int new_steps() const { return undo_list.count - steps0; }
    // Reads the snapshot under the undo cursor without a null check, so a step must have been
    // recorded before this is called.
    const char *last_label() const { return static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label; }
    int base_count() const { return part->base_spart->lines.count; }
    // Walks the list from its head with no bounds check: i must be below base_count(), which is
    // why tests assert the count first. New lines are appended, so the old count is the index of
    // the next line made.
    VPolyline *base_line(int i) const
    {
        col_node *node = part->base_spart->lines.first;
        while (i-- > 0)
            node = node->next;
        return static_cast<VPolyline *>(node->data);
    }
    // A clipboard pattern: a 2 mm segment centred on the origin.
    void clipboard_pattern() { clipboard.append(line({{-1, 0}, {1, 0}})); }
    // The box centres of the base lines from index `from` on.
    std::vector<point3d> centres_from(int from) const
    {
        std::vector<point3d> out;
        for (int i = from; i < base_count(); ++i) {
            point3d lo, hi;
            // The box centre stands for the position of a copy: the clipboard segment from (-1, 0)
            // to (1, 0) is centred on the origin, so turning it about the origin does not move its
            // centre away from the point where it was placed.
            bounding_box(base_line(i)->npts, base_line(i)->points, lo, hi);
            out.push_back(point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, 0));
        }
        return out;
    }
};

// Compares x and y separately and strictly, so the tolerance is a square around the point and not
// a circle; z is ignored.
bool near(const point3d &a, const point3d &b, double tol = 1e-6)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// Keeps a point only when no point kept before lies within 1e-3 of it. Copies stacked on one spot
// therefore count once, which a plain size() would not reveal.
int distinct_points(const std::vector<point3d> &points)
{
    std::vector<point3d> seen;
    for (const point3d &p : points) {
        bool found = false;
        for (const point3d &q : seen)
            found = found || near(p, q, 1e-3);
        if (!found)
            seen.push_back(p);
    }
    return static_cast<int>(seen.size());
}

// Adds up the stored segments only: the closing segment of a closed line is not included, and a
// line of one point gives 0.
double chain(const VPolyline *l)
{
    double s = 0;
    for (int i = 1; i < l->npts; ++i)
        s += distance2(l->points[i - 1], l->points[i]);
    return s;
}

// ---- single hole ---------------------------------------------------------------

TEST_F(Marks, HoleDiameterBoundKeepsTheStoredValue)
{
    // The rows below depend on their order, because the preference left by one row is the text the
    // next prompt must open with. After "500", the refused "500.1" and "-1" both leave 500, so the
    // prompt for "0" still starts at "500".
    prefs->def_hole_diameter = 3;
    struct row {
        const char *typed;
        bool accepted;
        double stored_after;
    } rows[] = {{"500", true, 500}, {"500.1", false, 500}, {"-1", false, 500}, {"0", true, 0}, {"12.5", true, 12.5}};
    std::string expected_initial = "3";
    for (const row &r : rows) {
        user.messages.clear();
        // Cleared for each row, so that a handler armed by an earlier accepted row cannot be
        // mistaken for one armed by a refused value.
        current_handler = nullptr;
        // The answer has to be queued before the command runs, since the prompt is asked and
        // answered inside the call.
        user.answer(r.typed);
        on_add_holes_activate(nullptr, nullptr);
        EXPECT_EQ(user.initials.back(), expected_initial) << r.typed;
        EXPECT_EQ(user.prompts.back(), "Hole Diameter (mm) ?");
        EXPECT_DOUBLE_EQ(prefs->def_hole_diameter, r.stored_after) << r.typed;
        if (r.accepted) {
            EXPECT_TRUE(user.messages.empty()) << r.typed;
            ASSERT_NE(current_handler, nullptr) << r.typed;
            EXPECT_EQ(current_handler->pick_callback, add_hole_pick_cb);
            EXPECT_DOUBLE_EQ(static_cast<hole_values *>(current_handler->user_data)->diameter, r.stored_after);
        } else {
            EXPECT_EQ(user.last_message(), "Invalid diameter !") << r.typed;
            EXPECT_EQ(current_handler, nullptr) << r.typed;
        }
        char text[32];
        // The %lg format drops trailing zeros, giving "500", "0" and "12.5", which is the form the
        // prompt's initial text must have.
        snprintf(text, sizeof text, "%lg", prefs->def_hole_diameter);
        expected_initial = text;
    }
    // A cancelled prompt changes nothing.
    user.cancel();
    on_add_holes_activate(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(prefs->def_hole_diameter, 12.5);
    // Choosing a diameter only arms the tool; an undo step is recorded when a hole is actually
    // placed.
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(Marks, SingleHoleIsAttachedToItselfUnlessItIsAPoint)
{
    point3d click(5, 5, 0);
    hole_values ten = {10};
    // A single hole needs no line under the pointer, hence the null line and the two -1 indexes;
    // its centre comes from the click alone.
    add_hole_pick_cb(1, 0, &click, nullptr, -1, -1, &ten);
    ASSERT_EQ(base_count(), 1);
    VPolyline *hole = base_line(0);
    EXPECT_GT(hole->npts, 2);
    EXPECT_TRUE(hole->isClosed());
    // Asserted rather than expected, because the next lines go through atts and its first node.
    ASSERT_NE(hole->atts, nullptr);
    ASSERT_EQ(hole->atts->sl_atts.count, 1);
    auto *att = static_cast<VCAMAttachment *>(hole->atts->sl_atts.first->data);
    // A null master is how the hole's attachment to itself is stored, and the attachment's range
    // ends at the hole's own last point.
    EXPECT_EQ(att->master, nullptr);
    EXPECT_EQ(att->last, hole->npts - 1);
    EXPECT_STREQ(last_label(), "Hole");

    // A diameter of 0 is a valid hole drawn as one point. It carries no attachment but still takes
    // an undo step of its own, which makes two steps so far.
    hole_values zero = {0};
    add_hole_pick_cb(1, 0, &click, nullptr, -1, -1, &zero);
    ASSERT_EQ(base_count(), 2);
    EXPECT_EQ(base_line(1)->npts, 1);
    EXPECT_TRUE(base_line(1)->atts == nullptr || base_line(1)->atts->empty());
    EXPECT_EQ(new_steps(), 2);

    // Only the left button adds a hole.
    add_hole_pick_cb(2, 0, &click, nullptr, -1, -1, &ten);
    add_hole_pick_cb(5, 0, &click, nullptr, -1, -1, &ten);
    EXPECT_EQ(base_count(), 2);
    EXPECT_EQ(new_steps(), 2);
}

// ---- dialog checks -------------------------------------------------------------

TEST(MarkChecks, DialogValues)
{
    // Comparisons with NaN are false, so a check written as "value < 0" would let it through. The
    // NaN rows require it to be refused like a negative value.
    const double nan = std::nan("");
    const char *spacing = "Spacing too small !";
    const char *holes_negative = "Cannot displace holes using negative distances !";
    struct holes_row {
        double distance, spacing, diameter;
        const char *message;
    } holes[] = {
        {7, 10, 10, nullptr},       // a diameter equal to the spacing
        {0, 0.5, 0, nullptr},       // the smallest spacing
        {7, 10, 10.01, spacing},    // holes that overlap
        {7, 0.49, 0.1, spacing},
        {-1, 10, 1, holes_negative},
        {7, 10, -1, holes_negative},
        {nan, 10, 1, holes_negative},
    };
    for (const holes_row &r : holes) {
        const char *got = check_holes_values(r.distance, r.spacing, r.diameter);
        // Acceptance is a null pointer, so both sides are turned into an empty text first; a row
        // with no message then matches a check that returned none.
        EXPECT_STREQ(got ? got : "", r.message ? r.message : "") << r.distance << " " << r.spacing << " " << r.diameter;
    }

    const char *notch_negative = "Cannot insert notch with negative distances !";
    const char *too_large = "Round corners distance too large !";
    struct notch_row {
        double width, depth, radius;
        const char *message;
    } notches[] = {
        {3, 3, 0, nullptr}, {3, 3, 1.4, nullptr}, {3, 3, 1.5, too_large}, {6, 2, 1, too_large},
        {0, 3, 0, notch_negative}, {3, 0, 0, notch_negative}, {3, 3, -0.1, notch_negative},
    };
    for (const notch_row &r : notches) {
        const char *got = check_notch_values(r.width, r.depth, r.radius);
        EXPECT_STREQ(got ? got : "", r.message ? r.message : "") << r.width << " " << r.depth << " " << r.radius;
    }

    EXPECT_EQ(check_marker_values(0, 0), nullptr);
    EXPECT_STREQ(check_marker_values(-0.1, 2), "Cannot create markers with negative distances !");
    EXPECT_STREQ(check_marker_values(7, -2), "Cannot create markers with negative distances !");
    EXPECT_EQ(check_pattern_values(0, 0, 0), nullptr);  // a zero spacing is refused at the pick
    EXPECT_STREQ(check_pattern_values(0, -1, 7), "Cannot displace patterns using negative distances !");
    EXPECT_EQ(check_parallel_distance(0), nullptr);
    EXPECT_STREQ(check_parallel_distance(-0.5), "Invalid distance !");
    EXPECT_STREQ(check_parallel_distance(nan), "Invalid distance !");
    EXPECT_EQ(check_hole_diameter(500), nullptr);
    EXPECT_STREQ(check_hole_diameter(500.1), "Invalid diameter !");
}

// ---- ranges and counts -----------------------------------------------------------

TEST_F(Marks, PatternCountTable)
{
    // A closed square of side 10 without its closing point, an open line of
    // 20.
    VPolyline *closed = add(line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    // The four points do not repeat the first one, so this flag is what adds the fourth side and
    // makes the length 40 instead of 30.
    closed->flags |= LINE_CLOSED_BITS;
    VPolyline *open = add(line({{0, 0}, {10, 0}, {20, 0}}));
    // A last index equal to the number of points stands for the whole line, as in 0 to 4 on the
    // square. By spacing, the count is the whole spacings that fit plus one: 20 / 6 gives 3 + 1 =
    // 4. At the bound, 20 / (20 / 9999.5) gives 9999 + 1 = 10000, while a spacing of 1e-3 would
    // need 20001 and yields 0.
    struct row {
        const char *name;
        VPolyline *l;
        int first, last;
        double quantity, spacing;
        int count;
    } rows[] = {
        {"quantity on a whole closed line", closed, 0, 4, 3, 0, 4},
        {"quantity on a range of a closed line", closed, 0, 2, 3, 0, 3},
        {"quantity on a whole open line", open, 0, 3, 3, 0, 3},
        {"spacing on a whole closed line", closed, 0, 4, 0, 10, 5},
        {"spacing on an open range", open, 0, 2, 0, 6, 4},
        {"spacing on a partial range", open, 1, 2, 0, 5, 3},
        {"spacing 0", open, 0, 2, 0, 0, 0},
        {"spacing below 1e-6", open, 0, 2, 0, 1e-7, 0},
        {"runaway spacing", open, 0, 2, 0, 1e-3, 0},
        {"spacing at the bound", open, 0, 2, 0, 20.0 / 9999.5, 10000},
    };
    for (const row &r : rows)
        EXPECT_EQ(pattern_copy_count(r.l, r.first, r.last, r.quantity, r.spacing), r.count) << r.name;
    EXPECT_DOUBLE_EQ(pick_range_length(closed, 0, 4), 40);
    // The order of the two indexes does not matter for the length. The range 1 to 3 below covers
    // two sides of the square, 20.
    EXPECT_DOUBLE_EQ(pick_range_length(closed, 4, 0), 40);
    EXPECT_DOUBLE_EQ(pick_range_length(closed, 1, 3), 20);
    EXPECT_DOUBLE_EQ(pick_range_length(open, 0, 3), 20);
}

TEST_F(Marks, PatternOnAWholeClosedLineGivesEvenCopies)
{
    clipboard_pattern();
    VPolyline *closed = add(square(0, 0, 30));
    closed->flags |= LINE_CLOSED_BITS;
    // With a quantity of 3 the spacing of 10 must play no part: along the 120 mm outline it would
    // give about a dozen copies.
    pattern_values values = {3, 10, 0, 0};
    // The same vertex picked twice stands for the whole line.
    displace_pattern_pick_cb(1, 0, nullptr, closed, 2, 2, &values);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    std::vector<point3d> centres = centres_from(1);
    EXPECT_EQ(centres.size(), 3u);
    // The number of new lines alone would also be right if two copies lay on the same point, so
    // the distinct positions are counted too.
    EXPECT_EQ(distinct_points(centres), 3);
    // The copies of one pick share one undo step, so a single undo takes them all back.
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Displace pattern");
}

TEST_F(Marks, PatternOnAnOpenRangeCoversBothEndsAndTheMiddle)
{
    clipboard_pattern();
    VPolyline *open = add(line({{0, 0}, {10, 0}, {20, 0}, {30, 0}}));
    // The range from vertex 0 to vertex 2 is 20 long, so three copies fall at 0, 10 and 20; the
    // last segment, up to 30, gets none. The order in which they are made is left open by the
    // search below.
    pattern_values values = {3, 10, 0, 0};
    displace_pattern_pick_cb(1, 0, nullptr, open, 0, 2, &values);
    std::vector<point3d> centres = centres_from(1);
    ASSERT_EQ(centres.size(), 3u);
    for (point3d expected : {point3d(0, 0, 0), point3d(10, 0, 0), point3d(20, 0, 0)}) {
        bool found = false;
        for (const point3d &c : centres)
            found = found || near(c, expected, 1e-6);
        EXPECT_TRUE(found) << expected.x;
    }
}

TEST_F(Marks, PatternRefusals)
{
    VPolyline *open = add(line({{0, 0}, {10, 0}, {20, 0}}));
    pattern_values zero_spacing = {0, 0, 0, 0};
    // An empty clipboard is said first, for any button.
    displace_pattern_pick_cb(3, 0, nullptr, open, 0, 2, &zero_spacing);
    EXPECT_EQ(user.last_message(), "Clipboard is empty: there is no pattern defined.");

    clipboard_pattern();
    struct row {
        const char *name;
        pattern_values values;
    } rows[] = {{"spacing 0", {0, 0, 0, 0}}, {"runaway spacing", {0, 1e-5, 0, 1}}};
    // The second row asks for 20 / 1e-5, about two million copies, far above the 10000 the count
    // allows, so it ends in the same message as a spacing of 0.
    for (const row &r : rows) {
        user.messages.clear();
        pattern_values v = r.values;
        displace_pattern_pick_cb(1, 0, nullptr, open, 0, 2, &v);
        EXPECT_EQ(user.last_message(), "Invalid spacing !") << r.name;
    }
    EXPECT_EQ(base_count(), 1);
    EXPECT_EQ(new_steps(), 0);
    // The refusal has to come before the model is touched: no step, no new line and no modified
    // mark.
    EXPECT_FALSE(current_model->modified);
}

TEST_F(Marks, HoleRowsAlongALine)
{
    VPolyline *open = add(line({{0, 0}, {50, 0}, {100, 0}}));
    holes_row_values values = {5, 10, 10};  // a diameter equal to the spacing
    displace_holes_pick_cb(1, 0, nullptr, open, 0, 2, &values);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // A 100 mm line at a spacing of 10 gives 100 / 10 + 1 = 11 holes, beside the line itself.
    EXPECT_EQ(base_count(), 1 + 11);
    EXPECT_STREQ(last_label(), "Displace Holes");
    for (int i = 1; i < base_count(); ++i)
        EXPECT_GT(base_line(i)->npts, 2);

    // The same vertex twice: the whole line (0..n, no point past the last
    // read).
    int before = base_count();
    displace_holes_pick_cb(1, 0, nullptr, open, 1, 1, &values);
    EXPECT_EQ(base_count(), before + 11);

    // A row of more holes than the bound is refused.
    VPolyline *long_line = add(line({{0, 0}, {10000, 0}}));
    // These values pass the dialog's check, with the smallest spacing it allows and a diameter
    // below it. The refusal must come from the pick, where the length is known: 10000 / 0.5 + 1 =
    // 20001 holes.
    holes_row_values fine = {0, 0.5, 0.1};
    before = base_count();
    int steps = new_steps();
    displace_holes_pick_cb(1, 0, nullptr, long_line, 0, 1, &fine);
    EXPECT_EQ(user.last_message(), "Invalid spacing !");
    EXPECT_EQ(base_count(), before);
    EXPECT_EQ(new_steps(), steps);
}

// ---- markers and notches -----------------------------------------------------------

TEST_F(Marks, MarkersNeedARangeOfTwoPoints)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    marker_values values = {7, 2};
    // Unlike hole rows and patterns, a marker does not read the same vertex twice as the whole
    // line; it refuses.
    insert_markers_pick_cb(1, 0, nullptr, l, 1, 1, &values);
    EXPECT_EQ(user.last_message(), "Insuficient number of points !");
    EXPECT_EQ(new_steps(), 0);
    insert_markers_pick_cb(1, 0, nullptr, l, 0, 2, &values);
    EXPECT_EQ(base_count(), 2);
    EXPECT_STREQ(last_label(), "Marker");
    // Indexes past the line's points (a stale pick) do nothing.
    insert_markers_pick_cb(1, 0, nullptr, l, 0, 3, &values);
    EXPECT_EQ(base_count(), 2);
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(Marks, NotchNeedsMoreThanTwoPoints)
{
    // The depth is signed at this level, its sign choosing the side, although the dialog check
    // refuses a negative depth.
    notch_values values = {3, -3, 0};
    VPolyline *two = add(line({{0, 0}, {20, 0}}));
    insert_notch_pick_cb(1, 0, nullptr, two, 1, 0, &values);
    EXPECT_EQ(two->npts, 2);
    EXPECT_EQ(new_steps(), 0);

    VPolyline *three = add(line({{0, 0}, {20, 0}, {40, 0}}));
    insert_notch_pick_cb(1, 0, nullptr, three, 1, 0, &values);
    // The notch is worked into the picked line, so it shows as extra points in that same line.
    EXPECT_GT(three->npts, 3);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Notch");

    // Rounded corners give more points than a sharp notch.
    VPolyline *round = add(line({{0, 0}, {20, 0}, {40, 0}}));
    // A radius of 1 is below half the width of 6 and half the depth of 4.
    notch_values rounded = {6, 4, 1};
    insert_notch_pick_cb(1, 0, nullptr, round, 1, 0, &rounded);
    EXPECT_GT(round->npts, three->npts);
    EXPECT_EQ(new_steps(), 2);
}

// ---- parallels ----------------------------------------------------------------------

TEST_F(Marks, ThroughPointSideTable)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    // A square without its closing point: its closing segment runs from
    // (0,10) down to (0,0), so (-1,5) lies to its right.
    VPolyline *sq = add(line({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    sq->flags |= LINE_CLOSED_BITS;
    // Sides are seen walking from the first point to the last: -1 is left, 1 right and 0 on the
    // line. The distance goes to the nearest point of the line, so (-1, 1), which lies before the
    // start, is sqrt(2) away from (0, 0) and not 1.
    struct row {
        const char *name;
        VPolyline *l;
        point3d click;
        int side;
        double distance;
    } rows[] = {
        {"left", l, {5, 2, 0}, -1, 2},
        {"right", l, {15, -3, 0}, 1, 3},
        {"on the line", l, {5, 0, 0}, 0, 0},
        {"before the start, left", l, {-1, 1, 0}, -1, std::sqrt(2.0)},
        {"beside the closing segment, outside", sq, {-1, 5, 0}, 1, 1},
        {"beside the closing segment, inside", sq, {1, 5, 0}, -1, 1},
    };
    for (const row &r : rows) {
        // Starts at a value no distance can have, so a call that leaves it unset fails even in the
        // row that expects 0.
        double d = -1;
        EXPECT_EQ(click_side(r.l, r.click, &d), r.side) << r.name;
        EXPECT_NEAR(d, r.distance, 1e-9) << r.name;
    }

    point3d on(5, 0, 0);
    parallel_line_pick_cb(1, 0, &on, l, 0, 2, nullptr);
    EXPECT_EQ(user.last_message(), "Please select one side !");
    EXPECT_EQ(new_steps(), 0);

    point3d left(5, 2, 0);
    int before = base_count();
    // A null values pointer selects the parallel through the clicked point: the click gives both
    // the side and the distance, here 2 to the left.
    parallel_line_pick_cb(1, 0, &left, l, 0, 2, nullptr);
    ASSERT_EQ(base_count(), before + 1);
    VPolyline *made = base_line(before);
    for (int i = 0; i < made->npts; ++i)
        EXPECT_NEAR(made->points[i].y, 2, 1e-9);
    EXPECT_STREQ(last_label(), "Parallel");
}

TEST_F(Marks, ParallelAtADistance)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    struct row {
        double signed_distance;
        double y;
    } rows[] = {{0, 0}, {3, -3}, {-4, 4}};
    for (const row &r : rows) {
        // Positive distances go to the right of the line's direction, the same sense as
        // click_side: 3 gives y = -3. A pointer to 0 still means a distance of 0, unlike the null
        // pointer of the test above, and puts the copy on the line.
        double d = r.signed_distance;
        int before = base_count();
        // The same vertex twice takes the whole line.
        parallel_line_pick_cb(1, 0, nullptr, l, 1, 1, &d);
        ASSERT_EQ(base_count(), before + 1) << d;
        VPolyline *made = base_line(before);
        EXPECT_NEAR(made->points[0].x, 0, 1e-9) << d;
        EXPECT_NEAR(made->points[made->npts - 1].x, 20, 1e-9) << d;
        EXPECT_NEAR(made->points[0].y, r.y, 1e-9) << d;
    }
    EXPECT_EQ(new_steps(), 3);
}

TEST_F(Marks, TangentHasTheAskedLength)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 10}}));
    double length = 8;
    tangent_line_pick_cb(1, 0, nullptr, l, 0, 0, &length);
    ASSERT_EQ(base_count(), 2);
    VPolyline *t = base_line(1);
    ASSERT_EQ(t->npts, 3);
    EXPECT_NEAR(chain(t), 8, 1e-9);
    // The tangent runs through the picked vertex, which is its middle point, so the asked length
    // covers both parts together.
    EXPECT_TRUE(near(t->points[1], point3d(0, 0, 0)));
    EXPECT_STREQ(last_label(), "Tangent");

    // At the end vertex of an open line: along the last segment.
    tangent_line_pick_cb(1, 0, nullptr, l, 2, 0, &length);
    ASSERT_EQ(base_count(), 3);
    t = base_line(2);
    EXPECT_NEAR(chain(t), 8, 1e-9);
    point3d dir = t->points[2] - t->points[0];
    // The last segment goes from (10, 0) to (20, 10), so a tangent along it has equal x and y
    // parts.
    EXPECT_NEAR(dir.x, dir.y, 1e-9);
}

TEST_F(Marks, PerpendicularOnTheClickedSide)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    double length = 5;
    // The click only decides the side. The foot is the picked vertex (10, 0), not the point below
    // x = 9, and the length of 5 is independent of how far away the click was.
    point3d below(9, -2, 0);
    perpendicular_line_pick_cb(1, 0, &below, l, 1, 0, &length);
    ASSERT_EQ(base_count(), 2);
    VPolyline *p = base_line(1);
    ASSERT_EQ(p->npts, 2);
    EXPECT_TRUE(near(p->points[0], point3d(10, 0, 0)));
    EXPECT_TRUE(near(p->points[1], point3d(10, -5, 0)));
    EXPECT_STREQ(last_label(), "Perpendicular");
}

TEST_F(Marks, RefusedConstructionLengthIsOfferedAgainButNotArmed)
{
    select(add(line({{0, 0}, {10, 0}})));
    struct command {
        void (*handler)(GtkMenuItem *, gpointer);
        const char *prompt;
        double *remembered;
    } commands[] = {{on_perpendicular_line_activate, "Perpendicular line length (mm) ?", &perpendicular_length},
                    {on_tangent_lines_activate, "Tangent line length (mm) ?", &tangent_length}};
    for (const command &c : commands) {
        // Unlike the hole diameter, a refused length is still remembered: 0 is stored, and the
        // next prompt, cancelled here after its initial text is recorded, offers "0" again.
        user.answer("0");
        c.handler(nullptr, nullptr);
        EXPECT_EQ(user.prompts.back(), c.prompt);
        EXPECT_EQ(user.last_message(), "Invalid line length !");
        EXPECT_DOUBLE_EQ(*c.remembered, 0);
        user.cancel();
        c.handler(nullptr, nullptr);
        EXPECT_EQ(user.initials.back(), "0");
    }
    // Without selected lines: no prompt.
    current_part->selection.clear();
    size_t prompts = user.prompts.size();
    on_tangent_lines_activate(nullptr, nullptr);
    // The selection is checked before the user is asked, so the number of prompts must not grow.
    EXPECT_EQ(user.prompts.size(), prompts);
    EXPECT_EQ(user.last_message(), "No lines selected !");
}

TEST_F(Marks, OpeningCommandsNeedASelection)
{
    void (*handlers[])(GtkMenuItem *, gpointer) = {on_add_marker_activate, on_displace_holes_activate,
                                                    on_displace_pattern_activate, on_add_notch_activate,
                                                    on_parallel_line_activate, on_parallel_over_point_activate};
    for (auto handler : handlers) {
        user.messages.clear();
        handler(nullptr, nullptr);
        EXPECT_EQ(user.last_message(), "No lines selected !");
    }
    // The pattern also needs a clipboard pattern.
    select(add(line({{0, 0}, {10, 0}})));
    user.messages.clear();
    // Now that a line is selected, the empty clipboard is the next thing to stop the command. With
    // both missing, as in the loop above, the selection message comes first.
    on_displace_pattern_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Clipboard is empty: there is no pattern defined.");
    EXPECT_EQ(new_steps(), 0);
}

}  // namespace
