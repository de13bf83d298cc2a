// The digitizer tablet without a display: records written into a
// pseudo-terminal reach a recording tool through the GLib main loop; the
// record format parser; switching on and off; the end of the input.
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "canvas_events.h"
#include "command_test_support.h"
#include "digitizer.h"
#include "prefs.h"
#include "shell.h"
#include "tools.h"

namespace {

struct tool_event {
    char what;  // 'P'ress, 'M'otion, 'R'elease
    int button;
    int modifiers;
    point3d p;
};

class recording_tool : public VEventHandler {
public:
    std::vector<tool_event> events;
    recording_tool() : VEventHandler(0) {}
    bool press(int b, int m, const point3d &p) override { return add('P', b, m, p); }
    bool motion(int b, int m, const point3d &p) override { return add('M', b, m, p); }
    bool release(int b, int m, const point3d &p) override { return add('R', b, m, p); }
    std::string kinds() const
    {
        std::string s;
        for (const tool_event &e : events)
            s += std::string(1, e.what) + std::to_string(e.button) + " ";
        return s;
    }

private:
    bool add(char what, int b, int m, const point3d &p)
    {
        events.push_back({what, b, m, p});
        return false;
    }
};

// A pseudo-terminal: the test writes into its master side; the digitizer
// opens the slave side by name.
class pty {
public:
    int master = -1;
    std::string slave;
    pty()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = ptsname(master);
    }
    ~pty() { close_master(); }
    void write_text(const std::string &s) { ASSERT_EQ(::write(master, s.data(), s.size()), (ssize_t)s.size()); }
    void close_master()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
};

// Runs the main loop until the condition holds (false after a generous
// deadline, which only a fault reaches).
template <class F>
bool run_until(F done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        g_main_context_iteration(nullptr, FALSE);
        if (!done())
            g_usleep(1000);
    }
    return true;
}

class Digitizer : public cmdtest::command_fixture {
protected:
    pty tty;
    recording_tool tool;
    double saved_resolution = 0;

    void SetUp() override
    {
        command_fixture::SetUp();
        saved_resolution = prefs->digitizer_resolution;
        ASSERT_FALSE(tty.slave.empty());
        digitizer_last_button = 0;
        digitizer_reports_release = false;
        current_handler = &tool;
        prefs->digitizer_resolution = 1000;
    }
    void TearDown() override
    {
        digitizer_switch_off();
        prefs->digitizer_resolution = saved_resolution;
        command_fixture::TearDown();
    }
    void on(const char *format = "%f,%f,A%*c%x")
    {
        ASSERT_EQ(digitizer_switch_on(tty.slave.c_str(), format), DIGITIZER_ON);
        ASSERT_NE(digitizer_fd, -1);
        ASSERT_NE(digitizer_watch, -1);
    }
    // Writes the text and waits for that many tool events in all.
    void send(const std::string &text, size_t events_after)
    {
        tty.write_text(text);
        ASSERT_TRUE(run_until([&] { return tool.events.size() >= events_after; })) << tool.kinds();
        // Nothing more arrives for what was written.
        for (int i = 0; i < 20; ++i)
            g_main_context_iteration(nullptr, FALSE);
        ASSERT_EQ(tool.events.size(), events_after) << tool.kinds();
    }
};

TEST_F(Digitizer, DefaultFormatGivesMillimetresAndAWholeClick)
{
    on();
    send("1000,2000,A:1\n", 3);
    EXPECT_EQ(tool.kinds(), "P1 M1 R1 ");
    for (const tool_event &e : tool.events) {
        EXPECT_NEAR(e.p.x, 25.4, 1e-9);
        EXPECT_NEAR(e.p.y, 50.8, 1e-9);
        EXPECT_EQ(e.p.z, 0);
        EXPECT_EQ(e.modifiers, 0);
    }
    EXPECT_NEAR(digitizer_point.x, 25.4, 1e-9);
    EXPECT_NEAR(digitizer_point.y, 50.8, 1e-9);
    // Every record of a tablet that never sends 0 is a click.
    send("0,0,A:2\n", 6);
    send("500,500,A:1\n", 9);
    EXPECT_EQ(tool.kinds(), "P1 M1 R1 P2 M2 R2 P1 M1 R1 ");
    EXPECT_NEAR(tool.events.back().p.x, 12.7, 1e-9);
}

