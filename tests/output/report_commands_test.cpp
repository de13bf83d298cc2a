// File > Reports under Xvfb, through the real menu items of the main window:
// Print Report with the real ps2pdf and a stand-in viewer, Save Report as
// PDF File with the real ps2pdf (pages and texts read back with pdfinfo and
// pdftotext) and with a failing stand-in, Export Report Data into an HTML
// file; the file chooser is answered by a scripted user, the messages and
// questions by the scripted prompts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_test_support.h"
#include "interface.h"
#include "platform.h"
#include "report_test_support.h"
#include "shell_globals.h"
#include "support.h"
#include "test_support.h"
#include "toolbars.h"
#include "ui_test_support.h"

using namespace cmdtest;
using reporttest::add_part;
using reporttest::count_of;
using reporttest::exists;
using reporttest::read_file;
using reporttest::write_file;

namespace {

// Answers every file chooser that comes up: with the next name of the
// script (set in the chooser as a user would type it), or Cancel when the
// script is empty.  Records each chooser's title and initial name.
struct chooser_answers {
    std::vector<std::string> names;  // "" cancels
    std::vector<std::string> titles;
    std::vector<std::string> initial_names;
    guint source = 0;

    // The first text entry inside a widget (a save chooser's name field).
    static void find_entry(GtkWidget *widget, gpointer data)
    {
        auto *found = static_cast<GtkWidget **>(data);
        if (*found)
            return;
        if (GTK_IS_ENTRY(widget) && gtk_widget_get_visible(widget)) {
            *found = widget;
            return;
        }
        if (GTK_IS_CONTAINER(widget))
            gtk_container_forall(GTK_CONTAINER(widget), find_entry, data);
    }

    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<chooser_answers *>(data);
        GList *windows = gtk_window_list_toplevels();
        for (GList *w = windows; w; w = w->next) {
            GtkWidget *window = GTK_WIDGET(w->data);
            if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || !gtk_widget_get_visible(window))
                continue;
            GtkFileChooser *fc = GTK_FILE_CHOOSER(window);
            // The answer is taken from the script once per chooser and
            // given on every tick until the chooser's loop has taken it (a
            // response sent before its loop runs would be lost).
            const char *answer = static_cast<const char *>(g_object_get_data(G_OBJECT(window), "answer"));
            if (!answer) {
                self->titles.push_back(gtk_window_get_title(GTK_WINDOW(window)));
                // The name field's text as the chooser shows it.
                GtkWidget *entry = nullptr;
                find_entry(window, &entry);
                self->initial_names.push_back(entry ? gtk_entry_get_text(GTK_ENTRY(entry)) : "");
                std::string name;
                if (!self->names.empty()) {
                    name = self->names.front();
                    self->names.erase(self->names.begin());
                }
                g_object_set_data_full(G_OBJECT(window), "answer", g_strdup(name.c_str()), g_free);
                answer = static_cast<const char *>(g_object_get_data(G_OBJECT(window), "answer"));
            }
            if (!*answer) {
                gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_CANCEL);
            } else {
                gchar *folder = g_path_get_dirname(answer);
                gchar *file = g_path_get_basename(answer);
                gtk_file_chooser_set_current_folder(fc, folder);
                gtk_file_chooser_set_current_name(fc, file);
                g_free(folder);
                g_free(file);
                // The chooser reads a new folder in the background: answer
                // only once it names the file the script wants (or after
                // five seconds, so that a wrong name fails the test instead
                // of hanging it).
                gchar *shown = gtk_file_chooser_get_filename(fc);
                bool ready = shown && std::string(shown) == answer;
                g_free(shown);
                int waited = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), "waited"));
                g_object_set_data(G_OBJECT(window), "waited", GINT_TO_POINTER(waited + 1));
                if (ready || waited > 250)
                    gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_ACCEPT);
            }
        }
        g_list_free(windows);
        return TRUE;
    }
    chooser_answers() { source = g_timeout_add(20, tick, this); }
    ~chooser_answers() { g_source_remove(source); }
};

class ReportCommands : public command_fixture {
protected:
    std::string dir, bin, old_path;
    chooser_answers chooser;

