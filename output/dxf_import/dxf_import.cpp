/*
 * Turns a drawing held by a VDXFFilter into parts of the current model, steered by one dialog that
 * is kept between imports. dxf_import_open builds the filter, fills the dialog from it and leaves
 * it in the dialog's object data, where the OK and Cancel handlers find it. OK looks up the chosen
 * mode in the importer preference: a mode with a program runs it on the filter's XML and loads the
 * model file it writes, while other modes go to generic_import. Both paths take a snapshot for the
 * out-of-memory case and end in the cancel handler, which deletes the filter.
 */
#include "dxf_import.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_frame.h"
#include "dxf_filter.h"
#include "edit_commands.h"
#include "frame.h"
#include "frame_window.h"
#include "import_dialog.h"
#include "intl.h"
#include "model_files.h"
#include "model_io.h"
#include "part.h"
#include "platform.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "shell_globals.h"
#include "storable_io.h"
#include "undo.h"

namespace {

// Null until the first import. Afterwards the same dialog is hidden and shown again, and its
// "filter-ptr" data owns the filter of the running import.
GtkWidget *import_dialog = nullptr;
const char *const kMissing = "Cannot find filter widgets !\n";

GtkWidget *widget(const char *name)
{
    return dialog_widget(import_dialog, name, kMissing);
}

bool active(const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget(name)));
}

// Shows the items as the combo's choices; the caller keeps the list and frees it. GTK refuses a
// null list and would leave the choices of the previous drawing, so an empty result is replaced by
// a list with one blank entry.
void set_combo(const char *name, GList *items)
{
    GtkWidget *combo = widget(name);
    if (items) {
        gtk_combo_set_popdown_strings(GTK_COMBO(combo), items);
    } else {
        GList *empty = g_list_append(nullptr, const_cast<char *>(""));
        gtk_combo_set_popdown_strings(GTK_COMBO(combo), empty);
        g_list_free(empty);
    }
}

void fill_list(const char *name, GList *items)
{
    GtkWidget *list = widget(name);
    // An end position of -1 means up to the last item, so the names of an earlier drawing go
    // before the new ones come.
    gtk_list_clear_items(GTK_LIST(list), 0, -1);
    gtk_list_set_selection_mode(GTK_LIST(list), GTK_SELECTION_MULTIPLE);
    GList *widgets = nullptr;
    for (GList *i = items; i; i = i->next) {
        GtkWidget *item = gtk_list_item_new_with_label(static_cast<const char *>(i->data));
        gtk_widget_show(item);
        widgets = g_list_append(widgets, item);
    }
    // The GtkList takes over the list of widgets, so it is not freed here. The labels copied their
    // text, so the caller may free the names.
    if (widgets)
        gtk_list_append_items(GTK_LIST(list), widgets);
}

// The labels of the selected items of a list (strings owned by the list's
// labels), when its check is active; else null.
GList *selected_labels(const char *check, const char *list_name)
{
    GtkWidget *list = widget(list_name);
    if (!active(check))
        return nullptr;
    // The texts are duplicated into a new list, which the caller has to free; generic_import does
    // so through names_ptr. Null is kept for an inactive check, so an active one must not return
    // it.
    GList *labels = nullptr;
    for (GList *s = GTK_LIST(list)->selection; s; s = s->next) {
        GtkWidget *label = gtk_bin_get_child(GTK_BIN(s->data));
        if (label && GTK_IS_LABEL(label))
            labels = g_list_append(labels, g_strdup(gtk_label_get_text(GTK_LABEL(label))));
    }
    // An active filter with nothing selected selects nothing.
    if (!labels)
        labels = g_list_append(labels, g_strdup(""));
    return labels;
}

