/*
 * Runs a TWAIN scanner session held in one shared record, whose state rises from nothing through
 * loaded, open, source open and enabled to transfer. twain_init opens the manager and lists the
 * sources, and twain_open_source opens one by its index. twain_acquire then sets resolution and
 * area, enables the source, waits for its ready message while GTK events run, copies the image
 * top-down and closes the source. twain_close_manager takes down what is left. Functions test the
 * state first, so calls made out of order mostly return without reaching the device.
 */
#include "twain_session.h"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "intl.h"
#include "sane_dsm.h"
#include "twain_memory.h"

twain_session_record twain_session;

namespace {

// The manager's entry point is linked into the program, so loading just returns its address and
// unloading has nothing to do.
DSMENTRYPROC load_platform_manager()
{
    return DSM_Entry;
}
void unload_platform_manager() {}
// A null parent makes twain_init fail, so the program has to set twain_main_window first.
void *no_main_window()
{
    return nullptr;
}

twain_session_record &ts = twain_session;

// A source's answers beyond which a transfer that makes no progress ends.
const int kMaxTransferCalls = 1000;

// ---- memory: the manager's functions when it gave them, else the platform's

TW_HANDLE mem_alloc(TW_UINT32 size)
{
    // The choice is made at each call, so a block must be freed while entry_points is as it was
    // when the block was allocated.
    if (ts.entry_points.DSM_MemAllocate)
        return ts.entry_points.DSM_MemAllocate(size);
    return twain_global_alloc(size);
}
void mem_free(TW_HANDLE h)
{
    if (ts.entry_points.DSM_MemFree)
        ts.entry_points.DSM_MemFree(h);
    else
        twain_global_free(h);
}
TW_MEMREF mem_lock(TW_HANDLE h)
{
    if (ts.entry_points.DSM_MemLock)
        return ts.entry_points.DSM_MemLock(h);
    return twain_global_lock(h);
}
void mem_unlock(TW_HANDLE h)
{
    if (ts.entry_points.DSM_MemUnlock)
        ts.entry_points.DSM_MemUnlock(h);
    else
        twain_global_unlock(h);
}

// ---- calls and the status rule

TW_UINT16 call(TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    if (!ts.entry)
        return TWRC_FAILURE;
    TW_UINT16 rc = ts.entry(&ts.application, dest, dg, dat, msg, data);
    // After a result other than success or end of list, the condition is read at once into
    // ts.status; this includes codes such as TWRC_XFERDONE that are no error. A status request is
    // left out, as it would ask about itself. The caller still gets the first call's result.
    if (rc != TWRC_SUCCESS && rc != TWRC_ENDOFLIST && !(dat == DAT_STATUS)) {
        std::memset(&ts.status, 0, sizeof ts.status);
        ts.entry(&ts.application, dest, DG_CONTROL, DAT_STATUS, MSG_GET, &ts.status);
    }
    return rc;
}

void empty_sources()
{
    for (TW_HANDLE h : ts.sources) {
        // The blocks have been locked since twain_init listed them, so each is unlocked before it
        // is freed.
        mem_unlock(h);
        mem_free(h);
    }
    ts.sources.clear();
    // selected points into one of the freed blocks and must go with them.
    ts.selected = nullptr;
}

// MSG_GET of a capability; the container handle (null on failure).
TW_HANDLE get_capability(TW_UINT16 cap, TW_UINT16 *con_type)
{
    TW_CAPABILITY c{};
    c.Cap = cap;
    // Lets the source pick the container type; the caller learns it through con_type and must read
    // the bytes accordingly.
    c.ConType = TWON_DONTCARE16;
    c.hContainer = nullptr;
    TW_UINT16 rc = call(ts.selected, DG_CONTROL, DAT_CAPABILITY, MSG_GET, &c);
    if (rc != TWRC_SUCCESS) {
        // A source may have made a container even though it reports a failure. On success the
        // caller unlocks and frees it.
        if (c.hContainer)
            mem_free(c.hContainer);
        return nullptr;
    }
    *con_type = c.ConType;
    return c.hContainer;
}

// A resolution rule applied to the source's ICAP_XRESOLUTION container.
template <typename Rule>
double with_resolution_container(Rule rule)
{
    // Capabilities can be asked only of an open source, so a lower state answers -1, the same as
    // an unreadable container.
    if (ts.state < TWAIN_STATE_SOURCE_OPEN)
        return -1;
    TW_UINT16 con_type = 0;
    TW_HANDLE h = get_capability(ICAP_XRESOLUTION, &con_type);
    if (!h)
        return -1;
    const void *bytes = mem_lock(h);
    // The rule runs between lock and unlock, as the bytes are valid only while the block is
    // locked.
    double v = bytes ? rule(con_type, bytes, twain_global_size(h)) : -1;
    mem_unlock(h);
    mem_free(h);
    return v;
}

TW_UINT32 read_u32(const unsigned char *p)
{
    TW_UINT32 v;
    // Copied bytewise because an item can follow a 16-bit field and so need not be aligned for a
    // 32-bit read.
    std::memcpy(&v, p, sizeof v);
    return v;
}

double fix32_at(const unsigned char *p)
{
    // The 32 bits hold a signed whole part and a fraction in 65536ths: 50 and 32768 make 50.5.
    return fix32_to_double(fix32_of_item(read_u32(p)));
}

// One main-loop iteration that may block; true when a quit was asked of
// the innermost main loop.
bool wait_iteration()
{
    // gtk_main_iteration_do also returns TRUE when no main loop is running, which would look like
    // a quit. The default context is then run directly instead.
    if (gtk_main_level() > 0)
        return gtk_main_iteration_do(TRUE);
    g_main_context_iteration(nullptr, TRUE);
    return false;
}

bool is_wait_end(TW_UINT16 msg)
{
    // Either an image is ready or the source's window was closed; both end the wait in
    // twain_acquire.
    return msg == MSG_XFERREADY || msg == MSG_CLOSEDSREQ || msg == MSG_CLOSEDSOK;
}

void transfer_images()
{
    ts.state = TWAIN_STATE_TRANSFER;
    unsigned char *kept = nullptr;  // the image of an earlier transfer of this acquisition
    for (int calls = 0; calls < kMaxTransferCalls; ++calls) {
        TW_IMAGEINFO info{};
        // Asked before each transfer, since depth and resolution may differ from image to image.
        if (call(ts.selected, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS)
            break;
        TW_HANDLE bitmap = nullptr;
        TW_UINT16 rc = call(ts.selected, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &bitmap);
        if (rc == TWRC_XFERDONE) {
            // twain_copy_dib sets ts.image only when it succeeds. Cleared here, it cannot still
            // point at the earlier image, which is freed below.
            ts.image = nullptr;
            ts.image_resolution = fix32_to_double(info.XResolution);
            twain_copy_dib(bitmap, info);
            // The source allocates the bitmap and leaves it to the program to free; twain_copy_dib
            // has made its own copy.
            mem_free(bitmap);
            delete[] kept;
            kept = ts.image;
            TW_PENDINGXFERS pending{};
            // Each finished transfer must be acknowledged with MSG_ENDXFER, which also tells how
            // many images wait. With a count other than 0 the loop fetches the next one, and the
            // last image replaces those before it.
            if (call(ts.selected, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) != TWRC_SUCCESS ||
                pending.Count == 0)
                break;
            continue;
        }
        if (bitmap)
            mem_free(bitmap);
        // A failed or cancelled transfer is acknowledged too, and images still waiting are dropped
        // with MSG_RESET. Any other result tries again, up to kMaxTransferCalls.
        if (rc == TWRC_FAILURE || rc == TWRC_CANCEL) {
            TW_PENDINGXFERS pending{};
            if (call(ts.selected, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending) == TWRC_SUCCESS &&
                pending.Count != 0)
                call(ts.selected, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
            break;
        }
    }
    ts.image = kept;
    // Back to enabled, the state from which twain_close_source disables and closes the source.
    ts.state = TWAIN_STATE_ENABLED;
}

}  // namespace

// These three hooks can be replaced. twain_init calls the first and the third, so they must be set
// before it.
DSMENTRYPROC (*twain_load_manager)() = load_platform_manager;
void (*twain_unload_manager)() = unload_platform_manager;
void *(*twain_main_window)() = no_main_window;

// ---- plain functions

double twain_container_nearest(TW_UINT16 con_type, const void *container, size_t size, double wanted)
{
    const unsigned char *p = static_cast<const unsigned char *>(container);
    // -1 stands for no usable answer here and in every refusal below.
    if (!p)
        return -1;
    if (con_type == TWON_ENUMERATION) {
        if (size < offsetof(TW_ENUMERATION, ItemList))
            return -1;
        TW_ENUMERATION e;
        // Only the header is copied, since a short container may hold fewer bytes than the whole
        // structure.
        std::memcpy(&e, p, offsetof(TW_ENUMERATION, ItemList));
        size_t room = (size - offsetof(TW_ENUMERATION, ItemList)) / sizeof(TW_UINT32);
        // A count larger than the block has room for is refused, so the loop cannot read past its
        // end.
        if (e.NumItems == 0 || e.NumItems > room)
            return -1;
        double best = -1, best_distance = 0;
        for (TW_UINT32 i = 0; i < e.NumItems; ++i) {
            double v = fix32_at(p + offsetof(TW_ENUMERATION, ItemList) + i * sizeof(TW_UINT32));
            double d = std::fabs(v - wanted);
            // The strict comparison keeps the earlier of two equally near values: from 25 and 75
            // with 50 wanted, 25 is chosen.
            if (i == 0 || d < best_distance)
                best = v, best_distance = d;
        }
        return best;
    }
    if (con_type == TWON_RANGE) {
        if (size < sizeof(TW_RANGE))
            return -1;
        TW_RANGE r;
        std::memcpy(&r, p, sizeof r);
        double lo = fix32_to_double(fix32_of_item(r.MinValue));
        double hi = fix32_to_double(fix32_of_item(r.MaxValue));
        double step = fix32_to_double(fix32_of_item(r.StepSize));
        // The small tolerance keeps rounding from rejecting a range whose two ends are equal.
        if (lo > hi + 1e-6)
            return -1;
        if (step <= 0)  // continuous
            return std::min(std::max(wanted, lo), hi);
        // The steps lo + k x step not above hi: the one nearest to wanted,
        // the lower of two equally near.
        double last = std::floor((hi + 1e-6 - lo) / step);
        // From 50 to 600 in steps of 100 with 210 wanted, last is 5 and k is 1. That leaves 150
        // and 250 to compare, and 250 is nearer. A wanted value below lo gives a negative k, which
        // is raised to 0.
        double k = std::floor((wanted - lo) / step);
        k = std::min(std::max(k, 0.0), last);
        double below = lo + k * step;
        double above = k + 1 <= last ? lo + (k + 1) * step : below;
        return std::fabs(above - wanted) < std::fabs(below - wanted) ? above : below;
    }
    if (con_type == TWON_ONEVALUE) {
        if (size < sizeof(TW_ONEVALUE))
            return -1;
        return fix32_at(p + offsetof(TW_ONEVALUE, Item));
    }
    // Other containers, such as an array, have no value to choose by this rule.
    return -1;
}

double twain_container_current(TW_UINT16 con_type, const void *container, size_t size)
{
    const unsigned char *p = static_cast<const unsigned char *>(container);
    if (!p)
        return -1;
    if (con_type == TWON_ENUMERATION) {
        if (size < offsetof(TW_ENUMERATION, ItemList))
            return -1;
        TW_ENUMERATION e;
        std::memcpy(&e, p, offsetof(TW_ENUMERATION, ItemList));
        size_t room = (size - offsetof(TW_ENUMERATION, ItemList)) / sizeof(TW_UINT32);
        if (e.NumItems == 0 || e.NumItems > room)
            return -1;
        // An index outside the list falls back to the default, and that is held to the last item.
        // With 3 items, current 7 and default 9, item 2 is read. NumItems is at least 1 here, so
        // the subtraction cannot wrap.
        TW_UINT32 index = e.CurrentIndex < e.NumItems ? e.CurrentIndex : e.DefaultIndex;
        index = std::min(index, e.NumItems - 1);
        return fix32_at(p + offsetof(TW_ENUMERATION, ItemList) + index * sizeof(TW_UINT32));
    }
    if (con_type == TWON_RANGE) {
        if (size < sizeof(TW_RANGE))
            return -1;
        TW_RANGE r;
        std::memcpy(&r, p, sizeof r);
        double lo = fix32_to_double(fix32_of_item(r.MinValue));
        double hi = fix32_to_double(fix32_of_item(r.MaxValue));
        double v = fix32_to_double(fix32_of_item(r.CurrentValue));
        // The upper limit is at least lo, so a range with its ends reversed gives lo.
        return std::min(std::max(v, lo), std::max(lo, hi));
    }
    if (con_type == TWON_ONEVALUE) {
        if (size < sizeof(TW_ONEVALUE))
            return -1;
        return fix32_at(p + offsetof(TW_ONEVALUE, Item));
    }
    return -1;
}

unsigned char *twain_dib_rows(const void *block, size_t size, int *stride, int *rows)
{
    // Copies an uncompressed bitmap into a new[] array with the top row first; the caller owns it.
    // *rows is written as soon as the height is known, *stride only on success.
    const unsigned char *p = static_cast<const unsigned char *>(block);
    if (!p || size < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // The magnitude of this one height, 2147483648, does not fit in the int that *rows takes.
    if (h.biHeight == INT32_MIN)
        return nullptr;
    // A negative height marks a bitmap stored top-down. It is negated in 64 bits.
    int64_t height = h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight;
    *rows = static_cast<int>(height);
    int bits = h.biBitCount;
    if (h.biCompression != 0 || !((bits >= 1 && bits < 15) || bits == 24))
        return nullptr;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || height <= 0)
        return nullptr;
    // No stated colour count means a full palette. For 8 bits that is 256 entries of 4 bytes, so
    // with a 40-byte header the pixels start at 1064.
    uint64_t colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? (1u << bits) : 0);
    uint64_t offset = h.biSize + colours * 4;
    // Bitmap rows are padded to 4 bytes: 413 pixels of 8 bits give (3304 + 31) / 32 * 4 = 416. The
    // padding stays in the copy and counts in the stride.
    uint64_t row_bytes = (static_cast<uint64_t>(bits) * h.biWidth + 31) / 32 * 4;
    // The order matters: row_bytes is limited first so that the product fits in 64 bits, and
    // offset is compared first so that the subtraction cannot wrap.
    if (row_bytes > INT32_MAX || offset > size || row_bytes * height > size - offset)
        return nullptr;
    // The nothrow form turns a lack of memory into a null result, handled like an unreadable
    // bitmap.
    unsigned char *out = new (std::nothrow) unsigned char[row_bytes * height];
    if (!out)
        return nullptr;
    const unsigned char *pixels = p + offset;
    for (int64_t y = 0; y < height; ++y) {
        // A bottom-up bitmap of 3 rows is read in the order 2, 1, 0.
        int64_t from = h.biHeight > 0 ? height - 1 - y : y;
        std::memcpy(out + y * row_bytes, pixels + from * row_bytes, row_bytes);
    }
    *stride = static_cast<int>(row_bytes);
    return out;
}

// ---- the session

TW_IDENTITY *twain_source_at(const char *index_text)
{
    if (!index_text || ts.sources.empty())
        return nullptr;
    // atoi stops at the first character that is no digit, so the combo entry "2: vendor model"
    // gives 2. Text without a leading number gives 0, the first source.
    int index = std::atoi(index_text);
    size_t count = ts.sources.size();
    size_t i;
    if (index < 0)
        i = static_cast<unsigned int>(index) % count;
    else if (static_cast<size_t>(index) >= count)
        return nullptr;
    else
        i = static_cast<size_t>(index);
    // Each listed block stays locked, so its lock gives the same bytes.
    TW_IDENTITY *id = static_cast<TW_IDENTITY *>(mem_lock(ts.sources[i]));
    // Balances just the lock above. The pointer stays good until empty_sources frees the list.
    mem_unlock(ts.sources[i]);
    return id;
}

bool twain_init(bool show_source_interface)
{
    // Set before the early return, so a change of this setting reaches a session that is already
    // running.
    ts.show_source_interface = show_source_interface;
    // With a source open or in use the list must not be rebuilt, because selected points into it.
    // A manager that is merely open goes through the steps below again and gets a fresh list.
    if (ts.state > TWAIN_STATE_OPEN)
        return true;
    // An entry point found earlier is kept, so a retry after a failed opening does not load the
    // manager again.
    if (!ts.library_loaded || !ts.entry) {
        ts.entry = twain_load_manager ? twain_load_manager() : nullptr;
        if (!ts.entry) {
            if (twain_unload_manager)
                twain_unload_manager();
            ts.library_loaded = false;
            return false;
        }
        ts.library_loaded = true;
        ts.state = TWAIN_STATE_LOADED;
    }
    std::memset(&ts.application, 0, sizeof ts.application);
    ts.application.Version.MajorNum = 0;
    ts.application.Version.MinorNum = 1;
    ts.application.Version.Language = TWLG_USA;
    ts.application.Version.Country = TWCY_USA;
    std::strcpy(ts.application.Version.Info, "3.5");
    ts.application.ProtocolMajor = 2;
    ts.application.ProtocolMinor = 3;
    // DF_APP2 announces a TWAIN 2 application. A manager of that generation answers by adding
    // DF_DSM2 to this same field, which is tested after the opening.
    ts.application.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_APP2;
    std::strcpy(ts.application.Manufacturer, "QUENDAL");
    std::strcpy(ts.application.ProductFamily, "quendal");
    std::strcpy(ts.application.ProductName, "Korvel");
    // The list's blocks were made with the memory functions in use: free
    // them before the manager's functions may change.
    empty_sources();
    std::memset(&ts.entry_points, 0, sizeof ts.entry_points);
    // Kept in the session because the manager takes its address both here and in
    // twain_close_manager.
    ts.parent = twain_main_window ? twain_main_window() : nullptr;
    if (!ts.parent)
        return false;
    TW_UINT16 rc = call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &ts.parent);
    if (rc != TWRC_SUCCESS)
        return false;
    if (ts.application.SupportedGroups & DF_DSM2) {
        TW_ENTRYPOINT e{};
        e.Size = sizeof(TW_ENTRYPOINT);
        // The memory functions are taken only as a complete set, so that no block is allocated by
        // one family and freed by the other.
        if (call(nullptr, DG_CONTROL, DAT_ENTRYPOINT, MSG_GET, &e) == TWRC_SUCCESS && e.DSM_MemAllocate &&
            e.DSM_MemFree && e.DSM_MemLock && e.DSM_MemUnlock)
            ts.entry_points = e;
    }
    ts.state = TWAIN_STATE_OPEN;
    TW_IDENTITY id{};
    // The first request starts the listing and the later ones continue it until one does not
    // succeed. An empty list is no failure: the manager is open all the same.
    for (TW_UINT16 msg = MSG_GETFIRST;; msg = MSG_GETNEXT) {
        std::memset(&id, 0, sizeof id);
        if (call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &id) != TWRC_SUCCESS)
            break;
        TW_HANDLE h = mem_alloc(sizeof(TW_IDENTITY));
        if (!h)
            break;
        // The lock is left in place on purpose. selected and the results of twain_source_at point
        // into these blocks for as long as the list lives.
        TW_IDENTITY *copy = static_cast<TW_IDENTITY *>(mem_lock(h));
        std::memcpy(copy, &id, sizeof id);
        ts.sources.push_back(h);
    }
    return true;
}

