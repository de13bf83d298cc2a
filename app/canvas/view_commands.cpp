// The View menu (zooms and the view flags), the view settings of the
// Settings menu, the Help menu, and the commands that arm the zoom, drawing
// and orientation tools.
#include "view_commands.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "callbacks.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "draw_part.h"
#include "frame.h"
#include "interface.h"
#include "intl.h"
#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "support.h"
#include "tools_draw.h"
#include "tools_measure.h"

namespace {


// Call this after world has been changed, so that the view and then the scrollbars follow the new
// window.
void view_changed()
{
    canvas_view->reshape();
    update_scrollbars();
}

// Must run before world is overwritten. One window is remembered, so each save replaces the one
// before.
void save_previous_window()
{
    canvas_view->previous[0] = canvas_view->world[0];
    canvas_view->previous[1] = canvas_view->world[1];
}

// The new active state of a check menu item; false for anything else.
bool check_item_active(GtkMenuItem *item)
{
    return item && GTK_IS_CHECK_MENU_ITEM(item) && gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
}

// A view flag changed (by its menu item, key or toolbar button) shows at
// once: the canvas is redrawn.
void set_view_pref(GtkMenuItem *item, bool VPrefs::*flag)
{
    // The member pointer lets one function serve every preference item. Without an item or
    // preferences the flag keeps its value; an item that is not a check item sets it to false.
    if (!item || !prefs)
        return;
    prefs->*flag = check_item_active(item);
    apply_view_prefs();
    queue_canvas_redraw();
}

// The counterpart of set_view_pref for flags that are plain globals: it needs no preferences
// object and applies none.
void set_view_flag(GtkMenuItem *item, bool &flag)
{
    if (!item)
        return;
    flag = check_item_active(item);
    queue_canvas_redraw();
}

GtkWidget *about_window = nullptr;

}  // namespace

// ---------------------------------------------------------------- tools

// The tools are made once and deliberately never destroyed: the program may
// end while one of them is current.
VZoomEventHandler &zoom_in_tool()
{
    static VZoomEventHandler *tool = new VZoomEventHandler(2.0);
    return *tool;
}

VZoomEventHandler &zoom_window_tool()
{
    static VZoomEventHandler *tool = new VZoomEventHandler(0);
    return *tool;
}

VDrawEventHandler &polyline_tool()
{
    static VDrawEventHandler *tool = new VDrawEventHandler;
    return *tool;
}

VDrawCurveEventHandler &curve_tool()
{
    static VDrawCurveEventHandler *tool = new VDrawCurveEventHandler;
    return *tool;
}

VOrientationEventHandler &stretch_direction_tool()
{
    static VOrientationEventHandler *tool = new VOrientationEventHandler(true);
    return *tool;
}

VOrientationEventHandler &grading_direction_tool()
{
    static VOrientationEventHandler *tool = new VOrientationEventHandler(false);
    return *tool;
}

// ---------------------------------------------------------------- plain functions

void zoom_out_window(const point3d world[2], const point3d bounds[2], point3d out[2])
{
    // Going a full width to each side of the centre doubles the window. For a world x range of 0
    // to 100 and bounds of 0 to 120, the centre is 50 and the result is -50 to 150. From 0 to 400
    // it would be -200 to 600, which the bounds cut to -100 to 220. Each side is limited
    // separately, so the result can be off centre and of another shape.
    point3d c = (world[0] + world[1]) / 2;
    double w = world[1].x - world[0].x, h = world[1].y - world[0].y, d = world[1].z - world[0].z;
    out[0] = point3d(std::max(c.x - w, bounds[0].x - 100), std::max(c.y - h, bounds[0].y - 100), c.z - d);
    out[1] = point3d(std::min(c.x + w, bounds[1].x + 100), std::min(c.y + h, bounds[1].y + 100), c.z + d);
}

int toolbar_mode_of(const char *widget_name)
{
    // The match is exact and case-sensitive, and a null name falls through to 2.
    if (widget_name && strcmp(widget_name, "text") == 0)
        return 1;
    if (widget_name && strcmp(widget_name, "icons") == 0)
        return 0;
    return 2;
}

std::string about_version_text(unsigned major, unsigned minor, unsigned micro)
{
    // The string from g_strdup_printf has to go back through g_free, so it is copied into the
    // result first.
    char *text = g_strdup_printf(_("Version %s on GTK+-%u.%u.%u (Linux)"), korvel_version, major, minor, micro);
    std::string result = text;
    g_free(text);
    return result;
}

// ---------------------------------------------------------------- zoom

void on_zoom_in_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // At the limit, or without a view, the current tool is disarmed instead of being left active.
    // A window of 12 by 9 has a diagonal of exactly 15 and is already refused.
    if (!canvas_view ||
        std::hypot(canvas_view->world[1].x - canvas_view->world[0].x,
                   canvas_view->world[1].y - canvas_view->world[0].y) <= zoom_in_limit) {
        set_current_handler(nullptr, nullptr, false);
        return;
    }
    // The tool object outlives each use, so its factor is set again whenever it is armed.
    zoom_in_tool().zoom_factor = 2.0;
    set_current_handler(&zoom_in_tool(), "zoom_in_button", true);
}

void on_zoom_out_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!canvas_view)
        return;
    // The new window is worked out from the current world, which is then saved for Zoom Previous
    // and only afterwards replaced.
    point3d window[2];
    zoom_out_window(canvas_view->world, canvas_view->part_bounds, window);
    save_previous_window();
    canvas_view->world[0] = window[0];
    canvas_view->world[1] = window[1];
    view_changed();
}

