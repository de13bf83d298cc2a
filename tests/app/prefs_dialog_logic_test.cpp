// What the Preferences dialog computes without its widgets: the values it
// shows and stores (units, untouched inputs, the server URL, the digitizer
// device), the grading-code symbol rows and their preview, and the
// material-type list rules.
#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform.h"
#include "prefs.h"
#include "prefs_dialog_logic.h"
#include "storable.h"

namespace {

// Every saved key of the object as "key[index][subindex]" -> value text.
std::map<std::string, std::string> saved_keys(VPrefs &p)
{
    std::map<std::string, std::string> keys;
    // The list returned by save belongs to the caller. Its values are copied into strings here, so
    // the map outlives the delete below.
    storable_attr_list *list = p.save();
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        auto *a = static_cast<storable_attr *>(node->data);
        // Both indices go into the key, or the elements of an array would overwrite one another:
        // cut_tool_compensation has several under one name.
        keys[std::string(a->name) + "[" + std::to_string(a->index) + "][" + std::to_string(a->subindex) + "]"] =
            a->value;
    }
    delete list;
    return keys;
}

// ---------------------------------------------------------------- the table

TEST(PrefsDialogTable, EveryWidgetShowsOneKeyAndLengthsAreTheLengthKeys)
{
    std::map<std::string, int> widgets;
    int lengths = 0;
    for (const prefs_field &f : prefs_dialog_fields()) {
        // The count is raised before the comparison, so a widget listed twice reaches 2 and fails
        // under its own name.
        EXPECT_EQ(++widgets[f.widget], 1) << f.widget;
        lengths += f.kind == FIELD_LENGTH;
    }
    // grid, line, pick, close, filter, vectorizer, 4 printer, strip, 2 breaks,
    // 8 scanner, 6 page and 2 reinforcement, 3 grading code.
    EXPECT_EQ(lengths, 32);
    // The units come last, so that every length is stored in the unit it
    // was shown in.
    const auto &fields = prefs_dialog_fields();
    // Stops the test before size() - 3 could wrap round to a huge unsigned index.
    ASSERT_GE(fields.size(), 3u);
    EXPECT_EQ(fields[fields.size() - 3].kind, FIELD_LENGTH_UNIT);
}

// ---------------------------------------------------------------- applying

class PrefsApply : public ::testing::Test {
protected:
    VPrefs p;
    // Apply as the dialog does it: the inputs were filled from `p`, then the
    // user changed `edits` (widget -> shown text and number).
    prefs_apply_result apply(const std::map<std::string, prefs_shown> &edits)
    {
        prefs_form filled = prefs_to_form(p);
        // A spin button shows its number as text; the form of the stored
        // values has no text for numbers, so give them one.
        for (auto &entry : filled)
            if (entry.second.text.empty())
                entry.second.text = std::to_string(entry.second.number);
        // Starts as an exact copy, so after the edits the two forms differ only at the widgets
        // named in `edits`.
        prefs_form now = filled;
        for (const auto &e : edits)
            now[e.first] = e.second;
        // The last argument is the unit in force before applying, the one `filled` was computed
        // in; a unit edit in `now` must not alter how lengths typed with it are read.
        return apply_prefs_form(p, filled, now, p.length_units);
    }
    // The added word makes the text differ from the filled one even when the number is the stored
    // one: typed(3) gives "3.000000 typed" against "3.000000".
    static prefs_shown typed(double number)
    {
        prefs_shown s;
        s.number = number;
        s.text = std::to_string(number) + " typed";
        return s;
    }
    static prefs_shown text(const char *t)
    {
        prefs_shown s;
        s.text = t;
        return s;
    }
};

// A length is shown divided by the unit, 0.2 / 10 = 0.02, and stored multiplied by it, 0.03 * 10 =
// 0.3.
TEST_F(PrefsApply, CentimetresShowATenthAndStoreMillimetres)
{
    p.length_units = 10;
    p.grid_snap = 0.2;
    prefs_form shown = prefs_to_form(p);
    EXPECT_DOUBLE_EQ(shown["grid_snap_spinbutton"].number, 0.02);
    EXPECT_EQ(shown["length_units_entry"].text, "cm");

    // With no edits the comparison is exact: the stored 0.2 must stay itself instead of drifting
    // through the shown 0.02.
    apply({});
    EXPECT_EQ(p.grid_snap, 0.2);

    apply({{"grid_snap_spinbutton", typed(0.03)}});
    EXPECT_DOUBLE_EQ(p.grid_snap, 0.3);
}

