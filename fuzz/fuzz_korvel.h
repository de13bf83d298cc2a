// The main program's side for the harnesses of its readers: the shell's
// globals of the program itself (no window: messages go nowhere), a new
// document for every run and its end, and the run of a reader on a file.
#ifndef QUENDAL_FUZZ_KORVEL_H
#define QUENDAL_FUZZ_KORVEL_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "cam_model.h"
#include "fuzz_objects.h"
#include "fuzz_support.h"
#include "model_io.h"
#include "prefs.h"
#include "prompts.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"

namespace fuzz {

inline void start_korvel()
{
    use_private_root(QUENDAL_STAGE_DIR);
    log_file = fopen("/dev/null", "w");
    storable_read_objects_deleter = delete_objects;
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

// How a harness's input becomes the file its reader takes; false when it
// cannot (the run reads nothing).
using input_writer = bool (*)(const std::string &path, const uint8_t *data, size_t size);

// What a run lets go of once its document is closed, when nothing.
inline void nothing_kept() {}

// One run of a reader: the input written to path, read by read(path) into
// a new document, the document closed, then close_up() (what the program
// keeps beyond its documents, let go), and the check that no object the
// run made is still alive.
template <typename Read, typename CloseUp = void (*)()>
int read_in_document(const std::string &path, const uint8_t *data, size_t size, Read read,
                     CloseUp close_up = nothing_kept, input_writer write = write_file)
{
    const int live = live_objects();
    if (!write(path, data, size))
        return 0;
    new_document();
    read(path);
    drop_document();
    close_up();
    expect_live_objects(live);
    return 0;
}

}  // namespace fuzz

#endif
