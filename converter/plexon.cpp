#include "plexon.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <libxml/dict.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlsave.h>

#include "dxfxml_names.h"

namespace plexon {

namespace {

const xmlChar *X(const char *s)
{
    return reinterpret_cast<const xmlChar *>(s);
}

const char *C(const xmlChar *s)
{
    return reinterpret_cast<const char *>(s);
}

// The attribute of that name on the element, or null.
xmlAttrPtr find_attribute(xmlNodePtr element, const char *name)
{
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (std::strcmp(C(a->name), name) == 0)
            return a;
    return nullptr;
}

const char *attribute_text(xmlAttrPtr a)
{
    if (a->children && a->children->type == XML_TEXT_NODE && a->children->content)
        return C(a->children->content);
    return "";
}

bool is_value_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::string lowercase_name(const char *name)
{
    std::string out(name);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void latin1_to_utf8(const char *text, size_t length, std::string &out)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

bool is_xml_utf8(const char *text, size_t length)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    size_t i = 0;
    while (i < length) {
        unsigned char c = s[i];
        if (c < 0x80) {
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++i;
            continue;
        }
        unsigned long cp;
        size_t extra;
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            extra = 3;
        } else {
            return false;
        }
        if (i + extra >= length)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char d = s[i + k];
            if ((d & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += extra + 1;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lines

line_reader::line_reader(FILE *in) : in_(in), buf_(1 << 20) {}

bool line_reader::next_line(const char *&line, size_t &length)
{
    size_t scan = pos_;
    for (;;) {
        const char *start = buf_.data() + pos_;
        const void *nl = scan < end_ ? std::memchr(buf_.data() + scan, '\n', end_ - scan) : nullptr;
        if (nl) {
            const char *e = static_cast<const char *>(nl);
            line = start;
            length = static_cast<size_t>(e - start);
            pos_ = static_cast<size_t>(e - buf_.data()) + 1;
            return true;
        }
        if (at_eof_) {
            if (pos_ >= end_)
                return false;
            line = start;
            length = end_ - pos_;
            pos_ = end_;
            return true;
        }
        // No line end in what is buffered: keep the partial line at the
        // front, make room (a long line makes the buffer grow) and read on.
        size_t kept = end_ - pos_;
        if (pos_ > 0) {
            std::memmove(buf_.data(), buf_.data() + pos_, kept);
            pos_ = 0;
            end_ = kept;
        }
        if (end_ == buf_.size())
            buf_.resize(buf_.size() * 2);
        scan = end_;
        size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, in_);
        if (got == 0)
            at_eof_ = true;
        end_ += got;
    }
}

// ---------------------------------------------------------------------------
// Groups

converter::converter(FILE *in, bool force_utf8, FILE *warnings)
    : reader_(in), force_utf8_(force_utf8), warnings_(warnings),
      encoding_(force_utf8 ? input_encoding::utf8 : input_encoding::undecided)
{
}

converter::~converter()
{
    if (doc_)
        xmlFreeDoc(doc_);
}

bool converter::read_raw_group()
{
    group_.code = -1;
    const char *line;
    size_t length;
    if (!reader_.next_line(line, length))
        return false;
    if (encoding_ == input_encoding::undecided) {
        if (length >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
            static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF) {
            encoding_ = input_encoding::utf8;
            line += 3;
            length -= 3;
        } else {
            encoding_ = input_encoding::latin1;
        }
    }

    // The code, read as "%d" reads it: blanks, a sign, digits; the rest of
    // the line does not matter.
    size_t i = 0;
    while (i < length && (is_value_blank(static_cast<unsigned char>(line[i]))))
        ++i;
    bool negative = false;
    if (i < length && (line[i] == '-' || line[i] == '+')) {
        negative = line[i] == '-';
        ++i;
    }
    if (i >= length || line[i] < '0' || line[i] > '9')
        return false;
    long long code = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
        if (code <= INT_MAX)
            code = code * 10 + (line[i] - '0');
    if (negative)
        code = -code;
    if (code > INT_MAX)
        code = INT_MAX;
    if (code < INT_MIN)
        code = INT_MIN;

    if (!reader_.next_line(line, length))
        return false;
    group_.code = static_cast<int>(code);

    // The value: leading white space skipped, cut at its first control
    // character (the line end included); trailing blanks stay.
    i = 0;
    while (i < length && is_value_blank(static_cast<unsigned char>(line[i])))
        ++i;
    size_t e = i;
    while (e < length) {
        unsigned char c = static_cast<unsigned char>(line[e]);
        if (c < 0x20 || c == 0x7F)
            break;
        ++e;
    }
    const char *value = line + i;
    size_t n = e - i;

    // Latin-1 input is converted.  A value of UTF-8 input that is not valid
    // UTF-8 (a drawing that claims UTF-8 but holds single-byte text) is taken
    // as Latin-1 too, so the document always stays readable.
    bool convert = n > 0 && (encoding_ == input_encoding::latin1 || !is_xml_utf8(value, n));
    if (convert) {
        group_.value.clear();
        latin1_to_utf8(value, n, group_.value);
    } else {
        group_.value.assign(value, n);
    }
    return true;
}

bool converter::read_group()
{
    bool skipping = false;
    while (read_raw_group()) {
        if (group_.code == 102)
            skipping = !skipping;
        if (!skipping)
            return true;
    }
    return false;
}

bool converter::is_zero(const char *keyword) const
{
    return group_.code == 0 && same_keyword(group_.value.c_str(), keyword);
}

// ---------------------------------------------------------------------------
// Elements and attributes

xmlNodePtr converter::new_element(xmlNodePtr parent, const char *name)
{
    xmlNodePtr node = xmlNewDocNode(doc_, dxf_namespace_, X(name), nullptr);
    xmlAddChild(parent, node);
    return node;
}

xmlNodePtr converter::new_typed_element(xmlNodePtr parent, const std::string &type)
{
    return new_element(parent, dxfxml::dxfxml_element_name(type.data(), type.size()).c_str());
}

void converter::set_attribute_from_table(xmlNodePtr element, const attr_row *row)
{
    const char *value = group_.value.c_str();
    xmlAttrPtr a = find_attribute(element, row->name);
    if (!a) {
        xmlNewProp(element, X(row->name), X(value));
        if (row->type && !find_attribute(element, "type"))
            xmlNewProp(element, X("type"), X(row->type));
        return;
    }
    const char *old = attribute_text(a);
    if (group_.code == 5 || group_.code == 100) {
        std::string joined(old);
        joined += ", ";
        joined += group_.value;
        xmlSetProp(element, X(row->name), X(joined.c_str()));
        return;
    }
    if (std::strcmp(old, value) == 0)
        return;
    if (warnings_)
        std::fprintf(warnings_, "Duplicate '%s' on '%s' values = '%s' was '%s'\n", row->name,
                     C(element->name), value, old);
    xmlSetProp(element, X(row->name), X(value));
}

void converter::set_group_attribute(xmlNodePtr element, const attr_table *table)
{
    const attr_row *row = table ? table->find(group_.code) : nullptr;
    if (!row)
        row = common_table.find(group_.code);
    if (row) {
        set_attribute_from_table(element, row);
        return;
    }
    std::string name = "undef-value-" + std::to_string(group_.code);
    xmlAttrPtr a = find_attribute(element, name.c_str());
    if (!a) {
        xmlNewProp(element, X(name.c_str()), X(group_.value.c_str()));
        return;
    }
    // Extended data can run to thousands of groups: add to the text in place.
    if (a->children && a->children->type == XML_TEXT_NODE && !a->children->next) {
        xmlNodeAddContentLen(a->children, X(", "), 2);
        xmlNodeAddContentLen(a->children, X(group_.value.data()), static_cast<int>(group_.value.size()));
    } else {
        std::string joined(attribute_text(a));
        joined += ", ";
        joined += group_.value;
        xmlSetProp(element, X(name.c_str()), X(joined.c_str()));
    }
}

// A drawing of AutoCAD 2007 (AC1021) or later is written in UTF-8: from its
// $ACADVER on, values are no longer converted from Latin-1.
void converter::check_drawing_version(xmlNodePtr variable)
{
    if (force_utf8_ || encoding_ != input_encoding::latin1 || group_.code != 1)
        return;
    xmlChar *name = xmlGetProp(variable, X("name"));
    bool acadver = name && same_keyword(C(name), "$ACADVER");
    xmlFree(name);
    if (!acadver)
        return;
    const char *v = group_.value.c_str();
    if ((v[0] != 'A' && v[0] != 'a') || (v[1] != 'C' && v[1] != 'c') || v[2] < '0' || v[2] > '9')
        return;
    long version = std::strtol(v + 2, nullptr, 10);
    if (version >= 1021)
        encoding_ = input_encoding::utf8;
}

// ---------------------------------------------------------------------------
// Sections

xmlDocPtr converter::convert_dxf()
{
    doc_ = xmlNewDoc(X("1.0"));
    doc_->dict = xmlDictCreate();
    xmlNodePtr root = xmlNewDocNode(doc_, nullptr, X("file"), nullptr);
    xmlDocSetRootElement(doc_, root);
    dxf_namespace_ = xmlNewNs(root, X(dxfxml::dxfxml_namespace_uri), X(dxfxml::dxfxml_prefix));
    xmlSetNs(root, dxf_namespace_);
    std::string comment = std::string(" DXF-XML document written by plexon ") + plexon_version + " ";
    xmlAddChild(root, xmlNewDocComment(doc_, X(comment.c_str())));

    xmlNodePtr section = nullptr;
    while (read_group()) {
        if (is_zero("EOF"))
            break;
        if (!section) {
            if (is_zero("SECTION"))
                section = new_element(root, "section");
            continue;
        }
        if (group_.code != 2)
            continue;
        std::string name = lowercase_name(group_.value.c_str());
        xmlNewProp(section, X("name"), X(name.c_str()));
        stop how;
        if (name == "header")
            how = parse_header_section(section);
        else if (name == "classes")
            how = parse_classes_section(section);
        else if (name == "tables")
            how = parse_tables_section(section);
        else if (name == "blocks")
            how = parse_blocks_section(section);
        else if (name == "entities")
            how = parse_entities(section, nullptr);
        else
            how = parse_generic_section(section);
        section = nullptr;
        if (how == stop::eof || how == stop::end_of_input)
            break;
    }
    xmlDocPtr doc = doc_;
    doc_ = nullptr;
    return doc;
}

converter::stop converter::parse_header_section(xmlNodePtr section)
{
    xmlNodePtr variable = nullptr;
    while (read_group()) {
        if (is_zero("ENDSEC"))
            return stop::endsec;
        if (group_.code == 9) {
            variable = new_element(section, "variable");
            xmlNewProp(variable, X("name"), X(group_.value.c_str()));
            continue;
        }
        if (!variable)
            continue;
        set_group_attribute(variable, &header_table);
        check_drawing_version(variable);
    }
    return stop::end_of_input;
}

converter::stop converter::parse_classes_section(xmlNodePtr section)
{
    xmlNodePtr cls = nullptr;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC"))
                return stop::endsec;
            if (is_zero("EOF"))
                return stop::eof;
            if (is_zero("CLASS"))
                cls = new_element(section, "class");
            continue;
        }
        if (cls)
            set_group_attribute(cls, &class_table);
    }
    return stop::end_of_input;
}

converter::stop converter::parse_tables_section(xmlNodePtr section)
{
    xmlNodePtr table = nullptr;  // a table still waiting for its name
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC"))
                return stop::endsec;
            if (is_zero("EOF"))
                return stop::eof;
            if (is_zero("TABLE"))
                table = new_element(section, "table");
            continue;
        }
        if (!table)
            continue;  // a name with no table open, or groups after ENDTAB
        if (group_.code != 2) {
            set_group_attribute(section, &table_header_table);
            continue;
        }
        xmlNewProp(table, X("name"), X(lowercase_name(group_.value.c_str()).c_str()));
        stop how = parse_table_entries(table);
        table = nullptr;
        if (how == stop::eof || how == stop::end_of_input)
            return how;
    }
    return stop::end_of_input;
}

