// The scanner session against a stand-in source manager: resolution
// choice, bitmap copies, the acquisition with its wait and its messages,
// the scan area, and closing the manager.
#include <gtest/gtest.h>

#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

#include "fake_twain_manager.h"
#include "twain_memory.h"
#include "twain_session.h"

using namespace faketwain;

namespace {

// Five 8-bit pixels take 5 bytes, padded to a multiple of 4, so the stride is 8. The expected
// values follow 10 * stored row + column: 20 and 24 are columns 0 and 4 of stored row 2. The
// returned array belongs to the caller, who releases it with delete[].
TEST(TwainDib, EightBitBottomUpRowsAreReversedWithTheirStride)
{
    std::vector<unsigned char> block = make_dib({5, 3, 8});
    int stride = 0, rows = 0;
    unsigned char *image = twain_dib_rows(block.data(), block.size(), &stride, &rows);
    ASSERT_TRUE(image);
    EXPECT_EQ(stride, 8);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(image[0], 20) << "the first row is the last stored row";
    EXPECT_EQ(image[4], 24);
    EXPECT_EQ(image[2 * 8], 0) << "the third row is the first stored row";
    delete[] image;
}

// A negative height marks rows stored from the top down, and the reported row count is its
// absolute value. Offset 8 * 2 + 1 is row 2, column 1, so 21 appears only if the pixels are looked
// for right behind two palette entries, not behind a full palette of 256.
TEST(TwainDib, TopDownAndShortPaletteCopiesAsStored)
{
    std::vector<unsigned char> block = make_dib({5, -3, 8, 0, 2});
    int stride = 0, rows = 0;
    unsigned char *image = twain_dib_rows(block.data(), block.size(), &stride, &rows);
    ASSERT_TRUE(image);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(image[0], 0) << "a top-down bitmap keeps its order";
    EXPECT_EQ(image[8 * 2 + 1], 21) << "pixels start after the two palette entries";
    delete[] image;
}

TEST(TwainDib, UnusableBitmapsGiveNoImage)
{
    // One byte less leaves the last row incomplete. A colour count of 0 in an 8-bit bitmap stands
    // for 256 entries of 4 bytes, 1024 in all, so taking off 1000 bytes keeps the header whole but
    // cuts into the palette.
    struct row {
        const char *what;
        dib_spec spec;
        long cut;  // bytes taken off the end of the block
    } cases[] = {
        {"16 bits", {5, 3, 16}, 0},
        {"32 bits", {5, 3, 32}, 0},
        {"compressed", {5, 3, 8, 1}, 0},
        {"rows past the block", {5, 3, 8}, 1},
        {"palette past the block", {5, 1, 8, 0, 0}, 1000},
        {"no width", {0, 3, 8}, 0},
    };
    for (const row &c : cases) {
        std::vector<unsigned char> block = make_dib(c.spec);
        block.resize(block.size() - c.cut);
        // No real stride is -7, so finding it again afterwards shows that a refused bitmap leaves
        // the caller's stride untouched.
        int stride = -7, rows = 0;
        unsigned char *image = twain_dib_rows(block.data(), block.size(), &stride, &rows);
        EXPECT_FALSE(image) << c.what;
        EXPECT_EQ(stride, -7) << c.what;
        // Deleting a null pointer does nothing. The line matters when an expectation above fails,
        // because EXPECT lets the loop go on with an image that still has to be freed.
        delete[] image;
    }
    std::vector<unsigned char> header = make_dib({5, 3, 8});
    // BITMAPINFOHEADER is 40 bytes long, so this cut falls inside it and the block size has to be
    // compared with the header size before the fields can be used.
    header.resize(20);
    int stride = 0, rows = 0;
    EXPECT_FALSE(twain_dib_rows(header.data(), header.size(), &stride, &rows)) << "a block shorter than its header";
    // A header claiming an enormous width in a small block.
    std::vector<unsigned char> wide = make_dib({5, 3, 8});
    BITMAPINFOHEADER h;
    std::memcpy(&h, wide.data(), sizeof h);
    // At 8 bits per pixel this width needs about 17 thousand million bits. In 32-bit unsigned
    // arithmetic, width * 8 + 31 would wrap to 23 and give a stride of 0, which would seem to fit
    // the small block.
    h.biWidth = 0x7fffffff;
    std::memcpy(wide.data(), &h, sizeof h);
    EXPECT_FALSE(twain_dib_rows(wide.data(), wide.size(), &stride, &rows));
}

// Two pixels of 3 bytes make 6, padded to a stride of 8.
TEST(TwainDib, TwentyFourBitsAreCopied)
{
    std::vector<unsigned char> block = make_dib({2, 2, 24});
    int stride = 0, rows = 0;
    unsigned char *image = twain_dib_rows(block.data(), block.size(), &stride, &rows);
    ASSERT_TRUE(image);
    EXPECT_EQ(stride, 8);
    delete[] image;
}

TEST(TwainResolution, NearestAndCurrentByContainer)
{
    // The wanted values are 50 for preview and 200 for scan. In the second row 100 and 0 are both
    // 50 away from 50, and 100 and 300 both 100 away from 200, so 100 wins twice; its current
    // index 9 is past the three items, and the item at index 1, which is 0, is taken instead.
    // Steps count from the minimum: 75, 175, 275 makes 175 the nearest to 200, and 10 to 40 by 7
    // ends at 38. A current value outside the range is clamped (2000 to 1200, 10 to 60), but 30
    // stays although it is not on a step.
    struct row {
        const char *what;
        TW_UINT16 con;
        std::vector<unsigned char> block;
        double preview, scan, current;
    } cases[] = {
        {"enumeration", TWON_ENUMERATION, enumeration({75, 150, 300, 600}, 2), 75, 150, 300},
        {"equal distances: the first", TWON_ENUMERATION, enumeration({100, 0, 300}, 9, 1), 100, 100, 0},
        {"empty enumeration", TWON_ENUMERATION, enumeration({}), -1, -1, -1},
        {"range step 1", TWON_RANGE, range(50, 1200, 1, 100), 50, 200, 100},
        {"range step 100 from 75", TWON_RANGE, range(75, 1200, 100, 2000), 75, 175, 1200},
        {"range step 0 is continuous", TWON_RANGE, range(60, 1200, 0, 10), 60, 200, 60},
        {"negative step", TWON_RANGE, range(10, 120, -5, 30), 50, 120, 30},
        {"range below the wanted value", TWON_RANGE, range(10, 40, 7, 30), 38, 38, 30},
        {"one value", TWON_ONEVALUE, {}, 300, 300, 300},
        {"array", TWON_ARRAY, enumeration({75}), -1, -1, -1},
    };
    TW_ONEVALUE one{TWTY_FIX32, item_of_fix32(double_to_fix32(300))};
    // Index 8 is the "one value" row, whose block stays empty in the table and is filled here from
    // the raw structure. A row inserted above it shifts this index.
    cases[8].block.resize(sizeof one);
    std::memcpy(cases[8].block.data(), &one, sizeof one);
    for (const row &c : cases) {
        EXPECT_DOUBLE_EQ(twain_container_nearest(c.con, c.block.data(), c.block.size(), 50), c.preview) << c.what;
        EXPECT_DOUBLE_EQ(twain_container_nearest(c.con, c.block.data(), c.block.size(), 200), c.scan) << c.what;
        EXPECT_DOUBLE_EQ(twain_container_current(c.con, c.block.data(), c.block.size()), c.current) << c.what;
    }
    // An enumeration claiming more items than its block holds.
    std::vector<unsigned char> lying = enumeration({75, 150});
    // The count has to be checked against the block size. The answer is -1 for the whole
    // container, not a choice among the two items that are really there.
    TW_UINT32 many = 1000000;
    std::memcpy(lying.data() + offsetof(TW_ENUMERATION, NumItems), &many, 4);
    EXPECT_EQ(twain_container_nearest(TWON_ENUMERATION, lying.data(), lying.size(), 50), -1);
    EXPECT_EQ(twain_container_current(TWON_ENUMERATION, lying.data(), lying.size()), -1);
}

TEST(TwainFix32, RoundTripAndNegativeValues)
{
    EXPECT_DOUBLE_EQ(fix32_to_double(double_to_fix32(150)), 150);
    EXPECT_DOUBLE_EQ(fix32_to_double(double_to_fix32(0.5)), 0.5);
    // Adding 0.5 before truncating gives -65535999. Its upper half, rounded down, is -1000 and the
    // remainder is 1, so the value reads back as -1000 + 1/65536. The same effect turns -0.25 into
    // -16383/65536, which is why that check allows a tolerance.
    TW_FIX32 f = double_to_fix32(-1000);  // v = -65535999.5 truncated toward zero
    EXPECT_EQ(f.Whole, -1000);
    EXPECT_EQ(f.Frac, 1);
    EXPECT_NEAR(fix32_to_double(double_to_fix32(-0.25)), -0.25, 1e-4);
}

// What the image callback last received. The image pointer is only noted, not owned: it equals the
// one twain_acquire returns and dangles once the test deletes that image.
struct callback_record {
    int calls = 0;
    unsigned char *image = nullptr;
    int bytes_per_row = 0, rows = 0, bits = 0, received = 0;
};
// Global because record_image has no parameter through which a test could pass its own record.
callback_record seen;

void record_image(unsigned char *image, int bytes_per_row, int rows, int bits, int received)
{
    ++seen.calls;
    seen.image = image;
    seen.bytes_per_row = bytes_per_row;
    seen.rows = rows;
    seen.bits = bits;
    seen.received = received;
}

// Only the address is used, as a main window that is not null.
int dummy_window;

// Connects the session's global state and its replaceable hooks to a fake manager that lives as
// long as one test. Since googletest builds a new fixture for each test, switches set on the
// manager do not carry over, but within a test they last through its loops.
class TwainSession : public ::testing::Test {
protected:
    fake_manager manager;
    long blocks_before = 0;

