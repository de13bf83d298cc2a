// Sheet output: the PostScript sheet and the cut file of a laid-out page,
// and the runs of the print tool and the cutting driver on the page file.
#include "sheet_output.h"

#include <strings.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <vector>

#include "cam_model.h"
#include "cut_list.h"
#include "intl.h"
#include "model.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "printer.h"
#include "print_colors.h"
#include "samples_support.h"
#include "shell.h"
#include "storable_io.h"

using samples::items;

// Turns the placed copies of a laid-out page into a PostScript sheet or an XML cut file and hands
// that file to the print tool or the cutting driver. print_cut_page() and write_cutfile() follow
// the same path: swap in working copies, calibrate them, write the page file, run the program on
// it. Both work on the global cut_list and read their settings from prefs. The page number
// advances only after the program succeeded, so a failed page keeps its number and its layout. The
// document writers alter the lines they output, which is why the working copies must be in place
// first.
const char *const sheet_output_version = "3.5.20";

namespace {

const char *const kNotice = "Quendal pattern CAD/CAM";

// An attribute value of the cut file: valid UTF-8 that XML can carry, with
// the five special characters and the line breaks escaped.
std::string xml_attribute(const char *text)
{
    // Cleaning comes first and escaping second, in one pass over the characters, so the ampersands
    // added by an escape are not escaped again. Line breaks and tabs need it too, since an XML
    // parser would turn them into spaces inside an attribute.
    std::string safe = storable_libxml::xmlSafeText(text ? text : "");
    std::string out;
    out.reserve(safe.size());
    for (char c : safe) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

double tool_compensation(int tool)
{
    // The extended tools 6 to 31 cut without compensation.
    if (!prefs || tool < 1 || tool > 5)
        return 0;
    return prefs->cut_tool_compensation[tool];
}

int outline_flag(const VPolyline *line)
{
    return (line->flags & LINE_OUTLINE) ? 1 : 0;
}

bool has_tool(const VScaledPart *copy, int tool)
{
    for (VPolyline *line : items<VPolyline>(copy->lines))
        if (line->tool() == tool)
            return true;
    return false;
}

// Copies of the placed copies stand in for them while a page is output, so
// that calibration, line order and offsets never reach the laid-out page.
class output_copies {
public:
    // Builds a copy of each placed part, then swaps twice: the first swap puts the copies into the
    // list and leaves the originals in work, the second moves the originals into originals_. The
    // list must outlive this object.
    explicit output_copies(VCutList *list) : list_(list), originals_(0)
    {
        col_list work(0);
        for (VScaledPart *c : items<VScaledPart>(list->placed)) {
            VScaledPart *copy = static_cast<VScaledPart *>(VScaledPart::create());
            *copy = *c;
            copy->save_flag = 0;
            for (VPolyline *line : items<VPolyline>(copy->lines))
                line->save_flag = 0;
            work.append(copy);
        }
        list_->placed.swap(work);
        originals_.swap(work);
    }
    // Runs on every way out of the calling function, failures included. The originals are back in
    // the list before the copies are deleted, so the list never holds a deleted part.
    ~output_copies()
    {
        col_list copies(0);
        copies.swap(list_->placed);
        list_->placed.swap(originals_);
        for (VScaledPart *c : items<VScaledPart>(copies))
            delete c;
    }
    // A second object with the same list would swap and delete again in its destructor, so copying
    // is ruled out.
    output_copies(const output_copies &) = delete;
    output_copies &operator=(const output_copies &) = delete;

private:
    VCutList *list_;
    col_list originals_;
};

void report(const std::string &text)
{
    log_printf("Error: %s\n", text.c_str());
    show_message(text.c_str(), 0);
}

// Replaces the first %d and the first %s as plain text, so a translated message is never
// interpreted by printf and may lack either one. The number goes in first; a path that itself
// contains %d is therefore left as it is.
std::string format(const char *fmt, int number, const std::string &text = std::string())
{
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%d", number);
    std::string out = fmt;
    size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, buffer);
    at = out.find("%s");
    if (at != std::string::npos)
        out.replace(at, 2, text);
    return out;
}

// Writes the page file with the writer; false (reported) when it cannot be
// written.
bool write_page_file(const std::string &path, VCutList *list, bool (*writer)(VCutList *, FILE *))
{
    // An empty path, which cut_page_file() answers when there is no temporary folder, counts as a
    // failed open and is reported the same way.
    FILE *file = path.empty() ? nullptr : fopen(path.c_str(), "wb");
    bool ok = file && writer(list, file);
    // Buffered data may fail to reach the disk only at closing, so the result of fclose counts as
    // well. The file is closed even when the writer failed.
    if (file && fclose(file) != 0)
        ok = false;
    if (!ok) {
        report(format(_("Cannot write page file %s !"), 0, path.empty() ? "korvel_pg" : path));
        return false;
    }
    return true;
}

// Runs an external program on a page; false (reported with the page number
// and why) when it could not be started or did not end with status 0.
bool run_on_page(const std::vector<std::string> &argv, const char *message, int page)
{
    quendal::run_result r = quendal::run_program(argv);
    if (r.ok())
        return true;
    // The most specific reason wins: the text of the run itself, then a signal, then the exit
    // status. It goes to the log only, while the user sees the message with the page number.
    std::string why = r.error;
    if (why.empty())
        why = r.signal ? "signal " + std::to_string(r.signal) : "exit status " + std::to_string(r.exit_status);
    log_printf("Error: %s: %s\n", argv.empty() ? "" : argv[0].c_str(), why.c_str());
    show_message(format(message, page).c_str(), 0);
    return false;
}

}  // namespace

