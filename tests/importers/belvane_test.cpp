// belvane end to end: loose entities drawn by layer through the real plexon
// and belvane; the layer codes, joining, parts by containment, names,
// units, the local layer table, the drawn names and what is written.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "belvane_test_support.h"

namespace {

using namespace belvane_test;

// Each test builds drawings as text, passes them to run(), then opens the written out.vmd and
// compares its parts and lines, and often the log, with values worked out by hand. googletest
// constructs a new fixture for each test, so box is new each time, but a test that calls run()
// more than once shares one box between those runs.
class Belvane : public ::testing::Test {
protected:
    Sandbox box;

    // Runs belvane on the drawings (one input file each) into out.vmd.
    int run(const std::vector<std::string> &drawings, const std::vector<std::string> &env = {})
    {
        // The program takes the model's name first and the input files after it.
        std::vector<std::string> args = {"base"};
        for (size_t i = 0; i < drawings.size(); ++i) {
            // The index gives each drawing its own converted file, so a later input does not
            // replace an earlier one.
            std::string xml = box.convert(drawings[i], "in" + std::to_string(i));
            // An empty path means the conversion failed. The value -100 then fails the callers'
            // check for status 0 before an output is looked at.
            if (xml.empty())
                return -100;
            args.push_back(xml);
        }
        args.push_back("-o");
        args.push_back(box.file("out.vmd"));
        // Cleared after the converting and just before the start, so that counts of log lines
        // cover this belvane run and neither the conversions nor an earlier run.
        box.clear_log();
        // An output left by an earlier run in the same test must go, or a run that wrote nothing
        // would be judged by the old file. It does not matter if there is none yet.
        unlink(box.file("out.vmd").c_str());
        return box.run("belvane", args, "/dev/null", env).status;
    }
    // The parts carry pointers to XmlObject, so the tests keep doc alive for as long as they use
    // them.
    std::vector<Part> parts(VmdXml &doc) { return parts_of(doc); }
};

// std::stod throws when the attribute holds no number, which fails the test rather than giving a
// silent 0.
double mult_of(const Part &p) { return std::stod(p.object->get("mult")); }

TEST_F(Belvane, LayerNameCodes)
{
    // The cases pin down how a name is decoded. "Cl" gives C=1 and "Cr" gives C=-1, but "C l" with
    // a space leaves C=0. Names without a tool code, as ZZ1 and Q7, get T=1, and a number may
    // follow other letters directly, as in CUT2.
    struct Case {
        const char *layer;
        const char *line;
    } cases[] = {
        {"CUT T2 DEG45 Cl", "CUT T2 DEG45 Cl: T=2, VA=45.000000, Z=0.000000, Q=0 C=1\n"},
        {"CUT T2 DEG45 C l", "CUT T2 DEG45 C l: T=2, VA=45.000000, Z=0.000000, Q=0 C=0\n"},
        {"CUT2", "CUT2: T=2, VA=0.000000, Z=0.000000, Q=0 C=0\n"},
        {"ZZ1", "ZZ1: T=1, VA=0.000000, Z=1.000000, Q=0 C=0\n"},
        {"Q7", "Q7: T=1, VA=0.000000, Z=0.000000, Q=7 C=0\n"},
        {"T-1", "T-1: T=-1, VA=0.000000, Z=0.000000, Q=0 C=0\n"},
        {"Cr T3", "Cr T3: T=3, VA=0.000000, Z=0.000000, Q=0 C=-1\n"},
    };
    std::string entities;
    std::vector<std::string> names;
    double x = 0;
    for (const Case &k : cases) {
        entities += rectangle(k.layer, 7, x, 0, 50, 50);
        names.push_back(k.layer);
        // Squares 50 wide set 100 apart neither touch nor contain each other, so each becomes a
        // part of its own.
        x += 100;
    }
    // CUT2 is named in the drawing's layer table as well as by an entity, which gives the program
    // two occasions to decode it.
    ASSERT_EQ(run({loose_drawing(entities, "", {"0", "CUT2"})}), 0) << box.log();
    std::string log = box.log();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.layer);
        EXPECT_TRUE(has_line(log, k.line)) << log;
        // The leading newline ties the match to the start of a line, so a layer whose name ends
        // another's is not counted with it. It also means that the line cannot be the first of the
        // log.
        EXPECT_EQ(count_of(log, std::string("\n") + k.layer + ": T="), 1u) << "each layer is decoded once";
    }
    EXPECT_TRUE(has_line(log, "belvane_layers.tbl:\n"));
    // Tools reach the lines: a part per rectangle, each line with the
    // layer's tool (T-1 keeps the drawing's: none).
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    ASSERT_EQ(ps.size(), 7u);
    std::multiset<int> tools;
    for (const Part &p : ps) {
        ASSERT_EQ(p.sizes.size(), 1u);
        EXPECT_EQ(p.sizes[0].size, 0);
        ASSERT_EQ(p.sizes[0].lines.size(), 1u);
        tools.insert(tool_of(p.sizes[0].lines[0]));
        // Q7 is the fifth case, so its square starts at x = 400 and its centre is (425, 25), which
        // is the part's name. Its quality 7 shows up as the line's layer, where the others have 0.
        EXPECT_EQ(layer_of(p.sizes[0].lines[0]), p.name == "X000425.0Y000025.0" ? 7 : 0) << p.name;
    }
    // In the order of the cases the tools are 2, 2, 2, 1, 1, 0 and 3. A multiset compares them
    // without relying on the order of the parts.
    EXPECT_EQ(tools, (std::multiset<int>{0, 1, 1, 2, 2, 2, 3}));
}

