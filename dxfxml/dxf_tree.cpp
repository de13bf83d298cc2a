#include "dxf_tree.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "libxml_guard.h"

namespace {

// Zeroed memory handed out from large blocks, all released at once.  The
// blocks are mapped straight from the system (zeroed already) and asked to
// be backed by huge pages: a big drawing's tree then costs a few hundred
// page faults, not hundreds of thousands.
class node_arena {
public:
    explicit node_arena(size_t block_size = 16u << 20) : block_bytes(block_size) {}
    node_arena(const node_arena &) = delete;
    node_arena &operator=(const node_arena &) = delete;

    ~node_arena()
    {
        for (const mapping &block : blocks_)
            munmap(block.start, block.size);
    }

    void *take(size_t size)
    {
        // Pointer alignment is all the nodes and lists need.
        size = (size + 7) & ~static_cast<size_t>(7);
        next_ = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(next_) + 7) & ~static_cast<uintptr_t>(7));
        if (!next_ || size > static_cast<size_t>(end_ - next_)) {
            size_t wanted = size > block_bytes / 4 ? size : block_bytes;
            char *block = map(wanted);
            if (size * 4 > block_bytes)
                return block;  // a block of its own; the current one goes on
            next_ = block;
            end_ = block + wanted;
            if (!first_block_) {
                first_block_ = block;
                first_end_ = end_;
                first_index_ = blocks_.size() - 1;
            }
        }
        return advance(size);
    }

    // Unaligned bytes (for text), from the same blocks.
    void *takeBytes(size_t size)
    {
        if (size > static_cast<size_t>(end_ - next_))
            return take(size);
        return advance(size);
    }

    // Returns the unused end [from, to) of the last bytes taken.
    void giveBack(void *from, void *to)
    {
        if (to == next_)
            next_ = static_cast<char *>(from);
    }

    // Takes everything back for reuse: the first block stays mapped, zeroed
    // again where it was used; any other block is released.
    void reset()
    {
        std::vector<mapping> kept;
        for (size_t i = 0; i < blocks_.size(); ++i) {
            if (first_block_ && i == first_index_)
                kept.push_back(blocks_[i]);
            else
                munmap(blocks_[i].start, blocks_[i].size);
        }
        blocks_ = kept;
        first_index_ = 0;
        if (!first_block_) {
            next_ = end_ = nullptr;
            return;
        }
        bool in_first = next_ >= first_block_ && next_ <= first_end_;
        std::memset(first_block_, 0, static_cast<size_t>((in_first ? next_ : first_end_) - first_block_));
        next_ = first_block_;
        end_ = first_end_;
    }

    template <class T>
    T *make()
    {
        return static_cast<T *>(take(sizeof(T)));
    }

    xmlChar *copy(const char *text, size_t length)
    {
        char *copied = static_cast<char *>(takeBytes(length + 1));
        std::memcpy(copied, text, length);
        copied[length] = 0;
        return reinterpret_cast<xmlChar *>(copied);
    }

private:
    const size_t block_bytes;
    static constexpr size_t huge_page = 2u << 20;

    char *advance(size_t size)
    {
        char *taken = next_;
        next_ += size;
        return taken;
    }

    struct mapping {
        void *start;
        size_t size;
    };

    // A zeroed block of at least size bytes, starting on a huge-page
    // boundary when it is big enough to use one.
    char *map(size_t size)
    {
        size_t mapped = size + huge_page;
        void *start = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (start == MAP_FAILED)
            throw std::bad_alloc();
        blocks_.push_back({start, mapped});
        uintptr_t at = reinterpret_cast<uintptr_t>(start);
        uintptr_t aligned = (at + huge_page - 1) & ~static_cast<uintptr_t>(huge_page - 1);
        char *block = reinterpret_cast<char *>(aligned);
#ifdef MADV_HUGEPAGE
        if (size >= huge_page)
            madvise(block, size & ~(huge_page - 1), MADV_HUGEPAGE);
#endif
        return block;
    }

    std::vector<mapping> blocks_;
    char *next_ = nullptr;
    char *end_ = nullptr;
    // The first block of the standard size: what reset keeps.
    char *first_block_ = nullptr;
    char *first_end_ = nullptr;
    size_t first_index_ = 0;
};

}  // namespace

