// External importer and exporter, digitized material import and Merge
// Model, with stand-in programs written by the test: the argument vectors
// (names with blanks, quotes, $(..) and ; stay one argument), the files
// opened, written and deleted, the material file's lines made into parts,
// and every message.
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "callbacks.h"
#include "edit_commands.h"
#include "exchange_test_support.h"
#include "hide.h"
#include "model_exchange.h"
#include "read_errors.h"

using namespace cmdtest;
using namespace exchangetest;
using frametest::line;
using frametest::square;

namespace {

// A file name no shell may take apart.
const char *kAwkwardName = "my file 'q' \"d\" $(touch pwned); rm x.dat";

// Splits at newlines without an empty last entry for a final newline: "ab\nc\n" gives "ab" at 0 to
// 2, then "c" at 3 to 4, and from becomes 5, the size, which ends the loop. Empty lines inside the
// text are kept, so an empty argument in a recorded vector would show up; empty text gives an
// empty vector.
std::vector<std::string> lines_of_text(const std::string &text)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // The last line may lack its newline; taking the end of the text then puts from one past
        // the size, which also ends the loop.
        if (end == std::string::npos)
            end = text.size();
        out.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    return out;
}

// Runs each test with a new, empty folder as the working directory and puts the directory and the
// two program preferences back afterwards. Tests rely on that directory: the dastrel script writes
// a relative file name, and a shell that ran the $(..) of kAwkwardName would leave its file there.
class Exchange : public command_fixture {
protected:
    // The current part named "A" with a square 30 wide, and a part "B" with
    // a square 10 wide.
    void parts_a_and_b()
    {
        name_part(part, "A");
        add(square(0, 0, 30));
        VCAMPart *b = VCAMPart::newPart();
        current_model->addPart(b);
        name_part(b, "B");
        add(square(0, 0, 10), b);
    }

    std::string folder, bin;
    std::string saved_importer, saved_exporter;
    // An empty string means the old directory could not be read, and TearDown then does not try to
    // go back.
    char saved_cwd[4096] = {0};

    void SetUp() override
    {
        command_fixture::SetUp();
        folder = frametest::fresh_folder("exchange");
        bin = frametest::fresh_folder("exchange_bin");
        saved_importer = prefs->ext_importer;
        saved_exporter = prefs->ext_exporter;
        // A value inherited from the tester's environment would make the import skip the
        // digitizing program. Its mere presence counts, even with an empty value, so it has to be
        // removed rather than emptied.
        unsetenv("DO_NOT_CALL_DASTREL");
        if (!getcwd(saved_cwd, sizeof saved_cwd))
            saved_cwd[0] = 0;
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override
    {
        // ADD_FAILURE rather than an ASSERT, because an ASSERT would return here and skip the
        // restoring of preferences and the base class's TearDown.
        if (saved_cwd[0] && chdir(saved_cwd) != 0)
            ADD_FAILURE() << "cannot go back to " << saved_cwd;
        prefs->ext_importer = saved_importer;
        prefs->ext_exporter = saved_exporter;
        // The hides of material files stay alive unsaved; drop them here.
        col_list hides(*storable::objectsOfClass(&VMaterial::record));
        // The loop walks hides, a list made from the class's list of live objects, so that
        // deleting an object does not depend on what happens to that list meanwhile.
        col_node *n = hides.first;
        for (int i = 0; i < hides.count; ++i, n = n->next)
            delete static_cast<VMaterial *>(n->data);
        // Last, after this class has finished with its own objects and preferences, mirroring
        // SetUp, where the base class goes first.
        command_fixture::TearDown();
    }

    // Names in the order of the model's list. A part without a name gives an empty string instead
    // of being left out, so the size of the result is the number of parts.
    std::vector<std::string> part_names() const
    {
        std::vector<std::string> out;
        col_node *n = current_model->cam_parts.first;
        for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next) {
            VCAMPart *p = static_cast<VCAMPart *>(n->data);
            out.push_back(p->part && p->part->name ? p->part->name : "");
        }
        return out;
    }
    void name_part(VCAMPart *p, const char *name)
    {
        // The part holds its name as malloc'ed memory, so the old one is freed and the new one is
        // made with strdup; a string literal stored here would break the next free. A null old
        // name is fine for free.
        free(p->part->name);
        p->part->name = strdup(name);
    }

