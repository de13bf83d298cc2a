// The import filter reads the ENTITIES section as a stream: what it gives
// must be what the whole tree gives.  Drawings of our own and of Debian's
// librecad-data and openscad-testing-data are read both ways and every
// list, chain (point for point, with its kind) and label record compared;
// DXF-XML of our own covers what the stream must get right (several
// ENTITIES sections, namespaces on entities, sections that only look like
// ENTITIES), and a converter output that no longer reads is the filter's
// error, never a crash.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dxf_filter_support.h"

using namespace dxf_test;

namespace {

// One readLines: the chains as count, kind and coordinates; the label
// records as text.
struct selection_read {
    std::string what;
    bool read = false;
    std::vector<double> chains;
    std::vector<std::string> texts;
};

// Everything the dialog asks of a filter: its lists, then the ENTITIES
// section whole, by each layer and colour, in inches flattened, and each
// block (at most a few of each).
struct filter_read {
    std::vector<std::string> blocks, layers, colors, line_types;
    std::vector<selection_read> selections;
};

// The chains as count, kind and coordinates, the list freed.
selection_read chains_read(const std::string &what, col_list *chains)
{
    selection_read out;
    out.what = what;
    out.read = chains != nullptr;
    col_node *node = chains ? chains->first : nullptr;
    for (int i = 0; chains && i < chains->count; ++i, node = node->next) {
        const point3d_array *c = static_cast<const point3d_array *>(node->data);
        out.chains.push_back(c->count);
        out.chains.push_back(c->kind);
        for (int k = 0; k < c->count; ++k)
            out.chains.insert(out.chains.end(), {c->points[k].x, c->points[k].y, c->points[k].z});
    }
    dxf_free_chains(chains);
    return out;
}

// The filter's label records as text.
std::vector<std::string> texts_of(const VDXFFilter &filter)
{
    std::vector<std::string> texts;
    col_node *node = filter.text_records.first;
    for (int i = 0; i < filter.text_records.count; ++i, node = node->next) {
        const dxf_text_record *r = static_cast<const dxf_text_record *>(node->data);
        char text[128];
        snprintf(text, sizeof text, "%.17g %.17g %.17g ", r->x, r->y, r->z);
        texts.push_back(text + std::string(r->string));
    }
    return texts;
}

selection_read read_selection(VDXFFilter &filter, const std::string &what, const std::string &block,
                              const char *layer, const char *color, int units, bool texts, bool flatten)
{
    GList *layers = layer ? g_list_append(nullptr, const_cast<char *>(layer)) : nullptr;
    GList *colors = color ? g_list_append(nullptr, const_cast<char *>(color)) : nullptr;
    col_list *chains = filter.readLines(block.c_str(), layers, colors, nullptr, units, texts, flatten);
    g_list_free(layers);
    g_list_free(colors);
    selection_read out = chains_read(what, chains);
    out.texts = texts_of(filter);
    return out;
}

filter_read read_all_ways(VDXFFilter &filter)
{
    filter_read out;
    out.blocks = names(filter.blockNames());
    out.layers = names(filter.layerNames());
    out.colors = names(filter.colorNames());
    out.line_types = names(filter.lineTypeNames());
    const std::string entities = DXF_ENTITIES_SECTION;
    out.selections.push_back(read_selection(filter, "all", entities, nullptr, nullptr, 0, true, false));
    out.selections.push_back(read_selection(filter, "all in inches", entities, nullptr, nullptr, 3, false, true));
    for (size_t i = 0; i < out.layers.size() && i < 4; ++i)
        out.selections.push_back(
            read_selection(filter, "layer " + out.layers[i], entities, out.layers[i].c_str(), nullptr, 0, false, false));
    for (size_t i = 0; i < out.colors.size() && i < 4; ++i)
        out.selections.push_back(
            read_selection(filter, "colour " + out.colors[i], entities, nullptr, out.colors[i].c_str(), 0, true, false));
    for (size_t i = 1; i < out.blocks.size() && i < 4; ++i)
        out.selections.push_back(
            read_selection(filter, "block " + out.blocks[i], out.blocks[i], nullptr, nullptr, 0, true, false));
    return out;
}

void expect_same(const filter_read &stream, const filter_read &whole, const std::string &drawing)
{
    SCOPED_TRACE(drawing);
    EXPECT_EQ(stream.blocks, whole.blocks);
    EXPECT_EQ(stream.layers, whole.layers);
    EXPECT_EQ(stream.colors, whole.colors);
    EXPECT_EQ(stream.line_types, whole.line_types);
    ASSERT_EQ(stream.selections.size(), whole.selections.size());
    for (size_t i = 0; i < whole.selections.size(); ++i) {
        SCOPED_TRACE(whole.selections[i].what);
        EXPECT_EQ(stream.selections[i].read, whole.selections[i].read);
        EXPECT_TRUE(stream.selections[i].chains == whole.selections[i].chains);
        EXPECT_EQ(stream.selections[i].texts, whole.selections[i].texts);
    }
}

// A filter on a DXF-XML file the converter would have written, opened as
// the constructor opens it (streamed) or whole; it deletes no file.
std::unique_ptr<VDXFFilter> filter_on(const std::string &xml_path, bool streamed)
{
    auto filter = std::make_unique<VDXFFilter>(nullptr);
    filter->error = false;
    filter->error_text.clear();
    filter->dxf_path = "drawing.dxf";
    std::string error;
    filter->document = dxf_open_document(xml_path.c_str(), &error, streamed);
    return filter;
}

class DxfStream : public PlexonFilterTest {
protected:
    // The DXF drawing through the converter and the filter, then its output
    // read whole: both readings compared.  The entities read were present.
    void compare(const std::string &dxf_path)
    {
        VDXFFilter streamed(dxf_path.c_str());
        ASSERT_FALSE(streamed.error) << dxf_path << ": " << streamed.error_text;
        ASSERT_TRUE(streamed.document->streamed);
        EXPECT_TRUE(streamed.document->index->entities().empty());  // not held
        std::unique_ptr<VDXFFilter> whole = filter_on(streamed.temp_path, false);
        ASSERT_NE(whole->document, nullptr);
        ASSERT_FALSE(whole->document->streamed);
        filter_read a = read_all_ways(streamed);
        filter_read b = read_all_ways(*whole);
        EXPECT_FALSE(streamed.error) << streamed.error_text;
        expect_same(a, b, dxf_path);
        expect_layers_as_one_by_one(streamed, *whole, dxf_path);
        ++compared;
    }
    // One part per layer: the streamed filter's one reading of every layer
    // gives each layer the chains the whole document gives it alone.
    void expect_layers_as_one_by_one(VDXFFilter &streamed, VDXFFilter &whole, const std::string &drawing)
    {
        SCOPED_TRACE(drawing);
        const std::string entities = DXF_ENTITIES_SECTION;
        std::vector<std::string> order;
        std::vector<selection_read> per_layer;
        ASSERT_TRUE(streamed.readLayers(entities.c_str(), nullptr, nullptr, 0, false, false,
                                        [&](const std::string &layer, col_list *chains) {
                                            order.push_back(layer);
                                            per_layer.push_back(chains_read(layer, chains));
                                        }));
        std::vector<std::string> expected;
        for (const std::string &layer : names(whole.layerNames()))
            if (layer != "0")
                expected.push_back(layer);
        ASSERT_EQ(order, expected);
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(order[i]);
            selection_read alone = read_selection(whole, order[i], entities, order[i].c_str(), nullptr, 0, false, false);
            EXPECT_TRUE(per_layer[i].chains == alone.chains);
            layer_chains += !alone.chains.empty();
        }
    }
    int layer_chains = 0;
    int compared = 0;
};

