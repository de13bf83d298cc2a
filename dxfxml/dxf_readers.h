// The DXF-XML entity readers: one entity element of a DXF-XML document
// becomes point chains (point3d_array) in the document's units.
//
// One source, compiled twice: into quendal_dxf_readers for the main program
// and, with QUENDAL_IMPORTER_BUILD, into quendal_dxf_readers_importer for
// the importer programs.  The importer form differs:
//   - the dispatcher and the block reader take a text-record list: every
//     TEXT or MTEXT read (also inside referenced blocks) first appends a
//     dxf_text_record {x, y, z, string, rotation, height} to it;
//   - after any entity but INSERT and TEXT/MTEXT drawn in an object
//     coordinate system (ARC, CIRCLE, SOLID, 2D POLYLINE, LWPOLYLINE) whose
//     extrusion normal-z is at most -0.999999, every x is negated;
//   - the arc generator has no four-segment minimum;
//   - texts are always outlined with the stroke font <root>/data/ssfont.vmd
//     and scaled by height / the outlined string's height.
// The main program outlines texts with the TrueType font named by the
// preference default_font, else with the stroke font, scaled by
// height / the font's height.
// In both forms an entity drawn in its object coordinate system (ARC,
// CIRCLE, SOLID, 2D POLYLINE, LWPOLYLINE) with extrusion normal-z at most
// -0.999999 gets every x negated; the main program negates TEXT/MTEXT
// outlines and the chains an INSERT places too, and runs such an ELLIPSE
// the other way round.  Block references nest 64 deep at most and place at
// most 10 million points.
//
// Chains and lists returned are new and owned by the caller (free them with
// dxf_free_chains).  Problems are written to the log (log_printf) and the
// entity contributes nothing.  A count outside the range of its 16-bit
// group (a SPLINE's control-count, an INSERT's columns and rows) is read as
// none given, and the entity writes one line naming its kind, its handle
// and the values refused, to the log and on standard error:
// "Warning: SPLINE handle 2F: control point count 40000 out of range !\n",
// "Warning: INSERT handle 3A: columns 40000, rows 40000 out of range !\n"
// ("INSERT without a handle: ..." when it has none), once for each entity
// of a document however often it is read (dxf_tree_first_notice).
#ifndef QUENDAL_DXF_READERS_H
#define QUENDAL_DXF_READERS_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>
#include <vector>

#include "containers.h"
#include "geometry.h"

// point3d_array kinds set by the readers.
enum {
    DXF_KIND_OTHER = 0,     // SPLINE chains and the chains placed by an INSERT
    DXF_KIND_POINT = 1,
    DXF_KIND_LINE = 2,
    DXF_KIND_POLYLINE = 3,  // POLYLINE and LWPOLYLINE
    DXF_KIND_ARC = 5,
    DXF_KIND_CIRCLE = 6,    // CIRCLE and ELLIPSE
    DXF_KIND_FACE = 8,      // 3DFACE and SOLID
    DXF_KIND_XLINE = 9,     // XLINE and RAY
    DXF_KIND_TEXT = 10      // text outlines
};

// One TEXT or MTEXT kept for labels: its insertion point as written (no unit
// scaling), an owned copy (malloc) of its string and, in the importer form,
// its rotation (degrees as stored) and height.
struct dxf_text_record {
    double x, y, z;
    char *string;
#ifdef QUENDAL_IMPORTER_BUILD
    double rotation;
    double height;
#endif
};

// Frees every dxf_text_record of the list and empties it (not the list).
void dxf_free_text_records(col_list *records);
// Frees every chain of the list, then the list.  Null is allowed.
void dxf_free_chains(col_list *chains);
// A list of chains that dxf_free_chains frees when it goes out of scope.
struct dxf_chains_deleter {
    void operator()(col_list *chains) const { dxf_free_chains(chains); }
};
using dxf_chains_ptr = std::unique_ptr<col_list, dxf_chains_deleter>;

