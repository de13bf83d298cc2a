// dravik: the standard variant of the SVG-based pattern design files.
//
// Plain documents only: the group "Design" holds the model name and the
// pattern groups; under each pattern's group the boundary (class
// "boundary-complet") and the class groups "hole-gen", "hole-drill",
// "hole-stencil", "mark-notch" and "mark-drill", whose "segment-vis"
// subgroups carry polylines (pairs of numbers between blanks) and circles.
// Every class has its fixed tool; nothing is configured.  Ids from the file
// reach the XPath queries as variables.
#ifndef QUENDAL_DRAVIK_H
#define QUENDAL_DRAVIK_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "containers.h"
#include "geometry.h"

class VModel;
class VScaledPart;

namespace dravik {

// Reads one design file ("-": standard input) into the model; false, with
// the reason in the log, for a document that cannot be used.
bool read_design_file(VModel *model, const char *path);

// The boundary and the class groups of the pattern with that id.
void read_pattern(VScaledPart *size, const char *id, xmlXPathContextPtr context);

// The chains of the class group (new list of point3d_array, owned by the
// caller).
col_list *read_class_group(const char *id, const char *cls, xmlXPathContextPtr context);

// The chain of a polyline or a circle (60 points, the last repeating the
// first); null when the element gives no point.
point3d_array *read_element(xmlNodePtr node);

}  // namespace dravik

#endif
