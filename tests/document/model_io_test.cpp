// Reading, checking and repairing model documents: a full document saved
// and read back, plain model files of the importer programs upgraded on
// open, merging the parts of other files, the consistency check, the repair
// before saving (lost parts, lost lines, empty lines) and damaged files.
#include "document_support.h"

#include "grading.h"

namespace {

using namespace doc_test;

// Fixture for the tests of reading and writing documents. It adds two sources of input to
// DocumentTest: plain files written by a separate program, and a document with nearly every kind
// of stored value set. The tests share current_model, the document that saving, checking and
// repairing work on, and storable_objects, the list of live objects that the writers are given; an
// object left alive by mistake can therefore end up in a later file.
class ModelFiles : public DocumentTest {
protected:
    // The importer build's plain model writer (see plain_model_tool.cpp).
    bool write_plain(const std::string &file, const std::vector<std::string> &args)
    {
        // The program name comes first, then the file to write, then the part descriptions such as
        // "Vamp:36,37" or switches such as "--empty".
        std::vector<std::string> argv = {PLAIN_MODEL_TOOL, file};
        argv.insert(argv.end(), args.begin(), args.end());
        return quendal::run_program(argv).ok();
    }

    // A document with two graded parts, a local table used by a part and
    // by an attachment, attachments with options, texts and properties.
    void build_full_document()
    {
        // Works on the current_model already in place and returns nothing, as the ASSERT macros
        // need a void function. A failed ASSERT here only leaves this helper, not the test that
        // called it.
        VCAMModel *doc = current_model;
        free(doc->model->reference);
        // The reference holds all five characters that XML has to escape, so a missing escape
        // shows up as a different reference or an unreadable file.
        doc->model->reference = strdup("M-200 <\"&'>");
        doc->model->base_size = 37;
        doc->model->base_gradingsystem = 2;
        doc->model->key = 4711;
        doc->model->props->insertName("stitch");
        doc->model->props->insertName("gold");
        doc->client = strdup("Shoes & Co");
        doc->order = strdup("A-17");
        doc->notes = strdup("first line\nsecond line\n");
        VCAMGrading *main_table = doc->grading_table;
        main_table->min = 36;
        main_table->base = 37;
        main_table->max = 38;
        main_table->step = 1;
        main_table->gradingsystem = 2;
        main_table->base_last_length = 250;
        main_table->base_toe_line_length = 90;
        main_table->last_length_incr = 6.5;
        main_table->toe_line_incr = 2.25;
        // Sizes are generated from min, max and step, so these are set first: 36 to 38 by 1 gives
        // three sizes.
        ASSERT_TRUE(main_table->generateSizes());
        main_table->groupSize(38, 37);
        ASSERT_TRUE(create_local_grading("toe zone"));
        ASSERT_TRUE(create_local_grading("heel"));
        VCAMGrading *toe = doc->findLocalGrading("toe zone");
        ASSERT_TRUE(toe->generateSizes());

        VCAMPart *vamp = make_part("Vamp", {36, 37, 38}, 37);
        vamp->notes = strdup("hand cut\nsoft");
        vamp->properties = strdup("stitch\ngold");
        vamp->grading_code_loc = point3d(12, 7, 0);
        vamp->local_grading = toe;
        vamp->part->mult = 2;
        vamp->part->parity = true;
        vamp->part->sp_layer = 34;
        vamp->part->nest_aux = 4;
        vamp->part->nest_group = 2;
        vamp->part->nesting_margin = 1.5;
        vamp->part->rotation[0] = point3d(1, 0, 0);
        vamp->part->rot_tolerance = 5;
        vamp->part->custom = strdup("c1");
        vamp->part->attrs = strdup("a=1");
        VPolyline *outline = vamp->base_spart->firstOutline();
        VPolyline *stitch = static_cast<VPolyline *>(vamp->base_spart->lines.nodeAt(2)->data);
        // nprops is the length of the props array, so the two are changed together.
        stitch->nprops = 1;
        stitch->props = new int[1]{1};
        stitch->elev = 1.25;
        stitch->thickness = 2;
        stitch->tool_comp = -1;
        VCAMAttachment *a = create_attachment(stitch, outline, 0, 1);
        ASSERT_NE(a, nullptr);
        a->smooth = true;
        a->freeze = false;
        a->local_table = toe;
        delete[] a->increment;
        // n_sizes gives the length of increment. The old array is released with delete[] and
        // replaced by one of exactly three values, so count and array have to change together.
        a->n_sizes = 3;
        a->increment = new double[3]{-0.5, 0, 0.75};
        VPolyline *hole = static_cast<VPolyline *>(vamp->base_spart->lines.nodeAt(1)->data);
        ASSERT_NE(create_attachment(hole, nullptr, 0, 3), nullptr);
        doc->addPart(vamp);

        VCAMPart *quarter = make_part("Quarter", {36, 37, 38}, 38, 200);
        quarter->part->pattern_align = true;
        quarter->part->sort_lines = false;
        doc->addPart(quarter);
        // In the orders a document has once read.
        doc->cam_parts.sort(compare_parts_by_name);
        // After the two sorts Quarter stands before Vamp and heel before "toe zone". The tests
        // compare descriptions that follow list order, so without the sorts an equal document
        // would look different.
        doc->local_tables.sort(compare_gradings_by_name);
    }
};

// ---------------------------------------------------------------- round trip

TEST_F(ModelFiles, FullDocumentReadsBackEqual)
{
    build_full_document();
    // Saving puts the lines of a size in their stored order; what is
    // compared is the document as saved.
    ASSERT_TRUE(save_model(path("first.vmd")));
    std::string before = describe(current_model);
    // Guards the comparisons below: if the description left attachments out, two documents could
    // compare equal although the attachments were lost.
    ASSERT_NE(before.find("attachment master"), std::string::npos) << before;

    // Level 0 gives plain text that can be searched afterwards; level 6 takes the same document
    // through compression.
    for (int compression : {0, 6}) {
        SCOPED_TRACE(compression);
        std::string file = path("full" + std::to_string(compression) + ".vmd");
        // Compression is set on the writer object, so the writer is used directly instead of
        // save_model. The undo list is therefore cleared and the repair run by hand; nullptr from
        // the repair means that no Lost&Found part was needed.
        clear_undo_list();
        EXPECT_EQ(recover_lost_lines(nullptr), nullptr);
        storable_libxml_file out(file.c_str());
        out.compression = compression;
        ASSERT_EQ(out.write(storable_objects), 1);
        LogCapture log;
        VCAMModel *read = open_model(file);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(describe(read), before);
        // An empty log shows that nothing was repaired, refused or upgraded on the way in.
        EXPECT_EQ(log.text(), "");
        EXPECT_FALSE(read->modified);
        EXPECT_EQ(read->server_id, -1);
        EXPECT_EQ(check_model(), nullptr) << "the document in memory is consistent";
        // check_model takes no document but looks at current_model, so the one read is swapped in
        // for the check. The old pointer goes back before the delete, or current_model would point
        // to freed memory.
        VCAMModel *shown = current_model;
        current_model = read;
        EXPECT_EQ(check_model(), nullptr) << "so is the one read back";
        current_model = shown;
        // The next round writes the whole of storable_objects, so a document still alive here
        // would be written into the second file too.
        delete read;
    }
    std::string text = read_text(path("full0.vmd"));
    EXPECT_EQ(occurrences(text, "class=\"cam.model\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"cam.part\""), 2u);
    // The three tables are the global one and the two local ones, "toe zone" and "heel".
    EXPECT_EQ(occurrences(text, "class=\"cam.grading\""), 3u);
    EXPECT_EQ(occurrences(text, "class=\"korvel_prefs\""), 0u);
}

// A part's stored temperatures change from one save to the next.
std::string without_temperatures(std::string text)
{
    // Cuts each temperature element out of the text. The 6 is the length of "</int>", so the
    // closing tag goes as well. After a cut the following text has moved up to the same position,
    // so the search goes on from there without skipping anything. Without a closing tag the rest
    // of the text is erased, which also ends the loop.
    for (const char *key : {"<int name=\"freeze_temp_K\">", "<int name=\"boil_temp_K\">"}) {
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
            size_t end = text.find("</int>", at);
            text.erase(at, end == std::string::npos ? std::string::npos : end + 6 - at);
        }
    }
    return text;
}

