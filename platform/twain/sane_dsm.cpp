/*
 * Presents SANE scanners to an application through the TWAIN calls, acting as both source manager
 * and source behind one entry point, DSM_Entry. A call without a destination goes to manager_call,
 * which lists, opens and closes devices; any other goes to source_call for that open source.
 * Enabling a source starts a scan, read by a main-loop watch or a reader thread, and both ways end
 * in finish_job, which keeps a grey image and tells the application. The application then fetches
 * it through native_transfer. The manager and source records belong to the main thread, while the
 * reader thread touches just its scan_job.
 */
#include "sane_dsm.h"

#include <glib.h>
#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "twain_memory.h"

namespace {

const double kMmPerInch = 25.4;

// ---- SANE options

int find_option(SANE_Handle h, const char *name, const SANE_Option_Descriptor **out)
{
    // Option 0 holds the number of options, itself included, so the search runs from 1 to count -
    // 1 and a found index is at least 1. An inactive option gives -1 just like a missing one, so
    // callers treat both as unsupported. The descriptor handed out belongs to SANE and must not be
    // freed here.
    SANE_Int count = 0;
    if (sane_control_option(h, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
        return -1;
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(h, i);
        if (d && d->name && std::strcmp(d->name, name) == 0) {
            if (!SANE_OPTION_IS_ACTIVE(d->cap))
                return -1;
            if (out)
                *out = d;
            return i;
        }
    }
    return -1;
}

// Accepts single words only. get_number and set_number pass the address of one SANE_Word, so an
// option holding an array of words would overrun it.
bool is_number(const SANE_Option_Descriptor *d)
{
    return (d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED) && d->size == sizeof(SANE_Word);
}

double word_value(const SANE_Option_Descriptor *d, SANE_Word w)
{
    return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
}

// Turns a double into the option's own representation: fixed-point options keep the fraction,
// integer options round to the nearest, so 299.6 becomes 300. word_value is the way back.
SANE_Word value_word(const SANE_Option_Descriptor *d, double v)
{
    return d->type == SANE_TYPE_FIXED ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
}

// Reads a numeric option as a double. On failure neither value nor desc is written, so a caller's
// initial value survives. Callers that need the range or unit take the descriptor through desc,
// which saves a second search.
bool get_number(SANE_Handle h, const char *name, double &value, const SANE_Option_Descriptor **desc = nullptr)
{
    const SANE_Option_Descriptor *d = nullptr;
    int i = find_option(h, name, &d);
    if (i < 0 || !is_number(d))
        return false;
    SANE_Word w = 0;
    if (sane_control_option(h, i, SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
        return false;
    value = word_value(d, w);
    if (desc)
        *desc = d;
    return true;
}

// Writes a numeric option after clamping it to the option's range: with a range of 75 to 600, a
// request for 1200 sets 600 and still returns true. Options with a word list or no constraint get
// the value as it is and the device decides. info may report that the device rounded the value,
// and that too counts as success.
bool set_number(SANE_Handle h, const char *name, double value)
{
    const SANE_Option_Descriptor *d = nullptr;
    int i = find_option(h, name, &d);
    if (i < 0 || !is_number(d) || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
        double lo = word_value(d, d->constraint.range->min), hi = word_value(d, d->constraint.range->max);
        value = std::min(std::max(value, lo), hi);
    }
    SANE_Word w = value_word(d, value);
    SANE_Int info = 0;
    return sane_control_option(h, i, SANE_ACTION_SET_VALUE, &w, &info) == SANE_STATUS_GOOD;
}

bool set_string(SANE_Handle h, const char *name, const char *value)
{
    const SANE_Option_Descriptor *d = nullptr;
    int i = find_option(h, name, &d);
    if (i < 0 || d->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(d->cap))
        return false;
    // With a list constraint an unlisted value is refused here, before the device is asked. The
    // list ends with a null pointer.
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        bool listed = false;
        for (const SANE_String_Const *s = d->constraint.string_list; *s; ++s)
            listed = listed || std::strcmp(*s, value) == 0;
        if (!listed)
            return false;
    }
    // SANE takes the string in a buffer of the option's declared size, and the device may write to
    // it, so it is a zeroed copy at least d->size long, or longer if the value and its terminator
    // need it.
    std::vector<char> buffer(std::max<size_t>(d->size, std::strlen(value) + 1), 0);
    std::memcpy(buffer.data(), value, std::strlen(value));
    return sane_control_option(h, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) == SANE_STATUS_GOOD;
}

// The range of a numeric option; false without a range constraint.
bool option_range(const SANE_Option_Descriptor *d, double &lo, double &hi, double &step)
{
    // On false the three outputs stay untouched, and to_option and from_option rely on that for
    // their default range.
    if (d->constraint_type != SANE_CONSTRAINT_RANGE)
        return false;
    lo = word_value(d, d->constraint.range->min);
    hi = word_value(d, d->constraint.range->max);
    step = word_value(d, d->constraint.range->quant);
    return true;
}

// ---- scans

// One scan of a source: its raw frames read until the end, then turned
// into 8-bit grey rows.  The reader thread and the main thread share it.
struct scan_job {
    SANE_Handle handle = nullptr;
    // Held by the reader thread while it changes the buffers, params and the result. The main
    // thread reads the result after joining the thread, so it needs no lock there.
    std::mutex lock;
    std::vector<unsigned char> grey;  // the result, width x rows, top-down
    int width = 0, rows = 0;
    // raw takes grey and interleaved colour frames, while red, green and blue each take one plane
    // of a scan that sends its colours as separate frames.
    std::vector<unsigned char> red, green, blue, raw;  // frames read so far
    SANE_Parameters params{};
    SANE_Status status = SANE_STATUS_GOOD;  // the end of the reading
    bool done = false;                      // the reading ended
    // Set by the main thread and polled by the reader between two reads, hence atomic.
    std::atomic<bool> cancelled{false};
    std::atomic<bool> detached{false};      // its source no longer waits for it
    std::thread reader;
    // The GLib watch of a scan read in the main loop, 0 when there is none. It must be 0 once the
    // watch is gone, or stop_job would remove a source that no longer exists.
    guint watch = 0;
    GIOChannel *channel = nullptr;
};

// The frame format's samples turned into 8-bit grey pixels of one row.
void convert_rows(scan_job &job)
{
    // These are the parameters of the last frame read, so with separate colour planes its line
    // length and width serve for the planes before it as well.
    const SANE_Parameters &p = job.params;
    int bpl = p.bytes_per_line;
    int width = p.pixels_per_line;
    // The buffer that decides the row count: raw for grey and interleaved colour, otherwise the
    // first plane that is not empty.
    const std::vector<unsigned char> &base = p.format == SANE_FRAME_RGB || p.format == SANE_FRAME_GRAY
                                                 ? job.raw
                                                 : (!job.red.empty() ? job.red : !job.green.empty() ? job.green : job.blue);
    // Guards the division below. finish_job turns this status into an error message to the
    // application.
    if (bpl <= 0 || width <= 0) {
        job.status = SANE_STATUS_IO_ERROR;
        return;
    }
    // Rows are counted from the bytes that arrived, not from the announced line count, which SANE
    // allows to be unknown (-1). An incomplete last line is dropped: 85400 bytes at 850 per line
    // give 100 rows.
    int rows = static_cast<int>(base.size() / bpl);
    job.width = width;
    job.rows = rows;
    job.grey.assign(static_cast<size_t>(width) * rows, 255);
    // Reads one sample and scales it to 0..255. index counts samples within the line, not bytes.
    auto sample = [&](const std::vector<unsigned char> &v, size_t row, int index, int depth) -> int {
        const unsigned char *line = v.data() + row * bpl;
        if (depth == 8)
            return line[index];
        if (depth == 16) {
            // SANE delivers 16-bit samples in the machine's byte order, so a plain copy gives the
            // value and its high byte is the 8-bit sample: 0xABCD becomes 0xAB. memcpy avoids a
            // misaligned read.
            uint16_t s;
            std::memcpy(&s, line + 2 * index, 2);
            return s >> 8;
        }
        // The leftmost pixel is the highest bit: index 10 is in byte 1 under mask 0x20.
        return (line[index / 8] & (0x80 >> (index % 8))) ? 0 : 255;  // line art: 1 is black
    };
    int depth = p.depth;
    for (int y = 0; y < rows; ++y) {
        unsigned char *out = job.grey.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (p.format == SANE_FRAME_GRAY) {
                out[x] = static_cast<unsigned char>(sample(job.raw, y, x, depth));
                continue;
            }
            if (p.format == SANE_FRAME_RGB) {
                if (depth == 1) {
                    r = sample(job.raw, y, 3 * x, 1);
                    g = sample(job.raw, y, 3 * x + 1, 1);
                    b = sample(job.raw, y, 3 * x + 2, 1);
                    r = 255 - r, g = 255 - g, b = 255 - b;  // colour bits: 1 is full intensity
                } else {
                    r = sample(job.raw, y, 3 * x, depth);
                    g = sample(job.raw, y, 3 * x + 1, depth);
                    b = sample(job.raw, y, 3 * x + 2, depth);
                }
            } else {
                // A plane may be shorter than the one that set the row count. A row it does not
                // fully hold counts as 0 for that colour instead of being read past the end.
                auto part = [&](const std::vector<unsigned char> &v) {
                    if (v.size() < static_cast<size_t>(y + 1) * bpl)
                        return 0;
                    int s = sample(v, y, x, depth);
                    // sample reads a set bit as black, but in a colour plane a set bit means full
                    // intensity, so the result is inverted.
                    return depth == 1 ? 255 - s : s;
                };
                r = part(job.red), g = part(job.green), b = part(job.blue);
            }
            // Integer luminance with weights that add up to 1000, plus 500 to round. White gives
            // (255000 + 500) / 1000 = 255, so the result cannot leave the byte range; pure red
            // gives 76745 / 1000 = 76.
            out[x] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
        }
    }
}

// Picks the buffer from the current frame's format, so params must already describe the new frame
// when its first bytes are stored.
std::vector<unsigned char> &frame_buffer(scan_job &job)
{
    switch (job.params.format) {
    case SANE_FRAME_RED:
        return job.red;
    case SANE_FRAME_GREEN:
        return job.green;
    case SANE_FRAME_BLUE:
        return job.blue;
    default:
        return job.raw;
    }
}

// Reads every frame with blocking calls (the reader thread).
void read_all_frames(scan_job *job)
{
    // The outer loop runs once per frame, the inner one once per chunk. The lock is not held
    // during sane_read, which may block for a long time.
    std::vector<unsigned char> chunk(64 * 1024);
    for (;;) {
        SANE_Status s = SANE_STATUS_GOOD;
        while (!job->cancelled) {
            SANE_Int len = 0;
            s = sane_read(job->handle, chunk.data(), static_cast<SANE_Int>(chunk.size()), &len);
            if (s != SANE_STATUS_GOOD)
                break;
            std::lock_guard<std::mutex> g(job->lock);
            frame_buffer(*job).insert(frame_buffer(*job).end(), chunk.data(), chunk.data() + len);
        }
        // A cancel wins over whatever sane_read returned, so a stopped scan is not converted even
        // if its data had just come to an end.
        if (job->cancelled)
            s = SANE_STATUS_CANCELLED;
        // The end of a frame ends the scan only if it was the last one; any other status ends it
        // at once. convert_rows runs here, on the reader thread, which keeps the main loop free,
        // and it may still replace a good status with an error.
        if (s != SANE_STATUS_EOF || job->params.last_frame) {
            std::lock_guard<std::mutex> g(job->lock);
            job->status = s == SANE_STATUS_EOF ? SANE_STATUS_GOOD : s;
            if (job->status == SANE_STATUS_GOOD)
                convert_rows(*job);
            job->done = true;
            return;
        }
        // SANE wants a new sane_start for each further frame of the same image, and the parameters
        // are valid only after it.
        s = sane_start(job->handle);
        SANE_Parameters p{};
        if (s == SANE_STATUS_GOOD)
            s = sane_get_parameters(job->handle, &p);
        std::lock_guard<std::mutex> g(job->lock);
        if (s != SANE_STATUS_GOOD) {
            job->status = s;
            job->done = true;
            return;
        }
        // Replaced before the next sane_read, so that frame_buffer sends the new frame's bytes to
        // the right plane.
        job->params = p;
    }
}

// How the latest scan was read: 0 before the first one, 1 by a watch in the main loop, 2 by a
// reader thread.
int last_read_mode = 0;

// ---- the manager

struct source_record {
    // The state of one open source. Its identity is what the application's callback receives as
    // the origin of a message.
    TW_IDENTITY identity{};
    std::string device;
    SANE_Handle handle = nullptr;
    DSMENTRYPROC callback = nullptr;
    // The reason for the last failure, kept until the application asks with DAT_STATUS, which also
    // clears it.
    TW_UINT16 condition = TWCC_SUCCESS;
    bool enabled = false;
    std::shared_ptr<scan_job> job;
    // Used when no callback is registered. It holds one message, and a newer one replaces it.
    TW_UINT16 pending_message = MSG_NULL;
    bool image_ready = false;  // a finished image waits for its transfer
    int pending = 0;           // images not yet ended with MSG_ENDXFER
    std::vector<unsigned char> image;
    int width = 0, rows = 0;
    // In dots per inch, read when a scan starts. If the device has no such option the former value
    // stays, which is 0 at first.
    double resolution = 0;
};

// A copy of one listed device. The strings are copied because SANE's own list holds only until the
// next sane_get_devices or sane_exit.
struct device_record {
    TW_UINT32 id;
    std::string name, vendor, model, type;
};

struct manager_state {
    bool open = false;
    TW_IDENTITY application{};
    TW_UINT16 condition = TWCC_SUCCESS;
    std::vector<device_record> devices;
    // The position of MSG_GETNEXT in devices, put back to 0 by MSG_GETFIRST.
    size_t next_device = 0;
    std::map<std::string, TW_UINT32> ids;  // SANE device name -> source Id, kept while open
    // Raised before use, so the first source gets 2 and 1 stays with the application. It is not
    // reset when the manager is opened again, so a later session does not repeat an Id.
    TW_UINT32 next_id = 1;
    std::map<TW_UINT32, std::unique_ptr<source_record>> sources;
};

manager_state &manager()
{
    static manager_state m;
    return m;
}

// Takes the array by reference so that sizeof gives its full size. Filling with zeros first and
// copying one byte less leaves a terminator even when a long text is cut.
void copy_name(TW_STR32 &out, const std::string &text)
{
    std::memset(out, 0, sizeof out);
    std::strncpy(out, text.c_str(), sizeof out - 1);
}

// The name fields may be cut to fit, so Id is the field that leads back to the device; device_of
// and source_of look at nothing else.
void fill_identity(TW_IDENTITY &id, const device_record &d)
{
    std::memset(&id, 0, sizeof id);
    id.Id = d.id;
    id.Version.MajorNum = 1;
    id.Version.Language = TWLG_USA;
    id.Version.Country = TWCY_USA;
    copy_name(id.Version.Info, d.name);
    id.ProtocolMajor = 2;
    id.ProtocolMinor = 3;
    id.SupportedGroups = DG_CONTROL | DG_IMAGE | DF_DS2;
    copy_name(id.Manufacturer, d.vendor);
    copy_name(id.ProductFamily, d.type);
    copy_name(id.ProductName, d.model);
}

// Rebuilds the device list, which makes pointers from device_of invalid. A failure leaves the list
// empty. SANE_FALSE asks for network devices as well as local ones.
void read_devices()
{
    manager_state &m = manager();
    m.devices.clear();
    const SANE_Device **list = nullptr;
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return;
    for (int i = 0; list[i]; ++i) {
        const SANE_Device *d = list[i];
        if (!d->name)
            continue;
        // A device seen before keeps its Id, so an identity the application holds stays valid when
        // the list is read again. A new name gets the next number.
        auto it = m.ids.find(d->name);
        TW_UINT32 id = it != m.ids.end() ? it->second : (m.ids[d->name] = ++m.next_id);
        m.devices.push_back({id, d->name, d->vendor ? d->vendor : "", d->model ? d->model : "",
                             d->type ? d->type : ""});
    }
}

// Looks in the list as last read, so it finds nothing before MSG_GETFIRST or MSG_USERSELECT has
// filled it.
const device_record *device_of(const TW_IDENTITY *id)
{
    for (const device_record &d : manager().devices)
        if (id && d.id == id->Id)
            return &d;
    return nullptr;
}

source_record *source_of(const TW_IDENTITY *dest)
{
    if (!dest)
        return nullptr;
    auto it = manager().sources.find(dest->Id);
    return it == manager().sources.end() ? nullptr : it->second.get();
}

// Records the reason and returns TWRC_FAILURE, so a caller can write both in one return statement.
// The application fetches the reason later with DAT_STATUS.
TW_UINT16 fail(TW_UINT16 &condition, TW_UINT16 code)
{
    condition = code;
    return TWRC_FAILURE;
}

// Sends a message to the application: through its callback, or kept for
// its next MSG_PROCESSEVENT.
void post_message(source_record &s, TW_UINT16 msg)
{
    // The callback may call DSM_Entry again before it returns, so the source's state must be
    // complete before this function is called.
    if (s.callback) {
        s.callback(&s.identity, &manager().application, DG_CONTROL, DAT_NULL, msg, nullptr);
        return;
    }
    s.pending_message = msg;
}

// Stops the reading of a running scan and forgets it.
void stop_job(source_record &s)
{
    // Taking the job away first means source_of_job no longer finds it. The local pointer keeps it
    // alive until the end.
    std::shared_ptr<scan_job> job = std::move(s.job);
    if (!job)
        return;
    // Set before the join: the reader may already have queued on_reader_done, which then sees the
    // flag and leaves the source alone.
    job->detached = true;
    job->cancelled = true;
    if (job->watch) {
        g_source_remove(job->watch);
        job->watch = 0;
    }
    // Makes a blocked sane_read return, after which the reader sees cancelled and ends. Without it
    // the join could wait for the rest of the scan.
    sane_cancel(s.handle);
    if (job->reader.joinable())
        job->reader.join();
    if (job->channel) {
        g_io_channel_unref(job->channel);
        job->channel = nullptr;
    }
}

// The scan's reading ended (main thread): keep the image or report the
// error to the application.
void finish_job(source_record &s)
{
    std::shared_ptr<scan_job> job = s.job;
    if (!job)
        return;
    // The reader queues its idle call as almost its last step, so this wait is short. After it the
    // job's fields can be read without the lock.
    if (job->reader.joinable())
        job->reader.join();
    // Cleared before the application is told, so that a callback which disables the source finds
    // no job to stop.
    s.job.reset();
    if (job->channel) {
        g_io_channel_unref(job->channel);
        job->channel = nullptr;
    }
    // SANE needs this after a complete scan too, to end the operation and make the device ready
    // for the next sane_start.
    sane_cancel(s.handle);
    if (job->status == SANE_STATUS_GOOD && job->width > 0 && job->rows > 0) {
        s.image = std::move(job->grey);
        s.width = job->width;
        s.rows = job->rows;
        s.image_ready = true;
        // One image per scan. The image and both counters are in place before the message goes
        // out, since the callback may ask for the transfer at once.
        s.pending = 1;
        post_message(s, MSG_XFERREADY);
    } else {
        // Set before the message, so the application can read the reason while handling it.
        s.condition = TWCC_OPERATIONERROR;
        post_message(s, MSG_CLOSEDSREQ);
    }
}

// Finds the owner by searching instead of keeping a pointer in the job, because the source may be
// gone when a queued call runs. The result is null then.
source_record *source_of_job(scan_job *job)
{
    for (auto &entry : manager().sources)
        if (entry.second->job.get() == job)
            return entry.second.get();
    return nullptr;
}

// The reader thread's end, handed to the main thread.
gboolean on_reader_done(gpointer data)
{
    // Runs in the main loop and owns this heap-held reference, which kept the job alive even if
    // stop_job had dropped the source's own.
    std::shared_ptr<scan_job> *held = static_cast<std::shared_ptr<scan_job> *>(data);
    if (!(*held)->detached) {
        if (source_record *s = source_of_job(held->get()))
            finish_job(*s);
    }
    delete held;
    return FALSE;
}

// The device has data (non-blocking reading in the main thread).
gboolean on_device_readable(GIOChannel *, GIOCondition, gpointer data)
{
    scan_job *job = static_cast<scan_job *>(data);
    source_record *s = source_of_job(job);
    if (!s || job->detached)
        return FALSE;
    unsigned char chunk[64 * 1024];
    for (;;) {
        SANE_Int len = 0;
        SANE_Status st = sane_read(job->handle, chunk, sizeof chunk, &len);
        // Reads on until the device has nothing more, so one wake-up empties what is waiting. No
        // lock is needed, as this way of reading has no second thread.
        if (st == SANE_STATUS_GOOD && len > 0) {
            job->raw.insert(job->raw.end(), chunk, chunk + len);
            continue;
        }
        if (st == SANE_STATUS_GOOD)
            return TRUE;  // nothing more for now
        job->status = st == SANE_STATUS_EOF ? SANE_STATUS_GOOD : st;
        if (job->status == SANE_STATUS_GOOD)
            convert_rows(*job);
        job->done = true;
        // Returning FALSE removes the watch, so its number is cleared here to keep anything called
        // from finish_job from removing it too. finish_job drops the source's reference, so job
        // must not be used after it.
        job->watch = 0;
        finish_job(*s);
        return FALSE;
    }
}

// Starts the device and picks the way to read it. The image is not ready on return; it comes later
// through finish_job, called from the main loop. On failure the scan is cancelled and the caller
// leaves enabled false.
TW_UINT16 start_scan(source_record &s)
{
    // Options are read before the scan starts: a device may refuse them while scanning.
    double res = 0;
    if (get_number(s.handle, SANE_NAME_SCAN_RESOLUTION, res))
        s.resolution = res;
    SANE_Status st = sane_start(s.handle);
    SANE_Parameters p{};
    if (st == SANE_STATUS_GOOD)
        st = sane_get_parameters(s.handle, &p);
    if (st != SANE_STATUS_GOOD) {
        sane_cancel(s.handle);
        return fail(s.condition, st == SANE_STATUS_NO_MEM ? TWCC_LOWMEMORY : TWCC_OPERATIONERROR);
    }
    auto job = std::make_shared<scan_job>();
    job->handle = s.handle;
    job->params = p;
    s.job = job;
    s.image.clear();
    s.image_ready = false;
    SANE_Int fd = -1;
    // The watch is used only for a single-frame scan, since on_device_readable does not start
    // further frames. It also needs a device that supports non-blocking reads and offers a
    // descriptor; otherwise the reader thread takes over.
    if (p.last_frame && sane_set_io_mode(s.handle, SANE_TRUE) == SANE_STATUS_GOOD &&
        sane_get_select_fd(s.handle, &fd) == SANE_STATUS_GOOD && fd >= 0) {
        last_read_mode = 1;
        job->channel = g_io_channel_unix_new(fd);
        // Hang-up and error wake the callback too, so that sane_read can report how the scan
        // ended. The watch gets a plain pointer, which stays valid because the source holds the
        // job until the watch is removed or ends.
        job->watch = g_io_add_watch(job->channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                    on_device_readable, job.get());
        return TWRC_SUCCESS;
    }
    // Non-blocking mode may have been switched on before the descriptor was refused, and
    // read_all_frames counts on blocking reads.
    sane_set_io_mode(s.handle, SANE_FALSE);
    last_read_mode = 2;
    // The thread holds its own reference to the job. It does not touch the source; it hands a
    // second reference to on_reader_done, which does the rest on the main thread.
    job->reader = std::thread([job]() {
        read_all_frames(job.get());
        g_idle_add(on_reader_done, new std::shared_ptr<scan_job>(job));
        g_main_context_wakeup(nullptr);
    });
    return TWRC_SUCCESS;
}

// ---- capabilities

TW_HANDLE one_value(TW_UINT16 type, TW_UINT32 item)
{
    // Returns a new container that passes to the application, or null when memory is short;
    // callers report that as TWCC_LOWMEMORY.
    TW_HANDLE h = twain_global_alloc(sizeof(TW_ONEVALUE));
    if (!h)
        return nullptr;
    TW_ONEVALUE *v = static_cast<TW_ONEVALUE *>(twain_global_lock(h));
    v->ItemType = type;
    v->Item = item;
    twain_global_unlock(h);
    return h;
}

TW_UINT32 fix32_item(double d)
{
    return item_of_fix32(double_to_fix32(d));
}

// Maps a TWAIN brightness or contrast (-1000 .. 1000) onto the option's
// range and back.
double to_option(const SANE_Option_Descriptor *d, double v)
{
    // Used when the option has no range. Linear: -1000 gives lo, 0 the middle and 1000 hi. With
    // -100 to 100, a value of 500 gives -100 + 1500 / 2000 * 200 = 50.
    double lo = -100, hi = 100, step = 0;
    option_range(d, lo, hi, step);
    return lo + (std::min(std::max(v, -1000.0), 1000.0) + 1000.0) / 2000.0 * (hi - lo);
}
double from_option(const SANE_Option_Descriptor *d, double v)
{
    double lo = -100, hi = 100, step = 0;
    option_range(d, lo, hi, step);
    // Rounding in an integer option shows on the way back: on a range of 0 to 255, 0 is stored as
    // 128 and read as about 3.9. A range without width gives 0 instead of a division by zero.
    return hi > lo ? (v - lo) / (hi - lo) * 2000.0 - 1000.0 : 0;
}

// Answers in the form of the option's constraint: a word list becomes an enumeration, a range
// stays a range, and anything else is a single value.
TW_UINT16 get_resolution(source_record &s, const char *name, TW_CAPABILITY &cap)
{
    const SANE_Option_Descriptor *d = nullptr;
    double current = 0;
    if (!get_number(s.handle, name, current, &d))
        return fail(s.condition, TWCC_CAPUNSUPPORTED);
    if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // The first word is the number of entries and the values follow it, hence the + 1 wherever
        // the list is read.
        const SANE_Word *list = d->constraint.word_list;
        int n = list[0];
        TW_HANDLE h = twain_global_alloc(sizeof(TW_ENUMERATION) + n * sizeof(TW_UINT32));
        if (!h)
            return fail(s.condition, TWCC_LOWMEMORY);
        TW_ENUMERATION *e = static_cast<TW_ENUMERATION *>(twain_global_lock(h));
        e->ItemType = TWTY_FIX32;
        e->NumItems = n;
        TW_UINT32 best = 0;
        for (int i = 0; i < n; ++i) {
            double v = word_value(d, list[i + 1]);
            TW_UINT32 item = fix32_item(v);
            // ItemList is a plain byte array in the container, so each 32-bit item is copied in
            // instead of being stored through a pointer.
            std::memcpy(e->ItemList + i * sizeof(TW_UINT32), &item, sizeof item);
            // Finds the entry nearest to the current value, the first one on a tie: with 100, 200,
            // 300 and a current 250, index 1 (200) stays.
            if (std::fabs(v - current) < std::fabs(word_value(d, list[best + 1]) - current))
                best = i;
        }
        e->CurrentIndex = best;
        e->DefaultIndex = best;
        twain_global_unlock(h);
        cap.ConType = TWON_ENUMERATION;
        cap.hContainer = h;
        return TWRC_SUCCESS;
    }
    double lo, hi, step;
    if (option_range(d, lo, hi, step)) {
        TW_HANDLE h = twain_global_alloc(sizeof(TW_RANGE));
        if (!h)
            return fail(s.condition, TWCC_LOWMEMORY);
        TW_RANGE *r = static_cast<TW_RANGE *>(twain_global_lock(h));
        r->ItemType = TWTY_FIX32;
        r->MinValue = fix32_item(lo);
        r->MaxValue = fix32_item(hi);
        r->StepSize = fix32_item(step);
        r->DefaultValue = fix32_item(current);
        r->CurrentValue = fix32_item(current);
        twain_global_unlock(h);
        cap.ConType = TWON_RANGE;
        cap.hContainer = h;
        return TWRC_SUCCESS;
    }
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = one_value(TWTY_FIX32, fix32_item(current));
    return cap.hContainer ? TWRC_SUCCESS : fail(s.condition, TWCC_LOWMEMORY);
}

// The container is cleared first, so a failure leaves none behind. The simple cases set
// fixed_value and share the code after the switch; the others return by themselves.
TW_UINT16 get_capability(source_record &s, TW_CAPABILITY &cap)
{
    cap.hContainer = nullptr;
    TW_UINT16 fixed_value;
    switch (cap.Cap) {
    case ICAP_XFERMECH:
        fixed_value = TWSX_NATIVE;
        break;
    case ICAP_UNITS:
        fixed_value = TWUN_INCHES;
        break;
    case ICAP_PIXELTYPE:
        fixed_value = TWPT_GRAY;
        break;
    case ICAP_BITDEPTH:
        fixed_value = 8;
        break;
    case ICAP_BRIGHTNESS:
    case ICAP_CONTRAST: {
        const SANE_Option_Descriptor *d = nullptr;
        double v = 0;
        if (!get_number(s.handle, cap.Cap == ICAP_BRIGHTNESS ? SANE_NAME_BRIGHTNESS : SANE_NAME_CONTRAST, v, &d))
            return fail(s.condition, TWCC_CAPUNSUPPORTED);
        cap.ConType = TWON_ONEVALUE;
        cap.hContainer = one_value(TWTY_FIX32, fix32_item(from_option(d, v)));
        return cap.hContainer ? TWRC_SUCCESS : fail(s.condition, TWCC_LOWMEMORY);
    }
    case ICAP_XRESOLUTION:
        return get_resolution(s, SANE_NAME_SCAN_RESOLUTION, cap);
    case ICAP_YRESOLUTION:
        // A device without its own vertical resolution uses one setting for both directions, so
        // that one is reported.
        if (find_option(s.handle, SANE_NAME_SCAN_Y_RESOLUTION, nullptr) >= 0)
            return get_resolution(s, SANE_NAME_SCAN_Y_RESOLUTION, cap);
        return get_resolution(s, SANE_NAME_SCAN_RESOLUTION, cap);
    default:
        return fail(s.condition, TWCC_CAPUNSUPPORTED);
    }
    cap.ConType = TWON_ONEVALUE;
    cap.hContainer = one_value(TWTY_UINT16, fixed_value);
    return cap.hContainer ? TWRC_SUCCESS : fail(s.condition, TWCC_LOWMEMORY);
}

// Refused while the source is enabled, as a scan may be running on the same options. Only
// single-value containers are taken; the application keeps ownership of them.
TW_UINT16 set_capability(source_record &s, TW_CAPABILITY &cap)
{
    if (s.enabled)
        return fail(s.condition, TWCC_SEQERROR);
    if (cap.ConType != TWON_ONEVALUE || !cap.hContainer || twain_global_size(cap.hContainer) < sizeof(TW_ONEVALUE))
        return fail(s.condition, TWCC_BADVALUE);
    TW_ONEVALUE v = *static_cast<TW_ONEVALUE *>(twain_global_lock(cap.hContainer));
    twain_global_unlock(cap.hContainer);
    // The 32-bit item holds any of the types, so it is decoded by ItemType. The low half 0xFFCE is
    // -50 as TWTY_INT16 but 65486 as TWTY_UINT16.
    double number = v.ItemType == TWTY_FIX32 ? fix32_to_double(fix32_of_item(v.Item))
                    : v.ItemType == TWTY_INT16 ? static_cast<TW_INT16>(v.Item & 0xFFFF)
                    : v.ItemType == TWTY_UINT16 || v.ItemType == TWTY_BOOL ? (v.Item & 0xFFFF)
                    : v.ItemType == TWTY_INT32 ? static_cast<double>(static_cast<TW_INT32>(v.Item))
                                               : static_cast<double>(v.Item);
    switch (cap.Cap) {
    case ICAP_XFERMECH:
        return number == TWSX_NATIVE ? TWRC_SUCCESS : fail(s.condition, TWCC_BADVALUE);
    case ICAP_UNITS:
        return number == TWUN_INCHES ? TWRC_SUCCESS : fail(s.condition, TWCC_BADVALUE);
    case ICAP_PIXELTYPE:
        if (number != TWPT_GRAY)
            return fail(s.condition, TWCC_BADVALUE);
        // The result is ignored on purpose: without a grey mode convert_rows still produces grey.
        set_string(s.handle, SANE_NAME_SCAN_MODE, SANE_VALUE_SCAN_MODE_GRAY);  // colour is made grey anyway
        return TWRC_SUCCESS;
    case ICAP_BITDEPTH:
        if (number != 8)
            return fail(s.condition, TWCC_BADVALUE);
        set_number(s.handle, SANE_NAME_BIT_DEPTH, 8);  // other depths are made 8 bits anyway
        return TWRC_SUCCESS;
    case ICAP_BRIGHTNESS:
    case ICAP_CONTRAST: {
        const char *name = cap.Cap == ICAP_BRIGHTNESS ? SANE_NAME_BRIGHTNESS : SANE_NAME_CONTRAST;
        const SANE_Option_Descriptor *d = nullptr;
        double old = 0;
        // Called for the descriptor, whose range to_option needs. It also makes a missing option
        // TWCC_CAPUNSUPPORTED rather than a bad value.
        if (!get_number(s.handle, name, old, &d))
            return fail(s.condition, TWCC_CAPUNSUPPORTED);
        return set_number(s.handle, name, to_option(d, number)) ? TWRC_SUCCESS : fail(s.condition, TWCC_BADVALUE);
    }
    case ICAP_XRESOLUTION:
        return set_number(s.handle, SANE_NAME_SCAN_RESOLUTION, number) ? TWRC_SUCCESS
                                                                        : fail(s.condition, TWCC_BADVALUE);
    case ICAP_YRESOLUTION: {
        if (find_option(s.handle, SANE_NAME_SCAN_Y_RESOLUTION, nullptr) >= 0)
            return set_number(s.handle, SANE_NAME_SCAN_Y_RESOLUTION, number) ? TWRC_SUCCESS
                                                                              : fail(s.condition, TWCC_BADVALUE);
        double x = 0;  // one resolution for both directions
        // With a single option the vertical value can only confirm the horizontal one: at 300, a
        // request for 300 succeeds and one for 150 fails. The horizontal resolution therefore has
        // to be set first.
        if (get_number(s.handle, SANE_NAME_SCAN_RESOLUTION, x) && std::fabs(x - number) < 0.5)
            return TWRC_SUCCESS;
        return fail(s.condition, TWCC_BADVALUE);
    }
    default:
        return fail(s.condition, TWCC_CAPUNSUPPORTED);
    }
}

// ---- image layout: the frame in inches onto tl-x, tl-y, br-x, br-y

const char *const kGeometry[4] = {SANE_NAME_SCAN_TL_X, SANE_NAME_SCAN_TL_Y, SANE_NAME_SCAN_BR_X,
                                  SANE_NAME_SCAN_BR_Y};

// Inches per unit of the geometry option.
double inches_per_unit(source_record &s, const SANE_Option_Descriptor *d)
{
    // A pixel's size depends on the current resolution, so for such devices resolution must be set
    // before the layout. At 300 dpi one unit is 1/300 inch, which is also the fallback when the
    // resolution cannot be read.
    if (d->unit == SANE_UNIT_PIXEL) {
        double res = 0;
        return get_number(s.handle, SANE_NAME_SCAN_RESOLUTION, res) && res > 0 ? 1.0 / res : 1.0 / 300;
    }
    return 1.0 / kMmPerInch;  // millimetres
}

TW_UINT16 image_layout(source_record &s, TW_UINT16 msg, TW_IMAGELAYOUT &layout)
{
    // In the same order as kGeometry, so one index links a frame edge to its option: 0 and 1 are
    // the top-left corner, 2 and 3 the bottom-right.
    TW_FIX32 *corners[4] = {&layout.Frame.Left, &layout.Frame.Top, &layout.Frame.Right, &layout.Frame.Bottom};
    if (msg == MSG_GET) {
        for (int i = 0; i < 4; ++i) {
            const SANE_Option_Descriptor *d = nullptr;
            double v = 0;
            if (!get_number(s.handle, kGeometry[i], v, &d))
                return fail(s.condition, TWCC_CAPUNSUPPORTED);
            *corners[i] = double_to_fix32(v * inches_per_unit(s, d));
        }
        layout.DocumentNumber = layout.PageNumber = layout.FrameNumber = 1;
        return TWRC_SUCCESS;
    }
    if (msg != MSG_SET && msg != MSG_RESET)
        return fail(s.condition, TWCC_BADPROTOCOL);
    if (s.enabled)
        return fail(s.condition, TWCC_SEQERROR);
    double inches[4];
    for (int i = 0; i < 4; ++i)
        inches[i] = fix32_to_double(*corners[i]);
    // An empty frame (the whole area was never chosen) is the device's whole area.
    bool whole = msg == MSG_RESET || inches[2] <= inches[0] || inches[3] <= inches[1];
    for (int i = 0; i < 4; ++i) {
        const SANE_Option_Descriptor *d = nullptr;
        double old = 0;
        if (!get_number(s.handle, kGeometry[i], old, &d))
            return fail(s.condition, TWCC_CAPUNSUPPORTED);
        double lo = 0, hi = 0, step = 0;
        bool ranged = option_range(d, lo, hi, step);
        // For the whole area the top-left options take their minimum and the bottom-right ones
        // their maximum; an option without a range keeps its value. Otherwise inches are converted
        // to the option's unit: 8 inches on a millimetre device become 203.2, which set_number
        // clamps to the range.
        double v = whole ? (ranged ? (i < 2 ? lo : hi) : old) : inches[i] / inches_per_unit(s, d);
        if (!set_number(s.handle, kGeometry[i], v))
            return fail(s.condition, TWCC_BADVALUE);
    }
    return TWRC_SUCCESS;
}

// ---- native transfer: a bottom-up 8-bit DIB with a 256-entry grey palette

TW_UINT16 native_transfer(source_record &s, TW_HANDLE *out)
{
    if (!s.image_ready)
        return fail(s.condition, TWCC_SEQERROR);
    // DIB rows are padded to a multiple of 4 bytes: a width of 850 gives (6800 + 31) / 32 * 4 =
    // 852.
    size_t stride = (static_cast<size_t>(s.width) * 8 + 31) / 32 * 4;
    size_t size = sizeof(BITMAPINFOHEADER) + 256 * 4 + stride * s.rows;
    // The allocator takes a 32-bit size, so a larger image is refused before the cast could cut it
    // short.
    if (size > 0xFFFFFFFFu)
        return fail(s.condition, TWCC_LOWMEMORY);
    TW_HANDLE h = twain_global_alloc(static_cast<TW_UINT32>(size));
    if (!h)
        return fail(s.condition, TWCC_LOWMEMORY);
    unsigned char *bytes = static_cast<unsigned char *>(twain_global_lock(h));
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = s.width;
    header.biHeight = s.rows;
    header.biPlanes = 1;
    header.biBitCount = 8;
    header.biCompression = 0;
    header.biSizeImage = static_cast<TW_UINT32>(stride * s.rows);
    // Dots per inch to pixels per metre, rounded: 300 / 0.0254 gives 11811.
    int ppm = static_cast<int>(s.resolution / 0.0254 + 0.5);
    header.biXPelsPerMeter = header.biYPelsPerMeter = ppm;
    header.biClrUsed = 256;
    header.biClrImportant = 256;
    std::memcpy(bytes, &header, sizeof header);
    unsigned char *palette = bytes + sizeof header;
    for (int i = 0; i < 256; ++i) {
        palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = static_cast<unsigned char>(i);
        palette[4 * i + 3] = 0;
    }
    unsigned char *pixels = palette + 256 * 4;
    for (int y = 0; y < s.rows; ++y) {
        // Row 0 of the scan is the top of the page and goes to the end of the pixel data, since a
        // positive height means bottom-up.
        unsigned char *row = pixels + stride * (s.rows - 1 - y);
        std::memcpy(row, s.image.data() + static_cast<size_t>(y) * s.width, s.width);
        // The padding of a row reads as white paper, not as a dark edge.
        std::memset(row + s.width, 255, stride - s.width);
    }
    twain_global_unlock(h);
    *out = h;
    // The handle now belongs to the application and the image can be fetched once; another try
    // gives TWCC_SEQERROR. pending stays as it is until MSG_ENDXFER.
    s.image_ready = false;
    s.image.clear();
    s.image.shrink_to_fit();
    return TWRC_XFERDONE;
}

void close_source(source_record &s)
{
    // Must come before sane_close, since the reader or the watch may still be using the handle.
    stop_job(s);
    if (s.handle)
        sane_close(s.handle);
    s.handle = nullptr;
}

// ---- the triplets of a source

TW_UINT16 source_call(source_record &s, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg, TW_MEMREF data)
{
    manager_state &m = manager();
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        // Recorded against the manager, so the source's own unread condition is not overwritten.
        if (!data)
            return fail(m.condition, TWCC_BADVALUE);
        TW_STATUS *st = static_cast<TW_STATUS *>(data);
        st->ConditionCode = s.condition;
        st->Data = 0;
        s.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_EVENT && msg == MSG_PROCESSEVENT) {
        if (!data)
            return fail(s.condition, TWCC_BADVALUE);
        TW_EVENT *ev = static_cast<TW_EVENT *>(data);
        ev->TWMessage = MSG_NULL;
        // The way to get messages without a callback: the application passes its events here and
        // learns whether a message waits. Each one is delivered once, and none while the source is
        // disabled.
        if (!s.enabled || s.pending_message == MSG_NULL)
            return TWRC_NOTDSEVENT;
        ev->TWMessage = s.pending_message;
        s.pending_message = MSG_NULL;
        return TWRC_DSEVENT;
    }
    // The triplets below use data without a further check, so null is stopped here. MSG_DISABLEDS
    // alone may come without it.
    if (!data && !(dat == DAT_USERINTERFACE && msg == MSG_DISABLEDS))
        return fail(s.condition, TWCC_BADVALUE);
    if (dg == DG_CONTROL && dat == DAT_CALLBACK && msg == MSG_REGISTER_CALLBACK) {
        s.callback = reinterpret_cast<DSMENTRYPROC>(static_cast<TW_CALLBACK *>(data)->CallBackProc);
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_CAPABILITY) {
        TW_CAPABILITY &cap = *static_cast<TW_CAPABILITY *>(data);
        if (msg == MSG_GET)
            return get_capability(s, cap);
        if (msg == MSG_SET)
            return set_capability(s, cap);
        return fail(s.condition, TWCC_CAPBADOPERATION);
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGELAYOUT)
        return image_layout(s, msg, *static_cast<TW_IMAGELAYOUT *>(data));
    if (dg == DG_CONTROL && dat == DAT_USERINTERFACE) {
        if (msg == MSG_ENABLEDS) {
            if (s.enabled)
                return fail(s.condition, TWCC_SEQERROR);
            // There is no interface of the source's own to show: the scan starts at once.
            TW_UINT16 rc = start_scan(s);
            // finish_job runs from the main loop, after this call has returned, so clearing the
            // old message here does not lose the one for the new scan.
            if (rc == TWRC_SUCCESS) {
                s.enabled = true;
                s.pending_message = MSG_NULL;
            }
            return rc;
        }
        if (msg == MSG_DISABLEDS) {
            if (!s.enabled)
                return fail(s.condition, TWCC_SEQERROR);
            // Stopping a scan that already ended is harmless, as finish_job left no job. The
            // options can be changed again once enabled is false.
            stop_job(s);
            s.enabled = false;
            s.image_ready = false;
            s.pending = 0;
            s.pending_message = MSG_NULL;
            return TWRC_SUCCESS;
        }
        return fail(s.condition, TWCC_BADPROTOCOL);
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGEINFO && msg == MSG_GET) {
        if (!s.image_ready)
            return fail(s.condition, TWCC_SEQERROR);
        TW_IMAGEINFO &info = *static_cast<TW_IMAGEINFO *>(data);
        std::memset(&info, 0, sizeof info);
        info.XResolution = info.YResolution = double_to_fix32(s.resolution);
        info.ImageWidth = s.width;
        info.ImageLength = s.rows;
        info.SamplesPerPixel = 1;
        info.BitsPerSample[0] = 8;
        info.BitsPerPixel = 8;
        info.Planar = 0;
        info.PixelType = TWPT_GRAY;
        info.Compression = 0;
        return TWRC_SUCCESS;
    }
    if (dg == DG_IMAGE && dat == DAT_IMAGENATIVEXFER && msg == MSG_GET)
        return native_transfer(s, static_cast<TW_HANDLE *>(data));
    if (dg == DG_CONTROL && dat == DAT_PENDINGXFERS) {
        TW_PENDINGXFERS &p = *static_cast<TW_PENDINGXFERS *>(data);
        p.EOJ = 0;
        if (msg == MSG_GET) {
            p.Count = static_cast<TW_UINT16>(s.pending);
            return TWRC_SUCCESS;
        }
        if (msg == MSG_ENDXFER) {
            s.pending = 0;
            s.image_ready = false;
            p.Count = 0;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_RESET) {
            // Drops what is pending; a scan under way is cancelled and the
            // application asked to close the source.
            bool running = static_cast<bool>(s.job);
            // stop_job clears the job, so whether a scan was running has to be noted before it.
            // The source stays enabled until the application sends MSG_DISABLEDS.
            stop_job(s);
            s.pending = 0;
            s.image_ready = false;
            s.image.clear();
            p.Count = 0;
            if (running)
                post_message(s, MSG_CLOSEDSREQ);
            return TWRC_SUCCESS;
        }
        return fail(s.condition, TWCC_BADPROTOCOL);
    }
    return fail(s.condition, TWCC_BADPROTOCOL);
}

