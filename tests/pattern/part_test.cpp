// Parts, graded sizes, models and property tables: copies, the stored form
// of each class, a part with three sizes through model files of the main
// and the importer build, and broken models read without harm.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"
#include "prefs.h"
#include "sample_model.h"
#include "shell_stub.h"
#include "test_support.h"

namespace {

using sample::make_line;
using sample::rect;

// The value of an attribute as text, or "absent".
std::string attr(storable_attr_list *list, const char *name, int index = -1)
{
    storable_attr *a = list->find(name, index);
    return a ? std::string(a->value) : std::string("absent");
}

// The value starts as NaN, which equals nothing, so an attribute that getDouble leaves unset makes
// the caller's comparison fail instead of passing as 0.
double attr_double(storable_attr_list *list, const char *name, int index = -1)
{
    double v = NAN;
    list->getDouble(name, v, index);
    return v;
}

// Runs one of the file tools; its standard output.
std::string run_tool(const char *tool, const char *verb, const std::string &file, bool *ok)
{
    // The output is read back into a string before out_dir leaves scope, so the result does not
    // depend on the folder staying there.
    TempFolder out_dir;
    quendal::run_options options;
    options.stdout_file = out_dir.file("out.txt");
    // The tool wants exactly a verb and a file. It exits with 0 on success, 1 when the model
    // cannot be written or read, and 2 on wrong usage, so ok separates a failed run from one that
    // merely printed little.
    quendal::run_result r = quendal::run_program({tool, verb, file}, options);
    *ok = r.ok();
    std::ifstream in(options.stdout_file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---------------------------------------------------------------- copies

TEST(Part, DefaultsAndDeepCopy)
{
    VPart part;
    EXPECT_EQ(part.name, nullptr);
    EXPECT_EQ(part.mult, 1.0);
    EXPECT_EQ(part.parity, prefs->default_parity);
    EXPECT_EQ(part.sp_layer, 32);
    EXPECT_EQ(part.nest_aux, 10);
    EXPECT_EQ(part.nest_group, 0);
    EXPECT_TRUE(part.sort_lines);
    EXPECT_FALSE(part.pattern_align);

    part.name = strdup("Quarter");
    part.custom2 = strdup("c2");
    part.nesting_margin = 3;
    for (double s : {37.0, 38.0}) {
        VScaledPart *size = new VScaledPart;
        size->size = s;
        size->parent = &part;
        size->ref_text_point = point3d(5, 6, 0);
        size->lines.append(make_line(0, LINE_CLOSED_BITS | 1, rect(0, 0, s, 10)));
        // A box that differs from the default, so the check below can tell a box left behind from
        // one that was copied.
        size->bbox_max = point3d(1, 1, 0);
        part.scaled.append(size);
    }
    VPart copy;
    // The target starts with a name and a size of its own. The assignment has to replace them:
    // afterwards the list holds 2 sizes, not 3.
    copy.name = strdup("old");
    copy.scaled.append(new VScaledPart);
    copy = part;
    EXPECT_STREQ(copy.name, "Quarter");
    // Equal text at different addresses: each part holds its own string, so changing or freeing
    // one cannot reach the other.
    EXPECT_NE(copy.name, part.name);
    EXPECT_STREQ(copy.custom2, "c2");
    EXPECT_EQ(copy.custom, nullptr);
    EXPECT_EQ(copy.nesting_margin, 3);
    ASSERT_EQ(copy.scaled.count, 2);
    for (int i = 0; i < 2; ++i) {
        VScaledPart *a = static_cast<VScaledPart *>(part.scaled.nodeAt(i)->data);
        VScaledPart *b = static_cast<VScaledPart *>(copy.scaled.nodeAt(i)->data);
        EXPECT_NE(a, b);
        // The copied sizes must point at their new part. A parent carried over unchanged would
        // still name the source and dangle once that part is gone.
        EXPECT_EQ(b->parent, &copy);
        EXPECT_EQ(b->size, a->size);
        EXPECT_POINT_NEAR(b->ref_text_point, a->ref_text_point, 0);
        EXPECT_POINT_NEAR(b->bbox_max, point3d(), 0);  // the cached box is not copied
        ASSERT_EQ(b->lines.count, 1);
        VPolyline *la = static_cast<VPolyline *>(a->lines.first->data);
        VPolyline *lb = static_cast<VPolyline *>(b->lines.first->data);
        EXPECT_NE(la, lb);
        EXPECT_EQ(lb->npts, la->npts);
        EXPECT_EQ(lb->flags, la->flags);
    }
    // An assignment that clears its target before reading the source would empty the part here,
    // since both are the same object.
    copy = copy;  // self-assignment keeps everything
    EXPECT_EQ(copy.scaled.count, 2);
}

TEST(ScaledPart, CopyDropsTheOffsetOutlineAndKeepsTheBox)
{
    // Here one existing size is assigned to another. In the part copy above, the sizes of the
    // target are new objects, which is why their box is the default one.
    VScaledPart a, b;
    a.size = 40;
    a.lines.append(make_line(0, LINE_CLOSED_BITS, rect(0, 0, 10, 10)));
    b.bbox_min = point3d(-1, -1, 0);
    // The target gets an outline and a box before the assignment, so the test can see that the
    // first is dropped and the second stays as it was, not replaced by the box of the source.
    b.offset_outline = make_line(0, 0, rect(0, 0, 1, 1));
    b = a;
    EXPECT_EQ(b.offset_outline, nullptr);
    EXPECT_POINT_NEAR(b.bbox_min, point3d(-1, -1, 0), 0);
    EXPECT_EQ(b.size, 40);
    EXPECT_EQ(b.lines.count, 1);
}

// ---------------------------------------------------------------- comparators

TEST(Comparators, SizesAndAreas)
{
    VScaledPart a, b;
    struct SizeCase {
        double a, b;
        int sign;
    };
    // Sizes that differ by 0.003 or 0.009 count as equal and those that differ by 0.02 do not, so
    // the tolerance lies between the last two. The pairs with 1e300 have a difference no int can
    // hold, and the sign must still come out right.
    for (const SizeCase &c : {SizeCase{37, 38, -1}, SizeCase{38, 37, 1}, SizeCase{37.001, 37.004, 0},
                              SizeCase{37, 37.02, -1}, SizeCase{37, 37.009, 0}, SizeCase{-1e300, 1e300, -1}, SizeCase{1e300, 0, 1}}) {
        a.size = c.a;
        b.size = c.b;
        int r = compare_scaled_parts_by_size(&a, &b);
        // Only the sign of the result matters to a sort, so it is reduced to -1, 0 or 1. A result
        // of -5 gives 0 - 1 = -1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    // Areas far beyond what an int holds after scaling still order right.
    VPolyline *huge = make_line(0, LINE_CLOSED_BITS, rect(0, 0, 1e7, 1e7));
    VPolyline *small = make_line(0, LINE_CLOSED_BITS, rect(0, 0, 1, 1));
    // The same points as the huge line but without the closed bits, so the flags alone make its
    // area count as 0.
    VPolyline *open = make_line(0, 0, rect(0, 0, 1e7, 1e7));
    // The signed area of these points is -4. It must sort before the unit square, so the
    // comparator has to weigh the size of the area and not its sign.
    VPolyline *clockwise = make_line(0, LINE_FORCED_CLOSED, {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}});
    EXPECT_GT(compare_lines_by_area(small, huge), 0);
    EXPECT_LT(compare_lines_by_area(huge, small), 0);
    EXPECT_LT(compare_lines_by_area(small, open), 0) << "an open line counts 0";
    EXPECT_EQ(compare_lines_by_area(open, open), 0);
    EXPECT_LT(compare_lines_by_area(clockwise, small), 0);
    EXPECT_GT(signed_area(clockwise->npts, clockwise->points), 0) << "measuring turns a clockwise line";
    VScaledPart size;
    // Appended in an order that differs from the expected one. By area the list must become 1e14,
    // 4, 1 and 0, largest first.
    for (VPolyline *l : {open, small, huge, clockwise})
        size.lines.append(l);
    size.lines.sort(compare_lines_by_area);
    std::vector<VPolyline *> order;
    for (int i = 0; i < 4; ++i)
        order.push_back(static_cast<VPolyline *>(size.lines.nodeAt(i)->data));
    EXPECT_EQ(order, (std::vector<VPolyline *>{huge, clockwise, small, open}));
}

// sort_lines_by_area measures each line once and orders the list as the
// list's own sort with the comparator does: equal areas (closer than
// 1/1024) keep their order, open lines go last, clockwise lines turn.
TEST(PartOrdering, SortingLinesByAreaIsTheListSort)
{
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same lines on each
    // run, so a failing trial number can be reproduced.
    unsigned seed = 7;
    for (int trial = 0; trial < 50; ++trial) {
        VScaledPart mine, theirs;
        // Lists of 1 to 23 lines: trial 0 has 1, trial 22 has 23, and trial 23 starts again with
        // 1.
        int count = 1 + trial % 23;
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The side is a whole number from 1 to 5 plus 0, 0.0001 or 0.0002. With a height of 2,
            // lines on the same whole number differ in area by at most 0.0004, which is below
            // 1/1024, so they tie without being identical.
            double side = 1 + (seed >> 8) % 5 + ((seed >> 4) % 3) * 0.0001;  // near ties
            int flags = (seed & 3) == 0 ? 0 : LINE_CLOSED_BITS;
            std::vector<point3d> points = rect(0, 0, side, 2);
            if (seed & 4)
                std::reverse(points.begin(), points.end());
            // Each list gets its own line made from the same points, because measuring can turn a
            // line in place and one shared line would hide a difference between the two sorts.
            mine.lines.append(make_line(0, flags, points));
            theirs.lines.append(make_line(0, flags, points));
        }
        sort_lines_by_area(mine.lines);
        theirs.lines.sort(compare_lines_by_area);
        ASSERT_EQ(mine.lines.count, count);
        for (int i = 0; i < count; ++i) {
            VPolyline *a = static_cast<VPolyline *>(mine.lines.nodeAt(i)->data);
            VPolyline *b = static_cast<VPolyline *>(theirs.lines.nodeAt(i)->data);
            ASSERT_EQ(a->npts, b->npts) << trial << " " << i;
            // The points are compared exactly, without a tolerance. Tied lines may differ by only
            // 0.0001 in their side, and a swap of two such lines has to show up here, as does a
            // line turned in one list only.
            for (int k = 0; k < a->npts; ++k)
                ASSERT_TRUE(a->points[k].x == b->points[k].x && a->points[k].y == b->points[k].y)
                    << trial << " " << i << " " << k;
            EXPECT_EQ(a->flags, b->flags);
        }
        EXPECT_EQ(mine.lines.cursor, mine.lines.first);
    }
}

// ---------------------------------------------------------------- stored forms

TEST(PartStoredForm, Keys)
{
    VPart part;
    // An empty type and, further down, a type that was never set are both stored as "*".
    part.type = strdup("");
    storable_attr_list *list = part.save();
    EXPECT_EQ(attr(list, "name"), "absent");
    EXPECT_EQ(attr(list, "type"), "*");
    EXPECT_EQ(attr(list, "nscaled"), "0");
    EXPECT_EQ(attr(list, "scaled", 0), "absent");
    EXPECT_EQ(attr(list, "custom"), "absent");
    // Only ranges are checked for these two values, and the second depends on the first: with a
    // freeze value of 300, boil may be anything from 310 to 509.
    int freeze = 0, boil = 0;
    ASSERT_TRUE(list->getInt("freeze_temp_K", freeze));
    ASSERT_TRUE(list->getInt("boil_temp_K", boil));
    EXPECT_GE(freeze, 249);
    EXPECT_LE(freeze, 348);
    EXPECT_GE(boil, freeze + 10);
    EXPECT_LE(boil, freeze + 209);
    // The order of the keys.
    std::vector<std::string> keys;
    // The walk is bounded by the count and not by a null next pointer, as in the other list loops
    // here.
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next)
        keys.push_back(static_cast<storable_attr *>(node->data)->name);
    // The key "rotation" appears twice because the part has two rotation vectors. "nscaled" ends
    // the list because this part has no sizes, so no "scaled" entries follow it.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "mult", "parity", "sp_layer", "nest_aux", "nest_group",
                                              "nesting_margin", "rot_tolerance", "rotation", "rotation",
                                              "pattern_align", "sort_lines", "freeze_temp_K", "boil_temp_K",
                                              "nscaled"}));
    // The list returned by save belongs to the caller, who must delete it.
    delete list;

    VPart *missing = new VPart;
    list = missing->save();
    EXPECT_EQ(attr(list, "type"), "*");
    delete list;
    delete missing;
}

