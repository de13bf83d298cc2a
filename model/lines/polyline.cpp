/*
 * Builds, edits, saves and reloads one polyline, and picks the drawing colours of layers and
 * tools. The constructors copy the caller's points, set the closed flags and turn clockwise closed
 * contours round. In the main build, an edit that must keep attachments on their vertices runs
 * between snapshotPoints and reanchorAttachments; these share one file-wide buffer, so such edits
 * cannot be nested. Loading checks stored counts before allocating and leaves a group id in atts
 * until restorePointers turns it into a pointer. The importer build has a cached area and centre
 * instead of attachments.
 */
#include "polyline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "shell.h"
#ifndef QUENDAL_IMPORTER_BUILD
#include "attachment.h"
#include "prefs.h"
#endif

storableClass VPolyline::record("polyline", VPolyline::create);

// ---------------------------------------------------------------- colours

namespace {

const double layer_colours[7][3] = {
    {1, 0, 0}, {1, 0.5, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {0, 0, 1},
};
const double tool_colours[6][3] = {
    {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1},
};

}  // namespace

const double *layer_colour(int layer)
{
    if (layer < 0 || layer > 6)
        return layer_colours[5];
    return layer_colours[layer];
}

const double *tool_colour(int tool)
{
    // Catches negative numbers here, because they would pass the next test and index before the
    // start of the table.
    if (tool < 0)
        return tool_colours[0];
    if (tool <= LINE_MAX_TOOL)
        return tool_colours[tool];
    // Extended tools repeat colours 1 to 5 and skip entry 0: tool 6 gives 1 + 5 % 5 = 1, tool 10
    // gives 1 + 9 % 5 = 5, and tool 11 is back at 1.
    return tool_colours[1 + (tool - 1) % LINE_MAX_TOOL];
}

// ---------------------------------------------------------------- the edit snapshot

#ifndef QUENDAL_IMPORTER_BUILD
namespace {

// The points of the line being edited, between snapshotPoints and
// reanchorAttachments; its capacity grows to the longest line seen.
struct edit_snapshot_buffer {
    point3d *points = nullptr;
    int count = 0;
    int capacity = 0;
} edit_snapshot;

// Overwrites whatever snapshot was there, whichever line it came from. The buffer is reallocated
// only when n exceeds its capacity, so repeated edits of similar lines reuse it; count, not
// capacity, tells how many points are valid.
void take_snapshot(const VPolyline *line)
{
    int n = line->npts > 0 && line->points ? line->npts : 0;
    if (n > edit_snapshot.capacity) {
        delete[] edit_snapshot.points;
        edit_snapshot.points = new point3d[n];
        edit_snapshot.capacity = n;
    }
    if (n > 0)
        std::copy(line->points, line->points + n, edit_snapshot.points);
    edit_snapshot.count = n;
}

}  // namespace
#endif

// ---------------------------------------------------------------- construction

storable *VPolyline::create()
{
    return new VPolyline;
}

// Frees nothing: the old pointers are simply overwritten, so it is for constructors, not for
// emptying a line in use.
void VPolyline::init(int layer_value)
{
    layer = layer_value;
    flags = 0;
    nprops = 0;
    props = nullptr;
    npts = 0;
    points = nullptr;
#ifndef QUENDAL_IMPORTER_BUILD
    visible = 1;
    elev = end_elev = thickness = vert_angle = end_vert_angle = 0;
    // Lies outside the -360..360 range that save writes, so this default is left out of the stored
    // form and load puts it back.
    vert_angle_yaw = -1000;
    tool_comp = 0;
    max_speed = 0;
    profile_id = 0;
    atts = nullptr;
#else
    cached_area = 0;
    cached_centre = point3d();
    tool_comp = 0;
    elev = thickness = vert_angle = max_speed = 0;
#endif
}

namespace {

// A new array holding the n elements of source; null when there are none.
template <class T> T *copy_of(const T *source, int n)
{
    if (n <= 0 || !source)
        return nullptr;
    T *copy = new T[n];
    std::copy(source, source + n, copy);
    return copy;
}

}  // namespace

VPolyline::VPolyline()
{
    init(0);
}

VPolyline::VPolyline(int layer_value, const point3d_array &list) : VPolyline(layer_value, list.count, list.points) {}

#ifndef QUENDAL_IMPORTER_BUILD

VPolyline::VPolyline(int layer_value, int n, const point3d *source)
{
    init(layer_value);
    points = copy_of(source, n);
    npts = points ? n : 0;
    double close_dist = prefs ? prefs->close_dist : 2.0;
    // Closure is decided before the repeated end point is dropped. A square given as five points
    // has end distance 0 and is marked closed, then npts falls from 5 to 4; in the other order the
    // distance would be a whole side and the square could stay open.
    if (npts >= 2 && distance2(points[npts - 1], points[0]) <= close_dist)
        flags |= LINE_CLOSED_BITS;
    if (npts > 1 && points_equal(points[npts - 1], points[0]))
        --npts;
    // The orientation test needs the final npts. There are no attachments yet, so reverse just
    // reorders the points here.
    if (isClosed() && signed_area(npts, points) < 0)
        reverse();
}

#else

VPolyline::VPolyline(int layer_value, int n, const point3d *source)
{
    init(layer_value);
    points = copy_of(source, n);
    npts = points ? n : 0;
    if (npts >= 2 && distance2(points[npts - 1], points[0]) < 0.5)
        flags |= LINE_CLOSED_BITS;
    flags &= ~(LINE_TOOL_MASK | LINE_OUTLINE);
    // Forces the first computation, which also reverses a clockwise closed line.
    area(true);
    // A centre of (0, 0) means not yet known, so center computes it from the points; the cache
    // itself serves as the output argument.
    cached_centre = point3d();
    center(cached_centre);
}

#endif

VPolyline::~VPolyline()
{
    delete[] points;
    delete[] props;
#ifndef QUENDAL_IMPORTER_BUILD
    VCAMAttachmentGroup *group = atts;
    // Detached before the delete, so that anything the group's destructor runs finds this line
    // without a group instead of one being destroyed.
    atts = nullptr;
    delete group;
#endif
}

VPolyline &VPolyline::operator=(const VPolyline &source)
{
    // The arrays would survive self-assignment, since they are copied before the old ones are
    // freed, but the line would lose its attachments below.
    if (this == &source)
        return *this;
    layer = source.layer;
    flags = source.flags;
    int *new_props = copy_of(source.props, source.nprops);
    delete[] props;
    props = new_props;
    nprops = new_props ? source.nprops : 0;
#ifndef QUENDAL_IMPORTER_BUILD
    visible = source.visible;
    elev = source.elev;
    end_elev = source.end_elev;
    thickness = source.thickness;
    vert_angle = source.vert_angle;
    end_vert_angle = source.end_vert_angle;
    vert_angle_yaw = source.vert_angle_yaw;
    tool_comp = source.tool_comp;
    max_speed = source.max_speed;
    profile_id = source.profile_id;
#else
    cached_area = source.cached_area;
    cached_centre = source.cached_centre;
    tool_comp = source.tool_comp;
    elev = source.elev;
    thickness = source.thickness;
    vert_angle = source.vert_angle;
    max_speed = source.max_speed;
#endif
    point3d *new_points = copy_of(source.points, source.npts);
    delete[] points;
    points = new_points;
    npts = new_points ? source.npts : 0;
#ifndef QUENDAL_IMPORTER_BUILD
    VCAMAttachmentGroup *group = atts;
    atts = nullptr;
    delete group;
#endif
    return *this;
}

// ---------------------------------------------------------------- simple edits

void VPolyline::reverse()
{
    snapshotPoints();
    if (points && npts > 1)
        std::reverse(points, points + npts);
#ifndef QUENDAL_IMPORTER_BUILD
    // The ends trade places, and so do their elevations: 2 at the start and 5 at the end become 5
    // and 2.
    std::swap(elev, end_elev);
    vert_angle = -vert_angle;
    end_vert_angle = -end_vert_angle;
#endif
    tool_comp = -tool_comp;
    reanchorAttachments();
}

// Going from 3 to 5 keeps three points and adds two; going from 5 to 2 keeps the first two; n <= 0
// frees the array. No snapshot is taken here, so a caller changing a line with attachments must
// bracket the call itself. Pointers into the old array become invalid.
void VPolyline::resize(int n)
{
    point3d *grown = nullptr;
    if (n > 0) {
        grown = new point3d[n];
        int keep = std::min(n, points ? npts : 0);
        if (keep > 0)
            std::copy(points, points + keep, grown);
    } else {
        n = 0;
    }
    delete[] points;
    points = grown;
    npts = n;
}

point3d &VPolyline::direction(point3d &out, int i) const
{
    out = point3d(0, 0, 0);
    if (!points || npts <= 1 || i < 0 || i >= npts)
        return out;
    point3d v;
    if (i > 0)
        v = points[i] - points[i - 1];
    else if (isClosed())
        v = points[0] - points[npts - 1];
    else
        v = points[1] - points[0];
    out = plane_normalized(v);
    return out;
}

#ifndef QUENDAL_IMPORTER_BUILD

// ---------------------------------------------------------------- attachments

void VPolyline::snapshotPoints()
{
    if (atts && atts->sl_atts.count > 0)
        take_snapshot(this);
    else
        edit_snapshot.count = 0;
}

// Runs after the points have changed: each attachment receives the old points while the line
// already holds the new ones. Clearing the count at the end makes a second call without a fresh
// snapshot do nothing.
void VPolyline::reanchorAttachments()
{
    if (edit_snapshot.count > 0 && atts) {
        col_node *node = atts->sl_atts.first;
        for (int k = 0; k < atts->sl_atts.count; ++k, node = node->next)
            static_cast<VCAMAttachment *>(node->data)->reanchor(edit_snapshot.count, edit_snapshot.points);
    }
    edit_snapshot.count = 0;
}

void VPolyline::takeAttachments(VPolyline *other)
{
    if (!other || other == this || !other->atts || other->atts->sl_atts.count == 0)
        return;
    // The snapshot holds the other line's points, the ones its attachments refer to. It replaces
    // any pending snapshot, so this call cannot sit inside another edit.
    other->snapshotPoints();
    if (!atts)
        atts = new VCAMAttachmentGroup;
    VCAMAttachmentGroup *from = other->atts;
    while (from->sl_atts.count > 0) {
        VCAMAttachment *a = static_cast<VCAMAttachment *>(from->sl_atts.first->data);
        // Switched first, because reanchor is handed the old points but not the line they now
        // belong to.
        a->slave = this;
        a->reanchor(edit_snapshot.count, edit_snapshot.points);
        if (!atts->sl_atts.findNode(a))
            atts->sl_atts.append(a);
        // Shortens the source list on each pass, which is what ends the loop; the next attachment
        // is then the first one.
        from->sl_atts.remove(a);
    }
    edit_snapshot.count = 0;
    // A group left with nothing in it goes, as everywhere else.
    if (from->empty()) {
        other->atts = nullptr;
        delete from;
    }
}

// The ends may come in either order. With an attachment on 3..6, a request for 8, 5 becomes 5..8,
// and since 3 <= 8 and 5 <= 6 nothing is added; 7..9 fails 7 <= 6 and gets its own attachment. Any
// overlap is enough, even a partial one.
void VPolyline::freezeRange(int a, int b)
{
    int lo = std::min(a, b), hi = std::max(a, b);
    if (atts) {
        col_node *node = atts->sl_atts.first;
        for (int k = 0; k < atts->sl_atts.count; ++k, node = node->next) {
            VCAMAttachment *x = static_cast<VCAMAttachment *>(node->data);
            // Some vertex of lo..hi inside first..last: the ranges overlap.
            if (x->first <= hi && lo <= x->last && x->first <= x->last)
                return;
        }
    } else {
        atts = new VCAMAttachmentGroup;
    }
    atts->sl_atts.append(new VCAMAttachment(nullptr, this, lo, hi));
}

#else

// ---------------------------------------------------------------- importer caches

double VPolyline::area(bool recompute)
{
    if (!(flags & LINE_CLOSED)) {
        cached_area = 0;
        return 0;
    }
    if (recompute)
        cached_area = 0;
    if (cached_area > 0)
        return cached_area;
    double a = signed_area(npts, points);
    if (a < 0) {
        reverse();
        a = -a;
    }
    cached_area = a;
    return a;
}

// Stays at the old value after point edits until x and y of cached_centre are set to 0. A box
// truly centred on the origin is recomputed each time, with the same result. The z comes from the
// first point, not from the box.
point3d &VPolyline::center(point3d &out)
{
    if (cached_centre.x == 0 && cached_centre.y == 0) {
        point3d lo, hi;
        bounding_box(npts, points, lo, hi);
        cached_centre = point3d((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, npts > 0 && points ? points[0].z : 0);
    }
    out = cached_centre;
    return out;
}

#endif

// ---------------------------------------------------------------- stored form

namespace {

// area / (|flags + npts| + 1), the int sum taken through single precision.
double chaos_factor(double area, int flags, int npts)
{
    float sum = static_cast<float>(static_cast<long long>(flags) + npts);
    return area / (std::fabs(static_cast<double>(sum)) + 1);
}

// A count read from a stored line, checked against the attributes that
// could carry it: a real count of points or properties never exceeds the
// number of attributes of the object.  A count out of range is replaced by
// the number of indexed entries present under key (one past the highest
// usable index), after a warning in the log.
int checked_count(storable_attr_list *list, const char *count_key, const char *entry_key, int value, long id)
{
    if (value <= 0)
        return 0;
    if (value <= list->count)
        return value;
    int present = 0;
    col_node *node = list->first;
    for (int i = 0; i < list->count; ++i, node = node->next) {
        storable_attr *a = static_cast<storable_attr *>(node->data);
        // Indexes at or above the attribute count are ignored, so one corrupt index cannot cause a
        // huge allocation. A stored count of 500 in an object of 12 attributes holding ctl 0 to 3
        // yields 4. Gaps below the highest index still count, and the caller logs them.
        if (a->index >= 0 && a->index < list->count && a->index >= present && !strcmp(a->name, entry_key))
            present = a->index + 1;
    }
    log_printf("Warning: bad \"%s\" %d on polyline n. %ld, %d read !\n", count_key, value, id, present);
    return present;
}

// The points and property indexes of a stored line, both builds: counts are
// checked against what the object holds, a missing entry is logged.
void load_points_and_props(VPolyline *line, storable_attr_list *list, long id)
{
    delete[] line->points;
    line->points = nullptr;
    line->npts = checked_count(list, "npts", "ctl", line->npts, id);
    if (line->npts > 0) {
        line->points = new point3d[line->npts];
        for (int i = 0; i < line->npts; ++i) {
            point3d p;
            if (list->getPoint3d("ctl", p, i))
                line->points[i] = p;
            else
                log_printf("error reading point %d on polyline n. %ld\n", i, id);
        }
    }

    delete[] line->props;
    line->props = nullptr;
    line->nprops = 0;
    int value = 0;
    if (list->getInt("nprops", value) && value > 0) {
        line->nprops = checked_count(list, "nprops", "prop", value, id);
        if (line->nprops > 0) {
            line->props = new int[line->nprops]();
            for (int i = 0; i < line->nprops; ++i)
                if (!list->getInt("prop", line->props[i], i))
                    log_printf("Error reading prop %d on polyline n. %ld\n", i, id);
        }
    }
}

}  // namespace

#ifndef QUENDAL_IMPORTER_BUILD

// Saving can change the line: a clockwise contour is reversed first, before elevations, angles,
// tool_comp and points are written, so that they all describe the same direction. Values left out
// are those load can rebuild, such as an end_elev equal to elev.
storable_attr_list *VPolyline::save()
{
    double area = 0;
    if (countsAsClosed()) {
        area = signed_area(npts, points);
        if (area < 0) {
            reverse();
            area = -area;
        }
    }
    storable_attr_list *list = new storable_attr_list;
    list->addInt("npts", npts);
    list->addInt("layer", layer);
    list->addInt("flags", flags);
    list->addDouble("area", area);
    list->addDouble("chaos_fact", chaos_factor(area, flags, npts));
    if (elev != 0)
        list->addDouble("elev", elev);
    if (end_elev != elev)
        list->addDouble("end_elev", end_elev);
    if (thickness != 0)
        list->addDouble("thickness", thickness);
    if (vert_angle != 0 || end_vert_angle != 0) {
        list->addDouble("vert_angle", vert_angle);
        if (end_vert_angle != vert_angle)
            list->addDouble("end_vert_angle", end_vert_angle);
        if (vert_angle_yaw >= -360 && vert_angle_yaw <= 360)
            list->addDouble("vert_angle_yaw", vert_angle_yaw);
    }
    if (tool_comp != 0)
        list->addInt("tool_comp", tool_comp);
    if (max_speed != 0)
        list->addDouble("max_speed", max_speed);
    if (profile_id != 0)
        list->addInt("profile_id", profile_id);
    for (int i = 0; i < npts && points; ++i)
        list->addPoint3d("ctl", points[i], i);
    list->addInt("nprops", props ? nprops : 0);
    for (int i = 0; i < nprops && props; ++i)
        list->addInt("prop", props[i], i);
    if (atts)
        list->addPointer("atts", atts);
    return list;
}

void VPolyline::load(storable_attr_list *list)
{
    long id = documentId();
    int value = 0;
    if (list->getInt("npts", value))
        npts = value;
    // Keeps the low 16 bits: 65538 is read as 2, and a negative layer becomes a large positive
    // one.
    if (list->getInt("layer", value))
        layer = value & 0xFFFF;
    if (list->getInt("flags", value)) {
        flags = value;
        if (flags & LINE_CLOSED)
            flags |= LINE_CLOSED_COPY;
    }
    list->getDouble("elev", elev);
    // Falls back on elev, which therefore has to be read first; the same holds for vert_angle and
    // end_vert_angle.
    if (!list->getDouble("end_elev", end_elev))
        end_elev = elev;
    list->getDouble("thickness", thickness);
    list->getDouble("vert_angle", vert_angle);
    if (!list->getDouble("end_vert_angle", end_vert_angle))
        end_vert_angle = vert_angle;
    if (!list->getDouble("vert_angle_yaw", vert_angle_yaw))
        vert_angle_yaw = -1000;
    list->getInt("tool_comp", tool_comp);
    list->getDouble("max_speed", max_speed);
    list->getInt("profile_id", profile_id);

    load_points_and_props(this, list, id);

    atts = nullptr;
    intptr_t group_id = 0;
    // Holds a stored id, not an address, until restorePointers has run; before that atts must not
    // be followed or deleted.
    if (list->getPointerId("atts", group_id) && group_id != 0)
        atts = reinterpret_cast<VCAMAttachmentGroup *>(group_id);
}

void VPolyline::restorePointers()
{
    if (!atts)
        return;
    if (!storable::resolvePointer(&atts)) {
        log_printf("Cannot restore attachments in polyline %ld !\n", static_cast<long>(documentId()));
        // Drops the unresolved id, which the destructor would otherwise delete as if it were a
        // group.
        atts = nullptr;
    }
}

#else

// Writes the cached area as it stands, without measuring or reversing, so call area(true) after
// changing points and before saving.
storable_attr_list *VPolyline::save()
{
    storable_attr_list *list = new storable_attr_list;
    list->addInt("npts", npts);
    list->addInt("layer", layer);
    list->addInt("flags", flags);
    list->addDouble("area", cached_area);
    list->addDouble("chaos_fact", chaos_factor(cached_area, flags, npts));
    for (int i = 0; i < npts && points; ++i)
        list->addPoint3d("ctl", points[i], i);
    list->addInt("nprops", props ? nprops : 0);
    for (int i = 0; i < nprops && props; ++i)
        list->addInt("prop", props[i], i);
    if (elev != 0)
        list->addDouble("elev", elev);
    if (thickness != 0)
        list->addDouble("thickness", thickness);
    if (vert_angle != 0)
        list->addDouble("vert_angle", vert_angle);
    list->addInt("tool_comp", tool_comp);
    if (max_speed != 0)
        list->addDouble("max_speed", max_speed);
    return list;
}

void VPolyline::load(storable_attr_list *list)
{
    long own_id = id;
    int value = 0;
    if (list->getInt("npts", value))
        npts = value;
    list->getInt("layer", layer);
    list->getInt("flags", flags);
    // The stored area becomes the cache, and area(false) returns it for a closed line when it is
    // positive, without looking at the loaded points.
    list->getDouble("area", cached_area);

    load_points_and_props(this, list, own_id);
}

#endif
