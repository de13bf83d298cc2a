// The main canvas: building it, drawing it, following its resizes and
// dispatching its pointer and wheel events to the current tool.
#include "canvas_events.h"

#include <GL/gl.h>
#include <gtk/gtkgl.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cam_model.h"
#include "cam_part.h"
#include "draw_part.h"
#include "frame.h"
#include "geometry.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "shell_globals.h"
#include "support.h"
#include "tools.h"

// Runs the main canvas: it builds the view, repaints it on expose, refits it on resize and feeds
// pointer and wheel events to the tool in current_handler. An event is first given a tool if none
// is armed, then its pixel position is turned into a snapped model point, and then the tool's
// motion, press or release is called; a true result queues a repaint. The globals here are shared
// by the handlers and by set_current_handler, which resets the snapping flags for each tool. A
// tool that clears current_handler is replaced at the next event by the suspended tool or the
// default one.
VGLCanvas *canvas_view = nullptr;
// create_main_canvas returns the area without storing it here, so users of this pointer test it
// for null.
GtkWidget *canvas_widget = nullptr;
VEventHandler *suspended_handler = nullptr;
char *tool_button_name = nullptr;
GdkCursor *tool_cursor = nullptr;
GtkWidget *tool_dialog = nullptr;
bool tool_snap_enabled = true;
bool attract_center_pending = false;
bool attract_intersection_pending = false;
// -DBL_MAX marks the position as absent. The dispatcher restores that value at each pointer event
// on the canvas, so the pointer takes over from the digitizer.
point3d digitizer_point(-DBL_MAX, -DBL_MAX, 0);
bool fit_view_pending = true;

namespace {

// Wheel steps are delivered at this point, and motions that repeat it are dropped.
canvas_last_event last_event;
// Made once, at the first need, and then reused, so the selection tool is the same object each
// time it is installed.
VSelectEventHandler *default_tool = nullptr;

bool digitizer_present()
{
    return digitizer_point.x > -DBL_MAX && digitizer_point.y > -DBL_MAX;
}

void queue_redraw(GtkWidget *widget)
{
    if (widget)
        gtk_widget_queue_draw(widget);
}

// Shows a cursor of that type on the canvas window (when there is one).
void show_cursor(int type)
{
    // The old cursor is released before the window test, so tool_cursor is null rather than stale
    // when there is no window to set a new one on.
    if (tool_cursor) {
        gdk_cursor_unref(tool_cursor);
        tool_cursor = nullptr;
    }
    if (!canvas_widget || !canvas_widget->window)
        return;
    tool_cursor = gdk_cursor_new_for_display(gtk_widget_get_display(canvas_widget), GdkCursorType(type));
    gdk_window_set_cursor(canvas_widget->window, tool_cursor);
}

void refresh_model_status()
{
    if (!current_model || !current_part)
        return;
    const char *reference = current_model->model ? current_model->model->reference : nullptr;
    int parts = current_model->cam_parts.count;
    const char *name = current_part->part ? current_part->part->name : nullptr;
    // A size of -1 tells that the part has no base_spart to take one from.
    double size = current_part->base_spart ? current_part->base_spart->size : -1;
    show_model_status(reference, parts, name ? name : "", size);
}

// The GL points of the line that snapping last used, when it still belongs
// to the current part.
void draw_snapped_line()
{
    VCAMPart *part = current_part;
    VPolyline *line = part->snap_line;
    if (!line)
        return;
    // snap_line is a plain pointer left from an earlier snap, and the line may have been taken out
    // of the part since. Membership is tested by pointer before any field of the line is read, and
    // an unknown pointer is forgotten.
    bool known = part->aux_lines.findNode(line) ||
                 (part->base_spart && part->base_spart->lines.findNode(line));
    if (!known) {
        part->snap_line = nullptr;
        return;
    }
    glColor4d(1, 1, 1, 0.4);
    glBegin(GL_POINTS);
    for (int i = 0; i < line->npts; ++i)
        glVertex2d(line->points[i].x, line->points[i].y);
    glEnd();
}

}  // namespace

