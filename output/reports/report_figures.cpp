/*
 * Turns a part into the plain numbers and names that the reports print. figures_of_part gathers
 * the per-part values through the small functions before it, and the unit and grading names stand
 * apart. Missing parts, base sizes or preferences give neutral values instead of errors, so a
 * caller can print the result unchecked. The one lasting effect is on the part's
 * cached_consumption, which part_consumption fills when it is 0.
 */
#include "report_figures.h"

#include <cmath>

#include "cam_part.h"
#include "intl.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

double part_pieces(const VPart *part)
{
    if (!part)
        return 0;
    // A mult of 3 gives 3 pieces, or 6 with parity.
    return part->parity ? part->mult * 2 : part->mult;
}

int part_quality(const VScaledPart *base)
{
    if (!base || base->lines.count == 0)
        return LINE_NOT_CUTTABLE;
    int quality = 0;
    // Marks that no line has been read yet, so the starting 0 in quality can't win as the lowest
    // layer. Layers 3, 1, 2 give 1; a list holding only null entries still ends as not cuttable.
    bool first = true;
    col_node *node = base->lines.first;
    for (int i = 0; i < base->lines.count; ++i, node = node->next) {
        const VPolyline *line = static_cast<const VPolyline *>(node->data);
        if (!line)
            continue;
        if (first || line->layer < quality)
            quality = line->layer;
        first = false;
    }
    return first ? LINE_NOT_CUTTABLE : quality;
}

int special_quality(const VPart *part)
{
    // sp_layer 35 gives 3, and a value below 32 gives a negative result.
    return part ? part->sp_layer - 32 : 0;
}

double rotation_angle(const point3d &rotation)
{
    if (rotation.x == 0 && rotation.y == 0)
        return 0;
    // The result lies between -180 and 180: (0, 1) gives 90 and (0, -1) gives -90. z plays no
    // part.
    return atan2(rotation.y, rotation.x) * 180 / M_PI;
}

double part_area(VCAMPart *part)
{
    return part && part->base_spart ? part->base_spart->area() : 0;
}

double part_consumption(VCAMPart *part)
{
    if (!part)
        return 0;
    // 0 stands for "not measured", so a size that measures 0 is measured again at each call. A
    // value other than 0 is returned as it is, even if the base size has changed since; setting it
    // to 0 forces a new measurement.
    if (part->cached_consumption == 0)
        part->cached_consumption = part->base_spart ? part->base_spart->consumption() : 0;
    return part->cached_consumption;
}

int tool_entries(const VCAMPart *part, int tool)
{
    if (!part || !part->base_spart)
        return 0;
    int count = 0;
    col_node *node = part->base_spart->lines.first;
    for (int i = 0; i < part->base_spart->lines.count; ++i, node = node->next) {
        const VPolyline *line = static_cast<const VPolyline *>(node->data);
        if (line && line->tool() == tool)
            ++count;
    }
    return count;
}

double tool_perimeter(VCAMPart *part, int tool)
{
    return part ? part->toolPerimeter(tool) : 0;
}

int tool_corners(VCAMPart *part, int tool)
{
    return part ? part->toolCornerCount(tool) : 0;
}

part_figures figures_of_part(VCAMPart *part)
{
    part_figures f;
    if (!part)
        return f;
    if (const VPart *p = part->part) {
        // The pointer is borrowed from the part, so the figures must not be used after the part or
        // its name is gone.
        f.name = p->name ? p->name : "";
        f.material = p->type ? p->type : "";
        f.mult = p->mult;
        f.parity = p->parity;
        f.pieces = part_pieces(p);
        f.sp_layer = p->sp_layer;
        f.special = special_quality(p);
        f.rotation[0] = rotation_angle(p->rotation[0]);
        f.rotation[1] = rotation_angle(p->rotation[1]);
        f.tolerance = p->rot_tolerance;
    }
    // From here on the values come from the base size and are filled even when the part has no
    // VPart.
    f.quality = part_quality(part->base_spart);
    f.area = part_area(part);
    f.consumption = part_consumption(part);
    for (int t = 1; t <= report_tools; ++t) {
        // Tools count from 1 and the arrays from 0, so tool 5 goes into slot 4.
        f.perimeter[t - 1] = tool_perimeter(part, t);
        f.entries[t - 1] = tool_entries(part, t);
        f.corners[t - 1] = tool_corners(part, t);
    }
    return f;
}

double pieces_per_square_metre(double consumption)
{
    // 250000 mm² for one piece gives 4 pieces.
    return consumption > 0 ? 1000000 / consumption : 0;
}

const char *area_unit_name(double area_units)
{
    // The comparison is exact, so a preference must hold this very value; a rounded 92903 would be
    // named dm2.
    if (area_units == 1000000)
        return _("m2");
    if (area_units == 92903.04)
        return _("ft2");
    return _("dm2");
}

const char *length_unit_name(double length_units)
{
    if (length_units == 1)
        return _("mm");
    if (length_units == 10)
        return _("cm");
    return _("in");
}

double report_area_units()
{
    return prefs && prefs->area_units > 0 ? prefs->area_units : 1;
}

double report_length_units()
{
    return prefs && prefs->length_units > 0 ? prefs->length_units : 1;
}

const char *grading_system_name(int system)
{
    switch (system) {
    case 1:
        return "UK";
    case 2:
        return "USA";
    case 3:
        return "MX";
    default:
        return "Europe";
    }
}
