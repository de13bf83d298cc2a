/*
 * Turns lists of storable objects into documents and back, with calls such as beginObject,
 * writeAttribute, readObjectStart and readAttribute doing the work on the format itself. A
 * document is a header followed by objects, and both travel as attribute lists: save supplies one
 * for writing, load takes one when reading. The state field steers both directions, and the loops
 * stop once it is STORABLE_IO_FAILED. The remaining field ties the directions together: it is
 * written into the header, then counted down as objects are read. Pointers between objects are
 * restored only after the reading has ended.
 */
#include "storable_io.h"

#include <climits>
#include <cstring>
#include <ctime>
#include <exception>

// The bound is inclusive and applies to the sum: with a base of 100, the highest document id
// accepted is 1073741724.
const int storable_max_id = 1 << 30;
// The pointer restore's id limit (storable.cpp).
extern int storable_restore_id_limit;

namespace {

const char *creator_banner = "quendal storable persistence library";

std::string now_text()
{
    time_t now = time(nullptr);
    char buf[64];
    if (!ctime_r(&now, buf))
        return std::string();
    std::string text(buf);
    // ctime_r ends its text with a newline, which would otherwise become part of the date-created
    // attribute.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

}  // namespace

// Null program texts become empty strings, because a std::string cannot be built from null. The
// date is taken here and not at the write. readHeader fills these same five fields, so a write
// after a read carries the texts found in that document.
storable_io::storable_io()
    : application(storable_app_name ? storable_app_name : ""),
      version(storable_app_version ? storable_app_version : ""),
      author(storable_app_author ? storable_app_author : ""),
      copyright(storable_app_copyright ? storable_app_copyright : ""),
      date_created(now_text()),
      remaining(0),
      state(STORABLE_IO_IDLE),
      header_done(0),
      objects_read(0),
      current_object_id(0)
{
}

storable_io::~storable_io()
{
    current_attributes.deleteAll();
    objects_read.clear();
}

// ---------------------------------------------------------------- writing

int storable_io::write(col_list *list)
{
    state = STORABLE_IO_STARTED;
    header_done = 0;
    // Starts at one for the header. Three objects of which one has a zero save_flag give 3, the
    // number announced in the header.
    remaining = 1;
    // Always from the first node: a list's cursor moves with every lookup,
    // and a document must hold its objects in list (creation) order.
    if (list) {
        col_node *node = list->first;
        for (int i = 0; i < list->count; ++i, node = node->next)
            if (static_cast<storable *>(node->data)->save_flag)
                ++remaining;
    }
    beginWrite();
    if (state == STORABLE_IO_FAILED)
        return 0;
    writeHeader();
    if (state == STORABLE_IO_FAILED)
        return 0;
    header_done = 1;
    writeObjects(list);
    endWrite();
    if (state == STORABLE_IO_FAILED)
        return 0;
    state = STORABLE_IO_IDLE;
    return 1;
}

int storable_io::writeOne(storable *object)
{
    if (!object)
        return 0;
    col_list single(0);
    single.append(object);
    // write passes over objects with a zero save_flag, so the flag is forced for this one call and
    // then put back.
    int saved_flag = object->save_flag;
    object->save_flag = 1;
    int result = write(&single);
    object->save_flag = saved_flag;
    return result;
}

// Unlike writeOne, this leaves the save flags alone, so an object with a zero flag is passed over
// even when named here.
int storable_io::writeWithList(storable *object, col_list *list)
{
    col_list all(0);
    if (object)
        all.append(object);
    if (list)
        all.appendList(list);
    return write(&all);
}

void storable_io::writeHeader()
{
    storable_attr_list header;
    header.addInt("num-objects", remaining);
    header.addString("creator-class", creator_banner);
    header.addString("application", application.c_str());
    header.addString("version", version.c_str());
    header.addString("author", author.c_str());
    header.addString("copyright", copyright.c_str());
    header.addString("date-created", date_created.c_str());
    // The id 0 and this class name mark the header; readHeader fails the read if the first object
    // has anything else.
    beginObject(0, "STORABLE-HEADER");
    if (state == STORABLE_IO_FAILED)
        return;
    col_node *node = header.first;
    for (int i = 0; i < header.count && state != STORABLE_IO_FAILED; ++i, node = node->next)
        writeAttribute(static_cast<storable_attr *>(node->data));
    endObject();
}

void storable_io::writeObjects(col_list *list)
{
    if (!list)
        return;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        // Must stay the same test as the count in write, or the header would announce a wrong
        // number of objects.
        if (!object->save_flag)
            continue;
        storable_attr_list *attributes = object->save();
        std::string class_id = object->classId();
        if (object->isUndefined() && attributes) {
            // An object of an unregistered class goes out under the class name it was read with.
            // buildObject added that name as an attribute, so it is taken out again here and not
            // written as one.
            storable_attr *original = attributes->find("original-class");
            if (original) {
                class_id = storable_attr_list::unescape(original->value);
                attributes->removeAttribute(original);
            }
        }
        beginObject(object->id, class_id.c_str());
        if (state != STORABLE_IO_FAILED && attributes) {
            col_node *a = attributes->first;
            for (int k = 0; k < attributes->count && state != STORABLE_IO_FAILED; ++k, a = a->next)
                writeAttribute(static_cast<storable_attr *>(a->data));
        }
        // The list returned by save belongs to this function and is freed even when writing has
        // failed.
        delete attributes;
        endObject();
        if (state == STORABLE_IO_FAILED)
            break;
    }
}

