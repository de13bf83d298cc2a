// The main menu: every menu, item, check item, separator, accelerator,
// tooltip and handler of the main window's menu bar, checked against the
// menu tables of the layout, and the hidden debug item.
#include <gdk/gdkkeysyms.h>

#include <map>
#include <set>

#include "callbacks.h"
#include "interface.h"
#include "modal_windows.h"
#include "ui_test_support.h"

using uitest::connected;
using uitest::gtk_test;

namespace {

// Turns a callback into the untyped pointer that GLib's signal matching takes as a handler's
// function. The table never calls through it: the pointer only identifies which function is
// connected to an item.
#define H(f) reinterpret_cast<gpointer>(f)
// These masks are joined with | in the mods column: C|S is 4|1 = 5, Control and Shift together.
// They have nothing to do with the quoted letters of the kind column, where 'C', 'S' and 'A' stand
// for check item, separator and active check item.
constexpr guint C = GDK_CONTROL_MASK;
constexpr guint S = GDK_SHIFT_MASK;
// Mod1 is the modifier that X normally gives to the Alt key.
constexpr guint A = GDK_MOD1_MASK;

// One row of the menu tables: the menu holding it, the item's name, its kind
// ('I' item, 'H' item not shown, 'C' check item, 'A' check item built active,
// 'S' separator, 'M' item opening a submenu), text, accelerator, tooltip,
// "activate" handler and the submenu it opens.
struct menu_row {
    // The widget name of the menu shell that holds the item, "menubar" for the ten menus on the
    // bar. A name mistyped here becomes a menu of its own when the rows are grouped, and the count
    // of 20 menus then fails.
    const char *menu;
    // The widget name by which item() finds the widget, and also the key of the activation
    // counters. It has to be unique in the whole table, separators included, or two rows would
    // check one and the same widget.
    const char *name;
    // Decides the widget type, visibility, sensitivity and checked state that are expected of the
    // item. Only 'H' expects a hidden item, and only 'S' an insensitive one.
    char kind;
    // The label as written in the source of the menu, with the underscore that marks the mnemonic
    // letter. Separators have an empty text here, which is not compared with anything.
    const char *text;
    // A key symbol, or 0 for an item without an accelerator. Capitals such as GDK_K are allowed:
    // the registered key is compared with the lower-case form, and Shift counts only when it is in
    // mods.
    guint key;
    // Compared for equality with the registered modifiers, and read only where key is not 0.
    guint mods;
    // nullptr expects no tooltip at all, which is not the same as an empty one.
    const char *tooltip;
    // Set on every command row, check items and the hidden item included, and nullptr on
    // separators and on items that open a submenu. The tests rely on this to tell commands from
    // the rest. Several items may share a handler: the six align items all use
    // on_align_left_activate.
    gpointer handler;
    // The widget name of the submenu, which is also the menu column of the rows inside it:
    // "reports" opens "reports_menu", and three rows name that as their menu. It is nullptr for
    // anything but an 'M' row.
    const char *submenu;
};

// Rows of one menu must stand in the order in which the menu shows them, because the names are
// compared as a sequence. Rows of different menus could be mixed without harm. Adding or removing
// a row also means changing the totals written out in the tests: a new command with an
// accelerator, for example, moves 196 to 197 and 76 to 77, in the table's test and in those that
// count the built widgets.
const menu_row rows[] = {
    {"menubar", "file1", 'M', "_File", 0, 0, nullptr, nullptr, "file1_menu"},
    {"menubar", "edit1", 'M', "_Edit", 0, 0, nullptr, nullptr, "edit1_menu"},
    {"menubar", "draw", 'M', "_Draw", 0, 0, nullptr, nullptr, "draw_menu"},
    {"menubar", "tools", 'M', "_Tools", 0, 0, nullptr, nullptr, "tools_menu"},
    {"menubar", "border", 'M', "_Border", 0, 0, nullptr, nullptr, "border_menu"},
    {"menubar", "part1", 'M', "_Part", 0, 0, nullptr, nullptr, "part1_menu"},
    {"menubar", "grading1", 'M', "_Grading", 0, 0, nullptr, nullptr, "grading1_menu"},
    {"menubar", "view", 'M', "_View", 0, 0, nullptr, nullptr, "view_menu"},
    {"menubar", "settings", 'M', "_Settings", 0, 0, nullptr, nullptr, "settings_menu"},
    {"menubar", "help", 'M', "_Help", 0, 0, nullptr, nullptr, "help_menu"},
    {"file1_menu", "new_file", 'I', "_New File", 0, 0, "Delete current model and start a new empty one.", H(on_new_file_activate), nullptr},
    {"file1_menu", "open", 'I', "_Open...", GDK_o, C, "Open a model file.", H(on_open_activate), nullptr},
    {"file1_menu", "merge_model", 'I', "_Merge Model...", 0, 0, "Import parts from another model file.", H(on_merge_model_activate), nullptr},
    {"file1_menu", "save", 'I', "_Save", GDK_s, C, "Save model to previous file.", H(on_save_activate), nullptr},
    {"file1_menu", "save_as", 'I', "Save _As...", GDK_s, C|S, "Save model to a different file.", H(on_save_as_activate), nullptr},
    {"file1_menu", "separator1", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"file1_menu", "model_properties", 'I', "Model _Properties...", 0, 0, "Edit model properties (reference, notes, etc.)", H(on_model_properties_activate), nullptr},
    {"file1_menu", "separator14", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"file1_menu", "login", 'I', "_Login into Server...", 0, 0, "Login into an Velmar (tm) Server over the Internet.", H(on_login_activate), nullptr},
    {"file1_menu", "logout", 'I', "Logou_t...", 0, 0, "Logout from a Velmar (tm) Server.", H(on_logout_activate), nullptr},
    {"file1_menu", "download_from_server", 'I', "_Download from server...", 0, 0, "Download a model stored on a Velmar (tm) server.", H(on_download_from_server_activate), nullptr},
    {"file1_menu", "upload_to_server", 'I', "_Upload to server...", 0, 0, "Upload/Save current model into a Velmar (tm) Server.", H(on_upload_to_server_activate), nullptr},
    {"file1_menu", "separator3", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"file1_menu", "scan_image", 'I', "Scan _Image...", 0, 0, "Vectorize parts using a scanner acquired image.", H(on_scan_image_activate), nullptr},
    {"file1_menu", "vectorize_image_file", 'I', "_Vectorize PGM/PNM Image File...", 0, 0, "Vectorize parts from a image stored in a grayscale raw-PGM/PNM file. If your image is stored in another format, you can convert it using gimp or the command line pbm/pgm/pnm family of programs.", H(on_vectorize_image_file_activate), nullptr},
    {"file1_menu", "separator12", 'S', "", 0, 0, "Vectorize parts from a scanner image.", nullptr, nullptr},
    {"file1_menu", "cut_print_part", 'I', "Pr_int Selected Part", 0, 0, "Print selected part.", H(on_cut_print_part_activate), nullptr},
    {"file1_menu", "cut_samples", 'I', "_Cut/Print Samples...", GDK_p, C, "Nest and Print / Cut parts in sheets of paper or other material.", H(on_cut_samples_activate), nullptr},
    {"file1_menu", "separator49", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"file1_menu", "reports", 'M', "_Reports", 0, 0, "Comsumption reports", nullptr, "reports_menu"},
    {"file1_menu", "import_menu", 'M', "Impo_rt", 0, 0, "Import foreign files.", nullptr, "import_menu_menu"},
    {"file1_menu", "export_menu", 'M', "E_xport", 0, 0, nullptr, nullptr, "export_menu_menu"},
    {"file1_menu", "separator25", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"file1_menu", "exit", 'I', "_Exit", GDK_q, C, "Leave this program.", H(on_exit_activate), nullptr},
    {"reports_menu", "print_report", 'I', "_Print Report...", 0, 0, "Print a model report including consumption estimates and other statistics.", H(on_print_report_activate), nullptr},
    {"reports_menu", "save_report_as_pdf_file", 'I', "_Save Report as PDF File...", 0, 0, "Save a report to a PDF File.", H(on_save_report_as_pdf_file_activate), nullptr},
    {"reports_menu", "export_report_data", 'I', "_Export Report Data...", 0, 0, "Export Report Data to HTML file (readable by word processors and spreadsheets).", H(on_export_report_data_activate), nullptr},
    {"import_menu_menu", "import_dxf_xml_file", 'I', "Import _DXF File...", 0, 0, "Import one or many parts from an external DXF File.", H(on_import_dxf_xml_file_activate), nullptr},
    {"import_menu_menu", "import_cnc_file", 'I', "Import _CNC File...", 0, 0, "Import ISO CNC FILE.", H(on_import_cnc_file_activate), nullptr},
    {"import_menu_menu", "import_hpgl_plt_file", 'I', "Import _HPGL PLT File...", 0, 0, "Import PLT File.", H(on_import_hpgl_plt_file_activate), nullptr},
    {"import_menu_menu", "import_dastrel_vhd_file", 'I', "Import Dastrel _VHD File...", 0, 0, "Import a Dastrel digitized material file.", H(on_import_dastrel_vhd_file_activate), nullptr},
    {"import_menu_menu", "external_importer", 'I', "_External Importer", 0, 0, "Use an external importer program to import non-DXF model files.", H(on_external_importer_activate), nullptr},
    {"export_menu_menu", "export_dxf_file", 'I', "Export AAMA _DXF File...", 0, 0, "Export model to a DXF File (ANSI AAMA-292 format).", H(on_export_dxf_file_activate), nullptr},
    {"export_menu_menu", "export_simple_dxf_file", 'I', "Export simple D_XF File...", 0, 0, "Export another type of DXF files.", H(on_export_simple_dxf_file_activate), nullptr},
    {"export_menu_menu", "export_hpgl_plt_file", 'I', "Export _HPGL PLT File...", 0, 0, "Export selected part to a HPGL PLT File.", H(on_export_hpgl_plt_file_activate), nullptr},
    {"export_menu_menu", "export_pdf_file", 'I', "Export _PDF File...", 0, 0, "Export selected part to PDF File.", H(on_export_pdf_file_activate), nullptr},
    {"export_menu_menu", "external_exporter", 'I', "_External Exporter", 0, 0, nullptr, H(on_external_exporter_activate), nullptr},
    {"export_menu_menu", "export_base_sizes_aama_dxf", 'I', "Export Base Sizes AAMA DXF...", 0, 0, nullptr, H(on_export_base_sizes_aama_dxf_activate), nullptr},
    {"export_menu_menu", "export_base_parts_simple_dxf", 'I', "Export Base Parts SimpleDXF...", 0, 0, nullptr, H(on_export_base_parts_simple_dxf_activate), nullptr},
    {"export_menu_menu", "export_selected_parts_aama_dxf", 'I', "Export Selected Parts AAMA DXF...", 0, 0, "Export parts selected in the Cut/Print Samples Dialog", H(on_export_selected_parts_aama_dxf_activate), nullptr},
    {"export_menu_menu", "export_selected_parts_simple_dxf", 'I', "Export Selected Parts SimpleDXF...", 0, 0, "Export parts selected in the Cut/Print Samples Dialog", H(on_export_selected_parts_simple_dxf_activate), nullptr},
    {"edit1_menu", "undo_menuitem", 'I', "_Undo", GDK_z, C, "Undo changes produced by the last operation in selected part.", H(on_undo_menuitem_activate), nullptr},
    {"edit1_menu", "redo_menuitem", 'I', "_Redo", GDK_y, C, "Redo - Cancel previous undo.", H(on_redo_menuitem_activate), nullptr},
    {"edit1_menu", "cancel", 'I', "Cance_l", GDK_Escape, 0, "Cancel current operation.", H(on_cancel_activate), nullptr},
    {"edit1_menu", "separator8", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"edit1_menu", "delete_sel", 'I', "_Delete", GDK_d, C, "Delete selected lines.", H(on_delete_sel_activate), nullptr},
    {"edit1_menu", "cut", 'I', "Cu_t", GDK_x, C, "Delete selected lines, but keep a copy in the clipboard.", H(on_cut_activate), nullptr},
    {"edit1_menu", "copy", 'I', "_Copy", GDK_c, C, "Copy selection to clipboard.", H(on_copy_activate), nullptr},
    {"edit1_menu", "paste", 'I', "_Paste", GDK_v, C, "Insert clipboard contents into the current part (as auxiliary lines).", H(on_paste_activate), nullptr},
    {"edit1_menu", "paste_as_new_part", 'I', "Paste as _New Part", GDK_v, C|S, "Create a new part using the lines saved in the clipboard.", H(on_paste_as_new_part_activate), nullptr},
    {"edit1_menu", "separador8", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"edit1_menu", "edit_3d_line_properties", 'I', "Edit 3D Line Properties...", GDK_3, C, "Change Elev, Thickness and vertical angle on selected lines.", H(on_edit_3d_line_properties_activate), nullptr},
    {"edit1_menu", "separator16", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"edit1_menu", "invert_selection", 'I', "_Invert Selection", GDK_a, C|S, "Select all lines except the ones that were previously selected.", H(on_invert_selection_activate), nullptr},
    {"edit1_menu", "select_all", 'I', "_Select All", GDK_a, C, "Select all lines.", H(on_select_all_activate), nullptr},
    {"edit1_menu", "select_holes", 'I', "Select _Holes...", 0, 0, "Select holes/marks smaller than a specific radius.", H(on_select_holes_activate), nullptr},
    {"edit1_menu", "separator43", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"edit1_menu", "delete_last_point", 'I', "_Erase last point", 0, 0, "Erase the last drawn point (while drawing).", H(on_delete_last_point_activate), nullptr},
    {"edit1_menu", "inspect_coordinates", 'I', "_Inspect Coordinates", 0, 0, nullptr, H(on_inspect_coordinates_activate), nullptr},
    {"edit1_menu", "no_tool1", 'I', "_No Tool", GDK_0, C, "Selected lines have no tool", H(on_no_tool1_activate), nullptr},
    {"edit1_menu", "test", 'H', "Test/Debug", 0, 0, "For internal use only (debug).", H(on_test_activate), nullptr},
    {"draw_menu", "draw_polyline", 'I', "_Lines", GDK_l, C, "Draw freehand using the right mouse button or polygons using the left mouse button. Switch buttons to finish drawing.", H(on_draw_polyline_activate), nullptr},
    {"draw_menu", "draw_curve", 'I', "_Curves", GDK_l, C|S, "Draw a smooth curve.", H(on_draw_curve_activate), nullptr},
    {"draw_menu", "draw_closed_curve", 'I', "Closed C_urves", 0, 0, "Draw a closed smooth curve.", H(on_draw_curve_activate), nullptr},
    {"draw_menu", "separator44", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"draw_menu", "rectangles", 'I', "_Rectangles...", GDK_r, C, "Draw exact measured rectangles.", H(on_rectangles_activate), nullptr},
    {"draw_menu", "polygons", 'I', "_Polygons...", 0, 0, "Draw polygons.", H(on_polygons_activate), nullptr},
    {"draw_menu", "arcs_circles_ellipses", 'I', "_Arcs / Circles / Ellipses...", 0, 0, "Draw exact arcs, circles, ellipses and inscribed polygons...", H(on_arcs_circles_ellipses_activate), nullptr},
    {"draw_menu", "text_outlines", 'I', "Text _Outlines...", GDK_t, C, "Draw text outlines using specific fonts.", H(on_text_outlines_activate), nullptr},
    {"draw_menu", "text_over_curve", 'I', "_Text over Curve", 0, 0, "Draw text outlines over an existing curve/line.", H(on_text_over_curve_activate), nullptr},
    {"draw_menu", "separator34", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"draw_menu", "parallel_line", 'I', "Parallel L_ines...", 0, 0, "Create parallel lines.", H(on_parallel_line_activate), nullptr},
    {"draw_menu", "parallel_over_point", 'I', "Parallel o_ver Point", 0, 0, "Draw a parallel line over the point indicated by the cursor.", H(on_parallel_over_point_activate), nullptr},
    {"draw_menu", "perpendicular_line", 'I', "Perpendicular li_nes...", 0, 0, "Draw perpendicular lines, normal to the selected line.", H(on_perpendicular_line_activate), nullptr},
    {"draw_menu", "tangent_lines", 'I', "Tan_gent Lines", 0, 0, nullptr, H(on_tangent_lines_activate), nullptr},
    {"draw_menu", "mirror", 'I', "_Mirror Lines", 0, 0, "Mirror existing lines over an axis defined by two points.", H(on_mirror_activate), nullptr},
    {"draw_menu", "add_holes", 'I', "_Holes / Circles...", 0, 0, "Place circular holes by pointing with the mouse.", H(on_add_holes_activate), nullptr},
    {"draw_menu", "separator35", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"draw_menu", "coordinates_base_point", 'I', "Set Draw _Base Point", GDK_F2, C, "Set the initial draw position used to draw new lines, elipses, polygons, text, and also as a center to perform exact transformations.", H(on_coordinates_base_point_activate), nullptr},
    {"draw_menu", "coordinates", 'I', "_Enter Coordinates...", GDK_F2, 0, "Enter exact coordinates using the keyboard to draw polygonal lines.", H(on_coordinates_activate), nullptr},
    {"tools_menu", "edit_point", 'I', "_Edit Points", 0, 0, "Change points in the selected line.", H(on_edit_point_activate), nullptr},
    {"tools_menu", "insert_points", 'I', "_Insert Points", 0, 0, "Insert points in the selected line without actually changing the line.", H(on_insert_points_activate), nullptr},
    {"tools_menu", "add_points", 'I', "Add _Points", 0, 0, "Add points to the selected line (changing it).", H(on_add_points_activate), nullptr},
    {"tools_menu", "remove_points", 'I', "_Remove Points", 0, 0, "Remove points from the selected line.", H(on_remove_points_activate), nullptr},
    {"tools_menu", "mi_ddle_point", 'I', "Insert Mi_ddle Point", 0, 0, "Insert a point in the exact middle of a selected line region.", H(on_mi_ddle_point_activate), nullptr},
    {"tools_menu", "separator18", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "smooth_line", 'I', "Smoot_h Line", 0, 0, "Smooth a part of the selected line.", H(on_smooth_line_activate), nullptr},
    {"tools_menu", "blend_line", 'I', "_Blend Line", 0, 0, "Build smooth curves interpolating the selected line's control points.", H(on_blend_line_activate), nullptr},
    {"tools_menu", "move_line", 'I', "_Move Line", 0, 0, "Move many lines or just part of a line.", H(on_move_line_activate), nullptr},
    {"tools_menu", "rotate_line", 'I', "R_otate Line", 0, 0, "Rotate many lines or just part of a line.", H(on_rotate_line_activate), nullptr},
    {"tools_menu", "scale_line", 'I', "_Scale Line", 0, 0, "Scale many lines or just part of a line.", H(on_scale_line_activate), nullptr},
    {"tools_menu", "exact_transformations", 'I', "Exact _Transformations...", GDK_F12, C, "Rotate, Rescale, Translate using exact numeric values (angles, scale factors, etc.)", H(on_exact_transformations_activate), nullptr},
    {"tools_menu", "separator15", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "chamfer", 'I', "_Chanfer Corner", 0, 0, "Chamfer corners in the selected line.", H(on_chamfer_activate), nullptr},
    {"tools_menu", "arc", 'I', "_Arc Corner", 0, 0, "Round corners in the selected line using arcs.", H(on_arc_activate), nullptr},
    {"tools_menu", "separator45", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "align", 'M', "Ali_gn", 0, 0, "Align lines", nullptr, "align_menu"},
    {"tools_menu", "separador1", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "mark_center", 'I', "Mar_k Center", 0, 0, "Insert an auxiliary mark at the center of the selection.", H(on_mark_center_activate), nullptr},
    {"tools_menu", "mark_intersection", 'I', "Mark I_ntersection", 0, 0, "Insert an auxiliary mark at the nearest intersection of two lines.", H(on_mark_intersection_activate), nullptr},
    {"tools_menu", "mark_middle_point", 'I', "Mark Midd_le Point", 0, 0, "Draw a mark point over the middle of the selected line region.", H(on_mark_middle_point_activate), nullptr},
    {"tools_menu", "mark_quadrants", 'I', "Mark _Quadrants", 0, 0, "Mark Quadrants", H(on_mark_quadrants_activate), nullptr},
    {"tools_menu", "separador5", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "optimize_tools_by_radius", 'I', "_Optimize tools by Diameter", 0, 0, "Change all model line's tool according to the nearest tool radius.", H(on_optimize_tools_by_radius_activate), nullptr},
    {"tools_menu", "switch_tools", 'I', "_Switch tools...", 0, 0, "Switch tools according to line types.", H(on_switch_tools_activate), nullptr},
    {"tools_menu", "change_drill_radius", 'I', "Change _Drill Radius...", 0, 0, "Change holes/drill radius on selected lines.", H(on_change_drill_radius_activate), nullptr},
    {"tools_menu", "center_on_curve", 'I', "Center on curve", GDK_space, C, "Move selected line's center to nearest point on a curve.", H(on_center_on_curve_activate), nullptr},
    {"tools_menu", "separator53", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"tools_menu", "measure_angles", 'I', "Measure Angles", 0, 0, "Measure the angle between two lines.", H(on_measure_angles_activate), nullptr},
    {"align_menu", "align_left", 'I', "_Left", 0, 0, "Align selected lines to the left.", H(on_align_left_activate), nullptr},
    {"align_menu", "align_right", 'I', "_Right", 0, 0, "Align selected lines to the right.", H(on_align_left_activate), nullptr},
    {"align_menu", "center", 'I', "_Center", 0, 0, "Align selected lines to the center (horizontaly).", H(on_align_left_activate), nullptr},
    {"align_menu", "separador2", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"align_menu", "align_top", 'I', "_Top", 0, 0, "Align selected lines to the top.", H(on_align_left_activate), nullptr},
    {"align_menu", "align_bottom", 'I', "_Bottom", 0, 0, "Align selected lines to the bottom.", H(on_align_left_activate), nullptr},
    {"align_menu", "align_middle", 'I', "_Middle", 0, 0, "Align selected lines to the middle (vertically)", H(on_align_left_activate), nullptr},
    {"border_menu", "extend_line", 'I', "_Extend Line", GDK_K, C|S, "Extend a line until it touches another line.", H(on_extend_line_activate), nullptr},
    {"border_menu", "trim", 'I', "_Trim Line", GDK_K, C, "Cut a line at the intersection with another line.", H(on_trim_activate), nullptr},
    {"border_menu", "cut_line", 'I', "Cut _At Distance...", 0, 0, "Cut a line at a specified distance from a ending point.", H(on_cut_line_activate), nullptr},
    {"border_menu", "extend_distance", 'I', "Extend _Distance...", 0, 0, "Extend a line specifiying the extension length.", H(on_extend_distance_activate), nullptr},
    {"border_menu", "separator22", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"border_menu", "break_line", 'I', "_Break Line", GDK_b, C|S, "Break a line into two parts, over a selected point.", H(on_break_line_activate), nullptr},
    {"border_menu", "join_lines", 'I', "_Join Lines", GDK_j, C, "Join two or more lines: try to join all non-closed lines whose ending points are close to each other.", H(on_join_lines_activate), nullptr},
    {"border_menu", "connect_lines", 'I', "Co_nnect Lines", 0, 0, "Connect several lines forming a single line.", H(on_connect_lines_activate), nullptr},
    {"border_menu", "close_line", 'I', "_Close Line", 0, 0, "Transform selected line into a closed line.", H(on_close_line_activate), nullptr},
    {"border_menu", "open_line", 'I', "_Open Line", 0, 0, "Transform selected line into a open line.", H(on_open_line_activate), nullptr},
    {"border_menu", "break_at_corners", 'I', "Break at corners", GDK_4, C, "Break line at each corner.", H(on_break_at_corners_activate), nullptr},
    {"border_menu", "separator42", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"border_menu", "add_margin", 'I', "Add Mar_gin...", GDK_m, C, "Extend an area using a paralell line.", H(on_add_margin_activate), nullptr},
    {"border_menu", "close_with_border", 'I', "Close _with Border", GDK_b, C, "Create a closed line by joining a simple line with a part of an existing border.", H(on_close_with_border_activate), nullptr},
    {"border_menu", "close_with_mirror", 'I', "Close with _Mirror", GDK_8, C, "Create a closed line after joining the selected line and it's mirror.", H(on_close_with_mirror_activate), nullptr},
    {"border_menu", "separator10", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"border_menu", "add_notch", 'I', "Add _Notch", 0, 0, "Insert notches in the selected line.", H(on_add_notch_activate), nullptr},
    {"border_menu", "add_marker", 'I', "Add Mar_ker", 0, 0, "Define marker lines around parts of selected lines.", H(on_add_marker_activate), nullptr},
    {"border_menu", "displace_holes", 'I', "Displace _Holes", 0, 0, "Displace many holes around parts of selected lines.", H(on_displace_holes_activate), nullptr},
    {"border_menu", "displace_pattern", 'I', "Displace _Pattern", 0, 0, "Displace clipboard copies as a pattern over a line.", H(on_displace_pattern_activate), nullptr},
    {"border_menu", "helical_path", 'I', "Helical Path", 0, 0, "Create an helical path around an exsiting line.", H(on_helical_path_activate), nullptr},
    {"border_menu", "separator51", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"border_menu", "revert_line", 'I', "Revert Lines", 0, 0, "Revert point sequence number on selected lines(first point <> last point).", H(on_revert_line_activate), nullptr},
    {"border_menu", "join_bridge", 'I', "Join with Bridge", 0, 0, "Join two lines using a bridge.", H(on_join_bridge_activate), nullptr},
    {"border_menu", "toggle_forced_close", 'I', "Toggle Forced Close", GDK_Home, C|S, "Toggle forced close ON/OFF.", H(on_toggle_forced_close_activate), nullptr},
    {"border_menu", "fill1", 'M', "Hatch and Fill", 0, 0, nullptr, nullptr, "fill1_menu"},
    {"border_menu", "entry_exit_points", 'M', "Entry-Exit Points", 0, 0, nullptr, nullptr, "entry_exit_points_menu"},
    {"border_menu", "tool_compensation", 'M', "Tool Compensation", 0, 0, nullptr, nullptr, "tool_compensation_menu"},
    {"border_menu", "tree_d_profile", 'M', "3D Profile", 0, 0, nullptr, nullptr, "tree_d_profile_menu"},
    {"fill1_menu", "hatch", 'I', "Line Hatch...", 0, 0, "Hatch a closed area with horizontal lines.", H(on_hatch_activate), nullptr},
    {"fill1_menu", "single_line_hatch", 'I', "Single-Line Hatch", 0, 0, "Hatch a closed area with connected horizontal lines.", H(on_single_line_hatch_activate), nullptr},
    {"fill1_menu", "curved_hatch", 'I', "Curved Hatch...", 0, 0, "Fill a closed line with a curved line pattern (clipboard).", H(on_curved_hatch_activate), nullptr},
    {"fill1_menu", "fill", 'I', "Pattern Fill...", 0, 0, "Fill a closed area with a pattern (clipboard).", H(on_fill_activate), nullptr},
    {"entry_exit_points_menu", "define_entry_point", 'I', "Define Entr_y Point", GDK_Insert, C, "Define the first/last point in a closed line.", H(on_define_entry_point_activate), nullptr},
    {"entry_exit_points_menu", "freeze_entry_point", 'I', "_Freeze Entry Point", GDK_Insert, S, "Freeze the first/last point in a closed line.", H(on_freeze_entry_point_activate), nullptr},
    {"entry_exit_points_menu", "release_entry_point", 'I', "_Release Entry Point", GDK_Insert, C|S, "Release the entry point in a closed line.", H(on_release_entry_point_activate), nullptr},
    {"entry_exit_points_menu", "add_cut_entry", 'I', "Add Cut Entry", GDK_Home, C, "Insert an arc or triangle shaped cut entry / exit point.", H(on_add_cut_entry_activate), nullptr},
    {"entry_exit_points_menu", "remove_cut_entry", 'I', "Remove Cut Entry", 0, 0, nullptr, H(on_remove_cut_entry_activate), nullptr},
    {"tool_compensation_menu", "force_comp_left", 'I', "Force Comp. Left", GDK_Left, C|S, "Left Tool Compensation", H(on_force_comp_left_activate), nullptr},
    {"tool_compensation_menu", "force_comp_center", 'I', "Force Comp. Center", GDK_Up, C|S, "Disable/Center Tool Compensation", H(on_force_comp_left_activate), nullptr},
    {"tool_compensation_menu", "force_comp_right", 'I', "Force Comp. Right", GDK_Right, C|S, "Right Tool Compensation", H(on_force_comp_left_activate), nullptr},
    {"tool_compensation_menu", "switch_side", 'I', "Switch Comp. Side", GDK_Down, C|S, "Switch compensation sides on all selected lines.", H(on_switch_side_activate), nullptr},
    {"tree_d_profile_menu", "_3d_profile", 'I', "Normal 3D Profile...", 0, 0, "Create 3D Profile using scanlines perpendicular to original profile curve.", H(on__3d_profile_activate), nullptr},
    {"tree_d_profile_menu", "Tangential_3d_profile", 'I', "Tangential 3D Profile...", 0, 0, "Create 3D Profile using scanlines parallel to the original profile curve.", H(on_Tangential_3d_profile_activate), nullptr},
    {"tree_d_profile_menu", "curved_3d_profile", 'I', "Curved 3d Profile...", 0, 0, "Execute a 3D profile using curved scan lines.", H(on_curved_3d_profile_activate), nullptr},
    {"tree_d_profile_menu", "revolution_3d_profile", 'I', "Revolution 3D Profile...", 0, 0, "Create a revolution 3D profile using a base curve for each scanline", H(on_revolution_3d_profile_activate), nullptr},
    {"tree_d_profile_menu", "convolution_3d_profile", 'I', "Convolution Grid 3D Profile", 0, 0, "Convolution Grid 3D Profile", H(on_convolution_3d_profile_activate), nullptr},
    {"tree_d_profile_menu", "normal_5d_profile", 'I', "Normal 5Axis 3D Profile", 0, 0, nullptr, H(on_normal_5d_profile_activate), nullptr},
    {"part1_menu", "part_properites", 'I', "_Properties...", GDK_F3, 0, "Edit part properties (reference, quantities, qualities, nesting hints, notes, etc.)", H(on_part_properites_activate), nullptr},
    {"part1_menu", "separator21", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "stretch_directions", 'I', "Ne_sting Directions", 0, 0, "Define nesting directions.", H(on_stretch_directions_activate), nullptr},
    {"part1_menu", "grading_direction", 'I', "_Grading Direction", 0, 0, "Define grading direction vector.", H(on_grading_direction_activate), nullptr},
    {"part1_menu", "separator5", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "aux_to_part", 'I', "Au_x Line to Part", GDK_1, C, "Move selected lines from the set of auxiliary lines to the part.", H(on_aux_to_part_activate), nullptr},
    {"part1_menu", "part_to_aux", 'I', "Part Line to _Aux", 0, 0, "Remove selected lines from the part and put it back into the auxiliary lines.", H(on_part_to_aux_activate), nullptr},
    {"part1_menu", "separator19", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "new_empty_part", 'I', "New _Empty Part", GDK_e, C, "Create a new empty part.", H(on_new_empty_part_activate), nullptr},
    {"part1_menu", "new_rectangle_part", 'I', "New _Rectangle Part...", GDK_e, C|S, "Create a new rectangular part.", H(on_new_rectangle_part_activate), nullptr},
    {"part1_menu", "delete_part", 'I', "De_lete Part", 0, 0, "Delete selected part.", H(on_delete_part_activate), nullptr},
    {"part1_menu", "duplicate_part", 'I', "D_uplicate Part", GDK_F4, C, "Create a copy of the selected part.", H(on_duplicate_part_activate), nullptr},
    {"part1_menu", "separator28", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "add_grading_code", 'I', "_Insert Grading Code", 0, 0, "Define a place to insert a grading code.", H(on_add_grading_code_activate), nullptr},
    {"part1_menu", "force_grading_code", 'I', "_Force Grading Code", 0, 0, "Imediately insert a grading code in the outside border, near to the cursor position.", H(on_force_grading_code_activate), nullptr},
    {"part1_menu", "define_reference_text_point", 'I', "Define Reference _Text Point", 0, 0, "Define a point where a size and reference text will be placed.", H(on_define_reference_text_point_activate), nullptr},
    {"part1_menu", "define_pattern_alignment_point", 'I', "Define pattern alignment point", 0, 0, "Define a material pattern alignment point.", H(on_define_pattern_alignment_point_activate), nullptr},
    {"part1_menu", "separador6", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "sort_lines", 'I', "Manual Sort Lines", GDK_m, A, "Define line cutting/drawing sequence.", H(on_sort_lines_activate), nullptr},
    {"part1_menu", "auto_sort_lines", 'I', "Auto Sort Lines", 0, 0, "Automatically define the line cutting/drawing sequence.", H(on_auto_sort_lines_activate), nullptr},
    {"part1_menu", "separator54", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "turn_upside_down", 'I', "Turn Upside-Down", 0, 0, nullptr, H(on_turn_upside_down_activate), nullptr},
    {"part1_menu", "separator39", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"part1_menu", "consumption_mask", 'I', "_Consumption Mask", 0, 0, "Show a consumption mask including estimated wasted material areas.", H(on_consumption_mask_activate), nullptr},
    {"part1_menu", "all_consumption_masks", 'I', "All Consumption Masks", 0, 0, "Generate Comsumption Masks for all Parts.", H(on_all_consumption_masks_activate), nullptr},
    {"part1_menu", "nesting_pattern", 'I', "_Nesting Pattern", 0, 0, "Calculate a nesting pattern.", H(on_nesting_pattern_activate), nullptr},
    {"grading1_menu", "grading_sizes", 'I', "Grading _Sizes...", GDK_f, C, "Main grading information: base size, min, max, lengths and increments.", H(on_grading_sizes_activate), nullptr},
    {"grading1_menu", "grading_table", 'I', "Main Grading _Table...", 0, 0, "Edit the main grading table created with \"Grading Sizes\".", H(on_grading_table_activate), nullptr},
    {"grading1_menu", "local_grading_tables", 'I', "L_ocal Grading Tables...", GDK_f, C|S, "Local grading tables, used to define distinct grading rules used in certain zones inside parts.", H(on_local_grading_tables_activate), nullptr},
    {"grading1_menu", "separator26", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"grading1_menu", "all_parts_grading", 'I', "Apply _Grading to All Parts", GDK_g, C, "Grade all parts using the same grading rules.", H(on_all_parts_grading_activate), nullptr},
    {"grading1_menu", "part_grading", 'I', "Apply Grading to Selected _Part", GDK_g, C|S, "Grade just the selected part: useful if you wish to grade some parts using different grading rules.", H(on_part_grading_activate), nullptr},
    {"grading1_menu", "adaptive_grade_aux_lines", 'I', "Adaptative Grade Aux _Lines", 0, 0, "Apply grading to a set of new-drawn auxiliary lines. It can be used to add quality-grade areas to parts imported from other systems because this function adaptively calculates the original grading factors used to grade the part.", H(on_adaptive_grade_aux_lines_activate), nullptr},
    {"grading1_menu", "clear_grading", 'I', "_Clear Grading", 0, 0, "Clear grading in all parts (delete all sizes except the base size).", H(on_clear_grading_activate), nullptr},
    {"grading1_menu", "separator11", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"grading1_menu", "change_base_size", 'I', "Change _Base Size...", GDK_F5, C, "After grading a model, the base size can be changed.", H(on_change_base_size_activate), nullptr},
    {"grading1_menu", "rotate_base_size", 'I', "_Rotate Base Size", GDK_F5, 0, "Change the base grading size to the next size.", H(on_rotate_base_size_activate), nullptr},
    {"grading1_menu", "separator50", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"grading1_menu", "copy_size_to_clipboard", 'I', "Cop_y Size to Clipboard...", GDK_c, C|S, "Copy graded size to clipboard.", H(on_copy_size_to_clipboard_activate), nullptr},
    {"grading1_menu", "paste_into_size", 'I', "Paste Into Si_ze...", GDK_P, C|S, "Paste the clipboard content into a graded size.", H(on_paste_into_size_activate), nullptr},
    {"grading1_menu", "convert_to_graded_size", 'I', "Convert part to graded size...", GDK_F12, 0, "Convert selected part to another part's graded size.", H(on_convert_to_graded_size_activate), nullptr},
    {"grading1_menu", "separator46", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"grading1_menu", "attach_lines", 'I', "_Attach Two Lines", GDK_F6, C, "Attach two lines, to specify exact grading distances.", H(on_attach_lines_activate), nullptr},
    {"grading1_menu", "attach_multiple_lines", 'I', "Attach M_ultiple Lines", GDK_F6, C|S, "Attach multiple lines to the same master line. First select all lines, including the master and then point the master line.", H(on_attach_multiple_lines_activate), nullptr},
    {"grading1_menu", "detach_lines", 'I', "_Detach Lines", 0, 0, "Clear attachments from selected lines.", H(on_detach_lines_activate), nullptr},
    {"grading1_menu", "manage_attachments", 'I', "_Manage Attachments", GDK_F6, 0, "View/Edit grading attachment rules.", H(on_manage_attachments_activate), nullptr},
    {"grading1_menu", "change_attachments", 'I', "C_hange Attachments...", 0, 0, "Change properties on all selected lines attachments.", H(on_change_attachments_activate), nullptr},
    {"grading1_menu", "edit_attachment_distances", 'I', "_Edit Attachment Distances", GDK_F6, S, "Change distances between points in attached lines.", H(on_edit_attachment_distances_activate), nullptr},
    {"grading1_menu", "separator40", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"grading1_menu", "view_grading", 'I', "_View Grading", GDK_F7, 0, "View selected part graded in all sizes: use the mouse wheel and SHIFT to select the range of viewed sizes.", H(on_view_grading_activate), nullptr},
    {"view_menu", "zoom_in", 'I', "Zoom _In", GDK_F8, 0, "Magnify image.", H(on_zoom_in_activate), nullptr},
    {"view_menu", "zoom_out", 'I', "Zoom _Out", GDK_F9, 0, "Demagnify image.", H(on_zoom_out_activate), nullptr},
    {"view_menu", "zoom_window", 'I', "Zoom _Window", GDK_F8, C, "Magnify a specific area.", H(on_zoom_window_activate), nullptr},
    {"view_menu", "zoom_extents", 'I', "Zoom _Extents", GDK_F9, C, "Show the whole part.", H(on_zoom_extents_activate), nullptr},
    {"view_menu", "zoom_previous", 'I', "Zoom _Previous", 0, 0, "Return to previous view, before the last zoom.", H(on_zoom_previous_activate), nullptr},
    {"view_menu", "separator4", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"view_menu", "hide_selection", 'I', "_Hide Selection", GDK_h, C, "Hide selected lines.", H(on_hide_selection_activate), nullptr},
    {"view_menu", "show_all", 'I', "Show _All", GDK_F10, C, "Show all lines, including the ones that were hidden.", H(on_show_all_activate), nullptr},
    {"view_menu", "show_hide_lines", 'I', "_Show / Hide Lines...", GDK_F10, 0, "Select lines to show / hide according to it's quality, tool and auxiliary/part lines.", H(on_show_hide_lines_activate), nullptr},
    {"view_menu", "separador7", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"view_menu", "show_line_sequence", 'C', "Show Line Sequence", GDK_L, A, "Visually display the sequence of lines contained in selected part.", H(on_show_line_sequence_activate), nullptr},
    {"view_menu", "show_cam_properties", 'C', "Show CAM Properties", 0, 0, "Show CAM properties (inclination, depth, compensation side, etc.)", H(on_show_cam_properties_activate), nullptr},
    {"view_menu", "separator41", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"view_menu", "measures", 'I', "_Measures", GDK_m, A, "Use a ruler to measure distances in the part.", H(on_measures_activate), nullptr},
    {"settings_menu", "digitizer", 'C', "_Digitizer", 0, 0, "Enable / Disable Digitizer Tablet.", H(on_digitizer_activate), nullptr},
    {"settings_menu", "separator36", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"settings_menu", "show_ruler", 'A', "_Ruler", 0, 0, "Show rulers around the drawing area.", H(on_show_ruler_activate), nullptr},
    {"settings_menu", "show_grid", 'A', "_Grid", 0, 0, "Show a grid in the drawing area.", H(on_show_grid_activate), nullptr},
    {"settings_menu", "snap_to_grid", 'C', "_Snap to Grid", 0, 0, "Enable cursor gravity to grid lines.", H(on_snap_to_grid_activate), nullptr},
    {"settings_menu", "snap_to_lines", 'C', "Snap to _Lines", GDK_2, C, "Enable cursor gravity to drawn lines.", H(on_snap_to_lines_activate), nullptr},
    {"settings_menu", "separator20", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"settings_menu", "attract_to_interseption", 'I', "Attract to _Interseption", GDK_i, C, "Attract/snap cursor to the nearest interseption.", H(on_attract_to_interseption_activate), nullptr},
    {"settings_menu", "attract_to_center", 'I', "Attract to _Center", GDK_i, C|S, "Attract/snap cursor to the nearest line center.", H(on_attract_to_center_activate), nullptr},
    {"settings_menu", "separador4", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"settings_menu", "enable_file_toolbar", 'A', "_File Toolbar", 0, 0, "Show/hide file toolbar.", H(on_enable_file_toolbar_activate), nullptr},
    {"settings_menu", "enable_draw_toolbar", 'A', "_Draw Toolbar", 0, 0, "Show/Hide draw toolbar.", H(on_enable_draw_toolbar_activate), nullptr},
    {"settings_menu", "view_toolbars", 'M', "_View Toolbars", 0, 0, "View Toolbars as Icons/Text/Both", nullptr, "view_toolbars_menu"},
    {"settings_menu", "separator38", 'S', "", 0, 0, nullptr, nullptr, nullptr},
    {"settings_menu", "preferences", 'I', "_Preferences...", GDK_F11, 0, "Edit global preferences.", H(on_preferences_activate), nullptr},
    {"view_toolbars_menu", "icons", 'I', "_Icons", 0, 0, nullptr, H(on_icons_activate), nullptr},
    {"view_toolbars_menu", "text", 'I', "_Text", 0, 0, nullptr, H(on_icons_activate), nullptr},
    {"view_toolbars_menu", "text_and_icons", 'I', "_Both Text & Icons", 0, 0, nullptr, H(on_icons_activate), nullptr},
    {"help_menu", "about", 'I', "_About...", GDK_F1, 0, "About Korvel.", H(on_about_activate), nullptr},
    {"help_menu", "howto", 'I', "_How To...", 0, 0, "How to read the tool tips :-)", H(on_howto_activate), nullptr},
};

// Builds a main window for each test and destroys it afterwards. The tests need one of their own
// because some of them change it for good: one disconnects the handlers of all the commands,
// another blocks them and connects counters in their place. Neither could leave its window to the
// next test.
class MainMenuTest : public gtk_test {
protected:
    // The base fixture's set-up goes first, since create_Korvel makes widgets and GTK has to be
    // initialised before that.
    void SetUp() override
    {
        gtk_test::SetUp();
        korvel_ = create_Korvel();
    }
    // A top-level window is held by GTK itself, so it goes away only when it is destroyed
    // explicitly. The menus and items go with it, and no widget pointer taken during the test may
    // be used after this.
    void TearDown() override { gtk_widget_destroy(korvel_); }
    // Finds menu shells and submenus as well as items, since all of them are looked up by widget
    // name from the main window.
    GtkWidget *item(const char *name) { return lookup_widget(korvel_, name); }
    GtkWidget *korvel_ = nullptr;
};

// The menu's own totals: ten menus on the bar, nine nested submenus, 196
// command items of which nine are check items, 43 separators and 76
// accelerators.
TEST(MenuTableTest, TableHasThePartsTotals)
{
    // Reads nothing but the table, so it is a plain TEST without the fixture and opens no window.
    // It keeps the table itself honest: a row lost from it would otherwise take its check along
    // unnoticed in the tests that loop over the rows.
    int commands = 0, checks = 0, separators = 0, accels = 0, submenus = 0, top = 0;
    for (const menu_row &r : rows) {
        // The comparisons are added as 0 or 1. A check item has a handler too, so it counts both
        // here and in checks: the 9 check items are among the 196 commands.
        commands += r.handler != nullptr;
        checks += r.kind == 'C' || r.kind == 'A';
        separators += r.kind == 'S';
        accels += r.key != 0;
        // The conditional picks the counter that is then incremented. The row "file1" stands in
        // "menubar" and adds to top, while "reports" stands in "file1_menu" and adds to submenus.
        if (r.kind == 'M')
            (std::string(r.menu) == "menubar" ? top : submenus)++;
    }
    // A row is either a menu opener, a command or a separator, so these figures cover the table:
    // 10 + 9 + 196 + 43 = 258 rows. Check items and accelerators are counted across the commands
    // and add no rows.
    EXPECT_EQ(top, 10);
    EXPECT_EQ(submenus, 9);
    EXPECT_EQ(commands, 196);
    EXPECT_EQ(checks, 9);
    EXPECT_EQ(separators, 43);
    EXPECT_EQ(accels, 76);
}

// Groups the rows by the menu they name and compares each group with the children of the built
// menu. The map sorts the menus by name, which does not matter, while each vector keeps the order
// of the table, which is the order expected on screen.
TEST_F(MainMenuTest, EveryMenuHoldsItsItemsInOrder)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (const menu_row &r : rows)
        expected[r.menu].push_back(r.name);
    // The menu bar, its 10 menus and the 9 nested ones make 20. The loop below looks only at menus
    // that have rows, so without this check a menu whose rows were all missing would go unnoticed.
    EXPECT_EQ(expected.size(), 20u);
    for (const auto &menu : expected) {
        GtkWidget *shell = item(menu.first.c_str());
        // The macro is false for a null pointer too, so a menu that was not found stops the test
        // here, before the casts that follow.
        ASSERT_TRUE(GTK_IS_MENU_SHELL(shell)) << menu.first;
        // The exact type is compared, so a class derived from the menu or menu bar class would not
        // pass, as it would with GTK_IS_MENU.
        if (menu.first == "menubar")
            EXPECT_EQ(G_OBJECT_TYPE(shell), GTK_TYPE_MENU_BAR);
        else
            EXPECT_EQ(G_OBJECT_TYPE(shell), GTK_TYPE_MENU) << menu.first;
        std::vector<std::string> actual;
        // The list is a new one that belongs to the caller, while the widgets in it still belong
        // to the menu. Freeing the nodes with g_list_free is therefore enough, and the widgets
        // must not be released.
        GList *children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList *l = children; l; l = l->next)
            actual.push_back(gtk_widget_get_name(GTK_WIDGET(l->data)));
        g_list_free(children);
        // Comparing the whole sequence catches a missing, an additional, a repeated and a
        // misplaced item alike. On a failure googletest prints both lists of names.
        EXPECT_EQ(actual, menu.second) << menu.first;
    }
}

