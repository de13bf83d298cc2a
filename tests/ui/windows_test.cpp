// Every window of the layouts: built hidden, every named widget found by
// name with its type, its signals bound, its settings, and the nested loops
// of the message and value windows.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <map>
#include <set>

#include "callbacks.h"
#include "drawing_dialogs.h"
#include "grading_dialogs.h"
#include "import_dialog.h"
#include "interface.h"
#include "mark_dialogs.h"
#include "modal_windows.h"
#include "ui_test_support.h"

using uitest::connected;
using uitest::gtk_test;
using uitest::scripted_user;
using uitest::warning_capture;

namespace {

// The type is held as a function, not as a GType value, because type ids are handed out at run
// time. The table is already read when the tests are registered, before GTK is started, and
// w.type() is called later from a running test.
struct named_widget {
    const char *name;
    GType (*type)();
};

// The handler is kept as a plain pointer since the handlers have different signatures. connected()
// compares signal and function address, so the user data given at connection time plays no part in
// the check.
struct bound_signal {
    const char *widget;
    const char *signal;
    gpointer handler;
};

// One row describes one window and drives all the WindowTest bodies. The tests look widgets up by
// name and compare sets of names, so the order of the rows in widgets is for the reader and is not
// checked. An empty escape list makes the Escape test pass without looking at anything.
struct window_case {
    const char *name;
    GtkWidget *(*create)();
    const char *title;
    int width, height;
    bool modal, centred;
    std::vector<named_widget> widgets;  // creation order, top-level first
    std::vector<bound_signal> signals;
    std::vector<const char *> escape;   // buttons whose "clicked" Escape fires
};

// Turns a function into the gpointer that bound_signal stores and that g_signal_handler_find
// expects, whatever the signature of the function.
#define H(f) reinterpret_cast<gpointer>(f)

// The table sits inside a function so that it exists by the first call, whichever comes first: the
// name generator during test registration or a test. The reference stays valid for the whole run,
// so param() can hand out rows without copying them.
const std::vector<window_case> &window_cases()
{
    static const std::vector<window_case> cases = {
        {"Korvel", create_Korvel, "Korvel - QUENDAL's mini-CAM/Digitizing/Grading System.", 992, 736, false, false,
         {{"Korvel", gtk_window_get_type},
          {"vbox1", gtk_vbox_get_type},
          {"handlebox1", gtk_handle_box_get_type},
          {"menubar", gtk_menu_bar_get_type},
          {"file_tools_handle", gtk_handle_box_get_type},
          {"file_toolbar", gtk_toolbar_get_type},
          {"draw_tools_handle", gtk_handle_box_get_type},
          {"draw_toolbar", gtk_toolbar_get_type},
          {"hbox1", gtk_hbox_get_type},
          {"main_table", gtk_table_get_type},
          {"top_ruler", gtk_hruler_get_type},
          {"left_ruler", gtk_vruler_get_type},
          {"top_left_arrow", gtk_arrow_get_type},
          {"bottom_left_arrow", gtk_arrow_get_type},
          {"bottom_right_arrow", gtk_arrow_get_type},
          {"top_right_arrow", gtk_arrow_get_type},
          {"right_scrollbar", gtk_vscrollbar_get_type},
          {"bottom_scrollbar", gtk_hscrollbar_get_type},
          {"handlebox4", gtk_handle_box_get_type},
          {"scrolledwindow2", gtk_scrolled_window_get_type},
          {"viewport5", gtk_viewport_get_type},
          {"parts_toolbar", gtk_toolbar_get_type},
          {"handlebox3", gtk_handle_box_get_type},
          {"hbox4", gtk_hbox_get_type},
          {"main_statusbar", gtk_statusbar_get_type},
          {"vseparator1", gtk_vseparator_get_type},
          {"qual_0", gtk_radio_button_get_type},
          {"qual_1", gtk_radio_button_get_type},
          {"qual_2", gtk_radio_button_get_type},
          {"qual_3", gtk_radio_button_get_type},
          {"qual_4", gtk_radio_button_get_type},
          {"qual_6", gtk_radio_button_get_type},
          {"vseparator2", gtk_vseparator_get_type},
          {"tool_combo", gtk_combo_box_get_type},
          {"aux_line_togglebutton", gtk_toggle_button_get_type}},
         {{"Korvel", "delete_event", H(on_Korvel_delete_event)},
          {"Korvel", "key_press_event", H(on_Korvel_key_press_event)},
          {"Korvel", "key_release_event", H(on_Korvel_key_release_event)},
          {"qual_0", "clicked", H(on_qual_0_clicked)},
          {"qual_1", "clicked", H(on_qual_0_clicked)},
          {"qual_2", "clicked", H(on_qual_0_clicked)},
          {"qual_3", "clicked", H(on_qual_0_clicked)},
          {"qual_4", "clicked", H(on_qual_0_clicked)},
          {"qual_6", "clicked", H(on_qual_0_clicked)},
          {"tool_combo", "changed", H(on_tool_combo_changed)},
          {"aux_line_togglebutton", "toggled", H(on_aux_line_togglebutton_toggled)}},
         {}},
        {"scanner_dialog", create_scanner_dialog, "Scan Image", 480, 640, false, false,
         {{"scanner_dialog", gtk_window_get_type},
          {"vbox2", gtk_vbox_get_type},
          {"handlebox5", gtk_handle_box_get_type},
          {"table49", gtk_table_get_type},
          {"label295", gtk_label_get_type},
          {"label296", gtk_label_get_type},
          {"scanner_brightness_scale", gtk_hscale_get_type},
          {"scanner_contrast_scale", gtk_hscale_get_type},
          {"hbuttonbox18", gtk_hbutton_box_get_type},
          {"scanner_preview", gtk_button_get_type},
          {"scanner_scan_image", gtk_button_get_type},
          {"scanner_stop_scan", gtk_button_get_type},
          {"scanner_close", gtk_button_get_type},
          {"scanner_scrolledwindow", gtk_scrolled_window_get_type},
          {"scanner_statusbar", gtk_statusbar_get_type}},
         {{"scanner_dialog", "delete_event", H(on_scanner_dialog_delete_event)},
          {"scanner_preview", "clicked", H(on_scanner_preview_clicked)},
          {"scanner_scan_image", "clicked", H(on_scanner_scan_image_clicked)},
          {"scanner_stop_scan", "clicked", H(on_scanner_stop_scan_clicked)},
          {"scanner_close", "clicked", H(on_scanner_dialog_delete_event)}},
         {"scanner_close"}},
        {"about_dialog", create_about_dialog, "About Korvel", 288, 200, true, true,
         {{"about_dialog", gtk_window_get_type},
          {"vbox3", gtk_vbox_get_type},
          {"about_label", gtk_label_get_type},
          {"pixmap3", gtk_image_get_type},
          {"version_label", gtk_label_get_type},
          {"disclaimer_label", gtk_label_get_type},
          {"hbuttonbox1", gtk_hbutton_box_get_type},
          {"close", gtk_button_get_type}},
         {{"about_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"close", "clicked", H(on_close_clicked)}},
         {"close"}},
        {"message_dialog", create_message_dialog, "Message", 360, 140, true, true,
         {{"message_dialog", gtk_window_get_type},
          {"vbox5", gtk_vbox_get_type},
          {"hbox2", gtk_hbox_get_type},
          {"stop_pixmap", gtk_image_get_type},
          {"info_pixmap", gtk_image_get_type},
          {"info_label", gtk_label_get_type},
          {"hbuttonbox5", gtk_hbutton_box_get_type},
          {"message_ok_button", gtk_button_get_type}},
         {{"message_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"message_ok_button", "clicked", H(gtk_widget_hide)}},
         {"message_ok_button"}},
        {"value_dialog", create_value_dialog, "Enter Value", 360, 100, true, true,
         {{"value_dialog", gtk_window_get_type},
          {"vbox12", gtk_vbox_get_type},
          {"hbox3", gtk_hbox_get_type},
          {"pixmap2", gtk_image_get_type},
          {"vbox13", gtk_vbox_get_type},
          {"value_label", gtk_label_get_type},
          {"value_spinbutton", gtk_spin_button_get_type},
          {"value_entry", gtk_entry_get_type},
          {"hbuttonbox11", gtk_hbutton_box_get_type},
          {"value_cancel_button", gtk_button_get_type},
          {"value_ok_button", gtk_button_get_type}},
         {{"value_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"value_cancel_button", "clicked", H(gtk_widget_hide)},
          {"value_ok_button", "clicked", H(on_value_ok_button_clicked)}},
         {"value_cancel_button"}},
        {"login_dialog", create_login_dialog, "Login: ", 300, 150, true, true,
         {{"login_dialog", gtk_window_get_type},
          {"vbox11", gtk_vbox_get_type},
          {"table8", gtk_table_get_type},
          {"password_entry", gtk_entry_get_type},
          {"label55", gtk_label_get_type},
          {"username_entry", gtk_entry_get_type},
          {"label54", gtk_label_get_type},
          {"server_name", gtk_label_get_type},
          {"hbuttonbox10", gtk_hbutton_box_get_type},
          {"login_cancel_button", gtk_button_get_type},
          {"login_ok_button", gtk_button_get_type}},
         {{"login_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"password_entry", "activate", H(on_password_entry_activate)},
          {"username_entry", "activate", H(on_username_entry_activate)},
          {"login_cancel_button", "clicked", H(on_login_cancel_button_clicked)},
          {"login_ok_button", "clicked", H(on_login_ok_button_clicked)}},
         {"login_cancel_button"}},
    };
    return cases;
}

// Every widget below `widget` that carries a name of its own (not its class
// name), except the inside of buttons and other composite widgets, and,
// for the main window, except the menus (the menu tests cover them).
void collect_named(GtkWidget *widget, std::vector<GtkWidget *> &out)
{
    // GTK answers with the class name when no name was set, so equality here means an unnamed
    // widget. A label without a name reports "GtkLabel" and is left out, while "about_label" is
    // collected.
    if (g_strcmp0(gtk_widget_get_name(widget), G_OBJECT_TYPE_NAME(widget)) != 0)
        out.push_back(widget);
    // This comes after the name check, so a named button is still collected and just its contents
    // are passed over. The last condition also keeps plain widgets such as labels away from the
    // container cast below.
    if (GTK_IS_BUTTON(widget) || GTK_IS_MENU_BAR(widget) || GTK_IS_COMBO_BOX(widget) || GTK_IS_ENTRY(widget) ||
        !GTK_IS_CONTAINER(widget))
        return;
    // Internal children, such as the scrollbars a scrolled window makes for itself, are not in
    // this list, so they are not reported as stray widgets. The list belongs to the caller but the
    // widgets in it do not, which is why the list alone is freed.
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *l = children; l; l = l->next)
        collect_named(GTK_WIDGET(l->data), out);
    g_list_free(children);
}

// The parameter is an index into window_cases(). Each test body runs once per index with a window
// built just for it, so a test may change its window without affecting the others.
class WindowTest : public gtk_test, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        // The base set-up starts GTK and registers the pixmap folder, and both have to be in place
        // before a constructor creates widgets and loads images.
        gtk_test::SetUp();
        window_ = param().create();
    }
    void TearDown() override
    {
        // GTK keeps its own reference to a top-level window, so it lives until it is destroyed
        // explicitly. The pointer is still null if no window was created, and a null must not
        // reach gtk_widget_destroy.
        if (window_)
            gtk_widget_destroy(window_);
    }
    // The index is not range-checked here, so the range given where the suite is instantiated has
    // to stay within the table.
    const window_case &param() const { return window_cases()[GetParam()]; }
    GtkWidget *window_ = nullptr;
};

TEST_P(WindowTest, BuildsHiddenWithItsTopLevelSettings)
{
    const window_case &c = param();
    ASSERT_TRUE(GTK_IS_WINDOW(window_));
    // A GtkDialog is a GtkWindow too and would pass the line above, so the plain window is checked
    // separately. The constructors must build bare windows with their own boxes and button rows.
    EXPECT_FALSE(GTK_IS_DIALOG(window_));
    EXPECT_FALSE(gtk_widget_get_visible(window_));
    EXPECT_STREQ(gtk_widget_get_name(window_), c.name);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), c.title);
    gint width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(window_), &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // GTK returns an int-sized gboolean; bool() brings it to the same type as the table's field
    // before the comparison.
    EXPECT_EQ(bool(gtk_window_get_modal(GTK_WINDOW(window_))), c.modal);
    GtkWindowPosition position;
    // The placement policy is read as a property because gtk_window_get_position answers with
    // coordinates instead. The closing nullptr ends the argument list.
    g_object_get(window_, "window-position", &position, nullptr);
    EXPECT_EQ(position, c.centred ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
    EXPECT_NE(gtk_window_get_type_hint(GTK_WINDOW(window_)), GDK_WINDOW_TYPE_HINT_DIALOG);
    // GtkTooltips is not a widget and has no place in the widget tree, so it is found through the
    // window's object data under this key.
    EXPECT_TRUE(GTK_IS_TOOLTIPS(g_object_get_data(G_OBJECT(window_), "tooltips")));
}

TEST_P(WindowTest, EveryNamedWidgetIsFoundWithItsType)
{
    // Capture starts after SetUp has built the window, so it covers the lookups below and not the
    // construction. It hears messages without a log domain; warnings that GTK logs under its own
    // domain go past it.
    warning_capture warnings;
    for (const named_widget &w : param().widgets) {
        GtkWidget *found = lookup_widget(window_, w.name);
        ASSERT_NE(found, nullptr) << w.name;
        // This asks for the exact class, not for a subclass. aux_line_togglebutton must be a plain
        // GtkToggleButton, and a GtkRadioButton in its place would fail even though it derives
        // from one.
        EXPECT_EQ(G_OBJECT_TYPE(found), w.type()) << w.name << " is a " << G_OBJECT_TYPE_NAME(found);
        EXPECT_STREQ(gtk_widget_get_name(found), w.name);
        // This is the way back: starting from the widget alone, layout_toplevel must arrive at the
        // very window the search began in.
        EXPECT_EQ(layout_toplevel(found), window_) << w.name;
        // Shown by the constructor, except the top-level itself.
        if (found != window_) {
            // The flag tested is the widget's own, so it can be true while the window around it is
            // still hidden. Showing the window later then brings up its contents without further
            // calls.
            EXPECT_TRUE(gtk_widget_get_visible(found)) << w.name;
        }
    }
    EXPECT_TRUE(warnings.messages().empty());
}

TEST_P(WindowTest, NoOtherWidgetCarriesAName)
{
    // The previous test goes from the table to the window; this one goes from the window to the
    // table. Together they make a widget that was added, renamed or dropped in one place alone
    // show up as a failure.
    std::set<std::string> expected;
    for (const named_widget &w : param().widgets)
        expected.insert(w.name);
    std::vector<GtkWidget *> named;
    collect_named(window_, named);
    std::set<std::string> seen;
    for (GtkWidget *w : named) {
        std::string name = gtk_widget_get_name(w);
        EXPECT_TRUE(expected.count(name)) << "unexpected widget " << name;
        // insert() reports false in second when the name was already there. Names must be unique
        // within a window because each one is also the key of an object data entry, and a second
        // widget under the same key would replace the first.
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
        // The window's data entry must point to the same widget that the walk through the
        // containers met, so that lookup by name and the real tree agree.
        EXPECT_EQ(g_object_get_data(G_OBJECT(window_), name.c_str()), w) << name;
    }
    // With no name outside the table, equal sizes mean equal sets. For about_dialog, eight rows
    // call for eight different names in the tree; seven would mean that a listed widget is not
    // reached by the walk.
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_P(WindowTest, SignalsAreBoundToTheirHandlers)
{
    for (const bound_signal &s : param().signals) {
        GtkWidget *widget = lookup_widget(window_, s.widget);
        ASSERT_NE(widget, nullptr) << s.widget;
        // One matching connection is enough for this to hold. The handler is not run, so the test
        // has none of the effects of the command behind it.
        EXPECT_TRUE(connected(widget, s.signal, s.handler)) << s.widget << " " << s.signal;
    }
}

TEST_P(WindowTest, EscapeIsTheAcceleratorOfTheCloseButton)
{
    for (const char *name : param().escape) {
        GtkWidget *button = lookup_widget(window_, name);
        ASSERT_NE(button, nullptr);
        auto keys = uitest::accelerators_of(button);
        // The list holds just the visible accelerators, and there must be exactly one. The
        // assertion also guards keys[0] below, which would be invalid on an empty list.
        ASSERT_EQ(keys.size(), 1u) << name;
        EXPECT_EQ(keys[0].first, guint(GDK_Escape));
        // No modifier may be part of the accelerator: Escape by itself has to fire it, not a
        // combination such as Shift and Escape.
        EXPECT_EQ(keys[0].second, 0u);
    }
}

// The upper bound is exclusive, so the range gives the indices 0 to 5 for the six rows. A seventh
// row in the table needs a 7 here; with 6 it would compile and not be tested.
INSTANTIATE_TEST_SUITE_P(AllWindows, WindowTest, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // The window's name becomes the last part of the test name, as in
                             // AllWindows/WindowTest.SignalsAreBoundToTheirHandlers/login_dialog.
                             // GoogleTest accepts letters, digits and underscores here and wants
                             // each name once, so window names have to keep to that.
                             return std::string(window_cases()[info.param].name);
                         });

// --- per-window settings ---------------------------------------------------

using MainWindowTest = gtk_test;

TEST_F(MainWindowTest, InitialStateOfTheStatusRowAndWorkArea)
{
    GtkWidget *korvel = create_Korvel();
    for (const char *q : {"qual_0", "qual_1", "qual_2", "qual_3", "qual_4", "qual_6"}) {
        GtkWidget *button = lookup_widget(korvel, q);
        // The comparison on the right is true for qual_1 alone, so one line checks both that this
        // button starts pressed and that the other five do not.
        EXPECT_EQ(bool(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(button))), std::string(q) == "qual_1") << q;
        // With the mode off, a radio button is drawn as a push button that stays down, without the
        // round indicator.
        EXPECT_FALSE(gtk_toggle_button_get_mode(GTK_TOGGLE_BUTTON(button))) << q;
    }
    // One radio group for the six buttons.
    EXPECT_EQ(g_slist_length(gtk_radio_button_get_group(GTK_RADIO_BUTTON(lookup_widget(korvel, "qual_6")))), 6u);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(lookup_widget(korvel, "qual_6"))), "Hole");