    // A material file holding a hide and the lines (the hide owns them in
    // memory, as the digitizing program writes it); nothing stays alive.
    std::string write_material(const std::string &name, std::vector<VPolyline *> lines)
    {
        std::string path = folder + "/" + name;
        VMaterial *hide = new VMaterial;
        col_list objects(0);
        objects.append(hide);
        for (VPolyline *l : lines) {
            // Each line goes into two lists: the hide's area, which makes it the hide's, and the
            // flat list of objects handed to the file writer.
            hide->hidearea.append(l);
            objects.append(l);
        }
        storable_libxml_file file(path.c_str());
        // EXPECT, since a function that returns a value cannot use ASSERT. The path is returned
        // even if the write failed, and the test goes on with that failure noted.
        EXPECT_TRUE(file.write(&objects) && !file.failed());
        // Emptied before the hide is deleted, so that the list is not left with pointers to the
        // dead hide and its lines.
        objects.clear();
        delete hide;
        return path;
    }
    // The four kinds of digitized line.
    std::string write_digitized(const std::string &name)
    {
        // The last two arguments are layer and tool. In order: layer 5 without a tool, layer 0
        // without a tool, layer 0 with tool 3, and an open line on layer 3 without a tool. The
        // import is expected to turn these into 0/1, 0/1, 0/3 and 3/0.
        return write_material(name, {square(0, 0, 100, 5, 0), square(10, 10, 20, 0, 0), square(40, 10, 20, 0, 3),
                                     line({{0, 50}, {90, 50}}, 3, 0)});
    }
};

// The command is split by the quoting rules of a shell but nothing in it is expanded: $(id) comes
// out literally and surrounding blanks vanish. The two file names are added after the split, each
// as one element, so their own quotes and blanks are not looked at.
TEST(ExternalProgramArgv, FileNamesStayOneArgumentEach)
{
    struct argv_case {
        const char *command;
        std::vector<std::string> words;
    } cases[] = {
        {"conv", {"conv"}},
        {"'/opt/my tools/conv' -x 'two words' \"q\"", {"/opt/my tools/conv", "-x", "two words", "q"}},
        {"  conv   --mode=$(id)  ", {"conv", "--mode=$(id)"}},
    };
    for (const argv_case &c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<std::string> expected = c.words;
        expected.push_back(kAwkwardName);
        expected.push_back(std::string(kAwkwardName) + ".vmd");
        EXPECT_EQ(external_program_argv(c.command, kAwkwardName, std::string(kAwkwardName) + ".vmd"), expected);
    }
    // An empty vector is the sign for a command that cannot be run, whether it is empty or its
    // quotes do not pair up.
    EXPECT_TRUE(external_program_argv("", "a", "b").empty());
    EXPECT_TRUE(external_program_argv("conv 'unbalanced", "a", "b").empty());
}

