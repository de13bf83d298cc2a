// The Preferences dialog in the real shell, under Xvfb: every name the
// handlers look up, every key filled and applied through its widget, the
// unit cases, untouched inputs, Cancel and Escape, the model-server client,
// the grading-code symbol editor and the material types.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "callbacks.h"
#include "gtk_display.h"
#include "interface.h"
#include "model_server.h"
#include "prefs.h"
#include "prefs_dialog.h"
#include "prefs_dialog_logic.h"
#include "shell.h"
#include "shell_globals.h"
#include "statusbar.h"
#include "support.h"

namespace {

// Flattens what save writes into a map that can be kept and compared later. The texts are copied,
// so the map stays valid once the list is deleted and even after prefs itself is replaced.
std::map<std::string, std::string> saved_keys(VPrefs &p)
{
    std::map<std::string, std::string> keys;
    storable_attr_list *list = p.save();
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        auto *a = static_cast<storable_attr *>(node->data);
        keys[std::string(a->name) + "[" + std::to_string(a->index) + "][" + std::to_string(a->subindex) + "]"] =
            a->value;
    }
    delete list;
    return keys;
}

// The keys whose values differ, "key: before -> after".
std::vector<std::string> changed_keys(const std::map<std::string, std::string> &before,
                                      const std::map<std::string, std::string> &after)
{
    // Two passes are needed: the first finds keys that changed or vanished, the second keys that
    // exist only afterwards. An empty result means that the maps are equal, and a failed
    // comparison prints the differing keys by name.
    std::vector<std::string> changed;
    for (const auto &b : before) {
        auto a = after.find(b.first);
        if (a == after.end())
            changed.push_back(b.first + ": " + b.second + " -> (none)");
        else if (a->second != b.second)
            changed.push_back(b.first + ": " + b.second + " -> " + a->second);
    }
    for (const auto &a : after)
        if (!before.count(a.first))
            changed.push_back(a.first + ": (none) -> " + a.second);
    return changed;
}

// Apply keeps the material types sorted by name; a fresh object lists them
// in their own order.
void sort_materials(VPrefs &p)
{
    // Has to run before a snapshot that will be compared after Apply; otherwise the reordering
    // would be reported as changed keys although no material was edited.
    p.material_type_list.sort(compare_by_name);
}

void drain_events()
{
    // Handling one event can queue others, so the loop asks again until none is pending.
    while (gtk_events_pending())
        gtk_main_iteration();
}

// Drives the dialog through its widgets and handlers, while the state lives in globals such as
// prefs, main_window, preferences_dialog and material_types. SetUp replaces prefs for each test
// but does not reset the dialog, so a test must call open() to fill the inputs from its own prefs.
class PrefsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // FALSE keeps a value already set in the environment, so the tests can be pointed at
        // another tree from outside.
        g_setenv("QUENDAL_ROOT", QUENDAL_STAGE_DIR, FALSE);
        REQUIRE_GTK_DISPLAY();
        if (!pixmap_directories)
            add_pixmap_directory((std::string(QUENDAL_STAGE_DIR) + "/pixmaps").c_str());
        delete prefs;
        prefs = new VPrefs;
        if (!main_window)
            main_window = create_Korvel();
    }

    // Calls the menu handler directly. The inputs are filled during this call, so values put into
    // prefs afterwards are not shown until the dialog is filled again.
    void open() { on_preferences_activate(nullptr, nullptr); }
    // A wrong name, or a dialog not created yet, fails the test with that name but does not stop
    // it; the caller then gets null.
    GtkWidget *w(const char *name)
    {
        GtkWidget *found = preferences_dialog ? lookup_widget(preferences_dialog, name) : nullptr;
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Emits the signal at once: the handlers have finished when this returns, so a test can check
    // their effect on its next line.
    void click(const char *name) { gtk_button_clicked(GTK_BUTTON(w(name))); }
    // The value passes through the spin button's adjustment, which clamps it to the range, so a
    // number outside that range would not arrive as given.
    void set_spin(const char *name, double value) { gtk_spin_button_set_value(GTK_SPIN_BUTTON(w(name)), value); }
    double spin(const char *name) { return gtk_spin_button_get_value(GTK_SPIN_BUTTON(w(name))); }
    // Setting a different text also emits "changed", so the entry's handlers run as if the user
    // had typed it.
    void set_text(const char *name, const char *text) { gtk_entry_set_text(GTK_ENTRY(w(name)), text); }
    std::string text(const char *name) { return gtk_entry_get_text(GTK_ENTRY(w(name))); }
    bool active(const char *name) { return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w(name))); }
    // For a radio button this also turns off the others of its group. An active radio button
    // cannot be turned off by itself, which is why a pair is switched to false by activating the
    // partner.
    void set_active(const char *name) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(name)), TRUE); }
    std::string label(const char *name) { return gtk_label_get_text(GTK_LABEL(w(name))); }
    // GTK keeps no tooltip data for a widget without a tooltip. The empty string then makes a
    // search for the expected text fail in the normal way instead of reading through null.
    std::string tooltip(const char *name)
    {
        GtkTooltipsData *data = gtk_tooltips_data_get(w(name));
        return data && data->tip_text ? data->tip_text : "";
    }
};

// ---------------------------------------------------------------- the window

