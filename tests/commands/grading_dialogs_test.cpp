// The grading dialogs under Xvfb: every name the handlers look up, and the
// handlers run through the widgets (Apply, OK, row select and update, local
// tables created, filled, saved, loaded and deleted).
#include <zlib.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "callbacks.h"
#include "model_files.h"
#include "command_test_support.h"
#include "grading_dialogs.h"
#include "grading_logic.h"
#include "size_table.h"
#include "support.h"
#include "ui_test_support.h"

using namespace cmdtest;

namespace {

// The dialogs are reached through global pointers, so tests open them with the menu handlers, fill
// the widgets by name and then call the button handlers directly. Results are read from the model,
// from the recorded messages and from whether the dialog is still visible.
class GradingDialogs : public command_fixture {
protected:
    void SetUp() override
    {
        // GTK has to be running before anything can create a widget, so it is started ahead of the
        // shared setup.
        uitest::start_gtk();
        command_fixture::SetUp();
    }
    void TearDown() override
    {
        // A dialog pointer is null until its dialog has been opened, hence the check. Hiding comes
        // first and the pending events are drained next, so none is left to run after the base
        // fixture has taken the model down.
        for (GtkWidget *d : {grading_sizes_dialog, grading_table_dialog, local_grading_dialog})
            if (d)
                gtk_widget_hide(d);
        uitest::drain_events();
        command_fixture::TearDown();
    }
    static GtkWidget *w(GtkWidget *d, const char *name) { return lookup_widget(d, name); }
    static void set(GtkWidget *d, const char *name, double v)
    {
        gtk_spin_button_set_value(GTK_SPIN_BUTTON(w(d, name)), v);
    }
    // Opens the sizes dialog and fills in every number, but applies nothing; the test chooses
    // between Apply and OK. The pointer is read after the handler has run because the first
    // opening creates the dialog. Lengths start from 250 and 90 at the base, so they cannot be
    // mistaken for the 300 and 100 of the command tests.
    void open_sizes(double min, double base, double max, double step)
    {
        on_grading_sizes_activate(nullptr, nullptr);
        GtkWidget *d = grading_sizes_dialog;
        set(d, "min_size_spinbutton", min);
        set(d, "max_size_spinbutton", max);
        set(d, "base_size_spinbutton", base);
        set(d, "size_step_spinbutton", step);
        set(d, "last_length_spinbutton", 250);
        set(d, "toe_line_length_spinbutton", 90);
        set(d, "length_incr_spinbutton", 6.66);
        set(d, "toe_line_incr_spinbutton", 2.5);
    }
};

// A handler finds its widgets by name at run time, so a renamed widget would compile and then fail
// only when used. Each dialog is built fresh and destroyed again, apart from the shared ones, and
// a missing name is printed with the failure.
TEST_F(GradingDialogs, EveryNameTheHandlersUseExists)
{
    struct names {
        GtkWidget *(*create)();
        std::vector<const char *> list;
    } cases[] = {
        {create_grading_sizes_dialog,
         {"base_size_spinbutton", "min_size_spinbutton", "max_size_spinbutton", "size_step_spinbutton",
          "last_length_spinbutton", "toe_line_length_spinbutton", "length_incr_spinbutton",
          "toe_line_incr_spinbutton", "gs_optionmenu", "units_1", "units_2", "apply_button", "ok_button",
          "cancel_button", "label139", "label176", "convertwidget71", "dialog_vbox9", "table24",
          "dialog_action_area9"}},
        {create_grading_table_dialog,
         {"grading_table_clist", "group_optionmenu", "units_label", "size_entry", "length_spinbutton",
          "toe_line_spinbutton", "update_table_button", "close_button", "label417", "label422", "convertwidget74",
          "scrolledwindow10", "table25", "dialog_vbox10", "dialog_action_area10"}},
        {create_local_grading_dialog,
         {"tables_combo", "tables_combo_entry", "grading_table_clist", "group_optionmenu", "base_length_spinbutton",
          "base_width_spinbutton", "length_incr_spinbutton", "width_incr_spinbutton", "sel_size_entry",
          "sel_length_spinbutton", "sel_width_spinbutton", "units1", "units2", "units3", "units4", "units5",
          "create_table_button", "delete_table_button", "fill_table_button", "button11", "button12",
          "update_button", "close_button", "vbox31", "vbox32", "table53", "hbuttonbox21", "frame33", "table",
          "scrolledwindow17", "convertwidget98", "hbox27", "label425", "label430"}},
    };
    for (auto &c : cases) {
        GtkWidget *d = c.create();
        for (const char *name : c.list)
            EXPECT_NE(lookup_widget(d, name), nullptr) << name;
        gtk_widget_destroy(d);
    }
}

// The same OK handler closes the dialog after a successful update and keeps it open after a
// refused one, so the user can correct the entry. Base 60 lies above the maximum of 45; the table
// must then still show base 38 and the ten sizes from 36 to 45.
TEST_F(GradingDialogs, ApplyThroughTheWidgetsAndAFailedOkStaysOpen)
{
    open_sizes(36, 38, 45, 1);
    on_grading_sizes_dialog_ok_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Grading Table Updated !");
    EXPECT_FALSE(GTK_WIDGET_VISIBLE(grading_sizes_dialog));
    // Held across the second, refused attempt: the checks at the end read the same table object,
    // which has to keep its values.
    VCAMGrading *t = current_model->grading_table;
    EXPECT_EQ(t->n_sizes, 10);
    EXPECT_EQ(prefs->grading_max, 45);
    EXPECT_EQ(current_model->model->base_size, 38);

    open_sizes(36, 60, 45, 1);  // base outside the range
    on_grading_sizes_dialog_ok_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Error updating table: please check all values!");
    EXPECT_TRUE(GTK_WIDGET_VISIBLE(grading_sizes_dialog));
    EXPECT_EQ(t->base, 38);
    EXPECT_EQ(t->n_sizes, 10);
}

// The base size must be one of the sizes from the smallest by the step: one
// between two sizes, like one outside the range, is refused, OK leaves the
// dialog open, and grading still gives the sizes of the table as it was.
TEST_F(GradingDialogs, BaseSizeOffTheStepIsRefused)
{
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    VCAMGrading *t = current_model->grading_table;
    const std::vector<double> whole_sizes = {36, 37, 38, 39, 40, 41, 42, 43, 44};

    // The cases build on each other, because a refused base leaves the one accepted before it. The
    // expected bases are 40, 40 again after 40.5, then 36, 44, and 44 again after 35.5. The two
    // ends of the range are valid bases.
    struct base_case {
        double base;
        bool taken;
    } cases[] = {{40, true}, {40.5, false}, {36, true}, {44, true}, {35.5, false}};
    // Follows the base the table should have and changes only when a case is accepted, so one set
    // of checks serves both outcomes.
    double base = 38;
    open_sizes(36, base, 44, 1);
    on_grading_sizes_dialog_ok_button_clicked(nullptr, nullptr);
    ASSERT_EQ(t->n_sizes, 9);
    for (const base_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "base " << c.base);
        open_sizes(36, c.base, 44, 1);
        on_grading_sizes_dialog_ok_button_clicked(nullptr, nullptr);
        if (c.taken) {
            EXPECT_EQ(user.last_message(), "Grading Table Updated !");
            EXPECT_FALSE(GTK_WIDGET_VISIBLE(grading_sizes_dialog));
            base = c.base;
        } else {
            EXPECT_EQ(user.last_message(), "Error updating table: please check all values!");
            EXPECT_TRUE(GTK_WIDGET_VISIBLE(grading_sizes_dialog));
        }
        EXPECT_EQ(t->base, base);
        // With a step of 1 the index is the distance from the smallest size: base 40 gives 4, base
        // 36 gives 0 and base 44 gives 8.
        EXPECT_EQ(t->base_index, static_cast<int>(base - 36));
        EXPECT_EQ(t->n_sizes, 9);

        // Grading runs after refused cases too. Had a base such as 40.5 slipped in, the part would
        // get sizes that are not in the whole-number list.
        on_all_parts_grading_activate(nullptr, nullptr);
        std::vector<double> sizes;
        col_node *n = part->part->scaled.first;
        for (int i = 0; i < part->part->scaled.count; ++i, n = n->next)
            sizes.push_back(static_cast<VScaledPart *>(n->data)->size);
        // Sorted so that only the set of sizes is compared, with duplicates still showing as extra
        // entries.
        std::sort(sizes.begin(), sizes.end());
        EXPECT_EQ(sizes, whole_sizes);
        EXPECT_EQ(part->base_spart->size, base);
    }
}

