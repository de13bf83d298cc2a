// The CAM part: new parts and their names, parts made from contours, deep
// copies with their attachments, multi-line texts and the stored form.
#include <gtest/gtest.h>

#include <cstring>

#include "cam_support.h"
#include "doc_support.h"
#include "prefs.h"
#include "size_table.h"
#include "undo.h"

using namespace cam;

namespace {

// Builds CAM parts in four ways (new, from contours, as copies and from files) and checks their
// sizes, lines, attachments and texts. OptionPart assembles one part with every attachment option
// set, and expect_same_options then judges each duplicate of it: a copy, an assignment, an undo
// snapshot and a file read back. Grading tables are shared by pointer between a part and its
// copies, while lines and notes are duplicated, so a table must outlive every part that refers to
// it. The count of live parts comes from the class's own object list, and new names are derived
// from it.
int live_parts()
{
    return storable::objectsOfClass(&VPart::record)->count;
}

double radius_of(const VPolyline *c)
{
    // Only the first vertex is measured, and the centre is fixed at (50, 50), where the tests
    // place their round contours.
    return distance2(c->points[0], point3d(50, 50));
}

}  // namespace

TEST(CamPartNew, NamesCountLivePartsAndNeverRepeat)
{
    // Other parts may already be alive, so the expected names are counted from here and not from
    // zero.
    int n = live_parts();
    VCAMPart *a = VCAMPart::newPart();
    VCAMPart *b = VCAMPart::newPart();
    EXPECT_STREQ(a->part->name, ("P" + std::to_string(n)).c_str());
    EXPECT_STREQ(b->part->name, ("P" + std::to_string(n + 1)).c_str());
    ASSERT_NE(a->base_spart, nullptr);
    EXPECT_EQ(a->part->scaled.count, 1);
    EXPECT_EQ(a->base_spart->size, 0);
    // The base size is an ordinary entry in the part's list of sizes, with its parent set.
    // base_spart only points at it.
    EXPECT_EQ(a->base_spart->parent, a->part);
    EXPECT_DOUBLE_EQ(a->stretch_dir[2].y, 20);
    EXPECT_DOUBLE_EQ(a->grading_dir[1].x, 20);

    // Deleting the first leaves two live parts while "P<n+1>" is taken: the
    // next name passes over it.
    delete a;
    VCAMPart *c = VCAMPart::newPart();
    EXPECT_STREQ(c->part->name, ("P" + std::to_string(n + 2)).c_str());
    delete b;
    delete c;
}