// Takes each row through the properties of its widget: type, flags, tooltip, label, checked state,
// handler and submenu. The handler check disconnects what it finds, so after this loop the
// window's commands no longer do anything, and a check that needs them must come before it.
TEST_F(MainMenuTest, EveryItemHasItsKindTextTooltipAndHandler)
{
    // Separator and check items derive from GtkMenuItem and inherit its signal, so this one id
    // serves for every kind of row.
    guint activate = g_signal_lookup("activate", GTK_TYPE_MENU_ITEM);
    for (const menu_row &r : rows) {
        // Adds the row's name to any failure reported in this pass, so the checks below need not
        // repeat it.
        SCOPED_TRACE(r.name);
        GtkWidget *w = item(r.name);
        // An ASSERT leaves the whole test and not just this row, which is needed because
        // everything below uses the widget.
        ASSERT_NE(w, nullptr);
        // The lookup is also made in the other direction, from the item up to the window. Menus
        // live in popup windows of their own, so an item inside a menu is not a descendant of the
        // main window in the container tree, and the lookup has to get from the menu back to the
        // window it belongs to.
        EXPECT_EQ(lookup_widget(w, "Korvel"), korvel_);
        // The kinds 'I', 'H' and 'M' all expect a plain menu item: being hidden or opening a
        // submenu does not change the type. As the types are compared exactly, a check item
        // standing where the table has a plain one fails.
        GType type = r.kind == 'S' ? GTK_TYPE_SEPARATOR_MENU_ITEM
                     : (r.kind == 'C' || r.kind == 'A') ? GTK_TYPE_CHECK_MENU_ITEM
                                                        : GTK_TYPE_MENU_ITEM;
        EXPECT_EQ(G_OBJECT_TYPE(w), type) << G_OBJECT_TYPE_NAME(w);
        // This is the item's own visible flag, not whether it can be seen on the screen. That is
        // why it can be true here although no menu has been opened and the main window has not
        // been shown. The conversion to bool makes GLib's integer truth value comparable with the
        // C++ result on the right.
        EXPECT_EQ(bool(gtk_widget_get_visible(w)), r.kind != 'H');
        // Again the item's own flag, without regard to its parents. Separators are expected to be
        // insensitive, so that they cannot be selected.
        EXPECT_EQ(bool(gtk_widget_get_sensitive(w)), r.kind != 'S');

        // The call returns a copy that must be freed, or a null pointer when there is no tooltip,
        // which g_free accepts. EXPECT_STREQ takes two null pointers as equal and a null pointer
        // as different from an empty string, so a row without a tooltip is checked as strictly as
        // one that has it.
        gchar *tip = gtk_widget_get_tooltip_text(w);
        EXPECT_STREQ(tip, r.tooltip);
        g_free(tip);

        if (r.kind != 'S') {
            GtkWidget *label = gtk_bin_get_child(GTK_BIN(w));
            // Ends the test when the child is not a label or there is none, since the label
            // functions below need a real one.
            ASSERT_TRUE(GTK_IS_LABEL(label));
            // gtk_label_get_label gives the text with its mnemonic underscore. gtk_label_get_text
            // would drop it and give "Open..." for "_Open...", and a wrong or missing mnemonic
            // would then not show.
            EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label)), r.text);
            // Without this flag the underscore would be drawn as a character and the letter after
            // it would not act as a mnemonic. It is also expected of labels that have no
            // underscore, such as "Curved Hatch...".
            EXPECT_TRUE(gtk_label_get_use_underline(GTK_LABEL(label)));
        }
        // The state is the one the window is built with, as nothing has been activated yet: of the
        // nine check items the four of kind 'A' start active, and the other five start inactive.
        if (r.kind == 'C' || r.kind == 'A') {
            EXPECT_EQ(bool(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(w))), r.kind == 'A');
        }

        if (r.handler) {
            // This has to come before the counting loop, which disconnects the very handler that
            // is looked for here.
            EXPECT_TRUE(connected(w, "activate", r.handler));
            int handlers = 0;
            // Counts the handlers by taking them away. g_signal_handler_find returns one match at
            // a time, and 0 when there is none left, so without the disconnection it would find
            // the same handler again and the loop would never end. Only the signal id is matched,
            // whatever function or data a handler has: an item with its command connected twice
            // gives 2 and fails.
            while (gulong id = g_signal_handler_find(w, G_SIGNAL_MATCH_ID, activate, 0, nullptr, nullptr, nullptr)) {
                g_signal_handler_disconnect(w, id);
                ++handlers;
            }
            EXPECT_EQ(handlers, 1) << "exactly one handler";
        } else {
            // The final TRUE makes blocked handlers count as well, so that nothing at all may be
            // connected to a separator or to an item that opens a submenu.
            EXPECT_FALSE(g_signal_has_handler_pending(w, activate, 0, TRUE));
        }

        // Separators can be asked too, since they derive from GtkMenuItem. They are expected to
        // have no submenu, like the commands.
        GtkWidget *submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w));
        if (r.submenu) {
            ASSERT_NE(submenu, nullptr);
            // The widget attached to the item and the one found by name must be the same object.
            // The two are set separately, so a submenu could have the right name and still hang
            // from the wrong item.
            EXPECT_EQ(submenu, item(r.submenu));
            EXPECT_STREQ(gtk_widget_get_name(submenu), r.submenu);
            // A menu stays hidden until it is popped up, so one that was shown while the window
            // was being built would fail here.
            EXPECT_FALSE(gtk_widget_get_visible(submenu));
        } else {
            EXPECT_EQ(submenu, nullptr);
        }
    }
}