bool twain_open_source(const char *index_text)
{
    // True here does not prove that a source is open: in a lower state nothing was opened either,
    // so callers check the state as well. With a source already open, index_text is not looked at;
    // to change sources, call twain_release_source first.
    if (ts.state != TWAIN_STATE_OPEN)
        return true;
    TW_IDENTITY *id = twain_source_at(index_text);
    if (!id)
        return false;
    ts.selected = id;
    if (call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_USERSELECT, id) != TWRC_SUCCESS)
        return false;
    if (call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, id) != TWRC_SUCCESS) {
        ts.selected = nullptr;
        return false;
    }
    TW_CALLBACK cb{};
    cb.CallBackProc = reinterpret_cast<TW_MEMREF>(&twain_callback);
    cb.RefCon = 0;
    cb.Message = 0;
    // A refusal is no error: twain_acquire then takes the messages from its event calls instead.
    ts.callback_registered = call(ts.selected, DG_CONTROL, DAT_CALLBACK, MSG_REGISTER_CALLBACK, &cb) == TWRC_SUCCESS;
    ts.state = TWAIN_STATE_SOURCE_OPEN;
    // transfer_images relies on native transfer. If the source refuses it the result is false,
    // although the source stays open.
    return twain_set_one_value(ICAP_XFERMECH, TWSX_NATIVE);
}

