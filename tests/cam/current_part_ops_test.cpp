// The operations on the current part: selection, moving lines between the
// part and the aux lines, joining, connecting, breaking, trimming, the
// measures of a part; constructions along a picked stretch; visibility,
// the grading-code line and the part check.
#include <gtest/gtest.h>

#include <algorithm>

#include "cam_support.h"
#include "current_part_ops.h"
#include "prefs.h"

using namespace cam;

namespace {

// Copies the list's pointers in list order, so one EXPECT_EQ on the result checks both which lines
// are there and their order. The lines are compared by address, not by shape. The copy also lets a
// test delete the lines without walking the list meanwhile.
std::vector<VPolyline *> lines_of(const col_list &list)
{
    std::vector<VPolyline *> v;
    for (int i = 0; i < list.count; ++i)
        v.push_back(nth(list, i));
    return v;
}

// Point i lies at the angle 360 * i / n, counter-clockwise from (c.x + r, c.y). As in rectangle(),
// the first point is repeated so that make_line closes the line and drops it: regular(10, 50) ends
// up with points 0 to 9.
VPolyline *regular(int n, double r, point3d c = {0, 0})
{
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i)
        p.push_back({c.x + r * std::cos(2 * M_PI * i / n), c.y + r * std::sin(2 * M_PI * i / n)});
    p.push_back(p.front());
    return make_line(p, 1);
}

// Middle of the bounding box, not the mean of the points. For a hole it stands for the centre, but
// a polygon need not reach equally far on both sides, so the tests on holes allow 0.02.
point3d box_centre(const VPolyline *l)
{
    point3d min, max;
    bounding_box(l->npts, l->points, min, max);
    return (min + max) * 0.5;
}

