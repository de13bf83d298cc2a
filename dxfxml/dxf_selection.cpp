/*
 * Opens DXF-XML documents and selects nodes from them by layer, colour, line type, block and
 * table. A document can be parsed in one go, parsed with its entities streamed to a callback, or
 * parsed on a second thread that hands blocks over early. Each successful open goes through
 * open_document, which finds the dxf namespace, makes the XPath context and builds the index the
 * selections run on. Attribute reads go through dxf_attribute_text, which tries the tree's own
 * store before libxml2's nodes. Nodes given out belong to the document, so they must not be used
 * after dxf_close_document.
 */
#include "dxf_selection.h"

#include "dxf_readers.h"
#include "dxf_tree.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

const xmlChar *X(const char *text)
{
    return reinterpret_cast<const xmlChar *>(text);
}

// The contexts opened here and their documents' indexes.
std::map<xmlXPathContextPtr, dxf_entity_index *> &open_indexes()
{
    static std::map<xmlXPathContextPtr, dxf_entity_index *> indexes;
    return indexes;
}

// Replaces the first "%s" by plain text substitution rather than printf, so a percent sign inside
// the file name is copied as it stands.
std::string formatted(const char *format, const char *name)
{
    std::string text(format);
    size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, name ? name : "");
    return text;
}

// The comparison is case-sensitive. Testing the first character before strcmp settles most
// mismatches cheaply; the cast is needed because xmlChar is unsigned.
bool has_local_name(xmlNodePtr node, const char *name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name && node->name[0] == static_cast<unsigned char>(name[0]) &&
           strcmp(reinterpret_cast<const char *>(node->name), name) == 0;
}

// An unset value accepts every node, while a set one needs the attribute to be present with
// exactly that text. An empty wanted string therefore matches an empty attribute but not an absent
// one.
bool attribute_is(xmlNodePtr node, const char *name, const std::optional<std::string> &value)
{
    if (!value)
        return true;
    std::string scratch;
    const char *actual = dxf_attribute_text(node, name, scratch);
    return actual && value->size() == strlen(actual) && value->compare(actual) == 0;
}

// Either the tree or the plain document is released, not both: when there is a tree, dxf_free_tree
// is the one call made and the document pointer is not freed separately.
void free_document_tree(xmlDocPtr doc, dxf_tree *tree)
{
    if (tree)
        dxf_free_tree(tree);
    else if (doc)
        xmlFreeDoc(doc);
}

}  // namespace

static dxf_document *open_document(xmlDocPtr doc, dxf_tree *tree, const char *file_name, std::string *error);

int dxf_parser_options()
{
    // No network, no entity substitution (XML_PARSE_NOENT left out), no
    // external DTD loading.
    return XML_PARSE_NONET;
}

dxf_document *dxf_open_document(const char *file_name, std::string *error, bool stream_entities)
{
    const char *name = file_name ? file_name : "";
    // A streamed document is parsed again by its name in dxf_for_each_entity. The name "-"
    // conventionally means standard input, which cannot be read twice, so streaming is turned off
    // for it.
    stream_entities = stream_entities && strcmp(name, "-") != 0;
    dxf_tree *tree = nullptr;
    dxf_entity_usage usage;
    dxf_tree_stream stream;
    // Layers and colours are gathered while the entities pass by, so dxf_entities_usage can answer
    // later without a second parse.
    stream.entity = [&usage](xmlNodePtr e) { usage.add(e); };
    xmlDocPtr doc = dxf_read_tree(name, dxf_parser_options(), &tree, true, stream_entities ? &stream : nullptr);
    if (!doc) {
        if (error)
            *error = formatted("Error parsing document '%s'\n", name);
        return nullptr;
    }
    dxf_document *document = open_document(doc, tree, name, error);
    if (document && stream_entities) {
        document->streamed = true;
        document->file_name = name;
        document->usage = std::move(usage);
    }
    return document;
}

