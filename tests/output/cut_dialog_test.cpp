// The Cut / Print samples dialog under Xvfb: its widgets, the ways to close
// it, the list buttons, Nest and the output buttons with a stand-in print
// tool, and the nesting exchange with a stand-in nesting program.
#include <gdk/gdkkeysyms.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "callbacks.h"
#include "command_test_support.h"
#include "cut_dialog.h"
#include "cut_dialog_handlers.h"
#include "cut_list.h"
#include "hide.h"
#include "model.h"
#include "model_io.h"
#include "nesting.h"
#include "part.h"
#include "samples_support.h"
#include "sheet_test_support.h"
#include "size_table.h"
#include "storable_io.h"
#include "support.h"
#include "ui_test_support.h"
#include "undo.h"

using namespace cmdtest;
using samples::items;

namespace {

// The corners run counter-clockwise from (x, y) as long as w and h are positive: rect(0, 0, 40,
// 20) gives (0,0), (40,0), (40,20), (0,20). The caller receives a new line and hands it to a
// part's line list.
VPolyline *rect(double x, double y, double w, double h, int tool = 1)
{
    point3d p[4] = {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}};
    VPolyline *l = new VPolyline(0, 4, p);
    // The tool number shares the flags word with the closed bit, so both are or'ed in and whatever
    // the constructor set is kept.
    l->flags |= LINE_CLOSED | tool;
    return l;
}

// How often a signal was emitted on one instance while it lives.
class emissions {
public:
    // An emission hook belongs to the signal, not to one widget, so the instance is kept for the
    // filter in hook(). The lookup needs the class to be initialised already, which a living
    // instance guarantees. The hook stores this object's address, so a counter must not be copied
    // or moved.
    emissions(GType type, const char *signal, gpointer instance) : instance_(instance)
    {
        id_ = g_signal_lookup(signal, type);
        hook_ = g_signal_add_emission_hook(id_, 0, &emissions::hook, this, nullptr);
    }
    // The hook must go before the object does, or the next emission would write through a dangling
    // pointer.
    ~emissions() { g_signal_remove_emission_hook(id_, hook_); }
    int count = 0;

private:
    static gboolean hook(GSignalInvocationHint *, guint n, const GValue *values, gpointer self)
    {
        auto *e = static_cast<emissions *>(self);
        // Value 0 of an emission is the emitting instance. Other widgets of the same type reach
        // this hook too and are skipped here.
        if (n > 0 && g_value_get_object(&values[0]) == e->instance_)
            ++e->count;
        // Returning FALSE would remove the hook after its first emission, so a second close would
        // go uncounted and the destructor would remove a hook that is already gone.
        return TRUE;
    }
    gpointer instance_;
    guint id_;
    gulong hook_;
};

