#include "importer_frame.h"

#include <unistd.h>
#include <libxml/parser.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "importer_config.h"
#include "importer_heap.h"
#include "model.h"
#include "model_building.h"
#include "platform.h"
#include "shell.h"
#include "storable_io.h"
#include "storable_libxml_http.h"

const char *const IMPORTER_VERSION = "1.2.4";

namespace {

const char *const started = "Starting trovex version 1.2.4...\n";
const char *const usage_o = "usage: %s model [infile] [-o outfile]\n";
const char *const usage_s = "usage: %s model [infile] [-s user pass server-url]\n";
const char *const version_line = "\n%s version %s\n";
const char *const author = "Quendal";
const char *const copyright = "Copyright (C) Quendal";

}  // namespace

const importer_program importer_programs[12] = {
    {"arvesk", "trovex.arvesk", true, started, "usage: %s [-paper] [infile ... ] [-o outfile]\n",
     "usage: %s [-paper] [infile ... ] [-s user pass server-url]\n", version_line, "arvesk-model"},
    {"belvane", "trovex.import_multiple_parts_dxf", false, started, usage_o, usage_s, version_line, nullptr},
    {"corlith", "trovex.corlith", true, started, usage_o, usage_s, version_line, nullptr},
    {"dravik", "trovex.arvesk", false, "Starting trovex...\n", "usage: %s [infile ... ] [-o outfile]\n",
     "usage: %s [infile ... ] [-s user pass server-url]\n", version_line, "arvesk-model"},
    {"esquor", "trovex.esquor", true, started, usage_o, usage_s, "\n%s version %s (ANSI/AAMA292 compatible)\n",
     nullptr},
    {"fennox", "trovex.fennox", true, started, "usage: %s [-nodoublemarking] [-defined_color_quals] model [infile] [-o outfile]\n",
     "usage: %s [-nodoublemarking] [-defined_color_quals] model [infile] [-s user pass server-url]\n", version_line,
     nullptr},
    {"galdric", "trovex.galdrim", true, started, usage_o, usage_s, version_line, nullptr},
    {"harvune", "trovex.harvune", true, started, usage_o, usage_s, version_line, nullptr},
    {"istrel", "trovex.istrel", false, started, usage_o, usage_s, version_line, nullptr},
    {"jorvath", "trovex.jorvath", true, started, usage_o, usage_s, version_line, nullptr},
    {"kelmish", "trovex.kelmish", false, started, usage_o, usage_s, version_line, nullptr},
    {"lorvane", "trovex.lorvane", false, started, usage_o, usage_s, version_line, nullptr},
};

const importer_program *importer_program_named(const std::string &name)
{
    for (const importer_program &row : importer_programs)
        if (name == row.name)
            return &row;
    return nullptr;
}

bool importer_run::readInput(const char *file_name)
{
    if (failed)
        return false;
    // Standard input closed at start is the /dev/null put in its place:
    // it would read as an empty document.
    if (!strcmp(file_name, "-") && quendal::standard_stream_was_closed(STDIN_FILENO)) {
        static const char closed[] = "Error reading document '-': standard input is closed\n";
        log_printf("%s", closed);
        if (log_file != stderr) {
            fputs(closed, stderr);
            fflush(stderr);
        }
        failed = true;
        return false;
    }
    if (file_name && std::string(file_name) != "-")
        files_read.push_back(file_name);
    if (!reader || !reader(model, file_name))
        failed = true;
    log_repeated_counts();
    return !failed;
}

std::string importer_url_for_log(const std::string &url)
{
    std::string shown = url;
    size_t scheme = shown.find("://");
    if (scheme == std::string::npos)
        return shown;
    size_t start = scheme + 3;
    size_t end = shown.find_first_of("/?#", start);
    size_t at = shown.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at != std::string::npos && at >= start)
        shown.replace(start, at - start, "****");
    return shown;
}

namespace {

void write_usage(const importer_program &program, const std::string &name)
{
    log_printf(program.usage_file, name.c_str());
    log_printf(program.usage_server, name.c_str());
    log_printf(program.version_line, name.c_str(), IMPORTER_VERSION);
    log_printf("%s\n%s\n", author, copyright);
}

// The arguments to the log, a password of "-s USER PASS URL" hidden, and
// the credentials of any address.  Every word that could be taken as such
// a password is hidden, whatever the program's own rules make of the words
// around it.
void log_arguments(const std::vector<std::string> &args)
{
    std::vector<bool> hidden(args.size(), false);
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == "-s" && i + 3 < args.size())
            hidden[i + 2] = true;
    for (size_t i = 1; i < args.size(); ++i)
        log_printf("Arg[%d]='%s'\n", static_cast<int>(i), hidden[i] ? "****" : importer_url_for_log(args[i]).c_str());
}