void twain_close_source()
{
    // A source that is open but not enabled is left alone here; twain_release_source closes that
    // one.
    if (ts.state < TWAIN_STATE_ENABLED)
        return;
    if (call(ts.selected, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ts.user_interface) != TWRC_SUCCESS)
        return;
    // The state drops one step after each call that succeeds, so a refusal leaves it at the level
    // really reached.
    ts.state = TWAIN_STATE_SOURCE_OPEN;
    if (call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, ts.selected) != TWRC_SUCCESS)
        return;
    ts.state = TWAIN_STATE_OPEN;
    ts.selected = nullptr;
    ts.callback_registered = false;
}

bool twain_get_fix32(TW_UINT16 cap, double *value)
{
    // On any failure *value keeps what it held.
    if (ts.state < TWAIN_STATE_SOURCE_OPEN)
        return false;
    TW_UINT16 con_type = 0;
    TW_HANDLE h = get_capability(cap, &con_type);
    if (!h)
        return false;
    const unsigned char *bytes = static_cast<const unsigned char *>(mem_lock(h));
    // The 32 bits after the container's item type, whatever the container.
    bool ok = bytes && twain_global_size(h) >= sizeof(TW_ONEVALUE);
    if (ok)
        *value = fix32_at(bytes + sizeof(TW_UINT16));
    mem_unlock(h);
    mem_free(h);
    return ok;
}