// Selecting a row in the list copies its values to the entry fields, and the update button writes
// them back to the size shown there. Both steps are needed, since the update works on whichever
// row was selected last.
TEST_F(GradingDialogs, TableRowSelectAndUpdate)
{
    open_sizes(36, 38, 45, 1);
    on_grading_sizes_dialog_apply_button_clicked(nullptr, nullptr);
    on_grading_table_activate(nullptr, nullptr);
    GtkWidget *d = grading_table_dialog;
    GtkCList *list = GTK_CLIST(w(d, "grading_table_clist"));
    EXPECT_EQ(list->rows, 10);
    // Row 1 is size 37, generated as 250 - 6.66 = 243.34. Raising it to the 250 of size 38 is the
    // largest value allowed, because a size may equal the next one but not exceed it.
    gtk_clist_select_row(list, 1, 0);
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(w(d, "size_entry"))), "  37.00");
    VCAMGrading *t = current_model->grading_table;
    set(d, "length_spinbutton", t->lastLength(38));
    // Cleared after the dialogs have set up the table, so that the flag can only come from the
    // update.
    current_model->modified = false;
    on_update_table_button_clicked(nullptr, nullptr);
    EXPECT_EQ(t->lastLength(37), t->lastLength(38));
    EXPECT_TRUE(current_model->modified);
    // Row 2 is the base size 38, whose measures cannot be edited in the list.
    gtk_clist_select_row(list, 2, 0);  // the base
    on_update_table_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Cannot change base size measures !");
}

