// VPolyline: one line of a pattern part (an outline, a hole, a mark, a
// stitch or cut line, a drill point, a grading-code line), with its quality
// (layer), tool and flags, property indexes, CAM values and points, and its
// stored form "polyline".
//
// The importer programs compile the same source with QUENDAL_IMPORTER_BUILD:
// their lines have no visible flag, no end values, yaw or profile id and no
// attachments, but keep a cached area and centre.
#ifndef QUENDAL_MODEL_POLYLINE_H
#define QUENDAL_MODEL_POLYLINE_H

#include "geometry.h"
#include "storable.h"

#ifndef QUENDAL_IMPORTER_BUILD
class VCAMAttachmentGroup;
#endif

// Bits of VPolyline::flags.
enum {
    LINE_TOOL_MASK = 0xFF,          // tool number: 0 none, 1 to 5, up to 31 with extended tools
    LINE_CLOSED = 0x100,            // the last point joins the first
    LINE_CLOSED_COPY = 0x200,       // copy of LINE_CLOSED, set and cleared with it
    LINE_CLOSED_BITS = 0x300,
    LINE_OUTLINE = 0x400,           // outline of its size
    LINE_REPAIR_MARK = 0x2000,      // transient mark of the model repair before saving
    LINE_FROZEN_ENTRY = 0x4000,     // the start point may not move
    LINE_GRADING_CODE = 0x8000,     // receives the size-code marks
    LINE_ALIGN_MARK = 0x10000,      // pattern-alignment mark: a single point
    LINE_PROFILE_3D = 0x20000,      // made by the curved 3D profile command
    LINE_FORCED_CLOSED = 0x40000,   // closed contour opened by a cut lead; counts as closed
    LINE_BACK_SIDE = 0x80000        // cut from the back side
};

// Tools and qualities.
enum {
    LINE_MAX_TOOL = 5,              // tools 1 to 5
    LINE_MAX_EXTENDED_TOOL = 31,    // tools 6 to 31 with extended tools
    LINE_BEST_QUALITY = 0,          // qualities 0 (best) to 4 (worst)
    LINE_WORST_QUALITY = 4,
    LINE_NOT_CUTTABLE = 6           // holes, marks and other lines that are not a quality
};

// Point markers in z.
const double LEAD_POINT_Z = 0.1;
const double SIZE_MARK_Z = -1e-6;

// The drawing colours (red, green, blue in 0..1) of a layer and of a tool.
// The tables hold layers 0 to 6 and tools 0 to 5; any other layer is drawn
// white, and an extended tool takes the colour of tool 1 + (tool - 1) % 5.
const double *layer_colour(int layer);
const double *tool_colour(int tool);

class VPolyline : public storable {
public:
    int layer;
    int flags;
    int nprops;
    int *props;
    int npts;
    point3d *points;
#ifndef QUENDAL_IMPORTER_BUILD
    int visible;
    double elev;
    double end_elev;
    double thickness;
    double vert_angle;
    double end_vert_angle;
    double vert_angle_yaw;  // -1000: follow the tangent of the line
    int tool_comp;
    double max_speed;
    int profile_id;
    VCAMAttachmentGroup *atts;
#else
    double cached_area;     // positive for a closed line, 0 for an open one
    point3d cached_centre;  // centre of the plane bounding box
    int tool_comp;
    double elev;
    double thickness;
    double vert_angle;
    double max_speed;
#endif

    static storableClass record;
    // The storable factory: a new empty line.
    static storable *create();

    // A line of npts copied points (none for npts <= 0), with its
    // invariants established: closed when its ends are within the
    // preference close_dist (the importer build: below 0.5), no repeated end
    // point and counter-clockwise when closed.
    VPolyline(int layer, int npts, const point3d *points);
    VPolyline(int layer, const point3d_array &list);
    ~VPolyline() override;

    // Copies every field and the points; this line's attachments go, the
    // source's are not copied; the object id stays.
    VPolyline &operator=(const VPolyline &source);

    storableClass *classRecord() override { return &record; }
    storable_attr_list *save() override;
    void load(storable_attr_list *attributes) override;
#ifndef QUENDAL_IMPORTER_BUILD
    void restorePointers() override;
#endif

    int tool() const { return flags & LINE_TOOL_MASK; }
    bool isClosed() const { return (flags & LINE_CLOSED) != 0; }
    // Closed, or a closed contour opened by a cut lead.
    bool countsAsClosed() const { return (flags & (LINE_CLOSED | LINE_FORCED_CLOSED)) != 0; }

