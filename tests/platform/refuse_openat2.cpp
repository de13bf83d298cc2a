// refuse_openat2 EPERM|ENOSYS PROGRAM [ARG ...]: runs the program (its
// argument vector as given, PROGRAM being argv[0]) with every openat2 call
// refused with that error, as a container sandbox refuses it.  Opens
// nothing, so that the program starts with the standard descriptors as they
// were given (closed ones closed).  Status 125 when the refusal cannot be
// installed, 127 when the program cannot be started.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system_call_refusal.h"

int main(int argc, char **argv)
{
    if (argc < 3 || (strcmp(argv[1], "EPERM") != 0 && strcmp(argv[1], "ENOSYS") != 0)) {
        fprintf(stderr, "usage: %s EPERM|ENOSYS PROGRAM [ARG ...]\n", argv[0]);
        return 125;
    }
    int error = strcmp(argv[1], "EPERM") == 0 ? EPERM : ENOSYS;
    if (!refusal::refuse_system_call(SYS_openat2, error)) {
        fprintf(stderr, "%s: cannot refuse openat2: %s\n", argv[0], strerror(errno));
        return 125;
    }
    execv(argv[2], argv + 2);
    fprintf(stderr, "%s: cannot start %s: %s\n", argv[0], argv[2], strerror(errno));
    return 127;
}
