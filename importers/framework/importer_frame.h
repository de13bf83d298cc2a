// The program frame every importer program runs in: log, command line,
// configuration, model, inputs and output.
//
// A program's main is one call:
//
//     static bool read_file(VModel *model, const char *file_name) { ... }
//     int main(int argc, char **argv)
//     {
//         return importer_main(argc, argv, *importer_program_named("corlith"), read_file);
//     }
//
// The frame, step by step:
//   0. a standard descriptor (0, 1, 2) that is closed is opened on /dev/null
//      (platform.h), so that no file of the run takes its place;
//   1. log <root>/logs/trovex.log (appended; standard error when no log
//      folder can be written), the program's start line, then
//      "Arg[%d]='%s'\n" for every argument after the program's name (the
//      password of "-s USER PASS URL" as "****");
//   2. no argument, or a first argument "-h" or "--help": the usage lines,
//      the version line, author and copyright to the log; status 1;
//   3. srand(time); the document header texts (module id, "1.2.4");
//   4. the configuration (importer_config.h) when the row has one;
//      hooks.configured;
//   5. new_model(the first argument, or the row's fixed reference);
//   6. the arguments from the second (the first with a fixed reference) on:
//      "-o" NAME        the output is NAME ("-": standard output, gzip)
//      "-s" USER PASS URL   the output is an HTTP POST to URL with Basic
//                       authorization (only when three words follow)
//      anything else    hooks.argument may take it (and words after it);
//                       otherwise it is an input file for the reader.
//      "-o" as the last word and "-s" with fewer than three words after it
//      are not options: "-o" is read as an input file, the "-s" is passed
//      over.  The last "-o" or "-s" decides the output;
//   7. no part in the model: when input files were named, "No part found
//      in document '%s'\n" for each (in the log, and on standard error) and
//      status 1; otherwise standard input ("-") is read (unless
//      hooks.standard_input says no); hooks.inputs_read.  Standard input
//      closed at start is never read: "Error reading document '-':
//      standard input is closed\n" to the log and standard error, and the
//      run ends as for a document the reader cannot use;
//   8. every live object with its save flag set is written: to the "-o"
//      file (gzip; a temporary file in its folder renamed when whole, so
//      a failure leaves no partial file and an older file as it was), to
//      standard output (plain XML when no output was named), or posted.
// Exit status: 0 written; 1 usage, a reader met a document it cannot use
// (it returned false after logging why; nothing is written), or the files
// named gave no part (nothing is written); 3 the output
// was not written or the server did not accept it ("Error writing model to
// '%s'\n" with the file, or the URL without credentials).  Standard output
// closed at start is never written: "-o -", no "-o", and a name of standard
// output such as /dev/stdout end with status 3.
//
// The credentials of "-s" belong to that one upload: they are set just for
// it and go only to the URL's scheme, host and port.
#ifndef QUENDAL_IMPORTER_FRAME_H
#define QUENDAL_IMPORTER_FRAME_H

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class VModel;

// The version every importer writes into its log and its documents.
extern const char *const IMPORTER_VERSION;  // "1.2.4"

// One row of the table of the twelve importer programs.
struct importer_program {
    const char *name;             // built-in name: configuration file, table key
    const char *module_id;        // document application and HTTP user agent
    bool configuration;           // reads <root>/etc/trovex/NAME.xml
    const char *start_line;       // first log line
    const char *usage_file;       // "usage: %s ..." (argv[0]) with -o
    const char *usage_server;     // the same with -s
    const char *version_line;     // "\n%s version %s\n" (argv[0], version)
    const char *fixed_reference;  // null: the first argument names the model
};

// The twelve rows: arvesk, belvane, corlith, dravik, esquor, fennox,
// galdric, harvune, istrel, jorvath, kelmish, lorvane.
extern const importer_program importer_programs[12];
// The row of that built-in name, or null.
const importer_program *importer_program_named(const std::string &name);

// A program's format reader: reads one input file ("-": standard input)
// into the model.  false when the document cannot be used: the reader has
// logged why, and the program ends with status 1 without writing anything.
typedef std::function<bool(VModel *model, const char *file_name)> importer_reader;

// The state of one run, for the hooks.
struct importer_run {
    const importer_program *program = nullptr;
    // The arguments as the program got them (at most 31 after the name,
    // enclosing double quotes taken off); args[0] is the program's name.
    std::vector<std::string> args;
    VModel *model = nullptr;
    // The index of the first argument the walk takes (2, or 1 with a fixed
    // reference); hooks.configured may change it and reference.
    size_t first_walked = 2;
    std::string reference;
    // The output: none, a file ("-" standard output) or a URL.
    enum output_kind { OUTPUT_NONE, OUTPUT_FILE, OUTPUT_SERVER } output = OUTPUT_NONE;
    std::string output_name;
    std::string user, password;  // of OUTPUT_SERVER
    // Set when a reader refused a document.
    bool failed = false;
    // The files handed to the reader, in order ("-" not among them).
    std::vector<std::string> files_read;

    // Hands one input file to the reader (nothing once a reader failed);
    // false when it failed.  "-" when standard input was closed at start
    // fails without the reader (step 7).
    bool readInput(const char *file_name);

    importer_reader reader;
};

// The places where programs add their own rules; every one may be empty.
struct importer_hooks {
    // After the configuration is loaded (importer_config set, or null for a
    // row without one) and before the model is made: options that act on
    // the configuration, a model name other than the first argument.
    std::function<void(importer_run &run)> configured;
    // An argument of the walk at index that is neither a taken "-o" nor a
    // taken "-s": answers how many arguments it took (0: the frame reads it
    // as an input file, or passes over a "-s" with too few words after
    // it).  It may read inputs itself (run.readInput).
    std::function<size_t(importer_run &run, size_t index)> argument;
    // With no part after the walk: whether standard input is read (default
    // yes).
    std::function<bool(const importer_run &run)> standard_input;
    // After every input was read, before the output is written.
    std::function<void(importer_run &run)> inputs_read;
};

// The frame (above).  Answers the exit status.
int importer_main(int argc, char **argv, const importer_program &program, importer_reader reader,
                  const importer_hooks &hooks = importer_hooks());

// The text as it may be logged: the user name and password of an address
// in it ("scheme://user:pass@host/...") show as "****"; anything else is
// left as it is.
std::string importer_url_for_log(const std::string &url);

// The log's lines wait in its buffer (shell.h, log_batch_bytes).  The
// frame gives the log its buffer (before anything is written to it; one log
// in a program) and makes sure that on a fatal or terminating signal the
// waiting lines are written out before the program dies of it.
void gather_log_lines(FILE *log);
void keep_log_on_fatal_signals();

// Runs work with what it logs held back, and answers that text: work done
// ahead of its turn logs in its turn (importer_log_write).
std::string importer_log_held(const std::function<void()> &work);
// Writes text held back to the log, a line at a time as log_printf writes.
void importer_log_write(const std::string &text);

#endif
