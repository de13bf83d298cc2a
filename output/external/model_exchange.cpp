/*
 * Brings parts and whole models in and out through files and helper programs. The menu handlers
 * ask for a file and pass its path to a function that does the work and reports failures to the
 * user. The external importer and exporter run a command from the preferences and exchange a model
 * file with it. Scanned material and merged models are turned into parts of the current model,
 * each with its own button.
 */
#include "model_exchange.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "frame.h"
#include "hide.h"
#include "intl.h"
#include "model_files.h"
#include "model_io.h"
#include "output_prompts.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "prompts.h"
#include "read_errors.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"
#include "undo_clipboard.h"

// Counts the scans that dastrel delivered and that were read into a part. The next one is named
// from it: after two, the name is "dastrel_scan_3".
int digitized_part_count = 0;

namespace {

void info(const char *text)
{
    show_message(text, 1);
}

std::string run_failure(const quendal::run_result &r)
{
    // Order matters: a program that did not start has only an error text, and one ended by a
    // signal is described by that signal rather than by an exit status.
    if (!r.started)
        return r.error;
    if (r.signal)
        return "signal " + std::to_string(r.signal);
    return "exit status " + std::to_string(r.exit_status);
}

}  // namespace

// The command is split before the file names are added, so a name with blanks stays one argument:
// "conv -q" with "a b.dxf" and "out.vmd" gives four words. An empty result means the command could
// not be used.
std::vector<std::string> external_program_argv(const std::string &command, const std::string &first_file,
                                               const std::string &second_file)
{
    std::vector<std::string> argv;
    if (!quendal::split_command(command, argv) || argv.empty())
        return {};
    argv.push_back(first_file);
    argv.push_back(second_file);
    return argv;
}

// ---------------------------------------------------------------- external importer

bool run_external_importer(const std::string &input)
{
    // The program is given the input and, as its last argument, the file it must write:
    // "shirt.dxf" leads to "shirt.dxf.vmd", which is then opened as the model.
    std::string output = input + ".vmd";
    std::vector<std::string> argv = external_program_argv(prefs ? prefs->ext_importer : "", input, output);
    quendal::run_result result;
    if (!argv.empty())
        result = quendal::run_program(argv);
    else
        result.error = "the command cannot be split into words";
    if (!result.ok()) {
        log_printf("External importer: %s\n", run_failure(result).c_str());
        info("Error executing external importer !");
        return false;
    }
    open_model(false, output.c_str());
    // True tells that the program succeeded; the outcome of open_model is not looked at.
    return true;
}

void on_external_importer_activate(GtkMenuItem *, gpointer)
{
    if (!prefs || prefs->ext_importer.empty()) {
        info(_("External program not defined in preferences dialog !"));
        return;
    }
    const char *chosen = output_choose_file(_("Import external model file:"), "*", true, "*");
    if (chosen)
        run_external_importer(chosen);
}

// ---------------------------------------------------------------- external exporter

bool run_external_exporter(const std::string &chosen)
{
    // Undo list, current handler and selection are dropped before anything is written, so they are
    // gone even when the export fails later.
    clear_undo_list();
    set_current_handler(nullptr, nullptr, false);
    storable::renumberAll();
    if (current_part)
        current_part->selection.clear();
    update_undo_redo_widgets();

    // The temporary model lies beside the chosen file: "a.dxf" gives "a.dxf_tmp.vmd".
    std::string temporary = chosen + "_tmp.vmd";
    if (!write_model_file(temporary)) {
        // A failed write may leave part of a file behind.
        unlink(temporary.c_str());
        log_printf("Cannot write export file '%s'\n", temporary.c_str());
        info(_("Error saving export file !"));
        return false;
    }
    std::vector<std::string> argv = external_program_argv(prefs ? prefs->ext_exporter : "", temporary, chosen);
    quendal::run_result result;
    if (!argv.empty())
        result = quendal::run_program(argv);
    else
        result.error = "the command cannot be split into words";
    // The program has ended and no longer needs its input, so the file goes before the result is
    // tested, on success and failure alike.
    unlink(temporary.c_str());
    if (!result.ok()) {
        log_printf("External exporter: %s\n", run_failure(result).c_str());
        info("Error executing external exporter !");
        return false;
    }
    return true;
}

void on_external_exporter_activate(GtkMenuItem *, gpointer)
{
    if (!prefs || prefs->ext_exporter.empty()) {
        info(_("External program not defined in preferences dialog !"));
        return;
    }
    const char *chosen = output_choose_file(_("Export to file:"), "*", false, "*");
    if (chosen)
        run_external_exporter(chosen);
}

// ---------------------------------------------------------------- digitized material

