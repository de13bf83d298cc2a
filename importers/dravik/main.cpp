// dravik: SVG-based pattern design files, standard variant.
//   dravik [infile ... ] [-o outfile]
//   dravik [infile ... ] [-s user pass server-url]
// The first argument is an input file already: the model's reference is
// fixed.
#include "dravik.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("dravik"), dravik::read_design_file);
}
