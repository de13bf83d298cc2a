// The exact-drawing dialogs under Xvfb: every named widget with its type and
// the spin ranges, and the commands run through their dialogs: exact
// transformations, typed coordinates, ellipses, text (Reset, OK, text over a
// curve), rectangles and polygons.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_test_support.h"
#include "drawing.h"
#include "drawing_dialogs.h"
#include "support.h"
#include "tools.h"
#include "ui_test_support.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// The widget kinds of the name tables.
GType kind(char c)
{
    // The result is compared for equality with a widget's own type, not with its ancestors. A
    // radio button therefore needs 'R' and fails as 'C', although GTK derives it from the check
    // button.
    switch (c) {
    case 'G': return GTK_TYPE_DIALOG;
    case 'V': return GTK_TYPE_VBOX;
    case 'H': return GTK_TYPE_HBUTTON_BOX;
    case 'T': return GTK_TYPE_TABLE;
    case 'F': return GTK_TYPE_FRAME;
    case 'L': return GTK_TYPE_LABEL;
    case 'S': return GTK_TYPE_SPIN_BUTTON;
    case 'B': return GTK_TYPE_BUTTON;
    case 'C': return GTK_TYPE_CHECK_BUTTON;
    case 'R': return GTK_TYPE_RADIO_BUTTON;
    case 'D': return GTK_TYPE_DRAWING_AREA;
    case 'E': return GTK_TYPE_ENTRY;
    case 'O': return GTK_TYPE_COMBO;
    case 'A': return GTK_TYPE_ALIGNMENT;
    }
    // A letter that is not listed gives a type no widget has, so a slip in the tables fails the
    // type check instead of passing unnoticed.
    return G_TYPE_NONE;
}

// What a spin button must hold straight after its dialog is created, before a command has filled
// anything in.
struct spin_range {
    const char *name;
    double value, lower, upper, step;
    guint digits;
    bool wraps;
};

// One dialog as its layout function must build it. The widget list has to be complete, because the
// test also looks for names that are not in it; the spin list is a selection, and spin buttons
// left out of it are only checked for name and type.
struct dialog_case {
    const char *name;
    GtkWidget *(*create)();
    const char *title;
    bool modal;
    std::vector<std::pair<const char *, char>> widgets;
    std::vector<spin_range> spins;
};

