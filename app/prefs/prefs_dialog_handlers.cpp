// The Preferences dialog's handlers: the widgets are read into and written
// from the plain values of prefs_dialog_logic.h.
#include <cstdlib>
#include <cstring>

#include "callbacks.h"
#include "frame.h"
#include "interface.h"
#include "intl.h"
#include "model_server.h"
#include "prefs.h"
#include "prefs_dialog.h"
#include "prefs_dialog_logic.h"
#include "shell.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"

// Connects the widgets of the Preferences window to the preferences through the field table.
// Filling writes the preferences into the inputs, then reads the inputs back as the baseline;
// applying reads them again, stores what differs from the baseline and fills once more.
// Grading-code symbols and material types are edited in working copies, which reach the
// preferences only on Apply. The button handlers at the end change those copies and then refresh
// the preview or the list.
int edited_grading_code_symbols[10][12];

namespace {

// What the inputs showed right after the last fill, and the length unit
// they were filled in.
prefs_form filled_form;
// Taken at fill time and used at Apply, so typed lengths are converted with the unit the user saw,
// even if the unit itself is changed in the same Apply.
double filled_factor = 1;

// Where the links to the serial devices present on this machine live.
const char *const serial_by_id_folder = "/dev/serial/by-id";

// The result is never null, because a missing widget ends the program with status 1. Callers
// therefore use it unchecked.
GtkWidget *need(GtkWidget *dialog, const char *name)
{
    GtkWidget *w = lookup_widget(dialog, name);
    if (!w) {
        log_printf("Cannot find one of the prefs. dialog widgets !\n");
        exit(1);
    }
    return w;
}

// Every input the table names, the radio partners, the entry-point buttons
// and the unit labels: a missing one ends the program before anything is
// read or written.
void check_widgets(GtkWidget *dialog)
{
    for (const prefs_field &f : prefs_dialog_fields()) {
        need(dialog, f.widget);
        // Only radio rows name a partner; it is null in the others.
        if (f.partner)
            need(dialog, f.partner);
    }
    for (const entry_point_button &e : entry_point_buttons)
        need(dialog, e.widget);
    for (const char *label : prefs_unit_labels)
        need(dialog, label);
}

bool active(GtkWidget *w)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}

void set_active(GtkWidget *w, bool on)
{
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), on);
}

void write_form(GtkWidget *dialog, const prefs_form &form)
{
    for (const prefs_field &f : prefs_dialog_fields()) {
        // A row without a value in the form keeps what its widget shows.
        auto it = form.find(f.widget);
        if (it == form.end())
            continue;
        const prefs_shown &s = it->second;
        GtkWidget *w = need(dialog, f.widget);
        switch (f.kind) {
        case FIELD_SERVER:
        case FIELD_TEXT:
        case FIELD_DEVICE:
        case FIELD_LENGTH_UNIT:
        case FIELD_AREA_UNIT:
        case FIELD_DXF_UNIT:
            gtk_entry_set_text(GTK_ENTRY(w), s.text.c_str());
            break;
        case FIELD_CHECK:
            set_active(w, s.flag);
            break;
        case FIELD_RADIO:
            // A radio button cannot be switched off by itself, since its group needs an active
            // member. A false value therefore switches the partner on, and GTK releases this one.
            set_active(s.flag ? w : need(dialog, f.partner), true);
            break;
        case FIELD_NUMBER:
        case FIELD_LENGTH:
        case FIELD_INTEGER:
        case FIELD_TOOL:
            // The spin button limits the value to its range and shows it with its own number of
            // decimals, so what it holds afterwards can differ from s.number.
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(w), s.number);
            break;
        case FIELD_ENTRY_POINT:
            // A mode no button stands for leaves the group as it is.
            for (const entry_point_button &e : entry_point_buttons)
                if (e.mode == s.number)
                    set_active(need(dialog, e.widget), true);
            break;
        }
    }
}

