// fennox: Lectra DXF (see fennox.h).
#include "fennox.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    return importer_main(argc, argv, *importer_program_named("fennox"), fennox_import_model, fennox_hooks());
}
