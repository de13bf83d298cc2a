// The scanner selection dialog ("Scanner Selection"): it chooses the input
// of a scan, a scanner device or (in file mode, opened by the image-file
// command) a grey image file, and holds the vectorizing options.  The
// dialog's own handlers live in scanner_selection.cpp; what they do in each
// mode is split between the file side and the device side below.
#pragma once

#include <gtk/gtk.h>

// The dialog, built on first use and kept (hidden, never destroyed).
extern GtkWidget *scanner_selection_dialog;
// The dialog works on an image file (set by the image-file command,
// cleared by Scan Image).
extern bool scanner_file_mode;

// The selection dialog, built on its first use.
GtkWidget *scanner_selection(void);

// Stores the vectorizing options of the dialog (filter, hole detection,
// fixed holes and their radius) into the preferences.
void store_scanner_selection_options(GtkWidget *dialog);

// The file side: the Scan button in file mode (reads and vectorizes the
// image file named in "filename_entry").
void scanner_file_mode_scan(GtkWidget *dialog);

// The device side: the Scan button in device mode (opens the scan dialog,
// or scans at once with the scanner's own interface), and the device part
// of Close (stores and hides the scan dialog; without the native interface
// and outside file mode, closes the source manager).
void scanner_device_mode_scan(GtkWidget *dialog);
void scanner_device_mode_close(GtkWidget *dialog);
