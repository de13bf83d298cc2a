// The material consumption rule shared by the operations of a graded size
// (scaled_part_ops.cpp, scaled_part_nesting.cpp).  Main program only.
#ifndef QUENDAL_MODEL_SCALED_PART_OPS_H
#define QUENDAL_MODEL_SCALED_PART_OPS_H

#ifndef QUENDAL_IMPORTER_BUILD

// The material used by one piece: the larger of the piece area and half the
// pair envelope's area, corrected by the material type of that name (else by
// the default type "*"; without it, uncorrected after a log line).
double material_consumption(double piece_area, double envelope_area, const char *type_name);

#endif

#endif
