// What the harnesses share: a private folder for the files they read and
// write, and the check that nothing a run made stays alive after it.
#ifndef QUENDAL_FUZZ_SUPPORT_H
#define QUENDAL_FUZZ_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "storable.h"

namespace fuzz {

// A folder of this process under the system temp folder, made once.
inline const std::string &folder()
{
    static std::string made = [] {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quendal-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        return pattern;
    }();
    return made;
}

inline std::string file(const char *name)
{
    return folder() + "/" + name;
}

inline bool write_file(const std::string &path, const uint8_t *data, size_t size)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

inline int live_objects()
{
    return storable_objects ? storable_objects->count : 0;
}

// Every object a run made must be gone when it ends: a read that leaves
// objects alive that no document owns is a finding.
inline void expect_live_objects(int expected)
{
    if (live_objects() == expected)
        return;
    fprintf(stderr, "fuzz: %d objects alive after the run, %d expected\n", live_objects(), expected);
    storable::dumpObjects(storable_objects, stderr);
    abort();
}

}  // namespace fuzz

#endif
