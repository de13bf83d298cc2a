// The DXF import under Xvfb: the dialog's widgets, Cancel / Escape / close
// box, the generic modes on real drawings converted by plexon, an import
// that runs out of memory, and the foreign modes with a stand-in importer
// program; and the plain functions (mode list, importer argv, model name).
#include <gdk/gdkkeysyms.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "callbacks.h"
#include "cam_model.h"
#include "cam_part.h"
#include "../importers/dxf_test_support.h"
#include "../support/log_capture.h"
#include "command_test_support.h"
#include "dxf_chain_store.h"
#include "dxf_filter.h"
#include "dxf_import.h"
#include "edit_commands.h"
#include "import_dialog.h"
#include "model_files.h"
#include "part.h"
#include "polyline.h"
#include "read_errors.h"
#include "storable_io.h"
#include "support.h"
#include "ui_test_support.h"
#include "undo.h"

using namespace cmdtest;

namespace {

// Directory of the sample drawings installed with OpenSCAD. The tests that open
// multiple-layers.dxf read it from there, so that package has to be installed on the machine
// running them.
const std::string kOpenscad = "/usr/share/openscad/testdata/dxf/";

// Checks the functions that need neither GTK nor a document, so it uses TEST and not the fixture.
TEST(DxfImportFunctions, ModesProgramsNamesAndArgv)
{
    // The importer list is one string of name=program entries separated by colons. It is copied
    // out because the temporary VPrefs is gone at the end of this statement.
    const std::string defaults = VPrefs().dxf_importers;
    std::vector<std::string> modes = dxf_import_mode_names(defaults);
    EXPECT_EQ(modes, (std::vector<std::string>{"Generic DXF File", "AAMA-Adisa", "Crispin", "Lectra", "Lectra-win",
                                               "Shoemaster", "Teseo", "Elitron", "Comelz", "Sipeco-2D",
                                               "MicroDynamics"}));
    // An empty program name stands for the built-in import, so a caller can tell from it whether
    // there is a program to run.
    EXPECT_EQ(dxf_import_program(defaults, "Crispin"), "galdric");
    EXPECT_EQ(dxf_import_program(defaults, "Generic DXF File"), "");
    // Splits into "Plain=builtin", "x", "=" and "Teseo=lorvane". The entry without an equals sign
    // and the one without a name are dropped. The program "builtin" makes Plain the built-in mode,
    // so "Generic DXF File" is not added in front.
    const std::string with_builtin = "Plain=builtin:x:=:Teseo=lorvane";
    EXPECT_EQ(dxf_import_mode_names(with_builtin), (std::vector<std::string>{"Plain", "Teseo"}));
    EXPECT_EQ(dxf_import_program(with_builtin, "Plain"), "");
    EXPECT_EQ(dxf_import_mode_names("A=builtinX")[0], "Generic DXF File") << "only the exact program hides it";
    // The model name is what follows the last slash, extension and spaces included. A path that
    // ends in a slash would give an empty name, so it comes back whole.
    EXPECT_EQ(dxf_model_name("/a/b/shoe 1.dxf"), "shoe 1.dxf");
    EXPECT_EQ(dxf_model_name("plain.dxf"), "plain.dxf");
    EXPECT_EQ(dxf_model_name("/a/b/"), "/a/b/");
    EXPECT_EQ(dxf_importer_argv("/x/imp", "m \"q\"", "/t/a.001", "/t/a.001.vmd"),
              (std::vector<std::string>{"/x/imp", "m \"q\"", "/t/a.001", "-o", "/t/a.001.vmd"}));
}

// Drives the real dialog through its widgets. A test calls open(), sets the widgets through w()
// and set_mode(), clicks OK or Cancel, then looks at current_model. The base fixture supplies the
// document and the recorded user messages.
class DxfImport : public command_fixture {
protected:
    // Made with the fixture object and not in SetUp, so a drawing written once can still be opened
    // after the TearDown and SetUp calls that some tests make between their cases.
    dxf_test::Folder folder;
    std::string saved_cmd, saved_importers;
    // Set by open() and borrowed from the import code. It is null before the first open(), so w()
    // and set_mode() can be used only after that call.
    GtkWidget *dialog = nullptr;

