// The handlers of the grading sizes, grading table and local grading
// dialogs.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks.h"
#include "cam_model.h"
#include "command_frame.h"
#include "grading_dialogs.h"
#include "grading_logic.h"
#include "intl.h"
#include "model.h"
#include "prompts.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "toolbars.h"

// Carries grading values between three dialogs and the current model. Each dialog is kept in one
// of these pointers after its first opening, and the button handlers return or report an error
// while theirs is null. The sizes dialog gathers its fields and hands them to apply_grading_sizes.
// The two table dialogs share select_row, which copies a clicked row into edit widgets, and
// update_row, which sends those widgets to editSize before the list is filled again. The local
// handlers find their table anew from the name in the combo entry, so no table pointer outlives an
// event.
GtkWidget *grading_sizes_dialog = nullptr;
GtkWidget *grading_table_dialog = nullptr;
GtkWidget *local_grading_dialog = nullptr;

namespace {

// The position of a label is the gradingsystem number: on_grading_sizes_activate uses the stored
// number as the menu position, and apply_sizes turns the label back into the number. A reordered
// or added entry needs both places changed too.
const char *const size_systems[] = {N_("Europe"), N_("UK"), N_("USA"), N_("MX"), nullptr};
// select_row and fill_group_menu rely on these positions 0, 1 and 2, while join_from_menu compares
// the translated texts.
const char *const group_choices[] = {N_("Join with Prev"), N_("Free"), N_("Join with Next"), nullptr};
const char *const sizes_missing = "Cannot find grading sizes widgets !\n";
const char *const edit_missing = "Cannot find edit-grading-table widgets !\n";
const char *const local_missing = "Cannot find local grading dialog widgets !\n";
const char *const combo_missing = "Cannot find local grading dialog tables combo !\n";

double spin_value(GtkWidget *w)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w));
}

void set_spin(GtkWidget *w, double v)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), v);
}

// The label of the chosen item of an option menu ("" when none).
std::string option_menu_label(GtkWidget *menu)
{
    // A GTK option menu takes the label out of the chosen item and shows it as its own child, so
    // the button is asked and not the menu.
    GtkWidget *child = GTK_BIN(menu)->child;
    if (child && GTK_IS_LABEL(child))
        return gtk_label_get_text(GTK_LABEL(child));
    return "";
}

// Turns the choice into the offset that update_row passes to editSize: -1 for the previous size, 1
// for the next. Another label, or none, gives 0, the same as Free.
int join_from_menu(GtkWidget *menu)
{
    std::string label = option_menu_label(menu);
    if (label == _("Join with Prev"))
        return -1;
    if (label == _("Join with Next"))
        return 1;
    return 0;
}

void fill_group_menu(GtkWidget *dialog)
{
    GtkWidget *menu = dialog_widget(dialog, "group_optionmenu", "Cannot find group menu !");
    fill_option_menu(menu, group_choices);
    // Position 1 is "Free" in group_choices.
    gtk_option_menu_set_history(GTK_OPTION_MENU(menu), 1);
}

// Null without a model, so callers must test the result or pass it to a function that accepts
// null.
VCAMGrading *global_table()
{
    return current_model ? current_model->grading_table : nullptr;
}