const std::vector<dialog_case> &dialog_cases()
{
    // Built on the first call and kept to the end of the program, so the references handed out
    // stay valid and the table is ready whenever the test names are generated. The order matters
    // only in that a test's parameter is an index into it.
    static const std::vector<dialog_case> cases = {
        {"transformation_dialog", create_transformation_dialog, "Exact Transformations", true,
         {{"transformation_dialog", 'G'}, {"vbox26", 'V'}, {"vbox27", 'V'}, {"label273", 'L'}, {"frame26", 'F'},
          {"label408", 'L'}, {"table42", 'T'}, {"label258", 'L'}, {"center_x_spinbutton", 'S'}, {"units1", 'L'},
          {"label259", 'L'}, {"center_y_spinbutton", 'S'}, {"units2", 'L'}, {"frame27", 'F'}, {"label409", 'L'},
          {"table43", 'T'}, {"label262", 'L'}, {"scale_x_spinbutton", 'S'}, {"new_height", 'L'},
          {"label263", 'L'}, {"scale_y_spinbutton", 'S'}, {"new_width", 'L'}, {"flip_x_checkbutton", 'C'},
          {"flip_y_checkbutton", 'C'}, {"frame30", 'F'}, {"label410", 'L'}, {"table44", 'T'}, {"label266", 'L'},
          {"rotation_spinbutton", 'S'}, {"label268", 'L'}, {"frame29", 'F'}, {"frame31", 'F'}, {"label411", 'L'},
          {"table45", 'T'}, {"label269", 'L'}, {"move_x_spinbutton", 'S'}, {"units3", 'L'}, {"label270", 'L'},
          {"move_y_spinbutton", 'S'}, {"units4", 'L'}, {"hbox20", 'H'}, {"apply_button", 'B'},
          {"invert_button", 'B'}, {"cancel_button", 'B'}},
         {{"center_x_spinbutton", 0, -10000, 10000, 0.1, 4, false},
          {"scale_x_spinbutton", 100, 0, 1000, 0.1, 2, false},
          {"scale_y_spinbutton", 100, 0, 1000, 0.1, 2, false},
          {"rotation_spinbutton", 0, -360, 360, 0.1, 2, false},
          {"move_y_spinbutton", 0, -10000, 10000, 0.1, 4, false}}},
        {"coordinates_dialog", create_coordinates_dialog, "Coordinates", false,
         {{"coordinates_dialog", 'G'}, {"dialog_vbox12", 'V'}, {"vbox21", 'V'}, {"frame4", 'F'}, {"label393", 'L'},
          {"table28", 'T'}, {"label192", 'L'}, {"absolute_x_spinbutton", 'S'}, {"units_1", 'L'},
          {"label193", 'L'}, {"absolute_y_spinbutton", 'S'}, {"units_2", 'L'}, {"frame5", 'F'},
          {"label394", 'L'}, {"relative_table", 'T'}, {"label196", 'L'}, {"relative_x_spinbutton", 'S'},
          {"units_3", 'L'}, {"label197", 'L'}, {"relative_y_spinbutton", 'S'}, {"units_4", 'L'}, {"frame7", 'F'},
          {"label395", 'L'}, {"polar_table", 'T'}, {"label198", 'L'}, {"length_spinbutton", 'S'},
          {"units_5", 'L'}, {"label199", 'L'}, {"angle_spinbutton", 'S'}, {"label201", 'L'}, {"frame8", 'F'},
          {"hbuttonbox15", 'H'}, {"new_line_button", 'B'}, {"close_line_button", 'B'}, {"add_point_button", 'B'},
          {"remove_button", 'B'}, {"dialog_action_area12", 'H'}, {"close_button", 'B'}},
         {{"absolute_x_spinbutton", 1, -10000, 10000, 0.1, 4, false},
          {"relative_y_spinbutton", 1, -10000, 10000, 0.1, 4, false},
          {"length_spinbutton", 1, 0, 10000, 0.1, 4, false},
          {"angle_spinbutton", 1, -360, 360, 0.5, 1, true}}},
        {"ellipse_dialog", create_ellipse_dialog, "Arcs / Circles / Ellipses", true,
         {{"ellipse_dialog", 'G'}, {"dialog_vbox13", 'V'}, {"table29", 'T'}, {"label203", 'L'}, {"frame9", 'F'},
          {"label396", 'L'}, {"table30", 'T'}, {"label204", 'L'}, {"center_x_spinbutton", 'S'}, {"units_1", 'L'},
          {"label205", 'L'}, {"center_y_spinbutton", 'S'}, {"units_2", 'L'}, {"frame10", 'F'}, {"label397", 'L'},
          {"table31", 'T'}, {"label206", 'L'}, {"main_axis_spinbutton", 'S'}, {"units_3", 'L'},
          {"label207", 'L'}, {"sec_axis_spinbutton", 'S'}, {"units_4", 'L'}, {"label208", 'L'},
          {"rotation_spinbutton", 'S'}, {"label215", 'L'}, {"frame11", 'F'}, {"label398", 'L'}, {"table32", 'T'},
          {"label209", 'L'}, {"start_angle_spinbutton", 'S'}, {"label216", 'L'}, {"label210", 'L'},
          {"end_angle_spinbutton", 'S'}, {"label217", 'L'}, {"frame13", 'F'}, {"label399", 'L'},
          {"table33", 'T'}, {"label218", 'L'}, {"curve_radiobutton", 'R'}, {"polygon_radiobutton", 'R'},
          {"label219", 'L'}, {"n_faces_spinbutton", 'S'}, {"frame12", 'F'}, {"label400", 'L'},
          {"drawingarea", 'D'}, {"dialog_action_area13", 'H'}, {"cancel_button", 'B'}, {"ok_button", 'B'}},
         {{"main_axis_spinbutton", 1, 0, 10000, 0.1, 4, false},
          {"sec_axis_spinbutton", 0, 0, 10000, 0.1, 4, false},
          {"start_angle_spinbutton", 0, -360, 360, 0.5, 2, true},
          {"end_angle_spinbutton", 360, -360, 360, 0.5, 2, true},
          {"n_faces_spinbutton", 3, 3, 30, 1, 0, false}}},
        {"text_dialog", create_text_dialog, "Text / Fonts", true,
         {{"text_dialog", 'G'}, {"dialog_vbox14", 'V'}, {"table34", 'T'}, {"label220", 'L'}, {"label222", 'L'},
          {"text_entry", 'E'}, {"label223", 'L'}, {"height_spinbutton", 'S'}, {"units_1", 'L'},
          {"label221", 'L'}, {"font_combo", 'O'}, {"font_combo_entry", 'E'}, {"label225", 'L'},
          {"inclination_spinbutton", 'S'}, {"label232", 'L'}, {"label224", 'L'}, {"factor_spinbutton", 'S'},
          {"label231", 'L'}, {"label227", 'L'}, {"pos_x_spinbutton", 'S'}, {"label229", 'L'},
          {"pos_y_spinbutton", 'S'}, {"units_2", 'L'}, {"frame14", 'F'}, {"label401", 'L'},
          {"preview_drawingarea", 'D'}, {"dialog_action_area14", 'H'}, {"reset_button", 'B'},
          {"cancel_button", 'B'}, {"ok_button", 'B'}},
         {{"height_spinbutton", 10, 0.01, 5000, 0.1, 4, false},
          {"factor_spinbutton", 1, 0.1, 5, 0.01, 2, false},
          {"inclination_spinbutton", 0, -90, 90, 1, 1, false},
          {"pos_x_spinbutton", 0, -10000, 10000, 0.1, 4, false}}},
        {"rectangle_dialog", create_rectangle_dialog, "Rectangles", true,
         {{"rectangle_dialog", 'G'}, {"vbox24", 'V'}, {"table35", 'T'}, {"label236", 'L'}, {"frame21", 'F'},
          {"label402", 'L'}, {"preview_drawingarea", 'D'}, {"frame18", 'F'}, {"label403", 'L'}, {"table37", 'T'},
          {"label241", 'L'}, {"pos_x_spinbutton", 'S'}, {"label243", 'L'}, {"rotation_spinbutton", 'S'},
          {"label242", 'L'}, {"pos_y_spinbutton", 'S'}, {"units3", 'L'}, {"units4", 'L'}, {"label246", 'L'},
          {"frame17", 'F'}, {"label404", 'L'}, {"table36", 'T'}, {"label237", 'L'}, {"length_spinbutton", 'S'},
          {"label238", 'L'}, {"width_spinbutton", 'S'}, {"units1", 'L'}, {"units2", 'L'}, {"hbox18", 'H'},
          {"button8", 'B'}, {"button34", 'B'}},
         {{"length_spinbutton", 10, 0, 10000, 0.1, 4, false},
          {"width_spinbutton", 10, 0, 10000, 0.1, 4, false},
          {"rotation_spinbutton", 0, -360, 360, 0.5, 2, true}}},
        {"polygon_dialog", create_polygon_dialog, "Polygons", true,
         {{"polygon_dialog", 'G'}, {"vbox25", 'V'}, {"table38", 'T'}, {"label247", 'L'}, {"frame22", 'F'},
          {"label405", 'L'}, {"preview_drawingarea", 'D'}, {"frame23", 'F'}, {"label406", 'L'}, {"table39", 'T'},
          {"label248", 'L'}, {"center_x_spinbutton", 'S'}, {"label250", 'L'}, {"rotation_spinbutton", 'S'},
          {"label249", 'L'}, {"center_y_spinbutton", 'S'}, {"units2", 'L'}, {"units3", 'L'}, {"label253", 'L'},
          {"frame24", 'F'}, {"label407", 'L'}, {"alignment1", 'A'}, {"table40", 'T'}, {"label254", 'L'},
          {"n_faces_spinbutton", 'S'}, {"label255", 'L'}, {"face_width_spinbutton", 'S'}, {"units1", 'L'},
          {"hbox19", 'H'}, {"button10", 'B'}, {"button35", 'B'}},
         {{"n_faces_spinbutton", 3, 3, 30, 1, 0, false},
          {"face_width_spinbutton", 10, 0, 10000, 0.1, 4, false},
          {"rotation_spinbutton", 0, -360, 360, 0.5, 2, true}}},
    };
    return cases;
}

