#include "model_io.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "attachment.h"
#include "cam_model.h"
#include "cam_part.h"
#include "grading.h"
#include "hide.h"
#include "model.h"
#include "part.h"
#include "polyline.h"
#include "shell.h"
#include "size_table.h"
#include "storable_io.h"
#include "undo.h"

#define KORVEL_TEXT(text) dgettext("korvel", text)

namespace {

// ---------------------------------------------------------------- helpers

std::string formatted(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        text.assign(static_cast<size_t>(n), '\0');
        vsnprintf(&text[0], static_cast<size_t>(n) + 1, format, again);
    }
    va_end(again);
    return text;
}

const char *part_name(const VCAMPart *part)
{
    return part && part->part && part->part->name ? part->part->name : "";
}

template <class T> bool is_a(storable *object)
{
    return object && object->classRecord() == &T::record;
}

// The live objects of a class in creation order (the order of the list of
// live objects, whatever its cursor).
template <class T> std::vector<T *> live_objects_of()
{
    std::vector<T *> found;
    if (!storable_objects)
        return found;
    col_node *node = storable_objects->first;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
        storable *object = static_cast<storable *>(node->data);
        if (is_a<T>(object))
            found.push_back(static_cast<T *>(object));
    }
    return found;
}

template <class T, class F> void for_each_in(const col_list &list, F f)
{
    col_node *node = list.first;
    for (int i = 0; i < list.count; ++i, node = node->next)
        f(static_cast<T *>(node->data));
}

// Removes the entries for which drop answers true.
template <class T, class F> void remove_entries(col_list &list, F drop)
{
    col_node *node = list.first;
    int n = list.count;
    for (int i = 0; i < n; ++i) {
        col_node *next = node->next;
        if (drop(static_cast<T *>(node->data)))
            list.removeNode(node);
        node = next;
    }
    list.cursor = list.first;
}

bool has_size(const VPart *part, double x)
{
    if (!part)
        return false;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next)
        if (static_cast<VScaledPart *>(node->data)->size == x)
            return true;
    return false;
}

VScaledPart *size_of(const VPart *part, double x)
{
    if (!part)
        return nullptr;
    col_node *node = part->scaled.first;
    for (int i = 0; i < part->scaled.count; ++i, node = node->next)
        if (static_cast<VScaledPart *>(node->data)->size == x)
            return static_cast<VScaledPart *>(node->data);
    return nullptr;
}

bool part_has_lines(const VPart *part)
{
    bool any = false;
    for_each_in<VScaledPart>(part->scaled, [&](VScaledPart *s) { any = any || s->lines.count > 0; });
    return any;
}