    void SetUp() override
    {
        uitest::start_gtk();
        if (!main_window) {
            main_window = create_Korvel();
            create_toolbars(main_window);
            gtk_widget_show(main_window);
        }
        command_fixture::SetUp();
        prefs->area_units = 10000;
        prefs->length_units = 1;
        dir = quendal::temp_path(::testing::UnitTest::GetInstance()->current_test_info()->name());
        quendal::remove_tree(dir);
        bin = dir + "/bin";
        quendal::make_folders(bin);
        old_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
        // A viewer that notes the file it was asked to show.
        stand_in("xdg-open", "printf '%s' \"$1\" > '" + dir + "/viewer.tmp'\nmv '" + dir + "/viewer.tmp' '" + dir +
                                 "/viewer'\n");
        set_text(current_model->model->reference, "SHOE-7");
        set_text(part->part->name, "Vamp");
        set_text(part->part->type, "Leather");
        part->base_spart->lines.append(reporttest::square(0, 0, 120));
        part->base_spart->markLargestOutline();
    }
    void TearDown() override
    {
        setenv("PATH", old_path.c_str(), 1);
        quendal::remove_tree(dir);
        command_fixture::TearDown();
    }

    static void set_text(char *&field, const char *text) { reporttest::set_text(field, text); }

    void stand_in(const std::string &name, const std::string &body)
    {
        std::string path = bin + "/" + name;
        write_file(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
    }
    void activate(const char *item)
    {
        GtkWidget *widget = lookup_widget(main_window, item);
        ASSERT_TRUE(widget) << item;
        gtk_menu_item_activate(GTK_MENU_ITEM(widget));
    }
    std::string run_tool(const std::vector<std::string> &argv)
    {
        quendal::run_options options;
        options.stdout_file = dir + "/tool.out";
        options.stderr_file = dir + "/tool.err";
        quendal::run_result run = quendal::run_program(argv, options);
        EXPECT_TRUE(run.ok()) << argv[0] << ": " << read_file(dir + "/tool.err");
        return read_file(dir + "/tool.out");
    }
    int pdf_pages(const std::string &pdf)
    {
        std::string info = run_tool({"pdfinfo", pdf});
        size_t at = info.find("\nPages:");
        return at == std::string::npos ? -1 : atoi(info.c_str() + at + 7);
    }
    // Five more parts, each of its own material: the report needs a second page.
    void more_parts()
    {
        for (const char *name : {"Quarter", "Lining", "Tongue", "Heel cap", "Eyelet stay"})
            add_part(current_model, name, name, 60);
        current_model->modified = false;
    }
};

TEST_F(ReportCommands, AModelWithoutPartsIsRefusedByEachItem)
{
    unlink(quendal::temp_path("korvel_report").c_str());
    for (bool no_model : {false, true}) {
        SCOPED_TRACE(no_model);
        current_part = nullptr;
        delete current_model;
        current_model = no_model ? nullptr : new VCAMModel;
        part = nullptr;
        user.messages.clear();
        for (const char *item : {"print_report", "save_report_as_pdf_file", "export_report_data"})
            activate(item);
        EXPECT_EQ(user.messages, std::vector<std::string>(3, "Model is empty !"));
        EXPECT_TRUE(chooser.titles.empty());
        EXPECT_FALSE(exists(quendal::temp_path("korvel_report")));
    }
}

TEST_F(ReportCommands, PrintReportShowsThePdf)
{
    more_parts();
    // The report reaches the user through the viewer only: no print job.
    for (const char *printing : {"lp", "gsprint"})
        stand_in(printing, "touch '" + dir + "/printed'\n");
    activate("print_report");
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    std::string pdf = quendal::temp_path("korvel_report.pdf");
    for (int i = 0; i < 200 && !exists(dir + "/viewer"); ++i)
        usleep(50000);
    EXPECT_EQ(read_file(dir + "/viewer"), pdf);
    EXPECT_FALSE(exists(quendal::temp_path("korvel_report")));
    EXPECT_EQ(pdf_pages(pdf), 2);
    std::string text = run_tool({"pdftotext", "-layout", pdf, "-"});
    for (const char *wanted : {"Model:", "SHOE-7", "Vamp", "Eyelet stay", "Model SHOE-7 - pag. 2"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    EXPECT_FALSE(exists(dir + "/printed"));
    // The model was not marked changed and its line list is the same.
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(part->base_spart->lines.count, 1);
}

// A viewer that fails leaves the report in the user's cache folder, named in
// the message and there after the private temporary folder is gone; without
// a cache folder the message names the command that saves the report.
TEST_F(ReportCommands, PrintReportWithoutAViewerKeepsThePdf)
{
    stand_in("xdg-open", "exit 4\n");
    TempFolder home;
    ASSERT_FALSE(home.path().empty());
    std::string blocked = home.file("blocked-cache");
    write_file(blocked, "not a folder");
    std::string kept = home.file("cache/korvel/korvel_report.pdf");
    struct cache_case {
        const char *what;
        std::string cache;
        std::string message;
    } cases[] = {
        {"a cache folder", home.file("cache"), "Cannot start the PDF viewer !\nThe PDF file was written to:\n" + kept},
        {"a cache that is a file", blocked,
         "Cannot start the PDF viewer !\nThe PDF file could not be kept; save it with:\n"
         "File > Reports > Save Report as PDF File..."},
    };
    for (const cache_case &c : cases) {
        SCOPED_TRACE(c.what);
        EnvOverride cache("XDG_CACHE_HOME", c.cache.c_str());
        user.messages.clear();
        activate("print_report");
        // The viewer's end is seen by the main loop.
        EXPECT_TRUE(user.wait_for_message());
        EXPECT_EQ(user.messages, std::vector<std::string>{c.message});
    }
    unlink(quendal::temp_path("korvel_report.pdf").c_str());
    EXPECT_EQ(pdf_pages(kept), 1);
}

TEST_F(ReportCommands, SaveReportAsPdfFile)
{
    more_parts();
    std::string pdf = dir + "/my report (1).pdf";
    chooser.names = {"", pdf};
    activate("save_report_as_pdf_file");  // cancelled
    EXPECT_FALSE(exists(pdf));
    activate("save_report_as_pdf_file");
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_EQ(chooser.titles.size(), 2u);
    EXPECT_EQ(chooser.titles[0], "Save report to PDF File:");
    ASSERT_TRUE(exists(pdf));
    EXPECT_EQ(pdf_pages(pdf), 2);
    std::string text = run_tool({"pdftotext", "-layout", pdf, "-"});
    for (const char *wanted : {"Model:", "Grading System: Europe", "Vamp", "Quarter", "Lining", "Tongue",
                               "Heel cap", "Eyelet stay"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted;
    // The temporary PostScript file stays.
    EXPECT_TRUE(exists(quendal::temp_path("korvel_report")));

    // An existing file is replaced only when the user agrees.
    write_file(pdf, "keep me");
    chooser.names = {pdf};
    user.question_answers = {QUESTION_NO};
    activate("save_report_as_pdf_file");
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Overwrite existing file ?");
    EXPECT_EQ(read_file(pdf), "keep me");
    chooser.names = {pdf};
    activate("save_report_as_pdf_file");  // Yes
    EXPECT_EQ(read_file(pdf).substr(0, 5), "%PDF-");
}

TEST_F(ReportCommands, AFailingConverterIsReported)
{
    stand_in("ps2pdf", "echo broken >&2\nexit 3\n");
    std::string pdf = dir + "/out.pdf";
    chooser.names = {pdf};
    activate("save_report_as_pdf_file");
    EXPECT_EQ(user.messages, std::vector<std::string>{"Error generating PDF file !"});
    EXPECT_FALSE(exists(pdf));
    user.messages.clear();
    activate("print_report");
    EXPECT_EQ(user.messages, std::vector<std::string>{"Error generating PDF file !"});
    usleep(200000);
    EXPECT_FALSE(exists(dir + "/viewer"));
}

TEST_F(ReportCommands, ExportReportData)
{
    add_part(current_model, "Quarter", "Leather", 60, 2, true);
    std::string html = dir + "/report.html";
    chooser.names = {html};
    activate("export_report_data");
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    ASSERT_EQ(chooser.titles.size(), 1u);
    EXPECT_EQ(chooser.titles[0], "Report file name ?");
    EXPECT_EQ(chooser.initial_names[0], "report.html");
    std::string text = read_file(html);
    EXPECT_EQ(text.substr(0, 7), "<html>\n");
    EXPECT_EQ(count_of(text, "<tr align=\"right\""), 2);
    EXPECT_NE(text.find("<h1>Model SHOE-7</h1>"), std::string::npos);
    run_tool({"xmllint", "--html", "--noout", html});

    // Replaced only after the question.  A file that cannot be made (a
    // link into a folder that does not exist) and one whose writes fail
    // (/dev/full) are reported, not passed over as written.  Both are
    // links in the test's folder: given a folder's name, the save chooser
    // may go into the folder instead of answering, and it reads a folder
    // as large as /dev too slowly to be answered in time.
    ASSERT_EQ(symlink((dir + "/missing/report.html").c_str(), (dir + "/nowhere").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", (dir + "/full").c_str()), 0);
    chooser.names = {html, dir + "/nowhere", dir + "/full"};
    user.question_answers = {QUESTION_NO, QUESTION_YES, QUESTION_YES};
    write_file(html, "old");
    activate("export_report_data");
    EXPECT_EQ(user.questions, std::vector<std::string>{"Overwrite existing file ?"});
    EXPECT_EQ(read_file(html), "old");
    activate("export_report_data");
    activate("export_report_data");
    EXPECT_EQ(user.messages, std::vector<std::string>(2, "Error writing to file !"))
        << "questions: " << user.questions.size() << ", chooser calls: " << chooser.titles.size();
}

}  // namespace
