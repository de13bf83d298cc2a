// Design files for the arvesk and dravik tests, written from the elements
// the design readers know, and the whole model of a written .vmd read with
// libxml2 alone (every part, every size, every line).
#ifndef QUENDAL_TEST_DESIGN_TEST_SUPPORT_H
#define QUENDAL_TEST_DESIGN_TEST_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "importer_run_support.h"

namespace designtest {

using importer_test::VmdXml;
using importer_test::XmlObject;

// ------------------------------------------------------------ writing

inline std::string num(double v)
{
    // %g drops trailing zeros, so 40 gives "40" and 0.5 gives "0.5", but it keeps only six
    // significant digits: 1234567 would become "1.23457e+06".
    char buf[32];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// "x,y x,y ..." of a closed rectangle (the first point repeated).
inline std::string rect(double x0, double y0, double x1, double y1)
{
    // rect(0, 0, 40, 20) gives "0,0 40,0 40,20 0,20 0,0": five points for four corners, ready for
    // polyline() or boundary().
    return num(x0) + "," + num(y0) + " " + num(x1) + "," + num(y0) + " " + num(x1) + "," + num(y1) + " " + num(x0) +
           "," + num(y1) + " " + num(x0) + "," + num(y0);
}

inline std::string polyline(const std::string &points) { return "<polyline points=\"" + points + "\"/>"; }
inline std::string circle(double cx, double cy, double r)
{
    return "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\"/>";
}
// The head is put directly after "<g", so it must be empty or begin with a space, as in a leading
// blank before an id attribute.
inline std::string group(const std::string &head, const std::string &body) { return "<g" + head + ">" + body + "</g>"; }
inline std::string typed(const std::string &tag, const std::string &value, const std::string &body)
{
    // The typing element comes first in the group, ahead of the body it describes. Both value and
    // body go in as they are, so they must already be valid XML.
    return "<g><" + tag + ">" + value + "</" + tag + ">" + body + "</g>";
}
// A class group holding one "segment-vis" subgroup with the elements.
inline std::string class_group(const std::string &cls, const std::string &elements)
{
    return "<g class=\"" + cls + "\"><g class=\"segment-vis\">" + elements + "</g></g>";
}
inline std::string boundary(const std::string &points)
{
    return typed("GroupType", "BoundaryComplet", polyline(points));
}
inline std::string escape(const std::string &text)
{
    // Works character by character into a new string, so the & of an entity just added is not
    // escaped again. A > is left as it is, which XML allows in attribute values.
    std::string out;
    for (char c : text) {
        if (c == '"')
            out += "&quot;";
        else if (c == '\'')
            out += "&apos;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}
// One pattern: the id, the data children (Name, GradingInfo ...) and the
// element groups.
inline std::string pattern(const std::string &id, const std::string &data, const std::string &body)
{
    // Only the id is escaped, because it may hold quotes; data and body are markup already and
    // would be ruined by escaping.
    return "<g id=\"" + escape(id) + "\"><GroupType>Pattern</GroupType>" + data + body + "</g>";
}

// The fields are switches for variants of one document: a test changes what it needs and calls
// text(), which leaves out the elements whose field is at its empty or negative value.
struct Design {
    bool namespaced = false;
    int version = -1;  // -1: no FileFormatVersion
    std::string model_name = "AB12 DES3";
    bool graded = false;  // the patterns inside a graded-size group
    std::vector<std::string> patterns;
    std::string markers;  // marker groups of MarDefTable
    std::string text() const
    {
        std::string s = "<?xml version=\"1.0\"?>\n";
        // The default namespace applies to every element below the root, so this one switch moves
        // the whole document into or out of the SVG namespace.
        s += namespaced ? "<svg xmlns=\"http://www.w3.org/2000/svg\">" : "<svg>";
        // Version 0 is a real value and gets written; only a negative one omits the element.
        if (version >= 0)
            s += "<FileFormatVersion>" + std::to_string(version) + "</FileFormatVersion>";
        s += "<g id=\"Design\">";
        if (!model_name.empty())
            s += "<ModelName>" + model_name + "</ModelName>";
        if (!markers.empty())
            s += "<g id=\"MarDefTable\">" + markers + "</g>";
        std::string all;
        for (const std::string &p : patterns)
            all += p;
        // All patterns share a single GradedSize group; they are not wrapped one by one.
        s += graded ? "<g><GroupType>GradedSize</GroupType>" + all + "</g>" : all;
        s += "</g></svg>\n";
        return s;
    }
};

// ------------------------------------------------------------ reading

struct Line {
    // One flags number holds several things: the tool in the low byte, closed in 0x100 and outline
    // in 0x400. For example 0x503 is a closed outline with tool 3.
    int layer = 0, flags = 0;
    std::vector<point3d> points;
    int tool() const { return flags & 0xFF; }
    bool closed() const { return (flags & 0x100) != 0; }
    bool outline() const { return (flags & 0x400) != 0; }
    double area() const { return importer_test::shoelace(points); }
    point3d min() const
    {
        // Starts from the first point rather than from zero, so a line lying wholly on one side of
        // the origin gets its true corner. Only x and y are compared; z stays that of the first
        // point, and an empty line gives a default point.
        point3d m = points.empty() ? point3d() : points[0];
        for (const point3d &p : points) {
            m.x = std::min(m.x, p.x);
            m.y = std::min(m.y, p.y);
        }
        return m;
    }
    point3d max() const
    {
        point3d m = points.empty() ? point3d() : points[0];
        for (const point3d &p : points) {
            m.x = std::max(m.x, p.x);
            m.y = std::max(m.y, p.y);
        }
        return m;
    }
};

struct Size {
    double size = 0;
    std::vector<Line> lines;
    // Returns the first outline in file order, or nullptr if there is none. The pointer goes into
    // lines, so it is valid only while this Size lives and lines is not changed.
    const Line *outline() const
    {
        for (const Line &l : lines)
            if (l.outline())
                return &l;
        return nullptr;
    }
    // Outlines are left out even when their tool matches, and the layer must match too, with 6
    // assumed if none is given. The pointers lead into lines, as with outline().
    std::vector<const Line *> with_tool(int tool, int layer = 6) const
    {
        std::vector<const Line *> out;
        for (const Line &l : lines)
            if (!l.outline() && l.tool() == tool && l.layer == layer)
                out.push_back(&l);
        return out;
    }
};

struct Part {
    std::string name, type;
    double mult = 0;
    int parity = -1;
    point3d rotation;
    std::vector<Size> sizes;
};

struct Model {
    bool ok = false;
    std::string reference;
    std::vector<Part> parts;
    // Comparing this with referenced can reveal polylines that no size uses. The other count goes
    // up per reference, so a polyline listed by two sizes adds two there and one here.
    int polylines = 0;   // polyline objects in the document
    int referenced = 0;  // polylines some size points to
    const Part *part(const std::string &name) const
    {
        for (const Part &p : parts)
            if (p.name == name)
                return &p;
        return nullptr;
    }
};

inline point3d point_of(const std::string &text)
{
    point3d p;
    // Coordinates missing from the text keep the values of a default point3d, as sscanf stops at
    // the first one it cannot read.
    sscanf(text.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z);
    return p;
}

// Follows the ids from the model to its parts, their sizes and their lines, keeping the order of
// each list. An id that leads to no object is skipped without an error, so tests should check the
// counts they rely on.
inline Model read_model(const VmdXml &doc)
{
    Model m;
    if (!doc.ok())
        return m;
    m.polylines = static_cast<int>(doc.of_class("polyline").size());
    std::vector<const XmlObject *> models = doc.of_class("model");
    // Anything but exactly one model leaves ok false and the parts empty, though polylines is
    // already filled in by then.
    if (models.size() != 1)
        return m;
    m.ok = true;
    m.reference = models[0]->get("reference");
    for (const std::string &part_id : models[0]->all("part")) {
        const XmlObject *po = doc.by_id(part_id);
        if (!po)
            continue;
        Part p;
        p.name = po->get("name");
        p.type = po->get("type");
        p.mult = atof(po->get("mult").c_str());
        p.parity = atoi(po->get("parity").c_str());
        std::vector<std::string> rotations = po->all("rotation");
        // Only the first rotation is kept; a part without one keeps the default point.
        if (!rotations.empty())
            p.rotation = point_of(rotations[0]);
        for (const std::string &size_id : po->all("scaled")) {
            const XmlObject *so = doc.by_id(size_id);
            if (!so)
                continue;
            Size s;
            s.size = atof(so->get("size").c_str());
            for (const std::string &line_id : so->all("line")) {
                const XmlObject *lo = doc.by_id(line_id);
                if (!lo)
                    continue;
                Line l;
                l.layer = atoi(lo->get("layer").c_str());
                l.flags = atoi(lo->get("flags").c_str());
                for (const std::string &pt : lo->all("ctl"))
                    l.points.push_back(point_of(pt));
                s.lines.push_back(l);
                // Reached only for ids that resolve to an object, so dangling references are not
                // counted.
                ++m.referenced;
            }
            p.sizes.push_back(s);
        }
        m.parts.push_back(p);
    }
    return m;
}

}  // namespace designtest

#endif