// ---------------------------------------------------------------- reading

int storable_io::read(int rebase)
{
    objects_read.clear();
    state = STORABLE_IO_STARTED;
    header_done = 0;
    remaining = 0;
    // What is thrown while the document is read (memory running out) goes
    // on to the caller once the reader has let go of the document and the
    // objects read are settled as after a failed read, and deleted.
    std::exception_ptr thrown;
    try {
        beginRead();
        if (state == STORABLE_IO_FAILED)
            return 0;
        // Shifts the document's ids past those in use: with a next id of 500, document id 3 is
        // treated as 503.
        if (rebase)
            storable_id_base = storable_next_id;
        readObjects();
        // Success needs the full announced count. A header announcing 0 leaves remaining at -1,
        // which also ends in STORABLE_IO_ALL_READ but is turned into a failure here.
        if (state != STORABLE_IO_ALL_READ || remaining != 0)
            state = STORABLE_IO_FAILED;
        endRead();
    } catch (...) {
        thrown = std::current_exception();
        state = STORABLE_IO_FAILED;
        try {
            endRead();
        } catch (...) {
            // The first failure is the one the caller hears of.
        }
    }

    // Runs after a failed read too, since the objects loaded so far still hold document ids in
    // their pointer fields. It waits for the last object because a pointer may name one that comes
    // later in the document.
    col_node *node = objects_read.first;
    storable_restore_id_limit = storable_next_id;
    for (int i = 0; i < objects_read.count; ++i, node = node->next)
        static_cast<storable *>(node->data)->restorePointers();
    storable_restore_id_limit = 0;
    // The base has to last until here, because restorePointers still works with document ids.
    if (rebase)
        storable_id_base = 0;
    // A second pass, so that each afterRestore finds the pointers of all the objects read already
    // restored.
    node = objects_read.first;
    for (int i = 0; i < objects_read.count; ++i, node = node->next)
        static_cast<storable *>(node->data)->afterRestore();

    if (thrown) {
        deleteReadObjects();
        std::rethrow_exception(thrown);
    }
    if (state == STORABLE_IO_FAILED)
        return 0;
    state = STORABLE_IO_IDLE;
    return 1;
}

// Gives null for a document with no objects or with several, as well as for a failed read.
storable *storable_io::readSingle()
{
    if (!read(1) || objects_read.count != 1)
        return nullptr;
    return static_cast<storable *>(objects_read.first->data);
}