// ---------------------------------------------------------------- reading on a thread

// The reading thread parses and hands each block over; the caller takes
// them.  The parse's end waits, in parsed, until the caller reads no block
// any longer: the tree is then completed (or released) while nobody else
// looks at it.  When no thread can be started, finish parses the file on
// the calling thread and no block is handed over.
struct dxf_document_reading::state {
    std::string file_name;
    dxf_tree_blocks hand_over;
    // Guards the queue, the flags shared by both threads and the parse results. Once join has
    // returned there is only one thread left, and finish and the destructor read the results
    // without it.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<xmlNodePtr> blocks;  // read, not yet taken
    bool parse_ended = false;
    bool reading_blocks = true;     // the caller may still read a block given
    bool in_turn = false;           // no thread: finish reads the file
    xmlDocPtr doc = nullptr;
    dxf_tree *tree = nullptr;
    std::exception_ptr failure;
    // Set when finish takes over doc and tree. The destructor then leaves them alone, because
    // open_document has either put them into a document or released them.
    bool finished = false;
    std::thread thread;

    // Parses the file, handing its blocks over when asked.
    void read(const dxf_tree_blocks *blocks_to)
    {
        // The results go into locals first so that the long parse runs without holding the lock;
        // otherwise the caller could not take blocks in the meantime.
        xmlDocPtr read_doc = nullptr;
        dxf_tree *read_tree = nullptr;
        std::exception_ptr read_failure;
        try {
            read_doc = dxf_read_tree(file_name.c_str(), dxf_parser_options(), &read_tree, true, nullptr, blocks_to);
        } catch (...) {
            // An exception leaving a thread function would end the program. It is kept here and
            // thrown again by finish on the caller's thread.
            read_failure = std::current_exception();
        }
        std::lock_guard<std::mutex> hold(lock);
        doc = read_doc;
        tree = read_tree;
        failure = read_failure;
        // Also needed when the parse stops before the parsed callback has run: without it
        // nextBlock would wait forever on an empty queue.
        parse_ended = true;
        changed.notify_all();
    }

    void stopReadingBlocks()
    {
        std::lock_guard<std::mutex> hold(lock);
        reading_blocks = false;
        changed.notify_all();
    }

    void join()
    {
        // This must come before the join. The parsing thread may be waiting in the parsed callback
        // for reading_blocks to become false, and joining it first would deadlock.
        stopReadingBlocks();
        if (thread.joinable())
            thread.join();
    }
};

dxf_document_reading::dxf_document_reading(const char *file_name) : state_(new state)
{
    state &s = *state_;
    s.file_name = file_name ? file_name : "";
    // Runs on the parsing thread. Blocks reported as not plain are dropped here, so nextBlock does
    // not necessarily give every block of the file; the finished document's index is the place for
    // the full list.
    s.hand_over.block = [&s](xmlNodePtr block, bool plain) {
        if (!plain)
            return;
        std::lock_guard<std::mutex> hold(s.lock);
        s.blocks.push_back(block);
        s.changed.notify_all();
    };
    // Also runs on the parsing thread. It announces that no more blocks will come, then holds the
    // parser until the caller has emptied the queue or given up, since completing the tree could
    // change nodes the caller is reading.
    s.hand_over.parsed = [&s] {
        std::unique_lock<std::mutex> hold(s.lock);
        s.parse_ended = true;
        s.changed.notify_all();
        s.changed.wait(hold, [&s] { return !s.reading_blocks; });
    };
    try {
        s.thread = std::thread([&s] { s.read(&s.hand_over); });
    } catch (const std::system_error &) {
        // No thread to be had (a task limit): nothing is read ahead.
        s.in_turn = true;
        // With no thread running, nothing would ever wake nextBlock. Marking the parse as ended
        // makes it return null at once, and finish does the whole parse.
        s.parse_ended = true;
    }
}