TEST_F(PrefsApply, UntouchedInputsKeepEveryStoredValueExactly)
{
    // Values a spin button would clamp (range in display units) or round
    // (its digits), in inches.
    p.length_units = 25.4;
    p.max_nesting_strip = 1500 * 25.4;
    p.grid_snap = 0.123456789;
    p.drawing_tool = 9;
    p.entry_point_mode = 7;
    p.cut_tool_compensation[3] = 12.345678;
    p.digitizer_device = "/dev/ttyS7";
    auto before = saved_keys(p);
    prefs_apply_result r = apply({});
    EXPECT_EQ(saved_keys(p), before);
    // The map holds texts, which could round the value alike before and after; this compares the
    // double itself.
    EXPECT_EQ(p.grid_snap, 0.123456789);
    EXPECT_FALSE(r.server_changed);
    EXPECT_FALSE(r.units_changed);
}

TEST_F(PrefsApply, UnitChangeStoresLengthsInTheUnitTheyWereTypedIn)
{
    p.grid_snap = 0.2;
    p.page_width = 297;
    p.cut_tool_compensation[1] = 0.5;
    // The unit and a length change in the same call, so the length must be read in the old unit:
    // 300 stays 300 mm and does not become 300 * 25.4 = 7620.
    prefs_apply_result r = apply({{"length_units_entry", text("in")},
                                  {"page_width_spinbutton", typed(300)},
                                  {"tool1_comp_spinbutton", typed(0.75)}});
    EXPECT_TRUE(r.units_changed);
    EXPECT_EQ(p.length_units, 25.4);
    EXPECT_EQ(p.grid_snap, 0.2);      // untouched
    EXPECT_EQ(p.page_width, 300);     // typed in mm
    EXPECT_EQ(p.cut_tool_compensation[1], 0.75);  // always mm

    // Filled again in inches: a touched length is now in inches, the tool
    // compensation still in millimetres.
    r = apply({{"page_width_spinbutton", typed(10)}, {"tool2_comp_spinbutton", typed(1.5)}});
    // 10 in * 25.4 = 254 mm, while the compensation typed in the same call stays 1.5 rather than
    // becoming 38.1.
    EXPECT_DOUBLE_EQ(p.page_width, 254);
    EXPECT_EQ(p.cut_tool_compensation[2], 1.5);
    EXPECT_EQ(p.grid_snap, 0.2);

    // And back to millimetres: nothing moved.
    apply({{"length_units_entry", text("mm")}});
    EXPECT_EQ(p.length_units, 1);
    EXPECT_DOUBLE_EQ(p.page_width, 254);
    EXPECT_EQ(p.grid_snap, 0.2);
}

TEST_F(PrefsApply, ServerChangesOnlyWhenTheTextDiffers)
{
    p.userver_url = "http://models.example:8888";
    EXPECT_FALSE(apply({}).server_changed);
    EXPECT_FALSE(apply({{"server_entry", text("http://models.example:8888")}}).server_changed);
    // The texts are compared as they stand, with no URL normalising, so a trailing slash alone
    // counts as a change.
    EXPECT_TRUE(apply({{"server_entry", text("http://models.example:8888/")}}).server_changed);
    EXPECT_EQ(p.userver_url, "http://models.example:8888/");
}

TEST_F(PrefsApply, TextsAreKeptWholeAndTheDeviceIsStoredUntranslated)
{
    std::string long_path(3000, 'p');
    std::string long_cmd = "cutter --queue " + std::string(700, 'q');
    apply({{"fontpath_entry", text(long_path.c_str())}, {"printer_entry", text(long_cmd.c_str())}});
    EXPECT_EQ(p.font_path, long_path);
    EXPECT_EQ(p.printer_queue, long_cmd);

    // A text that is not UTF-8 (an old Latin-1 path) is shown made valid
    // and, untouched, kept byte for byte.
    p.default_font = "Caf\xe9 / Regular";
    // A lone \xe9 followed by a space is not valid UTF-8, so the shown and the stored text must
    // differ here, and storing the shown one would change the value.
    EXPECT_TRUE(g_utf8_validate(prefs_to_form(p)["default_font_entry"].text.c_str(), -1, nullptr));
    apply({});
    EXPECT_EQ(p.default_font, "Caf\xe9 / Regular");

    p.digitizer_device = "Disabled";
    EXPECT_EQ(prefs_to_form(p)["digitizer_combo_entry"].text, "Disabled");
    apply({{"digitizer_combo_entry", text("/dev/ttyUSB0")}});
    EXPECT_EQ(p.digitizer_device, "/dev/ttyUSB0");
    apply({{"digitizer_combo_entry", text("Disabled")}});
    EXPECT_EQ(p.digitizer_device, "Disabled");
}

