// belvane: generic multiple-part DXF.
//   belvane model [infile] [-o outfile]
//   belvane model [infile] [-s user pass server-url]
#include "belvane.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("belvane"), belvane_import_model, belvane_hooks());
}
