/*
 * Builds the other sizes of a part from its base size, or carries aux lines into sizes that are
 * already drawn. gradePart drops the old sizes through clearGrading, then for each other table row
 * copies the base, scales the copy with the axis matrix, lets applyAttachments correct the
 * attached lines and writes the size code. localGradeRange applies the same kind of matrix to a
 * stretch of one line, while adaptiveGradeAux gets its factors by comparing outlines. Table
 * factors are computed only after the table check, because size_factors indexes and divides
 * unchecked. Base lines and their copies are matched by list position, so both lists must keep the
 * same order.
 */
#include "grading.h"

#ifndef QUENDAL_IMPORTER_BUILD

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "attachment.h"
#include "cam_model.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "size_table.h"

namespace {

VPolyline *line_at(col_node *node)
{
    return static_cast<VPolyline *>(node->data);
}

// The origin stands for "not set", which is also what the VCAMPart constructor stores; a point
// placed exactly at the origin therefore counts as missing.
bool location_set(const point3d &p)
{
    return std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z) >= 1e-6;
}

// The two axis points must lie at least 1 apart, so that the direction taken from them is
// meaningful. A newly constructed part has both at the origin and is refused.
bool axis_usable(const VCAMPart *part)
{
    return distance2(part->grading_dir[0], part->grading_dir[1]) >= 1;
}

// Each size holds its own copy of a line, so callers search again in every size instead of reusing
// a pointer from the base. Null when no line carries the flag.
VPolyline *first_flagged(VScaledPart *size, int flag)
{
    col_node *node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        if (line_at(node)->flags & flag)
            return line_at(node);
    return nullptr;
}

// The table's scale factors of size index j against its base.
void size_factors(const VCAMGrading *table, int j, double &sx, double &sy)
{
    // Lengths are read at the group's index, not at j, so sizes naming the same group get
    // identical factors. With a last length of 270 for the group and 260 for the base, sx is about
    // 1.038. The caller must have checked the table: neither the index nor the divisor is tested
    // here.
    int g = table->groups[j];
    int b = table->base_index;
    sx = table->last_lengths[g] / table->last_lengths[b];
    sy = table->toe_line_lengths[g] / table->toe_line_lengths[b];
}

// True means refusal, the reverse of grading_table_usable, and the reason goes to the log. A null
// table is accepted here and logged with an empty name.
bool table_refused(const VCAMGrading *table)
{
    const char *why = nullptr;
    if (grading_table_usable(table, &why))
        return false;
    log_printf("Error: grading table '%s' cannot be used: %s !\n", table && table->name ? table->name : "",
               why ? why : "");
    return true;
}

// Softens the ends of a graded range and smooths around them, as grading
// with attachments does.
void smooth_range_ends(VPolyline *copy, int first, int last)
{
    // Each end is smoothed over two vertices to either side, clamped to the line. With 20 points
    // and a range of 5 to 9, vertices 7 to 11 are smoothed first, then 3 to 7. Ends within one
    // vertex of the line's start or at its last vertex are left alone, which also keeps the lower
    // bound from going negative; ranges spanning fewer than four vertices are skipped.
    int n = copy->npts;
    if (last > first + 2) {
        if (1 < last && last < n - 1)
            copy->smoothRange(last - 2, std::min(last + 2, n - 1), 1);
        if (1 < first && first < n - 1)
            copy->smoothRange(first - 2, std::min(first + 2, n - 1), 1);
    }
}

}  // namespace

// ---------------------------------------------------------------- the axis matrix

matrix4 &grading_axis_matrix(matrix4 &out, const point3d &origin, const point3d &direction, double sx, double sy)
{
    // A zero plane direction falls back to angle 0, so sx then acts along x and sy along y.
    double angle = direction.x == 0 && direction.y == 0 ? 0 : std::atan2(direction.y, direction.x);
    double c = std::cos(angle), s = std::sin(angle);
    // Translation to the origin, turn onto +x, scale, turn back, translate
    // back: in closed form, the plane part is R(-a) S R(a) with row vectors.
    double a00 = c * c * sx + s * s * sy;
    // The off-diagonal term vanishes for equal factors or an axis along x or y. For a 45 degree
    // axis with sx 1.1 and sy 1, a00 and a11 are 1.05 and a01 is 0.05: (1, 1) on the axis goes to
    // (1.1, 1.1), while (1, -1) across it stays put.
    double a01 = c * s * (sx - sy);
    double a11 = s * s * sx + c * c * sy;
    out = matrix4::identity();
    out[0] = a00;
    out[1] = a01;
    out[4] = a01;
    out[5] = a11;
    // The translation is what the plane part moves the origin by, taken back, so the given origin
    // maps onto itself.
    out[12] = origin.x - (origin.x * a00 + origin.y * a01);
    out[13] = origin.y - (origin.x * a01 + origin.y * a11);
    out[14] = 0;
    return out;
}