converter::stop converter::parse_table_entries(xmlNodePtr table)
{
    xmlNodePtr entry = nullptr;
    const attr_table *entry_table = nullptr;
    bool dimstyle = false, ltype = false;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDTAB"))
                return stop::endtab;
            if (is_zero("EOF"))
                return stop::eof;
            entry = new_typed_element(table, group_.value);
            entry_table = entry_attribute_table(group_.value.c_str());
            dimstyle = same_keyword(group_.value.c_str(), "DIMSTYLE");
            ltype = same_keyword(group_.value.c_str(), "LTYPE");
            continue;
        }
        if (!entry)
            continue;  // the table's own handle, owner, subclass and count
        if (dimstyle) {
            if (const char *variable_name = dimstyle_variable_name(group_.code)) {
                xmlNodePtr variable = new_element(entry, "variable");
                xmlNewProp(variable, X("name"), X(variable_name));
                xmlNewProp(variable, X("value"), X(group_.value.c_str()));
                continue;
            }
        } else if (ltype && group_.code == 49) {
            xmlNodePtr element = new_element(entry, "element");
            xmlNewProp(element, X("value"), X(group_.value.c_str()));
            continue;
        }
        set_group_attribute(entry, entry_table);
    }
    return stop::end_of_input;
}

converter::stop converter::parse_blocks_section(xmlNodePtr section)
{
    // What the groups after a 0-group belong to.
    enum class state { none, block, after_endblk } where = state::none;
    xmlNodePtr block = nullptr;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC"))
                return stop::endsec;
            if (is_zero("EOF"))
                return stop::eof;
            if (is_zero("BLOCK")) {
                block = new_element(section, "block");
                where = state::block;
                continue;
            }
            if (is_zero("ENDBLK") || where != state::block) {
                // A block without entities is closed; entities outside a
                // block are dropped with their groups.
                where = state::none;
                continue;
            }
            std::string first = group_.value;
            stop how = parse_entities(block, first.c_str());
            if (how != stop::endblk)
                return how;
            where = state::after_endblk;  // the ENDBLK record's groups
            continue;
        }
        if (where != state::none)
            set_group_attribute(block, &block_table);
    }
    return stop::end_of_input;
}

