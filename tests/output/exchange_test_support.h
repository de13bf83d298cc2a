// Helpers of the part print, masks and model exchange tests: stand-in
// programs written by the test and put first on PATH, a scripted file
// chooser, the log captured to a file, and waiting for a file that a
// program started without waiting writes.
#ifndef QUENDAL_TESTS_OUTPUT_EXCHANGE_TEST_SUPPORT_H
#define QUENDAL_TESTS_OUTPUT_EXCHANGE_TEST_SUPPORT_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "command_test_support.h"
#include "output_prompts.h"

namespace exchangetest {

using frametest::file_exists;
using frametest::read_text;
using frametest::write_text;

// An executable shell script in the folder.
inline std::string write_script(const std::string &folder, const std::string &name, const std::string &body)
{
    std::string path = folder + "/" + name;
    write_text(path, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
    return path;
}

// Puts the folder first on PATH for its lifetime.
class path_first {
public:
    explicit path_first(const std::string &folder)
    {
        const char *old = getenv("PATH");
        saved = old ? old : "";
        setenv("PATH", (folder + ":" + saved).c_str(), 1);
    }
    ~path_first() { setenv("PATH", saved.c_str(), 1); }

private:
    std::string saved;
};

// Answers the output commands' file chooser with the queued names
// (std::nullopt: Cancel; an empty queue cancels) and records each call.
class scripted_chooser {
public:
    struct call {
        std::string title, pattern, initial;
        bool open;
    };
    std::vector<std::optional<std::string>> answers;
    std::vector<call> calls;

    scripted_chooser()
    {
        active() = this;
        saved = output_choose_file;
        output_choose_file = &choose;
    }
    ~scripted_chooser()
    {
        output_choose_file = saved;
        active() = nullptr;
    }

private:
    const char *(*saved)(const char *, const char *, bool, const char *);
    std::string held;
    size_t next = 0;

    static scripted_chooser *&active()
    {
        static scripted_chooser *self = nullptr;
        return self;
    }
    static const char *choose(const char *title, const char *pattern, bool open, const char *initial)
    {
        scripted_chooser *self = active();
        self->calls.push_back({title ? title : "", pattern ? pattern : "", initial ? initial : "", open});
        if (self->next >= self->answers.size() || !self->answers[self->next]) {
            ++self->next;
            return nullptr;
        }
        self->held = *self->answers[self->next++];
        return self->held.c_str();
    }
};

// Sends log_printf to a file for its lifetime; text() reads it.
class captured_log {
public:
    explicit captured_log(const std::string &path) : path(path)
    {
        saved = log_file;
        log_file = fopen(path.c_str(), "w");
    }
    ~captured_log()
    {
        if (log_file)
            fclose(log_file);
        log_file = saved;
    }
    std::string text() const
    {
        if (log_file)
            fflush(log_file);
        return read_text(path);
    }

private:
    std::string path;
    FILE *saved;
};

// Waits (at most about 20 s) until the file exists and is not empty.
inline bool wait_for_file(const std::string &path)
{
    for (int i = 0; i < 2000; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
            return true;
        usleep(10000);
    }
    return false;
}

// Runs a command line of the test itself (for gs, pdfinfo) and answers its
// standard output and error together.
inline std::string command_output(const std::string &command)
{
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    pclose(p);
    return out;
}

}  // namespace exchangetest

#endif
