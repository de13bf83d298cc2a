// The frame on a real main window (needs a display; `make test` runs it
// under Xvfb): toolbars and view settings, the undo widgets, part buttons,
// the line buttons and status texts, the prompts answered by a scripted
// user, the refusals of the file and clipboard commands, and PostScript
// shown as PDF.
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <gdk/gdkkeysyms.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <string>

#include "callbacks.h"
#include "draw_part.h"
#include "log_capture.h"
#include "frame.h"
#include "frame_support.h"
#include "key_events.h"
#include "frame_window.h"
#include "interface.h"
#include "modal_windows.h"
#include "pdf_viewer.h"
#include "prompts.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"
#include "model_files.h"
#include "toolbars.h"
#include "gtk_display.h"

using namespace frametest;

namespace {

// A scripted user: answers each dialog that appears, in order.  Messages of
// the kept message window are recorded and closed; questions and file
// choosers get the next response of the script.
struct scripted_user {
    // Used up from the front, one entry for each question or file chooser. Once the list is empty
    // every further one gets Cancel.
    std::deque<int> responses;
    // Texts in order of appearance. They add up over a test, so tests index them by how many came
    // before or clear the list between cases.
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    int choosers = 0;
    // GLib id of the timer, kept so that the destructor can take it away.
    guint source = 0;

    // One pass over all top-level windows. It is static because GLib calls a plain function; the
    // object comes in through data.
    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<scripted_user *>(data);
        // The list itself belongs to the caller and is freed below; the windows in it do not.
        GList *windows = gtk_window_list_toplevels();
        for (GList *w = windows; w; w = w->next) {
            GtkWidget *window = GTK_WIDGET(w->data);
            // A message window hidden by an earlier pass is still a top-level window. Skipping
            // what is not visible keeps its text from being recorded twice.
            if (!gtk_widget_get_visible(window) || window == main_window)
                continue;
            // The message window is told apart by being no GtkDialog and having a child called
            // info_label.
            if (!GTK_IS_DIALOG(window) && lookup_widget(window, "info_label")) {
                GtkWidget *label = lookup_widget(window, "info_label");
                // The text is copied before the window is hidden, so a later message in the same
                // label cannot change what was recorded.
                self->messages.push_back(label ? gtk_label_get_text(GTK_LABEL(label)) : "");
                gtk_widget_hide(window);
            } else if (GTK_IS_MESSAGE_DIALOG(window) || GTK_IS_FILE_CHOOSER_DIALOG(window)) {
                if (GTK_IS_MESSAGE_DIALOG(window)) {
                    // g_object_get hands out a newly allocated copy of the property, which is why
                    // it is freed after the push.
                    gchar *text = nullptr;
                    g_object_get(window, "text", &text, nullptr);
                    self->questions.push_back(text ? text : "");
                    g_free(text);
                } else {
                    ++self->choosers;
                }
                // Cancel is the fallback, so a dialog the test did not expect is still closed and
                // shows up as a failed expectation instead of a hang.
                int response = GTK_RESPONSE_CANCEL;
                if (!self->responses.empty()) {
                    response = self->responses.front();
                    self->responses.pop_front();
                }
                // Emits the "response" signal, which ends a gtk_dialog_run waiting on this dialog
                // and becomes its return value.
                gtk_dialog_response(GTK_DIALOG(window), response);
            }
        }
        g_list_free(windows);
        // TRUE keeps the timer installed for the next window.
        return TRUE;
    }

    // The timer only fires while a main loop runs, including the nested loop of a modal dialog, so
    // code blocked in a prompt is still answered. It holds the address of this object, which
    // therefore must not be copied or moved.
    scripted_user() { source = g_timeout_add(20, tick, this); }
    // Without this the timer would go on calling tick with the address of a destroyed object.
    ~scripted_user() { g_source_remove(source); }
};

// Reads the label inside the GtkStatusbar directly, so it gives the text as shown, whichever
// function put it there.
std::string status_text()
{
    GtkWidget *bar = lookup_widget(main_window, "main_statusbar");
    GtkWidget *label = GTK_STATUSBAR(bar)->label;
    return gtk_label_get_text(GTK_LABEL(label));
}

// The main window and the canvas view are built once and shared by all tests of the suite; the
// model, its part and the part buttons are made anew for each test. A test that changes the shared
// widgets has to put them back.
class WindowFixture : public shell_fixture {
protected:
    // Answers whatever window comes up, so that no test waits forever.
    scripted_user user;

    // Runs once before the first test. Without a display it returns before building anything,
    // which leaves main_window as it was, and TearDown checks for that.
    static void SetUpTestSuite()
    {
        if (testdisplay::open_gtk() != testdisplay::display_status::ready)
            return;
        // Registered before the window and toolbars are built, so that icon files can already be
        // looked up by name then.
        add_pixmap_directory(QUENDAL_STAGE_DIR "/pixmaps");
        if (!prefs)
            prefs = new VPrefs;
        main_window = create_Korvel();
        create_toolbars(main_window);
        gtk_widget_show(main_window);
        // The view is used for its numbers only: a viewport corner of 400 by 300 gives it a size
        // without anything being drawn.
        canvas_view = new VGLCanvas();
        canvas_view->viewport[1] = point3d(400, 300, 0);
    }

    void SetUp() override
    {
        // Comes first because the steps after it work on widgets that exist only with a display.
        REQUIRE_GTK_DISPLAY();
        shell_fixture::SetUp();
        clear_part_buttons();
        add_part_button(part);
        // shell_fixture::SetUp has already set current_part to this part, and selecting the
        // current part again changes neither history nor button. Going through no part makes the
        // second call a real change that presses the button and starts the history.
        select_part(nullptr);
        select_part(part);
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp stopped early; without a window there is
        // nothing to take down.
        if (!main_window)
            return;
        // The part buttons go first, while the parts they stand for still exist; the base class
        // then deletes the model.
        clear_part_buttons();
        shell_fixture::TearDown();
    }
};

}  // namespace