TEST_F(PrefsDialogTest, EveryNameTheHandlersUseExistsWithItsKind)
{
    open();
    ASSERT_TRUE(preferences_dialog);
    EXPECT_TRUE(gtk_widget_get_visible(preferences_dialog));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(preferences_dialog)), GTK_WINDOW(main_window));
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(preferences_dialog)), "Preferences");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(preferences_dialog)));

    struct page_case {
        const char *table, *tab, *text;
    };
    // Listed in page order: the index in this table is the expected position of the tab.
    const page_case pages[] = {
        {"table17", "label90", "_Paths"},           {"table18", "label91", "_Values"},
        {"table19", "label89", "_Look & Feel"},     {"table21", "label105", "Scanner C_alibration"},
        {"table20", "label104", "Printer _Calibration"}, {"table22", "label122", "Page _Size"},
        {"table27", "grading_codes_tab", "_Grading Codes"}, {"table50", "label309", "Materials"},
    };
    GtkNotebook *notebook = GTK_NOTEBOOK(w("notebook"));
    ASSERT_EQ(gtk_notebook_get_n_pages(notebook), 8);
    EXPECT_TRUE(gtk_notebook_get_scrollable(notebook));
    for (int i = 0; i < 8; ++i) {
        GtkWidget *page = gtk_notebook_get_nth_page(notebook, i);
        EXPECT_EQ(page, w(pages[i].table)) << i;
        EXPECT_EQ(gtk_notebook_get_tab_label(notebook, page), w(pages[i].tab)) << i;
        // gtk_label_get_label returns the text with the underscore that marks the mnemonic;
        // gtk_label_get_text would leave it out.
        EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(w(pages[i].tab))), pages[i].text);
    }

    struct typed_name {
        const char *name;
        // A function and not a GType value, because a GTK type is registered when its get_type
        // function is first called.
        GType (*type)();
    };
    const typed_name names[] = {
        {"server_entry", gtk_entry_get_type},
        {"digitizer_combo", gtk_combo_get_type},
        {"digitizer_combo_entry", gtk_entry_get_type},
        {"length_units_combo", gtk_combo_get_type},
        {"area_units_combo", gtk_combo_get_type},
        {"dxf_units_combo", gtk_combo_get_type},
        {"length_units_entry", gtk_entry_get_type},
        {"text_utf8_radiobutton", gtk_radio_button_get_type},
        {"export_all_radiobutton", gtk_radio_button_get_type},
        {"export_base_radiobutton", gtk_radio_button_get_type},
        {"entry_maxy_radiobutton", gtk_radio_button_get_type},
        {"tool5_comp_spinbutton", gtk_spin_button_get_type},
        {"cut_corner_angle", gtk_spin_button_get_type},
        {"code_symbol_combo", gtk_combo_get_type},
        {"code_symbol_entry", gtk_entry_get_type},
        {"code_drawingarea", gtk_drawing_area_get_type},
        {"frame32", gtk_frame_get_type},
        {"materials_clist", gtk_clist_get_type},
        {"mat_type_entry", gtk_entry_get_type},
        {"cons_corr_sb", gtk_spin_button_get_type},
        {"label412", gtk_label_get_type},
        {"dialog_vbox7", gtk_vbox_get_type},
        {"dialog_action_area7", gtk_hbutton_box_get_type},
        {"cancel_button", gtk_button_get_type},
        {"apply_button", gtk_button_get_type},
        {"ok_button", gtk_button_get_type},
    };
    for (const typed_name &n : names) {
        GtkWidget *found = w(n.name);
        // An absent name has already been reported by w(), and G_OBJECT_TYPE would read through
        // the null pointer.
        if (found) {
            EXPECT_TRUE(g_type_is_a(G_OBJECT_TYPE(found), n.type())) << n.name;
        }
    }
    for (int k = 1; k <= 12; ++k)
        EXPECT_TRUE(w(("units_" + std::to_string(k)).c_str()));
    // Every input the loading and storing handlers look up.
    for (const prefs_field &f : prefs_dialog_fields()) {
        EXPECT_TRUE(w(f.widget));
        if (f.partner) {
            EXPECT_TRUE(w(f.partner));
        }
    }
    for (const entry_point_button &e : entry_point_buttons)
        EXPECT_TRUE(w(e.widget));

    struct signal_case {
        const char *widget, *signal;
        gpointer handler;
    };
#define H(f) reinterpret_cast<gpointer>(f)
    // Widget and handler names do not always correspond: the six stroke buttons share
    // on_b1_code_tri_button_clicked, and the dialog's close box uses on_about_dialog_delete_event.
    const signal_case signals[] = {
        {"prefs_dialog", "delete_event", H(on_about_dialog_delete_event)},
        {"b1_code_tri_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"b2_code_rect_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"b3_code_arc_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"b0_code_space_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"b5_code_dot_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"b6_code_hole_button", "clicked", H(on_b1_code_tri_button_clicked)},
        {"code_delete_button", "clicked", H(on_code_delete_button_clicked)},
        {"code_symbol_entry", "changed", H(on_code_symbol_entry_changed)},
        {"code_drawingarea", "expose_event", H(on_code_drawingarea_expose_event)},
        {"update_material_button", "clicked", H(on_update_material_button_clicked)},
        {"add_material_button", "clicked", H(on_add_material_button_clicked)},
        {"delete_material_button", "clicked", H(on_delete_material_button_clicked)},
        {"materials_clist", "select_row", H(on_materials_clist_select_row)},
        {"apply_button", "clicked", H(on_prefs_dialog_apply_button_clicked)},
        {"ok_button", "clicked", H(on_prefs_dialog_ok_button_clicked)},
    };
#undef H
    for (const signal_case &s : signals) {
        GtkWidget *widget = w(s.widget);
        // G_OBJECT_TYPE below reads through the pointer, so a null widget has to end the test
        // here.
        ASSERT_TRUE(widget) << s.widget;
        guint id = g_signal_lookup(s.signal, G_OBJECT_TYPE(widget));
        // Only the signal id and the function are in the match mask, so the detail, closure and
        // data arguments are ignored. The result is 0 when no such handler is connected.
        EXPECT_TRUE(g_signal_handler_find(widget, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_FUNC), id, 0,
                                          nullptr, s.handler, nullptr))
            << s.widget << " " << s.signal;
    }
}