// The result of read is ignored, so a main object loaded before a failure is still returned.
storable *storable_io::readMainObject()
{
    read(1);
    col_node *node = objects_read.first;
    for (int i = 0; i < objects_read.count; ++i, node = node->next)
        if (static_cast<storable *>(node->data)->isMainObject())
            return static_cast<storable *>(node->data);
    return nullptr;
}

// When set, this function takes over the deletion of the whole list from deleteReadObjects.
void (*storable_read_objects_deleter)(col_list *objects) = nullptr;

void storable_io::deleteReadObjects()
{
    if (storable_read_objects_deleter) {
        storable_read_objects_deleter(&objects_read);
        objects_read.clear();
        return;
    }
    // Each object leaves the list before it is deleted, so the list never holds a dangling
    // pointer.
    while (objects_read.count > 0)
        delete static_cast<storable *>(objects_read.removeNode(objects_read.first));
}

void storable_io::readObjects()
{
    state = STORABLE_IO_NEXT_OBJECT;
    while (state != STORABLE_IO_FAILED && state != STORABLE_IO_ALL_READ) {
        if (state == STORABLE_IO_NEXT_OBJECT) {
            // Cleared first so that an object lacking an id or class cannot inherit those of the
            // one before.
            current_object_id = 0;
            current_class_id.clear();
            current_attributes.deleteAll();
            readObjectStart();
        } else {
            while (readAttribute()) {
            }
            if (state == STORABLE_IO_OBJECT_DONE) {
                // Comes before the handlers because they choose the next state themselves.
                nextObject();
                if (!header_done)
                    readHeader();
                else
                    buildObject();
            }
        }
    }
}

void storable_io::readHeader()
{
    int announced = 0;
    if (current_object_id != 0 || current_class_id != "STORABLE-HEADER" ||
        !current_attributes.getInt("num-objects", announced)) {
        state = STORABLE_IO_FAILED;
        return;
    }
    remaining = announced;
    current_attributes.getString("application", application);
    current_attributes.getString("version", version);
    current_attributes.getString("author", author);
    current_attributes.getString("copyright", copyright);
    current_attributes.getString("date-created", date_created);
    current_attributes.deleteAll();
    // The header itself counts; an announcement of less than one fails the read.
    remaining = announced < 1 ? -1 : announced - 1;
    header_done = 1;
    state = remaining <= 0 ? STORABLE_IO_ALL_READ : STORABLE_IO_NEXT_OBJECT;
}

void storable_io::buildObject()
{
    // An object without id or class, or with an id out of range, is not built but still counts
    // below, so it does not fail the read.
    if (current_object_id != 0 && !current_class_id.empty()) {
        // An id must stay a positive id, with room above it for the ids of
        // objects made later, once the base is added.
        if (current_object_id < 0 || static_cast<long>(current_object_id) + storable_id_base > storable_max_id) {
            fprintf(stderr, "Object id %ld out of range, object of class '%s' skipped !\n",
                    static_cast<long>(current_object_id), current_class_id.c_str());
        } else {
            storableClass *record = storableClass::find(current_class_id.c_str());
            if (!record) {
                record = storableClass::find("STORABLE::UNDEFINED");
                if (!record) {
                    fprintf(stderr, "STORABLE CRITICAL ERROR: Class %s not found!", "STORABLE::UNDEFINED");
                    state = STORABLE_IO_FAILED;
                    current_attributes.deleteAll();
                    return;
                }
                // Keeps the real class name with the attributes, for writeObjects to use when the
                // object is saved again.
                current_attributes.addString("original-class", current_class_id.c_str());
            }
            storable *object = storable::create(record, current_object_id);
            if (object) {
                // Lookups and additions may have moved the cursor; load starts from the first
                // attribute.
                current_attributes.cursor = current_attributes.first;
                object->load(&current_attributes);
                objects_read.append(object);
            }
        }
    }
    --remaining;
    state = remaining <= 0 ? STORABLE_IO_ALL_READ : STORABLE_IO_NEXT_OBJECT;
    current_attributes.deleteAll();
}
