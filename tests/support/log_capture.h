// Helpers shared by the tests of the model and the programs built on it:
// the log captured, an environment variable set for a while.
#ifndef QUENDAL_TEST_LOG_CAPTURE_H
#define QUENDAL_TEST_LOG_CAPTURE_H

#include <cstdio>
#include <cstdlib>
#include <string>

#include "shell.h"

// Sends log_file to a temporary file for the life of the object.
class LogCapture {
public:
    LogCapture() : saved_(log_file), file_(tmpfile()) { log_file = file_; }
    ~LogCapture()
    {
        log_file = saved_;
        if (file_)
            fclose(file_);
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::string text() const
    {
        std::string out;
        if (!file_)
            return out;
        fflush(file_);
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        fseek(file_, 0, SEEK_END);
        return out;
    }
    // How often piece stands in the log.
    size_t count(const std::string &piece) const
    {
        std::string all = text();
        size_t n = 0;
        for (size_t at = all.find(piece); at != std::string::npos; at = all.find(piece, at + 1))
            ++n;
        return n;
    }

private:
    FILE *saved_;
    FILE *file_;
};

// Sets or unsets an environment variable for the life of the object.
class EnvOverride {
public:
    EnvOverride(const char *name, const char *value) : name_(name)
    {
        const char *old = getenv(name);
        had_ = old != nullptr;
        if (had_)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride()
    {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    EnvOverride(const EnvOverride &) = delete;
    EnvOverride &operator=(const EnvOverride &) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

#endif