    GtkWidget *combo = lookup_widget(korvel, "tool_combo");
    // Minus one means that no row is selected. The list does hold one row, "No Tool", but it is
    // not chosen at the start.
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(combo)), -1);
    GtkTreeModel *model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    EXPECT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 1);
    GtkTreeIter first;
    ASSERT_TRUE(gtk_tree_model_get_iter_first(model, &first));
    gchar *text = nullptr;
    // The model returns a copy of the string, which has to be freed here. The -1 ends the list of
    // column and pointer pairs.
    gtk_tree_model_get(model, &first, 0, &text, -1);
    EXPECT_STREQ(text, "No Tool");
    g_free(text);

    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(korvel, "aux_line_togglebutton"))));
    // The toolbars are built without any items, so whatever fills them has to run after
    // create_Korvel().
    for (const char *t : {"file_toolbar", "draw_toolbar", "parts_toolbar"})
        EXPECT_EQ(gtk_toolbar_get_n_items(GTK_TOOLBAR(lookup_widget(korvel, t))), 0) << t;
    EXPECT_EQ(gtk_toolbar_get_style(GTK_TOOLBAR(lookup_widget(korvel, "file_toolbar"))), GTK_TOOLBAR_ICONS);
    GtkWidget *parts = lookup_widget(korvel, "parts_toolbar");
    EXPECT_EQ(gtk_toolbar_get_style(GTK_TOOLBAR(parts)), GTK_TOOLBAR_BOTH);
    EXPECT_EQ(gtk_toolbar_get_orientation(GTK_TOOLBAR(parts)), GTK_ORIENTATION_VERTICAL);

    // The centre cell of the 3 x 3 table is left for the canvas.
    GtkWidget *table = lookup_widget(korvel, "main_table");
    GList *children = gtk_container_get_children(GTK_CONTAINER(table));
    // Nine cells less the free one leave eight children. The loop below then shows that the free
    // cell is the one at column 1, row 1, counted from zero.
    EXPECT_EQ(g_list_length(children), 8u);
    for (GList *l = children; l; l = l->next) {
        guint left, top;
        gtk_container_child_get(GTK_CONTAINER(table), GTK_WIDGET(l->data), "left-attach", &left, "top-attach", &top,
                                nullptr);
        EXPECT_FALSE(left == 1 && top == 1) << gtk_widget_get_name(GTK_WIDGET(l->data));
    }
    g_list_free(children);

    gdouble lower, upper, position, max_size;
    gtk_ruler_get_range(GTK_RULER(lookup_widget(korvel, "left_ruler")), &lower, &upper, &position, &max_size);
    // The range runs backwards: a vertical ruler puts its lower value at the top, so 200 is at the
    // top edge and 0 at the bottom, and values grow upwards.
    EXPECT_DOUBLE_EQ(lower, 200);
    EXPECT_DOUBLE_EQ(upper, 0);
    GtkAdjustment *adj = gtk_range_get_adjustment(GTK_RANGE(lookup_widget(korvel, "right_scrollbar")));
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), 0);
    gtk_widget_destroy(korvel);
}