matrix4 grading_axis_matrix(const point3d &origin, const point3d &direction, double sx, double sy)
{
    matrix4 m;
    return grading_axis_matrix(m, origin, direction, sx, sy);
}

// ---------------------------------------------------------------- table check

bool grading_table_usable(const VCAMGrading *table, const char **why)
{
    // The order of the tests matters: the count and the arrays are checked before the loop indexes
    // them. Comparisons written as !(x > 0) also reject NaN, which x <= 0 would let through. On
    // success the reason is set to null.
    const char *fault = nullptr;
    if (!table)
        fault = "no table";
    else if (table->n_sizes < 1)
        fault = "no sizes";
    else if (table->n_sizes > VCAMGrading::max_sizes || !table->last_lengths || !table->toe_line_lengths ||
             !table->groups)
        fault = "bad size count";
    else if (!(table->step > 0) || !std::isfinite(table->step) || !std::isfinite(table->min))
        fault = "bad size step";
    else if (table->base_index < 0 || table->base_index >= table->n_sizes)
        fault = "base size outside the table";
    else {
        for (int i = 0; i < table->n_sizes && !fault; ++i) {
            if (table->groups[i] < 0 || table->groups[i] >= table->n_sizes)
                fault = "group outside the table";
            else if (!(table->last_lengths[i] > 0) || !(table->toe_line_lengths[i] > 0) ||
                     !std::isfinite(table->last_lengths[i]) || !std::isfinite(table->toe_line_lengths[i]))
                fault = "length not above 0";
        }
    }
    if (why)
        *why = fault;
    return fault == nullptr;
}

// ---------------------------------------------------------------- clearing and grading

bool VCAMGrading::clearGrading(VCAMPart *part)
{
    if (!part || !part->part || !part->base_spart)
        return false;
    VScaledPart *base = part->base_spart;
    col_list &sizes = part->part->scaled;
    col_node *node = sizes.first;
    int n = sizes.count;
    for (int i = 0; i < n; ++i) {
        // The successor is fetched first because removeNode takes the current node out of the
        // list.
        col_node *next = node->next;
        VScaledPart *s = static_cast<VScaledPart *>(node->data);
        if (s != base) {
            sizes.removeNode(node);
            delete s;
        }
        node = next;
    }
    // The code must come off the base while base->size still holds the old size, since
    // removeSizeCode is given that size; only afterwards is the size reset to 0.
    if (location_set(part->grading_code_loc)) {
        VPolyline *code_line = part->gradingCodeLine();
        if (code_line) {
            point3d on;
            int k = -1;
            code_line->nearestPoint(part->grading_code_loc, on, &k);
            VPolyline *flagged = first_flagged(base, LINE_GRADING_CODE);
            if (k >= 0 && base->size >= 0 && flagged)
                flagged->removeSizeCode(k, base->size);
        }
    }
    base->size = 0;
    return true;
}

bool VCAMGrading::gradePart(VCAMPart *part)
{
    VCAMGrading *table = this;
    if (!part || !part->part || !part->base_spart)
        return false;
    if (table_refused(table) || !axis_usable(part))
        return false;
    // Nothing has changed up to here, so a refused table or axis leaves the existing sizes as they
    // were. The old sizes must go before base->size is overwritten, because clearGrading uses the
    // old value to find the size code.
    VCAMGrading::clearGrading(part);
    VScaledPart *base = part->base_spart;
    base->size = table->base;
    base->gradingsystem = table->gradingsystem;

    // The vertex is found once on the base line and reused by index in each size, which works as
    // long as the copies keep the base's vertices. It stays -1 when no location or code line
    // exists, and then no codes are written.
    int k = -1;
    if (location_set(part->grading_code_loc)) {
        VPolyline *code_line = part->gradingCodeLine();
        if (code_line)
            k = code_line->nearestVertex(part->grading_code_loc);
    }
    point3d origin = part->grading_dir[0];
    point3d direction = part->grading_dir[1] - part->grading_dir[0];

    point3d text_point;
    base->refTextPoint(text_point, false);
    for (int j = 0; j < table->n_sizes; ++j) {
        if (j == table->base_index)
            continue;
        double sx, sy;
        size_factors(table, j, sx, sy);
        matrix4 m = grading_axis_matrix(origin, direction, sx, sy);
        VScaledPart *s = new VScaledPart;
        *s = *base;
        // The size number follows from the row: with min 35 and step 0.5, row 3 is size 36.5. It
        // has to be set before applyAttachments, which looks up its row from it.
        s->size = table->min + j * table->step;
        s->gradingsystem = table->gradingsystem;
        // The whole copy is stretched first; the attachments then correct lines on top of that
        // result. The size code comes after both.
        s->transform(m);
        table->applyAttachments(base, s);
        if (k >= 0) {
            VPolyline *flagged = first_flagged(s, LINE_GRADING_CODE);
            if (flagged)
                flagged->addSizeCode(k, s->size, s);
        }
        part->part->scaled.append(s);
        s->parent = part->part;
        if (location_set(text_point))
            s->ref_text_point = matrix4_transform(m, text_point);
        col_node *node = s->lines.first;
        for (int i = 0; i < s->lines.count; ++i, node = node->next)
            line_at(node)->visible = 1;
    }
    // The base gets its code only after the loop, so the copies above are taken before it is added
    // and do not start out with the base's code next to their own.
    if (k >= 0) {
        VPolyline *flagged = first_flagged(base, LINE_GRADING_CODE);
        if (flagged)
            flagged->addSizeCode(k, base->size, base);
    }
    return true;
}

