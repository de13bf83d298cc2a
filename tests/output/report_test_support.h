// Shared helpers of the report tests: small models made by hand, and the
// texts of a PostScript or PDF file read back with Ghostscript's text device
// (each text with its page, grid column, grid row and size).
#ifndef QUENDAL_TESTS_REPORT_TEST_SUPPORT_H
#define QUENDAL_TESTS_REPORT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"

namespace reporttest {

inline std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline bool exists(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "r");
    if (f)
        fclose(f);
    return f != nullptr;
}

inline int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Runs of blanks made one, ends trimmed: texts compare whatever spacing the
// text device keeps.
inline std::string squeeze(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// A closed square of `side` mm at (x, y), four points.
inline VPolyline *square(double x, double y, double side, int layer = 0, int tool = 0)
{
    point3d p[4] = {{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}};
    VPolyline *line = new VPolyline(layer, 4, p);
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool | LINE_CLOSED;
    return line;
}

// An open line through the points.
inline VPolyline *open_line(std::vector<point3d> points, int layer = 0, int tool = 0)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(points.size()), points.data());
    line->flags = (line->flags & ~LINE_TOOL_MASK) | tool;
    return line;
}

inline void set_text(char *&field, const char *text)
{
    free(field);
    field = text ? strdup(text) : nullptr;
}

// A part of the model: its name and material, with a square outline of
// `side` mm unless side is 0 (a base size without lines).
inline VCAMPart *add_part(VCAMModel *model, const char *name, const char *material, double side = 100,
                          double mult = 1, bool parity = false)
{
    VCAMPart *part = VCAMPart::newPart();
    set_text(part->part->name, name);
    set_text(part->part->type, material);
    part->part->mult = mult;
    part->part->parity = parity;
    if (side > 0) {
        part->base_spart->lines.append(square(0, 0, side));
        part->base_spart->markLargestOutline();
    }
    model->addPart(part);
    return part;
}

// One text the text device found.
struct shown_text {
    int page = 0;
    std::string text;
    double column = 0, row = 0;  // on the report's grid (84 x 66 over the printable area)
    double size = 0;             // mm
};

inline std::string xml_unescape(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out += s[i];
            continue;
        }
        size_t end = s.find(';', i);
        if (end == std::string::npos) {
            out += s[i];
            continue;
        }
        std::string entity = s.substr(i + 1, end - i - 1);
        if (entity == "amp")
            out += '&';
        else if (entity == "lt")
            out += '<';
        else if (entity == "gt")
            out += '>';
        else if (entity == "quot")
            out += '"';
        else if (entity == "apos")
            out += '\'';
        else
            out += "&" + entity + ";";
        i = end;
    }
    return out;
}

inline std::string attribute(const std::string &line, const std::string &name)
{
    std::string key = name + "=\"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    at += key.size();
    size_t end = line.find('"', at);
    return line.substr(at, end - at);
}

// The texts of a PostScript or PDF file, page by page, through Ghostscript's
// txtwrite device; positions in points from the top left of an A4 page,
// turned into the report grid (page 210 x 290 mm in the report's own
// measure, margin 15 mm).
inline std::vector<shown_text> shown_texts(const std::string &path, const std::string &work_file)
{
    quendal::run_options options;
    quendal::run_result run = quendal::run_program(
        {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sPAPERSIZE=a4", "-dFIXEDMEDIA", "-sDEVICE=txtwrite",
         "-dTextFormat=1", "-sOutputFile=" + work_file, path},
        options);
    EXPECT_TRUE(run.ok()) << run.error;
    std::vector<shown_text> texts;
    std::istringstream in(read_file(work_file));
    std::string line;
    int page = 0;
    shown_text current;
    bool in_span = false;
    const double page_height_pt = 842;  // A4
    while (std::getline(in, line)) {
        if (line.find("<page") != std::string::npos) {
            ++page;
        } else if (line.find("<span") != std::string::npos) {
            in_span = true;
            current = shown_text();
            current.page = page;
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            sscanf(attribute(line, "bbox").c_str(), "%lf %lf %lf %lf", &x0, &y0, &x1, &y1);
            double x_mm = x0 * 25.4 / 72;
            double y_mm = (page_height_pt - y1) * 25.4 / 72;  // from the bottom, baseline
            current.column = (x_mm - 15) * 84 / 180;
            current.row = (290 - 15 - y_mm) * 66 / 260;
            current.size = atof(attribute(line, "size").c_str()) * 25.4 / 72;
        } else if (line.find("</span>") != std::string::npos) {
            if (in_span)
                texts.push_back(current);
            in_span = false;
        } else if (in_span && line.find("<char") != std::string::npos) {
            current.text += xml_unescape(attribute(line, "c"));
        }
    }
    return texts;
}

// The first text, by page and row, that holds `what` (blanks squeezed in
// both); null when none does.
inline const shown_text *find_text(const std::vector<shown_text> &texts, const std::string &what)
{
    std::string wanted = squeeze(what);
    for (const shown_text &t : texts)
        if (squeeze(t.text).find(wanted) != std::string::npos)
            return &t;
    return nullptr;
}

// Every text on one grid row (within a third of a row) of a page, joined
// left to right with blanks squeezed.
inline std::string row_text(const std::vector<shown_text> &texts, int page, double row)
{
    std::vector<const shown_text *> on_row;
    for (const shown_text &t : texts)
        if (t.page == page && std::fabs(t.row - row) < 0.34)
            on_row.push_back(&t);
    std::sort(on_row.begin(), on_row.end(),
              [](const shown_text *a, const shown_text *b) { return a->column < b->column; });
    std::string out;
    for (const shown_text *t : on_row)
        out += t->text + " ";
    return squeeze(out);
}

}  // namespace reporttest

#endif
