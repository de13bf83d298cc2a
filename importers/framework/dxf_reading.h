// DXF-XML reading in the importer programs: opening a document, the units
// of the drawing, collecting the chains of selected entities and the text
// records.  The entity readers themselves are the shared ones
// (dxfxml/dxf_readers.h, importer form); the document opening and the
// entity selection are dxfxml/dxf_selection.h.
//
// A reader program does:
//     std::string error;
//     dxf_document *doc = dxf_open_document(file, &error);
//     if (!doc) { log_printf("%s", error.c_str()); exit(1); }
//     dxf_entity_filter f;  f.block = name;  f.layer = "Q1";  f.colour(3);
//     f.skip_attdef = true;
//     col_list *chains = dxf_read_selection(doc, f, false, &records);
//     ... add_lines(size, chains, ...); delete chains;
//     dxf_close_document(doc);
// Names read from the file (block and layer names) go into the filter as
// they are: they are never formatted into an XPath expression.
#ifndef QUENDAL_IMPORTER_DXF_READING_H
#define QUENDAL_IMPORTER_DXF_READING_H

#include <vector>

#include "containers.h"
#include "dxf_readers.h"
#include "dxf_selection.h"

// The failure texts of the readers' top selections (format with the file
// name, write to the log and end with status 1).
extern const char *const DXF_NO_BLOCKS_LIST;  // "Cannot find blocks list in document '%s'\n"
extern const char *const DXF_NO_LAYER_TABLE;  // "Cannot find layer table in document '%s'\n"

// The DXF units code of the drawing: the "flags" of the header variable
// $INSUNITS truncated to an integer; 0 when there is none.  ($LUNITS is a
// number format, not a unit, and is not read.)
int dxf_units_code(xmlXPathContextPtr context);

// The reader programs' first step: opens file_name and takes the elements
// of its top selection (the blocks, the entities, or the entries of the
// layer table).  Null when the file does not open (its error in the log) or
// the selection is empty (DXF_NO_BLOCKS_LIST, or DXF_NO_LAYER_TABLE for the
// entities and the layer table, in the log; the document closed).
dxf_document *dxf_open_blocks(const char *file_name, std::vector<xmlNodePtr> *blocks);
dxf_document *dxf_open_entities(const char *file_name, std::vector<xmlNodePtr> *entities);
dxf_document *dxf_open_layer_table(const char *file_name, std::vector<xmlNodePtr> *layers);
// The second half of dxf_open_blocks, for a document opened otherwise
// (dxf_document_reading): null with error in the log when it did not open.
dxf_document *dxf_blocks_of(dxf_document *document, const std::string &error, const char *file_name,
                            std::vector<xmlNodePtr> *blocks);

// Millimetres per drawing unit of a units code (1 inch ... 20 parsec); 0
// for codes outside 1..20.
double dxf_units_factor(int code);

// Every point of every chain multiplied by the code's factor (x, y and z);
// codes outside 1..20 change nothing.
void dxf_scale_to_mm(int code, col_list *chains);

// A new chain list with the chains of every element the XPath expression
// selects, in document order (empty without an expression or when the
// result is not a node set).  TEXT and MTEXT give outlines only when texts
// is set; each with a non-empty string adds a record to records when given.
col_list *dxf_read_entities(xmlXPathContextPtr context, const char *expression, bool texts, col_list *records);

// The same for elements selected already (dxf_entity_index::select).
col_list *dxf_read_elements(xmlXPathContextPtr context, const std::vector<xmlNodePtr> &elements, bool texts,
                            col_list *records);

// The same for the elements a filter selects in the open document.
col_list *dxf_read_selection(dxf_document *document, const dxf_entity_filter &filter, bool texts, col_list *records);

// A new chain list read from the whole file in millimetres (scaled unless
// the units code is 0 or 4), or null with the failure text in the log.
col_list *dxf_read_file(const char *file_name, const char *expression, bool texts, col_list *records);

#endif