dxf_document_reading::~dxf_document_reading()
{
    // The thread works on the state through a reference, so it has to be over before the state is
    // deleted. The destructor thus waits for the parse even when its result is thrown away.
    state_->join();
    if (!state_->finished)
        free_document_tree(state_->doc, state_->tree);
    delete state_;
}

// Waits for the next block in file order. Null ends the block stage for good: it lets the parser
// complete the tree, so blocks received earlier must not be read from then on until finish has
// returned. After that null, or after finish, each further call gives null immediately.
xmlNodePtr dxf_document_reading::nextBlock()
{
    state &s = *state_;
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.reading_blocks)
        return nullptr;
    // The queue is tested before parse_ended is acted on, so blocks still queued when the parse
    // ends are handed out before the final null.
    s.changed.wait(hold, [&s] { return !s.blocks.empty() || s.parse_ended; });
    if (!s.blocks.empty()) {
        xmlNodePtr block = s.blocks.front();
        s.blocks.pop_front();
        return block;
    }
    s.reading_blocks = false;
    s.changed.notify_all();
    return nullptr;
}

// Gives the document once. A second call returns null and leaves error untouched. Blocks not yet
// taken are simply skipped, as the finished tree contains them. A parse that threw makes this call
// throw the same exception.
dxf_document *dxf_document_reading::finish(std::string *error)
{
    state &s = *state_;
    s.join();
    if (s.finished)
        return nullptr;
    s.finished = true;
    if (s.in_turn)
        s.read(nullptr);
    if (s.failure)
        std::rethrow_exception(s.failure);
    return open_document(s.doc, s.tree, s.file_name.c_str(), error);
}

// Collects the block's direct child elements in document order. The attdef test uses the block's
// own namespace, so for a block without one nothing counts as an attdef and nothing is skipped.
std::vector<xmlNodePtr> dxf_block_entities(xmlNodePtr block, bool skip_attdef)
{
    std::vector<xmlNodePtr> entities;
    if (!block)
        return entities;
    for (xmlNodePtr e = block->children; e; e = e->next)
        if (e->type == XML_ELEMENT_NODE && !(skip_attdef && dxf_is_element(e, block->ns, "attdef")))
            entities.push_back(e);
    return entities;
}

// Namespaces are compared by their URI, not by pointer or prefix, because the same namespace may
// be declared again further down. A node or a wanted namespace without a URI never matches.
bool dxf_is_element(xmlNodePtr node, xmlNsPtr ns, const char *local_name)
{
    if (!has_local_name(node, local_name) || !node->ns || !ns || !node->ns->href || !ns->href)
        return false;
    return xmlStrEqual(node->ns->href, ns->href) != 0;
}

// In a streamed document each visited node belongs to a temporary tree freed before the return, so
// visit must copy what it needs and not keep the pointer. A failed second parse gives false,
// possibly after some entities were already visited.
bool dxf_for_each_entity(const dxf_document *document, const std::function<void(xmlNodePtr)> &visit)
{
    if (!document || !document->index)
        return false;
    if (!document->streamed) {
        for (xmlNodePtr e : document->index->entities())
            visit(e);
        return true;
    }
    dxf_tree_stream stream;
    stream.entity = visit;
    stream.entities_only = true;
    dxf_tree *tree = nullptr;
    if (!dxf_read_tree(document->file_name.c_str(), dxf_parser_options(), &tree, true, &stream))
        return false;
    dxf_free_tree(tree);
    return true;
}

void dxf_entity_usage::add(xmlNodePtr e)
{
    if (!e || e->type != XML_ELEMENT_NODE)
        return;
    std::string scratch;
    // The set tells whether a layer is new, while the vector keeps the layers in order of first
    // appearance. An absent attribute adds nothing; an empty layer name counts as a layer.
    if (const char *layer = dxf_attribute_text(e, "layer", scratch))
        if (layer_set.insert(layer).second)
            layers.push_back(layer);
    // The default of -1 makes a missing or unreadable colour fail the range test. Fractions are
    // cut off, so 7.9 marks entry 7, while 256 and -1 mark nothing and stay clear of the array
    // bounds.
    double c = getNumberAttr(e, "color", -1);
    if (c >= 0 && c <= 255)
        colors[static_cast<int>(c)] = true;
}

