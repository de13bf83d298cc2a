// The main window `Korvel`: menu bar, the file and draw toolbars, the work
// area with rulers, scrollbars and the parts toolbar, and the status row.
// The menus are built from the tables below, one table per menu in the
// order the menus are created; a submenu's table comes before the table of
// the menu that holds its item.
#include <gdk/gdkkeysyms.h>

#include <vector>

#include "callbacks.h"
#include "interface.h"
#include "intl.h"
#include "support.h"

namespace {

// The kind selects how build_menu makes the row's widget. A hidden item is built, named and
// connected like a plain one but not shown; an active check differs from a plain check only in its
// starting state; a separator carries no text and a submenu item carries a menu in place of a
// handler.
enum class row_kind { item, hidden_item, check, check_active, separator, submenu };

// Declared ahead because a row points to a menu and a menu points to its rows.
struct menu_def;

// One line of a menu as constant data. The field order matters: the macros below fill the rows by
// position, so a field added in the middle must be added in each of them too. The pointers refer
// to literals and tables that live as long as the program, so nothing here is freed.
struct menu_row {
    // Key of the widget in the window's lookup table, so it must be unique in the whole window,
    // not just in its menu. The spellings "separator8" and "separador8" are two different keys;
    // making them alike would leave only one of the two to be found.
    const char *name;
    row_kind kind;
    const char *text;        // untranslated; null for separators
    // Zero makes build_menu skip the accelerator, whatever the modifiers say.
    guint key;               // accelerator key, 0 for none
    // Kept as a plain number so that masks can be joined with | in the tables without a cast;
    // build_menu casts it once when it sets the accelerator.
    guint mods;              // accelerator modifiers
    const char *tooltip;     // untranslated; null for none
    // Stored in GTK's generic callback type, so the compiler does not check the handler's
    // parameters. An "activate" handler gets the menu item and the user data, which is null for
    // each connection of this window.
    GCallback handler;       // "activate" handler; null for separators and submenu items
    // Null in the rows of the other kinds. build_menu follows it without a test when the kind is
    // submenu, so a submenu row must have it set.
    const menu_def *submenu; // the menu a submenu item opens
};

// A menu's rows with their number, since the array's length is lost once it is passed as a
// pointer. The count comes from G_N_ELEMENTS on the array itself, so adding a row needs no other
// change.
struct menu_def {
    const char *name;
    const menu_row *rows;
    size_t count;
};

// Marks a key that works with no modifier held, as F3 or Escape does. It is not the sign for a
// missing accelerator: that is the zero in the key column.
constexpr guint NONE = 0;
// Short names keep the tables readable: C is Control, S is Shift and A is the first modifier,
// normally Alt. They combine as in C|S for Control and Shift together.
constexpr guint C = GDK_CONTROL_MASK;
constexpr guint S = GDK_SHIFT_MASK;
constexpr guint A = GDK_MOD1_MASK;

// Each macro fills all eight fields of a row and fixes the kind, so a table line gives only what
// varies. G_CALLBACK casts the handler. The texts arrive wrapped in N_, which leaves them
// untranslated.
#define ITEM(name, text, key, mods, tip, handler) \
    {name, row_kind::item, text, key, mods, tip, G_CALLBACK(handler), nullptr}
// Same fields as a plain item. Only the kind differs, which makes build_menu add the item without
// showing it.
#define HIDDEN(name, text, key, mods, tip, handler) \
    {name, row_kind::hidden_item, text, key, mods, tip, G_CALLBACK(handler), nullptr}
#define CHECK(name, text, key, mods, tip, handler) \
    {name, row_kind::check, text, key, mods, tip, G_CALLBACK(handler), nullptr}
// For options that are on when the window opens. The tick is all it sets: the handler is not yet
// connected at that time, so the thing the option controls must itself start in the matching
// state.
#define CHECK_ON(name, text, key, mods, tip, handler) \
    {name, row_kind::check_active, text, key, mods, tip, G_CALLBACK(handler), nullptr}
// Takes the menu by name and stores its address. The definition must therefore stand above the
// table that uses it, which is why inner menus come first. Key and handler are zero and null, so
// the item does nothing but open its menu.
#define SUBMENU(name, text, tip, def) \
    {name, row_kind::submenu, text, 0, 0, tip, nullptr, &def}
// The full form of a separator, with a tooltip; SEPARATOR_1 passes null for it.
#define SEPARATOR_2(name, tip) \
    {name, row_kind::separator, nullptr, 0, 0, tip, nullptr, nullptr}
#define SEPARATOR_1(name) SEPARATOR_2(name, nullptr)
// Returns its third argument. The separator's own arguments come first in the list and push the
// two macro names along, so their number decides which name lands in third place.
#define SEPARATOR_PICK(_1, _2, macro, ...) macro
// Lets SEPARATOR take one or two arguments. With a name alone the list is name, SEPARATOR_2,
// SEPARATOR_1, unused, and the third entry is SEPARATOR_1. With a name and a tip it is name, tip,
// SEPARATOR_2, and the rest follows. The last word is a filler that keeps the variable part from
// being empty in the one-argument case.
#define SEPARATOR(...) SEPARATOR_PICK(__VA_ARGS__, SEPARATOR_2, SEPARATOR_1, unused)(__VA_ARGS__)

// Opened from the File menu. To add a row, write a line here and declare its handler in the
// callbacks header; the count and the connection follow from the table.
const menu_row reports_menu_rows[] = {
    ITEM("print_report", N_("_Print Report..."), 0, 0, N_("Print a model report including consumption estimates and other statistics."), on_print_report_activate),
    ITEM("save_report_as_pdf_file", N_("_Save Report as PDF File..."), 0, 0, N_("Save a report to a PDF File."), on_save_report_as_pdf_file_activate),
    ITEM("export_report_data", N_("_Export Report Data..."), 0, 0, N_("Export Report Data to HTML file (readable by word processors and spreadsheets)."), on_export_report_data_activate),
};
// The name is given to the menu widget, while the item that opens it is called "reports". Both go
// into the same lookup table, so the two must differ.
const menu_def reports_menu_def = {"reports_menu", reports_menu_rows, G_N_ELEMENTS(reports_menu_rows)};

// The menu is "import_menu_menu" because its item already uses "import_menu". The export menu
// below follows the same pattern.
const menu_row import_menu_menu_rows[] = {
    ITEM("import_dxf_xml_file", N_("Import _DXF File..."), 0, 0, N_("Import one or many parts from an external DXF File."), on_import_dxf_xml_file_activate),
    ITEM("import_cnc_file", N_("Import _CNC File..."), 0, 0, N_("Import ISO CNC FILE."), on_import_cnc_file_activate),
    ITEM("import_hpgl_plt_file", N_("Import _HPGL PLT File..."), 0, 0, N_("Import PLT File."), on_import_hpgl_plt_file_activate),
    ITEM("import_dastrel_vhd_file", N_("Import Dastrel _VHD File..."), 0, 0, N_("Import a Dastrel digitized material file."), on_import_dastrel_vhd_file_activate),
    ITEM("external_importer", N_("_External Importer"), 0, 0, N_("Use an external importer program to import non-DXF model files."), on_external_importer_activate),
};
const menu_def import_menu_menu_def = {"import_menu_menu", import_menu_menu_rows, G_N_ELEMENTS(import_menu_menu_rows)};

// Rows with a null tooltip are left without one: build_menu tests the pointer before it
// translates, so null never reaches gettext.
const menu_row export_menu_menu_rows[] = {
    ITEM("export_dxf_file", N_("Export AAMA _DXF File..."), 0, 0, N_("Export model to a DXF File (ANSI AAMA-292 format)."), on_export_dxf_file_activate),
    ITEM("export_simple_dxf_file", N_("Export simple D_XF File..."), 0, 0, N_("Export another type of DXF files."), on_export_simple_dxf_file_activate),
    ITEM("export_hpgl_plt_file", N_("Export _HPGL PLT File..."), 0, 0, N_("Export selected part to a HPGL PLT File."), on_export_hpgl_plt_file_activate),
    ITEM("export_pdf_file", N_("Export _PDF File..."), 0, 0, N_("Export selected part to PDF File."), on_export_pdf_file_activate),
    ITEM("external_exporter", N_("_External Exporter"), 0, 0, nullptr, on_external_exporter_activate),
    ITEM("export_base_sizes_aama_dxf", N_("Export Base Sizes AAMA DXF..."), 0, 0, nullptr, on_export_base_sizes_aama_dxf_activate),
    ITEM("export_base_parts_simple_dxf", N_("Export Base Parts SimpleDXF..."), 0, 0, nullptr, on_export_base_parts_simple_dxf_activate),
    ITEM("export_selected_parts_aama_dxf", N_("Export Selected Parts AAMA DXF..."), 0, 0, N_("Export parts selected in the Cut/Print Samples Dialog"), on_export_selected_parts_aama_dxf_activate),
    ITEM("export_selected_parts_simple_dxf", N_("Export Selected Parts SimpleDXF..."), 0, 0, N_("Export parts selected in the Cut/Print Samples Dialog"), on_export_selected_parts_simple_dxf_activate),
};
const menu_def export_menu_menu_def = {"export_menu_menu", export_menu_menu_rows, G_N_ELEMENTS(export_menu_menu_rows)};

// The three submenus at the end refer to tables defined above this one. GTK matches accelerator
// keys without regard to case, so Save and Save As, both on the S key, are told apart by the Shift
// mask alone.
const menu_row file1_menu_rows[] = {
    ITEM("new_file", N_("_New File"), 0, 0, N_("Delete current model and start a new empty one."), on_new_file_activate),
    ITEM("open", N_("_Open..."), GDK_o, C, N_("Open a model file."), on_open_activate),
    ITEM("merge_model", N_("_Merge Model..."), 0, 0, N_("Import parts from another model file."), on_merge_model_activate),
    ITEM("save", N_("_Save"), GDK_s, C, N_("Save model to previous file."), on_save_activate),
    ITEM("save_as", N_("Save _As..."), GDK_s, C|S, N_("Save model to a different file."), on_save_as_activate),
    SEPARATOR("separator1"),
    ITEM("model_properties", N_("Model _Properties..."), 0, 0, N_("Edit model properties (reference, notes, etc.)"), on_model_properties_activate),
    SEPARATOR("separator14"),
    ITEM("login", N_("_Login into Server..."), 0, 0, N_("Login into an Velmar (tm) Server over the Internet."), on_login_activate),
    ITEM("logout", N_("Logou_t..."), 0, 0, N_("Logout from a Velmar (tm) Server."), on_logout_activate),
    ITEM("download_from_server", N_("_Download from server..."), 0, 0, N_("Download a model stored on a Velmar (tm) server."), on_download_from_server_activate),
    ITEM("upload_to_server", N_("_Upload to server..."), 0, 0, N_("Upload/Save current model into a Velmar (tm) Server."), on_upload_to_server_activate),
    SEPARATOR("separator3"),
    ITEM("scan_image", N_("Scan _Image..."), 0, 0, N_("Vectorize parts using a scanner acquired image."), on_scan_image_activate),
    ITEM("vectorize_image_file", N_("_Vectorize PGM/PNM Image File..."), 0, 0, N_("Vectorize parts from a image stored in a grayscale raw-PGM/PNM file. If your image is stored in another format, you can convert it using gimp or the command line pbm/pgm/pnm family of programs."), on_vectorize_image_file_activate),
    SEPARATOR("separator12", N_("Vectorize parts from a scanner image.")),
    ITEM("cut_print_part", N_("Pr_int Selected Part"), 0, 0, N_("Print selected part."), on_cut_print_part_activate),
    ITEM("cut_samples", N_("_Cut/Print Samples..."), GDK_p, C, N_("Nest and Print / Cut parts in sheets of paper or other material."), on_cut_samples_activate),
    SEPARATOR("separator49"),
    SUBMENU("reports", N_("_Reports"), N_("Comsumption reports"), reports_menu_def),
    SUBMENU("import_menu", N_("Impo_rt"), N_("Import foreign files."), import_menu_menu_def),
    SUBMENU("export_menu", N_("E_xport"), nullptr, export_menu_menu_def),
    SEPARATOR("separator25"),
    ITEM("exit", N_("_Exit"), GDK_q, C, N_("Leave this program."), on_exit_activate),
};
const menu_def file1_menu_def = {"file1_menu", file1_menu_rows, G_N_ELEMENTS(file1_menu_rows)};

// Cancel sits on Escape without a modifier, so the key works throughout the window while no
// earlier key handler takes it. The last row is built and connected but hidden; it can be reached
// by its name "test" only.
const menu_row edit1_menu_rows[] = {
    ITEM("undo_menuitem", N_("_Undo"), GDK_z, C, N_("Undo changes produced by the last operation in selected part."), on_undo_menuitem_activate),
    ITEM("redo_menuitem", N_("_Redo"), GDK_y, C, N_("Redo - Cancel previous undo."), on_redo_menuitem_activate),
    ITEM("cancel", N_("Cance_l"), GDK_Escape, NONE, N_("Cancel current operation."), on_cancel_activate),
    SEPARATOR("separator8"),
    ITEM("delete_sel", N_("_Delete"), GDK_d, C, N_("Delete selected lines."), on_delete_sel_activate),
    ITEM("cut", N_("Cu_t"), GDK_x, C, N_("Delete selected lines, but keep a copy in the clipboard."), on_cut_activate),
    ITEM("copy", N_("_Copy"), GDK_c, C, N_("Copy selection to clipboard."), on_copy_activate),
    ITEM("paste", N_("_Paste"), GDK_v, C, N_("Insert clipboard contents into the current part (as auxiliary lines)."), on_paste_activate),
    ITEM("paste_as_new_part", N_("Paste as _New Part"), GDK_v, C|S, N_("Create a new part using the lines saved in the clipboard."), on_paste_as_new_part_activate),
    SEPARATOR("separador8"),
    ITEM("edit_3d_line_properties", N_("Edit 3D Line Properties..."), GDK_3, C, N_("Change Elev, Thickness and vertical angle on selected lines."), on_edit_3d_line_properties_activate),
    SEPARATOR("separator16"),
    ITEM("invert_selection", N_("_Invert Selection"), GDK_a, C|S, N_("Select all lines except the ones that were previously selected."), on_invert_selection_activate),
    ITEM("select_all", N_("_Select All"), GDK_a, C, N_("Select all lines."), on_select_all_activate),
    ITEM("select_holes", N_("Select _Holes..."), 0, 0, N_("Select holes/marks smaller than a specific radius."), on_select_holes_activate),
    SEPARATOR("separator43"),
    ITEM("delete_last_point", N_("_Erase last point"), 0, 0, N_("Erase the last drawn point (while drawing)."), on_delete_last_point_activate),
    ITEM("inspect_coordinates", N_("_Inspect Coordinates"), 0, 0, nullptr, on_inspect_coordinates_activate),
    ITEM("no_tool1", N_("_No Tool"), GDK_0, C, N_("Selected lines have no tool"), on_no_tool1_activate),
    HIDDEN("test", N_("Test/Debug"), 0, 0, N_("For internal use only (debug)."), on_test_activate),
};
const menu_def edit1_menu_def = {"edit1_menu", edit1_menu_rows, G_N_ELEMENTS(edit1_menu_rows)};

// The open and the closed curve share one handler, and both connections pass null user data. The
// item passed as first argument is therefore the only thing in the call that tells them apart. The
// base point and the coordinates entry share F2, with and without Control.
const menu_row draw_menu_rows[] = {
    ITEM("draw_polyline", N_("_Lines"), GDK_l, C, N_("Draw freehand using the right mouse button or polygons using the left mouse button. Switch buttons to finish drawing."), on_draw_polyline_activate),
    ITEM("draw_curve", N_("_Curves"), GDK_l, C|S, N_("Draw a smooth curve."), on_draw_curve_activate),
    ITEM("draw_closed_curve", N_("Closed C_urves"), 0, 0, N_("Draw a closed smooth curve."), on_draw_curve_activate),
    SEPARATOR("separator44"),
    ITEM("rectangles", N_("_Rectangles..."), GDK_r, C, N_("Draw exact measured rectangles."), on_rectangles_activate),
    ITEM("polygons", N_("_Polygons..."), 0, 0, N_("Draw polygons."), on_polygons_activate),
    ITEM("arcs_circles_ellipses", N_("_Arcs / Circles / Ellipses..."), 0, 0, N_("Draw exact arcs, circles, ellipses and inscribed polygons..."), on_arcs_circles_ellipses_activate),
    ITEM("text_outlines", N_("Text _Outlines..."), GDK_t, C, N_("Draw text outlines using specific fonts."), on_text_outlines_activate),
    ITEM("text_over_curve", N_("_Text over Curve"), 0, 0, N_("Draw text outlines over an existing curve/line."), on_text_over_curve_activate),
    SEPARATOR("separator34"),
    ITEM("parallel_line", N_("Parallel L_ines..."), 0, 0, N_("Create parallel lines."), on_parallel_line_activate),
    ITEM("parallel_over_point", N_("Parallel o_ver Point"), 0, 0, N_("Draw a parallel line over the point indicated by the cursor."), on_parallel_over_point_activate),
    ITEM("perpendicular_line", N_("Perpendicular li_nes..."), 0, 0, N_("Draw perpendicular lines, normal to the selected line."), on_perpendicular_line_activate),
    ITEM("tangent_lines", N_("Tan_gent Lines"), 0, 0, nullptr, on_tangent_lines_activate),
    ITEM("mirror", N_("_Mirror Lines"), 0, 0, N_("Mirror existing lines over an axis defined by two points."), on_mirror_activate),
    ITEM("add_holes", N_("_Holes / Circles..."), 0, 0, N_("Place circular holes by pointing with the mouse."), on_add_holes_activate),
    SEPARATOR("separator35"),
    ITEM("coordinates_base_point", N_("Set Draw _Base Point"), GDK_F2, C, N_("Set the initial draw position used to draw new lines, elipses, polygons, text, and also as a center to perform exact transformations."), on_coordinates_base_point_activate),
    ITEM("coordinates", N_("_Enter Coordinates..."), GDK_F2, NONE, N_("Enter exact coordinates using the keyboard to draw polygonal lines."), on_coordinates_activate),
};
const menu_def draw_menu_def = {"draw_menu", draw_menu_rows, G_N_ELEMENTS(draw_menu_rows)};

// The six rows use one handler, whose name mentions the left side only. It receives the activated
// item and null data, so the direction can come only from which item it was. A renamed row must
// keep in step with the code that recognises it.
const menu_row align_menu_rows[] = {
    ITEM("align_left", N_("_Left"), 0, 0, N_("Align selected lines to the left."), on_align_left_activate),
    ITEM("align_right", N_("_Right"), 0, 0, N_("Align selected lines to the right."), on_align_left_activate),
    ITEM("center", N_("_Center"), 0, 0, N_("Align selected lines to the center (horizontaly)."), on_align_left_activate),
    SEPARATOR("separador2"),
    ITEM("align_top", N_("_Top"), 0, 0, N_("Align selected lines to the top."), on_align_left_activate),
    ITEM("align_bottom", N_("_Bottom"), 0, 0, N_("Align selected lines to the bottom."), on_align_left_activate),
    ITEM("align_middle", N_("_Middle"), 0, 0, N_("Align selected lines to the middle (vertically)"), on_align_left_activate),
};
const menu_def align_menu_def = {"align_menu", align_menu_rows, G_N_ELEMENTS(align_menu_rows)};

// The align submenu stands in the middle of this table but its rows are built before the rows that
// follow it here, since build_menu goes into a submenu as soon as it has made the item. The order
// on screen is not affected.
const menu_row tools_menu_rows[] = {
    ITEM("edit_point", N_("_Edit Points"), 0, 0, N_("Change points in the selected line."), on_edit_point_activate),
    ITEM("insert_points", N_("_Insert Points"), 0, 0, N_("Insert points in the selected line without actually changing the line."), on_insert_points_activate),
    ITEM("add_points", N_("Add _Points"), 0, 0, N_("Add points to the selected line (changing it)."), on_add_points_activate),
    ITEM("remove_points", N_("_Remove Points"), 0, 0, N_("Remove points from the selected line."), on_remove_points_activate),
    ITEM("mi_ddle_point", N_("Insert Mi_ddle Point"), 0, 0, N_("Insert a point in the exact middle of a selected line region."), on_mi_ddle_point_activate),
    SEPARATOR("separator18"),
    ITEM("smooth_line", N_("Smoot_h Line"), 0, 0, N_("Smooth a part of the selected line."), on_smooth_line_activate),
    ITEM("blend_line", N_("_Blend Line"), 0, 0, N_("Build smooth curves interpolating the selected line's control points."), on_blend_line_activate),
    ITEM("move_line", N_("_Move Line"), 0, 0, N_("Move many lines or just part of a line."), on_move_line_activate),
    ITEM("rotate_line", N_("R_otate Line"), 0, 0, N_("Rotate many lines or just part of a line."), on_rotate_line_activate),
    ITEM("scale_line", N_("_Scale Line"), 0, 0, N_("Scale many lines or just part of a line."), on_scale_line_activate),
    ITEM("exact_transformations", N_("Exact _Transformations..."), GDK_F12, C, N_("Rotate, Rescale, Translate using exact numeric values (angles, scale factors, etc.)"), on_exact_transformations_activate),
    SEPARATOR("separator15"),
    ITEM("chamfer", N_("_Chanfer Corner"), 0, 0, N_("Chamfer corners in the selected line."), on_chamfer_activate),
    ITEM("arc", N_("_Arc Corner"), 0, 0, N_("Round corners in the selected line using arcs."), on_arc_activate),
    SEPARATOR("separator45"),
    SUBMENU("align", N_("Ali_gn"), N_("Align lines"), align_menu_def),
    SEPARATOR("separador1"),
    ITEM("mark_center", N_("Mar_k Center"), 0, 0, N_("Insert an auxiliary mark at the center of the selection."), on_mark_center_activate),
    ITEM("mark_intersection", N_("Mark I_ntersection"), 0, 0, N_("Insert an auxiliary mark at the nearest intersection of two lines."), on_mark_intersection_activate),
    ITEM("mark_middle_point", N_("Mark Midd_le Point"), 0, 0, N_("Draw a mark point over the middle of the selected line region."), on_mark_middle_point_activate),
    ITEM("mark_quadrants", N_("Mark _Quadrants"), 0, 0, N_("Mark Quadrants"), on_mark_quadrants_activate),
    SEPARATOR("separador5"),
    ITEM("optimize_tools_by_radius", N_("_Optimize tools by Diameter"), 0, 0, N_("Change all model line's tool according to the nearest tool radius."), on_optimize_tools_by_radius_activate),
    ITEM("switch_tools", N_("_Switch tools..."), 0, 0, N_("Switch tools according to line types."), on_switch_tools_activate),
    ITEM("change_drill_radius", N_("Change _Drill Radius..."), 0, 0, N_("Change holes/drill radius on selected lines."), on_change_drill_radius_activate),
    ITEM("center_on_curve", N_("Center on curve"), GDK_space, C, N_("Move selected line's center to nearest point on a curve."), on_center_on_curve_activate),
    SEPARATOR("separator53"),
    ITEM("measure_angles", N_("Measure Angles"), 0, 0, N_("Measure the angle between two lines."), on_measure_angles_activate),
};
const menu_def tools_menu_def = {"tools_menu", tools_menu_rows, G_N_ELEMENTS(tools_menu_rows)};

// Opened from the Border menu. No row has an accelerator, and the two patterns named as
// "clipboard" in the tooltips depend on what was copied before.
const menu_row fill1_menu_rows[] = {
    ITEM("hatch", N_("Line Hatch..."), 0, 0, N_("Hatch a closed area with horizontal lines."), on_hatch_activate),
    ITEM("single_line_hatch", N_("Single-Line Hatch"), 0, 0, N_("Hatch a closed area with connected horizontal lines."), on_single_line_hatch_activate),
    ITEM("curved_hatch", N_("Curved Hatch..."), 0, 0, N_("Fill a closed line with a curved line pattern (clipboard)."), on_curved_hatch_activate),
    ITEM("fill", N_("Pattern Fill..."), 0, 0, N_("Fill a closed area with a pattern (clipboard)."), on_fill_activate),
};
const menu_def fill1_menu_def = {"fill1_menu", fill1_menu_rows, G_N_ELEMENTS(fill1_menu_rows)};

// One key, Insert, serves three commands: Control defines the point, Shift freezes it and both
// together release it. Changing the modifiers of one row can therefore make it collide with its
// neighbour.
const menu_row entry_exit_points_menu_rows[] = {
    ITEM("define_entry_point", N_("Define Entr_y Point"), GDK_Insert, C, N_("Define the first/last point in a closed line."), on_define_entry_point_activate),
    ITEM("freeze_entry_point", N_("_Freeze Entry Point"), GDK_Insert, S, N_("Freeze the first/last point in a closed line."), on_freeze_entry_point_activate),
    ITEM("release_entry_point", N_("_Release Entry Point"), GDK_Insert, C|S, N_("Release the entry point in a closed line."), on_release_entry_point_activate),
    ITEM("add_cut_entry", N_("Add Cut Entry"), GDK_Home, C, N_("Insert an arc or triangle shaped cut entry / exit point."), on_add_cut_entry_activate),
    ITEM("remove_cut_entry", N_("Remove Cut Entry"), 0, 0, nullptr, on_remove_cut_entry_activate),
};
const menu_def entry_exit_points_menu_def = {"entry_exit_points_menu", entry_exit_points_menu_rows, G_N_ELEMENTS(entry_exit_points_menu_rows)};

// The first three rows share a handler and, as user data is null, differ for it only by the item.
// The side switch has its own. The arrow keys follow the meaning: left, up for the centre, right,
// and down to switch, each with Control and Shift.
const menu_row tool_compensation_menu_rows[] = {
    ITEM("force_comp_left", N_("Force Comp. Left"), GDK_Left, C|S, N_("Left Tool Compensation"), on_force_comp_left_activate),
    ITEM("force_comp_center", N_("Force Comp. Center"), GDK_Up, C|S, N_("Disable/Center Tool Compensation"), on_force_comp_left_activate),
    ITEM("force_comp_right", N_("Force Comp. Right"), GDK_Right, C|S, N_("Right Tool Compensation"), on_force_comp_left_activate),
    ITEM("switch_side", N_("Switch Comp. Side"), GDK_Down, C|S, N_("Switch compensation sides on all selected lines."), on_switch_side_activate),
};
const menu_def tool_compensation_menu_def = {"tool_compensation_menu", tool_compensation_menu_rows, G_N_ELEMENTS(tool_compensation_menu_rows)};

// The handler names are built from "on_", the item's name and "_activate", which explains the
// double underscore in on__3d_profile_activate: the item's own name begins with one.
const menu_row tree_d_profile_menu_rows[] = {
    ITEM("_3d_profile", N_("Normal 3D Profile..."), 0, 0, N_("Create 3D Profile using scanlines perpendicular to original profile curve."), on__3d_profile_activate),
    ITEM("Tangential_3d_profile", N_("Tangential 3D Profile..."), 0, 0, N_("Create 3D Profile using scanlines parallel to the original profile curve."), on_Tangential_3d_profile_activate),
    ITEM("curved_3d_profile", N_("Curved 3d Profile..."), 0, 0, N_("Execute a 3D profile using curved scan lines."), on_curved_3d_profile_activate),
    ITEM("revolution_3d_profile", N_("Revolution 3D Profile..."), 0, 0, N_("Create a revolution 3D profile using a base curve for each scanline"), on_revolution_3d_profile_activate),
    ITEM("convolution_3d_profile", N_("Convolution Grid 3D Profile"), 0, 0, N_("Convolution Grid 3D Profile"), on_convolution_3d_profile_activate),
    ITEM("normal_5d_profile", N_("Normal 5Axis 3D Profile"), 0, 0, nullptr, on_normal_5d_profile_activate),
};
const menu_def tree_d_profile_menu_def = {"tree_d_profile_menu", tree_d_profile_menu_rows, G_N_ELEMENTS(tree_d_profile_menu_rows)};

// Trim and extend are written with the upper case key, but GTK folds the key's case, so the letter
// itself does not ask for Shift: trim is Control+K, and extend is Control+Shift+K because of its S
// mask. The four submenus at the end refer to the tables above.
const menu_row border_menu_rows[] = {
    ITEM("extend_line", N_("_Extend Line"), GDK_K, C|S, N_("Extend a line until it touches another line."), on_extend_line_activate),
    ITEM("trim", N_("_Trim Line"), GDK_K, C, N_("Cut a line at the intersection with another line."), on_trim_activate),
    ITEM("cut_line", N_("Cut _At Distance..."), 0, 0, N_("Cut a line at a specified distance from a ending point."), on_cut_line_activate),
    ITEM("extend_distance", N_("Extend _Distance..."), 0, 0, N_("Extend a line specifiying the extension length."), on_extend_distance_activate),
    SEPARATOR("separator22"),
    ITEM("break_line", N_("_Break Line"), GDK_b, C|S, N_("Break a line into two parts, over a selected point."), on_break_line_activate),
    ITEM("join_lines", N_("_Join Lines"), GDK_j, C, N_("Join two or more lines: try to join all non-closed lines whose ending points are close to each other."), on_join_lines_activate),
    ITEM("connect_lines", N_("Co_nnect Lines"), 0, 0, N_("Connect several lines forming a single line."), on_connect_lines_activate),
    ITEM("close_line", N_("_Close Line"), 0, 0, N_("Transform selected line into a closed line."), on_close_line_activate),
    ITEM("open_line", N_("_Open Line"), 0, 0, N_("Transform selected line into a open line."), on_open_line_activate),
    ITEM("break_at_corners", N_("Break at corners"), GDK_4, C, N_("Break line at each corner."), on_break_at_corners_activate),
    SEPARATOR("separator42"),
    ITEM("add_margin", N_("Add Mar_gin..."), GDK_m, C, N_("Extend an area using a paralell line."), on_add_margin_activate),
    ITEM("close_with_border", N_("Close _with Border"), GDK_b, C, N_("Create a closed line by joining a simple line with a part of an existing border."), on_close_with_border_activate),
    ITEM("close_with_mirror", N_("Close with _Mirror"), GDK_8, C, N_("Create a closed line after joining the selected line and it's mirror."), on_close_with_mirror_activate),
    SEPARATOR("separator10"),
    ITEM("add_notch", N_("Add _Notch"), 0, 0, N_("Insert notches in the selected line."), on_add_notch_activate),
    ITEM("add_marker", N_("Add Mar_ker"), 0, 0, N_("Define marker lines around parts of selected lines."), on_add_marker_activate),
    ITEM("displace_holes", N_("Displace _Holes"), 0, 0, N_("Displace many holes around parts of selected lines."), on_displace_holes_activate),
    ITEM("displace_pattern", N_("Displace _Pattern"), 0, 0, N_("Displace clipboard copies as a pattern over a line."), on_displace_pattern_activate),
    ITEM("helical_path", N_("Helical Path"), 0, 0, N_("Create an helical path around an exsiting line."), on_helical_path_activate),
    SEPARATOR("separator51"),
    ITEM("revert_line", N_("Revert Lines"), 0, 0, N_("Revert point sequence number on selected lines(first point <> last point)."), on_revert_line_activate),
    ITEM("join_bridge", N_("Join with Bridge"), 0, 0, N_("Join two lines using a bridge."), on_join_bridge_activate),
    ITEM("toggle_forced_close", N_("Toggle Forced Close"), GDK_Home, C|S, N_("Toggle forced close ON/OFF."), on_toggle_forced_close_activate),
    SUBMENU("fill1", N_("Hatch and Fill"), nullptr, fill1_menu_def),
    SUBMENU("entry_exit_points", N_("Entry-Exit Points"), nullptr, entry_exit_points_menu_def),
    SUBMENU("tool_compensation", N_("Tool Compensation"), nullptr, tool_compensation_menu_def),
    SUBMENU("tree_d_profile", N_("3D Profile"), nullptr, tree_d_profile_menu_def),
};
const menu_def border_menu_def = {"border_menu", border_menu_rows, G_N_ELEMENTS(border_menu_rows)};

// Rows with "..." in their text and those without are built alike; the dots are part of the label
// only. Control+E and Control+Shift+E make the two kinds of new part, and F3 needs no modifier.
const menu_row part1_menu_rows[] = {
    ITEM("part_properites", N_("_Properties..."), GDK_F3, NONE, N_("Edit part properties (reference, quantities, qualities, nesting hints, notes, etc.)"), on_part_properites_activate),
    SEPARATOR("separator21"),
    ITEM("stretch_directions", N_("Ne_sting Directions"), 0, 0, N_("Define nesting directions."), on_stretch_directions_activate),
    ITEM("grading_direction", N_("_Grading Direction"), 0, 0, N_("Define grading direction vector."), on_grading_direction_activate),
    SEPARATOR("separator5"),
    ITEM("aux_to_part", N_("Au_x Line to Part"), GDK_1, C, N_("Move selected lines from the set of auxiliary lines to the part."), on_aux_to_part_activate),
    ITEM("part_to_aux", N_("Part Line to _Aux"), 0, 0, N_("Remove selected lines from the part and put it back into the auxiliary lines."), on_part_to_aux_activate),
    SEPARATOR("separator19"),
    ITEM("new_empty_part", N_("New _Empty Part"), GDK_e, C, N_("Create a new empty part."), on_new_empty_part_activate),
    ITEM("new_rectangle_part", N_("New _Rectangle Part..."), GDK_e, C|S, N_("Create a new rectangular part."), on_new_rectangle_part_activate),
    ITEM("delete_part", N_("De_lete Part"), 0, 0, N_("Delete selected part."), on_delete_part_activate),
    ITEM("duplicate_part", N_("D_uplicate Part"), GDK_F4, C, N_("Create a copy of the selected part."), on_duplicate_part_activate),
    SEPARATOR("separator28"),
    ITEM("add_grading_code", N_("_Insert Grading Code"), 0, 0, N_("Define a place to insert a grading code."), on_add_grading_code_activate),
    ITEM("force_grading_code", N_("_Force Grading Code"), 0, 0, N_("Imediately insert a grading code in the outside border, near to the cursor position."), on_force_grading_code_activate),
    ITEM("define_reference_text_point", N_("Define Reference _Text Point"), 0, 0, N_("Define a point where a size and reference text will be placed."), on_define_reference_text_point_activate),
    ITEM("define_pattern_alignment_point", N_("Define pattern alignment point"), 0, 0, N_("Define a material pattern alignment point."), on_define_pattern_alignment_point_activate),
    SEPARATOR("separador6"),
    ITEM("sort_lines", N_("Manual Sort Lines"), GDK_m, A, N_("Define line cutting/drawing sequence."), on_sort_lines_activate),
    ITEM("auto_sort_lines", N_("Auto Sort Lines"), 0, 0, N_("Automatically define the line cutting/drawing sequence."), on_auto_sort_lines_activate),
    SEPARATOR("separator54"),
    ITEM("turn_upside_down", N_("Turn Upside-Down"), 0, 0, nullptr, on_turn_upside_down_activate),
    SEPARATOR("separator39"),
    ITEM("consumption_mask", N_("_Consumption Mask"), 0, 0, N_("Show a consumption mask including estimated wasted material areas."), on_consumption_mask_activate),
    ITEM("all_consumption_masks", N_("All Consumption Masks"), 0, 0, N_("Generate Comsumption Masks for all Parts."), on_all_consumption_masks_activate),
    ITEM("nesting_pattern", N_("_Nesting Pattern"), 0, 0, N_("Calculate a nesting pattern."), on_nesting_pattern_activate),
};
const menu_def part1_menu_def = {"part1_menu", part1_menu_rows, G_N_ELEMENTS(part1_menu_rows)};

// F6 serves four commands, told apart by modifiers: alone it manages attachments, with Control it
// attaches two lines, with Control and Shift several, and with Shift it edits distances. F5 is
// split the same way between changing and rotating the base size. The quotes inside the table's
// tooltip are escaped because the texts are C strings.
const menu_row grading1_menu_rows[] = {
    ITEM("grading_sizes", N_("Grading _Sizes..."), GDK_f, C, N_("Main grading information: base size, min, max, lengths and increments."), on_grading_sizes_activate),
    ITEM("grading_table", N_("Main Grading _Table..."), 0, 0, N_("Edit the main grading table created with \"Grading Sizes\"."), on_grading_table_activate),
    ITEM("local_grading_tables", N_("L_ocal Grading Tables..."), GDK_f, C|S, N_("Local grading tables, used to define distinct grading rules used in certain zones inside parts."), on_local_grading_tables_activate),
    SEPARATOR("separator26"),
    ITEM("all_parts_grading", N_("Apply _Grading to All Parts"), GDK_g, C, N_("Grade all parts using the same grading rules."), on_all_parts_grading_activate),
    ITEM("part_grading", N_("Apply Grading to Selected _Part"), GDK_g, C|S, N_("Grade just the selected part: useful if you wish to grade some parts using different grading rules."), on_part_grading_activate),
    ITEM("adaptive_grade_aux_lines", N_("Adaptative Grade Aux _Lines"), 0, 0, N_("Apply grading to a set of new-drawn auxiliary lines. It can be used to add quality-grade areas to parts imported from other systems because this function adaptively calculates the original grading factors used to grade the part."), on_adaptive_grade_aux_lines_activate),
    ITEM("clear_grading", N_("_Clear Grading"), 0, 0, N_("Clear grading in all parts (delete all sizes except the base size)."), on_clear_grading_activate),
    SEPARATOR("separator11"),
    ITEM("change_base_size", N_("Change _Base Size..."), GDK_F5, C, N_("After grading a model, the base size can be changed."), on_change_base_size_activate),
    ITEM("rotate_base_size", N_("_Rotate Base Size"), GDK_F5, NONE, N_("Change the base grading size to the next size."), on_rotate_base_size_activate),
    SEPARATOR("separator50"),
    ITEM("copy_size_to_clipboard", N_("Cop_y Size to Clipboard..."), GDK_c, C|S, N_("Copy graded size to clipboard."), on_copy_size_to_clipboard_activate),
    ITEM("paste_into_size", N_("Paste Into Si_ze..."), GDK_P, C|S, N_("Paste the clipboard content into a graded size."), on_paste_into_size_activate),
    ITEM("convert_to_graded_size", N_("Convert part to graded size..."), GDK_F12, NONE, N_("Convert selected part to another part's graded size."), on_convert_to_graded_size_activate),
    SEPARATOR("separator46"),
    ITEM("attach_lines", N_("_Attach Two Lines"), GDK_F6, C, N_("Attach two lines, to specify exact grading distances."), on_attach_lines_activate),
    ITEM("attach_multiple_lines", N_("Attach M_ultiple Lines"), GDK_F6, C|S, N_("Attach multiple lines to the same master line. First select all lines, including the master and then point the master line."), on_attach_multiple_lines_activate),
    ITEM("detach_lines", N_("_Detach Lines"), 0, 0, N_("Clear attachments from selected lines."), on_detach_lines_activate),
    ITEM("manage_attachments", N_("_Manage Attachments"), GDK_F6, NONE, N_("View/Edit grading attachment rules."), on_manage_attachments_activate),
    ITEM("change_attachments", N_("C_hange Attachments..."), 0, 0, N_("Change properties on all selected lines attachments."), on_change_attachments_activate),
    ITEM("edit_attachment_distances", N_("_Edit Attachment Distances"), GDK_F6, S, N_("Change distances between points in attached lines."), on_edit_attachment_distances_activate),
    SEPARATOR("separator40"),
    ITEM("view_grading", N_("_View Grading"), GDK_F7, NONE, N_("View selected part graded in all sizes: use the mouse wheel and SHIFT to select the range of viewed sizes."), on_view_grading_activate),
};
const menu_def grading1_menu_def = {"grading1_menu", grading1_menu_rows, G_N_ELEMENTS(grading1_menu_rows)};

// The two checks start off, so what they display has to start hidden. Their handlers run after GTK
// has flipped the tick and so see the new state, whether it was changed by the mouse or by an
// accelerator.
const menu_row view_menu_rows[] = {
    ITEM("zoom_in", N_("Zoom _In"), GDK_F8, NONE, N_("Magnify image."), on_zoom_in_activate),
    ITEM("zoom_out", N_("Zoom _Out"), GDK_F9, NONE, N_("Demagnify image."), on_zoom_out_activate),
    ITEM("zoom_window", N_("Zoom _Window"), GDK_F8, C, N_("Magnify a specific area."), on_zoom_window_activate),
    ITEM("zoom_extents", N_("Zoom _Extents"), GDK_F9, C, N_("Show the whole part."), on_zoom_extents_activate),
    ITEM("zoom_previous", N_("Zoom _Previous"), 0, 0, N_("Return to previous view, before the last zoom."), on_zoom_previous_activate),
    SEPARATOR("separator4"),
    ITEM("hide_selection", N_("_Hide Selection"), GDK_h, C, N_("Hide selected lines."), on_hide_selection_activate),
    ITEM("show_all", N_("Show _All"), GDK_F10, C, N_("Show all lines, including the ones that were hidden."), on_show_all_activate),
    ITEM("show_hide_lines", N_("_Show / Hide Lines..."), GDK_F10, NONE, N_("Select lines to show / hide according to it's quality, tool and auxiliary/part lines."), on_show_hide_lines_activate),
    SEPARATOR("separador7"),
    CHECK("show_line_sequence", N_("Show Line Sequence"), GDK_L, A, N_("Visually display the sequence of lines contained in selected part."), on_show_line_sequence_activate),
    CHECK("show_cam_properties", N_("Show CAM Properties"), 0, 0, N_("Show CAM properties (inclination, depth, compensation side, etc.)"), on_show_cam_properties_activate),
    SEPARATOR("separator41"),
    ITEM("measures", N_("_Measures"), GDK_m, A, N_("Use a ruler to measure distances in the part."), on_measures_activate),
};
const menu_def view_menu_def = {"view_menu", view_menu_rows, G_N_ELEMENTS(view_menu_rows)};

// Three plain items with one shared handler, which can tell them apart by the item only. They
// carry no tick, so the menu does not show the current style; create_Korvel starts the file and
// draw toolbars with icons.
const menu_row view_toolbars_menu_rows[] = {
    ITEM("icons", N_("_Icons"), 0, 0, nullptr, on_icons_activate),
    ITEM("text", N_("_Text"), 0, 0, nullptr, on_icons_activate),
    ITEM("text_and_icons", N_("_Both Text & Icons"), 0, 0, nullptr, on_icons_activate),
};
const menu_def view_toolbars_menu_def = {"view_toolbars_menu", view_toolbars_menu_rows, G_N_ELEMENTS(view_toolbars_menu_rows)};

// The rows made with CHECK_ON must agree with what create_Korvel builds: rulers and both toolbars
// are added there as visible widgets. If one of them were to start hidden, its row would have to
// become a plain CHECK, because setting the tick at build time runs no handler.
const menu_row settings_menu_rows[] = {
    CHECK("digitizer", N_("_Digitizer"), 0, 0, N_("Enable / Disable Digitizer Tablet."), on_digitizer_activate),
    SEPARATOR("separator36"),
    CHECK_ON("show_ruler", N_("_Ruler"), 0, 0, N_("Show rulers around the drawing area."), on_show_ruler_activate),
    CHECK_ON("show_grid", N_("_Grid"), 0, 0, N_("Show a grid in the drawing area."), on_show_grid_activate),
    CHECK("snap_to_grid", N_("_Snap to Grid"), 0, 0, N_("Enable cursor gravity to grid lines."), on_snap_to_grid_activate),
    CHECK("snap_to_lines", N_("Snap to _Lines"), GDK_2, C, N_("Enable cursor gravity to drawn lines."), on_snap_to_lines_activate),
    SEPARATOR("separator20"),
    ITEM("attract_to_interseption", N_("Attract to _Interseption"), GDK_i, C, N_("Attract/snap cursor to the nearest interseption."), on_attract_to_interseption_activate),
    ITEM("attract_to_center", N_("Attract to _Center"), GDK_i, C|S, N_("Attract/snap cursor to the nearest line center."), on_attract_to_center_activate),
    SEPARATOR("separador4"),
    CHECK_ON("enable_file_toolbar", N_("_File Toolbar"), 0, 0, N_("Show/hide file toolbar."), on_enable_file_toolbar_activate),
    CHECK_ON("enable_draw_toolbar", N_("_Draw Toolbar"), 0, 0, N_("Show/Hide draw toolbar."), on_enable_draw_toolbar_activate),
    SUBMENU("view_toolbars", N_("_View Toolbars"), N_("View Toolbars as Icons/Text/Both"), view_toolbars_menu_def),
    SEPARATOR("separator38"),
    ITEM("preferences", N_("_Preferences..."), GDK_F11, NONE, N_("Edit global preferences."), on_preferences_activate),
};
const menu_def settings_menu_def = {"settings_menu", settings_menu_rows, G_N_ELEMENTS(settings_menu_rows)};

// F1 opens the about box without a modifier.
const menu_row help_menu_rows[] = {
    ITEM("about", N_("_About..."), GDK_F1, NONE, N_("About Korvel."), on_about_activate),
    ITEM("howto", N_("_How To..."), 0, 0, N_("How to read the tool tips :-)"), on_howto_activate),
};
const menu_def help_menu_def = {"help_menu", help_menu_rows, G_N_ELEMENTS(help_menu_rows)};

// The bar is described like a menu, so the same function builds it. Each row is a submenu, and the
// order here is the order on screen from left to right.
const menu_row menubar_rows[] = {
    SUBMENU("file1", N_("_File"), nullptr, file1_menu_def),
    SUBMENU("edit1", N_("_Edit"), nullptr, edit1_menu_def),
    SUBMENU("draw", N_("_Draw"), nullptr, draw_menu_def),
    SUBMENU("tools", N_("_Tools"), nullptr, tools_menu_def),
    SUBMENU("border", N_("_Border"), nullptr, border_menu_def),
    SUBMENU("part1", N_("_Part"), nullptr, part1_menu_def),
    SUBMENU("grading1", N_("_Grading"), nullptr, grading1_menu_def),
    SUBMENU("view", N_("_View"), nullptr, view_menu_def),
    SUBMENU("settings", N_("_Settings"), nullptr, settings_menu_def),
    SUBMENU("help", N_("_Help"), nullptr, help_menu_def),
};
// The name in this definition is not read: build_menu takes names from the submenus it opens, and
// create_Korvel names the bar with a literal of its own. Changing one does not change the other.
const menu_def menubar_def = {"menubar", menubar_rows, G_N_ELEMENTS(menubar_rows)};

#undef ITEM
#undef HIDDEN
#undef CHECK
#undef CHECK_ON
#undef SUBMENU
#undef SEPARATOR
#undef SEPARATOR_1
#undef SEPARATOR_2
#undef SEPARATOR_PICK

// A signal to connect once the whole window exists.
struct connection {
    // Not owned and not referenced. The list lives only while create_Korvel runs, when the widgets
    // are still held by the window.
    GtkWidget *widget;
    // Points to a string literal; the text is not copied, so a temporary buffer must not be stored
    // here.
    const char *signal;
    GCallback handler;
};

// Builds the items of one menu (and, depth first, their submenus) into
// `shell`.  The submenus themselves are not shown: GTK shows them when they
// pop up.
void build_menu(window_builder &b, GtkWidget *shell, const menu_def &def,
                std::vector<connection> &connections)
{
    // The rows are added in table order, and adding to a menu shell appends, so the table's order
    // is the order on screen. A menu with no rows would simply stay empty.
    for (size_t i = 0; i < def.count; ++i) {
        // A reference into the constant table; nothing in the loop changes it.
        const menu_row &row = def.rows[i];
        GtkWidget *item = nullptr;
        switch (row.kind) {
        case row_kind::separator:
            item = b.add(gtk_separator_menu_item_new(), row.name);
            gtk_container_add(GTK_CONTAINER(shell), item);
            // An insensitive separator cannot be chosen or highlighted as the pointer passes over
            // it.
            gtk_widget_set_sensitive(item, FALSE);
            break;
        case row_kind::item:
        case row_kind::hidden_item:
        case row_kind::submenu:
            // The three kinds differ here only in the last argument, which is false for a hidden
            // item and so leaves it unshown. The text is translated at this point, as the tables
            // hold the original wording. An underscore in it marks the key for keyboard access.
            item = b.add(gtk_menu_item_new_with_mnemonic(_(row.text)), row.name,
                         row.kind != row_kind::hidden_item);
            gtk_container_add(GTK_CONTAINER(shell), item);
            break;
        case row_kind::check:
        case row_kind::check_active:
            // GTK makes the tick start off, which is right for a plain check.
            item = b.add(gtk_check_menu_item_new_with_mnemonic(_(row.text)), row.name);
            gtk_container_add(GTK_CONTAINER(shell), item);
            // Setting the tick emits "activate" on the item. The row's handler is only noted
            // further down and connected when the whole window exists, so this emission reaches no
            // handler that might look for widgets not yet made.
            if (row.kind == row_kind::check_active)
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), TRUE);
            break;
        }
        // The test comes before the translation, so a row without a tooltip passes nothing to
        // gettext.
        if (row.tooltip)
            b.tooltip(item, _(row.tooltip));
        // The key triggers "activate", the same signal a click gives, so one handler serves both.
        // For Save As the row holds the S key with C|S, and the cast turns that number into GTK's
        // modifier type.
        if (row.key)
            b.accelerator(item, "activate", row.key, static_cast<GdkModifierType>(row.mods));
        // Noted, not connected: the caller connects the collected handlers at the end. Separators
        // and submenu items have null here and are left out of the list.
        if (row.handler)
            connections.push_back({item, "activate", row.handler});
        // Goes down into the submenu before the next row. For File the order is: its own rows up
        // to "reports", then the three report rows, then "import_menu" and its rows, and so on.
        // The recursion ends because a table can only name menus defined above it, so no menu can
        // contain itself.
        if (row.kind == row_kind::submenu) {
            // The false argument keeps the menu hidden. The name comes from the submenu's
            // definition, not from the row, whose name is already taken by the item.
            GtkWidget *submenu = b.add(gtk_menu_new(), row.submenu->name, false);
            // Attaching hands the menu to the item, which keeps it from now on. The rows are added
            // to it afterwards through the same pointer.
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
            // The same list of connections is passed down, so the handlers of inner menus are also
            // held back until the window is complete.
            build_menu(b, submenu, *row.submenu, connections);
        }
    }
}