TEST(CamPartFromLines, ContoursBecomeOutlineHolesAndLines)
{
    auto square = [](double x0, double y0, double side) {
        return new point3d_array(4, std::vector<point3d>{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side},
                                                         {x0, y0 + side}}
                                        .data());
    };
    auto small_circle = [](point3d c, double r) {
        std::vector<point3d> p;
        for (int i = 0; i < 40; ++i)
            p.push_back({c.x + r * std::cos(2 * M_PI * i / 40), c.y + r * std::sin(2 * M_PI * i / 40)});
        // Clockwise, as a digitiser may give it.
        std::reverse(p.begin(), p.end());
        return new point3d_array(static_cast<int>(p.size()), p.data());
    };
    // The contours are raw pointers owned by the case. fromLines only reads them, and the loop
    // deletes them at its end.
    struct Case {
        const char *name;
        std::vector<point3d_array *> contours;
        bool holes, drop;
        double fixed;
        int base_lines, aux_lines;
        double hole_radius;  // of the base's last line when > 0
    };
    point3d_array *open2 = new point3d_array(2, std::vector<point3d>{{10, 10}, {50, 10}}.data());
    // A fixed radius of -1 keeps the measured 2.5, while 2 replaces it. With holes off, the same
    // circle remains a plain line. The square at x = 200 lies outside the 0..100 outline, so the
    // drop flag decides whether it stays. Without any area there is no outline to pick, and both
    // contours become aux lines.
    std::vector<Case> cases = {
        {"hole of radius 2.5", {square(0, 0, 100), small_circle({50, 50}, 2.5)}, true, false, -1, 2, 0, 2.5},
        {"fixed radius 2", {square(0, 0, 100), small_circle({50, 50}, 2.5)}, true, false, 2, 2, 0, 2},
        {"holes off", {square(0, 0, 100), small_circle({50, 50}, 2.5)}, false, false, -1, 2, 0, 0},
        {"a compact contour of s = 8 stays", {square(0, 0, 100), square(40, 40, 8)}, true, false, -1, 2, 0, 0},
        {"beside, dropped", {square(0, 0, 100), square(200, 0, 30)}, true, true, -1, 1, 0, 0},
        {"beside, kept", {square(0, 0, 100), square(200, 0, 30)}, true, false, -1, 2, 0, 0},
        {"an open contour", {square(0, 0, 100), open2}, true, false, -1, 2, 0, 0},
        {"no area anywhere: kept as aux lines",
         {new point3d_array(2, std::vector<point3d>{{0, 0}, {10, 0}}.data()),
          new point3d_array(3, std::vector<point3d>{{0, 5}, {10, 5}, {20, 5}}.data())},
         true, false, -1, 0, 2, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        col_list contours(0);
        for (point3d_array *a : c.contours)
            contours.append(a);
        VCAMPart *p = VCAMPart::fromLines(contours, c.holes, c.drop, c.fixed);
        // The base size exists even when no contour went into it.
        ASSERT_NE(p->base_spart, nullptr);
        EXPECT_EQ(p->base_spart->lines.count, c.base_lines);
        EXPECT_EQ(p->aux_lines.count, c.aux_lines);
        if (c.base_lines > 0) {
            VPolyline *outline = nth(p->base_spart->lines, 0);
            EXPECT_EQ(outline->layer, 0);
            EXPECT_EQ(outline->flags & 0x700, 0x700);
            EXPECT_EQ(outline->tool(), 1);
        }
        if (c.base_lines > 1) {
            VPolyline *last = nth(p->base_spart->lines, c.base_lines - 1);
            if (c.hole_radius > 0) {
                // The contour had 40 points and the hole has 25, so a recognised hole is drawn
                // anew as a circle and not taken over.
                EXPECT_EQ(last->npts, 25);
                EXPECT_NEAR(radius_of(last), c.hole_radius, 1e-9);
                ASSERT_NE(slave_att(last), nullptr);
                // The hole is attached along its whole length to no master, which freezes its
                // shape so that grading leaves its size alone.
                EXPECT_EQ(slave_att(last)->master, nullptr);
                EXPECT_EQ(slave_att(last)->last, last->npts - 1);
            } else {
                EXPECT_EQ(last->atts, nullptr);
                // The round contour is given clockwise and must come out turned round. The small
                // negative bound lets open lines pass, as their area is zero.
                EXPECT_GT(signed_area(last->npts, last->points), -1e-9) << "counter-clockwise";
            }
            if (!last->isClosed() && last->npts == 2)
                EXPECT_EQ(last->tool(), 2);
        }
        // The contours are not consumed.
        for (point3d_array *a : c.contours)
            EXPECT_GT(a->count, 0);
        // The part goes first and the contours after it. Both deletions are needed, as the part
        // has lines of its own.
        delete p;
        for (point3d_array *a : c.contours)
            delete a;
    }
}

TEST(CamPartFromLines, DrawingTextStrokesTakeTheDrawingTool)
{
    // The preference is global, so it is saved here and put back at the end of the test.
    int saved = prefs->drawing_tool;
    prefs->drawing_tool = 4;
    point3d_array square(4, std::vector<point3d>{{0, 0}, {50, 0}, {50, 50}, {0, 50}}.data());
    point3d_array stroke(2, std::vector<point3d>{{0, 60}, {10, 60}}.data(), 10);
    // The first point is repeated at the end, so this contour is closed and escapes the rule for
    // open two-point lines. It gets the drawing tool, 4, while the square, built without the third
    // argument, gets tool 1.
    point3d_array closed_text(5, std::vector<point3d>{{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}}.data(), 10);
    col_list contours(0);
    // The list holds addresses of local arrays, so neither the list nor the part may free them.
    contours.append(&square);
    contours.append(&stroke);
    contours.append(&closed_text);
    VCAMPart *p = VCAMPart::fromLines(contours, false, false, -1);
    ASSERT_EQ(p->base_spart->lines.count, 3);
    EXPECT_EQ(nth(p->base_spart->lines, 0)->tool(), 1);
    EXPECT_EQ(nth(p->base_spart->lines, 1)->tool(), 2) << "an open line of two points gets tool 2";
    EXPECT_EQ(nth(p->base_spart->lines, 2)->tool(), 4);
    delete p;
    prefs->drawing_tool = saved;
}

// ---------------------------------------------------------------- copies

