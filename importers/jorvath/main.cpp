// jorvath: Comelz DXF.
//   jorvath model [infile] [-o outfile]
//   jorvath model [infile] [-s user pass server-url]
#include "importer_frame.h"
#include "jorvath.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("jorvath"), jorvath_import_model);
}
