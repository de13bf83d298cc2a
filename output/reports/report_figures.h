// The production figures of a part and the unit names that the model
// reports print: the PostScript report and the HTML report data take every
// per-part value from here, so that both always agree.
#ifndef QUENDAL_OUTPUT_REPORT_FIGURES_H
#define QUENDAL_OUTPUT_REPORT_FIGURES_H

#include "geometry.h"

class VCAMPart;
class VPart;
class VScaledPart;

// Tools counted by the reports: 1 to 5.
const int report_tools = 5;

// Pieces cut of a part: its multiplicity, doubled for a mirrored pair
// (parity); 0 without a VPart.
double part_pieces(const VPart *part);
// The best quality of the base size: the lowest layer among its lines; 6
// (not cuttable) when the size has no lines or there is no size.
int part_quality(const VScaledPart *base);
// The special quality: sp_layer - 32 (sp_layer 32, the default, gives 0).
int special_quality(const VPart *part);
// The direction of a rotation vector in degrees (atan2); 0 for (0, 0).
double rotation_angle(const point3d &rotation);
// Area of the base size in mm²; 0 without base size.
double part_area(VCAMPart *part);
// Material used by one piece, mm²: the part's cached consumption, measured
// on the base size (and kept in cached_consumption) when it is 0.
double part_consumption(VCAMPart *part);
// Lines of the base size cut with the tool.
int tool_entries(const VCAMPart *part, int tool);
// Cut length (mm) and sharp corners of the base size's lines of the tool.
double tool_perimeter(VCAMPart *part, int tool);
int tool_corners(VCAMPart *part, int tool);

// Everything the reports print of one part.
struct part_figures {
    const char *name = "";      // the part's own texts ("" when none), not copied
    const char *material = "";
    double mult = 0;            // as entered, not doubled by parity
    bool parity = false;
    double pieces = 0;
    int sp_layer = 0;
    int quality = 6;
    int special = 0;
    double rotation[2] = {0, 0};  // degrees
    double tolerance = 0;
    double area = 0;              // mm², one piece
    double consumption = 0;       // mm², one piece
    double perimeter[report_tools] = {};  // mm, tools 1 to 5
    int entries[report_tools] = {};
    int corners[report_tools] = {};
};

// The figures of a part (cached_consumption refreshed when it was 0).
part_figures figures_of_part(VCAMPart *part);

// Pieces per square metre of a consumption in mm²; 0 when it is not above 0.
double pieces_per_square_metre(double consumption);

// Translated unit names of the preference values: area "m2" for exactly
// 1000000, "ft2" for exactly 92903.04, else "dm2"; length "mm" for exactly
// 1, "cm" for exactly 10, else "in".
const char *area_unit_name(double area_units);
const char *length_unit_name(double length_units);
// The divisors themselves, from the preferences (1 when a preference is
// missing or not above 0, so that nothing divides by zero).
double report_area_units();
double report_length_units();
// "UK", "USA", "MX", or "Europe" for any other size system.
const char *grading_system_name(int system);

#endif
