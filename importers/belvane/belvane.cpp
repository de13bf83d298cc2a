/*
 * Reads one drawing into a model, then decides what of the model gets written. The import opens
 * the document, notes its units code and the number of parts already there, lets import_parts add
 * its own, scales just those and closes the document. The write policy runs later, through the
 * hook, over the whole model; its result is the save_flag of each object. The font search stands
 * apart and remembers its first answer.
 */
#include "belvane.h"

#include <glib.h>

#include <cstring>
#include <string>
#include <vector>

#include "importer_framework.h"
#include "layer_desc.h"
#include "part.h"
#include "shell.h"

namespace {

// Scales every line of the parts from index first on (the parts this file
// added) by the units code's factor; lines of earlier files keep their size.
void scale_new_parts(VModel *model, int first, int code)
{
    double factor = dxf_units_factor(code);
    if (factor == 0 || code == 4)
        return;
    matrix4 m = matrix4::identity();
    // Three equal diagonal terms scale x, y and z alike about the origin, so the parts' positions
    // grow with their shapes.
    m[0] = m[5] = m[10] = factor;
    col_node *pn = model->parts.nodeAt(first);
    for (int i = first; i < model->parts.count && pn; ++i, pn = pn->next) {
        VPart *part = static_cast<VPart *>(pn->data);
        col_node *sn = part->scaled.first;
        for (int j = 0; j < part->scaled.count; ++j, sn = sn->next) {
            VScaledPart *size = static_cast<VScaledPart *>(sn->data);
            col_node *ln = size->lines.first;
            for (int k = 0; k < size->lines.count; ++k, ln = ln->next) {
                VPolyline *line = static_cast<VPolyline *>(ln->data);
                line->transform(m);
                // The area and the centre depend on the points just changed, so both are asked for
                // again, the stored centre being reset first.
                line->area(true);
                line->cached_centre = point3d();
                point3d centre;
                line->center(centre);
            }
        }
    }
}

// Only the model, its parts with lines, their sizes with lines and those
// lines are written: empty sizes and parts leave the model.
void apply_write_policy(importer_run &run)
{
    // Every object starts unmarked; what is not marked again below stays out, whichever input or
    // table it came from.
    col_node *node = storable_objects ? storable_objects->first : nullptr;
    for (int i = 0; storable_objects && i < storable_objects->count; ++i, node = node->next)
        static_cast<storable *>(node->data)->save_flag = 0;
    VModel *model = run.model;
    model->save_flag = 1;
    // Parts and sizes are copied to vectors first, since removing one while walking its own list
    // would pull the node from under the walk.
    std::vector<VPart *> parts;
    col_node *pn = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, pn = pn->next)
        parts.push_back(static_cast<VPart *>(pn->data));
    for (VPart *part : parts) {
        std::vector<VScaledPart *> sizes;
        col_node *sn = part->scaled.first;
        for (int j = 0; j < part->scaled.count; ++j, sn = sn->next)
            sizes.push_back(static_cast<VScaledPart *>(sn->data));
        for (VScaledPart *size : sizes) {
            if (size->lines.count == 0) {
                part->scaled.remove(size);
                continue;
            }
            size->save_flag = 1;
            col_node *ln = size->lines.first;
            for (int k = 0; k < size->lines.count; ++k, ln = ln->next)
                static_cast<storable *>(ln->data)->save_flag = 1;
        }
        // Tested after the sizes are thinned out, so a part that had nothing but empty sizes
        // leaves as well.
        if (part->scaled.count == 0)
            model->parts.remove(part);
        else
            part->save_flag = 1;
    }
}

}  // namespace

bool belvane_import_model(VModel *model, const char *file_name)
{
    std::string error;
    dxf_document *document = dxf_open_document(file_name, &error);
    if (!document) {
        log_printf("%s", error.c_str());
        return false;
    }
    int code = dxf_units_code(document->context);
    // Taken before the import: with 3 parts present and 2 added, scaling covers indexes 3 and 4.
    int first = model->parts.count;
    import_parts(model, document);
    if (code >= 1 && code <= 20 && code != 4)
        scale_new_parts(model, first, code);
    dxf_close_document(document);
    return true;
}

VTextFont *part_name_font()
{
    static bool tried = false;
    static VTextFont *font = nullptr;
    if (tried)
        return font;
    // Set before the search, so a search that finds no font is not repeated either; later calls
    // get the same null.
    tried = true;
    std::vector<std::string> candidates;
    GList *names = get_text_font_names();
    for (const char *prefix : {"Arial", "Liberation Sans", "DejaVu Sans"}) {
        size_t n = strlen(prefix);
        for (GList *l = names; l; l = l->next) {
            const char *name = static_cast<const char *>(l->data);
            if (name && strncmp(name, prefix, n) == 0) {
                candidates.push_back(name);
                break;
            }
        }
    }
    // The fallback may repeat a name already listed; it is then merely tried twice.
    if (names && names->data)
        candidates.push_back(static_cast<const char *>(names->data));
    for (const std::string &name : candidates) {
        VTextFont *f = new VTextFont(name.c_str());
        if (!f->invalid) {
            font = f;
            return font;
        }
        delete f;
    }
    return nullptr;
}

importer_hooks belvane_hooks()
{
    importer_hooks hooks;
    hooks.inputs_read = apply_write_policy;
    return hooks;
}
