// Drawing the current part, picking lines and snapping to them.
#include "draw_part.h"

#include <GL/gl.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "cam_part.h"
#include "geometry.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"

// Paints the current part with its markers, finds the line under a point or rectangle, and snaps
// points to lines and crossings. The lines come from two lists, those of base_spart and the part's
// own aux_lines, which are copied into vectors before being walked. Picking adds to the part's
// selection, which the next repaint draws over the plain lines, and snapping records its line in
// snap_line for the canvas to mark. The canvas_ functions at the end wrap immediate-mode GL and
// need a current context, as between beginFrame and endFrame.
bool show_line_sequence = false;
// Adds drawCAM for each base line at the end of draw_current_part; the auxiliary lines are not
// included.
bool show_cam_properties = false;

namespace {

// The lines of a list, in list order.
std::vector<VPolyline *> lines_of(const col_list &list)
{
    // The vector holds a snapshot of pointers and does not own the lines, so a list may change
    // while its copy is walked. The loop stops at the count or at a null node, whichever comes
    // first.
    std::vector<VPolyline *> out;
    out.reserve(list.count > 0 ? list.count : 0);
    col_node *node = list.first;
    for (int i = 0; i < list.count && node; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

std::vector<VPolyline *> base_lines(const VCAMPart *part)
{
    return part->base_spart ? lines_of(part->base_spart->lines) : std::vector<VPolyline *>();
}

bool is_selected(const VCAMPart *part, VPolyline *line)
{
    return part->selection.findNode(line) != nullptr;
}

void select_line(VCAMPart *part, VPolyline *line)
{
    // Keeps a line from entering the selection twice, however often it is picked.
    if (!is_selected(part, line))
        part->selection.append(line);
}

// Coordinates that sum to almost zero mean that no point was given, so a marker placed exactly at
// the origin is not drawn.
bool set_point(const point3d &p)
{
    return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) >= 1e-6;
}

// The closed 5-point corner list of a rectangle.
void rectangle(point3d rect[5], const point3d &a, const point3d &c)
{
    // The corners may come in either order; they are not sorted, so the direction round the
    // rectangle depends on them.
    rect[0] = point3d(a.x, a.y, 0);
    rect[1] = point3d(c.x, a.y, 0);
    rect[2] = point3d(c.x, c.y, 0);
    rect[3] = point3d(a.x, c.y, 0);
    rect[4] = rect[0];
}

}  // namespace

// ---------------------------------------------------------------- drawing

void draw_current_part()
{
    VCAMPart *part = current_part;
    if (!part)
        return;
    std::vector<VPolyline *> base = base_lines(part);
    for (VPolyline *line : base)
        line->draw(true);
    for (VPolyline *line : lines_of(part->aux_lines))
        line->draw(true);
    // Selected lines are drawn again on top of their plain form. The flag tells drawEdit whether
    // the line is an auxiliary one.
    for (VPolyline *line : lines_of(part->selection))
        line->drawEdit(part->aux_lines.findNode(line) != nullptr);

    // Sets the width again, because drawing the lines may have changed it.
    glLineWidth(1);
    if (set_point(part->grading_code_loc)) {
        double x = part->grading_code_loc.x, y = part->grading_code_loc.y;
        glColor4d(1, 1, 0, 0.8);
        glBegin(GL_LINES);
        glVertex2d(x - 1.5, y - 1.5);
        glVertex2d(x + 1.5, y + 1.5);
        glVertex2d(x - 1.5, y + 1.5);
        glVertex2d(x + 1.5, y - 1.5);
        glEnd();
    }
    if (part->base_spart && set_point(part->base_spart->ref_text_point)) {
        double x = part->base_spart->ref_text_point.x, y = part->base_spart->ref_text_point.y;
        glColor4d(1, 1, 0, 0.8);
        glBegin(GL_LINES);
        glVertex2d(x - 1, y);
        glVertex2d(x + 1, y);
        glVertex2d(x, y);
        glVertex2d(x, y - 2);
        glEnd();
    }
    if (show_line_sequence && part->base_spart && base.size() > 1) {
        glColor4d(0.6, 0.9, 0.9, 0.3);
        glBegin(GL_LINES);
        // Joins the last point of each line to the first point of the next, so three lines give
        // two connections. A line without points counts as lying at the origin.
        for (size_t i = 0; i + 1 < base.size(); ++i) {
            const VPolyline *from = base[i], *to = base[i + 1];
            point3d a = from->npts > 0 ? from->points[from->npts - 1] : point3d(0, 0, 0);
            point3d b = to->npts > 0 ? to->points[0] : point3d(0, 0, 0);
            glVertex2d(a.x, a.y);
            glVertex2d(b.x, b.y);
        }
        glEnd();
    }
    if (show_cam_properties && part->base_spart)
        for (VPolyline *line : base)
            line->drawCAM();
}

// ---------------------------------------------------------------- picking

VPolyline *VCAMPart::pickLine(const point3d &p, double d)
{
    point3d square[5];
    // The pick area is a square with side 2 * d around p.
    rectangle(square, point3d(p.x - d, p.y - d, 0), point3d(p.x + d, p.y + d, 0));

    auto candidate = [&](const VPolyline *line) {
        if (line->npts < 1 || !line->visible)
            return false;
        // A closed line is also hit anywhere inside it, not just near its outline.
        if (line->isClosed() && point_in_polygon(p, line->npts, line->points))
            return true;
        return line->touchesRect(square);
    };
    std::vector<VPolyline *> base = base_lines(this);
    std::vector<VPolyline *> found;
    // Base lines with a tool come first, then those without, then the auxiliary lines. The
    // comparisons below are strict, so on a tie the earlier line wins.
    for (VPolyline *line : base)
        if (line->tool() != 0 && candidate(line))
            found.push_back(line);
    for (VPolyline *line : base)
        if (line->tool() == 0 && candidate(line))
            found.push_back(line);
    for (VPolyline *line : lines_of(aux_lines))
        if (candidate(line))
            found.push_back(line);

    if (found.empty())
        return nullptr;
    VPolyline *result = found.front();
    if (found.size() > 1) {
        VPolyline *smallest = nullptr, *nearest = nullptr;
        double smallest_area = 0, nearest_distance = 0;
        for (VPolyline *line : found) {
            // Lines that do not count as closed keep area 0 and so rank as smaller than any closed
            // shape with an area.
            double area = 0;
            if (line->countsAsClosed()) {
                area = signed_area(line->npts, line->points);
                if (area < 0) {
                    // Picking can change a line: a candidate with negative area is reversed in
                    // place, so that areas compare as positive values.
                    line->reverse();
                    area = -area;
                }
            }
            point3d q;
            double distance = line->nearestPoint(p, q);
            if (!smallest || area < smallest_area) {
                smallest = line;
                smallest_area = area;
            }
            if (!nearest || distance < nearest_distance) {
                nearest = line;
                nearest_distance = distance;
            }
        }
        // A line within d of the point wins; otherwise the point lies inside shapes and the
        // smallest is taken. With d = 2 and nested shapes of area 400 and 10000 whose outlines are
        // 5 and 30 away, the one of 400 is picked; if the larger outline were 1 away, it would be.
        result = d >= nearest_distance ? nearest : smallest;
    }
    select_line(this, result);
    return result;
}

col_list &select_lines_in_rect(col_list &result, const point3d &p0, const point3d &p1)
{
    // Cleared first, so the caller gets an empty list when there is no part.
    result.clear();
    VCAMPart *part = current_part;
    if (!part)
        return result;
    point3d rect[5];
    rectangle(rect, p0, p1);
    auto take = [&](VPolyline *line) {
        // Each hit goes into the result and also joins the selection; lines selected earlier stay
        // selected.
        if (line->touchesRect(rect)) {
            result.append(line);
            select_line(part, line);
        }
    };
    for (VPolyline *line : lines_of(part->aux_lines))
        take(line);
    for (VPolyline *line : base_lines(part))
        take(line);
    return result;
}

// ---------------------------------------------------------------- snapping

point3d snap_to_lines(const point3d &p, double d, bool selected_count)
{
    point3d result = p;
    VCAMPart *part = current_part;
    if (!part)
        return result;
    // Forgets the line of the previous snap, so that snap_line is null whenever this call finds
    // nothing.
    part->snap_line = nullptr;
    // Starting at d makes the limit and the search one test: a line counts only when it is nearer
    // than d and nearer than the best so far.
    double best = d;
    auto consider = [&](VPolyline *line) {
        // With selected_count false, selected lines are passed over, so a line being edited does
        // not attract its own points.
        if (!selected_count && is_selected(part, line))
            return;
        if (!line->visible)
            return;
        point3d q;
        double distance = line->nearestPoint(p, q);
        if (distance < best) {
            result = q;
            part->snap_line = line;
            best = distance;
        }
    };
    for (VPolyline *line : base_lines(part))
        consider(line);
    for (VPolyline *line : lines_of(part->aux_lines))
        consider(line);
    if (VPolyline *line = part->snap_line) {
        // A second step pulls the point from the line to a vertex. It measures from the snapped
        // point, not from p, and uses a tighter limit: with d = 6, distance2 must be below 2.
        int v = line->nearestVertex(result);
        if (v >= 0 && distance2(line->points[v], result) < d / 3)
            result = line->points[v];
    }
    return result;
}

double snap_to_intersection(const point3d &p, point3d &out)
{
    // Stays DBL_MAX when there is no part or fewer than two lines, and out is then left unwritten,
    // so callers must test the distance first.
    double best = DBL_MAX;
    VCAMPart *part = current_part;
    if (!part)
        return best;
    std::vector<VPolyline *> lines = lines_of(part->aux_lines);
    for (VPolyline *line : base_lines(part))
        lines.push_back(line);
    for (VPolyline *a : lines)
        for (VPolyline *b : lines) {
            // A line is not tested against itself. Each pair is tried in both orders, so three
            // lines make six calls and the cost grows with the square of the count.
            if (a == b)
                continue;
            point3d crossing;
            double distance = a->nearestCrossing(p, b, crossing);
            if (distance < best) {
                best = distance;
                out = crossing;
            }
        }
    return best;
}

// ---------------------------------------------------------------- drawing for the model

// What the model code draws on the canvas (attachment ranges and their
// distances), in model coordinates, inside the canvas frame.

void canvas_set_colour(double r, double g, double b, double a)
{
    glColor4d(r, g, b, a);
}

void canvas_set_line(double width, int stipple_factor, unsigned short stipple_pattern)
{
    glLineWidth(static_cast<GLfloat>(width));
    // A factor of 0 or less asks for solid lines. Width and stippling are GL state and stay in
    // force until changed.
    if (stipple_factor > 0) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(stipple_factor, stipple_pattern);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
}

void canvas_draw_points(int n, const point3d *points, double size)
{
    if (n <= 0 || !points)
        return;
    // GL takes the size in pixels, so points do not scale with the zoom. It has to be set before
    // glBegin.
    glPointSize(static_cast<GLfloat>(size));
    glBegin(GL_POINTS);
    for (int i = 0; i < n; ++i)
        glVertex2d(points[i].x, points[i].y);
    glEnd();
}

void canvas_draw_line_strip(int n, const point3d *points, bool closed)
{
    if (n <= 0 || !points)
        return;
    glBegin(GL_LINE_STRIP);
    for (int i = 0; i < n; ++i)
        glVertex2d(points[i].x, points[i].y);
    // A strip does not close itself; repeating the first point makes four points into four sides.
    if (closed)
        glVertex2d(points[0].x, points[0].y);
    glEnd();
}

void canvas_draw_triangle(const point3d &a, const point3d &b, const point3d &c)
{
    // The corners may go round either way, since beginFrame turns face culling off.
    glBegin(GL_TRIANGLES);
    glVertex2d(a.x, a.y);
    glVertex2d(b.x, b.y);
    glVertex2d(c.x, c.y);
    glEnd();
}
