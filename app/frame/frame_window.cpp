// The main window's frame: rulers, scrollbars, part buttons, the undo
// labels and closing.
#include "frame_window.h"

#include <cmath>
#include <cstdlib>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "canvas_events.h"
#include "current_part_ops.h"
#include "frame.h"
#include "intl.h"
#include "cut_list.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "prompts.h"
#include "shell.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"
#include "undo.h"

// Keeps the widgets around the canvas in step with the view, the current part and the undo list.
// select_part makes a part current, fits the view to it, moves the pressed toolbar button and
// restarts the history. update_scrollbars turns the world window into adjustment values, then goes
// on to the rulers and a redraw; a scrollbar moved by the user takes the reverse path, from the
// adjustment into the world window. Part buttons carry a plain pointer to their part, and
// pressed_part_button has to be null or a button still in the toolbar.
GtkWidget *pressed_part_button = nullptr;

namespace {

// Rulers take points: 72 per inch.
const double points_per_mm = 72.0 / 25.4;
const int preview_size = 64;

// Filled by find_rulers and find_scrollbars on first use and kept from then on. They hold no
// reference, so they rely on the main window staying alive.
GtkWidget *top_ruler = nullptr;
GtkWidget *left_ruler = nullptr;
GtkAdjustment *horizontal_adjustment = nullptr;
GtkAdjustment *vertical_adjustment = nullptr;

// False means only that the main window does not exist yet, and the caller skips its work. A
// window without the rulers ends the program.
bool find_rulers()
{
    if (top_ruler && left_ruler)
        return true;
    if (!main_window)
        return false;
    top_ruler = lookup_widget(main_window, "top_ruler");
    left_ruler = lookup_widget(main_window, "left_ruler");
    if (!top_ruler || !left_ruler) {
        log_printf("Cannot find ruler widgets !\n");
        exit(1);
    }
    return true;
}

// Besides the lookup, this connects the pan handler. The cached pointers make that happen once; a
// second connection would run the handler twice for each scroll.
bool find_scrollbars()
{
    if (horizontal_adjustment && vertical_adjustment)
        return true;
    if (!main_window)
        return false;
    GtkWidget *bottom = lookup_widget(main_window, "bottom_scrollbar");
    GtkWidget *right = lookup_widget(main_window, "right_scrollbar");
    if (!bottom || !right) {
        log_printf("Cannot find main scrollbar widgets !\n");
        exit(1);
    }
    horizontal_adjustment = gtk_range_get_adjustment(GTK_RANGE(bottom));
    vertical_adjustment = gtk_range_get_adjustment(GTK_RANGE(right));
    // One handler serves both scrollbars; the data pointer tells it the direction, 0 for
    // horizontal and 1 for vertical.
    g_signal_connect(horizontal_adjustment, "value_changed", G_CALLBACK(on_bottom_scrollbar_value_changed),
                     GINT_TO_POINTER(0));
    g_signal_connect(vertical_adjustment, "value_changed", G_CALLBACK(on_bottom_scrollbar_value_changed),
                     GINT_TO_POINTER(1));
    return true;
}

// Writes the fields directly, which emits no signal. The caller has to emit changed and
// value_changed itself, once both adjustments are filled.
void set_adjustment(GtkAdjustment *adjustment, const scrollbar_setting &s)
{
    adjustment->lower = s.lower;
    adjustment->upper = s.upper;
    adjustment->value = s.value;
    adjustment->step_increment = 1;
    adjustment->page_increment = 10;
    adjustment->page_size = s.page_size;
}

// Never returns null: without a window or toolbar it ends the program, so callers that may run
// early test main_window first.
GtkWidget *parts_toolbar()
{
    GtkWidget *toolbar = main_window ? lookup_widget(main_window, "parts_toolbar") : nullptr;
    if (!toolbar) {
        log_printf("Cannot find parts toolbar !\n");
        exit(1);
    }
    return toolbar;
}

// The first GtkPixmap inside the widget, at any depth.
GtkWidget *find_pixmap_child(GtkWidget *widget)
{
    if (GTK_IS_PIXMAP(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    // The list is ours to free, the widgets in it are not.
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget *found = nullptr;
    for (GList *c = children; c && !found; c = c->next)
        found = find_pixmap_child(GTK_WIDGET(c->data));
    g_list_free(children);
    return found;
}


}  // namespace

// The range covers both the view and the part, so the slider stays inside it even when the view
// lies beyond the part. World x 10 to 110 with bounds 0 to 300 gives lower 0, upper 300, value 10
// and page size 100.
scrollbar_setting horizontal_scrollbar_setting(const point3d world[2], const point3d bounds[2])
{
    scrollbar_setting s;
    s.lower = std::min(world[0].x, bounds[0].x);
    s.upper = std::max(world[1].x, bounds[1].x);
    s.value = world[0].x;
    s.page_size = std::fabs(world[1].x - world[0].x);
    return s;
}

// World y grows upwards but a scrollbar's value grows downwards, hence the change of sign and the
// swap of the corners. World y 0 to 100 with bounds -50 to 300 gives lower -300, upper 50, value
// -100 and page size 100.
scrollbar_setting vertical_scrollbar_setting(const point3d world[2], const point3d bounds[2])
{
    scrollbar_setting s;
    s.lower = -std::max(world[1].y, bounds[1].y);
    s.upper = -std::min(world[0].y, bounds[0].y);
    s.value = -world[1].y;
    s.page_size = std::fabs(world[1].y - world[0].y);
    return s;
}

// A snapshot's label names the action that led to it, so Undo takes the label at the cursor and
// Redo the one after it. With snapshots "", "Move" and "Cut" and the cursor on "Move", Undo reads
// "Move" and Redo "Cut". An empty result means there is nothing to offer.
void undo_redo_labels(const col_list &list, std::string &undo_label, std::string &redo_label)
{
    undo_label.clear();
    redo_label.clear();
    if (list.count == 0 || !list.cursor)
        return;
    const VUndoSnapshot *current = static_cast<const VUndoSnapshot *>(list.cursor->data);
    if (current && current->label)
        undo_label = current->label;
    if (list.cursor != list.last()) {
        const VUndoSnapshot *next = static_cast<const VUndoSnapshot *>(list.cursor->next->data);
        if (next && next->label)
            redo_label = next->label;
    }
}

// Maps x to (x - left) * k and y to (top - y) * k. A box of 0 to 60 by 0 to 160 grows to 100 by
// 200; left moves from -20 to -70 to centre it, top stays 180, and for 64 pixels k is 0.32. The
// grown box then fills columns 16 to 48 and rows 0 to 64.
matrix4 part_preview_transform(point3d min, point3d max, double size)
{
    min.x -= 20;
    min.y -= 20;
    max.x += 20;
    max.y += 20;
    // After the margin even a single point is 40 wide, so this catches boxes whose low corner lies
    // well above the high one.
    if (!(max.x > min.x))
        max.x = min.x + 100;
    if (!(max.y > min.y))
        max.y = min.y + 100;
    double w = max.x - min.x, h = max.y - min.y;
    double e = std::max(w, h);
    double left = min.x, top = max.y;
    if (w < h)
        left -= (h - w) / 2;
    else
        top += (w - h) / 2;
    double k = size / e;
    matrix4 m = matrix4::identity();
    m[0] = k;
    m[5] = -k;
    m[12] = -left * k;
    m[13] = top * k;
    return m;
}

void update_rulers(const point3d &p)
{
    if (!canvas_view || !find_rulers())
        return;
    const point3d *w = canvas_view->world;
    gtk_ruler_set_range(GTK_RULER(top_ruler), w[0].x * points_per_mm, w[1].x * points_per_mm, p.x * points_per_mm,
                        w[1].x * points_per_mm);
    // The range runs from the high y to the low one, because the top of the ruler is the top of
    // the view.
    gtk_ruler_set_range(GTK_RULER(left_ruler), w[1].y * points_per_mm, w[0].y * points_per_mm, p.y * points_per_mm,
                        w[0].y * points_per_mm);
}

void update_scrollbars()
{
    if (!canvas_view || !find_scrollbars()) {
        queue_canvas_redraw();
        return;
    }
    set_adjustment(horizontal_adjustment,
                   horizontal_scrollbar_setting(canvas_view->world, canvas_view->part_bounds));
    set_adjustment(vertical_adjustment, vertical_scrollbar_setting(canvas_view->world, canvas_view->part_bounds));
    // The values equal the view already, so the pan handler finds nothing
    // to move.
    gtk_adjustment_changed(horizontal_adjustment);
    gtk_adjustment_changed(vertical_adjustment);
    gtk_adjustment_value_changed(horizontal_adjustment);
    gtk_adjustment_value_changed(vertical_adjustment);
    update_rulers(point3d(canvas_view->world[0].x, canvas_view->world[0].y, 0));
    queue_canvas_redraw();
}

// Takes the distance between the adjustment and the view's edge and shifts both corners by it, so
// the size of the window is kept. Vertically the value is minus the top edge: with world y 0 to
// 100 and a value of -120, d is 20 and the window becomes 20 to 120.
void on_bottom_scrollbar_value_changed(GtkAdjustment *adjustment, gpointer direction)
{
    if (!canvas_view || !adjustment)
        return;
    double v = gtk_adjustment_get_value(adjustment);
    point3d *w = canvas_view->world;
    double d;
    if (GPOINTER_TO_INT(direction) == 0)
        d = v - w[0].x;
    else
        d = -v - w[1].y;
    // Stops the echo of update_scrollbars, which emits value_changed for values taken from the
    // view itself.
    if (!(std::fabs(d) > 0.001))
        return;
    if (GPOINTER_TO_INT(direction) == 0) {
        w[0].x += d;
        w[1].x += d;
    } else {
        w[0].y += d;
        w[1].y += d;
    }
    canvas_view->reshape();
    update_rulers(point3d(w[0].x, w[0].y, 0));
    queue_canvas_redraw();
}

// Selecting the current part again still refits the view, empties the selection and drops the
// tool, but leaves its undo history and pressed button alone. With null the view and scrollbars
// stay as they are.
void select_part(VCAMPart *part)
{
    // Compared before current_part is overwritten; afterwards the two would be equal.
    bool changed = part != current_part;
    current_part = part;
    if (part) {
        visibility_mask = 0x3FFF;
        apply_visibility_mask(visibility_mask);
        part->selection.clear();
        if (canvas_view) {
            part->viewBounds(canvas_view->part_bounds[0], canvas_view->part_bounds[1], true);
            canvas_view->reshape();
            // The second pass copies the window fitted by the first into previous, which otherwise
            // would still hold the view from before the selection.
            for (int i = 0; i < 2; ++i) {
                canvas_view->previous[0] = canvas_view->world[0];
                canvas_view->previous[1] = canvas_view->world[1];
                canvas_view->world[0] = canvas_view->part_bounds[0];
                canvas_view->world[1] = canvas_view->part_bounds[1];
                canvas_view->reshape();
            }
        }
        update_scrollbars();
    }
    if (changed) {
        // The old button is released before the pointer moves on. Setting a toggle from code does
        // not emit pressed, so on_part_button_pressed is not entered again.
        if (pressed_part_button)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pressed_part_button), FALSE);
        pressed_part_button = part ? find_part_button(part) : nullptr;
        if (pressed_part_button)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pressed_part_button), TRUE);
        // Emptied before the push, so the unnamed snapshot is the only entry and Undo starts out
        // insensitive.
        clear_undo_list();
        if (current_model && current_part) {
            push_undo_snapshot(current_part, "");
            update_undo_redo_widgets();
        } else {
            undo_part = nullptr;
            update_undo_redo_widgets();
        }
    }
    set_current_handler(nullptr, nullptr, false);
    if (current_model && current_part) {
        VModel *model = current_model->model;
        VPart *pattern = current_part->part;
        show_model_status(model ? model->reference : nullptr, current_model->cam_parts.count,
                          pattern && pattern->name ? pattern->name : "",
                          current_part->base_spart ? current_part->base_spart->size : -1);
    }
}