// Restores the clipboard's lines at the end of a test.
struct ClipboardLines {
    std::vector<VPolyline *> lines;
    // Takes over the lines: they sit in the global clipboard for the life of the object, and the
    // destructor deletes them.
    explicit ClipboardLines(std::vector<VPolyline *> l) : lines(l)
    {
        for (VPolyline *x : lines)
            clipboard.append(x);
    }
    ~ClipboardLines()
    {
        // Walks its own vector, because the clipboard list shrinks during the loop. Each line
        // leaves the clipboard before it is deleted, so the global list never holds a dangling
        // pointer.
        for (VPolyline *x : lines) {
            clipboard.remove(x);
            delete x;
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- selection

TEST(CurrentPartSelection, InvertTakesVisibleUnselectedLines)
{
    VPolyline *a1 = make_line({{0, 0}, {1, 0}}), *a2 = make_line({{0, 1}, {1, 1}});
    VPolyline *b1 = rectangle(0, 0, 10, 10), *b2 = make_line({{2, 2}, {3, 3}});
    CurrentPart p(part_with({b1, b2}, {a1, a2}));
    a2->visible = 0;
    // Of the four lines, a1 and b2 are selected and a2 is hidden, so only b1 is left for the
    // inverted selection.
    select(p.get(), {a1, b2});
    invert_selection();
    EXPECT_EQ(lines_of(p->selection), (std::vector<VPolyline *>{b1}));
    select(p.get(), {});
    invert_selection();
    // From an empty selection the visible aux lines come first, then the base lines, each in list
    // order. The comparison is ordered, so swapping the two walks would fail here.
    EXPECT_EQ(lines_of(p->selection), (std::vector<VPolyline *>{a1, b1, b2}));
}

TEST(CurrentPartSelection, DeleteAndMoveBetweenAuxAndPart)
{
    VPolyline *outline = rectangle(0, 0, 100, 50), *inner = rectangle(10, 10, 20, 20);
    VPolyline *stitch = make_line({{5, 5}, {95, 5}}), *aux = rectangle(-10, -10, 200, 200, 0);
    CurrentPart p(part_with({outline, inner, stitch}, {aux}));
    // The stitch is the slave and the outline its master, over stitch points 0 to 1. The deletion
    // below relies on this link.
    create_attachment(stitch, outline, 0, 1);

    // The big aux rectangle becomes the outline when it joins the part.
    select(p.get(), {aux});
    // The aux rectangle measures 210 by 210 against 100 by 50, so the outline flag has to pass to
    // it from the old outline.
    p->selectedLinesToPart();
    EXPECT_TRUE(p->isBaseLine(aux));
    EXPECT_EQ(p->aux_lines.count, 0);
    EXPECT_TRUE(aux->flags & LINE_OUTLINE);
    EXPECT_FALSE(outline->flags & LINE_OUTLINE);
    EXPECT_EQ(p->selection.count, 1) << "the selection is kept";
    // The selection still holds the aux line, so this undoes the move without selecting again, and
    // the flag must go back to the 100 by 50 rectangle.
    selected_lines_to_aux();
    EXPECT_TRUE(p->isAuxLine(aux));
    EXPECT_TRUE(outline->flags & LINE_OUTLINE);

    // Deleting the outline takes the stitch's attachment with it.
    p->snap_line = outline;
    // One selected line is in the part and the other among the aux lines, so a single call has to
    // empty both lists of them. snap_line points at one of the two and must not outlive it.
    select(p.get(), {outline, aux});
    p->deleteSelectedLines();
    EXPECT_EQ(p->selection.count, 0);
    EXPECT_EQ(p->snap_line, nullptr);
    EXPECT_EQ(p->aux_lines.count, 0);
    EXPECT_EQ(lines_of(p->base_spart->lines), (std::vector<VPolyline *>{inner, stitch}));
    EXPECT_EQ(stitch->atts, nullptr);
    // The stitch is open, so the inner rectangle is the only closed line left to be the outline.
    EXPECT_TRUE(inner->flags & LINE_OUTLINE);
}

TEST(CurrentPartSelection, CopyLinesWithAttachments)
{
    VPolyline *outline = rectangle(0, 0, 100, 50), *stitch = make_line({{5, 5}, {95, 5}});
    VPolyline *aux = make_line({{0, 60}, {100, 60}});
    VCAMAttachment *a = create_attachment(stitch, outline, 0, 1);
    // A value other than the one create_attachment was asked for, to see that the copy takes over
    // the attachment's settings and not just its range.
    a->smooth = true;
    // Slave and master are in different source lists here. The copy in cb must therefore find its
    // master among the copies in ca.
    create_attachment(aux, outline, 0, 1);
    col_list la(0), lb(0), ca(0), cb(0);
    la.append(outline);
    la.append(stitch);
    lb.append(aux);
    cb.append(rectangle(0, 0, 1, 1));  // emptied first
    // The list still holds this pointer when the copy starts, so the copy may only drop old
    // entries and must not look into them.
    delete nth(cb, 0);
    copy_lines_with_attachments(la, lb, ca, cb);
    ASSERT_EQ(ca.count, 2);
    ASSERT_EQ(cb.count, 1);
    // The master must be the copied outline. A link to the original would tie the copies to lines
    // they don't belong with.
    EXPECT_EQ(slave_att(nth(ca, 1))->master, nth(ca, 0));
    EXPECT_TRUE(slave_att(nth(ca, 1))->smooth);
    EXPECT_EQ(slave_att(nth(cb, 0))->master, nth(ca, 0));
    // These lines are in no part, so no part deletes them and the test has to, copies and
    // originals alike.
    for (VPolyline *l : lines_of(cb))
        delete l;
    for (VPolyline *l : lines_of(ca))
        delete l;
    delete aux;
    delete stitch;
    delete outline;
}

// ---------------------------------------------------------------- joining, connecting

TEST(CurrentPartLines, JoinThreeOpenLines)
{
    // l2 runs backwards, from (20, 0) to (10, 0.001), so joining has to turn it round and accept
    // an end that misses l1 by 0.001.
    VPolyline *l1 = make_line({{0, 0}, {10, 0}}), *l2 = make_line({{20, 0}, {10, 0.001}});
    VPolyline *l3 = make_line({{20, 0}, {20, 10}}), *closed = rectangle(50, 50, 60, 60);
    CurrentPart p(part_with({closed, l1, l2, l3}));
    // The closed rectangle is selected in the middle of the chain to show that it is passed over:
    // it stays in the base with its four points.
    select(p.get(), {l1, closed, l2, l3});
    EXPECT_TRUE(join_selected_lines());
    ASSERT_EQ(p->selection.count, 1);
    VPolyline *joined = nth(p->selection, 0);
    // Four lines become two: the closed one and the joined one, which replaces l1, l2 and l3.
    EXPECT_EQ(p->base_spart->lines.count, 2);
    EXPECT_TRUE(p->isBaseLine(closed));
    EXPECT_EQ(closed->npts, 4);
    // The path has four distinct corners, (0, 0), (10, 0), (20, 0) and (20, 10). Whether the two
    // ends 0.001 apart become one point is left open.
    EXPECT_GE(joined->npts, 4);

    // Two lines that do not meet: not one line.
    VPolyline *far1 = make_line({{0, 100}, {10, 100}}), *far2 = make_line({{50, 100}, {60, 100}});
    p->base_spart->lines.append(far1);
    p->base_spart->lines.append(far2);
    select(p.get(), {far1, far2});
    EXPECT_FALSE(join_selected_lines());
    // On failure the selection is left as it was, so the user's choice isn't lost.
    EXPECT_EQ(p->selection.count, 2);
}

TEST(CurrentPartLines, ConnectInTheBaseOrder)
{
    VPolyline *open = make_line({{200, 0}, {210, 0}, {210, 10}}, 2, 3);
    VPolyline *square = rectangle(0, 0, 100, 100);
    VPolyline *aux = make_line({{0, 0}, {1, 1}});
    CurrentPart p(part_with({square, open}, {aux}));
    // The open line is selected first but comes second in the base. The made line starts at (0,
    // 0), which shows that base order decides and not selection order.
    select(p.get(), {open, square, aux});
    EXPECT_TRUE(connect_selected_lines());
    ASSERT_EQ(p->base_spart->lines.count, 1);
    EXPECT_EQ(p->aux_lines.count, 0) << "selected aux lines go too";
    VPolyline *made = nth(p->base_spart->lines, 0);
    // Four points of the square, its start once more to close the loop, then the three points of
    // the open line: 8 in all.
    EXPECT_EQ(made->npts, 4 + 1 + 3);
    EXPECT_TRUE(points_equal(made->points[0], point3d(0, 0)));
    // Layer 3 and tool 2 are those of the open line; the square has layer 0 and tool 1.
    EXPECT_EQ(made->layer, 3);
    EXPECT_EQ(made->tool(), 2);

    // Only aux lines: nothing to connect, nothing lost.
    VPolyline *x = make_line({{0, 0}, {5, 0}}), *y = make_line({{5, 0}, {5, 5}});
    p->aux_lines.append(x);
    p->aux_lines.append(y);
    select(p.get(), {x, y});
    EXPECT_FALSE(connect_selected_lines());
    EXPECT_EQ(p->aux_lines.count, 2);
    select(p.get(), {x});
    EXPECT_FALSE(connect_selected_lines());
}

// ---------------------------------------------------------------- breaking, trimming

TEST(CurrentPartLines, BreakClosedLineMovesWholeRanges)
{
    VPolyline *ten = regular(10, 50);
    VPolyline *master = rectangle(-100, -100, 100, 100);
    CurrentPart p(part_with({master, ten}));
    // Range 6 to 8 lies wholly past the cut at 4, while 3 to 5 has the cut inside it. Only the
    // first can be carried over to a piece.
    create_attachment(ten, master, 6, 8);
    create_attachment(ten, nullptr, 3, 5);
    break_line_at(ten, 4);
    ASSERT_EQ(p->selection.count, 2);
    VPolyline *a = nth(p->selection, 0), *b = nth(p->selection, 1);
    // The cut point belongs to both pieces. The first has old points 0 to 4, which is 5; the
    // second has 4 to 9 and then 0 again, which is 7.
    EXPECT_EQ(a->npts, 5);
    EXPECT_EQ(b->npts, 7);
    EXPECT_TRUE(points_equal(b->points[6], a->points[0])) << "the second piece runs back to the start";
    EXPECT_EQ(a->atts, nullptr) << "3..5 holds the cut and went with the line";
    ASSERT_NE(slave_att(b), nullptr);
    // The second piece starts at old point 4, so the range 6 to 8 becomes 2 to 4.
    EXPECT_EQ(slave_att(b)->first, 2);
    EXPECT_EQ(slave_att(b)->last, 4);
    EXPECT_EQ(slave_att(b)->master, master);
    // The pieces are appended at the end of the base and the broken line is gone from it.
    EXPECT_EQ(lines_of(p->base_spart->lines), (std::vector<VPolyline *>{master, a, b}));
    // The master must drop the old line's attachment when the piece gets its own; a count of 2
    // would mean a link to a line that is gone.
    EXPECT_EQ(master->atts->ms_atts.count, 1);
}

TEST(CurrentPartLines, BreakAtCorners)
{
    VPolyline *ell = make_line({{0, 0}, {10, 0}, {10, 10}}, 3);
    // Four segments of 10 with headings of 0, 20, 40 and 60 degrees. The line turns 60 degrees
    // overall but only 20 at any one point, so it has no corner to break at.
    std::vector<point3d> gentle = {{0, 0}};
    double heading = 0;
    for (int i = 0; i < 4; ++i) {
        gentle.push_back(gentle.back() + point3d(10 * std::cos(heading), 10 * std::sin(heading)));
        heading += 20 * M_PI / 180;
    }
    VPolyline *soft = make_line(gentle, 2);
    CurrentPart p(part_with({ell, soft}));
    select(p.get(), {soft});
    // Zero pieces means nothing was changed: the line keeps its tool. A line that is broken loses
    // it, as seen below.
    EXPECT_EQ(break_selected_at_corners(), 0);
    EXPECT_EQ(soft->tool(), 2);
    select(p.get(), {ell});
    // The only corner is the right angle at (10, 0). The return value counts the pieces, not the
    // corners.
    EXPECT_EQ(break_selected_at_corners(), 2);
    EXPECT_EQ(ell->tool(), 0) << "the broken line stays, without tool";
    EXPECT_TRUE(p->isBaseLine(ell));
    ASSERT_EQ(p->selection.count, 2);
    EXPECT_EQ(nth(p->selection, 0)->npts, 2);
    // The pieces take over the tool of the broken line and become the selection.
    EXPECT_EQ(nth(p->selection, 0)->tool(), 3);
    EXPECT_TRUE(points_equal(nth(p->selection, 1)->points[1], point3d(10, 10)));
}

TEST(CurrentPartLines, TrimKeepsAttachmentsThatFitAPiece)
{
    VPolyline *line = make_line({{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}, {50, 0}}, 2);
    VPolyline *cut1 = make_line({{15, -5}, {15, 5}}), *cut2 = make_line({{35, -5}, {35, 5}});
    VPolyline *edge = make_line({{0, -10}, {50, -10}});
    CurrentPart p(part_with({edge, line, cut1, cut2}));
    create_attachment(line, edge, 0, 1);   // wholly on the left piece
    create_attachment(line, nullptr, 2, 3);  // inside the cut-out piece
    col_list cutting(0);
    cutting.append(cut1);
    cutting.append(cut2);
    // Without cutting lines the trim is refused and the line must stay usable, since the next call
    // trims the same one.
    EXPECT_FALSE(trim_line(line, point3d(25, 0), col_list(0)));
    // The picked point (25, 0) lies between the cuts at x = 15 and x = 35, so the stretch between
    // them goes and two pieces remain.
    ASSERT_TRUE(trim_line(line, point3d(25, 0), cutting));
    // Edge, the two cutting lines and the two pieces; the trimmed line itself is gone.
    ASSERT_EQ(p->base_spart->lines.count, 5);
    VPolyline *left = nth(p->base_spart->lines, 3), *right = nth(p->base_spart->lines, 4);
    // The order in which the pieces are appended is not part of what is tested, so they are sorted
    // by x first.
    if (left->points[0].x > right->points[0].x)
        std::swap(left, right);
    EXPECT_NEAR(left->points[0].x, 0, 1e-9);
    // The ends made by a cut are computed intersections and get a looser tolerance than the
    // original end points.
    EXPECT_NEAR(left->points[left->npts - 1].x, 15, 1e-5);
    EXPECT_NEAR(right->points[0].x, 35, 1e-5);
    EXPECT_NEAR(right->points[right->npts - 1].x, 50, 1e-9);
    EXPECT_EQ(p->selection.count, 0);
    // The attachment's points were at x = 0 and 10, both inside the left piece that ends at 15, so
    // it survives there. The one on points 2 to 3, x = 20 to 30, goes with the removed stretch.
    ASSERT_NE(slave_att(left), nullptr);
    EXPECT_EQ(slave_att(left)->master, edge);
    EXPECT_EQ(right->atts, nullptr);
    EXPECT_EQ(edge->atts->ms_atts.count, 1);
}

// ---------------------------------------------------------------- measures, base size

TEST(CurrentPartMeasures, PerimeterCornersAndViewBounds)
{
    // The last point is first put at (0, 0.5), because make_line would close a line whose start is
    // repeated. Moving it onto the start afterwards gives a line that meets itself but is still
    // open.
    VPolyline *open_square = make_line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.5}}, 1);
    open_square->points[4] = point3d(0, 0);  // ends at its start, stays open
    open_square->npts = 5;
    VPolyline *closed_square = rectangle(20, 0, 30, 10, 1);
    VPolyline *thirty = make_line({{0, 50}, {10, 50}, {10 + 10 * std::cos(M_PI / 6), 50 + 5}}, 2);
    CurrentPart p(part_with({open_square, closed_square, thirty}));
    EXPECT_EQ(p->toolCornerCount(1), 3 + 2);
    EXPECT_EQ(p->toolCornerCount(2), 0) << "a 30 degree turn is below the corner angle";
    // The closed square stores four points, which give only three edges. Its 40 includes the edge
    // back to the start.
    EXPECT_NEAR(p->toolPerimeter(1), 40 + 40, 1e-9);
    EXPECT_NEAR(p->toolPerimeter(4), 0, 1e-12);

