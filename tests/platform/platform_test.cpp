// The operating-system layer: root and log folders, the private temporary
// folder, command splitting and starting programs without a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/openat2.h>

#include "platform.h"
#include "system_call_refusal.h"

using namespace quendal;

namespace {

std::string slurp(const std::string &file)
{
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class EnvGuard {
public:
    explicit EnvGuard(const char *name) : name_(name)
    {
        const char *v = getenv(name);
        had_ = v != nullptr;
        if (v)
            value_ = v;
    }
    ~EnvGuard()
    {
        if (had_)
            setenv(name_.c_str(), value_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, value_;
    bool had_ = false;
};

TEST(Platform, RootFolderFromEnvironmentOrProgram)
{
    EnvGuard guard("QUENDAL_ROOT");
    setenv("QUENDAL_ROOT", "/opt/quendal/", 1);
    EXPECT_EQ(root_folder(), "/opt/quendal");
    EXPECT_EQ(root_path("logs"), "/opt/quendal/logs");
    EXPECT_EQ(program_path("plexon"), "/opt/quendal/bin/plexon");
    unsetenv("QUENDAL_ROOT");
    // The test program lives in <build>/tests, so its prefix is the build folder.
    EXPECT_EQ(root_folder(), QUENDAL_BINARY_DIR);
}

TEST(Platform, LogFallsBackWhenTheRootCannotBeWritten)
{
    EnvGuard root("QUENDAL_ROOT"), state("XDG_STATE_HOME");
    std::string base = temp_path("logtest");
    ASSERT_TRUE(make_folders(base + "/root"));
    setenv("QUENDAL_ROOT", (base + "/root").c_str(), 1);
    setenv("XDG_STATE_HOME", (base + "/state").c_str(), 1);
    FILE *log = open_log("plexon");
    ASSERT_NE(log, nullptr);
    log_start(log, "plexon", "1.0");
    fclose(log);
    EXPECT_EQ(slurp(base + "/root/logs/plexon.log"), "Starting plexon version 1.0...\n");

    // A root whose logs folder is a file cannot take logs.
    ASSERT_TRUE(make_folders(base + "/blocked"));
    std::ofstream(base + "/blocked/logs") << "not a folder";
    setenv("QUENDAL_ROOT", (base + "/blocked").c_str(), 1);
    EXPECT_EQ(log_folder(), base + "/state/quendal/logs");
    log = open_log("korvel");
    ASSERT_NE(log, nullptr);
    fclose(log);
    EXPECT_TRUE(exists(base + "/state/quendal/logs/korvel.log"));
}

// The cache folder is made private where it is missing and refused where
// it cannot be made; a copy into it replaces the one before.
TEST(Platform, CacheFolderTakesCopiesThatReplaceTheLastOne)
{
    EnvGuard cache("XDG_CACHE_HOME"), home("HOME");
    std::string base = temp_path("cachetest");
    ASSERT_TRUE(make_folders(base + "/home"));
    setenv("HOME", (base + "/home").c_str(), 1);
    struct cache_case {
        const char *what;
        bool set;
        std::string xdg;
        std::string folder;
    } cases[] = {
        {"XDG_CACHE_HOME", true, base + "/xdg/cache", base + "/xdg/cache/korvel"},
        {"unset", false, "", base + "/home/.cache/korvel"},
        {"a relative path", true, "relative/cache", base + "/home/.cache/korvel"},
    };
    for (const cache_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.set)
            setenv("XDG_CACHE_HOME", c.xdg.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
        ASSERT_EQ(user_cache_folder("korvel"), c.folder);
        struct stat st;
        ASSERT_EQ(stat(c.folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // A folder already there keeps its mode.
    ASSERT_EQ(chmod((base + "/home/.cache/korvel").c_str(), 0750), 0);
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(user_cache_folder("korvel"), base + "/home/.cache/korvel");
    struct stat st;
    ASSERT_EQ(stat((base + "/home/.cache/korvel").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);

    std::string folder = base + "/xdg/cache/korvel";
    std::ofstream(base + "/report.pdf") << "first";
    EXPECT_EQ(copy_into_folder(base + "/report.pdf", folder), folder + "/report.pdf");
    std::ofstream(base + "/report.pdf") << "second, longer than the first";
    EXPECT_EQ(copy_into_folder(base + "/report.pdf", folder), folder + "/report.pdf");
    EXPECT_EQ(slurp(folder + "/report.pdf"), "second, longer than the first");

    // A cache "folder" that is a file, a missing source, no folder: no
    // copy, and nothing left behind.
    std::ofstream(base + "/plain") << "not a folder";
    setenv("XDG_CACHE_HOME", (base + "/plain").c_str(), 1);
    EXPECT_EQ(user_cache_folder("korvel"), "");
    EXPECT_EQ(copy_into_folder(base + "/report.pdf", ""), "");
    EXPECT_EQ(copy_into_folder(base + "/missing.pdf", folder), "");
    EXPECT_EQ(copy_into_folder(base + "/report.pdf", base + "/plain"), "");
    std::vector<std::string> left;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                left.push_back(e->d_name);
        closedir(dir);
    }
    EXPECT_EQ(left, std::vector<std::string>{"report.pdf"});
}

std::vector<std::string> names_in(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, ".."))
                names.push_back(e->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A cache folder that is there already is taken only when it is the user's
// own and no one else can write in it: a symbolic link (even to a private
// folder of the user's), a folder of another user's, one that group or
// others can write in gets no copy and is left as it was.  Root writes
// anywhere, so the refusals mean the same when the tests run as root.
TEST(Platform, CacheFolderOnlyWhenItIsTheUsersOwn)
{
    EnvGuard cache("XDG_CACHE_HOME");
    std::string base = temp_path("cachestates");
    ASSERT_TRUE(make_folders(base));
    std::ofstream(base + "/report.pdf") << "%PDF-1.4 the report";
    ASSERT_TRUE(make_folders(base + "/private-target", 0700));
    // Another user's folder: root gives one away; anyone else cannot make
    // one where the test can name it.
    bool can_chown = geteuid() == 0;
    struct state_case {
        const char *what;
        std::function<bool(const std::string &)> make;  // makes the cache folder (missing: nothing)
        bool kept;
    } cases[] = {
        {"missing", [](const std::string &) { return true; }, true},
        {"private", [](const std::string &f) { return make_folders(f, 0700) && chmod(f.c_str(), 0700) == 0; }, true},
        {"readable by group and others",
         [](const std::string &f) { return make_folders(f, 0700) && chmod(f.c_str(), 0755) == 0; }, true},
        {"writable by group", [](const std::string &f) { return make_folders(f) && chmod(f.c_str(), 0770) == 0; },
         false},
        {"writable by others", [](const std::string &f) { return make_folders(f) && chmod(f.c_str(), 0703) == 0; },
         false},
        {"shared like /tmp", [](const std::string &f) { return make_folders(f) && chmod(f.c_str(), 01777) == 0; },
         false},
        {"a symbolic link to a private folder",
         [&](const std::string &f) { return symlink((base + "/private-target").c_str(), f.c_str()) == 0; }, false},
        {"owned by another user",
         [](const std::string &f) {
             return make_folders(f, 0700) && chmod(f.c_str(), 0700) == 0 && chown(f.c_str(), 65534, 65534) == 0;
         },
         false},
    };
    int n = 0;
    for (const state_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "owned by another user" && !can_chown) {
            // Without root no folder can be given away; the other cases run.
            std::cout << "[  SKIPPED ] owned by another user: only root can give a folder away\n";
            continue;
        }
        std::string xdg = base + "/cache" + std::to_string(++n);
        ASSERT_TRUE(make_folders(xdg, 0700));
        setenv("XDG_CACHE_HOME", xdg.c_str(), 1);
        std::string folder = xdg + "/korvel";
        ASSERT_TRUE(c.make(folder));
        std::vector<std::string> before = names_in(folder);
        std::vector<std::string> target_before = names_in(base + "/private-target");
        EXPECT_EQ(user_cache_folder("korvel"), c.kept ? folder : "");
        // Asked of the folder itself too: the copy goes only where the
        // folder is the user's own.
        std::string copy = copy_into_folder(base + "/report.pdf", folder);
        if (c.kept) {
            EXPECT_EQ(copy, folder + "/report.pdf");
            EXPECT_EQ(slurp(folder + "/report.pdf"), "%PDF-1.4 the report");
            EXPECT_EQ(names_in(folder), std::vector<std::string>{"report.pdf"}) << "nothing else left there";
        } else {
            EXPECT_EQ(copy, "");
            EXPECT_EQ(names_in(folder), before);
            EXPECT_EQ(names_in(base + "/private-target"), target_before);
        }
    }
}

// The home folder is $HOME when that is an absolute path, else the user's
// entry in the password database; never the shared temporary folder.
TEST(Platform, HomeFolderFromThePasswordDatabaseWhenHomeIsNoPath)
{
    EnvGuard home("HOME");
    std::string expected;
    if (struct passwd *entry = getpwuid(getuid()))
        if (entry->pw_dir && entry->pw_dir[0] == '/')
            expected = entry->pw_dir;
    struct home_case {
        const char *what;
        const char *value;  // null: unset
        std::string home;
    } cases[] = {
        {"an absolute path", "/srv/users/anna", "/srv/users/anna"},
        {"unset", nullptr, expected},
        {"empty", "", expected},
        {"a relative path", "users/anna", expected},
    };
    for (const home_case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.value)
            setenv("HOME", c.value, 1);
        else
            unsetenv("HOME");
        EXPECT_EQ(home_folder(), c.home);
        EXPECT_NE(home_folder(), "/tmp");
    }
    setenv("HOME", "/srv/users/anna", 1);
    EnvGuard config("XDG_CONFIG_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(user_base_folder("XDG_CONFIG_HOME", ".config"), "/srv/users/anna/.config");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    EXPECT_EQ(user_base_folder("XDG_CONFIG_HOME", ".config"), "/srv/users/anna/.config");
    setenv("XDG_CONFIG_HOME", "/etc/xdg/anna", 1);
    EXPECT_EQ(user_base_folder("XDG_CONFIG_HOME", ".config"), "/etc/xdg/anna");
}

// A user with neither a usable HOME nor an entry in the password database
// has no home folder: no cache folder and no log fall-back, and nothing is
// made in the shared temporary folder in their place.  Run as such a user
// in a child; where the user cannot be changed (not root, or the call
// refused) there is no such user to be.
TEST(Platform, NoHomeFolderWithoutHomeOrPasswordEntry)
{
    uid_t nobody_known = 0;
    for (uid_t uid = 54321; uid < 54421 && !nobody_known; ++uid)
        if (!getpwuid(uid))
            nobody_known = uid;
    if (!nobody_known)
        GTEST_SKIP() << "every user id tried has a password entry";
    std::string root = temp_path("nohome-root");
    ASSERT_TRUE(make_folders(root, 0755));
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);  // the child cannot make root/logs
    ASSERT_EQ(chmod(temp_folder().c_str(), 0711), 0);
    const char *const shared[] = {"/tmp/.cache/korvel", "/tmp/.local/state/quendal/logs"};
    bool there_before[2];
    for (int i = 0; i < 2; ++i)
        there_before[i] = exists(shared[i]);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody_known) != 0 || setuid(nobody_known) != 0)
            _exit(errno == EPERM || errno == ENOSYS ? 77 : 76);
        unsetenv("HOME");
        unsetenv("XDG_CACHE_HOME");
        unsetenv("XDG_STATE_HOME");
        setenv("QUENDAL_ROOT", root.c_str(), 1);
        int faults = 0;
        if (!home_folder().empty())
            faults |= 1;
        if (!user_cache_folder("korvel").empty())
            faults |= 2;
        if (!log_folder().empty())
            faults |= 4;
        if (open_log("korvel"))
            faults |= 8;
        for (int i = 0; i < 2; ++i)
            if (!there_before[i] && exists(shared[i]))
                faults |= 16;
        _exit(faults);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    chmod(temp_folder().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "the user cannot be changed here (not root, or the call is refused)";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 home, 2 cache, 4 log folder, 8 log, 16 made in /tmp";
}

// Run in a fresh process by the next test: makes the temporary folder, puts
// a file in it, prints the folder's name and exits.
TEST(Platform, TempFolderChild)
{
    if (!getenv("QUENDAL_TEMP_CHILD"))
        GTEST_SKIP() << "only run as a child of TempFolderIsPrivateAndRemovedAtExit";
    std::string folder = temp_folder();
    std::ofstream(temp_path("korvel_nest_model.vmd")) << "x";
    std::ofstream(getenv("QUENDAL_TEMP_CHILD")) << folder;
}

TEST(Platform, TempFolderIsPrivateAndRemovedAtExit)
{
    std::string report = temp_path("child-folder.txt");
    std::string out = temp_path("child-output.txt");
    std::vector<std::string> argv = {"/usr/bin/env", "QUENDAL_TEMP_CHILD=" + report, "/proc/self/exe",
                                     "--gtest_filter=Platform.TempFolderChild"};
    // /proc/self/exe of env is env itself: name the test program by path.
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    argv[2] = self;
    run_options options;
    options.stdout_file = out;
    run_result r = run_program(argv, options);
    ASSERT_TRUE(r.ok()) << r.error << slurp(out);
    std::string folder = slurp(report);
    ASSERT_FALSE(folder.empty());
    EXPECT_NE(folder, temp_folder());
    EXPECT_FALSE(exists(folder)) << folder << " was left behind";

    std::string mine = temp_folder();
    struct stat st;
    ASSERT_EQ(stat(mine.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(temp_folder(), mine);
}

TEST(Platform, SplitCommandLikeAShellWithoutExpanding)
{
    struct Case {
        const char *command;
        std::vector<std::string> words;
    } cases[] = {
        {"lp -d  queue", {"lp", "-d", "queue"}},
        {"nest \"my file.vmd\" 'a b'", {"nest", "my file.vmd", "a b"}},
        {"x a\\ b \"q\\\"t\"", {"x", "a b", "q\"t"}},
        {"echo $(rm -rf /) ; `id` | cat", {"echo", "$(rm", "-rf", "/)", ";", "`id`", "|", "cat"}},
        {"cut ''", {"cut", ""}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> words;
        EXPECT_TRUE(split_command(c.command, words)) << c.command;
        EXPECT_EQ(words, c.words) << c.command;
    }
    std::vector<std::string> words;
    std::string error;
    EXPECT_FALSE(split_command("open \"unbalanced", words, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(split_command("   ", words, &error));
}

TEST(Platform, RunProgramPassesArgumentsLiterally)
{
    std::string out = temp_path("args.txt");
    run_options options;
    options.stdout_file = out;
    run_result r = run_program({"/bin/sh", "-c", "printf '%s|' \"$@\"; cat", "sh", "a b", "$(id)", "; ls"}, options);
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(slurp(out), "a b|$(id)|; ls|") << "standard input is empty";

    r = run_program({"/bin/sh", "-c", "exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error.find("status 3"), std::string::npos);

    r = run_program({"/bin/sh", "-c", "kill -9 $$"});
    EXPECT_EQ(r.signal, 9);
    EXPECT_FALSE(r.ok());

    r = run_program({"/no/such/program"});
    EXPECT_FALSE(r.started);
    EXPECT_NE(r.error.find("/no/such/program"), std::string::npos);
    EXPECT_FALSE(run_program({}).started);
}

TEST(Platform, AppendBinToPath)
{
    EnvGuard path("PATH"), root("QUENDAL_ROOT");
    setenv("PATH", "/usr/bin", 1);
    setenv("QUENDAL_ROOT", "/opt/q", 1);
    append_bin_to_path();
    EXPECT_STREQ(getenv("PATH"), "/usr/bin:/opt/q/bin");
}

TEST(Platform, ProgramArgumentsCapAndQuotes)
{
    std::vector<std::string> storage = {"korvel", "\"my model.vmd\"", "\"", "plain"};
    for (int i = 0; i < 40; ++i)
        storage.push_back("x" + std::to_string(i));
    std::vector<char *> argv;
    for (std::string &s : storage)
        argv.push_back(&s[0]);
    std::vector<std::string> args = program_arguments(static_cast<int>(argv.size()), argv.data());
    ASSERT_EQ(args.size(), 32u) << "the program name and at most 31 arguments";
    EXPECT_EQ(args[1], "my model.vmd");
    EXPECT_EQ(args[2], "");
    EXPECT_EQ(args[3], "plain");
    // The importers take every argument.
    std::vector<std::string> all = program_arguments(static_cast<int>(argv.size()), argv.data(), false);
    ASSERT_EQ(all.size(), argv.size());
    EXPECT_EQ(all[1], "my model.vmd");
    EXPECT_EQ(all.back(), "x39");
}

}  // namespace

// read_double gives what strtod gives, value and end, plain numbers and
// everything else.
TEST(Platform, ReadDoubleIsStrtod)
{
    const char *texts[] = {"12.5", "-0.000001 7", "1e5x", "1e+", "3E-2,4", "-.5", ".5", ".", "-", "--5", "+5",
                           " 7", "0x1A", "-0x10", "00x1", "1.5.3", "5-3", "1e999", "-1e-999", "4.9e-324",
                           "123456789012345678901234567890", "0.1000000000000000055511151231257827", "inf", "-nan",
                           "", "abc", "9007199254740993", "2.2250738585072011e-308", "9007199254740992.5",
                           "0.0000000000000000000001", "0.00000000000000000000001", "1.", "-0", "-0.000", "007.50x",
                           "1234567890123456789", "12345678901234567890", "0.30000000000000004441", "5e", "2.5E3"};
    std::vector<std::string> numbers(texts, texts + sizeof texts / sizeof *texts);
    // Decimals as the DXF-XML and design files write them, of every length.
    unsigned seed = 99;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::string digits = std::to_string(seed) + std::to_string(seed * 7u) + std::to_string(seed * 13u);
        size_t length = 1 + seed % 19, point = seed % (length + 1);
        std::string number =
            (seed & 1 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point, length - point);
        numbers.push_back(number);
    }
    for (const std::string &number : numbers) {
        const char *text = number.c_str();
        SCOPED_TRACE(text);
        char *expected_end = nullptr, *end = nullptr;
        double expected = strtod(text, &expected_end);
        double value = quendal::read_double(text, &end);
        EXPECT_EQ(end - text, expected_end - text);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << value << " " << expected;
    }
}

// Names that reach a file through a descriptor link of /proc, and names
// that do not, in a folder of links made for them.  The relative names are
// taken from that folder.
class DescriptorLinks : public ::testing::Test {
protected:
    struct Case {
        std::string name;
        bool through_descriptor;
    };

    void SetUp() override
    {
        char pattern[] = "/tmp/platform-links-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(make_folders(dir_ + "/sub"));
        std::ofstream(dir_ + "/file") << "x";
        const std::pair<const char *, const char *> links[] = {
            {"to-stdout", "/dev/stdout"}, {"rel-stdout", "to-stdout"}, {"sub/up-stdout", "../to-stdout"},
            {"to-null", "/dev/null"},     {"rel-null", "sub/../to-null"}, {"dangling", "nowhere"},
            {"loop", "loop"},             {"empty-dir-link", "sub"},
        };
        for (const auto &l : links)
            ASSERT_EQ(symlink(l.second, (dir_ + "/" + l.first).c_str()), 0) << l.first;
        // Chains of links ending in /proc/self/fd/1: with "self" and "1",
        // 40 links in all (the most one name may pass), and 41.
        for (int length : {38, 39})
            for (int i = 1; i <= length; ++i) {
                std::string link = dir_ + "/c" + std::to_string(length) + "-" + std::to_string(i);
                std::string to = i == length ? "/proc/self/fd/1" : "c" + std::to_string(length) + "-" + std::to_string(i + 1);
                ASSERT_EQ(symlink(to.c_str(), link.c_str()), 0);
            }
        null_fd_ = open("/dev/null", O_RDONLY);
        ASSERT_GE(null_fd_, 3);
        cases_ = {
            {"/dev/null", false},
            {"/dev/stdout", true},
            {"/dev/fd/1", true},
            {"/proc/self/fd/1", true},
            {"/proc/thread-self/fd/1", true},
            {"/proc/self/fd/" + std::to_string(null_fd_), true},  // another descriptor on the null device
            {"/proc/self/root/dev/null", true},                    // a process's root folder link
            {"/proc/self/../self/fd/1", true},
            {"/dev/../dev/./stdout", true},
            {"/proc/self/fd", false},
            {dir_ + "/to-stdout", true},
            {dir_ + "/rel-stdout", true},
            {dir_ + "/sub/up-stdout", true},
            {dir_ + "/c38-1", true},
            {dir_ + "/c39-1", false},  // too many links: it reaches nothing
            {"rel-stdout", true},
            {"sub//up-stdout", true},
            {dir_ + "/to-null", false},
            {dir_ + "/rel-null", false},
            {"to-null", false},
            {dir_ + "/file", false},
            {dir_ + "/empty-dir-link/../file", false},
            {dir_ + "/missing", false},
            {dir_ + "/dangling", false},
            {dir_ + "/loop", false},
            {dir_ + "/file/below", false},
        };
    }
    void TearDown() override
    {
        if (null_fd_ >= 0)
            close(null_fd_);
        remove_tree(dir_);
    }

    std::string dir_;
    int null_fd_ = -1;
    std::vector<Case> cases_;
};

// The links followed by hand give the table's answers, and the kernel's
// resolution without descriptor links (where the machine has it) gives the
// same for every name that reaches a file.
TEST_F(DescriptorLinks, FollowedByHandAsTheKernelResolves)
{
    int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(cwd, 0);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    bool kernel_answers = true;
    for (const Case &c : cases_) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(passes_descriptor_link(c.name.c_str()), c.through_descriptor);
        struct stat st;
        if (stat(c.name.c_str(), &st) != 0)
            continue;
        struct open_how how {};
        how.flags = O_PATH | O_CLOEXEC;
        how.resolve = RESOLVE_NO_MAGICLINKS;
        long fd = syscall(SYS_openat2, AT_FDCWD, c.name.c_str(), &how, sizeof how);
        bool refused_as_descriptor_link = fd < 0 && errno == ELOOP;
        if (fd >= 0)
            close(static_cast<int>(fd));
        else if (!refused_as_descriptor_link)
            kernel_answers = false;  // the call itself is refused (EPERM, ENOSYS)
        if (kernel_answers) {
            EXPECT_EQ(refused_as_descriptor_link, c.through_descriptor) << "the kernel's answer";
        }
    }
    EXPECT_EQ(fchdir(cwd), 0);
    close(cwd);
    EXPECT_FALSE(passes_descriptor_link(""));
    EXPECT_FALSE(passes_descriptor_link(nullptr));
    if (!kernel_answers)
        std::cout << "openat2 is refused here: only the links followed by hand were checked\n";
}

// In a process started with standard output closed, the names of standard
// output are told from the null device's other names the same way whether
// openat2 is there or refused (EPERM, ENOSYS), as sandboxes refuse it.
TEST_F(DescriptorLinks, ClosedStandardOutputNamedWithOpenat2AvailableOrRefused)
{
    const std::string unavailable = refusal::refusal_unavailable();
    if (!unavailable.empty())
        std::cout << "openat2 cannot be refused here (" << unavailable
                  << "): the links followed by hand were checked alone\n";
    const int no_refusal = 0;
    for (int refused : {no_refusal, EPERM, ENOSYS}) {
        if (refused != no_refusal && !unavailable.empty())
            continue;
        SCOPED_TRACE(refused == EPERM ? "openat2 refused with EPERM"
                     : refused == ENOSYS ? "openat2 refused with ENOSYS" : "openat2 as the machine has it");
        int answers[2];
        ASSERT_EQ(pipe(answers), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(answers[0]);
            close(STDOUT_FILENO);
            open_closed_standard_streams();
            std::string text;
            if (chdir(dir_.c_str()) != 0 || (refused != no_refusal && !refusal::refuse_system_call(SYS_openat2, refused)))
                _exit(1);
            for (const Case &c : cases_)
                text += names_closed_standard_output(c.name.c_str()) ? '1' : '0';
            ssize_t written = write(answers[1], text.data(), text.size());
            _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
        }
        close(answers[1]);
        std::string text;
        char buffer[256];
        ssize_t n;
        while ((n = read(answers[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        close(answers[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed";
        ASSERT_EQ(text.size(), cases_.size());
        for (size_t i = 0; i < cases_.size(); ++i)
            EXPECT_EQ(text[i] == '1', cases_[i].through_descriptor) << cases_[i].name;
    }
}
