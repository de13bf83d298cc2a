// Leak reports to ignore when the tests are built with AddressSanitizer:
// fontconfig keeps its caches for the life of the process (reached through
// GTK's font set-up) and frees them only at its own shutdown.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