// Reading has a side effect: every spin button is made to take over its typed text. The result
// holds one entry per table row, keyed by widget name.
prefs_form read_form(GtkWidget *dialog)
{
    prefs_form form;
    for (const prefs_field &f : prefs_dialog_fields()) {
        GtkWidget *w = need(dialog, f.widget);
        prefs_shown s;
        switch (f.kind) {
        case FIELD_SERVER:
        case FIELD_TEXT:
        case FIELD_DEVICE:
        case FIELD_LENGTH_UNIT:
        case FIELD_AREA_UNIT:
        case FIELD_DXF_UNIT:
            // The entry keeps ownership of the returned text; the assignment copies it, so later
            // changes to the entry do not reach the form.
            s.text = gtk_entry_get_text(GTK_ENTRY(w));
            break;
        case FIELD_CHECK:
        case FIELD_RADIO:
            s.flag = active(w);
            break;
        case FIELD_NUMBER:
        case FIELD_LENGTH:
        case FIELD_INTEGER:
        case FIELD_TOOL:
            // The text as the user left it, then the number it stands for.
            s.text = gtk_entry_get_text(GTK_ENTRY(w));
            // Typed text becomes the button's value only on an update, so without this call a
            // number typed just before Apply would be missed. The update may also rewrite the
            // text, which is why the text is read first.
            gtk_spin_button_update(GTK_SPIN_BUTTON(w));
            s.number = gtk_spin_button_get_value(GTK_SPIN_BUTTON(w));
            break;
        case FIELD_ENTRY_POINT:
            // Stands for no active button in the group; apply_prefs_form ignores negative modes.
            s.number = -1;
            for (const entry_point_button &e : entry_point_buttons)
                if (active(need(dialog, e.widget)))
                    s.number = e.mode;
            break;
        }
        form[f.widget] = s;
    }
    return form;
}

void set_combo_items(GtkWidget *dialog, const char *combo_name, const char *const *names, int count)
{
    GtkWidget *combo = lookup_widget(dialog, combo_name);
    if (!combo) {
        log_printf("Cannot find units comboboxes !\n");
        exit(1);
    }
    layout_combo_set_items(combo, names, count);
}

// The devices offered can change between two openings (a USB adapter).
void refresh_digitizer_devices(GtkWidget *dialog)
{
    GtkWidget *combo = need(dialog, "digitizer_combo");
    // The list below holds pointers into these strings, so the vector has to outlive its use by
    // the combo call.
    std::vector<std::string> items = digitizer_device_items(serial_by_id_folder);
    GList *list = nullptr;
    for (const std::string &item : items)
        list = g_list_append(list, const_cast<char *>(item.c_str()));
    // GtkCombo makes its own list items from the texts, so the list cells and the strings can go
    // afterwards.
    gtk_combo_set_popdown_strings(GTK_COMBO(combo), list);
    g_list_free(list);
}

void redraw_code_preview(GtkWidget *from)
{
    // Only asks for a redraw; the drawing itself is done later by
    // on_code_drawingarea_expose_event, which reads the digit and the symbols again.
    GtkWidget *area = lookup_widget(from, "code_drawingarea");
    if (area)
        gtk_widget_queue_draw(area);
}

// The digit of code_symbol_entry; false (with a log line for a bad digit)
// when there is none to edit.
bool chosen_digit(GtkWidget *from, int *digit)
{
    GtkWidget *entry = lookup_widget(from, "code_symbol_entry");
    if (!entry)
        return false;
    // The digit is written even when the text is refused, which lets the log line show the number:
    // "12" is logged as 12 and gives false.
    if (!grading_code_digit(gtk_entry_get_text(GTK_ENTRY(entry)), digit)) {
        log_printf("Invalid grading code nr: %d\n", *digit);
        return false;
    }
    return true;
}

void report_material_edit(material_edit_result result)
{
    // A null message covers two results. MATERIAL_CHANGED reloads the list, while
    // MATERIAL_UNCHANGED passes without a word.
    const char *message = material_edit_message(result);
    if (message)
        show_message(_(message), 0);
    else if (result == MATERIAL_CHANGED)
        refresh_material_types(false);
}