TEST(PartStoredForm, SizesAreSavedInOrder)
{
    VPart part;
    std::vector<VScaledPart *> sizes;
    // Three of the sizes lie within 0.004 of each other and are not in ascending order, so the
    // expected result shows both the sorting and the stability of ties: 36.5, 37, 37.004, 37.001,
    // 38.
    for (double s : {38.0, 36.5, 37.0, 37.004, 37.001}) {
        VScaledPart *size = new VScaledPart;
        size->size = s;
        part.scaled.append(size);
        sizes.push_back(size);
    }
    storable_attr_list *list = part.save();
    std::vector<std::string> written;
    for (int i = 0; i < 5; ++i)
        written.push_back(attr(list, "scaled", i));
    // A size is stored in its part as a reference, so the attribute holds the id of the size and
    // not its measure.
    auto id = [](VScaledPart *s) { return std::to_string(s->id); };
    // 37, 37.004 and 37.001 compare equal and keep their order.
    EXPECT_EQ(written, (std::vector<std::string>{id(sizes[1]), id(sizes[2]), id(sizes[3]), id(sizes[4]), id(sizes[0])}));
    delete list;
}

TEST(ScaledPartStoredForm, MeasuresAndTextPoint)
{
    VPart parent;
    VScaledPart *size = new VScaledPart;
    size->parent = &parent;
    size->size = 39;
    parent.scaled.append(size);
    // A closed line without tool of area 100 on quality 0, an open line with
    // tool 2 and length 50.
    size->lines.append(make_line(0, LINE_CLOSED_BITS, rect(0, 0, 10, 10)));
    // The length is 30 + 20 = 50. As the line is open, it adds nothing to the area, which stays at
    // the 100 of the closed square.
    size->lines.append(make_line(2, 2, {{0, 20, 0}, {30, 20, 0}, {30, 40, 0}}));
    storable_attr_list *list = size->save();
    EXPECT_DOUBLE_EQ(attr_double(list, "area"), 100);
    EXPECT_DOUBLE_EQ(attr_double(list, "area_q", 0), 100);
    // An index without any area is still written, as 0, while index 6 is not written at all.
    EXPECT_DOUBLE_EQ(attr_double(list, "area_q", 2), 0);
    EXPECT_EQ(attr(list, "area_q", 6), "absent");
    // The closed line without a tool has a perimeter of 40 but is left out, so only the 50 of the
    // open line remains.
    EXPECT_DOUBLE_EQ(attr_double(list, "perim_t", 1), 50);
    EXPECT_NEAR(attr_double(list, "entropy_f"), 2.0 / 110 + 0.11, 1e-6);
    EXPECT_EQ(attr(list, "ref_text_point"), "absent");
    EXPECT_EQ(attr(list, "nlines"), "2");
    EXPECT_EQ(attr(list, "parent"), std::to_string(parent.id));
    delete list;

    // A closed line with a tool counts its closing segment.
    size->lines.append(make_line(0, LINE_CLOSED_BITS | 1, rect(50, 50, 60, 60)));
    size->ref_text_point = point3d(3, 4, 0);
    list = size->save();
    // The new square adds four sides of 10, so 50 + 40 = 90. Without the closing segment the
    // result would be 80.
    EXPECT_DOUBLE_EQ(attr_double(list, "perim_t", 1), 90);
    EXPECT_NE(attr(list, "ref_text_point"), "absent");
    delete list;
}