    // GTK is started before the base fixture sets up. The preferences are touched only after the
    // base SetUp, because prefs may be null before it.
    void SetUp() override
    {
        uitest::start_gtk();
        command_fixture::SetUp();
        saved_cmd = prefs->plexon_cmd;
        saved_importers = prefs->dxf_importers;
        // Runs the converter from the staged build tree, so the tests do not depend on a plexon
        // found elsewhere.
        prefs->plexon_cmd = std::string(QUENDAL_STAGE_DIR) + "/bin/plexon";
        // Set afresh here for each test, since TearDown does not put it back. The label test
        // changes it to 3 in its second half.
        prefs->dxf_import_units = 1;
    }
    void TearDown() override
    {
        // A test that stopped halfway may leave an import open. It is cancelled first, while the
        // preferences and the document it belongs to are still there.
        if (dxf_import_filter())
            on_import_cancel_button_clicked(nullptr, nullptr);
        prefs->plexon_cmd = saved_cmd;
        prefs->dxf_importers = saved_importers;
        command_fixture::TearDown();
    }
    GtkWidget *w(const char *name) { return lookup_widget(dialog, name); }
    // Starts an import and remembers its dialog. The ASSERT leaves only this helper, not the test
    // that called it, and dialog then keeps its former value.
    void open(const std::string &path)
    {
        dxf_import_open(path.c_str());
        VDXFFilter *filter = dxf_import_filter();
        ASSERT_TRUE(filter) << user.last_message();
        dialog = dxf_import_dialog();
    }
    // The mode buttons are radio buttons, so switching one on switches the one that was active
    // off.
    void set_mode(const char *radio) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(radio)), TRUE); }
    // Names in the model's order. A part without a name gives an empty string, so the result has
    // as many entries as the model has parts.
    std::vector<std::string> part_names()
    {
        std::vector<std::string> out;
        col_node *n = current_model->cam_parts.first;
        for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next) {
            VCAMPart *p = static_cast<VCAMPart *>(n->data);
            out.push_back(p->part && p->part->name ? p->part->name : "");
        }
        return out;
    }
    // Returns the first part of that name, or null if there is none. With duplicate names, such as
    // the two TRI parts below, the later ones cannot be reached this way.
    VCAMPart *part_named(const std::string &name)
    {
        col_node *n = current_model->cam_parts.first;
        for (int i = 0; i < current_model->cam_parts.count; ++i, n = n->next) {
            VCAMPart *p = static_cast<VCAMPart *>(n->data);
            if (p->part && p->part->name && name == p->part->name)
                return p;
        }
        return nullptr;
    }
};

TEST_F(DxfImport, DialogWidgetsAndCancelPaths)
{
    GtkWidget *d = create_import_dialog();
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(d)));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(d)), "Import DXF File");
    for (const char *name : {"dxf_mode_combo", "dxf_mode_combo_entry", "import_block_combo", "import_block_entry",
                             "multiple_parts_radiobutton", "one_part_per_block_radiobutton",
                             "one_part_per_layer_radiobutton", "single_part_radiobutton", "layer_check",
                             "color_check", "ltype_check", "import_layer_list", "import_color_list",
                             "import_ltype_list", "text_check", "use_label_check", "import_2d_file",
                             "import_ok_button", "import_cancel_button"})
        EXPECT_TRUE(lookup_widget(d, name)) << name;
    // The user can only pick a mode from the list. Setting the text from the program still works,
    // and ForeignImport chooses its mode that way.
    EXPECT_FALSE(gtk_editable_get_editable(GTK_EDITABLE(lookup_widget(d, "dxf_mode_combo_entry"))));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(lookup_widget(d, "single_part_radiobutton"))));
    auto keys = uitest::accelerators_of(lookup_widget(d, "import_cancel_button"));
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].first, static_cast<guint>(GDK_Escape));
    gtk_widget_destroy(d);

    // Escape (the Cancel button's key), Cancel and the close box each drop
    // the filter and its temporary file; the dialog stays for the next time.
    for (int how = 0; how < 3; ++how) {
        open(kOpenscad + "multiple-layers.dxf");
        // The path is copied now, because the filter that holds it is gone once the import is
        // cancelled.
        std::string temp = dxf_import_filter()->temp_path;
        EXPECT_EQ(access(temp.c_str(), F_OK), 0);
        EXPECT_EQ(GTK_LIST(w("import_layer_list"))->children ? g_list_length(GTK_LIST(w("import_layer_list"))->children)
                                                              : 0u,
                  3u);
        // Goes through the window's accelerator groups, as a real key press does, so it also
        // proves that the key is attached to this window.
        if (how == 0)
            EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(dialog), GDK_Escape, GdkModifierType(0)));
        else if (how == 1)
            gtk_button_clicked(GTK_BUTTON(w("import_cancel_button")));
        else
            EXPECT_TRUE(uitest::send_delete_event(dialog));
        EXPECT_EQ(dxf_import_filter(), nullptr) << how;
        EXPECT_NE(access(temp.c_str(), F_OK), 0) << how;
        // The dialog is hidden and not destroyed, which is why the pointer may still be used here
        // and the next round can open it again.
        EXPECT_FALSE(GTK_WIDGET_VISIBLE(dialog));
        // The layer list must be emptied with the filter, or the next drawing would be shown with
        // the layers of this one.
        EXPECT_EQ(GTK_LIST(w("import_layer_list"))->children, nullptr);
    }
}

