// Leak reports to ignore when the drawing-dialog tests are built with
// AddressSanitizer: fontconfig keeps its caches for the life of the process,
// and the installed-font list that the text dialog offers is built once per
// run and kept until the program ends.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:scan_text_fonts\n";
}
