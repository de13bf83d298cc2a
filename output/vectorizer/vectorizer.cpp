#include "vectorizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "prefs.h"
#include "shell.h"

namespace {

// The contours of the last vectorization (point3d_array, pixels until
// vectorize_image scales them); the ones still held at exit go with the list.
struct contour_list : col_list {
    contour_list() : col_list(0) {}
    ~contour_list() override
    {
        while (count > 0)
            delete static_cast<point3d_array *>(removeNode(first));
    }
};
contour_list last_contours;

// The walk buffer of trace_chain, kept from chain to chain; it grows as a
// chain needs, so that no chain is ever cut.
std::vector<point3d> chain_points;

int levels_of(int bits) { return 1 << bits; }

// The fill of the marked image and of the filtered image's border.
unsigned char half_level(int bits)
{
    int n = levels_of(bits);
    // With one bit N / 2 would read as a marked pixel.
    return static_cast<unsigned char>(n / 2 == n - 1 ? 0 : n / 2);
}

}  // namespace

void free_contours(col_list *contours)
{
    if (!contours)
        return;
    while (contours->count > 0)
        delete static_cast<point3d_array *>(contours->removeNode(contours->first));
}

// ---------------------------------------------------------------- threshold

int histogram_threshold(int w, int h, int bits, const unsigned char *image)
{
    if (bits < 1 || bits > 8)
        bits = 8;
    const int n = levels_of(bits);
    std::vector<uint64_t> hist(static_cast<size_t>(n), 0);
    if (image && w > 0 && h > 0) {
        // Four partial counts, so that equal neighbours do not wait for
        // each other's increments.
        const size_t total = static_cast<size_t>(w) * static_cast<size_t>(h);
        std::vector<uint64_t> part(4 * 256, 0);
        size_t i = 0;
        for (; i + 4 <= total; i += 4) {
            ++part[image[i]];
            ++part[256 + image[i + 1]];
            ++part[512 + image[i + 2]];
            ++part[768 + image[i + 3]];
        }
        for (; i < total; ++i)
            ++part[image[i]];
        for (int v = 0; v < 256; ++v)
            hist[std::min(v, n - 1)] += part[v] + part[256 + v] + part[512 + v] + part[768 + v];
    }
    // Smoothed histogram: the mean over bins j - k .. j + k - 1 that exist.
    const int k = std::max(n / 10, 1);
    std::vector<uint64_t> prefix(static_cast<size_t>(n) + 1, 0);
    for (int j = 0; j < n; ++j)
        prefix[j + 1] = prefix[j] + hist[j];
    std::vector<double> smooth(static_cast<size_t>(n), 0.0);
    for (int j = 0; j < n; ++j) {
        int a = std::max(j - k, 0), b = std::min(j + k - 1, n - 1);
        smooth[j] = b >= a ? static_cast<double>(prefix[b + 1] - prefix[a]) / (b - a + 1) : 0.0;
    }
    int d = 0;
    for (int j = 1; j < n; ++j)
        if (smooth[j] > smooth[d])
            d = j;
    // The second peak: the highest bin well away from the first; none when
    // nothing is there.
    int e = -1;
    double best = 0;
    for (int j = 0; j < n; ++j)
        if (std::abs(j - d) > 2 * k && smooth[j] > best) {
            best = smooth[j];
            e = j;
        }
    return (d + e) / 2;
}

// ---------------------------------------------------------------- filter and resampling