TEST_F(Belvane, JoiningAndContours)
{
    // Two open lines whose first points touch: joined head to head, closed
    // across a gap of 0.15.
    std::string head_to_head = lwpolyline("0", 7, {{0, 0}, {100, 0}, {100, 50}}, false) +
                               lwpolyline("0", 7, {{0.05, 0}, {0, 50}, {100, 50.15}}, false);
    // Both lines start near (0, 0) and end near (100, 50), so one of them has to be turned round
    // before they can form a single contour.
    ASSERT_EQ(run({loose_drawing(head_to_head)}), 0) << box.log();
    {
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> ps = parts(doc);
        ASSERT_EQ(ps.size(), 1u);
        ASSERT_EQ(ps[0].sizes[0].lines.size(), 1u) << "a uniform contour is written as the one joined line";
        const XmlObject *l = ps[0].sizes[0].lines[0];
        EXPECT_TRUE(flags_of(l) & 0x100);
        EXPECT_TRUE(flags_of(l) & 0x400);
        // The second line ends 0.15 too high, which adds a sliver of about 100 * 0.15 / 2 = 7.5 to
        // the 5000 of the rectangle. Hence the wide tolerance of 10.
        EXPECT_NEAR(area_of(l), 5000, 10);
        EXPECT_EQ(tool_of(l), 1);
    }
    // A contour of lines with two tools keeps its lines (and the joined
    // contour, tool 0, as the outline).
    std::string mixed = line("T1", 7, 0, 0, 100, 0) + line("T2", 7, 100, 0, 100, 50) + line("T1", 7, 100, 50, 0, 50) +
                        line("T2", 7, 0, 50, 0, 0);
    ASSERT_EQ(run({loose_drawing(mixed)}), 0) << box.log();
    {
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> ps = parts(doc);
        ASSERT_EQ(ps.size(), 1u);
        const Size &s = ps[0].sizes[0];
        // Four drawn lines and the joined contour.
        ASSERT_EQ(s.lines.size(), 5u);
        std::multiset<int> tools;
        for (const XmlObject *l : s.lines)
            tools.insert(tool_of(l));
        EXPECT_EQ(tools, (std::multiset<int>{0, 1, 1, 2, 2}));
        // The joined contour (the lines along it carry the outline flag
        // too).
        const XmlObject *contour = nullptr;
        // Among these lines bit 0x100 is set on the joined contour only. The outline flag 0x400
        // would not single it out.
        for (const XmlObject *l : s.lines)
            if (flags_of(l) & 0x100)
                contour = l;
        ASSERT_NE(contour, nullptr);
        EXPECT_EQ(tool_of(contour), 0);
        // These corners meet exactly, so the area has to be exact too, unlike that of the contour
        // with gaps.
        EXPECT_NEAR(area_of(contour), 5000, 1e-6);
        for (const XmlObject *l : s.lines) {
            if (l == contour)
                continue;
            EXPECT_TRUE(flags_of(l) & 0x400) << "a line along the outline is marked";
        }
    }
}

