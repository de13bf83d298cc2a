// The real `korvel` program under Xvfb: started with a private root and
// profile folder, found on the display by its process id, and closed the
// way a window manager's close box does it (a WM_DELETE_WINDOW client
// message).  It must exit with status 0, having written its log and its
// preferences file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "startup_support.h"
#include "test_display.h"

// Xlib last: its macros (None, Bool, Status) would clash with the headers
// above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

using namespace starttest;

namespace {

int ignore_x_errors(Display *, XErrorEvent *)
{
    return 0;  // windows may go away while the tree is walked
}

class display_connection {
public:
    Display *dpy = nullptr;
    std::string why;
    testdisplay::display_status status =
        testdisplay::connect([this] { return (dpy = XOpenDisplay(nullptr)) != nullptr; }, &why);
    ~display_connection()
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
};

bool window_pid(Display *dpy, Window w, long &pid)
{
    Atom pid_atom = XInternAtom(dpy, "_NET_WM_PID", True);
    if (pid_atom == None)
        return false;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) !=
            Success ||
        !data)
        return false;
    bool ok = count == 1 && format == 32;
    if (ok)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    XFree(data);
    return ok;
}

// The mapped top-level window of that process whose title starts with
// `title`, or None.
Window find_window(Display *dpy, Window w, pid_t pid, const char *title)
{
    char *name = nullptr;
    if (XFetchName(dpy, w, &name) && name) {
        bool wanted = strncmp(name, title, strlen(title)) == 0;
        XFree(name);
        long owner = 0;
        XWindowAttributes attributes;
        if (wanted && window_pid(dpy, w, owner) && owner == pid && XGetWindowAttributes(dpy, w, &attributes) &&
            attributes.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i)
        found = find_window(dpy, children[i], pid, title);
    if (children)
        XFree(children);
    return found;
}

// One run of the program.
class korvel_run {
public:
    pid_t pid = -1;
    int status = -1;

    korvel_run(const test_folders &folders, const std::vector<std::string> &args)
    {
        pid = fork();
        if (pid == 0) {
            setenv("QUENDAL_ROOT", folders.root.c_str(), 1);
            setenv("USERPROFILE", folders.profile.c_str(), 1);
            unsetenv("DEBUG_KORVEL");
            std::string program = QUENDAL_STAGE_DIR "/bin/korvel";
            std::vector<char *> argv{&program[0]};
            std::vector<std::string> copy(args);
            for (std::string &a : copy)
                argv.push_back(&a[0]);
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
    }
    ~korvel_run()
    {
        if (pid > 0 && status < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    // Waits (for at most a minute) until the main window is on the display.
    Window main_window(Display *dpy)
    {
        for (int i = 0; i < 1200; ++i) {
            Window w = find_window(dpy, DefaultRootWindow(dpy), pid, "Korvel - ");
            if (w != None)
                return w;
            if (exited())
                return None;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return None;
    }

    // Sends the close request of a window manager.
    static void close(Display *dpy, Window w)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &event);
        XFlush(dpy);
    }

    bool exited()
    {
        if (status >= 0)
            return true;
        int s = 0;
        if (waitpid(pid, &s, WNOHANG) == pid) {
            status = s;
            return true;
        }
        return false;
    }

    // Waits (for at most a minute) for the program to end.
    bool wait_exit()
    {
        for (int i = 0; i < 1200; ++i) {
            if (exited())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
};

class KorvelProgram : public ::testing::Test {
protected:
    display_connection display;
    test_folders folders;

    void SetUp() override
    {
        REQUIRE_DISPLAY(display.status, display.why);
        XSetErrorHandler(ignore_x_errors);
        if (!prefs)
            prefs = new VPrefs;
    }

    // Starts the program, waits for its window, closes it and waits for
    // its end; the exit status, or -1 when it did not end by itself.
    int run_and_close(const std::vector<std::string> &args)
    {
        korvel_run run(folders, args);
        Window w = run.main_window(display.dpy);
        EXPECT_NE(w, None) << "no main window";
        if (w == None)
            return -1;
        korvel_run::close(display.dpy, w);
        if (!run.wait_exit()) {
            ADD_FAILURE() << "korvel did not end after the close request";
            return -1;
        }
        EXPECT_TRUE(WIFEXITED(run.status)) << "ended by signal " << WTERMSIG(run.status);
        return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    }
};

TEST_F(KorvelProgram, OpensAModelFileAndClosesOnTheWindowManagersRequest)
{
    std::string model = folders.base + "/small model.vmd";
    ASSERT_TRUE(write_model_file(model, "Vamp"));
    EXPECT_EQ(run_and_close({model}), 0);

    std::string log = folders.log();
    EXPECT_EQ(log.find("Starting korvel version 3.5.20...\nArg[1]='" + model + "'\n"), 0u) << log;
    EXPECT_NE(log.find("Error reading preferences file !"), std::string::npos) << log;  // there was none yet
    VPrefs *written = read_prefs_object(folders.prefs_path());
    ASSERT_NE(written, nullptr) << read_text(folders.prefs_path());
    delete written;

    // A second run finds them.
    EXPECT_EQ(run_and_close({}), 0);
    log = folders.log();
    size_t second = log.rfind("Starting korvel version 3.5.20...\n");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(second, 0u);
    EXPECT_EQ(log.find("Error reading preferences file !", second), std::string::npos) << log;
    EXPECT_EQ(log.find("Arg[1]", second), std::string::npos) << log;
}

TEST_F(KorvelProgram, KeepsAnUnreadablePreferencesFileAndStartsWithDefaults)
{
    const std::string broken = "<?xml version=\"1.0\"?>\n<not-a-document>";
    write_text(folders.prefs_path(), broken);
    EXPECT_EQ(run_and_close({}), 0);

    EXPECT_EQ(read_text(folders.prefs_path() + ".bad"), broken);
    VPrefs *written = read_prefs_object(folders.prefs_path());
    ASSERT_NE(written, nullptr);
    EXPECT_DOUBLE_EQ(written->pick_dist, VPrefs().pick_dist);
    delete written;
    EXPECT_NE(folders.log().find("Error reading preferences file !\n"), std::string::npos);
}

}  // namespace
