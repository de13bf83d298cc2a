// The file and draw toolbars, the single-key shortcuts and the view
// settings of the main window.
#include "toolbars.h"

#include <gdk/gdkkeysyms.h>

#include <cstdlib>
#include <set>

#include "callbacks.h"
#include "canvas_events.h"
#include "frame.h"
#include "frame_window.h"
#include "intl.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"

namespace {

// Every command shares this signature so one handler can serve menus, toolbar buttons and keys.
// The first argument differs by route: fill_toolbar connects the handler to a button, which then
// arrives in place of a menu item, and the key release handler passes null for both arguments.
typedef void (*command_handler)(GtkMenuItem *, gpointer);

// One entry of a toolbar table. The toggle flag picks both the kind of button and the signal that
// runs the handler. The label and tooltip are only marked with N_ here, because a static table
// cannot call gettext; fill_toolbar translates them when the button is made.
struct toolbar_item {
    const char *name;  // null: a space between groups
    bool toggle;
    const char *label;
    const char *icon;
    const char *tooltip;
    command_handler handler;
};

// Buttons appear in the order of the rows, and a row with a null name becomes a gap. A row's name
// is also the key under which the button is stored on the window, so it must be unique across both
// tables and match what other code looks up.
const toolbar_item file_toolbar_items[] = {
    {"open_button", false, N_("Open"), "open.xpm", N_("Open a model file."), on_open_activate},
    {"save_button", false, N_("Save"), "save.xpm", N_("Save a model to a file."), on_save_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"undo_button", false, N_("Undo"), "undo.xpm",
     N_("Undo changes produced by the last operation in selected part."), on_undo_menuitem_activate},
    {"redo_button", false, N_("Redo"), "redo.xpm", N_("Redo - Cancel previous undo."), on_redo_menuitem_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"copy_button", false, N_("Copy"), "copy.xpm", N_("Copy selected lines to clipboard."), on_copy_activate},
    {"cut_button", false, N_("Cut"), "cut.xpm", N_("Delete selected lines and save a copy in the clipboard."),
     on_cut_activate},
    {"paste_button", false, N_("Paste"), "paste.xpm", N_("Add the clipboard content to the current part."),
     on_paste_activate},
    {"delete_button", false, N_("Delete"), "delete.xpm", N_("Delete selection."), on_delete_sel_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"join_button", false, N_("Join"), "join.xpm",
     N_("Try to join all the selected lines whose ending points are close to each other."), on_join_lines_activate},
    {"ruler_button", true, N_("Ruler"), "ruler.xpm", N_("Get measures and calculate distances in the part."),
     on_measures_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"zoom_in_button", true, N_("Zoom +"), "zoomin.xpm", N_("Zoom image."), on_zoom_in_activate},
    {"zoom_window_button", true, N_("Zoom W"), "zoomw.xpm", N_("Zoom Window (zoom a specific region)"),
     on_zoom_window_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"scan_button", false, N_("Scan"), "scan.xpm", N_("Scan an image and vectorize parts."), on_scan_image_activate},
    {"import_dxf_button", false, N_("DXF"), "dxf.xpm", N_("Import a DXF file."), on_import_dxf_xml_file_activate},
};

// Every button here is a toggle, so its handler runs on "released". Neighbouring string pieces are
// joined by the compiler into one message, and that whole text is the translation key: changing a
// single character of a tooltip loses its translation until the catalogues follow.
const toolbar_item draw_toolbar_items[] = {
    {"draw_line_button", true, N_("Line"), "line.xpm",
     N_("Draw lines (use the right mouse button to draw freehand and the left button to draw polygons - finish by "
        "switching left/right buttons). Control erases the last point."),
     on_draw_polyline_activate},
    {"draw_curve_button", true, N_("Curve"), "curve.xpm",
     N_("Draw smooth curves (use the left mouse button to mark points and finish with the right button).  Control "
        "erases the last point."),
     on_draw_curve_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"move_line_button", true, N_("Move"), "move.xpm",
     N_("Move selected lines or just one part of a line (if there is only one line selected, start by marking a "
        "region defined by two points and then move that region - marking the same point twice selects the entire "
        "line).  Use the Control key to instantly insert new points."),
     on_move_line_activate},
    {"rotate_line_button", true, N_("Rotate"), "rotate.xpm",
     N_("Rotate selected lines or just one part of a line (if there is only one line selected, start by marking a "
        "region defined by two points and then rotate that region - marking the same point twice selects the entire "
        "line).  Use the Control key to instanlty insert new points."),
     on_rotate_line_activate},
    {"scale_line_button", true, N_("Scale"), "scale.xpm",
     N_("Scale selected lines or just one part of a line (if there is only one line selected, start by marking a "
        "region defined by two points and then scale that region - marking the same point twice selects the entire "
        "line).  Use the Control key to instanlty insert new points."),
     on_scale_line_activate},
    {"smooth_line_button", true, N_("Smooth"), "smooth.xpm",
     N_("Smooth a part of a line defined by two points. Use SHIFT to get even smoother results"),
     on_smooth_line_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"edit_points_button", true, N_("Edit Pts"), "editpoints.xpm",
     N_("Edit points (the left mouse button edits an entire line region as a curve and the right mouse button edits "
        "just one point - by using the mouse wheel you can change the size of the edited region)."),
     on_edit_point_activate},
    {"insert_point_button", true, N_("Ins Pts"), "inspoints.xpm",
     N_("Add new points to the selected line (without changing the shape), near the mouse cursor."),
     on_insert_points_activate},
    {"add_point_button", true, N_("Add Pts"), "addpoints.xpm",
     N_("Add new points to the selected line, near the mouse cursor."), on_add_points_activate},
    {"remove_point_button", true, N_("Del Pts"), "delpoints.xpm", N_("Delete points from the selected line."),
     on_remove_points_activate},
    {"mirror_button", true, N_("Mirror"), "mirror.xpm",
     N_("Define a symmetry axis to mirror lines: start by defining an axis using two points and then click on the "
        "lines you wish to reflect. In case you want to reflect many lines, you can select the lines before using "
        "the mirror tool."),
     on_mirror_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"parallel_button", true, N_("Parallel"), "parallel.xpm",
     N_("Draw parallel lines of regions defined by two points in the selected line. Picking the same point twice, "
        "selects the entire line.  Use the Control key to instanlty insert new points."),
     on_parallel_line_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"insert_marker_button", true, N_("Marker"), "marker.xpm",
     N_("Draw markers parallel to regions defined by two points in the selected line.  Use the Control key to "
        "instanlty insert new points."),
     on_add_marker_activate},
    {"insert_hole_button", true, N_("Holes"), "hole.xpm",
     N_("Displace holes around regions defined by two points in the selected line.  Use the Control key to "
        "instanlty insert new points."),
     on_displace_holes_activate},
    {"notch_button", true, N_("Notch"), "notch.xpm",
     N_("Insert notches in the selected line.  Use the Control key to instanlty insert new points."),
     on_add_notch_activate},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
    {"chanfer_button", true, N_("Chanfer"), "chanfer.xpm", N_("Chanfer corners in the selected line."),
     on_chamfer_activate},
    {"arc_button", true, N_("Arc"), "arc.xpm", N_("Round corners in the selected line using arcs."), on_arc_activate},
};

// Appends to whatever the toolbar already holds, so calling it twice for one toolbar would double
// its buttons. The window is needed for finding the icon and for registering each button by name.
void fill_toolbar(GtkWidget *window, GtkWidget *toolbar, const toolbar_item *items, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const toolbar_item &item = items[i];
        // The name must be tested before anything else, since a separator row has null for its
        // label, icon and handler too.
        if (!item.name) {
            gtk_toolbar_append_space(GTK_TOOLBAR(toolbar));
            continue;
        }
        GtkWidget *icon = create_pixmap(window, item.icon);
        GtkWidget *button = gtk_toolbar_append_element(
            GTK_TOOLBAR(toolbar), item.toggle ? GTK_TOOLBAR_CHILD_TOGGLEBUTTON : GTK_TOOLBAR_CHILD_BUTTON, nullptr,
            _(item.label), _(item.tooltip), nullptr, icon, nullptr, nullptr);
        gtk_widget_set_name(button, item.name);
        gtk_widget_show(button);
        // The window keeps its own reference to the button, dropped through g_object_unref when
        // the window is finalized or the name is set again. The pointer stored under the name
        // therefore stays valid even if the button leaves the toolbar.
        g_object_set_data_full(G_OBJECT(window), item.name, g_object_ref(button), g_object_unref);
        // In GTK 2, setting a toggle button's state from code emits "clicked" as well, which would
        // start the command whenever the program only wanted to show the button as pressed.
        // "released" does not come from such a change. Plain buttons have no state to set, so
        // "clicked" serves them.
        g_signal_connect(button, item.toggle ? "released" : "clicked", G_CALLBACK(item.handler), nullptr);
    }
}

