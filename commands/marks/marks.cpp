// Marker strips, single holes, rows of holes, pattern copies and notches.
#include "marks.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "attachment.h"
#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "command_tools.h"
#include "current_part_ops.h"
#include "geometry.h"
#include "intl.h"
#include "mark_dialogs.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

// Most commands run in three stages joined by the variables below. The opening handler drops the
// active tool and fills a kept dialog from prefs; the OK handler reads and checks the fields,
// stores them in prefs and in a *_tool_values struct, and arms a tool with that struct's address;
// the pick callback then reads the struct, changes the part and records an undo step. The single
// hole asks with a prompt instead of a dialog. Lengths are millimetres throughout and are
// converted only in the fields, where the *_shown records link the opening handler to the OK
// handler.
GtkWidget *marker_dialog = nullptr;
GtkWidget *holes_dialog = nullptr;
GtkWidget *pattern_dialog = nullptr;
GtkWidget *notch_dialog = nullptr;

// The armed tools hold pointers to these structs, so they need static storage. The accepting
// handlers fill them before arming.
marker_values marker_tool_values = {0, 0};
hole_values hole_tool_values = {0};
holes_row_values holes_tool_values = {0, 0, 0};
pattern_values pattern_tool_values = {0, 0, 0, 1};
notch_values notch_tool_values = {0, 0, 0};

namespace {

const char marker_missing[] = "Cannot find marker_dialog spinbuttons !";
const char holes_missing[] = "Cannot find holes_dialog spinbuttons !";
const char pattern_missing[] = "Cannot find pattern_dialog widgets !";
const char notch_missing[] = "Cannot find notch_dialog widgets !";

// What the opening commands put into the length fields.
struct {
    shown_length width, distance;
} marker_shown;
struct {
    shown_length diameter, spacing, distance;
} holes_shown;
struct {
    shown_length spacing, distance;
} pattern_shown;
struct {
    shown_length width, depth, radius;
} notch_shown;

// A widget of the dialog that the command can do without: null when the
// window has none of that name.
GtkWidget *optional_widget(GtkWidget *dialog, const char *name)
{
    // The window keeps its widgets as object data under their names; the type test rejects an
    // entry that is not a widget.
    gpointer data = dialog ? g_object_get_data(G_OBJECT(dialog), name) : nullptr;
    return data && GTK_IS_WIDGET(data) ? GTK_WIDGET(data) : nullptr;
}

bool toggle_active(GtkWidget *button)
{
    // The type test is false for null too, so a missing check button reads as off.
    return GTK_IS_TOGGLE_BUTTON(button) && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button));
}

// Arms a line-range or vertex tool with the arrow cursor.
void arm_pick_tool(VEventHandler *tool, pick_callback callback, void *values, const char *button_name)
{
    if (tool)
        tool->cursor = GDK_ARROW;
    arm_tool(tool, callback, values, button_name);
}

// The picked line, when the pick may act on it: button 1, a current model
// and part, a line and indexes within its points.
VPolyline *range_pick(int button, void *line, int first, int second)
{
    if (button != 1 || !pick_context_ok(line, first, second, true))
        return nullptr;
    VPolyline *l = static_cast<VPolyline *>(line);
    // An index equal to npts is refused here. The whole-line range 0..npts is formed only
    // afterwards, by the hole and pattern callbacks.
    if (!l->points || first >= l->npts || second >= l->npts)
        return nullptr;
    return l;
}

std::vector<point3d> points_of(const VPolyline *line)
{
    // A copy, because the line's own array may be changed or replaced by the edit it is compared
    // with later.
    return line->points ? std::vector<point3d>(line->points, line->points + line->npts) : std::vector<point3d>();
}

