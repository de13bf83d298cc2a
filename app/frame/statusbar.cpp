// The status bar's texts and the line buttons of the main window.
#include "statusbar.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "attachment.h"
#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "report_figures.h"
#include "shell.h"
#include "shell_globals.h"
#include "size_table.h"
#include "support.h"

// Turns the state of the current model, part and selection into status bar texts, and sets the
// main window's line buttons to match the selected lines. The text functions format a string and
// hand it to push_status, which keeps one message per context, so a later text replaces the
// earlier one of the same kind. Commands are followed through signal hooks: a click or menu choice
// queues one idle refresh, which ends in show_selection_info once the command is over. Lengths and
// areas are divided by the units in prefs just before display. The last functions refill the
// material list of the Preferences window and the grading table selector from the model's data.
int model_context_id = -1;
int measures_context_id = -1;
int grading_context_id = -1;
// True only while sync_line_buttons moves the buttons. tool_combo_picked in startup.cpp reads it,
// so a synced tool change does not send the keyboard to the canvas as a user's pick would.
bool syncing_line_buttons = false;
GtkWidget *preferences_dialog = nullptr;

namespace {

// printf into a std::string of any length.
std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The result owns its characters, so callers may pass c_str() on while the string lives. Several
// formats come through _(), and a translation must take the same arguments as the original, since
// they are read by the format alone.
std::string format(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    gchar *text = g_strdup_vprintf(fmt, args);
    va_end(args);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Replaces the message of one status context (the id made on first use).
void push_status(int &context, const char *name, const char *text)
{
    // Before the main window exists (and in programs without one) there is
    // no status bar to write to.
    if (!main_window)
        return;
    GtkWidget *statusbar = lookup_widget(main_window, "main_statusbar");
    // Having no main window is tolerated above, but a main window without its status bar ends the
    // program.
    if (!statusbar) {
        log_printf("Cannot find main_statusbar !\n");
        exit(1);
    }
    GtkStatusbar *bar = GTK_STATUSBAR(statusbar);
    // A negative id means that nothing was pushed under this context yet, so there is nothing to
    // pop. Afterwards the old message is popped before each push, which keeps the context's stack
    // at one entry and brings the new text to the top of the bar. The info id is shared with
    // show_korvel_notice, so the notice is replaced in the same way.
    if (context < 0)
        context = static_cast<int>(gtk_statusbar_get_context_id(bar, name));
    else
        gtk_statusbar_pop(bar, context);
    gtk_statusbar_push(bar, context, text ? text : "");
}

// Divisor from model lengths to displayed ones. Missing preferences or a unit of 0 give 1, so
// callers can divide without a check.
double length_factor()
{
    return prefs && prefs->length_units != 0 ? prefs->length_units : 1;
}

double area_factor()
{
    return prefs && prefs->area_units != 0 ? prefs->area_units : 1;
}

// A line without an attachment record counts as 0; the same holds for slave_count.
int master_count(const VPolyline *line)
{
    return line->atts ? line->atts->ms_atts.count : 0;
}

// While the line buttons are moved, their own handlers are held back as
// well, so that no change goes back into the lines.
void hold_line_button_handlers(bool hold)
{
    // Each widget is tried with each handler; a pair that is not connected matches nothing and is
    // left alone. GLib counts blocks, so every call with true needs exactly one with false, or the
    // buttons stay deaf to the user.
    static const char *const names[] = {"qual_0", "qual_1", "qual_2", "qual_3", "qual_4", "qual_6",
                                        "tool_combo", "aux_line_togglebutton"};
    static const gpointer handlers[] = {
        reinterpret_cast<gpointer>(on_qual_0_clicked), reinterpret_cast<gpointer>(on_tool_combo_changed),
        reinterpret_cast<gpointer>(on_aux_line_togglebutton_toggled)};
    for (const char *name : names) {
        GtkWidget *w = lookup_widget(main_window, name);
        if (!w)
            continue;
        for (gpointer h : handlers) {
            if (hold)
                g_signal_handlers_block_matched(w, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, h, nullptr);
            else
                g_signal_handlers_unblock_matched(w, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, h, nullptr);
        }
    }
}

int slave_count(const VPolyline *line)
{
    return line->atts ? line->atts->sl_atts.count : 0;
}

}  // namespace

const char *length_unit_label()
{
    return length_unit_name(prefs ? prefs->length_units : 1);
}

const char *area_unit_label()
{
    return area_unit_name(prefs ? prefs->area_units : 1000000);
}

void show_model_status(const char *reference, int part_count, const char *part_name, double size)
{
    std::string text = format(_("Model '%s' (%dparts)     Part '%s' / %5.2lf"), reference ? reference : "",
                              part_count, part_name ? part_name : "", size);
    push_status(model_context_id, "model", text.c_str());
}

void show_measure(const char *label, double length)
{
    // The value is padded with zeros to eight characters: 12.5 with a factor of 1 shows as
    // 012.5000.
    std::string text = format(_("%s = %08.4f %s"), label ? label : "", length / length_factor(),
                              length_unit_label());
    push_status(measures_context_id, "measures", text.c_str());
}

void show_grading_range(double first, double last)
{
    std::string text = format(_("Viewing sizes %5.2lf to %5.2lf"), first, last);
    push_status(grading_context_id, "grading", text.c_str());
}

void show_base_point(const point3d &p)
{
    std::string text = format(_("Base point X=%8.4lf Y=%8.4lf"), p.x / length_factor(), p.y / length_factor());
    push_status(info_context_id, "info", text.c_str());
}

void show_info(const char *text)
{
    push_status(info_context_id, "info", text);
}

void refresh_status()
{
    if (!main_window || !current_model || !current_part)
        return;
    // show_selection_info pushes the model text with nothing selected, on
    // top of a description of a line that may be gone.
    show_selection_info();
}

namespace {

// Source id of the queued idle refresh, 0 when none is queued. It merges the several signals of
// one command, such as "released" and "clicked" of a button, into a single refresh.
guint pending_refresh = 0;
guint command_level = 0;  // the main loop level the command was given at

gboolean refresh_when_idle(gpointer);

// Serves both as a direct call and as a quit handler of a main loop; FALSE makes GTK drop the quit
// handler after one run.
gboolean schedule_refresh(gpointer)
{
    if (!pending_refresh)
        pending_refresh = g_idle_add(refresh_when_idle, nullptr);
    return FALSE;
}

gboolean refresh_when_idle(gpointer)
{
    // Cleared first, because returning FALSE removes this source; a stale id would keep
    // schedule_refresh from ever queuing another.
    pending_refresh = 0;
    // A command that runs a dialog of its own (Save As asks for a name) is
    // not over while that dialog's loop runs: wait for the loop's end.
    if (gtk_main_level() > command_level) {
        // Example: a command given at level 1 opens a dialog whose loop is level 2. The idle call
        // finds 2 > 1 and registers for the end of level 2; schedule_refresh then queues a new
        // idle call, which runs at level 1 and refreshes.
        gtk_quit_add(gtk_main_level(), schedule_refresh, nullptr);
        return FALSE;
    }
    refresh_status();
    return FALSE;
}

// Runs as a command's signal is emitted, before its handler: the refresh
// waits for the command to end.
gboolean command_emitted(GSignalInvocationHint *, guint, const GValue *, gpointer)
{
    // The level is recorded only for the first signal of a burst, so a later signal before the
    // idle call cannot raise it and make the refresh run inside a dialog.
    if (!pending_refresh) {
        command_level = gtk_main_level();
        schedule_refresh(nullptr);
    }
    // TRUE keeps the hook installed; FALSE would remove it after the first command.
    return TRUE;
}

}  // namespace

void follow_commands_in_status()
{
    // Emission hooks act on the signal for all widgets of the type, not on one window, so a second
    // call would add three more hooks for the same signals.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The classes must exist before their signals can be looked up.
    GType menu_item = GTK_TYPE_MENU_ITEM, button = GTK_TYPE_BUTTON;
    // Referencing the class runs its initialisation, which registers the signals.
    g_type_class_unref(g_type_class_ref(menu_item));
    g_type_class_unref(g_type_class_ref(button));
    g_signal_add_emission_hook(g_signal_lookup("activate", menu_item), 0, command_emitted, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("clicked", button), 0, command_emitted, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("released", button), 0, command_emitted, nullptr, nullptr);
}

// The line is not const because the area branch may turn its point order round. Fewer than two
// points give a perimeter of 0.
std::string line_info_text(VPolyline *line)
{
    double lu = length_factor();
    double perimeter = 0;
    if (line->npts >= 2) {
        perimeter = chain_length(line->npts, line->points, 0, line->npts - 1);
        // The edge from the last point back to the first is not among the stored segments. For
        // (0,0), (10,0), (10,10), (0,10) it adds 10. Only x and y count here, not height.
        if (line->flags & LINE_CLOSED) {
            const point3d &a = line->points[line->npts - 1];
            const point3d &b = line->points[0];
            perimeter += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    std::string text;
    if (!(line->flags & (LINE_CLOSED | LINE_FORCED_CLOSED))) {
        text = format(_("Line[%dpts %s M%dS%d]: perim=%08.4lf%s"), line->npts,
                      (line->flags & LINE_FROZEN_ENTRY) ? " frozen " : "", master_count(line), slave_count(line),
                      perimeter / lu, length_unit_label());
    } else {
        double area = line->npts > 0 ? signed_area(line->npts, line->points) : 0;
        // The sign of the area tells the direction of the points. A result of -400 reverses the
        // stored line itself and shows 400, so describing a closed line also leaves it with a
        // non-negative area.
        if (area < 0) {
            line->reverse();
            area = -area;
        }
        text = format(_("Line[%dpts; %sclosed%s%s M%dS%d]: perim=%08.4lf%s, area=%08.4lf%s"), line->npts,
                      (line->flags & LINE_FORCED_CLOSED) ? "f" : "", (line->flags & LINE_OUTLINE) ? "; out" : "",
                      (line->flags & LINE_FROZEN_ENTRY) ? "; frozen" : "", master_count(line), slave_count(line),
                      perimeter / lu, length_unit_label(), area / area_factor(), area_unit_label());
    }
    if (line->elev != 0)
        text += format(" SElev=%lg", line->elev / lu);
    // The end value is shown only where it differs from the start: with a factor of 1, elev 3 and
    // end_elev 0 give " SElev=3 EElev=0", while two equal heights give just the first part.
    if (line->end_elev != line->elev)
        text += format(" EElev=%lg", line->end_elev / lu);
    if (line->thickness != 0)
        text += format(" thick=%lg", line->thickness / lu);
    // The start angle is printed when either angle is set, so that the "->" part has something to
    // follow: 0 and 5 give " vangle=0->5", 5 and 5 give " vangle=5".
    if (line->vert_angle != 0 || line->end_vert_angle != 0)
        text += format(" vangle=%lg", line->vert_angle);
    if (line->end_vert_angle != line->vert_angle)
        text += format("->%lg", line->end_vert_angle);
    if (line->tool_comp > 0)
        text += " TCLeft";
    else if (line->tool_comp < 0)
        text += " TCRight";
    return text;
}

// Returns the text without touching the status bar; no part or an empty selection gives an empty
// string.
std::string selection_info_text(VCAMPart *part)
{
    if (!part || part->selection.count == 0)
        return std::string();
    if (part->selection.count >= 2)
        return format(_("%d Selected lines"), part->selection.count);
    return line_info_text(static_cast<VPolyline *>(part->selection.first->data));
}

void show_selection_info()
{
    if (!current_model || !current_part)
        return;
    // The selection is read from a copy: describing a line may reverse it.
    col_list selection(current_part->selection);
    // With nothing selected the text goes to the model context instead of the info context. A part
    // without a base_spart is shown with size -1.
    if (selection.count == 0) {
        VModel *model = current_model->model;
        VPart *pattern = current_part->part;
        show_model_status(model ? model->reference : nullptr, current_model->cam_parts.count,
                          pattern && pattern->name ? pattern->name : "",
                          current_part->base_spart ? current_part->base_spart->size : -1);
        return;
    }
    std::string text;
    if (selection.count >= 2)
        text = format(_("%d Selected lines"), selection.count);
    else
        text = line_info_text(static_cast<VPolyline *>(selection.first->data));
    show_info(text.c_str());
}

void sync_line_buttons()
{
    if (!current_part || current_part->selection.count == 0 || !main_window)
        return;
    col_list &selection = current_part->selection;
    // The line under the selection's cursor is the reference, else the first one. Since a button
    // is set only when all lines agree with it, the choice does not change the outcome.
    col_node *ref_node = selection.cursor ? selection.cursor : selection.first;
    VPolyline *reference = static_cast<VPolyline *>(ref_node->data);
    int layer = reference->layer;
    int tool = reference->tool();
    bool aux = current_part->isAuxLine(reference);

    // Layer, tool and aux state are judged separately: layers 2, 2, 3 with one common tool leave
    // the quality buttons as they are but still set the tool selector.
    bool same_layer = true, same_tool = true, same_aux = true;
    col_node *node = selection.first;
    for (int i = 0; i < selection.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        same_layer = same_layer && line->layer == layer;
        same_tool = same_tool && line->tool() == tool;
        same_aux = same_aux && current_part->isAuxLine(line) == aux;
    }

    // Both guards must be up before the first widget changes and come down after the last, since
    // setting a button emits its signals at once.
    syncing_line_buttons = true;
    hold_line_button_handlers(true);
    if (same_layer && layer <= 6) {
        gchar *name = layer == 6 ? g_strdup("qual_6") : g_strdup_printf("qual_%d", layer);
        GtkWidget *button = lookup_widget(main_window, name);
        g_free(name);
        if (button)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
        else
            log_printf("Cannot find qual%d button !\n", layer);
    }
    if (same_tool) {
        // The tool number serves directly as the item index, because item 0 is "No Tool" and
        // fill_tool_combo appends T1, T2 and so on after it.
        GtkWidget *combo = lookup_widget(main_window, "tool_combo");
        if (combo)
            gtk_combo_box_set_active(GTK_COMBO_BOX(combo), tool);
        else
            log_printf("Cannot find tool selection (T=%d)!\n", tool);
    }
    if (same_aux) {
        GtkWidget *toggle = lookup_widget(main_window, "aux_line_togglebutton");
        if (!toggle) {
            log_printf("Cannot find aux_line_togglebutton !\n");
            exit(1);
        }
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(toggle), aux ? TRUE : FALSE);
    }
    hold_line_button_handlers(false);
    syncing_line_buttons = false;
}

// With reload the working list is thrown away and rebuilt from prefs, dropping entries not stored
// there; without it the present list is only sorted and shown again.
void refresh_material_types(bool reload)
{
    if (reload) {
        // removeNode hands back the node's data, which is deleted here; taking the first node each
        // time avoids stepping through a list that is shrinking.
        while (material_types.count > 0)
            delete_material_type(static_cast<MaterialType *>(material_types.removeNode(material_types.first)));
        material_types.clear();
        if (prefs) {
            col_node *node = prefs->material_type_list.first;
            for (int i = 0; i < prefs->material_type_list.count; ++i, node = node->next) {
                const MaterialType *type = static_cast<const MaterialType *>(node->data);
                material_types.append(new_material_type(type->name, type->cons_corr));
            }
        }
    }
    // The list lives in the Preferences window; before that window exists
    // there is nothing to refill.
    if (!preferences_dialog)
        return;
    GtkWidget *list = lookup_widget(preferences_dialog, "materials_clist");
    if (!list) {
        log_printf("Cannot find material types clist !\n");
        exit(1);
    }
    GtkCList *clist = GTK_CLIST(list);
    gtk_clist_unselect_all(clist);
    gtk_clist_clear(clist);
    // Sorting happens in material_types itself, so row numbers in the window and positions in the
    // list agree.
    material_types.sort(compare_by_name);
    gtk_clist_freeze(clist);
    col_node *node = material_types.first;
    for (int i = 0; i < material_types.count; ++i, node = node->next) {
        const MaterialType *type = static_cast<const MaterialType *>(node->data);
        // The stored fraction is shown as a percentage: 0.025 becomes 2.5. The list widget copies
        // the cell texts, so the string can be freed right after the append.
        gchar *percent = g_strdup_printf("%5.1lf", type->cons_corr * 100);
        gchar *row[2] = {type->name, percent};
        gtk_clist_append(clist, row);
        g_free(percent);
    }
    gtk_clist_thaw(clist);
}

void fill_grading_tables_combo(GtkWidget *combo)
{
    if (!combo)
        return;
    GList *names = nullptr;
    if (current_model) {
        col_node *node = current_model->local_tables.first;
        for (int i = 0; i < current_model->local_tables.count; ++i, node = node->next) {
            const VCAMGrading *table = static_cast<const VCAMGrading *>(node->data);
            if (table && table->name)
                names = g_list_append(names, table->name);
        }
    }
    // Reached without a model, without tables, or when no table has a name; the selector then
    // offers this single placeholder, which names no table.
    if (!names)
        names = g_list_append(names, const_cast<char *>(_("(none)")));
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), names);
    // Frees only the list cells: the names still belong to their grading tables, and the
    // placeholder to the translation catalogue or the program.
    g_list_free(names);
}
