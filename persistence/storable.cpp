/*
 * Keeps the list of living objects and the registry of their classes, and turns attribute values
 * into text and back. Constructing a storable gives it an id and appends it to storable_objects;
 * destroying it takes it out. clone shows the whole cycle: save, create, load, restorePointers,
 * afterRestore, with pointers resolved last because they are looked up by id among living objects.
 * Many searches start at a list's cursor and step count times around the ring, and some leave the
 * cursor at what they found. Construction, destruction and the run functions hold one recursive
 * mutex.
 */
#include "storable.h"
#include "read_errors.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <glib.h>
#include <strings.h>

// Constant initialisation sets these before any constructor runs, so the objects built at
// init_priority 101 can already fill the lists and advance the counter, and no later initialiser
// resets them.
col_list *storable_objects = nullptr;
col_list *storable_classes = nullptr;
// The id the next constructed object gets. renumberAll and resetNextId work it out again from the
// living objects.
int storable_next_id = 1;
// Added to a document's ids to get the ids in memory, which keeps them apart from objects already
// there. With base 100, document id 7 is object 107, and documentId gives 7 back.
int storable_id_base = 0;
// While a read restores its pointers (storable_io.cpp): the first id of the
// objects made after the document's own, such as a table the restore makes
// for a document that names none.  A pointer of the document never names
// one of those; 0 otherwise.
int storable_restore_id_limit = 0;

const char *storable_app_name = "storable-no-name";
const char *storable_app_version = "0.0.0";
const char *storable_app_author = "unknown";
const char *storable_app_copyright = "owner";

namespace {

// Statically allocated, so it needs no initialisation and is usable by the
// earliest static constructor.
GRecMutex storable_mutex;

// Made on first use, because static objects may be constructed before any set-up code runs. The
// constructor calls this with storable_mutex held, so two threads cannot both make the list.
col_list &live_objects()
{
    if (!storable_objects)
        storable_objects = new col_list(0);
    return *storable_objects;
}

}  // namespace

// ---------------------------------------------------------------- registry

storableClass::storableClass(const char *class_id, storable_factory make) : classId(class_id), factory(make)
{
    if (!storable_classes)
        storable_classes = new col_list(0);
    // The null test comes first, as strcmp must not be given null. Two names are reserved, and a
    // name registered twice would leave find no way to tell the records apart, so any of these
    // ends the program.
    if (!class_id || !strcmp(class_id, "STORABLE") || !strcmp(class_id, "STORABLE-HEADER") || find(class_id)) {
        fprintf(stderr, "FATAL ERROR:\n");
        fprintf(stderr, "Duplicated storable CLASSNAME: '%s'\n\n", class_id ? class_id : "");
        exit(1);
    }
    storable_classes->append(this);
}

