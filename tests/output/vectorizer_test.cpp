// The image vectorizer without a display: its steps on plain buffers, the
// whole pipeline on images made here, the PGM reader (plain and gzip, and
// the files it refuses) and the image-file command's results.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>

#include "cam_model.h"
#include "cam_part.h"
#include "command_test_support.h"
#include "image_file.h"
#include "platform.h"
#include "prefs.h"
#include "shell.h"
#include "vectorizer.h"
#include "vectorizer_test_support.h"

using namespace vectest;

namespace {

const double kPx100 = 25.4 / 100;  // one source pixel at 100 dpi, in mm

// ru_maxrss is the peak resident size, in kilobytes on Linux. It does not fall again, so the
// difference of two calls shows how far the code between them pushed the process above its earlier
// peak.
long peak_kb()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The log written while it lives.
class captured_log {
public:
    // saved_ is declared first and takes the old log_file before the body installs the temporary
    // one. Objects that overlap must end in reverse order, as nested scopes do, or a closed file
    // would stay installed.
    captured_log() : saved_(log_file), file_(std::tmpfile()) { log_file = file_; }
    ~captured_log()
    {
        log_file = saved_;
        std::fclose(file_);
    }
    // The flush comes first because log text may still sit in the stream's buffer. Reading up to
    // the end leaves the position there, so later log lines are appended and text() can be called
    // again.
    std::string text()
    {
        std::fflush(file_);
        std::string out;
        std::rewind(file_);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    FILE *saved_;
    FILE *file_;
};

class Vectorizer : public cmdtest::command_fixture {
protected:
    std::string dir;
    // Real length, real width, measured length and measured width, in the same order in SetUp and
    // TearDown. prefs outlives the single test, so changed values must be put back.
    double saved[4] = {};
    double saved_fd = 0;

