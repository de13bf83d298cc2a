// Writing objects to a model file and reading them back, and documents
// written by hand for the broken-file cases.
#ifndef QUENDAL_TEST_CAM_DOC_SUPPORT_H
#define QUENDAL_TEST_CAM_DOC_SUPPORT_H

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attachment.h"
#include "cam_part.h"
#include "part.h"
#include "polyline.h"
#include "storable_io.h"

namespace cam {

// A file in a private temporary folder, removed with the object.
class TempFile {
public:
    TempFile()
    {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char templ[] = "/tmp/cam-test-XXXXXX";
        if (mkdtemp(templ))
            dir_ = templ;
        path_ = dir_ + "/doc.vmd";
    }
    ~TempFile()
    {
        // The file goes first because rmdir removes nothing but an empty folder. Both results are
        // ignored, so a test that never wrote the file ends quietly.
        remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    const std::string &path() const { return path_; }
    std::string text() const
    {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before a
    // reader opens the path.
    void write_text(const std::string &text) const { std::ofstream(path_) << text; }

private:
    std::string dir_, path_;
};

// Every object of a part: the CAM part, its VPart, sizes, lines, aux
// lines, their groups and attachments.
inline void collect(VCAMPart *p, col_list &all)
{
    all.append(p);
    // An attachment is reached through the group of its slave line. Nothing is followed through
    // its master pointer, so it is not appended again for the line it follows.
    auto add_line = [&all](VPolyline *l) {
        all.append(l);
        if (!l->atts)
            return;
        all.append(l->atts);
        col_node *n = l->atts->sl_atts.first;
        // The count ends the walk, so nothing here depends on what the next pointer of the last
        // node holds.
        for (int i = 0; i < l->atts->sl_atts.count; ++i, n = n->next)
            all.append(n->data);
    };
    if (p->part) {
        all.append(p->part);
        col_node *s = p->part->scaled.first;
        for (int i = 0; i < p->part->scaled.count; ++i, s = s->next) {
            VScaledPart *sp = static_cast<VScaledPart *>(s->data);
            all.append(sp);
            col_node *n = sp->lines.first;
            for (int k = 0; k < sp->lines.count; ++k, n = n->next)
                add_line(static_cast<VPolyline *>(n->data));
        }
    }
    col_node *n = p->aux_lines.first;
    for (int k = 0; k < p->aux_lines.count; ++k, n = n->next)
        add_line(static_cast<VPolyline *>(n->data));
}

inline bool write_objects(const std::string &path, col_list &all)
{
    storable_libxml_file out(path.c_str());
    return out.write(&all) == 1;
}

// Reads a file; the objects read are appended to read (the caller deletes
// what it must).
inline bool read_objects(const std::string &path, col_list &read)
{
    storable_libxml_file in(path.c_str());
    int ok = in.read(1);
    // The objects are handed over before the result is looked at, so a failed read still leaves
    // the caller able to delete what was built.
    read.appendList(&in.objects_read);
    return ok == 1;
}

// Returns the first match in list order, or null. Entries are cast to storable unchecked before
// the dynamic_cast, so the list must hold storables; classes derived from T match too.
template <class T> T *first_of(const col_list &list)
{
    col_node *n = list.first;
    for (int i = 0; i < list.count; ++i, n = n->next)
        if (T *t = dynamic_cast<T *>(static_cast<storable *>(n->data)))
            return t;
    return nullptr;
}

// Keeps list order and does not drop duplicates: an object listed twice comes out twice.
template <class T> std::vector<T *> all_of(const col_list &list)
{
    std::vector<T *> out;
    col_node *n = list.first;
    for (int i = 0; i < list.count; ++i, n = n->next)
        if (T *t = dynamic_cast<T *>(static_cast<storable *>(n->data)))
            out.push_back(t);
    return out;
}

// ---- hand-written documents

inline std::string document(const std::vector<std::string> &objects)
{
    // The header is object 0 and counts itself, so two objects give num-objects 3 and their own
    // ids should start at 1.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storable-file><object id=\"0\" "
        "class=\"STORABLE-HEADER\"><int name=\"num-objects\">" +
        std::to_string(objects.size() + 1) + "</int></object>";
    for (const std::string &o : objects)
        text += o;
    return text + "</storable-file>\n";
}

// The body goes in as it is, without escaping, so a case can nest elements or put in malformed
// text.
inline std::string object(int id, const char *cls, const std::string &body)
{
    return "<object id=\"" + std::to_string(id) + "\" class=\"" + cls + "\">" + body + "</object>";
}

// A negative index leaves the attribute out, which is how a single member differs from element 0
// of an array.
inline std::string ptr(const char *name, int idref, int index = -1)
{
    std::string s = "<pointer name=\"" + std::string(name) + "\"";
    if (index >= 0)
        s += " index=\"" + std::to_string(index) + "\"";
    return s + " idref=\"" + std::to_string(idref) + "\"/>";
}

inline std::string num(const char *name, long value, int index = -1)
{
    std::string s = "<int name=\"" + std::string(name) + "\"";
    if (index >= 0)
        s += " index=\"" + std::to_string(index) + "\"";
    return s + ">" + std::to_string(value) + "</int>";
}

// Writes npts as given but at most four points, so npts 6 makes a line that promises six vertices
// and holds four. Group id 0 belongs to the header and can therefore mean no attachments.
inline std::string line_object(int id, int atts_group = 0, int npts = 4)
{
    std::string body = num("npts", npts) + num("layer", 0) + num("flags", 0x301);
    const double xy[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < npts && i < 4; ++i)
        body += "<point3d name=\"ctl\" index=\"" + std::to_string(i) + "\" x=\"" + std::to_string(xy[i][0]) +
                "\" y=\"" + std::to_string(xy[i][1]) + "\"/>";
    if (atts_group)
        body += ptr("atts", atts_group);
    return object(id, "polyline", body);
}

// Deletes what a read left alive: lines own their groups and attachments,
// so only CAM parts (owning everything) or, without one, lines are deleted.
inline void delete_read(col_list &read)
{
    // The pointers are gathered before the first delete, because a dynamic_cast on an already
    // deleted entry would be undefined. The list is not emptied, so it must not be walked
    // afterwards.
    std::vector<VCAMPart *> parts = all_of<VCAMPart>(read);
    if (!parts.empty()) {
        for (VCAMPart *p : parts)
            delete p;
        return;
    }
    for (VPolyline *l : all_of<VPolyline>(read))
        delete l;
}

}  // namespace cam

#endif
