// The exchange menu items of the real main window under Xvfb: each item
// activated as a user does, the file chooser answered in the program
// itself, the prompts scripted; and the steps after the chooser (names,
// replacing a file, the selection, the messages of broken files).
#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "callbacks.h"
#include "canvas.h"
#include "canvas_events.h"
#include "command_test_support.h"
#include "cut_list.h"
#include "edit_commands.h"
#include "exchange_handlers.h"
#include "export_test_support.h"
#include "frame.h"
#include "frame_window.h"
#include "gtk_display.h"
#include "interface.h"
#include "model_files.h"
#include "shell_globals.h"
#include "size_table.h"
#include "support.h"
#include "toolbars.h"

using namespace exchangetest;

namespace {

// Answers the next file chooser with a name (its folder and base name),
// or cancels it with an empty name.
class chooser_answer {
public:
    // The timer keeps a raw pointer to this object, so the object has to stay where it is and be
    // alive for as long as the dialog can be open.
    explicit chooser_answer(const std::string &path) : path_(path)
    {
        source_ = g_timeout_add(50, &chooser_answer::tick, this);
    }
    // Takes away a timer that is still waiting, as when a menu item ends with a message and no
    // chooser came up. Left running, it would call tick on a destroyed object.
    ~chooser_answer()
    {
        if (source_)
            g_source_remove(source_);
    }
    bool answered = false;
    std::string title;

private:
    std::string path_;
    guint source_ = 0;
    // Counts ticks without a chooser and failed tries with one alike. 200 ticks of 50 ms make a
    // limit of about ten seconds.
    int ticks_ = 0;

    // Runs in the main loop that the open dialog keeps turning. Each call looks for a visible
    // chooser and tries to answer it; returning TRUE asks for another call 50 ms later, FALSE ends
    // the timer.
    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<chooser_answer *>(data);
        GList *tops = gtk_window_list_toplevels();
        GtkWidget *chooser = nullptr;
        // Hidden choosers are passed over, so one that the program keeps after use is not answered
        // by mistake.
        for (GList *l = tops; l; l = l->next)
            if (GTK_IS_FILE_CHOOSER_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
                chooser = GTK_WIDGET(l->data);
        g_list_free(tops);
        if (!chooser)
            return ++self->ticks_ < 200;
        // Taken before any answer is given, so a cancelled chooser leaves its title too.
        self->title = gtk_window_get_title(GTK_WINDOW(chooser));
        GtkFileChooser *fc = GTK_FILE_CHOOSER(chooser);
        // An empty path cancels at the first sight of the chooser. A path the chooser never takes
        // on is cancelled after the tick limit, so that the dialog does not block the test run for
        // good.
        if (self->path_.empty() || ++self->ticks_ > 200) {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            // Returning FALSE makes GLib drop the source, so the id is cleared first; the
            // destructor must not remove it a second time.
            self->source_ = 0;
            return FALSE;
        }
        // Splits at the last slash: "/tmp/d/one.plt" gives the folder "/tmp/d" and the name
        // "one.plt". The path therefore has to contain a slash.
        std::string folder = self->path_.substr(0, self->path_.rfind('/'));
        std::string base = self->path_.substr(self->path_.rfind('/') + 1);
        // A file to be saved need not exist yet, so folder and name are set apart. In an open
        // chooser an existing file is selected instead.
        if (gtk_file_chooser_get_action(fc) == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_current_folder(fc, folder.c_str());
            gtk_file_chooser_set_current_name(fc, base.c_str());
        } else {
            gtk_file_chooser_set_filename(fc, self->path_.c_str());
        }
        // GTK reads folders in the background, so the name just set may not be reported yet.
        // Accepting is put off until the chooser gives back exactly the wanted path; until then
        // each tick sets it again.
        gchar *name = gtk_file_chooser_get_filename(fc);
        bool ready = name && self->path_ == name;
        g_free(name);
        if (!ready)
            return TRUE;  // the folder is still being read
        self->answered = true;
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        self->source_ = 0;
        return FALSE;
    }
};

// One main window serves all tests of the suite, while the model, the preferences and the folder
// are put in a known state for each test.
class ExchangeMenu : public cmdtest::command_fixture {
protected:
    std::string dir;

