// The overlays of the editing, transformation, drawing and measuring tools:
// what each tool draws with OpenGL over the part at every redraw, and the
// measures it shows in the status bar.  The tools' event logic lives in
// tools_edit.cpp, tools_transform.cpp, tools_draw.cpp and tools_measure.cpp.
#include <GL/gl.h>
#include "intl.h"

#include <cfloat>
#include <cmath>

#include "cam_part.h"
#include "grading.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "size_table.h"
#include "statusbar.h"
#include "tools_draw.h"
#include "tools_edit.h"
#include "tools_measure.h"
#include "tools_transform.h"

namespace {

void green()
{
    glColor4d(0, 1, 0, 0.8);
}

// Stippling stays on until solid() is called, so each use needs that call after its drawing. The
// pattern is two bits on and two off, stretched by the factor: factor 4 gives dashes and gaps of 8
// pixels.
void dashed(int factor, double width)
{
    glLineWidth(width);
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(factor, 0x3333);
}

// Leaves the line width as dashed() set it.
void solid()
{
    glDisable(GL_LINE_STIPPLE);
}

// Passes z on, unlike segment() and rectangle(), which draw at z 0. When closed, GL adds the edge
// from the last point back to the first.
void strip(int n, const point3d *points, bool closed = false)
{
    glBegin(closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (int i = 0; i < n; ++i)
        glVertex3d(points[i].x, points[i].y, points[i].z);
    glEnd();
}

void segment(const point3d &a, const point3d &b)
{
    glBegin(GL_LINES);
    glVertex2d(a.x, a.y);
    glVertex2d(b.x, b.y);
    glEnd();
}

void rectangle(const point3d &a, const point3d &b)
{
    glBegin(GL_LINE_LOOP);
    glVertex2d(a.x, a.y);
    glVertex2d(b.x, a.y);
    glVertex2d(b.x, b.y);
    glVertex2d(a.x, b.y);
    glEnd();
}

// Shows a measure when it differs from the one this overlay showed last.
void show_changed_measure(double &shown, const char *label, double value)
{
    if (value != shown) {
        shown = value;
        show_measure(label, value);
    }
}

// The last value shown by each of three overlays. They outlive the tool objects, and since they
// start at 0, a zero length is not shown until another value has been.
double move_point_shown = 0;
double draw_line_shown = 0;
double draw_curve_shown = 0;

}  // namespace

// ---------------------------------------------------------------- point and line editing

void VEditPointEventHandler::drawOverlay()
{
    // Has to come first: it may drop the pick, and the code below reads through picked_line.
    pickStillValid();
    VEventHandler::drawOverlay();
    // The index is checked against the line's present number of points before it is used.
    if (picked_line && vertex_index >= 0 && vertex_index < picked_line->npts) {
        green();
        draw_vertex_mark(picked_line->points[vertex_index]);
    }
    if (preview && preview->npts > 1) {
        glColor4d(1, 1, 1, 0.075);
        strip(preview->npts, preview->points, preview->isClosed());
    }
}

void VMovePointEventHandler::drawOverlay()
{
    pickStillValid();
    // The influence range is left out while button 2 is the last one reported, and when the
    // influence is 0. The vertex mark is still drawn then.
    if (last_tool_button != 2 && picked_line && vertex_index >= 0 && influence > 0) {
        // The range is only read here, so it may be unknown (-1) or not fit the line's points; in
        // that case nothing of this overlay is drawn.
        if (range_first < 0 || range_first >= picked_line->npts || range_last < 0 || range_last >= picked_line->npts)
            return;
        green();
        dashed(4, 2);
        // Both ends belong to the range, hence the 1: vertexes 3 to 7 are five points.
        strip(range_last - range_first + 1, picked_line->points + range_first);
        solid();
        double l = chain_length(picked_line->npts, picked_line->points, range_first, range_last);
        show_changed_measure(move_point_shown, _("Line perimeter"), l);
    }
    VEditPointEventHandler::drawOverlay();
}

void VEditLineEventHandler::drawOverlay()
{
    pickStillValid();
    // Stays 0 without a complete range, so the shown perimeter goes back to zero when a range is
    // dropped.
    double l = 0;
    if (picked_line) {
        int ring = ringSize();
        // An index of -1 passes this test and is sorted out at each mark below.
        if (vertex_index >= ring || end_index >= ring)
            return;
        // The first mark and the anchor, at the tool's first index.
        VEventHandler::drawOverlay();
        green();
        // Tool indexes have to be translated before they address the line. With 10 vertexes and a
        // shift of 3, tool index 4 is vertex 1, and tool index 1 is vertex 8.
        if (vertex_index >= 0)
            draw_vertex_mark(picked_line->points[lineIndex(vertex_index)]);
        if (end_index >= 0)
            draw_vertex_mark(picked_line->points[lineIndex(end_index)]);
        int n = 0;
        point3d *points = nullptr;
        // The points arrive in the tool's order, so a range across the line's start is drawn and
        // measured as one piece. The array is allocated for the caller, who must delete it once
        // both are done.
        if (rangePoints(n, points)) {
            dashed(4, 2);
            strip(n, points);
            solid();
            l = chain_length(n, points, 0, n - 1);
            delete[] points;
        }
    } else {
        VEventHandler::drawOverlay();
    }
    show_changed_measure(shown_selected_perimeter, _("Selected perimeter"), l);
}

// ---------------------------------------------------------------- move, rotate, scale

void VTransfLineEventHandler::drawOverlay()
{
    // Vertex marks and a range make sense for a single line only; with none or several selected
    // just the common overlay is drawn.
    if (selected_line_count() != 1) {
        VEventHandler::drawOverlay();
        return;
    }
    VEditLineEventHandler::drawOverlay();
}

void VMoveLineEventHandler::drawOverlay()
{
    VTransfLineEventHandler::drawOverlay();
    // Tested after the base overlay, which may have dropped the pick. The arrow shows the shift
    // from the drag's start to the pointer, and only while a button is held.
    if (!picked_line || state != 3 || last_tool_button == 0)
        return;
    green();
    dashed(2, 1);
    segment(drag_start, last_tool_point);
    solid();
    draw_arrow_head(drag_start, last_tool_point);
}

void VRotateLineEventHandler::drawOverlay()
{
    VTransfLineEventHandler::drawOverlay();
    // Comes before the test for a picked line, so a turned angle is reported even without one.
    if (angle != 0)
        show_info(angleText().c_str());
    if (!picked_line || state != 3)
        return;
    green();
    dashed(2, 2);
    segment(reference_point, last_tool_point);
    // While button 1 drags, a second arrow to the drag's start is added, and the angle between the
    // two can be seen.
    if (last_tool_button == 1)
        segment(reference_point, drag_start);
    solid();
    draw_arrow_head(reference_point, last_tool_point);
    if (last_tool_button == 1)
        draw_arrow_head(reference_point, drag_start);
}

void VScaleLineEventHandler::drawOverlay()
{
    VTransfLineEventHandler::drawOverlay();
    if (!picked_line || state != 3)
        return;
    green();
    dashed(2, 2);
    rectangle(reference_point, last_tool_point);
    // Both rectangles share the reference point as a corner, which lets the size at the drag's
    // start be compared with the present one.
    if (last_tool_button == 1)
        rectangle(reference_point, drag_start);
    solid();
}

// ---------------------------------------------------------------- drawing

void VDrawEventHandler::drawOverlay()
{
    VEventHandler::drawOverlay();
    int n = points.count;
    double l = chain_length(n, points.points, 0, n - 1);
    if (n > 0) {
        green();
        dashed(2, 2);
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < n; ++i)
            glVertex3d(points.points[i].x, points.points[i].y, points.points[i].z);
        // With no button held, the line is continued to the pointer as a preview of the next
        // segment.
        if (last_tool_button == 0)
            glVertex3d(last_tool_point.x, last_tool_point.y, last_tool_point.z);
        glEnd();
        solid();
        // The preview segment counts too: points (0, 0) and (30, 0) with the pointer at (30, 40)
        // give 30 + 40 = 70.
        if (last_tool_button == 0)
            l += std::hypot(last_tool_point.x - points.points[n - 1].x, last_tool_point.y - points.points[n - 1].y);
    }
    show_changed_measure(draw_line_shown, _("Line perimeter"), l);
}