// A drawing like the benchmark's, small: lines that join, closed bulged
// polylines, arcs, rotated block references, texts and circles of several
// colours.
std::string bench_like_drawing(int copies)
{
    std::string groups = "0|SECTION|2|BLOCKS|0|BLOCK|2|TAB|10|0|20|0|30|0|"
                         "0|LINE|8|0|10|0|20|0|11|3|21|0|0|LINE|8|0|10|3|20|0|11|3|21|2|"
                         "0|TEXT|8|0|10|1|20|1|40|1|1|in TAB|"
                         "0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|";
    char buffer[1024];
    for (int i = 0; i < copies; ++i) {
        double x = (i % 20) * 20.0, y = (i / 20) * 20.0;
        snprintf(buffer, sizeof buffer,
                 "0|LINE|8|L1|10|%g|20|%g|11|%g|21|%g|0|LINE|8|L1|10|%g|20|%g|11|%g|21|%g|"
                 "0|LWPOLYLINE|8|L2|62|%d|90|3|70|1|10|%g|20|%g|42|0.5|10|%g|20|%g|10|%g|20|%g|"
                 "0|ARC|8|L3|10|%g|20|%g|40|4|50|0|51|270|"
                 "0|INSERT|8|L4|2|TAB|10|%g|20|%g|50|30|",
                 x, y, x + 5, y, x + 5, y, x + 5, y + 5, 1 + i % 3, x + 10, y, x + 14, y, x + 12, y + 4, x + 10,
                 y + 10, x + 15, y + 15);
        groups += buffer;
        if (i % 10 == 0) {
            snprintf(buffer, sizeof buffer, "0|TEXT|8|T|62|%d|10|%g|20|%g|40|2.5|1|P%d|0|CIRCLE|8|L5|62|%d|10|%g|20|%g|40|%g|",
                     i % 7, x + 1, y + 2, i, 200 + i % 5, x, y, 1.0 + i % 4);
            groups += buffer;
        }
    }
    return dxf(groups + "0|ENDSEC|0|EOF");
}