// Tests drive the dialog through its real handlers and read the results back from the widgets and
// from the globals cut_dialog, cut_view, cut_list and dxf_export_selection. The dialog outlives a
// close, so each test has to leave it hidden and the globals clean for the next one.
class CutDialog : public command_fixture {
protected:
    std::string dir, old_path;
    char old_cwd[PATH_MAX] = "";

    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        dir = sheettest::fresh_folder("cut-dialog");
        // Together with the margins of 25 this leaves a usable sheet of 297 - 50 = 247 by 422 - 50
        // = 372, the numbers that the page counts and the nesting sheet depend on.
        prefs->page_width = 297;
        prefs->page_height = 422;
        prefs->left_margin = prefs->right_margin = prefs->top_margin = prefs->bottom_margin = 25;
        prefs->printer_mode_ps = true;
        prefs->printer_queue = "lpt1:";
        prefs->printer_calibration_mode = true;
        prefs->ext_nesting.clear();
        prefs->cut_symmetrics = false;
        prefs->draw_part_names = prefs->draw_grading_sizes = false;
        const char *path = getenv("PATH");
        // getenv may return null, which a std::string cannot be built from. The text is copied
        // because later setenv calls can invalidate the pointer.
        old_path = path ? path : "";
        if (!getcwd(old_cwd, sizeof old_cwd))
            old_cwd[0] = '\0';
        // The fixture's part, named, with a 40 x 20 outline in sizes 37 and 38.
        name(part, "Vamp");
        part->base_spart->lines.append(rect(0, 0, 40, 20));
        part->base_spart->size = 37;
        // With parity false a copy is placed once even when the symmetric check is on, which the
        // Nest test relies on. The nesting fixture sets it to true to get mirrored elements.
        part->part->parity = false;
        add_size(part, 38);
        // The table yields 36, 37 and 38, while the part exists only in 37 and 38. Adding all its
        // sizes therefore gives two entries, not three.
        VCAMGrading *t = current_model->grading_table;
        t->min = 36;
        t->max = 38;
        t->step = 1;
        t->base = 37;
        ASSERT_TRUE(t->generateSizes());
    }
    void TearDown() override
    {
        // Closing goes through the dialog's own handler, so the cut list is dropped while the
        // model it points to still exists.
        if (cut_dialog && gtk_widget_get_visible(cut_dialog))
            on_cut_dialog_delete_event(cut_dialog, nullptr, nullptr);
        // The selection holds pointers to scaled parts of the test's model, so it is emptied
        // before the base fixture tears down.
        dxf_export_selection.clear();
        setenv("PATH", old_path.c_str(), 1);
        // Nesting tests move into the scratch folder. Without the way back, later tests would run
        // in a folder that may be removed or refilled.
        if (old_cwd[0] && chdir(old_cwd) != 0)
            ADD_FAILURE() << "cannot go back to " << old_cwd;
        command_fixture::TearDown();
    }

    // The name is a malloc'ed C string owned by the part, hence free and strdup and not new or
    // delete.
    static void name(VCAMPart *p, const char *text)
    {
        free(p->part->name);
        p->part->name = strdup(text);
    }
    // Adds one more graded size beside the base one. The parent link ties the scaled part to its
    // part and is set before the list takes it.
    static VScaledPart *add_size(VCAMPart *p, double size, double w = 40, double h = 20)
    {
        VScaledPart *sp = static_cast<VScaledPart *>(VScaledPart::create());
        sp->size = size;
        sp->parent = p->part;
        sp->lines.append(rect(0, 0, w, h));
        p->part->scaled.append(sp);
        return sp;
    }
    // The part exists only at base size 37, so "all sizes" and "base sizes" both give a single
    // entry for it.
    VCAMPart *new_part(const char *text, double w, double h)
    {
        VCAMPart *p = VCAMPart::newPart();
        name(p, text);
        p->base_spart->size = 37;
        p->base_spart->lines.append(rect(0, 0, w, h));
        p->part->nest_aux = 2;
        current_model->addPart(p);
        return p;
    }
    // Puts a recording script in place of a real program. Each run leaves its arguments in the
    // .log file and its input in a .copy file, and the .status file sets how it ends.
    void stand_in(const std::string &program)
    {
        std::string bin = dir + "/bin";
        quendal::make_folders(bin);
        sheettest::write_recorder(bin + "/" + program, dir + "/" + program + ".log", dir + "/" + program + ".copy",
                                  dir + "/" + program + ".status");
        setenv("PATH", (bin + ":" + old_path).c_str(), 1);
    }

    GtkWidget *w(const char *name) { return lookup_widget(cut_dialog, name); }
    // Calls the menu handler directly with null arguments, which is also how a test reopens the
    // dialog after closing it.
    void open() { on_cut_samples_activate(nullptr, nullptr); }
    // The clicked signal is emitted synchronously, so the handler has finished when this returns
    // and results can be checked at once without running the main loop.
    void click(const char *name) { gtk_button_clicked(GTK_BUTTON(w(name))); }
    void type(const char *entry, const char *text) { gtk_entry_set_text(GTK_ENTRY(w(entry)), text); }
    std::string frame_label() { return gtk_frame_get_label(GTK_FRAME(w("cut_frame"))); }
    std::string efficiency() { return gtk_entry_get_text(GTK_ENTRY(w("efficiency_entry"))); }
    std::string list_text()
    {
        GtkTextBuffer *b = gtk_text_view_get_buffer(GTK_TEXT_VIEW(w("list_text")));
        GtkTextIter s, e;
        gtk_text_buffer_get_bounds(b, &s, &e);
        // The buffer returns a newly allocated copy, which is turned into a std::string before it
        // is freed.
        gchar *t = gtk_text_buffer_get_text(b, &s, &e, FALSE);
        std::string out = t;
        g_free(t);
        return out;
    }
    // Keeps serving events for the whole time even when none are pending, because the X server
    // answers resizes and exposes with a delay. The clock counts microseconds: spin(300) runs for
    // 300000 of them, with naps of 10 ms so that the loop does not take a full processor.
    static void spin(int ms)
    {
        gint64 end = g_get_monotonic_time() + ms * 1000;
        while (g_get_monotonic_time() < end) {
            while (gtk_events_pending())
                gtk_main_iteration();
            g_usleep(10000);
        }
    }
};

