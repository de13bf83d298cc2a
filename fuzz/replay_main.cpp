// The replay driver of a harness outside fuzzing builds: runs the harness's
// entry point once on every file it is given (folders: every regular file
// in them, in sorted order), as libFuzzer would on its corpus.  The suite
// builds every harness with it and replays the seeds, so a harness that no
// longer builds, or a seed that crashes, fails `make test`.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

bool read_whole(const std::string &path, std::vector<uint8_t> &bytes)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

void collect(const std::string &path, std::vector<std::string> &files)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
    if (S_ISREG(st.st_mode)) {
        files.push_back(path);
        return;
    }
    if (!S_ISDIR(st.st_mode))
        return;
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return;
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names)
        collect(path + "/" + name, files);
}

}  // namespace

int main(int argc, char **argv)
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
        collect(argv[i], files);
    if (files.empty()) {
        fprintf(stderr, "%s: no seed file found\n", argv[0]);
        return 1;
    }
    std::vector<uint8_t> bytes;
    for (const std::string &file : files) {
        if (!read_whole(file, bytes)) {
            fprintf(stderr, "%s: cannot read %s\n", argv[0], file.c_str());
            return 1;
        }
        fprintf(stderr, "replay %s (%zu bytes)\n", file.c_str(), bytes.size());
        // An empty vector's data() may be null; libFuzzer never passes null.
        static const uint8_t nothing = 0;
        LLVMFuzzerTestOneInput(bytes.empty() ? &nothing : bytes.data(), bytes.size());
    }
    fprintf(stderr, "%s: %zu seed files replayed\n", argv[0], files.size());
    return 0;
}
