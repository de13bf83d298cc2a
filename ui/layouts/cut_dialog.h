// The Cut / Print samples dialog: the choice of part and size with the list
// built so far on the left, the page preview with the output buttons and
// the page's material efficiency on the right.
#ifndef QUENDAL_UI_CUT_DIALOG_H
#define QUENDAL_UI_CUT_DIALOG_H

#include <gtk/gtk.h>

// "Cut / Print" (modal, 800 x 600, not centred), not shown.  Widgets the
// handlers read: parts_combo / parts_entry, sizes_combo / sizes_entry,
// list_text, cut_frame (an empty frame that the opening command fills with
// the preview "cut_dwarea"), symmetric_checkbutton, efficiency_entry;
// buttons all_parts_button, all_sizes_button, add_button, remove_button,
// add_all_button, add_base_button, clear_all_button, cut_nest_button,
// print_button (one page; the name tells it apart),
// print_up_to_last_button and close_button (Escape).
GtkWidget *create_cut_dialog();

// Its handlers (output/sheets/).
gboolean on_cut_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data);
void on_add_button_clicked(GtkButton *button, gpointer user_data);
void on_cut_dialog_remove_button_clicked(GtkButton *button, gpointer user_data);
void on_all_parts_button_clicked(GtkButton *button, gpointer user_data);
void on_all_sizes_button_clicked(GtkButton *button, gpointer user_data);
void on_add_all_button_clicked(GtkButton *button, gpointer user_data);
void on_add_base_button_clicked(GtkButton *button, gpointer user_data);
void on_clear_all_button_clicked(GtkButton *button, gpointer user_data);
void on_cut_nest_button_clicked(GtkButton *button, gpointer user_data);
void on_print_button_clicked(GtkButton *button, gpointer user_data);
gboolean on_cut_dwarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data);
gboolean on_cut_dwarea_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer user_data);

#endif
