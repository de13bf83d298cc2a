// One importer program run as a user runs it on a file: `NAME model FILE
// -o OUT` (the design importers: `NAME FILE -o OUT`), the whole program
// frame with the reader and the hooks its main passes.  The DXF importers
// read a DXF-XML file (fuzz_dxf_input.h); the design importers the input as
// it stands.  Built once per importer, FUZZ_IMPORTER naming it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_objects.h"
#include "fuzz_support.h"
#include "importer_config.h"
#include "importer_frame.h"
#include "model.h"
#include "part.h"

#if defined(FUZZ_IMPORTER_ARVESK)
#include "design_reader.h"
#define FUZZ_READER read_design_file
#define FUZZ_HOOKS arvesk_hooks()
#define FUZZ_DESIGN 1
#elif defined(FUZZ_IMPORTER_DRAVIK)
#include "dravik.h"
#define FUZZ_READER dravik::read_design_file
#define FUZZ_DESIGN 1
#elif defined(FUZZ_IMPORTER_BELVANE)
#include "belvane.h"
#include "layer_desc.h"
#define FUZZ_READER belvane_import_model
#define FUZZ_HOOKS belvane_hooks()
// The layer table is read once and kept for the program's life.
#define FUZZ_KEPT_CLASS &VLayerDesc::record
#elif defined(FUZZ_IMPORTER_CORLITH)
#include "corlith.h"
#define FUZZ_READER corlith_import_model
#elif defined(FUZZ_IMPORTER_ESQUOR)
#include "esquor.h"
#define FUZZ_READER esquor_import_model
#elif defined(FUZZ_IMPORTER_FENNOX)
#include "fennox.h"
#define FUZZ_READER fennox_import_model
#define FUZZ_HOOKS fennox_hooks()
#elif defined(FUZZ_IMPORTER_GALDRIC)
#include "galdric.h"
#define FUZZ_READER galdric_import_model
#define FUZZ_HOOKS galdric_hooks()
#elif defined(FUZZ_IMPORTER_HARVUNE)
#include "harvune.h"
#define FUZZ_READER harvune_import_model
#elif defined(FUZZ_IMPORTER_ISTREL)
#include "istrel.h"
#define FUZZ_READER istrel_import_model
#elif defined(FUZZ_IMPORTER_JORVATH)
#include "jorvath.h"
#define FUZZ_READER jorvath_import_model
#elif defined(FUZZ_IMPORTER_KELMISH)
#include "kelmish.h"
#define FUZZ_READER kelmish_import_model
#define FUZZ_HOOKS kelmish_hooks()
#elif defined(FUZZ_IMPORTER_LORVANE)
#include "lorvane.h"
#define FUZZ_READER lorvane_import_model
#else
#error "FUZZ_IMPORTER names no importer"
#endif

#ifndef FUZZ_HOOKS
#define FUZZ_HOOKS importer_hooks()
#endif
#ifndef FUZZ_KEPT_CLASS
#define FUZZ_KEPT_CLASS nullptr
#endif

#ifndef FUZZ_DESIGN
#include "fuzz_dxf_input.h"
#endif

// The frame keeps its log on fatal signals with handlers of its own; the
// sanitizer's report of a crash must still be made.
extern "C" const char *__asan_default_options()
{
    return "allow_user_segv_handler=0";
}

namespace {

// What the program leaves to its exit, deleted: every object alive now that
// was not before.  Owners go first (the models with everything they hold,
// then loose parts and sizes with theirs), then what is left alone.  What
// the program keeps for its whole life (FUZZ_KEPT_CLASS) stays.
void delete_objects_made_since(const std::unordered_set<storable *> &before)
{
    const storableClass *owners[] = {&VModel::record, &VPart::record, &VScaledPart::record, nullptr};
    for (const storableClass *owner : owners) {
        std::vector<storable *> doomed;
        for (storable *o : fuzz::live_objects_now())
            if (!before.count(o) && o->classRecord() != FUZZ_KEPT_CLASS && (!owner || o->classRecord() == owner))
                doomed.push_back(o);
        for (storable *o : doomed)
            delete o;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::use_private_root(QUENDAL_STAGE_DIR);
    // A run that found no part reads standard input, as the program does.
    if (!freopen("/dev/null", "r", stdin))
        abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("input.xml");
    static const std::string output = fuzz::file("output.vmd");
#ifdef FUZZ_DESIGN
    if (!fuzz::write_file(input, data, size))
        return 0;
#else
    if (!fuzz::write_dxf_xml(data, size, input))
        return 0;
#endif
    const importer_program &program = *importer_program_named(FUZZ_IMPORTER);
    std::vector<std::string> words = {FUZZ_IMPORTER};
    if (!program.fixed_reference)
        words.push_back("model");
    words.insert(words.end(), {input, "-o", output});
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    const std::unordered_set<storable *> before = fuzz::live_objects_now();
    int status = importer_main(static_cast<int>(words.size()), argv.data(), program, FUZZ_READER, FUZZ_HOOKS);
    // What the program leaves to its exit: its model and configuration.
    delete_objects_made_since(before);
    importer_config = nullptr;
    // Written, or refused with the usage status: nothing else may happen to
    // a file that opened.
    if (status != 0 && status != 1) {
        fprintf(stderr, "fuzz: %s ended with status %d\n", FUZZ_IMPORTER, status);
        abort();
    }
    return 0;
}
