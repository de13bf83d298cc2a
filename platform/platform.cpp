#include "platform.h"

#include <atomic>
#include <charconv>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <unistd.h>

extern char **environ;

namespace quendal {

namespace {

std::string self_executable()
{
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        if (static_cast<size_t>(n) < buf.size())
            return std::string(buf.data(), static_cast<size_t>(n));
        buf.resize(buf.size() * 2);
    }
}

std::string parent_folder(const std::string &path)
{
    std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool is_writable_folder(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// The folder itself (never a symbolic link to one) opened for openat, when
// it is the user's own and neither group nor others can write in it: no
// one else can put or replace a file there.  -1 otherwise.
int open_private_folder(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

std::string home_folder()
{
    const char *home = getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(1024);
    for (;;) {
        struct passwd entry, *found = nullptr;
        int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found && found->pw_dir && found->pw_dir[0] == '/')
            return found->pw_dir;
        return std::string();
    }
}

std::string root_folder()
{
    const char *env = getenv("QUENDAL_ROOT");
    if (env && *env) {
        std::string root(env);
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        return root;
    }
    std::string exe = self_executable();
    if (exe.empty())
        return ".";
    return parent_folder(parent_folder(exe));
}

std::string root_path(const std::string &sub)
{
    std::string root = root_folder();
    if (sub.empty())
        return root;
    if (root == "/")
        return "/" + sub;
    return root + "/" + sub;
}

bool make_folders(const std::string &path, unsigned mode)
{
    if (path.empty())
        return false;
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        std::string part = path.substr(0, pos);
        if (part.empty())
            continue;
        if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string log_folder()
{
    std::string logs = root_path("logs");
    if (make_folders(logs) && is_writable_folder(logs))
        return logs;
    const char *state = getenv("XDG_STATE_HOME");
    std::string base = (state && *state) ? std::string(state) : home_folder();
    if (base.empty())
        return std::string();
    if (!(state && *state))
        base += "/.local/state";
    std::string fallback = base + "/quendal/logs";
    if (make_folders(fallback) && is_writable_folder(fallback))
        return fallback;
    return std::string();
}

std::string user_base_folder(const char *variable, const char *under_home)
{
    const char *value = getenv(variable);
    if (value && value[0] == '/')
        return value;
    std::string home = home_folder();
    return home.empty() ? std::string() : home + "/" + under_home;
}

std::string user_cache_folder(const std::string &name)
{
    std::string base = user_base_folder("XDG_CACHE_HOME", ".cache");
    if (base.empty())
        return std::string();
    std::string folder = base + "/" + name;
    if (!make_folders(folder, 0700))
        return std::string();
    int fd = open_private_folder(folder);
    if (fd < 0)
        return std::string();
    close(fd);
    return is_writable_folder(folder) ? folder : std::string();
}

std::string copy_into_folder(const std::string &file, const std::string &folder)
{
    if (folder.empty())
        return std::string();
    std::string::size_type slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.empty() || base == "." || base == "..")
        return std::string();
    // The copy is made through the folder's own descriptor, so that what
    // was checked is where it goes.
    int dir = open_private_folder(folder);
    if (dir < 0)
        return std::string();
    int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        close(dir);
        return std::string();
    }
    // Beside the target under a name of its own ("NAME.XXXXXX"), then
    // renamed over it.
    std::string temp;
    int out = -1;
    static std::atomic<unsigned long> made{0};
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        struct timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long mix = (static_cast<unsigned long>(getpid()) << 20) ^ (++made * 2654435761ul) ^
                            static_cast<unsigned long>(now.tv_nsec);
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        temp = base + ".";
        for (int i = 0; i < 6; ++i, mix /= 62)
            temp += letters[mix % 62];
        out = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        close(in);
        close(dir);
        return std::string();
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok)
            break;
    }
    close(in);
    ok = close(out) == 0 && ok;
    if (!ok || renameat(dir, temp.c_str(), dir, base.c_str()) != 0) {
        unlinkat(dir, temp.c_str(), 0);
        close(dir);
        return std::string();
    }
    close(dir);
    return folder + "/" + base;
}