TEST_F(DxfStream, OurDrawingsGiveTheSameChainsAndRecordsBothWays)
{
    compare(folder.write("bench.dxf", bench_like_drawing(400)));
    // No layer table, an empty ENTITIES section, no ENTITIES section.
    compare(folder.write("empty.dxf", dxf("0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF")));
    compare(folder.write("none.dxf", dxf("0|SECTION|2|BLOCKS|0|BLOCK|2|B|10|0|20|0|30|0|0|LINE|8|Q|10|0|20|0|11|1|21|1|"
                                         "0|ENDBLK|0|ENDSEC|0|EOF")));
    EXPECT_EQ(compared, 3);
}

TEST_F(DxfStream, OpenscadDrawingsGiveTheSameChainsAndRecordsBothWays)
{
    const std::string folder_path = "/usr/share/openscad/testdata/dxf";
    if (!std::filesystem::is_directory(folder_path))
        GTEST_SKIP() << "openscad-testing-data is not installed";
    std::vector<std::string> paths;
    for (const auto &entry : std::filesystem::directory_iterator(folder_path))
        if (entry.path().extension() == ".dxf")
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const std::string &path : paths)
        compare(path);
    EXPECT_GE(compared, 20);
    EXPECT_GT(layer_chains, 0);
}

TEST_F(DxfStream, LibrecadDrawingsGiveTheSameChainsAndRecordsBothWays)
{
    const std::string folder_path = "/usr/share/librecad";
    if (!std::filesystem::is_directory(folder_path))
        GTEST_SKIP() << "librecad-data is not installed";
    // The largest drawings (hatch patterns, drawing sheets with their
    // texts and blocks) and every 40th of the others.
    std::vector<std::pair<uintmax_t, std::string>> drawings;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder_path))
        if (entry.is_regular_file() && entry.path().extension() == ".dxf")
            drawings.emplace_back(entry.file_size(), entry.path());
    std::sort(drawings.begin(), drawings.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> paths;
    for (size_t i = 0; i < drawings.size(); ++i)
        if (i < 6 || i % 40 == 0)
            paths.push_back(drawings[i].second);
    for (const std::string &path : paths)
        compare(path);
    EXPECT_GE(compared, 30);
    EXPECT_GT(layer_chains, 0);
}

