// The DXF-XML entity readers, one source for both forms: compiled into
// dxf_readers_main_test (the main program's form) and, with
// QUENDAL_IMPORTER_BUILD, into importers_dxf_readers_test.  Where the forms
// differ the expectations say which is which.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <libxml/xpathInternals.h>

#include "dxf_test_support.h"

using namespace dxf_test;

// One suite name per form, so that the two programs' cases stay apart.
#ifdef QUENDAL_IMPORTER_BUILD
#define DxfReaders ImporterDxfReaders
#else
#define DxfReaders MainDxfReaders
#endif

namespace {

#ifdef QUENDAL_IMPORTER_BUILD
// For expectations that compile in both forms and differ only in a number. Where a call or a
// record field differs between the forms, the tests use #ifdef instead.
const bool importer = true;
#else
const bool importer = false;
#endif

const double kPi = 3.14159265358979323846;

// Reads every element of the ENTITIES section.
std::vector<std::vector<point3d>> read_all(const Doc &doc, bool texts = false, col_list *records = nullptr)
{
    // The chains of all entities go into one flat list in document order, so an index in a test
    // counts chains and not entities: an INSERT of three columns takes up three places and an
    // unreadable entity none.
    std::vector<std::vector<point3d>> out;
    for (xmlNodePtr e : doc.get()->index->entities()) {
#ifdef QUENDAL_IMPORTER_BUILD
        // The importers' reader takes one more list, into which it puts the texts it meets; the
        // main form has no such argument and leaves records untouched.
        col_list *chains = dxf_read_entity(doc.context(), e, texts, records);
#else
        (void)records;
        col_list *chains = dxf_read_entity(doc.context(), e, texts);
#endif
        for (auto &c : take(chains))
            out.push_back(c);
    }
    return out;
}

std::string entities(const std::string &body, const std::string &blocks = "")
{
    // The blocks section is written even when it is empty, and stands before the entities as in a
    // DXF file.
    return dxfxml("<dxf:section name=\"blocks\">" + blocks + "</dxf:section><dxf:section name=\"entities\">" + body +
                  "</dxf:section>");
}

// The alias below goes through the DxfReaders macro, so TEST_F sees a suite name of the form being
// compiled while both forms share this one fixture.
struct Fixture : ::testing::Test {
    Folder folder;
    // The caller owns the Doc and the tests put it into a unique_ptr at once. The file name is the
    // same on each call, so one document of a test replaces the file of the one before.
    Doc *open(const std::string &xml) { return new Doc(folder.write("doc.xml", xml)); }
};

using DxfReaders = Fixture;

// Full turns as CAD programs write them, through plexon: an end a rounding
// past (or short of) a whole number of turns from the start is one full
// turn, never the rounding alone.  The same angle twice is the one point.
TEST_F(DxfReaders, FullTurnsWrittenWithRounding)
{
    // Code and value alternate. The centre is (5, 7), the major axis reaches 400 along x from it
    // and the ratio is 0.75, so a full ellipse is 800 wide and 2 * 400 * 0.75 = 600 high. Codes 41
    // and 42 are the start and end in radians.
    const std::string ellipse = "0|ELLIPSE|8|0|10|5|20|7|30|0|11|400|21|0|31|0|40|0.75|";
    // Centre (5, 7) again with a radius of 50, hence 100 by 100 for a full turn. Codes 50 and 51
    // are the start and end in degrees.
    const std::string arc = "0|ARC|8|0|10|5|20|7|30|0|40|50|";
    struct Case {
        const char *what;
        std::string entity;
        double width, height;  // 0: the single point
    } cases[] = {
        {"ellipse to 6.28318530718 (LibreCAD)", ellipse + "41|0|42|6.28318530718|", 800, 600},
        {"ellipse to 2 pi", ellipse + "41|0.0|42|6.283185307179586|", 800, 600},
        {"ellipse to 6.28319", ellipse + "41|0|42|6.28319|", 800, 600},
        {"ellipse from pi / 2 round", ellipse + "41|1.5707963268|42|7.8539816340|", 800, 600},
        {"ellipse from 2 pi back to 0", ellipse + "41|6.28318530718|42|0|", 800, 600},
        {"ellipse two turns on", ellipse + "41|0|42|12.5663706144|", 800, 600},
        {"ellipse of no sweep", ellipse + "41|1|42|1|", 0, 0},
        {"arc 0 to 360", arc + "50|0|51|360|", 100, 100},
        {"arc -90 to 270.0000000001", arc + "50|-90|51|270.0000000001|", 100, 100},
        {"arc 90 to 450.000001", arc + "50|90|51|450.000001|", 100, 100},
        {"arc 360 to 0", arc + "50|360|51|0|", 100, 100},
        {"arc of no sweep", arc + "50|30|51|30|", 0, 0},
    };
    // Each case is converted afresh, so the rounding passes through the converter's number format
    // as well as through the reader.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string xml = convert(folder, dxf("0|SECTION|2|ENTITIES|" + k.entity + "0|ENDSEC|0|EOF"));
        ASSERT_FALSE(xml.empty());
        Doc doc(xml);
        auto chains = read_all(doc);
        ASSERT_EQ(chains.size(), 1u);
        const std::vector<point3d> &c = chains[0];
        // Equal angles are no full turn: such a curve collapses to one point and has no extent to
        // measure.
        if (k.width == 0) {
            EXPECT_EQ(c.size(), 1u);
            continue;
        }
        // Needed besides the closed check: a curve that swept only the rounding would also end
        // where it began, but with few points.
        EXPECT_GT(c.size(), 100u);
        EXPECT_LT(distance2(c.front(), c.back()), 1e-6) << "closed";
        // Start values far outside any of the curves, so the first point replaces them.
        double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
        for (const point3d &p : c) {
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
        // The points lie on the curve but need not fall exactly on its outermost places, so the
        // extent may come out a little short.
        EXPECT_NEAR(x1 - x0, k.width, 0.01);
        EXPECT_NEAR(y1 - y0, k.height, 0.01);
        // Catches a curve of the right size drawn around another centre.
        EXPECT_NEAR((x0 + x1) / 2, 5, 0.01);
        EXPECT_NEAR((y0 + y1) / 2, 7, 0.01);
    }
}

TEST_F(DxfReaders, ArcsFollowTheStepTable)
{
    // Points are segments plus one: 90 degrees in steps of 6 are 15 segments and 16 points. For
    // 350 to 10 the sweep is 20 degrees; 20 / 6 is more than 3, so a fourth segment is needed and
    // both forms give 5 points. At radius 100 the 9 degrees make three steps of 3, which the main
    // form raises to four segments.
    struct Case {
        double r, a0, a1;
        int main_points, importer_points;
    } cases[] = {
        {10, 0, 90, 16, 16},   // 0, 6 ... 84, 90
        {10, 0, 12, 5, 3},     // four steps of 3 degrees; the importers keep 6 degrees
        {100, 0, 9, 5, 4},     // 3-degree steps; the main form keeps four segments
        {10, 350, 10, 5, 5},   // 20 degrees through 0
        {10, 30, 30, 1, 1},    // no sweep: the end point alone
    };
    for (const Case &c : cases) {
        char body[300];
        snprintf(body, sizeof body,
                 "<dxf:arc center-x=\"1\" center-y=\"2\" radius=\"%g\" start-angle=\"%g\" end-angle=\"%g\"/>", c.r,
                 c.a0, c.a1);
        std::unique_ptr<Doc> doc(open(entities(body)));
        auto chains = read_all(*doc);
        ASSERT_EQ(chains.size(), 1u);
        const auto &pts = chains[0];
        EXPECT_EQ(static_cast<int>(pts.size()), importer ? c.importer_points : c.main_points) << c.r << " " << c.a0;
        // The last point must sit at the written end angle itself, within 1e-9, whatever the step:
        // neighbouring entities are joined by their end points. The cosine and sine need no care
        // for 350 to 10, as whole turns drop out.
        double a1 = c.a1 * kPi / 180;
        EXPECT_NEAR(pts.back().x, 1 + c.r * std::cos(a1), 1e-9);
        EXPECT_NEAR(pts.back().y, 2 + c.r * std::sin(a1), 1e-9);
        double a0 = c.a0 * kPi / 180;
        EXPECT_NEAR(pts.front().x, 1 + c.r * std::cos(a0), 1e-9);
    }
}

TEST_F(DxfReaders, PolylinesAndBulges)
{
    // A bulge is the tangent of a quarter of the arc's angle, so 1 is a half circle, and its sign
    // gives the direction. Over a chord of 10 that means a radius of 5 around (5, 0). A bulge of
    // 0.0005 would rise only 0.0005 * 10 / 2 = 0.0025 above the chord.
    std::unique_ptr<Doc> doc(open(entities(
        // closed square
        "<dxf:lwpolyline flags=\"1\"><dxf:vertex x=\"0\" y=\"0\"/><dxf:vertex x=\"10\" y=\"0\"/>"
        "<dxf:vertex x=\"10\" y=\"10\"/><dxf:vertex x=\"0\" y=\"10\"/></dxf:lwpolyline>"
        // half circles from (0,0) to (10,0)
        "<dxf:lwpolyline><dxf:vertex x=\"0\" y=\"0\" bulge=\"1\"/><dxf:vertex x=\"10\" y=\"0\"/></dxf:lwpolyline>"
        "<dxf:lwpolyline><dxf:vertex x=\"0\" y=\"0\" bulge=\"-1\"/><dxf:vertex x=\"10\" y=\"0\"/></dxf:lwpolyline>"
        "<dxf:lwpolyline><dxf:vertex x=\"0\" y=\"0\" bulge=\"0.0005\"/><dxf:vertex x=\"10\" y=\"0\"/></dxf:lwpolyline>"
        "<dxf:polyline/>")));
    auto chains = read_all(*doc);
    ASSERT_EQ(chains.size(), 4u) << "a polyline without vertices gives nothing";
    // Four vertices and the first one again, because flags 1 closes the polyline.
    ASSERT_EQ(chains[0].size(), 5u);
    EXPECT_TRUE(points_equal(chains[0].front(), chains[0].back()));
    for (int k : {1, 2}) {
        const auto &half = chains[k];
        ASSERT_GT(half.size(), 10u);
        EXPECT_TRUE(points_equal(half.front(), point3d(0, 0, 0)));
        EXPECT_NEAR(half.back().x, 10, 1e-9);
        // The point in the middle of the list may lie a step beside the lowest or highest one; at
        // 6 degrees that changes y by about 0.03, well within the 0.1 allowed.
        const point3d &mid = half[half.size() / 2];
        // Counter-clockwise from (0,0) to (10,0) passes below; clockwise above.
        EXPECT_NEAR(mid.y, k == 1 ? -5 : 5, 0.1) << k;
        // The radius is 5 and so is the expected value, which shows that distance2 gives the
        // distance itself and not its square.
        for (const point3d &p : half)
            EXPECT_NEAR(distance2(p, point3d(5, 0, 0)), 5, 1e-9);
    }
    EXPECT_EQ(chains[3].size(), 2u) << "a bulge of 0.0005 is straight";
}

TEST_F(DxfReaders, SimpleEntitiesAndKinds)
{
    // The first spline has six control points but a count of 4, and the count decides. The face
    // has only three corners written and still gives five points. The spline with a count of 0 and
    // the hatch give nothing.
    std::unique_ptr<Doc> doc(open(entities(
        "<dxf:point x=\"1\" y=\"2\" z=\"3\"/><dxf:line x=\"0\" y=\"0\" x1=\"5\" y1=\"6\"/>"
        "<dxf:_3dface x=\"0\" y=\"0\" x1=\"1\" y1=\"0\" x2=\"1\" y2=\"1\"/>"
        "<dxf:spline control-count=\"4\"><dxf:control x=\"0\"/><dxf:control x=\"1\"/><dxf:control x=\"2\"/>"
        "<dxf:control x=\"3\"/><dxf:control x=\"4\"/><dxf:control x=\"5\"/></dxf:spline>"
        "<dxf:spline control-count=\"0\"><dxf:control x=\"0\"/></dxf:spline>"
        "<dxf:ray x=\"1\" y=\"1\" direction-x=\"0\" direction-y=\"1\"/><dxf:hatch/>")));
    LogCapture log;
    std::vector<int> kinds, counts;
    // The entities are read one at a time here instead of through read_all(), because the kind is
    // kept in the chain object and is lost once only the points are taken.
    for (xmlNodePtr e : doc->get()->index->entities()) {
        col_list *chains = dxf_read_entity(doc->context(), e, false);
        // The reader answers null, not an empty list, for an entity without chains, so the first
        // node must not be touched before this test.
        if (!chains)
            continue;
        kinds.push_back(static_cast<point3d_array *>(chains->first->data)->kind);
        counts.push_back(static_cast<point3d_array *>(chains->first->data)->count);
        // Kind and count are copied out first, since the chains go with this call.
        dxf_free_chains(chains);
    }
    // Point, line, face, spline and ray in document order: five results from seven entities.
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 8, 0, 9}));
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 5, 4, 2}));
    EXPECT_EQ(log.count("Warning: DXF entity not supported: hatch !\n"), 1u);
}