// Compares the accelerators in both directions: first each item against its row, then the
// accelerator group of the window as a whole, which would also reveal an accelerator that belongs
// to no row.
TEST_F(MainMenuTest, EveryAcceleratorIsRegisteredOnItsItem)
{
    for (const menu_row &r : rows) {
        auto keys = uitest::accelerators_of(item(r.name));
        if (!r.key) {
            // An item without a key in the table must have no accelerator whatever. There is then
            // nothing more to compare, so the loop goes on to the next row.
            EXPECT_TRUE(keys.empty()) << r.name;
            continue;
        }
        // Exactly one is required, and an ASSERT is used because the next lines read the first
        // element, which an empty result does not have.
        ASSERT_EQ(keys.size(), 1u) << r.name;
        // GTK stores an accelerator's key in lower case, while the table keeps the capitals of the
        // menu definitions. For "trim" the table has GDK_K, and the registered key is k. Keys
        // without case, such as F6 or Home, are left unchanged by the conversion.
        EXPECT_EQ(keys[0].first, gdk_keyval_to_lower(r.key)) << r.name;
        // The modifiers are what separates items that share a key: "trim" is k with Control, and
        // "extend_line" is k with Control and Shift.
        EXPECT_EQ(keys[0].second, r.mods) << r.name;
    }
    // The main window's accelerator group holds exactly these.
    GSList *groups = gtk_accel_groups_from_object(G_OBJECT(korvel_));
    // The list belongs to GTK and is not freed here. An ASSERT is needed because the first node is
    // read below, and a second group would hold accelerators that the count leaves out.
    ASSERT_EQ(g_slist_length(groups), 1u);
    int count = 0;
    // Used as a loop over the entries of the group, with the key it returns ignored. The lambda
    // captures nothing, so it converts to the plain function pointer that GTK expects, and the
    // counter reaches it through the data pointer. Only accelerators flagged as visible, the ones
    // displayed beside the item's label, are counted.
    gtk_accel_group_find(
        GTK_ACCEL_GROUP(groups->data),
        [](GtkAccelKey *key, GClosure *, gpointer n) -> gboolean {
            *static_cast<int *>(n) += (key->accel_flags & GTK_ACCEL_VISIBLE) != 0;
            // Returning TRUE would end the search at the first entry, and the count would be 1 at
            // most.
            return FALSE;
        },
        &count);
    // Entries are counted and not distinct key combinations, so Alt+m, which stands in the table
    // for both "sort_lines" and "measures", contributes two.
    EXPECT_EQ(count, 76);
}