// ---------------------------------------------------------------- toolbars and view

TEST_F(WindowFixture, ToolbarsHoldTheirButtons)
{
    const char *plain[] = {"open_button", "save_button", "undo_button", "redo_button", "copy_button",
                           "cut_button", "paste_button", "delete_button", "join_button", "scan_button",
                           "import_dxf_button"};
    const char *toggles[] = {"ruler_button", "zoom_in_button", "zoom_window_button", "draw_line_button",
                             "draw_curve_button", "move_line_button", "rotate_line_button", "scale_line_button",
                             "smooth_line_button", "edit_points_button", "insert_point_button", "add_point_button",
                             "remove_point_button", "mirror_button", "parallel_button", "insert_marker_button",
                             "insert_hole_button", "notch_button", "chanfer_button", "arc_button"};
    for (const char *name : plain) {
        GtkWidget *w = lookup_widget(main_window, name);
        ASSERT_NE(w, nullptr) << name;
        // GtkToggleButton derives from GtkButton, so being a button alone would not tell the two
        // kinds apart.
        EXPECT_TRUE(GTK_IS_BUTTON(w) && !GTK_IS_TOGGLE_BUTTON(w)) << name;
        EXPECT_STREQ(gtk_widget_get_name(w), name);
    }
    for (const char *name : toggles) {
        GtkWidget *w = lookup_widget(main_window, name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(GTK_IS_TOGGLE_BUTTON(w)) << name;
    }
    // Every icon file is found.
    const char *icons[] = {"open.xpm", "undo.xpm", "zoomw.xpm", "dxf.xpm", "editpoints.xpm", "chanfer.xpm"};
    for (const char *icon : icons) {
        // The path is a new string owned by the caller. g_free accepts null, so a missing icon
        // fails the expectation and nothing more.
        gchar *path = find_pixmap_file(icon);
        EXPECT_NE(path, nullptr) << icon;
        g_free(path);
    }

    GtkWidget *toolbar = lookup_widget(main_window, "draw_toolbar");
    set_toolbar_label_font(toolbar);
    // Walks the toolbar's widget tree with an explicit stack: containers push their children,
    // labels are checked, and other widgets are dropped.
    std::vector<GtkWidget *> stack{toolbar};
    int found = 0;
    while (!stack.empty()) {
        GtkWidget *w = stack.back();
        stack.pop_back();
        if (GTK_IS_LABEL(w)) {
            ++found;
            EXPECT_NE(gtk_label_get_attributes(GTK_LABEL(w)), nullptr);
            EXPECT_FALSE(gtk_label_get_use_underline(GTK_LABEL(w)));
        } else if (GTK_IS_CONTAINER(w)) {
            GList *children = gtk_container_get_children(GTK_CONTAINER(w));
            for (GList *c = children; c; c = c->next)
                stack.push_back(GTK_WIDGET(c->data));
            g_list_free(children);
        }
    }
    // The exact count matters because the checks inside the walk pass trivially when no label is
    // reached.
    EXPECT_EQ(found, 17);
}

// Each button runs its own command, on the signal its kind of button gives:
// "clicked" for a push button, "released" for a toggle button.
TEST_F(WindowFixture, ToolbarButtonsRunTheirCommandsOnTheirSignals)
{
    using handler = void (*)(GtkMenuItem *, gpointer);
    // The commands have the signature of menu item handlers, and buttons are connected to the same
    // functions. Their first argument is then a button, so a command must not count on it being a
    // menu item.
    struct row {
        const char *button;
        const char *signal;
        handler command;
    };
    const row rows[] = {
        {"open_button", "clicked", on_open_activate},
        {"save_button", "clicked", on_save_activate},
        {"undo_button", "clicked", on_undo_menuitem_activate},
        {"redo_button", "clicked", on_redo_menuitem_activate},
        {"copy_button", "clicked", on_copy_activate},
        {"cut_button", "clicked", on_cut_activate},
        {"paste_button", "clicked", on_paste_activate},
        {"delete_button", "clicked", on_delete_sel_activate},
        {"join_button", "clicked", on_join_lines_activate},
        {"scan_button", "clicked", on_scan_image_activate},
        {"import_dxf_button", "clicked", on_import_dxf_xml_file_activate},
        {"ruler_button", "released", on_measures_activate},
        {"zoom_in_button", "released", on_zoom_in_activate},
        {"zoom_window_button", "released", on_zoom_window_activate},
        {"draw_line_button", "released", on_draw_polyline_activate},
        {"draw_curve_button", "released", on_draw_curve_activate},
        {"move_line_button", "released", on_move_line_activate},
        {"rotate_line_button", "released", on_rotate_line_activate},
        {"scale_line_button", "released", on_scale_line_activate},
        {"smooth_line_button", "released", on_smooth_line_activate},
        {"edit_points_button", "released", on_edit_point_activate},
        {"insert_point_button", "released", on_insert_points_activate},
        {"add_point_button", "released", on_add_points_activate},
        {"remove_point_button", "released", on_remove_points_activate},
        {"mirror_button", "released", on_mirror_activate},
        {"parallel_button", "released", on_parallel_line_activate},
        {"insert_marker_button", "released", on_add_marker_activate},
        {"insert_hole_button", "released", on_displace_holes_activate},
        {"notch_button", "released", on_add_notch_activate},
        {"chanfer_button", "released", on_chamfer_activate},
        {"arc_button", "released", on_arc_activate},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.button);
        GtkWidget *w = lookup_widget(main_window, r.button);
        ASSERT_NE(w, nullptr);
        // Looked up on the widget's own type; 0 means that type has no signal of this name.
        guint signal = g_signal_lookup(r.signal, G_OBJECT_TYPE(w));
        ASSERT_NE(signal, 0u);
        gpointer func = reinterpret_cast<gpointer>(r.command);
        // The mask asks for signal and function together, so the null closure and data arguments
        // are ignored. A result of 0 means no such handler.
        EXPECT_NE(g_signal_handler_find(w, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_FUNC),
                                        signal, 0, nullptr, func, nullptr),
                  0u)
            << "runs on " << r.signal;
        // On that signal only, and nothing else is connected.
        EXPECT_EQ(g_signal_handlers_disconnect_matched(w, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr, func, nullptr), 1u);
        // The disconnect above matched by function alone, so its count of 1 covers every signal of
        // the widget. With the command gone, this search by signal id alone finds whatever else
        // may sit on the other signal.
        guint other = g_signal_lookup(std::string(r.signal) == "clicked" ? "released" : "clicked", G_OBJECT_TYPE(w));
        EXPECT_EQ(g_signal_handler_find(w, G_SIGNAL_MATCH_ID, other, 0, nullptr, nullptr, nullptr), 0u);
        // The window is shared with the other tests, so the command has to be connected again on
        // its own signal.
        g_signal_connect(w, r.signal, G_CALLBACK(r.command), nullptr);
    }
}