namespace {

// A part graded by hand into sizes 37 (base 38 first) with a master line,
// an attached slave whose attachment has every option set, a frozen hole
// and an aux line attached to the outline.
struct OptionPart {
    VCAMPart *p;
    VCAMGrading *table;
    OptionPart()
    {
        table = new VCAMGrading;
        p = VCAMPart::newPart();
        // The second size is added by hand, so the list and the parent pointer both have to be
        // set. It comes after the base, which newPart has already put in the list.
        VScaledPart *other = new VScaledPart;
        other->size = 37;
        other->parent = p->part;
        other->lines.append(rectangle(0, 0, 90, 40));
        p->part->scaled.append(other);
        p->base_spart->size = 38;
        VPolyline *outline = rectangle(0, 0, 100, 40);
        VPolyline *stitch = make_line({{2, 2}, {98, 2}}, 3);
        VPolyline *hole = circle({50, 20}, 3);
        p->base_spart->lines.append(outline);
        p->base_spart->lines.append(stitch);
        p->base_spart->lines.append(hole);
        // The outline is chosen by area, so the lines must all be in the list before this call.
        p->base_spart->markLargestOutline();
        VPolyline *aux = make_line({{0, 50}, {100, 50}}, 0);
        p->aux_lines.append(aux);
        VCAMAttachment *a = create_attachment(stitch, outline, 0, 1);
        a->freeze = false;
        a->smooth = true;
        a->base_idx = 2;
        delete[] a->increment;
        a->n_sizes = 3;
        a->increment = new double[3]{-0.5, 0, 0.75};
        // The same table serves the attachment and, below, the part. Neither owns it, so the
        // destructor deletes it after the part.
        a->local_table = table;
        create_attachment(hole, nullptr, 0, hole->npts - 1);
        // This attachment crosses from the aux lines to a base line, so a copy has to link the two
        // groups with each other.
        create_attachment(aux, outline, 0, 1);
        p->notes = strdup("note");
        p->local_grading = table;
        p->grading_code_loc = point3d(1, 2, 0);
    }
    ~OptionPart()
    {
        delete p;
        delete table;
    }
};

void expect_same_options(VCAMPart *copy, VCAMGrading *table)
{
    // A failed ASSERT in a helper leaves only the helper. The calling test goes on.
    ASSERT_NE(copy->base_spart, nullptr);
    // The part also has a size 37, so this shows that the right one of the two was taken as base.
    EXPECT_EQ(copy->base_spart->size, 38);
    // Saving orders the lines by area: find them by what they are.
    VPolyline *outline = nullptr, *stitch = nullptr, *hole = nullptr;
    for (int i = 0; i < copy->base_spart->lines.count; ++i) {
        // The conditional picks the pointer to assign. The hole is recognised by its layer first,
        // then the stitch by tool 3, and what remains is the outline.
        VPolyline *l = nth(copy->base_spart->lines, i);
        (l->layer == LINE_NOT_CUTTABLE ? hole : l->tool() == 3 ? stitch : outline) = l;
    }
    ASSERT_TRUE(outline && stitch && hole);
    VPolyline *aux = nth(copy->aux_lines, 0);
    VCAMAttachment *a = slave_att(stitch);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->master, outline) << "between the copies";
    EXPECT_FALSE(a->freeze);
    EXPECT_TRUE(a->smooth);
    EXPECT_EQ(a->base_idx, 2);
    ASSERT_EQ(a->n_sizes, 3);
    EXPECT_DOUBLE_EQ(a->increment[0], -0.5);
    EXPECT_DOUBLE_EQ(a->increment[2], 0.75);
    // The caller passes the table to expect: the shared one for copies in memory, the newly read
    // one after a file.
    EXPECT_EQ(a->local_table, table);
    ASSERT_NE(slave_att(hole), nullptr);
    EXPECT_EQ(slave_att(hole)->master, nullptr);
    ASSERT_NE(slave_att(aux), nullptr);
    EXPECT_EQ(slave_att(aux)->master, outline);
    // The stitch and the aux line follow the outline. The hole has no master and is not counted.
    EXPECT_EQ(outline->atts->ms_atts.count, 2);
}

}  // namespace

