// The shell's modal prompts.
#include "prompts.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "interface.h"
#include "intl.h"
#include "modal_windows.h"
#include "output_files.h"
#include "pdf_viewer.h"
#include "platform.h"
#include "shell.h"
#include "shell_globals.h"
#include "support.h"

GtkWidget *message_dialog = nullptr;
GtkWidget *value_dialog = nullptr;
std::string last_folder;
void (*scripted_show_message)(const char *text, int info) = nullptr;
const char *(*scripted_ask_value)(const char *prompt, const char *initial) = nullptr;
int (*scripted_ask_question)(const char *text, bool with_cancel) = nullptr;

namespace {

// The name choose_file returned last, in the file-system encoding.
std::string chosen_name;

}  // namespace

void show_message(const char *text, int info)
{
    if (scripted_show_message) {
        scripted_show_message(text ? text : "", info);
        return;
    }
    if (!message_dialog)
        message_dialog = create_message_dialog();
    if (!lookup_widget(message_dialog, "info_label"))
        log_printf("Cannot find info label !\n");
    run_message_window(message_dialog, text ? text : "", info ? TRUE : FALSE, main_window);
}

bool value_dialog_open()
{
    return value_dialog && value_window_pending(value_dialog);
}

const char *ask_value(const char *prompt, const char *initial)
{
    if (scripted_ask_value)
        return scripted_ask_value(prompt ? prompt : "", initial);
    if (!value_dialog)
        value_dialog = create_value_dialog();
    if (value_window_pending(value_dialog))
        return nullptr;
    if (!lookup_widget(value_dialog, "value_label") || !lookup_widget(value_dialog, "value_spinbutton") ||
        !lookup_widget(value_dialog, "value_entry")) {
        log_printf("Internal Error: Cannot find value dialog widgets!\n");
        exit(1);
    }
    return run_value_window(value_dialog, prompt ? prompt : "", initial, main_window);
}

int ask_question(const char *text, bool with_cancel)
{
    if (scripted_ask_question)
        return scripted_ask_question(text ? text : "", with_cancel);
    GtkWidget *dialog = gtk_message_dialog_new(main_window ? GTK_WINDOW(main_window) : nullptr, GTK_DIALOG_MODAL,
                                               GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", text ? text : "");
    if (with_cancel)
        gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_NO, GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), GTK_STOCK_YES, GTK_RESPONSE_YES);
    gtk_widget_show(dialog);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response;
}

bool ask_save_changes()
{
    if (!current_model || !current_model->modified)
        return true;
    int answer = ask_question(_("Model was changed: Save changes ?"), true);
    if (answer == QUESTION_NO)
        return true;
    if (answer != QUESTION_YES)
        return false;
    on_save_activate(nullptr, nullptr);
    return current_model && !current_model->modified;
}

std::string chooser_start_folder()
{
    if (last_folder.size() >= 2)
        return last_folder;
    const char *home = g_get_home_dir();
    return home && *home ? home : "/";
}