TEST_F(MainWindowTest, BuildingTriggersNoHandler)
{
    // The quality buttons, the combo and the toggle are set before their
    // handlers are connected: building shows no message.
    GtkWidget *korvel = create_Korvel();
    // A handler that ran during construction and reported something would have left this window
    // visible. It comes from notice_window() and not from this test, so it is not destroyed along
    // with the main window.
    EXPECT_FALSE(gtk_widget_get_visible(notice_window()));
    gtk_widget_destroy(korvel);
}

using SmallWindowTest = gtk_test;

// The signature is that of a GtkCallback, so the function can hand itself to gtk_container_forall.
// The data pointer must be a vector of widgets, as the cast cannot check it. Spin buttons are
// collected too, because GtkSpinButton derives from GtkEntry.
void collect_entries(GtkWidget *widget, gpointer data)
{
    if (GTK_IS_ENTRY(widget))
        static_cast<std::vector<GtkWidget *> *>(data)->push_back(widget);
    // forall also visits children a container keeps as internal, which gtk_container_get_children
    // leaves out. That way an entry inside a composite widget is reached as well.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), collect_entries, data);
}

// Return in an entry of a dialog presses its OK (the Coordinates dialog's
// Add Point): the button is the default and every entry activates it, a
// combo's entry included (Return no longer pops up its list).
TEST_F(SmallWindowTest, ReturnInAnEntryPressesTheDialogsOk)
{
    const struct {
        const char *what;
        GtkWidget *(*create)();
        const char *ok;
    } cases[] = {
        {"import", create_import_dialog, "import_ok_button"},
        {"size number and hole prompts", create_value_dialog, "value_ok_button"},
        {"coordinates", create_coordinates_dialog, "add_point_button"},
        {"notch", create_notch_dialog, "ok_button"},
        {"holes", create_holes_dialog, "ok_button"},
        {"text", create_text_dialog, "ok_button"},
        {"preferences", create_prefs_dialog, "ok_button"},
        {"grading sizes", create_grading_sizes_dialog, "ok_button"},
        {"part properties", create_part_dialog, "ok_button"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        GtkWidget *window = c.create();
        GtkWidget *ok = lookup_widget(window, c.ok);
        ASSERT_NE(ok, nullptr);
        // The window's default widget is what an entry with activates-default set passes its
        // Return to, so both halves are checked: the button here and each entry below.
        EXPECT_EQ(GTK_WINDOW(window)->default_widget, ok);
        std::vector<GtkWidget *> entries;
        collect_entries(window, &entries);
        // A window without entries would let the loop below succeed with nothing checked, and
        // front() further down needs at least one element.
        ASSERT_FALSE(entries.empty());
        for (GtkWidget *entry : entries)
            EXPECT_TRUE(gtk_entry_get_activates_default(GTK_ENTRY(entry))) << gtk_widget_get_name(entry);

        // Return in the first entry presses OK (the command's handler held
        // back).
        guint clicked = g_signal_lookup("clicked", GTK_TYPE_BUTTON);
        // The mask selects "clicked" handlers whose user data is null; the closure and function
        // arguments are ignored. The call returns how many it blocked, so a result above zero also
        // proves that the button had a handler bound. Blocking must come before the counter is
        // connected.
        EXPECT_GT(g_signal_handlers_block_matched(ok, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                                  clicked, 0, nullptr, nullptr, nullptr),
                  0u);
        int presses = 0;
        // The plus sign turns the lambda into a plain function pointer, which G_CALLBACK can cast.
        // The counter receives the address of presses, which stays valid because the window is
        // destroyed before this round of the loop ends.
        g_signal_connect(ok, "clicked", G_CALLBACK(+[](GtkButton *, gpointer n) { ++*static_cast<int *>(n); }),
                         &presses);
        // The button has to be realized before keyboard activation can press it, so the window is
        // shown first.
        gtk_widget_show(window);
        gtk_widget_activate(entries.front());
        // A button activated from the keyboard stays down for a moment and emits "clicked" from a
        // timeout, so the main loop has to run. The loop stops at the first press, or gives up
        // after 200 sleeps of 2 ms, about 0.4 seconds plus the time spent on events.
        for (int i = 0; i < 200 && presses == 0; ++i) {
            while (gtk_events_pending())
                gtk_main_iteration();
            g_usleep(2000);
        }
        EXPECT_EQ(presses, 1) << "Return in " << gtk_widget_get_name(entries.front());
        gtk_widget_destroy(window);
    }
    // An entry with a Return of its own keeps it: the login's user name
    // moves on to the password.
    GtkWidget *login = create_login_dialog();
    // If this entry activated the default button as well, Return in the user name would submit the
    // login before a password was typed.
    EXPECT_FALSE(gtk_entry_get_activates_default(GTK_ENTRY(lookup_widget(login, "username_entry"))));
    gtk_widget_destroy(login);
}

TEST_F(SmallWindowTest, ScannerScalesAndButtons)
{
    GtkWidget *scanner = create_scanner_dialog();
    for (const char *name : {"scanner_brightness_scale", "scanner_contrast_scale"}) {
        GtkWidget *scale = lookup_widget(scanner, name);
        GtkAdjustment *adj = gtk_range_get_adjustment(GTK_RANGE(scale));
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(adj), 0) << name;
        // Both scales run from -100 to 100 and start in the middle at 0. Arrow keys move them by 1
        // and page keys by 5, and no decimals are shown.
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(adj), -100) << name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), 100) << name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(adj), 1) << name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_increment(adj), 5) << name;
        EXPECT_EQ(gtk_scale_get_digits(GTK_SCALE(scale)), 0) << name;
        EXPECT_EQ(gtk_scale_get_value_pos(GTK_SCALE(scale)), GTK_POS_RIGHT) << name;
    }
    // The mnemonic in the label's text has to lead to the scale beside it, since a label cannot
    // take the focus itself.
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(lookup_widget(scanner, "label295"))),
              lookup_widget(scanner, "scanner_brightness_scale"));
    for (const char *name : {"scanner_preview", "scanner_scan_image", "scanner_stop_scan", "scanner_close"})
        EXPECT_FALSE(gtk_widget_get_can_focus(lookup_widget(scanner, name))) << name;
    GtkWidget *scrolled = lookup_widget(scanner, "scanner_scrolledwindow");
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(scrolled)), nullptr);
    GtkPolicyType h, v;
    gtk_scrolled_window_get_policy(GTK_SCROLLED_WINDOW(scrolled), &h, &v);
    EXPECT_EQ(h, GTK_POLICY_AUTOMATIC);
    EXPECT_EQ(v, GTK_POLICY_ALWAYS);
    gtk_widget_destroy(scanner);
}

