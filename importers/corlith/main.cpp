// corlith: DXF by block.
//   corlith model [infile] [-o outfile]
//   corlith model [infile] [-s user pass server-url]
#include "corlith.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("corlith"), corlith_import_model);
}