const char *choose_file(const char *title, const char *pattern, bool open, const char *initial_name)
{
    GtkWidget *chooser = gtk_file_chooser_dialog_new(
        title ? title : "", main_window ? GTK_WINDOW(main_window) : nullptr,
        open ? GTK_FILE_CHOOSER_ACTION_OPEN : GTK_FILE_CHOOSER_ACTION_SAVE, GTK_STOCK_CANCEL, GTK_RESPONSE_CANCEL,
        open ? GTK_STOCK_OPEN : GTK_STOCK_SAVE, GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser *fc = GTK_FILE_CHOOSER(chooser);
    gtk_file_chooser_set_do_overwrite_confirmation(fc, FALSE);
    GtkFileFilter *filter = gtk_file_filter_new();
    gtk_file_filter_add_pattern(filter, pattern ? pattern : "*");
    gtk_file_filter_set_name(filter, pattern ? pattern : "*");
    gtk_file_chooser_set_filter(fc, filter);
    // An open chooser has no name field; only a save chooser takes one.
    if (!open && initial_name)
        gtk_file_chooser_set_current_name(fc, initial_name);
    gtk_file_chooser_set_local_only(fc, FALSE);
    gtk_window_resize(GTK_WINDOW(chooser), 800, 600);
    gtk_file_chooser_set_current_folder(fc, chooser_start_folder().c_str());
    gtk_widget_show(chooser);
    gtk_window_set_keep_above(GTK_WINDOW(chooser), TRUE);

    int response = gtk_dialog_run(GTK_DIALOG(chooser));
    if (response != GTK_RESPONSE_ACCEPT) {
        gtk_widget_destroy(chooser);
        return nullptr;
    }
    chosen_name.clear();
    // gtk_file_chooser_get_filename answers in the file-system encoding,
    // the form the C library's file functions take.
    gchar *name = gtk_file_chooser_get_filename(fc);
    if (!name) {
        gtk_widget_destroy(chooser);
        return nullptr;
    }
    gchar *folder = gtk_file_chooser_get_current_folder(fc);
    if (folder) {
        last_folder = folder;
        g_free(folder);
    }
    gtk_widget_destroy(chooser);
    chosen_name = name;
    g_free(name);
    return chosen_name.c_str();
}

namespace {

// A name that begins with "-" must not be read as an option.
std::string program_file_argument(const char *path)
{
    return path[0] == '-' ? std::string("./") + path : std::string(path);
}

// A PDF viewer started without waiting, watched until it ends.
struct viewer_watch {
    std::string program;
    std::string pdf;
    std::string save_command;  // the command that saves the PDF instead
    std::string errors;        // the file its standard error goes to, or empty
};

// The PDF the viewer could not show is in the private temporary folder,
// which goes with the program: a copy is kept in the user's cache folder
// (one per base name, replaced on the next run) and the user is told where.
// When no copy can be kept, the user is told which command saves it.
void report_viewer_failure(const std::string &pdf, const std::string &save_command)
{
    std::string cache = quendal::user_cache_folder("korvel");
    std::string kept = quendal::copy_into_folder(pdf, cache);
    gchar *text;
    if (!kept.empty()) {
        text = g_strdup_printf(_("Cannot start the PDF viewer !\nThe PDF file was written to:\n%s"), kept.c_str());
    } else {
        log_printf("PDF viewer: no copy of %s could be kept in the user's cache folder\n", pdf.c_str());
        text = g_strdup_printf(_("Cannot start the PDF viewer !\nThe PDF file could not be kept; save it with:\n%s"),
                               save_command.c_str());
    }
    show_message(text, 0);
    g_free(text);
}

// A viewer that ended with a failure (as xdg-open does when no program can
// show a PDF) is reported as one that could not be started; what it wrote
// to its standard error goes to the log.
void viewer_ended(GPid pid, gint status, gpointer data)
{
    viewer_watch *watch = static_cast<viewer_watch *>(data);
    g_spawn_close_pid(pid);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string how = WIFEXITED(status) ? "exited with status " + std::to_string(WEXITSTATUS(status))
                                            : "was ended by signal " + std::to_string(WTERMSIG(status));
        log_printf("PDF viewer: %s %s on %s\n", watch->program.c_str(), how.c_str(), watch->pdf.c_str());
        std::ifstream errors(watch->errors);
        std::string line;
        for (int lines = 0; lines < 20 && std::getline(errors, line); ++lines)
            log_printf("PDF viewer: %s\n", line.c_str());
        report_viewer_failure(watch->pdf, watch->save_command);
    }
    if (!watch->errors.empty())
        unlink(watch->errors.c_str());
    delete watch;
}

}  // namespace

bool convert_postscript_to_pdf(const char *ps, const char *pdf)
{
    if (!ps || !*ps || !pdf || !*pdf) {
        show_message(_("Error generating PDF file !"), 0);
        return false;
    }
    // A name of standard output goes to ps2pdf as "-", so that it writes
    // through the standard output it shares with us instead of truncating
    // the file behind it.
    bool on_stdout = names_standard_output(pdf);
    if (on_stdout && !standard_output_stream()) {
        // Closed at start: what ps2pdf wrote there would go nowhere.
        show_message(_("Error generating PDF file !"), 0);
        return false;
    }
    if (on_stdout)
        fflush(stdout);
    std::string pdf_name = on_stdout ? std::string("-") : program_file_argument(pdf);
    quendal::run_result conversion = quendal::run_program({"ps2pdf", program_file_argument(ps), pdf_name});
    if (!conversion.ok()) {
        log_printf("ps2pdf: %s\n", conversion.error.c_str());
        if (!on_stdout)
            unlink(pdf_name.c_str());  // what a failed conversion left is no PDF
        show_message(_("Error generating PDF file !"), 0);
        return false;
    }
    return true;
}

bool show_postscript_as_pdf(const char *path, const char *save_command)
{
    if (!path || !*path) {
        show_message(_("Error generating PDF file !"), 0);
        return false;
    }
    std::string ps = program_file_argument(path);
    std::string pdf = ps + ".pdf";
    if (!convert_postscript_to_pdf(ps.c_str(), pdf.c_str()))
        return false;
    unlink(ps.c_str());
    static int viewers = 0;
    auto *watch = new viewer_watch;
    watch->program = quendal::pdf_viewer_command().front();
    watch->pdf = pdf;
    watch->save_command = save_command ? save_command : "";
    if (!quendal::temp_folder().empty())
        watch->errors = quendal::temp_path("pdf_viewer-" + std::to_string(++viewers) + ".err");
    int pid = -1;
    quendal::run_result viewer = quendal::show_pdf_file(pdf, watch->errors, &pid);
    if (!viewer.started) {
        log_printf("PDF viewer: %s\n", viewer.error.c_str());
        report_viewer_failure(pdf, watch->save_command);
        delete watch;
    } else {
        g_child_watch_add(pid, viewer_ended, watch);
    }
    return true;
}