TEST_F(CutDialog, LayoutHasEveryWidgetTheHandlersUse)
{
    // The dialog is built directly and not through open(), so this sees the bare layout before the
    // handlers fill it: the symmetric check is on and the frame has no child yet.
    GtkWidget *d = create_cut_dialog();
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Cut / Print");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(d)));
    gint width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(d), &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    for (const char *name :
         {"cut_dialog", "dialog_vbox11", "dialog_action_area11", "list_text", "parts_combo", "parts_entry",
          "sizes_combo", "sizes_entry", "all_parts_button", "all_sizes_button", "label166", "cut_frame",
          "print_button", "print_up_to_last_button", "efficiency_entry", "add_button", "remove_button",
          "symmetric_checkbutton", "add_all_button", "add_base_button", "clear_all_button", "cut_nest_button",
          "close_button"})
        EXPECT_TRUE(lookup_widget(d, name)) << name;
    EXPECT_STREQ(gtk_widget_get_name(lookup_widget(d, "print_button")), "print_button");
    EXPECT_FALSE(gtk_text_view_get_editable(GTK_TEXT_VIEW(lookup_widget(d, "list_text"))));
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(lookup_widget(d, "efficiency_entry"))));
    EXPECT_TRUE(gtk_editable_get_editable(GTK_EDITABLE(lookup_widget(d, "parts_entry"))));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(d, "symmetric_checkbutton"))));
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(lookup_widget(d, "add_base_button"))), "Add _Base\n   Sizes");
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(lookup_widget(d, "cut_frame"))), nullptr);
    gtk_widget_destroy(d);
}

TEST_F(CutDialog, OpeningFillsTheChoicesAndPutsThePreviewIntoTheFrame)
{
    open();
    ASSERT_TRUE(cut_dialog);
    EXPECT_TRUE(gtk_widget_get_visible(cut_dialog));
    ASSERT_TRUE(cut_view);
    EXPECT_EQ(gtk_bin_get_child(GTK_BIN(w("cut_frame"))), cut_view->drawing_area);
    EXPECT_STREQ(gtk_widget_get_name(cut_view->drawing_area), "cut_dwarea");
    EXPECT_EQ(frame_label(), "Page:");
    EXPECT_EQ(efficiency(), "");
    // The layout starts with the check on; opening overrides it from the preferences, which SetUp
    // set to false.
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w("symmetric_checkbutton"))));
    EXPECT_EQ(list_text(), "\nTotal: 0 parts (+ mirrored copies)!");
    ASSERT_TRUE(cut_list);
    EXPECT_EQ(cut_list->model, current_model);
    // The preview draws the page once it is shown.
    spin(300);
    EXPECT_NE(cut_view->viewport[1].x, 0);
    // The comparison is folded into 1 or 0: the visible world must reach at least up to the page
    // height of 422.
    EXPECT_DOUBLE_EQ(cut_view->world[1].y >= 422 ? 1 : 0, 1);
}

TEST_F(CutDialog, EnlargingGivesTheRoomToThePreviewAndTheList)
{
    open();
    spin(200);
    GtkAllocation frame0, list0, combo0;
    gtk_widget_get_allocation(w("cut_frame"), &frame0);
    gtk_widget_get_allocation(w("scrolledwindow21"), &list0);
    gtk_widget_get_allocation(w("parts_combo"), &combo0);
    GtkAllocation window;
    gtk_widget_get_allocation(cut_dialog, &window);
    gtk_window_resize(GTK_WINDOW(cut_dialog), window.width + 200, window.height + 200);
    // A resize is only a request. The new allocations exist after the server has answered and GTK
    // has laid the window out again, so they are read after this wait.
    spin(400);
    GtkAllocation frame1, list1, combo1;
    gtk_widget_get_allocation(w("cut_frame"), &frame1);
    gtk_widget_get_allocation(w("scrolledwindow21"), &list1);
    gtk_widget_get_allocation(w("parts_combo"), &combo1);
    // If nothing changed, the request was not honoured and the comparisons below would say nothing
    // about the layout, so the test is skipped and not failed.
    if (frame1.width == frame0.width && frame1.height == frame0.height)
        GTEST_SKIP() << "the window was not resized (no window manager answer)";
    EXPECT_GT(frame1.width, frame0.width);
    EXPECT_GT(frame1.height, frame0.height);
    EXPECT_EQ(list1.width, list0.width) << "the list column keeps its width";
    EXPECT_GT(list1.height, list0.height);
    EXPECT_EQ(combo1.height, combo0.height);
}