// Saves the document under one set of names, renames the parts in memory, then lets a script hand
// the saved file back. Only a model really loaded from the script's output can show the saved
// names again.
TEST_F(Exchange, ExternalImporterOpensTheModelItWrote)
{
    // The model the stand-in hands back: this document, saved.
    name_part(part, "imported");
    add(square(0, 0, 30));
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    name_part(second, "second");
    std::string model = folder + "/made.vmd";
    ASSERT_TRUE(write_model_file(model));
    // Without this the names would be right even if the import had opened nothing.
    name_part(part, "before");
    name_part(second, "before 2");
    current_model->modified = false;

    std::string record = folder + "/importer_args.txt";
    // The script notes its own path and its arguments, one per line, then copies the saved model
    // to "$3". The preference supplies "the mode" as $1, so the input is $2 and the output name
    // $3; another word in the preference would shift these numbers.
    write_script(bin, "conv", "printf '%s\\n' \"$0\" \"$@\" > '" + record + "'\ncp '" + model + "' \"$3\"\n");
    prefs->ext_importer = bin + "/conv 'the mode'";
    std::string input = folder + "/" + kAwkwardName;
    write_text(input, "foreign data");
    scripted_chooser chooser;
    chooser.answers = {input};
    on_external_importer_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_EQ(chooser.calls.size(), 1u);
    EXPECT_EQ(chooser.calls[0].title, "Import external model file:");
    EXPECT_EQ(chooser.calls[0].pattern, "*");
    EXPECT_TRUE(chooser.calls[0].open);
    // The expected order is program, words of the preference, input, output. The output name is
    // the whole input name with .vmd added, not with its extension replaced.
    EXPECT_EQ(lines_of_text(read_text(record)),
              (std::vector<std::string>{bin + "/conv", "the mode", input, input + ".vmd"}));
    // The working directory is folder, so this is where the touch inside the file name would have
    // left its file.
    EXPECT_FALSE(file_exists(folder + "/pwned"));
    EXPECT_EQ(part_names(), (std::vector<std::string>{"imported", "second"}));
    ASSERT_TRUE(current_part);
    EXPECT_STREQ(current_part->part->name, "imported");
    EXPECT_TRUE(file_exists(input + ".vmd")) << "the importer's output stays";
}

// Covers a preference that is empty, four ways for the program to fail, and a cancelled chooser.
// In the four failures the same model object must stay current, checked by pointer, so a model
// reloaded with equal contents would not pass.
TEST_F(Exchange, ExternalImporterFailuresChangeNothing)
{
    scripted_chooser chooser;
    // Not configured: no chooser either.
    prefs->ext_importer = "";
    on_external_importer_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "External program not defined in preferences dialog !");
    EXPECT_TRUE(chooser.calls.empty());

    struct failure {
        const char *what;
        std::string command;
    } cases[] = {
        {"exit 1", write_script(bin, "fail", "exit 1\n")},
        {"missing program", bin + "/nowhere"},
        {"killed", write_script(bin, "killed", "kill -9 $$\n")},
        {"unbalanced quote", "conv 'x"},
    };
    VCAMModel *before = current_model;
    for (const failure &c : cases) {
        SCOPED_TRACE(c.what);
        prefs->ext_importer = c.command;
        user.messages.clear();
        chooser.answers.push_back(folder + "/in.dat");
        on_external_importer_activate(nullptr, nullptr);
        // One message for all four: a non-zero exit status, a program that cannot be started, an
        // end by signal, and a command that does not split into words. Comparing the whole list
        // also catches a second message.
        EXPECT_EQ(user.messages, std::vector<std::string>{"Error executing external importer !"});
        EXPECT_EQ(current_model, before);
        EXPECT_EQ(current_part, part);
    }
    // A cancelled choice runs nothing.
    std::string record = folder + "/ran";
    // The script's one effect is to create a file, so the absence of that file shows that it did
    // not run. std::nullopt is the chooser's answer for a cancelled choice.
    prefs->ext_importer = write_script(bin, "touchy", "touch '" + record + "'\n");
    chooser.answers.push_back(std::nullopt);
    user.messages.clear();
    on_external_importer_activate(nullptr, nullptr);
    EXPECT_TRUE(user.messages.empty());
    EXPECT_FALSE(file_exists(record));
}