// Sets only fields of prefs and then makes one call to apply_view_prefs, which has to carry them
// to the canvas view, both toolbars, the rulers and the menu.
TEST_F(WindowFixture, ViewPreferencesReachWindowAndCanvas)
{
    struct row {
        double units;
        bool snap;
        bool ruler;
        int style;
        double spacing, snap_step;
        GtkMetricType metric;
    };
    // The grid spacing follows the unit: 25.4 mm per unit gives half an inch, 12.7, while 10 and 1
    // both give 10. With snapping off the canvas gets a step of 0, although grid_snap is 2.5 in
    // every row.
    const row rows[] = {
        {25.4, false, true, 1, 12.7, 0, GTK_INCHES},
        {10, true, false, 0, 10, 2.5, GTK_CENTIMETERS},
        {1, true, true, 2, 10, 2.5, GTK_CENTIMETERS},
    };
    for (const row &r : rows) {
        prefs->length_units = r.units;
        prefs->snap_to_grid = r.snap;
        prefs->grid_snap = 2.5;
        prefs->show_ruler = r.ruler;
        prefs->toolbar_display_mode = r.style;
        apply_view_prefs();
        EXPECT_DOUBLE_EQ(canvas_view->grid_spacing, r.spacing);
        EXPECT_DOUBLE_EQ(canvas_view->snap_step, r.snap_step);
        EXPECT_EQ(gtk_toolbar_get_style(GTK_TOOLBAR(lookup_widget(main_window, "file_toolbar"))), r.style);
        EXPECT_EQ(gtk_toolbar_get_style(GTK_TOOLBAR(lookup_widget(main_window, "draw_toolbar"))), r.style);
        EXPECT_EQ(gtk_widget_get_visible(lookup_widget(main_window, "top_ruler")), r.ruler);
        EXPECT_EQ(gtk_widget_get_visible(lookup_widget(main_window, "bottom_left_arrow")), r.ruler);
        EXPECT_EQ(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(lookup_widget(main_window, "snap_to_grid"))),
                  r.snap);
        // The std::string on the right makes this compare the characters; two plain C strings
        // would be compared by address.
        EXPECT_EQ(GTK_RULER(lookup_widget(main_window, "left_ruler"))->metric->metric_name,
                  std::string(r.metric == GTK_INCHES ? "Inches" : "Centimeters"));
    }
    prefs->length_units = 1;
}

// Each view flag, toggled by its key (or by its menu item where it has no
// key), takes effect and asks the canvas to redraw at once, not at the next
// pointer move.
TEST_F(WindowFixture, ViewFlagsRedrawTheCanvasAtOnce)
{
    // A plain drawing area in a window of its own takes the canvas's place. It has a real GDK
    // window, whose pending redraw region can be read.
    GtkWidget *holder = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget *area = gtk_drawing_area_new();
    gtk_widget_set_size_request(area, 200, 150);
    gtk_container_add(GTK_CONTAINER(holder), area);
    gtk_widget_show_all(holder);
    // Mapping depends on the X server's answer, so events are handled between short sleeps, for at
    // most 500 times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && !gdk_window_is_viewable(area->window); ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        usleep(10000);
    }
    ASSERT_TRUE(gdk_window_is_viewable(area->window)) << "the stand-in canvas was never shown";
    GtkWidget *old_canvas = canvas_widget;
    canvas_widget = area;

    bool *line_sequence = &show_line_sequence, *cam_properties = &show_cam_properties;
    struct flag_case {
        const char *item;
        guint key;  // 0: no key, the menu item is activated
        guint mods;
        // A pointer, so that the live value can be read before and after each toggle, whether it
        // is a global or a field of prefs.
        bool *flag;
    };
    const flag_case cases[] = {
        {"show_line_sequence", GDK_l, GDK_MOD1_MASK, line_sequence},
        {"snap_to_lines", GDK_2, GDK_CONTROL_MASK, &prefs->snap_to_lines},
        {"show_cam_properties", 0, 0, cam_properties},
        {"show_grid", 0, 0, &prefs->show_grid},
        {"show_ruler", 0, 0, &prefs->show_ruler},
        {"snap_to_grid", 0, 0, &prefs->snap_to_grid},
    };
    for (const flag_case &c : cases) {
        // Two rounds test both directions, on and off, and leave each flag as it was found.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(testing::Message() << c.item << ", toggle " << round + 1);
            bool before = *c.flag;
            // Carries out redraws still waiting, so the update area starts empty and anything
            // found later comes from this toggle alone.
            gdk_window_process_all_updates();
            ASSERT_EQ(gdk_window_get_update_area(area->window), nullptr);
            // The accelerator goes through the main window's accel groups, as a real key press
            // would; the call returns FALSE when no group handles the key.
            if (c.key)
                EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(main_window), c.key, GdkModifierType(c.mods)));
            else
                gtk_menu_item_activate(GTK_MENU_ITEM(lookup_widget(main_window, c.item)));
            EXPECT_NE(*c.flag, before);
            // Takes the pending region away from the window and hands it to the caller, who must
            // destroy it. Null means that nothing asked for a redraw.
            GdkRegion *asked = gdk_window_get_update_area(area->window);
            EXPECT_NE(asked, nullptr) << "no redraw asked for";
            if (asked)
                gdk_region_destroy(asked);
        }
    }
    canvas_widget = old_canvas;
    gtk_widget_destroy(holder);
}