// ---------------------------------------------------------------- property table

TEST(PropertyTable, LoadSortsAndInsertKeepsLineIndexes)
{
    {
        SCOPED_TRACE("a table saved out of order reads back sorted");
        storable_attr_list list;
        list.addInt("nprops", 3);
        list.addString("prop-name", "b", 0);
        list.addString("prop-name", "a", 1);
        list.addString("prop-name", "b", 2);
        VPropertyTable t;
        t.load(&list);
        // Loading keeps both entries named "b", so the count stays 3, whereas insertName returns
        // the position of a name already present.
        ASSERT_EQ(t.names.count, 3u);
        EXPECT_STREQ(t.nameAt(0), "a");
        EXPECT_STREQ(t.nameAt(1), "b");
        EXPECT_STREQ(t.nameAt(2), "b");
        EXPECT_EQ(t.names.cursorIndex(), 2);
        storable_attr_list *saved = t.save();
        VPropertyTable again;
        again.load(saved);
        // The saved list is deleted before the names are compared, so the second table must hold
        // its own copies of the strings.
        delete saved;
        for (int i = 0; i < 3; ++i)
            EXPECT_STREQ(again.nameAt(i), t.nameAt(i)) << "a sorted table keeps its positions";
    }
    {
        SCOPED_TRACE("a missing name is reported and skipped");
        LogCapture log;
        storable_attr_list list;
        // Two names are announced but only index 0 exists. The load goes on after the gap and
        // leaves a table with one name.
        list.addInt("nprops", 2);
        list.addString("prop-name", "x", 0);
        VPropertyTable t;
        t.load(&list);
        EXPECT_EQ(t.names.count, 1u);
        EXPECT_EQ(log.text(), "Error: property not found 1\n");
    }
    {
        SCOPED_TRACE("inserting a name keeps the lines on their names");
        VPropertyTable t;
        EXPECT_EQ(t.insertName("lining"), 0);
        EXPECT_EQ(t.insertName("zipper"), 1);
        VPolyline *line = make_line(0, 0, rect(0, 0, 1, 1));
        line->nprops = 2;
        // The line refers to its names by position: 0 is "lining" and 1 is "zipper". It belongs to
        // no size or model here, and insertions must update it all the same.
        line->props = new int[2]{0, 1};
        // "edge" sorts first and pushes the line's indexes from 0 and 1 to 1 and 2. "stitch" then
        // lands at 2, between them, and moves "zipper" to 3, so the line ends with 1 and 3.
        EXPECT_EQ(t.insertName("edge"), 0);
        EXPECT_EQ(t.insertName("stitch"), 2);
        EXPECT_EQ(t.insertName("lining"), 1) << "a present name is found, not added";
        ASSERT_EQ(t.names.count, 4u);
        EXPECT_STREQ(t.nameAt(line->props[0]), "lining");
        EXPECT_STREQ(t.nameAt(line->props[1]), "zipper");
        EXPECT_EQ(t.findName("stitch"), 2);
        EXPECT_EQ(t.findName("absent"), -1);
        // A null name is refused with -1, the same value findName returns for a name it does not
        // have.
        EXPECT_EQ(t.insertName(nullptr), -1);
        delete line;
    }
}

