/*
 * Writes report pages to a stream, either as a PostScript document or as bare text with form
 * feeds. The base class owns the stream; the derived printers send output through its put,
 * putBytes and flush, which remember a failure until close reports it. In PostScript the first
 * beginPage writes the header and prologue, the drawing calls add the content, and close adds the
 * trailer. Drawing belongs between beginPage and endPage, because the scale, colour and font set
 * there are undone at the page's end.
 */
#include "printer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <libxml/encoding.h>

#include "output_files.h"

namespace {

// The glyph names of the font's encoding, codes 0 to 255: the ASCII names
// of the Adobe Glyph List and the Latin-1 letters and signs above 160, so
// that the Latin-1 bytes of a converted text show their own characters.
// The no-break space and the soft hyphen take the names of the glyphs that
// every base font has.
const char *const latin1_glyph_names[256] = {
    // 0-31
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    // 32-63
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quotesingle",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash",
    "zero", "one", "two", "three", "four", "five", "six", "seven",
    "eight", "nine", "colon", "semicolon", "less", "equal", "greater", "question",
    // 64-95
    "at", "A", "B", "C", "D", "E", "F", "G",
    "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W",
    "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum", "underscore",
    // 96-127
    "grave", "a", "b", "c", "d", "e", "f", "g",
    "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w",
    "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", ".ND",
    // 128-159
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND", ".ND",
    // 160-191
    "space", "exclamdown", "cent", "sterling", "currency", "yen", "brokenbar", "section",
    "dieresis", "copyright", "ordfeminine", "guillemotleft", "logicalnot", "hyphen", "registered", "macron",
    "degree", "plusminus", "twosuperior", "threesuperior", "acute", "mu", "paragraph", "periodcentered",
    "cedilla", "onesuperior", "ordmasculine", "guillemotright", "onequarter", "onehalf", "threequarters", "questiondown",
    // 192-223
    "Agrave", "Aacute", "Acircumflex", "Atilde", "Adieresis", "Aring", "AE", "Ccedilla",
    "Egrave", "Eacute", "Ecircumflex", "Edieresis", "Igrave", "Iacute", "Icircumflex", "Idieresis",
    "Eth", "Ntilde", "Ograve", "Oacute", "Ocircumflex", "Otilde", "Odieresis", "multiply",
    "Oslash", "Ugrave", "Uacute", "Ucircumflex", "Udieresis", "Yacute", "Thorn", "germandbls",
    // 224-255
    "agrave", "aacute", "acircumflex", "atilde", "adieresis", "aring", "ae", "ccedilla",
    "egrave", "eacute", "ecircumflex", "edieresis", "igrave", "iacute", "icircumflex", "idieresis",
    "eth", "ntilde", "ograve", "oacute", "ocircumflex", "otilde", "odieresis", "divide",
    "oslash", "ugrave", "uacute", "ucircumflex", "udieresis", "yacute", "thorn", "ydieresis",
};

// The prologue: a procedure that copies a font with another encoding, and
// the encoding vector, whose name the header line after it uses.
const char *const prologue_head =
    "\n"
    "%%BeginProlog\n"
    "%Postscript cookbook recipe:\n"
    "/reencodedict 5 dict def\n"
    "/reencode_font { reencodedict begin\n"
    "    /newname exch def\n"
    "    /newencoding exch def\n"
    "    /basefont exch def\n"
    "    /newfont basefont maxlength dict def\n"
    "    basefont {\n"
    "\texch dup dup /FID ne exch /Encoding ne and\n"
    "\t{ exch newfont 3 1 roll put }\n"
    "\t    { pop pop }\n"
    "\t    ifelse\n"
    "\t} forall\n"
    "    newfont /Encoding newencoding put\n"
    "    newname newfont definefont\n"
    "end } def\n"
    "\n"
    "/.ND /.notdef def\n"
    "\n"
    "/ISO8859-1 [\n";

const char *const prologue_tail =
    "] readonly def\n"
    "%%EndProlog\n"
    "\n"
    "\n";

// The limit holds for one piece, not the whole text, and also sizes the conversion buffer: a
// Latin-1 character is never longer than its UTF-8 form.
const size_t text_limit = 1024;  // bytes of a text that drawText shows

}  // namespace

