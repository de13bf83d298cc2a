// Persistent objects: the storable base class, the class registry, the list
// of live objects, and the attribute lists through which an object saves and
// loads itself.
#ifndef QUENDAL_STORABLE_H
#define QUENDAL_STORABLE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <typeinfo>

#include "containers.h"
#include "point3d.h"

class storable;
class storable_attr_list;

typedef storable *(*storable_factory)();

// The registration record of a persistent class: its class id and the
// factory that builds a bare object of it.  One static instance per class;
// constructing it registers the class.
class storableClass {
public:
    const char *classId;
    storable_factory factory;

    storableClass(const char *class_id, storable_factory factory);
    static storableClass *find(const char *class_id);
};

class storable {
public:
    int id;
    int save_flag;

    storable();
    storable(const storable &) = delete;
    storable &operator=(const storable &) = delete;
    virtual ~storable();

    virtual storableClass *classRecord() = 0;
    virtual int isMainObject() { return 0; }
    virtual int isUndefined() { return 0; }
    virtual storable *clone();
    virtual storable_attr_list *save() = 0;
    virtual void load(storable_attr_list *attributes) = 0;
    virtual void restorePointers() {}
    virtual void afterRestore() {}

    const char *classId() { return classRecord() ? classRecord()->classId : ""; }
    // The object's id as it stands in the document being read.
    int documentId() const;

    static storable *create(storableClass *record, int document_id);
    static storable *findObject(int document_id);

    // Replaces the document id that load left in a pointer field by the
    // object it names.  A missing object, or one of another class than the
    // field's, leaves null and answers 0; the wrong class is reported on
    // standard error.
    static int resolvePointer(storable **field);
    template <class T> static int resolvePointer(T **field)
    {
        storable *target = lookupPointerTarget(reinterpret_cast<intptr_t>(*field));
        T *typed = target ? dynamic_cast<T *>(target) : nullptr;
        if (target && !typed)
            reportWrongClass(reinterpret_cast<intptr_t>(*field), target, storedClassName<T>(0));
        *field = typed;
        return typed ? 1 : 0;
    }

    static col_list *objectsOfClass(storableClass *record);
    static void renumberAll();
    // The objects made one after the other since a mark (runMark before
    // making them, madeSince after: they are the end of the list then), to
    // be put at the end of the list later, as if made at that moment: their
    // place in the list is their place in a file written and the order of
    // renumberAll.  The objects of a run must live until it is moved.
    struct run {
        col_node *first = nullptr, *last = nullptr;
    };
    static int runMark();
    static run madeSince(int mark);
    static void moveToEnd(const run &objects);
    static storable *findFirstOfClass(storableClass *record);
    static storable *findFirstOfClassName(const char *class_id);
    static col_list *classesWithPrefix(const char *prefix);
    static int deleteAll();
    static int deleteAllOfClass(storableClass *record);
    static int resetNextId();
    static void printStatistics(FILE *stream);
    static void printClasses(FILE *stream);
    static void dumpObjects(col_list *list, FILE *stream);

private:
    // The class name a file gives T (its registration's class id), or for a
    // class without one its C++ name.
    template <class T> static auto storedClassName(int) -> decltype(T::record.classId)
    {
        return T::record.classId;
    }
    template <class T> static const char *storedClassName(long) { return typeid(T).name(); }
    static storable *lookupPointerTarget(intptr_t document_id);
    static void reportWrongClass(intptr_t document_id, storable *target, const char *wanted);
};

// Process-wide state of the library.
extern col_list *storable_objects;
extern col_list *storable_classes;
extern int storable_next_id;
extern int storable_id_base;

// Header texts written into every document; each program's main sets them.
extern const char *storable_app_name;
extern const char *storable_app_version;
extern const char *storable_app_author;
extern const char *storable_app_copyright;

// A double as documents write it: "%lf" (six decimals, rounded exactly).
std::string storable_double_text(double value);

// One attribute: name, type, value text and up to two indexes (-1: none).
// The name and type are one allocation (the type follows the name), or live
// in the attribute's own allocation when it was made by make(); the value is
// malloc'ed on its own and may be replaced by a caller.
class storable_attr {
public:
    char *name;
    char *type;
    char *value;
    int index;
    int subindex;