TEST_F(PrefsDialogTest, TooltipsStateTheRealDefaultsAndTheDevicesAreOffered)
{
    open();
    // A fresh object supplies the defaults, so changing one in the code without its tooltip makes
    // this test fail.
    VPrefs defaults;
    EXPECT_NE(tooltip("server_entry").find("(" + defaults.userver_url + ")"), std::string::npos);
    EXPECT_NE(tooltip("printer_entry").find("(" + defaults.printer_queue + ")"), std::string::npos);
    EXPECT_NE(tooltip("plexon_entry").find("(" + defaults.plexon_cmd + ")"), std::string::npos);
    struct default_tip {
        const char *widget;
        double value;
        const char *suffix;
    };
    const default_tip tips[] = {
        {"filter_spinbutton", defaults.filter_dist, "mm)"},
        {"close_dist_spinbutton", defaults.close_dist, "mm)"},
        {"vect_filter_spinbutton", defaults.vect_filter_dist, "mm)"},
        {"grid_snap_spinbutton", defaults.grid_snap, "mm)"},
        {"line_snap_spinbutton", defaults.line_snap, "mm)"},
        {"pick_spinbutton", defaults.pick_dist, "mm)"},
        {"plt_res_spinbutton", defaults.plt_file_resolution, ")"},
        {"digit_res_spinbutton", defaults.digitizer_resolution, ")"},
    };
    for (const default_tip &t : tips) {
        char stated[64];
        // %g drops trailing zeros, so the default grid step of 0.2 must appear as "(0.2mm)". For
        // the two resolutions the number stands alone in its brackets.
        g_snprintf(stated, sizeof stated, "(%g%s", t.value, t.suffix);
        EXPECT_NE(tooltip(t.widget).find(stated), std::string::npos) << t.widget << ": " << tooltip(t.widget);
    }

    // The device list: "Disabled" first, then the serial ports.
    GList *items = GTK_LIST(GTK_COMBO(w("digitizer_combo"))->list)->children;
    std::vector<std::string> texts;
    for (GList *l = items; l; l = l->next) {
        GtkWidget *child = gtk_bin_get_child(GTK_BIN(l->data));
        texts.push_back(gtk_label_get_text(GTK_LABEL(child)));
    }
    // Guards begin() + 4 below. Only the first four texts are compared, since the serial links
    // found on the machine can follow them.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string>{"Disabled", "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"}));
    EXPECT_EQ(text("digitizer_combo_entry"), "Disabled");
}

// ---------------------------------------------------------------- every key

// 't' text, 'c' check, 'r' radio pair (partner), 'l' length, 'n' number,
// 'i' whole number, 'T' tool compensation (index).
struct key_case {
    const char *key;
    const char *widget;
    // Chooses the branch in store() and in the switches of the test that walks the table. A letter
    // without a case of its own ends in the default branch, which works with a double.
    char kind;
    double stored;  // numbers: millimetres / as stored
    double typed;   // numbers: what the user types, in the display unit
    // The radio button that stands for false; null for the other kinds.
    const char *partner;
    // Element of an array key, or -1 for a key that is not an array.
    int index;
};

