// Writes a plain model file the way the importer programs do: this program
// is built with the importer build of the model classes.
//
//   plain_model_tool FILE [--no-model] [--two-models] [--empty] NAME:SIZE,SIZE,... ...
//
// Each part NAME gets the sizes listed; size s holds a closed outline of
// (80 + 2 (s - 36)) by (40 + (s - 36)) millimetres with its corner at the
// origin, a small closed square hole and an open stitch line.  --no-model
// leaves the "model" object out, --two-models writes a second one, --empty
// writes a header only.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

namespace {

VPolyline *line_of(int layer, int flags, const std::vector<point3d> &p)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(p.size()), p.data());
    line->flags = flags;
    return line;
}

}  // namespace

int main(int argc, char **argv)
{
    setlocale(LC_NUMERIC, "C");
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [--no-model] [--two-models] [--empty] NAME:SIZES ...\n", argv[0]);
        return 2;
    }
    bool with_model = true, two_models = false, empty = false;
    col_list all(0);
    std::vector<VPart *> parts;
    for (int i = 2; i < argc; ++i) {
        if (!strcmp(argv[i], "--no-model")) {
            with_model = false;
            continue;
        }
        if (!strcmp(argv[i], "--two-models")) {
            two_models = true;
            continue;
        }
        if (!strcmp(argv[i], "--empty")) {
            empty = true;
            continue;
        }
        std::string spec = argv[i];
        size_t colon = spec.find(':');
        VPart *part = new VPart;
        part->setName(spec.substr(0, colon).c_str());
        part->type = strdup("Leather");
        part->mult = 2;
        part->parity = true;
        part->sp_layer = 33;
        part->rotation[0] = point3d(0, 3, 0);
        parts.push_back(part);
        all.append(part);
        std::string sizes = colon == std::string::npos ? "" : spec.substr(colon + 1);
        size_t at = 0;
        while (at < sizes.size()) {
            size_t comma = sizes.find(',', at);
            double s = atof(sizes.substr(at, comma == std::string::npos ? std::string::npos : comma - at).c_str());
            at = comma == std::string::npos ? sizes.size() : comma + 1;
            VScaledPart *size = new VScaledPart;
            size->size = s;
            size->gradingsystem = 2;
            size->parent = part;
            part->scaled.append(size);
            all.append(size);
            double w = 80 + 2 * (s - 36), h = 40 + (s - 36);
            VPolyline *outline = line_of(0, LINE_CLOSED_BITS | LINE_OUTLINE | 1, {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}});
            VPolyline *hole = line_of(6, LINE_CLOSED_BITS | 2, {{10, 10, 0}, {14, 10, 0}, {14, 14, 0}, {10, 14, 0}});
            VPolyline *stitch = line_of(1, 3, {{5, 5, 0}, {60, 5, 0}, {60, 30, 0}});
            for (VPolyline *l : {outline, hole, stitch}) {
                size->lines.append(l);
                all.append(l);
            }
        }
    }
    VModel *model = nullptr, *second = nullptr;
    if (with_model) {
        model = new VModel;
        model->reference = strdup("PLAIN-1");
        model->base_size = 37;
        model->base_gradingsystem = 2;
        model->props = new VPropertyTable;
        model->props->insertName("stitch");
        for (VPart *p : parts)
            model->parts.append(p);
        all.insertBefore(model->props, all.first);
        all.insertBefore(model, all.first);
    }
    if (two_models) {
        second = new VModel;
        second->reference = strdup("PLAIN-2");
        all.append(second);
    }
    col_list none(0);
    storable_libxml_file out(argv[1]);
    int ok = out.write(empty ? &none : &all);
    for (VPart *p : parts)
        delete p;
    delete model;
    delete second;
    return ok ? 0 : 1;
}
