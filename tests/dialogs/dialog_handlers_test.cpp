// The part, model and visibility dialogs on a real main window (needs a
// display; `make test` runs it under Xvfb): filling, Apply with its one undo
// step, the refusal of an unknown local table, Cancel, stepping, the empty
// model, the material rows of the model dialog, and the visibility mask.
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "callbacks.h"
#include "frame.h"
#include "frame_support.h"
#include "frame_window.h"
#include "gtk_display.h"
#include "interface.h"
#include "line_visibility.h"
#include "model_properties.h"
#include "part_properties.h"
#include "shell_globals.h"
#include "size_table.h"
#include "support.h"
#include "toolbars.h"

using namespace frametest;

namespace {

// Closes every message window that comes up and records its text.
struct message_reader {
    std::vector<std::string> messages;
    guint source = 0;

    static gboolean tick(gpointer data)
    {
        auto *self = static_cast<message_reader *>(data);
        GList *windows = gtk_window_list_toplevels();
        for (GList *w = windows; w; w = w->next) {
            GtkWidget *window = GTK_WIDGET(w->data);
            if (!gtk_widget_get_visible(window) || window == main_window || GTK_IS_DIALOG(window))
                continue;
            GtkWidget *label = g_object_get_data(G_OBJECT(window), "info_label") ? lookup_widget(window, "info_label")
                                                                                 : nullptr;
            if (label) {
                self->messages.push_back(gtk_label_get_text(GTK_LABEL(label)));
                gtk_widget_hide(window);
            }
        }
        g_list_free(windows);
        return TRUE;
    }

    message_reader() { source = g_timeout_add(20, tick, this); }
    ~message_reader() { g_source_remove(source); }
};

VPolyline *closed_square(double x, double y, double side, int layer = 0, int tool = 0)
{
    point3d p[4] = {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
    auto *l = new VPolyline(layer, 4, p);
    l->flags = (l->flags & ~LINE_TOOL_MASK) | LINE_CLOSED | tool;
    return l;
}

void set_text(char *&field, const char *text)
{
    free(field);
    field = text ? strdup(text) : nullptr;
}

std::string entry_text(GtkWidget *entry)
{
    return gtk_entry_get_text(GTK_ENTRY(entry));
}

std::string view_text(GtkWidget *view)
{
    GtkTextBuffer *buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    GtkTextIter a, b;
    gtk_text_buffer_get_bounds(buffer, &a, &b);
    gchar *text = gtk_text_buffer_get_text(buffer, &a, &b, TRUE);
    std::string out = text;
    g_free(text);
    return out;
}

bool active(GtkWidget *toggle)
{
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(toggle));
}

const char *last_undo_label()
{
    return undo_list.cursor ? static_cast<VUndoSnapshot *>(undo_list.cursor->data)->label : nullptr;
}

// The text of the first label in a part button.
std::string part_button_label(VCAMPart *part)
{
    GtkWidget *button = find_part_button(part);
    if (!button)
        return "<no button>";
    GtkWidget *child = gtk_bin_get_child(GTK_BIN(button));
    if (GTK_IS_LABEL(child))
        return gtk_label_get_text(GTK_LABEL(child));
    std::string text = "<no label>";
    GList *children = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList *c = children; c; c = c->next)
        if (GTK_IS_LABEL(c->data)) {
            text = gtk_label_get_text(GTK_LABEL(c->data));
            break;
        }
    g_list_free(children);
    return text;
}