// ---------------------------------------------------------------- model files

class ModelFile : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so files written by one test are not
    // seen by the next.
    TempFolder dir_;
};

TEST_F(ModelFile, MainBuildRoundTrip)
{
    col_list all(0);
    VModel *model = sample::build(all);
    VPart *part = static_cast<VPart *>(model->parts.first->data);
    // The text holds characters with a meaning in XML, and the next one a line break. Both must
    // come back unchanged.
    part->custom = strdup("custom <1> & \"2\"");
    part->attrs = strdup("line one\nline two");
    part->nest_aux = 7;
    part->nest_group = 2;
    part->nesting_margin = 1.5;
    part->pattern_align = true;
    part->sort_lines = false;
    VScaledPart *s37 = static_cast<VScaledPart *>(part->scaled.nodeAt(1)->data);
    // Only size 37 gets a text point, so the checks below cover both a stored point and, on size
    // 36, one that stays unset.
    s37->ref_text_point = point3d(20, 15, 0);
    // Written out of order: saving sorts the sizes.
    part->scaled.append(part->scaled.removeNode(part->scaled.first));
    ASSERT_TRUE(sample::write_file(dir_.file("model.vmd"), all));
    // Writing reorders the sizes in the model itself. The move above left 37, 38, 36, so a
    // description taken before the write would not match the model read back.
    std::string expected = sample::describe(model);  // after the sort
    EXPECT_LT(expected.find(" size 36 "), expected.find(" size 37 "));
    EXPECT_LT(expected.find(" size 37 "), expected.find(" size 38 "));

    col_list read_objects(0);
    VModel *read = sample::read_file(dir_.file("model.vmd"), read_objects);
    ASSERT_NE(read, nullptr);
    // There are 15 objects: the model, its table, the part, three sizes and nine lines. The header
    // object of the file is not among those read.
    EXPECT_EQ(read_objects.count, all.count);
    EXPECT_EQ(sample::describe(read), expected);
    VPart *rp = static_cast<VPart *>(read->parts.first->data);
    EXPECT_STREQ(rp->custom, "custom <1> & \"2\"");
    EXPECT_STREQ(rp->attrs, "line one\nline two");
    EXPECT_EQ(rp->custom2, nullptr);
    EXPECT_EQ(rp->nest_aux, 7);
    EXPECT_EQ(rp->nest_group, 2);
    EXPECT_EQ(rp->nesting_margin, 1.5);
    EXPECT_TRUE(rp->pattern_align);
    EXPECT_FALSE(rp->sort_lines);
    VScaledPart *r37 = static_cast<VScaledPart *>(rp->scaled.nodeAt(1)->data);
    EXPECT_EQ(r37->size, 37);
    EXPECT_POINT_NEAR(r37->ref_text_point, point3d(20, 15, 0), 1e-9);
    VScaledPart *r36 = static_cast<VScaledPart *>(rp->scaled.first->data);
    EXPECT_FALSE(r36->textPointSet());
    // The model deletes its part, sizes and lines here, while read_objects still holds the
    // pointers. They must not be followed after this.
    sample::delete_model(read);
    sample::delete_model(model);
}

