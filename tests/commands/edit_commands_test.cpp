// The editing commands on a part built by hand, with scripted prompts: point
// editing, line editing, parts, corners, constructions and align.
#include <cmath>
#include <string>

#include "callbacks.h"
#include "command_test_support.h"
#include "cut_list.h"
#include "edit_commands.h"
#include "frame_window.h"
#include "geometry.h"
#include "gtk_display.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// Fixture for the tests below: it counts undo steps from the moment a test starts and gives short
// access to the last step's label and to the part's own lines. Most tests add lines, call a
// handler directly and then check geometry, step count and label together.
class EditCommands : public command_fixture {
protected:
    int steps0 = 0;
    void SetUp() override
    {
        command_fixture::SetUp();
        // Read after the base set-up, so that steps which already exist by then are not counted as
        // the test's own.
        steps0 = undo_list.count;
    }
    int new_steps() const { return undo_list.count - steps0; }
    // Follows the cursor of the undo list without a check, so it may only be called once a step
    // has been recorded.
    const char *last_label() const { return static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label; }
    int base_count() const { return part->base_spart->lines.count; }
    // Walks i nodes without looking for the end, so i must be below base_count().
    VPolyline *base_line(int i) const
    {
        col_node *node = part->base_spart->lines.first;
        while (i-- > 0)
            node = node->next;
        return static_cast<VPolyline *>(node->data);
    }
};

// The sign follows the direction of the line, so comparing areas also notices a line that was
// turned round.
double area(const VPolyline *l)
{
    return signed_area(l->npts, l->points);
}

// Compares x and y only, with a wider default tolerance than exact results need; z is not looked
// at. Tests that care about offsets of about 1e-6 must pass a smaller tol.
bool near(const point3d &a, const point3d &b, double tol = 1e-6)
{
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol;
}

// ---- point editing -----------------------------------------------------------

TEST_F(EditCommands, InsertPointOnClosingSegmentBecomesVertexZero)
{
    VPolyline *sq = add(square(0, 0, 10));
    ASSERT_TRUE(sq->isClosed());
    ASSERT_EQ(sq->npts, 4);
    double before = area(sq);
    point3d click(0.3, 5, 0);  // beside the closing segment (0,10)-(0,0)
    // Vertex 3 is the start of the closing segment. The click at x 0.3 is dropped onto that
    // segment, giving (0,5), and the new point takes index 0 instead of being appended as index 4.
    insert_point_pick_cb(1, 0, &click, sq, 3, 0, nullptr);
    ASSERT_EQ(sq->npts, 5);
    EXPECT_TRUE(near(sq->points[0], point3d(0, 5, 0)));
    // A point on an existing side cannot change the enclosed area, so it stays at 100; a point
    // placed at the raw click would alter it.
    EXPECT_NEAR(area(sq), before, 1e-9);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Insert");
    EXPECT_TRUE(current_model->modified);
}

TEST_F(EditCommands, InsertPointOnOnePointLineAppendsTheClick)
{
    // With one point there is no segment to drop the click onto, so the click itself becomes the
    // second point.
    VPolyline *dot = add(line({{1, 1}}));
    point3d click(4, 5, 0);
    insert_point_pick_cb(1, 0, &click, dot, 0, 0, nullptr);
    ASSERT_EQ(dot->npts, 2);
    EXPECT_TRUE(near(dot->points[1], click));
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(EditCommands, VertexCallbacksActOnTheLeftPressOnly)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    point3d click(5, 0, 0);
    struct row {
        // Each row breaks one condition for acting: another button, a nonzero value in the
        // argument after the vertex, no vertex (-1), or no line. The three handlers share these
        // guards, so each row runs through all of them.
        int button, previous, vertex;
        bool with_line;
    } rows[] = {{2, 0, 1, true}, {4, 0, 1, true}, {1, 1, 1, true}, {1, 0, -1, true}, {1, 0, 1, false}};
    for (const row &r : rows) {
        void *target = r.with_line ? l : nullptr;
        insert_point_pick_cb(r.button, 0, &click, target, r.vertex, r.previous, nullptr);
        add_point_pick_cb(r.button, 0, &click, target, r.vertex, r.previous, nullptr);
        remove_point_pick_cb(r.button, 0, &click, target, r.vertex, r.previous, nullptr);
    }
    EXPECT_EQ(l->npts, 3);
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(EditCommands, AddPointPlacesTheClick)
{
    struct row {
        const char *name;
        bool closed;
        int vertex;
        point3d click;
        int at;      // index of the new point
        int picked;  // the tool's picked vertex afterwards
    } rows[] = {
        {"last vertex appends", false, 2, {25, 3, 0}, 3, 3},
        {"last vertex of a closed line appends", true, 3, {5, 12, 0}, 4, 4},
        {"after an inner vertex", false, 1, {15, 1, 0}, 2, 2},
        {"before an inner vertex", false, 1, {5, 1, 0}, 1, 1},
        {"first vertex inserts before it", false, 0, {-3, 0, 0}, 0, 0},
    };
    for (const row &r : rows) {
        // Every row gets a fresh line, since the expected index is counted in the untouched one.
        VPolyline *l = r.closed ? add(square(0, 0, 10)) : add(line({{0, 0}, {10, 0}, {20, 0}}));
        int n = l->npts;
        // Handed over as the tool's data and rewritten to the index of the new point, so that the
        // next click carries on from there. At vertex 1, x 10, a click at x 15 goes after it as
        // index 2, while one at x 5 goes before it as index 1.
        int picked = r.vertex;
        point3d click = r.click;
        add_point_pick_cb(1, 0, &click, l, r.vertex, 0, &picked);
        ASSERT_EQ(l->npts, n + 1) << r.name;
        // Unlike Insert, this command keeps the click where it is and does not drop it onto the
        // segment: (15,1) stays one unit off the line.
        EXPECT_TRUE(near(l->points[r.at], r.click)) << r.name;
        EXPECT_EQ(picked, r.picked) << r.name;
        EXPECT_STREQ(last_label(), "Add Points");
    }
}

TEST_F(EditCommands, RemovePointKeepsTheLastPoint)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 5}}));
    // The click is null because this command needs the vertex index alone.
    remove_point_pick_cb(1, 0, nullptr, l, 1, 0, nullptr);
    ASSERT_EQ(l->npts, 2);
    EXPECT_TRUE(near(l->points[1], point3d(20, 5, 0)));
    EXPECT_STREQ(last_label(), "Remove Point");
    remove_point_pick_cb(1, 0, nullptr, l, 1, 0, nullptr);
    EXPECT_EQ(l->npts, 1);
    // The line is down to one point, and removing that would leave an empty line. The call is
    // ignored and records nothing, hence two steps for three calls.
    remove_point_pick_cb(1, 0, nullptr, l, 0, 0, nullptr);
    EXPECT_EQ(l->npts, 1);
    EXPECT_EQ(new_steps(), 2);
}