// Counts what the built menus hold, walking them from the menu bar.
struct menu_census {
    // items leaves out the separators but includes the items that open a submenu. submenus leaves
    // out the menus hanging directly from the bar. tooltips covers every child, separators too.
    // The counters are never reset, so one census is good for a single walk from the bar.
    int items = 0, checks = 0, separators = 0, submenus = 0, commands = 0, tooltips = 0;
    // Adds up the children of one menu and calls itself for each submenu it meets, so a single
    // call on the menu bar reaches the nested menus as well. Nothing is looked up by name: the
    // walk follows the widgets as they are attached, and so finds an item that has no row in the
    // table. top is true for the bar alone.
    void walk(GtkWidget *shell, bool top)
    {
        guint activate = g_signal_lookup("activate", GTK_TYPE_MENU_ITEM);
        GList *children = gtk_container_get_children(GTK_CONTAINER(shell));
        for (GList *l = children; l; l = l->next) {
            GtkWidget *w = GTK_WIDGET(l->data);
            gchar *tip = gtk_widget_get_tooltip_text(w);
            // This comes before the separators are sorted out below, because a separator can have
            // a tooltip: "separator12" has one in the table, and the total compared later includes
            // it.
            tooltips += tip != nullptr;
            g_free(tip);
            if (GTK_IS_SEPARATOR_MENU_ITEM(w)) {
                separators++;
                // A separator is neither an item nor a command, so the counters below must not see
                // it.
                continue;
            }
            items++;
            checks += GTK_IS_CHECK_MENU_ITEM(w);
            // Counts items that have a handler, not handlers: two on the same item would still add
            // 1. That each command has exactly one is checked row by row in another test.
            commands += g_signal_has_handler_pending(w, activate, 0, TRUE);
            if (GtkWidget *sub = gtk_menu_item_get_submenu(GTK_MENU_ITEM(w))) {
                // Adds 0 for a menu on the bar and 1 for a nested one: "file1_menu", met while
                // walking the bar, is not counted, and "reports_menu", met inside it, is. This is
                // the same split that the table's test makes between top and submenus.
                submenus += !top;
                // The recursion ends by itself at a menu in which no item has a submenu.
                walk(sub, false);
            }
        }
        g_list_free(children);
    }
};

