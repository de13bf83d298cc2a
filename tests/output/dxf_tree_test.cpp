// The fast DXF-XML tree against libxml2's own tree builder: the same
// elements, namespaces, attribute values and text, the same XPath answers,
// and the same refusals; what a function given to the reading throws ends it.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dxf_selection.h"
#include "dxf_tree.h"
#include "platform.h"

namespace {

// The sample packs in what a tree builder can get wrong: a default namespace beside the prefixed
// one, the dxf prefix bound to another URI inside "other", references in attributes (x2 reads 3.5,
// y2 reads 4), CDATA between texts and a processing instruction. The literal is split before "e"
// because e is a hex digit and would otherwise be taken into the \x9f escape.
const char *sample =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<dxf:file xmlns:dxf=\"urn:quendal:dxf-xml:1\" xmlns=\"urn:other\"><!-- written by hand -->\n"
    "  <dxf:section name=\"header\"><dxf:variable name=\"$INSUNITS\" value=\"4\"/></dxf:section>\n"
    "  <dxf:section name=\"blocks\">\n"
    "    <dxf:block block-name=\"A&amp;B &lt;&quot;x&quot;&gt;\" layer=\"0\">"
    "<dxf:line layer=\"Q1\" x1=\"1\" y1=\"2\" x2=\"3&#46;5\" y2=\"&#x34;\"/></dxf:block>\n"
    "    <dxf:block block-name=\"Gr\xc3\xb6\xc3\x9f" "e\" layer=\"0\"><dxf:text string=\"a&#38;b\">inner &amp; text"
    "<![CDATA[ <raw> ]]>tail</dxf:text></dxf:block>\n"
    "  </dxf:section>\n"
    "  <other xmlns:dxf=\"urn:elsewhere\"><dxf:line layer=\"Q9\"/></other>\n"
    "  <dxf:section name=\"entities\"><dxf:insert block-name=\"Gr\xc3\xb6\xc3\x9f" "e\" x=\"5\"/>"
    "<?target data?><plain a=\"1\" dxf:b=\"2\"/></dxf:section>\n"
    "</dxf:file>\n";

// Writes the text under the temporary path and returns that path for the reader. The file is
// closed before the return, so the reader finds its whole content; writing the same name again
// replaces it.
std::string write_file(const std::string &name, const std::string &text, bool compressed = false)
{
    std::string path = quendal::temp_path(name);
    if (compressed) {
        // The same bytes go through zlib, so a test can expect the identical tree from the gzip
        // file.
        gzFile out = gzopen(path.c_str(), "wb");
        gzwrite(out, text.data(), static_cast<unsigned>(text.size()));
        gzclose(out);
    } else {
        FILE *out = std::fopen(path.c_str(), "wb");
        // The length comes from the string and not from a terminator, so texts holding zero bytes
        // are written whole.
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    return path;
}

// A canonical text of a subtree: names with their namespace URIs,
// attributes with theirs, text content; comments and processing
// instructions left out (the fast tree keeps neither).
void describe(xmlNodePtr node, std::string &out)
{
    // Goes along the siblings here and down by recursion, so one call on a root gives the whole
    // tree in document order.
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE) {
            out += "<";
            // The URI is written and not the prefix: the dxf:line inside "other" must come out
            // different from one in the DXF namespace though both are spelled alike.
            if (node->ns)
                out += std::string("{") + reinterpret_cast<const char *>(node->ns->href) + "}";
            out += reinterpret_cast<const char *>(node->name);
            // Declarations are compared too, on the element that makes them; a namespace hung on
            // the wrong element would otherwise go unseen.
            for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
                out += std::string(" ns:") + (ns->prefix ? reinterpret_cast<const char *>(ns->prefix) : "") + "=" +
                       reinterpret_cast<const char *>(ns->href);
            for (xmlAttrPtr a = node->properties; a; a = a->next) {
                // The content is an allocated copy with the references resolved, and has to be
                // given back with xmlFree.
                xmlChar *value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                out += " ";
                if (a->ns)
                    out += std::string("{") + reinterpret_cast<const char *>(a->ns->href) + "}";
                out += std::string(reinterpret_cast<const char *>(a->name)) + "=[" +
                       reinterpret_cast<const char *>(value) + "]";
                xmlFree(value);
                // Checked in passing: an attribute node must point back to its element, a link the
                // text alone would not show.
                EXPECT_EQ(a->parent, node);
            }
            out += ">";
            describe(node->children, out);
            out += "</>";
            if (node->parent && node->parent->type == XML_ELEMENT_NODE) {
                // The parent's last pointer must name this node exactly when no sibling follows,
                // so a stale or early last pointer fails here even if the next chain is right.
                EXPECT_EQ(node->parent->last == node, node->next == nullptr);
            }
        } else if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            // The quotes mark where each text node starts and ends; two nodes side by side
            // therefore leave '' between them, which merged_texts looks for.
            out += std::string("'") + reinterpret_cast<const char *>(node->content) + "'";
        }
    }
}

