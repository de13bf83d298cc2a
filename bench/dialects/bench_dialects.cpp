// Times plexon on generated drawings of N part sizes (default 500, about
// 20 MB of DXF each), then esquor (blocks) and harvune (layers) on plexon's
// output, and reports wall time and peak resident memory of each.  The aim:
// plexon + the importer within four times plexon alone.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform.h"

using namespace benchsupport;

namespace {

// One part size: a 64-point outline and 128 squares of four LINEs each,
// on the layers and colours the dialect reads.
void part_entities(std::string &out, const std::string &outline_layer, int outline_colour,
                   const std::string &square_layer, int first_colour, int colours)
{
    group(out, 0, "LWPOLYLINE");
    group(out, 8, outline_layer);
    group(out, 62, std::to_string(outline_colour));
    group(out, 90, "64");
    group(out, 70, "1");
    for (int i = 0; i < 64; ++i) {
        double a = 2 * M_PI * i / 64;
        group(out, 10, num(100 + 100 * std::cos(a)));
        group(out, 20, num(100 + 100 * std::sin(a)));
    }
    for (int k = 0; k < 128; ++k) {
        double x = 40 + (k % 16) * 7.5, y = 40 + (k / 16) * 14, s = 5;
        int colour = first_colour + k % colours;
        dxf_square(out, square_layer, colour, x, y, s, 0);
    }
}

// esquor: one block per part size "P<n>;38", outline on layer 1, squares on
// layer 8 in colours 0 to 7.
std::string esquor_drawing(int parts)
{
    std::string dxf;
    group(dxf, 0, "SECTION");
    group(dxf, 2, "BLOCKS");
    for (int b = 0; b < parts; ++b) {
        group(dxf, 0, "BLOCK");
        group(dxf, 8, "0");
        group(dxf, 2, "P" + std::to_string(b) + ";38");
        group(dxf, 70, "0");
        group(dxf, 10, "0");
        group(dxf, 20, "0");
        group(dxf, 30, "0");
        part_entities(dxf, "1", 1, "8", 0, 8);
        group(dxf, 0, "ENDBLK");
        group(dxf, 8, "0");
    }
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "EOF");
    return dxf;
}

// harvune: one layer per part size "P<n>_385" in the layer table, its
// entities in the ENTITIES section in colours 1 to 7.
std::string harvune_drawing(int parts)
{
    std::string dxf;
    group(dxf, 0, "SECTION");
    group(dxf, 2, "TABLES");
    group(dxf, 0, "TABLE");
    group(dxf, 2, "LAYER");
    group(dxf, 70, std::to_string(parts));
    for (int b = 0; b < parts; ++b) {
        group(dxf, 0, "LAYER");
        group(dxf, 2, "P" + std::to_string(b) + "_385");
        group(dxf, 70, "0");
        group(dxf, 62, "7");
        group(dxf, 6, "CONTINUOUS");
    }
    group(dxf, 0, "ENDTAB");
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "SECTION");
    group(dxf, 2, "ENTITIES");
    for (int b = 0; b < parts; ++b) {
        std::string layer = "P" + std::to_string(b) + "_385";
        part_entities(dxf, layer, 5, layer, 1, 7);
    }
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "EOF");
    return dxf;
}

template <typename Make> void bench(const std::string &folder, const std::string &program, Make drawing)
{
    std::string in = folder + "/" + program + ".dxf", xml = folder + "/" + program + ".xml",
                vmd = folder + "/" + program + ".vmd";
    if (!write_file_in_child(in, drawing)) {
        report_aim(format("plexon + %s within 4 x plexon alone", program.c_str()), "no drawing", false);
        return;
    }
    std::printf("%s: %.1f MB of DXF\n", program.c_str(), file_megabytes(in));
    time_plexon_and_importer(program, in, xml, vmd, 4);
}

}  // namespace

int main(int argc, char **argv)
{
    int parts = count_argument(argc, argv, 500);
    std::string folder = bench_folder();
    if (folder.empty())
        return 1;
    bench(folder, "esquor", [parts] { return esquor_drawing(parts); });
    bench(folder, "harvune", [parts] { return harvune_drawing(parts); });
    return aims_exit_code();
}
