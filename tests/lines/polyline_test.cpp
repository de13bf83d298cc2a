// Lines: construction invariants, copies, reversal, attachments hooks and
// the stored form "polyline" through a document.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "attachment.h"
#include "polyline.h"
#include "prefs.h"
#include "storable_io.h"
#include "test_support.h"

namespace {

// Checks what construction makes of a point list, what copying, reversing and resizing change, and
// how attachments follow the vertices they cover. Storage is tested in two ways: documents written
// to a temporary folder and read back, and single attribute lists, either saved from a line or
// built by hand to show defaults and repairs. Whether a list becomes a closed line depends on the
// close distance in the global prefs, which the tests share, so a test that changes it has to put
// it back.
VPolyline *line_of(const std::vector<point3d> &p, int layer = 0)
{
    return new VPolyline(layer, static_cast<int>(p.size()), p.data());
}

// ---------------------------------------------------------------- construction

TEST(PolylineConstruction, Invariants)
{
    // Taken from the preferences so that the 0.9 and 1.1 cases bracket whatever limit is in force.
    const double cd = prefs->close_dist;
    struct Case {
        const char *name;
        std::vector<point3d> p;
        int npts;
        bool closed;
    };
    // Closing and merging are separate: an end merely within the distance closes the line but
    // keeps its five points, while an equal end is also dropped. Two equal points thus become one
    // point that still counts as closed.
    const Case cases[] = {
        {"clockwise square with repeated end", pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}), 4, true},
        {"counter-clockwise square with repeated end", pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 4, true},
        {"ends 0.9 close_dist apart", pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0.9 * cd}}), 5, true},
        {"ends 1.1 close_dist apart", pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 1.1 * cd}}), 5, false},
        {"one point", pts({{3, 4}}), 1, false},
        {"two equal points", pts({{3, 4}, {3, 4}}), 1, true},
        {"no points", {}, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        VPolyline *l = line_of(c.p, 3);
        EXPECT_EQ(l->npts, c.npts);
        EXPECT_EQ(l->isClosed(), c.closed);
        EXPECT_EQ((l->flags & LINE_CLOSED_COPY) != 0, c.closed);
        EXPECT_EQ(l->tool(), 0);
        EXPECT_EQ(l->layer, 3);
        EXPECT_EQ(l->visible, 1);
        // -1000 stands for a yaw that is not set; saving leaves it out and loading puts it back.
        EXPECT_EQ(l->vert_angle_yaw, -1000);
        EXPECT_EQ(l->atts, nullptr);
        // Closed lines are turned counter-clockwise on construction, which the clockwise square
        // needs. Zero is allowed because the merged single point has no area.
        if (c.closed) {
            EXPECT_GE(signed_area(l->npts, l->points), 0);
        }
        // With one point, first and last are the same vertex, so the comparison makes sense from
        // two points on.
        if (l->npts > 1) {
            EXPECT_FALSE(points_equal(l->points[0], l->points[l->npts - 1]));
        }
        delete l;
    }
}

TEST(PolylineConstruction, CloseDistanceComesFromThePreferences)
{
    const double saved = prefs->close_dist;
    // The ends are 4 apart: open at the original distance, closed once it is 5. The distance
    // counts at construction, so the first line stays open after the change.
    std::vector<point3d> p = pts({{0, 0}, {10, 0}, {10, 10}, {0, 4}});
    VPolyline *open = line_of(p);
    EXPECT_FALSE(open->isClosed());
    prefs->close_dist = 5;
    VPolyline *closed = line_of(p);
    EXPECT_TRUE(closed->isClosed());
    // Put back before the list constructor runs and before other tests build lines; no check above
    // can leave the test early.
    prefs->close_dist = saved;
    point3d_array list(static_cast<int>(p.size()), p.data());
    VPolyline from_list(1, list);
    EXPECT_EQ(from_list.npts, 4);
    delete open;
    delete closed;
}

// ---------------------------------------------------------------- copies and edits