// Adjacent text and CDATA children read as one text in the fast tree.
std::string merged_texts(std::string text)
{
    // Dropping each '' joins neighbours: 'inner & text'' <raw> ''tail' becomes 'inner & text <raw>
    // tail'. This needs a document with no doubled apostrophes and no empty text of its own, since
    // they would be dropped as well.
    for (size_t at; (at = text.find("''")) != std::string::npos;)
        text.erase(at, 2);
    return text;
}

// Gives one string for each node found, in the set's order, or a single string when the expression
// yields a number or a text, so that answers of different kinds compare as plain lists.
std::vector<std::string> xpath_strings(xmlDocPtr doc, const char *expression)
{
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    // XPath does not take prefixes from the document, so dxf must be bound here or the prefixed
    // names in the expressions would not resolve.
    xmlXPathRegisterNs(context, BAD_CAST "dxf", BAD_CAST "urn:quendal:dxf-xml:1");
    xmlXPathObjectPtr result = xmlXPathEvalExpression(BAD_CAST expression, context);
    std::vector<std::string> values;
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlChar *value = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
            values.push_back(value ? reinterpret_cast<const char *>(value) : "");
            xmlFree(value);
        }
    } else if (result) {
        xmlChar *value = xmlXPathCastToString(result);
        values.push_back(reinterpret_cast<const char *>(value));
        xmlFree(value);
    }
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return values;
}

// The fixture owns the tree of the current test. The tests free only the tree and never the
// document returned with it, so that document must not be used once the tree is freed.
class DxfTree : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops early still releases its tree.
    // Tests that free the tree themselves set the pointer to null, or it would be freed twice
    // here.
    void TearDown() override { dxf_free_tree(tree); }
    dxf_tree *tree = nullptr;
};

// libxml2's parse of the sample is described once and serves as the expected text for both the
// plain and the gzip file.
TEST_F(DxfTree, SameTreeAsLibxml2ForPlainAndCompressedFiles)
{
    xmlDocPtr reference = xmlReadMemory(sample, static_cast<int>(strlen(sample)), "sample", nullptr, XML_PARSE_NONET);
    ASSERT_NE(reference, nullptr);
    std::string expected;
    describe(xmlDocGetRootElement(reference), expected);
    xmlFreeDoc(reference);
    // Only the reference is merged. The fast tree's text is compared as it comes, so it must
    // already hold neighbouring text and CDATA as one node.
    expected = merged_texts(expected);
    // Guards the comparison itself: the references in the block name must show resolved in the
    // expected text, else both sides could agree on something unresolved.
    EXPECT_NE(expected.find("block-name=[A&B <\"x\">]"), std::string::npos) << expected;

    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "gzip" : "plain");
        std::string path = write_file(compressed ? "sample.xml.gz" : "sample.xml", sample, compressed);
        xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree);
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(tree, nullptr);
        std::string actual;
        describe(xmlDocGetRootElement(doc), actual);
        EXPECT_EQ(actual, expected);
        // By libxml2's convention the root's parent is the document node; describe does not look
        // at this link.
        EXPECT_EQ(xmlDocGetRootElement(doc)->parent, reinterpret_cast<xmlNodePtr>(doc));
        dxf_free_tree(tree);
        // The next round passes the same pointer again and TearDown frees whatever it holds, so it
        // must not keep the freed tree.
        tree = nullptr;
    }
}