TEST_F(Digitizer, HoverThenPressReportsPressMotionAndRelease)
{
    on();
    // A 1 before any 0 is a click; once 0 is seen the buttons are states.
    send("10,10,A:1\n", 3);
    send("10,10,A:0\n20,20,A:0\n30,30,A:1\n40,40,A:1\n50,50,A:0\n60,60,A:0\n", 9);
    EXPECT_EQ(tool.kinds(), "P1 M1 R1 R1 M0 P1 M1 R1 M0 ");
    EXPECT_NEAR(tool.events[7].p.x, 50 * 0.0254, 1e-9) << "the release is at the record's point";
}

TEST_F(Digitizer, ButtonsAboveThreeActAsTwoAndResolutionZeroPassesUnits)
{
    prefs->digitizer_resolution = 0;
    on();
    send("1000,2000,A:7\n", 3);
    EXPECT_EQ(tool.kinds(), "P2 M2 R2 ");
    EXPECT_NEAR(tool.events[0].p.x, 1000, 1e-9);
    EXPECT_NEAR(tool.events[0].p.y, 2000, 1e-9);
}

TEST_F(Digitizer, ButtonFirstFormatReadsButtonThenXThenY)
{
    on("%x %f %f");
    send("3 100 200\n", 3);
    EXPECT_EQ(tool.kinds(), "P3 M3 R3 ");
    EXPECT_NEAR(tool.events[0].p.x, 2.54, 1e-9);
    EXPECT_NEAR(tool.events[0].p.y, 5.08, 1e-9);
    // Without x and y the record is dropped.
    send("2 100\n", 3);
}

TEST_F(Digitizer, SplitRecordsLineEndsNoiseAndOverlongRecords)
{
    on();
    tty.write_text("1000,20");
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_TRUE(tool.events.empty()) << "a partial record waits for its end";
    send("00,A:1\r\n", 3);
    EXPECT_NEAR(tool.events[0].p.y, 50.8, 1e-9);
    send("2000,1000,A:2\r\n", 6);
    // Line noise never clicks at (0, 0); a record without the button reads
    // button 0, here the release of the last button.
    send("garbage\n,,,\n\n", 6);
    send("1000,1000\n", 7);
    EXPECT_EQ(tool.events.back().what, 'R');
    EXPECT_EQ(tool.events.back().button, 2);
    // Over 1023 characters: dropped up to its end, with a log line.
    FILE *saved_log = log_file;
    log_file = std::tmpfile();
    send(std::string(1030, '7') + "\n1000,1000,A:0\n", 8);
    std::fflush(log_file);
    std::rewind(log_file);
    char line[256] = {};
    ASSERT_TRUE(std::fgets(line, sizeof line, log_file));
    EXPECT_STREQ(line, "Digitizer record longer than 1023 characters dropped\n");
    std::fclose(log_file);
    log_file = saved_log;
}

