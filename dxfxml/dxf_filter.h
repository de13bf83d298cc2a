// The main program's handle on one DXF file during an import.
//
// VDXFFilter converts the DXF file with the converter (the preference
// plexon_cmd, run through the platform launcher, never a shell) into a
// DXF-XML file in the private temporary folder, opens it, and answers the
// block, layer and colour lists the import dialog shows.  readLines turns
// the entities of one block (or of the ENTITIES section) that pass the
// layer, colour and line-type filters into point chains in millimetres;
// readLayers gives the chains of every layer at once, from one reading.
// The texts of the last selection are kept as label records.
//
// Plain C++, glib lists and libxml2: no GTK.
#ifndef QUENDAL_DXF_FILTER_H
#define QUENDAL_DXF_FILTER_H

#include <glib.h>

#include <functional>
#include <string>
#include <vector>

#include "containers.h"
#include "dxf_readers.h"
#include "dxf_selection.h"

// Incremented for every temporary DXF-XML name made (the first ends in .001).
extern int dxf_filter_counter;

// The name shown for the block list's first entry.
#define DXF_ENTITIES_SECTION "Entities Section"

class dxf_chain_store;

class VDXFFilter {
public:
    // Runs the converter on the DXF file and opens its output; the caller
    // checks error and shows error_text.
    explicit VDXFFilter(const char *dxf_path);
    // Deletes the temporary files and frees the document and the records.
    ~VDXFFilter();
    VDXFFilter(const VDXFFilter &) = delete;
    VDXFFilter &operator=(const VDXFFilter &) = delete;

    // "Entities Section" and the block-name of every block of the BLOCKS
    // section; null when the document did not open.  Owned strings.
    GList *blockNames();
    // The names of the layer table's entries; without a layer table the
    // layers the entities use (document order, each once).  Null when the
    // document did not open.
    GList *layerNames();
    // The names of the colours used by entities and block entities,
    // ascending by number; null when the document did not open.
    GList *colorNames();
    // The names of the line-type table's entries; empty without the table.
    GList *lineTypeNames();
    // The chains (owned by the caller) of the selection, in millimetres; null
    // when the document did not open.  Lists of strings may be null (no
    // filter).  units: 1 mm, 2 cm, 3 inches, else the document's $INSUNITS.
    col_list *readLines(const char *block_name, GList *layers, GList *colors, GList *line_types, int units,
                        bool texts, bool flatten);

    // One part per layer: for every name layerNames gives but "0", in that
    // order, the chains readLines gives for that layer alone (block, colour
    // and line-type filters as readLines takes them), all of them read in
    // one pass over the selection, each element into the chains of its
    // layer.  take is called once per name, in order, with the chains
    // (owned by take; empty for a layer nothing uses).  The label records
    // are then those of the last name.  False when the document did not
    // open or its entities no longer read (error set; take not called).
    bool readLayers(const char *block_name, GList *colors, GList *line_types, int units, bool texts, bool flatten,
                    const std::function<void(const std::string &layer, col_list *chains)> &take);

    // The unit factor readLines used last (1 before any read).
    double lastFactor() const { return last_factor; }

    dxf_document *document = nullptr;
    std::string dxf_path;
    std::string temp_path;        // the temporary DXF-XML file; empty when none was made
    std::string temp_model_path;  // temp_path + ".vmd", made on demand
    bool error = false;
    std::string error_text;
    col_list text_records;        // dxf_text_record of the last readLines

    // The temporary model file's name (made once).
    const char *tempModelPath();

private:
    void fail(const std::string &text);
    // Reads the selection once: every element of the ENTITIES section (or
    // of the blocks named block_name) but dimensions that passes the colour
    // and line-type filters goes to route, which gives the store for its
    // chains (null: the element is left out) and says whether its texts
    // become label records.  The chains go in scaled, flattened and each
    // cleaned.  False, with the error set and the label records as they
    // were, when the converter's output no longer reads.
    bool readSelection(const char *block_name, GList *colors, GList *line_types, int units, bool texts,
                       bool flatten, const std::function<dxf_chain_store *(xmlNodePtr, bool *records)> &route);
    double last_factor = 1;
};

// The name of colour number n: "BLACK" ... "WHITE" for 0 to 7, else
// "Color %3d".
std::string dxf_color_name(int n);
// The colour number of a list entry: one of the eight names, else read with
// "%*s %d"; -1 when no number.
int dxf_color_number(const char *entry);
// The factor to millimetres of a DXF $INSUNITS code; 0 for codes outside
// the table (1 to 20).
double dxf_unit_factor(int code);
// The factor readLines applies for a units choice, the document's
// $INSUNITS read when the choice is not 1, 2 or 3 (null document: 1).
double dxf_units_factor(int units, const dxf_document *document);

// Cleans a list of point3d_array chains: spikes and redundant points
// filtered, chains that meet within 0.25 mm joined, points nearer than
// 0.002 mm to the last kept point dropped.  The list then holds new chains
// in place of its own, which are freed.
void simplify_and_join_lines(col_list *chains);

// Frees a GList of owned strings.
void dxf_free_names(GList *names);

// Why a filter program (the converter or an importer) could not be run, as
// one line in the log and on standard error: "Cannot execute filter PATH:
// REASON", with the program tried and the reason the launcher gave (or
// why the command could not be split into words).  The message the user
// sees stays "Cannot execute %s filter !".
void dxf_report_filter_failure(const std::string &program, const std::string &reason);

#endif
