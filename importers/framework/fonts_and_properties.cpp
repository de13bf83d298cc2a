/*
 * Picks an installed font by name prefix, measures a formatted message without printing it, and
 * keeps a property table's names as strdup copies, inserted in strcmp order or copied whole from
 * another table.
 */
#include "fonts_and_properties.h"

#include <glib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char *find_font_by_prefix(const char *prefix)
{
    GList *names = get_text_font_names();
    if (!names)
        return nullptr;
    if (prefix && *prefix) {
        size_t n = strlen(prefix);
        for (GList *l = names; l; l = l->next) {
            const char *name = static_cast<const char *>(l->data);
            if (name && strncmp(name, prefix, n) == 0)
                return name;
        }
    }
    return static_cast<const char *>(names->data);
}

int discard_message(const char *format, ...)
{
    if (!format)
        return 0;
    va_list args;
    va_start(args, format);
    // With a null buffer of size zero vsnprintf only counts: "%d mm" with 12 gives 5.
    int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    return length;
}

// ---------------------------------------------------------------- VPropertyTable

void VPropertyTable::insertSorted(const char *name)
{
    if (!name)
        return;
    unsigned int place = 0;
    // Equal names are passed too, so a duplicate lands after its twin: "b" put into "a", "b", "c"
    // gets place 2.
    while (place < names.count && strcmp(static_cast<const char *>(names.data[place]), name) <= 0)
        ++place;
    names.insertAt(strdup(name), names.data + place);
    names.cursor = names.data + names.count - 1;
}

int VPropertyTable::propertyIndex(const char *name)
{
    return insertName(name);
}

void VPropertyTable::assign(const VPropertyTable *other)
{
    // Self-assignment must stop here, since the loop below would free the very names to be copied.
    if (other == this)
        return;
    for (unsigned int i = 0; i < names.count; ++i)
        free(names.data[i]);
    names.clear();
    if (!other)
        return;
    for (unsigned int i = 0; i < other->names.count; ++i)
        names.insertAt(strdup(static_cast<const char *>(other->names.data[i])), names.data + names.count);
    if (names.count > 0)
        names.cursor = names.data + names.count - 1;
}