image_bytes box_filter(int r, int w, int h, int bits, const unsigned char *image)
{
    if (bits < 1 || bits > 8)
        bits = 8;
    if (w <= 0 || h <= 0)
        return {};
    const size_t W = static_cast<size_t>(w);
    image_bytes out(W * static_cast<size_t>(h), half_level(bits));
    if (!image || r < 0 || h <= 2 * r || w <= 2 * r)
        return out;
    if (r == 0) {
        std::memcpy(out.data(), image, out.size());
        return out;
    }
    // Column sums over the 2r + 1 rows around the output row, slid down the
    // image; each row's window slid along the columns.
    const uint64_t side = 2 * static_cast<uint64_t>(r) + 1, area = side * side;
    std::vector<uint64_t> column(W, 0);
    for (int y = 0; y < 2 * r + 1; ++y) {
        const unsigned char *row = image + static_cast<size_t>(y) * W;
        for (size_t x = 0; x < W; ++x)
            column[x] += row[x];
    }
    for (int y = r; y < h - r; ++y) {
        unsigned char *o = out.data() + static_cast<size_t>(y) * W;
        uint64_t sum = 0;
        for (int x = 0; x < 2 * r + 1; ++x)
            sum += column[x];
        for (int x = r; x < w - r; ++x) {
            // floor(sum / area + 0.5)
            o[x] = static_cast<unsigned char>((2 * sum + area) / (2 * area));
            if (x + r + 1 < w)
                sum += column[x + r + 1] - column[x - r];
        }
        if (y + r + 1 < h) {
            const unsigned char *add = image + static_cast<size_t>(y + r + 1) * W;
            const unsigned char *drop = image + static_cast<size_t>(y - r) * W;
            for (size_t x = 0; x < W; ++x)
                column[x] += static_cast<uint64_t>(add[x]) - drop[x];
        }
    }
    return out;
}

namespace {

// Source row i tripled along x: c, (n + 2c) / 3, (2n + c) / 3 for each pixel
// c and its right neighbour n (c itself in the last column).
void expand_row(int w, const unsigned char *src, unsigned char *out)
{
    for (int j = 0; j < w; ++j) {
        unsigned c = src[j], n = j + 1 < w ? src[j + 1] : c;
        out[3 * j] = static_cast<unsigned char>(c);
        out[3 * j + 1] = static_cast<unsigned char>((n + 2 * c) / 3);
        out[3 * j + 2] = static_cast<unsigned char>((2 * n + c) / 3);
    }
}

// (a + 2b) / 3 byte by byte.
void blend_rows(size_t n, const unsigned char *a, const unsigned char *b, unsigned char *out)
{
    for (size_t x = 0; x < n; ++x)
        out[x] = static_cast<unsigned char>((static_cast<unsigned>(a[x]) + 2u * b[x]) / 3u);
}

// The rows of the upsampled image one at a time, from the expanded source
// rows (the last two kept).
class upsampled_rows {
public:
    upsampled_rows(int w, int h, const unsigned char *image)
        : w_(w), h_(h), image_(image), W_(3 * static_cast<size_t>(w))
    {
        for (int s = 0; s < 2; ++s) {
            slot_[s].resize(W_);
            index_[s] = -1;
        }
    }

    // Row y of the upsampled image into out (W bytes).
    void row(int y, unsigned char *out)
    {
        int i;
        switch (y % 3) {
        case 0:
            i = y / 3;
            if (i >= h_)
                break;
            std::memcpy(out, expanded(i), W_);
            return;
        case 1:  // row 3i - 2
            i = (y + 2) / 3;
            if (i >= h_)
                break;
            blend_rows(W_, expanded(i), expanded(i - 1), out);
            return;
        default:  // row 3i - 1
            i = (y + 1) / 3;
            if (i >= h_)
                break;
            blend_rows(W_, expanded(i - 1), expanded(i), out);
            return;
        }
        std::memset(out, 0, W_);
    }

private:
    int w_, h_;
    const unsigned char *image_;
    size_t W_;
    std::vector<unsigned char> slot_[2];
    int index_[2];

    // Rows i and i - 1 never share a slot.
    const unsigned char *expanded(int i)
    {
        int s = i & 1;
        if (index_[s] != i) {
            expand_row(w_, image_ + static_cast<size_t>(i) * static_cast<size_t>(w_), slot_[s].data());
            index_[s] = i;
        }
        return slot_[s].data();
    }
};

// Marks one row: cur is row y of the upsampled image, up and down its
// neighbours; columns x0 .. x1.
void mark_row(const unsigned char *up, const unsigned char *cur, const unsigned char *down, unsigned char *out,
              int x0, int x1, unsigned threshold, unsigned char top)
{
    for (int x = x0; x <= x1; ++x) {
        unsigned g = cur[x];
        bool edge = g < threshold &&
                    (cur[x - 1] >= threshold || cur[x + 1] >= threshold || up[x] >= threshold || down[x] >= threshold);
        out[x] = edge ? top : static_cast<unsigned char>(2 * g / 3);
    }
}

}  // namespace

