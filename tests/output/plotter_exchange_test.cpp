// HPGL export and import and ISO CNC import: the writer's numbers and
// commands, the readers' chains command by command, the arcs, broken
// files, and Debian's hp2xx reading our PLT files and writing the G-code
// we read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "export_test_support.h"
#include "dxf_export.h"
#include "plotter_exchange.h"

using namespace exchangetest;

namespace {

const double kTol = 1e-9;

struct xy {
    double x, y, z;
};

void expect_chains(const std::vector<point_chain> &got, const std::vector<std::vector<xy>> &want,
                   const std::string &what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].size(), want[i].size()) << what << " chain " << i;
        for (size_t k = 0; k < got[i].size(); ++k) {
            EXPECT_NEAR(got[i][k].x, want[i][k].x, kTol) << what << " chain " << i << " point " << k;
            EXPECT_NEAR(got[i][k].y, want[i][k].y, kTol) << what << " chain " << i << " point " << k;
            EXPECT_NEAR(got[i][k].z, want[i][k].z, kTol) << what << " chain " << i << " point " << k;
        }
    }
}

// Every point of the chain lies at radius r around (cx, cy).
void expect_on_circle(const point_chain &c, double cx, double cy, double r)
{
    for (const point3d &p : c)
        EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy), r, 1e-9);
}

void plane_box(const VPolyline *line, point3d &lo, point3d &hi)
{
    lo = point3d(DBL_MAX, DBL_MAX, 0);
    hi = point3d(-DBL_MAX, -DBL_MAX, 0);
    for (int i = 0; i < line->npts; ++i) {
        lo.x = std::min(lo.x, line->points[i].x);
        lo.y = std::min(lo.y, line->points[i].y);
        hi.x = std::max(hi.x, line->points[i].x);
        hi.y = std::max(hi.y, line->points[i].y);
    }
}

std::vector<VPolyline *> lines_of_part(VCAMPart *part)
{
    std::vector<VPolyline *> out;
    col_list all(0);
    part->allLines(all);
    col_node *n = all.first;
    for (int i = 0; i < all.count; ++i, n = n->next)
        out.push_back(static_cast<VPolyline *>(n->data));
    return out;
}

using PlotterExchange = exchange_fixture;

// ---------------------------------------------------------------- writing

TEST_F(PlotterExchange, WritesToolLinesCentredInPlotterUnits)
{
    // Box -10..10 x -5..5: centre (0, 0).  +10 mm is 400 units, -10 mm is
    // -399 (-399.5 truncated toward zero), -0.015 mm is 0 (-0.6 + 0.5).
    current_part = add_part("P", {36}, {make_line({{-10, -5, 0}, {10, 5, 0}, {-0.015, 0, 0}}, 0, 2),
                                        make_line({{0, 0, 0}, {3, 3, 0}}, 1, 0), make_line({}, 1, 3)});
    ASSERT_EQ(write_hpgl(path("open.plt").c_str(), -1), nullptr);
    EXPECT_EQ(read_file(path("open.plt")), "IN;\r\nSP2;\r\nPU-399,-199;\r\nPD400,200;\r\nPD0,0;\r\nPU0,0;\r\nSP;\r\n");

    VPolyline *line = static_cast<VPolyline *>(current_part->base_spart->lines.first->data);
    line->flags |= LINE_CLOSED;
    ASSERT_EQ(write_hpgl(path("closed.plt").c_str(), 0), nullptr);
    EXPECT_EQ(read_file(path("closed.plt")),
              "IN;\r\nSP2;\r\nPU-399,-199;\r\nPD400,200;\r\nPD0,0;\r\nPD-399,-199;\r\nPU0,0;\r\nSP;\r\n");

    EXPECT_EQ(hpgl_units(10, 0, 1016), 400);
    EXPECT_EQ(hpgl_units(-0.015, 0, 1016), 0);
    EXPECT_EQ(hpgl_units(1e300, 0, 1016), INT_MAX) << "no overflow";
    EXPECT_EQ(hpgl_units(NAN, 0, 1016), INT_MIN);
}