// Makes the same count on the built widgets that was made on the table. Together they show that
// both hold the same numbers, without relying on the names of the widgets.
TEST_F(MainMenuTest, BuiltMenusHoldThePartsTotals)
{
    menu_census census;
    census.walk(item("menubar"), true);
    EXPECT_EQ(census.submenus, 9);
    EXPECT_EQ(census.commands, 196);
    // Everything but the separators: 10 menus on the bar, 9 nested menus and 196 commands make
    // 215.
    EXPECT_EQ(census.items, 10 + 9 + 196);
    EXPECT_EQ(census.checks, 9);
    EXPECT_EQ(census.separators, 43);
    // The expected number is taken from the table and not written out, so changing a tooltip's
    // presence in a row needs no change here.
    int tooltips = 0;
    for (const menu_row &r : rows)
        tooltips += r.tooltip != nullptr;
    EXPECT_EQ(census.tooltips, tooltips);
}

// Runs every accelerator through GTK and sees which item it activates. It works in two passes:
// first each command gets a counter in place of its handler, then the keys are tried one by one.
// The first pass has to be complete before the first key, or an accelerator that reached the wrong
// item could run a real command such as "exit".
TEST_F(MainMenuTest, EveryAcceleratorActivatesItsItem)
{
    // GTK turns an accelerator down while the menu bar of its item is not on the screen, so the
    // window must be shown, and really be up, before any key is tried.
    gtk_widget_show(korvel_);
    // Handles events without blocking until the window is viewable. The pause of a millisecond is
    // made only when there was nothing to do, so events that are waiting are taken at full speed.
    // With no events at all the 20000 rounds sleep for 20 seconds or a little more, and then the
    // check below fails instead of the test hanging.
    for (int i = 0; i < 20000 && !uitest::viewable(korvel_); ++i) {
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(1000);
    }
    ASSERT_TRUE(uitest::viewable(korvel_));

    // Count activations instead of running the commands.
    guint activate = g_signal_lookup("activate", GTK_TYPE_MENU_ITEM);
    // The counters' addresses are handed to the signal handlers while more names are still being
    // added. A std::map leaves its elements in place when it grows, which a vector would not do,
    // so these pointers stay valid.
    std::map<std::string, int> hits;
    for (const menu_row &r : rows) {
        // Separators and items that open a submenu have no command, and so they get no counter.
        if (!r.handler)
            continue;
        GtkWidget *w = item(r.name);
        // Blocks the handlers of "activate" that were connected with null data, which is how the
        // commands must be connected for this test to hold them back. The data is part of the
        // match because GLib releases that require a closure, function or data match block nothing
        // on the signal id alone. Only connected handlers are stopped: GTK's own default handling
        // still runs, so a check item still changes its state. The cast is needed because joining
        // two C enum values gives an int in C++.
        g_signal_handlers_block_matched(w, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA), activate, 0,
                                        nullptr, nullptr, nullptr);
        // The unary plus turns the lambda into an ordinary function pointer, which G_CALLBACK can
        // cast. The counter is passed as data that is not null, so this handler is not one that
        // the match above describes.
        g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem *, gpointer n) { ++*static_cast<int *>(n); }),
                         &hits[r.name]);
    }
    for (const menu_row &r : rows) {
        // Rows with a key must also have a handler, as only those were given a counter. A key on
        // any other row would leave the total at 0 and fail below.
        if (!r.key)
            continue;
        // All the counters are cleared and not just the row's own, because the total below must
        // show what this one key did.
        for (auto &h : hits)
            h.second = 0;
        // Goes through the window's accelerator groups as a key press would, without sending a key
        // event, and so does not depend on the window having the keyboard focus. The result is
        // true when an item accepted the accelerator.
        EXPECT_TRUE(gtk_accel_groups_activate(G_OBJECT(korvel_), r.key, GdkModifierType(r.mods))) << r.name;
        int total = 0;
        for (auto &h : hits)
            total += h.second;
        // The total covers the whole menu, so a key that runs a second command as well is caught
        // even though its own item was activated. For Control+Shift+v the counter of
        // "paste_as_new_part" must be 1, and that of "paste", which is Control+v, must stay 0.
        EXPECT_EQ(total, 1) << r.name;
        if (std::string(r.name) == "sort_lines" || std::string(r.name) == "measures") {
            // Alt+m is registered on both: one of the two runs.
            EXPECT_EQ(hits["sort_lines"] + hits["measures"], 1);
        } else {
            EXPECT_EQ(hits[r.name], 1) << r.name;
        }
    }
}

