// Helpers shared by the DXF dialect readers (esquor, harvune, istrel,
// lorvane, jorvath, kelmish): part names and sizes read from block and
// layer names, numbers after a label, finding a part or a size already
// made, and collecting the entities of one selection.
#ifndef QUENDAL_DIALECT_NAMES_H
#define QUENDAL_DIALECT_NAMES_H

#include <libxml/tree.h>

#include <string>
#include <vector>

#include "containers.h"

struct dxf_document;
struct dxf_entity_filter;
class VModel;
class VPart;
class VScaledPart;
class VPolyline;

// The position of the last ";" in name, or when there is none the last
// "_", or when there is none the last "#"; std::string::npos without any.
size_t dialect_separator(const std::string &name);

// A size code as the layer names of Elitron, Teseo and Comelz drawings
// write it: up to two characters form a first number a, the rest a second
// number b; the size is a + b/100 when b is 10 or more, a + b/10 when b is
// not 0, else a ("38" 38, "385" 38.5, "3850" 38.5, "3810" 38.1).  A code
// written with a decimal point is that number ("38.5" 38.5).  The number of
// fields read (0: not a size code, nor one that is not a finite number).
int dialect_size_code(const char *code, double *size);

// The number after the first ":" of text ("ROT: 2.5" 2.5); false, value
// untouched, when there is none.
bool dialect_number_after_colon(const char *text, double *value);

// The part whose stored name is the one the model makes of name (names
// with "|", "&", "<", "\", "^" or ">" find the same part), or null.
VPart *dialect_part_named(VModel *model, const char *name);

// The size of the part whose size is exactly size, or null.
VScaledPart *dialect_size_of(VPart *part, double size);

// The model's base size from the sizes its parts have: the smallest of 0
// or more, else the first one; -1 without any (after sizes were removed).
void dialect_recompute_base_size(VModel *model);

// Reads a drawing whose blocks are part sizes named by attribute
// definitions: for each named block, read_attdef gives the part name and
// size, a size of a symmetric part is added and import_part fills it (a
// block whose size is not a finite number is passed over with "Error:
// wrong size of part '%s' !"); a size that got no lines goes (and its part with its last size); then the
// base size is one a part still has.  False, with the log line, when the
// document or its blocks cannot be read.
struct dxf_document;
class VScaledPart;
bool dialect_import_attdef_blocks(VModel *model, const char *file_name,
                                  void (*read_attdef)(const std::string &block, dxf_document *document,
                                                      std::string *part_name, double *size),
                                  void (*import_part)(VScaledPart *size, const std::string &block,
                                                      dxf_document *document));

// The elements a filter selects and their chains (no texts).
struct dialect_selection {
    std::vector<xmlNodePtr> elements;
    col_list *chains = nullptr;  // owned until taken; freed with the object
    dialect_selection(dxf_document *document, const dxf_entity_filter &filter, bool texts = false);
    // The chains of elements selected already.
    dialect_selection(dxf_document *document, std::vector<xmlNodePtr> selected, bool texts);
    ~dialect_selection();
    dialect_selection(const dialect_selection &) = delete;
    dialect_selection &operator=(const dialect_selection &) = delete;
    int count() const;
    // Gives the chains to add_lines (which frees them); the list is kept
    // by this object and deleted with it.
    col_list *take() { return chains; }
};

// The lines add_lines returned, as a vector (the list is emptied at the
// next add_lines).
std::vector<VPolyline *> dialect_lines(col_list *added);

#endif