TEST(Polyline, CopyTakesEverythingButTheAttachments)
{
    VPolyline *src = line_of(pts({{0, 0}, {10, 0}, {10, 10}}), 2);
    // The low flag bits carry the tool number, here 3, so comparing the whole flags word later
    // covers the tool too.
    src->flags |= 3 | LINE_GRADING_CODE;
    src->nprops = 2;
    src->props = new int[2]{7, 9};
    src->elev = 1;
    src->end_elev = 2;
    src->thickness = 3;
    src->vert_angle = 4;
    src->end_vert_angle = 5;
    src->vert_angle_yaw = 6;
    src->tool_comp = -1;
    src->max_speed = 8;
    src->profile_id = 9;
    src->visible = 0;
    src->freezeRange(0, 1);

    VPolyline *dst = line_of(pts({{5, 5}, {6, 6}, {7, 5}, {6, 4}}));
    // The target gets a range of its own first, so the null group after the assignment shows that
    // the old attachments are dropped, not just that the source's are not copied.
    dst->freezeRange(1, 2);
    int id = dst->id;
    *dst = *src;
    // The id belongs to the object and survives the assignment.
    EXPECT_EQ(dst->id, id);
    EXPECT_EQ(dst->atts, nullptr);
    EXPECT_NE(src->atts, nullptr);
    EXPECT_EQ(dst->layer, 2);
    EXPECT_EQ(dst->flags, src->flags);
    ASSERT_EQ(dst->nprops, 2);
    // Props and points must be separate arrays, since src is deleted while dst still exists.
    EXPECT_NE(dst->props, src->props);
    EXPECT_EQ(dst->props[1], 9);
    ASSERT_EQ(dst->npts, 3);
    EXPECT_NE(dst->points, src->points);
    EXPECT_POINT_NEAR(dst->points[2], point3d(10, 10), 0);
    EXPECT_EQ(dst->elev, 1);
    EXPECT_EQ(dst->end_elev, 2);
    EXPECT_EQ(dst->thickness, 3);
    EXPECT_EQ(dst->vert_angle, 4);
    EXPECT_EQ(dst->end_vert_angle, 5);
    EXPECT_EQ(dst->vert_angle_yaw, 6);
    EXPECT_EQ(dst->tool_comp, -1);
    EXPECT_EQ(dst->max_speed, 8);
    EXPECT_EQ(dst->profile_id, 9);
    EXPECT_EQ(dst->visible, 0);
    *dst = *dst;  // self-assignment changes nothing
    EXPECT_EQ(dst->npts, 3);
    delete src;
    delete dst;
}

TEST(Polyline, ReverseSwapsTheEndValues)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}, {20, 5}}));
    l->elev = 1;
    l->end_elev = 2;
    l->vert_angle = 10;
    l->end_vert_angle = -20;
    l->vert_angle_yaw = 30;
    l->tool_comp = 1;
    l->reverse();
    EXPECT_POINT_NEAR(l->points[0], point3d(20, 5), 0);
    EXPECT_POINT_NEAR(l->points[2], point3d(0, 0), 0);
    // The elevations trade places.
    EXPECT_EQ(l->elev, 2);
    EXPECT_EQ(l->end_elev, 1);
    // The angles change sign but stay in their own fields: 10 becomes -10 at the start and -20
    // becomes 20 at the end. tool_comp flips its sign as well, while the yaw is left alone.
    EXPECT_EQ(l->vert_angle, -10);
    EXPECT_EQ(l->end_vert_angle, 20);
    EXPECT_EQ(l->vert_angle_yaw, 30);
    EXPECT_EQ(l->tool_comp, -1);
    delete l;
}

TEST(Polyline, DirectionAndResize)
{
    VPolyline *sq = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    point3d d;
    EXPECT_POINT_NEAR(sq->direction(d, 0), point3d(0, -1), 1e-12);  // the closing segment
    EXPECT_POINT_NEAR(sq->direction(d, 2), point3d(0, 1), 1e-12);
    EXPECT_POINT_NEAR(sq->direction(d, 4), point3d(), 0);
    EXPECT_POINT_NEAR(sq->direction(d, -1), point3d(), 0);
    VPolyline *open = line_of(pts({{0, 0}, {0, 5, 3}, {9, 9}}));
    // An open line has no closing segment, so index 0 takes the first one. Its plane length is 5,
    // and z is divided by that too: 3 / 5 = 0.6.
    EXPECT_POINT_NEAR(open->direction(d, 0), point3d(0, 1, 0.6), 1e-12);  // divided by the plane length

    // Growing keeps the old points and fills the new ones with zeros.
    sq->resize(6);
    ASSERT_EQ(sq->npts, 6);
    EXPECT_POINT_NEAR(sq->points[3], point3d(0, 10), 0);
    EXPECT_POINT_NEAR(sq->points[5], point3d(), 0);
    sq->resize(2);
    EXPECT_EQ(sq->npts, 2);
    // A negative size counts as zero, and the array pointer becomes null.
    sq->resize(-3);
    EXPECT_EQ(sq->npts, 0);
    EXPECT_EQ(sq->points, nullptr);
    delete sq;
    delete open;
}