storableClass *storableClass::find(const char *class_id)
{
    if (!storable_classes || !class_id || storable_classes->count == 0)
        return nullptr;
    col_list *list = storable_classes;
    // Starting at the cursor makes repeated lookups of one class succeed at the first comparison,
    // since a hit leaves the cursor on its record. The count, not a null link, ends the walk.
    col_node *node = list->cursor;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        storableClass *record = static_cast<storableClass *>(node->data);
        if (!strcmp(record->classId, class_id)) {
            list->cursor = node;
            return record;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- storable

storable::storable() : id(0), save_flag(1)
{
    // The id is drawn and the object appended under one lock, so freshly made objects stand in the
    // list in rising id order, which madeSince counts on.
    g_rec_mutex_lock(&storable_mutex);
    col_list &objects = live_objects();
    id = storable_next_id++;
    objects.append(this);
    g_rec_mutex_unlock(&storable_mutex);
}

storable::~storable()
{
    g_rec_mutex_lock(&storable_mutex);
    if (storable_objects && storable_objects->count) {
        col_node *node = storable_objects->cursor;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            if (node->data == this) {
                // The cursor falls back to the previous node, so deleting
                // objects in list order finds each in one step.
                storable_objects->cursor = node;
                storable_objects->removeNode(node);
                break;
            }
        }
    }
    g_rec_mutex_unlock(&storable_mutex);
}

int storable::documentId() const
{
    return id - storable_id_base;
}

// Makes an object through its class's factory. With document_id 0 it keeps the id its constructor
// drew; otherwise it takes the document's id plus the base. Null comes back for a missing record
// or factory, or when the factory gives none.
storable *storable::create(storableClass *record, int document_id)
{
    if (!record || !record->factory)
        return nullptr;
    storable *object = record->factory();
    if (!object || document_id == 0)
        return object;
    object->id = document_id + storable_id_base;
    // Gives back the id the constructor drew, which counts on the factory constructing exactly one
    // storable. With the counter at 10, base 0 and document id 25, construction moves it to 11,
    // this puts it back to 10, and since 25 is not below 10 it then goes to 26. Document id 4
    // would leave it at 10.
    --storable_next_id;
    if (static_cast<unsigned int>(object->id) >= static_cast<unsigned int>(storable_next_id))
        storable_next_id = object->id + 1;
    return object;
}

storable *storable::findObject(int document_id)
{
    if (!storable_objects || storable_objects->count == 0)
        return nullptr;
    // Added as long, so that where long is wider than int a large document id plus the base does
    // not overflow.
    long wanted = static_cast<long>(document_id) + storable_id_base;
    col_list *list = storable_objects;
    // Outward from the cursor, both ways at once: an object is mostly looked
    // for near the last one found (a size's part just before its lines), and
    // every node is still visited once at most.
    col_node *ahead = list->cursor ? list->cursor : list->first;
    col_node *behind = ahead->prev;
    // i counts visited nodes from both directions together. With three objects the order is the
    // cursor, its predecessor, its successor; the break after the first half of a round stops an
    // odd count from visiting a node twice.
    for (int i = 0; i < list->count;) {
        if (static_cast<storable *>(ahead->data)->id == wanted) {
            list->cursor = ahead;
            return static_cast<storable *>(ahead->data);
        }
        ahead = ahead->next;
        if (++i >= list->count)
            break;
        if (static_cast<storable *>(behind->data)->id == wanted) {
            list->cursor = behind;
            return static_cast<storable *>(behind->data);
        }
        behind = behind->prev;
        ++i;
    }
    return nullptr;
}

storable *storable::lookupPointerTarget(intptr_t document_id)
{
    // Checked before the narrowing cast: a value beyond int could otherwise turn into the id of
    // some unrelated object. Zero is what addPointer writes for a null pointer.
    if (document_id <= 0 || document_id > INT_MAX)
        return nullptr;
    storable *target = findObject(static_cast<int>(document_id));
    // An id the document names but did not hold is no pointer, even when an
    // object made during the restore has just been given it.
    if (target && storable_restore_id_limit > 0 && target->id >= storable_restore_id_limit)
        return nullptr;
    return target;
}

// Goes through storable_read_error, so a living read_error_scope gathers the message. The target
// must not be null, as its class name is printed.
void storable::reportWrongClass(intptr_t document_id, storable *target, const char *wanted)
{
    storable_read_error("Pointer to object %ld of class '%s' where another class was expected (%s) !",
                        static_cast<long>(document_id), target->classId(), wanted);
}

// Until this call the field holds a document id in the guise of a pointer and must not be
// followed. Afterwards it holds the object's address or null, so it may be resolved only once: a
// second call would take the address for an id.
int storable::resolvePointer(storable **field)
{
    storable *target = lookupPointerTarget(reinterpret_cast<intptr_t>(*field));
    *field = target;
    return target ? 1 : 0;
}

// Copies by way of the attribute list, so the copy holds just what save writes and load reads. It
// keeps its own fresh id, and the caller gets null when the class has no registered record or
// factory.
storable *storable::clone()
{
    storable_attr_list *attributes = save();
    storable *copy = create(storableClass::find(classId()), 0);
    if (!copy) {
        delete attributes;
        return nullptr;
    }
    // save may return null for an object without attributes; load is then given this empty list
    // instead.
    storable_attr_list empty;
    copy->load(attributes ? attributes : &empty);
    delete attributes;
    copy->restorePointers();
    copy->afterRestore();
    return copy;
}

// The result is one list shared by all calls: it is valid until the next call, and the caller must
// neither delete it nor keep it. It starts at the cursor, so its order need not be the order of
// creation.
col_list *storable::objectsOfClass(storableClass *record)
{
    static col_list *found = new col_list(0);
    found->clear();
    if (!storable_objects)
        return found;
    col_node *node = storable_objects->cursor;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (object->classRecord() == record)
            found->append(object);
    }
    return found;
}

