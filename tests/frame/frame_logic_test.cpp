// The frame's logic without a display: Save As naming, the backup and what
// a save writes, the key table, the undo history and its labels, the
// clipboard, scrollbar values and panning, part previews, property names
// and the status texts of a selection.
#include <dlfcn.h>
#include <gdk/gdkkeysyms.h>
#include <pthread.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "callbacks.h"
#include "frame.h"
#include "frame_window.h"
#include "frame_support.h"
#include "key_events.h"
#include "model_text.h"
#include "statusbar.h"
#include "toolbars.h"

using namespace frametest;

// ---------------------------------------------------------------- Save As naming

TEST(SaveAsNaming, ExtensionAndReference)
{
    struct row {
        const char *chosen, *file, *reference;
    };
    // The extension is compared with its case, so "shoe.VMD" gets a second one, and names shorter
    // than ".vmd" must be handled too. The reference is what follows the last slash of the chosen
    // name, unchanged: "shoe.vmd" keeps its extension there.
    const row rows[] = {
        {"/tmp/x/shoe", "/tmp/x/shoe.vmd", "shoe"},
        {"/tmp/x/shoe.VMD", "/tmp/x/shoe.VMD.vmd", "shoe.VMD"},
        {"/tmp/x/shoe.vmd", "/tmp/x/shoe.vmd", "shoe.vmd"},
        {"vmd", "vmd.vmd", "vmd"},
        {"a", "a.vmd", "a"},
        {"/tmp/my models/left boot", "/tmp/my models/left boot.vmd", "left boot"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(save_as_file_name(r.chosen), r.file) << r.chosen;
        EXPECT_EQ(reference_from_file_name(r.chosen), r.reference) << r.chosen;
    }
    EXPECT_EQ(backup_file_name("/tmp/x/shoe.vmd"), "/tmp/x/shoe.vmd~");
}

// ---------------------------------------------------------------- saving

class ModelSave : public shell_fixture {};

TEST_F(ModelSave, BackupOnlyWhenChangedAndEverySaveReadsBack)
{
    std::string dir = fresh_folder("save-backup");
    current_file_name = dir + "/model.vmd";
    // There must be a file under the model's name beforehand, or the save would have nothing to
    // back up.
    write_text(current_file_name, "old content");
    add(square(0, 0, 100));
    add(square(40, 40, 10));
    // The modified flag decides whether this save makes a backup; the file itself is written
    // either way.
    current_model->modified = true;

    on_save_activate(nullptr, nullptr);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(read_text(current_file_name + "~"), "old content");
    file_contents saved = read_back(current_file_name);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["cam.model"], 1);
    EXPECT_EQ(saved.classes["cam.part"], 1) << "an undo snapshot reached the file";
    EXPECT_EQ(saved.classes["korvel_prefs"], 0);
    EXPECT_EQ(saved.base_lines, 2);

    // Unchanged: the file is written again, the backup left alone.
    on_save_activate(nullptr, nullptr);
    // Had the second save made a backup, it would hold the first save here and "old content" would
    // be lost.
    EXPECT_EQ(read_text(current_file_name + "~"), "old content");
    std::string second_save = read_text(current_file_name);

    // Changed again: the backup takes the previous save.
    record_undo_step("Move");
    // Recording an undo step is what marks the model as changed again; no flag is set by hand this
    // time.
    ASSERT_TRUE(current_model->modified);
    on_save_activate(nullptr, nullptr);
    // Compared inside EXPECT_TRUE so that a failure does not print two whole model files.
    EXPECT_TRUE(read_text(current_file_name + "~") == second_save);
    EXPECT_TRUE(read_back(current_file_name).read_ok);
    // After the save the history starts again without an Undo.
    std::string undo, redo;
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "");
    // The one entry left is the state just saved, the starting point for the next command, so
    // there is no label to offer.
    EXPECT_EQ(undo_list.count, 1);
}

TEST_F(ModelSave, PreferencesAndClipboardNeverReachTheFile)
{
    std::string dir = fresh_folder("save-prefs");
    current_file_name = dir + "/model.vmd";
    VPolyline *outline = add(square(0, 0, 100));
    select(outline);
    on_copy_activate(nullptr, nullptr);
    ASSERT_EQ(clipboard.count, 1);
    // Even a preferences object whose save flag got set stays out.
    VPrefs *stray = new VPrefs;
    // The stray object and the program's own preferences both get the flag, so the flag alone
    // cannot be what keeps preferences out of the file.
    stray->save_flag = 1;
    prefs->save_flag = 1;

    on_save_activate(nullptr, nullptr);
    file_contents saved = read_back(current_file_name);
    ASSERT_TRUE(saved.read_ok);
    EXPECT_EQ(saved.classes["korvel_prefs"], 0);
    // One polyline is the outline itself; the copy on the clipboard would make it two.
    EXPECT_EQ(saved.classes["polyline"], 1) << "a clipboard copy reached the file";
    // The stray object is not deleted by this test: drop_read_prefs takes it away and returns how
    // many it dropped, so a second call finds none.
    EXPECT_EQ(drop_read_prefs(), 1);  // the stray one, never the program's own
    EXPECT_NE(prefs, nullptr);
    EXPECT_EQ(drop_read_prefs(), 0);
}

