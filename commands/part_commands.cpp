// The part commands: a new empty part, deleting and duplicating the current
// part.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "callbacks.h"
#include "cut_list.h"
#include "cam_model.h"
#include "cam_part.h"
#include "edit_commands.h"
#include "frame.h"
#include "frame_window.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "prompts.h"
#include "shell.h"
#include "undo.h"

namespace {

// Creates, copies and deletes parts, keeping the model, the part buttons and the current part in
// step. Every deletion here ends in delete_part_from_model, which first lets the registered hooks
// and the lists drop their pointers and frees the part last. The placeholder functions decide
// whether the model holds just an untouched empty part that may be dropped. The hook list is built
// on first use, so hooks can be registered even while other files' static objects are being set
// up.
std::vector<part_forget_hook> &forget_hooks()
{
    static std::vector<part_forget_hook> hooks;
    return hooks;
}

// Drops from the list every element that is the part, its pattern part or
// one of its sizes (the elements are compared, never read).
void forget_in_list(col_list &list, const VCAMPart *part)
{
    // The part itself is listed along with its pattern part and sizes, because the list may hold
    // pointers to any of these.
    std::vector<const void *> gone = {part};
    if (part->part) {
        gone.push_back(part->part);
        col_node *node = part->part->scaled.first;
        for (int i = 0; i < part->part->scaled.count; ++i, node = node->next)
            gone.push_back(node->data);
    }
    // Removal repeats until the list reports nothing more to remove, so an element entered twice
    // goes completely.
    for (const void *p : gone)
        while (list.remove(const_cast<void *>(p)))
            ;
}

}  // namespace

// A null hook is ignored. A hook added twice is called twice for each deleted part.
void add_part_forget_hook(part_forget_hook hook)
{
    if (hook)
        forget_hooks().push_back(hook);
}

// Takes the part out of everything that points to it and then frees it. The order matters: hooks
// and forget_in_list need the part and its sizes intact, so the delete must stay last. Callers
// must not use the pointer afterwards.
void delete_part_from_model(VCAMPart *part)
{
    if (!part)
        return;
    for (part_forget_hook hook : forget_hooks())
        hook(part);
    forget_in_list(dxf_export_selection, part);
    cut_list_forget_part(part);
    if (current_model) {
        current_model->cam_parts.remove(part);
        if (current_model->model && part->part)
            current_model->model->parts.remove(part->part);
        current_model->modified = true;
    }
    // The undo list is cleared only when it belongs to this part; deleting another part keeps it.
    if (undo_part == part) {
        clear_undo_list();
        undo_part = nullptr;
    }
    if (current_part == part)
        current_part = nullptr;
    delete part;
}

// A null part counts as empty. Auxiliary lines, the base size and every scaled size must all be
// without lines.
bool part_has_no_lines(const VCAMPart *part)
{
    if (!part)
        return true;
    if (part->aux_lines.count > 0 || (part->base_spart && part->base_spart->lines.count > 0))
        return false;
    if (part->part) {
        col_node *n = part->part->scaled.first;
        for (int i = 0; i < part->part->scaled.count; ++i, n = n->next)
            if (static_cast<VScaledPart *>(n->data)->lines.count > 0)
                return false;
    }
    return true;
}

bool is_placeholder_part(const VCAMPart *part)
{
    // The mark alone is not enough: once the model is modified, the part is no longer taken for a
    // placeholder.
    return part && part->placeholder && current_model && !current_model->modified && part_has_no_lines(part);
}

bool model_holds_only_placeholder()
{
    if (!current_model || current_model->cam_parts.count > 1)
        return false;
    // A model with no parts at all also answers true, which is why placeholder_part tests the
    // count again before reading the first node.
    return current_model->cam_parts.count == 0 ||
           is_placeholder_part(static_cast<VCAMPart *>(current_model->cam_parts.first->data));
}

VCAMPart *placeholder_part()
{
    if (!model_holds_only_placeholder() || current_model->cam_parts.count == 0)
        return nullptr;
    return static_cast<VCAMPart *>(current_model->cam_parts.first->data);
}

void drop_placeholder_part(VCAMPart *part)
{
    // The mark is checked again, not the model: the caller may have added
    // parts since it found this one.
    if (part && part->placeholder)
        drop_empty_part(part);
}

void drop_empty_part(VCAMPart *part)
{
    if (!part || !part_has_no_lines(part))
        return;
    // The button goes first, while the part it belongs to still exists.
    remove_button_of_part(part);
    delete_part_from_model(part);
    if (current_model)
        current_model->modified = true;
}

// The caller owns the result and releases it with free(). The glib string is copied with strdup
// and given back with g_free, so the two allocators are not mixed. "Sleeve" gives "Copy of
// Sleeve", and a missing name counts as empty.
char *duplicate_part_name(const VCAMPart *part)
{
    const char *name = part && part->part && part->part->name ? part->part->name : "";
    gchar *text = g_strdup_printf(_("Copy of %s"), name);
    char *copy = strdup(text);
    g_free(text);
    return copy;
}

void on_new_empty_part_activate(GtkMenuItem *, gpointer)
{
    if (!current_model)
        return;
    VCAMPart *part = VCAMPart::newPart();
    current_model->addPart(part);
    add_part_button(part);
    select_part(part);
}

void on_delete_part_activate(GtkMenuItem *, gpointer)
{
    if (!check_part())
        return;
    if (ask_question(_("Are you sure you want to delete this part ?"), false) != QUESTION_YES)
        return;
    // This call takes no part, so it comes before delete_part_from_model sets current_part to
    // null.
    remove_part_button();
    delete_part_from_model(current_part);
    update_undo_redo_widgets();
    VCAMPart *first = current_model && current_model->cam_parts.count > 0
                          ? static_cast<VCAMPart *>(current_model->cam_parts.first->data)
                          : nullptr;
    // When the last part is gone, first is null and no part is selected.
    select_part(first);
    queue_canvas_redraw();
}

void on_duplicate_part_activate(GtkMenuItem *, gpointer)
{
    if (!check_part() || !current_model)
        return;
    // The name is made from the current part before select_part moves on to the copy.
    char *name = duplicate_part_name(current_part);
    VCAMPart *copy = new VCAMPart(*current_part);
    if (copy->part) {
        // The copy's own name is freed and the new string takes its place, so ownership passes to
        // the part. Without a pattern part nobody would take it, hence the free below.
        free(copy->part->name);
        copy->part->name = name;
    } else {
        free(name);
    }
    current_model->addPart(copy);
    add_part_button(copy);
    select_part(copy);
}