// Gives ids 1, 2, 3 and so on in list order, starting at the first node rather than the cursor.
// Ids noted earlier, such as a runMark or a pointer still held as an id, no longer fit afterwards.
void storable::renumberAll()
{
    int next = 1;
    if (storable_objects) {
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next)
            static_cast<storable *>(node->data)->id = next++;
    }
    storable_next_id = next;
}

// Objects made after this call get this id or a higher one, which is how madeSince recognises
// them.
int storable::runMark()
{
    return storable_next_id;
}

storable::run storable::madeSince(int mark)
{
    run objects;
    g_rec_mutex_lock(&storable_mutex);
    if (storable_objects && storable_objects->count > 0) {
        // Ids only grow while objects are made: the run is the end of the
        // list whose ids reach the mark.
        col_node *node = storable_objects->last();
        // Walks back from the end. With mark 12 and ids 3, 10, 12, 13 it takes 13 as last, moves
        // first to 12 and stops at 10. The count stops it going round the ring again when all ids
        // reach the mark.
        for (int i = 0; i < storable_objects->count && static_cast<storable *>(node->data)->id >= mark; ++i) {
            if (!objects.last)
                objects.last = node;
            objects.first = node;
            node = node->prev;
        }
    }
    g_rec_mutex_unlock(&storable_mutex);
    return objects;
}

// The run names list nodes, not ids, so its end nodes must still be in the list when this is
// called. An empty run changes nothing.
void storable::moveToEnd(const run &objects)
{
    g_rec_mutex_lock(&storable_mutex);
    if (storable_objects && objects.first)
        storable_objects->moveToEnd(objects.first, objects.last);
    g_rec_mutex_unlock(&storable_mutex);
}

// First means first from the cursor onward, not the oldest object. The cursor itself is left where
// it was.
storable *storable::findFirstOfClass(storableClass *record)
{
    if (!storable_objects || !record)
        return nullptr;
    col_node *node = storable_objects->cursor;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next)
        if (static_cast<storable *>(node->data)->classRecord() == record)
            return static_cast<storable *>(node->data);
    return nullptr;
}

// An unregistered name gives a null record, and so a null result.
storable *storable::findFirstOfClassName(const char *class_id)
{
    return findFirstOfClass(storableClass::find(class_id));
}

col_list *storable::classesWithPrefix(const char *prefix)
{
    // A new list on each call, empty when nothing matches, which the caller owns; the records in
    // it still belong to the registry.
    col_list *list = new col_list(0);
    if (!storable_classes || !prefix)
        return list;
    size_t n = strlen(prefix);
    col_node *node = storable_classes->first;
    for (int i = 0; i < storable_classes->count; ++i, node = node->next) {
        storableClass *record = static_cast<storableClass *>(node->data);
        if (!strncmp(record->classId, prefix, n))
            list->append(record);
    }
    return list;
}

namespace {
storableUndefined *static_undefined_instance();
}

int storable::deleteAll()
{
    int n = 0;
    // Objects with static storage (the undefined instance) stay.
    while (storable_objects && storable_objects->count > (static_undefined_instance() ? 1 : 0)) {
        // The search starts afresh from the first node after each deletion, because a destructor
        // may delete further objects and a saved node could be gone by then.
        storable *victim = nullptr;
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            storable *object = static_cast<storable *>(node->data);
            if (object != static_undefined_instance()) {
                victim = object;
                break;
            }
        }
        if (!victim)
            break;
        delete victim;
        ++n;
    }
    return n;
}

int storable::deleteAllOfClass(storableClass *record)
{
    int n = 0;
    // Works on a copy, because objectsOfClass refills its shared list whenever it is called, and a
    // destructor run below might call it.
    col_list victims(*objectsOfClass(record));
    col_node *node = victims.first;
    for (int i = 0; i < victims.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (object == static_undefined_instance())
            continue;
        delete object;
        ++n;
    }
    return n;
}

