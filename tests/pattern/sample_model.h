// A small model built the same way in the main and the importer build, its
// description in text (the fields both builds share), and the reading and
// writing of model files.  Included by the tests and by the file tool of
// each build, so that a file written by one build can be read by the other.
#ifndef QUENDAL_TEST_PATTERN_SAMPLE_MODEL_H
#define QUENDAL_TEST_PATTERN_SAMPLE_MODEL_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

namespace sample {

inline VPolyline *make_line(int layer, int flags, const std::vector<point3d> &p)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(p.size()), p.data());
    line->flags = flags;
    return line;
}

// A counter-clockwise rectangle without a repeated end point.
inline std::vector<point3d> rect(double x0, double y0, double x1, double y1)
{
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

inline char *dup(const char *text)
{
    return strdup(text);
}

// Model "M-100" with the properties "stitch" and "gold", and one part
// "Vamp" in sizes 36, 37 and 38: in each, an outline of (80 + size) by 40
// (outline flag, tool 1), a drilled square hole (tool 2) and an open
// stitch line (tool 3) carrying property 1.  Every object made is appended
// to all, the model first.
inline VModel *build(col_list &all)
{
    VModel *model = new VModel;
    model->reference = dup("M-100");
    model->base_size = 37;
    model->base_gradingsystem = 2;
    model->key = 4711;
    model->props = new VPropertyTable;
    model->props->insertName("stitch");
    model->props->insertName("gold");
    all.append(model);
    all.append(model->props);

    VPart *part = new VPart;
    part->name = dup("Vamp");
    part->type = dup("Leather");
    part->mult = 2;
    part->parity = true;
    part->sp_layer = 34;
    part->rotation[0] = point3d(1, 0, 0);
    part->rotation[1] = point3d(0, 1, 0);
    part->rot_tolerance = 5;
    model->parts.append(part);
    all.append(part);

    for (double s : {36.0, 37.0, 38.0}) {
        VScaledPart *size = new VScaledPart;
        size->size = s;
        size->gradingsystem = 2;
        size->parent = part;
        part->scaled.append(size);
        all.append(size);
        VPolyline *outline = make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE | 1, rect(0, 0, 80 + s, 40));
        VPolyline *hole = make_line(6, LINE_CLOSED_BITS | 2, rect(10, 10, 14, 14));
        VPolyline *stitch = make_line(1, 3, {{5, 5, 0}, {60, 5, 0}, {60, 30, 0}});
        stitch->nprops = 1;
        stitch->props = new int[1]{1};
        for (VPolyline *l : {outline, hole, stitch}) {
            size->lines.append(l);
            all.append(l);
        }
    }
    return model;
}

inline std::string fmt(const char *format, double a)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, a);
    return buf;
}

// The fields both builds carry, one line per object.
inline std::string describe(VModel *model)
{
    std::string out;
    char buf[512];
    if (!model)
        return "no model\n";
    snprintf(buf, sizeof buf, "model %s base %g system %d key %d parts %d\n", model->reference ? model->reference : "-",
             model->base_size, model->base_gradingsystem, model->key, model->parts.count);
    out += buf;
    out += "props";
    if (model->props)
        for (unsigned i = 0; i < model->props->names.count; ++i)
            out += std::string(" ") + static_cast<const char *>(model->props->names.data[i]);
    out += "\n";
    col_node *pn = model->parts.first;
    for (int i = 0; i < model->parts.count; ++i, pn = pn->next) {
        VPart *p = static_cast<VPart *>(pn->data);
        snprintf(buf, sizeof buf, "part %s type %s mult %g parity %d sp_layer %d rot (%g,%g,%g) (%g,%g,%g) tol %g sizes %d\n",
                 p->name ? p->name : "-", p->type ? p->type : "-", p->mult, p->parity ? 1 : 0, p->sp_layer,
                 p->rotation[0].x, p->rotation[0].y, p->rotation[0].z, p->rotation[1].x, p->rotation[1].y,
                 p->rotation[1].z, p->rot_tolerance, p->scaled.count);
        out += buf;
        col_node *sn = p->scaled.first;
        for (int j = 0; j < p->scaled.count; ++j, sn = sn->next) {
            VScaledPart *s = static_cast<VScaledPart *>(sn->data);
            snprintf(buf, sizeof buf, " size %g system %d parent %s lines %d\n", s->size, s->gradingsystem,
                     s->parent == p ? "ok" : "wrong", s->lines.count);
            out += buf;
            col_node *ln = s->lines.first;
            for (int k = 0; k < s->lines.count; ++k, ln = ln->next) {
                VPolyline *l = static_cast<VPolyline *>(ln->data);
                snprintf(buf, sizeof buf, "  line layer %d flags 0x%x npts %d props %d area %g first (%g,%g)\n",
                         l->layer, l->flags, l->npts, l->nprops > 0 && l->props ? l->props[0] : -1,
                         std::fabs(signed_area(l->npts, l->points)), l->npts > 0 ? l->points[0].x : 0,
                         l->npts > 0 ? l->points[0].y : 0);
                out += buf;
            }
        }
    }
    return out;
}

inline bool write_file(const std::string &path, col_list &all)
{
    storable_libxml_file out(path.c_str());
    return out.write(&all) == 1;
}

// Reads a model file; the model found (null when none), every object read
// appended to read_objects.
inline VModel *read_file(const std::string &path, col_list &read_objects)
{
    storable_libxml_file in(path.c_str());
    int ok = in.read(1);
    VModel *found = nullptr;
    col_node *node = in.objects_read.first;
    for (int i = 0; i < in.objects_read.count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        read_objects.append(object);
        if (!found)
            found = dynamic_cast<VModel *>(object);
    }
    return ok ? found : nullptr;
}

// Deletes a model with its parts (and so their sizes and lines).
inline void delete_model(VModel *model)
{
    if (!model)
        return;
    while (model->parts.count > 0)
        delete static_cast<VPart *>(model->parts.removeNode(model->parts.first));
    delete model;
}

}  // namespace sample

#endif
