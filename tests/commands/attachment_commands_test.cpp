// The attachment commands without a display: attaching (cycles, taken
// ranges, several lines), detaching, the per-size distance rule, changing
// many attachments and the distance tool with its interpolation.
#include <cmath>
#include <cstring>
#include <string>

#include "attachment_support.h"
#include "attachments.h"
#include "callbacks.h"
#include "command_test_support.h"
#include "tools_attach.h"

using namespace cmdtest;
using namespace attachtest;

namespace {

// Runs the commands with both display hooks set to null, so a test sees the model, the undo steps
// and the recorded messages without any window.
class AttachmentCommands : public command_fixture {
protected:
    void SetUp() override
    {
        command_fixture::SetUp();
        attachment_tool_show = nullptr;
        attachment_distance_show = nullptr;
    }
    void TearDown() override
    {
        // The hooks are globals and would outlive the test, so they are reset before the base
        // fixture takes its state down.
        attachment_tool_show = nullptr;
        attachment_distance_show = nullptr;
        command_fixture::TearDown();
    }
    // Selects exactly the two lines and attaches vertices first..last of
    // slave (picked) to the other one through the command.
    void attach(VPolyline *master, VPolyline *slave, int first, int last)
    {
        part->selection.clear();
        select(master);
        select(slave);
        on_attach_lines_activate(nullptr, nullptr);
        // The pick callback is called directly, in place of a mouse pick. Argument one is the
        // button; the picked line becomes the slave and the other selected line the master.
        attach_two_lines_pick_cb(1, 0, nullptr, slave, first, last, nullptr);
        attachment_tool_show = nullptr;
    }
    // A line without attachments may have no group at all, so a null group counts as zero.
    static int slave_count(VPolyline *l) { return l->atts ? l->atts->sl_atts.count : 0; }
    static VCAMAttachment *first_slave(VPolyline *l)
    {
        return l->atts && l->atts->sl_atts.count ? static_cast<VCAMAttachment *>(l->atts->sl_atts.first->data)
                                                 : nullptr;
    }
};

TEST_F(AttachmentCommands, CyclesAreRefused)
{
    struct step {
        int slave, master;
        bool made;
    };
    struct scenario {
        const char *name;
        std::vector<step> steps;
    } scenarios[] = {
        {"two lines", {{0, 1, true}, {1, 0, false}}},
        {"three lines", {{0, 1, true}, {1, 2, true}, {2, 0, false}}},
        {"chain without cycle", {{0, 1, true}, {1, 2, true}, {0, 2, false}}},  // 0 is already a slave there
    };
    for (const scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        // gtest has already called SetUp once and will call TearDown once more after the body.
        // Running them in this order gives each scenario a fresh model and keeps the calls paired.
        TearDown();
        SetUp();
        VPolyline *lines[3] = {add(row(6, 0)), add(row(6, 10)), add(row(6, 20))};
        for (const step &st : s.steps) {
            // The state is taken before each step, so a refusal is shown to add neither an
            // attachment nor an undo step.
            int before = slave_count(lines[st.slave]);
            int undo_before = undo_steps();
            user.messages.clear();
            attach(lines[st.master], lines[st.slave], 0, 0);
            EXPECT_EQ(slave_count(lines[st.slave]), before + (st.made ? 1 : 0));
            EXPECT_EQ(undo_steps(), undo_before + (st.made ? 1 : 0));
            if (!st.made) {
                EXPECT_FALSE(user.messages.empty());
            }
        }
    }
    // The exact refusal of a cycle.
    TearDown();
    SetUp();
    VPolyline *a = add(row(6, 0)), *b = add(row(6, 10));
    attach(b, a, 0, 0);
    attach(a, b, 0, 0);
    EXPECT_EQ(user.last_message(), "Cannot create circular attachments !");
    // A cycle ends the tool, unlike a taken range, after which the user can pick another one.
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_EQ(slave_count(b), 0);
}

TEST_F(AttachmentCommands, WholeLineAndTakenRanges)
{
    VPolyline *master = add(row(10, 0)), *slave = add(row(10, 5));
    attach(master, slave, 4, 4);  // the same vertex twice: the whole line
    VCAMAttachment *a = first_slave(slave);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->first, 0);
    EXPECT_EQ(a->last, 9);
    EXPECT_EQ(a->master, master);
    EXPECT_TRUE(current_model->modified);