// A null corr means that only the name is wanted, and then the spin button need not exist. Nothing
// is written to the outputs unless all needed widgets are found.
bool material_inputs(GtkWidget *from, std::string *name, double *corr)
{
    GtkWidget *entry = lookup_widget(from, "mat_type_entry");
    GtkWidget *spin = corr ? lookup_widget(from, "cons_corr_sb") : nullptr;
    if (!entry || (corr && !spin))
        return false;
    *name = gtk_entry_get_text(GTK_ENTRY(entry));
    if (corr) {
        // Takes over a typed percentage first, then turns it into the stored fraction: 5 becomes
        // 0.05.
        gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
        *corr = gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)) / 100;
    }
    return true;
}

// The working list owns its records; they go with the program.
void free_material_types()
{
    while (material_types.count > 0)
        delete_material_type(static_cast<MaterialType *>(material_types.removeNode(material_types.first)));
}

}  // namespace

void fill_prefs_dialog()
{
    // Without a window or preferences there is nothing to fill, and the call does nothing.
    GtkWidget *dialog = preferences_dialog;
    if (!dialog || !prefs)
        return;
    // Registered after the list itself was built, so it runs before the
    // list goes.
    static const bool freed_at_exit = atexit(free_material_types) == 0;
    (void)freed_at_exit;
    // Done before the first write, so a missing widget cannot leave the window half filled.
    check_widgets(dialog);
    write_form(dialog, prefs_to_form(*prefs));
    for (const char *label : prefs_unit_labels)
        gtk_label_set_text(GTK_LABEL(need(dialog, label)), prefs->lengthUnitName());
    // The baseline is read back from the widgets and not taken from the form, because spin buttons
    // limit and round values. Otherwise that rounding would look like an edit at the next Apply.
    filled_form = read_form(dialog);
    filled_factor = prefs->length_units;
    // Symbol edits that were not applied are lost here. Before the first fill the array is all
    // zeros, and zero is a stroke kind, not the empty mark 4.
    memcpy(edited_grading_code_symbols, prefs->grading_code_symbols, sizeof edited_grading_code_symbols);
    refresh_material_types(true);
    redraw_code_preview(dialog);
}

void apply_prefs_dialog()
{
    GtkWidget *dialog = preferences_dialog;
    if (!dialog || !prefs)
        return;
    check_widgets(dialog);
    // The current inputs are compared with the baseline, so a preference whose input was not
    // edited keeps its full precision.
    prefs_apply_result result = apply_prefs_form(*prefs, filled_form, read_form(dialog), filled_factor);
    // Has to come after the form is stored, since create_model_server reads the new URL from the
    // preferences.
    if (result.server_changed)
        create_model_server();
    memcpy(prefs->grading_code_symbols, edited_grading_code_symbols, sizeof edited_grading_code_symbols);
    prefs->setMaterialTypes(&material_types);
    if (main_window)
        apply_view_prefs();
    // Also sets a new baseline. With the factor going from 10 to 1, a length shown as 2.5 and
    // stored as 25 now reads 25.
    fill_prefs_dialog();
}

void on_preferences_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!preferences_dialog) {
        // The window is created once and then kept, so the fixed unit choices are loaded only
        // here.
        preferences_dialog = create_prefs_dialog();
        set_combo_items(preferences_dialog, "length_units_combo", length_unit_names, 3);
        set_combo_items(preferences_dialog, "area_units_combo", area_unit_names, 3);
        set_combo_items(preferences_dialog, "dxf_units_combo", dxf_unit_names, 3);
    }
    // Comes before the fill, so the stored device is the last text written to the combo's entry.
    refresh_digitizer_devices(preferences_dialog);
    fill_prefs_dialog();
    if (main_window && GTK_IS_WINDOW(main_window))
        gtk_window_set_transient_for(GTK_WINDOW(preferences_dialog), GTK_WINDOW(main_window));
    gtk_widget_show(preferences_dialog);
    gtk_window_set_keep_above(GTK_WINDOW(preferences_dialog), TRUE);
}

