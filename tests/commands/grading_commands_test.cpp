// The grading commands and the computations of the grading dialogs, run
// headless on the shell state of the frame tests.
#include <zlib.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "callbacks.h"
#include "tools_measure.h"
#include "command_test_support.h"
#include "grading_logic.h"
#include "size_table.h"

namespace {

// Tests here work on the model and part that the command fixture sets up. A test first fixes the
// main table with set_range, then gives a part an outline and a grading axis where it needs real
// grading, and after that calls the command or computation directly. Refusals are read from the
// recorded user messages or from returned error texts, where a null pointer means success.
class GradingTest : public cmdtest::command_fixture {
protected:
    VCAMGrading *global() { return current_model->grading_table; }
    // Rebuilds the main table through the same function the sizes dialog logic uses, so the
    // preferences are updated along with it. ASSERT_TRUE in a helper only leaves the helper: a
    // calling test runs on after a failed setup, though it is already marked failed.
    void set_range(double min, double base, double max, double step)
    {
        // The struct takes base before min, unlike the parameters of this helper. With base 38 and
        // step 1 the lengths run 293.34 for size 37, 300 for 38 and 306.66 for 39; the toe lines
        // run 97.5, 100 and 102.5.
        grading_sizes_values v = {base, min, max, step, 300, 100, 6.66, 2.5, 0};
        ASSERT_TRUE(apply_grading_sizes(v, nullptr));
    }
    // Makes a part that can be graded: one square of side 100 marked as the outline, and an axis
    // through its middle from the left edge to the right. Giving each part its own x keeps the
    // squares apart. The part is added to the model, so a test that deletes it by hand has to take
    // it out of the model's lists first.
    VCAMPart *new_part(const char *name, double x)
    {
        VCAMPart *p = VCAMPart::newPart();
        // The name is a C string from the malloc family, so the old one is released with free and
        // the new one comes from strdup; mixing in new or delete here would be undefined
        // behaviour.
        free(p->part->name);
        p->part->name = strdup(name);
        p->base_spart->lines.append(frametest::square(x, 0, 100));
        p->base_spart->markLargestOutline();
        p->grading_dir[0] = point3d(x, 50, 0);
        p->grading_dir[1] = point3d(x + 100, 50, 0);
        current_model->addPart(p);
        return p;
    }
};

// A table built from nothing but the preferences spans 18 steps of 6.66, which is 119.88 from the
// first length to the last: 300.06 + 119.88 = 419.94. The base at index 9 sits in the middle, at
// 300.06 + 9 x 6.66 = 360.
TEST_F(GradingTest, DefaultPreferencesGiveNineteenSizes)
{
    VCAMGrading t;
    ASSERT_TRUE(t.generateSizes());
    EXPECT_EQ(t.n_sizes, 19);
    EXPECT_EQ(t.base_index, 9);
    EXPECT_NEAR(t.last_lengths[0], 300.06, 1e-9);
    EXPECT_NEAR(t.last_lengths[18], 419.94, 1e-9);
}

// Sizes 36 to 40 give five rows with the base 38 in row 2. The position tells the side of the
// base, -1 below and 1 above. The increment column holds the difference to the neighbouring size,
// not to the base: row 0 shows 6.6600 although size 36 is 13.32 shorter than 38. The texts are
// padded, so the leading blanks are part of what is compared.
TEST_F(GradingTest, ListTextsAndBaseRow)
{
    set_range(36, 38, 40, 1);
    std::vector<grading_row> rows = grading_table_rows(global(), 1);
    // Asserted rather than expected, because the checks after it index up to rows[4].
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].columns[0], "  36.00");
    EXPECT_EQ(rows[2].position, 0);
    EXPECT_EQ(rows[2].columns[2], "  0.0000");
    EXPECT_EQ(rows[2].columns[4], "  0.0000");
    EXPECT_EQ(rows[1].columns[5], " Free ");
    EXPECT_EQ(rows[0].position, -1);
    EXPECT_EQ(rows[4].position, 1);
    EXPECT_EQ(rows[0].columns[2], "  6.6600");
}