TEST_F(PrefsApply, IntegersRoundAndTheEntryPointTakesTheShownMode)
{
    apply({{"drawing_tool_spinbutton", typed(3.0)}, {"cut_break_tool_spinbutton", typed(4.0)}});
    EXPECT_EQ(p.drawing_tool, 3);
    EXPECT_EQ(p.cut_break_tool, 4);
    // The whole radio group is one form entry under entry_any_radiobutton and its number carries
    // the mode, so 2 means mode 2, not that this particular button is on.
    prefs_shown mode;
    mode.number = 2;
    apply({{"entry_any_radiobutton", mode}});
    EXPECT_EQ(p.entry_point_mode, 2);
}

TEST(PrefsDigitizer, OffersTheFixedDevicesAndTheSerialLinksSorted)
{
    // mkdtemp writes the real name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/prefs-devices-XXXXXX";
    ASSERT_TRUE(mkdtemp(templ));
    std::string folder = templ;
    // B is linked before A, so a list in creation order would not match. The expected items are
    // the paths of the links, not what they point to.
    ASSERT_EQ(symlink("../../ttyUSB1", (folder + "/usb-Wacom_B").c_str()), 0);
    ASSERT_EQ(symlink("../../ttyUSB0", (folder + "/usb-Calcomp_A").c_str()), 0);
    std::vector<std::string> items = digitizer_device_items(folder.c_str());
    std::vector<std::string> expected = {"Disabled", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0",
                                         folder + "/usb-Calcomp_A", folder + "/usb-Wacom_B"};
    EXPECT_EQ(items, expected);
    unlink((folder + "/usb-Wacom_B").c_str());
    unlink((folder + "/usb-Calcomp_A").c_str());
    rmdir(folder.c_str());

    // A folder that does not exist adds nothing, and the four fixed devices remain.
    EXPECT_EQ(digitizer_device_items((folder + "/missing").c_str()).size(), 4u);
}

// ---------------------------------------------------------------- grading codes

std::vector<int> row_of(const int row[12])
{
    std::vector<int> v;
    // 4 ends a row early. A row of twelve strokes has no end mark, so the bound must be tested
    // first to keep row[12] from being read.
    for (int p = 0; p < 12 && row[p] != 4; ++p)
        v.push_back(row[p]);
    return v;
}

// Writes all twelve places, filling those after the strokes with the end mark 4: {1, 1, 1} becomes
// 1, 1, 1 and nine 4s. Strokes past the twelfth are ignored.
void set_row(int row[12], const std::vector<int> &strokes)
{
    for (int p = 0; p < 12; ++p)
        row[p] = p < static_cast<int>(strokes.size()) ? strokes[p] : 4;
}

TEST(GradingCodeRows, OperationsTable)
{
    // 'a' appends the kind, 'd' removes the last stroke.
    struct step {
        char op;
        // Used by 'a' only; 'd' ignores it.
        int kind;
        bool changed;
    };
    struct row_case {
        const char *name;
        std::vector<int> start;
        std::vector<step> steps;
        std::vector<int> end;
    };
    const std::vector<int> twelve(12, 1);
    const row_case cases[] = {
        {"digit 3 delete twice then two triangles", {1, 1, 1},
         {{'d', 0, true}, {'d', 0, true}, {'a', 1, true}, {'a', 1, true}}, {1, 1, 1}},
        {"delete on an empty row", {}, {{'d', 0, false}}, {}},
        {"two appends, one removal", {}, {{'a', 2, true}, {'a', 5, true}, {'d', 0, true}}, {2}},
        {"a full row refuses the thirteenth", twelve, {{'a', 6, false}}, twelve},
        {"delete on a full row", twelve, {{'d', 0, true}}, std::vector<int>(11, 1)},
        {"space, dot and hole are strokes", {}, {{'a', 0, true}, {'a', 5, true}, {'a', 6, true}}, {0, 5, 6}},
        {"the end mark and unknown kinds are refused", {3}, {{'a', 4, false}, {'a', 7, false}, {'a', -1, false}},
         {3}},
        {"the last stroke removed is a space", {2, 0}, {{'d', 0, true}}, {2}},
    };
    for (const row_case &c : cases) {
        int row[12];
        set_row(row, c.start);
        for (const step &s : c.steps) {
            bool changed = s.op == 'a' ? code_row_append(row, s.kind) : code_row_remove_last(row);
            EXPECT_EQ(changed, s.changed) << c.name;
        }
        EXPECT_EQ(row_of(row), c.end) << c.name;
    }

    // Thirteen appends to an empty row: the twelfth fills the last place and the thirteenth must
    // not write past the array.
    int row[12];
    set_row(row, {});
    for (int k = 0; k < 13; ++k)
        code_row_append(row, 1);
    EXPECT_EQ(row_of(row).size(), 12u);
}