bool same_points(const VPolyline *line, const std::vector<point3d> &before)
{
    // The counts are compared first, which also keeps the loop within both arrays.
    if (static_cast<size_t>(line->npts) != before.size())
        return false;
    for (size_t i = 0; i < before.size(); ++i)
        if (line->points[i].x != before[i].x || line->points[i].y != before[i].y || line->points[i].z != before[i].z)
            return false;
    return true;
}

}  // namespace

// ---- checks ---------------------------------------------------------------

const char *check_marker_values(double distance, double width)
{
    // Written as a negated test so that NaN is refused too, since every comparison with NaN is
    // false. The checks below use the same form.
    if (!(distance >= 0) || !(width >= 0))
        return "Cannot create markers with negative distances !";
    return nullptr;
}

const char *check_holes_values(double distance, double spacing, double diameter)
{
    if (!(distance >= 0) || !(diameter >= 0))
        return "Cannot displace holes using negative distances !";
    // At least 0.5 mm apart, and no hole wider than the spacing. Holes that just touch are
    // accepted: spacing 5 takes diameter 5 but not 6.
    if (!(spacing >= 0.5) || diameter > spacing)
        return "Spacing too small !";
    return nullptr;
}

const char *check_pattern_values(double quantity, double spacing, double distance)
{
    // A quantity of 0 is valid and leaves the number of copies to the spacing.
    if (!(quantity >= 0) || !(spacing >= 0) || !(distance >= 0))
        return "Cannot displace patterns using negative distances !";
    return nullptr;
}

const char *check_notch_values(double width, double depth, double radius)
{
    if (!(width > 0) || !(depth > 0) || !(radius >= 0))
        return "Cannot insert notch with negative distances !";
    // The radius must stay below half of both sides. For width 10 and depth 4 the depth decides,
    // and a radius of 2 is already too large. The depth must be passed as a positive number; the
    // sign for an inside notch is applied after this check.
    if (radius > 0 && (radius >= width / 2 || radius >= depth / 2))
        return "Round corners distance too large !";
    return nullptr;
}

const char *check_hole_diameter(double diameter)
{
    // Both ends of the range, 0 and max_hole_diameter, are accepted.
    if (!(diameter >= 0) || diameter > max_hole_diameter)
        return "Invalid diameter !";
    return nullptr;
}

// ---- ranges ---------------------------------------------------------------

bool is_whole_line_range(const VPolyline *line, int first, int last)
{
    if (!line)
        return false;
    int lo = std::min(first, last), hi = std::max(first, last);
    // On a line of 4 points, 0..4 spans 5 indexes and is the whole line, while 0..3 spans 4 and is
    // an ordinary range, even though it touches every vertex. The two differ by the closing
    // segment of a closed line. The order of the ends does not matter.
    return hi - lo + 1 > line->npts;
}

double pick_range_length(const VPolyline *line, int first, int last)
{
    if (!line || !line->points || line->npts < 1)
        return 0;
    const point3d *p = line->points;
    int n = line->npts;
    int lo = std::max(0, std::min(first, last));
    int hi = std::max(first, last);
    double length = 0;
    if (is_whole_line_range(line, first, last)) {
        for (int i = 1; i < n; ++i)
            length += distance2(p[i - 1], p[i]);
        // A closed square with sides of 1 has three stored segments, and this one brings the
        // length to 4. The range 0..3 on the same square gives 3.
        if (line->isClosed() && n > 1)
            length += distance2(p[n - 1], p[0]);
        return length;
    }
    // A range may reach npts without being the whole line, such as 2..4 on 4 points. The end then
    // comes down to 3, so p[4] is not read.
    hi = std::min(hi, n - 1);
    for (int i = lo + 1; i <= hi; ++i)
        length += distance2(p[i - 1], p[i]);
    return length;
}