TEST_F(SmallWindowTest, AboutBoxCloseButtonHidesIt)
{
    GtkWidget *about = create_about_dialog();
    GtkWidget *close = lookup_widget(about, "close");
    // A window remembers its focus widget while still hidden, so this can be checked before it is
    // shown.
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(about)), close);
    EXPECT_TRUE(gtk_widget_has_default(close));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(about, "version_label"))), "Version");
    const gchar *text = gtk_label_get_text(GTK_LABEL(lookup_widget(about, "about_label")));
    // The prefix ends at the opening bracket, so the text after it may change without breaking the
    // test.
    EXPECT_TRUE(g_str_has_prefix(text, "Korvel\n\nGrading and Digitizer System.\n(")) << text;
    // Pixbuf storage means that picture data was really loaded. An empty image or a stock icon
    // would report another storage type.
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(lookup_widget(about, "pixmap3"))), GTK_IMAGE_PIXBUF);
    gtk_widget_show(about);
    // The click runs its handlers before it returns, so the next line can check the result without
    // a turn of the main loop.
    gtk_button_clicked(GTK_BUTTON(close));
    EXPECT_FALSE(gtk_widget_get_visible(about));
    gtk_widget_destroy(about);
}

TEST_F(SmallWindowTest, LoginWindowEntriesAndKeys)
{
    GtkWidget *login = create_login_dialog();
    GtkWidget *username = lookup_widget(login, "username_entry");
    GtkWidget *password = lookup_widget(login, "password_entry");
    EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(password)));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(login)), username);
    EXPECT_TRUE(gtk_widget_has_default(lookup_widget(login, "login_ok_button")));
    // Rows top to bottom: server line across both columns, user, password.
    struct {
        const char *name;
        // These are cell edges, and the right one is exclusive: 0 to 2 covers both columns, 1 to 2
        // just the second. The row below the server line has top 1.
        guint left, right, top;
    } cells[] = {{"server_name", 0, 2, 0}, {"label54", 0, 1, 1}, {"username_entry", 1, 2, 1},
                 {"label55", 0, 1, 2}, {"password_entry", 1, 2, 2}};
    GtkWidget *table = lookup_widget(login, "table8");
    for (const auto &c : cells) {
        guint left, right, top;
        gtk_container_child_get(GTK_CONTAINER(table), lookup_widget(login, c.name), "left-attach", &left,
                                "right-attach", &right, "top-attach", &top, nullptr);
        EXPECT_EQ(left, c.left) << c.name;
        EXPECT_EQ(right, c.right) << c.name;
        EXPECT_EQ(top, c.top) << c.name;
    }
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(lookup_widget(login, "label55"))), password);

    gtk_widget_show(login);
    // Enter in the user name field moves on to the password field.
    gtk_widget_activate(username);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(login)), password);
    gtk_button_clicked(GTK_BUTTON(lookup_widget(login, "login_cancel_button")));
    EXPECT_FALSE(gtk_widget_get_visible(login));
    gtk_widget_destroy(login);
}

