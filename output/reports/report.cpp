// The PostScript model report and the HTML report data.
#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "size_table.h"
#include "intl.h"
#include "material_use.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "print_colors.h"
#include "printer.h"
#include "report_figures.h"
#include "shell.h"

namespace {

const double grid_columns = 84;
// Rows count downward from the top margin. The frame ends at row 66, so the footer's row 67 lies
// just below it.
const double grid_rows = 66;
// The last row counter after which a part block still starts on the page.
const int last_block_row = 56;
// Notes are set 0.75 row apart, so eight lines fill the 6 rows that printModel leaves between the
// header and the first part.
const int note_lines = 8;

const char *product_footer = "Korvel - pattern CAD/CAM for leather goods";
const char *product_notice = "pattern CAD/CAM for leather goods";

std::string vformat(const char *format, va_list args)
{
    va_list again;
    // The first vsnprintf uses up args; a second pass for long text needs its own copy, and every
    // way out must end that copy.
    va_copy(again, args);
    char small[256];
    int n = vsnprintf(small, sizeof small, format, args);
    std::string out;
    // A formatting error gives an empty string.
    if (n < 0) {
        va_end(again);
        return out;
    }
    // n does not count the terminating zero: 255 characters still fit the small buffer, while 256
    // need the second pass with 257 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), format, again);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(again);
    return out;
}

const char *text_or_empty(const char *text)
{
    return text ? text : "";
}

// The local time in the C library's ctime form, its line end included.
std::string ctime_text()
{
    time_t now = time(nullptr);
    struct tm local;
    char when[64];
    // The fallback ends in a newline too, so callers get a line end either way.
    if (!localtime_r(&now, &local) || !asctime_r(&local, when))
        return "\n";
    return when;
}

// The parts of the model in list order from the first.
std::vector<VCAMPart *> parts_of(VCAMModel *model)
{
    std::vector<VCAMPart *> parts;
    if (!model)
        return parts;
    col_node *node = model->cam_parts.first;
    // Null entries are dropped here, which lets printPart, drawPart and the HTML loop use each
    // part without a test.
    for (int i = 0; i < model->cam_parts.count; ++i, node = node->next)
        if (node->data)
            parts.push_back(static_cast<VCAMPart *>(node->data));
    return parts;
}

// The main table's range: min, base, max and step; 0, 0, 0 and 1 when there
// is no table or it has no sizes.
void grading_range(VCAMModel *model, double &min, double &base, double &max, double &step)
{
    VCAMGrading *table = model ? model->grading_table : nullptr;
    if (!table || table->n_sizes <= 0) {
        min = base = max = 0;
        step = 1;
        return;
    }
    min = table->min;
    base = table->base;
    max = table->max;
    step = table->step;
}

// Takes a row number from 0 up; neighbouring rows get different colours.
const char *row_colour(int row)
{
    return row % 2 == 0 ? "#ffffb0" : "#b0ffff";
}

}  // namespace

std::string format_string(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = vformat(format, args);
    va_end(args);
    return out;
}

std::string html_escape(const char *text)
{
    std::string out;
    if (!text)
        return out;
    // One pass over the characters, so the ampersand of a replacement is not escaped again. Both
    // kinds of quote are replaced, which makes the result fit for attribute values as well, and
    // bytes outside ASCII pass unchanged, so UTF-8 text stays whole.
    for (const char *c = text; *c; ++c) {
        switch (*c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += *c;
        }
    }
    return out;
}

// ---------------------------------------------------------------- grid

void VReport::setUpGrid()
{
    // gridPoint, textSize and drawPart all calculate from these three fields, so this must run
    // before any of them.
    printer->pageGeometry(lower, upper, margin);
}