TEST_F(ModelSave, OpenDropsPreferencesReadFromAModelFile)
{
    std::string dir = fresh_folder("open-prefs");
    std::string path = dir + "/with-prefs.vmd";
    add(square(0, 0, 50));
    // An older program wrote its preferences object into model files.
    VPrefs *old = new VPrefs;
    old->save_flag = 1;
    {
        storable_libxml_file file(path.c_str());
        // Here the whole object list is written directly, not through the save command, which is
        // how the flagged preferences get into the file.
        ASSERT_TRUE(file.write(storable_objects));
    }
    // Deleted before the file is opened, so a second preferences object found afterwards could
    // only have come from the file.
    delete old;
    // Checks the setup: without preferences in the file the rest of the test would prove nothing.
    ASSERT_EQ(read_back(path).classes["korvel_prefs"], 1);
    current_model->modified = false;

    open_model(false, path.c_str());
    ASSERT_NE(current_part, nullptr);
    EXPECT_EQ(current_file_name, path);
    // One object of the class is left after opening, and it must be the program's own, not the one
    // read.
    EXPECT_EQ(storable::objectsOfClass(&VPrefs::record)->count, 1);
    EXPECT_EQ(storable::objectsOfClass(&VPrefs::record)->first->data, prefs);
    EXPECT_EQ(current_part->base_spart->lines.count, 1);
    // The opened model saves without the old preferences.
    on_save_activate(nullptr, nullptr);
    EXPECT_EQ(read_back(path).classes["korvel_prefs"], 0);
    // Opening replaced the model that part belonged to, so the pointer is cleared and not used
    // again.
    part = nullptr;
}

// Damaged and hostile files through the program's own File > Open, Save,
// New and Save: nothing is freed twice, and nothing of the file outlives
// its model (the sanitizer build runs this too).
TEST_F(ModelSave, DamagedFilesOpenSaveNewSave)
{
    const char *files[] = {"prefs-holding-model.rc", "plain-two-models.vmd", "documents-sharing-a-part.vmd",
                           "stray-cam-part.vmd",     "stray-scaledpart.vmd", "stray-model.vmd",
                           "stray-part.vmd"};
    std::string dir = fresh_folder("damaged");
    // The count is taken with a fresh empty model. Each turn of the loop ends with the same
    // command, so the two counts can be compared directly.
    on_new_file_activate(nullptr, nullptr);
    part = nullptr;
    const int live = storable_objects->count;
    for (const char *name : files) {
        SCOPED_TRACE(name);
        std::string path = dir + "/" + name;
        // The fixture is copied first, because the save below writes over the file that was
        // opened.
        write_text(path, read_text(std::string(QUENDAL_SOURCE_DIR "/tests/fixtures/read/") + name));
        open_model(false, path.c_str());
        ASSERT_NE(current_model, nullptr);
        ASSERT_NE(current_part, nullptr);
        // However damaged the file, its first part must come through under its name.
        EXPECT_STREQ(static_cast<VCAMPart *>(current_model->cam_parts.first->data)->part->name, "Vamp");
        on_save_activate(nullptr, nullptr);
        file_contents saved = read_back(path);
        EXPECT_TRUE(saved.read_ok);
        // Stray or doubled models in the input are not carried on: what is saved has one model of
        // each class.
        EXPECT_EQ(saved.classes["cam.model"], 1);
        EXPECT_EQ(saved.classes["model"], 1);
        on_new_file_activate(nullptr, nullptr);
        // A part drawn in the new model, saved under a name of its own.
        current_part = VCAMPart::newPart();
        // This part has no lines, so a polyline in the next file could only be a leftover of the
        // damaged one.
        current_model->addPart(current_part);
        current_file_name = dir + "/new.vmd";
        on_save_activate(nullptr, nullptr);
        file_contents next = read_back(current_file_name);
        EXPECT_TRUE(next.read_ok);
        EXPECT_EQ(next.classes["cam.part"], 1) << "nothing of the file reached the new model";
        EXPECT_EQ(next.classes["polyline"], 0);
        current_model->modified = false;
        on_new_file_activate(nullptr, nullptr);
        // Checked in every turn, so a leak is reported with the name of the file that caused it.
        EXPECT_EQ(storable_objects->count, live) << "objects of the file outlived its model";
    }
}

TEST(ModelBackup, MissingFileGivesNoBackupAndOldBackupIsReplaced)
{
    std::string dir = fresh_folder("backup");
    std::string path = dir + "/m.vmd";
    // With no file to copy the answer is false, and no empty backup may appear.
    EXPECT_FALSE(make_backup(path));
    EXPECT_FALSE(file_exists(path + "~"));
    // An older backup is put in place to show that the new one takes its place without an error.
    write_text(path + "~", "older");
    write_text(path, "current");
    EXPECT_TRUE(make_backup(path));
    EXPECT_EQ(read_text(path + "~"), "current");
    EXPECT_EQ(read_text(path), "current") << "the file stays in place until the new one replaces it";
}

