// The program's start-up steps run in this process, under Xvfb: the log's
// start lines, the start model from a single argument whose name holds a
// blank, the canvas in the main window, the tool selector from the
// preferences, and the preferences written back.  Start-up runs once per
// process, so this program holds one test.
#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include "cam_model.h"
#include "cam_part.h"
#include "line_visibility.h"
#include "canvas_events.h"
#include "platform.h"
#include "shell_globals.h"
#include "startup.h"
#include "startup_support.h"
#include "support.h"
#include "tools.h"
#include "test_display.h"
#include "tools_draw.h"

using namespace starttest;

namespace {

int combo_items(GtkWidget *combo)
{
    GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    return gtk_tree_model_iter_n_children(model, nullptr);
}

std::string combo_text(GtkWidget *combo, int index)
{
    GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    GtkTreeIter iter;
    if (!gtk_tree_model_iter_nth_child(model, &iter, nullptr, index))
        return "";
    gchar *text = nullptr;
    gtk_tree_model_get(model, &iter, 0, &text, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

TEST(Startup, OpensTheSingleArgumentShowsItAndWritesThePreferencesBack)
{
    test_folders folders;
    setenv("QUENDAL_ROOT", folders.root.c_str(), 1);
    setenv("USERPROFILE", folders.profile.c_str(), 1);
    unsetenv("DEBUG_KORVEL");

    // Preferences with the extended tools, and a model file whose name has
    // a blank; both written before the program's own start.
    prefs = new VPrefs;
    prefs->enable_extended_tools = true;
    prefs->pick_dist = 1.75;
    ASSERT_TRUE(write_prefs_file(prefs, folders.prefs_path()));
    std::string model_path = folders.base + "/heel counter.vmd";
    ASSERT_TRUE(write_model_file(model_path, "Heel counter"));
    delete prefs;
    prefs = nullptr;

    const char *args[] = {"/some/where/korvel-under-test", model_path.c_str()};
    korvel_prepare_process(quendal::program_arguments(2, const_cast<char **>(args)));
    std::vector<std::string> argv_text = {"korvel", model_path};
    std::vector<char *> argv_vector = {&argv_text[0][0], &argv_text[1][0], nullptr};
    int argc = 2;
    char **argv = argv_vector.data();
    std::string why;
    if (!testdisplay::ensure(&why))
        GTEST_SKIP() << why;
    korvel_start(argc, argv);

    std::string log = folders.log();
    EXPECT_EQ(log.find("Starting korvel version 3.5.20...\n"), 0u) << log;
    EXPECT_NE(log.find("Arg[1]='" + model_path + "'\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error reading preferences file"), std::string::npos) << log;

    // The preferences read, the model of the file shown, unchanged.
    ASSERT_NE(prefs, nullptr);
    EXPECT_TRUE(prefs->enable_extended_tools);
    EXPECT_DOUBLE_EQ(prefs->pick_dist, 1.75);
    ASSERT_NE(current_model, nullptr);
    ASSERT_EQ(current_model->cam_parts.count, 1);
    ASSERT_NE(current_part, nullptr);
    EXPECT_EQ(current_part, current_model->cam_parts.first->data);
    ASSERT_NE(current_part->part, nullptr);
    EXPECT_STREQ(current_part->part->name, "Heel counter");
    ASSERT_NE(current_part->base_spart, nullptr);
    EXPECT_EQ(current_part->base_spart->lines.count, 1);
    EXPECT_FALSE(current_model->modified);
    EXPECT_NE(model_server, nullptr);
    EXPECT_NE(host_name[0], '\0');

    // The canvas sits in the main window's centre cell and gets drawn.
    ASSERT_NE(main_window, nullptr);
    ASSERT_NE(canvas_widget, nullptr);
    EXPECT_EQ(gtk_widget_get_parent(canvas_widget), lookup_widget(main_window, "main_table"));
    EXPECT_STREQ(gtk_widget_get_name(canvas_widget), "main_dwarea");
    for (int i = 0; i < 3000 && (fit_view_pending || !gtk_widget_get_realized(canvas_widget)); ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(1000);
    }
    EXPECT_FALSE(fit_view_pending);  // the first expose fitted the view to the part
    EXPECT_LE(canvas_view->world[0].x, -20 + 1e-9);
    EXPECT_GE(canvas_view->world[1].x, 60 - 1e-9);

    // The configure handler gave the view the area's size.
    EXPECT_DOUBLE_EQ(canvas_view->viewport[1].x, canvas_widget->allocation.width);
    EXPECT_DOUBLE_EQ(canvas_view->viewport[1].y, canvas_widget->allocation.height);

    // Arming a tool presses its toggle on the toolbars and releases the
    // others, without running their "released" commands again.
    GtkWidget *file_toolbar = lookup_widget(main_window, "file_toolbar");
    GtkWidget *draw_toolbar = lookup_widget(main_window, "draw_toolbar");
    ASSERT_TRUE(file_toolbar && draw_toolbar);
    GtkWidget *toggles[2] = {gtk_toggle_button_new_with_label("a"), gtk_toggle_button_new_with_label("b")};
    gtk_widget_set_name(toggles[0], "select_button");
    gtk_widget_set_name(toggles[1], "zoom_window_button");
    gtk_container_add(GTK_CONTAINER(file_toolbar), toggles[0]);
    gtk_container_add(GTK_CONTAINER(draw_toolbar), toggles[1]);
    static int released = 0;
    for (GtkWidget *t : toggles)
        g_signal_connect(t, "released", G_CALLBACK(+[](GtkButton *, gpointer) { ++released; }), nullptr);
    VPointerEventHandler pointer;
    set_current_handler(&pointer, "zoom_window_button", false);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[0])));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[1])));
    set_current_handler(&pointer, "select_button", false);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[0])));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[1])));
    EXPECT_NE(tool_cursor, nullptr);
    set_current_handler(nullptr, nullptr, false);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggles[0])));
    EXPECT_EQ(released, 0);

    // A screen of 144 dpi gets rulers of 24 pixels; 96 dpi changes nothing.
    GtkWidget *top = lookup_widget(main_window, "top_ruler");
    GtkWidget *left = lookup_widget(main_window, "left_ruler");
    gint w = 0, h = 0;
    gtk_widget_get_size_request(top, &w, &h);
    bool was_high = high_dpi_screen;
    EXPECT_FALSE(apply_high_dpi(main_window, 1.0));
    EXPECT_FALSE(apply_high_dpi(main_window, -1));
    EXPECT_EQ(high_dpi_screen, was_high);
    EXPECT_TRUE(apply_high_dpi(main_window, 1.5));
    EXPECT_TRUE(high_dpi_screen);
    gtk_widget_get_size_request(top, &w, &h);
    EXPECT_EQ(h, 24);
    gtk_widget_get_size_request(left, &w, &h);
    EXPECT_EQ(w, 24);

    // The tool selector: "No Tool" and T1 to T31, T1 selected.
    GtkWidget *combo = lookup_widget(main_window, "tool_combo");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo_items(combo), 32);
    EXPECT_EQ(combo_text(combo, 1), "T1");
    EXPECT_EQ(combo_text(combo, 31), "T31");
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), 1);

    // New lines get the quality of the pressed quality button: Q1.
    ASSERT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(main_window, "qual_1"))));
    EXPECT_EQ(current_qual, 1);

    // A pick in the tool selector gives the keyboard back to the canvas; a
    // click on the selector does not keep it.
    EXPECT_FALSE(gtk_combo_box_get_focus_on_click(GTK_COMBO_BOX(combo)));
    gtk_widget_grab_focus(combo);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 3);
    GtkWindow *window = GTK_WINDOW(gtk_widget_get_toplevel(canvas_widget));
    for (int i = 0; i < 100 && gtk_window_get_focus(window) != canvas_widget; ++i) {
        while (gtk_events_pending())
            gtk_main_iteration();
        g_usleep(1000);
    }
    EXPECT_EQ(gtk_window_get_focus(window), canvas_widget);
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);

    // F10 reaches View > Show / Hide Lines, not GTK's menu-bar key.
    gchar *menu_bar_key = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-menu-bar-accel", &menu_bar_key, nullptr);
    EXPECT_STREQ(menu_bar_key, "");
    g_free(menu_bar_key);
    GdkKeymapKey *keys = nullptr;
    gint n_keys = 0;
    if (gdk_keymap_get_entries_for_keyval(nullptr, GDK_F10, &keys, &n_keys) && n_keys > 0) {
        GdkEvent *press = gdk_event_new(GDK_KEY_PRESS);
        press->key.window = GDK_WINDOW(g_object_ref(main_window->window));
        press->key.send_event = TRUE;
        press->key.keyval = GDK_F10;
        press->key.hardware_keycode = keys[0].keycode;
        press->key.group = keys[0].group;
        gtk_main_do_event(press);
        gdk_event_free(press);
        while (gtk_events_pending())
            gtk_main_iteration();
        ASSERT_NE(vis_dialog, nullptr);
        EXPECT_TRUE(gtk_widget_get_visible(vis_dialog));
        gtk_widget_hide(vis_dialog);
    }
    g_free(keys);

    // What the user changed during the run goes back to the file.
    prefs->pick_dist = 2.5;
    ASSERT_TRUE(korvel_stop());
    VPrefs *written = read_prefs_object(folders.prefs_path());
    ASSERT_NE(written, nullptr);
    EXPECT_DOUBLE_EQ(written->pick_dist, 2.5);
    EXPECT_TRUE(written->enable_extended_tools);
    delete written;
}

}  // namespace