// Never returns null: a missing widget, or no main window yet, is logged and ends the program.
// Callers may use the result unchecked, but must not ask for a widget that is merely optional.
GtkWidget *config_widget(const char *name)
{
    GtkWidget *w = main_window ? lookup_widget(main_window, name) : nullptr;
    if (!w) {
        log_printf("Cannot find interface config items !\n");
        exit(1);
    }
    return w;
}

// Same contract as config_widget; only the logged message differs, which tells the two groups of
// widgets apart in the log.
GtkWidget *ruler_widget(const char *name)
{
    GtkWidget *w = main_window ? lookup_widget(main_window, name) : nullptr;
    if (!w) {
        log_printf("Cannot file ruler and arrow widgets !\n");
        exit(1);
    }
    return w;
}

// Sets a Settings check item.  Its own handler would store the same value
// and apply the settings once more, which changes nothing, so it is held
// back while the state is set.
void set_check_item(GtkWidget *item, bool active, command_handler handler)
{
    gpointer func = reinterpret_cast<gpointer>(handler);
    // The match is on the function address alone, so the handler passed in must be the very one
    // connected to the item; with another one nothing is blocked and the command runs. Blocks are
    // counted, so each one needs the matching unblock below.
    g_signal_handlers_block_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, func, nullptr);
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), active ? TRUE : FALSE);
    g_signal_handlers_unblock_matched(item, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, func, nullptr);
}