// An element's attributes in a tree read with compact attributes hang on
// the element's psvi field as one run of bytes: per attribute a name code,
// the value's length (255: that or more) and the value's text with its
// terminating zero, then a zero code.  Codes 1 to 254 index the tree's table
// of attribute names (taken from the parser's dictionary); code 255 is
// followed by the name's address itself, for a document with more names.
struct dxf_tree {
    static const unsigned tag = 0x64786674;  // marks the document's _private
    static const unsigned char pointer_code = 255;
    unsigned magic = tag;
    node_arena arena;
    xmlDictPtr dict = nullptr;
    bool compact = false;
    bool attribute_nodes = true;
    // By code; code 0 ends a list.  Room for every code from the start: a
    // name added never moves the others, which a block handed over while
    // the parse goes on reads.
    std::vector<const xmlChar *> names = [] {
        std::vector<const xmlChar *> table;
        table.reserve(pointer_code + 1);
        table.push_back(nullptr);
        return table;
    }();
    // The namespace of each compact attribute that has one (rare in
    // DXF-XML), by the address of its name code.
    std::unordered_map<const unsigned char *, xmlNsPtr> attribute_namespaces;
    // The elements a reader has said something of (dxf_tree_first_notice).
    std::unordered_set<const xmlNode *> noticed;

    xmlNsPtr namespaceOf(const unsigned char *record) const
    {
        if (attribute_namespaces.empty())
            return nullptr;
        auto found = attribute_namespaces.find(record);
        return found == attribute_namespaces.end() ? nullptr : found->second;
    }

    // The code of an attribute name; pointer_code once the table is full.
    // The parser gives a name the same address each time: the last codes
    // are kept by address.
    unsigned char codeOf(const xmlChar *name)
    {
        recent_code &recent = recent_codes[(reinterpret_cast<uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 58];
        if (recent.name == name)
            return recent.code;
        auto found = std::find(names.begin() + 1, names.end(), name);
        unsigned char code = pointer_code;
        if (found != names.end()) {
            code = static_cast<unsigned char>(found - names.begin());
        } else if (names.size() < pointer_code) {
            code = static_cast<unsigned char>(names.size());
            names.push_back(name);
        }
        recent = recent_code{name, code};
        return code;
    }

    // One attribute of a packed list: its name and value; the record that
    // follows it.
    const unsigned char *readRecord(const unsigned char *record, const xmlChar **name, const xmlChar **value) const
    {
        const unsigned char *at = record + 1;
        if (*record == pointer_code) {
            std::memcpy(name, at, sizeof *name);
            at += sizeof *name;
        } else {
            *name = names[*record];
        }
        size_t length = *at++;
        if (length == 255)
            length += std::strlen(reinterpret_cast<const char *>(at + 255));
        *value = at;
        return at + length + 1;
    }

private:
    struct recent_code {
        const xmlChar *name = nullptr;
        unsigned char code = 0;
    };
    static const size_t recent_size = 64;
    recent_code recent_codes[recent_size];

public:
    ~dxf_tree()
    {
        if (dict)
            xmlDictFree(dict);
    }

    // An attribute node with its one text child, after previous (or first).
    xmlAttrPtr addAttributeNode(xmlNodePtr element, xmlAttrPtr previous, const xmlChar *name, const xmlChar *text,
                                xmlNsPtr ns)
    {
        xmlAttrPtr attribute = arena.make<xmlAttr>();
        attribute->type = XML_ATTRIBUTE_NODE;
        attribute->name = name;
        attribute->parent = element;
        attribute->doc = element->doc;
        attribute->ns = ns;
        xmlNodePtr value = arena.make<xmlNode>();
        value->type = XML_TEXT_NODE;
        value->name = xmlStringText;
        value->content = const_cast<xmlChar *>(text);
        value->parent = reinterpret_cast<xmlNodePtr>(attribute);
        value->doc = element->doc;
        attribute->children = attribute->last = value;
        if (previous) {
            previous->next = attribute;
            attribute->prev = previous;
        } else {
            element->properties = attribute;
        }
        return attribute;
    }
};

namespace {

dxf_tree *tree_of(xmlDocPtr doc)
{
    dxf_tree *tree = doc ? static_cast<dxf_tree *>(doc->_private) : nullptr;
    return tree && tree->magic == dxf_tree::tag ? tree : nullptr;
}

}  // namespace

namespace {

// The state of one parse: the element being filled, the namespace records
// in scope and the text gathered for the element.
struct tree_builder {
    dxf_tree *tree = nullptr;
    xmlParserCtxtPtr parser = nullptr;
    xmlDocPtr doc = nullptr;
    xmlNodePtr current = nullptr;
    std::vector<xmlNsPtr> scope;
    std::vector<size_t> scope_marks;
    std::string text;
    node_arena *target = nullptr;  // where nodes go: the tree's arena, or scratch for a streamed entity

