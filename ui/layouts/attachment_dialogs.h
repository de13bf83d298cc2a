// The windows of the grading attachments: the attachment dialog (options
// and per-size distances of one attachment), the attach distance dialog
// (the distance of one picked slave vertex) and the change attachment
// dialog (options of every attachment of the selected lines).  Each
// constructor returns its top-level, not shown; the commands keep it for
// the run (commands/attachments/).
#ifndef QUENDAL_UI_ATTACHMENT_DIALOGS_H
#define QUENDAL_UI_ATTACHMENT_DIALOGS_H

#include <gtk/gtk.h>

// "Attachment": local_grading_cb, froze_cb, smooth_cb, tables_combo,
// tables_combo_entry, attachment_clist, distance_spinbutton, grade_button,
// size_label, update_button, delete_button, hide_button.
GtkWidget *create_attachment_dialog();
// "Attach Distance": dist_spinbutton, hide_button, change_button.
GtkWidget *create_attach_distance_dialog();
// "Change Attachment" (modal, run by its opener): local_grading_cb,
// froze_cb, smooth_cb, tables_combo, tables_combo_entry, cancelbutton1,
// okbutton1.
GtkWidget *create_change_attachment_dialog();

// The handlers these windows connect (commands/attachments/).
void on_attachment_dialog_update_button_clicked(GtkButton *button, gpointer user_data);
void on_attachment_clist_select_row(GtkCList *clist, gint row, gint column, GdkEvent *event, gpointer user_data);
void on_grade_button_clicked(GtkButton *button, gpointer user_data);
void on_attachment_dialog_delete_button_clicked(GtkButton *button, gpointer user_data);
void on_local_grading_cb_clicked(GtkButton *button, gpointer user_data);
void on_attachment_dialog_tables_combo_entry_changed(GtkEditable *editable, gpointer user_data);
void on_change_button_clicked(GtkButton *button, gpointer user_data);
void on_hide_button_clicked(GtkButton *button, gpointer user_data);

#endif