// Copies the row's size into the edit widgets.
void select_row(GtkCList *clist, gint row, VCAMGrading *table, GtkWidget *dialog, const char *size_name,
                const char *length_name, const char *width_name)
{
    if (!table)
        return;
    GtkWidget *size_entry = dialog_widget(dialog, size_name, edit_missing);
    GtkWidget *length = dialog_widget(dialog, length_name, edit_missing);
    GtkWidget *width = dialog_widget(dialog, width_name, edit_missing);
    GtkWidget *group = dialog_widget(dialog, "group_optionmenu", edit_missing);
    gchar *text = nullptr;
    // The text belongs to the list and must not be freed. A cell that holds no text ends the
    // handler with the edit widgets unchanged.
    if (!gtk_clist_get_text(clist, row, 0, &text) || !text)
        return;
    // atof skips the leading blanks that grading_table_rows puts before the number, so "  38.00"
    // gives 38. The entry gets the same padded text, and update_row reads it back the same way.
    double size = atof(text);
    gtk_entry_set_text(GTK_ENTRY(size_entry), text);
    // The table's lengths are divided by the factor to be shown: with a factor of 10, a stored 265
    // appears as 26.5.
    double unit = length_unit_factor();
    set_spin(length, table->lastLength(size) / unit);
    set_spin(width, table->toeLineLength(size) / unit);
    int k = table->sizeIndex(size);
    // groups[k] is the index of the size that size k is joined to, and a free size holds its own
    // index. With k = 4 and groups[4] = 3, g is below k and choice 0, "Join with Prev", is set. A
    // size not in the table gives g == k and so "Free".
    int g = k >= 0 ? table->groups[k] : k;
    int choice = g == k ? 1 : (g < k ? 0 : 2);
    gtk_option_menu_set_history(GTK_OPTION_MENU(group), choice);
}

// Applies the edited row through editSize; true when accepted.
bool update_row(VCAMGrading *table, GtkWidget *dialog, const char *size_name, const char *length_name,
                const char *width_name)
{
    if (!table)
        return false;
    GtkWidget *size_entry = dialog_widget(dialog, size_name, edit_missing);
    GtkWidget *length = dialog_widget(dialog, length_name, edit_missing);
    GtkWidget *width = dialog_widget(dialog, width_name, edit_missing);
    GtkWidget *group = dialog_widget(dialog, "group_optionmenu", edit_missing);
    dialog_widget(dialog, "grading_table_clist", edit_missing);
    const char *text = gtk_entry_get_text(GTK_ENTRY(size_entry));
    if (!text || !*text)
        return false;
    double size = atof(text);
    // Text that is not a number becomes 0 in atof and passes this test, so editSize decides about
    // it.
    if (size < 0)
        return false;
    // The model is marked as modified only after editSize has accepted the values, so a refused
    // edit leaves the flag as it was.
    if (!table->editSize(size, spin_length(length), spin_length(width), join_from_menu(group)))
        return false;
    if (current_model)
        current_model->modified = true;
    return true;
}

// The table is looked up by name on each call because deleting a table frees it, and a pointer
// kept between events could point to freed memory. Callers have to handle null, which also comes
// back while a name is half typed.
VCAMGrading *chosen_local_table()
{
    if (!local_grading_dialog || !current_model)
        return nullptr;
    GtkWidget *entry = dialog_widget(local_grading_dialog, "tables_combo_entry", local_missing);
    return current_model->findLocalGrading(gtk_entry_get_text(GTK_ENTRY(entry)));
}

void fill_tables_combo(GtkWidget *combo)
{
    GList *items = nullptr;
    // The number of items gathered so far serves as the loop counter. The walk ends at the list's
    // own count or at a null link, whichever comes first.
    if (current_model)
        for (col_node *n = current_model->local_tables.first; n && g_list_length(items) <
                                                                     (guint)current_model->local_tables.count;
             n = n->next) {
            auto *t = static_cast<VCAMGrading *>(n->data);
            // The items borrow the tables' names. The combo makes its own labels from them, so
            // afterwards g_list_free releases just the list cells and not the strings.
            items = g_list_append(items, (gpointer)(t->name ? t->name : ""));
        }
    // The combo gets at least one item. on_create_table_button_clicked refuses this same
    // translated text as a table name, so the two must stay alike.
    if (!items)
        items = g_list_append(items, (gpointer)_("(none)"));
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), items);
    g_list_free(items);
}

// The caller must have checked that the dialog exists. When no table matches the entry, the list
// is left empty.
void refill_local_list()
{
    GtkWidget *list = dialog_widget(local_grading_dialog, "grading_table_clist", local_missing);
    fill_grading_table_clist(list, chosen_local_table());
}

}  // namespace