FILE *open_log(const std::string &name)
{
    std::string folder = log_folder();
    if (folder.empty())
        return nullptr;
    return fopen((folder + "/" + name + ".log").c_str(), "a");
}

void log_start(FILE *log, const std::string &name, const std::string &version)
{
    if (!log)
        return;
    fprintf(log, "Starting %s version %s...\n", name.c_str(), version.c_str());
    fflush(log);
}

namespace {

std::mutex temp_lock;
std::string temp_dir;
pid_t temp_owner = 0;

void remove_temp_folder()
{
    // A child that was forked but never exec'd must not remove its parent's folder.
    if (!temp_dir.empty() && getpid() == temp_owner)
        remove_tree(temp_dir);
}

}  // namespace

std::string temp_folder()
{
    std::lock_guard<std::mutex> guard(temp_lock);
    if (!temp_dir.empty())
        return temp_dir;
    const char *tmp = getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? std::string(tmp) : std::string("/tmp");
    std::string templ = base + "/quendal-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data()))
        return std::string();
    temp_dir = buf.data();
    temp_owner = getpid();
    atexit(remove_temp_folder);
    return temp_dir;
}

std::string temp_path(const std::string &base_name)
{
    std::string folder = temp_folder();
    if (folder.empty())
        return std::string();
    return folder + "/" + base_name;
}

bool remove_tree(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlink(path.c_str()) == 0;
    bool ok = true;
    if (DIR *dir = opendir(path.c_str())) {
        while (struct dirent *entry = readdir(dir)) {
            if (!strcmp(entry->d_name, ".") || !strcmp(entry->d_name, ".."))
                continue;
            ok = remove_tree(path + "/" + entry->d_name) && ok;
        }
        closedir(dir);
    }
    return rmdir(path.c_str()) == 0 && ok;
}

bool split_command(const std::string &command, std::vector<std::string> &words, std::string *error)
{
    words.clear();
    std::string word;
    bool in_word = false;
    size_t i = 0, n = command.size();
    while (i < n) {
        char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (in_word) {
                words.push_back(word);
                word.clear();
                in_word = false;
            }
            ++i;
        } else if (c == '\'') {
            size_t end = command.find('\'', i + 1);
            if (end == std::string::npos) {
                if (error)
                    *error = "Text ended before matching quote was found for '.";
                words.clear();
                return false;
            }
            word.append(command, i + 1, end - i - 1);
            in_word = true;
            i = end + 1;
        } else if (c == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char d = command[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (d == '\\' && i + 1 < n &&
                    (command[i + 1] == '"' || command[i + 1] == '\\' || command[i + 1] == '$' ||
                     command[i + 1] == '`' || command[i + 1] == '\n')) {
                    if (command[i + 1] != '\n')
                        word.push_back(command[i + 1]);
                    i += 2;
                    continue;
                }
                word.push_back(d);
                ++i;
            }
            if (!closed) {
                if (error)
                    *error = "Text ended before matching quote was found for \".";
                words.clear();
                return false;
            }
            in_word = true;
        } else if (c == '\\' && i + 1 < n) {
            if (command[i + 1] != '\n') {
                word.push_back(command[i + 1]);
                in_word = true;
            }
            i += 2;
        } else {
            word.push_back(c);
            in_word = true;
            ++i;
        }
    }
    if (in_word)
        words.push_back(word);
    if (words.empty()) {
        if (error)
            *error = "Text was empty (or contained only whitespace)";
        return false;
    }
    return true;
}

std::string program_path(const std::string &name)
{
    return root_path("bin/" + name);
}

void append_bin_to_path()
{
    const char *old = getenv("PATH");
    std::string bin = root_path("bin");
    std::string path = (old && *old) ? std::string(old) + ":" + bin : bin;
    setenv("PATH", path.c_str(), 1);
}