// Checks both directions of the link: the view sets the scrollbars without being moved by them,
// and a scrollbar moved afterwards pans the view.
TEST_F(WindowFixture, ScrollbarsFollowTheView)
{
    canvas_view->world[0] = point3d(0, 0, 0);
    canvas_view->world[1] = point3d(400, 300, 0);
    canvas_view->part_bounds[0] = point3d(-50, -50, 0);
    canvas_view->part_bounds[1] = point3d(100, 100, 0);
    update_scrollbars();
    GtkAdjustment *v = gtk_range_get_adjustment(GTK_RANGE(lookup_widget(main_window, "right_scrollbar")));
    GtkAdjustment *h = gtk_range_get_adjustment(GTK_RANGE(lookup_widget(main_window, "bottom_scrollbar")));
    // A scrollbar's value grows downwards while y grows upwards, so the vertical value is the
    // negated top edge of the view: world[1].y is 300, the value -300.
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(v), -300);
    // The range reaches out to the part: its left edge at -50 lies beyond the view's left edge at
    // 0.
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(h), -50);
    EXPECT_DOUBLE_EQ(canvas_view->world[0].x, 0) << "setting the scrollbars does not pan";
    // Moving the scrollbar pans the view.
    gtk_adjustment_set_value(h, 25);
    // The horizontal value is the left edge of the view in world units, taken over one to one.
    EXPECT_DOUBLE_EQ(canvas_view->world[0].x, 25);
}

// ---------------------------------------------------------------- undo widgets and part buttons

TEST_F(WindowFixture, UndoWidgetsFollowTheHistory)
{
    GtkWidget *undo_item = lookup_widget(main_window, "undo_menuitem");
    GtkWidget *redo_item = lookup_widget(main_window, "redo_menuitem");
    GtkWidget *undo_button = lookup_widget(main_window, "undo_button");
    GtkWidget *redo_button = lookup_widget(main_window, "redo_button");
    // SetUp selected the part, so the history holds its first state only and there is nothing to
    // go back to.
    EXPECT_FALSE(gtk_widget_get_sensitive(undo_item)) << "right after select_part";
    EXPECT_FALSE(gtk_widget_get_sensitive(redo_button));

    add(square(0, 0, 100));
    // Three named steps on top of the unnamed first state. Two undos lead from C over B to A, so
    // the next undo is named A and the next redo B.
    record_undo_step("A");
    record_undo_step("B");
    record_undo_step("C");
    on_undo_menuitem_activate(nullptr, nullptr);
    on_undo_menuitem_activate(nullptr, nullptr);
    // The text sits in the menu item's child label, which is what the update has to rewrite.
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(undo_item)))), "Undo A");
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(GTK_BIN(redo_item)))), "Redo B");
    EXPECT_TRUE(gtk_widget_get_sensitive(undo_button));
    EXPECT_TRUE(gtk_widget_get_sensitive(redo_button));
    on_undo_menuitem_activate(nullptr, nullptr);
    EXPECT_FALSE(gtk_widget_get_sensitive(undo_item)) << "the unnamed first state";
}

// select_part has to keep three things in step: the pressed button, the status text and the undo
// history.
TEST_F(WindowFixture, PartButtonsFollowSelectPart)
{
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    add(square(0, 0, 10), second);
    add_part_button(second);
    GtkWidget *first_button = find_part_button(part);
    GtkWidget *second_button = find_part_button(second);
    ASSERT_NE(first_button, nullptr);
    ASSERT_NE(second_button, nullptr);
    EXPECT_STREQ(gtk_widget_get_name(second_button), second->part->name);
    // Adding a button does not press it; the first part is still the current one.
    EXPECT_EQ(pressed_part_button, first_button);

    select_part(second);
    EXPECT_EQ(pressed_part_button, second_button);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(second_button)));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(first_button)));
    EXPECT_NE(status_text().find("Part '" + std::string(second->part->name) + "'"), std::string::npos);

    // The same part again keeps the history and the button.
    record_undo_step("A");
    // select_part starts a new history when the part changes. Taking the count after a recorded
    // step shows that selecting the same part again does not.
    int snapshots = undo_list.count;
    select_part(second);
    EXPECT_EQ(undo_list.count, snapshots);
    EXPECT_EQ(pressed_part_button, second_button);

    // No part: the button is released and the history emptied.
    select_part(nullptr);
    EXPECT_EQ(pressed_part_button, nullptr);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(second_button)));
    EXPECT_EQ(undo_list.count, 0);

    // remove_part_button takes no argument and works on current_part. The part is set directly
    // here, so that no button is pressed when the removal runs.
    current_part = second;
    remove_part_button();
    EXPECT_EQ(find_part_button(second), nullptr);
    EXPECT_NE(find_part_button(part), nullptr);
}

// ---------------------------------------------------------------- status texts and line buttons

