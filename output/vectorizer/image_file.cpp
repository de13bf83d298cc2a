#include "image_file.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cam_model.h"
#include "cam_part.h"
#include "frame.h"
#include "intl.h"
#include "part.h"
#include "prefs.h"
#include "shell.h"
#include "vectorizer.h"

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
    gzFile file;
    ~gz_closer()
    {
        if (file)
            gzclose(file);
    }
};

}  // namespace

bool read_pgm_image(const char *path, int &width, int &height, std::vector<unsigned char> &pixels)
{
    pixels.clear();
    width = height = 0;
    if (!path)
        return false;
    errno = 0;
    gz_closer in{gzopen(path, "rb")};
    if (!in.file) {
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

    // The pixels, read in pieces: the buffer grows with what the file
    // really holds, so that a header alone never makes a large allocation.
    const size_t total = static_cast<size_t>(w) * static_cast<size_t>(h);
    const size_t piece = size_t(1) << 22;
    std::vector<unsigned char> data;
    try {
        while (data.size() < total) {
            size_t want = std::min(piece, total - data.size());
            size_t at = data.size();
            data.resize(at + want);
            int got = gzread(in.file, data.data() + at, static_cast<unsigned>(want));
            if (got <= 0 || static_cast<size_t>(got) < want)
                return false;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    pixels.swap(data);
    return true;
}

int vectorize_image_file(const char *path, double dpi, bool detect_holes, double fixed_radius, int r)
{
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;
    if (!read_pgm_image(path, w, h, pixels)) {
        show_message(_("Error loading image file !"), 1);
        return 0;
    }
    double fd = prefs ? prefs->vect_filter_dist : 0.2;
    col_list *contours = vectorize_image(r, w, h, 8, pixels.data(), dpi, fd);
    std::vector<unsigned char>().swap(pixels);
    if (!contours || contours->count == 0) {
        show_message(_("Error: Vectorized 0 lines !"), 1);
        return 0;
    }
    col_list *made = create_parts_from_lines(contours, detect_holes, fixed_radius, true);
    if (!made || made->count == 0) {
        show_message(_("Error: Cannot close any of the vectorized lines !"), 1);
        return 0;
    }
    // create_parts_from_lines refills its list at every call: keep ours.
    std::vector<VCAMPart *> parts;
    col_node *node = made->first;
    for (int i = 0; i < made->count; ++i, node = node->next)
        parts.push_back(static_cast<VCAMPart *>(node->data));
    for (VCAMPart *part : parts) {
        if (part->base_spart)
            part->base_spart->sortLinesForCutting();
        add_part_button(part);
    }
    select_part(parts.front());
    return static_cast<int>(parts.size());
}
