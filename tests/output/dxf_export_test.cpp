// The DXF export on models made by hand: every file read back by ezdxf
// (python3-ezdxf) after an audit that must find nothing, and by our own
// converter and DXF filter; the layout of blocks and inserts, the units,
// the entity kinds, the two layer schemes, the block names, and the mends
// (hexadecimal handles, unique block names, Latin-1 texts).
#include <gtest/gtest.h>

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "dxf_export.h"
#include "dxf_filter.h"
#include "export_test_support.h"

using namespace exchangetest;

namespace {

// Writes small hand-made models through the AAMA or the simple exporter and compares what is read
// back with worked-out positions, layers, colours and names. Most tests go through
// export_and_read, which turns the file into lines of text; grep then picks the lines of one kind
// and the test searches them for fields. Raw bytes are read where group codes, line ends or
// Latin-1 matter, and two tests read the file with VDXFFilter, for which they first set
// prefs->plexon_cmd. Parts stay in the model for the whole test, so a later export contains the
// earlier parts too.
class DxfExport : public exchange_fixture {
protected:
    void SetUp() override
    {
        // Comes before the skip because googletest still runs TearDown for a test skipped in
        // SetUp. The skip itself keeps the test body from running.
        exchange_fixture::SetUp();
        if (!have_ezdxf())
            GTEST_SKIP() << "python3-ezdxf is not installed";
    }

