// Undo snapshots: pushing, dropping redo states, changing the part, the
// labels, deep copies that the part's later changes leave alone, restoring
// a state, and the rule that no snapshot ever reaches a model file.  Run
// under the sanitizer build, these tests also show that every snapshot is
// freed exactly once.
#include "document_support.h"

namespace {

using namespace doc_test;

class Undo : public DocumentTest {
protected:
    VCAMPart *part = nullptr;

    void SetUp() override
    {
        DocumentTest::SetUp();
        part = make_part("Vamp", {36, 37, 38}, 37);
        current_model->addPart(part);
        current_part = part;
    }

    VUndoSnapshot *at(int i) { return static_cast<VUndoSnapshot *>(undo_list.nodeAt(i)->data); }
    int cursor_index() { return undo_list.indexOf(undo_list.cursor ? undo_list.cursor->data : nullptr); }
};

TEST_F(Undo, PushesAndRedoStates)
{
    const int parts_before = live_count(VCAMPart::record);
    push_undo_snapshot(part, "");
    push_undo_snapshot(part, "Delete");
    push_undo_snapshot(part, "Auto Sort");
    EXPECT_EQ(undo_part, part);
    ASSERT_EQ(undo_list.count, 3);
    EXPECT_EQ(cursor_index(), 2);
    EXPECT_STREQ(at(1)->label, "Delete");
    EXPECT_EQ(live_count(VCAMPart::record), parts_before + 3);

    // The shell steps back once; the next push drops the redo state.
    undo_list.cursor = undo_list.cursor->prev;
    static const char paste[] = "Paste";
    push_undo_snapshot(part, paste);
    ASSERT_EQ(undo_list.count, 3);
    EXPECT_EQ(cursor_index(), 2);
    EXPECT_EQ(at(2)->label, paste) << "the label is kept by pointer";
    EXPECT_STREQ(at(1)->label, "Delete");
    EXPECT_EQ(live_count(VCAMPart::record), parts_before + 3);

    // Back to the first state: both later ones go.
    undo_list.cursor = undo_list.first;
    push_undo_snapshot(part, nullptr);
    ASSERT_EQ(undo_list.count, 2);
    EXPECT_STREQ(at(1)->label, "") << "a null label is stored as the empty text";
    EXPECT_EQ(live_count(VCAMPart::record), parts_before + 2);

    // Without a cursor there is no current state: every snapshot goes.
    undo_list.cursor = nullptr;
    push_undo_snapshot(part, "Move");
    ASSERT_EQ(undo_list.count, 1);
    EXPECT_EQ(cursor_index(), 0);

    clear_undo_list();
    EXPECT_EQ(undo_list.count, 0);
    EXPECT_EQ(undo_part, part) << "emptying the list keeps its part";
    EXPECT_EQ(live_count(VCAMPart::record), parts_before);
    clear_undo_list();
}

TEST_F(Undo, AnotherPartOrNone)
{
    VCAMPart *other = make_part("Quarter", {37}, 37, 200);
    current_model->addPart(other);
    push_undo_snapshot(part, "");
    push_undo_snapshot(part, "Delete");
    push_undo_snapshot(other, "Paste");
    EXPECT_EQ(undo_part, other);
    ASSERT_EQ(undo_list.count, 1);
    EXPECT_STREQ(at(0)->label, "Paste");
    EXPECT_STREQ(at(0)->part->name, "Quarter");

    push_undo_snapshot(nullptr, "Delete");
    EXPECT_EQ(undo_part, nullptr);
    EXPECT_EQ(undo_list.count, 0);
    push_undo_snapshot(nullptr, nullptr);
    EXPECT_EQ(undo_list.count, 0);
}

TEST_F(Undo, SnapshotsAreDeepCopies)
{
    part->notes = strdup("two\nlines");
    part->local_grading = nullptr;
    push_undo_snapshot(part, "");
    VUndoSnapshot *snap = at(0);
    std::string state = describe_part(snap);
    EXPECT_EQ(state, describe_part(part));
    EXPECT_NE(snap->part, part->part);
    ASSERT_NE(snap->base_spart, nullptr);
    EXPECT_EQ(snap->base_spart->size, 37);
    EXPECT_EQ(snap->base_spart->parent, snap->part);

    // The part changes; the snapshot does not.
    VPolyline *outline = part->base_spart->firstOutline();
    outline->points[0].x = -50;
    part->aux_lines.append(make_line(2, 0, {{0, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(describe_part(snap), state);
    push_undo_snapshot(part, "Move");

    // The shell's undo overwrites the part with a copy of the earlier state;
    // that copy belongs to the document and is saved like any part.
    undo_list.cursor = undo_list.first;
    VPart *replaced = part->part;
    *part = *static_cast<VCAMPart *>(undo_list.cursor->data);
    current_model->model->parts.remove(replaced);
    current_model->addPart(part);
    EXPECT_EQ(describe_part(part), state);
    ASSERT_EQ(save_model(path("restored.vmd")), true);
    VCAMModel *read = open_model(path("restored.vmd"));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->cam_parts.count, 1);
    EXPECT_EQ(describe_part(static_cast<VCAMPart *>(read->cam_parts.first->data)), state);
    delete read;
}

TEST_F(Undo, SnapshotsNeverReachAFile)
{
    // Attachments in the part, so that the copies have groups too.
    VPolyline *stitch = static_cast<VPolyline *>(part->base_spart->lines.nodeAt(2)->data);
    VPolyline *outline = part->base_spart->firstOutline();
    ASSERT_NE(create_attachment(stitch, outline, 0, 1), nullptr);
    push_undo_snapshot(part, "");
    push_undo_snapshot(part, "Delete");

    // Written without emptying the undo list first, as a careless caller
    // might: the snapshots still stay out, and the repair takes none of them
    // for a lost part or their lines for lost lines.
    LogCapture log;
    bool created = true;
    EXPECT_EQ(recover_lost_lines(&created), nullptr);
    EXPECT_FALSE(created);
    EXPECT_EQ(log.count("lost Part"), 0u);
    EXPECT_EQ(current_model->cam_parts.count, 1);
    storable_libxml_file out(path("with_undo.vmd").c_str());
    out.compression = 0;
    ASSERT_EQ(out.write(storable_objects), 1);
    std::string text = read_text(path("with_undo.vmd"));
    EXPECT_EQ(occurrences(text, "class=\"cam.part\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"part\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"scaledpart\""), 3u);
    EXPECT_EQ(occurrences(text, "class=\"cam.attachment\""), 1u);
    EXPECT_EQ(occurrences(text, "class=\"korvel_prefs\""), 0u) << "nor the preferences";
    EXPECT_EQ(undo_list.count, 2);

    VCAMModel *read = open_model(path("with_undo.vmd"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(describe(read).substr(describe(read).find("part \"Vamp\"")),
              describe(current_model).substr(describe(current_model).find("part \"Vamp\"")));
    delete read;
}

}  // namespace
