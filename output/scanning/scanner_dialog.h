// The scan dialog ("Scan Image") and the device side of the scanner
// selection dialog: Scan Image opens the source manager and the selection
// dialog; its Scan opens the scan dialog, which previews at low resolution,
// lets the user drag the scan area over the preview, scans that area,
// vectorizes the image and makes every closed outline a new part.
#ifndef QUENDAL_OUTPUT_SCANNER_DIALOG_H
#define QUENDAL_OUTPUT_SCANNER_DIALOG_H

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "point3d.h"

class VGLCanvas;

extern GtkWidget *scanner_dialog;
extern VGLCanvas *scanner_view;
extern bool scanner_busy;
extern unsigned char *preview_image;
extern int preview_bytes_per_row, preview_rows, preview_bits, preview_rows_shown;
extern unsigned char *scan_image;
extern int scan_bytes_per_row, scan_rows, scan_bits;
// Corners of the scan area in preview pixels: first top-left, second
// bottom-right.
extern point3d scan_area[2];

// The image callbacks given to the acquisition.
void scanner_preview_progress(unsigned char *image, int bytes_per_row, int rows, int bits, int rows_received);
void scanner_scan_progress(unsigned char *image, int bytes_per_row, int rows, int bits, int rows_received);

// The device combo's entries for the listed sources: "N: vendor model",
// or the single "---" when the manager is open without sources; empty
// when it is not loaded.
std::vector<std::string> scanner_device_entries();

// The scan area a new preview of that size gets: (4, 4) .. (width - 4,
// rows - 4).
void initial_scan_area(point3d area[2], int width, int rows);
// Dragging: the nearer corner (the first when both are equally near) moves
// to p, kept inside the preview (0 .. width, 0 .. rows); then the corners
// are ordered so that the first is the smaller in x and in y.
void drag_scan_area(point3d area[2], point3d p, int width, int rows);
// The text of the scan message for an image of that depth: empty for a
// usable 8-bit image.
std::string scan_depth_message(int bits);

#endif
