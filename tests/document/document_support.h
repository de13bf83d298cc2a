// Helpers of the document tests: a fixture that gives every test a fresh
// document and leaves no object alive behind it, small CAM parts built in
// code, the save and open sequences of the main program, and a text
// description of a whole document for comparing one read back.
#ifndef QUENDAL_TEST_DOCUMENT_SUPPORT_H
#define QUENDAL_TEST_DOCUMENT_SUPPORT_H

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attachment.h"
#include "cam_model.h"
#include "cam_part.h"
#include "model.h"
#include "model_io.h"
#include "part.h"
#include "platform.h"
#include "polyline.h"
#include "prefs.h"
#include "shell.h"
#include "log_capture.h"
#include "size_table.h"
#include "storable_io.h"
#include "undo.h"

namespace doc_test {

using ::LogCapture;


inline std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_text(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline size_t occurrences(const std::string &text, const std::string &piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Every occurrence of from replaced by to.
inline std::string replace_all(std::string text, const std::string &from, const std::string &to)
{
    for (size_t at = text.find(from); at != std::string::npos && !from.empty(); at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The text between the first prefix and the suffix after it; "" when none.
inline std::string between(const std::string &text, const std::string &prefix, const std::string &suffix)
{
    size_t start = text.find(prefix);
    if (start == std::string::npos)
        return "";
    start += prefix.size();
    size_t end = text.find(suffix, start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
}

// The document text with its announced number of objects set to n.
inline std::string with_object_count(const std::string &text, const std::string &n)
{
    std::string old = between(text, "<int name=\"num-objects\">", "</int>");
    return replace_all(text, "<int name=\"num-objects\">" + old + "</int>", "<int name=\"num-objects\">" + n + "</int>");
}

// Every test starts with a new empty document and an empty undo list, and
// every object it leaves alive (the document, objects read and kept out of
// the files, snapshots) is deleted at its end, so that one test never sees
// another's objects and the leak checker sees none.
class DocumentTest : public ::testing::Test {
protected:
    std::string folder;

    void SetUp() override
    {
        char templ[] = "/tmp/document-test-XXXXXX";
        folder = mkdtemp(templ) ? templ : "/tmp";
        // As the main program sets it at start.
        storable_read_objects_deleter = delete_objects;
        live_before = storable_objects ? storable_objects->count : 0;
        current_model = new VCAMModel;
        current_part = nullptr;
        undo_part = nullptr;
    }

    void TearDown() override
    {
        clear_undo_list();
        undo_part = nullptr;
        current_part = nullptr;
        delete current_model;
        current_model = nullptr;
        // The rest: objects read and left alive, parts let go by a test.
        col_list rest(0);
        if (storable_objects) {
            col_node *node = storable_objects->first;
            for (int i = 0; i < storable_objects->count; ++i, node = node->next) {
                storable *o = static_cast<storable *>(node->data);
                if (o != prefs && !o->isUndefined())
                    rest.append(o);
            }
        }
        delete_objects(&rest);
        std::string cmd = "rm -rf '" + folder + "'";
        if (folder != "/tmp" && system(cmd.c_str()) != 0)
            fprintf(stderr, "could not remove %s\n", folder.c_str());
    }

    std::string path(const std::string &name) const { return folder + "/" + name; }

    int live_before = 0;
};

inline VPolyline *make_line(int layer, int flags, const std::vector<point3d> &p)
{
    VPolyline *line = new VPolyline(layer, static_cast<int>(p.size()), p.data());
    line->flags = flags;
    return line;
}

// A counter-clockwise rectangle without a repeated end point.
inline std::vector<point3d> rect(double x0, double y0, double x1, double y1)
{
    return {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
}

// A CAM part named name with the given sizes, the base the size base: in
// size s an outline of (80 + 2 (s - 36)) by (40 + (s - 36)) at x offset dx,
// a square hole and an open stitch line; with an aux line.
inline VCAMPart *make_part(const char *name, const std::vector<double> &sizes, double base, double dx = 0)
{
    VCAMPart *cam = new VCAMPart;
    VPart *part = new VPart;
    part->name = name ? strdup(name) : nullptr;
    part->type = strdup("Leather");
    cam->part = part;
    for (double s : sizes) {
        VScaledPart *size = new VScaledPart;
        size->size = s;
        size->gradingsystem = 0;
        size->parent = part;
        part->scaled.append(size);
        double w = 80 + 2 * (s - 36), h = 40 + (s - 36);
        size->lines.append(make_line(0, LINE_CLOSED_BITS | LINE_OUTLINE | 1, rect(dx, 0, dx + w, h)));
        size->lines.append(make_line(6, LINE_CLOSED_BITS | 2, rect(dx + 10, 10, dx + 14, 14)));
        size->lines.append(make_line(1, 3, {{dx + 5, 5, 0}, {dx + 60, 5, 0}, {dx + 60, 30, 0}}));
        if (s == base)
            cam->base_spart = size;
    }
    cam->aux_lines.append(make_line(2, 0, {{dx, -10, 0}, {dx + 50, -10, 0}}));
    cam->stretch_dir[0] = point3d(dx, 0, 0);
    cam->stretch_dir[1] = point3d(dx + 20, 0, 0);
    cam->stretch_dir[2] = point3d(dx, 20, 0);
    cam->grading_dir[0] = point3d(dx, 0, 0);
    cam->grading_dir[1] = point3d(dx + 20, 0, 0);
    return cam;
}

inline VScaledPart *size_of(VCAMPart *cam, double s)
{
    if (!cam || !cam->part)
        return nullptr;
    col_node *node = cam->part->scaled.first;
    for (int i = 0; i < cam->part->scaled.count; ++i, node = node->next)
        if (static_cast<VScaledPart *>(node->data)->size == s)
            return static_cast<VScaledPart *>(node->data);
    return nullptr;
}

inline VCAMPart *part_named(VCAMModel *doc, const std::string &name)
{
    col_node *node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        VCAMPart *p = static_cast<VCAMPart *>(node->data);
        if (p->part && p->part->name && name == p->part->name)
            return p;
    }
    return nullptr;
}

inline std::vector<std::string> part_names(VCAMModel *doc)
{
    std::vector<std::string> names;
    col_node *node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next) {
        VCAMPart *p = static_cast<VCAMPart *>(node->data);
        names.push_back(p->part && p->part->name ? p->part->name : "(none)");
    }
    return names;
}

// The main program's save: the undo list emptied, the document repaired,
// every live object whose save flag is set written.
inline bool save_model(const std::string &file, bool *created = nullptr)
{
    clear_undo_list();
    bool made = false;
    recover_lost_lines(&made);
    if (created)
        *created = made;
    storable_libxml_file out(file.c_str());
    out.compression = 0;  // so that the tests can read the text
    return out.write(storable_objects) == 1;
}

inline VCAMModel *open_model(const std::string &file)
{
    storable_libxml_file in(file.c_str());
    return read_model(&in);
}

// ---------------------------------------------------------------- description

inline std::string num(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

inline std::string pt(const point3d &p)
{
    return "(" + num(p.x) + "," + num(p.y) + "," + num(p.z) + ")";
}

inline std::string text_or(const char *t)
{
    return t ? std::string("\"") + t + "\"" : "null";
}

inline std::string describe_table(const VCAMGrading *t)
{
    if (!t)
        return "no table\n";
    std::string out = "table " + text_or(t->name) + " system " + std::to_string(t->gradingsystem) + " range " +
                      num(t->min) + " " + num(t->base) + " " + num(t->max) + " step " + num(t->step) + " base_index " +
                      std::to_string(t->base_index) + " lengths " + num(t->base_last_length) + " " +
                      num(t->base_toe_line_length) + " incr " + num(t->last_length_incr) + " " +
                      num(t->toe_line_incr) + " sizes " + std::to_string(t->n_sizes) + "\n";
    for (int i = 0; i < t->n_sizes; ++i)
        out += "  size " + std::to_string(i) + " " + num(t->last_lengths[i]) + " " + num(t->toe_line_lengths[i]) +
               " group " + std::to_string(t->groups[i]) + "\n";
    return out;
}

// The lines of a part in a fixed order (aux lines, then every size's lines)
// so that attachments can name their master by position.
inline std::vector<VPolyline *> every_line(VCAMPart *cam)
{
    std::vector<VPolyline *> lines;
    col_node *node = cam->aux_lines.first;
    for (int i = 0; i < cam->aux_lines.count; ++i, node = node->next)
        lines.push_back(static_cast<VPolyline *>(node->data));
    if (cam->part) {
        col_node *s = cam->part->scaled.first;
        for (int i = 0; i < cam->part->scaled.count; ++i, s = s->next) {
            VScaledPart *size = static_cast<VScaledPart *>(s->data);
            col_node *l = size->lines.first;
            for (int k = 0; k < size->lines.count; ++k, l = l->next)
                lines.push_back(static_cast<VPolyline *>(l->data));
        }
    }
    return lines;
}

inline std::string describe_line(VPolyline *l, const std::vector<VPolyline *> &all)
{
    // The repair mark is a working mark of the save, whatever it holds.
    std::string out = "   line layer " + std::to_string(l->layer) + " flags " +
                      std::to_string(l->flags & ~LINE_REPAIR_MARK) + " props";
    for (int i = 0; i < l->nprops; ++i)
        out += " " + std::to_string(l->props[i]);
    out += " cam " + num(l->elev) + " " + num(l->end_elev) + " " + num(l->thickness) + " " + num(l->vert_angle) + " " +
           num(l->end_vert_angle) + " " + num(l->vert_angle_yaw) + " " + std::to_string(l->tool_comp) + " " +
           num(l->max_speed) + " points";
    for (int i = 0; i < l->npts; ++i)
        out += " " + pt(l->points[i]);
    out += "\n";
    if (l->atts) {
        col_node *node = l->atts->sl_atts.first;
        for (int i = 0; i < l->atts->sl_atts.count; ++i, node = node->next) {
            VCAMAttachment *a = static_cast<VCAMAttachment *>(node->data);
            int master = -1;
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k] == a->master)
                    master = static_cast<int>(k);
            out += "    attachment master " + std::to_string(master) + " range " + std::to_string(a->first) + " " +
                   std::to_string(a->last) + " freeze " + std::to_string(a->freeze) + " smooth " +
                   std::to_string(a->smooth) + " base_idx " + std::to_string(a->base_idx) + " incr";
            for (int k = 0; k < a->n_sizes; ++k)
                out += " " + num(a->increment[k]);
            out += " table " + std::string(a->local_table ? text_or(a->local_table->name) : "none") + "\n";
        }
    }
    return out;
}

inline std::string describe_part(VCAMPart *cam)
{
    std::string out = "part";
    VPart *p = cam->part;
    if (!p)
        return out + " without VPart\n";
    out += " " + text_or(p->name) + " type " + text_or(p->type) + " mult " + num(p->mult) + " parity " +
           std::to_string(p->parity) + " sp_layer " + std::to_string(p->sp_layer) + " nest " +
           std::to_string(p->nest_aux) + " " + std::to_string(p->nest_group) + " " + num(p->nesting_margin) +
           " rot " + pt(p->rotation[0]) + pt(p->rotation[1]) + " " + num(p->rot_tolerance) + " align " +
           std::to_string(p->pattern_align) + " sort " + std::to_string(p->sort_lines) + " custom " +
           text_or(p->custom) + " " + text_or(p->custom2) + " " + text_or(p->attrs) + "\n";
    out += "  base " + (cam->base_spart ? num(cam->base_spart->size) : std::string("none")) + " local " +
           (cam->local_grading ? text_or(cam->local_grading->name) : std::string("none")) + " notes " +
           text_or(cam->notes) + " properties " + text_or(cam->properties) + " stretch " + pt(cam->stretch_dir[0]) +
           pt(cam->stretch_dir[1]) + pt(cam->stretch_dir[2]) + " grading " + pt(cam->grading_dir[0]) +
           pt(cam->grading_dir[1]) + " code " + pt(cam->grading_code_loc) + "\n";
    std::vector<VPolyline *> all = every_line(cam);
    out += "  aux " + std::to_string(cam->aux_lines.count) + "\n";
    col_node *node = cam->aux_lines.first;
    for (int i = 0; i < cam->aux_lines.count; ++i, node = node->next)
        out += describe_line(static_cast<VPolyline *>(node->data), all);
    col_node *s = p->scaled.first;
    for (int i = 0; i < p->scaled.count; ++i, s = s->next) {
        VScaledPart *size = static_cast<VScaledPart *>(s->data);
        out += "  size " + num(size->size) + " system " + std::to_string(size->gradingsystem) + " parent " +
               (size->parent == p ? "ok" : "wrong") + " text " + pt(size->ref_text_point) + " lines " +
               std::to_string(size->lines.count) + "\n";
        col_node *l = size->lines.first;
        for (int k = 0; k < size->lines.count; ++k, l = l->next)
            out += describe_line(static_cast<VPolyline *>(l->data), all);
    }
    return out;
}

// Everything a document says, in one text.
inline std::string describe(VCAMModel *doc)
{
    if (!doc)
        return "no document\n";
    std::string out = "document server " + std::to_string(doc->server_id) + " client " + text_or(doc->client) +
                      " order " + text_or(doc->order) + " notes " + text_or(doc->notes) + "\n";
    if (VModel *m = doc->model) {
        out += "model " + text_or(m->reference) + " base " + num(m->base_size) + " system " +
               std::to_string(m->base_gradingsystem) + " key " + std::to_string(m->key) + " parts " +
               std::to_string(m->parts.count) + " props";
        if (m->props)
            for (unsigned i = 0; i < m->props->names.count; ++i)
                out += std::string(" ") + static_cast<const char *>(m->props->names.data[i]);
        out += "\n";
    } else {
        out += "no model\n";
    }
    out += describe_table(doc->grading_table);
    col_node *node = doc->local_tables.first;
    for (int i = 0; i < doc->local_tables.count; ++i, node = node->next)
        out += "local " + describe_table(static_cast<VCAMGrading *>(node->data));
    node = doc->cam_parts.first;
    for (int i = 0; i < doc->cam_parts.count; ++i, node = node->next)
        out += describe_part(static_cast<VCAMPart *>(node->data));
    return out;
}

// How many live objects of a class there are.
inline int live_count(storableClass &record)
{
    int n = 0;
    if (!storable_objects)
        return 0;
    col_node *node = storable_objects->first;
    for (int i = 0; i < storable_objects->count; ++i, node = node->next)
        if (static_cast<storable *>(node->data)->classRecord() == &record)
            ++n;
    return n;
}

}  // namespace doc_test

#endif
