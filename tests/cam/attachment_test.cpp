// Attachments: creation and its refusals, the dependency test, ownership,
// re-anchoring, grading one size, drawing through the shell, and the stored
// form with broken files.
#include <gtest/gtest.h>

#include <algorithm>

#include "cam_support.h"
#include "doc_support.h"
#include "size_table.h"

using namespace cam;

namespace {

// An open line of n points along x, one unit apart.
VPolyline *ruler(int n, double y = 0)
{
    // A vertex's index equals its x, so an attachment range on such a line can be read directly as
    // positions.
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.push_back({static_cast<double>(i), y});
    return make_line(p, 2);
}

double mean_radius(const VPolyline *l, const point3d &c)
{
    // This averages over the vertices, not along the line, and needs at least one vertex because
    // it divides by their number.
    double sum = 0;
    for (int i = 0; i < l->npts; ++i)
        sum += distance2(l->points[i], c);
    return sum / l->npts;
}

void scale_about_origin(VPolyline *l, double f)
{
    // Scaling about the origin moves a shape as well as enlarging it: with 1.1 a centre at (20,
    // 10) goes to (22, 11) and a radius of 4 becomes 4.4.
    for (int i = 0; i < l->npts; ++i)
        l->points[i] = l->points[i] * f;
}

}  // namespace

TEST(Attachment, CreateRefusesOverlapsAndOrdersTheRange)
{
    VPolyline *slave = ruler(20);
    VPolyline *master = ruler(20, 10);
    // The range is given backwards on purpose and must be stored as 8 to 12.
    ASSERT_NE(create_attachment(slave, master, 12, 8), nullptr);
    VCAMAttachment *a = slave_att(slave);
    EXPECT_EQ(a->first, 8);
    EXPECT_EQ(a->last, 12);
    EXPECT_TRUE(a->freeze);
    EXPECT_FALSE(a->smooth);
    // A new attachment starts with a single size whose increment is 0. Tests that need more sizes
    // replace the array and n_sizes together.
    EXPECT_EQ(a->n_sizes, 1);
    EXPECT_EQ(a->increment[0], 0);
    ASSERT_NE(master->atts, nullptr);
    EXPECT_EQ(master->atts->ms_atts.count, 1);

    // Both ends of a range belong to it, so 5..8 collides with 8..12 at vertex 8. The next call
    // collides at vertex 12, which shows that a range without a master is held to the same rule.
    EXPECT_EQ(create_attachment(slave, master, 5, 8), nullptr);
    EXPECT_EQ(create_attachment(slave, nullptr, 12, 14), nullptr);
    EXPECT_EQ(slave->atts->sl_atts.count, 1);
    // 4..0 becomes 0..4, which is free. A null master is allowed and only freezes the range, while
    // a null slave is refused below.
    EXPECT_NE(create_attachment(slave, nullptr, 4, 0), nullptr);
    EXPECT_EQ(slave->atts->sl_atts.count, 2);
    // The master's group still counts one: neither the refused calls nor the range without a
    // master touched it.
    EXPECT_EQ(master->atts->ms_atts.count, 1);
    EXPECT_EQ(create_attachment(nullptr, master, 0, 1), nullptr);

    // Deleting the master takes every attachment that follows it; the slave
    // keeps its frozen range.
    delete master;
    ASSERT_NE(slave->atts, nullptr);
    EXPECT_EQ(slave->atts->sl_atts.count, 1);
    EXPECT_EQ(slave_att(slave)->master, nullptr);
    delete slave;
}

TEST(Attachment, DeletingTheMasterLeavesSlavesWithoutGroups)
{
    VPolyline *master = ruler(5);
    VPolyline *s1 = ruler(5, 1), *s2 = ruler(5, 2);
    create_attachment(s1, master, 0, 4);
    create_attachment(s2, master, 1, 2);
    EXPECT_EQ(master->atts->ms_atts.count, 2);
    delete master;
    // A group goes away with its last attachment, so atts turns null instead of pointing to an
    // empty group. Code that reads atts has to expect null.
    EXPECT_EQ(s1->atts, nullptr);
    EXPECT_EQ(s2->atts, nullptr);
    // And deleting a slave empties its master's group.
    VPolyline *m2 = ruler(5);
    create_attachment(s1, m2, 0, 1);
    delete s1;
    EXPECT_EQ(m2->atts, nullptr);
    delete m2;
    delete s2;
}

