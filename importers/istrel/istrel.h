// istrel: Shoemaster DXF drawings.  Every part size is one block, its name
// the part name, a separator (last ";", "_" or "#"), the size and an
// optional one-letter type; names without a separator are read by two
// fallback rules (a non-digit prefix and a number in tenths; a name ending
// in three digits).  Numbered layers give the lines' kind; TEXT entities
// "Quantity:" and "Category:" set the multiplicity, parity and type.
// Once a name was read by a fallback rule, layer 6 is read too, in every
// block of the run from then on.
#ifndef QUENDAL_ISTREL_H
#define QUENDAL_ISTREL_H

#include <string>

struct dxf_document;
class VModel;
class VScaledPart;

bool istrel_import_model(VModel *model, const char *file_name);

// Reads the block of that name into the size.
void istrel_import_part(VScaledPart *size, const std::string &block_name, dxf_document *document);

// Whether a block name of the run was read by a fallback rule.
bool istrel_fallback_read();

#endif