TEST_F(Digitizer, FormatsAreReadByOurOwnParser)
{
    struct read_case {
        const char *format, *record;
        bool ok;
        double x, y;
        unsigned button;
    };
    const read_case reads[] = {
        {"%f,%f,A%*c%x", "1000,2000,A:1f", true, 1000, 2000, 31},
        {"%f,%f,A%*c%x", "1000,2000", true, 1000, 2000, 0},
        {"%f,%f,A%*c%x", "1000", false, 0, 0, 0},
        {"%x %f %f", "a 1.5 -2", true, 1.5, -2, 10},
        {"%x %f %f", "a 1.5", false, 0, 0, 0},
        {"%%%lf;%lf;%d", "%1;2;3", true, 1, 2, 3},
        {"%%%lf;%lf;%d", "1;2;3", false, 0, 0, 0},
        {"%*s %e %g %u", "ID   1e2 2.5 4", true, 100, 2.5, 4},
        {"%i:%2f%2f", "0x10:1234", true, 12, 34, 16},
        {"X%fY%fB%d", "X1Y2Bz", true, 1, 2, 0},
        {"%f %f %d", "inf 2 1", false, 0, 0, 0},
    };
    for (const read_case &c : reads) {
        digitizer_format f;
        ASSERT_TRUE(parse_digitizer_format(c.format, f)) << c.format;
        double x = -1, y = -1;
        unsigned b = 99;
        EXPECT_EQ(read_digitizer_record(f, c.record, x, y, b), c.ok) << c.format << " " << c.record;
        EXPECT_EQ(x, c.x) << c.format << " " << c.record;
        EXPECT_EQ(y, c.y) << c.format << " " << c.record;
        EXPECT_EQ(b, c.button) << c.format << " " << c.record;
    }
    const char *refused[] = {"",          "%f,%f",        "%f,%f,%x,%d", "%f,%f,%f",    "%s %f %f %x",
                             "%f %f %n%x", "%f %f %c",     "%f %f %p %x", "%f %f %x%",   "%%f,%f,%x",
                             "%f %f %[0-9]", "%d %d %d",   "%*f %*f %*x", "%f %f %o"};
    for (const char *format : refused) {
        digitizer_format f;
        EXPECT_FALSE(parse_digitizer_format(format, f)) << format;
        EXPECT_EQ(digitizer_switch_on(tty.slave.c_str(), format), DIGITIZER_BAD_FORMAT) << format;
        EXPECT_EQ(digitizer_fd, -1) << format;
        EXPECT_EQ(digitizer_watch, -1) << format;
    }
}

TEST_F(Digitizer, TheTtyIsRawWhileOnAndRestoredWhenOff)
{
    int probe = open(tty.slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(probe, 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(probe, &before), 0);
    ASSERT_TRUE(before.c_lflag & ICANON);
    on();
    struct termios t;
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_iflag & (ICRNL | INLCR | IGNCR));
    EXPECT_EQ(cfgetispeed(&t), cfgetispeed(&before)) << "the speed stays as configured";
    EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSIZE), before.c_cflag & (PARENB | PARODD | CSIZE));
    // Exclusive use, asked of the terminal itself (root may still open an
    // exclusive terminal, so the refused second open is checked for others).
    int exclusive = 0;
    ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
    EXPECT_NE(exclusive, 0) << "no sharing";
    if (geteuid() != 0) {
        int second = open(tty.slave.c_str(), O_RDONLY | O_NOCTTY);
        EXPECT_LT(second, 0) << "no sharing";
        if (second >= 0)
            close(second);
    }
    digitizer_switch_off();
    EXPECT_EQ(digitizer_fd, -1);
    EXPECT_EQ(digitizer_watch, -1);
    EXPECT_EQ(current_handler, nullptr) << "switching off cancels the tool";
    ASSERT_EQ(tcgetattr(probe, &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_EQ(t.c_iflag, before.c_iflag);
    close(probe);
    // A device that does not open.
    EXPECT_EQ(digitizer_switch_on("/nonexistent/tty", "%f,%f,A%*c%x"), DIGITIZER_NO_DEVICE);
    EXPECT_EQ(digitizer_fd, -1);
    EXPECT_EQ(digitizer_watch, -1);
}

TEST_F(Digitizer, EndOfInputUsesThePartialRecordAndRemovesTheWatch)
{
    on();
    send("1000,2000,A:1\n", 3);
    tty.write_text("500,500,A:1");
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
    guint tag = static_cast<guint>(digitizer_watch);
    tty.close_master();
    ASSERT_TRUE(run_until([] { return digitizer_fd == -1; }));
    EXPECT_EQ(digitizer_watch, -1);
    EXPECT_EQ(g_main_context_find_source_by_id(nullptr, tag), nullptr) << "the watch is gone";
    // The pending record may be lost with the terminal; nothing else comes.
    size_t seen = tool.events.size();
    EXPECT_TRUE(seen == 3 || seen == 6) << tool.kinds();
    for (int i = 0; i < 50; ++i)
        g_main_context_iteration(nullptr, FALSE);
    EXPECT_EQ(tool.events.size(), seen);
}

}  // namespace