image_bytes upsample_x3(int w, int h, const unsigned char *image)
{
    if (w <= 0 || h <= 0 || !image)
        return {};
    const size_t W = 3 * static_cast<size_t>(w), H = 3 * static_cast<size_t>(h);
    image_bytes out(W * H, 0);
    for (int i = 0; i < h; ++i) {
        unsigned char *row = out.data() + 3 * static_cast<size_t>(i) * W;
        expand_row(w, image + static_cast<size_t>(i) * static_cast<size_t>(w), row);
        if (i >= 1) {
            const unsigned char *prev = row - 3 * W;
            blend_rows(W, row, prev, row - 2 * W);  // row 3i - 2
            blend_rows(W, prev, row, row - W);      // row 3i - 1
        }
    }
    return out;
}

image_bytes mark_boundary(int W, int H, int bits, const unsigned char *upsampled, int threshold,
                                         int margin)
{
    if (bits < 1 || bits > 8)
        bits = 8;
    if (W <= 0 || H <= 0)
        return {};
    const size_t RW = static_cast<size_t>(W);
    image_bytes out(RW * static_cast<size_t>(H), half_level(bits));
    if (!upsampled)
        return out;
    const int x0 = std::max(margin, 1), x1 = std::min(W - margin, W - 2);
    const int y0 = std::max(margin, 1), y1 = std::min(H - margin, H - 2);
    const unsigned t = static_cast<unsigned>(std::max(threshold, 0));
    const auto top = static_cast<unsigned char>(levels_of(bits) - 1);
    for (int y = y0; y <= y1 && x0 <= x1; ++y) {
        const unsigned char *cur = upsampled + static_cast<size_t>(y) * RW;
        mark_row(cur - RW, cur, cur + RW, out.data() + static_cast<size_t>(y) * RW, x0, x1, t, top);
    }
    return out;
}

image_bytes mark_upsampled_boundary(int w, int h, int bits, const unsigned char *image,
                                                   int threshold, int margin)
{
    if (bits < 1 || bits > 8)
        bits = 8;
    if (w <= 0 || h <= 0)
        return {};
    const int W = 3 * w, H = 3 * h;
    const size_t RW = static_cast<size_t>(W);
    image_bytes out(RW * static_cast<size_t>(H), half_level(bits));
    if (!image)
        return out;
    const int x0 = std::max(margin, 1), x1 = std::min(W - margin, W - 2);
    const int y0 = std::max(margin, 1), y1 = std::min(H - margin, H - 2);
    if (x0 > x1 || y0 > y1)
        return out;
    const unsigned t = static_cast<unsigned>(std::max(threshold, 0));
    const auto top = static_cast<unsigned char>(levels_of(bits) - 1);
    upsampled_rows rows(w, h, image);
    // Three upsampled rows in turn: above, current, below.
    std::vector<unsigned char> ring(3 * RW);
    unsigned char *r[3] = {ring.data(), ring.data() + RW, ring.data() + 2 * RW};
    rows.row(y0 - 1, r[0]);
    rows.row(y0, r[1]);
    for (int y = y0; y <= y1; ++y) {
        rows.row(y + 1, r[2]);
        mark_row(r[0], r[1], r[2], out.data() + static_cast<size_t>(y) * RW, x0, x1, t, top);
        unsigned char *spare = r[0];
        r[0] = r[1];
        r[1] = r[2];
        r[2] = spare;
    }
    return out;
}

// ---------------------------------------------------------------- tracing

namespace {

// The marks as trace_chain reads them: a marked image of bytes (N - 1
// marks), or one bit a pixel.
struct byte_marks {
    unsigned char *m;
    size_t row;
    unsigned char top;
    bool marked(int x, int y) const { return m[static_cast<size_t>(y) * row + static_cast<size_t>(x)] == top; }
    void consume(int x, int y) { m[static_cast<size_t>(y) * row + static_cast<size_t>(x)] = 0; }
};

// The marks of the tripled image kept sparse: for each row the columns of
// its marks in order, and whether each mark is still there.
struct sparse_marks {
    std::vector<size_t> start;  // marks of row y: start[y] .. start[y + 1] - 1
    std::vector<int> xs;
    std::vector<unsigned char> alive;

