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

matrix4 move_xy(double dx, double dy)
{
    matrix4 m = matrix4::identity();
    m[12] = dx;
    m[13] = dy;
    return m;
}

}  // namespace

matrix4 part_print_transform(VCAMPart *part, const VPrefs &p)
{
    matrix4 scale = matrix4::identity();
    if (!p.printer_calibration_mode) {
        double rl = p.printer_real_length, ml = p.printer_measured_length;
        double rw = p.printer_real_width, mw = p.printer_measured_width;
        if (rl > 0 && ml > 0 && rw > 0 && mw > 0 && std::isfinite(rl / ml) && std::isfinite(rw / mw) &&
            rl / ml > 0 && rw / mw > 0)
            scale = scale_xy(rl / ml, rw / mw);
        else
            log_printf("Error: Invalid printer measured dimensions !\n");
    }
    point3d min(0, 0, 0), max(0, 0, 0);
    if (part && part->base_spart)
        part->base_spart->bounds(min, max);
    matrix4 out;
    return matrix4_multiply(scale, out, move_xy(p.left_margin - min.x, p.bottom_margin - min.y));
}

void write_part_print_page(VCAMPart *part, const VPrefs &p, VPSPrinter &job)
{
    job.beginPage();
    job.transform = part_print_transform(part, p);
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
    write_part_print_page(current_part, *prefs, job);
    if (job.writeFailed()) {
        show_message(_("Error opening print-file/printer !"), 1);
        return;
    }
    if (pdf) {
        const char *chosen = output_choose_file(_("Save part to PDF File:"), "*.pdf", false, "*");
        if (chosen)
            convert_postscript_to_pdf(path.c_str(), chosen);
    } else {
        show_postscript_as_pdf(path.c_str());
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