TEST(CutDialogSizes, SizeTextsOfTheGlobalTable)
{
    VCAMGrading table;
    // Both ends of the range are included: 36 to 37 by 0.5 gives three texts. Texts are padded to
    // five characters, so 6 becomes " 6.00". A reversed range, a zero step and a negative step
    // each fall back to the single "No Grading" row.
    struct row {
        double min, max, step;
        std::vector<std::string> texts;
    } rows[] = {
        {36, 37, 0.5, {"36.00", "36.50", "37.00"}},
        {6, 6, 1, {" 6.00"}},
        {38, 36, 1, {"No Grading"}},
        {36, 38, 0, {"No Grading"}},
        {36, 38, -1, {"No Grading"}},
    };
    for (const row &r : rows) {
        table.min = r.min;
        table.max = r.max;
        table.step = r.step;
        EXPECT_EQ(cut_size_texts(&table), r.texts) << r.min << " " << r.max << " " << r.step;
    }
    EXPECT_EQ(cut_size_texts(nullptr), std::vector<std::string>{"No Grading"});
    // This range asks for about 1e21 sizes, far more than an int can count, so the limit has to
    // hold without first computing a usable count.
    table.min = 0;
    table.max = 1e12;
    table.step = 1e-9;
    EXPECT_EQ(cut_size_texts(&table).size(), size_t(VCAMGrading::max_sizes)) << "a runaway range is bounded";
}

TEST_F(CutDialog, EscapeCloseAndTheCloseBoxEachCloseOnce)
{
    open();
    // The synthetic events below need the dialog's GdkWindow, which exists only once the widget is
    // realized.
    gtk_widget_realize(cut_dialog);
    struct way {
        const char *why;
        std::function<void()> act;
    } ways[] = {
        {"Escape", [&] { gtk_accel_groups_activate(G_OBJECT(cut_dialog), GDK_Escape, GdkModifierType(0)); }},
        {"Escape typed",
         [&] {
             GdkEvent *e = gdk_event_new(GDK_KEY_PRESS);
             // gdk_event_free drops a reference on the window, so the event must own one;
             // otherwise the dialog's window would lose a reference it still needs.
             e->key.window = GDK_WINDOW(g_object_ref(cut_dialog->window));
             e->key.keyval = GDK_Escape;
             GdkKeymapKey *keys = nullptr;
             gint n = 0;
             // GTK translates a key press from its hardware keycode when it matches accelerators,
             // so the keyval alone may not trigger Escape. The first key that produces Escape is
             // used.
             if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_default(), GDK_Escape, &keys, &n) && n > 0)
                 e->key.hardware_keycode = keys[0].keycode;
             g_free(keys);
             e->key.time = GDK_CURRENT_TIME;
             gtk_main_do_event(e);
             gdk_event_free(e);
         }},
        {"Close", [&] { click("close_button"); }},
        {"close box",
         [&] {
             GdkEvent *e = gdk_event_new(GDK_DELETE);
             e->any.window = GDK_WINDOW(g_object_ref(cut_dialog->window));
             gtk_main_do_event(e);
             gdk_event_free(e);
         }},
    };
    // Each way runs on a freshly opened dialog with one part added, so a close that left the old
    // list behind would show in the next pass.
    for (const way &way : ways) {
        open();
        ASSERT_TRUE(gtk_widget_get_visible(cut_dialog)) << way.why;
        type("parts_entry", "Vamp");
        type("sizes_entry", "38.00");
        click("add_button");
        // The counters start after the Add click and live for one pass, so they see nothing but
        // the close itself.
        emissions deletes(GTK_TYPE_WIDGET, "delete-event", cut_dialog);
        emissions clicks(GTK_TYPE_BUTTON, "clicked", w("close_button"));
        way.act();
        // A way may close through delete-event or through the Close button, but not both. The sum
        // would be 2 if one handler set off the other, and 0 if the action never arrived.
        EXPECT_EQ(deletes.count + clicks.count, 1) << way.why;
        EXPECT_FALSE(gtk_widget_get_visible(cut_dialog)) << way.why;
        EXPECT_EQ(cut_list, nullptr) << way.why;
        // Closing replaces the export selection and does not append to it: one part is chosen per
        // pass, and the count stays at 1 through all four.
        EXPECT_EQ(dxf_export_selection.count, 1) << way.why;
    }
}