    long find(int x, int y) const
    {
        auto first = xs.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(y)]);
        auto last = xs.begin() + static_cast<std::ptrdiff_t>(start[static_cast<size_t>(y) + 1]);
        auto it = std::lower_bound(first, last, x);
        return it != last && *it == x ? static_cast<long>(it - xs.begin()) : -1;
    }
    bool marked(int x, int y) const
    {
        long i = find(x, y);
        return i >= 0 && alive[static_cast<size_t>(i)];
    }
    void consume(int x, int y)
    {
        long i = find(x, y);
        if (i >= 0)
            alive[static_cast<size_t>(i)] = 0;
    }
};

// Walks one chain from (x, y) into chain_points, consuming its marks: the
// first marked neighbour in the order right, left, below, above,
// below-right, above-right, below-left, above-left, until none is left.
template <class Marks>
void walk_chain(Marks &marks, int x, int y, int W, int H)
{
    static const int dx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static const int dy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    chain_points.clear();
    if (W <= 0 || H <= 0)
        return;
    while (x >= 0 && x < W && y >= 0 && y < H) {
        chain_points.emplace_back(x, y, 0);
        marks.consume(x, y);
        int k = 0;
        for (; k < 8; ++k) {
            int nx = x + dx[k], ny = y + dy[k];
            if (nx >= 0 && nx < W && ny >= 0 && ny < H && marks.marked(nx, ny))
                break;
        }
        if (k == 8)
            break;
        x += dx[k];
        y += dy[k];
    }
}

// The walked chain without its spikes, simplified with the filter distance
// at resolution D, as a new array.
point3d_array *simplified_chain(double D, double filter_distance)
{
    double fd = filter_distance > 0 ? filter_distance : 0.2;
    double e = D * fd / 25.4;
    int n = static_cast<int>(chain_points.size());
    filter_spikes(n, chain_points.data(), e, false);
    simplify_points(n, chain_points.data(), e, 0.25, 1e12);
    return new point3d_array(n, chain_points.data());
}

void keep_chain(point3d_array *chain)
{
    if (chain->count > 1)
        last_contours.append(chain);
    else
        delete chain;
}

// The pixels of the tripled image computed directly from the source, for
// a stretch of one row.
class upsampled_pixels {
public:
    upsampled_pixels(int w, int h, const unsigned char *image) : w_(w), h_(h), image_(image) {}

    // Row y, columns xa .. xb (at most 66), into out[0 .. xb - xa].
    void segment(int y, int xa, int xb, unsigned char *out) const
    {
        const int n = xb - xa + 1;
        int i;
        switch (y % 3) {
        case 0:
            i = y / 3;
            if (i >= h_)
                break;
            expanded(i, xa, xb, out);
            return;
        case 1:  // row 3i - 2 = (row 3i + 2 row 3(i - 1)) / 3
            i = (y + 2) / 3;
            if (i >= h_)
                break;
            blend(i, i - 1, xa, xb, out);
            return;
        default:  // row 3i - 1 = (row 3(i - 1) + 2 row 3i) / 3
            i = (y + 1) / 3;
            if (i >= h_)
                break;
            blend(i - 1, i, xa, xb, out);
            return;
        }
        std::memset(out, 0, static_cast<size_t>(n));
    }

private:
    int w_, h_;
    const unsigned char *image_;

    // Row 3i of the tripled image, columns xa .. xb, into out.
    void expanded(int i, int xa, int xb, unsigned char *out) const
    {
        const unsigned char *row = image_ + static_cast<size_t>(i) * static_cast<size_t>(w_);
        for (int j = xa / 3; 3 * j <= xb; ++j) {
            unsigned c = row[j], n = j + 1 < w_ ? row[j + 1] : c;
            const unsigned char v[3] = {static_cast<unsigned char>(c), static_cast<unsigned char>((n + 2 * c) / 3),
                                        static_cast<unsigned char>((2 * n + c) / 3)};
            for (int r = 0; r < 3; ++r) {
                int x = 3 * j + r;
                if (x >= xa && x <= xb)
                    out[x - xa] = v[r];
            }
        }
    }

