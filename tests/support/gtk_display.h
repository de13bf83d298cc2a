// GTK+ on the tests' display (test_display.h), started once per process:
// skipped only without any display, a failure when the display is there but
// cannot be opened.
#ifndef QUENDAL_TEST_GTK_DISPLAY_H
#define QUENDAL_TEST_GTK_DISPLAY_H

#include <gtk/gtk.h>

#include <string>

#include "test_display.h"

namespace testdisplay {

// Initialises GTK+ on the display (gtk_init_check, tried again as connect
// does), once per process; why says what went wrong when not ready.
inline display_status open_gtk(std::string *why = nullptr)
{
    static bool tried = false;
    static display_status status;
    static std::string reason;
    if (!tried) {
        tried = true;
        status = connect([] { return gtk_init_check(nullptr, nullptr) != FALSE; }, &reason);
    }
    if (why)
        *why = reason;
    return status;
}

}  // namespace testdisplay

// In a test or its SetUp: REQUIRE_DISPLAY for GTK+.
#define REQUIRE_GTK_DISPLAY()                                               \
    do {                                                                    \
        std::string gtk_why_;                                               \
        testdisplay::display_status gtk_status_ = testdisplay::open_gtk(&gtk_why_); \
        REQUIRE_DISPLAY(gtk_status_, gtk_why_);                             \
    } while (0)

#endif