// The name depends on the page alone, so repeating page 3 overwrites korvel_pg-3. An empty answer
// means that there is no temporary folder.
std::string cut_page_file(int page)
{
    std::string folder = quendal::temp_folder();
    if (folder.empty())
        return std::string();
    return folder + "/korvel_pg-" + std::to_string(page);
}

// Sorts outlines behind all other lines: an inner line against an outline gives 0 - 1 = -1. The
// arguments are the line pointers themselves, not pointers to list slots as with qsort.
int compare_out_last(const void *a, const void *b)
{
    return outline_flag(static_cast<const VPolyline *>(a)) - outline_flag(static_cast<const VPolyline *>(b));
}

// ---------------------------------------------------------------- PostScript

bool write_sheet_postscript(VCutList *list, FILE *out)
{
    bool fill = prefs && prefs->printer_fill;
    fprintf(out, "%%!PS-Adobe\n");
    fprintf(out, "%%Generated by korvel-%s %s, sample sheet\n", sheet_output_version, kNotice);
    // The sheet is the page the layout filled, declared as such.
    double page_width = prefs ? prefs->page_width : 0, page_height = prefs ? prefs->page_height : 0;
    fputs(postscript_page_comments(page_width, page_height).c_str(), out);
    fputs(postscript_page_setup(page_width, page_height).c_str(), out);
    // Scales from points to millimetres, 25.4 units becoming 72 points. Line width, font size and
    // all coordinates after this are therefore in millimetres, and gsave lets the end of the sheet
    // undo it.
    fprintf(out, "gsave\n72 25.4 div dup scale\n0.2 setlinewidth\n/helvetica findfont 4 scalefont setfont\n\n");
    for (VScaledPart *copy : items<VScaledPart>(list->placed)) {
        // Later shapes paint over earlier ones in PostScript, so this order decides what stays
        // visible when filling. It reorders the lines of the copy itself.
        sort_lines_by_area(copy->lines);
        for (VPolyline *line : items<VPolyline>(copy->lines)) {
            // Outlines are black only on an unfilled sheet; when filling they take the colour of
            // their layer like any other line.
            if (!fill && (line->flags & LINE_OUTLINE)) {
                fprintf(out, "0 0 0 setrgbcolor\n");
            } else {
                const double *rgb = print_color_of_layer(line->layer);
                fprintf(out, "%g %g %g setrgbcolor\n", rgb[0], rgb[1], rgb[2]);
            }
            if (line->npts <= 0 || !line->points)
                continue;
            fprintf(out, "%g %g moveto\n", line->points[0].x, line->points[0].y);
            for (int i = 1; i < line->npts; ++i)
                fprintf(out, "%g %g lineto\n", line->points[i].x, line->points[i].y);
            // Only closed lines are joined up and filled; open ones are merely stroked, even in
            // fill mode.
            if (line->isClosed()) {
                fprintf(out, "closepath\n");
                if (fill)
                    fprintf(out, "fill\n");
            }
            fprintf(out, "stroke\n\n");
        }
    }
    fprintf(out, "grestore\nshowpage\n");
    // The flush brings out errors still hidden in the buffer, and ferror catches those of the
    // earlier writes, whose results are not checked one by one.
    return fflush(out) == 0 && !ferror(out);
}

// ---------------------------------------------------------------- cut file

