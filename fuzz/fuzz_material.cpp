// File > Import > Dastrel VHD File: a material file's lines made a new part
// of the open document.  The file's hides stay alive, unsaved, by design;
// everything else must be gone once the document is closed.
#include <cstdint>

#include "fuzz_korvel.h"
#include "hide.h"
#include "model_exchange.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start_korvel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("material.vhd");
    return fuzz::read_in_document(
        input, data, size, [](const std::string &path) { import_material_file(path, false); },
        [] {
            col_list hides(*storable::objectsOfClass(&VMaterial::record));
            col_node *node = hides.first;
            for (int i = 0; i < hides.count; ++i, node = node->next)
                delete static_cast<VMaterial *>(node->data);
        });
}