    // (row 3a + 2 row 3b) / 3 over columns xa .. xb.
    void blend(int a, int b, int xa, int xb, unsigned char *out) const
    {
        unsigned char ea[72], eb[72];
        expanded(a, xa, xb, ea);
        expanded(b, xa, xb, eb);
        for (int k = 0; k <= xb - xa; ++k)
            out[k] = static_cast<unsigned char>((ea[k] + 2u * eb[k]) / 3u);
    }
};

// For each source row and each stretch of 64 tripled columns, whether the
// source pixels behind the stretch include dark ones (bit 1) and light
// ones (bit 2).
class source_sides {
public:
    source_sides(int w, int h, const unsigned char *image, unsigned t)
        : blocks_((3 * static_cast<size_t>(w) + 63) / 64), flags_(blocks_ * static_cast<size_t>(h), 0)
    {
        for (int i = 0; i < h; ++i) {
            const unsigned char *row = image + static_cast<size_t>(i) * static_cast<size_t>(w);
            unsigned char *out = flags_.data() + static_cast<size_t>(i) * blocks_;
            for (size_t k = 0; k < blocks_; ++k) {
                int j0, j1;
                columns(static_cast<int>(k), w, j0, j1);
                unsigned lo = 255, hi = 0;
                for (int j = j0; j <= j1; ++j) {
                    lo = std::min<unsigned>(lo, row[j]);
                    hi = std::max<unsigned>(hi, row[j]);
                }
                out[k] = static_cast<unsigned char>((lo < t ? 1 : 0) | (hi >= t ? 2 : 0));
            }
        }
    }

    // The source columns behind stretch k and its neighbour columns.
    static void columns(int k, int w, int &j0, int &j1)
    {
        j0 = (std::max(64 * k, 1) - 1) / 3;
        j1 = std::min((64 * k + 64) / 3 + 1, w - 1);
    }

    // Whether the pixels behind stretch k in rows i0 .. i1 lie on both sides
    // of the threshold.
    bool mixed(int i0, int i1, int k) const
    {
        unsigned f = 0;
        for (int i = i0; i <= i1; ++i)
            f |= flags_[static_cast<size_t>(i) * blocks_ + static_cast<size_t>(k)];
        return f == 3;
    }

private:
    size_t blocks_;
    std::vector<unsigned char> flags_;
};

// The boundary marks of the upsampled source image, kept sparse: the marks
// of mark_upsampled_boundary.  A tripled pixel only takes values
// between those of the source pixels around it, so where all source pixels
// around a stretch of 64 columns lie on one side of the threshold the
// stretch has no mark and is passed over.
void mark_upsampled_sparse(int w, int h, const unsigned char *image, int threshold, int margin, sparse_marks &marks)
{
    const int W = 3 * w, H = 3 * h;
    marks.start.assign(static_cast<size_t>(H) + 1, 0);
    marks.xs.clear();
    const int x0 = std::max(margin, 1), x1 = std::min(W - margin, W - 2);
    const int y0 = std::max(margin, 1), y1 = std::min(H - margin, H - 2);
    if (x0 > x1 || y0 > y1) {
        marks.alive.clear();
        return;
    }
    const unsigned t = static_cast<unsigned>(std::max(threshold, 0));
    const source_sides sides(w, h, image, t);
    const upsampled_pixels pixels(w, h, image);
    // The tripled rows of each stretch, by row number modulo 3: a stretch
    // worked out for row y - 1 already holds rows y - 1 and y.
    const int blocks = x1 / 64 + 1;
    std::vector<unsigned char> rows_of(static_cast<size_t>(blocks) * 3 * 66);
    std::vector<int> row_held(static_cast<size_t>(blocks) * 3, -1);
    for (int y = 0; y < H; ++y) {
        marks.start[static_cast<size_t>(y)] = marks.xs.size();
        if (y < y0 || y > y1)
            continue;
        // Source rows behind tripled rows y - 1 .. y + 1; the two rows after
        // the last source row are never computed, so a stretch that reaches
        // them is always worked out.
        const int i0 = (y - 1) / 3, i1 = std::min((y + 1 + 2) / 3, h - 1);
        const bool past_end = y + 1 >= 3 * h - 2;
        for (int k = x0 / 64; k <= x1 / 64; ++k) {
            const int xa = std::max(64 * k, x0), xb = std::min(64 * k + 63, x1);
            if (!past_end && !sides.mixed(i0, i1, k))
                continue;
            const unsigned char *rows[3];
            for (int r = 0; r < 3; ++r) {
                const int yy = y - 1 + r;
                const size_t slot = static_cast<size_t>(k) * 3 + static_cast<size_t>(yy % 3);
                unsigned char *row = rows_of.data() + slot * 66;
                if (row_held[slot] != yy) {
                    pixels.segment(yy, xa - 1, xb + 1, row);
                    row_held[slot] = yy;
                }
                rows[r] = row;
            }
            uint64_t word = 0;
            for (int x = xa; x <= xb; ++x) {
                const int c = x - xa + 1;
                unsigned g = rows[1][c];
                bool edge = g < t && (rows[1][c - 1] >= t || rows[1][c + 1] >= t || rows[0][c] >= t || rows[2][c] >= t);
                word |= static_cast<uint64_t>(edge) << (x & 63);
            }
            while (word) {
                marks.xs.push_back(64 * k + __builtin_ctzll(word));
                word &= word - 1;
            }
        }
    }
    marks.start[static_cast<size_t>(H)] = marks.xs.size();
    marks.alive.assign(marks.xs.size(), 1);
}

