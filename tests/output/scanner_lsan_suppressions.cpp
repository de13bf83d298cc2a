// Leak reports to ignore when the scanner tests are built with
// AddressSanitizer: fontconfig keeps its caches for the life of the process
// (reached through GTK's font set-up), and SANE's test backend leaves the
// buffer of its reader thread when a scan ends or is cancelled.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsane-test.so\n";
}