TEST_F(DxfReaders, InsertsPlaceTheirBlocks)
{
    // B has its base at x = 1 and a line from 1 to 2, so placed at the origin the line runs from 0
    // to 1. OUTER places B once more, SELF inserts itself, and TWICE is defined two times, which
    // makes the name as good as unknown.
    const std::string blocks =
        "<dxf:block block-name=\"B\" base-x=\"1\"><dxf:line x=\"1\" y=\"0\" x1=\"2\" y1=\"0\"/></dxf:block>"
        "<dxf:block block-name=\"OUTER\"><dxf:insert block-name=\"B\" x=\"100\"/>"
        "<dxf:point x=\"7\" y=\"7\"/></dxf:block>"
        "<dxf:block block-name=\"SELF\"><dxf:point x=\"1\"/><dxf:insert block-name=\"SELF\"/></dxf:block>"
        "<dxf:block block-name=\"TWICE\"/><dxf:block block-name=\"TWICE\"/>";
    LogCapture log;
    // The order matters for the indexes below: three copies of B, two chains from OUTER, none from
    // the three inserts whose block cannot be settled, one from SELF, none from the 30000 by 30000
    // grid, one from the last.
    std::unique_ptr<Doc> doc(open(entities(
        "<dxf:insert block-name=\"B\" columns=\"3\" column-spacing=\"50\" rotation=\"30\"/>"
        "<dxf:insert block-name=\"OUTER\" y=\"5\"/>"
        "<dxf:insert block-name=\"MISSING\"/><dxf:insert/><dxf:insert block-name=\"TWICE\"/>"
        "<dxf:insert block-name=\"SELF\"/>"
        "<dxf:insert block-name=\"B\" columns=\"30000\" rows=\"30000\"/>"
        "<dxf:insert block-name=\"B\" columns=\"1e9\" rows=\"-1e300\" x=\"9\"/>",
        blocks)));
    auto chains = read_all(*doc);
    // The grid of 30000 by 30000 has both counts within 16 bits, but 900 million copies are
    // refused as a whole. The last insert has both counts out of range and falls back to a single
    // copy.
    ASSERT_EQ(chains.size(), 3u + 2u + 1u + 1u);
    for (int j = 0; j < 3; ++j) {
        // The column grid turns with the insert.
        EXPECT_NEAR(chains[j][0].x, 50.0 * j * std::cos(kPi / 6), 1e-9);
        EXPECT_NEAR(chains[j][0].y, 50.0 * j * std::sin(kPi / 6), 1e-9);
        EXPECT_NEAR(chains[j][1].x, 50.0 * j * std::cos(kPi / 6) + std::cos(kPi / 6), 1e-9);
        EXPECT_NEAR(chains[j][1].y, 50.0 * j * std::sin(kPi / 6) + std::sin(kPi / 6), 1e-9);
    }
    // B is inserted at x = 100 inside OUTER and OUTER at y = 5, so the line starts at (100, 5).
    // OUTER's own point (7, 7) moves to (7, 12) in the same way.
    EXPECT_NEAR(chains[3][0].x, 100, 1e-9) << "both levels placed";
    EXPECT_NEAR(chains[3][0].y, 5, 1e-9);
    EXPECT_NEAR(chains[4][0].x, 7, 1e-9);
    EXPECT_NEAR(chains[4][0].y, 12, 1e-9);
    EXPECT_NEAR(chains[5][0].x, 1, 1e-9) << "the self-inserting block keeps its own entities";
    EXPECT_NEAR(chains[6][0].x, 9, 1e-9) << "counts past 16 bits are read as none given: one copy";
    EXPECT_EQ(log.count("ERROR: Cannot find block definition 'MISSING'\n"), 1u);
    EXPECT_EQ(log.count("ERROR: Cannot find block definition 'TWICE'\n"), 1u);
    EXPECT_EQ(log.count("Error: Insert without a block name !\n"), 1u);
    EXPECT_EQ(log.count("ERROR: Recursive block reference 'SELF'\n"), 1u);
    EXPECT_EQ(log.count("copies refused"), 1u);
}