// trunc(q) toward zero as an int, q clamped to what an int holds.
int truncated(double q)
{
    if (!(q == q))
        return 0;
    if (q <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (q >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(q);
}

// A line, with its attachment group and the attachments the group owns,
// given the save flag value.
void set_line_flags(VPolyline *line, int flag)
{
    line->save_flag = flag;
    if (VCAMAttachmentGroup *group = line->atts) {
        group->save_flag = flag;
        for_each_in<VCAMAttachment>(group->sl_atts, [&](VCAMAttachment *a) { a->save_flag = flag; });
    }
}

}  // namespace

// ---------------------------------------------------------------- links between objects

namespace {

typedef std::unordered_set<storable *> object_set;

bool in(const object_set &set, const void *p)
{
    return p && set.count(static_cast<storable *>(const_cast<void *>(p))) > 0;
}

// Calls f for every object that o owns: what goes when o is deleted.  A
// group's master attachments go with it too (they leave their slaves).
template <class F> void for_each_owned(storable *o, F f)
{
    auto list = [&](col_list &l) { for_each_in<storable>(l, [&](storable *x) { f(x); }); };
    if (auto *doc = dynamic_cast<VCAMModel *>(o)) {
        if (doc->model)
            f(doc->model);
        if (doc->grading_table)
            f(doc->grading_table);
        list(doc->cam_parts);
        list(doc->local_tables);
        list(doc->lost);
    } else if (auto *cam = dynamic_cast<VCAMPart *>(o)) {
        if (cam->part)
            f(cam->part);
        list(cam->aux_lines);
    } else if (auto *model = dynamic_cast<VModel *>(o)) {
        if (model->props)
            f(model->props);
    } else if (auto *pattern = dynamic_cast<VPart *>(o)) {
        list(pattern->scaled);
    } else if (auto *size = dynamic_cast<VScaledPart *>(o)) {
        list(size->lines);
        if (size->offset_outline)
            f(size->offset_outline);
    } else if (auto *hide = dynamic_cast<VMaterial *>(o)) {
        list(hide->hidearea);
    } else if (auto *line = dynamic_cast<VPolyline *>(o)) {
        if (line->atts)
            f(line->atts);
    } else if (auto *group = dynamic_cast<VCAMAttachmentGroup *>(o)) {
        list(group->sl_atts);
        list(group->ms_atts);
    }
}

// Everything the roots own, directly or not, the roots included.
template <class Roots> object_set owned_from(const Roots &roots)
{
    object_set seen;
    std::vector<storable *> stack(roots.begin(), roots.end());
    while (!stack.empty()) {
        storable *o = stack.back();
        stack.pop_back();
        if (!o || !seen.insert(o).second)
            continue;
        for_each_owned(o, [&](storable *x) { stack.push_back(x); });
    }
    return seen;
}

// Drops every link of o to an object for which cut answers true.  When o
// is going, its links that own nothing go too.
template <class Cut> void drop_links(storable *o, Cut cut, bool going)
{
    auto prune = [&](col_list &list) { remove_entries<storable>(list, [&](storable *x) { return cut(x); }); };
    if (auto *doc = dynamic_cast<VCAMModel *>(o)) {
        if (cut(doc->model))
            doc->model = nullptr;
        if (cut(doc->grading_table))
            doc->grading_table = nullptr;
        prune(doc->cam_parts);
        prune(doc->local_tables);
        prune(doc->lost);
    } else if (auto *cam = dynamic_cast<VCAMPart *>(o)) {
        if (cut(cam->part))
            cam->part = nullptr;
        if (going || cut(cam->base_spart))
            cam->base_spart = nullptr;
        if (cut(cam->local_grading))
            cam->local_grading = nullptr;
        if (going || cut(cam->snap_line))
            cam->snap_line = nullptr;
        prune(cam->aux_lines);
        if (going)
            cam->selection.clear();
        else
            prune(cam->selection);
    } else if (auto *model = dynamic_cast<VModel *>(o)) {
        if (cut(model->props))
            model->props = nullptr;
        if (going)
            model->parts.clear();
        else
            prune(model->parts);
    } else if (auto *pattern = dynamic_cast<VPart *>(o)) {
        prune(pattern->scaled);
    } else if (auto *size = dynamic_cast<VScaledPart *>(o)) {
        prune(size->lines);
        if (going || cut(size->parent))
            size->parent = nullptr;
    } else if (auto *hide = dynamic_cast<VMaterial *>(o)) {
        prune(hide->hidearea);
    } else if (auto *line = dynamic_cast<VPolyline *>(o)) {
        if (cut(line->atts))
            line->atts = nullptr;
    } else if (auto *group = dynamic_cast<VCAMAttachmentGroup *>(o)) {
        prune(group->sl_atts);
        prune(group->ms_atts);
    } else if (auto *attachment = dynamic_cast<VCAMAttachment *>(o)) {
        if (cut(attachment->master))
            attachment->master = nullptr;
        if (cut(attachment->slave))
            attachment->slave = nullptr;
        if (cut(attachment->local_table))
            attachment->local_table = nullptr;
    }
}

// Deletes the objects of the list, each once.  First they let go of every
// object for which cut answers true; then every live object that stays lets
// go of them and of what goes with them.
template <class Cut> void delete_with_links_cut(const std::vector<storable *> &objects, Cut cut)
{
    if (objects.empty())
        return;
    for (storable *o : objects)
        drop_links(o, cut, true);
    object_set going = owned_from(objects);
    if (storable_objects) {
        col_node *node = storable_objects->first;
        for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
            storable *o = static_cast<storable *>(node->data);
            if (!going.count(o))
                drop_links(o, [&](const void *p) { return in(going, p); }, false);
        }
    }
    for (storable *o : objects)
        delete o;
}

}  // namespace

// ---------------------------------------------------------------- deleting objects

void delete_objects(col_list *list)
{
    if (!list || list->count == 0)
        return;
    std::vector<storable *> objects;
    object_set doomed;
    for_each_in<storable>(*list, [&](storable *o) {
        if (doomed.insert(o).second)
            objects.push_back(o);
    });
    list->clear();
    delete_with_links_cut(objects, [&](const void *p) { return in(doomed, p); });
}