point3d VReport::gridPoint(double column, double row) const
{
    double w = upper.x - lower.x, h = upper.y - lower.y;
    double width = w - 2 * margin, height = h - 2 * margin;
    // Rows grow downward while y grows upward, hence the subtraction. On a page of 210 x 297 from
    // (0, 0) with margin 10, column 42 and row 33 give x = 10 + 190 * 42 / 84 = 105 and y = 297 -
    // 10 - 277 * 33 / 66 = 148.5, the middle of the page.
    return point3d(lower.x + margin + width * column / grid_columns,
                   lower.y + h - margin - height * row / grid_rows, 0);
}

double VReport::textSize() const
{
    double height = (upper.y - lower.y) - 2 * margin;
    // Nine tenths of a row, which leaves a gap between lines: a usable height of 277 gives rows of
    // about 4.2 and text of about 3.8.
    return height * 0.9 / grid_rows;
}

// The format is read as in printf, so names, notes and other free text must be passed as an
// argument to "%s"; a percent sign in them would otherwise be taken for a conversion. The same
// holds for html.
void VReport::text(double column, double row, double size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string shown = vformat(format, args);
    va_end(args);
    printer->drawText(gridPoint(column, row), shown.c_str(), size);
}

void VReport::line(const point3d *points, int n, bool closed)
{
    printer->drawPolyline(n, points, closed, false);
}

void VReport::frame()
{
    point3d corners[4] = {gridPoint(0, 0), gridPoint(grid_columns, 0), gridPoint(grid_columns, grid_rows),
                          gridPoint(0, grid_rows)};
    line(corners, 4, true);
}

// ---------------------------------------------------------------- PostScript report

void VReport::pageFooter()
{
    // The grid is read again for the page being finished. The footer goes out before endPage,
    // while that page is still open.
    setUpGrid();
    double size = textSize() * 0.6;
    const char *reference = model && model->model ? text_or_empty(model->model->reference) : "";
    text(4, 67, size, _("Model %s - pag. %d"), reference, printer->pages);
    text(grid_columns * 0.7, 67, size, "%s", product_footer);
}

// Answers the first row below the material table, which is where the notes start. The table begins
// at row 9, so three materials give 12.
int VReport::printHeader()
{
    double n = textSize();
    VModel *plain = model ? model->model : nullptr;

    text(1, 2, 2 * n, "%s", _("Model:"));
    text(14, 2, 2 * n, "%s", plain ? text_or_empty(plain->reference) : "");
    text(1, 3, n, "%s", _("Client:"));
    text(14, 3, n, "%s", model ? text_or_empty(model->client) : "");
    text(1, 4, n, "%s", _("Order:"));
    text(14, 4, n, "%s", model ? text_or_empty(model->order) : "");
    text(40, 4, n, _("Date: %s"), ctime_text().c_str());

    double min, base, max, step;
    grading_range(model, min, base, max, step);
    text(1, 5, n, "%s", _("Grading Range:"));
    text(14, 5, n, "%4.1lf / %4.1lf / %4.1lf  Step %g", min, base, max, step);
    text(40, 5, n, _("Grading System: %s"), grading_system_name(plain ? plain->base_gradingsystem : 0));

    std::vector<VCAMPart *> parts = parts_of(model);
    int symmetric = 0;
    // Counts parts, not pieces: a mirrored part adds one whatever its mult.
    for (VCAMPart *part : parts)
        if (part->part && part->part->parity)
            ++symmetric;
    text(1, 6, n, "%s", _("Number of parts:"));
    text(14, 6, n, "%d", model ? model->cam_parts.count : 0);
    text(20, 6, n, _(" (%d symmetric)"), symmetric);

    text(1, 7, n, _("Material uses (size %4.1lf):"), base);
    const char *area_name = area_unit_name(prefs ? prefs->area_units : 0);
    double area_units = report_area_units();
    text(5, 8, n, "%s", _("Material name:"));
    text(30, 8, n, _("Real area (%s):"), area_name);
    text(46, 8, n, _("Est. Consumption (%s):"), area_name);
    text(66, 8, n, "%s", _("Q/m2"));

    // This call also refreshes cached_consumption of the parts, and does so before the part blocks
    // are printed. The list belongs to this method until delete_material_uses.
    col_list uses = material_uses(model);
    int row = 9;
    col_node *node = uses.first;
    for (int i = 0; i < uses.count; ++i, node = node->next, ++row) {
        const MaterialUse *use = static_cast<const MaterialUse *>(node->data);
        text(5, row, n, "%s", text_or_empty(use->name));
        text(30, row, n, "%12.4lf", use->area / area_units);
        text(46, row, n, "%12.4lf", use->consumption / area_units);
        text(66, row, n, "%6.2lf", pieces_per_square_metre(use->consumption));
    }
    delete_material_uses(uses);
    return row;
}

