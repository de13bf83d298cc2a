// A session with the real `korvel` program under Xvfb: it opens a model of
// two parts drawn in one size, the user sets a size range in the Grading
// Sizes dialog (Ctrl+F), grades all parts (Ctrl+G), closes the message and
// saves (Ctrl+S).  The file read back must hold every size of the range in
// every part, each drawn at the scale the range's last lengths give.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

#include "cam_model.h"
#include "frame_support.h"
#include "model_io.h"
#include "size_table.h"
#include "session_support.h"
#include "platform.h"

using namespace frametest;
using namespace sessiontest;

namespace {

// The box of a size's lines.
struct box {
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
};

box size_box(VScaledPart *size)
{
    box b;
    col_node *n = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, n = n->next) {
        auto *line = static_cast<VPolyline *>(n->data);
        for (int k = 0; k < line->npts; ++k) {
            const point3d &p = line->points[k];
            b.min_x = std::min(b.min_x, p.x);
            b.max_x = std::max(b.max_x, p.x);
            b.min_y = std::min(b.min_y, p.y);
            b.max_y = std::max(b.max_y, p.y);
        }
    }
    return b;
}

}  // namespace

TEST(KorvelGradingSession, SizeRangeGradeAllAndSave)
{
    korvel_run run;
    std::string why = run.unavailable();
    if (!why.empty())
        GTEST_SKIP() << why;

    std::string dir = run.folder("korvel-grading-session");
    std::string model_path = dir + "/one size.vmd";

    // Two parts, a 100 mm square each, graded along x, drawn in size 37.
    prefs = new VPrefs;
    {
        VCAMModel *model = new VCAMModel;
        for (int i = 0; i < 2; ++i) {
            VCAMPart *part = VCAMPart::newPart();
            free(part->part->name);
            part->part->name = strdup(i == 0 ? "vamp" : "quarter");
            part->base_spart->lines.append(square(i * 200.0, 0, 100));
            part->base_spart->markLargestOutline();
            part->base_spart->size = 37;
            part->grading_dir[0] = point3d(i * 200.0, 50, 0);
            part->grading_dir[1] = point3d(i * 200.0 + 100, 50, 0);
            model->addPart(part);
        }
        ASSERT_TRUE(write_model(model, model_path));
    }

    std::string original = read_text(model_path);

    ASSERT_TRUE(run.start(model_path));
    std::string w;
    ASSERT_TRUE(run.ready(w));

    run.chord(w, "ctrl", "f");  // Grading Sizes...
    unsigned long sizes = run.window("^Grading Sizes$");
    ASSERT_NE(sizes, 0u) << "the Grading Sizes dialog did not open";
    std::string d = std::to_string(sizes);
    // The fields in their keyboard order (row by row, left to right) from
    // the base size, which its caption's mnemonic (Alt+B) reaches; each
    // text replaced, an empty entry left as it is.
    const char *fields[] = {
        "37",   // Base Size
        "300",  // Last Length
        "36",   // Min Size
        "",     // Toe line length
        "38",   // Max Size
        "",     // Length Increment
        "1",    // Size Step
    };
    run.chord(d, "alt", "b");
    for (const char *value : fields) {
        if (*value) {
            run.xdotool({"key", "ctrl+a"});
            run.xdotool({"type", "--delay", "30", value});
        }
        run.xdotool({"key", "Tab"});
    }
    // Each step tells its outcome in the message window, which must be
    // closed before the program takes the next key.
    run.chord(d, "alt", "o");  // OK: "Grading Table Updated !", then the dialog closes
    ASSERT_TRUE(run.close_message()) << "the table update showed no message";
    run.chord(w, "ctrl", "g");  // Apply Grading to All Parts: "Grading successful ..."
    ASSERT_TRUE(run.close_message()) << "grading showed no message";
    run.chord(w, "ctrl", "s");  // Save
    EXPECT_TRUE(saved_anew(model_path, original).read_ok) << "the model was not saved";

    ASSERT_TRUE(run.close_and_wait(" (a question left open?)"));
    EXPECT_TRUE(run.exited(0));

    storable_libxml_file in(model_path.c_str());
    VCAMModel *model = read_model(&in);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->grading_table, nullptr);
    const VCAMGrading *table = model->grading_table;
    EXPECT_EQ(table->min, 36);
    EXPECT_EQ(table->max, 38);
    EXPECT_EQ(table->base, 37);
    EXPECT_EQ(table->base_last_length, 300);
    ASSERT_EQ(model->cam_parts.count, 2);
    col_node *n = model->cam_parts.first;
    for (int i = 0; i < model->cam_parts.count; ++i, n = n->next) {
        auto *part = static_cast<VCAMPart *>(n->data);
        SCOPED_TRACE(part->part->name);
        std::set<double> found;
        col_node *s = part->part->scaled.first;
        for (int k = 0; k < part->part->scaled.count; ++k, s = s->next) {
            auto *size = static_cast<VScaledPart *>(s->data);
            found.insert(size->size);
            // Along the grading axis a size is as long as its last; across
            // it, as its toe line.
            double along = (300 + (size->size - 37) * table->last_length_incr) / 300;
            double across = (table->base_toe_line_length + (size->size - 37) * table->toe_line_incr) /
                            table->base_toe_line_length;
            box b = size_box(size);
            EXPECT_NEAR(b.max_x - b.min_x, 100 * along, 1e-6) << "size " << size->size;
            EXPECT_NEAR(b.max_y - b.min_y, 100 * across, 1e-6) << "size " << size->size;
        }
        EXPECT_EQ(found, (std::set<double>{36, 37, 38}));
        ASSERT_NE(part->base_spart, nullptr);
        EXPECT_EQ(part->base_spart->size, 37);
    }
    delete model;
}
