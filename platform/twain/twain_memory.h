// Movable memory handles as the TWAIN source manager and its sources hand
// them over: a handle is allocated zero-filled, locked to get at its bytes,
// unlocked and freed.  The block's size stays known, so a reader of a
// handed-over block never reads past it.
#ifndef QUENDAL_PLATFORM_TWAIN_MEMORY_H
#define QUENDAL_PLATFORM_TWAIN_MEMORY_H

#include <cstddef>

#include "twain_types.h"

// A zero-filled block of size bytes; null when it cannot be allocated.
TW_HANDLE twain_global_alloc(TW_UINT32 size);
// Frees a block (null does nothing).
void twain_global_free(TW_HANDLE handle);
// The block's bytes (null for a null handle); each lock is matched by an
// unlock.
TW_MEMREF twain_global_lock(TW_HANDLE handle);
void twain_global_unlock(TW_HANDLE handle);
// The block's size in bytes; 0 for a null handle.
size_t twain_global_size(TW_HANDLE handle);
// Locks not yet matched by an unlock, over all blocks (for tests).
long twain_global_lock_count();
// Blocks allocated and not yet freed (for tests).
long twain_global_block_count();

#endif
