// Helpers of the font tests of both model builds: a private folder, the
// log captured, the installed-font list emptied, outline lists measured.
#ifndef QUENDAL_TEST_FONT_SUPPORT_H
#define QUENDAL_TEST_FONT_SUPPORT_H

#include <gtest/gtest.h>

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "log_capture.h"
#include "platform.h"
#include "shell.h"
#include "text_font.h"

namespace font_test {

const char *const dejavu = "/usr/share/fonts/truetype/dejavu";

inline std::string dejavu_file(const char *name)
{
    return std::string(dejavu) + "/" + name;
}

// A private folder removed at the end.
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array. If it fails, path_ stays empty, which the destructor takes as nothing to
        // remove.
        char templ[] = "/tmp/font-test-XXXXXX";
        if (mkdtemp(templ))
            path_ = templ;
    }
    ~Folder()
    {
        if (!path_.empty())
            quendal::remove_tree(path_);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    std::string make(const std::string &name) const
    {
        std::string p = file(name);
        quendal::make_folders(p);
        return p;
    }

private:
    std::string path_;
};

using ::LogCapture;


// Standard error sent to a file for the life of the object.
class StderrCapture {
public:
    StderrCapture() : file_(tmpfile())
    {
        // Text already buffered belongs to the old standard error, so it is flushed before
        // descriptor 2 changes target.
        fflush(stderr);
        saved_ = dup(2);
        if (file_)
            dup2(fileno(file_), 2);
    }
    ~StderrCapture()
    {
        restore();
        if (file_)
            fclose(file_);
    }
    // Ends the capture: standard error is put back first, so later output is not collected. A
    // second call returns the same text again, and without a temporary file the result is empty.
    std::string text()
    {
        restore();
        std::string out;
        if (!file_)
            return out;
        // Descriptor 2 was a duplicate of this file's descriptor and shared its offset, which the
        // captured writes left at their end.
        rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, file_)) > 0)
            out.append(buf, n);
        return out;
    }

private:
    void restore()
    {
        // The -1 set below makes a second call do nothing, as when the destructor runs after
        // text().
        if (saved_ >= 0) {
            // Must come before dup2, so that pending text lands in the file and not on the
            // restored standard error.
            fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
    }
    FILE *file_;
    int saved_ = -1;
};

using EnvSetting = ::EnvOverride;


// Empties the installed-font list.
inline void clear_text_fonts()
{
    while (text_fonts.count > 0) {
        text_font_entry *entry = static_cast<text_font_entry *>(text_fonts.removeNode(text_fonts.first));
        // The name is released with GLib's g_free and the path with plain free; the two are not
        // interchangeable here.
        g_free(entry->name);
        free(entry->path);
        delete entry;
    }
}

inline std::vector<std::string> font_names()
{
    std::vector<std::string> names;
    col_node *node = text_fonts.first;
    for (int i = 0; i < text_fonts.count; ++i, node = node->next)
        names.push_back(static_cast<text_font_entry *>(node->data)->name);
    return names;
}

// An outline list taken over: its arrays as point vectors, the list freed.
typedef std::vector<std::vector<point3d>> outlines;

// Empties the list and deletes each array once its points are copied. Pass false for free_list
// when the list itself must survive, for instance one on the stack.
inline outlines take(col_list *list, bool free_list = true)
{
    outlines out;
    while (list->count > 0) {
        point3d_array *a = static_cast<point3d_array *>(list->removeNode(list->first));
        out.emplace_back(a->points, a->points + a->count);
        delete a;
    }
    if (free_list)
        delete list;
    return out;
}

// Equal outline lists: the same contours with the same points.
inline bool same(const outlines &a, const outlines &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        // Coordinates are compared exactly, without tolerance, and the order of contours and
        // points counts.
        for (size_t k = 0; k < a[i].size(); ++k)
            if (a[i][k].x != b[i][k].x || a[i][k].y != b[i][k].y || a[i][k].z != b[i][k].z)
                return false;
    }
    return true;
}

// Looks at contours from up to but not including to, cut off at the list's end. With from 3, the
// three strokes of a leading A are skipped. A range without points gives 1e300.
inline double min_x(const outlines &o, size_t from = 0, size_t to = SIZE_MAX)
{
    double m = 1e300;
    for (size_t i = from; i < o.size() && i < to; ++i)
        for (const point3d &p : o[i])
            m = std::min(m, p.x);
    return m;
}

}  // namespace font_test

#endif