void fill_grading_table_clist(GtkWidget *clist, VCAMGrading *table)
{
    GtkCList *list = GTK_CLIST(clist);
    // The old rows go before the table is looked at, so a null table or one without sizes shows an
    // empty list and not the rows of the table before it.
    gtk_clist_unselect_all(list);
    gtk_clist_clear(list);
    std::vector<grading_row> rows = grading_table_rows(table, length_unit_factor());
    if (rows.empty())
        return;
    // Indexed by position + 1: light yellow for sizes below the base, light red for the base,
    // light cyan for sizes above it. The first number in each is the pixel field, followed by red,
    // green and blue.
    static GdkColor colours[3] = {{0, 0xfff0, 0xfff0, 0xc350}, {0, 0xffdc, 0x8000, 0x8000}, {0, 0xc350, 0xfff0, 0xfff0}};
    // Freezing holds back redrawing until all rows are in.
    gtk_clist_freeze(list);
    for (const grading_row &r : rows) {
        // The pointers lead into the strings of r and hold only for this pass, which is enough
        // because the list copies the texts on append.
        gchar *texts[6];
        for (int c = 0; c < 6; ++c)
            texts[c] = const_cast<gchar *>(r.columns[c].c_str());
        int row = gtk_clist_append(list, texts);
        gtk_clist_set_background(list, row, &colours[r.position + 1]);
    }
    gtk_clist_thaw(list);
}

// ---- grading sizes dialog ---------------------------------------------------

void on_grading_sizes_activate(GtkMenuItem *, gpointer)
{
    VCAMGrading *table = global_table();
    // Tested before the dialog is made, because all the fields below are read from the table.
    if (!table) {
        command_error("No model !");
        return;
    }
    // Must be read before kept_dialog, which is given the pointer's address and can set it. The
    // menu is filled just once, when the dialog is new.
    bool first = grading_sizes_dialog == nullptr;
    GtkWidget *d = kept_dialog(&grading_sizes_dialog, create_grading_sizes_dialog);
    if (first)
        fill_option_menu(dialog_widget(d, "gs_optionmenu", sizes_missing), size_systems);
    // The fields are loaded at each opening, so edits that were never applied are dropped. Sizes
    // are plain numbers and use set_spin, while lengths go through set_spin_length.
    set_spin(dialog_widget(d, "base_size_spinbutton", sizes_missing), table->base);
    set_spin(dialog_widget(d, "min_size_spinbutton", sizes_missing), table->min);
    set_spin(dialog_widget(d, "max_size_spinbutton", sizes_missing), table->max);
    set_spin(dialog_widget(d, "size_step_spinbutton", sizes_missing), table->step);
    set_spin_length(dialog_widget(d, "last_length_spinbutton", sizes_missing), table->base_last_length);
    set_spin_length(dialog_widget(d, "toe_line_length_spinbutton", sizes_missing), table->base_toe_line_length);
    set_spin_length(dialog_widget(d, "length_incr_spinbutton", sizes_missing), table->last_length_incr);
    set_spin_length(dialog_widget(d, "toe_line_incr_spinbutton", sizes_missing), table->toe_line_incr);
    // The closing nullptr ends the variable list of label names.
    set_unit_labels(d, sizes_missing, "units_1", "units_2", nullptr);
    // A stored number outside the menu's four entries falls back to 0, "Europe".
    int system = table->gradingsystem >= 0 && table->gradingsystem <= 3 ? table->gradingsystem : 0;
    gtk_option_menu_set_history(GTK_OPTION_MENU(dialog_widget(d, "gs_optionmenu", sizes_missing)), system);
    show_kept_dialog(d);
}