TEST(PolylineColours, StayInsideTheTables)
{
    EXPECT_EQ(layer_colour(0)[0], 1);
    EXPECT_EQ(layer_colour(6)[2], 1);
    // Layers outside the table share entry 5. 65535 matters in practice: a stored layer of -1
    // loads as that number.
    const double *white = layer_colour(5);
    EXPECT_EQ(layer_colour(65535), white);
    EXPECT_EQ(layer_colour(-1), white);
    EXPECT_EQ(tool_colour(0)[2], 1);
    // Tool 0 has its own entry; higher numbers cycle through 1 to 5. So 7 gives 2, 31 gives 1 and
    // 255 gives 5.
    EXPECT_EQ(tool_colour(7), tool_colour(2));
    EXPECT_EQ(tool_colour(31), tool_colour(1));
    EXPECT_EQ(tool_colour(255), tool_colour(5));
}

// ---------------------------------------------------------------- attachments

TEST(PolylineAttachments, FreezeRangeOrdersAndRefusesOverlaps)
{
    std::vector<point3d> p;
    for (int i = 0; i < 12; ++i)
        p.emplace_back(i, (i % 2) * 3, 0);
    VPolyline *l = line_of(p);
    // The ends are given backwards and stored in ascending order. The first range also creates the
    // group, which did not exist before.
    l->freezeRange(7, 3);
    ASSERT_NE(l->atts, nullptr);
    ASSERT_EQ(l->atts->sl_atts.count, 1);
    VCAMAttachment *a = static_cast<VCAMAttachment *>(l->atts->sl_atts.first->data);
    EXPECT_EQ(a->first, 3);
    EXPECT_EQ(a->last, 7);
    // A frozen range has no master line; the line itself is the slave.
    EXPECT_EQ(a->master, nullptr);
    EXPECT_EQ(a->slave, l);
    EXPECT_TRUE(a->freeze);
    // 5 to 9 shares vertices with 3 to 7 and is refused outright, not trimmed. That leaves 8 to 10
    // free for the next call.
    l->freezeRange(5, 9);
    EXPECT_EQ(l->atts->sl_atts.count, 1);
    l->freezeRange(8, 10);
    EXPECT_EQ(l->atts->sl_atts.count, 2);
    delete l;  // the group and both attachments go with it
}

TEST(PolylineAttachments, PointEditsKeepTheRangeOnItsVertices)
{
    std::vector<point3d> p;
    for (int i = 0; i < 8; ++i)
        p.emplace_back(i * 10, (i % 2) * 5, 0);
    VPolyline *l = line_of(p);
    l->freezeRange(2, 4);
    VCAMAttachment *a = static_cast<VCAMAttachment *>(l->atts->sl_atts.first->data);
    // An insertion before the range moves both its ends up by one, from 2 and 4 to 3 and 5.
    l->insertPoint(0, point3d(-10, 0));
    EXPECT_EQ(a->first, 3);
    EXPECT_EQ(a->last, 5);
    l->reverse();  // 9 points: old index i is now 8 - i
    // Under 8 - i, 3 becomes 5 and 5 becomes 3, so the unchanged numbers also show that the ends
    // are put back in ascending order.
    EXPECT_EQ(a->first, 3);
    EXPECT_EQ(a->last, 5);

    // A second line takes the attachments over.
    VPolyline *other = line_of(p);
    // The same attachment object moves across and its slave pointer is redirected, so the old
    // pointer stays usable here. The giver is left without a group, and deleting it does not take
    // the attachment along.
    other->takeAttachments(l);
    EXPECT_EQ(l->atts, nullptr);
    ASSERT_NE(other->atts, nullptr);
    EXPECT_EQ(a->slave, other);
    EXPECT_EQ(other->atts->sl_atts.count, 1);
    delete l;
    delete other;
}

TEST(PolylineAttachments, DeletingAMasterRemovesItsSlavesAttachments)
{
    VPolyline *master = line_of(pts({{0, 0}, {100, 0}}));
    VPolyline *slave = line_of(pts({{0, 2}, {50, 2}, {100, 2}}));
    // One attachment is listed twice, in the slave's sl_atts and in the master's ms_atts. Deleting
    // the master must therefore also unlink it from the slave, and the pointer must not be used
    // afterwards.
    VCAMAttachment *a = new VCAMAttachment(master, slave, 0, 2);
    slave->atts = new VCAMAttachmentGroup;
    slave->atts->sl_atts.append(a);
    master->atts = new VCAMAttachmentGroup;
    master->atts->ms_atts.append(a);
    delete master;
    EXPECT_EQ(slave->atts, nullptr);  // its group was left empty and went
    delete slave;
}

