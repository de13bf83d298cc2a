/*
 * Cuts the incoming text into blocks, has them deflated in parallel and writes the results in
 * their first order between a gzip header and trailer. write fills a block and submit hands it on
 * through two queues: waiting_ for whoever compresses it, in_order_ for writeOldest, which does
 * the writing. The lock guards both queues and the done flags, while the file descriptor, the
 * checksum and the totals belong to the writing thread. finish must be called to end the stream,
 * because the destructor only stops the workers.
 */
#include "gzip_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// The farthest back a deflate match can reach, so a longer dictionary would gain nothing.
const size_t window = 32768;

}  // namespace

// One deflate state, made by the thread that makes the compressor and
// reset for every block it compresses.
struct gzip_writer::compressor {
    z_stream stream{};
    // Tells the destructor whether there is a state to free, and compress whether it must try init
    // again.
    bool ready = false;
    explicit compressor(int level) { ready = init(level); }
    ~compressor()
    {
        if (ready)
            deflateEnd(&stream);
    }
    // zlib's largest hash (memory level 9): the same output format, less time.
    bool init(int level) { return deflateInit2(&stream, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) == Z_OK; }
};

size_t gzip_writer::default_workers()
{
    // hardware_concurrency may return 0 when the number is unknown, which becomes 1 here; 8
    // processors give 3.
    return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 3);
}

gzip_writer::gzip_writer(int fd, int level, size_t workers, size_t block_bytes)
    : fd_(fd), level_(std::clamp(level, 1, 9)), block_size_(std::max<size_t>(block_bytes, 1)), thread_count_(workers)
{
    filling_.reset(new block);
    filling_->text.reserve(block_size_);
}

