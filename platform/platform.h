// Operating-system services shared by every program of the suite: the root
// folder, log files, the private temporary folder and starting other
// programs.  Plain C++ and libc only, so that the converter can use it too.
#ifndef QUENDAL_PLATFORM_H
#define QUENDAL_PLATFORM_H

#include <cstdio>
#include <string>
#include <vector>

namespace quendal {

// The maker's root folder: $QUENDAL_ROOT when set, else the prefix the
// running program was installed under (<prefix>/bin/NAME gives <prefix>).
std::string root_folder();

// A file or folder below the root: root_path("logs") is "<root>/logs".
std::string root_path(const std::string &sub);

// Creates a folder and its parents (each one missing made with mode, less the
// umask).  True when the folder exists afterwards.
bool make_folders(const std::string &path, unsigned mode = 0777);

// The user's home folder: $HOME when it is an absolute path, else the home
// folder of the user's entry in the password database when that is one.
// Empty when neither gives one (never a shared folder in its place).
std::string home_folder();

// One of the user's base folders: $VARIABLE when it is an absolute path,
// else UNDER_HOME in the home folder ("XDG_CONFIG_HOME", ".config").  Empty
// without a home folder.
std::string user_base_folder(const char *variable, const char *under_home);

// The folder log files go to: <root>/logs, or, when that cannot be created or
// written, $XDG_STATE_HOME/quendal/logs (~/.local/state/quendal/logs).
// Empty when neither can be used.
std::string log_folder();

// Opens the program's log "<log folder>/NAME.log" for appending.  Null when no
// log can be opened; the caller goes on without one.
FILE *open_log(const std::string &name);

// Writes the start line "Starting NAME version VERSION...\n" and flushes.
void log_start(FILE *log, const std::string &name, const std::string &version);

// A program's folder in the user's cache: $XDG_CACHE_HOME/NAME (when that
// variable is unset or not an absolute path, ~/.cache/NAME), the missing
// folders made with mode 0700.  Empty when it cannot be made or written, or
// is not the user's own: a symbolic link, owned by someone else, or
// writable by group or others (another user could replace what is put
// there).
std::string user_cache_folder(const std::string &name);

// Copies a file into a folder of the user's own (as user_cache_folder
// accepts it, checked on the folder opened, the copy made through it) under
// its own base name, replacing a file of that name there in one step (the
// copy is written beside it and renamed).  The copy's path, or empty
// (nothing left behind) when it could not be made.
std::string copy_into_folder(const std::string &file, const std::string &folder);

// The per-process private temporary folder, made with mkdtemp under the
// system temp folder on first use and removed with everything in it when the
// process exits.  Empty when it cannot be made.
std::string temp_folder();

// A path inside the private temporary folder with the given base name.
std::string temp_path(const std::string &base_name);

// Removes a folder and everything below it.  True on success.
bool remove_tree(const std::string &path);

// Splits a command taken from a preference into words as a shell would
// (blanks separate words; single quotes, double quotes and backslashes
// quote).  Nothing is expanded.  False, with *error set, on an unbalanced
// quote or an empty command.
bool split_command(const std::string &command, std::vector<std::string> &words,
                   std::string *error = nullptr);

// The absolute path of one of the suite's own programs: <root>/bin/NAME.
std::string program_path(const std::string &name);

// Appends "<root>/bin" to PATH with ":" so that the suite's programs are found.
void append_bin_to_path();

struct run_result {
    bool started = false;     // the program could be started at all
    int exit_status = -1;     // its exit status when it exited normally
    int signal = 0;           // the signal that ended it, or 0
    std::string error;        // why it could not be started or did not succeed
    bool ok() const { return started && signal == 0 && exit_status == 0; }
};

struct run_options {
    std::string stdout_file;  // when set, standard output goes to this file
    std::string stderr_file;  // when set, standard error goes to this file
    bool append_output = false;
};

// Starts a program with the given argument vector (argv[0] is the program;
// without a "/" it is searched on PATH), never through a shell, standard input
// from /dev/null, and waits for it.
run_result run_program(const std::vector<std::string> &argv,
                       const run_options &options = run_options());

// Normalises a main program's arguments the way the maker's programs always
// took them: at most 31 arguments after the program name (every one when
// capped is false, as the importer programs take them); an argument that
// begins and ends with a double quote loses both, a lone quote becomes empty.
std::vector<std::string> program_arguments(int argc, char **argv, bool capped = true);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, and
// remembers which were.  Called first thing in every program's main, before
// anything opens a file: a file opened later would otherwise take the free
// descriptor and receive what is meant for that stream (a log on descriptor
// 1 would receive the document meant for standard output).
void open_closed_standard_streams();

// True when descriptor fd (0, 1 or 2) was closed when
// open_closed_standard_streams ran: it is on /dev/null now, and output asked
// for on that stream cannot be written.
bool standard_stream_was_closed(int fd);

// True when standard output was closed at start and the name reaches it
// through its descriptor (/dev/stdout, /dev/fd/1, /proc/self/fd/1, a link to
// one of them): writing there would write into /dev/null.  /dev/null named
// as itself is not standard output.  A name that reaches the null device
// through any process's descriptor link counts too (/proc/PID/fd/N,
// /proc/self/root/dev/null): which descriptor it is cannot be told.
bool names_closed_standard_output(const char *name);

// True when resolving the name as open does passes through a descriptor
// link of procfs, wherever procfs is mounted: the links below its root (a
// process's fd/N, cwd, root, exe and the like), which lead to an open file or
// folder instead of naming one.  /dev/stdout, /dev/fd/1 and /proc/self/fd/1
// do; /dev/null, ordinary files and ordinary links to them do not, nor does
// a name that reaches nothing (missing, or more than 40 links).  Worked out
// by following the name's links one by one, without the kernel's help; true
// when a step fails in a way that leaves the question open.
bool passes_descriptor_link(const char *name);

// Sets LC_NUMERIC to "C" so numbers are read and written with a point.
void use_c_numbers();

// strtod in the "C" locale: the same value and the same end for every text,
// plain decimals ("-12.5", "3e-2") read without strtod's machinery.
double read_double(const char *text, char **end);
// The quick way of read_double: a short decimal ("-123.456", at most 19
// digits, nothing after them that could continue a number) read into value,
// end set after it; false (nothing set) for any other text.
bool read_short_decimal(const char *text, double *value, const char **end);

}  // namespace quendal

#endif
