// Times plexon on a generated drawing of N blocks (default 1,000, about
// 20 MB of DXF), then corlith on plexon's output, and reports wall time and
// peak resident memory of each.  The aim: plexon + corlith within four times
// plexon alone.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform.h"

using namespace benchsupport;

namespace {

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
        dxf_square(out, "Q" + std::to_string(quality), colour, x, y, s, z);
    }
    group(out, 0, "ENDBLK");
    group(out, 8, "0");
}

// The drawing: the blocks, then one INSERT of each.
std::string drawing(int blocks)
{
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
    return dxf;
}

}  // namespace

int main(int argc, char **argv)
{
    int blocks = count_argument(argc, argv, 1000);
    std::string folder = bench_folder();
    if (folder.empty())
        return 1;
    std::string in = folder + "/blocks.dxf", xml = folder + "/blocks.xml", vmd = folder + "/blocks.vmd";
    if (!write_file_in_child(in, [blocks] { return drawing(blocks); }))
        return 1;
    std::printf("corlith: %d blocks, %.1f MB of DXF\n", blocks, file_megabytes(in));
    time_plexon_and_importer("corlith", in, xml, vmd, 4);
    return aims_exit_code();
}
