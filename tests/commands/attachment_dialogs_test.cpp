// The attachment windows under Xvfb: every named widget, the attachment
// dialog filled for new and graded attachments, Update and Grade, the
// change dialog closed by Escape, and the dialog after an undo or a detach
// removed the attachment it showed.
#include <gdk/gdkkeysyms.h>

#include <string>
#include <vector>

#include "attachment_dialogs.h"
#include "attachment_support.h"
#include "attachments.h"
#include "callbacks.h"
#include "canvas_events.h"
#include "command_test_support.h"
#include "tools_attach.h"
#include "ui_test_support.h"

using namespace cmdtest;
using namespace attachtest;

namespace {

// Builds the attachment windows and checks their widgets, then drives the live dialogs through a
// fixture. The fixture draws two parallel lines, attaches one to the other and commits both as
// undo steps; the tests then fill a dialog, click its buttons by name and read the outcome from
// the list, the labels, the attachment and the undo count. The dialogs, tool_dialog and the show
// hooks are globals that outlive a test, so teardown has to hide or reset them. The change dialog
// blocks its caller, so a polling timer presses Escape from inside that call.
struct named_widget {
    const char *name;
    // Kept as the get_type function and not as its result, so no GTK type is asked for before
    // start_gtk has run.
    GType (*type)();
};

TEST(AttachmentWindows, EveryNamedWidgetIsFound)
{
    uitest::start_gtk();
    struct window_case {
        GtkWidget *(*create)();
        const char *title;
        std::vector<named_widget> widgets;
    } cases[] = {
        {create_attachment_dialog, "Attachment",
         {{"attachment_dialog", gtk_dialog_get_type},   {"dialog_vbox15", gtk_vbox_get_type},
          {"table47", gtk_table_get_type},              {"distance_spinbutton", gtk_spin_button_get_type},
          {"hbox21", gtk_hbox_get_type},                {"grade_button", gtk_button_get_type},
          {"size_label", gtk_label_get_type},           {"label285", gtk_label_get_type},
          {"scrolledwindow15", gtk_scrolled_window_get_type}, {"attachment_clist", gtk_clist_get_type},
          {"label423", gtk_label_get_type},             {"label424", gtk_label_get_type},
          {"update_button", gtk_button_get_type},       {"label286", gtk_label_get_type},
          {"label353", gtk_label_get_type},             {"local_grading_cb", gtk_check_button_get_type},
          {"froze_cb", gtk_check_button_get_type},      {"label359", gtk_label_get_type},
          {"smooth_cb", gtk_check_button_get_type},     {"label354", gtk_label_get_type},
          {"tables_combo", gtk_combo_get_type},         {"tables_combo_entry", gtk_entry_get_type},
          {"label355", gtk_label_get_type},             {"dialog_action_area15", gtk_hbutton_box_get_type},
          {"hbuttonbox17", gtk_hbutton_box_get_type},   {"delete_button", gtk_button_get_type},
          {"hide_button", gtk_button_get_type}}},
        {create_attach_distance_dialog, "Attach Distance",
         {{"attach_distance_dialog", gtk_dialog_get_type}, {"dialog_vbox16", gtk_vbox_get_type},
          {"hbox24", gtk_hbox_get_type},                   {"pixmap5", gtk_image_get_type},
          {"vbox30", gtk_vbox_get_type},                   {"label302", gtk_label_get_type},
          {"dist_spinbutton", gtk_spin_button_get_type},   {"dialog_action_area16", gtk_hbutton_box_get_type},
          {"hide_button", gtk_button_get_type},            {"change_button", gtk_button_get_type}}},
        {create_change_attachment_dialog, "Change Attachment",
         {{"change_attachment_dialog", gtk_dialog_get_type}, {"dialog_vbox19", gtk_vbox_get_type},
          {"table59", gtk_table_get_type},                   {"label449", gtk_label_get_type},
          {"label446", gtk_label_get_type},                  {"local_grading_cb", gtk_check_button_get_type},
          {"froze_cb", gtk_check_button_get_type},           {"label450", gtk_label_get_type},
          {"smooth_cb", gtk_check_button_get_type},          {"label447", gtk_label_get_type},
          {"tables_combo", gtk_combo_get_type},              {"tables_combo_entry", gtk_entry_get_type},
          {"dialog_action_area19", gtk_hbutton_box_get_type}, {"cancelbutton1", gtk_button_get_type},
          {"okbutton1", gtk_button_get_type}}},
    };
    for (const window_case &c : cases) {
        GtkWidget *w = c.create();
        SCOPED_TRACE(c.title);
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(w)), c.title);
        // A create function hands back the window still hidden; showing it is a separate step.
        EXPECT_FALSE(gtk_widget_get_visible(w));
        for (const named_widget &n : c.widgets) {
            // The search starts at this window because names repeat between windows: hide_button
            // is in two of them, and so is local_grading_cb.
            GtkWidget *found = lookup_widget(w, n.name);
            // An absent name ends the whole test here, while a wrong type below is only recorded
            // and the loop goes on.
            ASSERT_NE(found, nullptr) << n.name;
            // The check also accepts derived types, so a check button would pass as a plain
            // button.
            EXPECT_TRUE(G_TYPE_CHECK_INSTANCE_TYPE(found, n.type())) << n.name;
        }
        EXPECT_NE(g_object_get_data(G_OBJECT(w), "tooltips"), nullptr);
        // Null is right for the distance window, which has no combo; for the other two the loop
        // above has already proved the entry exists.
        GtkWidget *entry = lookup_widget(w, "tables_combo_entry");
        if (entry) {
            // A table name can only be picked from the combo's list, not typed.
            EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(entry)));
        }
        gtk_widget_destroy(w);
    }
}

