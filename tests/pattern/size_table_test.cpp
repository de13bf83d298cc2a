// Size tables: the default table, size lookup with fractional steps,
// generation, the base size, groups and the editing refusals, the stored
// form and broken tables.
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <string>
#include <vector>

#include "prefs.h"
#include "shell_stub.h"
#include "size_table.h"
#include "storable_io.h"
#include "test_support.h"

namespace {

// A table generated from a range and the default measures.
struct Table {
    VCAMGrading t;
    Table(double min, double base, double max, double step)
    {
        t.min = min;
        t.base = base;
        t.max = max;
        t.step = step;
        // An EXPECT is used because an ASSERT returns from the function, which gtest does not
        // support in a constructor. The base has to be one of the sizes, or the generation is
        // refused.
        EXPECT_TRUE(t.generateSizes());
    }
};

TEST(SizeTable, DefaultTableFromThePreferences)
{
    VCAMGrading t;
    EXPECT_EQ(t.n_sizes, 0);
    EXPECT_EQ(t.name, nullptr);
    EXPECT_EQ(t.min, prefs->grading_min);
    EXPECT_EQ(t.base, 37);
    ASSERT_TRUE(t.generateSizes());
    // The sizes run from 28 to 46 in steps of 1, which makes 19 rows, with base 37 in row 37 - 28
    // = 9.
    ASSERT_EQ(t.n_sizes, 19);
    EXPECT_EQ(t.base_index, 9);
    // The measures grow in equal steps away from the base. Size 28 is nine rows below 37, so 360 -
    // 9 * 6.66 = 300.06, and size 46 mirrors it with 419.94. The toe line changes by 2.5 per row:
    // 120 - 9 * 2.5 = 97.5.
    EXPECT_NEAR(t.last_lengths[0], 300.06, 1e-9);
    EXPECT_NEAR(t.last_lengths[18], 419.94, 1e-9);
    EXPECT_NEAR(t.last_lengths[9], 360, 1e-12);
    EXPECT_NEAR(t.toe_line_lengths[0], 97.5, 1e-9);
    EXPECT_NEAR(t.toe_line_lengths[18], 142.5, 1e-9);
    for (int i = 0; i < 19; ++i) {
        // A new table has no joined sizes: each row names itself as its group.
        EXPECT_EQ(t.groups[i], i);
        EXPECT_EQ(t.sizeIndex(28 + i), i);
    }
    // Outside the table there is no rounding to the nearest end, not even for a hundredth of a
    // size.
    EXPECT_EQ(t.sizeIndex(27.99), -1);
    EXPECT_EQ(t.sizeIndex(46.01), -1);
    EXPECT_EQ(t.sizeIndex(36.7), 8) << "a size between two rows takes the lower one";
}

TEST(SizeTable, FractionalStepsFindTheirOwnRow)
{
    // A range, its step and the sizes it has to contain. The position of a size in the list is the
    // row it must be found in.
    struct Case {
        double min, max, step;
        std::vector<double> sizes;  // the table's sizes as a user types them
    };
    // Steps such as 0.3, 0.1 and 0.7 have no exact binary form. (5.1 - 3) / 0.7 comes out just
    // below 3, and cutting off the fraction would give row 2 instead of 3. The steps 0.5 and 2 are
    // exact and serve as a comparison.
    const Case cases[] = {
        {36, 39, 0.3, {36, 36.3, 36.6, 36.9, 37.2, 37.5, 37.8, 38.1, 38.4, 38.7, 39}},
        {20, 22, 0.1, {20, 20.1, 20.2, 20.3, 20.4, 20.5, 20.6, 20.7, 20.8, 20.9, 21, 21.1, 21.2, 21.3, 21.4, 21.5,
                       21.6, 21.7, 21.8, 21.9, 22}},
        {3, 5.1, 0.7, {3, 3.7, 4.4, 5.1}},
        {36, 40, 0.5, {36, 36.5, 37, 37.5, 38, 38.5, 39, 39.5, 40}},
        {30, 46, 2, {30, 32, 34, 36, 38, 40, 42, 44, 46}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        Table table(c.min, c.min, c.max, c.step);
        ASSERT_EQ(table.t.n_sizes, static_cast<int>(c.sizes.size())) << "the last size belongs to the table";
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            EXPECT_EQ(table.t.sizeIndex(c.sizes[i]), static_cast<int>(i)) << c.sizes[i];
            // Half a step above still takes the lower row.
            if (i + 1 < c.sizes.size()) {
                EXPECT_EQ(table.t.sizeIndex(c.sizes[i] + c.step / 2), static_cast<int>(i));
            }
        }
        // The base size and the measures follow the same rule.
        double last = c.sizes[c.sizes.size() - 2];
        // The size before the largest one is used, for example 38.7 in row 9 of the table with
        // step 0.3. It must be found as the new base and for its measures alike.
        EXPECT_TRUE(table.t.setBaseSize(last));
        EXPECT_EQ(table.t.base_index, static_cast<int>(c.sizes.size()) - 2);
        EXPECT_EQ(table.t.lastLength(last), table.t.last_lengths[c.sizes.size() - 2]);
    }
}

TEST(SizeTable, Generation)
{
    {
        SCOPED_TRACE("a base within the rounding tolerance of a size takes its row");
        // (37 - 36) / 0.5 gives row 2. A deviation of 1e-9 on either side of 37 must not move the
        // base to another row or cause a refusal.
        Table table(36, 37 + 1e-9, 40, 0.5);
        EXPECT_EQ(table.t.n_sizes, 9);
        EXPECT_EQ(table.t.base_index, 2);
        Table below(36, 37 - 1e-9, 40, 0.5);
        EXPECT_EQ(below.t.base_index, 2);
    }
    {
        SCOPED_TRACE("same count keeps groups, a new count resets them");
        Table table(28, 37, 46, 1);
        VCAMGrading &t = table.t;
        // Changes one group by hand to see whether it survives. Generating again with 19 sizes
        // keeps it, while max 47 makes 20 sizes and each row becomes its own group again.
        t.groups[3] = 4;
        ASSERT_TRUE(t.generateSizes());
        EXPECT_EQ(t.groups[3], 4);
        t.max = 47;
        ASSERT_TRUE(t.generateSizes());
        EXPECT_EQ(t.n_sizes, 20);
        EXPECT_EQ(t.groups[3], 3);
    }
    {
        SCOPED_TRACE("an increment that makes the smallest size <= 0");
        Table table(28, 37, 46, 1);
        VCAMGrading &t = table.t;
        std::vector<double> before(t.last_lengths, t.last_lengths + t.n_sizes);
        // Size 28 is nine rows below the base, so its last length would be 360 - 9 * 50 = -90. The
        // refusal has to come before the arrays are touched, because the old lengths must still be
        // there.
        t.last_length_incr = 50;
        EXPECT_FALSE(t.generateSizes());
        EXPECT_EQ(std::vector<double>(t.last_lengths, t.last_lengths + t.n_sizes), before);
    }
    // The settings of a table that cannot be generated. The cases use 360 and 120 as good base
    // measures, so a case with these two fails because of its range, base or step alone.
    struct Bad {
        const char *name;
        double min, base, max, step, last, toe;
    };
    const Bad bad[] = {
        {"base below the range", 28, 26, 46, 1, 360, 120},
        {"base one step below the range", 36, 35, 40, 1, 360, 120},
        {"base a fraction of a step below the range", 36, 35.5, 40, 1, 360, 120},
        {"base a tenth below the range of step 0.5", 36, 35.9, 40, 0.5, 360, 120},
        {"base above the range", 28, 47, 46, 1, 360, 120},
        {"base between two sizes", 36, 37.2, 40, 0.5, 360, 120},
        {"base half a step off", 36, 40.5, 44, 1, 360, 120},
        {"base a thousandth off a size", 36, 40.001, 44, 1, 360, 120},
        {"no base last length", 28, 37, 46, 1, 0, 120},
        {"negative toe length", 28, 37, 46, 1, 360, -1},
        {"step 0", 28, 37, 46, 0, 360, 120},
        {"negative step", 28, 37, 46, -1, 360, 120},
        {"step 1e-9", 28, 37, 46, 1e-9, 360, 120},
        {"step NaN", 28, 37, 46, NAN, 360, 120},
        {"infinite max", 28, 37, INFINITY, 1, 360, 120},
        {"NaN base", 28, NAN, 46, 1, 360, 120},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        LogCapture log;
        VCAMGrading t;
        t.min = b.min;
        t.base = b.base;
        t.max = b.max;
        t.step = b.step;
        // The measures are set on the fields after construction, replacing those the new table
        // started with.
        t.base_last_length = b.last;
        t.base_toe_line_length = b.toe;
        EXPECT_FALSE(t.generateSizes());
        EXPECT_EQ(t.n_sizes, 0);
        // A refused new table has no rows, so lookups answer -1 and a base size cannot be set,
        // even for 37, which many of these ranges contain.
        EXPECT_EQ(t.sizeIndex(37), -1);
        EXPECT_FALSE(t.setBaseSize(37));
    }
}

TEST(SizeTable, BaseIndexRoundsToTheNearestStepWithinTheTolerance)
{
    struct Case {
        double min, base, step;
        int index;
    };
    // Results within a small tolerance of a whole row take that row, others are rounded down: 38.6
    // gives 2, and 35.999 gives -1, not 0. Bases below the range give negative rows, such as (20 -
    // 28) / 2 = -4. A step of 0 or NaN gives 0 instead of a division result.
    const Case cases[] = {
        {36, 36 - 1e-9, 1, 0},  {36, 38 - 1e-9, 1, 2}, {36, 38 + 1e-9, 1, 2}, {36, 38.6, 1, 2},
        {36, 36.9, 0.3, 3},     {36, 35, 1, -1},       {36, 35.5, 1, -1},     {36, 35.999, 1, -1},
        {28, 20, 2, -4},        {36, 37, 0, 0},        {36, 37, NAN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "min " << c.min << " base " << c.base << " step " << c.step);
        EXPECT_EQ(size_index_in_range(c.base, c.min, c.step), c.index);
    }
    // A base one step below the smallest size used to take index 0: size 35
    // got the measures of 36 and 36 went missing.
    VCAMGrading t;
    t.min = 36;
    t.base = 35;
    t.max = 40;
    t.step = 1;
    EXPECT_FALSE(t.generateSizes());
    EXPECT_LT(t.base_index, 0);
}

TEST(SizeTable, BaseSize)
{
    Table table(28, 37, 46, 1);
    VCAMGrading &t = table.t;
    // 40.6 takes the lower size 40 in row 12. The stored base becomes 40 itself, not the number
    // that was asked for.
    EXPECT_TRUE(t.setBaseSize(40.6));
    EXPECT_EQ(t.base, 40);
    EXPECT_EQ(t.base_index, 12);
    // The base measures move with the base size to those of row 12, so they keep describing the
    // size that base names.
    EXPECT_EQ(t.base_last_length, t.last_lengths[12]);
    EXPECT_EQ(t.base_toe_line_length, t.toe_line_lengths[12]);
    // A refusal leaves the base as it was, as the check for 40 below confirms.
    EXPECT_FALSE(t.setBaseSize(27));
    EXPECT_FALSE(t.setBaseSize(46.5));
    EXPECT_EQ(t.base, 40);
    VCAMGrading empty;
    EXPECT_FALSE(empty.setBaseSize(37));
}

// The sizes of a table whose size index i uses group groups[i], as size
// numbers.
std::vector<double> group_sizes(const VCAMGrading &t, double from, double to)
{
    std::vector<double> out;
    // Both limits have to lie inside the table: sizeIndex gives -1 for other sizes, which would
    // read before the start of groups. The walk goes in whole sizes, whatever the step of the
    // table.
    for (double s = from; s <= to; s += 1)
        out.push_back(t.groups[t.sizeIndex(s)] * t.step + t.min);
    return out;
}

TEST(SizeTable, EditingRefusals)
{
    // One call of editSize on a fresh table from 28 to 46 with base 37, with the expected result
    // and message.
    struct Case {
        const char *name;
        double size;
        double ref;                    // lengths are those of this size plus the deltas ...
        double last_delta, toe_delta;  // ... or, for ref NaN, the deltas themselves
        int join;
        bool ok;
        const char *message;
    };
    // Some cases break several rules at once and so fix the order of the checks: the base size is
    // refused before its negative lengths are looked at. Lengths may equal those of the neighbour
    // but not pass them. Joining 28 downwards or 46 upwards has no partner, so the edit succeeds
    // and no group changes.
    const Case cases[] = {
        {"the base size, even with bad lengths", 37, NAN, -5, -5, 0, false, "Cannot change base size measures !"},
        {"below the range", 27, NAN, 300, 100, 0, false, "Size out of grading range !"},
        {"above the range", 46.5, NAN, 500, 150, 0, false, "Size out of grading range !"},
        {"zero last length", 36, NAN, 0, 100, 0, false, "Cannot use negative values !"},
        {"negative toe length", 38, NAN, 370, -1, 0, false, "Cannot use negative values !"},
        {"below base, equal to the next size", 36, 37, 0, 0, 0, true, ""},
        {"below base, 0.01 above the next size", 36, 37, 0.01, 0, 0, false, "Size is bigger than the next number !"},
        {"below base, toe above the next size", 36, 37, 0, 0.1, 0, false, "Size is bigger than the next number !"},
        {"below base, next to the smallest", 28, 28, -1, -1, 0, true, ""},
        {"above base, below the previous size", 38, 37, -0.01, 0, 0, false, "Size is smaller than the previous number !"},
        {"above base, equal to the previous size", 38, 37, 0, 0, 0, true, ""},
        {"the largest size, grown", 46, 46, 10, 10, 0, true, ""},
        {"the smallest size joined with the previous one", 28, 28, -1, -1, -1, true, ""},
        {"the largest size joined with the next one", 46, 46, 1, 1, +1, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own table, because an accepted edit changes the lengths that later
        // cases would compare with.
        Table table(28, 37, 46, 1);
        VCAMGrading &t = table.t;
        std::vector<int> groups_before(t.groups, t.groups + t.n_sizes);
        double last = c.last_delta, toe = c.toe_delta;
        // With a reference size the deltas are added to its lengths. Size 36 with reference 37 and
        // 0.01 asks for 360.01, just above the 360 of size 37.
        if (!std::isnan(c.ref)) {
            last += t.lastLength(c.ref);
            toe += t.toeLineLength(c.ref);
        }
        // The message count is taken before the call, so the test sees whether exactly one message
        // was shown, or none, and is not misled by messages of earlier cases.
        int messages = shell_stub_message_count;
        EXPECT_EQ(t.editSize(c.size, last, toe, c.join), c.ok);
        if (c.ok) {
            int k = t.sizeIndex(c.size);
            EXPECT_EQ(shell_stub_message_count, messages);
            EXPECT_EQ(t.last_lengths[k], last);
            EXPECT_EQ(t.toe_line_lengths[k], toe);
            // The accepted cases have no join, or a join that points out of the table, so the
            // groups must stay as they were.
            EXPECT_EQ(std::vector<int>(t.groups, t.groups + t.n_sizes), groups_before);
        } else {
            EXPECT_EQ(shell_stub_message_count, messages + 1);
            EXPECT_EQ(shell_stub_last_message, c.message);
            EXPECT_EQ(shell_stub_last_message_info, 0) << "the stop icon";
        }
    }
}

TEST(SizeTable, Groups)
{
    {
        SCOPED_TRACE("a cyclic join is refused, the typed lengths stay");
        Table table(28, 37, 46, 1);
        VCAMGrading &t = table.t;
        // Joins 38 in row 10 with the next size by giving it group 11. The lengths are passed back
        // unchanged, so only the group changes.
        EXPECT_TRUE(t.editSize(38, t.last_lengths[10], t.toe_line_lengths[10], +1));
        EXPECT_EQ(t.groups[10], 11);
        double last = t.last_lengths[11] + 1, toe = t.toe_line_lengths[11] + 1;
        // Joining 39 with the previous size would send row 11 to row 10, which already points to
        // row 11, and make a loop. The lengths are stored before this is noticed, so a false
        // result does not mean that nothing changed.
        EXPECT_FALSE(t.editSize(39, last, toe, -1));
        EXPECT_EQ(shell_stub_last_message, "Invalid Ciclic grouping dectected !");
        EXPECT_EQ(t.last_lengths[11], last);
        EXPECT_EQ(t.toe_line_lengths[11], toe);
        EXPECT_EQ(t.groups[11], 11);
        EXPECT_EQ(t.groups[10], 11);
    }
    {
        SCOPED_TRACE("freeing a size cuts its run");
        // The base is 30 here because 36 to 39 are edited below, and the base size refuses any
        // edit.
        Table table(28, 30, 46, 1);
        VCAMGrading &t = table.t;
        // The sizes are joined from the top down. Once 39 belongs to 40, joining 38 with 39 also
        // leads to 40, so the whole run ends up in one group.
        for (double s : {39.0, 38.0, 37.0, 36.0}) {
            int k = t.sizeIndex(s);
            ASSERT_TRUE(t.editSize(s, t.last_lengths[k], t.toe_line_lengths[k], +1)) << s;
        }
        EXPECT_EQ(group_sizes(t, 36, 40), (std::vector<double>{40, 40, 40, 40, 40}));
        int k = t.sizeIndex(38);
        // Join 0 gives 38 its own group again. The sizes 36 and 37 reached 40 through 38 and now
        // stop at 38, while 39 stays with 40.
        ASSERT_TRUE(t.editSize(38, t.last_lengths[k], t.toe_line_lengths[k], 0));
        EXPECT_EQ(group_sizes(t, 35, 41), (std::vector<double>{35, 38, 38, 38, 40, 40, 41}));
    }
    {
        SCOPED_TRACE("groupSize with sizes outside the table changes nothing");
        Table table(28, 37, 46, 1);
        VCAMGrading &t = table.t;
        std::vector<int> before(t.groups, t.groups + t.n_sizes);
        // Each of these two calls has one size outside the table, first the lower one and then the
        // upper one. Without a check, the -1 of sizeIndex would be used as a row.
        t.groupSize(27, 30);
        t.groupSize(30, 47);
        EXPECT_EQ(std::vector<int>(t.groups, t.groups + t.n_sizes), before);
        // With both sizes inside, 30 in row 2 takes the group of 31 in row 3.
        t.groupSize(30, 31);
        EXPECT_EQ(t.groups[2], 3);
    }
    {
        SCOPED_TRACE("joins on a table of step 0.3");
        Table table(36, 36, 39, 0.3);
        VCAMGrading &t = table.t;
        // 38.4 is row 8, as (38.4 - 36) / 0.3 is 8 apart from rounding. A row found one too low
        // would join the wrong pair, and the loop check below would miss it.
        EXPECT_TRUE(t.editSize(38.4, t.last_lengths[8], t.toe_line_lengths[8], +1));
        EXPECT_EQ(t.groups[8], 9);
        EXPECT_FALSE(t.editSize(38.7, t.last_lengths[9], t.toe_line_lengths[9], -1));
        EXPECT_EQ(shell_stub_last_message, "Invalid Ciclic grouping dectected !");
    }
}

TEST(SizeTable, Synchronize)
{
    Table main_table(28, 37, 46, 1);
    VCAMGrading local;
    local.min = 30;
    local.max = 40;
    local.base = 35;
    local.base_last_length = 200;
    local.base_toe_line_length = 50;
    local.last_length_incr = 3;
    local.toe_line_incr = 1;
    ASSERT_TRUE(local.generateSizes());
    LogCapture log;
    // The local table takes over the range and the base position of the main one but keeps its own
    // base measures and increments.
    local.synchornize(&main_table.t);
    EXPECT_EQ(local.min, 28);
    EXPECT_EQ(local.max, 46);
    EXPECT_EQ(local.n_sizes, 19);
    EXPECT_EQ(local.base_index, 9);
    EXPECT_EQ(local.base_last_length, 200);
    // Row 10 is one above the base, so 200 + 3 = 203 shows that the lengths were calculated again
    // from the local values.
    EXPECT_EQ(local.last_lengths[10], 203);
    EXPECT_NE(log.text().find("VCAMGrading::synchornize Not yet WELL implemented.\n"), std::string::npos);
    std::string before = log.text();
    // The ranges now agree, so a second call must return without logging the message again.
    local.synchornize(&main_table.t);
    EXPECT_EQ(log.text(), before) << "nothing to do on the same range";
}

TEST(SizeTable, StoredFormRoundTrip)
{
    TempFolder dir;
    Table table(36, 37, 40, 0.5);
    VCAMGrading &t = table.t;
    t.name = strdup("Toe cap");
    t.gradingsystem = 1;
    // Joins 39.5 in row 7 with 40 in row 8, so that at least one stored group differs from its own
    // row number.
    ASSERT_TRUE(t.editSize(39.5, t.last_lengths[7], t.toe_line_lengths[7], +1));
    std::string file = dir.file("table.gtbl");
    {
        // The writer lives only in this block, so it is destroyed before the file is opened for
        // reading.
        storable_libxml_file out(file.c_str());
        ASSERT_EQ(out.writeOne(&t), 1);
    }
    storable_libxml_file in(file.c_str());
    ASSERT_EQ(in.read(1), 1);
    ASSERT_EQ(in.objects_read.count, 1);
    // The list stores plain void pointers, so the data is first cast to storable and only then
    // checked for its real type. The test takes over the object and deletes it at the end.
    VCAMGrading *r = dynamic_cast<VCAMGrading *>(static_cast<storable *>(in.objects_read.first->data));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "Toe cap");
    EXPECT_EQ(r->gradingsystem, 1);
    EXPECT_EQ(r->min, 36);
    EXPECT_EQ(r->max, 40);
    EXPECT_EQ(r->step, 0.5);
    EXPECT_EQ(r->base, 37);
    EXPECT_EQ(r->base_index, 2);
    ASSERT_EQ(r->n_sizes, t.n_sizes);
    for (int i = 0; i < t.n_sizes; ++i) {
        // The lengths are compared exactly, so the text form has to carry enough digits to bring
        // back the same double.
        EXPECT_EQ(r->last_lengths[i], t.last_lengths[i]);
        EXPECT_EQ(r->toe_line_lengths[i], t.toe_line_lengths[i]);
        EXPECT_EQ(r->groups[i], t.groups[i]);
    }
    EXPECT_EQ(r->groups[7], 8);
    delete r;
}

// Attribute lists of a table as they come from a file.
storable_attr_list *good_table_attributes()
{
    // The table is gone when this returns, while the list lives on. The caller has to delete it.
    Table table(28, 37, 46, 1);
    return table.t.save();
}

void set_attr(storable_attr_list *list, const char *name, const char *value, int index = -1)
{
    // Replaces the value of an existing key or adds the key when it is not there. Index -1 stands
    // for a key without an index.
    storable_attr *a = list->find(name, index);
    if (a) {
        a->setValue(value);
    } else {
        list->add(name, value, "double", index);
    }
}

// The size keys of an attribute list in order, as "name#index=value".
std::vector<std::string> size_keys(storable_attr_list *list)
{
    // Keeps only the size count and the three arrays, as text, so that two lists can be compared
    // even after one of them is deleted.
    std::vector<std::string> out;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        const storable_attr *a = static_cast<const storable_attr *>(node->data);
        std::string name = a->name;
        if (name == "n_sizes" || name == "last_lengths" || name == "toe_line_lengths" || name == "groups")
            out.push_back(name + "#" + std::to_string(a->index) + "=" + a->value);
    }
    return out;
}

