/*
 * Turns the stream of DXF groups into a DXF-XML document in a single pass. convert() finds each
 * section and hands it to a parser by its name; the parsers pull groups from read_group() and turn
 * most of them into attributes through put_group(). An element whose attributes are known before
 * its children is streamed with begin(), content() and end(), in that order. One that may still
 * gain attributes after its children is held back and written by close_held(). The first error
 * sets failed_, after which reads return false, so each parser's loop ends as if the input had run
 * out. group_, tag_ and scratch_ are shared by these methods and overwritten constantly.
 */
#include "plexon.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "dxfxml_names.h"

namespace plexon {

namespace {

// Held-back content stays in memory up to this size.
constexpr size_t held_memory = 4 << 20;

// The same six characters in any locale, unlike isspace(), so bytes from 0x80 up are never taken
// for blanks.
bool is_value_blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

// Only A to Z change, so the bytes of a multi-byte UTF-8 character, which are all 0x80 or more,
// pass through untouched.
std::string lowercase_name(const char *name)
{
    std::string out(name);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

converter::held::held(const std::string &folder) : body(held_memory, folder) {}

converter::converter(FILE *in, const converter_options &options)
    : reader_(in), options_(options), tables_(options.temp_folder), block_(options.temp_folder),
      entry_(options.temp_folder), entity_(options.temp_folder)
{
    // A forced UTF-8 mode is final. The code page mode is a starting guess that a byte-order mark
    // or a header variable may still replace.
    decoder_.set_mode(options.force_utf8 ? text_decoder::mode::utf8 : text_decoder::mode::codepage);
}

void converter::fail(const std::string &message)
{
    // The first message is kept, because later failures tend to follow from it. The flag is never
    // cleared: a converter serves one drawing.
    if (!failed_) {
        failed_ = true;
        error_ = message;
    }
}

// ---------------------------------------------------------------------------
// Groups

bool converter::read_raw_group()
{
    // Reset first, so that after a failed read is_zero() cannot match a group left over from the
    // previous call.
    group_.code = -1;
    if (failed_)
        return false;
    const char *line;
    size_t length;
    line_reader::result got = reader_.next_line(line, length);
    if (got == line_reader::result::too_long) {
        fail("Error: line " + std::to_string(reader_.line_number()) + " of the input file is longer than " +
             std::to_string(max_line_length) + " bytes !\n");
        return false;
    }
    if (got == line_reader::result::end)
        return false;
    if (first_line_) {
        first_line_ = false;
        // Only the start of the first line can hold a byte-order mark. Leaving the code page mode
        // here also makes check_header_variable() ignore both variables later.
        if (length >= 3 && static_cast<unsigned char>(line[0]) == 0xEF &&
            static_cast<unsigned char>(line[1]) == 0xBB && static_cast<unsigned char>(line[2]) == 0xBF) {
            // A byte-order mark: UTF-8, and the mark is no part of the code.
            decoder_.set_mode(text_decoder::mode::utf8);
            line += 3;
            length -= 3;
        } else if (length >= 18 && std::memcmp(line, "AutoCAD Binary DXF", 18) == 0) {
            // Only noted, not an error yet. The line starts with a letter, so the code test below
            // ends the input, and convert() uses the flag to choose its message.
            binary_ = true;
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
    // A line without a number where a code belongs ends the input quietly. Sections read up to
    // here are still written and the conversion can succeed.
    if (i >= length || line[i] < '0' || line[i] > '9')
        return false;
    long long code = 0;
    // Once past INT_MAX the number stops growing while its remaining digits are still consumed.
    // The largest it can reach is 21474836479, which fits a long long, so there is no overflow
    // before the clamp below.
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
        if (code <= INT_MAX)
            code = code * 10 + (line[i] - '0');
    if (negative)
        code = -code;
    if (code > INT_MAX)
        code = INT_MAX;
    if (code < INT_MIN)
        code = INT_MIN;

    got = reader_.next_line(line, length);
    if (got == line_reader::result::too_long) {
        fail("Error: line " + std::to_string(reader_.line_number()) + " of the input file is longer than " +
             std::to_string(max_line_length) + " bytes !\n");
        return false;
    }
    // A code with no value line after it is dropped. group_.code is set only below, so callers
    // never see half a group.
    if (got == line_reader::result::end)
        return false;
    group_.code = static_cast<int>(code);

    // The value: leading white space skipped, cut at its first control
    // character; trailing blanks stay.
    i = 0;
    // For example, two blanks, "A B", a tab and "C" give "A B". A carriage return at the end of
    // the line is a control character too, so it does not reach the value.
    while (i < length && is_value_blank(static_cast<unsigned char>(line[i])))
        ++i;
    size_t e = i;
    while (e < length) {
        unsigned char c = static_cast<unsigned char>(line[e]);
        if (c < 0x20 || c == 0x7F)
            break;
        ++e;
    }
    decoder_.decode(line + i, e - i, group_.value);
    return true;
}

bool converter::read_group()
{
    // Code 102 opens and closes an application-defined list, and every group between the two is
    // dropped, 0-groups included. The pairing goes by count alone, without looking at the value.
    // The closing 102 group ends the skipping and is itself returned.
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
    // Both parts matter: a text value "EOF" under code 1 is no marker. Keywords match in any case.
    return group_.code == 0 && same_keyword(group_.value.c_str(), keyword);
}

// ---------------------------------------------------------------------------
// Writing

void converter::write_element(spool &sink, const char *name, const attribute_list &attributes, spool *body)
{
    if (failed_)
        return;
    // The start tag is built completely before the sink is touched, so a value that is too long
    // leaves no partial tag behind.
    tag_.clear();
    const attribute *too_long = nullptr;
    if (!write_start_tag(tag_, name, attributes, &too_long)) {
        fail("Error: the value of '" + too_long->name + "' on '" + name + "' is too long for the document !\n");
        return;
    }
    if (!body || body->empty()) {
        tag_ += "/>";
        sink.append(tag_);
        return;
    }
    tag_ += '>';
    sink.append(tag_);
    // The held elements are used again and again, and opening one clears its attributes but not
    // its body. The next element therefore relies on this drain leaving the body empty.
    body->drain_into(sink);
    sink.append("</dxf:", 6);
    sink.append(name, std::strlen(name));
    sink.append('>');
}

void converter::close_held(held &e, spool &sink)
{
    // The start tag is written only now, which is why attributes could be added up to this call,
    // even after children went into the body. A second call does nothing.
    if (!e.open)
        return;
    e.open = false;
    write_element(sink, e.name.c_str(), e.attributes, &e.body);
}

void converter::begin(streamed &e, spool &sink, const char *name, const attribute_list &attributes)
{
    // Set before the failure test, because callers go on to content() and end() even after a
    // failure and content() needs a sink to return. The name is kept as a pointer and must outlive
    // end().
    e.sink = &sink;
    e.name = name;
    e.children = false;
    if (failed_)
        return;
    const attribute *too_long = nullptr;
    tag_.clear();
    if (!write_start_tag(tag_, name, attributes, &too_long)) {
        fail("Error: the value of '" + too_long->name + "' on '" + name + "' is too long for the document !\n");
        return;
    }
    // The tag is left without its closing bracket. content() adds it before the first child; if
    // none comes, end() turns the tag into an empty element.
    sink.append(tag_);
}

spool &converter::content(streamed &e)
{
    // The sink returned is meant for writing a child at once: asking for it already commits the
    // element to a separate end tag.
    if (!e.children) {
        e.children = true;
        e.sink->append('>');
    }
    return *e.sink;
}

void converter::end(streamed &e)
{
    if (!e.sink)
        return;
    if (e.children) {
        e.sink->append("</dxf:", 6);
        e.sink->append(e.name, std::strlen(e.name));
        e.sink->append('>');
    } else {
        e.sink->append("/>", 2);
    }
    e.sink = nullptr;
}

// A value that has grown past what a reader takes ends the conversion at
// once, before it can take up memory.
void converter::check_length(const attribute &a, const char *element_name)
{
    // This measures one value alone. The start tag as a whole is judged in write_start_tag(),
    // whose refusal also ends the conversion.
    if (a.value.size() > max_start_tag_length)
        fail("Error: the value of '" + a.name + "' on '" + element_name + "' at line " +
             std::to_string(reader_.line_number()) + " is too long for the document !\n");
}

void converter::put_group(attribute_list &attributes, const char *element_name, const attr_table *table)
{
    const std::string &value = group_.value;
    // The element's own table comes first, so it can give a code another meaning than the common
    // table does. A null table means that only the common one applies.
    const attr_row *row = table ? table->find(group_.code) : nullptr;
    if (!row)
        row = common_table.find(group_.code);
    if (row) {
        attribute *a = attributes.find(row->name);
        if (!a) {
            attribute &made = attributes.add(row->name, value);
            check_length(made, element_name);
            // The first typed attribute decides the element's "type"; later groups with another
            // type leave it alone.
            if (row->type && !attributes.find("type"))
                attributes.add("type", row->type, std::strlen(row->type));
            return;
        }
        // Two groups of code 5 with values "1F" and "20" give "1F, 20". With other codes in the
        // tables a repeated value replaces the earlier one, with a warning if they differ.
        if (group_.code == 5 || group_.code == 100) {
            // Handles and subclass markers accumulate.
            a->value.append(", ", 2);
            a->value += value;
            check_length(*a, element_name);
            return;
        }
        if (a->value == value)
            return;
        if (options_.warnings)
            std::fprintf(options_.warnings, "Duplicate '%s' on '%s' values = '%s' was '%s'\n", row->name,
                         element_name, value.c_str(), a->value.c_str());
        a->value = value;
        return;
    }
    // A code in neither table keeps its number in the name: 1100, which is past max_code, gives
    // "undef-value-1100". The longest name, for INT_MIN, takes 23 characters and the ending null,
    // so 32 bytes are enough.
    char name[32];
    std::snprintf(name, sizeof name, "undef-value-%d", group_.code);
    attribute *a = attributes.find(name);
    if (!a) {
        check_length(attributes.add(name, value), element_name);
        return;
    }
    // Extended data can run to millions of groups: appended in place.
    a->value.append(", ", 2);
    a->value += value;
    check_length(*a, element_name);
}

// $ACADVER of AutoCAD 2007 (AC1021) or later: the drawing is in UTF-8 from
// there on.  $DWGCODEPAGE of an older drawing: its text is in that code page.
void converter::check_header_variable()
{
    // The change goes one way. Once the text is UTF-8, a later $DWGCODEPAGE has no effect, while a
    // $DWGCODEPAGE that came first is still overruled by a new enough $ACADVER.
    if (options_.force_utf8 || decoder_.current_mode() != text_decoder::mode::codepage)
        return;
    if (group_.code == 3 && same_keyword(variable_name_.c_str(), "$DWGCODEPAGE")) {
        decoder_.set_codepage(group_.value);
        return;
    }
    if (group_.code != 1 || !same_keyword(variable_name_.c_str(), "$ACADVER"))
        return;
    const char *v = group_.value.c_str();
    // The tests run left to right and stop at the ending null, so a short value is never read past
    // its end. "AC1021" gives 1021 and switches to UTF-8; "AC1015" gives 1015 and stays with the
    // code page.
    if ((v[0] != 'A' && v[0] != 'a') || (v[1] != 'C' && v[1] != 'c') || v[2] < '0' || v[2] > '9')
        return;
    long version = std::strtol(v + 2, nullptr, 10);
    if (version >= 1021)
        decoder_.set_mode(text_decoder::mode::utf8);
}

const converter::entity_type &converter::type_of(const std::string &type)
{
    // The key is the type exactly as spelled, so "Line" and "LINE" get separate entries with equal
    // contents.
    auto it = types_.find(type);
    if (it != types_.end())
        return it->second;
    // Clearing ends the life of references returned by earlier calls. Callers must copy what they
    // need before the next call, as open_entity does.
    if (types_.size() > 4096)
        types_.clear();  // only junk has that many types
    entity_type t;
    t.element = dxfxml::dxfxml_element_name(type.data(), type.size());
    t.table = entity_attribute_table(type.c_str());
    // These types carry their vertices inline, after a group that tells how many there are: code
    // 90 here, code 76 for LEADER. parse_entities() needs that count to tell vertex groups from
    // those of the entity.
    if (same_keyword(type.c_str(), "LWPOLYLINE")) {
        t.what = kind::counted;
        t.count_code = 90;
    } else if (same_keyword(type.c_str(), "LEADER")) {
        t.what = kind::counted;
        t.count_code = 76;
    } else if (same_keyword(type.c_str(), "SPLINE")) {
        t.what = kind::spline;
    }
    return types_.emplace(type, std::move(t)).first->second;
}

// ---------------------------------------------------------------------------
// Entity children

converter::child *converter::new_child(const char *name)
{
    // child_store_ owns every child, while children_ and free_children_ only point to them.
    // Written children are recycled, so an entity with a million vertices does not need a million
    // child objects when each is released before the next.
    child *c;
    if (free_children_.empty()) {
        child_store_.push_back(std::make_unique<child>());
        c = child_store_.back().get();
    } else {
        c = free_children_.back();
        free_children_.pop_back();
    }
    c->name = name;
    c->attributes.clear();
    c->open = true;
    children_.push_back(c);
    return c;
}

void converter::release(child *&c)
{
    if (!c)
        return;
    // The caller's pointer is nulled before the flush, because the flush may put the child on the
    // free list and new_child() may then hand it out for something else.
    c->open = false;
    c = nullptr;
    flush_children(entity_.body);
}

void converter::flush_children(spool &sink)
{
    // Children are written in the order they were made. If a control point is still open and a fit
    // point behind it is closed, the fit point waits until the control point is released too.
    while (!children_.empty() && !children_.front()->open) {
        child *c = children_.front();
        children_.pop_front();
        write_element(sink, c->name, c->attributes, nullptr);
        free_children_.push_back(c);
    }
}

// ---------------------------------------------------------------------------
// Sections

outcome converter::convert(spool &out)
{
    out.append(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<dxf:file xmlns:dxf=\"") +
               dxfxml::dxfxml_namespace_uri + "\"><!-- DXF-XML document written by plexon " + plexon_version +
               " -->");
    bool section_open = false;
    while (read_group()) {
        if (is_zero("EOF"))
            break;
        // Between sections, and between SECTION and its name, everything but the awaited group is
        // skipped.
        if (!section_open) {
            if (is_zero("SECTION")) {
                section_open = true;
                ++sections_;
            }
            continue;
        }
        if (group_.code != 2)
            continue;
        std::string name = lowercase_name(group_.value.c_str());
        section_open = false;
        stop how;
        if (name == "tables") {
            how = parse_tables_section(out, name);
        } else {
            // begin() writes the start tag at once, so the parser called next is free to reuse
            // scratch_ for its own elements.
            scratch_.clear();
            scratch_.add("name", name);
            streamed section;
            begin(section, out, "section", scratch_);
            if (name == "header")
                how = parse_header_section(section);
            else if (name == "classes")
                how = parse_classes_section(section);
            else if (name == "blocks")
                how = parse_blocks_section(section);
            else if (name == "entities")
                how = parse_entities(false, &section, nullptr);
            else
                how = parse_generic_section(section);
            end(section);
        }
        // Any other stop, even an ENDBLK met in the entities section, only ends this section, and
        // the search for the next SECTION goes on.
        if (how == stop::eof || how == stop::end_of_input)
            break;
    }
    // The input ended after a SECTION whose name never came; it still gets an empty element.
    if (section_open)
        out.append("<dxf:section/>", 14);
    out.append("</dxf:file>\n", 12);
    if (failed_)
        return outcome::failed;
    // A section counts from its 0/SECTION group on, so a drawing cut off inside its first section
    // is still converted. Only input without any section ends up here.
    if (sections_ == 0) {
        error_ = binary_ ? "Error: the input file is a binary DXF drawing, only ASCII DXF can be read !\n"
                         : "Error: no DXF section in the input file !\n";
        return outcome::not_a_drawing;
    }
    return outcome::converted;
}

converter::stop converter::parse_header_section(streamed &section)
{
    // A variable's groups follow its name, so its attributes are gathered here and written when
    // the next code 9 or the end of the section shows that it is complete. $EXTMIN, for one, gets
    // its coordinates as attributes of a single element.
    attribute_list &variable = scratch_;
    bool open = false;
    stop how = stop::end_of_input;
    while (read_group()) {
        if (is_zero("ENDSEC")) {
            how = stop::endsec;
            break;
        }
        if (group_.code == 9) {
            if (open)
                write_element(content(section), "variable", variable, nullptr);
            variable.clear();
            variable.add("name", group_.value);
            variable_name_ = group_.value;
            open = true;
            continue;
        }
        if (!open)
            continue;
        put_group(variable, "variable", &header_table);
        // The value in group_ is already decoded, so a switch made here takes effect from the next
        // group read.
        check_header_variable();
    }
    if (open)
        write_element(content(section), "variable", variable, nullptr);
    variable_name_.clear();
    return how;
}

converter::stop converter::parse_classes_section(streamed &section)
{
    // As with header variables, a class is written once the next CLASS or the end of the section
    // completes it. Groups before the first CLASS are dropped.
    attribute_list &cls = scratch_;
    bool open = false;
    stop how = stop::end_of_input;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC")) {
                how = stop::endsec;
                break;
            }
            if (is_zero("EOF")) {
                how = stop::eof;
                break;
            }
            if (is_zero("CLASS")) {
                if (open)
                    write_element(content(section), "class", cls, nullptr);
                cls.clear();
                open = true;
            }
            continue;
        }
        if (open)
            put_group(cls, "class", &class_table);
    }
    if (open)
        write_element(content(section), "class", cls, nullptr);
    return how;
}

// The tables section is held back: groups between a TABLE and its name go
// on the section element.
converter::stop converter::parse_tables_section(spool &out, const std::string &name)
{
    tables_.name = "section";
    tables_.attributes.clear();
    tables_.attributes.add("name", name);
    tables_.open = true;
    bool table_waiting = false;  // a table still waiting for its name
    stop how = stop::end_of_input;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC")) {
                how = stop::endsec;
                break;
            }
            if (is_zero("EOF")) {
                how = stop::eof;
                break;
            }
            if (is_zero("TABLE")) {
                // A second TABLE before the first got its name: the first is written as an empty
                // element, so that it does not vanish from the document.
                if (table_waiting)
                    tables_.body.append("<dxf:table/>", 12);
                table_waiting = true;
            }
            continue;
        }
        if (!table_waiting)
            continue;  // a name with no table open, or groups after ENDTAB
        if (group_.code != 2) {
            put_group(tables_.attributes, "section", &table_header_table);
            continue;
        }
        table_waiting = false;
        scratch_.clear();
        scratch_.add("name", lowercase_name(group_.value.c_str()));
        // The table is streamed, but into the held body of the section. Its entries are written as
        // they come, while the section's own start tag waits for all of its attributes.
        streamed table;
        begin(table, tables_.body, "table", scratch_);
        stop entries = parse_table_entries(table);
        end(table);
        if (entries == stop::eof || entries == stop::end_of_input) {
            how = entries;
            break;
        }
    }
    if (table_waiting)
        tables_.body.append("<dxf:table/>", 12);
    // Reached however the loop ended, so the tables read before an early end of the input are
    // kept.
    close_held(tables_, out);
    return how;
}

