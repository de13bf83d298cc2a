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

// Writes the part as the job's one page: the page header, every line of
// the part (aux lines, then the base size's lines, largest closed line
// first, open lines last) in its layer's print colour, closed lines filled
// when printer_fill is set, and the end of the page, flushed.  The printer
// keeps the transform.  The trailer is written when the printer is closed.
void write_part_print_page(VCAMPart *part, const VPrefs &preferences, VPSPrinter &job);

// The job file: "korvel_printjob" in the private temporary folder.
std::string part_print_job_path();

// The command behind both menu items: without pdf the job is shown as PDF
// in the viewer, with pdf it is converted into a chosen PDF file.
void print_current_part(bool pdf);