// Walks editSize through its refusals and then through grouping. The last argument joins a size to
// a neighbour: 1 to the next size, -1 to the previous one, 0 to none. The steps after the table of
// refusals build on each other, so their order matters.
TEST_F(GradingTest, EditSizeRefusals)
{
    set_range(36, 38, 40, 1);
    VCAMGrading *t = global();
    // Taken before any edit, so the limits follow the generated table: 300 and 100 for size 38.
    // The refused rows then ask for 301 on size 37, above its next size, and 299 on size 39, below
    // its previous one.
    double next_last = t->lastLength(38), next_toe = t->toeLineLength(38);
    struct row {
        double size, last, toe;
        int join;
        const char *message;
    } rows[] = {
        {38, 300, 100, 0, "Cannot change base size measures !"},
        {41, 300, 100, 0, "Size out of grading range !"},
        {37, 0, 100, 0, "Cannot use negative values !"},
        {37, next_last + 1, next_toe, 0, "Size is bigger than the next number !"},
        {39, t->lastLength(38) - 1, t->toeLineLength(39), 0, "Size is smaller than the previous number !"},
    };
    for (const row &r : rows) {
        // Cleared for each row, so that a refusal which reports nothing cannot pass on the message
        // left by the row before it.
        user.messages.clear();
        EXPECT_FALSE(t->editSize(r.size, r.last, r.toe, r.join)) << r.message;
        EXPECT_EQ(user.last_message(), r.message);
    }
    EXPECT_TRUE(t->editSize(37, next_last, next_toe, 0)) << "equal values pass";
    EXPECT_TRUE(t->editSize(37, next_last, next_toe, 1));
    // Entries of groups are table indexes. Size 37 has index 1, and joined to the next size it
    // points at index 2, size 38. An entry that holds its own index, as after the next edit, means
    // the size stands alone.
    EXPECT_EQ(t->groups[1], 2);
    // 37 freed, then grouped with 36: grouping 36 with 37 is cyclic.
    EXPECT_TRUE(t->editSize(37, t->lastLength(37), t->toeLineLength(37), 0));
    EXPECT_EQ(t->groups[1], 1);
    EXPECT_TRUE(t->editSize(37, t->lastLength(37), t->toeLineLength(37), -1));
    user.messages.clear();
    EXPECT_FALSE(t->editSize(36, t->lastLength(36), t->toeLineLength(36), 1));
    EXPECT_EQ(user.last_message(), "Invalid Ciclic grouping dectected !");
}

// A refused table must leave both the table and the preferences as they were, so the new values
// have to be proven before anything is overwritten. The minimum, maximum, count and one length are
// checked together because a half-done update could leave them disagreeing.
TEST_F(GradingTest, FailedApplyLeavesTableWhole)
{
    set_range(36, 38, 40, 1);
    VCAMGrading *t = global();
    double before = t->last_lengths[4];
    // Two steps below the base the length is already 10 - 2 x 6.66 = -3.32, so no table can be
    // built down to size 20, even though the base lies inside the range and on a step.
    grading_sizes_values bad = {50, 20, 60, 1, 10, 10, 6.66, 2.5, 0};  // lengths come out <= 0
    EXPECT_FALSE(apply_grading_sizes(bad, nullptr));
    EXPECT_EQ(t->min, 36);
    EXPECT_EQ(t->max, 40);
    EXPECT_EQ(t->n_sizes, 5);
    EXPECT_EQ(t->last_lengths[4], before);
    EXPECT_EQ(prefs->grading_min, 36);
}

// 0.7 has no exact binary form, so adding it up repeatedly can drift past 43 and lose the last
// size. Counting by index gives 36 + 10 x 0.7 = 43, hence eleven sizes with 43 at index 10, and a
// lookup of 43 must still find it.
TEST_F(GradingTest, FractionalStepWalksByIndex)
{
    set_range(36, 36.7, 43, 0.7);
    VCAMGrading *t = global();
    EXPECT_EQ(t->n_sizes, 11);
    EXPECT_GT(t->lastLength(43), 0);
    EXPECT_EQ(t->sizeIndex(43), 10);
}