// A count past its 16-bit group is read as none given (the SPLINE is not
// read, the INSERT places one copy) and the entity says so in one line, the
// same in the log and on standard error; counts within the range, and text
// that is no number, say nothing.
TEST_F(DxfReaders, CountsOutOfRangeAreSaidOncePerEntity)
{
    const std::string blocks = "<dxf:block block-name=\"B\"><dxf:point x=\"1\"/></dxf:block>";
    // Only two control points follow whatever the count says, so a count of 32767 is accepted and
    // the spline is read from those there are.
    const std::string controls = "<dxf:control x=\"0\"/><dxf:control x=\"1\"/></dxf:spline>";
    // The edges are 32767 and -32768: 32768 is the first count reported. With rows at -32768
    // nothing is reported and nothing is placed, whereas -40000 is reported and gives one copy.
    // Two columns by three rows give six chains.
    struct Case {
        std::string entity;
        size_t chains;
        std::string line;  // empty: nothing written
    } cases[] = {
        {"<dxf:spline entity-handle=\"2F\" control-count=\"40000\">" + controls, 0,
         "Warning: SPLINE handle 2F: control point count 40000 out of range !\n"},
        {"<dxf:insert entity-handle=\"3A\" block-name=\"B\" columns=\"40000\" column-spacing=\"5\"/>", 1,
         "Warning: INSERT handle 3A: columns 40000 out of range !\n"},
        {"<dxf:insert entity-handle=\"3B\" block-name=\"B\" rows=\"40000\" row-spacing=\"5\"/>", 1,
         "Warning: INSERT handle 3B: rows 40000 out of range !\n"},
        {"<dxf:insert entity-handle=\"3C\" block-name=\"B\" columns=\"1e9\" rows=\"-40000\"/>", 1,
         "Warning: INSERT handle 3C: columns 1000000000, rows -40000 out of range !\n"},
        {"<dxf:spline control-count=\"32768\">" + controls, 0,
         "Warning: SPLINE without a handle: control point count 32768 out of range !\n"},
        {"<dxf:spline entity-handle=\"4D\" control-count=\"1e999\">" + controls, 0,
         "Warning: SPLINE handle 4D: control point count inf out of range !\n"},
        {"<dxf:spline entity-handle=\"5E\" control-count=\"32767\">" + controls, 1, ""},
        {"<dxf:insert entity-handle=\"6F\" block-name=\"B\" columns=\"2\" rows=\"3\"/>", 6, ""},
        {"<dxf:insert entity-handle=\"70\" block-name=\"B\" columns=\"abc\" rows=\"-32768\"/>", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entity);
        std::unique_ptr<Doc> doc(open(entities(c.entity, blocks)));
        // Opened after the document, so that the comparison covers what reading the entities says
        // and not what opening the file may say.
        LogCapture log;
        // Google Test holds one capture of standard error at a time, so each pass ends its own
        // before the next begins.
        testing::internal::CaptureStderr();
        size_t chains = read_all(*doc).size();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chains, c.chains);
        // The whole text is compared: a second message would fail the case, and an empty line
        // demands silence.
        EXPECT_EQ(log.text(), c.line);
        EXPECT_EQ(err, c.line);
    }
}