const std::vector<key_case> &key_cases()
{
    // In each numeric row the typed value leads to a different stored one, so an Apply that left
    // the key alone would be caught: page_width starts as 210 mm and is typed as 29.7 cm, which is
    // 297 mm.
    static const std::vector<key_case> cases = {
        {"userver_url", "server_entry", 't', 0, 0, nullptr, -1},
        {"printer_queue", "printer_entry", 't', 0, 0, nullptr, -1},
        {"cut_cmd", "cut_cmd_entry", 't', 0, 0, nullptr, -1},
        {"digitizer_device", "digitizer_combo_entry", 't', 0, 0, nullptr, -1},
        {"digitizer_format", "digitizer_fmt_entry", 't', 0, 0, nullptr, -1},
        {"plexon_cmd", "plexon_entry", 't', 0, 0, nullptr, -1},
        {"dxf_importers", "importers_entry", 't', 0, 0, nullptr, -1},
        {"ext_importer", "ext_importer_entry", 't', 0, 0, nullptr, -1},
        {"ext_exporter", "ext_exporter_entry", 't', 0, 0, nullptr, -1},
        {"export_notool", "export_notool_checkbutton", 'c', 0, 0, nullptr, -1},
        {"ext_nesting", "ext_nesting_entry", 't', 0, 0, nullptr, -1},
        {"font_path", "fontpath_entry", 't', 0, 0, nullptr, -1},
        {"default_font", "default_font_entry", 't', 0, 0, nullptr, -1},
        {"reports_lang", "rep_lang_entry", 't', 0, 0, nullptr, -1},
        {"text_is_latin1", "text_latin1_radiobutton", 'r', 0, 0, "text_utf8_radiobutton", -1},
        {"close_dist", "close_dist_spinbutton", 'l', 35, 4.5, nullptr, -1},
        {"filter_dist", "filter_spinbutton", 'l', 0.5, 0.07, nullptr, -1},
        {"vect_filter_dist", "vect_filter_spinbutton", 'l', 0.7, 0.11, nullptr, -1},
        {"plt_file_resolution", "plt_res_spinbutton", 'n', 1016, 2540, nullptr, -1},
        {"digitizer_resolution", "digit_res_spinbutton", 'n', 2000, 508.25, nullptr, -1},
        {"cut_corner_angle", "cut_corner_angle", 'n', 30, 60.5, nullptr, -1},
        {"enable_extended_tools", "extended_tools_checkbutton", 'c', 0, 0, nullptr, -1},
        {"grid_snap", "grid_snap_spinbutton", 'l', 0.2, 0.05, nullptr, -1},
        {"line_snap", "line_snap_spinbutton", 'l', 3, 0.4, nullptr, -1},
        {"pick_dist", "pick_spinbutton", 'l', 1.5, 0.25, nullptr, -1},
        {"check_consistency", "check_consistency_checkbutton", 'c', 0, 0, nullptr, -1},
        {"default_parity", "symmetry_checkbutton", 'c', 0, 0, nullptr, -1},
        {"enable_prop_editor", "props_editor_checkbutton", 'c', 0, 0, nullptr, -1},
        {"scanner_calibration_mode", "scanner_calibration_radiobutton", 'r', 0, 0, "scanner_standard_radiobutton", -1},
        {"scanner_real_length", "scanner_real_length_spinbutton", 'l', 210, 29.7, nullptr, -1},
        {"scanner_real_width", "scanner_real_width_spinbutton", 'l', 148, 21, nullptr, -1},
        {"scanner_measured_length", "scanner_measured_length_spinbutton", 'l', 211, 29.8, nullptr, -1},
        {"scanner_measured_width", "scanner_measured_width_spinbutton", 'l', 149, 21.1, nullptr, -1},
        {"scanner_min_x", "scanner_min_x_spinbutton", 'l', 12, 1.5, nullptr, -1},
        {"scanner_min_y", "scanner_min_y_spinbutton", 'l', 13, 1.6, nullptr, -1},
        {"scanner_max_x", "scanner_max_x_spinbutton", 'l', 400, 41.5, nullptr, -1},
        {"scanner_max_y", "scanner_max_y_spinbutton", 'l', 280, 29.5, nullptr, -1},
        {"scanner_auto_size", "scanner_auto_size_checkbutton", 'c', 0, 0, nullptr, -1},
        {"native_scanner_interface", "scanner_interface_checkbutton", 'c', 0, 0, nullptr, -1},
        {"printer_real_length", "printer_real_length_spinbutton", 'l', 190, 18.5, nullptr, -1},
        {"printer_real_width", "printer_real_width_spinbutton", 'l', 180, 17.5, nullptr, -1},
        {"printer_measured_length", "printer_measured_length_spinbutton", 'l', 191, 18.6, nullptr, -1},
        {"printer_measured_width", "printer_measured_width_spinbutton", 'l', 181, 17.6, nullptr, -1},
        {"printer_calibration_mode", "printer_calibration_radiobutton", 'r', 0, 0, "printer_standard_radiobutton", -1},
        {"printer_mode_ps", "printer_ps_radiobutton", 'r', 0, 0, "printer_plotter_radiobutton", -1},
        {"cut_tool_compensation", "tool1_comp_spinbutton", 'T', 0.25, -0.5, nullptr, 1},
        {"cut_tool_compensation", "tool2_comp_spinbutton", 'T', 0.35, -1.5, nullptr, 2},
        {"cut_tool_compensation", "tool3_comp_spinbutton", 'T', 0.45, 2.25, nullptr, 3},
        {"cut_tool_compensation", "tool4_comp_spinbutton", 'T', 0.55, 3.25, nullptr, 4},
        {"cut_tool_compensation", "tool5_comp_spinbutton", 'T', 0.65, 4.75, nullptr, 5},
        {"cut_separation_gap", "separation_gap_spinbutton", 'n', 2.5, 3.75, nullptr, -1},
        {"printer_fill", "printer_fill_radiobutton", 'r', 0, 0, "printer_contour_radiobutton", -1},
        {"printer_paper_side", "printer_top_radiobutton", 'r', 0, 0, "printer_bottom_radiobutton", -1},
        {"max_nesting_strip", "max_strip_spinbutton", 'l', 600, 45.5, nullptr, -1},
        {"draw_part_names", "draw_part_names_checkbutton", 'c', 0, 0, nullptr, -1},
        {"draw_grading_sizes", "draw_grading_sizes_checkbutton", 'c', 0, 0, nullptr, -1},
        {"drawing_tool", "drawing_tool_spinbutton", 'i', 3, 4, nullptr, -1},
        {"cut_break_lines", "cut_break_lines_checkbutton", 'c', 0, 0, nullptr, -1},
        {"cut_break_tool", "cut_break_tool_spinbutton", 'i', 2, 5, nullptr, -1},
        {"cut_break_length", "cut_break_length_spinbutton", 'l', 50, 6.5, nullptr, -1},
        {"cut_break_separation", "cut_break_sep_spinbutton", 'l', 0.8, 0.15, nullptr, -1},
        {"page_width", "page_width_spinbutton", 'l', 210, 29.7, nullptr, -1},
        {"page_height", "page_height_spinbutton", 'l', 297, 42, nullptr, -1},
        {"top_margin", "top_margin_spinbutton", 'l', 11, 1.25, nullptr, -1},
        {"left_margin", "left_margin_spinbutton", 'l', 12, 1.35, nullptr, -1},
        {"right_margin", "right_margin_spinbutton", 'l', 13, 1.45, nullptr, -1},
        {"bottom_margin", "bottom_margin_spinbutton", 'l', 14, 1.55, nullptr, -1},
        {"landscape", "landscape_radiobutton", 'r', 0, 0, "portrait_radiobutton", -1},
        {"reinforcement_height", "reinforcement_spinbutton", 'l', 30, 3.5, nullptr, -1},
        {"reinforcement_start", "reinforcement_start_spinbutton", 'l', 40, 4.5, nullptr, -1},
        {"grading_code_scale", "code_scale_spinbutton", 'l', 2, 0.33, nullptr, -1},
        {"grading_code_spacing", "code_spacing_spinbutton", 'l', 1.5, 0.27, nullptr, -1},
        {"grading_code_half_spacing", "code_half_spacing_spinbutton", 'l', 3.5, 0.41, nullptr, -1},
        {"grading_code_side", "code_side_checkbutton", 'c', 0, 0, nullptr, -1},
    };
    return cases;
}