TEST_F(PlotterExchange, WritesTheChosenSizeOrTellsWhyNot)
{
    current_part = add_part("P", {36, 37}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    VScaledPart *big = static_cast<VScaledPart *>(current_part->part->scaled.nodeAt(1)->data);
    static_cast<VPolyline *>(big->lines.first->data)->points[2] = point3d(20, 10, 0);
    ASSERT_EQ(write_hpgl(path("37.plt").c_str(), 37), nullptr);
    EXPECT_NE(read_file(path("37.plt")).find("PD400,200;"), std::string::npos) << "the 20 mm wide size";

    struct {
        double size;
        std::string file, message;
    } cases[] = {
        {38, "x.plt", "Size not found !"},
        {36, path("no/such/folder/x.plt"), "Cannot write to file !"},
        {36, dir, "Cannot write to file !"},
    };
    for (const auto &c : cases) {
        const char *r = write_hpgl(c.file.c_str(), c.size);
        ASSERT_NE(r, nullptr) << c.size;
        EXPECT_EQ(std::string(r), c.message);
    }
    delete static_cast<VPolyline *>(current_part->base_spart->lines.first->data);
    current_part->base_spart->lines.clear();
    EXPECT_STREQ(write_hpgl(path("none.plt").c_str(), -1), "Part has no lines !");
    EXPECT_STREQ(write_hpgl(path("none.plt").c_str(), -1, nullptr), "Size not found !");
    EXPECT_TRUE(read_file(path("none.plt")).empty());
}

// "-" writes to standard output (here redirected to a file).
TEST_F(PlotterExchange, WritersTakeDashForStandardOutput)
{
    current_part = add_part("P", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    auto captured = [&](const std::function<bool()> &write) {
        fflush(stdout);
        int saved = dup(STDOUT_FILENO);
        FILE *sink = fopen(path("stdout").c_str(), "wb");
        dup2(fileno(sink), STDOUT_FILENO);
        bool ok = write();
        fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        fclose(sink);
        EXPECT_TRUE(ok);
        return read_file(path("stdout"));
    };
    EXPECT_EQ(captured([] { return write_hpgl("-", -1) == nullptr; }),
              "IN;\r\nSP1;\r\nPU-199,-199;\r\nPD200,-199;\r\nPD200,200;\r\nPD-199,200;\r\nPD-199,-199;\r\n"
              "PU0,0;\r\nSP;\r\n");
    std::string dxf = captured([] {
        VDXF_AAMA_Exporter e;
        return e.write("-", current_model->model);
    });
    EXPECT_EQ(dxf.rfind("   0\r\nSECTION\r\n   2\r\nHEADER\r\n   9\r\n$ACADVER\r\n   1\r\nAC1006\r\n", 0), 0u);
    EXPECT_NE(dxf.find("   0\r\nEOF\r\n"), std::string::npos);
    EXPECT_FALSE(feof(stdout) || ferror(stdout)) << "standard output stays open";
}

// ---------------------------------------------------------------- HPGL reading

TEST_F(PlotterExchange, HpglCommandsGiveChains)
{
    const double e = 0.025;  // mm per unit at 1016 units per inch
    struct {
        const char *text;
        std::vector<std::vector<xy>> want;
    } cases[] = {
        {"IN;PU0,0;PD100,0;PD100,100;PU;", {{{0, 0, 0}, {2.5, 0, 0}, {2.5, 2.5, 0}}}},
        // PA and PR draw as PU and PD left the pen (up at the start): up,
        // each move is a lone point; down, a line.
        {"PA100,100;PR10,10;", {{{100 * e, 100 * e, 0}}, {{110 * e, 110 * e, 0}}}},
        {"PA100,100;PD;PR10,10;", {{{100 * e, 100 * e, 0}, {110 * e, 110 * e, 0}}}},
        {"IN;SP1;PU;PA0,0,4000,0;PD;PA4000,4000;PU;", {{{100, 0, 0}, {100, 100, 0}}}},
        {"PD;PA40,0;PU;PR40,40;", {{{0, 0, 0}, {1, 0, 0}}, {{2, 1, 0}}}},
        {"PD;IN;PA40,0;", {{{1, 0, 0}}}},
        // Several pairs: a point each; a pen-up moves to its last pair.  A
        // line drawn with no chain open starts at the pen.
        {"PD10,20,30,40;", {{{0, 0, 0}, {10 * e, 20 * e, 0}, {30 * e, 40 * e, 0}}}},
        {"PU0,0,100,0;PD100,100 100,200;", {{{2.5, 0, 0}, {2.5, 2.5, 0}, {2.5, 5, 0}}}},
        {"PR;PU10,10,10,10;PD10,0;", {{{20 * e, 20 * e, 0}, {30 * e, 20 * e, 0}}}},
        // Three numbers are x, y, z; z is kept by later points.
        {"PU0,0;PD10,20,30;PD40,40;", {{{0, 0, 0}, {10 * e, 20 * e, 30 * e}, {40 * e, 40 * e, 30 * e}}}},
        // Pen up, pen select, init and page end a chain; a lone pen-up
        // point is a chain of its own; a pen-down after a pen select goes
        // on from where the pen is.
        {"PU0,0;PD100,0;SP2;PD100,100;PU0,0;PU40,0;",
         {{{0, 0, 0}, {2.5, 0, 0}}, {{2.5, 0, 0}, {2.5, 2.5, 0}}, {{0, 0, 0}}, {{1, 0, 0}}}},
        // A command begins with its two letters wherever they stand: after
        // ';', a line end, blanks or the last number of the command before;
        // letters in either case; a ',' right after the letters; an
        // unknown command is ignored.
        {"pu,0,0\npd100,0\n PD9,9;XX1,1;\r\n;;", {{{0, 0, 0}, {2.5, 0, 0}, {9 * e, 9 * e, 0}}}},
        {"PU0,0PD4000,0;PD4000,4000;", {{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}}}},
        {"PUPA0,0PDPR40,0,0,40PU", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}},
        // Label text runs whole to the terminator: ETX, or what DT sets
        // (DT; sets ETX again).
        {"PU0,0;PD40,0;LBPD;PU0,0;PA40,40;\x03PD40,40;", {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}},
        {"DT*;PU0,0;LBPD0,40;PU*PD40,0;", {{{0, 0, 0}, {1, 0, 0}}}},
        {"DT*;DT;PU0,0;LBa*PD0,40;\x03PD40,0;", {{{0, 0, 0}, {1, 0, 0}}}},
        {"PU0,0;LBno terminator;PD40,0;", {{{0, 0, 0}}}},
        {"", {}},
        {"PD;PU;SP1;", {}},
    };
    for (const auto &c : cases)
        expect_chains(hpgl_chains(c.text, 1016), c.want, c.text);
}