namespace {

bool set_one(TW_UINT16 cap, TW_UINT16 type, TW_UINT32 item)
{
    if (ts.state < TWAIN_STATE_SOURCE_OPEN)
        return false;
    TW_HANDLE h = mem_alloc(sizeof(TW_ONEVALUE));
    if (!h)
        return false;
    TW_ONEVALUE *v = static_cast<TW_ONEVALUE *>(mem_lock(h));
    v->ItemType = type;
    v->Item = item;
    // Unlocked before the source is given the handle, which it locks for itself. The container
    // remains this function's to free, whatever the answer.
    mem_unlock(h);
    TW_CAPABILITY c{};
    c.Cap = cap;
    c.ConType = TWON_ONEVALUE;
    c.hContainer = h;
    bool ok = call(ts.selected, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &c) == TWRC_SUCCESS;
    mem_free(h);
    return ok;
}

}  // namespace

bool twain_set_fix32(TW_UINT16 cap, double value)
{
    // The fixed-point number travels as the raw 32 bits of the item.
    return set_one(cap, TWTY_FIX32, item_of_fix32(double_to_fix32(value)));
}

bool twain_set_one_value(TW_UINT16 cap, TW_UINT32 value)
{
    return set_one(cap, TWTY_UINT16, value);
}

bool twain_setup_source(const char *index_text, double brightness, double contrast)
{
    if (ts.state <= TWAIN_STATE_NOTHING || !twain_open_source(index_text))
        return false;
    // A refusal is ignored, because twain_acquire reads the unit back and converts to it.
    twain_set_one_value(ICAP_UNITS, TWUN_INCHES);
    // Stops at the first setting refused. The pixel type comes first because the bit depths a
    // source offers depend on it. Brightness and contrast arrive as -1 .. 1 and go out as -1000 ..
    // 1000.
    return twain_set_one_value(ICAP_PIXELTYPE, TWPT_GRAY) && twain_set_one_value(ICAP_BITDEPTH, 8) &&
           twain_set_fix32(ICAP_BRIGHTNESS, brightness * 1000) && twain_set_fix32(ICAP_CONTRAST, contrast * 1000);
}