    // Writes the model with the scheme (cheap: CheapCAD) and returns what
    // ezdxf read, after checking that its audit found nothing.
    std::string export_and_read(bool cheap, double factor = 1.0, const col_list *selection = nullptr,
                                const char *name = "out.dxf")
    {
        std::unique_ptr<VDXFExporter> e;
        if (cheap)
            e.reset(new VDXF_CheapCAD_Exporter);
        else
            e.reset(new VDXF_AAMA_Exporter);
        // The factor and the selection must be set before write. A null selection exports the
        // sizes of all parts.
        e->unit_factor = factor;
        e->setSelection(selection);
        // EXPECT and not ASSERT, since googletest's fatal checks can stand only in functions
        // returning void.
        EXPECT_TRUE(e->write(path(name).c_str(), current_model->model));
        std::string d = ezdxf_description(path(name), path("described.txt"));
        EXPECT_NE(d.find("errors 0\n"), std::string::npos) << d;
        return d;
    }
    // Matches plain substrings and keeps the order of the text. Spaces in the pattern count: two
    // leading spaces pick the indented entities inside blocks, and a space at the end keeps
    // "layer=1 " from matching layer=11.
    static std::vector<std::string> grep(const std::string &text, const std::string &what)
    {
        std::vector<std::string> out;
        for (const std::string &l : lines_of(text))
            if (l.find(what) != std::string::npos)
                out.push_back(l);
        return out;
    }
};

TEST_F(DxfExport, SizesBecomeBlocksLaidOutInRowsByInserts)
{
    add_part("PART", {36, 37}, {make_line(rectangle(0, 0, 40, 20), 0, 1, true)});
    add_part("SOLE", {36}, {make_line(rectangle(5, 5, 10, 30), 0, 1, true)});
    std::string d = export_and_read(false);
    // The layers are sorted as text, which puts 11 and 14 before 8.
    EXPECT_NE(d.find("layers 0,1,11,14,8\n"), std::string::npos) << d;
    EXPECT_NE(d.find("block PART_36 base=(0,0,0)"), std::string::npos) << d;
    EXPECT_NE(d.find("block PART_37 base=(0,0,0)"), std::string::npos) << d;
    // The base point is the lower left corner of the part's box. An insert puts this point at its
    // own position, so the corner (5,5) lands on (0,21).
    EXPECT_NE(d.find("block SOLE_36 base=(5,5,0)"), std::string::npos) << d;
    std::vector<std::string> inserts = grep(d, "entity INSERT");
    ASSERT_EQ(inserts.size(), 3u) << d;
    // The second size 1 mm right of the first's box; the next part a row
    // below, one above the tallest box.
    EXPECT_NE(inserts[0].find("name=PART_36 at=(0,0,0)"), std::string::npos) << inserts[0];
    // The box is 40 wide, and 40 + 1 = 41.
    EXPECT_NE(inserts[1].find("name=PART_37 at=(41,0,0)"), std::string::npos) << inserts[1];
    // The tallest box of the first row is 20 high, and 20 + 1 = 21.
    EXPECT_NE(inserts[2].find("name=SOLE_36 at=(0,21,0)"), std::string::npos) << inserts[2];
    for (const std::string &i : inserts)
        EXPECT_NE(i.find("layer=0 "), std::string::npos) << i;
    // The notice and the model reference, the latter at the final row.
    std::vector<std::string> texts = grep(d, "entity TEXT");
    ASSERT_EQ(texts.size(), 2u) << d;
    EXPECT_NE(texts[0].find("height=10 angle=0 at=(0,-10,0)"), std::string::npos) << texts[0];
    // The row at 21 holds a box 30 high, so the next free row starts at 21 + 30 + 1 = 52.
    EXPECT_NE(texts[1].find("text=* height=10 angle=0 at=(0,52,0)"), std::string::npos) << texts[1];
}

TEST_F(DxfExport, UnitsScaleEveryLengthButNotAngles)
{
    // Turns on the size texts looked for on layer 14 below.
    prefs->draw_grading_sizes = true;
    add_part("P", {36, 37}, {make_line(rectangle(0, 0, 40, 20), 0, 1, true)});
    // The file holds six significant digits: 41 / 25.4 gives 1.61417, the text height 3 / 25.4
    // gives 0.11811, and the corner 40 / 25.4 gives 1.5748. The gap between boxes is scaled too:
    // with 0.1 the second insert is at 4 + 0.1 = 4.1, where an unscaled gap would put it at 5.
    struct {
        double factor;
        const char *second_insert, *height, *corner;
    } cases[] = {
        {1 / 25.4, "at=(1.61417,0,0)", "height=0.11811", "(1.5748,0.787402,0)"},
        {0.1, "at=(4.1,0,0)", "height=0.3", "(4,2,0)"},
        {1.0, "at=(41,0,0)", "height=3", "(40,20,0)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.factor);
        std::string d = export_and_read(false, c.factor);
        std::vector<std::string> inserts = grep(d, "entity INSERT");
        ASSERT_EQ(inserts.size(), 2u) << d;
        EXPECT_NE(inserts[1].find(c.second_insert), std::string::npos) << inserts[1];
        std::vector<std::string> sizes = grep(d, "TEXT layer=14");
        ASSERT_EQ(sizes.size(), 2u) << d;
        EXPECT_NE(sizes[0].find(c.height), std::string::npos) << sizes[0];
        EXPECT_NE(sizes[0].find("text=36 "), std::string::npos) << sizes[0];
        EXPECT_NE(sizes[0].find("color=5"), std::string::npos) << sizes[0];
        EXPECT_NE(d.find(c.corner), std::string::npos) << d;
    }
    // Unit 3 means inches and unit 2 centimetres. Other values, including -1 and 4, leave the
    // lengths in millimetres.
    EXPECT_EQ(dxf_export_unit_factor(3), 1 / 25.4);
    EXPECT_EQ(dxf_export_unit_factor(2), 0.1);
    for (int u : {0, 1, 4, -1})
        EXPECT_EQ(dxf_export_unit_factor(u), 1.0) << u;
}

TEST_F(DxfExport, LinesBecomeCirclesPointsLinesAndPolylines)
{
    // make_line takes the points, the line's layer, its tool and whether it is closed. The hole
    // and the outline both have the points of a circle, but the hole alone may become a CIRCLE.
    VPolyline *hole = make_line(circle_points(20, 10, 3), LINE_NOT_CUTTABLE, 1, true);
    VPolyline *outline = make_line(circle_points(20, 10, 30), 0, 1, true);
    outline->flags |= LINE_OUTLINE;
    // Two points make a LINE, and the height at one end shows that z is written for that end.
    VPolyline *lifted = make_line({{1, 2, 0}, {3, 4, 2.5}}, 2, 2);
    // Six lines go in. The last one has tool 0 and is not exported by default, so five entities
    // are expected, in the order given here.
    add_part("P", {36}, {outline, hole, make_line({{7, 8, 0}}, 6, 1), lifted,
                         make_line({{0, 0, 0}, {5, 0, 0}, {5, 5, 0}}, 3, 5),
                         make_line({{0, 0, 0}, {9, 9, 0}}, 1, 0)});
    std::string d = export_and_read(false);
    std::vector<std::string> block = grep(d, "  ");
    ASSERT_EQ(block.size(), 5u) << d << "the line without a tool is left out";
    EXPECT_NE(block[0].find("POLYLINE layer=11"), std::string::npos) << block[0] << " the outline stays a polyline";
    EXPECT_NE(block[0].find("closed=1"), std::string::npos) << block[0];
    EXPECT_NE(block[1].find("CIRCLE layer=1 "), std::string::npos) << block[1];
    EXPECT_NE(block[1].find("color=1 centre=(20,10,0) radius="), std::string::npos) << block[1];
    // The radius is worked out from the points of the circle, so it is compared with a tolerance;
    // the 7 skips the length of "radius=".
    EXPECT_NEAR(std::atof(block[1].substr(block[1].find("radius=") + 7).c_str()), 3, 0.01) << block[1];
    EXPECT_NE(block[2].find("POINT layer=1 "), std::string::npos) << block[2];
    EXPECT_NE(block[2].find("at=(7,8,0)"), std::string::npos) << block[2];
    EXPECT_NE(block[3].find("LINE layer=8 "), std::string::npos) << block[3];
    EXPECT_NE(block[3].find("color=2 start=(1,2,0) end=(3,4,2.5)"), std::string::npos) << block[3];
    EXPECT_NE(block[4].find("POLYLINE layer=11 "), std::string::npos) << block[4];
    EXPECT_NE(block[4].find("color=5 closed=0 points=(0,0,0) (5,0,0) (5,5,0)"), std::string::npos) << block[4];

    // z 0 writes no 30 group, a lifted end point a 31 group.
    std::string raw = read_file(path("out.dxf"));
    EXPECT_EQ(count_of(raw, "  30\r\n"), 1) << "only $INSBASE";
    EXPECT_EQ(count_of(raw, "  31\r\n2.5\r\n"), 1);
    EXPECT_EQ(count_of(raw, "\n") , count_of(raw, "\r\n")) << "every line ends in CR LF";

    // With this preference the line without a tool is exported as well. In the simple scheme it
    // goes to AUX with colour 0, while the part's other lines go to the part's own layer, so
    // exactly one match is expected.
    prefs->export_notool = true;
    d = export_and_read(true);
    std::vector<std::string> aux = grep(d, "layer=AUX");
    ASSERT_EQ(aux.size(), 1u) << d;
    EXPECT_NE(aux[0].find("LINE layer=AUX handle="), std::string::npos) << aux[0];
    EXPECT_NE(aux[0].find("color=0 start=(0,0,0) end=(9,9,0)"), std::string::npos) << aux[0];
}

// Layer and colour of the AAMA scheme by tool and quality.
TEST_F(DxfExport, AamaLayersAndColoursByToolAndQuality)
{
    // layer and tool go to make_line, expect is what the file must show. Tool 2 gives layer 8 and
    // colour 2 for both line layers tried. With tool 1 the line layer decides: LINE_NOT_CUTTABLE
    // gives layer 1, while 0 and 4 stay on layer 11 with colours 3 and 7.
    struct {
        int layer, tool;
        const char *expect;
    } cases[] = {
        {LINE_NOT_CUTTABLE, 1, "layer=1 color=1"}, {0, 1, "layer=11 color=3"}, {4, 1, "layer=11 color=7"},
        {0, 2, "layer=8 color=2"},                 {LINE_NOT_CUTTABLE, 2, "layer=8 color=2"},
        {2, 5, "layer=11 color=5"},                {LINE_NOT_CUTTABLE, 3, "layer=11 color=1"},
    };
    // Each line ends at a height equal to its index, so no two are alike. They are written in this
    // order, which lets got[i] be compared with cases[i].
    std::vector<VPolyline *> lines;
    for (const auto &c : cases)
        lines.push_back(make_line({{0, 0, 0}, {10, double(lines.size()), 0}}, c.layer, c.tool));
    add_part("P", {1}, lines);
    std::string d = export_and_read(false);
    std::vector<std::string> got = grep(d, "  LINE");
    ASSERT_EQ(got.size(), sizeof cases / sizeof cases[0]) << d;
    for (size_t i = 0; i < got.size(); ++i) {
        std::string want = cases[i].expect;
        // Keeps the space after the number, so "layer=1 " cannot match layer=11. The colour is
        // searched for on its own because the handle stands between the two in the description.
        std::string layer = want.substr(0, want.find(' ') + 1);
        EXPECT_NE(got[i].find(layer), std::string::npos) << i << ": " << got[i];
        EXPECT_NE(got[i].find(want.substr(want.find(' ') + 1)), std::string::npos) << i << ": " << got[i];
    }
}

TEST_F(DxfExport, SimpleSchemeHasALayerPerPartAndAlwaysBothTexts)
{
    add_part("VAMP", {36}, {make_line(rectangle(0, 0, 40, 20), 0, 1, true)});
    add_part("QUARTER", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 3, true)});
    std::string d = export_and_read(true);
    EXPECT_NE(d.find("layers 0,AUX,QUARTER,VAMP\n"), std::string::npos) << d;
    // Neither text preference is set in this test, yet the size and the name come before the
    // outline.
    std::vector<std::string> vamp = grep(d, "layer=VAMP");
    ASSERT_EQ(vamp.size(), 3u) << d;
    EXPECT_NE(vamp[0].find("TEXT layer=VAMP"), std::string::npos);
    // The box of 40 by 20 has its centre at (20,10). The size is written there and the name 5
    // higher.
    EXPECT_NE(vamp[0].find("text=36 height=3 angle=0 at=(20,10,0)"), std::string::npos) << vamp[0];
    EXPECT_NE(vamp[1].find("text=VAMP height=3 angle=0 at=(20,15,0)"), std::string::npos) << vamp[1];
    EXPECT_NE(vamp[2].find("POLYLINE layer=VAMP"), std::string::npos) << vamp[2];
    EXPECT_NE(vamp[2].find("color=1 closed=1"), std::string::npos) << vamp[2];
    EXPECT_NE(d.find("POLYLINE layer=QUARTER handle="), std::string::npos);
    EXPECT_EQ(grep(d, "color=3 closed=1").size(), 1u) << "the tool is the colour";
    std::string raw = read_file(path("out.dxf"));
    // Two parts plus the layers 0 and AUX make 4.
    EXPECT_NE(raw.find("   2\r\nLAYER\r\n  70\r\n4\r\n"), std::string::npos) << "part count + 2";

