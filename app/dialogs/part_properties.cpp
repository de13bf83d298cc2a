// Part > Properties: the part properties dialog.
#include "part_properties.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "dialog_support.h"
#include "frame.h"
#include "frame_window.h"
#include "interface.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "prefs.h"
#include "property_texts.h"
#include "shell.h"
#include "shell_globals.h"
#include "size_table.h"
#include "statusbar.h"
#include "support.h"
#include "undo_clipboard.h"

// Moves the properties of current_part into the dialog's widgets and, on Apply or OK, back into
// the part. Opening the dialog prepares the material list and the Properties page, then
// load_part_dialog fills the widgets; stepping to a neighbour changes current_part and fills them
// again. Apply checks the local grading table before it writes anything, so a refusal leaves the
// part as it was. The part's values are spread over two objects: the VCAMPart itself and its inner
// VPart, which may be absent and is then shown with defaults.
GtkWidget *part_dialog = nullptr;

namespace {

// The widgets the handlers fill and read.
struct part_widgets {
    GtkWidget *tables_combo, *name, *material, *quantity, *parity, *special_qual, *nesting_aux, *nesting_margin,
        *pattern_align, *sort_lines, *no_group, *group_self, *group_mirror, *special_grading, *tables_entry,
        *grading_dir, *direction1, *direction2, *tolerance, *area, *consumption, *custom1, *custom2, *attrs,
        *notes, *properties;
};

// Every widget of the dialog, or the end of the program (a missing widget
// is a fault of the build, not of the user's data).
part_widgets find_widgets()
{
    part_widgets w;
    // The slots point into w, so the loop below fills the result itself. A widget added to
    // part_widgets needs a row here too, or its pointer is returned uninitialised.
    struct entry {
        GtkWidget **slot;
        const char *name;
    } entries[] = {
        {&w.tables_combo, "tables_combo"},
        {&w.name, "name_entry"},
        {&w.material, "material_entry"},
        {&w.quantity, "quantity_spinbutton"},
        {&w.parity, "parity_checkbutton"},
        {&w.special_qual, "special_qual_spinbutton"},
        {&w.nesting_aux, "nesting_aux_spinbutton"},
        {&w.nesting_margin, "nesting_margin_spinbutton"},
        {&w.pattern_align, "pattern_align_checkbutton"},
        {&w.sort_lines, "sort_lines_checkbutton"},
        {&w.no_group, "no_group_radiobutton"},
        {&w.group_self, "group_self_radiobutton"},
        {&w.group_mirror, "group_mirror_radiobutton"},
        {&w.special_grading, "special_grading_checkbutton"},
        {&w.tables_entry, "tables_entry"},
        {&w.grading_dir, "grading_dir_entry"},
        {&w.direction1, "direction1_entry"},
        {&w.direction2, "direction2_entry"},
        {&w.tolerance, "tolerance_spinbutton"},
        {&w.area, "area_entry"},
        {&w.consumption, "consumption_entry"},
        {&w.custom1, "custom1_entry"},
        {&w.custom2, "custom2_entry"},
        {&w.attrs, "attrs_entry"},
        {&w.notes, "notes_text"},
        {&w.properties, "properties_text"},
    };
    bool missing = false;
    for (const entry &e : entries) {
        *e.slot = lookup_widget(part_dialog, e.name);
        missing = missing || !*e.slot;
    }
    // The check waits until the whole table has been walked; past this point callers can use each
    // pointer without testing it.
    if (missing) {
        log_printf("Cannot find part-dialog widgets !\n");
        exit(1);
    }
    return w;
}

void set_entry(GtkWidget *entry, const std::string &text)
{
    gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

void set_spin(GtkWidget *spin, double value)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), value);
}

// Has the button take in its typed text before the value is read; without this a number typed but
// not yet confirmed could be missed. spin_int does the same for whole numbers.
double spin_value(GtkWidget *spin)
{
    gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin));
}

int spin_int(GtkWidget *spin)
{
    gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
    return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin));
}

void set_toggle(GtkWidget *toggle, bool on)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), on ? TRUE : FALSE);
}

bool toggled(GtkWidget *toggle)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle)) != FALSE;
}

const char *or_empty(const char *text)
{
    return text ? text : "";
}

// The Properties page (the notebook's last) follows the preference.
void show_properties_page()
{
    GtkWidget *notebook = lookup_widget(part_dialog, "notebook");
    if (!notebook)
        return;
    int pages = gtk_notebook_get_n_pages(GTK_NOTEBOOK(notebook));
    // Pages count from 0, so with 5 pages the last one is number 4; an empty notebook gives no
    // page.
    GtkWidget *page = pages > 0 ? gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), pages - 1) : nullptr;
    if (page)
        gtk_widget_set_visible(page, prefs && prefs->enable_prop_editor);
}

