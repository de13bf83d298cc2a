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
    const int live = fuzz::live_objects();
    if (!fuzz::write_file(input, data, size))
        return 0;
    fuzz::new_document();
    merge_model_file(input);
    fuzz::drop_document();
    fuzz::expect_live_objects(live);
    return 0;
}
