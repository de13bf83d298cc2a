// The cut list: adding and removing entries, all sizes of a part, the base
// sizes of the size groups, the dialog's text and the export selection.
#include <string>

#include "samples_test_support.h"

using samplestest::SamplesFixture;
using samplestest::rectangle;

namespace {

// Adds, removes and lists entries of the global cut_list and compares them with hand-worked sizes
// and counts. Each test builds its parts with add_part, in places swaps the grading table with
// table(min, max, step), and reads the outcome through entries(), cut_list_text() or the entry
// count. The closing and forgetting test goes on to the placed copies and dxf_export_selection,
// which refer to the same parts, so the order of its steps matters.
class CutList : public SamplesFixture {};

TEST_F(CutList, AddAndRemoveKeepOneEntryPerPartAndSize)
{
    VCAMPart *a = add_part("A", {37, 38});
    // entries is the number of entries expected after the step; first_size and first_count
    // describe entry 0 and are ignored once the list is empty. The steps share one list, so a
    // row's expectation builds on the rows before it.
    struct step {
        bool add;
        double size;
        int entries;
        double first_size;
        int first_count;
    };
    // A size the part lacks means its base size (37); a second add counts
    // up; removes count down and delete at 0; an unlisted pair is a no-op.
    const step steps[] = {
        {true, 40, 1, 37, 1}, {true, 37, 1, 37, 2}, {true, 38, 2, 37, 2}, {false, 37, 2, 37, 1},
        {false, 37, 1, 38, 1}, {false, 37, 1, 38, 1}, {false, 38, 0, 0, 0},
    };
    for (const step &s : steps) {
        if (s.add)
            cut_list->add(a, s.size);
        else
            cut_list->remove(a, s.size);
        auto e = entries();
        ASSERT_EQ(static_cast<int>(e.size()), s.entries) << s.size;
        if (!e.empty()) {
            EXPECT_DOUBLE_EQ(e[0].size, s.first_size);
            EXPECT_EQ(e[0].count, s.first_count);
        }
    }
    // The last step left the list empty, so a count of 0 shows that a null part made no entry.
    cut_list->add(nullptr, 37);
    cut_list->remove(nullptr, 37);
    EXPECT_EQ(cut_list->entries.count, 0);
}

TEST_F(CutList, SizeTypedAsShownFindsThePartsSize)
{
    table(36, 43, 0.1);
    double computed = 36 + 3 * 0.1;  // 36.300000000000004
    VCAMPart *a = add_part("A", {36, computed});
    char typed[32];
    // Prints "36.30", which atof turns into 36.3, one step of a double below the computed size.
    snprintf(typed, sizeof typed, "%5.2lf", computed);
    cut_list->add(a, atof(typed));
    auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    // Exact on purpose: EXPECT_DOUBLE_EQ would also accept the typed 36.3, and the entry must
    // carry the part's own value.
    EXPECT_EQ(e[0].size, computed);
}

TEST_F(CutList, AddAllSizes)
{
    struct row {
        const char *why;
        double min, max, step;
        std::vector<double> sizes;
        std::vector<double> listed;
    };
    // The rows show the fallback: table sizes win, then 0, then -1, and otherwise nothing is
    // listed. In {0, 50} the 50 lies outside the table of 36 to 43, so 0 is listed.
    const row rows[] = {
        {"every table size the part has", 36, 43, 0.7, {36, 36.7, 37.4, 38.1, 38.8, 39.5, 40.2, 40.9, 41.6, 42.3, 43},
         {36, 36.7, 37.4, 38.1, 38.8, 39.5, 40.2, 40.9, 41.6, 42.3, 43}},
        {"only size 0", 36, 43, 1, {0}, {0}},
        {"no table size: size 0", 36, 43, 1, {0, 50}, {0}},
        {"no table size: size -1", 36, 43, 1, {-1, 50}, {-1}},
        {"no table size, no 0, no -1", 36, 43, 1, {50, 51}, {}},
    };
    for (const row &r : rows) {
        cut_list->clear();
        clear_parts();
        table(r.min, r.max, r.step);
        // Sizes as the grading makes them: min + i * step.
        std::vector<double> sizes;
        for (double s : r.sizes) {
            // With 36 and a step of 0.7, 37.4 gives i = 2 and becomes 36 + 2 * 0.7. Sizes outside
            // the table, such as 50 or -1, pass unchanged.
            double i = std::round((s - r.min) / r.step);
            sizes.push_back(s >= r.min && s <= r.max + 1e-9 ? r.min + i * r.step : s);
        }
        add_part("P", sizes);
        cut_list->addAllSizes("P");
        auto e = entries();
        ASSERT_EQ(e.size(), r.listed.size()) << r.why;
        for (size_t i = 0; i < e.size(); ++i) {
            EXPECT_NEAR(e[i].size, r.listed[i], 1e-9) << r.why;
            EXPECT_EQ(e[i].count, 1);
        }
    }
    // The last row lists nothing, so the list is still empty here and an unknown name must leave
    // it so.
    cut_list->addAllSizes("missing");
    EXPECT_EQ(cut_list->entries.count, 0);
}

TEST_F(CutList, AddAllSizesWithoutGlobalTableDoesNothing)
{
    add_part("P", {36, 37});
    delete model->grading_table;
    // The model keeps this pointer; left as it was, it would lead to freed memory.
    model->grading_table = nullptr;
    cut_list->addAllSizes("P");
    EXPECT_EQ(cut_list->entries.count, 0);
}

TEST_F(CutList, RebuildListsTheGroupBasesOnly)
{
    table(36, 40, 1);
    VCAMGrading *t = model->grading_table;
    t->groupSize(37, 36);  // 37 uses 36's measures
    t->groupSize(39, 38);
    add_part("A", {36, 37, 38, 39, 40, -1, 55});
    rebuild_cut_list();
    std::vector<double> got;
    for (auto &e : entries())
        got.push_back(e.size);
    // 37 and 39 drop out because they use another size's measures, and 55 because the table ends
    // at 40. The -1 stays although it is no table size.
    EXPECT_EQ(got, (std::vector<double>{36, 38, 40, -1}));

    // 36.3 of a table from 36 by 0.1 is size 3, its own base.
    cut_list->clear();
    clear_parts();
    table(36, 37, 0.1);
    add_part("B", {36 + 3 * 0.1});
    rebuild_cut_list();
    ASSERT_EQ(cut_list->entries.count, 1);
}

TEST_F(CutList, TextOfAnEmptyListAndSortedEntries)
{
    EXPECT_STREQ(cut_list_text(), "\nTotal: 0 parts (+ mirrored copies)!");
    VCAMPart *b = add_part("B", {37});
    VCAMPart *a = add_part("A", {37, 37.005, 38});
    cut_list->add(b, 37);
    cut_list->add(a, 38);
    // Added before 37 and shown as 37.0 too, so it must stay ahead of 37 after the sorting. B was
    // added first but is listed last.
    cut_list->add(a, 37.005);
    cut_list->add(a, 37);
    cut_list->add(a, 37);
    // Sizes closer than 0.01 compare equal and keep their order.
    EXPECT_STREQ(cut_list_text(), "01 x [37.0 / A]\n02 x [37.0 / A]\n01 x [38.0 / A]\n01 x [37.0 / B]\n"
                                      "\nTotal: 5 parts (+ mirrored copies)!");
    auto e = entries();
    EXPECT_DOUBLE_EQ(e[0].size, 37.005);
    EXPECT_DOUBLE_EQ(e[1].size, 37);
}

TEST_F(CutList, TextOfALongNameIsWhole)
{
    // Long enough to overrun a line buffer of 4096; the search below includes the closing bracket,
    // so a lost tail fails.
    std::string name(5000, 'x');
    VCAMPart *p = add_part(name.c_str(), {37});
    cut_list->add(p, 37);
    std::string text = cut_list_text();
    EXPECT_NE(text.find("[37.0 / " + name + "]\n"), std::string::npos);
}

TEST_F(CutList, ScaledPartsLeaveOutSizesWithoutLines)
{
    VCAMPart *a = add_part("A", {37, 38});
    // The empty third argument makes a part whose size has no lines.
    VCAMPart *empty = add_part("E", {37}, {});
    cut_list->add(a, 38);
    cut_list->add(a, 38);
    cut_list->add(empty, 37);
    cut_list->add(a, 37);
    col_list *parts = cut_list_scaled_parts();
    // Two copies of size 38 give one scaled part, E gives none, and the list's order is kept, with
    // 38 before 37.
    ASSERT_EQ(parts->count, 2);
    EXPECT_EQ(static_cast<VScaledPart *>(parts->first->data)->size, 38);
    EXPECT_EQ(static_cast<VScaledPart *>(parts->first->next->data), a->base_spart);
}

TEST_F(CutList, ClosingAndDeletingLeaveNoPointerBehind)
{
    VCAMPart *a = add_part("A", {37});
    VCAMPart *b = add_part("B", {37});
    cut_list->add(a, 37);
    cut_list->add(b, 37);
    cut_list->makeCopies(false);
    close_cut_list();
    EXPECT_EQ(cut_list, nullptr);
    ASSERT_EQ(dxf_export_selection.count, 2);

    // A part taken out of the model (as deleting does) leaves the
    // selection on use.
    model->cam_parts.remove(b);
    // The part sits in two lists of the model and must leave both before it is deleted.
    model->model->parts.remove(b->part);
    EXPECT_EQ(checked_dxf_export_selection(model).count, 1);
    delete b;

    // The base-size export reuses the list for the model it is given.
    cut_list = new VCutList(nullptr);
    // The list was made without a model, so this call has to set it. A is the one part left, hence
    // one selected size.
    make_base_size_cut_list(model);
    EXPECT_EQ(cut_list->model, model);
    EXPECT_EQ(dxf_export_selection.count, 1);

    // A part forgotten goes from the list, its copies and the selection.
    cut_list->makeCopies(false);
    EXPECT_EQ(cut_list->to_place.count, 1);
    cut_list_forget_part(a);
    EXPECT_EQ(cut_list->entries.count, 0);
    EXPECT_EQ(cut_list->to_place.count, 0);
    EXPECT_EQ(dxf_export_selection.count, 0);
}

TEST_F(CutList, FindPartComparesNamesExactly)
{
    VCAMPart *a = add_part("Vamp", {37});
    VCAMPart *unnamed = add_part(nullptr, {37});
    EXPECT_EQ(cut_list->findPart("Vamp"), a);
    EXPECT_EQ(cut_list->findPart("vamp"), nullptr);
    // A part without a name is found by the empty string.
    EXPECT_EQ(cut_list->findPart(""), unnamed);
    cut_list->model = nullptr;
    EXPECT_EQ(cut_list->findPart("Vamp"), nullptr);
}

}  // namespace
