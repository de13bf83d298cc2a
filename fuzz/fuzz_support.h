// What the harnesses share: a private folder for the files they read and
// write, and a root folder for the programs.
#ifndef QUENDAL_FUZZ_SUPPORT_H
#define QUENDAL_FUZZ_SUPPORT_H

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>


namespace fuzz {

const std::string &folder();

// Removes the folder with everything in it (links as links).
inline void remove_folder()
{
    nftw(
        folder().c_str(),
        [](const char *path, const struct stat *, int, struct FTW *) {
            remove(path);
            return 0;
        },
        16,
        FTW_DEPTH | FTW_PHYS);
}

// A folder of this process under the system temp folder, made once and
// removed when the process ends.
inline const std::string &folder()
{
    static std::string made = [] {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quendal-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            abort();
        return pattern;
    }();
    static bool removed_at_exit = atexit(remove_folder) == 0;
    (void)removed_at_exit;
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

// A root folder of this process for the programs' files (QUENDAL_ROOT):
// the build's configuration and data, and logs that go nowhere, so that a
// long run does not fill the disc with log lines.
inline void use_private_root(const char *stage)
{
    const std::string root = file("root");
    mkdir(root.c_str(), 0700);
    mkdir((root + "/logs").c_str(), 0700);
    for (const char *sub : {"etc", "data", "bin"})
        if (symlink((std::string(stage) + "/" + sub).c_str(), (root + "/" + sub).c_str()) != 0)
            abort();
    for (const char *log : {"trovex", "korvel"})
        if (symlink("/dev/null", (root + "/logs/" + log + ".log").c_str()) != 0)
            abort();
    setenv("QUENDAL_ROOT", root.c_str(), 1);
}

}  // namespace fuzz

#endif