// Writes a local table and reads the file back with zlib and libxml directly, so that a mistake
// shared by the program's own writer and reader would still show.
TEST_F(GradingTest, GtblRoundTripAndIndependentRead)
{
    set_range(36, 38, 45, 1);
    ASSERT_TRUE(create_local_grading("heel"));
    VCAMGrading *heel = current_model->findLocalGrading("heel");
    grading_sizes_values v = {38, 36, 45, 1, 50, 20, 1, 0.5, 0};
    ASSERT_TRUE(rebuild_grading_table(heel, v));
    EXPECT_EQ(gtbl_file_name("/tmp/x/heel"), "/tmp/x/heel.gtbl");
    // The extension is added only when the name does not contain it yet; a name with .gtbl in the
    // middle stays as it is.
    EXPECT_EQ(gtbl_file_name("heel.gtbl.bak"), "heel.gtbl.bak");
    std::string dir = frametest::fresh_folder("gtbl_round");
    std::string path = dir + "/heel.gtbl";
    ASSERT_TRUE(write_grading_table_file(heel, path));

    gzFile gz = gzopen(path.c_str(), "rb");
    ASSERT_TRUE(gz);
    std::string text;
    char buf[4096];
    int n;
    // gzread returns 0 at the end of the data and a negative value on an error, and either ends
    // the loop. It also passes uncompressed data through unchanged, so the test does not depend on
    // whether the file was compressed.
    while ((n = gzread(gz, buf, sizeof buf)) > 0)
        text.append(buf, n);
    gzclose(gz);
    xmlDoc *doc = xmlReadMemory(text.data(), (int)text.size(), "x", nullptr, XML_PARSE_NONET);
    ASSERT_TRUE(doc);
    xmlNode *root = xmlDocGetRootElement(doc);
    EXPECT_STREQ((const char *)root->name, "storable-file");
    std::vector<std::string> order;
    int objects = 0;
    bool header_two = false;
    for (xmlNode *o = root->children; o; o = o->next) {
        // Whitespace between elements arrives as text nodes; counting those would spoil the object
        // number that the attribute check relies on.
        if (o->type != XML_ELEMENT_NODE)
            continue;
        ++objects;
        for (xmlNode *a = o->children; a; a = a->next) {
            if (a->type != XML_ELEMENT_NODE)
                continue;
            // xmlGetProp hands back a copy that the caller must free, or null when the attribute
            // is missing, which becomes an empty name here.
            xmlChar *name = xmlGetProp(a, BAD_CAST "name");
            std::string nm = name ? (const char *)name : "";
            xmlFree(name);
            if (nm == "num-objects") {
                xmlChar *c = xmlNodeGetContent(a);
                header_two = std::string((const char *)c).find('2') != std::string::npos;
                xmlFree(c);
            }
            // Only the second object, the table itself, is recorded. Arrays are stored as one
            // element per index under the same name, so runs of equal names are folded: the ten
            // last_lengths entries of sizes 36 to 45 count once in the order.
            if (objects == 2 && (order.empty() || order.back() != nm))
                order.push_back(nm);
        }
    }
    xmlFreeDoc(doc);
    EXPECT_EQ(objects, 2);
    EXPECT_TRUE(header_two);
    std::vector<std::string> expected = {"name", "min", "base", "max", "step", "base_last_length",
                                         "base_toe_line_length", "last_length_incr", "toe_line_incr",
                                         "gradingsystem", "n_sizes", "last_lengths", "toe_line_lengths", "groups"};
    EXPECT_EQ(order, expected);

    // Loading the same name again is refused; under another name it loads.
    EXPECT_STREQ(load_local_table(path, nullptr), "Duplicate local grading table names.");
    EXPECT_EQ(current_model->local_tables.count, 1);
}

// Values from a loaded table are taken over only where its range covers the size. The loaded table
// ends at 40, so sizes 36 and 40 get its lengths although its step is 0.5, while size 45 keeps the
// generated 50 + 7 x 1 = 57.
TEST_F(GradingTest, ResamplingOntoTheModelRange)
{
    set_range(36, 38, 45, 1);
    VCAMGrading loaded;
    grading_sizes_values lv = {37, 35, 40, 0.5, 80, 30, 2, 1, 0};
    ASSERT_TRUE(rebuild_grading_table(&loaded, lv));
    VCAMGrading dest;
    grading_sizes_values dv = {38, 36, 45, 1, 50, 20, 1, 0.5, 0};
    ASSERT_TRUE(rebuild_grading_table(&dest, dv));
    // Has to be read before resampling, which writes into dest.
    double generated45 = dest.lastLength(45);
    resample_grading_table(&dest, &loaded);
    EXPECT_DOUBLE_EQ(dest.lastLength(36), loaded.lastLength(36));
    EXPECT_DOUBLE_EQ(dest.lastLength(40), loaded.lastLength(40));
    EXPECT_DOUBLE_EQ(dest.lastLength(45), generated45);
}

