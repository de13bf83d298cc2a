// harvune: Elitron and Sipeco DXF.
//   harvune model [infile] [-o outfile]
//   harvune model [infile] [-s user pass server-url]
#include "harvune.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("harvune"), harvune_import_model);
}
