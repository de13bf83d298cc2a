// Under Xvfb, through the main window's own menu items: the image-file
// command opens the scanner selection dialog in file mode, and its Scan
// turns a PGM made with Debian's netpbm tools into parts; the Settings item
// "_Digitizer" switches a tablet on a pseudo-terminal on and off.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "callbacks.h"
#include "canvas.h"
#include "canvas_events.h"
#include "command_test_support.h"
#include "digitizer.h"
#include "frame.h"
#include "frame_window.h"
#include "interface.h"
#include "platform.h"
#include "scanner_selection.h"
#include "shell_globals.h"
#include "support.h"
#include "toolbars.h"
#include "ui_test_support.h"

namespace {

// Counts the presses that reach the current handler and returns false from each, so the digitizer
// tests can tell from the counter alone that a tablet line arrived.
class recording_tool : public VEventHandler {
public:
    int presses = 0;
    recording_tool() : VEventHandler(0) {}
    bool press(int, int, const point3d &) override
    {
        ++presses;
        return false;
    }
};

// Turns the GTK main loop by hand until done() holds, for effects that arrive through the loop and
// not within the call that causes them. done() is asked before the first turn, so a condition that
// already holds returns true at once. After 20 seconds without it the result is false.
template <class F>
bool run_until(F done)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        while (gtk_events_pending())
            gtk_main_iteration();
        // FALSE makes this turn non-blocking, so the deadline is still looked at when no event
        // comes.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

class ImageFileCommand : public cmdtest::command_fixture {
protected:
    std::string dir;

    static void SetUpTestSuite()
    {
        // DigitizerItem inherits this function and gtest calls it again for that suite. The check
        // of main_window keeps the first window in use instead of building a second one.
        if (uitest::prepare_gtk() && !main_window) {
            main_window = create_Korvel();
            create_toolbars(main_window);
            gtk_widget_show(main_window);
        }
    }
    void SetUp() override
    {
        REQUIRE_GTK_DISPLAY();
        command_fixture::SetUp();
        clear_part_buttons();
        add_part_button(part);
        select_part(part);
        dir = frametest::fresh_folder("vectorizer_dialog_" + std::to_string(getpid()));
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp was left early, so without a main window there is
        // nothing here to undo.
        if (!main_window)
            return;
        // The pointer may still be null if no test has opened the dialog. Hiding keeps the widgets
        // alive, so a later test cannot count on fresh ones.
        if (scanner_selection_dialog)
            gtk_widget_hide(scanner_selection_dialog);
        clear_part_buttons();
        quendal::remove_tree(dir);
        command_fixture::TearDown();
    }
    GtkWidget *menu(const char *name) { return lookup_widget(main_window, name); }
    GtkWidget *w(const char *name) { return lookup_widget(scanner_selection_dialog, name); }
    void netpbm(const std::vector<std::string> &argv, const std::string &out)
    {
        quendal::run_options options;
        options.stdout_file = out;
        quendal::run_result r = quendal::run_program(argv, options);
        ASSERT_TRUE(r.ok()) << argv[0] << ": " << r.error << " (Debian's netpbm is needed)";
    }
};

TEST_F(ImageFileCommand, FileModeShowsItsWidgetsAndTheStoredOptions)
{
    prefs->scanner_filter = 3;
    prefs->scanner_detect_holes = true;
    prefs->scanner_fixed_holes = true;
    prefs->scanner_fixed_radius = 2.5;
    scanner_file_mode = false;
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("vectorize_image_file")));
    ASSERT_TRUE(scanner_selection_dialog);
    EXPECT_TRUE(scanner_file_mode);
    EXPECT_TRUE(gtk_widget_get_visible(scanner_selection_dialog));
    for (const char *name : {"file_label", "file_browse", "filename_entry", "file_dpi_label", "file_dpi_spinbutton",
                             "dpi_label"})
        EXPECT_TRUE(gtk_widget_get_visible(w(name))) << name;
    for (const char *name : {"input_label", "scanner_combo"})
        EXPECT_FALSE(gtk_widget_get_visible(w(name))) << name;
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w("units1"))), "mm");
    EXPECT_EQ(gtk_range_get_value(GTK_RANGE(w("scanner_filter_scale"))), 3);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w("detect_holes_checkbutton"))));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w("fixed_hole_checkbutton"))));
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(w("fixed_radius_spinbutton"))), 2.5);

    // Scan without a file name does nothing; Close hides the dialog and
    // stores the options.
    int parts = current_model->cam_parts.count;
    gtk_entry_set_text(GTK_ENTRY(w("filename_entry")), "");
    gtk_button_clicked(GTK_BUTTON(w("apply_button")));
    EXPECT_EQ(current_model->cam_parts.count, parts);
    EXPECT_TRUE(user.messages.empty());
    // Both new values differ from the 3 and true loaded above, so equality after Close shows that
    // they went from the widgets into prefs.
    gtk_range_set_value(GTK_RANGE(w("scanner_filter_scale")), 1);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("fixed_hole_checkbutton")), FALSE);
    gtk_button_clicked(GTK_BUTTON(w("okbutton3")));
    EXPECT_FALSE(gtk_widget_get_visible(scanner_selection_dialog));
    EXPECT_EQ(prefs->scanner_filter, 1);
    EXPECT_FALSE(prefs->scanner_fixed_holes);

    // Opens the same dialog again: with 25.4 mm to the unit the label turns to inches, so it is
    // worked out at opening and not just once at creation.
    prefs->length_units = 25.4;
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("vectorize_image_file")));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w("units1"))), "in");
    prefs->length_units = 1;
}

