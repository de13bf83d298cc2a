// Opening a file the user named for writing.
#pragma once

#include <cstdio>

// True when the name is the same file as the process's standard output
// (same device and inode), whatever kind of file that is: /dev/stdout,
// /dev/fd/1, /proc/self/fd/1, or the name of the file standard output was
// redirected to.  When standard output was closed at start (platform.h),
// only the names that reach it through its descriptor.
bool names_standard_output(const char *name);

// A new descriptor on the process's standard output, after what stdio
// still holds for it was handed on; -1 when there is none, or when
// standard output was closed at start (output asked for there is not
// written).  It shares the open file with standard output: its offset, and
// O_APPEND when standard output was opened to append.
int standard_output_handle();

// Opens the named file for writing: a name of standard output (above) is
// written through standard output itself, so that what the file held before
// stays and an appending redirection keeps appending; any other name is
// opened as fopen(name, "wb") does.  *on_standard_output, when given, tells
// which of the two it was.  Null when the file cannot be opened.
FILE *open_output_stream(const char *name, bool *on_standard_output = nullptr);

// stdout itself, for output asked for on standard output by "-"; null when
// standard output was closed at start (nothing is written then).
FILE *standard_output_stream();
