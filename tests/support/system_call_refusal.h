// A system call refused to the calling process, as container sandboxes with
// an older seccomp profile refuse the calls they do not know: the call
// fails at once with the chosen error (EPERM, ENOSYS) and does nothing.
// The refusal holds for the process's children and survives exec, so a
// test installs it in a child it forks and then runs the code, or the
// program, that must work without the call.
//
//   if (refuse_system_call(SYS_openat2, EPERM)) ... openat2 now fails with EPERM
//
// Where seccomp itself is refused (or the machine's architecture is not
// known here) nothing is installed and the answer is false: the test then
// says so and checks what it can without the refusal.
#ifndef QUENDAL_TEST_SYSTEM_CALL_REFUSAL_H
#define QUENDAL_TEST_SYSTEM_CALL_REFUSAL_H

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace refusal {

#if defined(__x86_64__)
const unsigned native_arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
const unsigned native_arch = AUDIT_ARCH_AARCH64;
#elif defined(__i386__)
const unsigned native_arch = AUDIT_ARCH_I386;
#else
const unsigned native_arch = 0;
#endif

// Installs, in the calling process, a filter under which the system call
// `number` fails with `error`; every other call goes on as before.  False
// (errno set) when it cannot be installed.
inline bool refuse_system_call(long number, int error)
{
    if (native_arch == 0) {
        errno = ENOSYS;
        return false;
    }
    struct sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, native_arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<unsigned>(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    struct sock_fprog program = {static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

// Whether a refusal can be installed here at all: tried in a child, which
// checks that openat2 then fails with the error.  Empty when it can, else
// why not.
inline std::string refusal_unavailable()
{
    pid_t child = fork();
    if (child < 0)
        return std::string("fork: ") + strerror(errno);
    if (child == 0) {
        if (!refuse_system_call(SYS_openat2, ENOSYS))
            _exit(errno & 0x7f);
        long r = syscall(SYS_openat2, AT_FDCWD, "/", nullptr, 0);
        _exit(r == -1 && errno == ENOSYS ? 0 : 0x7f);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status))
        return "the child did not exit";
    int code = WEXITSTATUS(status);
    if (code == 0)
        return std::string();
    if (code == 0x7f)
        return "the filter was installed but openat2 was not refused";
    return std::string("seccomp refused: ") + strerror(code);
}

}  // namespace refusal

#endif
