// istrel: Shoemaster DXF.
//   istrel model [infile] [-o outfile]
//   istrel model [infile] [-s user pass server-url]
#include "importer_frame.h"
#include "istrel.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("istrel"), istrel_import_model);
}