TEST(CamPartCopy, KeepsBaseBySizeAndAttachmentOptions)
{
    OptionPart src;
    // The copy is declared after src and so is destroyed before it, while the table that both
    // refer to still exists.
    VCAMPart copy(*src.p);
    EXPECT_NE(copy.part, src.p->part);
    EXPECT_STREQ(copy.part->name, src.p->part->name);
    EXPECT_EQ(copy.part->scaled.count, 2);
    EXPECT_STREQ(copy.notes, "note");
    // The same text at a different address: each part has notes of its own to free.
    EXPECT_NE(copy.notes, src.p->notes);
    EXPECT_EQ(copy.local_grading, src.table);
    EXPECT_DOUBLE_EQ(copy.grading_code_loc.y, 2);
    expect_same_options(&copy, src.table);
    // The source keeps its own.
    EXPECT_EQ(slave_att(nth(src.p->base_spart->lines, 1))->master, nth(src.p->base_spart->lines, 0));

    // Assignment over a part with lines of its own replaces them.
    VCAMPart other(*src.p);
    other = copy;
    expect_same_options(&other, src.table);

    // A default-constructed part has no VPart at all, and copying it has to cope with the null
    // pointer.
    VCAMPart empty;
    VCAMPart no_base(empty);
    EXPECT_EQ(no_base.part, nullptr);
    EXPECT_EQ(no_base.base_spart, nullptr);
    // This only clears the pointer. The size itself stays in the part's list and goes away with
    // the part.
    src.p->base_spart = nullptr;
    VCAMPart baseless(*src.p);
    EXPECT_NE(baseless.part, nullptr);
    EXPECT_EQ(baseless.base_spart, nullptr);
}

TEST(CamPartCopy, UndoSnapshotKeepsAttachmentOptions)
{
    OptionPart src;
    push_undo_snapshot(src.p, "Edit");
    ASSERT_EQ(undo_list.count, 1);
    VCAMPart *snapshot = static_cast<VCAMPart *>(undo_list.first->data);
    // The undo list must hold a copy. An entry pointing to the live part would change along with
    // the next edit.
    ASSERT_NE(snapshot, src.p);
    expect_same_options(snapshot, src.table);
    // The snapshot refers to src's table, so the list is emptied while src is still alive.
    // undo_part is reset so that no global keeps pointing to the part that src deletes.
    clear_undo_list();
    undo_part = nullptr;
}

// ---------------------------------------------------------------- texts

TEST(CamPartTexts, LinesStoredOneByOneWithoutTrailingBlanks)
{
    storable_attr_list list;
    // The text splits at line feeds into "first", "second" and an empty last piece. That empty
    // piece is what brings back the closing line feed when the text is joined again.
    put_text_lines(&list, "notes", "first  \nsecond\n");
    std::string s;
    ASSERT_TRUE(list.getString("notes", s, 0));
    EXPECT_EQ(s, "first");
    ASSERT_TRUE(list.getString("notes", s, 1));
    EXPECT_EQ(s, "second");
    ASSERT_TRUE(list.getString("notes", s, 2));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(list.getString("notes", s, 3));
    char *back = get_text_lines(&list, "notes");
    EXPECT_STREQ(back, "first\nsecond\n");
    // The joined text is a buffer that the caller has to release with free.
    free(back);

    storable_attr_list other;
    // A null text stores no entry and reads back as null, so it stays distinct from a text that is
    // empty.
    put_text_lines(&other, "notes", nullptr);
    EXPECT_EQ(other.count, 0);
    EXPECT_EQ(get_text_lines(&other, "notes"), nullptr);
    put_text_lines(&other, "p", "  \nlast  ");
    back = get_text_lines(&other, "p");
    EXPECT_STREQ(back, "\nlast  ") << "the piece after the last line feed keeps its blanks";
    free(back);
}

// ---------------------------------------------------------------- stored form

TEST(CamPartFile, SavedAndReadBack)
{
    OptionPart src;
    src.p->properties = strdup("gold\nstitch");
    // One direction is moved from its starting value and grading_dir is left alone, so the check
    // covers both a changed and an unchanged point.
    src.p->stretch_dir[1] = point3d(30, 0, 0);
    TempFile file;
    col_list all(0);
    // The table is added separately because several objects share it and the part does not own it.
    collect(src.p, all);
    all.append(src.table);
    ASSERT_TRUE(write_objects(file.path(), all));

    LogCapture log;
    col_list read(0);
    ASSERT_TRUE(read_objects(file.path(), read));
    VCAMPart *p = first_of<VCAMPart>(read);
    VCAMGrading *table = first_of<VCAMGrading>(read);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(p->local_grading, table);
    EXPECT_EQ(p->aux_lines.count, 1);
    EXPECT_STREQ(p->notes, "note");
    EXPECT_STREQ(p->properties, "gold\nstitch");
    EXPECT_DOUBLE_EQ(p->stretch_dir[1].x, 30);
    EXPECT_DOUBLE_EQ(p->grading_dir[1].x, 20);
    EXPECT_DOUBLE_EQ(p->grading_code_loc.x, 1);
    // The base must be the very object in the list of sizes, not a second one with the same
    // content, or deleting the part would not cover it.
    ASSERT_TRUE(p->part->scaled.findNode(p->base_spart));
    expect_same_options(p, table);
    delete p;
    delete table;
}

