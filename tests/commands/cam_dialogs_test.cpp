// The dialogs of the cutting commands under Xvfb: every name the handlers
// look up, the cut entry dialog's ways out, the tool switching dialog and
// its OK handler, the 3D properties dialog filled and read back.
#include <gdk/gdkkeysyms.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "callbacks.h"
#include "cam_commands.h"
#include "cam_dialogs.h"
#include "command_test_support.h"
#include "ui_test_support.h"

using namespace cmdtest;
using frametest::line;
using frametest::square;

namespace {

// Walks GTK's current toplevels, hidden ones included, and returns the last whose widget name
// matches, or null when none does. The tests rely on it to find a dialog that a handler has
// already hidden.
GtkWidget *toplevel_named(const char *name)
{
    GList *all = gtk_window_list_toplevels();
    GtkWidget *found = nullptr;
    for (GList *l = all; l; l = l->next)
        if (gtk_widget_get_name(GTK_WIDGET(l->data)) == std::string(name))
            found = GTK_WIDGET(l->data);
    // The list cells belong to the caller but the windows in it do not, so only the list is freed.
    g_list_free(all);
    return found;
}

// Plays the user on the named dialog once it is shown by a handler; a
// watchdog hides it should the script never run.
class dialog_script {
public:
    // Both timers need a running main loop, such as the nested one of gtk_dialog_run, so the
    // script acts while the handler is still blocked inside its call. The name is kept as a bare
    // pointer and must outlive the object; the callers pass literals.
    dialog_script(const char *name, std::function<void(GtkWidget *)> act) : name_(name), act_(std::move(act))
    {
        tick_ = g_timeout_add(10, &dialog_script::tick, this);
        dog_ = g_timeout_add_seconds(20, &dialog_script::bark, this);
    }
    // The timers hold a raw pointer to this object, so whichever is still pending has to be
    // removed here. A zero id marks one that has already ended, since removing a finished source
    // makes GLib complain.
    ~dialog_script()
    {
        if (tick_)
            g_source_remove(tick_);
        if (dog_)
            g_source_remove(dog_);
    }
    // Set only after the action has returned, so it stays false when the watchdog ended the dialog
    // instead.
    bool done = false;

private:
    // Polls every 10 ms and returns TRUE to keep polling until the dialog exists and is viewable.
    // Then it acts once, and returning FALSE removes the source, which is why the id is zeroed
    // first.
    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<dialog_script *>(data);
        GtkWidget *d = toplevel_named(self->name_);
        if (!d || !uitest::viewable(d))
            return TRUE;
        self->act_(d);
        self->done = true;
        self->tick_ = 0;
        return FALSE;
    }
    // Runs after 20 seconds. Hiding a dialog makes gtk_dialog_run return with GTK_RESPONSE_NONE,
    // so a script that never got its turn ends in a failed expectation rather than a hang.
    static gboolean bark(gpointer data)
    {
        auto *self = static_cast<dialog_script *>(data);
        if (GtkWidget *d = toplevel_named(self->name_))
            gtk_widget_hide(d);
        self->dog_ = 0;
        return FALSE;
    }
    const char *name_;
    std::function<void(GtkWidget *)> act_;
    guint tick_ = 0, dog_ = 0;
};

// The signal is emitted synchronously: the button's handlers have run by the time this returns.
void click(GtkWidget *dialog, const char *name)
{
    gtk_button_clicked(GTK_BUTTON(lookup_widget(dialog, name)));
}

class CamDialogs : public command_fixture {
protected:
    void SetUp() override
    {
        // GTK is started ahead of the base set-up, so keep this order if widget work is ever added
        // there.
        uitest::start_gtk();
        command_fixture::SetUp();
    }
};