    void SetUp() override
    {
        command_fixture::SetUp();
        saved[0] = prefs->scanner_real_length;
        saved[1] = prefs->scanner_real_width;
        saved[2] = prefs->scanner_measured_length;
        saved[3] = prefs->scanner_measured_width;
        saved_fd = prefs->vect_filter_dist;
        dir = frametest::fresh_folder("vectorizer_test_" + std::to_string(getpid()) + "_" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        prefs->scanner_real_length = saved[0];
        prefs->scanner_real_width = saved[1];
        prefs->scanner_measured_length = saved[2];
        prefs->scanner_measured_width = saved[3];
        prefs->vect_filter_dist = saved_fd;
        // Also covers a calibration test that a fatal check ends before it resets the mode itself.
        prefs->scanner_calibration_mode = false;
        quendal::remove_tree(dir);
        command_fixture::TearDown();
    }
    std::vector<point3d_array *> contours(col_list *list)
    {
        std::vector<point3d_array *> out;
        col_node *n = list->first;
        for (int i = 0; i < list->count; ++i, n = n->next)
            out.push_back(static_cast<point3d_array *>(n->data));
        return out;
    }
    // The dark 200 x 100 rectangle at (50, 40) on a 300 x 200 ground: its
    // pixels 50 .. 249 and rows 40 .. 139 lie at x = column x 0.254 mm and
    // y = (200 - row) x 0.254 mm.
    static grey_image rectangle_image()
    {
        grey_image img(300, 200);
        img.rect(50, 40, 200, 100);
        return img;
    }
    // sx and sy are the expected calibration factors. With both at 1, columns 50 and 249 give x
    // from 12.7 to 63.2 mm, and rows 139 and 40 lie 61 and 160 pixels above the bottom, so y runs
    // from 15.5 to 40.6 mm. The tolerance is one source pixel, scaled alike.
    void expect_rectangle(const point3d_array &c, double sx = 1, double sy = 1)
    {
        box b = bounds(c);
        EXPECT_NEAR(b.x0, 50 * kPx100 * sx, kPx100 * sx);
        EXPECT_NEAR(b.x1, 249 * kPx100 * sx, kPx100 * sx);
        // Rows 40 .. 139 from the top of 200 rows: y upwards.
        EXPECT_NEAR(b.y0, 61 * kPx100 * sy, kPx100 * sy);
        EXPECT_NEAR(b.y1, 160 * kPx100 * sy, kPx100 * sy);
        EXPECT_GE(c.count, 4);
        // The last point need not repeat the first: 0.8 mm is the gap within which
        // join_scanned_lines lets two ends meet.
        EXPECT_LT(distance3(c.points[0], c.points[c.count - 1]), 0.8);
    }
};

// ---------------------------------------------------------------- steps

TEST(VectorizerSteps, ThresholdLiesBetweenTheTwoLevelsOrBelowASinglePeak)
{
    // One level: the first peak is the lowest bin of the smoothed plateau,
    // 200 - 25 + 1 = 176; there is no second peak: (176 - 1) / 2.
    grey_image uniform(40, 30, 200);
    // The integer division gives 87, far below the grey of 200. So no pixel counts as dark, and a
    // uniform image yields no contours, as the image-file test at the end expects.
    EXPECT_EQ(histogram_threshold(uniform.w, uniform.h, 8, uniform.px.data()), (176 - 1) / 2);
    // Two levels, whichever covers more: the threshold parts them.
    for (int dark_rows : {5, 15, 25}) {
        // 200, 600 and 1000 of the 1200 pixels are dark, so either level can be the larger peak.
        // The checks below accept a threshold equal to kLight but not one equal to kDark, which
        // suits a rule that dark means below the threshold.
        grey_image img(40, 30, kLight);
        img.rect(0, 0, 40, dark_rows, kDark);
        int t = histogram_threshold(img.w, img.h, 8, img.px.data());
        EXPECT_GT(t, kDark) << dark_rows;
        EXPECT_LE(t, kLight) << dark_rows;
    }
}

TEST(VectorizerSteps, BoxFilterIsTheRoundedMeanInsideAndHalfGreyAtTheBorder)
{
    std::mt19937 random(7);
    grey_image img(23, 17);
    for (auto &p : img.px)
        p = static_cast<unsigned char>(random() % 256);
    for (int r : {1, 2, 3}) {
        image_bytes out = box_filter(r, img.w, img.h, 8, img.px.data());
        ASSERT_EQ(out.size(), img.px.size());
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                // The reference is the plain definition: the mean of the full square round the
                // pixel, or 128 where that square would reach over the edge. Adding 0.5 before the
                // cut rounds it: with r 1, a sum of 1147 is 127.4 and gives 127, a sum of 1148 is
                // 127.6 and gives 128.
                int expected = 128;
                if (x >= r && x < img.w - r && y >= r && y < img.h - r) {
                    double sum = 0;
                    for (int v = y - r; v <= y + r; ++v)
                        for (int u = x - r; u <= x + r; ++u)
                            sum += img.at(u, v);
                    expected = static_cast<int>(sum / ((2 * r + 1) * (2 * r + 1)) + 0.5);
                }
                ASSERT_EQ(out[static_cast<size_t>(y) * img.w + x], expected) << "r " << r << " at " << x << "," << y;
            }
    }
    // Too low for the square: all half grey.
    grey_image flat(30, 4, 10);
    // Radius 2 needs 5 rows and the image has 4. Its pixels are all 10, so a 128 cannot come from
    // a mean.
    for (unsigned char p : box_filter(2, flat.w, flat.h, 8, flat.px.data()))
        ASSERT_EQ(p, 128);
}

TEST(VectorizerSteps, UpsamplingInterpolatesRowsAndColumnsWithTruncation)
{
    const unsigned char src[] = {0, 90, 30, 60};
    image_bytes u = upsample_x3(2, 2, src);
    ASSERT_EQ(u.size(), 36u);
    // Source pixels land on multiples of 3. Row 1 has 0 + 30 / 3 = 10 in column 0 and 90 - 30 / 3
    // = 80 in column 3; between them come 10 + 70 / 3 = 33 and 10 + 140 / 3 = 56, cut down. The
    // last column is repeated to the right, while the two rows after the last source row stay 0.
    const unsigned char expected[6][6] = {
        {0, 30, 60, 90, 90, 90},  {10, 33, 56, 80, 80, 80},  {20, 36, 53, 70, 70, 70},
        {30, 40, 50, 60, 60, 60}, {0, 0, 0, 0, 0, 0},        {0, 0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(u[y * 6 + x], expected[y][x]) << x << "," << y;
}

TEST(VectorizerSteps, RowByRowMarkingEqualsMarkingTheUpsampledImage)
{
    std::mt19937 random(3);
    grey_image img(41, 29);
    img.rect(5, 4, 20, 12);
    img.rect(28, 10, 9, 15, 90);
    for (int i = 0; i < 60; ++i)
        img.at(random() % img.w, random() % img.h) = static_cast<unsigned char>(random() % 256);
    int t = histogram_threshold(img.w, img.h, 8, img.px.data());
    // 6 and 12 are the margins 3 * r + 6 for filter radius 0 and 2; 1 and 30 try a narrower and a
    // wider one. Both ways get the same image and threshold, so the bytes must agree exactly.
    for (int margin : {1, 6, 12, 30}) {
        image_bytes up = upsample_x3(img.w, img.h, img.px.data());
        image_bytes a = mark_boundary(3 * img.w, 3 * img.h, 8, up.data(), t, margin);
        image_bytes b = mark_upsampled_boundary(img.w, img.h, 8, img.px.data(), t, margin);
        EXPECT_EQ(a, b) << "margin " << margin;
    }
}

TEST(VectorizerSteps, FilterRadiusTwoLeavesATwelvePixelBorderUnmarked)
{
    // A dark image with light spots right at its rim and inside.
    grey_image img(40, 30, kDark);
    for (int x = 0; x < img.w; x += 3) {
        img.at(x, 0) = kLight;
        img.at(x, img.h - 1) = kLight;
    }
    img.rect(15, 12, 8, 6, kLight);
    // The box filter leaves 2 source pixels at the edge half grey, which are 6 after tripling; 6
    // more are added, giving 12. With a smaller margin the step from that half grey to the image
    // could be marked as if it were an outline.
    const int r = 2, m = 3 * r + 6, W = 3 * img.w, H = 3 * img.h;
    ASSERT_EQ(m, 12);
    int t = histogram_threshold(img.w, img.h, 8, img.px.data());
    image_bytes filtered = box_filter(r, img.w, img.h, 8, img.px.data());
    image_bytes marked = mark_upsampled_boundary(img.w, img.h, 8, filtered.data(), t, m);
    int inside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char v = marked[static_cast<size_t>(y) * W + x];
            // With W 120 and H 90, marks may appear from column 12 to 108 and row 12 to 78, both
            // ends included. Counting the 255 bytes there keeps the test from passing on an image
            // without a single mark.
            if (x < m || y < m || x > W - m || y > H - m)
                ASSERT_EQ(v, 128) << x << "," << y;
            else
                inside += v == 255;
        }
    EXPECT_GT(inside, 0);
}

TEST(VectorizerSteps, JoiningKeepsClosedContoursAndDropsOpenOnes)
{
    // At 300 dpi 0.8 mm is 9.45 pixels.
    const double D = 300;
    using chain = std::vector<point3d>;
    struct join_case {
        const char *name;
        std::vector<chain> chains;
        int closed;
        int points;  // of the first result, 0: any
    };
    // The U's ends are 10 pixels apart and do not meet; the halves' ends are 3.6 and 4 apart and
    // do. Joining keeps both end points, so 3 + 3 points make 6. The small loop is 5 + 5 + 6.4 =
    // 16.4 pixels long, under the 18.9 pixels of 1.6 mm. In the loop of 3 points the shared (50,
    // 0) counts once, and a contour needs at least 4.
    const join_case cases[] = {
        {"a square closed by itself", {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 3}}}, 1, 5},
        {"an open U with ends 10 pixels apart", {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {10, 0}}}, 0, 0},
        {"two halves whose ends meet", {{{0, 0}, {100, 0}, {100, 100}}, {{97, 102}, {0, 100}, {0, 4}}}, 1, 6},
        {"three pieces in turn", {{{0, 0}, {50, 0}}, {{50, 2}, {0, 40}}, {{2, 40}, {1, 3}}}, 1, 6},
        {"a small loop shorter than 1.6 mm", {{{0, 0}, {5, 0}, {5, 5}, {0, 1}}}, 0, 0},
        {"a joined loop of 3 points", {{{0, 0}, {50, 0}}, {{50, 0}, {2, 1}}}, 0, 0},
        {"an open piece beside a closed one",
         {{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 3}}, {{300, 0}, {400, 0}, {400, 90}}}, 1, 5},
    };
    for (const join_case &jc : cases) {
        col_list list(0);
        for (const chain &c : jc.chains)
            list.append(new point3d_array(static_cast<int>(c.size()), c.data()));
        // The join works in place: open chains leave the list and joined ones replace their
        // pieces, so the results are read from the same list.
        join_scanned_lines(&list, D);
        EXPECT_EQ(list.count, jc.closed) << jc.name;
        if (list.count > 0 && jc.points) {
            EXPECT_EQ(static_cast<point3d_array *>(list.first->data)->count, jc.points) << jc.name;
        }
        col_node *n = list.first;
        for (int i = 0; i < list.count; ++i, n = n->next)
            EXPECT_GE(static_cast<point3d_array *>(n->data)->count, 4) << jc.name;
        free_contours(&list);
    }
}

