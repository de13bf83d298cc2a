// The dialogs of markers, hole rows, notches, parallels and pattern copies
// under Xvfb: every named widget with its type, the spin ranges, Cancel /
// Escape / OK, and the commands that fill them and read them back.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_test_support.h"
#include "mark_dialogs.h"
#include "marks.h"
#include "ui_test_support.h"

using namespace cmdtest;
using frametest::line;

namespace {

// Checks the five mark dialogs at two levels. A table describes how each one must look when
// freshly built, and the parameterised tests build a new dialog for each test and compare it with
// its row. The command tests then open the dialogs through their menu commands, type into the
// fields and press OK, and look at the preferences, which are kept in millimetres, and at the
// values handed to the pick tools. Those dialogs sit in global pointers and are hidden, not
// destroyed, between tests. GTK has to be started before a widget is created.
struct named_widget {
    const char *name;
    GType (*type)();
};

// What the spin button holds right after creation, before a command fills it from the preferences.
// The page is the page increment; the page size is checked separately.
struct spin_range {
    const char *name;
    double value, lower, upper, step, page;
    guint digits;
};

// The rows are filled by position, so the order of these fields is part of the table: a field
// added in the middle shifts the values after it.
struct dialog_case {
    const char *name;
    // Builds a new hidden dialog on each call.
    GtkWidget *(*create)();
    const char *title;
    std::vector<named_widget> widgets;  // creation order, top-level first
    std::vector<spin_range> spins;
    // The button names are kept per dialog because they differ: the notch dialog cancels with
    // "button4", and the parallel dialog uses "button6" and "button24".
    const char *cancel;
    const char *ok;
    gpointer ok_handler;
    // Labels that begin with "unit" until a command writes the real unit, such as "mm" or "cm",
    // into them.
    std::vector<const char *> unit_labels;
};

// A function pointer does not convert to gpointer by itself in C++; the cast lets handlers be
// stored in the table and compared with connected ones.
#define H(f) reinterpret_cast<gpointer>(f)

const std::vector<dialog_case> &dialog_cases()
{
    // Built on the first call and shared afterwards. That call can come from the naming of the
    // tests, before GTK is started, so the table holds type getters and create functions that are
    // run later instead of their results.
    static const std::vector<dialog_case> cases = {
        {"marker_dialog", create_marker_dialog, "Marker",
         {{"marker_dialog", gtk_dialog_get_type},
          {"dialog_vbox4", gtk_vbox_get_type},
          {"table11", gtk_table_get_type},
          {"distance_spinbutton", gtk_spin_button_get_type},
          {"label72", gtk_label_get_type},
          {"label71", gtk_label_get_type},
          {"width_spinbutton", gtk_spin_button_get_type},
          {"label70", gtk_label_get_type},
          {"units1", gtk_label_get_type},
          {"units2", gtk_label_get_type},
          {"dialog_action_area4", gtk_hbutton_box_get_type},
          {"cancel_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"distance_spinbutton", 7, 0, 500, 0.5, 1, 4}, {"width_spinbutton", 2, 0, 100, 0.5, 1, 4}},
         "cancel_button", "ok_button", H(on_marker_dialog_ok_button_clicked), {"units1", "units2"}},
        {"holes_dialog", create_holes_dialog, "Displace Holes",
         {{"holes_dialog", gtk_dialog_get_type},
          {"vbox14", gtk_vbox_get_type},
          {"table12", gtk_table_get_type},
          {"label74", gtk_label_get_type},
          {"diameter_spinbutton", gtk_spin_button_get_type},
          {"label75", gtk_label_get_type},
          {"distance_spinbutton", gtk_spin_button_get_type},
          {"label76", gtk_label_get_type},
          {"spacing_spinbutton", gtk_spin_button_get_type},
          {"label73", gtk_label_get_type},
          {"units1", gtk_label_get_type},
          {"units2", gtk_label_get_type},
          {"units3", gtk_label_get_type},
          {"hbox5", gtk_hbutton_box_get_type},
          {"cancel_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"diameter_spinbutton", 1, 0, 500, 0.5, 1, 4},
          {"distance_spinbutton", 7, 0, 500, 0.5, 1, 4},
          {"spacing_spinbutton", 10, 0.001, 500, 0.5, 1, 4}},
         "cancel_button", "ok_button", H(on_holes_dialog_ok_button_clicked), {"units1", "units2", "units3"}},
        {"notch_dialog", create_notch_dialog, "Notch Parameters",
         {{"notch_dialog", gtk_dialog_get_type},
          {"vbox15", gtk_vbox_get_type},
          {"table13", gtk_table_get_type},
          {"deepness_spinbutton", gtk_spin_button_get_type},
          {"label78", gtk_label_get_type},
          {"label79", gtk_label_get_type},
          {"width_spinbutton", gtk_spin_button_get_type},
          {"label81", gtk_label_get_type},
          {"round_spinbutton", gtk_spin_button_get_type},
          {"label80", gtk_label_get_type},
          {"hbox9", gtk_hbox_get_type},
          {"inside_checkbutton", gtk_radio_button_get_type},
          {"outside_checkbutton", gtk_radio_button_get_type},
          {"label77", gtk_label_get_type},
          {"units1", gtk_label_get_type},
          {"units2", gtk_label_get_type},
          {"units3", gtk_label_get_type},
          {"hbox6", gtk_hbutton_box_get_type},
          {"button4", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"deepness_spinbutton", 3, 0, 500, 0.5, 1, 4},
          {"width_spinbutton", 3, 0, 500, 0.5, 1, 4},
          {"round_spinbutton", 0, 0, 500, 0.5, 1, 4}},
         "button4", "ok_button", H(on_notch_dialog_ok_button_clicked), {"units1", "units2", "units3"}},
        {"parallel_dialog", create_parallel_dialog, "Parallel Lines",
         {{"parallel_dialog", gtk_dialog_get_type},
          {"vbox16", gtk_vbox_get_type},
          {"table14", gtk_table_get_type},
          {"label83", gtk_label_get_type},
          {"distance_spinbutton", gtk_spin_button_get_type},
          {"label85", gtk_label_get_type},
          {"hbox10", gtk_hbox_get_type},
          {"inside_checkbutton", gtk_radio_button_get_type},
          {"outside_checkbutton", gtk_radio_button_get_type},
          {"label82", gtk_label_get_type},
          {"units", gtk_label_get_type},
          {"hbox7", gtk_hbutton_box_get_type},
          {"button6", gtk_button_get_type},
          {"button24", gtk_button_get_type}},
         {{"distance_spinbutton", 7, 0, 1000, 0.5, 1, 4}},
         "button6", "button24", H(on_button24_clicked), {"units"}},
        {"pattern_dialog", create_pattern_dialog, "Displace Pattern",
         {{"pattern_dialog", gtk_dialog_get_type},
          {"vbox28", gtk_vbox_get_type},
          {"table48", gtk_table_get_type},
          {"quantity_spinbutton", gtk_spin_button_get_type},
          {"label287", gtk_label_get_type},
          {"distance_spinbutton", gtk_spin_button_get_type},
          {"label288", gtk_label_get_type},
          {"spacing_spinbutton", gtk_spin_button_get_type},
          {"label289", gtk_label_get_type},
          {"label290", gtk_label_get_type},
          {"units1", gtk_label_get_type},
          {"units2", gtk_label_get_type},
          {"rotation_checkbutton", gtk_check_button_get_type},
          {"label294", gtk_label_get_type},
          {"hbox22", gtk_hbutton_box_get_type},
          {"cancel_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"quantity_spinbutton", 0, 0, 1000, 1, 1, 0},
          {"distance_spinbutton", 7, 0, 500, 0.5, 1, 4},
          {"spacing_spinbutton", 10, 0.001, 500, 0.5, 1, 4}},
         "cancel_button", "ok_button", H(on_pattern_dialog_ok_button_clicked), {"units1", "units2"}},
    };
    return cases;
}

void collect_named(GtkWidget *widget, std::vector<GtkWidget *> &out)
{
    const char *name = gtk_widget_get_name(widget);
    // GTK reports the type name for a widget that was given no name, so a name equal to the type
    // name marks an unnamed widget, which is left out.
    if (name && g_strcmp0(name, G_OBJECT_TYPE_NAME(widget)) != 0)
        out.push_back(widget);
    // gtk_container_forall also visits a container's internal children, which
    // gtk_container_foreach would skip. The vector travels through the data pointer because the
    // callback has to be a plain function without captures.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget *child, gpointer data) { collect_named(child, *static_cast<std::vector<GtkWidget *> *>(data)); },
            &out);
}

// The parameter is an index into dialog_cases(). SetUp builds that dialog anew for each test, so
// spin values changed by one test cannot reach another.
class MarkDialogTest : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        uitest::start_gtk();
        window_ = param().create();
    }
    void TearDown() override
    {
        // Null when creation gave nothing; destroying the top-level window takes its children with
        // it.
        if (window_)
            gtk_widget_destroy(window_);
    }
    const dialog_case &param() const { return dialog_cases()[GetParam()]; }
    GtkWidget *window_ = nullptr;
};

TEST_P(MarkDialogTest, BuildsHiddenWithTheSharedSettings)
{
    const dialog_case &c = param();
    // Asserted first, since the calls below cast the window to a GTK window and container.
    ASSERT_TRUE(GTK_IS_DIALOG(window_));
    // Creation leaves the top level hidden while its named children are already visible, as the
    // next test checks, so showing the window is enough to show the whole dialog.
    EXPECT_FALSE(gtk_widget_get_visible(window_));
    EXPECT_STREQ(gtk_widget_get_name(window_), c.name);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), c.title);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(window_)));
    EXPECT_EQ(gtk_container_get_border_width(GTK_CONTAINER(window_)), 1u);
    GtkWindowPosition position;
    // The position has no getter of its own and is read as a property; the closing nullptr ends
    // the argument list.
    g_object_get(window_, "window-position", &position, nullptr);
    EXPECT_EQ(position, GTK_WIN_POS_CENTER);
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(window_)), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_TRUE(gtk_widget_has_default(lookup_widget(window_, c.ok)));
    // Finding "unit" with rfind at position 0 is a prefix test, so a longer text such as "units"
    // passes too.
    for (const char *units : c.unit_labels)
        EXPECT_TRUE(std::string(gtk_label_get_text(GTK_LABEL(lookup_widget(window_, units)))).rfind("unit", 0) == 0);
}