dxf_entity_usage dxf_entities_usage(const dxf_document *document)
{
    if (!document)
        return dxf_entity_usage();
    if (document->streamed)
        return document->usage;
    dxf_entity_usage usage;
    if (document->index)
        for (xmlNodePtr e : document->index->entities())
            usage.add(e);
    return usage;
}

// Ownership of doc passes to this call even when it fails: a missing dxf namespace or XPath
// context frees it, so the caller must not use or free it afterwards.
dxf_document *dxf_open_parsed_document(xmlDocPtr doc, const char *file_name, std::string *error)
{
    return open_document(doc, nullptr, file_name, error);
}

static dxf_document *open_document(xmlDocPtr doc, dxf_tree *tree, const char *file_name, std::string *error)
{
    const char *name = file_name ? file_name : "";
    if (!doc) {
        if (error)
            *error = formatted("Error parsing document '%s'\n", name);
        return nullptr;
    }
    xmlNodePtr root = xmlDocGetRootElement(doc);
    xmlNsPtr ns = nullptr;
    // Only declarations on the root element itself count, and the prefix must be exactly "dxf". A
    // document that binds the same URI to another prefix is refused.
    for (xmlNsPtr n = root ? root->nsDef : nullptr; n; n = n->next) {
        if (n->prefix && strcmp(reinterpret_cast<const char *>(n->prefix), "dxf") == 0) {
            ns = n;
            break;
        }
    }
    if (!ns || !ns->href) {
        if (error)
            *error = formatted("Cannot find dxf namespace in document '%s'\n", name);
        free_document_tree(doc, tree);
        return nullptr;
    }
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    if (!context) {
        if (error)
            *error = formatted("Cannot create xpath context for document '%s'\n", name);
        free_document_tree(doc, tree);
        return nullptr;
    }
    // The context knows exactly one namespace: the document's dxf.
    context->namespaces = nullptr;
    context->nsNr = 0;
    xmlXPathRegisterNs(context, X("dxf"), ns->href);

    dxf_document *document = new dxf_document;
    document->doc = doc;
    document->tree = tree;
    document->context = context;
    document->ns = ns;
    document->index = new dxf_entity_index(doc, ns);
    // Lets code that holds only the XPath context reach the index through dxf_index_of.
    open_indexes()[context] = document->index;
    return document;
}

void dxf_close_document(dxf_document *document)
{
    if (!document)
        return;
    if (document->context) {
        // The entry goes before the context is freed. A later context could be allocated at the
        // same address and would otherwise be answered with this document's deleted index.
        open_indexes().erase(document->context);
        xmlXPathFreeContext(document->context);
    }
    delete document->index;
    free_document_tree(document->doc, document->tree);
    delete document;
}

// Null for a context that was not opened here or is already closed, so callers need another way to
// search in that case.
const dxf_entity_index *dxf_index_of(xmlXPathContextPtr context)
{
    auto found = open_indexes().find(context);
    return found == open_indexes().end() ? nullptr : found->second;
}

// Asks the tree for all the names in one step and falls back to one lookup per name. Both values
// and scratch need room for count entries. A value may point into its scratch string, so it lasts
// only until that string is changed.
void dxf_attribute_texts(xmlNodePtr node, const char *const *names, int count, const char **values,
                         std::string *scratch)
{
    if (node && node->type == XML_ELEMENT_NODE && dxf_tree_attributes(node, names, count, values))
        return;
    for (int i = 0; i < count; ++i)
        values[i] = dxf_attribute_text(node, names[i], scratch[i]);
}