    // Reverses the point order (and the values that depend on it).
    void reverse();
    // Sets npts to n, keeping the first points; new points are (0, 0, 0).
    void resize(int n);
    // The direction of the segment ending at vertex i (for vertex 0 of a
    // closed line the closing segment), divided by its plane length when
    // that is above 1e-6; (0, 0, 0) for a bad index.
    point3d &direction(point3d &out, int i) const;

#ifndef QUENDAL_IMPORTER_BUILD
    // The three steps of every point edit: snapshotPoints, the change,
    // reanchorAttachments, so that the attachments keep their vertices.
    void snapshotPoints();
    void reanchorAttachments();
    // Moves other's slave attachments to this line.
    void takeAttachments(VPolyline *other);
    // Adds a master-less attachment over a..b unless one covers the range.
    void freezeRange(int a, int b);
#else
    // Point edits keep no attachments in the importer programs.
    void snapshotPoints() {}
    void reanchorAttachments() {}
    // The cached area, refilled when asked or not yet known; a clockwise
    // closed line is reversed on the way.
    double area(bool recompute);
    // The cached centre of the plane bounding box.
    point3d &center(point3d &out);

    // The importer framework's line helpers (importers/framework,
    // polyline_helpers.cpp); documented in polyline_helpers.h there.
    void extendEnds(double distance);
    void boundingBox(point3d &min, point3d &max) const;
    bool containsPoint(const point3d &p) const;
    bool containsLine(const VPolyline *other) const;
    bool isOutsideOf(const VPolyline *other) const;
    bool crossesSegment(const point3d &a, const point3d &b, point3d &out) const;
    bool passesThrough(const point3d &p) const;
    bool liesOn(const VPolyline *other) const;
    bool hasProperty(int id) const;
    void addProperty(int id);
    void appendPoints(const VPolyline *other);
    void prependPoints(const VPolyline *other);
    void startAtRightmost();
    void cutAwayInside(const VPolyline *closed_line);
    void spliceNear(const VPolyline *other);
    void dump() const;
#endif

    // Makes vertex n (0 < n < npts) the first one, the points before it
    // following the last; nothing for any other n.
    void rotateStart(int n);

    // ---- picking and point editing (polyline_pick.cpp)

    // Whether the line meets a rectangle given as its 5-point closed corner
    // list (rect[0] the minimum corner, rect[2] the maximum).
    bool touchesRect(const point3d *rect) const;
    // The plane distance from p to the line; out gets the nearest point and
    // *segment the end vertex of the nearest segment (0 for the start point
    // or the closing segment, -1 for an empty line).
    double nearestPoint(const point3d &p, point3d &out, int *segment = nullptr) const;
    // The vertex nearest to p (the first within 1e-6, else the first
    // nearest); -1 for a line without points.
    int nearestVertex(const point3d &p) const;
    // Inserts p before vertex i (0 <= i <= npts).
    void insertPoint(int i, const point3d &p);
    // Removes vertex i (0 <= i < npts) of a line of two points or more.  A
    // closed line left with fewer than three distinct vertexes is opened:
    // no closed line of two points.  False when nothing was removed.
    bool removePoint(int i);
    // Inserts the point halfway by length between vertices a and b.
    void insertMiddlePoint(int a, int b);
    // The point halfway by length between vertices a and b.
    point3d &middlePoint(point3d &out, int a, int b) const;
    // Shortens an open line by length at its start (end 0) or end (npts - 1).
    void cutLength(int end, double length);
    // Moves an end point of an open line outward along its end segment.
    void extendEnd(int end, double length);
    // Makes vertex n (-1: npts / 2) the start of a closed line; answers the
    // shift to add (modulo npts) to an old vertex index.
    int recirculate(int n);
    // Starts a closed line at its vertex of lowest y (mode 1), highest y (2),
    // lowest x (3) or highest x (4).
    void startAtExtreme(int mode);

    // Cut leads, tool offset, splicing, walking, crossings, smoothing,
    // notches, corners, size-code marks, trimming, closing and pair nesting.
#include "polyline_edit_methods.h"

    // Text along a curve, helical paths, hatching, fill patterns, cutting
    // dashes and the five-axis tool path.
#include "polyline_path_methods.h"

    // Drawing with OpenGL and GDK.
#include "polyline_draw_methods.h"

private:
    VPolyline();  // the factory's empty line
    void init(int layer_value);
};

#endif