// What the model held before an import, to be put back when the import
// runs out of memory: the parts read so far go, with their buttons; a model
// that a foreign import dropped to open its own comes back as it was, its
// one untouched start part.
class model_before_import {
public:
    // Records the addresses of the parts, not copies of them. That is enough to tell later which
    // parts an import added, provided the snapshot is taken before the first one is read.
    model_before_import()
        : model_(current_model), modified_(current_model && current_model->modified), file_name_(current_file_name)
    {
        col_node *node = model_ ? model_->cam_parts.first : nullptr;
        for (int i = 0; model_ && i < model_->cam_parts.count; ++i, node = node->next)
            parts_.insert(static_cast<VCAMPart *>(node->data));
    }
    void restore() const
    {
        // A different address means that the import replaced the model. The old one may be gone by
        // then, so model_ is compared and tested for null here but not followed.
        if (current_model != model_) {
            drop_current_model();
            if (!model_)
                return;
            // The old parts cannot be brought back from their addresses; the set only tells
            // whether the model had a part, and a fresh start part then stands in for it.
            current_model = new VCAMModel;
            if (!parts_.empty())
                add_start_part();
        } else if (current_model) {
            // Collects first and deletes afterwards, because deleting a part while walking the
            // model's list could remove the node the loop stands on. With 3 parts before and 5
            // now, the 2 missing from the set go, each with its button first.
            std::vector<VCAMPart *> added;
            col_node *node = current_model->cam_parts.first;
            for (int i = 0; i < current_model->cam_parts.count; ++i, node = node->next)
                if (!parts_.count(static_cast<VCAMPart *>(node->data)))
                    added.push_back(static_cast<VCAMPart *>(node->data));
            for (VCAMPart *part : added) {
                remove_button_of_part(part);
                delete_part_from_model(part);
            }
        }
        // Comes last, so that whatever adding or deleting parts did to the flag is overwritten.
        if (current_model)
            current_model->modified = modified_;
        current_file_name = file_name_;
    }

private:
    VCAMModel *model_;
    std::set<VCAMPart *> parts_;
    bool modified_;
    std::string file_name_;
};

void show_out_of_memory()
{
    show_message(_("Not enough memory to import the drawing"), 0);
}

void show_filter_error(VDXFFilter *filter)
{
    if (filter->error)
        show_message(filter->error_text.c_str(), 0);
}

// A new part from the chains, moved to the origin and added to the model
// with its button; named when name is given.
VCAMPart *add_part_from(col_list *chains, bool drop_outside, const char *name)
{
    // The chains are only lent to this function; the callers hold them in a dxf_chains_ptr, which
    // releases them afterwards.
    VCAMPart *part = VCAMPart::fromLines(*chains, false, drop_outside, 0);
    part->moveToOrigin();
    if (name && part->part) {
        // The name lives on the C heap, so it is replaced with free and strdup, not with delete
        // and new.
        free(part->part->name);
        part->part->name = strdup(name);
    }
    current_model->addPart(part);
    add_part_button(part);
    return part;
}

// The format must hold exactly one %s, in its translations too, since value is the only argument
// passed.
void show_format(const char *format, const char *value)
{
    char *text = g_strdup_printf(format, value);
    show_message(text, 0);
    g_free(text);
}

// A list of names that dxf_free_names frees when it goes out of scope.
struct names_deleter {
    void operator()(GList *names) const { dxf_free_names(names); }
};
using names_ptr = std::unique_ptr<GList, names_deleter>;