TEST_F(ModelSave, WriteIntoAMissingFolderFails)
{
    std::string dir = fresh_folder("save-fail");
    // The missing folder is not created; the writer reports failure through its result. The empty
    // name is refused in the same way.
    EXPECT_FALSE(write_model_file(dir + "/no such folder/m.vmd"));
    EXPECT_FALSE(write_model_file(""));
}

// ---------------------------------------------------------------- saving without threads

namespace {

// While set, every thread creation of this process fails as under a task
// limit; each refusal is counted.
bool refusing_threads = false;
// Set to zero before the save under test and read after it, to show that the refusal was really
// met.
int threads_refused = 0;

}  // namespace

// A definition in the program itself comes before the one in the C library when symbols are
// resolved, so thread creation by shared libraries arrives here too. It must therefore pass calls
// on unchanged whenever the flag is off.
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    if (refusing_threads) {
        ++threads_refused;
        // pthread_create gives its error as the return value and does not use errno. EAGAIN is its
        // answer when the system lacks the resources for another thread.
        return EAGAIN;
    }
    typedef int (*create_function)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    // RTLD_NEXT finds the next definition after this one, the real function. A plain call by name
    // would come back here without end. Being static, the pointer is looked up once.
    static const create_function create = reinterpret_cast<create_function>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attr, start, arg);
}

// A model of some megabytes is compressed on the gzip writer's workers;
// when no thread can be started the save compresses it itself and writes
// the same model.
TEST_F(ModelSave, WithoutThreadsTheSameFile)
{
    std::string dir = fresh_folder("save-threads");
    // A grid of 100 columns and 40 rows, 10 apart, with squares of side 5 that do not touch.
    // Number 250, for example, stands at x = 500, y = 20.
    for (int i = 0; i < 4000; ++i)
        add(square((i % 100) * 10, (i / 100) * 10, 5));
    current_file_name = dir + "/threaded.vmd";
    current_model->modified = true;
    on_save_activate(nullptr, nullptr);
    // A cleared flag means that the save succeeded, so the text read next is a complete file.
    ASSERT_FALSE(current_model->modified);
    std::string threaded = comparable_model_text(current_file_name);
    // Above one megabyte of model text; a smaller model might be compressed without asking for
    // threads, and both saves would then take the same path.
    ASSERT_GT(threaded.size(), 1u << 20) << "too small a model to start the workers";

    current_file_name = dir + "/alone.vmd";
    // Set again so that the check after the save shows that this save succeeded too, not just the
    // first.
    current_model->modified = true;
    threads_refused = 0;
    // Threads are refused during this one call only; everything after it can start threads again.
    refusing_threads = true;
    on_save_activate(nullptr, nullptr);
    refusing_threads = false;
    // Without a refusal the comparison below would merely set two ordinary saves side by side.
    EXPECT_GT(threads_refused, 0) << "no worker was asked for";
    EXPECT_FALSE(current_model->modified);
    EXPECT_TRUE(comparable_model_text(current_file_name) == threaded);
}

// ---------------------------------------------------------------- property names

class PropertyNames : public shell_fixture {};

TEST_F(PropertyNames, NamesPerLineAndIndexesFollowTheirNames)
{
    VPropertyTable *table = current_model->model->props;
    ASSERT_NE(table, nullptr);
    VPolyline *outline = add(square(0, 0, 100));
    // The first name of an empty table gets index 0, which the line below stores.
    ASSERT_EQ(table->insertName("middle"), 0);
    // An older line of another part names "middle".
    VCAMPart *other = VCAMPart::newPart();
    current_model->addPart(other);
    VPolyline *tagged = add(square(0, 0, 10), other);
    // A line does not hold names but indexes into the table, so an insertion that shifts the names
    // makes stored indexes stale unless they are moved along.
    tagged->props = new int[1]{0};
    tagged->nprops = 1;

    // Mixes what has to be tidied: spaces at both ends of a line, a comma, a semicolon and a
    // Windows line end.
    part->properties = strdup("  a, b;c\r\nzeta  \n");
    register_part_properties();

    // Commas and semicolons become spaces one for one, so the comma and the space after it leave
    // two. Outer spaces and the carriage return go, and the newline stays as the end of a name.
    EXPECT_STREQ(part->properties, "a  b c\nzeta\n");
    EXPECT_GE(table->findName("a  b c"), 0);
    EXPECT_GE(table->findName("zeta"), 0);
    // A whole text line is one name; the spaces inside it do not split it.
    EXPECT_LT(table->findName("a"), 0);
    // "a  b c" sorts before "middle": the old line still names "middle".
    ASSERT_EQ(tagged->nprops, 1);
    // "middle" moved from index 0 to 1 when "a  b c" went in before it. An index left at 0 would
    // now name the wrong property.
    EXPECT_STREQ(table->nameAt(tagged->props[0]), "middle");
    // The outline carries both names, once each, even when registered again.
    register_part_properties();
    // Two after the second registration as well: names the line already carries are not added
    // again.
    ASSERT_EQ(outline->nprops, 2);
    std::vector<std::string> names{table->nameAt(outline->props[0]), table->nameAt(outline->props[1])};
    EXPECT_EQ(names[0], "a  b c");
    EXPECT_EQ(names[1], "zeta");
    // The other part had no text: it gets an empty one.
    ASSERT_NE(other->properties, nullptr);
    EXPECT_STREQ(other->properties, "");
}