// A contour of many lines with two tools, some drawn backwards: every line
// is marked as running along the outline and turned to run the outline's
// way round.
TEST_F(Belvane, ManyLinesAlongTheOutline)
{
    const int n = 600;
    std::string entities;
    // The index is taken modulo n, so corner(600) is corner(0) to the last bit and the contour
    // closes without a gap. The radius varies between 285 and 315, which makes the shape wavy but
    // keeps the origin inside and the angle growing from corner to corner. The direction check
    // below depends on that.
    auto corner = [n](int i) {
        double a = 2 * M_PI * (i % n) / n, r = 300 * (1 + 0.05 * std::sin(5 * a));
        return std::make_pair(r * std::cos(a), 0.6 * r * std::sin(a));
    };
    for (int i = 0; i < n; ++i) {
        auto a = corner(i), b = corner(i + 1);
        // A third of the lines, 200 of 600, are drawn backwards. As the tools alternate with i %
        // 2, each tool has 100 of them.
        if (i % 3 == 0)
            std::swap(a, b);
        entities += line(i % 2 ? "T2" : "T1", 7, a.first, a.second, b.first, b.second);
    }
    ASSERT_EQ(run({loose_drawing(entities)}), 0) << box.log();
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    ASSERT_EQ(ps.size(), 1u);
    const Size &s = ps[0].sizes[0];
    ASSERT_EQ(s.lines.size(), static_cast<size_t>(n + 1));
    const XmlObject *contour = nullptr;
    for (const XmlObject *l : s.lines)
        if (flags_of(l) & 0x100)
            contour = l;
    ASSERT_NE(contour, nullptr);
    // The outline's way round: the sign of its area.
    points c = points_of(contour);
    // Twice the signed area by the shoelace sum, positive when the points run counterclockwise.
    // The modulo joins the last point to the first.
    double turn = 0;
    for (size_t i = 0; i < c.size(); ++i)
        turn += c[i].first * c[(i + 1) % c.size()].second - c[(i + 1) % c.size()].first * c[i].second;
    // Counting and comparing once at the end keeps a failure to one message instead of up to 600.
    int marked = 0, with_outline = 0;
    for (const XmlObject *l : s.lines) {
        if (l == contour)
            continue;
        points p = points_of(l);
        ASSERT_EQ(p.size(), 2u);
        marked += (flags_of(l) & 0x400) != 0;
        // Round the centre the same way as the outline.
        double cross = p[0].first * p[1].second - p[1].first * p[0].second;
        // The cross product of a line's two ends is positive when it runs counterclockwise about
        // the origin. Equal signs therefore mean the same way round as the outline, which would
        // not hold for every line if the origin lay outside the shape.
        with_outline += (cross > 0) == (turn > 0);
    }
    EXPECT_EQ(marked, n);
    EXPECT_EQ(with_outline, n);
}