// The button stores the part without owning it, so it has to be removed before the part is
// deleted.
void add_part_button(VCAMPart *part)
{
    if (!part || !main_window)
        return;
    GtkWidget *toolbar = parts_toolbar();
    GdkWindow *window = main_window->window;
    // Before the main window is realised there is no GdkWindow to take the depth from. The system
    // visual's depth is given instead, and the colormap has to be set by hand.
    GdkPixmap *drawable = gdk_pixmap_new(window, preview_size, preview_size,
                                         window ? -1 : gdk_visual_get_system()->depth);
    if (!window)
        gdk_drawable_set_colormap(drawable, gdk_colormap_get_system());
    // Blank until the first preview is drawn.
    GdkGC *gc = gdk_gc_new(drawable);
    GdkColor white = {0, 0xFFFF, 0xFFFF, 0xFFFF};
    gdk_gc_set_rgb_fg_color(gc, &white);
    gdk_draw_rectangle(drawable, gc, TRUE, 0, 0, preview_size, preview_size);
    g_object_unref(gc);
    GtkWidget *icon = gtk_pixmap_new(drawable, nullptr);
    // The GtkPixmap holds its own reference to the drawable, so ours can go.
    g_object_unref(drawable);
    gtk_widget_show(icon);

    const char *name = part->part && part->part->name ? part->part->name : "";
    GtkWidget *button = gtk_toolbar_append_element(
        GTK_TOOLBAR(toolbar), GTK_TOOLBAR_CHILD_TOGGLEBUTTON, nullptr, name,
        _("Press here to select this part;\nright click to edit properties."), nullptr, icon, nullptr, nullptr);
    gtk_widget_set_name(button, name);
    g_signal_connect(button, "pressed", G_CALLBACK(on_part_button_pressed), part);
    g_signal_connect(button, "button_release_event", G_CALLBACK(on_part_button_button_release_event), part);
    // The key by which find_part_button and the release handler get from a button to its part.
    g_object_set_data(G_OBJECT(button), "part-ptr", part);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), FALSE);
    // Shown first: a button that is not realised cannot be drawn into.
    gtk_widget_show(button);
    draw_part_button_preview(button, part);
}