TEST(VectorizerSteps, TooManyOpenChainsAreLoggedAndDropped)
{
    captured_log log;
    col_list list(0);
    // Each chain is 30 pixels long and 50 from its neighbour, so no two ends meet and the list
    // would end empty in any case. The log line with the count is what shows that the limit was
    // reached.
    for (int i = 0; i < 257; ++i) {
        point3d p[2] = {{i * 50.0, 0, 0}, {i * 50.0, 30, 0}};
        list.append(new point3d_array(2, p));
    }
    join_scanned_lines(&list, 300);
    EXPECT_EQ(list.count, 0);
    EXPECT_NE(log.text().find("Scanned too many small lines: 257 !\n"), std::string::npos) << log.text();
}

// ---------------------------------------------------------------- pipeline

TEST_F(Vectorizer, ADarkRectangleBecomesOneClosedContourInMillimetresYUp)
{
    grey_image img = rectangle_image();
    const grey_image copy = img;
    for (double fd : {0.2, 0.0, -1.0}) {
        col_list *list = vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, fd);
        ASSERT_EQ(list->count, 1) << fd;
        point3d_array *c = contours(list)[0];
        expect_rectangle(*c);
        // 0.2 mm when the distance is not above 0: the same simplification.
        EXPECT_LE(c->count, 8) << fd;
        for (int i = 0; i < c->count; ++i)
            EXPECT_EQ(c->points[i].z, 0);
    }
    EXPECT_EQ(img.px, copy.px) << "the image is not changed";
    // A noise filter keeps the rectangle.
    col_list *filtered = vectorize_image(2, img.w, img.h, 8, img.px.data(), 100, 0.2);
    ASSERT_EQ(filtered->count, 1);
    expect_rectangle(*contours(filtered)[0]);
}

