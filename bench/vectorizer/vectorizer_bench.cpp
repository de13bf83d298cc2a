// The image vectorizer on an A3 page scanned at 300 dpi (3508 x 4961 grey
// pixels) with 30 dark pieces on a light ground, beside Debian's potrace on
// the same PGM file.  Each side runs as a child process, from reading the
// file to its result, for its wall time and peak resident memory; the
// vectorizer's own time inside its process is shown too.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "image_file.h"
#include "vectorizer.h"

namespace {

const int kWidth = 3508, kHeight = 4961;

// Thirty pieces in a 5 x 6 grid: ellipses, rounded rectangles and a
// shoe-upper-like outline with a hole, slightly turned, with scanner noise.
std::string make_page()
{
    std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-6, 6);
    const double cw = kWidth / 5.0, ch = kHeight / 6.0;
    for (int y = 0; y < kHeight; ++y) {
        int row = std::min(5, static_cast<int>(y / ch));
        for (int x = 0; x < kWidth; ++x) {
            int col = std::min(4, static_cast<int>(x / cw));
            int k = row * 5 + col;
            double cx = (col + 0.5) * cw, cy = (row + 0.5) * ch;
            double a = 0.1 * (k % 7) - 0.3;
            double u = (x - cx) * std::cos(a) + (y - cy) * std::sin(a);
            double v = -(x - cx) * std::sin(a) + (y - cy) * std::cos(a);
            double rx = cw * 0.4, ry = ch * 0.4;
            bool dark;
            switch (k % 3) {
            case 0:
                dark = (u * u) / (rx * rx) + (v * v) / (ry * ry) <= 1;
                break;
            case 1: {
                double r = 60, qx = std::fabs(u) - (rx - r), qy = std::fabs(v) - (ry - r);
                dark = (qx <= 0 && qy <= 0) ||
                       (std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) <= r && (qx <= r && qy <= r));
                break;
            }
            default: {
                // A wavy outline with a round hole.
                double t = std::atan2(v / ry, u / rx);
                double r = 1 - 0.18 * std::sin(3 * t) - 0.08 * std::cos(5 * t);
                double d = std::hypot(u / rx, v / ry);
                dark = d <= r * 0.95 && std::hypot(u - rx * 0.3, v) > 45;
            }
            }
            int g = (dark ? 40 : 215) + noise(random);
            px[static_cast<size_t>(y) * kWidth + x] = static_cast<unsigned char>(g);
        }
    }
    std::string out = "P5\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    out.append(reinterpret_cast<const char *>(px.data()), px.size());
    return out;
}

// The child: read the file and vectorize it once; prints the contours and
// the seconds spent in vectorize_image.
int run_one(const char *path)
{
    int w = 0, h = 0;
    image_bytes px;
    if (!read_pgm_image(path, w, h, px)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    auto t0 = std::chrono::steady_clock::now();
    col_list *list = vectorize_image(0, w, h, 8, px.data(), 300, 0.2);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    long points = 0;
    col_node *n = list->first;
    for (int i = 0; i < list->count; ++i, n = n->next)
        points += static_cast<point3d_array *>(n->data)->count;
    std::printf("%d %ld %.3f\n", list->count, points, s);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::string(argv[1]) == "--one")
        return run_one(argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--make") {
        std::string bytes = make_page();
        FILE *f = std::fopen(argv[2], "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        return std::fclose(f) == 0 ? 0 : 1;
    }

    char folder[] = "/tmp/vectorizer_bench_XXXXXX";
    if (!mkdtemp(folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string page = std::string(folder) + "/a3_300dpi.pgm";
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;
    self[n] = 0;
    // The page is made by a child of its own, so that this process stays
    // small: a child's peak memory counts what it shares with its parent
    // until it starts its program.
    if (!benchsupport::run_measured({self, "--make", page}, "/dev/null").ok) {
        std::fprintf(stderr, "cannot make the page\n");
        return 1;
    }

    std::printf("A3 page at 300 dpi: %d x %d grey pixels, 30 pieces\n", kWidth, kHeight);
    const int runs = 5;
    double best_inside = 1e9;
    benchsupport::measure ours, potrace;
    std::string ours_out = std::string(folder) + "/ours.txt";
    bool potrace_ok = true;
    for (int i = 0; i < runs; ++i) {
        benchsupport::measure m = benchsupport::run_measured({self, "--one", page}, ours_out);
        if (!m.ok) {
            std::fprintf(stderr, "the vectorizer failed\n");
            return 1;
        }
        benchsupport::keep_best(ours, m, i == 0);
        if (FILE *f = std::fopen(ours_out.c_str(), "r")) {
            int c;
            long p;
            double inside;
            if (std::fscanf(f, "%d %ld %lf", &c, &p, &inside) == 3)
                best_inside = std::min(best_inside, inside);
            std::fclose(f);
        }
        benchsupport::measure p = benchsupport::run_measured(
            {"/usr/bin/potrace", page, "-b", "svg", "-o", std::string(folder) + "/potrace.svg"}, "/dev/null");
        potrace_ok = potrace_ok && p.ok;
        benchsupport::keep_best(potrace, p, i == 0);
    }
    int contours = 0;
    long points = 0;
    double inside = 0;
    if (FILE *f = std::fopen(ours_out.c_str(), "r")) {
        if (std::fscanf(f, "%d %ld %lf", &contours, &points, &inside) != 3)
            contours = -1;
        std::fclose(f);
    }
    std::printf("vectorizer: %d closed contours, %ld points\n", contours, points);
    std::printf("vectorize_image alone (best of %d): %.3f s\n", runs, best_inside);
    double best_ours = ours.seconds, best_potrace = potrace.seconds;
    std::printf("processes (best of %d):\n", runs);
    benchsupport::print_measure("vectorizer, reading the file too", ours);
    if (potrace_ok) {
        benchsupport::print_measure("potrace -b svg", potrace);
        std::printf("ratio vectorize_image / potrace %.2f, process / potrace %.2f\n", best_inside / best_potrace,
                    best_ours / best_potrace);
    } else {
        std::printf("potrace: not available (Debian package potrace)\n");
    }
    benchsupport::report_aim("the vectorizer process within 1 x potrace's time",
                             potrace_ok ? benchsupport::format("%.2f x", best_ours / best_potrace)
                                        : std::string("potrace failed"),
                             potrace_ok && best_ours <= best_potrace);
    unlink(ours_out.c_str());
    unlink((std::string(folder) + "/potrace.svg").c_str());
    unlink(page.c_str());
    rmdir(folder);
    return benchsupport::aims_exit_code();
}
