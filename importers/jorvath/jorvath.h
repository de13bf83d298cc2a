// jorvath: Comelz DXF drawings.  The entities of the ENTITIES section carry
// their part and size in their layer name (part, "_", size code); the
// configured colour lists give each colour's tool, one configured colour
// marks the nesting-direction line, and the outline gets a configured tool.
#ifndef QUENDAL_JORVATH_H
#define QUENDAL_JORVATH_H

#include <string>

struct dxf_document;
class VModel;
class VScaledPart;

bool jorvath_import_model(VModel *model, const char *file_name);

// Reads the entities on that layer into the size.
void jorvath_import_part(VScaledPart *size, const std::string &layer, dxf_document *document);

#endif