class AttachmentDialog : public command_fixture {
protected:
    // master lies at y = 0 and slave at y = 7, both with x = 0 to 4, so facing vertices are
    // exactly 7 apart.
    VPolyline *master = nullptr, *slave = nullptr;
    VCAMAttachment *a = nullptr;

    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        master = add(row(5, 0));
        slave = add(row(5, 7));
        commit_undo_step("Lines");
        a = create_attachment(slave, master, 0, 4);
        // Committed apart from the lines, so that a single undo takes back the attachment and
        // leaves both lines.
        commit_undo_step("Attach");
    }
    void TearDown() override
    {
        // A test opens only the dialogs it needs, so a pointer here may be null.
        for (GtkWidget *d : {attachment_dialog_widget(), attach_distance_dialog_widget(),
                             change_attachment_dialog_widget()})
            if (d)
                gtk_widget_hide(d);
        tool_dialog = nullptr;
        // Handles what the hiding queued while the fixture still stands, before the base class
        // takes it down.
        uitest::drain_events();
        attachment_tool_show = nullptr;
        attachment_distance_show = nullptr;
        command_fixture::TearDown();
    }
    // Needs a filled dialog: the lookup starts at the attachment dialog, which is null until
    // something has created it.
    static GtkWidget *w(const char *name) { return lookup_widget(attachment_dialog_widget(), name); }
    static int rows() { return GTK_CLIST(w("attachment_clist"))->rows; }
    // Returns a copy, because the text GtkCList hands out stays its own; a cell without text gives
    // an empty string.
    static std::string cell(int r, int c)
    {
        gchar *text = nullptr;
        gtk_clist_get_text(GTK_CLIST(w("attachment_clist")), r, c, &text);
        return text ? text : "";
    }
    // GtkCList stores the row number itself in the data pointer, so row 0 looks like null. The
    // list node is tested instead, and -1 means no selection.
    static int selected()
    {
        GList *s = GTK_CLIST(w("attachment_clist"))->selection;
        return s ? GPOINTER_TO_INT(s->data) : -1;
    }
    // Emits the signal directly, so the handler runs even when the button is hidden.
    static void click(const char *name) { gtk_button_clicked(GTK_BUTTON(w(name))); }
};

