// The exchange with the external nesting program named by the preference
// ext_nesting: the whole model, a job list of CGScaledElement (one per part
// and size of the cut list) and a material describing the sheet, written
// as storable documents into the current folder, then the program run on
// them.  Nothing is read back.
#ifndef QUENDAL_OUTPUT_NESTING_H
#define QUENDAL_OUTPUT_NESTING_H

#include <string>
#include <vector>

#include "storable.h"

// The exchange file names, in the current folder.
extern const char *const nest_model_file;     // "korvel_nest_model.vmd"
extern const char *const nest_list_file;      // "korvel_nest_list.xml"
extern const char *const nest_material_file;  // "korvel_nest_material.vhd"

// One part in one size of a nesting job ("cg.scaledelement").
class CGScaledElement : public storable {
public:
    char *modelReference;  // owned; null when not set
    char *elementName;     // owned; null when not set
    double sizeValue;
    int sizeSystem;        // always written as 0
    int symmetry;          // 1 for the mirrored copy
    int remaining;         // copies wanted
    int priority;          // the part's nest_aux

    static storableClass record;
    // The registry's factory: an element with the defaults.
    static storable *create();

    CGScaledElement();
    ~CGScaledElement() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;

    void setModelReference(const char *text);
    void setElementName(const char *text);
};

// Writes the three exchange files for cut_list (symmetric: a symmetry-1
// twin after every entry of a part with parity).  False when any could not
// be written; the files written before stay.
bool write_nesting_files(bool symmetric);

// The nesting program's argument vector: the words of ext_nesting, the
// three file names and the copy gap and tool compensations 1 to 5 written
// "%lf".  Empty (with *error set) when ext_nesting holds no command.
std::vector<std::string> nesting_argv(std::string *error);

// The external nesting run of the Nest button: empties the undo list,
// writes the files and runs the program, and tells the user how it ended.
// True when the program ended with status 0.
bool run_external_nesting(bool symmetric);

#endif