void VReport::printNotes(int r)
{
    double n = textSize();
    // Four points left open draw a square bracket around the notes, from 0.6 row above the first
    // line to 5.6 rows below it; its mirror image closes the block at the right.
    point3d left[4] = {gridPoint(7.5, r - 0.6), gridPoint(7, r - 0.6), gridPoint(7, r + 5.6),
                       gridPoint(7.5, r + 5.6)};
    line(left, 4, false);
    text(1, r, n, "%s", _("Notes:"));
    if (model && model->notes) {
        // Each line whole, however long; lines after the eighth are left out.
        const char *start = model->notes;
        // All eight rounds run. Once the text is used up start is null and the remaining lines are
        // drawn empty: a note of two lines gives two texts and six empty ones.
        for (int i = 0; i < note_lines; ++i) {
            const char *end = start ? strchr(start, '\n') : nullptr;
            std::string shown;
            if (start)
                shown = end ? std::string(start, static_cast<size_t>(end - start)) : std::string(start);
            text(8, r + 0.75 * i, 0.75 * n, "%s", shown.c_str());
            start = end ? end + 1 : nullptr;
        }
    }
    point3d right[4] = {gridPoint(83, r - 0.6), gridPoint(83.5, r - 0.6), gridPoint(83.5, r + 5.6),
                        gridPoint(83, r + 5.6)};
    line(right, 4, false);
}

// Fills rows p to p + 9, the ten rows that printModel reserves for a part. The figures are divided
// by the preferred units only when shown, so f itself keeps the values that figures_of_part gave.
void VReport::printPart(VCAMPart *part, int p)
{
    double n = textSize();
    part_figures f = figures_of_part(part);
    double area_units = report_area_units();
    double length_units = report_length_units();
    const char *area_name = area_unit_name(prefs ? prefs->area_units : 0);
    const char *length_name = length_unit_name(prefs ? prefs->length_units : 0);

    text(1, p, 1.25 * n, "%s", _("Part ref:"));
    text(14, p, 1.25 * n, "%s", f.name);
    text(1, p + 1, n, "%s", _("Material:"));
    text(14, p + 1, n, "%s", f.material);
    text(1, p + 2, n, "%s", _("Quality:"));
    text(14, p + 2, n, "%d", f.quality);
    // Shown only for a part with a special layer; the HTML table prints the value for every part.
    if (f.sp_layer > 0)
        text(40, p + 2, n, "Special: %d", f.special);
    text(1, p + 3, n, "%s", _("Quantity:"));
    text(14, p + 3, n, "%lg", f.mult);
    text(40, p + 3, n, _("Mirror: %s"), f.parity ? _("Yes") : _("No"));
    text(1, p + 4, n, "%s", _("Rotations:"));
    text(14, p + 4, n, "%5.1lf  /  %5.1lf  +-  %5.1lf Deg", f.rotation[0], f.rotation[1], f.tolerance);
    text(1, p + 5, n, "%s", _("Area:"));
    // One piece, the number of pieces and their product: with f.area 1200, area_units 100 and 4
    // pieces the line reads 12 x 4 = 48.
    text(14, p + 5, n, "    %12.4lf x %lg = %12.4lf %s", f.area / area_units, f.pieces,
         f.area / area_units * f.pieces, area_name);
    text(1, p + 6, n, "%s", _("Consumption:"));
    text(14, p + 6, n, "    %12.4lf x %lg = %12.4lf %s [%5.2lf units/m2]", f.consumption / area_units, f.pieces,
         f.consumption / area_units * f.pieces, area_name, pieces_per_square_metre(f.consumption));
    text(1, p + 7, n, "%s", _("Perimeters:"));
    text(14, p + 7, n, "T1:%9.4lf T2:%9.4lf T3:%9.4lf T4:%9.4lf T5:%9.4lf %s", f.perimeter[0] / length_units,
         f.perimeter[1] / length_units, f.perimeter[2] / length_units, f.perimeter[3] / length_units,
         f.perimeter[4] / length_units, length_name);
    text(1, p + 8, n, "%s", _("Entry/Corners:"));
    text(14, p + 8, n, "T1:%02d/%02d - T2:%02d/%02d - T3:%02d/%02d - T4:%02d/%02d - T5:%02d/%02d", f.entries[0],
         f.corners[0], f.entries[1], f.corners[1], f.entries[2], f.corners[2], f.entries[3], f.corners[3],
         f.entries[4], f.corners[4]);
    if (part->notes) {
        text(1, p + 9, n, "%s", _("Annotation:"));
        text(14, p + 9, 0.75 * n, "%s", part->notes);
    }
}

