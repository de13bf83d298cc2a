// Damaged and hostile model files: every object a read makes has one owner
// of the document kept, or goes.  Each file of tests/fixtures/read (the
// hand-written ones, one for each way a file can make two owners of an
// object or leave objects outside the document, and those the fuzzer
// found) goes through File > Open, Save, New, Save; the sanitizer build
// runs the same table.
#include <dirent.h>

#include <algorithm>

#include "document_support.h"

namespace {

using namespace doc_test;

const std::string fixtures = QUENDAL_SOURCE_DIR "/tests/fixtures/read/";

// What a file gives: a refusal, a model (the part names after the save),
// or for the fuzzer's files either, as long as it is clean.
struct expected_read {
    const char *file;
    bool refused;
    std::vector<std::string> parts_saved;  // empty: not checked
    const char *log;                       // a line the log must hold, or null
};

const expected_read hand_written[] = {
    {"prefs-holding-model.rc", false, {"Vamp"}, "Adding cam components to file.\n"},
    {"plain-two-models.vmd", false, {"Vamp"}, "Error: Read more than one Model !\n"},
    {"documents-sharing-a-part.vmd", false, {"Vamp"}, "Error: Read more than one CAMModel !\n"},
    {"stray-cam-part.vmd", false, {"Vamp"}, "held twice"},
    {"stray-scaledpart.vmd", false, {"Vamp"}, "1 objects of the file belong to nothing of the model, dropped"},
    {"stray-model.vmd", false, {"Vamp"}, "1 objects of the file belong to nothing of the model, dropped"},
    // The pattern part of no CAM part that has a line of its own comes back
    // as a lost part at the save; the one listing the document's size does
    // not.
    {"stray-part.vmd", false, {"Orphan", "Vamp"}, "Error: Found one lost Part 'Orphan'\n"},
};

class ReadOwnership : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        delete current_model;
        current_model = nullptr;
        live = storable_objects->count;
    }

    // Save as the program does: check, empty the undo list, repair,
    // renumber and write what is flagged for saving.
    bool save(const std::string &file)
    {
        check_model();
        clear_undo_list();
        bool created = false;
        recover_lost_lines(&created);
        storable::renumberAll();
        storable_libxml_file out(file.c_str());
        out.compression = 0;
        return out.write(storable_objects) == 1;
    }

    // Open, Save, New, Save; the names of the parts saved, and whether the
    // file opened.  Nothing is left alive afterwards.
    bool open_save_new_save(const std::string &file, std::vector<std::string> &saved_parts)
    {
        current_model = open_model(file);
        bool opened = current_model != nullptr;
        if (opened) {
            EXPECT_TRUE(save(path("saved.vmd")));
            VCAMModel *again = open_model(path("saved.vmd"));
            EXPECT_NE(again, nullptr) << "a file we write reads back";
            if (again) {
                saved_parts = part_names(again);
                std::sort(saved_parts.begin(), saved_parts.end());
                delete again;
            }
        }
        delete current_model;
        current_model = new VCAMModel;
        EXPECT_TRUE(save(path("new.vmd")));
        VCAMModel *empty = open_model(path("new.vmd"));
        EXPECT_NE(empty, nullptr);
        if (empty) {
            EXPECT_EQ(empty->cam_parts.count, 0) << "nothing of the file reached the new model";
            delete empty;
        }
        delete current_model;
        current_model = nullptr;
        EXPECT_EQ(storable_objects->count, live) << "objects of the file outlived its model";
        return opened;
    }

    int live = 0;
};

TEST_F(ReadOwnership, HandWrittenFilesOpenSaveNewSave)
{
    for (const expected_read &row : hand_written) {
        SCOPED_TRACE(row.file);
        LogCapture log;
        std::vector<std::string> parts;
        bool opened = open_save_new_save(fixtures + row.file, parts);
        EXPECT_EQ(opened, !row.refused) << log.text();
        if (!row.parts_saved.empty()) {
            EXPECT_EQ(parts, row.parts_saved) << log.text();
        }
        if (row.log) {
            EXPECT_NE(log.text().find(row.log), std::string::npos) << log.text();
        }
    }
}