void VCAMGrading::applyAttachments(VScaledPart *base, VScaledPart *size)
{
    VCAMGrading *table = this;
    if (!base || !size)
        return;
    // The size's row in the table, found with the table's tolerance so that
    // a size such as 36.3 of a 0.1 step takes its own increments.
    int e = table ? table->sizeIndex(size->size) : -1;
    // A size that matches no row falls back to an index clamped into the table, so the increments
    // read later always come from an existing row of a table with sizes.
    if (e < 0 && table)
        e = std::max(0, std::min(size_index_in_range(size->size, table->min, table->step), table->n_sizes - 1));
    if (e < 0)
        e = 0;

    std::vector<VPolyline *> base_lines, copies;
    col_node *node = base->lines.first;
    for (int i = 0; i < base->lines.count; ++i, node = node->next)
        base_lines.push_back(line_at(node));
    node = size->lines.first;
    for (int i = 0; i < size->lines.count; ++i, node = node->next)
        copies.push_back(line_at(node));
    // Finds a line by pointer; the index found in the base also selects its copy in the graded
    // size. The result is -1 for a line outside the base.
    auto position = [&](VPolyline *line) {
        auto it = std::find(base_lines.begin(), base_lines.end(), line);
        return it == base_lines.end() ? -1 : static_cast<int>(it - base_lines.begin());
    };

    // Only lines that are slaves in some attachment need work; a master without attachments of its
    // own is already final after scaling.
    std::vector<int> pending;
    for (size_t p = 0; p < base_lines.size(); ++p)
        if (base_lines[p]->atts && base_lines[p]->atts->sl_atts.count > 0)
            pending.push_back(static_cast<int>(p));
    auto is_pending = [&](VPolyline *line) {
        int p = position(line);
        return p >= 0 && std::find(pending.begin(), pending.end(), p) != pending.end();
    };

    while (!pending.empty()) {
        // A pass over the lines pending at its start.  A pass in which no
        // line could be done means the remaining ones wait on each other.
        bool progress = false;
        // The pass walks a snapshot because finished lines are erased from pending meanwhile. The
        // waiting test reads the live list, so a line finished early in a pass releases its slaves
        // later in the same pass. If B hangs on A and C on B, the order B, C takes one pass and C,
        // B takes two.
        std::vector<int> walk = pending;
        for (int p : walk) {
            VPolyline *line = base_lines[p];
            VPolyline *copy = p < static_cast<int>(copies.size()) ? copies[p] : nullptr;
            if (!copy) {
                log_printf("Internal error: Scaled slave = 0 !\n");
                continue;
            }
            std::vector<VCAMAttachment *> atts;
            col_node *a_node = line->atts ? line->atts->sl_atts.first : nullptr;
            for (int k = 0; line->atts && k < line->atts->sl_atts.count; ++k, a_node = a_node->next)
                atts.push_back(static_cast<VCAMAttachment *>(a_node->data));
            bool waits = false;
            for (VCAMAttachment *a : atts)
                if (a->master && is_pending(a->master))
                    waits = true;
            // A line is graded only when all its masters are done, because gradeSize works from
            // the master's copy. A line that is its own master waits forever and ends up in the
            // circular case below.
            if (waits)
                continue;
            for (VCAMAttachment *a : atts) {
                VPolyline *master_copy = nullptr;
                // An attachment without a master is still graded, with a null master copy; one
                // whose master is not a base line is skipped.
                if (a->master) {
                    int m = position(a->master);
                    if (m < 0)
                        continue;
                    master_copy = m < static_cast<int>(copies.size()) ? copies[m] : nullptr;
                    if (!master_copy)
                        continue;
                }
                a->gradeSize(e, master_copy, copy);
            }
            pending.erase(std::find(pending.begin(), pending.end(), p));
            progress = true;
        }
        // Without this exit a cycle would loop endlessly. The lines left over keep the shape they
        // had on entry, without their attachment corrections.
        if (!progress) {
            log_printf("ERROR: Detected possible circular attachments while grading line %d !\n",
                       pending.empty() ? -1 : base_lines[pending.front()]->id);
            break;
        }
    }
}