TEST_F(ModelFile, ImporterBuildFileLoadsInTheMainBuild)
{
    bool ok = false;
    // The tool prints nothing useful for "write", so only its exit status is used.
    run_tool(PATTERN_FILE_TOOL_IMPORTER, "write", dir_.file("imported.vmd"), &ok);
    ASSERT_TRUE(ok);
    col_list mine(0);
    VModel *model = sample::build(mine);
    col_list read_objects(0);
    VModel *read = sample::read_file(dir_.file("imported.vmd"), read_objects);
    ASSERT_NE(read, nullptr);
    // Both sides come from the same build function, compiled in two builds, so the descriptions
    // must match line for line.
    EXPECT_EQ(sample::describe(read), sample::describe(model));
    // Keys the importer build does not write take the main defaults.
    VPart *rp = static_cast<VPart *>(read->parts.first->data);
    EXPECT_EQ(rp->nest_aux, 10);
    EXPECT_EQ(rp->nest_group, 0);
    EXPECT_TRUE(rp->sort_lines);
    EXPECT_FALSE(rp->pattern_align);
    EXPECT_EQ(rp->custom, nullptr);
    VScaledPart *rs = static_cast<VScaledPart *>(rp->scaled.first->data);
    EXPECT_FALSE(rs->textPointSet());
    sample::delete_model(read);
    sample::delete_model(model);
}