TEST_F(PlotterExchange, HpglArcsAndCircles)
{
    // CI50 after PU100,100: a full turn of radius 50 units, from (50, 100).
    std::vector<point_chain> c = hpgl_chains("PU100,100;CI50;", 1016);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].front().x, 1.25, kTol);
    EXPECT_NEAR(c[0].front().y, 2.5, kTol);
    EXPECT_NEAR(c[0].back().x, 1.25, 1e-9);
    EXPECT_NEAR(c[0].back().y, 2.5, 1e-9);
    EXPECT_EQ(c[0].size(), 126u);  // the start, 0.05 .. 6.20, then 2 pi
    expect_on_circle(c[0], 2.5, 2.5, 1.25);
    EXPECT_LT(c[0][1].y, 2.5) << "counter-clockwise from the left goes down";

    // With no chain open the circle starts one (at the pen position).
    c = hpgl_chains("SP1;CI40;", 1016);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].front().x, -1, kTol);
    expect_on_circle(c[0], 0, 0, 1);
    // A drawn chain keeps its points and gets the start point added.
    c = hpgl_chains("PU0,0;PD400,0;CI40;", 1016);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0][2].x, 9, kTol);

    // AA: centre absolute, angle in degrees; AR: centre relative to the
    // last point.  Neither moves the pen.
    c = hpgl_chains("PU100,0;AA0,0,90;PD;PR0,40;", 1016);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0][c[0].size() - 2].x, 0, kTol);
    EXPECT_NEAR(c[0][c[0].size() - 2].y, 2.5, kTol);
    EXPECT_NEAR(c[0].back().x, 2.5, kTol) << "PR from the pen position (100, 0)";
    EXPECT_NEAR(c[0].back().y, 1, kTol);
    c = hpgl_chains("PU100,0;AR-100,0,-90;", 1016);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].back().x, 0, kTol);
    EXPECT_NEAR(c[0].back().y, -2.5, kTol);
    expect_on_circle(c[0], 0, 0, 2.5);
    EXPECT_TRUE(hpgl_chains("AR10,10,90;", 1016).empty()) << "no chain to turn";
}

