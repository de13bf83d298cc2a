// Times arvesk on a generated namespaced design file of N patterns
// (default 500, about 20 MB) against its floor measured in the same run:
// `xmllint --noout` reading the design plus `gzip -6` of arvesk's own model
// text (the model file's compression), and reports wall time, processor time
// and peak resident memory of each.  The aim: arvesk within twice its floor
// in processor time.  Beside it, arvesk on two stencil designs: 40 patterns
// of a U-shaped region of 8,000 points whose carrier wanders 3,000 points in
// the U's notch, and one stencil group of 750 regions sharing 1,500 copies
// of one carrier.  Then arvesk on the designs of reading_designs.h at about
// 1 MB each (patterns of one name and size, open two-point lines, drill
// marks, lines with their ends in one cell, uses of a large marker table,
// patterns sharing one id) and on one stencil group of carriers fanning
// between the same two ends, each against the aim of a second of processor
// time per MB of design, beside its floor (xmllint --noout on the file).
// The decorative stencils (a zig-zag band with its carrier every 0.05, also
// turned, and 2,000 windows along one stitch line) are shown beside the
// stencil designs.
#include <cmath>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "platform.h"
#include "reading_designs.h"
#include "stencil_designs.h"

using namespace benchsupport;

namespace {

void points_of_circle(std::string &out, double cx, double cy, double r, int n, double wobble)
{
    for (int i = 0; i <= n; ++i) {
        double a = 2 * M_PI * (i % n) / n;
        double rr = r + ((i % n) % 2 ? wobble : 0);
        out += num(cx + rr * std::cos(a));
        out += ',';
        out += num(cy + rr * std::sin(a));
        out += ' ';
    }
}

// One pattern: a 1,200-point outline (radius 200 about (250, 250)), 24
// holes of 40 points, 12 notches across the outline and 2 stencil
// midlines.
void pattern(std::string &out, int p)
{
    out += "<g id=\"P" + std::to_string(p) + "#40\"><GroupType>Pattern</GroupType>";
    out += "<LeftRight LeftPiecesPerShoe=\"1\" RightPiecesPerShoe=\"1\"/><Leather>Calf</Leather>";
    out += "<g><GroupType>BoundaryComplet</GroupType><polyline points=\"";
    points_of_circle(out, 250, 250, 200, 1200, 0);
    out += "\"/></g><g><ElementType>BOUND</ElementType><QualityNumber>1</QualityNumber></g>";
    for (int h = 0; h < 24; ++h) {
        out += "<g><ElementType>HOLE</ElementType><ToolNumber>" + std::string(h % 2 ? "104" : "2") +
               "</ToolNumber><g><Visible>1</Visible><polyline points=\"";
        points_of_circle(out, 120 + (h % 6) * 50, 150 + (h / 6) * 50, 8, 40, 0);
        out += "\"/></g></g>";
    }
    for (int k = 0; k < 12; ++k) {
        double a0 = 2 * M_PI * (k * 100 + 10) / 1200, a1 = 2 * M_PI * (k * 100 + 12) / 1200;
        double am = (a0 + a1) / 2;
        out += "<g class=\"mark-notch\"><g class=\"segment-vis\"><polyline points=\"";
        out += num(250 + 200 * std::cos(a0)) + "," + num(250 + 200 * std::sin(a0)) + " ";
        out += num(250 + 195 * std::cos(am)) + "," + num(250 + 195 * std::sin(am)) + " ";
        out += num(250 + 200 * std::cos(a1)) + "," + num(250 + 200 * std::sin(a1));
        out += "\"/></g></g>";
    }
    for (int s = 0; s < 2; ++s) {
        out += "<g class=\"mark-stencil\"><Midline><polyline points=\"";
        for (int i = 0; i < 100; ++i)
            out += num(100 + i * 3) + "," + num(320 + s * 30 + (i % 2)) + " ";
        out += "\"/></Midline></g>";
    }
    out += "</g>";
}

// The design file: N patterns in one graded size.
std::string design(int patterns)
{
    std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">"
                      "<FileFormatVersion>6</FileFormatVersion><g id=\"Design\"><ModelName>BENCH DES1</ModelName>"
                      "<g><GroupType>GradedSize</GroupType>";
    for (int p = 0; p < patterns; ++p)
        pattern(svg, p);
    svg += "</g></g></svg>\n";
    return svg;
}

}  // namespace