TEST_F(Exchange, ExternalExporterArgvAndTheTemporaryFileGoneWhateverTheStatus)
{
    name_part(part, "exported");
    add(square(0, 0, 30));
    for (int status : {0, 3}) {
        SCOPED_TRACE(status);
        std::string record = folder + "/exporter_args.txt", copy = folder + "/seen.vmd";
        // The second round uses the same record file; a leftover from the first would pass for a
        // run that did not happen.
        unlink(record.c_str());
        // The arguments are --flag as $1, the temporary model as $2 and the chosen name as $3. The
        // model is copied aside while the script runs, because it is expected to be gone once the
        // command returns; the copy is read back afterwards to see what was exported.
        write_script(bin, "exp", "printf '%s\\n' \"$0\" \"$@\" > '" + record + "'\ncp \"$2\" '" + copy + "'\nexit " +
                                     std::to_string(status) + "\n");
        prefs->ext_exporter = bin + "/exp --flag";
        std::string chosen = folder + "/" + kAwkwardName;
        scripted_chooser chooser;
        chooser.answers = {chosen};
        record_undo_step("Something");
        // Makes sure there is an undo step to lose; otherwise the later check for an empty list
        // would prove nothing.
        ASSERT_GT(undo_list.count, 0);
        user.messages.clear();
        on_external_exporter_activate(nullptr, nullptr);
        ASSERT_EQ(chooser.calls.size(), 1u);
        EXPECT_EQ(chooser.calls[0].title, "Export to file:");
        EXPECT_FALSE(chooser.calls[0].open);
        EXPECT_EQ(lines_of_text(read_text(record)),
                  (std::vector<std::string>{bin + "/exp", "--flag", chosen + "_tmp.vmd", chosen}));
        EXPECT_FALSE(file_exists(chosen + "_tmp.vmd"));
        EXPECT_FALSE(file_exists(folder + "/pwned"));
        EXPECT_EQ(frametest::read_back(copy).part_names, std::vector<std::string>{"exported"});
        EXPECT_EQ(undo_list.count, 0) << "the undo list is emptied before the write";
        if (status == 0)
            EXPECT_TRUE(user.messages.empty()) << user.last_message();
        else
            EXPECT_EQ(user.messages, std::vector<std::string>{"Error executing external exporter !"});
    }
}

TEST_F(Exchange, ExternalExporterRefusals)
{
    scripted_chooser chooser;
    prefs->ext_exporter = "";
    on_external_exporter_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "External program not defined in preferences dialog !");
    EXPECT_TRUE(chooser.calls.empty());

    // A temporary file that cannot be written: the program never runs.
    std::string record = folder + "/ran";
    prefs->ext_exporter = write_script(bin, "exp", "touch '" + record + "'\n");
    // The temporary file is named after the chosen one and lies beside it, so a folder that does
    // not exist makes the write fail before the program's turn comes.
    chooser.answers = {folder + "/no such folder/out"};
    on_external_exporter_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Error saving export file !");
    EXPECT_FALSE(file_exists(record));
}

TEST_F(Exchange, DastrelScansBecomePartsNamedByTheRunCounter)
{
    std::string material = write_digitized("scan.vhd");
    std::string args = folder + "/dastrel_args.txt";
    // The script writes to a relative name, as the import expects to find 1_material.vhd in the
    // working directory. It also records how it was called.
    write_script(bin, "dastrel", "printf '%s\\n' \"$0\" \"$@\" > '" + args + "'\ncp '" + material + "' 1_material.vhd\n");
    path_first path(bin);
    scripted_chooser chooser;
    // The run counter lives as long as the program: count from where it is.
    const int runs_before = digitized_part_count;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        // The import leaves the material file behind, so it is removed here; the second run could
        // otherwise read the first run's scan.
        unlink((folder + "/1_material.vhd").c_str());
        on_import_dastrel_vhd_file_activate(nullptr, nullptr);
        EXPECT_TRUE(user.messages.empty()) << user.last_message();
        EXPECT_EQ(read_text(args), bin + "/dastrel\n-a\n") << "found on PATH, one argument";
        ASSERT_TRUE(current_part);
        // With a counter of 4 before the loop the two parts are dastrel_scan_5 and dastrel_scan_6.
        // Fixed numbers would fail whenever another test had scanned before.
        EXPECT_EQ(std::string(current_part->part->name), "dastrel_scan_" + std::to_string(runs_before + run));
    }
    EXPECT_TRUE(chooser.calls.empty());
    // The part the fixture starts with and one for each of the two runs.
    EXPECT_EQ(part_names().size(), 3u);
    EXPECT_TRUE(file_exists(folder + "/1_material.vhd")) << "the material file is not deleted";

    // Layer 5 goes to layer 0, tool-less layer-0 lines get tool 1; the
    // largest line is the outline.
    VScaledPart *base = current_part->base_spart;
    ASSERT_EQ(base->lines.count, 4);
    struct expected_line {
        int layer, tool;
    } expected[] = {{0, 1}, {0, 1}, {0, 3}, {3, 0}};
    col_node *n = base->lines.first;
    for (const expected_line &e : expected) {
        VPolyline *l = static_cast<VPolyline *>(n->data);
        EXPECT_EQ(l->layer, e.layer);
        EXPECT_EQ(l->tool(), e.tool);
        n = n->next;
    }
    EXPECT_EQ(base->firstOutline(), base->lines.first->data);
    // The hides stay in memory, never saved, and hold no line of the parts.
    col_list *hides = storable::objectsOfClass(&VMaterial::record);
    // One hide is left by each run, so the list must hold exactly two.
    ASSERT_EQ(hides->count, 2);
    col_node *h = hides->first;
    for (int i = 0; i < hides->count; ++i, h = h->next) {
        EXPECT_EQ(static_cast<VMaterial *>(h->data)->save_flag, 0);
        // The lines now belong to the part. A hide that still held them would delete them in
        // TearDown, while the part still uses them.
        EXPECT_EQ(static_cast<VMaterial *>(h->data)->hidearea.count, 0);
    }
    std::string saved = folder + "/saved.vmd";
    ASSERT_TRUE(write_model_file(saved));
    EXPECT_EQ(frametest::read_back(saved).classes.count("hide"), 0u);
}

