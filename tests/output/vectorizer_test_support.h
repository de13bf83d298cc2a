// Grey images made in the tests: a light ground with dark shapes, written
// as PGM bytes, plain or gzip-compressed.
#ifndef QUENDAL_TESTS_VECTORIZER_TEST_SUPPORT_H
#define QUENDAL_TESTS_VECTORIZER_TEST_SUPPORT_H

#include <zlib.h>

#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "geometry.h"

namespace vectest {

// Builds an image in memory, serialises it with pgm_bytes and stores the resulting string through
// write_file or write_gzip. Separately, bounds reduces a point array to its x and y extent,
// ignoring z.
const unsigned char kLight = 220, kDark = 20;

struct grey_image {
    int w, h;
    std::vector<unsigned char> px;
    grey_image(int width, int height, unsigned char ground = kLight)
        : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height), ground)
    {
    }
    // Pixels lie row by row from y = 0: with w = 10, (3, 2) is index 23. Callers keep x and y
    // inside the image.
    unsigned char &at(int x, int y) { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + x]; }
    // The far edges are exclusive: rect(2, 1, 3, 2) sets columns 2 to 4 on rows 1 and 2.
    void rect(int x0, int y0, int rw, int rh, unsigned char value = kDark)
    {
        for (int y = y0; y < y0 + rh; ++y)
            for (int x = x0; x < x0 + rw; ++x)
                at(x, y) = value;
    }
};

// header_extra lands between the magic number and the width, so it must end in its own newline.
inline std::string pgm_bytes(const grey_image &img, const std::string &header_extra = "")
{
    std::string out = "P5\n" + header_extra + std::to_string(img.w) + " " + std::to_string(img.h) + "\n255\n";
    out.append(reinterpret_cast<const char *>(img.px.data()), img.px.size());
    return out;
}

inline void write_file(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

inline void write_gzip(const std::string &path, const std::string &bytes)
{
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
    gzclose(f);
}

struct box {
    // Starts inverted so the first point replaces all four limits; an empty array leaves x0 > x1.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
};

inline box bounds(const point3d_array &c)
{
    box b;
    for (int i = 0; i < c.count; ++i) {
        b.x0 = std::min(b.x0, c.points[i].x);
        b.y0 = std::min(b.y0, c.points[i].y);
        b.x1 = std::max(b.x1, c.points[i].x);
        b.y1 = std::max(b.y1, c.points[i].y);
    }
    return b;
}

}  // namespace vectest

#endif
