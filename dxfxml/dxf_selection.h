// Opening DXF-XML documents and selecting their entities.
//
// A DXF-XML document (written by the converter plexon) has the root
// dxf:file; the prefix "dxf" is declared on the root with any namespace URI.
// dxf_open_document parses a file safely (no network, no entity
// substitution, no DTD loading) and makes an XPath context whose only
// namespace is that one, so every expression can use the prefix dxf.
//
// dxf_entity_index is built once per document and answers the selections
// the readers need without formatting any name from a file into an XPath
// expression:
//   - the entity elements of the ENTITIES section, or of the blocks of one
//     name (in document order),
//   - filtered by layer, colour, line type and block name, each compared as
//     text exactly like the XPath test @layer="..." would,
//   - by element name (dxf:text, dxf:insert ...) and without attribute
//     definitions (not(self::dxf:attdef)) when asked.
//
// Plain C++ and libxml2: compiled into the main program and the importer
// programs alike.
#ifndef QUENDAL_DXF_SELECTION_H
#define QUENDAL_DXF_SELECTION_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

class dxf_entity_index;
struct dxf_tree;

// What the import dialog lists of entity elements: the layers they name
// (in the order met, each once) and the colours 0 to 255 they use.
struct dxf_entity_usage {
    std::vector<std::string> layers;
    std::set<std::string> layer_set;
    bool colors[256] = {};
    // Counts one more element (anything but an element counts nothing).
    void add(xmlNodePtr element);
};

// One open document: the tree, its XPath context (namespace dxf only), the
// namespace record on the root and the entity index, all owned.  A document
// read from a file is laid out by dxf_read_tree (tree set; read-only).
// A document opened with streamed entities holds no ENTITIES elements (its
// index lists none): dxf_for_each_entity reads them from the file again,
// and usage is what they use, gathered while the file was opened.
struct dxf_document {
    xmlDocPtr doc = nullptr;
    dxf_tree *tree = nullptr;
    xmlXPathContextPtr context = nullptr;
    xmlNsPtr ns = nullptr;
    dxf_entity_index *index = nullptr;
    bool streamed = false;
    std::string file_name;   // streamed: the file read again
    dxf_entity_usage usage;  // streamed: of the ENTITIES elements
};

// Parses file_name ("-" is standard input) and prepares the context.  On
// failure null, and error (when given) holds the line to log:
//   "Error parsing document '%s'\n"
//   "Cannot find dxf namespace in document '%s'\n"
//   "Cannot create xpath context for document '%s'\n"
// With stream_entities (a named file only: not standard input), the
// ENTITIES section is read as a stream and not kept (see dxf_document): a
// big drawing then costs the memory of its header, tables and blocks.
dxf_document *dxf_open_document(const char *file_name, std::string *error, bool stream_entities = false);

// Opening a document on a thread of its own while the caller works on its
// blocks, each as soon as it has been read (in a drawing of parts drawn as
// blocks they are most of the file).  The document is the one
// dxf_open_document(file_name, error) gives.  Used from one thread.  When
// no thread can be started, no block is given and finish reads the file.
class dxf_document_reading {
public:
    explicit dxf_document_reading(const char *file_name);
    // Waits for the end of the reading; a document finish did not give is
    // closed.
    ~dxf_document_reading();
    dxf_document_reading(const dxf_document_reading &) = delete;
    dxf_document_reading &operator=(const dxf_document_reading &) = delete;

    // The next block read, in document order: a dxf:block of the BLOCKS
    // sections (as dxf_entity_index::blocks lists them) whose attributes and
    // those of everything in it have no namespace; null once the whole file
    // has been read.  Until this returns null or finish is called, the
    // blocks given may be read (and nothing else of the document).
    xmlNodePtr nextBlock();
    // Waits for the end of the reading: the document (the caller closes
    // it), or null with error set as dxf_open_document sets it.  Once only.
    dxf_document *finish(std::string *error);

private:
    struct state;
    state *state_;
};

// The element children of a block that a selection of the block's
// entities gives (attribute definitions left out when asked), in order.
std::vector<xmlNodePtr> dxf_block_entities(xmlNodePtr block, bool skip_attdef);

// Whether node is an element of that local name in the namespace ns (the
// same namespace name: the record may be another one).
bool dxf_is_element(xmlNodePtr node, xmlNsPtr ns, const char *local_name);

// Calls visit for every element child of the ENTITIES sections, in
// document order: from the tree, or for a document with streamed entities
// by reading its file again, each element released once visit returns.
// False when the file could no longer be read or is no longer well-formed
// (visit may have been called for the elements before the fault).
bool dxf_for_each_entity(const dxf_document *document, const std::function<void(xmlNodePtr)> &visit);