namespace {

// ---------------------------------------------------------------- ownership of a document read

// Every object a document owns must have one owner, or deleting the
// document would free it twice.  A damaged file can make two owners list
// one object: the first reference found keeps it, the others are dropped.
class ownership {
public:
    object_set held;

    void document(VCAMModel *doc)
    {
        held.insert(doc);
        if (doc->model && !claim(doc->model))
            doc->model = nullptr;
        if (doc->model && doc->model->props && !claim(doc->model->props))
            doc->model->props = nullptr;
        if (doc->grading_table && !claim(doc->grading_table))
            doc->grading_table = nullptr;
        if (!doc->grading_table) {
            log_printf("Non-existing grading table: creating a new one !\n");
            doc->grading_table = new VCAMGrading;
            held.insert(doc->grading_table);
        }
        remove_entries<VCAMGrading>(doc->local_tables, [&](VCAMGrading *t) { return !claim(t); });
        remove_entries<VCAMPart>(doc->cam_parts, [&](VCAMPart *p) { return !cam_part(doc, p); });
    }

    // Claims a CAM part and what it owns; false when another holds the
    // part already.  Its local table must be one of the document's (none
    // without document).
    bool cam_part(VCAMModel *doc, VCAMPart *p)
    {
        if (!claim(p))
            return false;
        if (p->part && !pattern(p->part))
            p->part = nullptr;
        if (p->base_spart && (!p->part || !p->part->scaled.findNode(p->base_spart))) {
            log_printf("Error: the base size of part '%s' is not one of its sizes !\n", part_name(p));
            p->base_spart = nullptr;
        }
        if (p->local_grading && (!doc || !doc->local_tables.findNode(p->local_grading)))
            p->local_grading = nullptr;
        p->selection.clear();
        p->snap_line = nullptr;
        remove_entries<VPolyline>(p->aux_lines, [&](VPolyline *l) { return !line(l); });
        return true;
    }

    // Claims a pattern part with its sizes and their lines; false when
    // another holds it already.
    bool pattern(VPart *pattern)
    {
        if (!claim(pattern))
            return false;
        remove_entries<VScaledPart>(pattern->scaled, [&](VScaledPart *s) {
            if (!claim(s))
                return true;
            s->parent = pattern;
            remove_entries<VPolyline>(s->lines, [&](VPolyline *l) { return !line(l); });
            return false;
        });
        return true;
    }

    // Claims a line, its attachment group and the attachments the group
    // owns; false when another holds the line already.
    bool line(VPolyline *l)
    {
        if (!claim(l))
            return false;
        if (l->atts && !claim(l->atts))
            l->atts = nullptr;
        if (VCAMAttachmentGroup *group = l->atts)
            remove_entries<VCAMAttachment>(group->sl_atts, [&](VCAMAttachment *a) { return !claim(a); });
        return true;
    }

private:
    bool claim(storable *object)
    {
        if (!object)
            return false;
        if (held.insert(object).second)
            return true;
        log_printf("Error: %s %ld is held twice, the second reference is dropped !\n", object->classId(),
                   static_cast<long>(object->id));
        return false;
    }
};

// The model's part list holds the VPart of every CAM part once, and
// nothing that is no longer alive.
void mend_part_list(VCAMModel *doc, const object_set *live)
{
    if (!doc->model)
        return;
    std::unordered_set<VPart *> seen;
    remove_entries<VPart>(doc->model->parts,
                          [&](VPart *p) { return (live && !live->count(p)) || !seen.insert(p).second; });
    for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *c) {
        if (c->part && !seen.count(c->part)) {
            doc->model->parts.append(c->part);
            seen.insert(c->part);
        }
    });
}

