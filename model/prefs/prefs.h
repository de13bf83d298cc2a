// The preferences of the main program: one VPrefs object for the whole run
// (the shell's global prefs), read at start from the preferences file
// "korvel.rc" and written back at exit.  The file is an object document
// holding that one object, of class "korvel_prefs".  The object is never
// part of any other document: its save flag stays clear, so whole-list
// writers leave it out, and only writeOne writes it.
//
// Lengths are millimetres, angles degrees, resolutions dots per inch.
// The importer programs do not contain this class.
#ifndef QUENDAL_MODEL_PREFS_H
#define QUENDAL_MODEL_PREFS_H

#include <string>

#include "containers.h"
#include "storable.h"

// One material type: a name and a consumption correction (a fraction:
// 0.25 means 25 %).  compare_by_name sorts a list of them by name.
struct MaterialType {
    char *name;       // heap text (strdup), owned by the record
    double cons_corr;
};

// A new record with a copy of the name; freed with delete_material_type.
MaterialType *new_material_type(const char *name, double cons_corr);
void delete_material_type(MaterialType *type);

class VPrefs : public storable {
public:
    // Server.  The password is held in memory only: it is never written to
    // or read from the file.
    std::string userver_url;
    std::string username;
    std::string password;
    bool logged_in;

    // Programs and paths.
    std::string printer_queue;
    std::string cut_cmd;
    std::string plexon_cmd;
    std::string font_path;
    std::string dxf_importers;
    std::string ext_importer;
    std::string ext_exporter;
    std::string ext_nesting;
    std::string digitizer_device;
    std::string digitizer_format;
    std::string reports_lang;
    std::string default_font;

    // MaterialType records, owned.
    col_list material_type_list;

    bool text_is_latin1;
    double length_units;  // millimetres per display unit: 1, 10 or 25.4
    double area_units;    // square millimetres per display unit
    double grid_snap, line_snap, pick_dist, close_dist, filter_dist, vect_filter_dist;
    bool printer_calibration_mode;  // run time only, false at start
    bool printer_fill;
    bool printer_paper_side;
    double printer_real_length, printer_real_width, printer_measured_length, printer_measured_width;
    bool draw_part_names, draw_grading_sizes;
    int drawing_tool;
    bool scanner_calibration_mode;  // run time only, false at start
    bool native_scanner_interface;
    double scanner_real_length, scanner_real_width, scanner_measured_length, scanner_measured_width;
    bool scanner_auto_size;
    double scanner_min_x, scanner_max_x, scanner_min_y, scanner_max_y;
    double scanner_filter, scanner_fixed_radius;
    bool scanner_detect_holes, scanner_fixed_holes;
    double scanner_brightness, scanner_contrast;
    double page_width, page_height, top_margin, left_margin, right_margin, bottom_margin;
    bool landscape, show_ruler, show_grid, snap_to_grid, snap_to_lines, show_file_toolbar, show_draw_toolbar;
    int toolbar_display_mode;
    bool printer_mode_ps;
    int entry_point_mode;
    double max_nesting_strip, reinforcement_height, reinforcement_start;
    double cut_tool_compensation[6];  // by tool number; entries 1 to 5 used, 0 always 0
    double cut_separation_gap;
    bool cut_symmetrics, cut_break_lines;
    int cut_break_tool;
    double cut_break_length, cut_break_separation;
    double def_parallel_dist, def_margin_dist, def_marker_dist, def_marker_thickness, def_hole_diameter,
        def_hole_spacing, def_hole_dist, def_notch_width, def_notch_deepness, def_notch_roundcorners,
        def_chanfer_dist, def_arc_radius;
    int grading_code_symbols[10][12];  // per digit: stroke kinds ended by 4, 4 after the first 4
    double grading_code_scale, grading_code_spacing, grading_code_half_spacing;
    bool grading_code_side;
    int grading_system;
    double grading_min, grading_base, grading_max, grading_step, grading_last_len, grading_toe_len,
        grading_last_len_incr, grading_toe_len_incr;
    int dxf_import_units;  // 1 mm, 2 cm, 3 in, 0 none of these
    bool export_notool;
    double digitizer_resolution, plt_file_resolution, cut_corner_angle;
    bool check_consistency, default_parity, enable_extended_tools, enable_prop_editor;