// --- the message window's nested loop --------------------------------------

using MessageWindowTest = gtk_test;

TEST_F(MessageWindowTest, WaitsUntilTheCloseButtonIsClicked)
{
    GtkWidget *message = create_message_dialog();
    GtkWidget *label = lookup_widget(message, "info_label");
    bool saw_info = false, saw_stop = false;
    std::string text;
    // The script must be set up before run_message_window, which does not return while the window
    // is up. Its ticks are then delivered by that nested loop, and the first ones answer false
    // until the window is visible.
    scripted_user user(message, [&] {
        if (!gtk_widget_get_visible(message))
            return false;
        text = gtk_label_get_text(GTK_LABEL(label));
        saw_info = gtk_widget_get_visible(lookup_widget(message, "info_pixmap"));
        saw_stop = gtk_widget_get_visible(lookup_widget(message, "stop_pixmap"));
        // The click hides the window and so ends the wait. Everything the test wants to know about
        // the open window has to be read before this line.
        gtk_button_clicked(GTK_BUTTON(lookup_widget(message, "message_ok_button")));
        return true;
    });
    // The percent sign must come through unchanged, which shows that the text is not taken as a
    // format string. TRUE asks for the info icon.
    run_message_window(message, "Saved 100% !", TRUE, nullptr);
    EXPECT_TRUE(user.finished());
    EXPECT_FALSE(user.timed_out());
    EXPECT_FALSE(gtk_widget_get_visible(message));
    EXPECT_EQ(text, "Saved 100% !");
    EXPECT_TRUE(saw_info);
    EXPECT_FALSE(saw_stop);
    gtk_widget_destroy(message);
}