TEST_F(AttachmentDialog, NewAttachmentThenGrade)
{
    sized_table(9, 34);
    fill_attachment_dialog(a);
    ASSERT_NE(attachment_dialog_widget(), nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(attachment_dialog_widget()));
    EXPECT_EQ(shown_attachment(), a);
    EXPECT_EQ(tool_dialog, attachment_dialog_widget());
    ASSERT_EQ(rows(), 1);
    // Ungraded, the attachment has a single row, named after the table's smallest size and not
    // after the base 34.
    EXPECT_EQ(cell(0, 0), "30.0");
    EXPECT_EQ(cell(0, 1), "    7.0000");
    EXPECT_TRUE(gtk_widget_get_visible(w("grade_button")));
    EXPECT_FALSE(gtk_widget_get_visible(w("size_label")));
    EXPECT_FALSE(gtk_widget_get_sensitive(w("distance_spinbutton")));
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(w("distance_spinbutton"))), 7);
    EXPECT_TRUE(gtk_widget_get_sensitive(w("local_grading_cb")));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w("froze_cb"))));

    // Counted from here, since the fixture has already committed steps of its own.
    int before = undo_steps();
    click("grade_button");
    EXPECT_EQ(undo_steps(), before + 1);
    ASSERT_EQ(rows(), 9);
    // The sizes run from 30 to 38, so the base 34 is row 34 - 30 = 4.
    EXPECT_EQ(selected(), 4);
    EXPECT_FALSE(gtk_widget_get_visible(w("grade_button")));
    EXPECT_TRUE(gtk_widget_get_visible(w("size_label")));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w("size_label"))), "34.0");
    // Grading alone moves nothing: all nine sizes start at the drawn distance.
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(cell(r, 1), "    7.0000") << r;

    // Two sizes below the base, 2 closer: the smaller sizes follow.
    gtk_clist_select_row(GTK_CLIST(w("attachment_clist")), 2, 0);
    EXPECT_TRUE(gtk_widget_get_sensitive(w("distance_spinbutton")));
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(w("size_label"))), "32.0");
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(w("distance_spinbutton")), 5);
    click("update_button");
    EXPECT_EQ(undo_steps(), before + 2);
    EXPECT_EQ(selected(), 2);
    // Row 2 is size 32. Rows 0 to 2 take its new distance 5, while rows 3 to 8, nearer the base or
    // above it, keep 7.
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(cell(r, 1), r <= 2 ? "    5.0000" : "    7.0000") << r;
    // The difference from the base distance is stored, not the distance: 5 - 7 = -2.
    EXPECT_DOUBLE_EQ(a->increment[0], -2);

    // Options are a change too.
    current_model->modified = false;
    // Setting the toggle emits its signal, and the handler applies the option at once, without
    // Update.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("smooth_cb")), TRUE);
    EXPECT_TRUE(a->smooth);
    EXPECT_EQ(undo_steps(), before + 3);
    EXPECT_TRUE(current_model->modified);

    click("delete_button");
    // It was the slave's last attachment, so the holder goes too and the pointer becomes null.
    EXPECT_EQ(slave->atts, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(attachment_dialog_widget()));
    EXPECT_EQ(shown_attachment(), nullptr);
    EXPECT_EQ(undo_steps(), before + 4);
}

TEST_F(AttachmentDialog, AllSizesWithoutTableAndNoMaster)
{
    delete current_model->grading_table;
    // No sizes are generated for this table, so the row below cannot be named after one.
    current_model->grading_table = new VCAMGrading;
    VCAMAttachment *alone = create_attachment(master, nullptr, 0, 4);
    fill_attachment_dialog(alone);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 0), "All Sizes");
    EXPECT_FALSE(gtk_widget_get_visible(w("grade_button")));
    EXPECT_FALSE(gtk_widget_get_visible(w("size_label")));
    EXPECT_FALSE(gtk_widget_get_sensitive(w("local_grading_cb")));
    // Filling with null is how the window is closed.
    fill_attachment_dialog(nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(attachment_dialog_widget()));
}