// Compares two ways of writing the same live objects: serialising one XML tree in memory, and
// writing to a file. Undo list and lost lines are dealt with once before both, so that both see
// the same set of objects.
TEST_F(ModelFiles, FileHoldsTheDocumentAsSerialisedWhole)
{
    // The file is written object by object; it holds the very text that
    // serialising the whole document at once gives.
    build_full_document();
    free(current_model->notes);
    // The notes mix two-byte UTF-8 letters, characters XML must escape, a line break and a tab,
    // each of which a writer could encode differently.
    current_model->notes = strdup("\xc3\xa9t\xc3\xa9 <&> \"quoted\"\n\ttab");
    clear_undo_list();
    recover_lost_lines(nullptr);
    storable_libxml whole;
    // Both writers get the same fixed date; otherwise the two texts would differ by the time of
    // writing.
    whole.date_created = "now";
    ASSERT_EQ(whole.write(storable_objects), 1);
    std::string expected = storable_libxml::serialize(whole.document);
    for (int compression : {0, 6}) {
        storable_libxml_file out(path("whole.vmd").c_str());
        out.compression = compression;
        out.date_created = "now";
        ASSERT_EQ(out.write(storable_objects), 1);
        // Only the uncompressed file can be compared as text. The compressed one, written over it
        // in the second round, is checked by reading it back.
        if (compression == 0) {
            EXPECT_EQ(without_temperatures(read_text(path("whole.vmd"))), without_temperatures(expected));
        }
        VCAMModel *read = open_model(path("whole.vmd"));
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(read->notes, current_model->notes);
        delete read;
    }
}

// Runs four unreadable files through both readers, open_model and read_parts_into_model. Objects
// of a failed read that stayed alive would sit in storable_objects, the list the writers are
// given, so the number of live objects has to return to its starting value.
TEST_F(ModelFiles, FailedReadLeavesNothingBehind)
{
    build_full_document();
    ASSERT_TRUE(save_model(path("good.vmd")));
    std::string text = read_text(path("good.vmd"));
    // Cut in the middle of an object; and a count larger than the objects.
    write_text(path("cut.vmd"), text.substr(0, text.size() / 2));
    // The objects themselves are intact here; only the announced number is wrong, so the reader
    // has to notice that the file ends too early.
    std::string more = with_object_count(text, "100000");
    write_text(path("more.vmd"), more);
    write_text(path("junk.vmd"), "not a document at all");
    // Taken after the good document was built and saved, so it counts that document's objects,
    // which have to survive all the failed reads.
    const int live = storable_objects->count;
    // missing.vmd is never written: it stands for a file that can't be opened at all.
    for (const char *name : {"cut.vmd", "more.vmd", "junk.vmd", "missing.vmd"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open_model(path(name)), nullptr);
        EXPECT_EQ(storable_objects->count, live) << "no object of a failed read stays alive";
        col_list parts(0);
        storable_libxml_file in(path(name).c_str());
        // The merge gives back the list even when the read fails, so the caller can look at its
        // count without testing for nullptr.
        EXPECT_EQ(read_parts_into_model(&parts, &in)->count, 0);
        EXPECT_EQ(storable_objects->count, live);
    }
    EXPECT_EQ(read_model(nullptr), nullptr);
}