converter::stop converter::parse_entities(xmlNodePtr parent, const char *first_type)
{
    xmlNodePtr entity = nullptr;
    const attr_table *table = nullptr;
    xmlNodePtr vertex = nullptr;          // opened by 0/VERTEX
    enum class kind { plain, counted, spline } what = kind::plain;
    int count_code = 0;
    enum class counting { before, counting, done } count_state = counting::before;
    long long remaining = 0;
    xmlNodePtr counted_vertex = nullptr;  // the newest counted vertex
    xmlNodePtr control = nullptr, fit = nullptr;

    auto open_entity = [&](const std::string &type) {
        entity = new_typed_element(parent, type);
        table = entity_attribute_table(type.c_str());
        vertex = nullptr;
        counted_vertex = nullptr;
        control = fit = nullptr;
        count_state = counting::before;
        remaining = 0;
        what = kind::plain;
        if (same_keyword(type.c_str(), "LWPOLYLINE")) {
            what = kind::counted;
            count_code = 90;
        } else if (same_keyword(type.c_str(), "LEADER")) {
            what = kind::counted;
            count_code = 76;
        } else if (same_keyword(type.c_str(), "SPLINE")) {
            what = kind::spline;
        }
    };

    if (first_type)
        open_entity(first_type);

    while (read_group()) {
        const int code = group_.code;
        if (code == 0) {
            if (is_zero("ENDSEC"))
                return stop::endsec;
            if (is_zero("ENDBLK"))
                return stop::endblk;
            if (is_zero("EOF"))
                return stop::eof;
            if (entity && is_zero("VERTEX")) {
                vertex = new_element(entity, "vertex");
                continue;
            }
            if (entity && is_zero("SEQEND")) {
                vertex = nullptr;
                continue;
            }
            open_entity(group_.value);
            continue;
        }
        if (!entity)
            continue;
        if (vertex) {
            set_group_attribute(vertex, &vertex_table);
            continue;
        }
        if (what == kind::counted) {
            if (count_state == counting::before && code == count_code) {
                set_group_attribute(entity, table);
                remaining = std::strtoll(group_.value.c_str(), nullptr, 10);
                count_state = counting::counting;
                continue;
            }
            if (count_state == counting::counting) {
                if (code == 10 && remaining > 0) {
                    counted_vertex = new_element(entity, "vertex");
                    --remaining;
                    set_group_attribute(counted_vertex, &vertex_table);
                    continue;
                }
                if (remaining > 0) {
                    if (counted_vertex)
                        set_group_attribute(counted_vertex, &vertex_table);
                    else
                        set_group_attribute(entity, table);
                    continue;
                }
                if ((code == 10 || code == 20 || code == 30) && counted_vertex) {
                    set_group_attribute(counted_vertex, &vertex_table);
                    continue;
                }
                count_state = counting::done;
            }
            set_group_attribute(entity, table);
            continue;
        }
        if (what == kind::spline) {
            switch (code) {
            case 10:
                control = new_element(entity, "control");
                fit = nullptr;
                set_group_attribute(control, &control_table);
                continue;
            case 20:
            case 30:
                if (!control)
                    control = new_element(entity, "control");
                set_group_attribute(control, &control_table);
                continue;
            case 11:
                fit = new_element(entity, "fit");
                control = nullptr;
                set_group_attribute(fit, &fit_table);
                continue;
            case 21:
            case 31:
                if (!fit)
                    fit = new_element(entity, "fit");
                set_group_attribute(fit, &fit_table);
                continue;
            case 40: {
                xmlNodePtr knot = new_element(entity, "knot");
                xmlNewProp(knot, X("value"), X(group_.value.c_str()));
                control = fit = nullptr;
                continue;
            }
            case 41:
                if (control)
                    set_group_attribute(control, &control_table);
                else if (fit)
                    set_group_attribute(fit, &fit_table);
                continue;
            default:
                break;
            }
        }
        set_group_attribute(entity, table);
    }
    return stop::end_of_input;
}