// Lets new ids follow directly on the highest one in use: with objects 1, 4 and 9 left the next id
// is 10, and with no objects it is 1.
int storable::resetNextId()
{
    int highest = 0;
    if (storable_objects) {
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            int id = static_cast<storable *>(node->data)->id;
            if (id > highest)
                highest = id;
        }
    }
    storable_next_id = highest + 1;
    return storable_next_id;
}

void storable::printStatistics(FILE *stream)
{
    fprintf(stream, "\nStorable statistics:\n");
    fprintf(stream, "  Total number of objects: %d\n", storable_objects ? storable_objects->count : 0);
    fprintf(stream, "  Number of subclasses: %d\n", storable_classes ? storable_classes->count : 0);
    if (storable_classes) {
        // Sorts the registry itself, not a copy, so the order of storable_classes stays changed
        // after printing. The counts below come from one walk over all objects per class.
        storable_classes->sort(compare_by_name);
        col_node *node = storable_classes->first;
        for (int i = 0; i < storable_classes->count; ++i, node = node->next) {
            storableClass *record = static_cast<storableClass *>(node->data);
            fprintf(stream, "    %6d objects from class '%s'.\n", objectsOfClass(record)->count, record->classId);
        }
    }
    fprintf(stream, "\n");
}

void storable::printClasses(FILE *stream)
{
    if (!storable_classes)
        return;
    storable_classes->sort(compare_by_name);
    col_node *node = storable_classes->first;
    for (int i = 0; i < storable_classes->count; ++i, node = node->next)
        fprintf(stream, "SUBCLASS '%s'\n", static_cast<storableClass *>(node->data)->classId);
}

void storable::dumpObjects(col_list *list, FILE *stream)
{
    int n = list ? list->count : 0;
    fprintf(stream, "Dumping %d objects:\n", n);
    col_node *node = n ? list->first : nullptr;
    for (int i = 0; i < n; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        fprintf(stream, "OBJECT %ld'%s'\n", static_cast<long>(object->id), object->classId());
    }
    fprintf(stream, "\n");
}

// ---------------------------------------------------------------- attributes