// ---------------------------------------------------------------- plain model files

TEST_F(ModelFiles, PlainModelFileUpgraded)
{
    // Both parts have the sizes 36 to 40, which settles the global table: the ends give min and
    // max, and step is (40 - 36) / (5 - 1) = 1.
    ASSERT_TRUE(write_plain(path("plain.vmd"), {"Vamp:36,37,38,39,40", "Quarter:36,37,38,39,40"}));
    LogCapture log;
    VCAMModel *doc = open_model(path("plain.vmd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(log.count("Adding cam components to file.\n"), 1u);
    ASSERT_NE(doc->model, nullptr);
    EXPECT_STREQ(doc->model->reference, "PLAIN-1");
    EXPECT_EQ(part_names(doc), (std::vector<std::string>{"Vamp", "Quarter"}));
    EXPECT_EQ(doc->model->parts.count, 2);
    VCAMGrading *t = doc->grading_table;
    EXPECT_STREQ(t->name, "(global)");
    EXPECT_EQ(t->min, 36);
    EXPECT_EQ(t->max, 40);
    EXPECT_EQ(t->step, 1);
    // The middle size is int((40 + 36 + 1) / 2) = 38. Both parts have it, so it stays the base,
    // and its index is (38 - 36) / 1 = 2.
    EXPECT_EQ(t->base, 38);
    EXPECT_EQ(t->base_index, 2);
    EXPECT_EQ(t->gradingsystem, 2);
    EXPECT_EQ(t->n_sizes, 5);
    for (VCAMPart *p : {part_named(doc, "Vamp"), part_named(doc, "Quarter")}) {
        ASSERT_NE(p, nullptr);
        ASSERT_NE(p->base_spart, nullptr);
        EXPECT_EQ(p->base_spart->size, 38);
        // Nesting directions from the importer's nesting vector (0, 3, 0).
        EXPECT_NEAR(p->stretch_dir[1].y - p->stretch_dir[0].y, 20, 1e-9);
        EXPECT_NEAR(p->stretch_dir[1].x - p->stretch_dir[0].x, 0, 1e-9);
    }

    // The increments come from the largest part between sizes 36 and 40.
    VCAMPart *vamp = part_named(doc, "Vamp");
    // Works out the expected increments independently, from the largest outlines of the smallest
    // and the largest size. Both factors start at 1, which stands for no growth and would give an
    // increment of 0.
    double along = 1, across = 1;
    estimate_size_scale(36, size_of(vamp, 36)->markLargestOutline(), 40, size_of(vamp, 40)->markLargestOutline(),
                        point3d(1, 0, 0), along, across);
    // If the estimate left the factor at 1, both sides of the next comparison could be 0 and prove
    // nothing.
    ASSERT_NE(along, 1);
    // The increment is the growth beyond 1 times the base length: a factor of 1.02 on a length of
    // 250 would give 5.
    EXPECT_NEAR(t->last_length_incr, (along - 1) * t->base_last_length, 1e-9);
    EXPECT_NEAR(t->toe_line_incr, (across - 1) * t->base_toe_line_length, 1e-9);
    EXPECT_GT(t->last_length_incr, 0);
    EXPECT_GT(t->toe_line_incr, 0);

    // Saved and read again it is a document of its own kind.
    delete current_model;
    // save_model works on current_model, so the upgraded document has to take its place. The old
    // one is deleted first, as nothing else holds it, and from here on doc is no longer the test's
    // own to delete.
    current_model = doc;
    std::string before = describe(doc);
    ASSERT_TRUE(save_model(path("upgraded.vmd")));
    VCAMModel *again = open_model(path("upgraded.vmd"));
    ASSERT_NE(again, nullptr);
    std::string after = describe(again);
    // Read back the parts come sorted by name.
    EXPECT_EQ(part_names(again), (std::vector<std::string>{"Quarter", "Vamp"}));
    // The tables are compared alone, because the parts are in another order than in memory, where
    // Vamp still comes first.
    EXPECT_EQ(describe_table(again->grading_table), describe_table(doc->grading_table));
    delete again;
}

// The base starts at the middle size and comes down until every part has it. Here the middle is
// int((40 + 36 + 1) / 2) = 38, which Quarter has but Vamp doesn't; 37 is in neither, so it ends at
// 36, with index 0.
TEST_F(ModelFiles, PlainModelBaseFallsToASizeEveryPartHas)
{
    ASSERT_TRUE(write_plain(path("ends.vmd"), {"Vamp:36,40", "Quarter:36,38,40"}));
    VCAMModel *doc = open_model(path("ends.vmd"));
    ASSERT_NE(doc, nullptr);
    VCAMGrading *t = doc->grading_table;
    EXPECT_EQ(t->min, 36);
    EXPECT_EQ(t->max, 40);
    // The step is the range of the last part divided by its gaps: (40 - 36) / (3 - 1) = 2. Vamp's
    // two sizes would have given 4.
    EXPECT_EQ(t->step, 2) << "from the last part's three sizes";
    EXPECT_EQ(t->base, 36) << "Vamp has neither 38 nor 37";
    EXPECT_EQ(t->base_index, 0);
    EXPECT_EQ(part_named(doc, "Vamp")->base_spart->size, 36);
    EXPECT_EQ(part_named(doc, "Quarter")->base_spart->size, 36);
    delete doc;

    ASSERT_TRUE(write_plain(path("two.vmd"), {"Vamp:36,40"}));
    doc = open_model(path("two.vmd"));
    ASSERT_NE(doc, nullptr);
    // With two sizes there is a single gap, so the step is (40 - 36) / 1 = 4.
    EXPECT_EQ(doc->grading_table->step, 4);
    EXPECT_EQ(doc->grading_table->base, 36);
    EXPECT_EQ(doc->grading_table->base_index, 0);
    delete doc;
}

// min and max are taken over all parts, 36 from Vamp and 41 from Label, but the step comes from
// the last part, and one size has no gap to measure. The step is then 1 and the base stays at the
// middle size 39 although Label doesn't have it; its index is (39 - 36) / 1 = 3.
TEST_F(ModelFiles, PlainModelWhoseLastPartHasOneSize)
{
    ASSERT_TRUE(write_plain(path("single.vmd"), {"Vamp:36,37,38,39,40", "Label:41"}));
    VCAMModel *doc = open_model(path("single.vmd"));
    ASSERT_NE(doc, nullptr);
    VCAMGrading *t = doc->grading_table;
    EXPECT_EQ(t->min, 36);
    EXPECT_EQ(t->max, 41);
    EXPECT_EQ(t->step, 1);
    EXPECT_EQ(t->base, 39);  // int((41 + 36 + 1) / 2)
    EXPECT_EQ(t->base_index, 3);
    EXPECT_EQ(t->n_sizes, 0) << "no size list is generated";
    EXPECT_EQ(part_named(doc, "Vamp")->base_spart->size, 36) << "each part keeps its smallest size";
    delete doc;
}

TEST_F(ModelFiles, PlainModelsWithoutSizesOrWithSizesThatMakeNoStep)
{
    // Two parts of one size number each: a step of 0 is never used.
    ASSERT_TRUE(write_plain(path("same.vmd"), {"A:37,37", "B:37,37"}));
    VCAMModel *doc = open_model(path("same.vmd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->grading_table->step, 1);
    EXPECT_EQ(doc->grading_table->base_index, 0);
    delete doc;

    // Nothing after the colon means a part without sizes. The parts are still taken into the
    // document, though there is no range to build a table from.
    ASSERT_TRUE(write_plain(path("nosizes.vmd"), {"A:", "B:"}));
    doc = open_model(path("nosizes.vmd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->cam_parts.count, 2);
    EXPECT_EQ(doc->grading_table->min, prefs->grading_min) << "no size read: the table stays as made";
    delete doc;
}

TEST_F(ModelFiles, PlainFilesWithoutOrWithTwoModels)
{
    const int live = storable_objects->count;
    ASSERT_TRUE(write_plain(path("nomodel.vmd"), {"--no-model", "Vamp:36,37"}));
    LogCapture log;
    EXPECT_EQ(open_model(path("nomodel.vmd")), nullptr);
    EXPECT_EQ(storable_objects->count, live) << "every object read is deleted";

    ASSERT_TRUE(write_plain(path("empty.vmd"), {"--empty"}));
    EXPECT_EQ(open_model(path("empty.vmd")), nullptr);
    // The upgrade message comes before the search for a model, so both failed files have logged
    // it, once each.
    EXPECT_EQ(log.count("Adding cam components to file.\n"), 2u);

    ASSERT_TRUE(write_plain(path("twomodels.vmd"), {"--two-models", "Vamp:36,37"}));
    VCAMModel *doc = open_model(path("twomodels.vmd"));
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(log.count("Error: Read more than one Model !\n"), 1u);
    EXPECT_STREQ(doc->model->reference, "PLAIN-1");
    // The surplus model of the file is deleted while reading; otherwise three would be alive here.
    EXPECT_EQ(live_count(VModel::record), 2) << "ours and the one read";
    delete doc;
}

// ---------------------------------------------------------------- merging

TEST_F(ModelFiles, MergingPartsOfAnotherFile)
{
    // The other file: a document with P0 and P1, a local table, a grading
    // axis, nesting directions and notes, and an unused line.
    build_full_document();
    // Vamp is renamed to P0 so that its name clashes with a part of the receiving document, and
    // its two directions get values that can be recognised after the merge.
    VCAMPart *p0 = part_named(current_model, "Vamp");
    free(p0->part->name);
    p0->part->name = strdup("P0");
    p0->grading_dir[1] = point3d(3, 40, 0);
    p0->stretch_dir[1] = point3d(7, 7, 0);
    VPolyline *unused = make_line(3, 0, {{1, 1, 0}, {2, 2, 0}});
    (void)unused;  // belongs to nothing, so the save puts it in Lost&Found
    ASSERT_TRUE(save_model(path("other.vmd")));
    std::string p0_before = describe_part(p0);
    // The other document has to be gone before the merge, undo list included, so that whatever
    // turns up later can only have come from the file.
    delete current_model;
    clear_undo_list();

    current_model = new VCAMModel;
    // Has the same name as a part of the file, but only size 37.
    VCAMPart *mine = make_part("P0", {37}, 37);
    current_model->addPart(mine);
    current_model->model->base_size = 37;
    // Cleared so that the merge itself has to set it again.
    current_model->modified = false;

    // Collects the parts that were merged; the merge returns this same list.
    col_list parts(0);
    {
        storable_libxml_file in(path("other.vmd").c_str());
        ASSERT_EQ(read_parts_into_model(&parts, &in), &parts);
    }
    // P0, Quarter and the Lost&Found part that the save made for the unused line.
    EXPECT_EQ(parts.count, 3);
    EXPECT_TRUE(current_model->modified);
    // The part already there keeps its name and the newcomer gets "new " in front. Quarter and
    // Lost&Found clash with nothing and stay as they are.
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"P0", "new P0", "Quarter", "Lost&Found"}));
    VCAMPart *merged = part_named(current_model, "new P0");
    ASSERT_NE(merged, nullptr);
    // The base size comes from the receiving document: its base_size is 37, which the merged part
    // has.
    EXPECT_EQ(merged->base_spart, size_of(merged, 37)) << "the model's base size";
    EXPECT_NEAR(merged->grading_dir[1].y, 40, 1e-9);
    EXPECT_NEAR(merged->stretch_dir[1].x, 7, 1e-9);
    EXPECT_STREQ(merged->notes, "hand cut\nsoft");
    EXPECT_STREQ(merged->properties, "stitch\ngold");
    // The local table stays behind in the other file, so the merged part must not go on pointing
    // to it.
    EXPECT_EQ(merged->local_grading, nullptr);
    EXPECT_EQ(merged->aux_lines.count, 0) << "only parts, sizes and their lines join";
    EXPECT_EQ(current_model->model->parts.count, 4);

    // A second merge of the same file prefixes the word twice.
    {
        storable_libxml_file in(path("other.vmd").c_str());
        read_parts_into_model(&parts, &in);
    }
    // "new P0" is taken by now, so the prefix is added until the name is free.
    EXPECT_NE(part_named(current_model, "new new P0"), nullptr);
    EXPECT_NE(part_named(current_model, "new Quarter"), nullptr);

    // The next save holds our document only: no second document, none of
    // the other file's CAM parts, tables or model, no lost line.
    LogCapture log;
    // Starts as true, so that false afterwards proves that save_model has set it.
    bool created = true;
    ASSERT_TRUE(save_model(path("merged.vmd"), &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(log.count("lost"), 0u) << log.text();
    std::string text = read_text(path("merged.vmd"));
    EXPECT_EQ(occurrences(text, "class=\"cam.model\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"model\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"cam.grading\""), 1u);
    // The document's own part plus three parts from each of the two merges: 1 + 3 + 3 = 7.
    EXPECT_EQ(occurrences(text, "class=\"cam.part\""), 7u);
    EXPECT_EQ(occurrences(text, "class=\"part\""), 7u);
    VCAMModel *read = open_model(path("merged.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->cam_parts.count, 7);
    // The document read back has its parts sorted by name, so those in memory are sorted before
    // the two descriptions are compared.
    EXPECT_EQ(describe(read), describe([&] {
                  current_model->cam_parts.sort(compare_parts_by_name);
                  return current_model;
              }()));
    delete read;
}

TEST_F(ModelFiles, MergingAPlainFile)
{
    ASSERT_TRUE(write_plain(path("plain.vmd"), {"Vamp:36,37,38", "Quarter:37"}));
    current_model->addPart(make_part("Vamp", {37, 38}, 37, 300));
    // Chosen so that both cases of picking the base occur: Vamp of the file has size 38, Quarter
    // doesn't.
    current_model->model->base_size = 38;
    col_list parts(0);
    storable_libxml_file in(path("plain.vmd").c_str());
    read_parts_into_model(&parts, &in);
    ASSERT_EQ(parts.count, 2);
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"Vamp", "new Vamp", "Quarter"}));
    VCAMPart *merged = part_named(current_model, "new Vamp");
    EXPECT_EQ(merged->base_spart->size, 38);
    EXPECT_EQ(part_named(current_model, "Quarter")->base_spart->size, 37) << "without size 38, its first size";
    // The importer's nesting vector gives the nesting directions.
    EXPECT_NEAR(merged->stretch_dir[1].y - merged->stretch_dir[0].y, 20, 1e-9);
    bool created = true;
    ASSERT_TRUE(save_model(path("after.vmd"), &created));
    EXPECT_FALSE(created);
    // The file's own model must not be saved next to the document's.
    EXPECT_EQ(occurrences(read_text(path("after.vmd")), "class=\"model\""), 1u);
}

// ---------------------------------------------------------------- checking

TEST_F(ModelFiles, CheckModel)
{
    // check_model returns the first problem it meets as a text, or nullptr if there is none. The
    // steps below add and mend one fault after another, which also shows the order of its tests.
    EXPECT_STREQ(check_model(), "Warning: Model is empty (no parts) !");

    VCAMPart *b = make_part("B", {37}, 37);
    VCAMPart *a = make_part("A", {37, 38}, 37, 200);
    current_model->addPart(b);
    current_model->addPart(a);
    // A size is expected of every part as soon as one part has it: A brings in 38, which B lacks.
    EXPECT_STREQ(check_model(), "Part B doesn't have size 38 !\n");
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"A", "B"})) << "the check sorts the parts";

    VCAMPart *a2 = make_part("A", {37, 38}, 37, 400);
    current_model->addPart(a2);
    // B still lacks size 38, yet the name is what gets reported, so names are tested before sizes.
    EXPECT_STREQ(check_model(), "Warning: You have more than one part with the same name 'A' !");
    free(a2->part->name);
    a2->part->name = strdup("");
    EXPECT_STREQ(check_model(), "Warning: you have a part without a reference !");
    free(a2->part->name);
    a2->part->name = nullptr;
    // A null name and an empty one count alike as no reference.
    EXPECT_STREQ(check_model(), "Warning: you have a part without a reference !");
    a2->part->name = strdup("C");
    VScaledPart *b38 = new VScaledPart;
    b38->size = 38;
    // A size needs its parent set as well as its place in the part's list; append only links it
    // in.
    b38->parent = b->part;
    b38->lines.append(make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE | 1, rect(0, 0, 80, 40)));
    b->part->scaled.append(b38);
    EXPECT_EQ(check_model(), nullptr);

    // A part's own check.
    a2->base_spart = nullptr;
    // The sizes of C are still in its list; a null base_spart alone is enough for this message.
    EXPECT_STREQ(check_model(), "Part C doesn't have any scaled part !");
    a2->base_spart = size_of(a2, 37);
    // Sizes of 0 or below are not compared.
    VScaledPart *zero = new VScaledPart;
    // Only A gets this size. If it were compared like the others, B and C would be reported for
    // lacking size 0.
    zero->size = 0;
    zero->parent = a->part;
    a->part->scaled.append(zero);
    EXPECT_EQ(check_model(), nullptr);

    VCAMPart *without = new VCAMPart;
    current_model->addPart(without);
    // A part straight from its constructor counts as one without a name.
    EXPECT_STREQ(check_model(), "Warning: you have a part without a reference !");
}