// Null means the attribute is absent, while "" means it is present and empty. The result points
// into the document or into scratch, and callers such as keysOf tell the two apart by comparing it
// with scratch.c_str().
const char *dxf_attribute_text(xmlNodePtr node, const char *name, std::string &scratch)
{
    if (!node || node->type != XML_ELEMENT_NODE || !name)
        return nullptr;
    const char *value = nullptr;
    if (dxf_tree_attribute(node, name, &value))
        return value;
    for (xmlAttrPtr a = node->properties; a; a = a->next) {
        if (a->ns || !a->name || strcmp(reinterpret_cast<const char *>(a->name), name) != 0)
            continue;
        xmlNodePtr child = a->children;
        if (!child)
            return "";
        // A single text piece is returned without copying. Because entities are not substituted
        // while parsing, a value such as a&x;b, with x declared in the document, has three pieces
        // and has to be joined by libxml2 below.
        if (!child->next && (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE))
            return child->content ? reinterpret_cast<const char *>(child->content) : "";
        break;
    }
    // Anything else (an attribute of several pieces, or none) as libxml2 reads it.
    xmlChar *text = xmlGetNoNsProp(node, X(name));
    if (!text)
        return nullptr;
    scratch.assign(reinterpret_cast<const char *>(text));
    xmlFree(text);
    return scratch.c_str();
}

std::optional<std::string> dxf_attribute(xmlNodePtr node, const char *name)
{
    std::string scratch;
    const char *text = dxf_attribute_text(node, name, scratch);
    if (!text)
        return std::nullopt;
    return std::string(text);
}

xmlXPathObjectPtr dxf_xpath(xmlXPathContextPtr context, const char *expression)
{
    if (!context || !expression)
        return nullptr;
    // Attributes may be held in the tree's own store, where XPath does not see them. They must be
    // turned into nodes first, or tests such as @layer would find nothing. The caller frees the
    // result with xmlXPathFreeObject.
    dxf_tree_add_attribute_nodes(context->doc);
    return xmlXPathEvalExpression(X(expression), context);
}

dxf_entity_filter &dxf_entity_filter::colour(int value)
{
    // Colours are matched as text, so 7 selects color="7" but not "07" or "7.0". This differs from
    // dxf_entity_usage, which reads them as numbers.
    color = std::to_string(value);
    return *this;
}

// ---------------------------------------------------------------- index

dxf_entity_index::dxf_entity_index(xmlDocPtr doc, xmlNsPtr ns) : ns_(ns)
{
    xmlNodePtr root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // Any other root leaves the index empty, and each query then finds nothing instead of failing.
    if (!isDxfElement(root, "file"))
        return;
    for (xmlNodePtr section = root->children; section; section = section->next) {
        if (!isDxfElement(section, "section"))
            continue;
        std::optional<std::string> name = dxf_attribute(section, "name");
        if (!name)
            continue;
        // Elements of any namespace are kept here, whereas blocks, tables and header variables
        // must be in the dxf namespace. Several sections of the same name add to the same list.
        if (*name == "entities") {
            for (xmlNodePtr e = section->children; e; e = e->next)
                if (e->type == XML_ELEMENT_NODE)
                    entities_.push_back(e);
        } else if (*name == "blocks") {
            for (xmlNodePtr b = section->children; b; b = b->next) {
                if (!isDxfElement(b, "block"))
                    continue;
                // A block without a name is listed but cannot be found by name. Blocks sharing a
                // name are all kept under it in document order, which lets a caller notice the
                // duplicate.
                blocks_.push_back(b);
                if (std::optional<std::string> block_name = dxf_attribute(b, "block-name"))
                    by_name_[*block_name].push_back(b);
            }
        } else if (*name == "tables") {
            for (xmlNodePtr t = section->children; t; t = t->next)
                if (isDxfElement(t, "table"))
                    tables_.push_back(t);
        } else if (*name == "header") {
            for (xmlNodePtr v = section->children; v; v = v->next)
                if (isDxfElement(v, "variable"))
                    header_.push_back(v);
        }
    }
}