// Sets a stored value by key through the object's own load.
void store(VPrefs &p, const key_case &c, bool flag, const std::string &text)
{
    // The list holds a single key, so values stored by earlier calls last only if load leaves keys
    // absent from its list alone. The test that stores the whole table row by row depends on that.
    storable_attr_list list;
    switch (c.kind) {
    case 't':
        list.addString(c.key, text.c_str());
        break;
    case 'c':
    case 'r':
        list.addBool(c.key, flag);
        break;
    case 'i':
        list.addInt(c.key, static_cast<int>(c.stored));
        break;
    // Takes 'l', 'n' and 'T'. The index is -1 except for the tool compensations, so one call
    // serves single keys and array elements.
    default:
        list.addDouble(c.key, c.stored, c.index);
        break;
    }
    p.load(&list);
}

// Goes over the same table in stages: store a value under each key and open, check each widget,
// change each widget and apply, then read each key back. The unit is centimetres, so a length left
// unconverted is off by a factor of 10 and cannot pass.
TEST_F(PrefsDialogTest, FillShowsEveryKeyInCentimetresAndApplyStoresEveryKey)
{
    prefs->length_units = 10;
    for (const key_case &c : key_cases())
        store(*prefs, c, true, std::string("stored ") + c.key);
    // The two calibration modes are never saved: set them directly.
    prefs->scanner_calibration_mode = prefs->printer_calibration_mode = true;

    open();
    EXPECT_EQ(text("length_units_entry"), "cm");
    for (int k = 1; k <= 12; ++k)
        EXPECT_EQ(label(("units_" + std::to_string(k)).c_str()), "cm");
    for (const key_case &c : key_cases()) {
        SCOPED_TRACE(c.widget);
        switch (c.kind) {
        case 't':
            EXPECT_EQ(text(c.widget), std::string("stored ") + c.key);
            break;
        case 'c':
            EXPECT_TRUE(active(c.widget));
            break;
        case 'r':
            EXPECT_TRUE(active(c.widget));
            EXPECT_FALSE(active(c.partner));
            break;
        case 'l':
            // Kind 'l' alone follows the display unit: a stored 35 mm shows as 3.5.
            EXPECT_NEAR(spin(c.widget), c.stored / 10, 1e-9);
            break;
        default:
            // Tool compensations, resolutions, the angle and the separation gap are shown as
            // stored whatever the unit: a gap of 2.5 stays 2.5 and does not become 0.25.
            EXPECT_NEAR(spin(c.widget), c.stored, 1e-9);
            break;
        }
    }

    for (const key_case &c : key_cases()) {
        switch (c.kind) {
        case 't':
            set_text(c.widget, (std::string("typed ") + c.key).c_str());
            break;
        case 'c':
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w(c.widget)), FALSE);
            break;
        case 'r':
            set_active(c.partner);
            break;
        default:
            set_spin(c.widget, c.typed);
            break;
        }
    }
    click("apply_button");

    // Reading the saved list instead of the object's fields makes the test fail also when a key is
    // not written at all. The caller owns the list and deletes it at the end.
    storable_attr_list *saved = prefs->save();
    for (const key_case &c : key_cases()) {
        SCOPED_TRACE(c.widget);
        if (!strcmp(c.key, "scanner_calibration_mode")) {
            EXPECT_FALSE(prefs->scanner_calibration_mode);
            continue;
        }
        if (!strcmp(c.key, "printer_calibration_mode")) {
            EXPECT_FALSE(prefs->printer_calibration_mode);
            continue;
        }
        std::string s;
        // Each of these variables starts at a value the checks do not accept, true here where
        // false is expected, so a getter that reported success without writing would still fail.
        bool b = true;
        int i = 0;
        double d = 0;
        switch (c.kind) {
        case 't':
            ASSERT_TRUE(saved->getString(c.key, s));
            EXPECT_EQ(s, std::string("typed ") + c.key);
            break;
        case 'c':
        case 'r':
            ASSERT_TRUE(saved->getBool(c.key, b));
            EXPECT_FALSE(b);
            break;
        case 'i':
            ASSERT_TRUE(saved->getInt(c.key, i));
            EXPECT_EQ(i, static_cast<int>(c.typed));
            break;
        case 'l':
            ASSERT_TRUE(saved->getDouble(c.key, d));
            // A typed 29.7 cm must be saved as 297 mm; the tolerance allows for the multiplication
            // and the trip through the saved text.
            EXPECT_NEAR(d, c.typed * 10, 1e-6);
            break;
        default:
            ASSERT_TRUE(saved->getDouble(c.key, d, c.index));
            EXPECT_NEAR(d, c.typed, 1e-6);
            break;
        }
    }
    delete saved;
}