    // Reading the ENTITIES sections as a stream (null: not).
    const dxf_tree_stream *stream = nullptr;
    int depth = 0;                 // of the current element, the root's 1
    int skipped = 0;               // open elements being dropped (entities_only)
    bool root_is_file = false;     // the root is dxf:file
    xmlNsPtr dxf_ns = nullptr;     // the namespace declared with the prefix dxf on the root
    xmlNodePtr streamed_section = nullptr;
    xmlNodePtr streamed_entity = nullptr;
    std::unique_ptr<node_arena> scratch;
    std::vector<const unsigned char *> scratch_records;  // namespaced attributes of the streamed entity

    // Handing the blocks over (null: not).
    const dxf_tree_blocks *blocks = nullptr;
    xmlNodePtr blocks_section = nullptr;  // the BLOCKS section being read
    xmlNodePtr open_block = nullptr;      // the block being read in it
    size_t open_block_held = 0;           // held_namespaces' size at its start
    // The namespaced attributes met while blocks are handed over, put in the
    // tree's table at the end.
    std::vector<std::pair<const unsigned char *, xmlNsPtr>> held_namespaces;

    // What a handler threw (a failed allocation, or what the stream's or
    // the blocks' function threw): kept, the parse stopped, and thrown
    // again once the parser is freed, so that no exception passes through
    // the parser's own frames.
    libxml_guard guard;

    node_arena &arena() { return *target; }

    static tree_builder &of(void *context)
    {
        return *static_cast<tree_builder *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }

    // Runs a handler's body unless the parse failed already.
    template <class Body>
    static void guarded(void *context, const Body &body)
    {
        of(context).guard.run(static_cast<xmlParserCtxtPtr>(context), body);
    }

    unsigned short line() const
    {
        int number = parser && parser->input ? parser->input->line : 0;
        return static_cast<unsigned short>(number < 0 ? 0 : (number > 65535 ? 65535 : number));
    }

    void append(xmlNodePtr parent, xmlNodePtr child)
    {
        child->parent = parent;
        child->doc = doc;
        if (!parent->children) {
            parent->children = child;
        } else {
            parent->last->next = child;
            child->prev = parent->last;
        }
        parent->last = child;
    }

    // The text gathered since the last element boundary becomes a text
    // child of the current element.
    void flushText()
    {
        if (text.empty())
            return;
        if (current && current != streamed_section) {
            xmlNodePtr node = arena().make<xmlNode>();
            node->type = XML_TEXT_NODE;
            node->name = xmlStringText;
            node->content = arena().copy(text.data(), text.size());
            node->line = line();
            append(current, node);
        }
        text.clear();
    }

    xmlNsPtr findNamespace(const xmlChar *prefix) const
    {
        for (size_t i = scope.size(); i-- > 0;) {
            if (xmlStrEqual(scope[i]->prefix, prefix))
                return scope[i];
        }
        return nullptr;
    }

    // Copies an attribute value as the parser hands it over to to, with its
    // terminating zero: without entity substitution the parser keeps each
    // '&' as the reference "&#38;".  Returns the byte after the zero.
    static unsigned char *copyValue(unsigned char *to, const xmlChar *begin, const xmlChar *end)
    {
        size_t length = static_cast<size_t>(end - begin);
        if (!std::memchr(begin, '&', length)) {
            std::memcpy(to, begin, length);
            to[length] = 0;
            return to + length + 1;
        }
        for (const xmlChar *at = begin; at < end; ++at) {
            if (*at == '&' && end - at >= 5 && std::memcmp(at, "&#38;", 5) == 0) {
                *to++ = '&';
                at += 4;
            } else {
                *to++ = *at;
            }
        }
        *to++ = 0;
        return to;
    }

