// The model file reader as the main program uses it: File > Open of the
// input, Save, New, Save.  A run must end with no object alive but the
// program's own.
#include <cstdint>

#include "cam_model.h"
#include "fuzz_objects.h"
#include "fuzz_support.h"
#include "model_io.h"
#include "shell.h"
#include "storable_io.h"
#include "undo.h"

namespace {

// Save as the program does it: check, empty the undo list, repair, renumber
// and write every object flagged for saving.
void save(const std::string &path)
{
    check_model();
    clear_undo_list();
    bool created = false;
    recover_lost_lines(&created);
    storable::renumberAll();
    storable_libxml_file out(path.c_str());
    out.write(storable_objects);
}

void drop_document()
{
    clear_undo_list();
    current_part = nullptr;
    delete current_model;
    current_model = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    log_file = fopen("/dev/null", "w");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("input.vmd");
    static const std::string saved = fuzz::file("saved.vmd");
    const int live = fuzz::live_objects();
    if (!fuzz::write_file(input, data, size))
        return 0;

    {
        storable_libxml_file in(input.c_str());
        current_model = read_model(&in);
    }
    if (current_model) {
        save(saved);
        drop_document();
        // What was written reads back.
        storable_libxml_file again(saved.c_str());
        current_model = read_model(&again);
        drop_document();
    }
    fuzz::expect_live_objects(live);

    current_model = new VCAMModel;
    save(saved);
    drop_document();
    fuzz::expect_live_objects(live);
    return 0;
}