TEST_F(CamDialogs, EveryNameTheHandlersUseExists)
{
    // One dialog to build: its constructor function, the widget name expected on the toplevel, and
    // the child names that must resolve through lookup_widget.
    struct window_case {
        GtkWidget *(*create)();
        const char *top;
        std::vector<const char *> names;
    } cases[] = {
        {create_cut_entry_dialog, "cut_entry_dialog",
         {"vbox34", "hbuttonbox24", "radius_spinbutton", "overcut_spinbutton", "oblique_angle_spinbutton",
          "inside_radiobutton", "outside_radiobutton", "ang_90_deg_radiobutton", "ang_180_deg_radiobutton",
          "entry_checkbutton", "exit_checkbutton", "arc_radiobutton", "oblique_radiobutton", "corner_radiobutton",
          "unit1_label", "unit2_label", "button44", "button45"}},
        {create_switch_tools_dialog, "switch_tools_dialog",
         {"vbox33", "hbox33", "holes_spinbutton", "open_lines_spinbutton", "closed_lines_spinbutton",
          "outborder_spinbutton", "t0_checkbutton", "t1_checkbutton", "t2_checkbutton", "t3_checkbutton",
          "t4_checkbutton", "t5_checkbutton", "button14", "button39"}},
        {create_part_to_graded_size_dialog, "part_to_graded_size_dialog",
         {"dialog_vbox17", "dialog_action_area17", "dest_part_combo", "dest_part_combo_entry", "dest_size_combo",
          "dest_size_combo_entry", "part_to_graded_size_cancel_button", "part_to_graded_size_ok_button"}},
        {create_line_3d_props_dialog, "line_3d_props_dialog",
         {"dialog_vbox20", "dialog_action_area20", "table60", "label465", "label526", "label500", "hbox53",
          "start_elev_spinbutton", "interp_z_checkbutton", "interp_va_checkbutton", "end_elev_spinbutton",
          "thickness_spinbutton", "vert_angle_spinbutton", "end_vert_angle_spinbutton", "tangent_yaw_radiobutton",
          "fixed_yaw_radiobutton", "yaw_spinbutton", "max_speed_spinbutton", "back_side_checkbutton", "units1_label",
          "units2_label", "units3_label", "end_va_label", "end_va_units_label", "okbutton2", "cancelbutton2"}},
    };
    for (const window_case &c : cases) {
        // A fresh capture for each dialog, opened before it is created, so messages from both the
        // construction and the lookups count against the right window.
        uitest::warning_capture warnings;
        GtkWidget *w = c.create();
        EXPECT_EQ(gtk_widget_get_name(w), std::string(c.top));
        for (const char *name : c.names)
            EXPECT_NE(lookup_widget(w, name), nullptr) << c.top << ": " << name;
        EXPECT_TRUE(warnings.messages().empty()) << c.top;
        gtk_widget_destroy(w);
    }
}

TEST_F(CamDialogs, SwitchToolsSpinsWrapAndToolOneStaysIgnored)
{
    GtkWidget *w = create_switch_tools_dialog();
    for (const char *name : {"holes_spinbutton", "open_lines_spinbutton", "closed_lines_spinbutton",
                             "outborder_spinbutton"}) {
        // The range is 0 to 5 with wrapping. Starting exactly at the upper end, one step forward
        // lands on 0 and one step back returns to 5.
        GtkSpinButton *s = GTK_SPIN_BUTTON(lookup_widget(w, name));
        EXPECT_TRUE(gtk_spin_button_get_wrap(s)) << name;
        gtk_spin_button_set_value(s, 5);
        gtk_spin_button_spin(s, GTK_SPIN_STEP_FORWARD, 1);
        EXPECT_EQ(gtk_spin_button_get_value_as_int(s), 0) << name;
        gtk_spin_button_spin(s, GTK_SPIN_STEP_BACKWARD, 1);
        EXPECT_EQ(gtk_spin_button_get_value_as_int(s), 5) << name;
    }
    EXPECT_FALSE(gtk_widget_is_sensitive(lookup_widget(w, "t1_checkbutton")));
    EXPECT_EQ(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(lookup_widget(w, "closed_lines_spinbutton"))), 5);
    gtk_widget_destroy(w);

    GtkWidget *g = create_part_to_graded_size_dialog();
    // The entries refuse typing, so a part or size can only be picked from the list.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(lookup_widget(g, "dest_part_combo_entry"))));
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(lookup_widget(g, "dest_size_combo_entry"))));
    EXPECT_EQ(g_object_get_data(G_OBJECT(g), "tooltips"), nullptr);
    gtk_widget_destroy(g);
}

