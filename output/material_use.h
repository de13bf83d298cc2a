// The material-use summary of a model: per material type, the area of its
// pieces and the material they are estimated to consume, on the base size
// of every part.  The model properties dialog lists it; the model reports
// print it.
#ifndef QUENDAL_OUTPUT_MATERIAL_USE_H
#define QUENDAL_OUTPUT_MATERIAL_USE_H

#include "containers.h"

class VCAMModel;

// One material of the summary.  The name comes first, so compare_by_name
// sorts a list of them.
struct MaterialUse {
    const char *name;    // the parts' material type text, not copied (points into a VPart); "" for none
    double area;         // mm², area of the pieces of that material
    double consumption;  // mm², estimated material consumption of those pieces
};

// One new MaterialUse per distinct material name of the model's parts, in
// strcmp order of the names: the base size's area and consumption times the
// part's pieces (multiplicity, doubled for a mirrored part), summed over the
// parts that share the name.  A part without base size adds 0, a part
// without VPart counts 0 pieces under the name "".  Every part's
// cached_consumption is refreshed on the way.  Empty for a null model.  The
// caller deletes the entries (delete_material_uses).
col_list material_uses(VCAMModel *model);

// Deletes every entry of the list and empties it.
void delete_material_uses(col_list &uses);

#endif