// ---------------------------------------------------------------- repair before saving

TEST_F(ModelFiles, LostLinesGoToLostAndFoundOnce)
{
    VCAMPart *part = make_part("Vamp", {37}, 37);
    current_model->addPart(part);
    VPolyline *stitch = static_cast<VPolyline *>(part->base_spart->lines.nodeAt(2)->data);
    // The line stays alive but no size holds it any more, which is what makes it a lost line.
    part->base_spart->lines.remove(stitch);  // let go, not deleted

    LogCapture log;
    bool created = false;
    VCAMPart *lost = recover_lost_lines(&created);
    EXPECT_TRUE(created);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost, part_named(current_model, "Lost&Found"));
    ASSERT_EQ(lost->aux_lines.count, 1);
    EXPECT_EQ(lost->aux_lines.first->data, stitch);

    // save_model runs the same repair itself. The line now belongs to Lost&Found, so it is not
    // lost a second time and no new part is made.
    ASSERT_TRUE(save_model(path("one.vmd"), &created));
    EXPECT_FALSE(created);
    EXPECT_EQ(lost->aux_lines.count, 1) << "a second save does not add it again";

    // A second lost line joins the same part.
    VPolyline *hole = static_cast<VPolyline *>(part->base_spart->lines.nodeAt(1)->data);
    part->base_spart->lines.remove(hole);
    EXPECT_EQ(recover_lost_lines(&created), lost);
    EXPECT_FALSE(created);
    EXPECT_EQ(lost->aux_lines.count, 2);

    VCAMModel *read = open_model(path("one.vmd"));
    ASSERT_NE(read, nullptr);
    // one.vmd was saved before the hole was let go, so it holds the stitch line only.
    EXPECT_EQ(part_named(read, "Lost&Found")->aux_lines.count, 1);
    delete read;
}