TEST_F(DxfImport, OnePartPerLayerSkipsLayerZero)
{
    open(kOpenscad + "multiple-layers.dxf");
    set_mode("one_part_per_layer_radiobutton");
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    EXPECT_EQ(dxf_import_filter(), nullptr);
    // The fixture's own part and one part for each of the two layers other than "0". The dialog
    // lists three layers for this drawing.
    ASSERT_EQ(current_model->cam_parts.count, 3) << user.last_message();
    VCAMPart *circle = part_named("noname");
    ASSERT_TRUE(circle);
    point3d min, max;
    circle->base_spart->bounds(min, max);
    EXPECT_NEAR(max.x - min.x, 2 * 70.7107, 0.05);
    EXPECT_NEAR(min.x, 0, 1e-6) << "moved to the origin";
    VCAMPart *hexagon = nullptr;
    for (const std::string &n : part_names())
        if (n.find("special") != std::string::npos)
            hexagon = part_named(n);
    ASSERT_TRUE(hexagon);
    hexagon->base_spart->bounds(min, max);
    // A regular hexagon of side 100: 200 across its corners and 100 times the square root of 3,
    // about 173.205, across its flats.
    EXPECT_NEAR(max.x - min.x, 200, 1e-3);
    EXPECT_NEAR(max.y - min.y, 173.205, 1e-3);
    EXPECT_EQ(current_part, hexagon == part_named(part_names().back()) ? hexagon : current_part);
}

// One part per layer follows the layer table, whatever the order of the
// entities: a part per layer in the table's order, the message for a layer
// no entity uses, a second part for a name the table gives twice; entities
// on "0" or on a layer outside the table make nothing.
TEST_F(DxfImport, OnePartPerLayerFollowsTheLayerTable)
{
    // The text alternates group codes and values. The layer table holds TRI, 0, UNUSED, SQ and TRI
    // again, an order that differs from that of the entities below.
    std::string groups = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|5|0|LAYER|2|TRI|70|0|62|7|6|CONTINUOUS|"
                         "0|LAYER|2|0|70|0|62|7|6|CONTINUOUS|0|LAYER|2|UNUSED|70|0|62|7|6|CONTINUOUS|"
                         "0|LAYER|2|SQ|70|0|62|7|6|CONTINUOUS|0|LAYER|2|TRI|70|0|62|7|6|CONTINUOUS|"
                         "0|ENDTAB|0|ENDSEC|0|SECTION|2|ENTITIES|";
    // The sides of a 10 by 10 square on SQ and of a triangle 6 wide and 4 high on TRI, shuffled
    // among each other. Each part must gather its own lines from the whole section and join them.
    const char *lines[] = {"SQ|10|0|20|0|11|10|21|0",       "TRI|10|50|20|0|11|56|21|0", "0|10|0|20|90|11|9|21|90",
                           "SQ|10|10|20|0|11|10|21|10",     "TRI|10|56|20|0|11|53|21|4", "STRAY|10|0|20|70|11|5|21|70",
                           "SQ|10|10|20|10|11|0|21|10",     "TRI|10|53|20|4|11|50|21|0", "SQ|10|0|20|10|11|0|21|0"};
    for (const char *line : lines)
        groups += std::string("0|LINE|8|") + line + "|";
    open(folder.write("layers.dxf", dxf_test::dxf(groups + "0|ENDSEC|0|EOF")));
    set_mode("one_part_per_layer_radiobutton");
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    // The fixture's part, which holds lines, stays first.
    EXPECT_EQ(part_names(), (std::vector<std::string>{"P0", "TRI", "SQ", "TRI"}));
    // Exactly one message is expected: the layer "0" and the layer STRAY, which the table does not
    // list, are passed over without a word.
    EXPECT_EQ(user.messages, (std::vector<std::string>{"DXF filter read 0 lines from layer 'UNUSED' !"}));
    std::vector<std::pair<double, double>> sizes;
    // Starts at the second part, since the first is the fixture's P0.
    col_node *n = current_model->cam_parts.first->next;
    for (int i = 1; i < current_model->cam_parts.count; ++i, n = n->next) {
        point3d min, max;
        static_cast<VCAMPart *>(n->data)->base_spart->bounds(min, max);
        // Rounded to thousandths so that the sizes can be compared exactly in spite of small
        // floating-point errors.
        sizes.emplace_back(std::round((max.x - min.x) * 1000) / 1000, std::round((max.y - min.y) * 1000) / 1000);
    }
    // TRI spans x from 50 to 56 and y from 0 to 4, hence 6 by 4. The second TRI part has the same
    // size, so the first one did not use up the layer's lines.
    EXPECT_EQ(sizes, (std::vector<std::pair<double, double>>{{6, 4}, {10, 10}, {6, 4}}));
}

