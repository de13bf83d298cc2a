// Small helpers shared by the sources of the samples engine.
#ifndef QUENDAL_OUTPUT_SAMPLES_SUPPORT_H
#define QUENDAL_OUTPUT_SAMPLES_SUPPORT_H

#include <vector>

#include "containers.h"

namespace samples {

// The elements of the list, in order, as a snapshot: the caller may change
// the list while walking it.
template <typename T>
std::vector<T *> items(const col_list &list)
{
    std::vector<T *> out;
    out.reserve(static_cast<size_t>(list.count > 0 ? list.count : 0));
    col_node *node = list.first;
    for (int i = 0; i < list.count && node; ++i, node = node->next)
        out.push_back(static_cast<T *>(node->data));
    return out;
}

template <typename T, typename F>
void each(const col_list &list, F f)
{
    for (T *item : items<T>(list))
        f(item);
}

}  // namespace samples

#endif