// The attribute read as a number ("%lf"); the default when it is absent,
// does not read as a number or reads as NaN or infinity.  A null node logs
// "Asserion node!=0 failed on getNumberAttr(0,%s) !\n" and gives 0.
double getNumberAttr(xmlNodePtr node, const char *name, double default_value);

// Whether the dispatcher reads the element as an INSERT: the only entity
// whose reading looks into the document (for the blocks it places).
bool dxf_is_insert(xmlNodePtr element);

// The dispatcher: reads the element by its name (case ignored; dxf:_3dface
// is the 3DFACE entity) into a new list of chains; null when it yields
// nothing or is not supported ("Warning: DXF entity not supported: %s !\n").
// TEXT and MTEXT are outlined only when texts is set.
#ifdef QUENDAL_IMPORTER_BUILD
col_list *dxf_read_entity(xmlXPathContextPtr context, xmlNodePtr element, bool texts, col_list *records = nullptr);
#else
col_list *dxf_read_entity(xmlXPathContextPtr context, xmlNodePtr element, bool texts);
#endif

// Single entities; null where the comment says.
point3d_array *dxf_read_point(xmlNodePtr element);     // 1 point
point3d_array *dxf_read_line(xmlNodePtr element);      // 2 points
point3d_array *dxf_read_polyline(xmlNodePtr element);  // null without vertices
point3d_array *dxf_read_arc(xmlNodePtr element);
point3d_array *dxf_read_circle(xmlNodePtr element);
point3d_array *dxf_read_ellipse(xmlNodePtr element);
point3d_array *dxf_read_spline(xmlNodePtr element);    // null for control-count <= 0 or out of range
point3d_array *dxf_read_xline(xmlNodePtr element);     // 2 points
point3d_array *dxf_read_face(xmlNodePtr element);      // 5 points

// A block reference: the block (found by its block-name, exactly one block
// of that name) read recursively and placed by position, scales, rotation
// and the column and row grid (a count out of range counts as 1).  Null,
// with the log line, without a block name ("Error: Insert without a block
// name !\n"), for a missing or repeated block ("ERROR: Cannot find block
// definition '%s'\n") and for a block that references itself ("ERROR:
// Recursive block reference '%s'\n").
#ifdef QUENDAL_IMPORTER_BUILD
col_list *dxf_read_insert(xmlXPathContextPtr context, xmlNodePtr element, bool texts, col_list *records = nullptr);
#else
col_list *dxf_read_insert(xmlXPathContextPtr context, xmlNodePtr element, bool texts);
#endif

// The outline chains (kind 10) of a TEXT or MTEXT; null for an empty string
// or when the font failed ("Error using DXF font.\n").
col_list *dxf_read_text(xmlNodePtr element);

// Appends a dxf_text_record to list for every TEXT or MTEXT element with a
// non-empty string that the XPath expression selects; returns list.
col_list *dxf_read_texts(col_list *list, xmlXPathContextPtr context, const char *expression);
// The same for the elements of a selection already made.
col_list *dxf_read_text_nodes(col_list *list, const std::vector<xmlNodePtr> &nodes);

// The arc generator: centre + cos t * start + sin t * ratio * start turned
// 90 degrees, t from start_angle to end_angle (radians, counter-clockwise).
point3d_array *dxf_arc_points(const point3d &centre, const point3d &start, double ratio, double start_angle,
                              double end_angle);

#ifdef QUENDAL_IMPORTER_BUILD
// Appends one dxf_text_record for a TEXT or MTEXT element; nothing for a
// null list, a missing or empty string.
void dxf_add_text_record(xmlNodePtr element, col_list *records);
// The height (largest y minus smallest y) over all chains; 0 for a null or
// empty list.
double lines_height(col_list *chains);
// The stroke font file the importer readers use: <root>/data/ssfont.vmd.
const char *dxf_stroke_font_path();
#endif

#endif
