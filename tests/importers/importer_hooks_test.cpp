// The frame's table of the twelve programs and the hooks through which
// programs add their own argument rules, run in the test process with a
// reader of the test's own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "importer_config.h"
#include "importer_frame.h"
#include "model.h"
#include "model_building.h"
#include "shell.h"
#include "storable_io.h"
#include "test_support.h"

namespace {

TEST(ImporterTable, TwelveRows)
{
    struct Row {
        const char *name, *module;
        bool configuration;
        const char *fixed;
    } rows[] = {
        {"arvesk", "trovex.arvesk", true, "arvesk-model"},
        {"belvane", "trovex.import_multiple_parts_dxf", false, nullptr},
        {"corlith", "trovex.corlith", true, nullptr},
        {"dravik", "trovex.arvesk", false, "arvesk-model"},
        {"esquor", "trovex.esquor", true, nullptr},
        {"fennox", "trovex.fennox", true, nullptr},
        {"galdric", "trovex.galdrim", true, nullptr},
        {"harvune", "trovex.harvune", true, nullptr},
        {"istrel", "trovex.istrel", false, nullptr},
        {"jorvath", "trovex.jorvath", true, nullptr},
        {"kelmish", "trovex.kelmish", false, nullptr},
        {"lorvane", "trovex.lorvane", false, nullptr},
    };
    for (const Row &r : rows) {
        const importer_program *p = importer_program_named(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_STREQ(p->module_id, r.module);
        EXPECT_EQ(p->configuration, r.configuration) << r.name;
        EXPECT_STREQ(p->fixed_reference ? p->fixed_reference : "", r.fixed ? r.fixed : "") << r.name;
    }
    EXPECT_EQ(importer_program_named("galdrim"), nullptr) << "the table is keyed by the program's own name";
    EXPECT_STREQ(importer_program_named("dravik")->start_line, "Starting trovex...\n");
    EXPECT_STREQ(importer_program_named("esquor")->version_line, "\n%s version %s (ANSI/AAMA292 compatible)\n");
}

std::vector<char *> argv_of(std::vector<std::string> &args)
{
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return argv;
}

class ImporterHooks : public ::testing::Test {
protected:
    ImporterHooks() : env("QUENDAL_ROOT", root.path().c_str()) {}
    importer_reader reader()
    {
        return [this](VModel *model, const char *file) {
            read.push_back(file);
            if (!strcmp(file, "bad"))
                return false;
            add_scaled_part(model, file, 0, 1);
            return true;
        };
    }
    std::string log() const
    {
        FILE *f = fopen(root.file("logs/trovex.log").c_str(), "r");
        std::string text;
        char buf[4096];
        size_t n;
        while (f && (n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        if (f)
            fclose(f);
        return text;
    }
    TempFolder root;
    EnvOverride env;
    std::vector<std::string> read;
};

TEST_F(ImporterHooks, OptionsModelNameAndAfterReading)
{
    importer_hooks hooks;
    bool option_seen = false;
    hooks.configured = [&](importer_run &run) {
        ASSERT_NE(importer_config, nullptr) << "the row reads a configuration";
        if (run.args[1] == "-nodoublemarking") {
            importer_config->lectra_win_nodoublemarking = true;
            run.reference = run.args[2];
            run.first_walked = 3;
        }
    };
    hooks.argument = [&](importer_run &run, size_t i) -> size_t {
        if (run.args[i] != "-paper")
            return 0;
        option_seen = true;
        return 1;
    };
    hooks.inputs_read = [](importer_run &run) { run.model->base_gradingsystem = 3; };
    std::string out = root.file("out.vmd");
    std::vector<std::string> args = {"fennox", "-nodoublemarking", "M1", "a", "-paper", "b", "-o", out};
    std::vector<char *> argv = argv_of(args);
    int status = importer_main(static_cast<int>(args.size()), argv.data(), *importer_program_named("fennox"),
                               reader(), hooks);
    EXPECT_EQ(status, 0) << log();
    EXPECT_EQ(read, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(option_seen);
    EXPECT_TRUE(importer_config->lectra_win_nodoublemarking);
    storable_libxml_file in(out.c_str());
    ASSERT_TRUE(in.read(1));
    EXPECT_EQ(in.application, "trovex.fennox");
    VModel *model = nullptr;
    col_node *node = in.objects_read.first;
    for (int i = 0; i < in.objects_read.count; ++i, node = node->next)
        if (!strcmp(static_cast<storable *>(node->data)->classId(), "model"))
            model = static_cast<VModel *>(node->data);
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model->reference, "M1");
    EXPECT_EQ(model->base_gradingsystem, 3);
    EXPECT_EQ(model->parts.count, 2);
    EXPECT_NE(log().find("Arg[1]='-nodoublemarking'\nArg[2]='M1'\n"), std::string::npos) << log();
}

TEST_F(ImporterHooks, StandardInputRuleAndFailingReader)
{
    importer_hooks hooks;
    hooks.standard_input = [](const importer_run &run) { return run.args.size() <= 4; };
    // kelmish m in -o out never falls back to standard input: the named
    // file gave no part, status 1.
    std::string out = root.file("empty.vmd");
    std::vector<std::string> args = {"kelmish", "m", "none", "-o", out};
    importer_reader empty = [this](VModel *, const char *file) {
        read.push_back(file);
        return true;
    };
    std::vector<char *> argv = argv_of(args);
    EXPECT_EQ(importer_main(5, argv.data(), *importer_program_named("kelmish"), empty, hooks), 1);
    EXPECT_EQ(read, (std::vector<std::string>{"none"}));
    EXPECT_EQ(importer_config, nullptr) << "kelmish reads no configuration";

    // A reader that refuses its document: status 1, nothing written.
    read.clear();
    std::string never = root.file("never.vmd");
    args = {"corlith", "m", "bad", "later", "-o", never};
    argv = argv_of(args);
    EXPECT_EQ(importer_main(6, argv.data(), *importer_program_named("corlith"), reader()), 1);
    EXPECT_EQ(read, (std::vector<std::string>{"bad"})) << "nothing is read after a refused document";
    FILE *f = fopen(never.c_str(), "r");
    EXPECT_EQ(f, nullptr);
    if (f)
        fclose(f);
}

}  // namespace

namespace {

std::string file_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The log as the frame opens it: appended, its lines gathered in a buffer.
FILE *open_batched_log(const std::string &path)
{
    FILE *log = fopen(path.c_str(), "a");
    if (log)
        gather_log_lines(log);
    return log;
}

// An importer's log lines reach the file in batches of whole lines; the
// lines still waiting are written when the program dies of a signal.
// The credentials of an address become "****"; the rest of the text, and
// any word that is no address, stay as they are.
TEST(ImporterLog, CredentialsOfAddressesAreHidden)
{
    const std::pair<const char *, const char *> cases[] = {
        {"http://user:secret@host/", "http://****@host/"},
        {"https://a@b:c@host:8080/p@q?x=@", "https://****@host:8080/p@q?x=@"},
        {"http://host/p@q", "http://host/p@q"},
        {"http://host?u=a@b", "http://host?u=a@b"},
        {"name@host", "name@host"},
        {"plain", "plain"},
        {"http://@host/", "http://****@host/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(importer_url_for_log(c.first), c.second) << c.first;
}

TEST(ImporterLog, LinesReachTheFileWholeInBatches)
{
    TempFolder folder;
    std::string path = folder.file("trovex.log");
    FILE *saved = log_file;
    log_file = open_batched_log(path);
    ASSERT_NE(log_file, nullptr);
    log_printf("Starting %s\n", "test");
    EXPECT_EQ(file_text(path), "") << "one line waits";
    std::string line(99, 'x');
    for (size_t written = 0; written < log_batch_bytes; written += line.size() + 1)
        log_printf("%s\n", line.c_str());
    std::string text = file_text(path);
    EXPECT_GE(text.size(), log_batch_bytes);
    EXPECT_EQ(text.back(), '\n');
    log_printf("part of a line, ");
    log_printf("the rest\n");
    fclose(log_file);
    log_file = saved;
    text = file_text(path);
    EXPECT_EQ(text.substr(0, 15), "Starting test\nx");
    EXPECT_EQ(text.substr(text.size() - 25), "part of a line, the rest\n");
}

TEST(ImporterLogDeathTest, WaitingLinesAreWrittenBeforeASignalEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    for (int signal_number : {SIGTERM, SIGSEGV, SIGABRT, SIGINT}) {
        SCOPED_TRACE(signal_number);
        TempFolder folder;
        std::string path = folder.file("trovex.log");
        EXPECT_EXIT(
            {
                log_file = open_batched_log(path);
                keep_log_on_fatal_signals();
                log_printf("Reading part '%s'\n", "P1");
                log_printf("Inserted part %s\n", "P1");
                raise(signal_number);
            },
            ::testing::KilledBySignal(signal_number), "");
        EXPECT_EQ(file_text(path), "Reading part 'P1'\nInserted part P1\n");
    }
}

}  // namespace