// The layers and colours the ENTITIES elements use.
dxf_entity_usage dxf_entities_usage(const dxf_document *document);
// The same for a document already parsed; the document is taken over (and
// freed on failure).
dxf_document *dxf_open_parsed_document(xmlDocPtr doc, const char *file_name, std::string *error);
// Frees the index, the context and the document.  Null is allowed.
void dxf_close_document(dxf_document *document);

// The parser options used for every DXF-XML document.
int dxf_parser_options();

// What to select.  Every member left empty selects anything.
struct dxf_entity_filter {
    // The blocks of that name (block-name attribute); unset: the ENTITIES
    // section.
    std::optional<std::string> block;
    std::optional<std::string> layer;      // @layer
    std::optional<std::string> color;      // @color, compared as text
    std::optional<std::string> line_type;  // @line-type
    std::optional<std::string> block_name; // @block-name (inserts of a block)
    // Only elements of this local name in the dxf namespace ("text",
    // "insert", "attdef" ...).
    std::optional<std::string> element;
    // Leave attribute definitions (dxf:attdef) out.
    bool skip_attdef = false;

    // Sets color from a colour number as "%d" writes it.
    dxf_entity_filter &colour(int value);
};

class dxf_entity_index {
public:
    // Indexes the sections, blocks and entity lists of the document (whose
    // root must be dxf:file in the namespace ns).
    dxf_entity_index(xmlDocPtr doc, xmlNsPtr ns);

    // Every dxf:block of the BLOCKS sections, in document order.
    const std::vector<xmlNodePtr> &blocks() const { return blocks_; }
    // The blocks whose block-name is exactly name, in document order.
    const std::vector<xmlNodePtr> &blocksNamed(const std::string &name) const;
    // The element children of the ENTITIES sections, in document order.
    const std::vector<xmlNodePtr> &entities() const { return entities_; }
    // The elements the filter selects, in document order.
    std::vector<xmlNodePtr> select(const dxf_entity_filter &filter) const;
    // The header variable of that name ($INSUNITS ...); null when missing.
    xmlNodePtr headerVariable(const std::string &name) const;
    // The child elements of the TABLES section's table of that name
    // (section name "tables", table name "layer" ...), in document order;
    // with element set, only the dxf elements of that local name.
    std::vector<xmlNodePtr> tableEntries(const char *table, const char *element = nullptr) const;

    // Whether node is in the document's dxf namespace and has that local name.
    bool isDxfElement(xmlNodePtr node, const char *local_name) const;

private:
    // The attributes a selection compares, of one list of elements (a
    // block's children, or the ENTITIES) read once: a dialect selects from
    // the same block layer by layer and colour by colour.
    // Each key text is interned: one number per distinct text, so that a
    // selection compares numbers.
    struct entity_keys {
        xmlNodePtr element;
        unsigned layer, color, line_type, block_name;  // 0: absent
        bool attdef;
    };
    struct list_keys {
        int selections = 0;
        bool made = false;
        std::vector<entity_keys> keys;
        // The places in keys of the elements naming each block (inserts), in
        // order: a reader selects the inserts of every block in turn.
        std::unordered_map<unsigned, std::vector<size_t>> by_block_name;
    };
    // The keys of the list once it has been selected from before; null the
    // first time, or when the texts are not held by the document.
    const list_keys *keysOf(xmlNodePtr block) const;
    mutable std::map<xmlNodePtr, list_keys> keys_;
    mutable std::unordered_map<std::string_view, unsigned> interned_;
    mutable bool keys_usable_ = true;

    xmlNsPtr ns_;
    std::vector<xmlNodePtr> blocks_;
    std::vector<xmlNodePtr> entities_;
    std::map<std::string, std::vector<xmlNodePtr>> by_name_;
    std::vector<xmlNodePtr> header_;
    std::vector<xmlNodePtr> tables_;
};

// The index of the document an XPath context belongs to when it was opened
// with dxf_open_document; null otherwise.
const dxf_entity_index *dxf_index_of(xmlXPathContextPtr context);

// The text of attribute name of node (no namespace), or unset when absent.
std::optional<std::string> dxf_attribute(xmlNodePtr node, const char *name);
// The same without a copy where it can: the text (held by the document, or
// by scratch), null when absent.
const char *dxf_attribute_text(xmlNodePtr node, const char *name, std::string &scratch);
// The texts of count attributes at once (values[i] that of names[i], held by
// the document or by scratch[i]); one walk of a compact tree's list.
void dxf_attribute_texts(xmlNodePtr node, const char *const *names, int count, const char **values,
                         std::string *scratch);

// Evaluates an XPath expression on a DXF-XML document's context.  A
// document opened here keeps its attributes compactly; they are made
// libxml2 nodes before the first expression, so that XPath sees them.
xmlXPathObjectPtr dxf_xpath(xmlXPathContextPtr context, const char *expression);

#endif