TEST_P(MarkDialogTest, EveryNamedWidgetIsFoundWithItsType)
{
    // Set up before the lookups, so that a warning raised by one of them is caught and fails the
    // test.
    uitest::warning_capture warnings;
    std::set<std::string> expected;
    for (const named_widget &w : param().widgets) {
        expected.insert(w.name);
        GtkWidget *found = lookup_widget(window_, w.name);
        ASSERT_NE(found, nullptr) << w.name;
        // The exact type is compared, not a base type: a radio button is also a check button in
        // GTK, and a test by kind would let one pass for the other.
        EXPECT_EQ(G_OBJECT_TYPE(found), w.type()) << w.name << " is a " << G_OBJECT_TYPE_NAME(found);
        EXPECT_EQ(layout_toplevel(found), window_) << w.name;
        // The window itself is in the list but stays hidden until a command shows it, so it is
        // excepted.
        if (found != window_)
            EXPECT_TRUE(gtk_widget_get_visible(found)) << w.name;
    }
    EXPECT_TRUE(warnings.messages().empty());
    std::vector<GtkWidget *> named;
    // The lookups above show that the expected names can be found; this walk goes the other way
    // and shows that the widget tree holds no further named widget and no name twice.
    collect_named(window_, named);
    std::set<std::string> seen;
    for (GtkWidget *w : named) {
        std::string name = gtk_widget_get_name(w);
        EXPECT_TRUE(expected.count(name)) << "unexpected widget " << name;
        // insert() returns false in `second` when the name was already there, which is how a
        // repeated name is caught.
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
    }
    // With unexpected names already reported, equal sizes mean that each expected widget really
    // sits in the tree and is not merely known to the lookup.
    EXPECT_EQ(seen.size(), expected.size());
}

