// The scanner dialogs under Xvfb: Scan Image, the device combo, Preview, a
// drag over the preview, Scan handing the image to the vectorizer and the
// new parts replacing an empty current part, Close shutting the manager;
// with SANE's test backend end to end and with a stand-in manager for the
// images a real device gives rarely (24 bits, 16-bit previews).
#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas.h"
#include "command_test_support.h"
#include "fake_twain_manager.h"
#include "frame.h"
#include "interface.h"
#include "part.h"
#include "scan_vectorizer.h"
#include "scanner_dialog.h"
#include "scanner_selection.h"
#include "shell_globals.h"
#include "support.h"
#include "sane_test_support.h"
#include "twain_session.h"
#include "vectorizer.h"
#include "ui_test_support.h"

using namespace cmdtest;

namespace {

// ---- plain functions

TEST(ScanArea, InitialAreaAndDragging)
{
    // The first area keeps 4 units clear of the preview's edges: 160 x 120 gives (4, 4) to (160 -
    // 4, 120 - 4) = (156, 116).
    point3d area[2];
    initial_scan_area(area, 160, 120);
    EXPECT_EQ(area[0].x, 4);
    EXPECT_EQ(area[0].y, 4);
    EXPECT_EQ(area[1].x, 156);
    EXPECT_EQ(area[1].y, 116);

    // Each row holds the two corners before the drag, the point dragged to and the corners
    // expected after it. The nearer corner moves, is kept inside 0..160 by 0..120, and then x and
    // y are put in order separately. In the third row (62, 40) is nearer to (50, 50), so the
    // corners are (62, 40) and (60, 60), and exchanging only x gives (60, 40) and (62, 60).
    struct row {
        const char *what;
        point3d start0, start1, to;
        point3d first, second;
    } cases[] = {
        {"exactly between: the first corner moves", {4, 4}, {156, 116}, {80, 60}, {80, 60}, {156, 116}},
        {"near the second", {4, 4}, {156, 116}, {150, 100}, {4, 4}, {150, 100}},
        {"the first past the second: swapped", {50, 50}, {60, 60}, {62, 40}, {60, 40}, {62, 60}},
        {"the second past the first in x: swapped", {50, 50}, {60, 60}, {49, 75}, {49, 50}, {50, 75}},
        {"outside the preview: kept inside", {4, 4}, {156, 116}, {-30, -8}, {0, 0}, {156, 116}},
        {"beyond the far edge", {4, 4}, {156, 116}, {500, 500}, {4, 4}, {160, 120}},
    };
    for (const row &c : cases) {
        area[0] = c.start0;
        area[1] = c.start1;
        drag_scan_area(area, c.to, 160, 120);
        EXPECT_EQ(area[0].x, c.first.x) << c.what;
        EXPECT_EQ(area[0].y, c.first.y) << c.what;
        EXPECT_EQ(area[1].x, c.second.x) << c.what;
        EXPECT_EQ(area[1].y, c.second.y) << c.what;
    }
    // An empty message means the depth is accepted; any text is what the dialog shows instead of
    // vectorizing, as ScanErrorsLeaveTheModelAsItWas checks for 24 bits.
    EXPECT_EQ(scan_depth_message(8), "");
    EXPECT_EQ(scan_depth_message(24), "Must scan image on gray (8 bits).\nYou scanned using 24 bits.\n");
}

// ---- the stand-in vectorizer: a 100 x 50 mm rectangle per call

struct vectorizer_call {
    // The count tells whether the dialog got as far as vectorizing; the values below it are the
    // arguments of the latest call and keep these defaults while there was none.
    int calls = 0;
    int filter = -1, width = 0, rows = 0, bits = 0;
    double resolution = 0, filter_distance = 0;
    bool give_nothing = false;
};
vectorizer_call vectorized;

// Has the signature of the real vectorizer so that it can be put into scan_vectorizer. The
// returned list is static: it stays valid only until the next call, which first frees the arrays
// still in it.
col_list *fake_vectorize(int filter, int width, int rows, int bits, const unsigned char *image, double resolution,
                         double filter_distance)
{
    static col_list contours(0);
    while (contours.count > 0)
        delete static_cast<point3d_array *>(contours.removeNext(0));
    ++vectorized.calls;
    vectorized.filter = filter;
    vectorized.width = width;
    vectorized.rows = rows;
    vectorized.bits = bits;
    vectorized.resolution = resolution;
    vectorized.filter_distance = filter_distance;
    EXPECT_TRUE(image);
    if (vectorized.give_nothing)
        return &contours;
    // Five points for four corners, because the contour is closed by repeating the first point.
    point3d corners[5] = {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}, {0, 50, 0}, {0, 0, 0}};
    contours.append(new point3d_array(5, corners));
    return &contours;
}