TEST_F(PrefsDialogTest, EntryPointGroupShowsAndStoresEveryMode)
{
    // The mode numbers do not follow the order of the buttons, hence the explicit pairs:
    // entry_minx is 3 while entry_miny is 1.
    const std::pair<const char *, int> buttons[] = {{"entry_any_radiobutton", 0},
                                                    {"entry_minx_radiobutton", 3},
                                                    {"entry_maxx_radiobutton", 4},
                                                    {"entry_miny_radiobutton", 1},
                                                    {"entry_maxy_radiobutton", 2}};
    for (const auto &b : buttons) {
        prefs->entry_point_mode = b.second;
        open();
        EXPECT_TRUE(active(b.first)) << b.first;
    }
    for (const auto &b : buttons) {
        // Here the field is left alone and only the button changes, so a new mode can come only
        // from Apply reading the group. The loop above tests the opposite direction.
        set_active(b.first);
        click("apply_button");
        EXPECT_EQ(prefs->entry_point_mode, b.second) << b.first;
    }
}

// ---------------------------------------------------------------- units

TEST_F(PrefsDialogTest, UntouchedFieldsKeepTheirStoredValuesThroughOk)
{
    // Values the spin buttons would clamp or round, in each unit.
    for (double unit : {1.0, 10.0, 25.4}) {
        SCOPED_TRACE(unit);
        delete prefs;
        prefs = new VPrefs;
        prefs->length_units = unit;
        prefs->max_nesting_strip = 1500;  // over 1000 display units in mm
        prefs->grid_snap = 0.123456789;
        prefs->close_dist = 0.0001;       // under the lower bound
        prefs->grading_code_scale = 2;    // 0.0787 in: no tick of 0.25
        prefs->drawing_tool = 9;
        prefs->cut_tool_compensation[2] = 12.5;
        // Outside the modes 0 to 4 that the five buttons stand for, so no button can represent it
        // and it must still be kept.
        prefs->entry_point_mode = 7;
        prefs->plt_file_resolution = 123.456;
        prefs->font_path = std::string(3000, 'f');
        sort_materials(*prefs);
        // Taken after the values are set and the materials sorted, so the only differences left to
        // find are those that OK causes.
        auto before = saved_keys(*prefs);
        open();
        click("ok_button");
        // The window is hidden and not destroyed: preferences_dialog is still used here and by the
        // next round.
        EXPECT_FALSE(gtk_widget_get_visible(preferences_dialog));
        EXPECT_EQ(changed_keys(before, saved_keys(*prefs)), std::vector<std::string>{});
        EXPECT_EQ(prefs->grid_snap, 0.123456789);
        EXPECT_EQ(prefs->grading_code_scale, 2);
    }
}

TEST_F(PrefsDialogTest, GradingCodeSpinsDoNotSnapToTicksOfTheDisplayedUnit)
{
    prefs->length_units = 25.4;
    open();
    set_spin("code_scale_spinbutton", 0.1);
    set_spin("code_spacing_spinbutton", 0.07);
    click("apply_button");
    // 0.1 in * 25.4 = 2.54 mm and 0.07 in * 25.4 = 1.778 mm. Neither typed value is a multiple of
    // 0.25, so snapping to such ticks would have moved both.
    EXPECT_NEAR(prefs->grading_code_scale, 2.54, 1e-9);
    EXPECT_NEAR(prefs->grading_code_spacing, 1.778, 1e-9);
}

TEST_F(PrefsDialogTest, TwoAppliesAcrossUnitChangesKeepEveryLength)
{
    prefs->grid_snap = 0.2;
    prefs->page_width = 297;
    prefs->cut_tool_compensation[1] = 0.4;
    sort_materials(*prefs);
    auto before = saved_keys(*prefs);
    open();
    EXPECT_NEAR(spin("grid_snap_spinbutton"), 0.2, 1e-12);

    // Only the unit entry changes here. The lengths still stand in the old unit until Apply has
    // stored them and filled the dialog again.
    set_text("length_units_entry", "in");
    click("apply_button");
    EXPECT_EQ(prefs->length_units, 25.4);
    // Filled again in inches.
    EXPECT_EQ(label("units_1"), "in");
    // 297 / 25.4 is about 11.6929, while the compensation below still reads 0.4 because it is
    // shown in millimetres in each unit.
    EXPECT_NEAR(spin("page_width_spinbutton"), 297 / 25.4, 1e-4);
    EXPECT_NEAR(spin("tool1_comp_spinbutton"), 0.4, 1e-12);
    // Nothing was edited since the dialog was filled, so this Apply must not convert the shown
    // inches back, which could leave 297 slightly off.
    click("apply_button");

    set_text("length_units_entry", "cm");
    click("apply_button");
    EXPECT_NEAR(spin("grid_snap_spinbutton"), 0.02, 1e-12);
    click("apply_button");
    set_text("length_units_entry", "mm");
    click("apply_button");

    // The unit is millimetres again, as at the start, so length_units matches too and the
    // comparison can cover the whole set of saved keys.
    EXPECT_EQ(changed_keys(before, saved_keys(*prefs)), std::vector<std::string>{});
    EXPECT_EQ(prefs->grid_snap, 0.2);
    EXPECT_EQ(prefs->page_width, 297);

    // A length typed after the unit change is taken in the new unit.
    set_text("length_units_entry", "cm");
    click("apply_button");
    // 21 cm * 10 = 210 mm. The Apply just before is what makes centimetres the unit of the shown
    // numbers; without it the 21 would be taken as millimetres.
    set_spin("page_width_spinbutton", 21);
    click("apply_button");
    EXPECT_NEAR(prefs->page_width, 210, 1e-9);
}