TEST_P(MarkDialogTest, SpinRanges)
{
    for (const spin_range &s : param().spins) {
        GtkWidget *spin = lookup_widget(window_, s.name);
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin)) << s.name;
        GtkAdjustment *adj = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin));
        // The starting value has to be read before the calls at the end of the loop, which move
        // it.
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(adj), s.value) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(adj), s.lower) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), s.upper) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(adj), s.step) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_increment(adj), s.page) << s.name;
        // GTK limits the value to the upper bound minus the page size, so a page size other than 0
        // would put the top of the range out of reach.
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_page_size(adj), 0) << s.name;
        EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spin)), s.digits) << s.name;
        EXPECT_TRUE(gtk_spin_button_get_numeric(GTK_SPIN_BUTTON(spin))) << s.name;
        // The spin button itself never goes past its bounds.
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), s.upper + 100);
        // For a range of 0 to 500 the value asked for is 600, and 500 must come back; below, the
        // spacing's lower bound of 0.001 is held in the same way.
        EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), s.upper) << s.name;
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), s.lower - 100);
        EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), s.lower) << s.name;
    }
}

TEST_P(MarkDialogTest, ButtonsAndSides)
{
    const dialog_case &c = param();
    GtkWidget *ok = lookup_widget(window_, c.ok);
    GtkWidget *cancel = lookup_widget(window_, c.cancel);
    EXPECT_TRUE(uitest::connected(ok, "clicked", c.ok_handler));
    // The five dialogs share this handler for the window's close button, although its name speaks
    // of another dialog.
    EXPECT_TRUE(uitest::connected(window_, "delete_event", H(on_about_dialog_delete_event)));
    auto keys = uitest::accelerators_of(cancel);
    // Escape must be the one accelerator of the cancel button; a second key would fail here.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, guint(GDK_Escape));
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(window_), ok), GTK_RESPONSE_OK);
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(window_), cancel), GTK_RESPONSE_CANCEL);
    // Read directly because not all dialogs offer a side: the result is null for markers, hole
    // rows and patterns, and only the notch and parallel dialogs enter the block.
    GtkWidget *inside = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(window_), "inside_checkbutton"));
    if (inside) {
        GtkWidget *outside = lookup_widget(window_, "outside_checkbutton");
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(inside)));
        // Buttons of one radio group share one list, so equal list pointers prove that choosing
        // one side clears the other.
        EXPECT_EQ(gtk_radio_button_get_group(GTK_RADIO_BUTTON(inside)),
                  gtk_radio_button_get_group(GTK_RADIO_BUTTON(outside)));
    }
}