// Scales the base size into a square ten rows high beside the text of the same part. It relies on
// the grid fields and leaves the printer with a black colour and no transform.
void VReport::drawPart(VCAMPart *part, int p)
{
    VScaledPart *base = part->base_spart;
    point3d min(0, 0, 0), max(0, 0, 0);
    if (base)
        base->bounds(min, max);
    // A square box, so that the drawing keeps its proportions.
    double d = ((max.y - min.y) - (max.x - min.x)) / 2;
    // Only min and the height are used further down, so max.x is left alone. A box 40 wide and 100
    // high gives d = 30 and moves min.x left by 30, which centres the part in a square of 100. A
    // box 100 wide and 40 high gives d = -30 and grows by 30 both above and below.
    if (d > 0) {
        min.x -= d;
    } else {
        max.y -= d;
        min.y += d;
    }
    // After the squaring the height is 0 only for a box without any extent, such as that of a
    // missing base size; 1 avoids the division by zero below.
    if (max.y - min.y == 0)
        max.y += 1;
    double height = (upper.y - lower.y) - 2 * margin;
    double s = (height * 10 / grid_rows) / (max.y - min.y);
    // The lower left corner of the square. Being ten rows high, it reaches from row p + 9.5 up to
    // p - 0.5.
    point3d at = gridPoint(63, p + 9.5);
    // Translate by -min, scale by s (z flattened), translate to the grid.
    matrix4 m = matrix4::identity();
    m[0] = s;
    m[5] = s;
    m[10] = 0;
    // The shift is added after the scaling, so min has to be scaled here as well. With min.x 20, s
    // 0.4 and at.x 150 the entry is 142, and the point at x = 20 lands on 8 + 142 = 150.
    m[12] = -min.x * s + at.x;
    m[13] = -min.y * s + at.y;
    m[14] = 0;
    printer->transform = m;

    if (base) {
        // Largest closed line first, open lines last: the drawing sorts a
        // list of its own, so the size's lines keep their cutting order.
        col_list drawn(base->lines);
        sort_lines_by_area(drawn);
        bool fill = prefs && prefs->printer_fill;
        col_node *node = drawn.first;
        for (int i = 0; i < drawn.count; ++i, node = node->next) {
            VPolyline *l = static_cast<VPolyline *>(node->data);
            if (!l)
                continue;
            const double *rgb = print_color_of_layer(l->layer);
            printer->setColor(rgb[0], rgb[1], rgb[2], 1);
            printer->drawPolyline(l->npts, l->points, (l->flags & LINE_CLOSED) != 0, fill);
        }
        drawn.clear();
    }
    // What follows, such as the next part's text and the page footer, is given in page coordinates
    // and would otherwise inherit this drawing's scale and colour.
    printer->setColor(0, 0, 0, 1);
    printer->transform = matrix4::identity();
}