TEST_F(CutDialog, ReopeningStartsEmptyAndTheExportKeepsThePreviousList)
{
    VCAMPart *quarter = new_part("Quarter", 30, 30);
    open();
    type("parts_entry", "Quarter");
    type("sizes_entry", "37.00");
    click("add_button");
    // A second add of the same part and size raises the count of its entry to 2 and creates no new
    // one.
    click("add_button");
    type("parts_entry", "Vamp");
    type("sizes_entry", "38.00");
    click("add_button");
    EXPECT_EQ(list_text(), "02 x [37.0 / Quarter]\n01 x [38.0 / Vamp]\n\nTotal: 3 parts (+ mirrored copies)!");
    click("close_button");
    // The selection holds each chosen scaled part once whatever its count: three copies in two
    // entries give two items, in the order of the list.
    ASSERT_EQ(dxf_export_selection.count, 2);
    std::vector<VScaledPart *> chosen = items<VScaledPart>(dxf_export_selection);
    EXPECT_EQ(chosen[0], quarter->base_spart);
    EXPECT_DOUBLE_EQ(chosen[1]->size, 38);
    open();
    ASSERT_TRUE(cut_list);
    EXPECT_EQ(cut_list->entries.count, 0);
    EXPECT_EQ(list_text(), "\nTotal: 0 parts (+ mirrored copies)!");
    // Reopening starts a new cut list but leaves the selection alone until the next close, so an
    // export made in between still has the earlier parts.
    EXPECT_EQ(dxf_export_selection.count, 2);
}

TEST_F(CutDialog, ListButtons)
{
    new_part("Quarter", 30, 30);
    open();
    // The steps build on each other, so their order matters and each text is the running state of
    // the list. "All parts" at 37 raises Vamp from 1 to 2 and adds Quarter; "all sizes" of Vamp
    // then makes it 3 at 37 and 2 at 38. Entries are sorted by size and then by name.
    struct step {
        const char *why;
        const char *part, *size, *button;
        const char *text;
    } steps[] = {
        {"add at a size", "Vamp", "38.00", "add_button", "01 x [38.0 / Vamp]\n"},
        {"a typed size not in the list", "Vamp", "38", "add_button", "02 x [38.0 / Vamp]\n"},
        {"a size the part lacks: its base", "Vamp", "41.00", "add_button", "01 x [37.0 / Vamp]\n02 x [38.0 / Vamp]\n"},
        {"remove", "Vamp", "38.00", "remove_button", "01 x [37.0 / Vamp]\n01 x [38.0 / Vamp]\n"},
        {"a name that is not a part", "Sole", "37.00", "add_button", "01 x [37.0 / Vamp]\n01 x [38.0 / Vamp]\n"},
        {"all parts at a size", "", "37.00", "all_parts_button",
         "01 x [37.0 / Quarter]\n02 x [37.0 / Vamp]\n01 x [38.0 / Vamp]\n"},
        {"all sizes of a part", "Vamp", "", "all_sizes_button",
         "01 x [37.0 / Quarter]\n03 x [37.0 / Vamp]\n02 x [38.0 / Vamp]\n"},
        {"add all starts over", "", "", "add_all_button", "01 x [37.0 / Quarter]\n01 x [37.0 / Vamp]\n01 x [38.0 / Vamp]\n"},
        {"clear all", "", "", "clear_all_button", ""},
        {"the base sizes", "", "", "add_base_button", "01 x [37.0 / Quarter]\n01 x [37.0 / Vamp]\n01 x [38.0 / Vamp]\n"},
    };
    for (const step &s : steps) {
        type("parts_entry", s.part);
        type("sizes_entry", s.size);
        click(s.button);
        // The expected total is summed from the entries' counts, so the last line of the text is
        // checked against the list itself and not against a number in the table.
        int total = 0;
        for (cut_entry *e : items<cut_entry>(cut_list->entries))
            total += e->count;
        EXPECT_EQ(list_text(), std::string(s.text) + "\nTotal: " + std::to_string(total) +
                                   " parts (+ mirrored copies)!")
            << s.why;
    }
}

TEST_F(CutDialog, NoGradingAddsAtTheBaseSize)
{
    current_model->grading_table->step = 0;
    open();
    // The choices of a GtkCombo live in its popup list, so the rows are read from there. A step of
    // 0 leaves just the "No Grading" row.
    GList *rows = GTK_LIST(GTK_COMBO(w("sizes_combo"))->list)->children;
    ASSERT_EQ(g_list_length(rows), 1u);
    type("parts_entry", "Vamp");
    type("sizes_entry", "No Grading");
    click("add_button");
    ASSERT_EQ(cut_list->entries.count, 1);
    EXPECT_DOUBLE_EQ(items<cut_entry>(cut_list->entries)[0]->size, 37);
}

TEST_F(CutDialog, AModelWithoutPartsSaysSoAndStaysHidden)
{
    // The part is registered in both the cam model and the plain model. It leaves both lists
    // before the delete, and the fixture's pointer and the global one are cleared so that nothing
    // reaches the freed part later.
    current_model->cam_parts.remove(part);
    current_model->model->parts.remove(part->part);
    delete part;
    part = nullptr;
    current_part = nullptr;
    open();
    EXPECT_EQ(user.last_message(), "There aren'y any parts defined yet !");
    EXPECT_FALSE(gtk_widget_get_visible(cut_dialog));
}