// ---- the triplets of the manager

TW_UINT16 manager_call(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                       TW_MEMREF data)
{
    // Until the manager is open just DAT_STATUS and DAT_PARENT are served; the rest give
    // TWCC_SEQERROR.
    manager_state &m = manager();
    if (dg == DG_CONTROL && dat == DAT_STATUS && msg == MSG_GET) {
        if (!data)
            return TWRC_FAILURE;
        TW_STATUS *st = static_cast<TW_STATUS *>(data);
        st->ConditionCode = m.condition;
        st->Data = 0;
        m.condition = TWCC_SUCCESS;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_PARENT) {
        if (msg == MSG_OPENDSM) {
            // Opening an open manager again does not restart SANE; it only takes over the new
            // application identity.
            if (!m.open) {
                SANE_Int version = 0;
                if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
                    return fail(m.condition, TWCC_BUMMER);
                m.open = true;
                m.ids.clear();
                m.devices.clear();
                m.next_device = 0;
            }
            // The application's Id. Sources start at 2, so the two do not collide.
            origin->Id = 1;
            origin->SupportedGroups |= DF_DSM2;
            m.application = *origin;
            return TWRC_SUCCESS;
        }
        if (msg == MSG_CLOSEDSM) {
            if (!m.open)
                return fail(m.condition, TWCC_SEQERROR);
            // Every source has to be closed before sane_exit, which ends the validity of SANE
            // handles; closing also joins any reader thread.
            for (auto &entry : m.sources)
                close_source(*entry.second);
            m.sources.clear();
            m.devices.clear();
            sane_exit();
            m.open = false;
            return TWRC_SUCCESS;
        }
        return fail(m.condition, TWCC_BADPROTOCOL);
    }
    if (!m.open)
        return fail(m.condition, TWCC_SEQERROR);
    if (dg == DG_CONTROL && dat == DAT_ENTRYPOINT && msg == MSG_GET) {
        TW_ENTRYPOINT *e = static_cast<TW_ENTRYPOINT *>(data);
        // The caller states the size of its structure, and a smaller one is refused so that the
        // writes below stay inside it.
        if (!e || e->Size < sizeof(TW_ENTRYPOINT))
            return fail(m.condition, TWCC_BADVALUE);
        e->DSM_Entry = DSM_Entry;
        // The same functions that allocate the containers and images here, so the application can
        // lock and free what it receives.
        e->DSM_MemAllocate = twain_global_alloc;
        e->DSM_MemFree = twain_global_free;
        e->DSM_MemLock = twain_global_lock;
        e->DSM_MemUnlock = twain_global_unlock;
        return TWRC_SUCCESS;
    }
    if (dg == DG_CONTROL && dat == DAT_IDENTITY) {
        TW_IDENTITY *id = static_cast<TW_IDENTITY *>(data);
        if (!id)
            return fail(m.condition, TWCC_BADVALUE);
        switch (msg) {
        case MSG_GETFIRST:
            read_devices();
            m.next_device = 0;
            // fall through
        case MSG_GETNEXT:
            // At the end of the list the position stays there, so repeated calls keep returning
            // TWRC_ENDOFLIST until the next MSG_GETFIRST.
            if (m.next_device >= m.devices.size())
                return TWRC_ENDOFLIST;
            fill_identity(*id, m.devices[m.next_device++]);
            return TWRC_SUCCESS;
        case MSG_USERSELECT: {
            if (m.devices.empty())
                read_devices();
            if (m.devices.empty())
                return fail(m.condition, TWCC_NODS);
            const device_record *d = device_of(id);
            // No dialog is shown. An identity with Id 0 and no product name means no choice yet
            // and gets the first device; one that names an unknown source fails.
            if (!d && id->Id == 0 && id->ProductName[0] == '\0')
                d = &m.devices.front();
            if (!d)
                return fail(m.condition, TWCC_NODS);
            fill_identity(*id, *d);
            return TWRC_SUCCESS;
        }
        case MSG_OPENDS: {
            const device_record *d = device_of(id);
            if (!d)
                return fail(m.condition, TWCC_NODS);
            // A device can be open once at a time; the record is keyed by the same Id that
            // device_of matched.
            if (m.sources.count(d->id))
                return fail(m.condition, TWCC_SEQERROR);
            SANE_Handle h = nullptr;
            if (sane_open(d->name.c_str(), &h) != SANE_STATUS_GOOD || !h)
                return fail(m.condition, TWCC_OPERATIONERROR);
            auto s = std::make_unique<source_record>();
            // Rewrites the application's identity from the list, so both sides hold the same one,
            // and its Id serves as destination in later calls.
            fill_identity(*id, *d);
            s->identity = *id;
            s->device = d->name;
            s->handle = h;
            m.sources[d->id] = std::move(s);
            return TWRC_SUCCESS;
        }
        case MSG_CLOSEDS: {
            auto it = m.sources.find(id->Id);
            if (it == m.sources.end())
                return fail(m.condition, TWCC_NODS);
            // Closed before the record is erased, because destroying a job whose thread is still
            // joinable would end the program.
            close_source(*it->second);
            m.sources.erase(it);
            return TWRC_SUCCESS;
        }
        default:
            return fail(m.condition, TWCC_BADPROTOCOL);
        }
    }
    (void)dest;
    return fail(m.condition, TWCC_BADPROTOCOL);
}

}  // namespace

// The single way in. The origin is required; the destination decides between the manager and an
// open source. A failure before a source is found is recorded with the manager, so its reason is
// read by a DAT_STATUS call without a destination.
extern "C" TW_UINT16 DSM_Entry(TW_IDENTITY *origin, TW_IDENTITY *dest, TW_UINT32 dg, TW_UINT16 dat, TW_UINT16 msg,
                               TW_MEMREF data)
{
    manager_state &m = manager();
    if (!origin)
        return fail(m.condition, TWCC_BADVALUE);
    if (dest) {
        if (!m.open)
            return fail(m.condition, TWCC_SEQERROR);
        source_record *s = source_of(dest);
        if (!s)
            return fail(m.condition, TWCC_BADDEST);
        return source_call(*s, dg, dat, msg, data);
    }
    return manager_call(origin, dest, dg, dat, msg, data);
}

// Tells which way of reading start_scan chose last, with the values given at last_read_mode. A
// start that the device refuses leaves it unchanged.
int sane_dsm_last_read_mode()
{
    return last_read_mode;
}
