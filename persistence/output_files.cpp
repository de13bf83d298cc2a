/*
 * Decides by device and inode whether a given name is standard output, then opens it for writing.
 * open_output_stream asks names_standard_output first and takes either plain fopen or a new stream
 * over the duplicate from standard_output_handle. The caller can fclose that stream while
 * descriptor 1 stays open.
 */
#include "output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform.h"

bool names_standard_output(const char *name)
{
    // Closed at start, standard output is the /dev/null put in its place:
    // only its own names are standard output, not the null device's.
    if (quendal::standard_stream_was_closed(STDOUT_FILENO))
        return quendal::names_closed_standard_output(name);
    struct stat named, out;
    return name && *name && stat(name, &named) == 0 && fstat(STDOUT_FILENO, &out) == 0 &&
           named.st_dev == out.st_dev && named.st_ino == out.st_ino;
}

int standard_output_handle()
{
    if (quendal::standard_stream_was_closed(STDOUT_FILENO)) {
        errno = EBADF;
        return -1;
    }
    // Text still buffered in stdout must go out first, or it would land after what the new
    // descriptor writes.
    fflush(stdout);
    return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

FILE *open_output_stream(const char *name, bool *on_standard_output)
{
    bool standard = names_standard_output(name);
    if (on_standard_output)
        *on_standard_output = standard;
    if (!standard)
        return name ? fopen(name, "wb") : nullptr;
    int fd = standard_output_handle();
    FILE *stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream && fd >= 0)
        close(fd);
    return stream;
}

FILE *standard_output_stream()
{
    return quendal::standard_stream_was_closed(STDOUT_FILENO) ? nullptr : stdout;
}
