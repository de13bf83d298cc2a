// The layouts of the part, model and visibility dialogs: every named widget
// found with its type and no other, the top-level settings, the handlers
// bound, the keys of the buttons, and what each dialog shows when built.
#include <gdk/gdkkeysyms.h>

#include <set>
#include <string>
#include <vector>

#include "callbacks.h"
#include "interface.h"
#include "ui_test_support.h"

using uitest::connected;
using uitest::gtk_test;
using uitest::warning_capture;

namespace {

// Handlers differ in signature, so each address is cast to one pointer type that a table field can
// hold. The pointers serve only for comparison by address and are never called through the table.
#define H(f) reinterpret_cast<gpointer>(f)

// The type is held as its getter function and not as a GType value, because GTK type ids are
// handed out at run time when the type is registered. Storing the address lets the table be built
// without touching the type system; the getter is called only when a found widget is compared.
struct named_widget {
    const char *name;
    GType (*type)();
};

// An expected connection: the named widget must have this very function connected to this signal.
// The widget name is looked up inside the dialog of the same row.
struct bound_signal {
    const char *widget;
    const char *signal;
    gpointer handler;
};

// Everything expected of one dialog. The widget list is checked in both directions, so a widget
// added to or dropped from the layout needs a matching change here. The signal list is checked in
// one direction only: each entry must be connected, while a connection that is not listed goes
// unnoticed.
struct dialog_case {
    const char *name;
    GtkWidget *(*create)();
    const char *title;
    // A value of -1 is what GTK reports for a default size that was never set, so the dialog then
    // takes its natural size.
    int width, height;
    bool modal;
    // Order does not matter, but a name may appear only once per dialog.
    std::vector<named_widget> widgets;
    std::vector<bound_signal> signals;
};

// The position in this table is the test parameter, so rows are addressed by index. The table is
// also read while the tests are being named, before a fixture has run, so its rows may hold only
// literals and function addresses, nothing that needs GTK to be running.
const std::vector<dialog_case> &dialog_cases()
{
    // Built on the first call and kept until the program ends, which is why references into it
    // stay valid. Names such as ok_button, cancel_button and notes_text recur across rows, so a
    // name identifies a widget only together with its dialog. Handlers are shared too: the
    // delete_event of all three dialogs goes to one function, and Cancel is bound straight to
    // gtk_widget_hide, which hides the dialog and leaves it alive to be shown again.
    static const std::vector<dialog_case> cases = {
        {"part_dialog", create_part_dialog, "Part Properties", -1, -1, true,
         {{"part_dialog", gtk_dialog_get_type},
          {"dialog_vbox3", gtk_vbox_get_type},
          {"notebook", gtk_notebook_get_type},
          {"table10", gtk_table_get_type},
          {"name_entry", gtk_entry_get_type},
          {"label62", gtk_label_get_type},
          {"nesting_margin_spinbutton", gtk_spin_button_get_type},
          {"nesting_aux_spinbutton", gtk_spin_button_get_type},
          {"special_qual_spinbutton", gtk_spin_button_get_type},
          {"parity_checkbutton", gtk_check_button_get_type},
          {"quantity_spinbutton", gtk_spin_button_get_type},
          {"label65", gtk_label_get_type},
          {"label64", gtk_label_get_type},
          {"label63", gtk_label_get_type},
          {"label61", gtk_label_get_type},
          {"label60", gtk_label_get_type},
          {"label69", gtk_label_get_type},
          {"tolerance_spinbutton", gtk_spin_button_get_type},
          {"direction2_entry", gtk_entry_get_type},
          {"direction1_entry", gtk_entry_get_type},
          {"label66", gtk_label_get_type},
          {"grading_dir_entry", gtk_entry_get_type},
          {"label81", gtk_label_get_type},
          {"label68", gtk_label_get_type},
          {"label86", gtk_label_get_type},
          {"area_entry", gtk_entry_get_type},
          {"consumption_entry", gtk_entry_get_type},
          {"label279", gtk_label_get_type},
          {"material_combo", gtk_combo_get_type},
          {"material_entry", gtk_entry_get_type},
          {"label356", gtk_label_get_type},
          {"hbox28", gtk_hbox_get_type},
          {"special_grading_checkbutton", gtk_check_button_get_type},
          {"tables_combo", gtk_combo_get_type},
          {"tables_entry", gtk_entry_get_type},
          {"pattern_align_checkbutton", gtk_check_button_get_type},
          {"label387", gtk_label_get_type},
          {"label434", gtk_label_get_type},
          {"sort_lines_checkbutton", gtk_check_button_get_type},
          {"label496", gtk_label_get_type},
          {"hbox50", gtk_hbox_get_type},
          {"no_group_radiobutton", gtk_radio_button_get_type},
          {"group_self_radiobutton", gtk_radio_button_get_type},
          {"group_mirror_radiobutton", gtk_radio_button_get_type},
          {"label521", gtk_label_get_type},
          {"label522", gtk_label_get_type},
          {"custom1_entry", gtk_entry_get_type},
          {"custom2_entry", gtk_entry_get_type},
          {"label529", gtk_label_get_type},
          {"attrs_entry", gtk_entry_get_type},
          {"label523", gtk_label_get_type},
          {"scrolledwindow9", gtk_scrolled_window_get_type},
          {"notes_text", gtk_text_view_get_type},
          {"label524", gtk_label_get_type},
          {"scrolledwindow21", gtk_scrolled_window_get_type},
          {"properties_text", gtk_text_view_get_type},
          {"label526", gtk_label_get_type},
          {"dialog_action_area3", gtk_hbutton_box_get_type},
          {"apply_button", gtk_button_get_type},
          {"prev_button", gtk_button_get_type},
          {"next_button", gtk_button_get_type},
          {"cancel_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"part_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"apply_button", "clicked", H(on_part_dialog_apply_button_clicked)},
          {"prev_button", "clicked", H(on_prev_button_clicked)},
          {"next_button", "clicked", H(on_prev_button_clicked)},
          {"cancel_button", "clicked", H(gtk_widget_hide)},
          {"ok_button", "clicked", H(on_part_dialog_ok_button_clicked)}}},
        {"model_dialog", create_model_dialog, "Model Properties", 440, 400, true,
         {{"model_dialog", gtk_dialog_get_type},
          {"dialog_vbox8", gtk_vbox_get_type},
          {"table21", gtk_table_get_type},
          {"reference_entry", gtk_entry_get_type},
          {"label137", gtk_label_get_type},
          {"label136", gtk_label_get_type},
          {"client_entry", gtk_entry_get_type},
          {"label138", gtk_label_get_type},
          {"order_entry", gtk_entry_get_type},
          {"label139", gtk_label_get_type},
          {"scrolledwindow12", gtk_scrolled_window_get_type},
          {"areas_clist", gtk_clist_get_type},
          {"label142", gtk_label_get_type},
          {"label143", gtk_label_get_type},
          {"label144", gtk_label_get_type},
          {"label141", gtk_label_get_type},
          {"grading_system_entry", gtk_entry_get_type},
          {"label140", gtk_label_get_type},
          {"scrolledwindow11", gtk_scrolled_window_get_type},
          {"notes_text", gtk_text_view_get_type},
          {"label145", gtk_label_get_type},
          {"dialog_action_area8", gtk_hbutton_box_get_type},
          {"cancel_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"model_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"cancel_button", "clicked", H(gtk_widget_hide)},
          {"ok_button", "clicked", H(on_model_dialog_ok_button_clicked)}}},
        {"vis_dialog", create_vis_dialog, "Line Visibility", -1, -1, false,
         {{"vis_dialog", gtk_dialog_get_type},
          {"dialog_vbox6", gtk_vbox_get_type},
          {"table16", gtk_table_get_type},
          {"label88", gtk_label_get_type},
          {"frame1", gtk_frame_get_type},
          {"vbox17", gtk_vbox_get_type},
          {"qual_0", gtk_check_button_get_type},
          {"qual_1", gtk_check_button_get_type},
          {"qual_2", gtk_check_button_get_type},
          {"qual_3", gtk_check_button_get_type},
          {"qual_4", gtk_check_button_get_type},
          {"qual_6", gtk_check_button_get_type},
          {"label388", gtk_label_get_type},
          {"frame3", gtk_frame_get_type},
          {"vbox19", gtk_vbox_get_type},
          {"aux_lines", gtk_check_button_get_type},
          {"part_lines", gtk_check_button_get_type},
          {"label389", gtk_label_get_type},
          {"frame2", gtk_frame_get_type},
          {"table51", gtk_table_get_type},
          {"tool_0", gtk_check_button_get_type},
          {"tool_1", gtk_check_button_get_type},
          {"tool_2", gtk_check_button_get_type},
          {"tool_3", gtk_check_button_get_type},
          {"tool_4", gtk_check_button_get_type},
          {"tool_5", gtk_check_button_get_type},
          {"label390", gtk_label_get_type},
          {"dialog_action_area6", gtk_hbutton_box_get_type},
          {"cancel_button", gtk_button_get_type},
          {"apply_button", gtk_button_get_type},
          {"ok_button", gtk_button_get_type}},
         {{"vis_dialog", "delete_event", H(on_about_dialog_delete_event)},
          {"cancel_button", "clicked", H(gtk_widget_hide)},
          {"apply_button", "clicked", H(on_vis_dialog_apply_button_clicked)},
          {"ok_button", "clicked", H(on_vis_dialog_ok_button_clicked)}}},
    };
    return cases;
}

// Every widget at or below `widget` that carries a name of its own,
// internal children (tab labels, frame labels, list titles) included.
void collect_named(GtkWidget *widget, std::vector<GtkWidget *> &out)
{
    // GTK answers with the type name when a widget was given no name, so a difference means the
    // name was set explicitly. A label without a name reports "GtkLabel" and is skipped.
    if (g_strcmp0(gtk_widget_get_name(widget), G_OBJECT_TYPE_NAME(widget)) != 0)
        out.push_back(widget);
    // The widget itself has been recorded by now; this only decides whether to go deeper. Spin
    // buttons are treated as leaves, so nothing inside them can turn up as an unexpected name.
    if (!GTK_IS_CONTAINER(widget) || GTK_IS_SPIN_BUTTON(widget))
        return;
    // gtk_container_foreach would pass over internal children, hence forall. The callback is a
    // plain C function pointer, so the lambda cannot capture anything and the result vector
    // travels through the data argument.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget *child, gpointer data) { collect_named(child, *static_cast<std::vector<GtkWidget *> *>(data)); },
        &out);
}