void show_or_hide(GtkWidget *w, bool show)
{
    if (show)
        gtk_widget_show(w);
    else
        gtk_widget_hide(w);
}

// ---------------------------------------------------------------- keys

void key_open()
{
    // A null name leaves the current model untouched. The false passed to open_model below marks
    // the name as a file rather than something on the server.
    const char *name = choose_file(_("Open File:"), "*.vmd", true, "*");
    if (name)
        open_model(false, name);
}
void key_cut()
{
    // The copy has to come first, while the selected lines still exist; after the deletion there
    // would be no selection left to put on the clipboard.
    on_copy_activate(nullptr, nullptr);
    on_delete_sel_activate(nullptr, nullptr);
}
// The signs follow the world axes, not the screen's: left is -1 in x, and up is +1 in y because y
// grows upwards in the view.
void key_pan_left() { pan_view(-1, 0); }
void key_pan_right() { pan_view(1, 0); }
void key_pan_up() { pan_view(0, 1); }
void key_pan_down() { pan_view(0, -1); }

// Each row fills exactly one of the last two columns: a menu handler, or a routine without
// arguments. The release handler calls the routine whenever the handler is null, so a row with
// both null would crash. Upper and lower case are separate key values: x zooms to a window,
// Shift+x arrives as GDK_X and zooms to the extents. The keypad arrows have their own values and
// need their own rows.
const key_shortcut key_table[] = {
    {GDK_0, "on_remove_points_activate", on_remove_points_activate, nullptr},
    {GDK_1, "on_draw_polyline_activate", on_draw_polyline_activate, nullptr},
    {GDK_2, "on_draw_curve_activate", on_draw_curve_activate, nullptr},
    {GDK_3, "on_move_line_activate", on_move_line_activate, nullptr},
    {GDK_4, "on_rotate_line_activate", on_rotate_line_activate, nullptr},
    {GDK_5, "on_scale_line_activate", on_scale_line_activate, nullptr},
    {GDK_6, "on_smooth_line_activate", on_smooth_line_activate, nullptr},
    {GDK_7, "on_edit_point_activate", on_edit_point_activate, nullptr},
    {GDK_8, "on_insert_points_activate", on_insert_points_activate, nullptr},
    {GDK_9, "on_add_points_activate", on_add_points_activate, nullptr},
    {GDK_X, "on_zoom_extents_activate", on_zoom_extents_activate, nullptr},
    {GDK_Z, "on_zoom_out_activate", on_zoom_out_activate, nullptr},
    {GDK_a, "open_model", nullptr, key_open},
    {GDK_b, "on_exact_transformations_activate", on_exact_transformations_activate, nullptr},
    {GDK_c, "on_scan_image_activate", on_scan_image_activate, nullptr},
    {GDK_d, "on_undo_menuitem_activate", on_undo_menuitem_activate, nullptr},
    {GDK_e, "on_add_marker_activate", on_add_marker_activate, nullptr},
    {GDK_f, "on_redo_menuitem_activate", on_redo_menuitem_activate, nullptr},
    {GDK_g, "on_copy_activate", on_copy_activate, nullptr},
    {GDK_h, "on_cut", nullptr, key_cut},
    {GDK_i, "on_attach_multiple_lines_activate", on_attach_multiple_lines_activate, nullptr},
    {GDK_j, "on_paste_activate", on_paste_activate, nullptr},
    {GDK_k, "on_delete_sel_activate", on_delete_sel_activate, nullptr},
    {GDK_l, "on_join_lines_activate", on_join_lines_activate, nullptr},
    {GDK_m, "on_aux_to_part_activate", on_aux_to_part_activate, nullptr},
    {GDK_n, "on_displace_pattern_activate", on_displace_pattern_activate, nullptr},
    {GDK_o, "on_detach_lines_activate", on_detach_lines_activate, nullptr},
    {GDK_p, "on_measures_activate", on_measures_activate, nullptr},
    {GDK_q, "on_mirror_activate", on_mirror_activate, nullptr},
    {GDK_r, "on_add_notch_activate", on_add_notch_activate, nullptr},
    {GDK_s, "on_save_activate", on_save_activate, nullptr},
    {GDK_t, "on_chamfer_activate", on_chamfer_activate, nullptr},
    {GDK_u, "on_attach_lines_activate", on_attach_lines_activate, nullptr},
    {GDK_v, "on_import_dxf_xml_file_activate", on_import_dxf_xml_file_activate, nullptr},
    {GDK_w, "on_parallel_line_activate", on_parallel_line_activate, nullptr},
    {GDK_x, "on_zoom_window_activate", on_zoom_window_activate, nullptr},
    {GDK_y, "on_arc_activate", on_arc_activate, nullptr},
    {GDK_z, "on_zoom_in_activate", on_zoom_in_activate, nullptr},
    {GDK_Left, "pan_view(-1, 0)", nullptr, key_pan_left},
    {GDK_KP_Left, "pan_view(-1, 0)", nullptr, key_pan_left},
    {GDK_Right, "pan_view(1, 0)", nullptr, key_pan_right},
    {GDK_KP_Right, "pan_view(1, 0)", nullptr, key_pan_right},
    {GDK_Up, "pan_view(0, 1)", nullptr, key_pan_up},
    {GDK_KP_Up, "pan_view(0, 1)", nullptr, key_pan_up},
    {GDK_Down, "pan_view(0, -1)", nullptr, key_pan_down},
    {GDK_KP_Down, "pan_view(0, -1)", nullptr, key_pan_down},
};

}  // namespace

