// A gzip stream written to a file descriptor, compressed on several threads
// at once: the text is cut into blocks, each block is deflated on its own
// with the end of the block before it as its dictionary, and the blocks
// are written in order as one deflate stream (each but the last ends on a
// byte boundary).  Any gzip reader reads the result as a single member.
// The worker threads, their compressors and the block buffers are made
// once and reused; a text of one block is compressed without threads, and
// so is every block when no worker thread can be started (a task limit):
// the writing thread then compresses them itself.
// Every compressor and buffer is made by the writing thread, so the workers
// never allocate (a thread that does gets a heap of its own, mapped page by
// page), and the writing thread compresses the next waiting block itself
// rather than wait for a worker.  Which thread compresses a block never
// changes the bytes written.
#ifndef QUENDAL_PERSISTENCE_GZIP_WRITER_H
#define QUENDAL_PERSISTENCE_GZIP_WRITER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class gzip_writer {
public:
    // Writes to fd (not closed here) at the zlib level (1 to 9), the text
    // cut into blocks of block_bytes, compressed on at most workers threads
    // besides the writing one (none: all on the writing thread).
    gzip_writer(int fd, int level, size_t workers = default_workers(), size_t block_bytes = default_block_size);
    ~gzip_writer();
    gzip_writer(const gzip_writer &) = delete;
    gzip_writer &operator=(const gzip_writer &) = delete;

    // False once anything failed (compression or the write itself).
    bool write(const char *data, size_t size);
    // Compresses what is left and writes the trailer; false on any failure.
    bool finish();

    // How much text a block holds unless told.
    static const size_t default_block_size = 1024 * 1024;
    // Three workers keep up with the text as fast as it is made (more
    // measure the same); fewer on a machine with fewer processors.
    static size_t default_workers();

private:
    struct block {
        std::string text;
        std::string dictionary;
        std::string compressed;
        unsigned long crc = 0;
        bool last = false;
        bool ok = false;
        bool done = false;
    };
    struct compressor;

    void submit(bool last);
    bool writeOldest();
    bool put(const char *data, size_t size);
    void startWorkers();
    void work(compressor *z);
    compressor &own();
    static void compress(compressor &z, block &b, int level);

    int fd_;
    int level_;
    size_t block_size_;
    bool ok_ = true;
    bool header_written_ = false;
    bool finished_ = false;
    std::unique_ptr<block> filling_;  // the block being filled
    std::string dictionary_;          // the last 32 KB before it
    unsigned long crc_ = 0;
    unsigned long long total_ = 0;

    size_t thread_count_ = 0;  // the workers wanted
    bool workers_started_ = false;
    std::vector<std::unique_ptr<compressor>> compressors_;  // one a worker
    std::unique_ptr<compressor> own_;                       // this thread's
    std::vector<std::thread> workers_;
    std::mutex lock_;
    std::condition_variable work_ready_, work_done_;
    std::deque<block *> waiting_;                  // blocks no worker has taken yet
    std::deque<std::unique_ptr<block>> in_order_;  // every block handed on, oldest first
    std::vector<std::unique_ptr<block>> spare_;
    bool stopping_ = false;
};

#endif