run_result run_program(const std::vector<std::string> &argv, const run_options &options)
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int flags = O_WRONLY | O_CREAT | (options.append_output ? O_APPEND : O_TRUNC);
    if (!options.stdout_file.empty())
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_file.c_str(), flags, 0666);
    if (!options.stderr_file.empty())
        posix_spawn_file_actions_addopen(&actions, 2, options.stderr_file.c_str(), flags, 0666);

    pid_t pid = 0;
    bool search = argv[0].find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ)
                    : posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        result.error = "cannot start " + argv[0] + ": " + strerror(rc);
        return result;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.error = "cannot wait for " + argv[0] + ": " + strerror(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
        // posix_spawn reports a failed exec as exit status 127 of the child.
        result.started = true;
        if (result.exit_status == 127 && search) {
            result.error = argv[0] + " exited with status 127 (not found?)";
        } else if (result.exit_status != 0) {
            result.error = argv[0] + " exited with status " + std::to_string(result.exit_status);
        }
    } else if (WIFSIGNALED(status)) {
        result.started = true;
        result.signal = WTERMSIG(status);
        result.error = argv[0] + " was ended by signal " + std::to_string(result.signal);
    }
    return result;
}

std::vector<std::string> program_arguments(int argc, char **argv, bool capped)
{
    std::vector<std::string> out;
    if (argc < 1 || !argv)
        return out;
    out.push_back(argv[0] ? argv[0] : "");
    for (int i = 1; i < argc && (!capped || out.size() <= 31); ++i) {
        std::string a = argv[i] ? argv[i] : "";
        if (a.size() >= 2 && a.front() == '"' && a.back() == '"')
            a = a.substr(1, a.size() - 2);
        else if (a == "\"")
            a.clear();
        out.push_back(a);
    }
    return out;
}

namespace {

// The standard descriptors that were closed at start, one bit each.
int closed_at_start = 0;

}  // namespace

void open_closed_standard_streams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free descriptor is this one: the ones below it are open.
        int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
        closed_at_start |= 1 << fd;
    }
}

bool standard_stream_was_closed(int fd)
{
    return fd >= 0 && fd <= 2 && (closed_at_start & (1 << fd)) != 0;
}

namespace {

// The folder procfs's own root has this inode number; the links right in it
// (self, thread-self, mounts, net) are ordinary ones.
const ino_t proc_root_inode = 1;

// True when a link found in the folder is one of procfs's descriptor-style
// links: every link of procfs below its root (a process's fd/N, cwd, root,
// exe, ns/...) leads to an open file or folder instead of naming one.
bool is_descriptor_link_folder(int folder)
{
    struct statfs fs;
    struct stat st;
    return fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC && fstat(folder, &st) == 0 &&
           st.st_ino != proc_root_inode;
}

// A descriptor closed when it goes out of scope.
struct owned_fd {
    int fd = -1;
    explicit owned_fd(int f) : fd(f) {}
    owned_fd(const owned_fd &) = delete;
    owned_fd &operator=(const owned_fd &) = delete;
    ~owned_fd()
    {
        if (fd >= 0)
            close(fd);
    }
    void reset(int f)
    {
        if (fd >= 0)
            close(fd);
        fd = f;
    }
};

// Appends the components of a path to the stack of those left to resolve,
// the first one on top.
void push_components(const std::string &path, std::vector<std::string> &left)
{
    std::vector<std::string> parts;
    std::string::size_type at = 0;
    while (at <= path.size()) {
        std::string::size_type slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            parts.emplace_back(path, at, slash - at);
        at = slash + 1;
    }
    left.insert(left.end(), parts.rbegin(), parts.rend());
}

}  // namespace

