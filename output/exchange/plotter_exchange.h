// Exchange of single parts with pen plotters and CNC tools: one size of a
// part written as an HPGL pen-plotter file, an HPGL file read into a new
// part, and an ISO (G-code) program read into a new part.  HPGL
// coordinates are plotter units of the preference plt_file_resolution
// (units per inch); the model works in millimetres.
//
// The readers take files of any size and commands or lines of any length,
// and their chains have no point limit; an arc never adds more than two
// turns' worth of points, whatever angle a file asks for.
//
// Plain C++ over the model: no GTK.
#ifndef QUENDAL_OUTPUT_PLOTTER_EXCHANGE_H
#define QUENDAL_OUTPUT_PLOTTER_EXCHANGE_H

#include <string>
#include <vector>

#include "point3d.h"

class VCAMPart;

// A chain of points being read.
typedef std::vector<point3d> point_chain;

// Writes one size of the part (size > 0: the size of that value, within
// the size table's tolerance; else the base size) as HPGL, centred on its
// bounding box.  "-" writes to standard output.  Null on success, else the
// (translated) message.
const char *write_hpgl(const char *file_name, double size, VCAMPart *part);
// The same for current_part.
const char *write_hpgl(const char *file_name, double size);

// A new part (owned by the caller) from an HPGL file, named after the
// file; null when the file does not open or holds no pen move.
VCAMPart *read_hpgl(const char *file_name);

// A new part (owned by the caller) from an ISO CNC program, its bounding
// rectangle as outline; null when the file does not open or holds no path.
VCAMPart *read_iso_cnc(const char *file_name);

// The chains, in millimetres, of HPGL text at that resolution (units per
// inch, above 0), and of an ISO CNC program; what the readers above make
// their parts of.
std::vector<point_chain> hpgl_chains(const std::string &text, double resolution);
std::vector<point_chain> iso_cnc_chains(const std::string &text);

// Appends the arc from the chain's last point around centre by angle
// radians (counter-clockwise when positive), a point every 0.05 radian and
// one at the end.  Nothing for an empty chain, a last point on the centre
// or an angle that is not a number.
void add_arc_points(point_chain &chain, const point3d &centre, double angle);

// The HPGL coordinate of a length in millimetres relative to the centre.
int hpgl_units(double value, double centre, double resolution);

#endif