// ---------------------------------------------------------------- closing

TEST_F(PrefsDialogTest, CancelEscapeAndTheCloseBoxChangeNothing)
{
    auto before = saved_keys(*prefs);  // the materials in their own order, too
    int codes[10][12];
    memcpy(codes, prefs->grading_code_symbols, sizeof codes);

    // 0 is the Cancel button, 1 the Escape key and 2 the window's close box; all three must leave
    // the same stored state.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        open();
        // Lets the window be realised and shown first; the close-box branch below takes its
        // GdkWindow from preferences_dialog->window.
        drain_events();
        // The edits reach the three places where changes wait for Apply: the inputs themselves,
        // edited_grading_code_symbols and material_types.
        set_spin("grid_snap_spinbutton", 5);
        set_text("printer_entry", "elsewhere");
        set_text("length_units_entry", "in");
        set_text("code_symbol_entry", "4");
        click("b6_code_hole_button");
        set_text("mat_type_entry", "Felt");
        click("add_material_button");
        if (way == 0) {
            click("cancel_button");
        } else if (way == 1) {
            // Sends Escape through the window's accelerator groups without a keyboard event; the
            // result is true only if an accelerator took the key.
            EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(preferences_dialog), GDK_Escape, GdkModifierType(0)));
        } else {
            gboolean handled = FALSE;
            GdkEvent *event = gdk_event_new(GDK_DELETE);
            // gdk_event_free drops a reference to the event's window, so the event must hold one
            // of its own. Without g_object_ref the dialog's window would lose a reference that it
            // still needs.
            event->any.window = GDK_WINDOW(g_object_ref(preferences_dialog->window));
            g_signal_emit_by_name(preferences_dialog, "delete_event", event, &handled);
            gdk_event_free(event);
            // A true result for a delete event tells GTK not to destroy the window, so the same
            // dialog can be opened again.
            EXPECT_TRUE(handled);
        }
        EXPECT_FALSE(gtk_widget_get_visible(preferences_dialog));
        EXPECT_EQ(changed_keys(before, saved_keys(*prefs)), std::vector<std::string>{});
        EXPECT_EQ(memcmp(codes, prefs->grading_code_symbols, sizeof codes), 0);

        // The next opening shows the stored values again.
        open();
        EXPECT_NEAR(spin("grid_snap_spinbutton"), 0.2, 1e-12);
        EXPECT_EQ(text("printer_entry"), prefs->printer_queue);
        // Opening copies the stored data over the working copies, so the hole added to digit 4 and
        // the material "Felt" must be gone.
        EXPECT_EQ(memcmp(codes, edited_grading_code_symbols, sizeof codes), 0);
        EXPECT_EQ(material_types.count, prefs->material_type_list.count);
        click("cancel_button");
    }
}

// ---------------------------------------------------------------- server

TEST_F(PrefsDialogTest, ClientIsRebuiltOnlyWhenTheUrlChanges)
{
    prefs->userver_url = "http://127.0.0.1:9/";
    create_model_server();
    // A mark only the client built here carries.
    model_server->last_error = "first client";
    open();
    click("apply_button");
    // The mark being still there shows that the object was not replaced; a new client starts with
    // an empty last_error, as the last check of this test expects.
    EXPECT_EQ(model_server->last_error, "first client");
    set_text("server_entry", "http://127.0.0.1:9/");
    click("apply_button");
    EXPECT_EQ(model_server->last_error, "first client");

    set_text("server_entry", "http://127.0.0.1:9");  // a trailing slash less
    click("apply_button");
    EXPECT_EQ(prefs->userver_url, "http://127.0.0.1:9");
    // The new client must carry the URL as typed, without the slash being put back.
    EXPECT_EQ(model_server->server_url, "http://127.0.0.1:9");
    EXPECT_EQ(model_server->last_error, "");
}

// ---------------------------------------------------------------- symbols