// ---------------------------------------------------------------- undo history

class UndoHistory : public shell_fixture {};

TEST_F(UndoHistory, LabelsAfterThreeCommandsAndTwoUndos)
{
    VPolyline *outline = add(square(0, 0, 100));
    // The history starts from the square as drawn, so there is a state below A and nothing to undo
    // yet.
    restart_undo_history();
    std::string undo, redo;
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "");
    EXPECT_EQ(redo, "");

    const char *labels[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i) {
        // The first point marks the state: x is -10 after A, -20 after B and -30 after C.
        outline->points[0].x = -10 * (i + 1);
        record_undo_step(labels[i]);
    }
    // The first undo goes from C back to B, the second from B back to A.
    on_undo_menuitem_activate(nullptr, nullptr);
    on_undo_menuitem_activate(nullptr, nullptr);
    undo_redo_labels(undo_list, undo, redo);
    // Undo names the command that led to the present state, Redo the one that would come next.
    EXPECT_EQ(undo, "A");
    EXPECT_EQ(redo, "B");
    // The part is the state after A, in a new VPart standing last in the
    // model's list; the model still counts as changed.
    ASSERT_EQ(current_part->base_spart->lines.count, 1);
    // Read through current_part and not through outline, because the undo put a new VPart with
    // lines of its own in place.
    EXPECT_DOUBLE_EQ(static_cast<VPolyline *>(current_part->base_spart->lines.first->data)->points[0].x, -10);
    EXPECT_EQ(current_model->model->parts.last()->data, current_part->part);
    EXPECT_TRUE(current_model->modified);
    // States in the history are kept out of model files, so a restored one needs its save flags on
    // again, or the next save would leave the part out.
    EXPECT_NE(current_part->save_flag, 0);
    EXPECT_NE(current_part->part->save_flag, 0);

    on_redo_menuitem_activate(nullptr, nullptr);
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "B");
    EXPECT_EQ(redo, "C");

    // A new command drops the redo states.
    record_undo_step("D");
    // C could still be redone before D was recorded. Now D is the newest state and nothing follows
    // it.
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "D");
    EXPECT_EQ(redo, "");
}

TEST_F(UndoHistory, UndoOfAnotherPartsHistoryRestartsIt)
{
    add(square(0, 0, 100));
    record_undo_step("A");
    VCAMPart *other = VCAMPart::newPart();
    current_model->addPart(other);
    add(square(0, 0, 5), other);
    // The current part changes without the history being told, so undo_list still holds the states
    // of the first part.
    current_part = other;
    on_undo_menuitem_activate(nullptr, nullptr);
    // undo_part tells whose history is kept. Since it was another part, the undo restores nothing
    // and begins a new history with this part's present state.
    EXPECT_EQ(undo_part, other);
    EXPECT_EQ(undo_list.count, 1);
    // The line is still there: no state of the first part was put into this one.
    EXPECT_EQ(other->base_spart->lines.count, 1);
}

TEST_F(UndoHistory, UndoAndRedoAtTheEndsRestoreNothing)
{
    VPolyline *outline = add(square(0, 0, 100));
    restart_undo_history();
    // A restored state comes in a new VPart, so finding the same pointer afterwards proves that
    // neither command restored anything.
    VPart *pattern = current_part->part;
    on_undo_menuitem_activate(nullptr, nullptr);
    on_redo_menuitem_activate(nullptr, nullptr);
    EXPECT_EQ(current_part->part, pattern);
    EXPECT_EQ(current_part->base_spart->lines.first->data, outline);
}

// ---------------------------------------------------------------- clipboard

class Clipboard : public shell_fixture {};

TEST_F(Clipboard, PasteTwiceGivesTwoSelectedSetsAndCopiesStayOutOfFiles)
{
    VPolyline *a = add(square(0, 0, 100));
    VPolyline *b = add(square(10, 10, 5));
    select(a);
    select(b);
    on_copy_activate(nullptr, nullptr);
    ASSERT_EQ(clipboard.count, 2);
    col_node *node = clipboard.first;
    // Clipboard copies carry a save flag of 0, which keeps them out of the file while they live
    // beside the model.
    for (int i = 0; i < clipboard.count; ++i, node = node->next)
        EXPECT_EQ(static_cast<VPolyline *>(node->data)->save_flag, 0);

    on_paste_activate(nullptr, nullptr);
    // Plain Paste adds to the auxiliary lines and not to the pattern's own lines.
    ASSERT_EQ(part->aux_lines.count, 2);
    // The pasted copies become the selection in place of the two originals.
    EXPECT_EQ(part->selection.count, 2);
    VPolyline *first_copy = static_cast<VPolyline *>(part->aux_lines.first->data);
    // A pasted line belongs to the model, so it has its save flag on, unlike the clipboard copy it
    // was made from.
    EXPECT_NE(first_copy->save_flag, 0);
    // The copy lies exactly on its original; Paste applies no offset.
    EXPECT_DOUBLE_EQ(first_copy->points[0].x, a->points[0].x);
    on_paste_activate(nullptr, nullptr);
    EXPECT_EQ(part->aux_lines.count, 4);
    EXPECT_EQ(part->selection.count, 2);
    EXPECT_EQ(part->selection.findNode(first_copy), nullptr) << "the second set is the selection";
    std::string undo, redo;
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "Paste");
    EXPECT_TRUE(current_model->modified);
}

