// A stand-in TWAIN source manager for the scanner tests: two sources, a
// resolution container, a bitmap to hand over and the message to post
// after MSG_ENABLEDS, each chosen by the test; it records what the session
// asked of it.
#ifndef QUENDAL_TESTS_FAKE_TWAIN_MANAGER_H
#define QUENDAL_TESTS_FAKE_TWAIN_MANAGER_H

#include <glib.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "twain_memory.h"
#include "twain_types.h"

namespace faketwain {

// ---- bitmaps

struct dib_spec {
    // A negative height is allowed: the header keeps the sign, which in a DIB means rows stored
    // top down, while the pixel area is sized from its absolute value.
    int width, height, bits;
    unsigned compression = 0;
    unsigned colours_used = 0;
};

// A bitmap block whose pixel byte at (stored row r, byte x) is 10 x r + x.
inline std::vector<unsigned char> make_dib(const dib_spec &d)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = d.width;
    h.biHeight = d.height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<TW_UINT16>(d.bits);
    h.biCompression = d.compression;
    h.biClrUsed = d.colours_used;
    // A colour count of 0 means the full palette of the depth, so 8 bits give 256 entries and 24
    // bits none. The entries themselves stay zero.
    int colours = d.colours_used ? d.colours_used : (d.bits <= 8 ? 1 << d.bits : 0);
    // DIB rows are padded to 4 bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8 bytes. The
    // padding is filled by the same pattern as the pixels.
    int stride = (d.bits * d.width + 31) / 32 * 4;
    int rows = d.height < 0 ? -d.height : d.height;
    std::vector<unsigned char> block(40 + colours * 4 + stride * rows, 0);
    std::memcpy(block.data(), &h, sizeof h);
    unsigned char *pixels = block.data() + 40 + colours * 4;
    // The cast keeps the low 8 bits, so from row 26 on (10 x 26 = 260) the values wrap round to 4
    // and up.
    for (int r = 0; r < rows; ++r)
        for (int x = 0; x < stride; ++x)
            pixels[r * stride + x] = static_cast<unsigned char>(10 * r + x);
    return block;
}

// ---- resolution containers

inline std::vector<unsigned char> enumeration(const std::vector<double> &items, TW_UINT32 current = 0, TW_UINT32 dflt = 0)
{
    // The list starts where ItemList lies in the struct, not after its end. Header and items are
    // therefore copied separately, and memcpy spares the items any need for alignment.
    std::vector<unsigned char> block(offsetof(TW_ENUMERATION, ItemList) + 4 * items.size() + 4, 0);
    TW_ENUMERATION e{};
    e.ItemType = TWTY_FIX32;
    e.NumItems = static_cast<TW_UINT32>(items.size());
    e.CurrentIndex = current;
    e.DefaultIndex = dflt;
    std::memcpy(block.data(), &e, offsetof(TW_ENUMERATION, ItemList));
    for (size_t i = 0; i < items.size(); ++i) {
        TW_UINT32 item = item_of_fix32(double_to_fix32(items[i]));
        std::memcpy(block.data() + offsetof(TW_ENUMERATION, ItemList) + 4 * i, &item, 4);
    }
    return block;
}

inline std::vector<unsigned char> range(double lo, double hi, double step, double current)
{
    TW_RANGE r{};
    r.ItemType = TWTY_FIX32;
    r.MinValue = item_of_fix32(double_to_fix32(lo));
    r.MaxValue = item_of_fix32(double_to_fix32(hi));
    r.StepSize = item_of_fix32(double_to_fix32(step));
    r.DefaultValue = r.CurrentValue = item_of_fix32(double_to_fix32(current));
    std::vector<unsigned char> block(sizeof r);
    std::memcpy(block.data(), &r, sizeof r);
    return block;
}

// ---- the stand-in manager

struct fake_manager {
    // TWON_ENUMERATION answers with res_items; the range answer is built from res_min, res_max and
    // res_step. Both take their current value from res_current.
    TW_UINT16 res_con = TWON_RANGE;
    std::vector<double> res_items{75, 150, 300, 600};
    double res_min = 50, res_max = 1200, res_step = 1, res_current = 100;
    TW_UINT16 units = TWUN_INCHES;
    TW_UINT16 enable_rc = TWRC_SUCCESS;
    TW_UINT16 message = MSG_XFERREADY;
    bool accept_callback = true;
    bool give_entry_points = true;
    bool accept_brightness = true;
    std::vector<unsigned char> dib = make_dib({5, 3, 8});
    // Reported by DAT_IMAGEINFO on its own, not derived from dib: a test that changes the bitmap's
    // depth sets this too if the two are to agree.
    int info_bits = 8;

