// The grading dialog's "Grading Table file ?": a ".gtbl" file loaded as a
// local table of a document whose main table is defined.  A run must end
// with no object alive once the document is closed.
#include <cstdint>
#include <cstdlib>

#include "fuzz_korvel.h"
#include "grading_logic.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start_korvel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("table.gtbl");
    return fuzz::read_in_document(input, data, size, [](const std::string &path) {
        grading_sizes_values range = {38, 36, 45, 1, 300, 100, 6.66, 2.5, 0};
        if (!apply_grading_sizes(range, nullptr))
            abort();
        std::string name;
        load_local_table(path, &name);
    });
}
