// File > Import > Import DXF File, the generic import of the main program:
// the filter's lists (blocks, layers, colours, line types), its entity
// readers on the ENTITIES section and on every block, in millimetres and in
// the document's units, texts outlined, and the parts built as the import
// dialog's four modes build them (one part, one per block, one per layer,
// many parts of a flat drawing with their labels).  A run must end with no
// object alive once the document is closed.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "cam_part.h"
#include "dxf_filter.h"
#include "dxf_import.h"
#include "fuzz_dxf_input.h"
#include "fuzz_korvel.h"
#include "part.h"

namespace {

std::vector<std::string> names_of(GList *list)
{
    std::vector<std::string> names;
    for (GList *l = list; l; l = l->next)
        names.emplace_back(static_cast<const char *>(l->data));
    dxf_free_names(list);
    return names;
}

// One part from the chains, as the dialog's single modes add it.
void add_part(col_list *chains, bool drop_outside)
{
    if (!chains || chains->count == 0)
        return;
    VCAMPart *part = VCAMPart::fromLines(*chains, false, drop_outside, 0);
    part->moveToOrigin();
    current_model->addPart(part);
}

void import_all_ways(VDXFFilter &filter, int units, bool flatten)
{
    std::vector<std::string> blocks = names_of(filter.blockNames());
    std::vector<std::string> layers = names_of(filter.layerNames());
    names_of(filter.colorNames());
    names_of(filter.lineTypeNames());

    // One part of the ENTITIES section, then one per block.
    for (const std::string &block : blocks) {
        col_list *chains = filter.readLines(block.c_str(), nullptr, nullptr, nullptr, units, true, flatten);
        add_part(chains, block != DXF_ENTITIES_SECTION);
        dxf_free_chains(chains);
    }
    // One part per layer, of layer "0" none.
    for (const std::string &layer : layers) {
        if (layer == "0")
            continue;
        GList *one = g_list_append(nullptr, const_cast<char *>(layer.c_str()));
        col_list *chains = filter.readLines(DXF_ENTITIES_SECTION, one, nullptr, nullptr, units, false, flatten);
        g_list_free(one);
        add_part(chains, true);
        dxf_free_chains(chains);
    }
    // Many parts of a flat drawing, named by the labels inside them.
    col_list *chains = filter.readLines(DXF_ENTITIES_SECTION, nullptr, nullptr, nullptr, units, true, flatten);
    if (chains && chains->count > 0) {
        col_list *parts = create_parts_from_lines(chains, false, 0, false);
        col_node *node = parts ? parts->first : nullptr;
        for (int i = 0; parts && i < parts->count; ++i, node = node->next) {
            VCAMPart *part = static_cast<VCAMPart *>(node->data);
            const char *name = dxf_part_label(part, filter.text_records, filter.lastFactor());
            if (name && part->part) {
                free(part->part->name);
                part->part->name = strdup(name);
            }
            part->moveToOrigin();
        }
    }
    dxf_free_chains(chains);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::start_korvel();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string input = fuzz::file("import.xml");
    return fuzz::read_in_document(
        input, data, size,
        [](const std::string &path) {
            // The filter as the converter left it: its DXF-XML file opened
            // as the filter opens it, the ENTITIES section streamed.
            VDXFFilter filter(nullptr);
            filter.error = false;
            filter.error_text.clear();
            std::string error;
            filter.document = dxf_open_document(path.c_str(), &error, true);
            if (filter.document) {
                // The units the user may choose: the document's, then
                // inches with the 2D flattening.
                import_all_ways(filter, 0, false);
                import_all_ways(filter, 3, true);
            }
        },
        fuzz::nothing_kept,
        [](const std::string &path, const uint8_t *data, size_t size) {
            return fuzz::write_dxf_xml(data, size, path);
        });
}