TEST_F(Belvane, PartsByContainment)
{
    std::string entities =
        // An outer contour with two inner closed contours, an open line
        // inside it and a small contour of LINEs.
        line_rectangle("0", 0, 0, 200, 100) + rectangle("0", 7, 20, 20, 10, 10) + rectangle("T3", 7, 50, 20, 10, 10) +
        lwpolyline("0", 7, {{100, 50}, {150, 60}}, false) +
        // A contour beside it, a line outside every part.
        rectangle("0", 7, 300, 0, 50, 50) + lwpolyline("0", 7, {{500, 500}, {600, 600}}, false);
    ASSERT_EQ(run({loose_drawing(entities)}), 0) << box.log();
    EXPECT_TRUE(has_line(box.log(), "At the end still got 1 strange lines\n")) << box.log();
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    // The open line at (500, 500) lies in no part and makes none itself. It is only counted in the
    // log as strange.
    ASSERT_EQ(ps.size(), 2u);
    // The big contour is expected to be written first, so the checks below go by position.
    const Size &big = ps[0].sizes[0];
    ASSERT_NE(big.outline, nullptr);
    EXPECT_NEAR(area_of(big.outline), 20000, 1e-6);
    EXPECT_EQ(ps[0].name, "X000100.0Y000050.0");
    // The outline, the two small contours and the open line inside.
    ASSERT_EQ(big.lines.size(), 4u);
    int inner = 0, open_inside = 0;
    for (const XmlObject *l : big.lines) {
        if (l == big.outline)
            continue;
        // Whatever lies inside the outline ends up on layer 6, whether it is closed or open and
        // whether it was drawn on "0" or on "T3".
        EXPECT_EQ(layer_of(l), 6);
        // Bit 0x100 tells the closed contours from the open line here.
        if (flags_of(l) & 0x100) {
            ++inner;
            EXPECT_NEAR(area_of(l), 100, 1e-6);
        } else {
            ++open_inside;
            EXPECT_EQ(tool_of(l), 0);
        }
    }
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(open_inside, 1);
    EXPECT_NEAR(area_of(ps[1].sizes[0].lines[0]), 2500, 1e-6);
}

TEST_F(Belvane, NamesFromTextsAndPositions)
{
    // The small contour sits at (12.5, 140): its name is its position.
    std::string entities = rectangle("0", 7, 0, 0, 100, 100) + text("0", 7, "VAMP#2", 10, 10) +
               rectangle("0", 7, 200, 0, 100, 100) + text("0", 7, "VAMP#3", 210, 10) +
               rectangle("0", 7, 0, 130, 25, 20) + rectangle("0", 7, 400, 0, 50, 50) +
               text("0", 7, "QUARTER", 410, 10);
    ASSERT_EQ(run({loose_drawing(entities)}), 0) << box.log();
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    // Four contours give three parts, because the two squares named VAMP are merged into one.
    ASSERT_EQ(ps.size(), 3u);
    const Part *vamp = find_part(ps, "VAMP");
    ASSERT_NE(vamp, nullptr);
    // The number after "#" is the multiplicity and is not part of the name: 2 from the first text
    // plus 3 from the second.
    EXPECT_EQ(mult_of(*vamp), 5) << "the second VAMP raises the first's multiplicity";
    // The second square adds to the count only, and its contour does not become another size.
    EXPECT_EQ(vamp->sizes.size(), 1u);
    EXPECT_NE(find_part(ps, "QUARTER"), nullptr);
    EXPECT_NE(find_part(ps, "X000012.5Y000140.0"), nullptr);
    EXPECT_EQ(doc.of_class("scaledpart").size(), 3u);
}

TEST_F(Belvane, PositionName)
{
    ASSERT_EQ(run({loose_drawing(rectangle("0", 7, 0, 30, 25, 20))}), 0) << box.log();
    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    ASSERT_EQ(ps.size(), 1u);
    // The name is the centre of the contour, x = 25 / 2 = 12.5 and y = 30 + 20 / 2 = 40, each
    // padded with zeros to six digits before the point and one after it.
    EXPECT_EQ(ps[0].name, "X000012.5Y000040.0");
}

TEST_F(Belvane, UnitsScaleTheirOwnFileOnly)
{
    // In DXF, $INSUNITS 1 stands for inches and 4 for millimetres. A side of 10 inches is 254 mm,
    // so this square's area becomes 254 * 254 while the other two stay at 100.
    std::string inch = loose_drawing(rectangle("0", 7, 20, 0, 10, 10), "9|$INSUNITS|70|1|");
    std::string mm = loose_drawing(rectangle("0", 7, 0, 0, 10, 10), "9|$INSUNITS|70|4|");
    std::string none = loose_drawing(rectangle("0", 7, 100, 0, 10, 10));
    struct Case {
        const char *what;
        std::vector<std::string> files;
        std::vector<double> areas;
    } cases[] = {
        {"inch", {inch}, {254.0 * 254.0}},
        {"mm", {mm}, {100}},
        {"no units", {none}, {100}},
        {"a mm file, then an inch file", {mm, inch}, {100, 254.0 * 254.0}},
        {"an inch file, then a mm file", {inch, mm}, {254.0 * 254.0, 100}},
    };
    // The last two cases put the same files in both orders. If the inch factor stayed set for the
    // next file, the mm square would come out at 254 * 254 instead of 100.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(run(k.files), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> ps = parts(doc);
        ASSERT_EQ(ps.size(), k.areas.size());
        for (size_t i = 0; i < ps.size(); ++i)
            EXPECT_NEAR(area_of(ps[i].sizes[0].lines[0]), k.areas[i], 1e-3) << i;
    }
}