void VCAMGrading::localGradeRange(int size_index, const point3d &origin, const point3d &direction,
                       const point3d &displacement, VPolyline *base_slave, VPolyline *slave_copy, int first,
                       int last, bool smooth_ends)
{
    VCAMGrading *table = this;
    if (table->n_sizes <= 0 || !base_slave || !slave_copy || !base_slave->points || !slave_copy->points)
        return;
    if (!grading_table_usable(table))
        return;
    int s = std::max(0, std::min(size_index, table->n_sizes - 1));
    double sx, sy;
    size_factors(table, s, sx, sy);
    matrix4 m = grading_axis_matrix(origin, direction, sx, sy);
    // Adding to the translation row applies the displacement after the scaling, so it is not
    // itself scaled.
    m[12] += displacement.x;
    m[13] += displacement.y;
    m[14] += displacement.z;
    int n = slave_copy->npts;
    bool open = !slave_copy->isClosed();
    bool whole_closed = base_slave->isClosed() && first == 0 && last == base_slave->npts - 1;
    for (int i = std::max(first, 0); i <= last && i < base_slave->npts; ++i) {
        // Points are computed from the base line, not from the copy, so earlier changes to the
        // copy do not accumulate in the range.
        point3d p = matrix4_transform(m, base_slave->points[i]);
        if (i >= n)
            continue;
        // A range end that borders ungraded vertices goes halfway between its graded and its
        // present position: 110 against 100 gives 105. The ends of an open line and a fully
        // covered closed line have no such neighbour and take the full value.
        if (smooth_ends && (i == first || i == last) && last > first + 1 && !whole_closed &&
            !(open && (i == 0 || i == n - 1)))
            p = (p + slave_copy->points[i]) * 0.5;
        slave_copy->points[i] = p;
    }
    if (smooth_ends)
        smooth_range_ends(slave_copy, first, last);
}

// ---------------------------------------------------------------- measuring drawn sizes

point3d estimate_size_scale(double size_a, const VPolyline *outline_a, double size_b, const VPolyline *outline_b,
                            const point3d &direction, double &along, double &across)
{
    if (size_a == size_b)
        return point3d(0, 0, 0);
    if (!outline_a || !outline_b || !outline_a->points || !outline_b->points || outline_a->npts <= 0 ||
        outline_b->npts <= 0)
        return point3d(0, 0, 0);
    double angle = 0;
    if (std::fabs(direction.x) + std::fabs(direction.y) + std::fabs(direction.z) >= 1e-6 &&
        !(direction.x == 0 && direction.y == 0))
        angle = std::atan2(direction.y, direction.x);
    double c = std::cos(angle), s = std::sin(angle);
    auto box = [c, s](const VPolyline *line, point3d &min, point3d &max) {
        // Turned by -angle: the axis along +x.
        min = point3d(DBL_MAX, DBL_MAX, 0);
        max = point3d(-DBL_MAX, -DBL_MAX, 0);
        for (int i = 0; i < line->npts; ++i) {
            const point3d &p = line->points[i];
            double x = p.x * c + p.y * s, y = -p.x * s + p.y * c;
            min.x = std::min(min.x, x);
            min.y = std::min(min.y, y);
            max.x = std::max(max.x, x);
            max.y = std::max(max.y, y);
        }
    };
    point3d a0, a1, b0, b1;
    box(outline_a, a0, a1);
    box(outline_b, b0, b1);
    auto factor = [size_a, size_b](double wa, double wb) {
        if (wa <= 1e-6 || wb <= 0)
            return 1.0;
        // The growth is spread over the size difference: widths 100 and 104 for sizes 36 and 38
        // give 0.04 / 2 + 1 = 1.02 per size. An outline without width gives 1, avoiding a division
        // by zero.
        double f = ((wb / wa) - 1) / (size_b - size_a) + 1;
        if (f < 0)
            f = -1 / f;
        return f;
    };
    along = factor(a1.x - a0.x, b1.x - b0.x);
    across = factor(a1.y - a0.y, b1.y - b0.y);
    double x = a0.x, y = a0.y;
    // Solves for the point that the scaling leaves in place. With minimum 10 in a, 8 in b and
    // factor 1.02, x is 10 + 2 / 0.02 = 110, and scaling 10 about 110 gives 8. A factor near 1
    // would divide by almost zero, so then the minimum corner of a is used for both axes.
    if (std::fabs(along - 1) > 1e-6 && std::fabs(across - 1) > 1e-6) {
        x = a0.x - (b0.x - a0.x) / (along - 1);
        y = a0.y - (b0.y - a0.y) / (across - 1);
    }
    // The centre was found in the turned frame and is turned back by the same angle here.
    return point3d(x * c - y * s, x * s + y * c, outline_a->points[0].z);
}

