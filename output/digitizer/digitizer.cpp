/*
 * Reads records from a tablet device and turns them into press, motion and release calls on the
 * current tool handler. Switching on parses a scanf-like format into a list of items, opens the
 * device and installs a GLib watch. The watch calls digitizer_input, which reads the waiting
 * bytes; these are cut into records at line ends, and each record is read by the item list, scaled
 * and dispatched. The descriptor, watch, saved tty settings and partial record are shared state
 * that close_device resets together, and a handler may cause that in the middle of a read.
 */
#include "digitizer.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "canvas_events.h"
#include "frame.h"
#include "intl.h"
#include "prefs.h"
#include "shell.h"
#include "support.h"
#include "tools.h"

int digitizer_fd = -1;
int digitizer_watch = -1;
int digitizer_last_button = 0;
bool digitizer_reports_release = false;

// ---------------------------------------------------------------- format

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Accepts only a format with exactly two stored floats and one stored integer. "%lf,%lf,%d" gives
// FLOAT, LITERAL comma, FLOAT, LITERAL comma, INTEGER. Use out only after true, because an early
// refusal can leave items in it.
bool parse_digitizer_format(const char *text, digitizer_format &out)
{
    out.items.clear();
    if (!text || !text[0])
        return false;
    int floats = 0, integers = 0;
    for (const char *p = text; *p;) {
        if (is_blank(*p)) {
            while (is_blank(*p))
                ++p;
            out.items.push_back({digitizer_format::BLANK, ' ', 0});
            continue;
        }
        if (*p != '%') {
            out.items.push_back({digitizer_format::LITERAL, *p++, 0});
            continue;
        }
        ++p;
        if (*p == '%') {
            out.items.push_back({digitizer_format::LITERAL, '%', 0});
            ++p;
            continue;
        }
        bool skip = *p == '*';
        if (skip)
            ++p;
        int width = 0;
        while (*p >= '0' && *p <= '9') {
            // The width stops growing at six digits, so it cannot overflow; further digits are
            // still consumed.
            if (width < 100000)
                width = width * 10 + (*p - '0');
            ++p;
        }
        // Length modifiers have no effect, as the reader stores into types of its own.
        while (*p && std::strchr("hlLqjzt", *p))
            ++p;
        char letter = *p;
        if (!letter)
            return false;
        ++p;
        digitizer_format::kind kind;
        if (std::strchr("feEgGaAF", letter))
            kind = digitizer_format::FLOAT;
        else if (std::strchr("dixXu", letter))
            kind = digitizer_format::INTEGER;
        else if (skip && (letter == 'c' || letter == 's'))
            kind = digitizer_format::SKIP;
        else
            return false;
        // The letter is kept so that the reader knows how to pass over the field; suppressed items
        // do not count as values.
        if (skip) {
            out.items.push_back({digitizer_format::SKIP, letter, width});
        } else {
            (kind == digitizer_format::FLOAT ? floats : integers)++;
            out.items.push_back({kind, letter, width});
        }
    }
    if (floats != 2 || integers != 1) {
        out.items.clear();
        return false;
    }
    return true;
}