// ---------------------------------------------------------------- VPrinter

VPrinter::VPrinter(const char *file_name) : VPrinter(file_name ? open_output_stream(file_name) : nullptr) {}

VPrinter::VPrinter(FILE *stream)
    : error(stream == nullptr),
      pages(0),
      file(stream),
      transform(matrix4::identity()),
      red(0),
      green(0),
      blue(0),
      alpha(1),
      write_failed(false),
      closed(false)
{
}

// During this destructor virtual calls no longer reach a derived class, so close would run the
// empty writeTrailer. A printer with its own trailer has to call close in its own destructor.
VPrinter::~VPrinter()
{
    close();
}

// The flag is set before any work, so the destructor's call after an explicit close goes straight
// to the return.
bool VPrinter::close()
{
    if (!closed) {
        closed = true;
        if (file) {
            writeTrailer();
            if (fflush(file) != 0 || ferror(file))
                write_failed = true;
            // fclose gives up the stream even when it reports a failure, so the pointer is cleared
            // in both cases.
            if (fclose(file) != 0)
                write_failed = true;
            file = nullptr;
        }
    }
    return !error && !write_failed;
}

// Success may only mean that the text reached the stream's buffer; a full disk can show up as late
// as flush or close.
void VPrinter::put(const char *format, ...)
{
    if (!file)
        return;
    va_list args;
    va_start(args, format);
    if (vfprintf(file, format, args) < 0)
        write_failed = true;
    va_end(args);
}

void VPrinter::putBytes(const char *bytes, size_t n)
{
    if (file && n > 0 && fwrite(bytes, 1, n, file) != n)
        write_failed = true;
}

void VPrinter::flush()
{
    if (file && fflush(file) != 0)
        write_failed = true;
}

// The values are fixed and do not follow VPSPrinter's page_width and page_height, which only
// affect what the document declares.
void VPrinter::pageGeometry(point3d &lower_left, point3d &upper_right, double &margin)
{
    lower_left = point3d(0, 0, 0);
    upper_right = point3d(210, 290, 0);
    margin = 15;
}

void VPrinter::setColor(double r, double g, double b, double a)
{
    red = r;
    green = g;
    blue = b;
    alpha = a;
}

void VPrinter::drawTextf(const point3d &position, double size, const char *format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        text[0] = '\0';
    drawText(position, text, size);
}

// ---------------------------------------------------------------- page declarations

namespace {

// The limit of 1e7 points keeps the numbers short enough for the fixed buffers below: a rounded
// size has at most eight digits.
bool declarable_page(double width_mm, double height_mm)
{
    return std::isfinite(width_mm) && std::isfinite(height_mm) && width_mm > 0 && height_mm > 0 &&
           width_mm * 72 / 25.4 < 1e7 && height_mm * 72 / 25.4 < 1e7;
}

}  // namespace

std::string postscript_page_comments(double width_mm, double height_mm)
{
    if (!declarable_page(width_mm, height_mm))
        return std::string();
    // A point is 1/72 inch, so 210 by 297 mm gives 595.276 by 841.89 points and a bounding box of
    // 596 by 842.
    double w = width_mm * 72 / 25.4, h = height_mm * 72 / 25.4;
    char text[160];
    // The 1e-6 absorbs floating-point error before rounding up: 254 mm is 720 points, and a result
    // a hair above that would otherwise be declared as 721.
    snprintf(text, sizeof text, "%%%%BoundingBox: 0 0 %.0f %.0f\n%%%%DocumentMedia: Custom %g %g 0 () ()\n",
             std::ceil(w - 1e-6), std::ceil(h - 1e-6), w, h);
    return text;
}

