// A hide record, VMaterial (persistent class "hide"): one piece of material
// to cut from, normally a leather hide, with its commercial references,
// material type, the supplier's declared area and the closed lines drawn on
// it, each on a quality (its layer).  The largest line is the boundary;
// quality 6 marks zones that must not be used.  Material files (".vhd")
// hold one such record and its lines.  Only the main program has it.
#ifndef QUENDAL_MODEL_HIDE_H
#define QUENDAL_MODEL_HIDE_H

#ifndef QUENDAL_IMPORTER_BUILD

#include "containers.h"
#include "storable.h"

class VMaterial : public storable {
public:
    char *supplier_reference;  // owned texts; null when missing
    char *order_reference;
    char *batch_reference;
    char *quality;
    char *type;                // material type name
    int type_id;               // material type number; -1 none
    double totalarea;          // usable area, mm² (derived)
    double supplierarea;       // declared by the supplier, mm²
    int num_qarea[7];          // per quality: number of zones (derived)
    double qarea[7];           // per quality: summed area, mm² (derived)
    col_list hidearea;         // VPolyline, owned: boundary and zones

    static storableClass record;
    static storable *create();

    VMaterial();
    ~VMaterial() override;

    storableClass *classRecord() override { return &record; }
    // Derives the areas first.
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;

    // Recomputes the counts and areas per quality, the usable area and the
    // boundary flag (0x400) from the lines of qualities 0 to 6.
    void computeAreas();
};

#endif

#endif