TEST_F(CamDialogs, CutEntryDialogAnswersByResponse)
{
    GtkWidget *d = create_cut_entry_dialog();
    auto keys = uitest::accelerators_of(lookup_widget(d, "button44"));
    // An assertion rather than an expectation, because the next line indexes the first element.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, guint(GDK_Escape));
    struct way {
        std::function<void(GtkWidget *)> act;
        int response;
    } ways[] = {{[](GtkWidget *x) { click(x, "button44"); }, GTK_RESPONSE_CANCEL},
                {[](GtkWidget *x) { uitest::send_delete_event(x); }, GTK_RESPONSE_DELETE_EVENT},
                {[](GtkWidget *x) { click(x, "button45"); }, GTK_RESPONSE_OK}};
    // One dialog instance serves all three ways out. That works for the delete event too, because
    // gtk_dialog_run keeps the window from being destroyed by it.
    for (const way &w : ways) {
        dialog_script user_acts("cut_entry_dialog", w.act);
        gtk_widget_show(d);
        EXPECT_EQ(gtk_dialog_run(GTK_DIALOG(d)), w.response);
        EXPECT_TRUE(user_acts.done);
        // Hidden again so that the next script waits for a newly shown dialog.
        gtk_widget_hide(d);
    }
    gtk_widget_destroy(d);
}

TEST_F(CamDialogs, CutEntryCommandAppliesOnlyOnOk)
{
    VPolyline *sq = add(square(0, 0, 50));
    select(sq);
    // Taken after the square is added and selected, so later differences come from the command
    // alone.
    int n = sq->npts, steps = undo_list.count;
    {
        // Each script lives in its own block. Its watchdog is therefore gone before the next
        // dialog of the same name opens and cannot hide that one.
        dialog_script cancel("cut_entry_dialog", [](GtkWidget *x) {
            EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(lookup_widget(x, "unit1_label")))), "mm");
            click(x, "button44");
        });
        on_add_cut_entry_activate(nullptr, nullptr);
    }
    {
        dialog_script close("cut_entry_dialog", [](GtkWidget *x) { uitest::send_delete_event(x); });
        on_add_cut_entry_activate(nullptr, nullptr);
    }
    EXPECT_EQ(sq->npts, n);
    EXPECT_TRUE(sq->isClosed());
    EXPECT_EQ(undo_list.count, steps);
    {
        dialog_script ok("cut_entry_dialog", [](GtkWidget *x) { click(x, "button45"); });
        on_add_cut_entry_activate(nullptr, nullptr);
    }
    // OK adds 33 points and a single undo step, where the two dismissals above left the points,
    // the closed state and the undo count alone.
    EXPECT_EQ(sq->npts, n + 1 + 32);
    EXPECT_TRUE(sq->flags & LINE_FORCED_CLOSED);
    EXPECT_EQ(undo_list.count, steps + 1);
    EXPECT_FALSE(gtk_widget_get_visible(toplevel_named("cut_entry_dialog")));
}