TEST_F(Belvane, LocalTableServesLayersInAnyCase)
{
    // Must be in place before the run. The entry is spelled "outer" and the drawing's layer
    // "OUTER", so finding it depends on ignoring case.
    install_local_table(box, layer_table_document({{"outer", 3, 30, -1}, {"CUT", 4, 0, 0}}));
    std::string long_layer(45, 'L');
    // The tool code takes the places of the 41st and 42nd letters and the length stays 45. A name
    // cut to 40 characters would lose the code, and with it tool 5.
    long_layer.replace(40, 2, "T5");
    std::string first = loose_drawing(rectangle("OUTER", 7, 0, 0, 100, 100) + rectangle("CUT", 7, 10, 10, 20, 20) +
                                      rectangle(long_layer, 7, 300, 0, 10, 10));
    std::string second = loose_drawing(rectangle("CUT", 7, 500, 0, 40, 40) + rectangle("NEW T2", 7, 600, 0, 10, 10));
    ASSERT_EQ(run({first, second}), 0) << box.log();
    std::string log = box.log();
    EXPECT_EQ(count_of(log, "belvane_layers.tbl:\n"), 1u) << "the stored table is read once per run\n" << log;
    // Searching for the three lines as one text also checks that they follow each other directly,
    // in the order of the stored document.
    EXPECT_TRUE(has_line(log, "belvane_layers.tbl:\nLayer 'outer': tool=3 VA=30 Comp=-1\nLayer 'CUT': tool=4 VA=0 Comp=0\n"))
        << log;
    EXPECT_EQ(count_of(log, "OUTER: T="), 0u) << "a stored entry is not decoded";
    // This name is not in the stored table, so it is decoded from its letters as usual.
    EXPECT_EQ(count_of(log, "NEW T2: T=2"), 1u);
    EXPECT_TRUE(has_line(log, "Got 1 lines on layer 'outer'\n")) << log;
    EXPECT_TRUE(has_line(log, "Got 1 lines on layer '" + long_layer + "'\n")) << "a long name is kept whole";
    EXPECT_EQ(count_of(log, "Got 1 lines on layer 'CUT'\n"), 2u) << "each file reads the layer once";

    VmdXml doc(box.file("out.vmd"));
    std::vector<Part> ps = parts(doc);
    // OUTER with the small CUT square inside it, the square on the long layer, and the two squares
    // of the second file.
    ASSERT_EQ(ps.size(), 4u);
    // The OUTER part: its outline has the entry's tool and angle; the CUT
    // square inside it tool 4.
    const Size &outer = ps[0].sizes[0];
    ASSERT_EQ(outer.lines.size(), 2u);
    ASSERT_NE(outer.outline, nullptr);
    EXPECT_EQ(tool_of(outer.outline), 3);
    EXPECT_NEAR(std::stod(outer.outline->get("vert_angle")), 30, 1e-9);
    EXPECT_EQ(std::stoi(outer.outline->get("tool_comp")), -1);
    for (const XmlObject *l : outer.lines) {
        if (l == outer.outline)
            continue;
        EXPECT_EQ(tool_of(l), 4);
    }
    std::multiset<int> tools;
    for (size_t i = 1; i < ps.size(); ++i) {
        ASSERT_EQ(ps[i].sizes[0].lines.size(), 1u) << "no line read twice";
        tools.insert(tool_of(ps[i].sizes[0].lines[0]));
    }
    // NEW T2 gives 2, the second file's CUT gives the stored 4, and the long name gives 5.
    EXPECT_EQ(tools, (std::multiset<int>{2, 4, 5}));
}

