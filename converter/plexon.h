// The DXF-to-XML converter: reads an ASCII DXF drawing group by group and
// builds the DXF-XML document (element and attribute names: dxfxml_names.h
// and dxf_tables.cpp).
#ifndef QUENDAL_PLEXON_H
#define QUENDAL_PLEXON_H

#include <cstdio>
#include <string>
#include <vector>

#include <libxml/tree.h>

#include "dxf_tables.h"

namespace plexon {

constexpr const char *plexon_version = "1.0.8";

enum class input_encoding { undecided, utf8, latin1 };

// Reads lines of any length from a stream.  A line ends at a line feed (kept
// out of the line) or at the end of the stream.
class line_reader {
public:
    explicit line_reader(FILE *in);
    // The next line, valid until the next call; false at end of input.
    bool next_line(const char *&line, size_t &length);

private:
    FILE *in_;
    std::vector<char> buf_;
    size_t pos_ = 0, end_ = 0;
    bool at_eof_ = false;
};

class converter {
public:
    // force_utf8: the "-utf8" option (values are taken as UTF-8 and the
    // encoding is never guessed).  Duplicate warnings go to `warnings`.
    converter(FILE *in, bool force_utf8, FILE *warnings = stderr);
    ~converter();
    converter(const converter &) = delete;
    converter &operator=(const converter &) = delete;

    // Builds the document from the whole input; the caller owns it.  Input
    // that ends early gives the document built so far.
    xmlDocPtr convert_dxf();

    input_encoding encoding() const { return encoding_; }

private:
    // How a section or list reader ended.
    enum class stop { endsec, endtab, endblk, eof, end_of_input };

    struct group {
        int code = -1;
        std::string value;
    };

    bool read_raw_group();
    bool read_group();
    bool is_zero(const char *keyword) const;

    stop parse_header_section(xmlNodePtr section);
    stop parse_classes_section(xmlNodePtr section);
    stop parse_tables_section(xmlNodePtr section);
    stop parse_table_entries(xmlNodePtr table);
    stop parse_blocks_section(xmlNodePtr section);
    stop parse_entities(xmlNodePtr parent, const char *first_type);
    stop parse_generic_section(xmlNodePtr section);

    xmlNodePtr new_element(xmlNodePtr parent, const char *name);
    xmlNodePtr new_typed_element(xmlNodePtr parent, const std::string &type);
    void set_group_attribute(xmlNodePtr element, const attr_table *table);
    void set_attribute_from_table(xmlNodePtr element, const attr_row *row);
    void check_drawing_version(xmlNodePtr variable);

    line_reader reader_;
    bool force_utf8_;
    FILE *warnings_;
    input_encoding encoding_;
    group group_;
    std::string converted_;
    xmlDocPtr doc_ = nullptr;
    xmlNsPtr dxf_namespace_ = nullptr;
};

// ASCII lower-casing.
std::string lowercase_name(const char *name);

// Converts Latin-1 text to UTF-8, appending to `out`.
void latin1_to_utf8(const char *text, size_t length, std::string &out);

// True when the text is well-formed UTF-8 made of characters XML allows.
bool is_xml_utf8(const char *text, size_t length);

// Saves the document uncompressed with the encoding "utf-8" under the output
// name ("-" is standard output) and frees it.  False when the output could not
// be written completely.
bool save_document(xmlDocPtr doc, const std::string &output_name);

}  // namespace plexon

#endif