TEST(CamPartFile, BrokenReferencesAreReportedAndLeftOut)
{
    struct Case {
        const char *name;
        std::string cam;
        std::string message;
        int aux;
    };
    std::string size = object(6, "scaledpart", num("nlines", 1) + ptr("line", 7, 0) + ptr("parent", 5));
    std::string part = object(5, "part", num("nscaled", 1) + ptr("scaled", 6, 0));
    auto cam = [](const std::string &aux) {
        return object(3, "cam.part", ptr("part", 5) + ptr("base-spart", 6) + aux);
    };
    std::vector<Case> cases = {
        {"an aux line naming nothing", cam(num("n-aux-lines", 2) + ptr("aux-line", 8, 0) + ptr("aux-line", 99, 1)),
         "Error: cannot restore a auxline_ptr in part 3\n", 1},
        {"a missing aux entry", cam(num("n-aux-lines", 2) + ptr("aux-line", 8, 1)),
         "Error: cannot read aux_line_ptr 0 in part 3\n", 1},
        {"a huge aux count", cam(num("n-aux-lines", 2000000000) + ptr("aux-line", 8, 0)),
         "Error: bad number of aux lines 2000000000 in part 3\n", 1},
        {"an aux line that is a base line", cam(num("n-aux-lines", 2) + ptr("aux-line", 8, 0) + ptr("aux-line", 7, 1)),
         "listed twice in part", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFile file;
        file.write_text(document({c.cam, part, size, line_object(7), line_object(8)}));
        LogCapture log;
        col_list read(0);
        ASSERT_TRUE(read_objects(file.path(), read));
        VCAMPart *p = first_of<VCAMPart>(read);
        ASSERT_NE(p, nullptr);
            EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
        EXPECT_EQ(p->aux_lines.count, c.aux);
        EXPECT_EQ(p->base_spart->lines.count, 1);
        // Lines that no part took are freed here; the part frees the rest.
        for (VPolyline *l : all_of<VPolyline>(read))
            if (!p->isAuxLine(l) && !p->isBaseLine(l))
                delete l;
        delete p;
    }
}

TEST(CamPartFile, NestingDirectionsRepairedAfterReading)
{
    // The rotation points straight up with a length of 3, so a repaired direction shows whether
    // only its angle is used.
    std::string part = object(5, "part",
                              num("nscaled", 1) + ptr("scaled", 6, 0) +
                                  "<point3d name=\"rotation\" index=\"0\" x=\"0\" y=\"3\" z=\"0\"/>");
    std::string size = object(6, "scaledpart", num("nlines", 1) + ptr("line", 7, 0) + ptr("parent", 5));
    std::string dirs;
    // All three points fall on (5, 5), so the stored triple has no direction and needs the repair.
    for (int i = 0; i < 3; ++i)
        dirs += "<point3d name=\"stretch_dir\" index=\"" + std::to_string(i) + "\" x=\"5\" y=\"5\" z=\"0\"/>";
    std::string cam = object(3, "cam.part", ptr("part", 5) + ptr("base-spart", 6) + dirs);
    TempFile file;
    file.write_text(document({cam, part, size, line_object(7)}));
    col_list read(0);
    ASSERT_TRUE(read_objects(file.path(), read));
    VCAMPart *p = first_of<VCAMPart>(read);
    ASSERT_NE(p, nullptr);
    // The square line runs 0..10: its centre is (5, 5).
    EXPECT_NEAR(p->stretch_dir[0].x, 5, 1e-9);
    EXPECT_NEAR(p->stretch_dir[0].y, 5, 1e-9);
    EXPECT_NEAR(p->stretch_dir[1].x, 5, 1e-9);
    // The second point lies 20 above the centre, 5 + 20 = 25: the rotation gives the direction,
    // and its length of 3 plays no part. The first point equals the stored one, so this line is
    // the one that proves the repair.
    EXPECT_NEAR(p->stretch_dir[1].y, 25, 1e-9);
    // The third point falls back onto the first, unlike in a new part, where it lies 20 along y.
    EXPECT_TRUE(points_equal(p->stretch_dir[2], p->stretch_dir[0]));
    delete p;
}