TEST(GradingCodeRows, PreviewPointsTable)
{
    struct preview_case {
        std::vector<int> row;
        int height;
        std::vector<std::pair<int, int>> points;
    };
    // The base line lies at half the height, rounded down: 40 and 41 both give 20. A lead runs
    // from x 5 to 15, each stroke is 20 wide after a gap of 2, and a tail of 12 follows. For {1,
    // 0, 2} the strokes span 17 to 37, 39 to 59 and 61 to 81, and the tail ends at 93.
    const preview_case cases[] = {
        {{1, 0, 2},
         40,
         {{5, 20}, {15, 20}, {17, 20}, {27, 10}, {37, 20}, {39, 20}, {59, 20}, {61, 20}, {61, 10}, {81, 10},
          {81, 20}, {93, 20}}},
        {{}, 41, {{5, 20}, {15, 20}, {27, 20}}},
        {{3},
         20,
         {{5, 10}, {15, 10}, {17, 10}, {19, 5}, {22, 2}, {25, 0}, {29, 0}, {32, 2}, {35, 5}, {37, 10}, {49, 10}}},
        {{5},
         40,
         {{5, 20}, {15, 20}, {17, 20}, {27, 20}, {27, 11}, {26, 10}, {27, 9}, {28, 10}, {27, 11}, {27, 20},
          {37, 20}, {49, 20}}},
        {{6},
         40,
         {{5, 20}, {15, 20}, {17, 20}, {27, 20}, {27, 10}, {22, 5}, {27, 0}, {32, 5}, {27, 10}, {27, 20},
          {37, 20}, {49, 20}}},
    };
    for (const preview_case &c : cases) {
        int row[12];
        set_row(row, c.row);
        std::vector<std::pair<int, int>> got;
        for (const code_point &p : code_preview_points(row, c.height))
            got.emplace_back(p.x, p.y);
        EXPECT_EQ(got, c.points);
    }
    // The longest symbol: twelve holes.
    int holes[12];
    set_row(holes, std::vector<int>(12, 6));
    // Two lead points, nine for each hole as in the {6} case above, and one tail point: 2 + 12 * 9
    // + 1 = 111.
    EXPECT_EQ(code_preview_points(holes, 40).size(), 111u);
}

TEST(GradingCodeRows, DigitAndStrokeKindAreReadFromTexts)
{
    struct digit_case {
        const char *text;
        bool ok;
        int digit;
    };
    // The output gets the parsed number even on refusal, 42 for "42". Text without a leading
    // number counts as 0, parsing stops at the first other character ("7a" gives 7), and a number
    // too large is held at INT_MAX.
    const digit_case cases[] = {
        {"3", true, 3},   {"9", true, 9},     {"0", true, 0},         {"", true, 0},
        {"x", true, 0},   {"7a", true, 7},    {"10", false, 10},      {"42", false, 42},
        {"99999999999999999999", false, INT_MAX},
    };
    for (const digit_case &c : cases) {
        // No case expects -5, so a call that left the output unset would fail.
        int digit = -5;
        EXPECT_EQ(grading_code_digit(c.text, &digit), c.ok) << c.text;
        EXPECT_EQ(digit, c.digit) << c.text;
    }
    // In these names the digit after the b is the stroke kind. A name without one gives -1, a kind
    // that code_row_append refuses in the operations table.
    EXPECT_EQ(stroke_kind_of_button("b1_code_tri_button"), 1);
    EXPECT_EQ(stroke_kind_of_button("b0_code_space_button"), 0);
    EXPECT_EQ(stroke_kind_of_button("b6_code_hole_button"), 6);
    EXPECT_EQ(stroke_kind_of_button("code_delete_button"), -1);
}