bool dxf_entity_index::isDxfElement(xmlNodePtr node, const char *local_name) const
{
    return dxf_is_element(node, ns_, local_name);
}

const std::vector<xmlNodePtr> &dxf_entity_index::blocksNamed(const std::string &name) const
{
    // A shared empty list allows a reference to be returned for an unknown name as well.
    static const std::vector<xmlNodePtr> none;
    auto found = by_name_.find(name);
    return found == by_name_.end() ? none : found->second;
}

// Gives the list's attribute texts as small numbers, so that a selection compares integers instead
// of strings. A null block stands for the entities section. Null tells select to scan the elements
// directly.
const dxf_entity_index::list_keys *dxf_entity_index::keysOf(xmlNodePtr block) const
{
    if (!keys_usable_)
        return nullptr;
    list_keys &list = keys_[block];
    if (list.made)
        return &list;
    // Building keys costs more than one scan, so the first selection on a list is answered without
    // them. The second builds them, and from the third on they are reused.
    if (++list.selections < 2)
        return nullptr;
    bool held = true;
    // A text read into scratch is not the document's: no keys then.
    static const char *const key_names[4] = {"layer", "color", "line-type", "block-name"};
    std::string scratch[4];
    const char *values[4];
    // The last text of each key and its number: entities in a row mostly
    // share their layer and colour.
    std::string_view last_text[4];
    // Zero stands for "no such attribute", so real numbers start at 1.
    unsigned last_number[4] = {0, 0, 0, 0};
    auto number = [&](int i) -> unsigned {
        const char *value = values[i];
        if (!value)
            return 0;
        // The text lives in the scratch string, which the next element overwrites, so a view of it
        // could not be kept.
        if (value == scratch[i].c_str()) {
            held = false;
            return 0;
        }
        std::string_view text(value);
        if (last_number[i] && text == last_text[i])
            return last_number[i];
        // Looked up first: most texts are known already, and emplace would
        // make (and free) a node for each of them.
        auto found = interned_.find(text);
        // One numbering serves all four keys and all lists. If layer "A" is the first text it gets
        // 1, and colour "7" next gets 2; a layer also called "7" gets 2 as well, which does no
        // harm because layers are compared only with layers.
        unsigned n = found != interned_.end()
                         ? found->second
                         : interned_.emplace(text, static_cast<unsigned>(interned_.size() + 1)).first->second;
        last_text[i] = text;
        last_number[i] = n;
        return n;
    };
    auto add = [&](xmlNodePtr e) {
        if (e->type != XML_ELEMENT_NODE)
            return;
        dxf_attribute_texts(e, key_names, 4, values, scratch);
        list.keys.push_back(entity_keys{e, number(0), number(1), number(2), number(3), isDxfElement(e, "attdef")});
    };
    if (!block) {
        list.keys.reserve(entities_.size());
        for (xmlNodePtr e : entities_)
            add(e);
    } else {
        size_t count = 0;
        for (xmlNodePtr e = block->children; e; e = e->next)
            count += e->type == XML_ELEMENT_NODE;
        list.keys.reserve(count);
        for (xmlNodePtr e = block->children; e; e = e->next)
            add(e);
    }
    if (!held) {
        // One such text switches keys off for the whole index, including lists already built, and
        // every later selection scans the elements.
        keys_usable_ = false;
        keys_.clear();
        return nullptr;
    }
    // Positions are stored in rising order, so a selection by block name still comes out in
    // document order. Elements without a block-name are left out.
    for (size_t i = 0; i < list.keys.size(); ++i)
        if (list.keys[i].block_name)
            list.by_block_name[list.keys[i].block_name].push_back(i);
    list.made = true;
    return &list;
}