// Builds a fresh dialog for each test and destroys it afterwards, so no test sees state left by
// another. The parameter is an index into dialog_cases(), which keeps the parameter a simple
// number while param() gives access to the whole row.
class DialogLayout : public gtk_test, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since no widget may be created before GTK has been
        // prepared.
        gtk_test::SetUp();
        window_ = param().create();
    }
    void TearDown() override
    {
        // GTK keeps its own reference to a top-level window until it is destroyed, so dropping the
        // pointer would leave the dialog alive during later tests. The check covers a dialog that
        // was not created.
        if (window_)
            gtk_widget_destroy(window_);
    }
    const dialog_case &param() const { return dialog_cases()[GetParam()]; }
    // The search starts from this dialog, which keeps equal names in other windows out of the
    // result.
    GtkWidget *find(const char *name) { return lookup_widget(window_, name); }
    GtkWidget *window_ = nullptr;
};

// Checks the window itself and the two buttons tied to the keyboard. The type check is an ASSERT
// because the casts and queries after it make sense only on a dialog.
TEST_P(DialogLayout, TopLevelSettings)
{
    const dialog_case &c = param();
    ASSERT_TRUE(GTK_IS_DIALOG(window_));
    // The create functions build the dialog without showing it; showing it is left to the caller.
    EXPECT_FALSE(gtk_widget_get_visible(window_));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window_)), c.title);
    // GTK returns a gboolean, which is an int, so it is converted before being compared with a
    // bool.
    EXPECT_EQ(bool(gtk_window_get_modal(GTK_WINDOW(window_))), c.modal);
    gint width = 0, height = 0;
    // For the model dialog this yields 440 and 400; for the other two both values come back as -1.
    gtk_window_get_default_size(GTK_WINDOW(window_), &width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    GtkWindowPosition position;
    // GtkWindow has a setter for the position but no matching getter, so it is read as a property.
    // The argument list has to end with a null pointer.
    g_object_get(window_, "window-position", &position, nullptr);
    EXPECT_EQ(position, GTK_WIN_POS_CENTER);
    EXPECT_EQ(gtk_window_get_type_hint(GTK_WINDOW(window_)), GDK_WINDOW_TYPE_HINT_DIALOG);
    EXPECT_TRUE(GTK_IS_TOOLTIPS(g_object_get_data(G_OBJECT(window_), "tooltips")));

    // OK is the default widget, and Escape clicks Cancel.
    GtkWidget *ok = find("ok_button");
    // Stops here when the button is missing, because the next check would be handed a null widget.
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(gtk_widget_has_default(ok));
    auto keys = uitest::accelerators_of(find("cancel_button"));
    // Exactly one key is allowed, so an additional shortcut on Cancel fails as well. It has to be
    // an ASSERT, as keys[0] is read right after it.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, guint(GDK_Escape));
    // No modifiers: plain Escape, without Shift, Control or Alt.
    EXPECT_EQ(keys[0].second, 0u);
}