// The end of the range is exclusive, so 0 to 5 covers the indexes 0 to 4. A dialog added to the
// table is not tested until this number is raised.
INSTANTIATE_TEST_SUITE_P(MarkDialogs, MarkDialogTest, ::testing::Range<size_t>(0, 5),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // The dialog's name becomes part of the test name, so it has to be
                             // unique and made of letters, digits and underscores.
                             return std::string(dialog_cases()[info.param].name);
                         });

// ---- the commands with their dialogs -----------------------------------------------

class MarkDialogCommands : public command_fixture {
protected:
    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        // The opening commands refuse to run without a selected line, and the pattern command also
        // wants something on the clipboard; both must be there before a dialog can be opened.
        select(add(line({{0, 0}, {10, 0}, {20, 0}})));
        clipboard.append(line({{-1, 0}, {1, 0}}));
    }
    void TearDown() override
    {
        // A pointer is null while its dialog has not been opened. Hiding keeps the widget for the
        // next command, whereas destroying it here would leave the global pointer dangling.
        for (GtkWidget *d : {marker_dialog, holes_dialog, pattern_dialog, notch_dialog, parallel_dialog})
            if (d)
                gtk_widget_hide(d);
        // Events queued by the hiding are handled while the fixture's data still exists, before
        // the base class takes it down.
        uitest::drain_events();
        command_fixture::TearDown();
    }
    static GtkWidget *w(GtkWidget *dialog, const char *name) { return lookup_widget(dialog, name); }
    static double value(GtkWidget *dialog, const char *name)
    {
        return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(dialog, name)));
    }
    // Sets the entry's text as typing would. The spin button takes over a typed text only when it
    // is updated, so these tests also cover that OK reads a field the user has not left yet.
    static void type(GtkWidget *dialog, const char *name, const char *text)
    {
        gtk_entry_set_text(GTK_ENTRY(w(dialog, name)), text);
    }
    // Emits the click directly, so the window need not be on the screen. The name is a parameter
    // because the parallel dialog's OK button is "button24".
    static void ok(GtkWidget *dialog, const char *name = "ok_button") { gtk_button_clicked(GTK_BUTTON(w(dialog, name))); }
    // The X server maps a window some time after it is shown. This polls up to 500 times with
    // pauses of 2 ms, about a second, and then gives up silently, so the caller has to check the
    // result itself.
    static void wait_viewable(GtkWidget *dialog)
    {
        for (int i = 0; i < 500 && !uitest::viewable(dialog); ++i) {
            uitest::drain_events();
            g_usleep(2000);
        }
    }
};