TEST_F(Exchange, WithoutTheDigitizingProgramTheUserChoosesTheFile)
{
    std::string material = write_digitized("left.vhd");
    const int runs_before = digitized_part_count;
    struct fallback {
        const char *what;
        bool variable;
        std::string dastrel_body;  // empty: no dastrel on PATH
    } cases[] = {
        {"DO_NOT_CALL_DASTREL set", true, "touch ran\n"},
        {"dastrel fails", false, "touch ran\nexit 2\n"},
        {"dastrel missing", false, ""},
    };
    for (const fallback &c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of its own for each case, so that the script of an earlier case is not found on
        // PATH in a later one.
        std::string here = frametest::fresh_folder("exchange_fallback");
        std::string path_value = here;
        if (!c.dastrel_body.empty())
            write_script(here, "dastrel", c.dastrel_body);
        else
            path_value += ":/usr/bin:/bin";
        path_first path(path_value);
        // Set to an empty value on purpose: the variable counts by being there, not by what it
        // contains.
        if (c.variable)
            setenv("DO_NOT_CALL_DASTREL", "", 1);
        scripted_chooser chooser;
        chooser.answers = {material};
        on_import_dastrel_vhd_file_activate(nullptr, nullptr);
        // Removed before the first ASSERT, which could leave the test early and hand the variable
        // on to later tests.
        unsetenv("DO_NOT_CALL_DASTREL");
        // True in the second case alone, where the program starts and then fails. With the
        // variable set the script is on PATH but must not be started, and in the third case there
        // is nothing to start.
        EXPECT_EQ(file_exists(folder + "/ran"), !c.variable && !c.dastrel_body.empty());
        // Every case looks at the same file, so it must not survive into the next one.
        unlink((folder + "/ran").c_str());
        ASSERT_EQ(chooser.calls.size(), 1u);
        EXPECT_EQ(chooser.calls[0].title, "Dastrel material file ?");
        EXPECT_EQ(chooser.calls[0].pattern, "*.vhd");
        EXPECT_EQ(chooser.calls[0].initial, "1_material.vhd");
        EXPECT_TRUE(chooser.calls[0].open);
        ASSERT_TRUE(current_part);
        EXPECT_STREQ(current_part->part->name, "left");
    }
    EXPECT_EQ(digitized_part_count, runs_before) << "chosen files do not count as scans";
}