// One of the four small arrows in the corners of the work area.
GtkWidget *corner_arrow(window_builder &b, GtkWidget *table, const char *name, GtkArrowType type,
                        guint left, guint top)
{
    // Placed in one cell, from left to left + 1 and top to top + 1: the arguments 2, 2 give
    // columns 2 to 3 and rows 2 to 3, the bottom right corner. It fills without expanding, so the
    // corners stay small when the window grows.
    GtkWidget *arrow = b.add(gtk_arrow_new(type, GTK_SHADOW_OUT), name);
    table_attach(table, arrow, left, left + 1, top, top + 1, GTK_FILL, GTK_FILL);
    return arrow;
}

}  // namespace

// Builds the window from top to bottom: menu bar, two toolbars, work area and status row. Handlers
// are gathered in a list on the way and connected in one pass at the end. A handler connected
// directly in between would run during the building, as ticks and radio buttons are set, and could
// look for widgets that do not exist yet.
GtkWidget *create_Korvel()
{
    window_builder b(true, true);
    // Shared with build_menu, which adds the menu handlers to it. It is discarded on return; by
    // then GTK holds the connections itself.
    std::vector<connection> connections;

    GtkWidget *korvel = b.toplevel(gtk_window_new(GTK_WINDOW_TOPLEVEL), "Korvel");
    gtk_window_set_title(GTK_WINDOW(korvel), _("Korvel - QUENDAL's mini-CAM/Digitizing/Grading System."));
    gtk_window_set_default_size(GTK_WINDOW(korvel), 992, 736);
    // The handler's result matters: if it returns FALSE, GTK destroys the main window.
    connections.push_back({korvel, "delete_event", G_CALLBACK(on_Korvel_delete_event)});
    // Handlers connected here run before GTK's own key handling for the window, which is where
    // menu accelerators are activated. If this one returns TRUE for a key, the accelerator of that
    // key does not work.
    connections.push_back({korvel, "key_press_event", G_CALLBACK(on_Korvel_key_press_event)});
    connections.push_back({korvel, "key_release_event", G_CALLBACK(on_Korvel_key_release_event)});

    GtkWidget *vbox1 = b.add(gtk_vbox_new(FALSE, 0), "vbox1");
    gtk_container_add(GTK_CONTAINER(korvel), vbox1);

    // Menu bar.
    GtkWidget *handlebox1 = b.add(gtk_handle_box_new(), "handlebox1");
    // Each strip of the outer box is packed without expanding, apart from the work area, so the
    // work area alone grows with the window's height.
    pack_start(vbox1, handlebox1, false, true, 0);
    gtk_handle_box_set_snap_edge(GTK_HANDLE_BOX(handlebox1), GTK_POS_LEFT);

    // The bar is already inside its handle box when the menus are built. build_menu needs only the
    // shell and the table, so it does not care where the shell is placed.
    GtkWidget *menubar = b.add(gtk_menu_bar_new(), "menubar");
    gtk_container_add(GTK_CONTAINER(handlebox1), menubar);
    b.tooltip(menubar, _("Main Menu Bar"));
    build_menu(b, menubar, menubar_def, connections);

    // Toolbars, filled by the program.
    GtkWidget *file_tools_handle = b.add(gtk_handle_box_new(), "file_tools_handle");
    pack_start(vbox1, file_tools_handle, false, false, 0);
    gtk_container_set_border_width(GTK_CONTAINER(file_tools_handle), 2);

    GtkWidget *file_toolbar = b.add(gtk_toolbar_new(), "file_toolbar");
    gtk_container_add(GTK_CONTAINER(file_tools_handle), file_toolbar);
    // Icons only, and the draw toolbar below is set alike. The menu for toolbar styles shows no
    // current choice, so nothing there has to match this.
    gtk_toolbar_set_style(GTK_TOOLBAR(file_toolbar), GTK_TOOLBAR_ICONS);

    GtkWidget *draw_tools_handle = b.add(gtk_handle_box_new(), "draw_tools_handle");
    pack_start(vbox1, draw_tools_handle, false, false, 0);
    gtk_container_set_border_width(GTK_CONTAINER(draw_tools_handle), 2);
    gtk_handle_box_set_snap_edge(GTK_HANDLE_BOX(draw_tools_handle), GTK_POS_LEFT);

    GtkWidget *draw_toolbar = b.add(gtk_toolbar_new(), "draw_toolbar");
    gtk_container_add(GTK_CONTAINER(draw_tools_handle), draw_toolbar);
    gtk_toolbar_set_style(GTK_TOOLBAR(draw_toolbar), GTK_TOOLBAR_ICONS);

    // Work area: rulers, corner arrows and scrollbars around the centre cell,
    // which receives the drawing canvas later.
    GtkWidget *hbox1 = b.add(gtk_hbox_new(FALSE, 0), "hbox1");
    // Expand and fill are both on: this row gets the height that the strips above and below leave
    // over.
    pack_start(vbox1, hbox1, true, true, 0);

    // A grid of three by three: rulers on the top and left, scrollbars on the right and bottom,
    // arrows in the four corners. The centre cell, column 1 and row 1, is left free on purpose,
    // and whatever is put there later must be attached at 1, 2, 1, 2.
    GtkWidget *main_table = b.add(gtk_table_new(3, 3, FALSE), "main_table");
    pack_start(hbox1, main_table, true, true, 0);
    gtk_container_set_border_width(GTK_CONTAINER(main_table), 2);

    GtkWidget *top_ruler = b.add(gtk_hruler_new(), "top_ruler");
    // The expand option here widens column 1, and that of the left ruler heightens row 1. Together
    // they make the centre cell take the spare space even while it is empty, with the corners and
    // scrollbars at their natural size.
    table_attach(main_table, top_ruler, 1, 2, 0, 1, GtkAttachOptions(GTK_EXPAND | GTK_FILL), GTK_FILL);
    // The arguments are the lower end, the upper end, the marker's position and the largest size,
    // from which GTK works out the room for the figures. These are starting values.
    gtk_ruler_set_range(GTK_RULER(top_ruler), 0, 200, 189.462, 200);

    GtkWidget *left_ruler = b.add(gtk_vruler_new(), "left_ruler");
    table_attach(main_table, left_ruler, 0, 1, 1, 2, GTK_FILL, GtkAttachOptions(GTK_EXPAND | GTK_FILL));
    // The range runs from 200 at the top down to 0 at the bottom, so values grow upwards, against
    // the direction of screen coordinates. Code that sets the range later must keep the larger
    // value first to preserve this.
    gtk_ruler_set_range(GTK_RULER(left_ruler), 200, 0, 74.8344, 200);

    corner_arrow(b, main_table, "top_left_arrow", GTK_ARROW_RIGHT, 0, 0);
    corner_arrow(b, main_table, "bottom_left_arrow", GTK_ARROW_RIGHT, 0, 2);
    corner_arrow(b, main_table, "bottom_right_arrow", GTK_ARROW_LEFT, 2, 2);
    corner_arrow(b, main_table, "top_right_arrow", GTK_ARROW_LEFT, 2, 0);

    // An adjustment of zeros gives the bar no range, so there is nothing to scroll until real
    // limits are set. The bar takes over the new adjustment, so it is not freed here.
    GtkWidget *right_scrollbar = b.add(
        gtk_vscrollbar_new(GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 0, 0, 0))), "right_scrollbar");
    table_attach(main_table, right_scrollbar, 2, 3, 1, 2, GTK_FILL, GTK_FILL);

    GtkWidget *bottom_scrollbar = b.add(
        gtk_hscrollbar_new(GTK_ADJUSTMENT(gtk_adjustment_new(0, 0, 0, 0, 0, 0))), "bottom_scrollbar");
    table_attach(main_table, bottom_scrollbar, 1, 2, 2, 3, GTK_FILL, GTK_FILL);

    // Parts toolbar: one button per part, added by the program.
    GtkWidget *handlebox4 = b.add(gtk_handle_box_new(), "handlebox4");
    // Packed without expanding next to the table, so the column keeps its width and the drawing
    // area takes the rest.
    pack_start(hbox1, handlebox4, false, true, 1);
    gtk_handle_box_set_handle_position(GTK_HANDLE_BOX(handlebox4), GTK_POS_TOP);
    gtk_handle_box_set_snap_edge(GTK_HANDLE_BOX(handlebox4), GTK_POS_RIGHT);

    GtkWidget *scrolledwindow2 = b.add(gtk_scrolled_window_new(nullptr, nullptr), "scrolledwindow2");
    gtk_container_add(GTK_CONTAINER(handlebox4), scrolledwindow2);
    gtk_widget_set_can_focus(scrolledwindow2, FALSE);
    // With no horizontal scrolling, the window asks for the full width of what it holds, so the
    // width request of the toolbar below sets the width of the whole column. The vertical bar is
    // always there, so the column does not change width when parts are added.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolledwindow2), GTK_POLICY_NEVER,
                                   GTK_POLICY_ALWAYS);

    // A toolbar cannot scroll by itself; the viewport moves it for the scrolled window.
    GtkWidget *viewport5 = b.add(gtk_viewport_new(nullptr, nullptr), "viewport5");
    gtk_container_add(GTK_CONTAINER(scrolledwindow2), viewport5);

    GtkWidget *parts_toolbar = b.add(gtk_toolbar_new(), "parts_toolbar");
    gtk_container_add(GTK_CONTAINER(viewport5), parts_toolbar);
    // Fixes the width at 66 pixels, also while the toolbar has no buttons; -1 leaves the height to
    // the contents.
    gtk_widget_set_size_request(parts_toolbar, 66, -1);
    gtk_container_set_border_width(GTK_CONTAINER(parts_toolbar), 1);
    // Icon and text together, in contrast to the other two toolbars, and stacked vertically.
    gtk_toolbar_set_style(GTK_TOOLBAR(parts_toolbar), GTK_TOOLBAR_BOTH);
    gtk_toolbar_set_orientation(GTK_TOOLBAR(parts_toolbar), GTK_ORIENTATION_VERTICAL);

    // Status row: status bar, quality buttons, tool selector and Aux toggle.
    GtkWidget *handlebox3 = b.add(gtk_handle_box_new(), "handlebox3");
    pack_start(vbox1, handlebox3, false, true, 0);
    gtk_handle_box_set_snap_edge(GTK_HANDLE_BOX(handlebox3), GTK_POS_LEFT);

    GtkWidget *hbox4 = b.add(gtk_hbox_new(FALSE, 0), "hbox4");
    gtk_container_add(GTK_CONTAINER(handlebox3), hbox4);

    GtkWidget *main_statusbar = b.add(gtk_statusbar_new(), "main_statusbar");
    // The status bar is the only child of this row that expands; the controls after it keep their
    // size at the right end.
    pack_start(hbox4, main_statusbar, true, true, 0);

    GtkWidget *vseparator1 = b.add(gtk_vseparator_new(), "vseparator1");
    pack_start(hbox4, vseparator1, false, true, 2);

    // Describes one button; the texts are marked with N_ and translated in the loop below.
    struct quality_button {
        const char *name;
        const char *text;
        const char *tooltip;
    };
    // The order is the order on screen. A name's number is not the index in this table: the sixth
    // entry, at index 5, is "qual_6". Code that derives a quality must go by the name and not by
    // the position.
    static const quality_button qualities[] = {
        {"qual_0", N_("Q0"), N_("Select quality 0 (better)")},
        {"qual_1", N_("Q1"), N_("Select quality 1")},
        {"qual_2", N_("Q2"), N_("Select quality 2")},
        {"qual_3", N_("Q3"), N_("Select quality 3")},
        {"qual_4", N_("Q4"), N_("Select quality 4 (worst)")},
        {"qual_6", N_("Hole"), N_("Select quality Hole / Not Cuttable")},
    };
    // Null starts the first button's group; after that it holds the group as it is after the
    // latest button.
    GSList *quality_group = nullptr;
    for (size_t i = 0; i < G_N_ELEMENTS(qualities); ++i) {
        // Each button is created in a group of its own and moved into the shared one further down.
        GtkWidget *button = b.add(gtk_radio_button_new_with_mnemonic(nullptr, _(qualities[i].text)),
                                  qualities[i].name);
        pack_start(hbox4, button, false, true, 0);
        b.tooltip(button, _(qualities[i].tooltip));
        gtk_radio_button_set_group(GTK_RADIO_BUTTON(button), quality_group);
        // Must be read again after each button: joining puts the new button at the head of the
        // list, so the old pointer would no longer be the start of the group.
        quality_group = gtk_radio_button_get_group(GTK_RADIO_BUTTON(button));
        // Draws the radio button as an ordinary push button that stays down, without the round
        // indicator.
        gtk_toggle_button_set_mode(GTK_TOGGLE_BUTTON(button), FALSE);
        // Q0 is set first and Q1 after it, so Q1 is the active one.
        if (i <= 1)
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(button), TRUE);
        // All six buttons share one handler with null data, so it has to identify the button by
        // its first argument. GTK emits "clicked" both on the button chosen and on the one that is
        // released by the choice, so the handler is called twice for a change and has to check
        // which button is active.
        connections.push_back({button, "clicked", G_CALLBACK(on_qual_0_clicked)});
    }

    GtkWidget *vseparator2 = b.add(gtk_vseparator_new(), "vseparator2");
    pack_start(hbox4, vseparator2, false, true, 2);

    // Only the first entry is added here and none is selected, so the box starts blank. Once the
    // handler is connected, selecting an entry from code calls it just as the user's choice does.
    GtkWidget *tool_combo = b.add(gtk_combo_box_new_text(), "tool_combo");
    pack_start(hbox4, tool_combo, false, true, 0);
    gtk_combo_box_append_text(GTK_COMBO_BOX(tool_combo), _("No Tool"));
    connections.push_back({tool_combo, "changed", G_CALLBACK(on_tool_combo_changed)});

    // Starts released. Its handler gets "toggled" for both directions and must read the button's
    // state to know which it was.
    GtkWidget *aux = b.add(gtk_toggle_button_new_with_mnemonic(_("Aux")), "aux_line_togglebutton");
    pack_start(hbox4, aux, false, false, 0);
    connections.push_back({aux, "toggled", G_CALLBACK(on_aux_line_togglebutton_toggled)});

    // Signals last, so that the initial states above trigger no handler.
    for (const connection &c : connections)
        g_signal_connect(c.widget, c.signal, c.handler, nullptr);

    // Reached with each handler connected, so from here on a change of state made by code does
    // call its handler.
    return b.finish();
}