    // Without a display it returns early and builds no window, which is why TearDown looks at
    // main_window before it cleans up.
    static void SetUpTestSuite()
    {
        if (testdisplay::open_gtk() != testdisplay::display_status::ready)
            return;
        add_pixmap_directory(QUENDAL_STAGE_DIR "/pixmaps");
        if (!prefs)
            prefs = new VPrefs;
        main_window = create_Korvel();
        create_toolbars(main_window);
        gtk_widget_show(main_window);
        canvas_view = new VGLCanvas();
        canvas_view->viewport[1] = point3d(400, 300, 0);
    }

    void SetUp() override
    {
        REQUIRE_GTK_DISPLAY();
        command_fixture::SetUp();
        // The preferences are global and tests change them (the units, for one), so the values
        // that the expected file texts depend on are set again each time.
        prefs->draw_part_names = false;
        prefs->draw_grading_sizes = false;
        prefs->dxf_import_units = 1;
        prefs->plt_file_resolution = 1016;
        prefs->export_notool = false;
        dir = frametest::fresh_folder("exchange-menu-test");
        clear_part_buttons();
        add_part_button(part);
        select_part(part);
        // The base size is 40 mm wide and the sizes from add_size are 50 mm wide, so the exported
        // coordinates show which size was written.
        part->base_spart->size = 36;
        part->base_spart->lines.append(make_line(rectangle(0, 0, 40, 20), 0, 1, true));
        // From 36 to 43 in steps of 1 makes eight sizes. The limits have to be set before
        // generateSizes, and entry 1 of the table is then size 37.
        VCAMGrading *t = current_model->grading_table;
        t->min = 36;
        t->max = 43;
        t->step = 1;
        t->base = 36;
        ASSERT_TRUE(t->generateSizes());
        part->base_spart->markLargestOutline();
        unsetenv("EXPORT_DXF_SEMICOLUMN");
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped or failed, so there may be no window
        // and nothing to undo.
        if (!main_window)
            return;
        close_cut_list();
        // The selection is a global list of pointers to sizes; entries left in it would reach the
        // next test after their parts are gone.
        dxf_export_selection.clear();
        clear_part_buttons();
        command_fixture::TearDown();
        quendal::remove_tree(dir);
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Activates the main window's menu item, the chooser answered with
    // the path (empty: cancelled).
    std::string activate(const char *item, const std::string &answer_path)
    {
        // A missing item is reported with EXPECT and a plain return, since the ASSERT macros
        // cannot be used in a function that returns a value.
        GtkWidget *w = lookup_widget(main_window, item);
        EXPECT_TRUE(w) << item;
        if (!w)
            return "";
        // Has to exist before the item is activated: the handler returns only after its dialog is
        // closed, so nothing after that call could answer it. The title stays empty if no chooser
        // appeared.
        chooser_answer answer(answer_path);
        gtk_menu_item_activate(GTK_MENU_ITEM(w));
        return answer.title;
    }

    // Gives the part one more size, 50 by 20 mm, linked back to its owner through parent. It goes
    // behind the base size, so the first one added is node 1 of the list.
    VScaledPart *add_size(VCAMPart *p, double size)
    {
        auto *sp = static_cast<VScaledPart *>(VScaledPart::create());
        sp->size = size;
        sp->parent = p->part;
        sp->lines.append(make_line(rectangle(0, 0, 50, 20), 0, 1, true));
        p->part->scaled.append(sp);
        return sp;
    }
};

TEST_F(ExchangeMenu, DxfItemsWriteTheirSchemeToTheChosenFile)
{
    struct {
        const char *item;
        bool simple;
    } cases[] = {{"export_dxf_file", false}, {"export_simple_dxf_file", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        std::string name = path(std::string(c.item) + ".dxf");
        EXPECT_EQ(activate(c.item, name), "Export to DXF File:");
        std::string raw = read_file(name);
        ASSERT_FALSE(raw.empty()) << user.last_message();
        EXPECT_NE(raw.find("AC1006"), std::string::npos);
        // One comparison covers both schemes: the AUX text has to be there for the simple item and
        // absent for the other.
        EXPECT_EQ(raw.find("\r\nAUX\r\n") != std::string::npos, c.simple);
        EXPECT_EQ(count_of(raw, "\r\nINSERT\r\n"), 1);
    }
    EXPECT_TRUE(user.messages.empty()) << user.last_message();

    // Cancelled: nothing written, nothing said.
    activate("export_dxf_file", "");
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(ExchangeMenu, SelectedAndBaseSizeItems)
{
    add_size(part, 37);
    // Nothing chosen in the samples dialog.
    activate("export_selected_parts_aama_dxf", path("never.dxf"));
    EXPECT_EQ(user.last_message(), "Cut/Print Samples Dialog has no selected parts.");
    EXPECT_TRUE(read_file(path("never.dxf")).empty());

    // The chosen size only; a size whose part is gone is skipped.
    VScaledPart *second = static_cast<VScaledPart *>(part->part->scaled.nodeAt(1)->data);
    VCAMPart *gone = VCAMPart::newPart();
    // The entry of the deleted part stands before the good one, so an export that stopped at it
    // would write no INSERT at all.
    dxf_export_selection.append(gone->base_spart);
    dxf_export_selection.append(second);
    delete gone;
    user.messages.clear();
    activate("export_selected_parts_simple_dxf", path("chosen.dxf"));
    std::string raw = read_file(path("chosen.dxf"));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    EXPECT_EQ(count_of(raw, "\r\nINSERT\r\n"), 1);
    EXPECT_NE(raw.find("_37\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nAUX\r\n"), std::string::npos);

    // Base sizes: a new cut list gives each size that is the base of its
    // group: both sizes while they are free, only 36 once 37 joins it.
    activate("export_base_sizes_aama_dxf", path("base.dxf"));
    raw = read_file(path("base.dxf"));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    EXPECT_EQ(count_of(raw, "\r\nINSERT\r\n"), 2);
    EXPECT_EQ(raw.find("\r\nAUX\r\n"), std::string::npos);
    // Entry 1 is size 37. Group 0 is that of size 36, so 37 is no longer the base of its own group
    // and the count falls from two to one.
    current_model->grading_table->groups[1] = 0;
    activate("export_base_parts_simple_dxf", path("base_simple.dxf"));
    raw = read_file(path("base_simple.dxf"));
    EXPECT_EQ(count_of(raw, "\r\nINSERT\r\n"), 1);
    EXPECT_NE(raw.find("_36\r\n"), std::string::npos);
    EXPECT_NE(raw.find("\r\nAUX\r\n"), std::string::npos);
}

TEST_F(ExchangeMenu, HpglItemsExportAndImportParts)
{
    // One size: no size prompt.
    EXPECT_EQ(activate("export_hpgl_plt_file", path("one.plt")), "Export to PLT File:");
    EXPECT_TRUE(user.prompts.empty());
    // The corner tells the sizes apart: 40 mm of width reach -799 and 50 mm reach -999, that is 5
    // mm more on each side at 40 units per mm.
    EXPECT_NE(read_file(path("one.plt")).find("PU-799,-399;"), std::string::npos) << read_file(path("one.plt"));

    // Two sizes: the size asked, the model's base size proposed.
    add_size(part, 37);
    current_model->model->base_size = 36;
    user.answer("37");
    // The name has no suffix here; the file to look for is "two.plt".
    activate("export_hpgl_plt_file", path("two"));
    ASSERT_EQ(user.prompts.size(), 1u);
    EXPECT_EQ(user.prompts[0], "Size number ?");
    EXPECT_EQ(user.initials[0], "36");
    EXPECT_NE(read_file(path("two.plt")).find("PU-999,-399;"), std::string::npos) << "50 mm wide";
    // 41 lies within the grading table, but the part itself has only sizes 36 and 37.
    user.answer("41");
    activate("export_hpgl_plt_file", path("three.plt"));
    EXPECT_EQ(user.last_message(), "Size not found !");
    // Cancelling the size prompt is no error: no message and no file, though the chooser would
    // have been answered with a valid name.
    user.cancel();
    user.messages.clear();
    activate("export_hpgl_plt_file", path("never.plt"));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_TRUE(read_file(path("never.plt")).empty());

    // Import: a new part, named after the file, made current, with its
    // button.
    int parts = current_model->cam_parts.count;
    // Reads back the file exported at the start of this test, so the importer is tried on the
    // program's own output.
    EXPECT_EQ(activate("import_hpgl_plt_file", path("one.plt")), "Import HPGL File:");
    ASSERT_EQ(current_model->cam_parts.count, parts + 1) << user.last_message();
    EXPECT_STREQ(current_part->part->name, "one.plt");
    EXPECT_NE(current_part, part);

    write_file(path("square.nc"), "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\nG1 X0 Y10\nG1 X0 Y0\nM30\n");
    EXPECT_EQ(activate("import_cnc_file", path("square.nc")), "Import ISO CNC File:");
    ASSERT_EQ(current_model->cam_parts.count, parts + 2) << user.last_message();
    EXPECT_STREQ(current_part->part->name, "square.nc");
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
}

// HPGL and CNC import add their part beside the part the program started
// with, whether it is still the untouched placeholder or the user's own
// (renamed "Heel" as the part dialog does).
TEST_F(ExchangeMenu, HpglAndCncImportAddBesideTheStartPart)
{
    write_file(path("square.plt"), "IN;SP1;PU0,0;PD400,0;PD400,400;PD0,400;PD0,0;PU;");
    write_file(path("square.nc"), "G0 X0 Y0\nG1 X10 Y0\nG1 X10 Y10\nG1 X0 Y10\nG1 X0 Y0\nM30\n");
    struct {
        const char *item;
        const char *file;
        bool renamed;
    } cases[] = {
        {"import_hpgl_plt_file", "square.plt", false},
        {"import_hpgl_plt_file", "square.plt", true},
        {"import_cnc_file", "square.nc", false},
        {"import_cnc_file", "square.nc", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.item) + (c.renamed ? " beside Heel" : " into a fresh program"));
        clear_part_buttons();
        // Ends only because each call takes the first part out of the list. In the first round
        // this also deletes the part made by SetUp.
        while (current_model->cam_parts.count > 0)
            delete_part_from_model(static_cast<VCAMPart *>(current_model->cam_parts.first->data));
        current_model->modified = false;
        VCAMPart *start = add_start_part();
        ASSERT_TRUE(start);
        ASSERT_TRUE(is_placeholder_part(start));
        std::string start_name = start->part->name;
        if (c.renamed) {
            // The name is a C string from malloc that the part owns, so the old one is freed and
            // the new one made with strdup.
            free(start->part->name);
            start->part->name = strdup("Heel");
            record_undo_step("Part properties");
            start_name = "Heel";
        }
        user.messages.clear();
        activate(c.item, path(c.file));
        EXPECT_TRUE(user.messages.empty()) << user.last_message();
        ASSERT_EQ(current_model->cam_parts.count, 2);
        // The start part must be the same object in first place, not a copy or a part filled with
        // the imported lines.
        EXPECT_EQ(current_model->cam_parts.first->data, start);
        EXPECT_EQ(start->part->name, start_name);
        ASSERT_TRUE(current_part);
        EXPECT_NE(current_part, start);
        EXPECT_STREQ(current_part->part->name, c.file);
    }
    part = nullptr;  // deleted above
}

TEST_F(ExchangeMenu, ExportChecksNamesAndAsksBeforeReplacing)
{
    // The suffix is compared with case: "x.DXF" counts as having none and becomes "x.DXF.dxf",
    // while "y.dxf" stays as it is. An empty name and one with a star are refused.
    struct {
        const char *chosen;
        const char *written;  // null: refused
    } cases[] = {
        {"", nullptr}, {"a*.dxf", nullptr}, {"x.DXF", "x.DXF.dxf"}, {"y.dxf", "y.dxf"}, {"z", "z.dxf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        user.messages.clear();
        // path("") would give the folder with a slash, not an empty name, so the empty case is
        // passed on untouched.
        std::string chosen = *c.chosen ? path(c.chosen) : "";
        bool ok = export_dxf_to(DXF_EXPORT_AAMA, chosen.c_str());
        EXPECT_EQ(ok, c.written != nullptr);
        if (c.written)
            EXPECT_FALSE(read_file(path(c.written)).empty());
        else
            EXPECT_EQ(user.last_message(), "Invalid file name !");
    }
    EXPECT_FALSE(export_dxf_to(DXF_EXPORT_AAMA, nullptr));
    EXPECT_EQ(export_file_name("a.plt", ".plt"), "a.plt");
    EXPECT_EQ(export_file_name("a.PLT", ".plt"), "a.PLT.plt");
    // A long name is never cut.
    std::string long_name(3000, 'n');
    EXPECT_EQ(export_file_name(long_name.c_str(), ".dxf"), long_name + ".dxf");

    // An existing file is replaced only on "yes".
    write_file(path("keep.dxf"), "mine");
    user.question_answers = {QUESTION_NO};
    EXPECT_FALSE(export_dxf_to(DXF_EXPORT_AAMA, path("keep.dxf").c_str()));
    EXPECT_EQ(user.questions.back(), "Overwrite existing file ?");
    EXPECT_EQ(read_file(path("keep.dxf")), "mine");
    user.question_answers = {QUESTION_CLOSED};
    EXPECT_TRUE(export_hpgl_to(path("keep.dxf").c_str(), -1)) << "keep.dxf.plt is new: no question";
    EXPECT_EQ(read_file(path("keep.dxf")), "mine");
    write_file(path("keep.plt"), "mine");
    user.question_answers = {QUESTION_CLOSED};
    // Closing the question without an answer counts as "no".
    EXPECT_FALSE(export_hpgl_to(path("keep.plt").c_str(), -1));
    EXPECT_EQ(read_file(path("keep.plt")), "mine");
    // No new answer is set: the closed one was used up by the export above, and this time the file
    // is replaced.
    EXPECT_TRUE(export_dxf_to(DXF_EXPORT_AAMA, path("keep.dxf").c_str()));
    EXPECT_NE(read_file(path("keep.dxf")), "mine");

    // Units from the preference.
    prefs->dxf_import_units = 3;
    ASSERT_TRUE(export_dxf_to(DXF_EXPORT_AAMA, path("inch.dxf").c_str()));
    // 40 mm divided by 25.4 is 1.5748 inches.
    EXPECT_NE(read_file(path("inch.dxf")).find("\r\n1.5748\r\n"), std::string::npos) << "40 mm";

    user.messages.clear();
    // The name itself is valid, so it passes the name check and fails only when the file is to be
    // created in a folder that does not exist.
    EXPECT_FALSE(export_dxf_to(DXF_EXPORT_AAMA, path("no/folder/x.dxf").c_str()));
    EXPECT_EQ(user.last_message(), "Error writing to file !");
}

TEST_F(ExchangeMenu, MessagesWithoutModelOrPart)
{
    current_part = nullptr;
    activate("export_hpgl_plt_file", path("x.plt"));
    EXPECT_EQ(user.last_message(), "Error: Model part selected !\n");
    VCAMModel *saved = current_model;
    current_model = nullptr;
    activate("export_dxf_file", path("x.dxf"));
    EXPECT_EQ(user.last_message(), "Error: Model not defined !\n");
    // Both globals are put back before the test ends, because TearDown works on them. Only EXPECT
    // is used up to here, so a failed check cannot leave the test before this line.
    current_model = saved;
    current_part = part;
    EXPECT_TRUE(read_file(path("x.dxf")).empty());
    EXPECT_TRUE(read_file(path("x.plt")).empty());
}

TEST_F(ExchangeMenu, BrokenImportsAddNothing)
{
    std::string binary;
    // Four rounds of 256 give 1024 bytes holding every byte value, zero bytes included.
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 256; ++b)
            binary += static_cast<char>(b);
    write_file(path("binary"), binary);
    // One MiB without a line break or a command, to try the readers on a single very long line.
    write_file(path("junk"), std::string(1 << 20, '#'));
    write_file(path("empty"), "");
    int parts = current_model->cam_parts.count;
    // "missing" is never written, so it stands for a file that cannot be opened.
    for (const char *name : {"binary", "junk", "empty", "missing"}) {
        SCOPED_TRACE(name);
        user.messages.clear();
        EXPECT_FALSE(import_hpgl_file(path(name).c_str()));
        EXPECT_EQ(user.last_message(), "Error importing HPGL file !");
        EXPECT_FALSE(import_cnc_file(path(name).c_str()));
        EXPECT_EQ(user.last_message(), "Error importing CNC file !");
    }
    EXPECT_EQ(current_model->cam_parts.count, parts);
    EXPECT_EQ(current_part, part);
    // The same failure by way of the menu. The file has to exist here, as the chooser is accepted
    // only once it reports the wanted path.
    activate("import_cnc_file", path("binary"));
    EXPECT_EQ(user.last_message(), "Error importing CNC file !");
    EXPECT_EQ(current_model->cam_parts.count, parts);
}

}  // namespace
