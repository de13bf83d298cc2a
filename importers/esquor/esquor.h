// esquor: AAMA / Adisa DXF drawings.  Every block is one size of one part,
// its name the part's name, a separator (the last ";", else the last "_",
// else the last "#") and the size.  The entities' numbered layer and colour
// make them cut lines with a tool, quality lines, strip reference lines or
// the grain line (the part's rotation vector and tolerance).  The
// configuration keys filter_lines, reorient_lines, vospel-cad and
// out_border_default_qual steer the reading.
#ifndef QUENDAL_ESQUOR_H
#define QUENDAL_ESQUOR_H

#include <string>

struct dxf_document;
class VModel;
class VScaledPart;

// Reads one DXF-XML file ("-": standard input) into the model; false, with
// the reason in the log, for a document that cannot be used.
bool esquor_import_model(VModel *model, const char *file_name);

// Reads the block of that name into the size.
void esquor_import_part(VScaledPart *size, const std::string &block_name, dxf_document *document);

#endif