TEST_F(DxfImport, PerBlockWithoutBlocksAndMultiplePartsWithLabels)
{
    // Two separate 4 by 4 squares, with LEFT at (2, 2) inside the first and RIGHT at (12, 2)
    // inside the second. The texts come in the opposite order to the squares, so matching by order
    // instead of by place would be possible to notice.
    std::string path = folder.write(
        "labels.dxf", dxf_test::dxf("0|SECTION|2|ENTITIES|"
                                    "0|LWPOLYLINE|8|0|90|4|70|1|10|0|20|0|10|4|20|0|10|4|20|4|10|0|20|4|"
                                    "0|LWPOLYLINE|8|0|90|4|70|1|10|10|20|0|10|14|20|0|10|14|20|4|10|10|20|4|"
                                    "0|TEXT|8|0|10|12|20|2|40|0.5|1|RIGHT|"
                                    "0|TEXT|8|0|10|2|20|2|40|0.5|1|LEFT|0|ENDSEC|0|EOF"));
    open(path);
    set_mode("one_part_per_block_radiobutton");
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    EXPECT_EQ(user.last_message(), "There are no blocks outside entities section!");
    // Without blocks there is nothing to make parts from, so the fixture's part is still the only
    // one.
    EXPECT_EQ(current_model->cam_parts.count, 1);

    // Inches: the labels are matched at the scaled places.
    prefs->dxf_import_units = 3;
    open(path);
    set_mode("multiple_parts_radiobutton");
    // With this box off, the texts must still be read to name the parts.
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w("text_check")), FALSE);
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    EXPECT_TRUE(part_named("LEFT")) << user.last_message();
    EXPECT_TRUE(part_named("RIGHT"));
}

// A polyline whose flags (group 70) hold a number past any integer is
// imported with the dialog's defaults as if the flags could not be read: as
// the same polyline with flags 0.  The polylines are drawn with an
// extrusion direction of -z, which flips x unless the flags make them 3D
// polylines or meshes (8, 16, 64; all set in 99999999999).
TEST_F(DxfImport, PolylineFlagsPastTheIntegerRange)
{
    // A four-sided shape without mirror symmetry, so flipping x gives other points even if the
    // result is moved back to the origin.
    const char *const corners[] = {"10|0|20|0|", "10|6|20|0|", "10|6|20|2|", "10|1|20|4|"};
    std::string lw_points, vertices;
    for (const char *xy : corners) {
        lw_points += xy;
        vertices += std::string("0|VERTEX|8|0|") + xy;
    }
    vertices += "0|SEQEND|";
    // The imported line's points.
    auto import = [&](bool lw, const std::string &flags) {
        // An LWPOLYLINE carries its points itself. A POLYLINE announces them with group 66 and is
        // followed by VERTEX entities up to SEQEND. Group 230 with -1 is the extrusion direction
        // in both.
        std::string entity = lw ? "0|LWPOLYLINE|8|0|90|4|70|" + flags + "|230|-1|" + lw_points
                                : "0|POLYLINE|8|0|66|1|70|" + flags + "|230|-1|" + vertices;
        open(folder.write("flags.dxf", dxf_test::dxf("0|SECTION|2|ENTITIES|" + entity + "0|ENDSEC|0|EOF")));
        gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
        EXPECT_EQ(dxf_import_filter(), nullptr);
        std::vector<std::pair<double, double>> points;
        // The points are taken from the current part, which an import leaves set to what it made.
        // A failure has to be reported here, because two empty results would compare equal in the
        // tests below.
        if (!current_part || !current_part->base_spart || current_part->base_spart->lines.count != 1) {
            ADD_FAILURE() << "one line expected: " << user.last_message();
            return points;
        }
        const VPolyline *line = static_cast<const VPolyline *>(current_part->base_spart->lines.first->data);
        for (int i = 0; i < line->npts; ++i)
            points.emplace_back(line->points[i].x, line->points[i].y);
        return points;
    };
    for (bool lw : {true, false}) {
        auto unflagged = import(lw, "0");
        // The control for the comparisons that follow: it shows that the flip really changes the
        // points. Only the old POLYLINE is tried, as the 3D flag belongs to it.
        if (!lw)
            EXPECT_NE(unflagged, import(lw, "8")) << "a 3D polyline is not flipped";
        // 99999999999 is one less than 10 to the 11th, which is divisible by 2048, so its low
        // eleven bits are all set. Cutting the number down to an integer would therefore turn on
        // the 3D and mesh flags and leave the shape unflipped.
        for (const char *flags : {"1e300", "-1e300", "99999999999"}) {
            SCOPED_TRACE(std::string(lw ? "LWPOLYLINE " : "POLYLINE ") + flags);
            EXPECT_EQ(import(lw, flags), unflagged);
        }
    }
}