gzip_writer::~gzip_writer()
{
    {
        // Set under the lock, so that a worker that has just tested its condition but is not yet
        // asleep cannot miss the change.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

// Touches nothing but its arguments, so it runs without the lock. An early return leaves ok false,
// which writeOldest turns into a failure of the whole stream.
void gzip_writer::compress(compressor &z, block &b, int level)
{
    b.crc = crc32(0L, reinterpret_cast<const Bytef *>(b.text.data()), static_cast<uInt>(b.text.size()));
    b.ok = false;
    if (!z.ready) {
        if (!z.init(level))
            return;
        z.ready = true;
    } else if (deflateReset(&z.stream) != Z_OK) {
        return;
    }
    if (!b.dictionary.empty())
        deflateSetDictionary(&z.stream, reinterpret_cast<const Bytef *>(b.dictionary.data()),
                             static_cast<uInt>(b.dictionary.size()));
    // Room for the whole result, because deflate is called just once per block; the check after
    // the call fails the block if the room ran out.
    size_t bound = deflateBound(&z.stream, static_cast<uLong>(b.text.size())) + 64;
    if (b.compressed.size() < bound)
        b.compressed.resize(bound);
    z.stream.next_in = reinterpret_cast<Bytef *>(&b.text[0]);
    z.stream.avail_in = static_cast<uInt>(b.text.size());
    z.stream.next_out = reinterpret_cast<Bytef *>(&b.compressed[0]);
    z.stream.avail_out = static_cast<uInt>(b.compressed.size());
    // A sync flush leaves the deflate stream open, so the next block's bytes can simply follow;
    // Z_FINISH marks the end and is right for the last block alone.
    int rc = deflate(&z.stream, b.last ? Z_FINISH : Z_SYNC_FLUSH);
    b.ok = b.last ? rc == Z_STREAM_END : (rc == Z_OK && z.stream.avail_in == 0 && z.stream.avail_out > 0);
    b.compressed.resize(b.compressed.size() - z.stream.avail_out);
}

void gzip_writer::work(compressor *z)
{
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        work_ready_.wait(hold, [this] { return stopping_ || !waiting_.empty(); });
        // The queue is tested rather than stopping_, so blocks still waiting at shutdown are
        // compressed before the worker leaves.
        if (waiting_.empty())
            return;
        block *b = waiting_.front();
        waiting_.pop_front();
        // The block stays valid without the lock: in_order_ owns it and writeOldest does not take
        // it out until done is set.
        hold.unlock();
        compress(*z, *b, level_);
        hold.lock();
        b->done = true;
        work_done_.notify_all();
    }
}

// Starts the workers wanted, as many as the system gives: without any, the
// blocks are compressed on the writing thread.
void gzip_writer::startWorkers()
{
    workers_started_ = true;
    for (size_t i = 0; i < thread_count_; ++i) {
        compressors_.emplace_back(new compressor(level_));
        try {
            // The thread keeps a plain pointer to its compressor, which stays put when the vector
            // grows because the vector holds only owning pointers.
            workers_.emplace_back(&gzip_writer::work, this, compressors_.back().get());
        } catch (const std::system_error &) {
            compressors_.pop_back();
            break;
        }
    }
}

// This thread's own compressor, made on first use.
gzip_writer::compressor &gzip_writer::own()
{
    if (!own_)
        own_.reset(new compressor(level_));
    return *own_;
}

bool gzip_writer::put(const char *data, size_t size)
{
    while (size > 0 && ok_) {
        // A write may take only part of the data, so the loop goes on from where it stopped.
        ssize_t n = ::write(fd_, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok_ = false;
            break;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return ok_;
}

// Waits for the oldest block handed on, writes it and keeps its buffers.
// While it is not done, the blocks no worker has taken yet are compressed
// here.
bool gzip_writer::writeOldest()
{
    std::unique_ptr<block> b;
    {
        std::unique_lock<std::mutex> hold(lock_);
        while (!in_order_.front()->done && !waiting_.empty()) {
            block *next = waiting_.front();
            waiting_.pop_front();
            hold.unlock();
            compress(own(), *next, level_);
            hold.lock();
            next->done = true;
        }
        // Here the oldest block is either done or in a worker's hands, so the wait will end.
        work_done_.wait(hold, [this] { return in_order_.front()->done; });
        b = std::move(in_order_.front());
        in_order_.pop_front();
    }
    if (!b->ok)
        ok_ = false;
    if (ok_) {
        // Joins the checksums of two adjacent texts using the length of the second, which is why
        // the blocks must pass here in order.
        crc_ = crc32_combine(crc_, b->crc, static_cast<z_off_t>(b->text.size()));
        total_ += b->text.size();
        put(b->compressed.data(), b->compressed.size());
    }
    spare_.push_back(std::move(b));
    return ok_;
}

void gzip_writer::submit(bool last)
{
    if (!header_written_) {
        // No name, no time; the system byte says Unix, as zlib writes it.
        static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
        header_written_ = true;
        put(reinterpret_cast<const char *>(header), sizeof header);
    }
    std::unique_ptr<block> b = std::move(filling_);
    b->last = last;
    b->done = false;
    // Copied before the update below, as this block needs the text before it and not its own.
    b->dictionary = dictionary_;
    if (!last) {
        if (b->text.size() >= window) {
            dictionary_.assign(b->text, b->text.size() - window, window);
        } else {
            // Short blocks add up: with blocks of 10000 bytes the fourth brings 40000, and the
            // first 7232 are dropped to leave 32768.
            dictionary_ += b->text;
            if (dictionary_.size() > window)
                dictionary_.erase(0, dictionary_.size() - window);
        }
    }
    // The room for the compressed block, made here (see the header).
    size_t room = deflateBound(&own().stream, static_cast<uLong>(b->text.size())) + 64;
    if (b->compressed.size() < room)
        b->compressed.resize(room);
    // The whole text in one block: no threads for it.
    if (!last && !workers_started_)
        startWorkers();
    if (workers_.empty()) {
        compress(own(), *b, level_);
        b->done = true;
        in_order_.push_back(std::move(b));
    } else {
        {
            std::lock_guard<std::mutex> hold(lock_);
            waiting_.push_back(b.get());
            in_order_.push_back(std::move(b));
        }
        work_ready_.notify_one();
    }
    // At most two blocks a worker in flight: the text waits for the disk.
    while (ok_ && in_order_.size() >= 2 * std::max<size_t>(workers_.size(), 1))
        writeOldest();
    if (!last) {
        if (!spare_.empty()) {
            // A used block keeps the capacity of its strings, so refilling it needs no new memory.
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        } else {
            filling_.reset(new block);
        }
        filling_->text.clear();
        filling_->text.reserve(block_size_);
    }
}

bool gzip_writer::write(const char *data, size_t size)
{
    if (finished_)
        return false;
    while (size > 0 && ok_) {
        size_t n = std::min(size, block_size_ - filling_->text.size());
        filling_->text.append(data, n);
        data += n;
        size -= n;
        // A full block goes out at once, so the block being filled has room on each turn of the
        // loop.
        if (filling_->text.size() == block_size_)
            submit(false);
    }
    return ok_;
}

bool gzip_writer::finish()
{
    if (finished_)
        return ok_;
    finished_ = true;
    // Runs even when the block is empty, since the deflate stream still needs its final block.
    if (ok_)
        submit(true);
    while (!in_order_.empty())
        writeOldest();
    if (!ok_)
        return false;
    unsigned char trailer[8];
    unsigned long long size = total_;
    for (int i = 0; i < 4; ++i) {
        // Both numbers are stored low byte first, the size modulo 2^32: a total of 258 gives 2, 1,
        // 0, 0.
        trailer[i] = static_cast<unsigned char>((crc_ >> (8 * i)) & 0xff);
        trailer[4 + i] = static_cast<unsigned char>((size >> (8 * i)) & 0xff);
    }
    return put(reinterpret_cast<const char *>(trailer), sizeof trailer);
}