TEST_F(EditCommands, SameVertexTwiceDoesNothing)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 5}, {30, 0}}));
    // These commands work between two picked vertices. Picking the same one twice gives no range,
    // so the points stay as they are and no step is recorded.
    insert_middle_point_pick_cb(1, 0, nullptr, l, 2, 2, nullptr);
    smooth_line_pick_cb(1, 0, nullptr, l, 1, 1, nullptr);
    insert_middle_point_pick_cb(1, 0, nullptr, l, 0, 0, nullptr);
    EXPECT_EQ(l->npts, 4);
    EXPECT_EQ(new_steps(), 0);

    // Vertices 0 and 1 at x 0 and 10 give the middle x 5, put between them as index 1.
    insert_middle_point_pick_cb(1, 0, nullptr, l, 0, 1, nullptr);
    ASSERT_EQ(l->npts, 5);
    EXPECT_TRUE(near(l->points[1], point3d(5, 0, 0)));
    EXPECT_STREQ(last_label(), "Insert middle");
}

TEST_F(EditCommands, SmoothingStrengthFollowsTheModifiers)
{
    // 21 points, 5 apart, with y jumping between 0 and 4: rough enough for each strength to have
    // something to smooth. It returns a new line on every call, so the command and the reference
    // start from equal input.
    auto zigzag = [] {
        std::vector<point3d> pts;
        for (int i = 0; i <= 20; ++i)
            pts.emplace_back(i * 5.0, (i % 2) * 4.0, 0);
        return new VPolyline(0, static_cast<int>(pts.size()), pts.data());
    };
    std::vector<std::vector<point3d>> results;
    for (int modifiers = 0; modifiers <= 3; ++modifiers) {
        VPolyline *l = add(zigzag());
        smooth_line_pick_cb(1, modifiers, nullptr, l, 2, 18, nullptr);
        EXPECT_STREQ(last_label(), "Smooth");

        // The same smoothing by hand at strength modifiers + 1.
        VPolyline *ref = zigzag();
        // Modifiers 0 to 3 stand for strengths 1 to 4. The order is part of the result: smooth the
        // range, drop points that lie too close, then simplify. A change of order or tolerance in
        // the command must be repeated here.
        ref->smoothRange(2, 18, modifiers + 1);
        // The two clean-up calls shorten the array in place and update n, while ref->npts keeps
        // its old value. The comparison must therefore use n.
        int n = ref->npts;
        remove_close_points(n, ref->points, false, 0.002);
        simplify_points(n, ref->points, prefs->filter_dist / 10, 0.8830222216, 1e12);
        ASSERT_EQ(l->npts, n) << modifiers;
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(near(l->points[i], ref->points[i])) << modifiers << " at " << i;
        // The points are copied out so that the strengths can be compared after the loop without
        // going back to the lines.
        results.emplace_back(l->points, l->points + l->npts);
        delete ref;
    }
    EXPECT_EQ(new_steps(), 4);
    // Stronger smoothing gives another line.
    bool differ = results[0].size() != results[1].size();
    // Runs only when both results have the same number of points, so the index is valid in both;
    // differing sizes already settle the question.
    for (size_t i = 0; !differ && i < results[0].size(); ++i)
        differ = !near(results[0][i], results[1][i], 1e-9);
    EXPECT_TRUE(differ);

    // A wheel step never smooths.
    VPolyline *l = add(zigzag());
    smooth_line_pick_cb(4, 0, nullptr, l, 2, 18, nullptr);
    smooth_line_pick_cb(5, 0, nullptr, l, 2, 18, nullptr);
    EXPECT_EQ(l->npts, 21);
    EXPECT_EQ(new_steps(), 4);
}

TEST_F(EditCommands, PointCommandsNeedSelectedLines)
{
    // These handlers share one guard: with no selection each must give exactly one message and
    // start no tool. The middle point command comes afterwards because it wants exactly one line
    // and words its message accordingly.
    for (void (*handler)(GtkMenuItem *, gpointer) :
         {on_edit_point_activate, on_insert_points_activate, on_add_points_activate, on_remove_points_activate,
          on_smooth_line_activate, on_blend_line_activate}) {
        user.messages.clear();
        handler(nullptr, nullptr);
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], "No lines selected !");
    }
    user.messages.clear();
    on_mi_ddle_point_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select a single line !");
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(EditCommands, BlendSmoothsEverySelectedLine)
{
    VPolyline *a = add(line({{0, 0}, {10, 10}, {20, 0}, {30, 10}}));
    select(a);
    on_blend_line_activate(nullptr, nullptr);
    // Blending puts in extra points, so the count must rise above the original 4.
    EXPECT_GT(a->npts, 4);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Blend Lines");
    EXPECT_TRUE(current_model->modified);
}

// ---- line editing ------------------------------------------------------------

TEST_F(EditCommands, BreakLineAtInnerVertexOnly)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    // Static, because current_handler keeps its address: the object must still exist if the
    // handler is left set when the test body ends.
    static VPointerEventHandler tool;
    current_handler = &tool;
    break_line_pick_cb(1, 0, nullptr, l, 0, 0, nullptr);  // first vertex: nothing, tool ended
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_EQ(base_count(), 1);
    EXPECT_EQ(new_steps(), 0);
    // Vertex 1 has a segment on either side, so the line splits there into two. At an end vertex
    // one of the pieces would have no segment.
    break_line_pick_cb(1, 0, nullptr, l, 1, 0, nullptr);
    EXPECT_EQ(base_count(), 2);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Break line");
}