// Reads current_part, so it has to run after a selection change or after Apply has written the new
// name. A part without a base_spart is reported with size -1.
void show_part_status()
{
    if (!current_model || !current_part)
        return;
    VModel *model = current_model->model;
    VPart *pattern = current_part->part;
    show_model_status(model ? model->reference : nullptr, current_model->cam_parts.count,
                      pattern ? or_empty(pattern->name) : "",
                      current_part->base_spart ? current_part->base_spart->size : -1);
}

// The first label inside the part's button in the parts toolbar gets the
// part's name.
void relabel_part_button(VCAMPart *part)
{
    GtkWidget *button = find_part_button(part);
    if (!button || !part->part)
        return;
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(button));
    if (!child)
        return;
    // The label is either the button's direct child or one level down inside a container; deeper
    // labels are not searched.
    if (GTK_IS_LABEL(child)) {
        gtk_label_set_text(GTK_LABEL(child), or_empty(part->part->name));
        return;
    }
    if (!GTK_IS_CONTAINER(child))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList *c = children; c; c = c->next)
        if (GTK_IS_LABEL(c->data)) {
            gtk_label_set_text(GTK_LABEL(c->data), or_empty(part->part->name));
            break;
        }
    // Frees the list nodes only; the widgets still belong to their container.
    g_list_free(children);
}

}  // namespace

// Overwrites whatever was typed and not applied. Where the inner VPart is missing, each widget
// gets a fixed default, such as "noname" for the name and "*" for the material, so nothing is left
// over from the part shown before.
void load_part_dialog()
{
    if (!part_dialog || !current_part)
        return;
    part_widgets w = find_widgets();
    VCAMPart *part = current_part;
    VPart *p = part->part;

    fill_grading_tables_combo(w.tables_combo);
    set_entry(w.name, p ? or_empty(p->name) : _("noname"));
    set_entry(w.material, p ? or_empty(p->type) : _("*"));
    set_spin(w.quantity, p ? p->mult : 0);
    set_toggle(w.parity, p && p->parity);
    // The stored number is 32 higher than the one shown: 35 appears as 3, and Apply adds the 32
    // back.
    set_spin(w.special_qual, p ? p->sp_layer - 32 : 0);
    set_spin(w.nesting_aux, p ? p->nest_aux : 0);
    set_spin(w.nesting_margin, p ? p->nesting_margin : 0);
    set_toggle(w.pattern_align, p && p->pattern_align);
    set_toggle(w.sort_lines, p ? p->sort_lines : true);
    int group = p ? p->nest_group : 0;
    // Group 2 selects the mirror button and 1 the self button; any other value falls to no_group.
    // Apply maps the buttons back to 2, 1 and 0.
    set_toggle(group == 2 ? w.group_mirror : group == 1 ? w.group_self : w.no_group, true);
    set_toggle(w.special_grading, part->local_grading != nullptr);
    if (part->local_grading)
        set_entry(w.tables_entry, or_empty(part->local_grading->name));
    // The grading direction is held as two points, a start and an end, while the nesting
    // directions below are single vectors; hence the two different text functions.
    set_entry(w.grading_dir, grading_direction_text(part->grading_dir[0], part->grading_dir[1]));
    set_entry(w.direction1, p ? nesting_direction_text(p->rotation[0]) : _("free"));
    set_entry(w.direction2, p ? nesting_direction_text(p->rotation[1]) : _("free"));
    set_spin(w.tolerance, p ? p->rot_tolerance : 0);

    double pieces = part_pieces(p);
    double units = prefs ? prefs->area_units : 10000;
    double area = part->base_spart ? part->base_spart->area() : 0;
    double consumption = part->base_spart ? part->base_spart->consumption() : 0;
    // Filling the dialog also refreshes this stored figure, so the call is not purely a display
    // step. It is kept undivided, before units and pieces are applied.
    part->cached_consumption = consumption;
    set_entry(w.area, part_area_text(area, units, pieces));
    set_entry(w.consumption, part_area_text(consumption, units, pieces));

    set_entry(w.custom1, p ? or_empty(p->custom) : "");
    set_entry(w.custom2, p ? or_empty(p->custom2) : "");
    set_entry(w.attrs, p ? or_empty(p->attrs) : "");
    text_view_set(w.notes, part->notes);
    text_view_set(w.properties, part->properties);
}

void on_part_properites_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_model)
        return;
    if (!current_part) {
        // An empty model: there is no part to show.
        show_message(_("No part selected !"), 0);
        return;
    }
    if (!part_dialog)
        part_dialog = create_part_dialog();
    // Repeated at each opening, since the preference may have changed while the dialog was kept.
    show_properties_page();

    GtkWidget *combo = lookup_widget(part_dialog, "material_combo");
    if (!combo) {
        log_printf("Cannot find part-dialog materials combo !\n");
        exit(1);
    }
    // Borrows the names from the preferences; the list holds pointers, not copies.
    GList *names = nullptr;
    if (prefs) {
        col_node *node = prefs->material_type_list.first;
        for (int i = 0; i < prefs->material_type_list.count; ++i, node = node->next) {
            const MaterialType *type = static_cast<const MaterialType *>(node->data);
            if (type && type->name)
                names = g_list_append(names, type->name);
        }
    }
    // Keeps the popdown from being empty when there are no preferences or no named material types.
    if (!names)
        names = g_list_append(names, const_cast<char *>("*"));
    // The combo copies the texts into its items.
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), names);
    // Only the nodes are released: the texts belong to the preferences, or are the literal above.
    g_list_free(names);

    // The material list is set first, so that the part's own material is the last text written to
    // the entry.
    load_part_dialog();
    present_dialog(part_dialog);
}

