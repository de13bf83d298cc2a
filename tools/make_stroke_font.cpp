// Builds the stroke font "ssfont.vmd" from the Roman simplex set of the
// Hershey fonts (rowmans.jhf of Debian's hershey-fonts-data):
//
//   make_stroke_font HERSHEY_FILE OUTPUT
//
// The font is a model document of the main program: one part per glyph,
// named by its character (UTF-8), whose base size holds the glyph's strokes
// as lines with tool 1 and one line without tool, the glyph's cell, from the
// lower left to the upper right of its advance box.  The cell has the
// same height for every glyph, so that the font keeps its base line when a
// glyph is moved to the corner of its bounding box, and its width is the
// glyph's advance.  Coordinates are Hershey units, the base line at y = 0.
//
// The set holds the ASCII characters (codes 32 to 126) and a small circle
// (taken as the degree sign).  The Latin-1 letters with accents are composed
// from a base letter and the accents made of the set's own glyphs: the
// slash and backslash (acute and grave), the arrow head of the caret
// (circumflex), the tilde, the period (dieresis), the circle (ring) and the
// comma (cedilla).  No glyph data comes from anywhere else.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

namespace {

// The terms under which the Hershey glyphs may be used ask for these words
// to go with the font data; they are the document's notes.
const char *const acknowledgement =
    "The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the "
    "U. S. National Bureau of Standards.\n"
    "The format of the Font data in this distribution was originally created by James Hurt, "
    "Cognition, Inc., 900 Technology Park Drive, Billerica, MA 01821 (mit-eddie!ci-dandelion!hurt).\n"
    "This stroke font is built from the Roman simplex set of that distribution.";

struct pt {
    double x, y;  // Hershey units, y growing downwards
};

typedef std::vector<pt> stroke;

struct glyph {
    double left = 0, right = 0;  // the advance box
    std::vector<stroke> strokes;
    bool present = false;
};

// ---------------------------------------------------------------- reading

// The glyphs of a Hershey file, one per record, in file order.  A record:
// the glyph number (5 columns), the vertex count (3 columns), then that
// many pairs of letters (the first pair the left and right bearing, " R"
// lifting the pen), coordinates measured from 'R'; a long record may go on
// over the next lines.
bool read_hershey(const char *path, std::vector<glyph> &glyphs, std::string &error)
{
    std::ifstream in(path);
    if (!in) {
        error = std::string("cannot read ") + path;
        return false;
    }
    std::string line;
    int record = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        ++record;
        if (line.size() < 10) {
            error = "record " + std::to_string(record) + " is too short";
            return false;
        }
        int vertices = atoi(line.substr(5, 3).c_str());
        if (vertices < 1 || vertices > 1000) {
            error = "record " + std::to_string(record) + " has a bad vertex count";
            return false;
        }
        std::string data = line.substr(8);
        while (data.size() < static_cast<size_t>(2 * vertices)) {
            std::string more;
            if (!std::getline(in, more)) {
                error = "record " + std::to_string(record) + " is cut short";
                return false;
            }
            if (!more.empty() && more.back() == '\r')
                more.pop_back();
            data += more;
        }
        glyph g;
        g.present = true;
        g.left = data[0] - 'R';
        g.right = data[1] - 'R';
        stroke current;
        for (int v = 1; v < vertices; ++v) {
            char cx = data[2 * v], cy = data[2 * v + 1];
            if (cx == ' ' && cy == 'R') {
                if (!current.empty())
                    g.strokes.push_back(current);
                current.clear();
                continue;
            }
            current.push_back({static_cast<double>(cx - 'R'), static_cast<double>(cy - 'R')});
        }
        if (!current.empty())
            g.strokes.push_back(current);
        glyphs.push_back(g);
    }
    return true;
}

// ---------------------------------------------------------------- composing

struct box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    bool empty() const { return x0 > x1; }
    double cx() const { return (x0 + x1) / 2; }
};