bool passes_descriptor_link(const char *name)
{
    if (!name || !*name)
        return false;
    // The kernel's bound on the links one name may pass through.
    const int max_links = 40;
    owned_fd folder(open(name[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.fd < 0)
        return true;
    std::vector<std::string> left;
    push_components(name, left);
    int links = 0;
    std::vector<char> target(PATH_MAX + 1);
    while (!left.empty()) {
        std::string part = left.back();
        left.pop_back();
        if (part == ".")
            continue;
        int next = openat(folder.fd, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            // No such file: nothing is reached at all.  Anything else leaves
            // the question open, and the answer that writes nothing is kept.
            return errno != ENOENT && errno != ENOTDIR;
        owned_fd found(next);
        struct stat st;
        if (fstat(found.fd, &st) != 0)
            return true;
        if (!S_ISLNK(st.st_mode)) {
            folder.reset(found.fd);
            found.fd = -1;
            continue;
        }
        if (++links > max_links)
            return false;  // ELOOP: the name reaches no file
        if (is_descriptor_link_folder(folder.fd))
            return true;
        ssize_t n = readlinkat(found.fd, "", target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size())
            return true;
        if (n == 0)
            return false;  // an empty link names nothing
        std::string text(target.data(), static_cast<size_t>(n));
        // A relative target goes on from the link's folder, an absolute one
        // from the root.
        if (text[0] == '/') {
            folder.reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (folder.fd < 0)
                return true;
        }
        push_components(text, left);
    }
    return false;
}

bool names_closed_standard_output(const char *name)
{
    if (!standard_stream_was_closed(STDOUT_FILENO) || !name || !*name)
        return false;
    struct stat named, out;
    if (stat(name, &named) != 0 || fstat(STDOUT_FILENO, &out) != 0 || named.st_dev != out.st_dev ||
        named.st_ino != out.st_ino)
        return false;
    // The same file as the /dev/null standard output is on now: standard
    // output when the name goes through a descriptor link of /proc, which
    // a resolution without such links refuses with ELOOP.
    struct open_how how {};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    int fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, name, &how, sizeof how));
    if (fd >= 0) {
        close(fd);
        return false;
    }
    if (errno == ELOOP)
        return true;
    // A kernel without the call (ENOSYS), a sandbox that refuses it (EPERM):
    // the name's links are followed here instead.
    return passes_descriptor_link(name);
}

void use_c_numbers()
{
    setlocale(LC_NUMERIC, "C");
}

bool read_short_decimal(const char *text, double *value, const char **end)
{
    const char *p = text;
    const char *digits = *p == '-' ? p + 1 : p;
    if (*digits == '.')
        ++digits;
    if (*digits < '0' || *digits > '9')
        return false;
    // The digits over a power of ten: both exact, one division rounds
    // correctly.
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *at = *p == '-' ? p + 1 : p;
    unsigned long long mantissa = 0;
    int count = 0, decimals = 0;
    for (; *at >= '0' && *at <= '9'; ++at, ++count)
        mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
    if (*at == '.')
        for (++at; *at >= '0' && *at <= '9'; ++at, ++count, ++decimals)
            mantissa = mantissa * 10 + static_cast<unsigned>(*at - '0');
    if (count > 19 || mantissa > (1ull << 53) || decimals > 22 || *at == 'e' || *at == 'E' || *at == 'x' ||
        *at == 'X')
        return false;
    double magnitude = static_cast<double>(mantissa) / powers[decimals];
    *value = *p == '-' ? -magnitude : magnitude;
    *end = at;
    return true;
}

double read_double(const char *text, char **end)
{
    const char *p = text;
    double quick = 0;
    const char *quick_end = nullptr;
    if (read_short_decimal(p, &quick, &quick_end)) {
        if (end)
            *end = const_cast<char *>(quick_end);
        return quick;
    }
    // Only a number that starts with a digit, or with '-' or '.' and a digit,
    // goes the quicker ways; blanks, '+', hexadecimal, infinities and NaNs go
    // to strtod.
    const char *digits = *p == '-' ? p + 1 : p;
    if (*digits == '.')
        ++digits;
    if (*digits >= '0' && *digits <= '9') {
        const char *limit = p;
        while ((*limit >= '0' && *limit <= '9') || *limit == '.' || *limit == '-' || *limit == '+' || *limit == 'e' ||
               *limit == 'E')
            ++limit;
        double value = 0;
        std::from_chars_result r = std::from_chars(p, limit, value);
        bool hexadecimal = r.ptr == p + 1 + (*p == '-') && p[*p == '-'] == '0' && (*r.ptr == 'x' || *r.ptr == 'X');
        if (r.ec == std::errc() && !hexadecimal) {
            if (end)
                *end = const_cast<char *>(r.ptr);
            return value;
        }
    }
    return strtod(text, end);
}

}  // namespace quendal