// Lays out header, notes and part blocks from top to bottom, with row as the next free row. Every
// page begun gets its footer and its endPage, either at a page change or after the loop, and a
// model without parts still gives one page.
bool VReport::printModel()
{
    setUpGrid();
    printer->beginPage();
    frame();
    int r = printHeader();
    printNotes(r);

    int row = r + 6;
    for (VCAMPart *part : parts_of(model)) {
        // A block that starts at row 56 has its rule there, its first text at 57 and its
        // annotation at 66, the last row of the grid; one row later it would run out of the frame.
        // A long material table can put the first part on the second page.
        if (row > last_block_row) {
            pageFooter();
            printer->endPage();
            printer->beginPage();
            frame();
            row = 1;
        } else {
            // The dividing rule takes a row of its own, so parts on one page follow each other 11
            // rows apart. The first part of a fresh page starts at row 1 without a rule.
            point3d across[2] = {gridPoint(0, row - 0.2), gridPoint(grid_columns, row - 0.2)};
            line(across, 2, true);
            ++row;
        }
        int p = row;
        printPart(part, p);
        row = p + 10;
        drawPart(part, p);
    }
    pageFooter();
    printer->endPage();
    return true;
}

// ---------------------------------------------------------------- HTML report data

void VReport::html(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string shown = vformat(format, args);
    va_end(args);
    // The markup goes through the printer's text call with a zero position and size. No page is
    // begun for it, and the calls have to be made in document order.
    printer->drawText(point3d(0, 0, 0), shown.c_str(), 0);
}

