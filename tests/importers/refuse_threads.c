// Preloaded into a program (LD_PRELOAD), makes every thread creation fail
// as under a task limit (EAGAIN), and says so on standard error once per
// refusal, so that a test sees that a helper thread was asked for.
#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *), void *arg)
{
    (void)thread;
    (void)attr;
    (void)start;
    (void)arg;
    static const char said[] = "refuse_threads: pthread_create refused\n";
    ssize_t ignored = write(2, said, sizeof said - 1);
    (void)ignored;
    return EAGAIN;
}
