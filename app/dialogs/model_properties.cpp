// File > Model Properties: the model properties dialog.
#include "model_properties.h"

#include <cstdlib>
#include <string>

#include "callbacks.h"
#include "cam_model.h"
#include "dialog_support.h"
#include "interface.h"
#include "intl.h"
#include "material_use.h"
#include "model.h"
#include "prefs.h"
#include "property_texts.h"
#include "shell.h"
#include "support.h"

// Copies a model's texts into the dialog when the menu item is chosen, and back into the model
// when OK is pressed. Both handlers work on current_model and look the widgets up by name each
// time, so model_dialog is the one widget pointer kept between calls. The grading system and the
// material rows are worked out for display and are not read back. OK writes into the model that is
// current at that moment.
GtkWidget *model_dialog = nullptr;

void on_model_properties_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!current_model) {
        show_message(_("You don't have any model loaded !"), 0);
        return;
    }
    if (!model_dialog)
        model_dialog = create_model_dialog();
    GtkWidget *reference = lookup_widget(model_dialog, "reference_entry");
    GtkWidget *client = lookup_widget(model_dialog, "client_entry");
    GtkWidget *order = lookup_widget(model_dialog, "order_entry");
    GtkWidget *grading_system = lookup_widget(model_dialog, "grading_system_entry");
    GtkWidget *areas = lookup_widget(model_dialog, "areas_clist");
    GtkWidget *notes = lookup_widget(model_dialog, "notes_text");
    if (!reference || !client || !order || !grading_system || !areas || !notes) {
        log_printf("Cannot find model dialog widgets !\n");
        exit(1);
    }

    // The inner model may be absent; the reference then shows empty and the grading system is
    // looked up as number 0.
    VModel *model = current_model->model;
    gtk_entry_set_text(GTK_ENTRY(reference), model && model->reference ? model->reference : "");
    gtk_entry_set_text(GTK_ENTRY(client), current_model->client ? current_model->client : "");
    gtk_entry_set_text(GTK_ENTRY(order), current_model->order ? current_model->order : "");
    gtk_entry_set_text(GTK_ENTRY(grading_system), grading_system_name(model ? model->base_gradingsystem : 0));
    text_view_set(notes, current_model->notes);

    // Without preferences areas are divided by 10000, so an area of 25000 shows as 2.5000.
    double units = prefs ? prefs->area_units : 10000;
    GtkCList *list = GTK_CLIST(areas);
    gtk_clist_unselect_all(list);
    gtk_clist_clear(list);
    gtk_clist_freeze(list);
    col_list uses = material_uses(current_model);
    col_node *node = uses.first;
    for (int i = 0; i < uses.count; ++i, node = node->next) {
        const MaterialUse *use = static_cast<const MaterialUse *>(node->data);
        std::string area = material_area_text(use->area, units);
        std::string consumption = material_consumption_text(use->consumption, units);
        // The list copies the cell texts, so both strings may die at the end of each turn.
        gchar *row[3] = {const_cast<gchar *>(use->name), const_cast<gchar *>(area.c_str()),
                         const_cast<gchar *>(consumption.c_str())};
        gtk_clist_append(list, row);
    }
    // Must follow the loop, because the name column is read straight out of these records.
    delete_material_uses(uses);
    gtk_clist_thaw(list);

    present_dialog(model_dialog);
}

void on_model_dialog_ok_button_clicked(GtkButton *button, gpointer user_data)
{
    if (!current_model || !model_dialog)
        return;
    GtkWidget *reference = lookup_widget(model_dialog, "reference_entry");
    GtkWidget *client = lookup_widget(model_dialog, "client_entry");
    GtkWidget *order = lookup_widget(model_dialog, "order_entry");
    GtkWidget *notes = lookup_widget(model_dialog, "notes_text");
    if (!reference || !client || !order || !notes) {
        log_printf("Cannot find model dialog references/notes !\n");
        exit(1);
    }
    // The reference is stored in the inner model, the other three texts in current_model itself.
    if (current_model->model)
        replace_text(current_model->model->reference, gtk_entry_get_text(GTK_ENTRY(reference)));
    replace_text(current_model->client, gtk_entry_get_text(GTK_ENTRY(client)));
    replace_text(current_model->order, gtk_entry_get_text(GTK_ENTRY(order)));
    // The copy is taken before the old notes are freed; the model then owns it and it is released
    // with free on the next OK.
    char *text = text_view_copy(notes);
    free(current_model->notes);
    current_model->notes = text;
    current_model->modified = true;
    gtk_widget_hide(model_dialog);
}
