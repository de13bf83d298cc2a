// plexon: converts one ASCII DXF drawing into a DXF-XML document.
//
//   plexon [-h | --help] [-utf8] [infile] [outfile]
//
// Exit status: 0 converted and saved, 1 usage, 2 input not opened or not
// readable as a drawing (standard input that was closed at start is never
// read: "Error: standard input is closed !" to the log and standard error),
// 3 output not written (standard output that was closed at start is never
// written).  The log is
// <root>/logs/plexon.log (see platform.h for its fallback); when no log can
// be opened at all, the errors go to standard error and the conversion still
// runs.
//
// The document is written into a temporary file while the drawing is read:
// in the output's folder, renamed to the output name once everything is
// written; for standard output (and for an output that is no plain file,
// such as a device) in the private temporary folder, copied out at the end.
// So nothing appears under the output name before the whole input is read.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform.h"
#include "plexon.h"

namespace {

FILE *log_file = nullptr;

// The temporary output, removed when a signal ends the program.
char pending_temp[4096];
volatile sig_atomic_t pending_set = 0;

void remove_pending_and_exit(int sig)
{
    if (pending_set)
        unlink(pending_temp);
    signal(sig, SIG_DFL);
    raise(sig);
}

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

// A line for the log and for standard error.
void say_line(const char *text)
{
    log_line("%s", text);
    if (log_file) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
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

// Where the document goes while it is written.
struct temporary_output {
    std::string path;        // the temporary file
    FILE *file = nullptr;
    bool rename_at_end = false;  // else copied to `final_stream` or the output name
};

// Makes a new file next to `name` with the mode a new file gets (or the mode
// of the file it replaces).
bool make_temporary_beside(const std::string &name, const struct stat *existing, temporary_output &t)
{
    std::string::size_type slash = name.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(random()));
        std::string path = folder + "." + base + suffix;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        if (existing)
            fchmod(fd, existing->st_mode & 07777);
        t.file = fdopen(fd, "wb");
        if (!t.file) {
            close(fd);
            unlink(path.c_str());
            return false;
        }
        t.path = path;
        t.rename_at_end = true;
        return true;
    }
    return false;
}

bool make_private_temporary(temporary_output &t)
{
    std::string folder = quendal::temp_folder();
    if (folder.empty())
        return false;
    std::string path = folder + "/plexon-output.xml";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    t.file = fdopen(fd, "w+b");
    if (!t.file) {
        close(fd);
        return false;
    }
    t.path = path;
    t.rename_at_end = false;
    return true;
}

bool copy_file(FILE *from, FILE *to)
{
    if (std::fflush(from) != 0 || std::fseek(from, 0, SEEK_SET) != 0)
        return false;
    std::vector<char> chunk(1 << 20);
    size_t got;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), from)) > 0)
        if (std::fwrite(chunk.data(), 1, got, to) != got)
            return false;
    return !std::ferror(from);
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

    // The temporary output: beside a plain (or new) output file, else private.
    // A symbolic link keeps pointing at the file it names: the file is replaced.
    temporary_output temp;
    struct stat st;
    std::string final_name = output_name;
    if (output_name != "-" && lstat(output_name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char *target = realpath(output_name.c_str(), nullptr)) {
            final_name = target;
            std::free(target);
        }
    }
    bool exists = output_name != "-" && stat(final_name.c_str(), &st) == 0;
    // Standard output closed at start is never written: its descriptor is
    // on /dev/null.
    bool closed_output = output_name == "-" ? quendal::standard_stream_was_closed(STDOUT_FILENO)
                                            : quendal::names_closed_standard_output(output_name.c_str());
    bool made = false;
    if (!closed_output && output_name != "-" && (!exists || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        made = make_temporary_beside(final_name, exists ? &st : nullptr, temp);
    // A file that may be written in a folder that may not: written over at the end.
    if (!closed_output && !made && (output_name == "-" || (exists && !S_ISDIR(st.st_mode))))
        made = make_private_temporary(temp);
    if (!made) {
        if (input != stdin)
            std::fclose(input);
        log_line("Cannot write output file '%s'!\n", output_name.c_str());
        return 3;
    }
    // Standard input closed at start is the /dev/null put in its place: it
    // would read as an empty drawing.
    if (input == stdin && quendal::standard_stream_was_closed(STDIN_FILENO)) {
        std::fclose(temp.file);
        unlink(temp.path.c_str());
        say_line("Error: standard input is closed !\n");
        return 2;
    }
    if (temp.path.size() < sizeof pending_temp) {
        std::memcpy(pending_temp, temp.path.c_str(), temp.path.size() + 1);
        pending_set = 1;
    }

    plexon::converter_options options;
    options.force_utf8 = force_utf8;
    options.warnings = stderr;
    options.temp_folder = quendal::temp_folder();
    plexon::outcome result;
    std::string error;
    bool written;
    {
        plexon::spool out(temp.file, 1 << 18);
        plexon::converter conv(input, options);
        result = conv.convert(out);
        error = conv.error();
        written = out.flush();
    }
    if (input != stdin)
        std::fclose(input);

    auto discard = [&]() {
        std::fclose(temp.file);
        unlink(temp.path.c_str());
        pending_set = 0;
    };
    if (result != plexon::outcome::converted) {
        discard();
        log_line("%s", error.c_str());
        return 2;
    }
    if (temp.rename_at_end) {
        written = std::fflush(temp.file) == 0 && !std::ferror(temp.file) && written;
        written = std::fclose(temp.file) == 0 && written;
        if (written && rename(temp.path.c_str(), final_name.c_str()) != 0)
            written = false;
        if (!written)
            unlink(temp.path.c_str());
        pending_set = 0;
    } else {
        FILE *to = stdout;
        if (output_name != "-")
            to = std::fopen(final_name.c_str(), "wb");
        written = written && to && copy_file(temp.file, to);
        if (to && to != stdout && std::fclose(to) != 0)
            written = false;
        if (to == stdout && (std::fflush(stdout) != 0 || std::ferror(stdout)))
            written = false;
        discard();
    }
    if (!written) {
        log_line("Cannot write output file '%s'!\n", output_name.c_str());
        return 3;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    // Before anything is opened: the log must not take a closed standard
    // descriptor.
    quendal::open_closed_standard_streams();
    quendal::use_c_numbers();
    // A closed pipe on the output is a failed write (status 3), not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        std::signal(sig, remove_pending_and_exit);
    int status = run(argc, argv);
    if (log_file)
        std::fclose(log_file);
    return status;
}