// The flag may be null. It is set just when apply_grading_sizes refuses the values; local tables
// that kept their old sizes do not set it, since the main table has changed by then.
static void apply_sizes(bool *failed)
{
    if (!global_table() || !grading_sizes_dialog) {
        command_error("No model !");
        return;
    }
    GtkWidget *d = grading_sizes_dialog;
    // All fields are collected first and handed over together, so the table is not touched until
    // the whole set can be judged.
    grading_sizes_values v;
    v.base = spin_value(dialog_widget(d, "base_size_spinbutton", sizes_missing));
    v.min = spin_value(dialog_widget(d, "min_size_spinbutton", sizes_missing));
    v.max = spin_value(dialog_widget(d, "max_size_spinbutton", sizes_missing));
    v.step = spin_value(dialog_widget(d, "size_step_spinbutton", sizes_missing));
    v.last_length = spin_length(dialog_widget(d, "last_length_spinbutton", sizes_missing));
    v.toe_line_length = spin_length(dialog_widget(d, "toe_line_length_spinbutton", sizes_missing));
    v.last_length_incr = spin_length(dialog_widget(d, "length_incr_spinbutton", sizes_missing));
    v.toe_line_incr = spin_length(dialog_widget(d, "toe_line_incr_spinbutton", sizes_missing));
    std::string label = option_menu_label(dialog_widget(d, "gs_optionmenu", sizes_missing));
    // The reverse of the positions in size_systems, matched on the translated text. A label that
    // matches none of the three gives 0.
    v.system = label == _("UK") ? 1 : label == _("USA") ? 2 : label == _("MX") ? 3 : 0;
    std::vector<std::string> failed_locals;
    if (!apply_grading_sizes(v, &failed_locals)) {
        command_error("Error updating table: please check all values!");
        if (failed)
            *failed = true;
        return;
    }
    // The main table is already updated here. One message names each local table that could not
    // follow, and the plain success message is left out.
    if (!failed_locals.empty()) {
        for (const std::string &name : failed_locals) {
            gchar *text = g_strdup_printf(
                _("Error building local grading table '%s' for the new sizes: it keeps its old sizes !"), name.c_str());
            show_message(text, 0);
            g_free(text);
        }
        return;
    }
    command_info("Grading Table Updated !");
}

void on_grading_sizes_dialog_apply_button_clicked(GtkButton *, gpointer)
{
    apply_sizes(nullptr);
}

void on_grading_sizes_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    bool failed = false;
    apply_sizes(&failed);
    // The dialog is hidden and not destroyed, so the pointer stays valid and the next opening uses
    // the same widgets. After a refusal it stays open with the values as typed.
    if (!failed && grading_sizes_dialog)
        gtk_widget_hide(grading_sizes_dialog);
}

// ---- grading table dialog ---------------------------------------------------------

void on_grading_table_activate(GtkMenuItem *, gpointer)
{
    bool first = grading_table_dialog == nullptr;
    GtkWidget *d = kept_dialog(&grading_table_dialog, create_grading_table_dialog);
    if (first)
        fill_group_menu(d);
    GtkWidget *list = dialog_widget(d, "grading_table_clist", "Cannot find grading table/units label !");
    GtkWidget *units = dialog_widget(d, "units_label", "Cannot find grading table/units label !");
    // Set at each opening, so the label follows a change of the length unit made since the last
    // one.
    gtk_label_set_text(GTK_LABEL(units), length_unit_label());
    if (global_table())
        fill_grading_table_clist(list, global_table());
    show_kept_dialog(d);
}

void on_grading_table_dialog_grading_table_clist_select_row(GtkCList *clist, gint row, gint, GdkEvent *, gpointer)
{
    if (grading_table_dialog)
        select_row(clist, row, global_table(), grading_table_dialog, "size_entry", "length_spinbutton",
                   "toe_line_spinbutton");
}

void on_update_table_button_clicked(GtkButton *, gpointer)
{
    if (!grading_table_dialog)
        return;
    // The whole list is filled again because the increment columns hold differences between
    // neighbouring sizes, so editing one size can change the row next to it.
    if (update_row(global_table(), grading_table_dialog, "size_entry", "length_spinbutton", "toe_line_spinbutton"))
        fill_grading_table_clist(dialog_widget(grading_table_dialog, "grading_table_clist", edit_missing),
                                 global_table());
}

// ---- local grading dialog ---------------------------------------------------------

