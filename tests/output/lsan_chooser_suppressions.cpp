// Leak reports to ignore when the tests are built with AddressSanitizer:
// fontconfig keeps its caches for the life of the process (reached through
// GTK's font set-up), and GTK 2's file chooser keeps the names of the icons
// its folder list loaded (gtk_icon_info_load_icon) without freeing them.
// GTK is built without frame pointers, so the stacks are unwound in full to
// reach the frame that names the leak.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:gtk_icon_info_load_icon\n";
}

extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