TEST_F(Vectorizer, ThePipelineGivesWhatItsStepsGiveOneByOne)
{
    // Shapes of several greys, a ring, specks, noise and a shape cut by the
    // image's edge, with and without the noise filter.
    std::mt19937 random(5);
    grey_image img(260, 190);
    img.rect(10, 12, 90, 70);
    img.rect(30, 30, 30, 20, kLight);
    img.rect(120, 20, 60, 140, 70);
    img.rect(200, 100, 60, 90);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            double d = std::hypot(x - 60.0, y - 140.0);
            if (d > 20 && d < 38)
                img.at(x, y) = kDark;
        }
    for (int i = 0; i < 400; ++i)
        img.at(random() % img.w, random() % img.h) = static_cast<unsigned char>(random() % 256);
    for (int r : {0, 1, 2}) {
        for (double dpi : {100.0, 300.0}) {
            // One by one, on the marked bytes of the tripled image.
            const int W = 3 * img.w, H = 3 * img.h, m = 3 * r + 6;
            int t = histogram_threshold(img.w, img.h, 8, img.px.data());
            image_bytes src = r ? box_filter(r, img.w, img.h, 8, img.px.data()) : image_bytes(img.px.begin(), img.px.end());
            image_bytes up = upsample_x3(img.w, img.h, src.data());
            image_bytes marked = mark_boundary(W, H, 8, up.data(), t, m);
            col_list *steps = trace_contours(W, H, 8, 3 * dpi, marked.data(), m, 0.2);
            join_scanned_lines(steps, 3 * dpi);
            std::vector<std::vector<point3d>> expected;
            for (point3d_array *c : contours(steps)) {
                // Turns tripled pixels into millimetres with y upwards. At 100 dpi one of them is
                // 25.4 / 300 = 0.0847 mm, and H is 570, so row 0 comes out at 48.26 mm and row 570
                // would be 0.
                std::vector<point3d> pts;
                for (int k = 0; k < c->count; ++k)
                    pts.push_back(point3d(c->points[k].x * 25.4 / (3 * dpi), (H - c->points[k].y) * 25.4 / (3 * dpi), 0));
                expected.push_back(pts);
            }
            // Requiring three contours keeps the comparison below from passing on two empty lists.
            ASSERT_GE(expected.size(), 3u) << r << " " << dpi;
            col_list *whole = vectorize_image(r, img.w, img.h, 8, img.px.data(), dpi, 0.2);
            std::vector<point3d_array *> got = contours(whole);
            ASSERT_EQ(got.size(), expected.size()) << r << " " << dpi;
            for (size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i]->count, static_cast<int>(expected[i].size())) << r << " " << dpi << " " << i;
                for (int k = 0; k < got[i]->count; ++k)
                    ASSERT_TRUE(points_equal(got[i]->points[k], expected[i][k])) << r << " " << dpi << " " << i;
            }
        }
    }
}

