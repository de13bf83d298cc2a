// galdric: Crispin DXF (see galdric.h).
//   galdric model [infile] [-o outfile]
//   galdric model [infile] [-s user pass server-url]
#include "galdric.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("galdric"), galdric_import_model, galdric_hooks());
}
