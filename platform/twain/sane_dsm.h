// The scanner source manager of this platform: the TWAIN entry point
// DSM_Entry served over SANE.  Its data sources are the SANE devices
// (named from the device's vendor, model and type); every transfer is a
// native transfer of an 8-bit grey device-independent bitmap, colour and
// other depths converted to grey.  Reading a scan never blocks the GLib
// main loop: the device's non-blocking mode where the backend offers it,
// else a reader thread that hands the data to the main thread.  A finished
// scan posts MSG_XFERREADY, a device error or a reset scan MSG_CLOSEDSREQ,
// through the application's registered callback, or else as the result of
// the next DAT_EVENT / MSG_PROCESSEVENT.
//
// Served triplets: DAT_PARENT (open, close), DAT_ENTRYPOINT, DAT_IDENTITY
// (GETFIRST, GETNEXT, USERSELECT, OPENDS, CLOSEDS), DAT_CALLBACK,
// DAT_CAPABILITY (GET, SET of ICAP_XFERMECH, UNITS, PIXELTYPE, BITDEPTH,
// BRIGHTNESS, CONTRAST, XRESOLUTION, YRESOLUTION), DAT_IMAGELAYOUT,
// DAT_USERINTERFACE, DAT_EVENT, DAT_IMAGEINFO, DAT_IMAGENATIVEXFER,
// DAT_PENDINGXFERS, DAT_STATUS.  MSG_USERSELECT takes the proposed source
// (the first one when none is proposed) without a dialog of its own.
#ifndef QUENDAL_PLATFORM_SANE_DSM_H
#define QUENDAL_PLATFORM_SANE_DSM_H

#include "twain_types.h"

extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat,
                               TW_UINT16 msg, TW_MEMREF data);

// How the last scan was read: 0 none yet, 1 non-blocking device I/O, 2 a
// reader thread.
int sane_dsm_last_read_mode();

#endif