TEST_F(WindowFixture, LineButtonsFollowTheSelection)
{
    GtkWidget *q2 = lookup_widget(main_window, "qual_2");
    GtkWidget *hole = lookup_widget(main_window, "qual_6");
    GtkWidget *combo = lookup_widget(main_window, "tool_combo");
    GtkWidget *aux = lookup_widget(main_window, "aux_line_togglebutton");
    // The entries make room for the tool number 5 expected below, which is used as an index into
    // the combo.
    for (int t = 1; t <= 5; ++t)
        gtk_combo_box_append_text(GTK_COMBO_BOX(combo), "T");
    // A starting entry that matches neither tool 3 nor tool 4, so a combo that wrongly followed
    // one of the lines would be noticed.
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);

    // Same layer, different tools: the quality moves, the tool stays.
    select(add(square(0, 0, 10, 2, 3)));
    select(add(square(20, 0, 10, 2, 4)));
    // Both lines are on layer 2, so qual_2 is pressed. Their tools 3 and 4 differ, so the combo
    // has no single value to show and keeps entry 1.
    sync_line_buttons();
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(q2)));
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 1);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(aux)));
    EXPECT_FALSE(syncing_line_buttons);

    // Aux holes with one tool.
    part->selection.clear();
    select(add_aux(square(0, 40, 5, 6, 5)));
    sync_line_buttons();
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(hole)));
    // Layer 6 presses qual_6, the only tool number 5 becomes the combo index, and a line from
    // aux_lines presses the auxiliary toggle.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 5);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(aux)));

    // Layers above 6 never move the qualities.
    part->selection.clear();
    select(add(square(0, 60, 5, 9, 5)));
    sync_line_buttons();
    // The line is on layer 9, which has no quality button, so the one pressed for layer 6 stays
    // down.
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(hole)));

    // The status bar: one line, then nothing selected shows the model.
    show_selection_info();
    // rfind with position 0 can only match at the start, so this is a test for a prefix.
    EXPECT_EQ(status_text().rfind("Line[", 0), 0u) << status_text();
    part->selection.clear();
    show_selection_info();
    // The asterisk takes the place of the reference while the model has none.
    EXPECT_EQ(status_text().rfind("Model '*' (1parts)", 0), 0u) << status_text();
    show_measure("Length", 25.4);
    // Eight characters wide, padded with zeros, four decimals: 25.4 becomes 025.4000. The base
    // point below has the same width but is padded with spaces.
    EXPECT_EQ(status_text(), "Length = 025.4000 mm");
    show_grading_range(36, 42);
    EXPECT_EQ(status_text(), "Viewing sizes 36.00 to 42.00");
    show_base_point(point3d(1, 2, 0));
    EXPECT_EQ(status_text(), "Base point X=  1.0000 Y=  2.0000");
}

// After a command the status bar describes what is there now: not a line
// that Delete removed, not a model reference that was replaced.
TEST_F(WindowFixture, StatusFollowsTheSelectionAndTheModelAfterEveryCommand)
{
    follow_commands_in_status();
    // Lets the main loop handle what a command has queued. It never blocks, and the limit of 100
    // passes ends it even if new events keep coming.
    auto settle = []() {
        for (int i = 0; i < 100 && gtk_events_pending(); ++i)
            gtk_main_iteration_do(FALSE);
    };
    auto activate = [&](const char *item) {
        GtkWidget *w = lookup_widget(main_window, item);
        // In a lambda the failed assertion leaves only the lambda; the test itself goes on.
        ASSERT_NE(w, nullptr) << item;
        gtk_menu_item_activate(GTK_MENU_ITEM(w));
        settle();
    };
    select(add(square(0, 0, 50)));
    show_selection_info();
    ASSERT_EQ(status_text().rfind("Line[", 0), 0u) << status_text();
    // The status still shows the line from show_selection_info. After the deletion it must fall
    // back to the model text without being asked to.
    activate("delete_sel");
    EXPECT_EQ(part->selection.count, 0);
    EXPECT_EQ(status_text().rfind("Model '*' (1parts)", 0), 0u) << status_text();

    // A single key runs its command and the status follows at once.
    select(add(square(0, 0, 50)));
    show_selection_info();
    // There is no settle here: the status has to be right as soon as the key has been handled.
    EXPECT_TRUE(type_key(GDK_k));
    EXPECT_EQ(status_text().rfind("Model '*' (1parts)", 0), 0u) << status_text();

    // A new reference shows after the next command.
    free(current_model->model->reference);
    // The reference is released with free, so the new one has to come from malloc as well, which
    // strdup ensures.
    current_model->model->reference = strdup("Boot-12");
    // Writing the field directly tells nobody. Any command that runs afterwards brings the status
    // up to date, even one that does not touch the reference.
    activate("cancel");
    EXPECT_EQ(status_text().rfind("Model 'Boot-12' (1parts)", 0), 0u) << status_text();
}

// The combo is filled twice, to show that filling replaces the old entries instead of adding to
// them.
TEST_F(WindowFixture, GradingTablesCombo)
{
    GtkWidget *combo = gtk_combo_new();
    // A new widget has a floating reference. As this one is never put in a container, the test
    // takes the reference itself and gives it back after the destroy.
    g_object_ref_sink(combo);
    fill_grading_tables_combo(combo);
    GList *items = GTK_LIST(GTK_COMBO(combo)->list)->children;
    ASSERT_EQ(g_list_length(items), 1u);
    // Only the list is freed afterwards; the strings are not the test's to release.
    GList *texts = list_item_texts(GTK_COMBO(combo)->list);
    EXPECT_STREQ(static_cast<const char *>(texts->data), "(none)");
    g_list_free(texts);
    ASSERT_TRUE(create_local_grading("upper"));
    fill_grading_tables_combo(combo);
    texts = list_item_texts(GTK_COMBO(combo)->list);
    // One entry, not two: the "(none)" line is gone now that there is a table.
    ASSERT_EQ(g_list_length(texts), 1u);
    EXPECT_STREQ(static_cast<const char *>(texts->data), "upper");
    g_list_free(texts);
    gtk_widget_destroy(combo);
    g_object_unref(combo);
}

// ---------------------------------------------------------------- prompts