TEST_F(EditCommands, JoinKeepsAPartialJoinAndRecordsIt)
{
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    VPolyline *b = add(line({{10, 0}, {20, 0}}));
    VPolyline *c = add(line({{50, 50}, {60, 50}}));
    select(a);
    select(b);
    select(c);
    on_join_lines_activate(nullptr, nullptr);
    // a and b meet at (10,0) and become one, c stays apart: three lines end as two. The lines did
    // change, so the step is kept and the message is shown as well.
    EXPECT_EQ(base_count(), 2);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Join Lines");
    EXPECT_TRUE(current_model->modified);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "It wasn't possible to join all lines !");
    EXPECT_EQ(user.message_infos[0], 1);
}

TEST_F(EditCommands, JoinCases)
{
    // Lines that all meet: one step, no message.
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    VPolyline *b = add(line({{10, 0}, {20, 5}}));
    select(a);
    select(b);
    on_join_lines_activate(nullptr, nullptr);
    EXPECT_EQ(base_count(), 1);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_TRUE(user.messages.empty());

    // Lines that do not meet at all: the message, no step.
    VPolyline *c = add(line({{100, 0}, {110, 0}}));
    VPolyline *d = add(line({{200, 0}, {210, 0}}));
    // The first join has replaced lines, so the selection is emptied before two others go in; what
    // was left in it would take part in the next join.
    part->selection.clear();
    select(c);
    select(d);
    // Cleared by hand, as the first join had set it. Only then can the check below show that a
    // join that fails altogether leaves the model unmarked.
    current_model->modified = false;
    on_join_lines_activate(nullptr, nullptr);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(user.last_message(), "It wasn't possible to join all lines !");

    // One line only.
    part->selection.clear();
    select(c);
    on_join_lines_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select at least two lines !");
}

TEST_F(EditCommands, ConnectMakesOneLine)
{
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    VPolyline *b = add(line({{30, 0}, {40, 0}}));
    select(a);
    select(b);
    on_connect_lines_activate(nullptr, nullptr);
    ASSERT_EQ(base_count(), 1);
    // The gap from x 10 to x 30 is bridged by a new segment: 2 + 2 points, none of them merged.
    EXPECT_EQ(base_line(0)->npts, 4);
    EXPECT_STREQ(last_label(), "Connect");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(EditCommands, CloseAndOpen)
{
    VPolyline *tri = add(line({{0, 0}, {10, 0}, {5, 8}}));
    VPolyline *two = add(line({{0, 20}, {10, 20}}));
    // The rows run in order on the same triangle, and each one starts from the state the previous
    // one left. Moving a row changes what the following rows should expect.
    struct row {
        VPolyline *target;
        void (*handler)(GtkMenuItem *, gpointer);
        bool closed_after;
        const char *label;    // the step, or null
        const char *message;  // or null
    } rows[] = {
        {tri, on_close_line_activate, true, "Close Line", nullptr},
        {tri, on_close_line_activate, true, "Close Line", nullptr},  // already closed: a step all the same
        {tri, on_open_line_activate, false, "Open Line", nullptr},
        {tri, on_open_line_activate, false, nullptr, "Line was already open !"},
        {two, on_close_line_activate, false, nullptr, "Cannot close a line with less than 3 points !"},
    };
    for (const row &r : rows) {
        part->selection.clear();
        select(r.target);
        int steps = undo_list.count;
        user.messages.clear();
        r.handler(nullptr, nullptr);
        EXPECT_EQ(r.target->isClosed(), r.closed_after);
        // The line holds its closed state in more than one flag, and this one has to follow both
        // closing and opening.
        EXPECT_EQ((r.target->flags & LINE_CLOSED_COPY) != 0, r.closed_after);
        if (r.label) {
            EXPECT_EQ(undo_list.count, steps + 1);
            EXPECT_STREQ(last_label(), r.label);
        } else {
            EXPECT_EQ(undo_list.count, steps);
        }
        // The messages were cleared for this row, so an empty string means that the command stayed
        // silent.
        EXPECT_EQ(user.last_message(), r.message ? r.message : "");
    }
    part->selection.clear();
    select(tri);
    select(two);
    on_close_line_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select a single line !");
}

TEST_F(EditCommands, QualityNames)
{
    struct row {
        const char *name;
        int quality;
    } rows[] = {{"qual_0", 0}, {"qual_4", 4}, {"qual_6", 6}, {"qual_", -1}, {nullptr, -1}};
    // The number comes from the end of the widget name. A name without a digit and a null name
    // both give -1, so 0 remains usable as a real quality.
    for (const row &r : rows)
        EXPECT_EQ(quality_from_button_name(r.name), r.quality) << (r.name ? r.name : "null");
}

class EditCommandsGtk : public EditCommands {
protected:
    void SetUp() override
    {
        // Asked before the part is built, because the tests of this class create real widgets.
        REQUIRE_GTK_DISPLAY();
        EditCommands::SetUp();
    }
};

TEST_F(EditCommandsGtk, QualityRadioActsOnceOnTheNewButton)
{
    VPolyline *a = add(line({{0, 0}, {10, 0}}, 1));
    VPolyline *b = add(line({{0, 5}, {10, 5}}, 2));
    select(a);
    select(b);
    GtkWidget *q0 = gtk_radio_button_new(nullptr);
    // The same handler serves every quality button, so the widget's name is what tells it which
    // quality was meant.
    gtk_widget_set_name(q0, "qual_0");
    GtkWidget *q6 = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(q0));
    gtk_widget_set_name(q6, "qual_6");
    // The buttons are put into no window, so the test takes the floating references itself and
    // releases them at the end.
    g_object_ref_sink(q0);
    g_object_ref_sink(q6);
    int clicks = 0;
    auto count = +[](GtkButton *, gpointer data) { ++*static_cast<int *>(data); };
    for (GtkWidget *w : {q0, q6}) {
        g_signal_connect(w, "clicked", G_CALLBACK(on_qual_0_clicked), nullptr);
        g_signal_connect(w, "clicked", G_CALLBACK(count), &clicks);
    }
    // q0 starts out active, being the first of its group. Pressing q6 switches q0 off, and GTK
    // emits clicked for both. The handler must ignore the one going off, or quality 0 would be
    // applied too and leave a second step.
    gtk_button_clicked(GTK_BUTTON(q6));
    EXPECT_EQ(clicks, 2);  // GTK tells both buttons
    EXPECT_EQ(current_qual, 6);
    EXPECT_EQ(a->layer, 6);
    EXPECT_EQ(b->layer, 6);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Change Qual");

    // The same quality again changes nothing and records nothing.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(q6), FALSE);
    gtk_button_clicked(GTK_BUTTON(q6));
    EXPECT_EQ(new_steps(), 1);

    // While the buttons are being synchronised no line changes.
    syncing_line_buttons = true;
    gtk_button_clicked(GTK_BUTTON(q0));
    syncing_line_buttons = false;
    EXPECT_EQ(a->layer, 6);
    EXPECT_EQ(current_qual, 0);
    EXPECT_EQ(new_steps(), 1);
    g_object_unref(q0);
    g_object_unref(q6);
}

