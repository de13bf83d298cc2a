// File > Merge Model: the parts of a model file added to the open document.
// A run must end with no object alive once the document is closed.
#include <cstdint>

#include "fuzz_korvel.h"
#include "model_exchange.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start_korvel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("merged.vmd");
    return fuzz::read_in_document(input, data, size, [](const std::string &path) { merge_model_file(path); });
}