// ---------------------------------------------------------------- stored form

class PolylineDocument : public testing::Test {
protected:
    TempFolder dir_;

    // Writes the objects as one document and reads it back; the objects
    // read are handed back in order (the caller deletes them).
    std::vector<storable *> roundTrip(std::vector<storable *> objects)
    {
        col_list list(0);
        for (storable *o : objects)
            list.append(o);
        std::string file = dir_.file("lines.xml");
        storable_libxml_file out(file.c_str());
        // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(out.write(&list));
        // A second file object reads the document, so nothing but the file itself links the two
        // halves.
        storable_libxml_file in(file.c_str());
        EXPECT_TRUE(in.read(1));
        std::vector<storable *> read;
        // The walk is bounded by the count, not by a null next pointer.
        col_node *node = in.objects_read.first;
        for (int i = 0; i < in.objects_read.count; ++i, node = node->next)
            read.push_back(static_cast<storable *>(node->data));
        return read;
    }
};

TEST_F(PolylineDocument, RoundTripKeepsEveryStoredValue)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0, 1.5}, {10, 10}, {0, 10}}), 4);
    l->flags |= 5 | LINE_OUTLINE | LINE_FROZEN_ENTRY;
    l->nprops = 3;
    l->props = new int[3]{4, 0, 12};
    l->elev = 1.25;
    l->end_elev = -2;
    l->thickness = 0.5;
    l->vert_angle = 3;
    l->end_vert_angle = 7;
    l->vert_angle_yaw = 45;
    l->tool_comp = 1;
    l->max_speed = 1200;
    l->profile_id = 17;
    l->freezeRange(1, 2);
    VPolyline *open = line_of(pts({{1, 1}, {2, 3}}), 0);

    // The group is listed as an object of its own because the line stores just a reference to it;
    // without it the reference could not be resolved to read[1].
    std::vector<storable *> read = roundTrip({l, l->atts, open});
    ASSERT_EQ(read.size(), 3u);
    VPolyline *r = dynamic_cast<VPolyline *>(read[0]);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->layer, 4);
    EXPECT_EQ(r->flags, l->flags);
    ASSERT_EQ(r->npts, 4);
    // Coordinates are compared with a tolerance, the other numbers exactly.
    for (int i = 0; i < 4; ++i)
        EXPECT_POINT_NEAR(r->points[i], l->points[i], 1e-6);
    ASSERT_EQ(r->nprops, 3);
    EXPECT_EQ(r->props[2], 12);
    EXPECT_EQ(r->elev, 1.25);
    EXPECT_EQ(r->end_elev, -2);
    EXPECT_EQ(r->thickness, 0.5);
    EXPECT_EQ(r->vert_angle, 3);
    EXPECT_EQ(r->end_vert_angle, 7);
    EXPECT_EQ(r->vert_angle_yaw, 45);
    EXPECT_EQ(r->tool_comp, 1);
    EXPECT_EQ(r->max_speed, 1200);
    EXPECT_EQ(r->profile_id, 17);
    EXPECT_EQ(r->visible, 1);
    EXPECT_EQ(r->atts, read[1]);  // the group, resolved by class
    VPolyline *ro = dynamic_cast<VPolyline *>(read[2]);
    ASSERT_NE(ro, nullptr);
    EXPECT_FALSE(ro->isClosed());
    // The second line saved none of the optional values, so these are the loader's defaults.
    EXPECT_EQ(ro->nprops, 0);
    EXPECT_EQ(ro->props, nullptr);
    EXPECT_EQ(ro->atts, nullptr);
    EXPECT_EQ(ro->end_elev, 0);
    EXPECT_EQ(ro->vert_angle_yaw, -1000);
    // The group in read[1] is not deleted separately: it goes with the line that owns it.
    delete r;
    delete ro;
    delete l;
    delete open;
}

// The attributes a line saves, by name.
struct Saved {
    storable_attr_list *list;
    // save hands over a list that the caller must delete. It is a snapshot, so a changed line
    // needs a new Saved, and saving can itself turn a closed line round.
    explicit Saved(VPolyline *l) : list(l->save()) {}
    ~Saved() { delete list; }
    bool has(const char *name, int index = -1) { return list->find(name, index) != nullptr; }
    double number(const char *name)
    {
        // No test expects -99, so a value that was not read cannot pass for a stored 0.
        double v = -99;
        list->getDouble(name, v);
        return v;
    }
};