    // The hooks are assigned again before each test, so a test may replace them without restoring
    // them.
    void SetUp() override
    {
        fake = &manager;
        seen = callback_record();
        twain_session = twain_session_record();
        twain_load_manager = [] { return static_cast<DSMENTRYPROC>(fake_entry); };
        twain_unload_manager = [] {};
        twain_main_window = []() -> void * { return &dummy_window; };
        for (int i = 0; i < 2; ++i) {
            manager.source_ids[i].Id = 10 + i;
            std::snprintf(manager.source_ids[i].ProductName, 34, "Model %c", 'A' + i);
            std::snprintf(manager.source_ids[i].ProductFamily, 34, "flatbed");
            std::snprintf(manager.source_ids[i].Manufacturer, 34, "Maker");
        }
        // Taken before the test body runs, so TearDown compares against the blocks that existed
        // beforehand and not against zero.
        blocks_before = twain_global_block_count();
    }
    void TearDown() override
    {
        // Closing comes first because it releases what the session still holds, and the counts
        // below are meaningful only then. The fake pointer has to stay valid until the close is
        // done. Tests that already closed the manager pass through here again.
        twain_close_manager();
        EXPECT_EQ(twain_global_lock_count(), 0) << "every lock is matched by an unlock";
        EXPECT_EQ(twain_global_block_count(), blocks_before) << "every block is freed";
        // Handles the pending main loop events without blocking, so none are left for the next
        // test.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
        fake = nullptr;
    }
    // Acquires from the first source and compares the callback, the return value and the output
    // arguments with each other. It expects exactly one callback, so a test that calls it again
    // must reset the record first. The caller deletes the image.
    unsigned char *acquire(bool preview, int l = 0, int t = 0, int r = 0, int b = 0, bool auto_size = false)
    {
        int bpr = -1, rows = -1, bits = -1;
        unsigned char *image = twain_acquire("0", preview, &bpr, &rows, &bits, record_image, l, t, r, b, auto_size);
        EXPECT_EQ(seen.calls, 1) << "the image callback is called once";
        EXPECT_EQ(seen.image, image);
        if (image) {
            EXPECT_EQ(bpr, twain_session.bytes_per_row);
            EXPECT_EQ(rows, twain_session.rows);
            EXPECT_EQ(bits, twain_session.bits_per_pixel);
        }
        return image;
    }
};

TEST_F(TwainSession, InitListsTheSourcesAndIndexesByText)
{
    ASSERT_TRUE(twain_init(false));
    EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
    EXPECT_EQ(twain_session.application.Id, 1u);
    EXPECT_STREQ(twain_session.application.ProductName, "Korvel");
    EXPECT_EQ(twain_session.sources.size(), 2u);
    EXPECT_STREQ(twain_source_info("1"), "Model B flatbed Maker");
    EXPECT_STREQ(twain_source_info("---"), "Model A flatbed Maker") << "a text that is no number reads as 0";
    EXPECT_STREQ(twain_source_info("2"), "Scanner Info not found!");
    // The largest unsigned value is odd, so its remainder by two sources is 1. With signed
    // arithmetic -1 % 2 would be -1, which is no index.
    EXPECT_EQ(twain_source_at("-1"), twain_source_at("1")) << "negative: modulo the count, unsigned";
    // A second init while open reads the list again and frees the old one.
    ASSERT_TRUE(twain_init(true));
    EXPECT_EQ(twain_session.sources.size(), 2u);
    EXPECT_TRUE(twain_session.show_source_interface);
}

TEST_F(TwainSession, InitWithoutWindowOrManagerFails)
{
    twain_main_window = []() -> void * { return nullptr; };
    EXPECT_FALSE(twain_init(false));
    // The states are ordered, so the comparison covers every stage before an open manager. Without
    // a window the loader hook still works, whereas below the loader itself fails and the state
    // must be exactly TWAIN_STATE_NOTHING.
    EXPECT_LT(twain_session.state, TWAIN_STATE_OPEN);
    twain_close_manager();
    // The window is put back so that the next failure can only come from the loader.
    twain_main_window = []() -> void * { return &dummy_window; };
    twain_load_manager = []() -> DSMENTRYPROC { return nullptr; };
    EXPECT_FALSE(twain_init(false));
    EXPECT_EQ(twain_session.state, TWAIN_STATE_NOTHING);
}

TEST_F(TwainSession, ResolutionsForPreviewAndScan)
{
    struct row {
        const char *what;
        TW_UINT16 con;
        double step;
        double preview, scan;
    } cases[] = {
        {"enumeration 75 150 300 600", TWON_ENUMERATION, 1, 75, 150},
        {"range 50..1200 step 1", TWON_RANGE, 1, 50, 200},
        {"range step 0", TWON_RANGE, 0, 50, 200},
    };
    // Every pass goes through the full order of init, open, negotiate and close, so each container
    // is read from a newly opened source.
    for (const row &c : cases) {
        manager.res_con = c.con;
        manager.res_step = c.step;
        ASSERT_TRUE(twain_init(false));
        ASSERT_TRUE(twain_open_source("0"));
        EXPECT_EQ(twain_session.state, TWAIN_STATE_SOURCE_OPEN);
        EXPECT_EQ(twain_nearest_resolution(50), c.preview) << c.what;
        EXPECT_EQ(twain_nearest_resolution(200), c.scan) << c.what;
        ASSERT_TRUE(twain_set_fix32(ICAP_XRESOLUTION, c.scan));
        EXPECT_EQ(twain_current_resolution(), c.scan) << c.what;
        ASSERT_TRUE(twain_close_manager());
        EXPECT_EQ(twain_session.state, TWAIN_STATE_NOTHING);
    }
}

TEST_F(TwainSession, SetupStopsAtTheFirstRefusal)
{
    ASSERT_TRUE(twain_init(false));
    // Only init comes before this call, so setup opens the source itself. The brightness of 0.25
    // reaches the source as 250, a scale of 1000.
    EXPECT_TRUE(twain_setup_source("0", 0.25, -0.5));
    double b = 0;
    ASSERT_TRUE(twain_get_fix32(ICAP_BRIGHTNESS, &b));
    EXPECT_EQ(b, 250);
    manager.accept_brightness = false;
    int status_before = manager.status_calls;
    EXPECT_FALSE(twain_setup_source("0", 0, 0));
    EXPECT_GT(manager.status_calls, status_before) << "a refusal fetches the condition code";
    EXPECT_EQ(twain_session.status.ConditionCode, TWCC_BUMMER);
}

TEST_F(TwainSession, AcquireCopiesTheTransferAndEndsInStateThree)
{
    // The rows vary how the ready message arrives, which return code counts as enabled and whose
    // memory functions are used. The resulting image and final state must be the same for all
    // four.
    struct row {
        const char *what;
        bool callback;
        TW_UINT16 enable_rc;
        bool entry_points;
    } cases[] = {
        {"with callback", true, TWRC_SUCCESS, true},
        {"through MSG_PROCESSEVENT", false, TWRC_SUCCESS, true},
        {"TWRC_CHECKSTATUS is enabled", true, TWRC_CHECKSTATUS, true},
        {"platform memory functions", false, TWRC_SUCCESS, false},
    };
    for (const row &c : cases) {
        SCOPED_TRACE(c.what);
        manager.accept_callback = c.callback;
        manager.enable_rc = c.enable_rc;
        manager.give_entry_points = c.entry_points;
        seen = callback_record();
        ASSERT_TRUE(twain_init(false));
        EXPECT_EQ(twain_session.entry_points.DSM_MemAllocate != nullptr, c.entry_points);
        unsigned char *image = acquire(false, 4, 4, 100, 80);
        ASSERT_TRUE(image);
        EXPECT_EQ(twain_session.bytes_per_row, 8);
        EXPECT_EQ(twain_session.rows, 3);
        EXPECT_EQ(twain_session.bits_per_pixel, 8);
        EXPECT_EQ(image[0], 20);
        EXPECT_EQ(seen.received, 3);
        EXPECT_EQ(twain_session.state, TWAIN_STATE_OPEN);
        EXPECT_EQ(manager.open_sources, 0);
        EXPECT_FALSE(twain_session.selected);
        delete[] image;
        ASSERT_TRUE(twain_close_manager());
    }
}

TEST_F(TwainSession, AcquireWithoutImage)
{
    struct row {
        const char *what;
        TW_UINT16 message;
        TW_UINT16 enable_rc;
        std::vector<unsigned char> dib;
        int state_after;
    } cases[] = {
        {"the user closed the source", MSG_CLOSEDSREQ, TWRC_SUCCESS, make_dib({5, 3, 8}), TWAIN_STATE_OPEN},
        {"16-bit bitmap", MSG_XFERREADY, TWRC_SUCCESS, make_dib({5, 3, 16}), TWAIN_STATE_OPEN},
        {"compressed bitmap", MSG_XFERREADY, TWRC_SUCCESS, make_dib({5, 3, 8, 1}), TWAIN_STATE_OPEN},
        {"enable refused", MSG_XFERREADY, TWRC_FAILURE, make_dib({5, 3, 8}), TWAIN_STATE_SOURCE_OPEN},
    };
    for (row &c : cases) {
        SCOPED_TRACE(c.what);
        manager.message = c.message;
        manager.enable_rc = c.enable_rc;
        manager.dib = c.dib;
        seen = callback_record();
        ASSERT_TRUE(twain_init(false));
        int bpr = -1, rows = -1, bits = -1;
        // Called directly because the acquire helper insists on a callback, which this test does
        // not demand when enabling is refused.
        unsigned char *image = twain_acquire("0", false, &bpr, &rows, &bits, record_image, 0, 0, 10, 10, true);
        EXPECT_FALSE(image);
        // An unusable bitmap still ends the transfer normally and closes the source. A refused
        // enable leaves the source open, so closing the manager has to close it too.
        EXPECT_EQ(twain_session.state, c.state_after);
        if (c.enable_rc == TWRC_SUCCESS) {
            EXPECT_EQ(seen.calls, 1);
            EXPECT_FALSE(seen.image) << "the callback receives no image";
        }
        ASSERT_TRUE(twain_close_manager());
        EXPECT_EQ(manager.open_sources, 0) << "an open source closes with the manager";
    }
}

TEST_F(TwainSession, ScanAreaUsesThePreviewResolutionAndTheUnit)
{
    manager.res_con = TWON_ENUMERATION;
    ASSERT_TRUE(twain_init(false));
    // An auto-size preview leaves the area to the source and the stored
    // preview resolution as it was.
    delete[] acquire(true, 0, 0, 100, 100, true);
    EXPECT_TRUE(manager.layouts_set.empty());
    EXPECT_EQ(twain_session.preview_resolution, 50);
    seen = callback_record();
    delete[] acquire(false, 25, 50, 100, 150);
    ASSERT_EQ(manager.layouts_set.size(), 1u);
    // The area is given in preview pixels and sent in inches: 25 / 50 is 0.5 and 150 / 50 is 3.
    // The layouts accumulate over the test, one for each acquisition without auto-size.
    EXPECT_DOUBLE_EQ(fix32_to_double(manager.layouts_set[0].Frame.Left), 0.5);
    EXPECT_DOUBLE_EQ(fix32_to_double(manager.layouts_set[0].Frame.Bottom), 3);
    // A preview without auto-size takes the resolution it got (75) for
    // its area and the later scan's.
    seen = callback_record();
    delete[] acquire(true, 0, 0, 150, 75, false);
    EXPECT_EQ(twain_session.preview_resolution, 75);
    EXPECT_DOUBLE_EQ(fix32_to_double(manager.layouts_set[1].Frame.Right), 2);
    manager.units = TWUN_CENTIMETERS;
    seen = callback_record();
    delete[] acquire(false, 0, 0, 150, 75);
    // 150 pixels at the preview's 75 are 2 inches, or 5.08 cm, which 1/65536 steps cannot hold
    // exactly. The scan's own 150 would have given half of that.
    EXPECT_NEAR(fix32_to_double(manager.layouts_set[2].Frame.Right), 5.08, 1e-4);
    EXPECT_EQ(twain_session.image_resolution, 150) << "the scan's own resolution";
}

TEST_F(TwainSession, CallbackAcceptsOnlyTheSelectedSource)
{
    ASSERT_TRUE(twain_init(false));
    ASSERT_TRUE(twain_open_source("1"));
    TW_IDENTITY other = manager.source_ids[0];
    EXPECT_EQ(twain_callback(&other, nullptr, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_FAILURE);
    EXPECT_EQ(twain_callback(nullptr, nullptr, DG_CONTROL, DAT_NULL, MSG_XFERREADY, nullptr), TWRC_FAILURE);
    // A local copy of the identity is accepted, so the source is matched by content and not by
    // address. The next call shows that the right source is not enough when the message is not one
    // the callback takes.
    TW_IDENTITY mine = manager.source_ids[1];
    EXPECT_EQ(twain_callback(&mine, nullptr, DG_CONTROL, DAT_NULL, 0x0104, nullptr), TWRC_FAILURE);
    EXPECT_EQ(twain_callback(&mine, nullptr, DG_CONTROL, DAT_NULL, MSG_CLOSEDSOK, nullptr), TWRC_SUCCESS);
    EXPECT_EQ(twain_session.last_message, MSG_CLOSEDSOK);
}

}  // namespace