class DialogFixture : public shell_fixture {
protected:
    message_reader reader;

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
        shell_fixture::SetUp();
        prefs->enable_prop_editor = true;
        part->part->mult = 1;
        part->part->parity = false;
        clear_part_buttons();
        add_part_button(part);
        select_part(nullptr);
        select_part(part);
    }

    void TearDown() override
    {
        if (!main_window)
            return;
        for (GtkWidget *dialog : {part_dialog, model_dialog, vis_dialog})
            if (dialog)
                gtk_widget_hide(dialog);
        clear_part_buttons();
        shell_fixture::TearDown();
    }

    // A new part of the model with its button, named, in a material.
    VCAMPart *new_part(const char *name, const char *material, double side, double mult, bool parity)
    {
        VCAMPart *p = VCAMPart::newPart();
        set_text(p->part->name, name);
        set_text(p->part->type, material);
        p->part->mult = mult;
        p->part->parity = parity;
        p->base_spart->lines.append(closed_square(0, 0, side));
        current_model->addPart(p);
        add_part_button(p);
        return p;
    }

    GtkWidget *pd(const char *name) { return lookup_widget(part_dialog, name); }
    void click(GtkWidget *dialog, const char *button) { gtk_button_clicked(GTK_BUTTON(lookup_widget(dialog, button))); }
    void open_part_dialog()
    {
        on_part_properites_activate(nullptr, nullptr);
        ASSERT_NE(part_dialog, nullptr);
        ASSERT_TRUE(gtk_widget_get_visible(part_dialog));
    }
};

// ---------------------------------------------------------------- part dialog

TEST_F(DialogFixture, PartDialogShowsThePart)
{
    VPart *p = part->part;
    set_text(p->name, "Vamp");
    set_text(p->type, "Leather");
    p->mult = 2;
    p->parity = true;
    p->sp_layer = 35;
    p->nest_aux = 7;
    p->nest_group = 2;
    p->nesting_margin = 1.5;
    p->rot_tolerance = 15;
    p->pattern_align = true;
    p->sort_lines = false;
    set_text(p->custom, "c1");
    p->rotation[0] = point3d(0, 20, 0);
    p->rotation[1] = point3d(0, 0, 0);
    part->grading_dir[0] = point3d(0, 0, 0);
    part->grading_dir[1] = point3d(20, 0, 0);
    set_text(part->notes, "note 1\nnote 2");
    add(closed_square(0, 0, 100));  // 1 dm2
    part->cached_consumption = 0;

    open_part_dialog();
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(part_dialog)), GTK_WINDOW(main_window));
    EXPECT_EQ(entry_text(pd("name_entry")), "Vamp");
    EXPECT_EQ(entry_text(pd("material_entry")), "Leather");
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("quantity_spinbutton"))), 2);
    EXPECT_TRUE(active(pd("parity_checkbutton")));
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("special_qual_spinbutton"))), 3);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("nesting_aux_spinbutton"))), 7);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("nesting_margin_spinbutton"))), 1.5);
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("tolerance_spinbutton"))), 15);
    EXPECT_TRUE(active(pd("group_mirror_radiobutton")));
    EXPECT_TRUE(active(pd("pattern_align_checkbutton")));
    EXPECT_FALSE(active(pd("sort_lines_checkbutton")));
    EXPECT_FALSE(active(pd("special_grading_checkbutton")));
    EXPECT_EQ(entry_text(pd("custom1_entry")), "c1");
    EXPECT_EQ(entry_text(pd("custom2_entry")), "");
    EXPECT_EQ(entry_text(pd("grading_dir_entry")), "  0.0 deg --> (1.00,0.00) ");
    EXPECT_EQ(entry_text(pd("direction1_entry")), " 90.0 deg --> (0.00,20.00) ");
    EXPECT_EQ(entry_text(pd("direction2_entry")), "free");
    // Multiplicity 2 with parity: 4 pieces in both area texts.
    EXPECT_EQ(entry_text(pd("area_entry")), "  1.0000dm2 x 4 =   4.0000dm2");
    EXPECT_NE(entry_text(pd("consumption_entry")).find(" x 4 = "), std::string::npos);
    EXPECT_GT(part->cached_consumption, 0);
    EXPECT_DOUBLE_EQ(part->cached_consumption, part->base_spart->consumption());
    EXPECT_EQ(view_text(pd("notes_text")), "note 1\nnote 2");

    // The material list holds the preferences' types.
    GtkWidget *list = GTK_COMBO(lookup_widget(part_dialog, "material_combo"))->list;
    GList *items = gtk_container_get_children(GTK_CONTAINER(list));
    EXPECT_EQ(int(g_list_length(items)), prefs->material_type_list.count);
    g_list_free(items);

    // The Properties page follows the preference.
    GtkWidget *notebook = pd("notebook");
    EXPECT_TRUE(gtk_widget_get_visible(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 2)));
    prefs->enable_prop_editor = false;
    on_part_properites_activate(nullptr, nullptr);
    EXPECT_FALSE(gtk_widget_get_visible(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 2)));
}