void collect_named(GtkWidget *widget, std::vector<GtkWidget *> &out)
{
    // GTK answers with the type name for a widget that was never given a name, so a name equal to
    // the type name counts as none.
    const char *name = gtk_widget_get_name(widget);
    if (name && g_strcmp0(name, G_OBJECT_TYPE_NAME(widget)) != 0)
        out.push_back(widget);
    // Unlike gtk_container_foreach, forall also visits a container's internal children, so named
    // parts inside composite widgets are found too. The lambda calls back into this function for
    // each child, which walks the whole tree depth first.
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget *child, gpointer data) { collect_named(child, *static_cast<std::vector<GtkWidget *> *>(data)); },
            &out);
}

// The parameter is an index into dialog_cases(). Each test gets a dialog of its own from the
// layout function, apart from the ones the commands keep in globals, and may therefore destroy it
// afterwards.
class DrawingDialogTest : public ::testing::TestWithParam<size_t> {
protected:
    void SetUp() override
    {
        // GTK has to be running before the layout function makes its first widget.
        uitest::start_gtk();
        window_ = param().create();
    }
    void TearDown() override
    {
        if (window_)
            gtk_widget_destroy(window_);
    }
    const dialog_case &param() const { return dialog_cases()[GetParam()]; }
    GtkWidget *window_ = nullptr;
};

TEST_P(DrawingDialogTest, EveryNamedWidgetIsFoundWithItsType)
{
    const dialog_case &c = param();
    // Set up ahead of the look-ups, so that a warning raised by any of them is caught and fails
    // the check after the loop.
    uitest::warning_capture warnings;
    ASSERT_TRUE(GTK_IS_DIALOG(window_));
    // The layout function only builds the dialog; showing it is left to the caller.
    EXPECT_FALSE(gtk_widget_get_visible(window_));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), c.title);
    // GTK returns a gboolean, which is an int; the cast makes it comparable with the table's bool.
    EXPECT_EQ(bool(gtk_window_get_modal(GTK_WINDOW(window_))), c.modal);
    std::set<std::string> expected;
    for (const auto &w : c.widgets) {
        expected.insert(w.first);
        GtkWidget *found = lookup_widget(window_, w.first);
        // Stops here on a null result, because the lines below read the widget's type.
        ASSERT_NE(found, nullptr) << w.first;
        EXPECT_EQ(G_OBJECT_TYPE(found), kind(w.second)) << w.first << " is a " << G_OBJECT_TYPE_NAME(found);
        // From any named widget the way up must end at this dialog, which is how a handler that is
        // given only a button can reach the other entries.
        EXPECT_EQ(layout_toplevel(found), window_) << w.first;
    }
    EXPECT_TRUE(warnings.messages().empty());
    std::vector<GtkWidget *> named;
    // Now the other direction: the widgets that really carry a name are collected and held against
    // the table. Each must be listed and no name may occur twice; with equal sizes at the end the
    // two sets are the same. A widget that can be looked up but was never given its name shows up
    // here as a difference in size.
    collect_named(window_, named);
    std::set<std::string> seen;
    for (GtkWidget *w : named) {
        std::string name = gtk_widget_get_name(w);
        EXPECT_TRUE(expected.count(name)) << "unexpected widget " << name;
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
    }
    EXPECT_EQ(seen.size(), expected.size());
    for (const spin_range &s : c.spins) {
        GtkWidget *spin = lookup_widget(window_, s.name);
        ASSERT_TRUE(GTK_IS_SPIN_BUTTON(spin)) << s.name;
        // The limits and the step belong to the adjustment, the digits and the wrapping to the
        // spin button, so both are read.
        GtkAdjustment *adj = gtk_spin_button_get_adjustment(GTK_SPIN_BUTTON(spin));
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(adj), s.value) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_lower(adj), s.lower) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_upper(adj), s.upper) << s.name;
        EXPECT_DOUBLE_EQ(gtk_adjustment_get_step_increment(adj), s.step) << s.name;
        EXPECT_EQ(gtk_spin_button_get_digits(GTK_SPIN_BUTTON(spin)), s.digits) << s.name;
        EXPECT_EQ(bool(gtk_spin_button_get_wrap(GTK_SPIN_BUTTON(spin))), s.wraps) << s.name;
        EXPECT_TRUE(gtk_spin_button_get_numeric(GTK_SPIN_BUTTON(spin))) << s.name;
    }
}

