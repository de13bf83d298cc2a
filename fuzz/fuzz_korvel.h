// The main program's side for the harnesses of its readers: the shell's
// globals of the program itself (no window: messages go nowhere), a new
// document for every run and its end.
#ifndef QUENDAL_FUZZ_KORVEL_H
#define QUENDAL_FUZZ_KORVEL_H

#include <cstdio>

#include "cam_model.h"
#include "fuzz_objects.h"
#include "fuzz_support.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "undo.h"

namespace fuzz {

inline void start_korvel()
{
    use_private_root(QUENDAL_STAGE_DIR);
    log_file = fopen("/dev/null", "w");
    if (!prefs)
        prefs = new VPrefs;
    scripted_show_message = [](const char *, int) {};
}

inline void new_document()
{
    current_part = nullptr;
    current_model = new VCAMModel;
}

inline void drop_document()
{
    clear_undo_list();
    current_part = nullptr;
    delete current_model;
    current_model = nullptr;
}

}  // namespace fuzz

#endif