TEST_F(Clipboard, CutKeyCopiesThenDeletes)
{
    VPolyline *a = add(square(0, 0, 100));
    add(square(10, 10, 5));
    select(a);
    GdkEventKey key{};
    key.type = GDK_KEY_RELEASE;
    key.keyval = GDK_h;
    key.state = GDK_CONTROL_MASK;
    // With Ctrl held the release is not taken: the handler answers FALSE, which lets GTK go on
    // with the event, and nothing is copied or deleted.
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr));
    EXPECT_EQ(clipboard.count, 0);
    EXPECT_EQ(part->base_spart->lines.count, 2);

    // Here the key is both pressed and released without modifiers, which is what a single-key
    // command needs.
    EXPECT_TRUE(frametest::type_key(GDK_h));
    EXPECT_EQ(clipboard.count, 1);
    EXPECT_EQ(part->base_spart->lines.count, 1);
    EXPECT_EQ(part->selection.count, 0);
    std::string undo, redo;
    undo_redo_labels(undo_list, undo, redo);
    // The cut is a copy followed by the delete command, so the history shows it under "Delete".
    EXPECT_EQ(undo, "Delete");
}

// Ctrl+H typed the usual way: Ctrl goes up before the letter.  The letter's
// release belongs to the Ctrl shortcut and must not cut; the next plain "h"
// does.
TEST_F(Clipboard, ReleaseOfAKeyPressedWithCtrlRunsNoSingleKeyCommand)
{
    VPolyline *a = add(square(0, 0, 100));
    add(square(10, 10, 5));
    select(a);
    // Builds an event from zeroed fields and sends it to the press or the release handler by its
    // type, so the lines below read as a sequence of keystrokes.
    auto send = [](GdkEventType type, guint keyval, guint16 code, guint state) {
        GdkEventKey key{};
        key.type = type;
        key.keyval = keyval;
        key.hardware_keycode = code;
        key.state = state;
        return type == GDK_KEY_PRESS ? on_Korvel_key_press_event(nullptr, &key, nullptr)
                                     : on_Korvel_key_release_event(nullptr, &key, nullptr);
    };
    const guint16 ctrl_code = 37, h_code = 43;
    // A key event's state gives the modifiers held just before it, so the press of Ctrl carries 0
    // and its release carries the Ctrl mask.
    EXPECT_FALSE(send(GDK_KEY_PRESS, GDK_Control_L, ctrl_code, 0));
    EXPECT_FALSE(send(GDK_KEY_PRESS, GDK_h, h_code, GDK_CONTROL_MASK)) << "presses go on to the accelerators";
    EXPECT_FALSE(send(GDK_KEY_RELEASE, GDK_Control_L, ctrl_code, GDK_CONTROL_MASK));
    // The state is 0 by now, so this release by itself looks just like a plain "h". It can be told
    // apart only by remembering how the key was pressed.
    EXPECT_FALSE(send(GDK_KEY_RELEASE, GDK_h, h_code, 0));
    EXPECT_EQ(clipboard.count, 0);
    EXPECT_EQ(part->base_spart->lines.count, 2);

    // Alt the same way.
    EXPECT_FALSE(send(GDK_KEY_PRESS, GDK_h, h_code, GDK_MOD1_MASK));
    EXPECT_FALSE(send(GDK_KEY_RELEASE, GDK_h, h_code, 0));
    EXPECT_EQ(part->base_spart->lines.count, 2);

    // Shows that the ignored releases left nothing behind: the press still answers FALSE and the
    // command runs on the release.
    EXPECT_FALSE(send(GDK_KEY_PRESS, GDK_h, h_code, 0));
    EXPECT_TRUE(send(GDK_KEY_RELEASE, GDK_h, h_code, 0));
    EXPECT_EQ(clipboard.count, 1);
    EXPECT_EQ(part->base_spart->lines.count, 1);
}

// A key pressed while a menu or a dialog had the keyboard (the letter that
// picked a menu item, the Return that closed a message) is released over the
// main window: its release alone runs no single-key command.
TEST_F(Clipboard, ReleaseWithoutItsPressInTheWindowRunsNothing)
{
    VPolyline *a = add(square(0, 0, 100));
    add(square(10, 10, 5));
    select(a);
    GdkEventKey key{};
    // The event is a plain "h" without modifiers, so the missing press is the one thing that can
    // stop it.
    key.type = GDK_KEY_RELEASE;
    key.keyval = GDK_h;
    key.hardware_keycode = 43;
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr));
    EXPECT_EQ(part->base_spart->lines.count, 2);
    EXPECT_TRUE(frametest::type_key(GDK_h, 0, 43)) << "pressed and released here, it runs";
    EXPECT_EQ(part->base_spart->lines.count, 1);
    // The release used up the remembered press, so the same event sent once more does nothing.
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr)) << "one press, one command";
}

