#include "importer_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "page_populator.h"

#ifdef QUENDAL_SANITIZED

// A sanitized build keeps its sanitizer's allocator, and no heap of ours.
void reserve_importer_heap() {}
void stop_heap_populator() {}

#else

namespace {

const size_t huge_page = quendal::page_populator::step;

// The reserved part of the main heap, [heap_start, heap_end), and the
// address past which an allocation next reports the heap's use (never,
// until a heap is reserved).  The heap is used from its start upwards, so
// the end of the highest block handed out is how far it is used.
std::atomic<uintptr_t> report_at{UINTPTR_MAX};
std::atomic<uintptr_t> heap_start{0}, heap_end{0};
std::atomic<bool> populating{false};

// Lives until the program ends (an allocation on any thread may still
// report to it), its thread ended by stop_heap_populator.
quendal::page_populator &populator()
{
    static quendal::page_populator *const the_populator = new quendal::page_populator;
    return *the_populator;
}

// An allocation on any thread ended at or past report_at.
__attribute__((noinline)) void heap_used_to(uintptr_t end)
{
    uintptr_t start = heap_start.load(std::memory_order_relaxed), limit = heap_end.load(std::memory_order_relaxed);
    if (end < start || end >= limit)
        return;  // not the reserved heap (another thread's arena, a mapped block)
    report_at.store(end + huge_page, std::memory_order_relaxed);
    if (!populating.exchange(true))
        populator().region(reinterpret_cast<char *>(start), reinterpret_cast<char *>(limit));
    populator().reached(reinterpret_cast<char *>(end));
}

inline void note_allocation(void *block, size_t size)
{
    uintptr_t end = reinterpret_cast<uintptr_t>(block) + size;
    if (end >= report_at.load(std::memory_order_relaxed))
        heap_used_to(end);
}

}  // namespace

// Every C++ allocation (operator new[] and the nothrow forms come here too)
// reports how far it reaches, as the standard operator new does otherwise.
void *operator new(std::size_t size)
{
    for (;;) {
        if (void *block = std::malloc(size ? size : 1)) {
            note_allocation(block, size);
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void reserve_importer_heap()
{
#ifdef MADV_HUGEPAGE
    const size_t reserve = static_cast<size_t>(256) << 20;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * reserve));
    void *block = malloc(reserve);
    if (block) {
        uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
        uintptr_t end = (reinterpret_cast<uintptr_t>(block) + reserve) & ~(huge_page - 1);
        if (end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
        // Only a block of the main heap, which the break was just moved
        // past, stays ours once freed: one mapped on its own is given back.
        char *block_end = static_cast<char *>(block) + reserve, *brk_now = static_cast<char *>(sbrk(0));
        bool in_heap = block_end <= brk_now && static_cast<size_t>(brk_now - block_end) < huge_page;
        free(block);
        if (end > start && in_heap) {
            heap_start.store(start, std::memory_order_relaxed);
            heap_end.store(end, std::memory_order_relaxed);
            report_at.store(start + huge_page, std::memory_order_relaxed);
        }
    }
    // Large blocks are mapped on their own again, as by default.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void stop_heap_populator()
{
    report_at.store(UINTPTR_MAX, std::memory_order_relaxed);
    if (populating.exchange(false))
        populator().stop();
}

#endif