TEST(AddArcPoints, StepsEndsAndBounds)
{
    point_chain chain{{1, 0, 0}};
    add_arc_points(chain, point3d(0, 0, 0), M_PI);
    EXPECT_EQ(chain.size(), 1u + 61 + 1);  // 0.05 .. 3.05, then pi
    EXPECT_NEAR(chain.back().x, -1, 1e-12);
    EXPECT_NEAR(chain.back().y, 0, 1e-12);
    EXPECT_GT(chain[30].y, 0) << "positive angles turn counter-clockwise";

    chain.assign(1, point3d(1, 0, 2));
    add_arc_points(chain, point3d(0, 0, 2), -M_PI / 2);
    EXPECT_NEAR(chain.back().y, -1, 1e-12);
    EXPECT_NEAR(chain.back().z, 2, 1e-12);

    chain.clear();
    add_arc_points(chain, point3d(0, 0, 0), 1);
    EXPECT_TRUE(chain.empty());
    chain.assign(1, point3d(5, 5, 0));
    add_arc_points(chain, point3d(5, 5 + 1e-7, 0), 1);
    EXPECT_EQ(chain.size(), 1u) << "on the centre";
    add_arc_points(chain, point3d(0, 0, 0), NAN);
    EXPECT_EQ(chain.size(), 1u);
    // A runaway angle from a file adds at most two turns' worth of points
    // and ends where it would have.
    add_arc_points(chain, point3d(0, 0, 0), 1e12);
    EXPECT_LE(chain.size(), 1u + 252);
    EXPECT_NEAR(std::hypot(chain.back().x, chain.back().y), std::hypot(5, 5), 1e-6);
    point_chain exact{{5, 5, 0}};
    add_arc_points(exact, point3d(0, 0, 0), std::fmod(1e12, 2 * M_PI));
    EXPECT_NEAR(chain.back().x, exact.back().x, 1e-3);
    EXPECT_NEAR(chain.back().y, exact.back().y, 1e-3);
}

// ---------------------------------------------------------------- ISO CNC

