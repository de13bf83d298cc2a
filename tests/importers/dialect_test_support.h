// DXF texts for the tests of the dialect importers (esquor, harvune,
// istrel, lorvane, jorvath, kelmish) and reading their model files back:
// every part with all its sizes through the independent libxml2 read.
#ifndef QUENDAL_TEST_DIALECT_SUPPORT_H
#define QUENDAL_TEST_DIALECT_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

#include "importer_run_support.h"

namespace dialect_test {

using namespace importer_test;
typedef std::vector<std::pair<double, double>> points;

inline std::string num(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.6f", v);
    return buf;
}

// An LWPOLYLINE on a layer and colour (closed unless open is set); extra
// groups (a 999 comment ...) go right after the entity's type.
inline std::string lwpolyline(const std::string &layer, int colour, const points &pts, bool closed = true,
                              const std::string &extra = "")
{
    std::string s = "0|LWPOLYLINE|" + extra + "8|" + layer + "|62|" + std::to_string(colour) + "|90|" +
                    std::to_string(pts.size()) + "|70|" + (closed ? "1" : "0") + "|";
    for (auto &p : pts)
        s += "10|" + num(p.first) + "|20|" + num(p.second) + "|";
    return s;
}

inline std::string line(const std::string &layer, int colour, double x1, double y1, double x2, double y2,
                        const std::string &extra = "")
{
    return "0|LINE|" + extra + "8|" + layer + "|62|" + std::to_string(colour) + "|10|" + num(x1) + "|20|" +
           num(y1) + "|30|0|11|" + num(x2) + "|21|" + num(y2) + "|31|0|";
}

inline std::string text(const std::string &layer, int colour, const std::string &string, double x = 0,
                        double y = 0)
{
    return "0|TEXT|8|" + layer + "|62|" + std::to_string(colour) + "|10|" + num(x) + "|20|" + num(y) +
           "|30|0|40|2|1|" + string + "|";
}

inline std::string attdef(const std::string &tag, const std::string &value)
{
    return "0|ATTDEF|8|0|10|0|20|0|30|0|40|2|1|" + value + "|2|" + tag + "|";
}

inline std::string rectangle(const std::string &layer, int colour, double x, double y, double w, double h)
{
    return lwpolyline(layer, colour, {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
}

inline std::string block(const std::string &name, const std::string &entities)
{
    return "0|BLOCK|8|0|2|" + name + "|70|0|10|0|20|0|30|0|" + entities + "0|ENDBLK|8|0|";
}

inline std::string layer_table(const std::vector<std::string> &names)
{
    std::string s = "0|SECTION|2|TABLES|0|TABLE|2|LAYER|70|" + std::to_string(names.size()) + "|";
    for (const std::string &n : names)
        s += "0|LAYER|2|" + n + "|70|0|62|7|6|CONTINUOUS|";
    return s + "0|ENDTAB|0|ENDSEC|";
}

inline std::string drawing(const std::string &blocks, const std::string &entities, const std::string &tables = "")
{
    return dxf("0|SECTION|2|HEADER|0|ENDSEC|" + tables + "0|SECTION|2|BLOCKS|" + blocks +
               "0|ENDSEC|0|SECTION|2|ENTITIES|" + entities + "0|ENDSEC|0|EOF");
}

// One size of a part as the model file holds it.
struct Size {
    double size = 0;
    std::vector<const XmlObject *> lines;
    const XmlObject *outline = nullptr;
};
struct Part {
    const XmlObject *object = nullptr;
    std::string name;
    std::vector<Size> sizes;
};

inline int flags_of(const XmlObject *line) { return std::stoi(line->get("flags")); }
inline int tool_of(const XmlObject *line) { return flags_of(line) & 0xFF; }
inline int layer_of(const XmlObject *line) { return std::stoi(line->get("layer")); }

// The parts of the file in the model's order with their sizes and lines
// (pointing into doc, which must outlive them).
inline std::vector<Part> parts_of(const VmdXml &doc)
{
    std::vector<Part> out;
    std::vector<const XmlObject *> models = doc.of_class("model");
    if (models.empty())
        return out;
    for (const std::string &pid : models[0]->all("part")) {
        const XmlObject *p = doc.by_id(pid);
        if (!p)
            continue;
        Part part;
        part.object = p;
        part.name = p->get("name");
        for (const std::string &sid : p->all("scaled")) {
            const XmlObject *s = doc.by_id(sid);
            if (!s)
                continue;
            Size size;
            size.size = std::stod(s->get("size"));
            for (const std::string &lid : s->all("line")) {
                const XmlObject *l = doc.by_id(lid);
                if (!l)
                    continue;
                size.lines.push_back(l);
                if (flags_of(l) & 0x400)
                    size.outline = l;
            }
            part.sizes.push_back(size);
        }
        out.push_back(part);
    }
    return out;
}

inline const Part *find_part(const std::vector<Part> &parts, const std::string &name)
{
    for (const Part &p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

// The points of a line object ("x,y,z" texts) as x, y pairs.
inline points points_of(const XmlObject *line)
{
    points out;
    for (const std::string &t : line->all("ctl")) {
        double x = 0, y = 0, z = 0;
        if (sscanf(t.c_str(), "%lf,%lf,%lf", &x, &y, &z) >= 2)
            out.push_back({x, y});
    }
    return out;
}

// A point text "x,y,z" written back with %g: "0,50,0".
inline std::string point_text(const std::string &t)
{
    double x = 0, y = 0, z = 0;
    sscanf(t.c_str(), "%lf,%lf,%lf", &x, &y, &z);
    char buf[128];
    snprintf(buf, sizeof buf, "%g,%g,%g", x, y, z);
    return buf;
}

inline double area_of(const XmlObject *line)
{
    points p = points_of(line);
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        auto &q = p[i], &r = p[(i + 1) % p.size()];
        a += q.first * r.second - r.first * q.second;
    }
    return std::fabs(a) / 2;
}

// Runs a program on a DXF text through plexon; the status, with the model
// file at box.file("out.vmd").
inline int run_on(const Sandbox &box, const std::string &program, const std::string &dxf_text)
{
    std::string xml = box.convert(dxf_text);
    if (xml.empty())
        return -100;
    box.clear_log();
    unlink(box.file("out.vmd").c_str());
    return box.run(program, {"base", xml, "-o", box.file("out.vmd")}).status;
}

// Every bad document gives status 1, the failure line and no output.
inline void expect_bad_documents(const Sandbox &box, const std::string &program, const std::string &missing_line)
{
    struct Case {
        const char *what;
        std::string text;
        std::string line;
    } cases[] = {
        {"not XML", "this is no document", "Error parsing document '%s'\n"},
        {"no dxf prefix", "<?xml version=\"1.0\"?><file/>", "Cannot find dxf namespace in document '%s'\n"},
        {"nothing to read", "<?xml version=\"1.0\"?><dxf:file xmlns:dxf=\"urn:x\"/>", missing_line},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        std::string in = box.write("bad.xml", k.text);
        std::string out = box.file("bad.vmd");
        unlink(out.c_str());
        box.clear_log();
        Result r = box.run(program, {"name", in, "-o", out});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.out.empty());
        std::string l = k.line;
        size_t at = l.find("%s");
        if (at != std::string::npos)
            l.replace(at, 2, in);
        EXPECT_NE(box.log().find(l), std::string::npos) << box.log();
        EXPECT_FALSE(exists(out));
    }
}

}  // namespace dialect_test

#endif