// Reads the drawing with the built-in reader in the way the radio buttons ask: a part per layer,
// parts split from all chains, or a part per block, with the single named block as the remaining
// case. It shows its own messages and returns the last part made, or null when there was none. The
// dialog may be hidden already, but its lists must still be filled and the filter alive.
VCAMPart *generic_import(VDXFFilter *filter)
{
    const char *block = gtk_entry_get_text(GTK_ENTRY(widget("import_block_entry")));
    // Copied, because the text returned by the entry belongs to the widget and lasts only until
    // the entry changes.
    std::string block_name = block ? block : "";
    names_ptr layer_names(selected_labels("layer_check", "import_layer_list"));
    names_ptr color_names(selected_labels("color_check", "import_color_list"));
    names_ptr ltype_names(selected_labels("ltype_check", "import_ltype_list"));
    GList *layers = layer_names.get(), *colors = color_names.get(), *ltypes = ltype_names.get();
    bool texts = active("text_check"), labels = active("use_label_check"), flatten = active("import_2d_file");
    int units = prefs->dxf_import_units;
    VCAMPart *last = nullptr;

    if (active("one_part_per_layer_radiobutton")) {
        // Every layer's chains from one reading of the drawing; a filter in
        // error makes no part, and its text is shown once.
        auto take = [&](const std::string &layer, col_list *read) {
            // Takes ownership at once, so the chains are released on each way out, also when
            // making the part throws. If layer A gives 12 chains and layer B none, A becomes a
            // part named "A", B only gets the message, and last stays at A's part.
            dxf_chains_ptr chains(read);
            if (!filter->error && chains->count == 0)
                show_format(_("DXF filter read 0 lines from layer '%s' !"), layer.c_str());
            else if (!filter->error)
                last = add_part_from(chains.get(), true, layer.c_str());
        };
        // The layer selection is not passed on, so it has no effect in this mode; the colour and
        // line-type selections still apply.
        if (!filter->readLayers(block_name.c_str(), colors, ltypes, units, texts, flatten, take) || filter->error)
            show_filter_error(filter);
    } else if (active("multiple_parts_radiobutton")) {
        dxf_chains_ptr chains(filter->readLines(block_name.c_str(), layers, colors, ltypes, units, texts, flatten));
        if (filter->error || !chains) {
            show_filter_error(filter);
        } else if (chains->count == 0) {
            show_message(_("Error: Read 0 lines from flat DXF file !"), 0);
        } else {
            col_list *parts = create_parts_from_lines(chains.get(), false, 0, false);
            if (!parts || parts->count == 0) {
                show_message(_("Error: Read 0 parts from flat DXF file !"), 0);
            } else {
                col_node *node = parts->first;
                for (int i = 0; i < parts->count; ++i, node = node->next) {
                    VCAMPart *part = static_cast<VCAMPart *>(node->data);
                    // The label has to be looked up before moveToOrigin: the text records keep the
                    // positions of the drawing, and once the part has moved they would no longer
                    // lie on it. lastFactor brings the records to the scale of the chains just
                    // read.
                    if (labels) {
                        const char *name = dxf_part_label(part, filter->text_records, filter->lastFactor());
                        if (name && part->part) {
                            free(part->part->name);
                            // dxf_part_label returns a pointer into a text record of the filter,
                            // which is deleted after the import, so the part gets its own copy.
                            part->part->name = strdup(name);
                        }
                    }
                    part->moveToOrigin();
                    add_part_button(part);
                    last = part;
                }
            }
        }
    } else {
        bool per_block = active("one_part_per_block_radiobutton");
        std::vector<std::string> names;
        if (per_block) {
            names_ptr blocks(filter->blockNames());
            // Starts at the second name, as the first does not count as a block outside the
            // entities section. A list of 3 names gives 2 parts at most; a list of 1 gives the
            // message.
            for (GList *b = blocks ? blocks->next : nullptr; b; b = b->next)
                names.push_back(static_cast<const char *>(b->data));
            if (names.empty())
                show_message(_("There are no blocks outside entities section!"), 0);
        } else {
            // An ordinary import is the same loop with one name, the one in the block entry. Its
            // part keeps the name it was made with.
            names.push_back(block_name);
        }
        // A block that fails or is empty gets its message and the loop goes on, so the parts of
        // the other blocks are still made.
        for (const std::string &name : names) {
            dxf_chains_ptr chains(filter->readLines(name.c_str(), layers, colors, ltypes, units, texts, flatten));
            if (filter->error || !chains)
                show_filter_error(filter);
            else if (chains->count == 0)
                show_format(_("DXF filter read 0 lines from block '%s' !"), name.c_str());
            else
                last = add_part_from(chains.get(), per_block, per_block ? name.c_str() : nullptr);
        }
    }
    return last;
}

}  // namespace

// ---------------------------------------------------------------- plain functions