TEST_F(MessageWindowTest, EscapeAndCloseBoxHideItAndTheWindowIsReused)
{
    GtkWidget *korvel = create_Korvel();
    GtkWidget *message = create_message_dialog();
    GtkWidget *label = lookup_widget(message, "info_label");
    {
        // An error message: stop icon; Escape closes it.
        bool saw_stop = false;
        // The block ends this script's life before the next one begins, so its tick and watchdog
        // are removed and cannot act on the second message.
        scripted_user user(message, [&] {
            if (!uitest::viewable(message))
                return false;
            saw_stop = gtk_widget_get_visible(lookup_widget(message, "stop_pixmap")) &&
                       !gtk_widget_get_visible(lookup_widget(message, "info_pixmap"));
            // The result says whether an accelerator was found and activated. A false keeps the
            // script running, so Escape is tried again at the next tick.
            return bool(gtk_accel_groups_activate(G_OBJECT(message), GDK_Escape, GdkModifierType(0)));
        });
        run_message_window(message, "No lines selected !", FALSE, korvel);
        EXPECT_TRUE(user.finished());
        EXPECT_FALSE(user.timed_out());
        EXPECT_TRUE(saw_stop);
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(message)), GTK_WINDOW(korvel));
    }
    {
        // The close box hides it; the same label shows the next text.
        scripted_user user(message, [&] {
            if (!uitest::viewable(message))
                return false;
            EXPECT_EQ(lookup_widget(message, "info_label"), label);
            // The handler of the delete event must hide the window and stop GTK from destroying
            // it, otherwise the label read after the loop would be gone.
            return bool(uitest::send_delete_event(message));
        });
        run_message_window(message, "Second", TRUE, nullptr);
        EXPECT_TRUE(user.finished());
        EXPECT_FALSE(user.timed_out());
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(label)), "Second");
    }
    EXPECT_FALSE(gtk_widget_get_visible(message));
    gtk_widget_destroy(message);
    gtk_widget_destroy(korvel);
}

