// lorvane: Teseo DXF drawings.  Every part size is one layer of the layer
// table, named after the part, "_" and a size code; its lines lie in the
// block of the same name, on that layer, drawn CONTINUOUS: colours 0 and 1
// are tool-1 cuts, colour 5 tool 2.
#ifndef QUENDAL_LORVANE_H
#define QUENDAL_LORVANE_H

#include <string>

struct dxf_document;
class VModel;
class VScaledPart;

bool lorvane_import_model(VModel *model, const char *file_name);

// Reads the block and layer of that name into the size.
void lorvane_import_part(VScaledPart *size, const std::string &name, dxf_document *document);

#endif
