// The model report for the cutting room: a summary of a model (identity,
// grading range, material uses, notes) and one block per part with its
// production figures and a small drawing, laid out on A4 pages; and the same
// figures as an HTML page for word processors and spreadsheets.
//
// A report is made on the stack by the command that prints it, on the model
// and a printer the command owns: printModel draws pages through a
// PostScript printer, exportHtml writes text lines through the plain-text
// printer.  Neither changes the model's lines or their order; both refresh
// every part's cached_consumption.
#ifndef QUENDAL_OUTPUT_REPORT_H
#define QUENDAL_OUTPUT_REPORT_H

#include <string>

#include "geometry.h"

class VCAMModel;
class VPrinter;

class VReport {
public:
    VCAMModel *model;   // not owned; may be null
    VPrinter *printer;  // not owned

    VReport(VCAMModel *model, VPrinter *printer) : model(model), printer(printer) {}

    // Writes the whole report, page by page.  True (a printer that could not
    // open its file is refused by the caller before).
    bool printModel();
    // The footer line of the current page: the model and the page number,
    // and the product line.
    void pageFooter();
    // Writes the HTML report data.  True.
    bool exportHtml();

    // Columns (0..84) and rows (0..66, downwards) of the text grid over the
    // printable area, in page millimetres.
    point3d gridPoint(double column, double row) const;
    // The normal text height: 0.9 of a grid row.
    double textSize() const;

private:
    point3d lower, upper;  // page corners
    double margin = 0;

    void setUpGrid();
    void frame();
    // The text drawn whole at a grid point (the format is printf's; no
    // length limit).
    void text(double column, double row, double size, const char *format, ...)
        __attribute__((format(printf, 5, 6)));
    void line(const point3d *points, int n, bool closed);
    int printHeader();
    void printNotes(int row);
    void printPart(class VCAMPart *part, int row);
    void drawPart(class VCAMPart *part, int row);
    void html(const char *format, ...) __attribute__((format(printf, 2, 3)));
};

// printf into a string of any length.
std::string format_string(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The text with &, <, >, " and ' written as HTML character references.
std::string html_escape(const char *text);

#endif
