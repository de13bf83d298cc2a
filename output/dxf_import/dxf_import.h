// File > Import > Import DXF File: the import dialog's handlers and the
// plain functions they are made of (mode list, importer command, model
// name, open-or-merge, label matching), which test without a display.
#ifndef QUENDAL_OUTPUT_DXF_IMPORT_H
#define QUENDAL_OUTPUT_DXF_IMPORT_H

#include <string>
#include <utility>
#include <vector>

#include <gtk/gtk.h>

#include "containers.h"

class VCAMPart;
class VDXFFilter;

// The items of the preference dxf_importers: "Mode=program" separated by
// ':'; items shorter than three characters or without '=' are skipped.
std::vector<std::pair<std::string, std::string>> dxf_importer_items(const std::string &importers);
// The names the mode combo offers: "Generic DXF File" (translated) first
// unless an item's program is exactly "builtin", then every item's name.
std::vector<std::string> dxf_import_mode_names(const std::string &importers);
// The program of the first item named mode; empty for the generic import
// (no such item, or the program "builtin").
std::string dxf_import_program(const std::string &importers, const std::string &mode);
// The model name of a DXF path: the part after its last '/' (the whole path
// when there is none or nothing follows it).
std::string dxf_model_name(const std::string &dxf_path);
// The importer's argument vector: program (one of the suite's own programs
// from <root>/bin when there), model name, DXF-XML file, "-o", model file.
std::vector<std::string> dxf_importer_argv(const std::string &program, const std::string &model_name,
                                           const std::string &xml_path, const std::string &model_path);
// Whether an imported model replaces the current one: no part, or only the
// untouched start part (model_holds_only_placeholder).  The generic import
// then puts its parts in the place of that part.
bool dxf_import_replaces_model();
// Runs the importer on the filter's DXF-XML file and opens or merges the
// model file it wrote.  Empty on success, else the message to show.
std::string dxf_run_foreign_import(VDXFFilter *filter, const std::string &program);
// The label record (dxf_text_record) naming the part: its point, scaled by
// factor (z 0), lies on or inside a line of the part and is nearest to the
// centre of the base size's box; the first of equal distances.  Null when
// none.
const char *dxf_part_label(VCAMPart *part, const col_list &records, double factor);

// The import after the file was chosen: converts it and shows the dialog
// (or the filter's error).
void dxf_import_open(const char *dxf_path);
// The filter kept on the import dialog, or null.
VDXFFilter *dxf_import_filter();
// The import dialog, null before its first use.
GtkWidget *dxf_import_dialog();

#endif
