/*
 * Opens DXF documents in their XML form together with the elements an importer starts from, and
 * turns entities into lists of point chains. The opening functions all pass through
 * with_selection, which treats an empty selection as a failure. The reading functions differ in
 * how they pick entities, by filter, XPath expression or ready list, and meet in
 * dxf_read_elements. Only dxf_read_file converts the result to millimetres; the others return
 * coordinates as the entity reader gives them.
 */
#include "dxf_reading.h"

#include <cmath>

#include "polyline_helpers.h"
#include "shell.h"

// with_selection uses these texts as printf formats with the file name as sole argument, so they
// need exactly one %s. The second one also serves when a document has no entities.
const char *const DXF_NO_BLOCKS_LIST = "Cannot find blocks list in document '%s'\n";
const char *const DXF_NO_LAYER_TABLE = "Cannot find layer table in document '%s'\n";

namespace {

xmlNodePtr first_header_variable(xmlXPathContextPtr context, const char *name)
{
    if (const dxf_entity_index *index = dxf_index_of(context))
        return index->headerVariable(name);
    // A context not opened here: the same selection through XPath.
    std::string expression = std::string("/dxf:file/dxf:section[@name=\"header\"]/dxf:variable[@name=\"") + name + "\"]";
    xmlXPathObjectPtr result = dxf_xpath(context, expression.c_str());
    xmlNodePtr found = nullptr;
    if (result && result->type == XPATH_NODESET && result->nodesetval && result->nodesetval->nodeNr > 0)
        found = result->nodesetval->nodeTab[0];
    // The node belongs to the document and stays valid after the query result is freed.
    xmlXPathFreeObject(result);
    return found;
}

// The elements of the layer table, through XPath.
std::vector<xmlNodePtr> layer_table_entries(dxf_document *document)
{
    // The index answers without a query; the XPath expression selects the same table when the
    // document has none.
    if (document->index)
        return document->index->tableEntries("layer");
    xmlXPathObjectPtr table =
        dxf_xpath(document->context, "/dxf:file/dxf:section[@name=\"tables\"]/dxf:table[@name=\"layer\"]/*");
    std::vector<xmlNodePtr> entries;
    if (table && table->type == XPATH_NODESET && table->nodesetval)
        entries.assign(table->nodesetval->nodeTab, table->nodesetval->nodeTab + table->nodesetval->nodeNr);
    xmlXPathFreeObject(table);
    return entries;
}

// This and entity_list work through the index alone, so the document must have one.
std::vector<xmlNodePtr> block_list(dxf_document *document) { return document->index->blocks(); }

std::vector<xmlNodePtr> entity_list(dxf_document *document) { return document->index->entities(); }

// The selection of a document just opened (null with error when it did
// not open).
dxf_document *with_selection(dxf_document *document, const std::string &error, const char *file_name,
                             std::vector<xmlNodePtr> (*select)(dxf_document *), const char *missing,
                             std::vector<xmlNodePtr> *elements)
{
    // Whoever gets null has nothing to close: either the document did not open, or it was closed
    // here because the selection was empty. A document that is returned must be closed by the
    // caller, and the elements are valid only until then.
    if (!document) {
        // The message is passed as an argument and not as the format, since it may contain percent
        // signs.
        log_printf("%s", error.c_str());
        return nullptr;
    }
    *elements = select(document);
    if (elements->empty()) {
        log_printf(missing, file_name);
        dxf_close_document(document);
        return nullptr;
    }
    return document;
}

dxf_document *open_with_selection(const char *file_name, std::vector<xmlNodePtr> (*select)(dxf_document *),
                                  const char *missing, std::vector<xmlNodePtr> *elements)
{
    std::string error;
    dxf_document *document = dxf_open_document(file_name, &error);
    return with_selection(document, error, file_name, select, missing, elements);
}

}  // namespace

dxf_document *dxf_open_blocks(const char *file_name, std::vector<xmlNodePtr> *blocks)
{
    return open_with_selection(file_name, block_list, DXF_NO_BLOCKS_LIST, blocks);
}

// Does the same as dxf_open_blocks for a document opened elsewhere, and takes it over: it is
// closed here when it has no blocks.
dxf_document *dxf_blocks_of(dxf_document *document, const std::string &error, const char *file_name,
                            std::vector<xmlNodePtr> *blocks)
{
    return with_selection(document, error, file_name, block_list, DXF_NO_BLOCKS_LIST, blocks);
}