int canvas_modifiers(guint state)
{
    // The numbering is 0 for none, 1 for shift, 2 for control and 3 for both. Other modifier bits
    // in the state are ignored.
    bool shift = state & GDK_SHIFT_MASK, ctrl = state & GDK_CONTROL_MASK;
    if (shift && ctrl)
        return 3;
    if (shift)
        return 1;
    if (ctrl)
        return 2;
    return 0;
}

int canvas_button(guint gdk_button)
{
    // GDK counts the middle button as 2 and the right one as 3; the tools expect them the other
    // way round. Other numbers pass through.
    if (gdk_button == 2)
        return 3;
    if (gdk_button == 3)
        return 2;
    return static_cast<int>(gdk_button);
}

int canvas_motion_button(guint state)
{
    // Uses the same numbering as canvas_button. When several buttons are held, the first test that
    // matches wins: left and right together give 1.
    if (state & GDK_BUTTON1_MASK)
        return 1;
    if (state & GDK_BUTTON2_MASK)
        return 3;
    if (state & GDK_BUTTON3_MASK)
        return 2;
    if (state & GDK_BUTTON4_MASK)
        return 4;
    if (state & GDK_BUTTON5_MASK)
        return 5;
    return 0;
}

const canvas_last_event &canvas_last_event_seen()
{
    return last_event;
}

VEventHandler *canvas_default_tool()
{
    return default_tool;
}

// ---------------------------------------------------------------- building

GtkWidget *create_main_canvas()
{
    // A missing main window takes the same path as a missing table, so the window must exist
    // before this is called.
    GtkWidget *table = main_window ? lookup_widget(main_window, "main_table") : nullptr;
    if (!table) {
        log_printf("Cannot find main table !\n");
        exit(1);
    }
    canvas_view = new VGLCanvas("main_dwarea");
    GtkWidget *area = canvas_view->drawing_area;
    if (!area)
        return nullptr;
    // The canvas takes the keyboard (give_canvas_the_keyboard).
    GTK_WIDGET_SET_FLAGS(area, GTK_CAN_FOCUS);
    g_signal_connect(area, "expose_event", G_CALLBACK(on_main_dwarea_expose_event), canvas_view);
    // The four signals share one dispatcher, which tells them apart by event->type.
    for (const char *signal : {"button_press_event", "button_release_event", "motion_notify_event", "scroll_event"})
        g_signal_connect(area, signal, G_CALLBACK(on_main_dwarea_button_press_event), canvas_view);
    // Connected after, so that the area's default handling of the resize has already run.
    g_signal_connect_after(area, "configure_event", G_CALLBACK(on_main_dwarea_configure_event), canvas_view);
    gtk_table_attach(GTK_TABLE(table), area, 1, 2, 1, 2, GtkAttachOptions(GTK_EXPAND | GTK_FILL),
                     GtkAttachOptions(GTK_EXPAND | GTK_FILL), 0, 0);
    return area;
}

void give_canvas_the_keyboard()
{
    GtkWidget *area = canvas_view ? canvas_view->drawing_area : nullptr;
    if (!area || !GTK_WIDGET_CAN_FOCUS(area))
        return;
    GtkWidget *top = gtk_widget_get_toplevel(area);
    // Focus is grabbed only if the area lacks it, which avoids needless focus changes at every
    // press.
    if (!GTK_IS_WINDOW(top) || gtk_window_get_focus(GTK_WINDOW(top)) != area)
        gtk_widget_grab_focus(area);
}

// ---------------------------------------------------------------- drawing and resizing

