/*
 * Carries a part to and from pen-plotter and CNC text. Writing takes one size of a part, centres
 * it on its bounding box and sends each line as pen moves, with hpgl_units turning millimetres
 * into plotter units. Reading loads the whole file, lets a parser turn the text into chains of
 * points in millimetres, and has part_from_chains build a named part from them. Both parsers work
 * on text alone and share add_arc_points, which continues a chain from its last point, so a chain
 * needs a start before an arc can join it.
 */
#include "plotter_exchange.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cam_model.h"
#include "cam_part.h"
#include "cut_list.h"
#include "geometry.h"
#include "intl.h"
#include "output_files.h"
#include "part.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"

namespace {

// The whole file; false when it cannot be opened or read.
bool read_whole_file(const char *file_name, std::string &text)
{
    if (!file_name)
        return false;
    FILE *in = fopen(file_name, "rb");
    if (!in)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error, so only ferror tells them
    // apart. On Linux a folder can be opened for reading and fails just here.
    bool ok = !ferror(in);
    fclose(in);
    return ok;
}

// The file name after its last folder separator.
std::string base_name(const char *file_name)
{
    const char *slash = std::strrchr(file_name, '/');
    return slash ? slash + 1 : file_name;
}

// A new part from the chains (nothing dropped, no holes detected), named.
VCAMPart *part_from_chains(const std::vector<point_chain> &chains, const char *file_name)
{
    col_list contours(0);
    std::vector<point3d_array *> owned;
    for (const point_chain &chain : chains) {
        // The point arrays are made and freed here; owned keeps track of them so that they can be
        // deleted once fromLines has built the part.
        auto *array = new point3d_array(static_cast<int>(chain.size()), chain.data());
        owned.push_back(array);
        contours.append(array);
    }
    VCAMPart *part = VCAMPart::fromLines(contours, false, false, 0);
    for (point3d_array *array : owned)
        delete array;
    if (part && part->part) {
        // The name is a malloc string, so the old one is freed with free and the new one comes
        // from strdup.
        free(part->part->name);
        part->part->name = strdup(base_name(file_name).c_str());
    }
    return part;
}

// Reads up to max finite numbers as sscanf's "%lf%*c%lf%*c..." would: one
// character of any kind separates two numbers.
std::vector<double> read_numbers(const char *p)
{
    // strtod skips leading blanks, so "10,20" and "10, 20" both give 10 and 20. The list ends at
    // the first thing that is not a finite number, and what was read before it is kept.
    std::vector<double> out;
    while (*p) {
        char *end = nullptr;
        double value = std::strtod(p, &end);
        if (end == p || !std::isfinite(value))
            break;
        out.push_back(value);
        p = end;
        // Without this test the step over the separator would pass the terminating null and read
        // beyond the string.
        if (!*p)
            break;
        ++p;
    }
    return out;
}

}  // namespace

// Scales by units per inch over 25.4 and adds a half before the cast. With value 10, centre 5 and
// resolution 1016 this is 5 * 1016 / 25.4 + 0.5 = 200.5, which gives 200.
int hpgl_units(double value, double centre, double resolution)
{
    double units = (value - centre) * resolution / 25.4 + 0.5;
    // Casting a double outside the range of int is undefined, so both ends are clamped before the
    // cast. The negated comparison also catches NaN, which ends up as INT_MIN.
    if (!(units > INT_MIN))  // also a value that is not a number
        return units > 0 ? INT_MAX : INT_MIN;
    if (units >= INT_MAX)
        return INT_MAX;
    return static_cast<int>(units);  // truncated toward zero
}

const char *write_hpgl(const char *file_name, double size)
{
    return write_hpgl(file_name, size, current_part);
}