TEST_F(PlotterExchange, CncProgramsGiveChains)
{
    struct {
        const char *text;
        std::vector<std::vector<xy>> want;
    } cases[] = {
        {"G0 X0 Y0\nN10 M3\nG1 X10 Y0\nG1 Y10\n", {{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}}},
        // A rapid move with a comment ends the chain and starts another.
        {"G1 X0 Y0\nX10\nG0 X0 Y0 (back to the origin, M5 L2)\nG1 X0 Y10\n",
         {{{0, 0, 0}, {10, 0, 0}}, {{0, 0, 0}, {0, 10, 0}}}},
        // A single-point chain before a rapid move is dropped.
        {"G1 X3 Y3\nG0 X0 Y0\nG1 X1 Y0\n", {{{0, 0, 0}, {1, 0, 0}}}},
        // Mode 1: each further X with its Y and Z is one more point.
        {"G1 X0 Y0 X10 Y0 Z-1 X10 Y10\n", {{{0, 0, 0}, {10, 0, -1}, {10, 10, -1}}}},
        // Skipped: '%' and CR-started lines, other G codes, lines with
        // P, L or Q, lines without coordinates; lower case is no word.
        {"%\n\rG1 X9\nG28 X5 Y5\nG1 X1 Y1\nG4 P1\ng1 x9\nG1 Q1 X7\nF100\nG1 X2 Y2 F200\nG81 X3 Y3 Z-1\n",
         {{{1, 1, 0}, {2, 2, 0}}}},
        // A program's header: codes that only set a mode and M words leave
        // the moves alone.
        {"%\nO1000\nG21 G90 G94 G17\nG40 G49 G80\nG54\nT1 M6\nS12000 M3\nG90 G0 X50 Y50\n"
         "G1 X60 Y50 F300 M8\nG1 G41 X60 Y60\nG18 G19 G42 G43 G44 G45 G46 G47 G48 G55 G56 G57 G58 G59 G1 X50\n"
         "M30\n%\n",
         {{{50, 50, 0}, {60, 50, 0}, {60, 60, 0}, {50, 60, 0}}}},
        {"G1 X0 Y0\nG1 X10 Y0\nG90 G0 X50 Y50\nG1 X60 Y50\n", {{{0, 0, 0}, {10, 0, 0}}, {{50, 50, 0}, {60, 50, 0}}}},
        // G91: each coordinate from the one before, until G90; several
        // points on a line go on from each other.
        {"G21 G91\nG0 X10 Y10 Z1\nG1 X5\nY5 Z-2\nG90 G1 X0 Y0\nG91 G1 X1 Y0 X1 Y1\n",
         {{{10, 10, 1}, {15, 10, 1}, {15, 15, -1}, {0, 0, -1}, {1, 0, -1}, {2, 1, -1}}}},
        // G20: inches, until G21.
        {"G20 G0 X1 Y1\nG1 X2 Y1\nG21 G1 X0 Y0\n", {{{25.4, 25.4, 0}, {50.8, 25.4, 0}, {0, 0, 0}}}},
        {"G20\nG0 X1 Y1\nG91 G1 X1\n", {{{25.4, 25.4, 0}, {50.8, 25.4, 0}}}},
        // A mode set on a skipped line is not set.
        {"G91 G28 X0 Y0\nG1 X1 Y1\nG20 G4 P1\nG1 X2 Y1\n", {{{1, 1, 0}, {2, 1, 0}}}},
        {"G1 X0 Y0 Z-1\nG1 X1\n", {{{0, 0, -1}, {1, 0, -1}}}},
        {"G0 X5 Y5\n", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        expect_chains(iso_cnc_chains(c.text), c.want, c.text);
}

TEST_F(PlotterExchange, CncArcsTurnTheirWay)
{
    // From (0, 0) to (10, 0) around (5, 0): G2 through (5, 5), G3 through
    // (5, -5).
    for (int g : {2, 3}) {
        SCOPED_TRACE(g);
        std::string text = "G0 X0 Y0\nG" + std::to_string(g) + " X10 Y0 I5 J0\n";
        std::vector<point_chain> c = iso_cnc_chains(text);
        ASSERT_EQ(c.size(), 1u);
        expect_on_circle(c[0], 5, 0, 5);
        EXPECT_NEAR(c[0].back().x, 10, 1e-9);
        double lo = 0, hi = 0;
        for (const point3d &p : c[0]) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        EXPECT_NEAR(g == 2 ? hi : -lo, 5, 0.01);
        EXPECT_NEAR(g == 2 ? lo : hi, 0, 1e-9);
        EXPECT_EQ(c[0].size(), 2u + 61);
    }
    // In inches the centre offsets are inches too.
    std::vector<point_chain> inch = iso_cnc_chains("G20 G0 X0 Y0\nG2 X1 Y0 I0.5 J0\n");
    ASSERT_EQ(inch.size(), 1u);
    expect_on_circle(inch[0], 12.7, 0, 12.7);
    EXPECT_NEAR(inch[0].back().x, 25.4, 1e-9);
    // A full circle: start and target alike turn a whole turn; the centre
    // is kept by a later arc without I and J.
    std::vector<point_chain> c = iso_cnc_chains("G1 X0 Y0\nG3 X0 Y0 I5 J0\nG1 X1 Y0\n");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_GT(c[0].size(), 120u);
    // Start or target on the centre: nothing drawn.
    EXPECT_EQ(iso_cnc_chains("G1 X0 Y0\nG2 X1 Y0 I0 J0\nG1 X2 Y2\n")[0].size(), 2u);
}

TEST_F(PlotterExchange, ReadersMakePartsNamedAfterTheFile)
{
    write_file(path("shoe.nc"), "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y5\nG0 X20 Y20\nG1 X22 Y20\n");
    std::unique_ptr<VCAMPart> part(read_iso_cnc(path("shoe.nc").c_str()));
    ASSERT_TRUE(part);
    EXPECT_STREQ(part->part->name, "shoe.nc");
    VPolyline *outline = part->base_spart->firstOutline();
    ASSERT_TRUE(outline);
    ASSERT_EQ(outline->npts, 4);
    point3d lo, hi;
    plane_box(outline, lo, hi);
    EXPECT_NEAR(lo.x, 0, kTol);
    EXPECT_NEAR(lo.y, 0, kTol);
    EXPECT_NEAR(hi.x, 22, kTol);
    EXPECT_NEAR(hi.y, 20, kTol);
    EXPECT_EQ(part->base_spart->lines.count, 3);

    write_file(path("plot.plt"), "IN;SP1;PU0,0;PD400,0,400,400,0,400,0,0;PU0,0;SP;");
    part.reset(read_hpgl(path("plot.plt").c_str()));
    ASSERT_TRUE(part);
    EXPECT_STREQ(part->part->name, "plot.plt");
    EXPECT_EQ(lines_of_part(part.get()).size(), 2u);
}

TEST_F(PlotterExchange, BrokenFilesGiveNoPart)
{
    std::string binary;
    for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>(b);
    std::string junk_line(1 << 20, '#');
    for (size_t i = 0; i < junk_line.size(); i += 7)
        junk_line[i] = "aZ,9.e-"[i % 7];
    write_file(path("binary"), binary);
    write_file(path("line"), junk_line);
    write_file(path("empty"), "");
    for (const char *name : {"binary", "line", "empty", "missing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_hpgl(path(name).c_str()), nullptr);
        EXPECT_EQ(read_iso_cnc(path(name).c_str()), nullptr);
    }
    EXPECT_EQ(read_hpgl(dir.c_str()), nullptr) << "a folder";
    EXPECT_EQ(read_iso_cnc(dir.c_str()), nullptr) << "a folder";
    // A pen move in a megabyte-long command is still read.
    write_file(path("long"), "PU0,0;PD" + std::string(1 << 20, ' ') + "40,0;");
    std::unique_ptr<VCAMPart> part(read_hpgl(path("long").c_str()));
    ASSERT_TRUE(part);
    prefs->plt_file_resolution = 0;
    EXPECT_EQ(read_hpgl(path("long").c_str()), nullptr) << "no unit size";
}

// No chain is cut short: 40,000 points in one pen-down command, in one CNC
// path, and an arc after them.
TEST_F(PlotterExchange, ChainsHaveNoPointLimit)
{
    const int n = 40000;
    std::string hpgl = "PU0,0;PD", cnc = "G0 X0 Y0\n";
    for (int i = 1; i <= n; ++i) {
        hpgl += std::to_string(i) + "," + std::to_string(i % 2) + (i < n ? "," : ";");
        cnc += "G1 X" + std::to_string(i) + " Y" + std::to_string(i % 2) + "\n";
    }
    hpgl += "CI10;";
    cnc += "G3 X" + std::to_string(n + 20) + " Y0 I10 J0\n";
    std::vector<point_chain> h = hpgl_chains(hpgl, 25.4);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].size(), static_cast<size_t>(n + 1 + 1 + 125));
    EXPECT_NEAR(h[0][n].x, n, kTol);
    std::vector<point_chain> c = iso_cnc_chains(cnc);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].size(), static_cast<size_t>(n + 1 + 62));
    EXPECT_NEAR(c[0].back().x, n + 20, 1e-9);
}