// However often an entity is read in one document (its block placed many
// times, the document read again), what it says is said once; another
// document says it again.
TEST_F(DxfReaders, CountOutOfRangeIsSaidOnceHoweverOftenItIsRead)
{
    const std::string line = "Warning: SPLINE handle 2F: control point count 40000 out of range !\n";
    const std::string blocks = "<dxf:block block-name=\"S\"><dxf:spline entity-handle=\"2F\" control-count=\"40000\">"
                               "<dxf:control x=\"0\"/><dxf:control x=\"1\"/></dxf:spline></dxf:block>";
    // One insert against 500 shows that the number of placements makes no difference to the number
    // of lines.
    for (int inserts : {1, 500}) {
        SCOPED_TRACE(testing::Message() << inserts << " inserts");
        std::string placed;
        for (int i = 0; i < inserts; ++i)
            placed += "<dxf:insert block-name=\"S\" x=\"" + std::to_string(i) + "\"/>";
        // The second document has the same text and the same handle. It must speak again, so what
        // was already said may not be remembered by handle beyond one document.
        for (int document = 0; document < 2; ++document) {
            std::unique_ptr<Doc> doc(open(entities(placed, blocks)));
            LogCapture log;
            testing::internal::CaptureStderr();
            // The block is read twice over in the same document, and both readings together give
            // the one line.
            EXPECT_EQ(read_all(*doc).size(), 0u);
            EXPECT_EQ(read_all(*doc).size(), 0u);
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(log.text(), line);
            EXPECT_EQ(err, line);
        }
    }

    // Streamed, each entity goes once handed over and the next takes its
    // place: the next says what it has to say too; a second stream of the
    // file is another reading.
    auto spline = [](const char *handle) {
        return std::string("<dxf:spline entity-handle=\"") + handle +
               "\" control-count=\"40000\"><dxf:control x=\"0\"/></dxf:spline>";
    };
    // The two splines differ in nothing but the handle, so a missing second line can only mean
    // that the second entity was taken for the first.
    std::string path = folder.write("streamed.xml", entities(spline("2F") + spline("3A")));
    std::string error;
    // The last argument asks for streaming. Unlike a Doc, this document is closed by hand at the
    // end of the test.
    dxf_document *document = dxf_open_document(path.c_str(), &error, true);
    ASSERT_NE(document, nullptr) << error;
    // Both lines in entity order are expected from each stream. Remembering an entity by its
    // address alone would lose the second line if the next entity came to lie at the same place.
    const std::string both = line + "Warning: SPLINE handle 3A: control point count 40000 out of range !\n";
    for (int reading = 0; reading < 2; ++reading) {
        LogCapture log;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(dxf_for_each_entity(document, [&](xmlNodePtr e) {
#ifdef QUENDAL_IMPORTER_BUILD
            take(dxf_read_entity(document->context, e, false, nullptr));
            take(dxf_read_entity(document->context, e, false, nullptr));
#else
            // Read twice while the entity is still there: within one stream the repeat stays
            // silent.
            take(dxf_read_entity(document->context, e, false));
            take(dxf_read_entity(document->context, e, false));
#endif
        }));
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.text(), both);
        EXPECT_EQ(err, both);
    }
    dxf_close_document(document);
}

