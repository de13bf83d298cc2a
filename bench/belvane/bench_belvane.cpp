// Times plexon on a generated drawing of N loose parts (default 500, about
// 20 MB of DXF), then belvane on plexon's output, and reports wall time and
// peak resident memory of each.  The aim: plexon + belvane within six times
// plexon alone.  Then belvane alone on drawings of one contour of 30,000
// and of 60,000 LINE segments: the first within half a second, the second
// within 2.5 times the first (processor time).
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform.h"

using namespace benchsupport;

namespace {

void line(std::string &out, const char *layer, double x1, double y1, double x2, double y2)
{
    group(out, 0, "LINE");
    group(out, 8, layer);
    group(out, 62, "7");
    group(out, 10, num(x1));
    group(out, 20, num(y1));
    group(out, 30, "0.0");
    group(out, 11, num(x2));
    group(out, 21, num(y2));
    group(out, 31, "0.0");
}

// A closed contour of n LINE segments around (cx, cy), radii rx, ry, a
// little wavy so that no two segments are alike; every other segment on
// the second layer when one is given.
void contour(std::string &out, const char *layer, double cx, double cy, double rx, double ry, int n,
             const char *second_layer = nullptr)
{
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n, b = 2 * M_PI * (i + 1) / n;
        double wa = 1 + 0.03 * std::sin(7 * a), wb = 1 + 0.03 * std::sin(7 * (i + 1 == n ? 0 : b));
        line(out, second_layer && i % 2 ? second_layer : layer, cx + rx * wa * std::cos(a), cy + ry * wa * std::sin(a),
             cx + rx * wb * std::cos(b), cy + ry * wb * std::sin(b));
    }
}

// One part: a 384-segment outline, four 24-segment round holes, eight
// squares of four LINEs and its name.
void part(std::string &out, int p)
{
    double cx = (p % 25) * 300.0, cy = (p / 25) * 200.0;
    contour(out, "CUT T1", cx, cy, 130, 85, 384);
    for (int h = 0; h < 4; ++h)
        contour(out, "HOLE T3", cx - 75 + h * 50, cy + 40, 8, 8, 24);
    for (int s = 0; s < 8; ++s) {
        double x = cx - 90 + s * 22, y = cy - 40;
        line(out, "MARK T2 DEG30", x, y, x + 10, y);
        line(out, "MARK T2 DEG30", x + 10, y, x + 10, y + 10);
        line(out, "MARK T2 DEG30", x + 10, y + 10, x, y + 10);
        line(out, "MARK T2 DEG30", x, y + 10, x, y);
    }
    group(out, 0, "TEXT");
    group(out, 8, "NAMES");
    group(out, 10, num(cx - 20));
    group(out, 20, num(cy));
    group(out, 30, "0.0");
    group(out, 40, "5.0");
    group(out, 1, "PART" + std::to_string(p) + "#2");
}

// The drawing: N loose parts in the ENTITIES section, in millimetres.
std::string drawing(int parts)
{
    std::string dxf;
    group(dxf, 0, "SECTION");
    group(dxf, 2, "HEADER");
    group(dxf, 9, "$INSUNITS");
    group(dxf, 70, "4");
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "SECTION");
    group(dxf, 2, "ENTITIES");
    for (int p = 0; p < parts; ++p)
        part(dxf, p);
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "EOF");
    return dxf;
}

// A drawing of one part: a contour of n LINE segments, about 83 m around
// (segments of a millimetre or more at 60,000, longer than the gap that
// closes a line of its own), cut and marked in turn (so that it keeps its
// segments as its lines).
std::string one_contour(int n)
{
    std::string dxf;
    group(dxf, 0, "SECTION");
    group(dxf, 2, "HEADER");
    group(dxf, 9, "$INSUNITS");
    group(dxf, 70, "4");
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "SECTION");
    group(dxf, 2, "ENTITIES");
    contour(dxf, "CUT T1", 0, 0, 16000, 10000, n, "MARK T2");
    group(dxf, 0, "ENDSEC");
    group(dxf, 0, "EOF");
    return dxf;
}

// belvane alone (best of the runs) on plexon's output of a one-contour
// drawing of n segments.
measure time_one_contour(const std::string &folder, int n)
{
    std::string in = folder + "/contour.dxf", xml = folder + "/contour.xml", vmd = folder + "/contour.vmd";
    std::string bin = std::string(QUENDAL_STAGE_DIR) + "/bin/";
    measure belvane;
    if (!write_file_in_child(in, [n] { return one_contour(n); }) ||
        !run_measured({bin + "plexon", in, xml}, "/dev/null").ok)
        return belvane;
    for (int run = 0; run < best_of_runs; ++run)
        keep_best(belvane, run_measured({bin + "belvane", "bench", xml, "-o", vmd}, "/dev/null"), run == 0);
    print_measure(format("belvane, one contour of %d segments", n).c_str(), belvane);
    return belvane;
}

}  // namespace

int main(int argc, char **argv)
{
    int parts = count_argument(argc, argv, 500);
    std::string folder = bench_folder();
    if (folder.empty())
        return 1;
    std::string in = folder + "/parts.dxf", xml = folder + "/parts.xml", vmd = folder + "/parts.vmd";
    if (!write_file_in_child(in, [parts] { return drawing(parts); }))
        return 1;
    std::printf("belvane: %d loose parts, %.1f MB of DXF\n", parts, file_megabytes(in));
    time_plexon_and_importer("belvane", in, xml, vmd, 6);

    measure single = time_one_contour(folder, 30000), twice = time_one_contour(folder, 60000);
    report_aim("belvane joins a contour of 30,000 segments within 0.5 s",
               single.ok ? format("%.2f s", single.cpu_seconds) : std::string("failed"),
               single.ok && single.cpu_seconds <= 0.5);
    double growth = single.cpu_seconds > 0 ? twice.cpu_seconds / single.cpu_seconds : 0;
    report_aim("twice the segments within 2.5 x the time", twice.ok ? format("%.2f x", growth) : std::string("failed"),
               single.ok && twice.ok && growth <= 2.5);
    return aims_exit_code();
}