// The upper bound is exclusive and matches the six entries of dialog_cases(). A new entry is not
// tested until the bound is raised with it.
INSTANTIATE_TEST_SUITE_P(DrawingDialogs, DrawingDialogTest, ::testing::Range<size_t>(0, 6),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // Googletest allows only letters, digits and underscores in these
                             // names and wants them unique, so the dialog names have to keep to
                             // that.
                             return std::string(dialog_cases()[info.param].name);
                         });

// ---- the commands through their dialogs ------------------------------------------------

class DrawingCommands : public command_fixture {
protected:
    int steps0 = 0;
    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        // The anchor and the pending move are globals that outlive a test. Left over from an
        // earlier one, they would change the centre and the move the transformation dialog opens
        // with.
        anchor_visible = false;
        anchor_point = point3d(0, 0, 0);
        pending_transform_move = point3d(0, 0, 0);
        // Taken after the fixture is set up, so new_steps() counts only what the test itself
        // records.
        steps0 = undo_list.count;
    }
    void TearDown() override
    {
        // The commands keep their dialogs in these globals from one test to the next, so they are
        // hidden and not destroyed. A pointer is still null when no test has opened that dialog
        // yet.
        for (GtkWidget *d :
             {transformation_dialog, coordinates_dialog, ellipse_dialog, text_dialog, rectangle_dialog, polygon_dialog})
            if (d)
                gtk_widget_hide(d);
        // Events still waiting are handled while the shell state exists; the base class takes it
        // down only after this.
        uitest::drain_events();
        anchor_visible = false;
        command_fixture::TearDown();
    }
    int new_steps() const { return undo_list.count - steps0; }
    std::string last_label() const { return static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label; }
    // Goes through the current part, so it follows a command that makes a new part current.
    // Neither the part nor its base size may be null when it is called.
    int base_count() const { return current_part->base_spart->lines.count; }
    // The base size must hold at least one line, or there is no last node to read.
    VPolyline *last_base_line() const
    {
        return static_cast<VPolyline *>(current_part->base_spart->lines.last()->data);
    }
    static GtkWidget *w(GtkWidget *dialog, const char *name) { return lookup_widget(dialog, name); }
    static double value(GtkWidget *dialog, const char *name)
    {
        return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(dialog, name)));
    }
    static void set(GtkWidget *dialog, const char *name, double v)
    {
        // GTK reports a change only if the value differs from the old one, so setting 0 on an
        // entry that shows 0 goes unnoticed. Where a typed zero matters the tests use type()
        // instead.
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(w(dialog, name)), v);
    }
    // The handler runs inside this call, so its effects can be checked on the next line.
    static void click(GtkWidget *dialog, const char *name) { gtk_button_clicked(GTK_BUTTON(w(dialog, name))); }
    // Typing into an entry as the user does: its text replaced, then taken
    // as its value (as Return or leaving the entry does).
    static void type(GtkWidget *dialog, const char *name, const char *text)
    {
        // Typing "0" over "0.0000" changes the text although the value stays 0. This is what lets
        // a typed origin be told from an untouched entry.
        gtk_entry_set_text(GTK_ENTRY(w(dialog, name)), text);
        gtk_spin_button_update(GTK_SPIN_BUTTON(w(dialog, name)));
    }
    // Return in an entry: it presses the dialog's default button, which is
    // clicked when its pressed look has been shown (a main loop timeout).
    static void press_return(GtkWidget *dialog, const char *name)
    {
        gtk_widget_activate(w(dialog, name));
        GtkButton *pressed = GTK_BUTTON(GTK_WINDOW(dialog)->default_widget);
        // Waits at most 200 times 10 ms, about two seconds. The button's timeout id drops to zero
        // once the press has ended, which ends the loop early; the pause gives the timeout time to
        // run out.
        for (int i = 0; i < 200 && pressed && pressed->activate_timeout; ++i) {
            while (gtk_events_pending())
                gtk_main_iteration();
            g_usleep(10000);
        }
    }
};

std::vector<point3d> points_of(const VPolyline *l)
{
    // A copy, so the coordinates survive when a command changes the line in place.
    return std::vector<point3d>(l->points, l->points + l->npts);
}