TEST_F(DialogFixture, PartWithoutPatternShowsTheFallbacks)
{
    VPart *pattern = part->part;
    current_model->model->parts.remove(pattern);
    part->part = nullptr;
    open_part_dialog();
    EXPECT_EQ(entry_text(pd("name_entry")), "noname");
    EXPECT_EQ(entry_text(pd("material_entry")), "*");
    EXPECT_DOUBLE_EQ(gtk_spin_button_get_value(GTK_SPIN_BUTTON(pd("quantity_spinbutton"))), 0);
    EXPECT_TRUE(active(pd("sort_lines_checkbutton")));
    EXPECT_TRUE(active(pd("no_group_radiobutton")));
    EXPECT_EQ(entry_text(pd("direction1_entry")), "free");
    EXPECT_NE(entry_text(pd("area_entry")).find(" x 0 = "), std::string::npos);

    // Apply writes the notes only, and still records its step.
    int steps = undo_list.count;
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(pd("notes_text"))), "only notes", -1);
    click(part_dialog, "apply_button");
    EXPECT_STREQ(part->notes, "only notes");
    EXPECT_EQ(undo_list.count, steps + 1);
    part->part = pattern;
    current_model->model->parts.append(pattern);
}

TEST_F(DialogFixture, ApplyIsOneUndoStepAndOkHides)
{
    set_text(part->part->name, "Vamp");
    open_part_dialog();
    int steps = undo_list.count;
    ASSERT_FALSE(current_model->modified);

    gtk_entry_set_text(GTK_ENTRY(pd("name_entry")), "Quarter");
    gtk_entry_set_text(GTK_ENTRY(pd("material_entry")), "Suede");
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(pd("quantity_spinbutton")), 3);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(pd("special_qual_spinbutton")), 2);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pd("parity_checkbutton")), TRUE);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pd("group_self_radiobutton")), TRUE);
    gtk_entry_set_text(GTK_ENTRY(pd("custom2_entry")), "second");
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(pd("notes_text"))), "new notes", -1);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(pd("properties_text"))), "gold\nstitch", -1);
    click(part_dialog, "apply_button");

    EXPECT_EQ(undo_list.count, steps + 1);
    EXPECT_STREQ(last_undo_label(), "Part properties");
    EXPECT_TRUE(current_model->modified);
    EXPECT_TRUE(gtk_widget_get_visible(part_dialog));
    VPart *p = part->part;
    EXPECT_STREQ(p->name, "Quarter");
    EXPECT_STREQ(p->type, "Suede");
    EXPECT_DOUBLE_EQ(p->mult, 3);
    EXPECT_TRUE(p->parity);
    EXPECT_EQ(p->sp_layer, 34);
    EXPECT_EQ(p->nest_group, 1);
    EXPECT_STREQ(p->custom2, "second");
    EXPECT_STREQ(part->notes, "new notes");
    EXPECT_STREQ(part->properties, "gold\nstitch");
    EXPECT_EQ(part_button_label(part), "Quarter");
    // The read-only texts keep the values of the last fill.
    EXPECT_NE(entry_text(pd("area_entry")).find(" x 1 = "), std::string::npos);

    // Without the property editor the properties text is kept.
    prefs->enable_prop_editor = false;
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(pd("properties_text"))), "lost", -1);
    click(part_dialog, "ok_button");
    EXPECT_STREQ(part->properties, "gold\nstitch");
    EXPECT_EQ(undo_list.count, steps + 2);
    EXPECT_FALSE(gtk_widget_get_visible(part_dialog));
    EXPECT_TRUE(reader.messages.empty());
}