TEST_F(GradingTest, BrokenGtblFilesAreRefused)
{
    set_range(36, 38, 45, 1);
    std::string dir = frametest::fresh_folder("gtbl_broken");
    // Wraps the given attributes in a complete document with a correct header and class, so a case
    // built with it can fail only on the attributes of the table.
    auto object = [](const std::string &attrs) {
        return "<?xml version=\"1.0\"?><storable-file><object id=\"0\" class=\"STORABLE-HEADER\">"
               "<int name=\"num-objects\">2</int></object><object id=\"1\" class=\"cam.grading\">" +
               attrs + "</object></storable-file>";
    };
    std::string good_head = "<string name=\"name\">t</string><double name=\"min\">36</double>"
                            "<double name=\"base\">36</double><double name=\"max\">37</double>";
    struct row {
        const char *file, *text;
    };
    // The head describes a valid range from 36 to 37. Each case then spoils something else: a step
    // of 0, arrays shorter than the two sizes announced, or a count of 2000000 where the range and
    // step give two.
    std::string step0 = object(good_head + "<double name=\"step\">0</double><int name=\"n_sizes\">2</int>");
    std::string shorty = object(good_head +
                                "<double name=\"step\">1</double><int name=\"n_sizes\">2</int>"
                                "<double name=\"last_lengths\" index=\"0\">5</double>");
    std::string many = object(good_head + "<double name=\"step\">1</double><int name=\"n_sizes\">2000000</int>");
    std::string wrong = "<?xml version=\"1.0\"?><storable-file><object id=\"0\" class=\"STORABLE-HEADER\">"
                        "<int name=\"num-objects\">2</int></object><object id=\"1\" class=\"cam.attachment\"/>"
                        "</storable-file>";
    std::string entity = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                         "<storable-file>&e;</storable-file>";
    std::vector<std::pair<std::string, std::string>> files = {
        {"step0", step0}, {"short", shorty}, {"many", many}, {"wrong", wrong}, {"entity", entity},
        {"garbage", "not xml at all"}, {"empty", ""}};
    for (auto &f : files) {
        std::string path = dir + "/" + f.first + ".gtbl";
        frametest::write_text(path, f.second);
        const char *error = nullptr;
        // Each file goes through both entry points, whose results read in opposite ways: the
        // reader returns null on failure and sets the error text, while the loader returns the
        // error text itself and null on success.
        EXPECT_EQ(read_grading_table_file(path, &error), nullptr) << f.first;
        EXPECT_NE(error, nullptr) << f.first;
        EXPECT_NE(load_local_table(path, nullptr), nullptr) << f.first;
    }
    EXPECT_EQ(current_model->local_tables.count, 0);
    const char *error = nullptr;
    EXPECT_EQ(read_grading_table_file(dir + "/missing.gtbl", &error), nullptr);
}

// A model document picked as a grading-table file (this model saved, and
// the test models) is refused with the read error and changes nothing;
// every object the read made goes once, whatever owns what.
TEST_F(GradingTest, ModelFilesPickedAsGradingTablesAreRefused)
{
    set_range(36, 38, 45, 1);
    std::string dir = frametest::fresh_folder("gtbl_model");
    std::string saved = dir + "/saved.vmd";
    {
        storable_libxml_file out(saved.c_str());
        out.compression = 0;
        ASSERT_EQ(out.write(storable_objects), 1);
    }
    const std::string fixtures = QUENDAL_SOURCE_DIR "/tests/fixtures/model/";
    for (const std::string &path : {saved, fixtures + "document.vmd", fixtures + "plain.vmd"}) {
        SCOPED_TRACE(path);
        // Both counts are taken inside the loop, and both calls run before they are compared, so
        // an object left behind by either the direct read or the load shows up for the file named
        // in the trace.
        int live = storable_objects->count;
        int tables = current_model->local_tables.count;
        const char *error = nullptr;
        EXPECT_EQ(read_grading_table_file(path, &error), nullptr);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, "Error reading grading table file !");
        EXPECT_STREQ(load_local_table(path, nullptr), "Error reading grading table file !");
        EXPECT_EQ(storable_objects->count, live);
        EXPECT_EQ(current_model->local_tables.count, tables);
    }
}

