// File > New, Open, Save and Save As.
#include "model_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "frame.h"
#include "frame_window.h"
#include "intl.h"
#include "model.h"
#include "model_io.h"
#include "model_server.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "prompts.h"
#include "read_errors.h"
#include "shell.h"
#include "shell_globals.h"
#include "startup.h"
#include "statusbar.h"
#include "storable_io.h"
#include "storable_libxml_http.h"
#include "undo.h"
#include "undo_clipboard.h"

// Replaces, reads and writes the document held in current_model, and keeps current_file_name in
// step with it. New and Open first offer to save changes, then tear the old model down through
// drop_current_model before building the next. Save prepares the model in place (property names,
// lost lines, numbering) and only then writes it, with a backup made beforehand. Save As settles
// the name and the reference and hands over to Save, while Save with an empty name goes to Save
// As.
std::string current_file_name;
// May be null; open_model tests it before the call and treats a result of 0 or less as no such
// model.
int (*find_server_model_id)(const char *name) = nullptr;

// The order matters: the handler, the undo list, the buttons and current_part are all let go
// before the model is deleted, so none of them is left referring to a deleted part.
void drop_current_model()
{
    set_current_handler(nullptr, nullptr, false);
    clear_undo_list();
    undo_part = nullptr;
    clear_part_buttons();
    current_part = nullptr;
    delete current_model;
    current_model = nullptr;
}

namespace {


// Returns true only when every byte was read, written and flushed. On failure after the target was
// opened, the partial copy is removed, so a broken file does not pass for a backup.
bool copy_file(const std::string &from, const std::string &to)
{
    FILE *in = fopen(from.c_str(), "rb");
    if (!in)
        return false;
    FILE *out = fopen(to.c_str(), "wb");
    if (!out) {
        fclose(in);
        return false;
    }
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), in)) > 0)
        if (fwrite(buffer.data(), 1, n, out) != n) {
            ok = false;
            break;
        }
    ok = ok && !ferror(in);
    fclose(in);
    // Buffered data may only reach the disk on closing, so the result of fclose counts too. It
    // stands first in the expression so that the file is closed even when ok is already false.
    ok = fclose(out) == 0 && ok;
    if (!ok)
        unlink(to.c_str());
    return ok;
}

bool is_line_break(char c)
{
    return c == '\n' || c == '\r';
}

// Adds the index to the line's property list when it is not there yet.
void add_property_index(VPolyline *line, int index)
{
    // A null props is treated as an empty list whatever nprops says. With {4, 7}, adding 7 changes
    // nothing, and adding 9 gives {4, 7, 9} with nprops 3.
    for (int k = 0; k < line->nprops && line->props; ++k)
        if (line->props[k] == index)
            return;
    // Allocated with new[] to match the delete[] below; the old array is released only after its
    // values have been copied.
    int *grown = new int[line->nprops + 1];
    for (int k = 0; k < line->nprops && line->props; ++k)
        grown[k] = line->props[k];
    grown[line->props ? line->nprops : 0] = index;
    int count = (line->props ? line->nprops : 0) + 1;
    delete[] line->props;
    line->props = grown;
    line->nprops = count;
}

}  // namespace

// Compares the last four characters exactly, so "coat" becomes "coat.vmd", "coat.vmd" stays as it
// is, and "coat.VMD" becomes "coat.VMD.vmd".
std::string save_as_file_name(const std::string &chosen)
{
    if (chosen.size() >= 4 && chosen.compare(chosen.size() - 4, 4, ".vmd") == 0)
        return chosen;
    return chosen + ".vmd";
}

// Keeps any extension that was typed: "/work/coat" gives "coat" and "/work/coat.vmd" gives
// "coat.vmd".
std::string reference_from_file_name(const std::string &chosen)
{
    size_t slash = chosen.find_last_of('/');
    return slash == std::string::npos ? chosen : chosen.substr(slash + 1);
}

std::string backup_file_name(const std::string &path)
{
    return path + "~";
}

