// The DXF import filter: VDXFFilter (converter run, parse) plus readLines of
// the ENTITIES section on a drawing of about N MB, against `xmllint --noout`
// on the converter's output.  The filter holds the header, tables and
// blocks; readLines reads the ENTITIES section again from the converter's
// output as a stream, so its time includes that second parse and the peak
// is mostly the chains it returns.  Aims: within 6x of xmllint's time, and
// the process's peak memory within 4 times the drawing's size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "dxf_filter.h"
#include "platform.h"
#include "prefs.h"
#include "shell.h"

namespace {

std::string drawing(size_t megabytes)
{
    std::string block = "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nTAB\n10\n0\n20\n0\n30\n0\n"
                        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n0\n0\nLINE\n8\n0\n10\n3\n20\n0\n11\n3\n21\n2\n"
                        "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    std::string out = block;
    char buffer[1024];
    for (long i = 0; out.size() < megabytes * 1000000; ++i) {
        double x = (i % 1000) * 20.0, y = (i / 1000) * 20.0;
        snprintf(buffer, sizeof buffer,
                 "0\nLINE\n8\nL1\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLINE\n8\nL1\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLINE\n8\nL1\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLWPOLYLINE\n8\nL2\n90\n3\n70\n1\n10\n%.3f\n20\n%.3f\n42\n0.5\n10\n%.3f\n20\n%.3f\n10\n%.3f\n20\n%.3f\n"
                 "0\nARC\n8\nL3\n10\n%.3f\n20\n%.3f\n40\n4\n50\n0\n51\n270\n"
                 "0\nINSERT\n8\nL4\n2\nTAB\n10\n%.3f\n20\n%.3f\n50\n30\n",
                 x, y, x + 5, y, x + 5, y, x + 5, y + 5, x + 5, y + 5, x, y, x + 10, y, x + 14, y, x + 12, y + 4,
                 x + 10, y + 10, x + 15, y + 15);
        out += buffer;
    }
    return out + "0\nENDSEC\n0\nEOF\n";
}

double seconds_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char **argv)
{
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    prefs->plexon_cmd = quendal::program_path("plexon");
    std::string folder = quendal::temp_folder();
    std::string dxf = folder + "/bench.dxf";
    // Made by a child process: this process's peak is the filter's.
    if (!benchsupport::write_file_in_child(dxf, [megabytes] { return drawing(megabytes); }))
        return 1;
    double dxf_mb = benchsupport::file_megabytes(dxf) * 1.048576;
    std::printf("DXF import filter on %.1f MB\n", dxf_mb);
    auto t0 = std::chrono::steady_clock::now();
    VDXFFilter filter(dxf.c_str());
    double convert = seconds_since(t0);
    if (filter.error) {
        std::printf("  filter failed: %s\n", filter.error_text.c_str());
        return 1;
    }
    auto t1 = std::chrono::steady_clock::now();
    col_list *chains = filter.readLines(DXF_ENTITIES_SECTION, nullptr, nullptr, nullptr, 1, false, true);
    double read = seconds_since(t1);
    double total = seconds_since(t0);
    int count = chains ? chains->count : 0;
    dxf_free_chains(chains);
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);

    auto t2 = std::chrono::steady_clock::now();
    quendal::run_options quiet;
    quiet.stdout_file = "/dev/null";
    quendal::run_result lint = quendal::run_program({"xmllint", "--noout", filter.temp_path}, quiet);
    double xmllint = seconds_since(t2);
    struct rusage children {};
    getrusage(RUSAGE_CHILDREN, &children);

    std::printf("  converter + parse (VDXFFilter)    %8.2f s\n", convert);
    std::printf("  readLines of ENTITIES             %8.2f s  (%d chains)\n", read, count);
    std::printf("  filter total                      %8.2f s  peak %.1f MB (this process)\n", total,
                self.ru_maxrss / 1024.0);
    std::printf("  xmllint --noout OUT               %8.2f s%s; largest child peak %.1f MB\n", xmllint,
                lint.ok() ? "" : " (failed)", children.ru_maxrss / 1024.0);
    benchsupport::report_aim("the filter within 6 x xmllint --noout's time",
                             lint.ok() ? benchsupport::format("%.2f x", total / xmllint) : std::string("xmllint failed"),
                             lint.ok() && total <= 6 * xmllint);
    double peak_mb = self.ru_maxrss * 1024 / 1e6;
    benchsupport::report_aim("the filter's peak memory within 4 x the drawing's size",
                             benchsupport::format("%.1f MB, %.2f x", peak_mb, peak_mb / dxf_mb),
                             peak_mb <= 4 * dxf_mb);
    return benchsupport::aims_exit_code();
}