TEST_F(ModelFiles, EmptyLineReadFromAFileIsNoLostLine)
{
    VCAMPart *part = make_part("Vamp", {37}, 37);
    current_model->addPart(part);
    ASSERT_TRUE(save_model(path("good.vmd")));
    // The stitch line of the file loses its points.
    std::string text = read_text(path("good.vmd"));
    // The number of points and the points themselves are taken out together, so that the file
    // stays consistent and simply describes a line of no points.
    std::string emptied = replace_all(text, "<int name=\"npts\">3</int>", "<int name=\"npts\">0</int>");
    for (const char *point : {"index=\"0\" x=\"5.000000\" y=\"5.000000\"", "index=\"1\" x=\"60.000000\" y=\"5.000000\"",
                              "index=\"2\" x=\"60.000000\" y=\"30.000000\""})
        emptied = replace_all(emptied, std::string("<point3d name=\"ctl\" ") + point + "/>", "");
    // Stops the test if the texts searched for no longer match what the writer produces, as it
    // would then run on an undamaged file.
    ASSERT_NE(emptied, text);
    write_text(path("empty_line.vmd"), emptied);

    LogCapture log;
    VCAMModel *read = open_model(path("empty_line.vmd"));
    ASSERT_NE(read, nullptr);
    delete current_model;
    current_model = read;
    bool created = true;
    ASSERT_TRUE(save_model(path("again.vmd"), &created));
    EXPECT_FALSE(created);
    // The empty line is dropped instead of being carried into a Lost&Found part, which would have
    // changed the document on a mere open and save.
    EXPECT_EQ(part_named(current_model, "Lost&Found"), nullptr);
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"Vamp"}));
    std::string again = read_text(path("again.vmd"));
    EXPECT_EQ(occurrences(again, "class=\"polyline\""), 3u) << "outline, hole and aux line";
}