// Everything that can be refused is tested before the file is opened, so a missing size or a part
// without lines leaves an existing file untouched.
const char *write_hpgl(const char *file_name, double size, VCAMPart *part)
{
    VScaledPart *spart = nullptr;
    if (part && part->part)
        spart = size > 0 ? cut_scaled_part(current_model, part, size) : part->base_spart;
    if (!spart)
        return _("Size not found !");
    if (spart->lines.count <= 0)
        return _("Part has no lines !");
    if (!file_name || !*file_name)
        return _("Cannot write to file !");
    bool to_stdout = std::strcmp(file_name, "-") == 0;
    bool on_stdout = false;  // a name of standard output: never removed
    FILE *out = to_stdout ? standard_output_stream() : open_output_stream(file_name, &on_stdout);
    if (!out)
        return _("Cannot write to file !");

    // The centre of the bounding box becomes plotter position 0,0, so coordinates run to both
    // sides of zero. A box from 0 to 100 mm in x has cx = 50.
    point3d lo, hi;
    spart->bounds(lo, hi);
    const double cx = (lo.x + hi.x) / 2, cy = (lo.y + hi.y) / 2;
    const double resolution = prefs ? prefs->plt_file_resolution : 1016;
    // One pen command per point: "PU" travels there with the pen up, "PD" draws there. With the
    // default resolution a point 10 mm right of the centre gives x = 400.
    auto move = [&](const char *pen, const point3d &p) {
        fprintf(out, "%s%d,%d;\r\n", pen, hpgl_units(p.x, cx, resolution), hpgl_units(p.y, cy, resolution));
    };
    fputs("IN;\r\n", out);
    col_node *node = spart->lines.first;
    for (int i = 0; i < spart->lines.count && node; ++i, node = node->next) {
        auto *line = static_cast<VPolyline *>(node->data);
        // Tool 0 means the line is not plotted. Lines without points are passed over too, as
        // points[0] is read below.
        if (!line || line->tool() == 0 || line->npts < 1 || !line->points)
            continue;
        fprintf(out, "SP%d;\r\n", line->tool());
        move("PU", line->points[0]);
        for (int k = 1; k < line->npts; ++k)
            move("PD", line->points[k]);
        // A closed line does not rely on its last point repeating the first: the pen is brought
        // back to the start explicitly.
        if (line->isClosed())
            move("PD", line->points[0]);
    }
    fputs("PU0,0;\r\nSP;\r\n", out);
    bool ok = !ferror(out);
    // Buffered data may fail to reach the disk only at the flush or close, so that result counts
    // as well. The call stands before "&& ok" so that the stream is closed even after an earlier
    // error.
    ok = (to_stdout ? fflush(out) : fclose(out)) == 0 && ok;
    if (!ok) {
        // A half-written file is removed, but a name that led to standard output is left alone.
        if (!to_stdout && !on_stdout)
            remove(file_name);
        return _("Cannot write to file !");
    }
    return nullptr;
}

// Turns the start's radius vector around the centre. Each point is computed from the start rather
// than from the point before it, so rounding errors do not add up along the arc.
void add_arc_points(point_chain &chain, const point3d &centre, double angle)
{
    if (chain.empty() || !std::isfinite(angle))
        return;
    // A copy, not a reference: the push_backs below may move the chain's storage.
    const point3d p = chain.back();
    if (std::hypot(p.x - centre.x, p.y - centre.y) <= 1e-6)
        return;
    // More than two turns only retraces the circle: keep one full turn and
    // the same end point.
    const double turn = 2 * M_PI;
    // The sign is kept and whole turns are dropped down to one: 4.5 turns become 1 + 0.5 = 1.5
    // turns. Angles up to two turns pass unchanged, which limits an arc to about 250 points.
    if (std::fabs(angle) > 2 * turn)
        angle = std::copysign(turn + std::fmod(std::fabs(angle) - turn, turn), angle);
    const point3d v(p.x - centre.x, p.y - centre.y, p.z - centre.z);
    // v turned a quarter turn counter-clockwise in the xy plane. cos(t) * v + sin(t) * w is then v
    // turned by t.
    const point3d w(-v.y, v.x, 0);
    auto at = [&](double t) {
        double c = std::cos(t), s = std::sin(t);
        return point3d(centre.x + c * v.x + s * w.x, centre.y + c * v.y + s * w.y, centre.z + c * v.z + s * w.z);
    };
    if (angle > 0) {
        // Stops at least one step short of the end, so the exact end point added below does not
        // land almost on top of a step. An angle of 0.12 gives points at 0.05 and 0.12.
        for (int k = 1; k * 0.05 <= angle - 0.05; ++k)
            chain.push_back(at(k * 0.05));
    } else {
        for (int k = 1; -k * 0.05 >= angle + 0.05; ++k)
            chain.push_back(at(-k * 0.05));
    }
    chain.push_back(at(angle));
}