    VCAMPart empty;
    point3d min, max;
    empty.viewBounds(min, max, true);
    // A part without lines still needs a box to show, here (0, 0) to (100, 100).
    EXPECT_TRUE(points_equal(min, point3d(0, 0)) && points_equal(max, point3d(100, 100)));
    VCAMPart *dot = part_with({make_line({{5, 5}})});
    dot->aux_lines.append(make_line({{-50, 0}, {-40, 0}}));
    dot->viewBounds(min, max, false);
    // The box around the single point (5, 5) is widened by 20 on each side, and false leaves the
    // aux line out. With true the aux line at x = -50 brings the left side to -70.
    EXPECT_TRUE(points_equal(min, point3d(-15, -15)));
    EXPECT_TRUE(points_equal(max, point3d(25, 25)));
    dot->viewBounds(min, max, true);
    EXPECT_NEAR(min.x, -70, 1e-12);

    dot->base_spart->lines.append(rectangle(30, 40, 50, 60));
    // The base reaches from (5, 5) to (50, 60), so it moves by (-5, -5). The aux line does not
    // follow.
    dot->moveToOrigin();
    dot->base_spart->bounds(min, max);
    EXPECT_TRUE(points_equal(min, point3d(0, 0)));
    EXPECT_NEAR(nth(dot->aux_lines, 0)->points[0].x, -50, 1e-12) << "aux lines stay";
    delete dot;
}

