// lorvane: Teseo DXF.
//   lorvane model [infile] [-o outfile]
//   lorvane model [infile] [-s user pass server-url]
#include "importer_frame.h"
#include "lorvane.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("lorvane"), lorvane_import_model);
}