    // What the session did.
    std::vector<std::string> calls;
    std::vector<TW_IMAGELAYOUT> layouts_set;
    int status_calls = 0;
    int open_sources = 0;
    DSMENTRYPROC callback = nullptr;
    // Holds the message for the next DAT_EVENT when no callback was registered; MSG_NULL means
    // nothing is waiting.
    TW_UINT16 pending = MSG_NULL;
    TW_IDENTITY source_ids[2]{};

    // Delivers the message by one route only: straight into the registered callback, as coming
    // from the first source, or else into pending for the event loop to fetch.
    void post()
    {
        TW_UINT16 msg = message;
        if (callback)
            callback(&source_ids[0], nullptr, DG_CONTROL, DAT_NULL, msg, nullptr);
        else
            pending = msg;
    }
};

// Must point to the test's manager before fake_entry is called, which dereferences it unchecked.
inline fake_manager *fake = nullptr;

inline TW_HANDLE one_value(TW_UINT16 type, TW_UINT32 item)
{
    TW_HANDLE h = twain_global_alloc(sizeof(TW_ONEVALUE));
    TW_ONEVALUE *v = static_cast<TW_ONEVALUE *>(twain_global_lock(h));
    v->ItemType = type;
    v->Item = item;
    twain_global_unlock(h);
    return h;
}

// Uses the same allocator that DAT_ENTRYPOINT hands out, so the receiver can lock and free the
// block through either route.
inline TW_HANDLE copy_block(const std::vector<unsigned char> &bytes)
{
    TW_HANDLE h = twain_global_alloc(static_cast<TW_UINT32>(bytes.size()));
    std::memcpy(twain_global_lock(h), bytes.data(), bytes.size());
    twain_global_unlock(h);
    return h;
}

