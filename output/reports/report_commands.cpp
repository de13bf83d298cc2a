// File > Reports: the model report shown as PDF or saved as a PDF file, and
// the report data exported as HTML.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "intl.h"
#include "platform.h"
#include "printer.h"
#include "prompts.h"
#include "report.h"
#include "shell.h"

namespace {

bool model_is_empty()
{
    if (current_model && current_model->cam_parts.count > 0)
        return false;
    show_message(_("Model is empty !"), 0);
    return true;
}

// The report's PostScript file in the private temporary folder; every run
// writes it again.
std::string report_file()
{
    return quendal::temp_path("korvel_report");
}

// Writes the report of the current model into the temporary file.  False,
// with the message shown, when the file could not be opened or written.
bool write_report(const std::string &path)
{
    VPSPrinter printer(path.c_str());
    if (path.empty() || printer.error) {
        show_message(_("Error opening print-file/printer !"), 0);
        return false;
    }
    VReport report(current_model, &printer);
    bool printed = report.printModel();
    // The document is finished (trailer, close) before anything reads it.
    bool written = printer.close();
    if (!printed || !written) {
        show_message(_("Error generating report !"), 0);
        return false;
    }
    return true;
}

bool file_exists(const char *path)
{
    FILE *f = fopen(path, "r");
    if (f)
        fclose(f);
    return f != nullptr;
}

// Whether the chosen file may be written: a new file, or an existing one the
// user agrees to replace.
bool may_write(const char *path)
{
    return !file_exists(path) || ask_question(_("Overwrite existing file ?"), false) == QUESTION_YES;
}

}  // namespace

void on_print_report_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (model_is_empty())
        return;
    std::string path = report_file();
    if (!write_report(path))
        return;
    show_postscript_as_pdf(path.c_str(), _("File > Reports > Save Report as PDF File..."));
}

void on_save_report_as_pdf_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (model_is_empty())
        return;
    const char *chosen_text = choose_file(_("Save report to PDF File:"), "*.pdf", false, "*");
    if (!chosen_text)
        return;
    std::string chosen = chosen_text;
    if (!may_write(chosen.c_str()))
        return;
    std::string path = report_file();
    if (!write_report(path))
        return;
    // The temporary PostScript file stays; the next report writes it again.
    convert_postscript_to_pdf(path.c_str(), chosen.c_str());
}

void on_export_report_data_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (model_is_empty())
        return;
    const char *chosen_text = choose_file(_("Report file name ?"), "*.html", false, _("report.html"));
    if (!chosen_text)
        return;
    std::string chosen = chosen_text;
    if (!may_write(chosen.c_str()))
        return;
    VASCIIPrinter printer(chosen.c_str());
    if (printer.error) {
        show_message(_("Error writing to file !"), 0);
        return;
    }
    VReport report(current_model, &printer);
    if (!report.exportHtml()) {
        printer.close();
        show_message(_("Error exporting report data !"), 0);
        return;
    }
    if (!printer.close())
        show_message(_("Error writing to file !"), 0);
}
