// An X display for the tests that open windows: each test process starts an
// Xvfb server of its own (so that no test depends on a server shared by
// every test running beside it), ready before the first connection and
// ended with the process.  When no private server can be started, the
// process keeps the $DISPLAY it was given.  Programs the test starts
// inherit the display through $DISPLAY.  A test is skipped only when there
// is no display at all; one that is there but cannot be opened fails it.
#ifndef QUENDAL_TEST_DISPLAY_H
#define QUENDAL_TEST_DISPLAY_H

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace testdisplay {

class private_server {
public:
    // Starts Xvfb, waiting (at most a minute) until it takes connections;
    // the display name, or "" when it could not be started.
    std::string start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "";
        pid_t parent = getpid();
        pid_ = fork();
        if (pid_ < 0) {
            close(fds[0]);
            close(fds[1]);
            return "";
        }
        if (pid_ == 0) {
            // The server ends with the test process, however that ends.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(1);
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        struct pollfd p = {fds[0], POLLIN, 0};
        while (poll(&p, 1, 60000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            stop();
            return "";
        }
        return ":" + number;
    }
    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    ~private_server() { stop(); }

private:
    pid_t pid_ = -1;
};

// Makes $DISPLAY name a display for this process, once; false (why says
// what to tell) when there is none.
inline bool ensure(std::string *why = nullptr)
{
    static int state = -1;  // -1 not tried, 0 none, 1 ready
    static std::string reason;
    if (state < 0) {
        static private_server server;
        std::string name;
        for (int attempt = 0; attempt < 3 && name.empty(); ++attempt)
            name = server.start();
        if (!name.empty()) {
            setenv("DISPLAY", name.c_str(), 1);
            state = 1;
        } else if (getenv("DISPLAY") && *getenv("DISPLAY")) {
            state = 1;
        } else {
            state = 0;
            reason = "no display: no private X server (Xvfb) could be started and $DISPLAY is not set";
        }
    }
    if (why)
        *why = reason;
    return state == 1;
}

enum class display_status {
    ready,    // connected
    none,     // no display at all: the test may be skipped
    refused,  // a display is there but did not take the connection: a failure
};

// Connects to the display ensure() gives with connect_once (true once
// connected).  A server under load may turn a client away for a while, so a
// refused connection is tried again, for up to a minute, pausing between
// tries.  why says what went wrong when the answer is not ready.
template <class Connect>
display_status connect(Connect connect_once, std::string *why = nullptr)
{
    std::string reason;
    display_status status = display_status::ready;
    if (!ensure(&reason)) {
        status = display_status::none;
    } else {
        bool connected = connect_once();
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!connected && std::chrono::steady_clock::now() < give_up) {
            usleep(250000);
            connected = connect_once();
        }
        if (!connected) {
            status = display_status::refused;
            const char *name = getenv("DISPLAY");
            reason = std::string("the display ") + (name ? name : "") + " could not be opened, tried for a minute";
        }
    }
    if (why)
        *why = reason;
    return status;
}

}  // namespace testdisplay

// In a test or its SetUp (never in a suite's set-up, where googletest would
// report every test of the suite as skipped): goes on when the display is
// ready, skips the test when there is no display at all, fails it when the
// display could not be opened.
#define REQUIRE_DISPLAY(status, why)                  \
    do {                                              \
        switch (status) {                             \
        case testdisplay::display_status::ready:      \
            break;                                    \
        case testdisplay::display_status::none:       \
            GTEST_SKIP() << (why);                    \
        case testdisplay::display_status::refused:    \
            FAIL() << (why);                          \
        }                                             \
    } while (0)

#endif
