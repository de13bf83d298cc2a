#include "gzip_writer.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace {

const size_t window = 32768;

}  // namespace

gzip_writer::gzip_writer(int fd, int level) : fd_(fd), level_(std::clamp(level, 1, 9))
{
    unsigned n = std::thread::hardware_concurrency();
    threads_ = std::clamp<size_t>(n, 1, 8);
    pending_.reserve(block_size);
}

gzip_writer::~gzip_writer()
{
    // Blocks still being compressed are waited for (and dropped).
    for (std::future<block> &f : running_)
        if (f.valid())
            f.wait();
}

bool gzip_writer::put(const char *data, size_t size)
{
    while (size > 0 && ok_) {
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

void gzip_writer::submit(bool last)
{
    if (!header_written_) {
        // No name, no time; the system byte says Unix, as zlib writes it.
        static const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 3};
        header_written_ = true;
        put(reinterpret_cast<const char *>(header), sizeof header);
    }
    std::string text;
    text.swap(pending_);
    std::string dictionary = dictionary_;
    if (!last) {
        if (text.size() >= window)
            dictionary_.assign(text, text.size() - window, window);
        else {
            dictionary_ += text;
            if (dictionary_.size() > window)
                dictionary_.erase(0, dictionary_.size() - window);
        }
    }
    int level = level_;
    running_.push_back(std::async(std::launch::async, [text = std::move(text), dictionary = std::move(dictionary),
                                                       level, last]() {
        block b;
        b.size = text.size();
        b.crc = crc32(0L, reinterpret_cast<const Bytef *>(text.data()), static_cast<uInt>(text.size()));
        z_stream s{};
        if (deflateInit2(&s, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return b;
        if (!dictionary.empty())
            deflateSetDictionary(&s, reinterpret_cast<const Bytef *>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size()));
        b.compressed.resize(deflateBound(&s, static_cast<uLong>(text.size())) + 64);
        s.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
        s.avail_in = static_cast<uInt>(text.size());
        s.next_out = reinterpret_cast<Bytef *>(&b.compressed[0]);
        s.avail_out = static_cast<uInt>(b.compressed.size());
        int rc = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        b.ok = last ? rc == Z_STREAM_END : (rc == Z_OK && s.avail_in == 0 && s.avail_out > 0);
        b.compressed.resize(b.compressed.size() - s.avail_out);
        deflateEnd(&s);
        return b;
    }));
    pending_.reserve(block_size);
}

bool gzip_writer::drain(size_t keep)
{
    while (running_.size() > keep) {
        block b = running_.front().get();
        running_.pop_front();
        if (!b.ok)
            ok_ = false;
        if (!ok_)
            continue;
        crc_ = crc32_combine(crc_, b.crc, static_cast<z_off_t>(b.size));
        total_ += b.size;
        put(b.compressed.data(), b.compressed.size());
    }
    return ok_;
}

bool gzip_writer::write(const char *data, size_t size)
{
    if (finished_)
        return false;
    while (size > 0 && ok_) {
        size_t n = std::min(size, block_size - pending_.size());
        pending_.append(data, n);
        data += n;
        size -= n;
        if (pending_.size() == block_size) {
            submit(false);
            drain(2 * threads_);
        }
    }
    return ok_;
}

bool gzip_writer::finish()
{
    if (finished_)
        return ok_;
    finished_ = true;
    if (ok_)
        submit(true);
    drain(0);
    if (!ok_)
        return false;
    unsigned char trailer[8];
    unsigned long long size = total_;
    for (int i = 0; i < 4; ++i) {
        trailer[i] = static_cast<unsigned char>((crc_ >> (8 * i)) & 0xff);
        trailer[4 + i] = static_cast<unsigned char>((size >> (8 * i)) & 0xff);
    }
    return put(reinterpret_cast<const char *>(trailer), sizeof trailer);
}