// A file of many megabytes has its tree's pages faulted in ahead by a
// thread of its own while it is read: the tree is the one libxml2 builds,
// with compact attributes too.
TEST_F(DxfTree, BigFileReadsAsLibxml2Reads)
{
    std::string text = "<dxf:file xmlns:dxf=\"urn:quendal:dxf-xml:1\"><dxf:section name=\"entities\">";
    // Lines are added until the text reaches 9 MiB (9437184 bytes). The coordinates grow with i,
    // so a line lost or out of order changes the description.
    for (int i = 0; text.size() < (9u << 20); ++i)
        text += "<dxf:line layer=\"Q" + std::to_string(i % 7) + "\" color=\"" + std::to_string(i % 255) + "\" x1=\"" +
                std::to_string(i) + ".125\" y1=\"-" + std::to_string(i) + "\"/>";
    text += "</dxf:section></dxf:file>";
    xmlDocPtr reference = xmlReadMemory(text.data(), static_cast<int>(text.size()), "big", nullptr,
                                        XML_PARSE_NONET | XML_PARSE_HUGE);
    ASSERT_NE(reference, nullptr);
    std::string expected;
    describe(xmlDocGetRootElement(reference), expected);
    xmlFreeDoc(reference);
    std::string path = write_file("big.xml", text);
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact" : "attribute nodes");
        xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree, compact);
        ASSERT_NE(doc, nullptr);
        // describe reads attribute nodes, which a compact tree lacks until this call. The pass
        // that already has them makes the call too and must come out unchanged.
        dxf_tree_add_attribute_nodes(doc);
        std::string actual;
        describe(xmlDocGetRootElement(doc), actual);
        // Compared as a bool so that a mismatch prints two lengths and not two texts of many
        // megabytes.
        EXPECT_TRUE(actual == expected) << actual.size() << " characters against " << expected.size();
        dxf_free_tree(tree);
        tree = nullptr;
    }
}

// The fast tree is searched by libxml2's own XPath code, so its links, names and namespaces must
// be good enough for a reader that knows nothing of how the tree was built.
TEST_F(DxfTree, XPathAnswersAsOnLibxml2sTree)
{
    const char *expressions[] = {
        "/dxf:file/dxf:section[@name=\"blocks\"]/dxf:block/@block-name",
        "//dxf:block[@block-name='A&B <\"x\">']/dxf:line/@x2",
        "//dxf:line/@layer",
        "count(//*)",
        "string(//dxf:text)",
        "//dxf:section[@name=\"entities\"]/*[2]/@dxf:b",
        "//dxf:insert[@block-name=//dxf:block[2]/@block-name]/@x",
    };
    xmlDocPtr reference = xmlReadMemory(sample, static_cast<int>(strlen(sample)), "sample", nullptr, XML_PARSE_NONET);
    std::string path = write_file("xpath.xml", sample);
    for (bool compact : {false, true}) {
        SCOPED_TRACE(compact ? "compact attributes" : "attribute nodes");
        xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree, compact);
        ASSERT_NE(doc, nullptr);
        // XPath finds attributes only as nodes, so a compact tree must be given them before it is
        // queried.
        dxf_tree_add_attribute_nodes(doc);
        dxf_tree_add_attribute_nodes(doc);  // a second call changes nothing
        for (const char *expression : expressions) {
            SCOPED_TRACE(expression);
            std::vector<std::string> expected = xpath_strings(reference, expression);
            // Two empty lists would be equal, so an expression that finds nothing on the reference
            // must fail here and not pass unnoticed.
            EXPECT_FALSE(expected.empty());
            EXPECT_EQ(xpath_strings(doc, expression), expected);
        }
        dxf_free_tree(tree);
        tree = nullptr;
    }
    xmlFreeDoc(reference);
}

