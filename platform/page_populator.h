// Faulting fresh memory in ahead of its use, on a thread of its own.
//
// The system zeroes every page the first time it is touched; for a program
// that fills hundreds of megabytes of fresh memory (a big drawing's tree, an
// importer's model) that zeroing is a good part of its time.  A
// page_populator has its own thread fault the pages of a region in a few
// huge pages ahead of how far the region has been used, so that the using
// thread finds them ready.  The pages are only faulted in, never written,
// and never further than that distance past what is used.  Where the system
// cannot do that (MADV_POPULATE_WRITE is Linux 5.14), the thread stops
// helping.
#ifndef QUENDAL_PAGE_POPULATOR_H
#define QUENDAL_PAGE_POPULATOR_H

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace quendal {

class page_populator {
public:
    // How often the user reports its progress, and how far ahead of it the
    // pages are faulted in.
    static constexpr size_t step = static_cast<size_t>(2) << 20;
    static constexpr size_t ahead = 3 * step;

    page_populator() = default;
    page_populator(const page_populator &) = delete;
    page_populator &operator=(const page_populator &) = delete;
    ~page_populator() { stop(); }

    // The region [start, end) (start a page boundary) is used from start
    // on; it replaces any region given before.  The thread starts with the
    // first region after construction or stop.
    void region(char *start, char *end);

    // What is used of the region has reached at.
    void reached(char *at);

    // Ends the thread and forgets the region (also done by the destructor):
    // nothing more is faulted in until a region is given again.
    void stop();

private:
    void run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::thread thread_;
    char *populated_ = nullptr;  // faulted in up to here
    char *frontier_ = nullptr;   // used up to here
    char *end_ = nullptr;
    unsigned generation_ = 0;
    bool stopping_ = false;
    bool failed_ = false;
};

}  // namespace quendal

#endif