TEST_F(DialogFixture, UnknownLocalTableRefusesTheApply)
{
    ASSERT_TRUE(create_local_grading("Narrow"));
    VCAMGrading *narrow = current_model->findLocalGrading("Narrow");
    ASSERT_TRUE(narrow->generateSizes());
    ASSERT_GT(narrow->n_sizes, 0);
    ASSERT_TRUE(create_local_grading("Empty"));
    part->local_grading = narrow;
    set_text(part->part->name, "Vamp");
    current_model->modified = false;
    int steps = undo_list.count;

    open_part_dialog();
    EXPECT_TRUE(active(pd("special_grading_checkbutton")));
    EXPECT_EQ(entry_text(pd("tables_entry")), "Narrow");

    // A slip of the name: refused, nothing written.
    gtk_entry_set_text(GTK_ENTRY(pd("name_entry")), "Changed");
    gtk_entry_set_text(GTK_ENTRY(pd("tables_entry")), "Narow");
    click(part_dialog, "apply_button");
    ASSERT_EQ(reader.messages.size(), 1u);
    EXPECT_EQ(reader.messages[0], "No local grading table of that name !");
    EXPECT_EQ(part->local_grading, narrow);
    EXPECT_STREQ(part->part->name, "Vamp");
    EXPECT_EQ(undo_list.count, steps);
    EXPECT_FALSE(current_model->modified);
    // OK after the refusal refuses again and keeps the dialog with what was
    // typed.
    click(part_dialog, "ok_button");
    ASSERT_EQ(reader.messages.size(), 2u);
    EXPECT_EQ(reader.messages[1], "No local grading table of that name !");
    EXPECT_TRUE(gtk_widget_get_visible(part_dialog));
    EXPECT_EQ(entry_text(pd("name_entry")), "Changed");
    EXPECT_EQ(entry_text(pd("tables_entry")), "Narow");
    EXPECT_STREQ(part->part->name, "Vamp");
    EXPECT_EQ(undo_list.count, steps);
    reader.messages.pop_back();

    // A table without sizes: the warning, then the rest of Apply.
    gtk_entry_set_text(GTK_ENTRY(pd("tables_entry")), "Empty");
    click(part_dialog, "apply_button");
    ASSERT_EQ(reader.messages.size(), 2u);
    EXPECT_EQ(reader.messages[1], "Warning: Disabling non-initialized grading table !");
    EXPECT_EQ(part->local_grading, nullptr);
    EXPECT_STREQ(part->part->name, "Changed");
    EXPECT_EQ(undo_list.count, steps + 1);

    // The right name sets the table; an unchecked box removes it.
    gtk_entry_set_text(GTK_ENTRY(pd("tables_entry")), "Narrow");
    click(part_dialog, "apply_button");
    EXPECT_EQ(part->local_grading, narrow);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pd("special_grading_checkbutton")), FALSE);
    click(part_dialog, "apply_button");
    EXPECT_EQ(part->local_grading, nullptr);
    EXPECT_EQ(reader.messages.size(), 2u);
}

TEST_F(DialogFixture, CancelChangesNothing)
{
    set_text(part->part->name, "Vamp");
    open_part_dialog();
    int steps = undo_list.count;
    gtk_entry_set_text(GTK_ENTRY(pd("name_entry")), "Typed");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(pd("parity_checkbutton")), TRUE);
    click(part_dialog, "cancel_button");
    EXPECT_FALSE(gtk_widget_get_visible(part_dialog));
    EXPECT_STREQ(part->part->name, "Vamp");
    EXPECT_FALSE(part->part->parity);
    EXPECT_EQ(undo_list.count, steps);
    EXPECT_FALSE(current_model->modified);
    // The next opening shows the part again, not what was typed.
    open_part_dialog();
    EXPECT_EQ(entry_text(pd("name_entry")), "Vamp");
    EXPECT_FALSE(active(pd("parity_checkbutton")));
}