// Compact attributes read as libxml2 reads the attributes (no namespace,
// references resolved), before and after they are made nodes, one by one
// and all at once.
TEST_F(DxfTree, CompactAttributesReadAsLibxml2Reads)
{
    xmlDocPtr reference = xmlReadMemory(sample, static_cast<int>(strlen(sample)), "sample", nullptr, XML_PARSE_NONET);
    std::string path = write_file("compact.xml", sample);
    xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree, true);
    ASSERT_NE(doc, nullptr);
    // The root's first child is the white space before the first section, the comment being left
    // out, so next is the header section. It carries a name, yet has no attribute node.
    EXPECT_EQ(xmlDocGetRootElement(doc)->children->next->properties, nullptr) << "no attribute nodes yet";
    // Names chosen to hit and to miss: "b" occurs only as dxf:b and must read as absent, "none"
    // occurs nowhere, and the others are each found on some element.
    const char *names[] = {"name", "value", "block-name", "layer", "x1", "x2", "y2", "string", "x", "a", "b", "none"};
    // The first pass reads the compact form. The call at the end of the loop body makes the nodes,
    // so the second pass asks the same questions of the other form.
    for (int pass = 0; pass < 2; ++pass) {
        // Both trees walked side by side: same shape, so the same elements.
        std::vector<xmlNodePtr> ours, theirs;
        std::function<void(xmlNodePtr, std::vector<xmlNodePtr> &)> collect = [&](xmlNodePtr n,
                                                                                std::vector<xmlNodePtr> &out) {
            for (; n; n = n->next)
                if (n->type == XML_ELEMENT_NODE) {
                    // Only elements are collected, parent before children: the text nodes of the
                    // two trees differ in number where CDATA is merged, so they could not be
                    // paired by index.
                    out.push_back(n);
                    collect(n->children, out);
                }
        };
        collect(xmlDocGetRootElement(doc), ours);
        collect(xmlDocGetRootElement(reference), theirs);
        // The loops below index both lists with one i, so unequal lengths must stop the test here.
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i)
            for (const char *name : names) {
                // xmlGetNoNsProp passes over namespaced attributes, the rule dxf_attribute is held
                // to. It gives null for an absent name, which must match an empty optional, not an
                // empty string.
                xmlChar *expected = xmlGetNoNsProp(theirs[i], BAD_CAST name);
                std::optional<std::string> actual = dxf_attribute(ours[i], name);
                SCOPED_TRACE(std::string(reinterpret_cast<const char *>(theirs[i]->name)) + "@" + name);
                EXPECT_EQ(actual.has_value(), expected != nullptr);
                if (expected && actual) {
                    EXPECT_EQ(*actual, reinterpret_cast<const char *>(expected));
                }
                xmlFree(expected);
            }
        // Several names read at once: all of them, and a few with one
        // asked twice; each place gets its text.
        const char *few[] = {"x", "layer", "x", "none", "name"};
        const std::vector<std::pair<std::vector<const char *>, const char *>> asked = {
            {std::vector<const char *>(std::begin(names), std::end(names)), " of all at once"},
            {std::vector<const char *>(std::begin(few), std::end(few)), " of a few"}};
        for (const auto &[wanted, what] : asked)
            for (size_t i = 0; i < ours.size(); ++i) {
                // One place for each wanted name, null where the element has no such attribute.
                // With "x" asked twice, both places must be filled. The test does not free these
                // texts, unlike the copies from xmlGetNoNsProp.
                std::vector<const char *> values(wanted.size());
                ASSERT_TRUE(dxf_tree_attributes(ours[i], wanted.data(), static_cast<int>(wanted.size()),
                                                values.data()));
                for (size_t k = 0; k < wanted.size(); ++k) {
                    xmlChar *expected = xmlGetNoNsProp(theirs[i], BAD_CAST wanted[k]);
                    SCOPED_TRACE(std::string(reinterpret_cast<const char *>(theirs[i]->name)) + "@" + wanted[k] +
                                 what);
                    EXPECT_EQ(values[k] != nullptr, expected != nullptr);
                    if (expected && values[k]) {
                        EXPECT_STREQ(values[k], reinterpret_cast<const char *>(expected));
                    }
                    xmlFree(expected);
                }
            }
        // Made after the first pass and called again after the second, where the nodes already
        // exist.
        dxf_tree_add_attribute_nodes(doc);
    }
    std::string expected, actual;
    describe(xmlDocGetRootElement(reference), expected);
    describe(xmlDocGetRootElement(doc), actual);
    EXPECT_EQ(actual, merged_texts(expected));
    xmlFreeDoc(reference);
}

