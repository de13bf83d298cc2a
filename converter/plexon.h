// The DXF-to-XML converter: reads an ASCII DXF drawing group by group and
// writes the DXF-XML document as it goes (element and attribute names:
// dxfxml_names.h and dxf_tables.cpp).
//
// Only what is still open is kept: the section, table or block, the current
// entity and its children.  An element that can still receive attributes
// after its children (an entity after its vertices or SEQEND, a block after
// ENDBLK, the tables section after a table's header groups) is held back
// until it closes; what it holds moves to a temporary file once it is large,
// so memory does not grow with the drawing.
#ifndef QUENDAL_PLEXON_H
#define QUENDAL_PLEXON_H

#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "dxf_input.h"
#include "dxf_tables.h"
#include "xml_output.h"

namespace plexon {

constexpr const char *plexon_version = "1.0.8";

struct converter_options {
    // The "-utf8" option: values are taken as UTF-8, the encoding is never
    // guessed.
    bool force_utf8 = false;
    // Where duplicate warnings go (none when null).
    FILE *warnings = stderr;
    // Where held-back content goes once it is large (the system's temporary
    // folder when empty).
    std::string temp_folder;
};

// How a conversion ended.
enum class outcome {
    converted,       // the document is complete (also for input that ended early)
    not_a_drawing,   // no section could be read: nothing worth writing
    failed,          // a line or a value too long: the document is unusable
};

class converter {
public:
    converter(FILE *in, const converter_options &options);
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;

    // Reads the whole input and writes the document to `out`.
    outcome convert(spool &out);
    // The log line of a conversion that was not `converted`.
    const std::string &error() const { return error_; }

private:
    // How a section or list reader ended.
    enum class stop { endsec, endtab, endblk, eof, end_of_input };

    struct group {
        int code = -1;
        std::string value;
    };

    // An element written as soon as its attributes are known: its children
    // follow straight in the parent's content.
    struct streamed {
        spool *sink = nullptr;
        const char *name = nullptr;
        bool children = false;
    };

    // An element held back until it closes.
    struct held {
        explicit held(const std::string &folder);
        std::string name;
        attribute_list attributes;
        spool body;
        bool open = false;
    };

    // A child of the current entity (vertex, control, fit, knot): written
    // once it is closed and every child before it is written.
    struct child {
        const char *name = nullptr;
        attribute_list attributes;
        bool open = false;
    };

    // What an entity type makes of its groups.
    enum class kind { plain, counted, spline };
    struct entity_type {
        std::string element;
        const attr_table *table = nullptr;
        kind what = kind::plain;
        int count_code = 0;
    };

    bool read_raw_group();
    bool read_group();
    bool is_zero(const char *keyword) const;
    void fail(const std::string &message);

    stop parse_header_section(streamed &section);
    stop parse_classes_section(streamed &section);
    stop parse_tables_section(spool &out, const std::string &name);
    stop parse_table_entries(streamed &table);
    stop parse_blocks_section(streamed &section);
    stop parse_entities(bool in_block, streamed *section, const char *first_type);
    stop parse_generic_section(streamed &section);

    // Writing.
    void begin(streamed &e, spool &sink, const char *name, const attribute_list &attributes);
    spool &content(streamed &e);
    void end(streamed &e);
    void write_element(spool &sink, const char *name, const attribute_list &attributes, spool *body);
    void close_held(held &e, spool &sink);

    // Entity children.
    child *new_child(const char *name);
    void release(child *&c);
    void flush_children(spool &sink);

    void put_group(attribute_list &attributes, const char *element_name, const attr_table *table);
    void check_length(const attribute &a, const char *element_name);
    void check_header_variable();
    const entity_type &type_of(const std::string &type);

    line_reader reader_;
    converter_options options_;
    text_decoder decoder_;
    bool first_line_ = true;
    bool binary_ = false;
    bool failed_ = false;
    std::string error_;
    unsigned sections_ = 0;
    group group_;

    std::string tag_;                  // the start tag being written
    attribute_list scratch_;           // attributes of elements written at once
    std::string variable_name_;        // the open header variable
    held tables_, block_, entry_, entity_;
    std::deque<child *> children_;     // the current entity's children not yet written
    std::vector<std::unique_ptr<child>> child_store_;
    std::vector<child *> free_children_;
    std::unordered_map<std::string, entity_type> types_;
};

// ASCII lower-casing.
std::string lowercase_name(const char *name);

}  // namespace plexon

#endif