TEST_F(Clipboard, PasteAsNewPartWithoutCurrentPart)
{
    VPolyline *a = add(square(0, 0, 100));
    select(a);
    on_copy_activate(nullptr, nullptr);
    // The copies on the clipboard do not depend on the part they came from, so the command has to
    // work with no part current.
    current_part = nullptr;
    on_paste_as_new_part_activate(nullptr, nullptr);
    ASSERT_NE(current_part, nullptr);
    ASSERT_NE(current_part, part);
    // With no part to name it after, the new part gets the fixed word "part".
    EXPECT_STREQ(current_part->part->name, "Paste from part");
    EXPECT_EQ(current_part->base_spart->lines.count, 1);
    // Unlike plain Paste, this command puts the lines into the new part's own pattern and leaves
    // the auxiliary lines empty.
    EXPECT_EQ(current_part->aux_lines.count, 0);
    EXPECT_EQ(current_model->cam_parts.count, 2);
    std::string undo, redo;
    undo_redo_labels(undo_list, undo, redo);
    EXPECT_EQ(undo, "") << "Undo is not offered right after the command";
    // The history has been restarted for the new part, whose first state is the pasted one.
    EXPECT_EQ(undo_part, current_part);
}

TEST_F(Clipboard, PasteAsNewPartNamedAfterTheCurrentPart)
{
    VPolyline *a = add(square(0, 0, 100));
    select(a);
    on_copy_activate(nullptr, nullptr);
    // The name is taken before the command runs, since the command makes another part current.
    const std::string source = part->part->name;
    on_paste_as_new_part_activate(nullptr, nullptr);
    EXPECT_EQ(std::string(current_part->part->name), "Paste from " + source);
}

// ---------------------------------------------------------------- keys

// Which command each key runs: the menu command's own handler, or for the
// keys that do more (open, cut, panning) their effect, tested with the
// clipboard and the view.
TEST(KeyTable, ShortcutsByKeyValue)
{
    using handler = void (*)(GtkMenuItem *, gpointer);
    struct row {
        guint key;
        handler command;
    };
    // Lower and upper case are separate keys: "x" opens the zoom window while "X" zooms to the
    // extents.
    const row rows[] = {
        {GDK_0, on_remove_points_activate},   {GDK_1, on_draw_polyline_activate},
        {GDK_2, on_draw_curve_activate},      {GDK_3, on_move_line_activate},
        {GDK_4, on_rotate_line_activate},     {GDK_5, on_scale_line_activate},
        {GDK_6, on_smooth_line_activate},     {GDK_7, on_edit_point_activate},
        {GDK_8, on_insert_points_activate},   {GDK_9, on_add_points_activate},
        {GDK_X, on_zoom_extents_activate},    {GDK_Z, on_zoom_out_activate},
        {GDK_b, on_exact_transformations_activate}, {GDK_c, on_scan_image_activate},
        {GDK_d, on_undo_menuitem_activate},   {GDK_e, on_add_marker_activate},
        {GDK_f, on_redo_menuitem_activate},   {GDK_g, on_copy_activate},
        {GDK_i, on_attach_multiple_lines_activate}, {GDK_j, on_paste_activate},
        {GDK_k, on_delete_sel_activate},      {GDK_l, on_join_lines_activate},
        {GDK_m, on_aux_to_part_activate},     {GDK_n, on_displace_pattern_activate},
        {GDK_o, on_detach_lines_activate},    {GDK_p, on_measures_activate},
        {GDK_q, on_mirror_activate},          {GDK_r, on_add_notch_activate},
        {GDK_s, on_save_activate},            {GDK_t, on_chamfer_activate},
        {GDK_u, on_attach_lines_activate},    {GDK_v, on_import_dxf_xml_file_activate},
        {GDK_w, on_parallel_line_activate},   {GDK_x, on_zoom_window_activate},
        {GDK_y, on_arc_activate},             {GDK_z, on_zoom_in_activate},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.key);
        const key_shortcut *k = find_key_shortcut(r.key);
        ASSERT_NE(k, nullptr);
        // The row holds the menu item's own callback, so key and menu cannot drift apart.
        EXPECT_EQ(k->handler, r.command);
    }
    // Keys with routines of their own.
    for (guint key : {GDK_a, GDK_h, GDK_Left, GDK_KP_Left, GDK_Right, GDK_KP_Right, GDK_Up, GDK_KP_Up, GDK_Down,
                      GDK_KP_Down}) {
        const key_shortcut *k = find_key_shortcut(key);
        ASSERT_NE(k, nullptr) << key;
        // An entry has either a handler or a run routine here: a null handler tells that run is
        // the one to call.
        EXPECT_EQ(k->handler, nullptr) << key;
        EXPECT_NE(k->run, nullptr) << key;
    }
    // The arrows of the keypad share the routine of the ordinary arrows.
    EXPECT_EQ(find_key_shortcut(GDK_Left)->run, find_key_shortcut(GDK_KP_Left)->run);
    EXPECT_EQ(find_key_shortcut(GDK_Down)->run, find_key_shortcut(GDK_KP_Down)->run);
    // "a" has a command but "A" has none: a capital is not folded to its small letter.
    for (guint key : {GDK_A, GDK_F5, GDK_space})
        EXPECT_EQ(find_key_shortcut(key), nullptr) << key;
    EXPECT_TRUE(shortcut_state_allowed(0));
    // Shift has to pass, since "X" and "Z" are typed with it.
    EXPECT_TRUE(shortcut_state_allowed(GDK_SHIFT_MASK));
    EXPECT_FALSE(shortcut_state_allowed(GDK_CONTROL_MASK));
    // One forbidden modifier is enough, even together with the allowed Shift.
    EXPECT_FALSE(shortcut_state_allowed(GDK_MOD1_MASK | GDK_SHIFT_MASK));
}