TEST(CurrentPartMeasures, SetBaseSizeMovesTheAttachments)
{
    VCAMPart *p = part_with({rectangle(0, 0, 100, 50), make_line({{5, 5}, {95, 5}})});
    p->base_spart->size = 37;
    create_attachment(nth(p->base_spart->lines, 1), nth(p->base_spart->lines, 0), 0, 1);
    // Assigning a scaled part copies its lines but not their attachments. The new size 38 is what
    // setBaseSize looks for, and appending makes it one of the part's sizes.
    VScaledPart *other = new VScaledPart;
    *other = *p->base_spart;
    other->size = 38;
    p->part->scaled.append(other);
    EXPECT_EQ(nth(other->lines, 1)->atts, nullptr);
    p->setBaseSize(38);
    EXPECT_EQ(p->base_spart, other);
    ASSERT_NE(slave_att(nth(other->lines, 1)), nullptr);
    // The attachment is rebuilt between the lines at the same positions in the new base, so the
    // sizes have to keep their lines in the same order.
    EXPECT_EQ(slave_att(nth(other->lines, 1))->master, nth(other->lines, 0));
    p->setBaseSize(38);  // the same base: the attachments stay
    ASSERT_NE(slave_att(nth(other->lines, 1)), nullptr);
    p->setBaseSize(40);  // no such size: the base is renumbered
    EXPECT_EQ(other->size, 40);
    delete p;
}