TEST_F(DrawingCommands, TransformationApplyAndInverse)
{
    user.messages.clear();
    on_exact_transformations_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "No lines selected !");
    // Whether the dialog exists here depends on the tests run before; either way the refused
    // command must not have shown it.
    EXPECT_TRUE(transformation_dialog == nullptr || !gtk_widget_get_visible(transformation_dialog));

    VPolyline *sq = add(square(0, 0, 10));
    select(sq);
    pending_transform_move = point3d(3, 4, 0);
    on_exact_transformations_activate(nullptr, nullptr);
    ASSERT_TRUE(transformation_dialog && gtk_widget_get_visible(transformation_dialog));
    // The centre offered is the middle of the selection: the square runs from 0 to 10 both ways,
    // which gives 5 and 5.
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "center_x_spinbutton"), 5);
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "center_y_spinbutton"), 5);
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "move_x_spinbutton"), 3);
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "move_y_spinbutton"), 4);
    // Opened a second time while still visible. The pending move was used up by the first opening,
    // so the entry goes back to 0.
    on_exact_transformations_activate(nullptr, nullptr);
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "move_x_spinbutton"), 0) << "the bridge move is shown once";

    std::vector<point3d> before = points_of(sq);
    set(transformation_dialog, "rotation_spinbutton", 33);
    set(transformation_dialog, "scale_x_spinbutton", 150);
    set(transformation_dialog, "move_x_spinbutton", 2);
    // Rotates by 33 degrees, scales X to 150% and moves by 2 in one go, recorded as a single undo
    // step.
    click(transformation_dialog, "apply_button");
    EXPECT_EQ(new_steps(), 1);
    EXPECT_EQ(last_label(), "Transformation");
    // Makes sure the line has really moved; otherwise the comparison after the inverse would also
    // pass if neither button did anything.
    EXPECT_GT(std::fabs(sq->points[0].x - before[0].x), 0.1);
    // The entries still hold the values just applied, and the button applies their inverse. That
    // is a change of its own with its own undo step, not a step back in the undo list.
    click(transformation_dialog, "invert_button");
    EXPECT_EQ(new_steps(), 2);
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(sq->points[i].x, before[i].x, 1e-9);
        EXPECT_NEAR(sq->points[i].y, before[i].y, 1e-9);
    }
    set(transformation_dialog, "scale_x_spinbutton", 0);
    set(transformation_dialog, "scale_y_spinbutton", 0);
    // A scale of 0% would collapse the line and could not be inverted. The command refuses it
    // before it touches the points or records a step.
    click(transformation_dialog, "apply_button");
    EXPECT_EQ(user.last_message(), "Cannot rescale to 0% !");
    EXPECT_EQ(new_steps(), 2);
    EXPECT_NEAR(sq->points[0].x, before[0].x, 1e-9);
}

TEST_F(DrawingCommands, TransformationCentreFromTheVisibleAnchor)
{
    select(add(square(0, 0, 10)));
    anchor_point = point3d(-7, 2, 0);
    anchor_visible = true;
    on_exact_transformations_activate(nullptr, nullptr);
    // The visible anchor wins over the selection, whose own middle would be 5 and 5.
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "center_x_spinbutton"), -7);
    EXPECT_DOUBLE_EQ(value(transformation_dialog, "center_y_spinbutton"), 2);
}

TEST_F(DrawingCommands, CoordinatesDrawALinePointByPoint)
{
    on_coordinates_activate(nullptr, nullptr);
    ASSERT_TRUE(coordinates_dialog && gtk_widget_get_visible(coordinates_dialog));
    EXPECT_TRUE(anchor_visible);
    // The layout starts these entries at 1, so the zeros show that the command clears them on
    // opening.
    for (const char *n : {"absolute_x_spinbutton", "relative_x_spinbutton", "length_spinbutton", "angle_spinbutton"})
        EXPECT_DOUBLE_EQ(value(coordinates_dialog, n), 0) << n;
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w(coordinates_dialog, "units_5"))), "mm");

    // Nothing typed: no point.  The origin typed starts a line.
    click(coordinates_dialog, "add_point_button");
    // All entries read 0, yet this is not taken as the point 0, 0: what counts is whether
    // something was typed, not the value.
    EXPECT_EQ(base_count(), 0);
    EXPECT_EQ(new_steps(), 0);
    type(coordinates_dialog, "absolute_x_spinbutton", "0");
    click(coordinates_dialog, "add_point_button");
    ASSERT_EQ(base_count(), 1);
    VPolyline *l = last_base_line();
    EXPECT_EQ(l->npts, 1);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_EQ(last_label(), "Add exact point");

    set(coordinates_dialog, "absolute_x_spinbutton", 10);
    // X is 10 and the untouched Y counts as 0, so the second point is 10, 0.
    click(coordinates_dialog, "add_point_button");
    set(coordinates_dialog, "relative_y_spinbutton", 5);
    // Relative to the last point: 10, 0 plus 0, 5 gives 10, 5. The entries must have been cleared
    // by the point before, or the absolute X of 10 would count as a second kind of coordinates and
    // be refused.
    click(coordinates_dialog, "add_point_button");
    set(coordinates_dialog, "length_spinbutton", 10);
    set(coordinates_dialog, "angle_spinbutton", 180);
    // Polar from the last point: 10 long at 180 degrees leads from 10, 5 back to 0, 5.
    click(coordinates_dialog, "add_point_button");
    ASSERT_EQ(l->npts, 4);
    EXPECT_NEAR(l->points[1].x, 10, 1e-9);
    EXPECT_NEAR(l->points[2].y, 5, 1e-9);
    EXPECT_NEAR(l->points[3].x, 0, 1e-9);
    EXPECT_NEAR(l->points[3].y, 5, 1e-9);
    // The anchor moves along to the newest point, from which the next relative or polar one is
    // measured.
    EXPECT_NEAR(anchor_point.y, 5, 1e-9);
    // One step for each of the four points, the first one included.
    EXPECT_EQ(new_steps(), 4);

    // A second press with nothing typed adds no stray origin point.
    click(coordinates_dialog, "add_point_button");
    EXPECT_EQ(l->npts, 4);
    EXPECT_EQ(new_steps(), 4);

    // Mixed kinds are refused and the entries are cleared.
    set(coordinates_dialog, "absolute_x_spinbutton", 3);
    set(coordinates_dialog, "angle_spinbutton", 30);
    click(coordinates_dialog, "add_point_button");
    EXPECT_EQ(user.last_message(), "Cannot use more than one type of coordinates !");
    EXPECT_EQ(l->npts, 4);
    EXPECT_DOUBLE_EQ(value(coordinates_dialog, "absolute_x_spinbutton"), 0);
    EXPECT_DOUBLE_EQ(value(coordinates_dialog, "angle_spinbutton"), 0);

    // Takes away 0, 5, and the anchor falls back to 10, 5, so its Y is still 5.
    click(coordinates_dialog, "remove_button");
    EXPECT_EQ(l->npts, 3);
    EXPECT_EQ(last_label(), "Remove exact point");
    EXPECT_NEAR(anchor_point.y, 5, 1e-9);
    click(coordinates_dialog, "remove_button");
    click(coordinates_dialog, "remove_button");
    EXPECT_EQ(l->npts, 1);
    // One point is left. It cannot be removed, so the dialog never leaves a line without points
    // behind.
    click(coordinates_dialog, "remove_button");
    EXPECT_EQ(user.last_message(), "Line has less than two points: cannot remove !");

    click(coordinates_dialog, "new_line_button");
    // The dialog works on the selected line. An empty selection means that the next point starts
    // another one.
    EXPECT_EQ(current_part->selection.count, 0);
    click(coordinates_dialog, "close_button");
    EXPECT_FALSE(gtk_widget_get_visible(coordinates_dialog));
    EXPECT_FALSE(anchor_visible);

    // Remove P. on a closed line: a closed triangle, then an open line of
    // two points, never a closed one.
    VPolyline *closed = frametest::square(0, 0, 10);
    // Put into the base size directly and then made the selection, so that the dialog opens on it.
    // With its four points, two removals lead past the smallest closed line.
    current_part->base_spart->lines.append(closed);
    current_part->selection.clear();
    current_part->selection.append(closed);
    on_coordinates_activate(nullptr, nullptr);
    click(coordinates_dialog, "remove_button");
    EXPECT_EQ(closed->npts, 3);
    EXPECT_TRUE(closed->isClosed());
    click(coordinates_dialog, "remove_button");
    EXPECT_EQ(closed->npts, 2);
    EXPECT_FALSE(closed->isClosed());
    click(coordinates_dialog, "close_button");
}

