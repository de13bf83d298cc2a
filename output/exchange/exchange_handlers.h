// File > Export > DXF (AAMA and simple schemes; all sizes, the sizes the
// Cut / Print Samples dialog chose, the base sizes), File > Export > HPGL
// PLT File, File > Import > HPGL PLT File and File > Import > CNC File:
// the menu handlers and the steps after the file chooser, which test
// without a display.
#ifndef QUENDAL_OUTPUT_EXCHANGE_HANDLERS_H
#define QUENDAL_OUTPUT_EXCHANGE_HANDLERS_H

#include <string>

class VCAMPart;

// Export modes: the scheme is CheapCAD when mode % 1000 is 1, else AAMA;
// from 1000 on only the sizes of dxf_export_selection are written.
enum {
    DXF_EXPORT_AAMA = 0,
    DXF_EXPORT_SIMPLE = 1,
    DXF_EXPORT_AAMA_SELECTION = 1000,
    DXF_EXPORT_SIMPLE_SELECTION = 1001
};

// The chosen name with ext (".dxf", ".plt") appended unless it already
// ends in it (exact case); empty for an invalid name (empty, or with '*').
std::string export_file_name(const char *chosen, const char *ext);

// The common DXF export: checks the model, asks for the file and writes it.
void export_dxf(int mode);
// The steps after the file chooser: name checked and completed, an
// existing file only replaced on "yes", the file written.  True when
// written; every failure shown.
bool export_dxf_to(int mode, const char *chosen);
// The selected-parts exports (mode 1000 or 1001): the selection, checked
// against the model, must hold something.
void export_dxf_selection(int mode);

// The HPGL steps after the size prompt and the file chooser.
bool export_hpgl_to(const char *chosen, double size);

// Reads the file and adds its part to the model (with its button, made the
// current part); false, with "Error importing HPGL file !" / "Error
// importing CNC file !" shown, when nothing could be read.
bool import_hpgl_file(const char *path);
bool import_cnc_file(const char *path);

#endif
