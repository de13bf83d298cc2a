// esquor: AAMA / Adisa DXF.
//   esquor model [infile] [-o outfile]
//   esquor model [infile] [-s user pass server-url]
#include "esquor.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("esquor"), esquor_import_model);
}