// Our export read back: the tools are lost and the closing pen-up comes
// back as a point at the origin.
TEST_F(PlotterExchange, ExportReadBackIsPinned)
{
    current_part = add_part("P", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 3, true),
                                        make_line({{2, 2, 0}, {8, 8, 0}}, 6, 2)});
    ASSERT_EQ(write_hpgl(path("out.plt").c_str(), -1), nullptr);
    std::unique_ptr<VCAMPart> part(read_hpgl(path("out.plt").c_str()));
    ASSERT_TRUE(part);
    std::vector<VPolyline *> lines = lines_of_part(part.get());
    ASSERT_EQ(lines.size(), 3u);
    point3d lo, hi;
    plane_box(lines[0], lo, hi);
    EXPECT_TRUE(lines[0]->flags & LINE_OUTLINE);
    EXPECT_TRUE(lines[0]->isClosed());
    EXPECT_EQ(lines[0]->npts, 4);
    EXPECT_EQ(lines[0]->tool(), 1);
    EXPECT_NEAR(lo.x, -199 * 0.025, kTol);
    EXPECT_NEAR(hi.x, 200 * 0.025, kTol);
    EXPECT_NEAR(lo.y, -199 * 0.025, kTol);
    EXPECT_EQ(lines[1]->npts, 2);
    EXPECT_EQ(lines[1]->tool(), 2);
    EXPECT_NEAR(lines[1]->points[0].x, -119 * 0.025, kTol);
    EXPECT_NEAR(lines[1]->points[1].x, 120 * 0.025, kTol);
    EXPECT_EQ(lines[2]->npts, 1);
    EXPECT_EQ(lines[2]->points[0].x, 0);
    EXPECT_EQ(lines[2]->points[0].y, 0);
}