// ---------------------------------------------------------------- constructions

TEST(CurrentPartConstructions, HolesAlongALine)
{
    VPolyline *guide = make_line({{0, 0}, {100, 0}}, 1);
    CurrentPart p(part_with({rectangle(-10, -10, 110, 10), guide}));
    EXPECT_FALSE(displace_holes(guide, 0, 1, 0, 0.4, 1));
    // A range from a point to itself has no length to place holes along.
    EXPECT_FALSE(displace_holes(guide, 1, 1, 0, 30, 1));
    ASSERT_TRUE(displace_holes(guide, 0, 1, 0, 30, 1));
    std::vector<VPolyline *> lines = lines_of(p->base_spart->lines);
    ASSERT_EQ(lines.size(), 2u + 4u);
    // A spacing of 30 doesn't divide 100. It is stretched to three equal gaps of 33.3, which puts
    // a hole on both ends, four in all.
    const double want[4] = {0, 100.0 / 3, 200.0 / 3, 100};
    for (int i = 0; i < 4; ++i) {
        // New holes come after the outline and the guide, in order along the guide.
        VPolyline *hole = lines[2 + i];
        EXPECT_NEAR(box_centre(hole).x, want[i], 0.02);
        EXPECT_NEAR(box_centre(hole).y, 0, 0.02);
        EXPECT_EQ(hole->layer, LINE_NOT_CUTTABLE);
        ASSERT_NE(slave_att(hole), nullptr);
        EXPECT_EQ(slave_att(hole)->master, guide);
    }
    // Longer spacing than the range: one hole at each end, 10 mm inside.
    ASSERT_TRUE(displace_holes(guide, 0, 1, 10, 150, 1));
    ASSERT_EQ(p->base_spart->lines.count, 8);
    // The guide runs towards +x, so a positive offset lands on its left, at y = 10.
    EXPECT_NEAR(box_centre(nth(p->base_spart->lines, 6)).y, 10, 0.02);
    EXPECT_NEAR(box_centre(nth(p->base_spart->lines, 7)).x, 100, 0.02);
}

TEST(CurrentPartConstructions, HolesAlongAWholeClosedAuxLine)
{
    VPolyline *square = rectangle(0, 0, 100, 100, 0);
    CurrentPart p(part_with({rectangle(-10, -10, 110, 110)}, {square}));
    // The square has points 0 to 3; a last index of 4 means the start again, so the range is the
    // full loop of 400. At a spacing of 100 that gives four holes, not five.
    ASSERT_TRUE(displace_holes(square, 0, 4, 0, 100, 2));
    std::vector<VPolyline *> lines = lines_of(p->base_spart->lines);
    ASSERT_EQ(lines.size(), 1u + 4u) << "no hole at the start: the end stands for it";
    int at_start = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        // distance2 is a plain distance and not a squared one, as the tangent test shows: two ends
        // 10 apart give 10.
        if (distance2(box_centre(lines[i]), point3d(0, 0)) < 0.02)
            ++at_start;
        ASSERT_NE(slave_att(lines[i]), nullptr);
        EXPECT_EQ(slave_att(lines[i])->master, nullptr) << "holes of an aux line are frozen";
    }
    EXPECT_EQ(at_start, 1);
}