    // A range that shares one vertex with an existing one is refused and
    // the range tool stays armed.
    delete a;
    attach(master, slave, 3, 0);  // reversed: 0..3
    // A count of 1 also shows that deleting the first attachment took it off its slave.
    ASSERT_EQ(slave_count(slave), 1);
    EXPECT_EQ(first_slave(slave)->first, 0);
    EXPECT_EQ(first_slave(slave)->last, 3);
    // The steps of attach() are written out here because the handler has to be remembered between
    // arming the tool and picking.
    part->selection.clear();
    select(master);
    select(slave);
    on_attach_lines_activate(nullptr, nullptr);
    VEventHandler *armed = current_handler;
    // The range 0 to 3 exists already, and vertex 3 would belong to both.
    attach_two_lines_pick_cb(1, 0, nullptr, slave, 3, 6, nullptr);
    EXPECT_EQ(user.last_message(), "Selected line/region already has attachments !");
    EXPECT_EQ(slave_count(slave), 1);
    EXPECT_EQ(current_handler, armed);
    attach_two_lines_pick_cb(1, 0, nullptr, slave, 4, 6, nullptr);  // next to it: fine
    EXPECT_EQ(slave_count(slave), 2);

    // Wrong button or mixed kinds.
    VPolyline *aux = add_aux(row(4, 30));
    part->selection.clear();
    select(master);
    select(aux);
    on_attach_lines_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Cannot attach aux lines to part lines.");
    part->selection.clear();
    on_attach_lines_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must selected two lines.");
    select(master);
    select(slave);
    on_attach_lines_activate(nullptr, nullptr);
    // Vertices 8 and 9 are free, so the button alone is the cause of this refusal. It ends the
    // tool as well.
    attach_two_lines_pick_cb(2, 0, nullptr, slave, 8, 9, nullptr);
    EXPECT_EQ(user.last_message(), "Unable to create attachment !");
    EXPECT_EQ(current_handler, nullptr);
}

TEST_F(AttachmentCommands, AttachSeveralLinesRecordsOneStep)
{
    VPolyline *master = add(row(5, 0)), *s1 = add(row(5, 5)), *s2 = add(row(5, 10));
    // The master is neither first nor last in the selection: the picked line decides, not the
    // order of selecting.
    select(s1);
    select(master);
    select(s2);
    current_model->modified = false;
    int before = undo_steps();
    on_attach_multiple_lines_activate(nullptr, nullptr);
    // The picked vertex has no influence on the range. The slaves are attached over their whole
    // length, 0 to 4.
    attach_to_master_pick_cb(1, 0, nullptr, master, 2, 0, nullptr);
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Attach all selected lines to this line ?");
    EXPECT_EQ(slave_count(s1), 1);
    EXPECT_EQ(slave_count(s2), 1);
    EXPECT_EQ(first_slave(s2)->last, 4);
    // Two attachments were made, but one undo has to take both back.
    EXPECT_EQ(undo_steps(), before + 1);
    EXPECT_TRUE(current_model->modified);

    // One slave already attached: nothing is created, not even for the
    // free line.
    VPolyline *s3 = add(row(5, 15));
    part->selection.clear();
    select(master);
    select(s1);
    select(s3);
    on_attach_multiple_lines_activate(nullptr, nullptr);
    // The lines are checked before any attachment is made, so a refusal leaves no half-finished
    // work to undo.
    attach_to_master_pick_cb(1, 0, nullptr, master, 0, 0, nullptr);
    EXPECT_EQ(user.last_message(), "Selected lines cannot have previous attachments.");
    EXPECT_EQ(slave_count(s3), 0);

    // Detaching the master removes every slave's attachment.
    part->selection.clear();
    select(master);
    on_detach_lines_activate(nullptr, nullptr);
    // An emptied group is removed, so the pointer itself becomes null on the master and on both
    // slaves.
    EXPECT_EQ(master->atts, nullptr);
    EXPECT_EQ(s1->atts, nullptr);
    EXPECT_EQ(s2->atts, nullptr);
    EXPECT_EQ(undo_steps(), before + 2);
    part->selection.clear();
    on_detach_lines_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "No lines selected !");
}

