// The CAM model document: a new document and its stored keys, adding parts,
// local tables, the change of the base size (also with broken tables),
// parts made from contours, the reading of the document's own keys and the
// sort orders.
#include "document_support.h"

namespace {

using namespace doc_test;

// Gives the attribute names in list order with repeats kept, so a key stored several times appears
// once per entry. The loop is bounded by the count and does not test for a null node. The list
// stays with the caller.
std::vector<std::string> keys_of(storable_attr_list *list)
{
    std::vector<std::string> keys;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next)
        keys.push_back(static_cast<storable_attr *>(node->data)->name);
    return keys;
}

class CAMModel : public DocumentTest {};

TEST_F(CAMModel, NewDocumentAndItsKeys)
{
    VCAMModel *doc = current_model;
    ASSERT_NE(doc->model, nullptr);
    EXPECT_STREQ(doc->model->reference, "*");
    ASSERT_NE(doc->model->props, nullptr);
    EXPECT_EQ(doc->model->props->names.count, 0u);
    EXPECT_EQ(doc->model->parts.count, 0);
    ASSERT_NE(doc->grading_table, nullptr);
    EXPECT_STREQ(doc->grading_table->name, "(global)");
    EXPECT_EQ(doc->grading_table->min, prefs->grading_min);
    EXPECT_EQ(doc->grading_table->step, prefs->grading_step);
    EXPECT_EQ(doc->server_id, -1);
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(doc->cam_parts.count, 0);

    // The caller owns the list that save() returns and deletes it after the checks, here and
    // further down.
    storable_attr_list *list = doc->save();
    // Client, order and notes have no key while they are unset, but the two counts are written
    // even when they are 0.
    EXPECT_EQ(keys_of(list),
              (std::vector<std::string>{"model", "grading_table", "n-cam-parts", "n-local-grading-tables"}));
    // Starts at -1 so that a getInt() which left n untouched could not pass for a stored 0.
    int n = -1;
    EXPECT_TRUE(list->getInt("n-cam-parts", n));
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(list->getInt("n-local-grading-tables", n));
    EXPECT_EQ(n, 0);
    delete list;

    doc->client = strdup("Shoes & Co");
    doc->order = strdup("A-17");
    // Notes are stored line by line: this text gives two "notes" entries, and the blanks before
    // the line break are cut, so entry 0 reads "first".
    doc->notes = strdup("first  \nsecond");
    VCAMPart *part = make_part("Vamp", {37}, 37);
    doc->addPart(part);
    // Takes no document argument: the table goes to current_model, which is doc here.
    create_local_grading("toe");
    list = doc->save();
    // Each count stands directly before the entries it announces.
    EXPECT_EQ(keys_of(list),
              (std::vector<std::string>{"model", "grading_table", "n-cam-parts", "cam-part", "client", "order",
                                        "notes", "notes", "n-local-grading-tables", "local-grading-table"}));
    const char *text = nullptr;
    EXPECT_TRUE(list->getString("notes", text, 0));
    EXPECT_STREQ(text, "first");
    delete list;
}

TEST_F(CAMModel, AddingAPartTwiceKeepsOneEntry)
{
    VCAMModel *doc = current_model;
    VCAMPart *part = make_part("Vamp", {37}, 37);
    doc->addPart(part);
    EXPECT_TRUE(doc->modified);
    // Cleared between the two calls, otherwise the flag left by the first would hide what the
    // second does.
    doc->modified = false;
    doc->addPart(part);
    EXPECT_TRUE(doc->modified) << "adding marks the document even when nothing is added";
    EXPECT_EQ(doc->cam_parts.count, 1);
    EXPECT_EQ(doc->model->parts.count, 1);
    // The two lists hold different objects: cam_parts has the VCAMPart, model->parts the VPart
    // inside it.
    EXPECT_EQ(doc->model->parts.first->data, part->part);

    // A part without VPart, and a document without model.
    VCAMPart *bare = new VCAMPart;
    // With no VPart there is nothing to enter in the model, so only cam_parts grows.
    doc->addPart(bare);
    EXPECT_EQ(doc->cam_parts.count, 2);
    EXPECT_EQ(doc->model->parts.count, 1);
    VModel *model = doc->model;
    // addPart() must cope with a null model: the part still enters cam_parts, which goes from 2 to
    // 3.
    doc->model = nullptr;
    VCAMPart *other = make_part("Quarter", {37}, 37);
    doc->addPart(other);
    EXPECT_EQ(doc->cam_parts.count, 3);
    doc->model = model;
}