converter::stop converter::parse_table_entries(streamed &table)
{
    const attr_table *entry_table = nullptr;
    bool dimstyle = false, ltype = false;
    entry_.open = false;
    stop how = stop::end_of_input;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDTAB")) {
                how = stop::endtab;
                break;
            }
            if (is_zero("EOF")) {
                how = stop::eof;
                break;
            }
            // An entry has no end marker of its own; the next 0-group or the end of the table
            // closes it.
            if (entry_.open)
                close_held(entry_, content(table));
            entry_.name = dxfxml::dxfxml_element_name(group_.value.data(), group_.value.size());
            entry_.attributes.clear();
            entry_.open = true;
            entry_table = entry_attribute_table(group_.value.c_str());
            dimstyle = same_keyword(group_.value.c_str(), "DIMSTYLE");
            ltype = same_keyword(group_.value.c_str(), "LTYPE");
            continue;
        }
        if (!entry_.open)
            continue;  // the table's own handle, owner, subclass and count
        if (dimstyle) {
            // A code that names a dimension variable becomes a child element: 40 with value "2.5"
            // gives a variable element named "$DIMSCALE" with the value "2.5". Other codes fall
            // through to the attributes.
            if (const char *variable_name = dimstyle_variable_name(group_.code)) {
                scratch_.clear();
                scratch_.add("name", variable_name, std::strlen(variable_name));
                scratch_.add("value", group_.value);
                write_element(entry_.body, "variable", scratch_, nullptr);
                continue;
            }
        } else if (ltype && group_.code == 49) {
            // Code 49 repeats, once for each dash or gap of the line pattern. As an attribute only
            // the last would survive, so each becomes a child, in order.
            scratch_.clear();
            scratch_.add("value", group_.value);
            write_element(entry_.body, "element", scratch_, nullptr);
            continue;
        }
        put_group(entry_.attributes, entry_.name.c_str(), entry_table);
    }
    if (entry_.open)
        close_held(entry_, content(table));
    return how;
}