TEST_F(DxfReaders, BlockNamesNeverChangeTheQuery)
{
    // A name with both quote characters finds its own block, through the
    // index and through a context of another opener alike.
    const std::string blocks = "<dxf:block block-name=\"a&quot;]|//*[&quot;'x\"><dxf:point x=\"3\"/></dxf:block>";
    std::unique_ptr<Doc> doc(open(entities("<dxf:insert block-name=\"a&quot;]|//*[&quot;'x\"/>", blocks)));
    auto chains = read_all(*doc);
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_NEAR(chains[0][0].x, 3, 1e-9);

    // A context made directly with libxml2 knows no prefixes, so dxf is registered by hand with
    // the namespace the document itself declares.
    xmlXPathContextPtr other = xmlXPathNewContext(doc->get()->doc);
    xmlXPathRegisterNs(other, reinterpret_cast<const xmlChar *>("dxf"), doc->get()->ns->href);
#ifdef QUENDAL_IMPORTER_BUILD
    col_list *again = dxf_read_entity(other, doc->get()->index->entities()[0], false, nullptr);
#else
    col_list *again = dxf_read_entity(other, doc->get()->index->entities()[0], false);
#endif
    EXPECT_EQ(take(again).size(), 1u);
    // The context refers to the document, so it goes first; the Doc lives until the end of the
    // test.
    xmlXPathFreeContext(other);
}