inline TW_UINT16 fake_entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                     TW_MEMREF data)
{
    fake_manager &f = *fake;
    // Answered ahead of the recording below, so status queries show up in status_calls but not in
    // calls.
    if (dat == DAT_STATUS) {
        ++f.status_calls;
        static_cast<TW_STATUS *>(data)->ConditionCode = TWCC_BUMMER;
        return TWRC_SUCCESS;
    }
    // Noted before the outcome is known, so refused requests are listed too, as decimal "dat/msg".
    f.calls.push_back(std::to_string(dat) + "/" + std::to_string(msg));
    if (dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            origin->Id = 1;
            // DF_DSM2 is how a source manager announces that it supplies its own memory functions
            // through DAT_ENTRYPOINT.
            if (f.give_entry_points)
                origin->SupportedGroups |= DF_DSM2;
        }
        return TWRC_SUCCESS;
    }
    if (dat == DAT_ENTRYPOINT) {
        TW_ENTRYPOINT *e = static_cast<TW_ENTRYPOINT *>(data);
        e->DSM_MemAllocate = twain_global_alloc;
        e->DSM_MemFree = twain_global_free;
        e->DSM_MemLock = twain_global_lock;
        e->DSM_MemUnlock = twain_global_unlock;
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IDENTITY) {
        TW_IDENTITY *id = static_cast<TW_IDENTITY *>(data);
        // The position outlives the call and the manager, so a walk has to start with
        // MSG_GETFIRST. That yields source 0, the next call source 1, and the one after
        // TWRC_ENDOFLIST.
        static int next = 0;
        switch (msg) {
        case MSG_GETFIRST:
            next = 0;
            // fall through
        case MSG_GETNEXT:
            if (next >= 2)
                return TWRC_ENDOFLIST;
            *id = f.source_ids[next++];
            return TWRC_SUCCESS;
        case MSG_OPENDS:
            ++f.open_sources;
            return TWRC_SUCCESS;
        case MSG_CLOSEDS:
            --f.open_sources;
            return TWRC_SUCCESS;
        default:
            return TWRC_SUCCESS;
        }
    }
    if (dat == DAT_CALLBACK) {
        // A refusal leaves callback as it was, normally null, so post() falls back to pending.
        if (!f.accept_callback)
            return TWRC_FAILURE;
        f.callback = reinterpret_cast<DSMENTRYPROC>(static_cast<TW_CALLBACK *>(data)->CallBackProc);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_CAPABILITY) {
        TW_CAPABILITY *cap = static_cast<TW_CAPABILITY *>(data);
        if (msg == MSG_SET) {
            // The value is copied out while the handle is locked; the container stays the caller's
            // to free.
            TW_ONEVALUE *v = static_cast<TW_ONEVALUE *>(twain_global_lock(cap->hContainer));
            TW_ONEVALUE value = *v;
            twain_global_unlock(cap->hContainer);
            if ((cap->Cap == ICAP_BRIGHTNESS || cap->Cap == ICAP_CONTRAST) && !f.accept_brightness)
                return TWRC_FAILURE;
            // Later resolution queries and DAT_IMAGEINFO report this value. It is not checked
            // against the offered list or range.
            if (cap->Cap == ICAP_XRESOLUTION)
                f.res_current = fix32_to_double(fix32_of_item(value.Item));
            return TWRC_SUCCESS;
        }
        if (cap->Cap == ICAP_UNITS) {
            cap->ConType = TWON_ONEVALUE;
            cap->hContainer = one_value(TWTY_UINT16, f.units);
            return TWRC_SUCCESS;
        }
        if (cap->Cap == ICAP_XRESOLUTION) {
            if (f.res_con == TWON_ENUMERATION) {
                // Stays at index 0 when res_current is not in the list: the initial 100 is
                // reported as 75, whereas 300 gives index 2.
                TW_UINT32 current = 0;
                for (size_t i = 0; i < f.res_items.size(); ++i)
                    if (f.res_items[i] == f.res_current)
                        current = static_cast<TW_UINT32>(i);
                cap->hContainer = copy_block(enumeration(f.res_items, current));
            } else {
                cap->hContainer = copy_block(range(f.res_min, f.res_max, f.res_step, f.res_current));
            }
            cap->ConType = f.res_con;
            return TWRC_SUCCESS;
        }
        if (cap->Cap == ICAP_BRIGHTNESS || cap->Cap == ICAP_CONTRAST) {
            cap->ConType = TWON_ONEVALUE;
            // Fixed replies, 250 for brightness and -500 for contrast, whatever was set before.
            cap->hContainer = one_value(TWTY_FIX32, item_of_fix32(double_to_fix32(cap->Cap == ICAP_BRIGHTNESS ? 250 : -500)));
            return TWRC_SUCCESS;
        }
        return TWRC_FAILURE;
    }
    if (dat == DAT_IMAGELAYOUT) {
        if (msg == MSG_SET)
            f.layouts_set.push_back(*static_cast<TW_IMAGELAYOUT *>(data));
        return TWRC_SUCCESS;
    }
    if (dat == DAT_USERINTERFACE) {
        // Posting waits for the GLib main loop to go idle, so the message arrives after
        // MSG_ENABLEDS has returned. The null check covers a manager withdrawn in the meantime,
        // and FALSE makes it run once. Other enable_rc values post nothing.
        if (msg == MSG_ENABLEDS && (f.enable_rc == TWRC_SUCCESS || f.enable_rc == TWRC_CHECKSTATUS))
            g_idle_add(
                [](gpointer) -> gboolean {
                    if (fake)
                        fake->post();
                    return FALSE;
                },
                nullptr);
        return msg == MSG_ENABLEDS ? f.enable_rc : TWRC_SUCCESS;
    }
    if (dat == DAT_EVENT) {
        TW_EVENT *ev = static_cast<TW_EVENT *>(data);
        // Clearing pending below hands each message out once; later events get MSG_NULL and
        // TWRC_NOTDSEVENT.
        ev->TWMessage = f.pending;
        if (f.pending == MSG_NULL)
            return TWRC_NOTDSEVENT;
        f.pending = MSG_NULL;
        return TWRC_DSEVENT;
    }
    if (dat == DAT_IMAGEINFO) {
        TW_IMAGEINFO *info = static_cast<TW_IMAGEINFO *>(data);
        info->BitsPerPixel = static_cast<TW_INT16>(f.info_bits);
        info->XResolution = double_to_fix32(f.res_current);
        return TWRC_SUCCESS;
    }
    if (dat == DAT_IMAGENATIVEXFER) {
        *static_cast<TW_HANDLE *>(data) = copy_block(f.dib);
        return TWRC_XFERDONE;
    }
    if (dat == DAT_PENDINGXFERS) {
        // No further images wait, so a session that loops over transfers stops after one.
        static_cast<TW_PENDINGXFERS *>(data)->Count = 0;
        return TWRC_SUCCESS;
    }
    (void)dest;
    (void)dg;
    return TWRC_FAILURE;
}

}  // namespace faketwain

#endif