TEST_F(MessageWindowTest, UnbuiltCommandsSayNotAvailableYet)
{
    GtkWidget *korvel = create_Korvel();
    GtkWidget *notice = notice_window();
    std::string text;
    bool info = false;
    scripted_user user(notice, [&] {
        if (!gtk_widget_get_visible(notice))
            return false;
        text = gtk_label_get_text(GTK_LABEL(lookup_widget(notice, "info_label")));
        info = gtk_widget_get_visible(lookup_widget(notice, "info_pixmap"));
        gtk_button_clicked(GTK_BUTTON(lookup_widget(notice, "message_ok_button")));
        return true;
    });
    // What every unbuilt menu command does, here for a menu item of the main
    // window (independent of which commands are built by now).
    show_not_available(lookup_widget(korvel, "invert_selection"));
    EXPECT_TRUE(user.finished());
    EXPECT_FALSE(user.timed_out());
    EXPECT_EQ(text, "Not available yet !");
    EXPECT_TRUE(info);
    // The call was given a menu item alone, so the main window has to be found from it, through
    // the menu, to become the parent of the message.
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(notice)), GTK_WINDOW(korvel));
    EXPECT_FALSE(gtk_widget_get_visible(notice));
    gtk_widget_destroy(korvel);
}

// --- the value window's nested loop ----------------------------------------

class ValueWindowTest : public gtk_test {
public:
    void SetUp() override
    {
        gtk_test::SetUp();
        window_ = create_value_dialog();
        // The spin button belongs to the window and goes with it, so TearDown destroys the window
        // alone.
        spin_ = lookup_widget(window_, "value_spinbutton");
    }
    void TearDown() override { gtk_widget_destroy(window_); }

    // Runs a prompt while `answer` plays the user once the window is up.
    const gchar *ask(const char *prompt, const char *initial, std::function<void()> answer)
    {
        // Returning true after the answer ends the ticks, so answer runs once per prompt, from
        // inside the nested loop. If it does not close the window, the watchdog does so after 20
        // seconds and the checks below fail.
        scripted_user user(window_, [&] {
            if (!uitest::viewable(window_))
                return false;
            answer();
            return true;
        });
        // The returned text is not freed by the tests, and each reads it before it starts another
        // prompt. A null means that the prompt was not confirmed.
        const gchar *result = run_value_window(window_, prompt, initial, nullptr);
        EXPECT_TRUE(user.finished());
        EXPECT_FALSE(user.timed_out());
        EXPECT_FALSE(gtk_widget_get_visible(window_));
        return result;
    }
    // This replaces the text of the field, as typing would. The number behind it is not set here,
    // so a test that confirms with OK also checks that the typed text counts.
    void type(const char *text) { gtk_entry_set_text(GTK_ENTRY(spin_), text); }
    void click(const char *button) { gtk_button_clicked(GTK_BUTTON(lookup_widget(window_, button))); }

    // These are public because the lambdas in the cancel test reach them through a ValueWindowTest
    // pointer, which C++ would refuse for protected members from the derived test class.
    GtkWidget *window_ = nullptr;
    GtkWidget *spin_ = nullptr;
};