// Each case prepares the model, imports the same square and counts the parts. Only an untouched
// start part that is alone in the model gives way; in the other cases the import adds one part to
// those already there.
TEST_F(DxfImport, ImportedPartsTakeThePlaceOfTheUntouchedStartPartOnly)
{
    // What the model holds before a single-part import of a square, and
    // whether its first part is still there afterwards.
    enum start {
        start_part,
        other_empty_part,
        start_part_renamed,
        start_part_renamed_and_saved,
        start_part_with_aux_line,
        start_part_with_outline,
        start_part_and_another,
        no_part
    };
    struct start_case {
        const char *what;
        start state;
        // All parts after the import, the imported one included: two parts before give 3, none
        // before gives 1.
        int parts_after;
        bool first_kept;
    } cases[] = {
        {"the untouched start part", start_part, 1, false},
        {"an empty part not made at start", other_empty_part, 2, true},
        {"the start part renamed Heel", start_part_renamed, 2, true},
        {"the start part renamed Heel and saved", start_part_renamed_and_saved, 2, true},
        {"the start part with only an aux line", start_part_with_aux_line, 2, true},
        {"the start part with an outline", start_part_with_outline, 2, true},
        {"the start part and another empty part", start_part_and_another, 3, true},
        {"no part", no_part, 1, false},
    };
    std::string path = folder.write(
        "square.dxf", dxf_test::dxf("0|SECTION|2|ENTITIES|"
                                    "0|LWPOLYLINE|8|0|90|4|70|1|10|0|20|0|10|40|20|0|10|40|20|40|10|0|20|40|"
                                    "0|ENDSEC|0|EOF"));
    for (const start_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Kept as an address to compare with. An import that replaces the part may delete it, so
        // it is read through only after it was found in the model again.
        VCAMPart *first = part;
        // The flag marks the part as made at program start. The later steps of a case must make
        // the part count as the user's although the flag was set here.
        part->placeholder = c.state != other_empty_part;
        if (c.state == start_part_renamed || c.state == start_part_renamed_and_saved) {
            // As the part dialog renames it.
            free(part->part->name);
            // The name is freed with free(), so the new one has to come from strdup().
            part->part->name = strdup("Heel");
            record_undo_step("Part properties");
        }
        if (c.state == start_part_renamed_and_saved) {
            current_file_name = folder.file("heel.vmd");
            on_save_activate(nullptr, nullptr);
            // Makes sure the save went through. This case is about a renamed part in a model
            // without unsaved changes, so the modified mark cannot be what protects it.
            ASSERT_FALSE(current_model->modified) << user.last_message();
        }
        if (c.state == start_part_with_aux_line)
            add_aux(frametest::line({{0, 0}, {5, 5}}));
        if (c.state == start_part_with_outline)
            add(frametest::square(0, 0, 10));
        if (c.state == start_part_and_another)
            current_model->addPart(VCAMPart::newPart());
        if (c.state == no_part) {
            delete_part_from_model(part);
            // The part is deleted, so there is nothing to compare with, and kept below becomes
            // false.
            first = nullptr;
        }
        // Only the renamed case keeps the mark its undo step left. For the others, a true value
        // after the import can come only from the import itself.
        if (c.state != start_part_renamed)
            current_model->modified = false;
        open(path);
        gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
        EXPECT_TRUE(user.messages.empty()) << user.last_message();
        ASSERT_EQ(current_model->cam_parts.count, c.parts_after);
        bool kept = first && current_model->cam_parts.first->data == first;
        EXPECT_EQ(kept, c.first_kept);
        // A kept part that was empty must stay empty: the square goes into a part of its own.
        if (kept && c.state != start_part_with_aux_line && c.state != start_part_with_outline)
            EXPECT_TRUE(part_has_no_lines(first));
        VCAMPart *imported = static_cast<VCAMPart *>(current_model->cam_parts.last()->data);
        EXPECT_EQ(current_part, imported);
        EXPECT_EQ(imported->base_spart->lines.count, 1);
        EXPECT_TRUE(current_model->modified);

        // The next case starts afresh.
        TearDown();
        // Pairs with the TearDown above, and leaves a set-up fixture for the TearDown that the
        // test framework calls at the end.
        SetUp();
    }

    // An import that reads nothing leaves the model as it was: one
    // untouched start part, the model unmodified.
    part->placeholder = true;
    current_model->modified = false;
    open(folder.write("nothing.dxf", dxf_test::dxf("0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF")));
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    // An empty drawing is reported, not passed over.
    EXPECT_EQ(user.last_message(), "DXF filter read 0 lines from block 'Entities Section' !");
    ASSERT_EQ(current_model->cam_parts.count, 1);
    VCAMPart *left = static_cast<VCAMPart *>(current_model->cam_parts.first->data);
    // It must still count as the untouched start part, so that the next import can take its place.
    EXPECT_TRUE(is_placeholder_part(left));
    EXPECT_EQ(current_part, left);
    EXPECT_FALSE(current_model->modified);
}

