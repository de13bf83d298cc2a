// The texts of the part and model properties dialogs, as tables: direction
// texts, the grading axis and nesting directions, pieces, the area texts of
// a part and the rows of the material list, the grading system names and
// the neighbour a stepping button goes to.
#include <gtest/gtest.h>

#include <string>

#include "cam_part.h"
#include "part.h"
#include "property_texts.h"

namespace {

// The text holds the angle in degrees, padded to five characters with one decimal, followed by the
// vector exactly as given. For (0.6, 0.8) the angle is 53.13, shown as " 53.1"; (0, 20) keeps its
// length. The padding and the trailing space are part of the expected text.
TEST(PropertyTexts, DirectionTexts)
{
    struct row {
        double x, y;
        const char *text;
    };
    const row rows[] = {
        {1, 0, "  0.0 deg --> (1.00,0.00) "},
        {0, 20, " 90.0 deg --> (0.00,20.00) "},
        {0, 0, "  0.0 deg --> (0.00,0.00) "},
        {-1, 0, "180.0 deg --> (-1.00,0.00) "},
        {0, -1, "-90.0 deg --> (0.00,-1.00) "},
        {0.6, 0.8, " 53.1 deg --> (0.60,0.80) "},
    };
    for (const row &r : rows)
        EXPECT_EQ(direction_text(r.x, r.y), r.text) << r.x << "," << r.y;
}

// An axis runs from start to end and is scaled to length 1, while a nesting direction is printed
// as stored.
TEST(PropertyTexts, GradingAxisAndNestingDirections)
{
    struct axis_row {
        point3d start, end;
        const char *text;
    };
    // From (5,5) to (5,35) the difference is (0,30), which becomes (0,1) at 90 degrees. (-3,-4)
    // has length 5 and becomes (-0.6,-0.8). (0.5,0.5) is about 0.71 long, below the limit of 1.
    const axis_row axes[] = {
        // Normalised, whatever its length.
        {{0, 0, 0}, {20, 0, 0}, "  0.0 deg --> (1.00,0.00) "},
        {{5, 5, 0}, {5, 35, 7}, " 90.0 deg --> (0.00,1.00) "},
        {{0, 0, 0}, {-3, -4, 0}, "-126.9 deg --> (-0.60,-0.80) "},
        // Shorter than 1 (z does not count).
        {{0, 0, 0}, {0.5, 0.5, 0}, "undefined"},
        {{0, 0, 0}, {0, 0, 50}, "undefined"},
        {{2, 2, 0}, {2, 2, 0}, "undefined"},
    };
    for (const axis_row &r : axes)
        EXPECT_EQ(grading_direction_text(r.start, r.end), r.text) << r.end.x << "," << r.end.y;

    struct direction_row {
        point3d v;
        const char *text;
    };
    const direction_row directions[] = {
        {{0, 20, 0}, " 90.0 deg --> (0.00,20.00) "},  // as stored, not normalised
        {{0, 0, 0}, "free"},
        {{0, 0, 5}, "free"},
        {{1e-9, 0, 0}, "  0.0 deg --> (0.00,0.00) "},  // only exactly 0 is free
    };
    for (const direction_row &r : directions)
        EXPECT_EQ(nesting_direction_text(r.v), r.text) << r.v.x << "," << r.v.y;
}

TEST(PropertyTexts, PiecesAndAreaTexts)
{
    VPart part;
    struct row {
        double mult;
        bool parity;
        double pieces;
    };
    // Parity doubles the multiplier, so 1.5 gives 3 pieces; without it the multiplier is used
    // unchanged.
    const row rows[] = {{2, true, 4}, {2, false, 2}, {1.5, true, 3}, {0, true, 0}};
    for (const row &r : rows) {
        part.mult = r.mult;
        part.parity = r.parity;
        EXPECT_DOUBLE_EQ(part_pieces(&part), r.pieces);
    }
    // No part at all counts as zero pieces.
    EXPECT_DOUBLE_EQ(part_pieces(nullptr), 0);

    struct text_row {
        double area, units, pieces;
        const char *text;
    };
    // The area is divided by the units factor and then multiplied by the pieces: 25000 / 10000 =
    // 2.5, times 4 gives 10. The factor also selects the unit label.
    const text_row texts[] = {
        {25000, 10000, 4, "  2.5000dm2 x 4 =  10.0000dm2"},
        {250000, 1000000, 3, "  0.2500m2 x 3 =   0.7500m2"},
        {92903.04, 92903.04, 1, "  1.0000ft2 x 1 =   1.0000ft2"},
        {1000, 100, 0, " 10.0000dm2 x 0 =   0.0000dm2"},  // any other factor is dm2
    };
    for (const text_row &r : texts)
        EXPECT_EQ(part_area_text(r.area, r.units, r.pieces), r.text);
}

TEST(PropertyTexts, MaterialRowsAndGradingSystems)
{
    struct row {
        double value, units;
        const char *area, *consumption;
    };
    // Numbers are padded to twelve characters with four decimals. The same value of 250000 reads
    // 25 or 0.25 depending on the factor, and only the consumption text carries the unit.
    const row rows[] = {
        {250000, 10000, "     25.0000", "     25.0000 dm2"},
        {250000, 1000000, "      0.2500", "      0.2500 m2"},
        {0, 92903.04, "      0.0000", "      0.0000 ft2"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(material_area_text(r.value, r.units), r.area);
        EXPECT_EQ(material_consumption_text(r.value, r.units), r.consumption);
    }

    // Numbers outside 0 to 3, negative ones included, fall back to "Europe".
    const std::pair<int, const char *> systems[] = {{0, "Europe"}, {1, "UK"}, {2, "USA"}, {3, "MX"}, {4, "Europe"},
                                                    {-1, "Europe"}};
    for (const auto &s : systems)
        EXPECT_STREQ(grading_system_name(s.first), s.second) << s.first;
}

TEST(PropertyTexts, SteppingWrapsAround)
{
    // The list holds pointers to these local objects, so it is emptied before they go out of
    // scope.
    VCAMPart a, b, c, stranger;
    col_list parts(0);
    EXPECT_EQ(neighbour_part(parts, &a, false), nullptr);  // empty model
    parts.append(&a);
    EXPECT_EQ(neighbour_part(parts, &a, true), &a);  // one part: itself
    EXPECT_EQ(neighbour_part(parts, &a, false), &a);
    parts.append(&b);
    parts.append(&c);
    struct row {
        VCAMPart *from;
        bool back;
        VCAMPart *to;
    };
    // With the order a, b, c, stepping back from a wraps to c and stepping forward from c wraps to
    // a. A part that is not in the list leads to the first one in either direction, and so does a
    // null part when stepping forward.
    const row rows[] = {{&a, true, &c}, {&a, false, &b}, {&b, true, &a}, {&c, false, &a},
                        {&stranger, true, &a}, {&stranger, false, &a}, {nullptr, false, &a}};
    for (const row &r : rows)
        EXPECT_EQ(neighbour_part(parts, r.from, r.back), r.to);
    parts.clear();
}

}  // namespace