// Compares table and dialog in both directions. First every listed name is looked up and examined,
// then the widget tree is walked and each name found there must be listed.
TEST_P(DialogLayout, EveryNamedWidgetIsFoundWithItsTypeAndNoOther)
{
    // Has to exist before the first lookup, so that warnings raised by the loop are among the
    // captured messages.
    warning_capture warnings;
    std::set<std::string> expected;
    for (const named_widget &w : param().widgets) {
        expected.insert(w.name);
        GtkWidget *found = find(w.name);
        // A missing widget ends the test, since the checks below read its type and name.
        ASSERT_NE(found, nullptr) << w.name;
        // The types must be identical, not merely related. A radio button derives from a check
        // button, yet it would fail in a row that lists gtk_check_button_get_type.
        EXPECT_EQ(G_OBJECT_TYPE(found), w.type()) << w.name << " is a " << G_OBJECT_TYPE_NAME(found);
        EXPECT_STREQ(gtk_widget_get_name(found), w.name);
        EXPECT_EQ(layout_toplevel(found), window_) << w.name;
        // The dialog itself is still hidden at this point, so it is left out. For the others the
        // result is the widget's own visible flag, which can be set while its window is not on
        // screen.
        if (found != window_) {
            EXPECT_TRUE(gtk_widget_get_visible(found)) << w.name;
        }
    }
    // The set drops repeated names, so a duplicate makes it smaller than the list: the 24 rows of
    // the model dialog would give 23 names if one were repeated.
    EXPECT_EQ(expected.size(), param().widgets.size()) << "a name listed twice";
    EXPECT_TRUE(warnings.messages().empty());

    std::vector<GtkWidget *> named;
    collect_named(window_, named);
    std::set<std::string> seen;
    for (GtkWidget *w : named) {
        std::string name = gtk_widget_get_name(w);
        EXPECT_TRUE(expected.count(name)) << "unexpected widget " << name;
        // A lookup returns a single widget, so two widgets sharing a name would pass the loop
        // above. Here the second insertion of the name reports false and exposes them.
        EXPECT_TRUE(seen.insert(name).second) << "name used twice: " << name;
    }
    // Also catches a name that the lookup can resolve although its widget is not reached by
    // walking down from the dialog.
    EXPECT_EQ(seen, expected);
}