// More distinct names than the compact list numbers, values of every length
// around the one its length byte holds, escaped characters.
TEST_F(DxfTree, CompactAttributesOfAnyNameAndLength)
{
    std::vector<std::pair<std::string, std::string>> attributes;
    // Names a0 to a299 with values 0 to 2093, each value different, so a name mapped to the wrong
    // entry shows as a wrong text.
    for (int i = 0; i < 300; ++i)
        attributes.emplace_back("a" + std::to_string(i), std::to_string(i * 7));
    // Length 0 matters as well as those around 255: an attribute with an empty value must read as
    // present.
    for (size_t length : {0, 1, 254, 255, 256, 1000})
        attributes.emplace_back("long" + std::to_string(length), std::string(length, 'x'));
    // Resolved, this reads a&b <c> & "q", shorter than what stands in the file.
    attributes.emplace_back("escaped", "a&amp;b &lt;c&gt; &#38; &quot;q&quot;");
    std::string text = "<dxf:file xmlns:dxf=\"urn:x\"><dxf:section name=\"entities\">";
    // Two elements with the same attributes: the first brings the names in, the second meets names
    // already known.
    for (int element = 0; element < 2; ++element) {
        text += "<dxf:line";
        for (const auto &[name, value] : attributes)
            text += " " + name + "=\"" + value + "\"";
        text += "/>";
    }
    text += "</dxf:section></dxf:file>";
    std::string path = write_file("names.xml", text);
    xmlDocPtr reference = xmlReadMemory(text.data(), static_cast<int>(text.size()), "names", nullptr, XML_PARSE_NONET);
    ASSERT_NE(reference, nullptr);
    xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree, true);
    ASSERT_NE(doc, nullptr);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "with attribute nodes" : "compact");
        // The text is written without white space between tags, so the first child of the section
        // is the first line itself.
        xmlNodePtr line = xmlDocGetRootElement(doc)->children->children;
        xmlNodePtr theirs = xmlDocGetRootElement(reference)->children->children;
        for (int element = 0; element < 2; ++element, line = line->next, theirs = theirs->next) {
            ASSERT_NE(line, nullptr);
            for (const auto &entry : attributes) {
                xmlChar *expected = xmlGetNoNsProp(theirs, BAD_CAST entry.first.c_str());
                std::optional<std::string> actual = dxf_attribute(line, entry.first.c_str());
                ASSERT_TRUE(actual.has_value()) << entry.first;
                EXPECT_EQ(*actual, reinterpret_cast<const char *>(expected)) << entry.first;
                xmlFree(expected);
            }
            // a300 is the first name past the generated ones; looking it up must find nothing even
            // though the list is long.
            EXPECT_FALSE(dxf_attribute(line, "a300").has_value());
        }
        dxf_tree_add_attribute_nodes(doc);
    }
    std::string expected, actual;
    describe(xmlDocGetRootElement(reference), expected);
    describe(xmlDocGetRootElement(doc), actual);
    EXPECT_EQ(actual, expected);
    xmlFreeDoc(reference);
}

// Opens the sample through dxf_open_document and checks that the index built on the fast tree
// finds blocks, entities and header variables.
TEST_F(DxfTree, OpenDocumentIndexesTheFastTree)
{
    std::string path = write_file("open.xml", sample);
    std::string error;
    dxf_document *document = dxf_open_document(path.c_str(), &error);
    ASSERT_NE(document, nullptr) << error;
    EXPECT_NE(document->tree, nullptr);
    ASSERT_EQ(document->index->blocks().size(), 2u);
    EXPECT_EQ(document->index->blocksNamed("A&B <\"x\">").size(), 1u);
    // The insert and "plain" both count, though "plain" is in the default namespace; the line
    // inside "other" is outside the section and does not.
    EXPECT_EQ(document->index->entities().size(), 2u);
    xmlNodePtr units = document->index->headerVariable("$INSUNITS");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(dxf_attribute(units, "value").value_or(""), "4");
    // The document has its own tree and is closed here; the fixture's pointer stays null
    // throughout this test.
    dxf_close_document(document);
}

// The name "-" makes the reader take standard input, which the test points at a file for the
// length of one read.
TEST_F(DxfTree, StandardInputReads)
{
    std::string path = write_file("stdin.xml", sample);
    // A duplicate of the descriptor is kept because freopen replaces what standard input refers to
    // for the whole process.
    int saved = dup(STDIN_FILENO);
    ASSERT_TRUE(std::freopen(path.c_str(), "rb", stdin));
    xmlDocPtr doc = dxf_read_tree("-", dxf_parser_options(), &tree);
    // Put back before the result is checked, so a failed ASSERT does not leave the tests that
    // follow with the sample as their input.
    dup2(saved, STDIN_FILENO);
    close(saved);
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char *>(xmlDocGetRootElement(doc)->name), "file");
}

