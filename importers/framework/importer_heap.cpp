#include "importer_heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#ifdef QUENDAL_SANITIZED

// A sanitized build keeps its sanitizer's allocator, and no heap of ours.
void reserve_importer_heap() {}

#else

void reserve_importer_heap()
{
#ifdef MADV_HUGEPAGE
    const size_t huge_page = static_cast<size_t>(2) << 20;
    const size_t reserve = static_cast<size_t>(256) << 20;
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * reserve));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * reserve));
    void *block = malloc(reserve);
    if (block) {
        uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge_page - 1) & ~(huge_page - 1);
        uintptr_t end = (reinterpret_cast<uintptr_t>(block) + reserve) & ~(huge_page - 1);
        if (end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_HUGEPAGE);
        // Given back to the heap, which keeps it (the trim threshold is
        // above it).
        free(block);
    }
    // Large blocks are mapped on their own again, as by default.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

#endif
