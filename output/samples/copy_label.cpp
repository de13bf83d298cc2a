// The labels of the laid-out copies: the part name and the size written
// as text lines 4 mm high at the copy's text point.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cut_list.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "text_font.h"

VTextFont *label_font = nullptr;

namespace {

// Remembers a failed attempt too, so that a missing font is searched for and logged once, not for
// every copy.
bool label_font_tried = false;

// The stroke font, else the installed font whose name begins with the
// preference default_font (the first installed font when none does).
VTextFont *make_label_font()
{
    VGraphTextFont *stroke = new VGraphTextFont;
    // A font without a positive height is refused because the label is scaled by dividing by the
    // height.
    if (!stroke->invalid && stroke->max_height > 0)
        return stroke;
    delete stroke;
    get_text_font_names();
    const char *wanted = prefs ? prefs->default_font.c_str() : "";
    const char *name = nullptr;
    col_node *node = text_fonts.first;
    for (int i = 0; i < text_fonts.count && node; ++i, node = node->next) {
        const text_font_entry *entry = static_cast<const text_font_entry *>(node->data);
        if (!entry->name)
            continue;
        // The first named entry is kept as the fallback while the search for the preferred name
        // goes on.
        if (!name)
            name = entry->name;
        if (*wanted && strncmp(entry->name, wanted, strlen(wanted)) == 0) {
            name = entry->name;
            break;
        }
    }
    if (!name) {
        log_printf("Error: unable to find default text font !\n");
        return nullptr;
    }
    return new VTextFont(name);
}

matrix4 plane_matrix(double a, double b, double c, double d, double tx, double ty)
{
    // A point (x, y) becomes (a*x + b*y + tx, c*x + d*y + ty); 0, 1, -1, 0 takes (1, 0) to (0,
    // -1).
    matrix4 m = matrix4::identity();
    m[0] = a;
    m[4] = b;
    m[1] = c;
    m[5] = d;
    m[12] = tx;
    m[13] = ty;
    return m;
}

}  // namespace

void reset_label_font()
{
    // Clearing both the pointer and the flag makes the next label choose its font again, with the
    // preferences of that moment.
    delete label_font;
    label_font = nullptr;
    label_font_tried = false;
}

std::string utf8_prefix(const char *text, int count)
{
    std::string out;
    if (!text)
        return out;
    int chars = 0;
    for (const char *p = text; *p; ++p) {
        unsigned char byte = static_cast<unsigned char>(*p);
        bool continuation = (byte & 0xC0) == 0x80;
        // Only bytes that begin a character are counted, and the loop stops at the start of the
        // one too many, so no character is cut in half. With count 2, "aéb" gives "aé", three
        // bytes.
        if (!continuation && ++chars > count)
            break;
        out += *p;
    }
    return out;
}

// Appends the label's contours to the copy's own lines. Earlier labels are not looked for, so a
// second call adds a second label.
void draw_copy_label(VCutList *, VScaledPart *copy, bool names, bool sizes)
{
    if (!copy)
        return;
    VPolyline *outline = copy->firstOutline();
    if (!outline)
        outline = copy->markLargestOutline();
    if (!outline)
        return;
    if (!label_font && !label_font_tried) {
        label_font_tried = true;
        label_font = make_label_font();
    }
    if (!label_font)
        return;

    std::string text;
    if (names && copy->parent && copy->parent->name)
        text = utf8_prefix(copy->parent->name, 20);
    // A size of 0 or less is left out. Size 38.5 is written as "  38.5", the two spaces parting it
    // from the name.
    if (sizes && copy->size > 0) {
        char size[64];
        snprintf(size, sizeof size, "  %lg", copy->size);
        text += size;
    }
    if (text.empty())
        return;

    col_list *contours = label_font->textOutlines(text.c_str());
    double height = label_font->height();
    // Written as !(height > 0) so that a NaN height is refused along with 0, before it divides
    // below. The contour arrays and their list belong to this function and are deleted on this way
    // out as well.
    if (label_font->invalid || !contours || contours->count == 0 || !(height > 0)) {
        log_printf("Error: unable to draw text!\n");
        if (contours) {
            col_node *node = contours->first;
            for (int i = 0; i < contours->count && node; ++i, node = node->next)
                delete static_cast<point3d_array *>(node->data);
            delete contours;
        }
        return;
    }

    int tool = prefs ? prefs->drawing_tool : 0;
    std::vector<VPolyline *> lines;
    // The largest x and y over all contours, measured from the origin before any transform; half
    // of each serves as the label's middle.
    double e = 0, d = 0;
    col_node *node = contours->first;
    for (int i = 0; i < contours->count && node; ++i, node = node->next) {
        point3d_array *contour = static_cast<point3d_array *>(node->data);
        if (contour->count > 0) {
            VPolyline *line = new VPolyline(1, *contour);
            // Only the tool bits are replaced; the other flags stay as the constructor set them.
            line->flags = (line->flags & ~LINE_TOOL_MASK) | (tool & LINE_TOOL_MASK);
            point3d min, max;
            bounding_box(line->npts, line->points, min, max);
            e = std::max(e, max.x);
            d = std::max(d, max.y);
            lines.push_back(line);
        }
        delete contour;
    }
    delete contours;

    point3d min, max;
    // The bounds are taken before the label joins the copy's lines, so its contours can't affect
    // the choice of direction.
    copy->bounds(min, max);
    // The label runs along the longer side: a copy 200 wide and 500 high gets it turned, and so
    // does a square one.
    bool upright = !(max.x - min.x > max.y - min.y);
    point3d at;
    copy->refTextPoint(at, false);
    // Scales the font height to 4 mm: a height of 20 gives 0.2.
    double k = 4.0 / height;
    // The middle of the text is moved to the origin first, so that the turn and the scaling leave
    // it there and the last step puts it on the text point.
    matrix4 m = plane_matrix(1, 0, 0, 1, -e / 2, -d / 2);
    if (upright)
        matrix4_multiply(m, m, plane_matrix(0, 1, -1, 0, 0, 0));  // a clockwise quarter turn
    matrix4_multiply(m, m, plane_matrix(k, 0, 0, k, 0, 0));
    matrix4_multiply(m, m, plane_matrix(1, 0, 0, 1, at.x, at.y));
    for (VPolyline *line : lines) {
        line->transform(m);
        // The line now stays in the copy's list, so it is not deleted here.
        copy->lines.append(line);
        copy->markLargestOutline();
    }
}
