// fennox: DXF drawings written by Lectra systems.  Every block is one part
// in one size, named by its attribute definitions PNAME and PSIZE; the
// block's entities are sorted by DXF layer into border (2), holes (5, 7),
// segments (3, 4) and marking lines (6), or with defined colour qualities
// by colour into quality lines.  Empty sizes and parts leave the model.
//
// Command line: switches first, then pairs of a model word and an input
// file (the main program's "Lectra-win" mode runs
// `fennox base in.xml -o out.vmd`):
//   fennox [-nodoublemarking] [-defined_color_quals] model [infile] [-o outfile]
//   fennox [-nodoublemarking] [-defined_color_quals] model [infile] [-s user pass server-url]
// The model is named by the first argument that is not a switch.
#ifndef QUENDAL_FENNOX_H
#define QUENDAL_FENNOX_H

#include <string>

#include "importer_frame.h"

struct dxf_document;
class VModel;
class VScaledPart;

bool fennox_import_model(VModel *model, const char *file_name);

// The "string" of the block's ATTDEF named PNAME (at most 2047 characters;
// empty without one) and of PSIZE as a number (-1 without one); the last of
// a repeated name wins.
void read_block_attdef(const std::string &block_name, dxf_document *document, std::string *name, double *size);

// The lines of one block.
void import_part(VScaledPart *size, const std::string &block_name, dxf_document *document);

// The frame's hooks: the switches, the model name and the pairing rule.
importer_hooks fennox_hooks();

#endif
