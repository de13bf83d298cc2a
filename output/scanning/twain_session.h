// The scanner session: it opens the TWAIN source manager for the main
// window, lists the data sources, opens the chosen one, negotiates grey,
// 8 bits, resolution, brightness, contrast and the scan area, and acquires
// one image by native transfer while the GTK main loop keeps running.  The
// image comes back as top-down rows.  Every call goes through the manager's
// entry point DSM_Entry with a DG / DAT / MSG triplet.
#ifndef QUENDAL_OUTPUT_TWAIN_SESSION_H
#define QUENDAL_OUTPUT_TWAIN_SESSION_H

#include <cstddef>
#include <vector>

#include "twain_types.h"

// TWAIN states as the standard numbers them.
enum {
    TWAIN_STATE_NOTHING = 1,     // nothing loaded
    TWAIN_STATE_LOADED = 2,      // manager loaded
    TWAIN_STATE_OPEN = 3,        // manager open
    TWAIN_STATE_SOURCE_OPEN = 4,
    TWAIN_STATE_ENABLED = 5,
    TWAIN_STATE_TRANSFER = 6
};

struct twain_session_record {
    int state = TWAIN_STATE_NOTHING;
    bool library_loaded = false;
    DSMENTRYPROC entry = nullptr;
    TW_IDENTITY application{};
    void *parent = nullptr;  // the main window, parent of the manager's and the source's windows
    TW_ENTRYPOINT entry_points{};
    // The sources found at the last opening of the manager: blocks of the
    // memory functions, each locked while listed.
    std::vector<TW_HANDLE> sources;
    TW_IDENTITY *selected = nullptr;  // the element of sources in use
    TW_USERINTERFACE user_interface{};
    TW_STATUS status{};
    bool callback_registered = false;
    bool show_source_interface = false;
    TW_UINT16 last_message = MSG_NULL;
    unsigned char *image = nullptr;  // the last transferred image, until acquire hands it over
    int bytes_per_row = 0;
    int rows = 0;
    int bits_per_pixel = 0;
    double preview_resolution = 50;
    double image_resolution = 0;  // resolution of the last transferred image, 0 unknown
};

extern twain_session_record twain_session;

// How the manager is found: loading gives its entry point (null when it
// cannot be loaded), unloading lets it go.  By default the platform's SANE
// manager; tests put a stand-in here.
extern DSMENTRYPROC (*twain_load_manager)();
extern void (*twain_unload_manager)();
// The main window's handle for the manager, null when there is no valid
// window (the scanner commands set it).
extern void *(*twain_main_window)();

// Image callback: (image, bytes per row, rows, bits per pixel, rows received).
typedef void (*twain_image_callback)(unsigned char *image, int bytes_per_row, int rows, int bits, int rows_received);

bool twain_init(bool show_source_interface);
bool twain_open_source(const char *index_text);
void twain_close_source();
bool twain_setup_source(const char *index_text, double brightness, double contrast);
const char *twain_source_info(const char *index_text);
bool twain_get_fix32(TW_UINT16 cap, double *value);
bool twain_set_fix32(TW_UINT16 cap, double value);
bool twain_set_one_value(TW_UINT16 cap, TW_UINT32 value);
double twain_nearest_resolution(double wanted);
double twain_current_resolution();
void twain_copy_dib(TW_HANDLE bitmap, const TW_IMAGEINFO &info);
unsigned char *twain_acquire(const char *index_text, bool preview, int *bytes_per_row, int *rows, int *bits,
                             twain_image_callback callback, int left, int top, int right, int bottom,
                             bool auto_size);
TW_UINT16 twain_callback(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                         TW_MEMREF data);
// Closes the source and the manager and unloads it (the selection
// dialog's Close, and the program's end), the list of sources freed.
// False when the manager refused to close.
bool twain_close_manager();
// Closes a source that is open but not enabled (state 4 back to 3).
void twain_release_source();
// MSG_RESET of the pending transfers of the selected source (Stop).
void twain_reset_transfers();

// The source at an index text (read with atoi; at or above the count:
// none; negative: index modulo the count, taken unsigned).
TW_IDENTITY *twain_source_at(const char *index_text);

// ---- plain functions

// The value of a resolution container nearest to wanted: an enumeration's
// item of smallest distance (the first of equal ones), a range's step
// nearest to it (the lower of equal ones; a step of 0 or less is
// continuous, the wanted value limited to the range), a one-value's item;
// -1 for an empty enumeration, another container or a block too small for
// what it claims.
double twain_container_nearest(TW_UINT16 con_type, const void *container, size_t size, double wanted);
// The current value of a resolution container: an enumeration's item at
// CurrentIndex (DefaultIndex when CurrentIndex is out of the list, limited
// to the last item), a range's CurrentValue limited to the range, a
// one-value's item; -1 otherwise and for an empty enumeration.
double twain_container_current(TW_UINT16 con_type, const void *container, size_t size);

// A device-independent bitmap block of size bytes as top-down rows: only an
// uncompressed bitmap of 1 to 14 or exactly 24 bits per pixel whose header,
// palette (biClrUsed entries when set) and rows lie inside the block.  Rows
// of a bottom-up bitmap are reversed, a top-down one is copied as it
// stands.  The new[] buffer, or null; *stride and *rows set for a copied
// bitmap, *rows also (as |biHeight|) for a readable header.
unsigned char *twain_dib_rows(const void *block, size_t size, int *stride, int *rows);

#endif
