/*
 * Keeps one thread faulting pages in ahead of the position reported through reached. The region's
 * pointers are shared under lock_, and run works out the next range from them on each turn,
 * sleeping when there is nothing to do.
 */
#include "page_populator.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

namespace quendal {

void page_populator::region(char *start, char *end)
{
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_)
        return;
    if (!thread_.joinable())
        thread_ = std::thread(&page_populator::run, this);
    populated_ = frontier_ = start;
    end_ = end;
    ++generation_;
    wake_.notify_one();
}

void page_populator::reached(char *at)
{
    std::lock_guard<std::mutex> hold(lock_);
    frontier_ = at;
    wake_.notify_one();
}

void page_populator::stop()
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_one();
    // Joined without lock_, which run needs in order to see stopping_.
    if (thread_.joinable())
        thread_.join();
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = false;
    populated_ = frontier_ = end_ = nullptr;
}

void page_populator::run()
{
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        // Whole huge pages: the region starts on one.
        char *used = reinterpret_cast<char *>(reinterpret_cast<uintptr_t>(frontier_) & ~(uintptr_t(step) - 1));
        char *from = std::max(populated_, used);
        // For a region from 0 with the frontier at 5 MiB, used is 4 MiB and the range ends at 10
        // MiB, taken in three turns.
        char *to = end_ && frontier_ ? std::min(used + ahead, end_) : nullptr;
        if (failed_ || !to || from >= to) {
            wake_.wait(hold);
            continue;
        }
        size_t length = std::min(step, static_cast<size_t>(to - from));
        // While unlocked, region may install another range; the old result must not then move its
        // populated_.
        unsigned generation = generation_;
        hold.unlock();
#ifdef MADV_POPULATE_WRITE
        bool done = madvise(from, length, MADV_POPULATE_WRITE) == 0;
#else
        bool done = false;
#endif
        hold.lock();
        if (!done)
            failed_ = true;
        else if (generation == generation_)
            populated_ = from + length;
    }
}

}  // namespace quendal