void on_local_grading_tables_activate(GtkMenuItem *, gpointer)
{
    bool first = local_grading_dialog == nullptr;
    GtkWidget *d = kept_dialog(&local_grading_dialog, create_local_grading_dialog);
    if (first)
        fill_group_menu(d);
    if (!current_model)
        return;
    VCAMGrading *global = global_table();
    // Local tables are refused until the main table has sizes.
    if (!global || global->n_sizes <= 0) {
        command_error("The main grading table was not defined yet !");
        return;
    }
    GtkWidget *combo = dialog_widget(d, "tables_combo", local_missing);
    set_unit_labels(d, local_missing, "units1", "units2", "units3", "units4", "units5", nullptr);
    fill_tables_combo(combo);
    show_kept_dialog(d);
    // Called directly so that the fields and the list are brought up to date even if filling the
    // combo left the entry's text as it was. The handler ignores its arguments, so null will do.
    on_local_grading_dialog_tables_combo_entry_changed(nullptr, nullptr);
}

// GTK sends this signal at each edit of the entry, also in the middle of a name. While the text
// matches no table, the list is empty and the four measures keep their last values.
void on_local_grading_dialog_tables_combo_entry_changed(GtkEditable *, gpointer)
{
    if (!local_grading_dialog)
        return;
    GtkWidget *d = local_grading_dialog;
    dialog_widget(d, "tables_combo_entry", local_missing);
    GtkWidget *list = dialog_widget(d, "grading_table_clist", local_missing);
    GtkWidget *length = dialog_widget(d, "base_length_spinbutton", local_missing);
    GtkWidget *width = dialog_widget(d, "base_width_spinbutton", local_missing);
    GtkWidget *lincr = dialog_widget(d, "length_incr_spinbutton", local_missing);
    GtkWidget *wincr = dialog_widget(d, "width_incr_spinbutton", local_missing);
    VCAMGrading *table = chosen_local_table();
    if (table) {
        set_spin_length(length, table->base_last_length);
        set_spin_length(width, table->base_toe_line_length);
        set_spin_length(lincr, table->last_length_incr);
        set_spin_length(wincr, table->toe_line_incr);
    }
    fill_grading_table_clist(list, table);
}

void on_create_table_button_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog || !current_model)
        return;
    GtkWidget *combo = dialog_widget(local_grading_dialog, "tables_combo", combo_missing);
    GtkWidget *entry = dialog_widget(local_grading_dialog, "tables_combo_entry", combo_missing);
    // Copied because the entry owns its text and filling the combo below can replace it.
    std::string name = gtk_entry_get_text(GTK_ENTRY(entry));
    if (name.empty() || name == _("(none)")) {
        command_error("Invalid local grading table name !");
        return;
    }
    if (!create_local_grading(name.c_str())) {
        command_error("Duplicate local grading table name !");
        return;
    }
    current_model->modified = true;
    fill_tables_combo(combo);
    // Filling the combo may put another item into the entry, so the new name is set again before
    // the fields are loaded from it.
    gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
    on_local_grading_dialog_tables_combo_entry_changed(nullptr, nullptr);
}

void on_delete_table_button_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog || !current_model)
        return;
    GtkWidget *combo = dialog_widget(local_grading_dialog, "tables_combo", combo_missing);
    GtkWidget *entry = dialog_widget(local_grading_dialog, "tables_combo_entry", combo_missing);
    // Null means deleted; otherwise the result is the reason for the refusal. delete_local_table
    // marks the model as modified itself, so that is not repeated here.
    const char *refusal = delete_local_table(gtk_entry_get_text(GTK_ENTRY(entry)));
    if (refusal) {
        command_error(refusal);
        return;
    }
    fill_tables_combo(combo);
    // The entry may now name another table or none, and the fields and the list must no longer
    // show the deleted one.
    on_local_grading_dialog_tables_combo_entry_changed(nullptr, nullptr);
}

