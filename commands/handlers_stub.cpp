// Drawing, editing and grading command handlers that are not built yet.  Each one only tells the user
// "Not available yet !"; replace a handler here by its real one, one at a
// time, and delete it from this file when it is built.
#include "callbacks.h"
#include "modal_windows.h"

// The parameters are those of a GTK "activate" callback on a menu item. user_data is not read, so
// the answer is the same whatever pointer the signal was connected with; GTK_WIDGET only casts the
// item to the widget type that show_not_available is given.
void on_edit_3d_line_properties_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// The handlers here have external linkage. A real handler with the same name and parameters in
// another source file would be a second definition and stop the link, so add the one and delete
// the other in the same change.
void on_select_holes_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_inspect_coordinates_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_no_tool1_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_optimize_tools_by_radius_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_switch_tools_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_change_drill_radius_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_center_on_curve_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// current_model, current_part and the selection are not looked at, so the message also comes up
// when nothing is open or selected, where the built commands refuse with a message of their own.
void on_measure_angles_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_break_at_corners_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_helical_path_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_revert_line_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_join_bridge_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_toggle_forced_close_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_hatch_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_single_line_hatch_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_curved_hatch_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_fill_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_define_entry_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// No undo step is committed and no tool is armed here, so a tool armed before this menu item was
// chosen is not replaced by it.
void on_freeze_entry_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_release_entry_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_add_cut_entry_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_remove_cut_entry_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_force_comp_left_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_switch_side_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// The doubled underscore is part of the function's name. A replacement has to repeat it exactly,
// since any other spelling is a different symbol to the linker.
void on__3d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// The capital T counts as well: C++ names are case-sensitive, so a replacement spelled in lower
// case would not take this one's place.
void on_Tangential_3d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_curved_3d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_revolution_3d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_convolution_3d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_normal_5d_profile_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_add_grading_code_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_force_grading_code_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_define_reference_text_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_define_pattern_alignment_point_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_sort_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_auto_sort_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_turn_upside_down_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// apply_grading_sizes in grading_logic.h is not called from here, so the main table, the local
// tables and the grading preferences stay as they are. That function reports through its bool and
// failed_locals, which leaves showing the outcome to its caller.
void on_grading_sizes_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// The row texts for such a table come from grading_table_rows, which divides lengths by the unit
// factor passed in; the stored lengths are in mm.
void on_grading_table_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// load_local_table and delete_local_table answer null when done and an untranslated refusal text
// otherwise. They show nothing themselves, so a handler built on them has to translate and display
// that text.
void on_local_grading_tables_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// grade_all_parts hands back a message on success as well as on failure; its bool tells which of
// the two it is. The format is already filled in, so the text must not be used as a format again.
void on_all_parts_grading_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_part_grading_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_adaptive_grade_aux_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_clear_grading_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// set_model_base_size snaps the number to the main table's grid and checks each part before it
// changes one, so a refusal leaves the model as it was and needs no undo.
void on_change_base_size_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// rotated_base_size answers false for a part without sizes and the out value is then not to be
// used; test the result before passing it on to set_model_base_size.
void on_rotate_base_size_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// copy_size_to_clipboard looks for exactly the size given, while part_size compares with
// compare_sizes, so a size found by the one need not be found by the other.
void on_copy_size_to_clipboard_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// paste_clipboard_into_size creates a size that the part lacks, in ascending order, so a missing
// size is no reason to refuse beforehand.
void on_paste_into_size_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

// convert_part_to_graded_size deletes the current part when it succeeds, so a pointer to that part
// taken earlier must not be used afterwards. The _checked variant runs the same checks without
// changing anything.
void on_convert_to_graded_size_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_attach_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_attach_multiple_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_detach_lines_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_manage_attachments_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_change_attachments_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_edit_attachment_distances_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

void on_view_grading_activate(GtkMenuItem *menuitem, gpointer user_data)
{
    show_not_available(GTK_WIDGET(menuitem));
}

