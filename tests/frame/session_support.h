// What the sessions with the real program share: xdotool run as a program
// (never through a shell) and an X server of the session's own.
#ifndef QUENDAL_TEST_SESSION_SUPPORT_H
#define QUENDAL_TEST_SESSION_SUPPORT_H

#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frame_support.h"
#include "platform.h"

// The close request of a window manager (x_close_request.cpp).
bool send_close_request(unsigned long window);
// True while another client holds the pointer grab, as an open popup menu
// (a combo box's list) does (x_close_request.cpp).
bool pointer_grabbed_elsewhere();
// True while a window that no window manager would manage (override
// redirect) is shown: an open menu or popup list (x_close_request.cpp).
bool popup_shown();
// A hash of what the canvas of a main window shows (its largest inner
// window), 0 when it cannot be read (x_close_request.cpp).
unsigned long long canvas_image_hash(unsigned long window);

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

// Waits until ready() holds, looking every 50 ms for at most bound_ms (a
// generous bound: a loaded machine may be slow); answers whether it held.
template <class Ready>
bool wait_until(Ready ready, int bound_ms = 60000)
{
    for (int waited = 0;; waited += 50) {
        if (ready())
            return true;
        if (waited >= bound_ms)
            return false;
        pause_ms(50);
    }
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
        while (pid_ > 0 && poll(&p, 1, 60000) > 0) {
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

// A stand-in PDF viewer: `bin`/xdg-open writes the file it is given, as one
// line, to `record` (whole or not at all).
inline void write_viewer_stand_in(const std::string &bin, const std::string &record)
{
    frametest::write_text(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" + record + ".tmp'\nmv '" +
                                                 record + ".tmp' '" + record + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
}

// Waits (at most a minute) for the viewer stand-in's record and answers the
// file it names, "" when none came.
inline std::string viewed_file(const std::string &record)
{
    wait_until([&] { return frametest::file_exists(record); });
    std::string file = frametest::read_text(record);
    if (!file.empty() && file.back() == '\n')
        file.pop_back();
    return file;
}

// Writes `model` (all the objects there are) to `path` and deletes it.
inline bool write_model(VCAMModel *model, const std::string &path)
{
    storable_libxml_file file(path.c_str());
    bool ok = file.write(storable_objects);
    delete model;
    return ok;
}

// Writes a model of one part whose outline is a 100 mm square at the origin.
inline bool write_square_part_model(const std::string &path)
{
    VCAMModel *model = new VCAMModel;
    VCAMPart *part = VCAMPart::newPart();
    model->addPart(part);
    part->base_spart->lines.append(frametest::square(0, 0, 100, 0, 1));
    part->base_spart->markLargestOutline();
    return write_model(model, path);
}

// Waits (at most a minute: a sanitized build on a busy machine takes its
// time) until the program has written `path` whole, its text ending in
// `ending`, and answers the text (what there is by then when it never is).
inline std::string written_file(const std::string &path, const std::string &ending)
{
    std::string text;
    wait_until(
        [&] {
            text = frametest::read_text(path);
            return text.size() >= ending.size() &&
                   text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
        },
        60000);
    return text;
}

// Waits (at most a minute) until the model file at `path` is saved anew:
// its text is other than `before` and reads whole.  Answers what it reads
// (read_ok false when it never did).
inline frametest::file_contents saved_anew(const std::string &path, const std::string &before)
{
    frametest::file_contents saved;
    wait_until(
        [&] {
            std::string text = frametest::read_text(path);
            if (text.empty() || text == before)
                return false;
            saved = frametest::read_back(path);
            return saved.read_ok;
        },
        60000);
    return saved;
}

// Calls `visit` with every line of a saved model file; false when the file
// does not read.
template <class Visit>
bool for_each_saved_line(const std::string &path, Visit visit)
{
    storable_libxml_file file(path.c_str());
    if (file.read() == 0 || file.failed())
        return false;
    col_node *node = file.objects_read.first;
    for (int i = 0; i < file.objects_read.count; ++i, node = node->next)
        if (auto *l = dynamic_cast<VPolyline *>(static_cast<storable *>(node->data)))
            visit(l);
    delete_objects(&file.objects_read);
    return true;
}

// The real `korvel` program run on an X server of its own with a profile
// folder of its own and driven through xdotool; killed at the end of the
// test unless it ended by itself (before its X server goes).
class korvel_run {
public:
    korvel_run() = default;
    korvel_run(const korvel_run &) = delete;
    korvel_run &operator=(const korvel_run &) = delete;
    ~korvel_run()
    {
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Why a session cannot run here, "" when it can: then the session's own
    // X server is up and DISPLAY names it.  `tools` is a shell test of the
    // programs the session needs, `missing` what to say when they are not
    // there.
    std::string unavailable(bool needs_display = true, const char *tools = "command -v xdotool",
                            const char *missing = "xdotool is not installed")
    {
        if (needs_display && !getenv("DISPLAY"))
            return "no display";
        if (!quendal::run_program({"sh", "-c", tools}).ok())
            return missing;
        if (!display_.start())
            return "no private X server (Xvfb) could be started";
        setenv("DISPLAY", display_.name().c_str(), 1);
        return "";
    }

    // A fresh folder for the session, with the program's profile folder in
    // it; xdotool keeps its output there.
    std::string folder(const std::string &name)
    {
        folder_ = frametest::fresh_folder(name);
        profile_ = folder_ + "/profile";
        quendal::make_folders(profile_);
        return folder_;
    }
    const std::string &profile() const { return profile_; }

    // Starts korvel on `model` (none when empty) with USERPROFILE set to the
    // profile folder and `env` set besides.
    bool start(const std::string &model, const std::vector<std::pair<std::string, std::string>> &env = {})
    {
        pid_ = fork();
        if (pid_ == 0) {
            setenv("USERPROFILE", profile_.c_str(), 1);
            for (const auto &e : env)
                setenv(e.first.c_str(), e.second.c_str(), 1);
            unsetenv("DEBUG_KORVEL");
            if (model.empty())
                execl(KORVEL_PROGRAM, "korvel", static_cast<char *>(nullptr));
            else
                execl(KORVEL_PROGRAM, "korvel", model.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        return pid_ > 0;
    }
    pid_t pid() const { return pid_; }

    std::string xdotool(const std::vector<std::string> &args) const { return sessiontest::xdotool(args, folder_); }

    // Waits for a visible window of the program with a title that matches
    // `title` and answers it, 0 when none came.  --all: the program's window
    // *and* that title (xdotool's default is either).
    // Looked for again until it comes: a search that meets a window going
    // away as it walks the windows ends in an X error, not in an answer.
    unsigned long window(const std::string &title) const
    {
        std::string found;
        wait_until(
            [&] {
                found = xdotool({"search", "--all", "--onlyvisible", "--pid", std::to_string(pid_), "--name", title});
                return !found.empty();
            },
            60000);
        return strtoul(found.c_str(), nullptr, 10);
    }
    // The main window; the one close() asks to close.
    unsigned long main_window()
    {
        main_ = window("^Korvel - ");
        return main_;
    }
    // Waits for the main window, gives it the keyboard and waits until its
    // canvas is drawn and keeps still: the program is ready for the user.
    // `window` is then the main window as xdotool names it.
    ::testing::AssertionResult ready(std::string &window)
    {
        if (main_window() == 0)
            return ::testing::AssertionFailure() << "the main window did not appear";
        window = std::to_string(main_);
        if (!focus(window))
            return ::testing::AssertionFailure() << "the main window did not take the focus";
        if (!canvas_settled())
            return ::testing::AssertionFailure() << "the canvas was never drawn";
        return ::testing::AssertionSuccess();
    }

    // Waits until no window with a title that matches `title` is shown;
    // false when one still is.
    bool window_gone(const std::string &title) const
    {
        return wait_until([&] { return xdotool({"search", "--onlyvisible", "--name", title}).empty(); });
    }
    // Waits until the window has the keyboard focus (xdotool answers the
    // program's window that holds it).
    bool focused(const std::string &window) const
    {
        return wait_until([&] {
            std::string f = xdotool({"getwindowfocus"});
            return strtoul(f.c_str(), nullptr, 10) == strtoul(window.c_str(), nullptr, 10);
        });
    }
    // Focuses the window and waits until it has the focus.
    bool focus(const std::string &window) const
    {
        xdotool({"windowfocus", "--sync", window});
        return focused(window);
    }
    // Waits until the canvas of the main window shows something and keeps
    // showing the same for a while (realised, first drawn, view fitted).
    bool canvas_settled() const
    {
        unsigned long long last = 0;
        int same = 0;
        return wait_until([&] {
            unsigned long long now = canvas_image_hash(main_);
            same = now != 0 && now == last ? same + 1 : 0;
            last = now;
            return same >= 6;
        });
    }
    // Waits until the canvas shows something else than `before`.
    bool canvas_changed(unsigned long long before) const
    {
        return wait_until([&] {
            unsigned long long now = canvas_image_hash(main_);
            return now != 0 && now != before;
        });
    }

    // The size of a window, 0 by 0 when xdotool cannot tell.
    void size(const std::string &window, int &width, int &height) const
    {
        std::string geometry = xdotool({"getwindowgeometry", "--shell", window});
        width = 0;
        height = 0;
        std::istringstream lines(geometry);
        for (std::string l; std::getline(lines, l);) {
            if (l.rfind("WIDTH=", 0) == 0)
                width = atoi(l.c_str() + 6);
            if (l.rfind("HEIGHT=", 0) == 0)
                height = atoi(l.c_str() + 7);
        }
    }

    // A key pressed as a user does (XTEST) in `target`, the modifier held
    // around it.  The program takes its keys in order: the caller waits for
    // what the key does.
    void chord(const std::string &target, const char *modifier, const char *key) const
    {
        focus(target);
        xdotool({"keydown", modifier});
        xdotool({"key", key});
        xdotool({"keyup", modifier});
    }

    // Opens the main window's menu bar at File (Alt+F), waits for the menu
    // to show (it holds the keyboard from then on), walks it with `keys`
    // (mnemonics, arrows, Return) and waits until it lets the keyboard go
    // again, so that the next key reaches the window it is meant for; false
    // when the menu did not open or stayed open.
    bool file_menu(std::initializer_list<const char *> keys) const
    {
        chord(std::to_string(main_), "alt", "f");
        if (!wait_until(popup_shown))
            return false;
        for (const char *key : keys)
            xdotool({"key", key});
        return wait_until([] { return !pointer_grabbed_elsewhere(); });
    }

    // Answers the file chooser a step opened (a window whose title ends in
    // ':') with `path` and Return, and waits for it to go (its button has
    // then let the keyboard go, and the program has the name); false when
    // no chooser came or it stayed.
    bool choose_file(const std::string &path)
    {
        unsigned long chooser = window(":$");
        if (chooser == 0 || !focus(std::to_string(chooser)))
            return false;
        xdotool({"type", "--delay", "20", path});
        xdotool({"key", "Return"});
        return window_gone(":$");
    }

    // Closes the message window that tells a step's outcome (Return on it)
    // and waits for it to go; false when no message came.
    bool close_message() const
    {
        unsigned long message = window("^Message$");
        if (message == 0)
            return false;
        focus(std::to_string(message));
        xdotool({"key", "Return"});
        window_gone("^Message$");
        return true;
    }

    // Asks the main window to close as a window manager does and waits up
    // to a minute for the program to end.
    ::testing::AssertionResult close_and_wait(const std::string &why_not = "")
    {
        if (!send_close_request(main_))
            return ::testing::AssertionFailure() << "no close request could be sent";
        wait_until(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_)
                    status_ = status;
                return status_ >= 0;
            },
            60000);
        if (status_ < 0)
            return ::testing::AssertionFailure() << "korvel did not end" << why_not;
        return ::testing::AssertionSuccess();
    }
    // The program ended by itself (not by a signal), with `code` when given.
    ::testing::AssertionResult exited(int code = -1) const
    {
        if (!WIFEXITED(status_))
            return ::testing::AssertionFailure() << "korvel did not exit; wait status " << status_;
        if (code >= 0 && WEXITSTATUS(status_) != code)
            return ::testing::AssertionFailure() << "korvel exited with " << WEXITSTATUS(status_);
        return ::testing::AssertionSuccess();
    }

private:
    private_display display_;
    std::string folder_, profile_;
    pid_t pid_ = -1;
    int status_ = -1;
    unsigned long main_ = 0;
};

}  // namespace sessiontest

#endif
