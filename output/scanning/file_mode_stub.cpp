// The file side of the scanner selection dialog, not built yet.
#include "scanner_selection.h"

#include "modal_windows.h"
#include "support.h"

void scanner_file_mode_scan(GtkWidget *dialog)
{
    show_not_available(dialog);
}

void on_file_browse_clicked(GtkButton *button, gpointer user_data)
{
    show_not_available(GTK_WIDGET(button));
}
