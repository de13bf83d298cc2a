/*
 * Runs the menu commands that export a model to DXF or HPGL and import parts from HPGL or ISO CNC
 * files. The handlers ask for a file and pass its name to functions that open no file chooser
 * themselves, do the work and report failure in a message. Exports share one name check, which
 * completes the extension and asks before replacing a file. Imports end by adding the part to the
 * current model and selecting it. The state they share is the globals current_model, current_part
 * and prefs.
 */
#include "exchange_handlers.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "dxf_export.h"
#include "frame.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "plotter_exchange.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"

namespace {

// True for a directory as well; any failure of stat counts as "not there".
bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The checked name, or empty after the message or a "no" to replacing.
std::string name_to_write(const char *chosen, const char *ext)
{
    std::string name = export_file_name(chosen, ext);
    if (name.empty()) {
        show_message(_("Invalid file name !"), 0);
        return name;
    }
    // Tests the completed name, so choosing "shirt" asks about "shirt.dxf". Any answer but yes
    // returns an empty name, which callers treat as a cancel without a further message.
    if (file_exists(name) && ask_question(_("Overwrite existing file ?"), false) != QUESTION_YES)
        return std::string();
    return name;
}

// Adds a part read from a file to the model and shows it.
void add_read_part(VCAMPart *part)
{
    // Needs a current model and a part that is not null; both import functions check this first.
    // The part joins the model before it gets its button and is selected.
    current_model->addPart(part);
    add_part_button(part);
    select_part(part);
}

}  // namespace

std::string export_file_name(const char *chosen, const char *ext)
{
    // A name still holding a pattern such as "*.dxf" is refused like an empty one.
    if (!chosen || !*chosen || std::strchr(chosen, '*'))
        return std::string();
    std::string name = chosen;
    size_t n = std::strlen(ext);
    // The length test comes first, as the subtraction would wrap around for a name shorter than
    // the extension. Letter case counts: "shirt.dxf" stays, but "shirt.DXF" becomes
    // "shirt.DXF.dxf".
    if (name.size() < n || name.compare(name.size() - n, n, ext) != 0)
        name += ext;
    return name;
}

// ---------------------------------------------------------------- DXF

bool export_dxf_to(int mode, const char *chosen)
{
    if (!current_model || !current_model->model) {
        show_message(_("Error: Model not defined !\n"), 0);
        return false;
    }
    std::string name = name_to_write(chosen, ".dxf");
    if (name.empty())
        return false;
    std::unique_ptr<VDXFExporter> exporter;
    // The mode holds two choices: the remainder by 1000 picks the layer scheme, and 1000 or more
    // limits the export to the selection. So 1001 means one layer per part, selected sizes only.
    if (mode % 1000 == 1)
        exporter.reset(new VDXF_CheapCAD_Exporter);
    else
        exporter.reset(new VDXF_AAMA_Exporter);
    exporter->unit_factor = dxf_export_unit_factor(prefs ? prefs->dxf_import_units : 1);
    if (mode >= 1000)
        exporter->setSelection(&checked_dxf_export_selection(current_model));
    if (!exporter->write(name.c_str(), current_model->model)) {
        show_message(_("Error writing to file !"), 0);
        return false;
    }
    return true;
}

void export_dxf(int mode)
{
    if (!current_model || !current_model->model) {
        show_message(_("Error: Model not defined !\n"), 0);
        return;
    }
    const char *chosen = choose_file(_("Export to DXF File:"), "*.dxf", false, nullptr);
    if (!chosen)
        return;
    // Copied at once, since further dialogs may open before the name is used and the chooser's
    // pointer need not outlast them.
    std::string name = chosen;
    export_dxf_to(mode, name.c_str());
}

void export_dxf_selection(int mode)
{
    // An empty selection has to stop here, because the exporter takes an empty list to mean every
    // size.
    if (checked_dxf_export_selection(current_model).count <= 0) {
        show_message(_("Cut/Print Samples Dialog has no selected parts."), 0);
        return;
    }
    export_dxf(mode);
}

void on_export_dxf_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    export_dxf(DXF_EXPORT_AAMA);
}

void on_export_simple_dxf_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    export_dxf(DXF_EXPORT_SIMPLE);
}

void on_export_selected_parts_aama_dxf_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    export_dxf_selection(DXF_EXPORT_AAMA_SELECTION);
}

void on_export_selected_parts_simple_dxf_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    export_dxf_selection(DXF_EXPORT_SIMPLE_SELECTION);
}

void on_export_base_sizes_aama_dxf_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // The cut list of base sizes has to be made before export_dxf_selection reads the selection.
    if (current_model)
        make_base_size_cut_list(current_model);
    export_dxf_selection(DXF_EXPORT_AAMA_SELECTION);
}

void on_export_base_parts_simple_dxf_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (current_model)
        make_base_size_cut_list(current_model);
    export_dxf_selection(DXF_EXPORT_SIMPLE_SELECTION);
}

// ---------------------------------------------------------------- HPGL / CNC

bool export_hpgl_to(const char *chosen, double size)
{
    std::string name = name_to_write(chosen, ".plt");
    if (name.empty())
        return false;
    // A null result means success; otherwise it is the message to show.
    const char *error = write_hpgl(name.c_str(), size);
    if (error) {
        show_message(error, 0);
        return false;
    }
    return true;
}

void on_export_hpgl_plt_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_model || !current_part || !current_part->part || !current_part->base_spart) {
        show_message(_("Error: Model part selected !\n"), 0);
        return;
    }
    // Stays -1 when the part has fewer than two sizes, as there is nothing to ask.
    double size = -1;
    if (current_part->part->scaled.count >= 2) {
        char proposal[G_ASCII_DTOSTR_BUF_SIZE];
        // Proposal and answer both use the decimal point whatever the locale, so an unchanged
        // "38.5" reads back as 38.5. An answer that does not start with a number gives 0.
        g_ascii_formatd(proposal, sizeof proposal, "%g", current_model->model ? current_model->model->base_size : 0);
        const char *answer = ask_value(_("Size number ?"), proposal);
        if (!answer)
            return;
        size = g_ascii_strtod(answer, nullptr);
    }
    const char *chosen = choose_file(_("Export to PLT File:"), "*.plt", false, nullptr);
    if (!chosen)
        return;
    std::string name = chosen;
    export_hpgl_to(name.c_str(), size);
}

bool import_hpgl_file(const char *path)
{
    // Without a current model the file is not even read, and the same message covers both cases.
    VCAMPart *part = current_model ? read_hpgl(path) : nullptr;
    if (!part) {
        show_message(_("Error importing HPGL file !"), 0);
        return false;
    }
    add_read_part(part);
    return true;
}

bool import_cnc_file(const char *path)
{
    // The reader runs only when there is a model to take the part, so no part is created that has
    // nowhere to go.
    VCAMPart *part = current_model ? read_iso_cnc(path) : nullptr;
    if (!part) {
        show_message(_("Error importing CNC file !"), 0);
        return false;
    }
    add_read_part(part);
    return true;
}

void on_import_hpgl_plt_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    const char *chosen = choose_file(_("Import HPGL File:"), "*.plt", true, nullptr);
    if (!chosen)
        return;
    std::string path = chosen;
    import_hpgl_file(path.c_str());
}

void on_import_cnc_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    const char *chosen = choose_file(_("Import ISO CNC File:"), "*", true, nullptr);
    if (!chosen)
        return;
    std::string path = chosen;
    import_cnc_file(path.c_str());
}