// Each listed handler must be connected to its signal on the named widget; the address of the
// function is what counts.
TEST_P(DialogLayout, SignalsAreBoundToTheirHandlers)
{
    for (const bound_signal &s : param().signals) {
        GtkWidget *widget = find(s.widget);
        ASSERT_NE(widget, nullptr) << s.widget;
        EXPECT_TRUE(connected(widget, s.signal, s.handler)) << s.widget << " " << s.signal;
    }
}

// The range excludes its end, giving the indices 0, 1 and 2. The bound is written out by hand, so
// a further row in dialog_cases() is not run until it is raised.
INSTANTIATE_TEST_SUITE_P(ThreeDialogs, DialogLayout, ::testing::Range<size_t>(0, 3),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             // The dialog name becomes the suffix of the test name, as in
                             // TopLevelSettings/part_dialog. GoogleTest requires such suffixes to
                             // be unique and limited to letters, digits and underscores, and this
                             // applies to the name of every row.
                             return std::string(dialog_cases()[info.param].name);
                         });

// --- per-dialog settings ---------------------------------------------------

using PartDialogLayout = gtk_test;

// Returns null for a widget without a tooltip, which EXPECT_STREQ reports as a mismatch. The text
// belongs to the tooltip data, so it must be compared before the dialog is destroyed.
const char *tooltip_of(GtkWidget *widget)
{
    GtkTooltipsData *data = gtk_tooltips_data_get(widget);
    return data ? data->tip_text : nullptr;
}

// The tooltip tells the user which key to press, so key and text sit in one row and have to be
// changed together.
TEST_F(PartDialogLayout, SteppingKeysAndTheirTooltipsAgree)
{
    GtkWidget *dialog = create_part_dialog();
    struct row {
        const char *button;
        guint key;
        const char *tooltip;
    };
    const row rows[] = {
        {"prev_button", GDK_Page_Up, "Page Up - Move to previous part (doesn't save changes)."},
        {"next_button", GDK_Page_Down, "Page Down - Move to next part (doesn't save changes)."},
    };
    for (const row &r : rows) {
        GtkWidget *button = lookup_widget(dialog, r.button);
        auto keys = uitest::accelerators_of(button);
        // Guards the access to keys[0] and rules out a second shortcut on the same button.
        ASSERT_EQ(keys.size(), 1u) << r.button;
        EXPECT_EQ(keys[0].first, r.key) << r.button;
        EXPECT_EQ(keys[0].second, 0u);
        EXPECT_STREQ(tooltip_of(button), r.tooltip);
    }
    gtk_widget_destroy(dialog);
}

