// The device side of the scanner selection dialog, not built yet.
#include "scanner_selection.h"

#include "callbacks.h"
#include "modal_windows.h"
#include "support.h"

void scanner_device_mode_scan(GtkWidget *dialog)
{
    show_not_available(dialog);
}

void scanner_device_mode_close(GtkWidget *dialog)
{
}

void on_scanner_combo_entry_changed(GtkEditable *editable, gpointer user_data)
{
}