TEST_F(WindowFixture, ValuePromptAnswersOnceAtATime)
{
    struct probe {
        // Starts as something other than null, so that a null found later can only come from the
        // second ask_value.
        const char *second = "not asked";
        bool answered = false;
    } p;
    // The timer has to be set before the prompt, because ask_value returns only when the prompt is
    // closed. It fires inside the prompt's own loop.
    guint id = g_timeout_add(
        50,
        [](gpointer data) -> gboolean {
            auto *pr = static_cast<probe *>(data);
            // Called while the first prompt is waiting: it must return null at once and leave the
            // open dialog as it is.
            pr->second = ask_value("again", "1");
            GtkWidget *ok = lookup_widget(value_dialog, "value_ok_button");
            // Presses OK for the first prompt by calling the handler, which lets the outer
            // ask_value return.
            on_value_ok_button_clicked(GTK_BUTTON(ok), nullptr);
            pr->answered = true;
            return FALSE;
        },
        &p);
    const char *value = ask_value("Distance ?", "12.5");
    EXPECT_TRUE(p.answered);
    EXPECT_EQ(p.second, nullptr) << "a second prompt opens while one waits";
    ASSERT_NE(value, nullptr);
    // The value comes back in the format of the spin button, with four decimals, not as the
    // initial text 12.5.
    EXPECT_STREQ(value, "12.5000");
    EXPECT_FALSE(value_dialog_open());
    (void)id;

    // Closed without OK: null, whatever was typed; a null initial value is 0.
    g_timeout_add(
        50,
        [](gpointer) -> gboolean {
            GtkWidget *spin = lookup_widget(value_dialog, "value_spinbutton");
            EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin)), "0.0000");
            gtk_entry_set_text(GTK_ENTRY(spin), "7");
            // Hiding the dialog stands for closing it without OK, so the 7 just typed must be
            // thrown away.
            gtk_widget_hide(value_dialog);
            return FALSE;
        },
        nullptr);
    EXPECT_EQ(ask_value("Radius ?", nullptr), nullptr);
}

// The percent signs show that the text is displayed as it is and not used as a printf format,
// where %s and %d would read arguments that are not there.
TEST_F(WindowFixture, QuestionsShowTheirTextUnchanged)
{
    user.responses = {QUESTION_YES, QUESTION_NO};
    EXPECT_EQ(ask_question("100% sure? %s %d", false), QUESTION_YES);
    EXPECT_EQ(ask_question("Again ?", true), QUESTION_NO);
    ASSERT_EQ(user.questions.size(), 2u);
    EXPECT_EQ(user.questions[0], "100% sure? %s %d");
}

// A false result means that the caller must not go on, because the changes were neither saved nor
// given up.
TEST_F(WindowFixture, SaveChangesYesWithoutFileNameCancelledInTheChooser)
{
    current_model->modified = true;
    // The first answer goes to the question. The second goes to the file chooser, which opens
    // because SetUp left current_file_name empty.
    user.responses = {QUESTION_YES, GTK_RESPONSE_CANCEL};
    EXPECT_FALSE(ask_save_changes());
    EXPECT_EQ(user.choosers, 1);
    ASSERT_EQ(user.questions.size(), 1u);
    EXPECT_EQ(user.questions[0], "Model was changed: Save changes ?");
    EXPECT_TRUE(current_model->modified);

    // Cancel and the close box keep the program; No lets it go.
    user.responses = {QUESTION_CANCEL};
    EXPECT_FALSE(ask_save_changes());
    user.responses = {QUESTION_CLOSED};
    EXPECT_FALSE(ask_save_changes());
    user.responses = {QUESTION_NO};
    EXPECT_TRUE(ask_save_changes());
    // The close box of the main window asks and keeps it open on Cancel.
    user.responses = {QUESTION_CANCEL};
    // TRUE from a delete-event handler tells GTK that the event is dealt with, so the window is
    // not destroyed.
    EXPECT_TRUE(on_Korvel_delete_event(main_window, nullptr, nullptr));
    EXPECT_TRUE(current_model->modified);
}

// With a file name set, Yes saves without a chooser. The script holds a single answer, so an
// unexpected chooser would be cancelled and the expectation would fail.
TEST_F(WindowFixture, SaveChangesYesSavesToTheFile)
{
    std::string dir = fresh_folder("ask-save");
    current_file_name = dir + "/m.vmd";
    add(square(0, 0, 100));
    current_model->modified = true;
    user.responses = {QUESTION_YES};
    EXPECT_TRUE(ask_save_changes());
    EXPECT_FALSE(current_model->modified);
    EXPECT_TRUE(read_back(current_file_name).read_ok);
}

// ---------------------------------------------------------------- refusals and failures

TEST_F(WindowFixture, SaveWithoutPartAndFailedSaveSaySo)
{
    std::string dir = fresh_folder("save-refusals");
    current_file_name = dir + "/m.vmd";
    current_model->modified = true;
    // The model still holds its part; having no current part is enough for the save to be refused.
    current_part = nullptr;
    on_save_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "There is no part to save: the model was not saved !");
    EXPECT_FALSE(file_exists(current_file_name));
    EXPECT_TRUE(current_model->modified);

    // Yes at exit then reports why the program stays.
    user.responses = {QUESTION_YES};
    // Yes leads to the same refused save, so the question returns false and a second message is
    // recorded.
    EXPECT_FALSE(ask_save_changes());
    EXPECT_EQ(user.messages.size(), 2u);

    current_part = part;
    add(square(0, 0, 10));
    // There is a part again, but the folder does not exist, so this time the writing itself fails.
    current_file_name = dir + "/missing folder/m.vmd";
    on_save_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 3u);
    EXPECT_EQ(user.messages[2], "Error saving file !");
    // A failed save must leave the mark in place, or the changes could be dropped later without a
    // question.
    EXPECT_TRUE(current_model->modified);
}

// Each refusal adds one message, and the expectations after it check that the command changed
// nothing.
TEST_F(WindowFixture, CopyWithoutSelectionKeepsTheClipboard)
{
    VPolyline *a = add(square(0, 0, 100));
    select(a);
    on_copy_activate(nullptr, nullptr);
    part->selection.clear();
    // The first copy put one line on the clipboard. This one has nothing selected and must report
    // that before it empties the clipboard.
    on_copy_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "No lines selected !");
    EXPECT_EQ(clipboard.count, 1);

    clear_clipboard();
    on_paste_as_new_part_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[1], "Clipboard is Empty.");
    EXPECT_EQ(current_model->cam_parts.count, 1);

    current_part = nullptr;
    on_undo_menuitem_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 3u);
    EXPECT_EQ(user.messages[2], "No part selected !");
}