// ---------------------------------------------------------------- HPGL

VCAMPart *read_hpgl(const char *file_name)
{
    const double resolution = prefs ? prefs->plt_file_resolution : 1016;
    // hpgl_chains divides by the resolution, so zero, negative, infinite and NaN values are
    // refused first; the negated comparison is what catches NaN.
    if (!(resolution > 0) || !std::isfinite(resolution))
        return nullptr;
    std::string text;
    if (!read_whole_file(file_name, text))
        return nullptr;
    std::vector<point_chain> chains = hpgl_chains(text, resolution);
    if (chains.empty())
        return nullptr;
    return part_from_chains(chains, file_name);
}

namespace {

bool is_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The label terminator before any DT: ETX.
const char kLabelTerminator = '\x03';

}  // namespace

// The pen position px, py, pz stays in plotter units, and points are multiplied by e only when
// they enter a chain. At 1016 units per inch e is 0.025, so "PU0,0;PD400,0;" gives one chain from
// (0,0) to (10,0) mm.
std::vector<point_chain> hpgl_chains(const std::string &text, double resolution)
{
    const double e = 25.4 / resolution;
    std::vector<point_chain> chains;
    point_chain chain;
    double px = 0, py = 0, pz = 0;
    bool relative = false;
    bool pen_down = false;  // as after IN
    char terminator = kLabelTerminator;
    // Stores the open chain and starts afresh. A chain of a single point, as left by a pen-up move
    // from which nothing was drawn, is kept as well.
    auto end_chain = [&]() {
        if (!chain.empty())
            chains.push_back(chain);
        chain.clear();
    };

    const size_t size = text.size();
    size_t pos = 0;
    while (pos < size) {
        // A command begins with its two-letter mnemonic wherever it stands;
        // anything else between commands (';', blanks, line ends) is
        // passed over.
        if (pos + 1 >= size || !is_letter(text[pos]) || !is_letter(text[pos + 1])) {
            ++pos;
            continue;
        }
        const char code[3] = {upper(text[pos]), upper(text[pos + 1]), 0};
        pos += 2;
        auto is = [&](const char *name) { return code[0] == name[0] && code[1] == name[1]; };
        if (is("LB")) {
            // The label's text, ';' and letters included, runs to the label
            // terminator.
            size_t stop = text.find(terminator, pos);
            // A label without a terminator swallows the rest of the text.
            pos = stop == std::string::npos ? size : stop + 1;
            continue;
        }
        if (is("DT")) {
            // The character right after the mnemonic is the new terminator;
            // none (DT;) restores ETX.
            if (pos < size && text[pos] != ';' && text[pos] != '\n' && text[pos] != '\0' && text[pos] != '\x1b')
                terminator = text[pos++];
            else
                terminator = kLabelTerminator;
        }
        // The parameters: up to ';', a line end or the next mnemonic.
        size_t stop = pos;
        while (stop < size && text[stop] != ';' && text[stop] != '\n' && !is_letter(text[stop]))
            ++stop;
        std::string rest = text.substr(pos, stop - pos);
        // A ';' or line end is consumed, but a letter is left in place as the start of the next
        // mnemonic. That is how "PU10,20PD30,40" splits into two commands without a ';'.
        pos = stop < size && !is_letter(text[stop]) ? stop + 1 : stop;
        // A comma straight after the mnemonic would stop strtod at once; as a blank it is skipped.
        if (!rest.empty() && rest[0] == ',')
            rest[0] = ' ';

        const bool pen_up = is("PU");
        // These commands break the drawn line even when they carry no coordinates, so the next
        // stroke becomes a chain of its own.
        if (pen_up || is("SP") || is("IN") || is("PG"))
            end_chain();
        if (is("IN"))
            pen_down = false;

        if (pen_up || is("PD") || is("PA") || is("PR")) {
            if (is("PA"))
                relative = false;
            else if (is("PR"))
                relative = true;
            else
                pen_down = !pen_up;
            // PA and PR move with the pen as PU or PD left it.
            const bool drawing = pen_down;
            std::vector<double> n = read_numbers(rest.c_str());
            // Covers PA and PR with the pen up: they travel, so the open chain ends before the new
            // position is taken.
            if (!drawing && n.size() >= 2)
                end_chain();
            // Moves the pen to x, y, z. The missing start point must be added before px, py and pz
            // change, since it is the position the pen is leaving.
            auto go = [&](double x, double y, double z, bool has_z, bool append) {
                if (relative) {
                    x += px;
                    // Only a z read from the file is relative; without one the caller passes pz,
                    // which is already absolute.
                    y += py;
                    if (has_z)
                        z += pz;
                }
                // A line drawn with no chain open starts where the pen is.
                if (drawing && chain.empty())
                    chain.push_back(point3d(px * e, py * e, pz * e));
                px = x;
                py = y;
                pz = z;
                if (append)
                    chain.push_back(point3d(x * e, y * e, z * e));
            };
            // Exactly three numbers are one point with a height. Any other count is read as x, y
            // pairs, and an odd number left at the end is ignored.
            if (n.size() == 3) {
                go(n[0], n[1], n[2], true, true);
            } else {
                size_t pairs = n.size() / 2;
                // With the pen up only the last pair enters the chain, as the start of the next
                // stroke: PU0,0,400,0 leaves just (10,0) mm at 1016 units per inch. With the pen
                // down each pair is drawn.
                for (size_t i = 0; i < pairs; ++i)
                    go(n[2 * i], n[2 * i + 1], pz, false, drawing || i + 1 == pairs);
            }
        } else if (is("AA") || is("AR")) {
            std::vector<double> n = read_numbers(rest.c_str());
            if (n.size() < 3)
                continue;
            point3d centre(n[0] * e, n[1] * e, 0);
            // AA gives the centre as an absolute position, AR relative to the chain's last point,
            // so AR needs an open chain.
            if (code[1] == 'R') {
                if (chain.empty())
                    continue;
                centre.x += chain.back().x;
                centre.y += chain.back().y;
                centre.z = chain.back().z;
            }
            add_arc_points(chain, centre, n[2] * M_PI / 180);
        } else if (is("CI")) {
            std::vector<double> n = read_numbers(rest.c_str());
            if (n.empty())
                continue;
            const double r = n[0];
            const point3d start((px - r) * e, py * e, pz * e);
            // A lone point in the chain is normally the centre the pen travelled to. Replacing it
            // with the leftmost point of the circle keeps a spoke from centre to rim out of the
            // contour; a longer chain is joined to the circle by a straight line.
            if (chain.size() < 2)
                chain.assign(1, start);  // also a circle with no chain open: it starts one
            else
                chain.push_back(start);
            add_arc_points(chain, point3d(px * e, py * e, pz * e), 2 * M_PI);
        }
    }
    end_chain();
    return chains;
}

