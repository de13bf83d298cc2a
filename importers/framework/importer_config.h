// The importer programs' configuration: one persistent class, VImporterPrefs
// ("trovex-config"), read once at start from <root>/etc/trovex/NAME.xml (NAME
// the program's built-in name) and never written.  Each key is acted on by
// some readers and ignored by the others:
//
//   key (field)                     default   acted on by
//   outside_border_qual             0         galdric
//   tool (16 lists, index 0..15)    {7,2} {1} jorvath, galdric (colours per tool)
//   qual (7 lists, index 0..6)      empty     galdric (colours per quality)
//   stab_output_points              0         galdric
//   stab_input_diameter             -1.0      galdric
//   size_system                     1         galdric
//   vospel-cad (vospel_cad)         false     esquor; forces three keys at load
//   reorient_lines                  true      esquor
//   out_border_default_qual         3         esquor
//   symmetric                       false     arvesk
//   min_radius                      0         arvesk
//   tarnel_quendal_elitron          false     harvune
//   lectra_win_ignore_layer         false     fennox
//   lectra_win_defined_color_quals  false     fennox (also its command line)
//   lectra_win_nodoublemarking      false     fennox (also its command line)
//   filter_lines                    true      esquor
//   comelz_outborder_tool           5         jorvath
//   nest_dir_layer                  -1        jorvath
//   low_pass_filter_precision       0.025     arvesk
//   high_pass_filter_precision      0.025     arvesk
//   nyssel_prefix_parts_names       false     nobody
//   aama_variant                    false     nobody
//
// In the file, scalars are attributes of their type without index; list
// entries are int attributes "tool" or "qual" whose index is the list number
// and whose subindex the position, from 0 without gaps.
#ifndef QUENDAL_IMPORTER_CONFIG_H
#define QUENDAL_IMPORTER_CONFIG_H

#include <string>

#include "storable.h"

// The number of tool and quality lists, and the most entries a list holds.
const int IMPORTER_TOOL_LISTS = 16;
const int IMPORTER_QUAL_LISTS = 7;
const int IMPORTER_LIST_MAX = 1024;

class VImporterPrefs : public storable {
public:
    int outside_border_qual;
    int *tool[IMPORTER_TOOL_LISTS];  // owned arrays (null when empty)
    int ntool[IMPORTER_TOOL_LISTS];
    int *qual[IMPORTER_QUAL_LISTS];
    int nqual[IMPORTER_QUAL_LISTS];
    int stab_output_points;
    double stab_input_diameter;
    int size_system;
    bool vospel_cad;
    bool reorient_lines;
    int out_border_default_qual;
    bool symmetric;
    double min_radius;
    bool tarnel_quendal_elitron;
    bool lectra_win_ignore_layer;
    bool lectra_win_defined_color_quals;
    bool lectra_win_nodoublemarking;
    bool filter_lines;
    int comelz_outborder_tool;
    int nest_dir_layer;
    double low_pass_filter_precision;
    double high_pass_filter_precision;
    bool nyssel_prefix_parts_names;
    bool aama_variant;

    // The defaults of the table above.
    VImporterPrefs();
    ~VImporterPrefs() override;
    // The storable factory: a new default object.
    static storable *create();

    storableClass *classRecord() override;
    // Writes nothing: no attribute list at all.
    storable_attr_list *save() override;
    // Clears every list, reads the scalars that are present (the others
    // keep their values), then the lists (at most 1024 entries each, up to
    // the first missing subindex); vospel-cad forces reorient_lines false,
    // out_border_default_qual 0 and filter_lines false.
    void load(storable_attr_list *attributes) override;

    // Frees the 16 tool lists and the 7 qual lists; every count becomes 0.
    void clearLists();

    // Whether list i of tool (qual) holds the value; false for a bad index.
    bool toolListHas(int i, int value) const;
    bool qualListHas(int i, int value) const;
};

// The registration of "trovex-config" with VImporterPrefs::create, present in
// every importer program.
extern storableClass register_config_class;

// The program's configuration object; null in the programs that read none
// (belvane, dravik, istrel, kelmish, lorvane).
extern VImporterPrefs *importer_config;

// The configuration file of a program: <root>/etc/trovex/NAME.xml.
std::string importer_config_path(const char *program_name);

// Reads the configuration document at path: its single object when that is
// of class "trovex-config", else (missing, unreadable, no object, several
// objects, another class) a new default object.  Nothing is logged.  Every
// other object the file gave is kept out of later saves; so is the answer.
VImporterPrefs *read_importer_config(const std::string &path);

#endif
