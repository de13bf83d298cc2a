// The "Convert to Graded Size" dialog the conversion command opens (its
// layout is built with the CAM dialogs): dest_part_combo /
// dest_part_combo_entry, dest_size_combo / dest_size_combo_entry, and OK
// part_to_graded_size_ok_button connected to the handler below.
#ifndef QUENDAL_COMMANDS_GRADED_SIZE_DIALOG_H
#define QUENDAL_COMMANDS_GRADED_SIZE_DIALOG_H

#include <gtk/gtk.h>

// Declared weak until the layout is linked in: while no object defines it,
// the conversion command reports that it is not available yet.
GtkWidget *create_part_to_graded_size_dialog() __attribute__((weak));
void on_part_to_graded_size_ok_button_clicked(GtkButton *button, gpointer user_data);

#endif
