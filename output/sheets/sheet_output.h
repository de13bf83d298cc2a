// Sheet output: a laid-out page of the cut list leaves the program as a
// PostScript sheet for the print tool or as a cut file (XML tool paths) for
// the cutting driver.  Both go through the page file "korvel_pg-N" in the
// private temporary folder and move the cut list on to the next page.
//
// The writers of the two documents take the list and a stream, so they run
// without a display and without the external programs; print_cut_page and
// write_cutfile add the page file, the external program and the page
// counter.  Those two write from copies of the placed copies: a failed
// output leaves the laid-out page and the page counter as they were, so the
// user can try again.
#ifndef QUENDAL_OUTPUT_SHEET_OUTPUT_H
#define QUENDAL_OUTPUT_SHEET_OUTPUT_H

#include <cstdio>
#include <string>
#include <vector>

class VCutList;
class VPolyline;
class VScaledPart;

// The version written into the headers of sheets and cut files.
extern const char *const sheet_output_version;

// The page file of a page number: "<private temp folder>/korvel_pg-N".
std::string cut_page_file(int page);

// The PostScript sheet of the list's placed copies (header to showpage).
// Sorts each copy's lines by area on the way.  False on a write error.
bool write_sheet_postscript(VCutList *list, FILE *out);

// The cut file of the list's placed copies, page number list->page: tools 1
// to 5, then every extended tool (6 to 31) that has lines.  Prepares the
// lines for cutting on the way (they change).  False on a write error.
bool write_cutfile_document(VCutList *list, FILE *out);

// One <polyline> element of a cut file; the line is prepared first: a
// closed line turned counter-clockwise, started at the extreme of the
// entry-point mode and offset by the compensation of its tool (a hole no
// wider and higher than twice the compensation becomes one point).
void write_cutfile_polyline(FILE *file, VPolyline *line);

// Cut-file order: lines without the outline flag (0x400) first.
int compare_out_last(const void *a, const void *b);

// The argument vectors of the external programs.  The print tool: "lp -d
// QUEUE FILE", or "lp FILE" without a queue (empty, or the old default
// "lpt1:").  The cutting driver: the words of cut_cmd, the page, the file;
// empty (with *error set) when cut_cmd holds no command.
std::vector<std::string> print_tool_argv(const std::string &queue, const std::string &file);
std::vector<std::string> cutting_driver_argv(const std::string &cut_cmd, int page, const std::string &file,
                                             std::string *error);

// The current page of cut_list as a PostScript sheet, printed with the
// print tool; then page + 1.  No placed copy: page 0, nothing written.
// False, with a message saying what failed, when the page file cannot be
// written or the print tool fails; page and layout then stay.
bool print_cut_page();

// The same as a cut file run by the cutting driver.
bool write_cutfile();

#endif