box bounds(const std::vector<stroke> &strokes)
{
    box b;
    for (const stroke &s : strokes)
        for (const pt &p : s) {
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    return b;
}

// The strokes fitted into the box of that centre x, top y (Hershey y grows
// downwards), width and height; a width or height of 0 keeps the scale of
// the other direction.
std::vector<stroke> fit(const std::vector<stroke> &strokes, double cx, double top, double width, double height)
{
    box b = bounds(strokes);
    double w = b.x1 - b.x0, h = b.y1 - b.y0;
    double sx = w > 0 && width > 0 ? width / w : 0;
    double sy = h > 0 && height > 0 ? height / h : 0;
    if (sx == 0)
        sx = sy != 0 ? sy : 1;
    if (sy == 0)
        sy = sx;
    std::vector<stroke> out;
    for (const stroke &s : strokes) {
        stroke t;
        for (const pt &p : s)
            t.push_back({cx + (p.x - b.cx()) * sx, top + (p.y - b.y0) * sy});
        out.push_back(t);
    }
    return out;
}

// The strokes turned half a turn about the centre of their box.
std::vector<stroke> turned(const std::vector<stroke> &strokes, double cx, double cy)
{
    std::vector<stroke> out;
    for (const stroke &s : strokes) {
        stroke t;
        for (const pt &p : s)
            t.push_back({2 * cx - p.x, 2 * cy - p.y});
        out.push_back(t);
    }
    return out;
}

void append(std::vector<stroke> &to, const std::vector<stroke> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

enum accent { GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS, RING, CEDILLA, SLASH, BAR };

class composer {
public:
    explicit composer(std::map<int, glyph> &font) : font_(font) {}

    bool ready(std::string &error) const
    {
        for (int c : {int('/'), int('\\'), int('^'), int('~'), int('.'), int(','), int('-'), int('i'), int('!'), int('?'), 127})
            if (!font_.count(c) || !font_[c].present) {
                error = std::string("the set lacks the glyph of code ") + std::to_string(c);
                return false;
            }
        return true;
    }

    // A copy of the base glyph with the accent added.
    glyph compose(int base, accent a) const
    {
        glyph g = font_.at(base);
        bool capital = base >= 'A' && base <= 'Z';
        if (base == 'i') {
            // The dotless i: the dot is the stroke above the x-height.
            std::vector<stroke> stem;
            for (const stroke &s : g.strokes)
                if (bounds({s}).y1 > x_height)
                    stem.push_back(s);
            g.strokes = stem;
        }
        box b = bounds(g.strokes);
        double cx = b.cx();
        // The accent zone: above the capitals, or between the x-height and
        // the capital height.
        double top = capital ? cap_height - 5 : cap_height;
        double height = capital ? 3.5 : 4.5;
        switch (a) {
        case GRAVE:
            append(g.strokes, fit(font_.at('\\').strokes, cx, top, 2.5, height));
            break;
        case ACUTE:
            append(g.strokes, fit(font_.at('/').strokes, cx, top, 2.5, height));
            break;
        case CIRCUMFLEX:
            append(g.strokes, fit({font_.at('^').strokes.front()}, cx, top, 5, height - 1));
            break;
        case TILDE:
            append(g.strokes, fit(font_.at('~').strokes, cx, top + 0.5, 7, height - 1.5));
            break;
        case DIERESIS: {
            const std::vector<stroke> &dot = font_.at('.').strokes;
            box d = bounds(dot);
            double size = d.x1 - d.x0;
            double y = top + height / 2 - size / 2;
            append(g.strokes, fit(dot, cx - 2.5, y, 0, 0));
            append(g.strokes, fit(dot, cx + 2.5, y, 0, 0));
            break;
        }
        case RING:
            append(g.strokes, fit(font_.at(127).strokes, cx, top - 0.5, height, height));
            break;
        case CEDILLA: {
            // The comma hangs from the base line below the letter's middle.
            const std::vector<stroke> &comma = font_.at(',').strokes;
            box c = bounds(comma);
            append(g.strokes, fit(comma, cx, base_line, 0, c.y1 - c.y0));
            break;
        }
        case SLASH: {
            // Across the whole letter, a little beyond it.
            append(g.strokes, fit(font_.at('/').strokes, cx, b.y0 - 1, b.x1 - b.x0 + 2, b.y1 - b.y0 + 2));
            break;
        }
        case BAR: {
            // The bar of the Eth across the stem: the left quarter of the
            // letter at half its height.
            std::vector<stroke> bar = font_.at('-').strokes;
            double w = (b.x1 - b.x0) / 2;
            append(g.strokes, fit(bar, b.x0 + w / 2 - 1, (b.y0 + b.y1) / 2, w + 1, 0));
            break;
        }
        }
        return g;
    }

    // A glyph turned half a turn (the inverted exclamation and question
    // marks): a glyph from the capital height to the base line then runs
    // from the x-height down below the base line, as a descender does.
    glyph inverted(int base) const
    {
        glyph g = font_.at(base);
        double cx = (g.left + g.right) / 2;
        double cy = (x_height + base_line) / 2;  // the base line goes to the x-height
        g.strokes = turned(g.strokes, cx, cy);
        return g;
    }

    static constexpr double cap_height = -12;  // Hershey y of the capitals' top
    static constexpr double x_height = -5;     // of the small letters' top
    static constexpr double base_line = 9;

private:
    std::map<int, glyph> &font_;
};

// ---------------------------------------------------------------- the document

// The UTF-8 form of a Latin-1 code.
std::string utf8(int code)
{
    std::string s;
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
    return s;
}

VPolyline *new_line(int tool, const std::vector<point3d> &points)
{
    VPolyline *line = new VPolyline(LINE_NOT_CUTTABLE, 0, nullptr);
    // The points as drawn: a stroke that ends where it began stays open
    // with its end point, so that the font draws the whole of it.
    line->resize(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        line->points[i] = points[i];
    line->flags = tool;
    return line;
}

}  // namespace

int main(int argc, char **argv)
{
    setlocale(LC_NUMERIC, "C");
    storable_app_name = "make_stroke_font";
    if (argc != 3) {
        fprintf(stderr, "usage: %s HERSHEY_FILE OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<glyph> records;
    std::string error;
    if (!read_hershey(argv[1], records, error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    // The Roman simplex set: codes 32 to 127 in file order.
    if (records.size() < 96) {
        fprintf(stderr, "%s: %s holds %zu glyphs, not the 96 of the set\n", argv[0], argv[1], records.size());
        return 1;
    }
    std::map<int, glyph> font;
    for (int i = 0; i < 96; ++i)
        font[32 + i] = records[static_cast<size_t>(i)];

    composer make(font);
    if (!make.ready(error)) {
        fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }

    // The Latin-1 characters beyond ASCII that the set can show.
    std::map<int, glyph> latin1;
    const struct {
        int base;
        const char *codes;  // the codes of the base letter with grave, acute, circumflex, tilde, dieresis, ring
    } vowels[] = {
        {'A', "\xC0\xC1\xC2\xC3\xC4\xC5"}, {'E', "\xC8\xC9\xCA\x00\xCB\x00"}, {'I', "\xCC\xCD\xCE\x00\xCF\x00"},
        {'O', "\xD2\xD3\xD4\xD5\xD6\x00"}, {'U', "\xD9\xDA\xDB\x00\xDC\x00"}, {'a', "\xE0\xE1\xE2\xE3\xE4\xE5"},
        {'e', "\xE8\xE9\xEA\x00\xEB\x00"}, {'i', "\xEC\xED\xEE\x00\xEF\x00"}, {'o', "\xF2\xF3\xF4\xF5\xF6\x00"},
        {'u', "\xF9\xFA\xFB\x00\xFC\x00"},
    };
    const accent order[] = {GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIERESIS, RING};
    for (const auto &v : vowels)
        for (int k = 0; k < 6; ++k) {
            int code = static_cast<unsigned char>(v.codes[k]);
            if (code)
                latin1[code] = make.compose(v.base, order[k]);
        }
    latin1[0xC7] = make.compose('C', CEDILLA);
    latin1[0xE7] = make.compose('c', CEDILLA);
    latin1[0xD1] = make.compose('N', TILDE);
    latin1[0xF1] = make.compose('n', TILDE);
    latin1[0xDD] = make.compose('Y', ACUTE);
    latin1[0xFD] = make.compose('y', ACUTE);
    latin1[0xFF] = make.compose('y', DIERESIS);
    latin1[0xD8] = make.compose('O', SLASH);
    latin1[0xF8] = make.compose('o', SLASH);
    latin1[0xD0] = make.compose('D', BAR);
    latin1[0xA1] = make.inverted('!');
    latin1[0xBF] = make.inverted('?');
    latin1[0xA0] = font[' '];   // the no-break space
    latin1[0xB0] = font[127];   // the small circle: the degree sign
    font.erase(127);            // no character of its own
    for (auto &entry : latin1)
        font[entry.first] = entry.second;

    // One cell height for all: from the lowest to the highest stroke of
    // the font.
    box all;
    for (auto &entry : font) {
        box b = bounds(entry.second.strokes);
        if (!b.empty()) {
            all.y0 = std::min(all.y0, b.y0);
            all.y1 = std::max(all.y1, b.y1);
        }
    }

    VCAMModel *doc = new VCAMModel;
    free(doc->model->reference);
    doc->model->reference = strdup("ssfont");
    doc->notes = strdup(acknowledgement);
    for (auto &entry : font) {
        const glyph &g = entry.second;
        VCAMPart *cam = VCAMPart::newPart();
        free(cam->part->name);
        cam->part->name = strdup(utf8(entry.first).c_str());
        VScaledPart *size = cam->base_spart;
        // Hershey y grows downwards; the model's upwards from the base line.
        auto model_point = [](const pt &p) { return point3d(p.x, composer::base_line - p.y, 0); };
        box b = bounds(g.strokes);
        double left = b.empty() ? g.left : std::min(g.left, b.x0);
        double right = b.empty() ? g.right : std::max(g.right, b.x1);
        size->lines.append(new_line(0, {model_point({left, all.y1}), model_point({right, all.y0})}));
        for (const stroke &s : g.strokes) {
            std::vector<point3d> points;
            for (const pt &p : s)
                points.push_back(model_point(p));
            size->lines.append(new_line(1, points));
        }
        doc->addPart(cam);
    }
    doc->modified = false;

    // Written beside the output and moved into place once complete.
    std::string output = argv[2];
    std::string partial = output + ".part";
    int ok;
    {
        storable_libxml_file out(partial.c_str());
        ok = out.write(storable_objects);
    }
    if (ok != 1 || rename(partial.c_str(), output.c_str()) != 0) {
        fprintf(stderr, "%s: cannot write %s\n", argv[0], output.c_str());
        remove(partial.c_str());
        delete doc;
        return 1;
    }
    delete doc;
    return 0;
}