namespace {

// The text a conversion may use: from p, at most width characters.
std::string field(const char *p, int width)
{
    size_t n = std::strlen(p);
    if (width > 0 && n > static_cast<size_t>(width))
        n = static_cast<size_t>(width);
    return std::string(p, n);
}

bool scan_float(const char *&p, int width, double &value)
{
    while (is_blank(*p))
        ++p;
    std::string f = field(p, width);
    char *end = nullptr;
    // g_ascii_strtod takes a point as the decimal sign in every locale. It sees only the field, so
    // %3lf on 12345 gives 123 and leaves 45.
    double v = g_ascii_strtod(f.c_str(), &end);
    if (end == f.c_str())
        return false;
    p += end - f.c_str();
    value = v;
    return true;
}

bool scan_integer(const char *&p, int width, char letter, unsigned long long &value)
{
    while (is_blank(*p))
        ++p;
    std::string f = field(p, width);
    size_t at = 0;
    bool negative = false;
    if (at < f.size() && (f[at] == '+' || f[at] == '-')) {
        negative = f[at] == '-';
        ++at;
    }
    // A sign inside the digits is not a number.
    if (at < f.size() && (f[at] == '+' || f[at] == '-' || is_blank(f[at])))
        return false;
    // Base 0 lets the prefix decide, as %i does: 0x10 is 16 and 010 is 8.
    int base = letter == 'x' || letter == 'X' ? 16 : letter == 'i' ? 0 : 10;
    const char *digits = f.c_str() + at;
    char *end = nullptr;
    unsigned long long v = g_ascii_strtoull(digits, &end, static_cast<guint>(base));
    if (end == digits)
        return false;
    p += at + static_cast<size_t>(end - digits);
    // A negative number wraps: -1 becomes 2^64 - 1, which read_digitizer_record caps at 0xFFFFFFFF
    // and digitizer_record turns into button 2.
    value = negative ? 0ULL - v : v;
    return true;
}

}  // namespace

bool read_digitizer_record(const digitizer_format &format, const char *record, double &x, double &y,
                           unsigned &button)
{
    x = y = 0;
    button = 0;
    if (!record)
        return false;
    int floats = 0;
    const char *p = record;
    // Inside the switch, continue moves on to the next item, while break leads to the break after
    // the switch and ends the reading. With "%lf,%lf,%d" the record "100,200" stops at the second
    // comma and still succeeds, with button 0.
    for (const digitizer_format::item &it : format.items) {
        switch (it.what) {
        case digitizer_format::BLANK:
            while (is_blank(*p))
                ++p;
            continue;
        case digitizer_format::LITERAL:
            if (*p != it.letter)
                break;
            ++p;
            continue;
        case digitizer_format::SKIP:
            if (it.letter == 'c') {
                int n = it.width > 0 ? it.width : 1;
                if (std::strlen(p) < static_cast<size_t>(n))
                    break;
                p += n;
                continue;
            }
            if (it.letter == 's') {
                while (is_blank(*p))
                    ++p;
                const char *start = p;
                while (*p && !is_blank(*p) && (it.width <= 0 || p - start < it.width))
                    ++p;
                if (p == start)
                    break;
                continue;
            }
            if (std::strchr("dixXu", it.letter)) {
                unsigned long long ignored;
                if (!scan_integer(p, it.width, it.letter, ignored))
                    break;
                continue;
            } else {
                double ignored;
                if (!scan_float(p, it.width, ignored))
                    break;
                continue;
            }
        case digitizer_format::FLOAT: {
            double v;
            if (!scan_float(p, it.width, v))
                break;
            (floats++ == 0 ? x : y) = v;
            continue;
        }
        case digitizer_format::INTEGER: {
            unsigned long long v;
            if (!scan_integer(p, it.width, it.letter, v))
                break;
            // Capped rather than cast directly, which would turn 4294967296 into 0, the value
            // digitizer_record takes for a release.
            button = static_cast<unsigned>(v > 0xFFFFFFFFULL ? 0xFFFFFFFFULL : v);
            continue;
        }
        }
        break;  // a mismatch ends the reading, as in scanf
    }
    // The float conversion also accepts inf and nan, and an overflowing number gives infinity, so
    // two matched floats are not enough.
    if (floats < 2 || !std::isfinite(x) || !std::isfinite(y)) {
        x = y = 0;
        button = 0;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- device

namespace {

digitizer_format active_format;
GIOChannel *channel = nullptr;
bool saved_termios_valid = false;
struct termios saved_termios;
// The record being received, and whether the rest of an over-long record
// is being dropped.
std::string pending;
bool dropping = false;
const size_t max_record = 1023;
// The check item that switched the tablet on (cleared if it goes away),
// and a guard for unchecking it ourselves.
GtkWidget *menu_item = nullptr;
bool unchecking = false;

// May be called when nothing is open. The watch goes first so that it cannot run on a closed
// descriptor, and the tty settings are restored while the descriptor is still valid.
void close_device()
{
    if (digitizer_watch != -1) {
        g_source_remove(static_cast<guint>(digitizer_watch));
        digitizer_watch = -1;
    }
    if (channel) {
        g_io_channel_unref(channel);
        channel = nullptr;
    }
    if (digitizer_fd != -1) {
        if (saved_termios_valid)
            tcsetattr(digitizer_fd, TCSANOW, &saved_termios);
        ioctl(digitizer_fd, TIOCNXCL);
        close(digitizer_fd);
        digitizer_fd = -1;
    }
    saved_termios_valid = false;
    pending.clear();
    dropping = false;
}

void uncheck_item()
{
    if (!menu_item || !GTK_IS_CHECK_MENU_ITEM(menu_item))
        return;
    // Changing the check state runs on_digitizer_activate; the flag makes that return at once
    // instead of calling digitizer_switch_off.
    unchecking = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(menu_item), FALSE);
    unchecking = false;
}

// Takes the bytes read: whole records are dispatched, the rest waits.
void take_bytes(const char *data, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char c = data[i];
        // With CR LF line ends, the CR delivers the record and the LF finds pending empty and
        // delivers nothing.
        if (c == '\n' || c == '\r') {
            if (!dropping && !pending.empty()) {
                // The text moves out of pending before the dispatch, so a handler that closes the
                // device cannot clear the record being read.
                std::string record;
                record.swap(pending);
                digitizer_record(record.c_str());
            }
            pending.clear();
            dropping = false;
            continue;
        }
        if (dropping)
            continue;
        // The 1024th character without a line end discards the whole record up to the next CR or
        // LF, instead of delivering a shortened one.
        if (pending.size() >= max_record) {
            log_printf("Digitizer record longer than %d characters dropped\n", static_cast<int>(max_record));
            pending.clear();
            dropping = true;
            continue;
        }
        pending.push_back(c);
    }
}

}  // namespace