TEST_F(Belvane, WhatIsWritten)
{
    install_local_table(box, layer_table_document({{"CUT", 2, 0, 0}}));
    std::string xml = box.convert(loose_drawing(rectangle("CUT", 7, 0, 0, 10, 10) + rectangle("0", 7, 50, 0, 10, 10)));
    // An empty file after one with a part: nothing of it is written.
    std::string empty = box.convert(loose_drawing(""), "empty");
    // Without -o the document goes to standard output, so it is read from r.out below instead of
    // from a file.
    Result r = box.run("belvane", {"ref", xml, empty});
    ASSERT_EQ(r.status, 0) << box.log();
    VmdXml doc(r.out, true);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.header()->get("application"), "trovex.import_multiple_parts_dxf");
    EXPECT_EQ(doc.header()->get("version"), "1.2.4");
    EXPECT_TRUE(doc.of_class("belvane.layer").empty());
    EXPECT_TRUE(doc.of_class("property-table").empty());
    EXPECT_TRUE(doc.of_class("trovex-config").empty());
    // Two input files still make one model.
    EXPECT_EQ(doc.of_class("model").size(), 1u);
    EXPECT_EQ(doc.of_class("part").size(), 2u);
    EXPECT_EQ(doc.of_class("scaledpart").size(), 2u);
    EXPECT_EQ(doc.of_class("polyline").size(), 2u) << "only the lines of the parts";
    std::set<std::string> classes;
    for (const XmlObject &o : doc.objects())
        classes.insert(o.class_id);
    // The exact set catches any class not thought of above, such as the objects of the installed
    // layer table being copied into the output.
    EXPECT_EQ(classes, (std::set<std::string>{"STORABLE-HEADER", "model", "part", "scaledpart", "polyline"}));

    // The project's reader takes it.
    write_text(box.file("plain.vmd"), r.out);
    // The reader takes a path, so the captured output has to be stored in a file first.
    VmdModel m = read_vmd(box.file("plain.vmd"));
    ASSERT_TRUE(m.ok);
    // The first argument on the command line becomes the model's reference.
    EXPECT_EQ(m.reference, "ref");
    EXPECT_EQ(m.parts.size(), 2u);
}

