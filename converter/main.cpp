// plexon: converts one ASCII DXF drawing into a DXF-XML document.
//
//   plexon [-h | --help] [-utf8] [infile] [outfile]
//
// Exit status: 0 converted and saved, 1 usage, 2 input not opened, 3 output
// not written.  The log is <root>/logs/plexon.log (see platform.h for its
// fallback); when no log can be opened at all, the errors go to standard
// error and the conversion still runs.
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <libxml/parser.h>

#include "platform.h"
#include "plexon.h"

namespace {

FILE *log_file = nullptr;

// A line for the log; standard error when there is no log.
void log_line(const char *format, ...)
{
    FILE *to = log_file ? log_file : stderr;
    va_list args;
    va_start(args, format);
    std::vfprintf(to, format, args);
    va_end(args);
    std::fflush(to);
}

int usage(const std::string &program)
{
    log_line("%s version %s\n", program.c_str(), plexon::plexon_version);
    log_line("usage: %s [infile] [outfile]\n", program.c_str());
    return 1;
}

bool is_folder(FILE *f)
{
    struct stat st;
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

int run(int argc, char **argv)
{
    log_file = quendal::open_log("plexon");
    if (log_file) {
        std::fputs("Starting plexon...\n", log_file);
        std::fflush(log_file);
    }

    std::vector<std::string> args = quendal::program_arguments(argc, argv);
    std::string program = args.empty() ? std::string("plexon") : args[0];
    FILE *input = stdin;
    std::string output_name = "-";
    bool force_utf8 = false;

    if (argc > 4 || args.size() > 4)
        return usage(program);
    std::vector<std::string> names(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    if (!names.empty()) {
        if (names[0] == "-h" || names[0] == "--help")
            return usage(program);
        if (names[0] == "-utf8") {
            force_utf8 = true;
            names.erase(names.begin());
        }
    }
    if (!names.empty()) {
        input = std::fopen(names[0].c_str(), "r");
        if (input && is_folder(input)) {
            std::fclose(input);
            input = nullptr;
        }
        if (!input) {
            log_line("Error: cannot open input file !\n");
            return 2;
        }
    }
    if (names.size() == 2)
        output_name = names[1];

    xmlDocPtr doc;
    {
        plexon::converter conv(input, force_utf8, stderr);
        doc = conv.convert_dxf();
    }
    if (input != stdin)
        std::fclose(input);
    if (!plexon::save_document(doc, output_name)) {
        log_line("Cannot write output file '%s'!\n", output_name.c_str());
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    LIBXML_TEST_VERSION
    quendal::use_c_numbers();
    // A closed pipe on the output is a failed write (status 3), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int status = run(argc, argv);
    if (log_file)
        std::fclose(log_file);
    xmlCleanupParser();
    return status;
}