namespace {

char *copy_text(const char *text)
{
    return strdup(text ? text : "");
}

// Text that does not begin with a number gives 0, anything after the number is ignored, and strtol
// holds a value too large for long at the limit of long.
long parse_long(const char *text)
{
    errno = 0;
    long v = strtol(text ? text : "", nullptr, 10);
    return v;
}

// Clamps rather than cutting bits off: where long has 64 bits, "3000000000" gives INT_MAX instead
// of a negative number.
int parse_int(const char *text)
{
    long v = parse_long(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

void warn_type(const storable_attr *a, const char *wanted)
{
    if (!strcmp(wanted, "int"))
        fprintf(stderr, "warning: \"%s\" has type \"%s\" instead of \"int\"\n", a->name, a->type);
    else
        fprintf(stderr, "warning: \"%s\" - type \"%s\" instead of \"%s\"\n", a->name, a->type, wanted);
}

// value as "%lf" writes it, at out (room for 400 characters); the end.
// Values below 1e9 in size, nearly all a model holds, are rounded here:
// value * 10^6 is split into the double nearest it and the exact rest
// (fma), so that a tie is known exactly and goes to the even neighbour, as
// printf rounds.  Anything else goes through to_chars, or printf itself.
char *format_double(char *out, double value)
{
    if (std::fabs(value) < 1e9) {
        // Take 0.0078125, an exact tie: scaled is 7812.5, rounded goes to the even 7812, fraction
        // is 0.5 and rest is 0, so nothing is corrected and the text is "0.007812". A rest above 0
        // would mean the true product lies past the tie, and rounded would go up to 7813.
        double scaled = value * 1e6;
        double rest = std::fma(value, 1e6, -scaled);  // value * 10^6 = scaled + rest
        double rounded = std::nearbyint(scaled);      // ties to even
        double fraction = scaled - rounded;           // exact
        if (fraction == 0.5 && rest > 0)
            rounded += 1;
        else if (fraction == -0.5 && rest < 0)
            rounded -= 1;
        // Below 1e15 here, so the double holds the whole number exactly and the conversion loses
        // nothing.
        unsigned long long units = static_cast<unsigned long long>(std::fabs(rounded));
        char *at = out;
        // signbit rather than a comparison with 0, so that negative zero, and a small negative
        // value rounded to zero, give "-0.000000" as printf does.
        if (std::signbit(value))
            *at++ = '-';
        at = std::to_chars(at, at + 24, units / 1000000).ptr;
        *at++ = '.';
        unsigned long long fraction_units = units % 1000000;
        // Filled from the right, which keeps the leading zeros: 7812 becomes "007812".
        for (int i = 5; i >= 0; --i) {
            at[i] = static_cast<char>('0' + fraction_units % 10);
            fraction_units /= 10;
        }
        return at + 6;
    }
    if (std::isfinite(value)) {
        // The largest double has 309 digits before the point, so with the sign, the point and six
        // decimals it fits well within 399 bytes. Infinities and NaN skip this and go to snprintf.
        std::to_chars_result r = std::to_chars(out, out + 399, value, std::chars_format::fixed, 6);
        if (r.ec == std::errc())
            return r.ptr;
    }
    int n = snprintf(out, 400, "%lf", value);
    return out + (n < 0 ? 0 : n > 399 ? 399 : n);
}

}  // namespace

std::string storable_double_text(double value)
{
    char buf[400];
    // format_double writes no terminating NUL, so the text is bounded by the end it returns.
    return std::string(buf, format_double(buf, value));
}

namespace {

// The name and the type of an attribute in one allocation, the name first
// (freeing the name frees both); the value has its own.
char *pack_name_and_type(const char *name, const char *type, char **type_out)
{
    if (!name)
        name = "";
    if (!type)
        type = "";
    // For name "width" and type "int" the block has 6 + 4 = 10 bytes, and the type starts at
    // offset 6.
    size_t name_size = strlen(name) + 1, type_size = strlen(type) + 1;
    char *block = static_cast<char *>(malloc(name_size + type_size));
    if (!block)
        throw std::bad_alloc();
    memcpy(block, name, name_size);
    memcpy(block + name_size, type, type_size);
    *type_out = block + name_size;
    return block;
}

}  // namespace

storable_attr::storable_attr(const char *n, const char *v, const char *t, int i, int s)
    : name(nullptr), type(nullptr), value(nullptr), index(i), subindex(s)
{
    name = pack_name_and_type(n, t, &type);
    value = copy_text(v);
}

storable_attr::storable_attr(const storable_attr &other)
    : name(nullptr), type(nullptr), value(nullptr), index(other.index), subindex(other.subindex)
{
    name = pack_name_and_type(other.name, other.type, &type);
    value = copy_text(other.value);
}

// The texts go into the extra bytes operator new added to the object's block. The sizes include
// the terminating NULs, so they must come from strlen + 1 of the same texts.
storable_attr::storable_attr(inline_names, const char *n, size_t name_size, const char *t, size_t type_size,
                             const char *v, size_t value_size, int i, int s)
    : name(inlineNames()), type(inlineNames() + name_size), value(inlineNames() + name_size + type_size), index(i),
      subindex(s)
{
    memcpy(name, n, name_size);
    memcpy(type, t, type_size);
    memcpy(value, v, value_size);
}

storable_attr *storable_attr::make(const char *n, const char *v, const char *t, int i, int s)
{
    if (!n)
        n = "";
    if (!t)
        t = "";
    if (!v)
        v = "";
    // For name "width", type "int" and value "12" the sizes are 6, 4 and 3: 13 extra bytes, with
    // the type at offset 6 and the value at offset 10. One allocation then serves for the whole
    // attribute.
    size_t name_size = strlen(n) + 1, type_size = strlen(t) + 1, value_size = strlen(v) + 1;
    return new (name_size + type_size + value_size)
        storable_attr(inline_names{}, n, name_size, t, type_size, v, value_size, i, s);
}

void *storable_attr::operator new(size_t size)
{
    return operator new(size, 0);
}

// malloc is paired with the free in operator delete, so attributes with and without extra bytes
// are deleted alike.
void *storable_attr::operator new(size_t size, size_t extra)
{
    void *block = malloc(size + extra);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void storable_attr::operator delete(void *block)
{
    free(block);
}

// The counterpart of the new with extra bytes, which the language calls if the constructor throws.
// The second argument is that extra size and is not needed.
void storable_attr::operator delete(void *block, size_t)
{
    free(block);
}

storable_attr &storable_attr::operator=(const storable_attr &other)
{
    if (this != &other) {
        // The new name block is made before anything old is freed, so a bad_alloc from it leaves
        // this attribute as it was.
        char *t = nullptr;
        char *n = pack_name_and_type(other.name, other.type, &t);
        char *v = copy_text(other.value);
        // Must be asked while name and type still hold the old addresses: after the assignments
        // below it would answer false, and free would be given memory inside the object's own
        // block. From here on the texts have blocks of their own, even if make had placed them
        // inline.
        if (!valueInline())
            free(value);
        if (name != inlineNames())
            free(name);
        name = n;
        type = t;
        value = v;
        index = other.index;
        subindex = other.subindex;
    }
    return *this;
}

storable_attr::~storable_attr()
{
    // The type is never freed by itself: it lies in the same block as the name.
    if (!valueInline())
        free(value);
    if (name != inlineNames())
        free(name);
}

// True while the value still sits right behind the type's NUL, where make put it. After setValue
// an attribute can have an inline name and a separate value, so the two are tested apart.
bool storable_attr::valueInline()
{
    return name == inlineNames() && value == type + strlen(type) + 1;
}

void storable_attr::setValue(const char *text)
{
    // Copied before the old value is freed, so text may point into the current value.
    char *copy = copy_text(text);
    if (!valueInline())
        free(value);
    value = copy;
}

storable_attr_list::storable_attr_list(const storable_attr_list &other) : col_list(0)
{
    *this = other;
}

storable_attr_list &storable_attr_list::operator=(const storable_attr_list &other)
{
    // Without this test, deleteAll would empty the very list about to be copied.
    if (this == &other)
        return *this;
    deleteAll();
    col_node *node = other.first;
    // Copies the attributes themselves, not just the pointers, because both lists delete what they
    // hold.
    for (int i = 0; i < other.count; ++i, node = node->next)
        append(new storable_attr(*static_cast<storable_attr *>(node->data)));
    return *this;
}

storable_attr_list::~storable_attr_list()
{
    deleteAll();
}

// The list owns its attributes. They are deleted first, while the nodes are still linked for the
// walk, and clear then drops the nodes.
void storable_attr_list::deleteAll()
{
    col_node *node = first;
    for (int i = 0; i < count; ++i, node = node->next)
        delete static_cast<storable_attr *>(node->data);
    clear();
}

// The attribute is deleted only when remove reports success, so one that belongs to another list
// is not freed here.
void storable_attr_list::removeAttribute(storable_attr *attribute)
{
    if (remove(attribute))
        delete attribute;
}

// The texts are copied, so the arguments may be temporary buffers. The list owns the returned
// attribute, which the caller may change but not delete.
storable_attr *storable_attr_list::add(const char *name, const char *value, const char *type, int index, int subindex)
{
    storable_attr *a = storable_attr::make(name, value, type, index, subindex);
    append(a);
    return a;
}

void storable_attr_list::addInt(const char *name, int value, int index, int subindex)
{
    // to_chars writes no NUL; the limit one short of the end keeps room for it.
    char buf[32];
    *std::to_chars(buf, buf + sizeof buf - 1, value).ptr = '\0';
    add(name, buf, "int", index, subindex);
}

void storable_attr_list::addDouble(const char *name, double value, int index, int subindex)
{
    char buf[400];
    *format_double(buf, value) = '\0';
    add(name, buf, "double", index, subindex);
}

void storable_attr_list::addBool(const char *name, bool value, int index, int subindex)
{
    add(name, value ? "True" : "False", "bool", index, subindex);
}

void storable_attr_list::addPoint3d(const char *name, const point3d &value, int index, int subindex)
{
    // "(x,y,z)" made in place: lines hold most of a model's attributes.
    char buf[3 * 400 + 8];
    // at moves along the buffer, each number starting where the last text ended. The buffer allows
    // for three numbers at the 400 characters format_double may need.
    char *at = buf;
    *at++ = '(';
    at = format_double(at, value.x);
    *at++ = ',';
    at = format_double(at, value.y);
    *at++ = ',';
    at = format_double(at, value.z);
    *at++ = ')';
    *at = '\0';
    add(name, buf, "point3d", index, subindex);
}

// A null pointer is written as "0", which lookupPointerTarget reads back as no object.
void storable_attr_list::addPointer(const char *name, const storable *value, int index, int subindex)
{
    char buf[32];
    *std::to_chars(buf, buf + sizeof buf - 1, value ? static_cast<long>(value->id) : 0L).ptr = '\0';
    add(name, buf, "pointer", index, subindex);
}

void storable_attr_list::addIdentifier(const char *name, long value, int index, int subindex)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%ld", value);
    add(name, buf, "identifier", index, subindex);
}

// Makes the text fit to stand in markup. Both kinds of line break become "&nbsp;", so unescape
// brings a carriage return back as a line feed. Null gives an empty text.
std::string storable_attr_list::escape(const char *text)
{
    std::string out;
    if (!text)
        return out;
    for (const char *p = text; *p; ++p) {
        switch (*p) {
        case '\n':
        case '\r':
            out += "&nbsp;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += *p;
        }
    }
    return out;
}

// Works in a single pass and does not look again at what it wrote: "&amp;lt;" becomes "&lt;", not
// "<". An "&" that starts none of the known escapes is kept as it is.
std::string storable_attr_list::unescape(const char *text, bool line_breaks)
{
    std::string out;
    if (!text)
        return out;
    const char *p = text;
    while (*p) {
        if (*p == '&') {
            if (!strncmp(p, "&lt;", 4)) {
                out += '<';
                p += 4;
                continue;
            }
            if (!strncmp(p, "&gt;", 4)) {
                out += '>';
                p += 4;
                continue;
            }
            if (!strncmp(p, "&amp;", 5)) {
                out += '&';
                p += 5;
                continue;
            }
            if (line_breaks && !strncmp(p, "&nbsp", 5)) {
                out += '\n';
                p += 5;
                if (*p)
                    ++p;  // the ";" that ends the escape
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

void storable_attr_list::addString(const char *name, const char *value, int index, int subindex)
{
    add(name, escape(value).c_str(), "string", index, subindex);
}

storable_attr *storable_attr_list::find(const char *name, int index, int subindex)
{
    if (count == 0 || !name)
        return nullptr;
    // A hit leaves the cursor on the attribute, so reading attributes in the order they were added
    // finds the next one at the second comparison. Name, index and subindex must all match; of
    // duplicates, the first from the cursor wins.
    col_node *node = cursor;
    for (int i = 0; i < count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        if (a->index == index && a->subindex == subindex && !strcmp(a->name, name)) {
            cursor = node;
            return a;
        }
    }
    return nullptr;
}

// Shows the pattern of the getters: a missing attribute returns 0 and leaves out alone, so callers
// can set a default beforehand, while a differing type only prints a warning and the text is
// converted all the same.
int storable_attr_list::getInt(const char *name, int &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "int"))
        warn_type(a, "int");
    out = parse_int(a->value);
    return 1;
}

int storable_attr_list::getDouble(const char *name, double &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "double"))
        warn_type(a, "double");
    out = strtod(a->value, nullptr);
    return 1;
}

int storable_attr_list::getBool(const char *name, bool &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "bool"))
        warn_type(a, "bool");
    // Upper and lower case are treated alike; any text other than "true" counts as false.
    out = strcasecmp(a->value, "True") == 0;
    return 1;
}