void write_cutfile_polyline(FILE *file, VPolyline *line)
{
    int tool = line->tool();
    // Closed lines are first turned to a non-negative signed area, so that the sign of the offset
    // below has the same meaning for each of them. This changes the line in place, so the caller
    // must pass one that may be altered.
    if (line->isClosed() && line->points && line->npts > 0) {
        if (signed_area(line->npts, line->points) < 0)
            line->reverse();
        line->startAtExtreme(prefs ? prefs->entry_point_mode : 0);
        double c = tool_compensation(tool);
        if (c > 0) {
            point3d lo, hi;
            bounding_box(line->npts, line->points, lo, hi);
            // Outlines and inner lines are offset with opposite signs. An inner line whose box is
            // at most twice the compensation in both directions has no room for that and becomes
            // one point at its centre: with a compensation of 2, a 4 by 3 hole becomes a point, a
            // 4 by 5 hole is offset.
            if (line->flags & LINE_OUTLINE) {
                line->offset(c);
            } else if (hi.x - lo.x <= 2 * c && hi.y - lo.y <= 2 * c) {
                line->resize(1);
                line->points[0] = (lo + hi) * 0.5;
            } else {
                line->offset(-c);
            }
        }
    }
    char circle[160] = "";
    double radius = 0;
    point3d centre;
    // Fitted after the compensation, so radius and centre describe the path as written. The circle
    // is additional information; the points still follow.
    if (line->fitCircle(prefs ? prefs->filter_dist : 0, radius, centre))
        snprintf(circle, sizeof circle, "cr=\"%5.3f\" cx=\"%5.3f\" cy=\"%5.3f\"", radius, centre.x, centre.y);
    // Asked again because the compensation may have changed the line since the first test.
    bool closed = line->isClosed();
    fprintf(file, "      <polyline tool=\"%d\" layer=\"%d\" %s%s %s>\n", tool, line->layer,
            closed ? "closed=\"true\" " : "", (line->flags & LINE_OUTLINE) ? "out=\"true\"" : "", circle);
    for (int i = 0; i < line->npts && line->points; ++i)
        fprintf(file, "        <point x=\"%5.3f\" y=\"%5.3f\" speed=\"1\"/>\n", line->points[i].x,
                line->points[i].y);
    // The first point is written once more, so the listed path of a closed line ends where it
    // began.
    if (closed && line->npts > 0 && line->points)
        fprintf(file, "        <point x=\"%5.3f\" y=\"%5.3f\" speed=\"1\"/>\n", line->points[0].x,
                line->points[0].y);
    fprintf(file, "      </polyline>\n");
}

namespace {

void write_tool(FILE *out, VCutList *list, int tool, const std::string &reference)
{
    // A copy that reaches back to this limit starts a new strip. With a left margin of 10 and a
    // compensation of 1.5 the limit is 11.5, so copies starting at x 10, 250 and 10 fall into
    // strips 0, 0 and 1. The count relies on the order of the placed copies.
    double strip_limit = tool_compensation(1) + (prefs ? prefs->left_margin : 0);
    int strip = 0;
    fprintf(out, "  <tool id=\"%d\" strip=\"%d\">\n", tool, strip);
    bool first = true;
    for (VScaledPart *copy : items<VScaledPart>(list->placed)) {
        // Noted before the parent check, so a skipped copy still uses up the first place. The
        // first copy never opens a strip, as strip 0 is already open.
        bool is_first = first;
        first = false;
        if (!copy->parent) {
            log_printf("Error: Scaled part without parent part !\n");
            continue;
        }
        if (!is_first) {
            point3d min, max;
            copy->bounds(min, max);
            if (min.x <= strip_limit)
                fprintf(out, "  </tool>\n  <tool id=\"%d\" strip=\"%d\">\n", tool, ++strip);
        }
        // Tested only after the strip check, so a copy without lines for this tool still advances
        // the strip number.
        if (!has_tool(copy, tool))
            continue;
        fprintf(out, "    <part model=\"%s\" name=\"%s\" size=\"%g\" id=\"%ld\">\n", reference.c_str(),
                xml_attribute(copy->parent->name).c_str(), copy->size, static_cast<long>(copy->id));
        // The list is a copy but its lines are shared, so sorting leaves the order in the part
        // alone. Inner lines come first, while the piece is still held by the material around it.
        col_list sorted(copy->lines);
        sorted.sort(compare_out_last);
        bool breaks = prefs && prefs->cut_break_lines && tool == prefs->cut_break_tool;
        for (VPolyline *line : items<VPolyline>(sorted)) {
            if (line->npts <= 0 || !line->points || line->tool() != tool)
                continue;
            if (breaks && line->npts > 1) {
                // The dashes are new lines owned by this loop, which deletes each one once it is
                // written. Each passes through the same writer as a whole line.
                std::vector<VPolyline *> dashes =
                    items<VPolyline>(line->splitDashes(prefs->cut_break_length, prefs->cut_break_separation));
                for (VPolyline *dash : dashes) {
                    write_cutfile_polyline(out, dash);
                    delete dash;
                }
                continue;
            }
            write_cutfile_polyline(out, line);
        }
        fprintf(out, "    </part>\n");
    }
    fprintf(out, "  </tool>\n");
}

}  // namespace

