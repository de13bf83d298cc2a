/*
 * Helpers for importers that build a model's parts from the blocks of a DXF document. The main
 * path opens a file, has callbacks supply each block's part name, size and lines, and ends by
 * working out the model's base size. Around it stand parsers for sizes and numbers written in
 * text, lookups of parts and sizes already in the model, and a holder that reads selected entities
 * into chains and frees them. The parsers write their result only on success, so a caller's
 * default survives a failed read.
 */
#include "dialect_names.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "importer_framework.h"
#include "part.h"
#include "shell.h"

// The kind of separator outranks its position: in "A;1_2" the result is 1, the ';', although '_'
// comes later. Within one kind the last occurrence counts.
size_t dialect_separator(const std::string &name)
{
    for (char c : {';', '_', '#'}) {
        size_t at = name.rfind(c);
        if (at != std::string::npos)
            return at;
    }
    return std::string::npos;
}

int dialect_size_code(const char *code, double *size)
{
    double a = 0, b = 0;
    if (!code)
        return 0;
    // Without this branch "38.5" would split into 38 and .5 and come out as 38.05.
    if (strchr(code, '.')) {
        // Written as a number: that number.
        int n = sscanf(code, "%lg", &a);
        if (n != 1 || !std::isfinite(a))
            return 0;
        *size = a;
        return 1;
    }
    int n = sscanf(code, "%2lg%lg", &a, &b);
    // An empty code makes sscanf return EOF, which is negative, so the test is not for zero alone.
    if (n < 1)
        return 0;
    if (n < 2)
        b = 0;
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0;
    // The digits after the first two are a fraction: "3850" gives 38 + 50/100 and "385" gives 38 +
    // 5/10, both 38.5.
    if (b >= 10)
        *size = a + b / 100;
    else if (b != 0)
        *size = a + b / 10;
    else
        *size = a;
    return n;
}

bool dialect_number_after_colon(const char *text, double *value)
{
    if (!text)
        return false;
    const char *colon = strchr(text, ':');
    if (!colon)
        return false;
    double v;
    if (sscanf(colon + 1, " %lf", &v) != 1)
        return false;
    *value = v;
    return true;
}

// The name goes through setName first, so it is compared in the form setName stores. Two null
// names match, and the first match wins.
VPart *dialect_part_named(VModel *model, const char *name)
{
    VPart probe;
    probe.setName(name);
    col_node *node = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, node = node->next) {
        VPart *part = static_cast<VPart *>(node->data);
        if (!part)
            continue;
        if ((!part->name && !probe.name) || (part->name && probe.name && strcmp(part->name, probe.name) == 0))
            return part;
    }
    return nullptr;
}

VScaledPart *dialect_size_of(VPart *part, double size)
{
    if (!part)
        return nullptr;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next) {
        VScaledPart *scaled = static_cast<VScaledPart *>(node->data);
        // Exact comparison: a size reached by different arithmetic may not be found.
        if (scaled && scaled->size == size)
            return scaled;
    }
    return nullptr;
}

dialect_selection::dialect_selection(dxf_document *document, const dxf_entity_filter &filter, bool texts)
{
    if (document && document->index)
        elements = document->index->select(filter);
    chains = dxf_read_elements(document ? document->context : nullptr, elements, texts, nullptr);
}

dialect_selection::dialect_selection(dxf_document *document, std::vector<xmlNodePtr> selected, bool texts)
    : elements(std::move(selected))
{
    chains = dxf_read_elements(document ? document->context : nullptr, elements, texts, nullptr);
}

dialect_selection::~dialect_selection()
{
    // add_lines frees the chains it was given and empties nothing else;
    // chains never given to it are freed here.
    if (chains)
        dxf_free_chains(chains);
}

int dialect_selection::count() const { return chains ? chains->count : 0; }

// The vector only borrows the lines, in list order; a null list gives an empty one.
std::vector<VPolyline *> dialect_lines(col_list *added)
{
    std::vector<VPolyline *> out;
    if (!added)
        return out;
    col_node *node = added->first;
    for (int i = 0; i < added->count; ++i, node = node->next)
        out.push_back(static_cast<VPolyline *>(node->data));
    return out;
}

void dialect_recompute_base_size(VModel *model)
{
    double base = -1;
    col_node *pn = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, pn = pn->next) {
        VPart *part = static_cast<VPart *>(pn->data);
        col_node *sn = part->scaled.first;
        for (int j = 0; j < part->scaled.count; ++j, sn = sn->next) {
            double size = static_cast<VScaledPart *>(sn->data)->size;
            // A negative base gives way to whatever comes next, then only smaller non-negative
            // sizes replace it: -1, 42, 38 ends at 38. With no sizes the base stays -1.
            if (base < 0 || (size >= 0 && size < base))
                base = size;
        }
    }
    model->base_size = base;
}


bool dialect_import_attdef_blocks(VModel *model, const char *file_name,
                                  void (*read_attdef)(const std::string &, dxf_document *, std::string *, double *),
                                  void (*import_part)(VScaledPart *, const std::string &, dxf_document *))
{
    std::vector<xmlNodePtr> blocks;
    dxf_document *document = dxf_open_blocks(file_name, &blocks);
    if (!document)
        return false;
    for (xmlNodePtr block : blocks) {
        std::optional<std::string> name = dxf_attribute(block, "block-name");
        if (!name)
            continue;
        std::string part_name;
        // Stays -1 when read_attdef sets no size, which passes the finite test below.
        double size = -1;
        read_attdef(*name, document, &part_name, &size);
        if (!std::isfinite(size)) {
            // "nan", "inf", "1e400": no size a model can hold.
            log_printf("Error: wrong size of part '%s' !\n", part_name.c_str());
            continue;
        }
        VScaledPart *scaled = add_scaled_part(model, part_name.c_str(), size, 1);
        scaled->parent->parity = true;
        import_part(scaled, *name, document);
        drop_size_without_lines(model, scaled);
    }
    dxf_close_document(document);
    dialect_recompute_base_size(model);
    return true;
}