// Do not pass null: a toolbar child without "part-ptr" also yields null and would match.
GtkWidget *find_part_button(VCAMPart *part)
{
    if (!main_window)
        return nullptr;
    GtkWidget *toolbar = parts_toolbar();
    GList *children = gtk_container_get_children(GTK_CONTAINER(toolbar));
    GtkWidget *found = nullptr;
    for (GList *c = children; c && !found; c = c->next)
        if (g_object_get_data(G_OBJECT(c->data), "part-ptr") == part)
            found = GTK_WIDGET(c->data);
    g_list_free(children);
    return found;
}

void remove_part_button()
{
    remove_button_of_part(current_part);
}

void remove_button_of_part(VCAMPart *part)
{
    GtkWidget *button = part && main_window ? find_part_button(part) : nullptr;
    if (!button)
        return;
    // Cleared before the removal, since the button may be destroyed by it and select_part would
    // later untoggle a dead widget.
    if (button == pressed_part_button)
        pressed_part_button = nullptr;
    gtk_container_remove(GTK_CONTAINER(parts_toolbar()), button);
}

void clear_part_buttons()
{
    dxf_export_selection.clear();
    if (main_window) {
        GtkWidget *toolbar = parts_toolbar();
        // A separate list of the children, so removing them from the toolbar does not disturb the
        // loop.
        GList *children = gtk_container_get_children(GTK_CONTAINER(toolbar));
        for (GList *c = children; c; c = c->next)
            gtk_container_remove(GTK_CONTAINER(toolbar), GTK_WIDGET(c->data));
        g_list_free(children);
    }
    pressed_part_button = nullptr;
}