int digitizer_switch_on(const char *device, const char *format)
{
    // The format is checked before anything is closed, so a bad one leaves a running tablet as it
    // was. A device failure comes after close_device and leaves the tablet off.
    digitizer_format parsed;
    if (!parse_digitizer_format(format, parsed))
        return DIGITIZER_BAD_FORMAT;
    close_device();
    if (!device || !device[0])
        return DIGITIZER_NO_DEVICE;
    // O_NONBLOCK lets digitizer_input read until EAGAIN without holding up the main loop; O_NOCTTY
    // keeps the tty from becoming the program's controlling terminal.
    int fd = open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        log_printf("Cannot open digitizer '%s': %s\n", device, std::strerror(errno));
        return DIGITIZER_NO_DEVICE;
    }
    if (isatty(fd)) {
        // No sharing: a second open of the tty fails while we hold it.
        if (ioctl(fd, TIOCEXCL) != 0) {
            log_printf("Cannot open digitizer '%s' exclusively: %s\n", device, std::strerror(errno));
            close(fd);
            return DIGITIZER_NO_DEVICE;
        }
        struct termios t;
        if (tcgetattr(fd, &t) == 0) {
            saved_termios = t;
            saved_termios_valid = true;
            // Raw input: records are cut at CR or LF here, not by the tty;
            // speed, parity and character size stay as configured.
            t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN);
            t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
            t.c_cflag |= CREAD | CLOCAL;
            // With VMIN 0 a read without data could return 0, which digitizer_input takes for the
            // end of the input.
            t.c_cc[VMIN] = 1;
            t.c_cc[VTIME] = 0;
            tcsetattr(fd, TCSANOW, &t);
        }
    }
    digitizer_fd = fd;
    active_format = parsed;
    pending.clear();
    dropping = false;
    channel = g_io_channel_unix_new(fd);
    digitizer_watch = static_cast<int>(
        g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR | G_IO_NVAL), digitizer_input, nullptr));
    return DIGITIZER_ON;
}

// Clears the current handler as well, which digitizer_input does not do when the input ends by
// itself.
void digitizer_switch_off()
{
    close_device();
    set_current_handler(nullptr, nullptr, false);
}