converter::stop converter::parse_generic_section(xmlNodePtr section)
{
    while (read_group()) {
        if (is_zero("ENDSEC"))
            return stop::endsec;
        xmlNodePtr g = new_element(section, "group");
        xmlNewProp(g, X("type"), X(std::to_string(group_.code).c_str()));
        xmlNewProp(g, X("value"), X(group_.value.c_str()));
    }
    return stop::end_of_input;
}

// ---------------------------------------------------------------------------
// Saving

namespace {

struct output_sink {
    FILE *file = nullptr;
    bool failed = false;
};

int write_output(void *context, const char *buffer, int length)
{
    output_sink *sink = static_cast<output_sink *>(context);
    if (length > 0 && std::fwrite(buffer, 1, static_cast<size_t>(length), sink->file) != static_cast<size_t>(length)) {
        sink->failed = true;
        return -1;
    }
    return length;
}

int close_output(void *context)
{
    output_sink *sink = static_cast<output_sink *>(context);
    if (std::fflush(sink->file) != 0 || std::ferror(sink->file))
        sink->failed = true;
    if (sink->file != stdout && std::fclose(sink->file) != 0)
        sink->failed = true;
    sink->file = nullptr;
    return sink->failed ? -1 : 0;
}

}  // namespace

bool save_document(xmlDocPtr doc, const std::string &output_name)
{
    xmlSetDocCompressMode(doc, 0);
    output_sink sink;
    sink.file = output_name == "-" ? stdout : std::fopen(output_name.c_str(), "wb");
    if (!sink.file) {
        xmlFreeDoc(doc);
        return false;
    }
    xmlOutputBufferPtr out = xmlOutputBufferCreateIO(write_output, close_output, &sink, nullptr);
    if (!out) {
        close_output(&sink);
        xmlFreeDoc(doc);
        return false;
    }
    int written = xmlSaveFormatFileTo(out, doc, "utf-8", 0);  // closes `out`
    xmlFreeDoc(doc);
    return written >= 0 && !sink.failed;
}

}  // namespace plexon