bool make_backup(const std::string &path)
{
    std::string backup = backup_file_name(path);
    struct stat st;
    // False covers a first save, where no file exists yet, as well as directories and devices.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // An older backup has to go first, because link fails when the target name exists.
    unlink(backup.c_str());
    // A second name of the same file costs no space; the save then renames
    // the new file over the first name, and the backup keeps the old one.
    struct stat lst;
    // stat above follows symbolic links and lstat does not. A path that is itself a symbolic link
    // is copied instead, since a hard link might name the link and not its contents. The copy also
    // serves file systems that refuse hard links.
    if (lstat(path.c_str(), &lst) == 0 && S_ISREG(lst.st_mode) && link(path.c_str(), backup.c_str()) == 0)
        return true;
    return copy_file(path, backup);
}

int drop_read_prefs()
{
    // The list is copied before the walk because the loop deletes objects of the very class it
    // lists.
    col_list found(*storable::objectsOfClass(&VPrefs::record));
    int dropped = 0;
    col_node *node = found.first;
    for (int i = 0; i < found.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        // The program's own object is recognised by address and is the one that survives.
        if (object == prefs)
            continue;
        delete object;
        ++dropped;
    }
    return dropped;
}

bool write_model_document(storable_io *document)
{
    if (!document || !storable_objects)
        return false;
    // The preferences live in their own file, never in a model document.
    col_list *all_prefs = storable::objectsOfClass(&VPrefs::record);
    col_node *node = all_prefs->first;
    // Clearing the flag on each preferences object must come before the write below, which is
    // handed the list of all storable objects.
    for (int i = 0; i < all_prefs->count; ++i, node = node->next)
        static_cast<storable *>(node->data)->save_flag = 0;
    int written = document->write(storable_objects);
    // Both checks are needed: a nonzero result from write still counts as failure when the
    // document reports an error.
    return written && !document->failed();
}

bool write_model_file(const std::string &path)
{
    if (path.empty())
        return false;
    storable_libxml_file file(path.c_str());
    return write_model_document(&file);
}

// Goes through each part's properties text line by line, enters each name in the model's property
// table and marks the part's largest outline in every size with the name's index. The text is then
// replaced by its tidied form. For example, "red,blue", two line breaks and "wool" become the
// names "red blue" and "wool", stored with a single line break between them.
void register_part_properties()
{
    if (!current_model)
        return;
    VPropertyTable *table = current_model->model ? current_model->model->props : nullptr;
    col_node *node = current_model->cam_parts.first;
    for (int p = 0; p < current_model->cam_parts.count; ++p, node = node->next) {
        VCAMPart *part = static_cast<VCAMPart *>(node->data);
        // Done before the table test, so that each part has a non-null text even when the model
        // has no property table.
        if (!part->properties)
            part->properties = strdup("");
        if (!table)
            continue;
        std::string text = part->properties;
        // Commas and semicolons become spaces and do not split a name; only line breaks do.
        for (char &c : text)
            if (c == ',' || c == ';')
                c = ' ';

        std::string joined;
        size_t i = 0;
        while (i < text.size()) {
            // Line breaks count as white space here, so blank lines are skipped and the name found
            // below has at least one character.
            while (i < text.size() && isspace(static_cast<unsigned char>(text[i])))
                ++i;
            if (i >= text.size())
                break;
            size_t start = i;
            while (i < text.size() && !is_line_break(text[i]))
                ++i;
            size_t end = i;
            while (end > start && isspace(static_cast<unsigned char>(text[end - 1])))
                --end;
            std::string name = text.substr(start, end - start);
            // Remembers whether the name ended at a line break or at the end of the text; only the
            // former puts a break back.
            bool line_break = i < text.size();

            int index = table->insertName(name.c_str());
            // A negative index marks no outline, but the name still stays in the rebuilt text.
            if (index >= 0 && part->part) {
                col_node *size = part->part->scaled.first;
                for (int s = 0; s < part->part->scaled.count; ++s, size = size->next) {
                    VPolyline *outline = static_cast<VScaledPart *>(size->data)->markLargestOutline();
                    if (outline)
                        add_property_index(outline, index);
                }
            }
            joined += name;
            if (line_break)
                joined += '\n';
        }
        free(part->properties);
        part->properties = strdup(joined.c_str());
    }
}

