// Converts DXF drawings of the sizes given (in MB; default 28 and 110) with
// plexon and prints the time and peak memory next to `cat FILE > /dev/null`
// (reading the input), `xmllint --stream --noout` on plexon's output
// (libxml2 reading the same document as a stream) and python3-ezdxf (Debian's
// python3-ezdxf, run by /usr/bin/python3) reading the drawing.  Targets: peak
// memory under 64 MiB whatever the size, at least 10 times faster than
// ezdxf, within 2x of `xmllint --stream` in processor time (plexon writes
// its document, xmllint writes nothing: wall time would measure the disk).
//
// Each drawing is made at run time in the private temporary folder: the
// header, tables and blocks of a real drawing, then the entities of several
// real drawings (Debian's openscad-testing-data) repeated until the file has
// the wanted size.  The big files are deleted afterwards.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench_support.h"
#include "platform.h"

extern char **environ;

namespace {

const std::string drawings = "/usr/share/openscad/testdata/";

std::string slurp(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

long long file_size(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Lines of a DXF text without their line ends.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : s.substr(b);
}

// The group lines of a drawing's ENTITIES section: [begin, end) of the
// entities, begin after "2/ENTITIES", end at "0/ENDSEC".
bool entity_range(const std::vector<std::string> &lines, size_t &begin, size_t &end)
{
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        if (trimmed(lines[i]) == "2" && lines[i + 1] == "ENTITIES") {
            begin = i + 2;
            for (size_t j = begin; j + 1 < lines.size(); j += 2) {
                if (trimmed(lines[j]) == "0" && lines[j + 1] == "ENDSEC") {
                    end = j;
                    return true;
                }
            }
        }
    }
    return false;
}

using benchsupport::keep_best;
using benchsupport::measure;
using benchsupport::run_measured;

// One drawing of `wanted_mb` MB: converts it and prints the figures.  False
// when something failed.
bool bench_size(long long wanted_mb, const std::vector<std::string> &frame, size_t frame_begin, size_t frame_end,
                const std::string &chunk, int chunk_entities, const std::string &folder)
{
    const int runs = 3;
    const long long wanted = wanted_mb * 1024 * 1024;
    const std::string dxf_file = folder + "/big.dxf";
    const std::string xml_file = folder + "/big.xml";
    long long entities = 0;
    {
        std::FILE *out = std::fopen(dxf_file.c_str(), "wb");
        if (!out) {
            std::fprintf(stderr, "bench_plexon: cannot write %s\n", dxf_file.c_str());
            return false;
        }
        for (size_t i = 0; i < frame_begin; ++i)
            std::fprintf(out, "%s\r\n", frame[i].c_str());
        long long written = 0;
        while (written < wanted) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            written += static_cast<long long>(chunk.size());
            entities += chunk_entities;
        }
        for (size_t i = frame_end; i < frame.size(); ++i)
            std::fprintf(out, "%s\r\n", frame[i].c_str());
        if (std::fclose(out) != 0) {
            std::fprintf(stderr, "bench_plexon: cannot write %s\n", dxf_file.c_str());
            return false;
        }
    }

    // cat, plexon and xmllint interleaved, the best of several runs each:
    // on a shared machine one run mostly measures the neighbours.  ezdxf,
    // ten times slower by its aim, runs once.
    const std::string plexon = quendal::program_path("plexon");
    run_measured({"cat", dxf_file}, "/dev/null");  // into the page cache
    measure cat, conv, stream;
    for (int run = 0; run < runs; ++run) {
        keep_best(cat, run_measured({"cat", dxf_file}, "/dev/null"), run == 0);
        keep_best(conv, run_measured({plexon, dxf_file, xml_file}, "/dev/null"), run == 0);
        keep_best(stream, conv.ok ? run_measured({"xmllint", "--stream", "--noout", xml_file}, "/dev/null") : measure(),
                  run == 0);
    }
    measure ezdxf = run_measured({"/usr/bin/python3", "-c", "import sys, ezdxf; ezdxf.readfile(sys.argv[1])", dxf_file},
                                 "/dev/null");