// Input that is not a well-formed document must give neither a document nor a tree; for the
// external entity a document is accepted as long as the file it names was not read into it.
TEST_F(DxfTree, BrokenInputsGiveNoDocument)
{
    struct bad_case {
        const char *name;
        std::string text;
    };
    // The junk is built with an explicit length of 17: its 16 characters and the terminating zero
    // byte, so the input holds a zero as well.
    const bad_case cases[] = {
        {"empty", ""},
        {"truncated", std::string(sample).substr(0, 300)},
        {"junk", std::string("\x01\x02\xff\xfe garbage <<<", 17)},
        {"undeclared entity", "<a b=\"&nope;\"/>"},
        {"two roots", "<a/><b/>"},
        {"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><a>&e;</a>"},
    };
    for (const bad_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = write_file("bad.xml", c.text);
        xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options(), &tree);
        if (doc) {
            // Only a document whose entity stays unexpanded may read.
            std::string text;
            describe(xmlDocGetRootElement(doc), text);
            // "root:" would appear in the text if the entity had been replaced by the content of
            // the file it names.
            EXPECT_EQ(text.find("root:"), std::string::npos) << text;
            dxf_free_tree(tree);
            tree = nullptr;
        } else {
            // A refusal must leave the caller's pointer null, or TearDown would free something
            // that was never handed over.
            EXPECT_EQ(tree, nullptr);
        }
    }
    EXPECT_EQ(dxf_read_tree(quendal::temp_path("missing.xml").c_str(), dxf_parser_options(), &tree), nullptr);
    EXPECT_EQ(dxf_read_tree("", dxf_parser_options(), &tree), nullptr);
}

// What the stream's or the blocks' function throws (a failed allocation
// while the chains of an entity are kept, say) ends the reading at once and
// comes back to the caller, with no tree; the same file reads afterwards.
TEST_F(DxfTree, WhatTheStreamOrTheBlocksThrowEndsTheReading)
{
    std::string path = write_file("throwing.xml", sample);
    // The cut falls at the end of the last section, the only one followed directly by the closing
    // root tag. The insert and "plain" stay and two lines are added, so the stream has four
    // entities.
    std::string entities_text = std::string(sample).substr(0, std::string(sample).find("</dxf:section>\n</dxf:file>")) +
                                "<dxf:line/><dxf:line/></dxf:section>\n</dxf:file>\n";
    std::string streamed = write_file("throwing-stream.xml", entities_text);

    int entities = 0;
    dxf_tree_stream stream;
    stream.entity = [&](xmlNodePtr) {
        // Throwing at the second of four leaves two entities that must not be delivered, which the
        // count afterwards proves.
        if (++entities == 2)
            throw std::bad_alloc();
    };
    EXPECT_THROW(dxf_read_tree(streamed.c_str(), dxf_parser_options(), &tree, true, &stream), std::bad_alloc);
    EXPECT_EQ(entities, 2) << "no entity after the one that threw";
    EXPECT_EQ(tree, nullptr);

    int blocks = 0, parsed = 0;
    dxf_tree_blocks handed;
    handed.block = [&](xmlNodePtr, bool) {
        ++blocks;
        // The sample has two blocks; the count of one below shows that the second is not handed
        // over after this.
        throw std::runtime_error("block refused");
    };
    handed.parsed = [&] { ++parsed; };
    EXPECT_THROW(dxf_read_tree(path.c_str(), dxf_parser_options(), &tree, true, nullptr, &handed),
                 std::runtime_error);
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(parsed, 1) << "the blocks are waited for all the same";
    EXPECT_EQ(tree, nullptr);

    // The same stream object is used again with a function that does not throw, and the counter is
    // set back to zero, so four means the whole section was delivered.
    stream.entity = [&](xmlNodePtr) { ++entities; };
    entities = 0;
    ASSERT_NE(dxf_read_tree(streamed.c_str(), dxf_parser_options(), &tree, true, &stream), nullptr);
    EXPECT_EQ(entities, 4);
}