TEST_F(CutDialog, PrintBeforeNestWritesNothingAndShowsPageZero)
{
    stand_in("lp");
    open();
    type("parts_entry", "Vamp");
    type("sizes_entry", "37.00");
    click("add_button");
    click("print_button");
    // Until Nest has run there is no laid out page: the label changes from "Page:" to page 0 and
    // the print tool is not started, although the list has an entry.
    EXPECT_EQ(frame_label(), "Page 0 (100.0%)");
    EXPECT_EQ(efficiency(), " 0.0%");
    EXPECT_FALSE(sheettest::exists(dir + "/lp.log"));
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(CutDialog, NestLaysOutThenEachPrintOutputsThePageShown)
{
    stand_in("lp");
    open();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("symmetric_checkbutton")), TRUE);
    type("parts_entry", "Vamp");
    type("sizes_entry", "37.00");
    click("add_button");
    click("cut_nest_button");
    EXPECT_TRUE(prefs->cut_symmetrics) << "the check is written back";
    EXPECT_EQ(cut_list->page, 1);
    EXPECT_EQ(cut_list->placed.count, 1);
    EXPECT_EQ(frame_label(), "Page 1 (100.0%)");
    char expected[32];
    // The same format as the dialog is used, with the number padded to four characters: 0.5 reads
    // "50.0%" and 0 reads " 0.0%".
    snprintf(expected, sizeof expected, "%4.1lf%%", cut_list->efficiency * 100);
    EXPECT_EQ(efficiency(), expected);
    EXPECT_GT(cut_list->efficiency, 0);

    click("print_button");
    // The log has one line per run of the tool, so a single line proves the page went out exactly
    // once. The last message is shown on failure because it may say why printing stopped.
    ASSERT_EQ(sheettest::log_lines(dir + "/lp.log").size(), 1u) << user.last_message();
    EXPECT_EQ(sheettest::log_lines(dir + "/lp.log")[0], "[" + dir + "/bin/lp][" + quendal::temp_folder() + "/korvel_pg-1]");
    // After a page is printed, the dialog moves on to the next one. The only copy is used up, so
    // the page drops to 0 and nothing is placed.
    EXPECT_EQ(frame_label(), "Page 0 (100.0%)");
    EXPECT_EQ(cut_list->placed.count, 0);
}

TEST_F(CutDialog, PrintUpToLastEndsWhenACopyFitsOnNoSheet)
{
    stand_in("lp");
    // A 400 x 500 part exceeds the sheet of 247 x 372 even when turned. Small parts fit two across
    // and three up, so six go on one sheet and the other two on a second.
    new_part("Huge", 400, 500);
    new_part("Small", 100, 100);
    open();
    type("parts_entry", "Small");
    type("sizes_entry", "37.00");
    for (int i = 0; i < 8; ++i)
        click("add_button");
    // Only the part changes here; the size entry still holds 37.00 from above.
    type("parts_entry", "Huge");
    click("add_button");
    click("cut_nest_button");
    ASSERT_GT(cut_list->placed.count, 0);
    click("print_up_to_last_button");
    std::vector<std::string> pages = sheettest::log_lines(dir + "/lp.log");
    // Eight copies of 100 x 100 on sheets of 247 x 372: two pages, each
    // printed once; the huge copy is left over and said.
    ASSERT_EQ(pages.size(), 2u);
    int copies = 0;
    for (size_t i = 1; i <= pages.size(); ++i) {
        std::string copy = dir + "/lp.copy-" + std::to_string(i);
        double box[4];
        EXPECT_TRUE(sheettest::gs_bbox(copy, dir, box)) << copy;
        std::string text = sheettest::read_file(copy);
        // Each printed outline ends in one closepath, so counting the word over both pages counts
        // the copies. Moving on by one character after a hit keeps find from returning the same
        // place again.
        for (size_t at = 0; (at = text.find("closepath", at)) != std::string::npos; ++at)
            ++copies;
    }
    EXPECT_EQ(copies, 8);
    EXPECT_EQ(user.last_message(), "1 copies do not fit on any sheet !");
    // The copy that does not fit stays in to_place, which is what ends the printing instead of a
    // loop over empty pages.
    EXPECT_EQ(cut_list->to_place.count, 1);
    EXPECT_EQ(cut_list->placed.count, 0);
}

// ---------------------------------------------------------------- nesting

