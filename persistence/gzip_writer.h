// A gzip stream written to a file descriptor, compressed on several threads
// at once: the text is cut into blocks, each block is deflated on its own
// with the end of the block before it as its dictionary, and the blocks
// are written in order as one deflate stream (each but the last ends on a
// byte boundary).  Any gzip reader reads the result as a single member.
#ifndef QUENDAL_PERSISTENCE_GZIP_WRITER_H
#define QUENDAL_PERSISTENCE_GZIP_WRITER_H

#include <cstddef>
#include <deque>
#include <future>
#include <string>

class gzip_writer {
public:
    // Writes to fd (not closed here) at the zlib level (1 to 9).
    gzip_writer(int fd, int level);
    ~gzip_writer();
    gzip_writer(const gzip_writer &) = delete;
    gzip_writer &operator=(const gzip_writer &) = delete;

    // False once anything failed (compression or the write itself).
    bool write(const char *data, size_t size);
    // Compresses what is left and writes the trailer; false on any failure.
    bool finish();

    // How much text a block holds.
    static const size_t block_size = 256 * 1024;

private:
    struct block {
        std::string compressed;
        unsigned long crc = 0;
        size_t size = 0;
        bool ok = false;
    };
    void submit(bool last);
    bool drain(size_t keep);
    bool put(const char *data, size_t size);

    int fd_;
    int level_;
    bool ok_ = true;
    bool header_written_ = false;
    bool finished_ = false;
    std::string pending_;     // text not yet given to a block
    std::string dictionary_;  // the last 32 KB before pending_
    std::deque<std::future<block>> running_;
    unsigned long crc_ = 0;
    unsigned long long total_ = 0;
    size_t threads_;
};

#endif