TEST_F(CAMModel, LocalTables)
{
    VCAMModel *doc = current_model;
    VCAMGrading *main_table = doc->grading_table;
    // The values from here on all differ, so a copy that mixed up two fields would show in the
    // checks below.
    main_table->min = 35;
    main_table->base = 38;
    main_table->max = 44;
    main_table->step = 0.5;
    main_table->base_last_length = 250;
    main_table->base_toe_line_length = 95;
    main_table->last_length_incr = 6;
    main_table->toe_line_incr = 2;
    main_table->gradingsystem = 3;

    // A null name is refused before anything changes, so the document stays unmarked.
    EXPECT_FALSE(create_local_grading(nullptr));
    EXPECT_FALSE(doc->modified);
    ASSERT_TRUE(create_local_grading("heel"));
    EXPECT_TRUE(doc->modified);
    VCAMGrading *heel = doc->findLocalGrading("heel");
    ASSERT_NE(heel, nullptr);
    EXPECT_NE(heel, main_table);
    EXPECT_STREQ(heel->name, "heel");
    EXPECT_EQ(heel->min, 35);
    EXPECT_EQ(heel->base, 38);
    EXPECT_EQ(heel->max, 44);
    EXPECT_EQ(heel->step, 0.5);
    EXPECT_EQ(heel->base_last_length, 250);
    EXPECT_EQ(heel->base_toe_line_length, 95);
    EXPECT_EQ(heel->last_length_incr, 6);
    EXPECT_EQ(heel->toe_line_incr, 2);
    // Computed for the copy: (base - min) / step = (38 - 35) / 0.5 = 6.
    EXPECT_EQ(heel->base_index, 6);
    // The copy starts without any per-size rows; only the range, the base lengths and the
    // increments are taken over.
    EXPECT_EQ(heel->n_sizes, 0);
    EXPECT_EQ(heel->gradingsystem, prefs->grading_system) << "the size system is not the main table's";

    doc->modified = false;
    // A name already in use is refused: the result is false, the document is not marked and the
    // first "heel" stays the only one.
    EXPECT_FALSE(create_local_grading("heel"));
    EXPECT_FALSE(doc->modified);
    EXPECT_EQ(doc->local_tables.count, 1);
    // The lookup is case-sensitive, and a null name finds nothing.
    EXPECT_EQ(doc->findLocalGrading("Heel"), nullptr);
    EXPECT_EQ(doc->findLocalGrading(nullptr), nullptr);

    // A main table whose step is 0: the copy gets base index 0, no division.
    main_table->step = 0;
    ASSERT_TRUE(create_local_grading("zero"));
    EXPECT_EQ(doc->findLocalGrading("zero")->base_index, 0);
}

TEST_F(CAMModel, ChangeBaseSize)
{
    VCAMModel *doc = current_model;
    VCAMPart *a = make_part("A", {36, 37, 38, 39, 40}, 37);
    // B has no size 38 while A, added before it, does. A change made part by part would already
    // have moved A's base when it reached B.
    VCAMPart *b = make_part("B", {36, 37}, 37);
    doc->addPart(a);
    doc->addPart(b);
    VCAMGrading *main_table = doc->grading_table;
    main_table->min = 37;
    main_table->base = 37;
    main_table->max = 40;
    main_table->step = 1;
    main_table->base_index = 0;
    // Made after the main table is filled in, so that "toe" starts with the same range, 37 to 40.
    ASSERT_TRUE(create_local_grading("toe"));
    // addPart() and create_local_grading() have both set the flag by now.
    doc->modified = false;
    std::string before = describe(doc);

    // The result is null on success, otherwise a message naming the part and the size it lacks.
    const char *message = change_base_size(38);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Part 'B' doen't have size 38 !");
    EXPECT_EQ(describe(doc), before) << "nothing changes when one part lacks the size";
    // Checked apart from the text above, because describe() does not print the flag.
    EXPECT_FALSE(doc->modified);

    // Gives B the missing size, with the outline make_part() would build for 38: 80 + 2 * 2 = 84
    // by 40 + 2 = 42.
    VScaledPart *b38 = new VScaledPart;
    b38->size = 38;
    b38->parent = b->part;
    b38->lines.append(make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE | 1, rect(0, 0, 84, 42)));
    b->part->scaled.append(b38);
    EXPECT_EQ(change_base_size(38), nullptr);
    EXPECT_TRUE(doc->modified);
    // Pointers are compared: the base must be the part's own size object, not a copy of it.
    EXPECT_EQ(a->base_spart, size_of(a, 38));
    EXPECT_EQ(b->base_spart, b38);
    // 38 lies within 37 to 40, so the range stays and only the base moves; its index becomes (38 -
    // 37) / 1 = 1.
    EXPECT_EQ(main_table->min, 37);
    EXPECT_EQ(main_table->max, 40);
    EXPECT_EQ(main_table->base, 38);
    EXPECT_EQ(main_table->base_index, 1);
    // Local tables follow the main one, since all of them describe the same base size.
    VCAMGrading *toe = doc->findLocalGrading("toe");
    EXPECT_EQ(toe->base, 38);
    EXPECT_EQ(toe->base_index, 1);

    // 36 lies below the minimum of 37, so the minimum drops to 36 in the main and the local table,
    // and the index is (36 - 36) / 1 = 0.
    EXPECT_EQ(change_base_size(36), nullptr);
    EXPECT_EQ(main_table->min, 36);
    EXPECT_EQ(main_table->base, 36);
    EXPECT_EQ(main_table->base_index, 0);
    EXPECT_EQ(toe->min, 36);
    EXPECT_EQ(a->base_spart, size_of(a, 36));

    // A part without name is named by an empty text.
    VCAMPart *nameless = make_part(nullptr, {36}, 36);
    doc->addPart(nameless);
    message = change_base_size(37);
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message, "Part '' doen't have size 37 !");
}

