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

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

struct dxf_document;
class VModel;
class VScaledPart;

// The entities of one block (attribute definitions left out), sorted once
// by their layer and colour texts, each list in document order: the
// selections a block needs, 8 x 255 of them, without walking the block
// each time.  Layers and colours compare as text, as the XPath tests
// @layer="Q1" and @color="3" do.
struct corlith_block {
    // The entities of the blocks of that name in the document.
    corlith_block(dxf_document *document, const std::string &name);
    // Those given, of a document whose XPath context is context (null when
    // none of them is an INSERT, whose reading needs it).
    corlith_block(xmlXPathContextPtr context, const std::vector<xmlNodePtr> &entities);
    xmlXPathContextPtr context;
    std::map<std::pair<std::string, std::string>, std::vector<xmlNodePtr>> by_layer_colour;
    std::map<std::string, std::vector<xmlNodePtr>> by_colour;
};

// Reads one DXF-XML file ("-": standard input) into the model.  false, with
// the reason in the log, for a document that cannot be used.  The file is
// parsed on a thread of its own, and the templates are made from their
// blocks as these are read.
bool corlith_import_model(VModel *model, const char *file_name);
// The same with the whole file parsed first and each template made in its
// turn: the model, the order of its objects and the log are the same.
bool corlith_import_model_in_turn(VModel *model, const char *file_name);

// Reads the block into the size (qualities 0 to 6, then any layer when
// nothing was found) and chooses its outline.
void corlith_import_part(VScaledPart *size, const corlith_block &block);

// Reads the block's entities on layer "Q<quality>" (any layer for a
// negative quality), colour by colour, into lines of the size.
void corlith_import_block_lines(VScaledPart *size, const corlith_block &block, int quality);

#endif
