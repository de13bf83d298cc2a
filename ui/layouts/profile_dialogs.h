// The dialogs of the 3D profiles and the five-axis profile.  Each
// constructor returns its dialog, not shown; the commands keep it for the
// run (commands/profiles/) and run it modally: Cancel answers -6, OK -5.
#ifndef QUENDAL_UI_PROFILE_DIALOGS_H
#define QUENDAL_UI_PROFILE_DIALOGS_H

#include <gtk/gtk.h>

// "3D Profile", shared by the normal, tangential and curved profiles:
// horizonal_radiobutton, vertical_radiobutton, length_spinbutton,
// step_spinbutton, start_z_spinbutton, optimize_checkbutton,
// oblique_checkbutton, end_z_spinbutton, left_radiobutton,
// center_radiobutton, right_radiobutton, tool_pos_label,
// tool_pos_v_radiobutton and tool_pos_h_radiobutton (hidden),
// finish_checkbutton and finish_step_spinbutton (insensitive), units1 to
// units5; cancelbutton3, okbutton4.
GtkWidget *create__3d_profile_dialog();
// "5 Axis 3D Profile": thickness_spinbutton, tool_length_spinbutton,
// tolerance_spinbutton, mat_height_spinbutton, min_a_spinbutton,
// max_a_spinbutton, start_z_spinbutton, profile_length_spinbutton (all
// snapping to their steps), preview_checkbutton; cancelbutton4 (Escape),
// okbutton5.
GtkWidget *create__5d_profile_dialog();

#endif
