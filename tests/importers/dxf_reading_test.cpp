// DXF-XML reading in the importers: opening documents, the units code and
// scaling, entity collection and the entity selection.
#include "dxf_test_support.h"
#include "importer_framework.h"

using namespace dxf_test;

namespace {

TEST(DxfReading, DocumentsOpenByTheirDxfPrefix)
{
    Folder folder;
    const std::string body = "<dxf:section name=\"entities\"><dxf:point x=\"1\"/></dxf:section>";
    {
        Doc doc(folder.write("other-uri.xml", dxfxml(body, "http://example.org/any")));
        // The address behind the prefix is a foreign one and the document still opens: the prefix
        // "dxf" decides.
        ASSERT_TRUE(doc.get());
        EXPECT_EQ(take(dxf_read_entities(doc.context(), "/dxf:file/dxf:section[@name=\"entities\"]/*", false,
                                         nullptr)).size(), 1u);
        EXPECT_EQ(doc.get()->index->entities().size(), 1u);
    }
    // The first two have the proper namespace but no prefix, or another one, and are turned away;
    // the third is not closed and fails in the parser.
    struct Case {
        std::string text;
        const char *error;
    } cases[] = {
        {"<?xml version=\"1.0\"?><file xmlns=\"urn:quendal:dxf-xml:1\"/>", "Cannot find dxf namespace in document '%s'\n"},
        {"<?xml version=\"1.0\"?><x:file xmlns:x=\"urn:quendal:dxf-xml:1\"/>", "Cannot find dxf namespace in document '%s'\n"},
        {"<dxf:file xmlns:dxf=\"u\">", "Error parsing document '%s'\n"},
    };
    for (const Case &c : cases) {
        std::string path = folder.write("bad.xml", c.text);
        Doc doc(path);
        EXPECT_FALSE(doc.get());
        std::string expected = c.error;
        // The messages are kept with their placeholder, and the path of the case is put in before
        // comparing.
        expected.replace(expected.find("%s"), 2, path);
        EXPECT_EQ(doc.error(), expected);
        // Two ways of reporting the same failure: Doc hands the message back to the caller, while
        // dxf_read_file opens the path itself, writes the message to the log and returns null.
        LogCapture log;
        EXPECT_EQ(dxf_read_file(path.c_str(), "/dxf:file/*", false, nullptr), nullptr);
        EXPECT_EQ(log.text(), expected);
    }
}

TEST(DxfReading, NoEntitiesNoNetwork)
{
    Folder folder;
    // A file that really exists and can be read, so its text is missing below because it was not
    // fetched and not because it could not be found.
    std::string secret = folder.write("secret.txt", "SECRET");
    std::string text = "<?xml version=\"1.0\"?><!DOCTYPE dxf:file [<!ENTITY s SYSTEM \"file://" + secret +
                       "\">]><dxf:file xmlns:dxf=\"u\"><dxf:section name=\"entities\">"
                       "<dxf:text string=\"a\" x=\"1\">&s;</dxf:text></dxf:section></dxf:file>";
    Doc doc(folder.write("xxe.xml", text));
    // Declaring and using the external entity is no error; the document must open without it.
    ASSERT_TRUE(doc.get()) << doc.error();
    // The content of the root gathers the text of the whole tree, entity references included, so
    // the word would show up wherever it had been put. The string is a copy and is freed here.
    xmlChar *content = xmlNodeGetContent(xmlDocGetRootElement(doc.get()->doc));
    std::string all = content ? reinterpret_cast<const char *>(content) : "";
    xmlFree(content);
    EXPECT_EQ(all.find("SECRET"), std::string::npos) << "the external entity is neither loaded nor substituted";
}

TEST(DxfReading, UnitsCodesAndScaling)
{
    Folder folder;
    // The code is what the header says, the factor what the coordinates are multiplied by to get
    // millimetres: an inch gives 25.4, a centimetre 10. Codes outside the table, 21 and -1, are
    // still reported as they stand but leave the coordinates alone.
    struct Case {
        const char *header;
        int code;
        double factor;
    } cases[] = {
        {"<dxf:variable name=\"$INSUNITS\" flags=\"1\"/>", 1, 25.4},
        {"<dxf:variable name=\"$INSUNITS\" flags=\"5\"/>", 5, 10},
        {"<dxf:variable name=\"$INSUNITS\" flags=\"0\"/>", 0, 1},
        {"<dxf:variable name=\"$INSUNITS\" flags=\"21\"/>", 21, 1},
        {"<dxf:variable name=\"$INSUNITS\" flags=\"-1\"/>", -1, 1},
        {"<dxf:variable name=\"$INSUNITS\" flags=\"20\"/>", 20, 3.0856776e19},
        {"<dxf:variable name=\"$LUNITS\" flags=\"2\"/>", 0, 1},  // a number format, not a unit
        {"<dxf:variable name=\"$LUNITS\" flags=\"1\"/><dxf:variable name=\"$INSUNITS\" flags=\"4\"/>", 4, 1},
        {"", 0, 1},
    };
    for (const Case &c : cases) {
        std::string path = folder.write("units.xml", dxfxml(std::string("<dxf:section name=\"header\">") + c.header +
                                                            "</dxf:section><dxf:section name=\"entities\">"
                                                            "<dxf:point x=\"1\" y=\"2\" z=\"3\"/></dxf:section>"));
        Doc doc(path);
        EXPECT_EQ(dxf_units_code(doc.context()), c.code) << c.header;
        // Reading by path opens the document and scales in one go, so the point (1, 2, 3) comes
        // back as the factor times 1, 2 and 3, with z scaled too.
        auto chains = take(dxf_read_file(path.c_str(), "/dxf:file/dxf:section[@name=\"entities\"]/*", false, nullptr));
        ASSERT_EQ(chains.size(), 1u);
        EXPECT_DOUBLE_EQ(chains[0][0].x, 1 * c.factor) << c.header;
        EXPECT_DOUBLE_EQ(chains[0][0].y, 2 * c.factor);
        EXPECT_DOUBLE_EQ(chains[0][0].z, 3 * c.factor);
    }
    EXPECT_EQ(dxf_units_factor(18), 1.4959787e14);
    // Here 0 means that there is no factor; the reader then leaves the coordinates as they are
    // instead of multiplying them by 0, as the cases with code 0 show.
    EXPECT_EQ(dxf_units_factor(0), 0);
}

TEST(DxfReading, TextRecordsAndTheTextsFlag)
{
    Folder folder;
    Doc doc(folder.write("texts.xml", dxfxml("<dxf:section name=\"entities\">"
                                             "<dxf:text string=\"\" x=\"1\"/><dxf:text x=\"1\"/>"
                                             "<dxf:text string=\"S 38\" x=\"1\" y=\"2\" rotation=\"90\" height=\"3\"/>"
                                             "</dxf:section>")));
    col_list records(0);
    // The flag governs outlines only. Records are collected with it clear as well, as long as a
    // list is given.
    auto chains = take(dxf_read_entities(doc.context(), "//dxf:text", false, &records));
    EXPECT_TRUE(chains.empty()) << "no outlines with the texts flag clear";
    ASSERT_EQ(records.count, 1) << "an empty or missing string gives no record";
    dxf_text_record *r = static_cast<dxf_text_record *>(records.first->data);
    EXPECT_STREQ(r->string, "S 38");
    EXPECT_EQ(r->rotation, 90);
    EXPECT_EQ(r->height, 3);
    // Entity 2 is the text "S 38", which would give a record if there were a list to put it in.
    dxf_add_text_record(doc.get()->index->entities()[2], nullptr);  // no list: nothing
    chains = take(dxf_read_entities(doc.context(), "//dxf:text", true, &records));
    EXPECT_FALSE(chains.empty());
    // The second reading adds to the same list and does not empty it first.
    EXPECT_EQ(records.count, 2);
    dxf_free_text_records(&records);
    // No expression, and an expression whose result is a number and not a set of nodes, both give
    // nothing.
    EXPECT_TRUE(take(dxf_read_entities(doc.context(), nullptr, true, nullptr)).empty());
    EXPECT_TRUE(take(dxf_read_entities(doc.context(), "count(//*)", true, nullptr)).empty());
}

TEST(DxfReading, LinesHeight)
{
    col_list chains(0);
    EXPECT_EQ(lines_height(nullptr), 0);
    EXPECT_EQ(lines_height(&chains), 0);
    // The height is taken over all chains together and from y alone: 9 in the first, -2 in the
    // second, so 9 - (-2) = 11.
    point3d a[] = {point3d(0, 5, 0), point3d(1, 9, 0)};
    point3d b[] = {point3d(0, -2, 0)};
    chains.append(new point3d_array(2, a));
    chains.append(new point3d_array(1, b));
    EXPECT_EQ(lines_height(&chains), 11);
    // It changes nothing here because 0 lies between -2 and 9; with chains wholly above or below 0
    // it would.
    chains.append(new point3d_array(0));
    EXPECT_EQ(lines_height(&chains), 11) << "an empty chain counts as a box at 0";
    // The list holds plain pointers, so each array is deleted as its node is taken out.
    while (chains.count)
        delete static_cast<point3d_array *>(chains.removeNode(chains.first));
}

TEST(DxfReading, OneSelectionForEveryReader)
{
    Folder folder;
    // The entities of the first block differ from the wanted layer and colour in one respect each:
    // an attdef, a colour written "03", another layer. The other block and the entities section
    // repeat a matching line, to show whether a selection stays in its block.
    Doc doc(folder.write("sel.xml", dxfxml(
        "<dxf:section name=\"blocks\">"
        "<dxf:block block-name=\"P&quot;1\"><dxf:line layer=\"Q1\" color=\"3\"/><dxf:attdef layer=\"Q1\" color=\"3\"/>"
        "<dxf:line layer=\"Q1\" color=\"03\"/><dxf:text layer=\"Q1\" color=\"3\"/><dxf:line layer=\"Q2\" color=\"3\"/>"
        "<dxf:line layer=\"Q1\" color=\"3\" line-type=\"CONTINUOUS\"/></dxf:block>"
        "<dxf:block block-name=\"other\"><dxf:line layer=\"Q1\" color=\"3\"/></dxf:block></dxf:section>"
        "<dxf:section name=\"entities\"><dxf:insert block-name=\"P&quot;1\" layer=\"Q1\"/>"
        "<dxf:line layer=\"Q1\" color=\"3\"/></dxf:section>")));
    const dxf_entity_index &index = *doc.get()->index;
    auto xpath_count = [&](const char *expression) {
        // The result may be null or hold no node set; both count as 0.
        xmlXPathObjectPtr r = dxf_xpath(doc.context(), expression);
        size_t n = r && r->nodesetval ? static_cast<size_t>(r->nodesetval->nodeNr) : 0;
        xmlXPathFreeObject(r);
        return n;
    };
    // A field that is left unset is not compared. Colours are compared as text, so 3 does not
    // match "03".
    dxf_entity_filter by_layer_colour;
    by_layer_colour.block = "P\"1";
    by_layer_colour.layer = "Q1";
    by_layer_colour.colour(3);
    by_layer_colour.skip_attdef = true;
    EXPECT_EQ(index.select(by_layer_colour).size(), 3u) << "lines and the text; not the attdef nor colour 03";
    by_layer_colour.skip_attdef = false;
    EXPECT_EQ(index.select(by_layer_colour).size(), 4u);
    by_layer_colour.line_type = "CONTINUOUS";
    EXPECT_EQ(index.select(by_layer_colour).size(), 1u);
    // Later selections of the same block compare the keys read the first
    // time: a text no entity holds selects nothing, the others as before.
    by_layer_colour.line_type.reset();
    by_layer_colour.layer = "Q9";
    EXPECT_EQ(index.select(by_layer_colour).size(), 0u);
    // Three characters long with a zero at the end. Compared as a C string it would equal "Q1", so
    // this checks that the length counts.
    by_layer_colour.layer = std::string("Q1\0", 3);
    EXPECT_EQ(index.select(by_layer_colour).size(), 0u);
    by_layer_colour.layer = "Q1";
    EXPECT_EQ(index.select(by_layer_colour).size(), 4u);
    // Set again for the reading at the end of the test, which expects the one CONTINUOUS line.
    by_layer_colour.line_type = "CONTINUOUS";

    dxf_entity_filter texts;
    texts.block = "P\"1";
    texts.element = "text";
    EXPECT_EQ(index.select(texts).size(), 1u);
    dxf_entity_filter attdefs = texts;
    attdefs.element = "attdef";
    EXPECT_EQ(index.select(attdefs).size(), 1u);

    // Without a block the selection covers the entities section, so the lines inside the blocks
    // are left out; the insert on the same layer has no colour and drops out too.
    dxf_entity_filter section;
    section.layer = "Q1";
    section.colour(3);
    EXPECT_EQ(index.select(section).size(),
              xpath_count("/dxf:file/dxf:section[@name=\"entities\"]/*[@layer=\"Q1\" and @color=\"3\"]"));
    dxf_entity_filter inserts;
    inserts.element = "insert";
    // This is the block an insert refers to, while the field named block above is the one an
    // entity stands in.
    inserts.block_name = "P\"1";
    EXPECT_EQ(index.select(inserts).size(), 1u);
    EXPECT_EQ(index.blocks().size(), 2u);
    EXPECT_TRUE(index.blocksNamed("nothing").empty());
    EXPECT_EQ(take(dxf_read_selection(doc.get(), by_layer_colour, false, nullptr)).size(), 1u);
}

}  // namespace

