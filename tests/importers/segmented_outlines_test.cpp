// Outlines drawn as many short segments, as CAD systems export splines,
// through the real plexon and two importers: a circle of radius 1000 as
// 30,000 shuffled LINEs of 0.21 mm comes out as the part's whole outline,
// and a 1 mm drill hole of 24 LINEs inside it as one closed hole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dialect_test_support.h"

namespace {

using namespace dialect_test;

// The segments of a circle around (0, 0), shuffled, every fifth reversed.
std::string segmented_circle(const std::string &layer, int colour, double radius, int segments)
{
    std::vector<std::string> pieces;
    for (int i = 0; i < segments; ++i) {
        double a0 = 2 * M_PI * i / segments, a1 = 2 * M_PI * (i + 1) / segments;
        double x0 = radius * std::cos(a0), y0 = radius * std::sin(a0);
        double x1 = radius * std::cos(a1), y1 = radius * std::sin(a1);
        pieces.push_back(i % 5 == 0 ? line(layer, colour, x1, y1, x0, y0) : line(layer, colour, x0, y0, x1, y1));
    }
    unsigned seed = 777;
    for (size_t i = pieces.size(); i > 1; --i) {
        seed = seed * 1103515245u + 12345u;
        std::swap(pieces[i - 1], pieces[(seed >> 8) % i]);
    }
    std::string out;
    for (const std::string &p : pieces)
        out += p;
    return out;
}

double regular_polygon_area(double radius, int sides)
{
    return sides / 2.0 * radius * radius * std::sin(2 * M_PI / sides);
}

TEST(SegmentedOutlines, FineCircleAndDrillHoleCloseWhole)
{
    struct Case {
        const char *program;
        std::string (*drawing)();
        int hole_tool;
    } cases[] = {
        {"esquor",
         [] {
             return drawing(block("P;40", segmented_circle("1", 1, 1000, 30000) + segmented_circle("8", 1, 0.5, 24)),
                            "");
         },
         1},
        {"harvune",
         [] {
             return drawing("", segmented_circle("P_40", 5, 1000, 30000) + segmented_circle("P_40", 1, 0.5, 24),
                            layer_table({"P_40"}));
         },
         2},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.program);
        Sandbox box;
        ASSERT_EQ(run_on(box, k.program, k.drawing()), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> parts = parts_of(doc);
        ASSERT_EQ(parts.size(), 1u);
        ASSERT_EQ(parts[0].sizes.size(), 1u);
        const Size &s = parts[0].sizes[0];
        ASSERT_NE(s.outline, nullptr);
        const double outline = regular_polygon_area(1000, 30000);
        EXPECT_NEAR(area_of(s.outline), outline, 1e-4 * outline);
        points o = points_of(s.outline);
        double lo = 1e9, hi = -1e9;
        for (auto &p : o) {
            lo = std::min(lo, p.first);
            hi = std::max(hi, p.first);
        }
        EXPECT_NEAR(hi - lo, 2000, 0.05) << "the whole circle";
        ASSERT_EQ(s.lines.size(), 2u) << "the outline and the hole, nothing left over";
        for (const XmlObject *l : s.lines) {
            if (l == s.outline)
                continue;
            EXPECT_EQ(tool_of(l), k.hole_tool);
            EXPECT_TRUE(flags_of(l) & 0x100) << "closed";
            EXPECT_NEAR(area_of(l), regular_polygon_area(0.5, 24), 0.05);
        }
    }
}

}  // namespace
