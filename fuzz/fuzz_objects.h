// The objects of a run (storable.h): the check that nothing a run made
// stays alive after it.
#ifndef QUENDAL_FUZZ_OBJECTS_H
#define QUENDAL_FUZZ_OBJECTS_H

#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "storable.h"

namespace fuzz {

inline int live_objects()
{
    return storable_objects ? storable_objects->count : 0;
}

// Every object a run made must be gone when it ends: a read that leaves
// objects alive that no document owns is a finding.
inline void expect_live_objects(int expected)
{
    if (live_objects() == expected)
        return;
    fprintf(stderr, "fuzz: %d objects alive after the run, %d expected\n", live_objects(), expected);
    storable::dumpObjects(storable_objects, stderr);
    abort();
}

// The live objects now.
inline std::unordered_set<storable *> live_objects_now()
{
    std::unordered_set<storable *> live;
    col_node *node = storable_objects ? storable_objects->first : nullptr;
    for (int i = 0; storable_objects && i < storable_objects->count; ++i, node = node->next)
        live.insert(static_cast<storable *>(node->data));
    return live;
}

}  // namespace fuzz

#endif
