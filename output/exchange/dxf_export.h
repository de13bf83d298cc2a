// DXF export: the model written as an ASCII DXF drawing of the AC1006
// generation.  Every size of every part (or of the chosen sizes) becomes a
// BLOCK holding the size's lines as CIRCLE, POINT, LINE or POLYLINE
// entities and its texts; the blocks are laid out part by part in rows by
// INSERT entities.  Two layer schemes derive from VDXFExporter:
// VDXF_AAMA_Exporter (the fixed layers 0, 1, 8, 11, 14 of the AAMA pattern
// exchange) and VDXF_CheapCAD_Exporter (one layer per part, AUX for lines
// without a tool).
//
// Groups are a code in four columns and a value, each on a line ending in
// CR LF; numbers are written with six significant digits and a decimal
// point whatever the locale.  Handles are object ids in upper-case
// hexadecimal, and $HANDSEED lies above them all, so that a reader numbers
// the other entities without taking one twice.  Texts and layer names are
// written in Latin-1, the code page an AC1006 reader assumes: a character
// outside it becomes '?', as does a control character ('_' in a layer
// name, with the characters a layer name cannot hold).  Block names are
// made of ASCII letters, digits, ';' and '_', and are unique within a
// file: a name already used (letter case aside) gets "_2", "_3" ...
//
// Plain C++ over the model: no GTK.
#ifndef QUENDAL_OUTPUT_DXF_EXPORT_H
#define QUENDAL_OUTPUT_DXF_EXPORT_H

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "containers.h"
#include "point3d.h"

class VModel;
class VPart;
class VScaledPart;
class VPolyline;

// One written BLOCK and where its INSERT goes.
struct dxf_block_placement {
    double x;
    double y;
    std::string name;
};

class VDXFExporter {
public:
    FILE *output;        // open while write runs
    double unit_factor;  // 1 mm, 0.1 cm, 1 / 25.4 inches; every length is multiplied by it
    std::vector<dxf_block_placement> placements;  // appended by each BLOCK written
    col_list *selection; // VScaledPart to write (a copy, owned); null: every size of every part

    VDXFExporter();
    virtual ~VDXFExporter();
    VDXFExporter(const VDXFExporter &) = delete;
    VDXFExporter &operator=(const VDXFExporter &) = delete;

    // The texts of a block.
    virtual void writeTexts(VScaledPart *spart) = 0;
    // The handle, layer, colour (and line type) groups of an entity; the
    // layer name written.
    virtual std::string writeEntityHeader(VScaledPart *spart, VPolyline *line) = 0;
    // The LAYER table.
    virtual void writeLayerTable(col_list *parts) = 0;
    // The block name before cleaning.
    virtual std::string blockName(VScaledPart *spart) = 0;
    // The layer the scheme gives a block's INSERT (INSERTs are written on
    // layer 0).
    virtual std::string insertLayer(VScaledPart *spart) = 0;

    // Writes the whole file ("-": standard output).  False when the file
    // cannot be opened or written.
    bool write(const char *file_name, VModel *model);
    // A BLOCK for the size at (x, y) of the layout; nothing for a size
    // without parent part.
    void writeBlock(VScaledPart *spart, double x, double y);
    void writePolyline(VScaledPart *spart, VPolyline *line);
    // 10 / 20 (/ 30 when z is not 0) groups of p times the unit factor.
    void writePoint(const point3d &p);
    // p, then 11 / 21 (/ 31) groups of q.
    void writeLinePoints(const point3d &p, const point3d &q);

    // Sets the selection to a copy of the list (null or empty: none).
    void setSelection(const col_list *sizes);

protected:
    // One group: code and a text / a number / a handle.
    void group(int code, const char *text);
    void group(int code, const std::string &text) { group(code, text.c_str()); }
    void number(int code, double value);
    void handle(int code, int id);
    // The direction of the part's first rotation vector.
    static point3d direction(VScaledPart *spart);
    // The text angle of the part in degrees.
    static double textAngle(VScaledPart *spart);

private:
    std::set<std::string> used_block_names;  // upper-cased
    std::string uniqueBlockName(const std::string &cleaned);
};

class VDXF_AAMA_Exporter : public VDXFExporter {
public:
    void writeTexts(VScaledPart *spart) override;
    std::string writeEntityHeader(VScaledPart *spart, VPolyline *line) override;
    void writeLayerTable(col_list *parts) override;
    std::string blockName(VScaledPart *spart) override;
    std::string insertLayer(VScaledPart *spart) override;
};

class VDXF_CheapCAD_Exporter : public VDXFExporter {
public:
    void writeTexts(VScaledPart *spart) override;
    std::string writeEntityHeader(VScaledPart *spart, VPolyline *line) override;
    void writeLayerTable(col_list *parts) override;
    std::string blockName(VScaledPart *spart) override;
    std::string insertLayer(VScaledPart *spart) override;
};

// A UTF-8 text in Latin-1: characters beyond U+00FF, control characters
// (U+0000 to U+001F, U+007F to U+009F) and bytes that are not UTF-8 become
// '?'.
std::string dxf_latin1_text(const char *utf8);

// A part name as a layer name: Latin-1 as above, and each character a
// layer name cannot hold (< > / \ " : ; ? * | = `) as '_'.
std::string dxf_layer_name(const char *utf8);

// The unit factor of the preference dxf_import_units: 3 inches, 2
// centimetres, anything else millimetres.
double dxf_export_unit_factor(int units);

#endif