TEST_F(DxfReaders, TextsAreOutlinedAtTheirHeight)
{
    // One upright H at (100, 50) and one turned by 90 degrees at the origin. They lie far enough
    // apart for x = 50 to separate their points, which is how the loop below assigns them.
    std::unique_ptr<Doc> doc(open(entities(
        "<dxf:text string=\"H\" height=\"10\" x=\"100\" y=\"50\"/>"
        "<dxf:text string=\"H\" height=\"10\" x=\"0\" y=\"0\" rotation=\"90\"/><dxf:text string=\"\"/>")));
    auto chains = read_all(*doc, true);
    ASSERT_FALSE(chains.empty());
    double lo_y = 1e9, hi_y = -1e9, lo_x = 1e9, hi_x = -1e9;
    for (const auto &c : chains)
        for (const point3d &p : c) {
            if (p.x < 50) {
                lo_x = std::min(lo_x, p.x);
                hi_x = std::max(hi_x, p.x);
            } else {
                lo_y = std::min(lo_y, p.y);
                hi_y = std::max(hi_y, p.y);
                // The insertion point is on the baseline and an H has no part below it, so only a
                // small margin is allowed.
                EXPECT_GE(p.y, 50 - 0.5);
            }
        }
    // The importers scale the outline itself to the height asked for, so the H is 10 high to the
    // last digit. The main form scales by the font, where a capital fills only part of the height,
    // and a range is all that can be expected.
    if (importer) {
        EXPECT_NEAR(hi_y - lo_y, 10, 1e-6) << "scaled by the outlined height";
    } else {
        EXPECT_GT(hi_y - lo_y, 4) << "scaled by the font height";
        EXPECT_LT(hi_y - lo_y, 12);
    }
    EXPECT_NEAR(hi_x - lo_x, hi_y - lo_y, 1e-6) << "the rotated copy is as wide as the first is high";
    // A quarter turn counter-clockwise takes up to the left, so the letter's height extends
    // towards negative x.
    EXPECT_LE(hi_x, 0.5) << "turned counter-clockwise onto negative x";
}