void wipe(std::string &text)
{
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// Writes every live object whose save flag is set to the run's output.
bool write_output(importer_run &run)
{
    if (run.output == importer_run::OUTPUT_SERVER) {
        storable_libxml_http out(run.output_name.c_str());
        storable_libxml_http::setCredentials(run.user.c_str(), run.password.c_str());
        bool ok = out.write(storable_objects) != 0;
        storable_libxml_http::setCredentials(nullptr, nullptr);
        wipe(run.password);
        if (!ok)
            log_printf("Error writing model to '%s'\n", importer_url_for_log(run.output_name).c_str());
        return ok;
    }
    std::string name = run.output == importer_run::OUTPUT_FILE ? run.output_name : std::string("-");
    storable_libxml_file out(name.c_str());
    // Standard output gets plain XML unless "-o -" asked for it.
    if (run.output == importer_run::OUTPUT_NONE)
        out.compression = 0;
    bool ok = out.write(storable_objects) != 0;
    if (!ok)
        log_printf("Error writing model to '%s'\n", name.c_str());
    return ok;
}

int run_frame(int argc, char **argv, const importer_program &program, importer_reader reader,
              const importer_hooks &hooks)
{
    importer_run run;
    run.program = &program;
    run.reader = std::move(reader);
    // Every argument counts: the cap of the main program is not the importers'.
    run.args = quendal::program_arguments(argc, argv, false);
    if (run.args.empty())
        run.args.push_back(program.name);

    log_printf("%s", program.start_line);
    log_arguments(run.args);
    if (run.args.size() < 2 || run.args[1] == "-h" || run.args[1] == "--help") {
        write_usage(program, run.args[0]);
        return 1;
    }

    srand(static_cast<unsigned>(time(nullptr)));
    storable_app_name = program.module_id;
    storable_app_version = IMPORTER_VERSION;
    storable_app_author = author;
    storable_app_copyright = copyright;

    importer_config = program.configuration ? read_importer_config(importer_config_path(program.name)) : nullptr;

    if (program.fixed_reference) {
        run.reference = program.fixed_reference;
        run.first_walked = 1;
    } else {
        run.reference = run.args[1];
        run.first_walked = 2;
    }
    if (hooks.configured)
        hooks.configured(run);
    run.model = new_model(run.reference.c_str());

    const std::vector<std::string> &args = run.args;
    size_t i = run.first_walked;
    while (i < args.size() && !run.failed) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            run.output = importer_run::OUTPUT_FILE;
            run.output_name = args[i + 1];
            i += 2;
            continue;
        }
        if (args[i] == "-s") {
            if (i + 3 < args.size()) {
                run.output = importer_run::OUTPUT_SERVER;
                run.user = args[i + 1];
                wipe(run.password);
                run.password = args[i + 2];
                run.output_name = args[i + 3];
                i += 4;
            } else {
                // Not enough words: the "-s" is passed over, unless the
                // program's own rule takes it (fennox's pairs).
                size_t taken = hooks.argument ? hooks.argument(run, i) : 0;
                i += taken > 0 ? taken : 1;
            }
            continue;
        }
        size_t taken = hooks.argument ? hooks.argument(run, i) : 0;
        if (taken > 0) {
            i += taken;
            continue;
        }
        run.readInput(args[i].c_str());
        ++i;
    }
    if (!run.failed && run.model->parts.count == 0) {
        // Files were named and none gave a part: that is the answer (standard
        // input is for a command line that names no file).
        if (!run.files_read.empty()) {
            for (const std::string &name : run.files_read) {
                log_printf("No part found in document '%s'\n", name.c_str());
                fprintf(stderr, "%s: no part found in '%s'\n", program.name, name.c_str());
            }
            return 1;
        }
        if (!hooks.standard_input || hooks.standard_input(run))
            run.readInput("-");
    }
    if (run.failed)
        return 1;
    if (hooks.inputs_read)
        hooks.inputs_read(run);
    return write_output(run) ? 0 : 3;
}

const int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP};

// Writes what waits in the log's buffer straight to its file (nothing here
// may lock or allocate), then dies of the signal as it would have.
void write_pending_log(int signal_number)
{
    FILE *log = log_file;
    if (log && log != stderr) {
        const char *from = log->_IO_write_base, *to = log->_IO_write_ptr;
        while (from && from < to) {
            ssize_t written = write(log->_fileno, from, static_cast<size_t>(to - from));
            if (written <= 0)
                break;
            from += written;
        }
    }
    std::signal(signal_number, SIG_DFL);
    raise(signal_number);
}

}  // namespace

void gather_log_lines(FILE *log)
{
    // Room for a batch and a few long lines, so that the stream itself
    // never writes part of a line.
    static char buffer[4 * log_batch_bytes];
    setvbuf(log, buffer, _IOFBF, sizeof buffer);
}

void keep_log_on_fatal_signals()
{
    for (int signal_number : fatal_signals) {
        struct sigaction action {};
        action.sa_handler = write_pending_log;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &action, nullptr);
    }
}

std::string importer_log_held(const std::function<void()> &work)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *held = log_file ? open_memstream(&buffer, &size) : nullptr;
    if (!held) {
        work();
        return std::string();
    }
    FILE *log = log_file;
    log_file = held;
    try {
        work();
    } catch (...) {
        log_file = log;
        fclose(held);
        free(buffer);
        throw;
    }
    log_file = log;
    fclose(held);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

void importer_log_write(const std::string &text)
{
    if (!log_file)
        return;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        bool line = end != std::string::npos;
        end = line ? end + 1 : text.size();
        fwrite(text.data() + at, 1, end - at, log_file);
        if (line && __fpending(log_file) >= log_batch_bytes)
            fflush(log_file);
        at = end;
    }
}

int importer_main(int argc, char **argv, const importer_program &program, importer_reader reader,
                  const importer_hooks &hooks)
{
    // Before anything is opened: the log must not take a closed standard
    // descriptor.
    quendal::open_closed_standard_streams();
    reserve_importer_heap();
    LIBXML_TEST_VERSION
    quendal::use_c_numbers();
    // A closed pipe on the output is a failed write (status 3), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    FILE *log = quendal::open_log("trovex");
    // Without a writable log folder the log goes to standard error: standard
    // output may carry the document.
    if (log)
        gather_log_lines(log);
    log_file = log ? log : stderr;
    keep_log_on_fatal_signals();
    int status = run_frame(argc, argv, program, std::move(reader), hooks);
    fflush(stdout);
    if (log)
        fclose(log);
    log_file = nullptr;
    return status;
}