// The first argument is the line that would follow and the second the line it would follow. The
// answer is no when the second already depends on the first, directly or through other lines.
TEST(Attachment, AllowedOnlyWithoutCycles)
{
    VPolyline *a = ruler(5), *b = ruler(5, 1), *c = ruler(5, 2), *d = ruler(5, 3);
    EXPECT_FALSE(attachment_allowed(a, a));
    EXPECT_FALSE(attachment_allowed(nullptr, a));
    EXPECT_FALSE(attachment_allowed(a, nullptr));
    create_attachment(b, c, 0, 1);  // b follows c
    create_attachment(c, a, 0, 1);  // c follows a
    EXPECT_FALSE(attachment_allowed(a, b)) << "b -> c -> a";
    EXPECT_FALSE(attachment_allowed(a, c));
    // b already depends on a through c. A second path in the same direction closes no loop, so it
    // is allowed.
    EXPECT_TRUE(attachment_allowed(b, a));
    EXPECT_TRUE(attachment_allowed(d, b));

    // A master-less range adds no dependency.
    VPolyline *e = ruler(5, 4);
    create_attachment(e, nullptr, 0, 4);
    EXPECT_TRUE(attachment_allowed(a, e)) << "a is the master of c, e only frozen";
    // The masters a and c are deleted before some of the others. That works because deleting a
    // line also takes its attachments out of the groups of the lines at their other end.
    for (VPolyline *l : {a, b, c, d, e})
        delete l;
}

TEST(Attachment, CycleAlreadyInTheDataIsFoundAndRefused)
{
    // x and y follow each other, as a broken file may have it; s is the
    // master of some line so that the test has to walk.
    VPolyline *x = ruler(5), *y = ruler(5, 1), *s = ruler(5, 2), *t = ruler(5, 3);
    // create_attachment does not look for cycles itself, which is what lets the test build this
    // loop. A caller that must avoid one has to ask attachment_allowed first.
    create_attachment(x, y, 0, 1);
    create_attachment(y, x, 0, 1);
    create_attachment(t, s, 0, 1);
    LogCapture log;
    // Following x leads to y and back to x without ever meeting s, so the walk has to notice the
    // loop by itself in order to end.
    EXPECT_FALSE(attachment_allowed(s, x));
    EXPECT_NE(log.text().find("circular attachments"), std::string::npos) << log.text();
    // A line that depends on nothing circular is still allowed.
    EXPECT_TRUE(attachment_allowed(s, t) == false);  // t follows s
    // Here the walk starts at s, which follows nothing, so it ends at once even though x is part
    // of the loop.
    EXPECT_TRUE(attachment_allowed(x, s));
    for (VPolyline *l : {x, y, s, t})
        delete l;
}

TEST(Attachment, ReanchoredByPointEdits)
{
    VPolyline *line = ruler(10);
    create_attachment(line, nullptr, 3, 6);
    // The new vertex goes in before old vertex 1, so the range 3..6 becomes 4..7 and still covers
    // x = 3 to 6.
    line->insertPoint(1, point3d(0.5, 0));
    EXPECT_EQ(slave_att(line)->first, 4);
    EXPECT_EQ(slave_att(line)->last, 7);

    // Both old anchors nearest to one new vertex: a one-vertex range.
    VPolyline *short_line = ruler(6);
    create_attachment(short_line, nullptr, 2, 3);
    // The snapshot must be taken while the old points are still there, because re-anchoring
    // matches their positions against the new ones.
    short_line->snapshotPoints();
    point3d two[2] = {{2.4, 0}, {20, 0}};
    delete[] short_line->points;
    // The points are swapped behind the line's back, so array and npts must be changed together
    // before anything else uses the line.
    short_line->points = new point3d[2];
    std::copy(two, two + 2, short_line->points);
    short_line->npts = 2;
    short_line->reanchorAttachments();
    // The old anchors at x = 2 and x = 3 are 0.4 and 0.6 away from the new vertex at 2.4 but 17 or
    // more from the one at 20, so both ends land on index 0.
    EXPECT_EQ(slave_att(short_line)->first, 0);
    EXPECT_EQ(slave_att(short_line)->last, 0);
    delete line;
    delete short_line;
}