TEST_F(DxfReaders, NumberAttributes)
{
    // The default of 7 must come back for text that is no number, for nan and inf, for a missing
    // attribute and for -1e999, which overflows. An exponent and a leading blank are accepted.
    std::unique_ptr<Doc> doc(open(entities(
        "<dxf:point x=\"1e3\" y=\"abc\" z=\"nan\" a=\"inf\" b=\" 2.5\" c=\"-1e999\"/>")));
    xmlNodePtr p = doc->get()->index->entities()[0];
    struct Case {
        const char *name;
        double expected;
    } cases[] = {{"x", 1000}, {"y", 7}, {"z", 7}, {"a", 7}, {"b", 2.5}, {"c", 7}, {"missing", 7}};
    for (const Case &c : cases)
        EXPECT_EQ(getNumberAttr(p, c.name, 7), c.expected) << c.name;
    LogCapture log;
    // A null node gives 0 and not the default, together with a message that names the attribute.
    EXPECT_EQ(getNumberAttr(nullptr, "radius", 7), 0);
    EXPECT_EQ(log.text(), "Asserion node!=0 failed on getNumberAttr(0,radius) !\n");
}

// Any text gives what sscanf's "%lf" reads of it when that is a finite
// number, else the default: the plain decimals the converter writes and
// everything around them.
TEST_F(DxfReaders, NumberAttributesReadAsScanfReadsThem)
{
    // Among them are numbers followed by other text ("1.2.3" reads as 1.2), signs without digits,
    // a hexadecimal number, one past 2 to the 53rd that a double cannot hold exactly, an overflow
    // and the smallest number above zero.
    const char *texts[] = {"58.000", "-12.5", "-.5", ".5", "5.", ".", "-", "--5", "-0", "-0.000", "1.2.3", "5-3",
                           "007.50", "1234567890123456789", "12345678901234567890.5", "9007199254740993",
                           "0.0000000000000000000001", "0.00000000000000000000001", "1e-5", "2.5E3", "0x10",
                           " 7", "7 ", "+5", "1e999", "abc", "", "4.9e-324"};
    std::string element = "<dxf:point";
    // All texts go onto one element as attributes a0, a1 and so on, which the loop below asks for
    // by the same index. None holds a character that XML would need escaped.
    for (size_t i = 0; i < sizeof texts / sizeof *texts; ++i)
        element += " a" + std::to_string(i) + "=\"" + texts[i] + "\"";
    element += "/>";
    std::unique_ptr<Doc> doc(open(entities(element)));
    xmlNodePtr p = doc->get()->index->entities()[0];
    for (size_t i = 0; i < sizeof texts / sizeof *texts; ++i) {
        SCOPED_TRACE(texts[i]);
        double scanned = 0, expected = -7;
        // The expected value is worked out by sscanf in the same run, not written down, so the two
        // cannot differ through rounding in the test.
        if (sscanf(texts[i], "%lf", &scanned) == 1 && std::isfinite(scanned))
            expected = scanned;
        double value = getNumberAttr(p, ("a" + std::to_string(i)).c_str(), -7);
        // The bytes are compared because == takes -0 and 0 for equal, and would accept a result
        // one of whose signs was lost.
        EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    }
}