TEST(SizeTable, RefusedTableKeepsItsStoredSizesThroughSaveAndRead)
{
    TempFolder dir;
    storable_attr_list *list = good_table_attributes();
    // One negative group is enough to have the whole table refused, although the other values are
    // good.
    set_attr(list, "groups", "-1", 0);
    const std::vector<std::string> stored = size_keys(list);
    // One size count and three arrays of 19 entries make 58 keys.
    ASSERT_EQ(stored.size(), 1u + 3 * 19);
    VCAMGrading t;
    {
        LogCapture log;
        t.load(list);
    }
    // The list is deleted before the table is saved, so the table must hold its own copy of the
    // refused values.
    delete list;
    ASSERT_EQ(t.n_sizes, 0);
    std::string file = dir.file("refused.gtbl");
    {
        storable_libxml_file out(file.c_str());
        ASSERT_EQ(out.writeOne(&t), 1);
    }
    LogCapture log;
    storable_libxml_file in(file.c_str());
    ASSERT_EQ(in.read(1), 1);
    ASSERT_EQ(in.objects_read.count, 1);
    VCAMGrading *r = dynamic_cast<VCAMGrading *>(static_cast<storable *>(in.objects_read.first->data));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->n_sizes, 0) << "still refused after the round trip";
    EXPECT_NE(log.text().find("refused (group outside the table)"), std::string::npos) << log.text();
    // The saved list belongs to the caller. The temporary unique_ptr keeps it alive until
    // size_keys has copied the texts, and then deletes it.
    EXPECT_EQ(size_keys(std::unique_ptr<storable_attr_list>(r->save()).get()), stored);
    // Sizes made anew replace what was kept.
    ASSERT_TRUE(r->generateSizes());
    std::vector<std::string> fresh = size_keys(std::unique_ptr<storable_attr_list>(r->save()).get());
    EXPECT_EQ(fresh.size(), stored.size());
    EXPECT_EQ(fresh.back(), "groups#18=18");
    delete r;
}

