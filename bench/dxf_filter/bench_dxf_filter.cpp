// The DXF import filter: VDXFFilter (converter run, parse) plus readLines of
// the ENTITIES section on a drawing of about N MB on 60 layers, against
// `xmllint --noout` on the converter's output; and the import of one part
// per layer (VDXFFilter::readLayers, as the import dialog calls it) against
// that one read.  The filter holds the header, tables and blocks; each read
// takes the ENTITIES section again from the converter's output as a
// stream, so its time includes that second parse and the peak is mostly
// the chains it returns.  The reads are interleaved, best of three, each in
// a process forked from the one holding the filter.  Aims: within 6x of
// xmllint's time, one part per layer within 1.5x of one read, and the peak
// memory (the filter's process, each read's) within 4 times the drawing's
// size.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.h"
#include "dxf_filter.h"
#include "platform.h"
#include "prefs.h"
#include "shell.h"

using namespace benchsupport;

namespace {

const int kLayers = 60;

std::string drawing(size_t megabytes)
{
    // A layer table of 60 layers and "0"; the entities of each loop of the
    // grid on one layer, the layers taken in turn.
    std::string out = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n61\n"
                      "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n";
    char buffer[1024];
    for (int l = 0; l < kLayers; ++l) {
        snprintf(buffer, sizeof buffer, "0\nLAYER\n2\nL%d\n70\n0\n62\n%d\n6\nCONTINUOUS\n", l, 1 + l % 7);
        out += buffer;
    }
    out += "0\nENDTAB\n0\nENDSEC\n"
           "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nTAB\n10\n0\n20\n0\n30\n0\n"
           "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n3\n21\n0\n0\nLINE\n8\n0\n10\n3\n20\n0\n11\n3\n21\n2\n"
           "0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (long i = 0; out.size() < megabytes * 1000000; ++i) {
        double x = (i % 1000) * 20.0, y = (i / 1000) * 20.0;
        int l = static_cast<int>(i % kLayers);
        snprintf(buffer, sizeof buffer,
                 "0\nLINE\n8\nL%d\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLINE\n8\nL%d\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLINE\n8\nL%d\n10\n%.3f\n20\n%.3f\n11\n%.3f\n21\n%.3f\n"
                 "0\nLWPOLYLINE\n8\nL%d\n90\n3\n70\n1\n10\n%.3f\n20\n%.3f\n42\n0.5\n10\n%.3f\n20\n%.3f\n10\n%.3f\n20\n%.3f\n"
                 "0\nARC\n8\nL%d\n10\n%.3f\n20\n%.3f\n40\n4\n50\n0\n51\n270\n"
                 "0\nINSERT\n8\nL%d\n2\nTAB\n10\n%.3f\n20\n%.3f\n50\n30\n",
                 l, x, y, x + 5, y, l, x + 5, y, x + 5, y + 5, l, x + 5, y + 5, x, y, l, x + 10, y, x + 14, y, x + 12,
                 y + 4, l, x + 10, y + 10, l, x + 15, y + 15);
        out += buffer;
    }
    return out + "0\nENDSEC\n0\nEOF\n";
}

}  // namespace

int main(int argc, char **argv)
{
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    prefs->plexon_cmd = quendal::program_path("plexon");
    std::string folder = quendal::temp_folder();
    std::string dxf = folder + "/bench.dxf";
    // Made by a child process: this process's peak is the filter's.
    if (!write_file_in_child(dxf, [megabytes] { return drawing(megabytes); }))
        return 1;
    double dxf_mb = file_megabytes(dxf) * 1.048576;
    std::printf("DXF import filter on %.1f MB, %d layers\n", dxf_mb, kLayers);
    std::unique_ptr<VDXFFilter> filter;
    measure convert = measure_here([&] {
        filter = std::make_unique<VDXFFilter>(dxf.c_str());
        return !filter->error;
    });
    if (filter->error) {
        std::printf("  filter failed: %s\n", filter->error_text.c_str());
        return 1;
    }
    // Each read in a process of its own forked from this one, which holds
    // the opened filter as the dialog does: one import, one read.
    const int runs = 3;
    measure read, per_layer, lint;
    for (int run = 0; run < runs; ++run) {
        keep_best(read, measure_in_child([&] {
                      col_list *chains =
                          filter->readLines(DXF_ENTITIES_SECTION, nullptr, nullptr, nullptr, 1, false, true);
                      if (run == 0)
                          std::printf("  readLines: %d chains\n", chains ? chains->count : 0);
                      dxf_free_chains(chains);
                      return chains != nullptr;
                  }),
                  run == 0);
        keep_best(per_layer, measure_in_child([&] {
                      int parts = 0, chains = 0;
                      bool ok = filter->readLayers(DXF_ENTITIES_SECTION, nullptr, nullptr, 1, false, true,
                                                   [&](const std::string &, col_list *read) {
                                                       parts += read->count > 0;
                                                       chains += read->count;
                                                       dxf_free_chains(read);
                                                   });
                      if (run == 0)
                          std::printf("  readLayers: %d layers with chains, %d chains\n", parts, chains);
                      return ok;
                  }),
                  run == 0);
        keep_best(lint, run_measured({"xmllint", "--noout", filter->temp_path}, "/dev/null"), run == 0);
    }
    double load[3] = {};
    getloadavg(load, 3);

    std::printf("  best of %d interleaved runs; load average %.1f %.1f %.1f on %ld processors\n", runs, load[0],
                load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
    print_measure("converter + parse (VDXFFilter)", convert);
    print_measure("readLines of ENTITIES", read);
    print_measure(format("readLayers, %d layers", kLayers).c_str(), per_layer);
    print_measure("xmllint --noout OUT", lint);
    double total = convert.seconds + read.seconds;
    long peak_kb = std::max({convert.peak_kb, read.peak_kb, per_layer.peak_kb});
    std::printf("  filter total (converter, parse, one read) %.2f s wall, %.2f s cpu; peak %.1f MB\n", total,
                convert.cpu_seconds + read.cpu_seconds, peak_kb / 1024.0);
    report_aim("the filter within 6 x xmllint --noout's time",
               lint.ok ? format("%.2f x", total / lint.seconds) : std::string("xmllint failed"),
               lint.ok && total <= 6 * lint.seconds);
    bool layered = read.ok && per_layer.ok && read.seconds > 0;
    report_aim(format("one part per layer (%d layers) within 1.5 x one read's time", kLayers),
               layered ? format("%.2f x", per_layer.seconds / read.seconds) : std::string("a read failed"),
               layered && per_layer.seconds <= 1.5 * read.seconds);
    double peak_mb = peak_kb * 1024 / 1e6;
    report_aim("the filter's peak memory within 4 x the drawing's size",
               format("%.1f MB, %.2f x", peak_mb, peak_mb / dxf_mb), peak_mb <= 4 * dxf_mb);
    return aims_exit_code();
}
