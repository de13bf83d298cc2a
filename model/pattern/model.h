// The plain pattern model: VModel lists the parts of a shoe model and owns
// its table of line-property names, VPropertyTable.  Both are persistent
// ("model", "property-table").  The main program wraps a VModel in its
// document; the importer programs write it directly.
#ifndef QUENDAL_MODEL_MODEL_H
#define QUENDAL_MODEL_MODEL_H

#include "containers.h"
#include "storable.h"

class VPart;

// The sorted names (strcmp order, equal names side by side) of the line
// properties of a model; a line's property indexes are positions here.
class VPropertyTable : public storable {
public:
    col_array names;  // owned NUL-terminated strings

    static storableClass record;
    static storable *create();

    VPropertyTable();
    ~VPropertyTable() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;

    // The position of the name, or -1 when it is not in the table.
    int findName(const char *name);
    // The position of the name, inserting a copy at its sorted place when it
    // is missing.  The property indexes of every live line that pointed at or
    // after that place move up by one, so they keep naming the same texts.
    // -1 for a null name.
    int insertName(const char *name);
#ifndef QUENDAL_IMPORTER_BUILD
    // The name at a position; null outside the table.
    const char *nameAt(int index) const;
#else
    // The name at index modulo the number of names; null for an empty
    // table.
    const char *nameAt(int index) const;
    // The importer framework's additions (importers/framework,
    // property_table.cpp):
    // inserts a copy of name after the equal names (nothing for null) and
    // leaves the cursor on the last name;
    void insertSorted(const char *name);
    // the index of name, inserted first when absent (as insertName); -1
    // for null;
    int propertyIndex(const char *name);
    // the names replaced by copies of other's, in their order.
    void assign(const VPropertyTable *other);
#endif
};

class VModel : public storable {
public:
    char *reference;         // owned; null when missing
    double base_size;
    int base_gradingsystem;  // 1 UK, 2 USA, 3 MX, anything else Europe
    int key;                 // the model server's key; 0 none
    VPropertyTable *props;   // owned; may be null
    col_list parts;          // VPart, not owned; document order

    static storableClass record;
    static storable *create();

    VModel();
    ~VModel() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void restorePointers() override;
#ifdef QUENDAL_IMPORTER_BUILD
    // reference := a copy of text (null allowed), the old one freed
    // (importers/framework).
    void setReference(const char *text);
#endif
};

#endif