std::vector<std::pair<std::string, std::string>> dxf_importer_items(const std::string &importers)
{
    // Splits "name=program" items at the colons. "A=x:bad:B=y=z" gives (A, x) and (B, y=z): "bad"
    // has no equals sign and is dropped, and only the first equals sign separates. The minimum of
    // 3 characters also drops "A=", which names no program.
    std::vector<std::pair<std::string, std::string>> items;
    size_t start = 0;
    // With <= an empty rest, as after a trailing colon, gets one more round; it yields an item
    // that is too short and is dropped. The next start then lies past the end, which finishes the
    // loop.
    while (start <= importers.size()) {
        size_t end = importers.find(':', start);
        if (end == std::string::npos)
            end = importers.size();
        std::string item = importers.substr(start, end - start);
        size_t eq = item.find('=');
        if (item.size() >= 3 && eq != std::string::npos)
            items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return items;
}

std::vector<std::string> dxf_import_mode_names(const std::string &importers)
{
    // The built-in reader must be offered exactly once under a usable name. "Foo=foo" gives the
    // generic entry and then Foo; "Plain=builtin:Foo=foo" gives Plain and Foo, as Plain already
    // stands for the built-in reader.
    std::vector<std::string> names;
    auto items = dxf_importer_items(importers);
    bool builtin = false;
    for (const auto &item : items)
        builtin = builtin || item.second == "builtin";
    if (!builtin)
        names.push_back(_("Generic DXF File"));
    for (const auto &item : items)
        names.push_back(item.first);
    return names;
}

// An empty result sends the OK handler to the built-in reader. It is returned for an item set to
// "builtin" and also for a mode not in the preference, which is how the generic entry added by
// dxf_import_mode_names gets there. With duplicate names the first item wins.
std::string dxf_import_program(const std::string &importers, const std::string &mode)
{
    for (const auto &item : dxf_importer_items(importers))
        if (item.first == mode)
            return item.second == "builtin" ? std::string() : item.second;
    return std::string();
}

std::string dxf_model_name(const std::string &dxf_path)
{
    size_t slash = dxf_path.rfind('/');
    // "/a/b.dxf" gives "b.dxf". A path without a slash, or with nothing after the last one, is
    // returned whole, so that the name does not become empty.
    if (slash == std::string::npos || slash + 1 >= dxf_path.size())
        return dxf_path;
    return dxf_path.substr(slash + 1);
}

std::vector<std::string> dxf_importer_argv(const std::string &program, const std::string &model_name,
                                           const std::string &xml_path, const std::string &model_path)
{
    std::string path = program;
    // A bare name is first looked for among the application's own programs and replaced by that
    // path if it is executable there; otherwise it stays bare. A name with a slash is taken as it
    // is.
    if (program.find('/') == std::string::npos) {
        std::string own = quendal::program_path(program);
        if (access(own.c_str(), X_OK) == 0)
            path = own;
    }
    return {path, model_name, xml_path, "-o", model_path};
}

bool dxf_import_replaces_model()
{
    return model_holds_only_placeholder();
}

// Runs the program on the filter's XML file and takes the parts from the model file it writes.
// Failures come back as a text for the caller to show. Must run before the filter is deleted, as
// both file paths come from it.
std::string dxf_run_foreign_import(VDXFFilter *filter, const std::string &program)
{
    if (filter->error || filter->temp_path.empty())
        return filter->error_text;
    std::string model_path = filter->tempModelPath();
    std::vector<std::string> argv =
        dxf_importer_argv(program, dxf_model_name(filter->dxf_path), filter->temp_path, model_path);
    quendal::run_result result = quendal::run_program(argv);
    // A program that did not start and one ended by a signal both become -1 and share the "Cannot
    // execute" message; an exit status such as 3 is reported with its number.
    int status = !result.started || result.signal ? -1 : result.exit_status;
    log_printf("Filter returned code %d\n", status);
    if (status < 0)
        dxf_report_filter_failure(argv[0], result.error);
    if (status != 0) {
        char *text = status < 0 ? g_strdup_printf(_("Cannot execute %s filter !"), program.c_str())
                                : g_strdup_printf(_("DXF '%s' filter returned error %d!"), program.c_str(), status);
        std::string message = text;
        g_free(text);
        return message;
    }
    // Let the GUI catch up once (a display may be absent in tests).
    if (gtk_main_level() > 0 && gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    // With only the untouched start part present, the written file is opened as the whole model.
    // Otherwise its parts are added to the model at hand, as below.
    if (dxf_import_replaces_model()) {
        open_model(false, model_path.c_str());
        // The file goes with the filter: nothing may be saved to it.
        current_file_name.clear();
        return std::string();
    }
    col_list parts(0);
    {
        // The inner block ends the reader's life as soon as the parts are read, before the result
        // is checked.
        storable_libxml_file reader(model_path.c_str());
        read_parts_into_model(&parts, &reader);
    }
    if (parts.count == 0)
        return _("Couldn't import any parts: please check the file.");
    current_file_name.clear();
    // Reached only when parts have arrived, so a file that yields none leaves the undo list and
    // the current tool alone.
    clear_undo_list();
    set_current_handler(nullptr, nullptr, false);
    col_node *node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next)
        add_part_button(static_cast<VCAMPart *>(node->data));
    parts.clear();
    return std::string();
}

// Chooses the text that names a part: among the records whose scaled position pickLine finds on
// the part, the one nearest to the centre of its bounds. Null when there is no geometry or no hit.
// The string still belongs to its record.
const char *dxf_part_label(VCAMPart *part, const col_list &records, double factor)
{
    if (!part || !part->base_spart)
        return nullptr;
    point3d min, max;
    part->base_spart->bounds(min, max);
    // For bounds (0,0) to (100,50) the centre is (50,25). With factor 25.4 a text at (1,1) lands
    // on (25.4,25.4), about 24.6 away, and one at (2,1) on (50.8,25.4), about 0.9 away; if both
    // are picked, the second wins.
    point3d centre((min.x + max.x) / 2, (min.y + max.y) / 2, 0);
    const char *best = nullptr;
    double best_distance = DBL_MAX;
    // Picking works on the part's own selection, so it is set aside here, emptied before each try
    // and put back at the end. A new return inside the loop would lose the user's selection.
    col_list kept_selection(0);
    kept_selection.appendList(&part->selection);
    col_node *node = records.first;
    for (int i = 0; i < records.count; ++i, node = node->next) {
        const dxf_text_record *r = static_cast<const dxf_text_record *>(node->data);
        point3d p(r->x * factor, r->y * factor, 0);
        part->selection.clear();
        if (!part->pickLine(p, 1.0))
            continue;
        double d = distance3(p, centre);
        // The strict comparison keeps the earlier record when two are equally near.
        if (d < best_distance) {
            best_distance = d;
            best = r->string;
        }
    }
    part->selection.clear();
    part->selection.appendList(&kept_selection);
    kept_selection.clear();
    return best;
}

GtkWidget *dxf_import_dialog()
{
    return import_dialog;
}

// Null before the dialog is first made and again after each cancel, which resets the pointer.
VDXFFilter *dxf_import_filter()
{
    return import_dialog ? static_cast<VDXFFilter *>(g_object_get_data(G_OBJECT(import_dialog), "filter-ptr"))
                         : nullptr;
}

namespace {

// The dialog's mode list, then the block, layer, colour and line-type
// lists of the filter, each followed by the filter's error if one was set.
void fill_import_dialog(VDXFFilter *filter)
{
    // The combo and the lists copy the strings, so each list of names is freed as soon as it has
    // been handed over.
    GList *modes = nullptr;
    for (const std::string &m : dxf_import_mode_names(prefs->dxf_importers))
        modes = g_list_append(modes, g_strdup(m.c_str()));
    set_combo("dxf_mode_combo", modes);
    dxf_free_names(modes);

    GList *blocks = filter->blockNames();
    set_combo("import_block_combo", blocks);
    dxf_free_names(blocks);
    show_filter_error(filter);
    GList *layers = filter->layerNames();
    fill_list("import_layer_list", layers);
    dxf_free_names(layers);
    show_filter_error(filter);
    GList *colors = filter->colorNames();
    fill_list("import_color_list", colors);
    dxf_free_names(colors);
    show_filter_error(filter);
    GList *ltypes = filter->lineTypeNames();
    fill_list("import_ltype_list", ltypes);
    dxf_free_names(ltypes);
    show_filter_error(filter);
}

}  // namespace

void dxf_import_open(const char *dxf_path)
{
    set_current_handler(nullptr, nullptr, false);
    // Holds the filter until the dialog takes it over, so the early returns release it. They also
    // come before the dialog is touched, which leaves a filter kept from before in place.
    std::unique_ptr<VDXFFilter> filter;
    try {
        filter = std::make_unique<VDXFFilter>(dxf_path);
    } catch (const std::bad_alloc &) {
        show_out_of_memory();
        return;
    }
    if (filter->error) {
        show_message(filter->error_text.c_str(), 0);
        return;
    }
    kept_dialog(&import_dialog, create_import_dialog);
    // A filter still kept from before goes first, with its files.
    delete dxf_import_filter();
    // Set without a destroy function, so the object data does not delete the filter by itself; the
    // cancel handler or the next open has to.
    g_object_set_data(G_OBJECT(import_dialog), "filter-ptr", filter.release());
    try {
        fill_import_dialog(dxf_import_filter());
    } catch (const std::bad_alloc &) {
        // Does the full clean-up of a half-filled dialog: filter deleted, lists emptied, window
        // hidden. The handler does not use its arguments, so null is fine.
        on_import_cancel_button_clicked(nullptr, nullptr);
        show_out_of_memory();
        return;
    }
    show_kept_dialog(import_dialog);
}

// ---------------------------------------------------------------- handlers

void on_import_dxf_xml_file_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    const char *chosen = choose_file(_("Import DXF-XML File:"), "*.dxf", true, nullptr);
    if (!chosen)
        return;
    std::string path = chosen;
    dxf_import_open(path.c_str());
}