int storable_attr_list::getPoint3d(const char *name, point3d &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "point3d"))
        warn_type(a, "point3d");
    double v[3];
    // Each %*c skips one character of any kind: in "(1.5,2,3)" these are the bracket and the two
    // commas. With "(1,2)" only two numbers are read, so x and y are set, z keeps its value and
    // the result is 0.
    int n = sscanf(a->value, "%*c%lf%*c%lf%*c%lf", &v[0], &v[1], &v[2]);
    if (n >= 1)
        out.x = v[0];
    if (n >= 2)
        out.y = v[1];
    if (n >= 3) {
        out.z = v[2];
        return 1;
    }
    fprintf(stderr, "Error parsing point3d: wrong format '%s' !\n", a->value);
    return 0;
}

int storable_attr_list::getIdentifier(const char *name, int &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "identifier"))
        fprintf(stderr, "warning: \"%s\" : \"%s\" should be \"identifier\"\n", a->name, a->type);
    // Turns the document's id into the id in memory: "7" with base 100 gives 107.
    out = parse_int(a->value) + storable_id_base;
    return 1;
}

int storable_attr_list::getString(const char *name, const char *&out, int index, int subindex)
{
    // One buffer serves all calls, so the text handed out lasts only until the next getString on
    // any list. It is never destroyed, and so stays usable while static objects are torn down.
    static std::string *buffer = new std::string;
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "string"))
        warn_type(a, "string");
    *buffer = unescape(a->value);
    out = buffer->c_str();
    return 1;
}

