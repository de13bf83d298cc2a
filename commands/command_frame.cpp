// The frame of the commands: checks, lengths, prompts, kept dialogs, arming
// and the undo step.
#include "command_frame.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <string>

#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "frame.h"
#include "intl.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"
#include "undo.h"

// Supplies the steps that commands share: context checks, prompts, kept dialogs, tool arming and
// the closing undo step. The checks go through one helper that reports a failure and passes the
// result back, so a command can return at once. Lengths are held in millimetres and converted by
// length_unit_factor at prompts and spin buttons. A command changes current_part first and calls
// commit_undo_step last, because the snapshot is taken from the part as it stands at that moment.
void commit_undo_step(const char *label)
{
    if (!current_model || !current_part)
        return;
    // An empty label must not reach gettext, which answers an empty string with the catalogue's
    // header text.
    const char *translated = (label && *label) ? _(label) : "";
    push_undo_snapshot(current_part, translated);
    if (*translated)
        current_model->modified = true;
    update_undo_redo_widgets();
}


// The result is also used as a divisor, so the length_units preference must not be 0.
double length_unit_factor()
{
    return prefs ? prefs->length_units : 1.0;
}

// With a factor of 10, a stored 25 mm is shown as 2.5, and typing 3 gives 30 mm. On cancel or
// refusal *out_mm keeps its old value.
bool ask_length(const char *prompt_format, double stored_mm, double *out_mm)
{
    double units = length_unit_factor();
    gchar *prompt = g_strdup_printf(prompt_format ? prompt_format : "%s", length_unit_label());
    gchar *initial = g_strdup_printf("%lg", stored_mm / units);
    const char *answer = ask_value(prompt, initial);
    g_free(prompt);
    g_free(initial);
    if (!answer)
        return false;
    // atof turns text without a leading number into 0, which is accepted here, so range limits are
    // the caller's task.
    double mm = atof(answer) * units;
    // Tested after the multiplication, so a product that overflows is refused too.
    if (!std::isfinite(mm)) {
        command_error("Invalid number !");
        return false;
    }
    if (out_mm)
        *out_mm = mm;
    return true;
}

bool ask_number(const char *prompt, double initial, double *out)
{
    gchar *text = g_strdup_printf("%lg", initial);
    const char *answer = ask_value(prompt, text);
    g_free(text);
    if (!answer)
        return false;
    double value = atof(answer);
    if (!std::isfinite(value)) {
        command_error("Invalid number !");
        return false;
    }
    if (out)
        *out = value;
    return true;
}

// Translation happens here, so callers pass the plain literal and must not translate it first.
void command_error(const char *text)
{
    show_message(_(text), 0);
}

void command_info(const char *text)
{
    show_message(_(text), 1);
}

namespace {

bool check(bool ok, const char *text)
{
    if (!ok)
        command_error(text);
    return ok;
}

// A missing part counts as 0 lines, so the selection checks need no separate test for it.
int selected_count()
{
    return current_part ? current_part->selection.count : 0;
}

}  // namespace

bool check_lines_selected()
{
    return check(selected_count() > 0, "No lines selected !");
}

bool check_part()
{
    return check(current_part != nullptr, "No part selected !");
}

bool check_single_line()
{
    return check(selected_count() == 1, "Must select a single line !");
}

bool check_two_lines()
{
    return check(selected_count() >= 2, "Must select at least two lines !");
}

bool check_selected_part()
{
    return check(current_part != nullptr, "There is no selected part !");
}

bool check_model_open()
{
    return check(current_model != nullptr, "No model !");
}

bool check_model_not_empty()
{
    // The model test comes first and guards the access to cam_parts.
    return check(current_model && current_model->cam_parts.count > 0, "Model is empty !");
}

bool check_one_line()
{
    return check(selected_count() == 1, "Must select one line !");
}

bool check_clipboard_pattern()
{
    return check(clipboard.count > 0, "Clipboard is empty: there is no pattern defined.");
}

VPolyline *first_selected_line()
{
    if (!current_part || current_part->selection.count == 0)
        return nullptr;
    return static_cast<VPolyline *>(current_part->selection.first->data);
}

// Takes the address of the caller's pointer so that the new dialog is stored there, and later
// calls return the same widget.
GtkWidget *kept_dialog(GtkWidget **keep, GtkWidget *(*create)())
{
    if (!*keep)
        *keep = create();
    return *keep;
}

// Never returns null, since a failed lookup ends the program, so callers can cast the result
// without testing it.
GtkWidget *dialog_widget(GtkWidget *dialog, const char *name, const char *missing_text)
{
    GtkWidget *widget = dialog ? lookup_widget(dialog, name) : nullptr;
    if (!widget) {
        log_printf("%s\n", missing_text && *missing_text ? missing_text : "Cannot find widget !");
        exit(1);
    }
    return widget;
}

void set_unit_labels(GtkWidget *dialog, const char *missing_text, const char *first_name, ...)
{
    va_list names;
    va_start(names, first_name);
    for (const char *name = first_name; name; name = va_arg(names, const char *)) {
        GtkWidget *label = dialog_widget(dialog, name, missing_text);
        // A named widget of another type is passed over, while a missing one has already ended the
        // program.
        if (GTK_IS_LABEL(label))
            gtk_label_set_text(GTK_LABEL(label), length_unit_label());
    }
    va_end(names);
}

void show_kept_dialog(GtkWidget *dialog)
{
    if (!dialog)
        return;
    gtk_widget_show(dialog);
    if (main_window && GTK_IS_WINDOW(dialog))
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(main_window));
    // A widget that is not a window is shown without being raised.
    if (GTK_IS_WINDOW(dialog)) {
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
        gtk_window_present(GTK_WINDOW(dialog));
    }
}

// Blocks in gtk_dialog_run until there is a response. Null or a widget that is no dialog gives
// GTK_RESPONSE_NONE, which a caller testing for OK treats as a cancel.
int run_kept_dialog(GtkWidget *dialog)
{
    if (!dialog || !GTK_IS_DIALOG(dialog))
        return GTK_RESPONSE_NONE;
    if (main_window)
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(main_window));
    gtk_widget_show(dialog);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    return gtk_dialog_run(GTK_DIALOG(dialog));
}

double spin_length(GtkWidget *spin)
{
    return gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)) * length_unit_factor();
}

// Inverse of spin_length: with a factor of 10, 25 mm sets the button to 2.5.
void set_spin_length(GtkWidget *spin, double mm)
{
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), mm / length_unit_factor());
}

void arm_tool(VEventHandler *tool, pick_callback callback, void *user_data, const char *button_name)
{
    if (!tool)
        return;
    // Filled in before the tool becomes current. The data is held by pointer and must outlive the
    // arming.
    tool->pick_callback = callback;
    tool->user_data = user_data;
    set_current_handler(tool, button_name, false);
}

void disarm_tool()
{
    // Only the pointer is cleared; the tool is not deleted and can be armed again.
    current_handler = nullptr;
}

bool pick_context_ok(void *line, int first_index, int second_index, bool need_line)
{
    if (!current_model || !current_part)
        return false;
    if (!need_line)
        return true;
    // Upper bounds are not tested, so a callback must still compare the indexes with the line's
    // point count.
    return line && first_index >= 0 && second_index >= 0;
}