TEST_F(Exchange, MaterialFileProblems)
{
    // The part name is the file name without its folder and without its last extension. Dots in
    // folder names do not count, an earlier dot in the file name stays, and a name without an
    // extension is kept whole.
    EXPECT_EQ(material_part_name("/a/b.c/left.vhd"), "left");
    EXPECT_EQ(material_part_name("left.vhd"), "left");
    EXPECT_EQ(material_part_name("/x/shoe.left.vhd"), "shoe.left");
    EXPECT_EQ(material_part_name("/x.y/plain"), "plain");

    std::string only_hide = write_material("hide.vhd", {});
    std::string broken = folder + "/broken.vhd";
    // The text ends in the middle of a tag, so the file starts as proper XML and then fails to
    // parse, unlike the next one, which is not XML from its first character.
    write_text(broken, "<?xml version=\"1.0\"?>\n<storable><object class=\"polyline\" id=\"1\"><attr");
    std::string not_xml = folder + "/text.vhd";
    write_text(not_xml, "this is no material file\n");
    struct problem {
        std::string path;
        const char *message;
    } cases[] = {
        {only_hide, "Dastrel material file is empty !"},
        {broken, "Error reading Dastrel material file !"},
        {not_xml, "Error reading Dastrel material file !"},
        {folder + "/missing.vhd", "Error reading Dastrel material file !"},
    };
    // Sends each case straight to the chooser, whose answer is the file under test.
    setenv("DO_NOT_CALL_DASTREL", "1", 1);
    for (const problem &c : cases) {
        SCOPED_TRACE(c.path);
        scripted_chooser chooser;
        chooser.answers = {c.path};
        user.messages.clear();
        on_import_dastrel_vhd_file_activate(nullptr, nullptr);
        // A readable file with a hide but no lines has a message of its own; unreadable, cut and
        // absent files share the other one. In each case no part may have been added and the
        // current part stays.
        EXPECT_EQ(user.messages, std::vector<std::string>{c.message});
        EXPECT_EQ(current_model->cam_parts.count, 1);
        EXPECT_EQ(current_part, part);
    }
    unsetenv("DO_NOT_CALL_DASTREL");
}

TEST_F(Exchange, OtherObjectsOfAMaterialFileGoTheirLinesStay)
{
    // A size that owns two lines, and a part of its own: both go, the
    // lines come to the new part.
    std::string path = folder + "/odd.vhd";
    {
        VScaledPart *size = static_cast<VScaledPart *>(VScaledPart::create());
        size->lines.append(square(0, 0, 40, 5, 0));
        size->lines.append(square(5, 5, 5, 2, 4));
        VPart *other = static_cast<VPart *>(VPart::create());
        col_list objects(0);
        objects.append(size);
        objects.append(other);
        // The lines are written as objects of their own, so they are listed beside the size that
        // refers to them.
        col_node *n = size->lines.first;
        for (int i = 0; i < size->lines.count; ++i, n = n->next)
            objects.append(n->data);
        storable_libxml_file file(path.c_str());
        ASSERT_TRUE(file.write(&objects) && !file.failed());
        objects.clear();
        delete size;
        delete other;
    }
    // Counted after the test's own objects are deleted, so the differences below come from reading
    // the file alone.
    int live_sizes = storable::objectsOfClass(&VScaledPart::record)->count;
    int live_parts = storable::objectsOfClass(&VPart::record)->count;
    std::string error;
    VCAMPart *made = part_from_material_file(path, "odd", &error);
    ASSERT_TRUE(made) << error;
    // The file brings a part and a size, and the import makes a new part and size as well. An
    // increase of 1 rather than 2 shows that those from the file were deleted, while the two lines
    // checked below outlived the size that held them.
    EXPECT_EQ(storable::objectsOfClass(&VPart::record)->count, live_parts + 1) << "only the new part's";
    EXPECT_EQ(storable::objectsOfClass(&VScaledPart::record)->count, live_sizes + 1) << "only the new size";
    ASSERT_EQ(made->base_spart->lines.count, 2);
    VPolyline *first = static_cast<VPolyline *>(made->base_spart->lines.first->data);
    VPolyline *second = static_cast<VPolyline *>(made->base_spart->lines.first->next->data);
    // The first line was written with layer 5 and no tool and comes back as layer 0 with tool 1;
    // the second, layer 2 with tool 4, is not changed.
    EXPECT_EQ(first->layer, 0);
    EXPECT_EQ(first->tool(), 1);
    EXPECT_EQ(second->layer, 2);
    EXPECT_EQ(second->tool(), 4);
    EXPECT_STREQ(made->part->name, "odd");
    // The function returns the part without adding it to the model, so the caller has to delete
    // it.
    delete made;
}