    xmlChar *attributeValue(const xmlChar *begin, const xmlChar *end)
    {
        size_t length = static_cast<size_t>(end - begin);
        unsigned char *copied = static_cast<unsigned char *>(arena().takeBytes(length + 1));
        copyValue(copied, begin, end);
        return copied;
    }

    // The element's attributes as one packed list (see dxf_tree).
    unsigned char *packAttributes(int attribute_count, const xmlChar **attributes)
    {
        size_t bound = 1;
        for (int i = 0; i < attribute_count; ++i) {
            const xmlChar **a = attributes + 5 * i;
            bound += 3 + sizeof(const xmlChar *) + static_cast<size_t>(a[4] - a[3]);
        }
        unsigned char *list = static_cast<unsigned char *>(arena().takeBytes(bound));
        unsigned char *at = list;
        for (int i = 0; i < attribute_count; ++i) {
            const xmlChar **a = attributes + 5 * i;
            unsigned char *record = at;
            unsigned char code = tree->codeOf(a[0]);
            *at++ = code;
            if (code == dxf_tree::pointer_code) {
                std::memcpy(at, &a[0], sizeof a[0]);
                at += sizeof a[0];
            }
            unsigned char *length = at++;
            at = copyValue(at, a[3], a[4]);
            size_t copied = static_cast<size_t>(at - length) - 2;
            *length = static_cast<unsigned char>(copied < 255 ? copied : 255);
            if (xmlNsPtr ns = a[1] ? findNamespace(a[1]) : nullptr) {
                if (blocks)
                    held_namespaces.emplace_back(record, ns);
                else
                    tree->attribute_namespaces[record] = ns;
                if (target == scratch.get())
                    scratch_records.push_back(record);
            }
        }
        *at++ = 0;
        arena().giveBack(at, list + bound);
        return list;
    }

    static void startElement(void *context, const xmlChar *local_name, const xmlChar *prefix, const xmlChar *uri,
                             int namespace_count, const xmlChar **namespaces, int attribute_count, int,
                             const xmlChar **attributes)
    {
        tree_builder &b = of(context);
        if (b.skipped > 0 ||
            (b.stream && b.stream->entities_only && b.depth == 2 && b.current != b.streamed_section)) {
            ++b.skipped;
            return;
        }
        b.flushText();
        bool entity = b.current && b.current == b.streamed_section;
        if (entity)
            b.target = b.scratch.get();
        xmlNodePtr node = b.arena().make<xmlNode>();
        node->type = XML_ELEMENT_NODE;
        node->name = local_name;  // owned by the parser's dictionary, kept
        node->line = b.line();
        b.append(b.current ? b.current : reinterpret_cast<xmlNodePtr>(b.doc), node);

        b.scope_marks.push_back(b.scope.size());
        xmlNsPtr *last_definition = &node->nsDef;
        for (int i = 0; i < namespace_count; ++i) {
            const xmlChar *ns_prefix = namespaces[2 * i];
            const xmlChar *ns_uri = namespaces[2 * i + 1];
            xmlNsPtr ns = b.arena().make<xmlNs>();
            ns->type = XML_LOCAL_NAMESPACE;
            ns->href = ns_uri ? b.arena().copy(reinterpret_cast<const char *>(ns_uri), xmlStrlen(ns_uri)) : nullptr;
            ns->prefix =
                ns_prefix ? b.arena().copy(reinterpret_cast<const char *>(ns_prefix), xmlStrlen(ns_prefix)) : nullptr;
            ns->context = b.doc;
            *last_definition = ns;
            last_definition = &ns->next;
            b.scope.push_back(ns);
        }
        if (uri)
            node->ns = b.findNamespace(prefix);

        if (b.tree->compact) {
            if (attribute_count > 0)
                node->psvi = b.packAttributes(attribute_count, attributes);
        } else {
            xmlAttrPtr previous = nullptr;
            for (int i = 0; i < attribute_count; ++i) {
                const xmlChar **a = attributes + 5 * i;
                previous = b.tree->addAttributeNode(node, previous, a[0], b.attributeValue(a[3], a[4]),
                                                    a[1] ? b.findNamespace(a[1]) : nullptr);
            }
        }
        b.current = node;
        ++b.depth;
        if (b.stream || b.blocks) {
            if (entity) {
                b.streamed_entity = node;
            } else if (b.depth == 1) {
                b.startRoot(node);
            } else if (b.depth == 2) {
                if (b.stream && b.isSection(node, attribute_count, attributes, "entities"))
                    b.streamed_section = node;
                else if (b.blocks && b.isSection(node, attribute_count, attributes, "blocks"))
                    b.blocks_section = node;
            } else if (b.depth == 3 && b.blocks_section && node->parent == b.blocks_section && b.isDxf(node, "block")) {
                b.open_block = node;
                b.open_block_held = b.held_namespaces.size();
            }
        }
    }