int pattern_copy_count(const VPolyline *line, int first, int last, double quantity, double spacing)
{
    double count;
    // Below 1 the spacing decides the count. The 1e-6 limit keeps the division away from zero and
    // also refuses NaN.
    if (quantity < 1) {
        if (!(spacing >= 1e-6))
            return 0;
        // The extra one is the copy at the start: a length of 100 at spacing 30 gives floor(3.33)
        // + 1 = 4 copies.
        count = std::floor(pick_range_length(line, first, last) / spacing) + 1;
    } else {
        count = std::floor(quantity);
        // On a whole closed line the count passed on is one above the quantity, so 6 becomes 7; on
        // an open line or a partial range it stays 6.
        if (line && line->isClosed() && is_whole_line_range(line, first, last))
            count += 1;
    }
    // Tested while still a double, because converting a value too large for int is undefined. NaN
    // fails the test as well and gives 0.
    if (!(count >= 1 && count <= max_copies_per_pick))
        return 0;
    return static_cast<int>(count);
}

bool hole_row_bounded(const VPolyline *line, int first, int last, double distance, double spacing)
{
    if (!(spacing > 0))
        return false;
    // The row is bounded from its length before any hole is made.
    double length = pick_range_length(line, first, last);
    // The row follows the parallel at the distance, which around a closed
    // line may be longer than the line by up to a turn.
    if (line && line->isClosed() && is_whole_line_range(line, first, last) && distance > 0)
        length += 2 * M_PI * distance;
    // The added 1 is the hole at the start. At a spacing of 0.5 a length of 4999.5 gives exactly
    // 10000 and passes, while 5000 is refused.
    return length / spacing + 1 <= max_copies_per_pick;
}

// ---- length fields ----------------------------------------------------------

void show_length(GtkWidget *spin, double mm, shown_length &kept)
{
    GtkSpinButton *button = GTK_SPIN_BUTTON(spin);
    GtkAdjustment *adjustment = gtk_spin_button_get_adjustment(button);
    // The layout's own bounds, kept on the widget the first time.
    auto *bounds = static_cast<double *>(g_object_get_data(G_OBJECT(spin), "layout_bounds"));
    // Widening always starts from these two numbers, so one very large stored value does not leave
    // the field wide for later openings. The widget owns the array and releases it with g_free.
    if (!bounds) {
        bounds = static_cast<double *>(g_malloc(2 * sizeof(double)));
        bounds[0] = gtk_adjustment_get_lower(adjustment);
        bounds[1] = gtk_adjustment_get_upper(adjustment);
        g_object_set_data_full(G_OBJECT(spin), "layout_bounds", bounds, g_free);
    }
    double units = length_unit_factor();
    // The factor is millimetres per shown unit: at 25.4, a stored 50.8 is shown as 2.
    double value = mm / units;
    double lower = bounds[0], upper = bounds[1];
    // A stored value outside the layout's bounds stretches them just far enough to hold it. One
    // that is not finite is replaced by 0, or by the lower bound when that is higher, and the
    // record takes the replacement.
    if (std::isfinite(value)) {
        lower = std::min(lower, value);
        upper = std::max(upper, value);
        kept.mm = mm;
    } else {
        value = std::max(lower, 0.0);
        kept.mm = value * units;
    }
    // The bounds go in before the value, because the spin button clamps what it is given to its
    // current range.
    gtk_adjustment_set_lower(adjustment, lower);
    gtk_adjustment_set_upper(adjustment, upper);
    gtk_spin_button_set_value(button, value);
    // Read back from the widget, so that the record holds what the field took and not what was
    // asked for.
    kept.shown = gtk_spin_button_get_value(button);
}

double read_length(GtkWidget *spin, const shown_length &kept)
{
    GtkSpinButton *button = GTK_SPIN_BUTTON(spin);
    // Takes in text that was typed but not yet committed; without it the previous value would be
    // read.
    gtk_spin_button_update(button);
    double value = gtk_spin_button_get_value(button);
    // Half a unit of the last displayed digit, 0.005 with two digits, because the update reparses
    // the rounded text. At a factor of 25.4, a stored 10 mm is about 0.3937 but its text says
    // 0.39. The difference of 0.0037 is within tolerance, so 10 comes back and not 9.906. The tiny
    // addition covers floating-point error right at the half.
    double tolerance = 0.5 * std::pow(10.0, -static_cast<double>(gtk_spin_button_get_digits(button))) + 1e-12;
    if (std::fabs(value - kept.shown) <= tolerance)
        return kept.mm;
    return value * length_unit_factor();
}

