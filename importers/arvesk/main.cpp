// arvesk: SVG-based pattern design files.
//   arvesk [-paper] [infile ... ] [-o outfile]
//   arvesk [-paper] [infile ... ] [-s user pass server-url]
#include "design_reader.h"
#include "importer_config.h"
#include "importer_frame.h"

int main(int argc, char **argv)
{
    importer_hooks hooks;
    hooks.configured = [](importer_run &) {
        if (!importer_config)
            return;
        arvesk_settings.symmetric = importer_config->symmetric;
        arvesk_settings.min_radius = importer_config->min_radius;
        arvesk_settings.spike_distance = importer_config->low_pass_filter_precision;
        arvesk_settings.simplify_tolerance = importer_config->high_pass_filter_precision;
    };
    // "-paper" acts on the files that follow it.
    hooks.argument = [](importer_run &run, size_t index) -> size_t {
        if (run.args[index] != "-paper")
            return 0;
        arvesk_settings.paper_mode = true;
        return 1;
    };
    return importer_main(argc, argv, *importer_program_named("arvesk"), read_design_file, hooks);
}