// The elements naming a block, selected block by block as the readers do
// (the first selections walk the elements, the later ones use their keys):
// what XPath selects, in document order, other filters applied too.
TEST(DxfReading, ElementsNamingEachBlockAsXPathSelectsThem)
{
    Folder folder;
    std::string entities;
    // The ampersand is escaped for the XML text and is asked for as plain "C&" below. A occurs at
    // even places only and so is wholly on Q2, B and "C&" on Q1; D is not used, to cover a name
    // that selects nothing.
    const char *names[] = {"A", "B", "A", "C&amp;", "A", "B"};
    for (int i = 0; i < 6; ++i)
        entities += std::string("<dxf:insert block-name=\"") + names[i] + "\" layer=\"" + (i % 2 ? "Q1" : "Q2") + "\"/>";
    // The dimension also names A, so selections that give no element find four where inserts alone
    // are three. The line and the last insert name no block and must not turn up.
    entities += "<dxf:dimension block-name=\"A\" layer=\"Q2\"/><dxf:line layer=\"Q2\"/><dxf:insert layer=\"Q2\"/>";
    std::string path = folder.write("inserts.xml", dxfxml("<dxf:section name=\"entities\">" + entities + "</dxf:section>"));
    std::string error;
    dxf_document *document = dxf_open_document(path.c_str(), &error);
    ASSERT_NE(document, nullptr) << error;
    // The node pointers are copied before the result is freed; the nodes belong to the document
    // and stay valid, so the two lists can be compared pointer by pointer, order included.
    auto xpath = [&](const std::string &expression) {
        xmlXPathObjectPtr r = dxf_xpath(document->context, expression.c_str());
        std::vector<xmlNodePtr> nodes;
        if (r && r->nodesetval)
            nodes.assign(r->nodesetval->nodeTab, r->nodesetval->nodeTab + r->nodesetval->nodeNr);
        xmlXPathFreeObject(r);
        return nodes;
    };
    const std::string section = "/dxf:file/dxf:section[@name=\"entities\"]/";
    // Several rounds, because the way a selection is answered changes after the first ones and the
    // answers must not.
    for (int round = 0; round < 3; ++round) {
        for (const char *name : {"A", "B", "C&", "D"}) {
            SCOPED_TRACE(std::string(name) + " round " + std::to_string(round));
            std::string quoted = std::string("\"") + name + "\"";
            dxf_entity_filter inserts;
            inserts.element = "insert";
            inserts.block_name = name;
            EXPECT_EQ(document->index->select(inserts), xpath(section + "dxf:insert[@block-name=" + quoted + "]"));
            dxf_entity_filter any;
            any.block_name = name;
            EXPECT_EQ(document->index->select(any), xpath(section + "*[@block-name=" + quoted + "]"));
            any.layer = "Q2";
            EXPECT_EQ(document->index->select(any), xpath(section + "*[@block-name=" + quoted + " and @layer=\"Q2\"]"));
        }
    }
    dxf_entity_filter inserts;
    inserts.element = "insert";
    inserts.block_name = "A";
    EXPECT_EQ(document->index->select(inserts).size(), 3u);
    dxf_close_document(document);
}

