// What the sessions with the real program share: xdotool run as a program
// (never through a shell) and an X server of the session's own.
#ifndef QUENDAL_TEST_SESSION_SUPPORT_H
#define QUENDAL_TEST_SESSION_SUPPORT_H

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "frame_support.h"
#include "platform.h"

namespace sessiontest {

// Runs xdotool and answers its standard output ("" on failure).
inline std::string xdotool(const std::vector<std::string> &args, const std::string &folder)
{
    std::vector<std::string> argv{"timeout", "60", "xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    quendal::run_options options;
    options.stdout_file = folder + "/xdotool.out";
    quendal::run_result r = quendal::run_program(argv, options);
    if (!r.ok())
        return "";
    return frametest::read_text(options.stdout_file);
}

inline void pause_ms(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// An X server of the session's own, so that windows of tests running beside
// it cannot take the keyboard focus away from the program under test.
class private_display {
public:
    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (pid_ > 0 && poll(&p, 1, 20000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty())
            return false;
        name_ = ":" + number;
        return true;
    }
    const std::string &name() const { return name_; }
    ~private_display()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
    std::string name_;
};


}  // namespace sessiontest

#endif