TEST_F(WindowFixture, LostLinesGoToLostAndFound)
{
    std::string dir = fresh_folder("lost-lines");
    current_file_name = dir + "/m.vmd";
    add(square(0, 0, 100));
    // Belongs to no list of any part, so only a search over all live lines at saving time can find
    // it.
    VPolyline *lost = square(500, 500, 10);  // a live line of no part
    on_save_activate(nullptr, nullptr);
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Warning: Found 1 lost lines: added to lost&found.");
    ASSERT_NE(current_part, part);
    EXPECT_STREQ(current_part->part->name, "Lost&Found");
    // Looks for the same object, not an equal one: the line itself moves into the new part, and
    // the model owns it from then on.
    EXPECT_EQ(current_part->aux_lines.findNode(lost) != nullptr, true);
    EXPECT_EQ(pressed_part_button, find_part_button(current_part));
    file_contents saved = read_back(current_file_name);
    // The new part is made before the file is written, so the file already has both parts and the
    // recovered line.
    EXPECT_EQ(saved.classes["cam.part"], 2);
    EXPECT_EQ(saved.aux_lines, 1);
}

TEST_F(WindowFixture, OpenFailureLeavesAnEmptyModel)
{
    std::string dir = fresh_folder("open-fail");
    write_text(dir + "/broken.vmd", "<not a model");
    open_model(false, (dir + "/broken.vmd").c_str());
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Cannot open file !");
    ASSERT_NE(current_model, nullptr);
    // The old model is given up even though the file could not be read. An empty one takes its
    // place, so current_model is never null.
    EXPECT_EQ(current_model->cam_parts.count, 0);
    EXPECT_EQ(current_part, nullptr);
    EXPECT_EQ(current_file_name, "");
    // The part belonged to the dropped model, so the fixture's pointer to it must not be used any
    // more.
    part = nullptr;
}

// The message stays as it is; why the file could not be read goes to the
// log and to standard error as one readable line.
TEST_F(WindowFixture, OpenFailureWritesTheReasonAsOneLine)
{
    std::string dir = fresh_folder("open-reason");
    std::string good = dir + "/good.vmd";
    ASSERT_TRUE(write_model_file(good));
    std::string packed = read_text(good);
    // Half of the file must still hold the gzip header and some data, or the cut would produce a
    // different error.
    ASSERT_GT(packed.size(), 50u);
    std::string truncated_gz = dir + "/cut.vmd";
    // 1f 8b are the first two bytes of a gzip file. When the saved model is not compressed, it is
    // packed here, so that the cut always falls inside compressed data.
    if (packed.compare(0, 2, "\x1f\x8b") != 0) {
        gzFile gz = gzopen(truncated_gz.c_str(), "wb9");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, packed.data(), static_cast<unsigned>(packed.size()));
        gzclose(gz);
        packed = read_text(truncated_gz);
    }
    // Replaces the file with its first half: the header is intact, but the stream stops before its
    // end.
    write_text(truncated_gz, packed.substr(0, packed.size() / 2));
    write_text(dir + "/broken.vmd", "<not a model");
    write_text(dir + "/root.vmd", "<?xml version=\"1.0\"?><model/>");
    // Four ways to fail: text that is not XML, well-formed XML with the wrong root, a compressed
    // file cut short, and a file that was never written.
    struct Case {
        std::string file;
        const char *reason;  // a piece of the line
    } cases[] = {
        {dir + "/broken.vmd", "broken.vmd:1: "},
        {dir + "/root.vmd", "Cannot find root element!"},
        {truncated_gz, "cut.vmd: compressed data: unexpected end of file"},
        {dir + "/missing.vmd", "cannot open file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        user.messages.clear();
        LogCapture log;
        testing::internal::CaptureStderr();
        open_model(false, c.file.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        ASSERT_EQ(user.messages.size(), 1u);
        EXPECT_EQ(user.messages[0], "Cannot open file !");
        std::string line = "Cannot open file " + c.file + ": ";
        size_t at = log.text().find(line);
        ASSERT_NE(at, std::string::npos) << log.text();
        // Cuts the log down to the line that starts with the expected text, newline included. If
        // no newline follows, npos + 1 wraps to 0, the result is empty and the next check fails.
        std::string logged = log.text().substr(at);
        logged = logged.substr(0, logged.find('\n') + 1);
        EXPECT_NE(logged.find(c.reason), std::string::npos) << logged;
        // Comparing for equality shows that standard error has this line and nothing else, so a
        // reason spread over several lines would fail too.
        EXPECT_EQ(err, logged) << "the same single line on standard error";
    }
    part = nullptr;
}

TEST_F(WindowFixture, NewFileDropsTheModel)
{
    current_model->modified = true;
    // No gives the changes up, so the command goes on without saving.
    user.responses = {QUESTION_NO};
    on_new_file_activate(nullptr, nullptr);
    EXPECT_EQ(current_part, nullptr);
    EXPECT_EQ(current_model->cam_parts.count, 0);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(find_part_button(part), nullptr);
    EXPECT_EQ(undo_list.count, 0);
    part = nullptr;
}

// ---------------------------------------------------------------- PostScript as PDF

TEST_F(WindowFixture, PostScriptShownAsPdf)
{
    std::string dir = fresh_folder("pdf");
    // A stand-in viewer that notes the file it was asked to show.
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    std::string marker = dir + "/viewer-called";
    // The script writes to a temporary name and then renames it. The marker therefore appears
    // complete, and the loop waiting for it cannot read half a path.
    write_text(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + ".tmp'\nmv '" + marker +
                                      ".tmp' '" + marker + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + old_path).c_str(), 1);

    // Both file names contain a space, which shows that paths reach the programs as one argument.
    std::string bad = dir + "/bad file.ps";
    write_text(bad, "this is not PostScript\n");
    EXPECT_FALSE(show_postscript_as_pdf(bad.c_str(), "File > Export > Export PDF File..."));
    ASSERT_EQ(user.messages.size(), 1u);
    EXPECT_EQ(user.messages[0], "Error generating PDF file !");
    // After a failed conversion the source must stay; after a good one it is removed and the PDF
    // is next to it, with .pdf added to the full name.
    EXPECT_TRUE(file_exists(bad));

    std::string good = dir + "/sheet one.ps";
    write_text(good, "%!PS\nnewpath 100 100 moveto 200 200 lineto stroke\nshowpage\n");
    EXPECT_TRUE(show_postscript_as_pdf(good.c_str(), "File > Export > Export PDF File..."));
    EXPECT_FALSE(file_exists(good));
    EXPECT_TRUE(file_exists(good + ".pdf"));
    // The viewer runs on its own after the call has returned, so the test waits for its mark, for
    // at most 200 times 50 ms, 10 seconds.
    for (int i = 0; i < 200 && !file_exists(marker); ++i)
        usleep(50000);
    EXPECT_EQ(read_text(marker), good + ".pdf");
    EXPECT_FALSE(file_exists(bad + ".pdf"));
    setenv("PATH", old_path.c_str(), 1);

    // A viewer that cannot be started is reported.
    quendal::run_result missing = quendal::start_program({dir + "/no-such-viewer", "x.pdf"});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("no-such-viewer"), std::string::npos);
}