    // Names a layer cannot hold, shared, missing, or the AUX layer's own:
    // each layer listed once, and the file still reads.
    add_part("1/2 VAMP", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    add_part("1/2 VAMP", {37}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    add_part("aux", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    add_part(nullptr, {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    d = export_and_read(true);
    // VAMP and QUARTER are still in the model. The two parts named 1/2 VAMP share one layer, with
    // the slash replaced; the part without a name gives the empty entry at the front. Layer names
    // differing only in case count as one, so aux takes the place of AUX.
    EXPECT_NE(d.find("layers ,0,1_2 VAMP,QUARTER,VAMP,aux\n"), std::string::npos) << d;
    // Block names lose the space as well, which layer names keep.
    EXPECT_NE(d.find("name=1_2_VAMP_36 "), std::string::npos) << d;
    EXPECT_NE(d.find("name=1_2_VAMP_37 "), std::string::npos) << d;
    EXPECT_NE(d.find("name=aux_36 "), std::string::npos) << d;
    EXPECT_NE(d.find("name=_36 "), std::string::npos) << d;
    EXPECT_NE(d.find("text=1/2 VAMP "), std::string::npos) << "texts keep the name" << d;
}

TEST_F(DxfExport, DirectionLineAndTextAngleFollowTheFirstRotationVector)
{
    prefs->draw_part_names = true;
    VCAMPart *part = add_part("P", {36}, {make_line(rectangle(0, 0, 40, 20), 0, 1, true)});
    // Three units long on purpose: the line drawn from the centre (20,10) ends at (20,11), so the
    // vector gives the direction and not the length.
    part->part->rotation[0] = point3d(0, 3, 0);
    std::string d = export_and_read(false);
    std::vector<std::string> line = grep(d, "  LINE layer=14");
    ASSERT_EQ(line.size(), 1u) << d;
    EXPECT_NE(line[0].find("color=6 start=(20,10,0) end=(20,11,0)"), std::string::npos) << line[0];
    std::vector<std::string> name = grep(d, "text=P ");
    ASSERT_EQ(name.size(), 1u) << d;
    // The text turns by 90 degrees, but its place stays 5 above the centre and does not turn with
    // it.
    EXPECT_NE(name[0].find("angle=90 at=(20,15,0)"), std::string::npos) << name[0];
    d = export_and_read(true);
    // The direction line stays on layer 14 in this scheme too and does not move to the part's
    // layer.
    EXPECT_EQ(grep(d, "  LINE layer=14 handle=").size(), 1u) << d;
    // Both the size and the name take the angle.
    EXPECT_EQ(grep(d, "angle=90 at=").size(), 2u) << d;

    // A zero vector has no direction, so no line is drawn and the text is level. The two spaces in
    // the pattern below keep POLYLINE from matching.
    part->part->rotation[0] = point3d(0, 0, 0);
    d = export_and_read(false);
    EXPECT_TRUE(grep(d, "  LINE").empty()) << d;
    EXPECT_NE(d.find("text=P height=3 angle=0"), std::string::npos) << d;
}

// The variable's form ("PART;36_5") is for readers that ask for it: ezdxf
// refuses ';' in a block name, so those files are read by our converter.
TEST_F(DxfExport, BlockNamesOfBothSchemesWithAndWithoutTheVariable)
{
    std::string saved = prefs->plexon_cmd;
    // The filter needs a converter to read the file, so the preference points to the one in the
    // staged build until the end of the test.
    prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    add_part("PART", {36.5}, {make_line(rectangle(0, 0, 4, 2), 0, 1, true)});
    // The semicolon and the space of the name and the minus sign of the size each become an
    // underscore. Joined with another one, this gives A_B_c__1. The variable changes only the
    // joining character, and only in the AAMA scheme.
    add_part("A;B c", {-1}, {make_line(rectangle(0, 0, 4, 2), 0, 1, true)});
    struct {
        bool semicolon, cheap;
        const char *first, *second;
    } cases[] = {
        {false, false, "PART_36_5", "A_B_c__1"},
        {true, false, "PART;36_5", "A_B_c;_1"},
        {false, true, "PART_36_5", "A_B_c__1"},
        {true, true, "PART_36_5", "A_B_c__1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.semicolon ? "variable set, " : "no variable, ") + (c.cheap ? "simple" : "AAMA"));
        // Set or cleared on each pass because the environment lasts for the whole process;
        // otherwise the second case would carry over into the third.
        if (c.semicolon)
            setenv("EXPORT_DXF_SEMICOLUMN", "1", 1);
        else
            unsetenv("EXPORT_DXF_SEMICOLUMN");
        if (!std::strchr(c.first, ';')) {
            std::string d = export_and_read(c.cheap);
            EXPECT_NE(d.find(std::string("block ") + c.first + " "), std::string::npos) << d;
            EXPECT_NE(d.find(std::string("block ") + c.second + " "), std::string::npos) << d;
            EXPECT_NE(d.find(std::string("name=") + c.first + " "), std::string::npos) << d;
        } else {
            VDXF_AAMA_Exporter e;
            ASSERT_TRUE(e.write(path("semi.dxf").c_str(), current_model->model));
            std::string raw = read_file(path("semi.dxf"));
            // The line ends around the name make it match as a whole group value and not as part
            // of a longer one.
            EXPECT_EQ(count_of(raw, std::string("\r\n") + c.first + "\r\n"), 3) << "BLOCK 2 and 3, INSERT 2";
            VDXFFilter filter(path("semi.dxf").c_str());
            ASSERT_FALSE(filter.error) << filter.error_text;
            GList *blocks = filter.blockNames();
            std::vector<std::string> names;
            for (GList *l = blocks; l; l = l->next)
                names.push_back(static_cast<const char *>(l->data));
            // The names were copied into strings above, because this call releases the list.
            dxf_free_names(blocks);
            // The entities section is listed first, then the blocks in the order of the parts.
            EXPECT_EQ(names, (std::vector<std::string>{DXF_ENTITIES_SECTION, c.first, c.second}));
        }
    }
    prefs->plexon_cmd = saved;
}

// Mends: a handle is the id in hexadecimal, never "1e+06"; cleaned names
// that meet get a suffix instead of merging two parts into one block; a
// non-ASCII name is written in Latin-1 and a control character cannot
// break a group.
TEST_F(DxfExport, HandlesUniqueBlockNamesAndLatin1Texts)
{
    prefs->draw_part_names = true;
    VCAMPart *a = add_part("VAMP L", {36}, {make_line(rectangle(0, 0, 40, 20), 0, 1, true)});
    add_part("VAMP-L", {36}, {make_line(rectangle(0, 0, 30, 20), 0, 1, true)});
    // Cleaned, the three names differ at most in case, which does not make a block name unique.
    // The second and third therefore get _2 and _3, in the order of the parts, and keep their own
    // spelling.
    add_part("vamp_l", {36}, {make_line(rectangle(0, 0, 20, 20), 0, 1, true)});
    add_part("Größe\nx", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    VPolyline *first = static_cast<VPolyline *>(a->base_spart->lines.first->data);
    // 1000000 is F4240 in hexadecimal. It is also the first whole number that formatting with six
    // significant digits turns into 1e+06.
    first->id = 1000000;

    std::string raw;
    for (bool cheap : {false, true}) {
        SCOPED_TRACE(cheap ? "simple" : "AAMA");
        std::string d = export_and_read(cheap);
        raw = read_file(path("out.dxf"));
        EXPECT_NE(raw.find("   5\r\nF4240\r\n"), std::string::npos);
        EXPECT_EQ(raw.find("e+06"), std::string::npos);
        EXPECT_NE(d.find("handle=F4240"), std::string::npos) << d;
        // Each replaced character gives one underscore, not one per UTF-8 byte: the two letters
        // outside ASCII give two and the newline gives one.
        for (const char *block : {"VAMP_L_36", "VAMP_L_36_2", "vamp_l_36_3", "Gr__e_x_36"})
            EXPECT_NE(d.find(std::string("name=") + block + " "), std::string::npos) << block << "\n" << d;
        EXPECT_NE(d.find("text=Größe?x "), std::string::npos) << d;
        // The literal is split after \xdf because the following e would otherwise be read as
        // another hexadecimal digit.
        EXPECT_NE(raw.find("Gr\xf6\xdf" "e?x\r\n"), std::string::npos) << "Latin-1 in the file";
        if (cheap) {
            // Layer names keep the letters outside ASCII, the space and the hyphen; here only the
            // newline is replaced.
            EXPECT_NE(d.find("layers 0,AUX,Größe_x,VAMP L,VAMP-L,vamp_l\n"), std::string::npos) << d;
        }
    }
    // One question mark per character that cannot be written: a tab, a delete, the two-byte
    // control U+0085, the three-byte euro sign, a byte that is not valid UTF-8, and a sequence cut
    // off at the end of the text.
    EXPECT_EQ(dxf_latin1_text("a\tb\x7f" "c\xc2\x85" "d\xe2\x82\xac" "e\xff" "f\xc3"), "a?b?c?d?e?f?");
    // The two bytes C3 A9 become the single Latin-1 byte E9.
    EXPECT_EQ(dxf_latin1_text("\xc3\xa9t\xc3\xa9"), "\xe9t\xe9");
}

// The converter and the DXF filter read each block back as the points
// written, within the six significant digits of the file.
TEST_F(DxfExport, BlocksReadBackThroughOurConverter)
{
    std::string saved = prefs->plexon_cmd;
    prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
    // Several values use all six digits that the file keeps, and 12.3456789 in the second line has
    // more, so it comes back rounded.
    const std::vector<point3d> shape = {{0.123456, 1.5, 0}, {40.25, 0.333333, 0}, {41, 20.0625, 0}, {2, 19.75, 0}};
    VPolyline *cut = make_line({{5, 5, 0}, {12.3456789, 6.5, 0}, {15, 9, 0}}, 2, 2);
    add_part("Größe", {36, 37.5}, {make_line(shape, 0, 1, true), cut});

    std::unique_ptr<VDXFExporter> e(new VDXF_CheapCAD_Exporter);
    ASSERT_TRUE(e->write(path("round.dxf").c_str(), current_model->model));
    VDXFFilter filter(path("round.dxf").c_str());
    ASSERT_FALSE(filter.error) << filter.error_text;
    GList *layers = filter.layerNames();
    std::vector<std::string> names;
    for (GList *l = layers; l; l = l->next)
        names.push_back(static_cast<const char *>(l->data));
    dxf_free_names(layers);
    // The file holds the name in Latin-1, so the filter has to convert it back for it to equal
    // this literal.
    EXPECT_NE(std::find(names.begin(), names.end(), "Größe"), names.end());
    GList *blocks = filter.blockNames();
    std::vector<std::string> block_names;
    for (GList *l = blocks; l; l = l->next)
        block_names.push_back(static_cast<const char *>(l->data));
    dxf_free_names(blocks);
    EXPECT_EQ(block_names, (std::vector<std::string>{DXF_ENTITIES_SECTION, "Gr__e_36", "Gr__e_37_5"}));

    for (const char *block : {"Gr__e_36", "Gr__e_37_5"}) {
        SCOPED_TRACE(block);
        // The pointer frees the list but not the chains in it, so the loop deletes each chain
        // itself.
        std::unique_ptr<col_list> chains(filter.readLines(block, nullptr, nullptr, nullptr, 1, false, false));
        ASSERT_TRUE(chains);
        ASSERT_EQ(chains->count, 2);
        std::vector<std::vector<point3d>> expected = {shape, {{5, 5, 0}, {12.3456789, 6.5, 0}, {15, 9, 0}}};
        col_node *n = chains->first;
        for (int i = 0; i < 2; ++i, n = n->next) {
            auto *chain = static_cast<point3d_array *>(n->data);
            // At least as many points, which leaves room for a closed outline that repeats its
            // first point at the end.
            ASSERT_GE(chain->count, static_cast<int>(expected[i].size()));
            for (size_t k = 0; k < expected[i].size(); ++k) {
                // The tolerance grows with the value, since six significant digits give a relative
                // error, and is 1e-5 for values below 1. For example, 12.3456789 is written as
                // 12.3457, off by about 0.00002 where 0.00012 is allowed.
                EXPECT_NEAR(chain->points[k].x, expected[i][k].x, 1e-5 * std::max(1.0, std::fabs(expected[i][k].x)));
                EXPECT_NEAR(chain->points[k].y, expected[i][k].y, 1e-5 * std::max(1.0, std::fabs(expected[i][k].y)));
            }
            delete chain;
        }
    }
    prefs->plexon_cmd = saved;
}

TEST_F(DxfExport, SelectionWritesOnlyItsSizesAndAnUnwritableFileFails)
{
    VCAMPart *p = add_part("P", {36, 37, 38}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    add_part("Q", {36}, {make_line(rectangle(0, 0, 10, 10), 0, 1, true)});
    col_list chosen(0);
    // nodeAt counts from 0, so 2 is the third size, 38.
    chosen.append(p->part->scaled.nodeAt(2)->data);
    std::string d = export_and_read(false, 1.0, &chosen);
    std::vector<std::string> inserts = grep(d, "entity INSERT");
    ASSERT_EQ(inserts.size(), 1u) << d;
    // The sizes left out take up no room: 38 stands at the origin, and Q gets no row. The
    // reference text follows at 10 + 1 = 11.
    EXPECT_NE(inserts[0].find("name=P_38 at=(0,0,0)"), std::string::npos) << inserts[0];
    EXPECT_NE(d.find("text=* height=10 angle=0 at=(0,11,0)"), std::string::npos) << "one row only\n" << d;

    VDXF_AAMA_Exporter e;
    // write has to report failure by its result, both when the folder does not exist and when the
    // path is itself a folder.
    EXPECT_FALSE(e.write(path("no/such/folder/x.dxf").c_str(), current_model->model));
    EXPECT_FALSE(e.write(dir.c_str(), current_model->model)) << "a folder";
}

}  // namespace