// Merge Model and the material import add their parts beside the part the
// program started with, whether it is still the untouched placeholder or
// the user's own part (renamed "Heel" as the part dialog does).  A merged
// part named like the placeholder comes in as "new P0" beside it.
TEST_F(Exchange, MergeAndMaterialImportAddBesideTheStartPart)
{
    // A file whose one part is P0, and a material file, in a folder that
    // outlives the fixture's.
    name_part(part, "P0");
    add(square(0, 0, 30));
    std::string kept = frametest::fresh_folder("exchange_start_part");
    std::string file = kept + "/p0.vmd";
    ASSERT_TRUE(write_model_file(file));
    std::string material = kept + "/left.vhd";
    // write_digitized writes into the fixture's folder, which the SetUp calls in the loop make
    // anew; the file is moved to the folder that stays.
    ASSERT_EQ(rename(write_digitized("left.vhd").c_str(), material.c_str()), 0);

    struct start_case {
        const char *what;
        bool renamed;
        bool merge;
        std::vector<std::string> names_after;
    } cases[] = {
        {"merge into a fresh program", false, true, {"P0", "new P0"}},
        {"merge beside Heel", true, true, {"Heel", "P0"}},
        {"material import into a fresh program", false, false, {"P0", "left"}},
        {"material import beside Heel", true, false, {"Heel", "left"}},
    };
    for (const start_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Gives each case a fresh program state. The pairs stay balanced: this TearDown answers
        // the SetUp before it, and the framework's own TearDown answers the last SetUp. The
        // fixture's members, part among them, are new from here on, so nothing may be carried over
        // from the case before.
        TearDown();
        SetUp();
        user.messages.clear();
        // The part a fresh program starts with.
        name_part(part, "P0");
        part->placeholder = true;
        current_model->modified = false;
        ASSERT_TRUE(is_placeholder_part(part));
        // After the renaming and its undo step the part no longer counts as the placeholder, so
        // two of the cases test the import beside a part of the user's.
        if (c.renamed) {
            name_part(part, "Heel");
            record_undo_step("Part properties");
            EXPECT_FALSE(is_placeholder_part(part));
        }
        scripted_chooser chooser;
        if (c.merge) {
            chooser.answers = {file};
            on_merge_model_activate(nullptr, nullptr);
            EXPECT_EQ(user.messages, std::vector<std::string>{"Import 1 new parts."});
        } else {
            setenv("DO_NOT_CALL_DASTREL", "", 1);
            chooser.answers = {material};
            on_import_dastrel_vhd_file_activate(nullptr, nullptr);
            unsetenv("DO_NOT_CALL_DASTREL");
            EXPECT_TRUE(user.messages.empty()) << user.last_message();
        }
        EXPECT_EQ(part_names(), c.names_after);
        // Compared by pointer: a replacement part with the same name would satisfy the check of
        // the names but not this one.
        EXPECT_EQ(current_model->cam_parts.first->data, part) << "the start part is still there";
        EXPECT_TRUE(current_model->modified);
    }
}

