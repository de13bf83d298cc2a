// The importer framework every importer program links
// (quendal_importer_framework): include this one header.
//   dxf_reading.h             opening DXF-XML, units, entity collection
//   dxf_readers.h             the shared entity readers (importer form)
//   dxf_selection.h           the document and its entity selection
//   model_building.h          model, parts, sizes, chains to lines, outline
//   polyline_helpers.h        line and point helpers
//   fonts_and_properties.h    fonts by prefix, property-table additions
//   importer_config.h         the configuration class "trovex-config"
//   importer_frame.h          the program frame: importer_main, the table of
//                             the twelve programs, hooks for their own rules
#ifndef QUENDAL_IMPORTER_FRAMEWORK_H
#define QUENDAL_IMPORTER_FRAMEWORK_H

#include "dxf_reading.h"
#include "fonts_and_properties.h"
#include "importer_config.h"
#include "importer_frame.h"
#include "model_building.h"
#include "polyline_helpers.h"

#endif