TEST_F(CAMModel, ChangeBaseSizeWithBrokenTables)
{
    VCAMModel *doc = current_model;
    doc->addPart(make_part("A", {36, 37, 38}, 37));
    VCAMGrading *main_table = doc->grading_table;
    // Made while the main table is still whole; each table is then broken in its own way.
    ASSERT_TRUE(create_local_grading("toe"));
    VCAMGrading *toe = doc->findLocalGrading("toe");
    main_table->step = 0;
    // Every ordered comparison with NaN is false, so a test such as step <= 0 alone would let this
    // step through to the division.
    toe->step = std::nan("");
    toe->min = -1e300;
    EXPECT_EQ(change_base_size(38), nullptr);
    // A step that cannot be used does not stop the change: the base is set and the index falls
    // back to 0.
    EXPECT_EQ(main_table->base, 38);
    EXPECT_EQ(main_table->base_index, 0);
    EXPECT_EQ(toe->base, 38);
    EXPECT_EQ(toe->base_index, 0);

    // A range so wide that the index does not fit an int.
    main_table->step = 1e-10;
    main_table->min = -1e30;
    EXPECT_EQ(change_base_size(36), nullptr);
    EXPECT_EQ(main_table->base_index, INT_MAX);

    // No main table at all.
    delete doc->grading_table;
    // Cleared at once, so that neither the calls below nor the end of the test meet the deleted
    // table.
    doc->grading_table = nullptr;
    EXPECT_EQ(change_base_size(37), nullptr);
    // The name is still required without a main table, but a table to copy from is not.
    EXPECT_FALSE(create_local_grading(nullptr));
    EXPECT_TRUE(create_local_grading("free"));
}

point3d_array *square(double x0, double y0, double side)
{
    // Counter-clockwise corners without a repeated end point; the area is side * side, which
    // decides below what becomes of a contour.
    std::vector<point3d> p = {{x0, y0, 0}, {x0 + side, y0, 0}, {x0 + side, y0 + side, 0}, {x0, y0 + side, 0}};
    return new point3d_array(4, p.data());
}

