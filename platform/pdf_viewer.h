// Showing a PDF file to the user: the desktop's viewer (through xdg-open),
// started without waiting for it.
#ifndef QUENDAL_PDF_VIEWER_H
#define QUENDAL_PDF_VIEWER_H

#include <string>
#include <vector>

#include "platform.h"

namespace quendal {

// The viewer's program and fixed arguments: { "xdg-open" }.  The file to show
// is appended as one more argument.
std::vector<std::string> pdf_viewer_command();

// Starts a program with the argument vector (argv[0] without a "/" is
// searched on PATH), never through a shell, standard input from /dev/null,
// and does not wait for it: the program runs on its own (it is not a child
// of the caller, so it leaves no zombie).  started is true once the program
// itself runs; otherwise error tells why it could not be started.
// exit_status stays -1.
run_result start_program(const std::vector<std::string> &argv);

// Starts a program as start_program does, but as a child of the caller, so
// that the caller can learn how it ends (and must reap it): *pid is the
// child once started is true, -1 otherwise.  Its standard error goes to
// stderr_file when that is not empty.
run_result start_child_program(const std::vector<std::string> &argv, const std::string &stderr_file, int *pid);

// Starts the viewer on the file without waiting, as start_child_program.
run_result show_pdf_file(const std::string &path, const std::string &stderr_file, int *pid);

}  // namespace quendal

#endif