TEST_F(Vectorizer, CalibrationScalesEachAxisAndInvalidValuesAreLogged)
{
    grey_image img = rectangle_image();
    // The factor is real over measured: 220 / 200 = 1.1 along x from the lengths, 180 / 200 = 0.9
    // along y from the widths. Column 249 moves from 63.2 to 69.6 mm, row 139 from 15.5 to 13.9
    // mm.
    prefs->scanner_real_length = 220;
    prefs->scanner_measured_length = 200;
    prefs->scanner_real_width = 180;
    prefs->scanner_measured_width = 200;
    {
        captured_log log;
        col_list *list = vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, 0.2);
        ASSERT_EQ(list->count, 1);
        expect_rectangle(*contours(list)[0], 1.1, 0.9);
        EXPECT_EQ(log.text(), "");
    }
    // In calibration mode the factors are left out although prefs still holds valid ones, so the
    // rectangle has its plain size.
    prefs->scanner_calibration_mode = true;
    col_list *list = vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, 0.2);
    ASSERT_EQ(list->count, 1);
    expect_rectangle(*contours(list)[0]);
    prefs->scanner_calibration_mode = false;

    double VPrefs::*fields[] = {&VPrefs::scanner_real_width, &VPrefs::scanner_real_length,
                                &VPrefs::scanner_measured_width, &VPrefs::scanner_measured_length};
    // One field at a time is spoilt and then put back, so each of the four must cause the fallback
    // on its own: both axes stay unscaled, even the one whose pair is still valid, and exactly one
    // line is logged.
    for (double VPrefs::*field : fields)
        for (double bad : {0.0, -5.0}) {
            double kept = prefs->*field;
            prefs->*field = bad;
            captured_log log;
            list = vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, 0.2);
            ASSERT_EQ(list->count, 1);
            expect_rectangle(*contours(list)[0]);
            EXPECT_EQ(log.text(), "Error: Invalid scanner measured dimensions !\n");
            prefs->*field = kept;
        }
}

TEST_F(Vectorizer, ChainsLongerThanTheOldBufferAreKeptWhole)
{
    // A comb: 120 teeth 300 pixels long on a spine; its rim runs over
    // 200,000 pixels of the tripled image.
    grey_image img(1000, 400);
    img.rect(20, 330, 960, 50);
    for (int i = 0; i < 120; ++i)
        img.rect(20 + 8 * i, 30, 4, 300);
    col_list *list = vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, 0.2);
    ASSERT_EQ(list->count, 1);
    point3d_array *c = contours(list)[0];
    // Each tooth adds two sides of 300 pixels and 8 along its tip and the gap beside it; the spine
    // adds its bottom of 960 and two ends of 50. That is 72960 + 960 + 100 = 74020 pixels, 222060
    // when tripled, or about 18.8 m at 100 dpi.
    double rim_px = 120 * (2 * 300 + 8) + 960 + 2 * 50;
    EXPECT_GT(3 * rim_px, 200000);
    EXPECT_NEAR(chain_length(c->count, c->points, 0, -1), rim_px * kPx100, rim_px * kPx100 * 0.03);
    box b = bounds(*c);
    EXPECT_NEAR(b.x1, 980 * kPx100, kPx100);
    EXPECT_NEAR(b.y1, 370 * kPx100, kPx100);
}