const char *twain_source_info(const char *index_text)
{
    // One static buffer serves all calls, so a result holds until the next call. It is not null
    // even for an unknown source, which gets a message instead.
    static char text[3 * sizeof(TW_STR32) + 8];
    TW_IDENTITY *id = twain_source_at(index_text);
    if (!id) {
        std::snprintf(text, sizeof text, "%s", _("Scanner Info not found!"));
        return text;
    }
    std::snprintf(text, sizeof text, "%.33s %.33s %.33s", id->ProductName, id->ProductFamily, id->Manufacturer);
    return text;
}

double twain_nearest_resolution(double wanted)
{
    return with_resolution_container([wanted](TW_UINT16 con_type, const void *bytes, size_t size) {
        return twain_container_nearest(con_type, bytes, size, wanted);
    });
}

double twain_current_resolution()
{
    return with_resolution_container(
        [](TW_UINT16 con_type, const void *bytes, size_t size) { return twain_container_current(con_type, bytes, size); });
}

void twain_copy_dib(TW_HANDLE bitmap, const TW_IMAGEINFO &info)
{
    // Recorded even if the copy fails, so the caller can still report the depth.
    ts.bits_per_pixel = info.BitsPerPixel;
    const void *bytes = bitmap ? mem_lock(bitmap) : nullptr;
    // Starts from the old row count, which stays when the bitmap's header cannot be read.
    int stride = 0, rows = ts.rows;
    unsigned char *image = twain_dib_rows(bytes, twain_global_size(bitmap), &stride, &rows);
    if (bitmap)
        mem_unlock(bitmap);
    ts.rows = rows;
    if (image) {
        // The stride changes together with the image. transfer_images takes over the array from
        // ts.image.
        ts.bytes_per_row = stride;
        ts.image = image;
    }
}