// The common end of an import, called after OK, on closing the window and on failure as well as by
// its button. A second call does no harm, since the filter pointer is then null and deleting null
// does nothing.
void on_import_cancel_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!import_dialog)
        return;
    delete dxf_import_filter();
    // Without this reset dxf_import_filter would return the deleted filter, and the next open
    // would delete it again.
    g_object_set_data(G_OBJECT(import_dialog), "filter-ptr", nullptr);
    for (const char *name : {"import_layer_list", "import_color_list", "import_ltype_list"})
        gtk_list_clear_items(GTK_LIST(widget(name)), 0, -1);
    gtk_widget_hide(import_dialog);
}

gboolean on_import_dialog_delete_event(GtkWidget *w, GdkEvent *event, gpointer user_data)
{
    on_import_cancel_button_clicked(nullptr, nullptr);
    // TRUE keeps GTK from destroying the window, which is to be shown again for the next import.
    return TRUE;
}

// The clean-up has to stay behind the import in both branches: it deletes the filter and empties
// the lists from which generic_import reads the selections.
void on_import_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!import_dialog)
        return;
    gtk_widget_hide(import_dialog);
    VDXFFilter *filter = dxf_import_filter();
    if (!filter) {
        log_printf("Error: filter object not found !\n");
        exit(1);
    }
    const char *mode = gtk_entry_get_text(GTK_ENTRY(widget("dxf_mode_combo_entry")));
    std::string program = dxf_import_program(prefs->dxf_importers, mode ? mode : "");
    // An import that runs out of memory leaves the model as it was.
    if (!program.empty()) {
        model_before_import before;
        std::string message;
        try {
            message = dxf_run_foreign_import(filter, program);
        } catch (const std::bad_alloc &) {
            before.restore();
            show_out_of_memory();
        }
        // Still empty after running out of memory, as the assignment was never completed, so the
        // user gets one message and not two.
        if (!message.empty())
            show_message(message.c_str(), 0);
        on_import_cancel_button_clicked(nullptr, nullptr);
        return;
    }
    // The parts read take the place of the untouched start part, as a
    // foreign import's model does.  It goes before they are read, so that
    // they are named as in an empty model; when nothing is read the model
    // gets its start part back, unmodified.
    VCAMPart *placeholder = placeholder_part();
    drop_placeholder_part(placeholder);
    // Taken after the start part has gone, so restore puts back a model without it; the check
    // after the import then adds a new one.
    model_before_import before;
    VCAMPart *last = nullptr;
    try {
        last = generic_import(filter);
    } catch (const std::bad_alloc &) {
        before.restore();
        show_out_of_memory();
    }
    on_import_cancel_button_clicked(nullptr, nullptr);
    // placeholder is only tested for null here, to tell whether there was a start part; the part
    // itself has been dropped. After a failed allocation last is still null, so this case brings
    // the start part back too.
    if (!last && placeholder && current_model->cam_parts.count == 0) {
        add_start_part();
        current_model->modified = false;
    }
    if (last)
        select_part(last);
}