    bool isDxf(xmlNodePtr node, const char *local_name) const
    {
        return dxf_ns && node->ns && node->ns->href && node->name &&
               std::strcmp(reinterpret_cast<const char *>(node->name), local_name) == 0 &&
               xmlStrEqual(node->ns->href, dxf_ns->href);
    }

    void startRoot(xmlNodePtr root)
    {
        for (xmlNsPtr ns = root->nsDef; ns; ns = ns->next)
            if (ns->prefix && ns->href && std::strcmp(reinterpret_cast<const char *>(ns->prefix), "dxf") == 0) {
                dxf_ns = ns;
                break;
            }
        root_is_file = isDxf(root, "file");
    }

    // A dxf:section under the root dxf:file whose attribute name (in no
    // namespace) is that name.
    bool isSection(xmlNodePtr node, int attribute_count, const xmlChar **attributes, const char *name) const
    {
        if (!root_is_file || !isDxf(node, "section"))
            return false;
        size_t length = std::strlen(name);
        for (int i = 0; i < attribute_count; ++i) {
            const xmlChar **a = attributes + 5 * i;
            if (!a[1] && std::strcmp(reinterpret_cast<const char *>(a[0]), "name") == 0)
                return static_cast<size_t>(a[4] - a[3]) == length && std::memcmp(a[3], name, length) == 0;
        }
        return false;
    }

    // The streamed entity is complete: handed over, then released.
    void finishEntity(xmlNodePtr element)
    {
        streamed_entity = nullptr;
        if (stream->entity)
            stream->entity(element);
        // Its place is taken by the next entity, which is another one.
        if (!tree->noticed.empty())
            tree->noticed.erase(element);
        streamed_section->children = streamed_section->last = nullptr;
        for (const unsigned char *record : scratch_records)
            tree->attribute_namespaces.erase(record);
        scratch_records.clear();
        scratch->reset();
        target = &tree->arena;
    }

    static void endElement(void *context, const xmlChar *, const xmlChar *, const xmlChar *)
    {
        tree_builder &b = of(context);
        if (b.skipped > 0) {
            --b.skipped;
            return;
        }
        b.flushText();
        if (!b.scope_marks.empty()) {
            b.scope.resize(b.scope_marks.back());
            b.scope_marks.pop_back();
        }
        xmlNodePtr ended = b.current;
        if (b.current) {
            xmlNodePtr parent = b.current->parent;
            b.current = parent && parent->type == XML_ELEMENT_NODE ? parent : nullptr;
        }
        --b.depth;
        if (ended && ended == b.streamed_entity) {
            b.finishEntity(ended);
        } else if (ended && ended == b.streamed_section) {
            b.streamed_section = nullptr;
        } else if (ended && ended == b.open_block) {
            b.open_block = nullptr;
            if (b.blocks->block)
                b.blocks->block(ended, b.held_namespaces.size() == b.open_block_held);
        } else if (ended && ended == b.blocks_section) {
            b.blocks_section = nullptr;
        }
    }