namespace {

// Apply's work; false when it was refused and nothing was written, so that
// OK keeps the dialog open with what was typed.
bool apply_part_dialog()
{
    // Having nothing to apply counts as success, so OK can still close the dialog.
    if (!current_model || !current_part || !part_dialog)
        return true;
    part_widgets w = find_widgets();
    VCAMPart *part = current_part;

    // The local table first: a name that matches no table refuses the whole
    // Apply, so that a typing slip never drops the part's own table.
    VCAMGrading *table = nullptr;
    // With the check button off, table stays null and the assignment further down removes the
    // part's local table.
    if (toggled(w.special_grading)) {
        const char *name = gtk_entry_get_text(GTK_ENTRY(w.tables_entry));
        table = current_model->findLocalGrading(name);
        if (!table) {
            show_message(_("No local grading table of that name !"), 0);
            return false;
        }
        // A table that exists but has no sizes does not refuse the Apply: the user is warned, the
        // part ends up without a local table, and the other values are still written.
        if (table->n_sizes < 1) {
            show_message(_("Warning: Disabling non-initialized grading table !"), 0);
            table = nullptr;
        }
    }

    // Without an inner VPart these entries have nowhere to go and are skipped; notes, properties
    // and the local table are still stored on the VCAMPart.
    if (VPart *p = part->part) {
        replace_text(p->name, gtk_entry_get_text(GTK_ENTRY(w.name)));
        replace_text(p->type, gtk_entry_get_text(GTK_ENTRY(w.material)));
        p->mult = spin_value(w.quantity);
        p->parity = toggled(w.parity);
        p->sp_layer = spin_int(w.special_qual) + 32;
        p->nest_aux = spin_int(w.nesting_aux);
        p->nesting_margin = spin_value(w.nesting_margin);
        p->rot_tolerance = spin_value(w.tolerance);
        replace_text(p->custom, gtk_entry_get_text(GTK_ENTRY(w.custom1)));
        replace_text(p->custom2, gtk_entry_get_text(GTK_ENTRY(w.custom2)));
        replace_text(p->attrs, gtk_entry_get_text(GTK_ENTRY(w.attrs)));
    }
    // The part takes over the copy and frees its old text, so notes must stay memory that free can
    // release.
    char *notes = text_view_copy(w.notes);
    free(part->notes);
    part->notes = notes;
    // With the editor turned off the stored properties stay untouched; the page is brought in line
    // with the preference instead.
    if (prefs && prefs->enable_prop_editor) {
        char *properties = text_view_copy(w.properties);
        free(part->properties);
        part->properties = properties;
    } else {
        show_properties_page();
    }
    if (VPart *p = part->part) {
        p->pattern_align = toggled(w.pattern_align);
        p->sort_lines = toggled(w.sort_lines);
        p->nest_group = toggled(w.group_mirror) ? 2 : toggled(w.group_self) ? 1 : 0;
    }
    part->local_grading = table;

    // Recorded after all the values are written, and not reached by a refused Apply, so one Apply
    // gives one step however many values changed.
    record_undo_step(_("Part properties"));
    // The toolbar button and the status bar both show the part's name, which may just have been
    // replaced.
    relabel_part_button(part);
    show_part_status();
    return true;
}

}  // namespace

void on_part_dialog_apply_button_clicked(GtkButton *button, gpointer user_data)
{
    apply_part_dialog();
}

// A refused Apply leaves the dialog open, so a mistyped table name can be corrected without losing
// the other entries.
void on_part_dialog_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    if (apply_part_dialog() && part_dialog)
        gtk_widget_hide(part_dialog);
}

void on_prev_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!current_model)
        return;
    // One handler can serve both stepping buttons: the widget name "prev_button" means back, and
    // any other button, or none, means forward.
    bool back = button && strcmp(gtk_widget_get_name(GTK_WIDGET(button)), "prev_button") == 0;
    VCAMPart *next = neighbour_part(current_model->cam_parts, current_part, back);
    if (!next)
        return;  // no part to step to
    // The selection has to change first, because the status bar and the dialog are both filled
    // from current_part. Values typed for the previous part are not applied on the way.
    select_part(next);
    queue_canvas_redraw();
    show_part_status();
    load_part_dialog();
}