TEST_F(AttachmentDialog, UndoOrDetachForgetsTheShownAttachment)
{
    sized_table(9, 34);
    fill_attachment_dialog(a);
    ASSERT_EQ(shown_attachment(), a);
    on_undo_menuitem_activate(nullptr, nullptr);  // the part's lines are copies without it
    // From here slave, master and a must not be used; the lines are reached through the part's own
    // list.
    col_node *node = part->base_spart->lines.first;
    for (int i = 0; i < part->base_spart->lines.count; ++i, node = node->next)
        EXPECT_EQ(static_cast<VPolyline *>(node->data)->atts, nullptr);
    // Reads the pointer stored on the window itself, so a stale one cannot hide behind
    // shown_attachment().
    EXPECT_EQ(g_object_get_data(G_OBJECT(attachment_dialog_widget()), "attachment"), nullptr);
    int before = undo_steps();
    click("update_button");
    click("grade_button");
    click("delete_button");
    // With nothing shown the three handlers return without committing a step.
    EXPECT_EQ(undo_steps(), before);

    // Shown but no longer the tool's dialog: a detach leaves the window up,
    // and the handlers find the attachment gone from the part.
    VPolyline *m = add(row(5, 0)), *s = add(row(5, 9));
    VCAMAttachment *b = create_attachment(s, m, 0, 4);
    fill_attachment_dialog(b);
    tool_dialog = nullptr;
    select(s);
    on_detach_lines_activate(nullptr, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(attachment_dialog_widget()));
    before = undo_steps();
    click("update_button");
    click("grade_button");
    click("delete_button");
    EXPECT_EQ(undo_steps(), before);
    EXPECT_EQ(shown_attachment(), nullptr);
}

// Shared by the timer, the response handler and the test. It lives on the test's stack, which
// holds because the command returns only after the dialog has closed.
struct escape_run {
    // GTK's own response ids are negative, so 0 means that no response came.
    int response = 0;
    int polls = 0;
};

void record_response(GtkDialog *, gint id, gpointer data)
{
    static_cast<escape_run *>(data)->response = id;
}

// Timer callback: TRUE keeps it polling until the dialog is on screen, FALSE removes it after the
// one key press.
gboolean press_escape(gpointer data)
{
    auto *run = static_cast<escape_run *>(data);
    GtkWidget *d = change_attachment_dialog_widget();
    // 6000 polls at 10 ms are 60 seconds.
    if (++run->polls > 6000) {  // never shown within a minute: end the run
        if (d)
            gtk_dialog_response(GTK_DIALOG(d), GTK_RESPONSE_CANCEL);
        return FALSE;
    }
    if (!d || !uitest::viewable(d))
        return TRUE;
    g_signal_connect(d, "response", G_CALLBACK(record_response), run);
    // Both options are turned away from the attachment's values, freeze on and smooth off, so a
    // wrongly applied change would show.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(lookup_widget(d, "froze_cb")), FALSE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(lookup_widget(d, "smooth_cb")), TRUE);
    // Runs the dialog's own Escape key binding, which needs no keyboard focus.
    gtk_bindings_activate(GTK_OBJECT(d), GDK_Escape, GdkModifierType(0));
    return FALSE;
}

TEST_F(AttachmentDialog, ChangeDialogEscapeChangesNothing)
{
    select(slave);
    escape_run run;
    // Must be started before the command, which does not return while the dialog is open.
    g_timeout_add(10, press_escape, &run);
    int before = undo_steps();
    current_model->modified = false;
    on_change_attachments_activate(nullptr, nullptr);
    // GtkDialog answers Escape with a delete event. The timer's give-up path sends CANCEL, so a
    // timeout cannot pass for success.
    EXPECT_EQ(run.response, GTK_RESPONSE_DELETE_EVENT);
    EXPECT_FALSE(gtk_widget_get_visible(change_attachment_dialog_widget()));
    EXPECT_TRUE(a->freeze);
    EXPECT_FALSE(a->smooth);
    EXPECT_EQ(undo_steps(), before);
    EXPECT_FALSE(current_model->modified);
}

}  // namespace
