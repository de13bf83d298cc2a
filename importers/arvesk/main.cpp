// arvesk: SVG-based pattern design files.
//   arvesk [-paper] [infile ... ] [-o outfile]
//   arvesk [-paper] [infile ... ] [-s user pass server-url]
#include "design_reader.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("arvesk"), read_design_file, arvesk_hooks());
}