void on_zoom_window_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!canvas_view) {
        set_current_handler(nullptr, nullptr, false);
        return;
    }
    set_current_handler(&zoom_window_tool(), "zoom_window_button", true);
}

void on_zoom_extents_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!canvas_view)
        return;
    // With a part, the bounds are measured afresh before they become the window; without one, the
    // stored bounds are used as they are. Saving comes after this reshape, so previous receives
    // the world just as it stands before being replaced.
    if (current_part) {
        current_part->viewBounds(canvas_view->part_bounds[0], canvas_view->part_bounds[1], true);
        canvas_view->reshape();
    }
    save_previous_window();
    canvas_view->world[0] = canvas_view->part_bounds[0];
    canvas_view->world[1] = canvas_view->part_bounds[1];
    view_changed();
}

void on_zoom_previous_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!canvas_view)
        return;
    // Because the windows are exchanged, not just restored, a second Zoom Previous leads back to
    // the window left by the first.
    std::swap(canvas_view->world[0], canvas_view->previous[0]);
    std::swap(canvas_view->world[1], canvas_view->previous[1]);
    view_changed();
}

// ---------------------------------------------------------------- view flags and settings

void on_show_line_sequence_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_flag(menuitem, show_line_sequence);
}

void on_show_cam_properties_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_flag(menuitem, show_cam_properties);
}

void on_show_ruler_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::show_ruler);
}

void on_show_grid_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::show_grid);
}

void on_snap_to_grid_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::snap_to_grid);
}

void on_snap_to_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::snap_to_lines);
}

void on_enable_file_toolbar_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::show_file_toolbar);
}

void on_enable_draw_toolbar_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    set_view_pref(menuitem, &VPrefs::show_draw_toolbar);
}

void on_icons_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!prefs)
        return;
    // A radio item also reports the item it leaves: only the one that
    // became active sets the mode.
    if (menuitem && GTK_IS_CHECK_MENU_ITEM(menuitem) && !check_item_active(menuitem))
        return;
    // A call without a menu item passes a null name and so selects mode 2.
    prefs->toolbar_display_mode = toolbar_mode_of(menuitem ? gtk_widget_get_name(GTK_WIDGET(menuitem)) : nullptr);
    apply_view_prefs();
}

// ---------------------------------------------------------------- orientation

namespace {

// Shared by both direction commands. The handles of the kind chosen by tool.nesting are clamped
// before the tool becomes current, and the redraw then shows them. Without a part, whatever tool
// was active is disarmed.
void arm_orientation(VOrientationEventHandler &tool)
{
    if (!current_part) {
        set_current_handler(nullptr, nullptr, false);
        return;
    }
    clamp_direction_handles(current_part, tool.nesting);
    set_current_handler(&tool, nullptr, false);
    queue_canvas_redraw();
}

}  // namespace

void on_stretch_directions_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    arm_orientation(stretch_direction_tool());
}

void on_grading_direction_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    arm_orientation(grading_direction_tool());
}

// ---------------------------------------------------------------- drawing

namespace {

// The guard of the drawing commands, with side effects on refusal: it disarms the current tool and
// tells the user why. A caller may use current_part without a check of its own once this returns
// true.
bool drawing_allowed()
{
    if (current_part)
        return true;
    set_current_handler(nullptr, nullptr, false);
    show_message(_("Must create a new empty part before start drawing !"), 0);
    return false;
}

}  // namespace

void on_draw_polyline_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!drawing_allowed())
        return;
    // Drawing starts with nothing selected; the redraw below removes the old selection from the
    // canvas.
    current_part->selection.clear();
    set_current_handler(&polyline_tool(), "draw_line_button", false);
    queue_canvas_redraw();
}

void on_draw_curve_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (!drawing_allowed())
        return;
    current_part->selection.clear();
    const char *name = menuitem ? gtk_widget_get_name(GTK_WIDGET(menuitem)) : nullptr;
    // The widget name decides between the two kinds of curve: any name containing "closed" gives a
    // closed one, and a call without an item gives an open one. It is assigned on every activation
    // because the tool keeps its value from the last use.
    curve_tool().closed = name && strstr(name, "closed");
    set_current_handler(&curve_tool(), "draw_curve_button", false);
    queue_canvas_redraw();
}

void on_delete_last_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // The request goes to whichever tool is current, which decides itself what erasing its last
    // point means.
    if (!current_handler)
        return;
    current_handler->eraseLastPoint();
    queue_canvas_redraw();
}

// ---------------------------------------------------------------- help

void on_about_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    // The dialog is built once and shown again on later calls. The version text is set only then,
    // as the GTK version cannot change during a run; a missing label is tolerated.
    if (!about_window) {
        about_window = create_about_dialog();
        GtkWidget *label = lookup_widget(about_window, "version_label");
        if (label)
            gtk_label_set_text(GTK_LABEL(label),
                               about_version_text(gtk_major_version, gtk_minor_version, gtk_micro_version).c_str());
    }
    gtk_widget_show(about_window);
    if (main_window)
        gtk_window_set_transient_for(GTK_WINDOW(about_window), GTK_WINDOW(main_window));
    gtk_window_set_keep_above(GTK_WINDOW(about_window), TRUE);
}

void on_howto_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_message(_("Please read the tooltips: you've got everything there !"), 1);
}