// Copies the text out of the shared buffer at once, so the result outlives later calls.
int storable_attr_list::getString(const char *name, std::string &out, int index, int subindex)
{
    const char *text = nullptr;
    if (!getString(name, text, index, subindex))
        return 0;
    out = text;
    return 1;
}

int storable_attr_list::getPointerId(const char *name, intptr_t &out, int index, int subindex)
{
    storable_attr *a = find(name, index, subindex);
    if (!a)
        return 0;
    if (strcmp(a->type, "pointer"))
        warn_type(a, "pointer");
    // The id stays as the document has it, without the base, because lookupPointerTarget adds the
    // base itself when the pointer is resolved.
    out = static_cast<intptr_t>(parse_long(a->value));
    return 1;
}

// ---------------------------------------------------------------- undefined

__attribute__((init_priority(101))) storableClass storableUndefined::record("STORABLE::UNDEFINED",
                                                                            storableUndefined::create);

namespace {
// Constructed before every other persistent object of a program, so it holds id 1.
__attribute__((init_priority(101))) storableUndefined the_undefined_instance;
// Never null, so deleteAll stops with this one object left. It has static storage and must not be
// given to delete.
storableUndefined *static_undefined_instance()
{
    return &the_undefined_instance;
}
}  // namespace

storableUndefined::storableUndefined() : attributes(new storable_attr_list) {}

