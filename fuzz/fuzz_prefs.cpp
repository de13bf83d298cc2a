// The preferences file read at start-up, written back at exit and read again.
#include <cstdint>
#include <unistd.h>

#include "fuzz_objects.h"
#include "fuzz_support.h"
#include "prefs.h"
#include "shell.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    log_file = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string path = fuzz::file("korvel.rc");
    // Counted before the first read, so that objects alive from earlier runs do not count against
    // this one.
    const int live = fuzz::live_objects();
    unlink((path + ".bad").c_str());
    if (!fuzz::write_file(path, data, size))
        return 0;
    VPrefs *read = read_prefs_file(path);
    // The reader must return preferences whatever the bytes hold.
    if (!read)
        abort();
    write_prefs_file(read, path);
    // The first set goes before the second read, so neither is left to upset the final count.
    delete read;
    read = read_prefs_file(path);
    delete read;
    fuzz::expect_live_objects(live);
    return 0;
}