// Gathers the part's lines in a temporary list only to count them; the count is read before the
// list is emptied.
int part_lines(VCAMPart *p)
{
    col_list lines;
    p->allLines(lines);
    int n = lines.count;
    lines.clear();
    return n;
}

class ScannerDialogs : public command_fixture {
protected:
    // The stand-in manager lives until the manager is closed after the test.
    faketwain::fake_manager stand_in;
    // One folder for the whole suite: made in SetUpTestSuite, read by SANE, and partly rewritten
    // by the grid picture test.
    static std::string folder;

    static void SetUpTestSuite()
    {
        // Without GTK nothing is built, so main_window can stay null; TearDown tests for that.
        if (!uitest::prepare_gtk())
            return;
        // Preferences and main window are globals, so they are made only if an earlier suite in
        // the same process has not done so already.
        if (!prefs)
            prefs = new VPrefs;
        if (!main_window) {
            main_window = create_Korvel();
            create_toolbars(main_window);
        }
        // GLib replaces the XXXXXX and returns a string the caller must free, or null on failure.
        char *made = g_dir_make_tmp("quendal-scan-XXXXXX", nullptr);
        folder = made ? made : "";
        g_free(made);
        // dll.conf names the backends SANE loads. With only "test" in it, scanners attached to the
        // machine can't show up in the device lists the tests compare.
        std::ofstream(folder + "/dll.conf") << "test\n";
        sanetest::keep_test_backend_mapped();
        // Two devices, so that the device combo has something to switch between.
        std::ofstream(folder + "/test.conf") << "number_of_devices 2\n";
        // Has to be set before the first test opens the manager, because SANE looks for its
        // configuration there when it starts.
        setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // A folder can only be removed when it is empty, so the two files go first.
        g_remove((folder + "/dll.conf").c_str());
        g_remove((folder + "/test.conf").c_str());
        g_rmdir(folder.c_str());
    }
    void SetUp() override
    {
        REQUIRE_GTK_DISPLAY();
        command_fixture::SetUp();
        // These are the settings most tests here expect; the native interface test switches the
        // first one on for itself.
        prefs->native_scanner_interface = false;
        prefs->scanner_auto_size = true;
        vectorized = vectorizer_call();
        scan_vectorizer = fake_vectorize;
        // The preview is a global that outlives a test. One left over would get a scan past the
        // "Must preview before scanning" check.
        delete[] preview_image;
        preview_image = nullptr;
        // Two equal corners at the origin stand for an area not yet set; the native interface test
        // relies on this.
        scan_area[0] = scan_area[1] = point3d(0, 0, 0);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp ended early, and then there are no windows or
        // manager to tidy up.
        if (!main_window)
            return;
        twain_close_manager();
        twain_load_manager = [] { return static_cast<DSMENTRYPROC>(DSM_Entry_default()); };
        if (scanner_dialog)
            gtk_widget_hide(scanner_dialog);
        if (scanner_selection_dialog)
            gtk_widget_hide(scanner_selection_dialog);
        flush();
        faketwain::fake = nullptr;
        command_fixture::TearDown();
    }
    static DSMENTRYPROC DSM_Entry_default();
    static void flush()
    {
        // gtk_main_iteration blocks when nothing is waiting, hence the check before each round.
        while (gtk_events_pending())
            gtk_main_iteration();
    }
    GtkWidget *sel(const char *name) { return lookup_widget(scanner_selection(), name); }
    // scanner_dialog is a plain global that the apply button brings up, so this is for use only
    // after that click.
    GtkWidget *scan(const char *name) { return lookup_widget(scanner_dialog, name); }
    void click(GtkWidget *button)
    {
        // A failed ASSERT leaves only this helper, not the calling test; the test goes on and
        // reports its own failures.
        ASSERT_TRUE(button);
        gtk_button_clicked(GTK_BUTTON(button));
        flush();
    }
    // Simulates the end of a drag: a release of button 1 at a position in pixels of the drawing
    // area, not in preview units.
    void release_at(double px, double py)
    {
        GtkWidget *area = scanner_view->drawing_area;
        GdkEvent *ev = gdk_event_new(GDK_BUTTON_RELEASE);
        // gdk_event_free drops a reference to the event's window, so one is taken here; without it
        // the drawing area's window would lose a reference it still needs.
        ev->button.window = GDK_WINDOW(g_object_ref(area->window));
        ev->button.x = px;
        ev->button.y = py;
        ev->button.button = 1;
        // Delivered directly rather than through the event queue, so scan_area can be read as soon
        // as release_at returns.
        gtk_widget_event(area, ev);
        gdk_event_free(ev);
    }
    // Installs the stand-in manager.
    void use_fake(faketwain::fake_manager &m)
    {
        // Only the address is stored, so the manager must outlive its use; the fixture's stand_in
        // does, as TearDown clears the pointer before the member is destroyed.
        faketwain::fake = &m;
        // Gives the sources ids 10 and 11 and the names "Maker Model A" and "Maker Model B"; with
        // its index in front, the second reads "1: Maker Model B" in the combo.
        for (int i = 0; i < 2; ++i) {
            m.source_ids[i].Id = 10 + i;
            std::snprintf(m.source_ids[i].ProductName, 34, "Model %c", 'A' + i);
            std::snprintf(m.source_ids[i].Manufacturer, 34, "Maker");
        }
        twain_load_manager = [] { return static_cast<DSMENTRYPROC>(faketwain::fake_entry); };
    }
};