    static storableClass record;
    // The storable factory: a default object.
    static storable *create();

    // Every field at its default, the default material types and grading
    // codes; the save flag cleared.
    VPrefs();
    ~VPrefs() override;

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;

    // The unit factors from a unit name (translated): "mm" 1, "cm" 10,
    // anything else 25.4; "m2" 1000000, "dm2" 10000, anything else
    // 92903.04; "Millimeters" 1, "Centimeters" 2, "Inches" 3, anything
    // else 0.
    void setLengthUnits(const char *name);
    void setAreaUnits(const char *name);
    void setDxfImportUnits(const char *name);
    // The names (translated) shown for the stored units.
    const char *lengthUnitName() const;
    const char *areaUnitName() const;
    const char *dxfImportUnitName() const;

    // Replaces the material types by copies of the shell's working list
    // material_types (or of the list given), in its order.
    void setMaterialTypes();
    void setMaterialTypes(const col_list *types);

    // The radius of a tool: 0 for a tool outside 1 to 5.
    double toolCompensation(int tool) const;

    // Every field is read or written through this one walk of the keys in
    // file order (so save and load cannot disagree).
    template <class V> void visitKeys(V &v);

private:
    void freeMaterialTypes();
};

// ---------------------------------------------------------------- the key table

// The keys of the preferences file, in file order.  V provides:
//   text(key, buffer, size), flag(key, bool &), number(key, double &),
//   integer(key, int &), tools(key, double[6]), codes(key, int[10][12]),
//   materials(count key, name key, correction key, col_list &).
template <class V> void VPrefs::visitKeys(V &v)
{
    v.text("userver_url", userver_url);
    v.text("username", username);
    v.text("printer_queue", printer_queue);
    v.text("cut_cmd", cut_cmd);
    v.text("plexon_cmd", plexon_cmd);
    v.text("font_path", font_path);
    v.text("dxf_importers", dxf_importers);
    v.text("ext_importer", ext_importer);
    v.text("ext_exporter", ext_exporter);
    v.text("ext_nesting", ext_nesting);
    v.text("digitizer_device", digitizer_device);
    v.text("digitizer_format", digitizer_format);
    v.text("reports_lang", reports_lang);
    v.text("default_font", default_font);
    v.flag("text_is_latin1", text_is_latin1);
    v.number("length_units", length_units);
    v.number("area_units", area_units);
    v.integer("dxf_import_units", dxf_import_units);
    v.flag("export_notool", export_notool);
    v.number("digitizer_resolution", digitizer_resolution);
    v.number("plt_file_resolution", plt_file_resolution);
    v.number("grid_snap", grid_snap);
    v.number("line_snap", line_snap);
    v.number("pick_dist", pick_dist);
    v.number("close_dist", close_dist);
    v.number("filter_dist", filter_dist);
    v.number("vect_filter_dist", vect_filter_dist);
    v.number("printer_real_length", printer_real_length);
    v.number("printer_real_width", printer_real_width);
    v.number("printer_measured_length", printer_measured_length);
    v.number("printer_measured_width", printer_measured_width);
    v.flag("draw_part_names", draw_part_names);
    v.flag("draw_grading_sizes", draw_grading_sizes);
    v.integer("drawing_tool", drawing_tool);
    v.flag("native_scanner_interface", native_scanner_interface);
    v.number("scanner_real_length", scanner_real_length);
    v.number("scanner_real_width", scanner_real_width);
    v.number("scanner_measured_length", scanner_measured_length);
    v.number("scanner_measured_width", scanner_measured_width);
    v.flag("scanner_auto_size", scanner_auto_size);
    v.number("scanner_min_x", scanner_min_x);
    v.number("scanner_max_x", scanner_max_x);
    v.number("scanner_min_y", scanner_min_y);
    v.number("scanner_max_y", scanner_max_y);
    v.number("scanner_filter", scanner_filter);
    v.number("scanner_fixed_radius", scanner_fixed_radius);
    v.flag("scanner_detect_holes", scanner_detect_holes);
    v.flag("scanner_fixed_holes", scanner_fixed_holes);
    v.number("scanner_brightness", scanner_brightness);
    v.number("scanner_contrast", scanner_contrast);
    v.number("page_width", page_width);
    v.number("page_height", page_height);
    v.number("top_margin", top_margin);
    v.number("left_margin", left_margin);
    v.number("right_margin", right_margin);
    v.number("bottom_margin", bottom_margin);
    v.flag("landscape", landscape);
    v.flag("printer_fill", printer_fill);
    v.flag("printer_paper_side", printer_paper_side);
    v.flag("printer_mode_ps", printer_mode_ps);
    v.integer("entry_point_mode", entry_point_mode);
    v.number("max_nesting_strip", max_nesting_strip);
    v.number("reinforcement_height", reinforcement_height);
    v.number("reinforcement_start", reinforcement_start);
    v.tools("cut_tool_compensation", cut_tool_compensation);
    v.number("cut_separation_gap", cut_separation_gap);
    v.flag("cut_symmetrics", cut_symmetrics);
    v.flag("cut_break_lines", cut_break_lines);
    v.integer("cut_break_tool", cut_break_tool);
    v.number("cut_break_length", cut_break_length);
    v.number("cut_break_separation", cut_break_separation);
    v.flag("show_ruler", show_ruler);
    v.flag("show_grid", show_grid);
    v.flag("snap_to_grid", snap_to_grid);
    v.flag("snap_to_lines", snap_to_lines);
    v.flag("show_file_toolbar", show_file_toolbar);
    v.flag("show_draw_toolbar", show_draw_toolbar);
    v.integer("toolbar_display_mode", toolbar_display_mode);
    v.number("def_parallel_dist", def_parallel_dist);
    v.number("def_margin_dist", def_margin_dist);
    v.number("def_marker_dist", def_marker_dist);
    v.number("def_marker_thickness", def_marker_thickness);
    v.number("def_hole_diameter", def_hole_diameter);
    v.number("def_hole_spacing", def_hole_spacing);
    v.number("def_hole_dist", def_hole_dist);
    v.number("def_notch_width", def_notch_width);
    v.number("def_notch_deepness", def_notch_deepness);
    v.number("def_notch_roundcorners", def_notch_roundcorners);
    v.number("def_chanfer_dist", def_chanfer_dist);
    v.number("def_arc_radius", def_arc_radius);
    v.codes("grading_code_symbols", grading_code_symbols);
    v.number("grading_code_scale", grading_code_scale);
    v.number("grading_code_spacing", grading_code_spacing);
    v.number("grading_code_half_spacing", grading_code_half_spacing);
    v.flag("grading_code_side", grading_code_side);
    v.integer("grading_system", grading_system);
    v.number("grading_min", grading_min);
    v.number("grading_max", grading_max);
    v.number("grading_base", grading_base);
    v.number("grading_step", grading_step);
    v.number("grading_last_len", grading_last_len);
    v.number("grading_toe_len", grading_toe_len);
    v.number("grading_last_len_incr", grading_last_len_incr);
    v.number("grading_toe_len_incr", grading_toe_len_incr);
    v.number("cut_corner_angle", cut_corner_angle);
    v.flag("check_consistency", check_consistency);
    v.flag("default_parity", default_parity);
    v.flag("enable_extended_tools", enable_extended_tools);
    v.flag("enable_prop_editor", enable_prop_editor);
    v.materials("material_types_count", "material_type", "cons_corr", material_type_list);
}

// Where the preferences file lives: "korvel.rc" in $USERPROFILE when set,
// else in $XDG_CONFIG_HOME/korvel (~/.config/korvel, the home folder as
// quendal::home_folder gives it); the folder is created when missing.  Empty
// when the user has no home folder: the preferences are then the defaults
// and are not written.
std::string prefs_file_path();

// Reads the preferences file; never null.  When nothing usable is read,
// "Error reading preferences file !" goes to the log and a default object
// is returned; a file that exists but cannot be used is first kept as
// PATH.bad, so the settings in it are not lost when the defaults are
// written back at exit.
VPrefs *read_prefs_file(const std::string &path);

// Writes the object as the preferences file (through a temporary file that
// is renamed over the old one).  False when it could not be written, or when
// an unusable file at that path could not be kept aside at start.
bool write_prefs_file(VPrefs *object, const std::string &path);

#endif
