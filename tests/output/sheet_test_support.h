// What the sheet output tests share: files and stand-in programs written by
// the test, Ghostscript and xmllint run as programs (never through a shell).
#ifndef QUENDAL_TESTS_SHEET_TEST_SUPPORT_H
#define QUENDAL_TESTS_SHEET_TEST_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform.h"

namespace sheettest {

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text, bool executable = false)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    if (executable)
        chmod(path.c_str(), 0755);
}

inline bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh folder of the test's own under the private temporary folder.
inline std::string fresh_folder(const std::string &name)
{
    std::string dir = quendal::temp_folder() + "/" + name;
    quendal::remove_tree(dir);
    quendal::make_folders(dir);
    return dir;
}

struct ran {
    bool ok = false;
    int status = -1;
    std::string out, err;
};

inline ran run(const std::vector<std::string> &argv, const std::string &folder)
{
    quendal::run_options o;
    o.stdout_file = folder + "/run.out";
    o.stderr_file = folder + "/run.err";
    quendal::run_result r = quendal::run_program(argv, o);
    ran out;
    out.ok = r.ok();
    out.status = r.exit_status;
    out.out = read_file(o.stdout_file);
    out.err = read_file(o.stderr_file);
    return out;
}

// Ghostscript's bounding box of a PostScript file in points (x0 y0 x1 y1),
// from its high-resolution line; false when gs failed or gave none.
inline bool gs_bbox(const std::string &ps, const std::string &folder, double box[4], std::string *why = nullptr)
{
    ran r = run({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=bbox", ps}, folder);
    if (why)
        *why = r.err + r.out;
    if (!r.ok)
        return false;
    size_t at = r.err.find("%%HiResBoundingBox:");
    if (at == std::string::npos)
        return false;
    return sscanf(r.err.c_str() + at, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) ==
           4;
}

// What xmllint answers for an XPath expression on a file ("" on failure).
inline std::string xpath(const std::string &file, const std::string &expression, const std::string &folder)
{
    ran r = run({"xmllint", "--xpath", expression, file}, folder);
    std::string out = r.ok ? r.out : std::string();
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// A stand-in program that appends one line per run to LOG (its arguments,
// each in [brackets]), copies its last argument to COPY-<run number> and
// ends with the status read from STATUS_FILE (0 when missing).
inline void write_recorder(const std::string &program, const std::string &log, const std::string &copy,
                           const std::string &status_file)
{
    write_file(program,
               "#!/bin/sh\n"
               "line=''\n"
               "for a in \"$0\" \"$@\"; do line=\"$line[$a]\"; done\n"
               "echo \"$line\" >> '" + log + "'\n"
               "n=$(wc -l < '" + log + "')\n"
               "for last in \"$@\"; do :; done\n"
               "[ -f \"$last\" ] && cp \"$last\" '" + copy + "'-$n\n"
               "[ -f '" + status_file + "' ] && exit $(cat '" + status_file + "')\n"
               "exit 0\n",
               true);
}

// The lines of a recorder's log.
inline std::vector<std::string> log_lines(const std::string &log)
{
    std::vector<std::string> out;
    std::istringstream in(read_file(log));
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

}  // namespace sheettest

#endif