std::string ScannerDialogs::folder;
// Fetched once at program start, before a test can replace the loader, so that TearDown has the
// original entry to go back to.
DSMENTRYPROC default_manager = twain_load_manager ? twain_load_manager() : nullptr;
// Lets TearDown, written inside the class, reach default_manager, which is defined only after the
// class.
DSMENTRYPROC ScannerDialogs::DSM_Entry_default()
{
    return default_manager;
}

// Follows one whole session with SANE's test backend and only the vectorizer replaced. The steps
// build on each other: without an open manager there is no device, without a preview no scan, and
// without a scan no new part.
TEST_F(ScannerDialogs, ScanImagePreviewDragScanAndClose)
{
    on_scan_image_activate(nullptr, nullptr);
    flush();
    ASSERT_EQ(twain_session.state, TWAIN_STATE_OPEN) << user.last_message();
    EXPECT_TRUE(gtk_widget_get_visible(scanner_selection()));
    EXPECT_FALSE(scanner_file_mode);
    EXPECT_TRUE(gtk_widget_get_visible(sel("scanner_combo")));
    EXPECT_FALSE(gtk_widget_get_visible(sel("filename_entry")));
    // The number before the colon is the source's index, the same text twain_source_at takes
    // below.
    EXPECT_EQ(scanner_device_entries(),
              (std::vector<std::string>{"0: Noname frontend-tester", "1: Noname frontend-tester"}));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(sel("scanner_combo_entry"))), "0: Noname frontend-tester");

    click(sel("apply_button"));
    ASSERT_TRUE(scanner_dialog);
    EXPECT_TRUE(gtk_widget_get_visible(scanner_dialog));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(sel("units1"))), "mm");

    // The device combo shows the chosen source's description.
    gtk_entry_set_text(GTK_ENTRY(sel("scanner_combo_entry")), "1: Noname frontend-tester");
    flush();
    EXPECT_EQ(twain_session.state, TWAIN_STATE_SOURCE_OPEN);
    EXPECT_EQ(twain_session.selected, twain_source_at("1"));
    gtk_entry_set_text(GTK_ENTRY(sel("scanner_combo_entry")), "0: Noname frontend-tester");
    flush();
    EXPECT_EQ(twain_session.selected, twain_source_at("0")) << "the newly chosen source, not the one still open";

    // Previewing opens the source, reads an image and closes the source again; the state checked
    // below is back at the open manager.
    click(scan("scanner_preview"));
    ASSERT_TRUE(preview_image) << user.last_message();
    EXPECT_EQ(preview_bytes_per_row, 160);
    EXPECT_EQ(preview_rows, 196);
    EXPECT_EQ(preview_bits, 8);
    // The margin of 4 again: 160 - 4 = 156 across and 196 - 4 = 192 down.
    EXPECT_EQ(scan_area[0].x, 4);
    EXPECT_EQ(scan_area[1].x, 156);
    EXPECT_EQ(scan_area[1].y, 192);
    EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);

    // Drag the second corner.
    GtkAllocation a = scanner_view->drawing_area->allocation;
    // A widget GTK has not laid out yet is 1 pixel wide, and a position worked out from that would
    // mean nothing.
    ASSERT_GT(a.width, 1);
    double px = a.width / 2.0 + 10, py = a.height / 2.0 + 10;
    point3d target = scanner_view->toWorld(px, py);
    release_at(px, py);
    // The release point is turned into preview units and then limited to the image, so the
    // expected value is limited the same way.
    EXPECT_NEAR(scan_area[1].x, std::min(std::max(target.x, 0.0), 160.0), 1e-9);
    EXPECT_NEAR(scan_area[1].y, std::min(std::max(target.y, 0.0), 196.0), 1e-9);
    EXPECT_EQ(scan_area[0].x, 4);
    // The chosen size in whole preview units, measured from the first corner, which stayed at 4.
    int wide = static_cast<int>(scan_area[1].x) - 4, high = static_cast<int>(scan_area[1].y) - 4;

    // Kept only to compare addresses later; the part may be gone after the scan and must not be
    // used then.
    VCAMPart *empty = current_part;
    ASSERT_EQ(part_lines(empty), 0);
    click(scan("scanner_scan_image"));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_EQ(vectorized.calls, 1);
    EXPECT_EQ(vectorized.bits, 8);
    EXPECT_EQ(vectorized.resolution, 200);
    // One preview unit is about four pixels at 200 dpi, so an area 80 units wide gives about 320
    // pixels. The tolerances leave room for rounding by the device.
    EXPECT_NEAR(vectorized.width, wide * 4, 12);
    EXPECT_NEAR(vectorized.rows, high * 4, 8);
    EXPECT_FALSE(gtk_widget_get_visible(scanner_dialog)) << "the scan dialog closes after a scan";
    // The empty current part was replaced by the new part.
    ASSERT_EQ(current_model->cam_parts.count, 1);
    ASSERT_TRUE(current_part);
    EXPECT_NE(current_part, empty);
    EXPECT_EQ(part_lines(current_part), 1);
    EXPECT_TRUE(current_model->modified);

    // Close shuts the manager; a second Scan Image opens it again.
    click(sel("okbutton3"));
    EXPECT_FALSE(gtk_widget_get_visible(scanner_selection()));
    EXPECT_EQ(twain_session.state, TWAIN_STATE_NOTHING);
    on_scan_image_activate(nullptr, nullptr);
    flush();
    EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
    EXPECT_EQ(twain_session.sources.size(), 2u);
    EXPECT_FALSE(gtk_widget_get_visible(scanner_dialog)) << "refilling the combo is no choice of the user's";
}