bool write_cutfile_document(VCutList *list, FILE *out)
{
    const char *reference = list->model && list->model->model ? list->model->model->reference : nullptr;
    std::string model = xml_attribute(reference);
    time_t now = time(nullptr);
    // The text of ctime_r ends with a line break, and the fallback supplies one as well, so the
    // end of the comment starts a new line in either case.
    char stamp[64] = "\n";
    if (ctime_r(&now, stamp) == nullptr)
        strcpy(stamp, "\n");
    fprintf(out, "<?xml version=\"1.0\"?>\n\n");
    fprintf(out, "<!--\n    korvel-%s %s, cut file\n    File generated on %s-->\n\n", sheet_output_version, kNotice,
            stamp);
    fprintf(out, "<cutfile material=\"%d\">\n", list->page);
    for (int tool = 1; tool <= LINE_MAX_EXTENDED_TOOL; ++tool) {
        // Tools up to LINE_MAX_TOOL get an element even when nothing uses them; the extended ones
        // appear only when used. Copies without a parent do not count, since write_tool() skips
        // them.
        if (tool > LINE_MAX_TOOL) {
            bool used = false;
            for (VScaledPart *copy : items<VScaledPart>(list->placed))
                used = used || (copy->parent && has_tool(copy, tool));
            if (!used)
                continue;
        }
        write_tool(out, list, tool, model);
    }
    fprintf(out, "</cutfile>\n\n");
    return fflush(out) == 0 && !ferror(out);
}

// ---------------------------------------------------------------- the runs

std::vector<std::string> print_tool_argv(const std::string &queue, const std::string &file)
{
    // Without a named queue, or with the port name lpt1: in any case of letters, lp is left to
    // choose its default printer.
    if (queue.empty() || strcasecmp(queue.c_str(), "lpt1:") == 0)
        return {"lp", file};
    return {"lp", "-d", queue, file};
}

std::vector<std::string> cutting_driver_argv(const std::string &cut_cmd, int page, const std::string &file,
                                             std::string *error)
{
    std::vector<std::string> words;
    if (!quendal::split_command(cut_cmd, words, error))
        return {};
    // Page and file follow the configured words: "cutter -v" on page 3 gives cutter, -v, 3 and the
    // path. An empty answer means the command could not be split.
    words.push_back(std::to_string(page));
    words.push_back(file);
    return words;
}

bool print_cut_page()
{
    VCutList *list = cut_list;
    if (!list)
        return true;
    // An empty page is no failure: it resets the page number to 0 and answers true without running
    // anything.
    if (list->placed.count == 0) {
        list->page = 0;
        return true;
    }
    // Must stand before the calibration, which would otherwise change the laid-out page itself.
    output_copies work(list);
    if (!prefs || !prefs->printer_calibration_mode)
        list->applyCalibration();
    std::string path = cut_page_file(list->page);
    if (!write_page_file(path, list, write_sheet_postscript))
        return false;
    if (!run_on_page(print_tool_argv(prefs ? prefs->printer_queue : std::string(), path),
                     _("Error printing page %d !"), list->page))
        return false;
    ++list->page;
    return true;
}

bool write_cutfile()
{
    VCutList *list = cut_list;
    if (!list)
        return true;
    if (list->placed.count == 0) {
        list->page = 0;
        return true;
    }
    output_copies work(list);
    // Sorts the working copies, so the cutting order is gone again once the page is finished.
    for (VScaledPart *copy : items<VScaledPart>(list->placed))
        copy->sortLinesForCutting();
    if (!prefs || !prefs->printer_calibration_mode)
        list->applyCalibration();
    std::string path = cut_page_file(list->page);
    if (!write_page_file(path, list, write_cutfile_document))
        return false;
    std::string error;
    std::vector<std::string> argv = cutting_driver_argv(prefs ? prefs->cut_cmd : std::string(), list->page, path, &error);
    // Without a command the user sees the same message as after a failed run; the log tells the
    // cause.
    if (argv.empty()) {
        log_printf("Error: cutting program: %s\n", error.c_str());
        show_message(format(_("Error executing cutting program on page %d !"), list->page).c_str(), 0);
        return false;
    }
    if (!run_on_page(argv, _("Error executing cutting program on page %d !"), list->page))
        return false;
    // Reached only when the driver ended with status 0, so a failed page can be repeated under its
    // number.
    ++list->page;
    return true;
}
