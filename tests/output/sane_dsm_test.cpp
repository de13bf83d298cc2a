// The scanner session over the source manager on SANE, with SANE's `test`
// backend and a private configuration folder whose dll.conf lists only
// `test`: the devices, resolutions, the transferred grey images in both
// reading modes, the scan area, Stop, device errors and closing.
#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "sane_dsm.h"
#include "twain_memory.h"
#include "sane_test_support.h"
#include "twain_session.h"

namespace {

// Only its address matters: it stands in for the main window that the session asks for.
int dummy_window;

struct sane_config {
    std::map<std::string, std::string> test_conf;
};

// Each test writes the backend settings, opens the manager, scans and closes. New settings take
// effect only at the next opening, so tests that loop over settings close the manager at the end
// of each round.
class SaneSession : public ::testing::Test {
protected:
    // One folder for the process: SANE reads the folder's name once.
    static std::string folder;

    static void SetUpTestSuite()
    {
        char *made = g_dir_make_tmp("quendal-sane-XXXXXX", nullptr);
        ASSERT_TRUE(made);
        folder = made;
        g_free(made);
        // The temporary stream is closed at the end of the statement, so the list is on disk
        // before SANE can look for it. With `test` alone in it, scanners attached to the machine
        // do not show up among the sources.
        std::ofstream(folder + "/dll.conf") << "test\n";
        sanetest::keep_test_backend_mapped();
        setenv("SANE_CONFIG_DIR", folder.c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        // The files go first, since only an empty folder can be removed.
        g_remove((folder + "/dll.conf").c_str());
        g_remove((folder + "/test.conf").c_str());
        g_rmdir(folder.c_str());
    }
    void SetUp() override
    {
        // Replaces whatever settings the previous test left in the shared folder.
        configure({});
        twain_session = twain_session_record();
        twain_main_window = []() -> void * { return &dummy_window; };
    }
    void TearDown() override
    {
        // Closing comes before the lock count, which must be back at zero once the session has let
        // go of its memory. The loop then runs the callbacks already due without blocking, so they
        // do not fire in the next test.
        twain_close_manager();
        EXPECT_EQ(twain_global_lock_count(), 0);
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }
    // The test backend's settings (read when the manager opens).
    void configure(const std::map<std::string, std::string> &settings)
    {
        // Opening truncates the file, so a call replaces all earlier settings instead of adding to
        // them. Each pair becomes one line, such as `mode Color`; a value with blanks has to bring
        // its own quotes, as "Solid white" does.
        std::ofstream conf(folder + "/test.conf");
        conf << "number_of_devices 2\n";
        for (const auto &s : settings)
            conf << s.first << " " << s.second << "\n";
    }
    // The settings that select the reading mode: two options together for non-blocking reads, none
    // for the reader thread. Callers add their own settings to the returned map.
    static std::map<std::string, std::string> read_mode(bool non_blocking)
    {
        if (non_blocking)
            return {{"non-blocking", "true"}, {"select-fd", "true"}};
        return {};
    }
    // Scans from the first device. Corners left at 0 mean no chosen area, and the caller frees the
    // returned image with delete[].
    unsigned char *acquire(bool preview, int *bpr, int *rows, int *bits, int l = 0, int t = 0, int r = 0, int b = 0,
                           bool auto_size = true)
    {
        return twain_acquire("0", preview, bpr, rows, bits, nullptr, l, t, r, b, auto_size);
    }
};

std::string SaneSession::folder;

TEST_F(SaneSession, DevicesResolutionsAndRefusedCapabilities)
{
    ASSERT_TRUE(twain_init(false));
    ASSERT_EQ(twain_session.sources.size(), 2u) << "test:0 and test:1";
    TW_IDENTITY *first = twain_source_at("0");
    EXPECT_STREQ(first->Manufacturer, "Noname");
    EXPECT_STREQ(first->ProductName, "frontend-tester");
    EXPECT_STREQ(first->ProductFamily, "virtual device");
    // Both devices report the same names, so the Id is what tells them apart.
    EXPECT_NE(twain_source_at("0")->Id, twain_source_at("1")->Id);
    EXPECT_STREQ(twain_source_info("1"), "frontend-tester virtual device Noname");

    // Setup reports failure over the missing brightness yet leaves the source open, which the
    // capability calls below depend on.
    EXPECT_FALSE(twain_setup_source("1", 0, 0)) << "the test device has no brightness";
    EXPECT_EQ(twain_session.status.ConditionCode, TWCC_CAPUNSUPPORTED);
    EXPECT_EQ(twain_session.state, TWAIN_STATE_SOURCE_OPEN);
    EXPECT_EQ(twain_nearest_resolution(50), 50) << "range 1..1200 step 1";
    EXPECT_EQ(twain_nearest_resolution(200), 200);
    EXPECT_EQ(twain_nearest_resolution(5000), 1200);
    EXPECT_TRUE(twain_set_fix32(ICAP_XRESOLUTION, 300));
    EXPECT_TRUE(twain_set_fix32(ICAP_YRESOLUTION, 300));
    EXPECT_EQ(twain_current_resolution(), 300);
    // 300 was accepted above because it equals the horizontal value; 150 would make the two
    // directions differ.
    EXPECT_FALSE(twain_set_fix32(ICAP_YRESOLUTION, 150)) << "one resolution for both directions";
    EXPECT_FALSE(twain_set_one_value(ICAP_UNITS, TWUN_CENTIMETERS));
    EXPECT_FALSE(twain_set_one_value(ICAP_BITDEPTH, 16));
    EXPECT_FALSE(twain_set_one_value(ICAP_PIXELTYPE, TWPT_RGB));
    EXPECT_TRUE(twain_set_one_value(ICAP_PIXELTYPE, TWPT_GRAY));
    double v = 0;
    EXPECT_FALSE(twain_get_fix32(ICAP_CONTRAST, &v));

    // Close shuts the manager; a second opening starts again.
    EXPECT_TRUE(twain_close_manager());
    EXPECT_EQ(twain_session.state, TWAIN_STATE_NOTHING);
    EXPECT_TRUE(twain_session.sources.empty());
    ASSERT_TRUE(twain_init(false));
    EXPECT_EQ(twain_session.sources.size(), 2u);
}

TEST_F(SaneSession, PreviewOfTheDefaultAreaAndTheGridInBothReadingModes)
{
    for (bool non_blocking : {false, true}) {
        SCOPED_TRACE(non_blocking ? "non-blocking" : "reader thread");
        std::map<std::string, std::string> conf = read_mode(non_blocking);
        conf["test-picture"] = "\"Grid\"";
        configure(conf);
        ASSERT_TRUE(twain_init(false));
        // The result is not checked: setup returns false when brightness is missing, as the first
        // test shows.
        twain_setup_source("0", 0, 0);
        int bpr = 0, rows = 0, bits = 0;
        unsigned char *image = acquire(true, &bpr, &rows, &bits);
        ASSERT_TRUE(image);
        // Proves that the configured mode was really used; otherwise both rounds could pass
        // through the same reading path.
        EXPECT_EQ(sane_dsm_last_read_mode(), non_blocking ? 1 : 2);
        EXPECT_EQ(bits, 8);
        // 100 mm is 196.85 pixels at 50 dpi and 80 mm is 157.48, both cut to whole pixels. The 157
        // bytes of a row are then padded to 160, the next multiple of 4.
        EXPECT_EQ(rows, 196) << "100 mm at 50 dpi";
        EXPECT_EQ(bpr, 160) << "157 pixels (80 mm at 50 dpi) in rows of whole words";
        EXPECT_EQ(twain_session.image_resolution, 50);
        std::set<int> levels;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < 157; ++x)
                levels.insert(image[y * bpr + x]);
        EXPECT_EQ(levels, (std::set<int>{0, 255}));
        for (int x = 157; x < bpr; ++x)
            EXPECT_EQ(image[5 * bpr + x], 255) << "row padding reads as white";
        // Squares of 10 mm: runs of 19 or 20 pixels along a row and a column.
        std::vector<int> runs;
        // A run is stored only where the level changes, so the last one, cut by the right edge, is
        // not counted. A square is 19.7 pixels wide, so 157 pixels hold eight squares and give
        // seven runs.
        int start = 0;
        for (int x = 1; x < 157; ++x)
            if (image[5 * bpr + x] != image[5 * bpr + x - 1])
                runs.push_back(x - start), start = x;
        ASSERT_EQ(runs.size(), 7u);
        for (int run : runs)
            EXPECT_TRUE(run == 19 || run == 20) << run;
        // Row 5 lies in the first row of squares and row 25 in the second, since the border is
        // near 19.7.
        EXPECT_NE(image[5 * bpr + 5], image[25 * bpr + 5]) << "the next row of squares alternates";
        delete[] image;
        EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
        ASSERT_TRUE(twain_close_manager());
    }
}

TEST_F(SaneSession, ADraggedAreaScansAtTheSizeAreaAndResolutionGive)
{
    ASSERT_TRUE(twain_init(false));
    int bpr = 0, rows = 0, bits = 0;
    // Only the size of the preview matters here, so the image is freed at once.
    delete[] acquire(true, &bpr, &rows, &bits);
    ASSERT_EQ(rows, 196);
    // Area in preview pixels (50 dpi); the device takes whole millimetres.
    unsigned char *image = acquire(false, &bpr, &rows, &bits, 4, 4, 100, 150, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(twain_session.image_resolution, 200);
    // From 50 to 200 dpi is a factor of 4, so the area of 96 x 146 preview pixels becomes about
    // 384 x 584. One millimetre is 7.9 pixels at 200 dpi, hence the tolerance of 8 for rounding;
    // the 3 more allow for row padding.
    EXPECT_NEAR(bpr, 96 * 4, 8 + 3);
    EXPECT_NEAR(rows, 146 * 4, 8);
    delete[] image;
    // With the area left unset (all corners 0) the whole device area is scanned.
    image = acquire(false, &bpr, &rows, &bits, 0, 0, 0, 0, true);
    ASSERT_TRUE(image);
    EXPECT_EQ(rows, 1574) << "200 mm at 200 dpi";
    delete[] image;
}

TEST_F(SaneSession, ColourAndSixteenBitDevicesComeAsEightBitGrey)
{
    struct row {
        const char *what;
        std::map<std::string, std::string> conf;
    } cases[] = {
        {"colour", {{"mode", "Color"}, {"test-picture", "\"Solid white\""}}},
        {"16 bits", {{"depth", "16"}, {"test-picture", "\"Solid white\""}}},
        {"three-pass colour", {{"mode", "Color"}, {"three-pass", "true"}, {"test-picture", "\"Solid white\""}}},
    };
    for (const row &c : cases) {
        SCOPED_TRACE(c.what);
        configure(c.conf);
        ASSERT_TRUE(twain_init(false));
        int bpr = 0, rows = 0, bits = 0;
        unsigned char *image = acquire(true, &bpr, &rows, &bits);
        ASSERT_TRUE(image);
        EXPECT_EQ(bits, 8);
        EXPECT_EQ(rows, 196);
        EXPECT_EQ(image[0], 255);
        EXPECT_EQ(image[rows * bpr - 1], 255);
        delete[] image;
        ASSERT_TRUE(twain_close_manager());
    }
}

bool stop_pressed = false;

// Plays the user pressing Stop. It runs from the GLib main loop, so it can fire during a scan only
// if the wait for the image keeps that loop turning. Returning FALSE makes the timer fire once.
gboolean press_stop(gpointer)
{
    stop_pressed = true;
    twain_reset_transfers();
    return FALSE;
}

TEST_F(SaneSession, StopEndsARunningScanCleanly)
{
    for (bool non_blocking : {false, true}) {
        SCOPED_TRACE(non_blocking ? "non-blocking" : "reader thread");
        std::map<std::string, std::string> conf = read_mode(non_blocking);
        // Small reads with a delay before each stretch the scan well past the 150 ms after which
        // Stop comes.
        conf["read-limit"] = "true";
        conf["read-limit-size"] = "256";
        conf["read-delay"] = "true";
        conf["read-delay-duration"] = "20000";
        configure(conf);
        ASSERT_TRUE(twain_init(false));
        // The flag is global and still true from the first round.
        stop_pressed = false;
        g_timeout_add(150, press_stop, nullptr);
        int bpr = 0, rows = 0, bits = 0;
        unsigned char *image = acquire(false, &bpr, &rows, &bits, 0, 0, 0, 0, true);
        EXPECT_TRUE(stop_pressed) << "the scan was still running when Stop came";
        EXPECT_FALSE(image);
        // A stopped scan gives no image and ends with the close request; the source is closed
        // again while the manager stays open.
        EXPECT_EQ(twain_session.last_message, MSG_CLOSEDSREQ);
        EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
        ASSERT_TRUE(twain_close_manager());
    }
}

TEST_F(SaneSession, ADeviceErrorEndsTheWaitWithoutImage)
{
    for (bool non_blocking : {false, true}) {
        SCOPED_TRACE(non_blocking ? "non-blocking" : "reader thread");
        std::map<std::string, std::string> conf = read_mode(non_blocking);
        // The backend now reports this status for its reads, so the wait has to end through the
        // error path. The outcome must match that of Stop: no image, a close request and an open
        // manager.
        conf["read-status-code"] = "\"SANE_STATUS_IO_ERROR\"";
        configure(conf);
        ASSERT_TRUE(twain_init(false));
        int bpr = 0, rows = 0, bits = 0;
        EXPECT_FALSE(acquire(true, &bpr, &rows, &bits));
        EXPECT_EQ(twain_session.last_message, MSG_CLOSEDSREQ);
        EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
        ASSERT_TRUE(twain_close_manager());
    }
}

}  // namespace