TEST_F(MarkDialogCommands, EscapeHidesWithoutRunningOk)
{
    struct opener {
        void (*open)(GtkMenuItem *, gpointer);
        // The address of the global pointer, not its value, because the dialog may not exist until
        // the command has created it.
        GtkWidget **dialog;
    } openers[] = {{on_add_marker_activate, &marker_dialog},
                   {on_displace_holes_activate, &holes_dialog},
                   {on_add_notch_activate, &notch_dialog},
                   {on_parallel_line_activate, &parallel_dialog},
                   {on_displace_pattern_activate, &pattern_dialog}};
    const double marker_dist = prefs->def_marker_dist, hole_dist = prefs->def_hole_dist,
                 parallel_dist = prefs->def_parallel_dist;
    for (const opener &o : openers) {
        o.open(nullptr, nullptr);
        ASSERT_NE(*o.dialog, nullptr);
        ASSERT_TRUE(gtk_widget_get_visible(*o.dialog));
        // GTK activates a widget's accelerator only while its window is viewable, so Escape sent
        // too early would do nothing.
        wait_viewable(*o.dialog);
        ASSERT_TRUE(uitest::viewable(*o.dialog)) << gtk_widget_get_name(*o.dialog);
        // A value typed and then abandoned.
        type(*o.dialog, "distance_spinbutton", "123");
        // The result is true only if an accelerator was found and run, which tells a working
        // Escape from a key that nobody took.
        EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(*o.dialog), GDK_Escape, GdkModifierType(0)));
        EXPECT_FALSE(gtk_widget_get_visible(*o.dialog)) << gtk_widget_get_name(*o.dialog);
    }
    // An abandoned dialog arms no tool, shows no message and leaves the stored distances alone.
    EXPECT_EQ(current_handler, nullptr);
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    EXPECT_EQ(prefs->def_marker_dist, marker_dist);
    EXPECT_EQ(prefs->def_hole_dist, hole_dist);
    EXPECT_EQ(prefs->def_parallel_dist, parallel_dist);
}