TEST_F(EditCommandsGtk, ToolComboSetsTheToolByte)
{
    // Layer 6 and tool 1 at the start. The tool is stored apart from the layer, so picking tool 3
    // must leave the layer at 6.
    VPolyline *a = add(line({{0, 0}, {10, 0}}, 6, 1));
    select(a);
    GtkWidget *combo = gtk_combo_box_new_text();
    g_object_ref_sink(combo);
    for (const char *t : {"0", "1", "2", "3"})
        gtk_combo_box_append_text(GTK_COMBO_BOX(combo), t);
    g_signal_connect(combo, "changed", G_CALLBACK(on_tool_combo_changed), nullptr);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 3);
    EXPECT_EQ(current_cam_tool, 3);
    EXPECT_EQ(a->tool(), 3);
    EXPECT_EQ(a->layer, 6);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_STREQ(last_label(), "Change Tool");
    g_object_unref(combo);
}

TEST_F(EditCommands, SelectAllLeavesHiddenLinesOut)
{
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    VPolyline *hidden = add(line({{0, 5}, {10, 5}}));
    hidden->visible = 0;
    VPolyline *aux = add_aux(line({{0, 9}, {10, 9}}));
    on_select_all_activate(nullptr, nullptr);
    // Three lines, one of them hidden, leave two. Auxiliary lines come first in the selection,
    // then the part's own. Selecting is no edit, so no undo step follows.
    ASSERT_EQ(part->selection.count, 2);
    EXPECT_EQ(part->selection.first->data, aux);
    EXPECT_EQ(part->selection.first->next->data, a);
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(EditCommands, AuxAndPartMoves)
{
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    select(a);
    on_part_to_aux_activate(nullptr, nullptr);
    EXPECT_TRUE(part->isAuxLine(a));
    EXPECT_STREQ(last_label(), "Aux <---> Part");
    // Works without selecting again, so the first move must have left the line selected.
    on_aux_to_part_activate(nullptr, nullptr);
    EXPECT_TRUE(part->isBaseLine(a));
    EXPECT_EQ(new_steps(), 2);

    // A selection that gives them nothing to move changes nothing and
    // records nothing: none at all, or lines already where they go.
    current_model->modified = false;
    on_aux_to_part_activate(nullptr, nullptr);  // a is a part line already
    part->selection.clear();
    on_part_to_aux_activate(nullptr, nullptr);
    on_aux_to_part_activate(nullptr, nullptr);
    EXPECT_EQ(new_steps(), 2);
    EXPECT_FALSE(current_model->modified);
}

TEST_F(EditCommands, RemovePointOpensAClosedLineBelowThreePoints)
{
    VPolyline *l = add(square(0, 0, 10));
    ASSERT_TRUE(l->isClosed());
    ASSERT_EQ(l->npts, 4);
    remove_point_pick_cb(1, 0, nullptr, l, 3, 0, nullptr);
    EXPECT_EQ(l->npts, 3);
    EXPECT_TRUE(l->isClosed()) << "a closed triangle";
    // A closed line needs three points. Removing one from the triangle leaves two, so the line has
    // to be opened in the same step; a second step must not appear for it.
    remove_point_pick_cb(1, 0, nullptr, l, 2, 0, nullptr);
    EXPECT_EQ(l->npts, 2);
    EXPECT_FALSE(l->isClosed()) << "no closed line of two points";
    // All the closing flags must go, not just the one that isClosed() happens to look at.
    EXPECT_EQ(l->flags & LINE_CLOSED_BITS, 0);
    EXPECT_EQ(new_steps(), 2);
}

TEST_F(EditCommands, ToolCommandsCheckFirst)
{
    struct row {
        void (*handler)(GtkMenuItem *, gpointer);
        const char *message;
    } rows[] = {{on_move_line_activate, "No lines selected !"},
                {on_rotate_line_activate, "No lines selected !"},
                {on_scale_line_activate, "No lines selected !"},
                {on_mirror_activate, "No part selected !"},
                {on_measures_activate, "No part selected !"}};
    // With no current part each handler must refuse before it follows that pointer. The three line
    // commands report missing lines even then, the other two the missing part.
    current_part = nullptr;
    for (const row &r : rows) {
        user.messages.clear();
        r.handler(nullptr, nullptr);
        EXPECT_EQ(user.last_message(), r.message);
    }
    current_part = part;
}

// ---- parts -------------------------------------------------------------------

TEST_F(EditCommands, NewPartBecomesCurrent)
{
    on_new_empty_part_activate(nullptr, nullptr);
    // The fixture's own part plus the new one.
    EXPECT_EQ(current_model->cam_parts.count, 2);
    EXPECT_NE(current_part, part);
    EXPECT_TRUE(current_model->modified);
    EXPECT_EQ(current_part->part->scaled.count, 1);
}

TEST_F(EditCommands, DeletingTheOnlyPartLeavesNoPointerBehind)
{
    add(square(0, 0, 10));
    // Records a step first, so that the undo list refers to the part. Deleting the part must then
    // empty that list and reset undo_part, since a later undo would otherwise reach into freed
    // memory.
    commit_undo_step("Mark center");
    // The export list may hold a part as well as its base piece, and both kinds of entry have to
    // go with the part.
    dxf_export_selection.append(part);
    dxf_export_selection.append(part->base_spart);
    // Only the first question gets a scripted "No". The second call runs on the script's default
    // answer, which lets the deletion go ahead.
    user.question_answers.push_back(QUESTION_NO);
    on_delete_part_activate(nullptr, nullptr);
    EXPECT_EQ(current_model->cam_parts.count, 1);  // "No" keeps it
    on_delete_part_activate(nullptr, nullptr);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(user.questions[1], "Are you sure you want to delete this part ?");
    EXPECT_EQ(current_model->cam_parts.count, 0);
    EXPECT_EQ(current_model->model->parts.count, 0);
    EXPECT_EQ(current_part, nullptr);
    EXPECT_EQ(undo_part, nullptr);
    EXPECT_EQ(undo_list.count, 0);
    EXPECT_EQ(dxf_export_selection.count, 0);
    EXPECT_TRUE(current_model->modified);
    // The part has been deleted, so the fixture's pointer must not go on referring to it.
    part = nullptr;
}

// Written by the hook in the next test. The hook is a plain function pointer, so its lambda cannot
// capture and needs a variable outside the test.
VCAMPart *forgotten = nullptr;

TEST_F(EditCommands, DeleteTellsTheListsThatOutliveThePart)
{
    add_part_forget_hook(+[](VCAMPart *p) { forgotten = p; });
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    // One entry for each part: after deleting the second, its entry must be gone and that of the
    // first must still be there.
    dxf_export_selection.append(part->base_spart);
    dxf_export_selection.append(second->base_spart);
    current_part = second;
    on_delete_part_activate(nullptr, nullptr);
    EXPECT_EQ(forgotten, second);
    ASSERT_EQ(dxf_export_selection.count, 1);
    EXPECT_EQ(dxf_export_selection.first->data, part->base_spart);
    // The list is global and would otherwise carry a pointer into this test's part over to the
    // next test.
    dxf_export_selection.clear();
}

TEST_F(EditCommands, DeleteSelectsTheFirstRemainingPart)
{
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    current_part = second;
    // The deleted part was the current one, so another has to take its place; the one left over is
    // the fixture's.
    on_delete_part_activate(nullptr, nullptr);
    EXPECT_EQ(current_part, part);
    EXPECT_EQ(current_model->cam_parts.count, 1);
}

TEST_F(EditCommands, DuplicateNamesTheCopy)
{
    struct row {
        std::string name;
        bool has_name;
    } rows[] = {{"Vamp", true}, {"", false}, {std::string(3000, 'x'), true}};
    for (const row &r : rows) {
        // Duplicating makes the copy current, so each row has to go back to the original first.
        current_part = part;
        free(part->part->name);
        // The part owns its name as a C string, released with free and made with strdup; a string
        // from new would not match. The three rows cover a normal name, a null one, and one of
        // 3000 characters that no small fixed buffer would hold.
        part->part->name = r.has_name ? strdup(r.name.c_str()) : nullptr;
        add(square(0, 0, 10));
        int parts = current_model->cam_parts.count;
        on_duplicate_part_activate(nullptr, nullptr);
        ASSERT_EQ(current_model->cam_parts.count, parts + 1);
        ASSERT_NE(current_part, part);
        // With a null name the result is just "Copy of " with its trailing space.
        EXPECT_EQ(std::string(current_part->part->name), "Copy of " + r.name);
        EXPECT_EQ(current_part->base_spart->lines.count, part->base_spart->lines.count);
        // The copy must have a piece of its own; a shared one would let edits of the copy show in
        // the original.
        EXPECT_NE(current_part->base_spart, part->base_spart);
    }
}

// ---- corners -----------------------------------------------------------------

TEST_F(EditCommands, ChamferOnAnLShapedLine)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {10, 10}}));
    double d = 2;
    // The distance is passed as the tool's data. From the corner (10,0) it measures 2 along each
    // leg, to (8,0) and (10,2), and these two replace the corner: 3 points become 4.
    chamfer_corner_pick_cb(1, 0, nullptr, l, 1, 0, &d);
    ASSERT_EQ(l->npts, 4);
    EXPECT_TRUE(near(l->points[1], point3d(8, 0, 0)));
    EXPECT_TRUE(near(l->points[2], point3d(10, 2, 0)));
    EXPECT_STREQ(last_label(), "Chanfer");
    ASSERT_NE(l->atts, nullptr);  // the two new vertices are frozen
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(EditCommands, ChamferAtVertexZeroOfAClosedSquareTurnsTheStart)
{
    VPolyline *sq = add(square(0, 0, 10));
    double before = area(sq);
    double d = 2;
    chamfer_corner_pick_cb(1, 0, nullptr, sq, 0, 0, &d);
    // Vertex 0 is where the list of points starts and ends, so the line's start has to be moved
    // before the corner can be cut. One vertex becomes two: 4 - 1 + 2 = 5. The triangle cut off
    // has area 2 * 2 / 2 = 2.
    ASSERT_EQ(sq->npts, 5);
    EXPECT_NEAR(area(sq), before - 2.0, 1e-9);  // a 2 x 2 triangle cut off
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(EditCommands, ChamferThatCannotBeMadeChangesNothing)
{
    // Each row names one obstacle: an end vertex has a segment on one side only, a distance of 50
    // does not fit on legs of 10, and a frozen entry point forbids moving the start. Only the last
    // tells the user; an empty message means silence.
    struct row {
        const char *name;
        VPolyline *l;
        int vertex;
        double d;
        const char *message;
    } rows[] = {
        {"first vertex of an open line", line({{0, 0}, {10, 0}, {10, 10}}), 0, 2, ""},
        {"longer than the line", line({{0, 0}, {10, 0}, {10, 10}}), 1, 50, ""},
        {"two points", line({{0, 0}, {10, 0}}), 1, 2, ""},
        {"frozen start of a closed line", square(0, 0, 10), 0, 2,
         "Cannot change the start of a line with a frozen entry point !"},
    };
    // Vertex 0 of a closed line is its start, so cutting there would move an entry point that this
    // flag fixes in place.
    rows[3].l->flags |= LINE_FROZEN_ENTRY;
    for (const row &r : rows) {
        add(r.l);
        // A copy taken before the call, because the handler works on the line's own array.
        std::vector<point3d> before(r.l->points, r.l->points + r.l->npts);
        user.messages.clear();
        double d = r.d;
        chamfer_corner_pick_cb(1, 0, nullptr, r.l, r.vertex, 0, &d);
        ASSERT_EQ(r.l->npts, static_cast<int>(before.size())) << r.name;
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_TRUE(near(r.l->points[i], before[i])) << r.name;
        EXPECT_EQ(user.last_message(), r.message) << r.name;
        EXPECT_EQ(new_steps(), 0) << r.name;
    }
    // The arc corner refuses the frozen start the same way.
    double radius = 2;
    user.messages.clear();
    arc_corner_pick_cb(1, 0, nullptr, rows[3].l, 0, 0, &radius);
    EXPECT_EQ(rows[3].l->npts, 4);
    EXPECT_EQ(user.last_message(), "Cannot change the start of a line with a frozen entry point !");
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(EditCommands, ArcCorner)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {10, 10}}));
    double r = 2;
    arc_corner_pick_cb(1, 0, nullptr, l, 1, 0, &r);
    // The corner gives way to eight arc points: 2 + 8. In a right angle the arc touches each leg
    // one radius from the corner, so it starts at x 10 - 2 = 8.
    EXPECT_EQ(l->npts, 2 + 8);
    EXPECT_STREQ(last_label(), "Arc corner");
    EXPECT_TRUE(near(l->points[1], point3d(8, 0, 0), 1e-3));

    VPolyline *sq = add(square(20, 0, 10));
    arc_corner_pick_cb(1, 0, nullptr, sq, 0, 0, &r);
    // Works at vertex 0 of a closed line too: three corners remain, plus eight arc points.
    EXPECT_EQ(sq->npts, 3 + 8);
    EXPECT_EQ(new_steps(), 2);

    // A failed arc corner: on an open line's end.
    VPolyline *open = add(line({{0, 50}, {10, 50}, {10, 60}}));
    arc_corner_pick_cb(1, 0, nullptr, open, 0, 0, &r);
    EXPECT_EQ(open->npts, 3);
    EXPECT_EQ(new_steps(), 2);
}

