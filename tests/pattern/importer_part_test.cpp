// The importer build of parts, graded sizes and models: its reduced fields
// and keys, its measures, the renaming of duplicate part names and its own
// model file round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_model.h"
#include "test_support.h"

namespace {

using sample::make_line;
using sample::rect;

// Lists the attribute names in stored order, repeats included, so a comparison pins the order of
// the keys as well as their presence.
std::vector<std::string> keys_of(storable_attr_list *list)
{
    std::vector<std::string> keys;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next)
        keys.push_back(static_cast<storable_attr *>(node->data)->name);
    return keys;
}

// A missing attribute gives the text "absent", which keeps it apart from one stored with an empty
// value.
std::string attr(storable_attr_list *list, const char *name, int index = -1)
{
    storable_attr *a = list->find(name, index);
    return a ? std::string(a->value) : std::string("absent");
}

double attr_double(storable_attr_list *list, const char *name, int index = -1)
{
    // No test expects this value, so a result that getDouble leaves untouched shows up as a
    // mismatch.
    double v = -12345;
    list->getDouble(name, v, index);
    return v;
}

TEST(ImporterPart, DefaultsAndKeys)
{
    VPart part;
    EXPECT_EQ(part.name, nullptr);
    EXPECT_EQ(part.type, nullptr);
    EXPECT_EQ(part.mult, 1.0);
    EXPECT_FALSE(part.parity);
    EXPECT_EQ(part.sp_layer, 0);
    storable_attr_list *list = part.save();
    EXPECT_EQ(keys_of(list), (std::vector<std::string>{"mult", "parity", "sp_layer", "rot_tolerance", "rotation",
                                                       "rotation", "freeze_temp_K", "boil_temp_K", "nscaled"}));
    delete list;
    // While type was null its key was left out; an empty string is written as a key with an empty
    // value.
    part.type = strdup("");
    list = part.save();
    EXPECT_EQ(attr(list, "type"), "") << "no \"*\" in the importer build";
    delete list;
}

// Each of the six reserved characters becomes one underscore and the space stays. The doubled
// backslash in the literal is a single character.
TEST(ImporterPart, SetNameReplacesReservedCharacters)
{
    VPart part;
    part.setName("a|b&c<d\\e^f>g h");
    EXPECT_STREQ(part.name, "a_b_c_d_e_f_g h");
    part.setName(nullptr);
    EXPECT_EQ(part.name, nullptr);
}

// Appends lines out of order and checks what save derives from them. The area takes the marked
// outline alone, 10 x 10 = 100, while area_q 0 adds the hole instead of subtracting it: 100 + 2 x
// 2 = 104.
TEST(ImporterScaledPart, MeasuresAndLineOrder)
{
    VScaledPart size;
    // Unsorted: an open line with tool 2 (length 50), a small closed hole
    // with tool 1, the outline (10 x 10) without tool; and a line on
    // quality 6.
    VPolyline *open = make_line(2, 2, {{0, 20, 0}, {30, 20, 0}, {30, 40, 0}});
    VPolyline *hole = make_line(0, LINE_CLOSED_BITS | 1, rect(1, 1, 3, 3));
    VPolyline *outline = make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE, rect(0, 0, 10, 10));
    VPolyline *mark = make_line(6, LINE_CLOSED_BITS, rect(20, 20, 21, 22));
    for (VPolyline *l : {open, hole, outline, mark})
        size.lines.append(l);
    storable_attr_list *list = size.save();
    EXPECT_DOUBLE_EQ(attr_double(list, "area"), 100) << "the cached areas of the outline lines";
    EXPECT_DOUBLE_EQ(attr_double(list, "area_q", 0), 104);
    EXPECT_DOUBLE_EQ(attr_double(list, "area_q", 6), 2) << "seven qualities written";
    // Index 1 takes in both tools: the open line gives 30 + 20 = 50, and the hole gives three of
    // its sides of 2, which is 6.
    EXPECT_DOUBLE_EQ(attr_double(list, "perim_t", 1), 50 + 6) << "no closing segments";
    EXPECT_NEAR(attr_double(list, "entropy_f"), 4.0 / 110 + 0.11, 1e-6);
    EXPECT_EQ(attr(list, "ref_text_point"), "absent");
    // Lines are always sorted by area.
    EXPECT_EQ(attr(list, "line", 0), std::to_string(outline->id));
    EXPECT_EQ(attr(list, "line", 1), std::to_string(hole->id));
    EXPECT_EQ(attr(list, "line", 2), std::to_string(mark->id));
    // The open line ranks behind the closed ones with areas 100, 4 and 2, although closing it
    // would enclose 300.
    EXPECT_EQ(attr(list, "line", 3), std::to_string(open->id));
    delete list;
}

