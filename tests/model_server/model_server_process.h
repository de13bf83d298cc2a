// Starts the model-server stand-in for one test and stops it again.
//
//   model_server_process server("user", "secret");
//   ASSERT_TRUE(server.running());
//   std::string url = server.url() + "/model";   // http://127.0.0.1:PORT/model
//
// The stand-in gets a private folder of its own (removed afterwards) unless
// one is given, listens on 127.0.0.1 on a free port, and ends with the test
// (also when the test program dies).  Test programs that use it depend on
// the target model_server and get its path as MODEL_SERVER_PROGRAM, e.g.
//   add_dependencies(my_test model_server)
//   target_compile_definitions(my_test PRIVATE MODEL_SERVER_PROGRAM="$<TARGET_FILE:model_server>")
#ifndef QUENDAL_MODEL_SERVER_PROCESS_H
#define QUENDAL_MODEL_SERVER_PROCESS_H

#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_environment.h"

class model_server_process {
public:
    // user empty: the stand-in accepts every request.  folder empty: a
    // private folder is made and removed when the stand-in stops.
    explicit model_server_process(const std::string &user = std::string(),
                                  const std::string &password = std::string(),
                                  const std::string &folder = std::string(), int port = 0,
                                  const std::string &program = default_program())
        : folder_(folder)
    {
        if (folder_.empty()) {
            std::string tmpl = temp_base() + "/model_server.XXXXXX";
            std::vector<char> buf(tmpl.begin(), tmpl.end());
            buf.push_back('\0');
            if (!mkdtemp(buf.data()))
                return;
            folder_ = buf.data();
            own_folder_ = true;
        }
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> args = {program, "-d", folder_, "-p", std::to_string(port)};
        if (!user.empty()) {
            args.push_back("-u");
            args.push_back(user);
        }
        std::vector<char *> argv = childenv::exec_list(args);
        // The password goes through the environment, not the argument list.
        std::vector<std::string> env_texts = childenv::child_environment({"MODEL_SERVER_PASSWORD=" + password});
        std::vector<char *> envp = childenv::exec_list(env_texts);

        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(out[1], STDOUT_FILENO);
            int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0)
                dup2(null_fd, STDIN_FILENO);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        close(out[1]);
        if (pid_ < 0) {
            close(out[0]);
            return;
        }
        // The first line is the server's URL.
        std::string line;
        char c;
        ssize_t n;
        while ((n = read(out[0], &c, 1)) == 1 || (n < 0 && errno == EINTR))
            if (n == 1) {
                if (c == '\n')
                    break;
                line += c;
            }
        stdout_fd_ = out[0];
        size_t colon = line.rfind(':');
        if (line.compare(0, 17, "http://127.0.0.1:") == 0 && colon != std::string::npos) {
            url_ = line;
            port_ = atoi(line.c_str() + colon + 1);
        }
    }

    ~model_server_process() { stop(); }
    model_server_process(const model_server_process &) = delete;
    model_server_process &operator=(const model_server_process &) = delete;

    bool running() const { return pid_ > 0 && port_ > 0; }
    int port() const { return port_; }
    // "http://127.0.0.1:PORT" (no trailing "/").
    const std::string &url() const { return url_; }
    const std::string &folder() const { return folder_; }

    // The lines of the stand-in's request log ("METHOD TARGET auth=... body=N").
    std::vector<std::string> requests() const
    {
        std::vector<std::string> lines;
        std::ifstream in(folder_ + "/requests.log");
        std::string line;
        while (std::getline(in, line))
            lines.push_back(line);
        return lines;
    }

    void stop()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            pid_ = -1;
        }
        if (stdout_fd_ >= 0)
            close(stdout_fd_);
        stdout_fd_ = -1;
        if (own_folder_ && !folder_.empty())
            nftw(folder_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
        own_folder_ = false;
    }

    static std::string default_program()
    {
#ifdef MODEL_SERVER_PROGRAM
        return MODEL_SERVER_PROGRAM;
#else
        return "model_server";
#endif
    }

private:
    static std::string temp_base()
    {
        const char *t = getenv("TMPDIR");
        return t && *t ? t : "/tmp";
    }

    static int remove_entry(const char *path, const struct stat *, int, struct FTW *)
    {
        remove(path);
        return 0;
    }

    std::string folder_;
    bool own_folder_ = false;
    pid_t pid_ = -1;
    int stdout_fd_ = -1;
    int port_ = 0;
    std::string url_;
};

#endif