TEST_F(EditCommands, CornerPromptsValidateAndRemember)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {10, 10}}));
    select(l);
    prefs->def_chanfer_dist = 3;
    // Lengths are stored in millimetres and shown in units of 10 mm, so the stored 3 is offered as
    // 0.3 and a typed 0.5 is stored as 5.
    prefs->length_units = 10;
    user.answer("0.0000001");  // 1e-6 mm
    on_chamfer_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Chanfer Distance (cm) ?");
    EXPECT_EQ(user.initials.back(), "0.3");
    EXPECT_EQ(user.last_message(), "Invalid chanfer distance !");
    // A refused value must not replace the remembered one. Here the test comes before the storing;
    // the cut prompt does it the other way round.
    EXPECT_EQ(prefs->def_chanfer_dist, 3);
    user.answer("0.5");
    on_chamfer_activate(nullptr, nullptr);
    EXPECT_EQ(prefs->def_chanfer_dist, 5);
    user.answer("-1");
    on_arc_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Invalid arc radius !");
    user.cancel();
    // Cancelling is no error, so the number of messages has to stay the same.
    int messages = static_cast<int>(user.messages.size());
    on_arc_activate(nullptr, nullptr);
    EXPECT_EQ(static_cast<int>(user.messages.size()), messages);
    // The prompts only prepare the picking tool. A step is recorded when a corner is actually cut.
    EXPECT_EQ(new_steps(), 0);
}

