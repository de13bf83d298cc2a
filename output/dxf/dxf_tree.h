// Reading a DXF-XML document into a read-only libxml2 tree, fast.
//
// A drawing of a few thousand parts is a DXF-XML file of millions of
// attributes; libxml2's own tree builder spends most of its time allocating
// them one by one.  dxf_read_tree parses the file with libxml2's SAX2
// parser and lays the same tree out (elements, their namespace records,
// attributes with their one text child, text content) in large blocks that
// are released together.  XPath, xmlGetNoNsProp, xmlNodeGetContent and the
// readers work on it as on any libxml2 tree; it must never be changed or
// given to xmlFreeDoc: dxf_free_tree releases it.
//
// Left out of the tree: comments and processing instructions (no reader
// looks at them).  The parser is the one every DXF-XML document gets (no
// network, no entity substitution, no DTD loading); a gzip-compressed file
// reads like a plain one, "-" is standard input.
#ifndef QUENDAL_DXF_TREE_H
#define QUENDAL_DXF_TREE_H

#include <libxml/tree.h>

struct dxf_tree;

// The document read from file_name, or null when the file cannot be read
// or is not well-formed XML with a root element.  *tree receives what owns
// the document (null on failure).
xmlDocPtr dxf_read_tree(const char *file_name, int parser_options, dxf_tree **tree);

// Releases a document read by dxf_read_tree.  Null is allowed.
void dxf_free_tree(dxf_tree *tree);

#endif