    std::printf("plexon: DXF %.1f MB (%lld entities of real drawings, CRLF) -> DXF-XML %.1f MB, best of %d runs\n",
                file_size(dxf_file) / 1048576.0, entities, file_size(xml_file) / 1048576.0, runs);
    using benchsupport::format;
    using benchsupport::print_measure;
    std::string size = format("%lld MB: ", wanted_mb);
    print_measure((size + "cat FILE > /dev/null").c_str(), cat);
    print_measure((size + "plexon FILE OUT").c_str(), conv);
    print_measure((size + "xmllint --stream --noout OUT").c_str(), stream);
    print_measure((size + "python3 ezdxf.readfile(FILE)").c_str(), ezdxf);
    using benchsupport::report_aim;
    // plexon writes its document (xmllint writes nothing): held against
    // xmllint in processor time, which the disk's moods do not move.
    bool timed = conv.ok && stream.ok && stream.cpu_seconds > 0;
    std::printf("  plexon = %.2f x xmllint --stream in processor time, %.2f x in wall time\n",
                timed ? conv.cpu_seconds / stream.cpu_seconds : 0.0,
                timed && stream.seconds > 0 ? conv.seconds / stream.seconds : 0.0);
    report_aim(size + "plexon within 2 x xmllint --stream in processor time",
               timed ? format("%.2f x", conv.cpu_seconds / stream.cpu_seconds) : std::string("a program failed"),
               timed && conv.cpu_seconds <= 2 * stream.cpu_seconds);
    bool beside = conv.ok && ezdxf.ok && conv.seconds > 0;
    report_aim(size + "plexon at least 10 x faster than ezdxf",
               beside ? format("%.1f x", ezdxf.seconds / conv.seconds) : std::string("a program failed"),
               beside && ezdxf.seconds >= 10 * conv.seconds);
    report_aim(size + "plexon's peak memory under 64 MiB",
               conv.ok ? format("%.1f MiB", conv.peak_kb / 1024.0) : std::string("plexon failed"),
               conv.ok && conv.peak_kb < 64 * 1024);

    std::remove(xml_file.c_str());
    std::remove(dxf_file.c_str());
    return conv.ok && stream.ok && cat.ok;
}

}  // namespace

int main(int argc, char **argv)
{
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i)
        if (std::atoll(argv[i]) > 0)
            sizes.push_back(std::atoll(argv[i]));
    if (sizes.empty())
        sizes = {28, 110};

    // Frame: everything of a real drawing up to its entities, and after them.
    std::vector<std::string> frame = lines_of(slurp(drawings + "dxf/transform-insert.dxf"));
    size_t frame_begin = 0, frame_end = 0;
    if (!entity_range(frame, frame_begin, frame_end)) {
        std::fprintf(stderr, "bench_plexon: the drawings of openscad-testing-data are missing "
                             "(scripts/install-deps installs them)\n");
        return 1;
    }
    // The repeated entities: those of several real drawings.
    const char *sources[] = {"dxf/arc.dxf",           "dxf/circle-advanced.dxf", "dxf/ellipse-arc-rot.dxf",
                             "dxf/lwpolyline2.dxf",   "dxf/polygon-mesh.dxf",    "dxf/multiple-layers.dxf",
                             "dxf/transform-insert.dxf", "scad/misc/dim-all.dxf", "dxf/polygon-many-holes.dxf"};
    std::string chunk;
    int chunk_entities = 0;
    for (const char *s : sources) {
        std::vector<std::string> lines = lines_of(slurp(drawings + s));
        size_t b = 0, e = 0;
        if (!entity_range(lines, b, e))
            continue;
        for (size_t i = b; i < e; ++i) {
            chunk += lines[i];
            chunk += "\r\n";
            if ((i - b) % 2 == 0 && trimmed(lines[i]) == "0" && lines[i + 1] != "VERTEX" &&
                lines[i + 1] != "SEQEND")
                ++chunk_entities;
        }
    }

    std::string folder = quendal::temp_folder();
    if (folder.empty()) {
        std::fprintf(stderr, "bench_plexon: no temporary folder\n");
        return 1;
    }
    bool ok = true;
    for (long long mb : sizes)
        ok = bench_size(mb, frame, frame_begin, frame_end, chunk, chunk_entities, folder) && ok;
    return ok ? benchsupport::aims_exit_code() : 1;
}