// Saving makes part names unique with case ignored: the earlier part keeps its name and a later
// one gains an X until nothing matches. In the second row "a" meets "A", then "aX" meets "AX", so
// it ends as "aXX". Reserved characters are replaced only in a part that is renamed, and parts
// without a name are left alone.
TEST(ImporterModel, DuplicatePartNamesAreRenamedUntilUnique)
{
    struct Case {
        const char *name;
        std::vector<const char *> names;
        std::vector<std::string> expected;
    };
    const std::string long_name(300, 'L');
    const std::string long_lower(300, 'l');
    const Case cases[] = {
        {"three spellings of one name", {"Vamp", "vamp", "VAMP"}, {"Vamp", "vampX", "VAMPXX"}},
        {"a renamed part meets an earlier one", {"AX", "A", "a"}, {"AX", "A", "aXX"}},
        {"no duplicates", {"Vamp", "Quarter", "Heel"}, {"Vamp", "Quarter", "Heel"}},
        {"reserved characters", {"a|b", "A|B"}, {"a|b", "A_BX"}},
        {"names longer than any buffer", {long_name.c_str(), long_lower.c_str()}, {long_name, long_lower + "X"}},
        {"parts without names", {nullptr, nullptr, "n", "N"}, {"-", "-", "n", "NX"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        VModel model;
        std::vector<VPart *> parts;
        for (const char *n : c.names) {
            VPart *p = new VPart;
            // The name is set directly because setName would replace the reserved characters
            // before save sees them.
            p->name = n ? strdup(n) : nullptr;
            model.parts.append(p);
            parts.push_back(p);
        }
        storable_attr_list *list = model.save();
        // The names are read after save because it renames the parts themselves, not just the
        // written attributes.
        std::vector<std::string> names;
        for (VPart *p : parts)
            names.push_back(p->name ? p->name : "-");
        EXPECT_EQ(names, c.expected);
        for (size_t i = 0; i < names.size(); ++i) {
            for (size_t j = i + 1; j < names.size(); ++j) {
                // "-" stands for a null name here, and several parts may lack one, so those pairs
                // are not compared.
                if (names[i] != "-") {
                    EXPECT_NE(strcasecmp(names[i].c_str(), names[j].c_str()), 0) << names[i];
                }
            }
        }
        EXPECT_EQ(attr(list, "nparts"), std::to_string(parts.size()));
        if (std::string(c.name) == "three spellings of one name") {
            EXPECT_NE(log.text().find("WARNING: renaming 'vamp' to 'vampX' (name conflict with 'Vamp')\n"),
                      std::string::npos)
                << log.text();
        }
        delete list;
        for (VPart *p : parts)
            delete p;
    }
}

// Writes a model whose sizes are out of numerical order and compares text descriptions of it
// before writing and after reading. A sort on either side would change the order of the sizes and
// break the match.
TEST(ImporterModel, FileRoundTripKeepsTheSizeOrder)
{
    TempFolder dir;
    col_list all(0);
    VModel *model = sample::build(all);
    VPart *part = static_cast<VPart *>(model->parts.first->data);
    // Sizes 38, 36, 37: the importer build writes and reads them as listed.
    part->scaled.insertBefore(part->scaled.removeNode(part->scaled.last()), part->scaled.first);
    std::string expected = sample::describe(model);
    ASSERT_TRUE(sample::write_file(dir.file("m.vmd"), all));
    col_list read_objects(0);
    VModel *read = sample::read_file(dir.file("m.vmd"), read_objects);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(sample::describe(read), expected);
    // These two checks look at the expected text itself: it must contain size 38 with its lines,
    // ahead of size 36. Otherwise the comparison above could pass without testing the order.
    EXPECT_NE(expected.find(" size 38 system 2 parent ok lines 3\n"), std::string::npos);
    EXPECT_LT(expected.find(" size 38 "), expected.find(" size 36 "));
    sample::delete_model(read);
    sample::delete_model(model);
}

}  // namespace
