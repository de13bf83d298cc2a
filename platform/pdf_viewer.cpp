#include "pdf_viewer.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quendal {

std::vector<std::string> pdf_viewer_command()
{
    return {"xdg-open"};
}

namespace {

// The argument vector as exec takes it (pointing into argv).
std::vector<char *> exec_arguments(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

// In a child just forked: a session of its own, standard input from
// /dev/null, standard error to errors (when not null), then the program.
// When it cannot be run, errno goes to the close-on-exec pipe `report`.
[[noreturn]] void exec_in_child(char *const *args, bool search, int report, const char *errors)
{
    setsid();
    int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0 && null_in != 0) {
        dup2(null_in, 0);
        close(null_in);
    }
    if (errors) {
        int fd = open(errors, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
    }
    if (search)
        execvp(args[0], args);
    else
        execv(args[0], args);
    int e = errno;
    (void)!write(report, &e, sizeof e);
    _exit(127);
}

// What the child wrote to the read end of `report` (closed here): the errno
// of a failed start, 0 when the program runs.
int start_error(int report)
{
    int child_errno = 0;
    ssize_t got;
    do {
        got = read(report, &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    close(report);
    return got == static_cast<ssize_t>(sizeof child_errno) ? child_errno : 0;
}

bool no_program(const std::vector<std::string> &argv, run_result &result)
{
    if (!argv.empty() && !argv[0].empty())
        return false;
    result.error = "no program to start";
    return true;
}

std::string cannot_start(const std::vector<std::string> &argv, int e)
{
    return "cannot start " + argv[0] + ": " + strerror(e);
}

// A close-on-exec pipe `report` and a fork: the child's pid (0 in the
// child), or -1 with the error in result.
pid_t fork_reporting(const std::vector<std::string> &argv, int report[2], run_result &result)
{
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.error = cannot_start(argv, errno);
        return -1;
    }
    pid_t child = fork();
    if (child < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        result.error = cannot_start(argv, e);
    }
    return child;
}

}  // namespace

run_result start_program(const std::vector<std::string> &argv)
{
    run_result result;
    if (no_program(argv, result))
        return result;
    std::vector<char *> args = exec_arguments(argv);
    bool search = argv[0].find('/') == std::string::npos;

    // The program is started by a short-lived intermediate child, so it is
    // adopted by init and never waited for.  A close-on-exec pipe tells
    // whether the exec succeeded: it closes without data on success and
    // carries errno on failure.
    int report[2];
    pid_t middle = fork_reporting(argv, report, result);
    if (middle < 0)
        return result;
    if (middle == 0) {
        close(report[0]);
        pid_t program = fork();
        if (program < 0) {
            int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(1);
        }
        if (program == 0)
            exec_in_child(args.data(), search, report[1], nullptr);
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    if (int e = start_error(report[0])) {
        result.error = cannot_start(argv, e);
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "cannot start " + argv[0];
        return result;
    }
    result.started = true;
    return result;
}

run_result start_child_program(const std::vector<std::string> &argv, const std::string &stderr_file, int *pid)
{
    run_result result;
    *pid = -1;
    if (no_program(argv, result))
        return result;
    std::vector<char *> args = exec_arguments(argv);
    bool search = argv[0].find('/') == std::string::npos;
    const char *errors = stderr_file.empty() ? nullptr : stderr_file.c_str();
    int report[2];
    pid_t program = fork_reporting(argv, report, result);
    if (program < 0)
        return result;
    if (program == 0) {
        close(report[0]);
        exec_in_child(args.data(), search, report[1], errors);
    }
    close(report[1]);
    if (int e = start_error(report[0])) {
        while (waitpid(program, nullptr, 0) < 0 && errno == EINTR) {
        }
        result.error = cannot_start(argv, e);
        return result;
    }
    result.started = true;
    *pid = program;
    return result;
}

run_result show_pdf_file(const std::string &path, const std::string &stderr_file, int *pid)
{
    std::vector<std::string> argv = pdf_viewer_command();
    argv.push_back(path);
    return start_child_program(argv, stderr_file, pid);
}

}  // namespace quendal