// --- the hidden debug item ---------------------------------------------------

TEST_F(MainMenuTest, DebugItemIsShownOnlyWithDebugKorvel)
{
    // Covers both answers of show_debug_menu_items on one window. The order matters: the item
    // starts hidden, and once it has been shown nothing here hides it again, so the case without
    // the variable has to come first.
    GtkWidget *test = item("test");
    GList *children = gtk_container_get_children(GTK_CONTAINER(item("edit1_menu")));
    EXPECT_EQ(g_list_last(children)->data, test) << "last item of the Edit menu";
    g_list_free(children);

    // The variable may be set in the environment from which the tests are run, so it is cleared
    // before the first case. This changes the test process alone.
    g_unsetenv("DEBUG_KORVEL");
    EXPECT_FALSE(show_debug_menu_items(korvel_));
    EXPECT_FALSE(gtk_widget_get_visible(test));

    // The variable is set just for the call and removed right after it, so tests that run later in
    // the same process do not inherit it. The item's visibility is checked after the removal: it
    // was changed by the call and does not follow the variable.
    g_setenv("DEBUG_KORVEL", "1", TRUE);
    EXPECT_TRUE(show_debug_menu_items(korvel_));
    g_unsetenv("DEBUG_KORVEL");
    EXPECT_TRUE(gtk_widget_get_visible(test));
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(gtk_bin_get_child(GTK_BIN(test)))), "Test/Debug");

    // It does nothing: no message comes up.
    gtk_menu_item_activate(GTK_MENU_ITEM(test));
    // A message could come up only once the pending events have been handled, so the queue is
    // emptied before looking. Checked at once, the window might be hidden merely because nothing
    // had been processed yet. Unlike in the accelerator test, the item's real handler is connected
    // here and runs.
    uitest::drain_events();
    EXPECT_FALSE(gtk_widget_get_visible(notice_window()));
}

}  // namespace