// The layer table through the index: what the XPath selection of the table's
// children gives, in the same order, tables of other names left out.
TEST(DxfReading, LayerTableEntriesAsXPathSelectsThem)
{
    Folder folder;
    std::string path = folder.write("layers.xml", dxfxml(
        "<dxf:section name=\"tables\"><dxf:table name=\"ltype\"><dxf:ltype name=\"DASHED\"/></dxf:table>"
        "<dxf:table name=\"layer\"><dxf:layer name=\"Q1\"/><other name=\"x\"/><dxf:layer name=\"Q&amp;2\"/></dxf:table>"
        "</dxf:section><dxf:section name=\"tables\"><dxf:table name=\"layer\"><dxf:layer name=\"late\"/></dxf:table>"
        "</dxf:section>"));
    std::vector<xmlNodePtr> layers;
    // The entries are pointers into the returned document, so it is closed only after the last use
    // of the list.
    dxf_document *document = dxf_open_layer_table(path.c_str(), &layers);
    ASSERT_NE(document, nullptr);
    xmlXPathObjectPtr r =
        dxf_xpath(document->context, "/dxf:file/dxf:section[@name=\"tables\"]/dxf:table[@name=\"layer\"]/*");
    ASSERT_TRUE(r && r->nodesetval);
    std::vector<xmlNodePtr> expected(r->nodesetval->nodeTab, r->nodesetval->nodeTab + r->nodesetval->nodeNr);
    xmlXPathFreeObject(r);
    EXPECT_EQ(layers, expected);
    // Q1, the element without the prefix, Q&2 and the entry of the second tables section: the list
    // takes children of any name from each layer table.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(dxf_attribute(layers[2], "name").value_or(""), "Q&2");
    // Asking for layer elements by name leaves out the one called other, and the ltype table does
    // not count.
    EXPECT_EQ(document->index->tableEntries("layer", "layer").size(), 3u);
    dxf_close_document(document);
}