TEST_F(Belvane, DrawnPartNames)
{
    std::vector<std::string> env = {"BELVANE_PARTNAME_ON_PART=1", "FONTPATH=/usr/share/fonts/truetype/dejavu"};
    ASSERT_EQ(run({loose_drawing(rectangle("0", 7, 0, 0, 200, 100) + text("0", 7, "VAMP", 20, 20))}, env), 0)
        << box.log();
    {
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> ps = parts(doc);
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(ps[0].name, "VAMP");
        const Size &s = ps[0].sizes[0];
        // The part's own outline and at least one contour for each of the four letters make more
        // than 4 lines.
        ASSERT_GT(s.lines.size(), 4u) << "the letters' outlines";
        ASSERT_NE(s.outline, nullptr);
        EXPECT_NEAR(area_of(s.outline), 20000, 1e-6);
        for (const XmlObject *l : s.lines) {
            if (l == s.outline)
                continue;
            EXPECT_EQ(layer_of(l), 6);
            EXPECT_EQ(tool_of(l), 0);
            // Every point must lie strictly within the 200 by 100 rectangle, so the name may not
            // even touch the outline.
            for (auto &p : points_of(l)) {
                EXPECT_GT(p.first, 0);
                EXPECT_LT(p.first, 200);
                EXPECT_GT(p.second, 0);
                EXPECT_LT(p.second, 100);
            }
        }
        EXPECT_FALSE(has_line(box.log(), "Cannot load font\n"));
    }
    // Text heights that are no number: the run ends, the name is drawn.
    for (const char *height : {"nan", "1e400", "-5"}) {
        SCOPED_TRACE(height);
        // Written out group by group so that any text can stand as the height in group 40. 1e400
        // is too large for a double.
        std::string t = std::string("0|TEXT|8|0|62|7|10|20|20|20|30|0|40|") + height + "|1|VAMP|";
        ASSERT_EQ(run({loose_drawing(rectangle("0", 7, 0, 0, 200, 100) + t)}, env), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> ps = parts(doc);
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(ps[0].name, "VAMP");
        EXPECT_GT(ps[0].sizes[0].lines.size(), 4u);
    }
    // No fonts at all: the part without its drawn name.
    ASSERT_EQ(run({loose_drawing(rectangle("0", 7, 0, 0, 200, 100))},
                  {"BELVANE_PARTNAME_ON_PART=1", "FONTPATH=" + box.root() + "/work"}),
              0);
    // A missing font is reported but does not fail the run, which still ends with status 0.
    EXPECT_TRUE(has_line(box.log(), "Cannot load font\n")) << box.log();
    VmdXml doc(box.file("out.vmd"));
    ASSERT_EQ(parts(doc).size(), 1u);
    // Only the outline is left, with no trace of a drawn name.
    EXPECT_EQ(parts(doc)[0].sizes[0].lines.size(), 1u);
}

// Polylines whose flags (group 70) hold numbers past any integer are read
// as if the flags could not be read: open lines, dropped as strange lines,
// beside a part drawn with LINEs.
TEST_F(Belvane, PolylineFlagsPastTheIntegerRange)
{
    // The first two values fit no integer type. 99999999999 fits 64 bits but not 32, and it is
    // odd, so keeping its low bit would read as the DXF flag for a closed polyline.
    for (const char *flags : {"1e300", "-1e300", "99999999999"}) {
        SCOPED_TRACE(flags);
        std::string f(flags);
        // The same 4 by 4 square without its last side, once as LWPOLYLINE and once as POLYLINE
        // with VERTEX entities, so both forms of the flags are covered.
        std::string entities = line_rectangle("CUT", 0, 0, 100, 50) + "0|LWPOLYLINE|8|CUT|90|4|70|" + f +
                               "|10|200|20|0|10|204|20|0|10|204|20|4|10|200|20|4|" + "0|POLYLINE|8|CUT|66|1|70|" + f +
                               "|0|VERTEX|8|CUT|10|300|20|0|0|VERTEX|8|CUT|10|304|20|0|0|VERTEX|8|CUT|10|304|20|4|"
                               "0|VERTEX|8|CUT|10|300|20|4|0|SEQEND|";
        ASSERT_EQ(run({loose_drawing(entities)}), 0) << box.log();
        VmdXml doc(box.file("out.vmd"));
        std::vector<Part> found = parts(doc);
        // If either polyline were taken as closed, it would become a second part beside the
        // rectangle.
        EXPECT_EQ(found.size(), 1u) << box.log();
        EXPECT_TRUE(has_line(box.log(), "At the end still got 2 strange lines\n")) << box.log();
    }
}

TEST_F(Belvane, BadDocuments)
{
    struct Case {
        const char *what;
        std::string text;
        std::string line;
    } cases[] = {
        {"not XML", "this is no document", "Error parsing document '%s'\n"},
        {"no dxf prefix", "<?xml version=\"1.0\"?><file/>", "Cannot find dxf namespace in document '%s'\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string in = box.write("bad.xml", k.text);
        std::string out = box.file("bad.vmd");
        box.clear_log();
        // Started directly, since run() converts DXF text first and these documents have to reach
        // the program as they are.
        Result r = box.run("belvane", {"name", in, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        std::string l = k.line;
        // The message names the input file, whose path is known only now. Each case's line must
        // contain "%s", because replace() throws when find() has found nothing.
        l.replace(l.find("%s"), 2, in);
        EXPECT_TRUE(has_line(box.log(), l)) << box.log();
        // A failed reading must not leave an output file behind, not even an empty one.
        EXPECT_FALSE(exists(out));
    }
    box.clear_log();
    // Asking for help ends with status 1 as well, and the usage goes to the log. The log is
    // cleared first so that the match can only come from this run.
    EXPECT_EQ(box.run("belvane", {"--help"}).status, 1);
    EXPECT_TRUE(has_line(box.log(), "usage: " + stage() + "/bin/belvane model [infile] [-o outfile]\n")) << box.log();
}

}  // namespace