// ---- pick callbacks ---------------------------------------------------------

void add_hole_pick_cb(int button, int, point3d *point, void *, int, int, void *user_data)
{
    // A hole goes at the clicked point and needs no line, hence the null line and the -1 indexes.
    if (button != 1 || !point || !user_data || !pick_context_ok(nullptr, -1, -1, false))
        return;
    if (!current_part->base_spart)
        return;
    double radius = static_cast<hole_values *>(user_data)->diameter / 2;
    VPolyline *hole = current_part->base_spart->addCircle(*point, radius);
    // A hole keeps its shape when the part is graded.
    if (hole && radius > 0 && hole->npts > 1)
        create_attachment(hole, nullptr, 0, hole->npts - 1);
    commit_undo_step(N_("Hole"));
    queue_canvas_redraw();
}

void insert_markers_pick_cb(int button, int, point3d *, void *line, int first, int second, void *user_data)
{
    VPolyline *l = range_pick(button, line, first, second);
    if (!l || !user_data)
        return;
    // Read through the pointer at pick time, so each pick uses what the struct holds at that
    // moment.
    const marker_values &v = *static_cast<marker_values *>(user_data);
    // The range goes on as picked; unlike the hole and pattern callbacks, this one does not widen
    // a pick with equal ends to the whole line.
    if (insert_markers(l, first, second, v.distance, v.width))
        commit_undo_step(N_("Marker"));
    else
        command_error("Insuficient number of points !");
    queue_canvas_redraw();
}

void displace_holes_pick_cb(int button, int, point3d *, void *line, int first, int second, void *user_data)
{
    VPolyline *l = range_pick(button, line, first, second);
    if (!l || !user_data)
        return;
    const holes_row_values &v = *static_cast<holes_row_values *>(user_data);
    // Equal ends stand for the whole line. The second index becomes npts, one past the last
    // vertex, which is what is_whole_line_range looks for.
    if (first == second) {
        first = 0;
        second = l->npts;
    }
    // Checked after the range is settled, because the whole line is longer than the picked range
    // and may exceed the limit on its own.
    if (!hole_row_bounded(l, first, second, v.distance, v.spacing)) {
        command_error("Invalid spacing !");
        return;
    }
    // The struct holds a diameter, while the call takes a radius.
    if (displace_holes(l, first, second, v.distance, v.spacing, v.diameter / 2))
        commit_undo_step(N_("Displace Holes"));
    else
        command_error("Insuficient number of points !");
    queue_canvas_redraw();
}

void displace_pattern_pick_cb(int button, int, point3d *, void *line, int first, int second, void *user_data)
{
    // Tested again at each pick, since the clipboard may have changed after the tool was armed.
    if (!check_clipboard_pattern())
        return;
    VPolyline *l = range_pick(button, line, first, second);
    if (!l || !user_data)
        return;
    const pattern_values &v = *static_cast<pattern_values *>(user_data);
    if (first == second) {
        first = 0;
        second = l->npts;
    }
    // Must follow the widening above: both the length and the extra copy for closed lines depend
    // on the final range.
    int count = pattern_copy_count(l, first, second, v.quantity, v.spacing);
    if (count == 0) {
        command_error("Invalid spacing !");
        return;
    }
    if (displace_pattern(l, first, second, v.distance, count, v.rotate != 0))
        commit_undo_step(N_("Displace pattern"));
    else
        command_error("Insuficient number of points !");
    queue_canvas_redraw();
}