void add_lost_lines_part()
{
    // Tells a newly made part from an existing one that received the lines; only a new part needs
    // a button in the toolbar.
    bool created = false;
    VCAMPart *part = recover_lost_lines(&created);
    if (!part)
        return;
    gchar *text = g_strdup_printf(_("Warning: Found %d lost lines: added to lost&found."), part->aux_lines.count);
    show_message(text, 1);
    g_free(text);
    if (created)
        add_part_button(part);
    select_part(part);
    clear_undo_list();
}

VCAMPart *add_start_part()
{
    if (!current_model)
        return nullptr;
    // Adding the start part is not a change by the user, so the flag is put back to what it was
    // before.
    bool modified = current_model->modified;
    VCAMPart *part = VCAMPart::newPart();
    part->placeholder = true;
    current_model->addPart(part);
    add_part_button(part);
    select_part(part);
    current_model->modified = modified;
    return part;
}

// Called after a successful save, from when on the parts no longer count as placeholders.
void keep_start_part()
{
    if (!current_model)
        return;
    col_node *node = current_model->cam_parts.first;
    for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next)
        static_cast<VCAMPart *>(node->data)->placeholder = false;
}

void on_new_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!ask_save_changes())
        return;
    drop_current_model();
    // The new model is set up without a current part, so code that runs after this has to cope
    // with current_part being null.
    current_model = new VCAMModel;
    current_part = nullptr;
    // With no name set, the next Save asks for one.
    current_file_name.clear();
    show_info(korvel_notice_text());
}

void on_open_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    const char *name = choose_file(_("Open File:"), "*.vmd", true, "*");
    if (name)
        open_model(false, name);
}

namespace {

// Why a file could not be read (or what was wrong in one that was), as one
// line in the log and on standard error.
void report_read_problem(const char *what, const std::string &reason)
{
    // Takes the name from current_file_name, so it has to be called before that is cleared.
    log_printf("%s %s: %s\n", what, current_file_name.c_str(), reason.c_str());
    fprintf(stderr, "%s %s: %s\n", what, current_file_name.c_str(), reason.c_str());
}

}  // namespace

// Reads from a file or, with from_server, from the model server. The old model is already gone
// when reading starts, so a failure shows the reason and ends in the New action rather than
// returning to the old model.
void open_model(bool from_server, const char *name)
{
    if (!ask_save_changes())
        return;
    drop_current_model();

    VCAMModel *model = nullptr;
    std::string message;
    if (!from_server) {
        current_file_name = name ? name : "";
        std::string reason;
        if (!current_file_name.empty()) {
            // The reason is fetched while the scope is still open, and kept outside the block for
            // the report.
            read_error_scope errors;
            storable_libxml_file file(current_file_name.c_str());
            model = read_model(&file);
            reason = errors.text();
        }
        if (!model) {
            message = _("Cannot open file !");
            if (reason.empty())
                reason = current_file_name.empty() ? "no file name" : "the file holds no model";
            // The user gets the short message, while the detailed reason goes to the log and
            // standard error. A file that was read despite problems is only reported there.
            report_read_problem("Cannot open file", reason);
        } else if (!reason.empty()) {
            report_read_problem("Warning: while reading", reason);
        }
    } else {
        // A model from the server has no file of its own, so its first Save goes through Save As.
        current_file_name.clear();
        // Cleared so that an error left by an earlier request is not shown for this one.
        if (model_server)
            model_server->last_error.clear();
        // The name is looked up only when there is a name, a connection and a lookup function;
        // otherwise the id stays 0 and no request is sent.
        int id = name && *name && model_server && model_server->connection && find_server_model_id
                     ? find_server_model_id(name)
                     : 0;
        if (id > 0) {
            storable_attr_list query;
            query.addString("action", "get");
            query.addString("workplace", model_server->workplace.c_str());
            query.addInt("model", id);
            model_server->connection->setQueryFromAttributes(&query);
            model = read_model(model_server->connection);
            if (model) {
                model->server_id = id;
                if (model->model)
                    model->model->key = id;
            }
        }
        if (!model) {
            // From the most specific cause to the most general: no connection, then the server's
            // own error text, then the connection's status.
            if (!model_server || !model_server->connection)
                message = _("No Server Connection");
            else if (!model_server->last_error.empty())
                message = model_server->last_error;
            else
                message = model_server->connection->statusText(nullptr);
        }
    }
    // A document may bring a preferences object along; the program keeps
    // its own.
    drop_read_prefs();

    if (model) {
        current_model = model;
        col_node *node = model->cam_parts.first;
        // The new model's parts get their buttons here, as drop_current_model cleared the old
        // ones.
        for (int i = 0; i < model->cam_parts.count; ++i, node = node->next)
            add_part_button(static_cast<VCAMPart *>(node->data));
        select_part(model->cam_parts.count > 0 ? static_cast<VCAMPart *>(model->cam_parts.first->data) : nullptr);
    } else {
        show_message(message.c_str(), 0);
        on_new_file_activate(nullptr, nullptr);
    }
    if (current_part) {
        current_part->selection.clear();
        if (current_model) {
            // The freshly loaded state becomes the first undo snapshot, taken after the selection
            // is cleared.
            push_undo_snapshot(current_part, "");
            update_undo_redo_widgets();
        }
    }
}