// After a read, every object read has one owner of the document kept, or
// goes.  What further documents (extra) hold and the kept one does not goes
// with them.  Of the rest, CAM parts, pattern parts and lines that hold
// something become the document's lost objects, for the repair before a
// save to take back; everything else goes.  What goes lets go of every
// object read first, and what stays lets go of it, so that nothing is
// freed twice or left pointing at what went.
void settle_objects_read(VCAMModel *doc, col_list &objects, ownership &owners, const std::vector<storable *> &extra)
{
    object_set read;
    for_each_in<storable>(objects, [&](storable *o) { read.insert(o); });
    read.insert(doc);
    owners.held.insert(doc);

    object_set doomed;
    std::vector<storable *> going;
    auto doom = [&](storable *o) {
        if (doomed.insert(o).second)
            going.push_back(o);
    };
    for (storable *o : owned_from(extra))
        if (read.count(o) && !owners.held.count(o))
            doom(o);
    for (storable *o : extra)
        doom(o);

    auto loose = [&](storable *o) { return !owners.held.count(o) && !doomed.count(o); };
    for_each_in<storable>(objects, [&](storable *o) {
        if (loose(o) && is_a<VCAMPart>(o)) {
            VCAMPart *p = static_cast<VCAMPart *>(o);
            owners.cam_part(doc, p);
            if (p->part || p->aux_lines.count > 0)
                doc->lost.append(p);
            else
                doom(p);
        }
    });
    for_each_in<storable>(objects, [&](storable *o) {
        if (loose(o) && is_a<VPart>(o)) {
            VPart *pattern = static_cast<VPart *>(o);
            owners.pattern(pattern);
            if (pattern->scaled.count > 0)
                doc->lost.append(pattern);
            else
                doom(pattern);
        }
    });
    for_each_in<storable>(objects, [&](storable *o) {
        if (loose(o) && is_a<VPolyline>(o)) {
            VPolyline *line = static_cast<VPolyline *>(o);
            owners.line(line);
            if (line->npts > 0 && line->points)
                doc->lost.append(line);
            else
                doom(line);
        }
    });
    int dropped = 0;
    for_each_in<storable>(objects, [&](storable *o) {
        if (loose(o)) {
            doom(o);
            ++dropped;
        }
    });
    if (doc->lost.count > 0)
        log_printf("Error: %d objects of the file belong to no part of the model !\n", doc->lost.count);
    if (dropped > 0)
        log_printf("Error: %d objects of the file belong to nothing of the model, dropped !\n", dropped);

    remove_entries<storable>(objects, [&](storable *o) { return doomed.count(o) > 0; });
    delete_with_links_cut(going, [&](const void *p) { return in(read, p) || in(doomed, p); });
}

// ---------------------------------------------------------------- upgrading a plain model

// The main table fitted to the sizes of a plain model: its range from the
// smallest size c to the largest d, its base the middle size (lowered to a
// size every part has), its step from the number of sizes b of the last part
// read, and its increments from the growth of the largest part between its
// two extreme sizes.
void fit_main_table(VCAMModel *doc, int b, double c, double d)
{
    VCAMGrading *table = doc->grading_table;
    double e = std::trunc((d + c + 1) * 0.5);
    table->min = c;
    table->max = d;
    table->base = e;
    table->gradingsystem = doc->model ? doc->model->base_gradingsystem : table->gradingsystem;
    double step = b > 1 ? (d - c) / (b - 1) : 0;
    if (b <= 1 || !(step > 0) || !std::isfinite(step)) {
        // One size per part (or sizes that make no step): nothing to derive.
        table->step = 1;
        table->base_index = truncated(e - c);
        return;
    }
    table->step = step;
    table->base_index = size_index_in_range(e, c, step);

    double along = 1, across = 1, largest = 0;
    for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *p) {
        if (e > c && !has_size(p->part, e)) {
            // The base goes down in whole size numbers to the first one this
            // part has, or to the smallest size.
            double lower = c;
            if (p->part)
                for_each_in<VScaledPart>(p->part->scaled, [&](VScaledPart *s) {
                    if (s->size > lower && s->size < e && s->size == std::trunc(s->size))
                        lower = s->size;
                });
            e = lower;
            table->base = e;
            table->base_index = size_index_in_range(e, table->min, table->step);
        }
        double area = p->base_spart ? p->base_spart->area() : 0;
        if (area > largest && e != 0) {
            VScaledPart *small = size_of(p->part, c);
            VScaledPart *large = size_of(p->part, d);
            VPolyline *small_outline = small ? small->markLargestOutline() : nullptr;
            VPolyline *large_outline = large ? large->markLargestOutline() : nullptr;
            if (small_outline && large_outline) {
                estimate_size_scale(c, small_outline, d, large_outline, point3d(1, 0, 0), along, across);
                largest = area;
            }
        }
    });
    if (largest > 0) {
        if (along != 1)
            table->last_length_incr = (along - 1) * table->base_last_length;
        if (across != 1)
            table->toe_line_incr = (across - 1) * table->base_toe_line_length;
    }
    table->generateSizes();
    for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *p) {
        if (has_size(p->part, e))
            p->setBaseSize(e);
    });
}