// Covers four kinds of stray part: one that can join as it is, one that fails its check, a pattern
// part with nothing to draw, and a pattern part that needs a new CAM part around it. The first and
// the last come back into the document; the other two are kept out of the file.
TEST_F(ModelFiles, LostPartsAndPatternParts)
{
    VCAMPart *kept = make_part("Vamp", {37}, 37);
    current_model->addPart(kept);
    // A CAM part that never joined the document, one that fails its own
    // check, a pattern part without lines and one with lines.
    VCAMPart *lost = make_part("Quarter", {37}, 37, 200);
    VCAMPart *broken = make_part("Broken", {37}, 37, 400);
    broken->base_spart = nullptr;
    VPart *empty = new VPart;
    empty->name = strdup("Empty");
    VScaledPart *empty_size = new VScaledPart;
    empty_size->parent = empty;
    empty->scaled.append(empty_size);
    current_model->model->parts.append(empty);
    // Makes a pattern part that no CAM part holds. The holder is cut off from it before being
    // deleted, or the part would go with it.
    VCAMPart *holder = make_part("Orphan", {37, 38}, 37, 600);
    VPart *orphan = holder->part;
    holder->part = nullptr;
    holder->base_spart = nullptr;
    // The holder's auxiliary lines are deleted first; left alive, they would count as lost lines
    // and bring about a Lost&Found part.
    while (holder->aux_lines.count > 0)
        delete static_cast<VPolyline *>(holder->aux_lines.removeNode(holder->aux_lines.first));
    delete holder;

    LogCapture log;
    bool created = true;
    EXPECT_EQ(recover_lost_lines(&created), nullptr) << log.text();
    EXPECT_FALSE(created);
    EXPECT_EQ(log.count("Error: Found one lost Part 'Quarter'\n"), 1u);
    EXPECT_EQ(log.count("Error: Part Broken doesn't have any scaled part !\n"), 1u);
    EXPECT_EQ(log.count("Error: Found one lost Part 'Orphan'\n"), 1u);
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"Vamp", "Quarter", "Orphan"}));
    EXPECT_EQ(part_named(current_model, "Quarter"), lost);
    // The pattern part itself is reused, not copied; only the CAM part around it is new.
    EXPECT_EQ(part_named(current_model, "Orphan")->part, orphan);
    EXPECT_EQ(part_named(current_model, "Orphan")->base_spart->size, 37);
    // A save_flag of 0 keeps an object out of the file while it stays alive in memory. The empty
    // part's size needs it too, as objects are written one by one.
    EXPECT_EQ(broken->save_flag, 0);
    EXPECT_EQ(empty->save_flag, 0);
    EXPECT_EQ(empty_size->save_flag, 0);
    EXPECT_EQ(current_model->model->parts.findNode(empty), nullptr);

    ASSERT_TRUE(save_model(path("repaired.vmd")));
    std::string text = read_text(path("repaired.vmd"));
    EXPECT_EQ(text.find("Broken"), std::string::npos) << "the broken part and its lines stay out";
    EXPECT_EQ(text.find("Empty"), std::string::npos);
    VCAMModel *read = open_model(path("repaired.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(part_names(read), (std::vector<std::string>{"Orphan", "Quarter", "Vamp"}));
    EXPECT_EQ(part_named(read, "Lost&Found"), nullptr);
    delete read;
    // Neither part belongs to the document, so nobody else frees them.
    delete broken;
    delete empty;
}

TEST_F(ModelFiles, PurgeAttachmentGroups)
{
    VCAMPart *part = make_part("Vamp", {37}, 37);
    current_model->addPart(part);
    VPolyline *stitch = static_cast<VPolyline *>(part->base_spart->lines.nodeAt(2)->data);
    VPolyline *outline = part->base_spart->firstOutline();
    ASSERT_NE(create_attachment(stitch, outline, 0, 1), nullptr);
    const int groups = live_count(VCAMAttachmentGroup::record);
    // The constructor enters the group among the live objects, so it is counted, and could be
    // saved, although nobody keeps the pointer.
    new VCAMAttachmentGroup;  // no line refers to it
    purge_attachment_groups();
    EXPECT_EQ(live_count(VCAMAttachmentGroup::record), groups);
    // The group in use has to survive with its attachment; a purge that deleted too much would
    // leave the line pointing to freed memory.
    ASSERT_NE(stitch->atts, nullptr);
    EXPECT_EQ(stitch->atts->sl_atts.count, 1);
}

// ---------------------------------------------------------------- damaged files

TEST_F(ModelFiles, UnregisteredObjectsAreDropped)
{
    build_full_document();
    ASSERT_TRUE(save_model(path("good.vmd")));
    std::string text = read_text(path("good.vmd"));
    // An object of a class nobody registered is read as a storableUndefined. These have to be gone
    // after the read, and the pointer to one becomes nullptr while the rest of the document is
    // kept.
    std::string odd = replace_all(text, "class=\"property-table\"", "class=\"martian.table\"");
    ASSERT_NE(odd, text);
    write_text(path("odd.vmd"), odd);
    const int undefined_before = live_count(storableUndefined::record);
    VCAMModel *read = open_model(path("odd.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(live_count(storableUndefined::record), undefined_before);
    EXPECT_EQ(read->model->props, nullptr);
    EXPECT_EQ(read->cam_parts.count, 2);
    delete read;
}

TEST_F(ModelFiles, TwoDocumentsInOneFile)
{
    build_full_document();
    // A second live document. The writer is used directly because save_model keeps to one
    // document, while this writes everything in storable_objects.
    VCAMModel *second = new VCAMModel;
    second->addPart(make_part("Extra", {37}, 37));
    {
        storable_libxml_file out(path("two.vmd").c_str());
        out.compression = 0;
        ASSERT_EQ(out.write(storable_objects), 1);
    }
    delete second;

    LogCapture log;
    const int parts_before = live_count(VCAMPart::record);
    // The reader stays in scope, unlike within open_model, so that its list objects_read can be
    // looked at after the read.
    storable_libxml_file in(path("two.vmd").c_str());
    VCAMModel *read = read_model(&in);
    ASSERT_NE(read, nullptr);
    // The objects read that are left are all alive.
    std::vector<storable *> read_objects;
    // The pointers are only compared with the live objects and never followed, so an entry that
    // had been freed would show up as a failed check, not as a crash.
    for (int i = 0; i < in.objects_read.count; ++i)
        read_objects.push_back(static_cast<storable *>(in.objects_read.nodeAt(i)->data));
    for (storable *o : read_objects)
        EXPECT_NE(storable_objects->findNode(o), nullptr);
    EXPECT_EQ(log.count("Error: Read more than one CAMModel !\n"), 1u);
    EXPECT_EQ(part_names(read), (std::vector<std::string>{"Quarter", "Vamp"}));
    // Quarter and Vamp are new; Extra was deleted together with the second document.
    EXPECT_EQ(live_count(VCAMPart::record), parts_before + 2) << "the second document went with its part";
    delete read;

    // Two documents that list the same parts and tables: each object is
    // kept by the first and freed once.
    std::string text = read_text(path("two.vmd"));
    size_t at = text.find(" class=\"cam.model\">");
    ASSERT_NE(at, std::string::npos);
    // Cuts one whole document object out of the text: back from its class name to the opening tag,
    // then on to the end of "</object>", which is 9 characters long.
    size_t start = text.rfind("<object ", at);
    std::string first_doc = text.substr(start, text.find("</object>", at) + 9 - start);
    std::string id = between(first_doc, "<object id=\"", "\"");
    // Under an id of its own the copy is a further document, whose pointers name the same parts
    // and tables as the first.
    std::string copy = replace_all(first_doc, "<object id=\"" + id + "\"", "<object id=\"999999\"");
    std::string shared = text;
    shared.insert(shared.find("</storable-file>"), copy);
    // The announced number of objects has to match again, or the file would be refused for its
    // count and the sharing never tried.
    shared = with_object_count(shared, std::to_string(occurrences(shared, "<object ")));
    write_text(path("shared.vmd"), shared);
    read = open_model(path("shared.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(part_names(read), (std::vector<std::string>{"Quarter", "Vamp"}));
    EXPECT_EQ(describe(read).find("attachment master") != std::string::npos, true);
    EXPECT_EQ(read->model->parts.count, 2);
    delete read;
}

TEST_F(ModelFiles, DanglingReferencesAndMissingModel)
{
    build_full_document();
    ASSERT_TRUE(save_model(path("good.vmd")));
    std::string text = read_text(path("good.vmd"));

    // A part reference to nothing, a part listed twice, and no model.
    std::string first_part = between(text, "<pointer name=\"cam-part\" index=\"0\" idref=\"", "\"");
    std::string second_part = between(text, "<pointer name=\"cam-part\" index=\"1\" idref=\"", "\"");
    std::string model_id = between(text, "<pointer name=\"model\" idref=\"", "\"");
    ASSERT_FALSE(first_part.empty() || second_part.empty() || model_id.empty());
    // Index 1 now repeats the first part and a new index 2 points to an id that no object has. The
    // second part stays in the file but no list names it any more.
    std::string damaged = replace_all(text, "<pointer name=\"cam-part\" index=\"1\" idref=\"" + second_part + "\"/>",
                                      "<pointer name=\"cam-part\" index=\"1\" idref=\"" + first_part +
                                          "\"/><pointer name=\"cam-part\" index=\"2\" idref=\"777777\"/>");
    // The count goes up to 3, so that the reader gets as far as the reference to nothing.
    damaged = replace_all(damaged, "<int name=\"n-cam-parts\">2</int>", "<int name=\"n-cam-parts\">3</int>");
    damaged = replace_all(damaged, "<pointer name=\"model\" idref=\"" + model_id + "\"/>",
                          "<pointer name=\"model\" idref=\"888888\"/>");
    ASSERT_NE(damaged, text);
    write_text(path("dangling.vmd"), damaged);

    LogCapture log;
    VCAMModel *read = open_model(path("dangling.vmd"));
    ASSERT_NE(read, nullptr);
    // One message for each kind of damage: the unknown id can't be restored, the repeated part is
    // held twice. That leaves one part in the list.
    EXPECT_EQ(log.count("Error: cannot restore a cam-part\n"), 1u);
    EXPECT_EQ(log.count("held twice"), 1u);
    EXPECT_EQ(read->model, nullptr);
    EXPECT_EQ(read->cam_parts.count, 1);

    // Checked and repaired: the part left out comes back as a lost part, and
    // the document is saved and read again without a model.
    delete current_model;
    current_model = read;
    EXPECT_EQ(check_model(), nullptr);
    bool created = true;
    ASSERT_TRUE(save_model(path("mended.vmd"), &created));
    EXPECT_FALSE(created);
    // The part nobody listed was kept alive by the read, so the repair in save_model finds it and
    // puts it back.
    EXPECT_EQ(log.count("Error: Found one lost Part"), 1u);
    EXPECT_EQ(current_model->cam_parts.count, 2);
    VCAMModel *again = open_model(path("mended.vmd"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cam_parts.count, 2);
    delete again;
}

TEST_F(ModelFiles, BrokenSizeTables)
{
    build_full_document();
    // Two different faults, one in each table: a step that gives no progress from min to max, and
    // a group entry far outside the few sizes there are. Both are saved as they stand, so it is
    // the reader that has to refuse them.
    current_model->grading_table->step = 0;
    VCAMGrading *toe = current_model->findLocalGrading("toe zone");
    toe->groups[1] = 999;
    ASSERT_TRUE(save_model(path("broken.vmd")));

    LogCapture log;
    VCAMModel *read = open_model(path("broken.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(log.count("refused"), 2u) << log.text();
    // A refused table stays in the document but with no sizes, so code that walks its sizes finds
    // none.
    EXPECT_EQ(read->grading_table->n_sizes, 0);
    EXPECT_EQ(read->findLocalGrading("toe zone")->n_sizes, 0);
    delete current_model;
    current_model = read;
    // The document has to remain usable with such tables: with a step of 0 and no sizes, the base
    // index must come out as 0 without dividing by the step.
    EXPECT_EQ(change_base_size(38), nullptr);
    EXPECT_EQ(read->grading_table->base_index, 0);
    EXPECT_TRUE(create_local_grading("new zone"));
    EXPECT_EQ(read->findLocalGrading("new zone")->base_index, 0);
    EXPECT_TRUE(save_model(path("saved.vmd")));

    // A plain model whose middle size lies half a billion size numbers
    // above the sizes a part has: the base still comes down at once.
    ASSERT_TRUE(write_plain(path("wide.vmd"), {"A:30,1e9", "B:30,1e9"}));
    VCAMModel *wide = open_model(path("wide.vmd"));
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->grading_table->base, 30);
    EXPECT_EQ(wide->grading_table->base_index, 0);
    delete wide;
}

}  // namespace