TEST_F(Vectorizer, ImagesThatCannotBeVectorizedGiveAnEmptyList)
{
    grey_image img = rectangle_image();
    // These arguments give one contour, so the empty lists below are due to the one argument that
    // differs: dpi 0, 16 bits, width 0 or null pixels. A refusal must be an empty list and not a
    // null pointer, since count is read straight from the result.
    EXPECT_EQ(vectorize_image(0, img.w, img.h, 8, img.px.data(), 100, 0.2)->count, 1);
    captured_log log;
    EXPECT_EQ(vectorize_image(0, img.w, img.h, 8, img.px.data(), 0, 0.2)->count, 0);
    EXPECT_EQ(vectorize_image(0, img.w, img.h, 16, img.px.data(), 100, 0.2)->count, 0);
    EXPECT_EQ(vectorize_image(0, 0, img.h, 8, img.px.data(), 100, 0.2)->count, 0);
    EXPECT_EQ(vectorize_image(0, img.w, img.h, 8, nullptr, 100, 0.2)->count, 0);
    EXPECT_NE(log.text().find("Error: Cannot vectorize"), std::string::npos);
    // A huge radius only leaves nothing to mark.
    EXPECT_EQ(vectorize_image(2000000000, img.w, img.h, 8, img.px.data(), 100, 0.2)->count, 0);
}

// ---------------------------------------------------------------- files

TEST_F(Vectorizer, PgmFilesReadPlainOrCompressedAlike)
{
    grey_image img = rectangle_image();
    const std::string plain = dir + "/rect.pgm", packed = dir + "/rect.pgm.gz", commented = dir + "/c.pgm";
    write_file(plain, pgm_bytes(img));
    write_gzip(packed, pgm_bytes(img));
    std::string with_comments = pgm_bytes(img, "# made by hand, with a comment line longer than eighty "
                                                "characters to see that it is skipped whole\n");
    // A lower-case first letter in the magic number must be accepted too.
    with_comments[0] = 'p';
    write_file(commented, with_comments);
    std::vector<std::vector<point3d>> first;
    for (const std::string &path : {plain, packed, commented}) {
        int w = 0, h = 0;
        image_bytes px;
        ASSERT_TRUE(read_pgm_image(path.c_str(), w, h, px)) << path;
        EXPECT_EQ(w, img.w);
        EXPECT_EQ(h, img.h);
        EXPECT_EQ(std::vector<unsigned char>(px.begin(), px.end()), img.px);
        col_list *list = vectorize_image(0, w, h, 8, px.data(), 100, 0.2);
        ASSERT_EQ(list->count, 1);
        point3d_array *c = contours(list)[0];
        std::vector<point3d> points(c->points, c->points + c->count);
        if (first.empty())
            first.push_back(points);
        else {
            ASSERT_EQ(points.size(), first[0].size()) << path;
            for (size_t k = 0; k < points.size(); ++k)
                EXPECT_TRUE(points_equal(points[k], first[0][k])) << path << " point " << k;
        }
    }
}