std::string material_part_name(const std::string &path)
{
    // The folder is cut off first, so a dot in a folder name does not count, and only the last
    // extension goes: "/scans/hide.v2.vhd" gives "hide.v2".
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// Sorts what the file holds: lines go into a new part, hides stay alive without their lines, and
// the rest is deleted. Returns null, with *error set if error is given, when the file cannot be
// read or has no lines.
VCAMPart *part_from_material_file(const std::string &path, const std::string &name, std::string *error)
{
    col_list lines(0), others(0);
    {
        read_error_scope errors;
        storable_libxml_file file(path.c_str());
        int ok = file.read();
        if (!ok || file.failed()) {
            delete_objects(&file.objects_read);
            log_printf("Cannot read material file '%s': %s\n", path.c_str(), errors.text().c_str());
            if (error)
                *error = _("Error reading Dastrel material file !");
            return nullptr;
        }
        col_node *node = file.objects_read.first;
        for (int i = 0; i < file.objects_read.count; ++i, node = node->next) {
            storable *object = static_cast<storable *>(node->data);
            if (object->classRecord() == &VPolyline::record) {
                lines.append(object);
            } else if (object->classRecord() == &VMaterial::record) {
                // The hide stays, unsaved; its lines go to the new part.
                VMaterial *hide = static_cast<VMaterial *>(object);
                hide->save_flag = 0;
                hide->hidearea.clear();
            } else {
                others.append(object);
            }
        }
        // The objects are now held by lines and others or, for a hide, stay on their own, so the
        // reader's list lets go of them before the reader is destroyed.
        file.objects_read.clear();
    }
    // Whatever else the file held lets go of the lines before it goes.
    col_node *node = others.first;
    for (int i = 0; i < others.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (object->classRecord() == &VScaledPart::record)
            static_cast<VScaledPart *>(object)->lines.clear();
        else if (object->classRecord() == &VCAMPart::record)
            static_cast<VCAMPart *>(object)->aux_lines.clear();
    }
    // Done before the test for an empty file, so that return leaves none of these objects behind.
    delete_objects(&others);
    if (lines.count == 0) {
        if (error)
            *error = _("Dastrel material file is empty !");
        return nullptr;
    }
    VCAMPart *part = VCAMPart::newPart();
    free(part->part->name);
    part->part->name = strdup(name.c_str());
    node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        // Layer 5 becomes layer 0 before the next test, so a line from layer 5 with tool 0 gets
        // the flag too.
        if (line->layer == 5)
            line->layer = 0;
        if (line->layer == 0 && line->tool() == 0)
            line->flags |= 1;
        part->base_spart->lines.append(line);
        part->base_spart->markLargestOutline();
    }
    // The lines now hang in the base size of the part; the local list must not keep them as well.
    lines.clear();
    return part;
}

// A scan by the program gets a numbered name, a chosen file its own name. The part must be in the
// model before it gets its button and is selected.
bool import_material_file(const std::string &path, bool from_program)
{
    if (!current_model)
        return false;
    std::string name =
        from_program ? "dastrel_scan_" + std::to_string(digitized_part_count + 1) : material_part_name(path);
    std::string error;
    VCAMPart *part = part_from_material_file(path, name, &error);
    if (!part) {
        info(error.c_str());
        return false;
    }
    // Counted only after a successful read, so a failed scan does not use up a number.
    if (from_program)
        ++digitized_part_count;
    current_model->addPart(part);
    add_part_button(part);
    select_part(part);
    return true;
}

void on_import_dastrel_vhd_file_activate(GtkMenuItem *, gpointer)
{
    // The variable's mere presence, even with an empty value, skips the program and goes straight
    // to the file chooser.
    if (!getenv("DO_NOT_CALL_DASTREL")) {
        quendal::run_result result = quendal::run_program({"dastrel", "-a"});
        if (result.ok()) {
            // The scan is expected under this fixed name in the current folder. The chooser is not
            // offered after a successful run, even if the file cannot be read.
            import_material_file("1_material.vhd", true);
            return;
        }
        log_printf("dastrel: %s\n", run_failure(result).c_str());
    }
    const char *chosen = output_choose_file(_("Dastrel material file ?"), "*.vhd", true, "1_material.vhd");
    if (chosen)
        import_material_file(chosen, false);
}

// ---------------------------------------------------------------- merge model

int merge_model_file(const std::string &path)
{
    // Returns the number of parts added, 0 on failure. The list collects the parts just read so
    // that each can be given a button below.
    col_list parts(0);
    try {
        storable_libxml_file reader(path.c_str());
        read_parts_into_model(&parts, &reader);
    } catch (const std::bad_alloc &) {
        // What was read is gone with the reader; the model is as it was.
        drop_read_prefs();
        show_message(_("Not enough memory to import the drawing"), 0);
        return 0;
    }
    drop_read_prefs();
    int count = parts.count;
    if (count == 0) {
        info(_("Couldn't import any parts: please check the file."));
        return 0;
    }
    // Reached only when parts came in, so a merge that finds nothing keeps the undo list and the
    // current handler.
    clear_undo_list();
    set_current_handler(nullptr, nullptr, false);
    col_node *node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next)
        add_part_button(static_cast<VCAMPart *>(node->data));
    parts.clear();
    update_undo_redo_widgets();
    char *text = g_strdup_printf(_("Import %d new parts."), count);
    info(text);
    g_free(text);
    return count;
}

void on_merge_model_activate(GtkMenuItem *, gpointer)
{
    if (!current_model)
        return;
    const char *chosen = output_choose_file(_("Open File:"), "*.vmd", true, "*");
    if (chosen)
        merge_model_file(chosen);
}
