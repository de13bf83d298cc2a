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
// A tree read with compact attributes keeps each element's attributes in a
// plain list instead of libxml2 attribute nodes: a fraction of the memory,
// and dxf_tree_attribute reads them.  Such a tree gets its attribute nodes
// from dxf_tree_add_attribute_nodes before anything that walks them (XPath,
// xmlGetNoNsProp) is used on it; the list stays valid after that.
//
// Left out of the tree: comments and processing instructions (no reader
// looks at them).  The parser is the one every DXF-XML document gets (no
// network, no entity substitution, no DTD loading); a gzip-compressed file
// reads like a plain one, "-" is standard input.
#ifndef QUENDAL_DXF_TREE_H
#define QUENDAL_DXF_TREE_H

#include <libxml/tree.h>

#include <cstddef>
#include <functional>

struct dxf_tree;

// Reading the ENTITIES section as a stream.  The ENTITIES sections are the
// dxf:section elements named "entities" under the root dxf:file (dxf the
// namespace declared with that prefix on the root).  Each element child of
// such a section is built as the rest of the tree is, handed to entity once
// it is complete, and released after the call: the section stays empty in
// the tree (text between its children is dropped), and a drawing of any
// size costs the memory of its largest entity.  The element's parent is
// the section and its doc the document being read; it must not be kept.
struct dxf_tree_stream {
    std::function<void(xmlNodePtr element)> entity;
    // Build nothing but the root and the sections: the other sections'
    // contents are parsed (the file must still be well-formed) and dropped.
    // For a second reading of a file whose other sections are held already.
    bool entities_only = false;
};

// Handing the blocks over as they are read, so that another thread can
// work on each while the rest of the file is parsed.  The blocks are the
// dxf:block children of the dxf:section elements named "blocks" under the
// root dxf:file.  block is called on the parsing thread once a block's end
// tag is read; the block stays in the tree and nothing in it changes again
// (its own next sibling does).  plain is false when an attribute of the
// block or of anything in it has a namespace: until parsed has returned,
// the tree keeps such attributes apart (it reads them as in no namespace),
// so that its own tables never change while a handed-over block is read.
// parsed is called on the parsing thread when the parse has ended, well
// or not, before the tree is completed or released: it waits until no
// handed-over block is read any longer.
struct dxf_tree_blocks {
    std::function<void(xmlNodePtr block, bool plain)> block;
    std::function<void()> parsed;
};

// The document read from file_name, or null when the file cannot be read
// or is not well-formed XML with a root element.  *tree receives what owns
// the document (null on failure).  With stream, the ENTITIES sections are
// read as a stream (above); entity may have been called for elements read
// before a failure.  Without stream, blocks (when given) hands the blocks
// over as they are read (above).  What the functions of stream or blocks
// throw, and a failed allocation, stop the parse and are thrown again once
// the parser and the tree are freed.
xmlDocPtr dxf_read_tree(const char *file_name, int parser_options, dxf_tree **tree,
                        bool compact_attributes = false, const dxf_tree_stream *stream = nullptr,
                        const dxf_tree_blocks *blocks = nullptr);

// Gives every element of a tree read with compact attributes its libxml2
// attribute nodes (once; later calls and other documents are left as they
// are).
void dxf_tree_add_attribute_nodes(xmlDocPtr doc);

// The value of the element's attribute of that name in no namespace when
// the element belongs to a tree read with compact attributes: *value is the
// text (null when there is no such attribute) and the answer true.  False
// for any other node: the caller asks libxml2.
bool dxf_tree_attribute(xmlNodePtr element, const char *name, const char **value);

// The same for count names at once (one walk of the element's list):
// values[i] is the text of names[i], or null.
bool dxf_tree_attributes(xmlNodePtr element, const char *const *names, int count, const char **values);

// True the first time it is asked for an element of a document read by
// dxf_read_tree, false every later time while the document lives (a
// streamed entity: while it is being handed over): what a reader says of an
// element is said once, however often the element is read (a block read in
// several passes, a block placed by many INSERTs).  True every time for an
// element of any other document.
bool dxf_tree_first_notice(xmlNodePtr element);

// Releases a document read by dxf_read_tree.  Null is allowed.
void dxf_free_tree(dxf_tree *tree);

#endif
