// The Preferences dialog's table and computations (see prefs_dialog_logic.h).
#include "prefs_dialog_logic.h"

#include <dirent.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "intl.h"

namespace {

// Ties the dialog's inputs to VPrefs members through a table of rows and moves values both ways
// without calling GTK. The small builders make the rows, and a row's kind tells the switches which
// of its pointers may be used. prefs_to_form turns preferences into shown values; apply_prefs_form
// compares the form as filled with the form as it is now and stores the rows that differ. The
// remaining functions edit rows of grading-code symbols, turn a row into preview points, and edit
// the list of material types, which is sorted again after each change.
prefs_field text_field(const char *key, const char *widget, std::string VPrefs::*member,
                       prefs_field_kind kind = FIELD_TEXT)
{
    prefs_field f{key, widget, kind, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    f.text = member;
    return f;
}

prefs_field check_field(const char *key, const char *widget, bool VPrefs::*member)
{
    prefs_field f{key, widget, FIELD_CHECK, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    f.flag = member;
    return f;
}

// One bool stands for two buttons: widget is on for true, partner for false. Forms hold the value
// under the name of widget only.
prefs_field radio_field(const char *key, const char *widget, const char *partner, bool VPrefs::*member)
{
    prefs_field f{key, widget, FIELD_RADIO, partner, nullptr, nullptr, nullptr, nullptr, 0};
    f.flag = member;
    return f;
}

prefs_field number_field(const char *key, const char *widget, double VPrefs::*member,
                         prefs_field_kind kind = FIELD_NUMBER)
{
    prefs_field f{key, widget, kind, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    f.number = member;
    return f;
}

prefs_field length_field(const char *key, const char *widget, double VPrefs::*member)
{
    return number_field(key, widget, member, FIELD_LENGTH);
}

// The kind can be chosen because the entry-point mode is an int as well, though it is shown by a
// group of buttons and not by a spin button.
prefs_field integer_field(const char *key, const char *widget, int VPrefs::*member,
                          prefs_field_kind kind = FIELD_INTEGER)
{
    prefs_field f{key, widget, kind, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
    f.integer = member;
    return f;
}

// The value is an element of cut_tool_compensation and not a plain member, so the row carries an
// index in place of a pointer. The rows for all five tools share one key; only the widget name
// tells them apart.
prefs_field tool_field(const char *widget, int tool)
{
    prefs_field f{"cut_tool_compensation", widget, FIELD_TOOL, nullptr, nullptr, nullptr, nullptr, nullptr, tool};
    return f;
}

// All member pointers stay null, since units go through VPrefs methods such as setLengthUnits.
// Code that follows a pointer has to look at the kind first.
prefs_field unit_field(const char *key, const char *widget, prefs_field_kind kind)
{
    return prefs_field{key, widget, kind, nullptr, nullptr, nullptr, nullptr, nullptr, 0};
}

// Forms are written, read and applied in this order. Widget names must be unique, because a form
// is keyed by them and a second row with the same name would overwrite the first one's value. The
// entry-point row uses the name of one of its buttons as the key for the whole group.
std::vector<prefs_field> make_fields()
{
    return {
        // Look & Feel
        length_field("grid_snap", "grid_snap_spinbutton", &VPrefs::grid_snap),
        length_field("line_snap", "line_snap_spinbutton", &VPrefs::line_snap),
        length_field("pick_dist", "pick_spinbutton", &VPrefs::pick_dist),
        check_field("check_consistency", "check_consistency_checkbutton", &VPrefs::check_consistency),
        check_field("default_parity", "symmetry_checkbutton", &VPrefs::default_parity),
        check_field("enable_extended_tools", "extended_tools_checkbutton", &VPrefs::enable_extended_tools),
        check_field("enable_prop_editor", "props_editor_checkbutton", &VPrefs::enable_prop_editor),
        // Paths
        text_field("userver_url", "server_entry", &VPrefs::userver_url, FIELD_SERVER),
        text_field("printer_queue", "printer_entry", &VPrefs::printer_queue),
        text_field("cut_cmd", "cut_cmd_entry", &VPrefs::cut_cmd),
        text_field("digitizer_device", "digitizer_combo_entry", &VPrefs::digitizer_device, FIELD_DEVICE),
        text_field("digitizer_format", "digitizer_fmt_entry", &VPrefs::digitizer_format),
        text_field("plexon_cmd", "plexon_entry", &VPrefs::plexon_cmd),
        text_field("dxf_importers", "importers_entry", &VPrefs::dxf_importers),
        text_field("ext_importer", "ext_importer_entry", &VPrefs::ext_importer),
        text_field("ext_exporter", "ext_exporter_entry", &VPrefs::ext_exporter),
        check_field("export_notool", "export_notool_checkbutton", &VPrefs::export_notool),
        text_field("ext_nesting", "ext_nesting_entry", &VPrefs::ext_nesting),
        text_field("font_path", "fontpath_entry", &VPrefs::font_path),
        text_field("default_font", "default_font_entry", &VPrefs::default_font),
        text_field("reports_lang", "rep_lang_entry", &VPrefs::reports_lang),
        radio_field("text_is_latin1", "text_latin1_radiobutton", "text_utf8_radiobutton", &VPrefs::text_is_latin1),
        // Values
        length_field("close_dist", "close_dist_spinbutton", &VPrefs::close_dist),
        length_field("filter_dist", "filter_spinbutton", &VPrefs::filter_dist),
        length_field("vect_filter_dist", "vect_filter_spinbutton", &VPrefs::vect_filter_dist),
        number_field("plt_file_resolution", "plt_res_spinbutton", &VPrefs::plt_file_resolution),
        number_field("digitizer_resolution", "digit_res_spinbutton", &VPrefs::digitizer_resolution),
        number_field("cut_corner_angle", "cut_corner_angle", &VPrefs::cut_corner_angle),
        // Printer Calibration
        radio_field("printer_mode_ps", "printer_ps_radiobutton", "printer_plotter_radiobutton", &VPrefs::printer_mode_ps),
        radio_field("printer_calibration_mode", "printer_calibration_radiobutton", "printer_standard_radiobutton",
                    &VPrefs::printer_calibration_mode),
        radio_field("printer_fill", "printer_fill_radiobutton", "printer_contour_radiobutton", &VPrefs::printer_fill),
        radio_field("printer_paper_side", "printer_top_radiobutton", "printer_bottom_radiobutton",
                    &VPrefs::printer_paper_side),
        length_field("printer_real_length", "printer_real_length_spinbutton", &VPrefs::printer_real_length),
        length_field("printer_real_width", "printer_real_width_spinbutton", &VPrefs::printer_real_width),
        length_field("printer_measured_length", "printer_measured_length_spinbutton", &VPrefs::printer_measured_length),
        length_field("printer_measured_width", "printer_measured_width_spinbutton", &VPrefs::printer_measured_width),
        integer_field("entry_point_mode", "entry_any_radiobutton", &VPrefs::entry_point_mode, FIELD_ENTRY_POINT),
        length_field("max_nesting_strip", "max_strip_spinbutton", &VPrefs::max_nesting_strip),
        number_field("cut_separation_gap", "separation_gap_spinbutton", &VPrefs::cut_separation_gap),
        tool_field("tool1_comp_spinbutton", 1),
        tool_field("tool2_comp_spinbutton", 2),
        tool_field("tool3_comp_spinbutton", 3),
        tool_field("tool4_comp_spinbutton", 4),
        tool_field("tool5_comp_spinbutton", 5),
        check_field("draw_part_names", "draw_part_names_checkbutton", &VPrefs::draw_part_names),
        check_field("draw_grading_sizes", "draw_grading_sizes_checkbutton", &VPrefs::draw_grading_sizes),
        integer_field("drawing_tool", "drawing_tool_spinbutton", &VPrefs::drawing_tool),
        check_field("cut_break_lines", "cut_break_lines_checkbutton", &VPrefs::cut_break_lines),
        integer_field("cut_break_tool", "cut_break_tool_spinbutton", &VPrefs::cut_break_tool),
        length_field("cut_break_length", "cut_break_length_spinbutton", &VPrefs::cut_break_length),
        length_field("cut_break_separation", "cut_break_sep_spinbutton", &VPrefs::cut_break_separation),
        // Scanner Calibration
        radio_field("scanner_calibration_mode", "scanner_calibration_radiobutton", "scanner_standard_radiobutton",
                    &VPrefs::scanner_calibration_mode),
        check_field("native_scanner_interface", "scanner_interface_checkbutton", &VPrefs::native_scanner_interface),
        length_field("scanner_real_length", "scanner_real_length_spinbutton", &VPrefs::scanner_real_length),
        length_field("scanner_real_width", "scanner_real_width_spinbutton", &VPrefs::scanner_real_width),
        length_field("scanner_measured_length", "scanner_measured_length_spinbutton", &VPrefs::scanner_measured_length),
        length_field("scanner_measured_width", "scanner_measured_width_spinbutton", &VPrefs::scanner_measured_width),
        length_field("scanner_min_x", "scanner_min_x_spinbutton", &VPrefs::scanner_min_x),
        length_field("scanner_min_y", "scanner_min_y_spinbutton", &VPrefs::scanner_min_y),
        length_field("scanner_max_x", "scanner_max_x_spinbutton", &VPrefs::scanner_max_x),
        length_field("scanner_max_y", "scanner_max_y_spinbutton", &VPrefs::scanner_max_y),
        check_field("scanner_auto_size", "scanner_auto_size_checkbutton", &VPrefs::scanner_auto_size),
        // Page Size
        length_field("page_width", "page_width_spinbutton", &VPrefs::page_width),
        length_field("page_height", "page_height_spinbutton", &VPrefs::page_height),
        length_field("top_margin", "top_margin_spinbutton", &VPrefs::top_margin),
        length_field("left_margin", "left_margin_spinbutton", &VPrefs::left_margin),
        length_field("right_margin", "right_margin_spinbutton", &VPrefs::right_margin),
        length_field("bottom_margin", "bottom_margin_spinbutton", &VPrefs::bottom_margin),
        length_field("reinforcement_height", "reinforcement_spinbutton", &VPrefs::reinforcement_height),
        length_field("reinforcement_start", "reinforcement_start_spinbutton", &VPrefs::reinforcement_start),
        radio_field("landscape", "landscape_radiobutton", "portrait_radiobutton", &VPrefs::landscape),
        // Grading Codes
        length_field("grading_code_scale", "code_scale_spinbutton", &VPrefs::grading_code_scale),
        length_field("grading_code_spacing", "code_spacing_spinbutton", &VPrefs::grading_code_spacing),
        length_field("grading_code_half_spacing", "code_half_spacing_spinbutton", &VPrefs::grading_code_half_spacing),
        check_field("grading_code_side", "code_side_checkbutton", &VPrefs::grading_code_side),
        // The unit names, last: the lengths above use the unit they were shown in.
        unit_field("length_units", "length_units_entry", FIELD_LENGTH_UNIT),
        unit_field("area_units", "area_units_entry", FIELD_AREA_UNIT),
        unit_field("dxf_import_units", "dxf_units_entry", FIELD_DXF_UNIT),
    };
}

// Numbers are compared by their text, so rounding on the screen does not count as an edit. A
// stored 3.175 that a spin button shows as "3.18" has the same text in both forms, and so it stays
// 3.175.
bool touched(const prefs_field &f, const prefs_shown &filled, const prefs_shown &now)
{
    switch (f.kind) {
    case FIELD_CHECK:
    case FIELD_RADIO:
        return filled.flag != now.flag;
    case FIELD_ENTRY_POINT:
        // There is no single text for a button group, so the modes of the active buttons are
        // compared, with -1 for none.
        return filled.number != now.number;
    default:
        return filled.text != now.text;
    }
}

// The form kept in the preferences. It is translated for display only, so the stored value does
// not depend on the user's language.
const char *const disabled_device = "Disabled";

}  // namespace

const std::vector<prefs_field> &prefs_dialog_fields()
{
    // Built on the first call and shared by all later ones, so the returned reference stays valid
    // until the program ends.
    static const std::vector<prefs_field> fields = make_fields();
    return fields;
}

// The number is the value of entry_point_mode, not the place in the list: the fourth button stands
// for mode 1. A new order of the buttons must keep these pairs together.
const entry_point_button entry_point_buttons[5] = {
    {"entry_any_radiobutton", 0},  {"entry_minx_radiobutton", 3}, {"entry_maxx_radiobutton", 4},
    {"entry_miny_radiobutton", 1}, {"entry_maxy_radiobutton", 2},
};

const char *const prefs_unit_labels[12] = {"units_1", "units_2", "units_3", "units_4",  "units_5",  "units_6",
                                           "units_7", "units_8", "units_9", "units_10", "units_11", "units_12"};

// N_ only marks a text for the translators; the array holds the untranslated words.
const char *const length_unit_names[3] = {N_("mm"), N_("cm"), N_("in")};
const char *const area_unit_names[3] = {N_("dm2"), N_("m2"), N_("ft2")};
const char *const dxf_unit_names[3] = {N_("Millimeters"), N_("Centimeters"), N_("Inches")};

prefs_form prefs_to_form(const VPrefs &p)
{
    prefs_form form;
    for (const prefs_field &f : prefs_dialog_fields()) {
        prefs_shown s;
        switch (f.kind) {
        case FIELD_SERVER:
        case FIELD_TEXT:
        case FIELD_DEVICE: {
            // The row's pointer picks the member. It is set for the three kinds of this branch,
            // because text_field builds them.
            const std::string &stored = p.*f.text;
            if (f.kind == FIELD_DEVICE && stored == disabled_device) {
                s.text = _(disabled_device);
            } else {
                // GTK entries take UTF-8 only, while a stored text may hold other bytes. The
                // repaired text does not replace the stored one unless the user edits the input,
                // since untouched rows are skipped on Apply.
                gchar *valid = g_utf8_make_valid(stored.c_str(), static_cast<gssize>(stored.size()));
                s.text = valid;
                // g_utf8_make_valid returns new memory, which is no longer needed once s.text has
                // its copy.
                g_free(valid);
            }
            break;
        }
        case FIELD_CHECK:
        case FIELD_RADIO:
            s.flag = p.*f.flag;
            break;
        case FIELD_NUMBER:
            s.number = p.*f.number;
            break;
        case FIELD_LENGTH:
            // length_units is the size of the shown unit in stored units: with 10, a stored 25 is
            // shown as 2.5. It must not be zero.
            s.number = p.*f.number / p.length_units;
            break;
        case FIELD_INTEGER:
            s.number = p.*f.integer;
            break;
        case FIELD_TOOL:
            s.number = p.cut_tool_compensation[f.tool];
            break;
        case FIELD_ENTRY_POINT:
            s.number = p.entry_point_mode;
            break;
        case FIELD_LENGTH_UNIT:
            s.text = p.lengthUnitName();
            break;
        case FIELD_AREA_UNIT:
            s.text = p.areaUnitName();
            break;
        case FIELD_DXF_UNIT:
            s.text = p.dxfImportUnitName();
            break;
        }
        form[f.widget] = s;
    }
    return form;
}

// Both forms must come from the same inputs, and factor must be the length unit in force when
// filled was made. If nothing was edited, every row is skipped and p stays as it is.
prefs_apply_result apply_prefs_form(VPrefs &p, const prefs_form &filled, const prefs_form &now, double factor)
{
    prefs_apply_result result;
    // Kept aside because the length-unit row can change p.length_units during the loop.
    double old_length_units = p.length_units;
    for (const prefs_field &f : prefs_dialog_fields()) {
        auto shown = now.find(f.widget);
        if (shown == now.end())
            continue;
        const prefs_shown &s = shown->second;
        auto before = filled.find(f.widget);
        // A row that is missing from filled has nothing to be compared with, so its value is
        // stored.
        if (before != filled.end() && !touched(f, before->second, s))
            continue;
        switch (f.kind) {
        case FIELD_SERVER:
            // Compared with the stored URL once more, so that server_changed is set only when the
            // preference really gets a new value.
            if (s.text != p.*f.text) {
                p.*f.text = s.text;
                result.server_changed = true;
            }
            break;
        case FIELD_TEXT:
            p.*f.text = s.text;
            break;
        case FIELD_DEVICE:
            // The translated word is turned back into the fixed stored one. Other text is kept as
            // a device path, just as typed.
            p.*f.text = s.text == _(disabled_device) ? std::string(disabled_device) : s.text;
            break;
        case FIELD_CHECK:
        case FIELD_RADIO:
            p.*f.flag = s.flag;
            break;
        case FIELD_NUMBER:
            p.*f.number = s.number;
            break;
        case FIELD_LENGTH:
            // Uses the factor of the fill and not p.length_units: 2.5 typed under a factor of 10
            // is stored as 25, whatever unit is chosen in the same Apply.
            p.*f.number = s.number * factor;
            break;
        case FIELD_INTEGER:
            // Rounds to the nearest whole number; a plain cast would turn 2.9999999 into 2.
            p.*f.integer = static_cast<int>(std::lround(s.number));
            break;
        case FIELD_TOOL:
            p.cut_tool_compensation[f.tool] = s.number;
            break;
        case FIELD_ENTRY_POINT:
            // A group with no active button gives -1, and the stored mode is then kept.
            if (s.number >= 0)
                p.entry_point_mode = static_cast<int>(s.number);
            break;
        case FIELD_LENGTH_UNIT:
            p.setLengthUnits(s.text.c_str());
            break;
        case FIELD_AREA_UNIT:
            p.setAreaUnits(s.text.c_str());
            break;
        case FIELD_DXF_UNIT:
            p.setDxfImportUnits(s.text.c_str());
            break;
        }
    }
    // Compares the factors and not the names, so an edited unit text that leads to the same factor
    // does not count as a change.
    result.units_changed = p.length_units != old_length_units;
    return result;
}

std::vector<std::string> digitizer_device_items(const char *by_id_folder)
{
    std::vector<std::string> items = {_(disabled_device), "/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"};
    std::vector<std::string> links;
    // With a null folder, or one that cannot be opened, only the four fixed choices are returned.
    if (DIR *dir = by_id_folder ? opendir(by_id_folder) : nullptr) {
        while (struct dirent *e = readdir(dir)) {
            // Leaves out "." and ".." together with hidden names.
            if (e->d_name[0] == '.')
                continue;
            links.push_back(std::string(by_id_folder) + "/" + e->d_name);
        }
        closedir(dir);
    }
    // readdir gives names in no fixed order; sorting keeps the choices in the same place at each
    // opening.
    std::sort(links.begin(), links.end());
    items.insert(items.end(), links.begin(), links.end());
    return items;
}

// ---------------------------------------------------------------- grading codes

int stroke_kind_of_button(const char *widget_name)
{
    // Testing the first character before the second keeps the read inside an empty name. For a
    // one-letter name the second character is the closing zero, which is no digit.
    if (!widget_name || !widget_name[0] || !g_ascii_isdigit(widget_name[1]))
        return -1;
    // atoi stops at the first character that is no digit, so a name starting with "b3_" gives 3.
    // Numbers that are no stroke kind are refused later by code_row_append.
    return atoi(widget_name + 1);
}

bool grading_code_digit(const char *text, int *digit)
{
    long long value = 0;
    // Only leading digits count: "7a" gives 7, and a null or empty text gives 0, which is a valid
    // digit.
    for (const char *c = text ? text : ""; g_ascii_isdigit(*c); ++c) {
        value = value * 10 + (*c - '0');
        // Checked after each digit, so the long long cannot overflow however long the text is, and
        // the result always fits an int.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    *digit = static_cast<int>(value);
    // The caller gets the number even when it is out of range: "12" sets 12 and returns false.
    return value >= 0 && value <= 9;
}

bool code_row_append(int row[12], int kind)
{
    // The stroke kinds are 0 to 6 without 4. A 4 marks an empty place, so storing it as a stroke
    // would end the row there.
    if (kind < 0 || kind > 6 || kind == 4)
        return false;
    for (int p = 0; p < 12; ++p) {
        // The first empty place is taken, so strokes stay together at the front: adding 2 to 1, 3,
        // 4, 4 gives 1, 3, 2, 4.
        if (row[p] == 4) {
            row[p] = kind;
            return true;
        }
    }
    // All 12 places are taken and the row is unchanged.
    return false;
}

bool code_row_remove_last(int row[12])
{
    int p = 11;
    // Steps back over the empty places and stops at place 0 at the latest, so the index never goes
    // below zero. For 1, 3, 2 followed by 4s it stops at 2.
    while (p > 0 && row[p] == 4)
        --p;
    // Only true when the whole row is empty, as the search then ended at place 0.
    if (row[p] == 4)
        return false;
    row[p] = 4;
    return true;
}

std::vector<code_point> code_preview_points(const int row[12], int height)
{
    // The base line runs through the middle and strokes rise from it, since y grows downwards. The
    // tallest one reaches 20 above it, so a height of 40 is the least that shows it whole.
    const int y0 = height / 2;
    int x = 15;
    std::vector<code_point> pts = {{5, y0}};
    // The points form one unbroken line. With height 60 and a single stroke of kind 1 they are
    // (5,30), (15,30), (17,30), (27,20), (37,30) and (49,30).
    for (int p = 0; p < 12 && row[p] != 4; ++p) {
        pts.push_back({x, y0});
        pts.push_back({x + 2, y0});
        switch (row[p]) {
        case 1:
            // A peak: the way down is drawn by the next point on the base line, at x + 22.
            pts.push_back({x + 12, y0 - 10});
            break;
        case 2:
            // A box: up at x + 2, along the top, and down again at x + 22 through the next base
            // point.
            pts.insert(pts.end(), {{x + 2, y0 - 10}, {x + 22, y0 - 10}});
            break;
        case 3:
            // An arch made of short straight pieces, the same on both sides of x + 12.
            pts.insert(pts.end(), {{x + 4, y0 - 5},
                                   {x + 7, y0 - 8},
                                   {x + 10, y0 - 10},
                                   {x + 14, y0 - 10},
                                   {x + 17, y0 - 8},
                                   {x + 20, y0 - 5}});
            break;
        case 5:
            // A stem with a small diamond on top. The line cannot be lifted, so it goes up, round
            // the diamond and back down the same stem.
            pts.insert(pts.end(), {{x + 12, y0},
                                   {x + 12, y0 - 9},
                                   {x + 11, y0 - 10},
                                   {x + 12, y0 - 11},
                                   {x + 13, y0 - 10},
                                   {x + 12, y0 - 9},
                                   {x + 12, y0}});
            break;
        case 6:
            // Like kind 5, but the diamond reaches 5 to each side and its top is 20 above the base
            // line.
            pts.insert(pts.end(), {{x + 12, y0},
                                   {x + 12, y0 - 10},
                                   {x + 7, y0 - 15},
                                   {x + 12, y0 - 20},
                                   {x + 17, y0 - 15},
                                   {x + 12, y0 - 10},
                                   {x + 12, y0}});
            break;
        // Kind 0 adds no points and so appears as a flat stretch of base line.
        default:
            break;
        }
        // Every kind is 22 wide, so a full row ends at 15 + 12 * 22 = 279, and the closing piece
        // reaches 291.
        x += 22;
    }
    // Brings the last stroke back to the base line. An empty row still gets these two points and
    // so shows a short flat line.
    pts.push_back({x, y0});
    pts.push_back({x + 12, y0});
    return pts;
}

// ---------------------------------------------------------------- material types

std::string material_percent_text(double cons_corr)
{
    char buffer[64];
    // Rounds to a tenth of a percent and pads to five characters with blanks in front, so that
    // 0.05 gives two blanks and 5.0.
    g_snprintf(buffer, sizeof buffer, "%5.1lf", cons_corr * 100);
    return buffer;
}

double material_percent_from_text(const char *text)
{
    // The blanks that pad the list text are skipped by the conversion. A missing text counts as 0.
    return text ? g_ascii_strtod(text, nullptr) : 0;
}

const char *material_edit_message(material_edit_result result)
{
    switch (result) {
    case MATERIAL_NOT_FOUND:
        return "Material type not found !";
    case MATERIAL_DUPLICATE:
        return "Duplicate material type names !";
    case MATERIAL_DEFAULT_KEPT:
        return "Cannot remove default material type !";
    // Changed and unchanged lists both give null; the caller looks at the result itself to tell
    // them apart.
    default:
        return nullptr;
    }
}

namespace {

col_node *find_material(col_list &types, const char *name)
{
    col_node *node = types.first;
    // The count ends the walk, not a null pointer, so an empty list is never looked into.
    for (int i = 0; i < types.count; ++i, node = node->next) {
        const MaterialType *t = static_cast<const MaterialType *>(node->data);
        // The match is exact, with upper and lower case kept apart. A null name is looked up as an
        // empty one.
        if (!strcmp(t->name, name ? name : ""))
            return node;
    }
    return nullptr;
}

}  // namespace

void sort_material_types(col_list &types)
{
    types.sort(compare_by_name);
}

material_edit_result material_update(col_list &types, const char *name, double cons_corr)
{
    col_node *node = find_material(types, name);
    if (!node)
        return MATERIAL_NOT_FOUND;
    // Changes the record in place, so only the correction is new. The value is a fraction: 5
    // percent arrives as 0.05.
    static_cast<MaterialType *>(node->data)->cons_corr = cons_corr;
    sort_material_types(types);
    return MATERIAL_CHANGED;
}

material_edit_result material_add(col_list &types, const char *name, double cons_corr)
{
    // Checked before a record is made, so a refused name leaves nothing to free. Names stay unique
    // this way, which lets update and delete go by name.
    if (find_material(types, name))
        return MATERIAL_DUPLICATE;
    types.append(new_material_type(name ? name : "", cons_corr));
    sort_material_types(types);
    return MATERIAL_CHANGED;
}

material_edit_result material_delete(col_list &types, const char *name)
{
    // Refused before the search, so the "*" type cannot be removed through this function, and the
    // answer is the same whether or not the list holds it.
    if (name && !strcmp(name, "*"))
        return MATERIAL_DEFAULT_KEPT;
    col_node *node = find_material(types, name);
    // An unknown name is no error here, unlike in material_update, which reports it.
    if (!node)
        return MATERIAL_UNCHANGED;
    // removeNode takes the record out of the list and returns it, so it is deleted only when the
    // list no longer refers to it. The node must not be used after this.
    delete_material_type(static_cast<MaterialType *>(types.removeNode(node)));
    sort_material_types(types);
    return MATERIAL_CHANGED;
}