// A PDF the viewer could not show is kept in the user's cache folder only
// when that folder is the user's own and no one else can write in it; in
// any other state the message names the command that saves the PDF, and
// nothing is put there.  Root writes anywhere: the refusals hold for root
// too.
TEST_F(WindowFixture, PdfKeptOnlyInACacheFolderOfTheUsersOwn)
{
    std::string dir = fresh_folder("pdf-cache");
    std::string bin = dir + "/bin";
    quendal::make_folders(bin);
    // This viewer starts but ends with an error code, so the failure is known only after
    // show_postscript_as_pdf has returned.
    write_text(bin + "/xdg-open", "#!/bin/sh\nexit 3\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
    EnvOverride path("PATH", (bin + ":" + old_path).c_str());
    // Target for the symbolic link case. It is private itself, so only the link can be the reason
    // for the refusal.
    quendal::make_folders(dir + "/mine", 0700);
    const std::string save = "File > Export > Export PDF File...";
    const std::string refused = "Cannot start the PDF viewer !\nThe PDF file could not be kept; save it with:\n" + save;
    // Each case puts the cache folder into one state. "missing" creates nothing, so the program
    // has to make the folder itself. The sticky bit in 01777 stops others from deleting files but
    // not from creating them, so that folder is refused too.
    struct state_case {
        const char *what;
        std::function<bool(const std::string &)> make;  // the cache folder; missing: nothing
        bool kept;
    } cases[] = {
        {"missing", [](const std::string &) { return true; }, true},
        {"private", [](const std::string &f) { return quendal::make_folders(f, 0700); }, true},
        {"writable by group", [](const std::string &f) { return quendal::make_folders(f) && chmod(f.c_str(), 0775) == 0; },
         false},
        {"writable by everyone",
         [](const std::string &f) { return quendal::make_folders(f) && chmod(f.c_str(), 01777) == 0; }, false},
        {"a symbolic link", [&](const std::string &f) { return symlink((dir + "/mine").c_str(), f.c_str()) == 0; },
         false},
        {"another user's",
         [](const std::string &f) { return quendal::make_folders(f, 0700) && chown(f.c_str(), 65534, 65534) == 0; },
         false},
    };
    int n = 0;
    for (const state_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Giving a folder to another user takes root, so the case is left out for anyone else,
        // with a note in the output.
        if (std::string(c.what) == "another user's" && geteuid() != 0) {
            std::cout << "[  SKIPPED ] another user's folder: only root can give a folder away\n";
            continue;
        }
        // A new cache folder for every case, so that nothing left by an earlier one counts. The
        // outer folder is private each time; only the korvel folder inside it differs.
        std::string cache = dir + "/cache" + std::to_string(++n);
        quendal::make_folders(cache, 0700);
        EnvOverride xdg("XDG_CACHE_HOME", cache.c_str());
        std::string folder = cache + "/korvel";
        ASSERT_TRUE(c.make(folder));
        // Written again for each case, since a successful conversion removes the PostScript file.
        std::string ps = dir + "/sheet.ps";
        write_text(ps, "%!PS\nnewpath 100 100 moveto 200 200 lineto stroke\nshowpage\n");
        user.messages.clear();
        // True although the viewer will fail: the conversion worked and the viewer could be
        // started.
        ASSERT_TRUE(show_postscript_as_pdf(ps.c_str(), save.c_str()));
        // The viewer's end is seen by the main loop.
        for (int i = 0; i < 6000 && user.messages.empty(); ++i) {
            // These passes notice the viewer's end and also run the scripted user's timer, which
            // records the message. The wait is limited to 6000 times 10 ms, one minute.
            while (gtk_events_pending())
                gtk_main_iteration_do(FALSE);
            if (user.messages.empty())
                usleep(10000);
        }
        ASSERT_EQ(user.messages.size(), 1u);
        if (c.kept) {
            EXPECT_EQ(user.messages[0], "Cannot start the PDF viewer !\nThe PDF file was written to:\n" + folder +
                                            "/sheet.ps.pdf");
            // The first four bytes show that a real PDF was kept, not just a file of that name.
            EXPECT_EQ(read_text(folder + "/sheet.ps.pdf").rfind("%PDF", 0), 0u);
        } else {
            EXPECT_EQ(user.messages[0], refused);
            EXPECT_FALSE(file_exists(folder + "/sheet.ps.pdf"));
            // For the symbolic link case: nothing may have been written through the link into the
            // folder behind it.
            EXPECT_FALSE(file_exists(dir + "/mine/sheet.ps.pdf"));
        }
    }
}