TEST_F(ValueWindowTest, SpinButtonSettings)
{
    GtkAdjustment *adj = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin_));
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(adj), 1);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(adj), -1e20);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), 1e20);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(adj), 0.5);
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_increment(adj), 1);
    EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spin_)), 4u);
    EXPECT_TRUE(gtk_spin_button_get_numeric(GTK_SPIN_BUTTON(spin_)));
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window_)), spin_);
    EXPECT_TRUE(gtk_widget_has_default(lookup_widget(window_, "value_ok_button")));
    // The text entry is visible as built; it is the number prompt that hides it, as the test after
    // this one checks.
    EXPECT_TRUE(gtk_widget_get_visible(lookup_widget(window_, "value_entry")));
    // Letters are refused.
    type("12.5");
    // Position 4 is the end of "12.5", so the letter would be appended if it were accepted.
    gint position = 4;
    gtk_editable_insert_text(GTK_EDITABLE(spin_), "x", 1, &position);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin_)), "12.5");
    // Setting a text first deletes the old one and then inserts the new one in one piece. The "e"
    // makes the numeric check refuse the whole insertion, so the field ends up empty and does not
    // keep "12.5" or "13".
    type("1e3");
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(spin_)), "");
    // The arrows step by 0.5, the page keys by 1.
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin_), 2);
    // An increment of 0 leaves the amount to the adjustment: 2 plus a step of 0.5 gives 2.5, and a
    // page of 1 back gives 1.5.
    gtk_spin_button_spin(GTK_SPIN_BUTTON(spin_), GTK_SPIN_STEP_FORWARD, 0);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_)), 2.5);
    gtk_spin_button_spin(GTK_SPIN_BUTTON(spin_), GTK_SPIN_PAGE_BACKWARD, 0);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin_)), 1.5);
}

TEST_F(ValueWindowTest, OkReturnsWhatWasTyped)
{
    std::string prompt_seen, initial_seen;
    bool entry_hidden = false;
    const gchar *result = ask("Hole diameter:", "3.25", [&] {
        prompt_seen = gtk_label_get_text(GTK_LABEL(lookup_widget(window_, "value_label")));
        initial_seen = gtk_entry_get_text(GTK_ENTRY(spin_));
        entry_hidden = !gtk_widget_get_visible(lookup_widget(window_, "value_entry"));
        type("12.75");
        click("value_ok_button");
    });
    ASSERT_NE(result, nullptr);
    // The result is compared as a number because the text may carry padding zeros, as in
    // "12.7500". g_ascii_strtod reads a decimal point in every locale.
    EXPECT_DOUBLE_EQ(g_ascii_strtod(result, nullptr), 12.75);
    EXPECT_EQ(prompt_seen, "Hole diameter:");
    // The spin button shows four decimals, so the initial "3.25" appears as "3.2500".
    EXPECT_EQ(initial_seen, "3.2500");
    EXPECT_TRUE(entry_hidden);
    EXPECT_FALSE(value_window_pending(window_));
}

TEST_F(ValueWindowTest, NullInitialValueShowsZero)
{
    std::string initial_seen;
    const gchar *result = ask("Distance:", nullptr, [&] {
        initial_seen = gtk_entry_get_text(GTK_ENTRY(spin_));
        click("value_ok_button");
    });
    // The constructor leaves the value at 1, so this shows that a null initial value really resets
    // the field to 0.
    EXPECT_EQ(initial_seen, "0.0000");
    ASSERT_NE(result, nullptr);
    EXPECT_DOUBLE_EQ(g_ascii_strtod(result, nullptr), 0);
}

TEST_F(ValueWindowTest, CancelEscapeAndCloseBoxReturnNull)
{
    struct {
        const char *how;
        std::function<void(ValueWindowTest *)> close;
    } cases[] = {
        {"cancel", [](ValueWindowTest *t) { t->click("value_cancel_button"); }},
        {"escape",
         [](ValueWindowTest *t) { gtk_accel_groups_activate(G_OBJECT(t->window_), GDK_Escape, GdkModifierType(0)); }},
        {"close box", [](ValueWindowTest *t) { uitest::send_delete_event(t->window_); }},
    };
    for (auto &c : cases) {
        const gchar *result = ask("Radius:", "1", [&] {
            // A value is typed before each way of closing, so a null result shows that the input
            // is dropped and not that the field was untouched.
            type("42");
            c.close(this);
        });
        EXPECT_EQ(result, nullptr) << c.how;
        EXPECT_FALSE(value_window_pending(window_)) << c.how;
    }
    // The window answers the next prompt as before.
    const gchar *result = ask("Radius:", "1", [&] {
        type("7");
        click("value_ok_button");
    });
    ASSERT_NE(result, nullptr);
    EXPECT_DOUBLE_EQ(g_ascii_strtod(result, nullptr), 7);
}

TEST_F(ValueWindowTest, SecondPromptWhileOneWaitsReturnsNullAtOnce)
{
    bool second_was_null = false;
    const gchar *result = ask("First:", "5", [&] {
        // The call is made from within the first prompt's tick. If it waited, the tick could not
        // run again while still inside its own callback, and the watchdog alone would end the
        // test.
        second_was_null = run_value_window(window_, "Second:", "6", nullptr) == nullptr;
        // The first prompt is left alone.
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(lookup_widget(window_, "value_label"))), "First:");
        EXPECT_TRUE(gtk_widget_get_visible(window_));
        click("value_ok_button");
    });
    EXPECT_TRUE(second_was_null);
    ASSERT_NE(result, nullptr);
    // The answer is the first prompt's initial 5; a 6 would mean that the refused prompt had
    // overwritten the field.
    EXPECT_DOUBLE_EQ(g_ascii_strtod(result, nullptr), 5);
}

TEST_F(ValueWindowTest, WindowWithoutItsWidgetsGivesNull)
{
    GtkWidget *message = create_message_dialog();
    // Capture starts after the window is built, so the warnings counted below come from the prompt
    // call alone.
    warning_capture warnings;
    // No scripted user is set up here, so the call has to give up before it enters its loop;
    // nothing would close the window otherwise.
    EXPECT_EQ(run_value_window(message, "x", "1", nullptr), nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(message));
    EXPECT_FALSE(value_window_pending(message));
    EXPECT_FALSE(warnings.messages().empty());
    gtk_widget_destroy(message);
}

}  // namespace