converter::stop converter::parse_blocks_section(streamed &section)
{
    // What the groups after a 0-group belong to.
    enum class state { none, block, after_endblk } where = state::none;
    // A block is held open past its entities because the groups after ENDBLK still go on it. A
    // handle "1F" on BLOCK and "20" on ENDBLK thus end up joined as "1F, 20".
    block_.open = false;
    stop how = stop::end_of_input;
    while (read_group()) {
        if (group_.code == 0) {
            if (is_zero("ENDSEC")) {
                how = stop::endsec;
                break;
            }
            if (is_zero("EOF")) {
                how = stop::eof;
                break;
            }
            if (is_zero("BLOCK")) {
                if (block_.open)
                    close_held(block_, content(section));
                block_.name = "block";
                block_.attributes.clear();
                block_.open = true;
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
            // The 0-group of the first entity has already been read here, so its type is passed
            // along; parse_entities() could not see it otherwise. The entities go into the held
            // body of the block.
            stop list = parse_entities(true, nullptr, first.c_str());
            // The section or the input ended inside the block. The block is still written after
            // the loop with what it has.
            if (list != stop::endblk) {
                how = list;
                break;
            }
            where = state::after_endblk;  // the ENDBLK record's groups
            continue;
        }
        if (where != state::none)
            put_group(block_.attributes, "block", &block_table);
    }
    if (block_.open)
        close_held(block_, content(section));
    return how;
}

converter::stop converter::parse_entities(bool in_block, streamed *section, const char *first_type)
{
    // Serves both the entities section and the inside of a block. With in_block set, section may
    // be null, since finished entities then go to block_.body.
    const attr_table *table = nullptr;
    const char *element = nullptr;
    child *vertex = nullptr;          // opened by 0/VERTEX
    kind what = kind::plain;
    int count_code = 0;
    enum class counting { before, counting, done } count_state = counting::before;
    long long remaining = 0;
    child *counted_vertex = nullptr;  // the newest counted vertex
    child *control = nullptr, *fit = nullptr;

    auto close_entity = [&]() {
        if (!entity_.open)
            return;
        // The pointers are dropped first, because the flush hands the children back for reuse.
        // Marking every child closed then lets the flush empty the whole queue into the body
        // before the entity is written.
        vertex = counted_vertex = control = fit = nullptr;
        for (child *c : children_)
            c->open = false;
        flush_children(entity_.body);
        close_held(entity_, in_block ? block_.body : content(*section));
    };
    auto open_entity = [&](const std::string &type) {
        close_entity();
        const entity_type &t = type_of(type);
        entity_.name = t.element;
        entity_.attributes.clear();
        entity_.open = true;
        // Points into entity_.name, so it is valid only until the next entity is opened, which
        // sets it again.
        element = entity_.name.c_str();
        table = t.table;
        what = t.what;
        count_code = t.count_code;
        count_state = counting::before;
        remaining = 0;
    };

    entity_.open = false;
    if (first_type)
        open_entity(first_type);

    stop how = stop::end_of_input;
    while (read_group()) {
        const int code = group_.code;
        if (code == 0) {
            if (is_zero("ENDSEC")) {
                how = stop::endsec;
                break;
            }
            if (is_zero("ENDBLK")) {
                how = stop::endblk;
                break;
            }
            if (is_zero("EOF")) {
                how = stop::eof;
                break;
            }
            // A VERTEX belongs to the open entity as a child; with no entity open it falls through
            // and becomes an entity itself. After SEQEND no vertex is open, so the groups that
            // follow go on the parent again.
            if (entity_.open && is_zero("VERTEX")) {
                release(vertex);
                vertex = new_child("vertex");
                continue;
            }
            if (entity_.open && is_zero("SEQEND")) {
                release(vertex);
                continue;
            }
            open_entity(group_.value);
            continue;
        }
        if (!entity_.open)
            continue;
        if (vertex) {
            put_group(vertex->attributes, "vertex", &vertex_table);
            continue;
        }
        if (what == kind::counted) {
            if (count_state == counting::before && code == count_code) {
                put_group(entity_.attributes, element, table);
                // A count that is no number reads as 0, and a count of 0 or less lets no vertex be
                // opened.
                remaining = std::strtoll(group_.value.c_str(), nullptr, 10);
                count_state = counting::counting;
                continue;
            }
            if (count_state == counting::counting) {
                // With a count of 2 and codes 43, 10, 20, 10, 20, 210: 43 goes on the entity, the
                // first 10 leaves 1 to come, the second leaves 0, and the last 20 still joins the
                // second vertex below. Then 210 ends the counting and goes on the entity.
                if (code == 10 && remaining > 0) {
                    release(counted_vertex);
                    counted_vertex = new_child("vertex");
                    --remaining;
                    put_group(counted_vertex->attributes, "vertex", &vertex_table);
                    continue;
                }
                if (remaining > 0) {
                    if (counted_vertex)
                        put_group(counted_vertex->attributes, "vertex", &vertex_table);
                    else
                        put_group(entity_.attributes, element, table);
                    continue;
                }
                if ((code == 10 || code == 20 || code == 30) && counted_vertex) {
                    put_group(counted_vertex->attributes, "vertex", &vertex_table);
                    continue;
                }
                count_state = counting::done;
                release(counted_vertex);
            }
            put_group(entity_.attributes, element, table);
            continue;
        }
        if (what == kind::spline) {
            switch (code) {
            case 10:
                // Releasing both kinds here closes a fit point that is still open, so the new
                // control point does not queue behind it.
                release(control);
                release(fit);
                control = new_child("control");
                put_group(control->attributes, "control", &control_table);
                continue;
            case 20:
            case 30:
                // A 20 or 30 normally joins the point its 10 began. If none is open, a point is
                // made, so the coordinate is not lost.
                if (!control)
                    control = new_child("control");
                put_group(control->attributes, "control", &control_table);
                continue;
            case 11:
                release(fit);
                release(control);
                fit = new_child("fit");
                put_group(fit->attributes, "fit", &fit_table);
                continue;
            case 21:
            case 31:
                if (!fit)
                    fit = new_child("fit");
                put_group(fit->attributes, "fit", &fit_table);
                continue;
            case 40: {
                release(control);
                release(fit);
                // A knot is complete with its one group, so it is made and released at once. Code
                // 40 repeats for every knot, and an attribute would keep only the last value.
                child *knot = new_child("knot");
                knot->attributes.add("value", group_.value);
                check_length(knot->attributes[0], "knot");
                release(knot);
                continue;
            }
            case 41:
                // The weight goes to whichever point is open, a control point before a fit point.
                // With neither open the group is dropped.
                if (control)
                    put_group(control->attributes, "control", &control_table);
                else if (fit)
                    put_group(fit->attributes, "fit", &fit_table);
                continue;
            default:
                break;
            }
        }
        put_group(entity_.attributes, element, table);
    }
    // Runs on every way out of the loop, so the last entity is written even when the input stops
    // in the middle of it.
    close_entity();
    return how;
}

converter::stop converter::parse_generic_section(streamed &section)
{
    while (read_group()) {
        if (is_zero("ENDSEC"))
            return stop::endsec;
        // Sections without a parser of their own are kept group by group, without interpretation.
        // A 0-group with the value "DICTIONARY" becomes a group element with type "0" and that
        // value.
        scratch_.clear();
        scratch_.add("type", std::to_string(group_.code));
        scratch_.add("value", group_.value);
        write_element(content(section), "group", scratch_, nullptr);
    }
    return stop::end_of_input;
}

}  // namespace plexon
