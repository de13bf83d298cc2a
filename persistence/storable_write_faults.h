// A seam in the writing of document files: a test sets a fault and the next
// writes of named files fail at that place, as a full disk, a failing close
// or a failing rename would.  Nothing but tests sets it.
#ifndef QUENDAL_PERSISTENCE_STORABLE_WRITE_FAULTS_H
#define QUENDAL_PERSISTENCE_STORABLE_WRITE_FAULTS_H

#include <cstddef>

struct storable_write_fault {
    enum place { none, after_bytes, on_close, on_rename };
    place where = none;
    // after_bytes: how many bytes of the document text get written before
    // the write fails (with ENOSPC).
    size_t bytes = 0;
};

// The fault in force; none by default.
extern storable_write_fault storable_write_fault_injected;

#endif
