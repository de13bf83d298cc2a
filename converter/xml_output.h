// The writing side of the converter: byte spools that keep what is held back
// in memory up to a limit and move the rest to an unnamed temporary file, the
// attribute list of an element still being filled, and the serialisation of
// elements exactly as libxml2's saver writes them (no indentation, attributes
// in the order they were made, "/>" for an element without children).
#ifndef QUENDAL_PLEXON_XML_OUTPUT_H
#define QUENDAL_PLEXON_XML_OUTPUT_H

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace plexon {

// The longest start tag written (from "<" to the end of the last value,
// escapes included).  libxml2's parser refuses an attribute value that ends
// more than 10000000 bytes after the start of its input buffer unless told
// otherwise (XML_PARSE_HUGE), and every reader of our documents uses the
// default; the margin covers what the buffer holds before the tag.
constexpr size_t max_start_tag_length = 10000000 - 16384;

// Bytes appended in order.  A spool with a file writes through a buffer into
// it; a spool without one keeps its bytes in memory up to its limit and then
// moves them into an unnamed temporary file in its folder.
class spool {
public:
    // Held-back content: memory up to `memory_limit`, then a temporary file
    // made in `folder`.
    spool(size_t memory_limit, std::string folder);
    // Output written through a buffer into `file` (not closed here).
    spool(FILE *file, size_t buffer_size);
    ~spool();
    spool(const spool &) = delete;
    spool &operator=(const spool &) = delete;

    void append(const char *data, size_t length)
    {
        buffer_.append(data, length);
        size_ += length;
        if (buffer_.size() >= limit_)
            overflow();
    }
    void append(const std::string &s) { append(s.data(), s.size()); }
    void append(char c)
    {
        buffer_ += c;
        ++size_;
        if (buffer_.size() >= limit_)
            overflow();
    }

    bool empty() const { return size_ == 0; }
    unsigned long long size() const { return size_; }

    // Moves everything into `to` and leaves this spool empty.
    void drain_into(spool &to);
    // Writes what is buffered to the file (spools with a file).
    bool flush();
    // False once a write or a temporary file failed.
    bool ok() const { return !failed_; }

private:
    void overflow();

    std::string buffer_;
    size_t limit_;
    std::string folder_;
    FILE *file_ = nullptr;
    bool own_file_ = false;
    bool failed_ = false;
    unsigned long long size_ = 0;
};

struct attribute {
    std::string name;
    std::string value;
};

// The attributes of one element in the order they were made.  Entries are
// reused from one element to the next so that filling an element allocates
// nothing in the common case.
class attribute_list {
public:
    void clear();
    attribute *find(const char *name);
    attribute &add(const char *name, const char *value, size_t value_length);
    attribute &add(const char *name, const std::string &value) { return add(name, value.data(), value.size()); }
    size_t size() const { return count_; }
    const attribute &operator[](size_t i) const { return items_[i]; }

private:
    static constexpr size_t index_from = 24;
    std::vector<attribute> items_;
    size_t count_ = 0;
    // Name to position, kept once an element has many attributes.
    std::unordered_map<std::string, size_t> index_;
};

// Appends `<dxf:NAME a="v"...` (without the closing bracket).  False when the
// tag grows longer than max_start_tag_length; *too_long then names the
// attribute that made it so.
bool write_start_tag(std::string &out, const char *name, const attribute_list &attributes,
                     const attribute **too_long);

}  // namespace plexon

#endif