TEST_F(DialogFixture, SteppingWithOnePartRefillsTheDialog)
{
    set_text(part->part->name, "Vamp");
    open_part_dialog();
    for (const char *button : {"next_button", "prev_button"}) {
        gtk_entry_set_text(GTK_ENTRY(pd("name_entry")), "Typed");
        click(part_dialog, button);
        EXPECT_EQ(current_part, part) << button;
        EXPECT_EQ(entry_text(pd("name_entry")), "Vamp") << button;
    }
    EXPECT_STREQ(part->part->name, "Vamp");
    EXPECT_FALSE(current_model->modified);
}

TEST_F(DialogFixture, SteppingWrapsAroundThroughTheParts)
{
    set_text(part->part->name, "A");
    VCAMPart *b = new_part("B", "Leather", 10, 1, false);
    VCAMPart *c = new_part("C", "Leather", 10, 1, false);
    open_part_dialog();
    struct row {
        const char *button;
        VCAMPart *to;
        const char *name;
    };
    const row rows[] = {{"prev_button", c, "C"}, {"prev_button", b, "B"}, {"next_button", c, "C"},
                        {"next_button", part, "A"}, {"next_button", b, "B"}};
    for (const row &r : rows) {
        click(part_dialog, r.button);
        EXPECT_EQ(current_part, r.to) << r.button << " to " << r.name;
        EXPECT_EQ(entry_text(pd("name_entry")), r.name);
    }
}

TEST_F(DialogFixture, EmptyModelOpensNoDialog)
{
    open_part_dialog();
    click(part_dialog, "cancel_button");

    select_part(nullptr);
    on_part_properites_activate(nullptr, nullptr);
    ASSERT_EQ(reader.messages.size(), 1u);
    EXPECT_EQ(reader.messages[0], "No part selected !");
    EXPECT_FALSE(gtk_widget_get_visible(part_dialog));
    click(part_dialog, "apply_button");  // nothing to write

    // Stepping in a model without parts selects nothing.
    VCAMModel *full = current_model;
    current_model = new VCAMModel;
    click(part_dialog, "next_button");
    EXPECT_EQ(current_part, nullptr);
    delete current_model;
    current_model = full;
    select_part(part);
}

// ---------------------------------------------------------------- model dialog

