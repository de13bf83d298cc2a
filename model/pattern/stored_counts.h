// Reading a counted list of entries ("nscaled" and "scaled" 0 .. n-1, and
// the like) from an object's attributes without trusting the count: a real
// count never exceeds the number of attributes of the object.
#ifndef QUENDAL_MODEL_STORED_COUNTS_H
#define QUENDAL_MODEL_STORED_COUNTS_H

#include <algorithm>
#include <cstring>
#include <vector>

#include "shell.h"
#include "storable.h"

// The indexes to read: 0 .. count - 1 when the count is plausible (then
// `checked` is true and a missing entry is the caller's to report); for a
// count above the number of attributes, after a warning in the log, the
// indexes below the count under which an entry is present, in order.
inline std::vector<int> stored_entry_indexes(storable_attr_list *list, const char *count_key, const char *entry_key,
                                             int count, const char *object, long id, bool &checked)
{
    std::vector<int> indexes;
    checked = true;
    if (count <= 0)
        return indexes;
    if (count <= list->count) {
        indexes.reserve(count);
        for (int i = 0; i < count; ++i)
            indexes.push_back(i);
        return indexes;
    }
    checked = false;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        if (a->index >= 0 && a->index < count && a->subindex == -1 && !strcmp(a->name, entry_key))
            indexes.push_back(a->index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    log_printf("Warning: bad \"%s\" %d on %s n. %ld, %d read !\n", count_key, count, object, id,
               static_cast<int>(indexes.size()));
    return indexes;
}

#endif