TEST_F(DxfReaders, LabelRecords)
{
    // The second text is named MTEXT in capitals and counts all the same. The empty text and the
    // line give no record, which leaves two.
    std::unique_ptr<Doc> doc(open(entities(
        "<dxf:text string=\"A1\" x=\"1\" y=\"2\" z=\"3\" rotation=\"45\" height=\"4\"/><dxf:MTEXT string=\"B\"/>"
        "<dxf:text string=\"\"/><dxf:line/>")));
    col_list records(0);
    dxf_read_texts(&records, doc->context(), "/dxf:file/dxf:section[@name=\"entities\"]/*");
    ASSERT_EQ(records.count, 2);
    // The list holds untyped pointers; the first record is the first text in the document.
    dxf_text_record *r = static_cast<dxf_text_record *>(records.first->data);
    EXPECT_STREQ(r->string, "A1");
    EXPECT_EQ(r->x, 1);
    EXPECT_EQ(r->z, 3);
#ifdef QUENDAL_IMPORTER_BUILD
    EXPECT_EQ(r->rotation, 45);
    EXPECT_EQ(r->height, 4);
#endif
    // The records belong to the test once they are in the list.
    dxf_free_text_records(&records);
}

// ---------------------------------------------------------------- through plexon

const std::string kBlocks = "0|SECTION|2|BLOCKS|";
const std::string kEntities = "0|SECTION|2|ENTITIES|";
const std::string kEnd = "0|ENDSEC|0|EOF|";

TEST_F(DxfReaders, ConvertedDrawings)
{
    // Six entities give five chains: LABEL holds only a text, and texts are not outlined here. The
    // 230 code of -1 turns the extrusion of the circle and the line downwards.
    std::string xml = convert(folder, dxf(
        kBlocks + "0|BLOCK|2|LABEL|10|0|20|0|30|0|0|TEXT|8|0|1|P1|10|1|20|2|40|5|50|30|0|ENDBLK|"
                  "0|BLOCK|2|LOOP|10|0|20|0|30|0|0|POINT|10|4|20|4|0|INSERT|2|LOOP|10|1|20|1|0|ENDBLK|0|ENDSEC|" +
        kEntities + "0|CIRCLE|8|0|10|10|20|0|30|0|40|1|230|-1|"
                    "0|LINE|8|0|10|10|20|0|11|20|21|0|230|-1|"
                    "0|ARC|8|0|10|0|20|0|40|10|50|0|51|12|"
                    "0|INSERT|2|LABEL|10|100|20|0|"
                    "0|INSERT|2|LOOP|"
                    "0|3DFACE|10|0|20|0|11|1|21|0|12|1|22|1|13|0|23|1|" + kEnd));
    ASSERT_FALSE(xml.empty()) << "plexon converts the drawing";
    LogCapture log;
    Doc doc(xml);
    ASSERT_TRUE(doc.get()) << doc.error();
    col_list records(0);
    auto chains = read_all(doc, false, &records);
    // Indexes below: circle, line, arc, the point of LOOP, face.
    ASSERT_EQ(chains.size(), 5u);
    // The circle: mirrored in x by its extrusion (-z) in both forms.
    for (const point3d &p : chains[0])
        EXPECT_NEAR(distance2(p, point3d(-10, 0, 0)), 1, 1e-9);
    // The line keeps its coordinates.
    EXPECT_NEAR(chains[1][0].x, 10, 1e-9);
    EXPECT_NEAR(chains[1][1].x, 20, 1e-9);
    EXPECT_EQ(chains[2].size(), importer ? 3u : 5u) << "an arc of radius 10 over 12 degrees";
    // LOOP's point at (4, 4) appears once; the copy that its own insert would add at (5, 5) is
    // refused.
    EXPECT_NEAR(chains[3][0].x, 4, 1e-9) << "the self-inserting block ends";
    EXPECT_EQ(chains[4].size(), 5u) << "3DFACE reaches the face reader";
    EXPECT_EQ(log.count("ERROR: Recursive block reference 'LOOP'\n"), 1u);
#ifdef QUENDAL_IMPORTER_BUILD
    ASSERT_EQ(records.count, 1) << "the text of the inserted block";
    dxf_text_record *r = static_cast<dxf_text_record *>(records.first->data);
    EXPECT_STREQ(r->string, "P1");
    EXPECT_EQ(r->rotation, 30);
    EXPECT_EQ(r->height, 5);
#endif
    // In the main form nothing was put into the list, and freeing it empty is the common end for
    // both forms.
    dxf_free_text_records(&records);
}

}  // namespace
