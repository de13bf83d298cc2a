// The sheet layout: how copies are made and turned, where the first copy
// stands, which of two candidates wins, what the fill passes accept, the
// page figures, and properties over a table of generated jobs.
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "samples_support.h"
#include "samples_test_support.h"
#include "text_font.h"

using samplestest::circle;
using samplestest::closed_line;
using samplestest::rectangle;
using samplestest::SamplesFixture;

namespace {

// Gives each test a 1000 x 700 sheet with known margins and gaps. Tests add parts to cut_list and
// then either run the whole layout with layout_cut_page or call single steps such as makeCopies
// and fillStrip; copies wait in to_place and move to placed.
class SheetLayout : public SamplesFixture {
protected:
    void SetUp() override
    {
        SamplesFixture::SetUp();
        // Leaves a usable area of 980 x 680, from (10, 10) to (990, 690).
        sheet(1000, 700, 10, 10, 10, 10);
        prefs->cut_tool_compensation[1] = 0.25;
        prefs->cut_separation_gap = 1;
        // Higher than the parts of most tests, so that the strip limit turns a copy only where a
        // test lowers it.
        prefs->max_nesting_strip = 1000;
    }
    // The gap the layout keeps beside a copy: the tool compensation on both sides, the separation
    // gap and 0.5. With the values above it is 2 * 0.25 + 1 + 0.5 = 2. It is read from the
    // preferences at each call and so follows changes to them.
    double g() const { return 2 * prefs->cut_tool_compensation[1] + prefs->cut_separation_gap + 0.5; }

    // The margins come in the order left, right, top, bottom; y grows upwards, so the bottom
    // margin is where y starts.
    void sheet(double w, double h, double l, double r, double t, double b)
    {
        prefs->page_width = w;
        prefs->page_height = h;
        prefs->left_margin = l;
        prefs->right_margin = r;
        prefs->top_margin = t;
        prefs->bottom_margin = b;
    }

