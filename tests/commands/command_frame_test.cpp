// The command frame: lengths in the user's unit, the length prompt, the undo
// step, the standard checks, kept-dialog look-ups and arming a tool.
#include <cmath>

#include "command_test_support.h"
#include "gtk_display.h"

using namespace cmdtest;
using frametest::square;

namespace {

// Exercises the helpers that the commands share: length and number prompts, the undo step, the
// standard checks, arming a tool and dialogs that are kept. The prompt tests queue answers in the
// scripted user, call one helper, then compare what it recorded and what came back. Tests that
// take away or replace the current part or model put the old pointer back themselves, because
// these are globals. The test of an absent widget lets a child process exit in its place. The
// dialog tests need a display, so their fixture checks for one before it builds the shell state.
class CommandFrame : public command_fixture {};

TEST_F(CommandFrame, UnitLabelByExactFactor)
{
    // The factor is the number of millimetres in one unit. The rows expect 1 and 10 to be matched
    // exactly and the rest to be called inches: 10.000001 is no longer "cm", so a factor with a
    // rounding error changes the label.
    struct row {
        double units;
        const char *label;
    } rows[] = {{1, "mm"}, {10, "cm"}, {25.4, "in"}, {2, "in"}, {10.000001, "in"}, {0.1, "in"}};
    for (const row &r : rows) {
        prefs->length_units = r.units;
        EXPECT_STREQ(length_unit_label(), r.label) << r.units;
    }
}

TEST_F(CommandFrame, AskLengthConvertsBothWays)
{
    // The stored length and the result are in millimetres, the initial text and the answer in the
    // user's unit. In the second row 5 mm is offered as 5 / 10 = "0.5", and the answer "2" comes
    // back as 2 * 10 = 20 mm.
    struct row {
        double units;
        double stored;
        const char *answer;
        const char *prompt;
        const char *initial;
        double result;
    } rows[] = {
        {1, 5, "7.5", "Distance (mm) ?", "5", 7.5},
        {10, 5, "2", "Distance (cm) ?", "0.5", 20},
        {25.4, 25.4, "2", "Distance (in) ?", "1", 50.8},
        {10, 0, "abc", "Distance (cm) ?", "0", 0},  // atof reads text as 0
    };
    for (const row &r : rows) {
        prefs->length_units = r.units;
        user.answer(r.answer);
        // No row expects -1, so a result that was never written cannot pass, not even in the row
        // that expects 0.
        double mm = -1;
        ASSERT_TRUE(ask_length("Distance (%s) ?", r.stored, &mm));
        EXPECT_EQ(user.prompts.back(), r.prompt);
        EXPECT_EQ(user.initials.back(), r.initial);
        EXPECT_NEAR(mm, r.result, 1e-9) << r.units;
    }
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(CommandFrame, CancelledPromptChangesNothingAndSaysNothing)
{
    user.cancel();
    double mm = 42;
    EXPECT_FALSE(ask_length("Radius (%s) ?", 3, &mm));
    EXPECT_EQ(mm, 42);
    double n = 7;
    EXPECT_FALSE(ask_number("Count ?", 3, &n));  // an empty script cancels too
    EXPECT_EQ(n, 7);
    EXPECT_TRUE(user.messages.empty());
    // The scripted user records a prompt before it looks for an answer, so even a cancelled prompt
    // leaves its initial text.
    EXPECT_EQ(user.initials.back(), "3");
}

TEST_F(CommandFrame, NumbersThatAreNotFiniteAreRefused)
{
    // "inf", "nan" and values that overflow in the unit conversion.
    for (const char *answer : {"inf", "-inf", "nan", "1e400", "infinity"}) {
        SCOPED_TRACE(answer);
        // With a factor of 1 the conversion cannot overflow, so the refusal must come from the
        // number as read; "1e400" is already beyond a double.
        prefs->length_units = 1;
        user.answer(answer);
        double mm = 42;
        EXPECT_FALSE(ask_length("Radius (%s) ?", 3, &mm));
        EXPECT_EQ(mm, 42);
        EXPECT_EQ(user.last_message(), "Invalid number !");
        // The first prompt took its answer off the queue. Without a second one ask_number would
        // see a Cancel, return false as well, and the old message would still satisfy the last
        // check.
        user.answer(answer);
        double n = 7;
        EXPECT_FALSE(ask_number("Count ?", 3, &n));
        EXPECT_EQ(n, 7);
        EXPECT_EQ(user.last_message(), "Invalid number !");
    }
    prefs->length_units = 25.4;
    // 1e308 fits a double, but times 25.4 it is past the largest one, about 1.8e308. Testing the
    // number before the conversion would let infinity through.
    user.answer("1e308");
    double mm = 42;
    EXPECT_FALSE(ask_length("Radius (%s) ?", 3, &mm)) << "finite, but not in millimetres";
    EXPECT_EQ(mm, 42);
}

TEST_F(CommandFrame, CommitUndoStepMarksModifiedUnlessLabelEmpty)
{
    int before = undo_list.count;
    // An empty label still records a step; it only leaves the modified flag alone.
    commit_undo_step("");
    EXPECT_EQ(undo_list.count, before + 1);
    EXPECT_FALSE(current_model->modified);

    commit_undo_step("Break line");
    EXPECT_EQ(undo_list.count, before + 2);
    EXPECT_TRUE(current_model->modified);
    auto *top = static_cast<VUndoSnapshot *>(undo_list.cursor->data);
    EXPECT_STREQ(top->label, "Break line");

    // Without a part nothing is recorded.
    VCAMPart *keep = current_part;
    current_part = nullptr;
    commit_undo_step("Join lines");
    EXPECT_EQ(undo_list.count, before + 2);
    current_part = keep;
}

TEST_F(CommandFrame, StandardChecksAndTheirMessages)
{
    struct row {
        bool (*check)();
        int selected;
        bool with_part;
        bool ok;
        const char *message;
    } rows[] = {
        {check_lines_selected, 0, true, false, "No lines selected !"},
        {check_lines_selected, 1, true, true, ""},
        {check_lines_selected, 0, false, false, "No lines selected !"},
        {check_part, 0, false, false, "No part selected !"},
        {check_part, 0, true, true, ""},
        {check_single_line, 2, true, false, "Must select a single line !"},
        {check_single_line, 1, true, true, ""},
        {check_single_line, 0, false, false, "Must select a single line !"},
        {check_two_lines, 1, true, false, "Must select at least two lines !"},
        {check_two_lines, 2, true, true, ""},
        {check_selected_part, 0, false, false, "There is no selected part !"},
        {check_one_line, 2, true, false, "Must select one line !"},
        {check_clipboard_pattern, 0, true, false, "Clipboard is empty: there is no pattern defined."},
    };
    VPolyline *a = add(square(0, 0, 10));
    VPolyline *b = add(square(20, 0, 10));
    for (const row &r : rows) {
        // The row before may have taken the part away. It comes back before the selection is
        // rebuilt and is removed again only afterwards, for rows without a part.
        current_part = part;
        part->selection.clear();
        if (r.selected >= 1)
            select(a);
        if (r.selected >= 2)
            select(b);
        if (!r.with_part)
            current_part = nullptr;
        user.messages.clear();
        user.message_infos.clear();
        EXPECT_EQ(r.check(), r.ok) << r.message;
        if (r.ok) {
            EXPECT_TRUE(user.messages.empty());
        } else {
            ASSERT_EQ(user.messages.size(), 1u) << r.message;
            EXPECT_EQ(user.messages[0], r.message);
            EXPECT_EQ(user.message_infos[0], 0);  // stop icon
        }
    }
    current_part = part;
}

TEST_F(CommandFrame, ModelChecks)
{
    EXPECT_TRUE(check_model_open());
    EXPECT_TRUE(check_model_not_empty());
    VCAMModel empty;
    VCAMModel *keep = current_model;
    current_model = &empty;
    EXPECT_FALSE(check_model_not_empty());
    current_model = nullptr;
    EXPECT_FALSE(check_model_open());
    current_model = keep;
    ASSERT_EQ(user.messages.size(), 2u);
    EXPECT_EQ(user.messages[0], "Model is empty !");
    EXPECT_EQ(user.messages[1], "No model !");
}

int picks = 0;
void count_pick(int, int, point3d *, void *, int, int, void *data)
{
    ++picks;
    ++*static_cast<int *>(data);
}

TEST_F(CommandFrame, ArmingSetsCallbackAndResetsTheTool)
{
    // Static, because the handler keeps pointers to the tool and the counter beyond the call that
    // arms it.
    static VPointerEventHandler tool;
    static int calls = 0;
    tool.state = 3;
    arm_tool(&tool, count_pick, &calls, nullptr);
    EXPECT_EQ(current_handler, &tool);
    EXPECT_EQ(tool.state, 0);
    EXPECT_EQ(tool.pick_callback, &count_pick);
    EXPECT_EQ(tool.user_data, &calls);
    EXPECT_EQ(tool_button_name, nullptr);
    // Re-arming a tool that is already current starts it over.
    tool.state = 1;
    arm_tool(&tool, count_pick, &calls, "some_button");
    EXPECT_EQ(tool.state, 0);
    ASSERT_NE(tool_button_name, nullptr);
    EXPECT_STREQ(tool_button_name, "some_button");
    disarm_tool();
    EXPECT_EQ(current_handler, nullptr);
}

TEST_F(CommandFrame, PickContext)
{
    VPolyline *a = add(square(0, 0, 10));
    // With false as the last argument a null line and indexes of -1 are accepted. With true the
    // line must be given and neither index may be negative. The current part is needed even for
    // the lenient form.
    EXPECT_TRUE(pick_context_ok(nullptr, -1, -1, false));
    EXPECT_TRUE(pick_context_ok(a, 0, 2, true));
    EXPECT_FALSE(pick_context_ok(nullptr, 0, 2, true));
    EXPECT_FALSE(pick_context_ok(a, -1, 2, true));
    EXPECT_FALSE(pick_context_ok(a, 1, -1, true));
    current_part = nullptr;
    EXPECT_FALSE(pick_context_ok(nullptr, -1, -1, false));
    current_part = part;
}

TEST(CommandFrameDeath, MissingDialogWidgetLogsAndExits)
{
    std::string log_path = frametest::fresh_folder("frame_death") + "/korvel.log";
    FILE *saved = log_file;
    log_file = fopen(log_path.c_str(), "w");
    ASSERT_NE(log_file, nullptr);
    // The call runs in a child process that inherits the open log file, so its text can be read
    // here afterwards. The empty pattern accepts whatever is on stderr, since the message is
    // looked for in the log.
    EXPECT_EXIT(dialog_widget(nullptr, "distance_spinbutton", "Cannot find distance spinbutton !"),
                ::testing::ExitedWithCode(1), "");
    fclose(log_file);
    log_file = saved;
    EXPECT_NE(frametest::read_text(log_path).find("Cannot find distance spinbutton !"), std::string::npos);
}

}  // namespace

namespace {

int dialogs_made = 0;

// A small kept dialog as the layouts build them: named widgets hooked up on
// the window.
GtkWidget *create_test_dialog()
{
    ++dialogs_made;
    GtkWidget *dialog = gtk_dialog_new();
    GtkWidget *units = gtk_label_new("?");
    GtkWidget *spin = gtk_spin_button_new_with_range(-1000, 1000, 0.1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(spin), 3);
    gtk_container_add(GTK_CONTAINER(GTK_DIALOG(dialog)->vbox), units);
    gtk_container_add(GTK_CONTAINER(GTK_DIALOG(dialog)->vbox), spin);
    // These entries are plain pointers without a reference; the dialog's box owns the widgets and
    // keeps them alive.
    g_object_set_data(G_OBJECT(dialog), "units1", units);
    g_object_set_data(G_OBJECT(dialog), "distance_spinbutton", spin);
    return dialog;
}

GtkWidget *test_dialog = nullptr;

class KeptDialog : public command_fixture {
protected:
    void SetUp() override
    {
        REQUIRE_GTK_DISPLAY();
        command_fixture::SetUp();
    }
};

TEST_F(KeptDialog, MadeOnceFilledInTheUnitAndRunModally)
{
    GtkWidget *d = kept_dialog(&test_dialog, create_test_dialog);
    EXPECT_EQ(kept_dialog(&test_dialog, create_test_dialog), d);
    EXPECT_EQ(dialogs_made, 1);

    prefs->length_units = 10;
    // The null ends the list of label names.
    set_unit_labels(d, "Cannot find units label !", "units1", nullptr);
    EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(dialog_widget(d, "units1", "Cannot find units1 !"))), "cm");
    GtkWidget *spin = dialog_widget(d, "distance_spinbutton", "Cannot find distance spinbutton !");
    // Millimetres go in and the user's unit is shown: 25 / 10 = 2.5. Reading multiplies again, 1.2
    // * 10 = 12.
    set_spin_length(spin, 25);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(spin)), 2.5);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(spin), 1.2);
    EXPECT_DOUBLE_EQ(spin_length(spin), 12);

    show_kept_dialog(d);
    EXPECT_TRUE(gtk_widget_get_visible(d));
    gtk_widget_hide(d);

    // The modal run answers what the user chose (OK here).
    g_timeout_add(50, +[](gpointer data) -> gboolean {
        gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_OK);
        return FALSE;
    }, d);
    EXPECT_EQ(run_kept_dialog(d), GTK_RESPONSE_OK);
    gtk_widget_hide(d);
    // Hidden, never destroyed: the next use finds it again.
    EXPECT_EQ(kept_dialog(&test_dialog, create_test_dialog), d);
    EXPECT_EQ(dialogs_made, 1);
}

}  // namespace