// ---- constructions -----------------------------------------------------------

TEST_F(EditCommands, NearerEnd)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    // The result is a vertex index, 0 or the last one, here 2. The point (10,3) is equally far
    // from both ends and goes to the start; 0.001 further on the other end wins.
    struct row {
        point3d p;
        int end;
    } rows[] = {{{1, 0, 0}, 0}, {{19, 0, 0}, 2}, {{10, 3, 0}, 0}, {{10.001, 0, 0}, 2}};
    for (const row &r : rows)
        EXPECT_EQ(nearer_end(l, r.p), r.end) << r.p.x;
}

TEST_F(EditCommands, CutAndExtendAtTheNearerEnd)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    double length = 3;
    point3d click(18, 0, 0);
    // No line and no vertex are passed: the handler finds the line from the click. x 18 is nearer
    // to the end at 20, so 3 is taken off there, leaving 17.
    cut_line_at_distance_pick_cb(1, 0, &click, nullptr, -1, -1, &length);
    EXPECT_TRUE(near(l->points[l->npts - 1], point3d(17, 0, 0)));
    EXPECT_STREQ(last_label(), "Cut line");
    click = point3d(1, 0, 0);
    // The middle button works here as well, unlike in the vertex commands. x 1 is nearer to the
    // start, which moves from 0 to -3.
    extend_line_by_distance_pick_cb(2, 0, &click, nullptr, -1, -1, &length);
    EXPECT_TRUE(near(l->points[0], point3d(-3, 0, 0)));
    EXPECT_STREQ(last_label(), "Extend line");
    EXPECT_EQ(new_steps(), 2);

    // A wheel step over the line neither cuts nor extends.
    cut_line_at_distance_pick_cb(4, 0, &click, nullptr, -1, -1, &length);
    extend_line_by_distance_pick_cb(5, 0, &click, nullptr, -1, -1, &length);
    EXPECT_TRUE(near(l->points[0], point3d(-3, 0, 0)));
    EXPECT_EQ(new_steps(), 2);

    // Longer than the line: unchanged, the step all the same.
    double too_long = 500;
    cut_line_at_distance_pick_cb(1, 0, &click, nullptr, -1, -1, &too_long);
    EXPECT_TRUE(near(l->points[0], point3d(-3, 0, 0)));
    EXPECT_EQ(l->npts, 3);
    EXPECT_EQ(new_steps(), 3);
}

TEST_F(EditCommands, CutOnAClosedLineEndsTheTool)
{
    add(square(0, 0, 10));
    static VPointerEventHandler tool;
    current_handler = &tool;
    double length = 1;
    // On the closing side of the square, so a line is found and it is the closed state that stops
    // the command.
    point3d click(0, 5, 0);
    cut_line_at_distance_pick_cb(1, 0, &click, nullptr, -1, -1, &length);
    EXPECT_EQ(user.last_message(), "Unable to cut closed lines / single points.");
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_EQ(new_steps(), 0);
}

TEST_F(EditCommands, CutPromptRemembersBeforeTesting)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}}));
    select(l);
    prefs->length_units = 10;
    // The value is remembered before it is tested: -2 is refused, and still comes up as the
    // suggestion at the next prompt.
    user.answer("-2");
    on_cut_line_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Cut lenght ?");
    EXPECT_EQ(user.initials.back(), "0.1");  // 1 mm in cm
    EXPECT_EQ(user.last_message(), "Invalid distance !");
    user.cancel();
    on_cut_line_activate(nullptr, nullptr);
    EXPECT_EQ(user.initials.back(), "-2");
    user.answer("0.5");
    on_extend_distance_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Extension lenght ?");
    // Checked first because the next line reads through the pointer. The tool carries the length
    // in millimetres, so the typed 0.5 arrives as 5.
    ASSERT_NE(current_handler, nullptr);
    EXPECT_EQ(*static_cast<double *>(current_handler->user_data), 5);
}

