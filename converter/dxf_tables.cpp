/*
 * Holds the names given to DXF group codes, as static row lists with an index built over each.
 * Every attr_table is constructed once from its list and keeps a pointer to it, so the rows must
 * live as long as the table. Lookups start from a type name: entity types are searched in one
 * list, symbol table entries in a chain of comparisons, both ignoring ASCII case, and each yields
 * a table or null. Dimension style codes are kept apart, because they map to variable names
 * instead of attribute names. Nothing here changes after start-up.
 */
#include "dxf_tables.h"

#include <cstddef>

namespace plexon {

// Builds a direct index from group code to row number, with -1 for a code that has no row. The
// list is read up to the row with a null name, so a list without that last row would be read past
// its end.
attr_table::attr_table(const attr_row *rows) : rows_(rows)
{
    for (short &i : index_)
        i = -1;
    // The name ends the list, not the code, because 0 is also a real code: the common rows hold
    // {0, "entity"} and end with {0, nullptr}.
    for (int i = 0; rows[i].name; ++i) {
        int code = rows[i].code;
        // Codes outside the index range are passed over, which keeps the array access in bounds.
        // The test for a negative entry lets the first row win when a code is listed twice.
        if (code >= min_code && code <= max_code && index_[code - min_code] < 0)
            index_[code - min_code] = static_cast<short>(i);
    }
}

namespace {

// Values for the third column of the rows. They stand beside names that say little alone: each
// "value" row below carries one, so that code 1 (text), 40 (double) and 71 (integer) can be told
// apart although all three are named "value".
constexpr const char *TEXT = "text";
constexpr const char *DOUBLE = "double";
constexpr const char *INTEGER = "integer";
constexpr const char *NAME = "name";
constexpr const char *POINTER = "pointer";

// The general names, not tied to one entity type. Points follow a pattern: x is 10 + n, y is 20 +
// n and z is 30 + n, so the third extra point has codes 13, 23 and 33. The pattern stops for z at
// 37, as 38 and 39 are elevation and thickness. Names are not unique here: 50 to 58 are all
// "angle", so a name cannot be turned back into its code.
const attr_row common_rows[] = {
    {-1, "entity-name", nullptr},
    {0, "entity", nullptr},
    {1, "value", TEXT},
    {2, "name", nullptr},
    {3, "value", TEXT},
    {4, "value", TEXT},
    {5, "entity-handle", nullptr},
    {6, "line-type", nullptr},
    {7, "text-style", nullptr},
    {8, "layer", nullptr},
    {10, "x", nullptr},
    {11, "x1", nullptr},
    {12, "x2", nullptr},
    {13, "x3", nullptr},
    {14, "x4", nullptr},
    {15, "x5", nullptr},
    {16, "x6", nullptr},
    {17, "x7", nullptr},
    {18, "x8", nullptr},
    {20, "y", nullptr},
    {21, "y1", nullptr},
    {22, "y2", nullptr},
    {23, "y3", nullptr},
    {24, "y4", nullptr},
    {25, "y5", nullptr},
    {26, "y6", nullptr},
    {27, "y7", nullptr},
    {28, "y8", nullptr},
    {30, "z", nullptr},
    {31, "z1", nullptr},
    {32, "z2", nullptr},
    {33, "z3", nullptr},
    {34, "z4", nullptr},
    {35, "z5", nullptr},
    {36, "z6", nullptr},
    {37, "z7", nullptr},
    {38, "elevation", nullptr},
    {39, "thickness", nullptr},
    {40, "value", DOUBLE},
    {41, "value", DOUBLE},
    {42, "value", DOUBLE},
    {43, "value", DOUBLE},
    {44, "value", DOUBLE},
    {45, "value", DOUBLE},
    {46, "value", DOUBLE},
    {47, "value", DOUBLE},
    {48, "linetype-scale", nullptr},
    {49, "repeated-value", DOUBLE},
    {50, "angle", nullptr},
    {51, "angle", nullptr},
    {52, "angle", nullptr},
    {53, "angle", nullptr},
    {54, "angle", nullptr},
    {55, "angle", nullptr},
    {56, "angle", nullptr},
    {57, "angle", nullptr},
    {58, "angle", nullptr},
    {60, "visibility", nullptr},
    {62, "color", nullptr},
    {66, "entities-follow", nullptr},
    {67, "space", nullptr},
    {68, "viewport_state", nullptr},
    {69, "viewport_nr", nullptr},
    {70, "flags", nullptr},
    {71, "value", INTEGER},
    {72, "value", INTEGER},
    {73, "value", INTEGER},
    {74, "value", INTEGER},
    {75, "value", INTEGER},
    {76, "value", INTEGER},
    {77, "value", INTEGER},
    {78, "value", INTEGER},
    {90, "value", INTEGER},
    {91, "value", INTEGER},
    {92, "value", INTEGER},
    {93, "value", INTEGER},
    {94, "value", INTEGER},
    {95, "value", INTEGER},
    {96, "value", INTEGER},
    {97, "value", INTEGER},
    {98, "value", INTEGER},
    {99, "value", INTEGER},
    {100, "subclasses", nullptr},
    {102, "app-defined", nullptr},
    {105, "hex-string", nullptr},
    {210, "normal-x", nullptr},
    {220, "normal-y", nullptr},
    {230, "normal-z", nullptr},
    {340, "hex-object-id", nullptr},
    {370, "lineweight", nullptr},
    {999, "comment", nullptr},
    {0, nullptr, nullptr},
};

// Code 2 is a value of type name here, where the common rows call it "name".
const attr_row header_rows[] = {
    {2, "value", NAME},
    {9, "variable", nullptr},
    {0, nullptr, nullptr},
};

// One code only: 70 is "max_elements" here, but "flags" in the common rows.
const attr_row table_header_rows[] = {
    {70, "max_elements", nullptr},
    {0, nullptr, nullptr},
};

// Codes 1 to 3 are three different strings here, while the common rows call 1 and 3 "value". The
// flags at 280 and 281 have no common row at all.
const attr_row class_rows[] = {
    {1, "record-name", nullptr},
    {2, "classname", nullptr},
    {3, "application", nullptr},
    {90, "proxy-capabilities", nullptr},
    {280, "is-proxy", nullptr},
    {281, "is-entity", nullptr},
    {0, nullptr, nullptr},
};

// 10, 20 and 30 are the base point here. Code 330 is named here because the common rows have no
// entry for it.
const attr_row block_rows[] = {
    {1, "path-name", nullptr},
    {2, "block-name", nullptr},
    {3, "block-name2", nullptr},
    {4, "description", nullptr},
    {10, "base-x", nullptr},
    {20, "base-y", nullptr},
    {30, "base-z", nullptr},
    {330, "owner", nullptr},
    {0, nullptr, nullptr},
};

// The rows are not in code order (50 stands before 49). That is harmless, since the index is
// filled by code and order matters only between rows with the same code.
const attr_row ltype_rows[] = {
    {3, "description", nullptr},
    {9, "string", nullptr},
    {40, "length", nullptr},
    {44, "x-offset", nullptr},
    {45, "y-offset", nullptr},
    {46, "scale", nullptr},
    {50, "rotation", nullptr},
    {49, "dash-dot", nullptr},
    {72, "alignment", nullptr},
    {73, "n_elements", nullptr},
    {74, "complex_element", nullptr},
    {75, "shape_number", nullptr},
    {340, "style", POINTER},
    {0, nullptr, nullptr},
};

// Short because it lists only three codes; others, such as 62 for the color, get no index entry in
// this table.
const attr_row layer_rows[] = {
    {290, "plotting-flag", nullptr},
    {370, "lightweight", nullptr},
    {390, "plot-style", POINTER},
    {0, nullptr, nullptr},
};

// 40 to 42 and 50 are sizes and an angle of the text style; the common rows know them only as
// "value" and "angle".
const attr_row style_rows[] = {
    {3, "font-file", nullptr},
    {4, "big-font", nullptr},
    {40, "text-height", nullptr},
    {41, "width-factor", nullptr},
    {42, "last-height", nullptr},
    {50, "oblique-angle", nullptr},
    {71, "direction", nullptr},
    {0, nullptr, nullptr},
};

// Has the most rows after the common list. The x and y parts of a point are 10 apart, as in 12 and
// 22 for the center, and the three-part points add a z at 36 and 37. Codes from 110 on continue
// the same spacing in hundreds: 110, 120 and 130 are the origin.
const attr_row vport_rows[] = {
    {10, "low-left-x", nullptr},
    {20, "low-left-y", nullptr},
    {11, "up-right-x", nullptr},
    {21, "up-right-y", nullptr},
    {12, "center-x", nullptr},
    {22, "center-y", nullptr},
    {13, "snap-base-x", nullptr},
    {23, "snap-base-y", nullptr},
    {14, "snap-spacing-x", nullptr},
    {24, "snap-spacing-y", nullptr},
    {15, "grid-spacing-x", nullptr},
    {25, "grid-spacing-y", nullptr},
    {16, "direction-x", nullptr},
    {26, "direction-y", nullptr},
    {36, "direction-z", nullptr},
    {17, "target-x", nullptr},
    {27, "target-y", nullptr},
    {37, "target-z", nullptr},
    {40, "height", nullptr},
    {41, "aspect-ratio", nullptr},
    {42, "lens-length", nullptr},
    {43, "front-clipping", nullptr},
    {44, "back-clipping", nullptr},
    {50, "snap-rotation", nullptr},
    {51, "view-twist", nullptr},
    {65, "ucs-active", nullptr},
    {71, "view-mode", nullptr},
    {72, "circle-zoom", nullptr},
    {73, "fast-zoom", nullptr},
    {74, "ucsicon", nullptr},
    {75, "snap-on", nullptr},
    {76, "grid-on", nullptr},
    {77, "snap-style", nullptr},
    {78, "snap-isopair", nullptr},
    {79, "orthographic-type", nullptr},
    {110, "ucs-origin-x", nullptr},
    {120, "ucs-origin-y", nullptr},
    {130, "ucs-origin-z", nullptr},
    {111, "ucs-xaxis-x", nullptr},
    {121, "ucs-xaxis-y", nullptr},
    {132, "ucs-yaxis-z", nullptr},
    {112, "ucs-yaxis-x", nullptr},
    {122, "ucs-yaxis-y", nullptr},
    {146, "ucs-elevation", nullptr},
    {281, "render-mode", nullptr},
    {345, "ucs-handle", nullptr},
    {346, "ortho-ucs-handle", nullptr},
    {0, nullptr, nullptr},
};

// Close to the VPORT rows but not interchangeable with them: 11 and 21 are the direction here and
// the upper right corner there, and 72 is "ucs-active" here and "circle-zoom" there. A change to
// one list must not be copied blindly to the other.
const attr_row view_rows[] = {
    {10, "center-x", nullptr},
    {20, "center-y", nullptr},
    {11, "direction-x", nullptr},
    {21, "direction-y", nullptr},
    {31, "direction-z", nullptr},
    {12, "target-x", nullptr},
    {22, "target-y", nullptr},
    {32, "target-z", nullptr},
    {40, "height", nullptr},
    {41, "width", nullptr},
    {42, "lens-length", nullptr},
    {43, "front-clipping", nullptr},
    {44, "back-clipping", nullptr},
    {50, "view-twist", nullptr},
    {71, "view-mode", nullptr},
    {72, "ucs-active", nullptr},
    {281, "render-mode", nullptr},
    {0, nullptr, nullptr},
};

// Four points share the tens pattern: 10, 11, 12 and 13 start the origin, the x axis, the y axis
// and the ortho origin, with y and z at +10 and +20. The snap spacing at 14 and 24 has no z.
const attr_row ucs_rows[] = {
    {10, "origin-x", nullptr},
    {20, "origin-y", nullptr},
    {30, "origin-z", nullptr},
    {11, "xaxis-x", nullptr},
    {21, "xaxis-y", nullptr},
    {31, "xaxis-z", nullptr},
    {12, "yaxis-x", nullptr},
    {22, "yaxis-y", nullptr},
    {32, "yaxis-z", nullptr},
    {13, "ortho-origin-x", nullptr},
    {23, "ortho-origin-y", nullptr},
    {33, "ortho-origin-z", nullptr},
    {14, "snap-spacing-x", nullptr},
    {24, "snap-spacing-y", nullptr},
    {71, "orthographic-type", nullptr},
    {346, "ortho-ucs-handle", nullptr},
    {0, nullptr, nullptr},
};

// Serves two purposes: its table is visible outside this file and is also the one listed for the
// entity type VERTEX, so a change here shows in both.
const attr_row vertex_rows[] = {
    {40, "start-width", nullptr},
    {41, "end-width", nullptr},
    {42, "bulge", nullptr},
    {50, "tangent", nullptr},
    {71, "mesh-index-1", nullptr},
    {72, "mesh-index-2", nullptr},
    {73, "mesh-index-3", nullptr},
    {74, "mesh-index-4", nullptr},
    {0, nullptr, nullptr},
};

// Codes 10, 20 and 30 give x, y and z. The fit rows below give the same three names to 11, 21 and
// 31, so both kinds of point come out with equal attribute names although their codes differ.
const attr_row control_rows[] = {
    {10, "x", nullptr},
    {20, "y", nullptr},
    {30, "z", nullptr},
    {41, "weight", nullptr},
    {0, nullptr, nullptr},
};

// The weight is at 41 as for control points; only the coordinate codes are shifted by one.
const attr_row fit_rows[] = {
    {11, "x", nullptr},
    {21, "y", nullptr},
    {31, "z", nullptr},
    {41, "weight", nullptr},
    {0, nullptr, nullptr},
};

// Entity tables.

const attr_row solid3d_rows[] = {  // 3DSOLID, REGION
    {1, "data", nullptr},
    {3, "data2", nullptr},
    {70, "modeler-format", nullptr},
    {0, nullptr, nullptr},
};

// The four object ids are 10 codes apart, 330 to 360, and are numbered in the name to keep them
// distinct. The data size is given twice, in bytes at 92 and in bits at 93.
const attr_row proxy_rows[] = {
    {70, "data-format", nullptr},
    {90, "proxy-class-id", nullptr},
    {91, "application-id", nullptr},
    {92, "data-sizebytes", nullptr},
    {93, "data-size-bits", nullptr},
    {94, "end-of-id", nullptr},
    {95, "drawing-format", nullptr},
    {310, "data", nullptr},
    {330, "object-id-1", nullptr},
    {340, "object-id-2", nullptr},
    {350, "object-id-3", nullptr},
    {360, "object-id-4", nullptr},
    {0, nullptr, nullptr},
};

// Differs from the circle rows only by the two angles at 50 and 51.
const attr_row arc_rows[] = {
    {10, "center-x", nullptr},
    {20, "center-y", nullptr},
    {30, "center-z", nullptr},
    {40, "radius", nullptr},
    {50, "start-angle", nullptr},
    {51, "end-angle", nullptr},
    {0, nullptr, nullptr},
};

// One list for three entity types, so a renamed row changes the attributes of all of them.
const attr_row text_rows[] = {  // ATTDEF, ATTRIB, TEXT
    {1, "string", nullptr},
    {40, "height", nullptr},
    {41, "scale-x", nullptr},
    {50, "rotation", nullptr},
    {51, "oblique", nullptr},
    {71, "direction", nullptr},
    {72, "horiz-justification", nullptr},
    {73, "vert-justification", nullptr},
    {0, nullptr, nullptr},
};

// Has the same codes as the 3DSOLID rows but other names for 1 and 3, which is why the two do not
// share a list.
const attr_row body_rows[] = {
    {1, "proprietary-data", nullptr},
    {3, "proprietary-data2", nullptr},
    {70, "modeler-format", nullptr},
    {0, nullptr, nullptr},
};

// The center takes the place of the plain x, y and z that the common rows give to 10, 20 and 30.
const attr_row circle_rows[] = {
    {10, "center-x", nullptr},
    {20, "center-y", nullptr},
    {30, "center-z", nullptr},
    {40, "radius", nullptr},
    {0, nullptr, nullptr},
};

// Four angles at 50 to 53 get names of their own here; by the common rows all four would be
// "angle". Codes 10, 20 and 30 are not listed.
const attr_row dimension_rows[] = {
    {1, "dimension-text", nullptr},
    {3, "dimension-style", nullptr},
    {11, "middle-x", nullptr},
    {21, "middle-y", nullptr},
    {31, "middle-z", nullptr},
    {40, "leader-length", nullptr},
    {41, "line-spacing-factor", nullptr},
    {42, "actual-measurement", nullptr},
    {50, "rotation", nullptr},
    {51, "horiz-direction", nullptr},
    {52, "extension-rotation", nullptr},
    {53, "text-rotation", nullptr},
    {70, "type", nullptr},
    {71, "attachment", nullptr},
    {72, "line-spacing-style", nullptr},
    {0, nullptr, nullptr},
};

// The angles are at 41 and 42, not at 50 and 51 as for an arc. 11, 21 and 31 are named as
// differences (dx, dy, dz), unlike the center, which is a position.
const attr_row ellipse_rows[] = {
    {10, "center-x", nullptr},
    {20, "center-y", nullptr},
    {30, "center-z", nullptr},
    {11, "major-axis-dx", nullptr},
    {21, "major-axis-dy", nullptr},
    {31, "major-axis-dz", nullptr},
    {40, "axis-ratio", nullptr},
    {41, "start-angle", nullptr},
    {42, "end-angle", nullptr},
    {0, nullptr, nullptr},
};

const attr_row image_rows[] = {
    {11, "u-x", nullptr},
    {21, "u-y", nullptr},
    {31, "u-z", nullptr},
    {12, "u-x", nullptr},
    {22, "u-y", nullptr},
    {32, "u-z", nullptr},
    {13, "size-x", nullptr},
    {23, "size-y", nullptr},
    {14, "clip-vertex-x", nullptr},
    {24, "clip-vertex-y", nullptr},
    {71, "clip-boundary", nullptr},
    {90, "class-version", nullptr},
    {91, "clip-vertex-count", nullptr},
    {280, "clipping", nullptr},
    {281, "brightness", nullptr},
    {282, "contrast", nullptr},
    {283, "fade", nullptr},
    {340, "imagedef-ptr", nullptr},
    {360, "imagedef-reactor-ptr", nullptr},
    {0, nullptr, nullptr},
};

// 70 and 71 are counts here, not flags: with 44 and 45 they describe the columns and rows of an
// array of inserts.
const attr_row insert_rows[] = {
    {2, "block-name", nullptr},
    {41, "scale-x", nullptr},
    {42, "scale-y", nullptr},
    {43, "scale-z", nullptr},
    {44, "column-spacing", nullptr},
    {45, "row-spacing", nullptr},
    {50, "rotation", nullptr},
    {66, "attributes-follow", nullptr},
    {70, "columns", nullptr},
    {71, "rows", nullptr},
    {0, nullptr, nullptr},
};

// The normal at 210 to 230 repeats the common names. The vectors after it count up in the last
// digit: 211 tangent, 212 block offset, 213 annotation offset, each with y and z at +10 and +20.
const attr_row leader_rows[] = {
    {3, "dimension-style", nullptr},
    {40, "height", nullptr},
    {41, "width", nullptr},
    {71, "arrow-head", nullptr},
    {72, "path-type", nullptr},
    {73, "creation-flag", nullptr},
    {74, "hook-direction", nullptr},
    {75, "hook-line", nullptr},
    {76, "vertex-count", nullptr},
    {77, "color", nullptr},
    {210, "normal-x", nullptr},
    {220, "normal-y", nullptr},
    {230, "normal-z", nullptr},
    {211, "tangent-x", nullptr},
    {221, "tangent-y", nullptr},
    {231, "tangent-z", nullptr},
    {212, "block-offset-x", nullptr},
    {222, "block-offset-y", nullptr},
    {232, "block-offset-z", nullptr},
    {213, "annotation-offset-x", nullptr},
    {223, "annotation-offset-y", nullptr},
    {233, "annotation-offset-z", nullptr},
    {340, "annotation-ref", nullptr},
    {0, nullptr, nullptr},
};

// Vertex coordinates are not listed, so 10 and 20 have no entry in this table. The widths can come
// per vertex (40 and 41) or as one constant width (43).
const attr_row lwpolyline_rows[] = {
    {40, "start-width", nullptr},
    {41, "end-width", nullptr},
    {42, "bulge", nullptr},
    {43, "const-width", nullptr},
    {90, "vertex-count", nullptr},
    {0, nullptr, nullptr},
};

// Three points per vertex: position at 11, direction at 12 and miter at 13, each with y and z at
// +10 and +20. Three counts follow at 72 to 74.
const attr_row mline_rows[] = {
    {2, "style", nullptr},
    {11, "vertex-x", nullptr},
    {21, "vertex-y", nullptr},
    {31, "vertex-z", nullptr},
    {12, "direction-x", nullptr},
    {22, "direction-y", nullptr},
    {32, "direction-z", nullptr},
    {13, "miter-x", nullptr},
    {23, "miter-y", nullptr},
    {33, "miter-z", nullptr},
    {40, "scale", nullptr},
    {41, "paramter", nullptr},
    {42, "fill-paramter", nullptr},
    {70, "justification", nullptr},
    {71, "flags", nullptr},
    {72, "vertex-count", nullptr},
    {73, "element-count", nullptr},
    {74, "param-count", nullptr},
    {0, nullptr, nullptr},
};

// The text may be split over codes 1 and 3, so the two get different names. The direction flag is
// at 72 here, where the TEXT rows have it at 71.
const attr_row mtext_rows[] = {
    {1, "string", nullptr},
    {3, "string2", nullptr},
    {11, "direction-x", nullptr},
    {21, "direction-y", nullptr},
    {31, "direction-z", nullptr},
    {40, "height", nullptr},
    {41, "ref-rect-width", nullptr},
    {42, "horiz-width", nullptr},
    {43, "vert-height", nullptr},
    {44, "line-spacing-factor", nullptr},
    {50, "rotation", nullptr},
    {71, "attatchment", nullptr},
    {72, "direction", nullptr},
    {73, "line-spacing-style", nullptr},
    {0, nullptr, nullptr},
};

// Code 1 marks the end of the data here, not a text value.
const attr_row oleframe_rows[] = {
    {1, "end-of-data", nullptr},
    {70, "ole-version", nullptr},
    {90, "data-length", nullptr},
    {310, "data", nullptr},
    {0, nullptr, nullptr},
};

// Adds 3, 71 and 72 to the OLEFRAME codes. Both 3 and 90 are named "data-length", so the name
// alone does not tell which code it came from.
const attr_row ole2frame_rows[] = {
    {1, "end-of-data", nullptr},
    {3, "data-length", nullptr},
    {70, "ole-version", nullptr},
    {71, "ole-type", nullptr},
    {72, "tile-mode", nullptr},
    {90, "data-length", nullptr},
    {310, "data", nullptr},
    {0, nullptr, nullptr},
};

const attr_row point_rows[] = {
    {50, "ucs-angle", nullptr},
    {0, nullptr, nullptr},
};

// The elevation is at 30 here, while the common rows use 38 for that name. 10 and 20 are called
// dummies to keep them from being taken for a position.
const attr_row polyline_rows[] = {
    {10, "dummy-x", nullptr},
    {20, "dummy-y", nullptr},
    {30, "elevation", nullptr},
    {40, "start-width", nullptr},
    {41, "end-width", nullptr},
    {71, "m-vertex-count", nullptr},
    {72, "n-vertex-count", nullptr},
    {73, "m_density", nullptr},
    {74, "n_density", nullptr},
    {75, "smooth_type", nullptr},
    {0, nullptr, nullptr},
};

const attr_row xline_rows[] = {  // RAY, XLINE
    {11, "direction-x", nullptr},
    {21, "direction-y", nullptr},
    {31, "direction-z", nullptr},
    {0, nullptr, nullptr},
};

const attr_row shape_rows[] = {
    {2, "name", nullptr},
    {40, "size", nullptr},
    {41, "scale-x", nullptr},
    {50, "rotation", nullptr},
    {51, "oblique", nullptr},
    {70, "modeler-format", nullptr},
    {0, nullptr, nullptr},
};

// Names the point groups by role: 10 control, 11 fit, 12 start tangent and 13 end tangent. The
// control and fit tables instead call their coordinates plainly x, y and z.
const attr_row spline_rows[] = {
    {10, "control-x", nullptr},
    {20, "control-y", nullptr},
    {30, "control-z", nullptr},
    {11, "fit-x", nullptr},
    {21, "fit-y", nullptr},
    {31, "fit-z", nullptr},
    {12, "start-tangent-x", nullptr},
    {22, "start-tangent-y", nullptr},
    {32, "start-tangent-z", nullptr},
    {13, "end-tangent-x", nullptr},
    {23, "end-tangent-y", nullptr},
    {33, "end-tangent-z", nullptr},
    {40, "knot-value", nullptr},
    {4, "weigth", nullptr},
    {42, "knot-tolerance", nullptr},
    {43, "control-tolerance", nullptr},
    {44, "fit-tolerance", nullptr},
    {71, "degree", nullptr},
    {72, "knot-count", nullptr},
    {73, "control-count", nullptr},
    {74, "fit-count", nullptr},
    {210, "normal-x", nullptr},
    {220, "normal-y", nullptr},
    {230, "normal-z", nullptr},
    {0, nullptr, nullptr},
};

const attr_row tolerance_rows[] = {
    {1, "string", nullptr},
    {3, "dimension-style", nullptr},
    {0, nullptr, nullptr},
};

// Has no type column, unlike attr_row, as each code leads to a variable name alone.
struct dimstyle_row {
    int code;
    const char *name;
};

// Searched from the top until the null name. Three names occur twice, $DIMBLK at 5 and 342,
// $DIMBLK1 at 6 and 343, $DIMBLK2 at 7 and 344, so different codes can give the same variable.
const dimstyle_row dimstyle_rows[] = {
    {3, "$DIMPOST"},     {4, "$DIMAPOST"},   {5, "$DIMBLK"},      {6, "$DIMBLK1"},
    {7, "$DIMBLK2"},     {40, "$DIMSCALE"},  {41, "$DIMASZ"},     {42, "$DIMEXO"},
    {43, "$DIMDLI"},     {44, "$DIMEXE"},    {45, "$DIMFND"},     {46, "$DIMDLE"},
    {47, "$DIMTP"},      {48, "$DIMTM"},     {71, "$DIMTOL"},     {72, "$DIMLIM"},
    {73, "$DIMTIH"},     {74, "$DIMTOH"},    {75, "$DIMSE1"},     {76, "$DIMSE2"},
    {77, "$DIMTAD"},     {78, "$DIMZIN"},    {79, "$DIMAZIN"},    {140, "$DIMTXT"},
    {141, "$DIMCEN"},    {142, "$DIMTSZ"},   {143, "$DIMALTF"},   {144, "$DIMLFAC"},
    {145, "$DIMTVP"},    {146, "$DIMTFAC"},  {147, "$DIMGAP"},    {148, "$DIMALTFND"},
    {170, "$DIMALT"},    {171, "$DIMALTD"},  {172, "$DIMTOFL"},   {173, "$DIMSAH"},
    {174, "$DIMTIX"},    {175, "$DIMSOXD"},  {176, "$DIMCLFD"},   {177, "$DIMCLFE"},
    {178, "$DIMCLRT"},   {179, "$DIMADEC"},  {270, "$DIMUNIT"},   {271, "$DIMDEC"},
    {272, "$DIMTDEC"},   {273, "$DIMALTU"},  {274, "$DIMALTTD"},  {275, "$DIMAUNIT"},
    {276, "$DIMFRAC"},   {277, "$DIMLUNIT"}, {278, "$DIMDSEP"},   {279, "$DIMTMOVE"},
    {280, "$DIMJUST"},   {281, "$DIMSD1"},   {282, "$DIMSD2"},    {283, "$DIMTOLJ"},
    {284, "$DIMTZIN"},   {285, "$DIMALTZ"},  {286, "$DIMALTTZ"},  {287, "$DIMRT"},
    {288, "$DIMUPT"},    {289, "$DIMATRT"},  {340, "$DIMTXSTY"},  {341, "$DIMLDFBLK"},
    {342, "$DIMBLK"},    {343, "$DIMBLK1"},  {344, "$DIMBLK2"},   {371, "$DIMLWD"},
    {372, "$DIMLWE"},    {0, nullptr},
};

// These tables are private to this file and are reached only through the pointers in entity_rows.
// The row lists consist of constants and are ready before any of these constructors run.
const attr_table solid3d_table(solid3d_rows);
const attr_table proxy_table(proxy_rows);
const attr_table arc_table(arc_rows);
const attr_table text_table(text_rows);
const attr_table body_table(body_rows);
const attr_table circle_table(circle_rows);
const attr_table dimension_table(dimension_rows);
const attr_table ellipse_table(ellipse_rows);
const attr_table image_table(image_rows);
const attr_table insert_table(insert_rows);
const attr_table leader_table(leader_rows);
const attr_table lwpolyline_table(lwpolyline_rows);
const attr_table mline_table(mline_rows);
const attr_table mtext_table(mtext_rows);
const attr_table oleframe_table(oleframe_rows);
const attr_table ole2frame_table(ole2frame_rows);
const attr_table point_table(point_rows);
const attr_table polyline_table(polyline_rows);
const attr_table xline_table(xline_rows);
const attr_table shape_table(shape_rows);
const attr_table spline_table(spline_rows);
const attr_table tolerance_table(tolerance_rows);

}  // namespace

// Outside the unnamed namespace, unlike the entity tables above, so that code in other files can
// name them directly. As their constructors run at start-up, another file's static initializer
// should not rely on them being built already.
const attr_table common_table(common_rows);
const attr_table header_table(header_rows);
const attr_table table_header_table(table_header_rows);
const attr_table class_table(class_rows);
const attr_table block_table(block_rows);
const attr_table ltype_table(ltype_rows);
const attr_table layer_table(layer_rows);
const attr_table style_table(style_rows);
const attr_table vport_table(vport_rows);
const attr_table view_table(view_rows);
const attr_table ucs_table(ucs_rows);
const attr_table vertex_table(vertex_rows);
const attr_table control_table(control_rows);
const attr_table fit_table(fit_rows);

namespace {

// A null table marks a type that is known but has no names of its own, such as LINE.
struct entity_row {
    const char *type;
    const attr_table *table;
};

// The 33 entity types with their tables.
const entity_row entity_rows[] = {
    {"3DFACE", nullptr},
    {"3DSOLID", &solid3d_table},
    {"ACAD_PROXY_ENTITY", &proxy_table},
    {"ARC", &arc_table},
    {"ATTDEF", &text_table},
    {"ATTRIB", &text_table},
    {"BODY", &body_table},
    {"CIRCLE", &circle_table},
    {"DIMENSION", &dimension_table},
    {"ELLIPSE", &ellipse_table},
    {"HATCH", nullptr},
    {"IMAGE", &image_table},
    {"INSERT", &insert_table},
    {"LEADER", &leader_table},
    {"LINE", nullptr},
    {"LWPOLYLINE", &lwpolyline_table},
    {"MLINE", &mline_table},
    {"MTEXT", &mtext_table},
    {"OLEFRAME", &oleframe_table},
    {"OLE2FRAME", &ole2frame_table},
    {"POINT", &point_table},
    {"POLYLINE", &polyline_table},
    {"RAY", &xline_table},
    {"REGION", &solid3d_table},
    {"SHAPE", &shape_table},
    {"SOLID", nullptr},
    {"SPLINE", &spline_table},
    {"TEXT", &text_table},
    {"TOLERANCE", &tolerance_table},
    {"TRACE", nullptr},
    {"VERTEX", &vertex_table},
    {"VIEWPORT", nullptr},
    {"XLINE", &xline_table},
};

// Makes an added or removed type a deliberate change: the build stops until the count is adjusted
// too.
static_assert(sizeof(entity_rows) / sizeof(entity_rows[0]) == 33, "33 entity types");

}  // namespace

// Compares without regard to ASCII case and independently of the locale; bytes from 0x80 up must
// match exactly. Neither pointer may be null.
bool same_keyword(const char *a, const char *b)
{
    for (;; ++a, ++b) {
        unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
        if (ca >= 'a' && ca <= 'z')
            ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z')
            cb = static_cast<unsigned char>(cb - 'a' + 'A');
        // Also ends the comparison when one string is shorter: "layer" against "LAYERS" meets 0
        // and 'S' at the sixth character, so neither string is read past its end.
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// A linear search, enough for a short list; null means the code has no dimension variable.
const char *dimstyle_variable_name(int code)
{
    for (const dimstyle_row *r = dimstyle_rows; r->name; ++r)
        if (r->code == code)
            return r->name;
    return nullptr;
}

// Null has two meanings: a known type without its own table, or an unknown type. Only the known
// flag separates them: "LINE" gives null and true, "FOO" null and false. A caller that does not
// need the difference may pass null for known.
const attr_table *entity_attribute_table(const char *type, bool *known)
{
    for (const entity_row &r : entity_rows) {
        if (same_keyword(r.type, type)) {
            if (known)
                *known = true;
            return r.table;
        }
    }
    if (known)
        *known = false;
    return nullptr;
}

// Null for every other entry type, DIMSTYLE included; unlike the entity lookup, there is no flag
// that tells whether the type was recognised.
const attr_table *entry_attribute_table(const char *type)
{
    if (same_keyword(type, "LTYPE"))
        return &ltype_table;
    if (same_keyword(type, "LAYER"))
        return &layer_table;
    if (same_keyword(type, "STYLE"))
        return &style_table;
    if (same_keyword(type, "VPORT"))
        return &vport_table;
    if (same_keyword(type, "VIEW"))
        return &view_table;
    if (same_keyword(type, "UCS"))
        return &ucs_table;
    return nullptr;
}

}  // namespace plexon