dxf_document *dxf_open_entities(const char *file_name, std::vector<xmlNodePtr> *entities)
{
    return open_with_selection(file_name, entity_list, DXF_NO_LAYER_TABLE, entities);
}

dxf_document *dxf_open_layer_table(const char *file_name, std::vector<xmlNodePtr> *layers)
{
    return open_with_selection(file_name, layer_table_entries, DXF_NO_LAYER_TABLE, layers);
}

// Gives 0, the code for no unit, when the context, the variable or a usable value is missing.
int dxf_units_code(xmlXPathContextPtr context)
{
    if (!context)
        return 0;
    xmlNodePtr variable = first_header_variable(context, "$INSUNITS");
    if (!variable)
        return 0;
    double flags = getNumberAttr(variable, "flags", 0);
    // Converting a double outside the range of int is undefined, so the range is tested before the
    // cast. Writing the test as a negation also catches NaN, for which both comparisons are false.
    // A fraction is cut off: 4.7 gives 4.
    if (!(flags > -2147483648.0 && flags < 2147483648.0))
        return 0;
    return static_cast<int>(flags);
}

double dxf_units_factor(int code)
{
    // Millimetres per unit, indexed by the $INSUNITS code: 1 is inches (25.4), 4 millimetres (1),
    // 5 centimetres (10), 6 metres (1000). The position is the code, so entries cannot be moved. 0
    // stands for a code without a known length.
    static const double factors[21] = {0,        25.4,    304.8,     1609344, 1,      10,           1000,
                                       1000000,  2.54e-5, 0.0254,    914.4,   1e-7,   1e-6,         0.001,
                                       100,      10000,   100000,    1e12,    1.4959787e14, 9.4605284e18,
                                       3.0856776e19};
    return code >= 1 && code <= 20 ? factors[code] : 0;
}

void dxf_scale_to_mm(int code, col_list *chains)
{
    double factor = dxf_units_factor(code);
    if (factor == 0 || !chains)
        return;
    matrix4 m = matrix4::identity();
    // Elements 0, 5 and 10 are the diagonal of the 4x4 matrix for x, y and z. For inches a
    // coordinate of 2 becomes 50.8. The chains are changed in place, so a second call would scale
    // them again.
    m[0] = m[5] = m[10] = factor;
    transform_chains(m, chains);
}

col_list *dxf_read_elements(xmlXPathContextPtr context, const std::vector<xmlNodePtr> &elements, bool texts,
                            col_list *records)
{
    col_list *result = new col_list(0);
    // The result keeps the order of the elements. takeAll moves the chains over, after which just
    // the list that carried them is deleted. An element that yields null is skipped, so the result
    // may be empty but is not null.
    for (xmlNodePtr e : elements) {
        col_list *chains = dxf_read_entity(context, e, texts, records);
        if (!chains)
            continue;
        result->takeAll(chains);
        delete chains;
    }
    return result;
}

col_list *dxf_read_entities(xmlXPathContextPtr context, const char *expression, bool texts, col_list *records)
{
    std::vector<xmlNodePtr> elements;
    // A missing context or expression, or a query that fails, ends in an empty list just like a
    // query without matches.
    if (context && expression) {
        xmlXPathObjectPtr result = dxf_xpath(context, expression);
        if (result && result->type == XPATH_NODESET && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
                elements.push_back(result->nodesetval->nodeTab[i]);
        xmlXPathFreeObject(result);
    }
    return dxf_read_elements(context, elements, texts, records);
}

col_list *dxf_read_selection(dxf_document *document, const dxf_entity_filter &filter, bool texts, col_list *records)
{
    if (!document || !document->index)
        return new col_list(0);
    return dxf_read_elements(document->context, document->index->select(filter), texts, records);
}

col_list *dxf_read_file(const char *file_name, const char *expression, bool texts, col_list *records)
{
    std::string error;
    dxf_document *document = dxf_open_document(file_name, &error);
    // Null means that the document did not open; a file without matching entities gives an empty
    // list. The caller owns the list.
    if (!document) {
        log_printf("%s", error.c_str());
        return nullptr;
    }
    int code = dxf_units_code(document->context);
    col_list *chains = dxf_read_entities(document->context, expression, texts, records);
    // Code 0 names no unit and code 4 is millimetres already, so both leave the coordinates alone.
    if (chains && code != 0 && code != 4)
        dxf_scale_to_mm(code, chains);
    // The units are read and the entities converted before this, as the context and the elements
    // go with the document.
    dxf_close_document(document);
    return chains;
}