TEST_F(MarkDialogCommands, PatternKeepsStoredValuesOutsideTheSpinBounds)
{
    // Both values lie outside the fields' normal ranges, 0.0002 below 0.001 and 650 above 500. If
    // opening the dialog did not widen the bounds, the fields would be clamped and OK would store
    // the clamped values.
    prefs->def_hole_spacing = 0.0002;
    prefs->def_hole_dist = 650;
    on_displace_pattern_activate(nullptr, nullptr);
    ASSERT_NE(pattern_dialog, nullptr);
    EXPECT_DOUBLE_EQ(value(pattern_dialog, "quantity_spinbutton"), 0);
    EXPECT_NEAR(value(pattern_dialog, "spacing_spinbutton"), 0.0002, 1e-12);
    EXPECT_DOUBLE_EQ(value(pattern_dialog, "distance_spinbutton"), 650);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w(pattern_dialog, "units1"))), "mm");
    ok(pattern_dialog);
    EXPECT_FALSE(gtk_widget_get_visible(pattern_dialog));
    // Compared exactly: a field that was not edited must give back the stored number itself, not
    // one that went through a rounded text.
    EXPECT_EQ(prefs->def_hole_spacing, 0.0002);
    EXPECT_EQ(prefs->def_hole_dist, 650);
    EXPECT_EQ(pattern_tool_values.spacing, 0.0002);

    // Edited fields are read; the bounds come back for values inside them.
    on_displace_pattern_activate(nullptr, nullptr);
    type(pattern_dialog, "spacing_spinbutton", "12.5");
    type(pattern_dialog, "distance_spinbutton", "3");
    ok(pattern_dialog);
    EXPECT_DOUBLE_EQ(prefs->def_hole_spacing, 12.5);
    EXPECT_DOUBLE_EQ(prefs->def_hole_dist, 3);
    on_displace_pattern_activate(nullptr, nullptr);
    GtkAdjustment *adj = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(w(pattern_dialog, "distance_spinbutton")));
    // The previous OK stored 3, which is inside the normal range, so this opening must have put
    // the widened bound of 650 back to 500.
    EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), 500);

    // With a quantity the spacing is neither used for the count nor stored;
    // the rotation option keeps its state.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(pattern_dialog, "rotation_checkbutton")), FALSE);
    type(pattern_dialog, "quantity_spinbutton", "5");
    // Typed to show that it is ignored: with a quantity of 5 the stored spacing stays 12.5, and
    // the next opening shows 12.5 and not 40.
    type(pattern_dialog, "spacing_spinbutton", "40");
    ok(pattern_dialog);
    EXPECT_DOUBLE_EQ(prefs->def_hole_spacing, 12.5);
    EXPECT_DOUBLE_EQ(pattern_tool_values.quantity, 5);
    // The rotation option is handed on as a number, 0 for off.
    EXPECT_DOUBLE_EQ(pattern_tool_values.rotate, 0);
    on_displace_pattern_activate(nullptr, nullptr);
    // The quantity starts from 0 at each opening, while the spacing comes from the preferences and
    // the rotation button keeps its last state.
    EXPECT_DOUBLE_EQ(value(pattern_dialog, "quantity_spinbutton"), 0);
    EXPECT_DOUBLE_EQ(value(pattern_dialog, "spacing_spinbutton"), 12.5);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(pattern_dialog, "rotation_checkbutton"))));
}

TEST_F(MarkDialogCommands, NotchRoundCornersAreReadAndChecked)
{
    prefs->def_notch_width = 3;
    prefs->def_notch_deepness = 4;
    prefs->def_notch_roundcorners = 0;
    // The number of millimetres in a display unit. The stored width of 3 mm is shown as 3 / 10 =
    // 0.3 cm, and typed values are multiplied by 10 on the way back.
    prefs->length_units = 10;
    on_add_notch_activate(nullptr, nullptr);
    ASSERT_NE(notch_dialog, nullptr);
    EXPECT_DOUBLE_EQ(value(notch_dialog, "width_spinbutton"), 0.3);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w(notch_dialog, "units3"))), "cm");
    type(notch_dialog, "round_spinbutton", "0.2");  // 2 mm: not below half the width
    ok(notch_dialog);
    EXPECT_EQ(user.last_message(), "Round corners distance too large !");
    // The check comes before storing, so the refused radius does not reach the preferences.
    EXPECT_EQ(prefs->def_notch_roundcorners, 0);

    on_add_notch_activate(nullptr, nullptr);
    // 0.1 cm is 1 mm, below half the width of 3 and half the depth of 4.
    type(notch_dialog, "round_spinbutton", "0.1");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(notch_dialog, "inside_checkbutton")), TRUE);
    ok(notch_dialog);
    EXPECT_DOUBLE_EQ(prefs->def_notch_roundcorners, 1);
    EXPECT_DOUBLE_EQ(notch_tool_values.radius, 1);
    // The side is carried by the sign: inside turns the depth of 4 into -4 for the tool, while the
    // preference keeps the plain 4.
    EXPECT_DOUBLE_EQ(notch_tool_values.depth, -4);
    EXPECT_DOUBLE_EQ(prefs->def_notch_deepness, 4);
    on_add_notch_activate(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(value(notch_dialog, "round_spinbutton"), 0.1);
}