class Nesting : public CutDialog {
protected:
    void SetUp() override
    {
        CutDialog::SetUp();
        // The nesting files have relative names and are written to the current folder, so the test
        // works inside its scratch folder. The base TearDown goes back.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        prefs->cut_separation_gap = 2;
        // The five tools get 0.25, 0.5, 0.75, 1 and 1.25. As the values differ, a swapped or
        // shifted argument shows in the command line.
        for (int t = 1; t <= 5; ++t)
            prefs->cut_tool_compensation[t] = 0.25 * t;
        prefs->reinforcement_height = 0;
        part->part->parity = true;
        // This value comes back as the priority of each element in the nesting list.
        part->part->nest_aux = 3;
    }
    void nester(const std::string &name = "nester")
    {
        sheettest::write_recorder(dir + "/" + name, dir + "/nester.log", dir + "/nester.copy",
                                  dir + "/nester.status");
        // The path is quoted so that it stays one argument, followed by an option that must arrive
        // as a separate one. Being absolute, it does not depend on PATH.
        prefs->ext_nesting = "'" + dir + "/" + name + "' --quick";
    }
    std::vector<CGScaledElement *> read_list(storable_libxml_file &file)
    {
        EXPECT_TRUE(file.read());
        return items<CGScaledElement>(file.objects_read);
    }
};

TEST_F(Nesting, TheThreeFilesReadBackThroughThePersistenceLibrary)
{
    struct row {
        const char *why;
        const char *reference;
        double band;
        const char *expected_reference;
    } rows[] = {{"a model with its reference", "Boot 12", 0, "Boot 12"},
                {"a model without reference", nullptr, 30, "korvel_nest_model.vmd"}};
    for (const row &r : rows) {
        // Each row starts from a new list, otherwise its entries would add to those of the row
        // before. On the first pass the pointer may be null, which delete accepts.
        delete cut_list;
        cut_list = new VCutList(current_model);
        free(current_model->model->reference);
        current_model->model->reference = r.reference ? strdup(r.reference) : nullptr;
        prefs->reinforcement_height = r.band;
        prefs->reinforcement_start = 10;
        cut_list->add(part, 37);
        cut_list->add(part, 38);
        cut_list->add(part, 38);
        ASSERT_TRUE(write_nesting_files(true)) << r.why;

        storable_libxml_file list("korvel_nest_list.xml");
        ASSERT_TRUE(list.read()) << r.why;
        std::vector<CGScaledElement *> e = items<CGScaledElement>(list.objects_read);
        ASSERT_EQ(e.size(), 4u) << r.why;
        // With symmetric copies each entry gives two elements, plain (0) and mirrored (1), and
        // both carry the entry's full count. One copy at 37 and two at 38 make four elements with
        // remaining 1, 1, 2, 2.
        struct expect {
            double size;
            int symmetry, remaining;
        } want[] = {{37, 0, 1}, {37, 1, 1}, {38, 0, 2}, {38, 1, 2}};
        for (int i = 0; i < 4; ++i) {
            ASSERT_STREQ(e[i]->classId(), "cg.scaledelement");
            EXPECT_DOUBLE_EQ(e[i]->sizeValue, want[i].size) << i;
            EXPECT_EQ(e[i]->symmetry, want[i].symmetry) << i;
            EXPECT_EQ(e[i]->remaining, want[i].remaining) << i;
            EXPECT_EQ(e[i]->priority, 3) << i;
            EXPECT_EQ(e[i]->sizeSystem, 0) << i;
            EXPECT_STREQ(e[i]->elementName, "Vamp") << i;
            // Without a reference of its own, the model is referred to by the name of the model
            // file written beside the list.
            EXPECT_STREQ(e[i]->modelReference, r.expected_reference) << r.why;
        }
        EXPECT_EQ(list.application, "korvel");
        EXPECT_EQ(list.version, "3.5.20");
        list.deleteReadObjects();

        storable_libxml_file material("korvel_nest_material.vhd");
        ASSERT_TRUE(material.read());
        ASSERT_GE(material.objects_read.count, 2);
        // The list stores void pointers, so the object is first taken as a storable; dynamic_cast
        // needs a polymorphic type to check whether it really is a material.
        VMaterial *hide = dynamic_cast<VMaterial *>(static_cast<storable *>(material.objects_read.first->data));
        ASSERT_TRUE(hide) << r.why;
        EXPECT_EQ(hide->type_id, 1);
        ASSERT_EQ(hide->hidearea.count, r.band > 0 ? 2 : 1) << r.why;
        VPolyline *sheet = items<VPolyline>(hide->hidearea)[0];
        EXPECT_EQ(sheet->layer, 0);
        EXPECT_TRUE(sheet->isClosed());
        // Made from five points; the line constructor drops the repeated end.
        EXPECT_EQ(sheet->npts, 4);
        point3d lo, hi;
        bounding_box(sheet->npts, sheet->points, lo, hi);
        // The sheet is the page less its margins: x runs from 25 to 297 - 25 = 272 and y from 25
        // to 422 - 25 = 397.
        EXPECT_DOUBLE_EQ(lo.x, 25);
        EXPECT_DOUBLE_EQ(lo.y, 25);
        EXPECT_DOUBLE_EQ(hi.x, 272);
        EXPECT_DOUBLE_EQ(hi.y, 397);
        EXPECT_GT(signed_area(sheet->npts, sheet->points), 0) << "counter-clockwise";
        // The band is a second area on layer 1. It begins 10 above the bottom margin and is 30
        // high, so it spans 25 + 10 = 35 to 35 + 30 = 65. A height of 0 writes no band at all.
        if (r.band > 0) {
            VPolyline *band = items<VPolyline>(hide->hidearea)[1];
            EXPECT_EQ(band->layer, 1);
            bounding_box(band->npts, band->points, lo, hi);
            EXPECT_DOUBLE_EQ(lo.y, 35);
            EXPECT_DOUBLE_EQ(hi.y, 65);
        }
        delete_objects(&material.objects_read);

        // The model file must hold the model and its part only; preferences, list elements and the
        // hide stay out of it.
        frametest::file_contents model = frametest::read_back("korvel_nest_model.vmd");
        ASSERT_TRUE(model.read_ok);
        EXPECT_EQ(model.classes["cam.model"], 1);
        EXPECT_EQ(model.classes["cam.part"], 1);
        EXPECT_EQ(model.classes["korvel_prefs"], 0);
        EXPECT_EQ(model.classes["cg.scaledelement"], 0);
        EXPECT_EQ(model.classes["hide"], 0);
    }
}