TEST_F(ModelFile, MainBuildFileLoadsInTheImporterBuild)
{
    col_list all(0);
    VModel *model = sample::build(all);
    ASSERT_TRUE(sample::write_file(dir_.file("main.vmd"), all));
    bool ok = false;
    std::string text = run_tool(PATTERN_FILE_TOOL_IMPORTER, "read", dir_.file("main.vmd"), &ok);
    EXPECT_TRUE(ok);
    // The tool prints the description and nothing else on standard output, so the whole text can
    // be compared.
    EXPECT_EQ(text, sample::describe(model));
    // And the main build's own tool reads it the same way.
    text = run_tool(PATTERN_FILE_TOOL_MAIN, "read", dir_.file("main.vmd"), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text, sample::describe(model));
    sample::delete_model(model);
}

// ---------------------------------------------------------------- broken models

// A document of the given objects (each "<object ...>...</object>").
std::string document(const std::vector<std::string> &objects)
{
    // The object count in the header includes the header itself, hence the added 1: six objects
    // give 7.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file><object id=\"0\" "
        "class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
        std::to_string(objects.size() + 1) + "</int></object>";
    for (const std::string &o : objects)
        text += o;
    return text + "</storable-file>\n";
}

std::string object(int id, const char *cls, const std::string &body)
{
    return "<object id=\"" + std::to_string(id) + "\" class=\"" + cls + "\">" + body + "</object>";
}

// A reference to another object by id. A negative index leaves the index attribute out, as for
// "props" and "parent", which are single pointers and not entries of a list.
std::string ptr(const char *name, int idref, int index = -1)
{
    std::string s = "<pointer name=\"" + std::string(name) + "\"";
    if (index >= 0)
        s += " index=\"" + std::to_string(index) + "\"";
    return s + " idref=\"" + std::to_string(idref) + "\"/>";
}

std::string num(const char *name, long value)
{
    return "<int name=\"" + std::string(name) + "\">" + std::to_string(value) + "</int>";
}

// A 10 by 10 square. The count npts is written as given, but at most four points follow, so 0
// makes a line that has no points at all.
std::string square_line(int id, int npts = 4)
{
    std::string body = num("npts", npts) + num("layer", 0) + num("flags", 0x301);
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < npts && i < 4; ++i)
        body += "<point3d name=\"ctl\" index=\"" + std::to_string(i) + "\" x=\"" + std::to_string(xy[i][0]) +
                "\" y=\"" + std::to_string(xy[i][1]) + "\"/>";
    return object(id, "polyline", body);
}

// The model 3 with table 4, part 5, size 6 and lines 7 and 8, with parts of
// it replaced.
struct Doc {
    // Each member is the complete text of one object, so a case breaks the document by replacing a
    // single string and leaves the rest valid.
    std::string model = object(3, "model", ptr("props", 4) + num("nparts", 1) + ptr("part", 5, 0));
    std::string props = object(4, "property-table", num("nprops", 1) + "<string name=\"prop-name\" index=\"0\">p</string>");
    std::string part = object(5, "part", "<string name=\"name\">P</string>" + num("nscaled", 1) + ptr("scaled", 6, 0));
    std::string size =
        object(6, "scaledpart", "<double name=\"size\">37</double>" + ptr("parent", 5) + num("nlines", 2) +
                                    ptr("line", 7, 0) + ptr("line", 8, 1));
    std::vector<std::string> extra;
    std::string text() const
    {
        std::vector<std::string> all = {model, props, part, size, square_line(7), square_line(8)};
        all.insert(all.end(), extra.begin(), extra.end());
        return document(all);
    }
};

