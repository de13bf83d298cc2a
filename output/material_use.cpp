// The material-use summary of a model.
#include "material_use.h"

#include <cstring>

#include "cam_model.h"
#include "cam_part.h"
#include "part.h"

// Each part searches the entries made so far for its material name and adds to the match, or
// appends a new entry. The order is that of first appearance until the final sort.
col_list material_uses(VCAMModel *model)
{
    col_list uses(0);
    if (!model)
        return uses;
    col_node *node = model->cam_parts.first;
    for (int i = 0; i < model->cam_parts.count; ++i, node = node->next) {
        VCAMPart *part = static_cast<VCAMPart *>(node->data);
        if (!part)
            continue;
        VScaledPart *base = part->base_spart;
        double area = base ? base->area() : 0;
        // Always measured again here: the dialogs and the reports read it.
        double consumption = base ? base->consumption() : 0;
        part->cached_consumption = consumption;
        VPart *pattern = part->part;
        // A part with mult 3 and parity set counts 6 pieces, so a base area of 200 adds 1200.
        double pieces = pattern ? pattern->mult * (pattern->parity ? 2 : 1) : 0;
        const char *name = pattern && pattern->type ? pattern->type : "";

        MaterialUse *use = nullptr;
        col_node *u = uses.first;
        for (int j = 0; j < uses.count && !use; ++j, u = u->next)
            if (strcmp(static_cast<MaterialUse *>(u->data)->name, name) == 0)
                use = static_cast<MaterialUse *>(u->data);
        if (use) {
            use->area += area * pieces;
            use->consumption += pieces * consumption;
        } else {
            uses.append(new MaterialUse{name, area * pieces, pieces * consumption});
        }
    }
    uses.sort(compare_by_name);
    return uses;
}

void delete_material_uses(col_list &uses)
{
    // The nodes must outlive this walk, since node->next is read after each entry is deleted;
    // clear therefore comes last.
    col_node *node = uses.first;
    for (int i = 0; i < uses.count; ++i, node = node->next)
        delete static_cast<MaterialUse *>(node->data);
    uses.clear();
}