// DXF-XML of our own: two ENTITIES sections, an entity declaring a
// namespace and carrying a namespaced attribute beside its own, comments
// and text between entities, a polyline's vertices, sections that are not
// the dxf ENTITIES (another namespace, a namespaced name), an INSERT of a
// block that comes after the entities.
const char *const kSections =
    "<dxf:section name=\"tables\"><dxf:table name=\"ltype\"><dxf:ltype name=\"DASH\"/></dxf:table></dxf:section>"
    "<dxf:section name=\"entities\">\n  <!-- first -->\n"
    "  <dxf:line layer=\"A\" color=\"1\" x=\"0\" y=\"0\" x1=\"1\" y1=\"0\"/>text\n"
    "  <dxf:line xmlns:q=\"urn:q\" q:layer=\"Q\" layer=\"B\" color=\"2\" x=\"1\" y=\"0\" x1=\"1\" y1=\"1\"/>\n"
    "  <?pi ignored?><dxf:lwpolyline layer=\"A\" line-type=\"DASH\" flags=\"1\"><dxf:vertex x=\"5\" y=\"5\" bulge=\"1\"/>"
    "<dxf:vertex x=\"7\" y=\"5\"/></dxf:lwpolyline>\n"
    "  <dxf:text layer=\"T\" x=\"3\" y=\"4\" z=\"0\" height=\"2\" string=\"A&amp;B\"/>\n"
    "  <dxf:dimension layer=\"A\" x=\"0\" y=\"0\"/>\n"
    "  <dxf:insert layer=\"I\" block-name=\"LATE\" x=\"20\" y=\"0\" rotation=\"90\"/>\n"
    "</dxf:section>"
    "<o:section xmlns:o=\"urn:other\" name=\"entities\"><dxf:line layer=\"X\" x=\"0\" y=\"0\" x1=\"9\" y1=\"9\"/></o:section>"
    "<dxf:section xmlns:o=\"urn:other\" o:name=\"entities\"><dxf:line layer=\"Y\" x1=\"9\"/></dxf:section>"
    "<dxf:section name=\"blocks\"><dxf:block block-name=\"LATE\" base-x=\"0\" base-y=\"0\">"
    "<dxf:line layer=\"0\" x=\"0\" y=\"0\" x1=\"2\" y1=\"0\"/><dxf:circle layer=\"0\" color=\"5\" radius=\"1\"/>"
    "</dxf:block></dxf:section>"
    "<dxf:section name=\"entities\"><dxf:circle layer=\"C\" color=\"3\" center-x=\"40\" radius=\"2\"/>"
    "<dxf:line layer=\"B\" x=\"1\" y=\"1\" x1=\"0\" y1=\"1\"/></dxf:section>";

TEST_F(DxfStream, StreamedSectionsAreTheOnesTheTreeIndexes)
{
    std::string path = folder.write("own.xml", dxfxml(kSections));
    std::unique_ptr<VDXFFilter> streamed = filter_on(path, true);
    std::unique_ptr<VDXFFilter> whole = filter_on(path, false);
    ASSERT_NE(streamed->document, nullptr);
    ASSERT_NE(whole->document, nullptr);
    EXPECT_EQ(whole->document->index->entities().size(), 8u);
    EXPECT_TRUE(streamed->document->index->entities().empty());
    filter_read a = read_all_ways(*streamed);
    filter_read b = read_all_ways(*whole);
    expect_same(a, b, "own.xml");
    EXPECT_EQ(b.layers, (std::vector<std::string>{"A", "B", "T", "I", "C", "0"}));
    EXPECT_EQ(b.colors, (std::vector<std::string>{"RED", "YELLOW", "GREEN", "BLUE"}));
    ASSERT_FALSE(b.selections.empty());
    EXPECT_EQ(b.selections[0].texts, (std::vector<std::string>{"3 4 0 A&B"}));

    // The elements come in document order, with their attributes (the
    // namespaced one apart) and children.
    auto visited = [](const dxf_document *document) {
        std::vector<std::string> out;
        EXPECT_TRUE(dxf_for_each_entity(document, [&](xmlNodePtr e) {
            std::string children;
            for (xmlNodePtr c = e->children; c; c = c->next)
                children += c->type == XML_ELEMENT_NODE ? reinterpret_cast<const char *>(c->name) : "#";
            out.push_back(std::string(reinterpret_cast<const char *>(e->name)) + " " +
                          dxf_attribute(e, "layer").value_or("-") + " " + children);
        }));
        return out;
    };
    std::vector<std::string> order = visited(whole->document);
    EXPECT_EQ(visited(streamed->document), order);
    EXPECT_EQ(order, (std::vector<std::string>{"line A ", "line B ", "lwpolyline A vertexvertex", "text T ",
                                               "dimension A ", "insert I ", "circle C ", "line B "}));
}

