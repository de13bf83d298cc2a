// File > Print Selected Part and File > Export > PDF File: the current
// part at full scale on one PostScript page ("korvel_printjob" in the
// private temporary folder), shown as PDF in the viewer or converted into
// a PDF file the user names.
#pragma once

#include <string>

#include "geometry.h"

class VCAMPart;
class VPrefs;
class VPSPrinter;

// The transform of a part print: the printer calibration scale
// (printer_real_length / printer_measured_length in x, printer_real_width /
// printer_measured_width in y; none while printer_calibration_mode is set,
// and none, with the log line "Error: Invalid printer measured dimensions
// !", when any of the four is at or below 0 or the ratios are not finite),
// then the move that puts the minimum of the base size's bounding box (the
// origin without a base size) at (left_margin, bottom_margin).
matrix4 part_print_transform(VCAMPart *part, const VPrefs &preferences);

// Where a part print puts the part, and on what page.  The page is the
// preferences' page (page_width x page_height).  The part is placed as
// part_print_transform says; lines that would then start left of or below
// the page (an aux line, a consumption mask beside the base size) bring
// the drawing's own edge to the margin instead.  When its lines reach
// beyond the right or top margin, the part is turned a quarter
// (counter-clockwise, before the calibration scale) and placed the same
// way, when it fits so.  A part that fits neither way stays unturned and
// the page grows to the size it needs (its lines and the right and top
// margins): it is printed whole at full scale, never cut off.
struct part_print_placement {
    matrix4 transform;
    bool turned = false;
    bool fits = true;         // on the preferences' page, turned or not
    double page_width = 0;    // millimetres: the page the job declares
    double page_height = 0;
};
part_print_placement place_part_print(VCAMPart *part, const VPrefs &preferences);

// Writes the part as the job's one page, placed and on the page as
// place_part_print says: the page header, every line of
// the part (aux lines, then the base size's lines, largest closed line
// first, open lines last) in its layer's print colour, closed lines filled
// when printer_fill is set, and the end of the page, flushed.  The printer
// keeps the transform.  The trailer is written when the printer is closed.
// Answers the placement used.
part_print_placement write_part_print_page(VCAMPart *part, const VPrefs &preferences, VPSPrinter &job);

// The job file: "korvel_printjob" in the private temporary folder.
std::string part_print_job_path();

// The command behind both menu items: without pdf the job is shown as PDF
// in the viewer, with pdf it is converted into a chosen PDF file.  A part
// too large for the preferences' page either way is reported ("Part is
// larger than the page !") and still printed whole on the page it needs.
void print_current_part(bool pdf);
