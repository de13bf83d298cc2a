// kelmish: MicroDynamics DXF.
//   kelmish model [infile] [-o outfile]
//   kelmish model [infile] [-s user pass server-url]
#include "importer_frame.h"
#include "kelmish.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("kelmish"), kelmish_import_model, kelmish_hooks());
}