TEST_F(ReadOwnership, FuzzerFindingsOpenSaveNewSave)
{
    std::vector<std::string> files;
    if (DIR *dir = opendir((fixtures + "found").c_str())) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                files.push_back(entry->d_name);
        closedir(dir);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        LogCapture log;
        std::vector<std::string> parts;
        open_save_new_save(fixtures + "found/" + file, parts);
    }
}

// A stray part that comes back at the save is the document's until then:
// New drops it with the document, and nothing of it reaches the next file.
TEST_F(ReadOwnership, LostObjectsGoWithTheirDocument)
{
    LogCapture log;
    current_model = open_model(fixtures + "stray-part.vmd");
    ASSERT_NE(current_model, nullptr);
    EXPECT_EQ(part_names(current_model), (std::vector<std::string>{"Vamp"}));
    EXPECT_EQ(current_model->lost.count, 1) << log.text();
    delete current_model;
    current_model = new VCAMModel;
    ASSERT_TRUE(save(path("next.vmd")));
    std::string text = read_text(path("next.vmd"));
    EXPECT_EQ(text.find("Orphan"), std::string::npos);
    EXPECT_EQ(occurrences(text, "class=\"polyline\""), 0u);
    delete current_model;
    current_model = nullptr;
    EXPECT_EQ(storable_objects->count, live);
}

}  // namespace

namespace {

using namespace doc_test;

// Two documents of one id that share their model and main table, in files
// that fail to read: an announced object count that is wrong, a document
// cut short, the documents after what they share.  Each read deletes every
// object it made once, and so does Merge Model.
const char document_of_id_10[] =
    "<object id=\"10\" class=\"cam.model\"><pointer name=\"model\" idref=\"11\"/>"
    "<pointer name=\"grading_table\" idref=\"13\"/><int name=\"n-cam-parts\">1</int>"
    "<pointer name=\"cam-part\" index=\"0\" idref=\"20\"/></object>\n";
const char shared_objects[] =
    "<object id=\"11\" class=\"model\"><string name=\"reference\">M</string>"
    "<pointer name=\"props\" idref=\"12\"/><int name=\"nparts\">1</int>"
    "<pointer name=\"part\" index=\"0\" idref=\"21\"/></object>\n"
    "<object id=\"12\" class=\"property-table\"><int name=\"nprops\">0</int></object>\n"
    "<object id=\"13\" class=\"cam.grading\"><string name=\"name\">(global)</string>"
    "<double name=\"min\">36</double><double name=\"base\">37</double><double name=\"max\">38</double>"
    "<double name=\"step\">1</double><int name=\"n_sizes\">0</int></object>\n"
    "<object id=\"20\" class=\"cam.part\"><pointer name=\"part\" idref=\"21\"/></object>\n"
    "<object id=\"21\" class=\"part\"><string name=\"name\">Vamp</string><int name=\"nscaled\">0</int></object>\n";

std::string shared_file(const std::string &count, bool documents_first, bool cut_short)
{
    std::string docs = std::string(document_of_id_10) + document_of_id_10;
    std::string body = documents_first ? docs + shared_objects : shared_objects + docs;
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file>\n"
                       "<object id=\"0\" class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
                       count + "</int></object>\n" + body;
    return cut_short ? text.substr(0, text.size() - 40) : text + "</storable-file>\n";
}

class FailedRead : public DocumentTest {};

TEST_F(FailedRead, DocumentsOfOneIdSharingTheirTableAreDeletedOnce)
{
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"count too high", shared_file("12", true, false)},
        {"count too high, shared objects first", shared_file("12", false, false)},
        {"cut short", shared_file("8", true, true)},
        {"cut short, shared objects first", shared_file("8", false, true)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int live = storable_objects->count;
        write_text(path("shared.vmd"), c.text);
        LogCapture log;
        EXPECT_EQ(open_model(path("shared.vmd")), nullptr);
        EXPECT_EQ(storable_objects->count, live) << "every object of the failed read is gone";
        storable_libxml_file merged(path("shared.vmd").c_str());
        col_list parts(0);
        EXPECT_EQ(read_parts_into_model(&parts, &merged)->count, 0);
        EXPECT_EQ(storable_objects->count, live);
        // The same objects through the persistence library's own deleter.
        storable_libxml_file plain(path("shared.vmd").c_str());
        EXPECT_EQ(plain.read(1), 0);
        plain.deleteReadObjects();
        EXPECT_EQ(storable_objects->count, live);
    }
}

}  // namespace
