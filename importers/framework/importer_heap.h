// The heap of an importer program.  A big drawing becomes hundreds of
// megabytes of small objects: the heap is grown once up front, backed by
// huge pages and kept, so that the reading thread takes a few hundred page
// faults where it would take tens of thousands.
#ifndef QUENDAL_IMPORTER_HEAP_H
#define QUENDAL_IMPORTER_HEAP_H

// Grows the heap and keeps it (nothing is faulted in until it is used).
void reserve_importer_heap();

#endif