// Paints into the pixmap the button already shows, so no widget is replaced. A button not yet
// realised is skipped and keeps its present picture until a later call, such as the one made when
// it is pressed.
void draw_part_button_preview(GtkWidget *button, VCAMPart *part)
{
    if (!button || !part || !part->base_spart)
        return;
    GtkWidget *icon = find_pixmap_child(button);
    if (!icon) {
        log_printf("Part %s pixmap not found !\n", part->part && part->part->name ? part->part->name : "");
        return;
    }
    GdkPixmap *drawable = nullptr;
    // The drawable still belongs to the icon and is not released here.
    gtk_pixmap_get(GTK_PIXMAP(icon), &drawable, nullptr);
    if (!drawable || !gtk_widget_get_realized(button))
        return;

    point3d min, max;
    part->base_spart->bounds(min, max);
    matrix4 m = part_preview_transform(min, max, preview_size);

    GtkStyle *style = gtk_widget_get_style(button);
    gdk_draw_rectangle(drawable, style->bg_gc[GTK_STATE_NORMAL], TRUE, 0, 0, preview_size, preview_size);
    col_list lines(part->base_spart->lines);
    // Order matters because later lines paint over earlier ones; the aux lines follow and so end
    // up on top.
    sort_lines_by_area(lines);
    col_node *node = lines.first;
    for (int i = 0; i < lines.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->drawGdk(drawable, m);
    node = part->aux_lines.first;
    for (int i = 0; i < part->aux_lines.count; ++i, node = node->next)
        static_cast<VPolyline *>(node->data)->drawGdk(drawable, m);
    gtk_widget_queue_draw(button);
}

// A press on the current part zooms to its extents instead of selecting it anew. In both cases the
// preview is redrawn, which picks up edits made since the last drawing.
void on_part_button_pressed(GtkButton *button, gpointer data)
{
    VCAMPart *part = static_cast<VCAMPart *>(data);
    if (part == current_part) {
        if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button)))
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
        on_zoom_extents_activate(nullptr, nullptr);
    } else {
        select_part(part);
    }
    draw_part_button_preview(GTK_WIDGET(button), part);
}