// Draws and measures the sampled points, not the controls, so the perimeter is the length of the
// chain through the samples.
void VDrawCurveEventHandler::drawOverlay()
{
    VEventHandler::drawOverlay();
    if (controls.count > 0 && samples.count > 0) {
        green();
        dashed(2, 2);
        strip(samples.count, samples.points);
        solid();
    }
    double l = chain_length(samples.count, samples.points, 0, samples.count - 1);
    show_changed_measure(draw_curve_shown, _("Line perimeter"), l);
}

// ---------------------------------------------------------------- orientation, mirror, ruler, grading

void VOrientationEventHandler::drawOverlay()
{
    if (!current_part)
        return;
    point3d *P = handles(current_part);
    // The colours tell the modes apart: a green origin and shafts for nesting, magenta for
    // grading. The first arrow head is red in both, and the second, which only nesting has, is
    // blue.
    if (nesting)
        glColor4d(0, 1, 0, 0.8);
    else
        glColor4d(1, 0, 1, 0.8);
    draw_vertex_mark(P[0]);
    dashed(2, 2);
    segment(P[0], P[1]);
    if (nesting)
        segment(P[0], P[2]);
    solid();
    glColor4d(1, 0, 0, 0.8);
    draw_arrow_head(P[0], P[1]);
    if (nesting) {
        glColor4d(0, 0, 1, 0.8);
        draw_arrow_head(P[0], P[2]);
    }
}