TEST(Attachment, GradeSizeKeepsShapeAndDistance)
{
    // A master-less circle of radius 4 keeps its radius about the scaled
    // centre; with increment 1 the radius becomes 5.
    for (double inc : {0.0, 1.0}) {
        SCOPED_TRACE(inc);
        VPolyline *hole = circle({20, 10}, 4, 32);
        create_attachment(hole, nullptr, 0, 31);
        VCAMAttachment *a = slave_att(hole);
        a->increment[0] = inc;
        VPolyline copy(0, 0, nullptr);
        copy = *hole;
        scale_about_origin(&copy, 1.1);
        // The attachment stays with the original line, and the scaled copy is what gets corrected.
        // Scaling has made the radius 4.4, and the call brings it back to 4, or to 5 with the
        // increment. The master argument is null because the attachment has none.
        a->gradeSize(0, nullptr, &copy);
        EXPECT_NEAR(mean_radius(&copy, point3d(22, 11)), 4 + inc, 1e-9);
        // The mean alone would also pass for a distorted circle, so every vertex is checked
        // against the same radius.
        for (int i = 0; i < copy.npts; ++i)
            EXPECT_NEAR(distance2(copy.points[i], point3d(22, 11)), 4 + inc, 1e-9);
        delete hole;
    }

    // A stitching line 2 mm inside the edge keeps 2 mm; with increment 0.5
    // for size index 2 it lies at 2.5 mm there.
    for (int size = 0; size < 3; ++size) {
        SCOPED_TRACE(size);
        VPolyline *edge = make_line({{0, 0}, {100, 0}}, 1);
        VPolyline *stitch = make_line({{10, 2}, {50, 2}, {90, 2}}, 3);
        VCAMAttachment *a = create_attachment(stitch, edge, 0, 2);
        delete[] a->increment;
        // n_sizes and the increment array describe each other and are replaced as a pair. The size
        // index passed to gradeSize picks the increment.
        a->n_sizes = 3;
        a->increment = new double[3]{0, 0, 0.5};
        VPolyline edge_copy(0, 0, nullptr), stitch_copy(0, 0, nullptr);
        edge_copy = *edge;
        stitch_copy = *stitch;
        scale_about_origin(&edge_copy, 1.2);
        scale_about_origin(&stitch_copy, 1.2);
        // After scaling by 1.2 the stitch lies at y = 2.4 while the edge stays on y = 0. The call
        // brings it back to 2, or to 2.5 for size index 2.
        a->gradeSize(size, &edge_copy, &stitch_copy);
        double want = size == 2 ? 2.5 : 2;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(plane_distance_to(&edge_copy, stitch_copy.points[i]), want, 1e-9);
        // Along the edge the stitch scaled with the size.
        EXPECT_NEAR(stitch_copy.points[0].x, 12, 1e-9);
        // The slave x of 10 * 1.2 = 12 survives the correction, so only the distance across the
        // edge was changed.
        delete stitch;
        delete edge;
    }

    // Not frozen: the rule does nothing.
    VPolyline *edge = make_line({{0, 0}, {100, 0}}, 1);
    VPolyline *stitch = make_line({{10, 2}, {90, 2}}, 3);
    create_attachment(stitch, edge, 0, 1)->freeze = false;
    VPolyline ec(0, 0, nullptr), sc(0, 0, nullptr);
    ec = *edge;
    sc = *stitch;
    scale_about_origin(&ec, 2);
    scale_about_origin(&sc, 2);
    slave_att(stitch)->gradeSize(0, &ec, &sc);
    // Without freeze the plain scaling remains: 2 * 2 = 4.
    EXPECT_NEAR(sc.points[0].y, 4, 1e-12);
    delete stitch;
    delete edge;
}