TEST_F(PrefsDialogTest, SymbolEditorButtonsEditTheChosenDigitUntilApply)
{
    // Messages about a refused digit go to log_file. A temporary file lets the test read them
    // back, and it is removed when closed.
    FILE *log = tmpfile();
    log_file = log;
    open();
    drain_events();
    // The text of this entry picks the row that the buttons edit. Row 3 starts with three strokes,
    // so two deletions leave a single 1 followed by the end mark 4.
    set_text("code_symbol_entry", "3");
    click("code_delete_button");
    click("code_delete_button");
    EXPECT_EQ(edited_grading_code_symbols[3][0], 1);
    EXPECT_EQ(edited_grading_code_symbols[3][1], 4);
    EXPECT_EQ(prefs->grading_code_symbols[3][1], 1);  // not before Apply
    // Clicked in this order they append 2, 3, 0, 5, 6 and 1 after the 1 that is left. That makes
    // seven strokes, and the five places behind them keep the end mark 4.
    const char *const buttons[] = {"b2_code_rect_button", "b3_code_arc_button", "b0_code_space_button",
                                   "b5_code_dot_button", "b6_code_hole_button", "b1_code_tri_button"};
    for (const char *b : buttons)
        click(b);
    const int expected[12] = {1, 2, 3, 0, 5, 6, 1, 4, 4, 4, 4, 4};
    EXPECT_EQ(memcmp(edited_grading_code_symbols[3], expected, sizeof expected), 0);
    // The preview draws the chosen digit.
    gtk_notebook_set_current_page(GTK_NOTEBOOK(w("notebook")), 6);
    // Page 6, counted from 0, is the grading-codes tab. Draining the events lets its drawing area
    // be shown before the expose handler is called by hand.
    drain_events();
    // A zeroed event is enough to run the handler; the test does not look at what is drawn.
    GdkEventExpose expose{};
    on_code_drawingarea_expose_event(w("code_drawingarea"), &expose, nullptr);

    // A digit outside 0 to 9 is refused before it indexes the table.
    int all[10][12];
    // The whole table is kept and not just row 3, so a change to any digit would be seen. Append,
    // delete and drawing are then all tried with the refused number.
    memcpy(all, edited_grading_code_symbols, sizeof all);
    set_text("code_symbol_entry", "12");
    click("b1_code_tri_button");
    click("code_delete_button");
    on_code_drawingarea_expose_event(w("code_drawingarea"), &expose, nullptr);
    EXPECT_EQ(memcmp(all, edited_grading_code_symbols, sizeof all), 0);

    click("apply_button");
    EXPECT_EQ(memcmp(prefs->grading_code_symbols[3], expected, sizeof expected), 0);

    // The stream has been written to, and C demands a flush or a reposition before it is read; the
    // rewind also goes back to the first message.
    fflush(log);
    rewind(log);
    char line[256];
    int invalid = 0;
    while (fgets(line, sizeof line, log))
        invalid += !strcmp(line, "Invalid grading code nr: 12\n");
    // A lower bound and not an exact count, because a redraw could add messages of its own.
    EXPECT_GE(invalid, 2);
    // Cleared before the close, so that no later message goes to a closed stream.
    log_file = nullptr;
    fclose(log);
}

// ---------------------------------------------------------------- materials

TEST_F(PrefsDialogTest, MaterialsAreListedSortedAndEditedUntilApply)
{
    open();
    GtkCList *list = GTK_CLIST(w("materials_clist"));
    ASSERT_EQ(list->rows, prefs->material_type_list.count);
    gchar *cell = nullptr;
    // The returned text belongs to the list widget and must not be freed. An edit can replace it,
    // so the cell is fetched again after each change.
    ASSERT_TRUE(gtk_clist_get_text(list, 0, 0, &cell));
    EXPECT_STREQ(cell, "*");
    ASSERT_TRUE(gtk_clist_get_text(list, 0, 1, &cell));
    EXPECT_STREQ(cell, " 25.0");

    // Selecting emits "select_row", whose handler copies the row into the entry and the spin
    // button.
    gtk_clist_select_row(list, 0, 0);
    EXPECT_EQ(text("mat_type_entry"), "*");
    EXPECT_NEAR(spin("cons_corr_sb"), 25, 1e-9);
    set_spin("cons_corr_sb", 40);
    // The update goes by the name in the entry, which the selection has just set to "*".
    click("update_material_button");
    ASSERT_TRUE(gtk_clist_get_text(list, 0, 1, &cell));
    EXPECT_STREQ(cell, " 40.0");

    set_text("mat_type_entry", "Aniline");
    set_spin("cons_corr_sb", 12.5);
    click("add_material_button");
    // Row 1, because the list stays sorted after an addition: "Aniline" comes directly after "*".
    ASSERT_TRUE(gtk_clist_get_text(list, 1, 0, &cell));
    EXPECT_STREQ(cell, "Aniline");
    ASSERT_TRUE(gtk_clist_get_text(list, 1, 1, &cell));
    EXPECT_STREQ(cell, " 12.5");

    set_text("mat_type_entry", "Lining");
    click("delete_material_button");
    int rows = list->rows;
    EXPECT_EQ(rows, prefs->material_type_list.count);  // one added, one deleted
    EXPECT_EQ(prefs->material_type_list.count, 17);

    // One type was added and one deleted, so the counts agree before and after; the names and
    // corrections checked below are what proves that OK stored the edits.
    click("ok_button");
    ASSERT_EQ(prefs->material_type_list.count, rows);
    auto *first = static_cast<MaterialType *>(prefs->material_type_list.first->data);
    auto *second = static_cast<MaterialType *>(prefs->material_type_list.first->next->data);
    EXPECT_STREQ(first->name, "*");
    // Percentages are stored as fractions: 40 becomes 0.4 here, and 12.5 becomes 0.125 below.
    EXPECT_EQ(first->cons_corr, 0.4);
    EXPECT_STREQ(second->name, "Aniline");
    EXPECT_EQ(second->cons_corr, 0.125);
    // Looks at each row, because a check of the count or of the first two entries would not show
    // that the wrong type had been deleted.
    col_node *node = prefs->material_type_list.first;
    for (int i = 0; i < rows; ++i, node = node->next)
        EXPECT_STRNE(static_cast<MaterialType *>(node->data)->name, "Lining");
}

}  // namespace