TEST_F(DialogFixture, ModelDialogListsMaterialsAndOkStoresTheTexts)
{
    VModel *model = current_model->model;
    set_text(model->reference, "M-7");
    model->base_gradingsystem = 2;
    set_text(current_model->client, "ACME");
    set_text(current_model->notes, "first\nsecond");
    set_text(part->part->type, "Suede");
    add(closed_square(0, 0, 100));                  // 1 dm2, 1 piece
    new_part("B", "Leather", 100, 1, true);         // 1 dm2, 2 pieces
    new_part("C", "Leather", 50, 1, false);         // 0.25 dm2
    current_model->modified = false;

    on_model_properties_activate(nullptr, nullptr);
    ASSERT_NE(model_dialog, nullptr);
    ASSERT_TRUE(gtk_widget_get_visible(model_dialog));
    auto md = [](const char *name) { return lookup_widget(model_dialog, name); };
    EXPECT_EQ(entry_text(md("reference_entry")), "M-7");
    EXPECT_EQ(entry_text(md("client_entry")), "ACME");
    EXPECT_EQ(entry_text(md("order_entry")), "");
    EXPECT_EQ(entry_text(md("grading_system_entry")), "USA");
    EXPECT_EQ(view_text(md("notes_text")), "first\nsecond");

    GtkCList *list = GTK_CLIST(md("areas_clist"));
    ASSERT_EQ(list->rows, 2);
    const char *expected[2][2] = {{"Leather", "      2.2500"}, {"Suede", "      1.0000"}};
    for (int row = 0; row < 2; ++row) {
        gchar *text = nullptr;
        gtk_clist_get_text(list, row, 0, &text);
        EXPECT_STREQ(text, expected[row][0]);
        gtk_clist_get_text(list, row, 1, &text);
        EXPECT_STREQ(text, expected[row][1]);
        gtk_clist_get_text(list, row, 2, &text);
        std::string consumption = text;
        EXPECT_EQ(consumption.size(), 16u) << consumption;
        EXPECT_EQ(consumption.substr(12), " dm2");
    }

    // Cancel keeps the model as it was; the next opening refills.
    gtk_entry_set_text(GTK_ENTRY(md("client_entry")), "Other");
    click(model_dialog, "cancel_button");
    EXPECT_FALSE(gtk_widget_get_visible(model_dialog));
    EXPECT_STREQ(current_model->client, "ACME");
    EXPECT_FALSE(current_model->modified);
    on_model_properties_activate(nullptr, nullptr);
    EXPECT_EQ(entry_text(md("client_entry")), "ACME");
    EXPECT_EQ(list->rows, 2);

    // OK without an edit still marks the model modified; an empty
    // reference is stored as the empty text.
    int steps = undo_list.count;
    click(model_dialog, "ok_button");
    EXPECT_TRUE(current_model->modified);
    EXPECT_FALSE(gtk_widget_get_visible(model_dialog));
    EXPECT_STREQ(model->reference, "M-7");
    on_model_properties_activate(nullptr, nullptr);
    gtk_entry_set_text(GTK_ENTRY(md("reference_entry")), "");
    gtk_entry_set_text(GTK_ENTRY(md("order_entry")), "PO-12");
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(md("notes_text"))), "changed", -1);
    click(model_dialog, "ok_button");
    ASSERT_NE(model->reference, nullptr);
    EXPECT_STREQ(model->reference, "");
    EXPECT_STREQ(current_model->order, "PO-12");
    EXPECT_STREQ(current_model->notes, "changed");
    EXPECT_EQ(undo_list.count, steps);

    // Without a model: the message and no dialog.
    VCAMModel *kept = current_model;
    current_model = nullptr;
    on_model_properties_activate(nullptr, nullptr);
    current_model = kept;
    ASSERT_EQ(reader.messages.size(), 1u);
    EXPECT_EQ(reader.messages[0], "You don't have any model loaded !");
    EXPECT_FALSE(gtk_widget_get_visible(model_dialog));
}

// ---------------------------------------------------------------- visibility

class VisibilityFixture : public DialogFixture {
protected:
    VPolyline *aux_q0_t0, *base_q0_t1, *base_q3_t2, *aux_q3_t5, *base_q6_t0, *base_q5_t7;

    void SetUp() override
    {
        DialogFixture::SetUp();
        if (!main_window)
            return;
        aux_q0_t0 = add_aux(closed_square(0, 0, 10, 0, 0));
        base_q0_t1 = add(closed_square(20, 0, 10, 0, 1));
        base_q3_t2 = add(closed_square(40, 0, 10, 3, 2));
        aux_q3_t5 = add_aux(closed_square(60, 0, 10, 3, 5));
        base_q6_t0 = add(closed_square(80, 0, 10, 6, 0));
        base_q5_t7 = add(closed_square(100, 0, 10, 5, 7));
    }

    void set_toggles(int mask)
    {
        for (int bit = 0; bit < 14; ++bit)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(lookup_widget(vis_dialog, visibility_toggle_names[bit])),
                                         (mask >> bit) & 1);
    }
    std::string flags()
    {
        std::string s;
        for (VPolyline *l : {aux_q0_t0, base_q0_t1, base_q3_t2, aux_q3_t5, base_q6_t0, base_q5_t7})
            s += l->visible ? '1' : '0';
        return s;
    }
};

