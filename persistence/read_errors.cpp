/*
 * Formats a reason, flattens it to one line and appends it to the innermost living scope, or
 * prints it to standard error when there is none. The scopes form a stack through innermost and
 * outer_, so they must end in the reverse order of their creation.
 */
#include "read_errors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {

read_error_scope *innermost = nullptr;

// The text on one line: line breaks and tabs become blanks, runs of blanks
// one blank, no blank at either end.
std::string one_line(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
        // In "a\r\nb" the second break finds a blank already at the end of out and is skipped,
        // giving "a b".
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

read_error_scope::read_error_scope() : outer_(innermost)
{
    innermost = this;
}

read_error_scope::~read_error_scope()
{
    innermost = outer_;
}

void (*storable_read_error_noting)() = nullptr;

void storable_read_error(const char *format, ...)
{
    if (storable_read_error_noting)
        storable_read_error_noting();
    va_list args;
    va_start(args, format);
    // The measuring pass uses args up, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> buf(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    if (n > 0)
        vsnprintf(buf.data(), buf.size(), format, again);
    va_end(again);
    std::string line = one_line(buf.data());
    if (line.empty())
        return;
    if (innermost) {
        if (!innermost->text_.empty())
            innermost->text_ += "; ";
        innermost->text_ += line;
    } else {
        fprintf(stderr, "%s\n", line.c_str());
    }
}