TEST_F(ModelFile, BrokenModelsAreReadWithoutHarm)
{
    struct Case {
        const char *name;
        Doc doc;
        std::vector<std::string> messages;
        // A value of -1 for sizes or lines skips that check, while -1 for props demands that the
        // model has no table. Sizes are counted on the first part and lines on its first size.
        int parts, sizes, lines, props;  // counts expected in the model read
    };
    std::vector<Case> cases;
    // Each lambda has a type of its own, so the parameter is auto. The change is applied to a
    // fresh valid document, which keeps the cases independent.
    auto add = [&](const char *name, auto change, std::vector<std::string> messages, int parts, int sizes, int lines,
                   int props) {
        Case c{name, Doc(), messages, parts, sizes, lines, props};
        change(c.doc);
        cases.push_back(c);
    };
    add("a whole model", [](Doc &) {}, {}, 1, 1, 2, 1);
    add("a part id that names nothing",
        [](Doc &d) { d.model = object(3, "model", ptr("props", 4) + num("nparts", 1) + ptr("part", 99, 0)); },
        {"Error: cannot restore a part in model 3\n"}, 0, -1, -1, 1);
    // The id exists but belongs to another class. It must be refused with the same message as an
    // id that names nothing.
    add("a part pointer to a line",
        [](Doc &d) { d.model = object(3, "model", ptr("props", 4) + num("nparts", 1) + ptr("part", 7, 0)); },
        {"Error: cannot restore a part in model 3\n"}, 0, -1, -1, 1);
    add("a missing part entry",
        [](Doc &d) { d.model = object(3, "model", ptr("props", 4) + num("nparts", 2) + ptr("part", 5, 0)); },
        {"Error: Cannot find a part in model 3 !\n"}, 1, 1, 2, 1);
    // The count is cut to the number of entries present, so the reader neither reserves room for
    // two billion parts nor reports each missing one.
    add("a huge part count",
        [](Doc &d) { d.model = object(3, "model", ptr("props", 4) + num("nparts", 2000000000) + ptr("part", 5, 0)); },
        {"Warning: bad \"nparts\" 2000000000 on model n. 3, 1 read !\n"}, 1, 1, 2, 1);
    // A table pointer to an object of another class leaves props null without a message, unlike a
    // bad part pointer.
    add("props naming a part",
        [](Doc &d) { d.model = object(3, "model", ptr("props", 5) + num("nparts", 1) + ptr("part", 5, 0)); },
        {}, 1, 1, 2, -1);
    add("a missing size entry",
        [](Doc &d) {
            // Two sizes are announced, but the only entry has index 1. The gap at 0 is reported
            // and the size after it is still read.
            d.part = object(5, "part", num("nscaled", 2) + ptr("scaled", 6, 1));
        },
        {"Error: cannot find a scaled-part in part 5 !\n"}, 1, 1, 2, 1);
    add("a size id that names nothing",
        [](Doc &d) { d.part = object(5, "part", num("nscaled", 2) + ptr("scaled", 6, 0) + ptr("scaled", 42, 1)); },
        {"Error: cannot restore a scaledpart in part 5\n"}, 1, 1, 2, 1);
    // The second mention is refused, because a size held twice by a part would be deleted twice
    // with it.
    add("a size listed twice",
        [](Doc &d) { d.part = object(5, "part", num("nscaled", 2) + ptr("scaled", 6, 0) + ptr("scaled", 6, 1)); },
        {"Error: cannot restore a scaledpart in part 5\n"}, 1, 1, 2, 1);
    add("a size count of -5", [](Doc &d) { d.part = object(5, "part", num("nscaled", -5) + ptr("scaled", 6, 0)); },
        {}, 1, 0, -1, 1);
    add("a huge size count",
        [](Doc &d) { d.part = object(5, "part", num("nscaled", 1 << 30) + ptr("scaled", 6, 0)); },
        {"Warning: bad \"nscaled\" 1073741824 on part n. 5, 1 read !\n"}, 1, 1, 2, 1);
    // Parts 5 and 9 both claim size 6, and only one may own it. The expected message stops before
    // the part number, so the number is not checked.
    add("a size that another part owns",
        [](Doc &d) {
            d.model = object(3, "model", ptr("props", 4) + num("nparts", 2) + ptr("part", 5, 0) + ptr("part", 9, 1));
            d.extra.push_back(object(9, "part", num("nscaled", 1) + ptr("scaled", 6, 0)));
        },
        {"Error: cannot restore a scaledpart in part "}, 2, 1, 2, 1);
    add("a missing line entry",
        [](Doc &d) {
            // Entries 0 and 2 exist and 1 does not, so two of the three announced lines are read.
            d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 3) + ptr("line", 7, 0) + ptr("line", 8, 2));
        },
        {"Error: cannot find a polyline in spart 6 !\n"}, 1, 1, 2, 1);
    add("a line id that names nothing",
        [](Doc &d) {
            d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 2) + ptr("line", 7, 0) + ptr("line", 77, 1));
        },
        {"Error: cannot restore a polyline in spart 6\n"}, 1, 1, 1, 1);
    add("a line pointer to the part",
        [](Doc &d) {
            d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 2) + ptr("line", 7, 0) + ptr("line", 5, 1));
        },
        {"Error: cannot restore a polyline in spart 6\n"}, 1, 1, 1, 1);
    add("a line listed twice",
        [](Doc &d) {
            d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 2) + ptr("line", 7, 0) + ptr("line", 7, 1));
        },
        {"Error: cannot restore a polyline in spart 6\n"}, 1, 1, 1, 1);
    add("a huge line count",
        [](Doc &d) {
            d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 999999999) + ptr("line", 7, 0));
        },
        {"Warning: bad \"nlines\" 999999999 on spart n. 6, 1 read !\n"}, 1, 1, 1, 1);
    add("a line without points",
        [](Doc &d) { d.extra.push_back(square_line(10, 0)); d.size = object(6, "scaledpart", ptr("parent", 5) + num("nlines", 3) + ptr("line", 7, 0) + ptr("line", 10, 1) + ptr("line", 8, 2)); },
        {"Warning: Disconnecting a empty line from spart "}, 1, 1, 2, 1);
    // The wrong parent is passed over in silence. The check further down expects the size to point
    // at the part that lists it.
    add("a size whose parent is a line",
        [](Doc &d) { d.size = object(6, "scaledpart", ptr("parent", 7) + num("nlines", 1) + ptr("line", 7, 0)); }, {},
        1, 1, 1, 1);
    add("a missing property name",
        [](Doc &d) {
            // Indexes 2 and 1 are present and 0 is missing, so one message appears and two names
            // are loaded.
            d.props = object(4, "property-table",
                             num("nprops", 3) + "<string name=\"prop-name\" index=\"2\">z</string>" +
                                 "<string name=\"prop-name\" index=\"1\">a</string>");
        },
        {"Error: property not found 0\n"}, 1, 1, 2, 2);
    add("a huge property count with a far index",
        [](Doc &d) {
            // The count is cut to 1, yet the name sits at index 1999999999. It must still be
            // found, so the entry cannot be looked up by counting from 0 alone.
            d.props = object(4, "property-table",
                             num("nprops", 2000000000) + "<string name=\"prop-name\" index=\"1999999999\">z</string>");
        },
        {"Warning: bad \"nprops\" 2000000000 on property-table n. 4, 1 read !\n"}, 1, 1, 2, 1);

    for (size_t k = 0; k < cases.size(); ++k) {
        const Case &c = cases[k];
        SCOPED_TRACE(c.name);
        std::string file = dir_.file("broken" + std::to_string(k) + ".xml");
        {
            // The inner block closes the stream, which flushes the document to disk before it is
            // read.
            std::ofstream out(file);
            out << c.doc.text();
        }
        LogCapture log;
        col_list read_objects(0);
        VModel *model = sample::read_file(file, read_objects);
        ASSERT_NE(model, nullptr);
        std::string text = log.text();
        // Each expected message only has to occur somewhere in the log, so further messages are
        // allowed. A case that lists none demands an empty log.
        for (const std::string &m : c.messages)
            EXPECT_NE(text.find(m), std::string::npos) << "missing: " << m << "log: " << text;
        if (c.messages.empty()) {
            EXPECT_EQ(text, "");
        }
        EXPECT_EQ(model->parts.count, c.parts);
        if (c.props >= 0) {
            ASSERT_NE(model->props, nullptr);
            EXPECT_EQ(static_cast<int>(model->props->names.count), c.props);
        } else {
            EXPECT_EQ(model->props, nullptr);
        }
        if (model->parts.count > 0 && c.sizes >= 0) {
            VPart *part = static_cast<VPart *>(model->parts.first->data);
            // This check must stop the test on failure, because the code below follows the first
            // node of the list.
            ASSERT_EQ(part->scaled.count, c.sizes);
            if (c.sizes > 0 && c.lines >= 0) {
                VScaledPart *size = static_cast<VScaledPart *>(part->scaled.first->data);
                EXPECT_EQ(size->parent, part);
                EXPECT_EQ(size->lines.count, c.lines);
            }
        }
        // Every part deletes what it owns, and nothing is deleted twice.
        col_node *node = model->parts.first;
        // Writing to each size through its part touches the memory before the delete, so a list
        // that still held a freed size would be used here and not just counted.
        for (int i = 0; i < model->parts.count; ++i, node = node->next) {
            VPart *part = static_cast<VPart *>(node->data);
            col_node *s = part->scaled.first;
            for (int j = 0; j < part->scaled.count; ++j, s = s->next)
                static_cast<VScaledPart *>(s->data)->save_flag = 0;
        }
        sample::delete_model(model);
    }
}

}  // namespace
