// Times plexon on a generated drawing of N loose parts (default 500, about
// 20 MB of DXF), then belvane on plexon's output, and reports wall time and
// peak resident memory of each.  The aim: plexon + belvane within six times
// plexon alone.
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
// little wavy so that no two segments are alike.
void contour(std::string &out, const char *layer, double cx, double cy, double rx, double ry, int n)
{
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n, b = 2 * M_PI * (i + 1) / n;
        double wa = 1 + 0.03 * std::sin(7 * a), wb = 1 + 0.03 * std::sin(7 * (i + 1 == n ? 0 : b));
        line(out, layer, cx + rx * wa * std::cos(a), cy + ry * wa * std::sin(a), cx + rx * wb * std::cos(b),
             cy + ry * wb * std::sin(b));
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

}  // namespace

int main(int argc, char **argv)
{
    int parts = count_argument(argc, argv, 500);
    std::string folder = bench_folder();
    if (folder.empty())
        return 1;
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
    std::string in = folder + "/parts.dxf", xml = folder + "/parts.xml", vmd = folder + "/parts.vmd";
    if (!write_file(in, dxf))
        return 1;
    std::printf("belvane: %d loose parts, %.1f MB of DXF\n", parts, dxf.size() / 1048576.0);
    return time_plexon_and_importer("belvane", in, xml, vmd, 6) ? 0 : 1;
}