    static void characters(void *context, const xmlChar *characters, int length)
    {
        tree_builder &b = of(context);
        if (b.current && length > 0 && b.skipped == 0 && b.current != b.streamed_section)
            b.text.append(reinterpret_cast<const char *>(characters), static_cast<size_t>(length));
    }
};

// The SAX2 handler: the parser's own error reporting, entity lookup and
// document type declaration (kept in a document of the parser's own, so
// that an entity the declaration names reads as libxml2's tree reads it:
// declared, never loaded or substituted), our tree building.
xmlSAXHandler tree_handler()
{
    xmlSAXHandler handler;
    xmlSAXVersion(&handler, 2);
    handler.setDocumentLocator = nullptr;
    handler.startDocument = nullptr;
    handler.endDocument = nullptr;
    handler.startElement = nullptr;
    handler.endElement = nullptr;
    handler.reference = nullptr;
    handler.processingInstruction = nullptr;
    handler.comment = nullptr;
    handler.startElementNs = [](void *context, const xmlChar *local_name, const xmlChar *prefix, const xmlChar *uri,
                                int namespace_count, const xmlChar **namespaces, int attribute_count, int defaulted,
                                const xmlChar **attributes) {
        tree_builder::guarded(context, [&] {
            tree_builder::startElement(context, local_name, prefix, uri, namespace_count, namespaces, attribute_count,
                                       defaulted, attributes);
        });
    };
    handler.endElementNs = [](void *context, const xmlChar *local_name, const xmlChar *prefix, const xmlChar *uri) {
        tree_builder::guarded(context, [&] { tree_builder::endElement(context, local_name, prefix, uri); });
    };
    charactersSAXFunc characters = [](void *context, const xmlChar *text, int length) {
        tree_builder::guarded(context, [&] { tree_builder::characters(context, text, length); });
    };
    handler.characters = characters;
    handler.ignorableWhitespace = characters;
    handler.cdataBlock = characters;
    return handler;
}

gzFile open_input(const char *file_name)
{
    if (std::strcmp(file_name, "-") == 0) {
        int fd = dup(STDIN_FILENO);
        if (fd < 0)
            return nullptr;
        gzFile input = gzdopen(fd, "rb");
        if (!input)
            close(fd);
        return input;
    }
    return gzopen(file_name, "rb");
}

}  // namespace

xmlDocPtr dxf_read_tree(const char *file_name, int parser_options, dxf_tree **tree_out, bool compact_attributes,
                        const dxf_tree_stream *stream, const dxf_tree_blocks *blocks)
{
    if (tree_out)
        *tree_out = nullptr;
    if (!file_name || !*file_name || !tree_out)
        return nullptr;
    std::unique_ptr<gzFile_s, int (*)(gzFile)> input(open_input(file_name), gzclose);
    if (!input)
        return nullptr;
    gzbuffer(input.get(), 1 << 18);

    auto owned_tree = std::make_unique<dxf_tree>();
    dxf_tree *tree = owned_tree.get();
    tree->compact = compact_attributes;
    tree->attribute_nodes = !compact_attributes;
    tree_builder builder;
    builder.tree = tree;
    builder.target = &tree->arena;
    if (stream) {
        builder.stream = stream;
        builder.scratch.reset(new node_arena(1u << 20));
    } else if (blocks) {
        builder.blocks = blocks;
    }
    xmlDocPtr doc = tree->arena.make<xmlDoc>();
    doc->type = XML_DOCUMENT_NODE;
    doc->doc = doc;
    doc->version = tree->arena.copy("1.0", 3);
    doc->URL = tree->arena.copy(file_name, std::strlen(file_name));
    doc->standalone = -1;
    doc->charset = XML_CHAR_ENCODING_UTF8;
    doc->properties = XML_DOC_WELLFORMED | XML_DOC_NSVALID;
    doc->_private = tree;
    builder.doc = doc;

    xmlSAXHandler handler = tree_handler();
    std::vector<char> buffer(1 << 18);
    int got = gzread(input.get(), buffer.data(), 4);
    xmlParserCtxtPtr parser =
        got < 0 ? nullptr : xmlCreatePushParserCtxt(&handler, nullptr, buffer.data(), got, file_name);
    bool ok = parser != nullptr;
    if (parser) {
        xmlCtxtUseOptions(parser, parser_options);
        parser->myDoc = xmlNewDoc(BAD_CAST "1.0");  // holds the document type declaration only
        parser->_private = &builder;
        builder.parser = parser;
        while (ok) {
            got = gzread(input.get(), buffer.data(), static_cast<unsigned>(buffer.size()));
            if (got < 0) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
            if (xmlParseChunk(parser, buffer.data(), got, 0) != 0 || !parser->wellFormed)
                ok = false;
        }
        if (ok && (xmlParseChunk(parser, nullptr, 0, 1) != 0 || !parser->wellFormed))
            ok = false;
        ok = ok && !builder.guard.failed();
        if (parser->dict) {
            xmlDictReference(parser->dict);
            tree->dict = parser->dict;
            doc->dict = parser->dict;
        }
        builder.parser = nullptr;
        if (parser->myDoc)
            xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
        xmlFreeParserCtxt(parser);
    }
    input.reset();
    if (builder.blocks) {
        // No block is read any longer once parsed returns: the tree's table
        // may change.
        if (builder.blocks->parsed)
            builder.blocks->parsed();
        for (const auto &held : builder.held_namespaces)
            tree->attribute_namespaces[held.first] = held.second;
    }
    builder.guard.rethrow();
    if (!ok || !xmlDocGetRootElement(doc))
        return nullptr;
    *tree_out = owned_tree.release();
    return doc;
}

void dxf_free_tree(dxf_tree *tree)
{
    delete tree;
}

void dxf_tree_add_attribute_nodes(xmlDocPtr doc)
{
    dxf_tree *tree = tree_of(doc);
    if (!tree || tree->attribute_nodes)
        return;
    tree->attribute_nodes = true;
    // Depth first without recursion: a deep document cannot exhaust the stack.
    xmlNodePtr node = xmlDocGetRootElement(doc);
    while (node) {
        if (node->type == XML_ELEMENT_NODE && node->psvi) {
            xmlAttrPtr previous = nullptr;
            const unsigned char *record = static_cast<const unsigned char *>(node->psvi);
            while (*record) {
                const xmlChar *name, *value;
                const unsigned char *next = tree->readRecord(record, &name, &value);
                previous = tree->addAttributeNode(node, previous, name, value, tree->namespaceOf(record));
                record = next;
            }
        }
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            if (node && node->type != XML_ELEMENT_NODE)
                node = nullptr;
        }
        if (node)
            node = node->next;
    }
}