// Return adds the point typed, the origin included, and nothing when no
// entry was typed into since the last point.
TEST_F(DrawingCommands, CoordinatesReturnAddsWhatWasTyped)
{
    struct step {
        const char *x, *y;  // typed into absolute X and Y; null: untouched
    };
    // The texts are typed step by step with a Return after each, and the points are those of the
    // finished line. In the third case only X is typed after 10, 5: Y was cleared to 0 by then, so
    // the point is the origin and not 0, 5. In the fourth the repeated origin equals the last
    // point and is dropped.
    struct typed_case {
        const char *what;
        std::vector<step> steps;
        std::vector<point3d> points;  // of the one line drawn
    };
    const typed_case cases[] = {
        {"origin as the first point", {{"0", "0"}, {"10", "0"}}, {{0, 0, 0}, {10, 0, 0}}},
        {"origin after other points", {{"10", "0"}, {"10", "10"}, {"0", "0"}}, {{10, 0, 0}, {10, 10, 0}, {0, 0, 0}}},
        {"origin typed in one entry only", {{"10", "5"}, {"0", nullptr}}, {{10, 5, 0}, {0, 0, 0}}},
        {"origin typed twice: one point", {{"5", "5"}, {"0", "0"}, {"0", "0"}}, {{5, 5, 0}, {0, 0, 0}}},
        {"Return with nothing typed", {{nullptr, nullptr}, {"10", "0"}, {nullptr, nullptr}}, {{10, 0, 0}}},
    };
    for (const auto &c : cases) {
        // Without a selection the first point starts a new line; otherwise it would be added to
        // the line of the previous case.
        current_part->selection.clear();
        on_coordinates_activate(nullptr, nullptr);
        int lines0 = base_count(), steps = new_steps();
        for (const step &s : c.steps) {
            if (s.x)
                type(coordinates_dialog, "absolute_x_spinbutton", s.x);
            if (s.y)
                type(coordinates_dialog, "absolute_y_spinbutton", s.y);
            press_return(coordinates_dialog, "absolute_x_spinbutton");
        }
        // Asserted, because the points of the last line are read next and would otherwise belong
        // to an earlier case.
        ASSERT_EQ(base_count(), lines0 + 1) << c.what;
        std::vector<point3d> drawn = points_of(last_base_line());
        ASSERT_EQ(drawn.size(), c.points.size()) << c.what;
        for (size_t i = 0; i < drawn.size(); ++i) {
            EXPECT_NEAR(drawn[i].x, c.points[i].x, 1e-9) << c.what << ", point " << i;
            EXPECT_NEAR(drawn[i].y, c.points[i].y, 1e-9) << c.what << ", point " << i;
        }
        // A Return that adds no point must not record an undo step either.
        EXPECT_EQ(new_steps() - steps, static_cast<int>(c.points.size())) << c.what;
        EXPECT_NEAR(anchor_point.x, c.points.back().x, 1e-9) << c.what;
        EXPECT_NEAR(anchor_point.y, c.points.back().y, 1e-9) << c.what;
    }
    // Return right after opening, nothing typed: no line.
    current_part->selection.clear();
    on_coordinates_activate(nullptr, nullptr);
    int lines0 = base_count();
    // Pressed in Y this time, where the loop above used X; both entries lead to the same button.
    press_return(coordinates_dialog, "absolute_y_spinbutton");
    EXPECT_EQ(base_count(), lines0);
}

TEST_F(DrawingCommands, CommandsThatAppendCheckTheBaseSize)
{
    VScaledPart *base = part->base_spart;
    // The part stays current but loses its base size, so the dialogs open and the refusal comes
    // from the button that would append. base_count() cannot be used until the pointer is back,
    // since it reads through it.
    part->base_spart = nullptr;
    on_coordinates_activate(nullptr, nullptr);
    type(coordinates_dialog, "absolute_x_spinbutton", "1");
    click(coordinates_dialog, "add_point_button");
    EXPECT_EQ(user.last_message(), "The selected part has no base size !");
    on_polygons_activate(nullptr, nullptr);
    click(polygon_dialog, "button35");
    EXPECT_EQ(user.last_message(), "The selected part has no base size !");
    on_rectangles_activate(nullptr, nullptr);
    click(rectangle_dialog, "button34");
    EXPECT_EQ(user.last_message(), "The selected part has no base size !");
    // None of the three refused commands may leave an undo step.
    EXPECT_EQ(new_steps(), 0);
    // Put back before the test ends, so that the part is whole again when the fixture is taken
    // down.
    part->base_spart = base;
}

