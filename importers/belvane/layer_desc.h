// belvane's layer table: what the lines of each DXF layer become.
//
// A drawing for belvane holds many parts drawn loose in its ENTITIES
// section; the layer a line is drawn on gives its tool, vertical angle,
// elevation, quality and tool-compensation side.  The table is read once
// per run: from the model server's storage ("belvane_layers.tbl" of the
// workplace "webadmin") when VELMAR_HOST, VELMAR_USER and VELMAR_PASS are
// all set, otherwise from <root>/etc/trovex/belvanetbl.xml; then an entry
// "0" is added when missing.  Every input file adds an entry for each of
// its layer names that has none yet, decoded from the name itself:
//   T<int> tool   DEG<num> vertical angle   Z<num> elevation   Q<int> quality
//   C<char> compensation: l/L left (1), r/R right (-1)
// Entries are looked up without regard to letter case; names are kept whole.
#ifndef QUENDAL_BELVANE_LAYER_DESC_H
#define QUENDAL_BELVANE_LAYER_DESC_H

#include <string>

#include "containers.h"
#include "storable.h"

class VPolyline;
class storable_io;

// "Not set" for the elevation: the largest single-precision value.
const double LAYER_NO_ZELEV = 3.4028234663852886e38;
// "Not set" for the vertical angle: 180 degrees or more.
const double LAYER_NO_VERT_ANGLE = 180.0;

class VLayerDesc : public storable {
public:
    std::string name;   // the DXF layer name, whole
    int tool;           // negative: lines keep their tool
    double vert_angle;  // degrees; LAYER_NO_VERT_ANGLE or more: not set
    double zelev;       // mm; LAYER_NO_ZELEV or more: not set
    int qual;           // quality (line layer)
    int comp;           // 1 left, -1 right, 0 none

    static storableClass record;
    // The storable factory: a description with the defaults.
    static storable *create();

    VLayerDesc();
    storableClass *classRecord() override { return &record; }
    // "layername", "tool", "vert_angle", "zelev", "qual", "comp".
    storable_attr_list *save() override;
    // Each key only when present.
    void load(storable_attr_list *attributes) override;

    // The name and the five values of another description.
    void assign(const VLayerDesc &other);
    // Gives the line this layer's properties: the tool when 0 or more, the
    // vertical angle and the elevation when set, always the quality as
    // layer and the compensation side.
    void applyTo(VPolyline *line) const;
    // Decodes the codes of the name (tool 1, angle 0, elevation 0, quality
    // 0, compensation 0 unless a code says otherwise) and logs
    // "%s: T=%d, VA=%lf, Z=%lf, Q=%d C=%d\n".
    void parseName();
};

// The table, in insertion order (VLayerDesc, not owned: the descriptions
// live for the run).
extern col_array layer_descs;

// The description of that name: the one spelt exactly so, else the first
// whose name differs only in letter case; null without one.  The table's
// cursor stays on the match.
VLayerDesc *find_layer_desc(const char *name);

// Whether the file can be opened for reading and is not empty (when its
// size cannot be read, opening it is enough); false for a null path.
bool file_has_content(const char *path);

// Whether VELMAR_HOST may name the storage server: a bare host name
// (letters, digits, "-", "." and "_"), an IPv4 address or an IPv6 address in
// brackets; nothing that could change the URL (no "/", "@", ":", "?" ...).
bool velmar_host_usable(const char *host);

// Reads the stored table once per run (later calls do nothing): the
// server's or the local file's entries, the "belvane_layers.tbl:" listing
// in the log, and the entry "0" when missing.
void load_layer_table();

// Appends a decoded entry for every layer name of the document (its layer
// table, then the layer attribute of its entities) that has no entry yet.
struct dxf_document;
void add_layer_names(dxf_document *document);

// Forgets the table (for the tests of one process); the descriptions stay.
void reset_layer_table();

#endif
