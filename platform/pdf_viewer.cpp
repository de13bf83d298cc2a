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

run_result start_program(const std::vector<std::string> &argv)
{
    run_result result;
    if (argv.empty() || argv[0].empty()) {
        result.error = "no program to start";
        return result;
    }
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    // The program is started by a short-lived intermediate child, so it is
    // adopted by init and never waited for.  A close-on-exec pipe tells
    // whether the exec succeeded: it closes without data on success and
    // carries errno on failure.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.error = std::string("cannot start ") + argv[0] + ": " + strerror(errno);
        return result;
    }
    pid_t middle = fork();
    if (middle < 0) {
        int e = errno;
        close(report[0]);
        close(report[1]);
        result.error = std::string("cannot start ") + argv[0] + ": " + strerror(e);
        return result;
    }
    if (middle == 0) {
        close(report[0]);
        pid_t program = fork();
        if (program < 0) {
            int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(1);
        }
        if (program == 0) {
            setsid();
            int null_in = open("/dev/null", O_RDONLY);
            if (null_in >= 0 && null_in != 0) {
                dup2(null_in, 0);
                close(null_in);
            }
            if (argv[0].find('/') == std::string::npos)
                execvp(args[0], args.data());
            else
                execv(args[0], args.data());
            int e = errno;
            (void)!write(report[1], &e, sizeof e);
            _exit(127);
        }
        _exit(0);
    }
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int child_errno = 0;
    ssize_t got;
    do {
        got = read(report[0], &child_errno, sizeof child_errno);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == static_cast<ssize_t>(sizeof child_errno)) {
        result.error = "cannot start " + argv[0] + ": " + strerror(child_errno);
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result.error = "cannot start " + argv[0];
        return result;
    }
    result.started = true;
    return result;
}

run_result show_pdf_file(const std::string &path)
{
    std::vector<std::string> argv = pdf_viewer_command();
    argv.push_back(path);
    return start_program(argv);
}

}  // namespace quendal
