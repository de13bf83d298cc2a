#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// One line of the header without its line feed; lines longer than the
// kept length lose the rest.  False at the end of the file before any
// character.
bool read_line(gzFile file, std::string &line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = gzgetc(file)) != -1) {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < 1023)
            line.push_back(static_cast<char>(c));
    }
    return any;
}

// The next line that does not begin with '#'.
bool read_header_line(gzFile file, std::string &line)
{
    while (read_line(file, line))
        if (line.empty() || line[0] != '#')
            return true;
    return false;
}

// A whole number of the header after leading blanks; *end after its
// digits.  False when there is none or it does not fit a long.
bool read_number(const char *text, const char **end, long &value)
{
    errno = 0;
    char *stop = nullptr;
    long v = std::strtol(text, &stop, 10);
    if (stop == text || errno == ERANGE)
        return false;
    value = v;
    *end = stop;
    return true;
}

struct gz_closer {
    int fd;
    gzFile file;
    ~gz_closer()
    {
        if (file)
            gzclose(file);
    }
};

}  // namespace

bool read_pgm_image(const char *path, int &width, int &height, image_bytes &pixels)
{
    pixels.clear();
    width = height = 0;
    if (!path)
        return false;
    errno = 0;
    // The descriptor stays ours to ask the plain file's size; gzclose closes it.
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    gz_closer in{fd, fd >= 0 ? gzdopen(fd, "rb") : nullptr};
    if (!in.file) {
        if (fd >= 0)
            close(fd);
        std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno ? errno : ENOMEM));
        return false;
    }
    std::string line;
    if (!read_line(in.file, line) || line.size() < 2 || (line[0] != 'P' && line[0] != 'p') || line[1] != '5')
        return false;
    long w = 0, h = 0, maxval = 0;
    const char *p = nullptr;
    if (!read_header_line(in.file, line) || !read_number(line.c_str(), &p, w) || !read_number(p, &p, h))
        return false;
    if (w <= 0 || h <= 0 || w > max_image_side || h > max_image_side)
        return false;
    if (!read_header_line(in.file, line) || !read_number(line.c_str(), &p, maxval) || maxval != 255)
        return false;

    // The pixels.  A plain file must hold them all, so the buffer is made
    // once; a compressed one is read in pieces, the buffer growing with what
    // the file really holds, so that a header alone never makes a large
    // allocation.
    const size_t total = static_cast<size_t>(w) * static_cast<size_t>(h);
    image_bytes data;
    try {
        struct stat st;
        if (gzdirect(in.file) && fstat(in.fd, &st) == 0 && S_ISREG(st.st_mode)) {
            z_off_t at = gztell(in.file);
            if (at < 0 || st.st_size < at || static_cast<unsigned long long>(st.st_size - at) < total)
                return false;
            data.resize(total);
            size_t done = 0;
            while (done < total) {
                unsigned want = static_cast<unsigned>(std::min(total - done, size_t(1) << 30));
                int got = gzread(in.file, data.data() + done, want);
                if (got <= 0)
                    return false;
                done += static_cast<size_t>(got);
            }
        } else {
            const size_t piece = size_t(1) << 22;
            while (data.size() < total) {
                size_t want = std::min(piece, total - data.size());
                size_t at = data.size();
                if (data.capacity() < at + want)
                    data.reserve(std::min(total, std::max(at + want, 2 * data.capacity())));
                data.resize(at + want);
                int got = gzread(in.file, data.data() + at, static_cast<unsigned>(want));
                if (got <= 0 || static_cast<size_t>(got) < want)
                    return false;
            }
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.swap(data);
    return true;
}