TEST_F(AttachmentCommands, RowDistanceKeepsIncrementsRising)
{
    VPolyline *master = add(row(5, 0)), *slave = add(row(5, 10));
    VCAMAttachment *a = create_attachment(slave, master, 0, 4);
    VCAMGrading table;
    // Filled in by hand without generating sizes: the row count and base index are what the
    // attachment takes over here.
    table.n_sizes = 10;
    table.base_index = 5;
    grade_attachment_to_table(a, &table);
    ASSERT_EQ(a->n_sizes, 10);
    EXPECT_EQ(a->base_idx, 5);
    // The values never fall from one size to the next, and the base row 5 holds 0. This is the
    // order that the changes below have to keep.
    const double start[10] = {-5, -3, -1, 0, 0, 0, 1, 2, 3, 4};
    for (int i = 0; i < 10; ++i)
        a->increment[i] = start[i];
    double d = 10;
    // Two sizes below the base, 2 closer: smaller sizes above -2 come down.
    ASSERT_TRUE(set_attachment_row_distance(a, 3, d - 2, d, 5));
    // The new increment of row 3 is 8 - 10 = -2. Row 2 held -1 and comes down to -2, while rows 0
    // and 1 are lower already and stay.
    const double lowered[10] = {-5, -3, -2, -2, 0, 0, 1, 2, 3, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(a->increment[i], lowered[i]) << i;
    // At the base and above, larger sizes below the value go up.
    ASSERT_TRUE(set_attachment_row_distance(a, 6, d + 2.5, d, 5));
    // Row 6 becomes 2.5 and lifts row 7 from 2 to 2.5; row 8 holds 3 and ends the change.
    const double raised[10] = {-5, -3, -2, -2, 0, 0, 2.5, 2.5, 3, 4};
    for (int i = 0; i < 10; ++i)
        EXPECT_DOUBLE_EQ(a->increment[i], raised[i]) << i;
    // The rows run from 0 to 9, so row 10 is refused.
    EXPECT_FALSE(set_attachment_row_distance(a, 10, 0, d, 5));
}

TEST_F(AttachmentCommands, ViewOfANewAttachment)
{
    VPolyline *master = add(row(5, 0)), *slave = add(row(5, 7));
    VCAMAttachment *a = create_attachment(slave, master, 0, 4);
    // Nine sizes around base 34 run from 30 to 38, which puts the base in row 4.
    sized_table(9, 34);
    attachment_view v = attachment_dialog_view(a);
    EXPECT_NEAR(v.base_distance, 7, 1e-9);
    // Until it is graded to the table, an attachment has a single row. That row is shown against
    // the smallest size, and the view offers grading.
    ASSERT_EQ(v.rows.size(), 1u);
    EXPECT_EQ(v.rows[0].size, "30.0");
    // The text is padded to ten characters with four decimals.
    EXPECT_EQ(v.rows[0].distance, "    7.0000");
    EXPECT_EQ(v.rows[0].colour, ROW_BELOW_BASE);
    EXPECT_TRUE(v.grade_visible);
    EXPECT_EQ(v.size_text, "");
    grade_attachment_to_table(a, current_model->grading_table);
    v = attachment_dialog_view(a);
    ASSERT_EQ(v.rows.size(), 9u);
    EXPECT_EQ(v.rows[4].colour, ROW_BASE);
    EXPECT_EQ(v.rows[8].colour, ROW_ABOVE_BASE);
    EXPECT_EQ(v.selected_row, 4);
    EXPECT_FALSE(v.grade_visible);
    EXPECT_EQ(v.size_text, "34.0");
    // Distances are divided by the unit for display, 7 / 10; the attachment itself does not
    // change.
    prefs->length_units = 10;
    v = attachment_dialog_view(a);
    EXPECT_EQ(v.rows[0].distance, "    0.7000");
}

TEST_F(AttachmentCommands, ChangeOptionsOfSelectedSlaves)
{
    VPolyline *master = add(row(5, 0)), *slave = add(row(5, 7)), *other = add(row(5, 14));
    VCAMAttachment *a = create_attachment(slave, master, 0, 4);
    VCAMAttachment *b = create_attachment(other, nullptr, 0, 4);
    select(slave);
    select(master);
    // One attachment is counted: the master is selected too but is not a slave, and the line of b
    // is not selected, so b keeps its freeze.
    EXPECT_EQ(change_selected_attachments(false, true, nullptr), 1);
    EXPECT_FALSE(a->freeze);
    EXPECT_TRUE(a->smooth);
    EXPECT_TRUE(b->freeze);
    VCAMGrading *empty = nullptr;
    auto *local = new VCAMGrading;
    local->name = strdup("local");
    current_model->local_tables.append(local);
    EXPECT_FALSE(attachment_options_table(true, "local", &empty));
    EXPECT_TRUE(attachment_options_table(false, "local", &empty));
    // The pointer is still null after both calls, the refused one and the accepted one.
    EXPECT_EQ(empty, nullptr);
}

// A slave row of 21 vertices 10 above a master row; attachment over
// 10..20 and another over 0..5.
class DistanceTool : public AttachmentCommands {
protected:
    VPolyline *master = nullptr, *slave = nullptr;
    VCAMAttachment *range = nullptr, *front = nullptr;
    VEditAttachmentDistanceEventHandler *tool = nullptr;
    std::vector<double> shown;

    // The display hook is a plain function pointer and carries no object, so record() finds the
    // vector through this static. Returning a reference to the pointer lets SetUp aim it at the
    // current test's vector.
    static std::vector<double> *&sink()
    {
        static std::vector<double> *s = nullptr;
        return s;
    }
    static void record(double d) { sink()->push_back(d); }

    void SetUp() override
    {
        // The base SetUp sets the hooks to null, so it has to run before the recording hook is
        // installed.
        AttachmentCommands::SetUp();
        master = add(row(21, 0));
        slave = add(row(21, 10));
        range = create_attachment(slave, master, 10, 20);
        front = create_attachment(slave, master, 0, 5);
        on_edit_attachment_distances_activate(nullptr, nullptr);
        tool = attachment_distance_tool();
        ASSERT_EQ(current_handler, tool);
        // The target is set before the hook, so record() never writes through a null pointer. Both
        // come after the tool starts, so shown begins empty.
        sink() = &shown;
        attachment_distance_show = record;
    }
    void TearDown() override
    {
        sink() = nullptr;
        AttachmentCommands::TearDown();
    }
    // The slave lies at y 10 with its vertices one apart, so the x of the click is the vertex
    // number.
    void click(int v, int button = 1) { tool->release(button, 0, point3d(v, 10, 0)); }
};

TEST_F(DistanceTool, States)
{
    // The first click picks the attachment and no vertex yet. There is no distance to show, which
    // the hook is told by a negative value.
    click(12);
    EXPECT_EQ(tool->state, 1);
    EXPECT_EQ(tool->attachment, range);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LT(shown.back(), 0);  // hidden
    // The first vertex is also its own predecessor, so a change made now has nothing to spread
    // from.
    click(15);
    EXPECT_EQ(tool->state, 2);
    EXPECT_EQ(tool->current_vertex, 15);
    EXPECT_EQ(tool->previous_vertex, 15);
    EXPECT_NEAR(shown.back(), 10, 1e-9);
    click(18);
    EXPECT_EQ(tool->state, 2);
    EXPECT_EQ(tool->current_vertex, 18);
    EXPECT_EQ(tool->previous_vertex, 15);
    // Vertex 8 lies in the gap between 0 to 5 and 10 to 20, so the tool falls back to picking an
    // attachment.
    click(8);  // outside every attachment of the line
    EXPECT_EQ(tool->state, 0);
    EXPECT_EQ(tool->previous_vertex, -1);
    EXPECT_LT(shown.back(), 0);
    // Hovering marks only vertices inside an attachment.
    click(12);
    // Vertex 7 is in the same gap. Vertex 3 below belongs to the attachment that is not picked,
    // and is marked all the same.
    tool->motion(0, 0, point3d(7, 10, 0));
    EXPECT_EQ(tool->hovered_vertex, -1);
    tool->motion(0, 0, point3d(3, 10, 0));
    EXPECT_EQ(tool->hovered_vertex, 3);
    click(12, 3);  // the middle button ends the tool
    EXPECT_EQ(current_handler, nullptr);
}

TEST_F(DistanceTool, DistancesAreSpreadBetweenPicks)
{
    click(12);
    click(10);
    int before = undo_steps();
    // Current and previous vertex are both 10, so this sets one vertex and gives the spread below
    // its starting value of 5.
    EXPECT_TRUE(change_attachment_distance(5));
    EXPECT_EQ(undo_steps(), before + 1);
    click(14);
    EXPECT_EQ(tool->previous_vertex, 10);
    // The distances rise in equal steps from 5 at vertex 10 to 9 at vertex 14, that is (9 - 5) / 4
    // = 1 per vertex.
    EXPECT_TRUE(change_attachment_distance(9));
    const double expected[] = {5, 6, 7, 8, 9};
    for (int v = 10; v <= 14; ++v)
        EXPECT_NEAR(vertex_distance(master, slave, v), expected[v - 10], 1e-9) << v;
    EXPECT_NEAR(vertex_distance(master, slave, 15), 10, 1e-9);
    // The changed vertex becomes the previous one, so that the next change would spread from here.
    EXPECT_EQ(tool->previous_vertex, 14);
    EXPECT_FALSE(change_attachment_distance(-1));
}

TEST_F(DistanceTool, PreviousVertexInAnotherAttachment)
{
    click(3);
    click(4);  // previous 4, inside 0..5
    // Clicking into the other attachment switches to it without losing the vertex picked before.
    click(14);  // the other attachment: previous stays 4
    ASSERT_EQ(tool->attachment, range);
    ASSERT_EQ(tool->previous_vertex, 4);
    EXPECT_TRUE(change_attachment_distance(6));
    // The spread starts at vertex 10 (the range's nearest vertex) at its
    // own distance 10; nothing outside the range moves.
    const double expected[] = {10, 9, 8, 7, 6};
    for (int v = 10; v <= 14; ++v)
        EXPECT_NEAR(vertex_distance(master, slave, v), expected[v - 10], 1e-9) << v;
    // This includes vertex 4, the previous vertex itself, and the rest of the front attachment.
    for (int v = 0; v < 10; ++v)
        EXPECT_NEAR(vertex_distance(master, slave, v), 10, 1e-9) << v;
}

}  // namespace