// trace_contours on sparse marks: the same chains in the same order.
col_list *trace_sparse_contours(int W, int H, double D, sparse_marks &marks, int margin, double filter_distance)
{
    free_contours(&last_contours);
    const int x0 = std::max(margin, 0), x1 = W - margin;  // x0 <= x < x1
    for (int y = std::max(margin, 0); y < H - margin; ++y) {
        for (size_t i = marks.start[static_cast<size_t>(y)]; i < marks.start[static_cast<size_t>(y) + 1]; ++i) {
            int x = marks.xs[i];
            if (!marks.alive[i] || x < x0 || x >= x1)
                continue;
            walk_chain(marks, x, y, W, H);
            keep_chain(simplified_chain(D, filter_distance));
        }
    }
    return &last_contours;
}

}  // namespace

point3d_array *trace_chain(int x, int y, int W, int H, int bits, double D, unsigned char *marked,
                           double filter_distance)
{
    if (bits < 1 || bits > 8)
        bits = 8;
    byte_marks marks{marked, static_cast<size_t>(W), static_cast<unsigned char>(levels_of(bits) - 1)};
    if (marked)
        walk_chain(marks, x, y, W, H);
    else
        chain_points.clear();
    return simplified_chain(D, filter_distance);
}

col_list *trace_contours(int W, int H, int bits, double D, unsigned char *marked, int margin, double filter_distance)
{
    free_contours(&last_contours);
    if (bits < 1 || bits > 8)
        bits = 8;
    if (!marked || W <= 0 || H <= 0)
        return &last_contours;
    const unsigned char top = static_cast<unsigned char>(levels_of(bits) - 1);
    const size_t RW = static_cast<size_t>(W);
    const int x0 = std::max(margin, 0), x1 = W - margin;  // x0 <= x < x1
    for (int y = std::max(margin, 0); y < H - margin; ++y) {
        unsigned char *row = marked + static_cast<size_t>(y) * RW;
        int x = x0;
        while (x < x1) {
            void *hit = std::memchr(row + x, top, static_cast<size_t>(x1 - x));
            if (!hit)
                break;
            x = static_cast<int>(static_cast<unsigned char *>(hit) - row);
            keep_chain(trace_chain(x, y, W, H, bits, D, marked, filter_distance));
            ++x;
        }
    }
    return &last_contours;
}

// ---------------------------------------------------------------- joining

namespace {

double end_gap(const point3d_array &a, const point3d_array &b)
{
    const point3d &s1 = a.points[0], &e1 = a.points[a.count - 1];
    const point3d &s2 = b.points[0], &e2 = b.points[b.count - 1];
    return std::min(std::min(distance3(s1, s2), distance3(e1, s2)), std::min(distance3(s1, e2), distance3(e1, e2)));
}

bool ends_within(const point3d_array &a, double e)
{
    return distance3(a.points[0], a.points[a.count - 1]) < e;
}

}  // namespace