TEST(Attachment, AnchorPointsAndPointDistance)
{
    VPolyline *edge = make_line({{0, 0}, {100, 0}}, 1);
    VPolyline *small = circle({50, 10}, 4, 32);
    VPolyline *big = circle({50, 30}, 6, 32);
    create_attachment(small, edge, 0, 31);
    create_attachment(big, edge, 0, 31);
    point3d anchor, ref;
    // The returned distance is measured from the anchor to the master. It is 10 from the circle's
    // centre, although the nearest part of the circle is only 6 from the edge.
    double d = slave_att(small)->anchorPoints(edge, small, anchor, ref);
    EXPECT_NEAR(anchor.x, 50, 1e-9);
    EXPECT_NEAR(anchor.y, 10, 1e-9) << "a small round range is anchored at its centre";
    EXPECT_NEAR(d, 10, 1e-9);
    EXPECT_NEAR(ref.y, 0, 1e-12);
    // Area above 25 pi: the middle of the range instead.
    slave_att(big)->anchorPoints(edge, big, anchor, ref);
    // The middle of the range lies on the circle, about 6 from its centre, so a distance above 5
    // shows that the centre was not used.
    EXPECT_GT(distance2(anchor, point3d(50, 30)), 5);

    VPolyline *stitch = make_line({{10, 2}, {50, 2}, {90, 2}}, 3);
    VCAMAttachment *a = create_attachment(stitch, edge, 0, 2);
    // Only the named vertex moves. Vertex 0 is found still at distance 2 further down.
    a->setPointDistance(1, 5);
    EXPECT_NEAR(stitch->points[1].y, 5, 1e-12);
    a->setPointDistance(7, 5);  // outside the line: nothing
    // Vertex 0 exists on the line, but the range is now 2..2, so this tests the range limit apart
    // from the line's length.
    a->first = 2;
    a->setPointDistance(0, 9);  // outside the range: nothing
    EXPECT_NEAR(stitch->points[0].y, 2, 1e-12);
    for (VPolyline *l : {edge, small, big, stitch})
        delete l;
}

TEST(Attachment, DrawnThroughTheShell)
{
    VPolyline *edge = make_line({{0, 0}, {100, 0}}, 1);
    VPolyline *stitch = make_line({{10, 5}, {50, 5}, {90, 5}}, 3);
    VCAMAttachment *a = create_attachment(stitch, edge, 0, 2);
    // The stub adds each canvas call to one list as text, so the list is cleared before each
    // drawing and the order of the calls is checked too.
    shell_stub_canvas_calls.clear();
    // The stub's counters keep running across tests, so the test compares with the count from
    // before the call.
    int measures = shell_stub_measure_count;
    a->draw(true, true);
    std::vector<std::string> want = {"colour 0 1 0 0.8", "line 3 4 0x3333", "strip 3 open", "line 3 0 0x0000",
                                     "strip 2 open", "triangle", "triangle"};
    EXPECT_EQ(shell_stub_canvas_calls, want);
    EXPECT_EQ(shell_stub_measure_count, measures + 1);
    EXPECT_EQ(shell_stub_last_measure_label, "Attach distance");
    EXPECT_NEAR(shell_stub_last_measure, 5, 1e-9);

    shell_stub_canvas_calls.clear();
    int infos = shell_stub_info_count;
    // A range of one vertex cannot be drawn as a strip. It comes out as a single point.
    a->last = 0;
    a->draw(false, false);
    want = {"colour 1 1 1 0.8", "line 2 0 0x0000", "points 1 2"};
    EXPECT_EQ(shell_stub_canvas_calls, want);
    EXPECT_EQ(shell_stub_info_count, infos + 1);
    EXPECT_EQ(shell_stub_last_info, "");

    shell_stub_canvas_calls.clear();
    // The range is widened again so that vertex 1 is inside it when its distance is drawn.
    a->last = 2;
    a->drawPointDistance(1);
    EXPECT_NEAR(shell_stub_last_measure, 5, 1e-9);
    EXPECT_EQ(shell_stub_canvas_calls.back(), "triangle");
    delete stitch;
    delete edge;
}

TEST(Attachment, CopiedBetweenListsWithOptions)
{
    VPolyline *m = ruler(5), *s = ruler(5, 1), *outside = ruler(5, 2);
    VCAMAttachment *a = create_attachment(s, m, 1, 3);
    a->smooth = true;
    a->freeze = false;
    // This makes m both a master within the copied set and a slave of a line outside it.
    create_attachment(m, outside, 0, 1);  // its master is not copied
    VPolyline *mc = ruler(5), *sc = ruler(5, 1);
    // The two lists are paired by position: the copy of the first line in from is the first line
    // in to.
    col_list from(0), to(0);
    from.append(m);
    from.append(s);
    to.append(mc);
    to.append(sc);
    copy_attachments(from, to);
    ASSERT_NE(slave_att(sc), nullptr);
    // The copied attachment links the two copies and never reaches back to the source lines.
    EXPECT_EQ(slave_att(sc)->master, mc);
    EXPECT_TRUE(slave_att(sc)->smooth);
    EXPECT_FALSE(slave_att(sc)->freeze);
    // mc has a group only because sc follows it, so the empty slave list can be read without a
    // null test.
    EXPECT_EQ(mc->atts->sl_atts.count, 0) << "the attachment to a line left behind is not copied";

    LogCapture log;
    // The target list is now shorter than the source, so s has no partner. The call must log this
    // and return instead of failing.
    to.remove(sc);
    VPolyline *sc2 = ruler(5, 1);
    copy_attachments(from, to);
    EXPECT_EQ(log.text(), "Internal error: new slave = 0 !\n");
    for (VPolyline *l : {m, s, outside, mc, sc, sc2})
        delete l;
}