gboolean on_main_dwarea_expose_event(GtkWidget *widget, GdkEventExpose *event, gpointer user_data)
{
    // count is the number of expose events still to come. The whole scene is painted each time, so
    // waiting for the last one saves repeated frames.
    if (event && event->count > 0)
        return TRUE;
    VGLCanvas *view = canvas_view;
    // The old window is kept in previous, then the part bounds become the window and reshape
    // widens them to the viewport's shape. Without a part the bounds are 0..200 both ways; in a
    // 400 x 200 viewport this shows x from -100 to 300. The scroll bars are updated last because
    // they follow the final window.
    if (fit_view_pending && view) {
        if (!current_part) {
            view->part_bounds[0] = point3d(0, 0, 0);
            view->part_bounds[1] = point3d(200, 200, 0);
            view->reshape();
        }
        view->previous[0] = view->world[0];
        view->previous[1] = view->world[1];
        view->world[0] = view->part_bounds[0];
        view->world[1] = view->part_bounds[1];
        view->reshape();
        fit_view_pending = false;
        update_scrollbars();
    }
    if (!view || widget != view->drawing_area)
        return FALSE;
    view->beginFrame();
    if (current_part) {
        // Without a depth test the order decides what is on top: part, snapped points, tool
        // overlay, digitizer cross.
        draw_current_part();
        if (prefs->snap_to_lines && tool_snap_enabled)
            draw_snapped_line();
    }
    if (current_handler)
        current_handler->drawOverlay();
    if (digitizer_present()) {
        // The arms are 5 model units long, so the cross grows and shrinks with the zoom.
        double x = digitizer_point.x, y = digitizer_point.y;
        glColor4d(0.4, 0.9, 0.4, 0.5);
        glLineWidth(1);
        glBegin(GL_LINES);
        glVertex2d(x - 5, y);
        glVertex2d(x + 5, y);
        glVertex2d(x, y - 5);
        glVertex2d(x, y + 5);
        glEnd();
    }
    view->endFrame();
    return TRUE;
}

gboolean on_main_dwarea_configure_event(GtkWidget *widget, GdkEventConfigure *event, gpointer user_data)
{
    VGLCanvas *view = canvas_view;
    if (!view || !widget || widget != view->drawing_area)
        return FALSE;
    view->viewport[0] = point3d(0, 0, 0);
    view->viewport[1] = point3d(widget->allocation.width, widget->allocation.height, 0);
    view->reshape();
    // A real event refits the view at once and leaves the repaint to a second pass 10 ms later.
    // That pass comes with a null event, queues the repaint and starts no further timer, so the
    // chain ends there.
    if (event)
        g_timeout_add(10, canvas_settle_timeout, reinterpret_cast<gpointer>(on_main_dwarea_configure_event));
    else
        gtk_widget_queue_draw(widget);
    return FALSE;
}

gboolean canvas_settle_timeout(gpointer data)
{
    GtkWidget *widget = canvas_view ? canvas_view->drawing_area : nullptr;
    if (!widget)
        return FALSE;
    if (gtk_widget_get_realized(widget)) {
        // Outstanding window system and GL work is finished before the handler computes the view
        // again.
        if (GdkGLDrawable *drawable = gtk_widget_get_gl_drawable(widget)) {
            gdk_gl_drawable_wait_gdk(drawable);
            gdk_gl_drawable_wait_gl(drawable);
        }
    }
    auto handler = reinterpret_cast<gboolean (*)(GtkWidget *, GdkEventConfigure *, gpointer)>(data);
    if (handler)
        handler(widget, nullptr, canvas_view);
    // FALSE removes the timeout, so it fires once per request.
    return FALSE;
}

// ---------------------------------------------------------------- dispatching