// The window must already contain both toolbars. They are checked together before either is
// filled, and a missing one ends the program. Call this once per window, since filling only
// appends.
void create_toolbars(GtkWidget *window)
{
    GtkWidget *file_toolbar = lookup_widget(window, "file_toolbar");
    GtkWidget *draw_toolbar = lookup_widget(window, "draw_toolbar");
    if (!file_toolbar || !draw_toolbar) {
        log_printf("Cannot find interface config items !\n");
        exit(1);
    }
    fill_toolbar(window, file_toolbar, file_toolbar_items, G_N_ELEMENTS(file_toolbar_items));
    fill_toolbar(window, draw_toolbar, draw_toolbar_items, G_N_ELEMENTS(draw_toolbar_items));
}

// Walks down the widget tree by calling itself for each child that is a container. A null pointer
// or a widget that is not a container is ignored, which also means that a label passed in directly
// is not changed; only labels below the container are.
void set_toolbar_label_font(GtkWidget *container)
{
    if (!container || !GTK_IS_CONTAINER(container))
        return;
    GList *children = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList *c = children; c; c = c->next) {
        GtkWidget *child = GTK_WIDGET(c->data);
        if (GTK_IS_CONTAINER(child))
            set_toolbar_label_font(child);
        if (GTK_IS_LABEL(child)) {
            GtkLabel *label = GTK_LABEL(child);
            // Without this an underscore in a label could be taken as a mnemonic mark, and without
            // the next line characters such as & or < could be read as markup.
            gtk_label_set_use_underline(label, FALSE);
            gtk_label_set_use_markup(label, FALSE);
            PangoAttrList *attributes = pango_attr_list_new();
            PangoAttribute *weight = pango_attr_weight_new(PANGO_WEIGHT_ULTRALIGHT);
            weight->start_index = 0;
            // The largest index makes the attribute cover the whole text whatever its length, so a
            // label whose text changes later keeps the font.
            weight->end_index = G_MAXUINT;
            // The list takes over the attribute, so weight must not be freed here; the same holds
            // for size below.
            pango_attr_list_insert(attributes, weight);
            // Pango measures font sizes in fractions of a point: 8 * PANGO_SCALE is 8 * 1024 =
            // 8192 units, that is 8 points.
            PangoAttribute *size = pango_attr_size_new(8 * PANGO_SCALE);
            size->start_index = 0;
            size->end_index = G_MAXUINT;
            pango_attr_list_insert(attributes, size);
            gtk_label_set_attributes(label, attributes);
            // The label holds its own reference to the list by now, so only this function's
            // reference is given up.
            pango_attr_list_unref(attributes);
        }
    }
    // gtk_container_get_children returns a newly made list: the list is freed, while the widgets
    // in it still belong to the container.
    g_list_free(children);
}