// The chain stores map this many more blocks, then a mapping is refused.
int mappings_left = 0;
// Hooked in before each mapping. With mappings_left at 2, the calls see 2 and 1 and pass, and the
// third sees 0 and throws. The count then goes on below zero, so later calls are refused too.
void refuse_mappings_when_used_up()
{
    if (mappings_left-- <= 0)
        throw std::bad_alloc();
}

// An import that runs out of memory, before or after it made parts, says so
// and leaves the model as it was: the parts it made go, the untouched start
// part comes back, a part of the user's stays as it was, nothing is marked
// modified; the next import works.
TEST_F(DxfImport, RunningOutOfMemoryLeavesTheModelAsItWas)
{
    // One drawing serves all modes: three layers, three blocks with a square each, and a square on
    // each layer in the entities section.
    std::string groups = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|3|";
    for (const char *layer : {"L1", "L2", "L3"})
        groups += std::string("0|LAYER|2|") + layer + "|70|0|62|7|6|CONTINUOUS|";
    groups += "0|ENDTAB|0|ENDSEC|0|SECTION|2|BLOCKS|";
    // Begins with a separator, because it is appended straight after a layer name.
    const std::string square = "|90|4|70|1|10|0|20|0|10|40|20|0|10|40|20|40|10|0|20|40|";
    for (const char *block : {"B1", "B2", "B3"})
        groups += std::string("0|BLOCK|2|") + block + "|10|0|20|0|30|0|0|LWPOLYLINE|8|0" + square + "0|ENDBLK|";
    groups += "0|ENDSEC|0|SECTION|2|ENTITIES|";
    for (const char *layer : {"L1", "L2", "L3"})
        groups += std::string("0|LWPOLYLINE|8|") + layer + square;
    std::string path = folder.write("three.dxf", dxf_test::dxf(groups + "0|ENDSEC|0|EOF"));

    // Takes the hook out even when an ASSERT leaves the test early; otherwise imports in later
    // tests would run out of memory too.
    struct refusal_guard {
        ~refusal_guard() { dxf_chain_store::before_mapping = nullptr; }
    } guard;
    struct memory_case {
        const char *mode;
        // With 0 the very first mapping is refused, before any part exists. With 2, parts already
        // made have to be taken out again.
        int mappings;  // before the one refused
        bool start_part;  // else a part of the user's, with lines
    } cases[] = {
        {"one_part_per_block_radiobutton", 2, true},  // two parts made, the third block refused
        {"one_part_per_block_radiobutton", 2, false},
        {"one_part_per_layer_radiobutton", 0, true},
        {"multiple_parts_radiobutton", 0, false},
        {"single_part_radiobutton", 0, true},
    };
    for (const memory_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << ", " << c.mappings << " mappings, "
                                        << (c.start_part ? "start part" : "a part with lines"));
        part->placeholder = c.start_part;
        if (!c.start_part)
            add(frametest::square(0, 0, 10));
        current_model->modified = false;
        int steps = undo_steps();
        open(path);
        set_mode(c.mode);
        mappings_left = c.mappings;
        // Set only after open() and the choice of mode, so the count applies to what the OK button
        // starts.
        dxf_chain_store::before_mapping = refuse_mappings_when_used_up;
        gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
        dxf_chain_store::before_mapping = nullptr;
        EXPECT_EQ(user.last_message(), "Not enough memory to import the drawing");
        EXPECT_EQ(dxf_import_filter(), nullptr);
        EXPECT_FALSE(gtk_widget_get_visible(dialog));
        ASSERT_EQ(current_model->cam_parts.count, 1);
        VCAMPart *left = static_cast<VCAMPart *>(current_model->cam_parts.first->data);
        // For the start part it is enough that an untouched start part is there and current. The
        // user's part must be the very same object, with its line and its undo steps.
        if (c.start_part) {
            EXPECT_TRUE(is_placeholder_part(left));
            EXPECT_EQ(current_part, left);
        } else {
            EXPECT_EQ(left, part);
            EXPECT_EQ(current_part, part);
            EXPECT_EQ(part->base_spart->lines.count, 1);
            EXPECT_EQ(undo_steps(), steps);
        }
        EXPECT_FALSE(current_model->modified);
        TearDown();
        SetUp();
    }

    // Nothing is left broken: the same import with memory enough.
    part->placeholder = true;
    current_model->modified = false;
    user.messages.clear();
    open(path);
    set_mode("one_part_per_block_radiobutton");
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    EXPECT_TRUE(user.messages.empty()) << user.last_message();
    // P0 is missing from the names because the untouched start part gave way to the three imported
    // ones.
    EXPECT_EQ(part_names(), (std::vector<std::string>{"B1", "B2", "B3"}));
}