// A new document around the plain model read (the first "model" object);
// null when the file has none, all its objects then deleted.
VCAMModel *upgrade_plain_model(storable_io *reader)
{
    col_list &objects = reader->objects_read;
    log_printf("Adding cam components to file.\n");
    if (objects.count == 0)
        return nullptr;

    VModel *plain = nullptr;
    remove_entries<storable>(objects, [&](storable *o) {
        if (!is_a<VModel>(o))
            return false;
        if (!plain) {
            plain = static_cast<VModel *>(o);
            return false;
        }
        // It goes when the objects read are settled, after the document
        // has taken what it holds.
        log_printf("Error: Read more than one Model !\n");
        return false;
    });
    if (!plain) {
        delete_objects(&objects);
        return nullptr;
    }

    VCAMModel *doc = new VCAMModel;
    delete doc->model;
    doc->model = plain;

    int b = 1;
    double c = DBL_MAX, d = -1;
    for_each_in<storable>(objects, [&](storable *o) {
        if (is_a<VPart>(o)) {
            VPart *pattern = static_cast<VPart *>(o);
            while (plain->parts.remove(pattern)) {
            }
            VCAMPart *cam = new VCAMPart;
            cam->part = pattern;
            b = pattern->scaled.count;
            if (pattern->scaled.count > 0) {
                double smallest = DBL_MAX;
                for_each_in<VScaledPart>(pattern->scaled, [&](VScaledPart *s) { smallest = std::min(smallest, s->size); });
                cam->setBaseSize(smallest);
            }
            cam->afterRestore();
            doc->addPart(cam);
        } else if (is_a<VScaledPart>(o)) {
            double size = static_cast<VScaledPart *>(o)->size;
            c = std::min(c, size);
            d = std::max(d, size);
        }
    });

    ownership owners;
    owners.document(doc);
    settle_objects_read(doc, objects, owners, {});
    mend_part_list(doc, nullptr);

    if (c != DBL_MAX && !(d < 0) && doc->grading_table && std::isfinite(c) && std::isfinite(d))
        fit_main_table(doc, b, c, d);
    purge_attachment_groups();
    return doc;
}

// The document's local table named as the table of another file; null when
// it has none of that name.
VCAMGrading *table_of(VCAMModel *doc, const VCAMGrading *other)
{
    return other && other->name ? doc->findLocalGrading(other->name) : nullptr;
}

// Whether a class of a merged file joins the document.
bool joins_document(storable *o)
{
    return is_a<VPolyline>(o) || is_a<VScaledPart>(o) || is_a<VPart>(o) || is_a<VCAMAttachment>(o) ||
           is_a<VCAMAttachmentGroup>(o);
}

}  // namespace

// ---------------------------------------------------------------- reading

VCAMModel *read_model(storable_io *reader)
{
    if (!reader)
        return nullptr;
    int ok = reader->read(1);
    if (!ok || reader->failed()) {
        delete_objects(&reader->objects_read);
        return nullptr;
    }
    col_list &objects = reader->objects_read;

    VCAMModel *doc = nullptr;
    std::vector<VCAMModel *> extra;
    remove_entries<storable>(objects, [&](storable *o) {
        if (o->isUndefined()) {
            delete o;
            return true;
        }
        if (!is_a<VCAMModel>(o))
            return false;
        if (!doc) {
            doc = static_cast<VCAMModel *>(o);
            return false;
        }
        log_printf("Error: Read more than one CAMModel !\n");
        extra.push_back(static_cast<VCAMModel *>(o));
        return false;
    });

    if (!doc)
        return upgrade_plain_model(reader);

    ownership owners;
    owners.document(doc);
    settle_objects_read(doc, objects, owners, std::vector<storable *>(extra.begin(), extra.end()));
    mend_part_list(doc, nullptr);
    purge_attachment_groups();
    return doc;
}

// ---------------------------------------------------------------- merging