TEST(Attachment, ExternalAttachmentsOfTheSelection)
{
    VPolyline *m = ruler(5), *s = ruler(5, 1), *free_line = ruler(5, 2);
    CurrentPart part(part_with({m, s, free_line}));
    create_attachment(s, m, 0, 1);
    select(part.get(), {m, s});
    EXPECT_FALSE(selection_has_external_attachments());
    select(part.get(), {s});
    // An attachment counts as external when just one of its ends is selected, whichever end that
    // is. With both ends selected it is internal.
    EXPECT_TRUE(selection_has_external_attachments());
    select(part.get(), {m});
    EXPECT_TRUE(selection_has_external_attachments());
    select(part.get(), {free_line});
    EXPECT_FALSE(selection_has_external_attachments());
}

// ---------------------------------------------------------------- stored form

TEST(AttachmentFile, SavedAndReadBack)
{
    VCAMGrading *table = new VCAMGrading;
    VPolyline *m = ruler(5), *s = ruler(8, 1), *h = ruler(4, 2);
    VCAMAttachment *a = create_attachment(s, m, 2, 6);
    a->freeze = false;
    a->smooth = true;
    a->base_idx = 1;
    delete[] a->increment;
    a->n_sizes = 2;
    a->increment = new double[2]{0.25, -1};
    a->local_table = table;
    create_attachment(h, nullptr, 0, 3);
    // The writer is given every object by name: lines, groups and attachments. Attachments are
    // gathered through the slave side only, so none is listed twice although the master's group
    // holds it as well.
    col_list all(0);
    for (VPolyline *l : {m, s, h}) {
        all.append(l);
        all.append(l->atts);
        col_node *n = l->atts->sl_atts.first;
        for (int i = 0; i < l->atts->sl_atts.count; ++i, n = n->next)
            all.append(n->data);
    }
    all.append(table);
    TempFile file;
    ASSERT_TRUE(write_objects(file.path(), all));
    LogCapture log;
    col_list read(0);
    ASSERT_TRUE(read_objects(file.path(), read));
    EXPECT_EQ(log.text(), "");
    std::vector<VPolyline *> lines = all_of<VPolyline>(read);
    ASSERT_EQ(lines.size(), 3u);
    // The lines come back in the order they were written, so index 0 is the master, 1 the slave
    // and 2 the frozen line.
    VCAMAttachment *ra = slave_att(lines[1]);
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->master, lines[0]);
    EXPECT_EQ(ra->slave, lines[1]);
    EXPECT_EQ(ra->first, 2);
    EXPECT_EQ(ra->last, 6);
    EXPECT_FALSE(ra->freeze);
    EXPECT_TRUE(ra->smooth);
    EXPECT_EQ(ra->base_idx, 1);
    ASSERT_EQ(ra->n_sizes, 2);
    EXPECT_DOUBLE_EQ(ra->increment[1], -1);
    // The pointer must lead to the table object that was read, not to the one still alive in
    // memory.
    EXPECT_EQ(ra->local_table, first_of<VCAMGrading>(read));
    EXPECT_EQ(lines[0]->atts->ms_atts.count, 1);
    EXPECT_EQ(slave_att(lines[2])->master, nullptr);
    // The table is fetched before the lines are deleted, since the list would then hold pointers
    // to freed objects. It is deleted separately because the attachments only refer to it.
    VCAMGrading *read_table = first_of<VCAMGrading>(read);
    for (VPolyline *l : lines)
        delete l;
    delete read_table;
    for (VPolyline *l : {m, s, h})
        delete l;
    delete table;
}