bool VReport::exportHtml()
{
    // html_escape turns a null reference into an empty string, so only the two model pointers need
    // a test.
    std::string reference = html_escape(model && model->model ? model->model->reference : "");
    std::string model_label = html_escape(_("Model"));
    std::string area_name = html_escape(area_unit_name(prefs ? prefs->area_units : 0));
    std::string length_name = html_escape(length_unit_name(prefs ? prefs->length_units : 0));
    double area_units = report_area_units();
    double length_units = report_length_units();
    // Escapes a translated label. The string it returns lives until the end of the full statement,
    // so its c_str() may be passed to html but not kept.
    auto t = [](const char *label) { return html_escape(label); };

    html("<html>\n");
    html("<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
         "<title>%s %s</title></head>\n",
         model_label.c_str(), reference.c_str());
    html("<body bgcolor=\"white\">\n");
    html(" <center><font size=\"-1\" face=\"arial\">\n");
    html(" <h1>%s %s</h1>\n", model_label.c_str(), reference.c_str());

    html("  <table id=\"consumptions\" border=\"1\" bgcolor=\"#b0b0b0\">\n");
    html("   <tr>\n");
    html("    <th colspan=\"3\">%s</th>\n", t(_("Material Consumptions")).c_str());
    html("   </tr>\n");
    html("   <tr>\n");
    html("    <th>%s</th>\n", t(_("Material")).c_str());
    html("    <th>%s (%s)</th>\n", t(_("Used Area")).c_str(), area_name.c_str());
    html("    <th>%s (%s)</th>\n", t(_("Consumption Estimate")).c_str(), area_name.c_str());
    html("   </tr>\n");
    col_list uses = material_uses(model);
    col_node *node = uses.first;
    for (int i = 0; i < uses.count; ++i, node = node->next) {
        const MaterialUse *use = static_cast<const MaterialUse *>(node->data);
        html("   <tr bgcolor=\"%s\">\n", row_colour(i));
        html("    <td>%s</td>\n", html_escape(use->name).c_str());
        html("    <td>%10.4f</td>\n", use->area / area_units);
        html("    <td>%10.4f</td>\n", use->consumption / area_units);
        html("   </tr>\n");
    }
    delete_material_uses(uses);
    html("  </table>\n");
    html("  <p />\n");

    html("  <table id=\"parts\" border=\"1\" bgcolor=\"#b0b0b0\">\n");
    html("   <tr>\n");
    // 26 is 11 single columns plus three groups of five tools. The number is written out, so a
    // change of report_tools or of the columns has to be carried over here.
    html("    <th colspan=\"26\">%s</th>\n", t(_("Parts")).c_str());
    html("   </tr>\n");
    html("   <tr>\n");
    // Cells with a rowspan of 2 fill both heading rows; the second row therefore holds only the
    // rotation and tool headings.
    for (const char *label : {_("Part"), _("Material"), _("Qual."), _("Sp. Qual.")})
        html("    <th rowspan=\"2\">%s</th>\n", t(label).c_str());
    html("    <th colspan=\"3\">%s</th>\n", t(_("Rotations")).c_str());
    for (const char *label : {_("Mult"), _("Symm")})
        html("    <th rowspan=\"2\">%s</th>\n", t(label).c_str());
    html("    <th rowspan=\"2\">%s (%s)</th>\n", t(_("Used Area")).c_str(), area_name.c_str());
    html("    <th rowspan=\"2\">%s (%s)</th>\n", t(_("Consumption Estimate")).c_str(), area_name.c_str());
    html("    <th colspan=\"%d\">%s (%s)</th>\n", report_tools, t(_("Perimeters")).c_str(), length_name.c_str());
    html("    <th colspan=\"%d\">%s</th>\n", report_tools, t(_("Entry Points")).c_str());
    html("    <th colspan=\"%d\">%s</th>\n", report_tools, t(_("Corners")).c_str());
    html("   </tr>\n");
    html("   <tr>\n");
    for (const char *label : {_("R1"), _("R2"), _("Tol.")})
        html("    <th>%s</th>\n", t(label).c_str());
    // One group each for perimeters, entry points and corners, in the order of the headings above
    // them.
    for (int group = 0; group < 3; ++group)
        for (int tool = 1; tool <= report_tools; ++tool)
            html("    <th>%s%d</th>\n", t(_("T")).c_str(), tool);
    html("   </tr>\n");

    // Every part once, in model order from the first, as in the printed report.
    int row = 0;
    for (VCAMPart *part : parts_of(model)) {
        part_figures f = figures_of_part(part);
        html("   <tr align=\"right\" bgcolor=\"%s\">\n", row_colour(row++));
        // The cells are matched to the headings by position alone, so both must keep the same
        // order.
        html("    <td>%s</td>\n", html_escape(f.name).c_str());
        html("    <td>%s</td>\n", html_escape(f.material).c_str());
        html("    <td>%d</td>\n", f.quality);
        html("    <td>%d</td>\n", f.special);
        html("    <td>%5.2lf</td>\n", f.rotation[0]);
        html("    <td>%5.2lf</td>\n", f.rotation[1]);
        html("    <td>%5.2lf</td>\n", f.tolerance);
        html("    <td>%5.2lf</td>\n", f.mult);
        html("    <td>%s</td>\n", t(f.parity ? _("yes") : _("no")).c_str());
        // Area and consumption are those of one piece here, while the material table above sums
        // them over all pieces.
        html("    <td>%10.4lf</td>\n", f.area / area_units);
        html("    <td>%10.4lf</td>\n", f.consumption / area_units);
        // Index i holds tool i + 1, the number shown in the heading.
        for (int i = 0; i < report_tools; ++i)
            html("    <td>%10.4lf</td>\n", f.perimeter[i] / length_units);
        for (int i = 0; i < report_tools; ++i)
            html("    <td>%d</td>\n", f.entries[i]);
        for (int i = 0; i < report_tools; ++i)
            html("    <td>%d</td>\n", f.corners[i]);
        html("   </tr>\n");
    }
    html("  </table>\n");
    html(" </font></center>\n");
    html("<font size=\"-2\">%s %s - %s</font>\n", t(_("Generated by")).c_str(), "korvel", product_notice);
    html("</body>\n");
    html("</html>\n");
    return true;
}