// ---------------------------------------------------------------- ISO CNC

namespace {

// One word of a program line: X12.5 is letter X and value 12.5, still in program units. The unit
// factor is applied where the value is used.
struct cnc_word {
    char letter;
    double value;
};

// The G codes that only set a mode and move nothing themselves: plane
// (17 to 19), units (20, 21), compensation and length offsets (40 to 49),
// work offsets (54 to 59), cycle cancel (80), distance mode (90, 91) and
// feed mode (94).
bool mode_only_code(double g)
{
    // A code with a fraction, such as 54.1, is not one of the listed modes, so iso_cnc_chains
    // drops its whole line.
    if (g != std::floor(g))
        return false;
    return (g >= 17 && g <= 21) || (g >= 40 && g <= 49) || (g >= 54 && g <= 59) || g == 80 || g == 90 ||
           g == 91 || g == 94;
}

}  // namespace

// The limits start inverted, so the first point sets all four. iso_cnc_chains returns only chains
// of two points or more, so once there is a chain the box is finite.
VCAMPart *read_iso_cnc(const char *file_name)
{
    std::string text;
    if (!read_whole_file(file_name, text))
        return nullptr;
    std::vector<point_chain> chains = iso_cnc_chains(text);
    if (chains.empty())
        return nullptr;

    // The bounding rectangle of every chain comes first: it becomes the
    // outline.
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const point_chain &c : chains)
        for (const point3d &q : c) {
            x0 = std::min(x0, q.x);
            y0 = std::min(y0, q.y);
            x1 = std::max(x1, q.x);
            y1 = std::max(y1, q.y);
        }
    point_chain box{{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, {x0, y0, 0}};
    // Inserted only after the loop, so that the box measures just the program's own points.
    chains.insert(chains.begin(), box);
    return part_from_chains(chains, file_name);
}