col_list *read_parts_into_model(col_list *result, storable_io *reader)
{
    static col_list own_result(0);
    if (!result)
        result = &own_result;
    result->clear();
    VCAMModel *doc = current_model;
    if (!reader || !doc)
        return result;
    int ok = reader->read(1);
    if (!ok || reader->failed()) {
        delete_objects(&reader->objects_read);
        return result;
    }
    col_list &objects = reader->objects_read;

    // The CAM part that held each pattern part in the file.
    std::unordered_map<VPart *, VCAMPart *> holder;
    for_each_in<storable>(objects, [&](storable *o) {
        if (is_a<VCAMPart>(o)) {
            VCAMPart *cam = static_cast<VCAMPart *>(o);
            if (cam->part && !holder.count(cam->part))
                holder[cam->part] = cam;
        }
    });

    double base = doc->model ? doc->model->base_size : -1;
    std::vector<VPolyline *> lines;
    for_each_in<storable>(objects, [&](storable *o) {
        if (!joins_document(o))
            o->save_flag = 0;
        if (is_a<VPart>(o)) {
            VPart *pattern = static_cast<VPart *>(o);
            VCAMPart *cam = new VCAMPart;
            auto found = holder.find(pattern);
            if (found != holder.end()) {
                // The file's CAM part stays out of the document; what it
                // says of the part comes along, and the part is now ours.
                VCAMPart *old = found->second;
                for (int k = 0; k < 3; ++k)
                    cam->stretch_dir[k] = old->stretch_dir[k];
                cam->grading_dir[0] = old->grading_dir[0];
                cam->grading_dir[1] = old->grading_dir[1];
                cam->grading_code_loc = old->grading_code_loc;
                cam->notes = old->notes;
                cam->properties = old->properties;
                old->notes = old->properties = nullptr;
            }
            cam->part = pattern;
            cam->local_grading = table_of(doc, found != holder.end() ? found->second->local_grading : nullptr);
            cam->setBaseSize(base);
            cam->afterRestore();
            result->append(cam);
        } else if (is_a<VPolyline>(o)) {
            VPolyline *line = static_cast<VPolyline *>(o);
            line->flags &= ~LINE_REPAIR_MARK;
            lines.push_back(line);
        }
    });

    // The file's CAM parts stay out of the document and let go of the
    // pattern parts, which the new parts now own, each part, size and line
    // by one owner only.
    for_each_in<storable>(objects, [&](storable *o) {
        if (is_a<VCAMPart>(o)) {
            VCAMPart *old = static_cast<VCAMPart *>(o);
            old->part = nullptr;
            old->base_spart = nullptr;
            old->selection.clear();
        }
    });
    ownership owners;
    remove_entries<VCAMPart>(*result, [&](VCAMPart *cam) {
        if (owners.cam_part(nullptr, cam))
            return false;
        delete cam;
        return true;
    });
    for_each_in<VCAMPart>(*result, [&](VCAMPart *cam) { cam->markLinesInUse(); });
    for (VPolyline *line : lines) {
        if (!(line->flags & LINE_REPAIR_MARK)) {
            set_line_flags(line, 0);
        } else if (line->atts) {
            // The file's tables stay out: an attachment keeps the
            // document's table of the same name, or none.
            for_each_in<VCAMAttachment>(line->atts->sl_atts, [&](VCAMAttachment *a) {
                if (a->local_table && !doc->local_tables.findNode(a->local_table))
                    a->local_table = table_of(doc, a->local_table);
            });
        }
    }
    // Everything else of the file goes now (its documents, CAM parts,
    // models, tables and unused lines), letting go of what the new parts
    // took, so that nothing of it outlives this read.
    object_set read, doomed;
    std::vector<storable *> going;
    for_each_in<storable>(objects, [&](storable *o) { read.insert(o); });
    for_each_in<storable>(objects, [&](storable *o) {
        if (!owners.held.count(o) && doomed.insert(o).second)
            going.push_back(o);
    });
    remove_entries<storable>(objects, [&](storable *o) { return doomed.count(o) > 0; });
    delete_with_links_cut(going, [&](const void *p) { return in(read, p) || in(doomed, p); });
    purge_attachment_groups();

    for_each_in<VCAMPart>(*result, [&](VCAMPart *cam) {
        if (!cam->part)
            return;
        for (;;) {
            const char *name = cam->part->name ? cam->part->name : "";
            bool taken = false;
            for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *other) {
                taken = taken || (other->part && !strcmp(part_name(other), name));
            });
            if (!taken)
                break;
            std::string renamed = formatted("%s %s", KORVEL_TEXT("new"), name);
            free(cam->part->name);
            cam->part->name = strdup(renamed.c_str());
        }
        doc->addPart(cam);
    });
    doc->modified = true;
    return result;
}

// ---------------------------------------------------------------- checking