// Checks that nothing is lost or mixed up when the tree needs far more room than one allocation
// gives: one huge value, then 200000 small elements, then a last element that must still be
// reachable.
TEST_F(DxfTree, LargeValuesAndManyNodesSpanBlocks)
{
    std::string text = "<dxf:file xmlns:dxf=\"urn:x\"><dxf:section name=\"entities\">";
    std::string big(6u << 20, 'v');  // larger than a quarter block: a block of its own
    text += "<dxf:text string=\"" + big + "\"/>";
    for (int i = 0; i < 200000; ++i)
        text += "<dxf:vertex x=\"" + std::to_string(i) + "\" y=\"1\"/>";
    text += "<dxf:text string=\"end\"/></dxf:section></dxf:file>";
    std::string path = write_file("large.xml", text);
    xmlDocPtr doc = dxf_read_tree(path.c_str(), dxf_parser_options() | XML_PARSE_HUGE, &tree);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr section = xmlDocGetRootElement(doc)->children;
    ASSERT_NE(section, nullptr);
    xmlChar *first = xmlGetNoNsProp(section->children, BAD_CAST "string");
    EXPECT_EQ(xmlStrlen(first), static_cast<int>(big.size()));
    xmlFree(first);
    int vertices = 0;
    long sum = 0;
    // The text elements at both ends are passed over by name, so the count covers the vertices
    // alone.
    for (xmlNodePtr n = section->children; n; n = n->next)
        if (xmlStrEqual(n->name, BAD_CAST "vertex")) {
            xmlChar *x = xmlGetNoNsProp(n, BAD_CAST "x");
            sum += std::atol(reinterpret_cast<const char *>(x));
            xmlFree(x);
            ++vertices;
        }
    EXPECT_EQ(vertices, 200000);
    // The x values run from 0 to 199999, so their sum is 19999900000. The count alone would not
    // notice a vertex holding another one's value; the sum is beyond 32 bits and relies on a
    // 64-bit long.
    EXPECT_EQ(sum, 199999L * 200000L / 2);
    // Reached through the section's last pointer and not by walking, so that link is tested after
    // many additions.
    xmlChar *last = xmlGetNoNsProp(section->last, BAD_CAST "string");
    EXPECT_STREQ(reinterpret_cast<const char *>(last), "end");
    xmlFree(last);
}

// A block as the readers see it: its name, then each element child's name
// with its layer and x (read through the compact attributes).
std::string block_summary(xmlNodePtr block)
{
    // Block B1 of many_blocks reads "B1: line/Q0/10 line/Q1/11" and so on. A dash stands for an
    // attribute that is absent and a question mark for a block without a name, so absent and empty
    // stay apart.
    std::string out = dxf_attribute(block, "block-name").value_or("?") + ":";
    for (xmlNodePtr e = block->children; e; e = e->next)
        if (e->type == XML_ELEMENT_NODE)
            out += std::string(" ") + reinterpret_cast<const char *>(e->name) + "/" +
                   dxf_attribute(e, "layer").value_or("-") + "/" + dxf_attribute(e, "x").value_or("-");
    return out;
}

// A drawing of count blocks of a few lines each, in two BLOCKS sections;
// block 5 has a line whose layer is in another namespace; a dxf:block
// outside the BLOCKS sections and an element of another namespace named
// block are no blocks.
std::string many_blocks(int count)
{
    std::string text = "<?xml version=\"1.0\"?><dxf:file xmlns:dxf=\"urn:x\" xmlns:o=\"urn:o\">"
                       "<dxf:section name=\"header\"/><dxf:section name=\"blocks\">";
    for (int i = 0; i < count; ++i) {
        // The last block is put in a second BLOCKS section after a tables section, so a reader
        // that stops at the first one misses it, and one that ignores the section's name picks up
        // T.
        if (i == count - 1)
            text += "</dxf:section><dxf:section name=\"tables\"><dxf:block block-name=\"T\"/></dxf:section>"
                    "<dxf:section name=\"blocks\">";
        text += "<dxf:block block-name=\"B" + std::to_string(i) + "\" layer=\"0\">";
        // x is i * 10 + k with k below 6, so no two of these lines share a value and a line given
        // to the wrong block shows.
        for (int k = 0; k < 6; ++k)
            text += "<dxf:line layer=\"Q" + std::to_string(k % 3) + "\" x=\"" + std::to_string(i * 10 + k) + "\"/>";
        if (i == 5)
            text += "<dxf:line o:layer=\"Q1\" x=\"5\"/>";
        if (i == 7)
            text += "text<o:block block-name=\"N\"/>";
        text += "</dxf:block>";
    }
    return text + "</dxf:section><dxf:section name=\"entities\"><dxf:insert block-name=\"B1\"/></dxf:section>"
                  "</dxf:file>";
}