TEST(PolylineSave, ClosedLinesTurnCounterClockwise)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}));
    // Construction has already turned the square counter-clockwise, so one reversal makes it
    // clockwise.
    l->reverse();  // now clockwise
    ASSERT_LT(signed_area(l->npts, l->points), 0);
    Saved s(l);
    EXPECT_DOUBLE_EQ(s.number("area"), 100);
    // 100 / 773, about 0.1294: the positive area is used, so the line is turned before this is
    // worked out.
    EXPECT_NEAR(s.number("chaos_fact"), 100.0 / (0x300 + 4 + 1), 1e-6);
    EXPECT_GT(signed_area(l->npts, l->points), 0);  // the line itself turned
    point3d first;
    ASSERT_TRUE(s.list->getPoint3d("ctl", first, 0));
    point3d second;
    ASSERT_TRUE(s.list->getPoint3d("ctl", second, 1));
    // A left turn from the first stored edge to the next shows that the stored points follow the
    // turned order, not the one the line had before saving.
    EXPECT_GT(cross2(second - first, l->points[2] - second), 0);
    delete l;

    // A lead-opened contour counts as closed.
    VPolyline *lead = line_of(pts({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {1, 0}, {1, 0.5}}));
    // A plain assignment removes the ordinary closed bits, so save has just this flag to recognise
    // the contour by.
    lead->flags = LINE_FORCED_CLOSED;
    // The list is written clockwise, so this gives a clockwise line only if the constructor closed
    // it first and turned it. Its ends are about 1.12 apart, which has to be within the close
    // distance.
    lead->reverse();  // clockwise
    ASSERT_LT(signed_area(lead->npts, lead->points), 0);
    Saved t(lead);
    EXPECT_GT(t.number("area"), 0);
    delete lead;
}

TEST(PolylineSave, ConditionalKeys)
{
    VPolyline *l = line_of(pts({{0, 0}, {10, 0}}));
    {
        Saved s(l);
        EXPECT_EQ(s.number("area"), 0);
        EXPECT_EQ(s.number("chaos_fact"), 0);
        // Values at their defaults are left out, while nprops is written even when it is 0.
        for (const char *key : {"elev", "end_elev", "thickness", "vert_angle", "end_vert_angle", "vert_angle_yaw",
                                "tool_comp", "max_speed", "profile_id", "atts"})
            EXPECT_FALSE(s.has(key)) << key;
        EXPECT_TRUE(s.has("nprops"));
        EXPECT_TRUE(s.has("ctl", 1));
    }
    // The two angles are saved together: a non-zero end angle also brings in the start angle,
    // though that is still 0.
    l->end_vert_angle = 5;
    {
        Saved s(l);
        EXPECT_TRUE(s.has("vert_angle"));
        EXPECT_EQ(s.number("vert_angle"), 0);
        EXPECT_EQ(s.number("end_vert_angle"), 5);
        EXPECT_FALSE(s.has("vert_angle_yaw"));  // -1000 is not written
        VPolyline *r = static_cast<VPolyline *>(VPolyline::create());
        r->load(s.list);
        EXPECT_EQ(r->vert_angle_yaw, -1000);
        EXPECT_EQ(r->end_vert_angle, 5);
        delete r;
    }
    // An end elevation equal to elev can be left out because a missing one is read back as elev.
    l->elev = 3;
    l->end_elev = 3;
    {
        Saved s(l);
        EXPECT_TRUE(s.has("elev"));
        EXPECT_FALSE(s.has("end_elev"));  // equal to elev
    }
    delete l;
}

// Builds the attribute list of a stored line by hand.
storable_attr_list *stored(int npts, int nprops, int ctl_count, int prop_count)
{
    // The claimed counts are separate from the entries really added, so a list can promise more
    // than it holds. Point i is (i, i * i) and property i is 100 + i, which lets the checks tell
    // entries apart.
    storable_attr_list *list = new storable_attr_list;
    list->addInt("npts", npts);
    list->addInt("layer", -1);
    list->addInt("flags", 0x100 | 2);
    list->addDouble("elev", 4);
    for (int i = 0; i < ctl_count; ++i)
        list->addPoint3d("ctl", point3d(i, i * i, 0), i);
    list->addInt("nprops", nprops);
    for (int i = 0; i < prop_count; ++i)
        list->addInt("prop", 100 + i, i);
    return list;
}