gboolean on_main_dwarea_button_press_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    if (!event)
        return FALSE;

    // No tool armed: resume the suspended one, or install the default tool.
    if (!current_handler) {
        if (suspended_handler) {
            // The suspended tool is put back directly instead of through set_current_handler,
            // which would reset it and drop tool_button_name. It goes on from the state it was in.
            current_handler = suspended_handler;
            press_tool_button(tool_button_name);
            show_cursor(current_handler->cursor);
            suspended_handler = nullptr;
            queue_redraw(canvas_widget);
        } else {
            if (!default_tool)
                default_tool = new VSelectEventHandler;
            set_current_handler(default_tool, nullptr, false);
            // Has to follow set_current_handler, which switches line snapping on for every tool it
            // arms.
            tool_snap_enabled = false;
            attract_center_pending = false;
            attract_intersection_pending = false;
        }
        refresh_model_status();
    }

    GtkWidget *area = canvas_view ? canvas_view->drawing_area : nullptr;
    if (widget != area)
        return FALSE;

    bool scroll = event->type == GDK_SCROLL;
    if (scroll && event->scroll.direction != GDK_SCROLL_UP && event->scroll.direction != GDK_SCROLL_DOWN)
        return TRUE;  // a sideways scroll is not a wheel step of the tools

    // A wheel event keeps this point, the last one seen from the pointer, and its own position is
    // not used.
    point3d p = last_event.point;
    guint state = 0;
    if (!scroll) {
        double x = 0, y = 0;
        if (event->type == GDK_MOTION_NOTIFY) {
            x = event->motion.x;
            y = event->motion.y;
            state = event->motion.state;
        } else {
            x = event->button.x;
            y = event->button.y;
            state = event->button.state;
        }
        p = canvas_view ? canvas_view->toWorld(x, y) : point3d(x, y, 0);
        // At most one kind of attraction applies, in the order centre, intersection, lines. While
        // a centre is pending and no line is picked, the point stays as toWorld gave it. For a
        // line with a box of 10..30 by 0..40 the centre is (20, 20). pickLine also adds that line
        // to the part's selection.
        if (attract_center_pending && current_part) {
            if (VPolyline *line = current_part->pickLine(p, prefs->pick_dist)) {
                point3d lo, hi;
                bounding_box(line->npts, line->points, lo, hi);
                p = point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
            }
        } else if (attract_intersection_pending && current_part) {
            point3d crossing;
            // Without a crossing the distance is DBL_MAX, so the point is kept.
            if (snap_to_intersection(p, crossing) < 10)
                p = crossing;
        } else if (prefs->snap_to_lines && current_part && tool_snap_enabled) {
            p = snap_to_lines(p, prefs->line_snap, current_handler->snapToSelectedLines());
        }
        digitizer_point = point3d(-DBL_MAX, -DBL_MAX, 0);
    } else {
        state = event->scroll.state;
    }

    int modifiers = canvas_modifiers(state);
    int button = 0;
    bool redraw = false;
    switch (event->type) {
    case GDK_MOTION_NOTIFY: {
        button = canvas_motion_button(state);
        point3d d = p - last_event.point;
        // Compared after snapping, so small moves that end on the same point do not reach the
        // tool: at a grid step of 5, x = 12.6 and x = 13.1 both give 15. A change of button or
        // modifiers alone still goes through.
        bool same = button == last_event.button && modifiers == last_event.modifiers &&
                    std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) < 1e-6;
        if (!same)
            redraw = current_handler->motion(button, modifiers, p);
        break;
    }
    case GDK_BUTTON_PRESS:
        give_canvas_the_keyboard();
        button = canvas_button(event->button.button);
        redraw = current_handler->press(button, modifiers, p);
        break;
    // GDK sends an ordinary press before each of these, and the tool has already received that
    // one; here the button is just recorded.
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
        button = canvas_button(event->button.button);
        break;
    case GDK_BUTTON_RELEASE:
        button = canvas_button(event->button.button);
        redraw = current_handler->release(button, modifiers, p);
        // The release itself still uses the attracted point; the one-shot modes end after it.
        attract_center_pending = false;
        attract_intersection_pending = false;
        break;
    case GDK_SCROLL: {
        // On the wheel, shift wins over control, so both together give 1 and not the 3 of
        // canvas_modifiers.
        modifiers = (state & GDK_SHIFT_MASK) ? 1 : (state & GDK_CONTROL_MASK) ? 2 : 0;
        button = event->scroll.direction == GDK_SCROLL_UP ? 4 : 5;
        redraw = current_handler->press(button, modifiers, last_event.point);
        // The press may have disarmed the tool, hence the new null test. release is written before
        // redraw so that it is called even when the press already asked for a repaint.
        if (current_handler)
            redraw = current_handler->release(button, modifiers, last_event.point) || redraw;
        break;
    }
    default:
        break;
    }

    if (redraw || digitizer_present())
        queue_redraw(widget);
    // The tool has ended itself, so no toolbar button should stay pressed.
    if (!current_handler)
        press_tool_button(nullptr);
    update_rulers(scroll ? last_event.point : p);
    // Wheel steps leave last_event untouched, so the next motion is compared with the last pointer
    // event.
    if (scroll)
        return TRUE;
    last_event.button = button;
    last_event.modifiers = modifiers;
    last_event.point = p;
    return TRUE;
}