TEST_F(ImageFileCommand, ANetpbmImageBecomesPartsTheFirstSelected)
{
    // Two dark pieces on a light ground, one with a hole.
    const std::string ground = dir + "/ground.pgm", a = dir + "/a.pgm", b = dir + "/b.pgm", hole = dir + "/h.pgm",
                      one = dir + "/one.pgm", two = dir + "/two.pgm", image = dir + "/pieces.pgm";
    netpbm({"pgmmake", "0.86", "400", "220"}, ground);
    netpbm({"pgmmake", "0.1", "150", "120"}, a);
    netpbm({"pgmmake", "0.15", "150", "150"}, b);
    netpbm({"pgmmake", "0.9", "40", "40"}, hole);
    // pnmpaste takes the overlay, the column and row of its top left corner, and the base. Each
    // output is the next base, so the order matters: the light 40 x 40 square goes last, at (260,
    // 70), inside the piece that covers columns 220 to 369 and rows 30 to 179.
    netpbm({"pnmpaste", a, "20", "20", ground}, one);
    netpbm({"pnmpaste", b, "220", "30", one}, two);
    netpbm({"pnmpaste", hole, "260", "70", two}, image);
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("vectorize_image_file")));
    gtk_entry_set_text(GTK_ENTRY(w("filename_entry")), image.c_str());
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w("file_dpi_spinbutton")), 100);
    gtk_range_set_value(GTK_RANGE(w("scanner_filter_scale")), 1);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("detect_holes_checkbutton")), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("fixed_hole_checkbutton")), FALSE);
    int before = current_model->cam_parts.count;
    gtk_button_clicked(GTK_BUTTON(w("apply_button")));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // This has to stop the test on failure: the nodes at `before` and `before` + 1 exist only if
    // two parts were appended.
    ASSERT_EQ(current_model->cam_parts.count, before + 2);
    VCAMPart *first = static_cast<VCAMPart *>(current_model->cam_parts.nodeAt(before)->data);
    VCAMPart *second = static_cast<VCAMPart *>(current_model->cam_parts.nodeAt(before + 1)->data);
    EXPECT_EQ(current_part, first);
    EXPECT_TRUE(find_part_button(first));
    EXPECT_TRUE(find_part_button(second));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w("filename_entry"))), "");
    // The larger piece (150 x 150 pixels at 100 dpi) comes first, its hole
    // inside it: moved to the origin, about 38 mm square.
    point3d lo, hi;
    first->base_spart->bounds(lo, hi);
    // 150 pixels x 0.254 mm are 38.1 mm. The tolerance of 0.6 mm is a little over two source
    // pixels, about one for each side.
    EXPECT_NEAR(hi.x - lo.x, 150 * 0.254, 0.6);
    EXPECT_NEAR(hi.y - lo.y, 150 * 0.254, 0.6);
    EXPECT_NEAR(lo.x, 0, 1e-6);
    EXPECT_NEAR(lo.y, 0, 1e-6);
    EXPECT_EQ(first->base_spart->lines.count, 2) << "the outline and its hole";
    EXPECT_EQ(second->base_spart->lines.count, 1);

    // A file that is not a PGM: the message, nothing added.
    const std::string text = dir + "/notes.pgm";
    // P2 marks the text form of PGM. The name ends in .pgm like the good image, so it is the
    // content that gets the file refused.
    frametest::write_text(text, "P2\n1 1\n255\n0\n");
    gtk_entry_set_text(GTK_ENTRY(w("filename_entry")), text.c_str());
    gtk_button_clicked(GTK_BUTTON(w("apply_button")));
    EXPECT_EQ(user.last_message(), "Error loading image file !");
    EXPECT_EQ(current_model->cam_parts.count, before + 2);
}

