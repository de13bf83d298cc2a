// Times plexon on a generated drawing of N blocks (default 1,000, about
// 20 MB of DXF), then corlith on plexon's output, and reports wall time and
// peak resident memory of each.  The aim: plexon + corlith within four times
// plexon alone.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform.h"

using namespace benchsupport;

namespace {

void line(std::string &out, int quality, int colour, double x1, double y1, double x2, double y2, double z)
{
    group(out, 0, "LINE");
    group(out, 8, "Q" + std::to_string(quality));
    group(out, 62, std::to_string(colour));
    group(out, 10, num(x1));
    group(out, 20, num(y1));
    group(out, 30, num(z));
    group(out, 11, num(x2));
    group(out, 21, num(y2));
    group(out, 31, num(z));
}

// One block: a 64-point outline on Q0 (colour 3) and 64 squares of four
// LINEs each on Q1 to Q3, colours 1 to 4, heights 0, 15 and 30.
void block(std::string &out, int b)
{
    group(out, 0, "BLOCK");
    group(out, 8, "0");
    group(out, 2, "P" + std::to_string(b));
    group(out, 70, "0");
    group(out, 10, "0");
    group(out, 20, "0");
    group(out, 30, "0");
    group(out, 0, "LWPOLYLINE");
    group(out, 8, "Q0");
    group(out, 62, "3");
    group(out, 90, "64");
    group(out, 70, "1");
    for (int i = 0; i < 64; ++i) {
        double a = 2 * M_PI * i / 64;
        group(out, 10, num(100 + 100 * std::cos(a)));
        group(out, 20, num(100 + 100 * std::sin(a)));
    }
    for (int k = 0; k < 64; ++k) {
        double x = 50 + (k % 8) * 13, y = 50 + (k / 8) * 12, s = 8;
        int quality = 1 + k % 3, colour = 1 + k % 4;
        double z = (k % 3) * 15.0;
        line(out, quality, colour, x, y, x + s, y, z);
        line(out, quality, colour, x + s, y, x + s, y + s, z);
        line(out, quality, colour, x + s, y + s, x, y + s, z);
        line(out, quality, colour, x, y + s, x, y, z);
    }
    group(out, 0, "ENDBLK");
    group(out, 8, "0");
}

}  // namespace

int main(int argc, char **argv)
{
    int blocks = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (blocks < 1)
        blocks = 1000;
    std::string folder = quendal::temp_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::string dxf;
    group(dxf, 0, "SECTION");
    group(dxf, 2, "HEADER");
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "SECTION");
    group(dxf, 2, "BLOCKS");
    for (int b = 0; b < blocks; ++b)
        block(dxf, b);
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "SECTION");
    group(dxf, 2, "ENTITIES");
    for (int b = 0; b < blocks; ++b) {
        group(dxf, 0, "INSERT");
        group(dxf, 8, "0");
        group(dxf, 2, "P" + std::to_string(b));
        group(dxf, 10, num((b % 40) * 250.0));
        group(dxf, 20, num((b / 40) * 250.0));
        group(dxf, 50, num((b % 4) * 90.0));
    }
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "EOF");
    std::string in = folder + "/blocks.dxf", xml = folder + "/blocks.xml", vmd = folder + "/blocks.vmd";
    FILE *f = std::fopen(in.c_str(), "w");
    if (!f || std::fwrite(dxf.data(), 1, dxf.size(), f) != dxf.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", in.c_str());
        return 1;
    }
    std::printf("corlith: %d blocks, %.1f MB of DXF\n", blocks, dxf.size() / 1048576.0);
    std::string bin = std::string(QUENDAL_STAGE_DIR) + "/bin/";
    measure plexon = run_measured({bin + "plexon", in, xml}, "/dev/null");
    measure corlith = run_measured({bin + "corlith", "bench", xml, "-o", vmd}, "/dev/null");
    struct stat st {};
    stat(vmd.c_str(), &st);
    std::printf("  %-24s %8.2f s %9.1f MB%s\n", "plexon", plexon.seconds, plexon.peak_kb / 1024.0,
                plexon.ok ? "" : "   (failed)");
    std::printf("  %-24s %8.2f s %9.1f MB%s\n", "corlith", corlith.seconds, corlith.peak_kb / 1024.0,
                corlith.ok ? "" : "   (failed)");
    double ratio = plexon.seconds > 0 ? (plexon.seconds + corlith.seconds) / plexon.seconds : 0;
    std::printf("  plexon + corlith = %.2f x plexon alone (aim: at most 4), model file %.1f MB\n", ratio,
                st.st_size / 1048576.0);
    return plexon.ok && corlith.ok && ratio <= 4 ? 0 : 1;
}
