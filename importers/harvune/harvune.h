// harvune: Elitron and Sipeco DXF drawings.  Every part size is one layer
// of the layer table, named after the part, "_" and a size code; the
// entities of the ENTITIES section on that layer are its lines, their
// colour giving the tool.  The configuration key tarnel_quendal_elitron
// selects the tarnel colour convention, which also reads texts and joins
// open segments whose ends lie nearer than 1.
#ifndef QUENDAL_HARVUNE_H
#define QUENDAL_HARVUNE_H

#include <string>

#include "containers.h"

struct dxf_document;
class VModel;
class VScaledPart;

bool harvune_import_model(VModel *model, const char *file_name);

// Reads the entities on that layer into the size.
void harvune_import_part(VScaledPart *size, const std::string &layer, dxf_document *document);

// Joins open chains whose ends lie nearer than 1 in the plane (joined
// chains are freed), then drops points nearer than 0.002 to the one before.
void join_close_segments(col_list *chains);

#endif
