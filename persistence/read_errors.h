// Why reading a document failed.  Each reason is one line; while a
// read_error_scope is alive the reasons are gathered for the caller (who
// reports them together, as one line), otherwise each goes to standard
// error as it comes.
#ifndef QUENDAL_PERSISTENCE_READ_ERRORS_H
#define QUENDAL_PERSISTENCE_READ_ERRORS_H

#include <string>

// Notes one reason (a printf format; a trailing newline is dropped, inner
// line breaks become blanks).
void storable_read_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

// For tests: called first as each reason is noted (null: nothing).  A test
// throws std::bad_alloc from it to stand for memory running out there.
extern void (*storable_read_error_noting)();

// Gathers the reasons noted while it lives (scopes nest: the innermost
// gathers).
class read_error_scope {
public:
    read_error_scope();
    ~read_error_scope();
    read_error_scope(const read_error_scope &) = delete;
    read_error_scope &operator=(const read_error_scope &) = delete;

    // The reasons so far, joined by "; ", without a line break.
    const std::string &text() const { return text_; }

private:
    std::string text_;
    read_error_scope *outer_;
    friend void storable_read_error(const char *format, ...);
};

#endif
