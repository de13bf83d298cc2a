// The least of the main window's frame that start-up needs: the program
// starts, shows a model (opened from a file or one new part) on the canvas,
// tells the user what went wrong, and closes.  Toolbars, rulers, part
// buttons, undo labels and the status texts of the selection are not here
// yet; the full frame replaces this file.
#include <cstdio>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "frame.h"
#include "interface.h"
#include "intl.h"
#include "model.h"
#include "model_io.h"
#include "modal_windows.h"
#include "part.h"
#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "storable_io.h"
#include "support.h"
#include "undo.h"

namespace {

// Replaces the message of one status-bar context; the context id is made
// on first use.
void status_text(int &context, const char *name, const char *text)
{
    // Start-up may report something before the main window exists; the text is then dropped and
    // the context id stays unset.
    GtkWidget *statusbar = main_window ? lookup_widget(main_window, "main_statusbar") : nullptr;
    if (!statusbar)
        return;
    GtkStatusbar *bar = GTK_STATUSBAR(statusbar);
    // A fresh context has nothing to pop. Later calls take off the previous message before
    // pushing, so each context holds one message at most and the stack does not grow.
    if (context < 0)
        context = static_cast<int>(gtk_statusbar_get_context_id(bar, name));
    else
        gtk_statusbar_pop(bar, context);
    gtk_statusbar_push(bar, context, text ? text : "");
}

// Negative means not yet requested; status_text stores the real id here through its reference
// parameter.
int model_context_id = -1;

}  // namespace

// This and the other empty functions let their callers link and run while having no effect.
void create_toolbars(GtkWidget *) {}

void set_toolbar_label_font(GtkWidget *) {}

void apply_view_prefs()
{
    if (canvas_view) {
        canvas_view->draw_grid = prefs->show_grid;
        canvas_view->reshape();
        canvas_view->grid_spacing = prefs->length_units == 25.4 ? 12.7 : 10;
        canvas_view->snap_step = prefs->snap_to_grid ? prefs->grid_snap : 0;
    }
    // In this file update_scrollbars only queues a redraw, which makes the new grid settings
    // visible.
    update_scrollbars();
}

// The old model is given up before the new one is read, so a failed open does not bring it back:
// the user is left with an empty model and no current part.
void open_model(bool from_server, const char *name)
{
    // The tool, the current part and the undo list are let go before the delete, since they may
    // refer to parts of the old model.
    set_current_handler(nullptr, nullptr, false);
    current_part = nullptr;
    clear_undo_list();
    delete current_model;
    current_model = nullptr;

    VCAMModel *model = nullptr;
    if (!from_server && name && *name) {
        storable_libxml_file file(name);
        model = read_model(&file);
    }
    // Also reached for a server request or an empty name, as neither reads anything.
    if (!model) {
        current_model = new VCAMModel;
        show_message(_("Cannot open file !"), 0);
        return;
    }
    current_model = model;
    col_node *node = model->cam_parts.first;
    // Both the count and the node are tested, so the walk ends at whichever runs out first.
    for (int i = 0; i < model->cam_parts.count && node; ++i, node = node->next)
        add_part_button(static_cast<VCAMPart *>(node->data));
    select_part(model->cam_parts.count > 0 ? static_cast<VCAMPart *>(model->cam_parts.first->data) : nullptr);
    if (current_part)
        current_part->selection.clear();
}

void add_part_button(VCAMPart *) {}

// Null is allowed: it clears the current part and the tool, and leaves the view and the status
// text as they were.
void select_part(VCAMPart *part)
{
    current_part = part;
    if (part) {
        part->selection.clear();
        if (canvas_view) {
            part->viewBounds(canvas_view->part_bounds[0], canvas_view->part_bounds[1], true);
            canvas_view->reshape();
            // The first pass moves the old window into previous; the second replaces it with the
            // new part's own window. Going back to the previous view therefore cannot lead to the
            // area of the part shown before.
            for (int i = 0; i < 2; ++i) {
                canvas_view->previous[0] = canvas_view->world[0];
                canvas_view->previous[1] = canvas_view->world[1];
                canvas_view->world[0] = canvas_view->part_bounds[0];
                canvas_view->world[1] = canvas_view->part_bounds[1];
                canvas_view->reshape();
            }
        }
        update_scrollbars();
    }
    set_current_handler(nullptr, nullptr, false);
    if (current_model && current_part) {
        const char *reference = current_model->model ? current_model->model->reference : nullptr;
        const char *part_name = part->part ? part->part->name : nullptr;
        // A part without a base_spart has no size and shows -1.00.
        show_model_status(reference, current_model->cam_parts.count, part_name,
                          part->base_spart ? part->base_spart->size : -1);
    }
}

void update_undo_redo_widgets() {}

void update_rulers(const point3d &) {}

void update_scrollbars()
{
    if (canvas_widget)
        gtk_widget_queue_draw(canvas_widget);
}

void show_model_status(const char *reference, int part_count, const char *part_name, double size)
{
    // snprintf cuts a text that is too long at 1023 characters and still ends it properly.
    char text[1024];
    snprintf(text, sizeof text, _("Model '%s' (%dparts)     Part '%s' / %5.2lf"), reference ? reference : "",
             part_count, part_name ? part_name : "", size);
    status_text(model_context_id, "model", text);
}

void show_selection_info() {}

void sync_line_buttons() {}

void show_message(const char *text, int info)
{
    // Built on the first message and reused for all later ones.
    static GtkWidget *message_dialog = nullptr;
    if (!message_dialog)
        message_dialog = create_message_dialog();
    run_message_window(message_dialog, text, info ? TRUE : FALSE, main_window);
}

void show_measure(const char *, double) {}

void show_info(const char *text)
{
    status_text(info_context_id, "info", text);
}

gboolean on_Korvel_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    gtk_main_quit();
    // TRUE stops GTK from destroying the window, which stays in place while the main loop ends.
    return TRUE;
}

void on_exit_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    gtk_main_quit();
}