// Tests the modes that run another program. A shell script takes the program's place: it notes the
// model name it was given and hands back a model file prepared in SetUp.
class ForeignImport : public DxfImport {
protected:
    // use_importer() writes both paths into the script, so a test that wants another model handed
    // back must change model_file before calling it.
    std::string model_file, seen_name;
    void SetUp() override
    {
        // A two-part model for the stand-in to hand back, written while no
        // other document object lives.
        if (!prefs)
            prefs = new VPrefs;
        VCAMModel *model = new VCAMModel;
        for (const char *name : {"A1", "A2"}) {
            VCAMPart *p = VCAMPart::newPart();
            free(p->part->name);
            p->part->name = strdup(name);
            // The first corner is repeated as the fifth point, which closes the square.
            point3d square[] = {{0, 0, 0}, {40, 0, 0}, {40, 40, 0}, {0, 40, 0}, {0, 0, 0}};
            auto *outline = new VPolyline(0, 5, square);
            outline->flags |= LINE_OUTLINE | 1;
            p->base_spart->lines.append(outline);
            model->addPart(p);
        }
        model_file = folder.file("two.vmd");
        storable::renumberAll();
        {
            // The inner scope ends the writer's life before the model is deleted and before a
            // script copies the file.
            storable_libxml_file out(model_file.c_str());
            ASSERT_EQ(out.write(storable_objects), 1);
        }
        // Deleted before the base SetUp makes the test's own document, so the two are not alive
        // together.
        delete model;
        DxfImport::SetUp();
        seen_name = folder.file("name.txt");
    }
    // The script copies the model to its fourth argument whatever the status. With a status other
    // than 0 a complete model therefore lies ready, and the import must still refuse it.
    void use_importer(int status)
    {
        // printf with %s adds no newline, so the noted name can be compared exactly.
        std::string script = folder.write("imp.sh", "#!/bin/sh\nprintf '%s' \"$1\" > '" + seen_name +
                                                        "'\ncp '" + model_file + "' \"$4\"\nexit " +
                                                        std::to_string(status) + "\n");
        // The script is started as a program in its own right, so it needs execute permission.
        chmod(script.c_str(), 0755);
        prefs->dxf_importers = "Stand=" + script + ":";
    }
    void import_as_stand(const std::string &dxf_name)
    {
        std::string path = folder.write(dxf_name, dxf_test::dxf("0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF"));
        open(path);
        gtk_entry_set_text(GTK_ENTRY(w("dxf_mode_combo_entry")), "Stand");
        gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    }
};

// Passed through a shell, this name would lose its quotes, run the command in $( ) and be cut at
// the semicolon. It arrives unchanged only as a single plain argument.
const char *const kOddName = "shoe \"x\" $(touch y); z.dxf";

TEST_F(ForeignImport, ReplacesAnEmptyModel)
{
    part->placeholder = true;  // the untouched part of a fresh program
    use_importer(0);
    import_as_stand(kOddName);
    EXPECT_EQ(part_names(), (std::vector<std::string>{"A1", "A2"})) << user.last_message();
    std::ifstream in(seen_name);
    std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seen, kOddName) << "the model name arrives as one argument";
    EXPECT_NE(access(folder.file("y").c_str(), F_OK), 0);
    EXPECT_TRUE(current_file_name.empty()) << "the temporary model file is gone: no file name to save to";
}

TEST_F(ForeignImport, MergesIntoTwoPartsAndEmptiesUndo)
{
    VCAMPart *second = VCAMPart::newPart();
    current_model->addPart(second);
    commit_undo_step("Test");
    // Without a step to lose, the check for an empty undo list below would prove nothing.
    ASSERT_GT(undo_list.count, 0);
    use_importer(0);
    import_as_stand("m.dxf");
    EXPECT_EQ(current_model->cam_parts.count, 4) << user.last_message();
    EXPECT_EQ(undo_list.count, 0);
    EXPECT_TRUE(current_file_name.empty());
}

TEST_F(ForeignImport, APartWithLinesIsMergedIntoEvenWhenNotCurrent)
{
    // The one part has lines (an aux line only, or the part is not the
    // current one): the imported parts join it, nothing is replaced.
    for (bool aux : {true, false}) {
        SCOPED_TRACE(aux);
        if (aux)
            add_aux(frametest::line({{0, 0}, {5, 5}}));
        else
            add(frametest::square(0, 0, 10));
        current_part = nullptr;
        // The answer must come from the parts in the model, since there is no current part to look
        // at.
        EXPECT_FALSE(dxf_import_replaces_model());
        use_importer(0);
        import_as_stand("m.dxf");
        ASSERT_EQ(current_model->cam_parts.count, 3) << user.last_message();
        EXPECT_EQ(current_model->cam_parts.first->data, part);
        TearDown();
        SetUp();
    }
}