// Pushes the preferences one way, into the canvas, the check items, the toolbars and the rulers;
// it changes no preference itself. It can run again after any change of settings, but the main
// window must be complete, as all widgets are looked up first and a missing one ends the program
// before anything is altered.
void apply_view_prefs()
{
    GtkWidget *show_grid = config_widget("show_grid");
    GtkWidget *show_ruler = config_widget("show_ruler");
    GtkWidget *snap_to_grid = config_widget("snap_to_grid");
    GtkWidget *snap_to_lines = config_widget("snap_to_lines");
    GtkWidget *file_handle = config_widget("file_tools_handle");
    GtkWidget *draw_handle = config_widget("draw_tools_handle");
    GtkWidget *file_toolbar = config_widget("file_toolbar");
    GtkWidget *draw_toolbar = config_widget("draw_toolbar");
    GtkWidget *enable_file = config_widget("enable_file_toolbar");
    GtkWidget *enable_draw = config_widget("enable_draw_toolbar");

    // The order matters: the first two entries are the rulers, addressed by index further down,
    // and the rest are arrows that are only shown or hidden.
    GtkWidget *rulers_and_arrows[] = {ruler_widget("top_ruler"), ruler_widget("left_ruler"),
                                      ruler_widget("top_left_arrow"), ruler_widget("top_right_arrow"),
                                      ruler_widget("bottom_left_arrow")};
    // An exact comparison, so the preference must hold precisely 25.4 millimetres per unit to
    // count as inches. Any other value is treated as metric.
    bool inches = prefs->length_units == 25.4;

    // The canvas may not exist yet; the widgets below are still brought up to date without it.
    if (canvas_view) {
        canvas_view->draw_grid = prefs->show_grid;
        canvas_view->reshape();
        // World lengths are in millimetres: the grid is half an inch (25.4 / 2 = 12.7) or one
        // centimetre (10).
        canvas_view->grid_spacing = inches ? 12.7 : 10;
        // A step of 0 stands for no snapping, so the stored grid_snap survives while the option is
        // off.
        canvas_view->snap_step = prefs->snap_to_grid ? prefs->grid_snap : 0;
    }

    set_check_item(show_grid, prefs->show_grid, on_show_grid_activate);
    set_check_item(show_ruler, prefs->show_ruler, on_show_ruler_activate);
    set_check_item(snap_to_grid, prefs->snap_to_grid, on_snap_to_grid_activate);
    set_check_item(snap_to_lines, prefs->snap_to_lines, on_snap_to_lines_activate);
    set_check_item(enable_file, prefs->show_file_toolbar, on_enable_file_toolbar_activate);
    set_check_item(enable_draw, prefs->show_draw_toolbar, on_enable_draw_toolbar_activate);

    // The preference is cast without a check, so it must hold one of the numeric values of
    // GtkToolbarStyle.
    gtk_toolbar_set_style(GTK_TOOLBAR(file_toolbar), static_cast<GtkToolbarStyle>(prefs->toolbar_display_mode));
    gtk_toolbar_set_style(GTK_TOOLBAR(draw_toolbar), static_cast<GtkToolbarStyle>(prefs->toolbar_display_mode));

    // A handle about to be shown is asked to work out its size again, since the toolbar style set
    // above may have changed the space its buttons need.
    if (prefs->show_file_toolbar)
        gtk_widget_queue_resize(file_handle);
    show_or_hide(file_handle, prefs->show_file_toolbar);
    if (prefs->show_draw_toolbar)
        gtk_widget_queue_resize(draw_handle);
    show_or_hide(draw_handle, prefs->show_draw_toolbar);

    for (GtkWidget *w : rulers_and_arrows)
        show_or_hide(w, prefs->show_ruler);
    // Only two metrics are used, so a preference of millimetres also gives rulers marked in
    // centimetres.
    gtk_ruler_set_metric(GTK_RULER(rulers_and_arrows[0]), inches ? GTK_INCHES : GTK_CENTIMETERS);
    gtk_ruler_set_metric(GTK_RULER(rulers_and_arrows[1]), inches ? GTK_INCHES : GTK_CENTIMETERS);

    update_scrollbars();
}

