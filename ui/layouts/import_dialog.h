// The DXF import dialog: the import mode (the generic reader or a foreign
// importer program), the block, the part mode, the layer, colour and
// line-type filters with their lists, text handling and flattening.
#ifndef QUENDAL_UI_IMPORT_DIALOG_H
#define QUENDAL_UI_IMPORT_DIALOG_H

#include <gtk/gtk.h>

// "Import DXF File" (modal), not shown.  Widgets the handlers read:
// dxf_mode_combo / dxf_mode_combo_entry, import_block_combo /
// import_block_entry, multiple_parts_radiobutton,
// one_part_per_block_radiobutton, one_part_per_layer_radiobutton,
// layer_check, color_check, ltype_check, import_layer_list,
// import_color_list, import_ltype_list, text_check, use_label_check,
// import_2d_file; import_ok_button and import_cancel_button (Escape).
GtkWidget *create_import_dialog();

// Its handlers (output/dxf_import/).
void on_import_ok_button_clicked(GtkButton *button, gpointer user_data);
void on_import_cancel_button_clicked(GtkButton *button, gpointer user_data);
gboolean on_import_dialog_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data);

#endif
