// Texts of the part and model properties dialogs.
#include "property_texts.h"

#include <glib.h>

#include <cmath>
#include <cstdarg>

#include "intl.h"
#include "part.h"

namespace {

// Turns areas and direction vectors into the texts shown by the dialogs, and picks the part to
// step to. The public functions do the arithmetic and hand their numbers to printf_text, which
// formats into GLib memory, copies that into a std::string and frees it. No state is kept between
// calls.
std::string printf_text(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string printf_text(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    gchar *text = g_strdup_vprintf(format, args);
    va_end(args);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

}  // namespace

std::string direction_text(double x, double y)
{
    // (0,1) gives 90.0 degrees. The zero test also covers a negative zero in x, for which atan2
    // would give 180.
    double angle = (x == 0 && y == 0) ? 0 : atan2(y, x) * 180 / M_PI;
    return printf_text(_("%5.1lf deg --> (%4.2lf,%4.2lf) "), angle, x, y);
}

std::string grading_direction_text(const point3d &start, const point3d &end)
{
    double dx = end.x - start.x, dy = end.y - start.y;
    double length = std::sqrt(dx * dx + dy * dy);
    // Also keeps the division below away from zero. From (0,0) to (30,40) the length is 50, so the
    // text shows 53.1 degrees and (0.60,0.80).
    if (length < 1)
        return _("undefined");
    return direction_text(dx / length, dy / length);
}

std::string nesting_direction_text(const point3d &direction)
{
    if (std::sqrt(direction.x * direction.x + direction.y * direction.y) == 0)
        return _("free");
    return direction_text(direction.x, direction.y);
}

std::string part_area_text(double area, double units, double pieces)
{
    const char *unit = area_unit_name(units);
    // Area 25000 with units 10000 and 4 pieces reads 2.5000 x 4 = 10.0000, each area followed by
    // the unit name.
    return printf_text(_("%8.4lf%s x %lg = %8.4lf%s"), area / units, unit, pieces, area * pieces / units, unit);
}

std::string material_area_text(double area, double units)
{
    return printf_text("%12.4lf", area / units);
}

std::string material_consumption_text(double consumption, double units)
{
    return printf_text("%12.4lf %s", consumption / units, area_unit_name(units));
}

VCAMPart *neighbour_part(const col_list &parts, VCAMPart *current, bool back)
{
    if (parts.count == 0 || !parts.first)
        return nullptr;
    col_node *node = parts.findNode(current);
    if (!node)
        return static_cast<VCAMPart *>(parts.first->data);
    // The list is circular: the first's previous is the last.
    return static_cast<VCAMPart *>(back ? node->prev->data : node->next->data);
}
