// The "Convert to Graded Size" dialog the conversion command opens (its
// layout is built with the CAM dialogs): dest_part_combo /
// dest_part_combo_entry, dest_size_combo / dest_size_combo_entry, and OK
// part_to_graded_size_ok_button connected to the handler below.
#ifndef QUENDAL_COMMANDS_GRADED_SIZE_DIALOG_H
#define QUENDAL_COMMANDS_GRADED_SIZE_DIALOG_H

#include <gtk/gtk.h>

#include "cam_dialogs.h"

#endif