void insert_notch_pick_cb(int button, int, point3d *, void *line, int vertex, int previous, void *user_data)
{
    // Only the press counts, when no button was down before; the redraw at the end is queued for
    // every event.
    if (button == 1 && previous == 0 && user_data && pick_context_ok(line, vertex, 0, true)) {
        VPolyline *l = static_cast<VPolyline *>(line);
        // A notch needs a line of at least three points.
        if (l->points && l->npts > 2 && vertex < l->npts) {
            const notch_values &v = *static_cast<notch_values *>(user_data);
            // Kept because the call's effect is judged by comparing the points, and an undo step
            // is wanted only if they differ.
            std::vector<point3d> before = points_of(l);
            l->addNotch(vertex, v.width, v.depth, v.radius);
            // A notch the line has no room for changes nothing.
            if (!same_points(l, before))
                commit_undo_step(N_("Notch"));
        }
    }
    queue_canvas_redraw();
}

// ---- markers ----------------------------------------------------------------

void on_add_marker_activate(GtkMenuItem *, gpointer)
{
    // The tool goes first, so closing the dialog without accepting leaves none armed.
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected() || !prefs)
        return;
    // Created on first use and then reused through marker_dialog, which the OK handler also reads.
    GtkWidget *dialog = kept_dialog(&marker_dialog, create_marker_dialog);
    GtkWidget *width = dialog_widget(dialog, "width_spinbutton", marker_missing);
    GtkWidget *distance = dialog_widget(dialog, "distance_spinbutton", marker_missing);
    set_unit_labels(dialog, marker_missing, "units1", "units2", nullptr);
    show_length(width, prefs->def_marker_thickness, marker_shown.width);
    show_length(distance, prefs->def_marker_dist, marker_shown.distance);
    show_kept_dialog(dialog);
}

void on_marker_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (!marker_dialog)
        return;
    // The dialog is hidden, not destroyed, so its fields can still be read below. After a refusal
    // it stays hidden until the command is chosen again.
    gtk_widget_hide(marker_dialog);
    double width = read_length(dialog_widget(marker_dialog, "width_spinbutton", marker_missing), marker_shown.width);
    double distance =
        read_length(dialog_widget(marker_dialog, "distance_spinbutton", marker_missing), marker_shown.distance);
    // Checked before anything is stored, so refused values reach neither prefs nor the armed
    // tool's struct.
    if (const char *refused = check_marker_values(distance, width)) {
        command_error(refused);
        return;
    }
    if (!prefs)
        return;
    // Accepted values become what the dialog shows at its next opening.
    prefs->def_marker_dist = distance;
    prefs->def_marker_thickness = width;
    // The struct's order is distance, then width, the reverse of the order in which they are read.
    marker_tool_values = {distance, width};
    static VEventHandler *tool = make_edit_line_tool();
    arm_pick_tool(tool, insert_markers_pick_cb, &marker_tool_values, "insert_marker_button");
}

// ---- single hole --------------------------------------------------------------

void on_add_holes_activate(GtkMenuItem *, gpointer)
{
    set_current_handler(nullptr, nullptr, false);
    if (!prefs)
        return;
    double diameter = 0;
    // When no length is given, the stored default and the tool values stay as they were.
    if (!ask_length(_("Hole Diameter (%s) ?"), prefs->def_hole_diameter, &diameter))
        return;
    if (const char *refused = check_hole_diameter(diameter)) {
        command_error(refused);
        return;
    }
    // The row-of-holes dialog starts from this same default, so a diameter accepted here shows up
    // there.
    prefs->def_hole_diameter = diameter;
    hole_tool_values.diameter = diameter;
    static VEventHandler *tool = new VPointerEventHandler;
    tool->cursor = GDK_PLUS;
    arm_tool(tool, add_hole_pick_cb, &hole_tool_values, nullptr);
}

// ---- rows of holes ------------------------------------------------------------