TEST_F(DrawingCommands, EllipseDefaultsAndRefusal)
{
    on_arcs_circles_ellipses_activate(nullptr, nullptr);
    ASSERT_TRUE(ellipse_dialog && gtk_widget_get_visible(ellipse_dialog));
    // Pressed without a change, so this draws what the dialog offers on opening.
    click(ellipse_dialog, "ok_button");
    EXPECT_FALSE(gtk_widget_get_visible(ellipse_dialog));
    ASSERT_EQ(base_count(), 1);
    VPolyline *circle = last_base_line();
    EXPECT_TRUE(circle->isClosed());
    // The number of points is only bounded, so the test does not depend on how finely the curve is
    // divided.
    EXPECT_GT(circle->npts, 8);
    EXPECT_LE(circle->npts, 720);
    EXPECT_EQ(current_part->selection.count, 1);
    EXPECT_EQ(last_label(), "Ellipse/Arc");

    on_arcs_circles_ellipses_activate(nullptr, nullptr);
    set(ellipse_dialog, "main_axis_spinbutton", 0);
    // A main axis of 0 gives no shape. The counts of lines and steps stay at those of the first
    // ellipse.
    click(ellipse_dialog, "ok_button");
    EXPECT_EQ(user.last_message(), "Invalid main axis radius !");
    EXPECT_EQ(base_count(), 1);
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(DrawingCommands, TextResetOkAndBlank)
{
    on_text_outlines_activate(nullptr, nullptr);
    ASSERT_TRUE(text_dialog && gtk_widget_get_visible(text_dialog));
    // The font is set on opening, so a text can be drawn without choosing one first.
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w(text_dialog, "font_combo_entry"))), internal_font_name());
    set(text_dialog, "height_spinbutton", 33);
    set(text_dialog, "factor_spinbutton", 2.5);
    set(text_dialog, "inclination_spinbutton", 20);
    set(text_dialog, "pos_x_spinbutton", 7);
    set(text_dialog, "pos_y_spinbutton", -7);
    gtk_entry_set_text(GTK_ENTRY(w(text_dialog, "text_entry")), "Ab");
    click(text_dialog, "reset_button");
    // Reset brings back the layout's starting values, 10 for the height and 1 for the factor, and
    // 0 for the slant and the position.
    EXPECT_DOUBLE_EQ(value(text_dialog, "height_spinbutton"), 10);
    EXPECT_DOUBLE_EQ(value(text_dialog, "factor_spinbutton"), 1);
    EXPECT_DOUBLE_EQ(value(text_dialog, "inclination_spinbutton"), 0);
    EXPECT_DOUBLE_EQ(value(text_dialog, "pos_x_spinbutton"), 0);
    EXPECT_DOUBLE_EQ(value(text_dialog, "pos_y_spinbutton"), 0);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w(text_dialog, "text_entry"))), "Ab") << "Reset keeps the text";
    uitest::drain_events();  // the preview draws

    click(text_dialog, "ok_button");
    EXPECT_FALSE(gtk_widget_get_visible(text_dialog));
    // How many lines the letters take depends on the font, so only their presence is checked.
    EXPECT_GT(base_count(), 0);
    EXPECT_EQ(new_steps(), 1);
    EXPECT_EQ(last_label(), "Text");
    // The base size was empty before, so equal counts mean that every line of the text was
    // selected and can be moved as one.
    EXPECT_EQ(current_part->selection.count, base_count());

    on_text_outlines_activate(nullptr, nullptr);
    // Spaces only, which must be treated like no text: neither a line nor an undo step is added.
    gtk_entry_set_text(GTK_ENTRY(w(text_dialog, "text_entry")), "   ");
    int lines = base_count();
    click(text_dialog, "ok_button");
    EXPECT_EQ(base_count(), lines);
    EXPECT_EQ(new_steps(), 1) << "a blank text records nothing";
}

