// The "3D Profile" and "5 Axis 3D Profile" dialogs under Xvfb: the named
// widgets, the fresh states, the form each of the three commands sharing the
// 3D dialog gives it during its run and leaves behind, the unit labels, the
// five-axis spin snapping and Escape.
#include <gdk/gdkkeysyms.h>

#include <functional>
#include <string>
#include <vector>

#include "callbacks.h"
#include "command_test_support.h"
#include "profile_dialogs.h"
#include "profiles.h"
#include "ui_test_support.h"

using namespace cmdtest;
using frametest::line;

namespace {

GtkWidget *w(GtkWidget *dialog, const char *name)
{
    return lookup_widget(dialog, name);
}

// Reads the widget's own flag, not whether its parents are on screen, so a freshly built dialog
// that was never presented can be examined the same way as one in use.
bool visible(GtkWidget *dialog, const char *name)
{
    return gtk_widget_get_visible(w(dialog, name));
}

bool sensitive(GtkWidget *dialog, const char *name)
{
    return gtk_widget_get_sensitive(w(dialog, name));
}

bool active(GtkWidget *dialog, const char *name)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(dialog, name)));
}

// What a command shows in the 3D dialog.
struct form {
    // The order counts, because expected forms are written as six bare values: {false, true, true,
    // false, false, true} reads as optimize hidden, tool position shown, finish usable, length and
    // direction greyed, Vertical chosen.
    bool optimize_shown, tool_pos_shown, finish_sensitive, length_sensitive, direction_sensitive, vertical;

    // Lets a test compare a whole form at once. A field added to the struct has to be added here,
    // in the printing operator and in form_of, or a difference in it goes unnoticed.
    bool operator==(const form &o) const
    {
        return optimize_shown == o.optimize_shown && tool_pos_shown == o.tool_pos_shown &&
               finish_sensitive == o.finish_sensitive && length_sensitive == o.length_sensitive &&
               direction_sensitive == o.direction_sensitive && vertical == o.vertical;
    }
};

std::ostream &operator<<(std::ostream &s, const form &f)
{
    return s << "optimize " << f.optimize_shown << " tool_pos " << f.tool_pos_shown << " finish "
             << f.finish_sensitive << " length " << f.length_sensitive << " direction " << f.direction_sensitive
             << " vertical " << f.vertical;
}

// Besides reading the form it checks that widgets which belong together agree, so one of each
// group can stand for the rest: the label for both tool position buttons, the finish check box for
// its step, Vertical for Horizontal. These checks run on each call, also while a command is
// waiting for its answer.
form form_of(GtkWidget *d)
{
    bool tool_pos = visible(d, "tool_pos_label");
    EXPECT_EQ(tool_pos, visible(d, "tool_pos_v_radiobutton"));
    EXPECT_EQ(tool_pos, visible(d, "tool_pos_h_radiobutton"));
    EXPECT_TRUE(visible(d, "hbox52"));
    bool finish = sensitive(d, "finish_checkbutton");
    EXPECT_EQ(finish, sensitive(d, "finish_step_spinbutton"));
    EXPECT_EQ(sensitive(d, "vertical_radiobutton"), sensitive(d, "horizonal_radiobutton"));
    return {visible(d, "optimize_checkbutton"), tool_pos, finish, sensitive(d, "length_spinbutton"),
            sensitive(d, "vertical_radiobutton"), active(d, "vertical_radiobutton")};
}

const form usual = {true, false, false, true, true, true};

TEST(ProfileDialogs, EveryNameTheHandlersUseResolves)
{
    uitest::start_gtk();
    GtkWidget *d3 = create__3d_profile_dialog();
    for (const char *name :
         {"_3d_profile_dialog", "dialog_vbox23", "dialog_action_area23", "table61", "label489", "horizonal_radiobutton",
          "vertical_radiobutton", "units1", "units2", "units3", "units4", "units5", "length_spinbutton",
          "step_spinbutton", "start_z_spinbutton", "end_z_spinbutton", "left_radiobutton", "center_radiobutton",
          "right_radiobutton", "tool_pos_label", "optimize_checkbutton", "oblique_checkbutton",
          "tool_pos_v_radiobutton", "tool_pos_h_radiobutton", "finish_checkbutton", "finish_step_spinbutton",
          "hbox49", "hbox52", "cancelbutton3", "okbutton4"})
        EXPECT_NE(g_object_get_data(G_OBJECT(d3), name), nullptr) << name;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d3)), "3D Profile");
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(d3), w(d3, "okbutton4")), GTK_RESPONSE_OK);
    EXPECT_EQ(gtk_dialog_get_response_for_widget(GTK_DIALOG(d3), w(d3, "cancelbutton3")), GTK_RESPONSE_CANCEL);
    // Fresh: Vertical and Center chosen, tool position hidden, finish greyed.
    EXPECT_EQ(form_of(d3), usual);
    EXPECT_TRUE(active(d3, "center_radiobutton"));
    EXPECT_FALSE(gtk_spin_button_get_numeric(GTK_SPIN_BUTTON(w(d3, "step_spinbutton"))));
    // GTK hands out one shared list per radio group, so equal pointers prove that Left and Right
    // exclude each other.
    EXPECT_EQ(gtk_radio_button_get_group(GTK_RADIO_BUTTON(w(d3, "left_radiobutton"))),
              gtk_radio_button_get_group(GTK_RADIO_BUTTON(w(d3, "right_radiobutton"))));
    gtk_widget_destroy(d3);

    GtkWidget *d5 = create__5d_profile_dialog();
    for (const char *name : {"_5d_profile_dialog", "dialog_vbox24", "dialog_action_area24", "table62", "label501",
                             "thickness_spinbutton", "tool_length_spinbutton", "tolerance_spinbutton",
                             "mat_height_spinbutton", "min_a_spinbutton", "max_a_spinbutton", "start_z_spinbutton",
                             "profile_length_spinbutton", "preview_checkbutton", "cancelbutton4", "okbutton5"})
        EXPECT_NE(g_object_get_data(G_OBJECT(d5), name), nullptr) << name;
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d5)), "5 Axis 3D Profile");
    EXPECT_TRUE(active(d5, "preview_checkbutton"));
    gtk_widget_destroy(d5);
}