storableUndefined::~storableUndefined()
{
    delete attributes;
}

storable *storableUndefined::create()
{
    return new storableUndefined;
}

// Returns a copy that the caller must delete, as clone does; the object keeps its own list.
storable_attr_list *storableUndefined::save()
{
    return new storable_attr_list(*attributes);
}

// Copies the list, which stays the caller's. A null list leaves the object without attributes.
void storableUndefined::load(storable_attr_list *list)
{
    if (list)
        *attributes = *list;
    else
        attributes->deleteAll();
}

void storableUndefined::print(FILE *stream)
{
    // The attribute "original-class" gives the name printed in the heading, and the loop below
    // skips it so that it is not printed twice.
    storable_attr *original = attributes->find("original-class");
    fprintf(stream, "\n%s object[%ld] {\n", original ? original->value : "undefined", static_cast<long>(id));
    col_node *node = attributes->first;
    for (int i = 0; i < attributes->count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        if (!strcmp(a->name, "original-class"))
            continue;
        // Strings are printed in quotes and in their stored, escaped form. A negative index means
        // none: an int n of value 5 prints as "int n = 5;", with index 2 as "int n[2] = 5;", and
        // with subindex 3 as well as "int n[2,3] = 5;".
        bool quoted = !strcmp(a->type, "string");
        if (a->index < 0)
            fprintf(stream, quoted ? "\t%s %s = '%s';\n" : "\t%s %s = %s;\n", a->type, a->name, a->value);
        else if (a->subindex < 0)
            fprintf(stream, quoted ? "\t%s %s[%ld] = '%s';\n" : "\t%s %s[%ld] = %s;\n", a->type, a->name,
                    static_cast<long>(a->index), a->value);
        else
            fprintf(stream, quoted ? "\t%s %s[%ld,%ld] = '%s';\n" : "\t%s %s[%ld,%ld] = %s;\n", a->type, a->name,
                    static_cast<long>(a->index), static_cast<long>(a->subindex), a->value);
    }
    fprintf(stream, "};\n");
}