// Reads until no data waits. TRUE keeps the watch for the next input; FALSE makes GLib remove it.
gboolean digitizer_input(GIOChannel *source, GIOCondition condition, gpointer data)
{
    if (digitizer_fd == -1)
        return FALSE;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(digitizer_fd, buffer, sizeof buffer);
        if (n > 0) {
            take_bytes(buffer, static_cast<size_t>(n));
            // A tool may have switched the tablet off meanwhile.
            if (digitizer_fd == -1)
                return FALSE;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return TRUE;
        // The end of the input or a read failure: what was received is the
        // last record; the tablet is off.
        int error = n < 0 ? errno : 0;
        if (!dropping && !pending.empty()) {
            std::string record;
            record.swap(pending);
            digitizer_record(record.c_str());
        }
        if (error)
            log_printf("Digitizer read failed: %s; digitizer switched off\n", std::strerror(error));
        else
            log_printf("Digitizer input ended; digitizer switched off\n");
        // The watch goes with this callback's FALSE.
        digitizer_watch = -1;
        close_device();
        uncheck_item();
        return FALSE;
    }
}

void digitizer_record(const char *record)
{
    double x, y;
    unsigned b;
    if (!record || !record[0] || !read_digitizer_record(active_format, record, x, y, b))
        return;
    double resolution = prefs ? prefs->digitizer_resolution : 0;
    // Converts counts per inch to millimetres: 2000 at a resolution of 1000 becomes 50.8. Without
    // a positive resolution the values are used as they come.
    if (resolution > 0) {
        x *= 25.4 / resolution;
        y *= 25.4 / resolution;
    }
    digitizer_point = point3d(x, y, 0);
    int button = b > 3 ? 2 : static_cast<int>(b);
    if (button == 0)
        digitizer_reports_release = true;
    const point3d p = digitizer_point;
    // Once a button 0 has been seen, events come from comparing each record with the last button:
    // 0, 1, 1, 0 from the start gives motion, press, motion and release of button 1.
    if (digitizer_reports_release) {
        if (current_handler) {
            if (button == digitizer_last_button)
                current_handler->motion(button, 0, p);
            else if (button < 1)
                current_handler->release(digitizer_last_button, 0, p);
            else
                current_handler->press(button, 0, p);
        }
    } else {
        // Until then each record is a full click. The handler is tested before each call because
        // the previous call may have changed it.
        if (current_handler)
            current_handler->press(button, 0, p);
        if (current_handler)
            current_handler->motion(button, 0, p);
        if (current_handler)
            current_handler->release(button, 0, p);
    }
    // Updated only after the dispatch, since the release above still needs the previous button.
    digitizer_last_button = button;
    queue_canvas_redraw();
}

void on_digitizer_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (unchecking)
        return;
    GtkWidget *item = GTK_WIDGET(menuitem);
    bool on = GTK_IS_CHECK_MENU_ITEM(menuitem) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menuitem));
    if (!on) {
        digitizer_switch_off();
        return;
    }
    if (menu_item != item) {
        // GObject holds the address of menu_item and sets it to null when the item is destroyed.
        // The old registration must go before the variable takes another item, or the old item's
        // end would clear it.
        if (menu_item)
            g_object_remove_weak_pointer(G_OBJECT(menu_item), reinterpret_cast<gpointer *>(&menu_item));
        menu_item = item;
        g_object_add_weak_pointer(G_OBJECT(menu_item), reinterpret_cast<gpointer *>(&menu_item));
    }
    const char *device = prefs ? prefs->digitizer_device.c_str() : "";
    const char *format = prefs ? prefs->digitizer_format.c_str() : "";
    int result = digitizer_switch_on(device, format);
    if (result == DIGITIZER_ON)
        return;
    if (result == DIGITIZER_BAD_FORMAT) {
        show_message(_("Invalid digitizer format string"), 0);
    } else {
        gchar *text = g_strdup_printf(_("Error opening digitizer '%s'"), device);
        show_message(text, 0);
        g_free(text);
    }
    // Nothing is on: the item says so.
    uncheck_item();
}