TEST(CurrentPartConstructions, PatternCopiesTurnedOrNot)
{
    ClipboardLines clip({rectangle(0, 0, 10, 2, 3)});
    VPolyline *guide = make_line({{0, 0}, {0, 100}}, 1);
    for (bool turn : {true, false}) {
        SCOPED_TRACE(turn);
        CurrentPart p(part_with({rectangle(-50, -10, 50, 110), guide}));
        // Asks for two copies, which land on the two ends of the guide.
        ASSERT_TRUE(displace_pattern(guide, 0, 1, 0, 2, turn));
        std::vector<VPolyline *> lines = lines_of(p->base_spart->lines);
        ASSERT_EQ(lines.size(), 4u);
        for (int i = 2; i < 4; ++i) {
            point3d min, max;
            bounding_box(lines[i]->npts, lines[i]->points, min, max);
            // The clipboard rectangle is 10 by 2 and the guide runs straight up, so turning a copy
            // along it swaps width and height.
            EXPECT_NEAR(max.x - min.x, turn ? 2 : 10, 1e-9);
            EXPECT_NEAR(max.y - min.y, turn ? 10 : 2, 1e-9);
            EXPECT_EQ(slave_att(lines[i])->master, guide);
        }
        // The clipboard rectangle is centred on (5, 1), so a copy is moved by its box centre onto
        // the guide and not by its original position.
        EXPECT_NEAR(box_centre(lines[2]).y, 0, 1e-9);
        EXPECT_NEAR(box_centre(lines[3]).y, 100, 1e-9);
        // The guide is used again in the next pass and deleted after the loop, so it has to leave
        // the part before CurrentPart deletes that.
        p->base_spart->lines.remove(guide);
    }
    delete guide;
    CurrentPart p(part_with({rectangle(0, 0, 10, 10)}));
    VPolyline *g = nth(p->base_spart->lines, 0);
    // The clipboard is still filled at this point, so the count alone is the reason for the
    // refusal.
    EXPECT_FALSE(displace_pattern(g, 0, 3, 0, 0, false));
    EXPECT_FALSE(displace_pattern(g, 0, 3, 0, 1000000000, false)) << "a count that runs away";
}