// Shifts both corners of the world window by the same amount, so the zoom stays as it was. With x
// from 0 to 200, dx = -1 moves the window by 200 / 10 = 20, giving -20 to 180. Without a canvas it
// does nothing.
void pan_view(int dx, int dy)
{
    if (!canvas_view)
        return;
    point3d *w = canvas_view->world;
    // Both sizes are taken before any corner moves; working them out between the updates would
    // give the second corner a different shift and change the zoom.
    double width = w[1].x - w[0].x, height = w[1].y - w[0].y;
    w[0].x += width / 10 * dx;
    w[1].x += width / 10 * dx;
    w[0].y += height / 10 * dy;
    w[1].y += height / 10 * dy;
    canvas_view->reshape();
    update_scrollbars();
    if (canvas_widget)
        gtk_widget_queue_draw(canvas_widget);
}

// Other bits such as Shift, Caps Lock or Num Lock do not matter. GDK_MOD1_MASK is normally the Alt
// key.
bool shortcut_state_allowed(guint state)
{
    return (state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) == 0;
}

// Returns the first match in table order, so a second row with the same key value would never be
// reached. The pointer leads into the static table and must not be freed.
const key_shortcut *find_key_shortcut(guint keyval)
{
    for (const key_shortcut &k : key_table)
        if (k.keyval == keyval)
            return &k;
    return nullptr;
}