TEST_F(EditCommands, TrimAndExtendToLines)
{
    VPolyline *target = add(line({{30, -10}, {30, 10}}));
    VPolyline *l = add(line({{0, 0}, {20, 0}}));
    // The selected line is the boundary; the line to change is the one found under the click,
    // which is why no line is passed to the handler.
    select(target);
    point3d click(19, 0, 0);
    extend_to_line_pick_cb(1, 0, &click, nullptr, -1, -1, nullptr);
    EXPECT_TRUE(near(l->points[l->npts - 1], point3d(30, 0, 0)));
    EXPECT_STREQ(last_label(), "Extend");

    // The extended line now crosses the target; trim its part beyond.
    VPolyline *cross = add(line({{20, 5}, {40, 5}}));
    // The line runs from x 20 to x 40 and crosses the boundary at 30. The click at 35 picks the
    // piece beyond it.
    click = point3d(35, 5, 0);
    trim_line_pick_cb(4, 0, &click, nullptr, -1, -1, nullptr);  // the wheel never trims
    EXPECT_EQ(new_steps(), 1);
    trim_line_pick_cb(1, 0, &click, nullptr, -1, -1, nullptr);
    EXPECT_EQ(new_steps(), 2);
    EXPECT_STREQ(last_label(), "Trim");
    (void)cross;

    // A click that finds no line is ignored without a message, so the tool can go on being used.
    click = point3d(100, 100, 0);  // no line there
    trim_line_pick_cb(1, 0, &click, nullptr, -1, -1, nullptr);
    EXPECT_EQ(new_steps(), 2);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(EditCommands, MarkCenterAndQuadrants)
{
    VPolyline *a = add(square(0, 0, 10));
    VPolyline *b = add(square(30, 20, 10));
    select(a);
    select(b);
    on_mark_center_activate(nullptr, nullptr);
    ASSERT_EQ(part->aux_lines.count, 1);
    auto *mark = static_cast<VPolyline *>(part->aux_lines.first->data);
    EXPECT_EQ(mark->npts, 1);
    EXPECT_EQ(mark->layer, 6);
    // The boxes span 0..40 by 0..30 together, so the common centre is (20,15). It lies inside
    // neither square, which shows that the selection is measured as a whole.
    EXPECT_TRUE(near(mark->points[0], point3d(20, 15, 0)));
    EXPECT_STREQ(last_label(), "Mark center");

    // Still works on the two squares, so marking the centre must have left them selected.
    // Afterwards the two new lines are the selection.
    on_mark_quadrants_activate(nullptr, nullptr);
    ASSERT_EQ(part->selection.count, 2);
    auto *h = static_cast<VPolyline *>(part->selection.first->data);
    auto *v = static_cast<VPolyline *>(part->selection.first->next->data);
    ASSERT_EQ(h->npts, 2);
    ASSERT_EQ(v->npts, 2);
    // The lines reach 1e-6 beyond the box on each side. The default tolerance of near is just as
    // large and would hardly notice that, so 1e-9 is passed.
    EXPECT_TRUE(near(h->points[0], point3d(-1e-6, 15, 0), 1e-9));
    EXPECT_TRUE(near(h->points[1], point3d(40 + 1e-6, 15, 0), 1e-9));
    EXPECT_TRUE(near(v->points[0], point3d(20, -1e-6, 0), 1e-9));
    EXPECT_TRUE(near(v->points[1], point3d(20, 30 + 1e-6, 0), 1e-9));
    EXPECT_EQ(h->flags, 0);
    // The centre mark from before plus the horizontal and the vertical line.
    EXPECT_EQ(part->aux_lines.count, 3);
    EXPECT_STREQ(last_label(), "Mark quadrants");
    EXPECT_EQ(new_steps(), 2);
}

TEST_F(EditCommands, MarkMiddleOfTheWholeLine)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {10, 10}}));
    // The same vertex twice means the whole line here, whereas the insert middle command does
    // nothing with it. The length is 20, and half of it, 10, ends exactly at the corner (10,0).
    mark_middle_point_pick_cb(1, 0, nullptr, l, 1, 1, nullptr);
    ASSERT_EQ(part->aux_lines.count, 1);
    auto *mark = static_cast<VPolyline *>(part->aux_lines.first->data);
    EXPECT_TRUE(near(mark->points[0], point3d(10, 0, 0)));
    EXPECT_STREQ(last_label(), "Mark middle");
}