TEST_F(CAMModel, PartsFromContours)
{
    LogCapture log;
    col_list contours(0);
    contours.append(square(0, 0, 100));          // part one
    contours.append(new point3d_array(0));       // empty: dropped
    contours.append(square(200, 0, 100));        // part two
    // Area 16 is above the limit of 10, so this contour counts; lying inside the first square
    // makes it a hole and not a part of its own.
    contours.append(square(40, 40, 4));          // hole of part one
    point3d_array *small = square(500, 500, std::sqrt(5.0));
    contours.append(small);                      // area 5, outside both
    contours.append(square(240, 40, 4));         // hole of part two
    point3d_array *no_points = new point3d_array(3);
    // Leaves an array that claims 3 points but has none. The pointer is cleared so that the freed
    // memory is not used or freed again.
    delete[] no_points->points;
    no_points->points = nullptr;
    contours.append(no_points);                  // no point array: dropped

    // The returned list belongs to the function, which refills it on each call, so its contents
    // must be read before the next call.
    col_list *made = create_parts_from_lines(&contours, true, -1, false);
    ASSERT_EQ(made->count, 2);
    // One message for the empty array and one for the array without points.
    EXPECT_EQ(log.count("NULL LINE ADD CAM PARTS FROM LINES\n"), 2u);
    // Of the seven contours, two became outlines, two holes and two were dropped; all six have
    // left the list.
    ASSERT_EQ(contours.count, 1);
    EXPECT_EQ(contours.first->data, small) << "the small contour stays with the caller";
    EXPECT_EQ(current_model->cam_parts.count, 2);
    EXPECT_EQ(current_model->model->parts.count, 2);
    EXPECT_TRUE(current_model->modified);
    for (int i = 0; i < 2; ++i) {
        VCAMPart *part = static_cast<VCAMPart *>(made->nodeAt(i)->data);
        ASSERT_NE(part->base_spart, nullptr);
        // Holes go to the outline that encloses them: the one at (40, 40) to the first square, the
        // one at (240, 40) to the second.
        ASSERT_EQ(part->base_spart->lines.count, 2) << "an outline and its hole";
        VPolyline *outline = part->base_spart->firstOutline();
        ASSERT_NE(outline, nullptr);
        point3d lo, hi;
        bounding_box(outline->npts, outline->points, lo, hi);
        // Both squares have area 10000, so here the parts come in list order, at x = 0 and then x
        // = 200.
        EXPECT_NEAR(lo.x, i == 0 ? 0 : 200, 1e-9) << "the largest contour first";
        EXPECT_NEAR(hi.x - lo.x, 100, 1e-9);
    }

    // Moved to the origin, and the list of the last call is refilled.
    contours.append(square(300, 300, 50));
    made = create_parts_from_lines(&contours, false, -1, true);
    ASSERT_EQ(made->count, 1);
    VCAMPart *moved = static_cast<VCAMPart *>(made->first->data);
    point3d lo, hi;
    // The square was drawn at (300, 300); its lower left corner must now be at (0, 0).
    moved->base_spart->bounds(lo, hi);
    EXPECT_NEAR(lo.x, 0, 1e-9);
    EXPECT_NEAR(lo.y, 0, 1e-9);
    // Two contours went in; the square was taken and the one of area 5 is still there.
    EXPECT_EQ(contours.count, 1);

    // Nothing of area 10 or more: nothing made, nothing taken.
    made = create_parts_from_lines(&contours, false, -1, false);
    EXPECT_EQ(made->count, 0);
    EXPECT_EQ(contours.count, 1);
    // What the function leaves behind is the caller's to delete.
    while (contours.count > 0)
        delete static_cast<point3d_array *>(contours.removeNode(contours.first));
    // A null list of contours gives an empty result, not a null one.
    EXPECT_EQ(create_parts_from_lines(nullptr, false, -1, false)->count, 0);
}

// A document written by hand, in the form a file holds it.
std::string document_text(const std::string &objects, int count)
{
    // The announced number includes the header, which count leaves out: 9 objects are announced as
    // 10.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>\n"
           "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
           std::to_string(count + 1) + "</int></object>\n" + objects + "</storable-file>\n";
}