// ---------------------------------------------------------------- materials

class MaterialRules : public ::testing::Test {
protected:
    col_list types{0};
    void SetUp() override
    {
        for (const char *name : {"Lining", "*", "Leather"})
            types.append(new_material_type(name, 0.25));
        sort_material_types(types);
    }
    void TearDown() override
    {
        // removeNode returns the data of the node it takes off, which has to be freed separately.
        // Taking the first node until the count is 0 avoids stepping on from a removed one.
        while (types.count > 0)
            delete_material_type(static_cast<MaterialType *>(types.removeNode(types.first)));
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> v;
        col_node *node = types.first;
        for (int i = 0; i < types.count; ++i, node = node->next)
            v.push_back(static_cast<MaterialType *>(node->data)->name);
        return v;
    }
    double corr(const char *name)
    {
        col_node *node = types.first;
        for (int i = 0; i < types.count; ++i, node = node->next)
            if (std::string(static_cast<MaterialType *>(node->data)->name) == name)
                return static_cast<MaterialType *>(node->data)->cons_corr;
        return -1;
    }
};

TEST_F(MaterialRules, DefaultTypeCannotBeDeletedButCanBeUpdated)
{
    EXPECT_EQ(material_delete(types, "*"), MATERIAL_DEFAULT_KEPT);
    EXPECT_STREQ(material_edit_message(MATERIAL_DEFAULT_KEPT), "Cannot remove default material type !");
    EXPECT_EQ(material_update(types, "*", 0.1), MATERIAL_CHANGED);
    EXPECT_EQ(corr("*"), 0.1);
    EXPECT_EQ(material_delete(types, "Lining"), MATERIAL_CHANGED);
    EXPECT_EQ(names(), (std::vector<std::string>{"*", "Leather"}));
    // An unknown name is no error when deleting: the result has a code of its own, and its message
    // is null rather than an empty text.
    EXPECT_EQ(material_delete(types, "Nothing"), MATERIAL_UNCHANGED);
    EXPECT_EQ(material_edit_message(MATERIAL_UNCHANGED), nullptr);
}

TEST_F(MaterialRules, DuplicatesAreRefusedButCaseMakesANewName)
{
    EXPECT_EQ(material_add(types, "Leather", 0.5), MATERIAL_DUPLICATE);
    EXPECT_STREQ(material_edit_message(MATERIAL_DUPLICATE), "Duplicate material type names !");
    EXPECT_EQ(corr("Leather"), 0.25);
    EXPECT_EQ(material_add(types, "leather", 0.5), MATERIAL_CHANGED);
    EXPECT_EQ(material_add(types, "", 0.0), MATERIAL_CHANGED);
    EXPECT_EQ(material_add(types, "", 0.0), MATERIAL_DUPLICATE);
    // Sorted byte by byte: "" and "*" before the capitals, lower case last.
    EXPECT_EQ(names(), (std::vector<std::string>{"", "*", "Leather", "Lining", "leather"}));
    EXPECT_EQ(material_update(types, "Felt", 0.3), MATERIAL_NOT_FOUND);
    EXPECT_STREQ(material_edit_message(MATERIAL_NOT_FOUND), "Material type not found !");
}

TEST(MaterialTexts, PercentColumn)
{
    struct percent_case {
        double corr;
        const char *text;
    };
    // The fraction times 100 with one decimal, padded on the left to five characters so that the
    // column lines up: 0.25 gives " 25.0" and 1 gives "100.0".
    const percent_case cases[] = {{0.25, " 25.0"}, {0, "  0.0"}, {1, "100.0"}, {0.005, "  0.5"}, {0.123, " 12.3"}};
    for (const percent_case &c : cases) {
        EXPECT_EQ(material_percent_text(c.corr), c.text);
        // Rounding to one decimal can be off by half of its last place, hence 0.05.
        EXPECT_NEAR(material_percent_from_text(c.text), c.corr * 100, 0.05);
    }
    EXPECT_EQ(material_percent_from_text("junk"), 0);
    EXPECT_EQ(material_percent_from_text(nullptr), 0);
}

}  // namespace