// ---------------------------------------------------------------- hp2xx

class Hp2xx : public exchange_fixture {
protected:
    void SetUp() override
    {
        exchange_fixture::SetUp();
        if (access("/usr/bin/hp2xx", X_OK) != 0)
            GTEST_SKIP() << "hp2xx is not installed";
    }
    quendal::run_result hp2xx(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv{"/usr/bin/hp2xx"};
        argv.insert(argv.end(), args.begin(), args.end());
        quendal::run_options options;
        options.stdout_file = path("hp2xx.out");
        options.stderr_file = path("hp2xx.err");
        return quendal::run_program(argv, options);
    }
};

TEST_F(Hp2xx, ReadsOurPltAndItsGcodeComesBackAsTheSquare)
{
    current_part = add_part("P", {36}, {make_line(rectangle(30, 40, 10, 10), 0, 1, true),
                                        make_line({{31, 41, 0}, {39, 49, 0}}, 6, 2)});
    ASSERT_EQ(write_hpgl(path("part.plt").c_str(), -1), nullptr);
    quendal::run_result r = hp2xx({"-q", "-m", "svg", "-f", path("part.svg"), path("part.plt")});
    ASSERT_TRUE(r.ok()) << r.error << read_file(path("hp2xx.err"));
    std::string svg = read_file(path("part.svg"));
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_EQ(count_of(svg, "<path"), 2) << svg;

    // True size G-code of a 10 mm square, at hp2xx's own unit.
    current_part = add_part("Q", {36}, {make_line(rectangle(30, 40, 10, 10), 0, 1, true)});
    ASSERT_EQ(write_hpgl(path("square.plt").c_str(), -1), nullptr);
    r = hp2xx({"-q", "-t", "-m", "nc", "-f", path("square.nc"), path("square.plt")});
    ASSERT_TRUE(r.ok()) << r.error << read_file(path("hp2xx.err"));
    std::unique_ptr<VCAMPart> part(read_iso_cnc(path("square.nc").c_str()));
    ASSERT_TRUE(part) << read_file(path("square.nc"));
    std::vector<VPolyline *> lines = lines_of_part(part.get());
    ASSERT_EQ(lines.size(), 2u) << read_file(path("square.nc"));
    point3d lo, hi, slo, shi;
    plane_box(lines[0], lo, hi);
    EXPECT_TRUE(lines[0]->flags & LINE_OUTLINE);
    EXPECT_NEAR(hi.x - lo.x, 10, 0.05);
    EXPECT_NEAR(hi.y - lo.y, 10, 0.05);
    plane_box(lines[1], slo, shi);
    for (double d : {slo.x - lo.x, slo.y - lo.y, shi.x - hi.x, shi.y - hi.y})
        EXPECT_NEAR(d, 0, 1e-9) << "the square fills its bounding outline";
    // Every corner of the square is there.
    for (const point3d &corner : {point3d(lo.x, lo.y), point3d(hi.x, lo.y), point3d(hi.x, hi.y), point3d(lo.x, hi.y)}) {
        bool found = false;
        for (int i = 0; i < lines[1]->npts; ++i)
            found = found || std::hypot(lines[1]->points[i].x - corner.x, lines[1]->points[i].y - corner.y) < 1e-9;
        EXPECT_TRUE(found) << corner.x << "," << corner.y;
    }
}