TEST_F(GradingDialogs, LocalTablesCreateFillSaveLoadDelete)
{
    open_sizes(36, 38, 45, 1);
    on_grading_sizes_dialog_apply_button_clicked(nullptr, nullptr);
    on_local_grading_tables_activate(nullptr, nullptr);
    GtkWidget *d = local_grading_dialog;
    GtkWidget *entry = w(d, "tables_combo_entry");
    // The text the dialog uses for no table is not accepted as a table name.
    gtk_entry_set_text(GTK_ENTRY(entry), "(none)");
    on_create_table_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Invalid local grading table name !");
    gtk_entry_set_text(GTK_ENTRY(entry), "heel");
    on_create_table_button_clicked(nullptr, nullptr);
    VCAMGrading *heel = current_model->findLocalGrading("heel");
    ASSERT_NE(heel, nullptr);
    // The entry still holds the same name, so the second click asks for a table that already
    // exists.
    on_create_table_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Duplicate local grading table name !");
    set(d, "base_length_spinbutton", 40);
    set(d, "base_width_spinbutton", 20);
    set(d, "length_incr_spinbutton", 1);
    set(d, "width_incr_spinbutton", 0.5);
    // Fills the local table over the main range with its own measures, here 40 and 20 at the base
    // with increments of 1 and 0.5, so it gets the same ten sizes.
    on_fill_table_button_clicked(nullptr, nullptr);
    EXPECT_EQ(heel->n_sizes, 10);
    EXPECT_EQ(GTK_CLIST(w(d, "grading_table_clist"))->rows, 10);

    // A changed range reaches the local table.
    open_sizes(36, 38, 46, 1);
    on_grading_sizes_dialog_apply_button_clicked(nullptr, nullptr);
    EXPECT_EQ(heel->n_sizes, 11);
    EXPECT_EQ(heel->base_last_length, 40);

    EXPECT_EQ(delete_local_table("heel"), nullptr);
    EXPECT_EQ(current_model->findLocalGrading("heel"), nullptr);
}

// A local table that cannot take the main range keeps its own; grading all
// parts then names the part that has the shorter range.
TEST_F(GradingDialogs, GradeAllNamesAPartWhoseLocalTableKeptItsRange)
{
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    free(part->part->name);
    part->part->name = strdup("vamp");

    open_sizes(36, 38, 40, 1);
    on_grading_sizes_dialog_apply_button_clicked(nullptr, nullptr);
    on_local_grading_tables_activate(nullptr, nullptr);
    GtkWidget *d = local_grading_dialog;
    gtk_entry_set_text(GTK_ENTRY(w(d, "tables_combo_entry")), "heel");
    on_create_table_button_clicked(nullptr, nullptr);
    VCAMGrading *heel = current_model->findLocalGrading("heel");
    ASSERT_NE(heel, nullptr);
    set(d, "base_length_spinbutton", 40);
    set(d, "base_width_spinbutton", 20);
    set(d, "length_incr_spinbutton", 6);  // size 30 would be 40 - 8 x 6 long
    set(d, "width_incr_spinbutton", 0.5);
    on_fill_table_button_clicked(nullptr, nullptr);
    ASSERT_EQ(heel->n_sizes, 5);
    // Assigned before the range changes, so the part is already tied to the table that will fail
    // to follow.
    part->local_grading = heel;

    // The main table can grow down to size 30, where its length is 250 - 8 x 6.66 = 196.72. At
    // size 36 the local length is still 40 - 2 x 6 = 28, which is why its old range stays usable.
    open_sizes(30, 38, 40, 1);
    on_grading_sizes_dialog_apply_button_clicked(nullptr, nullptr);
    EXPECT_EQ(user.last_message(),
              "Error building local grading table 'heel' for the new sizes: it keeps its old sizes !");
    EXPECT_EQ(heel->min, 36);
    EXPECT_EQ(current_model->grading_table->min, 30);

    on_all_parts_grading_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Grading from 30 to 40 not complete !\n"
                                   "Part 'vamp' was graded from 36 to 40 only (local grading table 'heel').");
    EXPECT_EQ(user.message_infos.back(), 0);
    // Five sizes, 36 to 40, although the main table now has eleven: the part is graded as far as
    // its local table reaches.
    EXPECT_EQ(part->part->scaled.count, 5);
}