    // The index must be below the list's count, since the node is used without a check; tests
    // assert the count first where it is in doubt.
    static VScaledPart *at(const col_list &list, int i)
    {
        return static_cast<VScaledPart *>(list.nodeAt(i)->data);
    }
    static void box(VScaledPart *c, point3d &min, point3d &max) { c->bounds(min, max); }
};

// True means that nothing is left to place. With no copies that holds at once, and no page is
// started.
TEST_F(SheetLayout, EmptyListEndsAtOnce)
{
    EXPECT_TRUE(layout_cut_page(true, false));
    EXPECT_EQ(cut_list->page, 0);
    EXPECT_EQ(cut_list->placed.count, 0);
}

// The outline lies at (100, 200) on purpose: where a part was drawn must not affect where its copy
// stands.
TEST_F(SheetLayout, SingleCopyStandsAtTheGapFromTheLeftMargin)
{
    VCAMPart *p = add_part("P", {37}, rectangle(100, 200, 40, 20));
    cut_list->add(p, 37);
    EXPECT_TRUE(layout_cut_page(true, false));
    ASSERT_EQ(cut_list->placed.count, 1);
    VScaledPart *c = at(cut_list->placed, 0);
    // Across, the copy keeps the gap from the margin, 10 + 2 = 12; upwards it stands right on the
    // margin at 10.
    EXPECT_NEAR(c->bbox_min.x, 10 + g(), 1e-9);
    EXPECT_NEAR(c->bbox_min.y, 10, 1e-9);
    EXPECT_EQ(cut_list->page, 1);
    // Area of the outline over the usable area: 40 * 20 = 800 of 980 * 680 = 666400, about 0.0012.
    EXPECT_NEAR(cut_list->efficiency, 800.0 / (980 * 680), 1e-9);
}

TEST_F(SheetLayout, CopiesAreTurnedByTheNestingSetting)
{
    struct row {
        const char *why;
        // 0 searches for the narrowest turn, 1 turns by the part's rotation vector, and 2 does
        // neither. A zero vector acts like 2, and both still give the half turn: (0, 0)..(100, 10)
        // becomes (-100, -10)..(0, 0).
        int nest_aux;
        point3d rotation;
        double strip_limit;
        std::vector<point3d> outline;
        // The box before placing. Turns are made about the origin, which is why it can be
        // negative.
        point3d min, max;
    };
    const row rows[] = {
        // No turn is narrower: a half turn, height 0, no quarter turn
        // however tall.
        {"search, none narrower", 0, {}, 50, rectangle(0, 0, 10, 500), {-10, -500, 0}, {0, 0, 0}},
        // 90 degrees is narrowest (45 steps), 100 high: a quarter turn more
        // when the strip limit is below that.
        {"search, strip limit above", 0, {}, 200, rectangle(0, 0, 100, 10), {-10, 0, 0}, {0, 100, 0}},
        {"search, strip limit below", 0, {}, 50, rectangle(0, 0, 100, 10), {0, 0, 0}, {100, 10, 0}},
        {"rotation vector up", 1, {0, 1, 0}, 1000, rectangle(0, 0, 100, 10), {-10, 0, 0}, {0, 100, 0}},
        {"rotation vector down", 1, {0, -1, 0}, 1000, rectangle(0, 0, 100, 10), {-10, 0, 0}, {0, 100, 0}},
        {"zero rotation vector", 1, {}, 1000, rectangle(0, 0, 100, 10), {-100, -10, 0}, {0, 0, 0}},
        {"no turn", 2, {}, 1000, rectangle(0, 0, 100, 10), {-100, -10, 0}, {0, 0, 0}},
    };
    for (const row &r : rows) {
        // The copies refer to their parts through parent, so the list is emptied before the parts
        // are deleted.
        cut_list->clear();
        clear_parts();
        prefs->max_nesting_strip = r.strip_limit;
        VCAMPart *p = add_part("P", {37}, r.outline);
        p->part->nest_aux = r.nest_aux;
        p->part->rotation[0] = r.rotation;
        cut_list->add(p, 37);
        // Makes and turns the copies without placing them, so the box shows the turn alone.
        ASSERT_EQ(cut_list->makeCopies(false), 1);
        point3d min, max;
        box(at(cut_list->to_place, 0), min, max);
        EXPECT_NEAR(min.x, r.min.x, 1e-6) << r.why;
        EXPECT_NEAR(min.y, r.min.y, 1e-6) << r.why;
        EXPECT_NEAR(max.x, r.max.x, 1e-6) << r.why;
        EXPECT_NEAR(max.y, r.max.y, 1e-6) << r.why;
    }
}

TEST_F(SheetLayout, PaperSideOffMirrorsAndDropsZ)
{
    // A height of 5 on each point, so that the check for 0 at the end can't pass by chance.
    std::vector<point3d> outline = rectangle(0, 0, 40, 20);
    for (auto &q : outline)
        q.z = 5;
    VCAMPart *p = add_part("P", {37}, outline);
    prefs->printer_paper_side = false;
    cut_list->add(p, 37);
    cut_list->makeCopies(false);
    VScaledPart *c = at(cut_list->to_place, 0);
    point3d min, max;
    box(c, min, max);
    // The half turn gives (-40, -20)..(0, 0), the mirror (-40, 0)..(0, 20).
    EXPECT_NEAR(min.y, 0, 1e-9);
    EXPECT_NEAR(max.y, 20, 1e-9);
    VPolyline *o = c->firstOutline();
    for (int i = 0; i < o->npts; ++i)
        EXPECT_EQ(o->points[i].z, 0);
}

// A part with parity yields two copies for each one asked for, itself and a mirrored twin, and
// they must alternate in the list so that pairs stay together.
TEST_F(SheetLayout, ParityTwinsComeInTurn)
{
    // A triangle with its right angle at the origin differs from its mirror image, so the twins
    // can be told apart by their boxes.
    VCAMPart *p = add_part("P", {37}, {{0, 0, 0}, {40, 0, 0}, {0, 30, 0}});
    p->part->parity = true;
    cut_list->add(p, 37);
    cut_list->add(p, 37);
    // Two copies asked for, times two for the twins.
    EXPECT_EQ(cut_list->makeCopies(true), 4);
    EXPECT_EQ(cut_list->copies_made, 4);
    EXPECT_EQ(cut_list->page, 1);
    // C, M, C, M: the twins are mirrored top to bottom.
    std::vector<double> ys;
    for (int i = 0; i < 4; ++i) {
        point3d min, max;
        box(at(cut_list->to_place, i), min, max);
        ys.push_back(min.y);
    }
    // The half turn takes y from 0..30 to -30..0, so the lowest y is -30; mirroring that gives
    // 0..30 with the lowest y at 0.
    EXPECT_NEAR(ys[0], -30, 1e-9);
    EXPECT_NEAR(ys[1], 0, 1e-9);
    EXPECT_NEAR(ys[2], -30, 1e-9);
    EXPECT_NEAR(ys[3], 0, 1e-9);
    // Without the mirrored switch the part's parity has no effect, and the two copies asked for
    // are all that is made.
    EXPECT_EQ(cut_list->makeCopies(false), 2);
}

// All three parts are 50 high, so height can't decide between them and the wasted room has to.
TEST_F(SheetLayout, EqualHeightsTheSmallerWasteGoesFirst)
{
    add_part("A", {37}, rectangle(0, 0, 50, 50));
    // Pointed on both sides: wastes room next to a straight edge either way.
    add_part("D", {37}, {{0, 25, 0}, {20, 0, 0}, {40, 0, 0}, {60, 25, 0}, {40, 50, 0}, {20, 50, 0}});
    add_part("R", {37}, rectangle(0, 0, 50, 50));
    // Added as A, D, R but expected as A, R, D, so an outcome that merely follows the order of
    // adding would fail.
    for (const char *name : {"A", "D", "R"})
        cut_list->add(cut_list->findPart(name), 37);
    EXPECT_TRUE(layout_cut_page(true, false));
    ASSERT_EQ(cut_list->placed.count, 3);
    EXPECT_STREQ(at(cut_list->placed, 0)->parent->name, "A");
    EXPECT_STREQ(at(cut_list->placed, 1)->parent->name, "R");
    EXPECT_STREQ(at(cut_list->placed, 2)->parent->name, "D");
    // R stands g from A.
    EXPECT_NEAR(at(cut_list->placed, 1)->bbox_min.x - at(cut_list->placed, 0)->bbox_max.x, g(), 1.0);
}

// Probes the limit from both sides. With a strip of 100 and a gap of 2, a copy may be at most 100
// - 4 = 96 high: 95.95 is placed and 96.05 is not.
TEST_F(SheetLayout, StripFillingNeedsTwiceTheGapBelowTheStripTop)
{
    const double strip = 100;
    for (double slack : {-0.05, 0.05}) {
        cut_list->clear();
        clear_parts();
        double h = strip - 2 * g() + slack;
        VCAMPart *p = add_part("P", {37}, rectangle(0, 0, 30, h));
        cut_list->add(p, 37);
        cut_list->makeCopies(false);
        // Left, right, bottom and top of the strip, here 10..990 by 10..110.
        cut_list->fillStrip(10, 990, 10, 10 + strip);
        EXPECT_EQ(cut_list->placed.count, slack < 0 ? 1 : 0) << slack;
        if (cut_list->placed.count == 1) {
            VScaledPart *c = at(cut_list->placed, 0);
            EXPECT_NEAR(c->bbox_min.x, 10 + g(), 1e-6);
            // Inside a strip the copy keeps the gap from the bottom too, unlike the first copy of
            // a page, which stands on the margin.
            EXPECT_NEAR(c->bbox_min.y, 10 + g(), 1e-6);
        }
    }
}

TEST_F(SheetLayout, ZeroUsableHeightGivesEfficiencyZero)
{
    VCAMPart *p = add_part("P", {37}, rectangle(0, 0, 40, 20));
    cut_list->add(p, 37);
    // 20 high less margins of 10 and 10 leaves a usable height of 0. The efficiency is a share of
    // the usable area, so this case has to give 0 and not divide by zero.
    sheet(1000, 20, 10, 10, 10, 10);
    // False, because the copy is still waiting to be placed.
    EXPECT_FALSE(layout_cut_page(true, false));
    EXPECT_EQ(cut_list->efficiency, 0);
    EXPECT_EQ(cut_list->placed.count, 0);
}

// Returns the whole file as one string, or an empty one if it can't be opened.
std::string read_file(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Calibration scales placed copies by real over measured size. A measured size of 0 can't be
// divided by: it must give one log line and leave the copies as they are.
TEST_F(SheetLayout, CalibrationScalesOrLogsOnce)
{
    VCAMPart *p = add_part("P", {37}, rectangle(0, 0, 40, 20));
    cut_list->add(p, 37);
    layout_cut_page(true, false);
    VScaledPart *c = at(cut_list->placed, 0);
    point3d min0, max0;
    box(c, min0, max0);

    // An array and not a pointer to a literal, because mkstemp writes the final name into it.
    char path[] = "/tmp/samples_logXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the name is needed, as the log is opened again as a stream below.
    close(fd);
    FILE *saved = log_file;
    log_file = fopen(path, "w");
    prefs->printer_real_length = 100;
    prefs->printer_measured_length = 0;
    prefs->printer_real_width = 100;
    prefs->printer_measured_width = 100;
    cut_list->applyCalibration();
    // Closing writes out what is still buffered, so it has to come before the file is read; the
    // global log is put back right after.
    fclose(log_file);
    log_file = saved;
    EXPECT_EQ(read_file(path), "Error: Invalid printer measured dimensions !\n");
    unlink(path);
    point3d min, max;
    box(c, min, max);
    // Compared exactly, since the copy must not have been touched at all, not even scaled by 1.
    EXPECT_EQ(min.x, min0.x);
    EXPECT_EQ(max.y, max0.y);

    // Length acts on x and width on y: 100 / 50 doubles x, and 100 / 200 halves y.
    prefs->printer_measured_length = 50;
    prefs->printer_measured_width = 200;
    cut_list->applyCalibration();
    box(c, min, max);
    EXPECT_NEAR(min.x, 2 * min0.x, 1e-9);
    EXPECT_NEAR(max.y, 0.5 * max0.y, 1e-9);
}

// ---------------------------------------------------------------- properties

std::vector<point3d> l_shape(double w, double h)
{
    // Two arms, each a third of the box wide or high. For 90 x 70 the notch runs from (30, 23.3)
    // to the far corner, room a neighbouring copy may reach into.
    return {{0, 0, 0}, {w, 0, 0}, {w, h / 3, 0}, {w / 3, h / 3, 0}, {w / 3, h, 0}, {0, h, 0}};
}

// A concave outline with the curves of a shoe upper's side.
std::vector<point3d> shoe_like()
{
    std::vector<point3d> p;
    // x runs from 0 to 120 and y follows a hump that sinks to 40 - 10 = 30 in the middle, where
    // the second sine is at -1.
    for (int i = 0; i <= 40; ++i) {
        double t = M_PI * i / 40;
        p.push_back({120 - 120 * std::cos(t) * 0.5 - 60, 40 * std::sin(t) + 10 * std::sin(3 * t), 0});
    }
    // The way back lies above the line between the ends, which makes the lower side hollow as
    // well.
    p.push_back({80, 12, 0});
    p.push_back({40, 3, 0});
    return p;
}

// One line of the table: how many copies to ask for, whether they come in pairs, and a sheet with
// the same margin on its four sides.
struct job {
    const char *name;
    int copies;
    bool parity;
    double width, height, margin;
};

// Lays out each job page by page and checks what must hold for any job: copies inside the margins,
// no two outlines touching, and no copy lost or placed twice. A part too large for the sheets
// shows that what can't be placed stays behind without stopping the rest.
TEST_F(SheetLayout, EveryJobIsLaidOutSoundly)
{
    const job jobs[] = {
        {"one copy", 1, false, 500, 400, 10},     {"few, parity", 3, true, 500, 400, 10},
        {"many", 24, false, 1000, 700, 20},       {"many, parity", 20, true, 1500, 1000, 5},
        {"narrow sheet", 12, true, 300, 900, 15}, {"50 copies", 50, false, 1500, 1000, 10},
        {"200 copies", 200, false, 1500, 1000, 10}, {"100 pairs", 100, true, 1200, 800, 25},
        {"no margins", 10, true, 800, 600, 0},
    };
    for (const job &j : jobs) {
        cut_list->clear();
        clear_parts();
        sheet(j.width, j.height, j.margin, j.margin, j.margin, j.margin);
        std::vector<VCAMPart *> parts = {
            add_part("rect", {37}, rectangle(0, 0, 80, 35)),
            add_part("L", {37}, l_shape(90, 70)),
            add_part("ring", {37}, circle(0, 0, 30)),
            add_part("shoe", {37}, shoe_like()),
        };
        // The ring has a hole; one part is larger than any sheet.
        parts[2]->base_spart->lines.append(closed_line(circle(0, 0, 8, 16)));
        // Marks the outline anew now that the hole has been added, so that the ring and not the
        // hole counts as the part's edge.
        parts[2]->base_spart->markLargestOutline();
        // Even the diagonal of the largest sheet, 1500 x 1000, is only about 1803, so no turn
        // makes a length of 2000 fit.
        VCAMPart *huge = add_part("huge", {37}, rectangle(0, 0, 2000, 50));
        int wanted = 0;
        for (int i = 0; i < j.copies; ++i) {
            // Goes round the four parts. Parity and turning are set on the part, not on the copy,
            // so a later round overwrites what an earlier one set.
            VCAMPart *p = parts[static_cast<size_t>(i) % parts.size()];
            p->part->parity = j.parity;
            p->part->nest_aux = i % 3;
            cut_list->add(p, 37);
            // Pairs count double: the job of 3 with parity wants 6 copies, and 7 with the huge
            // one.
            wanted += j.parity ? 2 : 1;
        }
        cut_list->add(huge, 37);
        ++wanted;

        // The first argument starts the job and makes the copies; later pages pass false and go on
        // with what is left. The second allows mirrored twins.
        bool done = layout_cut_page(true, true);
        EXPECT_EQ(cut_list->copies_made, wanted) << j.name;
        int placed_total = 0, pages = 0;
        const double L = j.margin, R = j.width - j.margin, B = j.margin, T = j.height - j.margin;
        for (;;) {
            ++pages;
            int n = cut_list->placed.count;
            placed_total += n;
            for (int a = 0; a < n; ++a) {
                VScaledPart *ca = at(cut_list->placed, a);
                point3d min, max;
                box(ca, min, max);
                // The small tolerance covers rounding from turning and moving the copies.
                EXPECT_GE(min.x, L - 1e-6) << j.name;
                EXPECT_GE(min.y, B - 1e-6) << j.name;
                EXPECT_LE(max.x, R + 1e-6) << j.name << " " << ca->parent->name << " " << a << "/" << n << " " << min.x << "," << min.y << " " << max.y;
                EXPECT_LE(max.y, T + 1e-6) << j.name;
                EXPECT_STRNE(ca->parent->name, "huge");
                VPolyline *oa = ca->firstOutline();
                for (int b = a + 1; b < n; ++b) {
                    VScaledPart *cb = at(cut_list->placed, b);
                    VPolyline *ob = cb->firstOutline();
                    // Asked both ways round, so a pair passes only if each outline finds the other
                    // one outside.
                    bool apart = oa->isOutside(ob) && ob->isOutside(oa);
                    EXPECT_TRUE(apart) << j.name << " copies " << a << " and " << b << " " << ca->parent->name << " " << cb->parent->name;
                }
            }
            // The huge copy keeps done from becoming true, so the usual end is a page on which
            // nothing could be placed; the limit of 100 only guards against an endless loop.
            if (done || n == 0 || pages > 100)
                break;
            done = layout_cut_page(false, true);
        }
        EXPECT_FALSE(done) << j.name;  // the huge copy stays
        // Each copy but the huge one is on some page, and none on two.
        EXPECT_EQ(placed_total, wanted - 1) << j.name;
        ASSERT_EQ(cut_list->to_place.count, 1) << j.name;
        EXPECT_STREQ(at(cut_list->to_place, 0)->parent->name, "huge");
        EXPECT_FALSE(cut_list->fitsSheet(at(cut_list->to_place, 0)));
    }
}

// ---------------------------------------------------------------- random jobs

// The test's own plane geometry: an outline is the closed polygon through
// all its points (a contour opened by a cut lead with its lead points).
namespace own {

// Twice the signed area of the triangle o, a, b: positive when b lies to the left of the line from
// o to a, 0 when the three are in line.
double cross(const point3d &o, const point3d &a, const point3d &b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Whether the closed segments ab and cd have a point in common.
bool segments_meet(const point3d &a, const point3d &b, const point3d &c, const point3d &d)
{
    // d1 and d2 tell on which side of cd the ends a and b lie, d3 and d4 the same for c and d
    // against ab.
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // A true crossing: each segment has its ends strictly on opposite sides of the other.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    // Touching ends and segments in line give a 0 above, which says only that the point is on the
    // endless line; the box test tells whether it is on the segment. For (0, 0)-(10, 0) the point
    // (12, 0) gives 0 but lies beyond 10, so it doesn't meet.
    auto on = [](const point3d &p, const point3d &q, const point3d &r, double side) {
        return side == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

// Even-odd rule with a ray towards +x.
bool inside(const point3d &p, const std::vector<point3d> &poly)
{
    bool in = false;
    // j follows one behind i and starts at the last point, so the closing edge is tested as well.
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const point3d &a = poly[i], &b = poly[j];
        // One end counts as above only if strictly higher, so a corner level with the ray is not
        // counted twice. Level edges fail the first test, which also keeps the division from being
        // by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y))
            in = !in;
    }
    return in;
}

// Whether two closed polygons share any point: an edge of one meets an
// edge of the other, or one lies inside the other.
bool overlap(const std::vector<point3d> &a, const std::vector<point3d> &b)
{
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            if (segments_meet(a[i], a[(i + 1) % a.size()], b[j], b[(j + 1) % b.size()]))
                return true;
    // If no edges meet, the polygons are either apart or one is wholly inside the other, so
    // testing one point of each is enough. Both need at least one point; the caller checks for
    // three.
    return inside(a[0], b) || inside(b[0], a);
}

}  // namespace own

// The points of a copy's outline (the line flagged 0x400).
std::vector<point3d> outline_points(VScaledPart *copy)
{
    for (VPolyline *l : samples::items<VPolyline>(copy->lines))
        if (l->flags & LINE_OUTLINE)
            return std::vector<point3d>(l->points, l->points + l->npts);
    // A copy without a flagged line gives an empty result, which the size check in the random test
    // reports.
    return {};
}

// A star-shaped outline about the origin: n corners at radii between a
// fraction of r and r.
std::vector<point3d> random_outline(std::mt19937 &rng, double r)
{
    std::uniform_real_distribution<double> u(0, 1);
    // 4 to 31 corners.
    int n = 4 + static_cast<int>(u(rng) * 28);
    double low = 0.35 + 0.5 * u(rng);
    std::vector<point3d> p;
    for (int i = 0; i < n; ++i) {
        // The shift is at most 0.8 of a step, so the angles keep rising and the outline can't
        // cross itself. Even with 4 corners two neighbours are less than 1.8 * 90 = 162 degrees
        // apart, so the origin stays inside.
        double t = 2 * M_PI * (i + 0.8 * u(rng)) / n;
        double radius = r * (low + (1 - low) * u(rng));
        p.push_back({radius * std::cos(t), radius * std::sin(t), 0});
    }
    return p;
}

// A cut lead on the line as the Add Cut Entry command gives it: an arc
// entry and exit outside or inside, a straight one, or an overcut.
void random_lead(std::mt19937 &rng, VPolyline *line)
{
    std::uniform_real_distribution<double> u(0, 1);
    // Radius from 1 to 8; the sign chosen below picks the side of the line, negative in about 70
    // of 100 cases.
    double radius = 1 + 7 * u(rng);
    double side = u(rng) < 0.7 ? -1 : 1;
    point3d none(0, 0, 0);
    // The draw gives 0 to 3 with equal chance, and 3 is the overcut in the default branch.
    switch (static_cast<int>(u(rng) * 4)) {
    case 0:
        line->addArcEntry(side * radius, M_PI / 2, none);
        // Set back to the origin so that the exit starts from the same point as the entry did,
        // whatever that call left in it.
        none = point3d(0, 0, 0);
        line->addArcExit(side * radius, M_PI / 2, none);
        break;
    case 1:
        line->addArcEntry(side * radius, M_PI, none);
        break;
    case 2:
        line->addObliqueEntry(side * radius, M_PI / 4);
        line->addObliqueExit(side * radius, M_PI / 4);
        break;
    default:
        line->addOvercut(radius);
        break;
    }
}

// Tries 300 random jobs against geometry written separately for the test, so that an error in the
// program's own outline tests can't hide an overlap. Parts, holes, leads, margins and gaps are
// drawn anew for each job.
TEST_F(SheetLayout, RandomJobsKeepEveryCopyOnTheSheetAndApart)
{
    int jobs_with_leads = 0, pages_checked = 0, copies_checked = 0;
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // The seed fixes the job, so a failure that names it can be repeated. Adding or moving a
        // draw from rng changes what the later draws of each seed give.
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0, 1);
        cut_list->clear();
        clear_parts();
        const double W = 150 + 1000 * u(rng), H = 150 + 900 * u(rng);
        // Margins stay below 25, so at least 100 x 100 of the smallest sheet, 150 x 150, is
        // usable.
        const double L = 25 * u(rng), R = 25 * u(rng), T = 25 * u(rng), B = 25 * u(rng);
        sheet(W, H, L, R, T, B);
        prefs->cut_tool_compensation[1] = u(rng);
        prefs->cut_separation_gap = 3 * u(rng);
        prefs->max_nesting_strip = 60 + 600 * u(rng);
        prefs->printer_paper_side = u(rng) < 0.8;
        const bool mirrored = u(rng) < 0.5;

        int parts = 1 + static_cast<int>(u(rng) * 4);
        bool leads = false;
        for (int k = 0; k < parts; ++k) {
            std::string name = "P" + std::to_string(k);
            // Up to 88, so an outline can be about 176 across and too big for a small sheet; such
            // copies are meant to stay in to_place.
            double r = 8 + 80 * u(rng);
            VCAMPart *p = add_part(name.c_str(), {37}, random_outline(rng, r));
            p->part->nest_aux = static_cast<int>(u(rng) * 3);
            p->part->rotation[0] = point3d(u(rng) - 0.5, u(rng) - 0.5, 0);
            p->part->parity = u(rng) < 0.4;
            VScaledPart *sp = p->base_spart;
            // Holes well inside the smallest radius, a cut lead on some.
            int holes = static_cast<int>(u(rng) * 3);
            // The centres are at -0.075 r and 0.075 r and the radius is 0.06 r, so two holes stay
            // 0.03 r apart.
            for (int h = 0; h < holes; ++h)
                sp->lines.append(closed_line(circle((h - 0.5) * r * 0.15, 0, r * 0.06, 12), 6));
            VPolyline *outline = sp->markLargestOutline();
            if (u(rng) < 0.5) {
                random_lead(rng, outline);
                leads = true;
                // Holes were appended after the outline, so the last line is a hole only if there
                // are any.
                if (holes && u(rng) < 0.5)
                    random_lead(rng, static_cast<VPolyline *>(sp->lines.last()->data));
                // A lead changes the line's points, so the outline is marked again before copies
                // are made from it.
                sp->markLargestOutline();
            }
            int count = 1 + static_cast<int>(u(rng) * 6);
            for (int c = 0; c < count; ++c)
                cut_list->add(p, 37);
        }
        jobs_with_leads += leads;

        bool done = layout_cut_page(true, mirrored);
        // Read after the first page, when the copies have been made; it includes mirrored twins,
        // which the number of add calls would not.
        const int made = cut_list->copies_made;
        int placed = 0;
        for (int page = 1;; ++page) {
            ASSERT_LE(page, 500) << "seed " << seed;
            std::vector<std::vector<point3d>> outlines;
            for (VScaledPart *c : samples::items<VScaledPart>(cut_list->placed)) {
                // Goes over the lines of the copy, not only its outline, so a cut lead running off
                // the usable area is caught too.
                for (VPolyline *l : samples::items<VPolyline>(c->lines))
                    for (int i = 0; i < l->npts; ++i) {
                        const point3d &q = l->points[i];
                        ASSERT_TRUE(q.x >= L - 1e-6 && q.x <= W - R + 1e-6 && q.y >= B - 1e-6 && q.y <= H - T + 1e-6)
                            << "seed " << seed << " page " << page << ": " << c->parent->name << " has (" << q.x
                            << ", " << q.y << ") off the usable area";
                    }
                outlines.push_back(outline_points(c));
                // Needed before the comparison below, which reads the first point of each outline.
                ASSERT_GE(outlines.back().size(), 3u) << "seed " << seed;
            }
            for (size_t a = 0; a < outlines.size(); ++a)
                for (size_t b = a + 1; b < outlines.size(); ++b)
                    ASSERT_FALSE(own::overlap(outlines[a], outlines[b]))
                        << "seed " << seed << " page " << page << ": copies " << a << " and " << b << " overlap";
            ++pages_checked;
            copies_checked += cut_list->placed.count;
            placed += cut_list->placed.count;
            // Tested after counting, so that the last page's copies are included. A page with
            // nothing placed ends the job when the rest fits nowhere.
            if (done || cut_list->placed.count == 0)
                break;
            done = layout_cut_page(false, mirrored);
        }
        // Only copies that fit no sheet stay behind.
        EXPECT_EQ(placed + cut_list->to_place.count, made) << "seed " << seed;
        for (VScaledPart *c : samples::items<VScaledPart>(cut_list->to_place))
            EXPECT_FALSE(cut_list->fitsSheet(c)) << "seed " << seed;
    }
    // Guards against a test that passes without testing anything, for example if the leads were no
    // longer made or the sheets stayed empty.
    EXPECT_GT(jobs_with_leads, 100);
    EXPECT_GT(copies_checked, 1000);
    EXPECT_GT(pages_checked, 300);
}

// The list keeps what the layout knows of each copy still to be placed and
// of no other: a copy placed, or deleted with its part, leaves it behind.
TEST_F(SheetLayout, FactsAreKeptForTheCopiesToPlaceOnly)
{
    // Too small for the job on purpose: 12 copies of A with their twins take 12 * 6000 = 72000,
    // and the usable area is 310 * 200 = 62000. Copies therefore remain after the first page.
    sheet(330, 220, 10, 10, 10, 10);
    VCAMPart *a = add_part("A", {37}, rectangle(0, 0, 100, 60));
    VCAMPart *b = add_part("B", {37}, l_shape(90, 70));
    a->part->parity = true;
    for (int i = 0; i < 6; ++i) {
        cut_list->add(a, 37);
        cut_list->add(b, 37);
    }
    // Compares the copies that have facts with those in to_place as sets, so both a missing and a
    // left-over entry fail.
    auto expect_facts_of_to_place = [&](const char *when) {
        std::set<const VScaledPart *> copies;
        for (VScaledPart *c : samples::items<VScaledPart>(cut_list->to_place))
            copies.insert(c);
        std::set<const VScaledPart *> known;
        for (const auto &f : cut_list->facts)
            known.insert(f.first);
        EXPECT_EQ(known, copies) << when;
    };
    ASSERT_FALSE(layout_cut_page(true, true));
    ASSERT_GT(cut_list->placed.count, 0);
    ASSERT_GT(cut_list->to_place.count, 0);
    expect_facts_of_to_place("after the first page");
    // Removes A from the running job. The facts are keyed by the copy's address, so an entry left
    // behind would point to a copy that no longer exists.
    cut_list->forgetPart(a);
    expect_facts_of_to_place("after a part went");
    layout_cut_page(false, true);
    expect_facts_of_to_place("after the second page");
    cut_list->clear();
    EXPECT_TRUE(cut_list->facts.empty());
}

// ---------------------------------------------------------------- labels

TEST(CopyLabels, NamesAreCutAtTwentyCharacters)
{
    // The limit counts characters, not bytes: the ö is the 20th character but takes two bytes in
    // UTF-8, so the result is 21 bytes long and the letter is not split.
    EXPECT_EQ(utf8_prefix("Seitenteil_aussen_Löffel", 20), "Seitenteil_aussen_Lö");
    EXPECT_EQ(utf8_prefix("Seitenteil_aussen_Lö", 19), "Seitenteil_aussen_L");
    EXPECT_EQ(utf8_prefix("short", 20), "short");
    // A missing name is treated as an empty one.
    EXPECT_EQ(utf8_prefix(nullptr, 20), "");
}

class CopyLabel : public SheetLayout {
protected:
    void SetUp() override
    {
        // The base comes first, as it sets up the preferences that are changed below.
        SheetLayout::SetUp();
        // No stroke font in this root: the installed DejaVu Sans is used.
        char dir[] = "/tmp/samples_rootXXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        root = dir;
        setenv("QUENDAL_ROOT", dir, 1);
        setenv("FONTPATH", "/usr/share/fonts/truetype/dejavu", 1);
        prefs->default_font = "DejaVu Sans";
        // The label font is kept in a global once loaded. It is dropped after root, font path and
        // name are set, so that the next label loads it from these.
        reset_label_font();
    }
    void TearDown() override
    {
        // Drops the font loaded under this test's settings, so that later tests don't go on using
        // it.
        reset_label_font();
        rmdir(root.c_str());
        SheetLayout::TearDown();
    }
    std::string root;

    // The label lines (layer 1) of a copy and their box.
    static int label_box(VScaledPart *c, point3d &min, point3d &max)
    {
        int n = 0;
        // Starts inside out, so that the first label line sets both corners. If there is none, the
        // result is 0 and the box means nothing.
        min = point3d(1e9, 1e9, 0);
        max = point3d(-1e9, -1e9, 0);
        col_node *node = c->lines.first;
        for (int i = 0; i < c->lines.count; ++i, node = node->next) {
            VPolyline *l = static_cast<VPolyline *>(node->data);
            if (l->layer != 1)
                continue;
            ++n;
            point3d a, b;
            bounding_box(l->npts, l->points, a, b);
            min = point3d(std::min(min.x, a.x), std::min(min.y, a.y), 0);
            max = point3d(std::max(max.x, b.x), std::max(max.y, b.y), 0);
        }
        return n;
    }
};

TEST_F(CopyLabel, LabelsAreFourMillimetresHighAndTurnedOnTallCopies)
{
    VCAMPart *wide = add_part("Seitenteil_aussen_Löffel", {37}, rectangle(0, 0, 200, 60));
    VCAMPart *tall = add_part("Seitenteil_aussen_Löffel", {37}, rectangle(0, 0, 60, 200));
    // Gives the two parts different names by their first letter; the rest, and so the cut at 20
    // characters, is the same.
    tall->part->name[0] = 'T';
    prefs->draw_part_names = true;
    prefs->drawing_tool = 2;
    cut_list->add(wide, 37);
    cut_list->add(tall, 37);
    layout_cut_page(true, false);
    // The fixture dropped the font, so a font here shows that the layout loaded one to write the
    // labels.
    ASSERT_NE(label_font, nullptr);
    ASSERT_FALSE(label_font->invalid);
    ASSERT_EQ(cut_list->placed.count, 2);

    // The expected text is already cut to 20 characters. The list and its arrays belong to the
    // test, which deletes them below.
    col_list *expected = label_font->textOutlines("Seitenteil_aussen_Lö");
    double top = -1e9, bottom = 1e9;
    // In the ring the last node leads back to the first, which is turned into null to end the
    // loop.
    for (col_node *n = expected->first; n; n = n->next == expected->first ? nullptr : n->next) {
        auto *a = static_cast<point3d_array *>(n->data);
        for (int k = 0; k < a->count; ++k) {
            top = std::max(top, a->points[k].y);
            bottom = std::min(bottom, a->points[k].y);
        }
    }
    // 4 mm per font height.
    const double text_height = (top - bottom) * 4.0 / label_font->height();
    // Read before the list is deleted, and compared with the number of label lines on each copy.
    int contours = expected->count;
    for (col_node *n = expected->first; contours && n;) {
        col_node *next = n->next == expected->first ? nullptr : n->next;
        delete static_cast<point3d_array *>(n->data);
        n = next;
    }
    delete expected;

    for (int i = 0; i < 2; ++i) {
        VScaledPart *c = at(cut_list->placed, i);
        // Told by the parent and not by position, so the test doesn't depend on which copy is
        // placed first.
        bool is_tall = c->parent == tall->part;
        point3d min, max;
        int n = label_box(c, min, max);
        EXPECT_EQ(n, contours);
        // On the tall copy the text runs along y, so length and height change places.
        double along = is_tall ? max.y - min.y : max.x - min.x;
        double across = is_tall ? max.x - min.x : max.y - min.y;
        EXPECT_GT(along, across * 3);
        EXPECT_NEAR(across, text_height, 1e-6);
        EXPECT_GT(across, 3.0);
        point3d ref;
        c->refTextPoint(ref, false);
        // The label sits near the middle: 30 from the left on the copy 60 wide, and 30 + 70 = 100
        // on the one 200 wide, with 40 to spare either way.
        EXPECT_NEAR((min.x + max.x) / 2, c->bbox_min.x + 30 + (is_tall ? 0 : 70), 40);
        // The tool of the drawing.
        VPolyline *first_label = static_cast<VPolyline *>(c->lines.last()->data);
        // Labels are added behind the part's own lines, so the last line is one of them; it
        // carries the tool set as drawing_tool above.
        EXPECT_EQ(first_label->tool(), 2);
        EXPECT_EQ(c->firstOutline()->layer, 0);
    }
}

TEST_F(CopyLabel, NoSwitchNoLine)
{
    VCAMPart *p = add_part("P", {37}, rectangle(0, 0, 200, 60));
    cut_list->add(p, 37);
    layout_cut_page(true, false);
    // One line is the outline alone: without draw_part_names the layout adds no label.
    EXPECT_EQ(at(cut_list->placed, 0)->lines.count, 1);
    // The last argument switches the name on. Here it is off, and in the call below it is on but
    // the size of 0 stops the label.
    draw_copy_label(cut_list, at(cut_list->placed, 0), false, false);
    EXPECT_EQ(at(cut_list->placed, 0)->lines.count, 1);
    // A size at or below 0 writes nothing either.
    at(cut_list->placed, 0)->size = 0;
    draw_copy_label(cut_list, at(cut_list->placed, 0), false, true);
    EXPECT_EQ(at(cut_list->placed, 0)->lines.count, 1);
}

}  // namespace