TEST_F(VisibilityFixture, MaskFromTheTogglesSetsTheVisibleFlags)
{
    struct row {
        const char *what;
        int mask;
        // aux q0 t0, base q0 t1, base q3 t2, aux q3 t5, base q6 t0, base q5 t7
        const char *visible;
    };
    const row rows[] = {
        {"all set", 0x3FFF, "111111"},
        {"all cleared", 0, "000000"},
        {"qual_3 cleared", 0x3FFF & ~0x8, "110011"},
        {"qual_2 cleared", 0x3FFF & ~0x4, "111111"},
        {"qual_6 cleared", 0x3FFF & ~0x20, "111101"},
        {"tool_1 cleared", 0x3FFF & ~0x80, "101111"},
        {"tool_0 cleared", 0x3FFF & ~0x40, "011101"},
        {"part_lines cleared", 0x3FFF & ~0x2000, "100100"},
        {"aux_lines cleared", 0x3FFF & ~0x1000, "011011"},
        {"only the kind bits", 0x3000, "000001"},
        {"only part_lines", 0x2000, "000001"},
    };
    on_show_hide_lines_activate(nullptr, nullptr);
    ASSERT_NE(vis_dialog, nullptr);
    EXPECT_TRUE(gtk_widget_get_visible(vis_dialog));
    EXPECT_FALSE(gtk_window_get_modal(GTK_WINDOW(vis_dialog)));
    int steps = undo_list.count;
    for (const row &r : rows) {
        select(base_q0_t1);
        set_toggles(r.mask);
        click(vis_dialog, "apply_button");
        EXPECT_EQ(visibility_mask, r.mask) << r.what;
        EXPECT_EQ(flags(), r.visible) << r.what;
        EXPECT_EQ(current_part->selection.count, 0) << r.what;
        EXPECT_TRUE(gtk_widget_get_visible(vis_dialog)) << r.what;
    }
    // OK applies and hides; nothing of this is an undo step or a change.
    set_toggles(0x3FFF);
    click(vis_dialog, "ok_button");
    EXPECT_EQ(flags(), "111111");
    EXPECT_FALSE(gtk_widget_get_visible(vis_dialog));
    EXPECT_EQ(undo_list.count, steps);
    EXPECT_FALSE(current_model->modified);
}

TEST_F(VisibilityFixture, ShowAllHideSelectionAndReopening)
{
    select(base_q0_t1);
    select(aux_q3_t5);
    on_hide_selection_activate(nullptr, nullptr);
    EXPECT_EQ(flags(), "101011");
    EXPECT_EQ(current_part->selection.count, 0);
    EXPECT_EQ(visibility_mask, 0x3FFF);
    on_show_all_activate(nullptr, nullptr);
    EXPECT_EQ(flags(), "111111");

    // Unapplied toggles are forgotten: the next opening shows the mask.
    on_show_hide_lines_activate(nullptr, nullptr);
    set_toggles(0x3FFF & ~0x1);
    click(vis_dialog, "apply_button");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(lookup_widget(vis_dialog, "qual_1")), FALSE);
    click(vis_dialog, "cancel_button");
    EXPECT_FALSE(gtk_widget_get_visible(vis_dialog));
    on_show_hide_lines_activate(nullptr, nullptr);
    EXPECT_FALSE(active(lookup_widget(vis_dialog, "qual_0")));
    EXPECT_TRUE(active(lookup_widget(vis_dialog, "qual_1")));
    EXPECT_EQ(flags(), "001111");

    // Show All sets the mask but leaves the open dialog's toggles.
    on_show_all_activate(nullptr, nullptr);
    EXPECT_EQ(visibility_mask, 0x3FFF);
    EXPECT_EQ(flags(), "111111");
    EXPECT_FALSE(active(lookup_widget(vis_dialog, "qual_0")));

    // Selecting a part starts again with every class shown.
    set_toggles(0);
    click(vis_dialog, "apply_button");
    select_part(part);
    EXPECT_EQ(visibility_mask, 0x3FFF);
    EXPECT_EQ(flags(), "111111");
    EXPECT_FALSE(current_model->modified);
}

}  // namespace