// The whole way of a user: a one-size model, a size range set in the
// grading sizes dialog, every part graded, the model saved; an independent
// read of the saved file finds every size of every part, each outline's
// area scaled by the table's length and width ratios.
TEST_F(GradingDialogs, GradeAllAndSaveReadsBackEverySize)
{
    part->base_spart->lines.append(frametest::square(0, 0, 100));
    part->base_spart->markLargestOutline();
    part->grading_dir[0] = point3d(0, 50, 0);
    part->grading_dir[1] = point3d(100, 50, 0);
    VCAMPart *second = VCAMPart::newPart();
    second->base_spart->lines.append(frametest::square(300, 0, 100));
    second->base_spart->markLargestOutline();
    second->grading_dir[0] = point3d(300, 50, 0);
    second->grading_dir[1] = point3d(400, 50, 0);
    current_model->addPart(second);

    open_sizes(36, 38, 40, 1);
    on_grading_sizes_dialog_ok_button_clicked(nullptr, nullptr);
    on_all_parts_grading_activate(nullptr, nullptr);
    EXPECT_EQ(user.last_message(), "Grading successful from 36 to 40.");
    std::string dir = frametest::fresh_folder("grading_save");
    std::string path = dir + "/graded.vmd";
    ASSERT_TRUE(write_model_file(path));

    gzFile gz = gzopen(path.c_str(), "rb");
    ASSERT_TRUE(gz);
    std::string text;
    char buf[4096];
    int n;
    while ((n = gzread(gz, buf, sizeof buf)) > 0)
        text.append(buf, n);
    gzclose(gz);
    xmlDoc *doc = xmlReadMemory(text.data(), (int)text.size(), "graded", nullptr, XML_PARSE_NONET);
    ASSERT_TRUE(doc);
    // Counts how often each size occurs, so a size missing from one part shows as 1 instead of 2.
    std::map<double, int> sizes;
    std::vector<double> areas;
    for (xmlNode *o = xmlDocGetRootElement(doc)->children; o; o = o->next) {
        if (o->type != XML_ELEMENT_NODE)
            continue;
        xmlChar *cls = xmlGetProp(o, BAD_CAST "class");
        std::string c = cls ? (const char *)cls : "";
        xmlFree(cls);
        for (xmlNode *a = o->children; a; a = a->next) {
            if (a->type != XML_ELEMENT_NODE)
                continue;
            xmlChar *name = xmlGetProp(a, BAD_CAST "name");
            xmlChar *content = xmlNodeGetContent(a);
            std::string nm = name ? (const char *)name : "";
            double v = content ? atof((const char *)content) : 0;
            xmlFree(name);
            xmlFree(content);
            // Each object carries its class and each child its attribute name; both are compared,
            // since other classes may use the same attribute names.
            if (c == "scaledpart" && nm == "size")
                sizes[v]++;
            // The sign of an area depends on the direction in which the outline runs, so only its
            // magnitude is kept.
            if (c == "polyline" && nm == "area")
                areas.push_back(std::fabs(v));
        }
    }
    xmlFreeDoc(doc);
    VCAMGrading *t = current_model->grading_table;
    std::map<double, int> expected_sizes;
    std::vector<double> expected_areas;
    for (int i = 0; i < t->n_sizes; ++i) {
        // The step is 1, so these keys are whole numbers, which a double holds exactly, and can be
        // matched against the parsed ones.
        expected_sizes[36 + i] = 2;
        // The square has an area of 100 x 100 = 10000. Length grows along the axis and the toe
        // line across it, so the area grows by both ratios: size 40 gives 10000 x 263.32 / 250 x
        // 95 / 90, about 11118.
        double a = 10000 * t->last_lengths[i] / t->last_lengths[t->base_index] * t->toe_line_lengths[i] /
                   t->toe_line_lengths[t->base_index];
        // Added twice, once for each part, as both squares are the same size.
        expected_areas.push_back(a);
        expected_areas.push_back(a);
    }
    EXPECT_EQ(sizes, expected_sizes);
    // Asserted because the loop below indexes both lists with one counter.
    ASSERT_EQ(areas.size(), expected_areas.size());
    // Sorting both lists pairs each area with its expected value whatever order the objects were
    // saved in.
    std::sort(areas.begin(), areas.end());
    std::sort(expected_areas.begin(), expected_areas.end());
    // The tolerance is a thousandth of the expected area, about 10 for the base size, far less
    // than the gap between neighbouring sizes.
    for (size_t i = 0; i < areas.size(); ++i)
        EXPECT_NEAR(areas[i], expected_areas[i], 1e-3 * expected_areas[i]) << i;
}

}  // namespace