// The test holds the master end of a pseudo-terminal and plays the tablet; the program opens the
// slave end by its path, like a serial device. A master of -1 means that there is nothing to
// close.
class DigitizerItem : public ImageFileCommand {
protected:
    int master = -1;
    std::string slave;
    recording_tool tool;
    std::string saved_device;

    void SetUp() override
    {
        ImageFileCommand::SetUp();
        if (!main_window)
            return;
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // Both calls must succeed before the slave can be opened. ptsname returns a pointer to
        // static storage, so the name is copied into a string.
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = ptsname(master);
        saved_device = prefs->digitizer_device;
        digitizer_last_button = 0;
        digitizer_reports_release = false;
    }
    void TearDown() override
    {
        if (!main_window)
            return;
        // Activating the item toggles it, so an unchecked item must be left alone or this would
        // switch the tablet on. It comes before the close, while the terminal still has its
        // master.
        if (item_active())
            gtk_menu_item_activate(GTK_MENU_ITEM(menu("digitizer")));
        if (master >= 0)
            close(master);
        prefs->digitizer_device = saved_device;
        prefs->digitizer_format = "%f,%f,A%*c%x";
        ImageFileCommand::TearDown();
    }
    bool item_active() { return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(menu("digitizer"))); }
};

TEST_F(DigitizerItem, SwitchesATabletOnAndOff)
{
    prefs->digitizer_device = slave;
    current_handler = &tool;
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("digitizer")));
    EXPECT_TRUE(item_active());
    EXPECT_NE(digitizer_fd, -1);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // Read with "%f,%f,A%*c%x" the line gives 1000 and 2000, skips the colon and gives button 1.
    // SetUp left the last button at 0, so this is a new press. The length 14 includes the newline.
    ASSERT_EQ(write(master, "1000,2000,A:1\n", 14), 14);
    ASSERT_TRUE(run_until([&] { return tool.presses == 1; }));
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("digitizer")));
    EXPECT_FALSE(item_active());
    EXPECT_EQ(digitizer_fd, -1);
    EXPECT_EQ(digitizer_watch, -1);
    EXPECT_EQ(current_handler, nullptr);
}

TEST_F(DigitizerItem, TheEndOfTheLineUnchecksTheItem)
{
    prefs->digitizer_device = slave;
    current_handler = &tool;
    gtk_menu_item_activate(GTK_MENU_ITEM(menu("digitizer")));
    ASSERT_TRUE(item_active());
    // Closing the master hangs up the terminal, which the program notices in its main loop, hence
    // the wait below. master becomes -1 so that TearDown does not close a descriptor number that
    // may be in use again.
    close(master);
    master = -1;
    ASSERT_TRUE(run_until([&] { return !item_active(); }));
    EXPECT_EQ(digitizer_fd, -1);
    EXPECT_EQ(digitizer_watch, -1);
    EXPECT_EQ(current_handler, &tool) << "the mouse keeps its tool";
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
}

TEST_F(DigitizerItem, FailuresLeaveTheItemUnchecked)
{
    struct failure {
        const char *device, *format, *message;
    };
    // A null device stands for the working pseudo-terminal, so there the format alone causes the
    // failure. "%s" reads no number for the button, and "%%f" matches a literal percent sign,
    // which leaves two conversions instead of three.
    const failure cases[] = {
        {"/nonexistent/ttyS9", "%f,%f,A%*c%x", "Error opening digitizer '/nonexistent/ttyS9'"},
        {"Disabled", "%f,%f,A%*c%x", "Error opening digitizer 'Disabled'"},
        {nullptr, "%f,%f,%s", "Invalid digitizer format string"},
        {nullptr, "%%f,%f,%x", "Invalid digitizer format string"},
    };
    for (const failure &c : cases) {
        prefs->digitizer_device = c.device ? c.device : slave;
        prefs->digitizer_format = c.format;
        gtk_menu_item_activate(GTK_MENU_ITEM(menu("digitizer")));
        EXPECT_EQ(user.last_message(), c.message);
        EXPECT_EQ(user.message_infos.back(), 0);
        // The item must return to unchecked: left checked, the next activation would switch off
        // instead of trying the next case.
        EXPECT_FALSE(item_active()) << c.message;
        EXPECT_EQ(digitizer_fd, -1);
        EXPECT_EQ(digitizer_watch, -1);
    }
}

}  // namespace