TEST_F(Exchange, MergeModelRenamesClashingParts)
{
    parts_a_and_b();
    std::string file = folder + "/other.vmd";
    // The model is merged with a copy of itself, so both names clash and each part read from the
    // file needs a new one.
    ASSERT_TRUE(write_model_file(file));
    current_model->modified = false;
    record_undo_step("Something");

    scripted_chooser chooser;
    chooser.answers = {file};
    on_merge_model_activate(nullptr, nullptr);
    ASSERT_EQ(chooser.calls.size(), 1u);
    EXPECT_EQ(chooser.calls[0].title, "Open File:");
    EXPECT_EQ(chooser.calls[0].pattern, "*.vmd");
    EXPECT_EQ(user.messages, std::vector<std::string>{"Import 2 new parts."});
    EXPECT_EQ(user.message_infos, std::vector<int>{1});
    std::vector<std::string> names = part_names();
    // Sorted because this test is about the names, not about where in the list the merged parts
    // go.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "new A", "new B"}));
    EXPECT_TRUE(current_model->modified);
    EXPECT_EQ(undo_list.count, 0);
    EXPECT_EQ(current_part, part);

    // A file with no parts in it.
    std::string junk = folder + "/junk.vmd";
    write_text(junk, "not a model\n");
    chooser.answers.push_back(junk);
    user.messages.clear();
    on_merge_model_activate(nullptr, nullptr);
    EXPECT_EQ(user.messages, std::vector<std::string>{"Couldn't import any parts: please check the file."});
    // The same four as after the first merge; the failed one neither adds nor removes a part.
    EXPECT_EQ(part_names().size(), 4u);
}

// Memory running out while Merge Model notes what the file's parser
// reported (the parser is stopped there; std::bad_alloc from the seam):
// the user is told, the model, its parts and its undo steps are as they
// were, and nothing read from the file is left alive.
TEST_F(Exchange, MergeModelRunningOutOfMemoryLeavesTheModelAsItWas)
{
    parts_a_and_b();
    std::string whole = folder + "/whole.vmd";
    ASSERT_TRUE(write_model_file(whole));
    // The document cut short of its end: the objects before the cut are
    // read, then the parser reports the cut.
    std::string text;
    // zlib reads the model file whether it is compressed or plain, which gives the text to cut.
    gzFile gz = gzopen(whole.c_str(), "rb");
    ASSERT_NE(gz, nullptr);
    char buffer[4096];
    // gzread returns 0 at the end and -1 on an error, and both stop the loop.
    for (int n; (n = gzread(gz, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    gzclose(gz);
    std::string cut = folder + "/cut.vmd";
    // Drops the last object and puts an unfinished tag in its place, its attribute value still
    // open. The parser therefore has objects behind it when it meets the error, which is what the
    // check for leftovers needs.
    write_text(cut, text.substr(0, text.rfind("<object")) + "<object id=\"9");
    record_undo_step("Something");
    current_model->modified = false;
    int steps = undo_list.count;
    // Counts live objects of all classes, taken after the setup is complete; anything read before
    // the cut and not deleted again would raise it.
    int live = storable_objects->count;
    std::vector<std::string> names = part_names();

    // Installs a hook that throws where a read error is noted and takes it out in the destructor,
    // so it is gone at the end of the block however the block is left. A hook left behind would
    // break the whole-file merge below and later tests.
    struct noting_fails {
        noting_fails() { storable_read_error_noting = [] { throw std::bad_alloc(); }; }
        ~noting_fails() { storable_read_error_noting = nullptr; }
    };
    {
        noting_fails failing;
        scripted_chooser chooser;
        chooser.answers = {cut};
        on_merge_model_activate(nullptr, nullptr);
    }
    EXPECT_EQ(user.messages, std::vector<std::string>{"Not enough memory to import the drawing"});
    EXPECT_EQ(part_names(), names);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(undo_list.count, steps);
    EXPECT_EQ(current_part, part);
    EXPECT_EQ(storable_objects->count, live) << "nothing of the file is left";

    // The whole file merges next.
    user.messages.clear();
    scripted_chooser chooser;
    chooser.answers = {whole};
    on_merge_model_activate(nullptr, nullptr);
    // Shows that the failed merge left the reader and the model in working order: both parts of
    // the full file come in.
    EXPECT_EQ(user.messages, std::vector<std::string>{"Import 2 new parts."});
}

}  // namespace