void join_scanned_lines(col_list *contours, double D)
{
    if (!contours)
        return;
    const double e = D * 0.8 / 25.4;
    std::vector<point3d_array *> closed, open;
    while (contours->count > 0) {
        auto *c = static_cast<point3d_array *>(contours->removeNode(contours->first));
        if (!c || c->count <= 0 || !c->points) {
            delete c;
            continue;
        }
        if (c->count > 3 && ends_within(*c, e) && chain_length(c->count, c->points, 0, -1) > 2 * e)
            closed.push_back(c);
        else
            open.push_back(c);
    }
    if (open.size() > 256) {
        log_printf("Scanned too many small lines: %d !\n", static_cast<int>(open.size()));
    } else {
        bool joined = true;
        while (joined && open.size() > 1) {
            joined = false;
            for (size_t i = 0; i < open.size();) {
                point3d_array *q = open[i];
                size_t best = open.size();
                double best_gap = e;
                for (size_t j = 0; j < open.size(); ++j) {
                    if (j == i)
                        continue;
                    double gap = end_gap(*q, *open[j]);
                    if (gap < best_gap) {
                        best_gap = gap;
                        best = j;
                    }
                }
                if (best < open.size() && q->joinNearestEnds(*open[best], e)) {
                    delete open[best];
                    open.erase(open.begin() + static_cast<std::ptrdiff_t>(best));
                    if (best < i)
                        --i;
                    joined = true;
                    if (ends_within(*q, e)) {
                        closed.push_back(q);
                        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
                        continue;
                    }
                }
                ++i;
            }
        }
    }
    for (point3d_array *c : open)
        delete c;
    for (point3d_array *c : closed) {
        if (c->count < 4)
            delete c;
        else
            contours->append(c);
    }
}

// ---------------------------------------------------------------- pipeline

col_list *vectorize_image(int r, int w, int h, int bits, const unsigned char *image, double dpi,
                          double filter_distance)
{
    free_contours(&last_contours);
    if (!image || w <= 0 || h <= 0 || bits < 1 || bits > 8 || !(dpi > 0) || !std::isfinite(dpi)) {
        log_printf("Error: Cannot vectorize an image of %d x %d pixels, %d bits at %g dpi !\n", w, h, bits, dpi);
        return &last_contours;
    }
    // The tripled image's sides must stay within an int.
    if (w > 200000000 || h > 200000000) {
        log_printf("Error: Image too large to vectorize: %d x %d !\n", w, h);
        return &last_contours;
    }
    r = std::max(0, std::min(r, std::max(w, h)));
    try {
        const int threshold = histogram_threshold(w, h, bits, image);
        image_bytes filtered;
        const unsigned char *source = image;
        if (r >= 1) {
            filtered = box_filter(r, w, h, bits, image);
            source = filtered.data();
        }
        const int margin = 3 * r + 6;
        const int W = 3 * w, H = 3 * h;
        // The marks kept sparse: the tripled image is never kept.
        sparse_marks marks;
        mark_upsampled_sparse(w, h, source, threshold, margin, marks);
        image_bytes().swap(filtered);
        const double D = 3 * dpi;
        col_list *list = trace_sparse_contours(W, H, D, marks, margin, filter_distance);
        join_scanned_lines(list, D);

        const double s = 25.4 / D;
        double sx = s, sy = s;
        if (prefs && !prefs->scanner_calibration_mode) {
            if (prefs->scanner_real_width <= 0 || prefs->scanner_real_length <= 0 ||
                prefs->scanner_measured_width <= 0 || prefs->scanner_measured_length <= 0) {
                log_printf("Error: Invalid scanner measured dimensions !\n");
            } else {
                sx = s * prefs->scanner_real_length / prefs->scanner_measured_length;
                sy = s * prefs->scanner_real_width / prefs->scanner_measured_width;
            }
        }
        col_node *node = list->first;
        for (int i = 0; i < list->count; ++i, node = node->next) {
            auto *c = static_cast<point3d_array *>(node->data);
            for (int k = 0; k < c->count; ++k) {
                point3d &p = c->points[k];
                p = point3d(p.x * sx, (H - p.y) * sy, 0);
            }
        }
        return list;
    } catch (const std::bad_alloc &) {
        free_contours(&last_contours);
        log_printf("Error: Not enough memory to vectorize an image of %d x %d pixels !\n", w, h);
        return &last_contours;
    }
}