TEST_F(MarkDialogCommands, ParallelDistanceAndSide)
{
    prefs->def_parallel_dist = 7;
    // Inside makes the armed distance negative and outside leaves it positive, while the stored
    // one has no sign. The row with 0 also holds if the tool gets -0, since the two compare as
    // equal.
    struct row {
        const char *typed;
        bool inside;
        double stored, armed;
    } rows[] = {{"0", true, 0, 0}, {"4", true, 4, -4}, {"2.5", false, 2.5, 2.5}};
    for (const row &r : rows) {
        on_parallel_line_activate(nullptr, nullptr);
        ASSERT_NE(parallel_dialog, nullptr);
        type(parallel_dialog, "distance_spinbutton", r.typed);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(parallel_dialog, r.inside ? "inside_checkbutton"
                                                                                   : "outside_checkbutton")),
                                     TRUE);
        ok(parallel_dialog, "button24");
        EXPECT_FALSE(gtk_widget_get_visible(parallel_dialog));
        EXPECT_DOUBLE_EQ(prefs->def_parallel_dist, r.stored) << r.typed;
        EXPECT_DOUBLE_EQ(parallel_signed_distance, r.armed) << r.typed;
    }
    // The last row leaves 2.5 and outside, and the dialog must open again with both, although
    // inside is the choice of a newly built dialog.
    on_parallel_line_activate(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(value(parallel_dialog, "distance_spinbutton"), 2.5);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(parallel_dialog, "inside_checkbutton"))));
}

TEST_F(MarkDialogCommands, HolesAndMarkersStoreTheirPreferences)
{
    prefs->def_hole_dist = 7;
    prefs->def_hole_spacing = 10;
    prefs->def_hole_diameter = 1;
    on_displace_holes_activate(nullptr, nullptr);
    ASSERT_NE(holes_dialog, nullptr);
    // 12 is above the stored spacing of 10, so the holes would overlap.
    type(holes_dialog, "diameter_spinbutton", "12");  // larger than the spacing
    ok(holes_dialog);
    EXPECT_EQ(user.last_message(), "Spacing too small !");
    EXPECT_DOUBLE_EQ(prefs->def_hole_diameter, 1);

    on_displace_holes_activate(nullptr, nullptr);
    // The field is filled again from the preferences, so the refused 12 must be gone.
    EXPECT_DOUBLE_EQ(value(holes_dialog, "diameter_spinbutton"), 1);
    type(holes_dialog, "diameter_spinbutton", "10");  // equal to the spacing
    ok(holes_dialog);
    EXPECT_DOUBLE_EQ(prefs->def_hole_diameter, 10);
    // The same value goes to two places: the preferences for the next opening and the tool values
    // for the pick that follows.
    EXPECT_DOUBLE_EQ(holes_tool_values.diameter, 10);

    on_add_marker_activate(nullptr, nullptr);
    ASSERT_NE(marker_dialog, nullptr);
    // A width of 0 is a valid marker and must be stored as it is, not replaced by the default of
    // 2.
    type(marker_dialog, "width_spinbutton", "0");
    type(marker_dialog, "distance_spinbutton", "5");
    ok(marker_dialog);
    EXPECT_DOUBLE_EQ(prefs->def_marker_thickness, 0);
    EXPECT_DOUBLE_EQ(prefs->def_marker_dist, 5);
    EXPECT_DOUBLE_EQ(marker_tool_values.distance, 5);
}

}  // namespace
