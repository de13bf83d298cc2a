// galdric: DXF drawings written by the Crispin shoe CAD system.  Every block
// is one part in one size; the block name carries the part name, the size
// and optionally the material type:
//   PART-40        part PART, size 40
//   PART-SIZE_40   the same
//   PART-38_5CALF  size 38.5, material type CALF ("_5" is the half size)
//   PART-40LINING  size 40, material type LINING
// The configuration's colour lists decide which entities become cut lines
// of which tool and quality lines of which quality; small closed lines can
// become drill points or small marks; every size and the model get the
// configured size system.
#ifndef QUENDAL_GALDRIC_H
#define QUENDAL_GALDRIC_H

#include <string>

#include "importer_frame.h"

struct dxf_document;
class VModel;
class VScaledPart;

// A block name taken apart.  ok false: the name carries no size.
struct galdric_block_name {
    bool ok = false;
    std::string part;
    double size = 0;
    std::string material;  // "*" when none
};
galdric_block_name parse_block_name(const std::string &block);

bool galdric_import_model(VModel *model, const char *file_name);

// The lines of one block: cut lines by the tool lists, quality lines by the
// quality lists, small closed lines reduced, the outline.
void import_part(VScaledPart *size, const std::string &block_name, dxf_document *document);

// The frame's hooks: the model's base grading system after the inputs.
importer_hooks galdric_hooks();

#endif