TEST(KeyTable, UnhandledKeysAndPressesGoOn)
{
    GdkEventKey key{};
    key.type = GDK_KEY_RELEASE;
    key.keyval = GDK_F5;
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr));
    key.keyval = GDK_A;
    key.state = GDK_SHIFT_MASK;
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr));
    // The release handler checks the type of the event: a press of an arrow key, which is in the
    // table, runs nothing when it arrives here.
    key.type = GDK_KEY_PRESS;
    key.keyval = GDK_Left;
    key.state = 0;
    EXPECT_FALSE(on_Korvel_key_release_event(nullptr, &key, nullptr));
}

// ---------------------------------------------------------------- view

TEST(Scrollbars, ValuesFromWindowAndBounds)
{
    point3d world[2] = {{0, 0, 0}, {100, 50, 0}};
    point3d bounds[2] = {{-20, -10, 0}, {200, 40, 0}};
    // The range covers both the window and the bounds: from min(0, -20) = -20 to max(100, 200) =
    // 200. The page is the width of the window, 100.
    scrollbar_setting h = horizontal_scrollbar_setting(world, bounds);
    EXPECT_DOUBLE_EQ(h.lower, -20);
    EXPECT_DOUBLE_EQ(h.upper, 200);
    EXPECT_DOUBLE_EQ(h.value, 0);
    EXPECT_DOUBLE_EQ(h.page_size, 100);
    // Scrollbar values grow downwards and y grows upwards, so the edges change sign: lower is
    // -max(50, 40) = -50 and upper is -min(0, -10) = 10.
    scrollbar_setting v = vertical_scrollbar_setting(world, bounds);
    EXPECT_DOUBLE_EQ(v.lower, -50);
    EXPECT_DOUBLE_EQ(v.upper, 10);
    EXPECT_DOUBLE_EQ(v.value, -50) << "the vertical value is the negated top edge";
    EXPECT_DOUBLE_EQ(v.page_size, 50);

    point3d inside[2] = {{-5, -5, 0}, {5, 5, 0}};
    point3d wide[2] = {{-100, -100, 0}, {100, 100, 0}};
    // A window inside the bounds: the bounds alone give the range, and the value is again minus
    // the top edge, -5.
    v = vertical_scrollbar_setting(inside, wide);
    EXPECT_DOUBLE_EQ(v.value, -5);
    EXPECT_DOUBLE_EQ(v.lower, -100);
    EXPECT_DOUBLE_EQ(v.upper, 100);
}

class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Panning changes nothing but the world window, so a canvas that is not shown on a display
        // will do.
        canvas_view = new VGLCanvas();
        canvas_view->world[0] = point3d(0, 0, 0);
        canvas_view->world[1] = point3d(200, 100, 0);
    }
    void TearDown() override
    {
        delete canvas_view;
        // The view is a global that other tests see too, so it must not keep pointing at the
        // deleted canvas.
        canvas_view = nullptr;
    }
};

TEST_F(ViewFixture, ArrowKeysPanByATenth)
{
    EXPECT_TRUE(frametest::type_key(GDK_Left));
    // A tenth of the width of 200 is 20. Both edges move alike, so the scale of the view stays as
    // it was.
    EXPECT_DOUBLE_EQ(canvas_view->world[0].x, -20);
    EXPECT_DOUBLE_EQ(canvas_view->world[1].x, 180);
    EXPECT_TRUE(frametest::type_key(GDK_KP_Up));
    // The height is 100, so the step upwards is 10: each direction takes a tenth of its own
    // extent.
    EXPECT_DOUBLE_EQ(canvas_view->world[0].y, 10);
    EXPECT_DOUBLE_EQ(canvas_view->world[1].y, 110);
}