void on_displace_holes_activate(GtkMenuItem *, gpointer)
{
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected() || !prefs)
        return;
    GtkWidget *dialog = kept_dialog(&holes_dialog, create_holes_dialog);
    GtkWidget *diameter = dialog_widget(dialog, "diameter_spinbutton", holes_missing);
    GtkWidget *spacing = dialog_widget(dialog, "spacing_spinbutton", holes_missing);
    GtkWidget *distance = dialog_widget(dialog, "distance_spinbutton", holes_missing);
    // The list of label names has no count and must end with a null pointer.
    set_unit_labels(dialog, holes_missing, "units1", "units2", "units3", nullptr);
    show_length(distance, prefs->def_hole_dist, holes_shown.distance);
    show_length(spacing, prefs->def_hole_spacing, holes_shown.spacing);
    show_length(diameter, prefs->def_hole_diameter, holes_shown.diameter);
    show_kept_dialog(dialog);
}

void on_holes_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (!holes_dialog)
        return;
    gtk_widget_hide(holes_dialog);
    double diameter =
        read_length(dialog_widget(holes_dialog, "diameter_spinbutton", holes_missing), holes_shown.diameter);
    double spacing = read_length(dialog_widget(holes_dialog, "spacing_spinbutton", holes_missing), holes_shown.spacing);
    double distance =
        read_length(dialog_widget(holes_dialog, "distance_spinbutton", holes_missing), holes_shown.distance);
    // The arguments are distance, spacing, diameter, the same order as in holes_row_values. All
    // three are doubles, so the compiler would not notice a swap.
    if (const char *refused = check_holes_values(distance, spacing, diameter)) {
        command_error(refused);
        return;
    }
    if (!prefs)
        return;
    prefs->def_hole_dist = distance;
    // Spacing and distance are shared with the pattern dialog, which starts from the same two
    // preferences.
    prefs->def_hole_spacing = spacing;
    prefs->def_hole_diameter = diameter;
    holes_tool_values = {distance, spacing, diameter};
    static VEventHandler *tool = make_edit_line_tool();
    arm_pick_tool(tool, displace_holes_pick_cb, &holes_tool_values, "insert_hole_button");
}

// ---- pattern ------------------------------------------------------------------

void on_displace_pattern_activate(GtkMenuItem *, gpointer)
{
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected() || !check_clipboard_pattern() || !prefs)
        return;
    GtkWidget *dialog = kept_dialog(&pattern_dialog, create_pattern_dialog);
    GtkWidget *quantity = dialog_widget(dialog, "quantity_spinbutton", pattern_missing);
    GtkWidget *spacing = dialog_widget(dialog, "spacing_spinbutton", pattern_missing);
    GtkWidget *distance = dialog_widget(dialog, "distance_spinbutton", pattern_missing);
    // Looked up but not set, so the check button keeps the state of the previous use.
    dialog_widget(dialog, "rotation_checkbutton", pattern_missing);
    set_unit_labels(dialog, pattern_missing, "units1", "units2", nullptr);
    // Each opening starts at 0, the setting in which the spacing decides the count, whatever was
    // entered last time.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(quantity), 0);
    show_length(spacing, prefs->def_hole_spacing, pattern_shown.spacing);
    show_length(distance, prefs->def_hole_dist, pattern_shown.distance);
    show_kept_dialog(dialog);
}