// One part per layer reads the drawing once: what it gives for each layer
// of the table but "0" (in the table's order, a name given twice read twice,
// an unused one empty) is what reading that layer alone gives, with the
// colour filter, texts, units and flattening, from the ENTITIES section
// streamed or whole and from a block; the label records are the last
// layer's.  Entities of the layers are interleaved, and of a layer the
// table does not name.
TEST_F(DxfStream, PerLayerReadGivesWhatEachLayerAloneGives)
{
    std::string groups = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|6|"
                         "0|LAYER|2|B|70|0|62|1|6|CONTINUOUS|0|LAYER|2|0|70|0|62|7|6|CONTINUOUS|"
                         "0|LAYER|2|UNUSED|70|0|62|7|6|CONTINUOUS|0|LAYER|2|A \"q\"|70|0|62|7|6|CONTINUOUS|"
                         "0|LAYER|2|C|70|0|62|7|6|CONTINUOUS|0|LAYER|2|B|70|0|62|1|6|CONTINUOUS|"
                         "0|ENDTAB|0|ENDSEC|"
                         "0|SECTION|2|BLOCKS|0|BLOCK|2|PIECE|10|0|20|0|30|0|"
                         "0|LINE|8|C|10|0|20|0|11|4|21|0|0|LINE|8|A \"q\"|10|0|20|1|11|4|21|1|"
                         "0|LINE|8|C|10|4|20|0|11|4|21|4|0|ENDBLK|0|ENDSEC|0|SECTION|2|ENTITIES|";
    char buffer[512];
    const char *layers[] = {"A \"q\"", "B", "0", "C", "STRAY"};
    for (int i = 0; i < 40; ++i) {
        const char *layer = layers[i % 5];
        double x = (i / 5) * 30.0, y = (i % 5) * 30.0;
        // A square of lines drawn in two halves far apart in the file, so
        // that a layer's joins meet chains read between others.
        snprintf(buffer, sizeof buffer,
                 "0|LINE|8|%s|62|%d|10|%g|20|%g|30|%g|11|%g|21|%g|31|%g|"
                 "0|LINE|8|%s|62|%d|10|%g|20|%g|30|%g|11|%g|21|%g|31|%g|",
                 layer, 1 + i % 2, x, y, i * 0.5, x + 10, y, i * 0.5, layer, 1 + i % 3, x + 10, y, i * 0.5, x + 10,
                 y + 10, i * 0.5);
        groups += buffer;
        if (i % 7 == 3) {
            snprintf(buffer, sizeof buffer, "0|TEXT|8|%s|10|%g|20|%g|40|2|1|T%d|0|INSERT|8|%s|2|PIECE|10|%g|20|%g|",
                     layer, x + 1, y + 1, i, layers[(i + 1) % 5], x + 2, y + 3);
            groups += buffer;
        }
    }
    for (int i = 0; i < 40; ++i) {
        const char *layer = layers[(i * 3) % 5];
        double x = (i / 5) * 30.0, y = (i % 5) * 30.0;
        snprintf(buffer, sizeof buffer,
                 "0|LWPOLYLINE|8|%s|62|2|90|3|70|0|10|%g|20|%g|42|0.3|10|%g|20|%g|10|%g|20|%g|", layer, x + 10, y + 10,
                 x, y + 10, x, y);
        groups += buffer;
    }
    VDXFFilter streamed(folder.write("layers.dxf", dxf(groups + "0|ENDSEC|0|EOF")).c_str());
    ASSERT_FALSE(streamed.error) << streamed.error_text;
    ASSERT_EQ(names(streamed.layerNames()), (std::vector<std::string>{"B", "0", "UNUSED", "A \"q\"", "C", "B"}));
    std::unique_ptr<VDXFFilter> whole = filter_on(streamed.temp_path, false);
    ASSERT_NE(whole->document, nullptr);

    struct reading {
        const char *block;
        const char *color;
        int units;
        bool texts, flatten;
    } readings[] = {
        {DXF_ENTITIES_SECTION, nullptr, 0, true, false},
        {DXF_ENTITIES_SECTION, "RED", 3, false, true},
        {DXF_ENTITIES_SECTION, "YELLOW", 0, true, true},
        {"PIECE", nullptr, 1, true, false},
    };
    for (VDXFFilter *filter : {&streamed, whole.get()}) {
        for (const reading &r : readings) {
            SCOPED_TRACE(std::string(filter == &streamed ? "streamed, " : "whole, ") + r.block + ", " +
                         (r.color ? r.color : "any colour"));
            GList *colors = r.color ? g_list_append(nullptr, const_cast<char *>(r.color)) : nullptr;
            std::vector<std::string> order;
            std::vector<selection_read> per_layer;
            bool read = filter->readLayers(r.block, colors, nullptr, r.units, r.texts, r.flatten,
                                           [&](const std::string &layer, col_list *chains) {
                                               order.push_back(layer);
                                               per_layer.push_back(chains_read(layer, chains));
                                           });
            g_list_free(colors);
            ASSERT_TRUE(read);
            EXPECT_FALSE(filter->error) << filter->error_text;
            EXPECT_EQ(order, (std::vector<std::string>{"B", "UNUSED", "A \"q\"", "C", "B"}));
            std::vector<std::string> last_texts = texts_of(*filter);
            int with_chains = 0;
            for (size_t i = 0; i < order.size(); ++i) {
                SCOPED_TRACE(order[i]);
                selection_read alone =
                    read_selection(*filter, order[i], r.block, order[i].c_str(), r.color, r.units, r.texts, r.flatten);
                EXPECT_TRUE(per_layer[i].chains == alone.chains);
                with_chains += !alone.chains.empty();
                if (i + 1 == order.size()) {
                    EXPECT_EQ(last_texts, alone.texts) << "the label records are the last layer's";
                }
            }
            EXPECT_TRUE(per_layer[1].chains.empty()) << "a layer nothing uses";
            EXPECT_EQ(with_chains, std::string(r.block) == "PIECE" ? 2 : 4);
        }
    }
}

