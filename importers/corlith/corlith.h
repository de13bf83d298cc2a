// corlith: DXF drawings in which every part is drawn once as a block and
// placed by INSERT entities of the ENTITIES section.
//
// Every block whose name begins with an ASCII letter or digit is a part
// template; each INSERT of it becomes one part of the model, turned about z
// by the INSERT's rotation and moved to its position.  Within a block the
// layers "Q0" to "Q6" give a line's quality, the colours 1 to 5 its tool
// (colour 5: marking lines, never joined; TEXT outlines: tool-5 marking
// lines too) and the z of a chain's ends its vertical cutting angle.
// Templates are never written; lines of placed parts get layer 0.
#ifndef QUENDAL_CORLITH_H
#define QUENDAL_CORLITH_H

struct dxf_document;
class VModel;
class VScaledPart;

// Reads one DXF-XML file ("-": standard input) into the model.  false, with
// the reason in the log, for a document that cannot be used.
bool corlith_import_model(VModel *model, const char *file_name);

// Reads the block into the size (qualities 0 to 6, then any layer when
// nothing was found) and chooses its outline.
void corlith_import_part(VScaledPart *size, const char *block_name, dxf_document *document);

// Reads the block's entities on layer "Q<quality>" (any layer for a
// negative quality), colour by colour, into lines of the size.
void corlith_import_block_lines(VScaledPart *size, const char *block_name, dxf_document *document, int quality);

#endif