// The five-axis inputs snap a typed value to the lower bound plus whole
// steps, and clamp values outside the bounds.
TEST(ProfileDialogs, FiveAxisSpinsSnapToTheirSteps)
{
    uitest::start_gtk();
    GtkWidget *d5 = create__5d_profile_dialog();
    // Traced with the rows: -12.6 goes to the nearest whole step, -13, while 200, 120 and 5 lie
    // outside the bounds and come back as 100, 90 and 10.
    struct row {
        const char *name, *typed;
        double value;
    } rows[] = {{"thickness_spinbutton", "3.04", 3.00000003725},
                {"thickness_spinbutton", "200", 100},
                {"min_a_spinbutton", "-12.6", -13},
                {"max_a_spinbutton", "120", 90},
                {"profile_length_spinbutton", "5", 10}};
    for (const row &r : rows) {
        GtkSpinButton *spin = GTK_SPIN_BUTTON(w(d5, r.name));
        EXPECT_TRUE(gtk_spin_button_get_snap_to_ticks(spin)) << r.name;
        EXPECT_TRUE(gtk_spin_button_get_numeric(spin)) << r.name;
        // Setting the text alone leaves the value as it was; the update below parses, clamps and
        // snaps it, as leaving the field would.
        gtk_entry_set_text(GTK_ENTRY(spin), r.typed);
        gtk_spin_button_update(spin);
        EXPECT_NEAR(gtk_spin_button_get_value(spin), r.value, 1e-6) << r.name << " " << r.typed;
    }
    gtk_widget_destroy(d5);
}

class ProfileDialogCommands : public command_fixture {
protected:
    VPolyline *profile = nullptr;
    // Undo count before the profile is added. New steps are counted from here, so the tests
    // expecting 0 also rely on the fixture's own line not making a step.
    int steps0 = 0;
    int new_steps() const { return undo_list.count - steps0; }
    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        steps0 = undo_list.count;
        kept_dialog(&_3d_profile_dialog, create__3d_profile_dialog);
        kept_dialog(&_5d_profile_dialog, create__5d_profile_dialog);
        profile = add(line({{0, 0}, {250, 0}}));
        select(profile);
    }
    void TearDown() override
    {
        // Hidden and drained first, so that no pending event of a dialog is handled after the base
        // fixture has cleared up.
        for (GtkWidget *d : {_3d_profile_dialog, _5d_profile_dialog})
            gtk_widget_hide(d);
        uitest::drain_events();
        command_fixture::TearDown();
    }
    // Runs the command; while its dialog is up, `during` looks at it, then
    // the dialog gets the response.
    void run(void (*command)(GtkMenuItem *, gpointer), GtkWidget *dialog, int response,
             std::function<void()> during = nullptr)
    {
        // Proves that the dialog came up. A command that returned at once would otherwise pass for
        // one that was cancelled.
        bool seen = false;
        uitest::scripted_user user_(dialog, [&] {
            if (!gtk_widget_get_visible(dialog))
                return false;
            if (during)
                during();
            seen = true;
            // Sent last, because the answer lets the command go on and reset the form that
            // `during` has to see.
            gtk_dialog_response(GTK_DIALOG(dialog), response);
            return true;
        });
        command(nullptr, nullptr);
        EXPECT_TRUE(seen);
        EXPECT_FALSE(user_.timed_out());
        EXPECT_FALSE(gtk_widget_get_visible(dialog));
    }
};