TEST(SizeTable, BrokenTablesAreRefused)
{
    // Changes to a good list that make it unusable, and the reason that the log must give.
    struct Case {
        const char *name;
        std::vector<std::pair<std::string, std::string>> changes;  // "key" or "key#index" -> value
        const char *reason;
    };
    // The base cases are refused by position: 60 would be row 32 and 20 would be row -8 of a table
    // with rows 0 to 18. With 25 sizes but only 19 stored entries, the missing lengths do not
    // count as above 0, so the refusal names the lengths.
    const Case cases[] = {
        {"step 0", {{"step", "0"}}, "bad size step or range"},
        {"negative step", {{"step", "-1"}}, "bad size step or range"},
        {"step not a number", {{"step", "nan"}}, "bad size step or range"},
        {"infinite max", {{"max", "inf"}}, "bad size step or range"},
        {"huge size count", {{"n_sizes", "2000000000"}}, "bad size count"},
        {"negative size count", {{"n_sizes", "-3"}}, "bad size count"},
        {"base index past the table", {{"base", "60"}}, "base size outside the table"},
        {"base index below the table", {{"base", "20"}}, "base size outside the table"},
        {"group past the table", {{"groups#4", "19"}}, "group outside the table"},
        {"negative group", {{"groups#0", "-1"}}, "group outside the table"},
        {"zero last length", {{"last_lengths#18", "0"}}, "length not above 0"},
        {"negative toe length", {{"toe_line_lengths#2", "-4"}}, "length not above 0"},
        {"more sizes than entries", {{"n_sizes", "25"}}, "length not above 0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storable_attr_list *list = good_table_attributes();
        for (const auto &change : c.changes) {
            // Splits a key such as "groups#4" into the name "groups" and index 4. Without a "#"
            // the index stays -1.
            std::string key = change.first;
            int index = -1;
            size_t hash = key.find('#');
            if (hash != std::string::npos) {
                index = std::stoi(key.substr(hash + 1));
                key = key.substr(0, hash);
            }
            set_attr(list, key.c_str(), change.second.c_str(), index);
        }
        LogCapture log;
        VCAMGrading t;
        // Puts the cursor back to the head of the list, wherever the changes above have left it.
        list->cursor = list->first;
        t.load(list);
        // Refused, but the next save writes the stored sizes back as read.
        EXPECT_EQ(size_keys(list), size_keys(std::unique_ptr<storable_attr_list>(t.save()).get()));
        delete list;
        EXPECT_EQ(t.n_sizes, 0);
        EXPECT_EQ(t.last_lengths, nullptr);
        EXPECT_EQ(t.groups, nullptr);
        EXPECT_NE(log.text().find(std::string("refused (") + c.reason + ")"), std::string::npos) << log.text();
        // Nothing reads past the arrays or divides by zero afterwards.
        EXPECT_EQ(t.sizeIndex(37), -1);
        EXPECT_EQ(t.lastLength(37), -1);
        EXPECT_FALSE(t.setBaseSize(37));
        // The results of these calls are not checked. They go through the joining and editing
        // paths with sizes at, next to and inside the stored range, and must simply return on a
        // table without arrays.
        t.groupSize(36, 37);
        t.editSize(36, 300, 100, 1);
        t.editSize(t.base + 1, 400, 140, 0);
        t.editSize(t.min, 400, 140, -1);
    }
    {
        SCOPED_TRACE("the good table reads back whole");
        storable_attr_list *list = good_table_attributes();
        LogCapture log;
        VCAMGrading t;
        t.load(list);
        delete list;
        EXPECT_EQ(t.n_sizes, 19);
        // A table that is accepted must not log anything, so the messages checked above come only
        // from the changes made there.
        EXPECT_EQ(log.text(), "");
    }
}

}  // namespace
