// The grading dialogs: the grading sizes dialog (the main size table's
// range and base measures), the grading table dialog (the main table size by
// size) and the local grading dialog (named local tables, their rows and
// ".gtbl" files).  Each constructor returns its dialog, not shown; the
// grading commands keep it for the run (commands/grading/).  Spin buttons
// hold lengths in the user's unit.
#ifndef QUENDAL_UI_GRADING_DIALOGS_H
#define QUENDAL_UI_GRADING_DIALOGS_H

#include <gtk/gtk.h>

// "Grading Sizes": base_size_spinbutton, min_size_spinbutton,
// max_size_spinbutton, size_step_spinbutton, last_length_spinbutton,
// toe_line_length_spinbutton, length_incr_spinbutton,
// toe_line_incr_spinbutton, gs_optionmenu, units_1, units_2; Cancel,
// Apply, OK.
GtkWidget *create_grading_sizes_dialog();
// "Grading Table": grading_table_clist (6 columns), size_entry,
// length_spinbutton, toe_line_spinbutton, group_optionmenu,
// update_table_button, units_label; Close.
GtkWidget *create_grading_table_dialog();
// "Local Grading Tables": tables_combo / tables_combo_entry, the create,
// delete, fill, save (button11) and load (button12) buttons, the four base
// spin buttons, grading_table_clist, sel_size_entry, sel_length_spinbutton,
// sel_width_spinbutton, group_optionmenu, update_button, units1 to units5.
GtkWidget *create_local_grading_dialog();

class VCAMGrading;
// One row per size of the table (emptied for none), coloured below, at and
// above the base (commands/grading/).
void fill_grading_table_clist(GtkWidget *clist, VCAMGrading *table);

// The dialogs as the commands keep them (null before first use).
extern GtkWidget *grading_sizes_dialog;
extern GtkWidget *grading_table_dialog;
extern GtkWidget *local_grading_dialog;

// The handlers these dialogs connect (commands/grading/).
void on_grading_sizes_dialog_apply_button_clicked(GtkButton *button, gpointer user_data);
void on_grading_sizes_dialog_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_grading_table_dialog_grading_table_clist_select_row(GtkCList *clist, gint row, gint column, GdkEvent *event,
                                                            gpointer user_data);
void on_update_table_button_clicked(GtkButton *button, gpointer user_data);
void on_local_grading_dialog_tables_combo_entry_changed(GtkEditable *editable, gpointer user_data);
void on_create_table_button_clicked(GtkButton *button, gpointer user_data);
void on_delete_table_button_clicked(GtkButton *button, gpointer user_data);
void on_fill_table_button_clicked(GtkButton *button, gpointer user_data);
void on_local_grading_dialog_grading_table_clist_select_row(GtkCList *clist, gint row, gint column,
                                                            GdkEvent *event, gpointer user_data);
void on_local_grading_dialog_update_button_clicked(GtkButton *button, gpointer user_data);
void on_button11_clicked(GtkButton *button, gpointer user_data);
void on_button12_clicked(GtkButton *button, gpointer user_data);

#endif