TEST_F(ViewFixture, ScrollbarMovesPanTheView)
{
    GtkAdjustment *h = GTK_ADJUSTMENT(gtk_adjustment_new(0, -1000, 1000, 1, 10, 100));
    GtkAdjustment *v = GTK_ADJUSTMENT(gtk_adjustment_new(0, -1000, 1000, 1, 10, 100));
    // New adjustments carry a floating reference. Sinking it makes the test their owner, which the
    // unref at the end relies on.
    g_object_ref_sink(h);
    g_object_ref_sink(v);

    gtk_adjustment_set_value(h, 0.0005);
    // The user data tells the direction: 0 for the horizontal bar, 1 for the vertical one.
    on_bottom_scrollbar_value_changed(h, GINT_TO_POINTER(0));
    EXPECT_DOUBLE_EQ(canvas_view->world[0].x, 0) << "a move of 0.0005 mm changes nothing";

    gtk_adjustment_set_value(h, 30);
    on_bottom_scrollbar_value_changed(h, GINT_TO_POINTER(0));
    EXPECT_DOUBLE_EQ(canvas_view->world[0].x, 30);
    // The width is kept: 30 + 200 = 230.
    EXPECT_DOUBLE_EQ(canvas_view->world[1].x, 230);

    gtk_adjustment_set_value(v, -150);
    on_bottom_scrollbar_value_changed(v, GINT_TO_POINTER(1));
    EXPECT_DOUBLE_EQ(canvas_view->world[1].y, 150) << "the new top is minus the value";
    // The bottom follows from the kept height of 100: 150 - 100 = 50.
    EXPECT_DOUBLE_EQ(canvas_view->world[0].y, 50);
    g_object_unref(h);
    g_object_unref(v);
}

TEST(PartPreview, NarrowDirectionCentred)
{
    struct row {
        point3d min, max;
    };
    // One box for each shape: higher than wide, wider than high, and a single point, whose size of
    // zero must still give a usable scale.
    const row rows[] = {
        {{0, 0, 0}, {10, 300, 0}},     // tall
        {{-50, 5, 0}, {450, 15, 0}},   // wide
        {{7, 7, 0}, {7, 7, 0}},        // a point
    };
    for (const row &r : rows) {
        matrix4 m = part_preview_transform(r.min, r.max, 64);
        point3d centre((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2, 0);
        point3d pixel = matrix4_transform(m, centre);
        // The icon is 64 pixels wide and high, so the centre of the box must fall on 32 in both
        // directions, whichever of them is the narrow one.
        EXPECT_NEAR(pixel.x, 32, 1e-9);
        EXPECT_NEAR(pixel.y, 32, 1e-9);
        // y grows downwards on the icon.
        point3d above = matrix4_transform(m, point3d(centre.x, centre.y + 1, 0));
        EXPECT_LT(above.y, pixel.y);
    }
}

// ---------------------------------------------------------------- status texts

class SelectionText : public shell_fixture {};

TEST_F(SelectionText, ClockwiseClosedLineTurnsAndShowsPositiveArea)
{
    VPolyline *l = add(square(0, 0, 100));
    // Reversing the points makes the signed area negative, which is the clockwise case this test
    // is about.
    l->reverse();
    ASSERT_LT(signed_area(l->npts, l->points), 0);
    l->flags |= LINE_OUTLINE;
    select(l);
    std::string text = selection_info_text(part);
    // Asking for the text changes the line itself: selection_info_text turns a clockwise closed
    // line round, so its area comes out positive.
    EXPECT_GT(signed_area(l->npts, l->points), 0);
    EXPECT_NE(text.find("; closed; out M0S0]"), std::string::npos) << text;
    EXPECT_NE(text.find("perim=400.0000mm"), std::string::npos) << text;
    // 100 x 100 mm is 10000 mm2, or 1 dm2. Numbers are filled with zeros to three digits before
    // the point.
    EXPECT_NE(text.find("area=001.0000dm2"), std::string::npos) << text;
}

TEST_F(SelectionText, ForcedClosedLineHasNoClosingSegment)
{
    VPolyline *l = add(line({{0, 0}, {10, 0}, {10, 10}}));
    // The flag makes the line count as closed although its last point is not its first.
    l->flags |= LINE_FORCED_CLOSED | LINE_FROZEN_ENTRY;
    select(l);
    std::string text = selection_info_text(part);
    // 10 + 10 = 20. A closing segment from (10, 10) back to (0, 0) would have added about 14.14.
    EXPECT_NE(text.find("Line[3pts; fclosed; frozen M0S0]: perim=020.0000mm"), std::string::npos) << text;
}

TEST_F(SelectionText, UnitsAndCamPieces)
{
    // The units are given as millimetres in one inch and square millimetres in one square foot, so
    // lengths are divided by 25.4 for display.
    prefs->length_units = 25.4;
    prefs->area_units = 92903.04;
    VPolyline *l = add(line({{0, 0}, {25.4, 0}}));
    l->elev = 25.4;
    l->end_elev = 25.4;
    l->vert_angle = 0;
    l->end_vert_angle = 15;
    l->tool_comp = -1;
    select(l);
    std::string text = selection_info_text(part);
    // The length and the elevations of 25.4 mm show as 1. Equal start and end values appear once,
    // as in SElev=1, and different ones as a pair, as in 0->15. A tool_comp of -1 reads TCRight.
    EXPECT_EQ(text, "Line[2pts  M0S0]: perim=001.0000in SElev=1 vangle=0->15 TCRight");
    EXPECT_STREQ(area_unit_label(), "ft2");

    VPolyline *other = add(square(50, 50, 5));
    select(other);
    // With more than one line selected the text is just the count, without the details of either.
    EXPECT_EQ(selection_info_text(part), "2 Selected lines");
    part->selection.clear();
    EXPECT_EQ(selection_info_text(part), "");
}
