// Documents of persistent objects: the abstract reader and writer storable_io,
// its XML form storable_libxml and the file transport storable_libxml_file.
#ifndef QUENDAL_STORABLE_IO_H
#define QUENDAL_STORABLE_IO_H

#include <cstdio>
#include <string>

#include "storable.h"

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

// States of a document while it is written or read.
enum {
    STORABLE_IO_IDLE = 0,
    STORABLE_IO_STARTED = 1,
    STORABLE_IO_FAILED = 2,
    STORABLE_IO_NEXT_OBJECT = 3,
    STORABLE_IO_OBJECT_DONE = 4,
    STORABLE_IO_IN_OBJECT = 5,
    STORABLE_IO_ALL_READ = 6
};

class storable_io {
public:
    std::string application;
    std::string version;
    std::string author;
    std::string copyright;
    std::string date_created;
    int remaining;
    int state;
    int header_done;
    col_list objects_read;
    storable_attr_list current_attributes;
    int current_object_id;
    std::string current_class_id;

    storable_io();
    virtual ~storable_io();

    virtual void beginWrite() = 0;
    virtual void beginObject(long id, const char *class_id) = 0;
    virtual void writeAttribute(storable_attr *attribute) = 0;
    virtual void endObject() = 0;
    virtual void endWrite() = 0;
    virtual void writeObjects(col_list *list);
    virtual void beginRead() = 0;
    virtual void readObjectStart() = 0;
    virtual int readAttribute() = 0;
    virtual void nextObject() = 0;
    virtual void endRead() = 0;
    virtual void readObjects();

    // Writes the header and every object of the list whose save flag is set.
    int write(col_list *list);
    // Writes a document holding only this object (its save flag set for the call).
    int writeOne(storable *object);
    // Writes one object followed by the objects of a list.
    int writeWithList(storable *object, col_list *list);
    int read(int rebase = 1);
    storable *readSingle();
    storable *readMainObject();
    // Deletes every object read, each once, and empties the list: through
    // storable_read_objects_deleter when a program set one (objects that
    // may own one another), else one after another.
    void deleteReadObjects();

    bool failed() const { return state == STORABLE_IO_FAILED; }

protected:
    void writeHeader();
    void readHeader();
    void buildObject();
};

class storable_libxml : public storable_io {
public:
    xmlDoc *document;
    xmlNode *current_object_node;
    xmlNode *current_attribute_node;
    int compression;

    storable_libxml();
    ~storable_libxml() override;

    void beginWrite() override;
    void beginObject(long id, const char *class_id) override;
    void writeAttribute(storable_attr *attribute) override;
    void endObject() override;
    void endWrite() override;
    void beginRead() override;
    void readObjectStart() override;
    int readAttribute() override;
    void nextObject() override;
    void endRead() override;

    // Parses a document from memory (used by the transports); null on failure,
    // with the parser's report on the error output.  What noting that report
    // threw is thrown once the parser has returned and its tree is freed.
    static xmlDoc *parseMemory(const char *text, size_t size, const char *url);
    // The document as text, as it is written to a file.
    static std::string serialize(xmlDoc *doc);
    // Text made safe for XML 1.0: bytes that are not valid UTF-8 are taken as
    // Latin-1, characters XML cannot carry become U+FFFD.
    static std::string xmlSafeText(const char *text);

protected:
    // Starts reading the parsed document held in `document`.
    void openParsedDocument();
};

class storable_libxml_file : public storable_libxml {
public:
    std::string file_name;
    FILE *output_stream;

    explicit storable_libxml_file(const char *name);
    explicit storable_libxml_file(FILE *stream);
    ~storable_libxml_file() override;

    // A document is written to its file as text object by object as it is
    // made (the same text as the serialised tree), so that no tree is built.
    void beginWrite() override;
    void beginObject(long id, const char *class_id) override;
    void writeAttribute(storable_attr *attribute) override;
    void endObject() override;
    void endWrite() override;
    // A document is read as a stream: each object's tree is built as its
    // element ends and freed when the next one is read, so that reading
    // never holds the whole document's tree.
    void beginRead() override;
    void readObjectStart() override;
    void nextObject() override;
    void endRead() override;

private:
    struct file_output;
    file_output *output;
    void dropOutput();
    struct stream_input;
    stream_input *input;
    // Frees the reader and its source; what the reader's error handler
    // threw (kept while libxml2 ran) is thrown once they are freed.
    void closeInput(bool failed);
};

// How the objects of a read that are not kept go: a program whose classes
// own one another (a model document lists an object and its owner) sets
// this to a deleter that cuts their links first, so that a failed or
// refused read frees each object once whatever the file made of them.
// Null: the objects are deleted one after another.
extern void (*storable_read_objects_deleter)(col_list *objects);

// The highest object id a document may give an object (after rebasing).
extern const int storable_max_id;

// Upper bound of a document's text when it is read (plain or decompressed).
extern size_t storable_max_document_size;

#endif