TEST_F(DrawingCommands, TextOverCurvePickSequence)
{
    // Four vertices, so a range of three can be told from the whole line. The second line has a
    // single point and cannot carry a text.
    VPolyline *guide = add(line({{0, 0}, {50, 0}, {100, 0}, {100, 50}}));
    VPolyline *dot = add(line({{5, 5}}));
    user.messages.clear();
    on_text_over_curve_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Must select a single line !");
    select(guide);
    // From here the pick callback is called directly with the vertices, in place of clicks in the
    // drawing.
    on_text_over_curve_activate(nullptr, nullptr);

    // Picked backwards: the range runs reversed.
    text_over_curve_pick_cb(1, 0, nullptr, guide, 2, 0, nullptr);
    ASSERT_NE(text_base_curve, nullptr);
    // Picked from vertex 2 to vertex 0, which makes three points in the order 2, 1, 0. The first
    // is therefore the one at X = 100, and the text runs in the direction of the picks.
    ASSERT_EQ(text_base_curve->count, 3);
    EXPECT_DOUBLE_EQ(text_base_curve->points[0].x, 100);
    point3d_array *first = text_base_curve;
    ASSERT_TRUE(gtk_widget_get_visible(text_dialog));
    // The dialog holds the same array as the global, not a copy, so the two have to be changed
    // together.
    EXPECT_EQ(g_object_get_data(G_OBJECT(text_dialog), "curve"), first);
    gtk_widget_hide(text_dialog);

    // An unusable pick keeps the curve the dialog holds.
    text_over_curve_pick_cb(1, 0, nullptr, dot, 0, 0, nullptr);
    // The dialog still points at this array, so a failed pick may neither replace nor release it.
    EXPECT_EQ(text_base_curve, first);

    // The same vertex twice: the whole line.
    text_over_curve_pick_cb(1, 0, nullptr, guide, 1, 1, nullptr);
    // A range from a vertex to itself would have no length, so it stands for all four points. The
    // array is a new one, and the dialog's pointer must follow it; the old pointer is not used
    // again.
    ASSERT_EQ(text_base_curve->count, 4);
    EXPECT_EQ(g_object_get_data(G_OBJECT(text_dialog), "curve"), text_base_curve);
    gtk_entry_set_text(GTK_ENTRY(w(text_dialog, "text_entry")), "AB");
    int lines = base_count();
    click(text_dialog, "ok_button");
    EXPECT_GT(base_count(), lines);
    EXPECT_EQ(last_label(), "Text");

    // A plain opening forgets the curve; OK twice uses none.
    on_text_outlines_activate(nullptr, nullptr);
    // Otherwise a text opened the ordinary way would still be laid along the last curve.
    EXPECT_EQ(g_object_get_data(G_OBJECT(text_dialog), "curve"), nullptr);
    click(text_dialog, "ok_button");
    click(text_dialog, "ok_button");
}

TEST_F(DrawingCommands, RectangleStaysOpenOnAnInvalidMeasure)
{
    on_rectangles_activate(nullptr, nullptr);
    ASSERT_TRUE(rectangle_dialog && gtk_widget_get_visible(rectangle_dialog));
    set(rectangle_dialog, "length_spinbutton", 0);
    // A length of 0 is refused, but the dialog stays open with the entry as it was, so the measure
    // can be corrected there.
    click(rectangle_dialog, "button34");
    EXPECT_EQ(user.last_message(), "Invalid rectangle measure !");
    EXPECT_TRUE(gtk_widget_get_visible(rectangle_dialog));
    EXPECT_DOUBLE_EQ(value(rectangle_dialog, "length_spinbutton"), 0);
    EXPECT_EQ(base_count(), 0);

    set(rectangle_dialog, "length_spinbutton", 10);
    set(rectangle_dialog, "width_spinbutton", 5);
    set(rectangle_dialog, "rotation_spinbutton", 90);
    uitest::drain_events();  // the preview draws
    click(rectangle_dialog, "button34");
    EXPECT_FALSE(gtk_widget_get_visible(rectangle_dialog));
    ASSERT_EQ(base_count(), 1);
    VPolyline *r = last_base_line();
    // The outline has eight points, not four, so npts cannot be read as the number of corners.
    EXPECT_EQ(r->npts, 8);
    EXPECT_TRUE(r->isClosed());
    EXPECT_EQ(last_label(), "Rectangle");
    EXPECT_EQ(current_part->selection.count, 1);
}

TEST_F(DrawingCommands, NewRectanglePart)
{
    int parts = current_model->cam_parts.count;
    on_new_rectangle_part_activate(nullptr, nullptr);
    click(rectangle_dialog, "button34");
    EXPECT_EQ(current_model->cam_parts.count, parts + 1);
    // The new part becomes the current one, while the fixture's part pointer still names the old
    // one. base_count() and last_base_line() read the new part from here on.
    EXPECT_NE(current_part, part);
    ASSERT_EQ(base_count(), 1);
    EXPECT_EQ(current_part->selection.count, 1);
    // The selection holds the line itself and not a copy, so the pointers must be equal.
    EXPECT_EQ(current_part->selection.first->data, last_base_line());
}

TEST_F(DrawingCommands, Polygons)
{
    on_polygons_activate(nullptr, nullptr);
    ASSERT_TRUE(polygon_dialog && gtk_widget_get_visible(polygon_dialog));
    set(polygon_dialog, "n_faces_spinbutton", 6);
    uitest::drain_events();
    click(polygon_dialog, "button35");
    EXPECT_FALSE(gtk_widget_get_visible(polygon_dialog));
    ASSERT_EQ(base_count(), 1);
    VPolyline *p = last_base_line();
    // One point for each side: the line is marked closed and does not repeat its first point.
    EXPECT_EQ(p->npts, 6);
    EXPECT_TRUE(p->isClosed());
    // The radius follows from the side width as width / (2 sin(180 / n)). With six sides sin 30 is
    // 0.5, so a width of 10 gives a radius of 10; five sides would give about 8.5. The distance is
    // taken from the origin, where the polygon is centred.
    EXPECT_NEAR(std::hypot(p->points[0].x, p->points[0].y), 10, 1e-9);
    EXPECT_EQ(last_label(), "Polygon");

    on_polygons_activate(nullptr, nullptr);
    set(polygon_dialog, "face_width_spinbutton", 0);
    click(polygon_dialog, "button35");
    // Unlike the rectangle dialog this one closes on an invalid measure; the message is shown and
    // nothing is drawn.
    EXPECT_FALSE(gtk_widget_get_visible(polygon_dialog));
    EXPECT_EQ(user.last_message(), "Invalid side width !");
    EXPECT_EQ(base_count(), 1);

    current_part = nullptr;
    // Without a part the command is refused at the menu item already, before OK can be pressed.
    on_polygons_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "No part selected !");
    current_part = part;
}

}  // namespace