// ---------------------------------------------------------------- adaptive grading

bool VCAMGrading::adaptiveGradeAux()
{
    VCAMGrading *table = this;
    VCAMPart *part = current_part;
    if (!part || !part->part || !part->base_spart)
        return false;
    if (table_refused(table) || !axis_usable(part) || part->aux_lines.count == 0)
        return false;
    VScaledPart *base = part->base_spart;
    VPolyline *base_outline = base->markLargestOutline();
    if (!base_outline)
        return false;

    // Every size is found, and every other size has an outline, before
    // anything changes.
    std::vector<VScaledPart *> sizes(table->n_sizes, nullptr);
    for (int j = 0; j < table->n_sizes; ++j) {
        col_node *node = part->part->scaled.first;
        for (int i = 0; i < part->part->scaled.count; ++i, node = node->next) {
            VScaledPart *s = static_cast<VScaledPart *>(node->data);
            if (table->sizeIndex(s->size) == j) {
                sizes[j] = s;
                break;
            }
        }
        if (!sizes[j])
            return false;
        if (j != table->base_index && sizes[j] != base && !sizes[j]->markLargestOutline())
            return false;
    }

    col_node *node = part->aux_lines.first;
    bool code_on_aux = false;
    for (int i = 0; i < part->aux_lines.count; ++i, node = node->next) {
        line_at(node)->visible = 1;
        if (line_at(node)->flags & LINE_GRADING_CODE)
            code_on_aux = true;
    }
    int k = -1;
    if (code_on_aux && location_set(part->grading_code_loc)) {
        VPolyline *code_line = part->gradingCodeLine();
        if (code_line)
            k = code_line->nearestVertex(part->grading_code_loc);
    }
    bool code_moves = k >= 0;
    point3d direction = part->grading_dir[1] - part->grading_dir[0];

    for (int j = 0; j < table->n_sizes; ++j) {
        VScaledPart *s = sizes[j];
        if (code_moves) {
            // The old code and flag must go before the aux copies are appended: first_flagged
            // returns the first match, and the old line precedes them in the list.
            VPolyline *flagged = first_flagged(s, LINE_GRADING_CODE);
            if (flagged) {
                flagged->removeSizeCode(k, s->size);
                flagged->flags &= ~LINE_GRADING_CODE;
            }
        }
        if (j == table->base_index || s == base)
            continue;
        VPolyline *outline = s->markLargestOutline();
        double along = 1, across = 1;
        // The sizes 37 and 38 only serve to make the difference 1, so the factors are the full
        // ratios between the two outlines whatever the real sizes are.
        point3d centre = estimate_size_scale(37, base_outline, 38, outline, direction, along, across);
        matrix4 m = grading_axis_matrix(centre, direction, along, across);
        node = part->aux_lines.first;
        for (int i = 0; i < part->aux_lines.count; ++i, node = node->next) {
            VPolyline *copy = new VPolyline(0, 0, nullptr);
            *copy = *line_at(node);
            copy->transform(m);
            s->lines.append(copy);
            // The outline is marked again after each append, since the new line may now be the
            // largest. The factors were measured before, so they do not depend on the added lines.
            s->markLargestOutline();
        }
        if (code_moves) {
            VPolyline *flagged = first_flagged(s, LINE_GRADING_CODE);
            if (flagged)
                flagged->addSizeCode(k, s->size, s);
        }
    }

    // The aux lines are handed over only after each size has taken its copies from them.
    part->selection.clear();
    part->selection.appendList(&part->aux_lines);
    part->selectedLinesToPart();
    if (code_moves) {
        VPolyline *flagged = first_flagged(base, LINE_GRADING_CODE);
        if (flagged)
            flagged->addSizeCode(k, base->size, base);
    }
    part->selection.clear();
    return true;
}

#endif