// ---------------------------------------------------------------- arming tools

void set_current_handler(VEventHandler *tool, const char *button_name, bool temporary)
{
    // Arming the temporary tool that is already current must not suspend it, or it would later
    // resume itself in place of the tool it interrupted. tool_button_name is kept so that the
    // right toggle can be pressed on resuming.
    if (temporary) {
        if (tool != current_handler)
            suspended_handler = current_handler;
    } else {
        suspended_handler = nullptr;
        g_free(tool_button_name);
        tool_button_name = button_name ? g_strdup(button_name) : nullptr;
        anchor_visible = false;
    }
    press_tool_button(button_name);
    current_handler = tool;
    // These defaults are set before reset, so changes a tool makes to them there stand. A caller
    // that wants other values sets them after this call.
    tool_snap_enabled = true;
    attract_center_pending = false;
    attract_intersection_pending = false;
    int cursor = GDK_TOP_LEFT_ARROW;
    if (tool) {
        tool->reset(0);
        cursor = tool->cursor;
    }
    show_cursor(cursor);
    // The dialog is hidden, not destroyed, and then forgotten. A dialog for the new tool has to be
    // registered after this call.
    if (tool_dialog) {
        if (gtk_widget_get_visible(tool_dialog))
            gtk_widget_hide(tool_dialog);
        tool_dialog = nullptr;
    }
}

void press_tool_button(const char *name)
{
    // Before the main window exists there are no toolbars to show it on.
    if (!main_window)
        return;
    GtkWidget *file_toolbar = lookup_widget(main_window, "file_toolbar");
    GtkWidget *draw_toolbar = lookup_widget(main_window, "draw_toolbar");
    if (!file_toolbar || !draw_toolbar) {
        log_printf("Cannot find file & draw toolbars !");
        exit(1);
    }
    const char *wanted = name ? name : "";
    for (GtkWidget *toolbar : {file_toolbar, draw_toolbar}) {
        GList *children = gtk_container_get_children(GTK_CONTAINER(toolbar));
        for (GList *l = children; l; l = l->next) {
            GtkWidget *child = GTK_WIDGET(l->data);
            if (!GTK_IS_TOGGLE_BUTTON(child))
                continue;
            // Set the state without emitting "released": the toolbars' commands
            // run on "released" and must not run again.
            GtkToggleButton *toggle = GTK_TOGGLE_BUTTON(child);
            gboolean active = strcmp(gtk_widget_get_name(child), wanted) == 0;
            if (gtk_toggle_button_get_active(toggle) != active)
                gtk_toggle_button_set_active(toggle, active);
        }
        // The list is a fresh copy owned by the caller; freeing it leaves the widgets alone.
        g_list_free(children);
    }
}