TEST_F(CAMModel, ReadingItsKeys)
{
    // No "grading_table" key: a new unnamed main table.  The parts come
    // back sorted by name in byte order, the tables by name.
    std::string objects =
        "<object id=\"1\" class=\"cam.model\">"
        "<int name=\"n-cam-parts\">4</int>"
        "<pointer name=\"cam-part\" index=\"0\" idref=\"2\"/>"
        "<pointer name=\"cam-part\" index=\"1\" idref=\"3\"/>"
        "<pointer name=\"cam-part\" index=\"3\" idref=\"4\"/>"
        "<string name=\"client\">C</string><string name=\"order\">O-1</string>"
        "<string name=\"notes\" index=\"0\">one</string><string name=\"notes\" index=\"1\">two</string>"
        "<int name=\"n-local-grading-tables\">3</int>"
        "<pointer name=\"local-grading-table\" index=\"0\" idref=\"11\"/>"
        "<pointer name=\"local-grading-table\" index=\"1\" idref=\"10\"/>"
        "<pointer name=\"local-grading-table\" index=\"2\" idref=\"99\"/>"
        "</object>\n"
        "<object id=\"2\" class=\"cam.part\"><pointer name=\"part\" idref=\"5\"/></object>\n"
        "<object id=\"3\" class=\"cam.part\"><pointer name=\"part\" idref=\"6\"/></object>\n"
        "<object id=\"4\" class=\"cam.part\"><pointer name=\"part\" idref=\"7\"/></object>\n"
        "<object id=\"5\" class=\"part\"><string name=\"name\">b</string></object>\n"
        "<object id=\"6\" class=\"part\"><string name=\"name\">A</string></object>\n"
        "<object id=\"7\" class=\"part\"><string name=\"name\">a</string></object>\n"
        "<object id=\"10\" class=\"cam.grading\"><string name=\"name\">zone</string></object>\n"
        "<object id=\"11\" class=\"cam.grading\"><string name=\"name\">heel</string></object>\n";
    // The text holds two gaps: 4 parts are announced but index 2 is absent, and the third table
    // refers to id 99, which no object has. Each should cost one log message and one entry, with
    // the reading going on behind it.
    write_text(path("keys.vmd"), document_text(objects, 9));
    LogCapture log;
    storable_libxml_file in(path("keys.vmd").c_str());
    ASSERT_EQ(in.read(1), 1);
    VCAMModel *doc = nullptr;
    // Takes the first VCAMModel among the objects read; the parts and tables stand in the same
    // list.
    for (int i = 0; i < in.objects_read.count; ++i)
        if (!doc)
            doc = dynamic_cast<VCAMModel *>(static_cast<storable *>(in.objects_read.nodeAt(i)->data));
    ASSERT_NE(doc, nullptr);
    // Unlike a new document, one read without a "model" key gets no model.
    EXPECT_EQ(doc->model, nullptr);
    ASSERT_NE(doc->grading_table, nullptr);
    EXPECT_EQ(doc->grading_table->name, nullptr);
    EXPECT_EQ(log.count("Non-existing grading table: creating a new one !\n"), 1u);
    EXPECT_EQ(log.count("Error: cannot read cam-part-ptr 2\n"), 1u);
    EXPECT_EQ(log.count("Error: cannot restore a local-grading-table\n"), 1u);
    // The file gives b, A, a. By byte value A is 65, a is 97 and b is 98, so capitals come first.
    EXPECT_EQ(part_names(doc), (std::vector<std::string>{"A", "a", "b"}));
    ASSERT_EQ(doc->local_tables.count, 2);
    EXPECT_STREQ(static_cast<VCAMGrading *>(doc->local_tables.first->data)->name, "heel");
    EXPECT_STREQ(doc->client, "C");
    EXPECT_STREQ(doc->order, "O-1");
    // The entries are joined with a line break between them and none at the end, the reverse of
    // the split made by save().
    EXPECT_STREQ(doc->notes, "one\ntwo");
    EXPECT_EQ(doc->server_id, -1);
    // Creating the replacement table and skipping entries do not count as a change by the user.
    EXPECT_FALSE(doc->modified);
    // Deletes everything read, the document included, so doc must not be used after this.
    delete_objects(&in.objects_read);
}

// A plain TEST without the fixture: the comparators work on the two objects given and need no
// current document.
TEST(CAMModelOrder, Comparators)
{
    VCAMPart none1, none2, named, unnamed;
    named.part = new VPart;
    // The first byte is 195 and 'z' is 122. Compared as signed char it would be -61 and sort
    // before 'z'.
    named.part->name = strdup("\xc3\xa9");  // above every ASCII byte
    unnamed.part = new VPart;
    VCAMPart ascii;
    ascii.part = new VPart;
    ascii.part->name = strdup("z");
    // The full order is: no VPart, then a VPart without name, then names by their bytes. Two parts
    // without VPart are equal.
    EXPECT_EQ(compare_parts_by_name(&none1, &none2), 0);
    EXPECT_LT(compare_parts_by_name(&none1, &unnamed), 0);
    EXPECT_GT(compare_parts_by_name(&unnamed, &none1), 0);
    EXPECT_LT(compare_parts_by_name(&unnamed, &ascii), 0) << "no name counts as empty";
    EXPECT_GT(compare_parts_by_name(&named, &ascii), 0) << "bytes compare unsigned";

    VCAMGrading t1, t2, t3;
    t2.name = strdup("a");
    t3.name = strdup("b");
    EXPECT_EQ(compare_gradings_by_name(&t1, &t1), 0);
    // A table without name comes before the named ones.
    EXPECT_LT(compare_gradings_by_name(&t1, &t2), 0);
    EXPECT_LT(compare_gradings_by_name(&t2, &t3), 0);
    EXPECT_GT(compare_gradings_by_name(&t3, &t2), 0);

    // Half sizes must stay apart: the difference of -0.5 cut to an int would be 0 and make the two
    // sizes equal.
    EXPECT_EQ(compare_sizes(36, 36.5), -1);
    EXPECT_EQ(compare_sizes(37, 37), 0);
    EXPECT_EQ(compare_sizes(38, 37), 1);
}

}  // namespace