TEST(CurrentPartConstructions, MarkerStrips)
{
    VPolyline *guide = make_line({{0, 0}, {100, 0}}, 1);
    CurrentPart p(part_with({rectangle(-10, -20, 110, 20), guide}));
    // A width of 0 gives a single open line at the offset, with tool 2 although the guide has tool
    // 1.
    ASSERT_TRUE(insert_markers(guide, 0, 1, 10, 0));
    VPolyline *open = nth(p->base_spart->lines, 2);
    EXPECT_FALSE(open->isClosed());
    EXPECT_EQ(open->tool(), 2);
    EXPECT_NEAR(open->points[0].y, 10, 1e-9);
    ASSERT_TRUE(insert_markers(guide, 0, 1, 10, 4));
    VPolyline *strip = nth(p->base_spart->lines, 3);
    EXPECT_EQ(strip->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
    EXPECT_EQ(strip->tool(), 1);
    EXPECT_EQ(strip->layer, LINE_NOT_CUTTABLE);
    point3d min, max;
    bounding_box(strip->npts, strip->points, min, max);
    // The width is split evenly about the offset: 10 - 2 and 10 + 2.
    EXPECT_NEAR(min.y, 8, 1e-9);
    EXPECT_NEAR(max.y, 12, 1e-9);
    EXPECT_EQ(slave_att(strip)->master, guide);
    EXPECT_FALSE(insert_markers(guide, 1, 1, 10, 4));
}

TEST(CurrentPartConstructions, ParallelsAndMargins)
{
    VPolyline *part_line = make_line({{0, 0}, {50, 0}, {100, 0}}, 2);
    VPolyline *aux = make_line({{0, 50}, {100, 50}}, 3);
    VPolyline *outline = rectangle(-10, -30, 110, 70);
    CurrentPart p(part_with({outline, part_line}, {aux}));
    // Set to a value of its own so that the parallel can be seen to take it over along with the
    // tool.
    part_line->elev = 3;
    ASSERT_TRUE(add_parallel_line(aux, 0, 1, 5));
    ASSERT_EQ(p->aux_lines.count, 2);
    EXPECT_EQ(nth(p->aux_lines, 1)->atts, nullptr);
    // The sign runs the other way than for holes and markers, where a positive offset went to the
    // left of the guide. A parallel to an aux line also stays among the aux lines, unattached.
    EXPECT_NEAR(nth(p->aux_lines, 1)->points[0].y, 45, 1e-9) << "positive: right of the direction";
    ASSERT_TRUE(add_parallel_line(part_line, 0, 2, -5));
    VPolyline *par = nth(p->base_spart->lines, 2);
    EXPECT_NEAR(par->points[0].y, 5, 1e-9);
    EXPECT_EQ(par->tool(), 2);
    EXPECT_EQ(par->elev, 3);
    EXPECT_EQ(slave_att(par)->master, part_line);

    // A whole closed line: a closed parallel outside.
    ASSERT_TRUE(add_parallel_line(outline, 0, 3, 2));
    VPolyline *around = nth(p->base_spart->lines, 3);
    EXPECT_EQ(around->flags & LINE_CLOSED_BITS, LINE_CLOSED_BITS);
    EXPECT_TRUE(around->flags & LINE_OUTLINE);

    // A margin of the part line's range: the line moves, a copy stays.
    VPolyline *edge = make_line({{0, -20}, {50, -20}, {100, -20}}, 2);
    p->base_spart->lines.append(edge);
    // The original line is moved from y = -20 to -23 and keeps its tool. The copy left at -20 has
    // tool 0 and becomes the master, so the roles are the reverse of a parallel's.
    ASSERT_TRUE(add_margin(edge, 0, 2, 3));
    VPolyline *copy = nth(p->base_spart->lines, 5);
    EXPECT_EQ(copy->tool(), 0);
    EXPECT_NEAR(copy->points[0].y, -20, 1e-9);
    ASSERT_NE(slave_att(edge), nullptr);
    EXPECT_EQ(slave_att(edge)->master, copy);
    bool moved = false;
    // One point at y = -23 is enough; the test doesn't depend on which indexes the moved points
    // have.
    for (int i = 0; i < edge->npts; ++i)
        moved = moved || std::fabs(edge->points[i].y + 23) < 1e-9;
    EXPECT_TRUE(moved);
    EXPECT_FALSE(add_margin(edge, 0, 0, 3));
}

TEST(CurrentPartConstructions, PerpendicularAndTangentLines)
{
    VPolyline *two = make_line({{0, 0}, {10, 0}}, 2);
    VPolyline *back = make_line({{0, 0}, {10, 0}, {5, 0}}, 2);
    VPolyline *bent = make_line({{0, 0}, {10, 0}, {10, 10}}, 2);
    CurrentPart p(part_with({rectangle(-50, -50, 50, 50), two, back, bent}));
    // The picked point only chooses the side: (5, -3) is below the line, so the perpendicular runs
    // from (10, 0) down by its length of 4.
    ASSERT_TRUE(add_perpendicular_line(two, 1, point3d(5, -3), 4));
    VPolyline *perp = nth(p->base_spart->lines, 4);
    ASSERT_EQ(perp->npts, 2);
    EXPECT_TRUE(points_equal(perp->points[1], point3d(10, -4)));
    EXPECT_EQ(slave_att(perp)->master, two);
    EXPECT_EQ(slave_att(perp)->last, 1);
    // At point 1 the directions in and out are opposite and cancel out, so there is no direction
    // to be perpendicular to.
    EXPECT_FALSE(add_perpendicular_line(back, 1, point3d(5, 5), 4)) << "the line turns back on itself";

    ASSERT_TRUE(add_tangent_line(bent, 1, 5));
    VPolyline *tan = nth(p->base_spart->lines, 5);
    ASSERT_EQ(tan->npts, 3);
    EXPECT_NEAR(distance2(tan->points[0], tan->points[2]), 10, 1e-9);
    // At the right angle the tangent takes the direction halfway between +x and +y, 45 degrees. It
    // reaches 5 to each side of (10, 0), with a third point in between.
    EXPECT_NEAR(tan->points[0].x, 10 - 5 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(tan->points[0].y, -5 / std::sqrt(2.0), 1e-9);
    EXPECT_EQ(slave_att(tan)->master, bent);
}

TEST(CurrentPartConstructions, OnePatternAlignmentMark)
{
    CurrentPart p(part_with({rectangle(0, 0, 10, 10)}));
    set_pattern_align_point(point3d(1, 2));
    // The second call has to replace the first mark, so one mark remains and it is at (3, 4).
    set_pattern_align_point(point3d(3, 4));
    int marks = 0;
    for (VPolyline *l : lines_of(p->base_spart->lines))
        if (l->flags & LINE_ALIGN_MARK) {
            ++marks;
            EXPECT_EQ(l->npts, 1);
            EXPECT_TRUE(points_equal(l->points[0], point3d(3, 4)));
            EXPECT_EQ(l->tool(), 0);
        }
    EXPECT_EQ(marks, 1);
}

TEST(CurrentPartConstructions, GuideOutsideThePartIsRefused)
{
    CurrentPart p(part_with({rectangle(0, 0, 10, 10)}));
    VPolyline *stranger = make_line({{0, 0}, {10, 0}});
    EXPECT_FALSE(add_parallel_line(stranger, 0, 1, 1));
    EXPECT_FALSE(displace_holes(stranger, 0, 1, 0, 5, 1));
    // A refused call must leave nothing behind on the guide. The line is in no part, so the test
    // deletes it.
    EXPECT_EQ(stranger->atts, nullptr);
    delete stranger;
}

// ---------------------------------------------------------------- visibility, code line, check

TEST(CurrentPartVisibility, MaskByListQualityAndTool)
{
    // The letter tells the list, base or aux. The digit is the layer, except for b7, which has
    // tool 7 and layer 0.
    VPolyline *b3 = make_line({{0, 0}, {1, 0}}, 1, 3), *b2 = make_line({{0, 0}, {1, 0}}, 1, 2);
    VPolyline *b7 = make_line({{0, 0}, {1, 0}}, 7, 0), *a3 = make_line({{0, 0}, {1, 0}}, 1, 3);
    VPolyline *a5 = make_line({{0, 0}, {1, 0}}, 0, 5);
    CurrentPart p(part_with({b3, b2, b7}, {a3, a5}));
    struct Case {
        int mask;
        std::vector<int> visible;  // b3 b2 b7 a3 a5
    };
    // Clearing bit 13 hides the base lines, bit 3 hides layer 3 in both lists, and bit 0 hides
    // layer 0, which is only b7. Clearing bits 6 to 11 leaves just b7, the line with tool 7.
    std::vector<Case> cases = {
        {0x3FFF, {1, 1, 1, 1, 1}},
        {0x1FFF, {0, 0, 0, 1, 1}},
        {0x3FFF & ~0x8, {0, 1, 1, 0, 1}},
        {0x3FFF & ~0xFC0, {0, 0, 1, 0, 0}},
        {0x3FFF & ~0x1, {1, 1, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        // The same lines go through the cases one after another, so a mask must also show again
        // what an earlier one hid: b3 is hidden by the second case and back in the last.
        apply_visibility_mask(c.mask);
        std::vector<int> got = {b3->visible, b2->visible, b7->visible, a3->visible, a5->visible};
        EXPECT_EQ(got, c.visible);
    }
}

TEST(CurrentPartCheck, GradingCodeLineAndCheck)
{
    VPolyline *outline = rectangle(0, 0, 100, 50), *inner = make_line({{10, 10}, {20, 10}});
    VCAMPart *p = part_with({outline, inner});
    EXPECT_EQ(p->gradingCodeLine(), nullptr);
    inner->flags |= LINE_GRADING_CODE;
    EXPECT_EQ(p->gradingCodeLine(), nullptr);
    EXPECT_TRUE(inner->flags & LINE_GRADING_CODE) << "an unset location changes no flag";
    p->grading_code_loc = point3d(50, 49);
    // The location is 1 below the outline's top edge and 39 above the inner line, so the nearest
    // line wins over the one that carried the flag.
    EXPECT_EQ(p->gradingCodeLine(), outline);
    // A second call finds the flag already in place and must give the same answer.
    EXPECT_EQ(p->gradingCodeLine(), outline);
    EXPECT_FALSE(inner->flags & LINE_GRADING_CODE);
    EXPECT_TRUE(outline->flags & LINE_GRADING_CODE);

    // A null result means the check found nothing to report; otherwise it returns the message
    // text.
    EXPECT_EQ(p->check(), nullptr);
    p->base_spart->lines.append(rectangle(200, 0, 210, 10));
    EXPECT_STREQ(p->check(), (std::string("Part ") + p->part->name + " has lines outside the main area !").c_str());
    delete p;

    // Both lines are open, so neither can serve as the border.
    VCAMPart *open_only = part_with({make_line({{0, 0}, {10, 0}}), make_line({{0, 5}, {10, 5}})});
    EXPECT_STREQ(open_only->check(),
                 (std::string("Part ") + open_only->part->name + " doesn't have an outside border !").c_str());
    open_only->base_spart = nullptr;
    EXPECT_STREQ(open_only->check(),
                 (std::string("Part ") + open_only->part->name + " doesn't have any scaled part !").c_str());
    delete open_only;
}

TEST(CurrentPartCheck, GradingCodeOnEveryOutline)
{
    CurrentPart p(part_with({rectangle(0, 0, 100, 50)}));
    p->base_spart->size = 37;
    // Four more sizes, each a copy of the base moved 200 further along x. This keeps the outlines
    // apart, so a code placed on the wrong size would show.
    for (int k = 0; k < 4; ++k) {
        VScaledPart *s = new VScaledPart;
        *s = *p->base_spart;
        s->size = 38 + k;
        s->parent = p->part;
        matrix4 m = matrix4::identity();
        m[12] = 200.0 * (k + 1);
        s->transform(m);
        p->part->scaled.append(s);
    }
    // The point is halfway along the bottom edge, 50 away from the nearest corner, so no outline
    // has a point there yet.
    place_grading_code(point3d(50, 0));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        VScaledPart *s = size_at(p.get(), k);
        VPolyline *outline = nth(s->lines, 0);
        // More than the rectangle's four points: the code's place has been added to the outline.
        EXPECT_GT(outline->npts, 4);
        EXPECT_TRUE(outline->flags & LINE_GRADING_CODE);
        bool on_spot = false;
        for (int i = 0; i < outline->npts; ++i)
            on_spot = on_spot || distance2(outline->points[i], point3d(50 + 200.0 * k, 0)) < 5;
        // Each size must have a point within 5 of its own shifted spot, for example (450, 0) for k
        // = 2. Index 0 is the base itself.
        EXPECT_TRUE(on_spot);
    }
}