namespace {

// The names are a few characters: compared here, without a call.
inline bool same_name(const xmlChar *attribute, const char *name)
{
    const unsigned char *a = attribute, *b = reinterpret_cast<const unsigned char *>(name);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

bool dxf_tree_first_notice(xmlNodePtr element)
{
    dxf_tree *tree = element ? tree_of(element->doc) : nullptr;
    return !tree || tree->noticed.insert(element).second;
}

bool dxf_tree_attribute(xmlNodePtr element, const char *name, const char **value)
{
    return dxf_tree_attributes(element, &name, 1, value);
}

bool dxf_tree_attributes(xmlNodePtr element, const char *const *names, int count, const char **values)
{
    if (!element || element->type != XML_ELEMENT_NODE)
        return false;
    dxf_tree *tree = tree_of(element->doc);
    if (!tree || !tree->compact)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = nullptr;
    const unsigned char *record = static_cast<const unsigned char *>(element->psvi);
    if (!record)
        return true;
    // The places of the names not found yet: a name found leaves the list,
    // so that each attribute is compared with those still wanted.
    int waiting_store[8];
    std::vector<int> waiting_heap;
    int *waiting = waiting_store;
    if (count > 8) {
        waiting_heap.resize(static_cast<size_t>(count));
        waiting = waiting_heap.data();
    }
    int missing = 0;
    for (int i = 0; i < count; ++i)
        waiting[missing++] = i;
    while (*record && missing > 0) {
        const xmlChar *attribute, *text;
        const unsigned char *next = tree->readRecord(record, &attribute, &text);
        for (int k = 0; k < missing;) {
            const int i = waiting[k];
            if (!same_name(attribute, names[i]) || tree->namespaceOf(record)) {
                ++k;
                continue;
            }
            values[i] = reinterpret_cast<const char *>(text);
            waiting[k] = waiting[--missing];
        }
        record = next;
    }
    return true;
}