namespace {

// The keys (by hardware code) last pressed while Ctrl or Alt was held: their
// release belongs to a Ctrl or Alt shortcut even when Ctrl or Alt went up
// first, and runs no single-key command.
std::set<guint16> &chorded_keys()
{
    static std::set<guint16> keys;
    return keys;
}

// The keys pressed in the main window itself, without Ctrl or Alt.  Only
// their release runs a single-key command: a key pressed while a menu or a
// dialog had the keyboard (the letter that picked a menu item, the Return
// that closed a message) is released over the main window too, and must not
// run a command of its own.
std::set<guint16> &plain_pressed_keys()
{
    static std::set<guint16> keys;
    return keys;
}

}  // namespace

// Only sorts the key into one of the two sets; commands run on release. Each branch also removes
// the key from the other set, so a key is never in both, and auto-repeat presses change nothing.
// Hardware codes are used because the key value can change between press and release, for example
// x to X when Shift goes down in between.
gboolean on_Korvel_key_press_event(GtkWidget *widget, GdkEventKey *event, gpointer user_data)
{
    if (!event || event->type != GDK_KEY_PRESS)
        return FALSE;
    if (shortcut_state_allowed(event->state)) {
        chorded_keys().erase(event->hardware_keycode);
        plain_pressed_keys().insert(event->hardware_keycode);
    } else {
        chorded_keys().insert(event->hardware_keycode);
        plain_pressed_keys().erase(event->hardware_keycode);
    }
    return FALSE;  // the menus' accelerators still see every press
}

// Runs the command of a key that was both pressed and released in this window without Ctrl or Alt.
// For Ctrl+C with Ctrl let go first, the release of c carries no modifier, yet the press put it in
// the chorded set, so the scan command on plain c does not start.
gboolean on_Korvel_key_release_event(GtkWidget *widget, GdkEventKey *event, gpointer user_data)
{
    if (!event || event->type != GDK_KEY_RELEASE)
        return FALSE;
    // The key is removed before any test can return, so no early exit leaves it noted as held. For
    // the same reason the chorded set's erase comes first in the condition below, where
    // short-circuiting cannot skip it.
    bool pressed_here = plain_pressed_keys().erase(event->hardware_keycode) > 0;
    if (chorded_keys().erase(event->hardware_keycode) > 0 || !pressed_here || !shortcut_state_allowed(event->state))
        return FALSE;
    const key_shortcut *shortcut = find_key_shortcut(event->keyval);
    if (!shortcut)
        return FALSE;
    // Handlers get null instead of a menu item, so a handler listed in key_table must not use its
    // arguments.
    if (shortcut->handler)
        shortcut->handler(nullptr, nullptr);
    else
        shortcut->run();
    // The command was called directly, without a menu or button signal, so the status bar is
    // brought up to date here.
    refresh_status();
    // TRUE ends the handling of this release; keys without a shortcut return FALSE above and go on
    // to the focused widget.
    return TRUE;
}

// A null array gives an empty menu. The domain is named explicitly, so the texts are found in the
// program's own catalogue whatever the default domain is.
void fill_option_menu(GtkWidget *option_menu, const char *const *texts)
{
    GtkWidget *menu = gtk_menu_new();
    for (int i = 0; texts && texts[i]; ++i) {
        GtkWidget *item = gtk_menu_item_new_with_label(dgettext(KORVEL_TEXT_DOMAIN, texts[i]));
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    // The menu has to be attached before an entry is selected, because the selection refers to the
    // menu in place at that moment.
    gtk_option_menu_set_menu(GTK_OPTION_MENU(option_menu), menu);
    gtk_option_menu_set_history(GTK_OPTION_MENU(option_menu), 0);
}

// Null stands for an empty list, and is also the result for a null pointer or a widget that is not
// a GtkList. Items whose child is not a label are skipped, so an index into the result matches the
// item's position only if all items hold labels. The texts stay valid only while the labels keep
// them.
GList *list_item_texts(GtkWidget *list)
{
    GList *texts = nullptr;
    if (!list || !GTK_IS_LIST(list))
        return texts;
    for (GList *c = GTK_LIST(list)->children; c; c = c->next) {
        GtkWidget *child = gtk_bin_get_child(GTK_BIN(c->data));
        if (child && GTK_IS_LABEL(child))
            texts = g_list_append(texts, const_cast<gchar *>(gtk_label_get_text(GTK_LABEL(child))));
    }
    return texts;
}