TEST_F(ProfileDialogCommands, EachCommandsFormDuringAndAfterItsRun)
{
    GtkWidget *d = _3d_profile_dialog;
    form seen{};
    run(on__3d_profile_activate, d, GTK_RESPONSE_CANCEL, [&] { seen = form_of(d); });
    EXPECT_EQ(seen, usual);
    EXPECT_EQ(form_of(d), usual);

    run(on_Tangential_3d_profile_activate, d, GTK_RESPONSE_CANCEL, [&] { seen = form_of(d); });
    EXPECT_EQ(seen, (form{false, false, false, true, true, true}));
    EXPECT_EQ(form_of(d), usual);

    clipboard.append(line({{0, 0}, {5, 1}}));
    // Horizontal is chosen beforehand, so Vertical found during and after the run is the command's
    // own doing and not a leftover.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(d, "horizonal_radiobutton")), TRUE);
    double shown_length = 0;
    run(on_curved_3d_profile_activate, d, GTK_RESPONSE_CANCEL, [&] {
        seen = form_of(d);
        shown_length = gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(d, "length_spinbutton")));
    });
    EXPECT_EQ(seen, (form{false, true, true, false, false, true}));
    // 250 is the length of the selected line from (0, 0) to (250, 0).
    EXPECT_NEAR(shown_length, 250, 1e-6);
    EXPECT_EQ(form_of(d), usual);
    // The next normal profile finds the length the curved profile put there.
    run(on__3d_profile_activate, d, GTK_RESPONSE_CANCEL, [&] { seen = form_of(d); });
    EXPECT_EQ(seen, usual);
    EXPECT_NEAR(gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(d, "length_spinbutton"))), 250, 1e-6);
    EXPECT_EQ(new_steps(), 0);
    EXPECT_EQ(part->base_spart->lines.count, 1);
}

TEST_F(ProfileDialogCommands, UnitLabelsAndLengthInTheLengthUnit)
{
    // With a unit of 10 the 250 long line is shown as 250 / 10 = 25, and the five labels read cm.
    prefs->length_units = 10;
    GtkWidget *d = _3d_profile_dialog;
    clipboard.append(line({{0, 0}, {5, 1}}));
    double shown = 0;
    run(on_curved_3d_profile_activate, d, GTK_RESPONSE_CANCEL,
        [&] { shown = gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(d, "length_spinbutton"))); });
    EXPECT_NEAR(shown, 25, 1e-6);
    for (const char *name : {"units1", "units2", "units3", "units4", "units5"})
        EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w(d, name))), "cm") << name;
}

TEST_F(ProfileDialogCommands, NormalProfileOkAddsScanlines)
{
    GtkWidget *d = _3d_profile_dialog;
    run(on__3d_profile_activate, d, GTK_RESPONSE_OK, [&] {
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(w(d, "step_spinbutton")), 50);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(d, "right_radiobutton")), TRUE);
    });
    // The 1 is the selected line itself, which stays in the part; the 6 are the lines the command
    // added, together a single undo step.
    ASSERT_EQ(part->base_spart->lines.count, 1 + 6);
    auto *last = static_cast<VPolyline *>(part->base_spart->lines.last()->data);
    EXPECT_EQ(last->tool_comp, -1);
    EXPECT_EQ(new_steps(), 1);
}

TEST_F(ProfileDialogCommands, EscapeAndCloseBoxCancelAndFiveAxisOkMovesTheProfile)
{
    GtkWidget *d = _5d_profile_dialog;
    bool escaped = false;
    uitest::scripted_user user_(d, [&] {
        if (!uitest::viewable(d))
            return false;
        // The result tells whether some accelerator handled Escape. No response is sent by hand,
        // so it is the key that has to end the dialog.
        escaped = gtk_accel_groups_activate(G_OBJECT(d), GDK_Escape, GdkModifierType(0));
        return true;
    });
    on_normal_5d_profile_activate(nullptr, nullptr);
    EXPECT_TRUE(escaped);
    EXPECT_FALSE(user_.timed_out());
    EXPECT_EQ(part->aux_lines.count, 0);
    EXPECT_EQ(new_steps(), 0);

    // The close box of either window hides it and the command does nothing.
    for (GtkWidget *window : {_5d_profile_dialog, _3d_profile_dialog}) {
        bool closed = false;
        uitest::scripted_user closer(window, [&] {
            if (!uitest::viewable(window))
                return false;
            closed = uitest::send_delete_event(window);
            return true;
        });
        if (window == _5d_profile_dialog)
            on_normal_5d_profile_activate(nullptr, nullptr);
        else
            on__3d_profile_activate(nullptr, nullptr);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(closer.timed_out());
        EXPECT_FALSE(gtk_widget_get_visible(window));
    }
    EXPECT_EQ(part->aux_lines.count, 0);
    EXPECT_EQ(part->base_spart->lines.count, 1);
    EXPECT_EQ(new_steps(), 0);

    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(d, "preview_checkbutton")), FALSE);
    run(on_normal_5d_profile_activate, d, GTK_RESPONSE_OK);
    // On OK the selected profile turns up as the one auxiliary line, the generated lines join the
    // part, and both changes make up one undo step.
    EXPECT_EQ(part->aux_lines.count, 1);
    EXPECT_GT(part->base_spart->lines.count, 10);
    EXPECT_EQ(new_steps(), 1);
}

}  // namespace