unsigned char *twain_acquire(const char *index_text, bool preview, int *bytes_per_row, int *rows, int *bits,
                             twain_image_callback callback, int left, int top, int right, int bottom, bool auto_size)
{
    // The state is tested as well, since twain_open_source also returns true when no manager is
    // open.
    if (!twain_open_source(index_text) || ts.state < TWAIN_STATE_SOURCE_OPEN)
        return nullptr;
    double r = std::max(0.0, twain_nearest_resolution(preview ? 50 : 200));
    if (twain_set_fix32(ICAP_XRESOLUTION, r))
        twain_set_fix32(ICAP_YRESOLUTION, r);
    // Read back because the source may have settled on another resolution than the one asked for.
    double g = twain_current_resolution();
    // A preview with automatic size leaves the source's layout alone. A preview of a given area
    // records the resolution its coordinates are measured in, for the scan that follows.
    if (!preview || !auto_size) {
        if (preview)
            ts.preview_resolution = g;
        // Inches per preview pixel. At 50 dpi this is 0.02, so pixel 100 lies at 2 inches; the
        // unit factors below make that 5.08 cm, 50.8 mm, or pixel 400 at a current resolution of
        // 200.
        double s = ts.preview_resolution > 0 ? 1.0 / ts.preview_resolution : 0;
        TW_UINT16 con_type = 0;
        TW_HANDLE h = get_capability(ICAP_UNITS, &con_type);
        if (h) {
            const unsigned char *bytes = static_cast<const unsigned char *>(mem_lock(h));
            size_t size = twain_global_size(h);
            // A unit that cannot be read stays -1 and is treated as inches, with no factor
            // applied.
            int unit = -1;
            if (bytes && con_type == TWON_ONEVALUE && size >= sizeof(TW_ONEVALUE)) {
                unit = static_cast<TW_UINT16>(read_u32(bytes + offsetof(TW_ONEVALUE, Item)) & 0xFFFF);
            } else if (bytes && con_type == TWON_ENUMERATION && size >= offsetof(TW_ENUMERATION, ItemList)) {
                TW_ENUMERATION e;
                std::memcpy(&e, bytes, offsetof(TW_ENUMERATION, ItemList));
                // Units are 16-bit items, 2 bytes apart, unlike the 4-byte items of the resolution
                // list.
                size_t at = offsetof(TW_ENUMERATION, ItemList) + static_cast<size_t>(e.CurrentIndex) * 2;
                if (e.CurrentIndex < e.NumItems && at + 2 <= size) {
                    TW_UINT16 u;
                    std::memcpy(&u, bytes + at, 2);
                    unit = u;
                }
            }
            mem_unlock(h);
            mem_free(h);
            if (unit == TWUN_CENTIMETERS)
                s *= 2.54;
            else if (unit == TWUN_PIXELS)
                s *= g;
            else if (unit == TWUN_MILLIMETERS)
                s *= 25.4;
        }
        TW_IMAGELAYOUT layout{};
        // Read first so that the fields not set below keep the source's own values.
        call(ts.selected, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
        layout.Frame.Left = double_to_fix32(left * s);
        layout.Frame.Top = double_to_fix32(top * s);
        layout.Frame.Right = double_to_fix32(right * s);
        layout.Frame.Bottom = double_to_fix32(bottom * s);
        layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 0;
        call(ts.selected, DG_IMAGE, DAT_IMAGELAYOUT, MSG_SET, &layout);
        call(ts.selected, DG_IMAGE, DAT_IMAGELAYOUT, MSG_GET, &layout);
    }
    // Cleared before enabling, because the source may already call twain_callback during that
    // call; clearing it later could lose the message and leave the loop waiting.
    ts.last_message = MSG_NULL;
    if (ts.state == TWAIN_STATE_SOURCE_OPEN) {
        ts.user_interface.ShowUI = ts.show_source_interface;
        ts.user_interface.ModalUI = 1;
        ts.user_interface.hParent = ts.parent;
        // Raised before the call for messages that arrive during it, and lowered again if the
        // source refuses.
        ts.state = TWAIN_STATE_ENABLED;
        TW_UINT16 rc = call(ts.selected, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ts.user_interface);
        // TWRC_CHECKSTATUS also means enabled, just not with the window setting that was asked
        // for.
        if (rc != TWRC_SUCCESS && rc != TWRC_CHECKSTATUS) {
            ts.state = TWAIN_STATE_SOURCE_OPEN;
            return nullptr;
        }
    }
    ts.image = nullptr;
    ts.image_resolution = 0;
    // Wait for the source, the GTK main loop running meanwhile.
    for (;;) {
        TW_EVENT event{};
        event.pEvent = nullptr;
        event.TWMessage = MSG_NULL;
        TW_UINT16 rc = call(ts.selected, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        // Used only when no callback is registered; otherwise twain_callback sets last_message.
        if (!ts.callback_registered && rc == TWRC_DSEVENT && is_wait_end(event.TWMessage))
            ts.last_message = event.TWMessage;
        // A handler run by the main loop may have closed the source meanwhile, and then no message
        // would come any more.
        if (ts.last_message != MSG_NULL || !ts.selected)
            break;
        // Blocks until something happens, so the loop does not spin. A quit of the main loop ends
        // the wait without an image.
        if (wait_iteration())
            break;
    }
    // After any other ending ts.image is still null, which is what the caller gets.
    if (ts.last_message == MSG_XFERREADY)
        transfer_images();
    // Closed before the callback below, which may run further GTK events.
    twain_close_source();
    unsigned char *image = ts.image;
    // The array now belongs to the caller alone.
    ts.image = nullptr;
    // Written even without an image, with the values the session last held. The early returns
    // above leave them untouched.
    if (bytes_per_row)
        *bytes_per_row = ts.bytes_per_row;
    if (rows)
        *rows = ts.rows;
    if (bits)
        *bits = ts.bits_per_pixel;
    if (callback)
        callback(image, ts.bytes_per_row, ts.rows, ts.bits_per_pixel, ts.rows);
    // Does nothing if the first close got through; if the source refused to be disabled then, this
    // tries once more.
    twain_close_source();
    return image;
}

TW_UINT16 twain_callback(TW_IDENTITY *origin, TW_IDENTITY *, TW_UINT32, TW_UINT16, TW_UINT16 msg, TW_MEMREF)
{
    // Compared by Id, since the manager may pass its own copy of the identity and not the listed
    // block.
    if (!origin || !ts.selected || origin->Id != ts.selected->Id)
        return TWRC_FAILURE;
    if (msg == MSG_NULL || is_wait_end(msg)) {
        // Only notes the message. The transfer itself runs from the loop in twain_acquire, after
        // this call has returned.
        ts.last_message = msg;
        return TWRC_SUCCESS;
    }
    return TWRC_FAILURE;
}

void twain_release_source()
{
    // For a source that is open but not enabled; selected is kept if the manager refuses to close
    // it.
    if (ts.state == TWAIN_STATE_SOURCE_OPEN && ts.selected &&
        call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, ts.selected) == TWRC_SUCCESS) {
        ts.state = TWAIN_STATE_OPEN;
        ts.selected = nullptr;
        ts.callback_registered = false;
    }
}

bool twain_close_manager()
{
    if (ts.state >= TWAIN_STATE_OPEN) {
        twain_close_source();
        // A source opened but not enabled (after a setup) is closed with the manager.
        twain_release_source();
        // The list's blocks were made with the manager's memory functions:
        // they go while those are still there, whether it closes or not.
        empty_sources();
        // On a refusal the state stays open and the entry point is kept, so closing can be tried
        // again, though the source list is already gone.
        if (call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &ts.parent) != TWRC_SUCCESS)
            return false;
        ts.state = TWAIN_STATE_LOADED;
    }
    if (ts.state == TWAIN_STATE_LOADED) {
        if (twain_unload_manager)
            twain_unload_manager();
        ts.library_loaded = false;
        ts.state = TWAIN_STATE_NOTHING;
    }
    empty_sources();
    // Cleared after the list, whose blocks are freed through these functions.
    std::memset(&ts.entry_points, 0, sizeof ts.entry_points);
    ts.entry = nullptr;
    ts.selected = nullptr;
    ts.callback_registered = false;
    return true;
}

void twain_reset_transfers()
{
    // Without a selected source there is nobody to send the request to.
    if (ts.state <= TWAIN_STATE_NOTHING || !ts.selected)
        return;
    TW_PENDINGXFERS pending{};
    // Asks the source to drop the images still waiting. The state is left to the acquisition that
    // is running.
    call(ts.selected, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
}
