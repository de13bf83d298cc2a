// kelmish: MicroDynamics DXF drawings.  Every part size is one block whose
// attribute definitions PIECE-NAME and SIZE/WIDTH name the piece and its
// size; the border lines lie on layer "PIECE" (or "0" when that has none)
// and small squares among them are drill holes, read as one point at their
// centre.  Blocks without lines leave nothing in the model.
#ifndef QUENDAL_KELMISH_H
#define QUENDAL_KELMISH_H

#include <string>

#include "importer_frame.h"

struct dxf_document;
class VModel;
class VScaledPart;

bool kelmish_import_model(VModel *model, const char *file_name);

// Reads the block of that name into the size.
void kelmish_import_part(VScaledPart *size, const std::string &block_name, dxf_document *document);

// The "string" of the block's ATTDEF named PIECE-NAME (at most 2047
// characters; empty without one) and of SIZE/WIDTH as a number (-1 without
// one); ATTDEFs without "name" or "string" are passed over, the last of a
// repeated name wins.
void read_block_attdef(const std::string &block_name, dxf_document *document, std::string *piece, double *size);

// The frame's hooks: standard input only with at most three arguments
// after the program's name.
importer_hooks kelmish_hooks();

#endif