int main(int argc, char **argv)
{
    int patterns = count_argument(argc, argv, 500);
    std::string folder = bench_folder();
    if (folder.empty())
        return 1;
    std::string in = folder + "/design.svg", vmd = folder + "/design.vmd";
    if (!write_file_in_child(in, [patterns] { return design(patterns); }))
        return 1;
    std::printf("arvesk: %d patterns, %.1f MB of namespaced design file\n", patterns, file_megabytes(in));
    std::string bin = std::string(QUENDAL_STAGE_DIR) + "/bin/";
    std::string text = folder + "/design-model.xml";
    measure lint, arvesk, zip;
    bool unzipped = true;
    for (int run = 0; run < best_of_runs; ++run) {
        keep_best(lint, run_measured({"/usr/bin/xmllint", "--noout", "--huge", in}, "/dev/null"), run == 0);
        keep_best(arvesk, run_measured({bin + "arvesk", in, "-o", vmd}, "/dev/null"), run == 0);
        if (run == 0)
            unzipped = run_measured({"/bin/gzip", "-dc", vmd}, text).ok;
        keep_best(zip, run_measured({"/bin/gzip", "-6", "-c", text}, "/dev/null"), run == 0);
    }
    double model_mb = file_megabytes(vmd);
    print_measure("xmllint --noout", lint);
    print_measure("gzip -6 of arvesk's model text", zip);
    print_measure("arvesk", arvesk);

    // The stencil designs.
    struct stencil_case {
        const char *what;
        std::string (*make)();
        measure m;
    } stencils[] = {
        {"arvesk, U design, 40 patterns", [] { return stencil_designs::u_design(40); }, {}},
        {"arvesk, 750 regions 1500 carriers",
         [] { return stencil_designs::shared_carriers_design(750, 1500); }, {}},
        {"arvesk, zig-zag band, carrier every 0.05", [] { return stencil_designs::zigzag_band_design(false); }, {}},
        {"arvesk, zig-zag band turned", [] { return stencil_designs::zigzag_band_design(true); }, {}},
        {"arvesk, 2000 windows on one 40000-point line",
         [] { return stencil_designs::windows_design(2000, 40000, 2000); }, {}},
    };
    for (stencil_case &c : stencils) {
        std::string file = folder + "/stencils.svg", out = folder + "/stencils.vmd";
        if (!write_file_in_child(file, c.make))
            return 1;
        std::printf("%s: %.2f MB of design file\n", c.what, file_megabytes(file));
        for (int run = 0; run < best_of_runs; ++run)
            keep_best(c.m, run_measured({bin + "arvesk", file, "-o", out}, "/dev/null"), run == 0);
        print_measure(c.what, c.m);
    }

    // The designs that must read near-linearly, at about 1 MB each.
    struct reading_case {
        const char *what;
        std::string (*make)(int);
        measure m;
        double megabytes;
        measure floor;  // xmllint --noout on the same file
    } readings[] = {
        {"patterns of one name and size", reading_designs::same_name_and_size, {}, 0},
        {"open two-point lines", reading_designs::open_lines, {}, 0},
        {"drill marks", reading_designs::drill_marks, {}, 0},
        {"lines with their ends in one cell", reading_designs::ends_in_one_cell, {}, 0},
        {"uses of a large marker table", reading_designs::marker_uses, {}, 0},
        {"patterns sharing one id", reading_designs::shared_id, {}, 0},
        {"a stencil group of carriers fanning between two ends",
         [](int carriers) { return stencil_designs::design(stencil_designs::fan_pattern(10, carriers)); }, {}, 0},
    };
    const int reading_runs = 3;
    for (reading_case &c : readings) {
        // The count that gives about 1 MB, from the bytes an item takes.
        double each = static_cast<double>(c.make(200).size() - c.make(100).size()) / 100;
        int count = static_cast<int>((1 << 20) / each);
        std::string file = folder + "/reading.svg", out = folder + "/reading.vmd";
        std::string (*make)(int) = c.make;
        if (!write_file_in_child(file, [make, count] { return make(count); }))
            return 1;
        c.megabytes = file_megabytes(file);
        std::printf("arvesk, %s: %d of them, %.2f MB of design file\n", c.what, count, c.megabytes);
        for (int run = 0; run < reading_runs; ++run) {
            keep_best(c.floor, run_measured({"/usr/bin/xmllint", "--noout", "--huge", file}, "/dev/null"), run == 0);
            keep_best(c.m, run_measured({bin + "arvesk", file, "-o", out}, "/dev/null"), run == 0);
        }
        print_measure("  its floor: xmllint --noout", c.floor);
        print_measure((std::string("arvesk, ") + c.what).c_str(), c.m);
    }

    // The aim is judged on processor time: wall time on a shared machine
    // mostly measures the other programs.
    double floor = lint.cpu_seconds + zip.cpu_seconds;
    double ratio = floor > 0 ? arvesk.cpu_seconds / floor : 0;
    double lint_ratio = lint.cpu_seconds > 0 ? arvesk.cpu_seconds / lint.cpu_seconds : 0;
    std::printf("  arvesk = %.2f x its floor (xmllint --noout + gzip -6 of its model text) in cpu time, %.2f x "
                "xmllint alone (best of %d runs); model file %.1f MB\n",
                ratio, lint_ratio, best_of_runs, model_mb);
    bool ok = lint.ok && arvesk.ok && zip.ok && unzipped;
    for (const stencil_case &c : stencils)
        ok = ok && c.m.ok;
    report_aim("arvesk within 2 x xmllint --noout + gzip -6 of its model text in processor time",
               ok ? format("%.2f x", ratio) : std::string("a program failed"), ok && ratio <= 2);
    for (const reading_case &c : readings) {
        double per_mb = c.megabytes > 0 ? c.m.cpu_seconds / c.megabytes : 0;
        double floor_per_mb = c.megabytes > 0 ? c.floor.cpu_seconds / c.megabytes : 0;
        report_aim(std::string("arvesk on ") + c.what + " within 1 s of processor time per MB of design",
                   c.m.ok ? format("%.2f s/MB (floor %.2f s/MB), %ld MB peak", per_mb, floor_per_mb, c.m.peak_kb / 1024)
                          : std::string("arvesk failed"),
                   c.m.ok && per_mb <= 1.0);
    }
    return aims_exit_code();
}