// The converter's output changed under an open filter (it is ours, but a
// full disk or another program may spoil it): the streamed read fails as
// the filter's parse error, with no chains; blocks still read from the
// tree.  A file not well-formed after its ENTITIES section does not open,
// streamed or not.
TEST_F(DxfStream, AnOutputThatNoLongerReadsIsTheFiltersError)
{
    std::string text = dxfxml(kSections);
    struct spoiled {
        const char *what;
        std::string text;  // empty: the file removed
    } cases[] = {
        {"cut inside the entities", text.substr(0, text.find("<dxf:text"))},
        {"cut after the entities", text.substr(0, text.find("<o:section"))},
        {"not XML", "garbage"},
        {"removed", ""},
    };
    for (const spoiled &c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.write("spoiled.xml", text);
        std::unique_ptr<VDXFFilter> filter = filter_on(path, true);
        ASSERT_NE(filter->document, nullptr);
        if (c.text.empty())
            unlink(path.c_str());
        else
            folder.write("spoiled.xml", c.text);
        col_list *chains = filter->readLines(DXF_ENTITIES_SECTION, nullptr, nullptr, nullptr, 0, true, false);
        EXPECT_EQ(chains, nullptr);
        dxf_free_chains(chains);
        EXPECT_TRUE(filter->error);
        EXPECT_EQ(filter->error_text, "Error parsing document 'drawing.dxf' !");
        EXPECT_EQ(filter->text_records.count, 0);
        chains = filter->readLines("LATE", nullptr, nullptr, nullptr, 0, true, false);
        ASSERT_NE(chains, nullptr);
        EXPECT_EQ(chains->count, 2);
        dxf_free_chains(chains);
    }

    std::string bad_end = dxfxml(std::string(kSections) + "<dxf:section name=\"objects\">");
    for (bool streamed : {true, false}) {
        std::unique_ptr<VDXFFilter> filter = filter_on(folder.write("bad-end.xml", bad_end), streamed);
        EXPECT_EQ(filter->document, nullptr);
    }
}

}  // namespace