void on_pattern_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (!pattern_dialog)
        return;
    gtk_widget_hide(pattern_dialog);
    GtkWidget *quantity_spin = dialog_widget(pattern_dialog, "quantity_spinbutton", pattern_missing);
    // Commits typed text before the value is read, as read_length does for the length fields.
    gtk_spin_button_update(GTK_SPIN_BUTTON(quantity_spin));
    double quantity = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(quantity_spin));
    double spacing =
        read_length(dialog_widget(pattern_dialog, "spacing_spinbutton", pattern_missing), pattern_shown.spacing);
    double distance =
        read_length(dialog_widget(pattern_dialog, "distance_spinbutton", pattern_missing), pattern_shown.distance);
    bool rotate = toggle_active(dialog_widget(pattern_dialog, "rotation_checkbutton", pattern_missing));
    if (const char *refused = check_pattern_values(quantity, spacing, distance)) {
        command_error(refused);
        return;
    }
    if (!prefs)
        return;
    // With a quantity given, the spacing plays no part in the count, so the stored default is left
    // alone.
    if (quantity == 0)
        prefs->def_hole_spacing = spacing;
    prefs->def_hole_dist = distance;
    // The flag travels as 1.0 or 0.0 because the struct's fields are doubles; the callback tests
    // it against 0.
    pattern_tool_values = {quantity, spacing, distance, rotate ? 1.0 : 0.0};
    static VEventHandler *tool = make_edit_line_tool();
    arm_pick_tool(tool, displace_pattern_pick_cb, &pattern_tool_values, "insert_hole_button");
}

// ---- notch --------------------------------------------------------------------

void on_add_notch_activate(GtkMenuItem *, gpointer)
{
    set_current_handler(nullptr, nullptr, false);
    if (!check_lines_selected() || !prefs)
        return;
    GtkWidget *dialog = kept_dialog(&notch_dialog, create_notch_dialog);
    GtkWidget *width = dialog_widget(dialog, "width_spinbutton", notch_missing);
    GtkWidget *depth = dialog_widget(dialog, "deepness_spinbutton", notch_missing);
    // Looked up but not set, so the inside choice carries over from the previous use.
    dialog_widget(dialog, "inside_checkbutton", notch_missing);
    set_unit_labels(dialog, notch_missing, "units1", "units2", nullptr);
    show_length(width, prefs->def_notch_width, notch_shown.width);
    show_length(depth, prefs->def_notch_deepness, notch_shown.depth);
    // The round-corner field may be missing: the corners are then sharp.
    if (GtkWidget *round = optional_widget(dialog, "round_spinbutton"))
        show_length(round, prefs->def_notch_roundcorners, notch_shown.radius);
    // Handled apart from the other two labels because it too may be absent from the layout.
    GtkWidget *units3 = optional_widget(dialog, "units3");
    if (units3 && GTK_IS_LABEL(units3))
        gtk_label_set_text(GTK_LABEL(units3), length_unit_label());
    show_kept_dialog(dialog);
}

void on_notch_dialog_ok_button_clicked(GtkButton *, gpointer)
{
    if (!notch_dialog)
        return;
    gtk_widget_hide(notch_dialog);
    double width = read_length(dialog_widget(notch_dialog, "width_spinbutton", notch_missing), notch_shown.width);
    double depth = read_length(dialog_widget(notch_dialog, "deepness_spinbutton", notch_missing), notch_shown.depth);
    bool inside = toggle_active(dialog_widget(notch_dialog, "inside_checkbutton", notch_missing));
    GtkWidget *round = optional_widget(notch_dialog, "round_spinbutton");
    // Without the field the radius is 0, which passes the check and keeps the corners sharp.
    double radius = round ? read_length(round, notch_shown.radius) : 0;
    if (const char *refused = check_notch_values(width, depth, radius)) {
        command_error(refused);
        return;
    }
    if (!prefs)
        return;
    prefs->def_notch_width = width;
    // Stored as the positive depth, so the field never shows a negative number for an inside
    // notch.
    prefs->def_notch_deepness = depth;
    prefs->def_notch_roundcorners = radius;
    // The sign of the depth carries the side: a depth of 4 with the inside box ticked becomes -4.
    notch_tool_values = {width, inside ? -depth : depth, radius};
    static VEventHandler *tool = make_edit_point_tool();
    arm_pick_tool(tool, insert_notch_pick_cb, &notch_tool_values, "notch_button");
}