    storable_attr(const char *name, const char *value, const char *type, int index = -1, int subindex = -1);
    storable_attr(const storable_attr &other);
    storable_attr &operator=(const storable_attr &other);
    ~storable_attr();

    // Replaces the value by a copy of text (null: empty).
    void setValue(const char *text);

    // A new attribute (delete frees it) holding its name, type and value
    // itself: one allocation for each of the many attributes a document is
    // made of, where the constructor makes three.  Its value is then no
    // block of its own: setValue replaces a value.
    static storable_attr *make(const char *name, const char *value, const char *type, int index = -1,
                               int subindex = -1);

    static void *operator new(size_t size);
    static void *operator new(size_t size, size_t extra);
    static void operator delete(void *block);
    static void operator delete(void *block, size_t extra);

private:
    struct inline_names {};
    storable_attr(inline_names, const char *name, size_t name_size, const char *type, size_t type_size,
                  const char *value, size_t value_size, int index, int subindex);
    char *inlineNames() { return reinterpret_cast<char *>(this + 1); }
    // Whether the value is still the one make put after the names.
    bool valueInline();
};

// The owned list of attributes through which an object saves and loads.
class storable_attr_list : public col_list {
public:
    storable_attr_list() : col_list(0) {}
    storable_attr_list(const storable_attr_list &other);
    storable_attr_list &operator=(const storable_attr_list &other);
    ~storable_attr_list() override;

    storable_attr *add(const char *name, const char *value, const char *type, int index = -1, int subindex = -1);
    void addInt(const char *name, int value, int index = -1, int subindex = -1);
    void addDouble(const char *name, double value, int index = -1, int subindex = -1);
    void addBool(const char *name, bool value, int index = -1, int subindex = -1);
    void addPoint3d(const char *name, const point3d &value, int index = -1, int subindex = -1);
    void addPointer(const char *name, const storable *value, int index = -1, int subindex = -1);
    void addString(const char *name, const char *value, int index = -1, int subindex = -1);
    void addIdentifier(const char *name, long value, int index = -1, int subindex = -1);

    storable_attr *find(const char *name, int index = -1, int subindex = -1);
    int getInt(const char *name, int &out, int index = -1, int subindex = -1);
    int getDouble(const char *name, double &out, int index = -1, int subindex = -1);
    int getBool(const char *name, bool &out, int index = -1, int subindex = -1);
    int getPoint3d(const char *name, point3d &out, int index = -1, int subindex = -1);
    int getIdentifier(const char *name, int &out, int index = -1, int subindex = -1);
    // Points out to the unescaped text in a buffer shared by every call,
    // valid until the next call.
    int getString(const char *name, const char *&out, int index = -1, int subindex = -1);
    int getString(const char *name, std::string &out, int index = -1, int subindex = -1);
    // Stores the document id of the target in the pointer field; the class's
    // restorePointers turns it into the object (storable::resolvePointer).
    int getPointerId(const char *name, intptr_t &out, int index = -1, int subindex = -1);
    template <class T> int getPointer(const char *name, T **out, int index = -1, int subindex = -1)
    {
        intptr_t id = 0;
        if (!getPointerId(name, id, index, subindex))
            return 0;
        *out = reinterpret_cast<T *>(id);
        return 1;
    }

    void deleteAll();
    void removeAttribute(storable_attr *attribute);

    // The escaping of string values and its reverse; without line_breaks
    // only "&amp;", "&lt;" and "&gt;" are turned back.
    static std::string escape(const char *text);
    static std::string unescape(const char *text, bool line_breaks = true);
};

// Keeps the attributes of an object whose class id was not registered when it
// was read, so that it survives a read and a later write.
class storableUndefined : public storable {
public:
    storable_attr_list *attributes;

    storableUndefined();
    ~storableUndefined() override;
    static storableClass record;
    static storable *create();

    storableClass *classRecord() override { return &record; }
    int isUndefined() override { return 1; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
    void print(FILE *stream);
};

#endif