gboolean on_part_button_button_release_event(GtkWidget *button, GdkEventButton *event, gpointer data)
{
    // GTK emits pressed for the first mouse button only, so the other buttons have to select the
    // part here before its properties open.
    if (event && (event->button == 2 || event->button == 3)) {
        VCAMPart *part = static_cast<VCAMPart *>(g_object_get_data(G_OBJECT(button), "part-ptr"));
        if (part) {
            select_part(part);
            on_part_properites_activate(nullptr, nullptr);
        }
    }
    // TRUE keeps the button's own release handling from running. That would emit clicked and flip
    // the toggle, undoing the state set on the press.
    return TRUE;
}

// The widgets are looked up once, on the first call with a main window; if one is missing the
// program ends. Only the menu items show the action's name, while the toolbar buttons just follow
// in sensitivity.
void update_undo_redo_widgets()
{
    static GtkWidget *undo_item = nullptr, *redo_item = nullptr, *undo_button = nullptr, *redo_button = nullptr;
    static GtkWidget *undo_label = nullptr, *redo_label = nullptr;
    if (!main_window)
        return;
    if (!undo_item) {
        undo_item = lookup_widget(main_window, "undo_menuitem");
        redo_item = lookup_widget(main_window, "redo_menuitem");
        undo_button = lookup_widget(main_window, "undo_button");
        redo_button = lookup_widget(main_window, "redo_button");
        undo_label = undo_item ? gtk_bin_get_child(GTK_BIN(undo_item)) : nullptr;
        redo_label = redo_item ? gtk_bin_get_child(GTK_BIN(redo_item)) : nullptr;
        // GTK_IS_LABEL is false for null as well, so a menu item without a child is caught too.
        if (!undo_item || !redo_item || !undo_button || !redo_button || !GTK_IS_LABEL(undo_label) ||
            !GTK_IS_LABEL(redo_label)) {
            log_printf("Cannot find UNDO/REDO Widgets !\n");
            exit(1);
        }
    }
    std::string undo_text, redo_text;
    undo_redo_labels(undo_list, undo_text, redo_text);

    gchar *text = g_strdup_printf(_("Undo %s"), undo_text.c_str());
    gtk_label_set_text(GTK_LABEL(undo_label), text);
    g_free(text);
    gtk_widget_set_sensitive(undo_item, !undo_text.empty());
    gtk_widget_set_sensitive(undo_button, !undo_text.empty());

    text = g_strdup_printf(_("Redo %s"), redo_text.c_str());
    gtk_label_set_text(GTK_LABEL(redo_label), text);
    g_free(text);
    gtk_widget_set_sensitive(redo_item, !redo_text.empty());
    gtk_widget_set_sensitive(redo_button, !redo_text.empty());
}

gboolean on_Korvel_delete_event(GtkWidget *widget, GdkEvent *event, gpointer user_data)
{
    if (ask_save_changes())
        gtk_main_quit();
    // TRUE stops GTK from destroying the window. After a cancelled prompt or a save that left the
    // model modified it stays open; otherwise the main loop has been told to end.
    return TRUE;
}

void on_exit_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    if (ask_save_changes())
        gtk_main_quit();
}

// Only marks the canvas as needing a redraw; the painting happens later in the main loop, so
// several calls within one handler cost little.
void queue_canvas_redraw()
{
    if (canvas_widget)
        gtk_widget_queue_draw(canvas_widget);
}