// Grading goes part by part in model order and stops at the first failure without taking back what
// is done. Parts 0 and 1 keep their five sizes, part 2 fails, and part 3 is not reached and keeps
// its base size alone. Because two parts did change, the model counts as modified and an undo step
// exists.
TEST_F(GradingTest, GradeAllPartsStopsAtTheFailingPart)
{
    // The fixture's part must leave both lists before it is deleted, the outer part from cam_parts
    // and its inner part from the model's own list; otherwise they would hold dangling pointers.
    // current_part is cleared for the same reason.
    current_model->cam_parts.remove(part);
    current_model->model->parts.remove(part->part);
    delete part;
    current_part = nullptr;
    std::vector<VCAMPart *> parts;
    for (int i = 0; i < 5; ++i) {
        char name[8];
        snprintf(name, sizeof name, "p%d", i);
        parts.push_back(new_part(name, i * 200.0));
    }
    // Equal end points make an axis of zero length, which gives no direction to grade along.
    parts[2]->grading_dir[1] = parts[2]->grading_dir[0];  // no grading axis
    set_range(36, 38, 40, 1);
    // set_range has just stored a base size in the model. Zeroing it lets the later check tell
    // whether the run that failed wrote it again.
    current_model->model->base_size = 0;
    current_part = parts[0];
    restart_undo_history();
    on_all_parts_grading_activate(nullptr, nullptr);
    EXPECT_EQ(parts[0]->part->scaled.count, 5);
    EXPECT_EQ(parts[1]->part->scaled.count, 5);
    EXPECT_EQ(parts[2]->part->scaled.count, 1);
    EXPECT_EQ(parts[3]->part->scaled.count, 1);
    EXPECT_NE(user.last_message().find("'p2'"), std::string::npos);
    EXPECT_EQ(current_model->model->base_size, 0);
    EXPECT_TRUE(current_model->modified);
    EXPECT_EQ(undo_steps(), 1);
}

TEST_F(GradingTest, BaseSizeRotationAndCopyPaste)
{
    set_range(36, 38, 45, 1);
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    ASSERT_TRUE(global()->gradePart(part));
    restart_undo_history();
    double next = 0;
    // Sets the part to the largest size by hand to reach the wrap: after 45 comes 36. It goes back
    // to 38 before the clipboard checks, which need the real base.
    part->base_spart->size = 45;
    ASSERT_TRUE(rotated_base_size(part, &next));
    EXPECT_EQ(next, 36);
    part->base_spart->size = 38;

    // A size close to an existing one is not accepted as that size: 37.0001 is refused and the
    // clipboard stays empty.
    EXPECT_STREQ(copy_size_to_clipboard(part, 37.0001), "Invalid size number !");
    EXPECT_EQ(clipboard.count, 0);
    EXPECT_EQ(copy_size_to_clipboard(part, 37), nullptr);
    EXPECT_EQ(clipboard.count, 1);

    // The answer is given ahead of the command, which takes it when it asks for the size.
    user.answer("38");
    on_paste_into_size_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Cannot use this option to paste in the base size.");
    // A size the part lacks is created, in order.
    VScaledPart *s40 = part_size(part, 40);
    part->part->scaled.remove(s40);
    delete s40;
    current_model->modified = false;
    user.answer("40");
    on_paste_into_size_activate(nullptr, nullptr);
    VScaledPart *made = part_size(part, 40);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->lines.count, 1);
    // Starts below any size so the first comparison passes. Strict growth proves both that the new
    // 40 went between 39 and 41 and that no size is there twice.
    double prev = -1;
    col_node *n = part->part->scaled.first;
    for (int i = 0; i < part->part->scaled.count; ++i, n = n->next) {
        double s = static_cast<VScaledPart *>(n->data)->size;
        EXPECT_GT(s, prev);
        prev = s;
    }
    EXPECT_TRUE(current_model->modified);
    EXPECT_EQ(undo_steps(), 2);
}

// Conversion moves the current part into another part as one of its sizes. On success the source
// part is gone, so one part is left in the model and current_part is null.
TEST_F(GradingTest, ConversionRefusalsAndWrap)
{
    set_range(36, 38, 40, 1);
    free(part->part->name);
    part->part->name = strdup("dest");
    VCAMPart *single = new_part("single", 300);
    current_part = single;
    EXPECT_STREQ(convert_part_to_graded_size("single", 37), "Cannot convert a part into itself !");
    EXPECT_STREQ(convert_part_to_graded_size("nobody", 37), "Internal error: Destination part not found !");
    // A base size of 0 stands for a part without a number yet, and is treated as the table's base:
    // asking for 38 therefore meets a size that already exists.
    part->base_spart->size = 0;
    EXPECT_STREQ(convert_part_to_graded_size("dest", 38), "Error: Destination part already has this size !");
    EXPECT_EQ(part->base_spart->size, 0) << "a refusal changes nothing";
    EXPECT_EQ(convert_part_to_graded_size("dest", 37), nullptr);
    EXPECT_EQ(part->part->scaled.count, 2);
    EXPECT_EQ(current_model->cam_parts.count, 1);
    EXPECT_EQ(current_part, nullptr);
    // The suggested size walks the table and wraps at its end, from 40 back to 36.
    EXPECT_EQ(next_conversion_size(40), 36);
    EXPECT_EQ(next_conversion_size(37), 38);
}

