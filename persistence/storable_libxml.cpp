#include "storable_io.h"
#include "storable_write_faults.h"
#include "read_errors.h"
#include "libxml_guard.h"
#include "gzip_writer.h"
#include "output_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <vector>

size_t storable_max_document_size = static_cast<size_t>(1) << 30;

namespace {

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

const char *C(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

bool is_text(const xmlNode *node)
{
    return node->type == XML_TEXT_NODE;
}

// The value of an attribute node when it is plain text (the usual case), or
// its joined text.  Never expands entities.
std::string attribute_text(const xmlAttr *attribute)
{
    std::string text;
    for (const xmlNode *child = attribute->children; child; child = child->next)
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            text += C(child->content);
    return text;
}

const xmlAttr *find_attribute(const xmlNode *node, const char *name)
{
    for (const xmlAttr *a = node->properties; a; a = a->next)
        if (!a->ns && !strcmp(C(a->name), name))
            return a;
    return nullptr;
}

bool get_attribute(const xmlNode *node, const char *name, std::string &out)
{
    const xmlAttr *a = find_attribute(node, name);
    if (!a)
        return false;
    out = attribute_text(a);
    return true;
}

// All text below an element, text and CDATA nodes only: entity references are
// never expanded, so a hostile document cannot multiply itself here.
void gather_text(const xmlNode *node, std::string &out, int depth)
{
    if (depth > 64)
        return;
    for (const xmlNode *child = node->children; child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            out += C(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            gather_text(child, out, depth + 1);
    }
}

long leading_integer(const std::string &text, bool *overflow = nullptr)
{
    errno = 0;
    long v = strtol(text.c_str(), nullptr, 10);
    if (overflow)
        *overflow = errno == ERANGE || v > INT_MAX || v < INT_MIN;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return v;
}

void append_utf8(std::string &out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Length of a valid UTF-8 sequence at p (0 when invalid) and its code point.
int utf8_sequence(const unsigned char *p, unsigned long &cp)
{
    unsigned char b = p[0];
    int n;
    unsigned long min;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
        min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
        min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Reading a document through zlib: plain and gzip files alike, with an upper
// bound on the text so that a hostile file cannot exhaust memory.
struct gz_source {
    gzFile file;
    size_t total;
    bool too_large;
};

int gz_read(void *context, char *buffer, int len)
{
    gz_source *source = static_cast<gz_source *>(context);
    int n = gzread(source->file, buffer, static_cast<unsigned>(len));
    if (n < 0)
        return -1;
    source->total += static_cast<size_t>(n);
    if (source->total > storable_max_document_size) {
        source->too_large = true;
        return -1;
    }
    return n;
}

int gz_close(void *)
{
    return 0;
}

const int parse_options = XML_PARSE_NONET | XML_PARSE_NOCDATA;

// The parser's own reports, each as one line: where, then what.  Called by
// libxml2 with the read's libxml_guard: noting a reason allocates, and
// what that throws stops the parser and is thrown again once it returned.
void note_parser_error(void *guard, xmlErrorPtr error)
{
    if (!error || error->level == XML_ERR_NONE)
        return;
    static_cast<libxml_guard *>(guard)->run(libxml_error_parser(error), [error] {
        const char *what = error->message ? error->message : "error";
        const char *kind = error->level == XML_ERR_WARNING ? "warning: " : "";
        if (error->file && error->line > 0)
            storable_read_error("%s:%d: %s%s", error->file, error->line, kind, what);
        else if (error->file)
            storable_read_error("%s: %s%s", error->file, kind, what);
        else
            storable_read_error("%s%s", kind, what);
    });
}

// Sends the parser's reports through note_parser_error while it lives.
class parser_errors_noted {
public:
    explicit parser_errors_noted(libxml_guard &guard)
        : handler_(xmlStructuredError), context_(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(&guard, note_parser_error);
    }
    ~parser_errors_noted() { xmlSetStructuredErrorFunc(context_, handler_); }

private:
    xmlStructuredErrorFunc handler_;
    void *context_;
};

}  // namespace

std::string storable_libxml::xmlSafeText(const char *text)
{
    std::string out;
    if (!text)
        return out;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        unsigned char b = *p;
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                append_utf8(out, 0xFFFD);
            else
                out += static_cast<char>(b);
            ++p;
            continue;
        }
        unsigned long cp = 0;
        int n = utf8_sequence(p, cp);
        if (n == 0) {
            // Not UTF-8: the byte is taken as Latin-1, so no text is lost.
            append_utf8(out, b);
            ++p;
            continue;
        }
        if (cp == 0xFFFE || cp == 0xFFFF)
            append_utf8(out, 0xFFFD);
        else
            out.append(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
        p += n;
    }
    return out;
}

storable_libxml::storable_libxml()
    : document(nullptr), current_object_node(nullptr), current_attribute_node(nullptr), compression(6)
{
}

storable_libxml::~storable_libxml()
{
    if (document)
        xmlFreeDoc(document);
    document = nullptr;
}

void storable_libxml::beginWrite()
{
    if (document)
        xmlFreeDoc(document);
    current_object_node = current_attribute_node = nullptr;
    document = xmlNewDoc(X("1.0"));
    xmlNode *root = document ? xmlNewDocNode(document, nullptr, X("storable-file"), nullptr) : nullptr;
    if (!root) {
        fprintf(stderr, "Cannot create XML document\n");
        if (document)
            xmlFreeDoc(document);
        document = nullptr;
        state = STORABLE_IO_FAILED;
        return;
    }
    xmlDocSetRootElement(document, root);
    current_object_node = root;
}

void storable_libxml::beginObject(long id, const char *class_id)
{
    xmlNode *node = current_object_node ? xmlNewChild(current_object_node, nullptr, X("object"), nullptr) : nullptr;
    if (!node) {
        fprintf(stderr, "Cannot create XML object %ld\n", id);
        state = STORABLE_IO_FAILED;
        return;
    }
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", id);
    xmlNewProp(node, X("id"), X(buf));
    xmlNewProp(node, X("class"), X(xmlSafeText(class_id).c_str()));
    current_attribute_node = node;
}

void storable_libxml::writeAttribute(storable_attr *attribute)
{
    const char *type = attribute && attribute->type && *attribute->type ? attribute->type : nullptr;
    xmlNode *node = (type && current_attribute_node)
                        ? xmlNewChild(current_attribute_node, nullptr, X(type), nullptr)
                        : nullptr;
    if (!node) {
        fprintf(stderr, "Cannot create attribute '%s'\n", type ? type : "");
        state = STORABLE_IO_FAILED;
        return;
    }
    xmlNewProp(node, X("name"), X(xmlSafeText(attribute->name).c_str()));
    if (attribute->index >= 0) {
        char buf[32];
        snprintf(buf, sizeof buf, "%d", attribute->index);
        xmlNewProp(node, X("index"), X(buf));
        if (attribute->subindex >= 0) {
            snprintf(buf, sizeof buf, "%d", attribute->subindex);
            xmlNewProp(node, X("subindex"), X(buf));
        }
    }
    const char *value = attribute->value ? attribute->value : "";
    if (!strcmp(type, "pointer")) {
        xmlNewProp(node, X("idref"), X(xmlSafeText(value).c_str()));
        return;
    }
    if (!strcmp(type, "point3d")) {
        double x, y, z;
        if (sscanf(value, "%*c%lf%*c%lf%*c%lf", &x, &y, &z) == 3) {
            xmlNewProp(node, X("x"), X(storable_double_text(x).c_str()));
            xmlNewProp(node, X("y"), X(storable_double_text(y).c_str()));
            if (z != 0)
                xmlNewProp(node, X("z"), X(storable_double_text(z).c_str()));
            return;
        }
        // Not in the coordinate form: kept as text, which reads back the same.
    }
    // The one pass that turns the value text back into the characters the
    // XML serialisation escapes itself.
    std::string text = xmlSafeText(storable_attr_list::unescape(value, false).c_str());
    if (!text.empty())
        xmlAddChild(node, xmlNewDocTextLen(document, X(text.c_str()), static_cast<int>(text.size())));
}

void storable_libxml::endObject()
{
    current_attribute_node = nullptr;
}

void storable_libxml::endWrite()
{
    if (document)
        xmlSetDocCompressMode(document, compression);
    current_object_node = nullptr;
}

std::string storable_libxml::serialize(xmlDoc *doc)
{
    xmlChar *mem = nullptr;
    int size = 0;
    xmlDocDumpMemoryEnc(doc, &mem, &size, "utf-8");
    std::string text;
    if (mem) {
        text.assign(C(mem), static_cast<size_t>(size));
        xmlFree(mem);
    }
    return text;
}

xmlDoc *storable_libxml::parseMemory(const char *text, size_t size, const char *url)
{
    if (size > storable_max_document_size || size > static_cast<size_t>(INT_MAX)) {
        storable_read_error("Document %s too large (%zu bytes)\n", url ? url : "", size);
        return nullptr;
    }
    libxml_guard guard;
    xmlDoc *doc;
    {
        parser_errors_noted noted(guard);
        doc = xmlReadMemory(text, static_cast<int>(size), url, nullptr, parse_options);
    }
    if (guard.failed()) {
        if (doc)
            xmlFreeDoc(doc);
        guard.rethrow();
    }
    return doc;
}

void storable_libxml::openParsedDocument()
{
    current_object_node = current_attribute_node = nullptr;
    if (!document) {
        state = STORABLE_IO_FAILED;
        return;
    }
    xmlNode *root = xmlDocGetRootElement(document);
    if (!root || strcmp(C(root->name), "storable-file")) {
        storable_read_error("Cannot find root element!\n");
        state = STORABLE_IO_FAILED;
        return;
    }
    if (!root->children) {
        storable_read_error("Root element has no children!\n");
        state = STORABLE_IO_FAILED;
        return;
    }
    current_object_node = root->children;
}

void storable_libxml::beginRead()
{
    openParsedDocument();
}

void storable_libxml::readObjectStart()
{
    xmlNode *node = current_object_node;
    while (node && is_text(node))
        node = node->next;
    current_object_node = node;
    if (!node) {
        storable_read_error("Empty object\n");
        state = STORABLE_IO_FAILED;
        return;
    }
    if (node->type != XML_ELEMENT_NODE || strcmp(C(node->name), "object")) {
        storable_read_error("Not an object: '%s'\n", node->name ? C(node->name) : "");
        state = STORABLE_IO_FAILED;
        return;
    }
    std::string text;
    if (!get_attribute(node, "id", text)) {
        storable_read_error("Object without an ID!\n");
        state = STORABLE_IO_FAILED;
        return;
    }
    bool overflow = false;
    long id = leading_integer(text, &overflow);
    // An id outside the int range is marked invalid; the object is skipped.
    current_object_id = overflow ? -1 : static_cast<int>(id);
    if (!get_attribute(node, "class", text)) {
        storable_read_error("Object %ld without a class name!\n", id);
        current_class_id.clear();
        state = STORABLE_IO_FAILED;
        return;
    }
    current_class_id = text;
    current_attribute_node = node->children;
    state = node->children ? STORABLE_IO_IN_OBJECT : STORABLE_IO_OBJECT_DONE;
}

int storable_libxml::readAttribute()
{
    xmlNode *node = current_attribute_node;
    while (node && is_text(node))
        node = node->next;
    current_attribute_node = node;
    if (!node) {
        state = STORABLE_IO_OBJECT_DONE;
        return 0;
    }
    const char *type = node->name ? C(node->name) : "";
    if (!*type || node->type != XML_ELEMENT_NODE) {
        if (node->type != XML_ELEMENT_NODE)
            type = "";
        storable_read_error("Attribute without a type in object %ld !\n", static_cast<long>(current_object_id));
        state = STORABLE_IO_FAILED;
        return 0;
    }
    std::string name, index_text, subindex_text;
    if (!get_attribute(node, "name", name)) {
        storable_read_error("Attribute %s without a name in object %ld !\n", type, static_cast<long>(current_object_id));
        state = STORABLE_IO_FAILED;
        return 0;
    }
    int index = get_attribute(node, "index", index_text) ? static_cast<int>(leading_integer(index_text)) : -1;
    int subindex =
        get_attribute(node, "subindex", subindex_text) ? static_cast<int>(leading_integer(subindex_text)) : -1;

    std::string value;
    bool have_value = true;
    if (!strcmp(type, "pointer")) {
        have_value = get_attribute(node, "idref", value);
    } else if (!strcmp(type, "point3d") && find_attribute(node, "x")) {
        double c[3] = {0, 0, 0};
        const char *names[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            std::string t;
            if (get_attribute(node, names[i], t))
                c[i] = strtod(t.c_str(), nullptr);
        }
        value = "(" + storable_double_text(c[0]) + "," + storable_double_text(c[1]) + "," +
                storable_double_text(c[2]) + ")";
    } else {
        gather_text(node, value, 0);
    }
    if (!have_value) {
        storable_read_error("Attribute %s without a value in object %ld !\n", type, static_cast<long>(current_object_id));
        state = STORABLE_IO_FAILED;
        return 0;
    }
    current_attributes.add(name.c_str(), value.c_str(), type, index, subindex);

    node = node->next;
    while (node && is_text(node))
        node = node->next;
    current_attribute_node = node;
    if (node)
        return 1;
    state = STORABLE_IO_OBJECT_DONE;
    return 0;
}

void storable_libxml::nextObject()
{
    xmlNode *node = current_object_node ? current_object_node->next : nullptr;
    while (node && is_text(node))
        node = node->next;
    current_object_node = node;
    current_attribute_node = nullptr;
    state = STORABLE_IO_OBJECT_DONE;
}

void storable_libxml::endRead()
{
    if (document)
        xmlFreeDoc(document);
    document = nullptr;
    current_object_node = current_attribute_node = nullptr;
}

// ---------------------------------------------------------------- files

namespace {

bool write_all(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Where a document is written: a descriptor (gzip-compressed when gz is
// set) or a stdio stream.  ok falls to false at the first failed write.
struct document_sink {
    int fd = -1;
    gzip_writer *gz = nullptr;
    FILE *stream = nullptr;
    bool ok = true;
    size_t written = 0;  // document bytes handed on so far
};

// A test's fault applies to named files only (not to standard output or a
// caller's stream).
bool fault_at(const document_sink &sink, storable_write_fault::place where)
{
    return !sink.stream && storable_write_fault_injected.where == where;
}

bool sink_write(document_sink *sink, const char *buffer, size_t len)
{
    if (!sink->ok)
        return false;
    if (len == 0)
        return true;
    if (fault_at(*sink, storable_write_fault::after_bytes) && sink->written + len > storable_write_fault_injected.bytes) {
        size_t room = storable_write_fault_injected.bytes > sink->written
                          ? storable_write_fault_injected.bytes - sink->written
                          : 0;
        if (room > 0 && sink->gz)
            sink->gz->write(buffer, room);
        else if (room > 0)
            write_all(sink->fd, buffer, room);
        sink->written += room;
        sink->ok = false;
        errno = ENOSPC;
        return false;
    }
    sink->written += len;
    if (sink->gz)
        sink->ok = sink->gz->write(buffer, len);
    else if (sink->stream)
        sink->ok = fwrite(buffer, 1, len, sink->stream) == len;
    else
        sink->ok = write_all(sink->fd, buffer, len);
    return sink->ok;
}

// The opening of every document as the serialiser writes it, up to the
// first object; and its end.
const char document_start[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>";
const char document_end[] = "</storable-file>\n";

// The reference libxml's serialiser writes for c in a document declared
// UTF-8, or null for c itself: in element content "<", ">", "&" and
// carriage returns; in an attribute value line ends, tabs and quotes too.
const char *reference_for(char c, bool in_attribute)
{
    switch (c) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    case '\n': return in_attribute ? "&#10;" : nullptr;
    case '\t': return in_attribute ? "&#9;" : nullptr;
    case '"': return in_attribute ? "&quot;" : nullptr;
    default: return nullptr;
    }
}

void append_escaped(std::string &out, const char *text, size_t size, bool in_attribute)
{
    const char *end = text + size, *run = text;
    for (; text < end; ++text)
        if (const char *reference = reference_for(*text, in_attribute)) {
            out.append(run, text);
            out += reference;
            run = text + 1;
        }
    out.append(run, end);
}

void append_attribute_text(std::string &out, const char *text, size_t size)
{
    append_escaped(out, text, size, true);
}

void append_attribute_text(std::string &out, const std::string &text)
{
    append_escaped(out, text.data(), text.size(), true);
}

void append_content_text(std::string &out, const std::string &text)
{
    append_escaped(out, text.data(), text.size(), false);
}

// True when text is plain ASCII that needs no XML safety pass.
bool plain_ascii(const char *text)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if (*p >= 0x80 || (*p < 0x20 && *p != '\t' && *p != '\n' && *p != '\r'))
            return false;
    return true;
}

void append_safe_attribute(std::string &out, const char *text)
{
    if (!text)
        return;
    if (plain_ascii(text))
        append_attribute_text(out, text, strlen(text));
    else
        append_attribute_text(out, storable_libxml::xmlSafeText(text));
}

// One coordinate of a point value as this library formats it ("-?D+.DDDDDD",
// at most nine integer digits), which reads back and formats to the same
// text; its length, or 0 for any other text.
size_t coordinate_length(const char *p)
{
    const char *start = p;
    if (*p == '-')
        ++p;
    const char *digits = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    size_t whole = static_cast<size_t>(p - digits);
    if (whole == 0 || whole > 9 || *p != '.')
        return 0;
    ++p;
    for (int i = 0; i < 6; ++i, ++p)
        if (*p < '0' || *p > '9')
            return 0;
    return static_cast<size_t>(p - start);
}

// The coordinates of a "(x,y,z)" value written as the library writes them:
// x="..." y="..." and z="..." unless z is 0.  False when the value is not of
// that exact form (the caller then takes the general way).
struct plain_point {
    const char *x, *y, *z;
    size_t nx, ny, nz;
    bool zero_z;
};

bool read_plain_point(const char *value, plain_point &p)
{
    if (*value != '(')
        return false;
    p.x = value + 1;
    p.nx = coordinate_length(p.x);
    if (!p.nx || p.x[p.nx] != ',')
        return false;
    p.y = p.x + p.nx + 1;
    p.ny = coordinate_length(p.y);
    if (!p.ny || p.y[p.ny] != ',')
        return false;
    p.z = p.y + p.ny + 1;
    p.nz = coordinate_length(p.z);
    if (!p.nz || p.z[p.nz] != ')' || p.z[p.nz + 1] != '\0')
        return false;
    p.zero_z = std::strncmp(p.z, "0.000000", p.nz) == 0 || std::strncmp(p.z, "-0.000000", p.nz) == 0;
    return true;
}

// The point's x="..." y="..." (and z="..." unless z is 0), each piece handed
// to put(text, length).
template <class Put> void put_plain_point(const plain_point &p, Put put)
{
    put(" x=\"", 4);
    put(p.x, p.nx);
    put("\" y=\"", 5);
    put(p.y, p.ny);
    put("\"", 1);
    if (!p.zero_z) {
        put(" z=\"", 4);
        put(p.z, p.nz);
        put("\"", 1);
    }
}

bool append_plain_point(std::string &out, const char *value)
{
    plain_point p;
    if (!read_plain_point(value, p))
        return false;
    put_plain_point(p, [&out](const char *text, size_t length) { out.append(text, length); });
    return true;
}

// The characters an element's text holds as they are, by their code
// (printable ASCII but for & < > and "; the zero ends a text).
struct verbatim_table {
    bool is[256] = {};
    constexpr verbatim_table()
    {
        for (int c = 0x20; c < 0x7f; ++c)
            is[c] = c != '&' && c != '<' && c != '>' && c != '"';
    }
    bool operator[](unsigned char c) const { return is[c]; }
};
constexpr verbatim_table verbatim;

// One attribute's element made on the stack and appended at once: for the
// attributes nearly every document is made of, whose name, type and value
// are characters the document holds as they are.  Overflowing (a long
// value) marks it unusable.
class element_text {
public:
    void add(char c)
    {
        if (size_ < sizeof data_)
            data_[size_++] = c;
        else
            overflow_ = true;
    }
    void add(const char *text, size_t length)
    {
        if (length > sizeof data_ - size_) {
            overflow_ = true;
            return;
        }
        std::memcpy(data_ + size_, text, length);
        size_ += length;
    }
    template <size_t N> void add(const char (&text)[N]) { add(text, N - 1); }
    // Text written as it is (printable ASCII but for & < > and ").
    bool addVerbatim(const char *text)
    {
        const char *end = text;
        for (; verbatim[static_cast<unsigned char>(*end)]; ++end) {
        }
        if (*end)
            return false;
        add(text, static_cast<size_t>(end - text));
        return true;
    }
    void addNumber(long value)
    {
        char buf[24];
        std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
        add(buf, static_cast<size_t>(r.ptr - buf));
    }
    bool usable() const { return !overflow_; }
    const char *data() const { return data_; }
    size_t size() const { return size_; }

private:
    char data_[480];
    size_t size_ = 0;
    bool overflow_ = false;
};

// The element of the attribute as the general way writes it, when all of
// it is such characters; false (nothing made) otherwise.
bool make_plain_element(element_text &e, const storable_attr *attribute, const char *type, bool close_object)
{
    if (close_object)
        e.add('>');
    e.add('<');
    if (!e.addVerbatim(type))
        return false;
    e.add(" name=\"");
    if (!e.addVerbatim(attribute->name ? attribute->name : ""))
        return false;
    e.add('"');
    if (attribute->index >= 0) {
        e.add(" index=\"");
        e.addNumber(attribute->index);
        e.add('"');
        if (attribute->subindex >= 0) {
            e.add(" subindex=\"");
            e.addNumber(attribute->subindex);
            e.add('"');
        }
    }
    const char *value = attribute->value ? attribute->value : "";
    if (type[0] == 'p' && !std::strcmp(type, "pointer")) {
        e.add(" idref=\"");
        if (!e.addVerbatim(value))
            return false;
        e.add("\"/>");
        return e.usable();
    }
    if (type[0] == 'p' && !std::strcmp(type, "point3d")) {
        plain_point p;
        if (!read_plain_point(value, p))
            return false;
        put_plain_point(p, [&e](const char *text, size_t length) { e.add(text, length); });
        e.add("/>");
        return e.usable();
    }
    if (!*value) {
        e.add("/>");
        return e.usable();
    }
    e.add('>');
    if (!e.addVerbatim(value))
        return false;
    e.add("</");
    e.addVerbatim(type);
    e.add('>');
    return e.usable();
}

void append_number(std::string &out, long value)
{
    char buf[24];
    std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr);
}

}  // namespace

storable_write_fault storable_write_fault_injected;

// Where a document being written goes: the sink (for a named file a
// temporary file in the same folder, renamed over the old file only when
// everything was written, so that a failed save never destroys the file
// that was there), and the text not yet handed to it.
struct storable_libxml_file::file_output {
    document_sink sink;
    std::string temp_name;
    std::string target;
    std::string text;
    bool object_open = false;  // an object's start tag is not yet closed
};

namespace {

const size_t flush_size = 1 << 16;

void flush_text(document_sink &sink, std::string &text)
{
    sink_write(&sink, text.data(), text.size());
    text.clear();
}

}  // namespace

storable_libxml_file::storable_libxml_file(const char *name)
    : file_name(name ? name : ""), output_stream(nullptr), output(nullptr), input(nullptr)
{
}

storable_libxml_file::storable_libxml_file(FILE *stream) : output_stream(stream), output(nullptr), input(nullptr)
{
    compression = 0;
}

storable_libxml_file::~storable_libxml_file()
{
    dropOutput();
    try {
        closeInput(false);
    } catch (...) {
        // What the reader kept from a callback has no one to go to now.
    }
}

void storable_libxml_file::dropOutput()
{
    if (!output)
        return;
    delete output->sink.gz;
    if (output->sink.fd >= 0)
        close(output->sink.fd);
    if (!output->temp_name.empty())
        unlink(output->temp_name.c_str());
    delete output;
    output = nullptr;
}

namespace {

// Opens the named output.  A name of standard output (/dev/stdout, or the
// file it was redirected to) is written through standard output itself,
// whatever kind of file it is: replacing that file would lose what it held
// and leave standard output on an unlinked file.  Any other regular file,
// or a name not taken yet, is written through a temporary file beside it
// (beside the file a symbolic link names), renamed over it at the end with
// the old file's mode; any other existing file (a device, a FIFO, a
// terminal) is written in place, never replaced; a folder is refused.  -1
// when the output cannot be opened.
int open_output_file(const std::string &file_name, std::string &target, std::string &temp_name)
{
    if (names_standard_output(file_name.c_str()))
        return standard_output_handle();
    struct stat st;
    if (stat(file_name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return -1;
        return open(file_name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    }
    target = file_name;
    if (char *real = realpath(file_name.c_str(), nullptr)) {
        target = real;
        free(real);
    }
    std::string tmpl = target + ".XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd >= 0) {
        temp_name = buf.data();
        mode_t mask = umask(0);
        umask(mask);
        mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~mask);
        fchmod(fd, mode);
    }
    return fd;
}

}  // namespace

void storable_libxml_file::beginWrite()
{
    dropOutput();
    if (document)
        xmlFreeDoc(document);
    document = nullptr;
    current_object_node = current_attribute_node = nullptr;
    output = new file_output;
    int fd = -1;
    if (output_stream) {
        output->sink.stream = output_stream;
    } else if (file_name == "-") {
        fd = standard_output_handle();
    } else if (!file_name.empty()) {
        fd = open_output_file(file_name, output->target, output->temp_name);
    }
    if (fd >= 0) {
        output->sink.fd = fd;
        if (compression > 0)
            output->sink.gz = new gzip_writer(fd, compression > 9 ? 9 : compression);
    }
    if (!output->sink.stream && output->sink.fd < 0) {
        dropOutput();
        state = STORABLE_IO_FAILED;
        return;
    }
    output->text.reserve(flush_size + 4096);
    output->text.append(document_start, sizeof document_start - 1);
}

void storable_libxml_file::beginObject(long id, const char *class_id)
{
    if (!output) {
        state = STORABLE_IO_FAILED;
        return;
    }
    std::string &out = output->text;
    out += "<object id=\"";
    append_number(out, id);
    out += "\" class=\"";
    append_safe_attribute(out, class_id);
    out += '"';
    output->object_open = true;
}

void storable_libxml_file::writeAttribute(storable_attr *attribute)
{
    const char *type = attribute && attribute->type && *attribute->type ? attribute->type : nullptr;
    if (!type || !output) {
        fprintf(stderr, "Cannot create attribute '%s'\n", type ? type : "");
        state = STORABLE_IO_FAILED;
        return;
    }
    std::string &out = output->text;
    element_text plain;
    if (make_plain_element(plain, attribute, type, output->object_open)) {
        out.append(plain.data(), plain.size());
        output->object_open = false;
        return;
    }
    if (output->object_open) {
        out += '>';
        output->object_open = false;
    }
    out += '<';
    out += type;
    out += " name=\"";
    append_safe_attribute(out, attribute->name);
    out += '"';
    if (attribute->index >= 0) {
        out += " index=\"";
        append_number(out, attribute->index);
        out += '"';
        if (attribute->subindex >= 0) {
            out += " subindex=\"";
            append_number(out, attribute->subindex);
            out += '"';
        }
    }
    const char *value = attribute->value ? attribute->value : "";
    if (!strcmp(type, "pointer")) {
        out += " idref=\"";
        append_safe_attribute(out, value);
        out += "\"/>";
        return;
    }
    if (!strcmp(type, "point3d")) {
        if (append_plain_point(out, value)) {
            out += "/>";
            return;
        }
        double x, y, z;
        if (sscanf(value, "%*c%lf%*c%lf%*c%lf", &x, &y, &z) == 3) {
            out += " x=\"";
            append_attribute_text(out, storable_double_text(x));
            out += "\" y=\"";
            append_attribute_text(out, storable_double_text(y));
            out += '"';
            if (z != 0) {
                out += " z=\"";
                append_attribute_text(out, storable_double_text(z));
                out += '"';
            }
            out += "/>";
            return;
        }
        // Not in the coordinate form: kept as text, which reads back the same.
    }
    if (!std::strchr(value, '&') && plain_ascii(value)) {
        // Nothing to unescape or make safe (numbers, most names).
        if (!*value) {
            out += "/>";
            return;
        }
        out += '>';
        append_escaped(out, value, std::strlen(value), false);
        out += "</";
        out += type;
        out += '>';
        return;
    }
    // The one pass that turns the value text back into the characters the
    // XML serialisation escapes.
    std::string text = xmlSafeText(storable_attr_list::unescape(value, false).c_str());
    if (text.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    append_content_text(out, text);
    out += "</";
    out += type;
    out += '>';
}

void storable_libxml_file::endObject()
{
    storable_libxml::endObject();
    if (!output)
        return;
    std::string &out = output->text;
    if (output->object_open)
        out += "/>";
    else
        out += "</object>";
    output->object_open = false;
    if (out.size() >= flush_size) {
        flush_text(output->sink, out);
        if (!output->sink.ok)
            state = STORABLE_IO_FAILED;
    }
}

void storable_libxml_file::endWrite()
{
    bool ok = output && state != STORABLE_IO_FAILED;
    if (ok) {
        output->text.append(document_end, sizeof document_end - 1);
        flush_text(output->sink, output->text);
        ok = output->sink.ok;
        bool close_fails = fault_at(output->sink, storable_write_fault::on_close);
        if (output->sink.gz) {
            ok = output->sink.gz->finish() && ok;
            delete output->sink.gz;
            output->sink.gz = nullptr;
        }
        if (output->sink.fd >= 0) {
            ok = close(output->sink.fd) == 0 && !close_fails && ok;
            output->sink.fd = -1;
        } else if (output->sink.stream) {
            ok = fflush(output->sink.stream) == 0 && ok;
        }
        if (ok && !output->temp_name.empty()) {
            ok = !fault_at(output->sink, storable_write_fault::on_rename) &&
                 rename(output->temp_name.c_str(), output->target.c_str()) == 0;
            if (ok)
                output->temp_name.clear();
        }
    }
    dropOutput();
    current_object_node = current_attribute_node = nullptr;
    if (!ok)
        state = STORABLE_IO_FAILED;
}

// The document being read: the decompressing source and libxml's reader
// over it, positioned on the object being read.
struct storable_libxml_file::stream_input {
    gzFile gz = nullptr;
    gz_source source = {nullptr, 0, false};
    xmlTextReaderPtr reader = nullptr;
    bool inside_root = false;  // the reader has gone below the root element
    bool root_has_nodes = false;
    libxml_guard guard;  // what the reader's error handler threw
};

namespace {

// Moves the reader to the next node below the root that is not text: 1 on
// one, 0 at the root's end or the document's, -1 on a broken document.
int next_object_node(xmlTextReaderPtr reader, bool first, bool &seen_any)
{
    int ret = first ? xmlTextReaderRead(reader) : xmlTextReaderNext(reader);
    while (ret == 1) {
        int depth = xmlTextReaderDepth(reader);
        int type = xmlTextReaderNodeType(reader);
        if (depth < 1)
            return 0;  // the end of the root
        seen_any = true;
        if (depth == 1 && type != XML_READER_TYPE_TEXT && type != XML_READER_TYPE_WHITESPACE &&
            type != XML_READER_TYPE_SIGNIFICANT_WHITESPACE && type != XML_READER_TYPE_END_ELEMENT)
            return 1;
        ret = xmlTextReaderNext(reader);
    }
    return ret;
}

}  // namespace

void storable_libxml_file::closeInput(bool failed)
{
    if (!input)
        return;
    bool kept = input->guard.failed();
    if (kept) {
        state = STORABLE_IO_FAILED;
    } else if (failed || state == STORABLE_IO_FAILED) {
        int gz_status = Z_OK;
        const char *gz_message = input->gz ? gzerror(input->gz, &gz_status) : nullptr;
        if (gz_status != Z_OK && gz_status != Z_STREAM_END) {
            // zlib names the stream "<fd:N>: " before its message.
            const char *what = gz_message ? gz_message : "broken";
            if (!strncmp(what, "<fd:", 4) && strstr(what, ">: "))
                what = strstr(what, ">: ") + 3;
            storable_read_error("%s: compressed data: %s", file_name.c_str(), what);
        }
        if (input->source.too_large)
            storable_read_error("Document %s is larger than %zu bytes\n", file_name.c_str(),
                                storable_max_document_size);
    }
    if (input->reader)
        xmlFreeTextReader(input->reader);
    if (input->gz)
        gzclose(input->gz);
    libxml_guard guard = std::move(input->guard);
    delete input;
    input = nullptr;
    guard.rethrow();
}

void storable_libxml_file::beginRead()
{
    if (document)
        xmlFreeDoc(document);
    document = nullptr;
    closeInput(false);
    current_object_node = current_attribute_node = nullptr;
    gzFile gz = nullptr;
    if (file_name == "-") {
        int fd = dup(STDIN_FILENO);
        gz = fd >= 0 ? gzdopen(fd, "rb") : nullptr;
        if (!gz && fd >= 0)
            close(fd);
    } else if (!file_name.empty()) {
        int fd = open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
            close(fd);
            fd = -1;
            errno = EISDIR;
        }
        gz = fd >= 0 ? gzdopen(fd, "rb") : nullptr;
        if (!gz && fd >= 0)
            close(fd);
    }
    if (!gz) {
        storable_read_error("I/O error : cannot open file \"%s\": %s\n", file_name.c_str(),
                            strerror(errno ? errno : ENOENT));
        state = STORABLE_IO_FAILED;
        return;
    }
    gzbuffer(gz, 1 << 17);
    input = new stream_input;
    input->gz = gz;
    input->source = {gz, 0, false};
    input->reader = xmlReaderForIO(gz_read, gz_close, &input->source, file_name.c_str(), nullptr, parse_options);
    if (!input->reader) {
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    xmlTextReaderSetStructuredErrorHandler(input->reader, note_parser_error, &input->guard);
    // The root element.
    int ret;
    while ((ret = xmlTextReaderRead(input->reader)) == 1 &&
           xmlTextReaderNodeType(input->reader) != XML_READER_TYPE_ELEMENT) {
    }
    if (ret != 1) {
        if (ret == 0)
            storable_read_error("%s: Document is empty", file_name.c_str());
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    const xmlChar *name = xmlTextReaderConstName(input->reader);
    if (!name || strcmp(C(name), "storable-file")) {
        storable_read_error("Cannot find root element!\n");
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    if (xmlTextReaderIsEmptyElement(input->reader)) {
        storable_read_error("Root element has no children!\n");
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    input->inside_root = false;
}

void storable_libxml_file::readObjectStart()
{
    if (!input) {
        storable_libxml::readObjectStart();
        return;
    }
    bool first = !input->inside_root;
    input->inside_root = true;
    int ret = next_object_node(input->reader, first, input->root_has_nodes);
    if (ret < 0) {
        // A broken document: the parser has said why.
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    if (ret == 0 && first && !input->root_has_nodes) {
        storable_read_error("Root element has no children!\n");
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    current_object_node = ret == 1 ? xmlTextReaderExpand(input->reader) : nullptr;
    if (ret == 1 && !current_object_node) {
        closeInput(true);
        state = STORABLE_IO_FAILED;
        return;
    }
    storable_libxml::readObjectStart();
}

void storable_libxml_file::nextObject()
{
    if (!input) {
        storable_libxml::nextObject();
        return;
    }
    // The reader moves on when the next object is asked for.
    current_object_node = current_attribute_node = nullptr;
    state = STORABLE_IO_OBJECT_DONE;
}

void storable_libxml_file::endRead()
{
    if (input && state != STORABLE_IO_FAILED) {
        // The rest of the document must be sound too, as when it was read
        // whole.
        int ret;
        while ((ret = xmlTextReaderRead(input->reader)) == 1) {
        }
        if (ret < 0)
            state = STORABLE_IO_FAILED;
    }
    closeInput(state == STORABLE_IO_FAILED);
    storable_libxml::endRead();
}
