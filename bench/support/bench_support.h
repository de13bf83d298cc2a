// What the benchmarks share: stating each aim with its verdict (gathered by
// `make bench` into one table), running a program or a step with its wall
// and processor time and peak resident memory (gathered into a second
// table), writing DXF groups and the drawing, and timing an
// importer on plexon's output.
#ifndef QUENDAL_BENCH_SUPPORT_H
#define QUENDAL_BENCH_SUPPORT_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"

namespace benchsupport {

// How many aims this program has missed so far.
inline int &missed_aims()
{
    static int missed = 0;
    return missed;
}

// Prints the aim, the figure measured against it and "met" or "NOT met",
// and adds the line to the file QUENDAL_BENCH_RESULTS names (tab-separated:
// program, aim, figure, verdict), from which `make bench` makes its closing
// table.  Returns met.
inline bool report_aim(const std::string &aim, const std::string &figure, bool met)
{
    const char *verdict = met ? "met" : "NOT met";
    std::printf("  aim: %s -- %s: %s\n", aim.c_str(), figure.c_str(), verdict);
    std::fflush(stdout);
    if (!met)
        ++missed_aims();
    if (const char *results = std::getenv("QUENDAL_BENCH_RESULTS")) {
        if (FILE *f = std::fopen(results, "a")) {
            std::fprintf(f, "%s\t%s\t%s\t%s\n", program_invocation_short_name, aim.c_str(), figure.c_str(), verdict);
            std::fclose(f);
        }
    }
    return met;
}

// The printf-formatted text, for the figures of report_aim.
inline std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
inline std::string format(const char *fmt, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// The benchmark's exit status: 1 when an aim was missed, 0 otherwise.
inline int aims_exit_code()
{
    return missed_aims() ? 1 : 0;
}

// What a run measured.
struct measure {
    bool ok = false;
    double seconds = 0;
    double cpu_seconds = 0;  // user + system time of the program
    long peak_kb = 0;
};

// The processor time (user and system) a resource usage counts, in seconds.
inline double cpu_seconds_of(const struct rusage &usage)
{
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Waits for the child started at t0 and measures it: wall time, processor
// time, peak memory, and whether it exited with status 0.
inline measure wait_measured(pid_t pid, std::chrono::steady_clock::time_point t0)
{
    measure m;
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.peak_kb = usage.ru_maxrss;
    m.cpu_seconds = cpu_seconds_of(usage);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

// Runs the program (args[0] a path) with standard input from /dev/null and
// standard output into the file.
inline measure run_measured(const std::vector<std::string> &args, const std::string &stdout_file)
{
    measure m;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
        return m;
    }
    return wait_measured(pid, t0);
}

// The best of several runs (the shortest wall and processor times, the
// largest peak; failed if any run failed), interleaved with the runs of
// the programs it is compared with by the caller: on a shared machine one
// run mostly measures the neighbours.
inline void keep_best(measure &best, const measure &m, bool first)
{
    if (first) {
        best = m;
        return;
    }
    best.ok = best.ok && m.ok;
    best.seconds = std::min(best.seconds, m.seconds);
    best.cpu_seconds = std::min(best.cpu_seconds, m.cpu_seconds);
    best.peak_kb = std::max(best.peak_kb, m.peak_kb);
}

// The benchmark's private temporary folder (removed at exit); empty, with
// "no temporary folder" on standard error, when there is none.
inline std::string bench_folder()
{
    std::string folder = quendal::temp_folder();
    if (folder.empty())
        std::fprintf(stderr, "no temporary folder\n");
    return folder;
}

// How many runs each benchmark takes the best of: the machine is shared, and
// at its busiest three runs can all fall in the neighbours' time.
const int best_of_runs = 5;

inline void group(std::string &out, int code, const std::string &value)
{
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
}

inline std::string num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// A DXF LINE on the layer in the colour, both ends at height z.
inline void dxf_line(std::string &out, const std::string &layer, int colour, double x1, double y1, double x2, double y2,
                     double z)
{
    group(out, 0, "LINE");
    group(out, 8, layer);
    group(out, 62, std::to_string(colour));
    group(out, 10, num(x1));
    group(out, 20, num(y1));
    group(out, 30, num(z));
    group(out, 11, num(x2));
    group(out, 21, num(y2));
    group(out, 31, num(z));
}

// A square of side s from (x, y) as four DXF LINEs, anticlockwise.
inline void dxf_square(std::string &out, const std::string &layer, int colour, double x, double y, double s, double z)
{
    dxf_line(out, layer, colour, x, y, x + s, y, z);
    dxf_line(out, layer, colour, x + s, y, x + s, y + s, z);
    dxf_line(out, layer, colour, x + s, y + s, x, y + s, z);
    dxf_line(out, layer, colour, x, y + s, x, y, z);
}

// The count the first argument gives, or fallback without one or below 1.
inline int count_argument(int argc, char **argv, int fallback)
{
    int count = argc > 1 ? std::atoi(argv[1]) : fallback;
    return count < 1 ? fallback : count;
}

// Writes the text into the file; false, with "cannot write FILE" on
// standard error, when that fails.
inline bool write_file(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "w");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// Makes the text and writes it into the file in a child process of its own,
// so that this process never holds it: a program started from here counts
// this process's peak memory into its own (its start shares this process's
// memory until it replaces it).  False, with a message, when that fails.
template <typename Make> bool write_file_in_child(const std::string &path, Make make)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "cannot start a process: %s\n", std::strerror(errno));
        return false;
    }
    if (pid == 0)
        _exit(write_file(path, make()) ? 0 : 1);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The size of the file in MB (0 when there is none).
inline double file_megabytes(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_size / 1048576.0;
}

// "  NAME  wall s  cpu s  peak MB", marked when the program failed; the
// same figures go, as one row of the table of programs measured that `make
// bench` closes with, into the file QUENDAL_BENCH_MEASURES names
// (tab-separated: benchmark, what was measured, wall, cpu, peak).
inline void print_measure(const char *name, const measure &m)
{
    std::printf("  %-34s %8.2f s wall %8.2f s cpu %9.1f MB%s\n", name, m.seconds, m.cpu_seconds, m.peak_kb / 1024.0,
                m.ok ? "" : "   (failed)");
    std::fflush(stdout);
    if (const char *measures = std::getenv("QUENDAL_BENCH_MEASURES")) {
        if (FILE *f = std::fopen(measures, "a")) {
            std::fprintf(f, "%s\t%s\t%.2f s\t%.2f s\t%.1f MB%s\n", program_invocation_short_name, name, m.seconds,
                         m.cpu_seconds, m.peak_kb / 1024.0, m.ok ? "" : " (failed)");
            std::fclose(f);
        }
    }
}

// A step run in a child process forked from this one (so it starts from
// this process's state, and the heap it leaves does not weigh on the next
// step), measured as run_measured measures a program: wall time, processor
// time and peak memory of the child.  ok is what the step returns.
template <typename Step> measure measure_in_child(Step step)
{
    measure m;
    std::fflush(stdout);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "cannot start a process: %s\n", std::strerror(errno));
        return m;
    }
    if (pid == 0) {
        bool ok = step();
        std::fflush(stdout);
        _exit(ok ? 0 : 1);
    }
    return wait_measured(pid, t0);
}

