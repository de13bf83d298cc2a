// belvane: DXF drawings holding many pattern parts drawn loose in the
// ENTITIES section.  What a line is comes from the layer it is drawn on
// (layer_desc.h); open lines that touch are joined into contours, the
// largest contour is a part and every contour or line inside it belongs to
// it; a text inside a part names it ("VAMP#2": part VAMP, multiplicity 2),
// otherwise its position does ("X000012.5Y000040.0").  Every part gets one
// size, 0.  With BELVANE_PARTNAME_ON_PART set the name is drawn on the part
// as outline text.
#ifndef QUENDAL_BELVANE_H
#define QUENDAL_BELVANE_H

#include <libxml/xpath.h>

#include "importer_frame.h"

class VModel;
class VPolyline;
class VScaledPart;
struct dxf_document;

// Reads one DXF-XML file ("-": standard input) into the model: the layer
// table, the parts, then the unit scaling of the parts this file added.
// false, with the reason in the log, for a document that cannot be used.
bool belvane_import_model(VModel *model, const char *file_name);

// The parts of one open document (the layer table read or completed first).
void import_parts(VModel *model, dxf_document *document);

// 1 when a's line has the smaller area, -1 when the larger, 0 when equal
// (a and b point to contour groups): the largest first.
int compare_contour_area(const void *a, const void *b);

// Marks the size's outline (the line of largest area), or gives a size
// without lines a closed rectangle around its bounds as outline.
void complete_part_outline(VScaledPart *size);

// The font of the drawn part names: the first installed font whose name
// begins with "Arial", "Liberation Sans" or "DejaVu Sans" (in that order of
// preference), else the first installed font; null when none loads.
class VTextFont;
VTextFont *part_name_font();

// The frame's hooks: the write policy after the last input (only the
// model, its parts with lines, their sizes with lines and those lines).
importer_hooks belvane_hooks();

#endif