// Works line by line, with motion mode, distance mode, units and position carried over between
// lines. A chain is one stretch of cutting between rapid moves (G0).
std::vector<point_chain> iso_cnc_chains(const std::string &text)
{
    std::vector<point_chain> chains;
    point_chain chain;
    int mode = -1;  // no motion mode yet
    bool incremental = false;  // G91 until G90
    double unit = 1;           // millimetres per program unit: 25.4 after G20, 1 after G21
    point3d position(0, 0, 0);
    point3d centre(0, 0, 0);

    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '\r' || line[0] == '%')
            continue;
        size_t comment = line.find('(');
        if (comment != std::string::npos)
            line.erase(comment);
        // Spindle and coolant words (M) change nothing drawn; P, L and Q
        // belong to dwells, loops and cycles, which are not read.
        if (line.find_first_of("PLQ") != std::string::npos)
            continue;

        // The words: an upper-case letter and the number after it.
        std::vector<cnc_word> words;
        const char *p = line.c_str();
        const char *stop = p + line.size();
        while (p < stop) {
            char c = *p++;
            if (c < 'A' || c > 'Z')
                continue;
            char *after = nullptr;
            double value = std::strtod(p, &after);
            // A letter with no number after it is dropped. p still stands right behind it, so the
            // next letter is examined in its turn.
            if (after == p || !std::isfinite(value))
                continue;
            words.push_back({c, value});
            p = after;
        }

        bool skip = false;
        // Modes are collected in copies and take effect only if the line is kept. A dwell such as
        // "G4 X2" is skipped whole, so its X does not become a move.
        int new_mode = mode;
        bool new_incremental = incremental;
        double new_unit = unit;
        for (const cnc_word &w : words) {
            if (w.letter != 'G')
                continue;
            if (w.value == 0 || w.value == 1 || w.value == 2 || w.value == 3)
                new_mode = static_cast<int>(w.value);
            else if (!mode_only_code(w.value))
                skip = true;
            else if (w.value == 20 || w.value == 21)
                new_unit = w.value == 20 ? 25.4 : 1;
            else if (w.value == 90 || w.value == 91)
                new_incremental = w.value == 91;
        }
        if (skip)
            continue;
        // The modes hold from this line on, its own coordinates included.
        mode = new_mode;
        incremental = new_incremental;
        unit = new_unit;

        if (mode == 2 || mode == 3) {
            // I, J and K count from the arc's start point, in G90 as in G91, so the position is
            // taken before the target changes it.
            const point3d before = position;
            bool has[3] = {false, false, false};
            double offset[3] = {0, 0, 0};
            for (const cnc_word &w : words) {
                int k = w.letter == 'I' ? 0 : w.letter == 'J' ? 1 : w.letter == 'K' ? 2 : -1;
                if (k >= 0 && !has[k]) {
                    has[k] = true;
                    offset[k] = w.value * unit;
                }
            }
            if (has[0])
                centre.x = offset[0] + before.x;
            if (has[1])
                centre.y = offset[1] + before.y;
            if (has[2])
                centre.z = offset[2] + before.z;
        }

        // The target: the coordinates up to the second X; each further X
        // with the Y and Z after it is one more point (mode 1).
        std::vector<point3d> targets;
        // Starting from the current position lets an axis the line leaves out keep its value. In
        // G20 G91 at x = 25.4 the word X1 leads to 25.4 + 1 * 25.4 = 50.8 mm.
        point3d target = position;
        bool any = false;
        bool seen_x = false;
        for (const cnc_word &w : words) {
            if (w.letter != 'X' && w.letter != 'Y' && w.letter != 'Z')
                continue;
            // A second X completes the point before it: "G1 X1 Y1 X2 Y2" pushes (1,1) here and
            // (2,2) after the loop.
            if (w.letter == 'X' && seen_x) {
                targets.push_back(target);
            }
            if (w.letter == 'X')
                seen_x = true;
            double &coordinate = w.letter == 'X' ? target.x : w.letter == 'Y' ? target.y : target.z;
            coordinate = incremental ? coordinate + w.value * unit : w.value * unit;
            any = true;
        }
        if (!any)
            continue;
        targets.push_back(target);
        if (mode != 1)
            targets.resize(1);
        position = targets.back();
        const point3d t = targets.front();

        // A rapid move ends the cut and its target starts the next one. Chains of one point are
        // dropped, so rapids in a row leave nothing behind.
        if (mode == 0) {
            if (chain.size() > 1)
                chains.push_back(chain);
            chain.assign(1, t);
        } else if (mode == 1 || mode < 0) {
            chain.insert(chain.end(), targets.begin(), targets.end());
        } else {
            if (chain.empty())
                continue;
            const point3d s = chain.back();
            const double sx = s.x - centre.x, sy = s.y - centre.y, sz = s.z - centre.z;
            const double tx = t.x - centre.x, ty = t.y - centre.y, tz = t.z - centre.z;
            const double ls = std::hypot(sx, sy), lt = std::hypot(tx, ty);
            if (ls == 0 || lt == 0)
                continue;
            double c = (sx * tx + sy * ty + sz * tz) / (ls * lt);
            // Rounding can push the cosine slightly past 1 or -1, where acos would return NaN.
            double phi = c < -1 ? M_PI : c > 1 ? 0 : std::acos(c);
            // acos gives only the size of the angle; the sign of the cross product tells which way
            // round the target lies. G2 must then turn clockwise (negative) and G3
            // counter-clockwise. From (10,0) to (0,10) around the origin phi is a quarter turn,
            // which G3 keeps and G2 turns into minus three quarters. A target equal to the start
            // gives 0 and so a full circle.
            if (sx * ty - sy * tx < 0)
                phi = -phi;
            if (mode == 2 && phi >= 0)
                phi -= 2 * M_PI;
            if (mode == 3 && phi <= 0)
                phi += 2 * M_PI;
            add_arc_points(chain, centre, phi);
        }
    }
    if (chain.size() >= 2)
        chains.push_back(chain);
    return chains;
}