TEST_F(ForeignImport, TheStartPartRenamedIsMergedInto)
{
    // Renamed "Heel" as the part dialog does, the start part is the user's:
    // the imported parts join it, its name unchanged.
    part->placeholder = true;
    free(part->part->name);
    part->part->name = strdup("Heel");
    record_undo_step("Part properties");
    EXPECT_FALSE(dxf_import_replaces_model());
    // Were the model replaced, its changes would be given up unsaved.
    user.question_answers = {QUESTION_NO};
    use_importer(0);
    import_as_stand("m.dxf");
    // The answer set above stays unused: parts are only added, so there is nothing to ask about.
    EXPECT_TRUE(user.questions.empty());
    EXPECT_EQ(part_names(), (std::vector<std::string>{"Heel", "A1", "A2"})) << user.last_message();
    EXPECT_EQ(current_model->cam_parts.first->data, part);
}

TEST_F(ForeignImport, AnImporterThatCannotRunIsExplainedInTheLog)
{
    // Neither the directory nor the program exists, so starting it fails with "No such file or
    // directory".
    prefs->dxf_importers = "Gone=" + folder.file("gone/importer") + ":";
    std::string path = folder.write("g.dxf", dxf_test::dxf("0|SECTION|2|ENTITIES|0|ENDSEC|0|EOF"));
    open(path);
    gtk_entry_set_text(GTK_ENTRY(w("dxf_mode_combo_entry")), "Gone");
    // Capturing starts after open(), so that stderr holds only what the OK button causes. It must
    // be this one line, while the log may hold others.
    LogCapture log;
    testing::internal::CaptureStderr();
    gtk_button_clicked(GTK_BUTTON(w("import_ok_button")));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(user.last_message(), "Cannot execute " + folder.file("gone/importer") + " filter !");
    std::string line = "Cannot execute filter " + folder.file("gone/importer") + ": No such file or directory\n";
    EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
    EXPECT_EQ(err, line);
}

TEST_F(ForeignImport, FailingImporterChangesNothing)
{
    use_importer(4);
    import_as_stand("m.dxf");
    // Takes the script's path back out of "Stand=path:". The prefix has 6 characters and the
    // closing colon is 1 more, hence the size less 7.
    std::string program = prefs->dxf_importers.substr(6, prefs->dxf_importers.size() - 7);
    EXPECT_EQ(user.last_message(), "DXF '" + program + "' filter returned error 4!");
    EXPECT_EQ(current_model->cam_parts.count, 1);
    EXPECT_EQ(dxf_import_filter(), nullptr);
}

// Memory running out while the importer's model is read, where a report of
// its parser is noted (the parser stopped there; std::bad_alloc from the
// seam): the user is told, the model is as it was and nothing read from
// the file is left alive.
TEST_F(ForeignImport, RunningOutOfMemoryWhileReadingItsModelChangesNothing)
{
    add(frametest::square(0, 0, 10));
    commit_undo_step("Test");
    current_model->modified = false;
    int steps = undo_steps();
    std::vector<std::string> names = part_names();
    // The importer's model cut short of its end, after its first objects.
    std::string text;
    // gzread returns plain files unchanged too, so this reads the model whether it was written
    // compressed or not.
    gzFile gz = gzopen(model_file.c_str(), "rb");
    ASSERT_NE(gz, nullptr);
    char buffer[4096];
    for (int n; (n = gzread(gz, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    gzclose(gz);
    // Drops the last object and puts an unfinished tag in its place. The parser reads the objects
    // before it and then has an error to report, which is the moment the hook below waits for.
    model_file = folder.write("cut.vmd", text.substr(0, text.rfind("<object")) + "<object id=\"9");
    use_importer(0);
    // Counted just before the import, so the fixture's own objects are included and a surplus
    // afterwards must come from the file.
    int live = storable_objects->count;
    storable_read_error_noting = [] { throw std::bad_alloc(); };
    import_as_stand("m.dxf");
    // Taken out at once, so that later reads can note their errors again.
    storable_read_error_noting = nullptr;
    EXPECT_EQ(user.last_message(), "Not enough memory to import the drawing");
    EXPECT_EQ(part_names(), names);
    EXPECT_FALSE(current_model->modified);
    EXPECT_EQ(undo_steps(), steps);
    EXPECT_EQ(dxf_import_filter(), nullptr);
    EXPECT_EQ(storable_objects->count, live) << "nothing of the file is left";
}

}  // namespace