TEST_F(PartDialogLayout, InitialStateReadOnlyEntriesAndMnemonics)
{
    GtkWidget *dialog = create_part_dialog();
    auto find = [&](const char *name) { return lookup_widget(dialog, name); };
    for (const char *name :
         {"grading_dir_entry", "direction1_entry", "direction2_entry", "area_entry", "consumption_entry"}) {
        // These entries only display values: they refuse typing and are also skipped when the user
        // tabs through the dialog.
        EXPECT_FALSE(gtk_widget_get_can_focus(find(name))) << name;
        EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(find(name)))) << name;
    }
    // A widget has the input focus only while its window does, and this dialog is never shown. The
    // second condition therefore asks which widget the window has marked to receive the focus once
    // it gets it.
    EXPECT_TRUE(gtk_widget_has_focus(find("name_entry")) || gtk_window_get_focus(GTK_WINDOW(dialog)) == find("name_entry"));
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(find("quantity_spinbutton"))), 1);
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(find("no_group_radiobutton"))));
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(find("group_mirror_radiobutton"))));
    // Three pages, with the first one (index 0) in front.
    EXPECT_EQ(gtk_notebook_get_n_pages(GTK_NOTEBOOK(find("notebook"))), 3);
    EXPECT_EQ(gtk_notebook_get_current_page(GTK_NOTEBOOK(find("notebook"))), 0);

    struct mnemonic {
        const char *label, *target;
    };
    // Pressing the underlined letter of a label moves to its target, so each label must point at
    // the field it describes and not at a neighbour.
    const mnemonic mnemonics[] = {{"label62", "name_entry"},
                                  {"label69", "material_entry"},
                                  {"label434", "sort_lines_checkbutton"},
                                  {"label496", "nesting_aux_spinbutton"},
                                  {"label68", "tolerance_spinbutton"}};
    for (const mnemonic &m : mnemonics)
        EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(find(m.label))), find(m.target)) << m.label;
    // The group radio buttons are one group.
    EXPECT_EQ(gtk_radio_button_get_group(GTK_RADIO_BUTTON(find("no_group_radiobutton"))),
              gtk_radio_button_get_group(GTK_RADIO_BUTTON(find("group_mirror_radiobutton"))));
    gtk_widget_destroy(dialog);
}

// Builds the model dialog although the fixture is named after the part dialog; that name is only
// an alias for the plain GTK fixture, which creates no dialog of its own.
TEST_F(PartDialogLayout, ModelDialogGradingSystemIsReadOnly)
{
    GtkWidget *dialog = create_model_dialog();
    GtkWidget *grading = lookup_widget(dialog, "grading_system_entry");
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(grading)));
    // The column count is read directly from the GtkCList structure.
    EXPECT_EQ(GTK_CLIST(lookup_widget(dialog, "areas_clist"))->columns, 3);
    EXPECT_EQ(gtk_label_get_mnemonic_widget(GTK_LABEL(lookup_widget(dialog, "label137"))),
              lookup_widget(dialog, "reference_entry"));
    gtk_widget_destroy(dialog);
}

// The main window has a widget called qual_0 as well. Both windows are alive at the same time
// here, so a lookup that strayed outside its own window would show up.
TEST_F(PartDialogLayout, VisibilityTogglesStartActiveAndAreTheDialogsOwn)
{
    GtkWidget *korvel = create_Korvel();
    GtkWidget *dialog = create_vis_dialog();
    // These are all fourteen check buttons of the dialog: six qual, six tool and two line toggles.
    // The qual names jump from 4 to 6.
    const char *toggles[] = {"qual_0", "qual_1", "qual_2", "qual_3", "qual_4", "qual_6", "tool_0",
                             "tool_1", "tool_2", "tool_3", "tool_4", "tool_5", "aux_lines", "part_lines"};
    for (const char *name : toggles) {
        GtkWidget *toggle = lookup_widget(dialog, name);
        ASSERT_NE(toggle, nullptr) << name;
        EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle))) << name;
    }
    GtkWidget *mine = lookup_widget(dialog, "qual_0");
    GtkWidget *main_one = lookup_widget(korvel, "qual_0");
    EXPECT_NE(mine, main_one);
    // Plain check buttons switch independently, whereas radio buttons would turn each other off.
    EXPECT_FALSE(GTK_IS_RADIO_BUTTON(mine));
    // Neither window owns the other, so each is destroyed separately.
    gtk_widget_destroy(dialog);
    gtk_widget_destroy(korvel);
}

}  // namespace
