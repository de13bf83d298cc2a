// File > Import of an HPGL file or an ISO CNC program into a new part (the
// part is the caller's; it goes at the end of the run).  Built twice:
// FUZZ_ISO_CNC chooses the ISO reader.
#include <cstdint>

#include "cam_part.h"
#include "fuzz_korvel.h"
#include "plotter_exchange.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start_korvel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("plotter.plt");
    return fuzz::read_in_document(input, data, size, [](const std::string &path) {
#ifdef FUZZ_ISO_CNC
        VCAMPart *part = read_iso_cnc(path.c_str());
#else
        VCAMPart *part = read_hpgl(path.c_str());
#endif
        delete part;
    });
}