void VMirrorEventHandler::drawOverlay()
{
    VEventHandler::drawOverlay();
    const point3d &a = axis_first, &b = axis_second;
    // Points that coincide give the arrow heads no direction, so the axis is drawn only once they
    // differ.
    if (state == 0 || std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6)
        return;
    green();
    draw_arrow_head(b, a);
    glLineWidth(2);
    // Sets its own pattern in place of dashed(), a short dash alternating with a longer one: at
    // factor 3 it is 3 pixels on, 9 off, 6 on, 6 off. solid() ends it in the same way.
    glEnable(GL_LINE_STIPPLE);
    glLineStipple(3, 0x3131);
    segment(a, b);
    solid();
    draw_arrow_head(a, b);
}

void VRulerEventHandler::drawOverlay()
{
    const point3d &a = first, &b = second;
    if (state == 0 || std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) < 1e-6)
        return;
    double g = std::hypot(b.x - a.x, b.y - a.y);
    // The test above also counts z, so points that differ in z alone get here with a length of 0,
    // which must not be divided by.
    if (g > 0) {
        // The unit vector along the ruler and its normal, a quarter turn counterclockwise. From
        // (0, 0) to (30, 40) they are (0.6, 0.8) and (-0.8, 0.6), and the band of width 5 has a
        // corner at (26, 43).
        double ux = (b.x - a.x) / g, uy = (b.y - a.y) / g;
        double nx = -uy, ny = ux;
        glColor4d(1, 1, 0, 0.15);
        glBegin(GL_QUADS);
        glVertex2d(a.x, a.y);
        glVertex2d(b.x, b.y);
        glVertex2d(b.x + 5 * nx, b.y + 5 * ny);
        glVertex2d(a.x + 5 * nx, a.y + 5 * ny);
        glEnd();
        glBegin(GL_LINES);
        // Without preferences the unit is taken as 1, which gives the 0.2 mm ticks.
        for (const ruler_tick &t : ruler_ticks(g, prefs ? prefs->length_units : 1)) {
            if (t.red)
                glColor4d(1, 0, 0, 0.5333333333333333);
            else
                glColor4d(0, 1, 0, 0.5333333333333333);
            // Each tick starts on the measured line and reaches into the band; factor 1 crosses
            // its whole width.
            double x = a.x + t.at * ux, y = a.y + t.at * uy;
            glVertex2d(x, y);
            glVertex2d(x + t.factor * 5 * nx, y + t.factor * 5 * ny);
        }
        glEnd();
        show_measure(_("Distance"), g);
    }
}

void VGradingEventHandler::drawOverlay()
{
    VCAMPart *part = current_part;
    if (part && part->base_spart && table && part->part) {
        clampRange();
        VPolyline *base_outline = nullptr;
        // Without an alignment point the base outline stays null, and the sizes below are drawn
        // unshifted.
        if (alignment.x < DBL_MAX)
            base_outline = part->base_spart->markLargestOutline();
        point3d axis = part->grading_dir[1] - part->grading_dir[0];
        col_node *node = part->part->scaled.first;
        for (int k = 0; k < part->part->scaled.count; ++k, node = node->next) {
            VScaledPart *s = static_cast<VScaledPart *>(node->data);
            // The base size is passed over, as are sizes outside the chosen range.
            if (!s || s->size < first_size || s->size > last_size || s->size == table->base)
                continue;
            VPolyline *outline = base_outline ? s->markLargestOutline() : nullptr;
            double dx = 0, dy = 0;
            if (base_outline && outline && outline->npts > 0) {
                double sx = 1, sy = 1;
                // Fills sx and sy, which with c and the axis make the matrix from the base outline
                // to this size. The clicked point is sent through it to estimate where it lies on
                // the graded outline, and the nearest real outline point is taken from there.
                point3d c = estimate_size_scale(37.0, base_outline, 38.0, outline, axis, sx, sy);
                matrix4 m = grading_axis_matrix(c, axis, sx, sy);
                point3d t = matrix4_transform(m, alignment);
                point3d nearest;
                outline->nearestPoint(t, nearest);
                // The shift brings that point back onto the clicked one, so the sizes meet there.
                // A click at (100, 50) and a nearest point (103, 52) give (-3, -2).
                dx = alignment.x - nearest.x;
                dy = alignment.y - nearest.y;
            }
            // Saved and restored around each size, or the shifts would add up from one to the
            // next.
            glPushMatrix();
            glTranslated(dx, dy, 0);
            col_node *ln = s->lines.first;
            for (int i = 0; i < s->lines.count; ++i, ln = ln->next)
                static_cast<VPolyline *>(ln->data)->draw(false);
            glPopMatrix();
        }
    }
    // Comes last so that the ruler lies over the sizes, and it is drawn even when no sizes can be.
    VRulerEventHandler::drawOverlay();
}