TEST(PolylineLoad, RulesAndRepairs)
{
    LogCapture log;
    struct Case {
        const char *name;
        int npts, nprops, ctl, props;
        int want_npts, want_nprops;
        const char *log_text;
    };
    // A count slightly too high is kept and the gap filled: 4 claimed with 3 present gives a zero
    // fourth point and a log line. An absurd count falls back to the entries present, 2000000000
    // becoming 3, and a negative one becomes 0 without a message.
    const Case cases[] = {
        {"plain", 3, 2, 3, 2, 3, 2, nullptr},
        {"a point missing", 4, 0, 3, 0, 4, 0, "error reading point 3 on polyline n."},
        {"a property missing", 2, 3, 2, 2, 2, 3, "Error reading prop 2 on polyline n."},
        {"huge point count", 2000000000, 0, 3, 0, 3, 0, "Warning: bad \"npts\" 2000000000"},
        {"huge property count", 2, 1000000000, 2, 2, 2, 2, "Warning: bad \"nprops\" 1000000000"},
        {"negative counts", -5, -7, 2, 1, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        storable_attr_list *list = stored(c.npts, c.nprops, c.ctl, c.props);
        VPolyline *l = static_cast<VPolyline *>(VPolyline::create());
        l->load(list);
        EXPECT_EQ(l->npts, c.want_npts);
        EXPECT_EQ(l->nprops, c.want_nprops);
        EXPECT_EQ(l->layer, 65535);  // -1 keeps its low 16 bits
        EXPECT_EQ(l->flags, 0x302);  // 0x200 follows 0x100
        EXPECT_EQ(l->tool(), 2);
        // The list holds elev 4 and no end_elev, so the end takes over the 4.
        EXPECT_EQ(l->end_elev, 4);   // missing: elev
        if (c.want_npts > 2) {
            EXPECT_POINT_NEAR(l->points[2], point3d(2, 4), 0);
        }
        if (c.want_npts > 3) {
            EXPECT_POINT_NEAR(l->points[3], point3d(), 0);
        }
        if (c.want_nprops > 1) {
            EXPECT_EQ(l->props[1], 101);
        }
        // One capture spans the whole loop, so the expected texts differ from case to case and
        // cannot match an earlier message.
        if (c.log_text) {
            EXPECT_NE(log.text().find(c.log_text), std::string::npos) << log.text();
        }
        // Whatever was read can be saved again.
        delete l->save();
        delete l;
        delete list;
    }
}

TEST(PolylineLoad, UnknownAttachmentGroupIsLogged)
{
    LogCapture log;
    storable_attr_list *list = stored(2, 0, 2, 0);
    // A reference to an object that does not exist. It is resolved in restorePointers, which needs
    // load to have run first; the failure leaves a null group and a log entry while the line stays
    // usable.
    list->add("atts", "987654", "pointer");
    VPolyline *l = static_cast<VPolyline *>(VPolyline::create());
    l->load(list);
    l->restorePointers();
    EXPECT_EQ(l->atts, nullptr);
    EXPECT_NE(log.text().find("Cannot restore attachments in polyline"), std::string::npos);
    delete l;
    delete list;
}

// ---------------------------------------------------------------- the preferences stay out

TEST_F(PolylineDocument, PreferencesAreNeverPartOfADocument)
{
    ASSERT_NE(prefs, nullptr);
    EXPECT_EQ(prefs->save_flag, 0);
    VPolyline *l = line_of(pts({{0, 0}, {1, 1}}));
    std::string file = dir_.file("all.xml");
    {
        // The inner block ends the writer's life before the file is opened for reading.
        storable_libxml_file out(file.c_str());
        // Written uncompressed so that the file can be searched as plain text.
        out.compression = 0;
        col_list all(0);  // every live object but the library's own placeholder
        // Walks the global list of live objects, so a stray object would be offered to the writer
        // as well.
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next)
            if (!static_cast<storable *>(node->data)->isUndefined())
                all.append(node->data);
        ASSERT_TRUE(out.write(&all));
    }
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("korvel_prefs"), std::string::npos);
    // Without this the absence above would prove little: it shows that the text is readable and
    // that the line was written.
    EXPECT_NE(text.str().find("polyline"), std::string::npos);
    EXPECT_EQ(prefs->save_flag, 0);
    delete l;
}

}  // namespace