void on_prefs_dialog_apply_button_clicked(GtkButton *button, gpointer user_data)
{
    apply_prefs_dialog();
}

void on_prefs_dialog_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    apply_prefs_dialog();
    // Hiding keeps the widgets for the next opening, which fills them again from the preferences.
    if (preferences_dialog)
        gtk_widget_hide(preferences_dialog);
}

// ---------------------------------------------------------------- grading codes

void on_b1_code_tri_button_clicked(GtkButton *button, gpointer user_data)
{
    int digit = 0;
    if (!chosen_digit(GTK_WIDGET(button), &digit))
        return;
    // A name without a usable stroke number, or a row with all 12 places taken, leaves the row as
    // it was. The change is made in the working copy only.
    code_row_append(edited_grading_code_symbols[digit], stroke_kind_of_button(gtk_widget_get_name(GTK_WIDGET(button))));
    redraw_code_preview(GTK_WIDGET(button));
}

void on_code_delete_button_clicked(GtkButton *button, gpointer user_data)
{
    int digit = 0;
    if (!chosen_digit(GTK_WIDGET(button), &digit))
        return;
    code_row_remove_last(edited_grading_code_symbols[digit]);
    redraw_code_preview(GTK_WIDGET(button));
}

void on_code_symbol_entry_changed(GtkEditable *editable, gpointer user_data)
{
    // The preview shows the row of the digit in this entry, so a new digit needs a new picture.
    redraw_code_preview(GTK_WIDGET(editable));
}

gboolean on_code_drawingarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data)
{
    int digit = 0;
    // The GDK window does not exist until the widget is realized. A refused digit leaves the area
    // undrawn.
    if (!widget->window || !chosen_digit(widget, &digit))
        return FALSE;
    std::vector<code_point> points = code_preview_points(edited_grading_code_symbols[digit], widget->allocation.height);
    std::vector<GdkPoint> gdk_points;
    for (const code_point &p : points)
        gdk_points.push_back(GdkPoint{p.x, p.y});
    gdk_window_clear(widget->window);
    // There are at least three points even for an empty row, so the array passed is never empty.
    gdk_draw_lines(widget->window, widget->style->fg_gc[GTK_STATE_NORMAL], gdk_points.data(),
                   static_cast<gint>(gdk_points.size()));
    // FALSE lets GTK pass the event on to further handlers.
    return FALSE;
}

// ---------------------------------------------------------------- material types

void on_materials_clist_select_row(GtkCList *clist, gint row, gint column, GdkEvent *event, gpointer user_data)
{
    GtkWidget *entry = lookup_widget(GTK_WIDGET(clist), "mat_type_entry");
    GtkWidget *spin = lookup_widget(GTK_WIDGET(clist), "cons_corr_sb");
    if (!entry || !spin)
        return;
    // The list keeps ownership of both texts, so they are not freed here.
    gchar *name = nullptr;
    gchar *percent = nullptr;
    if (!gtk_clist_get_text(clist, row, 0, &name) || !gtk_clist_get_text(clist, row, 1, &percent))
        return;
    gtk_entry_set_text(GTK_ENTRY(entry), name ? name : "");
    // The list and the spin button both hold percent, so no division by 100 is needed here.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), material_percent_from_text(percent));
}

void on_update_material_button_clicked(GtkButton *button, gpointer user_data)
{
    std::string name;
    double corr = 0;
    if (material_inputs(GTK_WIDGET(button), &name, &corr))
        report_material_edit(material_update(material_types, name.c_str(), corr));
}

void on_add_material_button_clicked(GtkButton *button, gpointer user_data)
{
    std::string name;
    double corr = 0;
    if (material_inputs(GTK_WIDGET(button), &name, &corr))
        report_material_edit(material_add(material_types, name.c_str(), corr));
}

void on_delete_material_button_clicked(GtkButton *button, gpointer user_data)
{
    std::string name;
    // Deleting goes by name alone, so the null makes material_inputs leave the percentage out.
    if (material_inputs(GTK_WIDGET(button), &name, nullptr))
        report_material_edit(material_delete(material_types, name.c_str()));
}
