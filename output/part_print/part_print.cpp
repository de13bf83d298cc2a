#include "part_print.h"

#include <gtk/gtk.h>

#include <cmath>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "intl.h"
#include "output_prompts.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "print_colors.h"
#include "printer.h"
#include "prompts.h"
#include "shell.h"

namespace {

matrix4 scale_xy(double sx, double sy)
{
    matrix4 m = matrix4::identity();
    m[0] = sx;
    m[5] = sy;
    return m;
}

// A quarter turn counter-clockwise about the origin: (x, y) to (-y, x).
matrix4 quarter_turn()
{
    matrix4 m = matrix4::identity();
    m[0] = 0;
    m[1] = 1;
    m[4] = -1;
    m[5] = 0;
    return m;
}

matrix4 calibration_scale(const VPrefs &p)
{
    if (p.printer_calibration_mode)
        return matrix4::identity();
    double rl = p.printer_real_length, ml = p.printer_measured_length;
    double rw = p.printer_real_width, mw = p.printer_measured_width;
    if (rl > 0 && ml > 0 && rw > 0 && mw > 0 && std::isfinite(rl / ml) && std::isfinite(rw / mw) && rl / ml > 0 &&
        rw / mw > 0)
        return scale_xy(rl / ml, rw / mw);
    log_printf("Error: Invalid printer measured dimensions !\n");
    return matrix4::identity();
}

// The calibration scale after the turn, then the move that puts the
// minimum of the turned base size's box at the margins.
matrix4 placement(VCAMPart *part, const VPrefs &p, const matrix4 &scale, const matrix4 &turn)
{
    point3d min(0, 0, 0), max(0, 0, 0);
    if (part && part->base_spart) {
        part->base_spart->bounds(min, max);
        point3d a = matrix4_transform(turn, min), b = matrix4_transform(turn, max);
        min = point3d(std::fmin(a.x, b.x), std::fmin(a.y, b.y), 0);
    }
    matrix4 turned_scaled, out;
    matrix4_multiply(turn, turned_scaled, scale);
    return matrix4_multiply(turned_scaled, out, matrix4::translation(p.left_margin - min.x, p.bottom_margin - min.y));
}

// The box of every point of the part's lines under the transform; false
// when the part has no point.
bool drawn_box(VCAMPart *part, const matrix4 &m, point3d &min, point3d &max)
{
    bool any = false;
    col_list lines(0);
    if (part)
        part->allLines(lines);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        for (int k = 0; line->points && k < line->npts; ++k) {
            point3d q = matrix4_transform(m, line->points[k]);
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                continue;
            if (!any) {
                min = max = q;
                any = true;
            }
            min.x = std::fmin(min.x, q.x);
            min.y = std::fmin(min.y, q.y);
            max.x = std::fmax(max.x, q.x);
            max.y = std::fmax(max.y, q.y);
        }
    }
    lines.clear();
    return any;
}

// The placement of one orientation with its lines brought onto the page:
// lines left of or below the page (an aux line, a consumption mask beside
// the base size) bring the drawing's own edge to the margin instead.
// extent: the largest x and y of the lines placed.  False when the part
// has no point to draw.
bool placed_on_page(VCAMPart *part, const VPrefs &p, const matrix4 &scale, bool turned, matrix4 &m,
                    point3d &extent)
{
    m = placement(part, p, scale, turned ? quarter_turn() : matrix4::identity());
    point3d min, max;
    if (!drawn_box(part, m, min, max)) {
        extent = point3d(0, 0, 0);
        return false;
    }
    double dx = min.x < 0 ? std::fmax(0, p.left_margin) - min.x : 0;
    double dy = min.y < 0 ? std::fmax(0, p.bottom_margin) - min.y : 0;
    if (dx > 0 || dy > 0) {
        matrix4 moved;
        m = matrix4_multiply(m, moved, matrix4::translation(dx, dy));
    }
    extent = point3d(max.x + dx, max.y + dy, 0);
    return true;
}

}  // namespace

matrix4 part_print_transform(VCAMPart *part, const VPrefs &p)
{
    return placement(part, p, calibration_scale(p), matrix4::identity());
}

part_print_placement place_part_print(VCAMPart *part, const VPrefs &p)
{
    part_print_placement out;
    out.page_width = p.page_width;
    out.page_height = p.page_height;
    matrix4 scale = calibration_scale(p);
    // Room for the lines: the page without its right and top margins.
    double right = p.page_width - p.right_margin, top = p.page_height - p.top_margin;
    const double slack = 1e-6;
    point3d extent;
    for (bool turned : {false, true}) {
        bool drawn = placed_on_page(part, p, scale, turned, out.transform, extent);
        if (!drawn || (extent.x <= right + slack && extent.y <= top + slack)) {
            out.turned = turned;
            return out;
        }
    }
    // Too large either way: unturned, wholly on a page as large as it needs.
    placed_on_page(part, p, scale, false, out.transform, extent);
    out.fits = false;
    out.page_width = std::fmax(p.page_width, extent.x + std::fmax(0, p.right_margin));
    out.page_height = std::fmax(p.page_height, extent.y + std::fmax(0, p.top_margin));
    return out;
}

part_print_placement write_part_print_page(VCAMPart *part, const VPrefs &p, VPSPrinter &job)
{
    part_print_placement place = place_part_print(part, p);
    job.page_width = place.page_width;
    job.page_height = place.page_height;
    job.beginPage();
    job.transform = place.transform;
    col_list lines(0);
    if (part)
        part->allLines(lines);
    sort_lines_by_area(lines);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next) {
        VPolyline *line = static_cast<VPolyline *>(node->data);
        const double *rgb = print_color_of_layer(line->layer);
        job.setColor(rgb[0], rgb[1], rgb[2], 1);
        if (line->npts > 0 && line->points)
            job.drawPolyline(line->npts, line->points, line->isClosed(), p.printer_fill);
    }
    lines.clear();
    job.endPage();
    return place;
}

std::string part_print_job_path()
{
    return quendal::temp_path("korvel_printjob");
}

void print_current_part(bool pdf)
{
    if (!current_model || !current_part) {
        show_message(_("No part selected !"), 1);
        return;
    }
    std::string path = part_print_job_path();
    VPSPrinter job(path.c_str());
    if (job.error || !prefs) {
        show_message(_("Error opening print-file/printer !"), 1);
        return;
    }
    bool fits = write_part_print_page(current_part, *prefs, job).fits;
    if (job.writeFailed()) {
        show_message(_("Error opening print-file/printer !"), 1);
        return;
    }
    if (!fits)
        show_message(_("Part is larger than the page !"), 1);
    if (pdf) {
        const char *chosen = output_choose_file(_("Save part to PDF File:"), "*.pdf", false, "*");
        if (chosen)
            convert_postscript_to_pdf(path.c_str(), chosen);
    } else {
        show_postscript_as_pdf(path.c_str(), _("File > Export > Export PDF File..."));
    }
    // The trailer goes to the job after the conversion, as it always has:
    // the PDF is made from the page as written.
    job.close();
}

void on_cut_print_part_activate(GtkMenuItem *, gpointer)
{
    print_current_part(false);
}

void on_export_pdf_file_activate(GtkMenuItem *, gpointer)
{
    print_current_part(true);
}