void on_fill_table_button_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog)
        return;
    GtkWidget *d = local_grading_dialog;
    GtkWidget *length = dialog_widget(d, "base_length_spinbutton", local_missing);
    GtkWidget *width = dialog_widget(d, "base_width_spinbutton", local_missing);
    GtkWidget *lincr = dialog_widget(d, "length_incr_spinbutton", local_missing);
    GtkWidget *wincr = dialog_widget(d, "width_incr_spinbutton", local_missing);
    VCAMGrading *table = chosen_local_table();
    if (!table) {
        command_error("Invalid local grading table name !");
        return;
    }
    // Range, step and system come from the table itself and only the four measures from the
    // dialog, so filling a table cannot move it off its range. The values must stand in the order
    // of the struct's fields.
    grading_sizes_values v = {table->base,         table->min,          table->max,          table->step,
                              spin_length(length), spin_length(width), spin_length(lincr), spin_length(wincr),
                              table->gradingsystem};
    // current_model needs no test here, since chosen_local_table returns null without a model.
    if (rebuild_grading_table(table, v))
        current_model->modified = true;
    else
        command_error("Error building local grading table !");
    // Done after a refusal too: the table then still has its old sizes, and the list shows those.
    refill_local_list();
}

void on_local_grading_dialog_grading_table_clist_select_row(GtkCList *clist, gint row, gint, GdkEvent *, gpointer)
{
    if (local_grading_dialog)
        select_row(clist, row, chosen_local_table(), local_grading_dialog, "sel_size_entry", "sel_length_spinbutton",
                   "sel_width_spinbutton");
}

void on_local_grading_dialog_update_button_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog)
        return;
    if (update_row(chosen_local_table(), local_grading_dialog, "sel_size_entry", "sel_length_spinbutton",
                   "sel_width_spinbutton"))
        refill_local_list();
}

// Saves the chosen local table to a .gtbl file, asking before an existing file is replaced.
void on_button11_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog)
        return;
    dialog_widget(local_grading_dialog, "tables_combo_entry", local_missing);
    VCAMGrading *table = chosen_local_table();
    if (!table) {
        command_error("Invalid local grading table name !");
        return;
    }
    // A table without sizes is not written; read_grading_table_file would refuse such a file.
    if (table->n_sizes <= 0) {
        command_error("Local grading table data wasn't filled yet !");
        return;
    }
    std::string proposed = std::string(table->name ? table->name : "") + ".gtbl";
    const char *chosen = choose_file(_("Grading Table file ?"), "*.gtbl", false, proposed.c_str());
    if (!chosen)
        return;
    // The extension is added before the file is looked for, so the question below concerns the
    // file that will be written: "heel" is tested as "heel.gtbl".
    std::string path = gtbl_file_name(chosen);
    if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
        gchar *q = g_strdup_printf(_("File '%s' already exists: do you want to replace it ?"), path.c_str());
        int answer = ask_question(q, false);
        g_free(q);
        // Anything but a clear yes keeps the existing file.
        if (answer != QUESTION_YES)
            return;
    }
    if (!write_grading_table_file(table, path))
        command_error("Error saving grading table !");
}

// Loads a .gtbl file as a new local table and makes it the chosen one.
void on_button12_clicked(GtkButton *, gpointer)
{
    if (!local_grading_dialog)
        return;
    GtkWidget *combo = dialog_widget(local_grading_dialog, "tables_combo", local_missing);
    GtkWidget *entry = dialog_widget(local_grading_dialog, "tables_combo_entry", local_missing);
    dialog_widget(local_grading_dialog, "grading_table_clist", local_missing);
    const char *chosen = choose_file(_("Grading Table file ?"), "*.gtbl", true, "*");
    if (!chosen)
        return;
    std::string name;
    // The name comes from the table inside the file, not from the file's own name.
    const char *refusal = load_local_table(chosen, &name);
    if (refusal) {
        command_error(refusal);
        return;
    }
    // The combo is filled first, then the name set, then the fields loaded, because the last step
    // finds its table through the entry.
    fill_tables_combo(combo);
    gtk_entry_set_text(GTK_ENTRY(entry), name.c_str());
    on_local_grading_dialog_tables_combo_entry_changed(nullptr, nullptr);
}