const char *check_model()
{
    static std::string message;
    VCAMModel *doc = current_model;
    if (!doc || doc->cam_parts.count == 0) {
        message = KORVEL_TEXT("Warning: Model is empty (no parts) !");
        return message.c_str();
    }
    doc->cam_parts.sort(compare_parts_by_name);
    col_list &parts = doc->cam_parts;

    col_node *node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next) {
        VCAMPart *p = static_cast<VCAMPart *>(node->data);
        if (!p->part || !p->part->name || !*p->part->name) {
            message = KORVEL_TEXT("Warning: you have a part without a reference !");
            return message.c_str();
        }
    }
    node = parts.first;
    for (int i = 0; i + 1 < parts.count; ++i, node = node->next) {
        VCAMPart *a = static_cast<VCAMPart *>(node->data);
        VCAMPart *b = static_cast<VCAMPart *>(node->next->data);
        if (!strcmp(part_name(a), part_name(b))) {
            message = formatted(KORVEL_TEXT("Warning: You have more than one part with the same name '%s' !"),
                                part_name(a));
            return message.c_str();
        }
    }
    node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next) {
        const char *problem = static_cast<VCAMPart *>(node->data)->check();
        if (problem) {
            message = problem;
            return message.c_str();
        }
    }

    std::vector<double> sizes;
    for_each_in<VCAMPart>(parts, [&](VCAMPart *p) {
        for_each_in<VScaledPart>(p->part->scaled, [&](VScaledPart *s) {
            if (s->size > 0)
                sizes.push_back(s->size);
        });
    });
    std::sort(sizes.begin(), sizes.end(), [](double a, double b) { return compare_sizes(a, b) < 0; });
    sizes.erase(std::unique(sizes.begin(), sizes.end(), [](double a, double b) { return compare_sizes(a, b) == 0; }),
                sizes.end());
    node = parts.first;
    for (int i = 0; i < parts.count; ++i, node = node->next) {
        VCAMPart *p = static_cast<VCAMPart *>(node->data);
        for (double size : sizes) {
            if (!has_size(p->part, size)) {
                message = formatted(KORVEL_TEXT("Part %s doesn't have size %lg !\n"), part_name(p), size);
                return message.c_str();
            }
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------- repair before saving

VCAMPart *recover_lost_lines(bool *created)
{
    if (created)
        *created = false;
    VCAMModel *doc = current_model;
    if (!doc)
        return nullptr;

    // What the document holds (its lost objects aside): a lost part comes
    // back only when none of its objects is held already, or the document
    // would free them twice.
    std::vector<storable *> roots = {doc->model, doc->grading_table};
    for_each_in<storable>(doc->cam_parts, [&](storable *p) { roots.push_back(p); });
    for_each_in<storable>(doc->local_tables, [&](storable *t) { roots.push_back(t); });
    object_set held = owned_from(roots);
    auto shares = [&](storable *root) {
        object_set mine = owned_from(std::vector<storable *>{root});
        for (storable *o : mine)
            if (held.count(o))
                return true;
        return false;
    };
    auto take = [&](storable *root) {
        for (storable *o : owned_from(std::vector<storable *>{root}))
            held.insert(o);
        doc->lost.remove(root);
    };

    // 1. Lost CAM parts come back, or stay out of the file with everything
    //    they own when their own check fails.
    for (VCAMPart *p : live_objects_of<VCAMPart>()) {
        if (!p->save_flag || held.count(p))
            continue;
        if (shares(p)) {
            log_printf("Error: lost part '%s' shares objects with the model, left out !\n", part_name(p));
            p->save_flag = 0;
        } else if (const char *problem = p->check()) {
            log_printf("Error: %s\n", problem);
            set_part_save_flags(p, 0);
        } else {
            log_printf("Error: Found one lost Part '%s'\n", part_name(p));
            doc->addPart(p);
            take(p);
        }
    }

    // 2. Pattern parts that no CAM part of the document holds: without
    //    lines they stay out of the file; with lines they come back as a
    //    lost part of their own, so that no line is held twice.
    std::unordered_set<VPart *> in_parts;
    for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *p) {
        if (p->part)
            in_parts.insert(p->part);
    });
    // Those that a CAM part outside the document holds are that part's.
    for (VCAMPart *p : live_objects_of<VCAMPart>())
        if (p->part && !held.count(p))
            in_parts.insert(p->part);
    for (VPart *pattern : live_objects_of<VPart>()) {
        if (!pattern->save_flag || in_parts.count(pattern) || held.count(pattern))
            continue;
        if (!part_has_lines(pattern)) {
            if (doc->model) {
                pattern->save_flag = 0;
                for_each_in<VScaledPart>(pattern->scaled, [](VScaledPart *s) { s->save_flag = 0; });
                while (doc->model->parts.remove(pattern)) {
                }
            }
            continue;
        }
        if (shares(pattern)) {
            log_printf("Error: lost part '%s' shares objects with the model, left out !\n",
                       pattern->name ? pattern->name : "");
            pattern->save_flag = 0;
            continue;
        }
        VCAMPart *wrapper = new VCAMPart;
        wrapper->part = pattern;
        double smallest = DBL_MAX;
        for_each_in<VScaledPart>(pattern->scaled, [&](VScaledPart *s) { smallest = std::min(smallest, s->size); });
        wrapper->setBaseSize(smallest);
        wrapper->afterRestore();
        if (const char *problem = wrapper->check()) {
            log_printf("Error: %s\n", problem);
            set_part_save_flags(wrapper, 0);
            // Kept with the document's lost objects, so that it goes with it.
            if (doc->lost.remove(pattern))
                doc->lost.append(wrapper);
        } else {
            log_printf("Error: Found one lost Part '%s'\n", part_name(wrapper));
            doc->addPart(wrapper);
            take(wrapper);
            doc->lost.remove(pattern);
        }
        in_parts.insert(pattern);
    }

    // 3. The lines in use are marked; the others are lost, unless something
    //    outside the document holds them.
    std::vector<VPolyline *> all_lines = live_objects_of<VPolyline>();
    for (VPolyline *line : all_lines)
        line->flags &= ~LINE_REPAIR_MARK;
    for_each_in<VCAMPart>(doc->cam_parts, [](VCAMPart *p) { p->markLinesInUse(); });
    object_set listed;
    for (storable *o : live_objects_of<VScaledPart>())
        for_each_in<storable>(static_cast<VScaledPart *>(o)->lines, [&](storable *l) { listed.insert(l); });
    for (storable *o : live_objects_of<VCAMPart>())
        for_each_in<storable>(static_cast<VCAMPart *>(o)->aux_lines, [&](storable *l) { listed.insert(l); });
    for (storable *o : live_objects_of<VMaterial>())
        for_each_in<storable>(static_cast<VMaterial *>(o)->hidearea, [&](storable *l) { listed.insert(l); });
    std::vector<VPolyline *> lost;
    for (VPolyline *line : all_lines) {
        if ((line->flags & LINE_REPAIR_MARK) || !line->save_flag)
            continue;
        if (listed.count(line) || held.count(line))
            continue;
        if (line->npts <= 0 || !line->points) {
            // An empty line (read from a file and let go by its size) is
            // nothing to recover: it stays out of the file.
            set_line_flags(line, 0);
            continue;
        }
        lost.push_back(line);
    }
    if (lost.empty())
        return nullptr;

    const char *lost_name = KORVEL_TEXT("Lost&Found");
    VCAMPart *found = nullptr;
    for_each_in<VCAMPart>(doc->cam_parts, [&](VCAMPart *p) {
        if (!found && p->part && p->part->name && !strcmp(p->part->name, lost_name))
            found = p;
    });
    if (!found) {
        if (created)
            *created = true;
        found = VCAMPart::newPart();
        if (found->part) {
            free(found->part->name);
            found->part->name = strdup(lost_name);
        }
        doc->addPart(found);
    }
    for (VPolyline *line : lost) {
        found->aux_lines.append(line);
        doc->lost.remove(line);
    }
    return found;
}

void purge_attachment_groups()
{
    std::vector<VCAMAttachmentGroup *> groups;
    std::vector<VPolyline *> lines;
    if (!storable_objects)
        return;
    col_node *node = storable_objects->first;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
        storable *o = static_cast<storable *>(node->data);
        if (is_a<VCAMAttachmentGroup>(o))
            groups.push_back(static_cast<VCAMAttachmentGroup *>(o));
        else if (is_a<VPolyline>(o))
            lines.push_back(static_cast<VPolyline *>(o));
    }
    if (groups.empty())
        return;
    for (VCAMAttachmentGroup *g : groups)
        g->in_use = 0;
    for (VPolyline *l : lines)
        if (l->atts)
            l->atts->in_use = 1;
    // A group that goes takes its attachments along, and they may take
    // groups that lines still refer to, never one of those unused: the
    // unused ones are picked before any goes.
    std::vector<VCAMAttachmentGroup *> unused;
    for (VCAMAttachmentGroup *g : groups)
        if (!g->in_use)
            unused.push_back(g);
    for (VCAMAttachmentGroup *g : unused)
        delete g;
}