// The whole way with the program's own vectorizer: the test device's grid
// picture (black and white 10 mm squares) scanned at 200 dpi becomes parts
// whose outlines are squares of about 10 mm.
TEST_F(ScannerDialogs, GridPictureBecomesSquareParts)
{
    // Written before the manager is opened, because the backend takes its settings from the file
    // when it starts.
    std::ofstream(folder + "/test.conf") << "number_of_devices 2\ntest-picture \"Grid\"\n";
    scan_vectorizer = vectorize_image;
    on_scan_image_activate(nullptr, nullptr);
    flush();
    ASSERT_EQ(twain_session.state, TWAIN_STATE_OPEN) << user.last_message();
    click(sel("apply_button"));
    click(scan("scanner_preview"));
    ASSERT_TRUE(preview_image) << user.last_message();
    click(scan("scanner_scan_image"));
    // The folder is shared by the suite, so the plain configuration goes back once the scan is
    // done.
    std::ofstream(folder + "/test.conf") << "number_of_devices 2\n";
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_GE(current_model->cam_parts.count, 4);
    int squares = 0;
    // The list is a ring, so the walk is ended by the count and not by a null pointer.
    col_node *n = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next) {
        VCAMPart *p = static_cast<VCAMPart *>(n->data);
        if (!p->base_spart)
            continue;
        point3d low, high;
        p->base_spart->bounds(low, high);
        double w = high.x - low.x, h = high.y - low.y;
        // Both sides must be within 1 mm of 10: 9.4 x 10.7 counts as a square, 10 x 20 does not.
        // Cut-off squares at the border of the picture therefore don't count.
        if (std::fabs(w - 10) < 1 && std::fabs(h - 10) < 1)
            ++squares;
    }
    EXPECT_GE(squares, 4) << "of " << current_model->cam_parts.count << " parts";
}