TEST_F(EditCommands, MarginWithANegativeDistance)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {20, 0}}));
    select(l);
    prefs->def_margin_dist = 4;
    user.answer("-2");
    on_add_margin_activate(nullptr, nullptr);
    EXPECT_EQ(user.prompts.back(), "Margin distance ?");
    EXPECT_EQ(user.initials.back(), "4");
    EXPECT_EQ(prefs->def_margin_dist, -2);  // stored untested
    double d = prefs->def_margin_dist;
    // Counts both lists together, so the check holds whether the new line is added to the part or
    // to the auxiliary lines.
    int lines = base_count() + part->aux_lines.count;
    add_margin_pick_cb(1, 0, nullptr, l, 0, 0, &d);  // the same vertex: the whole line
    EXPECT_EQ(base_count() + part->aux_lines.count, lines + 1);
    // One of the two lines lies 2 mm off the original.
    col_list all;
    // Gathers the part's lines into a list of pointers; they remain the part's, so below only the
    // list is emptied and no line is deleted.
    part->allLines(all);
    bool found = false;
    col_node *n = all.first;
    for (int i = 0; i < all.count; ++i, n = n->next) {
        auto *m = static_cast<VPolyline *>(n->data);
        for (int k = 0; k < m->npts; ++k)
            found = found || (m->points[k].x == 20 && std::fabs(std::fabs(m->points[k].y) - 2) < 1e-9);
    }
    EXPECT_TRUE(found);
    all.clear();
    EXPECT_STREQ(last_label(), "Margin");
    add_margin_pick_cb(2, 0, nullptr, l, 0, 2, &d);  // the margin acts on the left button only
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(EditCommands, CloseWithMirror)
{
    VPolyline *l = add(line({{0, 0}, {5, 5}, {10, 0}}));
    select(l);
    on_close_with_mirror_activate(nullptr, nullptr);
    EXPECT_TRUE(l->isClosed());
    EXPECT_STREQ(last_label(), "Close w/ Mirror");
    // The line is closed by now and cannot be mirrored again, so this gives a message and no
    // second step.
    on_close_with_mirror_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Invalid line (closed on number of points < 3)");
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(EditCommands, AttractionModes)
{
    on_attract_to_center_activate(nullptr, nullptr);
    EXPECT_TRUE(attract_center_pending);
    EXPECT_FALSE(attract_intersection_pending);
    // The two modes exclude each other: choosing one must withdraw the other, or the next click
    // would have two rules to follow.
    on_attract_to_interseption_activate(nullptr, nullptr);
    EXPECT_FALSE(attract_center_pending);
    EXPECT_TRUE(attract_intersection_pending);
    // The flag is global and would change how clicks are taken in later tests.
    attract_intersection_pending = false;
}

TEST_F(EditCommands, ConstructionChecks)
{
    struct row {
        void (*handler)(GtkMenuItem *, gpointer);
        const char *message;
    } rows[] = {
        {on_extend_line_activate, "Must select target lines before pointing at the line edges you want to extend !"},
        {on_trim_activate, "Must select the cutting edges before pointing at segments you want to cut !"},
        {on_close_with_border_activate, "You must select the target border before you select the other line !"},
        {on_mark_center_activate, "No lines selected !"},
        {on_cut_line_activate, "No lines selected !"},
        {on_add_margin_activate, "No lines selected !"},
    };
    for (const row &r : rows) {
        r.handler(nullptr, nullptr);
        EXPECT_EQ(user.last_message(), r.message);
    }
    // The checks come before any prompt, so the user is not asked for a length or a margin that
    // could not be used.
    EXPECT_TRUE(user.prompts.empty());
}

// ---- align -------------------------------------------------------------------

TEST_F(EditCommands, AlignModeFromName)
{
    struct row {
        const char *name;
        align_mode mode;
    } rows[] = {{"align_left", ALIGN_LEFT},     {"align_right", ALIGN_RIGHT},   {"center", ALIGN_CENTER},
                {"align_top", ALIGN_TOP},       {"align_bottom", ALIGN_BOTTOM}, {"align_middle", ALIGN_MIDDLE},
                {"something", ALIGN_NONE},      {nullptr, ALIGN_NONE}};
    // The names come from the menu items. Unknown and null names both give ALIGN_NONE, which
    // leaves the lines where they are.
    for (const row &r : rows)
        EXPECT_EQ(align_mode_from_name(r.name), r.mode);
}

TEST_F(EditCommands, AlignTwoBoxes)
{
    // Box A: x 0..10, y 0..10; box B: x 30..50, y 20..24.  Common: 0..50, 0..24.
    struct row {
        const char *item;
        // Lower left corners after aligning to the common box. For align_right, A moves to 50 - 10
        // = 40; for center, the middle at 25 puts A at 20 and B at 15; for align_middle, the
        // middle at 12 puts A at 7 and B at 10.
        point3d a_min, b_min;
    } rows[] = {
        {"align_left", {0, 0, 0}, {0, 20, 0}},   {"align_right", {40, 0, 0}, {30, 20, 0}},
        {"center", {20, 0, 0}, {15, 20, 0}},     {"align_top", {0, 14, 0}, {30, 20, 0}},
        {"align_bottom", {0, 0, 0}, {30, 0, 0}}, {"align_middle", {0, 7, 0}, {30, 10, 0}},
        {"nothing", {0, 0, 0}, {30, 20, 0}},
    };
    // Through the menu item where there is a display, the plain function
    // where there is none.
    std::string why;
    testdisplay::display_status display = testdisplay::open_gtk(&why);
    // Having no display is fine and takes the path without the menu; a display that refuses to
    // open makes the test fail instead of quietly testing less.
    ASSERT_NE(display, testdisplay::display_status::refused) << why;
    bool menu = display == testdisplay::display_status::ready;
    for (const row &r : rows) {
        // Boxes from earlier rows stay in the part. Emptying the selection keeps them out of the
        // common box.
        part->selection.clear();
        VPolyline *a = add(square(0, 0, 10));
        VPolyline *b = add(line({{30, 20}, {50, 20}, {50, 24}}));
        select(a);
        select(b);
        GtkWidget *item = nullptr;
        if (menu) {
            item = gtk_menu_item_new();
            g_object_ref_sink(item);
            // One handler serves all the align items and reads the mode from the widget's name, so
            // the name must be set before the call.
            gtk_widget_set_name(item, r.item);
            int steps = undo_list.count;
            on_align_left_activate(GTK_MENU_ITEM(item), nullptr);
            // Holds for the row with the unknown name too: the command records its step although
            // nothing moves.
            EXPECT_EQ(undo_list.count, steps + 1);
            EXPECT_STREQ(last_label(), "Align");
            g_object_unref(item);
        } else {
            // Without the menu item only the geometry is checked; the handler's undo step and
            // label need a display.
            align_selected_lines(align_mode_from_name(r.item));
        }
        point3d lo, hi;
        bounding_box(a->npts, a->points, lo, hi);
        EXPECT_TRUE(near(lo, r.a_min)) << r.item << " a " << lo.x << "," << lo.y;
        bounding_box(b->npts, b->points, lo, hi);
        EXPECT_TRUE(near(lo, r.b_min)) << r.item << " b " << lo.x << "," << lo.y;
        EXPECT_EQ(part->selection.count, 2);
    }
}

TEST_F(EditCommands, AlignASinglePointLineAndNothingSelected)
{
    on_align_left_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "No lines selected !");
    VPolyline *dot = add(line({{5, 5}}));
    select(dot);
    // A null item gives no mode, so the point stays at (5,5), but the step is recorded. The first
    // call, with nothing selected, left none, so the count is 1.
    on_align_left_activate(nullptr, nullptr);
    EXPECT_TRUE(near(dot->points[0], point3d(5, 5, 0)));
    EXPECT_EQ(new_steps(), 1);
}

}  // namespace

