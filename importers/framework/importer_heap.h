// The heap of an importer program.  A big drawing becomes hundreds of
// megabytes of small objects: the heap is grown once up front, backed by
// huge pages and kept, and a thread of its own faults its pages in a few
// huge pages ahead of the heap's use, so that the reading thread neither
// takes tens of thousands of page faults nor zeroes fresh memory itself.
#ifndef QUENDAL_IMPORTER_HEAP_H
#define QUENDAL_IMPORTER_HEAP_H

// Grows the heap and sets its populator up (nothing is faulted in until the
// heap is used past its first huge page).  Again after stop_heap_populator,
// the heap is set up anew.
void reserve_importer_heap();

// Ends the populator's thread; nothing more is faulted in.
void stop_heap_populator();

#endif