std::string postscript_page_setup(double width_mm, double height_mm)
{
    if (!declarable_page(width_mm, height_mm))
        return std::string();
    char text[96];
    snprintf(text, sizeof text, "<< /PageSize [%g %g] >> setpagedevice\n", width_mm * 72 / 25.4,
             height_mm * 72 / 25.4);
    return text;
}

// ---------------------------------------------------------------- VPSPrinter

VPSPrinter::VPSPrinter(const char *file_name) : VPrinter(file_name), font_size(0), page_width(0), page_height(0) {}

VPSPrinter::VPSPrinter(FILE *stream) : VPrinter(stream), font_size(0), page_width(0), page_height(0) {}

VPSPrinter::~VPSPrinter()
{
    // The trailer is this class's: write it while the object is still one.
    close();
}

// Supplies the page count that the header defers with (atend), since it is known only now.
void VPSPrinter::writeTrailer()
{
    put("%%%%Trailer\n");
    put("%%%%Pages: %d\n", pages);
}

void VPSPrinter::beginPage()
{
    ++pages;
    if (pages == 1) {
        time_t now = time(nullptr);
        // The local time in ctime's form, newline included.
        char when[64];
        // The CreationDate line has no line end of its own and relies on the newline from
        // asctime_r. The fallback therefore supplies one, keeping the next comment on its own
        // line.
        struct tm local;
        if (!localtime_r(&now, &local) || !asctime_r(&local, when))
            strcpy(when, "\n");
        put("%%!PS-Adobe\n");
        put("%%%%Title: Korvel Report\n");
        put("%%%%Creator: korvel-3.5.20\n");
        put("%%%%CreationDate: %s", when);
        put("%%%%Orientation: Portrait\n");
        std::string media = postscript_page_comments(page_width, page_height);
        if (media.empty())
            put("%%%%DocumentMedia: A4\n");
        else
            put("%s", media.c_str());
        put("%%%%Pages: (atend)\n");
        put("%%%%EndComments\n");
        put("%s", prologue_head);
        // A name's position in the array is its character code, so the order matters: entry 233 is
        // eacute.
        for (const char *name : latin1_glyph_names)
            put("/%s\n", name);
        put("%s", prologue_tail);
        put("/TimesRoman findfont ISO8859-1 /myfont reencode_font\n\n");
        // setpagedevice resets the graphics state, so it has to come before the page's gsave and
        // scale.
        std::string setup = postscript_page_setup(page_width, page_height);
        if (!setup.empty())
            put("%s\n", setup.c_str());
    }
    put("%%%%Page: %d\n", pages);
    put("gsave\n");
    // PostScript units start as 1/72 inch; the factor 72 / 25.4, about 2.835, makes them
    // millimetres. The line width follows, so it is 0.2 mm.
    put("72 25.4 div dup scale\n");
    put("0.2 setlinewidth\n");
    // The previous page's grestore dropped its font, so this page's first text must select one
    // even at the same size.
    font_size = 0;
}

void VPSPrinter::endPage()
{
    put("grestore\n");
    put("showpage\n\n");
    flush();
}

void VPSPrinter::setColor(double r, double g, double b, double a)
{
    VPrinter::setColor(r, g, b, a);
    put("%lg %lg %lg setrgbcolor\n", r, g, b);
}

void VPSPrinter::drawPolyline(int n, const point3d *points, bool closed_path, bool fill)
{
    if (n < 1 || !points)
        return;
    for (int i = 0; i < n; ++i) {
        point3d p = matrix4_transform(transform, points[i]);
        put(i == 0 ? "%lg %lg moveto\n" : "%lg %lg lineto\n", p.x, p.y);
    }
    if (closed_path) {
        put("closepath\n");
        if (fill)
            put("fill\n");
    }
    // The fill operator uses up the current path, so after it this stroke has nothing left to
    // paint; without fill it draws the outline.
    put("stroke\n\n");
}