TEST_F(ScannerDialogs, ScanErrorsLeaveTheModelAsItWas)
{
    faketwain::fake_manager &m = stand_in;
    use_fake(m);
    // A part with lines stays; a scan adds beside it.
    current_part->base_spart->lines.append(frametest::square(0, 0, 10));
    on_scan_image_activate(nullptr, nullptr);
    click(sel("apply_button"));
    click(scan("scanner_scan_image"));
    EXPECT_EQ(user.last_message(), "Error: Must preview before scanning !\n");

    // The image is 20 pixels wide, 10 rows high and 16 bits deep; info_bits is set to the same
    // depth so that the reported and the actual image agree.
    m.dib = faketwain::make_dib({20, 10, 16});
    m.info_bits = 16;
    click(scan("scanner_preview"));
    EXPECT_EQ(user.last_message(), "Error reading preview image !\n");
    EXPECT_FALSE(preview_image) << "a 16-bit preview is not kept";

    // This preview has to succeed, since the scans below would otherwise stop at the missing
    // preview again.
    m.dib = faketwain::make_dib({20, 10, 8});
    m.info_bits = 8;
    click(scan("scanner_preview"));
    ASSERT_TRUE(preview_image);
    EXPECT_EQ(preview_bytes_per_row, 20);

    m.dib = faketwain::make_dib({20, 10, 24});
    m.info_bits = 24;
    // Counting the messages shows that the wrong depth is reported once, not followed by a second
    // error.
    size_t messages = user.messages.size();
    click(scan("scanner_scan_image"));
    ASSERT_EQ(user.messages.size(), messages + 1);
    EXPECT_EQ(user.last_message(), "Must scan image on gray (8 bits).\nYou scanned using 24 bits.\n");
    // The depth is checked before the vectorizer is called.
    EXPECT_EQ(vectorized.calls, 0);

    m.dib = faketwain::make_dib({20, 10, 8});
    m.info_bits = 8;
    vectorized.give_nothing = true;
    click(scan("scanner_scan_image"));
    EXPECT_EQ(user.last_message(), "Error: Vectorized 0 lines !");
    EXPECT_EQ(current_model->cam_parts.count, 1);

    vectorized.give_nothing = false;
    // Unlike the empty part in ScanImagePreviewDragScanAndClose, this one has a line, so the scan
    // must add a second part and make that the current one.
    VCAMPart *kept = current_part;
    click(scan("scanner_scan_image"));
    EXPECT_EQ(current_model->cam_parts.count, 2) << "a part with lines is kept";
    EXPECT_NE(current_part, kept);
    EXPECT_EQ(vectorized.resolution, 200) << "the resolution the image came at";
}

// With the native interface the source's own window takes the place of preview and area, so the
// apply button alone leads to a finished scan.
TEST_F(ScannerDialogs, NativeInterfaceScansAtOnceOverTheWholeArea)
{
    faketwain::fake_manager &m = stand_in;
    use_fake(m);
    prefs->native_scanner_interface = true;
    on_scan_image_activate(nullptr, nullptr);
    ASSERT_EQ(twain_session.state, TWAIN_STATE_OPEN);
    EXPECT_TRUE(twain_session.show_source_interface);
    click(sel("apply_button"));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    EXPECT_EQ(vectorized.calls, 1) << "scanned without preview";
    EXPECT_FALSE(gtk_widget_get_visible(scanner_dialog));
    ASSERT_FALSE(m.layouts_set.empty());
    const TW_FRAME &f = m.layouts_set.back().Frame;
    // The sides of a TWAIN frame are fixed-point numbers and are converted first; four zero sides
    // add up to 0.
    EXPECT_EQ(fix32_to_double(f.Left) + fix32_to_double(f.Top) + fix32_to_double(f.Right) +
                  fix32_to_double(f.Bottom),
              0)
        << "the unset area, which the manager takes as the whole area";
    // Close keeps the manager open with the native interface.
    click(sel("okbutton3"));
    EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
}

TEST_F(ScannerDialogs, ScaleValuesGoToThePreferencesOnClose)
{
    faketwain::fake_manager &m = stand_in;
    use_fake(m);
    // Only the contrast slider is moved below; its value is to reach the preferences when the
    // dialog closes.
    prefs->scanner_brightness = 30;
    on_scan_image_activate(nullptr, nullptr);
    click(sel("apply_button"));
    ASSERT_TRUE(scanner_dialog);
    gtk_range_set_value(GTK_RANGE(scan("scanner_contrast_scale")), -40);
    click(scan("scanner_close"));
    EXPECT_FALSE(gtk_widget_get_visible(scanner_dialog));
    EXPECT_EQ(prefs->scanner_contrast, -40);
    // The combo reads brightness and contrast of the chosen source: the
    // stand-in has 250 and -500, shown as 25 and -50.
    gtk_widget_show(scanner_dialog);
    // Choosing another source replaces the slider values with that source's own, a tenth of what
    // it reports: 250 / 10 = 25.
    gtk_entry_set_text(GTK_ENTRY(sel("scanner_combo_entry")), "1: Maker Model B");
    flush();
    EXPECT_NEAR(gtk_range_get_value(GTK_RANGE(scan("scanner_brightness_scale"))), 25, 0.01);
    EXPECT_NEAR(gtk_range_get_value(GTK_RANGE(scan("scanner_contrast_scale"))), -50, 0.01);
}

}  // namespace