// Gives the elements meeting all the set conditions, in document order. The keyed path and the
// direct scan must apply the same tests, since which one runs depends only on how often a list was
// selected before.
std::vector<xmlNodePtr> dxf_entity_index::select(const dxf_entity_filter &filter) const
{
    std::vector<xmlNodePtr> result;
    auto consider = [&](xmlNodePtr e) {
        // The children of a block include text such as line breaks between elements, which the
        // direct scan has to pass over.
        if (e->type != XML_ELEMENT_NODE)
            return;
        if (filter.element && !isDxfElement(e, filter.element->c_str()))
            return;
        if (filter.skip_attdef && isDxfElement(e, "attdef"))
            return;
        if (!attribute_is(e, "layer", filter.layer) || !attribute_is(e, "color", filter.color) ||
            !attribute_is(e, "line-type", filter.line_type) || !attribute_is(e, "block-name", filter.block_name))
            return;
        result.push_back(e);
    };
    // A wanted text as its interned number (0 when not wanted); false when
    // no key holds it.
    auto interned = [&](const std::optional<std::string> &wanted, unsigned *number) {
        *number = 0;
        if (!wanted)
            return true;
        // Every text of a keyed list has been numbered, so a wanted text without a number cannot
        // occur in it and the list is skipped whole.
        auto found = interned_.find(std::string_view(*wanted));
        if (found == interned_.end())
            return false;
        *number = found->second;
        return true;
    };
    // A wanted number of 0 means no condition. An element lacking the attribute has 0 itself and
    // so fails against any wanted text.
    auto is = [](unsigned actual, unsigned wanted) { return !wanted || actual == wanted; };
    auto from_list = [&](xmlNodePtr block) {
        if (const list_keys *list = keysOf(block)) {
            unsigned layer, color, line_type, block_name;
            if (!interned(filter.layer, &layer) || !interned(filter.color, &color) ||
                !interned(filter.line_type, &line_type) || !interned(filter.block_name, &block_name))
                return;
            auto take = [&](const entity_keys &k) {
                if ((!filter.element || isDxfElement(k.element, filter.element->c_str())) &&
                    !(filter.skip_attdef && k.attdef) && is(k.layer, layer) && is(k.color, color) &&
                    is(k.line_type, line_type) && is(k.block_name, block_name))
                    result.push_back(k.element);
            };
            if (block_name) {
                // Only the elements that name that block.
                auto named = list->by_block_name.find(block_name);
                if (named != list->by_block_name.end())
                    for (size_t i : named->second)
                        take(list->keys[i]);
                return;
            }
            for (const entity_keys &k : list->keys)
                take(k);
            return;
        }
        if (!block) {
            for (xmlNodePtr e : entities_)
                consider(e);
        } else {
            for (xmlNodePtr e = block->children; e; e = e->next)
                consider(e);
        }
    };
    if (!filter.block) {
        from_list(nullptr);
    } else {
        // A name shared by several blocks gives the entities of all of them in turn; an unknown
        // name gives an empty result.
        for (xmlNodePtr b : blocksNamed(*filter.block))
            from_list(b);
    }
    return result;
}

// Tables of the same name are read one after another. A null element takes every child element,
// while table must not be null because it is compared as a string.
std::vector<xmlNodePtr> dxf_entity_index::tableEntries(const char *table, const char *element) const
{
    std::vector<xmlNodePtr> entries;
    for (xmlNodePtr t : tables_) {
        std::optional<std::string> n = dxf_attribute(t, "name");
        if (!n || *n != table)
            continue;
        for (xmlNodePtr e = t->children; e; e = e->next)
            if (e->type == XML_ELEMENT_NODE && (!element || isDxfElement(e, element)))
                entries.push_back(e);
    }
    return entries;
}

// The first variable of that name wins when it is repeated. The search is linear and reads the
// name attribute each time.
xmlNodePtr dxf_entity_index::headerVariable(const std::string &name) const
{
    for (xmlNodePtr v : header_) {
        std::optional<std::string> n = dxf_attribute(v, "name");
        if (n && *n == name)
            return v;
    }
    return nullptr;
}