void VPSPrinter::drawText(const point3d &position, const char *text, double size)
{
    if (!text)
        text = "";
    // The text is converted to Latin-1 and shown in pieces of at most 1024
    // bytes, each ending on a whole UTF-8 character, so that a long text is
    // shown whole; a piece that does not convert is shown as its bytes.
    std::vector<std::string> pieces;
    size_t total = strlen(text);
    // The second condition lets an empty text through once, so that it still gives a complete,
    // empty string to show.
    for (size_t at = 0; at < total || pieces.empty();) {
        size_t length = std::min(text_limit, total - at);
        if (at + length < total) {
            // text[at + cut] is the first byte of the next piece and must not be a UTF-8
            // continuation byte. With a two-byte character at offsets 1023 and 1024, cut moves
            // from 1024 to 1023 and the whole character opens the next piece.
            size_t cut = length;
            while (cut > 0 && (static_cast<unsigned char>(text[at + cut]) & 0xC0) == 0x80)
                --cut;
            // A long run of continuation bytes can bring cut down to 0; keeping the full length
            // then makes the loop advance.
            if (cut > 0)
                length = cut;
        }
        const unsigned char *in = reinterpret_cast<const unsigned char *>(text + at);
        unsigned char converted[text_limit + 1];
        int out_length = static_cast<int>(text_limit);
        int in_length = static_cast<int>(length);
        const unsigned char *shown = converted;
        size_t shown_length = 0;
        // in_length comes back as the number of bytes consumed, so a smaller count means an
        // incomplete character. A character outside Latin-1, such as the euro sign, makes the
        // whole piece fall back to its raw bytes.
        if (length > 0 && UTF8Toisolat1(converted, &out_length, in, &in_length) >= 0 &&
            static_cast<size_t>(in_length) == length) {
            shown_length = static_cast<size_t>(out_length);
        } else {
            shown = in;
            shown_length = length;
        }

        // A PostScript string: parentheses and backslashes escaped; control
        // bytes as octal escapes, so that the text cannot break the lines of
        // the document's structure.
        std::string escaped;
        escaped.reserve(shown_length * 2);
        for (size_t i = 0; i < shown_length; ++i) {
            unsigned char c = shown[i];
            if (c == '(' || c == ')' || c == '\\') {
                escaped += '\\';
                escaped += static_cast<char>(c);
            } else if (c < 32 || c == 127) {
                // Three digits in every case, so that a following digit stays out of the escape: a
                // tab and a 1 become \0111, read as \011 and then 1.
                char octal[8];
                snprintf(octal, sizeof octal, "\\%03o", c);
                escaped += octal;
            } else {
                escaped += static_cast<char>(c);
            }
        }
        pieces.push_back(escaped);
        at += length;
        if (length == 0)
            break;
    }

    point3d p = matrix4_transform(transform, position);
    // The size is a length: it follows the scale of the transform, not its
    // translation.
    double scaled = size * transform[1] + size * transform[5];
    if (scaled != font_size || std::isnan(scaled) || std::isnan(font_size)) {
        put("/myfont findfont %lg scalefont setfont\n", scaled);
        font_size = scaled;
    }
    // The first piece's opening parenthesis is written here, the later ones in the loop. Each show
    // leaves the current point at the end of its text, so the next piece continues there without a
    // moveto.
    put("%lg %lg moveto (", p.x, p.y);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            put("(");
        putBytes(pieces[i].data(), pieces[i].size());
        put(") show\n");
    }
}

// ---------------------------------------------------------------- VASCIIPrinter

VASCIIPrinter::VASCIIPrinter(const char *file_name) : VPrinter(file_name) {}

VASCIIPrinter::VASCIIPrinter(FILE *stream) : VPrinter(stream) {}

void VASCIIPrinter::endPage()
{
    putBytes("\f", 1);
    flush();
}

// Output follows the order of the calls, so line ends and alignment have to be in the text itself.
void VASCIIPrinter::drawText(const point3d &, const char *text, double)
{
    if (text)
        putBytes(text, strlen(text));
}
