// Design files whose reading must stay near-linear in what they hold, for
// arvesk's tests (at small counts) and its benchmark (at about 1 MB each):
//   same_name_and_size  n patterns of one part name and one size, each with
//                       a boundary (every new size is raised past all the
//                       others, then all but the first go as duplicates);
//   open_lines          one pattern with n open two-point decoration lines,
//                       apart from one another;
//   drill_marks         one pattern with n drill marks (circles of radius 1);
//   ends_in_one_cell    one pattern with n decoration lines whose ends all
//                       lie in the cell (100, 100) to (101, 101);
//   marker_uses         one pattern with n uses of the markers of an n-marker
//                       table, the last marker first;
//   shared_id           n patterns with one id, each with its own size (36,
//                       37 ...), boundary and decoration line.
// Each returns the plain new-layout file (format version 5) text.  Where the
// lines go is told by the *_at helpers, for the tests.
#ifndef QUENDAL_TEST_READING_DESIGNS_H
#define QUENDAL_TEST_READING_DESIGNS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "stencil_designs.h"

namespace reading_designs {

// Six significant digits, as the stencil designs write them.
using stencil_designs::short_num;

inline std::string rectangle(double x0, double y0, double x1, double y1)
{
    return short_num(x0) + "," + short_num(y0) + " " + short_num(x1) + "," + short_num(y0) + " " + short_num(x1) + "," +
           short_num(y1) + " " + short_num(x0) + "," + short_num(y1) + " " + short_num(x0) + "," + short_num(y0);
}

inline std::string boundary(const std::string &points)
{
    return "<g><GroupType>BoundaryComplet</GroupType><polyline points=\"" + points + "\"/></g>";
}

inline std::string file(const std::string &markers, const std::string &patterns)
{
    std::string s = "<?xml version=\"1.0\"?>\n<svg><FileFormatVersion>5</FileFormatVersion><g id=\"Design\">"
                    "<ModelName>READ DES1</ModelName>";
    if (!markers.empty())
        s += "<g id=\"MarDefTable\">" + markers + "</g>";
    return s + patterns + "</g></svg>\n";
}

// A grid of places 3 apart from (10, 10), as many columns as rows; the
// boundary of one pattern holding them runs 10 beyond.
inline int columns(int n) { return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))))); }
inline double grid_x(int n, int k) { return 10 + (k % columns(n)) * 3; }
inline double grid_y(int n, int k) { return 10 + (k / columns(n)) * 3; }
inline std::string grid_boundary(int n) { return boundary(rectangle(0, 0, 20 + columns(n) * 3, 20 + columns(n) * 3)); }

inline std::string one_pattern(const std::string &id, const std::string &body)
{
    return "<g id=\"" + id + "\"><GroupType>Pattern</GroupType>" + body + "</g>";
}

inline std::string same_name_and_size(int n)
{
    std::string patterns;
    for (int k = 0; k < n; ++k)
        patterns += "<g id=\"P" + std::to_string(k) + "\"><GroupType>Pattern</GroupType><Name>Vamp#40</Name>" +
                    boundary(rectangle(0, 0, 50, 50)) + "</g>";
    return file("", patterns);
}

// Line k of open_lines runs from (grid_x, grid_y) one to the right.
inline std::string open_lines(int n)
{
    std::string body = grid_boundary(n) + "<g class=\"mark-decoration\">";
    for (int k = 0; k < n; ++k)
        body += "<polyline points=\"" + short_num(grid_x(n, k)) + "," + short_num(grid_y(n, k)) + " " +
                short_num(grid_x(n, k) + 1) + "," + short_num(grid_y(n, k)) + "\"/>";
    return file("", one_pattern("Deco#40", body + "</g>"));
}

// Drill mark k at (grid_x, grid_y).
inline std::string drill_marks(int n)
{
    std::string body = grid_boundary(n) + "<g class=\"mark-drill\">";
    for (int k = 0; k < n; ++k)
        body += "<circle cx=\"" + short_num(grid_x(n, k)) + "\" cy=\"" + short_num(grid_y(n, k)) + "\" r=\"1\"/>";
    return file("", one_pattern("Drill#40", body + "</g>"));
}

// End e (0 or 1) of line k of ends_in_one_cell: spread over the cell by a
// fixed sequence, four decimals.
inline double cell_x(int k, int e) { return 100 + ((k * 7919 + e * 104729) % 10000) / 10000.0; }
inline double cell_y(int k, int e) { return 100 + ((k * 6037 + e * 3571 + 17) % 10000) / 10000.0; }
inline std::string ends_in_one_cell(int n)
{
    std::string body = boundary(rectangle(0, 0, 200, 200)) + "<g class=\"mark-decoration\">";
    for (int k = 0; k < n; ++k)
        body += "<polyline points=\"" + short_num(cell_x(k, 0)) + "," + short_num(cell_y(k, 0)) + " " +
                short_num(cell_x(k, 1)) + "," + short_num(cell_y(k, 1)) + "\"/>";
    return file("", one_pattern("Cell#40", body + "</g>"));
}

// Marker k is a triangle (0, 0) (1, 0) (0, 1) moved by (0, k / 1000); use k
// takes marker n - 1 - k and moves it to (grid_x, grid_y).
inline std::string marker_uses(int n)
{
    std::string markers;
    for (int k = 0; k < n; ++k) {
        double y = k / 1000.0;
        markers += "<g id=\"M" + std::to_string(k) + "\"><polyline points=\"0," + short_num(y) + " 1," + short_num(y) +
                   " 0," + short_num(y + 1) + "\"/></g>";
    }
    std::string body = grid_boundary(n) + "<g class=\"mark-decoration\">";
    for (int k = 0; k < n; ++k)
        body += "<use href=\"#M" + std::to_string(n - 1 - k) + "\" transform=\"translate(" + short_num(grid_x(n, k)) +
                "," + short_num(grid_y(n, k)) + ")\"/>";
    return file(markers, one_pattern("Mark#40", body + "</g>"));
}

// Pattern k: size 36 + k, boundary (0, 0) to (50 + k, 50), a decoration line
// from (10, 10 + k / 100) to (20, 10 + k / 100).
inline std::string shared_id(int n)
{
    std::string patterns;
    for (int k = 0; k < n; ++k) {
        double y = 10 + k / 100.0;
        patterns += "<g id=\"Vamp\"><GroupType>Pattern</GroupType><Name>Vamp#" + std::to_string(36 + k) + "</Name>" +
                    boundary(rectangle(0, 0, 50 + k, 50)) + "<g class=\"mark-decoration\"><polyline points=\"10," +
                    short_num(y) + " 20," + short_num(y) + "\"/></g></g>";
    }
    return file("", patterns);
}

}  // namespace reading_designs

#endif