void on_save_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (current_file_name.empty()) {
        on_save_as_activate(nullptr, nullptr);
        return;
    }
    if (!current_model)
        return;
    if (prefs && prefs->check_consistency) {
        // A null result means no problem was found; otherwise it is the text to show, and only an
        // explicit yes continues the save.
        const char *problem = check_model();
        if (problem) {
            show_message(problem, 0);
            if (ask_question(_("Model has errors! Save anyway ?"), false) != QUESTION_YES)
                return;
        }
    }
    clear_undo_list();

    if (!current_part) {
        show_message(_("There is no part to save: the model was not saved !"), 0);
        queue_canvas_redraw();
        return;
    }
    // The backup has to be made before writing, while the old contents are still under this name.
    // An unmodified model leaves the previous backup alone.
    if (current_model->modified)
        make_backup(current_file_name);
    // Property names and recovered lines change the model, so both steps come before the
    // renumbering and the write.
    register_part_properties();
    add_lost_lines_part();
    set_current_handler(nullptr, nullptr, false);
    storable::renumberAll();
    if (current_part)
        current_part->selection.clear();
    // Only a successful write clears the modified flag; after a failure the model still counts as
    // changed.
    if (write_model_file(current_file_name)) {
        keep_start_part();
        current_model->modified = false;
    } else {
        log_printf("Cannot write model file '%s'\n", current_file_name.c_str());
        show_message(_("Error saving file !"), 0);
    }
    queue_canvas_redraw();
    if (current_model && current_part) {
        // The undo list was emptied above, so this snapshot is the new starting point, whether or
        // not the write succeeded.
        push_undo_snapshot(current_part, "");
        update_undo_redo_widgets();
    }
}

void on_save_as_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    const char *chosen_text = choose_file(_("Save File As:"), "*.vmd", false, "*");
    if (!chosen_text)
        return;
    std::string chosen = chosen_text;
    // A star would be a leftover of the "*.vmd" pattern and not a real name.
    if (chosen.empty() || chosen.find('*') != std::string::npos) {
        show_message(_("Invalid file name !"), 0);
        return;
    }
    std::string file_name = save_as_file_name(chosen);
    if (FILE *existing = fopen(file_name.c_str(), "r")) {
        fclose(existing);
        if (ask_question(_("Overwrite existing file ?"), false) != QUESTION_YES)
            return;
    }
    // Set before on_save_activate is called, which would otherwise come back here because of an
    // empty name.
    current_file_name = file_name;
    VModel *model = current_model ? current_model->model : nullptr;
    // A missing reference or "*" is replaced without asking. Answering anything but yes keeps the
    // old reference and still saves under the new name.
    if (model && model->reference && strcmp(model->reference, "*") != 0) {
        if (ask_question(_("Update model reference ?"), false) != QUESTION_YES) {
            on_save_activate(nullptr, nullptr);
            return;
        }
    }
    if (model) {
        free(model->reference);
        model->reference = strdup(reference_from_file_name(chosen).c_str());
    }
    on_save_activate(nullptr, nullptr);
}
