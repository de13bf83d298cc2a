// Page printers: the reports draw their pages through VPrinter, whose two
// forms write an A4 portrait PostScript document measured in millimetres
// (VPSPrinter) or plain text (VASCIIPrinter).  A printer is made on a file
// name by the command that makes the report, used for one document and
// destroyed; destruction finishes and closes the file.  A printer never
// prints, converts or shows the file itself.
//
// Failure: the error flag tells right after construction that the file could
// not be opened.  Writes that fail later (a full disk, say) are remembered;
// close() answers whether the whole document reached the file.
#ifndef QUENDAL_MODEL_PRINTER_H
#define QUENDAL_MODEL_PRINTER_H

#include <cstdio>
#include <string>

#include "geometry.h"

// The page a PostScript job declares, width and height in millimetres, so
// that a viewer, ps2pdf or a printer does not fall back on its default
// paper.  The document comments ("%%BoundingBox: 0 0 W H" in whole points
// rounded up and "%%DocumentMedia: Custom W H 0 () ()"), and the setup
// that asks the device for the page ("<< /PageSize [W H] >>
// setpagedevice").  Both are empty for a page without a positive, finite
// width and height: the job then keeps the device's own paper.
std::string postscript_page_comments(double width_mm, double height_mm);
std::string postscript_page_setup(double width_mm, double height_mm);

class VPrinter {
public:
    bool error;          // the output file could not be opened; never changes
    int pages;           // pages begun so far; during a page its number from 1
    FILE *file;          // owned; open from construction to close(); null when opening failed
    matrix4 transform;   // applied to points, text positions and text sizes; identity at start
    double red, green, blue, alpha;  // the colour; (0, 0, 0, 1) at start

    // Opens (creates or truncates) the named file for writing.
    explicit VPrinter(const char *file_name);
    // Takes an already opened stream, which the printer then owns; a null
    // stream sets the error flag.
    explicit VPrinter(FILE *stream);
    VPrinter(const VPrinter &) = delete;
    VPrinter &operator=(const VPrinter &) = delete;
    // Closes the file when it is still open.
    virtual ~VPrinter();

    // Bracket every page: beginPage before the first drawing call of a
    // page, endPage after the last.
    virtual void beginPage() = 0;
    virtual void endPage() = 0;
    // The page in millimetres: lower-left (0, 0, 0), upper-right
    // (210, 290, 0) and the margin 15, for every printer.
    virtual void pageGeometry(point3d &lower_left, point3d &upper_right, double &margin);
    // Stores the colour (components 0 to 1).
    virtual void setColor(double r, double g, double b, double a);
    // A path through n points; closed joins the last to the first, fill
    // fills a closed path instead of outlining it.
    virtual void drawPolyline(int n, const point3d *points, bool closed, bool fill) = 0;
    // A UTF-8 text at a position, size in millimetres.
    virtual void drawText(const point3d &position, const char *text, double size) = 0;

    // drawText of the printf-formatted values, cut to 2047 characters.
    void drawTextf(const point3d &position, double size, const char *format, ...)
        __attribute__((format(printf, 4, 5)));

    // Finishes the document and closes the file.  True when the file was
    // opened and every write, the final flush and the close succeeded.
    // Later calls (and destruction) do nothing more and answer the same.
    bool close();
    // A write, flush or close has failed so far.
    bool writeFailed() const { return write_failed; }

protected:
    // printf-style writes and a flush that remember a failure.
    void put(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void putBytes(const char *bytes, size_t n);
    void flush();
    // What the printer writes at the end of its document, before closing.
    virtual void writeTrailer() {}

private:
    bool write_failed;
    bool closed;
};

class VPSPrinter : public VPrinter {
public:
    double font_size;  // the size last selected on this page; 0: none yet
    // The page the document declares, in millimetres; set before the first
    // page.  0 (the start): "%%DocumentMedia: A4" and no page setup, as the
    // reports are written.
    double page_width, page_height;

    explicit VPSPrinter(const char *file_name);
    explicit VPSPrinter(FILE *stream);
    // Writes the trailer and closes the file (close()).
    ~VPSPrinter() override;

    // Counts the page; the document header with the prologue on the first
    // page; then the page preamble (scale to millimetres, line width).
    void beginPage() override;
    void endPage() override;
    // Stores the colour and selects it (alpha is not written).
    void setColor(double r, double g, double b, double a) override;
    // Every point through the transform; moveto, lineto, closepath and
    // fill as asked, then stroke.  Nothing for n < 1.
    void drawPolyline(int n, const point3d *points, bool closed, bool fill) override;
    // The whole text, converted to Latin-1 in pieces of at most 1024 bytes
    // and shown piece after piece from the position, in Times
    // with the Latin-1 glyph names, at the transformed position and the
    // size scaled by the transform (its translation left out).
    void drawText(const point3d &position, const char *text, double size) override;

protected:
    void writeTrailer() override;
};

class VASCIIPrinter : public VPrinter {
public:
    explicit VASCIIPrinter(const char *file_name);
    explicit VASCIIPrinter(FILE *stream);

    void beginPage() override {}
    // A form feed (byte 12), then a flush.
    void endPage() override;
    void drawPolyline(int, const point3d *, bool, bool) override {}
    // The text's bytes exactly as given: no position, size or line end.
    void drawText(const point3d &position, const char *text, double size) override;
};

#endif