TEST_F(CamDialogs, SwitchToolsOkRetoolsTheModelAndClearsUndo)
{
    prefs->drawing_tool = 2;
    VPolyline *outline = add(square(0, 0, 200, 0, 1));
    VPolyline *closed = add(square(10, 10, 30, 0, 3));
    // The larger square becomes the outline, so it should follow the outborder spin while the
    // smaller one follows the closed lines spin. The distinct values 4 and 5 below tell the two
    // apart.
    part->base_spart->markLargestOutline();
    select(closed);
    on_revert_line_activate(nullptr, nullptr);
    // Cleared after the preparatory edits, so that a true value at the end can only come from the
    // tool switch.
    current_model->modified = false;
    on_switch_tools_activate(nullptr, nullptr);
    // This handler returns with the dialog still open, so the test drives the widgets directly and
    // needs no dialog_script.
    GtkWidget *d = toplevel_named("switch_tools_dialog");
    ASSERT_NE(d, nullptr);
    for (int i = 0; i <= 5; ++i) {
        std::string name = "t" + std::to_string(i) + "_checkbutton";
        EXPECT_EQ(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(d, name.c_str()))), i == 2 || i == 5)
            << name;
    }
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(d, "closed_lines_spinbutton")), 4);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(d, "outborder_spinbutton")), 5);
    click(d, "button39");
    EXPECT_FALSE(gtk_widget_get_visible(d));
    EXPECT_EQ(closed->tool(), 4);
    EXPECT_EQ(outline->tool(), 5);
    EXPECT_TRUE(current_model->modified);
    EXPECT_EQ(undo_list.count, 1);
}

TEST_F(CamDialogs, ThreeDPropertiesFilledInTheUnitAndWrittenOnOkOnly)
{
    // With 10 as the unit the dialog shows centimetres: the stored elevation 25 appears as 2.5,
    // and an entered 1 is written back as 10.
    prefs->length_units = 10;
    VPolyline *a = add(line({{0, 0}, {10, 0}}));
    VPolyline *b = add(line({{0, 10}, {10, 10}}));
    a->elev = a->end_elev = 25;
    // The value -1000 means that the yaw follows the tangent: the dialog selects the tangent
    // button and shows 0 in the yaw spin instead of the raw number.
    a->vert_angle_yaw = -1000;
    select(a);
    select(b);
    int steps = undo_list.count;
    {
        dialog_script cancel("line_3d_props_dialog", [](GtkWidget *x) {
            EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(lookup_widget(x, "start_elev_spinbutton"))), 2.5);
            for (const char *u : {"units1_label", "units2_label", "units3_label"})
                EXPECT_EQ(std::string(gtk_label_get_text(GTK_LABEL(lookup_widget(x, u)))), "cm");
            EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(x, "tangent_yaw_radiobutton"))));
            EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(lookup_widget(x, "yaw_spinbutton"))), 0);
            // Changed before cancelling, so the check for 25 afterwards shows that the edit was
            // dropped and not merely absent.
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(x, "start_elev_spinbutton")), 7);
            click(x, "cancelbutton2");
        });
        on_edit_3d_line_properties_activate(nullptr, nullptr);
    }
    EXPECT_DOUBLE_EQ(a->elev, 25);
    EXPECT_EQ(undo_list.count, steps);
    {
        dialog_script ok("line_3d_props_dialog", [](GtkWidget *x) {
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(x, "start_elev_spinbutton")), 1);
            gtk_spin_button_set_value(GTK_SPIN_BUTTON(lookup_widget(x, "end_elev_spinbutton")), 9);
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(lookup_widget(x, "back_side_checkbutton")), TRUE);
            click(x, "okbutton2");
        });
        on_edit_3d_line_properties_activate(nullptr, nullptr);
    }
    for (VPolyline *l : {a, b}) {
        EXPECT_DOUBLE_EQ(l->elev, 10);
        // The 9 entered as end elevation is not stored: the end takes the start's 10, with the
        // script leaving interp_z_checkbutton untouched.
        EXPECT_DOUBLE_EQ(l->end_elev, 10);
        // Still the tangent marker, not the 0 shown in the spin.
        EXPECT_DOUBLE_EQ(l->vert_angle_yaw, -1000);
        EXPECT_TRUE(l->flags & LINE_BACK_SIDE);
    }
    // Both lines change under one undo step, so a single undo covers the whole selection.
    EXPECT_EQ(undo_list.count, steps + 1);
    EXPECT_STREQ(static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label, "Change 3d Props");
}

}  // namespace