// The processor time so far of this process (all its threads) and of the
// children it has waited for, in seconds.
inline double cpu_seconds_used()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        struct rusage u {};
        getrusage(who, &u);
        total += cpu_seconds_of(u);
    }
    return total;
}

// A step run in this process, measured as run_measured measures a program:
// wall time, processor time (this process's threads and the programs the
// step ran), and this process's peak so far.  ok is what the step returns.
template <typename Step> measure measure_here(Step step)
{
    measure m;
    double cpu0 = cpu_seconds_used();
    auto t0 = std::chrono::steady_clock::now();
    m.ok = step();
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.cpu_seconds = cpu_seconds_used() - cpu0;
    struct rusage self {};
    getrusage(RUSAGE_SELF, &self);
    m.peak_kb = self.ru_maxrss;
    return m;
}

#ifdef QUENDAL_STAGE_DIR
// Converts the DXF drawing in to xml with plexon, reads that with the
// importer program into vmd, and prints the time and memory of both and
// their sum against plexon alone.  True when both succeed and the sum is at
// most aim times plexon alone.
inline bool time_plexon_and_importer(const std::string &program, const std::string &in, const std::string &xml,
                                     const std::string &vmd, int aim)
{
    std::string bin = std::string(QUENDAL_STAGE_DIR) + "/bin/";
    measure plexon, importer;
    for (int run = 0; run < best_of_runs; ++run) {
        keep_best(plexon, run_measured({bin + "plexon", in, xml}, "/dev/null"), run == 0);
        keep_best(importer, run_measured({bin + program, "bench", xml, "-o", vmd}, "/dev/null"), run == 0);
    }
    double model_mb = file_megabytes(vmd);
    print_measure(("plexon (before " + program + ")").c_str(), plexon);
    print_measure(program.c_str(), importer);
    double ratio = plexon.seconds > 0 ? (plexon.seconds + importer.seconds) / plexon.seconds : 0;
    std::printf("  plexon + %s = %.2f x plexon alone (best of %d runs), model file %.1f MB\n", program.c_str(), ratio,
                best_of_runs, model_mb);
    bool ok = plexon.ok && importer.ok;
    return report_aim(format("plexon + %s within %d x plexon alone", program.c_str(), aim),
                      ok ? format("%.2f x", ratio) : std::string("a program failed"), ok && ratio <= aim);
}
#endif

}  // namespace benchsupport

#endif
