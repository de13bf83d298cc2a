// korvel: the pattern design, grading and cutting program.
#include "platform.h"
#include "startup.h"

int main(int argc, char **argv)
{
    // Before anything is opened: no file may take a closed standard
    // descriptor.
    quendal::open_closed_standard_streams();
    return korvel_main(argc, argv);
}

#ifdef __SANITIZE_ADDRESS__
// Sanitizer builds: fontconfig (reached through GTK's font set-up) keeps its
// caches for the life of the process and frees them only at its own
// shutdown; that is not a leak of the program.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
