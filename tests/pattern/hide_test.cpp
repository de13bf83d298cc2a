// Hides: areas by quality, the boundary, the stored form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hide.h"
#include "sample_model.h"
#include "storable_io.h"
#include "test_support.h"

namespace {

using sample::make_line;
using sample::rect;

// The layer doubles as the quality: 0 to 6 have their own counters, while 7 and -1 serve as layers
// that must be ignored.
struct Zone {
    int layer;
    double w, h;     // a closed rectangle of w x h; h 0 gives an open line
    bool clockwise;
};

// Builds the line of a zone starting at x on the axis, so that a caller can set zones side by side
// by raising x.
VPolyline *zone_line(const Zone &z, double x)
{
    if (z.h == 0)
        return make_line(z.layer, 0, {{x, 0, 0}, {x + z.w, 0, 0}});
    std::vector<point3d> p = rect(x, 0, x + z.w, z.h);
    // Swapping the second and fourth corners keeps the starting corner and reverses the direction
    // of travel.
    if (z.clockwise)
        std::swap(p[1], p[3]);
    return make_line(z.layer, LINE_CLOSED_BITS, p);
}

// Runs computeAreas on each row, then looks for the same figures in the saved attributes. The rows
// pin these rules: lines on layers 0 to 6 whose area equals the largest get the outline mark,
// marked lines stay out of the quality 6 figures, and the total is the largest area less the
// quality 6 area, but not below 0. The first row gives 2000000 - (10000 + 5000) = 1985000; the
// third would give 10000 - 11300, so 0 is expected.
TEST(Hide, AreasByQuality)
{
    struct Case {
        const char *name;
        std::vector<Zone> zones;
        std::vector<int> counts;      // num_qarea 0..6
        std::vector<double> areas;    // qarea 0..6
        double total;
        std::vector<bool> boundary;   // per zone
    };
    // The last two rows settle ties. Without a closed line the largest area is 0, so the three
    // open lines on layers 0 and 6 are all marked and the quality 6 count stays 0. Two squares of
    // 10000 are both marked, yet the total is 10000, not 20000.
    const Case cases[] = {
        {"boundary on quality 0 and two unusable zones",
         {{0, 2000, 1000, false}, {6, 100, 100, false}, {6, 100, 50, true}},
         {1, 0, 0, 0, 0, 0, 2},
         {2000000, 0, 0, 0, 0, 0, 15000},
         1985000,
         {true, false, false}},
        {"the boundary drawn on quality 6",
         {{6, 100, 50, false}, {6, 2000, 1000, true}, {6, 100, 100, false}},
         {0, 0, 0, 0, 0, 0, 2},
         {0, 0, 0, 0, 0, 0, 15000},
         1985000,
         {false, true, false}},
        {"zones larger in total than the boundary",
         {{1, 100, 100, false}, {6, 80, 80, false}, {6, 70, 70, false}},
         {0, 1, 0, 0, 0, 0, 2},
         {0, 10000, 0, 0, 0, 0, 11300},
         0,
         {true, false, false}},
        {"qualities 1 to 4 are counted, layers 7 and -1 are not",
         {{2, 50, 50, false}, {7, 5000, 5000, false}, {-1, 6000, 10, false}, {4, 10, 10, false}, {3, 100, 100, false}},
         {0, 0, 1, 1, 1, 0, 0},
         {0, 0, 2500, 10000, 100, 0, 0},
         10000,
         {false, false, false, false, true}},
        {"no closed line",
         {{0, 10, 0, false}, {6, 20, 0, false}, {6, 30, 0, false}, {7, 10, 0, false}},
         {1, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0},
         0,
         {true, true, true, false}},
        {"two equal largest lines",
         {{0, 100, 100, false}, {2, 100, 100, true}},
         {1, 0, 1, 0, 0, 0, 0},
         {10000, 0, 10000, 0, 0, 0, 0},
         10000,
         {true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VMaterial hide;
        double x = 0;
        std::vector<VPolyline *> lines;
        for (const Zone &z : c.zones) {
            VPolyline *l = zone_line(z, x);
            l->flags |= LINE_OUTLINE;  // stale marks are cleared
            hide.hidearea.append(l);
            lines.push_back(l);
            x += z.w + 10;
        }
        hide.computeAreas();
        EXPECT_EQ(std::vector<int>(hide.num_qarea, hide.num_qarea + 7), c.counts);
        EXPECT_EQ(std::vector<double>(hide.qarea, hide.qarea + 7), c.areas);
        EXPECT_EQ(hide.totalarea, c.total);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ((lines[i]->flags & LINE_OUTLINE) != 0, c.boundary[i]) << "zone " << i;
            if (lines[i]->isClosed()) {
                EXPECT_GT(signed_area(lines[i]->npts, lines[i]->points), 0) << "turned counter-clockwise";
            }
        }
        // Saving derives them again and writes them.
        storable_attr_list *list = hide.save();
        double total = -1;
        list->getDouble("totalarea", total);
        EXPECT_EQ(total, c.total);
        int n = -1;
        list->getInt("num_qarea", n, 6);
        EXPECT_EQ(n, c.counts[6]);
        // n still holds the quality 6 count, which differs from the number of zones in every row,
        // so a leftover value cannot pass here.
        list->getInt("nareas", n);
        EXPECT_EQ(n, static_cast<int>(c.zones.size())) << "every line is kept";
        delete list;
    }
}

TEST(Hide, MaterialFileRoundTrip)
{
    TempFolder dir;
    VMaterial *hide = new VMaterial;
    hide->supplier_reference = strdup("SUP-1");
    // The ampersand and angle brackets are special in XML, so this value checks that they survive
    // writing and reading.
    hide->batch_reference = strdup("B & <7>");
    hide->type = strdup("Leather");
    hide->type_id = 4;
    hide->supplierarea = 2500000;
    col_list all(0);
    all.append(hide);
    for (const Zone &z : {Zone{0, 2000, 1000, false}, Zone{6, 100, 100, false}}) {
        // The count is taken before the append, which gives x = 0 and then 3000, clear of the
        // first zone's width of 2000.
        VPolyline *l = zone_line(z, hide->hidearea.count * 3000.0);
        hide->hidearea.append(l);
        all.append(l);
    }
    ASSERT_TRUE(sample::write_file(dir.file("hide.vhd"), all));

    storable_libxml_file in(dir.file("hide.vhd").c_str());
    ASSERT_EQ(in.read(1), 1);
    VMaterial *read = nullptr;
    col_node *node = in.objects_read.first;
    // The list read back can hold the lines as well, so the hide is picked by type. The cast to
    // storable comes first because dynamic_cast cannot start from a void pointer.
    for (int i = 0; i < in.objects_read.count; ++i, node = node->next)
        if (!read)
            read = dynamic_cast<VMaterial *>(static_cast<storable *>(node->data));
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->supplier_reference, "SUP-1");
    // This field was not set before writing, so it must come back as null and not as an empty
    // string.
    EXPECT_EQ(read->order_reference, nullptr);
    EXPECT_STREQ(read->batch_reference, "B & <7>");
    EXPECT_STREQ(read->type, "Leather");
    EXPECT_EQ(read->type_id, 4);
    EXPECT_EQ(read->supplierarea, 2500000);
    ASSERT_EQ(read->hidearea.count, 2);
    EXPECT_EQ(read->totalarea, 0) << "derived values are not read";
    read->computeAreas();
    EXPECT_EQ(read->totalarea, 2000000 - 10000);
    delete read;
    delete hide;
}

TEST(Hide, MissingTypeIdAndBrokenEntries)
{
    storable_attr_list list;
    list.addString("quality", "A");
    // Three entries are announced, but only index 0 is supplied and its pointer is null.
    list.addInt("nareas", 3);
    list.addPointer("hidearea", nullptr, 0);
    VMaterial hide;
    hide.load(&list);
    EXPECT_EQ(hide.type_id, -1);
    EXPECT_STREQ(hide.quality, "A");
    hide.restorePointers();
    EXPECT_EQ(hide.hidearea.count, 0) << "an id that names nothing is dropped";
    storable_attr_list *saved = hide.save();
    // A type_id of -1 stands for none, so saving leaves the key out and a missing key survives a
    // load and save.
    EXPECT_EQ(saved->find("type_id"), nullptr);
    delete saved;

    storable_attr_list huge;
    // The number still fits a 32-bit int, so it is the check of the count that rejects it, not a
    // failed conversion. The list stays empty and a warning is logged.
    huge.addInt("nareas", 2000000000);
    LogCapture log;
    VMaterial other;
    other.load(&huge);
    EXPECT_EQ(other.hidearea.count, 0);
    EXPECT_NE(log.text().find("Warning: bad \"nareas\" 2000000000 on hide"), std::string::npos);
}

}  // namespace