// The lines hp2xx draws for a plotter file (its SVG at true size), in
// millimetres, y up, from the lower left corner of what is drawn.
std::vector<point_chain> hp2xx_lines(const std::string &svg)
{
    std::vector<point_chain> out;
    double w = 0, h = 0;
    size_t box = svg.find("viewBox=\"");
    if (box == std::string::npos || sscanf(svg.c_str() + box, "viewBox=\"0 0 %lf %lf", &w, &h) != 2)
        return out;
    const double mm = 25.4 / 72;  // the SVG's unit is the point
    // Each line of a path is "M x, y" or "L x, y"; after a pen change the
    // L lines go on from the last point without a path of their own.
    std::istringstream lines(svg.substr(box));
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find_first_of("ML");
        char op;
        double x, y;
        if (at == std::string::npos || sscanf(line.c_str() + at, "%c %lf, %lf", &op, &x, &y) != 3)
            continue;
        if (op == 'M' || out.empty())
            out.emplace_back();
        out.back().push_back(point3d(x * mm, (h - y) * mm, 0));
    }
    return out;
}

// The segments drawn, in order (consecutive points nearer than 0.01 mm
// merged), moved so that the lowest x and y are 0.
std::vector<std::pair<point3d, point3d>> drawn(const std::vector<point_chain> &chains)
{
    std::vector<std::pair<point3d, point3d>> out;
    double x0 = DBL_MAX, y0 = DBL_MAX;
    for (const point_chain &c : chains) {
        point_chain kept;
        for (const point3d &p : c)
            if (kept.empty() || std::hypot(p.x - kept.back().x, p.y - kept.back().y) >= 0.01)
                kept.push_back(p);
        for (size_t i = 1; i < kept.size(); ++i) {
            out.push_back({kept[i - 1], kept[i]});
            x0 = std::min({x0, kept[i - 1].x, kept[i].x});
            y0 = std::min({y0, kept[i - 1].y, kept[i].y});
        }
    }
    for (auto &s : out) {
        s.first = point3d(s.first.x - x0, s.first.y - y0, 0);
        s.second = point3d(s.second.x - x0, s.second.y - y0, 0);
    }
    return out;
}

// Plotter files as drivers write them: we draw what hp2xx draws, segment
// for segment.  Pen-up moves by PA and PR draw nothing; commands run
// together without ';'; a pen select goes on from where the pen is.
TEST_F(Hp2xx, DrawsWhatHp2xxDraws)
{
    const char *files[] = {
        "IN;SP1;PU;PA0,0,4000,0;PD;PA4000,4000;PU;",
        "IN;SP1;PU0,0PD4000,0;PD4000,4000;",
        "IN;SP1;PU0,0PD4000,0PU8000,4000PD8000,8000,0,8000;PU;SP;",
        "IN;SP1;PA1000,1000;PD;PR2000,0,0,2000;PU;PR500,500;PD;PA0,0;PU;",
        "IN;SP1;PU0,0;PD4000,0;SP2;PD4000,4000;PU;SP;",
        "IN;\nSP1;\n PU 0,0;\n PD 1000,0 1000,1000;\n PU;PR 500,0;PD;PR 0,-2000;\nPU;\n",
    };
    for (const char *text : files) {
        SCOPED_TRACE(text);
        write_file(path("in.plt"), text);
        quendal::run_result r = hp2xx({"-q", "-t", "-m", "svg", "-f", path("in.svg"), path("in.plt")});
        ASSERT_TRUE(r.ok()) << r.error << read_file(path("hp2xx.err"));
        auto theirs = drawn(hp2xx_lines(read_file(path("in.svg"))));
        auto ours = drawn(hpgl_chains(text, 1016));
        ASSERT_FALSE(theirs.empty()) << read_file(path("in.svg"));
        ASSERT_EQ(ours.size(), theirs.size()) << read_file(path("in.svg"));
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_NEAR(ours[i].first.x, theirs[i].first.x, 0.01) << "segment " << i;
            EXPECT_NEAR(ours[i].first.y, theirs[i].first.y, 0.01) << "segment " << i;
            EXPECT_NEAR(ours[i].second.x, theirs[i].second.x, 0.01) << "segment " << i;
            EXPECT_NEAR(ours[i].second.y, theirs[i].second.y, 0.01) << "segment " << i;
        }
    }
}

}  // namespace