TEST(AttachmentFile, BrokenFilesAreRepairedOrLogged)
{
    // Lines 7 (master, group 20) and 8 (slave, group 21); attachment 30.
    auto att = [](const std::string &extra) {
        // Objects refer to each other by number, and the extra text lets a case add attributes to
        // an otherwise valid attachment.
        return object(30, "cam.attachment",
                      ptr("slave", 8) + ptr("master", 7) + num("first-point", 0) + num("last-point", 2) + extra);
    };
    std::string g20 = object(20, "cam.attachment-group",
                             num("n_slave_attachments", 0) + num("n_master_attachments", 1) + ptr("ms_atts", 30, 0));
    std::string g21 = object(21, "cam.attachment-group",
                             num("n_slave_attachments", 1) + ptr("sl_atts", 30, 0) + num("n_master_attachments", 0));
    struct Case {
        const char *name;
        std::vector<std::string> objects;
        // An empty message demands an empty log. Any other text only has to occur somewhere in it.
        std::string message;
        bool slave_keeps;   // line 8 keeps the attachment
        bool has_master;    // with line 7 as its master
    };
    // The slave's group decides. If it does not list the attachment, the attachment is dropped,
    // but a missing entry in the master's group is put right silently. A bad entry or count costs
    // only itself: with slave entry 0 missing, entry 1 is still taken.
    std::vector<Case> cases = {
        {"whole", {line_object(7, 20), line_object(8, 21), g20, g21, att("")}, "", true, true},
        {"a master naming nothing",
         {line_object(7, 20), line_object(8, 21), g20, g21,
          object(30, "cam.attachment", ptr("slave", 8) + ptr("master", 99) + num("last-point", 2))},
         "Error: cannot restore master in attachment 30 !\n", true, false},
        {"a missing slave entry in a group",
         {line_object(7, 20), line_object(8, 21), g20,
          object(21, "cam.attachment-group", num("n_slave_attachments", 2) + ptr("sl_atts", 30, 1)), att("")},
         "Missing slave attachment in group 21 !\n", true, true},
        {"a group entry naming nothing",
         {line_object(7, 20), line_object(8, 21), g20,
          object(21, "cam.attachment-group",
                 num("n_slave_attachments", 2) + ptr("sl_atts", 30, 0) + ptr("sl_atts", 77, 1)),
          att("")},
         "Cannot restore slave pointer in group 21!\n", true, true},
        {"a huge increment count", {line_object(7, 20), line_object(8, 21), g20, g21, att(num("n_sizes", 1 << 30))},
         "Error: bad number of sizes 1073741824 in attachment 30 !\n", true, true},
        {"an attachment its slave's group does not list",
         {line_object(7, 20), line_object(8), g20, att("")},
         "is not listed by its slave line, dropped !\n", false, false},
        {"a master group that does not list it",
         {line_object(7), line_object(8, 21), g21, att("")}, "", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        file.write_text(document(c.objects));
        LogCapture log;
        col_list read(0);
        // Damage of this kind does not make the read fail. It shows in the log and in the repaired
        // objects.
        ASSERT_TRUE(read_objects(file.path(), read));
        if (c.message.empty())
            EXPECT_EQ(log.text(), "");
        else
            EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        std::vector<VPolyline *> lines = all_of<VPolyline>(read);
        ASSERT_EQ(lines.size(), 2u);
        VCAMAttachment *a = first_of<VCAMAttachment>(read);
        ASSERT_NE(a, nullptr);
        if (c.slave_keeps) {
            EXPECT_EQ(slave_att(lines[1]), a);
            EXPECT_EQ(a->master, c.has_master ? lines[0] : nullptr);
            if (c.has_master) {
                ASSERT_NE(lines[0]->atts, nullptr);
                EXPECT_TRUE(lines[0]->atts->ms_atts.findNode(a));
            }
        } else {
            // A dropped attachment is cut loose from both lines and marked as not to be saved. No
            // line will free it, so whoever holds the list must.
            EXPECT_EQ(a->slave, nullptr);
            EXPECT_EQ(a->master, nullptr);
            EXPECT_EQ(a->save_flag, 0);
            EXPECT_FALSE(lines[0]->atts && lines[0]->atts->ms_atts.findNode(a));
            delete a;  // nobody owns it
        }
        // Deleting both lines frees every group and attachment without
        // touching freed memory.
        delete lines[0];
        delete lines[1];
    }
}
