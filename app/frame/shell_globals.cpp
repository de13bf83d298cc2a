// The globals of the application shell: those the model code reaches
// through model/shell/shell.h, and the shell's own start-up state.  Everything
// here is filled at start-up and lives until the process ends.
#include "shell_globals.h"

#include "containers.h"
#include "shell.h"

const char *const korvel_program_name = "korvel";
const char *const korvel_version = "3.5.20";

FILE *log_file = nullptr;
VPrefs *prefs = nullptr;
VCAMPart *current_part = nullptr;
VCAMModel *current_model = nullptr;
col_list clipboard(0);
col_list undo_list(0);
VCAMPart *undo_part = nullptr;
col_list material_types(0);
int visibility_mask = 0x3FFF;

GtkWidget *main_window = nullptr;
char host_name[1024] = "";
VModelServerClient *model_server = nullptr;
int info_context_id = -1;