// Reading on a thread of its own: every block of the BLOCKS sections
// without a namespaced attribute is handed over complete, in order, while
// the rest is parsed; the document finish gives is dxf_open_document's.
TEST_F(DxfTree, ReadingOnAThreadHandsEachBlockOverComplete)
{
    std::string path = write_file("reading.xml", many_blocks(3000));
    dxf_document_reading reading(path.c_str());
    std::vector<xmlNodePtr> blocks;
    std::vector<std::string> handed;
    // Null ends the loop. Each block is read at the moment it is handed over, while parsing may
    // still be going on, so an incomplete one would give a shorter summary.
    while (xmlNodePtr block = reading.nextBlock()) {
        blocks.push_back(block);
        handed.push_back(block_summary(block));
    }
    EXPECT_EQ(reading.nextBlock(), nullptr);
    std::string error;
    // Called after the blocks have run out; the document it returns belongs to the caller, who
    // closes it below.
    dxf_document *document = reading.finish(&error);
    ASSERT_NE(document, nullptr) << error;
    dxf_document *reference = dxf_open_document(path.c_str(), &error);
    ASSERT_NE(reference, nullptr) << error;

    std::vector<std::string> expected, all;
    for (xmlNodePtr block : reference->index->blocks()) {
        all.push_back(block_summary(block));
        // B5 holds the line with the namespaced layer, so it is not handed over early and 2999 of
        // the 3000 blocks are expected.
        if (dxf_attribute(block, "block-name") != "B5")
            expected.push_back(all.back());
    }
    ASSERT_EQ(all.size(), 3000u);
    EXPECT_EQ(handed, expected);
    std::vector<std::string> now;
    // The node pointers kept from the loop are read again after finish: the nodes must still be
    // there, unchanged, as part of the finished document.
    for (xmlNodePtr block : blocks)
        now.push_back(block_summary(block));
    EXPECT_EQ(now, handed);
    std::vector<std::string> whole;
    for (xmlNodePtr block : document->index->blocks())
        whole.push_back(block_summary(block));
    // The finished document has all the blocks, B5 among them, though it was never handed over.
    EXPECT_EQ(whole, all);
    // Once the document is whole, the layer in another namespace is no
    // layer, as in the reference.
    EXPECT_NE(whole[5].find("line/-/5"), std::string::npos) << whole[5];
    EXPECT_EQ(document->index->entities().size(), 1u);
    EXPECT_EQ(reading.finish(&error), nullptr);  // once only
    dxf_close_document(reference);
    // Closed while the reading object still exists; since finish gave the document away, the
    // object's destructor must not release it again.
    dxf_close_document(document);
}

// A file that breaks off hands over the blocks read before the fault and
// gives no document; a missing file gives none at once; a reading left
// before its end is waited for and released.
TEST_F(DxfTree, ReadingOnAThreadOfFaultyFiles)
{
    std::string text = many_blocks(50);
    // Cut just before B40 opens, so blocks B0 to B39 are complete; the "<<" added after them is
    // what breaks the parse.
    std::string cut = text.substr(0, text.find("<dxf:block block-name=\"B40\""));
    std::string path = write_file("cut.xml", cut + "<dxf:line x=\"1\"/><<");
    {
        dxf_document_reading reading(path.c_str());
        std::vector<std::string> names;
        while (xmlNodePtr block = reading.nextBlock())
            names.push_back(dxf_attribute(block, "block-name").value_or("?"));
        // Asserted before front and back are used, which need a list that is not empty.
        ASSERT_EQ(names.size(), 39u);  // B0 to B39 but B5
        EXPECT_EQ(names.front(), "B0");
        EXPECT_EQ(names.back(), "B39");
        std::string error;
        EXPECT_EQ(reading.finish(&error), nullptr);
        // The fault is reported only by finish, with the path and a line end; nextBlock shows no
        // more than the end of the blocks.
        EXPECT_EQ(error, "Error parsing document '" + path + "'\n");
    }
    {
        std::string missing = quendal::temp_path("missing.xml");
        dxf_document_reading reading(missing.c_str());
        EXPECT_EQ(reading.nextBlock(), nullptr);
        std::string error;
        EXPECT_EQ(reading.finish(&error), nullptr);
        EXPECT_EQ(error, "Error parsing document '" + missing + "'\n");
    }
    {
        std::string big = write_file("left.xml", many_blocks(20000));
        dxf_document_reading reading(big.c_str());
        // One block of 20000 is taken and the scope ends without a call to finish, so the
        // destructor alone has to end the thread and release the tree.
        ASSERT_NE(reading.nextBlock(), nullptr);
    }
    {
        // Destroyed straight after construction, with no block asked for and on the broken file,
        // so the destructor also meets a parse that fails.
        dxf_document_reading reading(path.c_str());
    }
}

}  // namespace