// A table in use by a live part cannot be deleted, but one used only by undo snapshots can. Those
// snapshots are copies of the part with their own pointer to the table, so deletion must clear
// them, or an undo would bring back a pointer to freed memory.
TEST_F(GradingTest, DeletingATableClearsSnapshotsAndRefusesUsedOnes)
{
    set_range(36, 38, 40, 1);
    ASSERT_TRUE(create_local_grading("zone"));
    VCAMGrading *zone = current_model->findLocalGrading("zone");
    part->local_grading = zone;
    commit_undo_step("Grade part");
    EXPECT_STREQ(delete_local_table("zone"), "Invalid table name or table currently in use !");
    part->local_grading = nullptr;
    EXPECT_EQ(delete_local_table("zone"), nullptr);
    col_node *n = undo_list.first;
    for (int i = 0; i < undo_list.count; ++i, n = n->next)
        EXPECT_EQ(static_cast<VCAMPart *>(n->data)->local_grading, nullptr);
    EXPECT_EQ(current_model->local_tables.count, 0);
}

TEST_F(GradingTest, GradePartUsesItsLocalTableAndArmsTheViewer)
{
    set_range(36, 38, 45, 1);
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    // No grading axis: refused, and the step is still recorded.
    part->grading_dir[0] = part->grading_dir[1] = point3d(10, 10, 0);
    // The history is not restarted here, so the new step is counted against this value.
    int before = undo_steps();
    on_part_grading_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Error grading part: Please check grading direction !");
    EXPECT_EQ(undo_steps(), before + 1);

    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    ASSERT_TRUE(create_local_grading("zone"));
    VCAMGrading *zone = current_model->findLocalGrading("zone");
    // The local range ends at 40 while the main one ends at 45, so five graded sizes instead of
    // ten prove which table was used. The viewer is still given the main table.
    grading_sizes_values v = {38, 36, 40, 1, 50, 20, 1, 0.5, 0};
    ASSERT_TRUE(rebuild_grading_table(zone, v));
    part->local_grading = zone;
    on_part_grading_activate(nullptr, nullptr);
    EXPECT_EQ(part->part->scaled.count, 5);
    EXPECT_NE(dynamic_cast<VGradingEventHandler *>(current_handler), nullptr);
    EXPECT_EQ(static_cast<VGradingEventHandler *>(current_handler)->table, global());

    // Clearing leaves only the base size of every part.
    on_clear_grading_activate(nullptr, nullptr);
    EXPECT_EQ(part->part->scaled.count, 1);
    EXPECT_EQ(user.last_message(), "Grading cleared in all parts.");
}

// The change needs every part to have the new size. The first part was graded and has 39, the
// second has only 38, so the request fails and neither the table nor the graded part may move.
TEST_F(GradingTest, ChangeBaseSizeRefusedByAPartChangesNothing)
{
    set_range(36, 38, 40, 1);
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    ASSERT_TRUE(global()->gradePart(part));
    VCAMPart *other = VCAMPart::newPart();
    current_model->addPart(other);
    other->base_spart->size = 38;
    current_model->modified = false;
    user.answer("39");
    on_change_base_size_activate(nullptr, nullptr);
    EXPECT_NE(user.last_message().find("39"), std::string::npos);
    EXPECT_EQ(global()->base, 38);
    EXPECT_EQ(part->base_spart->size, 38);
    EXPECT_FALSE(current_model->modified);

    current_model->cam_parts.remove(other);
    current_model->model->parts.remove(other->part);
    delete other;
    // With the second part gone the same change succeeds, and an answer between two sizes is
    // settled on a size of the table: 39.4 gives 39.
    user.answer("39.4");
    on_change_base_size_activate(nullptr, nullptr);
    EXPECT_EQ(global()->base, 39);
    EXPECT_EQ(part->base_spart->size, 39);
    EXPECT_TRUE(current_model->modified);
}

}  // namespace
