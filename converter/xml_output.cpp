/*
 * Byte spools, attribute lists and start-tag serialisation for the converter. Appended bytes
 * collect in a spool's buffer; reaching the limit sends them through overflow() to the file, which
 * a memory spool creates at that moment. Draining replays file and buffer into another spool in
 * their original order. Failures are sticky flags rather than exceptions, so a caller checks ok()
 * or the result of flush() at the end.
 */
#include "xml_output.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace plexon {

// ---------------------------------------------------------------------------
// Spools

spool::spool(size_t memory_limit, std::string folder) : limit_(memory_limit), folder_(std::move(folder)) {}

spool::spool(FILE *file, size_t buffer_size) : limit_(buffer_size), file_(file)
{
    buffer_.reserve(buffer_size);
}

spool::~spool()
{
    if (own_file_ && file_)
        std::fclose(file_);
}

namespace {

// An unnamed temporary file in the folder (the system's when none is given).
FILE *unnamed_temporary(const std::string &folder)
{
    std::string base = folder;
    if (base.empty()) {
        const char *tmp = std::getenv("TMPDIR");
        base = tmp && *tmp ? tmp : "/tmp";
    }
    std::string name = base + "/plexon-spool-XXXXXX";
    // mkstemp rewrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back('\0');
    int fd = mkstemp(buf.data());
    if (fd < 0)
        return nullptr;
    // With the name gone at once, the open descriptor alone keeps the file alive, and its space is
    // released on close even if the process dies.
    unlink(buf.data());
    FILE *f = fdopen(fd, "w+b");
    if (!f)
        close(fd);
    return f;
}

}  // namespace

void spool::overflow()
{
    // After a failure the bytes are dropped, so memory stays bounded while size_ still counts
    // them.
    if (failed_) {
        buffer_.clear();
        return;
    }
    if (!file_) {
        file_ = unnamed_temporary(folder_);
        own_file_ = true;
        if (!file_) {
            failed_ = true;
            buffer_.clear();
            return;
        }
    }
    flush();
}

bool spool::flush()
{
    // A memory spool that has no file yet keeps its buffer untouched here.
    if (file_ && !buffer_.empty()) {
        if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            failed_ = true;
        buffer_.clear();
    }
    return !failed_;
}

void spool::drain_into(spool &to)
{
    if (failed_)
        to.failed_ = true;
    if (own_file_ && file_) {
        // The buffer holds the newest bytes, so it must reach the file before the rewind or the
        // tail would be missing from the copy.
        flush();
        std::vector<char> chunk(1 << 20);
        if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            to.failed_ = true;
        size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0)
            to.append(chunk.data(), got);
        if (std::ferror(file_))
            to.failed_ = true;
        std::fclose(file_);
        // Resetting both fields lets the spool be filled again; its next overflow makes a new
        // file.
        file_ = nullptr;
        own_file_ = false;
    } else {
        to.append(buffer_);
    }
    buffer_.clear();
    size_ = 0;
    failed_ = false;
}

// ---------------------------------------------------------------------------
// Attributes

void attribute_list::clear()
{
    // The entries stay in items_ so their string capacity is reused; count_ alone marks which are
    // live.
    count_ = 0;
    if (!index_.empty())
        index_.clear();
}

attribute *attribute_list::find(const char *name)
{
    if (count_ > index_from) {
        auto it = index_.find(name);
        return it == index_.end() ? nullptr : &items_[it->second];
    }
    for (size_t i = 0; i < count_; ++i)
        if (items_[i].name == name)
            return &items_[i];
    return nullptr;
}

attribute &attribute_list::add(const char *name, const char *value, size_t value_length)
{
    // Growing items_ can move its entries, so a pointer or reference from an earlier find() or
    // add() may not survive this call.
    if (count_ == items_.size())
        items_.emplace_back();
    attribute &a = items_[count_];
    a.name.assign(name);
    a.value.assign(value, value_length);
    ++count_;
    // The 25th attribute indexes positions 0 to 24 in one pass, and later ones add only
    // themselves. emplace keeps the first position of a repeated name, matching the linear search.
    if (count_ == index_from + 1) {
        for (size_t i = 0; i < count_; ++i)
            index_.emplace(items_[i].name, i);
    } else if (count_ > index_from + 1) {
        index_.emplace(a.name, count_ - 1);
    }
    return a;
}

// ---------------------------------------------------------------------------
// Serialisation

namespace {

// Appends the value escaped as libxml2 escapes attribute values.
void append_escaped(std::string &out, const std::string &value)
{
    const char *s = value.data();
    const char *e = s + value.size();
    // Unescaped stretches are copied whole: for a<b, "a" is appended, then "&lt;", and run moves
    // on to "b".
    const char *run = s;
    for (const char *p = s; p < e; ++p) {
        const char *rep;
        switch (*p) {
        case '<': rep = "&lt;"; break;
        case '>': rep = "&gt;"; break;
        case '&': rep = "&amp;"; break;
        case '"': rep = "&quot;"; break;
        // Written raw, line breaks and tabs would be normalised to spaces by an XML parser.
        case '\n': rep = "&#10;"; break;
        case '\r': rep = "&#13;"; break;
        case '\t': rep = "&#9;"; break;
        default: continue;
        }
        out.append(run, static_cast<size_t>(p - run));
        out.append(rep);
        run = p + 1;
    }
    out.append(run, static_cast<size_t>(e - run));
}

}  // namespace

bool write_start_tag(std::string &out, const char *name, const attribute_list &attributes,
                     const attribute **too_long)
{
    const size_t start = out.size();
    out += "<dxf:";
    out += name;
    for (size_t i = 0; i < attributes.size(); ++i) {
        const attribute &a = attributes[i];
        out += ' ';
        out += a.name;
        out += "=\"";
        append_escaped(out, a.value);
        out += '"';
        // Measured from start, so text already in out does not count. On false, the partial tag
        // remains in out.
        if (out.size() - start > max_start_tag_length) {
            if (too_long)
                *too_long = &a;
            return false;
        }
    }
    return true;
}

}  // namespace plexon