TEST_F(Vectorizer, PgmFilesOfOtherFormsAndHostileHeadersAreRefused)
{
    grey_image img(20, 10);
    const std::string pixels(img.px.begin(), img.px.end());
    struct refused {
        const char *name;
        std::string bytes;
    };
    std::string plain_text = "P2\n2 2\n255\n0 255\n255 0\n";
    // A complete file in which just the maximum is unwanted: 65535 takes two bytes a sample, so
    // the 200 pixel bytes are written twice. The PPM below has its three bytes a pixel for the
    // same reason.
    std::string wide = "P5\n20 10\n65535\n" + pixels + pixels;
    std::string truncated = "P5\n20 10\n255\n" + pixels.substr(0, 199);
    std::string huge = "P5\n100000 100000\n255\n" + pixels;
    // 60000 x 60000 is 3.6 billion, beyond a signed 32-bit int but within an unsigned one; the
    // 100000 x 100000 above fits neither.
    std::string large_short = "P5\n60000 60000\n255\n" + pixels;
    std::string overflow = "P5\n99999999999999999999 2\n255\n" + pixels;
    const refused cases[] = {
        {"plain P2", plain_text},
        {"maximum 65535", wide},
        {"truncated", truncated},
        {"100000 a side", huge},
        {"large size, few bytes", large_short},
        {"large size, few bytes, compressed", large_short},
        {"size beyond a long", overflow},
        {"zero width", "P5\n0 10\n255\n" + pixels},
        {"negative height", "P5\n20 -10\n255\n" + pixels},
        {"no size", "P5\n# only comments\n"},
        {"empty", ""},
        {"a PPM", "P6\n20 10\n255\n" + pixels + pixels + pixels},
    };
    for (const refused &c : cases) {
        std::string path = dir + "/bad.pgm";
        if (std::string(c.name).find("compressed") != std::string::npos)
            write_gzip(path, c.bytes);
        else
            write_file(path, c.bytes);
        int w = -1, h = -1;
        // Starts with three bytes, so that px.empty() afterwards shows that a refusal clears the
        // buffer.
        image_bytes px(3, 1);
        long before = peak_kb();
        bool ok = read_pgm_image(path.c_str(), w, h, px);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(px.empty()) << c.name;
        // The bound is 64 MB, against the 3.6 GB that the 60000 x 60000 header claims. In its
        // compressed form the size of the file does not tell how many pixel bytes follow.
        EXPECT_LT(peak_kb() - before, 64 * 1024) << c.name << ": no large buffer filled";
    }
    // The command shows the message and adds nothing.
    write_file(dir + "/bad.pgm", huge);
    int parts = current_model->cam_parts.count;
    EXPECT_EQ(vectorize_image_file((dir + "/bad.pgm").c_str(), 100, false, -1, 0), 0);
    EXPECT_EQ(user.last_message(), "Error loading image file !");
    EXPECT_EQ(vectorize_image_file((dir + "/missing.pgm").c_str(), 100, false, -1, 0), 0);
    EXPECT_EQ(user.last_message(), "Error loading image file !");
    EXPECT_EQ(current_model->cam_parts.count, parts);
}

TEST_F(Vectorizer, TheImageFileCommandMakesPartsOrSaysWhyNot)
{
    struct file_case {
        const char *name;
        grey_image img;
        int parts;
        const char *message;
    };
    grey_image two(400, 200);
    two.rect(20, 20, 150, 120);
    two.rect(220, 30, 150, 150);
    // Adds a third contour but no third part, as it belongs to the piece around it.
    two.rect(260, 70, 40, 40, kLight);  // a hole in the second
    grey_image tiny(100, 100);
    // 8 pixels are about 2 mm, so the outline of some 8 mm passes the 1.6 mm rule of the join and
    // is a contour, yet makes no part. That gives the second message; the uniform image stops
    // earlier, without contours.
    tiny.rect(40, 40, 8, 8);
    const file_case cases[] = {
        {"two pieces", two, 2, nullptr},
        {"a uniform image", grey_image(60, 40, 200), 0, "Error: Vectorized 0 lines !"},
        {"a speck too small for a part", tiny, 0, "Error: Cannot close any of the vectorized lines !"},
    };
    for (const file_case &c : cases) {
        const std::string path = dir + "/image.pgm";
        write_file(path, pgm_bytes(c.img));
        // Messages and parts pile up from case to case, so both are compared with counts taken
        // just before the call.
        size_t messages = user.messages.size();
        int before = current_model->cam_parts.count;
        int made = vectorize_image_file(path.c_str(), 100, true, -1, 0);
        EXPECT_EQ(made, c.parts) << c.name;
        EXPECT_EQ(current_model->cam_parts.count, before + c.parts) << c.name;
        if (c.message) {
            ASSERT_EQ(user.messages.size(), messages + 1) << c.name;
            EXPECT_EQ(user.last_message(), c.message) << c.name;
            EXPECT_EQ(user.message_infos.back(), 1) << c.name;
        } else {
            EXPECT_EQ(user.messages.size(), messages) << c.name;
            // The first new part is current.
            col_node *n = current_model->cam_parts.first;
            // New parts are appended, so `before` steps from the first node lead to the first new
            // one.
            for (int i = 0; i < before; ++i)
                n = n->next;
            EXPECT_EQ(current_part, static_cast<VCAMPart *>(n->data)) << c.name;
            EXPECT_TRUE(current_model->modified);
        }
    }
}

}  // namespace
