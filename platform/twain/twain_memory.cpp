/*
 * Hands out zero-filled heap blocks, each behind a header that keeps its size and lock count; the
 * handle is the header's address and a lock returns the bytes after it. Blocks never move, so a
 * lock is bookkeeping, summed with the live blocks in two atomic totals.
 */
#include "twain_memory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// The header in front of each block; the handle points at it.
struct block_header {
    size_t size;
    long locks;
    alignas(16) unsigned char data[1];
};

std::atomic<long> open_locks{0};
std::atomic<long> live_blocks{0};

block_header *header_of(TW_HANDLE handle)
{
    return static_cast<block_header *>(handle);
}

}  // namespace

TW_HANDLE twain_global_alloc(TW_UINT32 size)
{
    // One byte beyond size is allocated, so a block of size 0 still has a zero byte at data.
    void *raw = std::calloc(1, offsetof(block_header, data) + size + 1);
    if (!raw)
        return nullptr;
    block_header *h = static_cast<block_header *>(raw);
    h->size = size;
    h->locks = 0;
    ++live_blocks;
    return h;
}

void twain_global_free(TW_HANDLE handle)
{
    if (!handle)
        return;
    // Locks still held on the block leave the total together with it.
    open_locks -= header_of(handle)->locks;
    --live_blocks;
    std::free(handle);
}

TW_MEMREF twain_global_lock(TW_HANDLE handle)
{
    if (!handle)
        return nullptr;
    ++header_of(handle)->locks;
    ++open_locks;
    return header_of(handle)->data;
}

void twain_global_unlock(TW_HANDLE handle)
{
    if (!handle || header_of(handle)->locks <= 0)
        return;
    --header_of(handle)->locks;
    --open_locks;
}

size_t twain_global_size(TW_HANDLE handle)
{
    return handle ? header_of(handle)->size : 0;
}

long twain_global_lock_count()
{
    return open_locks;
}

long twain_global_block_count()
{
    return live_blocks;
}