TEST_F(Nesting, WithoutSymmetricCopiesOneElementPerEntry)
{
    delete cut_list;
    cut_list = new VCutList(current_model);
    cut_list->add(part, 37);
    cut_list->add(part, 38);
    ASSERT_TRUE(write_nesting_files(false));
    storable_libxml_file list("korvel_nest_list.xml");
    ASSERT_TRUE(list.read());
    // The part has parity set, yet passing false leaves out the mirrored elements: two entries,
    // two elements.
    EXPECT_EQ(list.objects_read.count, 2);
    list.deleteReadObjects();
}

TEST_F(Nesting, TheNestButtonRunsTheProgramAndSaysHowItEnded)
{
    nester();
    open();
    type("parts_entry", "Vamp");
    type("sizes_entry", "37.00");
    click("add_button");
    // An undo step is put in first, so that the count of 0 after nesting shows the history was
    // emptied and not that it was empty all along.
    commit_undo_step("Move");
    ASSERT_GT(undo_steps(), 0);
    struct row {
        const char *why;
        const char *status;
        const char *message;
        int info;
    } rows[] = {{"status 0", "0", "External nesting completed.", 1},
                {"status 1", "1", "Error executing external nesting program.", 0}};
    for (const row &r : rows) {
        sheettest::write_file(dir + "/nester.status", r.status);
        click("cut_nest_button");
        EXPECT_EQ(user.last_message(), r.message) << r.why;
        EXPECT_EQ(user.message_infos.back(), r.info) << r.why;
        EXPECT_EQ(undo_steps(), 0) << r.why;
        // With an external program set, the Nest button hands the work over and does not place
        // anything itself, so the page stays 0.
        EXPECT_EQ(cut_list->page, 0) << "the cut list is not laid out";
    }
    std::vector<std::string> runs = sheettest::log_lines(dir + "/nester.log");
    ASSERT_EQ(runs.size(), 2u);
    // The order is fixed: the program's own option, the model, material and list files, the
    // separation gap of 2 and the compensations of tools 1 to 5, with six decimals each.
    EXPECT_EQ(runs[0], "[" + dir + "/nester][--quick][korvel_nest_model.vmd][korvel_nest_material.vhd]"
                       "[korvel_nest_list.xml][2.000000][0.250000][0.500000][0.750000][1.000000][1.250000]");
    EXPECT_TRUE(sheettest::exists(dir + "/korvel_nest_model.vmd"));
}

TEST_F(Nesting, AFileThatCannotBeWrittenStopsBeforeTheProgram)
{
    nester();
    // A folder with the list file's name makes opening that file for writing fail, whatever the
    // user's permissions are.
    quendal::make_folders(dir + "/korvel_nest_list.xml");
    open();
    click("add_all_button");
    click("cut_nest_button");
    EXPECT_EQ(user.last_message(), "Error generating information for nesting program.");
    // The missing log proves that the program was never started after the failed write.
    EXPECT_FALSE(sheettest::exists(dir + "/nester.log"));
}

}  // namespace
