// DXF texts for the tests of belvane: loose entities on named layers, an
// optional layer table and header variables, and the layer-table documents
// the program reads (the local file or the model server's storage).
#ifndef QUENDAL_TEST_BELVANE_SUPPORT_H
#define QUENDAL_TEST_BELVANE_SUPPORT_H

#include <string>
#include <vector>

#include "dialect_test_support.h"

namespace belvane_test {

using namespace dialect_test;

// A drawing of loose entities; header groups ("9|$INSUNITS|70|1|") and
// table layers when given.
inline std::string loose_drawing(const std::string &entities, const std::string &header = "",
                                 const std::vector<std::string> &table_layers = {})
{
    return dxf("0|SECTION|2|HEADER|" + header + "0|ENDSEC|" + (table_layers.empty() ? "" : layer_table(table_layers)) +
               "0|SECTION|2|ENTITIES|" + entities + "0|ENDSEC|0|EOF");
}

// The contour of a rectangle as four LINEs on a layer.
inline std::string line_rectangle(const std::string &layer, double x, double y, double w, double h)
{
    return line(layer, 7, x, y, x + w, y) + line(layer, 7, x + w, y, x + w, y + h) +
           line(layer, 7, x + w, y + h, x, y + h) + line(layer, 7, x, y + h, x, y);
}

struct table_entry {
    std::string name;
    int tool;
    double vert_angle;
    int comp;
};

// A storable document holding "belvane.layer" objects (and one object of
// another class, which the program must pass over).
inline std::string layer_table_document(const std::vector<table_entry> &entries)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>\n"
                    "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
                    std::to_string(entries.size() + 1) +
                    "</int><string name=\"application\">webadmin</string><string name=\"version\">1</string>"
                    "</object>\n";
    int id = 1;
    for (const table_entry &e : entries)
        s += "<object id=\"" + std::to_string(id++) + "\" class=\"belvane.layer\"><string name=\"layername\">" +
             e.name + "</string><int name=\"tool\">" + std::to_string(e.tool) +
             "</int><double name=\"vert_angle\">" + num(e.vert_angle) +
             "</double><int name=\"qual\">0</int><int name=\"comp\">" + std::to_string(e.comp) + "</int></object>\n";
    s += "<object id=\"" + std::to_string(id) + "\" class=\"trovex-config\"></object>\n";
    return s + "</storable-file>\n";
}

inline void install_local_table(const Sandbox &box, const std::string &text)
{
    write_text(box.root() + "/etc/trovex/belvanetbl.xml", text);
}

// Whether the text holds the line (a whole log line).
inline bool has_line(const std::string &log, const std::string &line)
{
    return log.find(line) != std::string::npos;
}

using importer_test::count_of;

}  // namespace belvane_test

#endif
